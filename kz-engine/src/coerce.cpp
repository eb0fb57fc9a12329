/*
 * Turns one input value, either typed in or taken from JSON, into the typed value its spec asks
 * for, or into an error. coerce_input picks a reader by the spec's type string, and the readers
 * share read_number for numbers and check_length for size bounds. Text for a vector or matrix goes
 * first through read_matrix_text, which also knows I, eye, diag, scaled forms and descriptions in
 * words; plain cutting into entries is the fallback when that gives nothing usable. matrix_rows
 * tries its notations in a fixed order and calls itself on simpler text, so that order decides
 * what an ambiguous text means. Reasons inside the matrix reader are plain strings, while the
 * input readers return CoerceError, whose message may be absent.
 */
#include "kz/coerce.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "kz/num.h"
#include "kz/pack.h"
#include "kz/py.h"
#include "kz/pyre.h"
#include "kz/text.h"

namespace kz {

// ---- Input coercion -----------------------------------------------------------

namespace {

using json::Value;

std::string_view trim(std::string_view s) { return trim_unicode_space(s); }

// Three bytes in UTF-8, so it is searched for as a string and stepped over by its size, not
// compared with a single char.
const std::string kMinusSign = "\xE2\x88\x92";  // U+2212

// The display text of a given value.
std::string display_text(const InputValue& v) {
    // The tests run from text to int to float, and what is left is taken to be JSON: the last line
    // dereferences as_json() without a check, so a new kind of InputValue needs its own branch
    // before it.
    if (const auto* t = v.as_text()) return *t;
    if (const auto* i = v.as_int()) return int_to_text(*i);
    if (const auto* f = v.as_float()) return float_repr(*f);
    return json_literal_text(*v.as_json());
}

// Builds the bracketed list quoted in the edge errors, using each entry's repr so that a text
// entry can be told from a number.
std::string row_text(const std::vector<InputValue>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += input_value_repr(items[i]);
    }
    return out + "]";
}

// Treats a JSON string like typed text. The pointer refers into v, so v must outlive it. Callers
// that ask as_text() instead do not see a JSON string as text.
const std::string* text_of(const InputValue& v) {
    if (const auto* t = v.as_text()) return t;
    if (const auto* j = v.as_json(); j && j->is_string()) return &j->as_string();
    return nullptr;
}

// Two kinds of error: message carries words for the user, wrong_shape carries none and says only
// that the value has the wrong structure. Whoever handles a CoerceError must expect the text to be
// missing.
CoerceError message(std::string m) { return CoerceError{std::move(m)}; }
CoerceError wrong_shape() { return CoerceError{std::nullopt}; }

using NumberResult = Result<double, CoerceError>;

// Reads one number from any kind of value and promises a finite double on success. The symbol is
// only the prefix of the error texts.
NumberResult read_number(const InputValue& v, const std::string& symbol) {
    double x = 0.0;
    if (const auto* i = v.as_int()) {
        x = static_cast<double>(*i);
    } else if (const auto* f = v.as_float()) {
        x = *f;
    } else if (const std::string* t = text_of(v)) {
        // The Unicode minus becomes "-" and commas are dropped as digit grouping before parsing,
        // so "−1,234.5" is parsed as "-1234.5". The error below quotes the value as given, not
        // this cleaned copy.
        std::string s = replace_all(*t, kMinusSign, "-");
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        auto r = parse_float_text(s);
        if (!r) return message(symbol + ": " + input_value_repr(v) + " is not a number");
        x = *r;
    } else {
        // Neither int, float nor text, so the value must be JSON here. Booleans get their own
        // message, and null, lists and objects fall to the last branch.
        const Value& j = *v.as_json();
        if (j.is_number()) {
            auto r = parse_float_text(j.number_text());
            // A JSON number too large for a double ends here whether the parse fails or yields
            // infinity, so both give the same message.
            if (!r || !std::isfinite(*r)) return message(symbol + ": " + input_value_repr(v) + " is not a number");
            x = *r;
        } else if (j.is_bool()) {
            return message(symbol + ": expected a number, got " + std::string(j.as_bool() ? "True" : "False"));
        } else {
            return message(symbol + ": " + json_literal_text(j) + " is not a number");
        }
    }
    // Catches infinity and NaN that arrive as a float or come out of parsed text; later arithmetic
    // and comparisons rely on finite values.
    if (!std::isfinite(x)) return message(symbol + ": " + input_value_repr(v) + " is not a finite number");
    return x;
}

// Both bounds are optional and inclusive: with a minimum of 2, a count of 1 is refused and 2
// passes. The caller decides what is counted: characters for text, numbers for a vector, edges for
// an edge list.
Result<Done, CoerceError> check_length(const InputSpec& in, std::size_t count) {
    if (in.min_length && count < *in.min_length)
        return message(in.symbol + ": needs at least " + std::to_string(*in.min_length) + " entries, got " +
                       std::to_string(count));
    if (in.max_length && count > *in.max_length)
        return message(in.symbol + ": allows at most " + std::to_string(*in.max_length) + " entries, got " +
                       std::to_string(count));
    return Done{};
}

// Cuts at white space, "," and ";" after dropping one pair of brackets.
std::vector<InputValue> split_entries(std::string_view text) {
    std::string_view s = trim(text);
    // Only one outer pair goes: "[1, 2]" becomes "1, 2", while "[[1]]" keeps its inner pair, which
    // then stays in the entry.
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    std::vector<InputValue> out;
    std::string piece;
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(s.size());
    auto flush = [&] {
        // Empty pieces are not kept, so runs of separators count as one: "1, ;2" gives the two
        // entries "1" and "2", and blank text gives an empty list, which callers have to handle.
        if (!piece.empty()) out.push_back(InputValue::text(piece));
        piece.clear();
    };
    while (i < n) {
        const std::int32_t start = i;
        UChar32 c;
        // U8_NEXT moves i past one whole character and sets c negative for ill-formed bytes. Hence
        // the c >= 0 test before the white space lookup; such bytes are copied into the piece
        // unchanged.
        U8_NEXT(s.data(), i, n, c);
        if (c == ',' || c == ';' || (c >= 0 && u_isUWhiteSpace(c))) {
            flush();
        } else {
            piece.append(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    // The last entry has no separator after it and would be lost without this call.
    flush();
    return out;
}

// The characters of a text, one Text each.
std::vector<InputValue> characters(const std::string& s) {
    std::vector<InputValue> out;
    for (std::string_view c : utf8_characters(s)) out.push_back(InputValue::text(std::string(c)));
    return out;
}

// Takes typed text or a JSON string and keeps it exactly as given, without trimming. Length bounds
// apply to characters, not bytes, so an accented letter is not counted as two just because UTF-8
// stores it in two bytes.
Result<CoercedValue, CoerceError> coerce_text(const InputSpec& in, const InputValue& v) {
    const std::string* t = text_of(v);
    if (!t) return message(in.symbol + ": expected text, got " + display_text(v));
    KZ_CHECK(check_length(in, char_count(*t)));
    return CoercedValue{CoercedValue::Text{*t}};
}

// A JSON boolean is taken directly; everything else is compared by its display text, trimmed and
// in lower case. That is how the integer 1, the text " Yes " and the text "TRUE" all become true.
Result<CoercedValue, CoerceError> coerce_boolean(const InputSpec& in, const InputValue& v) {
    if (const auto* j = v.as_json(); j && j->is_bool()) return CoercedValue{CoercedValue::Boolean{j->as_bool()}};
    const std::string word = lower_text(trim(display_text(v)));
    if (word == "1" || word == "true" || word == "yes") return CoercedValue{CoercedValue::Boolean{true}};
    if (word == "0" || word == "false" || word == "no") return CoercedValue{CoercedValue::Boolean{false}};
    return message(in.symbol + ": expected true or false, got " + input_value_repr(v));
}

// Matches without regard to case or outer blanks but returns the spelling from the spec: with
// choices "Low" and "High", the input " high " yields "High". If two choices differ only in case,
// the first one wins.
Result<CoercedValue, CoerceError> coerce_choice(const InputSpec& in, const InputValue& v) {
    const std::string word = lower_text(trim(display_text(v)));
    for (const std::string& c : in.choices)
        if (lower_text(c) == word) return CoercedValue{CoercedValue::Text{c}};
    std::string choices;
    for (std::size_t i = 0; i < in.choices.size(); ++i) {
        if (i) choices += ", ";
        choices += in.choices[i];
    }
    return message(in.symbol + ": one of " + choices + "; got " + input_value_repr(v));
}

// An integer text: optional sign (+, - or U+2212), a digit, then digits,
// commas and underscores.
bool is_integer_text(std::string_view t) {
    if (t.substr(0, kMinusSign.size()) == kMinusSign)
        t.remove_prefix(kMinusSign.size());
    else if (!t.empty() && (t[0] == '+' || t[0] == '-'))
        t.remove_prefix(1);
    // The first character after the sign must be a digit, so "1,000" and "-1_000" pass while ",5"
    // and a lone "-" do not. "12.0" fails as well, and coerce_integer then tries it as a decimal
    // number.
    if (t.empty() || t[0] < '0' || t[0] > '9') return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == ',' || c == '_')) return false;
    return true;
}

// Tries the exact routes first (int, JSON integer, integer text) and goes through a double only
// when none of them gave a value, so that large integers do not lose digits on the way.
Result<CoercedValue, CoerceError> coerce_integer(const InputSpec& in, const InputValue& v) {
    const std::string not_exact = in.symbol + ": expected a whole number written exactly, got " + input_value_repr(v);
    std::optional<std::int64_t> n;
    // Booleans are refused before any number is read, so true is never taken as 1 and the message
    // asks for a whole number.
    if (const auto* j = v.as_json(); j && j->is_bool())
        return message(in.symbol + ": expected a whole number, got " + std::string(j->as_bool() ? "True" : "False"));
    if (const auto* i = v.as_int()) n = *i;
    // When the number text gives no integer, n stays empty and the reading through a double below
    // takes over.
    if (const auto* j = v.as_json(); j && j->is_number() && j->number_text()[0] != '+')
        n = parse_int_text(j->number_text());
    if (const auto* t = v.as_text(); !n && t) {
        std::string_view s = trim(*t);
        if (is_integer_text(s)) {
            std::string clean = replace_all(std::string(s), kMinusSign, "-");
            clean.erase(std::remove_if(clean.begin(), clean.end(), [](char c) { return c == ',' || c == '_'; }),
                        clean.end());
            n = parse_int_text(clean);
            // The text was written as an integer but gave no 64-bit value, as with twenty nines.
            // Stopping here keeps it from reaching the double route, which would round it.
            if (!n) return message(not_exact);
        }
    }
    if (!n) {
        KZ_TRY(double x, read_number(v, in.symbol));
        // 9007199254740992 is 2 to the power 53, up to which a double holds every whole number
        // exactly. "1e3" passes as 1000, while "2.5" fails the trunc test and "1e17" the size
        // test. The bound also keeps the cast below within the range of int64.
        if (x != std::trunc(x) || std::fabs(x) > 9007199254740992.0) return message(not_exact);
        n = static_cast<std::int64_t>(x);
    }
    // The bounds are inclusive and compared as doubles; the value returned is the integer n
    // itself, not this converted copy.
    const double as_float = static_cast<double>(*n);
    if (in.min && in.min->value > as_float)
        return message(in.symbol + ": must be at least " + in.min->text + ", got " + number_text(6, as_float));
    if (in.max && as_float > in.max->value)
        return message(in.symbol + ": must be at most " + in.max->text + ", got " + number_text(6, as_float));
    return CoercedValue{CoercedValue::Integer{*n}};
}

// Stops at the first entry that is not a number and passes its error on, so a partly read list
// never reaches the caller.
Result<std::vector<double>, CoerceError> read_numbers(const std::vector<InputValue>& entries,
                                                      const std::string& symbol) {
    std::vector<double> out;
    out.reserve(entries.size());
    for (const InputValue& e : entries) {
        KZ_TRY(double x, read_number(e, symbol));
        out.push_back(x);
    }
    return out;
}

// Text is first read as a matrix, then cut into entries; a value that is not text must be a JSON
// list or object. The length check counts numbers after reading, so it means the same for every
// way of writing the vector.
Result<CoercedValue, CoerceError> coerce_vector(const InputSpec& in, const InputValue& v) {
    std::vector<InputValue> entries;
    if (const auto* t = v.as_text()) {
        // "[[0],[1]]" and "[0; 1]" are vectors too: one column or one row.
        if (auto read = read_matrix_text(*t); read.ok() && (read.value().size() == 1 || read.value()[0].size() == 1)) {
            std::vector<double> xs;
            // A single row or a single column flattens to the same list: "[[0],[1]]" and "[0; 1]"
            // both give 0, 1. The test above may look at row 0 because a successful read has at
            // least one non-empty row.
            for (const auto& r : read.value()) xs.insert(xs.end(), r.begin(), r.end());
            KZ_CHECK(check_length(in, xs.size()));
            return CoercedValue{CoercedValue::Vector{std::move(xs)}};
        }
        // Text the matrix reader refused still gets a chance here, and a bad entry is then
        // reported by read_number with the input's symbol in front.
        entries = split_entries(*t);
    } else {
        auto list = json_to_input_list(v);
        // A bare JSON number, boolean, null or string is no list of entries, nor is an int or
        // float.
        if (!list) return wrong_shape();
        entries = std::move(*list);
    }
    KZ_TRY(std::vector<double> xs, read_numbers(entries, in.symbol));
    KZ_CHECK(check_length(in, xs.size()));
    return CoercedValue{CoercedValue::Vector{std::move(xs)}};
}

// Rows of a matrix written as text.
std::vector<std::vector<InputValue>> matrix_text_rows(std::string_view text) {
    // Called only after read_matrix_text has refused the text. It does no checking of its own: it
    // cuts rows and entries, and coerce_matrix reports what does not read as a number or does not
    // line up.
    std::string_view s = trim(text);
    std::vector<std::string> row_texts;
    if (s.size() >= 2 && s.substr(0, 2) == "[[") {
        while (!s.empty() && (s.front() == '[' || s.front() == ']')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == '[' || s.back() == ']')) s.remove_suffix(1);
        // Cut at "]" + optional space + optional "," + optional space + "[".
        std::string current;
        // With the outer brackets gone, "[[1,2],[3,4]]" is now "1,2],[3,4". The loop meets "]" at
        // index 3, finds "," and "[" behind it, stores "1,2" and goes on at "3".
        std::size_t i = 0;
        while (i < s.size()) {
            if (s[i] == ']') {
                std::size_t j = i + 1;
                auto skip_space = [&] {
                    while (j < s.size()) {
                        // Decodes on the copy k, so j moves only once the character is known to be
                        // white space; otherwise j would step over the "," or "[" it is looking
                        // for.
                        std::int32_t k = static_cast<std::int32_t>(j);
                        UChar32 c;
                        U8_NEXT(s.data(), k, static_cast<std::int32_t>(s.size()), c);
                        if (c < 0 || !u_isUWhiteSpace(c)) break;
                        j = static_cast<std::size_t>(k);
                    }
                };
                skip_space();
                if (j < s.size() && s[j] == ',') ++j;
                skip_space();
                if (j < s.size() && s[j] == '[') {
                    row_texts.push_back(current);
                    current.clear();
                    i = j + 1;
                    continue;
                }
            }
            // A "]" that no "[" follows is no row boundary and is kept like any other character.
            current.push_back(s[i]);
            ++i;
        }
        // The last row has no boundary behind it, so it is stored after the loop.
        row_texts.push_back(current);
    } else {
        std::size_t start = 0;
        // The test is <= so that the text after the last ";" is visited too, even when it is
        // empty: "1 2;3 4;" gives "1 2", "3 4" and "", and the loop below drops the blank one.
        while (start <= s.size()) {
            std::size_t end = s.find(';', start);
            if (end == std::string_view::npos) end = s.size();
            row_texts.emplace_back(s.substr(start, end - start));
            start = end + 1;
        }
    }
    std::vector<std::vector<InputValue>> rows;
    for (const std::string& r : row_texts)
        if (!trim(r).empty()) rows.push_back(split_entries(r));
    return rows;
}

// Text goes through read_matrix_text first, whose result is already rectangular and is returned as
// it is. The other routes collect rows of raw entries, turn them into numbers and check the shape
// at the end.
Result<CoercedValue, CoerceError> coerce_matrix(const InputSpec& in, const InputValue& v) {
    std::vector<std::vector<InputValue>> rows;
    if (const auto* t = v.as_text()) {
        if (auto read = read_matrix_text(*t); read.ok()) return CoercedValue{CoercedValue::Matrix{read.value()}};
        rows = matrix_text_rows(*t);
    } else {
        auto list = json_to_input_list(v);
        if (!list) return wrong_shape();
        for (const InputValue& element : *list) {
            if (const auto* t = element.as_text()) {
                // A row given as text is read character by character: "101" is the row 1, 0, 1. A
                // number of several digits or with a sign therefore cannot be written in this
                // form.
                rows.push_back(characters(*t));
            } else {
                auto row = json_to_input_list(element);
                if (!row) return wrong_shape();
                rows.push_back(std::move(*row));
            }
        }
    }
    std::vector<std::vector<double>> m;
    for (const auto& row : rows) {
        KZ_TRY(std::vector<double> xs, read_numbers(row, in.symbol));
        m.push_back(std::move(xs));
    }
    // The tests depend on their order: m[0] may be looked at only once m is known to have a row.
    // No rows, or an empty first row, is refused with the same message as uneven rows.
    const bool rectangular =
        !m.empty() && !m[0].empty() &&
        std::all_of(m.begin(), m.end(), [&](const std::vector<double>& r) { return r.size() == m[0].size(); });
    if (!rectangular) return message(in.symbol + ": expected a rectangular matrix (rows of equal length)");
    return CoercedValue{CoercedValue::Matrix{std::move(m)}};
}

}  // namespace

// ---- Matrix text ----

namespace {

// Compared with the byte length of the text, before any parsing starts.
constexpr std::size_t kMatrixTextLimit = 20000;
// Bounds rows times columns and is itself allowed: an identity of order 100 has 10000 entries and
// just fits.
constexpr std::size_t kMatrixEntryLimit = 10000;
// Also the upper limit of whole(), and so of the sizes, ordinals, state numbers and entry places a
// description may name.
constexpr std::size_t kIdentityOrderLimit = 100;

using Rows = std::vector<std::vector<double>>;

// One entry: a decimal number, "−" read as "-".
std::optional<double> matrix_entry(std::string_view piece) {
    std::string text(piece);
    for (std::size_t at; (at = text.find(kMinusSign)) != std::string::npos;) text.replace(at, kMinusSign.size(), "-");
    // The length is measured after the minus signs are replaced, so each one counts as a single
    // byte.
    if (text.empty() || text.size() > 64) return std::nullopt;
    if (text.front() == '+') text.erase(0, 1);
    auto r = parse_float_text(text);
    // An entry that parses to infinity or NaN is refused like any other non-number, so matrices
    // hold only finite values.
    if (!r || !std::isfinite(*r)) return std::nullopt;
    return r;
}

// Blank text gives an empty row, not an error; callers must refuse it themselves or leave that to
// rectangular().
Result<std::vector<double>, std::string> entry_row(std::string_view text) {
    std::vector<double> row;
    for (const InputValue& e : split_entries(text)) {
        // split_entries builds nothing but text values, so as_text() can be dereferenced here
        // without a check.
        const std::string& piece = *e.as_text();
        auto x = matrix_entry(piece);
        if (!x) return "'" + piece + "' is not a number";
        row.push_back(*x);
    }
    return row;
}

// The common last check for rows read from text. Emptiness comes first because the other tests
// read rows[0]; the entry count is computed only once all rows have the length of the first.
Result<Rows, std::string> rectangular(Rows rows) {
    if (rows.empty() || rows[0].empty()) return std::string("the matrix has no entries");
    for (const auto& r : rows)
        if (r.size() != rows[0].size())
            return "the rows have different lengths (" + std::to_string(rows[0].size()) + " and " +
                   std::to_string(r.size()) + ")";
    if (rows.size() * rows[0].size() > kMatrixEntryLimit)
        return "the matrix has more than " + std::to_string(kMatrixEntryLimit) + " entries";
    return rows;
}

Rows identity(std::size_t n) {
    Rows rows(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) rows[i][i] = 1.0;
    return rows;
}

// The text inside "name(...)" when `s` is written so, a blank allowed before
// "(".
std::optional<std::string_view> call_argument(std::string_view s, std::string_view name) {
    // "eye (3)" gives "3", while "eyes(3)" gives none because "s(3)" does not open with a
    // parenthesis. Only the first and last characters of the rest are tested; whether the text
    // between them makes sense is left to the caller.
    if (!s.starts_with(name)) return std::nullopt;
    std::string_view rest = trim(s.substr(name.size()));
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return std::nullopt;
    return trim(rest.substr(1, rest.size() - 2));
}

Result<Rows, std::string> matrix_rows(std::string_view s, std::size_t identity_order);

// "[[0, 1], [-4, -5]]": rows as nested lists, exactly two levels deep.
Result<Rows, std::string> nested_rows(std::string_view s) {
    // Walks the text once, counting depth. In "[[0, 1], [-4, -5]]" depth 2 is reached at index 1,
    // start becomes 2, and the next "]" hands "0, 1" to entry_row. Between rows only commas and
    // white space may stand, and outside the outer brackets only white space.
    Rows rows;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '[') {
            if (++depth > 2) return std::string("the brackets nest deeper than a matrix's rows");
            if (depth == 2) start = i + 1;
        } else if (c == ']') {
            if (depth == 0) return std::string("a ']' has no '[' before it");
            if (depth == 2) {
                KZ_TRY(std::vector<double> row, entry_row(s.substr(start, i - start)));
                rows.push_back(std::move(row));
            }
            --depth;
        } else if (depth == 1 && c != ',' && !u_isUWhiteSpace(static_cast<unsigned char>(c))) {
            return std::string("a matrix written as nested lists holds only rows in brackets");
        } else if (depth == 0 && !u_isUWhiteSpace(static_cast<unsigned char>(c))) {
            return std::string("text follows the matrix's closing bracket");
        }
    }
    // A missing "]" leaves depth above 0. The test comes before rectangular() so the message names
    // the bracket, not the shape.
    if (depth != 0) return std::string("a '[' is not closed");
    return rectangular(std::move(rows));
}

// The length of the identity or diagonal matrix written at the start of s:
// "I", or "eye(...)" or "diag(...)" up to the parenthesis that closes its
// argument; 0 for any other text.
std::size_t written_matrix_length(std::string_view s) {
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    // "I" counts only when no letter or underscore follows: "I*3" gives 1, while a word that
    // merely starts with "I" gives 0.
    if (s.starts_with('I')) return s.size() == 1 || !letter(s[1]) ? 1 : 0;
    for (std::string_view name : {"eye", "diag"}) {
        if (!s.starts_with(name)) continue;
        std::size_t at = name.size();
        while (at < s.size() && u_isUWhiteSpace(static_cast<unsigned char>(s[at]))) ++at;
        // No parenthesis after the name means another word, such as "diagonal with 0 and 4", which
        // the reader of descriptions takes later.
        if (at >= s.size() || s[at] != '(') return 0;
        int depth = 0;
        for (; at < s.size(); ++at) {
            // Counts nested parentheses, so the end found is the one that closes the argument:
            // "eye(2)*5" gives 6, the length of "eye(2)". An unclosed argument runs to the end of
            // the text and gives 0.
            depth += s[at] == '(' ? 1 : s[at] == ')' ? -1 : 0;
            if (depth == 0) return at + 1;
        }
        return 0;
    }
    return 0;
}

// A number times an identity or a diagonal matrix: the factor before it,
// the "*" optional ("2*eye(2)", "3 eye(2)", "0.5*I", "2I", "10*diag(1, 2)",
// a sign alone: "-eye(2)"), or after it with a "*" ("eye(2)*5", "I*3").
struct ScaledMatrix {
    double factor = 1.0;
    // A view into the text given to scaled_matrix, so that text must stay alive while this is
    // used.
    std::string_view matrix;
};

// The factor and the matrix of a scaled identity or diagonal, the reason
// when the text beside the matrix is no factor (the matrix is never read
// without it: "x*eye(2)" is no identity), or none for any other text.
std::optional<Result<ScaledMatrix, std::string>> scaled_matrix(std::string_view s) {
    // Handles a matrix written first with something after it. A matrix that fills the whole text
    // is not scaled and ends as none, which is what stops matrix_rows from calling itself again on
    // the bare matrix.
    if (const std::size_t length = written_matrix_length(s); length != 0 && length < s.size()) {
        const std::string_view matrix = s.substr(0, length);
        std::string_view rest = trim(s.substr(length));
        if (!rest.starts_with('*'))
            return Result<ScaledMatrix, std::string>("'" + std::string(rest) + "' follows " + std::string(matrix) +
                                                     ", which is no factor of it");
        const std::string_view factor = trim(rest.substr(1));
        const auto x = matrix_entry(factor);
        if (!x)
            return Result<ScaledMatrix, std::string>("the factor '" + std::string(factor) + "' of " +
                                                     std::string(matrix) + " is not a number");
        return Result<ScaledMatrix, std::string>(ScaledMatrix{*x, matrix});
    }
    // Looks for a start from which the rest of the text is exactly one matrix. For "3 eye(2)" that
    // is index 2, where 6 characters are left and "eye(2)" is 6 long; what stands before it, "3",
    // is the factor.
    for (std::size_t at = 1; at < s.size(); ++at) {
        if (written_matrix_length(s.substr(at)) != s.size() - at) continue;
        const std::string_view matrix = s.substr(at);
        std::string_view factor = trim(s.substr(0, at));
        if (factor.ends_with('*')) factor = trim(factor.substr(0, factor.size() - 1));
        // A sign alone means a factor of -1 or 1 and is settled before matrix_entry, which is
        // meant for written numbers. Both forms of minus are compared, since the text has not been
        // normalised here.
        std::optional<double> x = factor == "-" || factor == kMinusSign ? std::optional<double>(-1.0)
                                  : factor == "+"                       ? std::optional<double>(1.0)
                                                                        : matrix_entry(factor);
        // "3 - eye(2)" leaves the factor "3 -". That is a difference, not a product, so it gets a
        // message saying that the matrix merely follows this text.
        if (!x && (factor.ends_with('-') || factor.ends_with('+')))
            return Result<ScaledMatrix, std::string>(std::string(matrix) + " follows '" + std::string(factor) +
                                                     "', which is no factor of it");
        if (!x)
            return Result<ScaledMatrix, std::string>("the factor '" + std::string(factor) + "' of " +
                                                     std::string(matrix) + " is not a number");
        return Result<ScaledMatrix, std::string>(ScaledMatrix{*x, matrix});
    }
    return std::nullopt;
}

// ---- Matrices described in words ----
//
// "rows (0 1 0), (0 0 1), (-6 -11 -6)", "first row 0.5 0.2, second row 0
// -0.4", "the column (1, 0)", "the row vector 0 1", "picks the first
// state" (a unit row as long as the order the other inputs fix), "the 2 by
// 2 identity", "the 2x2 zero matrix except a 1 in the upper-right corner",
// "diagonal with 0 and 4", "diag entries 10 and 1". A description fixes
// every entry or is refused: "a 2x2 matrix with a 1 in the corner" leaves
// the others unsaid and opens no description.

// One piece of a description: a word (ASCII letters, lower case), a number,
// the text inside a pair of brackets, or a mark ("," ";" ":" "=" ".").
struct Piece {
    enum class Kind { word, number, group, mark };
    Kind kind = Kind::word;
    // For a group, the text without its outer brackets; for a number, its characters as written
    // after lowering. value is set for numbers and stays 0 for the other kinds.
    std::string text;
    double value = 0.0;
};

// The pieces of a description, or none for text no description holds (an
// unmatched bracket, a character of no piece).
std::optional<std::vector<Piece>> description_pieces(std::string_view text) {
    // First pass: minus signs become "-", the multiplication sign becomes the word "x" between
    // blanks, and ASCII letters become lower case. The second pass and the word tests of the
    // reader depend on this, since they compare only with lower case.
    std::string s;
    s.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, kMinusSign.size(), kMinusSign) == 0) {
            s += '-';
            // The loop adds the last step itself, hence the size less one.
            i += kMinusSign.size() - 1;
        } else if (text.compare(i, 2, "\xC3\x97") == 0) {  // "×" between the sizes
            s += " x ";
            ++i;
        } else {
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        }
    }
    const auto digit = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    const auto letter = [&](std::size_t i) { return i < s.size() && s[i] >= 'a' && s[i] <= 'z'; };
    std::vector<Piece> out;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\'') {
            ++i;
        } else if (c == '(' || c == '[' || c == '{') {
            // All three kinds of bracket count alike, and a group runs to the bracket that brings
            // the depth back to 0. Inner brackets stay in its text, where entries() refuses them.
            int depth = 0;
            std::size_t close = i;
            for (; close < s.size(); ++close) {
                depth += s[close] == '(' || s[close] == '[' || s[close] == '{' ? 1 : 0;
                depth -= s[close] == ')' || s[close] == ']' || s[close] == '}' ? 1 : 0;
                if (depth == 0) break;
            }
            if (close >= s.size()) return std::nullopt;
            out.push_back({Piece::Kind::group, s.substr(i + 1, close - i - 1)});
            i = close + 1;
        } else if (digit(i) ||
                   ((c == '.' || c == '-' || c == '+') && (digit(i + 1) || (s[i + 1] == '.' && digit(i + 2))))) {
            // Reading s[end] at the very end is allowed: std::string gives a null character there,
            // which is neither a digit nor ".".
            std::size_t end = i + 1;
            while (digit(end) || s[end] == '.') ++end;
            // "e" belongs to the number only when digits follow, with or without a sign: "1e-3" is
            // one number, while "2entries" is the number 2 and the word "entries".
            if (end < s.size() && s[end] == 'e' &&
                (digit(end + 1) || ((s[end + 1] == '-' || s[end + 1] == '+') && digit(end + 2)))) {
                end += 2;
                while (digit(end)) ++end;
            }
            const auto x = matrix_entry(std::string_view(s).substr(i, end - i));
            if (!x) return std::nullopt;
            out.push_back({Piece::Kind::number, s.substr(i, end - i), *x});
            i = end;
        } else if (letter(i)) {
            // Words hold letters only, so "2x3" falls into 2, "x", 3 and "x1" into "x", 1. size(),
            // ordinal() and unit_row() look for exactly these sequences.
            std::size_t end = i;
            while (letter(end)) ++end;
            out.push_back({Piece::Kind::word, s.substr(i, end - i)});
            i = end;
        } else if (c == '-' || c == '_') {
            ++i;  // a hyphen between words ("upper-right", "2-by-2"), a subscript's "_" ("x_1")
        } else if (c == '*') {
            out.push_back({Piece::Kind::word, "x"});  // "2*2", as "×" is typed
            ++i;
        } else if (c == ',' || c == ';' || c == ':' || c == '=' || c == '.') {
            out.push_back({Piece::Kind::mark, std::string(1, c)});
            ++i;
        } else {
            // A character outside this small alphabet means the text is no description;
            // matrix_rows then goes on with its other notations.
            return std::nullopt;
        }
    }
    return out;
}

// Reads a list of pieces with one cursor, at_. Each form answers in one of three ways: none with
// the cursor back where it was, a refusal once the form is recognised but cannot be completed, or
// rows with the cursor just past what was read. The restored cursor is what lets read() try the
// forms one after the other. The cursor is never reset, so a reader serves for one read().
class DescriptionReader {
public:
    DescriptionReader(std::vector<Piece> pieces, std::size_t order) : p_(std::move(pieces)), order_(order) {}

    // The matrix the whole description gives, the reason it cannot be
    // read, or none when the text opens no description.
    std::optional<Result<Rows, std::string>> read() {
        skip_article();
        const std::size_t start = at_;
        std::optional<Result<Rows, std::string>> rows = row_list();
        if (!rows) rows = ordinal_rows();
        if (!rows) rows = one_line();
        if (!rows) rows = unit_row();
        if (!rows) rows = whole_matrix();
        if (!rows) return std::nullopt;
        if (!rows->ok()) return rows;
        // A description must use up all its pieces. "The column (1, 0) squared" is refused with
        // "the words after 'column (1, 0)' do not describe the matrix" instead of silently
        // dropping the last word.
        if (at_ != p_.size())
            return Result<Rows, std::string>("the words after '" + text_between(start, at_) +
                                             "' do not describe the matrix");
        return rows;
    }

private:
    using Out = std::optional<Result<Rows, std::string>>;

    // A refusal ends the search for a form, unlike none, so it is used only when the words already
    // fix which form is meant.
    static Out refusal(std::string reason) { return Out(Result<Rows, std::string>(std::move(reason))); }

    bool word(std::string_view w) const {
        return at_ < p_.size() && p_[at_].kind == Piece::Kind::word && p_[at_].text == w;
    }
    bool word_at(std::size_t k, std::string_view w) const {
        return k < p_.size() && p_[k].kind == Piece::Kind::word && p_[k].text == w;
    }
    bool mark(std::string_view m) const {
        return at_ < p_.size() && p_[at_].kind == Piece::Kind::mark && p_[at_].text == m;
    }
    bool number_at(std::size_t k) const { return k < p_.size() && p_[k].kind == Piece::Kind::number; }
    bool take_word(std::string_view w) {
        if (!word(w)) return false;
        ++at_;
        return true;
    }
    bool take_mark(std::string_view m) {
        if (!mark(m)) return false;
        ++at_;
        return true;
    }
    void skip_article() {
        if (word("the") || word("a") || word("an")) ++at_;
    }
    // "is", "are", ":" or "=" before a row's entries.
    void skip_linking() {
        // At most one of the four is taken, and having none of them is fine too.
        if (!take_word("is") && !take_word("are")) {
            if (!take_mark(":")) take_mark("=");
        }
    }

    std::string text_between(std::size_t a, std::size_t b) const {
        std::string out;
        for (std::size_t k = a; k < b && k < p_.size(); ++k) {
            if (!out.empty() && p_[k].kind != Piece::Kind::mark) out += ' ';
            // A group does not remember its kind of bracket, so it is shown in parentheses
            // whatever was typed.
            out += p_[k].kind == Piece::Kind::group ? "(" + p_[k].text + ")" : p_[k].text;
        }
        return out;
    }

    // A whole number from 1 to the identity limit.
    static std::optional<std::size_t> whole(double x) {
        // Written as a negated >= so that NaN fails too. The range is settled before the cast: 2
        // and 100 pass, while 0, 2.5 and 101 give none.
        if (!(x >= 1.0) || x != std::floor(x) || x > static_cast<double>(kIdentityOrderLimit)) return std::nullopt;
        return static_cast<std::size_t>(x);
    }

    // "first" to "tenth", "1st", "2nd": the ordinal's number, consumed.
    std::optional<std::size_t> ordinal() {
        static constexpr std::array<std::string_view, 10> kOrdinals = {"first", "second",  "third",  "fourth", "fifth",
                                                                       "sixth", "seventh", "eighth", "ninth",  "tenth"};
        if (at_ < p_.size() && p_[at_].kind == Piece::Kind::word)
            for (std::size_t k = 0; k < kOrdinals.size(); ++k)
                if (p_[at_].text == kOrdinals[k]) {
                    ++at_;
                    return k + 1;
                }
        // "2nd" arrives as the number 2 and the word "nd". Nothing is consumed unless both are
        // there and the number is a valid whole one.
        if (number_at(at_) &&
            (word_at(at_ + 1, "st") || word_at(at_ + 1, "nd") || word_at(at_ + 1, "rd") || word_at(at_ + 1, "th")))
            if (const auto n = whole(p_[at_].value)) {
                at_ += 2;
                return n;
            }
        return std::nullopt;
    }

    // The entries of a row, column or diagonal: one bracketed group
    // ("(1, 0)", "[0 1]"), or numbers apart by blanks, "," or "and" ("0.5
    // 0.2", "0 and 4", "10, 1 and 2"). Empty when none is written.
    Result<std::vector<double>, std::string> entries() {
        if (at_ < p_.size() && p_[at_].kind == Piece::Kind::group) {
            // The cursor moves past the group even when its contents turn out to be bad; that is
            // harmless because the error ends the whole description.
            const std::string inside = p_[at_++].text;
            if (inside.find_first_of("()[]{}") != std::string::npos)
                return std::string("the brackets of '(" + inside + ")' nest deeper than a row's");
            return entry_row(inside);
        }
        std::vector<double> out;
        bool last = false;  // "and" comes before the last entry: "0 and 4, 2 states" ends at 4
        while (number_at(at_)) {
            out.push_back(p_[at_++].value);
            if (last) break;
            // Looks ahead without moving the cursor. In "10, 1 and 2" the comma and the "and" are
            // stepped over because a number follows; in "0.2, second row" the comma stays unread,
            // for row_separator to take.
            std::size_t next = at_;
            if (next < p_.size() && p_[next].kind == Piece::Kind::mark && p_[next].text == ",") ++next;
            if (word_at(next, "and")) {
                ++next;
                last = true;
            }
            // A separator goes on with a number, never with an ordinal ("0.2,
            // second row ...") nor what follows the list.
            if (next != at_ && number_at(next) &&
                !(word_at(next + 1, "st") || word_at(next + 1, "nd") || word_at(next + 1, "rd") ||
                  word_at(next + 1, "th")))
                at_ = next;
        }
        return out;
    }

    // "," ";" "and" or ", and" between two rows; whether one was taken.
    bool row_separator() {
        const bool comma = take_mark(",") || take_mark(";");
        // "and" is tried first so that it is consumed after a comma as well; with the operands
        // swapped, ", and" would leave the "and" behind.
        return take_word("and") || comma;
    }

    // "rows (0 1 0), (0 0 1), (-6 -11 -6)": two bracketed rows or more.
    Out row_list() {
        if (!word("rows")) return std::nullopt;
        const std::size_t start = at_++;
        skip_linking();
        Rows rows;
        while (at_ < p_.size() && p_[at_].kind == Piece::Kind::group) {
            auto row = entries();
            if (!row.ok()) return refusal(row.error());
            rows.push_back(std::move(row).value());
            // A separator that no bracketed group follows is given back, so read() sees the
            // leftover words and refuses them.
            const std::size_t before = at_;
            if (!row_separator() || at_ >= p_.size() || p_[at_].kind != Piece::Kind::group) {
                at_ = before;
                break;
            }
        }
        // A single group after "rows" does not count as this form: the cursor goes back and the
        // other forms are tried.
        if (rows.size() < 2) {
            at_ = start;
            return std::nullopt;
        }
        return Out(rectangular(std::move(rows)));
    }

    // "first row 0.5 0.2, second row 0 -0.4", "1st row: (1, 2); 2nd row: (3,
    // 4)": rows named in order from the first, two or more.
    Out ordinal_rows() {
        // Both the ordinal and the word "row" must match before the form is accepted, so the
        // cursor is restored if either is missing.
        const std::size_t start = at_;
        const auto first = ordinal();
        if (!first || *first != 1 || !take_word("row")) {
            at_ = start;
            return std::nullopt;
        }
        Rows rows;
        for (;;) {
            skip_linking();
            auto row = entries();
            if (!row.ok()) return refusal(row.error());
            if (row.value().empty()) return refusal("row " + std::to_string(rows.size() + 1) + " has no entries");
            rows.push_back(std::move(row).value());
            // The next ordinal must be the next number: after one row only "second" or "2nd"
            // continues the list. Otherwise the cursor returns to before the separator, and read()
            // refuses what is left. The word "row" may be missing from the second row on.
            const std::size_t before = at_;
            row_separator();
            if (!take_word("the")) take_word("its");
            const auto next = ordinal();
            if (!next || *next != rows.size() + 1) {
                at_ = before;
                break;
            }
            take_word("row");
        }
        if (rows.size() < 2) return refusal("only the first row is written");
        return Out(rectangular(std::move(rows)));
    }

    // "column (1, 0)", "the column vector 0, 1", "row vector [0 1]".
    Out one_line() {
        const bool column = word("column");
        if (!column && !word("row")) return std::nullopt;
        ++at_;
        take_word("vector");
        skip_linking();
        auto line = entries();
        if (!line.ok()) return refusal(line.error());
        if (line.value().empty()) return refusal(std::string(column ? "the column" : "the row") + " has no entries");
        // "column (1, 0)" gives two rows of one entry, "row (1, 0)" one row of two. The shape is
        // even by construction.
        Rows rows;
        if (column)
            for (double x : line.value()) rows.push_back({x});
        else
            rows.push_back(std::move(line).value());
        return Out(std::move(rows));
    }

    // "picks the first state", "measures the second state only", "selects
    // state 2", "picks x1": the unit row of that state, as long as the order
    // the other inputs fix.
    Out unit_row() {
        static constexpr std::array<std::string_view, 12> kVerbs = {"picks",    "pick",    "selects",  "select",
                                                                    "measures", "measure", "takes",    "take",
                                                                    "reads",    "read",    "extracts", "extract"};
        if (at_ >= p_.size() || std::find(kVerbs.begin(), kVerbs.end(), p_[at_].text) == kVerbs.end() ||
            p_[at_].kind != Piece::Kind::word)
            return std::nullopt;
        const std::size_t start = at_++;
        take_word("out");
        take_word("only");
        take_word("the");
        // "the first state", "state 2", "x1" or "x_2".
        std::size_t state = 0;  // none read
        if (const auto named = ordinal(); named && take_word("state")) state = *named;
        if (state == 0 && (word("state") || word("x")) && number_at(at_ + 1)) {
            state = whole(p_[at_ + 1].value).value_or(0);
            at_ += 2;
        }
        if (state == 0) {
            at_ = start;
            return std::nullopt;
        }
        take_word("only");
        // The verb and the state are enough to fix the form, so an unknown or too small order is a
        // refusal, not none.
        if (order_ == 0) return refusal("the row picks one state, but no other input fixes how many there are");
        if (state > order_)
            return refusal("the row picks state " + std::to_string(state) + " of " + std::to_string(order_));
        // For state 2 and order 3 the row is 0 1 0. The checks above keep state - 1 inside it.
        Rows rows(1, std::vector<double>(order_, 0.0));
        rows[0][state - 1] = 1.0;
        return Out(std::move(rows));
    }

    // "2 by 2", "3x3", "2 x 3": the rows and columns, consumed.
    // "n by n", "nxn", "n x n": as many as the order the other inputs fix.
    std::optional<std::pair<std::size_t, std::size_t>> size() {
        if (word("nxn")) {
            ++at_;
            // The order may be 0 here when no other input fixes it; whole_matrix refuses that
            // before it builds anything.
            return std::pair{order_, order_};
        }
        if (word("n") && (word_at(at_ + 1, "x") || word_at(at_ + 1, "by")) && word_at(at_ + 2, "n")) {
            at_ += 3;
            return std::pair{order_, order_};
        }
        if (!number_at(at_) || !(word_at(at_ + 1, "x") || word_at(at_ + 1, "by")) || !number_at(at_ + 2))
            return std::nullopt;
        // A size that is not whole or lies outside 1 to 100 gives none and leaves the cursor in
        // place.
        const auto r = whole(p_[at_].value), c = whole(p_[at_ + 2].value);
        if (!r || !c) return std::nullopt;
        at_ += 3;
        return std::pair{*r, *c};
    }

    // "the 2 by 2 identity", "the 2x2 zero matrix", "diagonal with 0 and 4",
    // "diag entries 10 and 1", then the entries an "except" sets.
    Out whole_matrix() {
        // A size may stand before any of the three kinds. It is consumed first, so the ways out
        // that give none must return to this start, not to the place after the size.
        const std::size_t start = at_;
        const auto dims = size();
        Rows rows;
        if (take_word("identity")) {
            take_word("matrix");
            // A size written in front wins over the order from other inputs; "of order 2" is read
            // only when no size was written.
            std::size_t n = dims ? dims->first : order_;
            // "the identity of order 2", "identity matrix of size 3".
            if (!dims && word("of") && (word_at(at_ + 1, "order") || word_at(at_ + 1, "size")) && number_at(at_ + 2)) {
                const auto written = whole(p_[at_ + 2].value);
                if (!written) return refusal("the identity's order is not a whole number");
                n = *written;
                at_ += 3;
            }
            if (dims && dims->first != dims->second) return refusal("an identity is square");
            if (n == 0) return refusal("the identity's order is not written, and no other input fixes it");
            rows = identity(n);
        } else if (((word("zero") || word("null")) && word_at(at_ + 1, "matrix")) || (dims && word("zeros")) ||
                   (word("matrix") && word_at(at_ + 1, "of") && word_at(at_ + 2, "zeros"))) {
            // "zero matrix", "null matrix", "matrix of zeros", "2x2 zeros":
            // a zero or zeros alone are a transfer function's ("G has a
            // zero at -2").
            at_ += word("matrix") ? 3 : word("zeros") ? 1 : 2;
            // Testing r alone is enough: written sizes are at least 1, and without a usable size r
            // and c are both the same order.
            std::size_t r = dims ? dims->first : order_, c = dims ? dims->second : order_;
            if (r == 0) return refusal("the zero matrix's size is not written, and no other input fixes it");
            rows.assign(r, std::vector<double>(c, 0.0));
        } else if (word("diagonal") || word("diag")) {
            ++at_;
            // None of these filler words is required: "diagonal matrix with entries 1, 2" and
            // "diag 1, 2" end at the same list.
            take_word("matrix");
            take_word("with");
            if (!take_word("entries") && !take_word("elements") && !take_word("values") && !take_word("weights"))
                take_word("entry");
            take_word("of");
            skip_linking();
            auto d = entries();
            if (!d.ok()) return refusal(d.error());
            if (d.value().empty()) {
                at_ = start;
                return std::nullopt;  // "A is diagonal": its entries unsaid
            }
            // "... on the (main) diagonal", "on its diagonal".
            if (take_word("on")) {
                if (!take_word("the")) take_word("its");
                take_word("main");
                if (!take_word("diagonal")) return refusal("'on' is not followed by the diagonal");
            }
            // The number of entries fixes the order, so a size written in front can only agree or
            // be refused.
            const std::size_t n = d.value().size();
            if (dims && (dims->first != n || dims->second != n))
                return refusal("the diagonal has " + std::to_string(n) + " entries, not as many as the size written");
            rows.assign(n, std::vector<double>(n, 0.0));
            for (std::size_t i = 0; i < n; ++i) rows[i][i] = d.value()[i];
        } else {
            at_ = start;
            return std::nullopt;
        }
        // Needed because the order from other inputs is not held to the limit of 100: an identity
        // of order 101 would have 10201 entries. rows[0] exists since each branch above made at
        // least one row.
        if (rows.size() * rows[0].size() > kMatrixEntryLimit)
            return refusal("the matrix has more than " + std::to_string(kMatrixEntryLimit) + " entries");
        return exceptions(std::move(rows));
    }

    // ", except a 1 in the upper-right corner (and a 2 in row 2, column 1)":
    // the entries set apart from the rest.
    Out exceptions(Rows rows) {
        // Without "except" the comma is given back, so that read() still refuses trailing text.
        const std::size_t before = at_;
        take_mark(",");
        if (!take_word("except")) {
            at_ = before;
            return Out(std::move(rows));
        }
        take_word("for");
        // The rows are non-empty here, as whole_matrix has made sure. Several entries joined by
        // "and" are set in turn, and a later one overwrites an earlier one at the same place.
        const std::size_t r = rows.size(), c = rows[0].size();
        do {
            if (!take_word("a")) take_word("an");
            if (!number_at(at_)) return refusal("'except' is not followed by the entry's value");
            const double x = p_[at_++].value;
            if (!take_word("in")) take_word("at");
            if (!take_word("the")) take_word("its");
            std::optional<std::pair<std::size_t, std::size_t>> place;
            const bool upper = take_word("upper") || take_word("top");
            const bool lower = !upper && (take_word("lower") || take_word("bottom"));
            if (upper || lower) {
                const bool right = take_word("right");
                if (!right && !take_word("left")) return refusal("the corner is not said to be left or right");
                if (!take_word("corner") && !take_word("entry")) take_word("element");
                // Places count from 1: in a matrix of 2 rows and 3 columns the upper right is (1,
                // 3) and the lower left (2, 1).
                place = std::pair{upper ? 1 : r, right ? c : 1};
            } else if (take_word("row") && number_at(at_)) {
                const auto i = whole(p_[at_++].value);
                take_mark(",");
                if (!take_word("and")) take_word("in");
                // Everything the next line dereferences is tested here, without moving past the
                // column number.
                if (!i || !take_word("column") || !number_at(at_) || !whole(p_[at_].value))
                    return refusal("the row and the column of the entry are not both written");
                place = std::pair{*i, *whole(p_[at_++].value)};
            } else if ((take_word("entry") || take_word("position") || take_word("element")) && at_ < p_.size() &&
                       p_[at_].kind == Piece::Kind::group) {
                auto ij = entry_row(p_[at_++].text);
                if (!ij.ok() || ij.value().size() != 2 || !whole(ij.value()[0]) || !whole(ij.value()[1]))
                    return refusal("the entry's place is not a row and a column");
                place = std::pair{*whole(ij.value()[0]), *whole(ij.value()[1])};
            }
            if (!place) return refusal("the place of the entry after 'except' is not read");
            // whole() and the corners give places of at least 1, so only the upper side needs a
            // test before 1 is subtracted below.
            if (place->first > r || place->second > c)
                return refusal("the entry (" + std::to_string(place->first) + ", " + std::to_string(place->second) +
                               ") lies outside the matrix");
            rows[place->first - 1][place->second - 1] = x;
        } while (take_word("and"));
        return Out(std::move(rows));
    }

    std::vector<Piece> p_;
    // The size other inputs fix, or 0 when none does; forms that need it refuse on 0.
    std::size_t order_ = 0;
    std::size_t at_ = 0;
};

// The matrix a description in words gives, its refusal, or none when the
// text opens with no description.
std::optional<Result<Rows, std::string>> described_rows(std::string_view s, std::size_t order) {
    // Text that opens with a bracket or a sign skips the description reader. A plain "1 2; 3 4"
    // does go through it, but opens none of its forms and comes back as none.
    if (s.empty() ||
        (!std::isalpha(static_cast<unsigned char>(s.front())) && !std::isdigit(static_cast<unsigned char>(s.front()))))
        return std::nullopt;
    auto pieces = description_pieces(s);
    if (!pieces || pieces->empty()) return std::nullopt;
    return DescriptionReader(std::move(*pieces), order).read();
}

// Expects s without outer white space, since it looks at the first and last characters. Each
// recursive call works on simpler text: the bare matrix of a product, the list inside diag,
// brackets in place of braces, or rows joined by ";".
Result<Rows, std::string> matrix_rows(std::string_view s, std::size_t identity_order) {
    if (s.empty()) return std::string("the matrix text is empty");
    if (auto scaled = scaled_matrix(s)) {
        KZ_TRY(ScaledMatrix m, std::move(*scaled));
        KZ_TRY(Rows rows, matrix_rows(m.matrix, identity_order));
        for (auto& row : rows)
            for (double& entry : row) {
                // Zeros are kept apart so that "-eye(2)" holds 0 and not -0, which multiplying 0
                // by -1 would give.
                entry = entry == 0.0 ? 0.0 : entry * m.factor;
                // Factor and entry are both finite, but their product may not be:
                // 1e200*diag(1e200) overflows and is refused.
                if (!std::isfinite(entry)) return std::string("an entry of the matrix is too large");
            }
        return rows;
    }
    if (s == "I") {
        if (identity_order == 0) return std::string("I is the identity, but no other input fixes its size");
        return identity(identity_order);
    }
    if (auto arg = call_argument(s, "eye")) {
        auto n = matrix_entry(*arg);
        // All the tests come before the cast to an unsigned size, so "eye(-1)", "eye(2.5)" and
        // "eye(101)" get the message.
        if (!n || *n < 1 || *n != std::floor(*n) || *n > static_cast<double>(kIdentityOrderLimit))
            return "eye(n) takes a whole order from 1 to " + std::to_string(kIdentityOrderLimit);
        return identity(static_cast<std::size_t>(*n));
    }
    if (auto arg = call_argument(s, "diag")) {
        // Its argument is a list, never another function: the reading
        // nests one level at most.
        if (arg->empty() || (arg->front() != '[' && (arg->front() < '0' || arg->front() > '9') && arg->front() != '-' &&
                             arg->front() != '+' && arg->front() != '.' && !arg->starts_with(kMinusSign)))
            return std::string("diag(...) takes a list of numbers");
        // The order is given as 0 because an identity has no place inside diag. The list may be a
        // row, "diag(1, 2)", or a column, "diag([1; 2])"; both are flattened below.
        KZ_TRY(Rows d, matrix_rows(*arg, 0));
        if (d.size() != 1 && d[0].size() != 1) return std::string("diag(...) takes a list of numbers");
        std::vector<double> values;
        for (const auto& r : d) values.insert(values.end(), r.begin(), r.end());
        // Tested before the square matrix is allocated: 100 values fill the limit exactly, 101
        // exceed it.
        if (values.size() * values.size() > kMatrixEntryLimit)
            return "the matrix has more than " + std::to_string(kMatrixEntryLimit) + " entries";
        Rows rows(values.size(), std::vector<double>(values.size(), 0.0));
        for (std::size_t i = 0; i < values.size(); ++i) rows[i][i] = values[i];
        return rows;
    }
    // Comes after I, eye and diag, which also start with a letter, and before the bracket forms. A
    // refusal is returned as well; only none lets the reading go on.
    if (auto described = described_rows(s, identity_order)) return std::move(*described);
    // "{{0, 1}, {-4, -5}}" and "(1, -1)": braces and parentheses around the
    // value stand for brackets, when it has no brackets of its own.
    if ((s.front() == '{' || s.front() == '(') && s.find_first_of("[]") == std::string_view::npos) {
        // "(1, -1)" becomes "[1, -1]" and is read again. The new text contains brackets, so this
        // branch cannot be entered a second time.
        std::string bracketed(s);
        for (char& c : bracketed) c = c == '{' || c == '(' ? '[' : c == '}' || c == ')' ? ']' : c;
        return matrix_rows(bracketed, identity_order);
    }
    std::string_view inner = s;
    if (inner.front() == '[') {
        std::string_view rest = trim(inner.substr(1));
        // Passes s and not inner, because nested_rows counts the outer bracket as its first level.
        if (!rest.empty() && rest.front() == '[') return nested_rows(s);
        if (inner.back() != ']') return std::string("a '[' is not closed");
        // The two tests on the first and last characters guarantee at least two of them, so size()
        // - 2 cannot wrap around.
        inner = inner.substr(1, inner.size() - 2);
    }
    if (inner.find_first_of("[]{}()") != std::string_view::npos)
        return std::string("the brackets do not match a matrix's rows");
    // "[0.5 0.2\n -0.1 0.4]": rows on lines of their own inside the
    // brackets, as a matrix is printed, end at each line break when no ";"
    // ends them.
    if (s.front() == '[' && inner.find(';') == std::string_view::npos &&
        trim(inner).find('\n') != std::string_view::npos) {
        // The example above becomes "[0.5 0.2;-0.1 0.4]". The trimmed text has a line break
        // inside, so at least two lines are not blank and the joined text has a ";", which keeps
        // the recursive call out of this branch. Blank lines are dropped.
        std::string rows_text;
        for (std::size_t start = 0; start <= inner.size();) {
            std::size_t end = inner.find('\n', start);
            if (end == std::string_view::npos) end = inner.size();
            const std::string_view line = trim(inner.substr(start, end - start));
            if (!line.empty()) rows_text += (rows_text.empty() ? "" : ";") + std::string(line);
            start = end + 1;
        }
        return matrix_rows("[" + rows_text + "]", identity_order);
    }
    Rows rows;
    std::size_t start = 0;
    while (start <= inner.size()) {
        std::size_t end = inner.find(';', start);
        if (end == std::string_view::npos) end = inner.size();
        const std::string_view row_text = trim(inner.substr(start, end - start));
        // Only the part after the last ";" may be blank: "1 2;" is one row, while "1 2;;3 4" is
        // refused.
        if (row_text.empty() && end < inner.size()) return std::string("a row of the matrix is empty");
        if (!row_text.empty()) {
            KZ_TRY(std::vector<double> row, entry_row(row_text));
            rows.push_back(std::move(row));
        }
        start = end + 1;
    }
    // Also refuses "[]", which arrives here with no rows at all.
    return rectangular(std::move(rows));
}

}  // namespace

Result<std::vector<std::vector<double>>, std::string> read_matrix_text(std::string_view text,
                                                                       std::size_t identity_order) {
    if (text.size() > kMatrixTextLimit)
        return "the matrix text is longer than " + std::to_string(kMatrixTextLimit) + " characters";
    // The trimming that matrix_rows depends on happens here.
    return matrix_rows(trim(text), identity_order);
}

// ---- edges ----

namespace {

// The rows of an edge list written as text, read with the runtime's regular
// expressions; any failure of the runtime is a wrong shape.
Result<std::vector<std::vector<InputValue>>, CoerceError> edge_text_rows(const InputSpec& in, std::string_view text) {
    // Edges are separated by ";" or ",". Both edge patterns have two names and an optional weight
    // after white space; the weight is captured as text and turned into a number later by
    // read_number. Names in the dash form cannot contain a dash or white space.
    static const char* const kSeparator = "[;,]\\s*";
    static const char* const kDash =
        "\\s*([^\\s\\-\u2013]+)\\s*[-\u2013]\\s*([^\\s\\-\u2013]+)(?:\\s+([-+\u2212]?[\\d.]+(?:[eE][-+]?\\d+)?))?\\s*";
    static const char* const kSpace = "\\s*(\\S+)\\s+(\\S+)(?:\\s+([-+\u2212]?[\\d.]+(?:[eE][-+]?\\d+)?))?\\s*";
    auto separator = compile_pattern(kSeparator);
    auto dash = compile_pattern(kDash);
    auto space = compile_pattern(kSpace);
    if (!separator.ok() || !dash.ok() || !space.ok()) return wrong_shape();
    auto pieces = re_split(*separator.value(), trim(text), 0);
    if (!pieces.ok() || !pieces.value().is(Kind::List)) return wrong_shape();
    std::vector<std::vector<InputValue>> rows;
    for (const PyValue& piece : pieces.value().items()) {
        if (!piece.is(Kind::Str)) return wrong_shape();
        const std::string_view trimmed = trim(piece.str());
        // Blank pieces, such as the one after a trailing ";", are no edges and no errors.
        if (trimmed.empty()) continue;
        PyValue m = PyValue::none();
        // The dash form has to be tried first. The space form would also match "A-B 4", but as an
        // edge from "A-B" to "4". For "A B 4" the dash form finds no dash and the space form gives
        // A, B and 4.
        for (const PatternRef* p : {&dash.value(), &space.value()}) {
            auto r = re_search_match(**p, "fullmatch", piece, 0);
            if (!r.ok()) return wrong_shape();
            m = std::move(r).value();
            if (!m.is(Kind::None)) break;
        }
        if (m.is(Kind::None))
            return message(in.symbol + ": cannot read the edge " + text_repr(trimmed) + "; write 'A-B 4' or 'A B 4'");
        auto groups = match_method(m, "groups", {});
        if (!groups.ok() || !groups.value().is(Kind::Tuple)) return wrong_shape();
        std::vector<InputValue> row;
        // A weight that was not written is a group without text and is left out, so the row has 2
        // or 3 entries and coerce_edges can tell from its size whether there is a weight.
        for (const PyValue& g : groups.value().items())
            if (g.is(Kind::Str)) row.push_back(InputValue::text(g.str()));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Brings text and JSON to the same rows of two or three entries, then checks them in one place. An
// empty list passes unless the spec sets a minimum length.
Result<CoercedValue, CoerceError> coerce_edges(const InputSpec& in, const InputValue& v) {
    std::vector<std::vector<InputValue>> rows;
    if (const auto* t = v.as_text()) {
        KZ_TRY(rows, edge_text_rows(in, *t));
    } else {
        auto list = json_to_input_list(v);
        if (!list) return wrong_shape();
        for (const InputValue& element : *list) {
            if (const std::string* t = text_of(element)) {
                // An edge written as one string is read by characters: "AB" is the edge from A to
                // B, and "AB3" gives it the weight 3.
                rows.push_back(characters(*t));
            } else if (const auto* j = element.as_json(); j && (j->is_array() || j->is_object())) {
                // Dereferenced directly because an array or object always yields a list; the
                // condition above must stay in step with json_to_input_list.
                rows.push_back(*json_to_input_list(element));
            } else {
                return wrong_shape();
            }
        }
    }
    std::vector<Edge> edges;
    std::size_t weighted = 0;
    for (const auto& row : rows) {
        if (row.size() != 2 && row.size() != 3)
            return message(in.symbol + ": each edge is (u, v) or (u, v, weight); got " + row_text(row));
        Edge e;
        // Node names come from the display text, so the number 1 and the text " 1 " name the same
        // node. The copy is made in the same statement because trim returns a view into a
        // temporary string.
        e.u = std::string(trim(display_text(row[0])));
        e.v = std::string(trim(display_text(row[1])));
        if (e.u.empty() || e.v.empty())
            return message(in.symbol + ": an edge needs two node names; got " + row_text(row));
        if (row.size() == 3) {
            KZ_TRY(double w, read_number(row[2], in.symbol));
            e.weight = w;
            ++weighted;
        }
        edges.push_back(std::move(e));
    }
    // Either no edge has a weight or all of them do: one weight among three edges is refused.
    if (weighted != 0 && weighted != edges.size())
        return message(in.symbol + ": give a weight for every edge or for none");
    KZ_CHECK(check_length(in, edges.size()));
    return CoercedValue{CoercedValue::Edges{std::move(edges)}};
}

}  // namespace

// An array gives its elements, an object only its keys, as text and without their values.
// Everything else gives none, which the callers turn into a wrong shape or rule out beforehand.
std::optional<std::vector<InputValue>> json_to_input_list(const InputValue& v) {
    const auto* j = v.as_json();
    if (!j) return std::nullopt;
    std::vector<InputValue> out;
    if (j->is_array()) {
        for (const Value& e : j->items()) out.push_back(input_from_json(e));
        return out;
    }
    if (j->is_object()) {
        for (const auto& m : j->members()) out.push_back(InputValue::text(m.first));
        return out;
    }
    return std::nullopt;
}

Result<CoercedValue, CoerceError> coerce_input(const InputSpec& input, const InputValue& value) {
    // The type names are compared exactly, and a name not listed here is reported as an error. A
    // new type needs a line here and a reader that returns a CoercedValue.
    const std::string& type = input.type;
    if (type == "text") return coerce_text(input, value);
    if (type == "edges") return coerce_edges(input, value);
    if (type == "vector") return coerce_vector(input, value);
    if (type == "matrix") return coerce_matrix(input, value);
    if (type == "choice") return coerce_choice(input, value);
    if (type == "integer") return coerce_integer(input, value);
    if (type == "boolean") return coerce_boolean(input, value);
    return message(input.symbol + ": unknown input type " + text_repr(type));
}

}  // namespace kz

// What figure builders read: outputs as numbers and texts, output records
// with their labels, complex values, and the small text rules of titles and
// captions.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

#include "kz/figkit.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

// With duplicate names the first entry wins. The pointer refers into the caller's vector and is
// valid only while that vector lives unchanged.
const NamedValue* find_output(const std::vector<NamedValue>& outputs, std::string_view name) {
    for (const NamedValue& v : outputs)
        if (v.name == name) return &v;
    return nullptr;
}

const OutputRecord* find_record(const std::vector<OutputRecord>& records, std::string_view name) {
    for (const OutputRecord& r : records)
        if (r.name == name) return &r;
    return nullptr;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- Outputs ----

std::optional<double> finite_json_number(const json::Value& value) {
    // Strings and booleans are not converted. A number too large for a double is refused as well,
    // so callers can use the result without testing for infinity.
    if (!value.is_number()) return std::nullopt;
    const std::optional<double> x = parse_float_text(value.number_text());
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

std::optional<double> output_number(const Answer& answer, std::string_view name) {
    // An answer with a list of values is read from that list alone: a name missing there gives
    // nullopt even if it equals the target. Only without a list does the single value count, under
    // the name in solved_for or in target.
    if (!answer.values.empty()) {
        const NamedValue* v = find_output(answer.values, name);
        if (!v) return std::nullopt;
        return finite_json_number(v->value);
    }
    const bool named = (answer.solved_for && *answer.solved_for == name) || (answer.target && *answer.target == name);
    if (!named || !answer.value || !std::isfinite(*answer.value)) return std::nullopt;
    return answer.value;
}

std::optional<std::vector<double>> output_numbers(const std::vector<NamedValue>& outputs, std::string_view name) {
    const NamedValue* v = find_output(outputs, name);
    // An empty array counts as missing, so a returned vector has at least one entry.
    if (!v || !v->value.is_array() || v->value.items().empty()) return std::nullopt;
    std::vector<double> out;
    out.reserve(v->value.items().size());
    for (const json::Value& item : v->value.items()) {
        const std::optional<double> x = finite_json_number(item);
        // One unusable entry rejects the whole list; skipping it would shift the later entries to
        // wrong indices.
        if (!x) return std::nullopt;
        out.push_back(*x);
    }
    return out;
}

std::optional<std::string> output_text(const std::vector<NamedValue>& outputs, std::string_view name) {
    const NamedValue* v = find_output(outputs, name);
    if (!v) return std::nullopt;
    const json::Value& j = v->value;
    switch (j.type()) {
    case json::Type::Null: return std::nullopt;
    // Booleans read as yes or no here, unlike in input_value_text, which writes true or false.
    case json::Type::Bool: return std::string(j.as_bool() ? "yes" : "no");
    case json::Type::Number: {
        const std::optional<double> x = finite_json_number(j);
        if (!x) return std::nullopt;
        return number_text(6, *x);
    }
    case json::Type::String: return j.as_string();
    case json::Type::Array:
    case json::Type::Object: return json::write(j);
    }
    return std::nullopt;
}

std::optional<NumberWithUnit> number_with_unit(std::string_view text) {
    // Reads a leading number and takes the rest as its unit. The typographic minus is first turned
    // into an ASCII hyphen, so that the sign test below recognises it: "−3.5 kN" gives -3.5 and
    // "kN". The replacement covers the whole text, so an exponent inside the unit changes too.
    std::string s;
    {
        const std::string_view trimmed = trim_unicode_space(text);
        std::size_t pos = 0;
        while (true) {
            const std::size_t hit = trimmed.find("\xE2\x88\x92", pos);  // U+2212
            s.append(trimmed, pos, hit == std::string_view::npos ? std::string_view::npos : hit - pos);
            if (hit == std::string_view::npos) break;
            s.push_back('-');
            // The minus sign U+2212 takes three bytes in UTF-8.
            pos = hit + 3;
        }
    }
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t run_start = i;
    // Requires at least one digit in the run, so a lone "." is refused. The run may hold several
    // points; whether such a text is a number is left to parse_float_text.
    bool digit = false;
    while (i < s.size() && (is_ascii_digit(s[i]) || s[i] == '.')) digit |= s[i++] != '.';
    if (i == run_start || !digit) return std::nullopt;
    // An e belongs to the number only if digits follow it, after an optional sign. "2e3 m" gives
    // 2000 and "m", while in "5eV" the scan stays before the e and gives 5 and "eV".
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && is_ascii_digit(s[j])) {
            while (j < s.size() && is_ascii_digit(s[j])) ++j;
            i = j;
        }
    }
    const std::optional<double> value = parse_float_text(std::string_view(s).substr(0, i));
    if (!value || !std::isfinite(*value)) return std::nullopt;
    const std::string_view unit = trim_unicode_space(std::string_view(s).substr(i));
    // An operator or opening bracket after the number means an expression, not a unit: "2/5" or
    // "3*x" must not be read as 2 or 3 with an odd unit.
    if (!unit.empty() && std::string_view("(*+-/^").find(unit[0]) != std::string_view::npos) return std::nullopt;
    return NumberWithUnit{*value, std::string(unit)};
}

// ---- Output records and labels ----

std::vector<OutputRecord> output_records(const Model& model, std::string_view key, const Answer& answer) {
    // For a procedure there is one record for each value of the answer, in the answer's order,
    // with its meaning looked up by symbol and left empty if none matches. For other keys there is
    // at most one record, built from the answer's single value.
    std::vector<OutputRecord> out;
    if (const ProcedureSpec* proc = find_procedure(model.procedures, key)) {
        for (const NamedValue& v : answer.values) {
            std::string meaning;
            for (const OutputSpec& o : proc->outputs) {
                if (o.symbol == v.name) {
                    meaning = o.meaning;
                    break;
                }
            }
            out.push_back(OutputRecord{v.name, v.unit, std::move(meaning), v.value});
        }
        // Returns even when the answer listed no values, so a procedure never falls through to the
        // relation case.
        return out;
    }
    if (!answer.value) return out;
    OutputRecord r;
    r.name = answer.target.value_or("");
    r.unit = answer.unit.value_or("");
    for (const RelationSpec& rel : model.relations) {
        // Only the first relation with this key is searched; the break at the end of the loop body
        // stops there whether or not the symbol was found.
        if (rel.key != key) continue;
        for (const RelationSymbol& s : rel.symbols) {
            if (s.name == r.name) {
                r.meaning = s.desc;
                break;
            }
        }
        break;
    }
    // A JSON number holds only finite values; a non-finite one is null.
    r.value =
        std::isfinite(*answer.value) ? json::Value::number_unchecked(float_repr(*answer.value)) : json::Value::null();
    out.push_back(std::move(r));
    return out;
}

std::optional<double> referenced_number(const std::vector<OutputRecord>& records, const ValueRef& ref) {
    const OutputRecord* r = find_record(records, ref.name);
    if (!r) return std::nullopt;
    // Without an index the output itself must be a number, so a reference to a whole array gives
    // nullopt. The index counts from zero and is checked against the array's size before use.
    if (!ref.index) return finite_json_number(r->value);
    if (!r->value.is_array() || r->value.items().size() <= *ref.index) return std::nullopt;
    return finite_json_number(r->value.items()[*ref.index]);
}

std::string value_label(const std::vector<OutputRecord>& records, const ValueRef& ref) {
    // Entries are numbered from 1 for the reader, though the index counts from 0. An output "K"
    // meaning "gain (dc)" with unit "rad/s" and index 0 is labelled "Gain, entry 1 (rad/s)".
    const std::string suffix = ref.index ? ", entry " + std::to_string(*ref.index + 1) : std::string();
    std::string label = ref.name;
    std::string unit_part;
    if (const OutputRecord* r = find_record(records, ref.name)) {
        if (!r->meaning.empty()) label = short_meaning(r->meaning);
        // A unit of "1" marks a plain number and is not shown.
        if (!r->unit.empty() && r->unit != "1") unit_part = " (" + r->unit + ")";
    }
    // Only the label is cut to 48 characters, so the entry number and the unit survive a long
    // meaning.
    return truncate_text(capitalize_first(label), 48) + suffix + unit_part;
}

std::string capitalize_first(std::string_view text) {
    if (text.empty()) return "";
    // A text that starts with a formula ("s^2 + 2 sigma s", "x_1 ...") keeps
    // its letter: a symbol's case is part of its name.
    if (text.size() > 1 && std::string_view("^_([{0123456789").find(text[1]) != std::string_view::npos)
        return std::string(text);
    // Takes the first character as a whole UTF-8 sequence, so a letter of several bytes is changed
    // in one piece, and the rest is copied from that byte length on.
    const std::vector<std::string_view> chars = utf8_characters(text);
    return upper_text(chars[0]) + std::string(text.substr(chars[0].size()));
}

std::string strip_parenthesized(std::string_view text) {
    // Acts only if the text ends in a bracket, and cuts from the last " (": "Gain (dB)" gives
    // "Gain", while "G(s)" has no blank before its bracket and stays whole.
    if (text.empty() || text.back() != ')') return std::string(text);
    const std::size_t open = text.rfind(" (");
    if (open == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, open));
}

std::string short_meaning(std::string_view meaning) {
    // Asides in brackets after a blank go ("torque (= back-emf) constant"
    // gives "torque constant"; "G(s)" stays), then what follows the first
    // comma outside brackets.
    std::string out;
    // The nesting level inside an aside; brackets that belong to a symbol leave it at 0. Within an
    // aside every opening bracket counts, so an inner closing one does not end it early. An aside
    // that is never closed drops the rest of the text.
    int depth = 0;
    for (std::size_t i = 0; i < meaning.size(); ++i) {
        const char c = meaning[i];
        const bool opens = c == '(' || c == '[';
        if (opens && (depth > 0 || (i > 0 && meaning[i - 1] == ' '))) {
            // Removes the blank before the aside, since the one after it is still to be copied:
            // "torque" and " constant" then join with a single blank.
            if (depth == 0 && !out.empty() && out.back() == ' ') out.pop_back();
            ++depth;
            continue;
        }
        if (depth > 0) {
            if (c == ')' || c == ']') --depth;
            continue;
        }
        // A comma ends the text only when a blank follows, so "1,000" stays in one piece.
        if (c == ',' && i + 1 < meaning.size() && meaning[i + 1] == ' ') break;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // When nothing is left, as for ", x", the full meaning is returned, so a non-empty meaning
    // never becomes an empty label.
    return out.empty() ? std::string(meaning) : out;
}

bool is_identifier(std::string_view symbol) {
    // Tells names made of words from mathematical symbols. It takes an underscore and a part of
    // four or more ASCII letters that is not in kMath: "motor_speed" passes, while "K_max",
    // "omega_peak" and "x_12" do not.
    if (symbol.find('_') == std::string_view::npos) return false;
    static constexpr std::string_view kMath[] = {"alpha", "beta",   "gamma", "delta", "epsilon", "zeta", "theta",
                                                 "kappa", "lambda", "sigma", "omega", "prior",   "post", "pred",
                                                 "peak",  "init",   "max",   "min",   "inf",     "real", "imag"};
    std::size_t at = 0;
    // at may equal the size when the symbol ends in an underscore; that gives one last empty part,
    // and the next step ends the loop.
    while (at <= symbol.size()) {
        const std::size_t end = std::min(symbol.find('_', at), symbol.size());
        const std::string_view part = symbol.substr(at, end - at);
        const bool letters = part.size() >= 4 && std::all_of(part.begin(), part.end(), [](char c) {
                                 return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                             });
        if (letters && std::find(std::begin(kMath), std::end(kMath), lower_text(part)) == std::end(kMath)) return true;
        at = end + 1;
    }
    return false;
}

std::string symbol_label(std::string_view symbol, std::string_view meaning) {
    // A mathematical symbol is shown as it is, and so is a name without a meaning; otherwise the
    // shortened meaning takes the name's place.
    if (!is_identifier(symbol) || meaning.empty()) return std::string(symbol);
    return short_meaning(meaning);
}

std::string sentence_case(std::string_view text) {
    // The code points of the first run of characters without white space.
    std::vector<UChar32> word;
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    bool started = false;
    while (i < n) {
        UChar32 c;
        U8_NEXT(text.data(), i, n, c);
        // U8_NEXT moves i forward itself and gives a negative value for ill-formed bytes. Such a
        // value is not tested as white space but kept in the word, so that the checks below leave
        // the text unchanged.
        const bool space = c >= 0 && u_isUWhiteSpace(c);
        if (space && started) break;
        if (space) continue;
        started = true;
        word.push_back(c);
    }
    // Only a first word of one capital followed by lower-case letters is changed: "Rotor speed"
    // becomes "rotor speed". "DC gain", a lone "X" or a word with a digit or hyphen stays, since
    // its capital may be part of a name.
    if (word.size() < 2 || word[0] < 0 || !u_isUUppercase(word[0])) return std::string(text);
    for (std::size_t k = 1; k < word.size(); ++k)
        if (word[k] < 0 || !u_isULowercase(word[k])) return std::string(text);
    const std::vector<std::string_view> chars = utf8_characters(text);
    return lower_text(chars[0]) + std::string(text.substr(chars[0].size()));
}

// ---- Complex values ----

std::optional<Complex> complex_value(const json::Value& value) {
    if (value.is_object()) {
        const json::Value* re = value.find("re");
        const json::Value* im = value.find("im");
        // Both parts must be present and finite; a missing im is not taken as zero. A plain
        // number, handled below, is the form for a real value.
        if (!re || !im) return std::nullopt;
        const std::optional<double> r = finite_json_number(*re);
        const std::optional<double> m = finite_json_number(*im);
        if (!r || !m) return std::nullopt;
        return Complex{*r, *m};
    }
    if (const std::optional<double> x = finite_json_number(value)) return Complex{*x, 0.0};
    return std::nullopt;
}

std::optional<std::vector<Complex>> complex_points_of_output(const std::vector<NamedValue>& outputs,
                                                             std::string_view name) {
    const NamedValue* v = find_output(outputs, name);
    // Follows the rule of output_numbers: an empty array or one unreadable entry gives nullopt.
    // Entries may mix plain numbers and re/im objects.
    if (!v || !v->value.is_array() || v->value.items().empty()) return std::nullopt;
    std::vector<Complex> out;
    out.reserve(v->value.items().size());
    for (const json::Value& item : v->value.items()) {
        const std::optional<Complex> c = complex_value(item);
        if (!c) return std::nullopt;
        out.push_back(*c);
    }
    return out;
}

std::string complex_text(double re, double im) {
    // The comparison holds for negative zero too, so a real value never gets an imaginary part.
    // Otherwise the sign of im becomes the operator and its magnitude follows, which avoids a text
    // such as "3 + -2i".
    if (im == 0.0) return number_text(4, re);
    return number_text(4, re) + (im < 0 ? " - " : " + ") + number_text(4, std::fabs(im)) + "i";
}

}  // namespace kz

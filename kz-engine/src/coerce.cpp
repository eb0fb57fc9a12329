#include "kz/coerce.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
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

const std::string kMinusSign = "\xE2\x88\x92";  // U+2212

// The display text of a given value.
std::string display_text(const InputValue& v) {
    if (const auto* t = v.as_text()) return *t;
    if (const auto* i = v.as_int()) return int_to_text(*i);
    if (const auto* f = v.as_float()) return float_repr(*f);
    return json_literal_text(*v.as_json());
}

std::string row_text(const std::vector<InputValue>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += input_value_repr(items[i]);
    }
    return out + "]";
}

const std::string* text_of(const InputValue& v) {
    if (const auto* t = v.as_text()) return t;
    if (const auto* j = v.as_json(); j && j->is_string()) return &j->as_string();
    return nullptr;
}

CoerceError message(std::string m) { return CoerceError{std::move(m)}; }
CoerceError wrong_shape() { return CoerceError{std::nullopt}; }

using NumberResult = Result<double, CoerceError>;

NumberResult read_number(const InputValue& v, const std::string& symbol) {
    double x = 0.0;
    if (const auto* i = v.as_int()) {
        x = static_cast<double>(*i);
    } else if (const auto* f = v.as_float()) {
        x = *f;
    } else if (const std::string* t = text_of(v)) {
        std::string s = replace_all(*t, kMinusSign, "-");
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        auto r = parse_float_text(s);
        if (!r) return message(symbol + ": " + input_value_repr(v) + " is not a number");
        x = *r;
    } else {
        const Value& j = *v.as_json();
        if (j.is_number()) {
            auto r = parse_float_text(j.number_text());
            if (!r || !std::isfinite(*r)) return message(symbol + ": " + input_value_repr(v) + " is not a number");
            x = *r;
        } else if (j.is_bool()) {
            return message(symbol + ": expected a number, got " + std::string(j.as_bool() ? "True" : "False"));
        } else {
            return message(symbol + ": " + json_literal_text(j) + " is not a number");
        }
    }
    if (!std::isfinite(x)) return message(symbol + ": " + input_value_repr(v) + " is not a finite number");
    return x;
}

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
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    std::vector<InputValue> out;
    std::string piece;
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(s.size());
    auto flush = [&] {
        if (!piece.empty()) out.push_back(InputValue::text(piece));
        piece.clear();
    };
    while (i < n) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        if (c == ',' || c == ';' || (c >= 0 && u_isUWhiteSpace(c))) {
            flush();
        } else {
            piece.append(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    flush();
    return out;
}

// The characters of a text, one Text each.
std::vector<InputValue> characters(const std::string& s) {
    std::vector<InputValue> out;
    for (std::string_view c : utf8_characters(s)) out.push_back(InputValue::text(std::string(c)));
    return out;
}

Result<CoercedValue, CoerceError> coerce_text(const InputSpec& in, const InputValue& v) {
    const std::string* t = text_of(v);
    if (!t) return message(in.symbol + ": expected text, got " + display_text(v));
    KZ_CHECK(check_length(in, char_count(*t)));
    return CoercedValue{CoercedValue::Text{*t}};
}

Result<CoercedValue, CoerceError> coerce_boolean(const InputSpec& in, const InputValue& v) {
    if (const auto* j = v.as_json(); j && j->is_bool()) return CoercedValue{CoercedValue::Boolean{j->as_bool()}};
    const std::string word = lower_text(trim(display_text(v)));
    if (word == "1" || word == "true" || word == "yes") return CoercedValue{CoercedValue::Boolean{true}};
    if (word == "0" || word == "false" || word == "no") return CoercedValue{CoercedValue::Boolean{false}};
    return message(in.symbol + ": expected true or false, got " + input_value_repr(v));
}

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
    if (t.empty() || t[0] < '0' || t[0] > '9') return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == ',' || c == '_')) return false;
    return true;
}

Result<CoercedValue, CoerceError> coerce_integer(const InputSpec& in, const InputValue& v) {
    const std::string not_exact = in.symbol + ": expected a whole number written exactly, got " + input_value_repr(v);
    std::optional<std::int64_t> n;
    if (const auto* j = v.as_json(); j && j->is_bool())
        return message(in.symbol + ": expected a whole number, got " + std::string(j->as_bool() ? "True" : "False"));
    if (const auto* i = v.as_int()) n = *i;
    if (const auto* j = v.as_json(); j && j->is_number() && j->number_text()[0] != '+')
        n = parse_int_text(j->number_text());
    if (const auto* t = v.as_text(); !n && t) {
        std::string_view s = trim(*t);
        if (is_integer_text(s)) {
            std::string clean = replace_all(std::string(s), kMinusSign, "-");
            clean.erase(std::remove_if(clean.begin(), clean.end(), [](char c) { return c == ',' || c == '_'; }),
                        clean.end());
            n = parse_int_text(clean);
            if (!n) return message(not_exact);
        }
    }
    if (!n) {
        KZ_TRY(double x, read_number(v, in.symbol));
        if (x != std::trunc(x) || std::fabs(x) > 9007199254740992.0) return message(not_exact);
        n = static_cast<std::int64_t>(x);
    }
    const double as_float = static_cast<double>(*n);
    if (in.min && in.min->value > as_float)
        return message(in.symbol + ": must be at least " + in.min->text + ", got " + number_text(6, as_float));
    if (in.max && as_float > in.max->value)
        return message(in.symbol + ": must be at most " + in.max->text + ", got " + number_text(6, as_float));
    return CoercedValue{CoercedValue::Integer{*n}};
}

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

Result<CoercedValue, CoerceError> coerce_vector(const InputSpec& in, const InputValue& v) {
    std::vector<InputValue> entries;
    if (const auto* t = v.as_text()) {
        // "[[0],[1]]" and "[0; 1]" are vectors too: one column or one row.
        if (auto read = read_matrix_text(*t); read.ok() && (read.value().size() == 1 || read.value()[0].size() == 1)) {
            std::vector<double> xs;
            for (const auto& r : read.value()) xs.insert(xs.end(), r.begin(), r.end());
            KZ_CHECK(check_length(in, xs.size()));
            return CoercedValue{CoercedValue::Vector{std::move(xs)}};
        }
        entries = split_entries(*t);
    } else {
        auto list = json_to_input_list(v);
        if (!list) return wrong_shape();
        entries = std::move(*list);
    }
    KZ_TRY(std::vector<double> xs, read_numbers(entries, in.symbol));
    KZ_CHECK(check_length(in, xs.size()));
    return CoercedValue{CoercedValue::Vector{std::move(xs)}};
}

// Rows of a matrix written as text.
std::vector<std::vector<InputValue>> matrix_text_rows(std::string_view text) {
    std::string_view s = trim(text);
    std::vector<std::string> row_texts;
    if (s.size() >= 2 && s.substr(0, 2) == "[[") {
        while (!s.empty() && (s.front() == '[' || s.front() == ']')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == '[' || s.back() == ']')) s.remove_suffix(1);
        // Cut at "]" + optional space + optional "," + optional space + "[".
        std::string current;
        std::size_t i = 0;
        while (i < s.size()) {
            if (s[i] == ']') {
                std::size_t j = i + 1;
                auto skip_space = [&] {
                    while (j < s.size()) {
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
            current.push_back(s[i]);
            ++i;
        }
        row_texts.push_back(current);
    } else {
        std::size_t start = 0;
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
    const bool rectangular =
        !m.empty() && !m[0].empty() &&
        std::all_of(m.begin(), m.end(), [&](const std::vector<double>& r) { return r.size() == m[0].size(); });
    if (!rectangular) return message(in.symbol + ": expected a rectangular matrix (rows of equal length)");
    return CoercedValue{CoercedValue::Matrix{std::move(m)}};
}

}  // namespace

// ---- Matrix text ----

namespace {

constexpr std::size_t kMatrixTextLimit = 20000;
constexpr std::size_t kMatrixEntryLimit = 10000;
constexpr std::size_t kIdentityOrderLimit = 100;

using Rows = std::vector<std::vector<double>>;

// One entry: a decimal number, "−" read as "-".
std::optional<double> matrix_entry(std::string_view piece) {
    std::string text(piece);
    for (std::size_t at; (at = text.find(kMinusSign)) != std::string::npos;) text.replace(at, kMinusSign.size(), "-");
    if (text.empty() || text.size() > 64) return std::nullopt;
    if (text.front() == '+') text.erase(0, 1);
    auto r = parse_float_text(text);
    if (!r || !std::isfinite(*r)) return std::nullopt;
    return r;
}

Result<std::vector<double>, std::string> entry_row(std::string_view text) {
    std::vector<double> row;
    for (const InputValue& e : split_entries(text)) {
        const std::string& piece = *e.as_text();
        auto x = matrix_entry(piece);
        if (!x) return "'" + piece + "' is not a number";
        row.push_back(*x);
    }
    return row;
}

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
    if (!s.starts_with(name)) return std::nullopt;
    std::string_view rest = trim(s.substr(name.size()));
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return std::nullopt;
    return trim(rest.substr(1, rest.size() - 2));
}

Result<Rows, std::string> matrix_rows(std::string_view s, std::size_t identity_order);

// "[[0, 1], [-4, -5]]": rows as nested lists, exactly two levels deep.
Result<Rows, std::string> nested_rows(std::string_view s) {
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
    if (depth != 0) return std::string("a '[' is not closed");
    return rectangular(std::move(rows));
}

// The length of the identity or diagonal matrix written at the start of s:
// "I", or "eye(...)" or "diag(...)" up to the parenthesis that closes its
// argument; 0 for any other text.
std::size_t written_matrix_length(std::string_view s) {
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    if (s.starts_with('I')) return s.size() == 1 || !letter(s[1]) ? 1 : 0;
    for (std::string_view name : {"eye", "diag"}) {
        if (!s.starts_with(name)) continue;
        std::size_t at = name.size();
        while (at < s.size() && u_isUWhiteSpace(static_cast<unsigned char>(s[at]))) ++at;
        if (at >= s.size() || s[at] != '(') return 0;
        int depth = 0;
        for (; at < s.size(); ++at) {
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
    std::string_view matrix;
};

// The factor and the matrix of a scaled identity or diagonal, the reason
// when the text beside the matrix is no factor (the matrix is never read
// without it: "x*eye(2)" is no identity), or none for any other text.
std::optional<Result<ScaledMatrix, std::string>> scaled_matrix(std::string_view s) {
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
    for (std::size_t at = 1; at < s.size(); ++at) {
        if (written_matrix_length(s.substr(at)) != s.size() - at) continue;
        const std::string_view matrix = s.substr(at);
        std::string_view factor = trim(s.substr(0, at));
        if (factor.ends_with('*')) factor = trim(factor.substr(0, factor.size() - 1));
        std::optional<double> x = factor == "-" || factor == kMinusSign ? std::optional<double>(-1.0)
                                  : factor == "+"                       ? std::optional<double>(1.0)
                                                                        : matrix_entry(factor);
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

Result<Rows, std::string> matrix_rows(std::string_view s, std::size_t identity_order) {
    if (s.empty()) return std::string("the matrix text is empty");
    if (auto scaled = scaled_matrix(s)) {
        KZ_TRY(ScaledMatrix m, std::move(*scaled));
        KZ_TRY(Rows rows, matrix_rows(m.matrix, identity_order));
        for (auto& row : rows)
            for (double& entry : row) {
                entry = entry == 0.0 ? 0.0 : entry * m.factor;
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
        KZ_TRY(Rows d, matrix_rows(*arg, 0));
        if (d.size() != 1 && d[0].size() != 1) return std::string("diag(...) takes a list of numbers");
        std::vector<double> values;
        for (const auto& r : d) values.insert(values.end(), r.begin(), r.end());
        if (values.size() * values.size() > kMatrixEntryLimit)
            return "the matrix has more than " + std::to_string(kMatrixEntryLimit) + " entries";
        Rows rows(values.size(), std::vector<double>(values.size(), 0.0));
        for (std::size_t i = 0; i < values.size(); ++i) rows[i][i] = values[i];
        return rows;
    }
    // "{{0, 1}, {-4, -5}}" and "(1, -1)": braces and parentheses around the
    // value stand for brackets, when it has no brackets of its own.
    if ((s.front() == '{' || s.front() == '(') && s.find_first_of("[]") == std::string_view::npos) {
        std::string bracketed(s);
        for (char& c : bracketed) c = c == '{' || c == '(' ? '[' : c == '}' || c == ')' ? ']' : c;
        return matrix_rows(bracketed, identity_order);
    }
    std::string_view inner = s;
    if (inner.front() == '[') {
        std::string_view rest = trim(inner.substr(1));
        if (!rest.empty() && rest.front() == '[') return nested_rows(s);
        if (inner.back() != ']') return std::string("a '[' is not closed");
        inner = inner.substr(1, inner.size() - 2);
    }
    if (inner.find_first_of("[]{}()") != std::string_view::npos)
        return std::string("the brackets do not match a matrix's rows");
    // "[0.5 0.2\n -0.1 0.4]": rows on lines of their own inside the
    // brackets, as a matrix is printed, end at each line break when no ";"
    // ends them.
    if (s.front() == '[' && inner.find(';') == std::string_view::npos &&
        trim(inner).find('\n') != std::string_view::npos) {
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
        if (row_text.empty() && end < inner.size()) return std::string("a row of the matrix is empty");
        if (!row_text.empty()) {
            KZ_TRY(std::vector<double> row, entry_row(row_text));
            rows.push_back(std::move(row));
        }
        start = end + 1;
    }
    return rectangular(std::move(rows));
}

}  // namespace

Result<std::vector<std::vector<double>>, std::string> read_matrix_text(std::string_view text,
                                                                       std::size_t identity_order) {
    if (text.size() > kMatrixTextLimit)
        return "the matrix text is longer than " + std::to_string(kMatrixTextLimit) + " characters";
    return matrix_rows(trim(text), identity_order);
}

// ---- edges ----

namespace {

// The rows of an edge list written as text, read with the runtime's regular
// expressions; any failure of the runtime is a wrong shape.
Result<std::vector<std::vector<InputValue>>, CoerceError> edge_text_rows(const InputSpec& in, std::string_view text) {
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
        if (trimmed.empty()) continue;
        PyValue m = PyValue::none();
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
        for (const PyValue& g : groups.value().items())
            if (g.is(Kind::Str)) row.push_back(InputValue::text(g.str()));
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<CoercedValue, CoerceError> coerce_edges(const InputSpec& in, const InputValue& v) {
    std::vector<std::vector<InputValue>> rows;
    if (const auto* t = v.as_text()) {
        KZ_TRY(rows, edge_text_rows(in, *t));
    } else {
        auto list = json_to_input_list(v);
        if (!list) return wrong_shape();
        for (const InputValue& element : *list) {
            if (const std::string* t = text_of(element)) {
                rows.push_back(characters(*t));
            } else if (const auto* j = element.as_json(); j && (j->is_array() || j->is_object())) {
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
    if (weighted != 0 && weighted != edges.size())
        return message(in.symbol + ": give a weight for every edge or for none");
    KZ_CHECK(check_length(in, edges.size()));
    return CoercedValue{CoercedValue::Edges{std::move(edges)}};
}

}  // namespace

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

// The documented-form reader: matching a typed question against a
// documented question, and the small value readers the question reader
// shares (fillers, lists written as text, units after numbers, tolerant and
// strict comparison of JSON values).
#include <algorithm>
#include <cmath>

#include "internal.h"
#include "kz/ask.h"
#include "kz/text.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

namespace {

// Polite lead-in phrases taken off the front of a question, tried in order.
const std::vector<std::vector<std::string_view>>& filler_phrases() {
    // A phrase counts only as a whole, so a lone "can" or "what" stays. strip_question_fillers
    // starts the list again after each removal, so "please can you find the" goes in four steps.
    static const std::vector<std::vector<std::string_view>> phrases = {
        {"please"}, {"can", "you"}, {"could", "you"}, {"what", "is"}, {"what", "are"}, {"what's"}, {"whats"},
        {"find"},   {"compute"},    {"calculate"},    {"determine"},  {"evaluate"},    {"give"},   {"get"},
        {"obtain"}, {"tell", "me"}, {"work", "out"},  {"me"},         {"the"},
    };
    return phrases;
}

// ---- Lists written as text ----

bool list_number_char(char32_t c) {
    // These characters only bound the run that ListGrammar::number cuts out; parse_float_text then
    // decides whether the run is a number. "nan" and "inf" start outside the set, so they give an
    // empty run and are refused.
    return is_ascii_digit(c) || c == U'+' || c == U'-' || c == U'.' || c == U'e' || c == U'E';
}

// The bracket-list grammar: "[", numbers or nested lists separated by ","
// (a trailing comma allowed), "]"; white space around elements skipped.
class ListGrammar {
public:
    explicit ListGrammar(std::u32string s) : s_(std::move(s)) {}

    // Succeeds only when the list takes up the whole text. White space outside the outer brackets
    // is not skipped, so the caller trims first. The position is not set back afterwards, so an
    // object reads once.
    std::optional<json::Value> read() {
        auto v = list(0);
        if (!v || i_ != s_.size()) return std::nullopt;
        return v;
    }

private:
    void skip_white() {
        while (i_ < s_.size() && is_white(s_[i_])) ++i_;
    }

    // Reads one list from its "[" and leaves the position just after its "]". Depth 0 is the
    // outermost list and 3 the deepest taken, one level more than valid_list lets through later. A
    // failure at an inner level fails the whole read.
    std::optional<json::Value> list(int depth) {
        if (depth > 3 || i_ >= s_.size() || s_[i_] != U'[') return std::nullopt;
        ++i_;
        std::vector<json::Value> items;
        skip_white();
        if (i_ < s_.size() && s_[i_] == U']') {
            ++i_;
            return json::Value::array();
        }
        while (true) {
            skip_white();
            // "[1,]" ends here with one element, while "[1,,2]" goes on to number(), which finds
            // no characters and fails.
            if (i_ < s_.size() && s_[i_] == U']' && !items.empty()) {  // after a trailing comma
                ++i_;
                return json::Value::array(std::move(items));
            }
            auto element = i_ < s_.size() && s_[i_] == U'[' ? list(depth + 1) : number();
            if (!element) return std::nullopt;
            // The limit holds for each list on its own: with 2000 elements held, one more fails
            // the read.
            if (items.size() == 2000) return std::nullopt;
            items.push_back(*std::move(element));
            skip_white();
            if (i_ >= s_.size()) return std::nullopt;
            if (s_[i_] == U']') {
                ++i_;
                return json::Value::array(std::move(items));
            }
            // Elements need a comma between them, so "[1 2]" is refused.
            if (s_[i_] != U',') return std::nullopt;
            ++i_;
        }
    }

    std::optional<json::Value> number() {
        const std::size_t start = i_;
        while (i_ < s_.size() && list_number_char(s_[i_])) ++i_;
        if (i_ == start) return std::nullopt;
        auto x = parse_float_text(encode_text(std::u32string_view(s_).substr(start, i_ - start)));
        if (!x || !std::isfinite(*x)) return std::nullopt;
        return double_json(*x);
    }

    std::u32string s_;
    std::size_t i_ = 0;
};

// An array of at most 2000 elements, each a number or such an array, nested
// at most three arrays deep.
bool valid_list(const json::Value& v, int depth) {
    // depth is the number of arrays already around v. read_value_list starts its elements at 1, so
    // "[[[1]]]" passes and "[[[[1]]]]" does not. Strings, booleans, nulls and objects fail at each
    // depth.
    if (v.is_number()) return true;
    if (!v.is_array() || depth > 2 || v.items().size() > 2000) return false;
    return std::all_of(v.items().begin(), v.items().end(),
                       [&](const json::Value& e) { return valid_list(e, depth + 1); });
}

// Follows first elements only: a number gives 0, an empty list 1, "[1, [2]]" 1 and "[[1], 2]" 2.
int list_depth(const json::Value& v) {
    if (!v.is_array()) return 0;
    if (v.items().empty()) return 1;
    return 1 + list_depth(v.items().front());
}

// ---- Placing values ----

bool is_case_sensitive_word(const Token& t) {
    // Words whose case carries meaning: those under three characters, and those with a capital
    // after the first, such as "NaCl". "Find" is not one, as a first capital may only begin a
    // sentence. Stop words leave first, or the short ones would be compared by case.
    if (t.kind != TokenKind::word || is_stop_word(t.lower)) return false;
    // An ASCII word has a character per byte: read undecoded.
    if (std::all_of(t.text.begin(), t.text.end(), [](char c) { return (c & 0x80) == 0; }))
        return t.text.size() < 3 ||
               std::any_of(t.text.begin() + 1, t.text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    // Length is counted in characters, not bytes: "µm" is three bytes but two characters, and so
    // counts as short.
    const std::u32string chars = decode_text(t.text);
    if (chars.size() < 3) return true;
    return std::any_of(chars.begin() + 1, chars.end(), is_uppercase);
}

// A whole number of at most 9e15 in magnitude, as an Int.
std::optional<InputValue> whole_int(double v) {
    // Up to 9e15 a double holds each whole number exactly, and the cast to 64 bits cannot
    // overflow. The finite test comes first because an infinity equals its own truncation.
    if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 9e15) return std::nullopt;
    return InputValue::integer(static_cast<std::int64_t>(v));
}

std::optional<InputValue> number_value(double v, bool integer) {
    if (!std::isfinite(v)) return std::nullopt;
    if (integer) return whole_int(v);
    return InputValue::number(v);
}

// The number as written, negated when asked, with its unit.
std::string number_with_unit(const std::string& text, const SlotConversion::NumberWithUnit& c) {
    std::string s = text;
    if (c.negate) {
        // Leading plus signs go before the minus is put on, so "+5" becomes "-5" and not "-+5".
        const std::size_t plus = s.find_first_not_of('+');
        s = "-" + (plus == std::string::npos ? std::string() : s.substr(plus));
    }
    // Negating a negative number leaves two minus signs, which cancel here: "-5" becomes "--5" and
    // then "5". Working on the text keeps the digits as they were typed.
    s = replace_all(s, "--", "");
    if (!c.unit.empty()) s += " " + c.unit;
    return s;
}

// The typed list at a list slot and the documented one, when both read and
// have the same depth.
std::optional<json::Value> same_shape_list(const Token& typed, const Token& documented) {
    auto l = read_value_list(typed.text);
    auto d = read_value_list(documented.text);
    // Only the depth is compared, not the length: "[1, 2, 3]" may stand where the documented
    // question has "[4, 5]".
    if (!l || !d || list_depth(*l) != list_depth(*d)) return std::nullopt;
    return l;
}

// Turns the typed token t into the input value the slot's conversion asks for; the documented
// token d serves only to check the shape of lists. An empty result makes read_documented_form
// refuse the whole question.
std::optional<InputValue> place_slot(const SlotConversion& conv, const Token& t, const Token& d) {
    const double v = t.value;
    return std::visit(
        [&](const auto& c) -> std::optional<InputValue> {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, SlotConversion::Number>) {
                return number_value(v, c.integer);
            } else if constexpr (std::is_same_v<C, SlotConversion::Percent>) {
                // "5" at a percent slot gives 0.05, so the result is never asked to be whole.
                return number_value(v / 100.0, false);
            } else if constexpr (std::is_same_v<C, SlotConversion::NumberWithUnit>) {
                return InputValue::text(number_with_unit(t.text, c));
            } else if constexpr (std::is_same_v<C, SlotConversion::ScaledByUnit>) {
                // The factor applies before the offset: with a factor of 1000 and an offset of 0,
                // a typed 2.5 becomes 2500. A unit that does not parse refuses the value.
                auto unit = parse_unit(c.unit);
                if (!unit.ok()) return std::nullopt;
                return number_value(v * unit.value().factor + unit.value().offset, false);
            } else if constexpr (std::is_same_v<C, SlotConversion::ListElement>) {
                // The number comes from inside the list, so the token's own value v is not used.
                // The index counts from 0 and must lie within the typed list.
                auto l = read_value_list(t.text);
                if (!l || l->items().size() <= c.index) return std::nullopt;
                auto x = json_number_value(l->items()[c.index]);
                if (!x) return std::nullopt;
                return number_value(*x, c.integer);
            } else if constexpr (std::is_same_v<C, SlotConversion::List>) {
                auto l = same_shape_list(t, d);
                if (!l) return std::nullopt;
                return InputValue::json(*std::move(l));
            } else {
                // The list is read only as a check; the input gets its text as typed, inner
                // spacing included. Cutting the first and last character removes round and square
                // brackets alike, so "(1, 2)" gives "1, 2", or "[1, 2]" when brackets are asked
                // for.
                if (!same_shape_list(t, d)) return std::nullopt;
                std::u32string s = decode_text(trim_unicode_space(t.text));
                s = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::u32string();
                const std::string inner = encode_text(s);
                return InputValue::text(c.brackets ? "[" + inner + "]" : inner);
            }
        },
        conv.kind);
}

// The comparison of a slot position: the same kind, and for list elements
// that are not slots the same numbers.
bool slot_position_matches(const Token& d, const Token& t, const std::vector<std::size_t>& element_slots) {
    if (d.kind != t.kind) return false;
    // Without element slots the value is free and only the kind counts.
    if (element_slots.empty()) return true;
    auto dl = read_value_list(d.text);
    auto tl = read_value_list(t.text);
    // Elements are paired by index, so the lengths must agree. With a documented "[1, 2, 3]" and a
    // slot at index 1, "[1, 9, 3]" matches and "[1, 9, 4]" does not.
    if (!dl || !tl || dl->items().size() != tl->items().size()) return false;
    for (std::size_t k = 0; k < tl->items().size(); ++k) {
        if (!tl->items()[k].is_number()) return false;
        const bool slot = std::find(element_slots.begin(), element_slots.end(), k) != element_slots.end();
        if (!slot && !values_close(dl->items()[k], tl->items()[k])) return false;
    }
    return true;
}

bool fixed_position_matches(const Token& d, const Token& t, bool unit_mark) {
    bool same;
    // One case-sensitive word on either side is enough to ask for the exact text. Other tokens,
    // fixed numbers among them, are compared by their lower-case text and not by value.
    if (unit_mark || is_case_sensitive_word(d) || is_case_sensitive_word(t))
        same = d.text == t.text;
    else
        same = d.kind == t.kind && d.lower == t.lower;
    // Lists that differ only in spacing, as "[1,2]" and "[1, 2]", still match.
    if (!same && d.kind == TokenKind::list && t.kind == TokenKind::list)
        same = remove_white_space(d.lower) == remove_white_space(t.lower);
    return same;
}

}  // namespace

// Returns the half-open range of tokens left; the tokens themselves are not changed. The range can
// be empty: "please" followed by "?" gives {1, 1}.
std::pair<std::size_t, std::size_t> strip_question_fillers(std::span<const Token> tokens) {
    const std::size_t n = tokens.size();
    std::size_t start = 0;
    bool again = true;
    while (again) {
        again = false;
        for (const auto& phrase : filler_phrases()) {
            const std::size_t w = phrase.size();
            // A phrase must leave at least one token behind it, so a question that is only "the"
            // keeps its word. This also covers an empty question and keeps start + k within the
            // tokens.
            if (w >= n - start) continue;
            bool applies = true;
            for (std::size_t k = 0; k < w && applies; ++k) {
                const Token& t = tokens[start + k];
                applies = t.kind == TokenKind::word && t.lower == phrase[k];
            }
            if (applies) {
                start += w;
                again = true;
                break;
            }
        }
    }
    std::size_t end = n;
    while (end > start) {
        const Token& t = tokens[end - 1];
        if (t.kind != TokenKind::symbol || (t.text != "." && t.text != "?" && t.text != "!")) break;
        --end;
    }
    return {start, end};
}

// Reads a list in square or round brackets and returns it only if it passes the limits of
// valid_list. Number lists, nested lists and the empty list are taken; a single number is not a
// list.
std::optional<json::Value> read_value_list(std::string_view text) {
    const std::string_view trimmed = trim_unicode_space(text);
    std::string bracketed;
    // source may view bracketed, which is therefore declared out here, so that it outlives the
    // block that fills it.
    std::string_view source = text;
    if (trimmed.size() >= 2 && trimmed.front() == '(' && trimmed.back() == ')') {
        bracketed = "[" + std::string(trimmed.substr(1, trimmed.size() - 2)) + "]";
        source = bracketed;
    }
    std::optional<json::Value> v;
    // Strict JSON is tried first. ListGrammar then takes what JSON refuses, such as "[1, 2,]" or
    // "[+1, .5]". Text that is valid JSON but not an array does not get this second try.
    if (json::ParseResult parsed = json::parse(source, 8); parsed.ok())
        v = std::move(parsed.value());
    else
        v = ListGrammar(decode_text(trim_unicode_space(source))).read();
    if (!v || !v->is_array() || v->items().size() > 2000) return std::nullopt;
    for (const json::Value& e : v->items())
        if (!valid_list(e, 1)) return std::nullopt;
    return v;
}

// Joins the tokens after the number at index one by one and keeps the longest text that parses as
// a unit. For tokens m, /, s, ^, 2 it tries "m", "m/s" and "m/s^2"; if the last parses, the result
// says five tokens were used.
std::optional<UnitAfter> read_unit_after(std::span<const Token> tokens, std::size_t index) {
    std::optional<UnitAfter> best;
    std::string text;
    for (std::size_t k = 1; k <= 7; ++k) {
        if (index + k >= tokens.size()) break;
        const Token& t = tokens[index + k];
        // A blank may stand between the number and its unit, but not inside the unit.
        if (k >= 2 && t.space_before) break;
        if (t.kind == TokenKind::list) break;
        // The empty text is tested by itself because find would report it as present at position
        // 0.
        if (t.kind == TokenKind::symbol &&
            (t.text.empty() || std::string_view("/^*()°%-").find(t.text) == std::string_view::npos))
            break;
        if (k == 1) {
            // A unit starts with a word, "%" or "°". Without this the "/" of "5/2" or a following
            // number could be taken into it; numbers may come later, as exponents.
            if (t.kind == TokenKind::symbol && t.text != "%" && t.text != "°") break;
            if (t.kind == TokenKind::number) break;
        }
        text += t.text;
        const char last = text.back();
        // A text ending in an operator or an open bracket is unfinished, so it is not tried. One
        // that fails to parse does not end the loop either, as a later token may close its
        // bracket.
        if (last == '(' || last == '*' || last == '-' || last == '/' || last == '^') continue;
        auto unit = parse_unit(text);
        if (unit.ok()) best = UnitAfter{text, unit.value(), k};
    }
    return best;
}

// The tolerant comparison, for numbers and arrays of them only: two equal strings, booleans or
// nulls are not close. json_equal is the strict one.
bool values_close(const json::Value& a, const json::Value& b) {
    if (a.is_number() && b.is_number()) {
        auto x = json_number_value(a);
        auto y = json_number_value(b);
        return x && y && close_numbers(*x, *y, 1e-9);
    }
    if (a.is_array() && b.is_array()) {
        if (a.items().size() != b.items().size()) return false;
        for (std::size_t k = 0; k < a.items().size(); ++k)
            if (!values_close(a.items()[k], b.items()[k])) return false;
        return true;
    }
    return false;
}

// Whatever is not text, an integer or a float must hold JSON, as the last line reads it without a
// test.
json::Value input_value_json(const InputValue& value) {
    if (const auto* s = value.as_text()) return json::Value::string(*s);
    if (const auto* i = value.as_int()) return json::Value::integer(*i);
    if (const auto* f = value.as_float()) return double_json(*f);
    return *value.as_json();
}

bool json_equal(const json::Value& a, const json::Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case json::Type::Null: return true;
    case json::Type::Bool: return a.as_bool() == b.as_bool();
    // Numbers are equal only when written alike: 1 and 1.0 differ here, though values_close takes
    // them as the same.
    case json::Type::Number: return a.number_text() == b.number_text();
    case json::Type::String: return a.as_string() == b.as_string();
    case json::Type::Array:
        if (a.items().size() != b.items().size()) return false;
        for (std::size_t k = 0; k < a.items().size(); ++k)
            if (!json_equal(a.items()[k], b.items()[k])) return false;
        return true;
    case json::Type::Object:
        // The order of members does not matter: the counts agree and each member of a is looked up
        // in b by name.
        if (a.members().size() != b.members().size()) return false;
        for (const auto& [name, value] : a.members()) {
            const json::Value* other = b.find(name);
            if (!other || !json_equal(value, *other)) return false;
        }
        return true;
    }
    return false;
}

// Works in two passes: first each token must match its documented position, then the bindings are
// turned into values. There is no partial result; one mismatch or one value that cannot be placed
// refuses the form.
std::optional<PlacedValues> read_documented_form(const DocumentedQuestion& doc, std::span<const Token> tokens) {
    const std::size_t n = doc.tokens.size();
    if (tokens.size() != n) return std::nullopt;
    // The slot bindings by token position: the elements of one list token may
    // feed several inputs.
    std::vector<std::vector<const FormBinding::Slot*>> slots(n);
    // A slot pointing past the tokens is left out here, which keeps the index in range; the second
    // pass then refuses the form.
    for (const FormBinding& b : doc.bindings)
        if (const auto* s = std::get_if<FormBinding::Slot>(&b.source); s && s->token < n) slots[s->token].push_back(s);
    for (std::size_t i = 0; i < n; ++i) {
        const Token& d = doc.tokens[i];
        const Token& t = tokens[i];
        if (!slots[i].empty()) {
            std::vector<std::size_t> elements;
            // Only list-element slots name free elements. For other conversions the list stays
            // empty, and slot_position_matches checks the kind alone.
            for (const auto* s : slots[i])
                if (const auto* e = std::get_if<SlotConversion::ListElement>(&s->conversion.kind))
                    elements.push_back(e->index);
            if (!slot_position_matches(d, t, elements)) return std::nullopt;
        } else if (!fixed_position_matches(d, t, i < doc.unit_marks.size() && doc.unit_marks[i])) {
            return std::nullopt;
        }
    }
    PlacedValues out;
    out.reserve(doc.bindings.size());
    // Values come out in the order of the bindings, not of the tokens. Fixed ones do not depend on
    // what was typed.
    for (const FormBinding& b : doc.bindings) {
        if (const auto* f = std::get_if<FormBinding::Fixed>(&b.source)) {
            out.emplace_back(b.name, input_from_json(f->value));
            continue;
        }
        const auto& s = std::get<FormBinding::Slot>(b.source);
        if (s.token >= n) return std::nullopt;
        auto v = place_slot(s.conversion, tokens[s.token], doc.tokens[s.token]);
        if (!v) return std::nullopt;
        out.emplace_back(b.name, *std::move(v));
    }
    return out;
}

}  // namespace kz

/*
 * Fills explanation templates with values from a JSON answer and turns JSON values into readable
 * text. The template is scanned from brace to brace: literal text is copied, and each brace is
 * tried first as a placeholder, then as a singular/plural choice, then as a sign choice. The two
 * choices read flags left by the last value filled in, so in a template they belong after that
 * value. One placeholder that cannot be filled makes the whole result empty.
 */
#include "kz/explain.h"

#include <cmath>
#include <limits>

#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// A JSON number's value; NaN when its text does not read.
double number_value(const json::Value& v) {
    return parse_float_text(v.number_text()).value_or(std::numeric_limits<double>::quiet_NaN());
}

// Has to live at namespace scope, because object_member hands out a reference to it that must
// outlast the call.
const json::Value kEmptyObject = json::Value::object();

// The member `key` of the answer when it is an object, else an empty object.
const json::Value& object_member(const json::Value& answer, std::string_view key) {
    const json::Value* m = answer.find(key);
    return m && m->is_object() ? *m : kEmptyObject;
}

// The unit text of an entry; nothing for a missing, null, empty or "1" unit.
std::optional<std::string> unit_text(const json::Value& entry) {
    const json::Value* u = entry.find("unit");
    if (!u || u->is_null()) return std::nullopt;
    // A unit that is not a string is compared by its written JSON, so the number 1 is dropped just
    // as the string "1" is.
    std::string text = u->is_string() ? u->as_string() : json::write(*u);
    if (text.empty() || text == "1") return std::nullopt;
    return text;
}

// The text of one placeholder, or nothing when it cannot be filled.
std::optional<std::string> placeholder_text(const Placeholder& p, const json::Value& inputs,
                                            const json::Value& outputs) {
    const json::Value* entry = nullptr;
    if (p.kind == "in") {
        entry = inputs.find(p.name);
    } else if (p.kind == "out") {
        entry = outputs.find(p.name);
    } else {
        // Both "val" and "unit" land here. An output hides an input of the same name, even when
        // the output turns out not to be an object.
        entry = outputs.find(p.name);
        if (!entry) entry = inputs.find(p.name);
    }
    if (!entry || !entry->is_object()) return std::nullopt;
    auto unit = unit_text(*entry);
    // A unit placeholder does not need a "value" member, but an entry with no unit leaves it
    // unfilled, which fails the whole template.
    if (p.kind == "unit") return unit;
    const json::Value* value = entry->find("value");
    if (!value) return std::nullopt;
    auto text = explain_value_text(*value);
    if (!text) return std::nullopt;
    if (unit) *text += " " + *unit;
    return text;
}

}  // namespace

// Expects the text just after the '{'. For "in:x} m" the colon is at 2 and the brace at 4, giving
// kind "in", name "x" and length 5, closing brace included.
std::optional<Placeholder> parse_placeholder(std::string_view text) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view kind = text.substr(0, colon);
    // The first colon may lie beyond this brace's end, as in "a|b} in:x}". The kind is then "a|b}
    // in", which matches none of these words, so the text is left for the choice parsers.
    if (kind != "in" && kind != "out" && kind != "val" && kind != "unit") return std::nullopt;
    std::size_t close = text.find('}', colon + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view name = text.substr(colon + 1, close - colon - 1);
    if (name.empty() || !is_name_start(name[0])) return std::nullopt;
    for (char c : name)
        if (!is_name_char(c)) return std::nullopt;
    return Placeholder{std::string(kind), std::string(name), close + 1};
}

namespace {

// Whether a placeholder's value is the number one (or minus one): the count
// that a following "{singular|plural}" agrees with.
bool counts_one(const Placeholder& p, const json::Value& inputs, const json::Value& outputs) {
    // Follows the same lookup order as placeholder_text, so that the flag describes the entry that
    // was printed.
    const json::Value* entry = p.kind == "in" ? inputs.find(p.name) : outputs.find(p.name);
    if (!entry && p.kind == "val") entry = inputs.find(p.name);
    const json::Value* value = entry && entry->is_object() ? entry->find("value") : nullptr;
    // Compares the number, not its text, so 1.0 counts as one. An unreadable number is NaN, which
    // compares unequal and so takes the plural.
    return value && value->is_number() && std::fabs(number_value(*value)) == 1.0;
}

// Whether a placeholder's value is a number below zero: what a following
// "{<0:negative|otherwise}" reads.
bool is_negative(const Placeholder& p, const json::Value& inputs, const json::Value& outputs) {
    const json::Value* entry = p.kind == "in" ? inputs.find(p.name) : outputs.find(p.name);
    if (!entry && p.kind == "val") entry = inputs.find(p.name);
    const json::Value* value = entry && entry->is_object() ? entry->find("value") : nullptr;
    if (!value) return false;
    // Tested before is_number because an infinity can be held as a JSON string, which the number
    // test below would miss.
    if (const std::optional<double> inf = json::infinity_value(*value)) return *inf < 0.0;
    return value->is_number() && number_value(*value) < 0.0;
}

// A "{<0:negative|otherwise}" choice at the start of `text` (after its '{'):
// the two texts and the bytes it takes; nothing for any other text.
std::optional<std::pair<std::pair<std::string_view, std::string_view>, std::size_t>> sign_choice(
    std::string_view text) {
    constexpr std::string_view prefix = "<0:";
    if (!text.starts_with(prefix)) return std::nullopt;
    // For "<0:unstable|stable} x" the brace is at 18, so the halves are "unstable" and "stable"
    // and 19 bytes are taken.
    const std::size_t close = text.find('}');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view body = text.substr(prefix.size(), close - prefix.size());
    const std::size_t bar = body.find('|');
    if (bar == std::string_view::npos || body.find('{') != std::string_view::npos ||
        body.find('|', bar + 1) != std::string_view::npos)
        return std::nullopt;
    // The two halves are views into the template, so they are valid only as long as its text is.
    return std::pair{std::pair{body.substr(0, bar), body.substr(bar + 1)}, close + 1};
}

// A "{singular|plural}" choice at the start of `text` (after its '{'): the two
// words and the bytes it takes; nothing for any other text.
std::optional<std::pair<std::pair<std::string_view, std::string_view>, std::size_t>> number_choice(
    std::string_view text) {
    const std::size_t close = text.find('}');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view body = text.substr(0, close);
    const std::size_t bar = body.find('|');
    // Refusing a colon leaves "<0:...}" to sign_choice, which is tried after this. Either half may
    // be empty: "{|s}" adds nothing after one and "s" otherwise.
    if (bar == std::string_view::npos || body.find_first_of("{:", 0) != std::string_view::npos ||
        body.find('|', bar + 1) != std::string_view::npos)
        return std::nullopt;
    return std::pair{std::pair{body.substr(0, bar), body.substr(bar + 1)}, close + 1};
}

}  // namespace

std::optional<std::string> fill_explanation(std::string_view templ, const json::Value& answer) {
    const json::Value& inputs = object_member(answer, "inputs");
    const json::Value& outputs = object_member(answer, "outputs");
    std::string out;
    bool good = true;
    // Whether the last value filled in was one: "{point|points}" after it
    // gives "point".
    bool one = false;
    // Whether the last value filled in was below zero: "{<0:unstable|stable}"
    // after it gives "unstable".
    bool negative = false;
    // Index of the first template byte not yet handled; each branch below moves it past what it
    // has used.
    std::size_t i = 0;
    while (true) {
        std::size_t brace = templ.find('{', i);
        if (brace == std::string_view::npos) {
            out.append(templ.substr(i));
            break;
        }
        out.append(templ.substr(i, brace - i));
        auto p = parse_placeholder(templ.substr(brace + 1));
        if (!p) {
            if (const auto choice = number_choice(templ.substr(brace + 1))) {
                // Before any value has been filled in both flags are false, so the plural and the
                // "otherwise" text are used.
                out.append(one ? choice->first.first : choice->first.second);
                i = brace + 1 + choice->second;
                continue;
            }
            if (const auto choice = sign_choice(templ.substr(brace + 1))) {
                out.append(negative ? choice->first.first : choice->first.second);
                i = brace + 1 + choice->second;
                continue;
            }
            // Only the brace itself is consumed, so the text after it is scanned again: "{{in:x}"
            // gives a literal brace followed by the value of x.
            out.push_back('{');
            i = brace + 1;
            continue;
        }
        if (auto text = placeholder_text(*p, inputs, outputs)) {
            out += *text;
            // A unit leaves the flags alone, so in "{out:n} {unit:n} {is|are}" the choice still
            // agrees with n.
            if (p->kind != "unit") {
                one = counts_one(*p, inputs, outputs);
                negative = is_negative(*p, inputs, outputs);
            }
        } else {
            good = false;
        }
        // The extra 1 is for the opening brace, which the placeholder's length does not count.
        i = brace + 1 + p->length;
    }
    if (!good) return std::nullopt;
    return out;
}

std::optional<std::string> explain_value_text(const json::Value& v) {
    switch (v.type()) {
    case json::Type::Null: return std::nullopt;
    case json::Type::Bool: return std::string(v.as_bool() ? "yes" : "no");
    case json::Type::Number: {
        const std::string& text = v.number_text();
        // An integer keeps its own digits, since going through a double would round long ones.
        // Only "-0" is rewritten.
        if (text.find_first_of(".eE") == std::string::npos) return text == "-0" ? std::string("0") : text;
        return number_text(6, number_value(v));
    }
    case json::Type::String:
        if (const std::optional<double> inf = json::infinity_value(v)) return std::string(*inf < 0 ? "-∞" : "∞");
        return v.as_string();
    case json::Type::Array: {
        std::string out = "[";
        bool first = true;
        for (const json::Value& item : v.items()) {
            auto t = explain_value_text(item);
            // One item without a text, such as null, leaves the whole array without one; objects
            // follow the same rule.
            if (!t) return std::nullopt;
            if (!first) out += ", ";
            first = false;
            out += *t;
        }
        return out + "]";
    }
    case json::Type::Object: {
        const json::Value* re = v.find("re");
        const json::Value* im = v.find("im");
        // Exactly these two members make a complex number; with a third one the value is printed
        // as an ordinary object.
        if (v.members().size() == 2 && re && im) {
            if (!re->is_number() || !im->is_number()) return std::nullopt;
            auto a = parse_float_text(re->number_text());
            auto b = parse_float_text(im->number_text());
            if (!a || !b) return std::nullopt;
            // The sign goes into the joining text and fabs removes it from the number, so an
            // imaginary part of -2 gives " - " and then 2. With signbit, -0.0 also prints a minus,
            // while the sign of a NaN is ignored.
            bool minus = !std::isnan(*b) && std::signbit(*b);
            return number_text(6, *a) + (minus ? " - " : " + ") + number_text(6, std::fabs(*b)) + "i";
        }
        std::string out = "{";
        bool first = true;
        for (const auto& [key, value] : v.members()) {
            auto t = explain_value_text(value);
            if (!t) return std::nullopt;
            if (!first) out += ", ";
            first = false;
            out += key + ": " + *t;
        }
        return out + "}";
    }
    }
    return std::nullopt;
}

}  // namespace kz

// Filling the explanation templates of an answer: prose with placeholders
// such as {out:K}, {in:A} or {val:zeta} replaced by the answer's values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kz/json.h"

namespace kz {

// A placeholder after its '{': the kind ("in", "out", "val" or "unit"), the
// name, and the bytes it takes after the '{' (kind, ':', name and '}').
struct Placeholder {
    std::string kind;
    std::string name;
    std::size_t length = 0;
};

// The placeholder at the start of `text` (the text after a '{'), or nothing.
std::optional<Placeholder> parse_placeholder(std::string_view text);

// The template with every placeholder replaced by the value (and unit) of
// the answer's "inputs" or "outputs" entry it names, and every
// "{singular|plural}" by the word that agrees with the value filled in last
// ("{out:n} {root|roots}": the singular after one or minus one), and every
// "{<0:negative|otherwise}" by the text that fits the sign of that value
// ("{out:pm} degrees{<0:, so the loop is unstable|}"); nothing
// when any placeholder cannot be filled.
std::optional<std::string> fill_explanation(std::string_view templ, const json::Value& answer);

// A JSON value as prose: "yes"/"no", numbers as written or with 6
// significant digits, an infinity ("inf", "-inf") as "∞" or "-∞", texts unquoted, lists in brackets, complex numbers as
// "a + bi", other objects as "{k: v, ...}". Nothing for null and for a
// list or object holding such a value.
std::optional<std::string> explain_value_text(const json::Value& v);

}  // namespace kz

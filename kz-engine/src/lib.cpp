#include "lib.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "coerce.h"

namespace kz {

namespace {

// A decimal integer text (optional sign, ASCII digits only) within the
// signed 64-bit range.
std::optional<std::int64_t> integer_text(const std::string& s) {
    std::size_t start = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (start == s.size()) return std::nullopt;
    for (std::size_t i = start; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    // from_chars takes a '-' but not a '+'.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    std::int64_t v = 0;
    auto r = std::from_chars(first, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

InputValue input_from_json(const json::Value& v) {
    switch (v.type()) {
        case json::Type::String:
            return {InputValue::Text{v.as_string()}};
        case json::Type::Number: {
            const std::string& text = v.number_text();
            if (auto i = integer_text(text)) return {InputValue::Int{*i}};
            auto f = parse_float_text(text);
            if (!f || !std::isfinite(*f)) return {InputValue::Float{std::numeric_limits<double>::quiet_NaN()}};
            return {InputValue::Float{*f}};
        }
        default:
            return {InputValue::Json{v}};
    }
}

std::string request_cache_key(const json::Value& request) {
    auto member = [&](std::string_view key) {
        const json::Value* m = request.find(key);
        return m ? *m : json::Value::null();
    };
    return json::write(json::Value::array({member("key"), member("inputs"), member("target")}));
}

}  // namespace kz

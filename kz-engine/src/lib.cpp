#include "kz/lib.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "kz/coerce.h"
#include "kz/num.h"

namespace kz {

InputValue input_from_json(const json::Value& v) {
    switch (v.type()) {
    case json::Type::String: return {InputValue::Text{v.as_string()}};
    case json::Type::Number: {
        const std::string& text = v.number_text();
        if (auto i = parse_int_text(text)) return {InputValue::Int{*i}};
        auto f = parse_float_text(text);
        if (!f || !std::isfinite(*f)) return {InputValue::Float{std::numeric_limits<double>::quiet_NaN()}};
        return {InputValue::Float{*f}};
    }
    default: return {InputValue::Json{v}};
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

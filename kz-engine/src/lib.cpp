/*
 * Turns request JSON into typed input values, builds the text that identifies a request, and
 * renders values in Python's notation or as Python objects. A number is tried with parse_int_text
 * first and with parse_float_text only when that gives nothing, both on reading and on printing,
 * so the two paths agree on what counts as an integer. input_value_repr hands whole JSON values to
 * json_literal_text, which recurses into arrays and objects.
 */
#include "kz/lib.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "kz/num.h"
#include "kz/py.h"
#include "kz/text.h"

namespace kz {

InputValue input_from_json(const json::Value& v) {
    switch (v.type()) {
    case json::Type::String: return {InputValue::Text{v.as_string()}};
    case json::Type::Number: {
        const std::string& text = v.number_text();
        // The spelling decides the form: 3 becomes Int, while 3.0 and 1e3 become Float.
        // 9223372036854775808 is one past the 64-bit range, so it falls through to Float too.
        if (auto i = parse_int_text(text)) return {InputValue::Int{*i}};
        auto f = parse_float_text(text);
        if (!f || !std::isfinite(*f)) return {InputValue::Float{std::numeric_limits<double>::quiet_NaN()}};
        return {InputValue::Float{*f}};
    }
    default: return {InputValue::Json{v}};
    }
}

// An absent target and an explicit null give the same key, and members other than these three do
// not count. A new request field that changes the answer must therefore be added here.
std::string request_cache_key(const json::Value& request) {
    auto member = [&](std::string_view key) {
        const json::Value* m = request.find(key);
        return m ? *m : json::Value::null();
    };
    return json::write(json::Value::array({member("key"), member("inputs"), member("target")}));
}

// Writes JSON as a Python literal: [true, null, 2.50] becomes [True, None, 2.5].
std::string json_literal_text(const json::Value& v) {
    switch (v.type()) {
    case json::Type::Null: return "None";
    case json::Type::Bool: return v.as_bool() ? "True" : "False";
    case json::Type::Number: {
        if (auto i = parse_int_text(v.number_text())) return int_to_text(*i);
        auto f = parse_float_text(v.number_text());
        return f && std::isfinite(*f) ? float_repr(*f) : "nan";
    }
    case json::Type::String: return text_repr(v.as_string());
    case json::Type::Array: {
        std::string out = "[";
        for (std::size_t i = 0; i < v.items().size(); ++i) {
            if (i) out += ", ";
            out += json_literal_text(v.items()[i]);
        }
        return out + "]";
    }
    case json::Type::Object: {
        std::string out = "{";
        for (std::size_t i = 0; i < v.members().size(); ++i) {
            if (i) out += ", ";
            out += text_repr(v.members()[i].first) + ": " + json_literal_text(v.members()[i].second);
        }
        return out + "}";
    }
    }
    return "None";
}

std::string input_value_repr(const InputValue& value) {
    if (const auto* t = value.as_text()) return text_repr(*t);
    if (const auto* i = value.as_int()) return int_to_text(*i);
    if (const auto* f = value.as_float()) return float_repr(*f);
    // The three tests above leave Json as the only form, so the pointer is not null here.
    return json_literal_text(*value.as_json());
}

PyValue coerced_to_value(const CoercedValue& c) {
    struct Visitor {
        PyValue operator()(const CoercedValue::Number& n) const { return PyValue::from_float(n.v); }
        PyValue operator()(const CoercedValue::Integer& n) const { return PyValue::from_int(n.v); }
        PyValue operator()(const CoercedValue::Text& t) const { return new_str(t.v); }
        PyValue operator()(const CoercedValue::Boolean& b) const { return PyValue::from_bool(b.v); }
        PyValue operator()(const CoercedValue::Vector& v) const { return new_float_list(v.v); }
        PyValue operator()(const CoercedValue::Matrix& m) const {
            std::vector<PyValue> rows;
            rows.reserve(m.v.size());
            for (const auto& row : m.v) rows.push_back(new_float_list(row));
            return new_list(std::move(rows));
        }
        PyValue operator()(const CoercedValue::Edges& e) const {
            std::vector<PyValue> edges;
            edges.reserve(e.v.size());
            for (const auto& edge : e.v) {
                std::vector<PyValue> t{new_str(edge.u), new_str(edge.v)};
                // Tests whether a weight is present, not its value: a weight of 0 still gives a
                // tuple of three.
                if (edge.weight) t.push_back(PyValue::from_float(*edge.weight));
                edges.push_back(new_tuple(std::move(t)));
            }
            return new_list(std::move(edges));
        }
    };
    return std::visit(Visitor{}, c.value);
}

}  // namespace kz

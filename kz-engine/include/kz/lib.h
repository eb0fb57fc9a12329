// Request values of the capability engine: the given input values of a run,
// their coerced form handed to a model's procedures, their texts in messages
// and the cache key of a request. Sits above the value runtime (it writes
// values as the runtime does) and below coercion and the runner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kz/json.h"

namespace kz {

class PyValue;

// One given input value of a capability run.
struct InputValue {
    // null, a truth value, an array or an object (any JSON value when made
    // by other callers), kept whole.
    struct Json {
        json::Value v;
        bool operator==(const Json&) const = default;
    };
    struct Text {
        std::string v;
        bool operator==(const Text&) const = default;
    };
    struct Int {
        std::int64_t v;
        bool operator==(const Int&) const = default;
    };
    // Possibly NaN.
    struct Float {
        double v;
        bool operator==(const Float&) const = default;
    };
    std::variant<Json, Text, Int, Float> value;
    bool operator==(const InputValue&) const = default;

    static InputValue json(json::Value v) { return InputValue{Json{std::move(v)}}; }
    static InputValue text(std::string v) { return InputValue{Text{std::move(v)}}; }
    static InputValue integer(std::int64_t v) { return InputValue{Int{v}}; }
    static InputValue number(double v) { return InputValue{Float{v}}; }

    // The held form, or nullptr when the value has another form.
    const json::Value* as_json() const {
        auto* p = std::get_if<Json>(&value);
        return p ? &p->v : nullptr;
    }
    const std::string* as_text() const {
        auto* p = std::get_if<Text>(&value);
        return p ? &p->v : nullptr;
    }
    const std::int64_t* as_int() const {
        auto* p = std::get_if<Int>(&value);
        return p ? &p->v : nullptr;
    }
    const double* as_float() const {
        auto* p = std::get_if<Float>(&value);
        return p ? &p->v : nullptr;
    }
};

// One edge of a graph input: two node names and an optional weight.
struct Edge {
    std::string u;
    std::string v;
    std::optional<double> weight;
    bool operator==(const Edge&) const = default;
};

// An input value after reading. `Number` holds an SI float and is made only
// by the capability runner; the others come from coercion.
struct CoercedValue {
    struct Number {
        double v;
        bool operator==(const Number&) const = default;
    };
    struct Integer {
        std::int64_t v;
        bool operator==(const Integer&) const = default;
    };
    struct Text {
        std::string v;
        bool operator==(const Text&) const = default;
    };
    struct Boolean {
        bool v;
        bool operator==(const Boolean&) const = default;
    };
    struct Vector {
        std::vector<double> v;
        bool operator==(const Vector&) const = default;
    };
    struct Matrix {
        std::vector<std::vector<double>> v;
        bool operator==(const Matrix&) const = default;
    };
    struct Edges {
        std::vector<Edge> v;
        bool operator==(const Edges&) const = default;
    };
    std::variant<Number, Integer, Text, Boolean, Vector, Matrix, Edges> value;
    bool operator==(const CoercedValue&) const = default;
};

// A coerced argument as the runtime value a compute function reads: numbers
// as Float or Int, texts as Str, vectors and matrix rows as Lists of Floats,
// edges as a List of (u, v) or (u, v, weight) Tuples.
PyValue coerced_to_value(const CoercedValue& c);

// A request to run one capability: its key, the given inputs in order and
// the optional target quantity (used only by relations).
struct CapabilityRequest {
    std::string key;
    std::vector<std::pair<std::string, InputValue>> inputs;
    std::optional<std::string> target;
};

// A JSON value as a given input: strings become Text, numbers written as an
// integer within 64 bits Int, every other number Float (NaN when its text
// does not read as a finite float), everything else Json.
InputValue input_from_json(const json::Value& v);

// The compact JSON text of [key, inputs, target] of a request object, null
// standing for a missing member. Keeps number texts and member order, so
// requests that differ in any written detail get different keys.
std::string request_cache_key(const json::Value& request);

// A JSON value written as a Python literal, for messages.
std::string json_literal_text(const json::Value& v);
// The text of a given value in messages: texts quoted, numbers as written by
// the runtime, JSON values as Python literals.
std::string input_value_repr(const InputValue& value);

}  // namespace kz

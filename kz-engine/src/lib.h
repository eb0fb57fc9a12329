// Request values of the capability engine: the given input values of a run
// and the cache key of a request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kz/json.h"

namespace kz {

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

}  // namespace kz

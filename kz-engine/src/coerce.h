// Input coercion: the coerced arguments handed to a model's procedures, and
// the reading of float texts shared with the runtime's float().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kz/json.h"
#include "kz/lib.h"
#include "kz/result.h"

namespace kz {

struct InputSpec;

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

// Reads a float text: surrounding white space removed, an optional sign, then
// inf, infinity or nan in any letter case, or a decimal number of ASCII
// digits with an optional point and exponent, where an underscore may stand
// only between two digits. Anything else gives nothing.
std::optional<double> parse_float_text(std::string_view text);

// Removes Unicode White_Space characters from both ends of a UTF-8 text.
std::string_view trim_unicode_space(std::string_view text);
// The characters (Unicode scalar values) of a valid UTF-8 text, in order.
std::vector<std::string_view> utf8_characters(std::string_view text);

// A refusal of coercion: a sentence without its closing full stop, or none
// (a wrong shape), for which the runner writes its general sentence.
struct CoerceError {
    std::optional<std::string> message;
};

// Turns one given value into the type its declared input names.
Result<CoercedValue, CoerceError> coerce_input(const InputSpec& input, const InputValue& value);

// A JSON value written as a Python literal, for messages.
std::string json_literal_text(const json::Value& v);

// The list of given values that a value stands for: the elements of a JSON
// array (converted as request values are), the keys of a JSON object; nothing
// for anything else.
std::optional<std::vector<InputValue>> json_to_input_list(const InputValue& v);

}  // namespace kz

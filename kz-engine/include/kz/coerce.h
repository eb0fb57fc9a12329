// Input coercion: turns a given value into the coerced argument (see
// CoercedValue in lib.h) that a model's procedures receive.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kz/lib.h"
#include "kz/result.h"

namespace kz {

struct InputSpec;

// A refusal of coercion: a sentence without its closing full stop, or none
// (a wrong shape), for which the runner writes its general sentence.
struct CoerceError {
    std::optional<std::string> message;
};

// Turns one given value into the type its declared input names.
Result<CoercedValue, CoerceError> coerce_input(const InputSpec& input, const InputValue& value);

// The list of given values that a value stands for: the elements of a JSON
// array (converted as request values are), the keys of a JSON object; nothing
// for anything else.
std::optional<std::vector<InputValue>> json_to_input_list(const InputValue& v);

}  // namespace kz

// Input coercion: turns a given value into the coerced argument (see
// CoercedValue in lib.h) that a model's procedures receive.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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

// The rows of a matrix or vector written as text, in the notations people
// type and the input fields write: "[0 1; -4 -5]", "[1, 0; 0, 2]", "0 1; -4 -5"
// (rows at ";", entries at "," or blanks; inside brackets without ";", rows
// at line breaks), "[0; 1]" (a column), "[1 0]" (a
// row), "[[0, 1], [-4, -5]]" and "[[0],[1]]" (nested lists), the same with
// braces or parentheses for brackets ("{{0, 1}, {-4, -5}}", "(1, -1)"), "diag(2, 1)" or
// "diag([2 1])" (a diagonal matrix), "eye(3)" (an identity) and "I" (the
// identity of order `identity_order`, which the caller takes from the other
// inputs; 0 when none fixes it), any of these three after a number, with or
// without "*" ("2*eye(2)", "0.5 I"), and a matrix described in words: "rows
// (0 1), (-2 -3)", "first row 0 1, second row -2 -3", "the column (1, 0)",
// "the row vector 0 1", "picks the first state" (a unit row of length
// `identity_order`), "the 2 by 2 identity", "the 2x2 zero matrix except a 1
// in the upper-right corner", "diagonal with 0 and 4", "diag entries 10 and
// 1". A vector is a matrix of one row or one column. Refusals, in words: an empty text, brackets that do not match or
// nest deeper than a matrix's two, an entry that is not a number, rows of
// different lengths, "I" without an order, a text over 20000 characters or a
// matrix over 10000 entries.
Result<std::vector<std::vector<double>>, std::string> read_matrix_text(std::string_view text,
                                                                       std::size_t identity_order = 0);

// Turns one given value into the type its declared input names.
Result<CoercedValue, CoerceError> coerce_input(const InputSpec& input, const InputValue& value);

// The list of given values that a value stands for: the elements of a JSON
// array (converted as request values are), the keys of a JSON object; nothing
// for anything else.
std::optional<std::vector<InputValue>> json_to_input_list(const InputValue& v);

}  // namespace kz

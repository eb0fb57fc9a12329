// Symbolic expressions: what the value runtime hands an Expr operand to.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kz/json.h"
#include "kz/py.h"

namespace kz {

// Equality when a or b is an Expr: both in exact expression form and
// structurally equal.
bool expr_value_eq(const PyValue& a, const PyValue& b);
// Numeric value with no symbols bound; Type "Cannot convert expression to
// float" when there is none.
Result<double> expr_value_to_float(const PyValue& v);
// False only for the number 0.
bool expr_truthy(const PyValue& v);
std::string expr_value_text(const PyValue& v);
json::Value expr_value_to_json(const PyValue& v);
// The operators "+", "-", "*", "/" and "**" when an operand is symbolic (an
// Expr or a Poly): the result or the error; nothing when neither is.
std::optional<PyResult> sym_binop(const PyValue& a, const PyValue& b, std::string_view op);
// The methods of Expr and Poly receivers, by name.
PyResult sym_call_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args);

}  // namespace kz

// Multi-precision floats: the payload of Mpf values and the operations that
// the rest of the runtime hands an Mpf operand to.
#pragma once

#include <optional>
#include <string_view>

#include "py.h"

namespace kz {

// Numeric order of two values at least one of which is an Mpf: both are
// brought into multi-precision form; Unordered when either has no such form
// or is a NaN.
PartialOrdering mpf_cmp(const PyValue& a, const PyValue& b);
// The nearest binary64 of an Mpf value.
double mpf_value_to_float(const PyValue& v);
bool mpf_truthy(const PyValue& v);
// The arithmetic operators ("+", "-", "*", "/", "**") when either operand is
// an Mpf and neither is a Complex: a Float result or an error. Nothing when
// the operator does not apply to these operands.
std::optional<PyResult> mpf_binop(const PyValue& a, const PyValue& b, std::string_view op);

}  // namespace kz

// Exact polynomials: what the value runtime hands a Poly operand to.
#pragma once

#include <string>

#include "kz/py.h"

namespace kz {

// Both values are Poly: same generator, coefficients and symbolic parts.
bool poly_value_eq(const PyValue& a, const PyValue& b);
// True when the array of rational coefficients is not empty.
bool poly_truthy(const PyValue& v);
// "Poly({expression text}, {generator}, domain='QQ')".
std::string poly_value_repr(const PyValue& v);
// The expression text of the polynomial.
std::string poly_value_text(const PyValue& v);

}  // namespace kz

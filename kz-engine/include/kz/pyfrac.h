// The fractions module: the Fraction constructor and the reading of fraction
// and decimal texts into exact rationals.
#pragma once

#include <span>
#include <string_view>

#include "kz/py.h"

namespace kz {

// Fraction(x) or Fraction(numerator, denominator); with three or more
// arguments only the first is used.
PyResult fraction_call(std::span<const PyValue> args);

// An exact rational from a text: "[sign]digits/digits" or a decimal number
// with an optional exponent, white space allowed at both ends.
Result<Rational> parse_fraction(std::string_view text);

}  // namespace kz

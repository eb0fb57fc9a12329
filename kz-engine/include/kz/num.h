// Decimal texts of numbers shared by the whole engine. Locale-independent,
// ASCII only.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kz/result.h"

namespace kz {

// The shortest text that reads back to x, laid out as Python's repr does.
std::string float_repr(double x);
// x with n significant digits (0 counts as 1) by the rules of C's %g.
std::string number_text(int n, double x);
// The decimal digits of v; Value error beyond 4300 digits.
Result<std::string> bigint_to_text(const mpz_class& v);
// float_repr without a final ".0" (non-finite values as in float_repr).
std::string complex_part_text(double x);
std::string int_to_text(std::int64_t i);
// A decimal integer text: an optional '+' or '-', then ASCII digits only,
// within the signed 64-bit range; nothing for anything else.
std::optional<std::int64_t> parse_int_text(std::string_view text);

// The shortest text that reads back to x, in positional notation without an
// exponent and without a fractional part when x is whole: 1, -2, 0.5, 100,
// 0.0001; non-finite values as in float_repr.
std::string plain_decimal(double x);

// The shortest digit string d1..dk (d1 != 0) that reads back to |x| and the
// decimal exponent of d1; x must be finite and non-zero.
void shortest_decimal(double x, std::string& digits, int& exp10);

// The most digits an integer text may have.
inline constexpr int kIntMaxStrDigits = 4300;

}  // namespace kz

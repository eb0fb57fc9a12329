// Helpers of the value runtime's own sources (src/py/*.cpp) that nothing
// else calls: operand conversions, exact and complex powers, the exact
// comparison, dictionary lookup and the method table of each kind behind
// the operators of ops.h and the method calls of methods.h.
#pragma once

// Only the runtime's sources are compiled with KZ_PY_INTERNAL (see
// kz-engine/CMakeLists.txt); everyone else reaches the runtime through py.h.
#ifndef KZ_PY_INTERNAL
#error "kz/py/internal.h is internal to the value runtime: include kz/py.h"
#endif

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "kz/py.h"

namespace kz {

// ---- Operands of the arithmetic operators ---------------------------------------

// Bool, Int or BigInt as a big integer; nothing for other kinds.
std::optional<BigInt> value_to_bigint(const PyValue& v);
// Both as exact rationals, when one is a Fraction and both are exact.
std::optional<std::pair<Rational, Rational>> rational_operands(const PyValue& a, const PyValue& b);
// Both as Float values, when one is a Fraction and the other a Float.
std::optional<std::pair<PyValue, PyValue>> fraction_float_operands(const PyValue& a, const PyValue& b);
// int_from_bigint, or Unsupported "an integer beyond 64 bits" beyond kMaxIntegerBits.
PyResult int_from_bigint_checked(const BigInt& big);
// The items in order, each dropped when equal to one kept before it.
std::vector<PyValue> unique_items(std::span<const PyValue> items);
// The complex quotient a / b by Smith's method; ZeroDivision for a zero b.
Result<Complex> complex_div(Complex a, Complex b);

// ---- Powers --------------------------------------------------------------------

// x ** y of floats: a Float, or a Complex for a negative x and a fractional y.
PyResult float_pow(double x, double y);
// The complex power a ** b.
Result<Complex> complex_pow(Complex a, Complex b);
// a ** e exactly, refused beyond kMaxIntegerBits before it is computed.
PyResult int_pow(const BigInt& a, std::uint64_t e);
// q ** e exactly for |e| up to 100000, refused when a part would exceed kMaxIntegerBits.
Result<Rational> rational_pow(const Rational& q, std::int64_t e);

// ---- Comparison and dictionaries -------------------------------------------------

// At least one of a and b is a BigInt or a Fraction.
Result<PartialOrdering> compare_exact(const PyValue& a, const PyValue& b);
// Every item of Set `a` equals some item of Set `b`.
bool set_is_subset(const PyValue& a, const PyValue& b);
// The pair of dict `d` whose key equals `key` by value_eq, or nullptr.
DictPair* dict_find(const PyValue& d, const PyValue& key);

// ---- The methods of each kind ----------------------------------------------------
// Each takes a receiver of its kind and fails like call_method for a name the
// kind does not have.

PyResult str_method(const PyValue& s, std::string_view name, std::span<const PyValue> args);
PyResult list_method(const PyValue& list, std::string_view name, std::span<const PyValue> args);
PyResult tuple_method(const PyValue& tuple, std::string_view name, std::span<const PyValue> args);
PyResult dict_method(const PyValue& dict, std::string_view name, std::span<const PyValue> args);
PyResult set_method(const PyValue& set, std::string_view name, std::span<const PyValue> args);

}  // namespace kz

// Exact univariate polynomials, the bridge between runtime values and
// symbolic expressions, and the operators + - * / ** on symbolic values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kz/py.h"
#include "kz/sym.h"

namespace kz {

// ---- Polynomials -----------------------------------------------------------------

// A polynomial in one named generator with exact rational coefficients in
// ascending powers, trailing zeros dropped (the zero polynomial has none).
// One whose coefficients are not all rational keeps `coeffs` empty and holds
// them as expressions in `symbolic_coeffs` (never ending in the number 0);
// that list is empty on every other polynomial.
struct Poly {
    std::vector<Rational> coeffs;
    SymExpr gen;  // a Symbol
    std::vector<SymExpr> symbolic_coeffs;

    std::string_view gen_name() const { return gen.name(); }
    bool has_symbolic() const { return !symbolic_coeffs.empty(); }
};

// The payload of a Poly value; never changed after construction.
struct PolyData final : Payload {
    Poly p;
    explicit PolyData(Poly x) : p(std::move(x)) {}
};

// A polynomial with those coefficients, trailing zeros dropped.
Poly poly_new(std::string_view gen, std::vector<Rational> coeffs);
Poly poly_new(SymExpr gen, std::vector<Rational> coeffs);
// A polynomial with symbolic coefficients (trailing zeros dropped); one
// whose coefficients are all numbers becomes an ordinary polynomial.
Poly poly_new_symbolic(SymExpr gen, std::vector<SymExpr> coeffs);

// The arithmetic takes only the coefficients of its second operand: the
// result has the generator of the first, whatever the second's is.
Poly poly_add(const Poly& a, std::span<const Rational> b);
Poly poly_neg(const Poly& p);
Poly poly_mul(const Poly& a, std::span<const Rational> b);
Poly poly_pow(const Poly& p, std::uint32_t n);
// Long division by a non-zero b: (quotient, remainder).
std::pair<Poly, Poly> poly_divmod(const Poly& a, std::span<const Rational> b);
// The monic greatest common divisor (zero for two zero polynomials).
Poly poly_gcd(const Poly& a, const Poly& b);
Poly poly_monic(const Poly& p);
Poly poly_diff(const Poly& p);
// The antiderivative with constant term 0.
Poly poly_integrate(const Poly& p);

// The square-free factorisation: lc * product of factor**multiplicity is p,
// factors monic and non-constant, in increasing multiplicity.
struct PolySqfList {
    Rational lc;
    std::vector<std::pair<Poly, std::uint32_t>> factors;
};
PolySqfList poly_sqf_list(const Poly& p);
// The monic square-free part.
Poly poly_sqf_part(const Poly& p);
// Int len - 1, Float -inf for the zero polynomial; the symbolic coefficients
// count where present.
PyValue poly_degree(const Poly& p);
// The value at x: an exact Expr number at an exact point, else a Float by
// Horner's rule in double precision (value_to_float's error for a
// non-number).
PyResult poly_eval(const Poly& p, const PyValue& x);
// The sum of c_i * gen**i over the rational coefficients.
SymExpr poly_to_expr(const Poly& p);
// The polynomial's expression, from the symbolic coefficients where present.
SymExpr poly_as_expr(const Poly& p);

PyValue poly_value(Poly p);
// The polynomial of a Poly value.
const Poly& value_poly(const PyValue& v);

// Both values are Poly: same generator, coefficients and symbolic parts.
bool poly_value_eq(const PyValue& a, const PyValue& b);
// True for a non-zero polynomial.
bool poly_truthy(const PyValue& v);
// "Poly({expression text}, {generator}, domain='QQ')".
std::string poly_value_repr(const PyValue& v);
// The expression text of the polynomial.
std::string poly_value_text(const PyValue& v);

// ---- Values as expressions and polynomials --------------------------------------

// The expression of a value: a Poly's expression, else value_as_expr; Type
// "cannot use {type} as an expression" for anything else.
Result<SymExpr> value_to_expr(const PyValue& v);
// A Str's text or an Expr symbol's name; Type "a variable is expected".
Result<std::string> value_to_variable(const PyValue& v);
SymExpr expr_add2(SymExpr a, SymExpr b);
SymExpr expr_sub(SymExpr a, SymExpr b);
bool expr_has_symbol(const SymExpr& e, std::string_view name);

// The coefficients of e as a polynomial in the variable v (entry k for
// v**k, not trimmed); nothing when e is not a polynomial in v (a negative,
// fractional or symbolic power of v, a power beyond 512, a function of v).
std::optional<std::vector<SymExpr>> expr_to_sympoly(const SymExpr& e, std::string_view v);
std::vector<SymExpr> sympoly_mul(std::span<const SymExpr> a, std::span<const SymExpr> b);

enum class PolyRefusal : std::uint8_t { NotPolynomial, NotRational };
Result<Poly, PolyRefusal> poly_from_expr(const SymExpr& e, std::string_view gen);
// A Poly value's polynomial (its own generator), or an exact number, finite
// float or expression read as a polynomial in `gen` with rational
// coefficients; nothing otherwise, and nothing for a polynomial with
// symbolic coefficients, which computes as its expression.
std::optional<Poly> value_to_poly(const PyValue& v, std::string_view gen);

// ---- Expansion, substitution and integration -------------------------------

// The most products one distribution may form.
inline constexpr std::size_t kMaxExpansionTerms = 100000;

// Products and positive integer powers (up to 64) multiplied out over sums;
// Unsupported "an expansion beyond 100000 terms" when one distribution
// would form more products than that.
Result<SymExpr> expr_expand(const SymExpr& e);
// a * b multiplied out over their sums (both already expanded), with the
// same limit.
Result<SymExpr> expr_distribute(const SymExpr& a, const SymExpr& b);
// The symbols replaced all at once (a replacement is not substituted again);
// the first pair of a name wins.
SymExpr expr_subs(const SymExpr& e, std::span<const std::pair<std::string, SymExpr>> pairs);
// t equals e or a part of e.
bool expr_has(const SymExpr& e, const SymExpr& t);
// The sum of c_k / (k + 1) * v**(k + 1).
SymExpr integrate_coeffs(std::span<const SymExpr> coeffs, std::string_view v);
// An antiderivative in v: polynomial terms, and constant multiples of exp,
// E**, sin and cos of an argument linear in v; Unsupported "integrate of a
// non-polynomial" for anything else.
Result<SymExpr> antiderivative(const SymExpr& e, std::string_view v);
// The integrate method: each argument a variable, or a (variable, low, high)
// tuple for a definite integral, applied in order; the result expanded.
PyResult expr_integrate(const SymExpr& e, std::span<const PyValue> args);

// ---- Operators ---------------------------------------------------------------------

// The operators "+", "-", "*", "/" and "**" when an operand is symbolic (an
// Expr or a Poly): the result or the error; nothing when neither is.
std::optional<PyResult> sym_binop(const PyValue& a, const PyValue& b, std::string_view op);
// The methods of Expr and Poly receivers, by name.
PyResult sym_call_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args);

// ---- The sympy module ----------------------------------------------------------------

// The function of the sympy module with that name (matched exactly):
// the elementary functions, sqrt, S, N, sign, prod, diff and Poly;
// Unsupported "sympy.{name}" for any other name.
PyResult sympy_call(std::string_view name, std::span<const PyValue> args);

// The most rounds one count of diff differentiates.
inline constexpr std::uint64_t kMaxDiffRounds = 1000;

// Why an expression has no value under expr_numeric.
enum class NumericFailure : std::uint8_t { Pole, Undefined, Complex };
// The double value of e as N and sign take it: no symbol has a value, and
// an infinity or NaN that arises is a value (log(0) is -inf).
Result<double, NumericFailure> expr_numeric(const SymExpr& e);

}  // namespace kz

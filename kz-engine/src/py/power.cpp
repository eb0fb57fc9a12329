// Floor division, modulo and power. None of them charges the work budget.
// Integer powers stay exact up to a size limit that is checked before the
// power is computed; a negative base with a fractional exponent gives a
// complex result.
#include <algorithm>
#include <cmath>
#include <limits>

#include "internal.h"
#include "kz/py.h"
#include "kz/pympf.h"
#include "kz/pysym.h"

namespace kz {

namespace {

bool is_integer(const PyValue& v) { return v.is_small_int() || v.is(Kind::BigInt); }
bool is_real(const PyValue& v) { return is_integer(v) || v.is(Kind::Float) || v.is(Kind::Mpf); }
bool is_symbolic(const PyValue& v) { return v.is(Kind::Expr) || v.is(Kind::Poly); }

// mpz_sizeinbase ignores the sign and reports 1 for zero, so zero is handled apart.
std::uint64_t bit_length(const mpz_class& v) { return v == 0 ? 0 : mpz_sizeinbase(v.get_mpz_t(), 2); }

PyResult unsupported_operand(const char* op) { return type_error("unsupported operand for " + std::string(op)); }
ErrorKind beyond_64_bits() { return unsupported_error("an integer beyond 64 bits"); }

// (bit length of |v| - 1) * e above the limit: the power would need more
// bits than an integer may have.
bool power_too_large(const mpz_class& v, std::uint64_t e) {
    // A value of `bits` bits is at least 2^(bits - 1), so its power is at least 2^((bits - 1) *
    // e). For 1000, which has 10 bits, that is 2^(9e).
    const std::uint64_t bits = bit_length(v);
    // 0, 1 and -1 do not grow with the exponent, and the division below would otherwise divide by
    // zero.
    if (bits <= 1) return false;
    // Dividing the limit instead of multiplying by e avoids overflow for a huge exponent.
    return e > kMaxIntegerBits / (bits - 1);
}

// ---- Floor division and modulo ----

enum class DivOp { Floor, Mod };

PyResult small_int_divmod(DivOp op, std::int64_t a, std::int64_t b) {
    if (b == 0) return zero_division_error();
    // The quotient of the smallest 64-bit integer by -1 is 2^63, which does not fit, and the
    // machine division is undefined for it. The quotient is therefore formed as a BigInt; the
    // remainder is 0.
    if (a == std::numeric_limits<std::int64_t>::min() && b == -1) {
        if (op == DivOp::Mod) return PyValue::from_int(0);
        return int_from_bigint(BigInt(-BigInt(static_cast<long>(a))));
    }
    std::int64_t q = a / b;
    std::int64_t r = a % b;
    // C++ division truncates toward zero, while the floor is wanted. For -7 and 2 it gives q = -3,
    // r = -1; the signs of r and b differ, so the result becomes q = -4, r = 1. A non-zero
    // remainder thus has the sign of the divisor.
    if (r != 0 && ((r < 0) != (b < 0))) {
        --q;
        r += b;
    }
    return PyValue::from_int(op == DivOp::Floor ? q : r);
}

// Tries the exact cases first: machine integers, big integers, then rationals. Floats are the last
// resort, since converting earlier would lose precision. Each path checks for a zero divisor
// itself.
PyResult floor_or_mod(DivOp op, const PyValue& a, const PyValue& b) {
    const char* text = op == DivOp::Floor ? "//" : "%";
    if (a.is_small_int() && b.is_small_int()) return small_int_divmod(op, a.small_int(), b.small_int());
    if ((a.is(Kind::BigInt) || b.is(Kind::BigInt)) && is_integer(a) && is_integer(b)) {
        const BigInt x = *value_to_bigint(a);
        const BigInt y = *value_to_bigint(b);
        if (y == 0) return zero_division_error();
        BigInt r;
        if (op == DivOp::Floor)
            mpz_fdiv_q(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
        else
            mpz_fdiv_r(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
        return int_from_bigint(r);
    }
    if (auto q = rational_operands(a, b)) {
        const Rational& x = q->first;
        const Rational& y = q->second;
        if (y == 0) return zero_division_error();
        // The remainder follows from the floored quotient. For 7/2 and 3/4 the quotient is 14/3,
        // its floor 4, and the remainder 7/2 - 3 = 1/2.
        const Rational quotient(x / y);
        BigInt fl;
        mpz_fdiv_q(fl.get_mpz_t(), quotient.get_num_mpz_t(), quotient.get_den_mpz_t());
        if (op == DivOp::Floor) return int_from_bigint(fl);
        return PyValue::from_rational(Rational(x - y * Rational(fl)));
    }
    if (auto f = fraction_float_operands(a, b)) return floor_or_mod(op, f->first, f->second);
    if (is_real(a) && is_real(b)) {
        KZ_TRY(double x, value_to_float(a));
        KZ_TRY(double y, value_to_float(b));
        KZ_TRY(auto qm, float_divmod(x, y));
        return PyValue::from_float(op == DivOp::Floor ? qm.first : qm.second);
    }
    return unsupported_operand(text);
}

// ---- Power ----

bool is_whole(double x) { return std::trunc(x) == x; }

Complex complex_mul(Complex x, Complex y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }

// Square and multiply, from the lowest bit of n. For n = 5 (binary 101) the result takes base and
// then base^4, with base^2 skipped. n = 0 gives 1.
Complex complex_int_power(Complex base, std::uint64_t n) {
    Complex result{1.0, 0.0};
    Complex running = base;
    while (n != 0) {
        if (n & 1) result = complex_mul(result, running);
        n >>= 1;
        // No squaring after the last bit, as its result would not be used.
        if (n != 0) running = complex_mul(running, running);
    }
    return result;
}

PyResult float_rule(const PyValue& a, const PyValue& b) {
    KZ_TRY(double x, value_to_float(a));
    KZ_TRY(double y, value_to_float(b));
    return float_pow(x, y);
}

// Two machine integers.
PyResult small_int_pow(std::int64_t a, std::int64_t b) {
    // A negative exponent leaves the integers: 2 ** -1 is the float 0.5.
    if (b < 0) {
        if (a == 0) return zero_division_error();
        return float_pow(static_cast<double>(a), static_cast<double>(b));
    }
    // The bases -1, 0 and 1 are answered for any non-negative exponent. What remains has |a| >= 2,
    // so an exponent of 2^32 or more would give over 2^32 bits and is refused.
    if (a == -1) return PyValue::from_int((b & 1) ? -1 : 1);
    if (a == 0) return PyValue::from_int(b == 0 ? 1 : 0);
    if (a == 1) return PyValue::from_int(1);
    if (b >= (std::int64_t{1} << 32)) return beyond_64_bits();
    std::int64_t result = 1;
    std::int64_t running = a;
    std::uint64_t n = static_cast<std::uint64_t>(b);
    while (n != 0) {
        if (n & 1) {
            // An overflow leaves the loop while n is still non-zero, which is how the test after
            // the loop tells a finished result from an abandoned one.
            if (__builtin_mul_overflow(result, running, &result)) break;
        }
        n >>= 1;
        // The square is needed only if bits remain. For (-2) ** 63 the result fits, but one more
        // squaring would reach 2^64 and report an overflow for nothing.
        if (n != 0 && __builtin_mul_overflow(running, running, &running)) break;
    }
    if (n == 0) return PyValue::from_int(result);
    // Starts again from a and b, because the partial products are unusable after an overflow.
    return int_pow(BigInt(static_cast<long>(a)), static_cast<std::uint64_t>(b));
}

// Either operand a BigInt, both integers.
PyResult bigint_pow(const PyValue& a, const PyValue& b) {
    const BigInt x = *value_to_bigint(a);
    const BigInt e = *value_to_bigint(b);
    // float_rule converts both operands, and float_pow then reports a zero base as a division by
    // zero.
    if (e < 0) return float_rule(a, b);
    // These three bases are answered before the exponent has to fit a machine word, so they accept
    // exponents of any length. For -1 the parity decides the sign.
    if (x == 0) return PyValue::from_int(0);
    if (x == 1) return PyValue::from_int(1);
    if (x == -1) return PyValue::from_int(mpz_odd_p(e.get_mpz_t()) ? -1 : 1);
    if (!mpz_fits_ulong_p(e.get_mpz_t())) return beyond_64_bits();
    return int_pow(x, mpz_get_ui(e.get_mpz_t()));
}

// A Fraction on either side.
PyResult fraction_pow(const PyValue& a, const PyValue& b) {
    // Set when the exponent is a whole number that fits 64 bits; an exponent such as Fraction(4,
    // 1) counts as the integer 4. While it is empty, the power is computed in floats.
    std::optional<std::int64_t> e;
    if (b.is_small_int()) {
        e = b.small_int();
    } else if (b.is(Kind::Fraction) && b.rational().get_den() == 1) {
        const mpz_class& n = b.rational().get_num();
        if (!mpz_fits_slong_p(n.get_mpz_t())) return beyond_64_bits();
        e = mpz_get_si(n.get_mpz_t());
    }
    if (e) {
        if (is_integer(a)) {
            // Goes back to value_pow with two integers, so 2 ** Fraction(3, 1) is the integer 8.
            // Neither operand is a Fraction any more, so this does not recurse again.
            if (*e >= 0) return value_pow(a, PyValue::from_int(*e));
            // A negative exponent stays exact: 2 ** Fraction(-2, 1) is 1/4.
            KZ_TRY(Rational r, rational_pow(*value_to_rational(a), *e));
            return PyValue::from_rational(std::move(r));
        }
        if (a.is(Kind::Fraction)) {
            KZ_TRY(Rational r, rational_pow(a.rational(), *e));
            return PyValue::from_rational(std::move(r));
        }
        if (a.is(Kind::Float) || a.is(Kind::Mpf)) return float_rule(a, b);
        return unsupported_operand("**");
    }
    // An exponent without an integer value is computed in floats: Fraction(1, 4) ** Fraction(1, 2)
    // is 0.5.
    if (is_real(a) || a.is(Kind::Fraction)) return float_rule(a, b);
    return unsupported_operand("**");
}

}  // namespace

PyResult value_floordiv(const PyValue& a, const PyValue& b) { return floor_or_mod(DivOp::Floor, a, b); }
PyResult value_mod(const PyValue& a, const PyValue& b) { return floor_or_mod(DivOp::Mod, a, b); }

// Returns the floored quotient and the remainder, which carries the sign of y. For -7.5 and 2.0,
// fmod gives -1.5 and d is -3; the correction turns them into -4 and 0.5.
Result<std::pair<double, double>> float_divmod(double x, double y) {
    if (y == 0.0) return zero_division_error();
    double m = std::fmod(x, y);
    double d = (x - m) / y;
    if (m != 0.0) {
        if ((y < 0) != (m < 0)) {
            m += y;
            d -= 1.0;
        }
    } else {
        // A zero remainder also takes the sign of the divisor, whatever sign fmod gave it.
        m = std::copysign(0.0, y);
    }
    double q;
    if (d != 0.0) {
        q = std::floor(d);
        // d should be whole, but rounding may leave it just below the integer, where floor gives
        // one too few. A gap above one half shows this and is made good.
        if (d - q > 0.5) q += 1.0;
    } else {
        // Keeps the sign of the true quotient on a zero result, so -0.0 divided by 5.0 gives -0.0.
        q = std::copysign(0.0, x / y);
    }
    return std::make_pair(q, m);
}

// The special cases depend on their order: an exponent of zero gives 1.0 even for a NaN base, and
// a base of 1.0 gives 1.0 even for a NaN exponent.
PyResult float_pow(double x, double y) {
    if (y == 0.0) return PyValue::from_float(1.0);
    if (std::isnan(x)) return PyValue::from_float(x);
    if (std::isnan(y)) return PyValue::from_float(x == 1.0 ? 1.0 : std::numeric_limits<double>::quiet_NaN());
    if (x == 0.0 && y < 0 && std::isfinite(y)) return zero_division_error();
    // A negative base with a fractional exponent has no real power, where std::pow would return
    // NaN. The complex power is returned instead.
    if (x < 0 && std::isfinite(y) && !is_whole(y)) {
        KZ_TRY(Complex z, complex_pow({x, 0.0}, {y, 0.0}));
        return PyValue::from_complex(z);
    }
    const double r = std::pow(x, y);
    // An infinity from finite operands, as in 10.0 ** 400, is an overflow. One that comes from an
    // infinite operand is a proper result.
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) return overflow_error();
    return PyValue::from_float(r);
}

Result<Complex> complex_pow(Complex a, Complex b) {
    const auto [ar, ai] = a;
    const auto [br, bi] = b;
    Complex result;
    // Small whole exponents are multiplied out, which avoids the rounding of the polar form: 1j **
    // 2 has the real part -1 exactly. Negative ones take the reciprocal of the positive power.
    if (bi == 0.0 && is_whole(br) && std::fabs(br) <= 100.0) {
        const auto n = static_cast<std::int64_t>(br);
        if (n > 0) {
            result = complex_int_power(a, static_cast<std::uint64_t>(n));
        } else if (n < 0) {
            KZ_TRY(result, complex_div({1.0, 0.0}, complex_int_power(a, static_cast<std::uint64_t>(-n))));
        } else {
            result = {1.0, 0.0};
        }
    } else if (br == 0.0 && bi == 0.0) {
        result = {1.0, 0.0};
    } else if (ar == 0.0 && ai == 0.0) {
        // Zero has a power only for a positive real exponent; the logarithm and angle used below
        // have no meaning for it.
        if (bi != 0.0 || br < 0) return zero_division_error();
        result = {0.0, 0.0};
    } else {
        // Polar form: the length is v^br * exp(-at * bi) and the angle at * br + bi * log(v). For
        // (-4) ** 0.5, v = 4 and at = pi, giving length 2 and angle pi/2, which is 2j up to
        // rounding.
        const double v = std::hypot(ar, ai);
        double len = std::pow(v, br);
        const double at = std::atan2(ai, ar);
        double phase = at * br;
        if (bi != 0.0) {
            len = len / std::exp(at * bi);
            phase = phase + bi * std::log(v);
        }
        if (std::isinf(len)) {
            // An infinite length: a part whose direction is zero within the
            // rounding of the phase is zero, not the NaN or infinity that
            // inf times its rounded cosine or sine would give, so that
            // (-inf) ** 0.5 is infj.
            const double noise = 0x1p-51 * std::max(1.0, std::fabs(phase));
            // For (-inf) ** 0.5 the cosine of the rounded pi/2 is about 6e-17, below the noise of
            // about 4.4e-16, so the real part becomes 0; the sine is 1 and gives inf.
            auto part = [&](double t) { return std::fabs(t) <= noise ? 0.0 : std::copysign(len, t); };
            result = {part(std::cos(phase)), part(std::sin(phase))};
        } else {
            result = {len * std::cos(phase), len * std::sin(phase)};
        }
    }
    const bool operands_finite = std::isfinite(ar) && std::isfinite(ai) && std::isfinite(br) && std::isfinite(bi);
    if (operands_finite && !(std::isfinite(result.re) && std::isfinite(result.im))) return overflow_error();
    return result;
}

PyResult int_pow(const BigInt& a, std::uint64_t e) {
    // Checked before GMP is called, because the power would be allocated at its full size.
    if (power_too_large(a, e)) return beyond_64_bits();
    if (e == 0) return PyValue::from_int(1);
    if (a == 0) return PyValue::from_int(0);
    // |a| = 1 is answered by the parity, so a huge exponent costs nothing.
    if (abs(a) == 1) return PyValue::from_int(a < 0 && (e & 1) ? -1 : 1);
    BigInt r;
    mpz_pow_ui(r.get_mpz_t(), a.get_mpz_t(), e);
    return int_from_bigint(r);
}

// Expects q in lowest terms with a positive denominator, as the result is not reduced again.
Result<Rational> rational_pow(const Rational& q, std::int64_t e) {
    // The range check also makes the negation of e below free of overflow.
    if (e > 100000 || e < -100000) return unsupported_error("an exact power beyond 100000");
    if (e < 0 && q == 0) return zero_division_error();
    const auto n = static_cast<std::uint64_t>(e < 0 ? -e : e);
    // Numerator and denominator are integer powers: the same size limit holds.
    if (power_too_large(q.get_num(), n) || power_too_large(q.get_den(), n)) return beyond_64_bits();
    BigInt num, den;
    mpz_pow_ui(num.get_mpz_t(), q.get_num_mpz_t(), n);
    mpz_pow_ui(den.get_mpz_t(), q.get_den_mpz_t(), n);
    if (e < 0) {
        // A negative exponent inverts the fraction, and the sign has to return to the numerator.
        // For (-2/3) ** -3 the powers are -8 and 27; swapped they are 27/-8, stored as -27/8.
        std::swap(num, den);
        if (den < 0) {
            num = -num;
            den = -den;
        }
    }
    // Powers of coprime parts stay coprime: the result is already reduced.
    Rational r(num, den);
    return r;
}

// The order of the tests decides the result type: multiprecision, symbolic, complex, Fraction,
// integer, then float. The Mpf and symbolic handlers may decline with an empty result, and the
// later cases are then tried.
PyResult value_pow(const PyValue& a, const PyValue& b) {
    if ((a.is(Kind::Mpf) || b.is(Kind::Mpf)) && !a.is(Kind::Complex) && !b.is(Kind::Complex))
        if (auto r = mpf_binop(a, b, "**")) return std::move(*r);
    if (is_symbolic(a) || is_symbolic(b))
        if (auto r = sym_binop(a, b, "**")) return std::move(*r);
    if (a.is(Kind::Complex) || b.is(Kind::Complex)) {
        const auto x = value_to_complex(a);
        const auto y = value_to_complex(b);
        // If either side has no complex value, the power falls through to the remaining checks.
        if (x && y) {
            KZ_TRY(Complex z, complex_pow(*x, *y));
            return PyValue::from_complex(z);
        }
    }
    if (a.is(Kind::Fraction) || b.is(Kind::Fraction)) return fraction_pow(a, b);
    if (a.is_small_int() && b.is_small_int()) return small_int_pow(a.small_int(), b.small_int());
    if ((a.is(Kind::BigInt) || b.is(Kind::BigInt)) && is_integer(a) && is_integer(b)) return bigint_pow(a, b);
    if (is_real(a) && is_real(b)) return float_rule(a, b);
    return unsupported_operand("**");
}

}  // namespace kz

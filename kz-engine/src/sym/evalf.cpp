// The binary64 value of an expression, with the two ways of having none: an
// undefined value (poles, infinities, unknown symbols, overflow) and a value
// that is not real (even roots, fractional powers and logarithms of negative
// numbers, inverse sines and cosines beyond [-1, 1]).
#include <cmath>
#include <cstdint>
#include <limits>

#include "build.h"
#include "kz/sym.h"

namespace kz {

namespace {

using Eval = Result<double, EvalError>;

// Sums, products, most functions and general powers end here, so one test covers both infinity and
// NaN: exp(1000) overflows and comes back as Undefined, not as a number.
Eval finite_or_undefined(double v) {
    if (!std::isfinite(v)) return EvalError::Undefined;
    return v;
}

Eval eval(const SymExpr& x, const SymLookup& lookup);

// h ** n by binary exponentiation, the reciprocal for n < 0; h = 0 with
// n < 0 has no value. Overflow to infinity is a value here.
Eval integer_power(double h, std::int64_t n) {
    if (h == 0.0 && n < 0) return EvalError::Undefined;
    // The negation cannot overflow, because eval_pow limits n to the 32-bit range before calling.
    std::uint64_t m = n < 0 ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
    // The lowest bit seeds the result, and each later round squares b and multiplies it in where
    // its bit is set. For 3 ** 5: result 3, then b = 9 is skipped, then b = 81 gives 243. With n =
    // 0 the result stays 1, also for h = 0.
    double result = (m & 1) ? h : 1.0;
    double b = h;
    m >>= 1;
    while (m != 0) {
        b *= b;
        if (m & 1) result *= b;
        m >>= 1;
    }
    // The inversion comes last, so a negative power too large to hold becomes zero: 10 ** -400 is
    // 1 / infinity = 0.
    return n < 0 ? 1.0 / result : result;
}

Eval eval_pow(const SymExpr& p, const SymLookup& lookup) {
    KZ_TRY(const double h, eval(p.base(), lookup));
    const SymExpr& e = p.exponent();
    if (e.is_number() && is_integral(e.number())) {
        const BigInt& n = e.number().get_num();
        // get_si gives the true value only for an integer that fits, so the range is tested on the
        // big integer first.
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            return EvalError::Undefined;
        return integer_power(h, n.get_si());
    }
    if (e.is_number() && e.number() == Rational(1, 2)) {
        if (h < 0) return EvalError::NotReal;
        return std::sqrt(h);
    }
    KZ_TRY(const double m, eval(e, lookup));
    // A whole exponent reached by evaluation, such as a symbol bound to 3, still allows a negative
    // base: (-2) ** 3 is -8. A fractional one has no real value, and std::pow would return NaN,
    // which would be reported as Undefined instead of NotReal.
    if (h < 0 && m != std::trunc(m)) return EvalError::NotReal;
    if (h == 0 && m < 0) return EvalError::Undefined;
    return finite_or_undefined(std::pow(h, m));
}

Eval eval_func(const SymExpr& f, const SymLookup& lookup) {
    KZ_TRY(const double h, eval(f.arg(), lookup));
    double v = 0.0;
    switch (f.func()) {
    case FuncKind::Sin: v = std::sin(h); break;
    case FuncKind::Cos: v = std::cos(h); break;
    case FuncKind::Tan: v = std::tan(h); break;
    case FuncKind::Sec: v = 1.0 / std::cos(h); break;
    case FuncKind::Csc: v = 1.0 / std::sin(h); break;
    case FuncKind::Cot: v = std::cos(h) / std::sin(h); break;
    case FuncKind::Asin:
        // Tested before the call, since the NaN of std::asin would otherwise end as Undefined and
        // lose the reason.
        if (std::fabs(h) > 1) return EvalError::NotReal;
        v = std::asin(h);
        break;
    case FuncKind::Acos:
        if (std::fabs(h) > 1) return EvalError::NotReal;
        v = std::acos(h);
        break;
    case FuncKind::Atan: v = std::atan(h); break;
    case FuncKind::Sinh: v = std::sinh(h); break;
    case FuncKind::Cosh: v = std::cosh(h); break;
    case FuncKind::Tanh: v = std::tanh(h); break;
    case FuncKind::Exp: v = std::exp(h); break;
    case FuncKind::Log:
        if (h < 0) return EvalError::NotReal;
        if (h == 0) return EvalError::Undefined;
        v = std::log(h);
        break;
    case FuncKind::Abs: v = std::fabs(h); break;
    }
    return finite_or_undefined(v);
}

Eval eval(const SymExpr& x, const SymLookup& lookup) {
    switch (x.kind()) {
    case SymKind::Number: return finite_or_undefined(fraction_to_float(x.number()));
    case SymKind::Pi: return 3.141592653589793;
    case SymKind::E: return 2.718281828459045;
    case SymKind::Symbol: {
        std::optional<double> v;
        // An empty lookup, or one that does not know the name, leaves v unset and the symbol
        // without a value.
        if (lookup) v = lookup(x.name());
        if (!v) return EvalError::Undefined;
        return finite_or_undefined(*v);
    }
    case SymKind::Add: {
        double s = 0.0;
        for (const SymExpr& t : x.operands()) {
            KZ_TRY(const double v, eval(t, lookup));
            s += v;
        }
        // One test after the loop is enough: once s is infinite or NaN, adding further terms
        // cannot make it finite again.
        return finite_or_undefined(s);
    }
    case SymKind::Mul: {
        double s = 1.0;
        for (const SymExpr& f : x.operands()) {
            KZ_TRY(const double v, eval(f, lookup));
            s *= v;
        }
        return finite_or_undefined(s);
    }
    case SymKind::Pow: return eval_pow(x, lookup);
    case SymKind::Func: return eval_func(x, lookup);
    case SymKind::ComplexInfinity:
    case SymKind::NaN: return EvalError::Undefined;
    }
    return EvalError::Undefined;
}

}  // namespace

Result<double, EvalError> expr_evalf(const SymExpr& x, const SymLookup& lookup) { return eval(x, lookup); }

Rational poly_eval_exact(std::span<const Rational> coeffs, const Rational& x) {
    Rational acc = 0;
    // Horner's rule from the highest coefficient down, with coeffs[i] belonging to x ** i. For {1,
    // 2, 3} at x = 2: 3, then 3 * 2 + 2 = 8, then 8 * 2 + 1 = 17. No coefficients give 0.
    for (std::size_t i = coeffs.size(); i-- > 0;) acc = acc * x + coeffs[i];
    return acc;
}

}  // namespace kz

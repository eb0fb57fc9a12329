// The math and cmath modules. The functions call the C math library on
// IEEE doubles; this file adds the domain and overflow checks, the exact
// rounding functions, logarithms of integers beyond the float range, gamma
// and lgamma, the accurate norm and the rescaling complex kernels.
#include "kz/pymath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace kz {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ErrorKind domain_error() { return value_error("math domain error"); }

// ---- Integers from floats ------------------------------------------------------

// An integral, finite float as an exact integer value.
PyValue integral_float_to_int(double v) {
    // The bound lies just under 2^63 (about 9.223e18), so the cast cannot leave the int64_t range.
    // Larger values go through GMP, whose mpz_set_d needs a finite argument; round_float turns
    // away NaN and infinity first.
    if (std::fabs(v) < 9.2e18) return PyValue::from_int(static_cast<std::int64_t>(v));
    BigInt b;
    mpz_set_d(b.get_mpz_t(), v);
    return int_from_bigint(b);
}

// ---- Gamma and lgamma ----------------------------------------------------------

constexpr double kLanczosG = 6.024680040776729583740234375;
// Must stay equal to kLanczosG - 0.5; gamma_kernel uses it both to form y and to recover the
// rounding error of that sum.
constexpr double kLanczosGMinusHalf = 5.524680040776729583740234375;
constexpr double kLogPi = 1.1447298858494002;

// Entry i is the coefficient of a^i, in this table and the next, and lanczos_sum relies on that
// order in both of its loops.
constexpr std::array<double, 13> kLanczosNum = {
    23531376880.41076,  42919803642.6491,   35711959237.35567,  17921034426.03721,  6039542586.352028,
    1439720407.3117216, 248874557.86205417, 31426415.585400194, 2876370.6289353725, 186056.26539522348,
    8071.672002365816,  210.82427775157936, 2.5066282746310002,
};
// The coefficients of a(a+1)...(a+11): the constant term is 0, the next is 11! = 39916800, and the
// last two are 66 = 1+...+11 and 1. The sum therefore has a pole at a = 0, which the callers keep
// away from.
constexpr std::array<double, 13> kLanczosDen = {
    0.0,       39916800.0, 120543840.0, 150917976.0, 105258076.0, 45995730.0, 13339535.0,
    2637558.0, 357423.0,   32670.0,     1925.0,      66.0,        1.0,
};

// (i-1)! for i = 1..23, at index i-1.
constexpr std::array<double, 23> kGammaIntegral = {
    1.0,
    1.0,
    2.0,
    6.0,
    24.0,
    120.0,
    720.0,
    5040.0,
    40320.0,
    362880.0,
    3628800.0,
    39916800.0,
    479001600.0,
    6227020800.0,
    87178291200.0,
    1307674368000.0,
    20922789888000.0,
    355687428096000.0,
    6402373705728000.0,
    121645100408832000.0,
    2432902008176640000.0,
    51090942171709440000.0,
    1124000727777607680000.0,
};

// N(a) / D(a); for large a both polynomials are evaluated in 1/a so that
// neither overflows.
double lanczos_sum(double a) {
    double num = 0.0;
    double den = 0.0;
    if (a < 5.0) {
        num = kLanczosNum[12];
        den = kLanczosDen[12];
        for (int i = 11; i >= 0; --i) {
            num = num * a + kLanczosNum[static_cast<std::size_t>(i)];
            den = den * a + kLanczosDen[static_cast<std::size_t>(i)];
        }
    } else {
        // Starting from the constant terms and dividing by a at each step gives N(a)/a^12 and
        // D(a)/a^12; the common factor cancels in the quotient.
        num = kLanczosNum[0];
        den = kLanczosDen[0];
        for (std::size_t i = 1; i < 13; ++i) {
            num = num / a + kLanczosNum[i];
            den = den / a + kLanczosDen[i];
        }
    }
    return num / den;
}

// sin(pi * x) for finite x, without the rounding error of pi * x.
double sinpi(double x) {
    // The sine has period 2, so y in [0, 2) is enough. n is the nearest multiple of one half,
    // which leaves sin or cos an argument of at most pi/4 in size. For x = -0.75, y is 0.75 and n
    // is 2, giving sin(pi * 0.25) = 0.7071; the sign of x then makes it -0.7071.
    const double y = std::fmod(std::fabs(x), 2.0);
    const auto n = static_cast<int>(std::round(2.0 * y));
    double r = 0.0;
    switch (n) {
    case 0: r = std::sin(kPi * y); break;
    case 1: r = std::cos(kPi * (y - 0.5)); break;
    case 2: r = std::sin(kPi * (1.0 - y)); break;
    case 3: r = -std::cos(kPi * (y - 1.5)); break;
    default: r = std::sin(kPi * (y - 2.0)); break;
    }
    return std::copysign(1.0, x) * r;
}

// Gamma by the Lanczos approximation, with the reflection formula for negative x. The special
// cases come first and in this order: the main path needs a finite, nonzero x that is not a
// negative integer, since sinpi would be zero there.
Result<double> gamma_kernel(double x) {
    if (std::isnan(x)) return x;
    if (std::isinf(x)) {
        if (x > 0) return x;
        return domain_error();
    }
    if (x == 0.0) return domain_error();
    if (std::trunc(x) == x) {
        if (x < 0) return domain_error();
        // Small integers come exactly from the table: gamma(5) reads index 4, which is 24.
        if (x <= 23.0) return kGammaIntegral[static_cast<std::size_t>(x) - 1];
    }
    const double a = std::fabs(x);
    // This close to zero gamma(x) equals 1/x to double precision. The quotient itself overflows
    // for the tiniest arguments, such as 1e-309.
    if (a < 1e-20) {
        const double r = 1.0 / x;
        if (std::isinf(r)) return overflow_error();
        return r;
    }
    // Gamma exceeds the double range well before 200. On the negative side the value underflows,
    // and dividing by sinpi(x) gives the zero its sign; sinpi(x) is not zero because negative
    // integers have already returned.
    if (a > 200.0) {
        if (x > 0) return overflow_error();
        return 0.0 / sinpi(x);
    }
    const double y = a + kLanczosGMinusHalf;
    double z = 0.0;
    // z is the rounding error of y, found by subtracting the larger of the two terms first. An
    // error of z in y changes y^(a-0.5)/e^y by a relative -z*g/y, so the result is corrected by
    // that factor below, with opposite signs for the direct and the reflected form.
    if (kLanczosGMinusHalf < a)
        z = (y - a) - kLanczosGMinusHalf;
    else
        z = (y - kLanczosGMinusHalf) - a;
    z = z * kLanczosG / y;
    double r = 0.0;
    if (x < 0) {
        // Reflection: gamma(-a) = -pi / (a * sin(pi*a) * gamma(a)). The Lanczos factors of
        // gamma(a) are therefore divided out here, where the positive branch multiplies by them.
        r = -kPi / sinpi(a) / a * std::exp(y) / lanczos_sum(a);
        r = r - z * r;
        if (a < 140.0) {
            r = r / std::pow(y, a - 0.5);
        } else {
            const double s = std::pow(y, a * 0.5 - 0.25);
            r = r / s / s;
        }
    } else {
        r = lanczos_sum(a) / std::exp(y);
        r = r + z * r;
        if (a < 140.0) {
            r = r * std::pow(y, a - 0.5);
        } else {
            // From about this size the full power can overflow although gamma itself still fits.
            // At a = 160 it is near 10^354, while its square root, near 10^177, can be multiplied
            // in twice.
            const double s = std::pow(y, a * 0.5 - 0.25);
            r = r * s * s;
        }
    }
    if (std::isinf(r)) return overflow_error();
    return r;
}

// ln|gamma(x)|, worked out in logarithms throughout so that arguments far beyond the overflow
// point of gamma still give a finite result. Both infinities give +infinity.
Result<double> lgamma_kernel(double x) {
    if (std::isnan(x)) return x;
    if (std::isinf(x)) return kInf;
    // Gamma is 1 at both 1 and 2, so the logarithm is exactly 0 there; zero and the negative
    // integers are poles.
    if (std::trunc(x) == x && x <= 2.0) {
        if (x <= 0.0) return domain_error();
        return 0.0;
    }
    const double a = std::fabs(x);
    if (a < 1e-20) return -std::log(a);
    double r = std::log(lanczos_sum(a)) - kLanczosG;
    // The logarithm of y^(a-0.5)/e^y with y = a + g - 0.5, regrouped so that g is subtracted once
    // above and the rest shares the factor a - 0.5.
    r = r + (a - 0.5) * (std::log((kLanczosG + a) - 0.5) - 1.0);
    // The reflection formula in logarithms. The absolute value of the sine drops the sign of
    // gamma, which is not reported.
    if (x < 0) r = kLogPi - std::log(std::fabs(sinpi(a))) - std::log(a) - r;
    if (std::isinf(r)) return overflow_error();
    return r;
}

// ---- Logarithms of big integers ------------------------------------------------

std::size_t bit_length(const BigInt& v) { return mpz_sizeinbase(v.get_mpz_t(), 2); }

// |n| rounded to the nearest float from its top 64 bits, the bits below them
// folded into a sticky bit, and the power of two of the remaining length:
// returns the 64-bit part as a float and sets `shift` to that power.
double top_bits(const BigInt& n, long& shift) {
    BigInt mag = abs(n);
    const auto bits = static_cast<long>(bit_length(mag));
    // At most 64 bits may remain after the shift, because mpz_export below writes into the single
    // word u. For zero it writes nothing and u stays 0.
    shift = bits > 64 ? bits - 64 : 0;
    BigInt top;
    mpz_fdiv_q_2exp(top.get_mpz_t(), mag.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
    std::uint64_t u = 0;
    mpz_export(&u, nullptr, -1, sizeof u, 0, 0, top.get_mpz_t());
    // The cast to double rounds 64 bits to 53, and the sticky bit settles ties. For 2^70 + 2^17 +
    // 1 the shift is 7 and the top part is 2^63 + 2^10, exactly halfway between two doubles; the
    // lost 1 sets the low bit, so the value rounds up as it should.
    if (shift > 0 && mpz_scan1(mag.get_mpz_t(), 0) < static_cast<mp_bitcnt_t>(shift)) u |= 1;
    return static_cast<double>(u);
}

enum class LogBase { E, Two, Ten };

// log, log2 or log10 of a BigInt; nothing when its magnitude converts to a
// finite float and the ordinary float path applies.
std::optional<Result<double>> bigint_log(const BigInt& n, LogBase base) {
    long shift = 0;
    const double top = top_bits(n, shift);
    // The cap keeps the shift within int; 2^2000 is already far beyond the double range. A
    // negative number of ordinary size also leaves here, and apply_math then reports its domain
    // error.
    if (std::isfinite(std::ldexp(top, static_cast<int>(std::min(shift, 2000L))))) return std::nullopt;
    if (n < 0) return Result<double>(domain_error());
    auto k = static_cast<long>(bit_length(n));
    // Writes n as m * 2^k with m in [0.5, 1), so that log(n) = log(m) + k * log(2). For n =
    // 2^1100, k is 1101 and m is 0.5, and log2 gives -1 + 1101 = 1100.
    double m = std::ldexp(top, static_cast<int>(shift - k));
    // Rounding in top_bits can carry m up to 1.0; moving one factor of two into k restores the
    // range.
    if (m == 1.0) {
        m = 0.5;
        k += 1;
    }
    double f = 0.0;
    double c = 0.0;
    switch (base) {
    case LogBase::E:
        f = std::log(m);
        c = std::log(2.0);
        break;
    case LogBase::Two:
        f = std::log2(m);
        c = 1.0;
        break;
    case LogBase::Ten:
        f = std::log(m) * 0.4342944819032518;
        c = 0.3010299956639812;
        break;
    }
    return Result<double>(f + static_cast<double>(k) * c);
}

// ---- The function table --------------------------------------------------------

using Fn = MathFn;

struct FnName {
    std::string_view name;
    Fn fn;
};

// Found by comparing names, so unlike kCmathNames the order of these entries does not matter.
constexpr FnName kMathNames[] = {
    {"acos", Fn::Acos},     {"acosh", Fn::Acosh},       {"asin", Fn::Asin},   {"asinh", Fn::Asinh},
    {"atan", Fn::Atan},     {"atanh", Fn::Atanh},       {"ceil", Fn::Ceil},   {"cos", Fn::Cos},
    {"cosh", Fn::Cosh},     {"degrees", Fn::Degrees},   {"erf", Fn::Erf},     {"erfc", Fn::Erfc},
    {"exp", Fn::Exp},       {"expm1", Fn::Expm1},       {"fabs", Fn::Fabs},   {"floor", Fn::Floor},
    {"gamma", Fn::Gamma},   {"isfinite", Fn::Isfinite}, {"isinf", Fn::Isinf}, {"isnan", Fn::Isnan},
    {"lgamma", Fn::Lgamma}, {"log", Fn::Log},           {"log10", Fn::Log10}, {"log1p", Fn::Log1p},
    {"log2", Fn::Log2},     {"radians", Fn::Radians},   {"sin", Fn::Sin},     {"sinh", Fn::Sinh},
    {"sqrt", Fn::Sqrt},     {"tan", Fn::Tan},           {"tanh", Fn::Tanh},   {"trunc", Fn::Trunc},
};

std::optional<Fn> find_math_fn(std::string_view name) {
    for (const auto& entry : kMathNames)
        if (entry.name == name) return entry.fn;
    return std::nullopt;
}

// exp, expm1, sinh and cosh: NaN from a finite argument is a domain error,
// an infinity from a finite argument is Overflow.
PyResult finish_growth(double x, double y) {
    const bool finite = std::isfinite(x);
    if (std::isnan(y)) {
        if (finite) return domain_error();
        return PyValue::from_float(kNaN);
    }
    // An infinite argument may give an infinite result: exp(inf) is returned as a value, while
    // exp(1000) is an overflow.
    if (std::isinf(y) && finite) return overflow_error();
    return PyValue::from_float(y);
}

PyResult float_result(Result<double> r) {
    if (!r.ok()) return std::move(r).error();
    return PyValue::from_float(r.value());
}

PyResult round_float(Fn fn, const PyValue& given, double x) {
    // An Int goes back untouched, because x is only its nearest double: 2^53 + 1 would otherwise
    // come back as 2^53.
    if (given.is(Kind::Int)) return given;
    if (std::isnan(x)) return value_error("cannot convert float NaN to integer");
    if (std::isinf(x)) return overflow_error();
    const double r = fn == Fn::Ceil ? std::ceil(x) : fn == Fn::Floor ? std::floor(x) : std::trunc(x);
    return integral_float_to_int(r);
}

// Expects x to be the float value of given, which is consulted only for rounding. Most cases test
// the domain first, so that a bad argument becomes an error and not the NaN or infinity that the C
// library would return.
PyResult apply_math(Fn fn, const PyValue& given, double x) {
    auto flt = [](double v) -> PyResult { return PyValue::from_float(v); };
    switch (fn) {
    case Fn::Acos:
        if (!(std::fabs(x) <= 1.0)) return domain_error();
        return flt(std::acos(x));
    case Fn::Asin:
        if (!(std::fabs(x) <= 1.0)) return domain_error();
        return flt(std::asin(x));
    case Fn::Acosh:
        if (x < 1.0) return domain_error();
        return flt(std::acosh(x));
    case Fn::Asinh: return flt(std::asinh(x));
    case Fn::Atan: return flt(std::atan(x));
    case Fn::Atanh:
        // The ends are excluded too, since atanh has poles at -1 and 1.
        if (std::fabs(x) >= 1.0) return domain_error();
        return flt(std::atanh(x));
    case Fn::Ceil:
    case Fn::Floor:
    case Fn::Trunc: return round_float(fn, given, x);
    case Fn::Cos:
        if (std::isinf(x)) return domain_error();
        return flt(std::cos(x));
    case Fn::Sin:
        if (std::isinf(x)) return domain_error();
        return flt(std::sin(x));
    case Fn::Tan:
        if (std::isinf(x)) return domain_error();
        return flt(std::tan(x));
    case Fn::Cosh: return finish_growth(x, std::cosh(x));
    case Fn::Sinh: return finish_growth(x, std::sinh(x));
    case Fn::Exp: return finish_growth(x, std::exp(x));
    case Fn::Expm1: return finish_growth(x, std::expm1(x));
    case Fn::Degrees: return flt(x * 57.29577951308232);
    case Fn::Radians: return flt(x * 0.017453292519943295);
    case Fn::Erf: return flt(std::erf(x));
    case Fn::Erfc: return flt(std::erfc(x));
    case Fn::Fabs: return flt(std::fabs(x));
    case Fn::Gamma: return float_result(gamma_kernel(x));
    case Fn::Lgamma: return float_result(lgamma_kernel(x));
    case Fn::Isfinite: return PyValue::from_bool(std::isfinite(x));
    case Fn::Isinf: return PyValue::from_bool(std::isinf(x));
    case Fn::Isnan: return PyValue::from_bool(std::isnan(x));
    case Fn::Log:
        // Zero is refused along with negatives, as the C function would give -infinity. A NaN
        // compares false and passes through the call as NaN.
        if (x <= 0.0) return domain_error();
        return flt(std::log(x));
    case Fn::Log10:
        if (x <= 0.0) return domain_error();
        return flt(std::log10(x));
    case Fn::Log2:
        if (x <= 0.0) return domain_error();
        return flt(std::log2(x));
    case Fn::Log1p:
        if (x <= -1.0) return domain_error();
        return flt(std::log1p(x));
    case Fn::Sqrt:
        if (x < 0.0) return domain_error();
        return flt(std::sqrt(x));
    case Fn::Tanh: return flt(std::tanh(x));
    }
    return flt(kNaN);
}

// floor, ceil or trunc of a Fraction, exactly.
PyValue round_fraction(Fn fn, const Rational& q) {
    BigInt r;
    if (fn == Fn::Floor)
        mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    else if (fn == Fn::Ceil)
        mpz_cdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    else
        mpz_tdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return int_from_bigint(r);
}

// ---- Factorial -----------------------------------------------------------------

// lo * (lo + 1) * ... * hi, split in halves so that the big multiplications
// have operands of similar size.
BigInt range_product(unsigned long lo, unsigned long hi) {
    if (hi < lo) return BigInt(1);
    // Short ranges are multiplied one factor at a time. The range 2 to 20 is split at 11 into
    // 2..11 and 12..20, which share no factor position and leave none out.
    if (hi - lo >= 16) {
        const unsigned long mid = lo + (hi - lo) / 2;
        BigInt left = range_product(lo, mid);
        BigInt right = range_product(mid + 1, hi);
        BigInt product = left * right;
        return product;
    }
    BigInt product(lo);
    for (unsigned long i = lo + 1; i <= hi; ++i) product *= i;
    return product;
}

// ---- Complex kernels -----------------------------------------------------------

constexpr double kLarge = 4.4942328371557893e+307;
// This and the next two constants are ln(kLarge), sqrt(kLarge) and sqrt(kMinNormal); they have to
// change together with the values they come from.
constexpr double kLogLarge = 708.3964185322641;
constexpr double kSqrtLarge = 6.703903964971298e+153;
constexpr double kSqrtMin = 1.4916681462400413e-154;
constexpr double kMinNormal = 2.2250738585072014e-308;
constexpr double kLn2 = 0.6931471805599453;
constexpr double k2Ln2 = 1.3862943611198906;
constexpr double k53Ln2 = 36.7368005696771;
constexpr double kLn10 = 2.302585092994046;
constexpr double kE = 2.718281828459045;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwo53 = 9007199254740992.0;
constexpr double kTwoMinus27 = 7.450580596923828e-09;

// The kernels that call this rely on finite parts from then on, which lets overflow_checked read
// an infinity in a result as overflow.
Status check_finite(const char* kernel, double x, double y) {
    if (std::isfinite(x) && std::isfinite(y)) return ok_status();
    return unsupported_error(std::string("cmath.") + kernel + " of an infinite or nan argument");
}

Result<Complex> overflow_checked(Complex r) {
    if (std::isinf(r.re) || std::isinf(r.im)) return overflow_error();
    return r;
}

// sinh and cosh share the rescaling for large real parts.
Result<Complex> hyperbolic(const char* kernel, bool is_cosh, double x, double y) {
    KZ_CHECK(check_finite(kernel, x, y));
    double ch = 0.0;
    double sh = 0.0;
    double scale = 1.0;
    // cosh(x) can overflow although its product with cos(y) fits. For x = 711 and y = pi/3,
    // cosh(710) is about 1.12e308; times 0.5 and then e this gives about 1.52e308, still finite.
    // The factor e must therefore be applied last.
    if (std::fabs(x) > kLogLarge) {
        const double x1 = x - std::copysign(1.0, x);
        ch = std::cosh(x1);
        sh = std::sinh(x1);
        scale = kE;
    } else {
        ch = std::cosh(x);
        sh = std::sinh(x);
    }
    Complex r;
    if (is_cosh)
        r = {ch * std::cos(y), sh * std::sin(y)};
    else
        r = {sh * std::cos(y), ch * std::sin(y)};
    if (scale != 1.0) r = {r.re * scale, r.im * scale};
    return overflow_checked(r);
}

// (b, -a) of a kernel's (a, b): the circular functions from the hyperbolic
// ones at i*z.
Result<Complex> rotated(Result<Complex> r) {
    // For z = pi/2, sinh(i*z) is (0, 1) up to the sign of zero, and the rotation yields sin(z) =
    // 1. Errors pass through unchanged.
    if (!r.ok()) return std::move(r).error();
    return Complex{r.value().im, -r.value().re};
}

PyResult complex_value(Result<Complex> r) {
    if (!r.ok()) return std::move(r).error();
    return PyValue::from_complex(r.value());
}

using CFn = CmathFn;

struct CFnName {
    std::string_view name;
    CFn fn;
};

constexpr CFnName kCmathNames[] = {
    {"sqrt", CFn::Sqrt},   {"exp", CFn::Exp},     {"log", CFn::Log},     {"log10", CFn::Log10}, {"sin", CFn::Sin},
    {"cos", CFn::Cos},     {"tan", CFn::Tan},     {"asin", CFn::Asin},   {"acos", CFn::Acos},   {"atan", CFn::Atan},
    {"sinh", CFn::Sinh},   {"cosh", CFn::Cosh},   {"tanh", CFn::Tanh},   {"asinh", CFn::Asinh}, {"acosh", CFn::Acosh},
    {"atanh", CFn::Atanh}, {"phase", CFn::Phase}, {"polar", CFn::Polar}, {"isnan", CFn::Isnan},
};

// Entry k names the function k, so that a function finds its name by index.
constexpr bool cmath_names_in_order() {
    for (std::size_t k = 0; k < std::size(kCmathNames); ++k)
        if (static_cast<std::size_t>(kCmathNames[k].fn) != k) return false;
    return true;
}
// cmath_call indexes the table with the enum value, so an entry out of place stops the build here.
// A new CmathFn value needs its own entry at the matching position.
static_assert(cmath_names_in_order());

}  // namespace

// ---- math ---------------------------------------------------------------------

PyResult math_call(MathFn fn, const PyValue& x) {
    const bool rounding = fn == Fn::Ceil || fn == Fn::Floor || fn == Fn::Trunc;
    if (x.is(Kind::BigInt)) {
        if (rounding) return x;
        std::optional<Result<double>> big;
        if (fn == Fn::Log) big = bigint_log(x.bigint(), LogBase::E);
        if (fn == Fn::Log2) big = bigint_log(x.bigint(), LogBase::Two);
        if (fn == Fn::Log10) big = bigint_log(x.bigint(), LogBase::Ten);
        if (big) return float_result(std::move(*big));
    }
    if (x.is(Kind::Fraction) && rounding) return round_fraction(fn, x.rational());
    KZ_TRY(double v, value_to_float(x));
    return apply_math(fn, x, v);
}

PyResult math_call(std::string_view name, const PyValue& x) {
    if (const auto fn = find_math_fn(name)) return math_call(*fn, x);
    // An unknown name still converts its argument, so that a conversion error is reported ahead of
    // the unsupported function.
    KZ_TRY(double v, value_to_float(x));
    (void)v;
    return unsupported_error("math." + std::string(name));
}

PyResult math_atan2(const PyValue& y, const PyValue& x) {
    KZ_TRY(double fy, value_to_float(y));
    KZ_TRY(double fx, value_to_float(x));
    return PyValue::from_float(std::atan2(fy, fx));
}

PyResult math_hypot(const PyValue& x, const PyValue& y) {
    KZ_TRY(double fx, value_to_float(x));
    KZ_TRY(double fy, value_to_float(y));
    double v[2] = {std::fabs(fx), std::fabs(fy)};
    double max = 0.0;
    // A NaN never compares greater, so max is the largest of the other values, and the NaN is
    // passed on separately as found_nan.
    for (double e : v)
        if (e > max) max = e;
    const bool found_nan = std::isnan(v[0]) || std::isnan(v[1]);
    return PyValue::from_float(vector_norm(v, max, found_nan));
}

PyResult math_factorial(const PyValue& n) {
    if (!n.is(Kind::Int)) return type_error("factorial() only accepts integral values");
    const std::int64_t k = n.as_int();
    if (k < 0) return value_error("factorial() not defined for negative values");
    // Bounds the work and the size of the product; it also makes the cast to unsigned long below
    // lossless.
    if (k > 200000) return unsupported_error("an integer beyond 64 bits");
    if (k < 2) return PyValue::from_int(1);
    return int_from_bigint(range_product(2, static_cast<unsigned long>(k)));
}

// Expects absolute values in the span, with max the largest of them apart from NaN. The order of
// the tests matters: an infinity wins over a NaN. The values may be rescaled in place, so the
// caller's array is not preserved.
double vector_norm(std::span<double> values, double max, bool found_nan) {
    if (std::isinf(max)) return max;
    if (found_nan) return kNaN;
    if (values.size() < 2 || max == 0.0) return max;
    int max_e = 0;
    // max is a fraction in [0.5, 1) times 2^max_e, so the scale 2^-max_e brings the largest value
    // into that range. For 3 and 4, max_e is 3 and the scale is 1/8.
    std::frexp(max, &max_e);
    if (max_e < -1023) {
        // Scaling by 2^-max_e would overflow: bring the values into the normal
        // range first.
        constexpr double kUp = 4.49423283715579e+307;      // 2^1022
        constexpr double kDown = 2.2250738585072014e-308;  // 2^-1022
        for (double& v : values) v *= kUp;
        // Even the smallest subnormal, 2^-1074, becomes 2^-52 here, so the second call does not
        // come back to this branch.
        return vector_norm(values, max * kUp, false) * kDown;
    }
    return scaled_vector_norm(values, std::ldexp(1.0, -max_e));
}

// ---- cmath --------------------------------------------------------------------

namespace cmath {

Result<Complex> sqrt(double x, double y) {
    KZ_CHECK(check_finite("sqrt", x, y));
    // Zero is handled apart because s would be 0 and the division by 2 * s below would give NaN;
    // the sign of a zero y is kept.
    if (x == 0.0 && y == 0.0) return Complex{0.0, y};
    double mx = std::fabs(x);
    const double my = std::fabs(y);
    double s = 0.0;
    // For two subnormal parts, scaling by 2^53 restores full precision. Its square root times
    // 2^-27 is 2^-0.5, so s is still sqrt((|x| + |z|) / 2).
    if (mx < kMinNormal && my < kMinNormal) {
        mx = mx * kTwo53;
        s = std::sqrt(mx + std::hypot(mx, my * kTwo53)) * kTwoMinus27;
    } else {
        // The factor 1/8 stops the sum from overflowing, and the 2 outside the root makes up for
        // it. For 3+4i, 0.375 + 0.625 = 1, so s is 2 and d is 4 / 4 = 1, giving 2+1i.
        mx = mx * 0.125;
        s = 2.0 * std::sqrt(mx + std::hypot(mx, my * 0.125));
    }
    const double d = my / (2 * s);
    // The real part is never negative and the imaginary part takes the sign of y. For negative x
    // the two swap places: -3+4i gives 1+2i.
    if (x >= 0.0) return Complex{s, std::copysign(d, y)};
    return Complex{d, std::copysign(s, y)};
}

Result<Complex> exp(double x, double y) {
    KZ_CHECK(check_finite("exp", x, y));
    Complex r;
    // Only a large positive x needs the split exponential, with the factor e applied after cos or
    // sin has reduced the product.
    if (x > kLogLarge) {
        const double l = std::exp(x - 1.0);
        r = {std::cos(y) * l * kE, std::sin(y) * l * kE};
    } else {
        const double l = std::exp(x);
        r = {std::cos(y) * l, std::sin(y) * l};
    }
    return overflow_checked(r);
}

Result<Complex> acosh(double x, double y) {
    KZ_CHECK(check_finite("acosh", x, y));
    // For huge z, acosh(z) is close to ln(2z). Halving both parts keeps hypot finite, and 2 ln 2
    // restores that halving and supplies the 2 of the formula.
    if (std::fabs(x) > kLarge || std::fabs(y) > kLarge)
        return Complex{std::log(std::hypot(x * 0.5, y * 0.5)) + k2Ln2, std::atan2(y, x)};
    KZ_TRY(Complex s1, sqrt(x - 1.0, y));
    KZ_TRY(Complex s2, sqrt(x + 1.0, y));
    return Complex{std::asinh(s1.re * s2.re + s1.im * s2.im), 2.0 * std::atan2(s1.im, s2.re)};
}

Result<Complex> log(double x, double y) {
    KZ_CHECK(check_finite("log", x, y));
    const double mx = std::fabs(x);
    const double my = std::fabs(y);
    double re = 0.0;
    if (mx > kLarge || my > kLarge) {
        re = std::log(std::hypot(mx * 0.5, my * 0.5)) + kLn2;
    } else if (mx < kMinNormal && my < kMinNormal) {
        // Both parts of zero are below kMinNormal, so zero arrives in this branch and is refused
        // before its logarithm is taken.
        if (x == 0.0 && y == 0.0) return domain_error();
        re = std::log(std::hypot(mx * kTwo53, my * kTwo53)) + -k53Ln2;
    } else {
        const double h = std::hypot(mx, my);
        // Near |z| = 1 the rounded hypot loses the digits that matter. For 1 + 1e-10i it is
        // exactly 1 and its logarithm 0, while half of log1p(|z|^2 - 1) gives 5e-21; factoring
        // am^2 - 1 avoids the same loss.
        if (h >= 0.71 && h <= 1.73) {
            const double am = std::max(mx, my);
            const double an = std::min(mx, my);
            re = std::log1p((am - 1) * (am + 1) + an * an) * 0.5;
        } else {
            re = std::log(h);
        }
    }
    return Complex{re, std::atan2(y, x)};
}

Result<Complex> acos(double x, double y) {
    KZ_CHECK(check_finite("acos", x, y));
    if (std::fabs(x) > kLarge || std::fabs(y) > kLarge)
        return Complex{std::atan2(std::fabs(y), x), std::copysign(std::log(std::hypot(x * 0.5, y * 0.5)) + k2Ln2, -y)};
    // The two roots are of 1 - z and 1 + z, so y is negated in the first only. Passing -y rather
    // than 0 - y keeps the sign of a zero, which selects the side of the branch cut.
    KZ_TRY(Complex s1, sqrt(1.0 - x, -y));
    KZ_TRY(Complex s2, sqrt(1.0 + x, y));
    return Complex{2 * std::atan2(s1.re, s2.re), std::asinh(s2.re * s1.im - s2.im * s1.re)};
}

Result<Complex> asinh(double x, double y) {
    KZ_CHECK(check_finite("asinh", x, y));
    if (std::fabs(x) > kLarge || std::fabs(y) > kLarge)
        return Complex{std::copysign(std::log(std::hypot(x * 0.5, y * 0.5)) + k2Ln2, x), std::atan2(y, std::fabs(x))};
    // The roots of 1 - i*z and 1 + i*z, with i*z = (-y, x).
    KZ_TRY(Complex s1, sqrt(1.0 + y, -x));
    KZ_TRY(Complex s2, sqrt(1.0 - y, x));
    return Complex{std::asinh(s1.re * s2.im - s2.re * s1.im), std::atan2(y, s1.re * s2.re - s1.im * s2.im)};
}

Result<Complex> atanh(double x, double y) {
    KZ_CHECK(check_finite("atanh", x, y));
    // atanh is odd, so negative x is folded onto the positive side; the recursive call has x > 0
    // and goes no deeper.
    if (x < 0.0) {
        KZ_TRY(Complex r, atanh(-x, -y));
        return Complex{-r.re, -r.im};
    }
    const double my = std::fabs(y);
    // For large z the real part is close to x / |z|^2. h is |z| / 2, hence the 0.25, and dividing
    // by h twice avoids forming h * h, which could overflow.
    if (x > kSqrtLarge || my > kSqrtLarge) {
        const double h = std::hypot(x * 0.5, y * 0.5);
        return Complex{x * 0.25 / h / h, std::copysign(kHalfPi, y)};
    }
    // At x = 1 the general formula would divide by y * y, which underflows for such a small y. The
    // real part becomes ln(2/|y|) / 2, and y = 0 is the pole itself.
    if (x == 1.0 && my < kSqrtMin) {
        if (y == 0.0) return domain_error();
        return Complex{-std::log(std::sqrt(my) / std::sqrt(std::hypot(my, 2.0))),
                       std::copysign(std::atan2(2.0, -my) * 0.5, y)};
    }
    return Complex{std::log1p(4.0 * x / ((1 - x) * (1 - x) + my * my)) * 0.25,
                   std::atan2(-2.0 * y, (1 + x) * (1 - x) - my * my) * -0.5};
}

Result<Complex> cosh(double x, double y) { return hyperbolic("cosh", true, x, y); }

Result<Complex> sinh(double x, double y) { return hyperbolic("sinh", false, x, y); }

Result<Complex> tanh(double x, double y) {
    KZ_CHECK(check_finite("tanh", x, y));
    // cosh(x) could overflow here, so the limits are used: the real part is 1 with the sign of x,
    // and the imaginary part decays as e^(-2|x|).
    if (std::fabs(x) > kLogLarge)
        return Complex{std::copysign(1.0, x), std::sin(y) * 4.0 * std::cos(y) * std::exp(-2.0 * std::fabs(x))};
    const double tx = std::tanh(x);
    const double ty = std::tan(y);
    const double cx = 1 / std::cosh(x);
    const double t = tx * ty;
    const double denom = 1 + t * t;
    // This is (tx + i*ty) / (1 + i*tx*ty) split into parts. The imaginary part uses 1/cosh(x)^2 in
    // place of 1 - tx^2, which would lose its digits as tx nears 1.
    return Complex{(1 + ty * ty) * tx / denom, ty / denom * cx * cx};
}

// Unlike the kernels above, this accepts infinities and NaN, so it has no check_finite: an
// infinite part wins over a NaN. An infinite norm from finite parts is an overflow error.
Result<double> abs(double x, double y) {
    if ((std::isinf(x) && std::isnan(y)) || (std::isnan(x) && std::isinf(y))) return kInf;
    double v[2] = {std::fabs(x), std::fabs(y)};
    const double max = std::isnan(v[1]) ? v[0] : std::max(v[0], v[1]);
    const bool found_nan = std::isnan(x) || std::isnan(y);
    const double r = vector_norm(v, max, found_nan);
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) return overflow_error();
    return r;
}

}  // namespace cmath

PyResult cmath_call(CmathFn fn, const PyValue& arg) {
    // The table lists the functions in the order of CmathFn.
    const std::string_view name = kCmathNames[static_cast<std::size_t>(fn)].name;
    const auto z = value_to_complex(arg);
    if (!z) return type_error("unsupported operand for " + std::string(name));
    const double x = z->re;
    const double y = z->im;
    switch (fn) {
    case CFn::Sqrt: return complex_value(cmath::sqrt(x, y));
    case CFn::Exp: return complex_value(cmath::exp(x, y));
    case CFn::Log: return complex_value(cmath::log(x, y));
    case CFn::Log10: {
        KZ_TRY(Complex r, cmath::log(x, y));
        return PyValue::from_complex(r.re / kLn10, r.im / kLn10);
    }
    // The circular functions pass i*z = (-y, x) to a hyperbolic kernel. All but cosine need the
    // rotation back, since cos(z) = cosh(i*z) directly.
    case CFn::Sin: return complex_value(rotated(cmath::sinh(-y, x)));
    case CFn::Cos: return complex_value(cmath::cosh(-y, x));
    case CFn::Tan: return complex_value(rotated(cmath::tanh(-y, x)));
    case CFn::Asin: return complex_value(rotated(cmath::asinh(-y, x)));
    case CFn::Acos: return complex_value(cmath::acos(x, y));
    case CFn::Atan: return complex_value(rotated(cmath::atanh(-y, x)));
    case CFn::Sinh: return complex_value(cmath::sinh(x, y));
    case CFn::Cosh: return complex_value(cmath::cosh(x, y));
    case CFn::Tanh: return complex_value(cmath::tanh(x, y));
    case CFn::Asinh: return complex_value(cmath::asinh(x, y));
    case CFn::Acosh: return complex_value(cmath::acosh(x, y));
    case CFn::Atanh: return complex_value(cmath::atanh(x, y));
    case CFn::Phase: return PyValue::from_float(std::atan2(y, x));
    case CFn::Polar: {
        // An overflow in the modulus returns here, before the tuple is made.
        KZ_TRY(double r, cmath::abs(x, y));
        return new_tuple({PyValue::from_float(r), PyValue::from_float(std::atan2(y, x))});
    }
    case CFn::Isnan: return PyValue::from_bool(std::isnan(x) || std::isnan(y));
    }
    return unsupported_error("cmath." + std::string(name));
}

PyResult cmath_call(std::string_view name, const PyValue& arg) {
    for (const auto& entry : kCmathNames)
        if (entry.name == name) return cmath_call(entry.fn, arg);
    return unsupported_error("cmath." + std::string(name));
}

}  // namespace kz

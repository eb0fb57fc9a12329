/*
 * Checks the math and cmath functions against exact values, tolerances or reference libraries, and
 * their failures against exact ErrorKind values. Results come back as a PyResult, which is_float,
 * is_complex and is_error turn into gtest assertions that also print an unexpected kind or error.
 * math_call and cmath_call can be reached by name or by enum, and one test for each runs both
 * routes over the same arguments and expects equal outcomes. Where a plain comparison would hide a
 * difference, as with signed zeros or tiny numbers, the tests look at sign bits or ratios.
 */
#include "kz/pymath.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

// Same float, bit for bit up to NaN payloads.
::testing::AssertionResult same_float(double got, double want) {
    // == takes 0.0 and -0.0 as equal and NaN as unequal to itself, so the sign bit and NaN are
    // tested separately. Any NaN matches any other.
    if (std::isnan(want) ? std::isnan(got) : (got == want && std::signbit(got) == std::signbit(want)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

::testing::AssertionResult is_float(const PyResult& r, double want) {
    // The kind is checked before the number, so an Int 4 does not pass where a Float 4.0 is
    // wanted.
    if (!r.ok()) return ::testing::AssertionFailure() << error_kind_debug(r.error());
    if (!r.value().is(Kind::Float)) return ::testing::AssertionFailure() << value_repr(r.value());
    return same_float(r.value().as_float(), want);
}

::testing::AssertionResult is_error(const PyResult& r, const ErrorKind& want) {
    if (r.ok()) return ::testing::AssertionFailure() << "got " << value_repr(r.value());
    if (r.error() == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error_kind_debug(r.error());
}

const ErrorKind kDomain = value_error("math domain error");

// ---- math ----

struct MathCase {
    const char* name;
    PyValue x;
    double want;
};

// -0.0 is a valid input for sqrt and keeps its sign, while log treats it as zero and fails. NaN
// passes through the functions that have a NaN row in the first table, but asin and acos answer it
// with a domain error. The pole atanh(1) counts as a domain error as well, not as infinity.
TEST(MathCall, DomainAndSpecialValuesOfTheFloatFunctions) {
    const MathCase ok[] = {
        {"sqrt", F(-0.0), -0.0},
        {"sqrt", F(kNaN), kNaN},
        {"sqrt", I(16), 4.0},
        {"log", F(kInf), kInf},
        {"log", F(kNaN), kNaN},
        {"acosh", F(kNaN), kNaN},
        {"atanh", F(kNaN), kNaN},
        {"tan", F(kNaN), kNaN},
        {"exp", F(kInf), kInf},
        {"exp", F(-kInf), 0.0},
        {"exp", F(kNaN), kNaN},
        {"sinh", F(-kInf), -kInf},
        {"degrees", F(3.141592653589793), 180.0},
        {"radians", I(180), 3.141592653589793},
        {"fabs", F(-2.5), 2.5},
        {"log1p", F(-0.5), std::log1p(-0.5)},
        {"atan", B(true), std::atan(1.0)},
        {"log10", I(1000), 3.0},
        {"log2", Frac(1, 4), -2.0},
    };
    for (const auto& c : ok) EXPECT_TRUE(is_float(math_call(c.name, c.x), c.want)) << c.name;

    const std::pair<const char*, PyValue> domain[] = {
        {"sqrt", F(-1e-300)}, {"log", I(0)},     {"log", F(-0.0)},  {"log10", F(-1.0)}, {"log2", I(0)},
        {"log1p", F(-1.0)},   {"asin", F(kNaN)}, {"acos", F(kNaN)}, {"asin", F(1.5)},   {"acosh", F(0.5)},
        {"atanh", I(1)},      {"sin", F(kInf)},  {"cos", F(-kInf)}, {"tan", F(kInf)},
    };
    for (const auto& [name, x] : domain) EXPECT_TRUE(is_error(math_call(name, x), kDomain)) << name;
}

// exp leaves the double range a little above 709.78, so 709 succeeds and 710 overflows. An
// infinite argument to cosh gives an infinite result without an error, because infinity is then
// the true answer.
TEST(MathCall, GrowthFunctionsOverflowOnlyFromFiniteArguments) {
    EXPECT_TRUE(is_error(math_call("exp", I(710)), overflow_error()));
    EXPECT_TRUE(is_error(math_call("expm1", F(1e3)), overflow_error()));
    EXPECT_TRUE(is_error(math_call("cosh", F(-1e3)), overflow_error()));
    EXPECT_TRUE(is_error(math_call("sinh", F(1e3)), overflow_error()));
    EXPECT_TRUE(is_float(math_call("cosh", F(kInf)), kInf));
    EXPECT_TRUE(is_float(math_call("exp", F(709.0)), std::exp(709.0)));
}

TEST(MathCall, RoundingGivesExactIntegers) {
    // An Int comes back as the same value.
    auto five = math_call("floor", I(5));
    ASSERT_TRUE(five.ok());
    EXPECT_TRUE(five.value().is(Kind::Int));
    EXPECT_EQ(five.value().as_int(), 5);

    struct Case {
        const char* name;
        PyValue x;
        // Wide enough for 9.3e18, which is above 2^63 - 1, about 9.22e18, and does not fit an Int.
        mpz_class want;
    };
    // -7/2 is -3.5: floor goes down to -4, while ceil and trunc move towards zero to -3.
    const Case cases[] = {
        {"floor", F(-2.5), -3},
        {"ceil", F(-2.5), -2},
        {"trunc", F(-2.5), -2},
        {"ceil", B(true), 1},
        {"floor", Frac(-7, 2), -4},
        {"ceil", Frac(-7, 2), -3},
        {"trunc", Frac(-7, 2), -3},
        {"floor", Frac(7, 2), 3},
        {"floor", F(9.3e18), mpz_class("9300000000000000000")},
        {"floor", F(-9.3e18), mpz_class("-9300000000000000000")},
    };
    for (const auto& c : cases) {
        auto r = math_call(c.name, c.x);
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_TRUE(value_eq(r.value(), Big(c.want))) << c.name << " " << value_repr(r.value());
        // Value equality alone could accept a small number left in a BigInt, so this also requires
        // that whatever fits a signed long is not one.
        EXPECT_EQ(r.value().is(Kind::BigInt), !c.want.fits_slong_p()) << c.name;
    }
    auto huge = math_call("trunc", F(1e300));
    ASSERT_TRUE(huge.ok());
    ASSERT_TRUE(huge.value().is(Kind::BigInt));
    mpz_class exact;
    // The double nearest 1e300 is an integer but not 10^300; mpz_set_d copies it exactly, so the
    // expected number has the same low digits.
    mpz_set_d(exact.get_mpz_t(), 1e300);
    EXPECT_EQ(huge.value().bigint(), exact);

    // A BigInt is returned as it is.
    const PyValue big = Big(pow_ui(10, 30));
    auto same = math_call("ceil", big);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value().payload(), big.payload());

    EXPECT_TRUE(is_error(math_call("floor", F(kInf)), overflow_error()));
    EXPECT_TRUE(is_error(math_call("ceil", F(kNaN)), value_error("cannot convert float NaN to integer")));
}

// 2^2000 does not fit a double, yet its logarithm does, so the log functions handle such integers
// without converting them first. log2 of a power of two must be exact; the other bases get a small
// tolerance.
TEST(MathCall, LogarithmsOfIntegersBeyondTheFloatRange) {
    EXPECT_TRUE(is_float(math_call("log2", Big(pow_ui(2, 2000))), 2000.0));
    EXPECT_TRUE(is_error(math_call("log", Big(-pow_ui(2, 2000))), kDomain));
    auto l10 = math_call("log10", Big(pow_ui(10, 400)));
    ASSERT_TRUE(l10.ok());
    EXPECT_NEAR(l10.value().as_float(), 400.0, 1e-12);
    auto ln = math_call("log", Big(pow_ui(3, 1000)));
    ASSERT_TRUE(ln.ok());
    EXPECT_NEAR(ln.value().as_float(), 1000 * std::log(3.0), 1e-10);
    // Just below 2^1024 the top bits round to 1.0 and the exponent moves up.
    EXPECT_TRUE(is_float(math_call("log2", Big((mpz_class(1) << 1100) - 1)), 1100.0));
    // Big integers inside the float range take the float path.
    EXPECT_TRUE(is_float(math_call("log2", Big(pow_ui(2, 100))), 100.0));
    EXPECT_TRUE(is_error(math_call("log", Big(-pow_ui(2, 100))), kDomain));
    // Other functions convert first, which overflows.
    EXPECT_TRUE(is_error(math_call("sqrt", Big(pow_ui(10, 400))), overflow_error()));
}

// With two things wrong at once, the argument decides: an unknown name given a string reports the
// type error, and given 10^400 reports the overflow. The name is blamed once the argument has
// become a float.
TEST(MathCall, ConversionErrorsComeBeforeTheName) {
    EXPECT_TRUE(is_error(math_call("foo", F(1.0)), unsupported_error("math.foo")));
    EXPECT_TRUE(is_error(math_call("cbrt", I(8)), unsupported_error("math.cbrt")));
    EXPECT_TRUE(is_error(math_call("foo", new_str("x")), type_error("a number is required")));
    EXPECT_TRUE(is_error(math_call("sqrt", C(1, 0)), type_error("a number is required")));
    EXPECT_TRUE(is_error(math_call("foo", Big(pow_ui(10, 400))), overflow_error()));
}

// A typed call and the call by name share one implementation: the same
// value of the same kind, or the same error, for every function and every
// kind of argument (the integer and fraction routes included).
TEST(MathCall, TypedCallsAgreeWithCallsByName) {
    // Nothing here walks the enum itself, so a function added to MathFn is covered once it gets a
    // row.
    const std::pair<const char*, MathFn> fns[] = {
        {"acos", MathFn::Acos},     {"acosh", MathFn::Acosh},       {"asin", MathFn::Asin},   {"asinh", MathFn::Asinh},
        {"atan", MathFn::Atan},     {"atanh", MathFn::Atanh},       {"ceil", MathFn::Ceil},   {"cos", MathFn::Cos},
        {"cosh", MathFn::Cosh},     {"degrees", MathFn::Degrees},   {"erf", MathFn::Erf},     {"erfc", MathFn::Erfc},
        {"exp", MathFn::Exp},       {"expm1", MathFn::Expm1},       {"fabs", MathFn::Fabs},   {"floor", MathFn::Floor},
        {"gamma", MathFn::Gamma},   {"isfinite", MathFn::Isfinite}, {"isinf", MathFn::Isinf}, {"isnan", MathFn::Isnan},
        {"lgamma", MathFn::Lgamma}, {"log", MathFn::Log},           {"log10", MathFn::Log10}, {"log1p", MathFn::Log1p},
        {"log2", MathFn::Log2},     {"radians", MathFn::Radians},   {"sin", MathFn::Sin},     {"sinh", MathFn::Sinh},
        {"sqrt", MathFn::Sqrt},     {"tan", MathFn::Tan},           {"tanh", MathFn::Tanh},   {"trunc", MathFn::Trunc},
    };
    // 800 overflows the growth functions, the negative and infinite values reach domain errors,
    // and the two 10^400 integers reach the logarithm route and the conversion failure.
    const PyValue args[] = {F(0.5),
                            F(-0.0),
                            F(-2.5),
                            F(800.0),
                            F(kNaN),
                            F(-kInf),
                            I(3),
                            I(-1),
                            B(true),
                            Frac(-7, 2),
                            Frac(1, 3),
                            Big(pow_ui(10, 400)),
                            Big(-pow_ui(10, 400)),
                            S("x"),
                            C(1, 0)};
    for (const auto& [name, fn] : fns) {
        for (const PyValue& x : args) {
            const PyResult typed = math_call(fn, x);
            const PyResult named = math_call(name, x);
            EXPECT_EQ(outcome(typed), outcome(named)) << name << "(" << value_repr(x) << ")";
            if (typed.ok() && named.ok()) {
                EXPECT_EQ(typed.value().kind(), named.value().kind()) << name;
            }
        }
    }
}

// NaN is neither infinite nor finite, and the answers must be Bool values, not the Ints 0 and 1.
TEST(MathCall, PredicatesGiveBools) {
    struct Case {
        const char* name;
        double x;
        bool want;
    };
    const Case cases[] = {
        {"isnan", kNaN, true},  {"isinf", kNaN, false},     {"isfinite", kNaN, false},
        {"isinf", -kInf, true}, {"isfinite", -kInf, false}, {"isfinite", 1e308, true},
    };
    for (const auto& c : cases) {
        auto r = math_call(c.name, F(c.x));
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(r.value().is(Kind::Bool));
        EXPECT_EQ(r.value().as_bool(), c.want) << c.name << " " << c.x;
    }
}

// gamma(n) is (n - 1)!, so 5 gives 24 and must match to the last bit, as must 23. For 24 a ratio
// close to 1 is enough; dividing by the expected value makes the tolerance relative, which numbers
// of this size need.
TEST(Gamma, TableLanczosAndErrors) {
    EXPECT_TRUE(is_float(math_call("gamma", I(5)), 24.0));
    EXPECT_TRUE(is_float(math_call("gamma", F(23.0)), 1.1240007277776077e+21));
    auto g24 = math_call("gamma", F(24.0));
    ASSERT_TRUE(g24.ok());
    EXPECT_NEAR(g24.value().as_float() / 2.585201673888498e22, 1.0, 1e-14);
    auto half = math_call("gamma", F(0.5));
    ASSERT_TRUE(half.ok());
    EXPECT_NEAR(half.value().as_float(), std::sqrt(3.141592653589793), 1e-15);
    // gamma(x) is gamma(x + 1) / x, so -0.5 gives -2 times the square root of pi.
    auto neg_half = math_call("gamma", F(-0.5));
    ASSERT_TRUE(neg_half.ok());
    EXPECT_NEAR(neg_half.value().as_float(), -2 * std::sqrt(3.141592653589793), 1e-14);
    // Large arguments, through the split power.
    auto g150 = math_call("gamma", F(150.5));
    ASSERT_TRUE(g150.ok());
    EXPECT_NEAR(g150.value().as_float() / std::tgamma(150.5), 1.0, 1e-13);
    auto gneg150 = math_call("gamma", F(-150.5));
    ASSERT_TRUE(gneg150.ok());
    EXPECT_NEAR(gneg150.value().as_float() / std::tgamma(-150.5), 1.0, 1e-13);

    // Close to zero gamma(x) is 1/x to double precision, so 1e-30 gives about 1e30, while -1e-310
    // below overflows because 1e310 is out of range.
    EXPECT_TRUE(is_float(math_call("gamma", F(1e-30)), 1.0 / 1e-30));
    EXPECT_TRUE(is_float(math_call("gamma", F(kInf)), kInf));
    EXPECT_TRUE(is_float(math_call("gamma", F(kNaN)), kNaN));
    // Zero and the negative integers are poles, and gamma has no limit towards minus infinity.
    for (double x : {0.0, -0.0, -3.0, -kInf}) EXPECT_TRUE(is_error(math_call("gamma", F(x)), kDomain)) << x;
    // 171.7 is just past the last argument, about 171.62, whose gamma fits a double.
    for (double x : {171.7, 300.0, -1e-310}) EXPECT_TRUE(is_error(math_call("gamma", F(x)), overflow_error())) << x;
}

TEST(Gamma, SignOfTinyResultsFollowsSinpi) {
    // gamma(-300.5) = 0 / sinpi(-300.5), and sinpi(-300.5) = -sin(0.5 pi) ... = +-1:
    // the zero takes the sign of that sine.
    auto r = math_call("gamma", F(-300.5));
    ASSERT_TRUE(r.ok());
    // Equality with 0.0 accepts either zero, so the sign bit is checked by itself. gamma changes
    // sign from one gap between negative integers to the next, which is why -300.5 and -301.5 give
    // opposite signs.
    EXPECT_EQ(r.value().as_float(), 0.0);
    EXPECT_TRUE(std::signbit(r.value().as_float()));
    auto s = math_call("gamma", F(-301.5));
    ASSERT_TRUE(s.ok());
    EXPECT_FALSE(std::signbit(s.value().as_float()));
}

TEST(Lgamma, ValuesAndErrors) {
    // gamma is 1 at both 1 and 2, so the logarithm must be exactly zero there.
    EXPECT_TRUE(is_float(math_call("lgamma", I(1)), 0.0));
    EXPECT_TRUE(is_float(math_call("lgamma", I(2)), 0.0));
    EXPECT_TRUE(is_float(math_call("lgamma", F(-kInf)), kInf));
    EXPECT_TRUE(is_float(math_call("lgamma", F(1e-25)), -std::log(1e-25)));
    EXPECT_TRUE(is_error(math_call("lgamma", I(0)), kDomain));
    EXPECT_TRUE(is_error(math_call("lgamma", I(-2)), kDomain));
    for (double x : {3.0, 10.5, 100.0, 1e5, -2.5, -0.1}) {
        auto r = math_call("lgamma", F(x));
        ASSERT_TRUE(r.ok());
        // The tolerance is relative for large results and absolute once the result is below 1,
        // since lgamma crosses zero and a purely relative bound would shrink to nothing there.
        EXPECT_NEAR(r.value().as_float(), std::lgamma(x), 1e-12 * std::max(1.0, std::fabs(std::lgamma(x)))) << x;
    }
    // The result is roughly x * (log(x) - 1), about 708 times 1e308, which is out of range.
    EXPECT_TRUE(is_error(math_call("lgamma", F(1e308)), overflow_error()));
}

// The correctly rounded hypotenuse, for comparison.
double reference_hypot(double x, double y) {
    mpfr_t a, b, r;
    // 53 bits is the precision of a double, so rounding to nearest in mpfr_hypot is the rounding a
    // normal double wants. The cast null pointer ends the variable argument list, here and in
    // mpfr_clears.
    mpfr_inits2(53, a, b, r, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(a, x, MPFR_RNDN);
    mpfr_set_d(b, y, MPFR_RNDN);
    mpfr_hypot(r, a, b, MPFR_RNDN);
    const double d = mpfr_get_d(r, MPFR_RNDN);
    mpfr_clears(a, b, r, static_cast<mpfr_ptr>(nullptr));
    return d;
}

// An infinite side wins over NaN, as the length is infinite whatever the other side is. A finite
// pair may overflow to infinity without an error: 1.7e308 twice would be about 2.4e308. For two
// sides of 5e-324, the smallest subnormal, the length is 1.41 of that unit and rounds back to one.
TEST(Hypot, SpecialValuesAndRange) {
    EXPECT_TRUE(is_float(math_hypot(I(3), I(4)), 5.0));
    EXPECT_TRUE(is_float(math_hypot(F(-5), F(12)), 13.0));
    EXPECT_TRUE(is_float(math_hypot(F(kInf), F(kNaN)), kInf));
    EXPECT_TRUE(is_float(math_hypot(F(kNaN), F(-kInf)), kInf));
    EXPECT_TRUE(is_float(math_hypot(F(kNaN), I(1)), kNaN));
    EXPECT_TRUE(is_float(math_hypot(I(0), I(0)), 0.0));
    EXPECT_TRUE(is_float(math_hypot(F(1e308), F(1e308)), reference_hypot(1e308, 1e308)));
    EXPECT_TRUE(is_float(math_hypot(F(1.7e308), F(1.7e308)), kInf));
    // Subnormal inputs are rescaled by 2^1022 first.
    EXPECT_TRUE(is_float(math_hypot(F(5e-324), F(5e-324)), 5e-324));
    EXPECT_TRUE(is_float(math_hypot(F(3e-320), F(4e-320)), reference_hypot(3e-320, 4e-320)));
    EXPECT_TRUE(is_error(math_hypot(new_str("a"), F(kNaN)), type_error("a number is required")));
}

TEST(Hypot, CorrectlyRoundedAcrossMagnitudes) {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> mant(0.5, 1.0);
    // With mantissas below 1 and exponents up to 1020 the length stays under 2^1021, so no pair
    // overflows; at the bottom, y can become subnormal or zero.
    std::uniform_int_distribution<int> ex(-1070, 1020);
    // From a gap of about 27 the smaller side stops affecting the rounded result, so the range
    // covers both cases.
    std::uniform_int_distribution<int> gap(0, 30);
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        const int e = ex(rng);
        const double x = std::ldexp(mant(rng), e);
        const double y = std::ldexp(mant(rng), e - gap(rng));
        auto r = math_hypot(F(x), F(y));
        ASSERT_TRUE(r.ok());
        // Counted instead of asserted, so a failing run prints one total and not thousands of
        // messages.
        if (r.value().as_float() != reference_hypot(x, y)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

// The second argument is the largest element, and the third is true where the array holds a NaN. 4
// + 9 + 36 is 49, so the first answer is 7; an infinite maximum gives infinity in spite of the
// NaN, and a lone value comes back unchanged.
TEST(VectorNorm, ThreeValuesAndEarlyAnswers) {
    double v[3] = {2.0, 3.0, 6.0};
    EXPECT_EQ(vector_norm(v, 6.0, false), 7.0);
    double w[2] = {kInf, kNaN};
    EXPECT_EQ(vector_norm(w, kInf, true), kInf);
    double one[1] = {4.0};
    EXPECT_EQ(vector_norm(one, 4.0, false), 4.0);
}

TEST(Atan2, ConvertsYThenX) {
    EXPECT_TRUE(is_float(math_atan2(I(1), I(1)), std::atan2(1.0, 1.0)));
    // Both arguments are zeros, and the negative sign of x is what turns the answer from 0 into
    // pi.
    EXPECT_TRUE(is_float(math_atan2(F(0.0), F(-0.0)), 3.141592653589793));
    // Both arguments are bad; the overflow from y is reported because y is converted first.
    EXPECT_TRUE(is_error(math_atan2(Big(pow_ui(10, 400)), new_str("x")), overflow_error()));
    EXPECT_TRUE(is_error(math_atan2(I(1), new_str("x")), type_error("a number is required")));
}

// 20! is the last factorial below 2^63 and stays an Int; 21! needs a BigInt.
TEST(Factorial, ExactProductsAndLimits) {
    auto f0 = math_factorial(I(0));
    auto f1 = math_factorial(I(1));
    ASSERT_TRUE(f0.ok() && f1.ok());
    EXPECT_EQ(f0.value().as_int(), 1);
    EXPECT_EQ(f1.value().as_int(), 1);
    auto f20 = math_factorial(I(20));
    ASSERT_TRUE(f20.ok());
    ASSERT_TRUE(f20.value().is(Kind::Int));
    EXPECT_EQ(f20.value().as_int(), 2432902008176640000);
    auto f21 = math_factorial(I(21));
    ASSERT_TRUE(f21.ok());
    ASSERT_TRUE(f21.value().is(Kind::BigInt));
    EXPECT_EQ(f21.value().bigint(), mpz_class("51090942171709440000"));
    // The split product must equal the library's factorial.
    for (unsigned long n : {17ul, 33ul, 100ul, 1000ul}) {
        auto r = math_factorial(I(static_cast<std::int64_t>(n)));
        mpz_class want;
        mpz_fac_ui(want.get_mpz_t(), n);
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(value_eq(r.value(), Big(want))) << n;
    }
    auto big = math_factorial(I(200000));
    ASSERT_TRUE(big.ok());
    mpz_class want;
    mpz_fac_ui(want.get_mpz_t(), 200000);
    EXPECT_EQ(big.value().bigint(), want);

    EXPECT_TRUE(is_error(math_factorial(I(200001)), unsupported_error("an integer beyond 64 bits")));
    EXPECT_TRUE(is_error(math_factorial(I(-1)), value_error("factorial() not defined for negative values")));
    // 5.0 and true are refused although their values are whole, and a BigInt gets this same type
    // error, not the one for arguments over 200000.
    const ErrorKind integral = type_error("factorial() only accepts integral values");
    EXPECT_TRUE(is_error(math_factorial(F(5.0)), integral));
    EXPECT_TRUE(is_error(math_factorial(B(true)), integral));
    EXPECT_TRUE(is_error(math_factorial(Big(pow_ui(10, 30))), integral));
}

// ---- cmath ----

::testing::AssertionResult is_complex(const PyResult& r, double re, double im, double tol = 0.0) {
    if (!r.ok()) return ::testing::AssertionFailure() << error_kind_debug(r.error());
    if (!r.value().is(Kind::Complex)) return ::testing::AssertionFailure() << value_repr(r.value());
    const double a = r.value().re();
    const double b = r.value().im();
    // Without a tolerance both parts must match down to the sign of zero, which tells the two
    // sides of a branch cut apart. With one, the bound is scaled by the larger of 1 and the wanted
    // size, signed zeros compare equal, and a NaN never matches.
    if (tol == 0.0) {
        if (same_float(a, re) && same_float(b, im)) return ::testing::AssertionSuccess();
    } else if (std::fabs(a - re) <= tol * std::max(1.0, std::fabs(re)) &&
               std::fabs(b - im) <= tol * std::max(1.0, std::fabs(im))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << value_repr(r.value()) << ", want (" << re << ", " << im << ")";
}

// A little over four units in the last place at 1.0, where a unit is about 2.2e-16.
const double kTol = 1e-15;

// The negative real axis is the branch cut: -4 + 0j gives 2j and -4 - 0j gives -2j, so the sign of
// a zero imaginary part must survive. (2 + 1j) squared is 3 + 4j, which makes that root exact.
TEST(Cmath, SqrtKeepsSignsAndRescalesTinyArguments) {
    EXPECT_TRUE(is_complex(cmath_call("sqrt", I(-1)), 0.0, 1.0));
    EXPECT_TRUE(is_complex(cmath_call("sqrt", C(-4, 0)), 0.0, 2.0));
    EXPECT_TRUE(is_complex(cmath_call("sqrt", C(-4, -0.0)), 0.0, -2.0));
    EXPECT_TRUE(is_complex(cmath_call("sqrt", C(0, 0)), 0.0, 0.0));
    EXPECT_TRUE(is_complex(cmath_call("sqrt", C(0.0, -0.0)), 0.0, -0.0));
    EXPECT_TRUE(is_complex(cmath_call("sqrt", C(3, 4)), 2.0, 1.0));
    // 1e-320 (1 + i): the modulus of the root is about 1.19e-160, far above
    // the subnormal range, which only the 2^53 rescaling keeps accurate.
    auto tiny = cmath_call("sqrt", C(1e-320, 1e-320));
    ASSERT_TRUE(tiny.ok());
    // The double literal is widened, so this is the same rounded subnormal that the call received.
    const long double a = 1e-320;
    const long double root_re = std::sqrt((std::hypot(a, a) + a) / 2);
    // The parts are about 1e-160, where an absolute tolerance would accept even zero; the ratio
    // does not.
    EXPECT_NEAR(tiny.value().re() / static_cast<double>(root_re), 1.0, 1e-15);
    EXPECT_NEAR(tiny.value().im() / static_cast<double>(a / (2 * root_re)), 1.0, 1e-15);
}

// exp(709.5) is about 1.35e308 and still fits a double, while exp(710) does not.
TEST(Cmath, ExpRescalesNearTheTopOfTheRange) {
    EXPECT_TRUE(is_error(cmath_call("exp", C(710, 0)), overflow_error()));
    auto r = cmath_call("exp", C(709.5, 0));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(std::isfinite(r.value().re()));
    EXPECT_NEAR(r.value().re() / static_cast<double>(std::exp(709.5L)), 1.0, 1e-14);
    EXPECT_TRUE(is_complex(cmath_call("exp", C(0, 0)), 1.0, 0.0));
    EXPECT_TRUE(is_error(cmath_call("exp", C(kNaN, 0)), unsupported_error("cmath.exp of an infinite or nan argument")));
}

TEST(Cmath, LogBranches) {
    EXPECT_TRUE(is_error(cmath_call("log", I(0)), kDomain));
    EXPECT_TRUE(is_error(cmath_call("log10", C(0, -0.0)), kDomain));
    auto tiny = cmath_call("log", F(1e-320));
    ASSERT_TRUE(tiny.ok());
    EXPECT_NEAR(tiny.value().re(), std::log(1e-320), 1e-12);
    // |z| in [0.71, 1.73] goes through log1p, exact near the unit circle.
    auto near_one = cmath_call("log", C(1.0, 1e-10));
    ASSERT_TRUE(near_one.ok());
    // log|z| is half of log1p(1e-20), or 5e-21. Taking |z| first would round it to 1 and give 0.
    EXPECT_NEAR(near_one.value().re(), 5e-21, 1e-35);
    auto huge = cmath_call("log", C(1e308, 1e308));
    ASSERT_TRUE(huge.ok());
    EXPECT_NEAR(huge.value().re(), std::log(1e308) + 0.5 * std::log(2.0), 1e-12);
    EXPECT_TRUE(is_complex(cmath_call("log10", I(100)), 2.0, 0.0, kTol));
    EXPECT_TRUE(is_complex(cmath_call("log", I(-1)), 0.0, 3.141592653589793));
    // log10 goes through the natural logarithm, which is why the message names cmath.log.
    EXPECT_TRUE(
        is_error(cmath_call("log10", C(kInf, 0)), unsupported_error("cmath.log of an infinite or nan argument")));
}

TEST(Cmath, AtanhAndAtanAtTheBranchPoints) {
    EXPECT_TRUE(is_error(cmath_call("atanh", I(1)), kDomain));
    EXPECT_TRUE(is_error(cmath_call("atanh", I(-1)), kDomain));
    EXPECT_TRUE(is_error(cmath_call("atan", C(0, 1)), kDomain));
    EXPECT_TRUE(is_error(cmath_call("atan", C(0, -1)), kDomain));
    auto near = cmath_call("atanh", C(1, 1e-200));
    ASSERT_TRUE(near.ok());
    EXPECT_TRUE(std::isfinite(near.value().re()));
    // For 1 + yj with tiny y the real part is log(2 / y) / 2, which equals minus the log of
    // sqrt(y) / sqrt(2); here sqrt(1e-200) is 1e-100.
    EXPECT_NEAR(near.value().re(), -std::log(1e-100 / std::sqrt(2.0)), 1e-12);
    EXPECT_NEAR(near.value().im(), 3.141592653589793 / 4, 1e-15);
    // atanh(-2 + 0j) is minus atanh(2 - 0j): both lie above the cut.
    auto pos = cmath_call("atanh", C(2, -0.0));
    auto neg = cmath_call("atanh", I(-2));
    ASSERT_TRUE(pos.ok() && neg.ok());
    EXPECT_TRUE(is_complex(neg, -pos.value().re(), -pos.value().im()));
    EXPECT_TRUE(is_complex(neg, -0.5 * std::log(3.0), 1.5707963267948966, kTol));
    EXPECT_TRUE(is_complex(cmath_call("atanh", C(0.5, 0)), std::atanh(0.5), 0.0, kTol));
    auto far = cmath_call("atanh", C(1e200, 1));
    ASSERT_TRUE(far.ok());
    EXPECT_EQ(far.value().im(), 1.5707963267948966);
}

// sin, tan, asin and the like turn the argument by a factor of 1j and use the hyperbolic partner,
// so an infinite argument is reported under that partner's name. acos, acosh and sqrt keep their
// own.
TEST(Cmath, CircularFunctionsReportTheirHyperbolicKernels) {
    const std::pair<const char*, const char*> cases[] = {
        {"sin", "sinh"},  {"cos", "cosh"},    {"tan", "tanh"},  {"asin", "asinh"}, {"atan", "atanh"},
        {"acos", "acos"}, {"acosh", "acosh"}, {"sqrt", "sqrt"}, {"log10", "log"},
    };
    for (const auto& [name, kernel] : cases)
        EXPECT_TRUE(is_error(cmath_call(name, C(kInf, 0)),
                             unsupported_error(std::string("cmath.") + kernel + " of an infinite or nan argument")))
            << name;
}

TEST(Cmath, ElementaryValues) {
    const double pi = 3.141592653589793;
    EXPECT_TRUE(is_complex(cmath_call("sin", C(0.5, 0)), std::sin(0.5), 0.0, kTol));
    EXPECT_TRUE(is_complex(cmath_call("cos", C(0.5, 0)), std::cos(0.5), -0.0, kTol));
    EXPECT_TRUE(is_complex(cmath_call("tan", C(0.5, 0)), std::tan(0.5), 0.0, kTol));
    EXPECT_TRUE(is_complex(cmath_call("sinh", C(0, pi / 2)), 0.0, 1.0, kTol));
    EXPECT_TRUE(is_complex(cmath_call("cosh", C(1, 0)), std::cosh(1.0), 0.0, kTol));
    EXPECT_TRUE(is_complex(cmath_call("asin", I(2)), pi / 2, std::log(2 + std::sqrt(3.0)), kTol));
    EXPECT_TRUE(is_complex(cmath_call("acos", I(2)), 0.0, -std::log(2 + std::sqrt(3.0)), kTol));
    EXPECT_TRUE(is_complex(cmath_call("acos", C(0.5, 0)), std::acos(0.5), -0.0, kTol));
    EXPECT_TRUE(is_complex(cmath_call("acosh", I(2)), std::acosh(2.0), 0.0, kTol));
    EXPECT_TRUE(is_complex(cmath_call("asinh", C(0, 2)), std::log(2 + std::sqrt(3.0)), pi / 2, kTol));
    EXPECT_TRUE(is_complex(cmath_call("atan", C(1, 0)), pi / 4, 0.0, kTol));
    // Very large arguments go through the logarithmic forms.
    auto big_acos = cmath_call("acos", C(1e308, 0));
    ASSERT_TRUE(big_acos.ok());
    // acosh(x) is close to log(2x) here, but 2x would overflow, so the expected value adds log(2)
    // separately.
    EXPECT_NEAR(big_acos.value().im(), -(std::log(1e308) + std::log(2.0)), 1e-12);
    auto big_asinh = cmath_call("asinh", C(-1e308, 0));
    ASSERT_TRUE(big_asinh.ok());
    EXPECT_NEAR(big_asinh.value().re(), -(std::log(1e308) + std::log(2.0)), 1e-12);
}

TEST(Cmath, HyperbolicRangeNearTheTop) {
    // sinh(1000) and cosh(1000) both overflow, so tanh cannot be taken as their quotient; its real
    // part has long settled at 1.
    auto t = cmath_call("tanh", C(1000, 1));
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.value().re(), 1.0);
    EXPECT_TRUE(std::isfinite(t.value().im()));
    EXPECT_TRUE(is_error(cmath_call("cosh", C(1000, 0)), overflow_error()));
    EXPECT_TRUE(is_error(cmath_call("sin", C(0, 1000)), overflow_error()));
    auto c = cmath_call("cosh", C(709.5, 0));
    ASSERT_TRUE(c.ok());
    EXPECT_NEAR(c.value().re() / static_cast<double>(std::exp(709.5L) / 2), 1.0, 1e-14);
}

TEST(Cmath, PhasePolarAndIsnan) {
    const double pi = 3.141592653589793;
    // On the negative real axis the sign of a zero imaginary part picks pi or -pi.
    EXPECT_TRUE(is_float(cmath_call("phase", I(-1)), pi));
    EXPECT_TRUE(is_float(cmath_call("phase", C(-1.0, -0.0)), -pi));
    EXPECT_TRUE(is_float(cmath_call("phase", C(kInf, kInf)), pi / 4));

    // A lambda that returns a value cannot use the ASSERT macros, which return void, so a failure
    // is recorded and a pair of zeros is handed back.
    auto polar = [](PyValue z) -> std::pair<double, double> {
        auto r = cmath_call("polar", z);
        EXPECT_TRUE(r.ok());
        if (!r.ok()) return {0, 0};
        EXPECT_TRUE(r.value().is(Kind::Tuple));
        const auto& items = r.value().items();
        return {items[0].as_float(), items[1].as_float()};
    };
    auto [r1, p1] = polar(C(kInf, kNaN));
    EXPECT_EQ(r1, kInf);
    EXPECT_TRUE(std::isnan(p1));
    auto [r2, p2] = polar(C(1e308, 1e308));
    EXPECT_NEAR(r2 / 1.4142135623730951e308, 1.0, 1e-15);
    EXPECT_NEAR(p2, pi / 4, 1e-15);
    auto [r3, p3] = polar(C(3, -4));
    EXPECT_EQ(r3, 5.0);
    EXPECT_EQ(p3, std::atan2(-4.0, 3.0));
    // Unlike math_hypot, polar reports a modulus beyond the double range, about 2.4e308 here, as
    // an overflow error.
    EXPECT_TRUE(is_error(cmath_call("polar", C(1.7e308, 1.7e308)), overflow_error()));

    auto nan = cmath_call("isnan", C(kNaN, 0));
    ASSERT_TRUE(nan.ok());
    EXPECT_TRUE(nan.value().is(Kind::Bool) && nan.value().as_bool());
    auto not_nan = cmath_call("isnan", I(3));
    ASSERT_TRUE(not_nan.ok());
    EXPECT_FALSE(not_nan.value().as_bool());
}

// As for math: a typed call and the call by name give the same outcome,
// the type error that names the function included.
TEST(Cmath, TypedCallsAgreeWithCallsByName) {
    const std::pair<const char*, CmathFn> fns[] = {
        {"sqrt", CmathFn::Sqrt},   {"exp", CmathFn::Exp},     {"log", CmathFn::Log},     {"log10", CmathFn::Log10},
        {"sin", CmathFn::Sin},     {"cos", CmathFn::Cos},     {"tan", CmathFn::Tan},     {"asin", CmathFn::Asin},
        {"acos", CmathFn::Acos},   {"atan", CmathFn::Atan},   {"sinh", CmathFn::Sinh},   {"cosh", CmathFn::Cosh},
        {"tanh", CmathFn::Tanh},   {"asinh", CmathFn::Asinh}, {"acosh", CmathFn::Acosh}, {"atanh", CmathFn::Atanh},
        {"phase", CmathFn::Phase}, {"polar", CmathFn::Polar}, {"isnan", CmathFn::Isnan},
    };
    // Covers a point on a branch cut, an overflow, an infinity, plain real kinds and a string,
    // whose type error carries the function's name.
    const PyValue args[] = {C(0.5, -2.0), C(-1.0, 0.0), C(800.0, 1.0), C(kInf, 0.0),
                            F(-0.0),      I(-3),        Frac(1, 3),    S("x")};
    for (const auto& [name, fn] : fns) {
        for (const PyValue& x : args) {
            EXPECT_EQ(outcome(cmath_call(fn, x)), outcome(cmath_call(name, x))) << name << "(" << value_repr(x) << ")";
        }
    }
}

// math_call settles the argument before the name; cmath_call does it the other way round, so
// giving both the same order would change which error a doubly wrong call gets.
TEST(Cmath, NamesAndArguments) {
    EXPECT_TRUE(is_error(cmath_call("isnan", new_str("x")), type_error("unsupported operand for isnan")));
    EXPECT_TRUE(is_error(cmath_call("sqrt", new_list({})), type_error("unsupported operand for sqrt")));
    // The name is looked at first.
    EXPECT_TRUE(is_error(cmath_call("cbrt", new_str("x")), unsupported_error("cmath.cbrt")));
    EXPECT_TRUE(is_error(cmath_call("log2", I(1)), unsupported_error("cmath.log2")));
    EXPECT_TRUE(is_complex(cmath_call("sqrt", Frac(1, 4)), 0.5, 0.0));
    EXPECT_TRUE(is_complex(cmath_call("sqrt", Big(pow_ui(2, 100))), std::ldexp(1.0, 50), 0.0));
    // A BigInt beyond the float range is not a number here.
    EXPECT_TRUE(is_error(cmath_call("exp", Big(pow_ui(10, 400))), type_error("unsupported operand for exp")));
}

}  // namespace

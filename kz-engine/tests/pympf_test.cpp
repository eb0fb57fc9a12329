/*
 * Checks arithmetic, conversion, comparison and truth of multi-precision floats held in a PyValue.
 * Small builders make the operands from decimal text, doubles or fractions, and the answers of
 * mpf_binop go to two assertion helpers that tell its three outcomes apart: an empty optional, an
 * error, or a plain float. Many expected numbers sit right at a rounding boundary, so a change of
 * working precision or of the order of roundings shows up as a different double. The last test
 * repeats a power on two threads at once.
 */
#include "kz/pympf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

// d must not be zero. Canonicalizing brings the pair to lowest terms with a positive denominator,
// the form GMP's rational arithmetic and comparison rely on.
PyValue FracZ(const mpz_class& n, const mpz_class& d) {
    Rational r(n, d);
    r.canonicalize();
    return PyValue::from_rational(r);
}

// An Mpf holding a decimal integer, or a float exactly.
PyValue M(const char* decimal) { return new_mpf(mpf_text_convert(decimal, kMpfConvertBits)); }
// The optional is dereferenced unchecked, which holds because a float always converts here. The 53
// significant bits of a double fit in 64, so nothing is rounded.
PyValue Mf(double x) { return new_mpf(*value_to_mpf(F(x))); }

::testing::AssertionResult is_float(const std::optional<PyResult>& r, double want) {
    if (!r) return ::testing::AssertionFailure() << "not applicable";
    if (!r->ok()) return ::testing::AssertionFailure() << error_kind_debug(r->error());
    if (!r->value().is(Kind::Float)) return ::testing::AssertionFailure() << value_repr(r->value());
    const double got = r->value().as_float();
    // NaN equals nothing, itself included, so a wanted NaN needs its own test. Since 0.0 == -0.0
    // is true, the sign bits are compared as well; a result of -0.0 fails where 0.0 is wanted.
    if (std::isnan(want) ? std::isnan(got) : (got == want && std::signbit(got) == std::signbit(want)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

::testing::AssertionResult is_error(const std::optional<PyResult>& r, const ErrorKind& want) {
    if (!r) return ::testing::AssertionFailure() << "not applicable";
    if (r->ok()) return ::testing::AssertionFailure() << "got " << value_repr(r->value());
    if (r->error() == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error_kind_debug(r->error());
}

TEST(MpfBinop, ResultsAreFloatsAndOtherKindsAreRefused) {
    EXPECT_TRUE(is_float(mpf_binop(M("2"), I(3), "+"), 5.0));
    EXPECT_TRUE(is_float(mpf_binop(I(3), M("2"), "-"), 1.0));
    EXPECT_TRUE(is_float(mpf_binop(M("2"), Mf(0.25), "*"), 0.5));
    EXPECT_TRUE(is_float(mpf_binop(M("1"), FracZ(1, 4), "/"), 4.0));
    // 2^64 - 1 is exact at 64 bits, where a float would have rounded it.
    EXPECT_TRUE(is_float(mpf_binop(M("18446744073709551615"), F(18446744073709551616.0), "-"), -1.0));
    // 2^64 + 2049 is exact at 117 bits and rounds up to a float; rounded to 64
    // bits first it would be the tie 2^64 + 2048 and round down to 2^64.
    EXPECT_TRUE(is_float(mpf_binop(M("18446744073709551615"), I(2050), "+"), 18446744073709555712.0));

    // These look at the optional itself: it is empty when neither operand is an Mpf, and also when
    // the other operand is complex. A str or None beside an Mpf instead fills the optional with a
    // type error naming the operator.
    EXPECT_FALSE(mpf_binop(I(1), F(2.0), "+"));
    EXPECT_FALSE(mpf_binop(M("1"), PyValue::from_complex(1, 1), "+"));
    EXPECT_FALSE(mpf_binop(PyValue::from_complex(1, 1), M("1"), "**"));
    EXPECT_TRUE(is_error(mpf_binop(M("1"), new_str("a"), "+"), type_error("unsupported operand type(s) for +")));
    EXPECT_TRUE(is_error(mpf_binop(PyValue::none(), M("1"), "**"), type_error("unsupported operand type(s) for **")));
}

TEST(MpfBinop, DivisionByZero) {
    EXPECT_TRUE(is_error(mpf_binop(M("5"), I(0), "/"), zero_division_error()));
    EXPECT_TRUE(is_error(mpf_binop(M("0"), M("0"), "/"), zero_division_error()));
    // The zero divisor is looked at before NaN can spread: NaN / -0.0 is an error, while 5 / NaN
    // below is NaN.
    EXPECT_TRUE(is_error(mpf_binop(Mf(kNaN), F(-0.0), "/"), zero_division_error()));
    EXPECT_TRUE(is_float(mpf_binop(M("5"), F(kNaN), "/"), kNaN));
    EXPECT_TRUE(is_float(mpf_binop(M("5"), F(kInf), "/"), 0.0));
    EXPECT_TRUE(is_float(mpf_binop(M("5"), M("2"), "/"), 2.5));
}

TEST(MpfBinop, Powers) {
    struct Case {
        PyValue base;
        PyValue exponent;
        double want;
    };
    // A zero base gives 0.0 even for a NaN exponent, and an exponent of 0 gives 1.0 even for a NaN
    // base. 2 ** -1074 is the smallest subnormal double, so the result must not be flushed to
    // zero. 2 ** 999999999 overflows to infinity, and the odd exponent keeps the minus sign for
    // the base -2.
    const Case ok[] = {
        {M("0"), I(0), 1.0},
        {M("0"), F(0.5), 0.0},
        {M("0"), F(kNaN), 0.0},
        {M("0"), F(kInf), 0.0},
        {Mf(-0.0), F(0.5), 0.0},
        {M("-2"), I(3), -8.0},
        {M("-2"), I(-2), 0.25},
        {M("2"), F(0.5), std::sqrt(2.0)},
        {M("2"), I(-1074), 5e-324},
        {M("2"), I(999999999), kInf},
        {M("-2"), I(999999999), -kInf},
        {F(0.5), M("3"), 0.125},
        {Mf(kInf), F(-0.5), 0.0},
        {Mf(kNaN), F(0.5), kNaN},
        {Mf(kNaN), I(0), 1.0},
    };
    for (const auto& c : ok)
        EXPECT_TRUE(is_float(mpf_binop(c.base, c.exponent, "**"), c.want))
            << value_repr(c.base) << " ** " << value_repr(c.exponent);

    for (const auto& e : {I(-1), F(-0.5), F(-kInf)})
        EXPECT_TRUE(is_error(mpf_binop(M("0"), e, "**"), zero_division_error())) << value_repr(e);
    const ErrorKind complex_power = unsupported_error("a complex power (mpc) of a negative mpf");
    EXPECT_TRUE(is_error(mpf_binop(M("-8"), F(0.5), "**"), complex_power));
    // The exponent 999999999 still gives -inf in the table above, but one more is refused for a
    // negative base, although 1000000000 is a whole, even number. These two rows pin where integer
    // treatment of the exponent ends.
    EXPECT_TRUE(is_error(mpf_binop(M("-2"), I(1000000000), "**"), complex_power));
    EXPECT_TRUE(is_error(mpf_binop(Mf(-kInf), F(kNaN), "**"), complex_power));
}

TEST(ValueToMpf, ConvertsAt64BitsTiesToEven) {
    // 2^70 + 1 and 2^70 + 64 (a tie) round to 2^70; 2^70 + 192 (a tie next to
    // an odd mantissa) rounds up to 2^70 + 256.
    const PyValue base = new_mpf(*value_to_mpf(Big(pow2(70))));
    // From 2^70 up to 2^71, neighbouring 64-bit values are 2^(70-63) = 128 apart, so adding 64
    // lands halfway and adding 192 lands halfway between +128 and +256.
    EXPECT_EQ(mpf_cmp(new_mpf(*value_to_mpf(Big(pow2(70) + 1))), base), PartialOrdering::Equal);
    EXPECT_EQ(mpf_cmp(new_mpf(*value_to_mpf(Big(pow2(70) + 64))), base), PartialOrdering::Equal);
    EXPECT_EQ(mpf_cmp(new_mpf(*value_to_mpf(Big(pow2(70) + 192))), Big(pow2(70) + 256)), PartialOrdering::Equal);
    // The text is 2^70 + 1 in decimal, so parsing has to round just as the integer path does, and
    // symmetrically for the negative.
    EXPECT_EQ(mpf_cmp(M("1180591620717411303425"), Big(pow2(70))), PartialOrdering::Equal);
    EXPECT_EQ(mpf_cmp(M("-1180591620717411303425"), Big(-pow2(70))), PartialOrdering::Equal);

    // A Fraction rounds numerator and denominator first: 1 / (2^64 + 1) has
    // its denominator rounded to 2^64 and becomes exactly 2^-64.
    const PyValue q = new_mpf(*value_to_mpf(FracZ(1, pow2(64) + 1)));
    // Rounding the exact quotient once would give the 64-bit neighbour just below, 2^-64 * (1 -
    // 2^-64). Equality therefore holds only if the denominator is rounded before the division.
    EXPECT_EQ(mpf_cmp(q, F(std::ldexp(1.0, -64))), PartialOrdering::Equal);

    // Only an optional minus and digits get through in these tests; other text yields NaN instead
    // of an error. "1.5", "1e3" and "@inf@" are forms MPFR's own reader would take, so they must
    // be turned away before it sees them.
    for (const char* bad : {"", "-", "1.5", "1e3", " 12", "@inf@"})
        EXPECT_TRUE(mpfr_nan_p(mpf_text_convert(bad, kMpfConvertBits).get())) << bad;

    EXPECT_FALSE(value_to_mpf(new_str("1")));
    EXPECT_FALSE(value_to_mpf(PyValue::from_complex(1, 0)));
    EXPECT_FALSE(value_to_mpf(PyValue::none()));
}

// The precision must be wide enough for the integer and the extra bit together, or the sum is
// rounded before the conversion under test. For 2^53 + 1 plus 2^-60 that takes 114 bits, hence the
// 117 passed below.
double float_of_mpf(mpfr_prec_t bits, const char* integer, long exp2, long extra_bit = 0) {
    // integer * 2^exp2, plus 2^extra_bit when extra_bit is not 0.
    MpfNumber x(bits);
    mpfr_set_str(x.get(), integer, 10, MPFR_RNDN);
    mpfr_mul_2si(x.get(), x.get(), exp2, MPFR_RNDN);
    if (extra_bit != 0) {
        MpfNumber e(bits);
        mpfr_set_ui_2exp(e.get(), 1, extra_bit, MPFR_RNDN);
        mpfr_add(x.get(), x.get(), e.get(), MPFR_RNDN);
    }
    return mpf_to_float(x.get());
}

TEST(MpfToFloat, RoundsTheTopWordThenScales) {
    // 54 significant bits ending in 1: ties go to the even 53-bit value.
    EXPECT_EQ(float_of_mpf(64, "9007199254740993", 0), 9007199254740992.0);
    // 2^53 + 3 is halfway between 2^53 + 2 and 2^53 + 4; the latter has the even mantissa.
    EXPECT_EQ(float_of_mpf(64, "9007199254740995", 0), 9007199254740996.0);
    // A lower word that is not zero breaks the tie upwards.
    EXPECT_EQ(float_of_mpf(117, "9007199254740993", 0, -60), 9007199254740994.0);
    // Rounding up may carry into a new power of two.
    EXPECT_EQ(float_of_mpf(64, "18446744073709551615", 0), 18446744073709551616.0);
    // Half the smallest subnormal and a little more: the 53-bit rounding drops
    // the little, and the subnormal rounding then ties to zero.
    EXPECT_EQ(float_of_mpf(64, "1", -1075, -1135), 0.0);
    // 3 * 2^-1076 is three quarters of the smallest subnormal, so it rounds up to it.
    EXPECT_EQ(float_of_mpf(64, "3", -1076), 5e-324);
    EXPECT_EQ(float_of_mpf(64, "1", 1024), kInf);
    EXPECT_EQ(float_of_mpf(64, "-1", 1024), -kInf);
    // Zeros lose their sign.
    MpfNumber z(64);
    mpfr_set_zero(z.get(), -1);
    EXPECT_FALSE(std::signbit(mpf_to_float(z.get())));
    MpfNumber n(64);
    mpfr_set_nan(n.get());
    EXPECT_TRUE(std::isnan(mpf_to_float(n.get())));
}

TEST(MpfValues, OrderEqualityTruthAndText) {
    const PyValue one = M("1");
    for (const auto& v : {I(1), F(1.0), PyValue::from_bool(true), FracZ(1, 1), M("1")})
        EXPECT_TRUE(value_eq(one, v)) << value_repr(v);
    EXPECT_FALSE(value_eq(one, PyValue::from_complex(1, 0)));
    EXPECT_FALSE(value_eq(one, new_str("1")));
    // 2^2000 is beyond the range of a double; compared as doubles, both sides would be -inf and
    // come out equal.
    EXPECT_EQ(mpf_cmp(Mf(-kInf), Big(-pow2(2000))), PartialOrdering::Less);
    EXPECT_EQ(mpf_cmp(Mf(kInf), Mf(kInf)), PartialOrdering::Equal);
    EXPECT_EQ(mpf_cmp(Mf(0.0), F(-0.0)), PartialOrdering::Equal);
    EXPECT_EQ(mpf_cmp(Mf(kNaN), Mf(kNaN)), PartialOrdering::Unordered);
    // A kind that has no order with numbers gives the same Unordered as NaN does.
    EXPECT_EQ(mpf_cmp(one, new_list({})), PartialOrdering::Unordered);
    EXPECT_EQ(mpf_cmp(M("2"), FracZ(3, 2)), PartialOrdering::Greater);

    EXPECT_FALSE(value_truthy(M("0")));
    EXPECT_FALSE(value_truthy(Mf(-0.0)));
    EXPECT_TRUE(value_truthy(Mf(kNaN)));
    EXPECT_TRUE(value_truthy(Mf(-kInf)));

    EXPECT_EQ(value_repr(Mf(0.5)), "mpf('0.5')");
    auto f = value_to_float(M("-12345678901234567890"));
    ASSERT_TRUE(f.ok());
    // The integer needs exactly 64 bits, so the Mpf holds it unrounded and the single rounding
    // happens on the way to double, as it does for the literal.
    EXPECT_EQ(f.value(), -12345678901234567890.0);
    // Copies share the payload; the number lives as long as a holder does.
    PyValue copy;
    {
        const PyValue tmp = Mf(2.5);
        copy = tmp;
    }
    EXPECT_EQ(mpf_value_to_float(copy), 2.5);
}

TEST(MpfConsts, EachThreadHasItsOwn) {
    double results[2] = {0, 0};
    auto work = [](double* out) {
        MpfConsts::current();
        auto r = mpf_binop(M("3"), F(0.5), "**");
        *out = r && r->ok() ? r->value().as_float() : -1;
    };
    // Each thread writes its own slot and both are joined before the slots are read, so no lock is
    // needed. A missing or failed result leaves -1, which cannot equal the square root of 3.
    std::thread a(work, &results[0]);
    std::thread b(work, &results[1]);
    a.join();
    b.join();
    EXPECT_EQ(results[0], std::sqrt(3.0));
    EXPECT_EQ(results[1], std::sqrt(3.0));
    EXPECT_EQ(&MpfConsts::current(), &MpfConsts::current());
}

}  // namespace

/*
 * Compares number-to-text conversions with exact expected strings: shortest round-trip floats,
 * floats cut to a number of significant digits, big integers and the parts of a complex number.
 * The tables pair an input with its text, and a loop prints that text on a mismatch. The cases sit
 * at the edges where the layout changes: exponent form, ties, signed zero, infinities, NaN and the
 * digit limit.
 */
#include "kz/num.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kz::float_repr;
using kz::number_text;

struct FloatCase {
    double x;
    const char* text;
};

TEST(FloatRepr, LaysOutShortestDigitsLikeRepr) {
    // Plain notation runs from 0.0001 up to just below 1e16; outside that range the exponent form
    // takes over, with at least two exponent digits. Negative zero keeps its sign, but NaN never
    // shows one.
    const FloatCase cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {9007199254740992.0, "9007199254740992.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.2e-5, "1.2e-05"},
        {0.0001, "0.0001"},
        {-0.0125, "-0.0125"},
        {1e300 * 10, "1e+301"},
        {5e-324, "5e-324"},
        {-1.2345e100, "-1.2345e+100"},
        {123.456, "123.456"},
        {100.0, "100.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(float_repr(c.x), c.text) << c.text;
}

struct DigitsCase {
    int n;
    double x;
    const char* text;
};

TEST(NumberText, FollowsPercentGWithTiesToEvenOnTheExactValue) {
    // Ties are judged on the exact binary value: 12345 at four digits lies midway between 1234 and
    // 1235 and goes to the even 1234. Exponent form starts when the decimal exponent reaches the
    // digit count, so 1000 at three digits is 1e+03. A count of 0 acts as 1.
    const DigitsCase cases[] = {
        {4, 0.0, "0"},
        {4, -0.0, "-0"},
        {4, 1234.5, "1234"},
        {4, 12345, "1.234e+04"},
        {4, 0.0001, "0.0001"},
        {4, 0.00001, "1e-05"},
        {4, 1.0, "1"},
        {4, 0.01250, "0.0125"},
        {4, 12.5, "12.5"},
        {4, 100.0, "100"},
        {4, 3.14159, "3.142"},
        {3, 123456, "1.23e+05"},
        {3, 0.00001234, "1.23e-05"},
        {3, 1000, "1e+03"},
        {1, 2.5, "2"},
        {2, 0.125, "0.12"},
        {0, 7.6, "8"},
        {12, 0.1 + 0.2, "0.3"},
        {17, 0.1, "0.10000000000000001"},
        {4, -2.5e-7, "-2.5e-07"},
        {4, std::numeric_limits<double>::infinity(), "inf"},
        {4, std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.n, c.x), c.text) << c.n << " " << c.text;
}

TEST(NumberText, HugeDigitCountsWork) {
    // The expected length of 57 is the 55 digits plus the leading "0.".
    std::string t = number_text(65536, 0.1);
    EXPECT_EQ(t.substr(0, 20), "0.100000000000000005");
    // The exact binary value of 0.1 has 55 significant digits; the rest are
    // trailing zeros, which %g drops.
    EXPECT_EQ(t.size(), 57u);
}

TEST(BigIntText, StopsAt4300Digits) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, 4299);
    auto ok = kz::bigint_to_text(p);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().size(), 4300u);
    // The minus sign does not count toward the limit, only toward the length.
    auto neg = kz::bigint_to_text(-p);
    ASSERT_TRUE(neg.ok());
    EXPECT_EQ(neg.value().size(), 4301u);

    // One more factor of ten gives 4301 digits, the first length refused.
    mpz_class q = p * 10;
    auto refused = kz::bigint_to_text(q);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, kz::ErrorKind::Value);
    EXPECT_EQ(refused.error().message,
              "Exceeds the limit (4300 digits) for integer string conversion; use sys.set_int_max_str_digits() to "
              "increase the limit");
    // Far beyond the limit: refused from the bit length alone.
    EXPECT_FALSE(kz::bigint_to_text(mpz_class(1) << 100000).ok());
    // Largest 4300-digit number, within the band that needs counting.
    EXPECT_TRUE(kz::bigint_to_text(q - 1).ok());
}

TEST(ComplexPartText, DropsTheFinalPointZero) {
    EXPECT_EQ(kz::complex_part_text(3.0), "3");
    EXPECT_EQ(kz::complex_part_text(1e16), "1e+16");
    EXPECT_EQ(kz::complex_part_text(-0.0), "-0");
    EXPECT_EQ(kz::complex_part_text(2.5), "2.5");
    EXPECT_EQ(kz::complex_part_text(std::numeric_limits<double>::infinity()), "inf");
}

}  // namespace

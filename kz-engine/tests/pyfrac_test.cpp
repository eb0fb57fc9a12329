/*
 * Checks the two ways a fraction is made: parse_fraction reads one from text, and fraction_call
 * builds one from a list of argument values. Both results pass through a show overload that turns
 * success or error into one string, so the tests compare plain text and pin the error wording
 * along with the numbers.
 */
#include "kz/pyfrac.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

std::string show(const Result<Rational>& r) {
    if (!r.ok()) return error_kind_debug(r.error());
    return r.value().get_str();
}
// The kind is part of the text, so an Int 5 shows as "? 5" and cannot pass for a Fraction 5.
std::string show(const PyResult& r) {
    if (!r.ok()) return error_kind_debug(r.error());
    return (r.value().is(Kind::Fraction) ? "Fraction " : "? ") + value_str(r.value());
}

// The caller supplies the quotes, and surrounding spaces stay inside them: the message repeats the
// text as given, untrimmed.
std::string malformed(const std::string& quoted) { return "Value(\"Invalid literal for Fraction: " + quoted + "\")"; }

// The limit of 100000 applies to the exponent left after the decimals are counted in: "-1.25E+1"
// is -125 * 10^-1, or -25/2, and "0.1e-100000" ends at -100001 and is refused. A zero mantissa
// does not lift the limit. An exponent that does not fit 64 bits makes the text malformed instead.
TEST(Fractions, ParseFractionTexts) {
    const std::string beyond = "Unsupported(\"a decimal exponent beyond 100000\")";
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"3/4", "3/4"},
        {" 3/4 ", "3/4"},
        {"+3/4", "3/4"},
        {"-6/8", "-3/4"},
        {"007/014", "1/2"},
        {"1/0", "ZeroDivision"},
        {"0/0", "ZeroDivision"},
        {"-0/00", "ZeroDivision"},
        {"3/-4", malformed("'3/-4'")},
        {"3 /4", malformed("'3 /4'")},
        {"1/2/3", malformed("'1/2/3'")},
        {"/4", malformed("'/4'")},
        {"3/", malformed("'3/'")},
        {"1.5/2", malformed("'1.5/2'")},
        {"1.5e3", "1500"},
        {".5", "1/2"},
        {"5.", "5"},
        {"-0", "0"},
        {"2.50", "5/2"},
        {"1e-3", "1/1000"},
        {"-1.25E+1", "-25/2"},
        {"0.000", "0"},
        {"1e100000", "1" + std::string(100000, '0')},
        {"1e100001", beyond},
        {"0e100001", beyond},
        {"0.1e-100000", beyond},
        {"1e-9223372036854775808", beyond},
        {"1e99999999999999999999", malformed("'1e99999999999999999999'")},
        {"inf", malformed("'inf'")},
        {"nan", malformed("'nan'")},
        {"1_000", malformed("'1_000'")},
        {"1e", malformed("'1e'")},
        {"1e+", malformed("'1e+'")},
        {"e5", malformed("'e5'")},
        {".", malformed("'.'")},
        {".e1", malformed("'.e1'")},
        {"+", malformed("'+'")},
        {"--1", malformed("'--1'")},
        {"1.2.3", malformed("'1.2.3'")},
        {"", malformed("''")},
        {"   ", malformed("'   '")},
        {" 1 2 ", malformed("' 1 2 '")},
    };
    for (const auto& c : cases) EXPECT_EQ(show(parse_fraction(c.text)), c.expected) << c.text;

    // The exponent bound applies after the fraction digits are taken off.
    auto r = parse_fraction("1.5e100001");
    ASSERT_TRUE(r.ok());
    // The written exponent is one over the limit and the single decimal brings it back, so the
    // value is 15 * 10^100000.
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, 100000);
    EXPECT_EQ(r.value(), Rational(mpz_class(15) * p));
}

TEST(Fractions, FractionCall) {
    auto call = [](std::vector<PyValue> args) { return show(fraction_call(args)); };
    EXPECT_EQ(call({F(0.5)}), "Fraction 1/2");
    // A float is taken at its exact binary value, which for 0.1 is not 1/10.
    EXPECT_EQ(call({F(0.1)}), "Fraction 3602879701896397/36028797018963968");  // the denominator is 2^55
    EXPECT_EQ(call({F(-0.0)}), "Fraction 0");
    EXPECT_EQ(call({F(std::numeric_limits<double>::quiet_NaN())}), "Value(\"cannot convert NaN to integer ratio\")");
    EXPECT_EQ(call({F(-std::numeric_limits<double>::infinity())}), "Overflow");
    EXPECT_EQ(call({S(" -6/8 ")}), "Fraction -3/4");
    EXPECT_EQ(call({S("x")}), malformed("'x'"));
    EXPECT_EQ(call({PyValue::from_bool(true)}), "Fraction 1");
    EXPECT_EQ(call({PyValue::from_bigint(mpz_class(1) << 70)}), "Fraction 1180591620717411303424");
    EXPECT_EQ(call({Frac(2, 4)}), "Fraction 1/2");
    EXPECT_EQ(call({PyValue::none()}), "Type(\"argument should be a string or a Rational instance\")");
    EXPECT_EQ(call({PyValue::from_complex(1, 0)}), "Type(\"argument should be a string or a Rational instance\")");

    // Two arguments divide, and the sign ends up on the numerator: 6 / -4 is -3/2.
    EXPECT_EQ(call({I(6), I(-4)}), "Fraction -3/2");
    EXPECT_EQ(call({Frac(1, 2), I(3)}), "Fraction 1/6");
    EXPECT_EQ(call({I(1), Frac(2, 3)}), "Fraction 3/2");
    EXPECT_EQ(call({I(1), I(0)}), "ZeroDivision");
    EXPECT_EQ(call({I(0), Frac(0, 1)}), "ZeroDivision");
    // A float or string that is fine alone is refused in a pair, even the whole number 2.0.
    EXPECT_EQ(call({F(2.0), I(1)}), "Type(\"unsupported operand for Fraction\")");
    EXPECT_EQ(call({I(1), F(2.0)}), "Type(\"unsupported operand for Fraction\")");
    EXPECT_EQ(call({I(1), S("2")}), "Type(\"unsupported operand for Fraction\")");
    // With three or more arguments only the first counts.
    EXPECT_EQ(call({I(5), I(0), I(0)}), "Fraction 5");
}

}  // namespace

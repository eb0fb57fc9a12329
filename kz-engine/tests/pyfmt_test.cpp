/*
 * Pins down the text format_value gives for a value and a Python-style format spec, and the errors
 * it returns in place of text. Tables of value, spec and wanted text go through expect_texts,
 * while refused pairs go through expect_error, which compares the whole ErrorKind and so fixes the
 * message wording too. Further down, parse_format_spec is read field by field, and the grouping
 * and padding helpers are called directly. The tests share no mutable state, so they can run alone
 * or in any order.
 */
#include "kz/pyfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

struct Case {
    PyValue v;
    const char* spec;
    const char* want;
};

// Failures are non-fatal, so one wrong row does not hide the rows after it. A row whose call fails
// is reported with its error kind and skipped, because there is no text to compare then.
void expect_texts(std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        auto r = format_value(c.v, c.spec);
        if (!r.ok()) {
            ADD_FAILURE() << value_repr(c.v) << " '" << c.spec << "': " << error_kind_debug(r.error());
            continue;
        }
        EXPECT_EQ(r.value(), c.want) << value_repr(c.v) << " '" << c.spec << "'";
    }
}

void expect_error(const PyValue& v, const char* spec, const ErrorKind& want) {
    auto r = format_value(v, spec);
    if (r.ok()) {
        ADD_FAILURE() << value_repr(v) << " '" << spec << "' gave " << r.value();
        return;
    }
    EXPECT_EQ(r.error(), want) << value_repr(v) << " '" << spec << "': " << error_kind_debug(r.error());
}

TEST(FormatValue, EmptySpecIsTheStrText) {
    const PyValue values[] = {
        I(-7),
        B(true),
        F(0.1),
        F(1e16),
        F(-0.0),
        C(1, 2),
        C(0, -1),
        Frac(3, 4),
        Frac(4, 1),
        new_str("text"),
        PyValue::none(),
        new_list({I(1), F(2.5)}),
        Big(pow_ui(10, 30)),
    };
    for (const auto& v : values) {
        auto r = format_value(v, "");
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), value_str(v));
    }
    // 10^4300 has 4301 digits, one more than the limit.
    expect_error(Big(pow_ui(10, 4300)), "",
                 value_error("Exceeds the limit (4300 digits) for integer string conversion; use "
                             "sys.set_int_max_str_digits() to increase the limit"));
}

// Scientific form starts when the decimal exponent reaches the precision or drops below -4:
// 123456789012 has exponent 11 and stays plain, 1234567890123 has exponent 12 and does not.
// Integers take the same route, so 10^20 + 1 loses its last digit and prints as 1e+20.
TEST(FormatValue, TwelveSignificantDigits) {
    expect_texts({
        {F(0.1 + 0.2), ".12g", "0.3"},
        {F(1.0 / 3.0), ".12g", "0.333333333333"},
        {F(123456789012.0), ".12g", "123456789012"},
        {F(1234567890123.0), ".12g", "1.23456789012e+12"},
        {F(1e-5), ".12g", "1e-05"},
        {F(2.0), ".12g", "2"},
        {F(-kInf), ".12g", "-inf"},
        {F(kNaN), ".12g", "nan"},
        {I(5), ".12g", "5"},
        {B(false), ".12g", "0"},
        {Big(pow_ui(10, 20) + 1), ".12g", "1e+20"},
        {Frac(1, 3), ".12g", "0.333333333333"},
        {C(0.1 + 0.2, -1.0 / 3.0), ".12g", "0.3-0.333333333333j"},
    });
    // 10^400 is past the largest double, about 1.8e308.
    expect_error(Big(pow_ui(10, 400)), ".12g", overflow_error());
    expect_error(new_str("a"), ".12g", unsupported_error("format spec .12g for this value"));
    expect_error(PyValue::none(), "d", unsupported_error("format spec d for this value"));
}

// Width counts the sign: -3.14159 with "+010.2f" is the sign, five zeros and 3.14, ten characters
// together. Centring puts the odd fill character on the right, so 3.5 in width 8 gets two before
// and three after.
TEST(FormatValue, FloatWidthsSignsAndAlignment) {
    expect_texts({
        {F(3.14159), "10.2f", "      3.14"},
        {F(-3.14159), "+010.2f", "-000003.14"},
        {F(3.14159), "+010.2f", "+000003.14"},
        {F(3.5), "<8.1f", "3.5     "},
        {F(3.5), "*^9.1f", "***3.5***"},
        {F(3.5), "*^8.1f", "**3.5***"},
        {F(-3.5), "*=8.1f", "-****3.5"},
        {F(2.5), " .1f", " 2.5"},
        {F(-2.5), " .1f", "-2.5"},
        {F(-3.5), "08", "-00003.5"},
        {F(1.5), "-.2f", "1.50"},
        {F(1.5), "#.2f", "1.50"},
        {F(1.5), "z.2f", "1.50"},
        {F(-0.0), ".1f", "-0.0"},
        {F(-0.001), ".2f", "-0.00"},
        // The fill counts as one character whatever its bytes.
        {F(1.5), "\xE2\x82\xAC>5",
         "\xE2\x82\xAC\xE2\x82\xAC"
         "1.5"},
    });
}

// The .0f and .2f rows use 2.5, 3.5 and 0.125, which a double holds exactly, so they are true ties
// and go to the even digit: 2, 4 and 0.12. The "?" type shows twelve significant digits even when
// a precision is given.
TEST(FormatValue, FloatPresentationTypes) {
    expect_texts({
        {F(1234567.891), ",.2f", "1,234,567.89"},
        {F(-1234567.891), ",.2f", "-1,234,567.89"},
        {F(1234567.891), "_.2f", "1234567.89"},
        {F(1234567.0), ",", "1,234,567"},
        {F(1e16), ",", "1e+16"},
        {F(1234.5), "e", "1.234500e+03"},
        {F(1234.5), "E", "1.234500e+03"},
        {F(0.00012), ".2e", "1.20e-04"},
        {F(1234.5), ".0e", "1e+03"},
        {F(kInf), "f", "inf"},
        {F(kInf), "F", "inf"},
        {F(kNaN), "+e", "+nan"},
        {F(kInf), "+", "+inf"},
        {F(0.125), ".1%", "12.5%"},
        {F(2.5), ".0f", "2"},
        {F(3.5), ".0f", "4"},
        {F(0.125), ".2f", "0.12"},
        {F(1234.5), "g", "1234.5"},
        {F(1234567.0), "G", "1.23457e+06"},
        {F(2.5), "d", "2.5"},
        {F(2.5), "x", "2.5"},
        {F(1.0 / 3.0), "?", "0.333333333333"},
        {F(1.0 / 3.0), ".3?", "0.333333333333"},
        {I(5), ".2f", "5.00"},
        {I(-5), "e", "-5.000000e+00"},
        {I(1234567), ",.1f", "1,234,567.0"},
    });
}

// When the strict parser rejects a spec, format_value still answers from the parts it can read. A
// precision that is not a plain number falls back to six decimals under f, as ".-1f" does, while
// ".+1f" counts as precision 1. With "10.2fx" both width and precision drop out.
TEST(FormatValue, SpecsThatDoNotParseAreReadLeniently) {
    expect_texts({
        {I(5), "abc", "5.0"},
        {F(5.0), "abc", "5.0"},
        {F(3.14159), "2000000.2f", "3.141590"},
        {F(3.14159), "10.2fx", "3.14159"},
        {F(1234.5678), "+,.2.f", "+1,234.567800"},
        {F(1234.5678), ",.+1f", "1,234.6"},
        {F(1234.5678), ".-1f", "1234.567800"},
        {F(2.5), "+.", "+2.5"},
        {F(1.0 / 3.0), ".99999999999999999999f", "0.333333"},
    });
}

// Groups are three digits for decimal and four for hexadecimal and binary, so 1 << 20, which is
// 0x100000, prints as 10_0000. The 0x prefix counts towards the width: "#010x" leaves eight places
// for ff.
TEST(FormatValue, IntegerTypes) {
    expect_texts({
        {I(255), "#010x", "0x000000ff"},
        {I(255), "X", "FF"},
        {I(255), "#X", "0XFF"},
        {I(-255), "#b", "-0b11111111"},
        {I(8), "#o", "0o10"},
        {I(-42), "08", "-0000042"},
        {I(42), "+", "+42"},
        {I(42), " d", " 42"},
        {I(1 << 20), "_x", "10_0000"},
        {I(255), "_b", "1111_1111"},
        {I(1234567), ",", "1,234,567"},
        {I(-1234567), "_d", "-1_234_567"},
        {I(1234567), "n", "1234567"},
        {I(42), "*^7", "**42***"},
        {I(42), "<5", "42   "},
        {I(65), "c", "A"},
        {I(0x20AC), "^3c", " \xE2\x82\xAC "},
        {B(true), "d", "1"},
        {B(true), "05", "00001"},
        {Big(-pow_ui(2, 64)), "x", "-10000000000000000"},
        {Big(pow_ui(10, 20)), ",", "100,000,000,000,000,000,000"},
        {Big(-pow_ui(10, 20)), ",d", "-100,000,000,000,000,000,000"},
        {Big(pow_ui(10, 20)), "+_", "+100_000_000_000_000_000_000"},
    });
    expect_error(I(255), ",x", value_error("Cannot specify ',' with 'x'."));
    expect_error(I(5), ".2d", value_error("Precision not allowed in integer format specifier"));
    expect_error(I(5), ".2", value_error("Precision not allowed in integer format specifier"));
    // The three codes below are a negative number, the first surrogate and the first value past
    // 0x10FFFF.
    const ErrorKind range = value_error("%c arg not in range(0x110000)");
    expect_error(I(-1), "c", range);
    expect_error(I(0xD800), "c", range);
    expect_error(I(0x110000), "c", range);
    // The digit limit holds for the decimal types only.
    const PyValue huge = Big(pow_ui(10, 4300));
    expect_error(huge, "+d",
                 value_error("Exceeds the limit (4300 digits) for integer string conversion; use "
                             "sys.set_int_max_str_digits() to increase the limit"));
    auto hex = format_value(huge, "x");
    ASSERT_TRUE(hex.ok());
    EXPECT_EQ(hex.value(), huge.bigint().get_str(16));
}

// The .Nf form works on the exact ratio, so ties are decided on the true value: 1/8 is 0.125 and
// gives 0.12, 3/8 is 0.375 and gives 0.38. The sign survives rounding to zero, as -1/1000 shows.
TEST(FormatValue, FractionsRoundExactlyHalfToEven) {
    expect_texts({
        {Frac(1, 3), ".2f", "0.33"},
        {Frac(2, 3), ".2f", "0.67"},
        {Frac(5, 2), ".0f", "2"},
        {Frac(7, 2), ".0f", "4"},
        {Frac(-5, 2), ".0f", "-2"},
        {Frac(1, 8), ".2f", "0.12"},
        {Frac(3, 8), ".2f", "0.38"},
        {Frac(-1, 1000), ".2f", "-0.00"},
        {Frac(1, 1000), ".5f", "0.00100"},
        {Frac(123, 1), ".1f", "123.0"},
        {Frac(1, 3), ".+2f", "0.33"},
        // Any other spec formats the fraction as a float.
        {Frac(1, 3), "10.2f", "      0.33"},
        {Frac(1, 3), ".f", "0.333333"},
        {Frac(1, 2), "e", "5.000000e-01"},
    });
    // Exact where the float is not: 1/3 with 20 digits.
    expect_texts({{Frac(1, 3), ".20f", "0.33333333333333333333"}});
}

// Each part is formatted with the whole spec, width included. In "6.1f" the joining plus stands
// outside the six columns of the imaginary part. Brackets come with the empty spec, which gives
// the str text.
TEST(FormatValue, ComplexPartsAreFormattedSeparately) {
    expect_texts({
        {C(1, 2), ".1f", "1.0+2.0j"},
        {C(1, -2), ".1f", "1.0-2.0j"},
        {C(1, 2), "6.1f", "   1.0+   2.0j"},
        {C(-0.0, kNaN), "e", "-0.000000e+00+nanj"},
        {C(1, 2), "", "(1+2j)"},
    });
    // The imaginary part's sign is written once: after a "+" option, for a
    // negative part inside its padding, and as "+" where the option is " ".
    expect_texts({
        {C(1, 2), "+", "+1+2j"},
        {C(1, -2), "+", "+1-2j"},
        {C(-1, 2), "+.1f", "-1.0+2.0j"},
        {C(1, 2), "+e", "+1.000000e+00+2.000000e+00j"},
        {C(1, 2), " .1f", " 1.0+2.0j"},
        {C(1, -2), " .1f", " 1.0-2.0j"},
        {C(1, -2), "6.1f", "   1.0  -2.0j"},
        {C(1, 2), "+6.1f", "  +1.0  +2.0j"},
        {C(1, 2), "*<+6.1f", "+1.0**+2.0**j"},
        {C(1, kNaN), "+", "+1+nanj"},
    });
}

TEST(FormatSpec, ReadsEveryFieldInOrder) {
    auto s = parse_format_spec("*<+z#012_.3e");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fill, "*");
    EXPECT_EQ(s->align, '<');
    EXPECT_EQ(s->sign, '+');
    EXPECT_TRUE(s->alternate);
    // With an explicit alignment the zero flag is recorded but changes neither fill nor alignment.
    // The digit is not part of the width either, which reads as 12.
    EXPECT_TRUE(s->zero);
    EXPECT_EQ(s->width, 12u);
    EXPECT_EQ(s->grouping, '_');
    EXPECT_EQ(s->precision, 3u);
    EXPECT_EQ(s->type, "e");

    // The zero flag becomes fill '0' and alignment '=' only without an alignment.
    auto z = parse_format_spec("08");
    ASSERT_TRUE(z);
    EXPECT_EQ(z->fill, "0");
    EXPECT_EQ(z->align, '=');
    auto za = parse_format_spec(">08");
    ASSERT_TRUE(za);
    EXPECT_EQ(za->fill, " ");
    EXPECT_EQ(za->align, '>');

    // 1048576, which is 2^20, is the largest width accepted. The twenty nines exceed 64 bits, and
    // a point needs digits after it.
    EXPECT_TRUE(parse_format_spec("1048576"));
    for (const char* bad : {"1048577", "99999999999999999999", ".", ".f", "10.2fx", ".99999999999999999999"})
        EXPECT_FALSE(parse_format_spec(bad)) << bad;
    auto wide = format_value(I(1), "1048576");
    ASSERT_TRUE(wide.ok());
    EXPECT_EQ(wide.value().size(), 1048576u);
    // A width beyond the limit is read leniently: no padding at all.
    expect_texts({{I(1), "1048577", "1"}});
}

TEST(FormatValue, HugePrecisionsAreRefusedBeforeAnyWork) {
    const ErrorKind too_big = value_error("precision too big");
    // The digit 1, the point and 65535 decimals make 65537 characters.
    auto wide = format_value(F(1.0), ".65535f");
    ASSERT_TRUE(wide.ok());
    EXPECT_EQ(wide.value().size(), 65537u);
    // The g type counts significant digits, and its bound is one higher than for f, e and %: 65536
    // passes and 65537 is refused.
    auto digits = format_value(F(0.1), ".65536g");
    ASSERT_TRUE(digits.ok());
    expect_error(F(1.0), ".65536f", too_big);
    expect_error(F(1.0), ".65536e", too_big);
    expect_error(F(1.0), ".65536%", too_big);
    expect_error(F(1.0), ".65537g", too_big);
    // 2^64 - 1 still fits 64 bits, so this precision is read and refused for its size, whereas one
    // of twenty nines does not parse and falls back to the default.
    expect_error(F(1.0), ".18446744073709551615", too_big);
    expect_error(I(1), ".4000000000f", too_big);
    expect_error(Frac(1, 3), ".4000000000f", too_big);
    expect_error(C(1, 1), ".4000000000e", too_big);
    // Through the lenient reading too.
    expect_error(F(1.0), ".+4000000000f", too_big);
    // Types that do not use the precision ignore it.
    expect_texts({{F(2.5), ".4000000000d", "2.5"}});
}

TEST(FormatHelpers, GroupingAndPadding) {
    // The sign, the decimals and the exponent pass through ungrouped.
    EXPECT_EQ(group_digits("-1234567.891e+05", ','), "-1,234,567.891e+05");
    EXPECT_EQ(group_digits("123", ','), "123");
    EXPECT_EQ(group_digits("inf", ','), "inf");
    EXPECT_EQ(fixed_text(-1234.5, 0, ','), "-1,234");
    FormatSpec s;
    s.width = 6;
    s.fill = "#";
    // The last argument is the alignment used while the spec sets none. Sign, prefix and digit
    // take four of the six columns, leaving two fill characters.
    EXPECT_EQ(pad_number(s, "-", "0x", "f", '>'), "##-0xf");
    EXPECT_EQ(pad_number(s, "-", "0x", "f", '<'), "-0xf##");
    // An alignment in the spec wins over the argument, and '=' puts the fill between prefix and
    // digits.
    s.align = '=';
    EXPECT_EQ(pad_number(s, "-", "0x", "f", '>'), "-0x##f");
    s.width = 2;
    EXPECT_EQ(pad_number(s, "-", "0x", "f", '>'), "-0xf");
}

}  // namespace

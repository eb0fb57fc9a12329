#include "kz/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(ParseFloatText, ReadsNumbersAndWords) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},
        {"  -2 ", -2.0},
        {"+3e2", 300.0},
        {"1_000.5", 1000.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1E-3", 0.001},
        {"\u00a0\u20037\u3000", 7.0},  // Unicode white space around
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()},
        {"1e-400", 0.0},
        {"4.9e-324", 5e-324},
        {"InFiNiTy", std::numeric_limits<double>::infinity()},
        {"-inf", -std::numeric_limits<double>::infinity()},
        {"0.1", 0.1},
    };
    for (const auto& c : cases) {
        auto r = kz::parse_float_text(c.text);
        ASSERT_TRUE(r.has_value()) << c.text;
        // The comparison is exact, with no tolerance: 4.9e-324 and 5e-324 both round to the
        // smallest subnormal double, and 1e400 must give infinity rather than no value.
        EXPECT_EQ(*r, c.value) << c.text;
    }
    // Zero and minus zero compare equal, so the sign bit is what shows that the minus was kept.
    auto minus_zero = kz::parse_float_text("-0");
    ASSERT_TRUE(minus_zero);
    EXPECT_TRUE(std::signbit(*minus_zero));
    // NaN is unequal even to itself, hence isnan. The minus in the text must not reach the sign
    // bit.
    auto nan = kz::parse_float_text("-NaN");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_FALSE(std::signbit(*nan));
}

// An underscore has to stand between two digits, so 1_000.5 reads in the test above while 1_, 1__0
// and 1_.5 give no value. Non-ASCII digits, hex and a trailing f are refused too.
TEST(ParseFloatText, RefusesEverythingElse) {
    // "\0011" is U+0001 followed by "1".
    const char* bad[] = {"",     " ",    "+",  "-",    "++1", "+-1",  "1_",   "_1",    "1__0", "1_.5",
                         "1._5", "1e_5", "e5", "1e",   "1e+", "0x10", "1,5",  "1.5.2", "nan1", "infin",
                         ".",    "1 2",  "١٢", "1e5_", "-_1", "inff", "1.0f", "\0011"};
    for (const char* t : bad) EXPECT_FALSE(kz::parse_float_text(t).has_value()) << t;
}

TEST(TextHelpers, CountTrimAndRemoveUnicodeSpace) {
    // Counts are in characters, not bytes: the third row has two spaces, x, a space, y and a line
    // separator, which makes 6. Trimming leaves the inner U+3000 in place, while removal drops it
    // as well.
    struct Case {
        const char* text;
        std::size_t chars;
        const char* trimmed;
        const char* without_space;
    } cases[] = {
        {"", 0, "", ""},
        {"  a b  ", 7, "a b", "ab"},
        {"\u00a0\u2003x\u3000y\u2028", 6, "x\u3000y", "xy"},
        {"\xce\xa9 \xf0\x9d\x9c\x8b", 3, "\xce\xa9 \xf0\x9d\x9c\x8b", "\xce\xa9\xf0\x9d\x9c\x8b"},
        // An ill-formed byte is no white space and is kept.
        {" \xff ", 3, "\xff", "\xff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kz::char_count(c.text), c.chars) << c.text;
        EXPECT_EQ(kz::trim_unicode_space(c.text), c.trimmed) << c.text;
        EXPECT_EQ(kz::remove_white_space(c.text), c.without_space) << c.text;
    }
    EXPECT_EQ(kz::utf8_characters("a\xce\xa9\xe2\x88\x92\xf0\x9d\x9c\x8b"),
              (std::vector<std::string_view>{"a", "\xce\xa9", "\xe2\x88\x92", "\xf0\x9d\x9c\x8b"}));
}

TEST(TextHelpers, LowerCaseIsFullAndLanguageFree) {
    struct Case {
        const char* text;
        const char* lowered;
    } cases[] = {
        {"PID Tuning", "pid tuning"},
        {"\xce\xa9MEGA", "\xcf\x89mega"},  // Greek capital omega
        {"\xc4\xb0", "i\xcc\x87"},         // U+0130 lengthens to i + combining dot
        {"I", "i"},                        // no Turkish dotless i
        // An ill-formed byte becomes U+FFFD.
        {"A\xff", "a\xef\xbf\xbd"},
    };
    for (const auto& c : cases) EXPECT_EQ(kz::lower_text(c.text), c.lowered) << c.text;
}

TEST(TextHelpers, UpperCaseIsFull) {
    // The literal is split because a hex escape takes in every hex digit that follows, so the
    // final e would become part of the escape.
    EXPECT_EQ(kz::upper_text("stra\xc3\x9f"
                             "e"),
              "STRASSE");  // sharp s lengthens to SS
    EXPECT_EQ(kz::upper_text("\xc3\xa9t\xc3\xa9"), "\xc3\x89T\xc3\x89");
    EXPECT_EQ(kz::upper_text("i"), "I");  // no Turkish dotted capital
    EXPECT_EQ(kz::upper_text(""), "");
}

TEST(TextHelpers, AppendUtf8ReplacesNonScalarValues) {
    std::string out;
    // The last three values are a surrogate, a negative number and one past U+10FFFF. Each appends
    // EF BF BD, the bytes of U+FFFD, instead of being dropped.
    for (std::int32_t c : {0x41, 0x3A9, 0x1D70B, 0xD800, -1, 0x110000}) kz::append_utf8(out, c);
    EXPECT_EQ(out, "A\xce\xa9\xf0\x9d\x9c\x8b\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

}  // namespace

TEST(TextHelpers, WellFormedUtf8FollowsTheUnicodeTable) {
    struct Case {
        // Held as std::string with an explicit length where needed, since the row with an embedded
        // NUL would end after the a if read as a C string.
        std::string text;
        bool well_formed;
    };
    const Case cases[] = {
        {"", true},
        {std::string("a\0b", 3), true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},      // é € and an emoji
        {"\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF", true},  // U+D7FF, U+E000, U+10FFFF
        {"\xC0\xAF", false},                                 // overlong "/"
        {"\xE0\x9F\xBF", false},                             // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", false},                         // overlong four-byte form
        {"\xED\xA0\x80", false},                             // a surrogate
        {"\xF4\x90\x80\x80", false},                         // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},          // a stray continuation byte
        {"ab\xE2\x82", false},    // cut at the end
        {"\xE2\x28\xA1", false},  // a missing continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(kz::well_formed_utf8(c.text), c.well_formed) << c.text;
}

// A script converts as a whole or not at all, and each one is decided separately: the braces
// around -zeta wn t turn into parentheses, yet zeta^2 in the same string still gets its
// superscript. Subscripts just lose their braces, and an unclosed brace leaves the text as it was.
TEST(TextHelpers, TypesetMarksWriteNamesAsText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"State-transition matrix e^{At}", "State-transition matrix e\u1D2C\u1D57"},
        {"z-plane (z = e^{sT})", "z-plane (z = e\u02E2\u1D40)"},
        {"s^2 + 2 sigma s + wn^2", "s\u00B2 + 2 sigma s + wn\u00B2"},
        {"Wc^{-1} alpha(A)", "Wc\u207B\u00B9 alpha(A)"},
        {"x^{\u2212}", "x\u207B"},  // the minus sign
        // A superscript with a character that has no superscript form.
        {"e^{-zeta wn t}/sqrt(1 - zeta^2)", "e^(-zeta wn t)/sqrt(1 - zeta\u00B2)"},
        {"x^q", "x^q"},
        {"s_{re} and w_c", "s_re and w_c"},
        {"e^(s_re T)", "e^(s_re T)"},        // already text
        {"a ^ b, ^2, x^", "a ^ b, ^2, x^"},  // no name before or no script after
        {"x^{open", "x^{open"},
    };
    for (const Case& c : cases) EXPECT_EQ(kz::typeset_marks(c.in), c.out) << c.in;
}

namespace {

// The words of a text split at blanks, read from `pos`, as "value/count" or
// "none".
std::string number_words(std::string_view text, std::size_t pos) {
    std::vector<std::string> owned;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) owned.push_back(w);
    const std::vector<std::string_view> words(owned.begin(), owned.end());
    const auto read = kz::read_number_words(words, pos);
    if (!read) return "none";
    std::ostringstream out;
    out << read->value << "/" << read->count;
    return out.str();
}

}  // namespace

// The bounded distance is the full distance up to the limit and limit + 1
// past it, on bytes and on characters alike; a swap of neighbours is one
// edit only when swaps count, and two swaps far apart are two.
TEST(TextHelpers, BoundedEditDistance) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t limit;
        std::size_t plain;    // without swaps
        std::size_t swapped;  // with swaps
    } cases[] = {
        {"table", "table", 2, 0, 0},     {"", "", 1, 0, 0},
        {"", "abc", 2, 2 + 1, 2 + 1},    {"", "ab", 2, 2, 2},
        {"tabel", "table", 2, 2, 1},     {"nicols", "nichols", 1, 1, 1},
        {"bod", "bode", 1, 1, 1},        {"abcdef", "badcfe", 3, 3 + 1, 3},
        {"routh", "ruoht", 2, 2 + 1, 2}, {"kitten", "sitting", 2, 2 + 1, 2 + 1},
        {"kitten", "sitting", 3, 3, 3},  {"ab", "ba", 0, 1, 1},
    };
    kz::EditRows rows;
    for (const Case& c : cases) {
        EXPECT_EQ(kz::bounded_edit_distance(c.a, c.b, c.limit, false, rows), c.plain) << c.a << " " << c.b;
        EXPECT_EQ(kz::bounded_edit_distance(c.b, c.a, c.limit, false, rows), c.plain) << c.b << " " << c.a;
        EXPECT_EQ(kz::bounded_edit_distance(c.a, c.b, c.limit, true, rows), c.swapped) << c.a << " " << c.b;
        EXPECT_EQ(kz::bounded_edit_distance(c.b, c.a, c.limit, true, rows), c.swapped) << c.b << " " << c.a;
    }
    // Characters, not bytes: "Padé" is one change from "Pade", "ωn" one swap
    // from "nω".
    EXPECT_EQ(kz::bounded_edit_distance(U"pad\u00e9", U"pade", 1, false, rows), 1u);
    EXPECT_EQ(kz::bounded_edit_distance(U"\u03c9n", U"n\u03c9", 2, true, rows), 1u);
    EXPECT_EQ(kz::bounded_edit_distance(U"\u03c9n", U"n\u03c9", 2, false, rows), 2u);
    // Two characters that share their low bits are still two characters.
    EXPECT_EQ(kz::bounded_edit_distance(U"\u0101bc", U"\u0201bc", 1, false, rows), 1u);
    EXPECT_EQ(kz::bounded_edit_distance(U"\u0101\u0181", U"\u0201\u0101", 1, false, rows), 2u);
}

// The full distance of every pair of a list of words, anagrams and words
// of the same letters among them, against the bounded one at each limit.
TEST(TextHelpers, BoundedEditDistanceMatchesFullDistance) {
    const auto full = [](std::string_view a, std::string_view b, bool swaps) {
        std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
        for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
        for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i)
            for (std::size_t j = 1; j <= b.size(); ++j) {
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
                if (swaps && i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[a.size()][b.size()];
    };
    const std::vector<std::string> words = {"",         "a",       "gain",   "gains",   "again",   "listen",
                                            "silent",   "enlist",  "tinsel", "stable",  "tables",  "settling",
                                            "settings", "setling", "margin", "nyquist", "ab\x80-", "ab\xff-"};
    kz::EditRows rows;
    for (const std::string& a : words)
        for (const std::string& b : words)
            for (bool swaps : {false, true})
                for (std::size_t limit = 0; limit <= 3; ++limit)
                    EXPECT_EQ(kz::bounded_edit_distance(a, b, limit, swaps, rows),
                              std::min(full(a, b, swaps), limit + 1))
                        << a << " " << b << " " << limit << " " << swaps;
}

TEST(NumberWords, ReadsWholeNumbersDecimalsAndParts) {
    struct Case {
        const char* text;
        std::size_t pos;
        const char* read;
    } cases[] = {
        {"twelve seconds", 0, "12/1"},
        {"forty five degrees", 0, "45/2"},
        {"forty-five degrees", 0, "45/1"},
        {"one hundred twenty", 0, "120/3"},
        {"a hundred", 0, "100/2"},
        {"two thousand five hundred", 0, "2500/4"},
        {"one hundred and twenty seconds", 0, "120/4"},
        {"two thousand and five", 0, "2005/4"},
        {"a hundred and one", 0, "101/4"},
        {"one hundred and a half", 0, "100.5/5"},
        {"three million", 0, "3e+06/2"},
        {"zero point six four", 0, "0.64/4"},
        {"point two five", 0, "0.25/3"},
        {"one point five and", 0, "1.5/3"},
        {"one half", 0, "0.5/2"},
        {"half a second", 0, "0.5/2"},
        {"a quarter hertz", 0, "0.25/2"},
        {"one quarter", 0, "0.25/2"},
        {"three quarters", 0, "0.75/2"},
        {"one and a half", 0, "1.5/4"},
        {"two and a quarter seconds", 0, "2.25/4"},
        // Tenths and hundredths below one.
        {"six tenths", 0, "0.6/2"},
        {"one tenth", 0, "0.1/2"},
        {"twenty five hundredths", 0, "0.25/3"},
        {"one hundredth of a second", 0, "1/1"},
        {"twelve tenths", 0, "12/1"},
        {"one tenths", 0, "1/1"},
        {"three tenth", 0, "3/1"},
        {"three tenths of the gain", 0, "3/1"},
        {"a tenth", 0, "none"},
        // A quarter of one takes "of a", and the unit stays after it.
        {"a quarter of a second", 0, "0.25/4"},
        {"one quarter of a second", 0, "0.25/4"},
        {"three quarters of an hour", 0, "0.75/4"},
        // So do other parts of one after "a": "a tenth of a second".
        {"a tenth of a second", 0, "0.1/4"},
        {"a third of an hour", 0, "0.333333/4"},
        {"a tenth of that", 0, "none"},
        {"a fifth of the gain", 0, "none"},
        // A lone "half" after "one" or "a" reads from where it stands.
        {"one half", 1, "0.5/1"},
        // Without digits after it "point" ends the number before it.
        {"one point of view", 0, "1/1"},
        // A part followed by "of" is a part of something else.
        {"one and a half of it", 0, "1/1"},
        {"two quarters", 0, "2/1"},
        {"a quarter of that", 0, "none"},
        {"a quarter of the way", 0, "none"},
        {"half of the gain", 0, "none"},
        {"a second", 0, "none"},
        {"hundred", 0, "none"},
        {"point", 0, "none"},
        {"half", 0, "none"},
        {"thirty-five-two", 0, "none"},
        {"ten-fold", 0, "none"},
        {"one", 1, "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(number_words(c.text, c.pos), c.read) << c.text << " @" << c.pos;
}

TEST(NumberWords, HyphenatedWordsAreTensAndOnes) {
    EXPECT_EQ(kz::number_word_value("ninety"), 90);
    EXPECT_EQ(kz::number_word_value("thirty-five"), 35);
    for (const char* w : {"five-thirty", "twenty-zero", "twelve-one", "-five", "twenty-", "forty-five-six"})
        EXPECT_EQ(kz::number_word_value(w), std::nullopt) << w;
}

// Arithmetic in one word: powers before products and quotients, which go
// from the left; pi written either way, a number before it multiplying it.
// A plain number, an unknown character, a quotient by zero or an overflow
// is no arithmetic.
TEST(ArithmeticWord, ReadsPowersProductsQuotientsAndPi) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1/10", 0.1},    {"10^-2", 0.01},    {"2^3^2", 512.0},  // powers from the right
        {"2*pi", 2 * pi}, {"2pi", 2 * pi},    {"2\u03c0", 2 * pi},
        {"pi/4", pi / 4}, {"-pi/2", -pi / 2}, {"3\u03c0/2", 3 * pi / 2},
        {"1e3/2", 500.0}, {"8/2/2", 2.0},  // quotients from the left
        {".5*4", 2.0},    {"pi", pi},         {"\u03c0", pi},
    };
    for (const Case& c : cases) {
        const auto value = kz::read_arithmetic_word(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*value, c.value) << c.text;
    }
    for (const char* text : {"3", "-2.5", "", "1/0", "2x", "2**3", "2/", "*2", "1.2.3/2", "10^400", "pie", "PI/2"})
        EXPECT_EQ(kz::read_arithmetic_word(text), std::nullopt) << text;
}

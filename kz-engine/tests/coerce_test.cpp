#include "coerce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
        EXPECT_EQ(*r, c.value) << c.text;
    }
    auto minus_zero = kz::parse_float_text("-0");
    ASSERT_TRUE(minus_zero);
    EXPECT_TRUE(std::signbit(*minus_zero));
    auto nan = kz::parse_float_text("-NaN");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_FALSE(std::signbit(*nan));
}

TEST(ParseFloatText, RefusesEverythingElse) {
    const char* bad[] = {"",     " ",    "+",    "-",    "++1",  "+-1",   "1_",   "_1",     "1__0", "1_.5",
                         "1._5", "1e_5", "e5",   "1e",   "1e+",  "0x10",  "1,5",  "1.5.2",  "nan1", "infin",
                         ".",    "1 2",  "١٢",   "1e5_", "-_1",  "inff",  "1.0f", "\x01" "1"};
    for (const char* t : bad) EXPECT_FALSE(kz::parse_float_text(t).has_value()) << t;
}

}  // namespace

/*
 * Checks how unit text becomes a dimension, a factor and an offset, and how a quantity name is
 * matched to a symbol. The tests go from the small parts up: rational exponents, powers of a
 * dimension, whole unit expressions with their error messages, then splitting a number from its
 * unit and looking up names. Expected dimensions are built with a small helper from integer
 * exponents, in the slot order that its comment gives. Factors are compared exactly, so a change
 * in the order of arithmetic that moves the last bit can fail a row.
 */
#include "kz/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using kz::Dimension;
using kz::Exponent;

// A dimension from integer exponents: mass, length, time, current,
// temperature, amount, luminous intensity, angle.
Dimension dim(std::initializer_list<std::int64_t> e) {
    // Slots beyond the end of the list keep their default, which the tests rely on being the
    // exponent 0/1.
    Dimension d;
    std::size_t i = 0;
    // The index is not checked here, so the list must not be longer than the exponent array.
    for (std::int64_t x : e) d.exps[i++] = Exponent{x, 1};
    return d;
}

// Results come back in lowest terms with the sign on the numerator: 3/-6 gives -1/2 and 0/-5 gives
// 0/1. A decimal is read as a fraction over a power of ten, so 0.25 is 25/100, reduced to 1/4.
TEST(ParseExponent, ReadsIntegersFractionsAndDecimals) {
    struct Case {
        const char* text;
        std::int64_t num, den;
    } cases[] = {
        {"0", 0, 1},
        {"1", 1, 1},
        {"-2", -2, 1},
        {"1/2", 1, 2},
        {"2/4", 1, 2},
        {"3/-6", -1, 2},
        {"-4/-8", 1, 2},
        {" 3 / 4 ", 3, 4},
        {"0/-5", 0, 1},
        {"+7", 7, 1},
        {"0.25", 1, 4},
        {"-1.25", -5, 4},
        {".5", 1, 2},
        {"2.", 2, 1},
        {"0.5", 1, 2},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), 1},
        {"0.123456789012345678", 61728394506172839, 500000000000000000},  // 18 fraction digits
    };
    for (const auto& c : cases) {
        auto e = kz::parse_exponent(c.text);
        ASSERT_TRUE(e.has_value()) << c.text;
        // The parentheses keep the macro from splitting its arguments at the comma inside the
        // braces.
        EXPECT_EQ(*e, (Exponent{c.num, c.den})) << c.text;
    }
}

// The limits follow from 64-bit integers: 10^18 fits as a denominator but 10^19 does not, so a
// 19th fraction digit is refused. The minimum divided by -1 would be 2^63, one more than the
// largest value, and moving the sign off a minimum denominator needs the same number.
TEST(ParseExponent, RefusesWhatDoesNotReadOrFit) {
    const char* bad[] = {"",
                         "-",
                         "+",
                         "1/0",
                         "1/",
                         "/2",
                         "a",
                         "1e3",
                         "1 2",
                         "1.5.2",
                         "0.1234567890123456789",  // 19 fraction digits
                         "9223372036854775808",
                         "-9223372036854775808/-1",
                         "1/-9223372036854775808",
                         "99999999999999999999.5"};
    for (const char* t : bad) EXPECT_FALSE(kz::parse_exponent(t).has_value()) << t;
}

// The power is given as numerator and denominator. With 1/2, the exponents 1, -2, 3 and 1/2 become
// 1/2, -1, 3/2 and 1/4, while an untouched slot stays 0/1.
TEST(DimPow, MultipliesAndReducesOrRefusesOverflow) {
    Dimension d = dim({1, -2, 3});
    d.exps[kz::kDimAngle] = Exponent{1, 2};
    auto half = kz::dim_pow(d, 1, 2);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->exps[kz::kDimMass], (Exponent{1, 2}));
    EXPECT_EQ(half->exps[kz::kDimLength], (Exponent{-1, 1}));
    EXPECT_EQ(half->exps[kz::kDimTime], (Exponent{3, 2}));
    EXPECT_EQ(half->exps[kz::kDimAngle], (Exponent{1, 4}));
    EXPECT_EQ(half->exps[kz::kDimCurrent], (Exponent{0, 1}));

    // Three times the largest 64-bit value does not fit, and below a zero denominator is no power;
    // both give an empty result rather than a wrapped number.
    EXPECT_FALSE(kz::dim_pow(dim({3}), std::numeric_limits<std::int64_t>::max(), 1));
    EXPECT_FALSE(kz::dim_pow(dim({1}), 1, 0));
}

struct UnitCase {
    const char* text;
    Dimension dim;
    double factor;
    // Stays zero in rows that leave it out; the Celsius rows set it to 273.15.
    double offset = 0.0;
};

TEST(ParseUnit, ReadsUnitExpressions) {
    const Dimension joule = dim({1, 2, -2});
    const Dimension farad = dim({-1, -2, 4, 2});
    const Dimension ohm = dim({1, 2, -3, -2});
    // Angle has a dimension slot of its own, so turning rates differ from plain frequencies.
    const Dimension per_second_angle = dim({0, 0, -1, 0, 0, 0, 0, 1});
    // The helper takes integers alone, so half powers are set by hand.
    Dimension root_metre;
    root_metre.exps[kz::kDimLength] = Exponent{1, 2};
    Dimension inverse_root_metre;
    inverse_root_metre.exps[kz::kDimLength] = Exponent{-1, 2};

    // Operators of equal rank group from the left: m/s*kg is (m/s)*kg, with exponents 1, 1, -1.
    // Mass counts in kilograms, so mg has the factor 1e-06. A power applies to the prefix too,
    // which makes km^2 1e6 and not 1000. Names such as min and cd are read as whole units, not as
    // a prefix with a shorter unit.
    const UnitCase cases[] = {
        {"m/s\u00b2", dim({0, 1, -2}), 1.0},
        {"m/s^2", dim({0, 1, -2}), 1.0},
        {"m/s**2", dim({0, 1, -2}), 1.0},
        {"m/s/s", dim({0, 1, -2}), 1.0},
        {"m/(s*s)", dim({0, 1, -2}), 1.0},
        {"m/s*kg", dim({1, 1, -1}), 1.0},
        {"kg\u00b7m\u00b2/s\u00b2", joule, 1.0},
        {"kg\u22c5m^2 / s^2", joule, 1.0},
        {"kg*m^2", dim({1, 2}), 1.0},
        {"  J  ", joule, 1.0},
        {"1", Dimension{}, 1.0},
        {"1/s", dim({0, 0, -1}), 1.0},
        {"s^\u22121", dim({0, 0, -1}), 1.0},
        {"%", Dimension{}, 0.01},
        {"km", dim({0, 1}), 1000.0},
        {"mg", dim({1}), 1e-06},
        {"kcal", joule, 4184.0},
        {"kWh", joule, 3600000.0},
        {"\u00b5F", farad, 1e-06},
        {"uF", farad, 1e-06},
        {"\u03bcF", farad, 1e-06},
        {"k\u03a9", ohm, 1000.0},
        {"kohm", ohm, 1000.0},
        {"min", dim({0, 0, 1}), 60.0},
        {"ms", dim({0, 0, 1}), 0.001},
        {"mmHg", dim({1, -1, -2}), 133.322387415},
        {"cd", dim({0, 0, 0, 0, 0, 0, 1}), 1.0},
        {"mi", dim({0, 1}), 1609.344},
        {"Pa", dim({1, -1, -2}), 1.0},
        {"T", dim({1, 0, -2, -1}), 1.0},
        {"GHz", dim({0, 0, -1}), 1e9},
        {"\u00b0", dim({0, 0, 0, 0, 0, 0, 0, 1}), 0.017453292519943295},
        {"deg", dim({0, 0, 0, 0, 0, 0, 0, 1}), 0.017453292519943295},
        {"rev/min", per_second_angle, 0.10471975511965977},
        {"rpm", per_second_angle, 0.10471975511965977},
        {"rad/s", dim({0, 0, -1, 0, 0, 0, 0, 1}), 1.0},
        {"degC", dim({0, 0, 0, 0, 1}), 1.0, 273.15},
        {"\u00b0C", dim({0, 0, 0, 0, 1}), 1.0, 273.15},
        {"(degC)", dim({0, 0, 0, 0, 1}), 1.0, 273.15},
        {"m^0.5", root_metre, 1.0},
        {"m^(1/2)", root_metre, 1.0},
        {"m^( 1 / 2 )", root_metre, 1.0},
        {"m^(-1/2)", inverse_root_metre, 1.0},
        {"km^2", dim({0, 2}), 1e6},
        {"(km/h)^2", dim({0, 2, -2}), std::pow(1000.0 / 3600.0, 2.0)},
    };
    for (const auto& c : cases) {
        auto u = kz::parse_unit(c.text);
        // The value may be read only after success, so a refusal ends the test here and prints the
        // error.
        ASSERT_TRUE(u.ok()) << c.text << ": " << u.error();
        EXPECT_EQ(u.value().dim, c.dim) << c.text;
        EXPECT_EQ(u.value().factor, c.factor) << c.text;
        EXPECT_EQ(u.value().offset, c.offset) << c.text;
    }
    // Both are per second, but rad/s also carries an angle exponent of 1.
    EXPECT_NE(kz::parse_unit("Hz").value().dim, kz::parse_unit("rad/s").value().dim);
}

TEST(ParseUnit, RefusesWithItsMessages) {
    // Two characters, then 29 times two, then one more make 61, just over the limit of 60.
    const std::string sixty_one = "kg" + [] {
        std::string s;
        for (int i = 0; i < 29; ++i) s += "*m";
        return s;
    }() + "m";
    // The wording tells the kinds of refusal apart: bad syntax, an open parenthesis, an unknown
    // name, or an offset unit used in a product or power. The syntax message quotes the input
    // untrimmed, as the row with spaces around bad shows. Units written together without an
    // operator, as in kNm, count as one unknown name.
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "empty or oversized unit"},
        {"   ", "empty or oversized unit"},
        {sixty_one, "empty or oversized unit"},
        {"N m", "not a unit: N m"},
        {"m^2^3", "not a unit: m^2^3"},
        {"10", "not a unit: 10"},
        {"1m", "not a unit: 1m"},
        {"1.5", "not a unit: 1.5"},
        {"m2", "not a unit: m2"},
        {"m^+2", "not a unit: m^+2"},
        {"m^ 2", "not a unit: m^ 2"},
        {"m^(1.5)", "not a unit: m^(1.5)"},
        {"m^(1/0)", "not a unit: m^(1/0)"},
        {"m)", "not a unit: m)"},
        {"()", "not a unit: ()"},
        {"m/", "not a unit: m/"},
        {"*m", "not a unit: *m"},
        {"m\u00d7s", "not a unit: m\u00d7s"},
        {" bad\xff ", "not a unit:  bad\xff "},
        {"(m", "unbalanced parenthesis"},
        {"((m)", "unbalanced parenthesis"},
        {"mh", "unknown unit: mh"},
        {"kNm", "unknown unit: kNm"},
        {"psi", "unknown unit: psi"},
        {"Tm", "unknown unit: Tm"},
        {"k\u00b0", "unknown unit: k\u00b0"},
        {"degC/s", "an offset unit cannot be combined with another unit"},
        {"m*\u00b0C", "an offset unit cannot be combined with another unit"},
        {"degC^2", "an offset unit cannot be raised to a power"},
        {"(degC)^2", "an offset unit cannot be raised to a power"},
        // Exponents whose sum leaves the 64-bit range.
        {"m^9223372036854775807*m^9223372036854775807", "not a unit: m^9223372036854775807*m^9223372036854775807"},
        {"m^9223372036854775807/m^-9223372036854775807", "not a unit: m^9223372036854775807/m^-9223372036854775807"},
        {"(m^-4611686018427387904)^3", "not a unit: (m^-4611686018427387904)^3"},
    };
    for (const auto& c : cases) {
        auto u = kz::parse_unit(c.text);
        ASSERT_FALSE(u.ok()) << c.text;
        EXPECT_EQ(u.error(), c.message) << c.text;
    }
}

TEST(ParseUnit, CountsCharactersNotBytes) {
    std::string sixty = "kg";
    for (int i = 0; i < 29; ++i) sixty += "*m";
    // Confirms that the text sits exactly on the limit, so that a changed loop count cannot move
    // the test off the boundary unnoticed.
    ASSERT_EQ(sixty.size(), 60u);
    auto u = kz::parse_unit(sixty);
    ASSERT_TRUE(u.ok());
    EXPECT_EQ(u.value().dim, dim({1, 29}));

    std::string ohms = "k\u03a9";  // 2 characters, 3 bytes
    // Reaches 60 characters but 90 bytes, so a limit counted in bytes would refuse it.
    for (int i = 0; i < 29; ++i) ohms += "*\u03a9";
    ASSERT_GT(ohms.size(), 60u);
    EXPECT_TRUE(kz::parse_unit(ohms).ok());
    EXPECT_FALSE(kz::parse_unit(ohms + "\u03a9").ok());
}

kz::InputValue text(const char* s) { return {kz::InputValue::Text{s}}; }

// Text without a unit takes the fallback given by the caller, here m/s, as do plain integers and
// floats. An e belongs to the number only if an exponent follows: 2e-3kg splits into 0.002 and kg,
// but +2em into 2 and em. A number too large for a double becomes infinity and is not refused.
TEST(CheckGivenUnit, SplitsNumberAndUnit) {
    struct Case {
        kz::InputValue value;
        double number;
        const char* unit;
    } cases[] = {
        {text("  -3.5e2 km "), -350.0, "km"},
        {text("5"), 5.0, "m/s"},
        {text(".5 s"), 0.5, "s"},
        {text("5. s"), 5.0, "s"},
        {text("+2em"), 2.0, "em"},
        {text("2e-3kg"), 0.002, "kg"},
        {text("3 \u00b0C"), 3.0, "\u00b0C"},
        {text("1e999 m"), std::numeric_limits<double>::infinity(), "m"},
        {{kz::InputValue::Int{7}}, 7.0, "m/s"},
        {{kz::InputValue::Float{2.5}}, 2.5, "m/s"},
    };
    for (const auto& c : cases) {
        auto r = kz::check_given_unit(c.value, "m/s");
        ASSERT_TRUE(r.has_value()) << c.unit;
        EXPECT_EQ(r->first, c.number) << c.unit;
        EXPECT_EQ(r->second, c.unit);
    }
    // A fallback unit does not help when no number leads the text, and JSON booleans and null are
    // not taken as numbers.
    kz::InputValue refused[] = {text("abc"),
                                text("-"),
                                text(""),
                                text("   "),
                                text("e5 m"),
                                text(". s"),
                                {kz::InputValue::Json{kz::json::Value::boolean(true)}},
                                {kz::InputValue::Json{kz::json::Value::null()}}};
    for (const auto& v : refused) EXPECT_FALSE(kz::check_given_unit(v, "m").has_value());
}

kz::RelationSymbol symbol(std::string name, std::string kind, std::string role, std::string desc = "") {
    kz::RelationSymbol s;
    s.name = std::move(name);
    s.kind = std::move(kind);
    s.role = std::move(role);
    s.desc = std::move(desc);
    return s;
}

TEST(FindQuantity, FollowsNameKindLabelAndDescriptionRules) {
    // The two velocities differ in role, so a role can choose between them; the two heights share
    // kind and role, so neither can be chosen by those.
    const std::vector<kz::RelationSymbol> symbols = {
        symbol("v", "velocity", "plain"),
        symbol("vi", "velocity", "initial"),
        symbol("t", "time", "plain", "Elapsed Time"),
        symbol("g", "acceleration", "gravity"),
        symbol("h0", "length", "height"),
        symbol("h1", "length", "height"),
    };
    const kz::LabelMap labels = {
        {"initial speed", {"velocity", "initial"}},
        {"free fall", {"acceleration", "gravity_x"}},  // no such role: falls back to the kind
        {"drop", {"length", "height"}},                // two symbols: undecided
    };
    // A lookup that fits several symbols gives nothing instead of the first match. An empty role
    // after the slash selects the plain symbol, so velocity/ finds v, while an unmatched role such
    // as final finds none. Initial_Speed reaches its label once it is lower-cased and the
    // underscore is read as a space.
    struct Case {
        const char* name;
        const char* found;  // nullptr: none
    } cases[] = {
        {"vi", "vi"},
        {"velocity/initial", "vi"},
        {"velocity/", "v"},
        {"velocity/final", nullptr},
        {"Velocity", nullptr},    // two velocities, no label or description decides
        {" TIME ", "t"},          // kind, after trimming and lower-casing
        {"Initial_Speed", "vi"},  // label phrase
        {"free fall", "g"},       // label kind alone
        {"drop", nullptr},
        {"elapsed time", "t"},  // description
        {"acceleration", "g"},
        {"nothing", nullptr},
    };
    for (const auto& c : cases) {
        auto r = kz::find_quantity(symbols, labels, c.name);
        if (c.found) {
            ASSERT_TRUE(r.has_value()) << c.name;
            EXPECT_EQ(*r, c.found) << c.name;
        } else {
            // The fallback to an empty string lets the failure message be built even when the
            // result holds no value.
            EXPECT_FALSE(r.has_value()) << c.name << " gave " << r.value_or("");
        }
    }
    // Labels only lead to symbols, so with an empty symbol list there is nothing to return.
    EXPECT_FALSE(kz::find_quantity({}, labels, "v").has_value());
}

}  // namespace

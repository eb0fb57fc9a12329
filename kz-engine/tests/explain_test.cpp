#include "kz/explain.h"

#include <gtest/gtest.h>

#include <string>

namespace {

kz::json::Value json(const std::string& text) {
    auto r = kz::json::parse(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : kz::json::Value();
}

const char* const kAnswer = R"({
    "inputs": {
        "A": {"value": 2, "unit": "kg"},
        "x": 5,
        "w": {"value": 1.5, "unit": "1"},
        "both": {"value": "input"}
    },
    "outputs": {
        "K": {"value": [1, -2.5], "unit": "rad/s"},
        "D": {"value": [1, -2.5], "unit": "1"},
        "ok": {"value": true},
        "z": {"value": {"re": 1.5, "im": -0.25}},
        "n": {"value": 7, "unit": null},
        "e": {"value": 3, "unit": ""},
        "q": {"value": 3, "unit": {"per": 2}},
        "nothing": {"unit": "m"},
        "nul": {"value": null},
        "both": {"value": "output"}
    }
})";

TEST(FillExplanation, FillsOrFailsAsAWhole) {
    const kz::json::Value answer = json(kAnswer);
    struct Case {
        const char* templ;
        const char* filled;  // nullptr: the fill fails
    } cases[] = {
        {"No placeholders here.", "No placeholders here."},
        {"", ""},
        {"a { b {note} {in: A} {In:A} {in:1A} {in:A", "a { b {note} {in: A} {In:A} {in:1A} {in:A"},
        {"K = {out:K}, D = {out:D}.", "K = [1, -2.5] rad/s, D = [1, -2.5]."},
        {"mass {in:A}, weight {val:w}", "mass 2 kg, weight 1.5"},
        {"stable: {out:ok}; z = {val:z}", "stable: yes; z = 1.5 - 0.25i"},
        {"{{out:K}}", "{[1, -2.5] rad/s}"},
        {"unit {unit:K} and {unit:A}", "unit rad/s and kg"},
        {"{val:both} {in:both}", "output input"},
        {"{out:n} {out:q}", "7 3 {\"per\":2}"},
        {"{in:x}", nullptr},  // an entry that is no object
        {"{in:missing}", nullptr},
        {"{out:A}", nullptr},  // "out" looks only at the outputs
        {"{in:K}", nullptr},
        {"{unit:ok}", nullptr},  // no unit
        {"{unit:D}", nullptr},   // the unit "1" counts as none
        {"{unit:e}", nullptr},   // so does an empty unit
        {"[{out:e}]", "[3]"},
        {"{out:nothing}", nullptr},  // no value
        {"{out:nul}", nullptr},      // a value without text
        {"{out:K} {in:missing} {out:D}", nullptr},
    };
    for (const auto& c : cases) {
        auto r = kz::fill_explanation(c.templ, answer);
        if (c.filled) {
            ASSERT_TRUE(r.has_value()) << c.templ;
            EXPECT_EQ(*r, c.filled) << c.templ;
        } else {
            EXPECT_FALSE(r.has_value()) << c.templ << " gave " << r.value_or("");
        }
    }
}

// A noun or verb after a count agrees with it: the singular after one and
// minus one, the plural after any other value, none written before it.
TEST(FillExplanation, WordsAgreeWithTheCountBeforeThem) {
    const kz::json::Value answer = json(R"({"inputs": {"n": {"value": 1}}, "outputs": {"one": {"value": 1},
        "minus": {"value": -1}, "none": {"value": 0}, "many": {"value": 3}, "half": {"value": 0.5},
        "f": {"value": 1.0}, "t": {"value": "1"}}})");
    struct Case {
        const char* templ;
        const char* filled;
    } cases[] = {
        {"{out:one} {root lies|roots lie} inside", "1 root lies inside"},
        {"{out:many} {root lies|roots lie} inside", "3 roots lie inside"},
        {"N = {out:minus} {encirclement|encirclements}", "N = -1 encirclement"},
        {"{out:none} {pole|poles}, {out:half} {cycle|cycles}", "0 poles, 0.5 cycles"},
        {"{out:f} {time|times}, {in:n} {cycle|cycles} apart", "1 time, 1 cycle apart"},
        {"{out:t} {x|y}", "1 y"},               // a text is no count
        {"{a|b} first", "b first"},             // nothing counted yet: the plural
        {"{a|b|c} {|s} {x}", "{a|b|c} s {x}"},  // three words are no choice; "{|s}" is
    };
    for (const auto& c : cases) EXPECT_EQ(kz::fill_explanation(c.templ, answer), c.filled) << c.templ;
}

// A text after a value can follow its sign: the first text after a number
// below zero, the second after zero, a positive number, a text or nothing.
TEST(FillExplanation, TextsFollowTheSignOfTheValueBeforeThem) {
    const kz::json::Value answer = json(R"({"inputs": {"k": {"value": -2}}, "outputs": {"pm": {"value": -12.5},
        "gm": {"value": 3}, "z": {"value": 0}, "t": {"value": "-1"}, "inf": {"value": "-inf"}}})");
    struct Case {
        const char* templ;
        const char* filled;
    } cases[] = {
        {"{out:pm} degrees{<0:, so the loop is unstable|}.", "-12.5 degrees, so the loop is unstable."},
        {"{out:gm} dB{<0: (too little)| (enough)}", "3 dB (enough)"},
        {"{out:z}{<0:-|+}", "0+"},
        {"{in:k} {<0:falls: a|rises}", "-2 falls: a"},
        {"{out:pm} {out:gm}{<0:x|y}", "-12.5 3y"},  // the last value counts
        {"{out:t}{<0:x|y}", "-1y"},                 // a text is no number
        {"{out:inf}{<0:x|y}", "-\u221ex"},          // minus infinity is below zero
        {"{<0:x|y} first", "y first"},
        {"{<0:x} {<0:a|b|c}", "{<0:x} {<0:a|b|c}"},  // no choice of two
    };
    for (const auto& c : cases) EXPECT_EQ(kz::fill_explanation(c.templ, answer), c.filled) << c.templ;
}

TEST(FillExplanation, IgnoresMembersThatAreNoObjects) {
    const kz::json::Value answer = json(R"({"inputs": {"a": {"value": 1}}, "outputs": [{"K": {"value": 1}}]})");
    EXPECT_EQ(kz::fill_explanation("{in:a} {val:a}", answer), "1 1");
    EXPECT_FALSE(kz::fill_explanation("{out:K}", answer));
    EXPECT_FALSE(kz::fill_explanation("{val:a}", json("[]")));
    EXPECT_EQ(kz::fill_explanation("plain", json("null")), "plain");
}

TEST(ParsePlaceholder, KindNameAndLength) {
    auto p = kz::parse_placeholder("val:zeta_2} rest");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind, "val");
    EXPECT_EQ(p->name, "zeta_2");
    EXPECT_EQ(p->length, 11u);
    EXPECT_EQ(kz::parse_placeholder("unit:_x}")->name, "_x");
    // The kind is everything before the first ':' of the whole text.
    for (const char* bad : {"note}", "in:}", "in:a b}", "in:a", "out:1x}", "inx:a}", "x} {in:a}", "IN:a}"})
        EXPECT_FALSE(kz::parse_placeholder(bad).has_value()) << bad;
}

TEST(ExplainValueText, WritesJsonAsProse) {
    struct Case {
        const char* json;
        const char* text;  // nullptr: none
    } cases[] = {
        {"null", nullptr},
        {"true", "yes"},
        {"false", "no"},
        {"3", "3"},
        {"-0", "0"},
        {"123456789012345678901234", "123456789012345678901234"},
        {"3.0", "3"},
        {"3e0", "3"},
        {"-0.0", "-0"},
        {"3.14159265", "3.14159"},
        {"1234567.0", "1.23457e+06"},
        {"1e400", "inf"},
        {"\"text\"", "text"},
        // An infinite answer value is written as the string "inf" or "-inf".
        {"\"inf\"", "\u221e"},
        {"\"-inf\"", "-\u221e"},
        {"\"Inf\"", "Inf"},
        {"[1, [2.50, \"a\"], false]", "[1, [2.5, a], no]"},
        {"[1, null]", nullptr},
        {"[]", "[]"},
        {R"({"re": 1.5, "im": -0.25})", "1.5 - 0.25i"},
        {R"({"im": 2, "re": -1})", "-1 + 2i"},
        {R"({"re": 1, "im": -0.0})", "1 - 0i"},
        {R"({"re": 1, "im": 0})", "1 + 0i"},
        {R"({"re": 1.5, "im": "x"})", nullptr},
        {R"({"re": 1.5, "im": -0.25, "note": 1})", "{re: 1.5, im: -0.25, note: 1}"},
        {R"({"re": 1.5})", "{re: 1.5}"},
        {R"({"a": 1, "b": {"c": true}})", "{a: 1, b: {c: yes}}"},
        {R"({"a": null})", nullptr},
        {"{}", "{}"},
    };
    for (const auto& c : cases) {
        auto r = kz::explain_value_text(json(c.json));
        if (c.text) {
            ASSERT_TRUE(r.has_value()) << c.json;
            EXPECT_EQ(*r, c.text) << c.json;
        } else {
            EXPECT_FALSE(r.has_value()) << c.json;
        }
    }
}

}  // namespace

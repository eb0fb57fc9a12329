/*
 * Pins down how JSON and already coerced arguments become values, cache keys and Python-style
 * text. The input and cache-key tests go through the local json() helper, which parses a text and
 * hands on the value; the literal and repr tests call the parser directly. The expected results
 * are exact strings or values, so a change in number spelling or key layout shows up here. The
 * tests share no state.
 */
#include "kz/lib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kz/py.h"

namespace {

using kz::InputValue;

// Invalid text records a failure but does not stop the test: the caller gets a default value
// instead, because value() must not be called on an error.
kz::json::Value json(const std::string& text) {
    auto r = kz::json::parse(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : kz::json::Value();
}

// The spelling picks the type: plain digits give Int while they fit 64 bits, and a point or
// exponent gives Float even for a whole number, so 7 and 7.0 differ. One past the largest Int,
// 9223372036854775808, falls over to Float.
TEST(InputFromJson, NumbersByTheirText) {
    struct Case {
        const char* json;
        InputValue expected;
    } cases[] = {
        {"7", {InputValue::Int{7}}},
        {"-0", {InputValue::Int{0}}},
        {"-9223372036854775808", {InputValue::Int{std::numeric_limits<std::int64_t>::min()}}},
        {"9223372036854775807", {InputValue::Int{std::numeric_limits<std::int64_t>::max()}}},
        {"9223372036854775808", {InputValue::Float{9223372036854775808.0}}},
        {"7.0", {InputValue::Float{7.0}}},
        {"1e3", {InputValue::Float{1000.0}}},
        {"1.5e308", {InputValue::Float{1.5e308}}},
        {"-2.5E-3", {InputValue::Float{-0.0025}}},
        {"\"12\"", {InputValue::Text{"12"}}},
        {"\"\u00b0C\"", {InputValue::Text{"\u00b0C"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(kz::input_from_json(json(c.json)), c.expected) << c.json;

    // Numbers too large for a double become NaN, not infinity. NaN never equals itself, so these
    // cases can't go in the table above and need isnan.
    for (const char* big : {"1e400", "-1e400"}) {
        InputValue v = kz::input_from_json(json(big));
        auto* f = std::get_if<InputValue::Float>(&v.value);
        ASSERT_NE(f, nullptr) << big;
        EXPECT_TRUE(std::isnan(f->v)) << big;
    }
}

TEST(InputFromJson, OtherValuesStayWhole) {
    for (const char* text : {"null", "true", "false", "[1, \"a\", [2.0]]", "{\"re\": 1, \"im\": -0}"}) {
        kz::json::Value v = json(text);
        EXPECT_EQ(kz::input_from_json(v), (InputValue{InputValue::Json{v}})) << text;
    }
}

TEST(RequestCacheKey, CompactTextOfKeyInputsAndTarget) {
    EXPECT_EQ(kz::request_cache_key(json(R"({"target": "t", "inputs": {"a": 1.0, "b": "2 m"}, "key": "k"})")),
              R"(["k",{"a":1.0,"b":"2 m"},"t"])");
    // A missing target is the same as a null one.
    const std::string no_target = kz::request_cache_key(json(R"({"key": "k", "inputs": {"a": 1}})"));
    EXPECT_EQ(no_target, R"(["k",{"a":1},null])");
    EXPECT_EQ(no_target, kz::request_cache_key(json(R"({"key": "k", "inputs": {"a": 1}, "target": null})")));
    // A request that is not an object has none of the three members, so each slot is null.
    EXPECT_EQ(kz::request_cache_key(json("[1, 2]")), "[null,null,null]");

    // Every written difference gives a different key.
    const std::string variants[] = {
        R"({"key": "k", "inputs": {"a": 1, "b": 2}})",
        R"({"key": "k", "inputs": {"b": 2, "a": 1}})",
        R"({"key": "k", "inputs": {"a": 1.0, "b": 2}})",
        R"({"key": "k", "inputs": [["a", 1], ["b", 2]]})",
        R"({"key": "k", "inputs": {"a": 1, "b": 2}, "target": "a"})",
    };
    // Starting j at i + 1 compares each pair once and no text with itself; the five variants give
    // ten pairs.
    for (std::size_t i = 0; i < std::size(variants); ++i)
        for (std::size_t j = i + 1; j < std::size(variants); ++j)
            EXPECT_NE(kz::request_cache_key(json(variants[i])), kz::request_cache_key(json(variants[j])))
                << variants[i] << " / " << variants[j];
}

TEST(JsonLiteralText, WritesPythonLiterals) {
    // Numbers are written from their value, not their source text: 2.50 comes out as 2.5.
    EXPECT_EQ(kz::json_literal_text(kz::json::parse(R"({"a": [1, 2.50, null], "b": true})").value()),
              "{'a': [1, 2.5, None], 'b': True}");
    EXPECT_EQ(kz::json_literal_text(kz::json::parse("1e400").value()), "nan");
    EXPECT_EQ(kz::json_literal_text(kz::json::parse("-0").value()), "0");
}

TEST(InputValueRepr, TextsOfGivenValues) {
    EXPECT_EQ(kz::input_value_repr(InputValue::text("it's")), "\"it's\"");
    EXPECT_EQ(kz::input_value_repr(InputValue::integer(-3)), "-3");
    EXPECT_EQ(kz::input_value_repr(InputValue::number(2.0)), "2.0");
    EXPECT_EQ(kz::input_value_repr(InputValue::json(kz::json::parse("[1, null, \"a\"]").value())), "[1, None, 'a']");
}

TEST(CoercedToValue, RuntimeValuesOfCoercedArguments) {
    EXPECT_TRUE(kz::coerced_to_value({kz::CoercedValue::Number{2.0}}).is(kz::Kind::Float));
    EXPECT_TRUE(kz::coerced_to_value({kz::CoercedValue::Integer{2}}).is(kz::Kind::Int));
    EXPECT_EQ(kz::value_repr(kz::coerced_to_value({kz::CoercedValue::Text{"x"}})), "'x'");
    EXPECT_EQ(kz::value_repr(kz::coerced_to_value({kz::CoercedValue::Boolean{true}})), "True");
    EXPECT_EQ(kz::value_repr(kz::coerced_to_value({kz::CoercedValue::Vector{{1, 2.5}}})), "[1.0, 2.5]");
    EXPECT_EQ(kz::value_repr(kz::coerced_to_value({kz::CoercedValue::Matrix{{{1, 0}, {0, 1}}}})),
              "[[1.0, 0.0], [0.0, 1.0]]");
    // An edge without a weight becomes a pair, not a triple holding None.
    kz::CoercedValue edges{kz::CoercedValue::Edges{{{"a", "b", 2.0}, {"b", "c", std::nullopt}}}};
    EXPECT_EQ(kz::value_repr(kz::coerced_to_value(edges)), "[('a', 'b', 2.0), ('b', 'c')]");
}

}  // namespace

/*
 * Pins the behaviour of the JSON parser, the value type and the two writers through their public
 * calls, so a change in accepted syntax, error position or output text shows up here. Failing
 * inputs go through expect_error, which compares the message and the zero-based byte offset; good
 * inputs go through parse_ok, whose result is inspected, compared or written back. Two ideas run
 * through the cases: a number is kept as its source text, and an object keeps its members in
 * order, duplicates included. Many tests therefore compare written text with the input instead of
 * converted values.
 */
#include "kz/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kz::json {
namespace {

// A failing parse, with the input shown when the test fails.
struct ErrorCase {
    // Held as std::string because one case has a NUL byte inside the input, which a plain C string
    // would cut short.
    std::string input;
    std::string message;
    // Zero-based byte position. An input that ends too early is reported at its length, so "[1,"
    // gives 3.
    std::size_t offset;
};

// The fatal assertion leaves just this helper, so a table loop in the caller still runs its
// remaining cases. It must come before the reads of r.error(), which need a failed result.
void expect_error(const ErrorCase& c) {
    SCOPED_TRACE("input: " + c.input);
    ParseResult r = parse(c.input);
    ASSERT_FALSE(r.ok()) << "parsed as " << write(r.value());
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().offset, c.offset);
}

// Returns the parsed value, or a default Value after recording a failure. GoogleTest's ASSERT
// macros expand to a plain return and cannot be used in a function with a result, hence
// ADD_FAILURE; the calling test carries on with the default value.
Value parse_ok(std::string_view text) {
    ParseResult r = parse(text);
    if (!r.ok()) {
        ADD_FAILURE() << "parse of [" << text << "] failed: " << r.error().text();
        return Value();
    }
    return r.value();
}

// The texts are ones that a conversion to a machine number would change: "-0" can lose its sign,
// the 23-digit integer exceeds 64 bits, 1e400 exceeds a double, and 0.1000 would drop its zeros.
TEST(JsonNumber, TextSurvivesParseAndWriteUnchanged) {
    for (std::string text : {"-0", "0", "12345678901234567890123", "1e400", "0.1000", "1E+2", "-1.5e-7", "1e-0"}) {
        SCOPED_TRACE(text);
        Value top = parse_ok(text);
        ASSERT_TRUE(top.is_number());
        EXPECT_EQ(top.number_text(), text);
        EXPECT_EQ(write(top), text);

        // Here the number ends at a bracket instead of at the end of the input, so the scan must
        // stop without taking the next byte.
        std::string doc = "{\"n\":[" + text + "]}";
        EXPECT_EQ(write(parse_ok(doc)), doc);

        // Value::number checks the text it is given and returns an empty optional when it is
        // malformed, so the result is tested before it is dereferenced.
        std::optional<Value> built = Value::number(text);
        ASSERT_TRUE(built.has_value());
        EXPECT_EQ(*built, top);
    }
}

// The offset is that of the first byte that cannot continue the number: "01" stops at 1 and
// "1.5.3" at the second dot, 3. A number cut off by the end, such as "1e+", is still "invalid
// number", at its length. A leading minus commits the parser to a number, so "-Infinity" fails at
// 1, while "Infinity" is a bad literal at 0.
TEST(JsonNumber, MalformedNumbersAreRejected) {
    const std::vector<ErrorCase> cases = {
        {"01", "invalid number", 1},        {"-01", "invalid number", 2},    {"1.", "invalid number", 2},
        {".5", "invalid number", 0},        {"+1", "invalid number", 0},     {"-", "invalid number", 1},
        {"1e", "invalid number", 2},        {"1e+", "invalid number", 3},    {"0x10", "invalid number", 1},
        {"1.5.3", "invalid number", 3},     {"[1.e5]", "invalid number", 3}, {"-Infinity", "invalid number", 1},
        {"Infinity", "invalid literal", 0}, {"NaN", "invalid literal", 0},
    };
    for (const ErrorCase& c : cases) {
        expect_error(c);
        EXPECT_FALSE(Value::number(c.input).has_value()) << c.input;
    }
    // The whole text must be the number: the whitespace that parse skips around a value is refused
    // here.
    EXPECT_FALSE(Value::number("").has_value());
    EXPECT_FALSE(Value::number(" 1").has_value());
    EXPECT_FALSE(Value::number("1 ").has_value());
}

TEST(JsonNumber, IntegerWritesDecimalText) {
    EXPECT_EQ(Value::integer(0).number_text(), "0");
    EXPECT_EQ(Value::integer(-42).number_text(), "-42");
    // The minimum has no positive counterpart in 64 bits, so code that negates first and then
    // prints the digits would overflow on it.
    EXPECT_EQ(Value::integer(std::numeric_limits<std::int64_t>::min()).number_text(), "-9223372036854775808");
    EXPECT_EQ(Value::integer(std::numeric_limits<std::int64_t>::max()).number_text(), "9223372036854775807");
}

// An infinite answer value is the string "inf" or "-inf", which reads back as
// the infinity; no other value does, a number text beyond the doubles included.
TEST(JsonNumber, InfinitiesAreTheStringsInfAndMinusInf) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(kz::json::write(kz::json::infinity(false)), "\"inf\"");
    EXPECT_EQ(kz::json::write(kz::json::infinity(true)), "\"-inf\"");
    EXPECT_EQ(kz::json::infinity_value(kz::json::parse("\"inf\"").value()), inf);
    EXPECT_EQ(kz::json::infinity_value(kz::json::parse("\"-inf\"").value()), -inf);
    // The match is exact and case-sensitive, and looks at the value itself: an array holding "inf"
    // does not count. These texts must all parse, since value() is called without checking the
    // result.
    for (const char* other : {"\"Infinity\"", "\"+inf\"", "\"INF\"", "1e400", "null", "[\"inf\"]"})
        EXPECT_FALSE(kz::json::infinity_value(kz::json::parse(other).value())) << other;
}

// Whitespace does not matter, but the spelling of numbers, the order of members and the kind of
// value do. Hence 1.0 differs from 1 although they are numerically equal.
TEST(JsonValue, EqualityIsStructuralAndNumbersCompareByText) {
    EXPECT_EQ(parse_ok("[1, {\"a\": null}]"), parse_ok("[1,{\"a\":null}]"));
    EXPECT_NE(parse_ok("1.0"), parse_ok("1"));
    EXPECT_NE(parse_ok("{\"a\":1,\"b\":2}"), parse_ok("{\"b\":2,\"a\":1}"));
    EXPECT_NE(parse_ok("\"1\""), parse_ok("1"));
    EXPECT_NE(parse_ok("[]"), parse_ok("{}"));
    EXPECT_NE(parse_ok("null"), parse_ok("false"));
}

// The keys are deliberately out of alphabetical order; a sorted container would give a, m, z and
// fail.
TEST(JsonObject, MembersKeepInsertionOrder) {
    Value v = parse_ok(R"({"z":1,"a":2,"m":3})");
    ASSERT_TRUE(v.is_object());
    std::vector<std::string> keys;
    for (const Member& m : v.members()) keys.push_back(m.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(write(v), R"({"z":1,"a":2,"m":3})");
}

// The parser accepts repeated keys and keeps each member, so the count is 3 and writing gives the
// input back. Callers that want to refuse duplicates can ask has_duplicate_keys.
TEST(JsonObject, DuplicateKeysAreKeptAndFindReturnsTheLast) {
    Value v = parse_ok(R"({"a":1,"b":{"x":1,"x":2},"a":3})");
    ASSERT_EQ(v.members().size(), 3u);
    ASSERT_NE(v.find("a"), nullptr);
    EXPECT_EQ(v.find("a")->number_text(), "3");
    EXPECT_EQ(v.find("missing"), nullptr);
    EXPECT_EQ(write(v), R"({"a":1,"b":{"x":1,"x":2},"a":3})");

    EXPECT_TRUE(has_duplicate_keys(v));
    EXPECT_TRUE(has_duplicate_keys(*v.find("b")));
    // Only the object itself is checked, not the objects inside it.
    EXPECT_FALSE(has_duplicate_keys(parse_ok(R"({"a":{"x":1,"x":2},"b":[]})")));
    EXPECT_FALSE(has_duplicate_keys(parse_ok("{}")));
    // Equal array elements are not duplicate keys; a value that is not an object has none.
    EXPECT_FALSE(has_duplicate_keys(parse_ok("[1,1]")));
}

// Lets callers look up a key without testing the kind first. The array and the string both contain
// "a", to show that neither elements nor text are searched.
TEST(JsonObject, FindOnNonObjectsGivesNull) {
    for (const char* text : {"null", "[\"a\"]", "\"a\"", "1", "true"}) {
        EXPECT_EQ(parse_ok(text).find("a"), nullptr) << text;
    }
}

TEST(JsonObject, SetReplacesInPlaceOrAppends) {
    Value v = Value::object();
    v.set("a", Value::integer(1));
    v.set("b", Value::integer(2));
    // Replacing keeps the member's position and may change its kind: "a" stays first while going
    // from a number to a string.
    v.set("a", Value::string("x"));
    v.set("c", Value::null());
    EXPECT_EQ(write(v), R"({"a":"x","b":2,"c":null})");

    // With a duplicate key, set changes the member that find reads.
    Value d = parse_ok(R"({"k":1,"x":0,"k":3})");
    // The first "k" keeps its 1. Had set changed that one instead, find would still return the old
    // 3.
    d.set("k", Value::integer(9));
    EXPECT_EQ(write(d), R"({"k":1,"x":0,"k":9})");
    EXPECT_EQ(d.find("k")->number_text(), "9");
}

TEST(JsonArray, PushBackAppends) {
    Value v = Value::array();
    v.push_back(Value::boolean(true));
    // A pushed array becomes one nested element; its items are not merged into the outer array.
    v.push_back(Value::array({Value::integer(1)}));
    EXPECT_EQ(write(v), "[true,[1]]");
    EXPECT_EQ(v.items().size(), 2u);
}

TEST(JsonString, EscapesAreDecoded) {
    struct Case {
        std::string json;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        {R"("\udbff\udfff")", "\xF4\x8F\xBF\xBF"},
        {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Value v = parse_ok(c.json);
        ASSERT_TRUE(v.is_string());
        EXPECT_EQ(v.as_string(), c.utf8);
    }
}

TEST(JsonString, MalformedStringsAreRejected) {
    const std::vector<ErrorCase> cases = {
        {R"("\ud83d")", "lone surrogate in string", 1},
        {R"("\ud83dx")", "lone surrogate in string", 1},
        {R"("\ud83d\n")", "lone surrogate in string", 1},
        {R"("\ud83d\ud83d")", "lone surrogate in string", 1},
        {R"("ab\ude00")", "lone surrogate in string", 3},
        {R"("\ude00\ud83d")", "lone surrogate in string", 1},
        {R"("\x")", "invalid escape in string", 1},
        {R"("\U0041")", "invalid escape in string", 1},
        {R"("\u12G4")", "invalid escape in string", 1},
        {R"("\ud83d\u12")", "invalid escape in string", 7},
        {"\"a\tb\"", "control character in string", 2},
        {"\"a\nb\"", "control character in string", 2},
        {std::string("\"\0\"", 3), "control character in string", 1},
        {"\"\x1f\"", "control character in string", 1},
        {"\"abc", "unexpected end of input", 4},
        {"\"\\", "unexpected end of input", 2},
        {"\"\\u12", "unexpected end of input", 5},
        {"\"\\ud83d", "unexpected end of input", 7},
    };
    for (const ErrorCase& c : cases) expect_error(c);
}

TEST(JsonUtf8, IllFormedInputIsRejectedInsideAndOutsideStrings) {
    const std::vector<std::string> bad = {
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong 3-byte form
        "\xED\xA0\x80",      // surrogate U+D800 encoded in UTF-8
        "\xF4\x90\x80\x80",  // U+110000, above the Unicode range
        "\xE2\x82",          // truncated 3-byte sequence
        "\x80",              // stray continuation byte
        "\xFF",
    };
    // The same bytes are placed inside a string, where a value is due, after a complete document
    // and where a colon is due. The encoding error takes precedence over the syntax error of each
    // place, and points to the first byte of the bad sequence.
    for (const std::string& b : bad) {
        expect_error({"\"ab" + b + "\"", "invalid UTF-8", 3});
        expect_error({"[1," + b + "]", "invalid UTF-8", 3});
        expect_error({"[1]" + b, "invalid UTF-8", 3});
        expect_error({"{\"a\"" + b, "invalid UTF-8", 4});
    }
    expect_error({"\"\xE2\x82", "invalid UTF-8", 1});  // truncated by end of input
}

// These are the edges of the valid ranges: U+0080, U+07FF, U+0800, U+D7FF, U+E000, U+FFFF, U+10000
// and U+10FFFF. They guard against checks that are one too strict, next to the overlong, surrogate
// and out-of-range forms rejected above.
TEST(JsonUtf8, BoundaryCodePointsAreAccepted) {
    for (std::string s : {"\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF",
                          "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"}) {
        Value v = parse_ok("\"" + s + "\"");
        ASSERT_TRUE(v.is_string());
        EXPECT_EQ(v.as_string(), s);
    }
}

TEST(JsonParse, AcceptsTheFourWhitespaceCharacters) {
    Value v = parse_ok(" \t\r\n[ 1 ,\t{ \"a\" :\r\nnull } , [ ] ]\n ");
    EXPECT_EQ(write(v), R"([1,{"a":null},[]])");
    for (const char* literal : {"true", "false", "null"}) {
        EXPECT_EQ(write(parse_ok(literal)), literal);
    }
}

// "tru" could still become a literal, so it is an unexpected end at 3; "trux" cannot, and is
// reported at the start of the word. Whitespace is skipped before the position is taken: "[1 2]"
// points to the 2, at offset 3. After a comma another element or key is required, so a trailing
// comma fails at the closing bracket.
TEST(JsonParse, StructuralErrorsAreReported) {
    const std::vector<ErrorCase> cases = {
        {"", "unexpected end of input", 0},
        {"  ", "unexpected end of input", 2},
        {"[", "unexpected end of input", 1},
        {"[1,", "unexpected end of input", 3},
        {"{\"a\":", "unexpected end of input", 5},
        {"tru", "unexpected end of input", 3},
        {"trux", "invalid literal", 0},
        {"nullx", "invalid literal", 0},
        {"True", "invalid literal", 0},
        {"1 2", "trailing characters after the value", 2},
        {"{} x", "trailing characters after the value", 3},
        {"[1,]", "expected a value", 3},
        {"[,1]", "expected a value", 1},
        {"]", "expected a value", 0},
        {"\f1", "expected a value", 0},
        {"\xC2\xA0"
         "1",
         "expected a value", 0},  // no-break space is no whitespace
        {"[1 2]", "expected ',' or ']'", 3},
        {"[true false]", "expected ',' or ']'", 6},
        {"{\"a\":1 \"b\":2}", "expected ',' or '}'", 7},
        {"{\"a\" 1}", "expected ':'", 5},
        {"{1:2}", "expected a string key", 1},
        {"{\"a\":1,}", "expected a string key", 7},
        {"{'a':1}", "expected a string key", 1},
    };
    for (const ErrorCase& c : cases) expect_error(c);
}

TEST(JsonParse, ErrorPositionCountsLinesAndBytes) {
    ParseResult r = parse("{\n  \"a\" 1}");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().offset, 8u);
    EXPECT_EQ(r.error().line, 2u);
    EXPECT_EQ(r.error().column, 7u);
    EXPECT_EQ(r.error().text(), "expected ':' at line 2, column 7");

    // Columns count bytes, so a two-byte character before the error counts twice.
    r = parse("[\"\xC3\xA9\",\n\"x\",\r\n  ?]");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().line, 3u);
    EXPECT_EQ(r.error().column, 3u);

    r = parse("[1,\n2 3]");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "expected ',' or ']' at line 2, column 3");
}

// The 129th opening bracket is the one refused, hence offset 128. Objects count towards the same
// default limit of 128 as arrays.
TEST(JsonParse, NestingDepthIsLimited) {
    auto nested_arrays = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    EXPECT_TRUE(parse(nested_arrays(128)).ok());
    expect_error({nested_arrays(129), "nesting too deep", 128});

    std::string objects;
    for (int i = 0; i < 129; ++i) objects += "{\"k\":";
    objects += "1" + std::string(129, '}');
    ParseResult r = parse(objects);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "nesting too deep");

    // Far past the limit the parser stops at the limit instead of recursing on.
    r = parse(std::string(1'000'000, '['));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "nesting too deep");
    // The input has no closing brackets, yet the depth error comes first, which shows that parsing
    // ended at the limit and did not read on to the end.
    EXPECT_EQ(r.error().offset, 128u);

    // The second argument replaces the default limit. A scalar adds no depth, so limit 0 admits
    // "7", but even an empty object needs one level.
    EXPECT_TRUE(parse("[1]", 1).ok());
    EXPECT_FALSE(parse("[[1]]", 1).ok());
    EXPECT_TRUE(parse("7", 0).ok());
    EXPECT_FALSE(parse("{}", 0).ok());
}

TEST(JsonWrite, NestedDocumentCompactAndPretty) {
    Value doc = Value::object({
        {"name", Value::string("pid")},
        {"gains", Value::array({*Value::number("1.50"), Value::integer(-2), *Value::number("3e-4")})},
        {"flags", Value::array({Value::boolean(true), Value::null()})},
        {"empty_list", Value::array()},
        {"empty_map", Value::object()},
        {"sub", Value::object({{"k", Value::boolean(false)}})},
    });
    EXPECT_EQ(write(doc), R"({"name":"pid","gains":[1.50,-2,3e-4],"flags":[true,null],)"
                          R"("empty_list":[],"empty_map":{},"sub":{"k":false}})");
    // The pretty form indents by two spaces per level by default, keeps empty containers on one
    // line and adds no final newline.
    EXPECT_EQ(write_pretty(doc),
              "{\n"
              "  \"name\": \"pid\",\n"
              "  \"gains\": [\n"
              "    1.50,\n"
              "    -2,\n"
              "    3e-4\n"
              "  ],\n"
              "  \"flags\": [\n"
              "    true,\n"
              "    null\n"
              "  ],\n"
              "  \"empty_list\": [],\n"
              "  \"empty_map\": {},\n"
              "  \"sub\": {\n"
              "    \"k\": false\n"
              "  }\n"
              "}");
    // The second argument is the indent per level: the 1 sits two levels deep, so it gets 8
    // spaces.
    EXPECT_EQ(write_pretty(parse_ok("[[1]]"), 4), "[\n    [\n        1\n    ]\n]");
    EXPECT_EQ(write_pretty(parse_ok("\"x\"")), "\"x\"");

    // Both layouts must read back as an equal value. As numbers compare by text, this also proves
    // that 1.50 kept its zero.
    EXPECT_EQ(parse_ok(write(doc)), doc);
    EXPECT_EQ(parse_ok(write_pretty(doc)), doc);
}

TEST(JsonWrite, StringsAreEscapedMinimally) {
    struct Case {
        std::string utf8;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"plain", R"("plain")"},
        {"\"\\", R"("\"\\")"},
        {"/", R"("/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x1b", R"("\u001b")"},
        {"\x7f", "\"\x7f\""},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"\xE2\x80\xA8\xE2\x80\xA9", "\"\xE2\x80\xA8\xE2\x80\xA9\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Value v = Value::string(c.utf8);
        EXPECT_EQ(write(v), c.json);
        EXPECT_EQ(parse_ok(c.json), v);
        // Keys are written the same way.
        EXPECT_EQ(write(Value::object({{c.utf8, Value::null()}})), "{" + c.json + ":null}");
    }
}

}  // namespace
}  // namespace kz::json

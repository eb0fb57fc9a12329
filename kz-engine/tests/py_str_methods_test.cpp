/*
 * Calls string methods by name through call_method and compares what comes back with Python-style
 * text. Most tests hand a table to run_cases, where outcome turns a value into its repr and a
 * failure into its kind and message, so success and error rows share one format. The case-mapping
 * test uses str_of instead, to compare raw text without quotes or escapes, and the huge-width test
 * inspects the error itself. Non-ASCII text is mostly spelled as UTF-8 bytes, while positions and
 * widths are expected in characters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kz/py.h"
#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

// One table row: the receiver's text, the method to call on it, its arguments, and the expected
// text from outcome. A Str result is therefore written with its quotes, and a failure as its kind,
// a colon and the message.
struct Case {
    const char* text;
    const char* name;
    std::vector<PyValue> args;
    const char* outcome;
};

// Uses EXPECT rather than ASSERT, so a failing row is reported and the rows after it still run.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const PyValue s = S(c.text);
        EXPECT_EQ(outcome(call_method(s, c.name, c.args)), c.outcome) << text_repr(c.text) << "." << c.name;
        // The receiver must keep its text; a method that edited it in place would fail here even
        // if its result were right.
        EXPECT_EQ(s.str(), c.text);
    }
}

// The text of a Str result.
std::string str_of(const char* text, std::string_view name, std::vector<PyValue> args = {}) {
    const PyResult r = call_method(S(text), name, args);
    // A failure or a result of another kind comes back as its outcome in angle brackets, so the
    // caller's comparison fails with a readable cause instead of reading a text that isn't there.
    return r.ok() && r.value().is(Kind::Str) ? r.value().str() : "<" + outcome(r) + ">";
}

// Literals are broken after some escapes because a hex escape takes as many hex digits as follow:
// "\xA0b" would swallow the b. U+00A0 and U+3000 count as whitespace for both methods, \x1F does
// not.
TEST(StrMethods, StripAndSplit) {
    // Without a separator, runs of whitespace collapse and empty text gives no parts; with one,
    // empty parts are kept, so "" gives one. The extra 1 after "::" does not limit the splits. The
    // argument of strip is a set of characters, not a prefix: "yxy" removes both x and y from the
    // ends.
    run_cases({
        {"  a b  ", "split", {}, "['a', 'b']"},
        {"", "split", {}, "[]"},
        {"   ", "split", {}, "[]"},
        {"a\xC2\xA0"
         "b\xE3\x80\x80"
         "c\x1F"
         "d",
         "split",
         {},
         "['a', 'b', 'c\\x1fd']"},
        {"a,,b,", "split", {S(",")}, "['a', '', 'b', '']"},
        {"", "split", {S(",")}, "['']"},
        {"a::b::c", "split", {S("::"), I(1)}, "['a', 'b', 'c']"},
        {"ab", "split", {S("")}, "['', 'a', 'b', '']"},
        {"a", "split", {None()}, "Type: a str is required"},
        {"xxaxx", "strip", {S("x")}, "'a'"},
        {"xyaxy", "strip", {S("yxy")}, "'a'"},
        {"xxaxx", "lstrip", {S("x")}, "'axx'"},
        {"xxaxx", "rstrip", {S("x")}, "'xxa'"},
        {"xxaxx", "strip", {S("")}, "'xxaxx'"},
        {"xxaxx", "strip", {None()}, "Type: a str is required"},
        {"\xC2\xA0"
         "a\xE3\x80\x80",
         "strip",
         {},
         "'a'"},
        {"\x1F"
         "a",
         "strip",
         {},
         "'\\x1fa'"},
        {" \t\n", "strip", {}, "''"},
    });
}

// Joining walks whatever its argument iterates over: the characters of a str, the items of a list,
// the keys of a dict.
TEST(StrMethods, JoinAndReplace) {
    // Matches are replaced from the left without overlap, so "aaa" with "aa" to "b" gives "ba".
    // The third argument of replace does not limit it: both "ab" in "abab" change despite the 1.
    // An empty pattern matches at each boundary, three times in "ab" and once in "".
    run_cases({
        {"-", "join", {S("abc")}, "'a-b-c'"},
        {", ", "join", {L({S("x"), S("y")})}, "'x, y'"},
        {"-", "join", {L({})}, "''"},
        {"-", "join", {D({{S("k"), I(1)}})}, "'k'"},
        {"-", "join", {L({S("a"), I(1)})}, "Type: a str is required"},
        {"-", "join", {I(1)}, "Type: object is not iterable"},
        {"-", "join", {}, "Type: join"},
        {"aaa", "replace", {S("aa"), S("b")}, "'ba'"},
        {"abab", "replace", {S("ab"), S("x"), I(1)}, "'xx'"},
        {"ab", "replace", {S(""), S("-")}, "'-a-b-'"},
        {"", "replace", {S(""), S("-")}, "'-'"},
        {"ab", "replace", {S("a")}, "Type: missing argument"},
        {"ab", "replace", {I(1), I(2)}, "Type: a str is required"},
    });
}

// The é takes two bytes, so the first l is at byte 3 but character 2. A start of -2 counts from
// the end, 5 - 2 = 3, and -100 is clamped to 0. An empty needle is still found at the length, 3
// for "abc", but not at 4.
TEST(StrMethods, SearchingCountsCharacters) {
    // The order of checks shows in the rows with two faults: find rejects a non-str needle before
    // looking at the start, while endswith returns False for a start past the end before it looks
    // at the suffix. A tuple of suffixes is tried in order, so a match ahead of the 5 hides its
    // type error.
    run_cases({
        {"h\xC3\xA9llo", "find", {S("l")}, "2"},
        {"h\xC3\xA9llo", "find", {S("l"), I(-2)}, "3"},
        {"h\xC3\xA9llo", "find", {S("l"), None()}, "2"},
        {"abc", "find", {S(""), I(3)}, "3"},
        {"abc", "find", {S(""), I(4)}, "-1"},
        {"abc", "find", {S("c"), I(-100)}, "2"},
        {"abc", "find", {S("a"), F(1.5)}, "Type: an integer is required"},
        {"abc", "find", {S("a"), PyValue::from_bigint(mpz_class(1) << 70)}, "Unsupported: an integer beyond 64 bits"},
        {"abc", "find", {I(1), F(1.5)}, "Type: a str is required"},
        {"abc", "find", {}, "Type: missing argument"},
        {"abc", "index", {S("z")}, "Value: substring not found"},
        {"abc", "index", {S(""), I(4)}, "Value: substring not found"},
        {"abc", "index", {S("c")}, "2"},
        {"abc", "count", {S("")}, "4"},
        {"abc", "count", {S(""), I(3)}, "1"},
        {"abc", "count", {S(""), I(4)}, "0"},
        {"aaaa", "count", {S("aa")}, "2"},
        {"aaaa", "count", {S("aa"), I(1)}, "1"},
        {"abc", "endswith", {T({S("x"), S("c")})}, "True"},
        {"abc", "endswith", {T({S("x"), I(5)})}, "Type: a str is required"},
        {"abc", "endswith", {T({S("c"), I(5)})}, "True"},
        {"abc", "endswith", {T({})}, "False"},
        {"abc", "endswith", {S("c"), I(10)}, "False"},
        {"abc", "endswith", {I(5), I(10)}, "False"},
        {"abc", "endswith", {S("bc"), I(2)}, "False"},
        {"abc", "endswith", {S(""), I(3)}, "True"},
        {"abc", "endswith", {I(5)}, "Type: a str is required"},
        {"abc", "endswith", {}, "Type: missing argument"},
    });
}

// Empty text fails these tests except isascii. Digits are ASCII only, and isspace accepts U+0085
// but not \x1C.
TEST(StrMethods, CharacterClasses) {
    struct {
        const char* text;
        const char* name;
        bool expected;
    } cases[] = {
        {"A1", "isupper", true},
        {"1", "isupper", false},
        {"", "isupper", false},
        {"\xE4\xB8\xAD", "isupper", true},  // an ideograph: alphabetic, caseless
        {"Ab", "isupper", false},
        {"a1", "islower", true},
        {"aB", "islower", false},
        {"", "isdigit", false},
        {"0123", "isdigit", true},
        {"\xD9\xA3", "isdigit", false},  // ARABIC-INDIC DIGIT THREE
        {"", "isascii", true},
        {"a\x7F", "isascii", true},
        {"\xC3\xA9", "isascii", false},
        {"\xC3\xA9t\xC3\xA9", "isalpha", true},
        {"a1", "isalpha", false},
        {"", "isalpha", false},
        {" \t\xC2\x85", "isspace", true},
        {"\x1C", "isspace", false},
        {"", "isspace", false},
    };
    // An anonymous struct can't be passed to run_cases, so the boolean is turned into outcome's
    // text here.
    for (const auto& c : cases)
        EXPECT_EQ(outcome(call_method(S(c.text), c.name, {})), c.expected ? "True" : "False")
            << c.text << "." << c.name;
}

TEST(StrMethods, CaseMappingIsFullUnicode) {
    // Upper-casing may lengthen the text: ß becomes SS, so the result can't be written over the
    // input character by character.
    EXPECT_EQ(str_of("stra\xC3\x9F"
                     "e",
                     "upper"),
              "STRASSE");
    // A capital sigma lowers to the final form only after a cased letter and
    // with no cased letter following.
    EXPECT_EQ(str_of("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "lower"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");
    // A lone sigma has no cased letter before it and takes the ordinary form.
    EXPECT_EQ(str_of("\xCE\xA3", "lower"), "\xCF\x83");
    // Here a cased letter does come before the sigma, but another follows, so the final form is
    // again ruled out.
    EXPECT_EQ(str_of("\xCE\x91\xCE\xA3\xCE\x91", "lower"), "\xCE\xB1\xCF\x83\xCE\xB1");
    // Only whitespace starts a new word, so the w after the hyphen stays small, and the double
    // space is kept.
    EXPECT_EQ(str_of("hello  world-wide", "title"), "Hello  World-wide");
    // The first letter gets its full upper-case mapping, SS rather than Ss.
    EXPECT_EQ(str_of("\xC3\x9F"
                     "a",
                     "title"),
              "SSa");
    EXPECT_EQ(str_of(" aBC\tdEF ", "title"), " Abc\tdef ");
    // The rest of a word is lowered on its own, so a sigma right after the
    // first letter has no cased letter before it.
    EXPECT_EQ(str_of("\xCE\xB1\xCE\xA3", "title"), "\xCE\x91\xCF\x83");
    EXPECT_EQ(str_of("", "upper"), "");
}

// When center has an odd padding, the spare character goes left for an odd width and right for an
// even one: "ab" to 5 has padding 3, split 2 and 1, while "abc" to 6 splits it 1 and 2.
TEST(StrMethods, Justify) {
    // Only the first character of the fill is used, and an empty fill means a space. A fill of the
    // wrong type fails even if no padding is needed. INT64_MIN is there because subtracting the
    // length from it would overflow. zfill puts its zeros after a leading sign.
    run_cases({
        {"ab", "center", {I(5)}, "'  ab '"},
        {"ab", "center", {I(6)}, "'  ab  '"},
        {"abc", "center", {I(6)}, "' abc  '"},
        {"abc", "center", {I(8), S("*")}, "'**abc***'"},
        {"ab", "ljust", {I(4), S("xyz")}, "'abxx'"},
        {"ab", "ljust", {I(4), S("")}, "'ab  '"},
        {"ab",
         "rjust",
         {I(4), S("\xC3\xA9")},
         "'\xC3\xA9\xC3\xA9"
         "ab'"},
        {"\xC3\xA9", "rjust", {I(2)}, "' \xC3\xA9'"},
        {"ab", "ljust", {I(1)}, "'ab'"},
        {"ab", "ljust", {I(-3)}, "'ab'"},
        {"ab", "rjust", {I(-3)}, "'ab'"},
        {"ab", "center", {I(-3)}, "'ab'"},
        {"ab", "center", {I(INT64_MIN)}, "'ab'"},
        {"ab", "zfill", {I(INT64_MIN)}, "'ab'"},
        {"ab", "ljust", {I(1), I(0)}, "Type: a str is required"},
        {"ab", "ljust", {F(4.0)}, "Type: an integer is required"},
        {"ab", "ljust", {}, "Type: width"},
        {"-42", "zfill", {I(5)}, "'-0042'"},
        {"+7", "zfill", {I(3)}, "'+07'"},
        {"-", "zfill", {I(3)}, "'-00'"},
        {"42", "zfill", {I(1)}, "'42'"},
        {"42", "zfill", {I(-1)}, "'42'"},
        {"42", "zfill", {}, "Type: zfill"},
        {"42", "zfill", {S("5")}, "Type: an integer is required"},
    });
}

TEST(StrMethods, HugeWidthsFailInsteadOfExhaustingMemory) {
    // The second width is the largest there is, so adding anything to it before the limit check
    // would overflow.
    const std::int64_t huge[] = {1'000'000'000'000, INT64_MAX};
    for (std::int64_t w : huge) {
        for (const char* name : {"ljust", "rjust", "center", "zfill"}) {
            const PyResult r = call_method(S("ab"), name, std::vector<PyValue>{I(w)});
            // ASSERT, because the error read next exists only if the call failed.
            ASSERT_FALSE(r.ok()) << name;
            EXPECT_EQ(r.error(), unsupported_error("a text beyond 268435456 bytes")) << name;
        }
    }
}

// The table is looked up by code point under value equality, so the key 97.0 matches "a". A str
// replaces the character, None deletes it, an integer is taken as a code point, and a character
// without an entry stays.
TEST(StrMethods, Translate) {
    // 1114112 is 0x110000, one past the last code point, and 0xD800 is a surrogate. A bool is
    // refused as a mapped value although it serves as an integer elsewhere. Empty text looks
    // nothing up, so even a table of 5 passes.
    run_cases({
        {"abc", "translate", {D({{I(97), S("AA")}, {I(98), None()}})}, "'AAc'"},
        {"abc",
         "translate",
         {D({{F(97.0), I(0x3B1)}, {B(true), S("x")}})},
         "'\xCE\xB1"
         "bc'"},
        {"\xC3\xA9", "translate", {D({{I(0xE9), I(101)}})}, "'e'"},
        {"abc", "translate", {D({{I(97), I(1114112)}})}, "Value: chr() arg not in range"},
        {"abc", "translate", {D({{I(97), I(0xD800)}})}, "Value: chr() arg not in range"},
        {"abc", "translate", {D({{I(97), I(-1)}})}, "Value: chr() arg not in range"},
        {"abc", "translate", {D({{I(97), F(1.5)}})}, "Type: character mapping must return integer, None or str"},
        {"abc", "translate", {D({{I(97), B(true)}})}, "Type: character mapping must return integer, None or str"},
        {"", "translate", {I(5)}, "''"},
        {"a", "translate", {I(5)}, "Type: unsupported operand for translate"},
        {"a", "translate", {}, "Type: translate() missing an argument"},
    });
}

}  // namespace

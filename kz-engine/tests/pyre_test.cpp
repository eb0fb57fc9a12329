/*
 * Checks the regular expression layer: rewriting Python pattern text for the engine, compiling and
 * caching it, calling pattern methods by name, and reading the match values they return. Most
 * tests are tables whose rows go through P, which compiles a pattern and wraps it, and then
 * through a method call whose result or error is compared as text. Positions given to and returned
 * by the methods count characters, while the match data underneath holds byte offsets, so many
 * texts contain two-byte letters to keep the two apart. Compiled patterns are cached per thread.
 */
#include "kz/pyre.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <thread>
#include <vector>

#include "kz/text.h"
#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

// The pattern has to compile: a failure is recorded, but the value is still taken on the next
// line. The fatal ASSERT macros cannot be used in a function that returns a value.
PyValue P(std::string_view pattern) {
    Result<PatternRef> p = compile_pattern(pattern);
    EXPECT_TRUE(p.ok()) << pattern;
    return make_pattern_value(p.value());
}

// For patterns that are expected to match. A method that succeeds without a match records a
// failure and hands its None value on.
PyValue match_of(std::string_view pattern, std::string_view text, std::string_view mode = "search") {
    PyResult m = call_method(P(pattern), mode, std::vector<PyValue>{S(text)});
    EXPECT_TRUE(m.ok() && m.value().is(Kind::Match)) << pattern << " on " << text;
    return m.ok() ? m.value() : None();
}

// ---- Translation and compilation ----

TEST(PatternTranslation, RewritesWherePythonAndTheEngineDiffer) {
    // A brace stays a quantifier only in a form Python accepts, so "x{1, 2}" with its space
    // becomes literal text, and a missing lower bound is written as 0. "$" is spelled out as the
    // very end or the place before one last newline. "\B" gets a guard that rejects an empty text.
    // Inside a class "$", braces and "\Z" stay as they are, but a bare "[" or a leading "]" is
    // escaped. An escaped backslash is consumed as a pair, so a "B" after it is an ordinary
    // letter.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a{2,}", "a{2,}"},
        {"x{3}", "x{3}"},
        {"x{2,5}", "x{2,5}"},
        {"a{,3}", "a{0,3}"},
        {"{}", "\\{\\}"},
        {"x{a}", "x\\{a\\}"},
        {"x{1, 2}", "x\\{1, 2\\}"},
        {"x{1,2,3}", "x\\{1,2,3\\}"},
        {"x{,}", "x\\{,\\}"},
        {"x{ 1}", "x\\{ 1\\}"},
        {"a{", "a\\{"},
        {"[]a]", "[\\]a]"},
        {"[^]]", "[^\\]]"},
        {"[[a]", "[\\[a]"},
        {"[\\]]", "[\\]]"},
        {"[$}{]", "[$}{]"},
        {"ab$", "ab(?:\\z|(?=\\n\\z))"},
        {"a\\Z", "a\\z"},
        {"[\\Z]", "[\\Z]"},
        {"a\\B", "a(?!\\A\\z)\\B"},
        {"\\\\B", "\\\\B"},
        {"\\{1\\}", "\\{1\\}"},
        {"\xC3\xA9\\\xC3\xA9", "\xC3\xA9\\\xC3\xA9"},
    };
    for (const auto& c : cases) {
        Result<std::string> t = translate_pattern(c.in);
        ASSERT_TRUE(t.ok()) << c.in;
        EXPECT_EQ(t.value(), c.out) << c.in;
    }
}

TEST(PatternCompile, TrailingBackslashFailsEveryTime) {
    // The second round asks again after a failure, so a failed compile must not leave behind an
    // entry that later counts as a success.
    for (int i = 0; i < 2; ++i) {
        Result<PatternRef> p = compile_pattern("a\\");
        ASSERT_FALSE(p.ok());
        EXPECT_EQ(p.error(), other_error("re.error: bad escape (end of pattern)"));
    }
}

TEST(PatternCompile, EngineErrorsAreReError) {
    for (const char* bad : {"a(", "a)", "[a", "*a", "(?P<1>x)"}) {
        Result<PatternRef> p = compile_pattern(bad);
        ASSERT_FALSE(p.ok()) << bad;
        EXPECT_EQ(p.error().kind, ErrorKind::Other);
        EXPECT_TRUE(p.error().message.starts_with("re.error: ")) << p.error().message;
        // The wording after the prefix comes from the engine and is not pinned; it just must not
        // be empty.
        EXPECT_GT(p.error().message.size(), std::string("re.error: ").size());
    }
}

TEST(PatternCompile, GroupsAndNames) {
    const PatternRef p = compile_pattern("(a)(?P<w>b)(?:x)(c)").value();
    // Only capturing groups are numbered: "(?:x)" is skipped, which makes "(c)" the third group
    // and "w" the second.
    EXPECT_EQ(p->group_count, 3u);
    EXPECT_EQ(p->group_names, (std::vector<GroupName>{{"w", 2}}));
    EXPECT_EQ(p->source, "(a)(?P<w>b)(?:x)(c)");
    EXPECT_EQ(p->flags, 0u);
    const PatternRef q = compile_pattern("(?P<z>a)(?P<b>b)").value();
    // Names are listed by group number, not alphabetically: "z" comes before "b".
    EXPECT_EQ(q->group_names, (std::vector<GroupName>{{"z", 1}, {"b", 2}}));
}

TEST(PatternCompile, CachedOncePerThread) {
    const PatternRef a = compile_pattern("cache(d)?").value();
    const PatternRef b = compile_pattern("cache(d)?").value();
    EXPECT_EQ(a.get(), b.get());
    PatternRef other;
    // The join comes before other is read. Since a still holds the first pattern, its address
    // cannot have been reused, and different pointers really mean two objects.
    std::thread([&] { other = compile_pattern("cache(d)?").value(); }).join();
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), a.get());
    EXPECT_EQ(other->source, a->source);
}

TEST(PatternCache, LookupAndReplace) {
    // A separate cache, apart from the one compile_pattern uses. The key is the text together with
    // the flags, and the stored pattern is not checked against it, so any two distinct patterns
    // will do. Inserting under an existing key replaces the entry, leaving the size at 2.
    PatternCache cache;
    const PatternRef a = compile_pattern("x").value();
    const PatternRef b = compile_pattern("y").value();
    EXPECT_EQ(cache.lookup("x", 0), nullptr);
    cache.insert("x", 0, a);
    cache.insert("x", 1, b);
    EXPECT_EQ(cache.lookup("x", 0), a);
    EXPECT_EQ(cache.lookup("x", 1), b);
    cache.insert("x", 0, b);
    EXPECT_EQ(cache.lookup("x", 0), b);
    EXPECT_EQ(cache.size(), 2u);
}

TEST(PatternSemantics, PythonMeanings) {
    // "a$" matches "a\n" because one final newline may follow, but not "a\n\n", where two follow.
    // For fullmatch, "a|ab" on "ab" must go back to the second alternative after the first has
    // matched too little. "(?:\B)?" accepts an empty text since the group may be skipped, while
    // "x*\B" may not skip the assertion.
    struct {
        const char* pattern;
        const char* text;
        const char* mode;
        bool matches;
    } cases[] = {
        {"a\\Z", "a", "search", true},
        {"a\\Z", "a\n", "search", false},
        {"a$", "a\n", "search", true},
        {"a$", "a\nb", "search", false},
        {"a$", "a\n\n", "search", false},
        {"a{,5}", "aaaaa", "fullmatch", true},
        {"a{,5}", "aaaaaa", "fullmatch", false},
        {"a{,5}", "", "fullmatch", true},
        {"x{1,2,3}", "x{1,2,3}", "fullmatch", true},
        {"x{ 1}", "x{ 1}", "fullmatch", true},
        {"a{", "a{", "fullmatch", true},
        {"[]a]+", "]a]", "fullmatch", true},
        {"[[a]+", "[a[", "fullmatch", true},
        {"(?P<q>['\"]).*(?P=q)", "'x'", "fullmatch", true},
        {"(?P<q>['\"]).*(?P=q)", "'x\"", "fullmatch", false},
        {"a(?!b)", "ab", "match", false},
        {"\\d+", "\xD9\xA3\xD9\xA4", "fullmatch", true},  // Unicode decimal digits
        {"\\s", "\xC2\xA0", "fullmatch", true},
        {"\\w+", "\xC3\xA9t\xC3\xA9", "fullmatch", true},
        {"[-\xE2\x80\x93\xE2\x88\x92]", "\xE2\x88\x92", "fullmatch", true},  // minus sign in a class
        {".", "\n", "search", false},
        {"a|ab", "ab", "fullmatch", true},
        // \B: not at a word boundary, and never in an empty text.
        {"\\B", "", "search", false},
        {"x*\\B", "", "fullmatch", false},
        {"(?:\\B)?", "", "fullmatch", true},
        {"\\B", "a", "search", false},
        {"\\B", " ", "search", true},
        {"a\\B", "ab", "search", true},
    };
    for (const auto& c : cases) {
        // The result is compared as text: a search that finds nothing yields None, whose text is
        // "None".
        const std::string r = call(P(c.pattern), c.mode, {S(c.text)});
        EXPECT_EQ(r != "None", c.matches) << c.pattern << " " << c.mode << " " << text_repr(c.text) << ": " << r;
    }
}

// \s and \S mean Python's white space (str.isspace) and its complement, on
// every code point, alone, in a class and in a negated class.
TEST(PatternSemantics, WhiteSpaceIsPythons) {
    // Both ends of each range are included; together they hold 29 code points.
    const std::vector<std::pair<std::int32_t, std::int32_t>> python_space = {
        {0x9, 0xd},       {0x1c, 0x20},     {0x85, 0x85},     {0xa0, 0xa0},     {0x1680, 0x1680},
        {0x2000, 0x200a}, {0x2028, 0x2029}, {0x202f, 0x202f}, {0x205f, 0x205f}, {0x3000, 0x3000},
    };
    std::string every, space, other;
    for (std::int32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates have no valid UTF-8 encoding, so they are left out of the subject.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const bool is_space = std::any_of(python_space.begin(), python_space.end(),
                                          [c](const auto& r) { return c >= r.first && c <= r.second; });
        // All three strings grow in ascending code point order, so removing one set from the full
        // text must leave the other string exactly, byte for byte.
        append_utf8(every, c);
        append_utf8(is_space ? space : other, c);
    }
    const PyValue text = S(every);
    // Replacing matches with an empty string leaves what the pattern does not match: removing "\S"
    // must leave the white space, and removing "\s" the rest.
    auto removed = [&text](const char* pattern) {
        PyResult r = call_method(P(pattern), "sub", std::vector<PyValue>{S(""), text});
        EXPECT_TRUE(r.ok()) << pattern;
        return r.ok() ? r.value().str() : std::string();
    };
    // Adding "a" to a class that holds "\S" changes nothing, as "a" is already in it; the same
    // goes for "\x1c" beside "\s" below. Comparing inside EXPECT_TRUE keeps a failure from
    // printing over a million characters.
    for (const char* pattern : {"\\S+", "[\\S]+", "[^\\s]+", "[\\Sa]+"})
        EXPECT_TRUE(removed(pattern) == space) << pattern;
    for (const char* pattern : {"\\s", "[\\s]", "[^\\S]", "[\\s\\x1c]"})
        EXPECT_TRUE(removed(pattern) == other) << pattern;
    // An escaped backslash before s is no class.
    EXPECT_EQ(call(P("\\\\s"), "fullmatch", {S("\\s")}), "<re.Match object; span=(0, 2), match='\\\\s'>");
}

// Group names the engine cannot hold (longer than 32 bytes, or not ASCII)
// work as Python's: definitions, back-references, conditions, groupdict and
// templates use the names as written.
TEST(PatternSemantics, LongAndNonAsciiGroupNames) {
    // 41 bytes long, so beyond the engine's limit of 32.
    const std::string long_name = "a_group_name_longer_than_thirty_two_bytes";
    const PatternRef p =
        compile_pattern("(?P<_1>x)(?P<" + long_name + ">[ab])(?P=" + long_name + ")(?(" + long_name + ")c|d)").value();
    EXPECT_EQ(p->group_names, (std::vector<GroupName>{{"_1", 1}, {long_name, 2}}));
    // On "xaac" the long-named group takes the first "a" and the back-reference the second. As
    // that group took part, the condition asks for "c", not "d".
    const PyValue m = match_of("(?P<_1>x)(?P<" + long_name + ">[ab])(?P=" + long_name + ")(?(" + long_name + ")c|d)",
                               "xaac", "fullmatch");
    EXPECT_EQ(call(m, "groupdict"), "{'_1': 'x', '" + long_name + "': 'a'}");
    EXPECT_EQ(call(P("(?P<" + long_name + ">\\d+)"), "sub", {S("<\\g<" + long_name + ">>"), S("a12b")}), "'a<12>b'");
    // The literal is split because a hex escape takes in as many hex digits as follow: "\x9Fe"
    // would be read as one escape.
    const PyValue umlaut = match_of(
        "(?P<gr\xC3\xB6\xC3\x9F"
        "e>\\d+)",
        "x 42");
    EXPECT_EQ(call(umlaut, "group",
                   {S("gr\xC3\xB6\xC3\x9F"
                      "e")}),
              "'42'");
    // Names Python refuses stay refused.
    EXPECT_FALSE(compile_pattern("(?P<1" + long_name + ">x)").ok());
}

TEST(PatternSemantics, BacktrackingIsBounded) {
    const std::string text = std::string(40, 'a') + "b";
    // Forty letters can be divided among the repeats of "(a+)+" in 2^39 ways, and none reaches the
    // end because of the "b". The engine's limit must end this with an error instead of a long
    // wait or a false None.
    const PyResult r = call_method(P("(a+)+$"), "search", std::vector<PyValue>{S(text)});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ErrorKind::Other);
    EXPECT_TRUE(r.error().message.starts_with("re.error: ")) << r.error().message;
    EXPECT_EQ(call(P("(a+)+$"), "findall", {S(text)}), outcome(r));
    // match and fullmatch from a later position try only that position, so
    // a runaway search further on cannot turn "no match" into an error.
    const PyValue later = S("xb" + text);
    EXPECT_EQ(call(P("(a+)+$"), "match", {later, I(1)}), "None");
    EXPECT_EQ(call(P("(a+)+"), "fullmatch", {later, I(1)}), "None");
    // Unlike the two calls above, search moves on from the "b" at position 1 into the run of
    // letters and hits the limit.
    EXPECT_EQ(call(P("(a+)+$"), "search", {later, I(1)}), outcome(r));
}

// ---- Pattern methods ----

TEST(PatternMethods, ArgumentsAreChecked) {
    const PyValue p = P("a");
    EXPECT_EQ(call(p, "sub", {S("x")}), "Type: sub()");
    EXPECT_EQ(call(p, "sub", {S("x"), I(1)}), "Type: a str is required");
    EXPECT_EQ(call(p, "search"), "Type: search()");
    EXPECT_EQ(call(p, "findall"), "Type: findall()");
    EXPECT_EQ(call(p, "search", {I(5)}), "Type: a str is required");
    EXPECT_EQ(call(p, "search", {S("a"), PyValue::from_float(1.0)}), "Type: an integer is required");
    // 2^70 is an integer, so it passes the type check and fails on range, with a different error
    // from the float above.
    EXPECT_EQ(call(p, "match", {S("a"), PyValue::from_bigint(mpz_class(1) << 70)}),
              "Unsupported: an integer beyond 64 bits");
    EXPECT_EQ(call(p, "split", {S("a"), None()}), "Type: an integer is required");
    EXPECT_EQ(call(p, "finditer", {S("a")}), "Unsupported: re.finditer");
    EXPECT_EQ(value_repr(p), "re.compile('a')");
    // The text holds a single quote, so the repr switches to double quotes; the backslash is
    // doubled.
    EXPECT_EQ(value_repr(P("it's\\d")), "re.compile(\"it's\\\\d\")");
}

TEST(PatternMethods, SearchMatchAndFullmatchFromAPosition) {
    struct {
        const char* pattern;
        const char* mode;
        const char* text;
        // Counted in characters and clamped to the text: 10 on "ab" becomes 2, and -5 becomes 0.
        // The text before the position still exists for the pattern, so "^" does not match at
        // position 2, a lookbehind sees the letter before, and "\b" finds no boundary between "a"
        // and "b".
        std::int64_t pos;
        const char* outcome;
    } cases[] = {
        {"ab", "match", "xxab", 2, "<re.Match object; span=(2, 4), match='ab'>"},
        {"ab", "match", "xxab", 1, "None"},
        {"^ab", "search", "xxab", 2, "None"},
        {"ab", "fullmatch", "xxab", 2, "<re.Match object; span=(2, 4), match='ab'>"},
        {"a", "fullmatch", "xxab", 2, "None"},
        {"x*", "search", "ab", 10, "<re.Match object; span=(2, 2), match=''>"},
        {"b", "search", "abab", -5, "<re.Match object; span=(1, 2), match='b'>"},
        {"(?<=a)b", "match", "ab", 1, "<re.Match object; span=(1, 2), match='b'>"},
        {"\\bb", "search", "ab", 1, "None"},
        {"b", "search",
         "\xC3\xA9\xC3\xA9"
         "b",
         1, "<re.Match object; span=(2, 3), match='b'>"},
        {"x", "search", "\xC3\xA9-x", 0, "<re.Match object; span=(2, 3), match='x'>"},
        {"a+", "search", "baab", 0, "<re.Match object; span=(1, 3), match='aa'>"},
        {"a", "match", "ba", 0, "None"},
        {"a|ab", "fullmatch", "ab", 0, "<re.Match object; span=(0, 2), match='ab'>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(P(c.pattern), c.mode, {S(c.text), I(c.pos)}), c.outcome)
            << c.pattern << " " << c.mode << " " << c.text << " " << c.pos;
}

TEST(PatternMethods, FindallAndSplit) {
    struct {
        const char* pattern;
        const char* name;
        const char* text;
        // Arguments after the text: a start position for findall, a maximum number of splits for
        // split. With a limit of 1, "a,b,c" is cut once and the rest stays whole.
        std::vector<PyValue> more;
        // findall returns whole matches without groups, the group's text with one group, and
        // tuples with several; a group that took no part gives an empty string. split puts group
        // texts between the pieces and gives None for such a group, so "(,)|(;)" adds two entries
        // per cut.
        const char* outcome;
    } cases[] = {
        {"\\w*", "findall", "ab cd", {}, "['ab', 'cd']"},
        {"\\w*", "findall", "ab cd", {I(1)}, "['b', '', 'cd', '']"},
        {"x*", "findall", "axb", {}, "['', 'x', '']"},
        {"\\w",
         "findall",
         "\xC3\xA9"
         "ab",
         {I(2)},
         "['b']"},
        {"(a)(b)?", "findall", "aab", {}, "[('a', ''), ('a', 'b')]"},
        {"(a)|b", "findall", "ab", {}, "['a', '']"},
        {"\\d+", "findall", "x", {}, "[]"},
        {",", "split", "a,b,c", {I(1)}, "['a', 'b,c']"},
        {",", "split", "a,b,c", {I(-1)}, "['a', 'b', 'c']"},
        {",", "split", "a,b,c", {}, "['a', 'b', 'c']"},
        {"(,)", "split", "a,b,c", {}, "['a', ',', 'b', ',', 'c']"},
        {"(,)|(;)", "split", "a,b;c", {}, "['a', ',', None, 'b', None, ';', 'c']"},
        {",", "split", "abc", {}, "['abc']"},
        {"x*", "split", "axb", {}, "['', 'a', 'b', '']"},
        {"\\s*[,;]\\s*", "split", "1 , 2;3", {}, "['1', '2', '3']"},
    };
    for (const auto& c : cases) {
        std::vector<PyValue> args = {S(c.text)};
        args.insert(args.end(), c.more.begin(), c.more.end());
        EXPECT_EQ(call(P(c.pattern), c.name, args), c.outcome) << c.pattern << " " << c.name << " " << c.text;
    }
}

TEST(PatternMethods, SubTemplates) {
    struct {
        const char* pattern;
        // "\10" asks for group 10, not for group 1 followed by a zero. A group that took no part
        // expands to nothing, so "<\2>" turns "a" into "<>". In the last row "2x" becomes "2*x",
        // but "2e5" is left alone because the lookahead rejects a digit followed by an exponent.
        const char* repl;
        const char* text;
        const char* outcome;
    } cases[] = {
        {"b", "\\0\\0", "abc", "'abbc'"},
        {"(b)", "[\\1]", "abc", "'a[b]c'"},
        {"(b)", "[\\g<1>]", "abc", "'a[b]c'"},
        {"(b)", "[\\g<+1>]", "abc", "'a[b]c'"},
        {"(b)", "[\\gX1>]", "abc", "'a[b]c'"},
        {"(?P<w>b)", "[\\g<w>]", "abc", "'a[b]c'"},
        {"(b)", "\\g<-1>", "abc", "Other: re.error: unknown group name '-1'"},
        {"(b)", "\\g<x>", "abc", "Other: re.error: unknown group name 'x'"},
        {"(b)", "\\g>", "abc", "Other: re.error: unknown group name ''"},
        {"(b)", "\\g<1", "abc", "Other: re.error: missing >"},
        {"(b)", "\\2", "abc", "Other: re.error: invalid group reference 2"},
        {"(b)", "\\g<99999999999999999999>", "abc", "Other: re.error: unknown group name '99999999999999999999'"},
        {"(b)", "\\10", "abc", "Other: re.error: invalid group reference 10"},
        {"b", "x\\", "abc", "'ax\\\\c'"},
        {"b", "\\.", "abc", "'a\\\\.c'"},
        {"b", "\\q", "abc", "Other: re.error: bad escape \\q"},
        {"b", "\\n\\t\\\\", "abc", "'a\\n\\t\\\\c'"},
        {"(a)|(b)", "<\\2>", "ab", "'<><b>'"},
        {"x*", "-", "abc", "'-a-b-c-'"},
        {"\\d", "\\q", "abc", "'abc'"},  // no match: the template is never read
        {"(\\d)\\s*(?![eE][-+]?\\d)([A-Za-z(])", "\\1*\\2", "2x + 3 (y) + 2e5", "'2*x + 3*(y) + 2e5'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(P(c.pattern), "sub", {S(c.repl), S(c.text)}), c.outcome) << c.pattern << " " << c.repl;
}

TEST(PatternMethods, SubWithAFunction) {
    // The function gets the match value as its one argument, and its result replaces the match.
    // The start is a character position: "b" is at 2, although it lies at byte 3, so the text ends
    // in "b2".
    const PyValue upper = new_function([](std::span<const PyValue> args) -> PyResult {
        KZ_TRY(PyValue g, call_method(args[0], "group", {}));
        KZ_TRY(PyValue start, call_method(args[0], "start", {}));
        return new_str(g.str() + value_repr(start));
    });
    EXPECT_EQ(call(P("\xC3\xA9|b"), "sub",
                   {upper, S("a\xC3\xA9"
                             "b")}),
              "'a\xC3\xA9"
              "1b2'");
    const PyValue number = new_function([](std::span<const PyValue>) -> PyResult { return I(7); });
    EXPECT_EQ(call(P("b"), "sub", {number, S("abc")}), "'a7c'");
    // An error from the function ends the whole substitution and reaches the caller unchanged.
    const PyValue failing = new_function([](std::span<const PyValue>) -> PyResult { return value_error("no"); });
    EXPECT_EQ(call(P("b"), "sub", {failing, S("abc")}), "Value: no");
    EXPECT_EQ(call(P("b"), "sub", {I(1), S("abc")}), "Type: repl must be a str or a function");
    // The type of the replacement matters only once something matches: the same integer that fails
    // above is harmless here, and the text comes back as it was.
    EXPECT_EQ(call(P("z"), "sub", {I(1), S("abc")}), "'abc'");
}

// ---- Match values ----

TEST(MatchValues, GroupsAndPositions) {
    // The match covers characters 2 to 6, and group 2 takes no part as there is no "x". That one
    // group shows as None from group, as the given default from groups, and as (-1, -1) from span.
    // An unknown name or number is an index error, even when other arguments of the call are good.
    const PyValue m = match_of("(?P<first>\xC3\xA9+)-(x)?(?P<last>y)", "..\xC3\xA9\xC3\xA9-y!");
    struct {
        const char* name;
        std::vector<PyValue> args;
        const char* outcome;
    } cases[] = {
        {"group", {}, "'\xC3\xA9\xC3\xA9-y'"},
        {"group", {I(1)}, "'\xC3\xA9\xC3\xA9'"},
        {"group", {S("last")}, "'y'"},
        {"group", {I(2)}, "None"},
        {"group", {I(1), S("last"), I(2)}, "('\xC3\xA9\xC3\xA9', 'y', None)"},
        {"group", {I(4)}, "Index"},
        {"group", {I(-1)}, "Index"},
        {"group", {PyValue::from_bool(true)}, "Index"},
        {"group", {S("nope")}, "Index"},
        {"group", {I(1), I(9)}, "Index"},
        {"groups", {}, "('\xC3\xA9\xC3\xA9', None, 'y')"},
        {"groups", {S("-")}, "('\xC3\xA9\xC3\xA9', '-', 'y')"},
        {"groupdict", {}, "{'first': '\xC3\xA9\xC3\xA9', 'last': 'y'}"},
        {"start", {}, "2"},
        {"end", {}, "6"},
        {"span", {}, "(2, 6)"},
        {"span", {I(3), I(99)}, "(5, 6)"},
        {"span", {I(2)}, "(-1, -1)"},
        {"start", {S("last")}, "5"},
        {"end", {I(7)}, "Index"},
        {"expand", {}, "Unsupported: Match.expand"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(m, c.name, c.args), c.outcome) << c.name;
    EXPECT_EQ(value_repr(m), "<re.Match object; span=(2, 6), match='\xC3\xA9\xC3\xA9-y'>");
    EXPECT_EQ(outcome(match_group_value(m, S("first"))), "'\xC3\xA9\xC3\xA9'");
    EXPECT_EQ(outcome(match_group_value(m, I(2))), "None");
    // Groups without a name never appear in groupdict, so a pattern with none named gives an empty
    // dict.
    EXPECT_EQ(call(match_of("(a)|(b)", "b"), "groupdict"), "{}");
    EXPECT_EQ(call(match_of("(a)|(b)", "b"), "groups", {S("?")}), "('?', 'b')");
}

TEST(MatchValues, SubjectIsSharedAndPositionsAreCharacters) {
    const PyValue text = S("\xC3\xA9-x");
    const PatternRef p = compile_pattern("x").value();
    const PyResult m = re_search_match(*p, "search", text, 0);
    ASSERT_TRUE(m.ok() && m.value().is(Kind::Match));
    // A reference into the payload held by m, so m must stay alive while data is used.
    const MatchData& data = m.value().payload_as<MatchData>();
    // Equal payload pointers show that the match shares the subject string and does not copy it.
    EXPECT_EQ(data.subject.payload(), text.payload());
    EXPECT_EQ(data.subject_len, 4u);
    // Spans are stored in bytes: the two-byte letter puts "x" at 3 to 4, which the span method
    // below converts to characters 2 to 3.
    EXPECT_EQ(data.spans[0], (GroupSpan{true, 3, 4}));
    EXPECT_EQ(call(m.value(), "span"), "(2, 3)");
}

TEST(MatchValues, CharSpanToBytes) {
    const std::string_view t =
        "a\xC3\xA9"
        "b";
    using Span = std::pair<std::size_t, std::size_t>;
    // Characters 0, 1 and 2 start at bytes 0, 1 and 3, and the text ends at byte 4. Without an end
    // argument the span runs to the end of the text.
    EXPECT_EQ(char_span_to_bytes(t, 0), (Span{0, 4}));
    EXPECT_EQ(char_span_to_bytes(t, 2), (Span{3, 4}));
    EXPECT_EQ(char_span_to_bytes(t, -3), (Span{0, 4}));
    EXPECT_EQ(char_span_to_bytes(t, 9), (Span{4, 4}));
    EXPECT_EQ(char_span_to_bytes(t, 1, 2), (Span{1, 3}));
    // Each bound is clamped on its own, so an end of -1 becomes 0 and the end can lie before the
    // start. A caller must allow for that before subtracting the two.
    EXPECT_EQ(char_span_to_bytes(t, 1, -1), (Span{1, 0}));
    EXPECT_EQ(char_span_to_bytes(t, 1, 9), (Span{1, 4}));
}

}  // namespace

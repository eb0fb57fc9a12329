/*
 * Feeds typed, numeric and JSON inputs through kz::coerce_input and checks the value that comes
 * back or the exact refusal text. The specs are built by one small helper and adjusted per case,
 * and a second helper turns the outcome into a plain string so that refusals compare in one line.
 * Matrix notations and descriptions in words are also passed straight to kz::read_matrix_text, in
 * tables that pair a text with its rows or its error. Error texts are compared in full, so
 * rewording a message in the engine means changing the expectation here too.
 */
#include "kz/coerce.h"

#include <gtest/gtest.h>

#include "kz/pack.h"

namespace {

using kz::CoercedValue;
using kz::InputSpec;
using kz::InputValue;

// Sets only the symbol and the type; bounds, choices and length limits keep their defaults until a
// test sets them. The symbol "x" is what the expected messages start with, as in "x: 'abc' is not
// a number".
InputSpec spec(const char* type) {
    InputSpec in;
    in.symbol = "x";
    in.type = type;
    return in;
}

InputValue T(const char* s) { return InputValue::text(s); }
// The parsed document is passed on as JSON, so "true" arrives as a boolean and "[1, 2]" as a list,
// not as typed text.
InputValue J(const char* text) { return InputValue::json(kz::json::parse(text).value()); }

// Reduces a coercion to one comparable string. The error's message is optional: a value whose
// shape does not fit the type comes back without one and shows as "<wrong shape>". An accepted
// value gives "<accepted>", so a refusal that fails to happen shows up as a mismatch and r.error()
// is not touched on success.
std::string refusal(const InputSpec& in, const InputValue& v) {
    auto r = kz::coerce_input(in, v);
    if (r.ok()) return "<accepted>";
    return r.error().message.value_or("<wrong shape>");
}

TEST(CoerceInput, Integers) {
    InputSpec in = spec("integer");
    struct Case {
        InputValue v;
        std::int64_t n;
    } ok[] = {
        {T(" \u221212 "), -12},        {T("1_000"), 1000}, {T("1,000"), 1000}, {T("+7"), 7},
        {InputValue::number(3.0), 3},  {T("2.0"), 2},      {T("1e3"), 1000},   {J("-0"), 0},
        {InputValue::integer(-5), -5},
    };
    // The integer cases accept different spellings as long as the value is whole: the Unicode
    // minus and outer blanks in " −12 ", digit groups with "_" or ",", and "1e3" as 1000.
    for (const auto& c : ok) {
        auto r = kz::coerce_input(in, c.v);
        // The message after << is evaluated only when the assertion fails, so the second coercion
        // inside refusal() does not run for a passing case.
        ASSERT_TRUE(r.ok()) << refusal(in, c.v);
        EXPECT_EQ(std::get<CoercedValue::Integer>(r.value().value).v, c.n);
    }
    // Twenty nines are a whole number but exceed the largest 64-bit integer, 9223372036854775807,
    // so the value is refused instead of being rounded or wrapped.
    EXPECT_EQ(refusal(in, T("99999999999999999999")),
              "x: expected a whole number written exactly, got '99999999999999999999'");
    EXPECT_EQ(refusal(in, T("2.5")), "x: expected a whole number written exactly, got '2.5'");
    // The same limit holds for a number that was never text. The message then shows the value
    // without quotes, while typed text is quoted.
    EXPECT_EQ(refusal(in, InputValue::number(1e20)), "x: expected a whole number written exactly, got 1e+20");
    EXPECT_EQ(refusal(in, T("abc")), "x: 'abc' is not a number");
    // "nan" is recognised as a number and refused for not being finite, which is why its message
    // differs from that of "abc".
    EXPECT_EQ(refusal(in, T("nan")), "x: 'nan' is not a finite number");
    // A JSON boolean is not counted as 1 or 0, and messages spell it True.
    EXPECT_EQ(refusal(in, J("true")), "x: expected a whole number, got True");

    InputSpec bounded = spec("integer");
    bounded.symbol = "n";
    // A bound carries its number together with its written form. The values 7 and 0 lie just
    // outside the range from 1 to 6, one past each end.
    bounded.min = kz::Bound{1.0, "1"};
    bounded.max = kz::Bound{6.0, "6"};
    EXPECT_EQ(refusal(bounded, InputValue::integer(7)), "n: must be at most 6, got 7");
    EXPECT_EQ(refusal(bounded, InputValue::integer(0)), "n: must be at least 1, got 0");
}

TEST(CoerceInput, BooleansChoicesAndTexts) {
    auto boolean = [](const InputValue& v) {
        return std::get<CoercedValue::Boolean>(kz::coerce_input(spec("boolean"), v).value().value).v;
    };
    EXPECT_TRUE(boolean(T(" YES ")));
    EXPECT_FALSE(boolean(InputValue::integer(0)));
    EXPECT_TRUE(boolean(J("true")));
    // Case and outer blanks are forgiven in " YES ", but the abbreviation "y" is not read. The
    // integer 0 counts as false above, yet the floating-point 1.0 is refused.
    EXPECT_EQ(refusal(spec("boolean"), T("y")), "x: expected true or false, got 'y'");
    EXPECT_EQ(refusal(spec("boolean"), InputValue::number(1.0)), "x: expected true or false, got 1.0");

    InputSpec choice = spec("choice");
    choice.symbol = "controller";
    choice.choices = {"P", "PI", "PID"};
    // Matching ignores case and outer blanks, and the result is the spelling from the choices
    // list: "pid " comes back as "PID".
    EXPECT_EQ(std::get<CoercedValue::Text>(kz::coerce_input(choice, T("pid ")).value().value).v, "PID");
    EXPECT_EQ(refusal(choice, T("PD")), "controller: one of P, PI, PID; got 'PD'");

    InputSpec text = spec("text");
    // The length counts characters, not bytes. "héllo" has 5 characters but 6 bytes in UTF-8, so
    // it is refused at a limit of 4 and accepted at 5.
    text.max_length = 4;
    EXPECT_EQ(refusal(text, T("héllo")), "x: allows at most 4 entries, got 5");
    text.max_length = 5;
    EXPECT_EQ(refusal(text, T("héllo")), "<accepted>");
    EXPECT_EQ(refusal(text, InputValue::integer(3)), "x: expected text, got 3");
    // Type names are case-sensitive: "vector" is known and "Vector" is not.
    EXPECT_EQ(refusal(spec("Vector"), T("1")), "x: unknown input type 'Vector'");
    EXPECT_EQ(refusal(spec("number"), T("1")), "x: unknown input type 'number'");
}

TEST(CoerceInput, VectorsAndMatrices) {
    auto vector = [](const InputValue& v) {
        return std::get<CoercedValue::Vector>(kz::coerce_input(spec("vector"), v).value().value).v;
    };
    // Commas, semicolons and blanks separate entries alike, and blanks around a comma do not
    // create an empty entry.
    for (const char* t : {"[1, 2, 3]", "1 2 3", "1,2;3", "1  ,  2 , 3"})
        EXPECT_EQ(vector(T(t)), (std::vector<double>{1, 2, 3})) << t;
    // In a vector the comma separates entries, so "1,000" reads as 1 and 0, whereas the integer
    // type reads the same text as 1000.
    EXPECT_EQ(vector(T("1,000")), (std::vector<double>{1, 0}));
    // A JSON object contributes its keys, not its values: the keys "1" and "2" become the entries
    // and the zeros are ignored.
    EXPECT_EQ(vector(J(R"({"1": 0, "2": 0})")), (std::vector<double>{1, 2}));
    // Empty text is a valid vector of no entries; only a min_length, as set below, makes it a
    // refusal.
    EXPECT_EQ(vector(T("")), std::vector<double>{});
    InputSpec at_least_one = spec("vector");
    at_least_one.min_length = 1;
    EXPECT_EQ(refusal(at_least_one, T("")), "x: needs at least 1 entries, got 0");
    // A lone number is not widened to a vector of one entry; it fails on shape and so carries no
    // message.
    EXPECT_EQ(refusal(spec("vector"), InputValue::integer(5)), "<wrong shape>");
    EXPECT_EQ(refusal(spec("vector"), J("[1, true]")), "x: expected a number, got True");
    EXPECT_EQ(refusal(spec("vector"), J("[1, null]")), "x: None is not a number");

    auto matrix = [](const InputValue& v) {
        return std::get<CoercedValue::Matrix>(kz::coerce_input(spec("matrix"), v).value().value).v;
    };
    const std::vector<std::vector<double>> two{{1, 2}, {3, 4}};
    // Commas may be left out both between entries and between rows, and the outer brackets may be
    // missing when ";" ends the rows.
    for (const char* t : {"[[1, 2], [3, 4]]", "[[1,2],[3,4]]", "[[1 2] [3 4]]", "1 2; 3 4"})
        EXPECT_EQ(matrix(T(t)), two) << t;
    EXPECT_EQ(matrix(J("[[1, 2], [3, 4]]")), two);
    // A JSON string standing for a row is taken character by character: "12" gives the row 1, 2,
    // not the single entry 12.
    EXPECT_EQ(matrix(J(R"(["12", "34"])")), two);
    EXPECT_EQ(matrix(T("1 2 3")), (std::vector<std::vector<double>>{{1, 2, 3}}));
    // Unequal rows and a single empty row share one message, so "[[ ]]" is not read as an empty
    // matrix.
    for (const char* t : {"1 2; 3", "[[ ]]"})
        EXPECT_EQ(refusal(spec("matrix"), T(t)), "x: expected a rectangular matrix (rows of equal length)") << t;
    EXPECT_EQ(refusal(spec("matrix"), J("[[1, 2], []]")), "x: expected a rectangular matrix (rows of equal length)");
    // A flat JSON list is refused on shape, although the flat text "1 2 3" above reads as a matrix
    // of one row.
    EXPECT_EQ(refusal(spec("matrix"), J("[1, 2]")), "<wrong shape>");
}

// Every notation of a matrix or vector that people type or the input fields
// write reads to the same rows; the refusals say what is wrong.
TEST(MatrixText, NotationsAndRefusals) {
    using Rows = std::vector<std::vector<double>>;
    // The order is the size that other inputs fix, and 0 means that nothing fixes it. "I" needs
    // it: with order 2 it reads as the 2 by 2 identity, while eye(3) carries its own size.
    const struct {
        const char* text;
        std::size_t order;
        Rows rows;
    } ok[] = {
        {"[0 1; -4 -5]", 0, {{0, 1}, {-4, -5}}},
        {"[1, 0; 0, 2]", 0, {{1, 0}, {0, 2}}},
        {"0 1; -4 -5", 0, {{0, 1}, {-4, -5}}},
        {" [[0, 1], [-4, -5]] ", 0, {{0, 1}, {-4, -5}}},
        {"[0; 1]", 0, {{0}, {1}}},
        {"[[0],[1]]", 0, {{0}, {1}}},
        {"[1 0]", 0, {{1, 0}}},
        {"[\u22121.5e-3 +2]", 0, {{-1.5e-3, 2}}},
        {"diag(2, 1)", 0, {{2, 0}, {0, 1}}},
        {"diag([2 1])", 0, {{2, 0}, {0, 1}}},
        {"eye(3)", 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"I", 2, {{1, 0}, {0, 1}}},
        {"{{0, 1}, {-4, -5}}", 0, {{0, 1}, {-4, -5}}},
        {"{1, -1}", 0, {{1, -1}}},
        {"(1, -1)", 0, {{1, -1}}},
        {"((0, 1), (-4, -5))", 0, {{0, 1}, {-4, -5}}},
        // A number times an identity or a diagonal matrix, "*" or a blank between.
        {"2*eye(2)", 0, {{2, 0}, {0, 2}}},
        {"3 eye(2)", 0, {{3, 0}, {0, 3}}},
        {"0.5*I", 2, {{0.5, 0}, {0, 0.5}}},
        {"-1 * I", 2, {{-1, 0}, {0, -1}}},
        {"10*diag(1, 2)", 0, {{10, 0}, {0, 20}}},
        {"1e1 diag([1 2])", 0, {{10, 0}, {0, 20}}},
        {"0*eye(2)", 0, {{0, 0}, {0, 0}}},
        {"2I", 2, {{2, 0}, {0, 2}}},
        {"-eye(2)", 0, {{-1, 0}, {0, -1}}},
        // A factor after the matrix, with its "*".
        {"eye(2)*5", 0, {{5, 0}, {0, 5}}},
        {"I * 0.5", 2, {{0.5, 0}, {0, 0.5}}},
        {"diag(1, 2)*-2", 0, {{-2, 0}, {0, -4}}},
        // Rows on lines of their own inside the brackets, blank lines
        // between them left out; a ";" still ends rows where it is written.
        {"[0.5 0.2\\n     \u22120.1 0.4]", 0, {{0.5, 0.2}, {-0.1, 0.4}}},
        {"[\\n0 1\\n\\n-2 -3\\n]", 0, {{0, 1}, {-2, -3}}},
        {"[0 1; -2 -3\\n]", 0, {{0, 1}, {-2, -3}}},
    };
    for (const auto& c : ok) {
        // Wrapping the text in quotes and parsing it as JSON turns the two characters backslash
        // and n from the table into a real line break. An entry added here must therefore be valid
        // inside a JSON string.
        const std::string text = kz::json::parse(std::string("\"") + c.text + "\"").value().as_string();
        auto r = kz::read_matrix_text(text, c.order);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(r.value(), c.rows) << c.text;
    }
    // These texts are read directly, without the JSON step, and with order 0, so "I" and "2*I"
    // have no size to take. The message about an unclosed bracket names '[' even when '{' was
    // opened. In the last case the product 1e310 exceeds the range of a double, so the entry is
    // refused rather than stored as infinity.
    const struct {
        const char* text;
        const char* error;
    } refused[] = {
        {"", "the matrix text is empty"},
        {"I", "I is the identity, but no other input fixes its size"},
        {"[1 2; 3]", "the rows have different lengths (2 and 1)"},
        {"[[[1]]]", "the brackets nest deeper than a matrix's rows"},
        {"[1 2", "a '[' is not closed"},
        {"[[1, 2], 3]", "a matrix written as nested lists holds only rows in brackets"},
        {"[1 x]", "'x' is not a number"},
        {"[1 2;; 3 4]", "a row of the matrix is empty"},
        {"[1 2\n3]", "the rows have different lengths (2 and 1)"},
        {"eye(0)", "eye(n) takes a whole order from 1 to 100"},
        {"diag([1 2; 3 4])", "diag(...) takes a list of numbers"},
        {"diag(diag(1, 2))", "diag(...) takes a list of numbers"},
        {"diag()", "diag(...) takes a list of numbers"},
        {"{{{1}}}", "the brackets nest deeper than a matrix's rows"},
        {"{1, 2", "a '[' is not closed"},
        {"1 (2)", "the brackets do not match a matrix's rows"},
        {"{[1, 2]}", "the brackets do not match a matrix's rows"},
        {"2*I", "I is the identity, but no other input fixes its size"},
        // What stands beside an identity or a diagonal is its factor or the
        // matrix is refused: never the matrix without it.
        {"x*eye(2)", "the factor 'x' of eye(2) is not a number"},
        {"*eye(2)", "the factor '' of eye(2) is not a number"},
        {"eye(2)*x", "the factor 'x' of eye(2) is not a number"},
        {"eye(2) 5", "'5' follows eye(2), which is no factor of it"},
        {"eye(2) + 1", "'+ 1' follows eye(2), which is no factor of it"},
        {"[1 0; 0 1] - eye(2)", "eye(2) follows '[1 0; 0 1] -', which is no factor of it"},
        {"2*eye(2)*3", "the brackets do not match a matrix's rows"},
        {"2*eye(0)", "eye(n) takes a whole order from 1 to 100"},
        {"1e300*diag(1e10, 1)", "an entry of the matrix is too large"},
    };
    for (const auto& c : refused) {
        auto r = kz::read_matrix_text(c.text, 0);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
    // Only the refusal of this 20001-character text is checked; its message is left open.
    EXPECT_FALSE(kz::read_matrix_text(std::string(20001, '1')).ok());
}

// A matrix described in words reads to the rows the words fix: rows in
// brackets, rows named in order, a column or a row, the unit row of one
// state (as long as the order given), an identity, a zero matrix with the
// entries an "except" sets, a diagonal. A description that leaves an entry
// unsaid, or whose size nothing fixes, is refused.
TEST(MatrixText, DescriptionsInWords) {
    using Rows = std::vector<std::vector<double>>;
    // The order matters where the words leave the size out: "picks the first state" with order 3
    // gives a row of 3 entries. Positions after "except" count from 1, row before column, so a 3
    // in row 2, column 1 and a 4 at (1, 1) give the rows 4 0 and 3 0.
    const struct {
        const char* text;
        std::size_t order;
        Rows rows;
    } ok[] = {
        {"rows (0 1 0), (0 0 1), (-6 -11 -6)", 0, {{0, 1, 0}, {0, 0, 1}, {-6, -11, -6}}},
        {"rows [1, 2] and [3, 4]", 0, {{1, 2}, {3, 4}}},
        {"rows: (0.5 0); (0.1 0.2)", 0, {{0.5, 0}, {0.1, 0.2}}},
        {"first row is 0.5 0.2, second row 0 -0.4", 0, {{0.5, 0.2}, {0, -0.4}}},
        {"the first row 1 2 3, the second row 4 5 6 and the third row 7 8 9", 0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {"1st row: (1, 2); 2nd row: (3, 4)", 0, {{1, 2}, {3, 4}}},
        {"the column (1, 0)", 0, {{1}, {0}}},
        {"column vector 0, 0 and 1", 0, {{0}, {0}, {1}}},
        {"the row vector 0 1", 0, {{0, 1}}},
        {"row (2, 3)", 0, {{2, 3}}},
        {"picks the first state", 3, {{1, 0, 0}}},
        {"selects the second state", 2, {{0, 1}}},
        {"measures the third state only", 3, {{0, 0, 1}}},
        {"selects state 2", 3, {{0, 1, 0}}},
        {"picks out x1", 2, {{1, 0}}},
        {"measures x_2", 2, {{0, 1}}},
        {"the identity of order 3", 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"identity matrix of size 2", 0, {{1, 0}, {0, 1}}},
        {"the 3 by 3 identity", 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"the 2x2 identity matrix", 0, {{1, 0}, {0, 1}}},
        {"the 2\u00d72 identity", 0, {{1, 0}, {0, 1}}},
        {"identity", 2, {{1, 0}, {0, 1}}},
        {"the nxn identity", 3, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"the n by n zero matrix", 2, {{0, 0}, {0, 0}}},
        {"the n×n identity", 2, {{1, 0}, {0, 1}}},
        {"the 2x2 zero matrix except a 1 in the upper-right corner", 0, {{0, 1}, {0, 0}}},
        {"2 x 3 zero matrix", 0, {{0, 0, 0}, {0, 0, 0}}},
        {"the 2 by 2 matrix of zeros", 0, {{0, 0}, {0, 0}}},
        {"2x2 zeros", 0, {{0, 0}, {0, 0}}},
        {"null matrix", 2, {{0, 0}, {0, 0}}},
        {"zero matrix, except a -2 in the lower left corner", 2, {{0, 0}, {-2, 0}}},
        {"the 2 by 2 zero matrix except a 3 in row 2, column 1 and a 4 at entry (1, 1)", 0, {{4, 0}, {3, 0}}},
        {"diagonal with 0 and 4", 0, {{0, 0}, {0, 4}}},
        {"diag entries 10 and 1", 0, {{10, 0}, {0, 1}}},
        {"a diagonal matrix with entries 1, 2 and 3 on the main diagonal", 0, {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}},
        {"diagonal (5, 6)", 0, {{5, 0}, {0, 6}}},
        {"diagonal weights 10 and 1", 0, {{10, 0}, {0, 1}}},
        {"diagonal with 1, 2, and 3", 0, {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}},
    };
    for (const auto& c : ok) {
        auto r = kz::read_matrix_text(c.text, c.order);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(r.value(), c.rows) << c.text;
    }
    // The order is given per case because some refusals depend on it: "picks the first state"
    // fails for want of a size at order 0, while "picks the third state" fails at order 2 because
    // the state lies beyond it. A trailing comma, as after "(1 0)", is also refused rather than
    // dropped.
    const struct {
        const char* text;
        std::size_t order;
        const char* error;
    } refused[] = {
        {"picks the first state", 0, "the row picks one state, but no other input fixes how many there are"},
        {"picks the third state", 2, "the row picks state 3 of 2"},
        {"measures x3", 2, "the row picks state 3 of 2"},
        {"the identity of order 0.5", 0, "the identity's order is not a whole number"},
        {"rows (0 1), (0 0 1)", 0, "the rows have different lengths (2 and 3)"},
        {"first row 1 2", 0, "only the first row is written"},
        {"zero matrix except a 1 in the corner", 2, "the place of the entry after 'except' is not read"},
        {"zero matrix", 0, "the zero matrix's size is not written, and no other input fixes it"},
        {"the 2x3 identity", 0, "an identity is square"},
        {"the nxn identity", 0, "the identity's order is not written, and no other input fixes it"},
        {"the 2x2 zero matrix except a 1 in row 3, column 1", 0, "the entry (3, 1) lies outside the matrix"},
        {"rows (0 1), (1 0),", 0, "the words after 'rows (0 1), (1 0)' do not describe the matrix"},
        {"the 3x3 diagonal with 1 and 2", 0, "the diagonal has 2 entries, not as many as the size written"},
        // The entry after "and" is the last: what follows is no entry.
        {"diagonal with 0 and 4, 2", 0, "the words after 'diagonal with 0 and 4' do not describe the matrix"},
        // Words that open no description leave the text to the other
        // notations, which refuse it as they did.
        {"diagonal", 0, "'diagonal' is not a number"},
        {"a 2x2 matrix with a 1 in the corner", 0, "'a' is not a number"},
        {"a zero at -2", 2, "'a' is not a number"},
        {"zeros at -1 and -3", 2, "'zeros' is not a number"},
    };
    for (const auto& c : refused) {
        auto r = kz::read_matrix_text(c.text, c.order);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}

// The input fields take the same notations: a column or a nested column for
// a vector, "diag" and "eye" for a matrix.
TEST(CoerceInput, MatrixTextNotations) {
    auto vector = [](const char* t) {
        return std::get<CoercedValue::Vector>(kz::coerce_input(spec("vector"), T(t)).value().value).v;
    };
    // A column has one entry per row, and a vector input flattens it, so "[0; 1]" and "[0 1]" give
    // the same two entries.
    for (const char* t : {"[0; 1]", "[[0],[1]]", "[0 1]"}) EXPECT_EQ(vector(t), (std::vector<double>{0, 1})) << t;
    auto matrix = [](const char* t) {
        return std::get<CoercedValue::Matrix>(kz::coerce_input(spec("matrix"), T(t)).value().value).v;
    };
    EXPECT_EQ(matrix("diag(2, 1)"), (std::vector<std::vector<double>>{{2, 0}, {0, 1}}));
    EXPECT_EQ(matrix("[0 1; -4 -5]"), (std::vector<std::vector<double>>{{0, 1}, {-4, -5}}));
    EXPECT_EQ(matrix("eye(2)"), (std::vector<std::vector<double>>{{1, 0}, {0, 1}}));
}

TEST(CoerceInput, Edges) {
    // Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and would not compile in a
    // lambda that returns one. On a refusal it hands back an empty list, so the test reports the
    // message and goes on.
    auto edges = [](const InputValue& v) {
        auto r = kz::coerce_input(spec("edges"), v);
        EXPECT_TRUE(r.ok()) << r.error().message.value_or("<wrong shape>");
        return r.ok() ? std::get<CoercedValue::Edges>(r.value().value).v : std::vector<kz::Edge>{};
    };
    auto list = edges(T("A-B 4, B-C 2; C-D 1"));
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (kz::Edge{"A", "B", 4.0}));
    EXPECT_EQ(list[2], (kz::Edge{"C", "D", 1.0}));
    // An en dash joins two nodes like a hyphen. An edge without a weight holds nullopt, which
    // stays distinct from a weight of 0.
    EXPECT_EQ(edges(T("A \u2013 B")), (std::vector<kz::Edge>{{"A", "B", std::nullopt}}));
    EXPECT_EQ(edges(T("x1 x2")), (std::vector<kz::Edge>{{"x1", "x2", std::nullopt}}));
    // The Unicode minus directly before a digit is the sign of the weight here, not a dash joining
    // nodes, so the weight is -4.
    EXPECT_EQ(edges(T("A B \u22124")), (std::vector<kz::Edge>{{"A", "B", -4.0}}));
    EXPECT_TRUE(edges(T("")).empty());
    EXPECT_EQ(edges(J(R"([["A", "B", 4], ["B", "C", 2]])")).size(), 2u);
    // A two-character string is an edge between its characters: "AB" joins A and B.
    EXPECT_EQ(edges(J(R"(["AB", "BC"])")), (std::vector<kz::Edge>{{"A", "B", std::nullopt}, {"B", "C", std::nullopt}}));

    // With two names already read, a third word must be a number; "C" is not, so the whole edge is
    // quoted in the refusal.
    EXPECT_EQ(refusal(spec("edges"), T("A B C")), "x: cannot read the edge 'A B C'; write 'A-B 4' or 'A B 4'");
    EXPECT_EQ(refusal(spec("edges"), T("A-B-C")), "x: cannot read the edge 'A-B-C'; write 'A-B 4' or 'A B 4'");
    // The comma ends an edge and is not a decimal sign: the text splits into "A B 1" and "5", and
    // the second piece is what cannot be read.
    EXPECT_EQ(refusal(spec("edges"), T("A B 1,5")), "x: cannot read the edge '5'; write 'A-B 4' or 'A B 4'");
    // Weights are all or nothing across the list; the missing one on B-C is not filled in with a
    // default.
    EXPECT_EQ(refusal(spec("edges"), T("A-B 4, B-C")), "x: give a weight for every edge or for none");
    EXPECT_EQ(refusal(spec("edges"), J(R"([["A", "B", "x"]])")), "x: 'x' is not a number");
    EXPECT_EQ(refusal(spec("edges"), J(R"([["A"]])")), "x: each edge is (u, v) or (u, v, weight); got ['A']");
    // A name of blanks alone counts as missing, and the message quotes the edge as it was given,
    // blank included.
    EXPECT_EQ(refusal(spec("edges"), J(R"([[" ", "B"]])")), "x: an edge needs two node names; got [' ', 'B']");
}

}  // namespace

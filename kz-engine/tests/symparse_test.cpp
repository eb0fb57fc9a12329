/*
 * Drives the expression reader with tables of input texts and expected outcomes, at several
 * depths. One helper takes a text the whole way to a printed expression or a refusal message, so a
 * single table can mix both; another stops at the parsed tree and returns its weight, so grammar
 * cases need no known names. Rewriting and tokenizing are also called directly, which shows which
 * stage is responsible for a result. Messages are compared in full, so rewording a refusal means
 * updating the rows here. The tests share no state and can run in any order.
 */
#include "kz/symparse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kz/pysym.h"
#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

// The printed expression of a text, or its refusal message.
std::string read(std::string_view text) {
    auto e = parse_expression(text);
    if (!e.ok()) return e.error();
    return expr_to_text(e.value());
}

// The weight of a text's tree, or -1 when it does not parse.
long weight(std::string_view text) {
    // Goes straight to the grammar, without the rewriting that the entry does first: "3j" is one
    // literal of weight 1 here, not the product 3*j.
    auto t = parse_expression_tree(text);
    if (!t) return -1;
    // The first star opens the optional, the second reaches the node. The signed cast keeps
    // weights comparable with -1.
    return static_cast<long>(node_weight(**t));
}

// Joins n terms into 2n-1 characters; n below 1 still gives "x". A name weighs 2 and each plus
// adds 2, so the tree weighs 4n-2: 158 for 40 terms and 162 for 41, the pair that straddles the
// complexity limit.
std::string sums_of_x(int n) {
    std::string s = "x";
    for (int i = 1; i < n; ++i) s += "+x";
    return s;
}

// Each row passes through all stages, so the row also fixes which refusal wins: "q + 1/0" reports
// the unknown name on the left, not the division. In "x**(21*pi)" the exponent is a constant of
// about 65.97, so it is over 64 without being a plain number.
TEST(ParseExpression, Identities) {
    const struct {
        std::string text;
        std::string result;
    } cases[] = {
        {"x^2+2x+1", "x**2 + 2*x + 1"},
        {"sin^2(x)+cos\u00b2(x)", "sin(x)**2 + cos(x)**2"},
        {"tx(t)", "x*t**2"},
        {"2e", "2*E"},
        {"(x+1)(x-1)", "(x - 1)*(x + 1)"},
        {"0.1 + 1/10", "1/5"},
        {"sqrt(8)/2", "sqrt(2)"},
        {"e^log(x)", "x"},
        {sums_of_x(40), "40*x"},
        {sums_of_x(41), "the expression is too complex"},
        {"x**65", "exponents are limited to 64 in size"},
        {"x**(21*pi)", "exponents are limited to 64 in size"},
        {"q + 1/0", "unknown name 'q' (this capability uses x, y, z, t)"},
        {"x < 1", "unsupported syntax in 'x < 1'"},
        {"log(0)", "the expression is undefined"},
        {"x/(1-1)", "division by zero in the expression"},
        {"sin**2(x", "cannot read the expression 'sin**2(x'"},
        {"x y", "cannot read the expression 'x y'"},
        {"007", "cannot read the expression '007'"},
        {"  " + std::string(299, 'x'), "the expression is missing or too long"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.text), c.result) << c.text;
        // S raises the refusal as a Value error with the same message.
        const PyValue arg = S(c.text);
        // The span views the single local value without copying it, so arg has to outlive the
        // call.
        const PyResult s = sympy_call("S", std::span(&arg, 1));
        EXPECT_EQ(s.ok() ? expr_to_text(value_expr(s.value())) : s.error().message, c.result) << c.text;
        if (!s.ok()) {
            EXPECT_EQ(s.error().kind, ErrorKind::Value);
        }
    }
}

// Compares the rewritten text itself, before any parsing. A name before a parenthesis stays a call
// only if it is a function: "sin(x)" is unchanged, while "tx(t)" becomes the product t*x*(t).
TEST(ParseExpression, Rewrites) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"x^2+y\u00b3", "x**2+y**3"},
        {"2\u00b7x\u22121", "2*x-1"},
        {"2\u00d7\u03c0", "2*pi"},
        {"[x+1]*{2}", "(x+1)*(2)"},
        {"sin**2(x)+1", "(sin(x))**2+1"},
        {"sin^2(x)", "(sin(x))**2"},
        {"cos ** 3 (2*t)", "(cos(2*t))**3"},
        {"xy", "x*y"},
        {"x(y+1)", "x*(y+1)"},
        {"tx(t)", "t*x*(t)"},
        {"ex", "e*x"},
        {"2x", "2*x"},
        {"3 (x+1)", "3*(x+1)"},
        {"22x", "22*x"},
        {"1e5", "1e5"},
        {"2.5E-3", "2.5E-3"},
        {"2e", "2*e"},
        {"(x+1)(x-1)", "(x+1)*(x-1)"},
        {"(x) y", "(x)*y"},
        {"(x)2", "(x)*2"},
        {"sin(x)", "sin(x)"},
        {"\u03b8", "theta"},
        {"sinx", "sinx"},
        {"x2", "x2"},
        // Four function powers are rewritten, a fifth stays.
        {"sin**2(x)+sin**2(x)+sin**2(x)+sin**2(x)+sin**2(x)",
         "(sin(x))**2+(sin(x))**2+(sin(x))**2+(sin(x))**2+sin**2*(x)"},
        // The argument runs to its matching parenthesis.
        {"sin^2(x*(y+1))", "(sin(x*(y+1)))**2"},
    };
    for (const auto& c : cases) EXPECT_EQ(rewrite_expression(c.in), c.out) << c.in;
}

TEST(ParseExpression, EntryLimitsAndRefusals) {
    EXPECT_EQ(read(""), "the expression is missing or too long");
    // The ideographic space U+3000 counts as white space just like the tab, so nothing is left to
    // read.
    EXPECT_EQ(read(" \t\u3000"), "the expression is missing or too long");
    // Exactly 300 characters are read; white space at the ends counts.
    const std::string s300 = "1" + std::string(298, ' ') + "1";
    // 1 + 298 + 1 makes 300 characters, so the length check passes and the refusal comes from
    // reading two numbers with no operator between them.
    EXPECT_EQ(read(s300), "cannot read the expression '" + s300 + "'");
    // 149 + 3 + 148 is 300, which is accepted; the next case has one more trailing space, 301, and
    // is refused although only three characters matter.
    EXPECT_EQ(read(std::string(149, ' ') + "x+1" + std::string(148, ' ')), "x + 1");
    EXPECT_EQ(read(std::string(149, ' ') + "x+1" + std::string(149, ' ')), "the expression is missing or too long");
    // The Greek letter is rewritten to its spelled name first, so the message shows 'theta' and
    // not the character typed.
    EXPECT_EQ(read("\u03b8"), "unknown name 'theta' (this capability uses x, y, z, t)");
    EXPECT_EQ(read("sinx"), "unknown name 'sinx' (this capability uses x, y, z, t)");
    // The fifth power is left as sin**2*(x), which makes sin a bare name instead of a call, and a
    // bare name must be one of the variables.
    EXPECT_EQ(read("sin**2(x)+sin**2(x)+sin**2(x)+sin**2(x)+sin**2(x)"),
              "unknown name 'sin' (this capability uses x, y, z, t)");
    // The messages quote the untrimmed input.
    EXPECT_EQ(read("  x <"), "cannot read the expression '  x <'");
    EXPECT_EQ(read(" x < 1 "), "unsupported syntax in ' x < 1 '");
    // A symbolic exponent has no numeric size, so the limit of 64 does not apply to it.
    EXPECT_EQ(read("x**y"), "x**y");
    // The limit is on the absolute value and includes 64 itself; 64.5 below is refused, so the
    // size is not rounded down.
    EXPECT_EQ(read("x**-64"), "x**(-64)");
    EXPECT_EQ(read("x**64.5"), "exponents are limited to 64 in size");
    // The limit holds for numeric bases too, even though the power would be an ordinary integer.
    EXPECT_EQ(read("2**100"), "exponents are limited to 64 in size");
    EXPECT_EQ(read("x**(1/0)"), "division by zero in the expression");
    // A divisor that is zero only in canonical form.
    EXPECT_EQ(read("x/0.0"), "division by zero in the expression");
    // A text that is both too complex and unsupported is too complex.
    EXPECT_EQ(read(sums_of_x(41) + "<1"), "the expression is too complex");
}

// The four inputs are a byte that never occurs in UTF-8, a two-byte and a three-byte sequence cut
// short, and an encoded surrogate (U+D800).
TEST(ParseExpression, IllFormedUtf8IsRefused) {
    for (std::string bad :
         {std::string("x+\xff"), std::string("x\xc3"), std::string("\xe2\x88"), std::string("sin(\xed\xa0\x80)")}) {
        EXPECT_EQ(read(bad), "cannot read the expression " + text_repr(bad)) << text_repr(bad);
        // The tokenizer refuses these by itself, so the check does not depend on coming through
        // the entry.
        EXPECT_FALSE(tokenize_expression(bad).has_value());
    }
}

TEST(ExpressionGrammar, TokensAndRefusals) {
    // Weights add up from the parts: in "x+1" the name gives 2, the number 1 and the operator 2,
    // making 5. Plain parentheses add nothing, so "((x))" stays at 2, while a tuple adds 2 to its
    // items.
    const struct {
        const char* text;
        long weight;  // -1: refused
    } cases[] = {
        {"# note", -1},
        {"x # note", 2},
        {"x\ny", -1},
        {"x\n# note\n", 2},
        {"(x\n+1)", 5},
        {"x \\\n+ 1", 5},
        {"x \\ 1", -1},
        {"'abc", -1},
        {"'a\nb'", -1},
        {"'''a\nb''' + x", 5},
        {"rb'x' 'y'", 1},
        {"(x", -1},
        {"x)", -1},
        {"x $ y", -1},
        {"x ? y", -1},
        {"x if y else z", 7},
        {"x < y", 6},
        {"x not in y", 6},
        {"x is not y", 6},
        {"not x", 4},
        {"x and y", 6},
        {"x // y", 6},
        {"x % y", 6},
        {"~x", 4},
        {"x.y", 4},
        {"lambda t: t", 6},
        {"(x, y)", 6},
        {"x, y", 6},
        {"x, y,", 6},
        {"()", 2},
        {"[i for i in x]", -1},  // brackets are rewritten before the grammar sees them
        {"(i for i in x if i)", 10},
        {"f(i for i in x)", 11},
        {"await x", -1},
        {"lambda t=1: t", -1},
        {"x not y", -1},
        {"(x)", 2},
        {"((x))", 2},
        {"f(x, k=2)", 7},
        {"f(*x)", 7},
        {"f(**x)", 6},
        {"f(k=1, x)", -1},
        {"f(x y)", -1},
        {"x.if", -1},
        {"x := 1", 4},
        {"*x", 4},
        {"x+1", 5},
        {"sin(x)", 5},
        {"-x", 4},
        {"x**y**z", 10},
        {"x if y", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(weight(c.text), c.weight) << c.text;
}

// The stages read texts longer than any input's rewriting, or nested deeper
// than any input can be, as refusals: called without the entry, they neither
// run out of stack nor out of time.
TEST(ExpressionGrammar, StagesBoundLengthAndNesting) {
    const std::string flat = sums_of_x(static_cast<int>(kMaxRewrittenBytes / 2));
    // Stops here if the text is already over the limit, since the weight below would then fail for
    // an unrelated reason.
    ASSERT_LE(flat.size(), kMaxRewrittenBytes);
    EXPECT_EQ(weight(flat), 4 * static_cast<long>(kMaxRewrittenBytes / 2) - 2);
    // For an even limit, flat is one byte short of it, and these two bytes carry it one byte past.
    EXPECT_EQ(weight(flat + "+x"), -1);
    // This is one long name with no nesting, so its length alone gets it refused; the next two
    // texts are longer still.
    EXPECT_FALSE(tokenize_expression(std::string(100000, 'x')).has_value());
    EXPECT_EQ(weight(std::string(100000, '(') + "x" + std::string(100000, ')')), -1);
    EXPECT_EQ(weight(std::string(100000, '-') + "x"), -1);

    const auto nested = [](std::size_t n) { return std::string(n, '(') + "x" + std::string(n, ')'); };
    // Parentheses leave no node, so the weight stays 2 however deep they go, and the limit has to
    // count the nesting of the parse, not of the tree.
    EXPECT_EQ(weight(nested(kMaxParseNesting - 1)), 2);
    EXPECT_EQ(weight(nested(kMaxParseNesting)), -1);
    // Each minus is a node of its own and adds 2 to the name's 2.
    EXPECT_EQ(weight(std::string(kMaxParseNesting - 1, '-') + "x"), 2 + 2 * static_cast<long>(kMaxParseNesting - 1));
    EXPECT_EQ(weight(std::string(kMaxParseNesting, '-') + "x"), -1);
    std::string tower = "x";
    // Powers group to the right, so each "**x" goes one level deeper, unlike the long flat sum
    // above.
    for (std::size_t i = 0; i < kMaxParseNesting; ++i) tower += "**x";
    EXPECT_EQ(weight(tower), -1);

    // The deepest input the entry reads stays inside both bounds.
    EXPECT_EQ(read(std::string(149, '(') + "x" + std::string(149, ')')), "x");
    // The message is about complexity and not about reading, so 299 nested signs still get through
    // the grammar and are refused by a later check.
    EXPECT_EQ(read(std::string(299, '-') + "x"), "the expression is too complex");
}

TEST(ExpressionGrammar, NumberLiterals) {
    // A result of "-" stands for the cannot-read refusal. Decimals become exact fractions, so
    // "2.5E-3" gives 1/400. "1e400", beyond the range of a double, is well formed and is therefore
    // refused as unsupported instead.
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"007", "-"},
        {"00", "0"},
        {"1_000", "1000"},
        {"1__0", "-"},
        {"1_", "-"},
        {"1e5", "100000"},
        {"5.", "5"},
        {".5", "1/2"},
        {"1.2.3", "-"},
        {"1.e", "-"},
        {"1.e+", "-"},
        {"2.5E-3", "1/400"},
        {"1e400", "unsupported syntax in '1e400'"},
        {"0.1", "1/10"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
    };
    for (const auto& c : cases) {
        const std::string r = read(c.text);
        if (std::string(c.result) == "-") {
            EXPECT_EQ(r, "cannot read the expression '" + std::string(c.text) + "'") << c.text;
        } else {
            EXPECT_EQ(r, c.result) << c.text;
        }
    }
    // Underscores between hexadecimal digits pass the literal check.
    EXPECT_EQ(weight("1_0e5"), 1);
    // Imaginary literals parse (the digit rule splits them off before
    // they reach the grammar from the entry).
    EXPECT_EQ(weight("3j"), 1);
    EXPECT_EQ(weight("1.5e3J"), 1);
    // Without digits in front, j is an ordinary name and weighs 2, not 1.
    EXPECT_EQ(weight("j"), 2);
    // The first plus belongs to the exponent and the second ends the number, so the first token is
    // "1e+5".
    auto tokens = tokenize_expression("1e+5+x");
    ASSERT_TRUE(tokens);
    EXPECT_EQ((*tokens)[0].text, "1e+5");
}

// The constant is typed as e but printed as E, and typing E is refused. Aliases such as ln and
// arcsin print under their log and asin names. The calls to sin with two arguments, none or a
// keyword are refused as unsupported.
TEST(NameResolution, NamesCallsAndOperators) {
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"x", "x"},
        {"e", "E"},
        {"pi", "pi"},
        {"theta", "unknown name 'theta' (this capability uses x, y, z, t)"},
        {"E", "unknown name 'E' (this capability uses x, y, z, t)"},
        {"x2", "unknown name 'x2' (this capability uses x, y, z, t)"},
        {"sin(x, y)", "unsupported syntax in 'sin(x, y)'"},
        {"sin()", "unsupported syntax in 'sin()'"},
        {"sin(x, k=1)", "unsupported syntax in 'sin(x, k=1)'"},
        {"foo(x)", "unsupported syntax in 'foo(x)'"},
        {"abs(x)", "unsupported syntax in 'abs(x)'"},
        {"ln(x)", "log(x)"},
        {"arcsin(x)", "asin(x)"},
        {"arctan(x) + arccos(x)", "acos(x) + atan(x)"},
        {"sqrt(x)", "sqrt(x)"},
        {"-x**2", "-x**2"},
        {"+x", "x"},
        {"x - y", "x - y"},
        {"True", "unsupported syntax in 'True'"},
        {"'x'", "unsupported syntax in \"'x'\""},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.result) << c.text;
    EXPECT_EQ(exponent_size(SymExpr::symbol("x")), std::nullopt);
    // The size drops the sign, which is how negative exponents meet the same limit as positive
    // ones.
    EXPECT_EQ(exponent_size(SymExpr::integer(-65)), 65.0);
}

}  // namespace

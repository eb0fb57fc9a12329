/*
 * Pins down the symbolic engine by building expressions with its constructors and comparing the
 * results with fixed strings. Small builder functions wrap the library calls, and as
 * simplification happens during building, the construction tables need no separate simplify step.
 * Results are read in two ways: shape() shows the stored nodes and their order, while txt() shows
 * the printed form, which may reorder terms and write quotients. Evaluation and differentiation
 * have string helpers of their own, so their tests compare text as well. Expected strings
 * therefore depend on the canonical order of operands, and a change to that order shows up in many
 * tables at once.
 */
#include "kz/sym.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kz/num.h"
#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

SymExpr n(long v) { return SymExpr::integer(v); }
// GMP does not reduce a fraction built from two integers, and its comparisons and arithmetic
// expect reduced ones, so canonicalize() has to run before the value is used.
SymExpr q(long a, long b) {
    Rational r(a, b);
    r.canonicalize();
    return SymExpr::number(r);
}
SymExpr big(const mpz_class& v) { return SymExpr::number(Rational(v)); }
SymExpr x() { return SymExpr::symbol("x"); }
SymExpr y() { return SymExpr::symbol("y"); }
SymExpr z() { return SymExpr::symbol("z"); }
SymExpr pi() { return SymExpr::pi(); }
SymExpr E() { return SymExpr::e(); }
SymExpr zoo() { return SymExpr::complex_infinity(); }
// Taking no argument keeps this apart from the nan(const char*) of <cmath>.
SymExpr nan() { return SymExpr::nan(); }
// Like the builders below, this goes through the simplifying constructor, so what comes back may
// not be a sum at all: add({x(), neg(x())}) is the number 0.
SymExpr add(std::vector<SymExpr> t) { return make_add(std::move(t)); }
SymExpr mul(std::vector<SymExpr> f) { return make_mul(std::move(f)); }
SymExpr pw(SymExpr b, SymExpr e) { return make_pow(std::move(b), std::move(e)); }
SymExpr fn(FuncKind k, SymExpr a) { return apply_function(k, std::move(a)); }
SymExpr sqrt_(SymExpr a) { return expr_sqrt(std::move(a)); }
SymExpr neg(SymExpr a) { return expr_neg(std::move(a)); }
SymExpr dv(SymExpr a, SymExpr b) { return expr_div(std::move(a), std::move(b)); }

std::string txt(const SymExpr& e) { return expr_to_text(e); }

// The node structure: Add(...), Mul(...), Pow(b, e), functions by name.
std::string shape(const SymExpr& e) {
    // Recurses through the operands in stored order. The same expression can look different in
    // txt(): -(x + 1) is stored as Add(-1, Mul(-1, x)) but printed as "-x - 1".
    switch (e.kind()) {
    case SymKind::Add:
    case SymKind::Mul: {
        std::string s = e.is(SymKind::Add) ? "Add(" : "Mul(";
        for (std::size_t i = 0; i < e.operands().size(); ++i) s += (i ? ", " : "") + shape(e.operands()[i]);
        return s + ")";
    }
    case SymKind::Pow: return "Pow(" + shape(e.base()) + ", " + shape(e.exponent()) + ")";
    case SymKind::Func: return std::string(func_name(e.func())) + "(" + shape(e.arg()) + ")";
    // Numbers, symbols and constants have no operands, so their text is their structure.
    default: return txt(e);
    }
}

// One table row. The expression is built while the table is set up, so a constructor that crashes
// takes the whole table down before its first comparison.
struct Case {
    const char* what;
    SymExpr built;
    const char* expected;
};

// Use this where the node structure matters, and check_texts where the printed form does. The
// label is shown only on failure.
void check_shapes(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(shape(c.built), c.expected) << c.what;
}
void check_texts(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(txt(c.built), c.expected) << c.what;
}

// ---- Sums and products ----

TEST(SymConstruct, SumsCollectTermsAndFoldNumbers) {
    // Terms that differ only in their number are merged by adding the numbers. In 2x - 2x + 3 the
    // x terms add up to 0 and drop out, and the single term left is returned bare, not inside an
    // Add. One zoo absorbs numbers and symbols, two give nan because their sum has no value, and
    // nan wins over zoo.
    check_shapes({
        {"empty", add({}), "0"},
        {"single", add({x()}), "x"},
        {"cancelling numbers", add({n(1), n(-1)}), "0"},
        {"cancelling terms", add({x(), neg(x())}), "0"},
        {"numbers folded first", add({n(2), x(), n(3)}), "Add(5, x)"},
        {"x + x", add({x(), x()}), "Mul(2, x)"},
        {"2x - 2x + 3", add({mul({n(2), x()}), mul({n(-2), x()}), n(3)}), "3"},
        {"1 + pi + pi", add({n(1), pi(), pi()}), "Add(1, Mul(2, pi))"},
        {"sums flatten", add({add({x(), n(1)}), add({y(), n(2)})}), "Add(3, x, y)"},
        {"like products", add({mul({n(3), x(), y()}), mul({x(), y()})}), "Mul(4, x, y)"},
        {"nan absorbs", add({x(), nan(), zoo()}), "nan"},
        {"one infinity", add({zoo(), n(1)}), "zoo"},
        {"two infinities", add({zoo(), zoo()}), "nan"},
        {"x + zoo", add({x(), zoo()}), "zoo"},
    });
}

TEST(SymConstruct, ProductsCombinePowersAndDistributeOverOneSum) {
    // Equal bases are merged by adding exponents: sqrt(2)*sqrt(2) has 1/2 + 1/2 = 1 and gives 2. A
    // number is multiplied into a sum only when the two are the sole factors, so 3*(x + y) spreads
    // out and 3*x*(x + y) does not. In the nested case the inner product has already become 2 + 2x
    // when x joins it, and that sum stays whole. Zero times zoo is nan, while zero times a symbol
    // is 0.
    check_shapes({
        {"empty", mul({}), "1"},
        {"single", mul({x()}), "x"},
        {"numbers", mul({n(2), q(1, 2)}), "1"},
        {"zero times zoo", mul({x(), n(0), zoo()}), "nan"},
        {"zero", mul({n(0), y()}), "0"},
        {"one sum: distributed", mul({n(3), add({x(), y()})}), "Add(Mul(3, x), Mul(3, y))"},
        {"sum among factors stays", mul({n(3), x(), add({x(), y()})}), "Mul(3, x, Add(x, y))"},
        {"sorted", mul({y(), x()}), "Mul(x, y)"},
        {"number first", mul({x(), n(2)}), "Mul(2, x)"},
        {"symbol before power", mul({pw(x(), n(2)), y()}), "Mul(y, Pow(x, 2))"},
        {"x*x", mul({x(), x()}), "Pow(x, 2)"},
        {"x/x", mul({x(), pw(x(), n(-1))}), "1"},
        {"exp(x)*exp(-x)", mul({fn(FuncKind::Exp, x()), fn(FuncKind::Exp, neg(x()))}), "1"},
        {"exp(x)*exp(y)", mul({fn(FuncKind::Exp, x()), fn(FuncKind::Exp, y())}), "exp(Add(x, y))"},
        {"E*exp(x)", mul({E(), fn(FuncKind::Exp, x())}), "exp(Add(1, x))"},
        {"E*E", mul({E(), E()}), "exp(2)"},
        {"sqrt2*sqrt2", mul({sqrt_(n(2)), sqrt_(n(2))}), "2"},
        {"2*sqrt2 stays", mul({n(2), sqrt_(n(2))}), "Mul(2, Pow(2, 1/2))"},
        {"nested distribution", mul({x(), mul({n(2), add({x(), n(1)})})}), "Mul(x, Add(2, Mul(2, x)))"},
        {"-(x + 1)", neg(add({x(), n(1)})), "Add(-1, Mul(-1, x))"},
        {"-(-x)", neg(neg(x())), "x"},
    });
}

TEST(SymConstruct, SameOperandsInAnyOrderGiveOneForm) {
    // Seven distinct operands give 5040 orders. The mix covers a number, a constant, a symbol, a
    // product, powers and a function, so that x meets x**2 and 4 meets sqrt(2).
    std::vector<SymExpr> ops = {x(), mul({n(3), y()}), pw(x(), n(2)), fn(FuncKind::Sin, z()), n(4), sqrt_(n(2)), pi()};
    // next_permutation stops when it comes round to the sorted order, so starting from any other
    // order would skip some. It must also be given the same comparison as the sort.
    std::sort(ops.begin(), ops.end(),
              [](const SymExpr& a, const SymExpr& b) { return expr_cmp(a, b) == Ordering::Less; });
    // The results for the sorted order serve as the reference for the rest.
    const SymExpr sum = add(ops);
    const SymExpr product = mul(ops);
    do {
        EXPECT_TRUE(expr_eq(add(ops), sum)) << txt(add(ops));
        EXPECT_TRUE(expr_eq(mul(ops), product)) << txt(mul(ops));
    } while (std::next_permutation(
        ops.begin(), ops.end(), [](const SymExpr& a, const SymExpr& b) { return expr_cmp(a, b) == Ordering::Less; }));
}

TEST(SymConstruct, SpliceOfAProductRegroupsSharedBases) {
    // sqrt(2x)*sqrt(2x) is the product 2*x, whose x meets the other x.
    const SymExpr root = sqrt_(mul({n(2), x()}));
    // Were the spliced factors not grouped again, the result would hold x twice, as Mul(2, x, x),
    // and would not equal 2*x**2 built directly.
    const SymExpr p = mul({x(), root, root});
    EXPECT_EQ(shape(p), "Mul(2, Pow(x, 2))");
    EXPECT_TRUE(expr_eq(p, mul({n(2), pw(x(), n(2))})));
}

TEST(SymConstruct, CoefficientsAndScaling) {
    // Shows the number and the remaining factor side by side, as in "2 | Mul(x, y)".
    const auto show = [](const std::pair<Rational, SymExpr>& p) { return p.first.get_str() + " | " + shape(p.second); };
    EXPECT_EQ(show(split_coefficient(mul({n(2), x(), y()}))), "2 | Mul(x, y)");
    EXPECT_EQ(show(split_coefficient(neg(x()))), "-1 | x");
    // A pure number leaves 1 as the remaining factor, so multiplying the two parts gives the
    // expression back here too.
    EXPECT_EQ(show(split_coefficient(n(5))), "5 | 1");
    EXPECT_EQ(show(split_coefficient(fn(FuncKind::Sin, x()))), "1 | sin(x)");
    // A factor of 0 must not leave a product such as Mul(0, x) behind.
    EXPECT_EQ(shape(scale_term(Rational(0), x())), "0");
    EXPECT_EQ(shape(scale_term(Rational(3), n(1))), "3");
    // Scaling a sum multiplies each term, just as make_mul does for a number and one sum.
    EXPECT_EQ(shape(scale_term(Rational(2), add({x(), n(1)}))), "Add(2, Mul(2, x))");
    // A product keeps its order behind the coefficient.
    EXPECT_EQ(shape(scale_term(Rational(2), mul({x(), y()}))), "Mul(2, x, y)");
}

TEST(SymOrder, RanksThenContents) {
    // Numbers come first, by value, then constants, symbols, sums, products, powers, functions,
    // zoo and nan. Sin before cos shows that functions do not sort by name, and x before xa that a
    // prefix sorts first.
    const std::vector<SymExpr> ascending = {n(-3),
                                            q(1, 2),
                                            n(5),
                                            pi(),
                                            E(),
                                            x(),
                                            SymExpr::symbol("xa"),
                                            y(),
                                            add({x(), n(1)}),
                                            mul({n(2), x()}),
                                            mul({x(), y()}),
                                            mul({x(), y(), z()}),
                                            pw(x(), n(2)),
                                            fn(FuncKind::Sin, x()),
                                            fn(FuncKind::Cos, x()),
                                            zoo(),
                                            nan()};
    // Compares neighbours only, but in both directions, so a comparison that answers Less for both
    // orders is caught.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_EQ(expr_cmp(ascending[i], ascending[i + 1]), Ordering::Less)
            << txt(ascending[i]) << " < " << txt(ascending[i + 1]);
        EXPECT_EQ(expr_cmp(ascending[i + 1], ascending[i]), Ordering::Greater) << txt(ascending[i]);
    }
    // Names compare as unsigned bytes.
    EXPECT_EQ(expr_cmp(SymExpr::symbol("z"), SymExpr::symbol("\xc3\xa9")), Ordering::Less);
    // Equality is about structure, so nan equals itself here, unlike a floating-point NaN.
    EXPECT_TRUE(expr_eq(nan(), nan()));
    EXPECT_TRUE(expr_eq(add({x(), n(1)}), add({n(1), x()})));
    EXPECT_FALSE(expr_eq(x(), y()));
}

TEST(SymOrder, SymbolsInFirstSeenOrder) {
    // Both names occur twice, once inside a function, and must be listed once each.
    const SymExpr e = add({mul({x(), y()}), mul({y(), fn(FuncKind::Sin, x())})});
    const auto names = collect_symbols(e);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), (std::vector<std::string>{"x", "y"}));
    // Constants such as pi do not count as symbols. In the next line the symbol stands in the
    // exponent, which has to be searched too.
    EXPECT_TRUE(has_no_symbols(mul({n(2), pi()})));
    EXPECT_FALSE(has_no_symbols(pw(n(2), x())));
}

// ---- Powers ----

TEST(SymPower, Rules) {
    // Square roots of even powers need care with the sign: sqrt(x**2) is Abs(x), sqrt(x**4) is
    // x**2 because that is never negative, and sqrt(x**6) is Abs(x)**3 because 3 is odd. Whole
    // exponents go into products and nested powers, so (2x)**-1 becomes 1/2 * x**-1 and
    // (x**(1/3))**3 becomes x. An exponent of 0 gives 1 even for zoo, but nan stays nan.
    check_shapes({
        {"0**0", pw(n(0), n(0)), "1"},
        {"zoo**0", pw(zoo(), n(0)), "1"},
        {"nan**0", pw(nan(), n(0)), "nan"},
        {"1**zoo", pw(n(1), zoo()), "1"},
        {"x**1", pw(x(), n(1)), "x"},
        {"0**-1", pw(n(0), n(-1)), "zoo"},
        {"0**(-1/2)", pw(n(0), q(-1, 2)), "zoo"},
        {"0**(1/2)", pw(n(0), q(1, 2)), "0"},
        {"0**x", pw(n(0), x()), "Pow(0, x)"},
        {"zoo**-2", pw(zoo(), n(-2)), "0"},
        {"zoo**3", pw(zoo(), n(3)), "zoo"},
        {"zoo**x", pw(zoo(), x()), "nan"},
        {"E**0", pw(E(), n(0)), "1"},
        {"E**1", pw(E(), n(1)), "E"},
        {"E**x", pw(E(), x()), "exp(x)"},
        {"E**log(y)", pw(E(), fn(FuncKind::Log, y())), "y"},
        {"sqrt(x**2)", pw(pw(x(), n(2)), q(1, 2)), "Abs(x)"},
        {"sqrt(x**4)", pw(pw(x(), n(4)), q(1, 2)), "Pow(x, 2)"},
        {"sqrt(x**6)", pw(pw(x(), n(6)), q(1, 2)), "Pow(Abs(x), 3)"},
        {"sqrt(pi**2)", pw(pw(pi(), n(2)), q(1, 2)), "Pow(Pow(pi, 2), 1/2)"},
        {"sqrt(x**3)", pw(pw(x(), n(3)), q(1, 2)), "Pow(Pow(x, 3), 1/2)"},
        {"Abs(x)**4", pw(fn(FuncKind::Abs, x()), n(4)), "Pow(x, 4)"},
        {"Abs(x)**-2", pw(fn(FuncKind::Abs, x()), n(-2)), "Pow(x, -2)"},
        {"Abs(x)**3", pw(fn(FuncKind::Abs, x()), n(3)), "Pow(Abs(x), 3)"},
        {"sqrt2**2", pw(sqrt_(n(2)), n(2)), "2"},
        {"(x**(1/3))**3", pw(pw(x(), q(1, 3)), n(3)), "x"},
        {"(x**(1/2))**4", pw(pw(x(), q(1, 2)), n(4)), "Pow(x, 2)"},
        {"(x**y)**2", pw(pw(x(), y()), n(2)), "Pow(x, Mul(2, y))"},
        {"(2x)**-1", pw(mul({n(2), x()}), n(-1)), "Mul(1/2, Pow(x, -1))"},
        {"(2x)**2", pw(mul({n(2), x()}), n(2)), "Mul(4, Pow(x, 2))"},
        {"exp(x)**3", pw(fn(FuncKind::Exp, x()), n(3)), "exp(Mul(3, x))"},
        {"(x**2)**(1/3) stays", pw(pw(x(), n(2)), q(1, 3)), "Pow(Pow(x, 2), 1/3)"},
        {"(-4)**(1/2) stays", pw(n(-4), q(1, 2)), "Pow(-4, 1/2)"},
        {"(-2)**3", pw(n(-2), n(3)), "-8"},
        {"(2/3)**-2", pw(q(2, 3), n(-2)), "9/4"},
        {"(x+1)**2 stays", pw(add({x(), n(1)}), n(2)), "Pow(Add(1, x), 2)"},
    });
}

TEST(SymPower, ExactRationalPowersPullOutPerfectPowers) {
    // A root is split into a perfect power and a rest: 8 = 2**2 * 2, so sqrt(8) is 2*sqrt(2).
    // Whole parts of the exponent are taken out with rounding down: 3/2 is 1 + 1/2, and -1/2 is -1
    // + 1/2, hence 1/2 * sqrt(2). Numerator and denominator of a fraction are treated separately,
    // which for 9/8 gives 3/2 and leaves 2**(-1/2) as it is.
    check_shapes({
        {"4**(1/2)", pw(n(4), q(1, 2)), "2"},
        {"8**(1/2)", pw(n(8), q(1, 2)), "Mul(2, Pow(2, 1/2))"},
        {"12**(1/2)", pw(n(12), q(1, 2)), "Mul(2, Pow(3, 1/2))"},
        {"8**(2/3)", pw(n(8), q(2, 3)), "4"},
        {"2**(3/2)", pw(n(2), q(3, 2)), "Mul(2, Pow(2, 1/2))"},
        {"2**(-1/2)", pw(n(2), q(-1, 2)), "Mul(1/2, Pow(2, 1/2))"},
        {"(1/4)**(1/2)", pw(q(1, 4), q(1, 2)), "1/2"},
        {"(9/8)**(1/2)", pw(q(9, 8), q(1, 2)), "Mul(3/2, Pow(2, -1/2))"},
        {"(2/3)**(1/2): numerator root first", pw(q(2, 3), q(1, 2)), "Mul(Pow(2, 1/2), Pow(3, -1/2))"},
        {"2**(1/2)", pw(n(2), q(1, 2)), "Pow(2, 1/2)"},
        {"(-8)**(1/3)", pw(n(-8), q(1, 3)), "Pow(-8, 1/3)"},
    });
    // A negative base with a fractional exponent yields nothing, although -8 has the real cube
    // root -2. This is why the last row above stays a power.
    EXPECT_FALSE(sym_rational_pow(Rational(-8), Rational(1, 3)).has_value());
    // An integer exponent beyond 64 bits has no exact power.
    Rational huge(mpz_class(1) << 70);
    EXPECT_FALSE(sym_rational_pow(Rational(2), huge).has_value());
}

TEST(SymPower, ExtractRoot) {
    // Prints the pair as "a,b", where the input n to a root of degree k equals a**k * b. For 72
    // and degree 2 that is 6**2 * 2.
    const auto show = [](const std::pair<BigInt, BigInt>& r) { return r.first.get_str() + "," + r.second.get_str(); };
    EXPECT_EQ(show(extract_root(BigInt(72), 2)), "6,2");
    EXPECT_EQ(show(extract_root(BigInt(1), 3)), "1,1");
    // The number is 23625, which is 15**3 * 7.
    EXPECT_EQ(show(extract_root(BigInt(3 * 3 * 3 * 5 * 5 * 5 * 7), 3)), "15,7");
    // A prime square beyond the trial divisors is found by the final root.
    const BigInt p = 1000003;
    // The BigInt around the product turns GMP's unevaluated product expression into a value.
    EXPECT_EQ(show(extract_root(BigInt(p * p), 2)), "1000003,1");
    // Two primes beyond the trial divisors: a square factor stays inside.
    const BigInt r = 1000033;
    // What remains after trial division is p*p*r, not a perfect square, so it is returned whole.
    // The equation n = a**k * b still holds, but b need not be free of squares.
    EXPECT_EQ(show(extract_root(BigInt(p * p * r), 2)), "1," + BigInt(p * p * r).get_str());
    // 99991 is the largest trial prime; its square times a small cofactor.
    EXPECT_EQ(show(extract_root(BigInt(BigInt(99991) * 99991 * 3), 2)), "99991,3");
}

TEST(SymPower, HugeRootDegreeStopsTrialDivisionAtOnce) {
    // (10**60)**(1/999999999): 2**999999999 already exceeds 10**60, so no
    // trial power is built (trying every d would build 99998 of them).
    const SymExpr r = pw(big(pow_ui(10, 60)), q(1, 999999999));
    EXPECT_EQ(shape(r), "Pow(" + pow_ui(10, 60).get_str() + ", 1/999999999)");
    // The stop must not come too early: 2**60 divides 2**120 twice, so the root is 2**2 = 4.
    EXPECT_EQ(shape(pw(big(pow_ui(2, 120)), q(1, 60))), "4");
}

TEST(SymPower, ExactPowersBeyondTheIntegerLimitStayNodes) {
    // 2**64 raised to 64 six times: from 2**262144 on, the powers stay nodes.
    SymExpr p = n(2);
    // The first three rounds give the integers 2**64, 2**4096 and 2**262144. The fourth would need
    // 262144 * 64 = 16777216, above the limit stated below, so it becomes a power. The last two
    // rounds only multiply its exponent: 64 * 64 * 64 = 262144.
    for (int i = 0; i < 6; ++i) p = pw(p, n(64));
    ASSERT_TRUE(p.is(SymKind::Pow));
    ASSERT_TRUE(p.base().is_number());
    // 2**262144 has one bit more than its exponent. Counting bits checks the base without printing
    // its many thousands of digits.
    EXPECT_EQ(mpz_sizeinbase(p.base().number().get_num_mpz_t(), 2), 262145u);
    EXPECT_EQ(shape(p.exponent()), "262144");
    // The limit of the runtime: (bit length - 1) * exponent up to 4194304.
    EXPECT_TRUE(pw(n(3), n(2097152)).is_number());  // 2 bits
    // 3 has 2 bits, so the cost is 1 * 4194305, one above the limit. The next line shows that the
    // size of a negative exponent and the denominator count in the same way.
    EXPECT_TRUE(pw(n(3), n(4194305)).is(SymKind::Pow));
    EXPECT_TRUE(pw(q(1, 3), n(-4194305)).is(SymKind::Pow));
    // A base of -1 has 1 bit, so the product is 0 whatever the exponent, and the power is still
    // worked out.
    EXPECT_TRUE(pw(n(-1), big(pow_ui(10, 15))).is_number());  // |b| = 1 costs nothing
    // A fractional exponent whose whole part is too large.
    EXPECT_TRUE(pw(n(3), q(8388611, 2)).is(SymKind::Pow));
}

// ---- Functions ----

TEST(SymFunction, ExactValuesAndSymmetries) {
    using F = FuncKind;
    // Multiples of pi are reduced to a known angle: 7pi/6 lies pi/6 past pi, so its sine is -1/2,
    // while pi/12 has no entry and stays. Odd functions such as sin, atan and sinh move a minus
    // sign outside, and even ones such as cos, cosh and Abs drop it, so cos(1 - x) becomes cos(x -
    // 1). acos is neither, so acos(-x) stays. Poles give zoo, and values with no real result,
    // log(-1) and asin(2), are left unevaluated.
    check_texts({
        {"sin(0)", fn(F::Sin, n(0)), "0"},
        {"cos(0)", fn(F::Cos, n(0)), "1"},
        {"tan(0)", fn(F::Tan, n(0)), "0"},
        {"sec(0)", fn(F::Sec, n(0)), "1"},
        {"csc(0)", fn(F::Csc, n(0)), "zoo"},
        {"cot(0)", fn(F::Cot, n(0)), "zoo"},
        {"sin(pi)", fn(F::Sin, pi()), "0"},
        {"cos(pi)", fn(F::Cos, pi()), "-1"},
        {"sin(pi/2)", fn(F::Sin, dv(pi(), n(2))), "1"},
        {"cos(pi/2)", fn(F::Cos, dv(pi(), n(2))), "0"},
        {"tan(pi/2)", fn(F::Tan, dv(pi(), n(2))), "zoo"},
        {"sec(pi/2)", fn(F::Sec, dv(pi(), n(2))), "zoo"},
        {"cot(pi/2)", fn(F::Cot, dv(pi(), n(2))), "0"},
        {"cot(pi)", fn(F::Cot, pi()), "zoo"},
        {"sin(7pi/6)", fn(F::Sin, mul({q(7, 6), pi()})), "-1/2"},
        {"cos(pi/3)", fn(F::Cos, dv(pi(), n(3))), "1/2"},
        {"sin(-pi/6)", fn(F::Sin, mul({q(-1, 6), pi()})), "-1/2"},
        {"cos(2pi)", fn(F::Cos, mul({n(2), pi()})), "1"},
        {"sin(pi/4)", fn(F::Sin, dv(pi(), n(4))), "sqrt(2)/2"},
        {"tan(pi/4)", fn(F::Tan, dv(pi(), n(4))), "1"},
        {"tan(pi/3)", fn(F::Tan, dv(pi(), n(3))), "sqrt(3)"},
        {"tan(pi/6)", fn(F::Tan, dv(pi(), n(6))), "sqrt(3)/3"},
        {"cos(-3pi/4)", fn(F::Cos, mul({q(-3, 4), pi()})), "-sqrt(2)/2"},
        {"sin(pi/12) stays", fn(F::Sin, dv(pi(), n(12))), "sin(pi/12)"},
        {"sin(pi + x) stays", fn(F::Sin, add({pi(), x()})), "sin(x + pi)"},
        {"sin(-x)", fn(F::Sin, neg(x())), "-sin(x)"},
        {"cos(-x)", fn(F::Cos, neg(x())), "cos(x)"},
        {"cos(1 - x)", fn(F::Cos, add({n(1), neg(x())})), "cos(x - 1)"},
        {"atan(-2)", fn(F::Atan, n(-2)), "-atan(2)"},
        {"sinh(-2x)", fn(F::Sinh, mul({n(-2), x()})), "-sinh(2*x)"},
        {"cosh(-x)", fn(F::Cosh, neg(x())), "cosh(x)"},
        {"Abs(-3x)", fn(F::Abs, mul({n(-3), x()})), "Abs(3*x)"},
        {"log(-1) stays", fn(F::Log, n(-1)), "log(-1)"},
        {"acos(-x) stays", fn(F::Acos, neg(x())), "acos(-x)"},
        {"exp(0)", fn(F::Exp, n(0)), "1"},
        {"exp(1)", fn(F::Exp, n(1)), "E"},
        {"exp(log(x))", fn(F::Exp, fn(F::Log, x())), "x"},
        {"log(exp(x))", fn(F::Log, fn(F::Exp, x())), "x"},
        {"log(E)", fn(F::Log, E()), "1"},
        {"log(1)", fn(F::Log, n(1)), "0"},
        {"log(0)", fn(F::Log, n(0)), "zoo"},
        {"Abs(-3)", fn(F::Abs, n(-3)), "3"},
        {"Abs(-1/2)", fn(F::Abs, q(-1, 2)), "1/2"},
        {"Abs(-x)", fn(F::Abs, neg(x())), "Abs(x)"},
        {"Abs(x**2)", fn(F::Abs, pw(x(), n(2))), "x**2"},
        {"Abs(x**-2)", fn(F::Abs, pw(x(), n(-2))), "x**(-2)"},
        {"Abs(x**3) stays", fn(F::Abs, pw(x(), n(3))), "Abs(x**3)"},
        {"Abs(Abs(x))", fn(F::Abs, fn(F::Abs, x())), "Abs(x)"},
        {"asin(1)", fn(F::Asin, n(1)), "pi/2"},
        {"asin(-1)", fn(F::Asin, n(-1)), "-pi/2"},
        {"acos(0)", fn(F::Acos, n(0)), "pi/2"},
        {"acos(1)", fn(F::Acos, n(1)), "0"},
        {"acos(-1)", fn(F::Acos, n(-1)), "pi"},
        {"atan(1)", fn(F::Atan, n(1)), "pi/4"},
        {"atan(-1)", fn(F::Atan, n(-1)), "-pi/4"},
        {"asin(2) stays", fn(F::Asin, n(2)), "asin(2)"},
        {"sin(zoo)", fn(F::Sin, zoo()), "nan"},
        {"exp(zoo)", fn(F::Exp, zoo()), "nan"},
        {"log(zoo)", fn(F::Log, zoo()), "zoo"},
        {"Abs(zoo)", fn(F::Abs, zoo()), "zoo"},
        {"Abs(nan)", fn(F::Abs, nan()), "nan"},
    });
}

TEST(SymFunction, NegationChoiceWhenBothSignsLookNegative) {
    // -x - y flips to x + y; x - y does not look negative, its first
    // non-number term decides.
    const SymExpr a = add({neg(x()), neg(y())});
    // The result is optional: the negated expression when the input looks negative, and nothing
    // otherwise.
    EXPECT_EQ(txt(*negate_if_negative(a)), "x + y");
    EXPECT_FALSE(negate_if_negative(add({x(), neg(y())})).has_value());
    // The leading 2 is passed over and -x decides, so 2 - x looks negative although its number is
    // positive.
    EXPECT_TRUE(looks_negative(add({n(2), neg(x())})));
    EXPECT_FALSE(looks_negative(n(3)));
    // Only a plain number times pi has a coefficient. The further factor x in the next line makes
    // the result empty.
    EXPECT_EQ(*pi_coefficient(mul({q(3, 4), pi()})), Rational(3, 4));
    EXPECT_FALSE(pi_coefficient(mul({n(2), pi(), x()})).has_value());
}

// ---- Text ----

TEST(SymText, NumbersSumsProductsAndPowers) {
    // Terms print by falling degree, so 1 - x, stored with its number first, reads "-x + 1", and
    // terms of equal degree keep their stored order. In a product, factors with negative exponents
    // move below the line, in parentheses if there are several: x/(2*y). A lone x**(-2) keeps its
    // power form, while 3*x**-2 prints as 3/x**2. Exponents of 1/2 print as sqrt whatever the
    // base, even for -4.
    check_texts({
        {"0", n(0), "0"},
        {"-7", n(-7), "-7"},
        {"1/3", q(1, 3), "1/3"},
        {"-1/3", q(-1, 3), "-1/3"},
        {"30 digits", big(pow_ui(10, 29) * 3 + 7), "300000000000000000000000000007"},
        {"2x - 3", add({mul({n(2), x()}), n(-3)}), "2*x - 3"},
        {"-x - 1", add({neg(x()), n(-1)}), "-x - 1"},
        {"x**2 - x", add({pw(x(), n(2)), neg(x())}), "x**2 - x"},
        {"1 - x", add({n(1), neg(x())}), "-x + 1"},
        {"x**2 + 2x + 1", add({pw(x(), n(2)), mul({n(2), x()}), n(1)}), "x**2 + 2*x + 1"},
        {"pi + 1", add({pi(), n(1)}), "pi + 1"},
        {"x + sin(x)", add({fn(FuncKind::Sin, x()), x()}), "x + sin(x)"},
        {"3 + 2/x", add({n(3), dv(n(2), x())}), "3 + 2/x"},
        {"x + y", add({y(), x()}), "x + y"},
        {"equal degrees keep order", add({mul({x(), pw(y(), n(2))}), mul({y(), pw(x(), n(2))})}), "x*y**2 + y*x**2"},
        {"sqrt(x)", pw(x(), q(1, 2)), "sqrt(x)"},
        {"1/sqrt(x)", pw(x(), q(-1, 2)), "1/sqrt(x)"},
        {"1/x", pw(x(), n(-1)), "1/x"},
        {"x**(-2)", pw(x(), n(-2)), "x**(-2)"},
        {"2**(1/3)", pw(n(2), q(1, 3)), "2**(1/3)"},
        {"(2/3)**x", pw(q(2, 3), x()), "(2/3)**x"},
        {"(1/2)**x", pw(q(1, 2), x()), "(1/2)**x"},
        {"(-8)**(1/3)", pw(n(-8), q(1, 3)), "(-8)**(1/3)"},
        {"(x+1)**2", pw(add({x(), n(1)}), n(2)), "(x + 1)**2"},
        {"sqrt(x+1)", pw(add({x(), n(1)}), q(1, 2)), "sqrt(x + 1)"},
        {"1/(x+1)", pw(add({x(), n(1)}), n(-1)), "1/(x + 1)"},
        {"sqrt(2x)", pw(mul({n(2), x()}), q(1, 2)), "sqrt(2*x)"},
        {"(x**2)**(1/3)", pw(pw(x(), n(2)), q(1, 3)), "(x**2)**(1/3)"},
        {"sin(x)**2", pw(fn(FuncKind::Sin, x()), n(2)), "sin(x)**2"},
        {"2**x", pw(n(2), x()), "2**x"},
        {"x**pi", pw(x(), pi()), "x**pi"},
        {"x**(2y)", pw(x(), mul({n(2), y()})), "x**(2*y)"},
        {"x**(-y)", pw(x(), neg(y())), "x**(-y)"},
        {"x**(y+1)", pw(x(), add({y(), n(1)})), "x**(y + 1)"},
        {"x**sin(y)", pw(x(), fn(FuncKind::Sin, y())), "x**(sin(y))"},
        {"-1/x", mul({n(-1), pw(x(), n(-1))}), "-1/x"},
        {"1/(2x)", mul({q(1, 2), pw(x(), n(-1))}), "1/(2*x)"},
        {"3x/2", mul({q(3, 2), x()}), "3*x/2"},
        {"-2x/y", mul({n(-2), x(), pw(y(), n(-1))}), "-2*x/y"},
        {"-3x/4", mul({q(-3, 4), x()}), "-3*x/4"},
        {"x*(x+1)", mul({x(), add({x(), n(1)})}), "x*(x + 1)"},
        {"(x+1)/x", mul({add({x(), n(1)}), pw(x(), n(-1))}), "(x + 1)/x"},
        {"1/(x*y)", pw(mul({x(), y()}), n(-1)), "1/(x*y)"},
        {"x/(2y)", dv(x(), mul({n(2), y()})), "x/(2*y)"},
        {"3/x**2", mul({n(3), pw(x(), n(-2))}), "3/x**2"},
        {"pi/4", dv(pi(), n(4)), "pi/4"},
        {"-pi/4", neg(dv(pi(), n(4))), "-pi/4"},
        {"y/sqrt(x)", mul({y(), pw(x(), q(-1, 2))}), "y/sqrt(x)"},
        {"8**(1/2)", pw(n(8), q(1, 2)), "2*sqrt(2)"},
        {"(-4)**(1/2)", pw(n(-4), q(1, 2)), "sqrt(-4)"},
        {"(9/8)**(1/2)", pw(q(9, 8), q(1, 2)), "3/(2*sqrt(2))"},
        {"(1/8)**(1/2)", pw(q(1, 8), q(1, 2)), "1/(2*sqrt(2))"},
        {"exp(x)*exp(y)", mul({fn(FuncKind::Exp, x()), fn(FuncKind::Exp, y())}), "exp(x + y)"},
        {"E*E", mul({E(), E()}), "exp(2)"},
        {"3x and x+y", mul({n(3), add({x(), y()})}), "3*x + 3*y"},
        {"y*x**2", mul({pw(x(), n(2)), y()}), "y*x**2"},
        {"Abs(x - 1)", fn(FuncKind::Abs, add({x(), n(-1)})), "Abs(x - 1)"},
        {"constants", add({pi(), E()}), "pi + E"},
    });
    // Integers print in full, past the 4300-digit limit of integer texts.
    EXPECT_EQ(txt(big(pow_ui(10, 5000))).size(), 5001u);
    // 10**5000 is a 1 and 5000 zeros, and the minus sign adds one character.
    EXPECT_EQ(txt(neg(big(pow_ui(10, 5000)))).size(), 5002u);
}

TEST(SymText, PrintDegree) {
    EXPECT_EQ(print_degree(x()), 1);
    // The exponents of the factors are added and the number counts as 0: 1 + 2 = 3. This degree is
    // what orders the terms in the printed sums above.
    EXPECT_EQ(print_degree(mul({n(3), x(), pw(y(), n(2))})), 3);
    EXPECT_EQ(print_degree(pw(x(), n(-1))), -1);
    EXPECT_EQ(print_degree(pw(x(), q(1, 2))), Rational(1, 2));
    // A power whose base is a sum counts as 0, and so does one whose exponent is not a number, as
    // in the next line.
    EXPECT_EQ(print_degree(pw(add({x(), n(1)}), n(2))), 0);
    EXPECT_EQ(print_degree(pw(x(), y())), 0);
    // A sum is put in parentheses, as it would need to be inside a product, while a symbol stays
    // bare.
    EXPECT_EQ(term_texts(std::vector<SymExpr>{x(), add({x(), n(1)})}), (std::vector<std::string>{"x", "(x + 1)"}));
}

// ---- Numeric evaluation ----

std::string eval_text(const SymExpr& e, std::optional<double> at_x = std::nullopt) {
    // Left empty when no value for x is given, which the evaluator has to accept. Symbols then
    // count as Undefined.
    SymLookup lookup;
    if (at_x)
        lookup = [v = *at_x](std::string_view name) -> std::optional<double> {
            // Only x has a value, so any other symbol is reported as unknown.
            if (name == "x") return v;
            return std::nullopt;
        };
    const auto r = expr_evalf(e, lookup);
    // Comparing the printed value makes the test exact and lets "inf" be expected like any other
    // result.
    if (r.ok()) return float_repr(r.value());
    return r.error() == EvalError::Undefined ? "Undefined" : "NotReal";
}

TEST(SymEvalf, ValuesAndTheTwoFailures) {
    struct EvalCase {
        const char* what;
        SymExpr e;
        std::optional<double> at_x;
        const char* expected;
    };
    // Overflow is judged by where it occurs: x**2 at 1e200 may return infinity, but the same
    // infinity inside a sum, or from the exponent 5/2, is Undefined. A negative base with a
    // fractional exponent is NotReal, even for 2/3, yet x**x at -2 works because the exponent's
    // value is whole: (-2)**-2 = 0.25. The exponent 2**40 is refused even for base 1, and 10**400
    // is beyond the range of a double.
    const std::vector<EvalCase> cases = {
        {"1/2", q(1, 2), {}, "0.5"},
        {"2pi", mul({n(2), pi()}), {}, "6.283185307179586"},
        {"E", E(), {}, "2.718281828459045"},
        {"x**2 + 1 at 3", add({pw(x(), n(2)), n(1)}), 3.0, "10.0"},
        {"x**2 + 1 unknown", add({pw(x(), n(2)), n(1)}), {}, "Undefined"},
        {"1/x at 0", pw(x(), n(-1)), 0.0, "Undefined"},
        {"sqrt(x) at -4", pw(x(), q(1, 2)), -4.0, "NotReal"},
        {"x**(1/3) at -8", pw(x(), q(1, 3)), -8.0, "NotReal"},
        {"x**3 at -2", pw(x(), n(3)), -2.0, "-8.0"},
        {"x**(2**40)", pw(x(), big(pow2(40))), 1.0, "Undefined"},
        {"x**2 at 1e200: infinity is a value", pw(x(), n(2)), 1e200, "inf"},
        {"x**(5/2) at 1e200", pw(x(), q(5, 2)), 1e200, "Undefined"},
        {"x**2 + 1 at 1e200", add({pw(x(), n(2)), n(1)}), 1e200, "Undefined"},
        {"x**-2 at 1e-200", pw(x(), n(-2)), 1e-200, "inf"},
        {"x**(-3/2) at 0", pw(x(), q(-3, 2)), 0.0, "Undefined"},
        {"x**(2/3) at -8", pw(x(), q(2, 3)), -8.0, "NotReal"},
        {"x**x at -2", pw(x(), x()), -2.0, "0.25"},
        {"log(x) at 0", fn(FuncKind::Log, x()), 0.0, "Undefined"},
        {"log(x) at -1", fn(FuncKind::Log, x()), -1.0, "NotReal"},
        {"asin(x) at 1.5", fn(FuncKind::Asin, x()), 1.5, "NotReal"},
        {"acos(x) at -1", fn(FuncKind::Acos, x()), -1.0, "3.141592653589793"},
        {"Abs(x) at -2.5", fn(FuncKind::Abs, x()), -2.5, "2.5"},
        {"cot(x) at 0", fn(FuncKind::Cot, x()), 0.0, "Undefined"},
        {"sec(x) at 0", fn(FuncKind::Sec, x()), 0.0, "1.0"},
        {"zoo", zoo(), {}, "Undefined"},
        {"nan", nan(), {}, "Undefined"},
        {"sin(x) unknown", fn(FuncKind::Sin, x()), {}, "Undefined"},
        {"x at inf", x(), kInf, "Undefined"},
        {"10**400", big(pow_ui(10, 400)), {}, "Undefined"},
        {"sqrt(2)/2", fn(FuncKind::Sin, dv(pi(), n(4))), {}, "0.7071067811865476"},
        // x**-1 comes before sqrt(x - 1) in the sum: its failure is the one seen.
        {"first failure wins", add({pw(add({x(), n(-1)}), q(1, 2)), pw(x(), n(-1))}), 0.0, "Undefined"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval_text(c.e, c.at_x), c.expected) << c.what;
}

TEST(SymEvalf, ExactPolynomialValue) {
    // The constant term comes first, so this is 1 + 3*x**2. At 1/3 that gives 1 + 3/9 = 4/3,
    // whereas reading the list the other way round would give 28/9.
    const std::vector<Rational> c = {Rational(1), Rational(0), Rational(3)};
    EXPECT_EQ(poly_eval_exact(c, Rational(1, 3)), Rational(4, 3));
    // A polynomial without coefficients is 0 at any point.
    EXPECT_EQ(poly_eval_exact({}, Rational(7)), 0);
}

}  // namespace

namespace {

// ---- Differentiation ----

std::string d(const SymExpr& e, std::string_view v = "x") { return expr_to_text(sym_diff(e, v).value()); }

TEST(SymDiff, RulesByKind) {
    // Numbers, constants and symbols other than the variable have the derivative 0. The name
    // defaults to "x" in d().
    EXPECT_EQ(d(n(7)), "0");
    EXPECT_EQ(d(pi()), "0");
    EXPECT_EQ(d(x()), "1");
    EXPECT_EQ(d(y()), "0");
    // The name matches byte for byte.
    EXPECT_EQ(d(SymExpr::symbol("X")), "0");
    // The power rule where the exponent does not depend on x.
    EXPECT_EQ(d(pw(x(), n(3))), "3*x**2");
    // The general rule where it does.
    EXPECT_EQ(d(pw(n(2), x())), "2**x*log(2)");
    // Both base and exponent depend on x, so the derivative is x**x * (log(x) + x/x), and x/x
    // folds to 1 as it is built.
    EXPECT_EQ(d(pw(x(), x())), "(log(x) + 1)*x**x");
    // A factor without x contributes no term.
    EXPECT_EQ(d(mul({y(), x()})), "y");
    // The product rule gives one term per factor that contains x: 1 * sin(x) and x * cos(x). The
    // printer then puts the term of higher degree first.
    EXPECT_EQ(d(mul({x(), fn(FuncKind::Sin, x())})), "x*cos(x) + sin(x)");
    EXPECT_EQ(d(fn(FuncKind::Sin, y())), "0");
    // Unlike pi, zoo is not treated as a constant with derivative 0. The undefined value has to
    // remain visible in the result.
    EXPECT_EQ(d(zoo()), "nan");
    EXPECT_EQ(d(nan()), "nan");
    EXPECT_EQ(d(add({pw(x(), n(2)), mul({n(3), x()}), n(1)})), "2*x + 3");
}

TEST(SymDiff, ElementaryFunctionsByTheChainRule) {
    // The inner function has the derivative 2, so a missing chain rule factor shows up in the
    // expected texts.
    const SymExpr two_x = mul({n(2), x()});
    const struct {
        FuncKind k;
        const char* text;
    } cases[] = {
        {FuncKind::Sin, "2*cos(2*x)"},           {FuncKind::Cos, "-2*sin(2*x)"},
        {FuncKind::Tan, "2*tan(2*x)**2 + 2"},    {FuncKind::Sec, "2*tan(2*x)*sec(2*x)"},
        {FuncKind::Csc, "-2*csc(2*x)*cot(2*x)"}, {FuncKind::Cot, "-2*cot(2*x)**2 - 2"},
        {FuncKind::Asin, "2/sqrt(-4*x**2 + 1)"}, {FuncKind::Acos, "-2/sqrt(-4*x**2 + 1)"},
        {FuncKind::Atan, "2/(4*x**2 + 1)"},      {FuncKind::Sinh, "2*cosh(2*x)"},
        {FuncKind::Cosh, "2*sinh(2*x)"},         {FuncKind::Tanh, "-2*tanh(2*x)**2 + 2"},
        {FuncKind::Exp, "2*exp(2*x)"},           {FuncKind::Log, "1/x"},
        {FuncKind::Abs, "4*x/Abs(2*x)"},
    };
    // Some results are simplified on the way. For log the quotient 2/(2*x) loses its 2 and becomes
    // 1/x, and for Abs the rule gives 2 * 2x / Abs(2x). The derivatives of tan, cot and tanh are
    // written with their own squares, and the 2 is multiplied into both terms.
    for (const auto& c : cases) EXPECT_EQ(d(fn(c.k, two_x)), c.text) << func_name(c.k);
    // The power rule gives 1/2 * x**(1/2 - 1), which prints as a quotient.
    EXPECT_EQ(d(sqrt_(x())), "1/(2*sqrt(x))");
}

TEST(SymDiff, UndefinedPartsAnywhere) {
    // An ordinary sum is the negative case. The checks that follow need zoo or nan to be found at
    // the top and further down.
    EXPECT_FALSE(expr_has_undefined(add({x(), n(1)})));
    EXPECT_TRUE(expr_has_undefined(zoo()));
    EXPECT_TRUE(expr_has_undefined(nan()));
    // zoo**x already folds to nan when it is built, so sin receives nan here, not a power.
    EXPECT_TRUE(expr_has_undefined(fn(FuncKind::Sin, pw(zoo(), x()))));
    // An undefined exponent counts as well, whether the power keeps it as a node or folds to nan.
    EXPECT_TRUE(expr_has_undefined(pw(x(), nan())));
}

}  // namespace

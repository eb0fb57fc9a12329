/*
 * Exercises the symbolic side of the runtime: polynomials, expressions, the operators that mix
 * them with plain values, and the functions and methods a script can call by name. Inputs are
 * built by short helpers, passed through the call under test and turned into text, so one string
 * comparison checks kind, value and printed form together. Results that may fail go through
 * helpers that print the error instead, which lets refusals sit in the same tables as successes.
 * The later tests push nesting depth, expansion size and derivative counts to their bounds. The
 * last one also sets the shared work budget, measures it by differences and clears its limit
 * before it ends.
 */
#include "kz/pysym.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kz/json.h"
#include "kz/symparse.h"
#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

// Symbols compare by name, so separate calls yield equal expressions and a test may build x afresh
// wherever it needs it.
SymExpr sx() { return SymExpr::symbol("x"); }
SymExpr sy() { return SymExpr::symbol("y"); }
SymExpr num(long v) { return SymExpr::integer(v); }

PyValue X() { return expr_value(sx()); }
PyValue Y() { return expr_value(sy()); }
PyValue Ex(SymExpr e) { return expr_value(std::move(e)); }

// GMP expects rationals in lowest terms with a positive denominator, and the two-argument
// constructor does not reduce them. Canonicalizing here keeps comparison and arithmetic valid for
// whatever pair a test passes: r(2, 4) becomes 1/2.
Rational r(long a, long b = 1) {
    Rational v(a, b);
    v.canonicalize();
    return v;
}
// The polynomial with these coefficients in ascending powers.
Poly P(std::vector<Rational> c, std::string_view gen = "x") { return poly_new(gen, std::move(c)); }
// Same coefficient order as P, lowest power first, but wrapped as a runtime value for the
// operators and methods. PV({r(-1), r(0), r(3)}, "t") is 3*t**2 - 1.
PyValue PV(std::vector<Rational> c, std::string_view gen = "x") { return poly_value(P(std::move(c), gen)); }
// x**2 + y as a polynomial in x with symbolic coefficients.
PyValue symbolic_poly() { return poly_value(poly_new_symbolic(sx(), {sy(), num(0), num(1)})); }

// Prints through the runtime's own repr, so comparing this text checks the coefficients, the
// generator and the printed form at once.
std::string text(const Poly& p) { return poly_value_repr(poly_value(p)); }

// "Kind repr" for a value, the diagnostic text for an error.
std::string show(const PyResult& res) {
    // An error is returned before value() is touched. The kind prefix on a success separates
    // results that print alike, such as an Expr 2 and an Int 2.
    if (!res.ok()) return error_kind_debug(res.error());
    return std::string(kind_name(res.value().kind())) + " " + value_repr(res.value());
}

// ---- Polynomials ----

TEST(Poly, ZeroAndConstantPolynomials) {
    // An empty coefficient list is the zero polynomial. Its degree is -inf rather than 0, which
    // sets it apart from a nonzero constant.
    const Poly zero = P({});
    EXPECT_EQ(value_repr(poly_degree(zero)), "-inf");
    EXPECT_EQ(text(poly_diff(zero)), "Poly(0, x, domain='QQ')");
    EXPECT_EQ(text(poly_integrate(zero)), "Poly(0, x, domain='QQ')");
    EXPECT_EQ(text(poly_monic(zero)), "Poly(0, x, domain='QQ')");
    EXPECT_EQ(text(poly_sqf_part(zero)), "Poly(0, x, domain='QQ')");
    const PolySqfList zl = poly_sqf_list(zero);
    // For zero, the leading coefficient carries the whole value and there are no factors, so the
    // product lc * f1**m1 * ... still comes out as 0.
    EXPECT_EQ(zl.lc, 0);
    EXPECT_TRUE(zl.factors.empty());
    // The power 0 gives 1 even for the zero polynomial, the same convention as 0**0 == 1 for
    // integers.
    EXPECT_EQ(text(poly_pow(zero, 0)), "Poly(1, x, domain='QQ')");

    const Poly c = P({r(5)});
    EXPECT_EQ(value_repr(poly_degree(c)), "0");
    EXPECT_EQ(text(poly_diff(c)), "Poly(0, x, domain='QQ')");
    // Integration adds no constant term: 5 becomes 5*x, and the zero polynomial stays zero.
    EXPECT_EQ(text(poly_integrate(c)), "Poly(5*x, x, domain='QQ')");
    // A nonzero constant is all leading coefficient. The factor list is empty and the square-free
    // part is 1, because the constant itself is dropped from it.
    EXPECT_EQ(poly_sqf_list(c).lc, 5);
    EXPECT_TRUE(poly_sqf_list(c).factors.empty());
    EXPECT_EQ(text(poly_sqf_part(c)), "Poly(1, x, domain='QQ')");
}

TEST(Poly, Arithmetic) {
    const Poly p = P({r(1), r(1)});         // x + 1
    const Poly q = P({r(-1), r(0), r(1)});  // x**2 - 1
    // The second operand is passed as a bare coefficient list, so it carries no generator and the
    // result takes the first operand's. Here [1, 1] and [-1, 0, 1] add to [0, 1, 1], which is x**2
    // + x.
    EXPECT_EQ(text(poly_add(p, q.coeffs)), "Poly(x**2 + x, x, domain='QQ')");
    EXPECT_EQ(text(poly_neg(q)), "Poly(-x**2 + 1, x, domain='QQ')");
    EXPECT_EQ(text(poly_mul(p, q.coeffs)), "Poly(x**3 + x**2 - x - 1, x, domain='QQ')");
    EXPECT_EQ(text(poly_mul(p, {})), "Poly(0, x, domain='QQ')");
    EXPECT_EQ(text(poly_pow(p, 3)), "Poly(x**3 + 3*x**2 + 3*x + 1, x, domain='QQ')");
    // Top coefficients that cancel lower the degree.
    const Poly s = poly_add(P({r(0), r(1), r(1)}), P({r(0), r(0), r(-1)}).coeffs);
    // [0, 1, 1] plus [0, 0, -1] leaves [0, 1, 0]. The zero at the top has to be trimmed, or the
    // degree would read 2 instead of 1.
    EXPECT_EQ(value_repr(poly_degree(s)), "1");
    // Another generator is combined position by position under the first one.
    EXPECT_EQ(text(poly_add(P({r(0), r(2)}), P({r(1), r(1)}, "y").coeffs)), "Poly(3*x + 1, x, domain='QQ')");
    EXPECT_EQ(text(poly_add(P({r(1)}, "t"), P({r(0), r(3)}).coeffs)), "Poly(3*t + 1, t, domain='QQ')");
}

TEST(Poly, DivisionGcdAndMonicForm) {
    // Prints quotient and remainder side by side, so each case checks both halves of a = q*b + r.
    const auto divmod = [](const Poly& a, const Poly& b) {
        auto [qt, rm] = poly_divmod(a, b.coeffs);
        return text(qt) + " " + text(rm);
    };
    EXPECT_EQ(divmod(P({r(-1), r(0), r(0), r(1)}), P({r(-1), r(1)})),
              "Poly(x**2 + x + 1, x, domain='QQ') Poly(0, x, domain='QQ')");
    // Coefficients are rational, so a divisor that is not monic still divides: x**2 + 1 over 2*x
    // gives x/2, with 1 left over.
    EXPECT_EQ(divmod(P({r(1), r(0), r(1)}), P({r(0), r(2)})), "Poly(x/2, x, domain='QQ') Poly(1, x, domain='QQ')");
    // A dividend of lower degree than the divisor is returned whole as the remainder, with
    // quotient 0.
    EXPECT_EQ(divmod(P({r(1), r(1)}), P({r(0), r(0), r(1)})), "Poly(0, x, domain='QQ') Poly(x + 1, x, domain='QQ')");

    const Poly a = poly_mul(P({r(-1), r(1)}), P({r(2), r(1)}).coeffs);   // (x - 1)(x + 2)
    const Poly b = poly_mul(P({r(-2), r(2)}), P({r(-3), r(1)}).coeffs);  // 2(x - 1)(x - 3)
    // The gcd comes out monic, so the factor 2 in b does not appear in it. Without a fixed scale
    // the answer would be defined only up to a constant.
    EXPECT_EQ(text(poly_gcd(a, b)), "Poly(x - 1, x, domain='QQ')");
    // The gcd with zero is the other operand made monic, so 2*x + 2 gives x + 1. When both are
    // zero there is nothing to scale and the result is zero.
    EXPECT_EQ(text(poly_gcd(P({r(2), r(2)}), P({}))), "Poly(x + 1, x, domain='QQ')");
    EXPECT_EQ(text(poly_gcd(P({}), P({}))), "Poly(0, x, domain='QQ')");
    // The input is 2*x**2 + 3*x + 1. Dividing by its leading 2 gives the coefficients 1, 3/2 and
    // 1/2.
    EXPECT_EQ(text(poly_monic(P({r(1), r(3), r(2)}))), "Poly(x**2 + 3*x/2 + 1/2, x, domain='QQ')");
    EXPECT_EQ(text(poly_diff(P({r(1), r(3), r(2)}))), "Poly(4*x + 3, x, domain='QQ')");
    EXPECT_EQ(text(poly_integrate(P({r(1), r(3), r(2)}))), "Poly(2*x**3/3 + 3*x**2/2 + x, x, domain='QQ')");
}

TEST(Poly, SquareFreeFactorisation) {
    // Writes the list as "lc: (factor)^multiplicity ...", with factors in the order returned. The
    // expected strings therefore also fix that order, which is by rising multiplicity.
    const auto show_sqf = [](const Poly& p) {
        const PolySqfList l = poly_sqf_list(p);
        std::string s = l.lc.get_str() + ":";
        for (const auto& [f, m] : l.factors) s += " (" + expr_to_text(poly_to_expr(f)) + ")^" + std::to_string(m);
        return s;
    };
    const Poly xm1 = P({r(-1), r(1)});
    const Poly xp2 = P({r(2), r(1)});
    EXPECT_EQ(show_sqf(poly_mul(poly_pow(xm1, 2), xp2.coeffs)), "1: (x + 2)^1 (x - 1)^2");
    EXPECT_EQ(show_sqf(poly_mul(P({r(2)}), poly_pow(xm1, 3).coeffs)), "2: (x - 1)^3");
    // Multiplicities 1 and 3 with a gap at 2, and a leading coefficient.
    EXPECT_EQ(show_sqf(poly_mul(P({r(-3, 2)}), poly_mul(poly_pow(xp2, 3), xm1.coeffs).coeffs)),
              "-3/2: (x - 1)^1 (x + 2)^3");
    // The square-free part keeps one copy of each factor and drops the leading coefficient: 3*(x -
    // 1)**2*(x + 2) becomes (x - 1)*(x + 2), that is x**2 + x - 2.
    EXPECT_EQ(text(poly_sqf_part(poly_mul(P({r(3)}), poly_mul(poly_pow(xm1, 2), xp2.coeffs).coeffs))),
              "Poly(x**2 + x - 2, x, domain='QQ')");
}

TEST(Poly, EvaluationAtAPoint) {
    const Poly p = P({r(1), r(0), r(3)});  // 3x**2 + 1
    // Exact points give exact expressions: 3*(1/3)**2 + 1 is 4/3, and True counts as 1, giving 4.
    // A float point moves the whole evaluation to floats, so 2.0 yields Float 13.0 where the
    // integer 2 yields Expr 13.
    EXPECT_EQ(show(poly_eval(p, I(2))), "Expr 13");
    EXPECT_EQ(show(poly_eval(p, Frac(1, 3))), "Expr 4/3");
    EXPECT_EQ(show(poly_eval(p, Ex(SymExpr::number(r(1, 2))))), "Expr 7/4");
    EXPECT_EQ(show(poly_eval(p, B(true))), "Expr 4");
    EXPECT_EQ(show(poly_eval(p, F(2.0))), "Float 13.0");
    // An expression point that is not a rational number is converted to a float first. That works
    // for pi, while the free symbol x has no float and is refused further down.
    EXPECT_EQ(show(poly_eval(p, Ex(SymExpr::pi()))), "Float 30.608813203268074");
    // The kind of the result follows the point even when there are no coefficients to add up: zero
    // at 2.0 is a Float.
    EXPECT_EQ(show(poly_eval(P({}), F(2.0))), "Float 0.0");
    EXPECT_EQ(show(poly_eval(p, S("2"))), "Type(\"a number is required\")");
    EXPECT_EQ(show(poly_eval(p, X())), "Type(\"Cannot convert expression to float\")");
}

// ---- Expressions as polynomials ----

std::string sympoly_text(const SymExpr& e) {
    // The list holds the coefficients of x in ascending powers, each one an expression of its own.
    // An empty optional means the expression is not a polynomial in x within the accepted degree.
    const auto l = expr_to_sympoly(e, "x");
    if (!l) return "none";
    std::string s = "[";
    for (std::size_t i = 0; i < l->size(); ++i) s += (i ? ", " : "") + expr_to_text((*l)[i]);
    return s + "]";
}

TEST(SymPoly, ExpressionsReadAsPolynomials) {
    const SymExpr x = sx();
    const SymExpr y = sy();
    // An expression without x is a constant polynomial with one coefficient. Zero likewise gives
    // [0], not an empty list.
    EXPECT_EQ(sympoly_text(make_add({y, num(1)})), "[y + 1]");
    EXPECT_EQ(sympoly_text(num(0)), "[0]");
    // Exponent 513 is one past the largest accepted degree; 512 is accepted below and yields 513
    // entries, one for each power from 0 to 512.
    EXPECT_EQ(sympoly_text(make_pow(x, num(513))), "none");
    EXPECT_EQ(sympoly_text(make_pow(x, num(-1))), "none");
    EXPECT_EQ(sympoly_text(expr_sqrt(x)), "none");
    EXPECT_EQ(sympoly_text(make_pow(x, y)), "none");
    EXPECT_EQ(sympoly_text(apply_function(FuncKind::Sin, x)), "none");
    // Functions are barred only where they contain x. sin(y) is constant with respect to x, so it
    // can serve as the coefficient of the first power.
    EXPECT_EQ(sympoly_text(make_mul2(apply_function(FuncKind::Sin, y), x)), "[0, sin(y)]");
    // (x + 1)(x - 1) - x**2: the list keeps its zero top entries.
    const SymExpr diff = expr_sub(make_mul2(make_add({x, num(1)}), make_add({x, num(-1)})), make_pow(x, num(2)));
    EXPECT_EQ(sympoly_text(diff), "[-1, 0, 0]");
    // Converting to a Poly trims the top zeros that the expression list keeps, so [-1, 0, 0]
    // becomes the constant -1.
    EXPECT_EQ(text(poly_from_expr(diff, "x").value()), "Poly(-1, x, domain='QQ')");
    // Powers of sums are multiplied out while reading: y*(x + y)**2 is y**3 + 2*y**2*x + y*x**2,
    // listed from the constant term upwards.
    EXPECT_EQ(sympoly_text(make_mul2(y, make_pow(make_add({x, y}), num(2)))), "[y**3, 2*y**2, y]");

    const auto x512 = expr_to_sympoly(make_pow(x, num(512)), "x");
    ASSERT_TRUE(x512.has_value());
    EXPECT_EQ(x512->size(), 513u);
    EXPECT_EQ(expr_to_text(x512->back()), "1");

    // The two refusals are distinct. pi*x is a polynomial in x whose coefficient is not rational,
    // whereas sin(x) is no polynomial in x at all.
    EXPECT_EQ(poly_from_expr(make_mul2(x, SymExpr::pi()), "x").error(), PolyRefusal::NotRational);
    EXPECT_EQ(poly_from_expr(apply_function(FuncKind::Sin, x), "x").error(), PolyRefusal::NotPolynomial);
    EXPECT_EQ(text(poly_from_expr(num(0), "x").value()), "Poly(0, x, domain='QQ')");
}

TEST(SymPoly, ValuesAsExpressionsVariablesAndPolynomials) {
    const auto expr_of = [](const PyValue& v) {
        auto e = value_to_expr(v);
        return e.ok() ? expr_to_text(e.value()) : error_kind_debug(e.error());
    };
    EXPECT_EQ(expr_of(I(3)), "3");
    // Floats are taken at their exact binary value, so 0.75 becomes 3/4. NaN has no such value and
    // is refused with a type error.
    EXPECT_EQ(expr_of(F(0.75)), "3/4");
    EXPECT_EQ(expr_of(PV({r(-1), r(0), r(3)}, "t")), "3*t**2 - 1");
    EXPECT_EQ(expr_of(symbolic_poly()), "x**2 + y");
    EXPECT_EQ(expr_of(C(1, 2)), "Type(\"cannot use complex as an expression\")");
    EXPECT_EQ(expr_of(None()), "Type(\"cannot use NoneType as an expression\")");
    EXPECT_EQ(expr_of(L({})), "Type(\"cannot use list as an expression\")");
    EXPECT_EQ(expr_of(F(kNaN)), "Type(\"cannot use float as an expression\")");

    const auto var = [](const PyValue& v) {
        auto n = value_to_variable(v);
        return n.ok() ? n.value() : error_kind_debug(n.error());
    };
    // A string is accepted as a variable name as it stands, without being parsed, so even "2x" and
    // the empty string pass. An expression counts only when it is a bare symbol.
    EXPECT_EQ(var(S("2x")), "2x");
    EXPECT_EQ(var(S("")), "");
    EXPECT_EQ(var(X()), "x");
    EXPECT_EQ(var(Ex(make_add({sx(), num(1)}))), "Type(\"a variable is expected\")");
    EXPECT_EQ(var(I(1)), "Type(\"a variable is expected\")");

    // The name passed in is a default generator for plain numbers. A value that already is a
    // polynomial keeps its own, so the one in y stays in y although "x" was asked for.
    EXPECT_EQ(text(*value_to_poly(F(0.5), "x")), "Poly(1/2, x, domain='QQ')");
    EXPECT_FALSE(value_to_poly(F(kNaN), "x").has_value());
    EXPECT_EQ(text(*value_to_poly(PV({r(1), r(1)}, "y"), "x")), "Poly(y + 1, y, domain='QQ')");
    // y is constant with respect to x, but it is not a rational coefficient, so no Poly comes
    // back. The polynomial with symbolic coefficients is turned away as well.
    EXPECT_FALSE(value_to_poly(Y(), "x").has_value());
    EXPECT_FALSE(value_to_poly(symbolic_poly(), "x").has_value());
    EXPECT_TRUE(expr_has_symbol(make_add({sx(), sy()}), "y"));
    // Names are matched whole: the symbol x does not count as an occurrence of "xx".
    EXPECT_FALSE(expr_has_symbol(sx(), "xx"));
}

// ---- Operators ----

struct OpCase {
    const char* what;
    // A plain function pointer, so one table can mix addition, powers and division and each row
    // calls its own operator.
    PyResult (*op)(const PyValue&, const PyValue&);
    PyValue a, b;
    std::string expected;
};

void check_ops(const std::vector<OpCase>& cases) {
    // EXPECT does not stop the loop, so a failing row leaves the others to run, and the label
    // tells which one failed.
    for (const auto& c : cases) EXPECT_EQ(show(c.op(c.a, c.b)), c.expected) << c.what;
}

TEST(SymOperators, PolynomialsStayPolynomialWhereTheyCan) {
    const PyValue p = PV({r(1), r(1)});  // x + 1
    const PyValue px = PV({r(0), r(1)});
    // The result stays a Poly while both sides read as rational polynomials: x + 0.5 does, x plus
    // the expression y does not and falls back to an Expr. Integral exponents of any kind, such as
    // 2.0 or True, count as powers, but 513 passes the degree bound and gives an Expr. Division
    // gives an Expr in each row, even for p/2.
    check_ops({
        {"Poly + 1", value_add, px, I(1), "Poly Poly(x + 1, x, domain='QQ')"},
        {"1 + Poly", value_add, I(1), px, "Poly Poly(x + 1, x, domain='QQ')"},
        {"Poly + 0.5", value_add, px, F(0.5), "Poly Poly(x + 1/2, x, domain='QQ')"},
        {"Poly - Fraction", value_sub, px, Frac(1, 3), "Poly Poly(x - 1/3, x, domain='QQ')"},
        {"2 - Poly", value_sub, I(2), px, "Poly Poly(-x + 2, x, domain='QQ')"},
        {"Poly + Expr y", value_add, px, Y(), "Expr x + y"},
        {"Expr x**2 + Poly", value_add, Ex(make_pow(sx(), num(2))), px, "Poly Poly(x**2 + x, x, domain='QQ')"},
        {"Expr * Poly", value_mul, Ex(make_add({sx(), num(-1)})), p, "Poly Poly(x**2 - 1, x, domain='QQ')"},
        {"Poly x + Poly y", value_add, px, PV({r(1), r(1)}, "y"), "Poly Poly(2*x + 1, x, domain='QQ')"},
        {"p**2", value_pow, p, I(2), "Poly Poly(x**2 + 2*x + 1, x, domain='QQ')"},
        {"p**2.0", value_pow, p, F(2.0), "Poly Poly(x**2 + 2*x + 1, x, domain='QQ')"},
        {"p**True", value_pow, p, B(true), "Poly Poly(x + 1, x, domain='QQ')"},
        {"p**0", value_pow, PV({}), I(0), "Poly Poly(1, x, domain='QQ')"},
        {"p**Expr 2", value_pow, p, Ex(num(2)), "Poly Poly(x**2 + 2*x + 1, x, domain='QQ')"},
        {"p**513", value_pow, px, I(513), "Expr x**513"},
        {"p**-1", value_pow, p, I(-1), "Expr 1/(x + 1)"},
        {"p**0.5", value_pow, p, F(0.5), "Expr sqrt(x + 1)"},
        {"2**p", value_pow, I(2), p, "Expr 2**(x + 1)"},
        {"p**p", value_pow, px, px, "Expr x**x"},
        {"p/p", value_truediv, p, p, "Expr 1"},
        {"p/q", value_truediv, p, px, "Expr (x + 1)/x"},
        {"p/2", value_truediv, p, I(2), "Expr x/2 + 1/2"},
        {"p/zero", value_truediv, p, PV({}), "Expr zoo"},
        {"Poly + 'a'", value_add, p, S("a"), "Type(\"cannot use str as an expression\")"},
        {"Poly * nan", value_mul, p, F(kNaN), "Type(\"cannot use float as an expression\")"},
        {"Poly * complex", value_mul, p, C(0, 1), "Type(\"cannot use complex as an expression\")"},
    });
    EXPECT_EQ(show(value_neg(p)), "Poly Poly(-x - 1, x, domain='QQ')");
}

TEST(SymOperators, ExpressionArithmetic) {
    const PyValue x = X();
    // Numbers join an expression exactly, so x * 0.25 is x/4. Division by a zero of any kind,
    // float and False included, yields the value zoo and not an error. Operands that cannot become
    // expressions are reported by operator, unlike the polynomial rows, which name the operand's
    // type.
    check_ops({
        {"1 - x", value_sub, I(1), x, "Expr -x + 1"},
        {"3 + 2/x", value_add, I(3), Ex(expr_div(num(2), sx())), "Expr 3 + 2/x"},
        {"x + 1/2", value_add, x, Frac(1, 2), "Expr x + 1/2"},
        {"x * 0.25", value_mul, x, F(0.25), "Expr x/4"},
        {"x - x", value_sub, x, x, "Expr 0"},
        {"2**64 * x", value_mul, Big(pow2(64)), x, "Expr 18446744073709551616*x"},
        {"x**y", value_pow, x, Y(), "Expr x**y"},
        {"x**2 * x", value_mul, Ex(make_pow(sx(), num(2))), x, "Expr x**3"},
        {"Expr 8 ** 1/2", value_pow, Ex(num(8)), Frac(1, 2), "Expr 2*sqrt(2)"},
        {"x/0", value_truediv, x, I(0), "Expr zoo"},
        {"x/0.0", value_truediv, x, F(0.0), "Expr zoo"},
        {"x/False", value_truediv, x, B(false), "Expr zoo"},
        {"0/0", value_truediv, Ex(num(0)), I(0), "Expr zoo"},
        {"zoo + zoo", value_add, Ex(SymExpr::complex_infinity()), Ex(SymExpr::complex_infinity()), "Expr nan"},
        {"x + 'a'", value_add, x, S("a"), "Type(\"unsupported operand for +\")"},
        {"x * nan", value_mul, x, F(kNaN), "Type(\"unsupported operand for *\")"},
        {"x ** complex", value_pow, x, C(1, 1), "Type(\"unsupported operand for **\")"},
        {"None - x", value_sub, None(), x, "Type(\"unsupported operand for -\")"},
        {"x // 2", value_floordiv, x, I(2), "Type(\"unsupported operand for //\")"},
    });
    EXPECT_EQ(show(value_neg(Ex(make_add({sx(), num(1)})))), "Expr -x - 1");
    // The abs operator is refused for an expression, even though the module's Abs function accepts
    // one.
    EXPECT_EQ(show(value_abs(x)), "Type(\"unsupported operand for abs\")");
}

TEST(SymOperators, CanonicalFormsThroughTheRuntimeOperators) {
    const PyValue x = X();
    const PyValue y = Y();
    const PyValue e = Ex(SymExpr::e());
    const PyValue pi = Ex(SymExpr::pi());
    const PyValue zoo = Ex(SymExpr::complex_infinity());
    // Unwraps intermediate results so that operations can be nested. It is meant for steps that
    // succeed, since value() is called without looking at ok().
    const auto v = [](PyResult r) { return r.value(); };
    const PyValue x_plus_y = v(value_add(x, y));
    // Each entry builds its value with the runtime operators alone and fixes the printed canonical
    // form. A number is distributed over a sum, so 3*(x + y) is 3*x + 3*y, but 3*x is not. The
    // root of x**6 is Abs(x)**3, because x may be negative. In x*0*zoo the first product is
    // already 0, and 0*zoo is nan.
    const struct {
        const char* what;
        PyValue value;
        const char* text;
    } cases[] = {
        {"3*(x + y)", v(value_mul(I(3), x_plus_y)), "3*x + 3*y"},
        {"3*x*(x + y)", v(value_mul(v(value_mul(I(3), x)), x_plus_y)), "3*x*(x + y)"},
        {"x**2*y", v(value_mul(v(value_pow(x, I(2))), y)), "y*x**2"},
        {"E*E", v(value_mul(e, e)), "exp(2)"},
        {"zoo + zoo", v(value_add(zoo, zoo)), "nan"},
        {"zoo + 1", v(value_add(zoo, I(1))), "zoo"},
        {"x*0*zoo", v(value_mul(v(value_mul(x, I(0))), zoo)), "nan"},
        {"1 - x", v(value_sub(I(1), x)), "-x + 1"},
        {"3 + 2/x", v(value_add(I(3), v(value_truediv(I(2), x)))), "3 + 2/x"},
        {"-2*x/y", v(value_truediv(v(value_mul(I(-2), x)), y)), "-2*x/y"},
        {"1/(2*x)", v(value_truediv(I(1), v(value_mul(I(2), x)))), "1/(2*x)"},
        {"(x**6)**(1/2)", v(value_pow(v(value_pow(x, I(6))), Frac(1, 2))), "Abs(x)**3"},
        {"(pi**2)**(1/2)", v(value_pow(v(value_pow(pi, I(2))), Frac(1, 2))), "sqrt(pi**2)"},
        {"Abs(x)**-2", v(value_pow(Ex(apply_function(FuncKind::Abs, sx())), I(-2))), "x**(-2)"},
        {"8**(1/2)", v(value_pow(Ex(num(8)), Frac(1, 2))), "2*sqrt(2)"},
        {"8**0.5", v(value_pow(Ex(num(8)), F(0.5))), "2*sqrt(2)"},
        {"(-4)**(1/2)", v(value_pow(Ex(num(-4)), Frac(1, 2))), "sqrt(-4)"},
        {"0**(-1/2)", v(value_pow(Ex(num(0)), Frac(-1, 2))), "zoo"},
        {"(9/8)**(1/2)", v(value_pow(Ex(SymExpr::number(r(9, 8))), Frac(1, 2))), "3/(2*sqrt(2))"},
        {"sin(pi/4)", Ex(apply_function(FuncKind::Sin, value_expr(v(value_truediv(pi, I(4)))))), "sqrt(2)/2"},
        {"x/0", v(value_truediv(x, I(0))), "zoo"},
    };
    for (const auto& c : cases) EXPECT_EQ(value_repr(c.value), c.text) << c.what;
    // The same expression built two ways is one value.
    EXPECT_TRUE(value_eq(v(value_pow(Ex(num(8)), Frac(1, 2))),
                         v(value_mul(I(2), v(value_pow(I(2), Ex(SymExpr::number(r(1, 2)))))))));
    // Sums do not depend on operand order: y + x and x + y reach the same canonical form and
    // compare equal.
    EXPECT_TRUE(value_eq(v(value_add(y, x)), x_plus_y));
    EXPECT_FALSE(value_eq(v(value_mul(I(2), x)), x_plus_y));
}

TEST(SymOperators, PowersOfPowersBeyondTheIntegerLimitStayNodes) {
    // ((((((2**64)**64)**64)**64)**64)**64) with an exact 2: the last powers
    // stay nodes instead of asking for 2**(64**6).
    PyValue v = Ex(num(2));
    // The first three rounds are computed as integers: 2**64, 2**4096, 2**262144. The fourth would
    // need 2**16777216, so from there the power is kept as a node whose exponents multiply: 64,
    // 4096, 262144.
    for (int i = 0; i < 6; ++i) v = value_pow(v, I(64)).value();
    ASSERT_TRUE(v.is(Kind::Expr));
    const SymExpr e = value_expr(v);
    // Fatal on failure, because exponent() and base() below are meaningful only for a power node.
    ASSERT_TRUE(e.is(SymKind::Pow));
    EXPECT_EQ(expr_to_text(e.exponent()), "262144");
    // 2**262144 is a 1 followed by 262144 binary zeros, hence 262145 bits. This shows that the
    // base is the last number computed in full.
    EXPECT_EQ(mpz_sizeinbase(e.base().number().get_num_mpz_t(), 2), 262145u);
}

// ---- The runtime's view of symbolic values ----

TEST(SymValues, EqualityTruthAndOrder) {
    const PyValue two = Ex(num(2));
    const PyValue half = Ex(SymExpr::number(r(1, 2)));
    // A numeric expression equals an int, bool, float or fraction of the same value, in either
    // operand order. The complex 1+0j is an exception and stays unequal to Expr 1.
    EXPECT_TRUE(value_eq(two, I(2)));
    EXPECT_TRUE(value_eq(F(2.0), two));
    EXPECT_TRUE(value_eq(Ex(num(1)), B(true)));
    EXPECT_TRUE(value_eq(half, F(0.5)));
    EXPECT_TRUE(value_eq(half, Frac(1, 2)));
    EXPECT_TRUE(value_eq(Ex(num(1)), Ex(num(1))));
    EXPECT_FALSE(value_eq(Ex(num(1)), C(1, 0)));
    EXPECT_FALSE(value_eq(X(), I(0)));
    EXPECT_FALSE(value_eq(X(), S("x")));
    EXPECT_TRUE(value_eq(X(), Ex(SymExpr::symbol("x"))));
    // Expression nan is compared as an expression and equals itself, whereas a float NaN equals
    // nothing.
    EXPECT_TRUE(value_eq(Ex(SymExpr::nan()), Ex(SymExpr::nan())));
    EXPECT_FALSE(value_eq(Ex(num(2)), F(kNaN)));

    // Polynomials are equal when both generator and coefficients agree. A constant polynomial is a
    // different kind of value from the number it holds, so Poly(1) equals neither Expr 1 nor Int
    // 1.
    EXPECT_TRUE(value_eq(PV({r(1), r(2)}), PV({r(1), r(2)})));
    EXPECT_FALSE(value_eq(PV({r(1), r(2)}), PV({r(1), r(2)}, "y")));
    EXPECT_FALSE(value_eq(PV({r(1), r(2)}), PV({r(1), r(3)})));
    EXPECT_FALSE(value_eq(PV({r(1)}), Ex(num(1))));
    EXPECT_FALSE(value_eq(PV({r(1)}), I(1)));
    EXPECT_TRUE(value_eq(symbolic_poly(), symbolic_poly()));
    EXPECT_FALSE(value_eq(symbolic_poly(), PV({})));

    // Zero is the one false expression here; a free symbol, zoo and nan all count as true. A
    // polynomial is false when it is the zero polynomial.
    EXPECT_FALSE(value_truthy(Ex(num(0))));
    EXPECT_TRUE(value_truthy(X()));
    EXPECT_TRUE(value_truthy(Ex(SymExpr::complex_infinity())));
    EXPECT_TRUE(value_truthy(Ex(SymExpr::nan())));
    EXPECT_FALSE(value_truthy(PV({})));
    EXPECT_TRUE(value_truthy(PV({r(0), r(1)})));

    // Expressions are ordered through their float values, so pi < 4 can be decided while x < 1
    // fails in the conversion. Polynomials have no ordering at all and report the operator
    // instead.
    EXPECT_TRUE(value_lt(Ex(SymExpr::pi()), I(4)).value());
    EXPECT_FALSE(value_le(I(4), Ex(SymExpr::pi())).value());
    EXPECT_EQ(error_kind_debug(value_lt(X(), I(1)).error()), "Type(\"Cannot convert expression to float\")");
    EXPECT_EQ(error_kind_debug(value_lt(PV({r(1)}), I(1)).error()), "Type(\"'<' not supported\")");
}

TEST(SymValues, FloatJsonAndTexts) {
    EXPECT_EQ(value_to_float(Ex(SymExpr::pi())).value(), 3.141592653589793);
    EXPECT_EQ(value_to_float(Ex(SymExpr::number(r(1, 3)))).value(), 1.0 / 3.0);
    // Three ways to have no real float: a free symbol, the square root of -4, and complex
    // infinity. Each gives the same error.
    for (const PyValue& v : {X(), Ex(make_pow(num(-4), SymExpr::number(r(1, 2)))), Ex(SymExpr::complex_infinity())})
        EXPECT_EQ(error_kind_debug(value_to_float(v).error()), "Type(\"Cannot convert expression to float\")");
    EXPECT_EQ(error_kind_debug(value_to_float(PV({r(1)})).error()), "Type(\"a number is required\")");

    // An expression with a float value is written as a JSON number and others as a string of their
    // text. Nan is also a string, since JSON has no number for it.
    EXPECT_EQ(json::write(value_to_json(Ex(SymExpr::pi()))), "3.141592653589793");
    EXPECT_EQ(json::write(value_to_json(Ex(make_add({sx(), num(1)})))), "\"x + 1\"");
    EXPECT_EQ(json::write(value_to_json(Ex(SymExpr::nan()))), "\"nan\"");
    EXPECT_EQ(json::write(value_to_json(PV({r(-1), r(0), r(3)}, "t"))), "\"3*t**2 - 1\"");

    EXPECT_EQ(value_repr(PV({r(-1), r(0), r(3)}, "t")), "Poly(3*t**2 - 1, t, domain='QQ')");
    EXPECT_EQ(value_str(PV({}, "t")), "Poly(0, t, domain='QQ')");
    EXPECT_EQ(value_str(Ex(make_add({make_pow(sx(), num(2)), num(1)}))), "x**2 + 1");
    EXPECT_EQ(value_repr(L({X(), Ex(SymExpr::number(r(-1, 2)))})), "[x, -1/2]");

    // The quotient is far beyond 64 bits and beyond a double's precision, so the match shows that
    // int() divides exactly instead of going through a float.
    EXPECT_EQ(show(value_int(Ex(SymExpr::number(Rational(pow_ui(10, 30) * 7 + 1, 3))))),
              "BigInt " + BigInt(BigInt(pow_ui(10, 30) * 7 + 1) / 3).get_str());
    // int() truncates toward zero: -7/2 gives -3, where rounding down would give -4.
    EXPECT_EQ(show(value_int(Ex(SymExpr::number(r(-7, 2))))), "Int -3");
    EXPECT_EQ(show(value_int(Ex(SymExpr::pi()))), "Int 3");
    EXPECT_EQ(show(value_float(Ex(SymExpr::e()))), "Float 2.718281828459045");
}

TEST(SymValues, ExactExpressionFormOfValues) {
    // Unlike value_to_expr, this conversion reports a refusal as an empty optional with no error
    // text, and it turns polynomials away too.
    const auto as = [](const PyValue& v) {
        auto e = value_as_expr(v);
        return e ? expr_to_text(*e) : std::string("none");
    };
    EXPECT_EQ(as(B(false)), "0");
    EXPECT_EQ(as(I(kMin)), "-9223372036854775808");
    EXPECT_EQ(as(Big(pow2(70))), pow2(70).get_str());
    EXPECT_EQ(as(Frac(-3, 4)), "-3/4");
    // The nearest double to 0.1 is this fraction with denominator 2**55. The exact form keeps that
    // binary value and does not guess 1/10.
    EXPECT_EQ(as(F(0.1)), "3602879701896397/36028797018963968");
    // Rationals have no signed zero, so the minus of -0.0 is lost.
    EXPECT_EQ(as(F(-0.0)), "0");
    EXPECT_EQ(as(F(kInf)), "none");
    EXPECT_EQ(as(C(1, 0)), "none");
    EXPECT_EQ(as(S("1")), "none");
    EXPECT_EQ(as(PV({r(1)})), "none");
    EXPECT_EQ(as(X()), "x");
}

TEST(SymValues, MethodNamesNotInTheTable) {
    // The text names the kind of receiver, and a polynomial with symbolic coefficients has its own
    // wording, distinct from the rational one.
    EXPECT_EQ(call(X(), "frobnicate"), "Unsupported: expression method .frobnicate");
    EXPECT_EQ(call(PV({r(1)}), "frobnicate"), "Unsupported: polynomial method .frobnicate");
    EXPECT_EQ(call(symbolic_poly(), "frobnicate"),
              "Unsupported: method .frobnicate of a polynomial with irrational coefficients");
}

TEST(SymValues, PolynomialWithSymbolicCoefficientsIsItsExpression) {
    // Poly(x**2 + y, x) is neither zero nor false, and adds as x**2 + y.
    const PyValue p = symbolic_poly();
    EXPECT_EQ(value_repr(p), "Poly(x**2 + y, x, domain='QQ')");
    EXPECT_TRUE(value_truthy(p));
    EXPECT_EQ(json::write(value_to_json(p)), "\"x**2 + y\"");
    EXPECT_EQ(value_repr(poly_degree(value_poly(p))), "2");
    // With such an operand the results are expressions, even when the other side is an ordinary
    // Poly. The square stays the power (x**2 + y)**2, where a rational polynomial would be
    // multiplied out.
    check_ops({
        {"+ 1", value_add, p, I(1), "Expr x**2 + y + 1"},
        {"* Poly", value_mul, PV({r(2)}), p, "Expr 2*x**2 + 2*y"},
        {"- itself", value_sub, p, p, "Expr 0"},
        {"** 2", value_pow, p, I(2), "Expr (x**2 + y)**2"},
    });
    EXPECT_EQ(show(value_neg(p)), "Expr -x**2 - y");
    // Coefficients that are all numbers make an ordinary polynomial.
    EXPECT_FALSE(poly_new_symbolic(sx(), {num(1), num(2), num(0)}).has_symbolic());
}

}  // namespace

namespace {

// ---- Calculus, the sympy module and the symbolic methods ----

// The Expr of a typed expression.
PyValue Sx(std::string_view text) {
    // ASSERT cannot be used in a function that returns a value, so a parse failure is recorded
    // with the text and nan is returned in its place. The test then continues without reading a
    // missing result.
    auto e = parse_expression(text);
    EXPECT_TRUE(e.ok()) << text;
    return expr_value(e.ok() ? e.value() : SymExpr::nan());
}
std::string expr_text(const PyValue& v) { return expr_to_text(value_expr(v)); }
// The printed expression, or the diagnostic text of the error.
std::string out(const PyResult& res) {
    if (!res.ok()) return error_kind_debug(res.error());
    // Expressions print without their kind, which keeps the tables short. Other kinds fall through
    // to show and keep the prefix, so a Float cannot pass for an Expr.
    if (res.value().is(Kind::Expr)) return expr_text(res.value());
    return show(res);
}
// Calls a module function by name. It overloads the helper used earlier that takes a receiver
// first; the type of the first argument decides between them.
PyResult call(std::string_view name, std::vector<PyValue> args) { return sympy_call(name, args); }
PyResult method(const PyValue& r, std::string_view name, std::vector<PyValue> args = {}) {
    return call_method(r, name, args);
}
// A call that unexpectedly succeeds yields a text that matches no expected error, so the
// comparison fails cleanly without error() being read on a success.
std::string error_of(const PyResult& res) { return res.ok() ? "(no error)" : error_kind_debug(res.error()); }

TEST(SymCalculus, DerivativesThroughTheModuleAndTheMethod) {
    // A number after a variable is how often to differentiate. It is truncated, so 1.9 means once
    // and x**3 gives 3*x**2; zero, negative and NaN counts leave the function unchanged. Several
    // variables are applied one after another, given as symbols or as names.
    const struct {
        const char* f;
        std::vector<PyValue> rest;
        const char* result;
    } cases[] = {
        {"x**3", {X(), I(2)}, "6*x"},         {"x**3", {X(), I(0)}, "x**3"},
        {"x**3", {X(), F(1.9)}, "3*x**2"},    {"x**3", {X(), I(-4)}, "x**3"},
        {"x**3", {X(), F(kNaN)}, "x**3"},     {"2**x", {X()}, "2**x*log(2)"},
        {"x**x", {X()}, "(log(x) + 1)*x**x"}, {"sqrt(x)", {X()}, "1/(2*sqrt(x))"},
        {"tan(x)", {X()}, "tan(x)**2 + 1"},   {"x*y", {X(), Y()}, "1"},
        {"x*y", {S("x"), S("y")}, "1"},
    };
    for (const auto& c : cases) {
        // The module form takes the function as its first argument, while the method form takes it
        // as the receiver. Both get the same remaining arguments and must give the same result.
        std::vector<PyValue> args{Sx(c.f)};
        args.insert(args.end(), c.rest.begin(), c.rest.end());
        EXPECT_EQ(out(call("diff", args)), c.result) << c.f;
        EXPECT_EQ(out(method(args[0], "diff", c.rest)), c.result) << c.f;
    }
    EXPECT_EQ(out(call("diff", {call("Abs", {X()}).value(), X()})), "x/Abs(x)");
    EXPECT_EQ(error_of(call("diff", {Sx("x**2")})), "Type(\"diff() needs a variable\")");
    EXPECT_EQ(error_of(call("diff", {})), "Type(\"sympy.diff() missing an argument\")");
    // A Bool after a variable is the next variable, not a count.
    EXPECT_EQ(error_of(call("diff", {X(), X(), B(true)})), "Type(\"a variable is expected\")");
}

TEST(SymCalculus, DerivativeCountsStopAtZeroAndAtTheRoundLimit) {
    // Huge counts end once the derivative is 0.
    EXPECT_EQ(out(call("diff", {Sx("x**3"), X(), I(1000000000000000000)})), "0");
    // The count does not fit a 64-bit integer, yet the loop needs just four rounds: 3*x**2, 6*x,
    // 6, 0.
    EXPECT_EQ(out(call("diff", {Sx("x**3"), X(), F(1e300)})), "0");
    // 1000 rounds are computed; a derivative still not 0 after them is refused.
    EXPECT_EQ(out(call("diff", {Sx("exp(x)"), X(), I(1000)})), "exp(x)");
    EXPECT_EQ(error_of(call("diff", {Sx("exp(x)"), X(), I(1001)})), "Unsupported(\"a derivative count beyond 1000\")");
    EXPECT_EQ(error_of(call("diff", {Sx("exp(x)"), X(), I(1000000000000000000)})),
              "Unsupported(\"a derivative count beyond 1000\")");
}

TEST(SymCalculus, ExpansionAndItsLimit) {
    EXPECT_EQ(out(method(Sx("(x + 1)**2"), "expand")), "x**2 + 2*x + 1");
    EXPECT_EQ(out(method(Sx("(x + 1)*(x - 1)*y"), "expand")), "y*x**2 - y");
    // Expansion also goes into function arguments, so the product inside the sine is multiplied
    // out.
    EXPECT_EQ(out(method(Sx("sin((x + 1)*(x - 1))"), "expand")), "sin(x**2 - 1)");
    // Only whole-number powers can be multiplied out, so a square root of a sum is returned
    // unchanged.
    EXPECT_EQ(out(method(Sx("(x + 1)**(1/2)"), "expand")), "sqrt(x + 1)");
    // At exponent 65 the power is returned as it stands and without an error, whereas exponent 64
    // in the next test is attempted and runs into the term limit.
    const PyValue p65 = value_pow(Sx("x + 1"), I(65)).value();
    EXPECT_EQ(out(method(p65, "expand")), "(x + 1)**65");
    // 495 terms times 495 terms in the last distribution.
    const PyValue wide = Sx("(x+y+z+t+1)**8*(x+y+z+t+2)**8");
    // Degree 8 in four variables and a constant gives C(12, 4) = 495 terms for each factor. Their
    // product needs 495 * 495 = 245025 term products, well over 100000.
    EXPECT_EQ(error_of(method(wide, "expand")), "Unsupported(\"an expansion beyond 100000 terms\")");
    // Integration expands its input first, so it meets the same limit and passes the same error
    // on.
    EXPECT_EQ(error_of(method(wide, "integrate", {X()})), "Unsupported(\"an expansion beyond 100000 terms\")");
    // Below the limit the same forms expand.
    const SymExpr e8 = value_expr(method(Sx("(x+y+z+t+1)**8"), "expand").value());
    ASSERT_TRUE(e8.is(SymKind::Add));
    EXPECT_EQ(e8.operands().size(), 495u);
}

// Slow (about 25 distributions of up to 100000 products before the limit).
TEST(SymCalculus, ExpansionLimitOnTheLargestPowerTheParserTakes) {
    // The parser takes this power (weight 20); multiplied out it would have
    // 814385 terms, so one distribution goes past the limit.
    EXPECT_EQ(error_of(method(Sx("(x+y+z+t+1)**64"), "expand")), "Unsupported(\"an expansion beyond 100000 terms\")");
}

TEST(SymCalculus, Integration) {
    // Each argument is one integration, applied in order: a name or symbol for an indefinite one,
    // a (variable, low, high) tuple for a definite one. For x*y over (x, 0, y) and then y, the
    // first step gives y**3/2 and the second y**4/8. Accepted forms go slightly beyond
    // polynomials, to exp, sin and cos of arguments linear in the variable.
    const struct {
        const char* f;
        std::vector<PyValue> args;
        const char* result;
    } cases[] = {
        {"x*y", {S("x"), S("y")}, "x**2*y**2/4"},
        {"x**2", {X()}, "x**3/3"},
        {"2*exp(3*x + 1)", {S("x")}, "2*exp(3*x + 1)/3"},
        {"sin(y*x)", {S("x")}, "-cos(x*y)/y"},
        {"cos(2*x) + x", {X()}, "x**2/2 + sin(2*x)/2"},
        {"x", {T({X(), I(0), I(1)})}, "1/2"},
        {"x*y", {T({X(), I(0), Y()}), Y()}, "y**4/8"},
        {"sin(x)*cos(x)", {S("x")}, "Unsupported(\"integrate of a non-polynomial\")"},
        {"1/x", {X()}, "Unsupported(\"integrate of a non-polynomial\")"},
        {"exp(x**2)", {X()}, "Unsupported(\"integrate of a non-polynomial\")"},
        {"x", {}, "Unsupported(\"integrate without a variable\")"},
        {"x", {I(1)}, "Type(\"a variable is expected\")"},
        {"x", {T({X(), S("a"), I(1)})}, "Type(\"cannot use str as an expression\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(out(method(Sx(c.f), "integrate", c.args)), c.result) << c.f;
}

TEST(SymCalculus, SubstitutionAndContainment) {
    const PyValue e = Sx("x - y");
    // Pairs of one dict are substituted simultaneously, which is what makes a swap work. Done one
    // after the other, x - y would become y - y and then 0.
    EXPECT_EQ(out(method(e, "subs", {D({{X(), Y()}, {Y(), X()}})})), "y - x");
    EXPECT_EQ(out(method(Sx("x + 2*y"), "subs", {D({{X(), I(1)}, {S("y"), I(2)}})})), "5");
    // In the two-argument form the first is the variable and the second its value; a further
    // argument has no effect on the result.
    EXPECT_EQ(out(method(e, "subs", {X(), I(1), I(99)})), "-y + 1");
    EXPECT_EQ(out(method(e, "subs", {D({})})), "x - y");
    EXPECT_EQ(error_of(method(e, "subs", {X()})), "Type(\"subs() arguments\")");
    EXPECT_EQ(error_of(method(e, "subs")), "Type(\".subs() missing an argument\")");
    EXPECT_EQ(error_of(method(e, "subs", {D({{I(1), I(2)}})})), "Type(\"a variable is expected\")");
    // Two pairs for one name: the first wins.
    const std::pair<std::string, SymExpr> twice[] = {{"x", SymExpr::integer(1)}, {"x", SymExpr::integer(2)}};
    EXPECT_EQ(expr_to_text(expr_subs(sx(), twice)), "1");

    const PyValue s = Sx("x + 1");
    // has() looks for a matching subexpression: the whole sum, the symbol x and the term 1 are all
    // found in x + 1. A string is not read as a symbol here, and with no argument the answer is
    // False.
    EXPECT_EQ(show(method(s, "has", {X()})), "Bool True");
    EXPECT_EQ(show(method(s, "has", {Sx("x + 1")})), "Bool True");
    EXPECT_EQ(show(method(s, "has", {Ex(num(1))})), "Bool True");
    EXPECT_EQ(show(method(s, "has", {Ex(num(2))})), "Bool False");
    EXPECT_EQ(show(method(s, "has", {S("x")})), "Bool False");
    EXPECT_EQ(show(method(s, "has")), "Bool False");
}

TEST(SympyModule, FunctionsNumericValuesAndSigns) {
    EXPECT_EQ(out(call("sqrt", {I(4)})), "2");
    EXPECT_EQ(out(call("sqrt", {I(8)})), "2*sqrt(2)");
    // sqrt does not parse strings, while S below does and reports text it cannot read as a value
    // error.
    EXPECT_EQ(error_of(call("sqrt", {S("x")})), "Type(\"cannot use str as an expression\")");
    EXPECT_EQ(out(call("sin", {Ex(SymExpr::pi())})), "0");
    EXPECT_EQ(out(call("log", {X(), I(2)})), "log(x)");
    EXPECT_EQ(out(call("S", {S("x**2+1")})), "x**2 + 1");
    EXPECT_EQ(error_of(call("S", {S("x <")})), "Value(\"cannot read the expression 'x <'\")");
    EXPECT_EQ(out(call("S", {I(3)})), "3");
    EXPECT_EQ(error_of(call("sine", {X()})), "Unsupported(\"sympy.sine\")");
    EXPECT_EQ(error_of(call("N", {})), "Type(\"sympy.N() missing an argument\")");

    EXPECT_EQ(show(call("N", {I(2)})), "Float 2.0");
    EXPECT_EQ(show(call("N", {Ex(SymExpr::pi())})), "Float 3.141592653589793");
    // N answers nan for an expression without a numeric value, where value_to_float would return
    // an error for the same x.
    EXPECT_EQ(show(call("N", {X()})), "Float nan");
    EXPECT_EQ(show(call("N", {call("sqrt", {I(-1)}).value()})), "Complex (nan+nanj)");
    EXPECT_EQ(show(call("N", {Ex(SymExpr::complex_infinity())})), "Float nan");
    // The logarithm of a number whose float is 0 is -inf, not a failure.
    const SymExpr tiny = SymExpr::number(Rational(1) / Rational(mpz_class(1) << 1100));
    // The number is 2**-1100, below the smallest positive double of 2**-1074, so its float is 0
    // even though the exact value is positive.
    EXPECT_EQ(show(call("N", {Ex(apply_function(FuncKind::Log, tiny))})), "Float -inf");
    EXPECT_EQ(show(method(Sx("pi"), "evalf", {I(30)})), "Float 3.141592653589793");

    EXPECT_EQ(out(call("sign", {Frac(-3, 2)})), "-1");
    EXPECT_EQ(out(call("sign", {F(0.0)})), "0");
    // The sign of a constant expression is decided from its numeric value: pi - 4 is about -0.86.
    // A free symbol has no sign to report and is refused as unsupported, while a string is a type
    // error.
    EXPECT_EQ(out(call("sign", {Sx("pi - 4")})), "-1");
    EXPECT_EQ(error_of(call("sign", {X()})), "Unsupported(\"sign\")");
    EXPECT_EQ(error_of(call("sign", {S("a")})), "Type(\"sign() of this value\")");

    // An empty product is 1, the starting value that the elements are multiplied onto.
    EXPECT_EQ(out(call("prod", {L({})})), "1");
    EXPECT_EQ(out(call("prod", {L({I(2), I(3)})})), "6");
    EXPECT_EQ(out(call("prod", {L({X(), X(), I(2)})})), "2*x**2");
    EXPECT_EQ(error_of(call("prod", {I(5)})), "Type(\"object is not iterable\")");
}

TEST(SympyModule, PolynomialsAndTheirMethods) {
    const PyValue p = call("Poly", {Sx("x**2 + 1"), X()}).value();
    EXPECT_EQ(show(PyResult(p)), "Poly Poly(x**2 + 1, x, domain='QQ')");
    EXPECT_EQ(error_of(call("Poly", {Sx("sin(x)"), X()})), "Other(\"PolynomialError\")");
    EXPECT_EQ(error_of(call("Poly", {Sx("x")})), "Unsupported(\"Poly without a generator\")");
    // Given an existing polynomial, the new generator replaces the old one and the coefficients
    // stay in place: x**2 + 1 becomes y**2 + 1.
    EXPECT_EQ(show(call("Poly", {p, S("y")})), "Poly Poly(y**2 + 1, y, domain='QQ')");

    EXPECT_EQ(show(method(p, "diff")), "Poly Poly(2*x, x, domain='QQ')");
    EXPECT_EQ(show(method(p, "integrate")), "Poly Poly(x**3/3 + x, x, domain='QQ')");
    EXPECT_EQ(show(method(p, "degree")), "Int 2");
    EXPECT_EQ(out(method(p, "as_expr")), "x**2 + 1");
    EXPECT_EQ(show(method(p, "eval", {I(2)})), "Expr 5");
    EXPECT_EQ(error_of(method(p, "eval")), "Type(\"eval() needs a point\")");
    const PyValue sq = call("Poly", {Sx("2*(x - 1)**2*(x + 1)"), X()}).value();
    EXPECT_EQ(show(method(sq, "sqf_part")), "Poly Poly(x**2 - 1, x, domain='QQ')");
    // The leading 2 comes first, followed by (factor, multiplicity) pairs. For 2*(x - 1)**2*(x +
    // 1) the simple factor x + 1 precedes the double one.
    EXPECT_EQ(show(method(sq, "sqf_list")),
              "Tuple (2, [(Poly(x + 1, x, domain='QQ'), 1), (Poly(x - 1, x, domain='QQ'), 2)])");
    const PyValue zero = call("Poly", {I(0), X()}).value();
    // The degree of zero reaches the script as a Float, because -inf has no integer form; other
    // degrees are Int.
    EXPECT_EQ(show(method(zero, "degree")), "Float -inf");
    EXPECT_EQ(show(method(zero, "sqf_list")), "Tuple (0, [])");
    EXPECT_EQ(error_of(method(p, "roots")), "Unsupported(\"polynomial method .roots\")");

    // The coefficient y is not rational, so this polynomial supports fewer methods: degree and
    // as_expr work, monic is refused.
    const PyValue s = call("Poly", {Sx("x**2 + y"), X()}).value();
    EXPECT_EQ(show(method(s, "degree")), "Int 2");
    EXPECT_EQ(out(method(s, "as_expr")), "x**2 + y");
    EXPECT_EQ(error_of(method(s, "monic")),
              "Unsupported(\"method .monic of a polynomial with irrational coefficients\")");
    EXPECT_EQ(error_of(method(X(), "roots")), "Unsupported(\"expression method .roots\")");
}

// ---- Deeply nested expressions ----

// The expression made by applying `step` to x until it fails or `levels`
// times; the error when it fails.
struct Nested {
    // The last value built successfully; a failing step does not overwrite it.
    PyValue value;
    int made = 0;
    // Empty when all the requested levels were built.
    std::string error;
};
template <class Step>
Nested nest(int levels, Step step) {
    Nested n{X(), 0, {}};
    // The break leaves the loop before the increment, so made counts successful steps and not the
    // one that failed.
    for (; n.made < levels; ++n.made) {
        PyResult r = step(n.value);
        if (!r.ok()) {
            n.error = error_kind_debug(r.error());
            break;
        }
        n.value = r.value();
    }
    return n;
}

// Expressions are held to the containers' depth bound wherever the module
// builds them, so a chain of 100000 steps stops at depth 1000.
TEST(SymDepth, BuildingStopsAtTheContainersBound) {
    const std::string too_deep = "Unsupported(\"a value nested more than 1000 deep\")";
    const struct {
        const char* what;
        std::function<PyResult(const PyValue&)> step;
        // How many levels one step adds. Two-level chains climb 1, 3, 5 and so on, and stop at 999
        // because the next step would reach 1001.
        int levels_per_step;
    } chains[] = {
        {"sin", [](const PyValue& e) { return call("sin", {e}); }, 1},
        {"sqrt", [](const PyValue& e) { return call("sqrt", {value_add(e, I(1)).value()}); }, 2},
        {"continued fraction", [](const PyValue& e) { return value_add(I(1), value_truediv(I(1), e).value()); }, 2},
        {"products of sums", [](const PyValue& e) { return value_mul(Y(), value_add(e, I(1)).value()); }, 2},
        {"powers", [](const PyValue& e) { return value_pow(Y(), e); }, 1},
        {"substitution",
         [](const PyValue& e) {
             return method(Sx("sin(x) + y"), "subs", {X(), e});
         },
         2},
    };
    for (const auto& c : chains) {
        // The count of 100000 is far past the bound, so the loop is expected to end by an error
        // and not by running out of steps.
        const Nested n = nest(100000, c.step);
        EXPECT_EQ(n.error, too_deep) << c.what;
        const std::size_t depth = expr_depth(value_expr(n.value));
        EXPECT_LE(depth, 1000u) << c.what;
        // Together with the check above, this pins the stopping point from both sides: the last
        // value fits, and one more step would not. It catches a limit that strikes too early.
        EXPECT_GT(depth + c.levels_per_step, 1000u) << c.what;
    }
    // Substituting a deep expression into another one is refused as well.
    const PyValue deep = nest(999, [](const PyValue& e) { return call("cos", {e}); }).value;
    // Both expressions are within the bound on their own, but putting one in place of the other's
    // x would nest nearly 2000 levels.
    EXPECT_EQ(error_of(method(deep, "subs", {X(), deep})), too_deep);
}

// An expression at the bound is printed, evaluated, substituted, expanded,
// differentiated, written as JSON, compared and released.
TEST(SymDepth, DeepestExpressionsAreWalkedWhole) {
    const PyValue deep = nest(999, [](const PyValue& e) { return call("sin", {e}); }).value;
    // A bare symbol has depth 1, so 999 sines around x land exactly on the bound of 1000.
    ASSERT_EQ(expr_depth(value_expr(deep)), 1000u);
    std::string text = "x";
    for (int i = 0; i < 999; ++i) text = "sin(" + text + ")";
    EXPECT_EQ(value_str(deep), text);
    EXPECT_EQ(show(call("N", {deep})), "Float nan");
    const PyValue at_half = method(deep, "subs", {X(), F(0.5)}).value();
    // The reference value repeats the sine in plain doubles, starting from the same 0.5, since
    // that float converts exactly to 1/2.
    double v = 0.5;
    for (int i = 0; i < 999; ++i) v = std::sin(v);
    EXPECT_NEAR(value_to_float(at_half).value(), v, 1e-15);
    EXPECT_EQ(json::write(value_to_json(at_half)), json::write(value_to_json(F(value_to_float(at_half).value()))));
    EXPECT_EQ(json::write(value_to_json(deep)), json::write(json::Value::string(text)));
    EXPECT_EQ(value_str(method(deep, "expand").value()), text);
    // The second operand is built from scratch, so equality is checked between two separately made
    // expressions of full depth.
    EXPECT_TRUE(value_eq(deep, nest(999, [](const PyValue& e) { return call("sin", {e}); }).value));
    // A derivative, a product of one cosine per level.
    const PyValue shallower = nest(200, [](const PyValue& e) { return call("sin", {e}); }).value;
    const PyResult d = method(shallower, "diff", {X()});
    ASSERT_TRUE(d.ok());
    // The chain rule gives one cosine for each of the 200 sines, and the product keeps them as
    // flat operands instead of nesting them.
    EXPECT_EQ(value_expr(d.value()).operands().size(), 200u);
}

// A derivative charges the work of combining its parts, so a budget stops
// one whose work grows with the cube of the depth.
TEST(SymDepth, DerivativesChargeTheirWork) {
    const PyValue deep = nest(300, [](const PyValue& e) { return call("sin", {e}); }).value;
    // The counter is cumulative and shared with earlier tests, so work is measured as a
    // difference.
    const std::uint64_t before = WorkBudget::used();
    ASSERT_TRUE(method(deep, "diff", {X()}).ok());
    // 300**3 / 6 is 4500000 units, a lower bound that shows the charge really grows with the cube
    // of the depth.
    EXPECT_GT(WorkBudget::used() - before, 300u * 300u * 300u / 6);
    // The limit is an absolute count, so the allowance is added to what is already used. 100000
    // more units are far below the 4500000 needed, so the same derivative must now stop partway.
    WorkBudget::set_limit(WorkBudget::used() + 100000);
    EXPECT_EQ(error_of(method(deep, "diff", {X()})), "Unsupported(\"work limit\")");
    EXPECT_TRUE(WorkBudget::take_exceeded());
    // The limit is static state, and left in place it would make later work in this process fail.
    WorkBudget::clear_limit();
    // A shallow derivative costs little.
    const std::uint64_t start = WorkBudget::used();
    EXPECT_EQ(out(method(Sx("sin(x)*x**2"), "diff", {X()})), "x**2*cos(x) + 2*x*sin(x)");
    EXPECT_LT(WorkBudget::used() - start, 100u);
}

}  // namespace

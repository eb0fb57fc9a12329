/*
 * Checks formula trees from reading to numerical judgement. JSON is read into a Formula, which is
 * then evaluated with a map of symbol values to a complex number, with or without an error bound.
 * Further cases cover what can be told from the structure when a double overflows, underflows or
 * cancels: log10 magnitude, sign and conditioning. Many results are compared with exact equality,
 * so they fix the order of the floating-point steps as well as the mathematics; rearranging a
 * computation can break them by one last digit.
 */
#include "kz/expr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using kz::Complex;
using kz::Formula;
using kz::FuncId;
using kz::SymbolValues;

// This is 2^-52, the gap between 1 and the next double. The expected error bounds below are
// written as multiples of it.
constexpr double kEps = 2.220446049250313e-16;
constexpr double kInf = std::numeric_limits<double>::infinity();

// A text that doesn't parse is reported as a failure and yields a null value, so the calling case
// goes on without reading an absent result.
kz::json::Value json(const std::string& text) {
    auto r = kz::json::parse(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : kz::json::Value();
}

// On a refusal this records the message and returns a NaN literal. NaN equals nothing, so a later
// equality check on the number fails too and can't pass by accident.
Formula read(const std::string& text) {
    auto f = kz::expr_from_json(json(text));
    EXPECT_TRUE(f.ok()) << text << ": " << (f.ok() ? "" : f.error());
    return f.ok() ? f.value() : Formula::num(std::nan(""));
}

Formula x() { return Formula::sym("x"); }
Formula y() { return Formula::sym("y"); }
Formula exp_of(Formula a) { return Formula::call(FuncId::Exp, {std::move(a)}); }

// ---- reading ----

TEST(ExprFromJson, ReadsEveryNodeKind) {
    Formula n = read(R"({"n": 1, "s": "x"})");  // the first key of the order wins
    EXPECT_EQ(n.kind, Formula::Kind::Num);
    EXPECT_EQ(n.a, 1.0);

    // The constants are compared exactly: they must be the doubles nearest to pi and e.
    EXPECT_EQ(read(R"({"k": "pi"})").a, 3.141592653589793);
    EXPECT_EQ(read(R"({"k": "e"})").a, 2.718281828459045);
    EXPECT_EQ(read(R"({"k": 3, "s": "y"})").name, "y");  // a "k" that is no text is skipped
    EXPECT_EQ(read(R"({"q": 5, "s": "z"})").name, "z");  // so is a "q" that is no list

    // Inside a ratio, an entry that is no finite number is replaced and not refused: a numerator
    // becomes 0 and a denominator 1. So [1, "x"] reads as 1/1 and [null, 1e400] as 0/1.
    Formula q = read(R"({"q": [1, "x"]})");
    EXPECT_EQ(q.kind, Formula::Kind::Ratio);
    EXPECT_EQ(q.a, 1.0);
    EXPECT_EQ(q.b, 1.0);
    Formula q2 = read(R"({"q": [null, 1e400]})");
    EXPECT_EQ(q2.a, 0.0);
    EXPECT_EQ(q2.b, 1.0);

    // The imaginary part "i" is no number and becomes 0, in the same way as a bad numerator.
    Formula c = read(R"({"c": [1.5, "i"]})");
    EXPECT_EQ(c.kind, Formula::Kind::Complex);
    EXPECT_EQ(c.a, 1.5);
    EXPECT_EQ(c.b, 0.0);

    Formula p = read(R"({"^": [{"n": 7}, {"s": "x"}, {"q": [1, 2]}]})");  // earlier nodes ignored
    ASSERT_EQ(p.kind, Formula::Kind::Pow);
    ASSERT_EQ(p.args.size(), 2u);
    EXPECT_EQ(p.args[0].name, "x");
    EXPECT_EQ(p.args[1].kind, Formula::Kind::Ratio);

    Formula s = read(R"({"+": [{"n": 1}, {"*": [{"s": "a"}, {"s": "b"}]}]})");
    ASSERT_EQ(s.kind, Formula::Kind::Add);
    ASSERT_EQ(s.args.size(), 2u);
    EXPECT_EQ(s.args[1].kind, Formula::Kind::Mul);

    // The second argument picks the branch while reading: -1 gives the lower one, 0, -0 or none
    // the principal one. It also stays in the argument list, so args has two entries here.
    Formula w = read(R"({"f": "LambertW", "a": [{"s": "x"}, {"n": -1}]})");
    EXPECT_EQ(w.func, FuncId::LambertWLower);
    EXPECT_EQ(w.args.size(), 2u);
    EXPECT_EQ(read(R"({"f": "LambertW", "a": [{"s": "x"}, {"n": -0}]})").func, FuncId::LambertW);
    EXPECT_EQ(read(R"({"f": "LambertW", "a": [{"s": "x"}]})").func, FuncId::LambertW);
    EXPECT_EQ(read(R"({"f": "log1p", "a": [{"s": "x"}]})").func, FuncId::Log1p);
    EXPECT_EQ(read(R"({"f": "Abs", "a": []})").args.size(), 0u);  // accepted; evaluation refuses it
}

TEST(ExprFromJson, RefusesWithItsMessages) {
    // The strictness depends on the place: 1e400 is a bad number as a literal, though a ratio
    // accepts it. A list of the wrong length is refused, and an error in a nested node comes up
    // with its own message. Branch numbers are printed in plain decimals, 1e2 as 100 and 1e-5 as
    // 0.00001.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"([1])", "an expression node must be an object"},
        {R"({"n": "2"})", "bad number"},
        {R"({"n": 1e400})", "bad number"},
        {R"({"k": "tau"})", "unknown constant tau"},
        {R"({"k": 3})", "unknown expression node"},
        {R"({"q": [1]})", "bad ratio"},
        {R"({"c": 5})", "bad complex"},
        {R"({"c": [1]})", "bad complex"},
        {R"({"s": 1})", "bad symbol"},
        {R"({"+": {"n": 1}})", "bad list"},
        {R"({"*": [{"n": 1}, 2]})", "an expression node must be an object"},
        {R"({"^": [{"n": 2}]})", "bad power"},
        {R"({"^": [{"n": 2}, {"k": "tau"}]})", "unknown constant tau"},
        {R"({"f": "sqrt", "a": [{"n": 4}]})", "unsupported function sqrt"},
        {R"({"f": 5, "a": [{"n": 4}]})", "unsupported function "},
        {R"({"f": "sin"})", "unknown expression node"},
        {R"({"f": "sin", "a": {"n": 1}})", "bad list"},
        {R"({"f": "LambertW", "a": [{"n": 1}, {"n": 1}]})", "unsupported LambertW branch 1"},
        {R"({"f": "LambertW", "a": [{"n": 1}, {"n": -2}]})", "unsupported LambertW branch -2"},
        {R"({"f": "LambertW", "a": [{"n": 1}, {"n": 0.5}]})", "unsupported LambertW branch 0.5"},
        {R"({"f": "LambertW", "a": [{"n": 1}, {"n": 1e2}]})", "unsupported LambertW branch 100"},
        {R"({"f": "LambertW", "a": [{"n": 1}, {"n": 1e-5}]})", "unsupported LambertW branch 0.00001"},
        {R"({"f": "LambertW", "a": [{"n": 1}, {"s": "k"}]})", "bad LambertW branch"},
        {R"({"f": "LambertW", "a": [{"n": 1}, 3]})", "bad LambertW branch"},
        {R"({"f": "LambertW", "a": []})", "bad LambertW arguments"},
        {R"({"f": "LambertW", "a": [{"n": 1}, {"n": 0}, {"n": 0}]})", "bad LambertW arguments"},
        {R"({"x": 1})", "unknown expression node"},
    };
    for (const auto& c : cases) {
        auto f = kz::expr_from_json(json(c.json));
        ASSERT_FALSE(f.ok()) << c.json;
        EXPECT_EQ(f.error(), c.message) << c.json;
    }
    auto list = kz::read_formula_list(json(R"({"n": 1})"));
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error(), "bad list");
}

// ---- evaluation ----

struct EvalCase {
    // Each row holds the node as JSON, the values of its symbols, and the real and imaginary parts
    // expected of the result.
    const char* json;
    SymbolValues values;
    double re, im;
};

TEST(EvalNode, FollowsTheEvaluationRules) {
    const double pi = 3.141592653589793;
    // A power of a negative base takes the principal complex root: (-8)^(1/3) is 1 + 1.732i, not
    // -2. The ratio 1/3 of a positive base gives an exact cube root, 10 for 1000, while 2/6 goes
    // through the ordinary power. The log of 10^400 comes out as 400 ln 10 = 921.03 although the
    // power itself overflows. For log1p(1e-20), adding 1 first would lose the argument and give 0.
    // An empty sum is 0 and an empty product 1.
    const EvalCase cases[] = {
        {R"({"^": [{"s": "x"}, {"q": [1, 3]}]})", {{"x", -8.0}}, 1.0, 1.732050807568877},
        {R"({"^": [{"s": "x"}, {"q": [1, 3]}]})", {{"x", 8.0}}, 2.0, 0.0},
        {R"({"^": [{"s": "x"}, {"q": [1, 3]}]})", {{"x", 1000.0}}, 10.0, 0.0},
        {R"({"^": [{"s": "x"}, {"q": [-1, 3]}]})", {{"x", 8.0}}, 0.5, 0.0},
        {R"({"^": [{"s": "x"}, {"q": [2, 6]}]})", {{"x", 8.0}}, std::pow(8.0, 2.0 / 6.0), 0.0},
        {R"({"f": "log", "a": [{"^": [{"s": "x"}, {"s": "y"}]}]})",
         {{"x", 10.0}, {"y", 400.0}},
         921.0340371976183,
         0.0},
        {R"({"f": "log", "a": [{"n": -1}]})", {}, 0.0, pi},
        {R"({"f": "log1p", "a": [{"n": -2}]})", {}, 0.0, pi},
        {R"({"f": "log1p", "a": [{"n": 1e-20}]})", {}, 1e-20, 0.0},
        {R"({"f": "expm1", "a": [{"n": 1e-10}]})", {}, std::expm1(1e-10), 0.0},
        {R"({"+": []})", {}, 0.0, 0.0},
        {R"({"*": []})", {}, 1.0, 0.0},
        {R"({"*": [{"c": [1, 2]}, {"c": [3, 4]}]})", {}, -5.0, 10.0},
        {R"({"+": [{"c": [1, 2]}, {"n": 3}]})", {}, 4.0, 2.0},
        {R"({"q": [1, 0]})", {}, kInf, 0.0},
        {R"({"f": "sinh", "a": [{"c": [1, 1]}]})", {}, std::sinh(1.0), 0.0},
        {R"({"f": "Abs", "a": [{"c": [3, -4]}]})", {}, 5.0, 0.0},
        {R"({"f": "exp", "a": [{"c": [0, 3.141592653589793]}]})", {}, -1.0, 1.2246467991473532e-16},
        {R"({"f": "atan", "a": [{"n": 1}]})", {}, std::atan(1.0), 0.0},
        {R"({"f": "LambertW", "a": [{"s": "x"}]})", {{"x", 1.0}}, 0.5671432904097838, 0.0},
        {R"({"^": [{"n": -8}, {"n": 2}]})", {}, 64.0, 0.0},
    };
    for (const auto& c : cases) {
        auto v = kz::eval_node(read(c.json), c.values);
        ASSERT_TRUE(v.ok()) << c.json << ": " << v.error();
        // Equality is exact on purpose: a tolerance would hide a cube root of 1000 that came out
        // just below 10.
        EXPECT_EQ(v.value().re, c.re) << c.json;
        EXPECT_EQ(v.value().im, c.im) << c.json;
    }
}

TEST(EvalNode, RefusesWithItsMessages) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"+": [{"n": 1}, {"s": "x"}]})", "no value for x"},
        {R"({"f": "atan", "a": [{"c": [1, 1]}]})", "complex atan"},
        {R"({"f": "LambertW", "a": [{"c": [1, 1]}]})", "LambertW of a complex number"},
        {R"({"f": "LambertW", "a": [{"n": -1}]})", "LambertW below -1/e has no real value"},
        {R"({"f": "LambertW", "a": [{"n": 0.5}, {"n": -1}]})",
         "the lower branch of LambertW is real only for -1/e <= x < 0"},
        {R"({"f": "cos", "a": []})", "a function needs an argument"},
        {R"({"f": "log", "a": [{"^": [{"s": "y"}, {"n": 2}]}]})", "no value for y"},
    };
    // These nodes are all readable and fail only when evaluated. Both evaluators must refuse them
    // with the same message, so a text changed in one has to change in the other.
    for (const auto& c : cases) {
        auto v = kz::eval_node(read(c.json), {});
        ASSERT_FALSE(v.ok()) << c.json;
        EXPECT_EQ(v.error(), c.message) << c.json;
        auto b = kz::eval_with_error(read(c.json), {});
        ASSERT_FALSE(b.ok()) << c.json;
        EXPECT_EQ(b.error(), c.message) << c.json;
    }
}

TEST(ComplexFunctions, PowerFollowsItsSteps) {
    const double nan = std::nan("");
    // For a zero base with an exponent that is not a whole real number, the real part of the
    // exponent decides: positive gives 0, negative infinity, zero NaN. The square root of -4 is
    // expected as exp(0.5 ln 4) times the cosine and sine of pi/2, because the rounded cosine
    // leaves a tiny real part that exact equality would notice.
    struct Case {
        Complex z, w, expected;
    } cases[] = {
        {{0, 0}, {-1, 0}, {kInf, 0}},  // whole exponent: the real power
        {{0, 0}, {0.5, 0}, {0, 0}},
        {{0, 0}, {-0.5, 0}, {kInf, 0}},
        {{0, 0}, {1, 1}, {0, 0}},
        {{0, 0}, {0, 1}, {nan, 0}},
        {{-8, 0}, {3, 0}, {-512, 0}},
        {{4, 0}, {0.5, 0}, {2, 0}},
        {{-4, 0},
         {0.5, 0},
         {std::exp(0.5 * std::log(4.0)) * std::cos(0.5 * 3.141592653589793),
          std::exp(0.5 * std::log(4.0)) * std::sin(0.5 * 3.141592653589793)}},
    };
    for (const auto& c : cases) {
        Complex r = kz::formula::pow(c.z, c.w);
        // An expected NaN has to be checked with isnan, since comparing it for equality would fail
        // even when the result is right.
        if (std::isnan(c.expected.re)) {
            EXPECT_TRUE(std::isnan(r.re));
        } else {
            EXPECT_EQ(r.re, c.expected.re) << c.z.re << "^" << c.w.re;
        }
        EXPECT_EQ(r.im, c.expected.im) << c.z.re << "^" << c.w.re;
    }
}

TEST(ComplexFunctions, InverseSinesInvertOutsideTheRealDomain) {
    // The inputs 2 and -3 lie outside [-1, 1], where the inverse functions turn complex. Applying
    // sin or cos to the result must lead back to z, which checks them without fixing the branch
    // that was chosen.
    for (Complex z : {Complex{2.0, 0.0}, Complex{-3.0, 0.0}, Complex{0.5, 0.25}}) {
        Complex s = kz::formula::sin(kz::formula::asin(z));
        EXPECT_NEAR(s.re, z.re, 1e-12);
        EXPECT_NEAR(s.im, z.im, 1e-12);
        Complex c = kz::formula::cos(kz::formula::acos(z));
        EXPECT_NEAR(c.re, z.re, 1e-12);
        EXPECT_NEAR(c.im, z.im, 1e-12);
    }
    // Inside the real domain, including its edge at -1, the results must equal those of the
    // standard library to the last digit.
    EXPECT_EQ(kz::formula::asin({0.5, 0.0}).re, std::asin(0.5));
    EXPECT_EQ(kz::formula::acos({-1.0, 0.0}).re, std::acos(-1.0));
}

TEST(LambertW, BranchesAndLimits) {
    using kz::LambertBranch;
    // This is -1/e as a double, the point where the two branches meet at w = -1. Below it there is
    // no real value.
    const double near_minus_inv_e = -0.36787944117144233;
    // The row for 1e-10 follows from the series W(x) = x - x^2 + ..., whose next term is far below
    // the tolerance.
    struct Case {
        double x;
        LambertBranch branch;
        double w;
    } cases[] = {
        {1.0, LambertBranch::Principal, 0.5671432904097838},
        {-0.1, LambertBranch::Lower, -3.577152063957297},
        {near_minus_inv_e, LambertBranch::Principal, -1.0},
        {near_minus_inv_e, LambertBranch::Lower, -1.0},
        {2.718281828459045, LambertBranch::Principal, 1.0},
        {0.0, LambertBranch::Principal, 0.0},
        {kInf, LambertBranch::Principal, kInf},
        {1e-10, LambertBranch::Principal, 1e-10 - 1e-20},
    };
    for (const auto& c : cases) {
        auto w = kz::lambert_w(c.x, c.branch);
        ASSERT_TRUE(w.ok()) << c.x << ": " << w.error();
        // The limits infinity, 0 and -1 must come out exactly. The others may be off by four
        // epsilons relative to w; at infinity or zero such a relative tolerance would be useless.
        if (std::isinf(c.w) || c.w == 0.0 || c.w == -1.0)
            EXPECT_EQ(w.value(), c.w) << c.x;
        else
            EXPECT_NEAR(w.value(), c.w, 4 * kEps * std::fabs(c.w)) << c.x;
    }
    for (double x : {1e300, 50.0, 3.5, -0.3}) {  // w e^w = x through every start
        for (auto branch : {LambertBranch::Principal, LambertBranch::Lower}) {
            // The lower branch is real only for negative x, so -0.3 alone runs through both
            // branches.
            if (branch == LambertBranch::Lower && x >= 0) continue;
            auto w = kz::lambert_w(x, branch);
            ASSERT_TRUE(w.ok()) << x;
            // Taking logs of |w e^w| = |x| gives ln|w| + w = ln|x|. Comparing in this form keeps
            // the numbers small: for 1e300, computing e^w directly would magnify the rounding of w
            // several hundred times.
            EXPECT_NEAR(std::log(std::fabs(w.value())) + w.value(), std::log(std::fabs(x)), 1e-13) << x;
        }
    }
    EXPECT_EQ(kz::lambert_w(0.5, LambertBranch::Lower).error(),
              "the lower branch of LambertW is real only for -1/e <= x < 0");
    EXPECT_EQ(kz::lambert_w(std::nan(""), LambertBranch::Principal).error(), "LambertW of NaN");
    EXPECT_EQ(kz::lambert_w(-kInf, LambertBranch::Principal).error(), "LambertW below -1/e has no real value");
}

// ---- error bounds, magnitudes, signs ----

TEST(EvalWithError, BoundsLiteralsSumsProductsAndPowers) {
    auto three = kz::eval_with_error(Formula::num(3.0), {});
    ASSERT_TRUE(three.ok());
    // A literal is assumed to be rounded, so even 3, which a double holds exactly, gets a bound of
    // its size times epsilon.
    EXPECT_EQ(three.value().err, 3.0 * kEps);

    const Formula sum = Formula::add({x(), y()});
    // The terms cancel to 0 while the bound stays at 4e16 epsilon, about 8.9. With an error larger
    // than the value, the result can't be relied on.
    const SymbolValues cancel = {{"x", 1e16}, {"y", -1e16}};
    auto s = kz::eval_with_error(sum, cancel);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.value().re, 0.0);
    EXPECT_EQ(s.value().err, 4 * 1e16 * kEps);
    EXPECT_FALSE(kz::value_is_reliable(sum, cancel));

    const Formula product = Formula::mul({x(), y()});
    // A factor that is exactly zero has no error, so the product is a certain zero. That makes it
    // reliable, unlike the zero left by cancellation above.
    const SymbolValues zero_factor = {{"x", 0.0}, {"y", 5.0}};
    auto p = kz::eval_with_error(product, zero_factor);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.value().err, 0.0);
    EXPECT_TRUE(kz::value_is_reliable(product, zero_factor));
    // x*y with x = 2, y = 3: (eps + 2eps/2 + 3eps/3)*6
    EXPECT_EQ(kz::eval_with_error(product, {{"x", 2.0}, {"y", 3.0}}).value().err, 3 * kEps * 6.0);
    // An empty product is the value 1 and carries the bound of a literal 1.
    EXPECT_EQ(kz::eval_with_error(Formula::mul({}), {}).value().err, kEps);

    // A negative power of a base that may be zero has no bound.
    auto inv = kz::eval_with_error(Formula::pow(x(), Formula::num(-1.0)), {{"x", 0.0}});
    // The evaluation itself succeeds; the missing bound shows as an infinite error and not as a
    // refusal.
    ASSERT_TRUE(inv.ok());
    EXPECT_EQ(inv.value().err, kInf);
    // The cube root keeps its exact value under error evaluation too.
    auto root = kz::eval_with_error(Formula::pow(x(), Formula::ratio(1, 3)), {{"x", 8.0}});
    EXPECT_EQ(root.value().re, 2.0);
    EXPECT_GT(root.value().err, 0.0);

    auto empty_func = kz::eval_with_error(Formula::call(FuncId::Sin, {}), {});
    EXPECT_FALSE(empty_func.ok());
    // A formula that can't be evaluated counts as unreliable, so callers of this check get false
    // and no error.
    EXPECT_FALSE(kz::value_is_reliable(Formula::call(FuncId::Sin, {}), {}));
}

TEST(EvalWithError, FunctionBounds) {
    // exp: |f|*err_a + 2eps|f|
    auto e = kz::eval_with_error(exp_of(Formula::num(1.0)), {});
    const double f = std::exp(1.0);
    // The argument 1 has an error of one epsilon and the function adds two, so the bound is 3
    // epsilon times e, about 1.8e-15.
    EXPECT_EQ(e.value().err, f * kEps + 4.440892098500626e-16 * f);
    // asin at 1: the square-root limit of the bound takes over.
    auto a = kz::eval_with_error(Formula::call(FuncId::Asin, {Formula::num(1.0)}), {});
    // The slope of asin is infinite at 1, so scaling the argument's error by it gives nothing
    // usable. The bound uses sqrt(2 epsilon) instead, about 2.1e-8, plus the function's own
    // rounding.
    EXPECT_EQ(a.value().err, std::sqrt(2.0 * kEps) + 4.440892098500626e-16 * std::asin(1.0));
    EXPECT_FALSE(kz::value_is_reliable(Formula::call(FuncId::Log, {Formula::num(0.0)}), {}));
}

TEST(Magnitudes, StructuralLog10) {
    const SymbolValues v = {{"x", -2000.0}, {"y", -3000.0}, {"z", -2001.0}};
    // This is -2000 / ln 10, the log10 of exp(-2000). The value itself underflows to 0 as a
    // double, so value_magnitude finds nothing where the structural calculation still gives an
    // answer.
    const double m2000 = -868.5889638065036;
    EXPECT_EQ(kz::log10_magnitude(exp_of(x()), v), m2000);
    EXPECT_FALSE(kz::value_magnitude(exp_of(x()), v).has_value());
    // The larger term gives the magnitude when it dominates, in either order: exp(-2000) is about
    // 434 decades above exp(-3000). Against exp(-2001) the gap is only 0.43 decades, and no
    // magnitude is given.
    EXPECT_EQ(kz::log10_magnitude(Formula::add({exp_of(x()), exp_of(y())}), v), m2000);
    EXPECT_EQ(kz::log10_magnitude(Formula::add({exp_of(y()), exp_of(x())}), v), m2000);
    EXPECT_FALSE(kz::log10_magnitude(Formula::add({exp_of(x()), exp_of(Formula::sym("z"))}), v).has_value());
    EXPECT_FALSE(kz::log10_magnitude(Formula::add({}), v).has_value());
    // Products add magnitudes, so a factor of 100 adds 2, and powers multiply them. A zero factor
    // has no logarithm and leaves the whole product without one.
    EXPECT_EQ(kz::log10_magnitude(Formula::mul({exp_of(x()), Formula::num(100.0)}), v), m2000 + 2.0);
    EXPECT_EQ(kz::log10_magnitude(Formula::mul({}), v), 0.0);
    EXPECT_EQ(kz::log10_magnitude(Formula::pow(exp_of(x()), Formula::num(2.0)), v), 2.0 * m2000);
    EXPECT_FALSE(kz::log10_magnitude(Formula::mul({exp_of(x()), Formula::num(0.0)}), v).has_value());
    EXPECT_EQ(kz::value_magnitude(Formula::num(-1000.0), v), 3.0);
}

TEST(Conditioning, ReliableOrStructurallyKnown) {
    // A cancelling sum with a known magnitude and reliable terms counts as
    // well conditioned although its value is not reliable.
    const Formula sum = Formula::add({x(), y()});
    // The sum is one epsilon, smaller than its own error bound.
    const SymbolValues close = {{"x", 1.0}, {"y", -(1.0 - kEps)}};
    EXPECT_FALSE(kz::value_is_reliable(sum, close));
    EXPECT_TRUE(kz::is_well_conditioned(sum, close));
    // Here the terms cancel completely, so there is no magnitude to fall back on.
    EXPECT_FALSE(kz::is_well_conditioned(sum, {{"x", 1e16}, {"y", -1e16}}));

    // The value 10^400 overflows a double, but its magnitude of 400 decades is known from the
    // structure.
    EXPECT_TRUE(kz::is_well_conditioned(Formula::pow(x(), y()), {{"x", 10.0}, {"y", 400.0}}));
    EXPECT_TRUE(kz::is_well_conditioned(exp_of(x()), {{"x", -2000.0}}));
    // exp of a cancelling sum: the exponent's bound is far above 0.5 decades.
    EXPECT_FALSE(kz::is_well_conditioned(exp_of(sum), {{"x", 1e16}, {"y", -1e16 + 2.0}}));
    EXPECT_TRUE(kz::is_well_conditioned(Formula::mul({}), {}));
}

TEST(FormulaSign, DecidesFromStructure) {
    auto pow_of = [](double base, double e) { return Formula::pow(Formula::num(base), Formula::num(e)); };
    const SymbolValues v = {{"x", -2000.0}, {"y", -3000.0}};
    const Formula minus_big = Formula::mul({Formula::num(-1.0), exp_of(x())});
    const Formula minus_small = Formula::mul({Formula::num(-1.0), exp_of(y())});
    // An empty sign means undecided: a zero, a complex value, a negative base with a broken power,
    // or terms of equal size such as 1 - 1. Sums of exponentials that would all underflow still
    // get the sign of the dominant term: -exp(-2000) + exp(-3000) is negative.
    struct Case {
        Formula f;
        std::optional<double> sign;
    } cases[] = {
        {pow_of(-2, 3), -1.0},
        {pow_of(-2, 2), 1.0},
        {pow_of(-2, 0.5), std::nullopt},
        {Formula::pow(Formula::num(-2), Formula::ratio(1, 0)), std::nullopt},  // an infinite power has no parity
        {pow_of(2, 0.5), 1.0},
        {exp_of(x()), 1.0},
        {minus_big, -1.0},
        {Formula::add({minus_big, exp_of(y())}), -1.0},
        {Formula::add({exp_of(x()), minus_small}), 1.0},
        {Formula::add({Formula::num(1.0), Formula::num(-1.0)}), std::nullopt},
        {Formula::num(0.0), std::nullopt},
        {Formula::complex(1.0, 1.0), std::nullopt},
        {Formula::mul({}), 1.0},
    };
    for (const auto& c : cases) EXPECT_EQ(kz::formula_sign(c.f, v), c.sign);
}

TEST(Structure, ContainsLog1pAndSumWithOverride) {
    const Formula inner = Formula::call(FuncId::Log1p, {x()});
    // The search has to go down through exponents, sums, products and function arguments; a plain
    // log must not count.
    EXPECT_TRUE(kz::contains_log1p(Formula::pow(Formula::num(2.0), Formula::add({y(), inner}))));
    EXPECT_TRUE(kz::contains_log1p(Formula::call(FuncId::Sin, {Formula::mul({inner})})));
    EXPECT_FALSE(kz::contains_log1p(Formula::call(FuncId::Log, {x()})));

    const SymbolValues values = {{"x", 1.0}, {"y", 2.0}};
    // The override replaces x for this sum alone: 10 + 2 + 3 = 15, where the map's own value would
    // give 6. The second number is the sum of the absolute terms times epsilon.
    auto r = kz::sum_with_override({x(), y(), Formula::num(3.0)}, values, "x", 10.0);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->first, 15.0);
    EXPECT_EQ(r->second, (10.0 + 2.0 + 3.0) * kEps);
    // The caller's map must be left as it was, so that the same values can be used with another
    // override.
    EXPECT_EQ(values.at("x"), 1.0);
    EXPECT_EQ(kz::sum_with_override({}, values, "x", 1.0), (std::pair{0.0, 0.0}));
    // Terms that are complex, infinite or lack a value give no result. The last check shows that
    // the override can also supply a symbol the map doesn't contain.
    EXPECT_FALSE(kz::sum_with_override({Formula::complex(0, 1)}, values, "x", 1.0));
    EXPECT_FALSE(kz::sum_with_override({Formula::sym("w")}, values, "x", 1.0));
    EXPECT_FALSE(kz::sum_with_override({Formula::ratio(1, 0)}, values, "x", 1.0));
    EXPECT_TRUE(kz::sum_with_override({Formula::sym("w")}, values, "w", 1.0));
}

}  // namespace

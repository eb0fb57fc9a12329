// The polynomial toolkit and the framework helpers it refuses and rounds
// with. Results are compared by their repr, which shows the number kinds
// (1 and 1.0 differ), or part by part where the digits of an iteration are
// not the point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/poly.h"
#include "test_values.h"

namespace {

using kz::PyResult;
using kz::PyValue;
using namespace kz::test_values;

PyValue Q(long n, long d) {
    kz::Rational r(n, d);
    r.canonicalize();
    return PyValue::from_rational(r);
}

const double kNan = std::numeric_limits<double>::quiet_NaN();

// The repr of a result, or "!" and the error.
std::string show(const PyResult& r) {
    return r.ok() ? kz::value_repr(r.value()) : "!" + kz::error_kind_debug(r.error());
}
std::string refusal(const std::string& message) { return "!" + kz::error_kind_debug(kz::value_error(message)); }

// The (real, imaginary) parts of every entry of a list result; a Float has
// the imaginary part 0 and is marked real.
struct Part {
    bool is_float;
    double re, im;
};
std::vector<Part> parts(const PyResult& r) {
    EXPECT_TRUE(r.ok()) << show(r);
    std::vector<Part> out;
    if (!r.ok()) return out;
    for (const PyValue& v : r.value().items()) {
        if (v.is(kz::Kind::Float)) {
            out.push_back({true, v.as_float(), 0.0});
        } else {
            EXPECT_TRUE(v.is(kz::Kind::Complex)) << kz::value_repr(v);
            out.push_back({false, v.re(), v.im()});
        }
    }
    return out;
}

// Sets a work limit a few units above what the thread has used, and lifts it
// again at the end of the scope.
struct WorkLimit {
    explicit WorkLimit(std::uint64_t extra) { kz::WorkBudget::set_limit(kz::WorkBudget::used() + extra); }
    ~WorkLimit() {
        kz::WorkBudget::clear_limit();
        (void)kz::WorkBudget::take_exceeded();
    }
};

// ---- Coefficient lists ---------------------------------------------------------------

TEST(CoeffsTrim, FloatsWithoutLeadingZeros) {
    const std::vector<std::pair<PyValue, std::string>> cases = {
        {L({}), "[]"},
        {L({I(0), I(0), I(0)}), "[0.0]"},
        {L({I(0), I(0), I(2), I(3)}), "[2.0, 3.0]"},
        {L({F(-0.0), I(1)}), "[1.0]"},
        {L({Q(1, 2)}), "[0.5]"},
        {T({B(false), B(true), I(0)}), "[1.0, 0.0]"},
        {L({F(kNan), I(1)}), "[nan, 1.0]"},  // NaN is not zero
        {L({C(1, 0)}), "!Type(\"a number is required\")"},
        {L({S("x")}), "!Value(\"could not convert string to float: 'x'\")"},
    };
    for (const auto& [p, expected] : cases) EXPECT_EQ(show(ctrl::coeffs_trim(p)), expected) << kz::value_repr(p);
}

TEST(CheckTransferFunction, TrimsAndAppliesTheDegreeRules) {
    const PyValue yes = B(true);
    const PyValue no = B(false);
    const PyValue nine = I(9);
    const std::string strict =
        refusal("the transfer function must be strictly proper (numerator degree below the denominator's)");
    const std::string proper =
        refusal("the transfer function must be proper (numerator degree at most the denominator's)");
    struct Case {
        PyValue num, den, proper, strict;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {L({I(0), I(1)}), L({I(0), I(0), I(1), I(2)}), yes, no, "([1.0], [1.0, 2.0])"},
        {L({I(1)}), L({I(0), I(0)}), yes, no, refusal("the denominator must not be zero")},
        {L({I(0)}), L({I(0), I(0)}), yes, no, refusal("the denominator must not be zero")},
        {L({I(0)}), L({I(1), I(2)}), yes, no, refusal("the numerator must not be zero")},
        {L({I(0)}), L({I(5)}), yes, no, refusal("the numerator must not be zero")},
        {L({I(1)}), L({I(0), I(5)}), yes, no, refusal("the denominator needs degree 1 or more")},
        {L({I(1), I(2)}), L({I(1), I(3)}), yes, yes, strict},
        {L({I(1), I(2)}), L({I(1), I(3)}), no, yes, strict},  // strict replaces the proper test
        {L({I(1), I(2)}), L({I(1), I(3)}), yes, no, "([1.0, 2.0], [1.0, 3.0])"},
        {L({I(1), I(2)}), L({I(1), I(3)}), no, no, "([1.0, 2.0], [1.0, 3.0])"},
        {L({I(1), I(2), I(3)}), L({I(1), I(2)}), yes, no, proper},
        {L({I(1), I(2), I(3)}), L({I(1), I(2)}), no, no, "([1.0, 2.0, 3.0], [1.0, 2.0])"},
        {L({I(0), I(0), I(1)}), L({I(1), I(2)}), yes, yes, "([1.0], [1.0, 2.0])"},
        {T({I(2)}), T({F(1.5), I(3)}), I(1), I(0), "([2.0], [1.5, 3.0])"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show(ctrl::check_transfer_function(c.num, c.den, c.proper, c.strict, nine)), c.expected)
            << kz::value_repr(c.num) << " / " << kz::value_repr(c.den);
    }
}

TEST(CheckTransferFunction, ValidatesNumBeforeDen) {
    const PyValue ok_den = L({I(1), I(1)});
    std::vector<PyValue> ten(10, I(0));
    ten.back() = I(1);
    const std::string bad_count = refusal("num needs between 1 and 9 entries");
    const std::string not_number = refusal("num must be a finite number");
    const std::vector<std::pair<PyValue, std::string>> bad_nums = {
        {L(ten), bad_count},  // leading zeros count against the bound
        {L({}), bad_count},
        {S("12"), refusal("num must be a list of numbers")},
        {L({I(1), B(true)}), not_number},
        {L({Q(1, 2)}), not_number},
        {L({C(1, 0)}), not_number},
        {L({F(kNan)}), not_number},
        {L({F(-kInf)}), not_number},
    };
    for (const auto& [num, expected] : bad_nums) {
        EXPECT_EQ(show(ctrl::check_transfer_function(num, ok_den, B(true), B(false), I(9))), expected)
            << kz::value_repr(num);
    }
    // A bad entry is named before a wrong count, and num before den.
    std::vector<PyValue> eleven(11, I(1));
    eleven[4] = F(kNan);
    EXPECT_EQ(show(ctrl::check_transfer_function(L(eleven), L({}), B(true), B(false), I(9))), not_number);
    EXPECT_EQ(show(ctrl::check_transfer_function(L({I(1)}), L({I(1), S("2")}), B(true), B(false), I(9))),
              refusal("den must be a finite number"));
    EXPECT_EQ(show(ctrl::check_transfer_function(L({I(1)}), L(ten), B(true), B(false), I(9))),
              refusal("den needs between 1 and 9 entries"));
    // An integer beyond the float range is a failure of isfinite, not a refusal.
    const PyValue huge = PyValue::from_bigint(kz::BigInt(1) << 2000);
    EXPECT_EQ(show(ctrl::check_transfer_function(L({huge}), ok_den, B(true), B(false), I(9))), "!Overflow");
}

TEST(CancelOriginFactors, DropsAndCountsTrailingZeros) {
    const std::vector<std::pair<PyValue, std::string>> cases = {
        {L({I(1), I(3), I(0), I(0)}), "([1.0, 3.0], 2)"},
        {L({I(0), I(0)}), "([0.0], 0)"},
        {L({I(0), I(4), I(0)}), "([4.0], 1)"},
        {L({}), "([], 0)"},
    };
    for (const auto& [p, expected] : cases)
        EXPECT_EQ(show(ctrl::cancel_origin_factors(p)), expected) << kz::value_repr(p);
}

TEST(CoeffsArithmetic, KeepsTheRuntimeNumberKinds) {
    EXPECT_EQ(show(ctrl::coeffs_pad(L({I(1), I(2)}), I(4))), "[0.0, 0.0, 1, 2]");
    EXPECT_EQ(show(ctrl::coeffs_pad(L({I(1), I(2), I(3)}), I(2))), "[1, 2, 3]");
    EXPECT_EQ(show(ctrl::coeffs_pad(T({I(1)}), I(2))), "[0.0, 1]");
    EXPECT_EQ(show(ctrl::coeffs_add(L({I(1), I(2)}), L({I(3)}))), "[1.0, 5]");
    EXPECT_EQ(show(ctrl::coeffs_add(L({Q(1, 2)}), L({Q(1, 3)}))), "[Fraction(5, 6)]");
    EXPECT_EQ(show(ctrl::coeffs_sub(L({I(1), I(2)}), L({I(1), I(2)}))), "[0, 0]");
    EXPECT_EQ(show(ctrl::coeffs_sub(L({I(1)}), L({I(1), I(2)}))), "[-1.0, -1]");
    EXPECT_EQ(show(ctrl::coeffs_mul(L({I(1), I(1)}), L({I(1), I(-1)}))), "[1.0, 0.0, -1.0]");
    EXPECT_EQ(show(ctrl::coeffs_mul(L({}), L({}))), "[]");
    EXPECT_EQ(show(ctrl::coeffs_mul(L({}), L({I(1), I(2)}))), "[0.0]");
    EXPECT_EQ(show(ctrl::coeffs_mul(L({C(0, 1)}), L({C(0, 1), I(1)}))), "[(-1+0j), 1j]");
    EXPECT_EQ(show(ctrl::coeffs_scale(L({I(1), F(0.5)}), I(2))), "[2, 1.0]");
    EXPECT_EQ(show(ctrl::coeffs_derivative(L({I(3), I(2), I(1)}))), "[6, 2]");
    EXPECT_EQ(show(ctrl::coeffs_derivative(L({I(5)}))), "[0.0]");
    EXPECT_EQ(show(ctrl::coeffs_derivative(L({}))), "[0.0]");
    EXPECT_EQ(show(ctrl::coeffs_add(L({I(1)}), L({S("a")}))), "!Type(\"unsupported operand for +\")");
}

TEST(CoeffsArithmetic, LeavesItsArgumentsUnchanged) {
    const PyValue a = L({I(1), I(2)});
    const PyValue b = T({I(3)});
    ASSERT_TRUE(ctrl::coeffs_add(a, b).ok());
    ASSERT_TRUE(ctrl::coeffs_pad(a, I(5)).ok());
    ASSERT_TRUE(ctrl::cancel_origin_factors(a).ok());
    ASSERT_TRUE(ctrl::coeffs_mul(a, b).ok());
    EXPECT_EQ(kz::value_repr(a), "[1, 2]");
    EXPECT_EQ(kz::value_repr(b), "(3,)");
}

TEST(CoeffsArithmetic, PaddingBeyondTheListLimitIsRefusedBeforeItIsBuilt) {
    const PyResult r = ctrl::coeffs_pad(L({I(1)}), I(std::int64_t{1} << 40));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, kz::ErrorKind::Unsupported);
}

TEST(Horner, TheAccumulatorTakesThePointsKind) {
    EXPECT_EQ(show(ctrl::horner(L({I(1), I(2), I(3)}), I(2))), "11");
    EXPECT_EQ(show(ctrl::horner(L({}), F(2.5))), "0.0");
    EXPECT_EQ(show(ctrl::horner(L({I(1), I(0), I(1)}), C(0, 1))), "0j");
    EXPECT_EQ(show(ctrl::horner(L({I(1), I(1)}), Q(1, 2))), "Fraction(3, 2)");
    EXPECT_EQ(show(ctrl::horner(L({I(1), I(2)}), F(kInf))), "nan");
}

TEST(CoeffsArithmetic, WorkLimitPassesThrough) {
    WorkLimit limit(3);
    const PyResult r = ctrl::coeffs_mul(L({I(1), I(2), I(3)}), L({I(4), I(5), I(6)}));
    EXPECT_EQ(show(r), "!Unsupported(\"work limit\")");
}

// ---- Root clean-up -----------------------------------------------------------------------

TEST(CleanRoots, SnapsPairsRoundsAndOrders) {
    const PyValue tol = F(1e-9);
    const std::vector<std::pair<PyValue, std::string>> cases = {
        {L({}), "[]"},
        {L({I(0), I(0)}), "[0.0, 0.0]"},
        {L({I(3), I(1)}), "[1.0, 3.0]"},
        // A small root stays: only exact zeros are zero.
        {L({F(1e-14), I(5)}), "[1e-14, 5.0]"},
        // Real or complex is decided relative to the root's own modulus.
        {L({C(-1e-10, 1e-10), C(-1e-10, -1e-10)}), "[(-1e-10-1e-10j), (-1e-10+1e-10j)]"},
        {L({C(-1e-10, 1e-20), C(-3e-10, -1e-20)}), "[-3e-10, -1e-10]"},
        {L({C(1, 1e-10), C(1, -1e-10)}), "[1.0, 1.0]"},
        {L({C(1.00000000001, 2), C(0.99999999999, -2.00000000002)}), "[(1-2.00000000001j), (1+2.00000000001j)]"},
        {L({C(1e-13, 2), C(-1e-13, -2), F(1.0)}), "[-2j, 2j, 1.0]"},
        {L({C(-1, 1), C(-1, -1), I(-3), F(0.5)}), "[-3.0, (-1-1j), (-1+1j), 0.5]"},
        {L({C(2, 1), C(2, -1), I(2)}), "[(2-1j), 2.0, (2+1j)]"},
        {L({C(1, 2), C(1, -2), C(1, 3), C(1, -3)}), "[(1-3j), (1-2j), (1+2j), (1+3j)]"},
        {L({C(1, -1)}), "[(1-1j)]"},
        {L({C(1, 1)}), "[(1+1j)]"},
        // One lower root for two upper ones: the first upper root (by real,
        // then imaginary part) takes it, the other stays unpaired.
        {L({Q(1, 4), C(1, 3), C(1, 2), C(1, -3)}), "[0.25, (1-2.5j), (1+2.5j), (1+3j)]"},
    };
    for (const auto& [roots, expected] : cases)
        EXPECT_EQ(show(ctrl::clean_roots(roots, tol)), expected) << kz::value_repr(roots);
}

TEST(CleanRoots, PairsTakeTheNearestConjugateAndMatchExactly) {
    // The upper roots are paired in (real, imaginary) order; each takes the
    // nearest lower root, so the pair members are exact conjugates.
    const PyResult r = ctrl::clean_roots(
        L({C(-0.5, -3.0000000001), C(-0.5, 2.9999999999), C(-0.50000000001, 0.9999999), C(-0.49999999999, -1.0000001)}),
        F(1e-9));
    const auto p = parts(r);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].re, p[3].re);
    EXPECT_EQ(p[0].im, -p[3].im);
    EXPECT_EQ(p[1].re, p[2].re);
    EXPECT_EQ(p[1].im, -p[2].im);
    EXPECT_EQ(show(r), "[(-0.5-3j), (-0.5-1j), (-0.5+1j), (-0.5+3j)]");
}

TEST(CleanRoots, NonNumbersFail) {
    EXPECT_EQ(show(ctrl::clean_roots(L({S("1")}), F(1e-9))), "!Type(\"unsupported operand for complex\")");
    EXPECT_EQ(show(ctrl::root_pair_key(Q(1, 2))), "!Type(\"object has no attribute 'real'\")");
    EXPECT_EQ(show(ctrl::root_pair_key(B(true))), "(1, 0)");
    EXPECT_EQ(show(ctrl::root_sort_key(I(2))), "(2.0, 0.0)");
}

TEST(RootDistanceKey, FindsTheNearestRawRoot) {
    const PyValue raw = L({C(-1, 2.0000001), F(-3.0), C(-1, 1.9999999)});
    const PyValue key = ctrl::root_distance_key(raw, C(-1, 2));
    const PyResult best = kz::builtin_min_key(L({I(0), I(1), I(2)}), key);
    EXPECT_EQ(show(best), "0");  // the first of two equal distances
    const PyValue args[] = {I(-2)};
    EXPECT_EQ(show(kz::call_function(key, args)), "2.8284271247461903");
    const PyValue out_of_range[] = {I(3)};
    EXPECT_EQ(show(kz::call_function(key, out_of_range)), "!Index");
}

// ---- Polynomial roots -----------------------------------------------------------------------

TEST(AberthRoots, LowDegreesAndRootsAtZero) {
    const std::vector<std::pair<PyValue, std::string>> cases = {
        {L({I(5)}), "[]"},
        {L({I(0), I(0)}), "[]"},
        {L({I(2), I(0), I(0)}), "[0.0, 0.0]"},
        {L({I(2), I(6)}), "[(-3+0j)]"},
        {L({I(1), I(3), I(0)}), "[(-3+0j), 0.0]"},
        {L({I(0), I(0), I(1), I(2)}), "[(-2+0j)]"},
        {L({C(1, 0)}), "!Type(\"a number is required\")"},
    };
    for (const auto& [p, expected] : cases) EXPECT_EQ(show(ctrl::aberth_roots(p)), expected) << kz::value_repr(p);
}

TEST(AberthRoots, ConjugatePairComesBackInStartOrder) {
    const auto p = parts(ctrl::aberth_roots(L({I(1), I(0), I(1)})));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FALSE(p[0].is_float);
    EXPECT_NEAR(p[0].im, 1.0, 1e-15);  // the start point of the first root lies in the upper half plane
    EXPECT_NEAR(p[1].im, -1.0, 1e-15);
    EXPECT_NEAR(p[0].re, 0.0, 1e-15);
    EXPECT_NEAR(p[1].re, 0.0, 1e-15);
}

TEST(AberthRoots, MultipleRootsComeBackAsIdenticalValues) {
    for (const auto& [p, m] :
         std::vector<std::pair<PyValue, std::size_t>>{{L({I(1), I(2), I(1)}), 2}, {L({I(1), I(3), I(3), I(1)}), 3}}) {
        const auto r = parts(ctrl::aberth_roots(p));
        ASSERT_EQ(r.size(), m);
        for (const auto& z : r) {
            EXPECT_EQ(z.re, r[0].re);
            EXPECT_EQ(z.im, r[0].im);
        }
        EXPECT_NEAR(r[0].re, -1.0, 1e-9);
        EXPECT_NEAR(r[0].im, 0.0, 1e-9);
    }
}

// Multiple roots come back whole: all members of a real multiple root as one
// real value, a multiple complex pair as two exact conjugates.
TEST(AberthRoots, MultipleRootsMergeWhole) {
    struct Case {
        std::vector<double> p;
        std::vector<std::pair<double, double>> roots;  // the distinct values, each repeated `m` times
        std::size_t m;
    };
    const std::vector<Case> cases = {
        {{1, 4, 6, 4, 1}, {{-1, 0}}, 4},
        {{1, 8, 28, 56, 70, 56, 28, 8, 1}, {{-1, 0}}, 8},
        {{1, 4, 8, 8, 4}, {{-1, -1}, {-1, 1}}, 2},  // (s^2 + 2s + 2)^2
    };
    for (const Case& c : cases) {
        const auto r = parts(ctrl::aberth_roots(kz::new_float_list(c.p)));
        ASSERT_EQ(r.size(), c.roots.size() * c.m);
        for (std::size_t k = 0; k < r.size(); ++k) {
            const auto& want = c.roots[k / c.m];
            EXPECT_EQ(r[k].re, want.first) << k;
            EXPECT_EQ(r[k].im, want.second) << k;
        }
    }
}

// Roots that are small, large, far apart in size or close together, each
// against its reference (60 digits): every root to 1e-9 of its own size.
TEST(AberthRoots, HardFamiliesMatchReferences) {
    struct Case {
        std::vector<double> p;
        std::vector<std::pair<double, double>> roots;
    };
    const std::vector<Case> cases = {
        // small distinct roots, one of them unstable
        {{1, 1.9e-5, -2e-11}, {{-2.0000000000000001e-5, 0}, {9.9999999999999989e-7, 0}}},
        {{1, 3e-6, 2e-12}, {{-2.0000000000000002e-6, 0}, {-9.9999999999999988e-7, 0}}},
        {{1, 2.001e-9, 1.001e-18}, {{-1.0010000000001056e-9, 0}, {-9.9999999999989443e-10, 0}}},
        // a small complex pair
        {{1, 1.1696712494044106e-06, 1.885750489533526e-12},
         {{-5.8483562470220529e-7, 1.2424643985292727e-6}, {-5.8483562470220529e-7, -1.2424643985292727e-6}}},
        // close distinct roots
        {{1, 2.00001, 1.00001}, {{-1.0000100000000001, 0}, {-1.0, 0}}},
        // close conjugate pairs
        {{1.0, 4.0001999999999995, 8.00120008, 8.00200016, 4.00160016},
         {{-0.99999999999888987, -0.99999999999888995},
          {-0.99999999999888987, 0.99999999999888995},
          {-1.0001000000011099, 1.0002999900041097},
          {-1.0001000000011099, -1.0002999900041097}}},
        // poles at 1e9 and beyond
        {{1, 8e9, 1.7e19, 1e28}, {{-5000000000.0, 0}, {-2000000000.0000001, 0}, {-999999999.9999999, 0}}},
        {{1.0, 108000000000.0, 4.914e+21, 1.2247199999999999e+32, 1.818369e+42, 1.6350012e+52, 8.611239599999999e+61,
          2.39660208e+71, 2.6453952000000003e+80},
         {{-24000000000.003708, 0},
          {-20999999999.990021, 0},
          {-18000000000.009428, 0},
          {-14999999999.996456, 0},
          {-12000000000.000354, 0},
          {-9000000000.0000385, 0},
          {-5999999999.9999929, 0},
          {-3000000000.0000022, 0}}},
        // a root 1e-20 and 1e-20 times the largest
        {{1, 1e10, 1e-10}, {{-10000000000.0, 0}, {-1.0e-20, 0}}},
        {{1, 1e10, 1}, {{-10000000000.0, 0}, {-1.0e-10, 0}}},
        // the largest coefficients and the smallest roots
        {{1, 0, 0, 0, 0, 0, 0, 0, 1e300},
         {{-2.921563606347248e+37, 1.2101512690846803e+37},
          {2.921563606347248e+37, 1.2101512690846803e+37},
          {-2.921563606347248e+37, -1.2101512690846803e+37},
          {2.921563606347248e+37, -1.2101512690846803e+37},
          {-1.2101512690846803e+37, 2.921563606347248e+37},
          {1.2101512690846803e+37, 2.921563606347248e+37},
          {1.2101512690846803e+37, -2.921563606347248e+37},
          {-1.2101512690846803e+37, -2.921563606347248e+37}}},
        {{1, 0, 1e-300}, {{0, 1e-150}, {0, -1e-150}}},
    };
    for (const Case& c : cases) {
        const PyValue p = kz::new_float_list(c.p);
        auto found = parts(ctrl::aberth_roots(p));
        ASSERT_EQ(found.size(), c.roots.size()) << kz::value_repr(p);
        for (const auto& [re, im] : c.roots) {
            const std::complex<double> want(re, im);
            std::size_t best = 0;
            for (std::size_t k = 1; k < found.size(); ++k)
                if (std::abs(std::complex<double>(found[k].re, found[k].im) - want) <
                    std::abs(std::complex<double>(found[best].re, found[best].im) - want))
                    best = k;
            const std::complex<double> got(found[best].re, found[best].im);
            EXPECT_LE(std::abs(got - want), 1e-9 * std::abs(want)) << kz::value_repr(p) << " root " << re << " " << im;
            found.erase(found.begin() + static_cast<std::ptrdiff_t>(best));
        }
    }
}

TEST(AberthRoots, ClusterWhoseCentreIsNoDoubleRootKeepsItsMembers) {
    // x^2 + 2e-9: roots +-4.47e-5j lie within 1e-4 of each other, but the
    // centre 0 leaves p = 2e-9, far above its rounding bound.
    const auto r = parts(ctrl::aberth_roots(L({I(1), I(0), F(2e-9)})));
    ASSERT_EQ(r.size(), 2u);
    const double root = std::sqrt(2e-9);
    EXPECT_NEAR(r[0].im, root, 1e-18);
    EXPECT_NEAR(r[1].im, -root, 1e-18);
}

TEST(RefineClusteredRoots, ClusterMembersMoveToTheirFirstMember) {
    // (x - 1)^2 (x - 5): the approximations near 1 are at places 0 and 2.
    const PyValue a = L({F(1.0), F(-7.0), F(11.0), F(-5.0)});
    const auto r = parts(ctrl::refine_clustered_roots(a, L({C(1.000001, 0), C(5, 0), C(0.999999, 0)})));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].re, r[1].re);
    EXPECT_NEAR(r[0].re, 1.0, 1e-12);
    EXPECT_EQ(r[2].re, 5.0);
}

TEST(RefineClusteredRoots, AConjugateClusterPairMergesIntoExactConjugates) {
    // (x^2 + 2x + 2)^2: the approximations near -1+j are at places 0 and 2,
    // their mirror images at 1 and 3.
    const PyValue a = L({F(1.0), F(4.0), F(8.0), F(8.0), F(4.0)});
    const auto r = parts(ctrl::refine_clustered_roots(
        a, L({C(-1 + 1e-8, 1 - 2e-8), C(-1 - 3e-8, -1 + 1e-8), C(-1 - 1e-8, 1 + 2e-8), C(-1 + 3e-8, -1 - 1e-8)})));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_NEAR(r[0].re, -1.0, 1e-12);
    EXPECT_NEAR(r[0].im, 1.0, 1e-12);
    EXPECT_EQ(r[1].re, r[0].re);
    EXPECT_EQ(r[1].im, r[0].im);
    for (std::size_t k : {2u, 3u}) {
        EXPECT_EQ(r[k].re, r[0].re);
        EXPECT_EQ(r[k].im, -r[0].im);
    }
}

TEST(CoeffsRoots, CleanedRootsOfKnownPolynomials) {
    const std::vector<std::pair<PyValue, std::string>> cases = {
        {L({I(1), I(-6), I(11), I(-6)}), "[1.0, 2.0, 3.0]"},
        {L({I(1), I(2), I(5)}), "[(-1-2j), (-1+2j)]"},
        {L({I(1), I(0), I(1)}), "[-1j, 1j]"},
        {L({I(1), I(3), I(0)}), "[-3.0, 0.0]"},
        {L({I(1), I(2), I(1)}), "[-1.0, -1.0]"},
        {L({I(2), I(4), I(4), I(2)}), "[-1.0, (-0.5-0.866025403784j), (-0.5+0.866025403784j)]"},
        {L({I(1), I(0), I(0), I(0), I(-16)}), "[-2.0, -2j, 2j, 2.0]"},
        {L({I(3)}), "[]"},
    };
    for (const auto& [p, expected] : cases) EXPECT_EQ(show(ctrl::coeffs_roots(p)), expected) << kz::value_repr(p);
}

TEST(CoeffsRoots, HigherDegreeWithKnownRoots) {
    // (x - 1)(x - 2)...(x - 8), coefficients formed exactly in integers.
    std::vector<PyValue> p = {I(1)};
    for (int k = 1; k <= 8; ++k) {
        auto r = ctrl::coeffs_mul(L(p), L({I(1), I(-k)}));
        ASSERT_TRUE(r.ok());
        p = r.value().items();
    }
    const auto roots = parts(ctrl::coeffs_roots(L(p)));
    ASSERT_EQ(roots.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(roots[static_cast<std::size_t>(k)].is_float);
        EXPECT_NEAR(roots[static_cast<std::size_t>(k)].re, k + 1, 1e-9);
    }
}

// Real coefficients give real roots and exact conjugate pairs, also where
// the approximations of a multiple or clustered root scatter.
TEST(CoeffsRoots, ComplexRootsComeInConjugatePairs) {
    const std::vector<std::vector<double>> polys = {
        {1, 8, 28, 56, 70, 56, 28, 8, 1},
        {1, 4, 6, 4, 1},
        {1, 2.4, 2.16, 0.864, 0.1296},                                   // (s + 0.6)^4, rounded
        {1, 2.4000000000000004, 2.5200000000000005, 1.5120000000000002,  // (s + 0.3)^8, rounded
         0.56700000000000017, 0.13608000000000004, 0.020412000000000007, 0.0017496000000000007, 6.5610000000000029e-05},
        {1, -7.4442992776569232, 21.23308365433779, -29.402877861532001, 19.926953834717793, -5.3147901719710697},
        {1, 5.000002, 10.000008, 10.000012, 5.000008, 1.000002},
    };
    for (const auto& c : polys) {
        const PyValue p = kz::new_float_list(c);
        const auto roots = parts(ctrl::coeffs_roots(p));
        ASSERT_EQ(roots.size(), c.size() - 1) << kz::value_repr(p);
        for (const auto& z : roots) {
            if (z.is_float) continue;
            const bool has_partner = std::any_of(roots.begin(), roots.end(), [&z](const Part& w) {
                return !w.is_float && w.re == z.re && w.im == -z.im;
            });
            EXPECT_TRUE(has_partner) << kz::value_repr(p) << ": " << z.re << " " << z.im;
        }
    }
}

// Close roots merge into one of multiplicity m only where p and its first
// m - 1 derivatives vanish within their rounding bounds at the merged value;
// distinct roots as close as the doubles resolve them stay apart, and the
// roots of the coefficients as given are found, whatever was meant. True
// values from 50-digit mpmath on the same doubles.
TEST(CoeffsRoots, CloseRootsMergeOnlyWithinRounding) {
    const std::vector<std::pair<std::vector<double>, std::string>> cases = {
        // (s + 1.001)(s + 1)(s + 0.999): three roots 1e-3 apart.
        {{1, 3, 2.999999, 0.9999989999999999}, "[-1.001, -1.0, -0.999]"},
        // Two real roots 9.5e-8 apart.
        {{1, 2.0000001, 1.0000001}, "[-1.00000009773, -1.00000000227]"},
        // The characteristic polynomial of diag(-1, -1.000001, -0.999999)
        // rounded to doubles: its own roots, a real one and a whole pair.
        {{1, 3, 2.999999999999, 0.999999999999},
         "[-1.00000487557, (-0.999997562213-4.10223392637e-06j), (-0.999997562213+4.10223392637e-06j)]"},
        // That of diag(-1, -1.00001, -1.00002, -1.00003): two pairs.
        {{1, 4.00006, 6.0001800011, 4.0001800022, 1.0000600011},
         "[(-1.000117958-0.000102420299743j), (-1.000117958+0.000102420299743j), "
         "(-0.999912042003-0.000102277953732j), (-0.999912042003+0.000102277953732j)]"},
        // Multiple roots of decimal coefficients, each rounded once.
        {{1, 1.2, 0.36}, "[-0.6, -0.6]"},
        {{1, 0.9, 0.27, 0.027}, "[-0.3, -0.3, -0.3]"},
        {{1, -2.4, 2.16, -0.864, 0.1296}, "[0.6, 0.6, 0.6, 0.6]"},
        // A double pair beside a simple root.
        {{1, 5, 12, 16, 12, 4}, "[(-1-1j), (-1-1j), -1.0, (-1+1j), (-1+1j)]"},
        // The Wilkinson polynomial of degree 15 (exact coefficients): roots
        // that the plain sums place only to 1e-3, refined on the compensated
        // sum.
        {{1, -120, 6580, -218400, 4899622, -78558480, 928095740, -8207628000, 54631129553, -272803210680, 1009672107080,
          -2706813345600, 5056995703824, -6165817614720, 4339163001600, -1307674368000},
         "[1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0]"},
    };
    for (const auto& [c, expected] : cases)
        EXPECT_EQ(show(ctrl::coeffs_roots(kz::new_float_list(c))), expected) << kz::value_repr(kz::new_float_list(c));
}

// The merge decision does not turn on the last bit of a coefficient: each
// coefficient one unit of rounding up or down leaves the number of distinct
// roots of the answer as it was.
TEST(CoeffsRoots, MergeDecisionSurvivesOneUlpChanges) {
    const std::vector<std::vector<double>> polys = {
        {1, 3, 2.999999, 0.9999989999999999},
        {1, 2.0000001, 1.0000001},
        {1, 1.2, 0.36},
        {1, 0.9, 0.27, 0.027},
        {1, 2.00001, 1.00001},
        {1, 4, 6, 4, 1},
    };
    auto distinct = [](const std::vector<double>& c) {
        const auto roots = parts(ctrl::coeffs_roots(kz::new_float_list(c)));
        std::vector<std::pair<double, double>> values;
        for (const Part& z : roots) values.emplace_back(z.re, z.im);
        std::sort(values.begin(), values.end());
        return std::unique(values.begin(), values.end()) - values.begin();
    };
    for (const auto& c : polys) {
        const auto count = distinct(c);
        for (std::size_t k = 1; k < c.size(); ++k)
            for (double toward : {-INFINITY, INFINITY}) {
                std::vector<double> nudged = c;
                nudged[k] = std::nextafter(nudged[k], toward);
                EXPECT_EQ(distinct(nudged), count) << kz::value_repr(kz::new_float_list(nudged));
            }
    }
}

// The sweeps end when every approximation has reached the rounding level of
// its own evaluation: a well-separated polynomial of degree 12 costs a few
// sweeps' work, where the 600 sweeps of an iteration that cannot stop cost
// over a hundred times more.
TEST(AberthRoots, SweepsStopAtTheRoundingLevel) {
    std::vector<double> p{1.0};
    for (int k = 0; k < 6; ++k) {
        const std::complex<double> z = std::polar(1.0 + 0.2 * k, std::numbers::pi * (k + 0.5) / 6.0);
        const double f[] = {1.0, -2.0 * z.real(), std::norm(z)};
        std::vector<double> out(p.size() + 2, 0.0);
        for (std::size_t i = 0; i < p.size(); ++i)
            for (std::size_t j = 0; j < 3; ++j) out[i + j] += p[i] * f[j];
        p = out;
    }
    ctrl::forget_root_runs();
    const std::uint64_t before = kz::WorkBudget::used();
    const auto roots = parts(ctrl::aberth_roots(kz::new_float_list(p)));
    const std::uint64_t units = kz::WorkBudget::used() - before;
    ASSERT_EQ(roots.size(), 12u);
    // One sweep: for each of the 12 approximations two evaluations and a
    // bound of 27 units each, the derivative's 25, and 3 units for each of
    // the 11 others.
    const std::uint64_t sweep = 12 * (3 * 27 + 25 + 3 * 11 + 10);
    EXPECT_LT(units, 25 * sweep);
}

// A run the root finder remembers gives the first run's result and work
// units, and under a work limit fails at the same unit; a polynomial whose
// approximations never repeat, one that settles, one with a NaN coefficient.
TEST(AberthRoots, ARememberedRunRepeatsTheFirstRunExactly) {
    // Roots on rings, one on the imaginary axis: its approximations keep
    // moving by a rounding through all the sweeps.
    std::vector<double> ring{1.0};
    for (int k = 0; k < 4; ++k) {
        const std::complex<double> z = std::polar(1.0 + 0.1 * k, std::numbers::pi * (k + 0.5) / 5.0);
        const double f[] = {1.0, -2.0 * z.real(), std::norm(z)};
        std::vector<double> out(ring.size() + 2, 0.0);
        for (std::size_t i = 0; i < ring.size(); ++i)
            for (std::size_t j = 0; j < 3; ++j) out[i + j] += ring[i] * f[j];
        ring = out;
    }
    const std::vector<PyValue> cases = {
        kz::new_float_list(ring),
        L({F(1.0), F(-6.0), F(11.0), F(-6.0)}),
        L({F(1.0), F(kNan), F(2.0), F(1.0)}),
    };
    // The result text and the units it took.
    auto run = [](const PyValue& p) {
        const std::uint64_t before = kz::WorkBudget::used();
        const std::string text = show(ctrl::aberth_roots(p));
        return text + " #" + std::to_string(kz::WorkBudget::used() - before);
    };
    for (const PyValue& p : cases) {
        ctrl::forget_root_runs();
        const std::string first = run(p);
        EXPECT_EQ(run(p), first) << kz::value_repr(p);
        const std::uint64_t units = std::stoull(first.substr(first.rfind('#') + 1));
        for (std::uint64_t extra : {units / 5, units / 2, units - 40, units - 1, units}) {
            std::string cold, remembered;
            {
                ctrl::forget_root_runs();
                WorkLimit limit(extra);
                cold = run(p);
            }
            (void)run(p);
            {
                WorkLimit limit(extra);
                remembered = run(p);
            }
            EXPECT_EQ(remembered, cold) << kz::value_repr(p) << " limit " << extra;
            EXPECT_EQ(cold.rfind("!", 0) == 0, extra < units) << cold;
        }
    }
}

// The roots of exact coefficients are those of the exact polynomial, each
// the double nearest to it, a multiple root repeated exactly; also where
// the coefficients as doubles would lose the roots (a pair 2e-20 apart,
// coefficients beyond the double range). True values by SymPy's exact
// factors and mpmath.
TEST(ExactCoeffsRoots, RootsOfTheExactPolynomial) {
    const mpz_class e100 = pow_ui(10, 100);
    const std::vector<std::pair<PyValue, std::string>> cases = {
        {L({}), "[]"},
        {L({I(5)}), "[]"},
        {L({I(0), I(2), I(-1)}), "[0.5]"},
        // (s + 1)^2 (s + 1/3), with a root at zero.
        {L({I(1), Frac(7, 3), Frac(5, 3), Frac(1, 3), I(0)}), "[-1.0, -1.0, -0.333333333333, 0.0]"},
        // (s + 1)(s + 1.001)(s + 1.002) (s + 1.003) exactly.
        {L({I(1), Frac(2003, 500), Frac(6018011, 1000000), Frac(2009011003, 500000000), Frac(503005503, 500000000)}),
         "[-1.003, -1.002, -1.001, -1.0]"},
        // s^2 - 2s + 1 - 1e-40: roots 1 +- 1e-20, rounded to 1.0 each.
        {L({I(1), I(-2), PyValue::from_rational(kz::Rational(1) - kz::Rational(1, mpz_class(pow_ui(10, 40))))}),
         "[1.0, 1.0]"},
        // (s - 1e100)(s - 2e100): the constant 2e200 and the roots in range,
        // and (s - 1e200)^2 with its constant 1e400 beyond the double range.
        {L({I(1), Big(-3 * e100), Big(2 * e100 * e100)}), "[1e+100, 2e+100]"},
        {L({I(1), Big(-2 * e100 * e100), Big(e100 * e100 * e100 * e100)}), "[1e+200, 1e+200]"},
        // s^2 + 2e-20 s + 1: a pair on the imaginary axis to 12 digits.
        {L({I(1), PyValue::from_rational(kz::Rational(2, mpz_class(pow_ui(10, 20)))), I(1)}), "[-1j, 1j]"},
        // (s^2 + 2s + 2)^2 (s + 1): a double pair.
        {L({I(1), I(5), I(12), I(16), I(12), I(4)}), "[(-1-1j), (-1-1j), -1.0, (-1+1j), (-1+1j)]"},
    };
    for (const auto& [p, expected] : cases) EXPECT_EQ(show(ctrl::exact_coeffs_roots(p)), expected) << kz::value_repr(p);
}

// A remembered exact run gives the first run's roots and work units, and
// under a work limit fails where the first run failed: a cluster 1e-20
// apart that needs more than the first precision, a double pair beside a
// simple root (three square-free factors), and four roots 1e-3 apart.
TEST(ExactCoeffsRoots, ARememberedRunRepeatsTheFirstRunExactly) {
    const std::vector<PyValue> cases = {
        L({I(1), I(-2), PyValue::from_rational(kz::Rational(1) - kz::Rational(1, mpz_class(pow_ui(10, 40))))}),
        L({I(1), I(5), I(12), I(16), I(12), I(4)}),
        L({I(1), Frac(2003, 500), Frac(6018011, 1000000), Frac(2009011003, 500000000), Frac(503005503, 500000000)}),
    };
    auto run = [](const PyValue& p) {
        const std::uint64_t before = kz::WorkBudget::used();
        const std::string text = show(ctrl::exact_coeffs_roots(p));
        return text + " #" + std::to_string(kz::WorkBudget::used() - before);
    };
    for (const PyValue& p : cases) {
        ctrl::forget_root_runs();
        const std::string first = run(p);
        EXPECT_EQ(run(p), first) << kz::value_repr(p);
        const std::uint64_t units = std::stoull(first.substr(first.rfind('#') + 1));
        for (std::uint64_t extra : {units / 5, units / 2, units - 1, units}) {
            std::string cold, remembered;
            {
                ctrl::forget_root_runs();
                WorkLimit limit(extra);
                cold = run(p);
            }
            (void)run(p);
            {
                WorkLimit limit(extra);
                remembered = run(p);
            }
            EXPECT_EQ(remembered, cold) << kz::value_repr(p) << " limit " << extra;
            EXPECT_EQ(cold.rfind("!", 0) == 0, extra < units) << cold;
        }
    }
}

TEST(ExactCoeffsRoots, RefusesWhatIsNoExactNumber) {
    EXPECT_EQ(show(ctrl::exact_coeffs_roots(L({I(1), S("x")}))), "!Type(\"a number is required\")");
    EXPECT_EQ(show(ctrl::exact_coeffs_roots(L({I(1), F(kNaN)}))), refusal("a coefficient is not finite"));
}

TEST(CoeffsRoots, ErrorsOfTheIterationPassThrough) {
    WorkLimit limit(50);
    EXPECT_EQ(show(ctrl::coeffs_roots(L({I(1), I(2), I(3), I(4)}))), "!Unsupported(\"work limit\")");
}

// Roots whose sizes lie too far apart for one power-of-two scale of the
// variable (1e300 and 2e-300, -1e200 and -1e-200) are found group by group
// along the Newton polygon, each group exact to a rounding (the terms left
// out are 1e-300 of the kept ones). A root below the normal range is refused
// as beyond the range, never shown as a false zero. Spreads one scale holds
// are found as before.
TEST(CoeffsRoots, RootsFarApartAreFoundGroupByGroup) {
    const std::vector<std::pair<std::vector<double>, std::string>> cases = {
        {{1, -1e300, 2}, "[2e-300, 1e+300]"},
        {{1, 1e200, 1}, "[-1e+200, -1e-200]"},
        {{1, 1e160, 1}, "[-1e+160, -1e-160]"},
        // (s + 1e200)(s + 1)(s + 1e-200), to within 1e-200 of each coefficient
        {{1, 1e200, 1e200, 1}, "[-1e+200, -1.0, -1e-200]"},
        // (s + 1e300)(s^2 + 2 s + 5): a complex pair beside a huge root
        {{1, 1e300, 2e300, 5e300}, "[-1e+300, (-1-2j), (-1+2j)]"},
        // the small root 1e-600 is below the float range
        {{1, -1e300, 1e-300}, "!Overflow"},
        {{1, 1e10, 1}, "[-10000000000.0, -1e-10]"},
        {{1e-300, 1, 1}, "[-1e+300, -1.0]"},
        {{1, 3e100, 2e200, 0}, "[-2e+100, -1e+100, 0.0]"},
    };
    for (const auto& [c, expected] : cases)
        EXPECT_EQ(show(ctrl::coeffs_roots(kz::new_float_list(c))), expected) << kz::value_repr(kz::new_float_list(c));
}

// ---- Routh-Hurwitz ---------------------------------------------------------------------------

TEST(IsHurwitz, ExactFirstColumnSigns) {
    const std::vector<std::pair<PyValue, bool>> cases = {
        {L({I(1), I(3), I(2)}), true},
        {L({I(1), I(2), I(3), I(4)}), true},
        {L({I(1), I(6), I(11), I(6)}), true},
        {L({I(1), I(4), I(6), I(4), I(1)}), true},
        {L({I(1), I(2), I(3), I(4), I(5)}), false},
        {L({I(1), I(1), I(2), I(8)}), false},
        {L({I(1), I(1), I(1), I(1)}), false},  // roots on the imaginary axis
        {L({I(1), I(0), I(1)}), false},
        {L({I(1), I(0)}), false},
        {L({I(1), I(2), I(0)}), false},
        {L({I(-1), I(-3), I(-2)}), true},
        {L({I(-1), I(2), I(3)}), false},
        {L({I(0), I(0), I(1), I(3), I(2)}), true},
        {L({I(5)}), true},
        {L({I(0)}), true},
        {L({I(0), I(0)}), true},
        {L({I(1), F(0.1), F(0.01)}), true},
        {L({I(2), I(3)}), true},
        {L({I(1), I(-1)}), false},
        {L({Q(1, 3), Q(1, 2), B(true)}), true},
    };
    for (const auto& [p, expected] : cases)
        EXPECT_EQ(show(ctrl::is_hurwitz(p)), expected ? "True" : "False") << kz::value_repr(p);
}

TEST(IsHurwitz, NoToleranceNearTheBoundary) {
    // s^3 + s^2 + s + (1 - 2^-52) is stable by a hair; with 1 + 2^-52 it is not.
    EXPECT_EQ(show(ctrl::is_hurwitz(L({I(1), I(1), I(1), F(1.0 - std::ldexp(1.0, -52))}))), "True");
    EXPECT_EQ(show(ctrl::is_hurwitz(L({I(1), I(1), I(1), F(1.0 + std::ldexp(1.0, -52))}))), "False");
}

TEST(IsHurwitz, ExactCoefficientsAreNotRounded) {
    // (s^2 + 1/100)(s + 3) has roots on the imaginary axis. Its coefficients
    // rounded to floats (0.01 and 0.03) make 3 * 0.01 - 0.03 > 0, a stable
    // polynomial; the exact ones leave a zero in the Routh array.
    const PyValue exact = L({Q(1, 1), Q(3, 1), Q(1, 100), Q(3, 100)});
    EXPECT_EQ(show(ctrl::is_hurwitz(L({F(1.0), F(3.0), F(0.01), F(0.03)}))), "True");
    EXPECT_EQ(show(ctrl::is_hurwitz_exact(exact)), "False");
    EXPECT_EQ(show(ctrl::is_hurwitz_exact(L({Q(1, 1), Q(3, 1), Q(1, 100), Q(299, 10000)}))), "True");
    // Leading exact zeros are dropped; a constant is stable as is_hurwitz says.
    EXPECT_EQ(show(ctrl::is_hurwitz_exact(L({Q(0, 1), Q(2, 1), Q(1, 3)}))), "True");
    EXPECT_EQ(show(ctrl::is_hurwitz_exact(L({Q(0, 1), Q(-2, 1), Q(1, 3)}))), "False");
    EXPECT_EQ(show(ctrl::is_hurwitz_exact(L({Q(5, 1)}))), "True");
    EXPECT_EQ(show(ctrl::is_hurwitz_exact(L({}))), "!Index");
}

TEST(IsHurwitz, RuntimeErrorsPassThrough) {
    EXPECT_EQ(show(ctrl::is_hurwitz(L({I(1), F(kNan)}))), "!Value(\"cannot convert NaN to integer ratio\")");
    EXPECT_EQ(show(ctrl::is_hurwitz(L({I(1), F(kInf)}))), "!Overflow");
    EXPECT_EQ(show(ctrl::is_hurwitz(L({}))), "!Index");
    EXPECT_EQ(show(ctrl::is_hurwitz(L({C(1, 1)}))), "!Type(\"a number is required\")");
}

// ---- Schur-Cohn test ---------------------------------------------------------------------------

TEST(SchurCohn, VerdictsAtTheUnitCircle) {
    using V = ctrl::SchurVerdict;
    const std::vector<std::pair<std::vector<PyValue>, V>> cases = {
        {{Q(1, 1), Q(-6, 5), Q(7, 20)}, V::Inside},            // poles 0.5 and 0.7
        {{Q(-1, 1), Q(6, 5), Q(-7, 20)}, V::Inside},           // the sign of the polynomial does not matter
        {{Q(1, 1), Q(-3, 2)}, V::Outside},                     // pole 1.5
        {{Q(1, 1), Q(0, 1), Q(1, 1)}, V::Singular},            // poles +-j on the circle
        {{Q(1, 1), Q(-5, 2), Q(1, 1)}, V::Singular},           // poles 2 and 1/2: |a_n| = |a_0| off the circle
        {{Q(1, 1), Q(1, 10), Q(-1, 1), Q(1, 2)}, V::Outside},  // found at the second step: a pole at 1.236
        {{Q(3, 1)}, V::Inside},                                // no roots
    };
    for (const auto& [coeffs, expected] : cases) {
        auto verdict = ctrl::schur_cohn(coeffs);
        ASSERT_TRUE(verdict.ok());
        EXPECT_EQ(verdict.value(), expected) << kz::value_repr(L(std::vector<PyValue>(coeffs)));
    }
}

TEST(SchurCohn, NoToleranceNearTheCircle) {
    // z - (1 - 2^-53) has its root inside, z - 1 on the circle; a pair of
    // modulus 1 - 1e-13 is inside, although its roots rounded to 12 digits
    // have modulus 1.
    EXPECT_EQ(show(ctrl::is_schur_stable(L({F(1.0), F(-(1.0 - std::ldexp(1.0, -53)))}))), "True");
    EXPECT_EQ(show(ctrl::is_schur_stable(L({F(1.0), F(-1.0)}))), "False");
    EXPECT_EQ(show(ctrl::is_schur_stable(L({F(1.0), F(-1.0806046117361714), F(0.9999999999997999)}))), "True");
    EXPECT_EQ(show(ctrl::is_schur_stable(L({F(0.0), F(2.0), F(1.0)}))), "True");
    EXPECT_EQ(show(ctrl::is_schur_stable(L({I(1), F(kNan)}))), "!Value(\"cannot convert NaN to integer ratio\")");
}

// ---- Frequency-response polynomials -----------------------------------------------------------

TEST(JwParts, RealAndImaginaryPolynomials) {
    const std::vector<std::pair<PyValue, std::string>> cases = {
        {L({I(1), I(2), I(3)}), "([-1.0, 0.0, 3.0], [2.0, 0.0])"},
        {L({I(1), I(0)}), "([0.0], [1.0, 0.0])"},
        {L({I(5)}), "([5.0], [0.0])"},
        {L({}), "([], [])"},
        {L({I(1), I(0), I(1), I(0)}), "([0.0], [-1.0, 0.0, 1.0, 0.0])"},
        {L({I(1), I(1), I(1), I(1), I(1)}), "([1.0, 0.0, -1.0, 0.0, 1.0], [-1.0, 0.0, 1.0, 0.0])"},
        {L({C(1, 1)}), "!Type(\"a number is required\")"},
    };
    for (const auto& [p, expected] : cases) EXPECT_EQ(show(ctrl::jw_parts(p)), expected) << kz::value_repr(p);
}

// N(jw) conj D(jw): (1 + jw)((2 - w^2) - 2jw) = (2 + w^2) - j w^3, and its
// parts swap sign in the imaginary part with the operands; not trimmed.
TEST(JwTimesConjugate, RealAndImaginaryParts) {
    const std::vector<std::tuple<PyValue, PyValue, std::string>> cases = {
        {L({I(1), I(1)}), L({I(1), I(2), I(2)}), "([1.0, 0.0, 2.0], [-1.0, 0.0, 0.0, 0.0])"},
        {L({I(1), I(2), I(2)}), L({I(1), I(1)}), "([1.0, 0.0, 2.0], [1.0, 0.0, 0.0, 0.0])"},
        {L({I(3)}), L({I(1), I(0)}), "([0.0, 0.0], [-3.0, 0.0])"},
        {L({I(2)}), L({I(4)}), "([8.0], [0.0])"},
        {L({C(1, 1)}), L({I(1)}), "!Type(\"a number is required\")"},
    };
    for (const auto& [num, den, expected] : cases)
        EXPECT_EQ(show(ctrl::jw_times_conjugate(num, den)), expected) << kz::value_repr(num) << kz::value_repr(den);
}

TEST(JwMag2, SquaredMagnitudeNotTrimmed) {
    EXPECT_EQ(show(ctrl::jw_mag2(L({I(1), I(2), I(3)}))), "[1.0, 0.0, -2.0, 0.0, 9.0]");
    EXPECT_EQ(show(ctrl::jw_mag2(L({I(5)}))), "[25.0]");
    EXPECT_EQ(show(ctrl::jw_mag2(L({}))), "[]");
    EXPECT_EQ(show(ctrl::jw_mag2(L({I(1), I(0)}))), "[1.0, 0.0, 0.0]");
}

TEST(EvalTfAt, PoleGuard) {
    const std::string pole = refusal("the transfer function has a pole at this point");
    EXPECT_EQ(show(ctrl::eval_tf_at(L({I(1)}), L({I(1), I(1)}), I(-1))), pole);
    EXPECT_EQ(show(ctrl::eval_tf_at(L({I(1)}), L({I(1), I(1)}), C(0, 1))), "(0.5-0.5j)");
    EXPECT_EQ(show(ctrl::eval_tf_at(L({I(1)}), L({F(1e-300)}), C(3, 4))), pole);
    EXPECT_EQ(show(ctrl::eval_tf_at(L({I(1)}), L({F(2e-300)}), I(7))), "4.9999999999999995e+299");
    EXPECT_EQ(show(ctrl::eval_tf_at(L({I(1)}), L({F(kNan)}), I(0))), pole);
    // The numerator is not evaluated at a pole.
    EXPECT_EQ(show(ctrl::eval_tf_at(L({S("x")}), L({I(1), I(1)}), I(-1))), pole);
}

// ---- Crossings ------------------------------------------------------------------------------------

TEST(PositiveCrossings, PositiveRealRootsAscending) {
    const PyValue tol = F(1e-7);
    EXPECT_EQ(show(ctrl::positive_crossings(L({I(5)}), tol)), "[]");
    EXPECT_EQ(show(ctrl::positive_crossings(L({I(0), I(0)}), tol)), "[]");
    EXPECT_EQ(show(ctrl::positive_crossings(L({I(1), I(0), I(-1)}), tol)), "[1.0]");
    EXPECT_EQ(show(ctrl::positive_crossings(L({I(1), I(0), I(1)}), tol)), "[]");
    EXPECT_EQ(show(ctrl::positive_crossings(L({I(1), I(0)}), tol)), "[]");
    EXPECT_EQ(show(ctrl::positive_crossings(L({I(1), I(1)}), tol)), "[]");
    const auto two = parts(ctrl::positive_crossings(L({I(1), I(-3), I(2)}), tol));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0].re, 1.0, 1e-12);
    EXPECT_NEAR(two[1].re, 2.0, 1e-12);
    const auto three = parts(ctrl::positive_crossings(L({I(-1), I(9), I(-23), I(15)}), tol));  // roots 5, 3, 1
    ASSERT_EQ(three.size(), 3u);
    EXPECT_NEAR(three[0].re, 1.0, 1e-12);
    EXPECT_NEAR(three[1].re, 3.0, 1e-12);
    EXPECT_NEAR(three[2].re, 5.0, 1e-12);
}

TEST(PositiveCrossings, RepeatedCrossingIsRefused) {
    const std::string repeated = refusal("a repeated (tangential) crossing: the result is not well defined");
    EXPECT_EQ(show(ctrl::positive_crossings(L({I(1), I(-2), I(1)}), F(1e-7))), repeated);
    EXPECT_EQ(show(ctrl::positive_crossings(L({I(1), I(0), I(-2), I(0), I(1)}), F(1e-7))), repeated);
    // A double root at a negative frequency is no crossing at all.
    EXPECT_EQ(show(ctrl::positive_crossings(L({I(1), I(2), I(1)}), F(1e-7))), "[]");
}

TEST(PhaseCrossovers, NegativeRealFrequencyResponse) {
    const auto cubic = parts(ctrl::phase_crossovers(L({I(1)}), L({I(1), I(3), I(3), I(1)})));
    ASSERT_EQ(cubic.size(), 1u);
    EXPECT_NEAR(cubic[0].re, std::sqrt(3.0), 1e-12);
    const auto integrator = parts(ctrl::phase_crossovers(L({I(1)}), L({I(1), I(2), I(1), I(0)})));
    ASSERT_EQ(integrator.size(), 1u);
    EXPECT_NEAR(integrator[0].re, 1.0, 1e-12);
    EXPECT_EQ(show(ctrl::phase_crossovers(L({I(1)}), L({I(1), I(1)}))), "[]");
    EXPECT_EQ(show(ctrl::phase_crossovers(L({I(1)}), L({I(1), I(0), I(1)}))), "[]");
    // G = 1/(s + 1)^2 is real and positive only at w = 0: no crossover.
    EXPECT_EQ(show(ctrl::phase_crossovers(L({I(1)}), L({I(1), I(2), I(1)}))), "[]");
}

// ---- Root-locus angle helpers ----------------------------------------------------------------------

TEST(PhaseDeg, DegreesInTheHalfOpenInterval) {
    const std::vector<std::pair<PyValue, std::string>> cases = {
        {I(-1), "180.0"},    {C(-1, -0.0), "180.0"}, {C(0, 1), "90.0"},
        {C(0, -1), "-90.0"}, {B(true), "0.0"},       {I(0), "0.0"},
        {F(-2.5), "180.0"},  {C(1, 1), "45.0"},      {Q(1, 2), "!Type(\"object has no attribute 'real'\")"},
    };
    for (const auto& [z, expected] : cases) EXPECT_EQ(show(ctrl::phase_deg(z)), expected) << kz::value_repr(z);
}

TEST(WrapAngleDeg, IntoTheHalfOpenInterval) {
    const std::vector<std::pair<PyValue, std::string>> cases = {
        {I(180), "180.0"},  {I(-180), "180.0"},
        {I(540), "180.0"},  {I(-181), "179.0"},
        {I(181), "-179.0"}, {I(360), "0.0"},
        {F(-0.0), "0.0"},   {F(720.5), "0.5"},
        {F(kNan), "nan"},   {C(1, 0), "!Type(\"a number is required\")"},
    };
    for (const auto& [a, expected] : cases) EXPECT_EQ(show(ctrl::wrap_angle_deg(a)), expected) << kz::value_repr(a);
}

TEST(LocusAngle, AngleCondition) {
    EXPECT_EQ(show(ctrl::locus_angle(C(3, 4), L({}), L({}))), "180.0");
    EXPECT_EQ(show(ctrl::locus_angle(C(0, 1), L({}), L({C(0, -1)}))), "90.0");
    // A zero at -2 adds its angle: 180 + phase(1 + 1j) - phase(2j) = 135.
    EXPECT_EQ(show(ctrl::locus_angle(C(0, 1), L({I(-1)}), L({C(0, -1)}))), "135.0");
    EXPECT_EQ(show(ctrl::locus_angle(C(0, 1), L({S("x")}), L({}))), "!Type(\"unsupported operand for complex\")");
}

TEST(PickComplexPair, ExactlyOneUpperMember) {
    const std::string refused = refusal("this capability needs exactly one complex-conjugate pair of poles");
    EXPECT_EQ(show(ctrl::pick_complex_pair(L({F(-1.0), C(-1, 2), C(-1, -2)}), S("poles"))), "(-1+2j)");
    EXPECT_EQ(show(ctrl::pick_complex_pair(L({C(-1, 2), C(-1, -2), C(-3, 1), C(-3, -1)}), S("poles"))), refused);
    EXPECT_EQ(show(ctrl::pick_complex_pair(L({F(-1.0), C(-2, 0)}), S("poles"))), refused);
    EXPECT_EQ(show(ctrl::pick_complex_pair(L({C(-1, 2), C(-1, -2), C(-1, 2), C(-1, -2)}), S("zeros"))),
              refusal("this capability needs exactly one complex-conjugate pair of zeros"));
}

TEST(IntRangeList, RangesOfInts) {
    EXPECT_EQ(show(ctrl::int_range_list(0, 3, 1)), "[0, 1, 2]");
    EXPECT_EQ(show(ctrl::int_range_list(0, 0, 1)), "[]");
    EXPECT_EQ(show(ctrl::int_range_list(5, 0, 1)), "[]");
    EXPECT_EQ(show(ctrl::int_range_list(0, 3, 0)), "[]");
    EXPECT_EQ(show(ctrl::int_range_list(3, -4, -3)), "[3, 0, -3]");
    EXPECT_EQ(show(ctrl::int_range_list(0, 10, 4)), "[0, 4, 8]");
    const std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    const std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(show(ctrl::int_range_list(hi - 1, hi, 5)), "[9223372036854775806]");
    // A range beyond the list size limit is refused before it is built.
    const PyResult huge = ctrl::int_range_list(lo, hi, 1);
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().kind, kz::ErrorKind::Unsupported);
}

}  // namespace

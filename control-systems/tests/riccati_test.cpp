// The shared routines of the regulator and estimator procedures, called
// directly: Sylvester's test, the discrete Lyapunov solver in both modes,
// and the Newton-Kleinman solution of the continuous Riccati equation.
#include "ctrl/riccati.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ctrl/matrix.h"
#include "test_values.h"

namespace {

using kz::PyResult;
using kz::PyValue;
using namespace kz::test_values;

using Rows = std::vector<std::vector<double>>;

PyValue FM(const Rows& rows) {
    std::vector<PyValue> out;
    for (const auto& row : rows) out.push_back(kz::new_float_list(row));
    return L(std::move(out));
}
// The same matrix with every entry an exact Fraction.
PyValue QM(const Rows& rows) { return ctrl::to_fraction_matrix(FM(rows)).value(); }

std::string show(const PyResult& r) {
    if (!r.ok()) return kz::error_kind_debug(r.error());
    return kz::value_repr(r.value());
}

TEST(PositiveDefinite, LeadingMinorsDecideWithoutTolerance) {
    struct Case {
        Rows m;
        bool expected;
    } cases[] = {
        {{{2, 1}, {1, 2}}, true},    {{{1, 2}, {2, 1}}, false},  // second minor -3
        {{{0, 0}, {0, 1}}, false},                               // a zero first minor is not positive
        {{{1, 0}, {0, 0}}, false},                               // semidefinite
        {{{1, 5}, {-5, 1}}, true},                               // minors 1 and 26: symmetry is not the test's business
        {{{-1, 0}, {0, -1}}, false},                             // second minor positive, first not
        {{{1e-300}}, true},          {{{4, 2, 1}, {2, 5, 3}, {1, 3, 6}}, true},
    };
    for (const Case& c : cases) {
        PyResult got = ctrl::is_positive_definite(QM(c.m));
        ASSERT_TRUE(got.ok()) << show(got);
        EXPECT_EQ(got.value().as_bool(), c.expected) << show(PyResult(QM(c.m)));
    }
    // A second minor of 2^-53 - 2^-105, which a float product would round
    // to zero: (1 + 2^-52)(1 - 2^-53) - 1.
    const double up = 1 + std::ldexp(1.0, -52), down = 1 - std::ldexp(1.0, -53);
    EXPECT_EQ(up * down - 1.0, 0.0);
    EXPECT_TRUE(ctrl::is_positive_definite(QM({{up, 1}, {1, down}})).value().as_bool());
    EXPECT_FALSE(ctrl::is_positive_definite(QM({{1, 1}, {1, 1}})).value().as_bool());
    EXPECT_EQ(show(ctrl::is_positive_definite(L({}))), "True");
}

TEST(PositiveDefinite, EveryMinorIsComputedBeforeTheVerdict) {
    // The first minor is negative; the second row is too short for the
    // second minor's determinant, whose failure must still surface.
    PyResult got = ctrl::is_positive_definite(L({L({I(-1), I(0)}), L({I(0)})}));
    EXPECT_EQ(show(got), "Index");
}

TEST(DiscreteLyapunov, SolvesExactlyAndInFloats) {
    struct Case {
        Rows a, q;
        std::string exact;
        Rows floats;
    } cases[] = {
        {{{0.5, 0}, {0, 0.5}},
         {{3, 0}, {0, 3}},
         "[[Fraction(4, 1), Fraction(0, 1)], [Fraction(0, 1), Fraction(4, 1)]]",
         {{4, 0}, {0, 4}}},
        // A^T P A - P + Q = 0, not A P A^T - P + Q = 0 (that gives [[2, 0], [0, 1]]).
        {{{0, 1}, {0, 0}},
         {{1, 0}, {0, 1}},
         "[[Fraction(1, 1), Fraction(0, 1)], [Fraction(0, 1), Fraction(2, 1)]]",
         {{1, 0}, {0, 2}}},
        {{{0.5, 1}, {0, 0.25}},
         {{1, 0}, {0, 1}},
         "[[Fraction(4, 3), Fraction(16, 21)], [Fraction(16, 21), Fraction(304, 105)]]",
         {{4.0 / 3, 16.0 / 21}, {16.0 / 21, 304.0 / 105}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(show(ctrl::discrete_lyapunov_solve(QM(c.a), QM(c.q), B(true))), c.exact);
        PyResult got = ctrl::discrete_lyapunov_solve(FM(c.a), FM(c.q), B(false));
        ASSERT_TRUE(got.ok()) << show(got);
        for (std::size_t i = 0; i < c.floats.size(); ++i)
            for (std::size_t j = 0; j < c.floats.size(); ++j) {
                const PyValue& x = got.value().items()[i].items()[j];
                ASSERT_TRUE(x.is(kz::Kind::Float)) << show(got);
                EXPECT_NEAR(x.as_float(), c.floats[i][j], 1e-15 * 4) << show(got);
            }
    }
}

TEST(DiscreteLyapunov, UnitEigenvalueProductIsSingular) {
    const std::string singular = "Value(\"the matrix is singular\")";
    EXPECT_EQ(show(ctrl::discrete_lyapunov_solve(QM({{1}}), QM({{1}}), B(true))), singular);
    EXPECT_EQ(show(ctrl::discrete_lyapunov_solve(FM({{1}}), FM({{1}}), B(false))), singular);
    // Eigenvalues 2 and 1/2 multiply to 1.
    EXPECT_EQ(show(ctrl::discrete_lyapunov_solve(QM({{2, 0}, {0, 0.5}}), QM({{1, 0}, {0, 1}}), B(true))), singular);
}

TEST(RegulatorInputs, ValidatedValuesAndClosedLoopPoles) {
    // Integers come back as Floats, R as a Float.
    EXPECT_EQ(show(ctrl::check_lqr_inputs(L({L({I(0), I(1)}), L({I(0), I(0)})}), L({I(0), I(1)}),
                                          L({L({I(1), I(0)}), L({I(0), I(1)})}), I(1))),
              "([[0.0, 1.0], [0.0, 0.0]], [0.0, 1.0], [[1.0, 0.0], [0.0, 1.0]], 1.0)");
    struct Case {
        Rows a;
        std::vector<double> b, k;
        std::string poles;
    } cases[] = {
        {{{0.3}}, {2}, {0.7}, "[-1.1]"},  // a - b k, rounded to 12 digits
        {{{0, 1}, {0, 0}}, {0, 1}, {1, 1}, "[(-0.5-0.866025403784j), (-0.5+0.866025403784j)]"},
        {{{0, 1}, {-2, -3}}, {0, 1}, {0, 0}, "[-2.0, -1.0]"},  // a zero gain leaves A's eigenvalues
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(ctrl::closed_loop_poles(FM(c.a), kz::new_float_list(c.b), kz::new_float_list(c.k))), c.poles);
}

// (P, K) of newton_kleinman as floats.
struct Riccati {
    Rows p;
    std::vector<double> k;
};
Riccati solve(const Rows& a, const std::vector<double>& b, const Rows& q, double r) {
    PyResult got = ctrl::newton_kleinman(FM(a), kz::new_float_list(b), FM(q), F(r));
    EXPECT_TRUE(got.ok()) << show(got);
    Riccati out;
    if (!got.ok()) return out;
    for (const PyValue& row : got.value().items()[0].items()) {
        out.p.emplace_back();
        for (const PyValue& x : row.items()) out.p.back().push_back(x.as_float());
    }
    for (const PyValue& x : got.value().items()[1].items()) out.k.push_back(x.as_float());
    return out;
}

void expect_close(const Riccati& got, const Riccati& want, double rel) {
    ASSERT_EQ(got.k.size(), want.k.size());
    for (std::size_t j = 0; j < want.k.size(); ++j)
        EXPECT_NEAR(got.k[j], want.k[j], rel * std::max(1.0, std::abs(want.k[j]))) << "K[" << j << "]";
    for (std::size_t i = 0; i < want.p.size(); ++i)
        for (std::size_t j = 0; j < want.p.size(); ++j)
            EXPECT_NEAR(got.p[i][j], want.p[i][j], rel * std::max(1.0, std::abs(want.p[i][j])))
                << "P[" << i << "][" << j << "]";
}

TEST(NewtonKleinman, StabilisingSolutions) {
    const double r3 = std::sqrt(3.0);
    struct Case {
        Rows a;
        std::vector<double> b;
        Rows q;
        double r;
        Riccati want;
    } cases[] = {
        // The double integrator: P = [[sqrt 3, 1], [1, sqrt 3]], K = [1, sqrt 3].
        {{{0, 1}, {0, 0}}, {0, 1}, {{1, 0}, {0, 1}}, 1, {{{r3, 1}, {1, r3}}, {1, r3}}},
        {{{0, 1}, {-1, 0}},
         {0, 1},
         {{1, 0}, {0, 0.5}},
         2,
         {{{2.04864307694, 0.449489742783}, {0.449489742783, 1.67271006786}}, {0.224744871392, 0.836355033932}}},
    };
    for (const Case& c : cases) expect_close(solve(c.a, c.b, c.q, c.r), c.want, 1e-11);
}

TEST(NewtonKleinman, StartingGainThatSolvesStopsAtOnce) {
    // c = 2 places the first-order pole at -2 with K = 3, which already
    // solves 2 P - P^2 + 3 = 0: every pass reproduces it exactly.
    EXPECT_EQ(show(ctrl::newton_kleinman(FM({{1}}), kz::new_float_list(std::vector<double>{1}), FM({{3}}), F(1))),
              "([[3.0]], [3.0])");
}

// The controllable canonical form of a monic polynomial with coefficients
// [1, a1, ..., an]: first row -a1 .. -an, ones below the diagonal.
Rows companion(const std::vector<double>& poly) {
    const std::size_t n = poly.size() - 1;
    Rows a(n, std::vector<double>(n, 0.0));
    for (std::size_t j = 0; j < n; ++j) a[0][j] = -poly[j + 1];
    for (std::size_t i = 1; i < n; ++i) a[i][i - 1] = 1.0;
    return a;
}

TEST(NewtonKleinman, CompanionFormsAreSolved) {
    // The placement start puts the poles left of -(1 + ||A||_inf), here near
    // -1765 and -10341, and the first pass's system is then too badly scaled
    // for the float solve ("the matrix is singular"); the Hamiltonian start
    // gives the solution. References: a 60-digit Newton iteration.
    const std::vector<double> e1{1, 0, 0, 0, 0, 0};
    const Rows eye = {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
                      {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};
    struct Case {
        std::vector<double> poly;
        std::vector<double> k;
    } cases[] = {
        // (s + 1) (s + 2) ... (s + 6)
        {{1, 21, 175, 735, 1624, 1764, 720},
         {0.0330854093088, 0.195340917639, 0.471073228522, 0.522159667688, 0.214036391605, 0.000694444109547}},
        // roots -10, -5, 1, 2, 8, 9
        {{1, -5, -125, 625, 2644, -10340, 7200},
         {40.0190556832, 600.167130472, 2500.57666268, 7500.84225191, 25000.4137335, 6.94444441095e-05}},
    };
    for (const Case& c : cases) {
        Riccati got = solve(companion(c.poly), e1, eye, 1);
        ASSERT_EQ(got.k.size(), 6u);
        double scale = 0;
        for (double k : c.k) scale = std::max(scale, std::abs(k));
        for (std::size_t j = 0; j < 6; ++j) EXPECT_NEAR(got.k[j], c.k[j], 1e-10 * scale) << "K[" << j << "]";
    }
}

TEST(NewtonKleinman, DriftToANonStabilisingSolutionIsCaught) {
    // From the placement start (gains near 5e5) the float passes of A =
    // diag(1, ..., 6), B = ones settle on a solution whose closed loop has a
    // pole at +6.1. The answer must be the stabilising one; the problem is
    // badly conditioned (a Vandermonde controllability matrix), so only
    // about six digits are right.
    const Rows a = {{1, 0, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}, {0, 0, 3, 0, 0, 0},
                    {0, 0, 0, 4, 0, 0}, {0, 0, 0, 0, 5, 0}, {0, 0, 0, 0, 0, 6}};
    const Rows eye = {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
                      {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};
    const std::vector<double> ones(6, 1.0);
    const std::vector<double> want{-56.1124829613, 1044.0039753,   -6006.58047793,
                                   14604.145327,   -15746.9688525, 6204.49807978};
    Riccati got = solve(a, ones, eye, 1);
    ASSERT_EQ(got.k.size(), 6u);
    for (std::size_t j = 0; j < 6; ++j) EXPECT_NEAR(got.k[j], want[j], 1e-5 * 15746.9688525) << "K[" << j << "]";
    PyResult poles = ctrl::closed_loop_poles(FM(a), kz::new_float_list(ones), kz::new_float_list(got.k));
    ASSERT_TRUE(poles.ok()) << show(poles);
    for (const PyValue& p : poles.value().items()) EXPECT_LT(kz::value_to_complex(p)->re, 0.0) << show(poles);
}

TEST(NewtonKleinman, UncontrollablePairIsRefused) {
    EXPECT_EQ(show(ctrl::newton_kleinman(FM({{1, 0}, {0, 2}}), kz::new_float_list(std::vector<double>{1, 0}),
                                         FM({{1, 0}, {0, 1}}), F(1))),
              "Value(\"(A, B) must be controllable\")");
}

}  // namespace

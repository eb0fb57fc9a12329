// The shared routines of the regulator and estimator procedures, called
// directly: Sylvester's test, the discrete Lyapunov solver in both modes,
// and the Newton-Kleinman solution of the continuous Riccati equation.
#include "ctrl/riccati.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

TEST(PositiveDefinite, LeadingMinorsOfFloatsAreExact) {
    // has_positive_leading_minors on Floats (integers times powers of two)
    // agrees with Sylvester's test on their Fractions, also where a float
    // product would round a minor to zero or the entries span the range.
    const double up = 1 + std::ldexp(1.0, -52), down = 1 - std::ldexp(1.0, -53);
    const Rows cases[] = {
        {{2, 1}, {1, 2}},
        {{1, 2}, {2, 1}},
        {{1, 0}, {0, 0}},
        {{0, 0}, {0, 1}},
        {{up, 1}, {1, down}},  // second minor 2^-53 - 2^-105
        {{1, 1}, {1, 1}},
        {{1e300, 1e-300}, {1e-300, 1e-300}},
        {{1e-300, 0}, {0, -1e-300}},
        {{4, 2, 1}, {2, 5, 3}, {1, 3, 6}},
        {{4, 2, 1}, {2, 1, 3}, {1, 3, 6}},  // second minor exactly 0
        {{0.1, 0.2, 0.3}, {0.2, 0.5, 0.1}, {0.3, 0.1, 0.9}},
    };
    for (const Rows& m : cases) {
        PyResult exact = ctrl::is_positive_definite(QM(m));
        ASSERT_TRUE(exact.ok());
        kz::Result<bool> fast = ctrl::has_positive_leading_minors(FM(m));
        ASSERT_TRUE(fast.ok());
        EXPECT_EQ(fast.value(), exact.value().as_bool()) << show(PyResult(FM(m)));
    }
    EXPECT_TRUE(ctrl::has_positive_leading_minors(FM({{up, 1}, {1, down}})).value());
    EXPECT_FALSE(ctrl::has_positive_leading_minors(FM({{4, 2, 1}, {2, 1, 3}, {1, 3, 6}})).value());
}

TEST(Controllability, FloatPairsAreDecidedExactly) {
    // is_controllable_pair on Floats (integers times powers of two) against
    // the rank of the Fraction controllability matrix.
    struct Case {
        Rows a;
        std::vector<double> b;
        bool controllable;
    } cases[] = {
        {{{0, 1}, {0, 0}}, {0, 1}, true},
        {{{1, 0}, {0, 2}}, {1, 0}, false},
        {{{1, 0}, {0, 2}}, {1, 1e-300}, true},  // barely, but exactly, controllable
        {{{1, 0}, {0, 1}}, {1, 1}, false},      // a repeated eigenvalue with one input
        {{{1, 0}, {0, 1 + std::ldexp(1.0, -52)}}, {1, 1}, true},
        {{{1e300, 1}, {0, 1e-300}}, {0, 1}, true},
        {{{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}, {0.7, 0.8, 0.9}}, {1, 1, 1}, true},
        {{{1, 2, 0}, {3, 4, 0}, {0, 0, 5}}, {1, 1, 0}, false},
    };
    for (const Case& c : cases) {
        kz::Result<bool> fast = ctrl::is_controllable_pair(FM(c.a), kz::new_float_list(c.b));
        ASSERT_TRUE(fast.ok());
        EXPECT_EQ(fast.value(), c.controllable) << show(PyResult(FM(c.a)));
        kz::Result<bool> exact =
            ctrl::is_controllable_pair(QM(c.a), ctrl::to_fraction_matrix(kz::new_float_list(c.b)).value());
        ASSERT_TRUE(exact.ok());
        EXPECT_EQ(exact.value(), c.controllable) << show(PyResult(FM(c.a)));
    }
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

// Fraction matrices take the integer kernels on the symmetric unknowns; the
// same matrices with one integral entry held as an Int build the n^2 x n^2
// system on runtime values. With the Int in A that system is all Fractions
// and is solved on the integer kernels, as every Fraction input was before:
// the same fractions, refusals and work units. With the Int in Q it is
// solved by elimination on runtime values, whose units also count the zeros
// it skips: the same fractions and refusals.
TEST(DiscreteLyapunov, FractionsMatchTheSystemOnRuntimeValues) {
    std::uint64_t seed = 4711;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
    };
    int solved = 0;
    for (int trial = 0; trial < 36; ++trial) {
        const std::size_t n = 1 + trial % 4;
        Rows a(n, std::vector<double>(n)), q(n, std::vector<double>(n));
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                a[i][j] = trial % 3 == 0 ? std::round(next() * 8) / 4 : next();
                q[i][j] = trial % 2 == 0 ? std::round(next() * 1000) / 100 : next();
            }
        a[0][0] = std::round(next() * 4);
        q[0][0] = 1 + std::round(next() * 4);
        if (trial % 5 == 4) {
            // Eigenvalues 2 and 1/2 (or 1 alone): a product of 1.
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < i; ++j) a[i][j] = 0;
            a[0][0] = n == 1 ? 1 : 2;
            if (n > 1) a[1][1] = 0.5;
        }
        if (trial % 2 == 1)
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < i; ++j) q[i][j] = q[j][i];
        PyValue int_in_a = QM(a), int_in_q = QM(q);
        int_in_a.items()[0].items()[0] = I(static_cast<std::int64_t>(a[0][0]));
        int_in_q.items()[0].items()[0] = I(static_cast<std::int64_t>(q[0][0]));
        const std::string where = "trial " + std::to_string(trial) + ": " + show(PyResult(QM(a)));
        std::uint64_t before = kz::WorkBudget::used();
        const std::string fractions = show(ctrl::discrete_lyapunov_solve(QM(a), QM(q), B(true)));
        const std::uint64_t units = kz::WorkBudget::used() - before;
        before = kz::WorkBudget::used();
        EXPECT_EQ(show(ctrl::discrete_lyapunov_solve(int_in_a, QM(q), B(true))), fractions) << where;
        EXPECT_EQ(kz::WorkBudget::used() - before, units) << where;
        EXPECT_EQ(show(ctrl::discrete_lyapunov_solve(QM(a), int_in_q, B(true))), fractions) << where;
        const bool refused = fractions == "Value(\"the matrix is singular\")";
        if (trial % 5 == 4) {
            EXPECT_TRUE(refused) << where;
        }
        solved += refused ? 0 : 1;
    }
    EXPECT_GE(solved, 20);
    // The work limit stops it as it stops the system.
    kz::WorkBudget::set_limit(kz::WorkBudget::used() + 10);
    const PyResult r = ctrl::discrete_lyapunov_solve(QM({{0.5, 1}, {0, 0.25}}), QM({{1, 0}, {0, 1}}), B(true));
    kz::WorkBudget::clear_limit();
    EXPECT_TRUE(kz::WorkBudget::take_exceeded());
    EXPECT_EQ(show(r), "Unsupported(\"work limit\")");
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

// A well-posed problem, its gain and the first row of its solution.
struct Reference {
    const char* name;
    Rows a;
    std::vector<double> b;
    Rows q;  // the identity when empty
    double r;
    std::vector<double> k;
    std::vector<double> p_row;
    Rows weight() const {
        if (!q.empty()) return q;
        Rows eye(a.size(), std::vector<double>(a.size(), 0.0));
        for (std::size_t i = 0; i < eye.size(); ++i) eye[i][i] = 1.0;
        return eye;
    }
};

// Each entry within 1e-11 of itself (or of the largest entry, for one near 0).
void expect_reference(const PyResult& got, const Reference& c) {
    ASSERT_TRUE(got.ok()) << c.name << ": " << show(got);
    const std::vector<PyValue>& k = got.value().items()[1].items();
    const std::vector<PyValue>& p = got.value().items()[0].items()[0].items();
    ASSERT_EQ(k.size(), c.k.size()) << c.name;
    auto near = [&c](const std::vector<double>& want, const std::vector<PyValue>& values, const char* what) {
        double largest = 0.0;
        for (double w : want) largest = std::max(largest, std::abs(w));
        for (std::size_t j = 0; j < want.size(); ++j)
            EXPECT_NEAR(values[j].as_float(), want[j], 1e-11 * std::abs(want[j]) + 1e-14 * largest)
                << c.name << ": " << what << "[" << j << "]";
    };
    near(c.k, k, "K");
    near(c.p_row, p, "P[0]");
}

TEST(NewtonKleinman, NearlyUncontrollablePairsAndExtremeWeightsAreSolved) {
    // The placement start refused all but the last ("the matrix is
    // singular"). References: 50-digit Newton iterations, every closed loop
    // stable.
    const Reference cases[] = {
        {"near-uncontrollable pair",
         {{1.0, 0.0}, {0.0, 2.0}},
         {1.0, 0.0001},
         {{1.0, 0.0}, {0.0, 1.0}},
         1.0,
         {-7.242640690869285, 136568.5425522461},
         {25.72792208851776, -329705.6277938704}},
        {"state weight 1e16",
         {{0.0, 1.0}, {0.0, 0.0}},
         {0.0, 1.0},
         {{1e+16, 0.0}, {0.0, 1.0}},
         1.0,
         {100000000.0, 14142.13565908629},
         {1414213565908.629, 100000000.0}},
        {"states of very different scales",
         {{0.0, 1.0}, {-2e+16, -300000000.0}},
         {0.0, 100000000.0},
         {{1.0, 0.0}, {0.0, 1.0}},
         1.0,
         {2.5e-9, 0.1622776601683793},
         {32455532.03367588, 2.5e-17}},
        {"cheap control",
         {{0.0, 1.0}, {-2.0, -3.0}},
         {0.0, 1.0},
         {{1.0, 0.0}, {0.0, 1.0}},
         1e-12,
         {999998.000002, 999998.000002},
         {1.000000999998, 9.99998000002e-7}},
        {"expensive control of an unstable plant",
         {{0.0, 1.0}, {2.0, -1.0}},
         {0.0, 1.0},
         {{1.0, 0.0}, {0.0, 1.0}},
         1000000000000.0,
         {4.00000000000025, 2.00000000000025},
         {8000000000001.25, 4000000000000.25}},
        {"stable, barely controllable",
         {{-1.0, 0.0}, {0.0, -2.0}},
         {1.0, 1e-08},
         {{1.0, 0.0}, {0.0, 1.0}},
         1.0,
         {0.414213562373095, 2.196699141100894e-9},
         {0.414213562373095, -3.033008588991064e-10}},
        {"triple integrator",
         {{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, 0.0, 0.0}},
         {0.0, 0.0, 1.0},
         {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
         1.0,
         {1.0, 2.414213562373095, 2.414213562373095},
         {2.414213562373095, 2.414213562373095, 1.0}},
        // The slow pole (at -1e-6) lies within 1e-8 of the loop's size of
        // the axis, where the float verdict defers to the exact Routh test.
        {"a stable mode near the axis",
         {{-1e-9, 0.0}, {0.0, -1000.0}},
         {1e-6, 1.0},
         {},
         1.0,
         {0.9990004995003751, 0.0004999998745005626},
         {999000.9990004995, -4.995001243756874e-7}},
        // A badly scaled filter (the dual of a Kalman-Bucy problem, the
        // solution's eigenvalues from 2e-3 to 3.4e11): the explicit
        // Hamiltonian loses the slow poles, its passes and those from the
        // placement start end at solutions with a pole near +1.8; the
        // extended pencil keeps them.
        {"badly scaled dual problem",
         {{1.1240121897845434, -13.964685548006926, 0.016713799957889377, -0.0004824574670825874, -0.10505838013123285},
          {-0.037757814976172754, -1.8237494935342597, 0.0012699467231345356, -8.12229735163556e-05,
           -0.012231364754799868},
          {-52.0628862574572, 287.6276478225458, -0.7835687370994511, -0.02268231936353819, 0.9086739114686088},
          {-7767.355322472442, 12561.374156522897, 35.98693375341428, 0.8786888055082509, -77.38442555906225},
          {-6.2760573195345275, -149.17451688416995, -0.3499051046030043, -0.0058542293362664035, 0.862339465584282}},
         {-30.026833613092812, -386.44175488421934, -0.4177098466582292, 0.0005893420726594778, -3.597988845601914},
         {{0.0031474338244101368, -3.141606794173143e-05, -0.0747129565719855, -1.6454010713803242,
           -0.017239478982190387},
          {-3.141606794173143e-05, 3.218110783384607e-05, -0.0068025372431221014, -0.24759422902579145,
           0.001647888372057409},
          {-0.0747129565719855, -0.0068025372431221014, 6.477175440479954, 116.04719461960262, -0.37207171967383523},
          {-1.6454010713803242, -0.24759422902579145, 116.04719461960262, 3861.427572401641, -4.815331547838692},
          {-0.017239478982190387, 0.001647888372057409, -0.37207171967383523, -4.815331547838692, 0.28116467429516484}},
         0.007515916524909215,
         {13172859.57941708, -1014643.82689414, 186083.513342859, -2511.42353186095, -999915.238701606},
         {338577962535.1565, -26073660285.74799, 4783466981.624115, -46127376.24514726, -25700840231.07093}},
    };
    for (const Reference& c : cases)
        expect_reference(ctrl::newton_kleinman(FM(c.a), kz::new_float_list(c.b), FM(c.weight()), F(c.r)), c);
}

TEST(HewerIteration, FastSampledPlantsAndExtremeWeightsAreSolved) {
    // Zero-order-hold models with Q = I: the deadbeat start of a
    // fast-sampled plant is huge and made the first pass singular.
    // References: 50-digit Newton iterations, every closed loop inside the
    // unit circle (the last one's poles at 0.9999993).
    const Reference cases[] = {
        {"triple integrator, T = 1 ms",
         {{1.0, 0.001, 5e-07}, {0.0, 1.0, 0.001}, {0.0, 0.0, 1.0}},
         {1.6666666666666669e-10, 5e-07, 0.001},
         {},
         1.0,
         {0.9987936215189766, 2.411800696216323, 2.412507346889872},
         {2414.713754928099, 2414.213902242017, 1000.000326184472}},
        {"cart-pendulum, T = 20 ms",
         {{1.0, 0.02, -0.00019634118690251543, -1.3085647011803539e-06},
          {0.0, 1.0, -0.019648241443380877, -0.00019634118690251543},
          {0.0, 0.0, 1.0043195061118553, 0.020028788423425967},
          {0.0, 0.0, 0.4322613117543793, 1.0043195061118553}},
         {0.0002000130837644811, 0.02000261712940236, -0.00040028784281858395, -0.04005757684685193},
         {},
         1.0,
         {-0.8945281132484851, -2.005356271879708, -28.45432993658433, -6.269546315930407},
         {112.0901759362958, 99.52117365493447, 334.7824973273436, 74.81735434468891}},
        {"cart-pendulum, T = 1 ms",
         {{1.0, 0.001, -4.905008821648847e-07, -1.635001764329407e-10},
          {0.0, 1.0, -0.0009810035286608079, -4.905008821648847e-07},
          {0.0, 0.0, 1.0000107910194076, 0.0010000035970038816},
          {0.0, 0.0, 0.021582077630537776, 1.0000107910194076}},
         {5.000000817500589e-07, 0.0010000003270003528, -1.000001798501294e-06, -0.0020000071940077632},
         {},
         1.0,
         {-0.9944424354050578, -2.219512906484906, -30.21149400393776, -6.666711332295542},
         {2231.916928988304, 1989.610630487796, 6688.790780750597, 1494.808153499224}},
        {"three-mass chain, T = 1 ms",
         {{0.9999990000835358, 4.999331725229592e-07, 1.6706241818839137e-11, 0.0009998996750411216,
           5.015996722013308e-08, 1.674798763853867e-12},
          {4.999331725229592e-07, 0.999999000100242, 4.999498787647781e-07, 5.015996722013308e-08,
           0.0009998996767159203, 5.0161642018896936e-08},
          {1.6706241818839137e-11, 4.999498787647781e-07, 0.9999995000334145, 1.674798763853867e-12,
           5.0161642018896936e-08, 0.0009999498366831405},
          {-0.001999749190115023, 0.00099979935678148, 5.015829242136923e-08, 0.9997990251645243,
           0.00010047986885067097, 5.032535483955762e-09},
          {0.00099979935678148, -0.0019996990318226016, 0.0009998495150739014, 0.00010047986885067097,
           0.9997990301970598, 0.00010048490138615492},
          {5.015829242136923e-08, 0.0009998495150739014, -0.0009998996750411216, 5.032535483955762e-09,
           0.00010048490138615492, 0.9998995100659105}},
         {4.999665854248897e-07, 1.6706660111688715e-11, 4.1829284957834405e-16, 0.0009998996750411216,
          5.015996722013308e-08, 1.674798763853867e-12},
         {},
         1.0,
         {1.027134449346374, -0.1605913375639304, 0.1318237561785951, 1.632882066066151, 1.323491612173602,
          1.26655633826432},
         {3621.612886991965, -630.5795373208241, 171.2766043966782, 1028.946352272534, 2087.256859769545,
          1822.615880309306}},
        {"double integrator, T = 1 ms, R = 1e-12",
         {{1.0, 0.001}, {0.0, 1.0}},
         {5e-07, 0.001},
         {},
         1e-12,
         {999.4992503770612, 1000.498750626437},
         {1001.000000999499, 0.500000999999}},
        {"double integrator, T = 1 ms, R = 1e12",
         {{1.0, 0.001}, {0.0, 1.0}},
         {5e-07, 0.001},
         {},
         1000000000000.0,
         {9.99999292893292e-7, 0.00141421341592603},
         {1414214.41592653, 1000000000.0}},
        // Poles 7e-11 inside the unit circle: the float verdict defers to
        // the exact Schur-Cohn test.
        {"double integrator, T = 1 ms, R = 1e28",
         {{1.0, 0.001}, {0.0, 1.0}},
         {5e-07, 0.001},
         {},
         1e28,
         {9.999999999292893e-15, 1.414213562323099e-7},
         {14142135624.23099, 1.0e+17}},
        // A badly scaled dual problem (poles at 0.99991, the solution's
        // entries from 0.2 to 2e8) that neither the doubling start nor the
        // deadbeat one solves; the extended pencil's does.
        {"badly scaled dual problem",
         {{1.0006985491926343, 0.19058437980772724, -4.5260472099047415e-07, 0.050095696760818056},
          {-3.10823388473153e-05, 0.9985224380129424, -7.647831503668732e-09, -0.0008067894265172797},
          {0.8273757313996214, -241.13476965771014, 0.9969945627358783, 37.84351984875525},
          {-2.6239758956440948e-05, 0.0003070606252732193, 2.6023591207835433e-08, 0.9992017506194386}},
         {4.670231260992456, 61.40737928766616, -0.000346031629192835, 46.87476405663823},
         {{0.0003009387870014632, -0.00041961776542138253, 7.982893511349179e-05, 0.00014581283138492297},
          {-0.00041961776542138253, 0.0015963144325129956, -0.0006040947906794515, 0.00019589731322615698},
          {7.982893511349179e-05, -0.0006040947906794515, 0.0009532549459132075, -0.000316633061750475},
          {0.00014581283138492297, 0.00019589731322615698, -0.000316633061750475, 0.0003749551015492156}},
         1.3255142535646518e-05,
         {0.04936554987735906, -2.009835591644926, -7.369223171876552e-6, 2.67072403872649},
         {113829.7038609578, -4706874.32281009, 159.2291675587504, 6154978.227766229}},
    };
    for (const Reference& c : cases)
        expect_reference(ctrl::hewer_iteration(FM(c.a), kz::new_float_list(c.b), FM(c.weight()), F(c.r)), c);
}

TEST(RiccatiSolves, ARepeatedSolveRepeatsTheFirstWithItsWork) {
    // The second run of a checked call gets the first one's bits and is
    // charged its work units; a run stopped by a work limit is not taken
    // for an answer.
    const PyValue a = FM({{0, 1}, {-1, 0.5}}), b = kz::new_float_list(std::vector<double>{0, 1});
    const PyValue q = FM({{2, 0}, {0, 1}}), r = F(0.5);
    using Solver = PyResult (*)(const PyValue&, const PyValue&, const PyValue&, const PyValue&);
    for (Solver solve : {Solver(ctrl::newton_kleinman), Solver(ctrl::hewer_iteration)}) {
        ctrl::forget_riccati_solves();
        kz::WorkBudget::set_limit(kz::WorkBudget::used() + 50);
        EXPECT_EQ(solve(a, b, q, r).error().kind, kz::ErrorKind::Unsupported);
        kz::WorkBudget::clear_limit();
        EXPECT_TRUE(kz::WorkBudget::take_exceeded());
        std::uint64_t before = kz::WorkBudget::used();
        const std::string first = show(solve(a, b, q, r));
        const std::uint64_t first_units = kz::WorkBudget::used() - before;
        before = kz::WorkBudget::used();
        EXPECT_EQ(show(solve(a, b, q, r)), first);
        EXPECT_EQ(kz::WorkBudget::used() - before, first_units);
        EXPECT_GT(first_units, 0u);
        ctrl::forget_riccati_solves();
        EXPECT_EQ(show(solve(a, b, q, r)), first);
        // A refusal is repeated as well.
        const PyValue uncontrollable = FM({{1, 0}, {0, 2}}), b0 = kz::new_float_list(std::vector<double>{1, 0});
        EXPECT_EQ(show(solve(uncontrollable, b0, q, r)), "Value(\"(A, B) must be controllable\")");
        EXPECT_EQ(show(solve(uncontrollable, b0, q, r)), "Value(\"(A, B) must be controllable\")");
    }
}

TEST(NewtonKleinman, UncontrollablePairIsRefused) {
    EXPECT_EQ(show(ctrl::newton_kleinman(FM({{1, 0}, {0, 2}}), kz::new_float_list(std::vector<double>{1, 0}),
                                         FM({{1, 0}, {0, 1}}), F(1))),
              "Value(\"(A, B) must be controllable\")");
}

}  // namespace

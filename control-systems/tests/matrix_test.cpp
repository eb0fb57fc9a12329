/*
 * Checks the matrix routines in ctrl by comparing printed results with literal text, or with what
 * a second route to the same answer prints. Small builders turn plain numbers into runtime values
 * of a chosen kind, the routine under test returns a value or an error, and show() flattens either
 * into one string, so that kind, value and refusal are tested together. Where a routine has a
 * quick path and a generic one, a single entry held as an equal Int selects the generic path.
 * Tests that set a limit on the shared work budget clear it before they check anything.
 */
#include "ctrl/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "test_values.h"

namespace {

using kz::PyResult;
using kz::PyValue;
using namespace kz::test_values;

// Builds n/d as a Fraction. The canonicalize() call reduces it and moves the sign to the
// numerator, so Q(2, 4) holds 1/2 and prints like any other half; d must not be zero.
PyValue Q(long n, long d = 1) {
    kz::Rational r(n, d);
    r.canonicalize();
    return PyValue::from_rational(r);
}
// These serve as the exact flag of the solvers and also as numbers: a true Bool converts to
// Fraction(1, 1) and counts as the size 1 in scaled_identity.
const PyValue kTrue = PyValue::from_bool(true);
const PyValue kFalse = PyValue::from_bool(false);

// Matrices from rows of integers: as Ints, as Fractions, as Floats.
using IntRows = std::vector<std::vector<long>>;
// Takes a plain function pointer, so the lambdas passed to it must capture nothing. Rows may
// differ in length or be empty, and several tests use that to reach the Index errors.
PyValue int_matrix(const IntRows& rows, PyValue (*make)(long)) {
    std::vector<PyValue> out;
    for (const auto& row : rows) {
        std::vector<PyValue> r;
        for (long x : row) r.push_back(make(x));
        out.push_back(L(std::move(r)));
    }
    return L(std::move(out));
}
PyValue IM(const IntRows& rows) {
    return int_matrix(rows, [](long x) { return I(x); });
}
PyValue QM(const IntRows& rows) {
    return int_matrix(rows, [](long x) { return Q(x); });
}
// Each row becomes a list of Floats in one step. Integer literals such as 2 turn into doubles
// here, so the result is an all-Float matrix whatever way the numbers are written in the test.
PyValue FM(const std::vector<std::vector<double>>& rows) {
    std::vector<PyValue> out;
    for (const auto& row : rows) out.push_back(kz::new_float_list(row));
    return L(std::move(out));
}

// The repr of a result (it tells Int 1, Float 1.0 and Fraction(1, 1) apart),
// or the debug text of its error.
std::string show(const PyResult& r) {
    // The error is looked at first because a failed result has no value to print. Comparing text
    // is stricter than comparing numbers: 1, 1.0 and Fraction(1, 1) are equal as values but print
    // differently, and -0.0 prints apart from 0.0.
    if (!r.ok()) return kz::error_kind_debug(r.error());
    return kz::value_repr(r.value());
}

// The debug text of an error is its kind with the quoted message inside. Both solve_exact and
// lyapunov_solve must refuse with this same text, in the exact and in the float mode.
std::string singular() { return "Value(\"the matrix is singular\")"; }

// Whether every entry of a nested list is exactly zero.
bool all_zero(const PyValue& m) {
    // Equality is by value and not by kind, so Fraction(0, 1) counts as zero when compared with
    // Int 0. There is no tolerance, and a matrix without entries passes.
    for (const PyValue& row : m.items())
        for (const PyValue& x : row.items())
            if (!kz::value_eq(x, I(0))) return false;
    return true;
}

// ---- Matrix values and elementwise operations ---------------------------------

TEST(MatrixValues, ConversionsKeepShapeAndConvertExactly) {
    // The calls run while the table is being built, before the loop starts, so a case holds a
    // finished result. A failed comparison shows both strings, and these are what tells the cases
    // apart.
    struct Case {
        PyResult got;
        std::string expected;
    } cases[] = {
        {ctrl::to_fraction_matrix(L({})), "Index"},
        {ctrl::to_fraction_matrix(L({F(0.5), I(2)})), "[Fraction(1, 2), Fraction(2, 1)]"},
        {ctrl::to_fraction_matrix(L({L({F(1.5)}), L({I(2), kTrue})})),
         "[[Fraction(3, 2)], [Fraction(2, 1), Fraction(1, 1)]]"},
        // A float becomes the value it holds, not its decimal rounding.
        {ctrl::to_fraction_matrix(L({F(0.1)})), "[Fraction(3602879701896397, 36028797018963968)]"},
        {ctrl::to_fraction_matrix(L({T({I(1)}), T({I(2)})})),
         "Type(\"argument should be a string or a Rational instance\")"},
        {ctrl::to_fraction_matrix(L({L({F(1.0), F(kNaN)})})), "Value(\"cannot convert NaN to integer ratio\")"},
        {ctrl::to_fraction_matrix(L({F(kInf)})), "Overflow"},
        {ctrl::to_floats(L({})), "[]"},
        {ctrl::to_floats(L({L({Q(1, 3), I(2)})})), "[[0.3333333333333333, 2.0]]"},
        {ctrl::to_floats(Q(3, 4)), "0.75"},
        {ctrl::to_floats(T({I(1)})), "Type(\"a number is required\")"},
        {ctrl::to_floats(L({L({PyValue::from_complex(1.0, 1.0)})})), "Type(\"a number is required\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(c.got), c.expected);
}

TEST(MatrixValues, ScaledIdentityZerosTakeTheScalarsKind) {
    // A size of zero or below gives an empty list and no error. The off-diagonal entries are the
    // scalar times zero, not a fixed zero: Fraction(1, 1) gives Fraction(0, 1), and -1.5 gives
    // -0.0, which the last case pins down.
    EXPECT_EQ(show(ctrl::scaled_identity(I(0), F(2.0))), "[]");
    EXPECT_EQ(show(ctrl::scaled_identity(I(-1), F(2.0))), "[]");
    EXPECT_EQ(show(ctrl::scaled_identity(kTrue, I(7))), "[[7]]");
    EXPECT_EQ(show(ctrl::scaled_identity(F(2.0), I(1))), "Type(\"an integer is required\")");
    EXPECT_EQ(show(ctrl::scaled_identity(PyValue::from_bigint(kz::BigInt("100000000000000000000")), I(1))),
              "Unsupported(\"an integer beyond 64 bits\")");
    EXPECT_EQ(show(ctrl::scaled_identity(I(2), Q(1))),
              "[[Fraction(1, 1), Fraction(0, 1)], [Fraction(0, 1), Fraction(1, 1)]]");
    EXPECT_EQ(show(ctrl::scaled_identity(I(2), F(-1.5))), "[[-1.5, -0.0], [-0.0, -1.5]]");
}

TEST(MatrixValues, ShapesFollowLengthsFirstRowsAndZip) {
    // A 2 x 3 matrix shared by several products. With the 2 x 2 identity, the inner sum runs over
    // two terms, so the first row gives 1*1 + 2*0 = 1 and 1*0 + 2*1 = 2, and its 3 is left out.
    const PyValue a23 = IM({{1, 2, 3}, {4, 5, 6}});
    struct Case {
        PyResult got;
        std::string expected;
    } cases[] = {
        {ctrl::mat_transpose(IM({{1, 2, 3}})), "[[1], [2], [3]]"},
        {ctrl::mat_transpose(L({L({})})), "[]"},
        {ctrl::mat_transpose(IM({{1, 2}, {3}})), "Index"},
        {ctrl::mat_transpose(L({})), "Index"},
        // The inner length is len(B): A's third column is ignored.
        {ctrl::mat_mul(a23, IM({{1, 0}, {0, 1}})), "[[1, 2], [4, 5]]"},
        {ctrl::mat_mul(IM({{1}, {2}}), IM({{1, 0}, {0, 1}})), "Index"},
        {ctrl::mat_mul(L({}), IM({{1, 2}})), "[]"},
        {ctrl::mat_mul(L({}), L({})), "Index"},
        {ctrl::mat_mul(a23, L({L({})})), "[[], []]"},
        {ctrl::mat_mul(QM({{1, 2}, {3, 4}}), QM({{1, 0}, {1, 1}})),
         "[[Fraction(3, 1), Fraction(2, 1)], [Fraction(7, 1), Fraction(4, 1)]]"},
        // The sum's zero has the kind of A[0][0]: a Float here.
        {ctrl::mat_mul(L({L({F(1.0), I(0)}), L({I(0), I(1)})}), IM({{2}, {3}})), "[[2.0], [3.0]]"},
        {ctrl::mat_scale(IM({{1, 2}}), Q(1, 2)), "[[Fraction(1, 2), Fraction(1, 1)]]"},
        {ctrl::mat_add(IM({{1, 2}, {3, 4}}), IM({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}})), "[[11, 22], [43, 54]]"},
        {ctrl::mat_vec(IM({{1, 2}}), L({})), "[0]"},
        {ctrl::mat_vec(IM({{1, 2}, {3, 4}}), L({I(1), Q(1, 2)})), "[Fraction(2, 1), Fraction(5, 1)]"},
        {ctrl::mat_trace(L({})), "0"},
        {ctrl::mat_trace(QM({{1, 2}, {3, 4}})), "Fraction(5, 1)"},
        {ctrl::mat_trace(IM({{1, 2}, {3}})), "Index"},
        {ctrl::mat_norm_inf(L({L({})})), "0"},
        {ctrl::mat_norm_inf(IM({{1, -2}, {-3, 0}})), "3"},
        // Equal row sums: the first, the Float, wins.
        {ctrl::mat_norm_inf(L({L({F(1.0), F(-1.0)}), L({I(2), I(0)})})), "2.0"},
        {ctrl::mat_norm_inf(QM({{1, -2}, {-3, 0}})), "Fraction(3, 1)"},
        {ctrl::mat_norm_inf(L({L({kz::new_str("x")})})), "Type(\"unsupported operand for abs\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(c.got), c.expected);
    // Just the error kind is pinned for an empty matrix, so the wording of the message can change
    // without breaking this test. A matrix holding one empty row differs: its norm is the Int 0.
    EXPECT_EQ(ctrl::mat_norm_inf(L({})).error().kind, kz::ErrorKind::Value);
}

// ---- Exact rank and determinant -------------------------------------------------

TEST(RankAndDeterminant, ExactZeroTestsAndFirstNonzeroPivot) {
    // Both routines look for a pivot by testing against exact zero. A row swap flips the sign of
    // the determinant, which is why {{0, 1}, {1, 0}} gives -1. The result keeps the kind of the
    // input: an Int 5 stays 5, and a Float zero comes out as 0.0 instead of a Fraction.
    struct Case {
        PyResult got;
        std::string expected;
    } cases[] = {
        {ctrl::rank_exact(L({})), "Index"},
        {ctrl::det_exact(L({})), "Index"},
        {ctrl::rank_exact(L({L({})})), "0"},
        {ctrl::det_exact(L({L({})})), "Index"},
        {ctrl::rank_exact(QM({{0, 0}, {0, 0}})), "0"},
        {ctrl::rank_exact(QM({{0, 1}, {0, 2}})), "1"},
        // The loop ends once every row holds a pivot: column 2, past the end
        // of the short second row, is never read.
        {ctrl::rank_exact(L({L({Q(1), Q(0), Q(5)}), L({Q(0), Q(1)})})), "2"},
        {ctrl::rank_exact(QM({{1, 2}, {2, 4}, {0, 1}})), "2"},
        {ctrl::rank_exact(QM({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})), "2"},
        {ctrl::det_exact(QM({{0, 1}, {1, 0}})), "Fraction(-1, 1)"},
        {ctrl::det_exact(QM({{2, 0}, {0, 3}})), "Fraction(6, 1)"},
        {ctrl::det_exact(QM({{1, 0}, {2, 0}})), "Fraction(0, 1)"},
        {ctrl::det_exact(IM({{5}})), "5"},
        {ctrl::det_exact(FM({{0.0}})), "0.0"},
        {ctrl::det_exact(QM({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}})), "Fraction(-3, 1)"},
        // No tolerance: a tiny float is a pivot like any other.
        {ctrl::rank_exact(FM({{1e-300}})), "1"},
        {ctrl::det_exact(FM({{1e-300}})), "1e-300"},
        // More columns than rows: the leading square block.
        {ctrl::det_exact(QM({{1, 2, 9}, {3, 4, 9}})), "Fraction(-2, 1)"},
        // Fewer columns than rows: the column index runs past the rows...
        {ctrl::det_exact(QM({{1, 2}, {3, 4}, {5, 6}})), "Index"},
        // ... unless a column without pivot ends it first.
        {ctrl::det_exact(QM({{0, 2}, {0, 4}, {0, 6}})), "Fraction(0, 1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(c.got), c.expected);
}

// ---- Exact linear solve -----------------------------------------------------------

TEST(LinearSolve, PivotRuleZeroTestsAndKinds) {
    // The third argument selects the zero test: true accepts any nonzero pivot, false measures it
    // against a tolerance. A pivot of 1e-14 beside an entry 1 is therefore singular in floats, but
    // as the Fraction 1/100000000000000 it is used and gives 100000000000000. In the tie case,
    // adding row 0 to row 1 leaves 5y = 5, so y = 1 and x = 3 - 2 = 1.
    struct Case {
        PyResult got;
        std::string expected;
    } cases[] = {
        {ctrl::solve_exact(QM({{4}}), L({Q(2)}), kTrue), "[Fraction(1, 2)]"},
        {ctrl::solve_exact(QM({{0}}), L({Q(2)}), kTrue), singular()},
        {ctrl::solve_exact(FM({{0.0}}), L({F(2.0)}), kFalse), singular()},
        {ctrl::solve_exact(QM({{0, 1}, {1, 0}}), L({Q(2), Q(3)}), kTrue), "[Fraction(3, 1), Fraction(2, 1)]"},
        // |1| = |-1|: row 0 keeps the pivot.
        {ctrl::solve_exact(QM({{1, 2}, {-1, 3}}), L({Q(3), Q(2)}), kTrue), "[Fraction(1, 1), Fraction(1, 1)]"},
        // Integer true division is a float division.
        {ctrl::solve_exact(IM({{1, 2}, {-1, 3}}), L({I(3), I(2)}), kTrue), "[1.0, 1.0]"},
        {ctrl::solve_exact(FM({{1.0, 0.0}, {0.0, 1e-14}}), L({F(1.0), F(1.0)}), kFalse), singular()},
        {ctrl::solve_exact(L({L({Q(1), Q(0)}), L({Q(0), Q(1, 100000000000000)})}), L({Q(1), Q(1)}), kTrue),
         "[Fraction(1, 1), Fraction(100000000000000, 1)]"},
        // The tolerance is relative to the largest entry of A.
        {ctrl::solve_exact(FM({{1e-20, 0.0}, {0.0, 1e-20}}), L({F(1.0), F(1.0)}), kFalse), "[1e+20, 1e+20]"},
        {ctrl::solve_exact(QM({{0, 0}, {0, 0}}), L({Q(1), Q(1)}), kTrue), singular()},
        {ctrl::solve_exact(FM({{0.0, 0.0}, {0.0, 0.0}}), L({F(1.0), F(1.0)}), kFalse), singular()},
        // Matrix form: the inverse.
        {ctrl::solve_exact(QM({{2, 1}, {1, 3}}), QM({{1, 0}, {0, 1}}), kTrue),
         "[[Fraction(3, 5), Fraction(-1, 5)], [Fraction(-1, 5), Fraction(2, 5)]]"},
        {ctrl::solve_exact(QM({{1}}), L({}), kTrue), "Index"},
        {ctrl::solve_exact(L({}), L({Q(1)}), kTrue), "Index"},
        {ctrl::solve_exact(QM({{1, 0}, {0, 1}}), L({Q(1)}), kTrue), "Index"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(c.got), c.expected);
}

TEST(LinearSolve, ExactSolutionOfADenseSystemHasZeroResidual) {
    // The decimals are converted to the exact values of their doubles before solving. From there
    // on nothing is rounded, so A x can be compared with b for equality although the entries range
    // from 1e-9 to 5.5.
    const PyValue a = ctrl::to_fraction_matrix(FM({{0.3, -1.7, 2.2}, {1e-9, 0.1, -0.4}, {5.5, 0.25, 3.0}})).value();
    const PyValue b = ctrl::to_fraction_matrix(L({F(0.7), F(-2.0), F(1e-5)})).value();
    auto x = ctrl::solve_exact(a, b, kTrue);
    ASSERT_TRUE(x.ok()) << show(x);
    auto ax = ctrl::mat_vec(a, x.value());
    ASSERT_TRUE(ax.ok());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(kz::value_eq(ax.value().items()[i], b.items()[i])) << i;
}

TEST(LinearSolve, StopsWhenTheWorkBudgetRunsOut) {
    const PyValue a = QM({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}});
    const PyValue b = L({Q(1), Q(2), Q(3)});
    // The limit is an absolute reading of the counter, hence the current use plus 10. A 2 x 2
    // solve with one right-hand side already costs 17 units, so this 3 x 3 one must run out on the
    // way.
    kz::WorkBudget::set_limit(kz::WorkBudget::used() + 10);
    auto r = ctrl::solve_exact(a, b, kTrue);
    // The limit has to go before the checks below, or it would still be in force for whatever runs
    // next. The solver reports the stop as an ordinary error result and does not throw.
    kz::WorkBudget::clear_limit();
    EXPECT_TRUE(kz::WorkBudget::take_exceeded());
    EXPECT_EQ(show(r), "Unsupported(\"work limit\")");
}

TEST(LinearSolve, FloatSystemsMatchTheGenericEliminationBitForBit) {
    // An all-Float system takes the native path; the same system with one
    // right-hand side held as an equal Int takes the generic one. Both must
    // give the same bits, the same refusals and the same work charges.
    std::uint64_t seed = 12345;
    // A 64-bit linear congruential step that relies on unsigned wraparound. Dropping the low 11
    // bits leaves 53, and dividing by 2^53 gives a double in [0, 1), shifted here to [-0.5, 0.5).
    // The fixed seed makes a failing trial repeatable.
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
    };
    for (int trial = 0; trial < 60; ++trial) {
        // Sizes run from 1 to 7. The cycles of 3, 5 and 7 share no factor, so the vector and
        // matrix forms, the copied rows and the zeroed entries meet in changing combinations over
        // the 60 trials.
        const std::size_t n = 1 + trial % 7;
        const bool matrix_form = trial % 3 == 0;
        std::vector<std::vector<double>> rows(n, std::vector<double>(n));
        // The exponent 6 * next() lies in [-3, 3), so entries stay below 500 in magnitude but
        // spread over many orders of magnitude. That makes the pivot choice and the rounding
        // matter, which a comparison of bits needs.
        for (auto& row : rows)
            for (double& x : row) x = next() * std::pow(10.0, 6 * next());
        // For n = 1, as in trial 14, the last row is the first, so the copy changes nothing and
        // the system stays as drawn.
        if (trial % 5 == 4) rows[n - 1] = rows[0];  // singular
        // This comes after the row copy. In trial 34, where both conditions hold, row 0 gets the
        // zero while its copy in the last row keeps the value drawn for column 0.
        if (trial % 7 == 6) rows[0][0] = 0.0;       // a zero entry that the generic loop skips
        std::vector<PyValue> fast_b, slow_b;
        for (std::size_t i = 0; i < n; ++i) {
            if (matrix_form) {
                fast_b.push_back(kz::new_float_list(std::vector<double>{3.0, next()}));
                // The second column reuses the value already stored in the fast row. Drawing again
                // would move the generator on and give the two paths different systems. Int 3 and
                // Float 3.0 are equal, so the kind of that one entry is the whole difference.
                std::vector<PyValue> slow_row{i == 0 ? I(3) : F(3.0), fast_b.back().items()[1]};
                slow_b.push_back(L(std::move(slow_row)));
            } else {
                fast_b.push_back(F(i == 0 ? 3.0 : next()));
                slow_b.push_back(i == 0 ? I(3) : fast_b.back());
            }
        }
        const PyValue a = FM(rows);
        // Three readings of the counter bracket the two solves: middle - start is the charge of
        // the native path, and the use after the second solve minus middle that of the generic
        // one. Other budget use placed between the readings would spoil the comparison.
        const std::uint64_t start = kz::WorkBudget::used();
        const std::string fast = show(ctrl::solve_exact(a, L(fast_b), kFalse));
        const std::uint64_t middle = kz::WorkBudget::used();
        const std::string slow = show(ctrl::solve_exact(a, L(slow_b), kFalse));
        EXPECT_EQ(fast, slow) << "trial " << trial;
        EXPECT_EQ(middle - start, kz::WorkBudget::used() - middle) << "trial " << trial;
    }
    // The work limit stops the native path as it stops the generic one.
    kz::WorkBudget::set_limit(kz::WorkBudget::used() + 10);
    // The matrix literals are integers, but FM turns them into doubles, so the system is all Float
    // and reaches the native path. Its size is again 3 x 3, well above 10 units.
    auto r = ctrl::solve_exact(FM({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}), L({F(1), F(2), F(3)}), kFalse);
    kz::WorkBudget::clear_limit();
    EXPECT_TRUE(kz::WorkBudget::take_exceeded());
    EXPECT_EQ(show(r), "Unsupported(\"work limit\")");
}

TEST(Elimination, LeavesTheCallersMatricesUnchanged) {
    // The zero at [0][0] forces a row exchange, so an elimination that worked on the caller's rows
    // would show up as a changed order as well as changed numbers.
    const PyValue a = QM({{0, 1, 2}, {1, 0, 3}, {4, 5, 0}});
    const PyValue singular_a = QM({{1, 2}, {2, 4}});
    const PyValue b = QM({{1, 0}, {0, 1}, {1, 1}});
    const PyValue q = QM({{1, 2}, {3, 4}});
    // The texts are taken before any call and compared after all of them. This covers the refused
    // solve too, where elimination has already begun when the second column turns out to have no
    // pivot.
    const std::string a_before = kz::value_repr(a);
    const std::string q_before = kz::value_repr(q);
    const std::string s_before = kz::value_repr(singular_a);
    const std::string b_before = kz::value_repr(b);
    EXPECT_TRUE(ctrl::rank_exact(a).ok());
    EXPECT_TRUE(ctrl::det_exact(a).ok());
    EXPECT_TRUE(ctrl::solve_exact(a, b, kTrue).ok());
    EXPECT_EQ(show(ctrl::solve_exact(singular_a, L({Q(1), Q(1)}), kTrue)), singular());
    EXPECT_TRUE(ctrl::lyapunov_solve(QM({{-1, 2}, {0, -3}}), q, kTrue).ok());
    EXPECT_EQ(kz::value_repr(a), a_before);
    EXPECT_EQ(kz::value_repr(singular_a), s_before);
    EXPECT_EQ(kz::value_repr(b), b_before);
    EXPECT_EQ(kz::value_repr(q), q_before);
}

// ---- Exact kernels on fractions ------------------------------------------------------

// Matrices of fractions of several kinds for the exact kernels: small
// integers, short decimals, full-mantissa floats, sizes from 2^-300 to
// 2^300, mostly zeros, and singular ones. Entry [0][0] and [0][1] are
// small whole numbers, so that an equal Int can stand in for either.
struct FractionCases {
    // The seed is state that runs through all matrices drawn from one object, so the order and the
    // sizes of the calls decide the values. Adding or removing a draw changes every matrix after
    // it.
    std::uint64_t seed = 2718;
    double next() {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    }
    std::vector<std::vector<double>> matrix(std::size_t rows, std::size_t cols, int kind) {
        std::vector<std::vector<double>> m(rows, std::vector<double>(cols));
        for (auto& row : m)
            for (double& x : row) {
                // With u in [-1, 1), kind 0 gives whole numbers from -6 to 6 and kind 1 gives
                // thousandths. Kind 3 adds a binary exponent from -300 to 299, since the cast cuts
                // next() * 600 down to 0..599. The default kind gives zero about seven times in
                // ten and otherwise eighths up to 2.5 in size.
                const double u = next() * 2.0 - 1.0;
                switch (kind % 5) {
                case 0: x = std::round(u * 6.0); break;
                case 1: x = std::round(u * 1000.0) / 1000.0; break;
                case 2: x = u; break;
                case 3: x = std::ldexp(u, static_cast<int>(next() * 600.0) - 300); break;
                default: x = next() < 0.7 ? 0.0 : std::round(u * 20.0) / 8.0; break;
                }
            }
        if (rows > 1 && kind % 7 == 3) m[rows - 1] = m[0];
        // With three or more columns this zero column survives the writes below, which touch
        // columns 0 and 1 of the first row and nothing else. A square matrix of that size is then
        // singular for certain.
        if (cols > 1 && kind % 11 == 5)
            for (auto& row : m) row[cols - 1] = 0.0;
        // Written last so that nothing above can undo it: round(next() * 10 - 5) is a whole number
        // from -5 to 5 for all kinds. with_int_entry depends on this, since its cast to an integer
        // would cut off a fraction.
        m[0][0] = std::round(next() * 10.0 - 5.0);
        if (cols > 1) m[0][1] = std::round(next() * 10.0 - 5.0);
        return m;
    }
};

// The exact value as a Fraction matrix, and the same matrix with entry
// [0][col] an equal Int, which takes the elimination on runtime values.
PyValue fractions_of(const std::vector<std::vector<double>>& m) { return ctrl::to_fraction_matrix(FM(m)).value(); }
// col must be 0 or 1, the entries that matrix() leaves whole, and column 1 needs a matrix with at
// least two columns. The fractions are built anew here, so replacing the entry reaches no matrix
// held by the caller.
PyValue with_int_entry(const std::vector<std::vector<double>>& m, std::size_t col) {
    PyValue x = fractions_of(m);
    x.items()[0].items()[col] = I(static_cast<std::int64_t>(m[0][col]));
    return x;
}

TEST(ExactKernels, AgreeWithTheEliminationOnRuntimeValues) {
    // Fraction matrices go to the integer kernels; the same matrices with one
    // entry held as an Int run the generic elimination, one runtime value
    // operation at a time. An exact answer is unique, so both give the same
    // fractions and the same refusals.
    FractionCases gen;
    for (int trial = 0; trial < 120; ++trial) {
        // Sizes run from 2 to 6, never 1, because the determinant, rank and polynomial checks put
        // their Int at [0][1].
        const std::size_t n = 2 + trial % 5;
        const auto a = gen.matrix(n, n, trial);
        const auto b = gen.matrix(n, 1 + trial % 3, trial + 1);
        const PyValue fa = fractions_of(a);
        const PyValue fb = fractions_of(b);
        const std::string where = "trial " + std::to_string(trial) + ": " + kz::value_repr(fa);
        // For a solve the Int goes into the right-hand side, which leaves A the same in both
        // calls. Column 0 exists even when b has a single column.
        EXPECT_EQ(show(ctrl::solve_exact(fa, fb, kTrue)), show(ctrl::solve_exact(fa, with_int_entry(b, 0), kTrue)))
            << where;
        PyValue column = L({});
        for (const PyValue& row : fb.items()) column.items().push_back(row.items()[0]);
        PyValue column_int = column;
        column_int.items()[0] = I(static_cast<std::int64_t>(b[0][0]));
        EXPECT_EQ(show(ctrl::solve_exact(fa, column, kTrue)), show(ctrl::solve_exact(fa, column_int, kTrue))) << where;
        // Without a right-hand side the Int must sit in A itself. Column 1 keeps A[0][0] a
        // Fraction, and that entry gives mat_mul the kind of its zero, so a changed corner could
        // alter the printed kinds without any difference in value.
        EXPECT_EQ(show(ctrl::det_exact(fa)), show(ctrl::det_exact(with_int_entry(a, 1)))) << where;
        EXPECT_EQ(show(ctrl::rank_exact(fa)), show(ctrl::rank_exact(with_int_entry(a, 1)))) << where;
        const auto wide = gen.matrix(n, n + 2, trial + 2);
        EXPECT_EQ(show(ctrl::rank_exact(fractions_of(wide))), show(ctrl::rank_exact(with_int_entry(wide, 1)))) << where;
        EXPECT_EQ(show(ctrl::char_poly(fa)), show(ctrl::char_poly(with_int_entry(a, 1)))) << where;
        {
            // The coefficients alone: the same fractions and work units.
            std::uint64_t before = kz::WorkBudget::used();
            const PyResult whole = ctrl::char_poly(fa);
            const std::uint64_t whole_units = kz::WorkBudget::used() - before;
            before = kz::WorkBudget::used();
            const PyResult coeffs = ctrl::char_poly_coefficients(fa);
            EXPECT_EQ(kz::WorkBudget::used() - before, whole_units) << where;
            ASSERT_TRUE(whole.ok()) << where;
            EXPECT_EQ(show(coeffs), kz::value_repr(whole.value().items()[0])) << where;
        }
        // The equation becomes a linear system with n * n unknowns: 16 for n = 4, but 36 for n =
        // 6, which the generic elimination would have to work through one value at a time.
        if (n <= 4) {
            auto q = gen.matrix(n, n, trial + 3);
            // Even trials copy the upper triangle onto the lower, giving a symmetric q; odd trials
            // leave it as drawn, so the step that makes the solution symmetric is compared as
            // well. The whole number at [0][0] is untouched in both.
            if (trial % 2 == 0)
                for (std::size_t i = 0; i < n; ++i)
                    for (std::size_t j = 0; j < i; ++j) q[i][j] = q[j][i];
            EXPECT_EQ(show(ctrl::lyapunov_solve(fa, fractions_of(q), kTrue)),
                      show(ctrl::lyapunov_solve(fa, with_int_entry(q, 0), kTrue)))
                << where;
        }
    }
}

TEST(ExactKernels, WorkUnitsAreAFunctionOfTheSizes) {
    // The units of an elimination that meets no zero entry, whatever the
    // entries; a singular matrix is charged up to its first column that
    // depends on the ones before it.
    struct Case {
        // The cases hold functions, not results, because the counter has to be read directly
        // before and after the call. The inputs are built inside that span as well, and the case
        // of 1 unit shows that building them charges nothing.
        const char* what;
        std::function<PyResult()> run;
        std::uint64_t units;
    } cases[] = {
        // 2 x 3 augmented rows: one pivot comparison, a quotient and 3 + 3
        // operations per other row and column, two divisions.
        {"dense solve",
         [] {
             return ctrl::solve_exact(QM({{2, 1}, {1, 3}}), L({Q(1), Q(2)}), kTrue);
         },
         17},
        {"sparse solve",
         [] {
             return ctrl::solve_exact(QM({{0, 1}, {1, 0}}), L({Q(1), Q(2)}), kTrue);
         },
         17},
        {"zero first column",
         [] {
             return ctrl::solve_exact(QM({{0, 1}, {0, 2}}), L({Q(1), Q(2)}), kTrue);
         },
         1},
        {"dependent second column",
         [] {
             return ctrl::solve_exact(QM({{1, 2}, {2, 4}}), L({Q(1), Q(2)}), kTrue);
         },
         8},
        {"rank 1 of 2 x 2",
         [] {
             return ctrl::rank_exact(QM({{1, 2}, {2, 4}}));
         },
         5},
        {"rank 1 with a zero row",
         [] {
             return ctrl::rank_exact(QM({{1, 2}, {0, 0}}));
         },
         5},
        {"rank 2 of 3 x 2",
         [] {
             return ctrl::rank_exact(QM({{1, 0}, {0, 1}, {1, 1}}));
         },
         20},
        {"dense det",
         [] {
             return ctrl::det_exact(QM({{2, 1}, {1, 3}}));
         },
         9},
        {"triangular det",
         [] {
             return ctrl::det_exact(QM({{2, 1}, {0, 3}}));
         },
         9},
        {"singular det",
         [] {
             return ctrl::det_exact(QM({{1, 2}, {2, 4}}));
         },
         9},
        {"det with a zero column",
         [] {
             return ctrl::det_exact(QM({{0, 1}, {0, 2}}));
         },
         3},
        // 4 additions, the 4 x 5 system and 8 for the symmetric part.
        {"2 x 2 Lyapunov",
         [] {
             return ctrl::lyapunov_solve(QM({{-1, 2}, {0, -3}}), QM({{1, 0}, {0, 1}}), kTrue);
         },
         166},
        {"diagonal Lyapunov",
         [] {
             return ctrl::lyapunov_solve(QM({{-1, 0}, {0, -3}}), QM({{1, 0}, {0, 1}}), kTrue);
         },
         166},
        // Eigenvalues 1 and -1: column 1 of the Kronecker system depends on
        // column 0 (its equation (0, 1) has the coefficient 1 - 1).
        {"singular Lyapunov",
         [] {
             return ctrl::lyapunov_solve(QM({{1, 0}, {0, -1}}), QM({{1, 0}, {0, 1}}), kTrue);
         },
         16 + (3 + 2) + 3 * 11},
    };
    for (const auto& c : cases) {
        const std::uint64_t before = kz::WorkBudget::used();
        const PyResult r = c.run();
        EXPECT_EQ(kz::WorkBudget::used() - before, c.units) << c.what << ": " << show(r);
    }
}

TEST(ExactKernels, ManyThreadsAtOnceGiveTheSameResults) {
    FractionCases gen;
    std::vector<std::function<PyResult()>> runs;
    // Runtime values count their references without atomics, so no value is
    // shared between threads: each run builds its own from plain numbers.
    for (int trial = 0; trial < 12; ++trial) {
        const std::size_t n = 2 + trial % 4;
        const std::vector<std::vector<double>> a = gen.matrix(n, n, 2 + trial % 2);
        const std::vector<std::vector<double>> b = gen.matrix(n, 1, 2);
        // The lambdas capture the vectors of doubles by copy and convert them when they run.
        // Capturing a finished matrix instead would let several threads change one reference count
        // at once.
        runs.push_back([a, b] { return ctrl::solve_exact(fractions_of(a), fractions_of(b), kTrue); });
        runs.push_back([a] { return ctrl::det_exact(fractions_of(a)); });
        runs.push_back([a] { return ctrl::char_poly(fractions_of(a)); });
        runs.push_back([a, n] {
            const PyValue q = ctrl::scaled_identity(I(static_cast<std::int64_t>(n)), Q(1)).value();
            return ctrl::lyapunov_solve(fractions_of(a), q, kTrue);
        });
    }
    std::vector<std::string> expected;
    // The expected texts come from one pass on this thread before any other starts, so they are
    // the results without concurrency.
    for (const auto& run : runs) expected.push_back(show(run()));
    // Threads that start, compute and end while others compute.
    std::vector<std::string> got(runs.size() * 8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Thread t writes slots t * 48 to t * 48 + 47 and no others, so no lock is needed. The
            // strings are read after all joins, and slot k is compared with the expected text k %
            // 48.
            for (std::size_t k = 0; k < runs.size(); ++k) got[t * runs.size() + k] = show(runs[k]());
        });
    for (auto& thread : threads) thread.join();
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expected[k % runs.size()]) << k;
}

// ---- Continuous Lyapunov equation and stability ------------------------------------

// A^T S + S A + Q, which is zero for the exact solution of a symmetric Q.
PyValue lyapunov_residual(const PyValue& a, const PyValue& s, const PyValue& q) {
    // Each step takes value() without a check, so the three matrices must be square, not empty and
    // of one size. Given Fractions the residual is exact; in floats, rounding would leave small
    // remainders, and all_zero would reject them.
    const PyValue at_s = ctrl::mat_mul(ctrl::mat_transpose(a).value(), s).value();
    const PyValue s_a = ctrl::mat_mul(s, a).value();
    return ctrl::mat_add(ctrl::mat_add(at_s, s_a).value(), q).value();
}

TEST(Lyapunov, SolvesExactlyOrInFloats) {
    // For 1 x 1 the equation is 2as + q = 0, so s = -q / (2a): a = -1 and q = 1 give 1/2, and a =
    // -4 and q = 2 give 0.25. A zero coefficient leaves no solution, which surfaces as the refusal
    // of the linear solve.
    struct Case {
        PyResult got;
        std::string expected;
    } cases[] = {
        {ctrl::lyapunov_solve(QM({{-1}}), QM({{1}}), kTrue), "[[Fraction(1, 2)]]"},
        {ctrl::lyapunov_solve(FM({{-4.0}}), FM({{2.0}}), kFalse), "[[0.25]]"},
        {ctrl::lyapunov_solve(QM({{0}}), QM({{1}}), kTrue), singular()},
        {ctrl::lyapunov_solve(QM({{0, 1}, {-2, -3}}), QM({{1, 0}, {0, 1}}), kTrue),
         "[[Fraction(5, 4), Fraction(1, 4)], [Fraction(1, 4), Fraction(1, 4)]]"},
        {ctrl::lyapunov_solve(FM({{0.0, 1.0}, {-2.0, -3.0}}), FM({{1.0, 0.0}, {0.0, 1.0}}), kFalse),
         "[[1.25, 0.25], [0.25, 0.25]]"},
        // With exact false every coefficient is a Float, even for Int input.
        {ctrl::lyapunov_solve(IM({{-1}}), IM({{1}}), kFalse), "[[0.5]]"},
        // Eigenvalues +-i sum to zero: the system is singular.
        {ctrl::lyapunov_solve(QM({{0, 1}, {-1, 0}}), QM({{1, 0}, {0, 1}}), kTrue), singular()},
        {ctrl::lyapunov_solve(L({}), L({}), kTrue), "Index"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(c.got), c.expected);
}

TEST(Lyapunov, FloatEquationsMatchTheGenericPathBitForBit) {
    // All-Float matrices take the native path; the same matrices with one
    // integral entry held as an Int take the generic one: the same bits, the
    // same refusals and the same work charges.
    std::uint64_t seed = 99;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
    };
    for (int trial = 0; trial < 24; ++trial) {
        const std::size_t n = 1 + trial % 6;
        std::vector<std::vector<double>> x(n, std::vector<double>(n)), w(n, std::vector<double>(n));
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                x[i][j] = next() * std::pow(10.0, 3 * next());
                w[i][j] = next();
            }
        // Int 0 and Int -2 equal their doubles, so the swap below changes the kind and not the
        // value. Every fourth trial takes zero, which tests that both paths treat a zero
        // coefficient alike. For n = 1 that makes the equation singular, and the refusals are
        // compared.
        x[0][0] = trial % 4 == 3 ? 0.0 : -2.0;  // integral, so that an Int can stand for it
        // The generic matrix is a separate build from the same numbers, and the fast call makes
        // its own with FM(x). The edit therefore cannot take the fast call off the native path.
        PyValue generic = FM(x);
        generic.items()[0].items()[0] = I(static_cast<std::int64_t>(x[0][0]));
        const std::uint64_t start = kz::WorkBudget::used();
        const std::string fast = show(ctrl::lyapunov_solve(FM(x), FM(w), kFalse));
        const std::uint64_t middle = kz::WorkBudget::used();
        const std::string slow = show(ctrl::lyapunov_solve(generic, FM(w), kFalse));
        EXPECT_EQ(fast, slow) << "trial " << trial;
        EXPECT_EQ(middle - start, kz::WorkBudget::used() - middle) << "trial " << trial;
    }
}

TEST(Lyapunov, NonSymmetricQGivesTheSymmetricSolution) {
    const PyValue a = QM({{-1, 2}, {0, -3}});
    // The off-diagonal entries 2 and 0 of Q average to 1, so the solution belongs to {{1, 1}, {1,
    // 1}}. That is the matrix the residual below is formed with, not the Q passed in.
    auto s = ctrl::lyapunov_solve(a, QM({{1, 2}, {0, 1}}), kTrue);
    ASSERT_TRUE(s.ok()) << show(s);
    const auto& rows = s.value().items();
    EXPECT_TRUE(kz::value_eq(rows[0].items()[1], rows[1].items()[0]));
    // It solves the equation for the symmetric part of Q.
    EXPECT_TRUE(all_zero(lyapunov_residual(a, s.value(), QM({{1, 1}, {1, 1}}))));
}

TEST(Lyapunov, SixBySixFromFloatsIsExact) {
    std::vector<std::vector<double>> rows(6, std::vector<double>(6));
    for (int i = 0; i < 6; ++i) {
        // Off-diagonal entries stay below 0.037 * 5 + 0.0013 * 6 = 0.1928 in size, so five of them
        // add up to less than 1. The diagonal set afterwards is -1.3 or lower, which by
        // Gershgorin's theorem puts all eigenvalues in the left half plane.
        for (int j = 0; j < 6; ++j) rows[i][j] = 0.037 * ((i * 7 + j * 13) % 11 - 5) + 0.0013 * (i + 1);
        rows[i][i] = -1.3 - 0.7 * i;
    }
    const PyValue a = ctrl::to_fraction_matrix(FM(rows)).value();
    const PyValue q = ctrl::scaled_identity(I(6), Q(1)).value();
    // Stability comes first because it guarantees a unique solution: no two eigenvalues with
    // negative real parts can add up to zero, the case in which the system is singular.
    ASSERT_EQ(show(ctrl::is_stable_matrix(a)), "True");
    auto s = ctrl::lyapunov_solve(a, q, kTrue);
    ASSERT_TRUE(s.ok()) << show(s);
    // The kind is checked apart from the residual, since value equality alone would also accept an
    // entry that had turned into an equal Int or Float.
    for (const PyValue& row : s.value().items())
        for (const PyValue& x : row.items()) EXPECT_TRUE(x.is(kz::Kind::Fraction));
    EXPECT_TRUE(all_zero(lyapunov_residual(a, s.value(), q)));
}

TEST(Stability, LargestRealPartMustBeBelowZero) {
    // The table keeps the matrix rather than the result, so that a failure can print the input
    // next to the answer. An eigenvalue on the imaginary axis counts as not stable: {{0}} and the
    // rotation with eigenvalues +-i both give False.
    struct Case {
        PyValue a;
        std::string expected;
    } cases[] = {
        {IM({{-1}}), "True"},
        {IM({{0}}), "False"},
        {IM({{1}}), "False"},
        {IM({{0, 1}, {-2, -3}}), "True"},
        {IM({{1, 0}, {0, -1}}), "False"},
        {FM({{-0.5, 10.0}, {-10.0, -0.5}}), "True"},
        {FM({{0.0, 1.0}, {-1.0, 0.0}}), "False"},
        // An oscillator beside a stable pole: the Routh test on float
        // coefficients [1, 3, 0.01, 0.03] would call it stable.
        {FM({{0.0, 0.1, 0.0}, {-0.1, 0.0, 0.0}, {0.0, 0.0, -3.0}}), "False"},
        // Eigenvalues +-j beside -1e-6 +- j: the computed roots of the
        // cluster all come out with real part -5e-7.
        {FM({{0.0, 1.0, 0.0, 0.0}, {-1.0, 0.0, 0.0, 0.0}, {0.0, 0.0, -1e-6, 1.0}, {0.0, 0.0, -1.0, -1e-6}}), "False"},
        {FM({{-1e-6, 1.0, 0.0, 0.0}, {-1.0, -1e-6, 0.0, 0.0}, {0.0, 0.0, -2e-6, 1.0}, {0.0, 0.0, -1.0, -2e-6}}),
         "True"},
        {L({}), "Index"},
        {FM({{kNaN}}), "Value(\"cannot convert NaN to integer ratio\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(ctrl::is_stable_matrix(c.a)), c.expected) << kz::value_repr(c.a);
}

// ---- Characteristic polynomial and transfer function -------------------------------------

TEST(CharPoly, FaddeevLeVerrierCoefficientsAndMatrices) {
    EXPECT_EQ(show(ctrl::char_poly(IM({{5}}))), "([1, -5.0], [[[1]]])");
    EXPECT_EQ(show(ctrl::char_poly(QM({{0, 1}, {-2, -3}}))),
              "([Fraction(1, 1), Fraction(3, 1), Fraction(2, 1)], "
              "[[[Fraction(1, 1), Fraction(0, 1)], [Fraction(0, 1), Fraction(1, 1)]], "
              "[[Fraction(3, 1), Fraction(1, 1)], [Fraction(-2, 1), Fraction(0, 1)]]])");
    EXPECT_EQ(show(ctrl::char_poly(FM({{0.0, 0.0}, {0.0, 0.0}}))),
              "([1.0, -0.0, -0.0], [[[1.0, 0.0], [0.0, 1.0]], [[0.0, 0.0], [0.0, 0.0]]])");
    EXPECT_EQ(show(ctrl::char_poly(L({}))), "Index");
    // det(sI - A) for a 3 x 3 Fraction matrix: s^3 - 6 s^2 + 11 s - 6 for
    // eigenvalues 1, 2 and 3 of an upper triangular matrix.
    auto c = ctrl::char_poly(QM({{1, 4, -2}, {0, 2, 7}, {0, 0, 3}}));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(kz::value_repr(c.value().items()[0]),
              "[Fraction(1, 1), Fraction(-6, 1), Fraction(11, 1), Fraction(-6, 1)]");
}

TEST(CharPoly, TransferFunctionKeepsLeadingZeros) {
    // The numerator is D det(sI - A) + C adj(sI - A) B. Here that is 7(s - 3) + 5 * 2 = 7s - 11.
    // With D = 0 the leading coefficients vanish but stay in the list, so the numerator is as long
    // as the denominator.
    EXPECT_EQ(show(ctrl::ss_to_tf_fl(IM({{3}}), L({I(2)}), L({I(5)}), I(7))), "([7, -11.0], [1, -3.0])");
    EXPECT_EQ(show(ctrl::ss_to_tf_fl(QM({{0, 1}, {-2, -3}}), L({I(0), I(1)}), L({I(1), I(0)}), I(0))),
              "([Fraction(0, 1), Fraction(0, 1), Fraction(1, 1)], "
              "[Fraction(1, 1), Fraction(3, 1), Fraction(2, 1)])");
    EXPECT_EQ(show(ctrl::ss_to_tf_fl(FM({{0.0, 1.0}, {-2.0, -3.0}}), L({F(0.0), F(1.0)}), L({F(1.0), F(1.0)}), F(2.0))),
              "([2.0, 7.0, 5.0], [1.0, 3.0, 2.0])");
}

// ---- Canonical form, controllability and pole placement -------------------------------------

TEST(CanonicalForm, RealisationsInFloats) {
    // Both polynomials are divided by the leading coefficient of the denominator, and D is split
    // off first. For (2s^2 + 1) / (s^2 + 3s + 2), D = 2 and C = [0 - 2 * 3, 1 - 2 * 2] = [-6, -3].
    // Zeros in front of the denominator are dropped; if nothing else is there the result is
    // ZeroDivision, and a constant denominator leaves no state and gives Index.
    struct Case {
        PyValue num, den;
        std::string expected;
    } cases[] = {
        {L({I(1), I(3)}), L({I(1), I(3), I(2)}), "([[-3.0, -2.0], [1.0, 0.0]], [1.0, 0.0], [1.0, 3.0], 0.0)"},
        {L({I(2), I(0), I(1)}), L({I(1), I(3), I(2)}), "([[-3.0, -2.0], [1.0, 0.0]], [1.0, 0.0], [-6.0, -3.0], 2.0)"},
        {L({I(1)}), L({I(2), I(4)}), "([[-2.0]], [1.0], [0.5], 0.0)"},
        {L({I(0), I(0), I(5)}), L({I(0), I(1), I(1)}), "([[-1.0]], [1.0], [5.0], 0.0)"},
        {L({Q(1, 2)}), L({Q(1), Q(0), Q(0), Q(-1)}),
         "([[-0.0, -0.0, 1.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0]], [1.0, 0.0, 0.0], [0.0, 0.0, 0.5], 0.0)"},
        {L({I(1)}), L({I(0), I(0)}), "ZeroDivision"},
        {L({I(1)}), L({I(3)}), "Index"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(ctrl::controllable_canonical_form(c.num, c.den)), c.expected);
}

TEST(CanonicalForm, RealisationReproducesTheTransferFunction) {
    // The coefficients and their halves are exact in binary, so the round trip can be compared as
    // text. The denominator comes back divided by its leading 2, and the numerator is padded with
    // a zero to the same length.
    const PyValue num = L({F(0.5), F(-1.0), F(2.0)});
    const PyValue den = L({F(2.0), F(1.0), F(4.0), F(6.0)});
    auto abcd = ctrl::controllable_canonical_form(num, den);
    ASSERT_TRUE(abcd.ok());
    const auto& parts = abcd.value().items();
    auto tf = ctrl::ss_to_tf_fl(parts[0], parts[1], parts[2], parts[3]);
    ASSERT_TRUE(tf.ok());
    EXPECT_EQ(kz::value_repr(tf.value()), "([0.0, 0.25, -0.5, 1.0], [1.0, 0.5, 2.0, 3.0])");
}

TEST(Controllability, ColumnsArePowersOfATimesB) {
    // For the 3 x 3 case, b = (1, 1, 1), A b = (3, 1, 2) and A A b = (5, 1, 4) are the columns,
    // which read across give the rows shown. Int input stays Int throughout. A vector b shorter
    // than A fails with Index.
    EXPECT_EQ(show(ctrl::controllability_matrix(IM({{4}}), L({I(3)}))), "[[3]]");
    EXPECT_EQ(show(ctrl::controllability_matrix(IM({{0, 1}, {0, 0}}), L({I(0), I(1)}))), "[[0, 1], [1, 0]]");
    EXPECT_EQ(show(ctrl::controllability_matrix(IM({{1, 2, 0}, {0, 1, 0}, {0, 0, 2}}), L({I(1), I(1), I(1)}))),
              "[[1, 3, 5], [1, 1, 1], [1, 2, 4]]");
    EXPECT_EQ(show(ctrl::controllability_matrix(IM({{0, 1}, {0, 0}}), L({I(1)}))), "Index");
}

TEST(Ackermann, PlacesPolesExactlyAndRefusesInOrder) {
    // Two poles at zero, used with b = (0, 1), which makes it controllable, and with b = (1, 0),
    // where A b is zero and the controllability matrix has rank 1.
    const PyValue double_integrator = IM({{0, 1}, {0, 0}});
    const std::string degree = "Value(\"the desired characteristic polynomial must have degree n\")";
    const std::string leading = "Value(\"the desired polynomial's leading coefficient must not be zero\")";
    const std::string uncontrollable = "Value(\"(A, B) is not controllable: the poles cannot all be placed\")";
    // For {{1, 2}, {3, 4}} and b = (1, 0), the closed loop has trace 5 - k1 and determinant 4(1 -
    // k1) - 3(2 - k2). Matching s^2 + 2s + 5 needs a trace of -2, so k1 = 7, and a determinant of
    // 5, so k2 = 35/3. Scaling the polynomial by 2 leaves the gain alone.
    struct Case {
        PyValue a, b, alpha;
        std::string expected;
    } cases[] = {
        {double_integrator, L({I(0), I(1)}), L({I(1), I(3), I(2)}), "[Fraction(2, 1), Fraction(3, 1)]"},
        {double_integrator, L({I(0), I(1)}), L({I(2), I(6), I(4)}), "[Fraction(2, 1), Fraction(3, 1)]"},
        {IM({{1, 2}, {3, 4}}), L({I(1), I(0)}), L({I(1), I(2), I(5)}), "[Fraction(7, 1), Fraction(35, 3)]"},
        {double_integrator, L({F(0.0), F(0.5)}), L({F(1.0), F(0.5), F(0.0625)}), "[Fraction(1, 8), Fraction(1, 1)]"},
        // The degree is checked before controllability.
        {double_integrator, L({I(1), I(0)}), L({I(1), I(2)}), degree},
        {double_integrator, L({I(1), I(0)}), L({I(1), I(2), I(3), I(4)}), degree},
        {double_integrator, L({I(0), I(1)}), L({I(0), I(1), I(2)}), leading},
        {double_integrator, L({I(1), I(0)}), L({I(1), I(3), I(2)}), uncontrollable},
        // A value that is no Fraction fails before any refusal.
        {double_integrator, L({I(0), I(1)}), L({PyValue::none()}),
         "Type(\"argument should be a string or a Rational instance\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(ctrl::ackermann_gain(c.a, c.b, c.alpha)), c.expected);
}

TEST(Ackermann, ClosedLoopHasTheDesiredPolynomial) {
    const PyValue a = QM({{1, 2, 0}, {0, -1, 1}, {3, 0, 2}});
    const PyValue b = L({Q(0), Q(1), Q(1)});
    // (s + 1)(s + 2)(s + 3), given with leading coefficient 2.
    auto k = ctrl::ackermann_gain(a, b, L({I(2), I(12), I(22), I(12)}));
    ASSERT_TRUE(k.ok()) << show(k);
    std::vector<PyValue> closed;
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<PyValue> row;
        for (std::size_t j = 0; j < 3; ++j) {
            // Forms A - b k entry by entry, with b a column and k a row. All terms are Fractions,
            // so the characteristic polynomial can be compared exactly and not just within a
            // tolerance.
            const PyValue bk = kz::value_mul(b.items()[i], k.value().items()[j]).value();
            row.push_back(kz::value_sub(a.items()[i].items()[j], bk).value());
        }
        closed.push_back(L(std::move(row)));
    }
    auto c = ctrl::char_poly(L(std::move(closed)));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(kz::value_repr(c.value().items()[0]),
              "[Fraction(1, 1), Fraction(6, 1), Fraction(11, 1), Fraction(6, 1)]");
}

// ---- Matrix exponential and chopping ------------------------------------------------------

TEST(MatrixExponential, KnownExponentials) {
    EXPECT_EQ(show(ctrl::expm_scaling_squaring(FM({{0.0, 0.0}, {0.0, 0.0}}))), "[[1.0, 0.0], [0.0, 1.0]]");
    // Nilpotent: the second term is zero and the squaring is exact.
    EXPECT_EQ(show(ctrl::expm_scaling_squaring(FM({{0.0, 1.0}, {0.0, 0.0}}))), "[[1.0, 1.0], [0.0, 1.0]]");
    EXPECT_EQ(show(ctrl::expm_scaling_squaring(FM({{0.0, 0.5}, {0.0, 0.0}}))), "[[1.0, 0.5], [0.0, 1.0]]");
    // Ints and Fractions come out as Floats.
    EXPECT_EQ(show(ctrl::expm_scaling_squaring(L({L({Q(0), I(3)}), L({I(0), I(0)})}))), "[[1.0, 3.0], [0.0, 1.0]]");

    // The exponential of a diagonal matrix is the exponential of each diagonal entry, which gives
    // a reference for sizes from 1e-10 to 40. The case with -40 and 40 puts a tiny and a huge
    // result into one matrix.
    struct Case {
        std::vector<double> diagonal;
    } cases[] = {{{1.0}}, {{0.5}}, {{0.5000001}}, {{-1.0, 2.0, 0.25}}, {{-40.0, 40.0}}, {{1e-10}}};
    for (const auto& c : cases) {
        const std::size_t n = c.diagonal.size();
        std::vector<PyValue> rows;
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<PyValue> row;
            for (std::size_t j = 0; j < n; ++j) row.push_back(F(i == j ? c.diagonal[i] : 0.0));
            rows.push_back(L(std::move(row)));
        }
        auto e = ctrl::expm_scaling_squaring(L(std::move(rows)));
        ASSERT_TRUE(e.ok()) << show(e);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                const PyValue x = e.value().items()[i].items()[j];
                // The kind is asserted before as_float() reads the number. Off the diagonal the
                // result has to be exactly zero, as products and sums of diagonal matrices create
                // nothing there.
                ASSERT_TRUE(x.is(kz::Kind::Float));
                if (i != j) {
                    EXPECT_EQ(x.as_float(), 0.0);
                } else {
                    const double want = std::exp(c.diagonal[i]);
                    // The tolerance scales with the expected value. exp(-40) is about 4e-18, so a
                    // fixed 1e-13 would accept any tiny number in its place.
                    EXPECT_NEAR(x.as_float(), want, 1e-13 * want) << c.diagonal[i];
                }
            }
        }
    }
}

TEST(MatrixExponential, RotationMatchesCosineAndSine) {
    // The exponential of {{0, t}, {-t, 0}} is {{cos t, sin t}, {-sin t, cos t}}, here with t = 3.
    // These entries are at most 1 in size, so an absolute tolerance is enough.
    auto e = ctrl::expm_scaling_squaring(FM({{0.0, 3.0}, {-3.0, 0.0}}));
    ASSERT_TRUE(e.ok());
    const auto& r = e.value().items();
    EXPECT_NEAR(r[0].items()[0].as_float(), std::cos(3.0), 1e-14);
    EXPECT_NEAR(r[0].items()[1].as_float(), std::sin(3.0), 1e-14);
    EXPECT_NEAR(r[1].items()[0].as_float(), -std::sin(3.0), 1e-14);
    EXPECT_NEAR(r[1].items()[1].as_float(), std::cos(3.0), 1e-14);
}

TEST(MatrixExponential, NonFiniteNormIsRefusedNotLoopedOn) {
    // The expected text is put together from the constant in the header, so the message can be
    // reworded there without a change here. The finite case is refused as well because 1e308 +
    // 1e308 is above the largest double and the row sum becomes infinite.
    const std::string refused = std::string("Value(\"") + ctrl::kExpmNormNotFinite + "\")";
    EXPECT_EQ(show(ctrl::expm_scaling_squaring(FM({{kInf}}))), refused);
    EXPECT_EQ(show(ctrl::expm_scaling_squaring(FM({{1.0, 0.0}, {0.0, -kInf}}))), refused);
    EXPECT_EQ(show(ctrl::expm_scaling_squaring(FM({{kNaN, 0.0}, {0.0, 1.0}}))), refused);
    // Finite entries whose row sum overflows.
    EXPECT_EQ(show(ctrl::expm_scaling_squaring(FM({{1e308, 1e308}, {0.0, 0.0}}))), refused);
    // An empty matrix is refused with the same error kind, but its message is not fixed by this
    // test.
    EXPECT_EQ(ctrl::expm_scaling_squaring(L({})).error().kind, kz::ErrorKind::Value);
}

TEST(Chop, ThresholdIsRelativeToTheLargestMagnitude) {
    // The threshold is 1e-11 times the largest magnitude, and an entry equal to it is chopped, as
    // the second case shows. For 1e-20 and 2e-20 it is 2e-31, so both stay. When all entries are
    // zero the threshold is zero too, and they come out as Float 0.0 whatever their kind or sign.
    const PyValue tol = F(1e-11);
    struct Case {
        PyValue values;
        std::string expected;
    } cases[] = {
        {L({F(1.0), F(1e-12), F(-2e-12)}), "[1.0, 0.0, 0.0]"},
        {L({F(1.0), F(1e-11)}), "[1.0, 0.0]"},
        {L({F(1e-20), F(2e-20)}), "[1e-20, 2e-20]"},
        {L({L({F(1.0), F(0.0)}), L({F(1e-12), F(1e-12)})}), "[[1.0, 0.0], [0.0, 0.0]]"},
        {L({}), "[]"},
        {L({L({I(0), Q(0)}), L({F(-0.0), F(0.0)})}), "[[0.0, 0.0], [0.0, 0.0]]"},
        // Kept entries are the values that came in; chopped ones are 0.0.
        {L({Q(1, 3), I(5), PyValue::from_complex(0.0, 1e-12)}), "[Fraction(1, 3), 5, 0.0]"},
        // Rows and vector entries may be mixed; each item by its own kind.
        {L({L({F(2.0), F(1e-15)}), F(3.0), F(1e-13)}), "[[2.0, 0.0], 3.0, 0.0]"},
        {L({T({F(1.0)})}), "Type(\"unsupported operand for abs\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(ctrl::chop_small(c.values, tol)), c.expected);
}

TEST(Chop, TidyMatrixChopsThenRounds) {
    // The largest entry is 2.0, so the threshold is 2e-11 and 1e-13 becomes 0.0, while
    // 1.0000000000001 is kept and then rounded to 1.0. The negative zero comes out as 0.0.
    EXPECT_EQ(show(ctrl::tidy_matrix(FM({{1.0000000000001, 1e-13}, {-0.0, 2.0}}))), "[[1.0, 0.0], [0.0, 2.0]]");
    // 0.1 + 0.2 is 0.30000000000000004 as a double and rounds to 0.3. The small negative entry
    // prints as 0.0 and not -0.0, since chopping replaces it before the rounding could keep its
    // sign.
    EXPECT_EQ(show(ctrl::tidy_matrix(FM({{0.1 + 0.2, -1e-12}, {1e-11, 1.0}}))), "[[0.3, 0.0], [0.0, 1.0]]");
}

}  // namespace

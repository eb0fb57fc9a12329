// The exact matrix toolkit: matrices as Lists of row Lists of runtime
// numbers and vectors as plain Lists, with their arithmetic, exact
// elimination, characteristic polynomials, canonical forms, pole placement,
// the matrix exponential and the continuous Lyapunov equation.
//
// The results are those of the value runtime's generic arithmetic, so one
// routine is exact on Fraction entries and floating point on Floats; a caller
// that wants exact results converts with to_fraction_matrix first and back
// with to_floats. No function checks shapes (the procedures validate their
// matrices first), none changes the values it is given, and every + - * / <
// and <= counts against the calling thread's WorkBudget. A refusal is a
// Value error whose message is the user's sentence; every other runtime error
// is passed up unchanged.
//
// Methods. Systems of Floats and of mixed numbers: Gauss-Jordan elimination
// with partial pivoting, one text for native doubles and runtime values.
// Matrices of Fractions: FLINT's integer kernels on the rows scaled to
// integers (fraction-free and multimodular elimination for ranks and
// determinants, p-adic lifting or fraction-free LU for solves: J. D. Dixon,
// Exact solution of linear equations using p-adic expansions, Numer. Math. 40
// (1982); E. H. Bareiss, Sylvester's identity and multistep integer-preserving
// Gaussian elimination, Math. Comp. 22 (1968)), charged the work units of the
// elimination on fractions when it meets no zero. Characteristic polynomials:
// the Faddeev-LeVerrier recurrence (D. K. Faddeev and V. N. Faddeeva,
// Computational Methods of Linear Algebra, 1963). Pole placement: Ackermann's
// formula on the controllability matrix (J. Ackermann, Der Entwurf linearer
// Regelungssysteme im Zustandsraum, Regelungstechnik 20 (1972)), in fractions.
// The continuous Lyapunov equation: its Kronecker-sum system (R. A. Horn and
// C. R. Johnson, Topics in Matrix Analysis, 1991, ch. 4), exact on the
// symmetric unknowns. The matrix exponential: scaling and squaring of a
// truncated Taylor series (C. Moler and C. Van Loan, Nineteen dubious ways to
// compute the exponential of a matrix, SIAM Review 45, 2003).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kz/py.h"

namespace ctrl {

// ---- Matrix values and elementwise operations ---------------------------------

// The same shape with every entry a Fraction: a matrix when M[0] is a List,
// else a vector. Entries are converted in row-major order.
kz::PyResult to_fraction_matrix(const kz::PyValue& m);
// The same nesting of new Lists with every leaf a Float; only Lists are
// containers, any other value is a leaf for float().
kz::PyResult to_floats(const kz::PyValue& x);
// The n x n matrix with c on the diagonal and 0 * c elsewhere.
kz::PyResult scaled_identity(const kz::PyValue& n, const kz::PyValue& c);
// T[j][i] = M[i][j], len(M[0]) rows.
kz::PyResult mat_transpose(const kz::PyValue& m);
// A B over the first len(B) columns of A.
kz::PyResult mat_mul(const kz::PyValue& a, const kz::PyValue& b);
// c * entry for every entry of M (the scalar is the left operand).
kz::PyResult mat_scale(const kz::PyValue& m, const kz::PyValue& c);
// Entry sums over the overlap of the two shapes.
kz::PyResult mat_add(const kz::PyValue& a, const kz::PyValue& b);
// One sum of products per row of M, rows and v paired up to the shorter.
kz::PyResult mat_vec(const kz::PyValue& m, const kz::PyValue& v);
// M[0][0] + M[1][1] + ..., starting from Int 0.
kz::PyResult mat_trace(const kz::PyValue& m);
// The largest absolute row sum; of equal sums the first.
kz::PyResult mat_norm_inf(const kz::PyValue& m);

// ---- Exact rank, determinant and linear solve ----------------------------------

// The rank by elimination with exact zero tests and the first nonzero pivot.
kz::PyResult rank_exact(const kz::PyValue& a);
// The determinant by the same elimination, in the entries' kind.
kz::PyResult det_exact(const kz::PyValue& a);
// The solution of A x = b by Gauss-Jordan elimination with partial pivoting;
// b is a vector, or a matrix of right-hand sides when b[0] is a List. A zero
// pivot (exactly zero when `exact` is truthy, else small relative to the
// largest entry of A) refuses with "the matrix is singular".
kz::PyResult solve_exact(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& exact);

// ---- Continuous Lyapunov equation and stability ---------------------------------

// The symmetric part of the P that solves A^T P + P A + Q = 0, from the
// n^2 x n^2 Kronecker system solved with solve_exact.
kz::PyResult lyapunov_solve(const kz::PyValue& a, const kz::PyValue& q, const kz::PyValue& exact);
// The symmetric part of the P that solves A^T P A - P + Q = 0 for square
// matrices A and Q of Fractions, exactly, on the integer kernels: the same
// fractions, refusal and work units as the n^2 x n^2 system (I - A^T (x)
// A^T) vec(P) = vec(Q) solved with solve_exact; nullopt for other entries
// (or no rows), which are left to that system.
std::optional<kz::PyResult> discrete_lyapunov_fractions(const kz::PyValue& a, const kz::PyValue& q);
// Bool: whether every eigenvalue of A has a strictly negative real part,
// by the Routh test on A's exact characteristic polynomial.
kz::PyResult is_stable_matrix(const kz::PyValue& a);

// ---- Characteristic polynomial and transfer function -----------------------------

// The Tuple (c, Ms): det(sI - A) as a monic coefficient list, highest power
// first, and the n Faddeev-LeVerrier matrices whose weighted sum is the
// adjugate of sI - A.
kz::PyResult char_poly(const kz::PyValue& a);
// The coefficient list of char_poly alone, with its work units; on Fraction
// entries by FLINT's characteristic polynomial of the integer matrix.
kz::PyResult char_poly_coefficients(const kz::PyValue& a);
// The Tuple (num, den) of C (sI - A)^-1 B + D, each with n + 1 coefficients.
kz::PyResult ss_to_tf_fl(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& c, const kz::PyValue& d);

// ---- Canonical form, controllability and pole placement ---------------------------

// The Tuple (A, B, C, D) of the controllable canonical realisation of
// num/den, all in Floats.
kz::PyResult controllable_canonical_form(const kz::PyValue& num, const kz::PyValue& den);
// [B, AB, ..., A^(n-1) B] with those vectors as its columns.
kz::PyResult controllability_matrix(const kz::PyValue& a, const kz::PyValue& b);
// The exact gain K (a List of Fractions) for which A - B K has the
// characteristic polynomial alpha, by Ackermann's formula. A pair whose
// controllability matrix is singular is refused with kNotControllable.
kz::PyResult ackermann_gain(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& alpha);
inline constexpr const char* kNotControllable = "(A, B) is not controllable: the poles cannot all be placed";

// ---- Matrix exponential and chopping ---------------------------------------------

// e^M in Floats by scaling and squaring around a truncated Taylor series.
// A matrix whose infinity norm is not finite is refused with
// kExpmNormNotFinite.
kz::PyResult expm_scaling_squaring(const kz::PyValue& m);
inline constexpr const char* kExpmNormNotFinite = "the matrix exponential needs a matrix of finite norm";
// A copy of a vector or matrix in which every entry of magnitude at most
// tol times the largest magnitude is the Float 0.0.
kz::PyResult chop_small(const kz::PyValue& values, const kz::PyValue& tol);
// The state-transition matrix made ready for output: clean_output of
// chop_small(M, 1e-11).
kz::PyResult tidy_matrix(const kz::PyValue& m);

// ---- Building and element access -------------------------------------------------

// The rows x cols matrix (a List of row Lists) whose entry (i, j) is
// entry(i, j), a PyResult; entries are made row by row and the first error
// is returned.
template <class Entry>
kz::PyResult build_matrix(std::int64_t rows, std::int64_t cols, Entry&& entry) {
    std::vector<kz::PyValue> out;
    out.reserve(static_cast<std::size_t>(rows > 0 ? rows : 0));
    for (std::int64_t i = 0; i < rows; ++i) {
        std::vector<kz::PyValue> row;
        row.reserve(static_cast<std::size_t>(cols > 0 ? cols : 0));
        for (std::int64_t j = 0; j < cols; ++j) {
            KZ_TRY(kz::PyValue x, entry(i, j));
            row.push_back(std::move(x));
        }
        out.push_back(kz::new_list(std::move(row)));
    }
    return kz::new_list(std::move(out));
}

// x[i] through the runtime's item access (Index when out of range).
inline kz::PyResult item_at(const kz::PyValue& x, std::int64_t i) {
    return kz::value_getitem(x, kz::PyValue::from_int(i));
}
// x[i][j].
inline kz::PyResult item_at(const kz::PyValue& x, std::int64_t i, std::int64_t j) {
    KZ_TRY(kz::PyValue row, item_at(x, i));
    return item_at(row, j);
}
// len(x) as a native count.
kz::Result<std::int64_t> length_of(const kz::PyValue& x);

}  // namespace ctrl

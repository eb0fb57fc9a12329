// The shared routines of the optimal-control and estimation procedures: the
// positive-definiteness test of weight matrices and Lyapunov solutions, the
// discrete Lyapunov equation, the input checks and closed-loop poles of a
// single-input regulator problem, and the continuous Riccati equation by
// Newton-Kleinman iteration.
//
// Like the matrix toolkit they compute with the value runtime's generic
// arithmetic, so they are exact on Fraction entries and floating point on
// Floats, never change their arguments, and return refusals as Value errors
// whose message is the user's sentence.
#pragma once

#include <cstdint>

#include "kz/py.h"

namespace ctrl {

// ---- Positive definiteness and the discrete Lyapunov equation ------------------

// Bool: whether every leading principal minor of the square matrix M is
// greater than 0 (Sylvester's criterion). All n minors are computed before
// the verdict; symmetry is not tested; an empty matrix is positive definite.
kz::PyResult is_positive_definite(const kz::PyValue& m);

// The symmetric part of the P that solves A^T P A - P + Q = 0, from the
// n^2 x n^2 system (I - A^T (x) A^T) vec(P) = vec(Q) solved with
// solve_exact. `exact` (tested for truth) makes the coefficients exact
// Fractions and the singularity test exact; otherwise they are Floats.
// A singular system refuses with "the matrix is singular".
kz::PyResult discrete_lyapunov_solve(const kz::PyValue& a, const kz::PyValue& q, const kz::PyValue& exact);

// ---- Single-input regulator problems --------------------------------------------

// The Tuple (A, B, Q, R) validated in this order: A square of order 1 to 6
// and B of n entries, Q square of at most 6 x 6, Q of A's order, Q
// symmetric, Q positive definite (exactly), R positive. Matrices come back
// with Float entries and R as a Float.
kz::PyResult check_lqr_inputs(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& q, const kz::PyValue& r);

// Refuses with "(A, B) must be controllable" unless the controllability
// matrix of the n x n A and the column B, both of Fractions, has rank n.
kz::Status require_controllable(const kz::PyValue& a_exact, const kz::PyValue& b_exact, std::int64_t n);

// The n x n matrix A - B K (B a column, K a row): entries A[i][j] - B[i] K[j].
kz::PyResult closed_loop_matrix(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& k, std::int64_t n);

// The eigenvalues of A - B K (B a column, K a row) as coeffs_roots gives the
// roots of its characteristic polynomial: real ones as Floats, complex ones
// in conjugate pairs, rounded to 12 significant digits, sorted.
kz::PyResult closed_loop_poles(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& k);

// The Tuple (P, K) of the stabilising solution of
// A^T P + P A - P B R^-1 B^T P + Q = 0 and the gain K = R^-1 B^T P, both in
// unrounded Floats. The iteration starts from the exact Ackermann gain that
// places the closed-loop poles at -c, ..., -(c + n - 1), c = ceil(1 +
// ||A||_inf), and solves one Float Lyapunov equation per pass, at most 200
// passes, stopping when the largest change of the gain is at most 1e-15
// times max(1, the largest gain) or has stopped shrinking below 1e-5 times
// that scale, then once more from the last gain. A result whose closed loop
// is not stable (exact Routh test), or a pass that refuses, makes the passes
// run again from a gain taken from the Hamiltonian's stable invariant
// subspace. Refusals: "(A, B) must be controllable"; "the matrix is
// singular" or "the Riccati iteration found no stabilising solution" when
// neither start reaches the stabilising solution.
kz::PyResult newton_kleinman(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& q, const kz::PyValue& r);

// The Tuple (P, K) of the solution of the discrete algebraic Riccati
// equation P = A^T P A - A^T P B (R + B^T P B)^-1 B^T P A + Q and its gain
// K = (R + B^T P B)^-1 B^T P A, both in unrounded Floats, by Hewer's
// iteration. It starts from the exact deadbeat gain (every pole of A - B K
// at 0) and solves one Float discrete Lyapunov equation per pass, passes 0
// to 200 at most, stopping after a pass other than the first when the
// largest change of the gain is at most 1e-15 times max(1, the largest
// gain); then the cost of the last gain and its update are returned. When
// the passes end at the limit instead, the gain is first refined by passes
// whose solves run in double-double precision. An uncontrollable pair
// refuses with "(A, B) must be controllable".
kz::PyResult hewer_iteration(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& q, const kz::PyValue& r);

}  // namespace ctrl

// The shared routines of the optimal-control and estimation procedures: the
// positive-definiteness test of weight matrices and Lyapunov solutions, the
// discrete Lyapunov equation, the input checks and closed-loop poles of a
// single-input regulator problem, and the continuous and discrete Riccati
// equations by Kleinman's and Hewer's iterations.
//
// Like the matrix toolkit the checks compute with the value runtime's
// generic arithmetic, so they are exact on Fraction entries and floating
// point on Floats; the Riccati passes run on native doubles. None changes
// its arguments, and refusals are Value errors whose message is the user's
// sentence.
//
// Methods. Positive definiteness: Sylvester's criterion on the leading minors,
// for Floats by fraction-free elimination on integers (E. H. Bareiss,
// Sylvester's identity and multistep integer-preserving Gaussian elimination,
// Math. Comp. 22 (1968)). The discrete Lyapunov equation: its Kronecker system
// in the n^2 entries of P, solved by the matrix toolkit. The Riccati
// equations: a starting gain from a structured solve, the stable deflating
// subspace of the extended pencil by an ordered generalized Schur (QZ) form
// (W. F. Arnold and A. J. Laub, Generalized eigenproblem algorithms and
// software for algebraic Riccati equations, Proc. IEEE 72 (1984)), the stable
// invariant subspace of the Hamiltonian by an ordered Schur form (A. J. Laub,
// A Schur method for solving algebraic Riccati equations, IEEE Trans. Automat.
// Control 24 (1979)), or for the discrete equation the structure-preserving
// doubling iteration (W.-W. Lin and S.-F. Xu, Convergence analysis of
// structure-preserving doubling algorithms for Riccati-type matrix equations,
// SIAM J. Matrix Anal. Appl. 28 (2006)); or an exact gain placing the
// closed-loop poles (Ackermann's formula). From it, Kleinman's Newton passes
// (D. L. Kleinman, On an iterative technique for Riccati equation
// computations, IEEE Trans. Automat. Control 13 (1968)) or Hewer's passes (G.
// A. Hewer, An iterative technique for the computation of the steady state
// gains for the discrete optimal regulator, IEEE Trans. Automat. Control 16
// (1971)), each one Lyapunov or Stein equation of the closed loop solved by
// substitution in its complex Schur form (R. H. Bartels and G. W. Stewart,
// Solution of the matrix equation AX + XB = C, Comm. ACM 15 (1972)) and
// corrected at most twice by the solutions for its residual accumulated in
// double-double arithmetic (T. J. Dekker, A floating-point technique for
// extending the available precision, Numer. Math. 18 (1971)). The problem runs
// in balanced state coordinates scaled by powers of two, so that both ways are
// exact (as in B. N. Parlett and C. Reinsch, Balancing a matrix for
// calculation of eigenvalues and eigenvectors, Numer. Math. 13 (1969)).
// Controllability and, where the float verdict is unsure, the stability of the
// final closed loop are decided exactly (Bareiss rank; Routh or Schur-Cohn
// test).
#pragma once

#include <cstdint>

#include "kz/py.h"

namespace ctrl {

// ---- Positive definiteness and the discrete Lyapunov equation ------------------

// Bool: whether every leading principal minor of the square matrix M is
// greater than 0 (Sylvester's criterion). All n minors are computed before
// the verdict; symmetry is not tested; an empty matrix is positive definite.
kz::PyResult is_positive_definite(const kz::PyValue& m);

// Whether every leading principal minor of the square matrix M, its
// numbers taken at their exact values, is greater than 0: the verdict of
// is_positive_definite on the Fractions of M. For Floats it runs on
// integers (each double is an integer times a power of two).
kz::Result<bool> has_positive_leading_minors(const kz::PyValue& m);

// The symmetric part of the P that solves A^T P A - P + Q = 0, from the
// n^2 x n^2 system (I - A^T (x) A^T) vec(P) = vec(Q) solved with
// solve_exact. `exact` (tested for truth) makes the coefficients exact
// Fractions and the singularity test exact; otherwise they are Floats.
// A singular system refuses with "the matrix is singular". Fraction
// matrices under the exact test get the same answer, refusal and work units
// from discrete_lyapunov_fractions (integer kernels, symmetric unknowns).
kz::PyResult discrete_lyapunov_solve(const kz::PyValue& a, const kz::PyValue& q, const kz::PyValue& exact);

// ---- Single-input regulator problems --------------------------------------------

// The Tuple (A, B, Q, R) validated in this order: A square of order 1 to 6
// and B of n entries, Q square of at most 6 x 6, Q of A's order, Q
// symmetric, Q positive definite (exactly), R positive. Matrices come back
// with Float entries and R as a Float.
kz::PyResult check_lqr_inputs(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& q, const kz::PyValue& r);

// Whether the controllability matrix [B, A B, ..., A^(n-1) B] of the n x n
// A and the column B, at the exact values of their entries, has rank n.
// For Floats it runs on integers (each double is an integer times a power
// of two); other numbers go through exact Fractions.
kz::Result<bool> is_controllable_pair(const kz::PyValue& a, const kz::PyValue& b);
// Refuses with "(A, B) must be controllable" unless is_controllable_pair.
kz::Status require_controllable(const kz::PyValue& a, const kz::PyValue& b);

// The n x n matrix A - B K (B a column, K a row): entries A[i][j] - B[i] K[j].
kz::PyResult closed_loop_matrix(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& k, std::int64_t n);

// The eigenvalues of A - B K (B a column, K a row) as coeffs_roots gives the
// roots of its characteristic polynomial: real ones as Floats, complex ones
// in conjugate pairs, rounded to 12 significant digits, sorted.
kz::PyResult closed_loop_poles(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& k);

// The Tuple (P, K) of the stabilising solution of
// A^T P + P A - P B R^-1 B^T P + Q = 0 and the gain K = R^-1 B^T P, both in
// unrounded Floats, by Kleinman's Newton passes: each pass solves one
// Lyapunov equation for the closed loop of the current gain, on native
// doubles in n^3 from that loop's Schur form, refined with a residual in
// double-double. The passes start from the gain of the deflating subspace
// of the extended pencil [[A, 0, B], [-Q, -A^T, 0], [0, B^T, R]] - s diag(I,
// I, 0) (an ordered generalized Schur form); when that start fails, or its
// passes end at a solution whose closed loop is not stable, they start again
// from the Hamiltonian's stable invariant subspace, then from the exact
// Ackermann gain that places the poles at -c, ..., -(c + n - 1), c = ceil(1
// + ||A||_inf).
// Weights far from 1 are first both divided by one power of two c (the
// gain of (Q, c R) is that of (Q / c, R)): to weights of one size for an
// expensive input (R |B|^2 above |Q|), to an R near 1 for a cheap one; c
// stays 1 within 2^64. At most 200 passes, stopping when the largest change of the gain is at most 1e-15 times the
// largest gain or has stopped shrinking below 1e-5 times that scale, then
// once more from the last gain. Refusals: "(A, B) must be controllable";
// kBeyondFloatRange when no start reaches the stabilising solution (which
// exists for a controllable pair and a positive definite Q) within the
// float range.
kz::PyResult newton_kleinman(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& q, const kz::PyValue& r);

// The Tuple (P, K) of the stabilising solution of the discrete algebraic
// Riccati equation P = A^T P A - A^T P B (R + B^T P B)^-1 B^T P A + Q and its
// gain K = (R + B^T P B)^-1 B^T P A, both in unrounded Floats, by Hewer's
// passes: each pass solves one discrete Lyapunov equation for the closed
// loop of the current gain, as newton_kleinman's passes do. They start from
// the gain of the structure-preserving doubling iteration, and when that
// fails or does not end at the stabilising solution, from the deflating
// subspace of the extended symplectic pencil, then from the exact deadbeat
// gain (every pole of A - B K at 0). Passes 0 to 200 at most, stopping after
// a pass other than the first by the rules of newton_kleinman; then the cost
// of the last gain and its update are returned. Refusals as newton_kleinman's.
kz::PyResult hewer_iteration(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& q, const kz::PyValue& r);

// Both solvers remember the last few solves of each thread (the second run
// of a checked call repeats the first one's result and work units); this
// forgets them, so that the next call runs as a first one (for timing).
void forget_riccati_solves();

}  // namespace ctrl

// Internal to the Riccati module: the single-input continuous and discrete
// algebraic Riccati equations on native doubles. A starting gain from a
// structured solve (the deflating subspace of the extended pencil by an
// ordered generalized Schur form, or the Hamiltonian's stable invariant
// subspace; the structure-preserving doubling iteration for the discrete
// equation), then Kleinman's and Hewer's passes, each pass
// one Lyapunov or Stein equation of its closed loop solved in n^3 from that
// loop's Schur form and refined once or twice with a residual accumulated in
// double-double precision, and the float test of whether the final closed
// loop is stable, which says when it cannot tell.
#pragma once

#include <Eigen/Dense>
#include <complex>
#include <cstdint>
#include <optional>
#include <vector>

#include "kz/py.h"

namespace ctrl::detail {

// The problems have order 1 to 6; the Hamiltonian is twice that.
inline constexpr int kMaxDense = 12;
using Mat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxDense, kMaxDense>;
using Vec = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxDense, 1>;
using CMat = Eigen::Matrix<std::complex<double>, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxDense, kMaxDense>;

// A single-input regulator problem: A (n x n), the input column B, the
// state weight Q and the input weight R.
struct RegulatorData {
    Mat a;
    Vec b;
    Mat q;
    double r = 1.0;
    int n() const { return static_cast<int>(a.rows()); }
};

// The data of (A, B, Q, R) given as runtime values (square A and Q of one
// order, B of that length, every entry a number); nullopt otherwise.
std::optional<RegulatorData> read_regulator(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& q,
                                            const kz::PyValue& r);

kz::PyValue matrix_value(const Mat& m);
kz::PyValue vector_value(const Vec& v);
std::optional<Vec> read_vector(const kz::PyValue& v);

// Whether every entry is finite.
bool all_finite(const Mat& m);

// The Floats of a list as integers times one power of two: entry i is
// out[i] 2^shift exactly. nullopt when an entry is not a finite Float.
std::optional<std::vector<mpz_class>> dyadic_integers(const std::vector<kz::PyValue>& xs, long& shift);

// The problem in the state coordinates x = D z, D = diag(s): A -> D^-1 A D,
// B -> D^-1 B, Q -> D Q D; its solution is D P D and its gain K D. The
// scales are powers of two, so that both ways are exact.
RegulatorData scaled_problem(const RegulatorData& d, const Vec& s);

// The scales that balance the problem's Hamiltonian [[A, -G], [-Q, -A^T]]
// (G = B B^T / R, after the scaling of P that gives G and Q one size) by
// the state coordinates alone: powers of two that bring the entries each
// state's scale makes larger and those it makes smaller to one size, as
// far as that halves no sum by less than 5%. All ones for a problem that
// needs none.
Vec balancing_scales(const RegulatorData& d);

// The two Riccati equations.
enum class Equation { Continuous, Discrete };

// The Riccati solution of a gain: P = the cost of the gain K (the solution
// of the Lyapunov equation (A - B K)^T P + P (A - B K) + Q + R K^T K = 0, or
// of the Stein equation (A - B K)^T P (A - B K) - P + Q + R K^T K = 0) and the
// gain that P implies (R^-1 B^T P, or (R + B^T P B)^-1 B^T P A).
struct CostAndGain {
    Mat p;
    Vec k;
};

// How a native solve ended: with a result, at an equation that is singular
// for its closed loop (or a Schur iteration that did not converge), or at a
// value beyond the float range.
enum class Failure { None, Singular, NotFinite };

struct Solved {
    Failure failure = Failure::None;
    CostAndGain value;
    bool ok() const { return failure == Failure::None; }
};

// The cost of the gain K and its update, as above. The Lyapunov or Stein
// equation is solved from the complex Schur form of A - B K, then corrected
// by the solutions for its residual, accumulated in double-double with the
// closed loop and the weight formed there too (at most two corrections,
// fewer once one is below the rounding of P). Fails (Singular) when the
// Schur iteration fails, the equation is singular for that closed loop (two
// eigenvalues that sum to exactly 0, or whose product is exactly 1) or its
// solution leaves the float range, and (NotFinite) when the closed loop,
// the weight or the result does. Charges the work units of the solve.
kz::Result<Solved> cost_and_gain(Equation eq, const RegulatorData& d, const Vec& k);

// A starting gain from a structured solve of the whole equation, the
// first (which = 0) or the second (which = 1) of two: for the continuous
// equation the deflating subspace of the extended pencil, then the stable
// invariant subspace of the Hamiltonian [[A, -G], [-Q, -A^T]] (G = B B^T /
// R, with P scaled so that G and Q have one size), both by a complex Schur
// form reordered to put the n eigenvalues of smallest real part first; for
// the discrete one the structure-preserving doubling iteration on (A, G, Q)
// with the same scaling, then the extended pencil, ordered by modulus.
// nullopt when the solve fails or its gain makes A - B K unstable by the
// float test.
kz::Result<std::optional<Vec>> structured_start(Equation eq, const RegulatorData& d, int which);

// The float verdict on the stability of A - B K (every eigenvalue in the
// open left half plane, or strictly inside the unit circle): Unsure when
// an eigenvalue lies within 1e-8 of the loop's size of the boundary, where
// rounding could decide it.
enum class Verdict { Stable, Unstable, Unsure };
Verdict closed_loop_verdict(Equation eq, const RegulatorData& d, const Vec& k);

// The stabilising solution of the equation as the Tuple (P, K) of Floats:
// the controllability of (A, B) decided exactly ("(A, B) must be
// controllable"), then the passes from the first structured start, and
// when that start fails or its passes end at a solution that is not
// stabilising, from the second one, then from `exact_start`, a gain computed
// in exact fractions (a List of numbers). Everything native runs with
// weights far apart in size divided by one power of two (the same gain, P
// scaled back) and in the state coordinates of balancing_scales.
// Continuous passes (Kleinman's) run at most 200 times and may stop after
// the first; discrete ones (Hewer's) at most 201 times and never stop after
// the first. A pass stops them when the largest change of the gain is at
// most 1e-15 times the largest gain, or when that change has stopped
// shrinking once it is below 1e-5 times the same scale (from there on a
// pass only exchanges rounding noise); the result is the cost of the last
// gain and that gain's update. The verdict on the final closed loop is the
// float one, or the exact Routh or Schur-Cohn test of its characteristic
// polynomial when the float one is unsure. A controllable problem with a
// positive definite Q has a stabilising solution, so when every start
// fails (or the scaled weights leave the normal float range) the refusal
// is kBeyondFloatRange.
//
// The last few solves of the thread are remembered by the bits of their
// inputs, so the second run of a checked call repeats the first one's result
// and work units without solving again.
kz::PyResult solve_riccati(Equation eq, const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& q,
                           const kz::PyValue& r,
                           kz::PyResult (*exact_start)(const kz::PyValue& a, const kz::PyValue& b));

}  // namespace ctrl::detail

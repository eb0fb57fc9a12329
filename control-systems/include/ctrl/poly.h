// The polynomial and transfer-function toolkit of the control procedures.
//
// A polynomial is a coefficient list (a List or Tuple of numbers), highest
// power first: [c0, c1, ..., cn] stands for c0*s^n + ... + cn. Every operation
// computes on runtime values with Python's number semantics, one runtime
// operation at a time, so number kinds, the order of operations and the
// runtime's errors (its work limit included) are those of the runtime. No
// operation changes the lists it is given; every result is a new value.
// Refusals are Value errors raised through `require`; every other runtime
// error passes through unchanged. Zeros the toolkit inserts itself are the
// float 0.0.
//
// Methods. All roots of a polynomial of doubles: the Aberth-Ehrlich
// simultaneous iteration (O. Aberth, Iteration methods for finding all zeros
// of a polynomial simultaneously, Math. Comp. 27 (1973); L. W. Ehrlich, A
// modified Newton method for polynomials, Comm. ACM 10 (1967)) in Gauss-Seidel
// sweeps, from start points on the circles of the Newton polygon of the
// coefficients (D. A. Bini, Numerical computation of polynomial zeros by means
// of Aberth's method, Numer. Algorithms 13 (1996)), the variable first scaled
// by a power of two when the coefficients or the roots' sizes call for it. The
// values come in a wide exponent range with Horner's running error bound,
// which stops an approximation once its value is rounding noise (N. J. Higham,
// Accuracy and Stability of Numerical Algorithms, 2nd ed., 2002, ch. 5);
// refinement sweeps and three Newton passes then evaluate by the compensated
// Horner scheme, its exact sums and products by error-free transformations
// with fused multiply-add (S. Graillat, Ph. Langlois and N. Louvet, Algorithms
// for accurate, validated and fast polynomial evaluation, Japan J. Indust.
// Appl. Math. 26 (2009)). Approximations of a multiple root merge into one
// value by Newton's method on the (m-1)-th derivative, kept only where the
// polynomial and its first m - 1 derivatives vanish within their rounding
// bounds; the clean-up then fixes the form, rounding and order of every root
// list shown. Roots of exact polynomials (eigenvalues from an exact
// characteristic polynomial): the square-free factors by Yun's algorithm (D.
// Y. Y. Yun, On square-free decomposition algorithms, SYMSAC 1976), each
// solved by the Aberth iteration in MPFR at doubling precisions until the
// inclusion disks n |g(z_i)| / prod |z_i - z_j| (D. Braess and K. P. Hadeler,
// Simultaneous inclusion of the zeros of a polynomial, Numer. Math. 21 (1973))
// isolate every root within a rounding of a double. Stability of exact
// polynomials: the Routh array (E. J. Routh, A Treatise on the Stability of a
// Given State of Motion, 1877) and the Schur-Cohn reduction (A. Cohn, Ueber
// die Anzahl der Wurzeln einer algebraischen Gleichung in einem Kreise, Math.
// Z. 14 (1922)), in fractions and without a tolerance.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "kz/py.h"

namespace ctrl {

// ---- Coefficient lists and the transfer-function check ----------------------

// Validates and trims a transfer function num/den: each list must hold 1 to
// max_entries finite ints or floats; den must not be zero, num must not be
// zero, den needs degree 1 or more; strict (tested first) asks for a lower
// numerator degree, else proper for one no higher. Returns the tuple
// (num, den) of trimmed float lists.
kz::PyResult check_transfer_function(const kz::PyValue& num, const kz::PyValue& den, const kz::PyValue& proper,
                                     const kz::PyValue& strict, const kz::PyValue& max_entries);

// Every entry through float(), then leading zeros dropped while more than one
// entry remains.
kz::PyResult coeffs_trim(const kz::PyValue& p);
// The tuple (list, count): p trimmed, then its trailing zeros dropped (while
// more than one entry remains) and counted.
kz::PyResult cancel_origin_factors(const kz::PyValue& p);
// n - len(p) float zeros followed by the entries of p; never shortens.
kz::PyResult coeffs_pad(const kz::PyValue& p, const kz::PyValue& n);
// Entry-wise a + b after left padding to the longer length; not trimmed.
kz::PyResult coeffs_add(const kz::PyValue& a, const kz::PyValue& b);
// Entry-wise a - b after left padding (a plus the negation of b); not trimmed.
kz::PyResult coeffs_sub(const kz::PyValue& a, const kz::PyValue& b);
// The product: len(a) + len(b) - 1 entries starting as 0.0; not trimmed.
kz::PyResult coeffs_mul(const kz::PyValue& a, const kz::PyValue& b);
// The lists of a transfer function (a tuple or list of coefficient lists,
// normally (num, den)) with every list multiplied by the one power of two
// 2^-e that brings their largest coefficient magnitude into [0.5, 1). N/D
// and every root are unchanged, as is every result computed from them for
// coefficients of ordinary size, while squared magnitudes and products of
// coefficients stay in the float range for very large or very small ones.
// The lists stay as they are (e = 0) when the scaling would not be exact (a
// coefficient would fall below the normal float range). A Tuple; e is
// stored in *exponent when it is given.
kz::PyResult scaled_pair(const kz::PyValue& tf, int* exponent = nullptr);
// A transfer function (num, den) in the variable t = s / 2^e, for the e that
// brings the problem's frequency scale near 1: the largest pole, or the
// largest zero when every pole is at 0, or the frequency where |N/D| = 1
// when both are monomials. The coefficient of s^j of both lists times
// 2^(e j), then all of them by the one power of two that brings the largest
// into [0.5, 1). Gains, phases and stability verdicts of the scaled pair are
// those of the original at s = 2^e t, and frequencies and points found on it
// are 2^-e times the original's, so that the tolerances of a procedure that
// works on it follow the problem's own scale (the answers for G(s / w0) are
// those for G(s) with the frequencies times w0), while the products and
// powers of its coefficients stay in the float range. Otherwise (e = 0, or
// a coefficient that would fall below the normal range) the pair as
// scaled_pair leaves it. The runtime's Overflow error when a nonzero
// coefficient of the result lies below 2^-480 times the largest of its list
// (frequencies
// spread further than one scale holds, where the squares of the
// coefficients underflow). A
// Tuple; e is stored in *exponent when it is given.
kz::PyResult balanced_pair(const kz::PyValue& tf, int* exponent = nullptr);
// k times every entry.
kz::PyResult coeffs_scale(const kz::PyValue& p, const kz::PyValue& k);
// The derivative; [0.0] for an empty or constant list.
kz::PyResult coeffs_derivative(const kz::PyValue& p);
// p(x) by Horner's rule, the accumulator starting as 0*x.
kz::PyResult horner(const kz::PyValue& p, const kz::PyValue& x);

// ---- Values over a wide exponent range ---------------------------------------------

// A complex value (re + j im) * 2^exp.
struct WideComplex {
    double re = 0.0;
    double im = 0.0;
    long exp = 0;
    bool is_zero() const { return re == 0.0 && im == 0.0; }
};
// A real value m * 2^exp, m not negative.
struct WideReal {
    double m = 0.0;
    long exp = 0;
};
// x * 2^e exactly, or 0 or an infinity when the result leaves the double range.
double times_pow2(double x, long e);
// re + j im in wide form.
WideComplex wide_of(double re, double im);
// p(x) by Horner's rule on float coefficients at a complex point, the
// accumulator starting as 0 * x: operation for operation the runtime's
// horner on a Complex point, with its charges to the work budget, while the
// parts stay within 2^-480 .. 2^480; beyond, powers of two move into the
// exponent, so no value overflows or underflows on the way.
kz::Result<WideComplex> wide_horner(std::span<const double> p, const WideComplex& x);
// u / v by Smith's method on the parts (one work unit), which cannot
// overflow on the way. ZeroDivision for a zero v.
kz::Result<WideComplex> wide_divide(const WideComplex& u, const WideComplex& v);
// w as a double complex: it leaves the double range only where w does.
std::pair<double, double> wide_to_double(const WideComplex& w);
// |w| (the runtime's modulus of the parts).
kz::Result<WideReal> wide_abs(const WideComplex& w);
// a < b; false when either is NaN.
bool wide_less(const WideReal& a, const WideReal& b);
// The running error bound of Horner's rule for p at x as wide_horner
// evaluates it: the computed value lies within this distance of the true
// value of p at x, the distance measured as |re| + |im|. Near a root the
// computed values are rounding noise of about this size, so a smaller value
// does not tell the point from a root.
WideReal horner_error_bound(std::span<const double> p, const WideComplex& x);
// Whether |v.re| + |v.im| is at most `bound`: v cannot be told from zero.
bool within_rounding(const WideComplex& v, const WideReal& bound);
// p(x) by the compensated Horner sum, as accurate as the plain sum computed
// in twice the precision, where its sums stay in the ordinary range; else
// the plain wide sum. No work charge.
WideComplex compensated_value(std::span<const double> p, const WideComplex& x);

// ---- Polynomial roots -----------------------------------------------------------

// Every root of a real polynomial by the Aberth-Ehrlich iteration with
// Gauss-Seidel sweeps from start points on the circles of the Newton
// polygon, Newton polishing and cluster refinement: Complex values for the
// roots found by iteration, then a Float 0.0 for every exact root at zero.
// As many values as the degree of the trimmed list. An approximation stops
// once p there is within the running error bound of Horner's sum (its
// correction would be below the rounding level of its own evaluation), and
// the sweeps end when all have stopped or after 600; approximations whose
// rounding level lies above the spacing of the doubles near them (close or
// ill-conditioned roots) go on in a few sweeps on the compensated sum. Roots
// far from 1 in size are found on the polynomial in 2^e t for a power of two
// that brings the largest near 1, and scaled back exactly.
kz::PyResult aberth_roots(const kz::PyValue& coeffs);
// The cluster refinement of aberth_roots: a is the monic coefficient list of
// degree n >= 2, roots its n approximations. Approximations close together
// for their size become m copies of one value only when a and its first
// m - 1 derivatives vanish at that value to within their rounding bounds,
// so that a polynomial within rounding of a has a root of multiplicity m
// there; a cluster and its mirror image (its conjugates) merge whole or not
// at all, and the members of a cluster that does not merge take part only
// in smaller clusters of a smaller reach.
kz::PyResult refine_clustered_roots(const kz::PyValue& a, const kz::PyValue& roots);
// The cleaned roots: clean_roots(aberth_roots(coeffs), 1e-9).
kz::PyResult coeffs_roots(const kz::PyValue& coeffs);
// The cleaned roots, in the form coeffs_roots gives them, of a polynomial
// with exact coefficients (Ints and Fractions, a Float as its exact binary
// value; highest power first): the roots of that polynomial itself, not of
// its coefficients rounded to doubles, each the double nearest to it and a
// multiple root repeated exactly. The square-free factors of the exact
// polynomial are rooted by the Aberth iteration in MPFR at the precision
// that isolates every root well inside a unit of rounding of a double.
kz::PyResult exact_coeffs_roots(const kz::PyValue& coeffs);
// aberth_roots remembers the last few runs of its iteration on each thread
// (the same coefficients from the same start points repeat a run exactly, as
// the second run of a checked call does), and exact_coeffs_roots the factors
// and isolated roots of its last few polynomials; this forgets both, so that
// the next call runs as a first one (for timing).
void forget_root_runs();
// The part of forget_root_runs that forgets exact_coeffs_roots' runs.
void forget_exact_root_runs();

// ---- Root clean-up ----------------------------------------------------------------

// Real roots as floats, complex roots in exact conjugate pairs, every part
// rounded to 12 significant digits, ascending by (real, imaginary). Whether
// a root is real or on the imaginary axis is judged relative to its own
// modulus; no root is made zero.
kz::PyResult clean_roots(const kz::PyValue& roots, const kz::PyValue& tol);
// The tuple (re, im) of complex(z), as floats.
kz::PyResult root_sort_key(const kz::PyValue& z);
// The tuple (z.real, z.imag) by attribute.
kz::PyResult root_pair_key(const kz::PyValue& z);
// A one-argument Function value: index i -> abs(complex(list[i]) - point).
// The list and the point are captured when it is made.
kz::PyValue root_distance_key(const kz::PyValue& list, const kz::PyValue& point);

// ---- Routh-Hurwitz test -------------------------------------------------------------

// The first column of the Routh array of the trimmed float coefficients, as
// exact fractions, top row first and without sign normalisation: degree + 1
// entries, or fewer when a row starts with zero before it is divided by (the
// column then ends with that zero).
kz::PyResult routh_first_column(const kz::PyValue& coeffs);
// Whether every root lies in the open left half plane, by the Routh array in
// exact fractions of the trimmed float coefficients. A Bool.
kz::PyResult is_hurwitz(const kz::PyValue& coeffs);
// The same test on the coefficients as they are, leading zeros dropped:
// Fractions stay exact. A characteristic polynomial computed in fractions
// is judged without rounding its coefficients to floats, which can move a
// root on the imaginary axis into the left half plane.
kz::PyResult is_hurwitz_exact(const kz::PyValue& coeffs);
// The stable / not-stable verdict on a continuous-time polynomial (a
// characteristic polynomial or a denominator, highest power first, of
// floats or fractions): true when every root lies in the open left half
// plane, by the exact test is_hurwitz_exact, never by the signs of rounded
// roots. Errors of the test pass through.
kz::Result<bool> continuous_stable(const kz::PyValue& coeffs);

// ---- Schur-Cohn test ------------------------------------------------------------------

// How the Schur-Cohn reduction of a polynomial ends: every root strictly
// inside the unit circle; a step with |last| > |leading| (a root outside);
// or a step with |last| = |leading| (a root on the circle, or the test
// cannot tell).
enum class SchurVerdict { Inside, Outside, Singular };
// The reduction of the coefficients as they are (highest power first, the
// first one nonzero), in their own arithmetic: exact for Fractions.
kz::Result<SchurVerdict> schur_cohn(std::vector<kz::PyValue> coeffs);
// Whether every root lies strictly inside the unit circle, by the Schur-Cohn
// reduction in exact fractions of the trimmed float coefficients. A Bool.
kz::PyResult is_schur_stable(const kz::PyValue& coeffs);

// ---- Frequency-response polynomials ---------------------------------------------------

// The tuple (re, im) of trimmed float lists in w: Re P(jw) and Im P(jw).
kz::PyResult jw_parts(const kz::PyValue& p);
// |P(jw)|^2 as a float list in w (not trimmed).
kz::PyResult jw_mag2(const kz::PyValue& p);
// The tuple (re, im) of float lists in w (not trimmed): the real and
// imaginary parts of num(jw) * conj(den(jw)), Re N Re D + Im N Im D and
// Im N Re D - Re N Im D. Their signs are those of Re and Im of
// num(jw) / den(jw).
kz::PyResult jw_times_conjugate(const kz::PyValue& num, const kz::PyValue& den);
// num(s) / den(s), refused when |den(s)| is not above 1e-300.
kz::PyResult eval_tf_at(const kz::PyValue& num, const kz::PyValue& den, const kz::PyValue& s);

// ---- Crossings ----------------------------------------------------------------------------

// The positive real roots of p, polished on the real axis, ascending; a
// repeated root is refused.
kz::PyResult positive_crossings(const kz::PyValue& p, const kz::PyValue& tol);
// The positive frequencies at which num(jw)/den(jw) is a negative real number.
kz::PyResult phase_crossovers(const kz::PyValue& num, const kz::PyValue& den);
// The peak of |top(jw)| / |bottom(jw)| over w = 0 and the positive
// stationary points of |top(jw)|^2 / |bottom(jw)|^2, in that order, a later
// candidate taking the peak only when strictly higher: the tuple (peak, w).
// bottom must have no root on the imaginary axis.
kz::PyResult magnitude_peak(const kz::PyValue& top, const kz::PyValue& bottom);

// ---- Root-locus angle helpers --------------------------------------------------------------

// The phase of a number in degrees, in (-180, 180].
kz::PyResult phase_deg(const kz::PyValue& z);
// An angle in degrees brought into (-180, 180].
kz::PyResult wrap_angle_deg(const kz::PyValue& a);
// wrap(180 + sum of phases of s0 - a over A - sum of phases of s0 - b over B).
kz::PyResult locus_angle(const kz::PyValue& s0, const kz::PyValue& added, const kz::PyValue& subtracted);
// The one member of R with a positive imaginary part, or a refusal naming `what`.
kz::PyResult pick_complex_pair(const kz::PyValue& roots, const kz::PyValue& what);
// The ints of range(start, stop, step) as a List.
kz::PyResult int_range_list(std::int64_t start, std::int64_t stop, std::int64_t step);

}  // namespace ctrl

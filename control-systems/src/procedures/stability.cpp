// Stability tests: Routh-Hurwitz, stable gain range, Jury, pole stability,
// Nyquist, stability margins and the sensitivity peak.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/poly.h"
#include "group.h"
#include "kz/pyfrac.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

constexpr const char* kDegreeOneOrMore = "give a polynomial of degree 1 or more";

// The point j w on the imaginary axis.
PyResult jw(const PyValue& w) {
    const PyValue parts[] = {F(0.0), w};
    return kz::complex_new(parts);
}

// The number of sign changes down a column of non-zero numbers.
kz::Result<std::int64_t> sign_changes(const std::vector<PyValue>& column) {
    std::int64_t changes = 0;
    for (std::size_t k = 0; k + 1 < column.size(); ++k) {
        KZ_TRY(bool p, kz::value_lt(I(0), column[k]));
        KZ_TRY(bool q, kz::value_lt(I(0), column[k + 1]));
        if (p != q) ++changes;
    }
    return changes;
}

// Whether z lies off the imaginary axis: 1e-9 max(1, |z|) < |Re z|.
kz::Result<bool> off_axis(const PyValue& root) {
    KZ_TRY(PyValue z, to_complex(root));
    KZ_TRY(PyValue modulus, kz::value_abs(z));
    KZ_TRY(PyValue scale, max_of(F(1.0), modulus));
    KZ_TRY(PyValue reach, kz::value_mul(F(1e-9), scale));
    KZ_TRY(PyValue re, kz::value_real(z));
    KZ_TRY(PyValue re_abs, kz::value_abs(re));
    return kz::value_lt(reach, re_abs);
}

// The Routh first column of p when the array is regular (complete, with no
// zero in its first column), else None.
PyResult regular_routh_column(const PyValue& p) {
    KZ_TRY(PyValue trimmed, coeffs_trim(p));
    KZ_TRY(PyValue column, routh_first_column(trimmed));
    if (column.items().size() != trimmed.items().size()) return PyValue::none();
    for (const PyValue& e : column.items())
        if (is_zero(e)) return PyValue::none();
    return column;
}

// The number of roots of p in the open right half plane: the exact count of
// sign changes of a regular Routh array, and only in the array's special
// cases the signs of the computed roots, which the callers have already kept
// off the imaginary axis.
kz::Result<std::int64_t> right_half_plane_count(const PyValue& p, const PyValue& roots) {
    KZ_TRY(PyValue column, regular_routh_column(p));
    if (!column.is(kz::Kind::None)) return sign_changes(column.items());
    std::int64_t count = 0;
    for (const PyValue& r : roots.items()) {
        KZ_TRY(PyValue re, kz::value_real(r));
        KZ_TRY(bool right, kz::value_lt(I(0), re));
        if (right) ++count;
    }
    return count;
}

// ---- Routh-Hurwitz test ------------------------------------------------------------

PyResult compute_ctrl_routh_hurwitz(const PyValue& coefficients_in) {
    KZ_TRY(PyValue checked, check_number_list(coefficients_in, S("coefficients"), I(2), I(12)));
    KZ_TRY(PyValue c, coeffs_trim(checked));
    KZ_CHECK(require(c.items().size() >= 2, kDegreeOneOrMore));
    KZ_TRY(PyValue column, routh_first_column(c));
    KZ_CHECK(require(column.items().size() == c.items().size(),
                     "a zero appears in the first column of the Routh array (a special case: roots on or symmetric "
                     "about the imaginary axis); this capability does not handle it"));
    for (const PyValue& e : column.items())
        KZ_CHECK(require(!is_zero(e), "a zero appears in the first column of the Routh array (a special case)"));
    KZ_TRY(std::int64_t changes, sign_changes(column.items()));
    std::vector<PyValue> first_column;
    first_column.reserve(column.items().size());
    for (const PyValue& e : column.items()) {
        KZ_TRY(PyValue x, kz::value_float(e));
        KZ_TRY(PyValue rounded, round12(x));
        first_column.push_back(std::move(rounded));
    }
    return make_dict({{"first_column", kz::new_list(std::move(first_column))},
                      {"rhp_roots", I(changes)},
                      {"stable", PyValue::from_bool(changes == 0)}});
}

// ---- Stable gain range -------------------------------------------------------------

PyResult compute_ctrl_stable_gain_range(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue checked, checked_tf(num_in, den_in, true));
    // Poles far from 1 in size are handled in the variable s / 2^shift, where
    // the products of the crossing polynomial stay in range; the gains are
    // the same, the crossing frequency is scaled back.
    int shift = 0;
    KZ_TRY(PyValue tf, balanced_pair(checked, &shift));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));

    // Critical gains as pairs (K, w), w = 0.0 for a closed-loop root at s = 0.
    std::vector<PyValue> candidates;
    KZ_TRY(PyValue n0, item(num, -1));
    if (!is_zero(n0)) {
        KZ_TRY(PyValue d0, item(den, -1));
        KZ_TRY(PyValue minus_d0, kz::value_neg(d0));
        KZ_TRY(PyValue k0, kz::value_truediv(minus_d0, n0));
        KZ_TRY(bool positive, kz::value_lt(I(0), k0));
        if (positive) candidates.push_back(kz::new_tuple({k0, F(0.0)}));
    }

    // A root at j w needs D(jw) and N(jw) to be real multiples of each other:
    // Im(D(jw) conj N(jw)) = Im D Re N - Re D Im N = 0.
    KZ_TRY(PyValue parts, jw_times_conjugate(den, num));
    KZ_TRY(PyValue crossing, coeffs_trim(parts.items()[1]));
    KZ_TRY(PyValue ws, positive_crossings(crossing, F(1e-7)));
    for (const PyValue& w : ws.items()) {
        KZ_TRY(PyValue s, jw(w));
        KZ_TRY(PyValue nw, horner(num, s));
        KZ_TRY(PyValue dw, horner(den, s));
        KZ_TRY(PyValue nw_abs, kz::value_abs(nw));
        if (is_zero(nw_abs)) continue;
        // The real gain that makes |D(jw) + K N(jw)| smallest,
        // -Re(D conj N) / |N|^2, divided by |N| twice: |N|^2 itself leaves
        // the float range for |N| beyond about 1e154 or below 1e-154, which
        // would lose the crossing or fail.
        KZ_TRY(PyValue nw_conj, kz::call_method(nw, "conjugate", {}));
        KZ_TRY(PyValue direction, kz::value_truediv(nw_conj, nw_abs));
        KZ_TRY(PyValue product, kz::value_mul(dw, direction));
        KZ_TRY(PyValue product_re, kz::value_real(product));
        KZ_TRY(PyValue minus_re, kz::value_neg(product_re));
        KZ_TRY(PyValue k, kz::value_truediv(minus_re, nw_abs));
        KZ_TRY(bool positive, kz::value_lt(I(0), k));
        if (!positive) continue;
        // It is a crossing only when that smallest value is zero, relative to
        // the sizes of the two terms.
        KZ_TRY(PyValue knw, kz::value_mul(k, nw));
        KZ_TRY(PyValue sum, kz::value_add(dw, knw));
        KZ_TRY(PyValue residual, kz::value_abs(sum));
        KZ_TRY(PyValue dw_abs, kz::value_abs(dw));
        KZ_TRY(PyValue knw_abs, kz::value_abs(knw));
        KZ_TRY(PyValue size, kz::value_add(dw_abs, knw_abs));
        KZ_TRY(PyValue limit, kz::value_mul(F(1e-8), size));
        KZ_TRY(bool crosses, kz::value_le(residual, limit));
        if (crosses) candidates.push_back(kz::new_tuple({k, w}));
    }

    // Ascending by gain, then by frequency; of nearly equal gains the first
    // stays, with its frequency.
    const PyValue sorted = kz::new_list(std::move(candidates));
    KZ_CHECK(kz::list_sort(sorted, std::nullopt));
    std::vector<PyValue> kept;
    for (const PyValue& cand : sorted.items()) {
        const PyValue& k = cand.items()[0];
        if (!kept.empty()) {
            KZ_TRY(PyValue gap, kz::value_sub(k, kept.back().items()[0]));
            KZ_TRY(PyValue gap_abs, kz::value_abs(gap));
            KZ_TRY(PyValue limit, kz::value_mul(F(1e-9), k));
            KZ_TRY(bool same, kz::value_le(gap_abs, limit));
            if (same) continue;
        }
        kept.push_back(cand);
    }

    // One test gain inside each interval between neighbouring bounds and one
    // above the last; each interval is judged by the exact Routh test there.
    std::vector<PyValue> bounds = {F(0.0)};
    for (const PyValue& cand : kept) bounds.push_back(cand.items()[0]);
    const std::size_t m = kept.size();
    std::vector<PyValue> tests;
    for (std::size_t i = 0; i < m; ++i) {
        KZ_TRY(PyValue sum, kz::value_add(bounds[i], bounds[i + 1]));
        KZ_TRY(PyValue mid, kz::value_truediv(sum, I(2)));
        tests.push_back(std::move(mid));
    }
    KZ_TRY(PyValue twice, kz::value_mul(I(2), bounds[m]));
    KZ_TRY(PyValue above, kz::value_add(twice, F(1.0)));
    tests.push_back(std::move(above));
    std::vector<std::int64_t> stable;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        KZ_TRY(PyValue scaled, coeffs_scale(num, tests[i]));
        KZ_TRY(PyValue closed, coeffs_add(den, scaled));
        KZ_TRY(PyValue hurwitz, is_hurwitz(closed));
        if (hurwitz.as_bool()) stable.push_back(static_cast<std::int64_t>(i));
    }

    KZ_CHECK(require(!stable.empty(), "the closed loop is unstable for every positive gain"));
    const std::int64_t first = stable.front();
    const std::int64_t last = stable.back();
    std::vector<PyValue> stable_list;
    for (std::int64_t i : stable) stable_list.push_back(I(i));
    KZ_TRY(PyValue consecutive, int_range_list(first, last + 1, 1));
    KZ_CHECK(require(kz::value_eq(kz::new_list(std::move(stable_list)), consecutive),
                     "the stable gains form more than one interval"));
    KZ_CHECK(require(last != static_cast<std::int64_t>(m),
                     "the closed loop is stable for every large gain (no upper limit)"));

    const PyValue& k_min = bounds[static_cast<std::size_t>(first)];
    const PyValue& k_max = bounds[static_cast<std::size_t>(last) + 1];
    const PyValue w_cross = F(times_pow2(kept[static_cast<std::size_t>(last)].items()[1].as_float(), shift));
    KZ_TRY(PyValue result, make_dict({{"K_min", k_min}, {"K_max", k_max}, {"w_cross", w_cross}}));
    return clean_output(result);
}

// ---- Jury test --------------------------------------------------------------------

constexpr const char* kSingularOnCircle =
    "the Jury table is singular (|a_n| = |a_0| at a step): a root lies on the unit circle";
constexpr const char* kSingularElsewhere =
    "the Jury table is singular (|a_n| = |a_0| at a step) although no root lies on the unit circle (roots "
    "symmetric about it): the test cannot decide";

// Whether a root of the exact polynomial lies on the unit circle. The roots
// are those of the exact coefficients, to 12 significant digits; a pair of
// roots r and 1/r off the circle from double coefficients lies much further
// from it than 1e-10.
kz::Result<bool> root_on_unit_circle(const PyValue& exact) {
    KZ_TRY(PyValue roots, exact_coeffs_roots(exact));
    for (const PyValue& r : roots.items()) {
        KZ_TRY(PyValue z, to_complex(r));
        KZ_TRY(PyValue modulus, kz::value_abs(z));
        if (std::fabs(modulus.as_float() - 1.0) <= 1e-10) return true;
    }
    return false;
}

PyResult compute_ctrl_jury_test(const PyValue& coefficients_in) {
    KZ_TRY(PyValue checked, check_number_list(coefficients_in, S("coefficients"), I(2), I(12)));
    KZ_TRY(PyValue p, coeffs_trim(checked));
    KZ_CHECK(require(p.items().size() >= 2, kDegreeOneOrMore));

    // Exact fractions of the floats, the leading one made positive.
    std::vector<PyValue> a;
    a.reserve(p.items().size());
    for (const PyValue& x : p.items()) {
        const PyValue arg[] = {x};
        KZ_TRY(PyValue f, kz::fraction_call(arg));
        a.push_back(std::move(f));
    }
    KZ_TRY(bool negative, kz::value_lt(a[0], I(0)));
    if (negative) {
        for (PyValue& x : a) {
            KZ_TRY(x, kz::value_neg(x));
        }
    }
    const auto n = static_cast<std::int64_t>(a.size()) - 1;

    // P(1) and (-1)^n P(-1).
    KZ_TRY(PyValue p1, kz::builtin_sum(kz::new_list(a), std::nullopt));
    std::vector<PyValue> alternating;
    alternating.reserve(a.size());
    for (std::int64_t i = 0; i <= n; ++i) {
        KZ_TRY(PyValue sign, kz::value_pow(I(-1), I(n - i)));
        KZ_TRY(PyValue term, kz::value_mul(a[static_cast<std::size_t>(i)], sign));
        alternating.push_back(std::move(term));
    }
    KZ_TRY(PyValue p_minus1, kz::builtin_sum(kz::new_list(std::move(alternating)), std::nullopt));
    KZ_TRY(PyValue sign_n, kz::value_pow(I(-1), I(n)));
    KZ_TRY(PyValue pm1, kz::value_mul(sign_n, p_minus1));

    // The three necessary conditions of the table come first: a polynomial
    // that fails one has a root on or outside the unit circle, whatever the
    // reduction would meet later (3z^2 - 10z + 3, with roots 1/3 and 3, has
    // |a_0| = a_n and would otherwise stop as a singular table).
    KZ_TRY(bool p1_positive, kz::value_lt(I(0), p1));
    KZ_TRY(bool pm1_positive, kz::value_lt(I(0), pm1));
    KZ_TRY(PyValue constant_abs, kz::value_abs(a.back()));
    KZ_TRY(bool constant_smaller, kz::value_lt(constant_abs, a.front()));
    const char* condition = nullptr;
    if (!p1_positive)
        condition = "P(1) > 0 fails";
    else if (!pm1_positive)
        condition = "(-1)^n P(-1) > 0 fails";
    else if (!constant_smaller)
        condition = "|a_0| < a_n fails (a_0 the constant term, a_n the leading coefficient)";

    bool stable = false;
    if (!condition) {
        // The Schur-Cohn reduction, which stops at the first step whose last
        // coefficient is not smaller in magnitude than its leading one.
        const PyValue exact = kz::new_list(a);
        KZ_TRY(SchurVerdict verdict, schur_cohn(std::move(a)));
        if (verdict == SchurVerdict::Singular) {
            KZ_TRY(bool on_circle, root_on_unit_circle(exact));
            return kz::value_error(on_circle ? kSingularOnCircle : kSingularElsewhere);
        }
        stable = verdict == SchurVerdict::Inside;
        condition = stable
                        ? "every condition of the table holds"
                        : "a later step of the reduction has |last| > |leading|: a root lies outside the unit circle";
    }

    KZ_TRY(PyValue p1_float, kz::value_float(p1));
    KZ_TRY(PyValue pm1_float, kz::value_float(pm1));
    KZ_TRY(PyValue p1_out, round12(p1_float));
    KZ_TRY(PyValue pm1_out, round12(pm1_float));
    return make_dict({{"stable", PyValue::from_bool(stable)},
                      {"P1", p1_out},
                      {"Pm1", pm1_out},
                      {"condition", kz::new_str(condition)}});
}

// ---- Pole stability ----------------------------------------------------------------

// The class of a system from its poles: unstable with a pole right of the
// imaginary axis or a repeated one on it, marginally stable with simple poles
// on it, else asymptotically stable. A pole is on the axis when
// |Re z| <= 1e-9 max(1, |z|); two poles on it are the same when they lie
// within 1e-7 max(1, |z_p|) of each other.
PyResult pole_stability_class(const PyValue& poles) {
    std::vector<PyValue> on_axis;
    std::vector<PyValue> on_axis_z;
    for (const PyValue& pole : poles.items()) {
        KZ_TRY(PyValue z, to_complex(pole));
        KZ_TRY(PyValue re, kz::value_real(z));
        KZ_TRY(PyValue re_abs, kz::value_abs(re));
        KZ_TRY(PyValue modulus, kz::value_abs(z));
        KZ_TRY(PyValue scale, max_of(F(1.0), modulus));
        KZ_TRY(PyValue reach, kz::value_mul(F(1e-9), scale));
        KZ_TRY(bool on, kz::value_le(re_abs, reach));
        if (on) {
            on_axis.push_back(pole);
            on_axis_z.push_back(z);
        }
    }
    const PyValue on_axis_list = kz::new_list(on_axis);
    for (const PyValue& pole : poles.items()) {
        KZ_TRY(PyValue z, to_complex(pole));
        KZ_TRY(PyValue re, kz::value_real(z));
        KZ_TRY(bool right, kz::value_lt(I(0), re));
        if (!right) continue;
        KZ_TRY(bool listed, kz::value_contains(on_axis_list, pole));
        if (!listed) return S("unstable");
    }
    if (on_axis.empty()) return S("asymptotically stable");
    for (std::size_t i = 0; i < on_axis_z.size(); ++i) {
        KZ_TRY(PyValue zp_abs, kz::value_abs(on_axis_z[i]));
        KZ_TRY(PyValue scale, max_of(F(1.0), zp_abs));
        KZ_TRY(PyValue reach, kz::value_mul(F(1e-7), scale));
        for (std::size_t j = i + 1; j < on_axis_z.size(); ++j) {
            KZ_TRY(PyValue d, kz::value_sub(on_axis_z[i], on_axis_z[j]));
            KZ_TRY(PyValue distance, kz::value_abs(d));
            KZ_TRY(bool same, kz::value_le(distance, reach));
            if (same) return S("unstable");
        }
    }
    return S("marginally stable");
}

PyResult compute_ctrl_pole_stability(const PyValue& den_in) {
    KZ_TRY(PyValue checked, check_number_list(den_in, S("den"), I(2), I(10)));
    KZ_TRY(PyValue p, coeffs_trim(checked));
    KZ_CHECK(require(p.items().size() >= 2, "the polynomial needs degree 1 or more"));
    KZ_TRY(PyValue poles, coeffs_roots(p));

    std::optional<PyValue> largest;
    for (const PyValue& pole : poles.items()) {
        KZ_TRY(PyValue z, to_complex(pole));
        KZ_TRY(PyValue re, kz::value_real(z));
        if (!largest) {
            largest = re;
        } else {
            KZ_TRY(largest, max_of(*largest, re));
        }
    }
    KZ_TRY(PyValue max_real_part, round12(*largest));

    // Asymptotic stability is decided by the exact Routh test of the
    // coefficients, never by the rounded roots; so is instability whenever
    // the Routh array is regular (its sign changes count right-half-plane
    // roots). The poles decide only between marginal stability and
    // instability in the Routh array's special cases, and then never as
    // asymptotically stable.
    PyValue stability;
    KZ_TRY(PyValue hurwitz, is_hurwitz(p));
    if (hurwitz.as_bool()) {
        stability = S("asymptotically stable");
    } else {
        KZ_TRY(PyValue column, regular_routh_column(p));
        if (!column.is(kz::Kind::None)) {
            stability = S("unstable");
        } else {
            KZ_TRY(stability, pole_stability_class(poles));
            if (stability.str() == "asymptotically stable") stability = S("unstable");
        }
    }
    return make_dict({{"poles", poles}, {"max_real_part", max_real_part}, {"stability", stability}});
}

// ---- Nyquist criterion ---------------------------------------------------------------

PyResult compute_ctrl_nyquist(const PyValue& num_in, const PyValue& den_in, const PyValue& k_in) {
    KZ_TRY(PyValue checked, checked_tf(num_in, den_in, true));
    // The poles are counted in the variable s / 2^shift of the loop's own
    // frequency scale: the counts are the same, while the tests of the axis,
    // relative to a floor of 1 there, follow that scale, and the closed
    // loop's coefficients stay in range.
    int shift = 0;
    KZ_TRY(PyValue tf, balanced_pair(checked, &shift));
    if (shift == 0) tf = checked;
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue k, check_finite(k_in, S("K")));
    KZ_CHECK(require(!is_zero(k), "K must not be zero"));

    // A regular Routh array (no zero in its first column) rules out a root
    // on the imaginary axis exactly; only in the array's special cases are
    // the computed roots tested against the axis, so that a pole that is
    // merely small beside the others is never taken for one on the axis.
    KZ_TRY(PyValue open_poles, coeffs_roots(den));
    KZ_TRY(PyValue open_column, regular_routh_column(den));
    if (open_column.is(kz::Kind::None)) {
        for (const PyValue& z : open_poles.items()) {
            KZ_TRY(bool off, off_axis(z));
            KZ_CHECK(require(off,
                             "the open loop has a pole on the imaginary axis (the contour needs an indentation; not "
                             "handled here)"));
        }
    }
    KZ_TRY(PyValue scaled, coeffs_scale(num, k));
    KZ_TRY(PyValue closed, coeffs_add(den, scaled));
    KZ_TRY(PyValue closed_poles, coeffs_roots(closed));
    KZ_TRY(PyValue closed_column, regular_routh_column(closed));
    if (closed_column.is(kz::Kind::None)) {
        for (const PyValue& z : closed_poles.items()) {
            KZ_TRY(bool off, off_axis(z));
            KZ_CHECK(
                require(off, "a closed-loop pole lies on the imaginary axis: the Nyquist curve passes through -1"));
        }
    }

    KZ_TRY(std::int64_t p, right_half_plane_count(den, open_poles));
    KZ_TRY(std::int64_t z, right_half_plane_count(closed, closed_poles));
    KZ_TRY(PyValue stable, is_hurwitz(closed));
    return make_dict({{"P", I(p)}, {"Z", I(z)}, {"N", I(z - p)}, {"stable", stable}});
}

// ---- Stability margins -----------------------------------------------------------------

// Why a margin is infinite, or that both are finite, in words for the
// answer card and the explanation.
constexpr const char* kBothFinite = "|L(jw)| crosses 1 once and the phase crosses -180 degrees once";
constexpr const char* kGainInfinite =
    "the phase never crosses -180 degrees, so no gain brings L(jw) to -1: the gain margin is infinite";
constexpr const char* kPhaseInfinite =
    "|L(jw)| stays below 1 at every frequency, so no phase lag brings L(jw) to -1: the phase margin is infinite";
constexpr const char* kBothInfinite =
    "|L(jw)| stays below 1 at every frequency and the phase never crosses -180 degrees: both margins are infinite";

// Whether the polynomial (in w, highest power first) is negative somewhere
// on w > 0, given that it has no positive root: the sign of its leading
// coefficient. A zero polynomial is not negative.
kz::Result<bool> negative_for_large_w(const PyValue& p) {
    for (const PyValue& c : p.items())
        if (!is_zero(c)) return kz::value_lt(c, I(0));
    return false;
}

// Whether the denominator has a root j w0 with w0 > 0 on the imaginary axis
// (judged as the pole test of the stability procedures: |Re z| <= 1e-9
// max(1, |z|)).
kz::Result<bool> pole_on_positive_axis(const PyValue& den) {
    KZ_TRY(PyValue roots, coeffs_roots(den));
    for (const PyValue& r : roots.items()) {
        KZ_TRY(bool off, off_axis(r));
        KZ_TRY(PyValue z, to_complex(r));
        KZ_TRY(PyValue im, kz::value_imag(z));
        if (!off && !is_zero(im)) return true;
    }
    return false;
}

PyResult compute_ctrl_stability_margins(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue checked, checked_tf(num_in, den_in, true));
    // The loop in the variable s / 2^shift of its own frequency scale: the
    // crossings' tolerances follow that scale, and the squared magnitudes
    // stay in range; the crossover frequencies are scaled back.
    int shift = 0;
    KZ_TRY(PyValue tf, balanced_pair(checked, &shift));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));

    // Gain crossovers: the positive roots of |N(jw)|^2 - |D(jw)|^2.
    KZ_TRY(PyValue n_mag2, jw_mag2(num));
    KZ_TRY(PyValue d_mag2, jw_mag2(den));
    KZ_TRY(PyValue diff, coeffs_sub(n_mag2, d_mag2));
    KZ_TRY(PyValue q, coeffs_trim(diff));
    KZ_TRY(PyValue gc, positive_crossings(q, F(1e-7)));
    KZ_TRY(PyValue pc, phase_crossovers(num, den));

    const std::size_t gains = gc.items().size();
    KZ_CHECK(require(gains <= 1, "the loop needs exactly one gain crossover (|L(jw)| = 1) for this capability"));
    const std::size_t phases = pc.items().size();
    KZ_CHECK(require(phases <= 1, "the loop needs exactly one phase crossover for this capability"));

    // Without a gain crossover |L(jw)| - 1 keeps one sign for w > 0: below
    // 1 the phase margin is infinite (no phase lag reaches -1); at or above
    // 1 everywhere it is not defined.
    if (gains == 0) {
        bool all_zero = true;
        for (const PyValue& c : q.items())
            if (!is_zero(c)) all_zero = false;
        KZ_CHECK(require(!all_zero, "|L(jw)| = 1 at every frequency: the phase margin is not defined"));
        KZ_TRY(bool below, negative_for_large_w(q));
        KZ_CHECK(require(below, "|L(jw)| stays above 1 at every frequency: the phase margin is not defined"));
    }

    // Without a phase crossover the gain margin is infinite, unless L(jw)
    // is real at every frequency: then a pole on the imaginary axis (where
    // the phase jumps) or a stretch of the negative real axis leaves it
    // undefined. Elsewhere phase_crossovers has refused a pole on the axis.
    if (phases == 0) {
        KZ_TRY(PyValue parts, jw_times_conjugate(num, den));
        bool real_everywhere = true;
        for (const PyValue& c : parts.items()[1].items())
            if (!is_zero(c)) real_everywhere = false;
        if (real_everywhere) {
            KZ_TRY(bool axis_pole, pole_on_positive_axis(den));
            KZ_CHECK(require(!axis_pole,
                             "the open loop has a pole on the imaginary axis, where its phase jumps by 180 degrees: "
                             "the gain margin is not defined"));
            // Re(N(jw) conj D(jw)) has the sign of L(jw).
            KZ_TRY(PyValue re_poly, coeffs_trim(parts.items()[0]));
            KZ_TRY(PyValue sign_changes_at, positive_crossings(re_poly, F(1e-7)));
            KZ_TRY(bool negative, negative_for_large_w(re_poly));
            KZ_CHECK(require(!negative && sign_changes_at.items().empty(),
                             "L(jw) is real and negative over a range of frequencies (its phase stays at -180 "
                             "degrees): the gain margin is not defined"));
        }
    }

    const PyValue inf = F(std::numeric_limits<double>::infinity());
    PyValue gm = inf;
    PyValue gm_db = inf;
    PyValue w_pc = PyValue::none();
    if (phases == 1) {
        w_pc = pc.items()[0];
        KZ_TRY(PyValue s_pc, jw(w_pc));
        KZ_TRY(PyValue l_pc, eval_tf_at(num, den, s_pc));
        KZ_TRY(PyValue pc_re, kz::value_real(l_pc));
        KZ_TRY(PyValue pc_im, kz::value_imag(l_pc));
        KZ_TRY(PyValue pc_abs, kz::math_hypot(pc_re, pc_im));
        KZ_TRY(gm, kz::value_truediv(F(1.0), pc_abs));
        KZ_TRY(PyValue gm_log, kz::math_call(kz::MathFn::Log10, gm));
        KZ_TRY(gm_db, kz::value_mul(I(20), gm_log));
    }
    PyValue pm_deg = inf;
    PyValue w_gc = PyValue::none();
    if (gains == 1) {
        w_gc = gc.items()[0];
        KZ_TRY(PyValue s_gc, jw(w_gc));
        KZ_TRY(PyValue l_gc, eval_tf_at(num, den, s_gc));
        KZ_TRY(PyValue phase, phase_deg(l_gc));
        KZ_TRY(PyValue shifted, kz::value_add(F(180.0), phase));
        KZ_TRY(pm_deg, wrap_angle_deg(shifted));
    }
    // Crossover frequencies back in the loop's own variable; "no crossing"
    // stays None.
    auto scaled_back = [shift](const PyValue& w) {
        return w.is(kz::Kind::None) ? w : F(times_pow2(w.as_float(), shift));
    };
    const char* note =
        phases == 1 ? (gains == 1 ? kBothFinite : kPhaseInfinite) : (gains == 1 ? kGainInfinite : kBothInfinite);
    KZ_TRY(PyValue result, make_dict({{"gm", gm},
                                      {"gm_db", gm_db},
                                      {"w_pc", scaled_back(w_pc)},
                                      {"pm_deg", pm_deg},
                                      {"w_gc", scaled_back(w_gc)},
                                      {"note", kz::new_str(note)}}));
    return clean_output(result);
}

// ---- Sensitivity peak --------------------------------------------------------------------

PyResult compute_ctrl_sensitivity_peak(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue checked,
           check_transfer_function(num_in, den_in, PyValue::from_bool(true), PyValue::from_bool(true), I(9)));
    // The loop in the variable s / 2^shift of its own frequency scale; the
    // peak frequency is scaled back.
    int shift = 0;
    KZ_TRY(PyValue tf, balanced_pair(checked, &shift));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));

    KZ_TRY(PyValue closed, coeffs_add(den, num));
    KZ_TRY(PyValue hurwitz, is_hurwitz(closed));
    KZ_CHECK(require(hurwitz.as_bool(), "the closed loop must be stable"));

    // The peak of |S(jw)| = |D(jw)| / |D(jw) + N(jw)|, at w = 0 or at a
    // stationary point.
    KZ_TRY(PyValue peak, magnitude_peak(den, closed));
    const PyValue best = peak.items()[0];
    const PyValue best_w = F(times_pow2(peak.items()[1].as_float(), shift));
    KZ_TRY(bool above_one, kz::value_lt(F(1.0 + 1e-9), best));
    KZ_CHECK(require(above_one, "|S(jw)| never exceeds 1: its supremum is approached only as w -> infinity"));

    KZ_TRY(PyValue ms_log, kz::math_call(kz::MathFn::Log10, best));
    KZ_TRY(PyValue ms_db, kz::value_mul(I(20), ms_log));
    KZ_TRY(PyValue sm, kz::value_truediv(F(1.0), best));
    KZ_TRY(PyValue result, make_dict({{"Ms", best}, {"Ms_db", ms_db}, {"w_ms", best_w}, {"sm", sm}}));
    return clean_output(result);
}

}  // namespace

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults.
std::vector<ProcedureRow> stability_rows() {
    return {
        {"ctrl_routh_hurwitz", {req("coefficients")}, &call<compute_ctrl_routh_hurwitz>},
        {"ctrl_stable_gain_range", {req("num"), req("den")}, &call<compute_ctrl_stable_gain_range>},
        {"ctrl_jury_test", {req("coefficients")}, &call<compute_ctrl_jury_test>},
        {"ctrl_pole_stability", {req("den")}, &call<compute_ctrl_pole_stability>},
        {"ctrl_nyquist", {req("num"), req("den"), opt("K", float_default(1.0))}, &call<compute_ctrl_nyquist>},
        {"ctrl_stability_margins",
         {req("num"), req("den")},
         &call<compute_ctrl_stability_margins>,
         {"gm", "gm_db", "pm_deg"}},
        {"ctrl_sensitivity_peak", {req("num"), req("den")}, &call<compute_ctrl_sensitivity_peak>},
    };
}

}  // namespace ctrl

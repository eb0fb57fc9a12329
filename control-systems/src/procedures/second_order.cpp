// Second-order step responses and their specifications: the response of
// wn^2 / (s^2 + 2 zeta wn s + wn^2) at a time, overshoot, peak, rise and
// settling times, poles from specifications, and the standard parameters of
// a second-order denominator, a pole pair or a mass-spring-damper.
#include <cmath>
#include <cstdint>
#include <limits>

#include "ctrl/lib.h"
#include "ctrl/poly.h"
#include "ctrl/second_order_kit.h"
#include "group.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

PyResult sqrt_of(const PyValue& x) { return kz::math_call(kz::MathFn::Sqrt, x); }

// sqrt(1 - zeta^2), the ratio wd / wn, with 1 - zeta^2 formed as
// (1 - zeta)(1 + zeta): 1 - zeta * zeta loses most of its digits to the
// rounding of zeta * zeta as zeta approaches 1.
PyResult damped_root(const PyValue& zeta) {
    KZ_TRY(PyValue below, kz::value_sub(I(1), zeta));
    KZ_TRY(PyValue above, kz::value_add(I(1), zeta));
    KZ_TRY(PyValue q, kz::value_mul(below, above));
    return sqrt_of(q);
}

PyResult lt(const PyValue& a, const PyValue& b) {
    KZ_TRY(bool r, kz::value_lt(a, b));
    return PyValue::from_bool(r);
}

// 0 < x < 1, the second comparison made only when the first holds.
kz::Result<bool> strictly_between_0_and(const PyValue& x, const PyValue& upper) {
    KZ_TRY(bool above, kz::value_lt(I(0), x));
    if (!above) return false;
    return kz::value_lt(x, upper);
}

// Whether x * y == 4 * u * v holds for the rounded products, compared as if
// neither product had left the float range: mantissas multiply in the normal
// range (scaling by powers of two commutes with rounding there) and the
// exponents are compared apart, so two overflowing products are not taken
// as equal infinities, nor two underflowing ones as equal zeros.
bool rounded_products_equal(double x, double y, double u, double v) {
    if (x == 0.0 || y == 0.0 || u == 0.0 || v == 0.0) return (x == 0.0 || y == 0.0) && (u == 0.0 || v == 0.0);
    int ex = 0, ey = 0, eu = 0, ev = 0, ep = 0, eq = 0;
    const double p = std::frexp(std::frexp(x, &ex) * std::frexp(y, &ey), &ep);
    const double q = std::frexp(std::frexp(u, &eu) * std::frexp(v, &ev), &eq);
    return p == q && ep + ex + ey == eq + eu + ev + 2;
}

// ---- Step response, overshoot and peak time ---------------------------------

PyResult compute_ctrl_second_order_step(const PyValue& zeta_in, const PyValue& wn_in, const PyValue& t_in,
                                        const PyValue& k_in) {
    KZ_TRY(PyValue zeta, check_nonnegative(zeta_in, S("zeta")));
    KZ_TRY(PyValue wn, check_positive(wn_in, S("wn")));
    KZ_TRY(PyValue t, check_nonnegative(t_in, S("t")));
    KZ_TRY(PyValue k, check_finite(k_in, S("K")));
    KZ_CHECK(require(!kz::value_eq(k, I(0)), "K must not be zero"));
    KZ_TRY(PyValue y1, second_order_step_value(zeta, wn, t));
    // The unit error 1 - y(t) is evaluated on its own: subtracting y from 1
    // would leave only a few digits once the response has settled.
    KZ_TRY(PyValue unit_error, second_order_step_remainder(zeta, wn, t));
    KZ_TRY(PyValue y, kz::value_mul(k, y1));
    KZ_TRY(PyValue error, kz::value_mul(k, unit_error));
    KZ_TRY(PyValue result, make_dict({{"y", y}, {"error", error}}));
    return clean_output(result);
}

PyResult compute_ctrl_percent_overshoot(const PyValue& zeta_in) {
    KZ_TRY(PyValue zeta, check_nonnegative(zeta_in, S("zeta")));
    KZ_TRY(PyValue under, lt(zeta, I(1)));
    KZ_CHECK(require(under, S("overshoot needs an underdamped system: 0 <= zeta < 1")));
    KZ_TRY(PyValue pi, get_pi());
    KZ_TRY(PyValue root, damped_root(zeta));
    KZ_TRY(PyValue neg, kz::value_neg(zeta));
    KZ_TRY(PyValue num, kz::value_mul(neg, pi));
    KZ_TRY(PyValue exponent, kz::value_truediv(num, root));
    KZ_TRY(PyValue mp, kz::math_call(kz::MathFn::Exp, exponent));
    KZ_TRY(PyValue po, kz::value_mul(I(100), mp));
    KZ_TRY(PyValue angle, kz::math_call(kz::MathFn::Acos, zeta));
    KZ_TRY(PyValue angle_deg, kz::math_call(kz::MathFn::Degrees, angle));
    KZ_TRY(PyValue result, make_dict({{"PO", po}, {"Mp", mp}, {"pole_angle_deg", angle_deg}}));
    return clean_output(result);
}

PyResult compute_ctrl_peak_time(const PyValue& zeta_in, const PyValue& wn_in) {
    KZ_TRY(PyValue zeta, check_nonnegative(zeta_in, S("zeta")));
    KZ_TRY(PyValue wn, check_positive(wn_in, S("wn")));
    KZ_TRY(PyValue under, lt(zeta, I(1)));
    KZ_CHECK(require(under, S("a peak needs an underdamped system: 0 <= zeta < 1")));
    KZ_TRY(PyValue pi, get_pi());
    KZ_TRY(PyValue root, damped_root(zeta));
    KZ_TRY(PyValue wd, kz::value_mul(wn, root));
    KZ_TRY(PyValue tp, kz::value_truediv(pi, wd));
    KZ_TRY(PyValue result, make_dict({{"Tp", tp}, {"wd", wd}}));
    return clean_output(result);
}

// The damping ratio of an overshoot OS (a fraction strictly between 0 and
// 1, else the refusal), zeta = -L / |(-L, pi)| with L = ln OS, together with
// pi and -L, which the formulas that follow use too.
struct OvershootDamping {
    PyValue pi, neg_log, zeta;
};
kz::Result<OvershootDamping> overshoot_damping(const PyValue& os) {
    KZ_TRY(bool inside, strictly_between_0_and(os, I(1)));
    KZ_CHECK(require(inside, "the overshoot must lie strictly between 0 and 100 %"));
    KZ_TRY(PyValue pi, get_pi());
    KZ_TRY(PyValue l, kz::math_call(kz::MathFn::Log, os));
    KZ_TRY(PyValue neg_l, kz::value_neg(l));
    KZ_TRY(PyValue pi2, kz::value_mul(pi, pi));
    KZ_TRY(PyValue l2, kz::value_mul(l, l));
    KZ_TRY(PyValue sum, kz::value_add(pi2, l2));
    KZ_TRY(PyValue norm, sqrt_of(sum));
    KZ_TRY(PyValue zeta, kz::value_truediv(neg_l, norm));
    return OvershootDamping{std::move(pi), std::move(neg_l), std::move(zeta)};
}

PyResult compute_ctrl_damping_from_overshoot(const PyValue& os_in) {
    KZ_TRY(PyValue os, check_finite(os_in, S("OS")));
    KZ_TRY(OvershootDamping damping, overshoot_damping(os));
    const auto& [pi, neg_l, zeta] = damping;
    // The pole angle has cosine zeta = -L / |(-L, pi)| and sine pi / |(-L, pi)|;
    // atan2 keeps its digits for very small overshoots, where zeta is so close
    // to 1 that acos(zeta) would magnify the rounding of zeta.
    KZ_TRY(PyValue angle, kz::math_atan2(pi, neg_l));
    KZ_TRY(PyValue angle_deg, kz::math_call(kz::MathFn::Degrees, angle));
    KZ_TRY(PyValue result, make_dict({{"zeta", zeta}, {"pole_angle_deg", angle_deg}}));
    return clean_output(result);
}

// ---- Rise time and exact settling time ----------------------------------------

PyResult compute_ctrl_rise_time_second(const PyValue& zeta_in, const PyValue& wn_in) {
    KZ_TRY(PyValue zeta, check_finite(zeta_in, S("zeta")));
    KZ_TRY(PyValue wn, check_positive(wn_in, S("wn")));
    KZ_TRY(bool under, strictly_between_0_and(zeta, I(1)));
    KZ_CHECK(require(under, "the rise-time formulas need an underdamped system: 0 < zeta < 1"));
    KZ_TRY(PyValue pi, get_pi());
    KZ_TRY(PyValue root, damped_root(zeta));
    KZ_TRY(PyValue wd, kz::value_mul(wn, root));
    KZ_TRY(PyValue tp, kz::value_truediv(pi, wd));
    // On [0, Tp] the response rises monotonically from 0 to its peak above 1,
    // so each level is crossed exactly once there.
    KZ_TRY(PyValue t10, bisect_time(rise_level_10(zeta, wn), F(0.0), tp));
    KZ_TRY(PyValue t90, bisect_time(rise_level_90(zeta, wn), F(0.0), tp));
    KZ_TRY(PyValue phase, kz::math_call(kz::MathFn::Acos, zeta));
    KZ_TRY(PyValue lead, kz::value_sub(pi, phase));
    KZ_TRY(PyValue tr_0_100, kz::value_truediv(lead, wd));
    KZ_TRY(PyValue tr_10_90, kz::value_sub(t90, t10));
    KZ_TRY(PyValue result, make_dict({{"Tr_0_100", tr_0_100}, {"Tr_10_90", tr_10_90}, {"t10", t10}, {"t90", t90}}));
    return clean_output(result);
}

// exp(((-sigma) * k) * T): the distance from 1 of the extremum k.
PyResult extremum_distance(const PyValue& neg_sigma, const PyValue& k, const PyValue& period) {
    KZ_TRY(PyValue rate, kz::value_mul(neg_sigma, k));
    KZ_TRY(PyValue exponent, kz::value_mul(rate, period));
    return kz::math_call(kz::MathFn::Exp, exponent);
}

PyResult compute_ctrl_true_settling_time(const PyValue& zeta_in, const PyValue& wn_in, const PyValue& band_in) {
    KZ_TRY(PyValue zeta, check_finite(zeta_in, S("zeta")));
    KZ_TRY(PyValue wn, check_positive(wn_in, S("wn")));
    KZ_TRY(PyValue band, check_finite(band_in, S("band")));
    KZ_TRY(bool under, strictly_between_0_and(zeta, I(1)));
    KZ_CHECK(require(under, "this capability is for an underdamped system: 0 < zeta < 1"));
    KZ_TRY(bool band_ok, strictly_between_0_and(band, F(0.5)));
    KZ_CHECK(require(band_ok, "the band must lie between 0 and 50 %"));

    KZ_TRY(PyValue pi, get_pi());
    KZ_TRY(PyValue sigma, kz::value_mul(zeta, wn));
    KZ_TRY(PyValue root, damped_root(zeta));
    KZ_TRY(PyValue wd, kz::value_mul(wn, root));
    // The extrema of y lie at k T, where y - 1 = -(-1)^k exp(-sigma k T).
    KZ_TRY(PyValue period, kz::value_truediv(pi, wd));

    // The last extremum outside the band, estimated in closed form.
    KZ_TRY(PyValue inverse, kz::value_truediv(F(1.0), band));
    KZ_TRY(PyValue log_inverse, kz::math_call(kz::MathFn::Log, inverse));
    KZ_TRY(PyValue decay_per_extremum, kz::value_mul(sigma, period));
    // The extrema lie pi / wd apart: a half period beyond the float range (wd
    // below about 1e-308) puts them, and the settling time of the oscillating
    // response, beyond it; a decay per extremum so slow (zeta below about
    // 1e-306) that the index of the last extremum outside the band leaves the
    // float range leaves no float index to give.
    KZ_CHECK(require(std::isfinite(period.as_float()) && decay_per_extremum.as_float() > 0.0, kBeyondFloatRange));
    KZ_TRY(PyValue estimate, kz::value_truediv(log_inverse, decay_per_extremum));
    KZ_CHECK(require(std::isfinite(estimate.as_float()), kBeyondFloatRange));
    KZ_TRY(PyValue k, kz::math_call(kz::MathFn::Floor, estimate));

    // Correct the estimate against rounding, one extremum at a time. Beyond
    // 2^53 a step of one no longer changes the float k in the distance, so
    // the tests could never turn and the estimate stands as it is.
    KZ_TRY(PyValue neg_sigma, kz::value_neg(sigma));
    const PyValue exact_limit = I(std::int64_t{1} << 53);
    for (;;) {
        KZ_TRY(bool positive, kz::value_lt(I(0), k));
        KZ_TRY(bool resolvable, kz::value_le(k, exact_limit));
        if (!positive || !resolvable) break;
        KZ_TRY(PyValue distance, extremum_distance(neg_sigma, k, period));
        KZ_TRY(bool inside, kz::value_le(distance, band));
        if (!inside) break;
        KZ_TRY(k, kz::value_sub(k, I(1)));
    }
    for (;;) {
        KZ_TRY(bool resolvable, kz::value_lt(k, exact_limit));
        if (!resolvable) break;
        KZ_TRY(PyValue next, kz::value_add(k, I(1)));
        KZ_TRY(PyValue distance, extremum_distance(neg_sigma, next, period));
        KZ_TRY(bool outside, kz::value_lt(band, distance));
        if (!outside) break;
        k = next;
    }

    // The last band crossing lies between extremum k and the following
    // crossing of the final value.
    KZ_TRY(PyValue tk, kz::value_mul(k, period));
    KZ_TRY(PyValue tk_next, kz::value_add(tk, period));
    KZ_CHECK(require(std::isfinite(tk_next.as_float()), kBeyondFloatRange));
    KZ_TRY(PyValue tz, bisect_time(step_minus_one(zeta, wn), tk, tk_next));
    KZ_TRY(PyValue ts, bisect_time(settling_excess(zeta, wn, band), tk, tz));
    KZ_TRY(PyValue result, make_dict({{"Ts", ts}, {"last_extremum", k}}));
    return clean_output(result);
}

// ---- Settling-time rule and poles from specifications ---------------------------

PyResult compute_ctrl_settling_time(const PyValue& zeta_in, const PyValue& wn_in, const PyValue& band_in) {
    KZ_TRY(PyValue zeta, check_finite(zeta_in, S("zeta")));
    KZ_TRY(PyValue wn, check_positive(wn_in, S("wn")));
    KZ_TRY(PyValue band, check_finite(band_in, S("band")));
    KZ_TRY(bool under, strictly_between_0_and(zeta, I(1)));
    KZ_CHECK(require(under, "the settling-time rule is for an underdamped system: 0 < zeta < 1"));
    KZ_TRY(bool listed, kz::value_contains(kz::new_tuple({F(0.02), F(0.05)}), band));
    KZ_CHECK(require(listed, "the rule of thumb is stated for a 2 % or a 5 % band"));

    KZ_TRY(PyValue zw, kz::value_mul(zeta, wn));
    // A decay rate zeta wn below the normal float range puts every time of
    // the rule, 1 / (zeta wn) and more, beyond the float range.
    KZ_CHECK(require(zw.as_float() >= std::numeric_limits<double>::min(), kBeyondFloatRange));
    const bool two_percent = kz::value_eq(band, F(0.02));
    KZ_TRY(PyValue ts, kz::value_truediv(F(two_percent ? 4.0 : 3.0), zw));
    KZ_TRY(PyValue root, damped_root(zeta));
    KZ_TRY(PyValue scaled, kz::value_mul(band, root));
    KZ_TRY(PyValue log_scaled, kz::math_call(kz::MathFn::Log, scaled));
    KZ_TRY(PyValue neg_log, kz::value_neg(log_scaled));
    KZ_TRY(PyValue ts_envelope, kz::value_truediv(neg_log, zw));
    KZ_TRY(PyValue time_constant, kz::value_truediv(F(1.0), zw));
    KZ_TRY(PyValue result, make_dict({{"Ts", ts}, {"Ts_envelope", ts_envelope}, {"time_constant", time_constant}}));
    KZ_TRY(PyValue cleaned, clean_output(result));
    return finite_record(cleaned);
}

PyResult compute_ctrl_specs_to_poles(const PyValue& os_in, const PyValue& ts_in) {
    KZ_TRY(PyValue os, check_finite(os_in, S("OS")));
    KZ_TRY(PyValue ts, check_positive(ts_in, S("Ts")));
    KZ_TRY(OvershootDamping damping, overshoot_damping(os));
    const auto& [pi, neg_l, zeta] = damping;
    KZ_TRY(PyValue sigma, kz::value_truediv(F(4.0), ts));
    KZ_TRY(PyValue wn, kz::value_truediv(sigma, zeta));
    // wd = wn sqrt(1 - zeta^2) = sigma pi / (-L), since wd / sigma is
    // sqrt(1 - zeta^2) / zeta = pi / (-L); this form keeps its digits for very
    // small overshoots, where zeta is within rounding of 1.
    KZ_TRY(PyValue sigma_pi, kz::value_mul(sigma, pi));
    KZ_TRY(PyValue wd, kz::value_truediv(sigma_pi, neg_l));
    KZ_TRY(PyValue two_sigma, kz::value_mul(I(2), sigma));
    KZ_TRY(PyValue wn2, kz::value_mul(wn, wn));
    const PyValue char_poly = kz::new_list({F(1.0), two_sigma, wn2});
    KZ_TRY(PyValue result,
           make_dict({{"zeta", zeta}, {"wn", wn}, {"sigma", sigma}, {"wd", wd}, {"char_poly", char_poly}}));
    return clean_output(result);
}

// ---- Second-order parameters ------------------------------------------------------

// wd = wn sqrt(1 - zeta^2) below zeta = 1, else 0.0.
PyResult damped_frequency(const PyValue& zeta, const PyValue& wn) {
    KZ_TRY(bool under, kz::value_lt(zeta, I(1)));
    if (!under) return F(0.0);
    KZ_TRY(PyValue root, damped_root(zeta));
    return kz::value_mul(wn, root);
}

// The power of two 2^shift near wn = sqrt(a0 / a2) when the quotients
// b1 = a1 / a2 or b0 = a0 / a2 left the normal float range (or became 0 or
// infinite from nonzero coefficients); else 0.
long frequency_shift(double a2, double a1, double a0, double b1, double b0) {
    auto fine = [](double b, double a) { return a == 0.0 || (std::isfinite(b) && std::isnormal(b)); };
    if ((fine(b1, a1) && fine(b0, a0)) || a0 == 0.0 || !std::isfinite(a0) || !std::isfinite(a2)) return 0;
    int e0 = 0, e2 = 0;
    const double m0 = std::frexp(std::fabs(a0), &e0);
    const double m2 = std::frexp(std::fabs(a2), &e2);
    return std::lround((e0 - e2 + std::log2(m0 / m2)) / 2.0);
}

// x / y * 2^e, from the mantissas, so that no quotient leaves the range on
// the way.
double scaled_quotient(double x, double y, long e) {
    int ex = 0, ey = 0;
    const double mx = std::frexp(x, &ex);
    const double my = std::frexp(y, &ey);
    return times_pow2(mx / my, static_cast<long>(ex) - ey + e);
}

PyResult compute_ctrl_second_order_params(const PyValue& den_in, const PyValue& k_in) {
    KZ_TRY(PyValue den, check_number_list(den_in, S("den"), I(3), I(3)));
    KZ_TRY(PyValue a2, item(den, 0));
    KZ_TRY(PyValue a1, item(den, 1));
    KZ_TRY(PyValue a0, item(den, 2));
    KZ_CHECK(require(!kz::value_eq(a2, I(0)), "the s^2 coefficient must not be zero"));
    KZ_TRY(PyValue b1, kz::value_truediv(a1, a2));
    KZ_TRY(PyValue b0, kz::value_truediv(a0, a2));
    // Where a quotient leaves the normal float range (wn^2 of 1e-600
    // underflowing to a false 0), the polynomial in t = s / 2^shift, with
    // 2^shift near wn: the same zeta, and wn, sigma and wd 2^shift times
    // those in t.
    const long shift = frequency_shift(a2.as_float(), a1.as_float(), a0.as_float(), b1.as_float(), b0.as_float());
    if (shift != 0) {
        b1 = F(scaled_quotient(a1.as_float(), a2.as_float(), -shift));
        b0 = F(scaled_quotient(a0.as_float(), a2.as_float(), -2 * shift));
    }
    KZ_TRY(bool wn2_positive, kz::value_lt(I(0), b0));
    bool zeta_nonnegative = false;
    if (wn2_positive) {
        KZ_TRY(zeta_nonnegative, kz::value_le(I(0), b1));
    }
    KZ_CHECK(require(wn2_positive && zeta_nonnegative,
                     "the polynomial must be s^2 + 2 zeta wn s + wn^2 with wn^2 > 0 and zeta >= 0"));

    KZ_TRY(PyValue wn, sqrt_of(b0));
    KZ_TRY(PyValue two_wn, kz::value_mul(I(2), wn));
    KZ_TRY(PyValue zeta, kz::value_truediv(b1, two_wn));
    // A double root (b1^2 == 4 b0 in floats) is critically damped exactly,
    // whatever rounding left in the quotient.
    const double b1f = b1.as_float();
    if (rounded_products_equal(b1f, b1f, b0.as_float(), 1.0)) zeta = F(1.0);
    KZ_TRY(PyValue wd, damped_frequency(zeta, wn));
    KZ_TRY(PyValue sigma, kz::value_mul(zeta, wn));
    KZ_TRY(PyValue damping, damping_class(zeta));
    if (shift != 0) {
        wn = F(times_pow2(wn.as_float(), shift));
        wd = F(times_pow2(wd.as_float(), shift));
        sigma = F(times_pow2(sigma.as_float(), shift));
    }

    PyValue dc_gain = F(1.0);
    if (!kz::value_is(k_in, PyValue::none())) {
        KZ_TRY(PyValue k, check_finite(k_in, S("K")));
        KZ_TRY(dc_gain, kz::value_truediv(k, a0));
    }
    KZ_TRY(PyValue result,
           make_dict(
               {{"wn", wn}, {"zeta", zeta}, {"sigma", sigma}, {"wd", wd}, {"damping", damping}, {"dc_gain", dc_gain}}));
    return clean_output(result);
}

PyResult compute_ctrl_second_order_from_poles(const PyValue& sigma_in, const PyValue& wd_in) {
    KZ_TRY(PyValue sigma, check_positive(sigma_in, S("sigma")));
    KZ_TRY(PyValue wd, check_positive(wd_in, S("wd")));
    KZ_TRY(PyValue pi, get_pi());
    // The distance of the poles from the origin, without squaring the parts:
    // sigma^2 + wd^2 would overflow for huge parts and vanish for tiny ones.
    KZ_TRY(PyValue wn, kz::math_hypot(sigma, wd));
    KZ_TRY(PyValue zeta, kz::value_truediv(sigma, wn));
    KZ_TRY(PyValue tp, kz::value_truediv(pi, wd));
    KZ_TRY(PyValue ts, kz::value_truediv(F(4.0), sigma));
    KZ_TRY(PyValue neg_sigma, kz::value_neg(sigma));
    KZ_TRY(PyValue num, kz::value_mul(neg_sigma, pi));
    KZ_TRY(PyValue exponent, kz::value_truediv(num, wd));
    KZ_TRY(PyValue decay, kz::math_call(kz::MathFn::Exp, exponent));
    KZ_TRY(PyValue po, kz::value_mul(I(100), decay));
    KZ_TRY(PyValue result, make_dict({{"wn", wn}, {"zeta", zeta}, {"Tp", tp}, {"Ts", ts}, {"PO", po}}));
    return clean_output(result);
}

PyResult compute_ctrl_mass_spring_damper(const PyValue& m_in, const PyValue& c_in, const PyValue& k_in) {
    KZ_TRY(PyValue m, check_positive(m_in, S("m")));
    KZ_TRY(PyValue c, check_nonnegative(c_in, S("c")));
    KZ_TRY(PyValue k, check_positive(k_in, S("k")));

    // sqrt(k / m) and c / (2 sqrt(k m)); where a quotient or product leaves the
    // float range, the square roots are taken first so that a plant of huge
    // or tiny parameters keeps its true frequency and damping ratio.
    KZ_TRY(PyValue k_over_m, kz::value_truediv(k, m));
    PyValue wn;
    if (std::isnormal(k_over_m.as_float())) {
        KZ_TRY(wn, sqrt_of(k_over_m));
    } else {
        KZ_TRY(PyValue root_k, sqrt_of(k));
        KZ_TRY(PyValue root_m, sqrt_of(m));
        KZ_TRY(wn, kz::value_truediv(root_k, root_m));
    }
    KZ_TRY(PyValue km, kz::value_mul(k, m));
    PyValue zeta;
    if (std::isnormal(km.as_float())) {
        KZ_TRY(PyValue root_km, sqrt_of(km));
        KZ_TRY(PyValue twice, kz::value_mul(I(2), root_km));
        KZ_TRY(zeta, kz::value_truediv(c, twice));
    } else {
        KZ_TRY(PyValue root_k, sqrt_of(k));
        KZ_TRY(PyValue root_m, sqrt_of(m));
        KZ_TRY(PyValue root_km, kz::value_mul(root_k, root_m));
        KZ_TRY(PyValue half_c, kz::value_mul(F(0.5), c));
        KZ_TRY(zeta, kz::value_truediv(half_c, root_km));
    }
    // Critical damping (c^2 == 4 k m in floats) is exactly zeta = 1.
    const double cf = c.as_float();
    if (rounded_products_equal(cf, cf, k.as_float(), m.as_float())) zeta = F(1.0);
    KZ_TRY(PyValue wd, damped_frequency(zeta, wn));
    KZ_TRY(PyValue dc_gain, kz::value_truediv(F(1.0), k));
    KZ_TRY(PyValue damping, damping_class(zeta));
    KZ_TRY(PyValue result,
           make_dict({{"wn", wn}, {"zeta", zeta}, {"wd", wd}, {"dc_gain", dc_gain}, {"damping", damping}}));
    return clean_output(result);
}

}  // namespace

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults.
std::vector<ProcedureRow> second_order_rows() {
    return {
        {"ctrl_second_order_step",
         {req("zeta"), req("wn"), req("t"), opt("K", float_default(1.0))},
         &call<compute_ctrl_second_order_step>},
        {"ctrl_percent_overshoot", {req("zeta")}, &call<compute_ctrl_percent_overshoot>},
        {"ctrl_peak_time", {req("zeta"), req("wn")}, &call<compute_ctrl_peak_time>},
        {"ctrl_damping_from_overshoot", {req("OS")}, &call<compute_ctrl_damping_from_overshoot>},
        {"ctrl_rise_time_second", {req("zeta"), req("wn")}, &call<compute_ctrl_rise_time_second>},
        {"ctrl_true_settling_time",
         {req("zeta"), req("wn"), opt("band", float_default(0.02))},
         &call<compute_ctrl_true_settling_time>},
        {"ctrl_settling_time",
         {req("zeta"), req("wn"), opt("band", float_default(0.02))},
         &call<compute_ctrl_settling_time>},
        {"ctrl_specs_to_poles", {req("OS"), req("Ts")}, &call<compute_ctrl_specs_to_poles>},
        {"ctrl_second_order_params", {req("den"), opt("K", none())}, &call<compute_ctrl_second_order_params>},
        {"ctrl_second_order_from_poles", {req("sigma"), req("wd")}, &call<compute_ctrl_second_order_from_poles>},
        {"ctrl_mass_spring_damper", {req("m"), req("c"), req("k")}, &call<compute_ctrl_mass_spring_damper>},
    };
}

}  // namespace ctrl

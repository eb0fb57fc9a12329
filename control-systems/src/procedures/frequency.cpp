// Frequency response, norms, root locus and compensators: the response of
// first- and second-order systems and of any proper G(s) at one frequency,
// the resonant peak and bandwidths, the H-infinity and H2 norms, the
// root-locus gain, asymptotes, breakaway points and departure and arrival
// angles, and lead and lag compensators.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <utility>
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

PyResult complex_of(const PyValue& re, const PyValue& im) {
    const PyValue parts[] = {re, im};
    return kz::complex_new(parts);
}

// 20 log10(ratio), the magnitude ratio in decibels.
PyResult decibels(const PyValue& ratio) {
    KZ_TRY(PyValue log, kz::math_call(kz::MathFn::Log10, ratio));
    return kz::value_mul(I(20), log);
}

// 10 log10(1 + x) for a small x, through log1p: log10 of a ratio that is 1
// plus a small amount keeps only the digits of the ratio's rounding.
PyResult decibels_of_power_near_one(const PyValue& x) {
    KZ_TRY(PyValue log, kz::math_call(kz::MathFn::Log1p, x));
    KZ_TRY(PyValue ln10, kz::math_call(kz::MathFn::Log, F(10.0)));
    KZ_TRY(PyValue scaled, kz::value_mul(I(10), log));
    return kz::value_truediv(scaled, ln10);
}

// The checked (num, den) pair: proper or strictly proper, at most 9 entries.
PyResult checked_pair(const PyValue& num, const PyValue& den, bool strict) {
    return check_transfer_function(num, den, PyValue::from_bool(true), PyValue::from_bool(strict), I(9));
}

// ---- Frequency-response points ------------------------------------------------------

PyResult compute_ctrl_first_order_freq(const PyValue& k_in, const PyValue& tau_in, const PyValue& w_in) {
    KZ_TRY(PyValue k, check_positive(k_in, S("K")));
    KZ_TRY(PyValue tau, check_positive(tau_in, S("tau")));
    KZ_TRY(PyValue w, check_nonnegative(w_in, S("w")));
    KZ_TRY(PyValue x, kz::value_mul(w, tau));
    // |1 + j x| = sqrt(1 + x^2), taken as hypot(1, x): the square x^2 leaves
    // the float range for |x| beyond about 1.3e154, where the magnitude K / x
    // is still an ordinary number.
    KZ_TRY(PyValue root, kz::math_hypot(F(1.0), x));
    KZ_TRY(PyValue magnitude, kz::value_truediv(k, root));
    if (!std::isnormal(magnitude.as_float())) {
        // A magnitude below the normal float range (w tau beyond it, or a
        // tiny K): K / |1 + j x| and its decibels in long double, where the
        // product w tau cannot overflow; the phase is -90 degrees or near it.
        const long double xw = static_cast<long double>(w.as_float()) * tau.as_float();
        const long double size = std::hypot(1.0L, xw);
        const long double k_wide = k.as_float();
        const long double phase = -std::atan(xw) * (180.0L / std::numbers::pi_v<long double>);
        return wide_answer({{"magnitude", k_wide / size},
                            {"magnitude_db", 20 * (std::log10(k_wide) - std::log10(size))},
                            {"phase_deg", phase}});
    }
    KZ_TRY(PyValue plain_db, decibels(magnitude));
    // 20 log10 K - 10 log10(1 + x^2): below x = 1 the second term through
    // log1p, so that a unit gain at a low frequency keeps the digits of its
    // small decibel value (the rounded magnitude 1 - x^2 / 2 would lose them).
    PyValue magnitude_db = plain_db;
    KZ_TRY(bool low, kz::value_lt(x, I(1)));
    if (low) {
        KZ_TRY(PyValue gain_db, decibels(k));
        KZ_TRY(PyValue x2, kz::value_mul(x, x));
        KZ_TRY(PyValue lag_db, decibels_of_power_near_one(x2));
        KZ_TRY(magnitude_db, kz::value_sub(gain_db, lag_db));
    }
    KZ_TRY(PyValue x_again, kz::value_mul(w, tau));
    KZ_TRY(PyValue angle, kz::math_call(kz::MathFn::Atan, x_again));
    KZ_TRY(PyValue angle_deg, kz::math_call(kz::MathFn::Degrees, angle));
    KZ_TRY(PyValue phase, kz::value_neg(angle_deg));
    KZ_TRY(PyValue result, make_dict({{"magnitude", magnitude}, {"magnitude_db", magnitude_db}, {"phase_deg", phase}}));
    return clean_output(result);
}

PyResult compute_ctrl_second_order_freq(const PyValue& zeta_in, const PyValue& wn_in, const PyValue& w_in) {
    KZ_TRY(PyValue zeta, check_nonnegative(zeta_in, S("zeta")));
    KZ_TRY(PyValue wn, check_positive(wn_in, S("wn")));
    KZ_TRY(PyValue w, check_positive(w_in, S("w")));

    // G(jw) = 1 / (re + j im) with the denominator divided by wn^2:
    // re = (1 - w/wn)(1 + w/wn) and im = 2 zeta w/wn. The factor 1 - w/wn is
    // formed as (wn - w) / wn, whose difference is exact, so a lightly damped
    // system keeps its digits next to the resonance (wn^2 - w^2 from the
    // rounded squares loses them there), and the squares of wn and w, which
    // leave the float range beyond about 1.3e154 or below 1e-154, are never
    // formed.
    KZ_TRY(PyValue r, kz::value_truediv(w, wn));
    KZ_TRY(PyValue gap, kz::value_sub(wn, w));
    KZ_TRY(PyValue below, kz::value_truediv(gap, wn));
    KZ_TRY(PyValue above, kz::value_add(I(1), r));
    KZ_TRY(PyValue re, kz::value_mul(below, above));
    KZ_TRY(PyValue twice_zeta, kz::value_mul(I(2), zeta));
    KZ_TRY(PyValue im, kz::value_mul(twice_zeta, r));
    const bool at_resonance = is_zero(re) && is_zero(im);
    KZ_CHECK(require(!at_resonance, "the frequency is at an undamped resonance"));

    KZ_TRY(PyValue size, kz::math_hypot(re, im));
    KZ_TRY(PyValue magnitude, kz::value_truediv(I(1), size));
    if (!std::isfinite(size.as_float()) || !std::isnormal(magnitude.as_float())) {
        // |re + j im| beyond the float range or so large that |G| falls
        // below its normal range (a huge zeta, or w far above wn): the same
        // formulas in long double, where neither part overflows.
        const long double zeta_w = zeta.as_float(), wn_w = wn.as_float(), w_w = w.as_float();
        const long double r_w = w_w / wn_w;
        const long double re_w = ((wn_w - w_w) / wn_w) * (1 + r_w);
        const long double im_w = 2 * zeta_w * r_w;
        const long double size_w = std::hypot(re_w, im_w);
        const long double phase = -std::atan2(im_w, re_w) * (180.0L / std::numbers::pi_v<long double>);
        return wide_answer(
            {{"magnitude", 1 / size_w}, {"magnitude_db", -20 * std::log10(size_w)}, {"phase_deg", phase}});
    }
    // The decibels are -20 log10(size), finite also where the magnitude
    // itself overflows (a subnormal zeta at the resonance).
    KZ_TRY(PyValue size_db, decibels(size));
    KZ_TRY(PyValue magnitude_db, kz::value_neg(size_db));
    // Where |G| is near 1 (size in [0.5, 2]) its decibels come from
    // re^2 + im^2 - 1 = r^2 (r^2 - 2 + 4 zeta^2) through log1p, which keeps
    // the digits of a small value at low frequencies.
    KZ_TRY(bool not_small, kz::value_le(F(0.5), size));
    KZ_TRY(bool not_large, kz::value_le(size, F(2.0)));
    if (not_small && not_large) {
        KZ_TRY(PyValue r2, kz::value_mul(r, r));
        KZ_TRY(PyValue r2_less, kz::value_sub(r2, I(2)));
        KZ_TRY(PyValue zeta2, kz::value_mul(zeta, zeta));
        KZ_TRY(PyValue damping, kz::value_mul(I(4), zeta2));
        KZ_TRY(PyValue factor, kz::value_add(r2_less, damping));
        KZ_TRY(PyValue excess, kz::value_mul(r2, factor));
        KZ_TRY(PyValue power_db, decibels_of_power_near_one(excess));
        KZ_TRY(magnitude_db, kz::value_neg(power_db));
    }
    KZ_TRY(PyValue angle, kz::math_atan2(im, re));
    KZ_TRY(PyValue angle_deg, kz::math_call(kz::MathFn::Degrees, angle));
    KZ_TRY(PyValue phase, kz::value_neg(angle_deg));
    KZ_TRY(PyValue result, make_dict({{"magnitude", magnitude}, {"magnitude_db", magnitude_db}, {"phase_deg", phase}}));
    return clean_output(result);
}

PyResult compute_ctrl_resonant_peak(const PyValue& zeta_in, const PyValue& wn_in) {
    KZ_TRY(PyValue zeta, check_positive(zeta_in, S("zeta")));
    KZ_TRY(PyValue wn, check_positive(wn_in, S("wn")));
    KZ_TRY(PyValue sqrt2, kz::math_call(kz::MathFn::Sqrt, I(2)));
    KZ_TRY(PyValue limit, kz::value_truediv(I(1), sqrt2));
    KZ_TRY(bool below, kz::value_lt(zeta, limit));
    KZ_CHECK(require(below, "there is no resonant peak unless zeta < 0.7071"));

    KZ_TRY(PyValue zeta2, kz::value_mul(zeta, zeta));
    KZ_TRY(PyValue one_less, kz::value_sub(I(1), zeta2));
    KZ_TRY(PyValue root, kz::math_call(kz::MathFn::Sqrt, one_less));
    KZ_TRY(PyValue twice_zeta, kz::value_mul(I(2), zeta));
    KZ_TRY(PyValue product, kz::value_mul(twice_zeta, root));
    KZ_TRY(PyValue mr, kz::value_truediv(I(1), product));

    // u = 1 - 2 zeta^2 with a single rounding: formed from the rounded
    // square it keeps only the digits of that rounding as zeta nears
    // 1/sqrt(2), where u is small. Then Mr^2 = 1 / (1 - u^2) and wr = wn sqrt(u).
    const double z = zeta.as_float();
    const PyValue u = F(std::fma(-2.0 * z, z, 1.0));
    KZ_TRY(PyValue u2, kz::value_mul(u, u));
    PyValue mr_db;
    KZ_TRY(bool near_one, kz::value_le(u2, F(0.5)));
    if (near_one) {
        // Mr is 1 plus a small amount here: 20 log10(Mr) = -10 log10(1 - u^2).
        KZ_TRY(PyValue minus_u2, kz::value_neg(u2));
        KZ_TRY(PyValue power_db, decibels_of_power_near_one(minus_u2));
        KZ_TRY(mr_db, kz::value_neg(power_db));
    } else {
        // 20 log10(1 / product), finite even where Mr itself leaves the float
        // range (zeta below about 2.8e-309).
        KZ_TRY(PyValue product_db, decibels(product));
        KZ_TRY(mr_db, kz::value_neg(product_db));
    }
    KZ_TRY(PyValue u_root, kz::math_call(kz::MathFn::Sqrt, u));
    KZ_TRY(PyValue wr, kz::value_mul(wn, u_root));
    KZ_TRY(PyValue result, make_dict({{"Mr", mr}, {"Mr_db", mr_db}, {"wr", wr}}));
    return clean_output(result);
}

PyResult compute_ctrl_bandwidth_second(const PyValue& zeta_in, const PyValue& wn_in) {
    KZ_TRY(PyValue zeta, check_positive(zeta_in, S("zeta")));
    KZ_TRY(PyValue wn, check_positive(wn_in, S("wn")));
    KZ_TRY(PyValue twice_zeta, kz::value_mul(I(2), zeta));
    KZ_TRY(PyValue product, kz::value_mul(twice_zeta, zeta));
    KZ_TRY(PyValue a, kz::value_sub(I(1), product));
    // (w / wn)^2 = a + sqrt(a^2 + 1), the positive root of x^2 - 2 a x - 1.
    // sqrt(a^2 + 1) is taken as hypot(a, 1), since a^2 overflows for zeta
    // beyond about 8e76. For a < 0 (zeta > 1/sqrt(2)) the sum cancels, and
    // the equal form 1 / (sqrt(a^2 + 1) - a) is used: wb = wn / sqrt(m) with
    // m = sqrt(a^2 + 1) - a, whose square root never falls below the normal
    // float range.
    KZ_TRY(PyValue h, kz::math_hypot(a, F(1.0)));
    KZ_TRY(bool negative, kz::value_lt(a, I(0)));
    PyValue wb;
    if (!negative) {
        KZ_TRY(PyValue sum, kz::value_add(a, h));
        KZ_TRY(PyValue root, kz::math_call(kz::MathFn::Sqrt, sum));
        KZ_TRY(wb, kz::value_mul(wn, root));
    } else {
        KZ_TRY(PyValue m, kz::value_sub(h, a));
        if (std::isinf(m.as_float())) {
            // zeta beyond about 6.7e153, where m = 4 zeta^2 - 2 + ... leaves
            // the float range: wb = wn / (2 zeta) to far below a rounding.
            KZ_TRY(PyValue half_wn, kz::value_mul(wn, F(0.5)));
            KZ_TRY(wb, kz::value_truediv(half_wn, zeta));
        } else {
            KZ_TRY(PyValue root, kz::math_call(kz::MathFn::Sqrt, m));
            KZ_TRY(wb, kz::value_truediv(wn, root));
        }
    }
    KZ_TRY(PyValue result, make_dict({{"wb", wb}}));
    return clean_output(result);
}

PyResult compute_ctrl_bode_point(const PyValue& num_in, const PyValue& den_in, const PyValue& w_in) {
    KZ_TRY(PyValue tf, checked_pair(num_in, den_in, false));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue w, check_positive(w_in, S("w")));
    KZ_TRY(PyValue s, complex_of(F(0.0), w));
    KZ_TRY(PyValue g, eval_tf_at(num, den, s));
    KZ_TRY(PyValue g_re, kz::value_real(g));
    KZ_TRY(PyValue g_im, kz::value_imag(g));
    KZ_TRY(PyValue magnitude, kz::math_hypot(g_re, g_im));
    KZ_TRY(bool nonzero, kz::value_lt(I(0), magnitude));
    KZ_CHECK(require(nonzero, "G(jw) is zero at this frequency"));
    KZ_TRY(PyValue magnitude_db, decibels(magnitude));
    KZ_TRY(PyValue phase, phase_deg(g));
    KZ_TRY(PyValue result, make_dict({{"magnitude", magnitude}, {"magnitude_db", magnitude_db}, {"phase_deg", phase}}));
    return clean_output(result);
}

// ---- H-infinity and H2 norms --------------------------------------------------------

PyResult compute_ctrl_hinf_norm(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue checked, checked_pair(num_in, den_in, false));
    // G in the variable s / 2^shift of its own frequency scale; the peak
    // frequency is scaled back.
    int shift = 0;
    KZ_TRY(PyValue tf, balanced_pair(checked, &shift));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue hurwitz, is_hurwitz(den));
    KZ_CHECK(require(hurwitz.as_bool(), "the system must be stable"));

    // The peak of |G(jw)|, at w = 0 or at a stationary point.
    KZ_TRY(PyValue peak, magnitude_peak(num, den));
    const PyValue best = peak.items()[0];
    const PyValue best_w = F(times_pow2(peak.items()[1].as_float(), shift));

    // A biproper G tends to |num[0] / den[0]| as w grows; a finite peak that
    // only reaches that level is a supremum at infinity.
    if (num.items().size() == den.items().size()) {
        KZ_TRY(PyValue lead_ratio, kz::value_truediv(num.items()[0], den.items()[0]));
        KZ_TRY(PyValue hf, kz::value_abs(lead_ratio));
        KZ_TRY(PyValue level, kz::value_mul(best, F(1.0 - 1e-12)));
        KZ_TRY(bool attained, kz::value_lt(hf, level));
        KZ_CHECK(require(attained, "the peak gain is approached only as w -> infinity"));
    }
    KZ_TRY(PyValue hinf_db, decibels(best));
    KZ_TRY(PyValue result, make_dict({{"hinf", best}, {"hinf_db", hinf_db}, {"w_peak", best_w}}));
    return clean_output(result);
}

// The exact value of (1 / 2 pi) times the integral over all w of
// |b(jw)|^2 / |a(jw)|^2, for a Hurwitz a of degree n with a positive leading
// coefficient (exact fractions, highest power first) and a b of n entries
// (degree below n). The reduction
// steps through the Routh array of a: with alpha = a[0] / a[1] and
// beta = b[0] / a[1], the term beta^2 / (2 alpha) is added, then
// a <- (a - alpha s a_odd)[1:] and b <- (b - beta a_odd)[1:], where a_odd keeps
// the entries of a at odd positions. For a Hurwitz a every a[1] met is
// positive. This is the same exact number as b^T P b of the Lyapunov
// equation of a realisation, found in O(n^2) fraction operations instead of
// an n^2 x n^2 elimination.
PyResult exact_h2_integral(std::vector<PyValue> a, std::vector<PyValue> b) {
    PyValue total = PyValue::from_rational(kz::Rational(0));
    while (!b.empty()) {
        const std::size_t k = b.size();
        KZ_TRY(PyValue alpha, kz::value_truediv(a[0], a[1]));
        KZ_TRY(PyValue beta, kz::value_truediv(b[0], a[1]));
        KZ_TRY(PyValue beta2, kz::value_mul(beta, beta));
        KZ_TRY(PyValue twice_alpha, kz::value_mul(I(2), alpha));
        KZ_TRY(PyValue term, kz::value_truediv(beta2, twice_alpha));
        KZ_TRY(total, kz::value_add(total, term));
        if (k == 1) break;
        std::vector<PyValue> next_a;
        next_a.reserve(k);
        for (std::size_t i = 1; i <= k; ++i) {
            // Entry i of a - alpha s a_odd: a[i] - alpha a[i + 1] at even i.
            if (i % 2 == 0 && i + 1 <= k) {
                KZ_TRY(PyValue scaled, kz::value_mul(alpha, a[i + 1]));
                KZ_TRY(PyValue entry, kz::value_sub(a[i], scaled));
                next_a.push_back(std::move(entry));
            } else {
                next_a.push_back(a[i]);
            }
        }
        std::vector<PyValue> next_b;
        next_b.reserve(k - 1);
        for (std::size_t j = 1; j < k; ++j) {
            // Entry j of b - beta a_odd: b[j] - beta a[j + 1] at even j.
            if (j % 2 == 0) {
                KZ_TRY(PyValue scaled, kz::value_mul(beta, a[j + 1]));
                KZ_TRY(PyValue entry, kz::value_sub(b[j], scaled));
                next_b.push_back(std::move(entry));
            } else {
                next_b.push_back(b[j]);
            }
        }
        a = std::move(next_a);
        b = std::move(next_b);
    }
    return total;
}

// The square root of a positive exact fraction q as a float: q = m 4^e with
// m near 1, sqrt(q) = sqrt(float(m)) 2^e. The float of q itself leaves the
// float range for norms beyond about 1.3e154 or below 1.5e-154, where the
// norm is still an ordinary number; elsewhere both forms give the same float.
double fraction_sqrt(const kz::Rational& q) {
    if (sgn(q) <= 0) return 0.0;
    const auto num_bits = static_cast<long>(mpz_sizeinbase(q.get_num_mpz_t(), 2));
    const auto den_bits = static_cast<long>(mpz_sizeinbase(q.get_den_mpz_t(), 2));
    const long e = (num_bits - den_bits) / 2;
    kz::Rational m;
    if (e >= 0)
        mpq_div_2exp(m.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(2 * e));
    else
        mpq_mul_2exp(m.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(-2 * e));
    return std::ldexp(std::sqrt(kz::fraction_to_float(m)), static_cast<int>(e));
}

PyResult compute_ctrl_h2_norm(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue tf, checked_pair(num_in, den_in, true));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue hurwitz, is_hurwitz(den));
    KZ_CHECK(require(hurwitz.as_bool(), "the system must be stable"));

    // The squared norm B^T P B of the Lyapunov equation of an exact
    // realisation is the exact integral of |num(jw)|^2 / |den(jw)|^2; it is
    // taken from the exact fractions of the coefficients themselves, so no
    // rounding (of a division by den's leading coefficient) can move a pole
    // of a barely stable den across the imaginary axis. The leading
    // coefficient is made positive, which changes nothing in the integral.
    KZ_TRY(bool negative, kz::value_lt(den.items()[0], I(0)));
    std::vector<PyValue> a;
    a.reserve(den.items().size());
    for (const PyValue& x : den.items()) {
        KZ_TRY(PyValue signed_x, negative ? kz::value_neg(x) : PyResult(x));
        KZ_TRY(PyValue exact, kz::fraction_call(std::span<const PyValue>(&signed_x, 1)));
        a.push_back(std::move(exact));
    }
    std::vector<PyValue> b(den.items().size() - num.items().size() - 1, PyValue::from_rational(kz::Rational(0)));
    for (const PyValue& x : num.items()) {
        KZ_TRY(PyValue exact, kz::fraction_call(std::span<const PyValue>(&x, 1)));
        b.push_back(std::move(exact));
    }
    KZ_TRY(PyValue squared, exact_h2_integral(std::move(a), std::move(b)));

    const std::optional<kz::Rational> exact = kz::value_to_rational(squared);
    if (!exact) return kz::type_error("the squared H2 norm is not an exact fraction");
    KZ_TRY(PyValue squared_float, kz::value_float(squared));
    KZ_TRY(PyValue h2, round12(F(fraction_sqrt(*exact))));
    KZ_TRY(PyValue h2_squared, round12(squared_float));
    return make_dict({{"h2", h2}, {"h2_squared", h2_squared}});
}

// ---- Bandwidth of a transfer function ------------------------------------------------

PyResult compute_ctrl_bandwidth(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue checked, checked_pair(num_in, den_in, true));
    // G in the variable s / 2^shift of its own frequency scale, where the
    // crossing's tolerances follow that scale and |N(jw)|^2 and |D(jw)|^2
    // stay in range; the bandwidth is scaled back.
    int shift = 0;
    KZ_TRY(PyValue tf, balanced_pair(checked, &shift));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue hurwitz, is_hurwitz(den));
    KZ_CHECK(require(hurwitz.as_bool(), "the system must be stable"));
    KZ_TRY(PyValue num_last, item(num, -1));
    KZ_TRY(PyValue den_last, item(den, -1));
    KZ_TRY(PyValue g0, kz::value_truediv(num_last, den_last));
    KZ_CHECK(require(!is_zero(g0), "the DC gain is zero"));

    // 2 |N(jw)|^2 - g0^2 |D(jw)|^2 is zero where |G(jw)| = |g0| / sqrt(2).
    KZ_TRY(PyValue n_mag2, jw_mag2(num));
    KZ_TRY(PyValue d_mag2, jw_mag2(den));
    KZ_TRY(PyValue twice, coeffs_scale(n_mag2, F(2.0)));
    KZ_TRY(PyValue g0_squared, kz::value_mul(g0, g0));
    KZ_TRY(PyValue level, coeffs_scale(d_mag2, g0_squared));
    KZ_TRY(PyValue diff, coeffs_sub(twice, level));
    KZ_TRY(PyValue q, coeffs_trim(diff));
    KZ_TRY(PyValue roots, positive_crossings(q, F(1e-7)));
    KZ_CHECK(require(!roots.items().empty(), "the gain never falls 3 dB below its DC value"));
    const PyValue wb = F(times_pow2(roots.items()[0].as_float(), shift));
    KZ_TRY(PyValue result, make_dict({{"wb", wb}, {"dc_gain", g0}}));
    return clean_output(result);
}

// ---- Root-locus gain and asymptotes -------------------------------------------------

PyResult compute_ctrl_locus_gain_at_point(const PyValue& num_in, const PyValue& den_in, const PyValue& s_re_in,
                                          const PyValue& s_im_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, false));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue s_re, check_finite(s_re_in, S("s_re")));
    KZ_TRY(PyValue s_im, check_finite(s_im_in, S("s_im")));
    KZ_TRY(PyValue s0, complex_of(s_re, s_im));
    // A point where N or D is zero within the rounding bound of its Horner
    // sum cannot be told from a zero or a pole of G (next to a multiple pole
    // D(s0) is far below the sum's rounding noise): it is refused as one.
    // Elsewhere N(s0) and D(s0) come from the compensated sum, so that the
    // gain keeps its digits near a pole or a zero.
    const WideComplex point = wide_of(s_re.as_float(), s_im.as_float());
    std::vector<double> num_c, den_c;
    for (const PyValue& c : num.items()) num_c.push_back(c.as_float());
    for (const PyValue& c : den.items()) den_c.push_back(c.as_float());
    KZ_TRY(WideComplex n_plain, wide_horner(num_c, point));
    KZ_CHECK(require(!within_rounding(n_plain, horner_error_bound(num_c, point)), "the point is a zero of G(s)"));
    KZ_TRY(WideComplex d_plain, wide_horner(den_c, point));
    KZ_CHECK(require(!within_rounding(d_plain, horner_error_bound(den_c, point)),
                     "the point is a pole of G(s): the gain there is 0"));
    const auto n_parts = wide_to_double(compensated_value(num_c, point));
    const auto d_parts = wide_to_double(compensated_value(den_c, point));
    const PyValue n = PyValue::from_complex(n_parts.first, n_parts.second);
    const PyValue d = PyValue::from_complex(d_parts.first, d_parts.second);

    KZ_TRY(PyValue g, kz::value_truediv(n, d));
    KZ_TRY(PyValue angle, phase_deg(g));
    KZ_TRY(PyValue d_re, kz::value_real(d));
    KZ_TRY(PyValue d_im, kz::value_imag(d));
    KZ_TRY(PyValue n_re, kz::value_real(n));
    KZ_TRY(PyValue n_im, kz::value_imag(n));
    KZ_TRY(PyValue d_size, kz::math_hypot(d_re, d_im));
    KZ_TRY(PyValue n_size, kz::math_hypot(n_re, n_im));
    KZ_TRY(PyValue k, kz::value_truediv(d_size, n_size));
    KZ_TRY(PyValue angle_abs, kz::value_abs(angle));
    KZ_TRY(PyValue angle_error, kz::value_sub(F(180.0), angle_abs));
    KZ_TRY(PyValue result, make_dict({{"K", k}, {"angle_deg", angle}, {"angle_error_deg", angle_error}}));
    return clean_output(result);
}

PyResult compute_ctrl_locus_asymptotes(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, false));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    const auto n = static_cast<std::int64_t>(den.items().size()) - 1;
    const auto m = static_cast<std::int64_t>(num.items().size()) - 1;
    KZ_CHECK(require(m < n, "asymptotes need more poles than zeros"));

    // The sums of the poles and of the zeros from the two leading
    // coefficients of each polynomial.
    KZ_TRY(PyValue d1, kz::value_neg(den.items()[1]));
    KZ_TRY(PyValue pole_sum, kz::value_truediv(d1, den.items()[0]));
    PyValue zero_sum = F(0.0);
    if (m >= 1) {
        KZ_TRY(PyValue n1, kz::value_neg(num.items()[1]));
        KZ_TRY(zero_sum, kz::value_truediv(n1, num.items()[0]));
    }
    const std::int64_t k = n - m;
    KZ_TRY(PyValue spread, kz::value_sub(pole_sum, zero_sum));
    KZ_TRY(PyValue centroid, kz::value_truediv(spread, I(k)));
    std::vector<PyValue> angles;
    angles.reserve(static_cast<std::size_t>(k));
    for (std::int64_t i = 0; i < k; ++i) {
        KZ_TRY(PyValue turn, kz::value_mul(I(2 * i + 1), F(180.0)));
        KZ_TRY(PyValue angle, kz::value_truediv(turn, I(k)));
        angles.push_back(std::move(angle));
    }
    KZ_TRY(
        PyValue result,
        make_dict({{"n_asymptotes", I(k)}, {"centroid", centroid}, {"angles_deg", kz::new_list(std::move(angles))}}));
    return clean_output(result);
}

// ---- Breakaway points -----------------------------------------------------------------

PyResult compute_ctrl_breakaway_points(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue checked, checked_tf(num_in, den_in, true));
    // G in the variable s / 2^shift of its own frequency scale, where the
    // tests of the real axis and of a positive gain follow that scale and the
    // products of N D' - N' D stay in range; the gains are the same, the
    // points are scaled back.
    int shift = 0;
    KZ_TRY(PyValue tf, balanced_pair(checked, &shift));
    if (shift == 0) tf = checked;
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));

    // dK/ds = 0 for K(s) = -D(s) / N(s): the roots of N D' - N' D.
    KZ_TRY(PyValue dn, coeffs_derivative(num));
    KZ_TRY(PyValue dd, coeffs_derivative(den));
    KZ_TRY(PyValue left, coeffs_mul(num, dd));
    KZ_TRY(PyValue right, coeffs_mul(dn, den));
    KZ_TRY(PyValue diff, coeffs_sub(left, right));
    KZ_TRY(PyValue p, coeffs_trim(diff));

    std::vector<PyValue> candidates;
    if (p.items().size() >= 2) {
        KZ_TRY(PyValue dp, coeffs_derivative(p));
        KZ_TRY(PyValue roots, aberth_roots(p));
        for (const PyValue& root : roots.items()) {
            KZ_TRY(PyValue z, to_complex(root));
            KZ_TRY(PyValue modulus, kz::value_abs(z));
            KZ_TRY(PyValue scale, max_of(F(1.0), modulus));
            KZ_TRY(PyValue reach, kz::value_mul(F(1e-07), scale));
            KZ_TRY(PyValue im_abs, kz::value_abs(F(z.im())));
            KZ_TRY(bool real, kz::value_le(im_abs, reach));
            if (!real) continue;
            PyValue x = F(z.re());
            for (int pass = 0; pass < 3; ++pass) {
                KZ_TRY(PyValue slope, horner(dp, x));
                if (is_zero(slope)) continue;
                KZ_TRY(PyValue value, horner(p, x));
                KZ_TRY(PyValue step, kz::value_truediv(value, slope));
                KZ_TRY(x, kz::value_sub(x, step));
            }
            KZ_TRY(PyValue nx, horner(num, x));
            if (is_zero(nx)) continue;
            KZ_TRY(PyValue dx, horner(den, x));
            KZ_TRY(PyValue minus_dx, kz::value_neg(dx));
            KZ_TRY(PyValue k, kz::value_truediv(minus_dx, nx));
            // A positive gain at a point that is no open-loop pole: D(x)
            // clear of zero relative to the size of its terms there, the sum
            // of |d_i x^i|. This drops the points of the K < 0 locus and the
            // poles, whatever the scale of the frequencies and of the gain.
            KZ_TRY(bool positive, kz::value_lt(I(0), k));
            if (!positive) continue;
            KZ_TRY(PyValue dx_abs, kz::value_abs(dx));
            KZ_TRY(PyValue x_abs, kz::value_abs(x));
            PyValue terms = F(0.0);
            for (const PyValue& c : den.items()) {
                KZ_TRY(PyValue c_abs, kz::value_abs(c));
                KZ_TRY(PyValue scaled, kz::value_mul(terms, x_abs));
                KZ_TRY(terms, kz::value_add(scaled, c_abs));
            }
            KZ_TRY(PyValue least, kz::value_mul(F(1e-09), terms));
            KZ_TRY(bool clear, kz::value_lt(least, dx_abs));
            if (clear) candidates.push_back(kz::new_tuple({x, k}));
        }
    }
    const PyValue sorted = kz::new_list(std::move(candidates));
    KZ_CHECK(kz::list_sort(sorted, std::nullopt));
    std::vector<PyValue> points;
    std::vector<PyValue> gains;
    for (const PyValue& pair : sorted.items()) {
        points.push_back(F(times_pow2(pair.items()[0].as_float(), shift)));
        gains.push_back(pair.items()[1]);
    }
    const auto count = static_cast<std::int64_t>(points.size());
    KZ_TRY(PyValue result, make_dict({{"points", kz::new_list(std::move(points))},
                                      {"gains", kz::new_list(std::move(gains))},
                                      {"count", I(count)}}));
    return clean_output(result);
}

// ---- Departure and arrival angles --------------------------------------------------------

// The angle criterion at the one complex root with a positive imaginary part
// among the roots of `own` (the poles for a departure, the zeros for an
// arrival): 180 + the phases from the roots of `other` - the phases from the
// remaining roots of `own`, the chosen root's raw counterpart left out. The
// tuple (root, angle).
PyResult angle_at_complex_root(const PyValue& own_raw, const PyValue& other_raw, const char* word) {
    KZ_TRY(PyValue cleaned, clean_roots(own_raw, F(1e-9)));
    KZ_TRY(PyValue chosen, pick_complex_pair(cleaned, S(word)));
    const PyValue key = root_distance_key(own_raw, chosen);
    KZ_TRY(PyValue indices, int_range_list(0, static_cast<std::int64_t>(own_raw.items().size()), 1));
    KZ_TRY(PyValue nearest, kz::builtin_min_key(indices, key));
    std::vector<PyValue> rest = own_raw.items();
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(nearest.as_int()));
    KZ_TRY(PyValue angle, locus_angle(chosen, other_raw, kz::new_list(std::move(rest))));
    return kz::new_tuple({chosen, angle});
}

// The leading coefficients' sign test of the K > 0 locus.
PyResult require_same_sign(const PyValue& num, const PyValue& den) {
    KZ_TRY(PyValue product, kz::value_mul(num.items()[0], den.items()[0]));
    KZ_TRY(bool positive, kz::value_lt(I(0), product));
    return require(positive, "the leading coefficients must have the same sign (the K > 0 locus)");
}

PyResult compute_ctrl_departure_angle(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, true));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_CHECK(require_same_sign(num, den));
    KZ_TRY(PyValue poles, aberth_roots(den));
    KZ_TRY(PyValue zeros, aberth_roots(num));
    KZ_TRY(PyValue found, angle_at_complex_root(poles, zeros, "poles"));
    KZ_TRY(PyValue result, make_dict({{"pole", found.items()[0]}, {"departure_deg", found.items()[1]}}));
    return clean_output(result);
}

PyResult compute_ctrl_arrival_angle(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, false));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_CHECK(require_same_sign(num, den));
    KZ_TRY(PyValue poles, aberth_roots(den));
    KZ_TRY(PyValue zeros, aberth_roots(num));
    KZ_TRY(PyValue found, angle_at_complex_root(zeros, poles, "zeros"));
    KZ_TRY(PyValue result, make_dict({{"zero", found.items()[0]}, {"arrival_deg", found.items()[1]}}));
    return clean_output(result);
}

// ---- Lead and lag compensators ---------------------------------------------------------

PyResult compute_ctrl_lead_max_phase(const PyValue& z_in, const PyValue& p_in) {
    KZ_TRY(PyValue z, check_positive(z_in, S("z")));
    KZ_TRY(PyValue p, check_positive(p_in, S("p")));
    KZ_TRY(bool lead, kz::value_lt(z, p));
    KZ_CHECK(require(lead, "a lead compensator has its zero below its pole (z < p)"));
    // w_max = sqrt(z p), as sqrt(z) sqrt(p) where the product leaves the
    // normal float range.
    KZ_TRY(PyValue zp, kz::value_mul(z, p));
    PyValue w_max;
    if (std::isnormal(zp.as_float())) {
        KZ_TRY(w_max, kz::math_call(kz::MathFn::Sqrt, zp));
    } else {
        KZ_TRY(PyValue z_root, kz::math_call(kz::MathFn::Sqrt, z));
        KZ_TRY(PyValue p_root, kz::math_call(kz::MathFn::Sqrt, p));
        KZ_TRY(w_max, kz::value_mul(z_root, p_root));
    }
    // The largest lead has sin phi = (p - z) / (p + z) and
    // cos phi = 2 sqrt(z p) / (p + z). It is taken as atan2 of the two: asin
    // of the rounded sine magnifies its rounding for z far below p, where
    // the sine is close to 1.
    KZ_TRY(PyValue diff, kz::value_sub(p, z));
    KZ_TRY(PyValue twice_w, kz::value_mul(I(2), w_max));
    KZ_TRY(PyValue phi, kz::math_atan2(diff, twice_w));
    KZ_TRY(PyValue phi_deg, kz::math_call(kz::MathFn::Degrees, phi));
    KZ_TRY(PyValue alpha, kz::value_truediv(z, p));
    // |C(j w_max)|^2 = z / p. For z above p / 2 it is 1 - (p - z) / p, the
    // difference exact, and its decibels come through log1p.
    PyValue magnitude_db;
    KZ_TRY(PyValue half_p, kz::value_mul(p, F(0.5)));
    KZ_TRY(bool close, kz::value_lt(half_p, z));
    if (close) {
        KZ_TRY(PyValue gap, kz::value_sub(z, p));
        KZ_TRY(PyValue excess, kz::value_truediv(gap, p));
        KZ_TRY(magnitude_db, decibels_of_power_near_one(excess));
    } else {
        KZ_TRY(PyValue ratio, kz::value_truediv(z, p));
        PyValue log;
        if (std::isnormal(ratio.as_float())) {
            KZ_TRY(log, kz::math_call(kz::MathFn::Log10, ratio));
        } else {
            // z / p below the normal range: log10 z - log10 p keeps the
            // digits the underflowed quotient lost.
            KZ_TRY(PyValue log_z, kz::math_call(kz::MathFn::Log10, z));
            KZ_TRY(PyValue log_p, kz::math_call(kz::MathFn::Log10, p));
            KZ_TRY(log, kz::value_sub(log_z, log_p));
        }
        KZ_TRY(magnitude_db, kz::value_mul(I(10), log));
    }
    KZ_TRY(PyValue result,
           make_dict({{"phi_max_deg", phi_deg}, {"w_max", w_max}, {"alpha", alpha}, {"magnitude_db", magnitude_db}}));
    return clean_output(result);
}

PyResult compute_ctrl_lead_design(const PyValue& phi_in, const PyValue& w_m_in) {
    KZ_TRY(PyValue phi, check_finite(phi_in, S("phi_max_deg")));
    KZ_TRY(PyValue w_m, check_positive(w_m_in, S("w_m")));
    KZ_TRY(bool above, kz::value_lt(I(0), phi));
    bool inside = above;
    if (above) {
        KZ_TRY(inside, kz::value_lt(phi, I(90)));
    }
    KZ_CHECK(require(inside, "the phase lead must lie between 0 and 90 degrees"));

    // alpha = (1 - sin phi) / (1 + sin phi) = tan^2((90 - phi) / 2 degrees).
    // The tangent form keeps its digits as phi nears 90, where 1 - sin phi
    // cancels (and becomes 0.0, a division by zero below, for phi within
    // about 1e-7 of 90).
    KZ_TRY(PyValue rest, kz::value_sub(I(90), phi));
    KZ_TRY(PyValue half_rest, kz::value_truediv(rest, I(2)));
    KZ_TRY(PyValue half_rad, kz::math_call(kz::MathFn::Radians, half_rest));
    KZ_TRY(PyValue tangent, kz::math_call(kz::MathFn::Tan, half_rad));
    KZ_TRY(PyValue alpha, kz::value_mul(tangent, tangent));
    // T = 1 / (w_m sqrt(alpha)); the corners 1 / T = w_m sqrt(alpha) and
    // 1 / (alpha T) = w_m / sqrt(alpha) are formed from w_m directly, so that
    // neither is lost when T leaves the float range.
    KZ_TRY(PyValue alpha_root, kz::math_call(kz::MathFn::Sqrt, alpha));
    KZ_TRY(PyValue zero, kz::value_mul(w_m, alpha_root));
    KZ_TRY(PyValue t, kz::value_truediv(F(1.0), zero));
    KZ_TRY(PyValue pole, kz::value_truediv(w_m, alpha_root));
    // -10 log10(alpha); for a small lead (sin phi <= 1/2) alpha is
    // 1 - 2 sin phi / (1 + sin phi), whose decibels come through log1p.
    PyValue gain_db;
    KZ_TRY(PyValue phi_rad, kz::math_call(kz::MathFn::Radians, phi));
    KZ_TRY(PyValue s, kz::math_call(kz::MathFn::Sin, phi_rad));
    KZ_TRY(bool small, kz::value_le(s, F(0.5)));
    if (small) {
        KZ_TRY(PyValue twice_s, kz::value_mul(I(2), s));
        KZ_TRY(PyValue one_plus, kz::value_add(I(1), s));
        KZ_TRY(PyValue drop, kz::value_truediv(twice_s, one_plus));
        KZ_TRY(PyValue excess, kz::value_neg(drop));
        KZ_TRY(PyValue power_db, decibels_of_power_near_one(excess));
        KZ_TRY(gain_db, kz::value_neg(power_db));
    } else {
        KZ_TRY(PyValue log, kz::math_call(kz::MathFn::Log10, alpha));
        KZ_TRY(gain_db, kz::value_mul(I(-10), log));
    }
    KZ_TRY(PyValue result,
           make_dict({{"alpha", alpha}, {"T", t}, {"zero", zero}, {"pole", pole}, {"gain_db", gain_db}}));
    return clean_output(result);
}

PyResult compute_ctrl_lag_design(const PyValue& beta_in, const PyValue& w_c_in, const PyValue& ratio_in) {
    KZ_TRY(PyValue beta, check_finite(beta_in, S("beta")));
    KZ_TRY(PyValue w_c, check_positive(w_c_in, S("w_c")));
    KZ_TRY(PyValue ratio, check_finite(ratio_in, S("ratio")));
    KZ_TRY(bool raises, kz::value_lt(I(1), beta));
    KZ_CHECK(require(raises, "beta must exceed 1 (the factor by which the low-frequency gain is raised)"));
    KZ_TRY(bool far_enough, kz::value_le(I(2), ratio));
    KZ_CHECK(require(far_enough, "the zero should be at least a factor 2 below the crossover (ratio >= 2)"));

    KZ_TRY(PyValue zero, kz::value_truediv(w_c, ratio));
    KZ_TRY(PyValue pole, kz::value_truediv(zero, beta));
    KZ_TRY(PyValue s, complex_of(F(0.0), w_c));
    KZ_TRY(PyValue top, kz::value_add(s, zero));
    KZ_TRY(PyValue bottom, kz::value_add(s, pole));
    KZ_TRY(PyValue c, kz::value_truediv(top, bottom));
    KZ_TRY(PyValue phase, phase_deg(c));
    // |C|^2 = (w_c^2 + zero^2) / (w_c^2 + pole^2) = 1 + x with
    // x = (zero - pole)(zero + pole) / (w_c^2 + pole^2), formed from the
    // ratios to w_c; 20 log10 |C| = 10 log10(1 + x) through log1p keeps the
    // digits of the small gain of a zero far below the crossover.
    KZ_TRY(PyValue gap, kz::value_sub(zero, pole));
    KZ_TRY(PyValue gap_ratio, kz::value_truediv(gap, w_c));
    KZ_TRY(PyValue sum, kz::value_add(zero, pole));
    KZ_TRY(PyValue sum_ratio, kz::value_truediv(sum, w_c));
    KZ_TRY(PyValue pole_ratio, kz::value_truediv(pole, w_c));
    KZ_TRY(PyValue pole_ratio2, kz::value_mul(pole_ratio, pole_ratio));
    KZ_TRY(PyValue bottom_ratio, kz::value_add(I(1), pole_ratio2));
    KZ_TRY(PyValue top_ratio, kz::value_mul(gap_ratio, sum_ratio));
    KZ_TRY(PyValue excess, kz::value_truediv(top_ratio, bottom_ratio));
    KZ_TRY(PyValue magnitude_db, decibels_of_power_near_one(excess));
    KZ_TRY(
        PyValue result,
        make_dict(
            {{"zero", zero}, {"pole", pole}, {"dc_gain", beta}, {"phase_deg", phase}, {"magnitude_db", magnitude_db}}));
    return clean_output(result);
}

}  // namespace

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults.
std::vector<ProcedureRow> frequency_rows() {
    return {
        {"ctrl_first_order_freq", {req("K"), req("tau"), req("w")}, &call<compute_ctrl_first_order_freq>},
        {"ctrl_second_order_freq", {req("zeta"), req("wn"), req("w")}, &call<compute_ctrl_second_order_freq>},
        {"ctrl_resonant_peak", {req("zeta"), req("wn")}, &call<compute_ctrl_resonant_peak>},
        {"ctrl_bandwidth_second", {req("zeta"), req("wn")}, &call<compute_ctrl_bandwidth_second>},
        {"ctrl_bode_point", {req("num"), req("den"), req("w")}, &call<compute_ctrl_bode_point>},
        {"ctrl_hinf_norm", {req("num"), req("den")}, &call<compute_ctrl_hinf_norm>},
        {"ctrl_h2_norm", {req("num"), req("den")}, &call<compute_ctrl_h2_norm>},
        {"ctrl_bandwidth", {req("num"), req("den")}, &call<compute_ctrl_bandwidth>},
        {"ctrl_locus_gain_at_point",
         {req("num"), req("den"), req("s_re"), req("s_im")},
         &call<compute_ctrl_locus_gain_at_point>},
        {"ctrl_locus_asymptotes", {req("num"), req("den")}, &call<compute_ctrl_locus_asymptotes>},
        {"ctrl_breakaway_points", {req("num"), req("den")}, &call<compute_ctrl_breakaway_points>},
        {"ctrl_departure_angle", {req("num"), req("den")}, &call<compute_ctrl_departure_angle>},
        {"ctrl_arrival_angle", {req("num"), req("den")}, &call<compute_ctrl_arrival_angle>},
        {"ctrl_lead_max_phase", {req("z"), req("p")}, &call<compute_ctrl_lead_max_phase>},
        {"ctrl_lead_design", {req("phi_max_deg"), req("w_m")}, &call<compute_ctrl_lead_design>},
        {"ctrl_lag_design",
         {req("beta"), req("w_c"), opt("ratio", float_default(10.0))},
         &call<compute_ctrl_lag_design>},
    };
}

}  // namespace ctrl

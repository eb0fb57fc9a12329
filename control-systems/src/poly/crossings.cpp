// Crossings: the positive real roots of a polynomial in the angular
// frequency, and the phase crossovers of a transfer function.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ctrl/lib.h"
#include "ctrl/lib/values.h"
#include "ctrl/poly.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

constexpr const char* kRepeatedCrossing = "a repeated (tangential) crossing: the result is not well defined";

}  // namespace

PyResult positive_crossings(const PyValue& p, const PyValue& tol) {
    KZ_TRY(PyValue poly, coeffs_trim(p));
    if (poly.items().size() < 2) return kz::new_list({});
    KZ_TRY(PyValue dp, coeffs_derivative(poly));
    KZ_TRY(PyValue roots, aberth_roots(poly));

    std::vector<PyValue> candidates;
    for (const PyValue& root : roots.items()) {
        const PyValue arg[] = {root};
        KZ_TRY(PyValue z, kz::complex_new(arg));
        // Only roots on the real axis (within tol) and right of zero count.
        KZ_TRY(PyValue modulus, kz::value_abs(z));
        KZ_TRY(PyValue scale, max_of(F(1.0), modulus));
        KZ_TRY(PyValue reach, kz::value_mul(tol, scale));
        KZ_TRY(PyValue im_abs, kz::value_abs(F(z.im())));
        KZ_TRY(bool off_axis, kz::value_lt(reach, im_abs));
        if (off_axis) continue;
        KZ_TRY(bool not_positive, kz::value_le(F(z.re()), PyValue::from_int(0)));
        if (not_positive) continue;

        // Newton polishing on the real axis: at most four steps, stopped by a
        // zero derivative or by a step larger than 1e-6 * max(1, |x|).
        PyValue x = F(z.re());
        for (int step = 0; step < 4; ++step) {
            KZ_TRY(PyValue d, horner(dp, x));
            if (kz::value_eq(d, PyValue::from_int(0))) break;
            KZ_TRY(PyValue v, horner(poly, x));
            KZ_TRY(PyValue s, kz::value_truediv(v, d));
            KZ_TRY(PyValue x_abs, kz::value_abs(x));
            KZ_TRY(PyValue limit, max_of(F(1.0), x_abs));
            KZ_TRY(limit, kz::value_mul(F(1e-6), limit));
            KZ_TRY(PyValue s_abs, kz::value_abs(s));
            KZ_TRY(bool too_far, kz::value_lt(limit, s_abs));
            if (too_far) break;
            KZ_TRY(x, kz::value_sub(x, s));
        }
        KZ_TRY(bool positive, kz::value_lt(F(1e-12), x));
        if (positive) candidates.push_back(std::move(x));
    }

    const PyValue sorted = kz::new_list(std::move(candidates));
    KZ_CHECK(kz::list_sort(sorted, std::nullopt));
    std::vector<PyValue> out;
    for (const PyValue& x : sorted.items()) {
        if (!out.empty()) {
            KZ_TRY(PyValue diff, kz::value_sub(x, out.back()));
            KZ_TRY(PyValue gap, kz::value_abs(diff));
            KZ_TRY(PyValue scale, max_of(F(1.0), x));
            KZ_TRY(PyValue limit, kz::value_mul(F(1e-7), scale));
            KZ_TRY(bool repeated, kz::value_le(gap, limit));
            KZ_CHECK(require(!repeated, kRepeatedCrossing));
        }
        out.push_back(x);
    }
    return kz::new_list(std::move(out));
}

PyResult jw_times_conjugate(const PyValue& num, const PyValue& den) {
    KZ_TRY(PyValue n_parts, jw_parts(num));
    KZ_TRY(PyValue d_parts, jw_parts(den));
    const PyValue& rn = n_parts.items()[0];
    const PyValue& in = n_parts.items()[1];
    const PyValue& rd = d_parts.items()[0];
    const PyValue& id = d_parts.items()[1];
    KZ_TRY(PyValue re_left, coeffs_mul(rn, rd));
    KZ_TRY(PyValue re_right, coeffs_mul(in, id));
    KZ_TRY(PyValue re, coeffs_add(re_left, re_right));
    KZ_TRY(PyValue im_left, coeffs_mul(in, rd));
    KZ_TRY(PyValue im_right, coeffs_mul(rn, id));
    KZ_TRY(PyValue im, coeffs_sub(im_left, im_right));
    return kz::new_tuple({std::move(re), std::move(im)});
}

PyResult phase_crossovers(const PyValue& num, const PyValue& den) {
    // Im(N(jw) * conj D(jw)) vanishes where G(jw) is real.
    KZ_TRY(PyValue parts, jw_times_conjugate(num, den));
    KZ_TRY(PyValue q, coeffs_trim(parts.items()[1]));
    if (q.items().size() < 2) return kz::new_list({});
    KZ_TRY(PyValue crossings, positive_crossings(q, F(1e-7)));
    std::vector<PyValue> out;
    for (const PyValue& w : crossings.items()) {
        const PyValue args[] = {F(0.0), w};
        KZ_TRY(PyValue s, kz::complex_new(args));
        KZ_TRY(PyValue g, eval_tf_at(num, den, s));
        KZ_TRY(PyValue re, kz::value_real(g));
        KZ_TRY(bool negative, kz::value_lt(re, PyValue::from_int(0)));
        if (negative) out.push_back(w);
    }
    return kz::new_list(std::move(out));
}

PyResult magnitude_peak(const PyValue& top, const PyValue& bottom) {
    // |top(jw)|^2 / |bottom(jw)|^2 = f(w) / g(w) is stationary where
    // f' g - f g' = 0.
    KZ_TRY(PyValue f, jw_mag2(top));
    KZ_TRY(PyValue g, jw_mag2(bottom));
    KZ_TRY(PyValue df, coeffs_derivative(f));
    KZ_TRY(PyValue dg, coeffs_derivative(g));
    KZ_TRY(PyValue left, coeffs_mul(df, g));
    KZ_TRY(PyValue right, coeffs_mul(f, dg));
    KZ_TRY(PyValue diff, coeffs_sub(left, right));
    KZ_TRY(PyValue h, coeffs_trim(diff));

    std::vector<PyValue> candidates = {F(0.0)};
    bool any_nonzero = false;
    for (const PyValue& c : h.items())
        if (!kz::value_eq(c, PyValue::from_int(0))) any_nonzero = true;
    if (h.items().size() >= 2 && any_nonzero) {
        KZ_TRY(PyValue stationary, positive_crossings(h, F(1e-7)));
        for (const PyValue& w : stationary.items()) candidates.push_back(w);
    }

    // The magnitude at each candidate from the two polynomials evaluated at
    // j w: the expanded squares f and g lose the damping of a lightly damped
    // pole pair to the rounding of their coefficients (with zeta = 1e-6 the
    // peak 5e5 came out 1e-5 too high), while the peak value barely moves
    // with a small error in its frequency.
    PyValue best_w = F(0.0);
    PyValue best = F(-1.0);
    for (const PyValue& w : candidates) {
        const PyValue parts[] = {F(0.0), w};
        KZ_TRY(PyValue s, kz::complex_new(parts));
        KZ_TRY(PyValue t, horner(top, s));
        KZ_TRY(PyValue b, horner(bottom, s));
        KZ_TRY(PyValue t_abs, kz::value_abs(t));
        KZ_TRY(PyValue b_abs, kz::value_abs(b));
        KZ_TRY(PyValue v, kz::value_truediv(t_abs, b_abs));
        KZ_TRY(bool higher, kz::value_lt(best, v));
        if (higher) {
            best = v;
            best_w = w;
        }
    }
    return kz::new_tuple({best, best_w});
}

}  // namespace ctrl

// Identification from step data, first-order and dead-time responses, the step
// response of a transfer function, limit theorems and error constants.
#include <cmath>
#include <limits>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/poly.h"
#include "group.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::Kind;
using kz::PyResult;
using kz::PyValue;

namespace {

// The record of outputs, rounded to 12 significant digits.
PyResult finish(std::vector<std::pair<const char*, PyValue>> entries) {
    KZ_TRY(PyValue record, make_dict(std::move(entries)));
    KZ_TRY(PyValue cleaned, clean_output(record));
    return finite_record(cleaned);
}

// ---- Identification from step data ---------------------------------------------

// ln(x1 / xn) for 0 < xn < x1 without losing digits: log1p of the exact
// difference when the peaks are close, the difference of the logarithms when
// the ratio overflows.
PyResult log_ratio(const PyValue& x1, const PyValue& xn) {
    KZ_TRY(PyValue ratio, kz::value_truediv(x1, xn));
    if (std::isinf(ratio.as_float())) {
        KZ_TRY(PyValue l1, kz::math_call(kz::MathFn::Log, x1));
        KZ_TRY(PyValue ln, kz::math_call(kz::MathFn::Log, xn));
        return kz::value_sub(l1, ln);
    }
    KZ_TRY(bool close, kz::value_lt(ratio, F(2.0)));
    if (!close) return kz::math_call(kz::MathFn::Log, ratio);
    KZ_TRY(PyValue gap, kz::value_sub(x1, xn));
    KZ_TRY(PyValue relative, kz::value_truediv(gap, xn));
    return kz::math_call(kz::MathFn::Log1p, relative);
}

PyResult compute_ctrl_log_decrement(const PyValue& x1_in, const PyValue& xn_in, const PyValue& n_in) {
    KZ_TRY(PyValue x1, check_positive(x1_in, S("x1")));
    KZ_TRY(PyValue xn, check_positive(xn_in, S("xn")));
    KZ_TRY(PyValue n, kz::value_int(n_in));
    KZ_TRY(bool at_least_one, kz::value_le(I(1), n));
    KZ_CHECK(require(at_least_one, "n must be at least 1"));
    KZ_TRY(bool smaller, kz::value_lt(xn, x1));
    KZ_CHECK(require(smaller, "the later peak must be smaller"));

    KZ_TRY(PyValue log_peaks, log_ratio(x1, xn));
    KZ_TRY(PyValue delta, kz::value_truediv(log_peaks, n));
    KZ_TRY(PyValue pi, get_pi());
    KZ_TRY(PyValue four_pi, kz::value_mul(I(4), pi));
    KZ_TRY(PyValue four_pi2, kz::value_mul(four_pi, pi));
    KZ_TRY(PyValue delta2, kz::value_mul(delta, delta));
    KZ_TRY(PyValue sum, kz::value_add(four_pi2, delta2));
    KZ_TRY(PyValue root, kz::math_call(kz::MathFn::Sqrt, sum));
    KZ_TRY(PyValue zeta, kz::value_truediv(delta, root));
    return finish({{"delta", delta}, {"zeta", zeta}});
}

PyResult compute_ctrl_identify_second_order(const PyValue& y_peak_in, const PyValue& y_final_in,
                                            const PyValue& t_peak_in, const PyValue& a_in) {
    KZ_TRY(PyValue y_peak, check_finite(y_peak_in, S("y_peak")));
    KZ_TRY(PyValue y_final, check_finite(y_final_in, S("y_final")));
    KZ_TRY(PyValue t_peak, check_positive(t_peak_in, S("t_peak")));
    KZ_TRY(PyValue a, check_finite(a_in, S("A")));
    const bool nonzero = !kz::value_eq(a, I(0)) && !kz::value_eq(y_final, I(0));
    KZ_CHECK(require(nonzero, "the step size and the final value must not be zero"));

    // The overshoot as a fraction of the final value; the signs cancel for a
    // response that settles at a negative value.
    KZ_TRY(PyValue rise, kz::value_sub(y_peak, y_final));
    KZ_TRY(PyValue os, kz::value_truediv(rise, y_final));
    KZ_TRY(bool positive, kz::value_lt(I(0), os));
    bool below_one = false;
    if (positive) {
        KZ_TRY(below_one, kz::value_lt(os, I(1)));
    }
    KZ_CHECK(require(positive && below_one, "the peak must exceed the final value by less than 100 %"));

    KZ_TRY(PyValue pi, get_pi());
    KZ_TRY(PyValue l, kz::math_call(kz::MathFn::Log, os));
    KZ_TRY(PyValue pi2, kz::value_mul(pi, pi));
    KZ_TRY(PyValue l2, kz::value_mul(l, l));
    KZ_TRY(PyValue sum, kz::value_add(pi2, l2));
    KZ_TRY(PyValue root, kz::math_call(kz::MathFn::Sqrt, sum));
    KZ_TRY(PyValue minus_l, kz::value_neg(l));
    KZ_TRY(PyValue zeta, kz::value_truediv(minus_l, root));

    // The peak time of an underdamped step response is pi / (wn sqrt(1 - zeta^2)).
    KZ_TRY(PyValue zeta2, kz::value_mul(zeta, zeta));
    KZ_TRY(PyValue damped, kz::value_sub(I(1), zeta2));
    KZ_TRY(PyValue damped_root, kz::math_call(kz::MathFn::Sqrt, damped));
    KZ_TRY(PyValue period, kz::value_mul(t_peak, damped_root));
    KZ_TRY(PyValue wn, kz::value_truediv(pi, period));
    KZ_TRY(PyValue k, kz::value_truediv(y_final, a));
    KZ_TRY(PyValue po, kz::value_mul(I(100), os));
    return finish({{"K", k}, {"PO", po}, {"zeta", zeta}, {"wn", wn}});
}

PyResult compute_ctrl_fopdt_smith(const PyValue& t28_in, const PyValue& t63_in, const PyValue& dy_in,
                                  const PyValue& du_in) {
    KZ_TRY(PyValue t28, check_positive(t28_in, S("t28")));
    KZ_TRY(PyValue t63, check_positive(t63_in, S("t63")));
    KZ_TRY(PyValue dy, check_finite(dy_in, S("dy")));
    KZ_TRY(PyValue du, check_finite(du_in, S("du")));
    KZ_TRY(bool ordered, kz::value_lt(t28, t63));
    KZ_CHECK(require(ordered, "t63 must be later than t28"));
    const bool nonzero = !kz::value_eq(du, I(0)) && !kz::value_eq(dy, I(0));
    KZ_CHECK(require(nonzero, "the input and output changes must not be zero"));

    // The 28.3 % point of a first-order-plus-dead-time response lies at
    // theta + tau/3 and the 63.2 % point at theta + tau.
    KZ_TRY(PyValue gap, kz::value_sub(t63, t28));
    KZ_TRY(PyValue tau, kz::value_mul(F(1.5), gap));
    KZ_TRY(PyValue theta, kz::value_sub(t63, tau));
    KZ_TRY(bool delayed, kz::value_le(I(0), theta));
    KZ_CHECK(require(delayed, "the times give a negative dead time: the response is not first order plus dead time"));
    KZ_TRY(PyValue k, kz::value_truediv(dy, du));
    return finish({{"K", k}, {"tau", tau}, {"theta", theta}});
}

// ---- First-order and dead-time responses ------------------------------------------

PyResult require_k_and_a(const PyValue& k, const PyValue& a) {
    const bool nonzero = !kz::value_eq(k, I(0)) && !kz::value_eq(a, I(0));
    return require(nonzero, "K and A must not be zero");
}

PyResult compute_ctrl_first_order_step(const PyValue& k_in, const PyValue& tau_in, const PyValue& t_in,
                                       const PyValue& a_in) {
    KZ_TRY(PyValue k, check_finite(k_in, S("K")));
    KZ_TRY(PyValue tau, check_positive(tau_in, S("tau")));
    KZ_TRY(PyValue t, check_nonnegative(t_in, S("t")));
    KZ_TRY(PyValue a, check_finite(a_in, S("A")));
    KZ_CHECK(require_k_and_a(k, a));

    // 1 - e^(-t/tau) as -expm1(-t/tau), exact to the last digit for small t.
    KZ_TRY(PyValue minus_t, kz::value_neg(t));
    KZ_TRY(PyValue x, kz::value_truediv(minus_t, tau));
    KZ_TRY(PyValue e, kz::math_call(kz::MathFn::Expm1, x));
    KZ_TRY(PyValue fraction, kz::value_neg(e));
    KZ_TRY(PyValue ka, kz::value_mul(k, a));
    KZ_TRY(PyValue y, kz::value_mul(ka, fraction));
    KZ_TRY(PyValue y_final, kz::value_mul(k, a));
    return finish({{"y", y}, {"fraction", fraction}, {"y_final", y_final}});
}

PyResult compute_ctrl_first_order_specs(const PyValue& k_in, const PyValue& tau_in) {
    KZ_TRY(PyValue k, check_finite(k_in, S("K")));
    KZ_TRY(PyValue tau, check_positive(tau_in, S("tau")));
    KZ_CHECK(require(!kz::value_eq(k, I(0)), "K must not be zero"));

    // Crossing times of 1 - e^(-t/tau): 10 % at tau ln(10/9), 90 % at
    // tau ln 10; the 2 % and 5 % bands are reached at tau ln 50 and tau ln 20.
    KZ_TRY(PyValue ln9, kz::math_call(kz::MathFn::Log, F(9.0)));
    KZ_TRY(PyValue ln50, kz::math_call(kz::MathFn::Log, F(50.0)));
    KZ_TRY(PyValue ln20, kz::math_call(kz::MathFn::Log, F(20.0)));
    KZ_TRY(PyValue rise, kz::value_mul(tau, ln9));
    KZ_TRY(PyValue settle2, kz::value_mul(tau, ln50));
    KZ_TRY(PyValue settle5, kz::value_mul(tau, ln20));
    KZ_TRY(PyValue bandwidth, kz::value_truediv(F(1.0), tau));
    return finish({{"time_constant", tau},
                   {"rise_time", rise},
                   {"settling_time_2", settle2},
                   {"settling_time_5", settle5},
                   {"bandwidth", bandwidth},
                   {"dc_gain", k}});
}

PyResult compute_ctrl_fopdt_step(const PyValue& k_in, const PyValue& tau_in, const PyValue& theta_in,
                                 const PyValue& t_in, const PyValue& a_in) {
    KZ_TRY(PyValue k, check_finite(k_in, S("K")));
    KZ_TRY(PyValue tau, check_positive(tau_in, S("tau")));
    KZ_TRY(PyValue theta, check_nonnegative(theta_in, S("theta")));
    KZ_TRY(PyValue t, check_nonnegative(t_in, S("t")));
    KZ_TRY(PyValue a, check_finite(a_in, S("A")));
    KZ_CHECK(require_k_and_a(k, a));

    // Nothing moves until the dead time has passed, and at t = theta the
    // output is still zero.
    KZ_TRY(bool waiting, kz::value_le(t, theta));
    if (waiting) return finish({{"y", F(0.0)}});
    KZ_TRY(PyValue minus_k, kz::value_neg(k));
    KZ_TRY(PyValue scale, kz::value_mul(minus_k, a));
    KZ_TRY(PyValue delay, kz::value_sub(t, theta));
    KZ_TRY(PyValue minus_delay, kz::value_neg(delay));
    KZ_TRY(PyValue x, kz::value_truediv(minus_delay, tau));
    KZ_TRY(PyValue e, kz::math_call(kz::MathFn::Expm1, x));
    KZ_TRY(PyValue y, kz::value_mul(scale, e));
    return finish({{"y", y}});
}

PyResult compute_ctrl_closed_loop_first_order_p(const PyValue& k_in, const PyValue& tau_in, const PyValue& kp_in) {
    KZ_TRY(PyValue k, check_finite(k_in, S("K")));
    KZ_TRY(PyValue tau, check_positive(tau_in, S("tau")));
    KZ_TRY(PyValue kp, check_finite(kp_in, S("Kp")));

    // T(s) = K Kp / (tau s + 1 + K Kp): stable exactly when 1 + K Kp > 0.
    KZ_TRY(PyValue loop, kz::value_mul(k, kp));
    KZ_TRY(PyValue one_plus, kz::value_add(I(1), loop));
    KZ_TRY(bool stable, kz::value_lt(I(0), one_plus));
    KZ_CHECK(require(stable, "the closed loop is unstable (1 + K Kp must be positive)"));
    KZ_TRY(PyValue dc_gain, kz::value_truediv(loop, one_plus));
    KZ_TRY(PyValue tau_cl, kz::value_truediv(tau, one_plus));
    KZ_TRY(PyValue ess, kz::value_truediv(F(1.0), one_plus));
    KZ_TRY(PyValue minus, kz::value_neg(one_plus));
    KZ_TRY(PyValue pole, kz::value_truediv(minus, tau));
    return finish({{"dc_gain_cl", dc_gain}, {"tau_cl", tau_cl}, {"ess", ess}, {"pole", pole}});
}

// ---- Step response of a transfer function -------------------------------------------

PyResult compute_ctrl_step_response(const PyValue& num_in, const PyValue& den_in, const PyValue& t_in,
                                    const PyValue& a_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, true));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue t, check_nonnegative(t_in, S("t")));
    KZ_TRY(PyValue a, check_finite(a_in, S("A")));

    // Every modal factor e^(p t) stays below e^40 in magnitude, stable pole
    // or not.
    KZ_TRY(PyValue poles, coeffs_roots(den));
    std::vector<PyValue> moduli;
    for (const PyValue& p : poles.items()) {
        const PyValue one[] = {p};
        KZ_TRY(PyValue z, kz::complex_new(one));
        KZ_TRY(PyValue modulus, kz::value_abs(z));
        moduli.push_back(std::move(modulus));
    }
    const PyValue moduli_list[] = {kz::new_list(std::move(moduli))};
    KZ_TRY(PyValue largest, kz::builtin_min_max(moduli_list, true));
    KZ_TRY(PyValue reach, kz::value_mul(largest, t));
    KZ_TRY(bool short_enough, kz::value_le(reach, I(40)));
    KZ_CHECK(require(short_enough, "|pole| t is too large (limit 40)"));

    // exp([[Ac t, Bc t], [0, 0]]): its last column holds the state reached
    // from rest under a unit step.
    KZ_TRY(PyValue realisation, controllable_canonical_form(num, den));
    KZ_TRY(PyValue ac, item(realisation, 0));
    KZ_TRY(PyValue bc, item(realisation, 1));
    KZ_TRY(PyValue cc, item(realisation, 2));
    KZ_TRY(PyValue dc, item(realisation, 3));
    const std::size_t n = ac.items().size();
    std::vector<PyValue> rows;
    rows.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<PyValue> row;
        row.reserve(n + 1);
        for (const PyValue& entry : ac.items()[i].items()) {
            KZ_TRY(PyValue scaled, kz::value_mul(entry, t));
            row.push_back(std::move(scaled));
        }
        KZ_TRY(PyValue input, kz::value_mul(bc.items()[i], t));
        row.push_back(std::move(input));
        rows.push_back(kz::new_list(std::move(row)));
    }
    rows.push_back(kz::new_list(std::vector<PyValue>(n + 1, F(0.0))));
    KZ_TRY(PyValue e, expm_scaling_squaring(kz::new_list(std::move(rows))));

    PyValue y1 = I(0);
    for (std::size_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue x, item(e.items()[i], static_cast<std::int64_t>(n)));
        KZ_TRY(PyValue term, kz::value_mul(cc.items()[i], x));
        KZ_TRY(y1, kz::value_add(y1, term));
    }
    KZ_TRY(y1, kz::value_add(y1, dc));
    KZ_TRY(PyValue y, kz::value_mul(a, y1));
    return finish({{"y", y}});
}

// ---- Initial and final value theorems -------------------------------------------------

PyResult compute_ctrl_initial_value_theorem(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue tf,
           check_transfer_function(num_in, den_in, kz::PyValue::from_bool(false), kz::PyValue::from_bool(true), I(9)));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    const std::int64_t den_len = static_cast<std::int64_t>(den.items().size());

    // Long division of num by den in powers of 1/s: Y(s) = q0/s + q1/s^2 + ...
    // The numerator is padded to the n coefficients of s^(n-1) .. s^0, and
    // two zeros make room for the two quotient terms.
    KZ_TRY(PyValue b, coeffs_pad(num, I(den_len - 1)));
    std::vector<PyValue> r = b.items();
    r.push_back(F(0.0));
    r.push_back(F(0.0));
    const PyValue lead = den.items()[0];
    std::vector<PyValue> q;
    for (std::int64_t k = 0; k < 2; ++k) {
        KZ_TRY(PyValue c, kz::value_truediv(r[static_cast<std::size_t>(k)], lead));
        q.push_back(c);
        for (std::int64_t j = 0; j < den_len; ++j) {
            const std::size_t i = static_cast<std::size_t>(k + j);
            if (i >= r.size()) continue;
            KZ_TRY(PyValue product, kz::value_mul(c, den.items()[static_cast<std::size_t>(j)]));
            KZ_TRY(r[i], kz::value_sub(r[i], product));
        }
    }
    return finish({{"y0", q[0]}, {"dy0", q[1]}});
}

PyResult compute_ctrl_final_value_theorem(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue tf,
           check_transfer_function(num_in, den_in, kz::PyValue::from_bool(false), kz::PyValue::from_bool(false), I(9)));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue num_cancelled, cancel_origin_factors(num));
    KZ_TRY(PyValue den_cancelled, cancel_origin_factors(den));
    KZ_TRY(PyValue num2, item(num_cancelled, 0));
    KZ_TRY(PyValue kn, item(num_cancelled, 1));
    KZ_TRY(PyValue den2, item(den_cancelled, 0));
    KZ_TRY(PyValue kd, item(den_cancelled, 1));

    // d is the net number of poles of Y(s) at the origin.
    KZ_TRY(PyValue d, kz::value_sub(kd, kn));
    KZ_TRY(bool at_most_one, kz::value_le(d, I(1)));
    KZ_CHECK(require(at_most_one, "Y(s) has a repeated pole at the origin: y(t) grows without bound"));

    // The other poles of s Y(s) must lie in the open left half plane; the
    // exact Routh test decides, so a pole on the imaginary axis is never
    // taken for a stable one through a rounded root. Only factors s were
    // cancelled: a factor shared elsewhere still counts as a pole.
    if (den2.items().size() > 1) {
        KZ_TRY(PyValue stable, is_hurwitz(den2));
        KZ_CHECK(require(value_truthy(stable),
                         "s Y(s) has a pole in the right half plane or on the imaginary axis: the final value theorem "
                         "does not apply"));
    }
    PyValue final_value = F(0.0);
    if (kz::value_eq(d, I(1))) {
        KZ_TRY(PyValue n_last, item(num2, -1));
        KZ_TRY(PyValue d_last, item(den2, -1));
        KZ_TRY(final_value, kz::value_truediv(n_last, d_last));
    }
    return finish({{"final_value", final_value}});
}

// ---- Error constants and steady-state error ------------------------------------------

PyResult compute_ctrl_error_constants(const PyValue& num_in, const PyValue& den_in, const PyValue& input,
                                      const PyValue& a_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, true));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue a, check_finite(a_in, S("A")));
    const PyValue inputs = kz::new_list({S("step"), S("ramp"), S("parabola")});
    KZ_TRY(bool known, kz::value_contains(inputs, input));
    KZ_CHECK(require(known, "input must be step, ramp or parabola"));

    // The closed-loop poles are the roots of D(s) + N(s); without a stable
    // loop there is no steady state. The sum is formed in exact fractions, so
    // that coefficients near the top of the float range cannot overflow in it.
    KZ_TRY(PyValue den_exact, to_fraction_matrix(den));
    KZ_TRY(PyValue num_exact, to_fraction_matrix(num));
    KZ_TRY(PyValue closed_loop, coeffs_add(den_exact, num_exact));
    KZ_TRY(PyValue stable, is_hurwitz_exact(closed_loop));
    KZ_CHECK(require(value_truthy(stable), "the closed loop is not stable: there is no steady-state error"));

    KZ_TRY(PyValue num_cancelled, cancel_origin_factors(num));
    KZ_TRY(PyValue den_cancelled, cancel_origin_factors(den));
    KZ_TRY(PyValue num_r, item(num_cancelled, 0));
    KZ_TRY(PyValue k, item(num_cancelled, 1));
    KZ_TRY(PyValue den_r, item(den_cancelled, 0));
    KZ_TRY(PyValue system_type, item(den_cancelled, 1));
    KZ_CHECK(require(kz::value_eq(k, I(0)), "G(s) has a zero at the origin"));

    // lim s^type G(s) as s -> 0, whatever the input: Kv for a type-1 loop
    // even under a step.
    KZ_TRY(PyValue n_last, item(num_r, -1));
    KZ_TRY(PyValue d_last, item(den_r, -1));
    KZ_TRY(PyValue k_static, kz::value_truediv(n_last, d_last));
    // Both ends are nonzero, so a static gain below the normal float range
    // has underflowed: its digits, and the error constants made from it, are
    // lost. One beyond the top of the range is refused with the record.
    KZ_CHECK(require(std::fabs(k_static.as_float()) >= std::numeric_limits<double>::min(), kBeyondFloatRange));

    KZ_TRY(PyValue orders, make_dict({{"step", I(0)}, {"ramp", I(1)}, {"parabola", I(2)}}));
    KZ_TRY(PyValue order, kz::value_getitem(orders, input));
    KZ_TRY(bool reachable, kz::value_le(order, system_type));
    KZ_CHECK(
        require(reachable, "the steady-state error grows without bound (the system type is below the input's order)"));
    PyValue ess = F(0.0);
    KZ_TRY(bool below, kz::value_lt(order, system_type));
    if (!below) {
        if (kz::value_eq(system_type, I(0))) {
            KZ_TRY(PyValue one_plus, kz::value_add(I(1), k_static));
            KZ_TRY(ess, kz::value_truediv(a, one_plus));
        } else {
            KZ_TRY(ess, kz::value_truediv(a, k_static));
        }
    }
    return finish({{"system_type", system_type}, {"K_static", k_static}, {"ess", ess}});
}

}  // namespace

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults.
std::vector<ProcedureRow> time_response_rows() {
    return {
        {"ctrl_log_decrement", {req("x1"), req("xn"), req("n")}, &call<compute_ctrl_log_decrement>},
        {"ctrl_identify_second_order",
         {req("y_peak"), req("y_final"), req("t_peak"), opt("A", float_default(1.0))},
         &call<compute_ctrl_identify_second_order>},
        {"ctrl_fopdt_smith", {req("t28"), req("t63"), req("dy"), req("du")}, &call<compute_ctrl_fopdt_smith>},
        {"ctrl_first_order_step",
         {req("K"), req("tau"), req("t"), opt("A", float_default(1.0))},
         &call<compute_ctrl_first_order_step>},
        {"ctrl_first_order_specs", {req("K"), req("tau")}, &call<compute_ctrl_first_order_specs>},
        {"ctrl_fopdt_step",
         {req("K"), req("tau"), req("theta"), req("t"), opt("A", float_default(1.0))},
         &call<compute_ctrl_fopdt_step>},
        {"ctrl_closed_loop_first_order_p",
         {req("K"), req("tau"), req("Kp")},
         &call<compute_ctrl_closed_loop_first_order_p>},
        {"ctrl_step_response",
         {req("num"), req("den"), req("t"), opt("A", float_default(1.0))},
         &call<compute_ctrl_step_response>},
        {"ctrl_initial_value_theorem", {req("num"), req("den")}, &call<compute_ctrl_initial_value_theorem>},
        {"ctrl_final_value_theorem", {req("num"), req("den")}, &call<compute_ctrl_final_value_theorem>},
        {"ctrl_error_constants",
         {req("num"), req("den"), req("input"), opt("A", float_default(1.0))},
         &call<compute_ctrl_error_constants>},
    };
}

}  // namespace ctrl

// State-space conversions and the continuous Riccati equation: realisations
// of a transfer function, the transfer function and DC gain of a state-space
// model, and the continuous and scalar linear-quadratic regulators.
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/riccati.h"
#include "group.h"
#include "kz/pyfrac.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// Every entry of a list turned into a float and rounded to 12 significant
// digits, as a new list.
PyResult rounded_floats(const PyValue& xs) {
    std::vector<PyValue> out;
    out.reserve(xs.items().size());
    for (const PyValue& x : xs.items()) {
        KZ_TRY(PyValue f, kz::value_float(x));
        KZ_TRY(PyValue r, round12(f));
        out.push_back(std::move(r));
    }
    return kz::new_list(std::move(out));
}

PyResult compute_ctrl_tf_to_ss(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, true));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue abcd, controllable_canonical_form(num, den));
    const std::vector<PyValue>& m = abcd.items();
    KZ_TRY(PyValue result, make_dict({{"A", m[0]}, {"B", m[1]}, {"C", m[2]}, {"D", m[3]}}));
    return clean_output(result);
}

PyResult compute_ctrl_ss_to_tf(const PyValue& a_in, const PyValue& b_in, const PyValue& c_in, const PyValue& d_in) {
    KZ_TRY(PyValue model, check_state_space(a_in, b_in, c_in, d_in));
    const std::vector<PyValue>& m = model.items();
    KZ_TRY(PyValue a, to_fraction_matrix(m[0]));
    KZ_TRY(PyValue b, to_fraction_matrix(m[1]));
    KZ_TRY(PyValue c, to_fraction_matrix(m[2]));
    KZ_TRY(PyValue d, kz::fraction_call(std::span<const PyValue>(&m[3], 1)));
    KZ_TRY(PyValue tf, ss_to_tf_fl(a, b, c, d));
    KZ_TRY(PyValue num, rounded_floats(tf.items()[0]));
    KZ_TRY(PyValue den, rounded_floats(tf.items()[1]));
    return make_dict({{"num", num}, {"den", den}});
}

PyResult compute_ctrl_ss_dc_gain(const PyValue& a_in, const PyValue& b_in, const PyValue& c_in, const PyValue& d_in) {
    KZ_TRY(PyValue model, check_state_space(a_in, b_in, c_in, d_in));
    const std::vector<PyValue>& m = model.items();

    // x = A^-1 B exactly; an exactly singular A has an eigenvalue at 0.
    PyResult x = [&]() -> PyResult {
        KZ_TRY(PyValue a, to_fraction_matrix(m[0]));
        KZ_TRY(PyValue b, to_fraction_matrix(m[1]));
        return solve_exact(a, b, PyValue::from_bool(true));
    }();
    if (!x.ok()) {
        if (x.error().kind == kz::ErrorKind::Value)
            return kz::value_error("A is singular (an eigenvalue at 0): the DC gain is infinite");
        return x;
    }

    // G(0) = D - C A^-1 B.
    KZ_TRY(PyValue c, to_fraction_matrix(m[2]));
    KZ_TRY(PyValue d, kz::fraction_call(std::span<const PyValue>(&m[3], 1)));
    PyValue cx = I(0);
    for (std::size_t i = 0; i < c.items().size(); ++i) {
        KZ_TRY(PyValue xi, item(x.value(), static_cast<std::int64_t>(i)));
        KZ_TRY(PyValue term, kz::value_mul(c.items()[i], xi));
        KZ_TRY(cx, kz::value_add(cx, term));
    }
    KZ_TRY(PyValue g, kz::value_sub(d, cx));
    KZ_TRY(PyValue g_float, kz::value_float(g));
    KZ_TRY(PyValue dc_gain, round12(g_float));
    return make_dict({{"dc_gain", dc_gain}});
}

PyResult compute_ctrl_lqr(const PyValue& a_in, const PyValue& b_in, const PyValue& q_in, const PyValue& r_in) {
    KZ_TRY(PyValue checked, check_lqr_inputs(a_in, b_in, q_in, r_in));
    const std::vector<PyValue>& v = checked.items();
    const PyValue &a = v[0], &b = v[1], &q = v[2], &r = v[3];
    KZ_TRY(PyValue solution, newton_kleinman(a, b, q, r));
    const PyValue p = solution.items()[0];
    const PyValue k = solution.items()[1];
    KZ_TRY(PyValue k_out, clean_output(k));
    KZ_TRY(PyValue p_out, clean_output(p));
    // The poles come from the unrounded gain.
    KZ_TRY(PyValue poles, closed_loop_poles(a, b, k));
    return make_dict({{"K", k_out}, {"P", p_out}, {"poles", poles}});
}

PyResult compute_ctrl_scalar_lqr(const PyValue& a_in, const PyValue& b_in, const PyValue& q_in, const PyValue& r_in) {
    KZ_TRY(PyValue a, check_finite(a_in, S("a")));
    KZ_TRY(PyValue b, check_finite(b_in, S("b")));
    KZ_TRY(PyValue q, check_positive(q_in, S("q")));
    KZ_TRY(PyValue r, check_positive(r_in, S("r")));
    KZ_CHECK(require(!kz::value_eq(b, I(0)), "b must not be zero"));

    // The equation is solved for a and b scaled by a power of two that
    // brings the larger of |a| and |b| into [0.5, 1): s scales with them
    // exactly, so ordinary inputs give the same bits as the unscaled
    // formulas, while a or b near the ends of the float range no longer
    // overflow or underflow in a*a and b*b.
    int e = 0;
    std::frexp(std::max(std::abs(a.as_float()), std::abs(b.as_float())), &e);
    const PyValue as = F(std::ldexp(a.as_float(), -e));
    const PyValue bs = F(std::ldexp(b.as_float(), -e));

    // s = sqrt(a^2 + b^2 q / r), the magnitude of the closed-loop pole (here
    // scaled by 2^-e).
    KZ_TRY(PyValue aa, kz::value_mul(as, as));
    KZ_TRY(PyValue bb, kz::value_mul(bs, bs));
    KZ_TRY(PyValue bbq, kz::value_mul(bb, q));
    KZ_TRY(PyValue ratio, kz::value_truediv(bbq, r));
    KZ_TRY(PyValue radicand, kz::value_add(aa, ratio));
    PyValue s;
    if (std::isfinite(radicand.as_float()) && radicand.as_float() >= std::numeric_limits<double>::min()) {
        KZ_TRY(s, kz::math_call(kz::MathFn::Sqrt, radicand));
    } else {
        // A weight ratio q / r so large or so small that b^2 q / r leaves
        // the float range: the same length as hypot(a, |b| sqrt(q / r)).
        KZ_TRY(PyValue root_q, kz::math_call(kz::MathFn::Sqrt, q));
        KZ_TRY(PyValue root_r, kz::math_call(kz::MathFn::Sqrt, r));
        KZ_TRY(PyValue root_ratio, kz::value_truediv(root_q, root_r));
        KZ_TRY(PyValue abs_bs, kz::value_abs(bs));
        KZ_TRY(PyValue w, kz::value_mul(abs_bs, root_ratio));
        KZ_TRY(s, kz::math_hypot(as, w));
    }

    // P, the positive root of 2 a P - b^2 P^2 / r + q = 0. For a > 0 the form
    // q / (s - a) subtracts nearly equal numbers once b^2 q / r is small
    // beside a^2, so the equal form r (a + s) / b^2 is used there, as
    // r ((a + s) / b) / b, whose quotient (a + s) / b is free of the scale.
    KZ_TRY(bool unstable_plant, kz::value_lt(I(0), as));
    PyValue p;
    if (unstable_plant) {
        // A b that vanishes beside a in the scaled pair (|b / a| below 2^-1074)
        // makes the gain K = (a + s) / b, at least 2 a / b, beyond the float
        // range.
        KZ_CHECK(require(!kz::value_eq(bs, I(0)), kBeyondFloatRange));
        KZ_TRY(PyValue sum, kz::value_add(as, s));
        KZ_TRY(PyValue over_b, kz::value_truediv(sum, bs));
        KZ_TRY(PyValue r_over_b, kz::value_mul(r, over_b));
        KZ_TRY(p, kz::value_truediv(r_over_b, b));
    } else {
        KZ_TRY(PyValue gap, kz::value_sub(s, as));
        KZ_TRY(PyValue p_scaled, kz::value_truediv(q, gap));
        p = F(std::ldexp(p_scaled.as_float(), -e));
    }
    KZ_TRY(PyValue bp, kz::value_mul(b, p));
    KZ_TRY(PyValue k, kz::value_truediv(bp, r));
    // The closed-loop pole a - b K equals -s.
    const PyValue pole = F(-std::ldexp(s.as_float(), e));
    // Beyond the float range there is no answer to give.
    KZ_TRY(PyValue result, make_dict({{"P", p}, {"K", k}, {"pole", pole}}));
    KZ_CHECK(finite_record(result));
    return clean_output(result);
}

}  // namespace

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults.
std::vector<ProcedureRow> ss_lqr_rows() {
    return {
        {"ctrl_tf_to_ss", {req("num"), req("den")}, &call<compute_ctrl_tf_to_ss>},
        {"ctrl_ss_to_tf", {req("A"), req("B"), req("C"), opt("D", float_default(0.0))}, &call<compute_ctrl_ss_to_tf>},
        {"ctrl_ss_dc_gain",
         {req("A"), req("B"), req("C"), opt("D", float_default(0.0))},
         &call<compute_ctrl_ss_dc_gain>},
        {"ctrl_lqr", {req("A"), req("B"), req("Q"), req("R")}, &call<compute_ctrl_lqr>},
        {"ctrl_scalar_lqr", {req("a"), req("b"), req("q"), req("r")}, &call<compute_ctrl_scalar_lqr>},
    };
}

}  // namespace ctrl

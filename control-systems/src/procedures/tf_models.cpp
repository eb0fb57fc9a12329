// Transfer-function models: the value of G(s) at a complex point, its poles,
// zeros and gain, and its DC gain.
#include "ctrl/lib.h"
#include "ctrl/poly.h"
#include "ctrl/procedures/group.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

PyResult compute_ctrl_tf_evaluate(const PyValue& num_in, const PyValue& den_in, const PyValue& s_re_in,
                                  const PyValue& s_im_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, false));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue s_re, check_finite(s_re_in, S("s_re")));
    KZ_TRY(PyValue s_im, check_finite(s_im_in, S("s_im")));
    const PyValue args[] = {s_re, s_im};
    KZ_TRY(PyValue s0, kz::complex_new(args));
    KZ_TRY(PyValue d, horner(den, s0));

    // The size of the denominator's terms at |s0|, against which |D| is
    // judged: sum of |den[i]| |s0|^(n - i).
    KZ_TRY(PyValue abs_s0, kz::value_abs(s0));
    KZ_TRY(PyValue len_den, kz::value_len(den));
    PyValue scale = F(0.0);
    for (std::int64_t i = 0; i < len_den.as_int(); ++i) {
        KZ_TRY(PyValue c, item(den, i));
        KZ_TRY(PyValue abs_c, kz::value_abs(c));
        KZ_TRY(PyValue power, kz::value_pow(abs_s0, I(len_den.as_int() - 1 - i)));
        KZ_TRY(PyValue term, kz::value_mul(abs_c, power));
        KZ_TRY(scale, kz::value_add(scale, term));
    }
    const PyValue floor_pair[] = {scale, F(1e-300)};
    KZ_TRY(PyValue floored, kz::builtin_min_max(floor_pair, true));
    KZ_TRY(PyValue threshold, kz::value_mul(F(1e-12), floored));
    KZ_TRY(PyValue abs_d, kz::value_abs(d));
    KZ_TRY(bool away_from_pole, kz::value_lt(threshold, abs_d));
    KZ_CHECK(require(away_from_pole, "the point is a pole of G(s)"));

    KZ_TRY(PyValue n, horner(num, s0));
    KZ_TRY(PyValue g, kz::value_truediv(n, d));
    KZ_TRY(PyValue g_re, kz::value_real(g));
    KZ_TRY(PyValue g_im, kz::value_imag(g));
    KZ_TRY(PyValue magnitude, kz::math_hypot(g_re, g_im));
    KZ_TRY(PyValue angle, phase_deg(g));
    KZ_TRY(PyValue result, make_dict({{"G_re", g_re}, {"G_im", g_im}, {"magnitude", magnitude}, {"angle_deg", angle}}));
    return clean_output(result);
}

PyResult compute_ctrl_poles_zeros(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, false));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue zeros, coeffs_roots(num));
    KZ_TRY(PyValue poles, coeffs_roots(den));
    KZ_TRY(PyValue n0, item(num, 0));
    KZ_TRY(PyValue d0, item(den, 0));
    KZ_TRY(PyValue ratio, kz::value_truediv(n0, d0));
    KZ_TRY(PyValue gain, round12(ratio));
    return make_dict({{"zeros", zeros}, {"poles", poles}, {"gain", gain}});
}

PyResult compute_ctrl_dc_gain(const PyValue& num_in, const PyValue& den_in, const PyValue& a_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, true));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue a, check_finite(a_in, S("A")));
    KZ_TRY(PyValue den_last, item(den, -1));
    KZ_CHECK(require(!kz::value_eq(den_last, I(0)), "G(s) has a pole at s = 0: the DC gain is infinite"));

    // Stable when every pole lies in the open left half plane, decided
    // exactly from the coefficients.
    KZ_TRY(bool stable, continuous_stable(den));
    KZ_CHECK(require(stable, "the system is not stable, so its step response has no final value"));

    KZ_TRY(PyValue num_last, item(num, -1));
    KZ_TRY(PyValue dc, kz::value_truediv(num_last, den_last));
    KZ_TRY(PyValue final_value, kz::value_mul(dc, a));
    KZ_TRY(PyValue result, make_dict({{"dc_gain", dc}, {"final_value", final_value}}));
    return clean_output(result);
}

}  // namespace

std::vector<ProcedureRow> tf_models_rows() {
    return {
        {"ctrl_tf_evaluate", {req("num"), req("den"), req("s_re"), req("s_im")}, &call<compute_ctrl_tf_evaluate>},
        {"ctrl_poles_zeros", {req("num"), req("den")}, &call<compute_ctrl_poles_zeros>},
        {"ctrl_dc_gain", {req("num"), req("den"), opt("A", f(1.0))}, &call<compute_ctrl_dc_gain>},
    };
}

}  // namespace ctrl

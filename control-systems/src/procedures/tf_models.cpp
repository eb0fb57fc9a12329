// Transfer-function models: the value of G(s) at a complex point, its poles,
// zeros and gain, and its DC gain.
#include <cmath>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/poly.h"
#include "group.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// The floats of a checked coefficient list.
kz::Result<std::vector<double>> float_values(const PyValue& list) {
    std::vector<double> out;
    for (const PyValue& c : list.items()) {
        KZ_TRY(double x, kz::value_to_float(c));
        out.push_back(x);
    }
    return out;
}

PyResult compute_ctrl_tf_evaluate(const PyValue& num_in, const PyValue& den_in, const PyValue& s_re_in,
                                  const PyValue& s_im_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, false));
    KZ_TRY(PyValue num, item(tf, 0));
    KZ_TRY(PyValue den, item(tf, 1));
    KZ_TRY(PyValue s_re, check_finite(s_re_in, S("s_re")));
    KZ_TRY(PyValue s_im, check_finite(s_im_in, S("s_im")));
    // D, N and the size of D's terms are evaluated with a separate
    // power-of-two exponent, so a point or coefficients near the ends of the
    // float range neither overflow nor underflow on the way; in the ordinary
    // range this is Horner's rule in complex arithmetic as it stands.
    KZ_TRY(std::vector<double> den_c, float_values(den));
    KZ_TRY(std::vector<double> num_c, float_values(num));
    const WideComplex s0 = wide_of(s_re.as_float(), s_im.as_float());
    KZ_TRY(WideComplex d, wide_horner(den_c, s0));

    // The size of the denominator's terms at |s0|, against which |D| is
    // judged: sum of |den[i]| |s0|^(n - i).
    KZ_TRY(WideReal abs_s0, wide_abs(s0));
    std::vector<double> den_sizes;
    for (double c : den_c) den_sizes.push_back(std::fabs(c));
    KZ_TRY(WideComplex size, wide_horner(den_sizes, WideComplex{abs_s0.m, 0.0, abs_s0.exp}));
    WideReal threshold{std::fabs(size.re), size.exp};
    if (wide_less(threshold, WideReal{1e-300, 0})) threshold = WideReal{1e-300, 0};
    threshold.m *= 1e-12;
    KZ_TRY(WideReal abs_d, wide_abs(d));
    KZ_CHECK(require(wide_less(threshold, abs_d), "the point is a pole of G(s)"));

    // G = N / D by Smith's division of the scaled parts, which cannot
    // overflow on the way; G itself leaves the float range only where its
    // true value does. The angle is that of the scaled quotient, the same
    // angle, kept where G underflows.
    KZ_TRY(WideComplex n, wide_horner(num_c, s0));
    KZ_TRY(WideComplex g, wide_divide(n, d));
    const auto [re, im] = wide_to_double(g);
    KZ_TRY(PyValue scaled_magnitude, kz::math_hypot(F(g.re), F(g.im)));
    const PyValue magnitude = F(times_pow2(scaled_magnitude.as_float(), g.exp));
    KZ_TRY(PyValue angle, phase_deg(PyValue::from_complex(g.re, g.im)));
    KZ_TRY(PyValue result,
           make_dict({{"G_re", F(re)}, {"G_im", F(im)}, {"magnitude", magnitude}, {"angle_deg", angle}}));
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
        {"ctrl_dc_gain", {req("num"), req("den"), opt("A", float_default(1.0))}, &call<compute_ctrl_dc_gain>},
    };
}

}  // namespace ctrl

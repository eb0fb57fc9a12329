// The discretization procedures end to end: a JSON capability request
// through the engine's runner, the control model's dispatcher, the compute
// function and its checked call.
#include <span>
#include <string>
#include <vector>

#include "ctrl/procedures.h"
#include "procedure_requests.h"

namespace {

using ctrl_test::Case;
using ctrl_test::check;

// A result dict written as the engine shows its values: name=JSON, in order.
std::string dict_text(const kz::PyValue& d) {
    // The string is still empty at the first pair, which is how the loop knows that no separator
    // is due yet. An empty dict therefore gives an empty string.
    std::string out;
    for (const auto& [k, v] : d.pairs()) {
        if (!out.empty()) out += " ";
        // The key is written bare and the value as JSON, so a float result named y with value 0.75
        // reads y=0.75. This gives the test that calls a compute function directly the same
        // notation as the expected texts in the request tables.
        out += kz::value_str(k) + "=" + kz::json::write(kz::value_to_json(v));
    }
    return out;
}

// Each case holds the request, the expected status and the expected text. Tustin puts s =
// (2/T)(z-1)/(z+1): for 1/(s+1) at T = 0.1 that gives (z+1)/(21z-19), and dividing by 21 so that
// denz starts with 1 gives 0.047619047619 and -0.904761904762. Forward Euler puts s = (z-1)/T,
// giving 0.1/(z-0.9). Backward Euler puts s = (z-1)/(Tz), giving 0.1z/(1.1z-1), which is why its
// numz ends in 0.0.
TEST(Substitution, TustinPrewarpAndEuler) {
    // Prewarping replaces 2/T by w/tan(wT/2), so that the two frequency responses agree at w. With
    // w = T = 1 the factor is 1.830488, hence 1/2.830488 = 0.353296 in numz and
    // (1-1.830488)/2.830488 = -0.293408 in denz. The case w = 3.1 lies just below the limit pi,
    // where the factor has shrunk to about 0.0645 and the pole has moved to the negative real
    // axis.
    const Case cases[] = {
        {R"({"key": "ctrl_tustin", "inputs": {"num": [1], "den": [1, 1], "T": 0.1}})", "SOLVED",
         "numz=[0.047619047619,0.047619047619] denz=[1.0,-0.904761904762]"},
        {R"({"key": "ctrl_tustin", "inputs": {"num": [1], "den": [1, 0], "T": 2}})", "SOLVED",
         "numz=[1.0,1.0] denz=[1.0,-1.0]"},
        {R"({"key": "ctrl_tustin", "inputs": {"num": [1], "den": [1, 2, 1], "T": 0.1}})", "SOLVED",
         "numz=[0.00226757369615,0.00453514739229,0.00226757369615] denz=[1.0,-1.80952380952,0.818594104308]"},
        // Leading zeros are trimmed before the properness test.
        {R"({"key": "ctrl_tustin", "inputs": {"num": [0, 0, 1], "den": [1, 1], "T": 0.1}})", "SOLVED",
         "numz=[0.047619047619,0.047619047619] denz=[1.0,-0.904761904762]"},
        // A pole at s = 2/T cancels the leading z coefficient of the
        // denominator: denz is trimmed, numz keeps its length.
        {R"({"key": "ctrl_tustin", "inputs": {"num": [1], "den": [1, -20], "T": 0.1}})", "SOLVED",
         "numz=[-0.025,-0.025] denz=[1.0]"},
        {R"({"key": "ctrl_tustin_prewarp", "inputs": {"num": [1], "den": [1, 1], "T": 1, "w": 1}})", "SOLVED",
         "numz=[0.353296003487,0.353296003487] denz=[1.0,-0.293407993026]"},
        {R"({"key": "ctrl_tustin_prewarp", "inputs": {"num": [1], "den": [1, 0], "T": 0.5, "w": 2}})", "SOLVED",
         "numz=[0.273151244922,0.273151244922] denz=[1.0,-1.0]"},
        {R"({"key": "ctrl_tustin_prewarp", "inputs": {"num": [1], "den": [1, 1], "T": 1, "w": 3.1}})", "SOLVED",
         "numz=[0.939427668625,0.939427668625] denz=[1.0,0.87885533725]"},
        {R"({"key": "ctrl_forward_euler", "inputs": {"num": [1], "den": [1, 1], "T": 0.1}})", "SOLVED",
         "numz=[0.0,0.1] denz=[1.0,-0.9]"},
        // A trailing zero of denz stays.
        {R"({"key": "ctrl_forward_euler", "inputs": {"num": [2], "den": [1, 3, 2], "T": 0.5}})", "SOLVED",
         "numz=[0.0,0.0,0.5] denz=[1.0,-0.5,0.0]"},
        // A numerator coefficient of 1e-16 next to 1 is noise and reads 0.0;
        // the same value in the denominator is kept.
        {R"({"key": "ctrl_forward_euler", "inputs": {"num": [1, 10.000000000000002], "den": [1, 10.000000000000002], "T": 0.1}})",
         "SOLVED", "numz=[1.0,0.0] denz=[1.0,1.7763568394e-16]"},
        {R"({"key": "ctrl_backward_euler", "inputs": {"num": [1], "den": [1, 1], "T": 0.1}})", "SOLVED",
         "numz=[0.0909090909091,0.0] denz=[1.0,-0.909090909091]"},
        {R"({"key": "ctrl_backward_euler", "inputs": {"num": [1], "den": [1, 0], "T": 0.5}})", "SOLVED",
         "numz=[0.5,0.0] denz=[1.0,-1.0]"},
    };
    // The expected numbers carry at most twelve significant digits, with trailing zeros dropped:
    // 1/21 is written 0.047619047619. A change in the way results are rounded for display would
    // therefore fail these cases even if the arithmetic stayed the same.
    for (const Case& c : cases) check(c);
}

// Two statuses are kept apart: NEEDS_INPUT for an input that was not given, with an example call
// in its message, and INVALID_INPUT for one that was given but cannot be used. The texts are
// compared in full, so the procedure's title, the reason, and the names and order of the inputs
// listed are part of what is pinned here.
TEST(Substitution, Refusals) {
    // The degree is judged after leading zeros are dropped: den = [0, 5] is the constant 5 and has
    // degree 0, while [0, 0] leaves nothing and gets the separate message about a zero
    // denominator. The entry limit of 9 allows a degree of up to 8, so the ten-entry denominator
    // is refused although the function itself is proper.
    const Case cases[] = {
        {R"({"key": "ctrl_tustin", "inputs": {"num": [1, 1, 1], "den": [1, 1], "T": 0.1}})", "INVALID_INPUT",
         "Tustin (bilinear) discretization: the transfer function must be proper (numerator degree at most the "
         "denominator's)."},
        {R"({"key": "ctrl_forward_euler", "inputs": {"num": [1], "den": [0, 5], "T": 0.1}})", "INVALID_INPUT",
         "Forward Euler (forward difference) discretization: the denominator needs degree 1 or more."},
        {R"({"key": "ctrl_backward_euler", "inputs": {"num": [1], "den": [0, 0], "T": 0.1}})", "INVALID_INPUT",
         "Backward Euler (backward difference) discretization: the denominator must not be zero."},
        {R"({"key": "ctrl_tustin", "inputs": {"num": [1], "den": [1, 1], "T": 0}})", "INVALID_INPUT",
         "Tustin (bilinear) discretization: T must be positive."},
        {R"({"key": "ctrl_tustin", "inputs": {"num": [1], "den": [1, 1], "T": -0.1}})", "INVALID_INPUT",
         "Tustin (bilinear) discretization: T must be positive."},
        {R"({"key": "ctrl_tustin", "inputs": {"num": [1], "den": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "T": 0.1}})",
         "INVALID_INPUT", "Tustin (bilinear) discretization: den needs between 1 and 9 entries."},
        {R"({"key": "ctrl_tustin_prewarp", "inputs": {"num": [1], "den": [1, 1], "T": 1, "w": 4}})", "INVALID_INPUT",
         "Tustin discretization with frequency prewarping: the prewarping frequency must be below the Nyquist "
         "frequency (w T < pi)."},
        // w T equal to pi is refused too.
        {R"({"key": "ctrl_tustin_prewarp", "inputs": {"num": [1], "den": [1, 1], "T": 1, "w": 3.141592653589793}})",
         "INVALID_INPUT",
         "Tustin discretization with frequency prewarping: the prewarping frequency must be below the Nyquist "
         "frequency (w T < pi)."},
        {R"({"key": "ctrl_tustin_prewarp", "inputs": {"num": [1], "den": [1, 1], "T": 1, "w": 0}})", "INVALID_INPUT",
         "Tustin discretization with frequency prewarping: w must be positive."},
        {R"({"key": "ctrl_tustin", "inputs": {"num": [1], "den": [1, 1]}})", "NEEDS_INPUT",
         "ctrl_tustin needs T (sampling period in seconds). Example: solve('ctrl_tustin', num=[1], den=[1, 1], "
         "T=0.1)."},
        {R"({"key": "ctrl_tustin", "inputs": {"num": [1], "den": [1, 1], "T": 0.1, "zz": 1}})", "INVALID_INPUT",
         "'zz' is not an input of ctrl_tustin. It takes: num (numerator in s), den (denominator in s), T (sampling "
         "period in seconds)."},
        {R"({"key": "ctrl_tustin_prewarp", "inputs": {"num": [1], "den": [1, 1], "T": 1}})", "NEEDS_INPUT",
         "ctrl_tustin_prewarp needs w (prewarping frequency in rad/s). Example: solve('ctrl_tustin_prewarp', "
         "num=[1], den=[1, 1], T=1, w=1)."},
    };
    // The prewarping limit guards the factor w/tan(wT/2): the tangent has its pole at wT = pi and
    // is negative just beyond it, so w = 4 at T = 1 would turn the sign of the substitution.
    for (const Case& c : cases) check(c);
}

// A zero-order hold keeps the input constant over each period. For 1/(s+1) at T = 0.5 the pole
// becomes e^-0.5 = 0.606530659713 and the gain at z = 1 must stay 1, which leaves 1 -
// 0.606530659713 = 0.393469340287 in numz. The leading 0.0 is the one-sample delay of a strictly
// proper plant. With (2s+1)/(s+1) = 2 - 1/(s+1) the direct term 2 passes at once and leads numz.
TEST(HoldEquivalents, ZeroAndFirstOrderHolds) {
    // The first-order hold joins the samples by straight lines, so even a strictly proper plant
    // answers in the same sample and numz has no leading 0.0 in these cases. For 1/(s+1) at T = 1
    // the first entry is 1 - (1 - e^-1) = 0.367879441171 and the second (1 - e^-1) - e^-1 =
    // 0.264241117657. For the integrator it gives T/2 (z+1)/(z-1), the same as Tustin.
    const Case cases[] = {
        {R"({"key": "ctrl_c2d_zoh", "inputs": {"num": [1], "den": [1, 1], "T": 0.5}})", "SOLVED",
         "numz=[0.0,0.393469340287] denz=[1.0,-0.606530659713]"},
        {R"({"key": "ctrl_c2d_zoh", "inputs": {"num": [1], "den": [1, 0, 0], "T": 1}})", "SOLVED",
         "numz=[0.0,0.5,0.5] denz=[1.0,-2.0,1.0]"},
        {R"({"key": "ctrl_c2d_zoh", "inputs": {"num": [2, 1], "den": [1, 1], "T": 0.5}})", "SOLVED",
         "numz=[2.0,-1.60653065971] denz=[1.0,-0.606530659713]"},
        {R"({"key": "ctrl_c2d_zoh", "inputs": {"num": [1, 3], "den": [1, 3, 2], "T": 0.1}})", "SOLVED",
         "numz=[0.0,0.0996905404671,-0.0738154661154] denz=[1.0,-1.72356817111,0.740818220682]"},
        {R"({"key": "ctrl_c2d_foh", "inputs": {"num": [1, 3], "den": [1, 3, 2], "T": 0.1}})", "SOLVED",
         "numz=[0.0499214780242,0.0129289198445,-0.0369753235171] denz=[1.0,-1.72356817111,0.740818220682]"},
        {R"({"key": "ctrl_c2d_foh", "inputs": {"num": [1], "den": [1, 0], "T": 1}})", "SOLVED",
         "numz=[0.5,0.5] denz=[1.0,-1.0]"},
        {R"({"key": "ctrl_c2d_foh", "inputs": {"num": [1], "den": [1, 1], "T": 1}})", "SOLVED",
         "numz=[0.367879441171,0.264241117657] denz=[1.0,-0.367879441171]"},
        {R"({"key": "ctrl_c2d_foh", "inputs": {"num": [2, 1], "den": [1, 1], "T": 0.5}})", "SOLVED",
         "numz=[1.78693868057,-1.39346934029] denz=[1.0,-0.606530659713]"},
        // T^2/6 (z^2 + 4 z + 1)/(z - 1)^2.
        {R"({"key": "ctrl_c2d_foh", "inputs": {"num": [1], "den": [1, 0, 0], "T": 100}})", "SOLVED",
         "numz=[1666.66666667,6666.66666667,1666.66666667] denz=[1.0,-2.0,1.0]"},
        // |pole| T = 20 passes; poles at 0 never count.
        {R"({"key": "ctrl_c2d_zoh", "inputs": {"num": [1], "den": [1, 20], "T": 1}})", "SOLVED",
         "numz=[0.0,0.0499999998969] denz=[1.0,-2.06115362244e-9]"},
        {R"({"key": "ctrl_c2d_zoh", "inputs": {"num": [1], "den": [1, 0, 0], "T": 1000}})", "SOLVED",
         "numz=[0.0,500000.0,500000.0] denz=[1.0,-2.0,1.0]"},
        {R"({"key": "ctrl_zoh_first_order", "inputs": {"K": 2, "tau": 1, "T": 0.5}})", "SOLVED",
         "b=0.786938680575 a=0.606530659713"},
        {R"({"key": "ctrl_zoh_first_order", "inputs": {"K": 1, "tau": 10, "T": 1}})", "SOLVED",
         "b=0.095162581964 a=0.904837418036"},
        {R"({"key": "ctrl_zoh_first_order", "inputs": {"K": 0, "tau": 10, "T": 1}})", "SOLVED",
         "b=0.0 a=0.904837418036"},
        // A period far beyond tau only drives a to 0 and b to K.
        {R"({"key": "ctrl_zoh_first_order", "inputs": {"K": 1, "tau": 1e-300, "T": 1e300}})", "SOLVED", "b=1.0 a=0.0"},
    };
    // The first-order procedure returns two scalars instead of lists: a = e^(-T/tau) and b = K(1 -
    // a). K = 2, tau = 1, T = 0.5 gives a = 0.606530659713 and b = 0.786938680575, twice the numz
    // entry of the general procedure for 1/(s+1). A gain of 0 is accepted and makes b zero while a
    // is unchanged.
    for (const Case& c : cases) check(c);
}

// The denominators show the scaling most plainly, since they depend on p T alone: p T = 1 for the
// double pole gives -2/e = -0.735758882343 and e^-2 = 0.135335283237 whatever T is. The numerators
// carry the factor: 0.367879441171 times 1e8 is the 36787944.1171 of the first-order hold.
TEST(HoldEquivalents, SlowPolesSampledSlowlyKeepTheirDigits) {
    // Only p T matters: 1/(s + 1e-12)^2 at T = 1e12 is 1e24 times the
    // equivalent of 1/(s + 1)^2 at T = 1, and 1/(s + 1e-8) at T = 1e8 is 1e8
    // times that of 1/(s + 1) at T = 1. The canonical realisation of such a
    // system has entries of size T while its eigenvalues are of size 1; the
    // unbalanced exponential lost the eighth digit (denz[1] -0.735758887821,
    // -0.367879438434).
    const Case cases[] = {
        {R"({"key": "ctrl_c2d_zoh", "inputs": {"num": [1], "den": [1, 2e-12, 1e-24], "T": 1e12}})", "SOLVED",
         "numz=[0.0,2.64241117657e23,1.35335283237e23] denz=[1.0,-0.735758882343,0.135335283237]"},
        {R"({"key": "ctrl_c2d_foh", "inputs": {"num": [1], "den": [1, 1e-8], "T": 1e8}})", "SOLVED",
         "numz=[36787944.1171,26424111.7657] denz=[1.0,-0.367879441171]"},
        // The unbalanced exponential gave denz = [1.0, -1.0] here.
        {R"({"key": "ctrl_c2d_zoh", "inputs": {"num": [1], "den": [1, 1e-300], "T": 1e300}})", "SOLVED",
         "numz=[0.0,6.32120558829e299] denz=[1.0,-0.367879441171]"},
    };
    // The last case takes the same idea close to the ends of the float range: p = 1e-300 and T =
    // 1e300 still multiply to 1, so denz must hold e^-1, and numz is (1 - e^-1) times 1e300, which
    // is still finite.
    for (const Case& c : cases) check(c);
}

// The limit on |pole| T is tested from both sides: a pole at -20 with T = 1 is solved in the table
// of the previous holds, and one at -21 is refused here for both general hold procedures. The
// first-order procedure has no such limit, as its solved case with T = 1e300 and tau = 1e-300
// shows.
TEST(HoldEquivalents, Refusals) {
    // Where two inputs are wrong at once, the message names the one checked first, so reordering
    // the checks in a compute function changes the text a user gets and fails the case with tau =
    // -1 and T = 0.
    const Case cases[] = {
        {R"({"key": "ctrl_c2d_zoh", "inputs": {"num": [1], "den": [1, 21], "T": 1}})", "INVALID_INPUT",
         "Zero-order-hold discretization of a transfer function: |pole| T is too large (limit 20)."},
        {R"({"key": "ctrl_c2d_foh", "inputs": {"num": [1], "den": [1, 21], "T": 1}})", "INVALID_INPUT",
         "First-order-hold (triangle-hold) discretization: |pole| T is too large (limit 20)."},
        {R"({"key": "ctrl_c2d_zoh", "inputs": {"num": [1], "den": [1, 1], "T": 0}})", "INVALID_INPUT",
         "Zero-order-hold discretization of a transfer function: T must be positive."},
        {R"({"key": "ctrl_c2d_foh", "inputs": {"num": [1, 1, 1], "den": [1, 1], "T": 1}})", "INVALID_INPUT",
         "First-order-hold (triangle-hold) discretization: the transfer function must be proper (numerator degree "
         "at most the denominator's)."},
        {R"({"key": "ctrl_zoh_first_order", "inputs": {"K": 2, "tau": 1, "T": 0}})", "INVALID_INPUT",
         "Zero-order-hold discretization of a first-order system: T must be positive."},
        // tau is checked before T.
        {R"({"key": "ctrl_zoh_first_order", "inputs": {"K": 2, "tau": -1, "T": 0}})", "INVALID_INPUT",
         "Zero-order-hold discretization of a first-order system: tau must be positive."},
        {R"({"key": "ctrl_c2d_foh", "inputs": {"num": [1, 3], "T": 0.1}})", "NEEDS_INPUT",
         "ctrl_c2d_foh needs den (denominator in s). Example: solve('ctrl_c2d_foh', num=[1, 3], den=[1, 3, 2], "
         "T=0.1)."},
        {R"({"key": "ctrl_zoh_first_order", "inputs": {"K": 2, "T": 0.5}})", "NEEDS_INPUT",
         "ctrl_zoh_first_order needs tau (time constant in seconds). Example: solve('ctrl_zoh_first_order', K=2, "
         "tau=1, T=0.5)."},
    };
    for (const Case& c : cases) check(c);
}

// The real part of s sets the modulus of z, e^(s_re T), and the imaginary part its angle, s_im T.
// For s = -1 + 3.14159265359j at T = 0.25 the modulus is e^-0.25 = 0.778800783071 and the angle
// pi/4, so both parts of z are 0.778800783071 times 0.7071 = 0.550695314903.
TEST(PoleMapping, SToZ) {
    // The angle must stay below pi because z repeats when s_im grows by 2 pi/T, so a faster pole
    // would share its z with a slower one. The bound is strict: 12.566370614359172 is 4 pi, which
    // at T = 0.25 lands on pi itself and is refused, like 40 times 0.1 = 4 above it. A negative
    // s_im is refused, so a conjugate pair is entered by its upper member.
    const Case cases[] = {
        {R"({"key": "ctrl_s_to_z_pole", "inputs": {"s_re": -2, "s_im": 0, "T": 0.1}})", "SOLVED",
         "z_re=0.818730753078 z_im=0.0 z_mag=0.818730753078 z_angle=0.0"},
        {R"({"key": "ctrl_s_to_z_pole", "inputs": {"s_re": -1, "s_im": 3.14159265359, "T": 0.25}})", "SOLVED",
         "z_re=0.550695314903 z_im=0.550695314903 z_mag=0.778800783071 z_angle=0.785398163398"},
        {R"({"key": "ctrl_s_to_z_pole", "inputs": {"s_re": -1, "s_im": 40, "T": 0.1}})", "INVALID_INPUT",
         "Mapping an s-plane pole to the z-plane (z = e^{sT}): the pole's frequency is above the Nyquist limit (s_im "
         "T must be below pi)."},
        {R"({"key": "ctrl_s_to_z_pole", "inputs": {"s_re": -1, "s_im": 12.566370614359172, "T": 0.25}})",
         "INVALID_INPUT",
         "Mapping an s-plane pole to the z-plane (z = e^{sT}): the pole's frequency is above the Nyquist limit (s_im "
         "T must be below pi)."},
        {R"({"key": "ctrl_s_to_z_pole", "inputs": {"s_re": -1, "s_im": 4, "T": 0}})", "INVALID_INPUT",
         "Mapping an s-plane pole to the z-plane (z = e^{sT}): T must be positive."},
        {R"({"key": "ctrl_s_to_z_pole", "inputs": {"s_re": -1, "s_im": -1, "T": 0.1}})", "INVALID_INPUT",
         "Mapping an s-plane pole to the z-plane (z = e^{sT}): s_im must be zero or positive."},
        {R"({"key": "ctrl_s_to_z_pole", "inputs": {"s_re": -2, "T": 0.1}})", "NEEDS_INPUT",
         "ctrl_s_to_z_pole needs s_im (imaginary part of the pole, >= 0 (rad/s)). Example: "
         "solve('ctrl_s_to_z_pole', s_re=-2, s_im=0, T=0.1)."},
    };
    for (const Case& c : cases) check(c);
}

// The inverse map takes s_re = ln|z| / T and s_im = angle(z) / T, then wn = |s| and zeta = -s_re /
// wn. For z = 0.5j at T = 1 this gives ln 0.5 = -0.69314718056 and pi/2 = 1.57079632679, so wn =
// 1.71693159858 and zeta = 0.403712751943. Dividing by wn is what makes s = 0 a case of its own.
TEST(PoleMapping, ZToS) {
    // For z = 1 + 1e-9j, |z|^2 - 1 is 1e-18 and ln|z| is half of that, the expected 5e-19; the
    // modulus itself rounds to 1 in a double, and its logarithm would lose the sign of the
    // damping. A pole with negative z_re is accepted once z_im is above zero: -0.5 + 0.1j has the
    // angle 2.94419709374, still below pi.
    const Case cases[] = {
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": 0.5, "z_im": 0, "T": 0.1}})", "SOLVED",
         "s_re=-6.9314718056 s_im=0.0 wn=6.9314718056 zeta=1.0"},
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": 0, "z_im": 0.5, "T": 1}})", "SOLVED",
         "s_re=-0.69314718056 s_im=1.57079632679 wn=1.71693159858 zeta=0.403712751943"},
        // Outside the unit circle: s_re > 0 and a negative damping ratio.
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": 2, "z_im": 0, "T": 1}})", "SOLVED",
         "s_re=0.69314718056 s_im=0.0 wn=0.69314718056 zeta=-1.0"},
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": -0.5, "z_im": 0.1, "T": 1}})", "SOLVED",
         "s_re=-0.673536823983 s_im=2.94419709374 wn=3.02025634343 zeta=0.223006509182"},
        // Near the unit circle ln|z| comes from |z|^2 - 1 formed exactly:
        // ln(hypot(z_re, z_im)) gave s_re -1.00000001002e-8 and 0.0 here.
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": 0.99999999, "z_im": 1e-8, "T": 1}})", "SOLVED",
         "s_re=-1.00000000502e-8 s_im=1.00000001e-8 wn=1.414213573e-8 zeta=0.707106779428"},
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": 1, "z_im": 1e-9, "T": 1}})", "SOLVED",
         "s_re=5e-19 s_im=1e-9 wn=1e-9 zeta=-5e-10"},
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": -0.5, "z_im": 0, "T": 1}})", "INVALID_INPUT",
         "Continuous equivalent of a discrete pole (s = ln z / T): a pole on the negative real axis (or at 0) has no "
         "unique continuous equivalent."},
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": 0, "z_im": 0, "T": 1}})", "INVALID_INPUT",
         "Continuous equivalent of a discrete pole (s = ln z / T): a pole on the negative real axis (or at 0) has no "
         "unique continuous equivalent."},
        // s = 0 has no damping ratio; the plain formula divided 0 by 0. So
        // does a pole next to 1 whose s underflows to 0.
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": 1, "z_im": 0, "T": 1}})", "INVALID_INPUT",
         "Continuous equivalent of a discrete pole (s = ln z / T): a pole at z = 1 maps to s = 0, where the damping "
         "ratio is not defined."},
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": 1.0000000000000002, "z_im": 0, "T": 1e308}})",
         "INVALID_INPUT",
         "Continuous equivalent of a discrete pole (s = ln z / T): a pole at z = 1 maps to s = 0, where the damping "
         "ratio is not defined."},
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": 0.5, "z_im": -0.1, "T": 1}})", "INVALID_INPUT",
         "Continuous equivalent of a discrete pole (s = ln z / T): z_im must be zero or positive."},
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": 0.5, "z_im": 0.1, "T": 0}})", "INVALID_INPUT",
         "Continuous equivalent of a discrete pole (s = ln z / T): T must be positive."},
    };
    // The underflow case works out as ln(1.0000000000000002) = 2.2e-16, divided by T = 1e308 to
    // about 2.2e-324. That is less than half the smallest double above zero, so s_re becomes 0
    // although z is not 1. A test of z alone would let this case through; the computed s has to be
    // looked at.
    for (const Case& c : cases) check(c);
}

// The output follows the difference equation of G(z) from rest, with a step of height A, which is
// 1 when it is left out. For 0.5/(z - 0.5) it is y[k] = 0.5 y[k-1] + 0.5 u[k-1], so y runs 0, 0.5,
// 0.75. For z/(z - 0.5) with A = 2 the input acts in the same sample, and y runs 2, 3, 3.5, 3.75.
TEST(DiscreteSystems, StepResponse) {
    // A numerator shorter than the denominator is lined up at the low powers, so [1] over [1,
    // -0.5] means 1/(z - 0.5) and y is 0 at k = 0. An unstable system is no reason to refuse: with
    // the pole at 10 the answer at k = 300 is (10^300 - 1)/9, which still fits a double.
    const Case cases[] = {
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [0.5], "denz": [1, -0.5], "k": 2}})", "SOLVED", "y=0.75"},
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [0.5], "denz": [1, -0.5], "k": 2, "A": 1}})", "SOLVED",
         "y=0.75"},
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [1, 0], "denz": [1, -0.5], "k": 3, "A": 2}})", "SOLVED",
         "y=3.75"},
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [1], "denz": [1, -0.5], "k": 0}})", "SOLVED", "y=0.0"},
        // Both lists are divided by the leading denominator coefficient.
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [2], "denz": [2, -1], "k": 1}})", "SOLVED", "y=1.0"},
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [1], "denz": [1, -10], "k": 300}})", "SOLVED",
         "y=1.11111111111e299"},
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [1, 2, 3], "denz": [2, -1], "k": 1}})", "INVALID_INPUT",
         "Step response of a discrete transfer function at sample k: the transfer function must be proper "
         "(numerator degree at most the denominator's)."},
        // The lists are named num and den, and a tenth entry is refused.
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0], "denz": [1, -0.5], "k": 2}})",
         "INVALID_INPUT",
         "Step response of a discrete transfer function at sample k: num needs between 1 and 9 entries."},
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [1], "denz": [1, -0.5, 0, 0, 0, 0, 0, 0, 0, 0], "k": 2}})",
         "INVALID_INPUT",
         "Step response of a discrete transfer function at sample k: den needs between 1 and 9 entries."},
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [1], "denz": [2, -1], "k": 501}})", "INVALID_INPUT",
         "k: must be at most 500, got 501."},
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [0.5], "k": 2}})", "NEEDS_INPUT",
         "ctrl_discrete_step needs denz (denominator in z, highest power first). Example: "
         "solve('ctrl_discrete_step', numz=[0.5], denz=[1, -0.5], k=2)."},
    };
    // An excessive k is stopped here by the limit declared for the input, whose message has its
    // own form, "k: must be at most 500, got 501.". The compute function holds a check of the same
    // bound with other words, which a request like this one does not reach.
    for (const Case& c : cases) check(c);
}

// Other callers could reach the compute function without those limits, so it has to refuse bad
// values by itself. Its refusals are errors carrying the bare reason; the procedure's title in
// front and the full stop at the end, seen in the request tables, are not part of them.
TEST(DiscreteSystems, StepResponseChecksItsOwnInputs) {
    // Called directly, behind the engine's limits on k and the lists.
    const ctrl::ProcedureRow* row = ctrl::find_procedure_row("ctrl_discrete_step");
    // The row is dereferenced below, so a failed lookup has to end the test here instead of merely
    // being recorded.
    ASSERT_NE(row, nullptr);
    // Together with the step height of 1 these lists form the system 0.5/(z - 0.5) of the request
    // table above, whose output at k = 2 is known to be 0.75.
    const kz::PyValue b = kz::new_float_list(std::vector<double>{0.5});
    const kz::PyValue a = kz::new_float_list(std::vector<double>{1.0, -0.5});
    // The inputs are passed by position, so the step height is given explicitly here, where a
    // request may leave it out.
    const kz::PyValue one = kz::PyValue::from_float(1.0);
    // Holds just what varies between the refusals; the denominator and the step height are shared
    // by all three.
    struct Direct {
        kz::PyValue numz, k;
        const char* refusal;
    };
    // The two values of k lie one step outside each end of the range. The empty numerator comes
    // with a valid k, so the length check alone can cause its refusal.
    const Direct cases[] = {
        {b, kz::PyValue::from_int(501), "k must be between 0 and 500"},
        {b, kz::PyValue::from_int(-1), "k must be between 0 and 500"},
        {kz::new_list({}), kz::PyValue::from_int(2), "num needs between 1 and 9 entries"},
    };
    for (const Direct& c : cases) {
        // The order is numerator, denominator, k, step height. The span passed to compute does not
        // own these values, so the array has to outlive the call.
        const kz::PyValue inputs[] = {c.numz, a, c.k, one};
        kz::PyResult r = row->compute(std::span<const kz::PyValue>(inputs));
        // This must be an assertion that ends the test, since the error is read on the next lines
        // and exists only if the call failed.
        ASSERT_FALSE(r.ok()) << c.refusal;
        // The kind is checked apart from the text: an error of another kind with the same words
        // would still be a change for the caller.
        EXPECT_EQ(r.error().kind, kz::ErrorKind::Value);
        EXPECT_EQ(r.error().message, c.refusal);
    }
    // A float k is truncated toward zero.
    const kz::PyValue inputs[] = {b, a, kz::PyValue::from_float(2.9), one};
    kz::PyResult r = row->compute(std::span<const kz::PyValue>(inputs));
    // The value may be read only after a successful result, so a refusal of the float k ends the
    // test here.
    ASSERT_TRUE(r.ok());
    // With 2.9 cut to 2 the answer is 0.75; rounding to 3 would give 0.875, so the number tells
    // the two conversions apart.
    EXPECT_EQ(dict_text(r.value()), "y=0.75");
}

// The DC gain is G(1), the sum of num over the sum of den: 1.5 / 0.15 = 10 for the second case,
// and the final value is that gain times A = 2, hence 20. The same quotient exists for an unstable
// system, -2 for 1/(z - 1.5), but its output never settles there, so stability has to be
// established before a number is given.
TEST(DiscreteSystems, DcGain) {
    // A denominator that sums to zero has a pole at z = 1 and gets its own message, ahead of the
    // general one on stability. In the near-critical pair the last coefficient is the squared
    // modulus, 0.9999999999997999, so both poles are inside the circle by 1e-13 and the gain
    // 1/0.919395 = 1.08767 is valid.
    const Case cases[] = {
        {R"({"key": "ctrl_discrete_dc_gain", "inputs": {"num": [0.5], "den": [1, -0.5]}})", "SOLVED",
         "dc_gain=1.0 final_value=1.0"},
        {R"({"key": "ctrl_discrete_dc_gain", "inputs": {"num": [1, 0.5], "den": [1, -1.2, 0.35], "A": 2}})", "SOLVED",
         "dc_gain=10.0 final_value=20.0"},
        {R"({"key": "ctrl_discrete_dc_gain", "inputs": {"num": [1], "den": [1, 0, 0.25]}})", "SOLVED",
         "dc_gain=0.8 final_value=0.8"},
        {R"({"key": "ctrl_discrete_dc_gain", "inputs": {"num": [1], "den": [1, -1]}})", "INVALID_INPUT",
         "DC gain and final value of a discrete transfer function: G(z) has a pole at z = 1: the DC gain is "
         "infinite."},
        {R"({"key": "ctrl_discrete_dc_gain", "inputs": {"num": [1], "den": [1, -1.5]}})", "INVALID_INPUT",
         "DC gain and final value of a discrete transfer function: the system is not stable (a pole on or outside "
         "the unit circle)."},
        // Poles on the unit circle away from z = 1.
        {R"({"key": "ctrl_discrete_dc_gain", "inputs": {"num": [1], "den": [1, 0, 1]}})", "INVALID_INPUT",
         "DC gain and final value of a discrete transfer function: the system is not stable (a pole on or outside "
         "the unit circle)."},
        // Stability is decided exactly on the coefficients. A pole pair of
        // modulus 1 - 1e-13 rounds to modulus 1; the triple pole near
        // 0.999999 of these floats has one member at modulus 1 + 3.8e-6,
        // while its rounded roots all read 0.999999 (and gave a DC gain of
        // -9.00719925474e15).
        {R"({"key": "ctrl_discrete_dc_gain", "inputs": {"num": [1], "den": [1, -1.0806046117361714, 0.9999999999997999]}})",
         "SOLVED", "dc_gain=1.08767132484 final_value=1.08767132484"},
        {R"({"key": "ctrl_discrete_dc_gain", "inputs": {"num": [1], "den": [1, -2.999997, 2.999994000003, -0.999997000003]}})",
         "INVALID_INPUT",
         "DC gain and final value of a discrete transfer function: the system is not stable (a pole on or outside "
         "the unit circle)."},
        {R"({"key": "ctrl_discrete_dc_gain", "inputs": {"num": [0.5]}})", "NEEDS_INPUT",
         "ctrl_discrete_dc_gain needs den (denominator coefficients in z, highest power first). Example: "
         "solve('ctrl_discrete_dc_gain', num=[0.5], den=[1, -0.5])."},
    };
    for (const Case& c : cases) check(c);
}

// The coefficients weigh the present error and the two before it: q0 = Kp + Ki T + Kd/T, q1 = -Kp
// - 2 Kd/T, q2 = Kd/T. With Kp = 2, Ki = 1, Kd = 0.5, T = 0.1 that is 2 + 0.1 + 5 = 7.1, -2 - 10 =
// -12 and 5.
TEST(DiscreteSystems, VelocityPid) {
    // Kp may be negative while Ki and Kd may not: Kp = -1 with Ki T = 1 is solved and gives q0 = 0
    // and q1 = 1. T must be above zero even when Kd is 0 and the quotient Kd/T would contribute
    // nothing.
    const Case cases[] = {
        {R"({"key": "ctrl_discrete_pid", "inputs": {"Kp": 2, "Ki": 1, "Kd": 0.5, "T": 0.1}})", "SOLVED",
         "q0=7.1 q1=-12.0 q2=5.0"},
        {R"({"key": "ctrl_discrete_pid", "inputs": {"Kp": 1, "Ki": 4, "Kd": 0, "T": 0.25}})", "SOLVED",
         "q0=2.0 q1=-1.0 q2=0.0"},
        {R"({"key": "ctrl_discrete_pid", "inputs": {"Kp": -1, "Ki": 1, "Kd": 0, "T": 1}})", "SOLVED",
         "q0=0.0 q1=1.0 q2=0.0"},
        {R"({"key": "ctrl_discrete_pid", "inputs": {"Kp": 1, "Ki": 4, "Kd": 0, "T": 0}})", "INVALID_INPUT",
         "Discrete PID in velocity (incremental) form: T must be positive."},
        {R"({"key": "ctrl_discrete_pid", "inputs": {"Kp": 1, "Ki": -1, "Kd": 0, "T": 1}})", "INVALID_INPUT",
         "Discrete PID in velocity (incremental) form: Ki must be zero or positive."},
        {R"({"key": "ctrl_discrete_pid", "inputs": {"Kp": 1, "Ki": 1, "Kd": -0.5, "T": 1}})", "INVALID_INPUT",
         "Discrete PID in velocity (incremental) form: Kd must be zero or positive."},
        {R"({"key": "ctrl_discrete_pid", "inputs": {"Kp": 2, "Ki": 1, "T": 0.1}})", "NEEDS_INPUT",
         "ctrl_discrete_pid needs Kd (derivative gain). Example: solve('ctrl_discrete_pid', Kp=2, Ki=1, Kd=0.5, "
         "T=0.1)."},
    };
    for (const Case& c : cases) check(c);
}

// The inputs here are finite and pass the checks on sign and range; what overflows is a step of
// the calculation. The largest double is about 1.8e308, so e^710 is already too large, the
// exponential's limit being near 709.78.
TEST(Discretization, ResultsBeyondTheFloatRangeAreRefused) {
    // No finite answer exists in floats: an overflowing exponential or power,
    // or an infinite product, is refused rather than shown as infinity, NaN
    // or (after the numerator's small-coefficient rule) a row of zeros.
    const Case cases[] = {
        {R"({"key": "ctrl_s_to_z_pole", "inputs": {"s_re": 710, "s_im": 0, "T": 1}})", "INVALID_INPUT",
         "Mapping an s-plane pole to the z-plane (z = e^{sT}): the result is beyond the floating-point range for these "
         "inputs."},
        {R"({"key": "ctrl_s_to_z_pole", "inputs": {"s_re": 1e300, "s_im": 0, "T": 1e10}})", "INVALID_INPUT",
         "Mapping an s-plane pole to the z-plane (z = e^{sT}): the result is beyond the floating-point range for these "
         "inputs."},
        {R"({"key": "ctrl_discrete_step", "inputs": {"numz": [1], "denz": [1, -10], "k": 500}})", "INVALID_INPUT",
         "Step response of a discrete transfer function at sample k: the result is beyond the floating-point range for "
         "these inputs."},
        {R"({"key": "ctrl_discrete_pid", "inputs": {"Kp": 1, "Ki": 0, "Kd": 1e300, "T": 1e-10}})", "INVALID_INPUT",
         "Discrete PID in velocity (incremental) form: the result is beyond the floating-point range for these "
         "inputs."},
        {R"({"key": "ctrl_discrete_dc_gain", "inputs": {"num": [1], "den": [1, -0.5], "A": 1e308}})", "INVALID_INPUT",
         "DC gain and final value of a discrete transfer function: the result is beyond the floating-point range for "
         "these inputs."},
        {R"({"key": "ctrl_z_to_s_pole", "inputs": {"z_re": 0.5, "z_im": 0, "T": 1e-310}})", "INVALID_INPUT",
         "Continuous equivalent of a discrete pole (s = ln z / T): the result is beyond the floating-point range for "
         "these inputs."},
        {R"({"key": "ctrl_tustin", "inputs": {"num": [1], "den": [1, 1, 1], "T": 1e-200}})", "INVALID_INPUT",
         "Tustin (bilinear) discretization: the result is beyond the floating-point range for these inputs."},
        {R"({"key": "ctrl_forward_euler", "inputs": {"num": [1e308], "den": [1e-10, 1], "T": 1}})", "INVALID_INPUT",
         "Forward Euler (forward difference) discretization: the result is beyond the floating-point range for these "
         "inputs."},
        {R"({"key": "ctrl_c2d_zoh", "inputs": {"num": [1e300], "den": [1e-300, 1e-300], "T": 1}})", "INVALID_INPUT",
         "Zero-order-hold discretization of a transfer function: the result is beyond the floating-point range for "
         "these inputs."},
    };
    // Other cases overflow in a product or quotient: Kd/T = 1e310, a DC gain of 2 times A = 1e308,
    // and (2/T)^2 = 4e400 for the second-order Tustin case. The discrete step with its pole at 10
    // is solved at k = 300 but not at k = 500, so the refusal depends on the computed value and
    // not on the system being unstable.
    for (const Case& c : cases) check(c);
}

}  // namespace

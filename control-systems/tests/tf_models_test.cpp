// The transfer-function procedures end to end: a JSON capability request
// through the engine's runner, the control model's dispatcher, the compute
// function and its checked call.
#include "procedure_requests.h"

namespace {

using ctrl_test::ask;
using ctrl_test::Case;
using ctrl_test::check;
using ctrl_test::values;

// Each row pairs a JSON request with the expected outcome word and text. A SOLVED row lists the
// outputs by name and value, and the other outcomes give the full message, so rewording a message
// or renaming an output in the procedure means changing these strings too.
TEST(TfEvaluate, ValuesAndRefusals) {
    // The second row by hand, at s = -3 + j: the numerator 2s + 1 is -5 + 2j, the denominator s^2
    // + 3s + 2 is 1 - 3j, and the quotient is -1.1 - 1.3j. Both parts are negative, so the angle
    // must land in the third quadrant at about -130 degrees; a plain arctangent of the ratio would
    // give about 50. The row after it pins the negative real axis to +180, not -180.
    const Case cases[] = {
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 1], "s_re": 0, "s_im": 1}})", "SOLVED",
         "G_re=0.5 G_im=-0.5 magnitude=0.707106781187 angle_deg=-45.0"},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [2, 1], "den": [1, 3, 2], "s_re": -3, "s_im": 1}})", "SOLVED",
         "G_re=-1.1 G_im=-1.3 magnitude=1.70293863659 angle_deg=-130.236358309"},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [-1], "den": [1, 1], "s_re": 0, "s_im": 0}})", "SOLVED",
         "G_re=-1.0 G_im=0.0 magnitude=1.0 angle_deg=180.0"},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [0, 1, 1], "s_re": 0, "s_im": 1}})", "SOLVED",
         "G_re=0.5 G_im=-0.5 magnitude=0.707106781187 angle_deg=-45.0"},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 1], "s_re": -1, "s_im": 0}})",
         "INVALID_INPUT", "Value of a transfer function at a complex point: the point is a pole of G(s)."},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 0], "s_re": 0, "s_im": 0}})", "INVALID_INPUT",
         "Value of a transfer function at a complex point: the point is a pole of G(s)."},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [0, 0], "s_re": 0, "s_im": 1}})", "INVALID_INPUT",
         "Value of a transfer function at a complex point: the denominator must not be zero."},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [0, 5], "s_re": 0, "s_im": 1}})", "INVALID_INPUT",
         "Value of a transfer function at a complex point: the denominator needs degree 1 or more."},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "den": [1, 1], "s_re": 0, "s_im": 1}})",
         "INVALID_INPUT", "Value of a transfer function at a complex point: num needs between 1 and 9 entries."},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 1], "s_re": 1e400, "s_im": 1}})",
         "INVALID_INPUT", "Value of a transfer function at a complex point: s_re must be a finite number."},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 1], "s_im": 1}})", "NEEDS_INPUT",
         "ctrl_tf_evaluate needs s_re (real part of s0). Example: solve('ctrl_tf_evaluate', num=[1], den=[1, 1], "
         "s_re=0, s_im=1)."},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 1], "s_re": 0, "s_im": 1, "zz": 1}})",
         "INVALID_INPUT",
         "'zz' is not an input of ctrl_tf_evaluate. It takes: num (numerator coefficients), den (denominator "
         "coefficients), "
         "s_re (real part of s0), s_im (imaginary part of s0)."},
    };
    // Leading zeros are dropped before the degree is judged: den [0, 1, 1] gives the same answer
    // as [1, 1], while [0, 5] is refused as degree 0 and [0, 0] as a zero denominator. The literal
    // 1e400 is beyond the range of a double, so it must come back as the refusal about a finite
    // s_re. A missing input gives NEEDS_INPUT, an unknown one INVALID_INPUT.
    for (const Case& c : cases) check(c);
    // The first row's request is asked again to look at the answer's single value, which is the
    // magnitude here and not the first output, G_re.
    kz::Answer a = ask(R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 1], "s_re": 0, "s_im": 1}})");
    // ASSERT and not EXPECT: the test has to stop here when the value is absent, because the next
    // line dereferences it.
    ASSERT_TRUE(a.value);
    // An exact comparison of doubles, which holds only if the value is already rounded to twelve
    // significant digits. The unrounded root of 0.5, 0.70710678118654..., would fail.
    EXPECT_EQ(*a.value, 0.707106781187);
}

// The gain is the ratio of the leading coefficients, not G(0): for 5 / (s^2 + 2s + 5) it is 5,
// although G(0) is 1.
TEST(PolesZeros, RootListsAndGain) {
    // Order and notation of the roots are part of the expected text. Real parts ascend, so -3
    // comes before -1, and within a conjugate pair the negative imaginary part comes first. A real
    // root is written as a plain number, a complex one as an object with re and im. A constant
    // numerator has no zeros and gives an empty list, but a zero numerator is refused.
    const Case cases[] = {
        {R"({"key": "ctrl_poles_zeros", "inputs": {"num": [1, 2], "den": [1, 4, 3]}})", "SOLVED",
         "zeros=[-2.0] poles=[-3.0,-1.0] gain=1.0"},
        {R"({"key": "ctrl_poles_zeros", "inputs": {"num": [5], "den": [1, 2, 5]}})", "SOLVED",
         R"(zeros=[] poles=[{"re":-1.0,"im":-2.0},{"re":-1.0,"im":2.0}] gain=5.0)"},
        {R"({"key": "ctrl_poles_zeros", "inputs": {"num": [1, 2], "den": [0, 0]}})", "INVALID_INPUT",
         "Poles, zeros and gain of a transfer function: the denominator must not be zero."},
        {R"({"key": "ctrl_poles_zeros", "inputs": {"num": [0], "den": [1, 1]}})", "INVALID_INPUT",
         "Poles, zeros and gain of a transfer function: the numerator must not be zero."},
    };
    for (const Case& c : cases) check(c);
}

// The DC gain is the ratio of the constant terms, and the final value is that gain times the step
// size A, which defaults to 1. With num [2, 6], den [1, 5, 4] and A = 3 this gives 6 / 4 = 1.5 and
// then 4.5.
TEST(DcGain, DefaultsAndStability) {
    // A finite G(0) is not enough for an answer. For den [1, -1] it is -1 and for [1, 0, 1] it is
    // 1, yet the first response grows and the second keeps oscillating, so both are refused. A
    // pole at s = 0 has its own message, and den [1, 2, 0] must get that one and not the stability
    // one.
    const Case cases[] = {
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [10], "den": [1, 3, 2]}})", "SOLVED",
         "dc_gain=5.0 final_value=5.0"},
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [2, 6], "den": [1, 5, 4], "A": 3}})", "SOLVED",
         "dc_gain=1.5 final_value=4.5"},
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [1, 0], "den": [1, 1]}})", "SOLVED",
         "dc_gain=0.0 final_value=0.0"},
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [10], "den": [1, 2, 0]}})", "INVALID_INPUT",
         "DC gain and final value of a step response: G(s) has a pole at s = 0: the DC gain is infinite."},
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [1], "den": [1, -1]}})", "INVALID_INPUT",
         "DC gain and final value of a step response: the system is not stable, so its step response has no final "
         "value."},
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [1], "den": [1, 0, 1]}})", "INVALID_INPUT",
         "DC gain and final value of a step response: the system is not stable, so its step response has no final "
         "value."},
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [1, 0, 0], "den": [1, 1]}})", "INVALID_INPUT",
         "DC gain and final value of a step response: the transfer function must be proper (numerator degree at most "
         "the "
         "denominator's)."},
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [10]}})", "NEEDS_INPUT",
         "ctrl_dc_gain needs den (denominator coefficients, highest power of s first). Example: solve('ctrl_dc_gain', "
         "num=[10], den=[1, 3, 2])."},
    };
    for (const Case& c : cases) check(c);
    // Both outputs are 5.0 for this request because A is left at its default, so only the name in
    // solved_for tells which one the answer is about.
    kz::Answer a = ask(R"({"key": "ctrl_dc_gain", "inputs": {"num": [10], "den": [1, 3, 2]}})");
    // The extra parentheses keep the comma inside the template arguments from splitting the
    // macro's argument list.
    EXPECT_EQ(a.si, (std::vector<std::pair<std::string, double>>{}));
    EXPECT_EQ(a.solved_for, "dc_gain");
}

// Small or large poles, poles far apart or close together, and values at
// the edge of the float range: the true values, or a refusal that says why.
TEST(TransferFunctions, HardInputs) {
    // The rows mix three procedures, since each request names its own key. Checks by hand: the
    // product of the poles -3e9 k is 3e9^8 times 8!, about 2.645e80, whose inverse is the DC gain
    // 3.78e-81. For s^3 + s^2 + s + (1 - 2^-52) the Routh term is 1 - (1 - 2^-52) = 2^-52, still
    // positive, so a test with any tolerance above that would wrongly refuse it. In the overflow
    // rows the message names the first output that fails: 1e300 / 1e-5 = 1e305 still fits, but ten
    // powers of ten more do not, hence final_value.
    const Case cases[] = {
        // Close distinct poles stay distinct, a small complex pair stays a
        // pair, and a multiple pole comes back whole.
        {R"({"key": "ctrl_poles_zeros", "inputs": {"num": [1], "den": [1, 2.00001, 1.00001]}})", "SOLVED",
         "zeros=[] poles=[-1.00001,-1.0] gain=1.0"},
        {R"({"key": "ctrl_poles_zeros", "inputs": {"num": [1], "den": [1, 1.1696712494044106e-06, 1.885750489533526e-12]}})",
         "SOLVED",
         R"(zeros=[] poles=[{"re":-5.84835624702e-7,"im":-1.24246439853e-6},{"re":-5.84835624702e-7,"im":1.24246439853e-6}] gain=1.0)"},
        {R"({"key": "ctrl_poles_zeros", "inputs": {"num": [1], "den": [1, 8, 28, 56, 70, 56, 28, 8, 1]}})", "SOLVED",
         "zeros=[] poles=[-1.0,-1.0,-1.0,-1.0,-1.0,-1.0,-1.0,-1.0] gain=1.0"},
        // Large poles: -3e9 k for k = 1..8, and eight of modulus 10^37.5.
        {R"({"key": "ctrl_poles_zeros", "inputs": {"num": [1], "den": [1.0, 108000000000.0, 4.914e+21, 1.2247199999999999e+32, 1.818369e+42, 1.6350012e+52, 8.611239599999999e+61, 2.39660208e+71, 2.6453952000000003e+80]}})",
         "SOLVED",
         "zeros=[] poles=[-24000000000.0,-21000000000.0,-18000000000.0,-15000000000.0,-12000000000.0,-9000000000.0,"
         "-6000000000.0,-3000000000.0] gain=1.0"},
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [1], "den": [1.0, 108000000000.0, 4.914e+21, 1.2247199999999999e+32, 1.818369e+42, 1.6350012e+52, 8.611239599999999e+61, 2.39660208e+71, 2.6453952000000003e+80]}})",
         "SOLVED", "dc_gain=3.78015352867e-81 final_value=3.78015352867e-81"},
        {R"({"key": "ctrl_poles_zeros", "inputs": {"num": [1], "den": [1, 0, 0, 0, 0, 0, 0, 0, 1e300]}})", "SOLVED",
         R"(zeros=[] poles=[{"re":-2.92156360635e37,"im":-1.21015126908e37},{"re":-2.92156360635e37,"im":1.21015126908e37},)"
         R"({"re":-1.21015126908e37,"im":-2.92156360635e37},{"re":-1.21015126908e37,"im":2.92156360635e37},)"
         R"({"re":1.21015126908e37,"im":-2.92156360635e37},{"re":1.21015126908e37,"im":2.92156360635e37},)"
         R"({"re":2.92156360635e37,"im":-1.21015126908e37},{"re":2.92156360635e37,"im":1.21015126908e37}] gain=1.0)"},
        // A pole 1e-20 times the other is not zero.
        {R"({"key": "ctrl_poles_zeros", "inputs": {"num": [1], "den": [1, 1e10, 1]}})", "SOLVED",
         "zeros=[] poles=[-10000000000.0,-1e-10] gain=1.0"},
        // Poles +1e-6 and -2e-5: unstable, though the two lie close together.
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [1], "den": [1, 1.9e-5, -2e-11]}})", "INVALID_INPUT",
         "DC gain and final value of a step response: the system is not stable, so its step response has no final "
         "value."},
        // Poles -1e10 and -1e-10: stable.
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [1], "den": [1, 1e10, 1]}})", "SOLVED",
         "dc_gain=1.0 final_value=1.0"},
        // A pole 1e-20 times the other, in the right half plane.
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [1], "den": [1, 1e10, -1e-10]}})", "INVALID_INPUT",
         "DC gain and final value of a step response: the system is not stable, so its step response has no final "
         "value."},
        // Stable by a hair: the roots of s^3 + s^2 + s + (1 - 2^-52) lie just left of the axis.
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [1], "den": [1, 1, 1, 0.9999999999999998]}})", "SOLVED",
         "dc_gain=1.0 final_value=1.0"},
        // A gain beyond the float range is no answer.
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [1e308], "den": [1, 1e-308]}})", "INVALID_INPUT",
         "DC gain and final value of a step response: dc_gain is not a finite number for these inputs."},
        {R"({"key": "ctrl_dc_gain", "inputs": {"num": [1e300], "den": [1, 1e-5], "A": 1e10}})", "INVALID_INPUT",
         "DC gain and final value of a step response: final_value is not a finite number for these inputs."},
        // Points and coefficients near the ends of the float range: the
        // evaluation neither overflows nor mistakes an overflow for a pole.
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1, 0, 0, 0, 0, 0, 0, 0, 0], "den": [1, 1, 1, 1, 1, 1, 1, 1, 1], "s_re": 1e100, "s_im": 0}})",
         "SOLVED", "G_re=1.0 G_im=0.0 magnitude=1.0 angle_deg=0.0"},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 1, 1, 1, 1, 1, 1, 1, 1], "s_re": 1e100, "s_im": 0}})",
         "SOLVED", "G_re=0.0 G_im=0.0 magnitude=0.0 angle_deg=0.0"},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 1], "s_re": 1e308, "s_im": 1e308}})",
         "SOLVED", "G_re=5e-309 G_im=-5e-309 magnitude=7.07106781187e-309 angle_deg=-45.0"},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1e308, 1e308], "s_re": 1e10, "s_im": 0}})",
         "SOLVED", "G_re=1e-318 G_im=0.0 magnitude=1e-318 angle_deg=0.0"},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1e308, 1e308], "den": [1, 1e-300], "s_re": 1e10, "s_im": 0}})",
         "SOLVED", "G_re=1.0000000001e308 G_im=0.0 magnitude=1.0000000001e308 angle_deg=0.0"},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1e308, 0, 0], "den": [1, 1], "s_re": 1e10, "s_im": 0}})",
         "INVALID_INPUT",
         "Value of a transfer function at a complex point: G_re is not a finite number for these inputs."},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 2, 1], "s_re": -1, "s_im": 1e-10}})",
         "INVALID_INPUT", "Value of a transfer function at a complex point: the point is a pole of G(s)."},
    };
    // In the evaluation rows only the final quotient decides. 1e308 (s + 1) at s = 1e10 passes
    // 1e318 on the way, but divided by 1e10 it fits and must be solved, while 1e308 s^2 / (s + 1)
    // is truly about 1e318 and is refused. Underflow is not a refusal: about 1e-800 is reported as
    // 0.0, and 1e-318 survives as a subnormal. In the last row (s + 1)^2 is -1e-20 from terms of
    // size 1 and 2, and such a point counts as a pole.
    for (const Case& c : cases) check(c);
}

}  // namespace

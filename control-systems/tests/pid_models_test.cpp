// Block-diagram connections, the Pade approximation, the DC motor model, PID
// tuning rules and PID forms end to end: a JSON capability request through
// the engine's runner, the control model's dispatcher, the compute function
// and its checked call.
#include <cstdlib>
#include <string>
#include <vector>

#include "ctrl/procedures.h"
#include "procedure_requests.h"

namespace {

using ctrl_test::ask;
using ctrl_test::Case;
using ctrl_test::check;

// The numbers of a solved list output.
std::vector<double> numbers(const kz::Answer& a, const std::string& name) {
    // Returns an empty list when no output carries the name, so a misspelt or missing output shows
    // up as a size mismatch. Callers must therefore assert the size before they index the result
    // or divide by its first entry.
    std::vector<double> out;
    // The number is read from its own text with strtod, so a value such as 1e-320 is converted
    // straight to the nearest double. The end pointer is not asked for: an item without number
    // text would read as 0 instead of failing here.
    for (const auto& v : a.values)
        if (v.name == name)
            for (const kz::json::Value& x : v.value.items())
                out.push_back(std::strtod(x.number_text().c_str(), nullptr));
    return out;
}

// A compute function called directly, with the inputs in pack order, as the
// dispatcher would call it: the refusals that the engine's coercion keeps
// from the user are still the procedure's own.
std::string direct_refusal(const char* key, std::vector<kz::PyValue> inputs) {
    // The lookup uses the same keys as the JSON requests, but nothing between the key and the
    // compute function runs: no coercion of types, no filling in of absent inputs and no change of
    // letter case. The caller has to supply each input in the right position.
    const ctrl::ProcedureRow* row = ctrl::find_procedure_row(key);
    // A wrong key or a row without a compute function becomes ordinary text, so the caller's
    // string comparison fails with a readable difference instead of a null pointer being followed.
    if (!row || !row->compute) return "no compute function";
    kz::PyResult r = row->compute(inputs);
    // Success says only that the inputs were accepted. The numbers are not looked at here; the
    // end-to-end tables check those.
    if (r.ok()) return "solved";
    // Only an error of kind Value hands back its message, so a matching message also proves the
    // kind of the error. Any other kind collapses to "failed". The text is the bare reason, "theta
    // must be positive", while a full request reports it with the procedure's title in front and a
    // full stop behind.
    return r.error().kind == kz::ErrorKind::Value ? r.error().message : "failed";
}

// Lets a coefficient list be written in braces at the call, highest power first: {1.0, 1.0} is s +
// 1.
kz::PyValue floats(std::vector<double> xs) { return kz::new_float_list(xs); }
// Makes the value a float even when it is whole, as opposed to from_int. The difference matters
// for inputs that are meant to be integers, such as the order of the Pade approximation.
kz::PyValue flt(double x) { return kz::PyValue::from_float(x); }

// With G1 = N1/D1 and G2 = N2/D2, series gives N1 N2 / (D1 D2) and parallel (N1 D2 + N2 D1) / (D1
// D2). For 1/(s+1) and 2/(s+3) the parallel numerator is (s+3) + 2(s+1) = 3s + 5 over s^2 + 4s +
// 3. Feedback gives Ng Dh / (Dg Dh + Ng Nh), with a minus in the divisor for positive feedback:
// 1/(s+3) with H = 1 becomes 1/(s+2).
TEST(BlockConnections, ValuesAndRefusals) {
    // Each row holds a request, the expected outcome and the expected text: the outputs when
    // solved, otherwise the message. Leading zeros do not count towards the degree, so den2 = [0,
    // 3] is a constant and is refused. They are also dropped from results: s(s+2) - s(s+1) loses
    // its s^2 term and prints as [1.0,0.0], not as three entries. A sum that vanishes altogether
    // is refused with its own message.
    const Case cases[] = {
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [1], "den1": [1, 1], "num2": [2], "den2": [1, 3]}})",
         "SOLVED", "num=[2.0] den=[1.0,4.0,3.0]"},
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [1, 2], "den1": [1, 0], "num2": [5], "den2": [1, 5]}})",
         "SOLVED", "num=[5.0,10.0] den=[1.0,5.0,0.0]"},
        // A pole-zero cancellation between the blocks stays in the result.
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [1, 1], "den1": [1, 2], "num2": [1], "den2": [1, 1]}})",
         "SOLVED", "num=[1.0,1.0] den=[1.0,3.0,2.0]"},
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [1], "den1": [1, 1], "num2": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "den2": [1, 1]}})",
         "INVALID_INPUT", "Series (cascade) connection of two transfer functions: num needs between 1 and 9 entries."},
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [1], "den1": [1, 1], "num2": [2], "den2": [0, 3]}})",
         "INVALID_INPUT",
         "Series (cascade) connection of two transfer functions: the denominator needs degree 1 or more."},
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [1], "den1": [1, 1], "num2": [2]}})", "NEEDS_INPUT",
         "ctrl_series_connection needs den2 (denominator of G2). Example: solve('ctrl_series_connection', num1=[1], "
         "den1=[1, 1], num2=[2], den2=[1, 3])."},

        {R"({"key": "ctrl_parallel_connection", "inputs": {"num1": [1], "den1": [1, 1], "num2": [2], "den2": [1, 3]}})",
         "SOLVED", "num=[3.0,5.0] den=[1.0,4.0,3.0]"},
        {R"({"key": "ctrl_parallel_connection", "inputs": {"num1": [1], "den1": [1, 0], "num2": [1], "den2": [1, 2]}})",
         "SOLVED", "num=[2.0,2.0] den=[1.0,2.0,0.0]"},
        {R"({"key": "ctrl_parallel_connection", "inputs": {"num1": [1, 0], "den1": [1, 1], "num2": [-1, 0], "den2": [1, 2]}})",
         "SOLVED", "num=[1.0,0.0] den=[1.0,3.0,2.0]"},
        {R"({"key": "ctrl_parallel_connection", "inputs": {"num1": [1], "den1": [1, 1], "num2": [-1], "den2": [1, 1]}})",
         "INVALID_INPUT", "Parallel connection of two transfer functions: the two blocks cancel: the sum is zero."},
        {R"({"key": "ctrl_parallel_connection", "inputs": {"num1": [0, 0], "den1": [1, 1], "num2": [1], "den2": [1, 1]}})",
         "INVALID_INPUT", "Parallel connection of two transfer functions: the numerator must not be zero."},

        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [10], "den_g": [1, 2, 0]}})", "SOLVED",
         "num=[10.0] den=[1.0,2.0,10.0]"},
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [1], "den_g": [1, 1], "num_h": [2], "den_h": [1, 3]}})",
         "SOLVED", "num=[1.0,3.0] den=[1.0,4.0,5.0]"},
        // num_h alone: both runs take den_h as absent and the sign as negative.
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [1], "den_g": [1, 1], "num_h": [2]}})", "SOLVED",
         "num=[1.0] den=[1.0,3.0]"},
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [1], "den_g": [1, 3], "sign": "positive"}})",
         "SOLVED", "num=[1.0] den=[1.0,2.0]"},
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [1], "den_g": [1, 3], "sign": "Positive"}})",
         "SOLVED", "num=[1.0] den=[1.0,2.0]"},
        // An improper constant-plus-zero H is allowed.
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [1], "den_g": [1, 0], "num_h": [1, 1], "den_h": [2]}})",
         "SOLVED", "num=[2.0] den=[3.0,1.0]"},
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [-1, -1], "den_g": [1, 1]}})", "INVALID_INPUT",
         "Closed-loop transfer function of a feedback loop: the closed loop is singular (1 + G H = 0)."},
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [1], "den_g": [1, 1], "num_h": [0]}})",
         "INVALID_INPUT",
         "Closed-loop transfer function of a feedback loop: H(s) must have a nonzero numerator and denominator."},
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [1], "den_g": [1, 1], "den_h": [0, 0]}})",
         "INVALID_INPUT",
         "Closed-loop transfer function of a feedback loop: H(s) must have a nonzero numerator and denominator."},
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [1], "den_g": [5]}})", "INVALID_INPUT",
         "Closed-loop transfer function of a feedback loop: the denominator needs degree 1 or more."},
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [1], "den_g": [1, 1], "sign": "neg"}})",
         "INVALID_INPUT", "sign: one of negative, positive; got 'neg'."},
    };
    for (const Case& c : cases) check(c);
}

// Blocks whose coefficient products leave the float range: the literal
// products overflowed to infinities or underflowed to an all-zero
// denominator. The result is the same transfer function written with
// coefficients in range, the literal products whenever they fit, and a
// refusal when no float coefficients can hold it.
TEST(BlockConnections, CoefficientsBeyondTheFloatRange) {
    // A transfer function keeps its meaning when both lists are multiplied by the same factor, so
    // these rows fix only ratios. Both lists are divided by the one number num[0]; dividing each
    // by its own leading entry would hide a wrong gain.
    struct Ratio {
        const char* request;
        std::vector<double> num;  // num and den divided by num[0]
        std::vector<double> den;
    };
    // The expected ratios come from working with the common power of ten taken out. In the
    // parallel row the numerator is 1e-340 times (s+3) + 2(s+1) = 3s + 5, and the denominator
    // 1e-340 times s^2 + 4s + 3; dividing by 3e-340 leaves [1, 5/3] and [1/3, 4/3, 1]. In the
    // feedback row G = 1/(s^2+2s) and H = 1/(s+1), so the divisor is (s^2+2s)(s+1) + 1 = s^3 +
    // 3s^2 + 2s + 1.
    const Ratio ratios[] = {
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [1e200], "den1": [1e200, 1e200], "num2": [1e200], "den2": [1e200, 1e200]}})",
         {1.0},
         {1.0, 2.0, 1.0}},
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [1e-170], "den1": [1e-170, 1e-170], "num2": [1e-170], "den2": [1e-170, 1e-170]}})",
         {1.0},
         {1.0, 2.0, 1.0}},
        {R"({"key": "ctrl_parallel_connection", "inputs": {"num1": [1e-170], "den1": [1e-170, 1e-170], "num2": [2e-170], "den2": [1e-170, 3e-170]}})",
         {1.0, 5.0 / 3.0},
         {1.0 / 3.0, 4.0 / 3.0, 1.0}},
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [1e200], "den_g": [1e200, 2e200, 0], "num_h": [1e200], "den_h": [1e200, 1e200]}})",
         {1.0, 1.0},
         {1.0, 3.0, 2.0, 1.0}},
    };
    for (const Ratio& r : ratios) {
        kz::Answer a = ask(r.request);
        // This must stop the test rather than just record a failure, because a refused request may
        // have no num or den to read below.
        ASSERT_EQ(a.outcome, "SOLVED") << r.request << "\n" << a.message;
        std::vector<double> num = numbers(a, "num");
        std::vector<double> den = numbers(a, "den");
        // The two size checks come before the loops, which divide by num[0] and index the expected
        // lists by the length of the result. An empty or longer list would otherwise be read out
        // of bounds.
        ASSERT_EQ(num.size(), r.num.size()) << r.request;
        ASSERT_EQ(den.size(), r.den.size()) << r.request;
        for (std::size_t i = 0; i < num.size(); ++i) EXPECT_NEAR(num[i] / num[0], r.num[i], 1e-11) << r.request;
        // The denominator is divided by num[0], not by den[0], which ties the two lists together:
        // a scale factor applied to one of them alone would fail here.
        for (std::size_t i = 0; i < den.size(); ++i) EXPECT_NEAR(den[i] / num[0], r.den[i], 1e-11) << r.request;
    }
    // These rows compare the printed coefficients themselves, so a rescaled but equivalent answer
    // would fail. 1e-160 squared is 1e-320, below the smallest normal double of about 2.2e-308 but
    // still nonzero, and 3e150 times 1e150 is 3e300, below the largest of about 1.8e308. In the
    // last row the plain products would be infinity minus infinity, a NaN, yet the expected
    // message is still the one for an exact cancellation.
    const Case cases[] = {
        // The products of the coefficients themselves, whenever they fit (a
        // subnormal one as well).
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [1, 1e-160], "den1": [1, 1], "num2": [1, 1e-160], "den2": [1, 3]}})",
         "SOLVED", "num=[1.0,2e-160,1e-320] den=[1.0,4.0,3.0]"},
        {R"({"key": "ctrl_feedback_connection", "inputs": {"num_g": [1e200], "den_g": [1e200, 2e200, 0]}})", "SOLVED",
         "num=[1e200] den=[1e200,2e200,1e200]"},
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [3e150], "den1": [1, 1], "num2": [1e150], "den2": [1, 3]}})",
         "SOLVED", "num=[3e300] den=[1.0,4.0,3.0]"},
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [3e160], "den1": [1, 1], "num2": [1e160], "den2": [1, 3]}})",
         "INVALID_INPUT",
         "Series (cascade) connection of two transfer functions: the result is beyond the floating-point range for "
         "these inputs."},
        {R"({"key": "ctrl_series_connection", "inputs": {"num1": [1e-170], "den1": [1, 1], "num2": [1e-170], "den2": [1, 3]}})",
         "INVALID_INPUT",
         "Series (cascade) connection of two transfer functions: the result is beyond the floating-point range for "
         "these inputs."},
        {R"({"key": "ctrl_parallel_connection", "inputs": {"num1": [1e200], "den1": [1e200, 1e200], "num2": [-1e200], "den2": [1e200, 1e200]}})",
         "INVALID_INPUT", "Parallel connection of two transfer functions: the two blocks cancel: the sum is zero."},
    };
    for (const Case& c : cases) check(c);
}

// The constant 1e-340 of D1 D2 underflows in floats: a false pole at the
// origin. The connection then comes from the exact products, with one power
// of two common to both lists: every coefficient nonzero, and the ratios
// of the transfer function (2 s + 2e-170) / (s^2 + 2e-170 s + 1e-340).
TEST(BlockConnections, NoCoefficientUnderflowsToAFalseRoot) {
    // Both blocks are 1/(s + 1e-170). The three denominator coefficients span 340 decades, more
    // than fits below 1 but less than the whole range of a double: a common factor near 1e33 lifts
    // 1e-340 to about 1e-307 and leaves the leading coefficient far from overflow.
    kz::Answer a = ask(
        R"({"key": "ctrl_parallel_connection", "inputs": {"num1": [1], "den1": [1, 1e-170], "num2": [1], "den2": [1, 1e-170]}})");
    ASSERT_EQ(a.outcome, "SOLVED") << a.message;
    const std::vector<double> num = numbers(a, "num");
    const std::vector<double> den = numbers(a, "den");
    // The checks below use fixed indexes, so the sizes have to be settled first. They also show
    // that no leading or trailing coefficient was dropped.
    ASSERT_EQ(num.size(), 2u);
    ASSERT_EQ(den.size(), 3u);
    // An exact comparison with zero is meant here. However small the last coefficient is, only a
    // true zero would move a pole to the origin.
    for (double c : den) EXPECT_NE(c, 0.0);
    // The scale factor is unknown to the test, so it is cancelled by pairing coefficients across
    // the lists: 2 against 1 for the leading pair, then 2e-170 against 2e-170.
    EXPECT_NEAR(num[0] / den[0], 2.0, 1e-11);
    EXPECT_NEAR(num[1] / den[1], 1.0, 1e-11);
    // Dividing by the expected 2e-170 turns the tolerance into a relative one. Compared directly,
    // any tiny number, even 0, would lie within 1e-11 of 2e-170.
    EXPECT_NEAR((den[1] / den[0]) / 2e-170, 1.0, 1e-11);
    // The last coefficient is compared with the middle one, 1e-340 / 2e-170 = 5e-171. Its ratio to
    // the leading one would be 1e-340, which underflows to 0 in the test's own arithmetic.
    EXPECT_NEAR((den[2] / den[1]) / 5e-171, 1.0, 1e-11);
}

// The Pade lists are scaled to a leading 1 in the denominator, and the numerator is the
// denominator with the sign of each odd power reversed, so an odd order starts with -1. For n = 6
// the constant term is 665280 / theta^6: 0.66528 at theta = 10 and 6.6528e305 at theta = 1e-50,
// which still fits. At 1e-60 it would be near 6.7e365, and at 1e60 theta^6 itself overflows.
TEST(PadeAndDcMotor, ValuesAndRefusals) {
    // The motor rows follow Kt / (J L s^2 + (J R + b L) s + b R + Kt^2). In the first one this is
    // 0.005, 0.01 + 0.05 = 0.06 and 0.1 + 0.0001 = 0.1001, and the DC gain is 0.01 / 0.1001. Zero
    // friction b is accepted because Kt^2 alone keeps the constant term positive. With very
    // unequal poles, the textbook quadratic formula would subtract two nearly equal numbers for
    // the slow pole and lose about five digits, which the expected -2501.00625253 would reveal.
    const Case cases[] = {
        {R"({"key": "ctrl_pade", "inputs": {"theta": 2, "n": 1}})", "SOLVED", "num=[-1.0,1.0] den=[1.0,1.0]"},
        {R"({"key": "ctrl_pade", "inputs": {"theta": 1, "n": 2}})", "SOLVED", "num=[1.0,-6.0,12.0] den=[1.0,6.0,12.0]"},
        {R"({"key": "ctrl_pade", "inputs": {"theta": 1, "n": 3}})", "SOLVED",
         "num=[-1.0,12.0,-60.0,120.0] den=[1.0,12.0,60.0,120.0]"},
        {R"({"key": "ctrl_pade", "inputs": {"theta": 10, "n": 6}})", "SOLVED",
         "num=[1.0,-4.2,8.4,-10.08,7.56,-3.3264,0.66528] den=[1.0,4.2,8.4,10.08,7.56,3.3264,0.66528]"},
        {R"({"key": "ctrl_pade", "inputs": {"theta": 0, "n": 2}})", "INVALID_INPUT",
         "Pade approximation of a time delay: theta must be positive."},
        {R"({"key": "ctrl_pade", "inputs": {"theta": 1, "n": 9}})", "INVALID_INPUT", "n: must be at most 6, got 9."},
        {R"({"key": "ctrl_pade", "inputs": {"n": 2}})", "NEEDS_INPUT",
         "ctrl_pade needs theta (time delay in seconds). Example: solve('ctrl_pade', theta=1, n=2)."},
        // theta^n near the ends of the float range: the coefficients still fit,
        // then they do not (the leading c_n theta^n underflowed to 0, a
        // division by zero, or overflowed, leaving NaN coefficients).
        {R"({"key": "ctrl_pade", "inputs": {"theta": 1e-50, "n": 6}})", "SOLVED",
         "num=[1.0,-4.2e51,8.4e102,-1.008e154,7.56e204,-3.3264e255,6.6528e305] "
         "den=[1.0,4.2e51,8.4e102,1.008e154,7.56e204,3.3264e255,6.6528e305]"},
        {R"({"key": "ctrl_pade", "inputs": {"theta": 1e-60, "n": 6}})", "INVALID_INPUT",
         "Pade approximation of a time delay: the result is beyond the floating-point range for these inputs."},
        {R"({"key": "ctrl_pade", "inputs": {"theta": 1e60, "n": 6}})", "INVALID_INPUT",
         "Pade approximation of a time delay: the result is beyond the floating-point range for these inputs."},

        {R"({"key": "ctrl_dc_motor", "inputs": {"J": 0.01, "b": 0.1, "Kt": 0.01, "R": 1, "L": 0.5}})", "SOLVED",
         "num=[0.01] den=[0.005,0.06,0.1001] dc_gain=0.0999000999001 poles=[-9.99749921826,-2.00250078174]"},
        {R"({"key": "ctrl_dc_motor", "inputs": {"J": 1, "b": 0, "Kt": 1, "R": 2, "L": 1}})", "SOLVED",
         "num=[1.0] den=[1.0,2.0,1.0] dc_gain=1.0 poles=[-1.0,-1.0]"},
        // Poles nine decades apart (a fast electrical and a slow mechanical one).
        {R"({"key": "ctrl_dc_motor", "inputs": {"J": 1e-6, "b": 1e-6, "Kt": 0.05, "R": 1, "L": 1e-9}})", "SOLVED",
         "num=[0.05] den=[1e-15,1.000000001e-6,0.002501] dc_gain=19.9920031987 "
         "poles=[-999997499.994,-2501.00625253]"},
        {R"({"key": "ctrl_dc_motor", "inputs": {"J": 0, "b": 0.1, "Kt": 0.01, "R": 1, "L": 0.5}})", "INVALID_INPUT",
         "Speed transfer function of a DC motor: J must be positive."},
        {R"({"key": "ctrl_dc_motor", "inputs": {"J": 0.01, "b": -0.1, "Kt": 0.01, "R": 1, "L": 0.5}})", "INVALID_INPUT",
         "Speed transfer function of a DC motor: b must be zero or positive."},
        {R"({"key": "ctrl_dc_motor", "inputs": {"J": 1, "b": 0, "Kt": 1, "R": 2, "L": 1e400}})", "INVALID_INPUT",
         "Speed transfer function of a DC motor: L must be a finite number."},
        // Kt^2 underflows to 0 with b = 0: the constant coefficient and the
        // DC gain's divisor would be 0.
        {R"({"key": "ctrl_dc_motor", "inputs": {"J": 1, "b": 0, "Kt": 1e-170, "R": 2, "L": 1}})", "INVALID_INPUT",
         "Speed transfer function of a DC motor: the result is beyond the floating-point range for these inputs."},
    };
    for (const Case& c : cases) check(c);
}

// Each rule yields Kp, Ti and Td, then Ki = Kp / Ti and Kd = Kp Td. A Ti of 0 stands for no
// integral action and comes with Ki = 0, not with a division by zero. The ultimate-gain rule uses
// 0.6 Ku, Pu/2 and Pu/8 for PID, 0.45 Ku and Pu/1.2 for PI, and 0.5 Ku for P. For PI with Ku = 8
// and Pu = 3 that is Kp = 3.6, Ti = 2.5 and Ki = 1.44.
TEST(PidTuningRules, TablesAndRefusals) {
    // Cohen-Coon works with r = theta / tau. For K = 2, tau = 10, theta = 2, r is 0.2 and the PID
    // gain is (4/3 + r/4) / (K r) = 1.38333 / 0.4 = 3.45833. SIMC gives Kp = tau / (K (tau_c +
    // theta)) and Ti as the smaller of tau and 4 (tau_c + theta), with tau_c equal to theta when
    // absent: 10 / (2 * 2) = 2.5 and min(10, 8) = 8. An explicit tau_c of 0 is refused, not
    // treated as absent.
    const Case cases[] = {
        {R"({"key": "ctrl_zn_ultimate", "inputs": {"Ku": 10, "Pu": 4, "controller": "PID"}})", "SOLVED",
         "Kp=6.0 Ti=2.0 Td=0.5 Ki=3.0 Kd=3.0"},
        {R"({"key": "ctrl_zn_ultimate", "inputs": {"Ku": 8, "Pu": 3, "controller": "PI"}})", "SOLVED",
         "Kp=3.6 Ti=2.5 Td=0.0 Ki=1.44 Kd=0.0"},
        {R"({"key": "ctrl_zn_ultimate", "inputs": {"Ku": 8, "Pu": 3, "controller": "P"}})", "SOLVED",
         "Kp=4.0 Ti=0.0 Td=0.0 Ki=0.0 Kd=0.0"},
        {R"({"key": "ctrl_zn_ultimate", "inputs": {"Ku": 0, "Pu": 4, "controller": "PID"}})", "INVALID_INPUT",
         "Ziegler-Nichols tuning from the ultimate gain and period: Ku must be positive."},
        {R"({"key": "ctrl_zn_ultimate", "inputs": {"Ku": 10, "Pu": -4, "controller": "PID"}})", "INVALID_INPUT",
         "Ziegler-Nichols tuning from the ultimate gain and period: Pu must be positive."},
        {R"({"key": "ctrl_zn_ultimate", "inputs": {"Ku": 10, "Pu": 4, "controller": "pd"}})", "INVALID_INPUT",
         "controller: one of P, PI, PID; got 'pd'."},
        // Pu / 2 and Pu / 8 underflow to 0: no "no integral action" result.
        {R"({"key": "ctrl_zn_ultimate", "inputs": {"Ku": 10, "Pu": 5e-324, "controller": "PID"}})", "INVALID_INPUT",
         "Ziegler-Nichols tuning from the ultimate gain and period: the result is beyond the floating-point range for "
         "these inputs."},
        {R"({"key": "ctrl_zn_ultimate", "inputs": {"Ku": 1e308, "Pu": 1e308, "controller": "PID"}})", "INVALID_INPUT",
         "Ziegler-Nichols tuning from the ultimate gain and period: the result is beyond the floating-point range for "
         "these inputs."},

        {R"({"key": "ctrl_zn_reaction", "inputs": {"K": 2, "L": 1, "T": 10, "controller": "PID"}})", "SOLVED",
         "Kp=6.0 Ti=2.0 Td=0.5 Ki=3.0 Kd=3.0"},
        {R"({"key": "ctrl_zn_reaction", "inputs": {"K": 2, "L": 1.5, "T": 9, "controller": "PI"}})", "SOLVED",
         "Kp=2.7 Ti=5.0 Td=0.0 Ki=0.54 Kd=0.0"},
        {R"({"key": "ctrl_zn_reaction", "inputs": {"K": 2, "L": 1, "T": 10, "controller": "P"}})", "SOLVED",
         "Kp=5.0 Ti=0.0 Td=0.0 Ki=0.0 Kd=0.0"},
        {R"({"key": "ctrl_zn_reaction", "inputs": {"K": 2, "L": 0, "T": 10, "controller": "PID"}})", "INVALID_INPUT",
         "Ziegler-Nichols tuning from the process reaction curve: L must be positive."},
        // K L underflows to 0: a division by zero.
        {R"({"key": "ctrl_zn_reaction", "inputs": {"K": 1e-200, "L": 1e-200, "T": 1, "controller": "P"}})",
         "INVALID_INPUT",
         "Ziegler-Nichols tuning from the process reaction curve: the result is beyond the floating-point range for "
         "these inputs."},

        {R"({"key": "ctrl_cohen_coon", "inputs": {"K": 2, "tau": 10, "theta": 2, "controller": "PID"}})", "SOLVED",
         "Kp=3.45833333333 Ti=4.54794520548 Td=0.701754385965 Ki=0.760416666667 Kd=2.4269005848"},
        {R"({"key": "ctrl_cohen_coon", "inputs": {"K": 1, "tau": 5, "theta": 1, "controller": "PI"}})", "SOLVED",
         "Kp=4.58333333333 Ti=2.35384615385 Td=0.0 Ki=1.94716775599 Kd=0.0"},
        {R"({"key": "ctrl_cohen_coon", "inputs": {"K": 1, "tau": 5, "theta": 1, "controller": "P"}})", "SOLVED",
         "Kp=5.33333333333 Ti=0.0 Td=0.0 Ki=0.0 Kd=0.0"},
        {R"({"key": "ctrl_cohen_coon", "inputs": {"K": 2, "tau": 10, "theta": 0, "controller": "PID"}})",
         "INVALID_INPUT", "Cohen-Coon tuning of a first-order-plus-dead-time process: theta must be positive."},
        // r = theta / tau underflows to 0: a division by zero.
        {R"({"key": "ctrl_cohen_coon", "inputs": {"K": 2, "tau": 1e200, "theta": 1e-200, "controller": "PID"}})",
         "INVALID_INPUT",
         "Cohen-Coon tuning of a first-order-plus-dead-time process: the result is beyond the floating-point range "
         "for these inputs."},

        {R"({"key": "ctrl_simc_pi", "inputs": {"K": 2, "tau": 10, "theta": 1}})", "SOLVED", "Kp=2.5 Ti=8.0 Ki=0.3125"},
        {R"({"key": "ctrl_simc_pi", "inputs": {"K": 1, "tau": 4, "theta": 0.5, "tau_c": 2}})", "SOLVED",
         "Kp=1.6 Ti=4.0 Ki=0.4"},
        {R"({"key": "ctrl_simc_pi", "inputs": {"K": 2, "tau": 10, "theta": -1}})", "INVALID_INPUT",
         "SIMC (Skogestad) PI tuning: theta must be positive."},
        {R"({"key": "ctrl_simc_pi", "inputs": {"K": 2, "tau": 10, "theta": 1, "tau_c": 0}})", "INVALID_INPUT",
         "SIMC (Skogestad) PI tuning: tau_c must be positive."},
        {R"({"key": "ctrl_simc_pi", "inputs": {"K": 1e-300, "tau": 1, "theta": 1e-300}})", "INVALID_INPUT",
         "SIMC (Skogestad) PI tuning: the result is beyond the floating-point range for these inputs."},
    };
    for (const Case& c : cases) check(c);
}

// Ultimate gains and periods checked against an independent frequency-response
// computation of the gain margin and its frequency.
TEST(PidTuningRules, ZieglerNicholsFromAPlant) {
    // The ultimate gain is read where the plant's response is real and negative. For 1/(s^3 + 3s^2
    // + 2s) the imaginary part 2w - w^3 vanishes at w^2 = 2, where the denominator is -6; hence Ku
    // = 6 and Pu = 2 pi / sqrt(2) = 4.44288, which then go through the ultimate-gain rule. The
    // plant 100(s+1)^2 / (s^3 (s+20)^2) crosses -180 degrees twice, where w^2 - 19w + 20 = 0, near
    // 1.1 and 17.9, so no single Ku exists.
    const Case cases[] = {
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [1], "den": [1, 3, 2, 0], "controller": "PID"}})", "SOLVED",
         "Kp=3.6 Ti=2.22144146908 Td=0.55536036727 Ki=1.62056936908 Kd=1.99929732217 Ku=6.0 Pu=4.44288293816"},
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [1], "den": [1, 6, 11, 6], "controller": "P"}})", "SOLVED",
         "Kp=30.0 Ti=0.0 Td=0.0 Ki=0.0 Kd=0.0 Ku=60.0 Pu=1.8944516502"},
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [5, 10], "den": [1, 8, 19, 12, 0], "controller": "P"}})",
         "SOLVED", "Kp=4.09878030638 Ti=0.0 Td=0.0 Ki=0.0 Kd=0.0 Ku=8.19756061277 Pu=2.44138855938"},
        // Poles at 1e-3, 1 and 1e3; three nearly repeated poles.
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [1], "den": [1, 1001.001, 1001.001, 1], "controller": "P"}})",
         "SOLVED", "Kp=501001.001 Ti=0.0 Td=0.0 Ki=0.0 Kd=0.0 Ku=1002002.002 Pu=0.198592394684"},
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [1], "den": [1, 3.0000003, 3.00000060000002, 1.00000030000002], "controller": "P"}})",
         "SOLVED", "Kp=4.0000012 Ti=0.0 Td=0.0 Ki=0.0 Kd=0.0 Ku=8.0000024 Pu=3.62759836571"},
        // 1/(s + 1)^3 written with huge and with tiny coefficients: the crossing
        // polynomial's products overflowed or underflowed to zero, which read
        // as "no crossing".
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [1e300], "den": [1e300, 3e300, 3e300, 1e300], "controller": "P"}})",
         "SOLVED", "Kp=4.0 Ti=0.0 Td=0.0 Ki=0.0 Kd=0.0 Ku=8.0 Pu=3.62759872847"},
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [1e-300], "den": [1e-300, 3e-300, 3e-300, 1e-300], "controller": "P"}})",
         "SOLVED", "Kp=4.0 Ti=0.0 Td=0.0 Ki=0.0 Kd=0.0 Ku=8.0 Pu=3.62759872847"},
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [1], "den": [1, 1], "controller": "PID"}})",
         "INVALID_INPUT",
         "Ziegler-Nichols tuning from a plant model: the phase never reaches -180 degrees: there is no ultimate gain."},
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [100, 200, 100], "den": [1, 40, 400, 0, 0, 0], "controller": "PID"}})",
         "INVALID_INPUT",
         "Ziegler-Nichols tuning from a plant model: the plant needs exactly one phase crossover (a -180 degree "
         "frequency) for the ultimate-gain test."},
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [1, 0, 0], "den": [1, 1], "controller": "PID"}})",
         "INVALID_INPUT",
         "Ziegler-Nichols tuning from a plant model: the transfer function must be proper (numerator degree at most "
         "the denominator's)."},
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [1], "den": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "controller": "P"}})",
         "INVALID_INPUT", "Ziegler-Nichols tuning from a plant model: den needs between 1 and 9 entries."},
        {R"({"key": "ctrl_zn_from_plant", "inputs": {"num": [1], "controller": "PID"}})", "NEEDS_INPUT",
         "ctrl_zn_from_plant needs den (plant denominator). Example: solve('ctrl_zn_from_plant', num=[1], den=[1, 3, "
         "2, 0], controller='PID')."},
    };
    for (const Case& c : cases) check(c);
}

// The two conversions use Ki = Kp / Ti, Kd = Kp Td and their inverses Ti = Kp / Ki, Td = Kd / Kp,
// which is why Ti or Ki must not be 0 where it divides. Pole placement matches tau s^2 + (1 + K
// Kp) s + K Ki to tau (s^2 + 2 zeta wn s + wn^2): with K = 2, tau = 5, zeta = 0.7, wn = 1, Kp is
// (7 - 1) / 2 = 3 and Ki is 5 / 2 = 2.5.
TEST(PidFormsAndClosedLoop, ValuesAndRefusals) {
    // The closed-loop polynomial is s den + (Kd s^2 + Kp s + Ki) num. For 1/(s+1) with Kp = 3 and
    // Ki = 2 it is s^2 + s + 3s + 2 = s^2 + 4s + 2. When Ki is 0 the common factor s is left out,
    // so [1, 3, 2] with Kp = 10 stays quadratic and gains no pole at the origin. A derivative gain
    // can cancel the leading term: s + 2 - s = 2 has no roots and is refused. Poles exactly on the
    // imaginary axis count as not stable.
    const Case cases[] = {
        {R"({"key": "ctrl_pid_standard_to_parallel", "inputs": {"Kp": 4, "Ti": 2, "Td": 0.5}})", "SOLVED",
         "Ki=2.0 Kd=2.0"},
        {R"({"key": "ctrl_pid_standard_to_parallel", "inputs": {"Kp": 1.2, "Ti": 3, "Td": 0}})", "SOLVED",
         "Ki=0.4 Kd=0.0"},
        {R"({"key": "ctrl_pid_standard_to_parallel", "inputs": {"Kp": -4, "Ti": 2, "Td": 0.5}})", "SOLVED",
         "Ki=-2.0 Kd=-2.0"},
        {R"({"key": "ctrl_pid_standard_to_parallel", "inputs": {"Kp": 4, "Ti": 0, "Td": 0.5}})", "INVALID_INPUT",
         "PID: standard form to parallel gains: Ti must be positive."},
        {R"({"key": "ctrl_pid_standard_to_parallel", "inputs": {"Kp": 1e300, "Ti": 1e-10, "Td": 0}})", "INVALID_INPUT",
         "PID: standard form to parallel gains: the result is beyond the floating-point range for these inputs."},

        {R"({"key": "ctrl_pid_parallel_to_standard", "inputs": {"Kp": 6, "Ki": 3, "Kd": 3}})", "SOLVED",
         "Ti=2.0 Td=0.5"},
        {R"({"key": "ctrl_pid_parallel_to_standard", "inputs": {"Kp": 2, "Ki": 0.5, "Kd": 0}})", "SOLVED",
         "Ti=4.0 Td=0.0"},
        {R"({"key": "ctrl_pid_parallel_to_standard", "inputs": {"Kp": 6, "Ki": 0, "Kd": 3}})", "INVALID_INPUT",
         "PID: parallel gains to standard form: Ki must be positive."},
        {R"({"key": "ctrl_pid_parallel_to_standard", "inputs": {"Kp": 6, "Ki": 3, "Kd": -1}})", "INVALID_INPUT",
         "PID: parallel gains to standard form: Kd must be zero or positive."},

        {R"({"key": "ctrl_pi_pole_placement", "inputs": {"K": 2, "tau": 5, "zeta": 0.7, "wn": 1}})", "SOLVED",
         "Kp=3.0 Ki=2.5"},
        {R"({"key": "ctrl_pi_pole_placement", "inputs": {"K": 1, "tau": 1, "zeta": 1, "wn": 2}})", "SOLVED",
         "Kp=3.0 Ki=4.0"},
        // 2 zeta wn tau below 1 gives a negative Kp; a negative K negative gains.
        {R"({"key": "ctrl_pi_pole_placement", "inputs": {"K": 1, "tau": 1, "zeta": 0.1, "wn": 1}})", "SOLVED",
         "Kp=-0.8 Ki=1.0"},
        {R"({"key": "ctrl_pi_pole_placement", "inputs": {"K": -2, "tau": 5, "zeta": 0.7, "wn": 1}})", "SOLVED",
         "Kp=-3.0 Ki=-2.5"},
        {R"({"key": "ctrl_pi_pole_placement", "inputs": {"K": 0, "tau": 5, "zeta": 0.7, "wn": 1}})", "INVALID_INPUT",
         "PI gains placing the closed-loop poles of a first-order plant: K must not be zero."},
        {R"({"key": "ctrl_pi_pole_placement", "inputs": {"K": 2, "tau": -5, "zeta": 0.7, "wn": 1}})", "INVALID_INPUT",
         "PI gains placing the closed-loop poles of a first-order plant: tau must be positive."},

        {R"({"key": "ctrl_pid_closed_loop", "inputs": {"num": [1], "den": [1, 1], "Kp": 3, "Ki": 2}})", "SOLVED",
         "char_poly=[1.0,4.0,2.0] poles=[-3.41421356237,-0.585786437627] max_real_part=-0.585786437627 stable=true"},
        // Ki and Kd absent: both runs take them as the float 0.0.
        {R"({"key": "ctrl_pid_closed_loop", "inputs": {"num": [1], "den": [1, 3, 2], "Kp": 10}})", "SOLVED",
         R"(char_poly=[1.0,3.0,12.0] poles=[{"re":-1.5,"im":-3.1224989992},{"re":-1.5,"im":3.1224989992}] )"
         "max_real_part=-1.5 stable=true"},
        {R"({"key": "ctrl_pid_closed_loop", "inputs": {"num": [1], "den": [1, 0], "Kp": 0}})", "SOLVED",
         "char_poly=[1.0,0.0] poles=[0.0] max_real_part=0.0 stable=false"},
        {R"({"key": "ctrl_pid_closed_loop", "inputs": {"num": [1], "den": [1, 0, 0], "Kp": 1}})", "SOLVED",
         R"(char_poly=[1.0,0.0,1.0] poles=[{"re":0.0,"im":-1.0},{"re":0.0,"im":1.0}] max_real_part=0.0 stable=false)"},
        // Poles at -1e-13 +- j: the exact test of s^2 + 2e-13 s + 1 finds the
        // loop stable, although the reported poles round onto the axis.
        {R"({"key": "ctrl_pid_closed_loop", "inputs": {"num": [1], "den": [1, 2e-13, 0], "Kp": 1}})", "SOLVED",
         R"(char_poly=[1.0,2e-13,1.0] poles=[{"re":0.0,"im":-1.0},{"re":0.0,"im":1.0}] max_real_part=0.0 stable=true)"},
        {R"({"key": "ctrl_pid_closed_loop", "inputs": {"num": [1, 1], "den": [1, 1], "Kp": 3}})", "INVALID_INPUT",
         "Closed-loop poles of a PID loop: the transfer function must be strictly proper (numerator degree below the "
         "denominator's)."},
        {R"({"key": "ctrl_pid_closed_loop", "inputs": {"num": [1], "den": [1, 0], "Kp": 2, "Kd": -1}})",
         "INVALID_INPUT", "Closed-loop poles of a PID loop: the closed loop has no poles."},
        {R"({"key": "ctrl_pid_closed_loop", "inputs": {"num": [1], "den": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "Kp": 3}})",
         "INVALID_INPUT", "Closed-loop poles of a PID loop: den needs between 1 and 9 entries."},
        {R"({"key": "ctrl_pid_closed_loop", "inputs": {"num": [10], "den": [1, 1], "Kp": 1e308, "Ki": 1}})",
         "INVALID_INPUT",
         "Closed-loop poles of a PID loop: the result is beyond the floating-point range for these inputs."},
    };
    for (const Case& c : cases) check(c);
}

// The procedures' own checks of values that the engine's coercion already
// refuses or rewrites before a request reaches them.
TEST(OwnChecks, RefusalsBehindTheCoercion) {
    // A default-constructed value stands for an optional input that was not given. It still has to
    // be passed, because inputs are matched by position and the sign comes after num_h and den_h.
    const kz::PyValue none;
    // Through a request, 9 is stopped earlier with the wording "n: must be at most 6, got 9."; the
    // different text here shows that the procedure holds the same upper limit itself. The next
    // line does the same at the lower end.
    EXPECT_EQ(direct_refusal("ctrl_pade", {flt(1.0), kz::PyValue::from_int(9)}), "the order must be between 1 and 6");
    EXPECT_EQ(direct_refusal("ctrl_pade", {flt(1.0), kz::PyValue::from_int(0)}), "the order must be between 1 and 6");
    // Both inputs are bad here. The expected text fixes the order of the checks: theta is tested
    // before the order of the approximation.
    EXPECT_EQ(direct_refusal("ctrl_pade", {flt(0.0), kz::PyValue::from_int(9)}), "theta must be positive");
    EXPECT_EQ(direct_refusal("ctrl_pade", {flt(1.0), flt(2.9)}), "solved");  // truncated to 2
    // The range check applies to the truncated order: 0.9 becomes 0 and is refused, where rounding
    // would have given an acceptable 1.
    EXPECT_EQ(direct_refusal("ctrl_pade", {flt(1.0), flt(0.9)}), "the order must be between 1 and 6");
    // The direct call is case-sensitive, while a request with "Positive" is solved, so the
    // spelling is brought to the listed form before the procedure sees it. The same holds for the
    // lower-case "pid" below.
    EXPECT_EQ(direct_refusal("ctrl_feedback_connection",
                             {floats({1.0}), floats({1.0, 1.0}), none, none, kz::new_str("Negative")}),
              "sign must be negative or positive");
    EXPECT_EQ(direct_refusal("ctrl_zn_ultimate", {flt(10.0), flt(4.0), kz::new_str("pid")}),
              "controller must be P, PI or PID");
    // The plant 1/(s+1) has no phase crossover and would be refused for that as well. Getting the
    // controller message shows that the controller name is checked before the search for the
    // ultimate gain.
    EXPECT_EQ(direct_refusal("ctrl_zn_from_plant", {floats({1.0}), floats({1.0, 1.0}), kz::new_str("PD")}),
              "controller must be P, PI or PID");
    // Here the numeric check comes first: K = 0 is reported although "PD" is not an accepted
    // controller either.
    EXPECT_EQ(direct_refusal("ctrl_cohen_coon", {flt(0.0), flt(1.0), flt(1.0), kz::new_str("PD")}),
              "K must be positive");
}

}  // namespace

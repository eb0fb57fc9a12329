// The identification, first-order, step-response, limit-theorem and
// error-constant procedures end to end: a JSON capability request through the
// engine's runner, the control model's dispatcher, the compute function and
// its checked call.
#include <cmath>

#include "ctrl/procedures.h"
#include "procedure_requests.h"

namespace {

using ctrl_test::Case;
using ctrl_test::check;

// A procedure's compute function called directly, for the refusals that the
// engine's own input coercion already makes before a request gets there.
std::string direct_refusal(const char* key, std::vector<kz::PyValue> inputs) {
    // The row lookup takes the same key string that the JSON requests carry. A mistyped key gives
    // a null row, which is turned into text here so that the caller's comparison fails with a
    // readable message instead of a null dereference.
    const ctrl::ProcedureRow* row = ctrl::find_procedure_row(key);
    if (!row || !row->compute) return "no compute function";
    // Inputs are positional and nothing on this path fills in defaults, so a caller has to pass
    // each input in the order the procedure takes them, the optional A included. For
    // ctrl_log_decrement that order is x1, xn, n.
    kz::PyResult r = row->compute(inputs);
    // Only refusals matter to the callers, so a success is reduced to a fixed word and the
    // computed values are dropped. An unexpected success then shows up as "solved" against the
    // expected message.
    if (r.ok()) return "solved";
    // This is the procedure's bare message. A request through the engine shows the procedure's
    // title in front and a full stop behind, as in "Damping ratio from the logarithmic decrement:
    // x1 must be positive.", so expectations for the two paths cannot be swapped.
    return r.error().message;
}

kz::PyValue F(double x) { return kz::PyValue::from_float(x); }
kz::PyValue I(std::int64_t i) { return kz::PyValue::from_int(i); }
// Every entry becomes a Float value, even when the caller writes whole numbers such as {1, 3, 2}.
// The list therefore holds 1.0, 3.0 and 2.0, and no int reaches the procedure through it.
kz::PyValue floats(std::vector<double> xs) {
    std::vector<kz::PyValue> items;
    for (double x : xs) items.push_back(F(x));
    return kz::new_list(std::move(items));
}

TEST(IdentificationFromStepData, ValuesAndRefusals) {
    // The second-order rows use K = y_final/A, an overshoot relative to y_final, and wn =
    // pi/(t_peak sqrt(1 - zeta^2)). For 12.5, 10, 1.2 and A=2, K = 5 and the overshoot is 25 %; ln
    // 0.25 = -1.386294 gives zeta = 1.386294/sqrt(pi^2 + 1.921812) = 0.403713, then wn = pi/(1.2 *
    // 0.914886) = 2.86155. Negating both peak and final value leaves the ratio alone and only
    // flips K, so a downward step is as valid as an upward one. An overshoot of exactly 100 % is
    // already refused.
    const Case cases[] = {
        {R"({"key": "ctrl_log_decrement", "inputs": {"x1": 1, "xn": 0.5, "n": 1}})", "SOLVED",
         "delta=0.69314718056 zeta=0.109652580999"},
        {R"({"key": "ctrl_log_decrement", "inputs": {"x1": 4, "xn": 1, "n": 3}})", "SOLVED",
         "delta=0.462098120373 zeta=0.0733471041142"},
        // Peaks one float apart: ln(x1/xn) of the rounded ratio would be off
        // in the first digit; the exact difference keeps them all.
        {R"({"key": "ctrl_log_decrement", "inputs": {"x1": 0.30000000000000004, "xn": 0.3, "n": 1}})", "SOLVED",
         "delta=1.85037170771e-16 zeta=2.94495803839e-17"},
        // Peak ratios beyond the float range still have a finite decrement.
        {R"({"key": "ctrl_log_decrement", "inputs": {"x1": 1e300, "xn": 1e-10, "n": 1000}})", "SOLVED",
         "delta=0.713801378828 zeta=0.11287893958"},
        {R"({"key": "ctrl_log_decrement", "inputs": {"x1": 1e308, "xn": 1e-308, "n": 1}})", "SOLVED",
         "delta=1418.39241728 zeta=0.99999018861"},
        {R"({"key": "ctrl_log_decrement", "inputs": {"x1": 1, "xn": 2, "n": 1}})", "INVALID_INPUT",
         "Damping ratio from the logarithmic decrement: the later peak must be smaller."},
        {R"({"key": "ctrl_log_decrement", "inputs": {"x1": 1, "xn": 1, "n": 1}})", "INVALID_INPUT",
         "Damping ratio from the logarithmic decrement: the later peak must be smaller."},
        {R"({"key": "ctrl_log_decrement", "inputs": {"x1": 0, "xn": 1, "n": 1}})", "INVALID_INPUT",
         "Damping ratio from the logarithmic decrement: x1 must be positive."},
        {R"({"key": "ctrl_log_decrement", "inputs": {"x1": 1, "xn": -1, "n": 1}})", "INVALID_INPUT",
         "Damping ratio from the logarithmic decrement: xn must be positive."},
        // The pack's bounds on n are the engine's to enforce.
        {R"({"key": "ctrl_log_decrement", "inputs": {"x1": 2, "xn": 1, "n": 0}})", "INVALID_INPUT",
         "n: must be at least 1, got 0."},
        {R"({"key": "ctrl_log_decrement", "inputs": {"x1": 4, "xn": 1}})", "NEEDS_INPUT",
         "ctrl_log_decrement needs n (number of cycles between the peaks). Example: solve('ctrl_log_decrement', "
         "x1=4, xn=1, n=3)."},

        // The peak time and overshoot of zeta = 0.5, wn = 4, rounded to 12 digits.
        {R"({"key": "ctrl_identify_second_order", "inputs": {"y_peak": 1.163033534821, "y_final": 1, "t_peak": 0.906899682118}})",
         "SOLVED", "K=1.0 PO=16.3033534821 zeta=0.500000000001 wn=4.0"},
        {R"({"key": "ctrl_identify_second_order", "inputs": {"y_peak": 12.5, "y_final": 10, "t_peak": 1.2, "A": 2}})",
         "SOLVED", "K=5.0 PO=25.0 zeta=0.403712751943 wn=2.86155266429"},
        {R"({"key": "ctrl_identify_second_order", "inputs": {"y_peak": -12.5, "y_final": -10, "t_peak": 1.2, "A": 2}})",
         "SOLVED", "K=-5.0 PO=25.0 zeta=0.403712751943 wn=2.86155266429"},
        {R"({"key": "ctrl_identify_second_order", "inputs": {"y_peak": 0.9, "y_final": 1, "t_peak": 1.2}})",
         "INVALID_INPUT",
         "Second-order model from a step response: the peak must exceed the final value by less than 100 %."},
        {R"({"key": "ctrl_identify_second_order", "inputs": {"y_peak": 2, "y_final": 1, "t_peak": 1.2}})",
         "INVALID_INPUT",
         "Second-order model from a step response: the peak must exceed the final value by less than 100 %."},
        {R"({"key": "ctrl_identify_second_order", "inputs": {"y_peak": 2, "y_final": 0, "t_peak": 1.2}})",
         "INVALID_INPUT",
         "Second-order model from a step response: the step size and the final value must not be zero."},
        {R"({"key": "ctrl_identify_second_order", "inputs": {"y_peak": 2, "y_final": 1, "t_peak": 1.2, "A": 0}})",
         "INVALID_INPUT",
         "Second-order model from a step response: the step size and the final value must not be zero."},
        {R"({"key": "ctrl_identify_second_order", "inputs": {"y_peak": 1.5, "y_final": 1, "t_peak": 0}})",
         "INVALID_INPUT", "Second-order model from a step response: t_peak must be positive."},
        // wn = pi / 5e-324 overflows: refused, never shown as infinite.
        {R"({"key": "ctrl_identify_second_order", "inputs": {"y_peak": 1.5, "y_final": 1, "t_peak": 5e-324}})",
         "INVALID_INPUT",
         "Second-order model from a step response: the result is beyond the floating-point range for these inputs."},

        {R"({"key": "ctrl_fopdt_smith", "inputs": {"t28": 4, "t63": 10, "dy": 6, "du": 2}})", "SOLVED",
         "K=3.0 tau=9.0 theta=1.0"},
        {R"({"key": "ctrl_fopdt_smith", "inputs": {"t28": 2, "t63": 5, "dy": 1, "du": 1}})", "SOLVED",
         "K=1.0 tau=4.5 theta=0.5"},
        {R"({"key": "ctrl_fopdt_smith", "inputs": {"t28": 2, "t63": 6, "dy": 1, "du": 1}})", "SOLVED",
         "K=1.0 tau=6.0 theta=0.0"},
        {R"({"key": "ctrl_fopdt_smith", "inputs": {"t28": 1, "t63": 10, "dy": 6, "du": 2}})", "INVALID_INPUT",
         "First-order-plus-dead-time fit by Smith's two-point method: the times give a negative dead time: the "
         "response is not first order plus dead time."},
        {R"({"key": "ctrl_fopdt_smith", "inputs": {"t28": 10, "t63": 4, "dy": 6, "du": 2}})", "INVALID_INPUT",
         "First-order-plus-dead-time fit by Smith's two-point method: t63 must be later than t28."},
        {R"({"key": "ctrl_fopdt_smith", "inputs": {"t28": 4, "t63": 4, "dy": 6, "du": 2}})", "INVALID_INPUT",
         "First-order-plus-dead-time fit by Smith's two-point method: t63 must be later than t28."},
        {R"({"key": "ctrl_fopdt_smith", "inputs": {"t28": 4, "t63": 10, "dy": 0, "du": 2}})", "INVALID_INPUT",
         "First-order-plus-dead-time fit by Smith's two-point method: the input and output changes must not be zero."},
        {R"({"key": "ctrl_fopdt_smith", "inputs": {"t28": 4, "t63": 10, "dy": 6, "du": 0}})", "INVALID_INPUT",
         "First-order-plus-dead-time fit by Smith's two-point method: the input and output changes must not be zero."},
        {R"({"key": "ctrl_fopdt_smith", "inputs": {"t28": 0, "t63": 10, "dy": 6, "du": 2}})", "INVALID_INPUT",
         "First-order-plus-dead-time fit by Smith's two-point method: t28 must be positive."},
    };
    // The Smith rows follow tau = 1.5 (t63 - t28) and theta = t63 - tau. Times 4 and 10 give tau =
    // 9 and theta = 1. Times 2 and 6 give tau = 6 and theta = 0, the boundary that is still
    // accepted, while 1 and 10 would give tau = 13.5 and theta = -3.5, which is refused. Equal
    // times are refused as well, since tau would be zero.
    for (const Case& c : cases) check(c);
}

// The wording shows which layer answered. The engine's bound check says "n: must be at least 1,
// got 0.", with a colon after the symbol, and stops the request there. Calling the compute
// function directly is how the procedure's own guard, "n must be at least 1", is reached. That
// guard matters because the decrement divides by n.
TEST(IdentificationFromStepData, CycleCountBelowOneIsRefusedByTheProcedure) {
    // A float count truncates toward zero before the test.
    EXPECT_EQ(direct_refusal("ctrl_log_decrement", {F(2.0), F(1.0), F(0.9)}), "n must be at least 1");
    // An int zero needs its own case beside the float 0.9, because it reaches the same guard
    // without any truncation.
    EXPECT_EQ(direct_refusal("ctrl_log_decrement", {F(2.0), F(1.0), I(0)}), "n must be at least 1");
    // The count is tested before the peaks.
    EXPECT_EQ(direct_refusal("ctrl_log_decrement", {F(1.0), F(2.0), I(0)}), "n must be at least 1");
}

// The response is y = K A (1 - exp(-t/tau)), with the fraction reported apart from the gain. K=2,
// tau=5, t=5 gives 2 * 0.632121 = 1.264241. At t = 1e-20 the exponent is -2e-21, so exp() rounds
// to 1 and a plain subtraction would give 0; the expected fraction of 2e-21 needs an expm1-style
// evaluation. With K = -2 and t = 0 the expected text is y=0.0, although -2 times zero is -0.0 in
// floating point.
TEST(FirstOrderAndDeadTimeResponses, ValuesAndRefusals) {
    // The specification rows are multiples of tau: ln 9 for the 10 to 90 % rise time, ln 50 and ln
    // 20 for settling within 2 % and 5 %, and 1/tau for the bandwidth. With tau = 2 these are
    // 4.39445, 7.82405, 5.99146 and 0.5. The dead-time rows evaluate the first-order response at t
    // - theta and give zero up to and including t = theta: theta=1, t=6, tau=5 leaves five seconds
    // and so the same 1.264241 as the plain lag at t = 5.
    const Case cases[] = {
        {R"({"key": "ctrl_first_order_step", "inputs": {"K": 2, "tau": 5, "t": 5}})", "SOLVED",
         "y=1.26424111766 fraction=0.632120558829 y_final=2.0"},
        {R"({"key": "ctrl_first_order_step", "inputs": {"K": 1, "tau": 2, "t": 4, "A": 10}})", "SOLVED",
         "y=8.64664716763 fraction=0.864664716763 y_final=10.0"},
        {R"({"key": "ctrl_first_order_step", "inputs": {"K": -2, "tau": 5, "t": 0}})", "SOLVED",
         "y=0.0 fraction=0.0 y_final=-2.0"},
        {R"({"key": "ctrl_first_order_step", "inputs": {"K": -2, "tau": 5, "t": 5}})", "SOLVED",
         "y=-1.26424111766 fraction=0.632120558829 y_final=-2.0"},
        // Small times keep their full relative precision.
        {R"({"key": "ctrl_first_order_step", "inputs": {"K": 2, "tau": 5, "t": 1e-20}})", "SOLVED",
         "y=4e-21 fraction=2e-21 y_final=2.0"},
        {R"({"key": "ctrl_first_order_step", "inputs": {"K": 0, "tau": 5, "t": 5}})", "INVALID_INPUT",
         "Step response of a first-order system: K and A must not be zero."},
        {R"({"key": "ctrl_first_order_step", "inputs": {"K": 2, "tau": 5, "t": 5, "A": 0}})", "INVALID_INPUT",
         "Step response of a first-order system: K and A must not be zero."},
        {R"({"key": "ctrl_first_order_step", "inputs": {"K": 2, "tau": -5, "t": 5}})", "INVALID_INPUT",
         "Step response of a first-order system: tau must be positive."},
        {R"({"key": "ctrl_first_order_step", "inputs": {"K": 2, "tau": 0, "t": 5}})", "INVALID_INPUT",
         "Step response of a first-order system: tau must be positive."},
        {R"({"key": "ctrl_first_order_step", "inputs": {"K": 2, "tau": 5, "t": -1}})", "INVALID_INPUT",
         "Step response of a first-order system: t must be zero or positive."},
        {R"({"key": "ctrl_first_order_step", "inputs": {"K": 1e200, "tau": 1, "t": 1, "A": 1e200}})", "INVALID_INPUT",
         "Step response of a first-order system: the result is beyond the floating-point range for these inputs."},

        {R"({"key": "ctrl_first_order_specs", "inputs": {"K": 3, "tau": 2}})", "SOLVED",
         "time_constant=2.0 rise_time=4.39444915467 settling_time_2=7.82404601086 settling_time_5=5.99146454711 "
         "bandwidth=0.5 dc_gain=3.0"},
        {R"({"key": "ctrl_first_order_specs", "inputs": {"K": 1, "tau": 0.1}})", "SOLVED",
         "time_constant=0.1 rise_time=0.219722457734 settling_time_2=0.391202300543 settling_time_5=0.299573227355 "
         "bandwidth=10.0 dc_gain=1.0"},
        {R"({"key": "ctrl_first_order_specs", "inputs": {"K": 0, "tau": 2}})", "INVALID_INPUT",
         "Time and frequency specifications of a first-order system: K must not be zero."},
        {R"({"key": "ctrl_first_order_specs", "inputs": {"K": 1, "tau": 0}})", "INVALID_INPUT",
         "Time and frequency specifications of a first-order system: tau must be positive."},
        // 1/tau of a subnormal tau overflows.
        {R"({"key": "ctrl_first_order_specs", "inputs": {"K": 1, "tau": 1e-310}})", "INVALID_INPUT",
         "Time and frequency specifications of a first-order system: the result is beyond the floating-point range "
         "for these inputs."},

        {R"({"key": "ctrl_fopdt_step", "inputs": {"K": 2, "tau": 5, "theta": 1, "t": 6}})", "SOLVED",
         "y=1.26424111766"},
        {R"({"key": "ctrl_fopdt_step", "inputs": {"K": 2, "tau": 5, "theta": 1, "t": 0.5}})", "SOLVED", "y=0.0"},
        {R"({"key": "ctrl_fopdt_step", "inputs": {"K": -2, "tau": 5, "theta": 1, "t": 1}})", "SOLVED", "y=0.0"},
        {R"({"key": "ctrl_fopdt_step", "inputs": {"K": 2, "tau": 5, "theta": 0, "t": 5}})", "SOLVED",
         "y=1.26424111766"},
        {R"({"key": "ctrl_fopdt_step", "inputs": {"K": -1, "tau": 2, "theta": 1, "t": 3, "A": 4}})", "SOLVED",
         "y=-2.52848223531"},
        {R"({"key": "ctrl_fopdt_step", "inputs": {"K": 2, "tau": 0, "theta": 1, "t": 6}})", "INVALID_INPUT",
         "Step response of a first-order-plus-dead-time process: tau must be positive."},
        {R"({"key": "ctrl_fopdt_step", "inputs": {"K": 2, "tau": 5, "theta": -1, "t": 6}})", "INVALID_INPUT",
         "Step response of a first-order-plus-dead-time process: theta must be zero or positive."},
        {R"({"key": "ctrl_fopdt_step", "inputs": {"K": 2, "tau": 5, "theta": 1, "t": -6}})", "INVALID_INPUT",
         "Step response of a first-order-plus-dead-time process: t must be zero or positive."},
        {R"({"key": "ctrl_fopdt_step", "inputs": {"K": 2, "tau": 5, "theta": 1, "t": 6, "A": 0}})", "INVALID_INPUT",
         "Step response of a first-order-plus-dead-time process: K and A must not be zero."},

        {R"({"key": "ctrl_closed_loop_first_order_p", "inputs": {"K": 2, "tau": 10, "Kp": 4.5}})", "SOLVED",
         "dc_gain_cl=0.9 tau_cl=1.0 ess=0.1 pole=-1.0"},
        {R"({"key": "ctrl_closed_loop_first_order_p", "inputs": {"K": 1, "tau": 3, "Kp": 2}})", "SOLVED",
         "dc_gain_cl=0.666666666667 tau_cl=1.0 ess=0.333333333333 pole=-1.0"},
        {R"({"key": "ctrl_closed_loop_first_order_p", "inputs": {"K": 1, "tau": 3, "Kp": 0}})", "SOLVED",
         "dc_gain_cl=0.0 tau_cl=3.0 ess=1.0 pole=-0.333333333333"},
        {R"({"key": "ctrl_closed_loop_first_order_p", "inputs": {"K": 0, "tau": 3, "Kp": 5}})", "SOLVED",
         "dc_gain_cl=0.0 tau_cl=3.0 ess=1.0 pole=-0.333333333333"},
        {R"({"key": "ctrl_closed_loop_first_order_p", "inputs": {"K": 2, "tau": 10, "Kp": -0.25}})", "SOLVED",
         "dc_gain_cl=-1.0 tau_cl=20.0 ess=2.0 pole=-0.05"},
        {R"({"key": "ctrl_closed_loop_first_order_p", "inputs": {"K": 1, "tau": 3, "Kp": -2}})", "INVALID_INPUT",
         "Proportional control of a first-order plant: the closed loop is unstable (1 + K Kp must be positive)."},
        {R"({"key": "ctrl_closed_loop_first_order_p", "inputs": {"K": 2, "tau": 3, "Kp": -0.5}})", "INVALID_INPUT",
         "Proportional control of a first-order plant: the closed loop is unstable (1 + K Kp must be positive)."},
        // K Kp overflows: the pole is beyond the float range.
        {R"({"key": "ctrl_closed_loop_first_order_p", "inputs": {"K": 1e200, "tau": 3, "Kp": 1e200}})", "INVALID_INPUT",
         "Proportional control of a first-order plant: the result is beyond the floating-point range for these "
         "inputs."},
    };
    // The proportional-control rows all hang on d = 1 + K Kp: dc_gain_cl = K Kp/d, tau_cl = tau/d,
    // ess = 1/d and pole = -d/tau. K=2, tau=10, Kp=4.5 gives d = 10, hence 0.9, 1, 0.1 and -1. A
    // negative Kp is accepted while d stays positive: Kp = -0.25 gives d = 0.5, a slower loop with
    // tau_cl = 20. K=2 with Kp=-0.5 gives d = 0 exactly, which is refused as unstable. Unlike the
    // open-loop step response, K = 0 is allowed here, since d is then 1.
    for (const Case& c : cases) check(c);
}

// Several rows have short closed forms to check against. 1/(s+1)^2 at t=2 is 1 - 3 exp(-2) =
// 0.593994, s/(s+1) at t=1 is exp(-1), and the double integrator at t=3 is 9/2. When numerator and
// denominator have equal degree, the input passes straight through at t = 0: (2s+1)/(s+1) with A=3
// starts at 2 * 3 = 6. Poles at the origin or in the right half plane are accepted, because a
// value at a finite time exists for them too.
TEST(StepResponseOfATransferFunction, ValuesAndRefusals) {
    // The limit on |pole| t is inclusive: a pole at -10 is solved at t=4, where the product is
    // exactly 40, and refused at t=4.5, where it is 45. Leading zeros do not count towards the
    // degree, so den=[0, 5] is a constant and is refused. With num=[0] and den=[0, 0] both are
    // invalid and the denominator is the one reported, which fixes the order of those two tests.
    const Case cases[] = {
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 1], "t": 1}})", "SOLVED",
         "y=0.632120558829"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [4], "den": [1, 2, 4], "t": 1}})", "SOLVED",
         "y=0.849425634854"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 1], "t": 1, "A": 10}})", "SOLVED",
         "y=6.32120558829"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 2, 1], "t": 2}})", "SOLVED",
         "y=0.59399415029"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1, 0], "den": [1, 1], "t": 1}})", "SOLVED",
         "y=0.367879441171"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 1], "t": 0}})", "SOLVED", "y=0.0"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [2, 1], "den": [1, 1], "t": 0, "A": 3}})", "SOLVED",
         "y=6.0"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1, 1], "den": [1, 1], "t": 40}})", "SOLVED", "y=1.0"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 0], "t": 2.5, "A": 2}})", "SOLVED",
         "y=5.0"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 0, 0], "t": 3}})", "SOLVED", "y=4.5"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [10], "den": [1, 10], "t": 4}})", "SOLVED", "y=1.0"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [10], "den": [1, 10], "t": 4.5}})", "INVALID_INPUT",
         "Step response of a transfer function at a given time: |pole| t is too large (limit 40)."},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, -1], "t": 10}})", "SOLVED",
         "y=22025.4657948"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 1], "t": 1, "A": 0}})", "SOLVED", "y=0.0"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 1], "t": -1}})", "INVALID_INPUT",
         "Step response of a transfer function at a given time: t must be zero or positive."},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1, 2, 3], "den": [1, 1], "t": 1}})", "INVALID_INPUT",
         "Step response of a transfer function at a given time: the transfer function must be proper (numerator "
         "degree at most the denominator's)."},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [0, 5], "t": 1}})", "INVALID_INPUT",
         "Step response of a transfer function at a given time: the denominator needs degree 1 or more."},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [0], "den": [1, 1], "t": 1}})", "INVALID_INPUT",
         "Step response of a transfer function at a given time: the numerator must not be zero."},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [0], "den": [0, 0], "t": 1}})", "INVALID_INPUT",
         "Step response of a transfer function at a given time: the denominator must not be zero."},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "t": 1}})",
         "INVALID_INPUT", "Step response of a transfer function at a given time: den needs between 1 and 9 entries."},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 1], "t": 1, "zz": 1}})", "INVALID_INPUT",
         "'zz' is not an input of ctrl_step_response. It takes: num (numerator), den (denominator), t (time in "
         "seconds), A (step size (default 1))."},
    };
    // A zero step size is an ordinary input for this procedure and gives y=0.0, whereas
    // ctrl_first_order_step refuses it. Nine denominator entries, that is order eight, are the
    // most it takes; the row with ten entries pins that bound.
    for (const Case& c : cases) check(c);
}

// The stiff, eighth-order and lightly damped rows sit at or near |pole| t = 40: 1000 * 0.04, 8 * 5
// and 1 * 39. Cancellation or scaling errors would be largest there, so a change to the algorithm
// should be judged by these rows and not by the easy ones. The early eighth-order value is also
// small through cancellation: with poles -1 to -8 and gain 8! = 40320 the response is (1 -
// exp(-t))^8, which at t=0.3 is 0.259182^8 = 2.03627e-5.
TEST(StepResponseOfATransferFunction, HardCasesAgreeWithAHighPrecisionExponential) {
    // Reference values: the exponential of the same augmented matrix at 60
    // digits.
    const Case cases[] = {
        // Stiff: poles -1 and -1000.
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1000], "den": [1, 1001, 1000], "t": 0.04}})", "SOLVED",
         "y=0.0382488096573"},
        // Eighth order, poles -1 .. -8, at the pole limit and early on.
        {R"({"key": "ctrl_step_response", "inputs": {"num": [40320], "den": [1, 36, 546, 4536, 22449, 67284, 118124, 109584, 40320], "t": 5}})",
         "SOLVED", "y=0.947350635016"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [40320], "den": [1, 36, 546, 4536, 22449, 67284, 118124, 109584, 40320], "t": 0.3}})",
         "SOLVED", "y=0.0000203627175036"},
        // Nearly repeated poles -1 and -1 - 1e-8.
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 2.00000001, 1.00000001], "t": 3}})",
         "SOLVED", "y=0.80085172076"},
        // A fourfold pole at -100.
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1e8], "den": [1, 400, 60000, 4000000, 100000000], "t": 0.3}})",
         "SOLVED", "y=0.999999999534"},
        // An unstable triple pole at +1.
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, -3, 3, -1], "t": 13}})", "SOLVED",
         "y=32074969.9206"},
        // The same first-order lag at tiny and huge coefficient scales.
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1e-300], "den": [1e-300, 1e-300], "t": 2}})", "SOLVED",
         "y=0.864664716763"},
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1e10], "den": [1e10, 1e10], "t": 2}})", "SOLVED",
         "y=0.864664716763"},
        // Lightly damped, nearly on the pole limit.
        {R"({"key": "ctrl_step_response", "inputs": {"num": [1], "den": [1, 1e-6, 1], "t": 39}})", "SOLVED",
         "y=0.733361785234"},
        // Slow poles over a long time.
        {R"({"key": "ctrl_step_response", "inputs": {"num": [2, 0], "den": [1, 0.003, 2e-6], "t": 2000}})", "SOLVED",
         "y=234.039288696"},
    };
    // Other rows can be confirmed by hand. The unstable triple pole gives exp(t)(t^2/2 - t + 1) -
    // 1, which at t=13 is 442413.39 * 72.5 - 1, about 32074969.9. The slow pair at -0.001 and
    // -0.002 gives 2000 (exp(-2) - exp(-4)) = 234.039. The two scaling rows must agree with each
    // other, since a common factor of numerator and denominator cancels; with coefficients of
    // 1e-300, a product of two of them would underflow to zero.
    for (const Case& c : cases) check(c);
}

// Here num and den describe the signal Y(s) itself, not a system that is then given a step. For
// den of degree n, y0 is the numerator coefficient of s^(n-1) over the leading one, and dy0 is the
// next numerator coefficient, less den's second coefficient times y0, over the leading one. [3, 1]
// over [2, 1, 1] gives y0 = 3/2 and dy0 = (1 - 1 * 1.5)/2 = -0.25. A missing numerator coefficient
// counts as zero, so [6] over [2, 4] gives 3 and (0 - 4 * 3)/2 = -6.
TEST(InitialAndFinalValueTheorems, ValuesAndRefusals) {
    // Strictly proper is judged after leading zeros are dropped: num=[0, 1, 2] has degree 1, equal
    // to that of [1, 3], and is refused just like [1, 2]. Equal degrees would put an impulse at t
    // = 0, so no plain initial value exists. The final-value rows have no such condition, and
    // s^2/(s+1) is accepted there with the limit 0.
    const Case cases[] = {
        {R"({"key": "ctrl_initial_value_theorem", "inputs": {"num": [2, 3], "den": [1, 5, 6]}})", "SOLVED",
         "y0=2.0 dy0=-7.0"},
        {R"({"key": "ctrl_initial_value_theorem", "inputs": {"num": [4], "den": [1, 2, 4]}})", "SOLVED",
         "y0=0.0 dy0=4.0"},
        {R"({"key": "ctrl_initial_value_theorem", "inputs": {"num": [6], "den": [2, 4]}})", "SOLVED",
         "y0=3.0 dy0=-6.0"},
        {R"({"key": "ctrl_initial_value_theorem", "inputs": {"num": [3, 1], "den": [2, 1, 1]}})", "SOLVED",
         "y0=1.5 dy0=-0.25"},
        {R"({"key": "ctrl_initial_value_theorem", "inputs": {"num": [1, 0], "den": [1, 0, 1]}})", "SOLVED",
         "y0=1.0 dy0=0.0"},
        {R"({"key": "ctrl_initial_value_theorem", "inputs": {"num": [1], "den": [1, 0, 0, 0]}})", "SOLVED",
         "y0=0.0 dy0=0.0"},
        {R"({"key": "ctrl_initial_value_theorem", "inputs": {"num": [1, 2], "den": [1, 3]}})", "INVALID_INPUT",
         "Initial value theorem (value and slope at t = 0+): the transfer function must be strictly proper "
         "(numerator degree below the denominator's)."},
        {R"({"key": "ctrl_initial_value_theorem", "inputs": {"num": [0, 1, 2], "den": [1, 3]}})", "INVALID_INPUT",
         "Initial value theorem (value and slope at t = 0+): the transfer function must be strictly proper "
         "(numerator degree below the denominator's)."},
        {R"({"key": "ctrl_initial_value_theorem", "inputs": {"num": [1e300], "den": [1e-300, 1]}})", "INVALID_INPUT",
         "Initial value theorem (value and slope at t = 0+): the result is beyond the floating-point range for these "
         "inputs."},

        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [10], "den": [1, 3, 2, 0]}})", "SOLVED",
         "final_value=5.0"},
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [1, 2], "den": [1, 4, 3]}})", "SOLVED",
         "final_value=0.0"},
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [2, 6], "den": [4, 8, 0]}})", "SOLVED",
         "final_value=0.75"},
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [1], "den": [1, 0]}})", "SOLVED", "final_value=1.0"},
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [1, 0], "den": [1, 0, 0]}})", "SOLVED",
         "final_value=1.0"},
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [1, 0], "den": [1, 1, 0]}})", "SOLVED",
         "final_value=0.0"},
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [1, 0, 0], "den": [1, 1]}})", "SOLVED",
         "final_value=0.0"},
        // Poles at -1e-13 +/- j: stable, though rounded roots put them on the
        // imaginary axis; the exact test keeps the theorem applicable, and
        // their mirror image is refused.
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [1], "den": [1, 2e-13, 1, 0]}})", "SOLVED",
         "final_value=1.0"},
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [1], "den": [1, -2e-13, 1, 0]}})", "INVALID_INPUT",
         "Final value theorem: s Y(s) has a pole in the right half plane or on the imaginary axis: the final value "
         "theorem does not apply."},
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [1], "den": [1, 0, 0]}})", "INVALID_INPUT",
         "Final value theorem: Y(s) has a repeated pole at the origin: y(t) grows without bound."},
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [1], "den": [1, -1, 0]}})", "INVALID_INPUT",
         "Final value theorem: s Y(s) has a pole in the right half plane or on the imaginary axis: the final value "
         "theorem does not apply."},
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [1], "den": [1, 0, 1, 0]}})", "INVALID_INPUT",
         "Final value theorem: s Y(s) has a pole in the right half plane or on the imaginary axis: the final value "
         "theorem does not apply."},
        // Only factors s cancel: s - 1 still counts as a pole.
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [1, -1], "den": [1, 0, -1]}})", "INVALID_INPUT",
         "Final value theorem: s Y(s) has a pole in the right half plane or on the imaginary axis: the final value "
         "theorem does not apply."},
        {R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [10]}})", "NEEDS_INPUT",
         "ctrl_final_value_theorem needs den (denominator of Y(s)). Example: solve('ctrl_final_value_theorem', "
         "num=[10], den=[1, 3, 2, 0])."},
    };
    // The final value is s Y(s) at s = 0 once common factors s are cancelled. 10 over [1, 3, 2, 0]
    // loses its one s and leaves 10/2 = 5; with no pole at the origin a factor s remains and the
    // result is 0. A numerator zero at the origin can pay for a second pole there: s/s^2 is 1/s,
    // whose final value is 1, while 1/s^2 is refused with its own message about unbounded growth.
    for (const Case& c : cases) check(c);
}

// The system type is the number of poles at the origin, and K_static is the last numerator
// coefficient over the last nonzero denominator coefficient. A step on type 0 gives A/(1 +
// K_static): 10 over [1, 3, 2] has K_static = 5 and ess = 1/6. A ramp on type 1 and a parabola on
// type 2 give A/K_static, as in 2/2.5 = 0.8 and 1/0.1 = 10. A type above the one the input needs
// gives zero, and a type below it is refused.
TEST(ErrorConstants, ValuesAndRefusals) {
    // Stability is judged on D + N, the unity-feedback characteristic polynomial, and not on G's
    // own poles. 1/(s-1) gives D + N = s, a pole at the origin, which is refused. 2 over [1, 3, 2,
    // 0, 0] gives s^4 + 3s^3 + 2s^2 + 2, whose missing s term already rules out stability. s over
    // [1, 2, 1] gives the stable s^2 + 3s + 1, so that request gets as far as the refusal for a
    // zero at the origin.
    const Case cases[] = {
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [10], "den": [1, 3, 2], "input": "step"}})", "SOLVED",
         "system_type=0 K_static=5.0 ess=0.166666666667"},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [4], "den": [1, 2, 1], "input": "step"}})", "SOLVED",
         "system_type=0 K_static=4.0 ess=0.2"},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [10], "den": [1, 5, 4, 0], "input": "ramp", "A": 2}})",
         "SOLVED", "system_type=1 K_static=2.5 ess=0.8"},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [10], "den": [1, 5, 4, 0], "input": "step"}})", "SOLVED",
         "system_type=1 K_static=2.5 ess=0.0"},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [10], "den": [1, 1, 0], "input": "ramp", "A": 3}})",
         "SOLVED", "system_type=1 K_static=10.0 ess=0.3"},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [1], "den": [1, 0], "input": "ramp"}})", "SOLVED",
         "system_type=1 K_static=1.0 ess=1.0"},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [1, 1], "den": [1, 10, 0, 0], "input": "parabola"}})",
         "SOLVED", "system_type=2 K_static=0.1 ess=10.0"},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [1, 1], "den": [1, 10, 0, 0], "input": "ramp"}})",
         "SOLVED", "system_type=2 K_static=0.1 ess=0.0"},
        // D + N = [0, 7]: the constant 7 counts as stable.
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [-1, 5], "den": [1, 2], "input": "step"}})", "SOLVED",
         "system_type=0 K_static=2.5 ess=0.285714285714"},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [10], "den": [1, 3, 2], "input": "step", "A": 0}})",
         "SOLVED", "system_type=0 K_static=5.0 ess=0.0"},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [1], "den": [1, 0], "input": "parabola"}})",
         "INVALID_INPUT",
         "System type, static error constant and steady-state error: the steady-state error grows without bound (the "
         "system type is below the input's order)."},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [10], "den": [1, 3, 2], "input": "ramp"}})",
         "INVALID_INPUT",
         "System type, static error constant and steady-state error: the steady-state error grows without bound (the "
         "system type is below the input's order)."},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [1, 0], "den": [1, 2, 1], "input": "step"}})",
         "INVALID_INPUT", "System type, static error constant and steady-state error: G(s) has a zero at the origin."},
        // A zero and a pole at the origin: the closed-loop test comes first.
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [1, 0], "den": [1, 1, 0], "input": "parabola"}})",
         "INVALID_INPUT",
         "System type, static error constant and steady-state error: the closed loop is not stable: there is no "
         "steady-state error."},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [2], "den": [1, 3, 2, 0, 0], "input": "parabola"}})",
         "INVALID_INPUT",
         "System type, static error constant and steady-state error: the closed loop is not stable: there is no "
         "steady-state error."},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [1], "den": [1, -1], "input": "step"}})", "INVALID_INPUT",
         "System type, static error constant and steady-state error: the closed loop is not stable: there is no "
         "steady-state error."},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [1, 2, 3], "den": [1, 1], "input": "step"}})",
         "INVALID_INPUT",
         "System type, static error constant and steady-state error: the transfer function must be proper (numerator "
         "degree at most the denominator's)."},
        // The engine matches the choice before the procedure sees it.
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [10], "den": [1, 3, 2], "input": "impulse"}})",
         "INVALID_INPUT", "input: one of step, ramp, parabola; got 'impulse'."},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [10], "den": [1, 3, 2]}})", "NEEDS_INPUT",
         "ctrl_error_constants needs input (test input). Example: solve('ctrl_error_constants', num=[10], den=[1, 3, "
         "2], input='step')."},
    };
    // The refusal of 1/s with a parabola is about the input alone: its closed loop s + 1 is
    // stable, but type 1 is below the type 2 that a parabola needs. A = 0 is accepted and gives
    // ess=0.0.
    for (const Case& c : cases) check(c);
}

// The comparison is case-sensitive inside the procedure, so "Step" is refused although "step" is
// valid. A request with a word outside the list is stopped earlier with the engine's own text,
// "input: one of step, ramp, parabola; got 'impulse'.", and so cannot show the procedure's
// message.
TEST(ErrorConstants, TheProcedureComparesTheInputTextExactly) {
    // The braces give a list with the single coefficient 10, not ten entries: with vector<double>
    // the initializer-list constructor is chosen over the size one. The numerator is therefore the
    // constant 10.
    const kz::PyValue num = floats({10});
    const kz::PyValue den = floats({1, 3, 2});
    EXPECT_EQ(direct_refusal("ctrl_error_constants", {num, den, kz::new_str("Step"), F(1.0)}),
              "input must be step, ramp or parabola");
    // Tested after A and before the closed loop.
    EXPECT_EQ(direct_refusal("ctrl_error_constants", {num, floats({1, -1}), kz::new_str("impulse"), F(1.0)}),
              "input must be step, ramp or parabola");
    // Both A and the input text are invalid here, and the message names A, which fixes A's
    // finiteness test as the earlier one. JSON has no literal for infinity, so the value is passed
    // directly.
    EXPECT_EQ(direct_refusal("ctrl_error_constants", {num, den, kz::new_str("impulse"), F(INFINITY)}),
              "A must be a finite number");
}

// This reads the default out of the procedure table instead of solving a request, because a result
// computed with int 1 could look the same as one computed with 1.0.
TEST(TimeResponseBindings, OptionalStepSizesDefaultToTheFloatOne) {
    // Both runs of the checked call must receive the same value, the float
    // 1.0 and not the int 1, when the request leaves A out.
    for (const char* key : {"ctrl_first_order_step", "ctrl_fopdt_step", "ctrl_identify_second_order",
                            "ctrl_error_constants", "ctrl_step_response"}) {
        const ctrl::ProcedureRow* row = ctrl::find_procedure_row(key);
        // The pointers are asserted, not merely expected, because the lines after them dereference
        // them. A failed assertion ends the whole test, so keys later in the list are then not
        // looked at; the streamed key tells which one stopped it.
        ASSERT_NE(row, nullptr) << key;
        // A is taken to be the last declared input of these five procedures. The direct calls
        // above rely on the same position when they pass F(1.0) as the fourth argument, so an
        // input added after A would break both.
        const ctrl::ProcedureInput& last = row->inputs.back();
        EXPECT_STREQ(last.symbol, "A") << key;
        ASSERT_TRUE(last.default_value) << key;
        const kz::PyValue v = last.default_value->value();
        // The kind is tested first and && stops there on a mismatch, so as_float() is only called
        // on a Float. Comparing the number alone would not be enough, since an int 1 equals 1.0 in
        // value.
        EXPECT_TRUE(v.is(kz::Kind::Float) && v.as_float() == 1.0) << key;
    }
}

}  // namespace

// Numbers in typed questions that are no value of the asked capability's
// inputs: values of the same situation the result does not take, a settling
// band the capability fixes, a formula named as an estimate, a capital
// symbol followed by its value, and the time a response is asked at.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"
#include "reading_helpers.h"

namespace {

using kz::json::Value;

using ctrl_test::Answered;
using ctrl_test::ask;
using ctrl_test::expect_answered;
using ctrl_test::text;

// The question is not answered by `capability` (left unanswered or read as
// incomplete).
void expect_not_answered_by(const char* question, const char* capability) {
    const Value r = ask(question);
    EXPECT_FALSE(text(r, "outcome") == "SOLVED" && text(r, "capability") == capability)
        << question << ": " << text(r, "message");
}

// The record says exactly one value is read and not used: `text`.
void expect_one_unused(const Value& record, const std::string& text) {
    const Value* unused = record.find("unused");
    ASSERT_TRUE(unused && unused->is_array() && unused->items().size() == 1u) << text;
    EXPECT_EQ(unused->items()[0].as_string(), text);
}

TEST(StatedValues, AValueOfTheSituationTheResultDoesNotTakeIsSaidUnused) {
    const Answered cases[] = {
        {"ζ=0.7, ω_n=5: percent overshoot?", "ctrl_percent_overshoot", R"({"zeta":0.7})", "PO"},
        {"zeta = 0.4, wn = 10 rad/s. What is the percent overshoot?", "ctrl_percent_overshoot", R"({"zeta":0.4})",
         "PO"},
        {"with zeta 0.6 and omega_n = 3 rad/s find the overshoot", "ctrl_percent_overshoot", R"({"zeta":0.6})", "PO"},
    };
    for (const Answered& c : cases) expect_answered(c);
    EXPECT_EQ(text(ask("zeta = 0.4, wn = 10 rad/s. What is the percent overshoot?"), "message"),
              "Percent overshoot from the damping ratio. Not used by this result: wn = 10 rad/s.");
    const Value record = ask("zeta = 0.4, wn = 10 rad/s. What is the percent overshoot?");
    expect_one_unused(record, "wn = 10 rad/s");
    // A result that takes the value uses it; a value no related capability
    // takes, or one beside a capability whose name does not say what its
    // result is found from (a dead time beside a first-order lag), blocks.
    expect_answered({"ζ = 0.5, ωn = 4: peak time?", "ctrl_peak_time", R"({"zeta":0.5,"wn":4.0})", "Tp"});
    EXPECT_EQ(text(ask("ζ = 0.5, ωn = 4: peak time?"), "message"), "Peak time of a second-order step response.");
    for (const char* q : {"OS = 10%, wn = 4: damping ratio?", "zeta = 0.5, q = 3: percent overshoot?",
                          "K = 2, tau = 3, theta = 1: rise time", "zeta = 0.5, wn = 4, PO = 16: peak time?"})
        EXPECT_EQ(text(ask(q), "outcome"), "NEEDS_INPUT") << q;
}

TEST(StatedValues, SecondBeforeOrderIsTheSystemsOrderNoUnit) {
    // "wn=5 second order": "second" before "order" is the ordinal of the
    // system's order, so the number before it is no time.
    const Answered answered[] = {
        {"zeta = 0.6, wn = 3 second-order system: peak time?", "ctrl_peak_time", R"({"zeta":0.6,"wn":3.0})", "Tp"},
        {"peak time for zeta 0.5 and wn 4 second order", "ctrl_peak_time", R"({"zeta":0.5,"wn":4.0})", "Tp"},
        {"zeta 0.4 wn 5 second order step response at t = 0.5 s", "ctrl_second_order_step",
         R"({"zeta":0.4,"wn":5.0,"t":0.5})", "null"},
        // A time in seconds stays a time.
        {"first-order lag 1/(2s+1): output 5 second after a unit step", "ctrl_first_order_step",
         R"({"K":1.0,"tau":2.0,"t":5.0,"A":1.0})", "null"},
    };
    for (const Answered& c : answered) expect_answered(c);
    // Nor is the number a time of another reading: wn keeps its value.
    for (const char* q : {"zeta=0.4 wn=5 second order step response", "zeta 0.4 wn 5 second order step response"}) {
        const kz::Reading r = ctrl_test::read("ctrl_second_order_step", q);
        EXPECT_EQ(ctrl_test::placed_text(r), "zeta=0.4 wn=5.0") << q;
    }
}

TEST(StatedValues, ADottedNumberOfADocumentsPartIsNoValue) {
    // "section 3.4", "eq. 7.2", "Exercise 2.1", "Rev 4.1": a part of a
    // document named by its dotted number is named, not measured.
    const Answered answered[] = {
        {"From section 3.4: zeta = 0.5, wn = 2 rad/s. Peak time?", "ctrl_peak_time", R"({"zeta":0.5,"wn":2.0})", "Tp"},
        {"Per eq. 7.2, G(s) = 1/(s+3). DC gain?", "ctrl_dc_gain", R"({"num":[1.0],"den":[1.0,3.0]})", "dc_gain"},
        {"Exercise 2.1: find the poles of (s+1)/(s^2+5s+6).", "ctrl_poles_zeros",
         R"({"num":[1.0,1.0],"den":[1.0,5.0,6.0]})", "poles"},
        {"In section 5.2 the plant is 1/(s+2). What is the magnitude at 3 rad/s?", "ctrl_bode_point",
         R"({"num":[1.0],"den":[1.0,2.0],"w":3.0})", "magnitude"},
        {"Rev 4.1 controller: Kp = 1.2, Ki = 0.6, Kd = 0.1. Ti of the standard form?", "ctrl_pid_parallel_to_standard",
         R"({"Kp":1.2,"Ki":0.6,"Kd":0.1})", "Ti"},
    };
    for (const Answered& c : answered) expect_answered(c);
    // A dotted number after a word that names no part of a document, or
    // with its unit, stays a value.
    expect_not_answered_by("A step test 2.5 V: first-order K = 2, tau = 3 s, output at t = 1 s?",
                           "ctrl_first_order_step");
}

TEST(StatedValues, ASettlingBandTheCapabilityFixesIsRead) {
    const Answered cases[] = {
        {"%OS = 15, Ts = 0.8 s (2%): desired wn", "ctrl_specs_to_poles", R"({"OS":0.15,"Ts":0.8})", "wn"},
        {"OS 5 %, settling time 0.5 s (2 percent criterion): desired wn", "ctrl_specs_to_poles",
         R"({"OS":0.05,"Ts":0.5})", "wn"},
        {"desired closed-loop poles for 20% overshoot and a 1.5 s settling time, 2% band: natural frequency",
         "ctrl_specs_to_poles", R"({"OS":0.2,"Ts":1.5})", "wn"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // Another band than the capability's changes the answer.
    for (const char* q : {"%OS = 15, Ts = 0.8 s (5%): desired wn",
                          "desired poles for 20% overshoot and a 1.5 s settling time, 5% band: natural frequency"})
        EXPECT_EQ(text(ask(q), "outcome"), "NEEDS_INPUT") << q;
}

TEST(StatedValues, AFormulaNamedAsAnEstimateHoldsNoValues) {
    const Answered cases[] = {
        {"What is the actual settling time (2% band) of the step response for ζ = 0.35 and ωn = 6 rad/s, not the "
         "4/(ζωn) estimate?",
         "ctrl_true_settling_time", R"({"zeta":0.35,"wn":6.0,"band":0.02})", "Ts"},
        {"exact settling time for zeta = 0.3 and wn = 5 rad/s, not the 4/(zeta wn) approximation",
         "ctrl_true_settling_time", R"({"zeta":0.3,"wn":5.0})", "Ts"},
        {"zeta = 0.3, wn = 5: settling time by the 4/(zeta*wn) rule", "ctrl_settling_time", R"({"zeta":0.3,"wn":5.0})",
         "Ts"},
        {"exact 2% setlling time (not the 4/zeta wn thing) zeta 0.45 wn 5", "ctrl_true_settling_time",
         R"({"zeta":0.45,"wn":5.0,"band":0.02})", "Ts"},
        {"zeta 0.3, wn 5: settling time by the 4/zeta wn shortcut", "ctrl_settling_time", R"({"zeta":0.3,"wn":5.0})",
         "Ts"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // The estimate the question turns away from is not the answer.
    expect_not_answered_by("zeta = 0.3, wn = 5: settling time, not the 4/(zeta*wn) rule", "ctrl_settling_time");
    expect_not_answered_by(
        "The 4/(ζωn) rule is too rough for me. With ζ = 0.4 and ωn = 12 rad/s, what's the actual time after which "
        "the step response stays inside a 5% band?",
        "ctrl_settling_time");
    expect_not_answered_by("instead of the 4/(zeta wn) estimate, the settling time for zeta = 0.2, wn = 3",
                           "ctrl_settling_time");
    expect_not_answered_by("settling time for zeta = 0.3 and wn = 5, not the 4/zeta wn thing", "ctrl_settling_time");
    // Two symbols after the slash with no noun after them are no named formula.
    expect_not_answered_by("settling time with 4/zeta wn for zeta 0.3 wn 5, not exact", "ctrl_true_settling_time");
}

TEST(StatedValues, AClauseThatSaysItsValuesAreNotNeededIsLeftOut) {
    const Answered fire[] = {
        {"The overshoot is 23 %. The rise time of 40 ms is not needed. What damping ratio gives that overshoot?",
         "ctrl_damping_from_overshoot", R"({"OS":0.23})", "zeta"},
        {"The scope shows 23 % overshoot. Someone measured the rise time as 40 ms, but that's not needed here. "
         "What damping ratio does that overshoot correspond to?",
         "ctrl_damping_from_overshoot", R"({"OS":0.23})", "zeta"},
        {"zeta = 0.4 (the 10 ms delay is irrelevant). What is the percent overshoot?", "ctrl_percent_overshoot",
         R"({"zeta":0.4})", "PO"},
        {"The plant gain was 5 at the last test, for reference only. Percent overshoot for zeta = 0.6?",
         "ctrl_percent_overshoot", R"({"zeta":0.6})", "PO"},
        {"The rise time (40 ms) is not required. Damping ratio for 10 % overshoot?", "ctrl_damping_from_overshoot",
         R"({"OS":0.1})", "zeta"},
        {"T(s) = 40/(s^2 + 7s + 40). (The open loop was 40/(s(s+7)), just for background.) What is the -3 dB "
         "bandwidth of T(s)?",
         "ctrl_bandwidth", R"({"num":[40.0],"den":[1.0,7.0,40.0]})", "wb"},
        {"What is the percent overshoot for zeta = 0.4? wn = 10 rad/s is irrelevant.", "ctrl_percent_overshoot",
         R"({"zeta":0.4})", "PO"},
    };
    for (const Answered& c : fire) expect_answered(c);
    // A clause that asks, one that is the whole question, an aside inside a
    // sentence and one that holds no number stay; a value the question needs that is said to be
    // background is gone, so the question stops instead of guessing.
    for (const char* q : {
             "The overshoot of 23 % is not needed here. What damping ratio does it correspond to?",
             "T(s) = 40/(s^2 + 7s + 40), just for background. What is the -3 dB bandwidth?",
             "wn = 10 rad/s is not needed, find the percent overshoot for zeta = 0.4",
             "percent overshoot, zeta 0.4, wn 10 not needed",
             "zeta 0.6 (wn 3 rad/s, not needed) - percent overshoot?",
         })
        EXPECT_NE(text(ask(q), "outcome"), "SOLVED") << q;
    // "for reference" without "only" and a clause without a number are
    // read as before.
    expect_answered({"For reference, the overshoot is 10 %. Damping ratio?", "ctrl_damping_from_overshoot",
                     R"({"OS":0.1})", "zeta"});
    EXPECT_NE(text(ask("Rise time 40 ms (not required). Damping ratio for 10 % overshoot?"), "outcome"), "SOLVED");
}

TEST(StatedValues, ACapitalSymbolInAListTakesTheNumberAfterIt) {
    const Answered cases[] = {
        {"Ziegler-Nichols reaction curve K 2, L 1.5, T 10 and PID: Kp", "ctrl_zn_reaction",
         R"({"K":2.0,"L":1.5,"T":10.0,"controller":"PID"})", "Kp"},
        {"first order lag K 3, tau 2 s: rise time", "ctrl_first_order_specs", R"({"K":3.0,"tau":2.0})", "rise_time"},
        {"FOPDT K 1.4, tau 15s, theta 4s, unit step at t=0 - where's y at 25s", "ctrl_fopdt_step",
         R"({"K":1.4,"tau":15.0,"theta":4.0,"t":25.0,"A":1.0})", "y"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

TEST(StatedValues, ATimeAfterTheResponsesNameIsTheTimeItIsAskedAt) {
    const Answered cases[] = {
        {"second-order system zeta = 0.5, wn = 2: step response y at 1.5 s", "ctrl_second_order_step",
         R"({"zeta":0.5,"wn":2.0,"t":1.5})", "y"},
        {"first-order lag with K = 2 and tau = 3 s: what is the output at 4 s after a unit step?",
         "ctrl_first_order_step", R"({"K":2.0,"tau":3.0,"t":4.0,"A":1.0})", "y"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A step applied at a time starts the input; it is not the time asked.
    EXPECT_EQ(text(ask("K = 2, tau = 3 s, a step applied at 4 s: output?"), "outcome"), "NEEDS_INPUT");
}

TEST(StatedValues, TheVerbsOfAMeasuredResponseAreNoAskedWords) {
    // "settles at" and "peaks at" say which value is which; they do not ask
    // for a settling time or a peak time.
    const Answered cases[] = {
        {"estimate wn from a step response that peaks at 1.25 at t = 0.8 s and settles at 1.0",
         "ctrl_identify_second_order", R"({"y_peak":1.25,"y_final":1.0,"t_peak":0.8})", "wn"},
        {"step test: settles at 2 and peaks at 2.6 at t = 1.5 s, find zeta", "ctrl_identify_second_order",
         R"({"y_peak":2.6,"y_final":2.0,"t_peak":1.5})", "zeta"},
        {"2V step in, output settles at 5.0 and peaks 6.1 at 0.25s - wn for a 2nd order fit?",
         "ctrl_identify_second_order", R"({"y_peak":6.1,"y_final":5.0,"t_peak":0.25,"A":2.0})", "wn"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A settled value is no value of a settling time.
    expect_not_answered_by("the loop settles at 2.5 after a step; settling time for zeta 0.5 and wn 2?",
                           "ctrl_true_settling_time");
}

TEST(StatedValues, AConstantGivenToTheFeedbackPathsLetterIsThatTransferFunction) {
    const Answered cases[] = {
        {"cl tf of 20/(s(s+4)) with sensor gain H=0.5, neg fb - den?", "ctrl_feedback_connection",
         R"({"num_g":[20.0],"den_g":[1.0,4.0,0.0],"num_h":[0.5],"den_h":[1.0],"sign":"negative"})", "den"},
        {"G = 8/(s+2) in a loop with H = 2, neg. feedback: closed-loop numerator?", "ctrl_feedback_connection",
         R"({"num_g":[8.0],"den_g":[1.0,2.0],"num_h":[2.0],"den_h":[1.0],"sign":"negative"})", "num"},
        {"The loop G = 4/(s+1) with H = 0.25 in the feedback path: closed-loop den?", "ctrl_feedback_connection",
         R"({"num_g":[4.0],"den_g":[1.0,1.0],"num_h":[0.25],"den_h":[1.0]})", "den"},
        {"G = 8/(s+2) in a loop with H = 2, positive feedback: closed-loop numerator?", "ctrl_feedback_connection",
         R"({"num_g":[8.0],"den_g":[1.0,2.0],"num_h":[2.0],"den_h":[1.0],"sign":"positive"})", "num"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A gain no input pair is named by stays unread: K is not the feedback
    // path.
    expect_not_answered_by("G = 8/(s+2), K = 3, closed loop den?", "ctrl_feedback_connection");
    // A value given to the variable is a root, no constant numerator.
    for (const char* q : {"open-loop poles at s = 0, -2, -6 and a zero at s = -1: centroid of the asymptotes?",
                          "poles at s = 0 and s = -4, zeros at s = -1 ± j2: angle of arrival at the upper zero"}) {
        const std::string inputs = text(ask(q), "inputs");
        EXPECT_EQ(inputs.find("\"num\":[0.0]"), std::string::npos) << q << ": " << inputs;
    }
}

TEST(StatedValues, AControllerAndItsPlantWrittenApartMakeTheLoop) {
    const Answered cases[] = {
        {"Plant P(s) = 1/(s(s+4)), C(s) = 12, unity feedback. Steady-state error to a unit ramp?",
         "ctrl_error_constants", R"({"num":[12.0],"den":[1.0,4.0,0.0],"input":"ramp","A":1.0})", "ess"},
        {"G(s) = 10/(s(s+2)) with controller C(s) = (s+1)/(s+5). Phase margin?", "ctrl_stability_margins",
         R"({"num":[10.0,10.0],"den":[1.0,7.0,10.0,0.0]})", "pm_deg"},
        {"Gp(s) = 5/((s+1)(s+3)), Gc(s) = 2, find the phase margin of the loop", "ctrl_stability_margins",
         R"({"num":[10.0],"den":[1.0,4.0,3.0]})", "pm_deg"},
        {"controller C(s) = 4 and plant P(s) = 2/(s^2 + 3s + 2) with unity feedback: closed-loop denominator?",
         "ctrl_feedback_connection", R"({"num_g":[8.0],"den_g":[1.0,3.0,2.0],"num_h":[1.0],"den_h":[1.0]})", "den"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // The closed loop named by its signals, "Y/R" or "C(s)/R(s)", asks
    // nothing of its own; "X/U" of a state stays a transfer function the
    // capability does not give.
    for (const char* q : {"Plant P(s) = 4/(s^2 + 3s) in a unity negative feedback loop. Give me the denominator of the "
                          "closed-loop transfer function Y/R.",
                          "G(s) = 4/(s^2 + 3s) with unity negative feedback: denominator of C(s)/R(s)?"})
        expect_answered(
            {q, "ctrl_feedback_connection", R"({"num_g":[4.0],"den_g":[1.0,3.0,0.0],"sign":"negative"})", "den"});
    EXPECT_NE(text(ask("x1' = -x1 + u, x2' = x1 - 4x2, y = x2: denominator of X/U"), "outcome"), "SOLVED");
    // The controller is never the feedback path, and a loop whose feedback
    // path is not said stays unread.
    for (const char* q : {"Plant P(s) = 1/(s(s+4)), C(s) = 12. Closed-loop denominator?",
                          "G(s) = 10/(s+1), C(s) = 2 and H(s) = 1/(s+3): closed-loop numerator?"}) {
        const Value r = ask(q);
        EXPECT_FALSE(text(r, "outcome") == "SOLVED" && text(r, "inputs").find("\"num_h\":[12.0]") != std::string::npos)
            << q << ": " << text(r, "inputs");
        EXPECT_FALSE(text(r, "outcome") == "SOLVED" && text(r, "inputs").find("\"num_h\":[2.0]") != std::string::npos)
            << q << ": " << text(r, "inputs");
    }
}

TEST(StatedValues, APrecisionAskedAndANumberAfterHashAreNoValues) {
    const Answered cases[] = {
        {"For ζ = 0.25, what's the percent overshoot, to 2 decimals?", "ctrl_percent_overshoot", R"({"zeta":0.25})",
         "PO"},
        {"zeta 0.5, wn 4: peak time to 3 d.p.?", "ctrl_peak_time", R"({"zeta":0.5,"wn":4.0})", "Tp"},
        {"zeta 0.5, wn 4: what is the peak time to 4 significant figures?", "ctrl_peak_time",
         R"({"zeta":0.5,"wn":4.0})", "Tp"},
        {"Hey team, ticket #4411: first-order process K = 2, tau = 5 s. What's its 2 % settling time?",
         "ctrl_first_order_specs", R"({"K":2.0,"tau":5.0})", "settling_time_2"},
        // "no." before a number or after a part or model is the number of a
        // thing: no value and no negation.
        {"Sensor model no. 7731: time constant 0.2 s, gain 1. What is its 2 % settling time?", "ctrl_first_order_specs",
         R"({"K":1.0,"tau":0.2})", "settling_time_2"},
        {"Item No. 12: first-order lag K = 2, tau = 0.5 s. Time constant?", "ctrl_first_order_specs",
         R"({"K":2.0,"tau":0.5})", "time_constant"},
        {"Drive part no. AB-220: G(s) = 3/(s + 4). What is its DC gain?", "ctrl_dc_gain",
         R"({"num":[3.0],"den":[1.0,4.0]})", "dc_gain"},
        // A ticket, job or work order named by its number, of any size.
        {"Hey, quick one from ticket 4471: the loop L(s) = 20/(s(s+2)(s+5)), what's the gain margin in dB?",
         "ctrl_stability_margins", R"({"num":[20.0],"den":[1.0,7.0,10.0,0.0]})", "gm_db"},
        {"Job 10233: first-order plant K = 2, tau = 5 s, 2% settling time?", "ctrl_first_order_specs",
         R"({"K":2.0,"tau":5.0})", "settling_time_2"},
        {"work order 5512 - zeta 0.5, wn 4, peak time?", "ctrl_peak_time", R"({"zeta":0.5,"wn":4.0})", "Tp"},
        // Versions, runs, part numbers, counts, years and the equipment's
        // own quantities around the system's values.
        {"Firmware rev 3.2 of the filter board (8 channels, 48 kHz clock) implements G(z) = (0.1z + 0.05)/(z^2 - "
         "1.1z + 0.3). What is its DC gain?",
         "ctrl_discrete_dc_gain", R"({"num":[0.1,0.05],"den":[1.0,-1.1,0.3]})", "dc_gain"},
        {"The sensor (model PT-100, bought in 2021, 4 of them installed, rated accuracy +/-0.5 degC) behaves like "
         "K/(tau s + 1) with K = 2 and tau = 4 s. What is its 2 % settling time?",
         "ctrl_first_order_specs", R"({"K":2.0,"tau":4.0})", "settling_time_2"},
        {"Test run 12 (supply 24 V, 3 of them, installed 2015): zeta 0.5, wn 4, peak time?", "ctrl_peak_time",
         R"({"zeta":0.5,"wn":4.0})", "Tp"},
        {"Our 40 m belt conveyor has G(s) = 5/(s+2). What is its DC gain?", "ctrl_dc_gain",
         R"({"num":[5.0],"den":[1.0,2.0]})", "dc_gain"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A value after "to" stays a value.
    expect_answered({"first order K = 2, tau = 5 s, step response at t = 3 s with the step size set to 2",
                     "ctrl_first_order_step", R"({"K":2.0,"tau":5.0,"t":3.0,"A":2.0})", "y"});
}

TEST(StatedValues, ASentenceThatOnlySaysHowToWriteTheAnswerAsksNothing) {
    const Answered cases[] = {
        {"What is the bandwidth of 10/(s+10)? Give it in rad/s.", "ctrl_bandwidth",
         R"({"num":[10.0],"den":[1.0,10.0]})", "wb"},
        {"Find the peak time for zeta 0.5 and wn 4. Please give the answer in seconds.", "ctrl_peak_time",
         R"({"zeta":0.5,"wn":4.0})", "Tp"},
        {"What is the phase margin of 10/(s(s+1))? Express your answer in degrees, rounded to 2 decimals.",
         "ctrl_stability_margins", R"({"num":[10.0],"den":[1.0,1.0,0.0]})", "pm_deg"},
        {"Settling time for zeta 0.5, wn 4? State it in seconds please.", "ctrl_settling_time",
         R"({"zeta":0.5,"wn":4.0})", "Ts"},
        {"zeta 0.5, wn 4: peak time. Round to 3 decimals.", "ctrl_peak_time", R"({"zeta":0.5,"wn":4.0})", "Tp"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // The unit asked goes with the question, as if written in it: a result
    // that comes in another unit is not shown as if it were in that one.
    for (const char* q : {"What is the bandwidth of 10/(s+10)? Express it in Hz.",
                          "Find the peak time for zeta 0.5 and wn 4. Give it in ms."}) {
        const Value r = ask(q);
        EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT") << q;
        EXPECT_NE(text(r, "message").find("but it comes in"), std::string::npos) << q << ": " << text(r, "message");
    }
    // A sentence that asks for something of its own is a question.
    expect_answered({"A = [0 1; -2 -3]. Give the eigenvalues.", "ctrl_ss_eigenvalues",
                     R"({"A":[[0.0,1.0],[-2.0,-3.0]]})", "eigenvalues"});
}

TEST(StatedValues, ALoopsCharacteristicEquationByItsNamesHasNoValues) {
    const Answered cases[] = {
        {"Consider G(s) = (s+3)/(s(s^2+2s+5)) in a loop 1 + K G(s) = 0. Determine the angle of departure from the "
         "pole with positive imaginary part.",
         "ctrl_departure_angle", R"({"num":[1.0,3.0],"den":[1.0,2.0,5.0,0.0]})", "departure_deg"},
        {"For 1 + KG(s) = 0 with G(s) = 1/(s(s+2)(s+4)), where does the root locus break away?",
         "ctrl_breakaway_points", R"({"num":[1.0],"den":[1.0,6.0,8.0,0.0]})", "points"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A loop of two functions is no one transfer function of its own.
    EXPECT_EQ(text(ask("1+KG(s)H(s)=0, G(s) = 1/(s(s+2)), H(s) = 1/(s+4): breakaway point"), "outcome"), "NEEDS_INPUT");
}

TEST(StatedValues, TheSlopeOfARampIsTheInputsSize) {
    const Answered cases[] = {
        {"Unity feedback, open loop 20/(s(s+4)), and the reference is a ramp of slope 4. What is the steady-state "
         "error?",
         "ctrl_error_constants", R"({"num":[20.0],"den":[1.0,4.0,0.0],"input":"ramp","A":4.0})", "ess"},
        {"steady-state error of G = 50/(s(s+10)) to a ramp input with a slope of 0.5", "ctrl_error_constants",
         R"({"num":[50.0],"den":[1.0,10.0,0.0],"input":"ramp","A":0.5})", "ess"},
        {"ramp, slope = 2, G(s) = 10/(s(s+2)); ess?", "ctrl_error_constants",
         R"({"num":[10.0],"den":[1.0,2.0,0.0],"input":"ramp","A":2.0})", "ess"},
        {"error constants: G = 4/(s(s+4)), a ramp with slope 0.2 rad/s as the input. steady-state error?",
         "ctrl_error_constants", R"({"num":[4.0],"den":[1.0,4.0,0.0],"input":"ramp","A":0.2})", "ess"},
        // Its rate, or the rate a verb of ramping gives per unit of time.
        {"unity feedback with G(s) = 20/(s(s+4)); the reference is a ramp of constant rate 2 units/s. Steady-state "
         "error?",
         "ctrl_error_constants", R"({"num":[20.0],"den":[1.0,4.0,0.0],"input":"ramp","A":2.0})", "ess"},
        {"G(s) = 10(s+1)/(s(s+5)), unity feedback, input ramps at 3 rad/s: steady-state error", "ctrl_error_constants",
         R"({"num":[10.0,10.0],"den":[1.0,5.0,0.0],"input":"ramp","A":3.0})", "ess"},
        // A unit test input is one of size 1; a test input not called a unit
        // one leaves its size to the default.
        {"unity feedback around G(s) = 50(s + 3)/(s(s + 5)(s + 10)): what steady-state error for a unit ramp input?",
         "ctrl_error_constants", R"({"num":[50.0,150.0],"den":[1.0,15.0,50.0,0.0],"input":"ramp","A":1.0})", "ess"},
        {"ess of 10(s+1)/(s^2(s+5)) under unity feedback to a unit parabolic input", "ctrl_error_constants",
         R"({"num":[10.0,10.0],"den":[1.0,5.0,0.0,0.0],"input":"parabola","A":1.0})", "ess"},
        {"unit-step steady-state error of G = 40/((s+2)(s+5)), unity fb", "ctrl_error_constants",
         R"({"num":[40.0],"den":[1.0,7.0,10.0],"input":"step","A":1.0})", "ess"},
        {"steady-state error to a ramp for G(s) = 10/(s(s+5))", "ctrl_error_constants",
         R"({"num":[10.0],"den":[1.0,5.0,0.0],"input":"ramp"})", "ess"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A sampling rate and a ramping by no rate in time are no input size.
    expect_not_answered_by("steady-state error to a ramp input, sampling rate 100 Hz, G(s) = 10/(s(s+5))",
                           "ctrl_error_constants");
    expect_not_answered_by("steady-state error to a ramp for G(s) = 10/(s(s+5)) when the valve ramps at 2 %",
                           "ctrl_error_constants");
    // A slope without a ramp before it is no input size.
    expect_not_answered_by("ess of 8/(s(s+2)) for a ramp; the initial slope of the output is 3",
                           "ctrl_error_constants");
    expect_not_answered_by("G = 5/(s(s+1)), unit step input, slope 3 of the ramp that follows: ess?",
                           "ctrl_error_constants");
}

TEST(StatedValues, AGainInItsOutputsUnitPerItsInputsIsThePureGain) {
    const Answered cases[] = {
        {"first-order heater, gain 2.5 degC/%, time constant 100 s; PI for closed-loop zeta 0.8 and wn 0.04 rad/s: "
         "Kp?",
         "ctrl_pi_pole_placement", R"({"K":2.5,"tau":100.0,"zeta":0.8,"wn":0.04})", "Kp"},
        {"fopdt with process gain 1.5 bar/%, time constant 40 s, dead time 6 s: output at t = 30 s", "ctrl_fopdt_step",
         R"({"K":1.5,"tau":40.0,"theta":6.0,"t":30.0})", "y"},
        {"Cohen-Coon PI for a process with gain 0.8 mm/V, time constant 12 s and 2 s dead time: Kp?", "ctrl_cohen_coon",
         R"({"K":0.8,"tau":12.0,"theta":2.0,"controller":"PI"})", "Kp"},
        {"first-order plant K = 4 rpm/V, tau = 0.5 s: time constant of the step response, and its settling time?",
         "ctrl_first_order_specs", R"({"K":4.0,"tau":0.5})", "time_constant"},
        // A unit per newton-metre another input takes stays with that input.
        {"mass 2 kg, spring 200 N/m, damper 4 Ns/m, wn?", "ctrl_mass_spring_damper", R"({"m":2.0,"c":4.0,"k":200.0})",
         "wn"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A unit per time is a rate, not a gain's units.
    expect_not_answered_by("Cohen-Coon PI: gain 2 rad/s, time constant 10 s, delay 2 s. Kp?", "ctrl_cohen_coon");
    expect_not_answered_by("Cohen-Coon PI: gain 2 m/s, time constant 10 s, delay 2 s. Kp?", "ctrl_cohen_coon");
}

// A derivative gain written in seconds (or minutes) is that gain in
// seconds; one written in another unit is not placed.
TEST(StatedValues, ADerivativeGainInSecondsIsTheGain) {
    const Answered cases[] = {
        {"Velocity-form discrete PID with Kp = 2, Ki = 1, Kd = 0.1 s and T = 20 ms: q1?", "ctrl_discrete_pid",
         R"({"Kp":2.0,"Ki":1.0,"Kd":0.1,"T":0.02})", "q1"},
        {"Parallel PID gains Kp = 5, Ki = 2.5, Kd = 0.8 s. Derivative time Td of the standard form?",
         "ctrl_pid_parallel_to_standard", R"({"Kp":5.0,"Ki":2.5,"Kd":0.8})", "Td"},
        {"Parallel PID gains Kp = 3, Ki = 0.5, Kd = 0.1 min: standard form Td?", "ctrl_pid_parallel_to_standard",
         R"({"Kp":3.0,"Ki":0.5,"Kd":6.0})", "Td"},
    };
    for (const Answered& c : cases) expect_answered(c);
    expect_not_answered_by("Velocity-form discrete PID with Kp = 2, Ki = 1, Kd = 0.1 m and T = 20 ms: q1?",
                           "ctrl_discrete_pid");
}

}  // namespace

namespace {

// A formula written in the letters of the values the question names is the
// form spoken of: its letters, its 1s and its operators are no values.
TEST(StatedValues, AFormulaWrittenInTheLettersOfItsValuesIsNoValue) {
    const Answered cases[] = {
        {"frequency response of K/(tau s + 1) with K = 10, tau = 0.5 s at w = 2 rad/s", "ctrl_first_order_freq",
         R"({"K":10.0,"tau":0.5,"w":2.0})", "magnitude"},
        {"step response of K/(tau s+1) with K=3 and tau=2 s, value at t = 1 s", "ctrl_first_order_step",
         R"({"K":3.0,"tau":2.0,"t":1.0})", "y"},
        {"G = K/(tau*s + 1), K = 5, tau = 2 s: magnitude at w = 0.5 rad/s", "ctrl_first_order_freq",
         R"({"K":5.0,"tau":2.0,"w":0.5})", "magnitude"},
        {"PID Kp + Ki/s + Kd s with Kp = 4, Ki = 2, Kd = 1: standard form Ti", "ctrl_pid_parallel_to_standard",
         R"({"Kp":4.0,"Ki":2.0,"Kd":1.0})", "Ti"},
        {"An ideal-form controller Kp(1 + 1/(Ti s) + Td s) has Kp = 3, Ti = 12 s and Td = 2 s. Compute the integral "
         "gain Ki of the parallel form.",
         "ctrl_pid_standard_to_parallel", R"({"Kp":3.0,"Ti":12.0,"Td":2.0})", "Ki"},
        // Two symbols written together: "2ζωn" is 2 ζ ωn.
        {"plant 2/(5s+1) under PI control, closed-loop polynomial s^2 + 2ζωn s + ωn^2 with ζ = 0.6, ωn = 0.8: Kp?",
         "ctrl_pi_pole_placement", R"({"K":2.0,"tau":5.0,"zeta":0.6,"wn":0.8})", "Kp"},
        {"PI pole placement for plant 2/(5s+1), closed loop s^2 + 2*zeta*wn*s + wn^2 with zeta = 0.7 and wn = 1, Ki",
         "ctrl_pi_pole_placement", R"({"K":2.0,"tau":5.0,"zeta":0.7,"wn":1.0})", "Ki"},
        {"settling time 2% of K/(tau s + 1), K = 1, tau = 3 s", "ctrl_first_order_specs", R"({"K":1.0,"tau":3.0})",
         "settling_time_2"},
        // A Greek letter written against the variable ("τs", "2ζωns") and
        // letters squared by a superscript ("ωn²", "s²").
        {"A first-order sensor K/(τs + 1) has K = 1.5 and τ = 250 µs. What is its rise time?", "ctrl_first_order_specs",
         R"({"K":1.5,"tau":0.00025})", "rise_time"},
        {"ZOH equivalent b/(z - a) of K/(τs + 1) with K = 2.5e-2, τ = 4 ms and T = 0.5 ms: what is b?",
         "ctrl_zoh_first_order", R"({"K":0.025,"tau":0.004,"T":0.0005})", "b"},
        {"For ωn²/(s² + 2ζωns + ωn²) with ζ = 0.5 and ωn = 4, what is the peak time?", "ctrl_peak_time",
         R"({"zeta":0.5,"wn":4.0})", "Tp"},
        // "y(t)" asks y, though the other result's meaning is "K - y(t)".
        {"y(t) of K wn^2/(s^2 + 2 zeta wn s + wn^2) after a unit step, with K = 2.5, zeta = 0.3, wn = 8 rad/s, at "
         "t = 0.35 s",
         "ctrl_second_order_step", R"({"zeta":0.3,"wn":8.0,"t":0.35,"K":2.5})", "y"},
        // Not a form: a transfer function in numbers ("at" is no a times
        // t), a lone gain letter whose value multiplies the numerator,
        // numbers other than 1 and 2, and a signal x(t).
        {"step response of 1/(s+1) at t = 500 ms", "ctrl_step_response", R"({"num":[1.0],"den":[1.0,1.0],"t":0.5})",
         "y"},
        {"step response of K/(s+1) with K = 2 at t = 1 s", "ctrl_step_response",
         R"({"num":[2.0],"den":[1.0,1.0],"t":1.0})", "y"},
        {"magnitude of 5/(2s+1) at 3 rad/s", "ctrl_bode_point", R"({"num":[5.0],"den":[2.0,1.0],"w":3.0})",
         "magnitude"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const Value signal = ask("x(t) for A = [0 1; -2 -3], B = [0; 1], x0 = [1; 1], u = 0");
    EXPECT_EQ(text(signal, "capability"), "ctrl_ss_response");
}

// Words that each belong to two inputs name the one input that holds them
// together ("plant gain" beside a proportional gain and a plant time
// constant), unless another input's own word stands beside the value.
TEST(StatedValues, SharedWordsTogetherNameTheOneInputHoldingThemAll) {
    const Answered cases[] = {
        {"Plant gain 3, time constant 5 s, proportional gain 2. What is the steady-state error?",
         "ctrl_closed_loop_first_order_p", R"({"K":3.0,"tau":5.0,"Kp":2.0})", "ess"},
        {"With a proportional gain of 4 around a plant of gain 1.5 and time constant 3 s, what is the error that "
         "remains after a step?",
         "ctrl_closed_loop_first_order_p", R"({"K":1.5,"tau":3.0,"Kp":4.0})", "ess"},
        {"The plant gain is 2 and its time constant is 8 s. With a proportional gain of 3 around it, what is the "
         "closed-loop pole?",
         "ctrl_closed_loop_first_order_p", R"({"K":2.0,"tau":8.0,"Kp":3.0})", "pole"},
        {"A first-order plant of gain 2 and time constant 4 s is in a loop with a proportional controller of gain 6. "
         "What is the closed-loop DC gain?",
         "ctrl_closed_loop_first_order_p", R"({"K":2.0,"tau":4.0,"Kp":6.0})", "dc_gain_cl"},
        // Joint words another input also holds, or beside another input's
        // own word, leave the placement as it was.
        {"The first peak amplitude is 10 and the peak amplitude 3 cycles later is 2. What is the logarithmic "
         "decrement?",
         "ctrl_log_decrement", R"({"x1":10.0,"xn":2.0,"n":3})", "delta"},
        {"Scalar Kalman step: previous estimate 1, previous error variance 2, state transition coefficient 1, process "
         "noise variance 0.1, measurement noise variance 0.5, new measurement 3. What is the new estimate?",
         "ctrl_kalman_scalar_step", R"({"x":1.0,"P":2.0,"a":1.0,"q":0.1,"r":0.5,"z":3.0})", "x_post"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// A stopped reading shows no value the question does not give: the record
// holds no value of the input named here.
void expect_stopped_without(const char* question, const char* input) {
    const Value r = ask(question);
    EXPECT_NE(text(r, "outcome"), "SOLVED") << question << ": " << text(r, "message");
    const Value* placed = r.find("inputs");
    EXPECT_FALSE(placed && placed->find(input)) << question << ": " << input;
}

// A percent is a share, never a quantity with a dimension, and a number in
// dB is a level only an input counted in dB takes: neither is placed as the
// plain number it is written with.
TEST(StatedValues, ALevelTheInputCannotHoldIsNotPlaced) {
    const std::pair<const char*, const char*> fire[] = {
        {"First-order system with a DC gain of 20 dB and tau = 2 s: output at t = 2 s after a unit step?", "K"},
        {"K = 20 dB, tau = 2 s: first-order step response at t = 1 s?", "K"},
        {"Settling time (2 %) of a first-order lag with a gain of 12 dB and tau = 3 s?", "K"},
        {"Mass-spring-damper with m = 1 kg, k = 100 N/m and c at 20 % of critical damping: damping ratio?", "c"},
        {"m = 2 kg, k = 50 N/m and c = 10 %: damping ratio?", "c"},
    };
    for (const auto& [q, input] : fire) expect_stopped_without(q, input);
    // A percent on a plain share, and dB as the unit the result is asked in.
    const Answered kept[] = {
        {"Overshoot is 15 %: what damping ratio?", "ctrl_damping_from_overshoot", R"({"OS":0.15})", "zeta"},
        {"Percent overshoot for a damping ratio of 70 %?", "ctrl_percent_overshoot", R"({"zeta":0.7})", "PO"},
        {"Settling time (5 % band) for zeta = 0.5 and wn = 4 rad/s", "ctrl_settling_time",
         R"({"zeta":0.5,"wn":4.0,"band":0.05})", "Ts"},
        {"Resonant peak in dB for zeta = 0.3 and wn = 10 rad/s?", "ctrl_resonant_peak", R"({"zeta":0.3,"wn":10.0})",
         "Mr_db"},
    };
    for (const Answered& c : kept) expect_answered(c);
}

// Two values given to one input by name leave the question open as to which
// holds: the reading stops and shows neither, whichever comes first.
TEST(StatedValues, TwoValuesOfOneInputShowNeither) {
    expect_stopped_without(
        "The old loop had zeta = 0.3; the new one has zeta = 0.7 and wn = 4 rad/s. Percent overshoot of the new one?",
        "zeta");
    expect_stopped_without(
        "Second-order system with zeta = 0.7 and wn = 10 rad/s; the first prototype had wn = 8 "
        "rad/s. What is its bandwidth?",
        "wn");
    expect_stopped_without("For zeta = 0.6, what is the percent overshoot? And how does it change with zeta = 0.8?",
                           "zeta");
}

// "another of 0.5 s" after "a time constant of 4 s" is a second time
// constant, never the dead time or another input left over.
TEST(StatedValues, AnotherValueOfTheNameBeforeItIsNoInputLeftOver) {
    expect_stopped_without(
        "A plant has a time constant of 4 s and another of 0.5 s, and a gain of 2. What is its step "
        "response at t = 3 s?",
        "theta");
    expect_stopped_without(
        "A first-order plant with K = 3 and a time constant of 2 s, plus another of 6 s: output at "
        "t = 4 s after a unit step?",
        "theta");
    expect_answered({"FOPDT with K = 2, tau = 5 min and theta = 1 min: output 4 min after a unit step?",
                     "ctrl_fopdt_step", R"({"K":2.0,"tau":300.0,"theta":60.0,"t":240.0,"A":1.0})", "y"});
}

// A value named by its input's own words and the same input named by its
// symbol with another value: the input is given twice and shows neither,
// whichever way of naming comes first; a plural name with two values is two
// values of that name, never a second input.
TEST(StatedValues, AnInputNamedByWordsAndBySymbolOrInThePluralIsGivenTwice) {
    const std::pair<const char*, const char*> fire[] = {
        {"plant time constant 10 s, DC gain 2 (a second plant with tau = 3 s). Step response at t = 5 s?", "tau"},
        {"A first-order plant has DC gain 2 and time constant 10 s (a second plant with tau = 3 s). What is the "
         "step output?",
         "tau"},
        {"first-order system, gain K = 2, time constant 10 s, the old one had tau = 3 s: what is the settling time?",
         "tau"},
        {"tau = 3 s and K = 2; the plant time constant is 10 s. Output of the first-order system at t = 5 s?", "tau"},
        {"A process has time constants of 8 s and 2 s and a gain of 3. What is its output after 4 s for a unit "
         "step?",
         "tau"},
        {"A process with gain 3 has time constants of 8 s and 2 s. What is the step response at 4 s?", "tau"},
    };
    for (const auto& [q, input] : fire) expect_stopped_without(q, input);
    // The same value named both ways, and words that name another input
    // beside a symbol.
    const Answered kept[] = {
        {"First-order plant with a time constant tau = 10 s and K = 2: output at t = 5 s after a unit step?",
         "ctrl_first_order_step", R"({"K":2.0,"tau":10.0,"t":5.0,"A":1.0})", "y"},
        {"SIMC PI for K = 2, tau = 10 s, theta = 1 s and a desired closed-loop time constant of 2 s", "ctrl_simc_pi",
         R"({"K":2.0,"tau":10.0,"theta":1.0,"tau_c":2.0})", "Kp"},
        {"Plant with K = 2 and tau = 5 s under a proportional gain of 4: closed-loop time constant?",
         "ctrl_closed_loop_first_order_p", R"({"K":2.0,"tau":5.0,"Kp":4.0})", "tau_cl"},
    };
    for (const Answered& c : kept) expect_answered(c);
}

// A value set against the one before it by a word of contrast ("but we
// measured 5 s") is no value of the one input left that takes its unit;
// one its own words name after the contrast still is.
TEST(StatedValues, AValueSetAgainstTheOneBeforeItFillsNoInputLeftOver) {
    const std::pair<const char*, const char*> fire[] = {
        {"The model says tau = 4 s but we measured 5 s. With K = 2, output 3 s after a unit step?", "theta"},
        {"tau = 4 s in the datasheet, whereas the test showed 5 s. K = 2: output 3 s after a unit step?", "theta"},
    };
    for (const auto& [q, input] : fire) expect_stopped_without(q, input);
    expect_answered({"K = 2, tau = 4 s, but the dead time is 1 s: output 3 s after a unit step?", "ctrl_fopdt_step",
                     R"({"K":2.0,"tau":4.0,"theta":1.0,"t":3.0,"A":1.0})", "null"});
}

// "equal to" and "equals" join a name to its value, as "of" and "=" do: the
// value is its name's, and "equal" says nothing of a result. A value before
// its name after "of" ("1 s of dead time") is named by it even where it
// follows another value in its unit on a list.
TEST(StatedValues, ANameJoinedByEqualToOrFollowedByOfNamesItsValue) {
    const Answered cases[] = {
        {"Natural frequency equal to 5 rad/s and a damping ratio of 0.4. Settling time?", "ctrl_settling_time",
         R"({"zeta":0.4,"wn":5.0})", "Ts"},
        {"Damping ratio equal to 0.4 and natural frequency 5 rad/s: settling time?", "ctrl_settling_time",
         R"({"zeta":0.4,"wn":5.0})", "Ts"},
        {"The damping ratio equals 0.4 and the natural frequency equals 5 rad/s. Settling time?", "ctrl_settling_time",
         R"({"zeta":0.4,"wn":5.0})", "Ts"},
        {"Process gain equal to 2, time constant equal to 10 s and dead time equal to 1 s: SIMC PI gain?",
         "ctrl_simc_pi", R"({"K":2.0,"tau":10.0,"theta":1.0})", "Kp"},
        {"SIMC PI for gain 2, time constant 10 s and 1 s of dead time: Kc?", "ctrl_simc_pi",
         R"({"K":2.0,"tau":10.0,"theta":1.0})", "Kp"},
        {"SIMC PI for a process with gain 0.8, time constant 100 s and 5 s of dead time. Which integral time?",
         "ctrl_simc_pi", R"({"K":0.8,"tau":100.0,"theta":5.0})", "Ti"},
        {"A process with gain 3, time constant 8 s and 2 s of delay: Ziegler-Nichols PI gain from the reaction "
         "curve?",
         "ctrl_zn_reaction", R"({"K":3.0,"L":2.0,"T":8.0,"controller":"PI"})", "Kp"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A second value after "of" a word that names no input stays a second
    // value of the name before it.
    expect_stopped_without(
        "A process has time constants of 8 s and 2 s of lag and a gain of 3. What is its output after 4 s for a "
        "unit step?",
        "tau");
}

// A numerator said by its name as one number beside the denominator is the
// constant numerator of that transfer function; a numerator written as an
// expression or in a unit is no constant.
TEST(StatedValues, ANumeratorSaidAsOneNumberIsAConstantNumerator) {
    const Answered cases[] = {
        {"A discrete system with numerator 0.2 and denominator z^2 - 1.1z + 0.3: step response at k = 5?",
         "ctrl_discrete_step", R"({"numz":[0.2],"denz":[1.0,-1.1,0.3],"k":5.0})", "y"},
        {"Transfer function with numerator 10 and denominator s^2 + 3s + 10: poles?", "ctrl_poles_zeros",
         R"({"num":[10.0],"den":[1.0,3.0,10.0]})", "poles"},
        {"The numerator is 4 and the denominator is s^2 + 2s + 4. What is the H2 norm?", "ctrl_h2_norm",
         R"({"num":[4.0],"den":[1.0,2.0,4.0]})", "h2"},
        {"G(s) has a numerator of 5 and a denominator of s^2 + 4s + 5: H2 norm?", "ctrl_h2_norm",
         R"({"num":[5.0],"den":[1.0,4.0,5.0]})", "h2"},
        {"The numerator 2s + 1 over the denominator s^2 + 3s + 2: poles?", "ctrl_poles_zeros",
         R"({"num":[2.0,1.0],"den":[1.0,3.0,2.0]})", "poles"},
    };
    for (const Answered& c : cases) expect_answered(c);
    expect_stopped_without("The numerator 0.2 s and the denominator s^2 + 3s + 2: poles?", "num");
}

// A place in a document or on a bench named by its number ("Figure 3",
// "Table 2", "eq. 4", "rig 7"), a step of a procedure ("Step 2 of the
// lab") and the year of a date ("12 March 2024", "tests in 2019") are no
// values; a step's size ("a step of 2") and a number with a unit after such
// a noun still are.
TEST(ControlReading, ReferencesStepsOfAProcedureAndYearsAreNoValues) {
    const Answered cases[] = {
        {"In Figure 3 the loop has a damping ratio of 0.5. What is the percent overshoot?", "ctrl_percent_overshoot",
         R"({"zeta":0.5})", "PO"},
        {"Step 2 of the lab: with a damping ratio of 0.3, find the percent overshoot.", "ctrl_percent_overshoot",
         R"({"zeta":0.3})", "PO"},
        {"On 12 March 2024 we measured a damping ratio of 0.45 on rig 7. Percent overshoot?", "ctrl_percent_overshoot",
         R"({"zeta":0.45})", "PO"},
        {"See Table 2: the plant has gain 3 and time constant 0.5 s. What is the bandwidth of this first-order "
         "system?",
         "ctrl_first_order_specs", R"({"K":3.0,"tau":0.5})", "bandwidth"},
        {"Tests in 2019 gave a damping ratio of 0.58. What percent overshoot?", "ctrl_percent_overshoot",
         R"({"zeta":0.58})", "PO"},
        {"From eq. 4, zeta = 0.25. Percent overshoot?", "ctrl_percent_overshoot", R"({"zeta":0.25})", "PO"},
        {"Reviewer 2 asks about robustness in section 3. For our plant G(s) = 4/(s^2 + 0.8s + 4), what's the "
         "H-infinity norm (peak gain)?",
         "ctrl_hinf_norm", R"({"num":[4.0],"den":[1.0,0.8,4.0]})", "hinf"},
        {"As referee 1 noted, what is the H-infinity norm of G(s) = 4/(s^2 + 0.8s + 4)?", "ctrl_hinf_norm",
         R"({"num":[4.0],"den":[1.0,0.8,4.0]})", "hinf"},
        {"A step of 2 into a first-order plant with gain 3 and time constant 4 s: output at t = 2 s?",
         "ctrl_first_order_step", R"({"K":3.0,"tau":4.0,"t":2.0,"A":2.0})", "y"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A number with a unit after the noun stays a value, one the result
    // does not use; a year said with no word of time before it stays a
    // value the question does not place.
    const Value rig = ask("Rig 7 kg, damping ratio 0.45: percent overshoot?");
    expect_one_unused(rig, "7 kg");
    expect_one_unused(ask("Reviewer 2 kg: H-infinity norm of G(s) = 4/(s^2 + 0.8s + 4)?"), "2 kg");
    EXPECT_EQ(text(ask("A damping ratio of 0.45 and 2024 of something else: percent overshoot?"), "outcome"),
              "NEEDS_INPUT");
}

// A value after "a" or "an" is named by the words after it, both words of a
// two-word name: "a 10 s time constant" beside "a 2 s dead time" is the
// time constant.
TEST(StatedValues, AValueAfterAnArticleIsNamedByTheTwoWordsAfterIt) {
    const Answered cases[] = {
        {"A 2 s dead time, a 10 s time constant and a gain of 1.5: SIMC PI gain?", "ctrl_simc_pi",
         R"({"K":1.5,"tau":10.0,"theta":2.0})", "Kp"},
        {"SIMC PI: a 1 s dead time, a 10 s time constant, a 2 s closed-loop time constant and a gain of 2. Kc?",
         "ctrl_simc_pi", R"({"K":2.0,"tau":10.0,"theta":1.0,"tau_c":2.0})", "Kp"},
        {"A 10 s time constant, a 2 s dead time and a process gain of 3: Ziegler-Nichols PI gain from the reaction "
         "curve?",
         "ctrl_zn_reaction", R"({"K":3.0,"L":2.0,"T":10.0,"controller":"PI"})", "Kp"},
        {"A 0.5 s sampling period and a 2 s time constant with gain 1: ZOH discrete pole a?", "ctrl_zoh_first_order",
         R"({"K":1.0,"tau":2.0,"T":0.5})", "a"},
        {"A 4 rad/s natural frequency and a 0.3 damping ratio: peak time?", "ctrl_peak_time",
         R"({"zeta":0.3,"wn":4.0})", "Tp"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// "1/s" after a value ("Ki 0.5 1/s") or after "in" ("Ki in 1/s") is the
// unit of a gain per second, no integrator; "G(s) = 1/s" stays one.
TEST(StatedValues, OnePerSecondAfterAValueOrInIsAUnit) {
    const Answered cases[] = {
        {"Standard PID Kp = 2, Ti = 4 s, Td = 1 s. Parallel Ki in 1/s?", "ctrl_pid_standard_to_parallel",
         R"({"Kp":2.0,"Ti":4.0,"Td":1.0})", "Ki"},
        {"Standard-form PID with Kp = 2.5, Ti = 1.5 min and Td = 6 s: what is the parallel integral gain Ki in 1/s?",
         "ctrl_pid_standard_to_parallel", R"({"Kp":2.5,"Ti":90.0,"Td":6.0})", "Ki"},
        {"Parallel PID with Kp 2, Ki 0.5 1/s and Kd 1 s: standard-form Ti?", "ctrl_pid_parallel_to_standard",
         R"({"Kp":2.0,"Ki":0.5,"Kd":1.0})", "Ti"},
        {"What are the poles of G(s) = 1/s?", "ctrl_poles_zeros", R"({"num":[1.0],"den":[1.0,0.0]})", "poles"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// A colon ends the clause of the value on either side of it: the words
// before it are a heading ("FOPDT step response: process gain 1.5") and
// the words after it name the next value ("step of 2: gain 0.5"). A colon
// right between a name and its value still joins them ("gain: 2").
TEST(StatedValues, AColonEndsTheClauseOfTheValueBesideIt) {
    const Answered cases[] = {
        {"FOPDT step response: process gain 1.5, time constant 10 s, dead time 2 s, output at t = 6 s after a step "
         "of 2",
         "ctrl_fopdt_step", R"({"K":1.5,"tau":10.0,"theta":2.0,"t":6.0,"A":2.0})", "y"},
        {"First-order plus dead time model, step of 2: gain 0.5, time constant 4 s, dead time 1 s; output at 6 s?",
         "ctrl_fopdt_step", R"({"K":0.5,"tau":4.0,"theta":1.0,"t":6.0,"A":2.0})", "y"},
        {"SIMC PI tuning: process gain 2, time constant 20 s, dead time 3 s. Kc?", "ctrl_simc_pi",
         R"({"K":2.0,"tau":20.0,"theta":3.0})", "Kp"},
        {"First-order step response, gain: 2, time constant: 3 s, t: 1 s", "ctrl_first_order_step",
         R"({"K":2.0,"tau":3.0,"t":1.0})", "y"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// The result named after a colon is asked, no name of the value before
// it: "at 4 rad/s: magnitude?" gives the frequency; a time "at" which a
// step comes is still no time the response is asked at.
TEST(StatedValues, AResultAfterAColonIsNoNameOfTheValueBeforeIt) {
    const Answered cases[] = {
        {"Frequency response of a first-order lag with DC gain 2 and time constant 0.5 s at 4 rad/s: magnitude?",
         "ctrl_first_order_freq", R"({"K":2.0,"tau":0.5,"w":4.0})", "magnitude"},
        {"Lag compensator: raise low-frequency gain by a factor beta of 10 with crossover at 2 rad/s: pole?",
         "ctrl_lag_design", R"({"beta":10.0,"w_c":2.0})", "pole"},
        {"Lead compensator design, phase lead of 45 degrees centred at 10 rad/s: T?", "ctrl_lead_design",
         R"({"phi_max_deg":45.0,"w_m":10.0})", "T"},
        {"Second-order system, zeta 0.2 and wn 5 rad/s, driven at 4 rad/s: magnitude?", "ctrl_second_order_freq",
         R"({"zeta":0.2,"wn":5.0,"w":4.0})", "magnitude"},
    };
    for (const Answered& c : cases) expect_answered(c);
    expect_stopped_without("K = 2, tau = 3 s, a step applied at 4 s: output?", "t");
}

// The amplitudes of one oscillation are compared with each other: written
// in one unit ("x1 = 5 mm, xn = 1 mm") they are the pure numbers the
// decrement takes. Two units, or a time, are no such pair.
TEST(StatedValues, AmplitudesInOneUnitArePureNumbers) {
    const Answered cases[] = {
        {"Damping ratio from logarithmic decrement with x1 = 5 mm, xn = 1 mm after n = 4 cycles", "ctrl_log_decrement",
         R"({"x1":5.0,"xn":1.0,"n":4.0})", "zeta"},
        {"log decrement: x1 = 3 cm, xn = 0.75 cm, n = 2. Damping ratio?", "ctrl_log_decrement",
         R"({"x1":3.0,"xn":0.75,"n":2.0})", "zeta"},
        {"Log decrement with amplitudes x1 = 20 mrad and xn = 5 mrad, n = 3: zeta?", "ctrl_log_decrement",
         R"({"x1":20.0,"xn":5.0,"n":3.0})", "zeta"},
    };
    for (const Answered& c : cases) expect_answered(c);
    for (const char* q : {"log decrement: x1 = 5 mm, xn = 1 cm, n = 4. Damping ratio?",
                          "log decrement: x1 = 2 s and xn = 0.5 s, n = 3. Damping ratio?"})
        expect_stopped_without(q, "x1");
}

// A value the measured signal takes ("a final value of 2.6 V", "peak
// value 4.6 bar") is written in the signal's own unit, which the pure
// numbers of a step-response fit take as they are; "ends at" and
// "finishes at" say where the response settles. Levels of one dimension in
// two units, and a level whose words name no input, are not placed.
TEST(StatedValues, AValueOfTheSignalInItsOwnUnitIsAPureNumber) {
    const Answered cases[] = {
        {"A second-order step test gave a peak of 3.1 and a final value of 2.6 V; the peak came at 0.8 s. Damping "
         "ratio?",
         "ctrl_identify_second_order", R"({"y_peak":3.1,"y_final":2.6,"t_peak":0.8})", "zeta"},
        {"Peak value of 4.6 bar, steady value of 4 bar, time of peak 2 s: damping ratio of the second-order model?",
         "ctrl_identify_second_order", R"({"y_peak":4.6,"y_final":4.0,"t_peak":2.0})", "zeta"},
        {"A 2 V step gives a peak of 5.2 V at 0.6 s and a final value of 4 V. What is the DC gain of the "
         "second-order model?",
         "ctrl_identify_second_order", R"({"y_peak":5.2,"y_final":4.0,"t_peak":0.6,"A":2.0})", "K"},
        {"The output of a second-order system peaks at 12 mm after 0.4 s and ends at 10 mm for a unit step. "
         "Overshoot?",
         "ctrl_identify_second_order", R"({"y_peak":12.0,"y_final":10.0,"t_peak":0.4,"A":1.0})", "PO"},
        {"Step test: the response peaks at 2.9 V at 0.7 s and ends up at 2.5 V. Natural frequency of the "
         "second-order model?",
         "ctrl_identify_second_order", R"({"y_peak":2.9,"y_final":2.5,"t_peak":0.7})", "wn"},
        {"The position overshoots to 31 mm at t = 0.2 s and finishes at 25 mm. Damping ratio?",
         "ctrl_identify_second_order", R"({"y_peak":31.0,"y_final":25.0,"t_peak":0.2})", "zeta"},
    };
    for (const Answered& c : cases) expect_answered(c);
    expect_stopped_without(
        "Peak value of 3100 mV, final value of 2.6 V, peak at 0.8 s: damping ratio of the "
        "second-order model?",
        "y_final");
    expect_stopped_without(
        "A second-order step test gave a peak of 3.1 at 0.8 s; the sensor reads 2.6 V. Damping "
        "ratio?",
        "y_final");
}

// A value named by words as an input of a related capability, one the
// result does not depend on ("a natural frequency of 5 rad/s" beside the
// damping ratio that alone fixes the overshoot), is said to be unused, as
// "wn = 5" is. A result that takes the value uses it, and a value no
// related capability takes still blocks.
TEST(StatedValues, AValueNamedAsARelatedCapabilitysInputIsSaidUnused) {
    const Answered cases[] = {
        {"Percent overshoot for a damping ratio of 0.4 and a natural frequency of 5 rad/s?", "ctrl_percent_overshoot",
         R"({"zeta":0.4})", "PO"},
        {"A damping ratio of 0.3 with an undamped natural frequency of 12 rad/s: percent overshoot?",
         "ctrl_percent_overshoot", R"({"zeta":0.3})", "PO"},
        {"What percent overshoot do a 4 rad/s natural frequency and a 0.5 damping ratio give?",
         "ctrl_percent_overshoot", R"({"zeta":0.5})", "PO"},
        {"Peak time for a damping ratio of 0.4 and a natural frequency of 5 rad/s?", "ctrl_peak_time",
         R"({"zeta":0.4,"wn":5.0})", "Tp"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const Value record = ask("Percent overshoot for a damping ratio of 0.4 and a natural frequency of 5 rad/s?");
    expect_one_unused(record, "natural frequency 5 rad/s");
    for (const char* q : {"Percent overshoot for a damping ratio of 0.4 and a mass of 3 kg?",
                          "Percent overshoot for a damping ratio of 0.4 and a time constant of 3 s?"})
        EXPECT_EQ(text(ask(q), "outcome"), "NEEDS_INPUT") << q;
}

// A number in prose with the unit of a mass, a length, a power or a volume
// that no input of the capability takes describes the equipment ("the dome
// weighs 1400 kg", "a 1.2 m long arm"): it is said to be unused. A value
// named as some capability's input ("a mass of 3 kg"), one given to a
// symbol, and a time or a rate still block.
TEST(StatedValues, AFactAboutTheEquipmentIsSaidUnused) {
    const Answered cases[] = {
        {"The telescope dome weighs 1400 kg and its drive has zeta = 0.4. What is the percent overshoot?",
         "ctrl_percent_overshoot", R"({"zeta":0.4})", "PO"},
        {"The robot arm is 1.2 m long; its joint loop has zeta = 0.5, wn = 4 rad/s. Peak time?", "ctrl_peak_time",
         R"({"zeta":0.5,"wn":4.0})", "Tp"},
        {"A 2 kg cart on a track, G(s) = 1/(s^2 + 3s + 2). Steady-state gain?", "ctrl_dc_gain",
         R"({"num":[1.0],"den":[1.0,3.0,2.0]})", "dc_gain"},
        {"Our 5 kW heater has G(s) = 3/(20s+1). What is its DC gain?", "ctrl_dc_gain",
         R"({"num":[3.0],"den":[20.0,1.0]})", "dc_gain"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const Value record = ask("The robot arm is 1.2 m long; its joint loop has zeta = 0.5, wn = 4 rad/s. Peak time?");
    expect_one_unused(record, "1.2 m");
    for (const char* q :
         {"Percent overshoot for a damping ratio of 0.4 and a mass of 3 kg?",
          "m = 2 kg, zeta = 0.5, wn = 3: peak time?", "The arm moves 2 m in 3 s; zeta = 0.5, wn = 4 rad/s. Peak time?",
          "A 3 s delay and zeta = 0.4: percent overshoot?"})
        EXPECT_NE(text(ask(q), "outcome"), "SOLVED") << q;
}

// The 1 of a transfer function written in symbols ("(1 + T s)/(1 + alpha T
// s)") is part of its shape, no value: it goes on no input, and the values
// the question does give keep theirs.
TEST(StatedValues, TheOneOfAFormWrittenInSymbolsIsNoValue) {
    const Value r =
        ask("Required: the alpha of a lead compensator (1 + T s)/(1 + alpha T s) that gives a maximum phase lead of 45 "
            "degrees at 8 rad/s.");
    const Value* inputs = r.find("inputs");
    ASSERT_TRUE(inputs && inputs->find("w_m")) << text(r, "message");
    EXPECT_EQ(inputs->find("w_m")->number_text(), "8.0");
    // A bracket of numbers beside the symbols keeps its numbers.
    expect_answered({"G(s) = 10(s + 2)/(s(s + 5)): what is the phase margin?", "ctrl_stability_margins",
                     R"({"num":[10.0,20.0],"den":[1.0,5.0,0.0]})", "pm_deg"});
}

// The estimate and the variance a filter step starts from are its initial
// ones ("initial estimate 5, initial variance 2"): the word names those
// inputs, and is no word the capability lacks. A capability that takes no
// such value leaves it unplaced.
TEST(StatedValues, TheInitialEstimateIsTheOneAFilterStepStartsFrom) {
    const Answered cases[] = {
        {"One Kalman step: initial estimate 5, error variance 2, a = 1, q = 0.1, r = 1, the measurement is 6. "
         "Updated estimate?",
         "ctrl_kalman_scalar_step", R"({"x":5.0,"P":2.0,"a":1.0,"q":0.1,"r":1.0,"z":6.0})", "x_post"},
        {"Scalar Kalman filter update: initial estimate 2, initial variance 1, a = 1, process noise variance 0.1, "
         "measurement noise variance 0.5, new measurement 3. Posterior estimate?",
         "ctrl_kalman_scalar_step", R"({"x":2.0,"P":1.0,"a":1.0,"q":0.1,"r":0.5,"z":3.0})", "x_post"},
        {"Initial estimate 10 with initial variance 4; a = 1, q = 1, r = 9, new reading 14: updated estimate?",
         "ctrl_kalman_scalar_step", R"({"x":10.0,"P":4.0,"a":1.0,"q":1.0,"r":9.0,"z":14.0})", "x_post"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const Value r =
        ask("Initial estimate 10 with initial variance 4; a = 1, q = 1, r = 9, new reading 14: updated "
            "estimate?");
    const Value* answer = r.find("answer");
    ASSERT_TRUE(answer && answer->find("values"));
    EXPECT_NE(kz::json::write(*answer->find("values")).find("11.4285714"), std::string::npos);
    EXPECT_EQ(text(ask("Steady-state Kalman gain with a = 1, c = 1, q = 0.1, r = 1 and an initial variance of 5?"),
                   "outcome"),
              "NEEDS_INPUT");
}

// A colon before a value's name ends its clause: the words before it are
// a heading ("FOPDT: gain 2.5"), no result the value describes.
TEST(StatedValues, AHeadingBeforeAColonIsNoNameOfTheValueAfterIt) {
    const Answered cases[] = {
        {"FOPDT: gain 2.5, tau 8 s, dead time 2 s. What is the output 5 s after a unit step?", "ctrl_fopdt_step",
         R"({"K":2.5,"tau":8.0,"theta":2.0,"t":5.0,"A":1.0})", "y"},
        {"FOPDT: gain 2.5, tau 8 s, dead time 2 s. What is y 5 s after a unit step?", "ctrl_fopdt_step",
         R"({"K":2.5,"tau":8.0,"theta":2.0,"t":5.0,"A":1.0})", "y"},
        {"Overshoot problem: damping ratio 0.5, natural frequency 2 rad/s. What is the peak time?", "ctrl_peak_time",
         R"({"zeta":0.5,"wn":2.0})", "Tp"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// An overshoot is the peak's: "a peak overshoot of 25 %" names the
// overshoot, and "peak" is no word the capabilities that take one lack.
TEST(StatedValues, APeakOvershootIsTheOvershoot) {
    const Answered cases[] = {
        {"What is the damping ratio for a peak overshoot of 0.25?", "ctrl_damping_from_overshoot", R"({"OS":0.25})",
         "zeta"},
        {"Peak overshoot 16 %: damping ratio?", "ctrl_damping_from_overshoot", R"({"OS":0.16})", "zeta"},
        {"Design for a peak overshoot of 10 % and a 2 s settling time: natural frequency?", "ctrl_specs_to_poles",
         R"({"OS":0.1,"Ts":2.0})", "wn"},
    };
    for (const Answered& c : cases) expect_answered(c);
    EXPECT_EQ(text(ask("What is the damping ratio for a peak time of 0.5 s?"), "outcome"), "NEEDS_INPUT");
}

// "stays at" says where a measured response settles, for a capability
// that takes a final value; beside one that takes none, a value in the
// unit an input is measured in ("the crossover stays at 1.2 rad/s") is
// placed by its words.
TEST(StatedValues, AValueAnInputsUnitTakesIsNoSettledLevelWithoutAFinalValue) {
    const Answered cases[] = {
        {"A lag compensator must raise the low-frequency gain by a factor of 5 while the crossover stays at 1.2 "
         "rad/s. Where is the pole?",
         "ctrl_lag_design", R"({"beta":5.0,"w_c":1.2})", "pole"},
        {"Lead compensator: 45 degrees of maximum phase lead while the crossover stays at 10 rad/s. What is alpha?",
         "ctrl_lead_design", R"({"phi_max_deg":45.0,"w_m":10.0})", "alpha"},
        {"The gain crossover stays at 4 rad/s and the lag raises the low-frequency gain by a factor of 10: pole of "
         "the lag?",
         "ctrl_lag_design", R"({"beta":10.0,"w_c":4.0})", "pole"},
        {"Second-order step response: the output peaks at 1.3 V at t = 0.5 s and stays at 1.0 V. Damping ratio?",
         "ctrl_identify_second_order", R"({"y_peak":1.3,"y_final":1.0,"t_peak":0.5})", "zeta"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// A time its words call a period is the rate of one cycle in it, for an
// input that takes a rate: 2 pi/T rad/s. The period must be that of the
// frequency the input names ("a natural period" for a natural frequency);
// an oscillation's or a sampling period is another one, and a capability
// that takes a period of its own takes it there.
TEST(StatedValues, APeriodIsTheRateOfOneCycle) {
    const Answered cases[] = {
        {"What is the phase of the first-order lag with gain 2 and time constant 0.5 s at a period of 1 s?",
         "ctrl_first_order_freq", R"({"K":2.0,"tau":0.5,"w":6.283185307179586})", "phase_deg"},
        {"A thermocouple with time constant 2 s and unit gain sees a sinusoid with a period of 10 s: amplitude "
         "ratio?",
         "ctrl_first_order_freq", R"({"K":1.0,"tau":2.0,"w":0.6283185307179586})", "magnitude"},
        {"Magnitude of G(s) = 1/(s+1) for a sine input with a 2 s period?", "ctrl_bode_point",
         R"({"num":[1.0],"den":[1.0,1.0],"w":3.141592653589793})", "magnitude"},
        {"Second-order system zeta = 0.3, wn = 4 rad/s driven by a sinusoid of period 1.5 s: magnitude?",
         "ctrl_second_order_freq", R"({"zeta":0.3,"wn":4.0,"w":4.1887902047863905})", "magnitude"},
        {"Peak time for zeta 0.5 and a natural period of 2 s?", "ctrl_peak_time",
         R"({"zeta":0.5,"wn":3.141592653589793})", "Tp"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // -atan(0.5 * 2 pi) in degrees.
    const Value r = ask(cases[0].question);
    const Value* answer = r.find("answer");
    ASSERT_TRUE(answer && answer->find("values"));
    EXPECT_NE(kz::json::write(*answer->find("values")).find("-72.34321"), std::string::npos);
    for (const auto& [q, input] : {std::pair{"Peak time for zeta 0.5 and an oscillation period of 2 s?", "wn"},
                                   std::pair{"Peak time for zeta 0.5 with a period of 2 s?", "wn"},
                                   std::pair{"Bode magnitude of 10/(s+10) at an oscillation period of 0.5 s?", "w"},
                                   std::pair{"Magnitude of 1/(s+1) with a sampling period of 0.1 s?", "w"}})
        expect_stopped_without(q, input);
    expect_answered({"Discretize 1/(s+1) by Tustin with a sampling period of 0.1 s, prewarped at 5 rad/s",
                     "ctrl_tustin_prewarp", R"({"num":[1.0],"den":[1.0,1.0],"T":0.1,"w":5.0})", "denz"});
}

// The operating point a model was linearised at says where the model
// holds, no value of it; values written after the model's words stay.
TEST(StatedValues, TheOperatingPointOfALinearisedModelIsNoValue) {
    const Answered cases[] = {
        {"Two-tank model linearised at 40 % level: A = [-0.5 0.2; 0.5 -0.4]. Eigenvalues?", "ctrl_ss_eigenvalues",
         R"({"A":[[-0.5,0.2],[0.5,-0.4]]})", "eigenvalues"},
        {"Model linearised about a level of 1.2 m: time constant 30 s, gain 0.8. Output 20 s after a unit step?",
         "ctrl_first_order_step", R"({"K":0.8,"tau":30.0,"t":20.0,"A":1.0})", "null"},
        {"Linearized around 60 % valve opening, the plant is a first-order lag with K = 2 and tau = 5 s: bandwidth?",
         "ctrl_first_order_specs", R"({"K":2.0,"tau":5.0})", "bandwidth"},
        {"Linearised model with K = 2 and tau = 5 s: output at t = 3 s after a unit step?", "ctrl_first_order_step",
         R"({"K":2.0,"tau":5.0,"t":3.0,"A":1.0})", "y"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// A signal range written with a dash and its unit ("a 4-20 mA signal",
// "a 0-10 V actuator", "the valve runs 0-100 %") says what the equipment
// spans, no value of the system; a range a step moves over stays.
TEST(StatedValues, ASignalRangeOfTheEquipmentIsNoValue) {
    const Answered cases[] = {
        {"The valve positioner takes a 4-20 mA signal; the controller is parallel PID with Kp = 2, Ki = 0.5, Kd = "
         "0.1. What is Ti in the standard form?",
         "ctrl_pid_parallel_to_standard", R"({"Kp":2.0,"Ki":0.5,"Kd":0.1})", "Ti"},
        {"A 0-10 V actuator drives a first-order process with K = 1.5 and tau = 4 s: what is the bandwidth?",
         "ctrl_first_order_specs", R"({"K":1.5,"tau":4.0})", "bandwidth"},
        {"The valve runs 0-100 % and the process has gain 2, time constant 8 s, dead time 1 s. SIMC PI Kp?",
         "ctrl_simc_pi", R"({"K":2.0,"tau":8.0,"theta":1.0})", "Kp"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // The step's range is read as its values (and left unread here).
    const kz::Reading step =
        ctrl_test::read("ctrl_first_order_step",
                        "A step of 2-5 V into a first-order system with K = 1 and tau = 2 s: output at t = 1 s?");
    EXPECT_FALSE(step.clean());
}

// A value named by the words before it ends its clause at a word that
// opens another ("order 3 for a dead time of 2 s"): the words after that
// name the next value. A value with no name before it may still be named
// after it ("use 0.1 s for the sampling period").
TEST(StatedValues, AValueNamedBeforeItEndsItsClauseAtTheNextClause) {
    const Answered cases[] = {
        {"Pade approximant of order 3 for a dead time of 2 seconds: numerator", "ctrl_pade", R"({"theta":2.0,"n":3})",
         "num"},
        {"A Pade approximant of order 2 with a delay of 0.5 s: denominator?", "ctrl_pade", R"({"theta":0.5,"n":2})",
         "den"},
        {"Use 0.1 s for the sampling period: zero-order hold of 1/(s+1)?", "ctrl_c2d_zoh",
         R"({"num":[1.0],"den":[1.0,1.0],"T":0.1})", "denz"},
        {"Ziegler-Nichols PI: ultimate gain 4 for an ultimate period of 2 s. Kp?", "ctrl_zn_ultimate",
         R"({"Ku":4.0,"Pu":2.0,"controller":"PI"})", "Kp"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// A plain number right before the things an input counts ("after 3
// cycles") is that count, though the peak "n cycles later" names cycles
// too.
TEST(StatedValues, ANumberBeforeWhatAnInputCountsIsTheCount) {
    const Answered cases[] = {
        {"The first peak is 6 and after 3 cycles the peak is 1.5. Damping ratio by logarithmic decrement?",
         "ctrl_log_decrement", R"({"x1":6.0,"xn":1.5,"n":3})", "zeta"},
        {"A peak of 10 is followed 5 cycles later by a peak of 2.5: damping ratio?", "ctrl_log_decrement",
         R"({"x1":10.0,"xn":2.5,"n":5})", "zeta"},
        {"Logarithmic decrement: a peak of 2 cm, and 4 cycles later a peak of 0.5 cm. zeta?", "ctrl_log_decrement",
         R"({"x1":2.0,"xn":0.5,"n":4})", "zeta"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// Inputs by the words engineers also give them: a step size is the
// input's step ("an input step of 4"), where the capability takes one; the
// input weight is the weight on the control, a system coefficient the
// plant's. A step no input takes stays a value left over.
TEST(StatedValues, InputsNamedByOtherWordsForThem) {
    const Answered cases[] = {
        {"Scalar LQR: plant coefficient 1, input coefficient 1, weight on the state of 10 and weight on the control "
         "of 1",
         "ctrl_scalar_lqr", R"({"a":1.0,"b":1.0,"q":10.0,"r":1.0})", "K"},
        {"Scalar LQR with a = 1, b = 2, a weight of 5 on the state and a weight of 2 on the control: K?",
         "ctrl_scalar_lqr", R"({"a":1.0,"b":2.0,"q":5.0,"r":2.0})", "K"},
        {"First-order step response with K = 2, tau = 3 s, at 5 s, for an input step of 4", "ctrl_first_order_step",
         R"({"K":2.0,"tau":3.0,"t":5.0,"A":4.0})", "y"},
        {"Step response of 2/(s+1) at t = 1 s for an input step of 3", "ctrl_step_response",
         R"({"num":[2.0],"den":[1.0,1.0],"t":1.0,"A":3.0})", "y"},
    };
    for (const Answered& c : cases) expect_answered(c);
    EXPECT_EQ(text(ask("A second-order system with zeta 0.5, wn 2 rad/s and DC gain 1: output at 1 s for an input "
                       "step of 2?"),
                   "outcome"),
              "NEEDS_INPUT");
}

// An input's symbol with a part after "_" names its value as its words do,
// joined by "of", "is" or "set to" ("w_c set to 1.5 rad/s", "s_re of -2"),
// though a result's meaning writes the symbol too ("phase added at w_c").
TEST(StatedValues, ASymbolWithAPartNamesItsValueByAnyJoiningWord) {
    const Answered cases[] = {
        {"Lag compensator with beta equal to 12 and w_c set to 1.5 rad/s: zero?", "ctrl_lag_design",
         R"({"beta":12.0,"w_c":1.5})", "zero"},
        {"Lead design with phi_max_deg of 40 and w_m of 6 rad/s: alpha?", "ctrl_lead_design",
         R"({"phi_max_deg":40.0,"w_m":6.0})", "alpha"},
        {"Lead compensator: w_m is 8 rad/s and phi_max_deg is 50; T?", "ctrl_lead_design",
         R"({"phi_max_deg":50.0,"w_m":8.0})", "T"},
        {"SIMC with K = 2, tau = 10 s, theta = 1 s and tau_c set to 3 s: Kp?", "ctrl_simc_pi",
         R"({"K":2.0,"tau":10.0,"theta":1.0,"tau_c":3.0})", "Kp"},
        {"z-plane pole for s_re of -2 and s_im of 3 with T = 0.1 s", "ctrl_s_to_z_pole",
         R"({"s_re":-2.0,"s_im":3.0,"T":0.1})", "z_mag"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// The value after "a step of" is the step's size, never the time after
// the step; steps in the plural are a grain, no step put in.
TEST(StatedValues, TheValueOfAStepIsItsSize) {
    const Answered cases[] = {
        {"A step of 2 into a first-order system with gain 1.5 and time constant 6 s: output after 4 s",
         "ctrl_first_order_step", R"({"K":1.5,"tau":6.0,"t":4.0,"A":2.0})", "y"},
        {"Step of 2 units into a first-order system with gain 1.5 and time constant 6 s: output at 4 s",
         "ctrl_first_order_step", R"({"K":1.5,"tau":6.0,"t":4.0,"A":2.0})", "y"},
        {"Process gain 0.5, time constant 4 s, dead time 1 s and a step of 2: output after 6 s?", "ctrl_fopdt_step",
         R"({"K":0.5,"tau":4.0,"theta":1.0,"t":6.0,"A":2.0})", "y"},
        // The size of a test input is the step's: Kp = 5, ess = 5/(1 + 5).
        {"Position error for a step of 5 with G(s) = 20/((s+1)(s+4))", "ctrl_error_constants",
         R"({"num":[20.0],"den":[1.0,5.0,4.0],"input":"step","A":5.0})", "ess"},
        {"Steady-state error to a step of 2 for G(s) = 10/(s+2) in unity feedback", "ctrl_error_constants",
         R"({"num":[10.0],"den":[1.0,2.0],"input":"step","A":2.0})", "ess"},
        {"What is the steady-state error for a step of 3 when G(s) = 4/(s^2+3s+2)?", "ctrl_error_constants",
         R"({"num":[4.0],"den":[1.0,3.0,2.0],"input":"step","A":3.0})", "ess"},
    };
    for (const Answered& c : cases) expect_answered(c);
    expect_stopped_without(
        "The heater moves in steps of 2 kW; first-order plant with gain 1.5 and time constant 6 s: output after 4 s",
        "A");
}

// Poles said as the ones asked for ("should be at", "must be at",
// "required at", "needed at") are the wanted poles a pole-placement gain
// puts its characteristic polynomial's roots at, as "desired" poles are.
// The plant's own poles, or wanted ones said after the request word, are
// no polynomial.
TEST(StatedValues, PolesSaidAsTheOnesAskedForAreTheWantedPoles) {
    const Answered cases[] = {
        {"For A = [0 1; 0 0], B = [0; 1], the poles should be at -3 and -4. What is K?", "ctrl_ackermann",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,7.0,12.0]})", "K"},
        {"The poles must be at -2 ± 2j for A = [0 1; 0 0], B = [0; 1]. State feedback gain?", "ctrl_ackermann",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,4.0,8.0]})", "K"},
        {"A = [0 1; 0 0], B = [0; 1]: poles required at -1 and -2. Gain K?", "ctrl_ackermann",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,3.0,2.0]})", "K"},
        {"Observer gain for A = [0 1; -2 -3], C = [1 0] with poles needed at -8 and -9.", "ctrl_observer_gain",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"C":[1.0,0.0],"alpha":[1.0,17.0,72.0]})", "L"},
    };
    for (const Answered& c : cases) expect_answered(c);
    struct Unplaced {
        const char* key;
        const char* question;
        const char* placed;
    } unplaced[] = {
        {"ctrl_observer_gain",
         "A = [0 1; -2 -3] has eigenvalues at -1 and -2; what should the observer gain be for C = [1 0]?",
         "A=[[0.0,1.0],[-2.0,-3.0]] C=[1.0,0.0]"},
        {"ctrl_ackermann", "A = [0 1; -2 -3], B = [0; 1]: the plant poles at -1 and -2 must be moved to -4 and -5. K?",
         "A=[[0.0,1.0],[-2.0,-3.0]] B=[0.0,1.0]"},
    };
    for (const Unplaced& c : unplaced) {
        const kz::Reading r = ctrl_test::read(c.key, c.question);
        EXPECT_EQ(ctrl_test::placed_text(r), c.placed) << c.question;
        EXPECT_GT(r.unread, 0u) << c.question;
    }
}

// A pole pair said by its natural frequency and damping ratio is the pole
// -ζωn + jωn√(1-ζ²) where a capability maps an s-plane pole, and the
// polynomial s² + 2ζωn s + ωn² where a gain places a 2 x 2 system's poles.
TEST(StatedValues, APoleSaidByItsNaturalFrequencyAndDampingRatio) {
    const Answered cases[] = {
        {"A continuous pole pair with ωn = 10 rad/s and ζ = 0.8 is sampled with T = 0.05 s: angle of z?",
         "ctrl_s_to_z_pole", R"({"s_re":-8.0,"s_im":6.0,"T":0.05})", "z_angle"},
        {"The closed-loop poles have a damping ratio of 0.6 and a natural frequency of 5 rad/s; with a sampling "
         "period of 0.1 s, what is the imaginary part of z?",
         "ctrl_s_to_z_pole", R"({"s_re":-3.0,"s_im":4.0,"T":0.1})", "z_im"},
        {"The desired poles are given by wn = 4 and zeta = 0.5 for A = [0 1; 0 0], B = [0; 1]: K?", "ctrl_ackermann",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,4.0,16.0]})", "K"},
        {"Observer poles with ωn = 10 rad/s and ζ = 0.8 for A = [0 1; -2 -3], C = [1 0]: observer gain L?",
         "ctrl_observer_gain", R"({"A":[[0.0,1.0],[-2.0,-3.0]],"C":[1.0,0.0],"alpha":[1.0,16.0,100.0]})", "L"},
    };
    for (const Answered& c : cases) expect_answered(c);
    struct Read {
        const char* key;
        const char* question;
        const char* placed;
        std::size_t unread;
    } reads[] = {
        // The name after the value ("a 5 rad/s natural frequency").
        {"ctrl_s_to_z_pole", "Map a pole of 5 rad/s natural frequency and 0.6 damping ratio to the z-plane, T = 0.1 s",
         "s_re=-3.0 s_im=4.0 T=0.1", 0},
        // A natural frequency in hertz is 2π rad/s per hertz.
        {"ctrl_s_to_z_pole", "a pole with a natural frequency of 1 Hz and a damping ratio of 0.6, T = 0.1 s",
         "s_re=-3.7699111843077517 s_im=5.026548245743669 T=0.1", 0},
        // Overdamped: two real poles, and which one is not said.
        {"ctrl_s_to_z_pole", "a pole with wn = 5 rad/s and zeta = 1.5, T = 0.1 s", "T=0.1", 2},
        // The pole written as a number is the one mapped.
        {"ctrl_s_to_z_pole", "Map s = -1 + 2j with T = 0.1 s to z; the loop has a damping ratio of 0.4 and wn = 3.",
         "s_re=-1.0 s_im=2.0 T=0.1", 2},
        // A damped natural frequency is no natural frequency.
        {"ctrl_s_to_z_pole", "a pole with a damped natural frequency of 4 rad/s and a damping ratio of 0.6, T = 0.1 s",
         "s_im=4.0 T=0.1", 1},
        // No pole is spoken of.
        {"ctrl_s_to_z_pole", "A system with wn = 5 rad/s and zeta = 0.6 is sampled with T = 0.1 s. Where is z?",
         "T=0.1", 2},
        // Three states take three poles.
        {"ctrl_ackermann",
         "Desired poles with natural frequency 2 rad/s and damping 0.5 for A = [0 1 0; 0 0 1; -1 -2 -3], B = [0; 0; 1]",
         "A=[[0.0,1.0,0.0],[0.0,0.0,1.0],[-1.0,-2.0,-3.0]] B=[0.0,0.0,1.0]", 2},
    };
    for (const Read& c : reads) {
        const kz::Reading r = ctrl_test::read(c.key, c.question);
        EXPECT_EQ(ctrl_test::placed_text(r), c.placed) << c.question;
        EXPECT_EQ(r.unread, c.unread) << c.question;
    }
}

// A rate said as the sampling's ("sampled at 10 Hz", "a 10 Hz sample rate")
// is no frequency a response is taken at; a rate with no such words, or
// one said as the prewarping frequency, still is.
TEST(StatedValues, ASamplingRateIsNoFrequencyOfTheResponse) {
    struct Read {
        const char* key;
        const char* question;
        const char* placed;
        std::size_t unread;
    } reads[] = {
        {"ctrl_second_order_freq",
         "A second-order system with wn = 2 rad/s and zeta = 0.5 is sampled at 10 Hz. Magnitude?", "zeta=0.5 wn=2.0",
         1},
        {"ctrl_first_order_freq", "A first-order lag with K = 2 and tau = 1 s, a 10 Hz sample rate. Phase?",
         "K=2.0 tau=1.0", 1},
        {"ctrl_first_order_freq", "phase of a first-order lag with K = 2 and tau = 1 s at 10 Hz",
         "K=2.0 tau=1.0 w=62.83185307179586", 0},
        {"ctrl_tustin_prewarp", "Tustin with prewarping at 5 Hz of 1/(s+1) sampled at 100 Hz",
         "num=[1.0] den=[1.0,1.0] T=0.01 w=31.41592653589793", 0},
    };
    for (const Read& c : reads) {
        const kz::Reading r = ctrl_test::read(c.key, c.question);
        EXPECT_EQ(ctrl_test::placed_text(r), c.placed) << c.question;
        EXPECT_EQ(r.unread, c.unread) << c.question;
    }
    // The frequency response does not answer with the sampling rate taken
    // as its frequency.
    expect_not_answered_by(
        "The pole has a natural frequency of 2 rad/s and a damping ratio of 0.5; sampled at 10 Hz, where is it in z?",
        "ctrl_second_order_freq");
}

// The input's change is the size of the step put in ("the input change is
// 2", "a change in the input of 5 %", "when the input changes by 3"), where
// the output's change is the response's: each goes to its own input.
TEST(StatedValues, TheInputsChangeIsTheStepSize) {
    const Answered cases[] = {
        {"Smith method: t28 = 2 s, t63 = 5 s, the output change is 10 and the input change is 2. Process gain?",
         "ctrl_fopdt_smith", R"({"t28":2.0,"t63":5.0,"dy":10.0,"du":2.0})", "K"},
        {"Step test: the input change is 4 %, the output change is 12 degC, 28.3% at 3 s and 63.2% at 6 s. Time "
         "constant?",
         "ctrl_fopdt_smith", R"({"t28":3.0,"t63":6.0,"dy":12.0,"du":4.0})", "tau"},
        // A pressure is a level, though time is in its unit.
        {"Smith fit: the change in the input was 5 %, the change in the output was 20 kPa, t28 = 4 s, t63 = 9 s. "
         "Dead time?",
         "ctrl_fopdt_smith", R"({"t28":4.0,"t63":9.0,"dy":20.0,"du":5.0})", "theta"},
        {"First-order system with K = 2 and tau = 3 s: output at t = 3 s after an input change of 5?",
         "ctrl_first_order_step", R"({"K":2.0,"tau":3.0,"t":3.0,"A":5.0})", "y"},
        {"Output at t = 1 s of 4/(s+2) when the input changes by 3?", "ctrl_step_response",
         R"({"num":[4.0],"den":[1.0,2.0],"t":1.0,"A":3.0})", "y"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A change in radians per second is a rate, no level of the output.
    const kz::Reading rate =
        ctrl_test::read("ctrl_fopdt_smith", "Smith: input change 2, output change 8 rad/s, t28 = 1 s, t63 = 3 s. K?");
    EXPECT_EQ(ctrl_test::placed_text(rate), "t28=1.0 t63=3.0 du=2.0");
    EXPECT_EQ(rate.unread, 1u);
}

// "the step response at 2 s": a time after "at" that only the step's size
// is named beside, which takes no seconds, is the time the response is
// taken at; a time said otherwise ("step the input by 2 s later") is not.
TEST(StatedValues, ATimeAtWhichAStepResponseIsTakenIsItsTime) {
    const Answered cases[] = {
        {"Step response at 2 s of a FOPDT with process gain 3, time constant 4 s and delay 1 s?", "ctrl_fopdt_step",
         R"({"K":3.0,"tau":4.0,"theta":1.0,"t":2.0})", "y"},
        {"What is the step response at 6 s of a process with gain 0.5, time constant 4 s and dead time 1 s?",
         "ctrl_fopdt_step", R"({"K":0.5,"tau":4.0,"theta":1.0,"t":6.0})", "y"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const kz::Reading later = ctrl_test::read(
        "ctrl_fopdt_step", "first order plant with gain 2 and time constant 3 s; step the input by 2 s later: output?");
    EXPECT_EQ(ctrl_test::placed_text(later), "K=2.0 tau=3.0");
    EXPECT_EQ(later.unread, 1u);
}

// A gain said as the controller's ("controller gain 5", "a P controller
// with gain 5", "a proportional controller with a gain of 5") is the
// proportional gain, and one said as the plant's is the plant's: the thing
// before "with" owns the value named after it.
TEST(StatedValues, AGainSaidAsTheControllersIsTheProportionalGain) {
    const Answered cases[] = {
        {"What is the closed-loop time constant of a P controller with gain 5 on a plant with DC gain 2 and time "
         "constant 10 s?",
         "ctrl_closed_loop_first_order_p", R"({"K":2.0,"tau":10.0,"Kp":5.0})", "tau_cl"},
        {"A proportional controller with a gain of 5 controls a plant with DC gain 2 and time constant 10 s. "
         "Closed-loop time constant?",
         "ctrl_closed_loop_first_order_p", R"({"K":2.0,"tau":10.0,"Kp":5.0})", "tau_cl"},
        {"Plant gain 2, plant time constant 10 s, controller gain 5 (P only): closed-loop DC gain?",
         "ctrl_closed_loop_first_order_p", R"({"K":2.0,"tau":10.0,"Kp":5.0})", "dc_gain_cl"},
        {"A plant with a gain of 4 and a time constant of 2 s is under proportional control with Kp = 1: "
         "closed-loop time constant?",
         "ctrl_closed_loop_first_order_p", R"({"K":4.0,"tau":2.0,"Kp":1.0})", "tau_cl"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// The numbers of the answer's result `name`, entry by entry.
void expect_result(const Value& record, const std::string& name, const std::vector<double>& expected) {
    const Value* answer = record.find("answer");
    ASSERT_TRUE(answer) << name;
    const Value* values = answer->find("values");
    ASSERT_TRUE(values && values->is_array()) << name;
    for (const Value& v : values->items()) {
        if (v.items()[0].as_string() != name) continue;
        const Value& x = v.items()[1];
        std::vector<double> got;
        if (x.is_number()) got.push_back(std::stod(x.number_text()));
        if (x.is_array())
            for (const Value& e : x.items())
                if (e.is_number()) got.push_back(std::stod(e.number_text()));
        ASSERT_EQ(got.size(), expected.size()) << name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << name;
        return;
    }
    ADD_FAILURE() << "no result " << name;
}

// A number that says what the equipment weighs in tonnes is a mass like
// one in kg: said unused beside a result that takes no mass, and the mass
// in kg where an input takes one. Sampling the model is run at ("at 20 ms
// sampling on the PLC", "sampled at 10 Hz"), beside matrices of a
// capability that takes no time nor rate, says how the model is run: it is
// said unused. A question that discretizes the model, a time without
// sampling words, a result that takes no matrices, and a mass named as an
// input keep theirs unread.
TEST(StatedValues, AMassInTonnesAndTheSamplingAModelRunsAtAreSaidUnused) {
    const Answered cases[] = {
        {"The gantry carries 12 tonnes; its position loop has zeta = 0.45. Percent overshoot?",
         "ctrl_percent_overshoot", R"({"zeta":0.45})", "PO"},
        {"The ladle weighs 40 tonnes and G(s) = 2/(5s+1). DC gain?", "ctrl_dc_gain", R"({"num":[2.0],"den":[5.0,1.0]})",
         "dc_gain"},
        {"Our 7.5 tonne crane is modelled with zeta = 0.3 and wn = 2 rad/s. Peak time?", "ctrl_peak_time",
         R"({"zeta":0.3,"wn":2.0})", "Tp"},
        {"The cart weighs 2 tonnes, k = 8000 N/m and c = 1600 N s/m. Damping ratio?", "ctrl_mass_spring_damper",
         R"({"m":2000.0,"c":1600.0,"k":8000.0})", "zeta"},
        {"A = [0 1; -4 -2], run on the controller at 50 Hz sampling. Largest real part of the eigenvalues?",
         "ctrl_ss_eigenvalues", R"({"A":[[0.0,1.0],[-4.0,-2.0]]})", "max_real_part"},
        {"What is the largest real part of the eigenvalues of A = [-1 2; 0 -3]? The logger samples at 100 Hz.",
         "ctrl_ss_eigenvalues", R"({"A":[[-1.0,2.0],[0.0,-3.0]]})", "max_real_part"},
        {"State model: A = [0 1 0; 0 0 1; -6 -5.5 -2.4], and we run it at 20 ms sampling on the PLC. Largest "
         "real part of the eigenvalues of A?",
         "ctrl_ss_eigenvalues", R"({"A":[[0.0,1.0,0.0],[0.0,0.0,1.0],[-6.0,-5.5,-2.4]]})", "max_real_part"},
        {"A = [0 1; 0 0], B = [0; 1], Q = [1 0; 0 1], R = 1; the controller will be sampled at 1 kHz. LQR gain K?",
         "ctrl_lqr", R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"Q":[[1.0,0.0],[0.0,1.0]],"R":1.0})", "K"},
        {"Sampled at 10 Hz: A = [1 0.1; 0 1], B = [0.005; 0.1], Q = [1 0; 0 1], R = 1. Discrete LQR gain K?",
         "ctrl_dlqr", R"({"A":[[1.0,0.1],[0.0,1.0]],"B":[0.005,0.1],"Q":[[1.0,0.0],[0.0,1.0]],"R":1.0})", "K"},
        {"A = [1 0.1; 0 1], B = [0.005; 0.1], Q = [1 0; 0 1], R = 1, with a sampling period of 0.1 s. Discrete LQR "
         "gain K?",
         "ctrl_dlqr", R"({"A":[[1.0,0.1],[0.0,1.0]],"B":[0.005,0.1],"Q":[[1.0,0.0],[0.0,1.0]],"R":1.0})", "K"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // Answers worked out apart (scipy).
    const Value dome = ask("The gantry carries 12 tonnes; its position loop has zeta = 0.45. Percent overshoot?");
    expect_one_unused(dome, "12 tonnes");
    expect_result(dome, "PO", {20.534602842208866});
    expect_result(ask("The cart weighs 2 tonnes, k = 8000 N/m and c = 1600 N s/m. Damping ratio?"), "zeta", {0.2});
    const Value plc =
        ask("State model: A = [0 1 0; 0 0 1; -6 -5.5 -2.4], and we run it at 20 ms sampling on the PLC. "
            "Largest real part of the eigenvalues of A?");
    expect_one_unused(plc, "20 ms");
    expect_result(plc, "max_real_part", {-0.4726963888052188});
    const Value dlqr =
        ask("Sampled at 10 Hz: A = [1 0.1; 0 1], B = [0.005; 0.1], Q = [1 0; 0 1], R = 1. Discrete LQR gain K?");
    expect_one_unused(dlqr, "10 Hz");
    expect_result(dlqr, "K", {0.91707456, 1.63559619});
    expect_result(ask("A = [0 1; 0 0], B = [0; 1], Q = [1 0; 0 1], R = 1; the controller will be sampled at 1 kHz. "
                      "LQR gain K?"),
                  "K", {1.0, 1.7320508075688772});
    for (const char* q : {
             "A damping ratio of 0.4 and a mass of 3 tonnes: percent overshoot?",
             "A = [0 1; -2 -3] is discretized with ZOH at 20 ms sampling. Largest real part of the eigenvalues?",
             "A = [0 -1; 1 -2] with a 20 ms delay. Largest real part of the eigenvalues?",
             "A loop with zeta = 0.4 is sampled at 20 ms. Percent overshoot?",
             "Discrete LQR for A = [1 0.1; 0 1], B = [0.005; 0.1], Q = [1 0; 0 1], sampled at 10 Hz, and 0.5.",
         })
        EXPECT_NE(text(ask(q), "outcome"), "SOLVED") << q;
}

// Poles said beside the polynomial they make ("poles both at -8 -> (s+8)^2
// = [1 16 64]", "poles at -2 and -3, so alpha = [1 5 6]") are one value
// said twice: read, and the polynomial placed once. Poles or a list that
// differ from the polynomial placed stay unread.
TEST(StatedValues, PolesAndThePolynomialTheyMakeAreOneValueSaidTwice) {
    const Answered cases[] = {
        {"A = [0 1; -2 -3]; C = [1 0]; % estimator poles both at -8  -> (s+8)^2 = [1 16 64]\nL = ?",
         "ctrl_observer_gain", R"({"A":[[0.0,1.0],[-2.0,-3.0]],"C":[1.0,0.0],"alpha":[1.0,16.0,64.0]})", "L"},
        {"A = [0 1; -2 -3]; C = [1 0]; % estimator poles both at -8 -> [1 16 64]\nL = ?", "ctrl_observer_gain",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"C":[1.0,0.0],"alpha":[1.0,16.0,64.0]})", "L"},
        {"Observer for A = [0 1; -2 -3], C = [1 0]: observer poles both at -10, that is (s+10)^2 = s^2 + 20s + 100. "
         "L?",
         "ctrl_observer_gain", R"({"A":[[0.0,1.0],[-2.0,-3.0]],"C":[1.0,0.0],"alpha":[1.0,20.0,100.0]})", "L"},
        {"A = [0 1; 0 0], B = [0; 1]; desired poles at -2 and -3, so alpha = [1 5 6]. K?", "ctrl_ackermann",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,5.0,6.0]})", "K"},
        {"Place the closed-loop poles at -1 and -4, i.e. the polynomial [1 5 4], for A = [0 1; 0 0], B = [0; 1]. K?",
         "ctrl_ackermann", R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,5.0,4.0]})", "K"},
    };
    for (const Answered& c : cases) expect_answered(c);
    expect_result(ask("A = [0 1; -2 -3]; C = [1 0]; % estimator poles both at -8 -> [1 16 64]\nL = ?"), "L",
                  {13.0, 23.0});
    expect_result(ask("Observer for A = [0 1; -2 -3], C = [1 0]: observer poles both at -10, that is (s+10)^2 = s^2 + "
                      "20s + 100. L?"),
                  "L", {17.0, 47.0});
    expect_result(ask("A = [0 1; 0 0], B = [0; 1]; desired poles at -2 and -3, so alpha = [1 5 6]. K?"), "K",
                  {6.0, 5.0});
    for (const char* q : {
             "A = [0 1; -2 -3]; C = [1 0]; % estimator poles both at -8 -> [1 12 64]\nL = ?",
             "A = [0 1; 0 0], B = [0; 1]; desired poles at -2 and -4, so alpha = [1 5 6]. K?",
             "Observer for A = [0 1; -2 -3], C = [1 0]: observer poles at -4 and -6, i.e. s^2 + 9s + 20. L?",
         })
        EXPECT_EQ(text(ask(q), "outcome"), "NEEDS_INPUT") << q;
}

// A voltage or a current in prose ("runs at 24 V and", "a 48 V drive",
// "draws 20 mA at most") beside a capability none of whose values is a
// signal's level (a PID's gains, a tuning rule, poles, a norm) tells of
// the equipment: said unused. Beside a step's amplitude or a response it
// may be the size put in, and stays unread.
TEST(StatedValues, ALevelBesideACapabilityWithNoLevelIsSaidUnused) {
    const Answered cases[] = {
        {"The valve positioner runs at 24 V and its parallel PID has Kp = 3.6, Ki = 0.45 1/s, Kd = 1.9 s. "
         "Derivative time Td in standard form?",
         "ctrl_pid_parallel_to_standard", R"({"Kp":3.6,"Ki":0.45,"Kd":1.9})", "Td"},
        {"The 48 V drive is tuned by Ziegler-Nichols PID from an ultimate gain of 8 and an ultimate period of 2 s: "
         "proportional gain?",
         "ctrl_zn_ultimate", R"({"Ku":8.0,"Pu":2.0,"controller":"PID"})", "Kp"},
        {"The transmitter draws 20 mA at most; poles of G(s) = 5/(s^2 + 6s + 8)?", "ctrl_poles_zeros",
         R"({"num":[5.0],"den":[1.0,6.0,8.0]})", "poles"},
        {"G(s) = 4/(s^2 + 2s + 4) sits on a 12 V board. H-infinity norm?", "ctrl_hinf_norm",
         R"({"num":[4.0],"den":[1.0,2.0,4.0]})", "hinf"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const Value pid =
        ask("The valve positioner runs at 24 V and its parallel PID has Kp = 3.6, Ki = 0.45 1/s, Kd = "
            "1.9 s. Derivative time Td in standard form?");
    expect_one_unused(pid, "24 V");
    expect_result(pid, "Td", {0.5277777777777778});
    expect_result(ask("The 48 V drive is tuned by Ziegler-Nichols PID from an ultimate gain of 8 and an ultimate "
                      "period of 2 s: proportional gain?"),
                  "Kp", {4.8});
    expect_result(ask("G(s) = 4/(s^2 + 2s + 4) sits on a 12 V board. H-infinity norm?"), "hinf", {1.1547005383792515});
    for (const char* q : {
             "Our 230 V heater has G(s) = 3/(20s+1). What is its DC gain?",
             "The 24 V actuator has zeta = 0.5 and wn = 2 rad/s. Output at t = 1 s for a unit step?",
             "The valve positioner runs at 24 V and 4-20 mA; the parallel PID has Kp = 3.6, Ki = 0.45 1/s, Kd = 1.9 s, "
             "with a filter of 0.1 s on the derivative. Derivative time Td in standard form?",
         })
        EXPECT_EQ(text(ask(q), "outcome"), "NEEDS_INPUT") << q;
}

// A sampling rate beside the period an input holds ("sampled at 10 Hz (T =
// 0.1 s)", "every 0.05 s, i.e. at 20 Hz") is that period said again; a
// rate that is not the period's stays unread.
TEST(StatedValues, ARateAndThePeriodItMakesAreOneValueSaidTwice) {
    const Answered cases[] = {
        {"Sampled at 10 Hz (T = 0.1 s), map the pole s = -2 to the z-plane. z?", "ctrl_s_to_z_pole",
         R"({"s_re":-2.0,"s_im":0.0,"T":0.1})", "z_mag"},
        {"The discrete PID with Kp = 2, Ki = 0.5, Kd = 0.1 runs every 0.05 s, i.e. at 20 Hz. Coefficient of e[k]?",
         "ctrl_discrete_pid", R"({"Kp":2.0,"Ki":0.5,"Kd":0.1,"T":0.05})", "q0"},
        {"A pole at s = -1 + 2j, sampled every 0.1 s (10 Hz). Where is it in the z-plane, |z|?", "ctrl_s_to_z_pole",
         R"({"s_re":-1.0,"s_im":2.0,"T":0.1})", "z_mag"},
    };
    for (const Answered& c : cases) expect_answered(c);
    expect_result(ask("Sampled at 10 Hz (T = 0.1 s), map the pole s = -2 to the z-plane. z?"), "z_mag",
                  {0.8187307530779818});
    expect_result(ask("The discrete PID with Kp = 2, Ki = 0.5, Kd = 0.1 runs every 0.05 s, i.e. at 20 Hz. "
                      "Coefficient of e[k]?"),
                  "q0", {4.025});
    expect_result(ask("A pole at s = -1 + 2j, sampled every 0.1 s (10 Hz). Where is it in the z-plane, |z|?"), "z_mag",
                  {0.9048374180359595});
    for (const char* q : {"Sampled at 10 Hz (T = 0.2 s), map the pole s = -2 to the z-plane. z?",
                          "The discrete PID with Kp = 2, Ki = 0.5, Kd = 0.1 runs every 0.05 s, i.e. at 25 Hz. "
                          "Coefficient of e[k]?"})
        EXPECT_EQ(text(ask(q), "outcome"), "NEEDS_INPUT") << q;
}

// A count of things with a word that describes them ("3 spare sensors",
// "2 identical pumps"), how many of them are in use ("but use only 1"), a
// year naming an event ("the 2019 retrofit") and a course's number ("course
// 4220") are no values. A number said as the one used for a value ("we use
// 2 as the gain") stays unread.
TEST(StatedValues, CountsYearsAndCourseNumbersAreNoValues) {
    const Answered cases[] = {
        {"We have 3 spare sensors but use only 1 (part no. LS-2210). Its lag is G(s) = 2/(4s+1). DC gain?",
         "ctrl_dc_gain", R"({"num":[2.0],"den":[4.0,1.0]})", "dc_gain"},
        {"The plant has 2 identical pumps; G(s) = 3/(2s+1). DC gain?", "ctrl_dc_gain",
         R"({"num":[3.0],"den":[2.0,1.0]})", "dc_gain"},
        {"After the 2019 retrofit the loop has zeta = 0.5. Percent overshoot?", "ctrl_percent_overshoot",
         R"({"zeta":0.5})", "PO"},
        {"For course 4220, zeta = 0.5: percent overshoot?", "ctrl_percent_overshoot", R"({"zeta":0.5})", "PO"},
    };
    for (const Answered& c : cases) expect_answered(c);
    expect_result(ask("After the 2019 retrofit the loop has zeta = 0.5. Percent overshoot?"), "PO",
                  {16.303353482158048});
    for (const char* q :
         {"We use 2 as the gain; G(s) = 3/(2s+1). DC gain?", "The loop has zeta = 0.5 and 2019. Percent overshoot?"})
        EXPECT_EQ(text(ask(q), "outcome"), "NEEDS_INPUT") << q;
}

// A sum of money beside values written as the field writes them ("costs
// $120", "a 250 EUR controller", "$3,000", "45 €") is no value. A question
// about money alone, a price per something and a number between dollar
// signs of mathematics keep theirs.
TEST(StatedValues, ASumOfMoneyIsNoValue) {
    const Answered cases[] = {
        {"The sensor costs $120 and the loop has zeta = 0.5. Percent overshoot?", "ctrl_percent_overshoot",
         R"({"zeta":0.5})", "PO"},
        {"A 250 EUR controller with Kp = 2, Ki = 0.5 1/s, Kd = 0.1 s in parallel form. Td?",
         "ctrl_pid_parallel_to_standard", R"({"Kp":2.0,"Ki":0.5,"Kd":0.1})", "Td"},
        {"The upgrade costs 4000 dollars; G(s) = 2/(4s+1). DC gain?", "ctrl_dc_gain",
         R"({"num":[2.0],"den":[4.0,1.0]})", "dc_gain"},
        {"We paid $3,000 for the drive; zeta = 0.5. Percent overshoot?", "ctrl_percent_overshoot", R"({"zeta":0.5})",
         "PO"},
        {"The spare part is 45 €; zeta = 0.5. Percent overshoot?", "ctrl_percent_overshoot", R"({"zeta":0.5})", "PO"},
    };
    for (const Answered& c : cases) expect_answered(c);
    expect_result(ask("A 250 EUR controller with Kp = 2, Ki = 0.5 1/s, Kd = 0.1 s in parallel form. Td?"), "Td",
                  {0.05});
    EXPECT_NE(text(ask("I bought a drive for $300 and sold it for $450. What percentage did I gain?"), "outcome"),
              "SOLVED");
    for (const char* q : {"Effort costs 2 dollars per unit; zeta = 0.5. Percent overshoot?",
                          "The gain is $5$ and $G(s) = 1/(s+1)$: DC gain of G?"})
        EXPECT_EQ(text(ask(q), "outcome"), "NEEDS_INPUT") << q;
}

// The rest of a state model written beside the eigenvalues of its A ("A =
// ..., B = ..., C = ..., D = 0": two of B, C and D) is read and said unused:
// A alone gives them. A question of the model's modes, which B and C tell
// apart, one that writes only B, and one that gives a gain keep them.
TEST(StatedValues, TheRestOfAStateModelBesideTheEigenvaluesOfAIsSaidUnused) {
    const Answered cases[] = {
        {"State model of the level loop: A = [0 1 0; 0 0 1; -6 -5.5 -2.4], B = [0; 0; 1.2], C = [3 0 0], D = 0, "
         "and we run it at 20 ms sampling on the PLC. What is the largest real part among the eigenvalues of A?",
         "ctrl_ss_eigenvalues", R"({"A":[[0.0,1.0,0.0],[0.0,0.0,1.0],[-6.0,-5.5,-2.4]]})", "max_real_part"},
        {"The model x' = Ax + Bu, y = Cx with A = [-1 0; 1 -4], B = [1; 0], C = [0 1]. Eigenvalues of A?",
         "ctrl_ss_eigenvalues", R"({"A":[[-1.0,0.0],[1.0,-4.0]]})", "eigenvalues"},
        {"A = [0 1; -2 -3], B = [0; 1], C = [1 0], D = 0. Largest real part of the eigenvalues?", "ctrl_ss_eigenvalues",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]]})", "max_real_part"},
        {"A = [0 1; -2 -3], B = [0; 1], K = [2 1]. Closed-loop poles?", "ctrl_state_feedback_poles",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0],"K":[2.0,1.0]})", "poles"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const Value plc =
        ask("State model of the level loop: A = [0 1 0; 0 0 1; -6 -5.5 -2.4], B = [0; 0; 1.2], C = [3 0 "
            "0], D = 0, and we run it at 20 ms sampling on the PLC. What is the largest real part among "
            "the eigenvalues of A?");
    EXPECT_EQ(text(plc, "unused"), R"(["B = [0; 0; 1.2]","C = [3 0 0]","D = 0","20 ms"])");
    expect_result(plc, "max_real_part", {-0.4726963888052188});
    expect_result(ask("A = [0 1; -2 -3], B = [0; 1], C = [1 0], D = 0. Largest real part of the eigenvalues?"),
                  "max_real_part", {-1.0});
    expect_not_answered_by("A = [1 0; 0 2], B = [1; 0], C = [1 1]. Is the uncontrollable mode stable?",
                           "ctrl_ss_eigenvalues");
    EXPECT_EQ(text(ask("A = [0 1; -2 -3], B = [0; 1]. Eigenvalues?"), "outcome"), "NEEDS_INPUT");
}

}  // namespace

// Values written in words in typed questions: each question is read exactly
// as its twin with the values in digits (the same outcome, capability, inputs
// and asked result), and number words that count or name things are never
// read as a value.
#include <gtest/gtest.h>

#include <string>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"
#include "reading_helpers.h"

namespace {

using kz::json::Value;

using ctrl_test::ask;
using ctrl_test::text;

// Every row asks both wordings and compares the answers with each other, not with a fixed result.
// A row therefore passes whenever both twins are read alike, a refusal included, and the two
// checks after the loop pin real outcomes. A new row must differ between its twins only in how a
// value or its unit is written.
TEST(ValueWords, AQuestionWithItsValuesInWordsReadsAsItsTwinInDigits) {
    // Number words that are not under test stay in words on both sides: "five cycles later" in the
    // free vibration row and "after ten seconds" in the settling row. Turning them into digits in
    // the twin would test something else.
    const struct {
        // The forms covered combine in different ways: "forty five" adds to 45, "fourteen hundred"
        // multiplies to 1400, "twenty five hundredths" divides 25 by 100 to 0.25, and "one and a
        // half" adds a part to give 1.5.
        const char* words;
        // The twin is the reference, so its number must be exactly what the words say. A part of a
        // unit is carried into the number: "a tenth of a second" pairs with 0.1 s, and "half a kg"
        // with 0.5 kg.
        const char* digits;
    } cases[] = {
        {"percent overshoot for a damping ratio of one half", "percent overshoot for a damping ratio of 0.5"},
        {"peak time for zeta 0.5 and a natural frequency of twelve rad/s",
         "peak time for zeta 0.5 and a natural frequency of 12 rad/s"},
        {"A process with a gain of three, a time constant of twelve seconds and a dead time of four seconds "
         "receives a unit step. What is the output at t equal to ten seconds?",
         "A process with a gain of 3, a time constant of 12 seconds and a dead time of 4 seconds receives a unit "
         "step. What is the output at t equal to 10 seconds?"},
        {"What percent overshoot does a damping ratio of zero point six four give?",
         "What percent overshoot does a damping ratio of 0.64 give?"},
        {"step response of a second-order system with zeta 0.5 and wn 2 rad/s at t equal to ten seconds",
         "step response of a second-order system with zeta 0.5 and wn 2 rad/s at t equal to 10 seconds"},
        {"settling time for a damping ratio of point four and a natural frequency of five rad/s",
         "settling time for a damping ratio of .4 and a natural frequency of 5 rad/s"},
        {"percent overshoot when zeta is a quarter", "percent overshoot when zeta is 0.25"},
        {"peak time with zeta = 0.25 and wn = forty five rad/s", "peak time with zeta = 0.25 and wn = 45 rad/s"},
        {"first order step response: K = 1.5, tau = three seconds, t = six seconds",
         "first order step response: K = 1.5, tau = 3 seconds, t = 6 seconds"},
        {"damping ratio of 0.4 and natural frequency of 5 rad/s: settling time using a five percent band",
         "damping ratio of 0.4 and natural frequency of 5 rad/s: settling time using a 5 percent band"},
        {"mass half a kg spring 200N/m damper 4Ns/m whats wn", "mass 0.5 kg spring 200N/m damper 4Ns/m whats wn"},
        {"Need forty-five degrees of lead at twelve rad/s: where does the lead zero go?",
         "Need 45 degrees of lead at 12 rad/s: where does the lead zero go?"},
        {"A natural frequency of one hundred rad/s with a damping ratio of 0.35: at what frequency is the "
         "resonance?",
         "A natural frequency of 100 rad/s with a damping ratio of 0.35: at what frequency is the resonance?"},
        {"peak time for zeta 0.5 and a natural frequency of one and a half rad/s",
         "peak time for zeta 0.5 and a natural frequency of 1.5 rad/s"},
        {"settling time for zeta = 0.5 and wn = three quarters", "settling time for zeta = 0.5 and wn = 0.75"},
        {"The loop starts to oscillate steadily at a gain of six, with one cycle every two point five seconds. "
         "What derivative time should a Ziegler-Nichols PID use?",
         "The loop starts to oscillate steadily at a gain of 6, with one cycle every 2.5 seconds. What derivative "
         "time should a Ziegler-Nichols PID use?"},
        {"Process gain of 0.8, time constant of fifteen s and a dead time of three s. Cohen-Coon PID proportional "
         "gain?",
         "Process gain of 0.8, time constant of 15 s and a dead time of 3 s. Cohen-Coon PID proportional gain?"},
        {"In a free vibration test the first peak is nine millimetres and five cycles later the peak is two "
         "millimetres. Estimate the damping ratio.",
         "In a free vibration test the first peak is 9 millimetres and five cycles later the peak is 2 "
         "millimetres. Estimate the damping ratio."},
        {"A parallel PID has a proportional gain of five, an integral gain of a half and a derivative gain of two. "
         "What is the derivative time?",
         "A parallel PID has a proportional gain of 5, an integral gain of 0.5 and a derivative gain of 2. What is "
         "the derivative time?"},
        {"Poles with a decay rate of two and a damped frequency of six rad/s. Percent overshoot?",
         "Poles with a decay rate of 2 and a damped frequency of 6 rad/s. Percent overshoot?"},
        {"poles at minus two and minus five: is the system stable?", "poles at -2 and -5: is the system stable?"},
        {"percent overshoot for a damping ratio of six tenths", "percent overshoot for a damping ratio of 0.6"},
        {"peak time with zeta = one tenth and wn = 4 rad/s", "peak time with zeta = 0.1 and wn = 4 rad/s"},
        {"settling time for a damping ratio of twenty five hundredths and a natural frequency of 8 rad/s",
         "settling time for a damping ratio of 0.25 and a natural frequency of 8 rad/s"},
        // A level reached, then its moment: "peaks at eleven point five at
        // zero point eight seconds".
        {"The step response peaks at eleven point five at zero point eight seconds and settles at ten. What "
         "natural frequency does a second-order fit give?",
         "The step response peaks at 11.5 at 0.8 seconds and settles at 10. What natural frequency does a "
         "second-order fit give?"},
        {"The speed peaks at fourteen hundred rpm at zero point three seconds and settles at twelve hundred rpm. "
         "What damping ratio does a second-order fit give?",
         "The speed peaks at 1400 rpm at 0.3 seconds and settles at 1200 rpm. What damping ratio does a "
         "second-order fit give?"},
        {"A first-order response settles to three after ten seconds from a unit step; its gain?",
         "A first-order response settles to 3 after ten seconds from a unit step; its gain?"},
        // A part of one of the unit after it: "a tenth of a second".
        {"Servo with DC gain 3, zeta = 0.5, wn = 25 rad/s. A unit step goes in; where is the output a tenth of a "
         "second later?",
         "Servo with DC gain 3, zeta = 0.5, wn = 25 rad/s. A unit step goes in; where is the output 0.1 s later?"},
        {"first order step response: K = 2, tau = 1 s, t = a fifth of a second",
         "first order step response: K = 2, tau = 1 s, t = 0.2 s"},
        // A part of one is a value right after the name of what it gives.
        {"percent overshoot for damping ratio seven tenths", "percent overshoot for damping ratio 0.7"},
        {"settling time for zeta 0.5 and natural frequency three quarters rad/s",
         "settling time for zeta 0.5 and natural frequency 0.75 rad/s"},
        // "a" between a unit and a time is "per".
        {"Damping ratio of 0.3, natural frequency fifty radians a second. Resonant frequency?",
         "Damping ratio of 0.3, natural frequency 50 radians per second. Resonant frequency?"},
        {"peak time for zeta 0.5 and a natural frequency of three rad a second",
         "peak time for zeta 0.5 and a natural frequency of 3 rad/s"},
        // A value still missing stops the reading as it does in digits.
        {"peak time for a damping ratio of one half", "peak time for a damping ratio of 0.5"},
        // A value right after the last word of a quantity's name, before a
        // mark or the end.
        {"Percent overshoot with damping ratio point four?", "Percent overshoot with damping ratio 0.4?"},
        {"Percent overshoot with damping ratio zero point four?", "Percent overshoot with damping ratio 0.4?"},
        {"Scalar Kalman steady state: a = 1, c = 1, process noise variance 0.25, measurement noise variance two. "
         "Gain?",
         "Scalar Kalman steady state: a = 1, c = 1, process noise variance 0.25, measurement noise variance 2. "
         "Gain?"},
        {"Random walk with process noise variance one quarter, measured directly (c = 1) with noise variance one. "
         "Steady-state Kalman gain?",
         "Random walk with process noise variance 0.25, measured directly (c = 1) with noise variance 1. "
         "Steady-state Kalman gain?"},
    };
    // The checks are EXPECT, not ASSERT, so one misread row does not hide the rows after it.
    for (const auto& c : cases) {
        const Value w = ask(c.words);
        const Value d = ask(c.digits);
        // The message is not compared, so the twins may differ there. "needs" is on the list
        // because a row may lack an input: both twins must then ask for the same one.
        for (const char* key : {"outcome", "capability", "inputs", "target", "needs"})
            EXPECT_EQ(text(w, key), text(d, key)) << key << " of: " << c.words;
    }
    // Equality of twins alone would hold if both were refused. This fixes that the words really
    // supply the value: overshoot depends on the damping ratio only, so one half is enough to
    // solve it.
    EXPECT_EQ(text(ask("percent overshoot for a damping ratio of one half"), "outcome"), "SOLVED");
    // Peak time also depends on the natural frequency, which this question does not give. The
    // value in words must not be used to fill that gap, nor may the question be solved without it.
    EXPECT_EQ(text(ask("peak time for a damping ratio of one half"), "outcome"), "NEEDS_INPUT");
}

// Here the expected reading is written out, since there is no twin to compare with. A number word
// wrongly taken as a value shows up as an extra or changed input, or as another capability.
TEST(ValueWords, NumberWordsThatCountOrNameAreNoValue) {
    // Some counts are inputs in their own right: "two cycles later" gives n = 2 in the logarithmic
    // decrement, while "two poles" or "two decimals" must leave no trace in the inputs.
    const struct {
        const char* question;
        const char* capability;
        // This is compared as text, so the order of the keys and the form of the numbers matter:
        // real values carry a decimal point (10.0) and the cycle count does not (1). In the
        // root-locus row, the poles 0, -1, -5 and -8 multiply out to s^4 + 14s^3 + 53s^2 + 40s,
        // hence the last 0.0, and the zero at -3 gives [1.0,3.0].
        const char* inputs;
    } cases[] = {
        {"percent overshoot for a system with two poles and a damping ratio of 0.5", "ctrl_percent_overshoot",
         R"({"zeta":0.5})"},
        {"successive peaks 10 and 6 one cycle apart: damping ratio by the log decrement", "ctrl_log_decrement",
         R"({"x1":10.0,"xn":6.0,"n":1})"},
        {"free vibration, peaks 5.2 then 2.1 two cycles later. zeta from log dec?", "ctrl_log_decrement",
         R"({"x1":5.2,"xn":2.1,"n":2})"},
        {"One of the poles of the sampled loop sits at z = 0.6 + 0.3j, with a 50 ms sampling period. What "
         "damping ratio does the equivalent continuous pole have?",
         "ctrl_z_to_s_pole", R"({"z_re":0.6,"z_im":0.3,"T":0.05})"},
        {"Given: open-loop poles at s = 0, -1, -5, -8 and one zero at s = -3. Find the real-axis intercept of the "
         "root-locus asymptotes.",
         "ctrl_locus_asymptotes", R"({"num":[1.0,3.0],"den":[1.0,14.0,53.0,40.0,0.0]})"},
        {"percent overshoot for zeta = 0.5, rounded to two decimals", "ctrl_percent_overshoot", R"({"zeta":0.5})"},
        {"percent overshoot for zeta = 0.5, give the answer to three significant figures", "ctrl_percent_overshoot",
         R"({"zeta":0.5})"},
        {"settling time of a system with two degrees of freedom, zeta = 0.4 and wn = 5", "ctrl_settling_time",
         R"({"zeta":0.4,"wn":5.0})"},
        {"the one that has zeta = 0.3: percent overshoot", "ctrl_percent_overshoot", R"({"zeta":0.3})"},
        {"controllability of the three states with A = [0 1; -2 -3] and B = [0; 1]", "ctrl_controllability",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0]})"},
        // A count right after a quantity's name, before what it counts.
        {"percent overshoot for a damping ratio of 0.5 with gain two poles away", "ctrl_percent_overshoot",
         R"({"zeta":0.5})"},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        // The message is printed on failure because it can tell why a question was not solved,
        // which the outcome alone does not.
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        // The whole text must match, not a part of it, so that an input added from a counting word
        // fails the row even when the right inputs are there too.
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    }
}

// A duration in two units or with a half reads as its twin in one unit; a
// list or a range of times does not join.
TEST(ValueWords, ADurationInTwoUnitsReadsAsOneNumber) {
    // The test has two halves: the table holds durations that must join into one number, and the
    // blocks after it hold pairs of times that must stay apart. A change to the joining rule has
    // to satisfy both.
    const struct {
        const char* parts;
        // The sums behind the twins: 2 min 40 s is 2 * 60 + 40 = 160 s, and 1 h and 30 min is 60 +
        // 30 = 90 min. A half belongs to the unit named with it, so "a minute and a half" is 1.5
        // minutes and "2 and a half hours" is 2.5 hours.
        const char* whole;
    } cases[] = {
        {"Smith's method: the 28.3 % point at 95 s and the 63.2 % point at 2 min 40 s after a 5 % step; the output "
         "changed by 7.5 %. Dead time?",
         "Smith's method: the 28.3 % point at 95 s and the 63.2 % point at 160 s after a 5 % step; the output "
         "changed by 7.5 %. Dead time?"},
        {"FOPDT K = 2, tau = 30 s, dead time 10 s: unit step response after a minute and a half?",
         "FOPDT K = 2, tau = 30 s, dead time 10 s: unit step response after 1.5 minutes?"},
        {"first-order lag K = 2, tau = 30 min: unit step output after 2 and a half hours?",
         "first-order lag K = 2, tau = 30 min: unit step output after 2.5 hours?"},
        {"FOPDT K = 2, tau = 20 min, dead time 5 min: unit step response after 1 h and 30 min?",
         "FOPDT K = 2, tau = 20 min, dead time 5 min: unit step response after 90 min?"},
    };
    for (const auto& c : cases) {
        const Value p = ask(c.parts);
        const Value w = ask(c.whole);
        // "needs" is left out here, unlike in the first test, because each row must also be solved
        // and so has no input missing.
        for (const char* key : {"outcome", "capability", "inputs", "target"})
            EXPECT_EQ(text(p, key), text(w, key)) << key << " of: " << c.parts;
        // Without this check a row would pass if the joined and the single duration were both
        // refused in the same way.
        EXPECT_EQ(text(p, "outcome"), "SOLVED") << c.parts << ": " << text(p, "message");
    }
    // Two times in the same unit, a smaller part as long as the larger unit,
    // or two parts joined by "and" with a word after them stay two values.
    {
        // Joining here would make one time of 2 * 60 + 30 = 150 s and leave the dead time without
        // its value. The words "dead time" after "30 s" claim the second part.
        const Value r =
            ask("FOPDT with gain 0.8, time constant 2 min and 30 s dead time. If I step the input by "
                "10 units, where is the output after 3 minutes?");
        // Only this stretch of the inputs is searched for, so the gain, the step size and the
        // output time are not pinned here. The search relies on tau being written directly before
        // theta.
        EXPECT_NE(text(r, "inputs").find("\"tau\":120.0,\"theta\":30.0"), std::string::npos) << text(r, "inputs");
    }
    // The first question repeats one unit. In the second, 90 s is longer than the minute before
    // it, which is not how a single duration is written.
    for (const char* q :
         {"step response of 1/(s+1) at t = 2 s and 5 s", "step response of 1/(s+1) at t = 1 min 90 s"}) {
        const Value r = ask(q);
        // Some time must be placed as t, otherwise the searches below for wrong sums would succeed
        // on inputs that hold no time at all.
        EXPECT_NE(text(r, "inputs").find("\"t\":"), std::string::npos) << q;
        // 7 would be the sum of 2 s and 5 s. The search text has no closing mark after the digit,
        // so it also catches 7.0.
        EXPECT_EQ(text(r, "inputs").find("\"t\":7"), std::string::npos) << q;
        // 150 would be 1 min 90 s added up as 60 + 90. Both sums are looked for in both questions,
        // though each can arise from only one of them.
        EXPECT_EQ(text(r, "inputs").find("\"t\":150"), std::string::npos) << q;
        // The second time is a second value of t, no dead time of a
        // first-order plant.
        EXPECT_EQ(text(r, "inputs").find("theta"), std::string::npos) << q << ": " << text(r, "inputs");
    }
}

}  // namespace

// Typed questions answered end to end by the control model: documented
// questions, readings of the procedures and the refusals of the reader.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"
#include "reading_helpers.h"

namespace {

using kz::json::Value;

const std::string D = "DC gain of a transfer function: ";
constexpr const char* kFormMessage =
    "This documented question is not answered by the package: see the capability's guide for what it computes.";

using ctrl_test::ask;
using ctrl_test::text;

// The keys of a record, in order.
std::string keys(const Value& record) {
    std::string out;
    for (const auto& [k, v] : record.members()) out += (out.empty() ? "" : " ") + k;
    return out;
}

// The JSON text of one output of the record's answer ("values" triples).
std::string answer_value(const Value& record, std::string_view name) {
    const Value* answer = record.find("answer");
    if (!answer || !answer->find("values")) return "<no answer>";
    for (const Value& triple : answer->find("values")->items())
        if (triple.items()[0].as_string() == name) return kz::json::write(triple.items()[1]);
    return "<no " + std::string(name) + ">";
}

// The record's output named before "=" has the JSON text after it
// ("Kp=8.0").
void expect_output(const Value& record, std::string_view output, std::string_view question) {
    const std::size_t eq = output.find('=');
    EXPECT_EQ(answer_value(record, output.substr(0, eq)), output.substr(eq + 1)) << question;
}

// A question, the capability that answers it ("" when any may) and one
// output of the answer as "name=JSON".
struct SolvedCase {
    const char* question;
    const char* capability;
    const char* output;
};

// Each question is solved, by its capability, with its output.
void expect_solved(std::span<const SolvedCase> cases) {
    for (const SolvedCase& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        if (*c.capability) {
            EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        }
        expect_output(r, c.output, c.question);
    }
}

// A question solved by its capability, leading with an output of a value.
struct AnswerCase {
    const char* question;
    const char* capability;
    const char* output;
    const char* value;
};

// Each question is solved by its capability, leads with its output and
// gives that output's value.
void expect_answers(std::span<const AnswerCase> cases) {
    for (const AnswerCase& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.output) << c.question;
        EXPECT_EQ(answer_value(r, c.output), c.value) << c.question;
    }
}

TEST(ControlAsk, DocumentedQuestionsAnswerWithTheirForm) {
    const Value r = ask(D + "num = [2, 6], den = [1, 5, 4], A = 3");
    EXPECT_EQ(keys(r), "capability name kind inputs target request reading outcome message answer");
    EXPECT_EQ(text(r, "reading"), "form");
    EXPECT_EQ(text(r, "capability"), "ctrl_dc_gain");
    EXPECT_EQ(text(r, "inputs"), R"({"num":"[2, 6]","den":"[1, 5, 4]","A":3.0})");
    EXPECT_EQ(text(r, "target"), "dc_gain");
    EXPECT_EQ(text(r, "request"), R"({"key":"ctrl_dc_gain","inputs":{"num":"[2, 6]","den":"[1, 5, 4]","A":3.0},)"
                                  R"("target":null})");
    EXPECT_EQ(text(r, "outcome"), "SOLVED");
    EXPECT_EQ(text(r, "message"), "DC gain and final value of a step response.");
    EXPECT_EQ(answer_value(r, "dc_gain"), "1.5");
    EXPECT_EQ(answer_value(r, "final_value"), "4.5");
    EXPECT_EQ(keys(*r.find("answer")),
              "outcome message value unit solved_for si values target phrase assumptions name equation");

    // Other values at the slots, polite words and a question mark.
    const Value other = ask("Please compute the " + D + "num = [2, 6], den = [1, 5, 4], A = 2?");
    EXPECT_EQ(text(other, "reading"), "form");
    EXPECT_EQ(text(other, "inputs"), R"({"num":"[2, 6]","den":"[1, 5, 4]","A":2.0})");
    EXPECT_EQ(answer_value(other, "final_value"), "3.0");
}

TEST(ControlAsk, DocumentedRefusals) {
    struct Case {
        std::string question;
        const char* outcome;
        const char* message;
    } cases[] = {
        // Matches a solved form and the refused form of the same wording: the
        // run refuses as documented.
        {D + "num = [10], den = [1, 2, 0]", "INVALID_INPUT",
         "DC gain and final value of a step response: G(s) has a pole at s = 0: the DC gain is infinite."},
        {D + "num = [10], den = [1, 0, 1]", "INVALID_INPUT",
         "DC gain and final value of a step response: the system is not stable, so its step response has no "
         "final value."},
        {D + "num = [10], den = [1, 3, 2], zz = 1", "UNRECOGNIZED_FORMAT", kFormMessage},
        {D + "num = [10]", "NEEDS_INPUT", kFormMessage},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question;
        EXPECT_EQ(text(r, "message"), c.message) << c.question;
        EXPECT_EQ(text(r, "reading"), "form") << c.question;
    }
    const Value keyless = ask(D + "num = [10]");
    EXPECT_EQ(keys(keyless), "outcome capability inputs target message reading");
    EXPECT_EQ(text(keyless, "capability"), "null");
}

TEST(ControlAsk, AckermannFormKeepsItsMatrixAndReadsOtherPoles) {
    const std::string q = "Ackermann pole placement: A = [[0, 1], [0, 0]], B = [0, 1], alpha = [1, 4, 4]";
    const Value r = ask(q);
    EXPECT_EQ(text(r, "reading"), "form");
    EXPECT_EQ(text(r, "capability"), "ctrl_ackermann");
    EXPECT_EQ(text(r, "inputs"), R"({"A":"0, 1; 0, 0","B":"[0, 1]","alpha":"[1, 4, 4]"})");
    EXPECT_EQ(answer_value(r, "K"), "[4.0,4.0]");
    const Value other = ask("Ackermann pole placement: A = [[0, 1], [0, 0]], B = [0, 1], alpha = [2, 8, 8]");
    EXPECT_EQ(text(other, "inputs"), R"({"A":"0, 1; 0, 0","B":"[0, 1]","alpha":"[2, 8, 8]"})");
    EXPECT_EQ(answer_value(other, "K"), "[4.0,4.0]");
    // The matrix is no slot: another A is no documented question.
    EXPECT_EQ(text(ask("Ackermann pole placement: A = [[0, 1], [1, 0]], B = [0, 1], alpha = [1, 4, 4]"), "reading"),
              "reader");
}

TEST(ControlAsk, ReadingsOfTypedQuestions) {
    const Value r = ask("Find the final value of the step response for num = [2, 6], den = [1, 5, 4] and A = 3.");
    EXPECT_EQ(text(r, "reading"), "reader");
    EXPECT_EQ(text(r, "capability"), "ctrl_dc_gain");
    EXPECT_EQ(text(r, "inputs"), R"({"num":[2,6],"den":[1,5,4],"A":3.0})");
    EXPECT_EQ(text(r, "target"), "final_value");
    EXPECT_EQ(text(r, "outcome"), "SOLVED");
    EXPECT_EQ(answer_value(r, "final_value"), "4.5");

    // The DC gain set aside is the capability's other result: the final
    // value asked is read.
    const Value aside =
        ask("Find the final value of the step response for num = [2, 6], den = [1, 5, 4] and A = 3, "
            "not the DC gain.");
    EXPECT_EQ(text(aside, "outcome"), "SOLVED");
    EXPECT_EQ(text(aside, "target"), "final_value");
    EXPECT_EQ(answer_value(aside, "final_value"), "4.5");
    // A percentage set aside that names no result of it is a value the
    // reader cannot read.
    const Value negated =
        ask("Find the final value of the step response for num = [2, 6], den = [1, 5, 4] and A = 3, "
            "not 20 %.");
    EXPECT_EQ(text(negated, "outcome"), "NEEDS_INPUT");
    EXPECT_EQ(text(negated, "needs"), "[]");
    EXPECT_EQ(text(negated, "message"),
              "This looks like DC gain and final value of a step response, but the question could not be read "
              "completely (the word 'not' changes the meaning in a way this reader does not read). Check the inputs "
              "and solve it from the form.");
    EXPECT_EQ(negated.find("answer"), nullptr);

    // Said "complex point", which tells the value at a point from the step
    // response at a time (the same inputs).
    const Value evaluated =
        ask("Evaluate the magnitude of the transfer function with num = [2, 1] and den = [1, 3, 2] "
            "at the complex point s_re = -3, s_im = 1.");
    EXPECT_EQ(text(evaluated, "reading"), "reader");
    EXPECT_EQ(text(evaluated, "capability"), "ctrl_tf_evaluate");
    EXPECT_EQ(text(evaluated, "target"), "magnitude");
    EXPECT_EQ(answer_value(evaluated, "G_re"), "-1.1");
    EXPECT_EQ(answer_value(evaluated, "G_im"), "-1.3");
    EXPECT_EQ(answer_value(evaluated, "magnitude"), "1.70293863659");
    EXPECT_EQ(answer_value(evaluated, "angle_deg"), "-130.236358309");

    // Without "complex point" the question still names this capability's
    // result and none of the step response's words.
    const Value unsaid =
        ask("Evaluate the magnitude of the transfer function with num = [2, 1] and den = [1, 3, 2] "
            "at s_re = -3, s_im = 1.");
    EXPECT_EQ(text(unsaid, "outcome"), "SOLVED");
    EXPECT_EQ(text(unsaid, "capability"), "ctrl_tf_evaluate");

    // G(s) written as an expression fills the lists.
    const Value expression = ask("What is the DC gain of G(s) = 2/(s+3)?");
    EXPECT_EQ(text(expression, "outcome"), "SOLVED");
    EXPECT_EQ(text(expression, "capability"), "ctrl_dc_gain");
    EXPECT_EQ(text(expression, "inputs"), R"({"num":[2.0],"den":[1.0,3.0]})");
    EXPECT_EQ(answer_value(expression, "dc_gain"), "0.666666666667");
}

// Questions written as people write them: expressions, units, Greek
// symbols, yes-or-no questions, typing errors. The values were computed
// apart from this program.
TEST(ControlAsk, QuestionsAsPeopleWriteThemAreAnswered) {
    struct Case {
        const char* question;
        const char* capability;
        const char* output;
        const char* value;  // the output's value in the answer, as JSON
    } cases[] = {
        // Transfer functions and polynomials written as expressions.
        {"DC gain of G(s) = (2s+5)/(s^2+3s+7)", "ctrl_dc_gain", "dc_gain", "0.714285714286"},
        {"Is s^3 + 3s^2 + 5s + 2 stable?", "ctrl_routh_hurwitz", "first_column", "[1.0,3.0,4.33333333333,2.0]"},
        {"Is s^3 + 3s^2 + 5s + 2 stable?", "ctrl_routh_hurwitz", "stable", "true"},
        {"series connection of G1(s) = 1/(s+1) and G2(s) = 2/(s+3)", "ctrl_series_connection", "den", "[1.0,4.0,3.0]"},
        {"closed loop of H(s) = 1/(s+4) around G(s) = 5/(s+1)", "ctrl_feedback_connection", "den", "[1.0,5.0,9.0]"},
        {"Jury test of z^2 - z + 0.5", "ctrl_jury_test", "stable", "true"},
        {"Nyquist encirclements of -1 for K G(s) = 1/((s+1)(s+2)) with K = 4", "ctrl_nyquist", "N", "0"},
        {"bandwith of 10/(s+10)", "ctrl_bandwidth", "wb", "10.0"},  // a typing error too
        // Units converted to the unit an input's meaning names.
        {"peak time for zeta = 0.5 and wn = 4 rad/s", "ctrl_peak_time", "Tp", "0.906899682117"},
        {"peak time for ζ = 0.4 and a natural frequency of 2 Hz", "ctrl_peak_time", "Tp", "0.272772362795"},
        {"Tustin discretization of 5/(s+5) with a sampling period of 20 ms", "ctrl_tustin", "denz",
         "[1.0,-0.904761904762]"},
        {"lead compensator with 45 degrees of maximum phase lead at 10 rad/s", "ctrl_lead_design", "alpha",
         "0.171572875254"},
        {"mass spring damper: m = 500 g, k = 20 N/m, c = 1 N*s/m, damping ratio?", "ctrl_mass_spring_damper", "zeta",
         "0.158113883008"},
        // Greek symbols, symbols without "=", complex numbers.
        {"settling time for ζ = 0.5 and ωn = 2", "ctrl_settling_time", "Ts", "4.0"},
        {"rise time for zeta 0.5 and omega_n 2 rad/s", "ctrl_rise_time_second", "Tr_10_90", "0.818786473664"},
        {"magnitude of G(s) = 10/(s^2+2s+10) at s = -1 + 2j", "ctrl_tf_evaluate", "magnitude", "2.0"},
        {"map s = -2 ± 3j to the z-plane with T = 0.1 s", "ctrl_s_to_z_pole", "z_mag", "0.818730753078"},
        // Yes-or-no questions; a word of the capability's own texts is no
        // negation.
        {"Is A = [[1, 2], [0, -3]] stable?", "ctrl_ss_eigenvalues", "stable", "false"},
        {"how many clockwise encirclements of -1 does L(s) = 2/(s-1) make?", "ctrl_nyquist", "N", "-1"},
        // "20 percent" is "20 %"; a verb ends the asked quantity, and what a
        // name says after "from" is an input, not the result.
        {"damping ratio for 20 percent overshoot", "ctrl_damping_from_overshoot", "zeta", "0.455949810769"},
        {"what damping ratio gives 10% overshoot?", "ctrl_damping_from_overshoot", "zeta", "0.591155033799"},
        // A percent to the input whose meaning writes one; the words before
        // the clause of a value do not name it.
        {"what is the settling time with a 5% band for zeta = 0.5 and wn = 2?", "ctrl_settling_time", "Ts", "3.0"},
        {"phase of G(s) = 1/(s+1) at w = 1 rad/s", "ctrl_bode_point", "phase_deg", "-45.0"},
        {"s^3 + 6s^2 + 11s + 6 = 0: is it stable?", "ctrl_routh_hurwitz", "stable", "true"},
        // "How long" asks for the time of the verb after "to".
        {"how long does it take to settle if zeta = 0.5 and wn = 2?", "ctrl_settling_time", "Ts", "4.0"},
        {"how long does the response take to rise for zeta 0.5 and wn 2 rad/s?", "ctrl_rise_time_second", "Tr_10_90",
         "0.818786473664"},
        // An order written as an ordinal.
        {"third-order Padé approximation of a 0.1 s delay", "ctrl_pade", "den", "[1.0,120.0,6000.0,120000.0]"},
        // The continuous capability unless the question says discrete or
        // writes in z.
        {"LQR gain for A = [[0,1],[-2,-3]], B = [0,1], Q = [[2,0],[0,1]], R = 0.5", "ctrl_lqr", "K",
         "[0.828427124746,0.557647291328]"},
        {"What is the DC gain of G(z) = (z + 0.5)/(z^2 - 0.5z + 0.06)?", "ctrl_discrete_dc_gain", "dc_gain",
         "2.67857142857"},
        {"final value of the unit step response of G(z) = 0.2/(z - 0.6)", "ctrl_discrete_dc_gain", "final_value",
         "0.5"},
        // Typing errors, and one doubt about the wording (no result named).
        {"setling time for zeta=0.4 and wn=3", "ctrl_settling_time", "Ts", "3.33333333333"},
        {"ziegler nicols tuning Ku = 4, Pu = 2, controller PID", "ctrl_zn_ultimate", "Kp", "2.4"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(answer_value(r, c.output), c.value) << c.question;
    }
}

// A negation that turns nothing the reader reads: the closing "or not" of a
// yes-or-no question, a hedge about the user's own knowing, a "not" inside
// a claim someone made that the question puts to the check, "if not" asking
// the result again after a check, and a part of the ideal model left out
// that is no word of the capability. A negation of
// the asked result, of an input, of a method or of a bound keeps its doubt.
TEST(ControlAsk, NegationsThatTurnNothingReadAreRead) {
    struct Case {
        const char* question;
        const char* capability;
        const char* output;
        const char* value;  // the output's value in the answer, as JSON
    } answered[] = {
        // A yes-or-no question offering the negative.
        {"is s^3+2s^2+3s+4 stable or not?", "ctrl_routh_hurwitz", "stable", "true"},
        {"stable or not: s^4 + 2s^3 + 3s^2 + 4s + 5", "ctrl_routh_hurwitz", "stable", "false"},
        {"A = [0 1; -2 -3], B = [0; 1]: controllable or not?", "ctrl_controllability", "controllable", "true"},
        {"check whether or not the pair A = [0 1; -2 -3], C = [1 0] is observable", "ctrl_observability", "observable",
         "true"},
        {"tell me whether or not z^2 - 0.5z + 0.06 is stable with the Jury test", "ctrl_jury_test", "stable", "true"},
        // A claim someone else made, put to the check: the verdict answers it
        // either way.
        {"My lecturer says s^3 + 2s^2 + 3s + 4 is not stable. Is he right?", "ctrl_routh_hurwitz", "stable", "true"},
        {"The book says s^4 + 2s^3 + 3s^2 + 4s + 5 is not stable. Is it right?", "ctrl_routh_hurwitz", "stable",
         "false"},
        {"A classmate claims z^2 - 0.5z + 0.06 is not stable. Is that correct?", "ctrl_jury_test", "stable", "true"},
        {"My friend says A = [0 1; -2 -3], B = [0; 1] is not controllable. Is he right?", "ctrl_controllability",
         "controllable", "true"},
        // "If not" after a check, asking the result again.
        {"Is s^4 + 2s^3 + 3s^2 + 4s + 5 stable? If not, how many roots lie in the right half plane?",
         "ctrl_routh_hurwitz", "rhp_roots", "2"},
        // A hedge about the user.
        {"I'm not sure how to get the overshoot for zeta = 0.5", "ctrl_percent_overshoot", "PO", "16.3033534822"},
        {"I can't figure out the peak time for zeta = 0.4 and wn = 5 rad/s", "ctrl_peak_time", "Tp", "0.685551720847"},
        {"don't know where to start: settling time of a second order system with zeta = 0.6 and wn = 4 rad/s",
         "ctrl_settling_time", "Ts", "1.66666666667"},
        {"not sure if I did this right, what is the dc gain of G(s) = 5/(s^2+3s+2)?", "ctrl_dc_gain", "dc_gain", "2.5"},
        {"I don't understand how to compute the poles of G(s) = 1/(s^2+4s+3)", "ctrl_poles_zeros", "poles",
         "[-3.0,-1.0]"},
        {"I've no idea how to get the overshoot with zeta = 0.25", "ctrl_percent_overshoot", "PO", "44.4344225088"},
        // A part of the ideal model left out that the capability has not.
        {"ignore the sensor dynamics: G(s) = 10/(s+2) in unity feedback, what is the steady-state error to a unit "
         "step?",
         "ctrl_error_constants", "ess", "0.166666666667"},
        {"Ignoring the actuator dynamics, find the phase margin of L(s) = 20/(s(s+4))", "ctrl_stability_margins",
         "pm_deg", "47.3877789944"},
        {"Assuming no saturation, what is the gain margin of G(s) = 50/(s(s+2)(s+5))?", "ctrl_stability_margins", "gm",
         "1.4"},
        {"neglecting friction, the cart obeys G(s) = 1/(s^2+3s+2); what are its poles?", "ctrl_poles_zeros", "poles",
         "[-2.0,-1.0]"},
        // ... or said absent in an aside, with a participle after it.
        {"The cart obeys G(s) = 1/(s^2+3s+2) (no friction assumed). What are its poles?", "ctrl_poles_zeros", "poles",
         "[-2.0,-1.0]"},
        {"Find the phase margin of L(s) = 20/(s(s+4)), no saturation present.", "ctrl_stability_margins", "pm_deg",
         "47.3877789944"},
        // Said absent, a word that names another capability's result asks
        // none here.
        {"x1' = -x1 + x2, x2' = -4x2, y = x1 (no input needed): observability Gramian?", "ctrl_obsv_gramian", "Wo",
         "[[0.5,0.1],[0.1,0.025]]"},
        {"x1' = -2x1, x2' = x1 - 3x2, y = x1 + x2, no input required: eigenvalues?", "ctrl_ss_eigenvalues",
         "eigenvalues", "[-3.0,-2.0]"},
        // ... or said not needed.
        {"The states obey x1' = -2x1, x2' = x1 - x2 and y = x1 + x2 (no input needed). Observability Gramian Wo?",
         "ctrl_obsv_gramian", "Wo", "[[0.5,0.5],[0.5,0.5]]"},
        {"A = [-1 0; 0 -3], C = [1 1], no B required. Observability Gramian?", "ctrl_obsv_gramian", "Wo",
         "[[0.5,0.25],[0.25,0.166666666667]]"},
        // A value kept as given: "without moving the crossover".
        {"Without changing the gain, what is the phase margin of L(s) = 20/(s(s+4))?", "ctrl_stability_margins",
         "pm_deg", "47.3877789944"},
        {"Lag design: beta 10, w_c = 2 rad/s, ratio 10, without shifting the crossover. Where is the pole?",
         "ctrl_lag_design", "pole", "0.02"},
    };
    for (const Case& c : answered) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(answer_value(r, c.output), c.value) << c.question;
    }
    for (const char* q : {
             // The asked result, its method or a stated condition negated.
             "not the overshoot, the peak time for zeta = 0.5 and wn = 4 rad/s",
             "settling time without the 4/(zeta wn) rule for zeta = 0.5, wn = 2 rad/s",
             "is it not controllable: A = [1 0; 0 1], B = [1; 1]",
             "controllable but not observable? A = [0 1; -2 -3], B = [0; 1]",
             "find K such that the response does not overshoot for G(s) = 1/(s(s+2))",
             "no zeros in the RHP, G(s) = (s+1)/(s^2+2s+5): what are the poles?",
             "what is the overshoot when zeta is not 0.5 but 0.7",
             "I don't think the rise time is right for zeta = 0.5 and wn = 3 rad/s",
             "I'm not sure it is stable, it isn't: poles of s^2 + 2s + 5",
             // A claim nobody asks to check, and an "if not" that sets a
             // condition or another result.
             "My friend says s^3 + 2s^2 + 3s + 4 is not stable, what are its poles?",
             "Is the peak time 0.8 s for zeta = 0.4 and wn = 5 rad/s? If not the peak time, the settling time?",
             "Is the dc gain 2? If not stable, what gain makes G(s) = 1/(s^2 - 1) stable?",
             "I don't know the damping ratio, what is the overshoot for wn = 2 rad/s and zeta = 0.5?",
             // What is left out is an input of the capability, a result of
             // one, or more than one word after "no".
             "neglecting damping, natural frequency of m = 1 kg, k = 100 N/m, c = 2 N s/m",
             "neglecting the motor inductance, DC motor J = 0.01, b = 0.1, Kt = 0.01, R = 1, L = 0.5: poles",
             "omit the damping: overshoot for zeta = 0.5",
             "no damping assumed: overshoot for zeta = 0.5",
             "settling time for zeta = 0.5, wn = 2 rad/s, neglecting the band",
             "ignore the 2% band, use 5%: settling time for zeta = 0.5, wn = 2 rad/s",
             "ignoring the zero, peak time of G(s) = (s+5)/(s^2+2s+10)",
             "no overshoot allowed: find the damping ratio for wn = 2 rad/s",
             "What is the phase margin of L(s) = 20/(s(s+4)) without feedback?",
             "PID gains by Ziegler-Nichols, no derivative: Ku = 10, Pu = 2 s",
             "DC motor with no back emf, J = 0.01, b = 0.1, Kt = 0.01, R = 1, L = 0.5: dc gain",
             "the dc gain without the feedback of G(s) = 5/(s+1)",
         }) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q;
        EXPECT_NE(text(r, "message").find("changes the meaning in a way this reader does not read"), std::string::npos)
            << q << ": " << text(r, "message");
    }
}

TEST(ControlAsk, IncompleteQuestionsSayWhatIsMissing) {
    struct Case {
        const char* question;
        const char* capability;
        const char* needs;
        const char* note;  // a part of the message
    } cases[] = {
        {"peak time for zeta = 0.5", "ctrl_peak_time", R"(["wn"])", "it needs: wn"},
        // The words before 0.6 stop at "with": it is a damping ratio.
        {"settling time of a system with damping ratio 0.6", "ctrl_settling_time", R"(["wn"])", "it needs: wn"},
        // A unit of another dimension names the input and its unit.
        {"Tustin discretization of 1/(s+1) for a sampling period of 0.1 kg", "ctrl_tustin", R"(["T"])",
         "T takes a value in s, not in kg"},
        {"What is the DC gain?", "ctrl_dc_gain", R"(["num","den"])", "it needs: num, den"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT") << c.question;
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "needs"), c.needs) << c.question;
        EXPECT_NE(text(r, "message").find(c.note), std::string::npos) << c.question << ": " << text(r, "message");
        EXPECT_EQ(r.find("answer"), nullptr) << c.question;
    }
}

TEST(ControlAsk, QuestionsOutsideTheModel) {
    for (const char* q : {"boiling point of water at 2 bar", "what year was the PID controller patented",
                          "How do I bake sourdough bread?"}) {
        const Value r = ask(q);
        EXPECT_TRUE(text(r, "outcome") == "OUT_OF_SCOPE" || text(r, "outcome") == "UNRECOGNIZED_FORMAT") << q;
        EXPECT_EQ(text(r, "capability"), "null") << q;
    }
    EXPECT_EQ(text(ask("boiling point of water at 2 bar"), "outcome"), "OUT_OF_SCOPE");
}

TEST(ControlAsk, Refusals) {
    std::string tokens;
    for (int i = 0; i < 200; ++i) tokens += "a,";
    struct Case {
        std::string question;
        const char* outcome;
        const char* message;
    } cases[] = {
        {std::string(2001, 'x'), "INVALID_INPUT", "The question is longer than 2000 characters."},
        {tokens, "INVALID_INPUT", "The question is too long to read."},
        {"   ", "UNRECOGNIZED_FORMAT", "Type a question, e.g. one of the documented examples."},
        {"please", "UNRECOGNIZED_FORMAT",
         "No capability of this model matches these words. Search the capabilities or use one of the documented "
         "examples."},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(keys(r), "outcome capability inputs target message") << c.question;
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question;
        EXPECT_EQ(text(r, "message"), c.message) << c.question;
    }
    // 2000 characters are read.
    EXPECT_NE(text(ask(std::string(2000, 'x')), "message"), "The question is longer than 2000 characters.");
}

TEST(ControlAsk, WordsThatNameNoOtherCapability) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* target;
        const char* input;  // an input's placed value, as "name=JSON", or ""
    } cases[] = {
        // A slash between words, in a unit or in the form of the asked result.
        {"root locus breakaway / break-in points of K/(s(s+2)(s+4))", "SOLVED", "ctrl_breakaway_points", "points", ""},
        // Keywords: names with their values, then the result's name alone.
        {"natural frequency 2 Hz damping 0.1 resonant peak", "SOLVED", "ctrl_resonant_peak", "Mr", "zeta=0.1"},
        {"damping 0.1, natural frequency 12 rad/s, resonant peak", "SOLVED", "ctrl_resonant_peak", "Mr", "wn=12.0"},
        {"natural frequency 12 rad/s damping ratio 0.1 peak time", "SOLVED", "ctrl_peak_time", "Tp", "zeta=0.1"},
        {"Ku 8 Pu 2 s ZN PID Kd", "SOLVED", "ctrl_zn_ultimate", "Kd", "Pu=2.0"},
        // Prose asks its first words: the percent is the overshoot given.
        {"damping ratio for 20 percent overshoot", "SOLVED", "ctrl_damping_from_overshoot", "zeta", "OS=0.2"},
        // "Dominant" says which poles are meant.
        {"For a 5% overshoot and a 1 s settling time, where should the dominant poles go?", "SOLVED",
         "ctrl_specs_to_poles", "wd", "OS=0.05"},
        {"The dominant poles of my loop are at -2 ± 3j: damping ratio?", "SOLVED", "ctrl_second_order_from_poles",
         "zeta", "sigma=2.0"},
        {"mass-spring-damper with m = 2 kg, c = 4 Ns/m and k = 50 N/m: natural frequency?", "SOLVED",
         "ctrl_mass_spring_damper", "wn", "c=4.0"},
        {"zero-order hold of 5/(3s+1) with T = 0.2 s: what is a in b/(z - a)?", "SOLVED", "ctrl_zoh_first_order", "a",
         ""},
        {"zero-order hold of 5/(3s+1) with T = 0.2 s, give the a of b/(z - a)", "SOLVED", "ctrl_zoh_first_order", "a",
         ""},
        // The form names another output than the one read as asked.
        {"zero-order hold of 5/(3s+1) with T = 0.2 s: b of b/(z - a)?", "NEEDS_INPUT", "ctrl_zoh_first_order", "a", ""},
        // An acronym no capability holds says what the question is about.
        {"The firmware on our PLC samples at 100 Hz. Map the pole s = -20 to the z-plane: real part?", "SOLVED",
         "ctrl_s_to_z_pole", "z_re", "T=0.01"},
        // Abbreviations of the asked result.
        {"cl poles for u = -Kx, K = [2 3], A = [0 1; 0 0], B = [0; 1]", "SOLVED", "ctrl_state_feedback_poles", "poles",
         ""},
        {"breakaway pts of 1/(s(s+2)(s+4))", "SOLVED", "ctrl_breakaway_points", "points", ""},
        {"eig of A = [0 1; -6 -5]", "SOLVED", "ctrl_ss_eigenvalues", "eigenvalues", ""},
        {"lyap solution for A = [-2 0; 0 -3], Q = eye(2)", "SOLVED", "ctrl_lyapunov", "P", ""},
        // "phase" tells the phase margin from the gain margin "margin" names.
        {"Drone pitch: L(s) = 50/(s(s+2)(s+10)). How much phase margin am I left with?", "SOLVED",
         "ctrl_stability_margins", "pm_deg", ""},
        // A verb of the asked result's meaning ("phase added").
        {"what phase does the lag compensator add at crossover with beta 10 and w_c 2 rad/s?", "SOLVED",
         "ctrl_lag_design", "phase_deg", ""},
        // A factor before "below" or "above" is the ratio of the crossover
        // to the zero, when the zero is named beside it.
        {"lag compensator, beta 8, crossover 0.5 rad/s, zero four times below the crossover: pole?", "SOLVED",
         "ctrl_lag_design", "pole", "ratio=4.0"},
        {"lag compensator, beta 10, crossover 5 rad/s, zero a decade below the crossover. Where is the pole?", "SOLVED",
         "ctrl_lag_design", "pole", "ratio=10.0"},
        {"lag compensator with beta 10 and w_c 1 rad/s, zero a factor of five below it. What is the zero?", "SOLVED",
         "ctrl_lag_design", "zero", "ratio=5.0"},
        {"lag compensator, beta 6, crossover a decade above the zero, w_c = 2 rad/s. Where is the pole?", "SOLVED",
         "ctrl_lag_design", "pole", "ratio=10.0"},
        // The pole below the crossover is no ratio of the zero; a gain
        // raised ten times is no placement.
        {"lag compensator, beta 6, crossover 1 rad/s, pole an octave below the crossover. Where is the zero?",
         "NEEDS_INPUT", "ctrl_lag_design", "zero", ""},
        {"lag compensator raising the gain ten times, crossover 2 rad/s. where is the pole?", "NEEDS_INPUT",
         "ctrl_lag_design", "pole", ""},
        // A bound is the value a design meets; a plain "no" is still read as
        // changing the meaning.
        {"damping ratio for an overshoot of no more than 10 %", "SOLVED", "ctrl_damping_from_overshoot", "zeta",
         "OS=0.1"},
        {"the overshoot must be not more than 25 %: what damping ratio?", "SOLVED", "ctrl_damping_from_overshoot",
         "zeta", "OS=0.25"},
        {"what damping ratio gives no more overshoot than 10 %?", "NEEDS_INPUT", "ctrl_damping_from_overshoot", "zeta",
         ""},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        if (*c.input) {
            const std::string input(c.input);
            const std::size_t eq = input.find('=');
            const Value* inputs = r.find("inputs");
            const Value* v = inputs ? inputs->find(input.substr(0, eq)) : nullptr;
            EXPECT_EQ(v ? kz::json::write(*v) : "<absent>", input.substr(eq + 1)) << c.question;
        }
    }
}

TEST(ControlAsk, PhaseBoostsColonsDampedFrequenciesAndPiLoops) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* target;
        const char* input;  // an input's placed value, as "name=JSON", or ""
    } cases[] = {
        // A margin's boost or increase is the phase a lead compensator adds.
        {"lead compensator: PM boost of 35 deg needed at 4 rad/s. What alpha?", "SOLVED", "ctrl_lead_design", "alpha",
         "phi_max_deg=35.0"},
        {"Lead design with a PM increase of 50 degrees at w_m = 10 rad/s: find T", "SOLVED", "ctrl_lead_design", "T",
         "phi_max_deg=50.0"},
        // A plain PM is still the margin.
        {"What is the PM of L(s) = 10/(s(s+1)(s+5))?", "SOLVED", "ctrl_stability_margins", "pm_deg", ""},
        // A few words after the last comma of a question ask: the lead's
        // alpha, not its pole (which the phase lead's words named before).
        {"a phase lead of 30 degrees at 8 rad/s from a lead compensator, alpha?", "SOLVED", "ctrl_lead_design", "alpha",
         "phi_max_deg=30.0"},
        {"lead comp: PM improvement of 30 deg at 8 rad/s, alpha?", "SOLVED", "ctrl_lead_design", "alpha",
         "phi_max_deg=30.0"},
        {"G(s) = 10/(s(s+1)), phase margin?", "SOLVED", "ctrl_stability_margins", "pm_deg", ""},
        // A short name asked as the verdict is the verdict.
        {"is the pair A=[0 1;-2 -3], B=[0;1] ctrb?", "SOLVED", "ctrl_controllability", "controllable", ""},
        {"A=[0 1;-2 -3], C=[1 0]: obsv?", "SOLVED", "ctrl_observability", "observable", ""},
        // A colon after a value ends its clause: the asked result after it
        // names no value.
        {"zeta 0.45 and natural frequency of 8 rad/s: peak time", "SOLVED", "ctrl_peak_time", "Tp", "wn=8.0"},
        {"A pole at s = -2 + 3j, sampled every 0.1 s: real part of z?", "SOLVED", "ctrl_s_to_z_pole", "z_re", "T=0.1"},
        {"damping ratio of 0.4 and natural frequency of 6 rad/s: settling time with a 5 percent band", "SOLVED",
         "ctrl_settling_time", "Ts", "wn=6.0"},
        // A value no word names keeps the words after its colon; a label
        // before the colon still names the value after it.
        {"K = 2, tau = 3 s, a step applied at 4 s: output?", "NEEDS_INPUT", "ctrl_first_order_step", "y", ""},
        {"Settling time with damping ratio: 0.5 and natural frequency: 4 rad/s", "NEEDS_INPUT", "ctrl_settling_time",
         "Ts", "wn=4.0"},
        // The imaginary part of a pole pair is its damped frequency.
        {"decay rate 1.5 and damped frequency 3 rad/s: peak time?", "SOLVED", "ctrl_second_order_from_poles", "Tp",
         "wd=3.0"},
        {"poles with sigma = 3 and a damped frequency of 4 rad/s, what is the damping ratio?", "SOLVED",
         "ctrl_second_order_from_poles", "zeta", "wd=4.0"},
        // A natural frequency is no imaginary part.
        {"poles with a decay rate of 2 and a natural frequency of 6 rad/s. Percent overshoot?", "NEEDS_INPUT",
         "ctrl_second_order_from_poles", "PO", ""},
        // A PI or PD loop is a PID loop; a lag loop is not.
        {"Is the PD loop with plant 1/(s^2+2s+1), Kp = 4 and Kd = 1 stable?", "SOLVED", "ctrl_pid_closed_loop",
         "stable", "Kd=1.0"},
        {"closed-loop poles of a PI controller Kp = 2, Ki = 1 with plant 1/(s+1)", "SOLVED", "ctrl_pid_closed_loop",
         "poles", "Ki=1.0"},
        {"PI controller Kp = 2, Ki = 3 on plant 1/(s(s+2)): is the closed loop stable?", "SOLVED",
         "ctrl_pid_closed_loop", "stable", "Kp=2.0"},
        {"PI gains for a first-order plant with K = 2, tau = 5 s, zeta = 0.7, wn = 1 rad/s: Kp?", "SOLVED",
         "ctrl_pi_pole_placement", "Kp", "tau=5.0"},
        {"Is the lag loop with plant 2/(s^2+s), Kp = 1 and Ki = 5 stable?", "NEEDS_INPUT", "ctrl_pid_closed_loop",
         "stable", ""},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        if (*c.input) {
            const std::string input(c.input);
            const std::size_t eq = input.find('=');
            const Value* inputs = r.find("inputs");
            const Value* v = inputs ? inputs->find(input.substr(0, eq)) : nullptr;
            EXPECT_EQ(v ? kz::json::write(*v) : "<absent>", input.substr(eq + 1)) << c.question;
        }
    }
}

// The outcome, capability, target and placed inputs a question is answered
// with; the cases of one kind of writing each.
struct Answered {
    const char* question;
    const char* outcome;
    const char* capability;  // "" for any
    const char* target;      // "" for any
    const char* inputs;      // the record's inputs as JSON, "" for any
};

void expect_answers(std::span<const Answered> cases) {
    for (const Answered& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        if (*c.capability) {
            EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        }
        if (*c.target) {
            EXPECT_EQ(text(r, "target"), c.target) << c.question;
        }
        if (*c.inputs) {
            EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
        }
    }
}

// A yes or no about a damping class ("overdamped", "critically damped")
// is the class the second-order capabilities give from the values read,
// never another of their results nor the DC gain of the function written.
TEST(ControlAsk, ADampingClassAskedIsTheClassOfTheValuesRead) {
    const Answered cases[] = {
        // zeta = 5/(2*2) = 1.25.
        {"G(s) = 4/(s^2 + 5s + 4). Is it overdamped?", "SOLVED", "ctrl_second_order_params", "damping", ""},
        {"Is the system 1/(s^2 + 2s + 1) critically damped?", "SOLVED", "ctrl_second_order_params", "damping", ""},
        {"s^2 + 6s + 5: overdamped, underdamped or critically damped?", "SOLVED", "ctrl_second_order_params", "damping",
         ""},
        // zeta = 10/(2*sqrt(2*8)) = 1.25.
        {"mass 2 kg, spring 8 N/m, damper 10 N s/m: is it overdamped?", "SOLVED", "ctrl_mass_spring_damper", "damping",
         ""},
        // A yes or no whose word names no result of the function written is
        // no DC gain of it.
        {"G(s) = 4/(s^2 + 5s + 4). Is it sluggish?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[0].question), "damping"), "\"overdamped\"");
    EXPECT_EQ(answer_value(ask(cases[1].question), "damping"), "\"critically damped\"");
    EXPECT_EQ(answer_value(ask(cases[3].question), "damping"), "\"overdamped\"");
}

// A state matrix written by its name is read by the capabilities that take
// one, whatever words of a system rank those of transfer functions first:
// "is the system stable?" is the verdict of its eigenvalues.
TEST(ControlAsk, AWrittenStateMatrixIsReadWhereSystemWordsRankOthers) {
    const Answered cases[] = {
        // Eigenvalues -1 and -2.
        {"A = [0 1; -2 -3]. Is the system stable?", "SOLVED", "ctrl_ss_eigenvalues", "stable", ""},
        {"A = [0 1; -2 -3]: is the system stable?", "SOLVED", "ctrl_ss_eigenvalues", "stable", ""},
        {"Given A = [-1 2; 0 -3], is the system asymptotically stable?", "SOLVED", "ctrl_ss_eigenvalues", "stable", ""},
        // Eigenvalues 1 and -2.
        {"A = [0 1; 2 -1]. Is the system stable?", "SOLVED", "ctrl_ss_eigenvalues", "stable", ""},
        // A matrix that a capability already reads keeps its reading.
        {"A = [0 1; -2 -3], B = [0; 1]. Is the system controllable?", "SOLVED", "ctrl_controllability", "controllable",
         ""},
        {"A = [0 1; -2 -3], B = [0; 1], K = [1 1]. Is the closed-loop system stable?", "SOLVED",
         "ctrl_state_feedback_poles", "stable", ""},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[0].question), "stable"), "true");
    EXPECT_EQ(answer_value(ask(cases[3].question), "stable"), "false");
}

// A verb of where the roots are, with its particle or not ("end up",
// "wind up", "land", "sit"), closes the words naming the counted things: the
// count of closed-loop poles in the right half-plane is the Nyquist Z of the
// loop, whatever gain is said beside it.
TEST(ControlAsk, AVerbOfWhereRootsLieClosesTheCountedWords) {
    const Answered cases[] = {
        // 1 + L: s^2 + 4s - 2, one root at -2 + sqrt(6).
        {"Unstable OL pole here: L(s) = (s+2)/((s-1)(s+4)) at a gain of 1. How many closed-loop poles end up in "
         "the RHP?",
         "SOLVED", "ctrl_nyquist", "Z", ""},
        {"L(s) = (s+2)/((s-1)(s+4)). How many closed-loop poles wind up in the right half plane?", "SOLVED",
         "ctrl_nyquist", "Z", ""},
        // s^2 + 4s - 2 again.
        {"With L(s) = 3/((s-1)(s+5)), how many closed-loop poles land in the RHP?", "SOLVED", "ctrl_nyquist", "Z", ""},
        // s^2 + 3s + 4: none.
        {"G(s) = (s+3)/((s-1)(s+2)) with a loop gain of 2: how many closed-loop poles sit in the right half-plane?",
         "SOLVED", "ctrl_nyquist", "Z", ""},
        // A Routh array said by the first name of its test is that test,
        // not the gain range that also names it.
        {"Routh array for s^3 + 2s^2 + 3s + 8: how many roots end up in the right half-plane?", "SOLVED",
         "ctrl_routh_hurwitz", "rhp_roots", ""},
        {"Routh array for s^3 + 2s^2 + Ks + 8 - how many roots end up in the right half-plane?", "NEEDS_INPUT",
         "ctrl_routh_hurwitz", "rhp_roots", ""},
        // The gain range asked by its result keeps its reading.
        {"Using Routh, find the range of K for which K/(s(s+1)(s+2)) is stable in unity feedback.", "SOLVED",
         "ctrl_stable_gain_range", "", ""},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[0].question), "Z"), "1");
    EXPECT_EQ(answer_value(ask(cases[3].question), "Z"), "0");
    // s^3 + 2s^2 + 3s + 8: first column 1, 2, -1, 8.
    EXPECT_EQ(answer_value(ask(cases[4].question), "rhp_roots"), "2");
}

// The time constant asked of a plant written as K/(tau s + 1) is its own
// tau, the first-order system's result: the proportional loop around it,
// whose plant time constant is an input given and whose gain is missing,
// does not read the question. A closed loop said keeps that loop.
TEST(ControlAsk, ThePlantsTimeConstantIsNoInputOfItsLoop) {
    const Answered cases[] = {
        {"What's the time constant of the plant 4/(3s+1)?", "SOLVED", "ctrl_first_order_specs", "time_constant", ""},
        {"What is the time constant of the plant 2/(4s + 1) in seconds?", "SOLVED", "ctrl_first_order_specs",
         "time_constant", ""},
        {"What is the time constant of the process G(s) = 2/(5s + 1)?", "SOLVED", "ctrl_first_order_specs",
         "time_constant", ""},
        // 3/(1 + 4*2) = 0.333 s.
        {"plant 4/(3s+1), Kp = 2: closed-loop time constant?", "SOLVED", "ctrl_closed_loop_first_order_p", "tau_cl",
         ""},
        {"What is the time constant of the closed loop when 4/(3s+1) has a P controller Kp = 2?", "SOLVED",
         "ctrl_closed_loop_first_order_p", "tau_cl", ""},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[0].question), "time_constant"), "3.0");
    EXPECT_EQ(answer_value(ask(cases[3].question), "tau_cl"), "0.333333333333");
}

// A gain asked with the loop's stability said of it is the gain at the
// limit of stability, never the gain of the transfer function written.
TEST(ControlAsk, AGainAskedForStabilityIsTheLimitOfTheLoop) {
    const Answered cases[] = {
        // s^3 + 6s^2 + 8s + K: K < 48.
        {"poles at 0, -2, -4, no zeros. With unity feedback, at what gain K does the closed loop become unstable?",
         "SOLVED", "ctrl_stable_gain_range", "K_max", ""},
        // s^3 + 10s^2 + 27s + 18 + K: K < 252.
        {"Open-loop poles at -1, -3 and -6, no zeros, unity feedback: maximum gain for stability?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", ""},
        {"The open loop has poles at -1, -2 and -5. Up to which gain does the unity-feedback loop remain stable?",
         "SOLVED", "ctrl_stable_gain_range", "K_max", ""},
        {"For G(s) = 1/(s(s+1)(s+3)), at what gain does the closed loop go unstable?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", ""},
        // An oscillation that starts is the same limit.
        {"Open-loop poles at 0, -2 and -4, no zeros, unity feedback. At which gain does the closed loop start "
         "oscillating?",
         "SOLVED", "ctrl_stable_gain_range", "K_max", ""},
        {"The open loop has poles at -1, -3 and -6, no zeros, and an adjustable gain in front with unity feedback. "
         "At what gain does the loop start to oscillate?",
         "SOLVED", "ctrl_stable_gain_range", "K_max", ""},
        // The gain of the function, asked with no stability, is its own.
        {"poles at 0, -2, -4, no zeros, gain 3: what is the gain of the transfer function?", "SOLVED",
         "ctrl_poles_zeros", "gain", ""},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[0].question), "K_max"), "48.0");
    EXPECT_EQ(answer_value(ask(cases[1].question), "K_max"), "252.0");
}

// Without a complete reading, the near one that reads every value and
// names its result says what it lacks, before a stronger one that leaves a
// value unread: a test point written is read by the gain at that point
// (the "loop gain" it asks is that gain), not by the breakaway gains.
// Where none reads every value, the front says.
TEST(ControlAsk, AReadingOfEveryValueGoesBeforeOneLeavingAValue) {
    const Answered cases[] = {
        {"With open-loop poles at 0, -1 and -5 and no zeros, what loop gain is needed at the point s = -2 + 2j of "
         "the locus?",
         "SOLVED", "ctrl_locus_gain_at_point", "K", R"({"num":[1.0],"den":[1.0,6.0,5.0,0.0],"s_re":-2.0,"s_im":2.0})"},
        {"Open-loop poles at 0 and -4: what loop gain is needed for the locus point s = -2 + j2?", "SOLVED",
         "ctrl_locus_gain_at_point", "K", ""},
        {"Open-loop poles at 0, -2 and -4, no zeros: at which gain does the locus break away, 3 branches?",
         "NEEDS_INPUT", "ctrl_breakaway_points", "gains", ""},
        {"Open-loop poles at 0, -1 and -5, no zeros: where does the root locus break away from the real axis?",
         "NEEDS_INPUT", "ctrl_breakaway_points", "", ""},
    };
    expect_answers(cases);
}

// An estimate set aside with "skip", "ignore" or "forget" is turned away as
// "not" turns it: the exact settling time answers, or the question stops;
// the rule of thumb never answers it. "Without" keeps its meaning.
TEST(ControlAsk, AnEstimateSetAsideByAVerbIsNoAnswer) {
    const Answered cases[] = {
        {"zeta 0.6, wn 3 rad/s. Ignore the rule of thumb, what is the 2 % settling time?", "SOLVED",
         "ctrl_true_settling_time", "Ts", ""},
        {"Forget the usual approximation: what is the exact 2 % settling time for zeta 0.5 and wn 2?", "SOLVED",
         "ctrl_true_settling_time", "Ts", ""},
        {"What is the settling time for zeta 0.5 and wn 2 without a load?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(cases);
    // The step response of zeta 0.6, wn 3 stays within 2 % after 1.981 s.
    EXPECT_EQ(answer_value(ask(cases[0].question), "Ts"), "1.98099595955");
    const Value skipped =
        ask("zeta 0.6, wn 3 rad/s. Skip the rule of thumb: when does the step response stay within 2 % for good?");
    EXPECT_FALSE(text(skipped, "outcome") == "SOLVED" && text(skipped, "capability") == "ctrl_settling_time");
}

// A complete reading asked with a word its capability lacks ("optimal")
// yields to a near one whose results hold it and that only lacks inputs,
// where that one lacks only commoner words ("state feedback"): the optimal
// state-feedback gain is the LQR gain, never the deadbeat one. The deadbeat
// gain asked by its name keeps its reading.
TEST(ControlAsk, AWordOfAnotherCapabilitysResultCallsThatCapability) {
    const Answered cases[] = {
        {"A = [0 1; 0 0], B = [0; 1]: what optimal state feedback gain K minimizes the quadratic cost?", "NEEDS_INPUT",
         "ctrl_lqr", "K", ""},
        {"A = [0 1; -2 -3], B = [0; 1]. Which optimal state-feedback gain K?", "NEEDS_INPUT", "ctrl_lqr", "K", ""},
        {"x(k+1) = [1 1; 0 1] x(k) + [0; 1] u(k): optimal state feedback gain?", "NEEDS_INPUT", "ctrl_dlqr", "K", ""},
        {"A = [1 0.1; 0 1], B = [0; 0.1]: deadbeat state feedback gain K?", "SOLVED", "ctrl_deadbeat_gain", "K", ""},
        {"A = [0 1; 0 0], B = [0; 1], Q = I, R = 1: optimal gain K?", "SOLVED", "ctrl_lqr", "K", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AYesOrNoQuestionIsNotAnsweredByAnotherQuantity) {
    // A yes-or-no question whose words name no result of the capability
    // stops with the reason rather than show its headline number: no
    // capability here tells the damping class from zeta and wn.
    const Answered refused[] = {
        {"zeta = 0.4 and wn = 5: is the response underdamped?", "NEEDS_INPUT", "", "", ""},
        {"is the step response of zeta 0.3 wn 4 oscillatory?", "NEEDS_INPUT", "", "", ""},
        {"A lag with K = 2 and tau = 3 s: does it respond quickly?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(refused);
    EXPECT_NE(text(ask(refused[0].question), "message").find("asks yes or no"), std::string::npos);
    // A verdict named, a result named after "can you", and a request made
    // with "can you" that asks the whole result are still answered.
    const Answered answered[] = {
        {"Is s^3 + 3s^2 + 5s + 2 stable?", "SOLVED", "", "", ""},
        {"Can you find the rise time for zeta = 0.4, wn = 5?", "SOLVED", "ctrl_rise_time_second", "", ""},
        {"Can you discretize 1/(s+1) with a ZOH at T = 0.1 s?", "SOLVED", "ctrl_c2d_zoh", "", ""},
    };
    expect_answers(answered);
}

TEST(ControlAsk, ATimeUntilTheResponseLiesInAPercentBandIsItsSettlingTime) {
    // "How long before it is within 2 % of the final value" asks the 2 %
    // settling time, never the rise time the bare word "time" falls to; the
    // band may be written "percent".
    const Answered settling[] = {
        {"A first-order sensor has a time constant of 3 s and unit gain. How long before it is within 2 % of the "
         "final value?",
         "SOLVED", "ctrl_first_order_specs", "settling_time_2", R"({"K":1.0,"tau":3.0})"},
        {"A lag with gain 2 and time constant 0.4 s: how long until the output stays within 5 % of its final value?",
         "SOLVED", "ctrl_first_order_specs", "settling_time_5", R"({"K":2.0,"tau":0.4})"},
        {"Thermometer with unit gain and a time constant of 10 s. How long until it gets within 5 % of the final "
         "reading?",
         "SOLVED", "ctrl_first_order_specs", "settling_time_5", ""},
        {"A thermocouple is a first-order lag with a time constant of 4 seconds and unit gain. How long before it "
         "is within 2 percent of the final value?",
         "SOLVED", "ctrl_first_order_specs", "settling_time_2", ""},
        {"A thermocouple is a first-order lag with a time constant of 4 seconds and unit gain. What is its 2 "
         "percent settling time?",
         "SOLVED", "ctrl_first_order_specs", "settling_time_2", ""},
        // A band no result of the capability has asks for what is missing.
        {"A first-order lag with K = 1 and tau = 2 s: how long before it is within 3 percent of the final value?",
         "NEEDS_INPUT", "", "", ""},
        // A longer subject before the settling: the rise time never answers.
        {"How long before the reading of a 1/(4s+1) thermometer is within 5 % of the final value?", "SOLVED",
         "ctrl_first_order_specs", "settling_time_5", ""},
        {"How long before the output of 1/(4s+1) settles within 5 % of the final value?", "SOLVED",
         "ctrl_first_order_specs", "settling_time_5", ""},
        // No time asked: a band is no settling ("is it within 2 %?", an
        // error kept within 5 %), and a rise time asked stays asked.
        {"Is the output of 1/(s+1) within 2 % of the final value at t = 4 s?", "NEEDS_INPUT", "", "", ""},
        {"What proportional gain keeps the steady-state error of 2/(s+1) within 5 %?", "NEEDS_INPUT", "", "", ""},
        {"First-order lag K = 1, tau = 2 s: what is the rise time? The output is within 2 % of the final value "
         "later.",
         "SOLVED", "ctrl_first_order_specs", "rise_time", ""},
    };
    expect_answers(settling);
    // 3 ln 50 s: the time 1 - exp(-t/3) takes to come within 2 % of 1.
    EXPECT_EQ(answer_value(ask(settling[0].question), "settling_time_2").substr(0, 10), "11.7360690");
}

TEST(ControlAsk, TheTimeAfterWhichTheResponseStaysInItsBandIsItsSettlingTime) {
    // "stays within 2 % of its final value for good", "never leaves the 5 %
    // band again": asked as a time, the response staying in the band is how
    // it settles; the exact times are the last band crossings of the step
    // response.
    const AnswerCase read[] = {
        {"zeta = 0.5, wn = 4 rad/s: after what time does the step response stay within 2 % of the final value for "
         "good?",
         "ctrl_true_settling_time", "Ts", "2.01908724348"},
        {"zeta = 0.5, wn = 4 rad/s: after what time does the step response never leave the 2 % band again?",
         "ctrl_true_settling_time", "Ts", "2.01908724348"},
        {"Damping 0.4, natural frequency 2 rad/s. I want the time after which the step response never leaves the "
         "5 % band.",
         "ctrl_true_settling_time", "Ts", "3.80439069372"},
        // 2 ln 20 s for a lag of time constant 2 s.
        {"How long until the output of 1/(2s+1) stays within 5 % of its final value for good?",
         "ctrl_first_order_specs", "settling_time_5", "5.99146454711"},
    };
    expect_answers(read);
    // Where no time is asked, "never" keeps its doubt.
    const Answered doubted[] = {
        {"Does the step response of zeta 0.5, wn 4 rad/s never leave the 2 % band?", "NEEDS_INPUT", "", "", ""},
        {"zeta 0.5, wn 4 rad/s: the output never leaves the 2 % band after 3 s; what is the peak time?", "NEEDS_INPUT",
         "", "", ""},
    };
    expect_answers(doubted);
}

}  // namespace

// A question is never answered with another result or a value it did not
// say: a reading that names the asked result asks for what is missing, and
// values are placed only as written (a gain, a complex point in its common
// forms, a dead time, a matrix by function); the answer leads with the asked
// result and its qualifier.
TEST(ControlAsk, NeverAnotherAnswer) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* input;  // an input's placed value, as "name=JSON", or ""
        const char* target;
    } cases[] = {
        // The reading naming the asked result asks for what it lacks.
        {"peak time when the damping ratio is 0.4", "NEEDS_INPUT", "ctrl_peak_time", "zeta=0.4", "Tp"},
        // No capability takes an overshoot with wn: the peak time asks its zeta.
        {"overshoot 10% and wn = 5 rad/s: peak time?", "NEEDS_INPUT", "ctrl_peak_time", "wn=5.0", "Tp"},
        {"step response of 3/(s+3)", "NEEDS_INPUT", "ctrl_step_response", "num=[3.0]", "y"},
        {"prewarped Tustin discretization of 1/(s+1) with T = 0.1", "NEEDS_INPUT", "ctrl_tustin_prewarp", "T=0.1",
         "denz"},
        // The gain of K G(s) multiplies the numerator, unless the capability
        // owns K.
        {"DC gain of K G(s) = 1/(s+2) with K = 2", "SOLVED", "ctrl_dc_gain", "num=[2.0]", "dc_gain"},
        {"DC gain of K G(s) with G(s) = 1/(s+2) and K = 2", "SOLVED", "ctrl_dc_gain", "num=[2.0]", "dc_gain"},
        {"poles and zeros of K G(s) = (s+1)/(s(s+2)) with K = 5", "SOLVED", "ctrl_poles_zeros", "num=[5.0,5.0]",
         "poles"},
        // Complex points with the unit before or after the imaginary part.
        {"magnitude of G(s) = 10/(s^2+2s+10) at s = -1 + j2", "SOLVED", "ctrl_tf_evaluate", "s_im=2.0", "magnitude"},
        {"magnitude of G(s) = 10/(s^2+2s+10) at s = -1+2i", "SOLVED", "ctrl_tf_evaluate", "s_re=-1.0", "magnitude"},
        {"magnitude of G(s) = 10/(s^2+2s+10) at s = -1 ± j2", "SOLVED", "ctrl_tf_evaluate", "s_im=2.0", "magnitude"},
        {"root locus gain at s = -1 + j0.5 for G(s) = 1/(s(s+2))", "SOLVED", "ctrl_locus_gain_at_point", "s_im=0.5",
         "K"},
        // A pole written by its symbols holds no number: "j" multiplies the
        // symbol after it; a lone "j" before a word or the end is 1.
        {"What's the percent overshoot? The poles are at -sigma ± j wd with sigma = 2.5 and wd = 6 rad/s", "SOLVED",
         "ctrl_second_order_from_poles", "wd=6.0", "PO"},
        {"percent overshoot for poles at s = -σ ± j ωd, σ = 2.5, ωd = 6", "SOLVED", "ctrl_second_order_from_poles",
         "sigma=2.5", "PO"},
        {"poles at -2 ± j, damping ratio?", "SOLVED", "ctrl_second_order_from_poles", "wd=1.0", "zeta"},
        {"what is the damping ratio of the poles -1 + j and -1 - j", "SOLVED", "ctrl_second_order_from_poles",
         "sigma=1.0", "zeta"},
        // Dead times, never a negative number.
        {"first-order Pade approximation of e^{-2s}", "SOLVED", "ctrl_pade", "theta=2.0", "den"},
        {"first-order Pade approximation of e^(-0.5s)", "SOLVED", "ctrl_pade", "theta=0.5", "den"},
        {"first-order Pade approximation of exp(-Ls) with L = 0.3", "SOLVED", "ctrl_pade", "theta=0.3", "den"},
        {"first-order Pade approximation of exp(-Ls)", "NEEDS_INPUT", "ctrl_pade", "n=1", "den"},
        // Matrices by function, in brackets, as a column and as the input
        // field writes them; "I" sized by A.
        {"controllability matrix of A = diag(1, 2), B = [1; 1]", "SOLVED", "ctrl_controllability",
         "A=[[1.0,0.0],[0.0,2.0]]", "Wc"},
        {"controllability matrix of A = [0 1; -4 -5], B = [[0],[1]]", "SOLVED", "ctrl_controllability", "B=[0,1]",
         "Wc"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = I, R = 1", "SOLVED", "ctrl_lqr", "Q=[[1.0,0.0],[0.0,1.0]]", "K"},
        {"LQR gain for A = 0 1; 0 0 and B = [0; 1] with Q = eye(2), R = 1", "SOLVED", "ctrl_lqr",
         "A=[[0.0,1.0],[0.0,0.0]]", "K"},
        {"LQR gain for A = 0 1; 0 0; B = [0; 1]; Q = eye(2); R = 1", "SOLVED", "ctrl_lqr", "A=[[0.0,1.0],[0.0,0.0]]",
         "K"},
        // A number times the identity or a diagonal matrix.
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = 2*eye(2), R = 1", "SOLVED", "ctrl_lqr",
         "Q=[[2.0,0.0],[0.0,2.0]]", "K"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = 0.5 I, R = 1", "SOLVED", "ctrl_lqr", "Q=[[0.5,0.0],[0.0,0.5]]",
         "K"},
        {"controllability matrix of A = 3*diag(1, 2), B = [1; 1]", "SOLVED", "ctrl_controllability",
         "A=[[3.0,0.0],[0.0,6.0]]", "Wc"},
        // The factor multiplies every entry wherever the matrix stands, before
        // or after it, joined by "*", a blank or nothing.
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q is 0.01*eye(2), R = 1", "SOLVED", "ctrl_lqr",
         "Q=[[0.01,0.0],[0.0,0.01]]", "K"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], state weight 0.01 eye(2) and R = 1", "SOLVED", "ctrl_lqr",
         "Q=[[0.01,0.0],[0.0,0.01]]", "null"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q: 10*diag(1,2), R: 1", "SOLVED", "ctrl_lqr",
         "Q=[[10.0,0.0],[0.0,20.0]]", "K"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = eye(2)*5, R = 1", "SOLVED", "ctrl_lqr",
         "Q=[[5.0,0.0],[0.0,5.0]]", "K"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = I*3, R = 1", "SOLVED", "ctrl_lqr", "Q=[[3.0,0.0],[0.0,3.0]]",
         "K"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = 2I, R = 1", "SOLVED", "ctrl_lqr", "Q=[[2.0,0.0],[0.0,2.0]]",
         "K"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = 0.01*I, R = 1", "SOLVED", "ctrl_lqr",
         "Q=[[0.01,0.0],[0.0,0.01]]", "K"},
        {"Kalman-Bucy gain for A = [0 1; 0 0], C = [1 0], W = 0.5*eye(2), V = 1", "SOLVED", "ctrl_kalman_bucy",
         "W=[[0.5,0.0],[0.0,0.5]]", "L"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = -I, R = 1", "INVALID_INPUT", "ctrl_lqr",
         "Q=[[-1.0,0.0],[0.0,-1.0]]", "K"},
        // The asked result with its qualifier.
        {"gain margin in dB of G(s) = 10/(s(s+1)(s+2))", "SOLVED", "ctrl_stability_margins", "", "gm_db"},
        {"gain margin of G(s) = 10/(s(s+1)(s+2))", "SOLVED", "ctrl_stability_margins", "", "gm"},
        {"magnitude in dB of 10/(s+10) at w = 10", "SOLVED", "ctrl_bode_point", "w=10.0", "magnitude_db"},
        {"what is the magnitude of 10/(s+10) at w = 10 in dB", "SOLVED", "ctrl_bode_point", "", "magnitude_db"},
        {"magnitude of 10/(s+10) at w = 10", "SOLVED", "ctrl_bode_point", "", "magnitude"},
        // The steady-state gain of an estimator is its own gain; of a
        // transfer function, the DC gain.
        {"Kalman filter steady state gain for a = 1, c = 1, q = 0.01, r = 0.1", "SOLVED", "ctrl_kalman_scalar_steady",
         "q=0.01", "gain"},
        {"steady state gain of 4/(s+2)", "SOLVED", "ctrl_dc_gain", "", "dc_gain"},
        // A model written in scalars asks the scalar filter; one written in
        // matrices, even 1 x 1, the general one.
        {"x[k+1] = 0.9 x[k] + w with var(w) = 0.2, y[k] = x[k] + v, var(v) = 1. Steady-state Kalman gain?", "SOLVED",
         "ctrl_kalman_scalar_steady", "a=0.9", "gain"},
        {"steady kalman gain for A = [[0.9]], C = [1], Q = [[0.2]], R = 1", "SOLVED", "ctrl_discrete_kalman_gain",
         "A=[[0.9]]", "K"},
        // The level spelled out.
        {"what is the GM in decibels for 10/(s(s+1)(s+5))", "SOLVED", "ctrl_stability_margins", "", "gm_db"},
        {"magnitude in decibels of 10/(s+1) at w = 2", "SOLVED", "ctrl_bode_point", "w=2.0", "magnitude_db"},
        {"Mr in dB for zeta = 0.3 and wn = 2", "SOLVED", "ctrl_resonant_peak", "zeta=0.3", "Mr_db"},
        {"damping ratio of s^2 + 3s + 9", "SOLVED", "ctrl_second_order_params", "den=[1.0,3.0,9.0]", "zeta"},
        {"settling time 2% for zeta 0.5 wn 4", "SOLVED", "ctrl_settling_time", "band=0.02", "Ts"},
        {"ZN PID for Ku=10 Tu=2", "SOLVED", "ctrl_zn_ultimate", "Pu=2.0", "null"},
        // A verb in -ize is its noun in -ization, not a shorter word.
        {"discretize 2/(s+2) with tustin, T = 0.1", "SOLVED", "ctrl_tustin", "T=0.1", "denz"},
        // The time of a response written as its argument.
        {"y(2) for a unit step into 3/(s+3)", "SOLVED", "ctrl_step_response", "t=2.0", "y"},
        {"what is y(1.5) for the step response of 2/(s+1)", "SOLVED", "ctrl_step_response", "t=1.5", "y"},
        {"DC gain G(0) of 2/(s+1)", "SOLVED", "ctrl_dc_gain", "num=[2.0]", "dc_gain"},
        // Desired real poles as the characteristic polynomial they make.
        {"pole placement gain for A=[0 1;0 0], B=[0;1], desired poles -1 and -2", "SOLVED", "ctrl_ackermann",
         "alpha=[1.0,3.0,2.0]", "K"},
        {"observer gain for A=[0 1;0 0], C=[1 0], observer poles at -5, -6", "SOLVED", "ctrl_observer_gain",
         "alpha=[1.0,11.0,30.0]", "L"},
        // Abbreviations typed in lower case.
        {"whats the pm of 50/(s(s+5)(s+10))", "SOLVED", "ctrl_stability_margins", "num=[50.0]", "pm_deg"},
        {"gm in dB of 50/(s(s+5)(s+10))", "SOLVED", "ctrl_stability_margins", "", "gm_db"},
        // The error constants named by their signal.
        {"velocity error constant of 5(s+2)/(s(s+4))", "SOLVED", "ctrl_error_constants", "input=ramp", "K_static"},
        {"position error constant for 10/((s+1)(s+2))", "SOLVED", "ctrl_error_constants", "input=step", "K_static"},
        {"Kv of G(s) = 4/(s(s+2))", "SOLVED", "ctrl_error_constants", "input=ramp", "K_static"},
        {"Ziegler-Nichols PI gains with Kcr = 8 and Pcr = 1.5 s", "SOLVED", "ctrl_zn_ultimate", "Ku=8.0", "Kp"},
        {"Ts (5%) for zeta = 0.35, wn = 6", "SOLVED", "ctrl_settling_time", "band=0.05", "Ts"},
        {"find the 10-90 rise time for zeta = 0.6 and wn = 10", "SOLVED", "ctrl_rise_time_second", "zeta=0.6",
         "Tr_10_90"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        const std::string input = c.input;
        if (input.empty()) continue;
        const std::size_t eq = input.find('=');
        const Value* inputs = r.find("inputs");
        ASSERT_NE(inputs, nullptr) << c.question;
        EXPECT_EQ(text(*inputs, input.substr(0, eq)), input.substr(eq + 1)) << c.question;
    }
    // What cannot be read right is left unread, with its reason.
    const struct {
        const char* question;
        const char* unread;  // an input that must stay unplaced
        const char* note;    // a part of the message
    } unread[] = {
        // A dead time beside a second-order function: no first-order form.
        {"step response of 2 exp(-3s)/(s^2+4s+1) at t = 5", "num", "a transfer function with a dead time"},
        {"DC gain of K G(s) = 1/(s+2)", "num", ""},
        // Poles fewer than the states.
        {"Ackermann gain for A = [0 1; -2 -3], B = [0; 1], desired poles at s = -1 and s = -2", "alpha", ""},
        {"Ackermann gain for A = [0 1 0; 0 0 1; -1 -2 -3], B = [0; 0; 1], desired poles at -2 ± 2j", "alpha", ""},
        {"Ackermann gain for A = [0 1; -2 -3], B = [0; 1] with plant poles at -1, -2 and desired poles -4, -5", "alpha",
         ""},
        {"controllability matrix of A = diag(1, 2), B = diag(1, 2)", "B", ""},
        {"controllability matrix of A = [0 1; 2 -1x], B = [0; 1]", "A",
         "A was written as [0 1; 2 -1x], which could not be read: '-1x' is not a number)"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = [1 0; 0 x], R = 1", "Q", "'x' is not a number"},
        // A matrix is never read without what an operator joins to it.
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = q*eye(2), R = 1", "Q",
         "the factor 'q' of eye(2) is not a number"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = eye(2)*q, R = 1", "Q",
         "the factor 'q' of eye(2) is not a number"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], weights q*eye(2), R = 1", "Q", "the factor 'q' of eye(2)"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = [2 0; 0 2] - eye(2), R = 1", "Q",
         "eye(2) follows '[2 0; 0 2] -', which is no factor of it"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = 3 - I, R = 1", "Q", "I follows '3 -', which is no factor of it"},
        {"LQR gain for A = [0 1; 0 0], B = [0; 1], Q = I/2, R = 1", "Q", "'/2' follows I, which is no factor of it"},
    };
    for (const auto& c : unread) {
        const Value r = ask(c.question);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << c.question;
        const Value* inputs = r.find("inputs");
        ASSERT_NE(inputs, nullptr) << c.question;
        EXPECT_EQ(inputs->find(c.unread), nullptr) << c.question << ": " << kz::json::write(*inputs);
        EXPECT_NE(text(r, "message").find(c.note), std::string::npos) << c.question << ": " << text(r, "message");
    }
}

// A number that is part of a word or a name is no value: an ordinal before
// "order" names the system's order (an order input takes it), "Type 1"
// names a class, and the numbers before a quantity's name pick its variant;
// a band written with its percent sign is a value.
TEST(ControlAsk, NumbersInWordsAndNamesAreNoValues) {
    const struct {
        const char* question;
        const char* capability;
        const char* target;
        const char* inputs;  // the placed inputs, as JSON
    } cases[] = {
        {"settling time of a 2nd order system, zeta = 0.3, natural freq 8", "ctrl_settling_time", "Ts",
         R"({"zeta":0.3,"wn":8.0})"},
        {"peak time of a 2nd-order system with zeta = 0.5 and wn = 4", "ctrl_peak_time", "Tp",
         R"({"zeta":0.5,"wn":4.0})"},
        {"overshoot of a 2nd order system with zeta 0.7", "ctrl_percent_overshoot", "PO", R"({"zeta":0.7})"},
        {"3rd-order Pade approximation of a delay of 0.5 s", "ctrl_pade", "den", R"({"theta":0.5,"n":3})"},
        {"2nd order Pade approximant of e^{-0.2s}: denominator?", "ctrl_pade", "den", R"({"theta":0.2,"n":2})"},
        {"steady-state error of a Type 1 system 10/(s(s+2)) to a ramp", "ctrl_error_constants", "ess",
         R"({"num":[10.0],"den":[1.0,2.0,0.0],"input":"ramp"})"},
        {"steady-state error to a step for a type 0 system G(s) = 5/(s+1)", "ctrl_error_constants", "ess",
         R"({"num":[5.0],"den":[1.0,1.0],"input":"step"})"},
        {"0-100 % rise time for zeta = 0.5, wn = 3", "ctrl_rise_time_second", "Tr_0_100", R"({"zeta":0.5,"wn":3.0})"},
        {"10-90% rise time for zeta = 0.5, wn = 3", "ctrl_rise_time_second", "Tr_10_90", R"({"zeta":0.5,"wn":3.0})"},
        {"settling time with a 2% band for zeta = 0.4 and wn = 5", "ctrl_settling_time", "Ts",
         R"({"zeta":0.4,"wn":5.0,"band":0.02})"},
        {"5 % settling time for zeta 0.5 and wn 2", "ctrl_settling_time", "Ts", R"({"zeta":0.5,"wn":2.0,"band":0.05})"},
        // The pair written with a blank, and symbols with their values
        // after the asked words.
        {"0 100 rise time for zeta 0.6 and wn 2", "ctrl_rise_time_second", "Tr_0_100", R"({"zeta":0.6,"wn":2.0})"},
        {"10 90 rise time zeta 0.7 wn 2", "ctrl_rise_time_second", "Tr_10_90", R"({"zeta":0.7,"wn":2.0})"},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    }
}

// A whole number that names a part of a plant ("Valve 12", "Motor 2"), a
// revision or a problem of a sheet is no value: it is never a frequency or
// a time. A step counted by its number is a sample of a discrete system and
// no time of a continuous one.
TEST(ControlAsk, NumbersOfPartsRevisionsAndCountedStepsAreNoValues) {
    const Answered cases[] = {
        {"Valve 12 has G(s) = 3/(4s+1): what is its time constant?", "SOLVED", "ctrl_first_order_specs",
         "time_constant", R"({"K":3.0,"tau":4.0})"},
        {"Motor 2 has G(s) = 5/(0.5s+1). What is its bandwidth?", "SOLVED", "ctrl_bandwidth", "wb",
         R"({"num":[5.0],"den":[0.5,1.0]})"},
        {"Axis 3 is a second order system with zeta = 0.3 and wn = 10 rad/s. What is its percent overshoot?", "SOLVED",
         "ctrl_percent_overshoot", "PO", R"({"zeta":0.3})"},
        {"Sensor 5 behaves like 1/(0.2s+1). What is its bandwidth?", "SOLVED", "ctrl_bandwidth", "wb",
         R"({"num":[1.0],"den":[0.2,1.0]})"},
        {"For rev 4 of the controller, G(s) = 5/(s^2 + 2s + 5): what is the damping ratio?", "SOLVED",
         "ctrl_second_order_params", "zeta", R"({"den":[1.0,2.0,5.0],"K":5.0})"},
        {"Problem 3: G(s) = 2/(s+4). DC gain?", "SOLVED", "ctrl_dc_gain", "dc_gain",
         R"({"num":[2.0],"den":[1.0,4.0]})"},
        {"On test 3 the plant was 2/(s+4). What is its DC gain?", "SOLVED", "ctrl_dc_gain", "dc_gain",
         R"({"num":[2.0],"den":[1.0,4.0]})"},
        {"Case 2: G(s) = 10/(s(s+1)(s+5)). Gain margin?", "SOLVED", "ctrl_stability_margins", "gm",
         R"({"num":[10.0],"den":[1.0,6.0,5.0,0.0]})"},
        // A number with its unit after the part's noun stays a value: a
        // length no input takes, which the result does not use.
        {"The valve 12 mm stroke actuator has G(s) = 3/(4s+1): time constant?", "SOLVED", "ctrl_first_order_specs",
         "time_constant", R"({"K":3.0,"tau":4.0})"},
        // A counted step: the sample of a discrete system, no time else.
        {"Unit step into G(z) = 0.5/(z - 0.5): output at step 2?", "SOLVED", "ctrl_discrete_step", "y",
         R"({"numz":[0.5],"denz":[1.0,-0.5],"k":2,"A":1.0})"},
        {"Unit step into G(z) = 0.5/(z - 0.5): output after step 3?", "SOLVED", "ctrl_discrete_step", "y",
         R"({"numz":[0.5],"denz":[1.0,-0.5],"k":3,"A":1.0})"},
        {"For 3/(s+3), what is the step response at step 2?", "NEEDS_INPUT", "ctrl_step_response", "y",
         R"({"num":[3.0],"den":[1.0,3.0]})"},
        // The step's size stays the step's size.
        {"A step of 2 into 1/(s+1): output at t = 1?", "SOLVED", "ctrl_step_response", "y",
         R"({"num":[1.0],"den":[1.0,1.0],"t":1.0,"A":2.0})"},
    };
    expect_answers(cases);
    // 1 - 0.5^2 after two samples of a unit step.
    EXPECT_EQ(answer_value(ask("Unit step into G(z) = 0.5/(z - 0.5): output at step 2?"), "y"), "0.75");
}

// "Second order step response zeta 0.4 wn 5" asks the step response, which
// lacks its time: the peak time and the exact settling time, results *of* a
// step response, answer nothing asked. Asked by their own words they still
// answer.
TEST(ControlAsk, AResultOfTheThingAskedIsNoAnswerToIt) {
    const Answered cases[] = {
        {"second order step response zeta 0.4 wn 5rad/s", "NEEDS_INPUT", "ctrl_second_order_step", "y",
         R"({"zeta":0.4,"wn":5.0})"},
        {"step response of a second-order system with zeta = 0.6 and wn = 2 rad/s", "NEEDS_INPUT",
         "ctrl_second_order_step", "y", R"({"zeta":0.6,"wn":2.0})"},
        {"zeta 0.3, wn 8: second-order step response?", "NEEDS_INPUT", "ctrl_second_order_step", "y", ""},
        {"peak time of the second order step response zeta 0.4 wn 5", "SOLVED", "ctrl_peak_time", "Tp",
         R"({"zeta":0.4,"wn":5.0})"},
        {"exact settling time of the step response, zeta 0.4 wn 5", "SOLVED", "ctrl_true_settling_time", "Ts", ""},
        {"second order step response zeta 0.4 wn 5 at t = 0.5", "SOLVED", "ctrl_second_order_step", "y",
         R"({"zeta":0.4,"wn":5.0,"t":0.5})"},
    };
    expect_answers(cases);
    // pi / (5 sqrt(1 - 0.4^2)), and 1 - e^(-1) sin(wd/2 + acos 0.4) / sqrt(0.84).
    EXPECT_EQ(answer_value(ask(cases[3].question), "Tp").substr(0, 10), "0.68555172");
    EXPECT_EQ(answer_value(ask(cases[5].question), "y").substr(0, 10), "1.12205529");
}

// The answer leads with the asked result: a result's meaning or its
// indexed signal written in the question ("coefficient of e[k-1]"), a size
// asked by "how tall" in a unit, and a tuning rule's gains, which are the
// controller's (its proportional gain), not the ultimate gain it goes
// through. A gain named otherwise keeps its name.
TEST(ControlAsk, TheAnswerLeadsWithTheResultItsWordsAsk) {
    const Answered cases[] = {
        {"Discrete PID in velocity form, Kp 1.2, Ki 0.8, Kd 0.15, T 0.05 s: coefficient of e[k-1]?", "SOLVED",
         "ctrl_discrete_pid", "q1", ""},
        {"Velocity-form PID with Kp = 2, Ki = 0.5, Kd = 0.1, T = 0.02 s. What is the weight of e[k]?", "SOLVED",
         "ctrl_discrete_pid", "q0", ""},
        {"zeta 0.3, wn 50 rad/s: how tall is the resonant peak in decibels?", "SOLVED", "ctrl_resonant_peak", "Mr_db",
         ""},
        {"zeta 0.3, wn 50 rad/s: how tall is the resonant peak?", "SOLVED", "ctrl_resonant_peak", "Mr", ""},
        {"Ziegler-Nichols PID gains for the plant G(s) = 1/(s(s+1)(s+2))", "SOLVED", "ctrl_zn_from_plant", "Kp", ""},
        {"What are the Ziegler-Nichols PI gains for the plant 1/(s+1)^3?", "SOLVED", "ctrl_zn_from_plant", "Kp", ""},
        {"ZN tuning of a PI controller for 1/(s+1)^3", "SOLVED", "ctrl_zn_from_plant", "Kp", ""},
        {"Cohen-Coon PID gains for K = 2, tau = 10 s, theta = 2 s", "SOLVED", "ctrl_cohen_coon", "Kp", ""},
        {"ultimate gain of 1/(s+1)^3 by Ziegler-Nichols, PID", "SOLVED", "ctrl_zn_from_plant", "Ku", ""},
        {"Ziegler-Nichols PID for 1/(s+1)^3: integral time?", "SOLVED", "ctrl_zn_from_plant", "Ti", ""},
    };
    expect_answers(cases);
    // Kp - 2 Kd / T with Kp = 1.2, Kd = 0.15, T = 0.05; 0.6 Ku with Ku = 6.
    EXPECT_EQ(answer_value(ask(cases[0].question), "q1"), "-7.2");
    EXPECT_EQ(answer_value(ask(cases[4].question), "Kp"), "3.6");
}

// "The steady error" is the steady-state error, of a loop under P control
// and of an error constant alike.
TEST(ControlAsk, TheSteadyErrorIsTheSteadyStateError) {
    const Answered cases[] = {
        {"A lag 2/(3s+1) under P control with Kp = 4: the steady error to a unit step?", "SOLVED",
         "ctrl_closed_loop_first_order_p", "ess", R"({"K":2.0,"tau":3.0,"Kp":4.0})"},
        {"steady error of 10/(s(s+2)) to a unit ramp?", "SOLVED", "ctrl_error_constants", "ess", ""},
    };
    expect_answers(cases);
    // 1 / (1 + Kp K) and A / Kv with Kv = 10 / 2.
    EXPECT_EQ(answer_value(ask(cases[0].question), "ess").substr(0, 10), "0.11111111");
    EXPECT_EQ(answer_value(ask(cases[1].question), "ess"), "0.2");
}

// Inputs written in another form fill the inputs of a capability that takes
// them: a first-order state equation gives a and b, complex poles give
// sigma and wd, a first-order transfer function gives K and tau.
TEST(ControlAsk, InputsGivenInAnotherForm) {
    const struct {
        const char* question;
        const char* capability;
        const char* target;
        const char* inputs;  // the placed inputs, as JSON
    } cases[] = {
        {"LQR gain for xdot = -2x + u with q = 1 and r = 1", "ctrl_scalar_lqr", "K",
         R"({"a":-2.0,"b":1.0,"q":1.0,"r":1.0})"},
        {"scalar LQR: dx/dt = -3x + 2u, q = 4, r = 1", "ctrl_scalar_lqr", "K", R"({"a":-3.0,"b":2.0,"q":4.0,"r":1.0})"},
        {"LQR for x' = -x + 3u with q = 2, r = 1", "ctrl_scalar_lqr", "K", R"({"a":-1.0,"b":3.0,"q":2.0,"r":1.0})"},
        {"scalar LQR gain for dx/dt = 2x(t) + u(t), q = 1, r = 1", "ctrl_scalar_lqr", "K",
         R"({"a":2.0,"b":1.0,"q":1.0,"r":1.0})"},
        {"overshoot for poles at -2 ± 3j", "ctrl_second_order_from_poles", "PO", R"({"sigma":2.0,"wd":3.0})"},
        {"damping ratio of a system with poles at -2 ± j3", "ctrl_second_order_from_poles", "zeta",
         R"({"sigma":2.0,"wd":3.0})"},
        {"settling time for poles at -4 ± 2j", "ctrl_second_order_from_poles", "Ts", R"({"sigma":4.0,"wd":2.0})"},
        {"natural frequency of the poles s = -3 ± j4", "ctrl_second_order_from_poles", "wn",
         R"({"sigma":3.0,"wd":4.0})"},
        {"The dominant poles of the loop are located at s = -3 ± j4. Estimate the percent overshoot.",
         "ctrl_second_order_from_poles", "PO", R"({"sigma":3.0,"wd":4.0})"},
        {"the dominant poles are located at s = -3 ± j4: peak time?", "ctrl_second_order_from_poles", "Tp",
         R"({"sigma":3.0,"wd":4.0})"},
        {"discrete pole of the ZOH equivalent of 1/(s+2) with T = 0.1", "ctrl_zoh_first_order", "a",
         R"({"K":0.5,"tau":0.5,"T":0.1})"},
        {"step response of a first order lag 4/(3s+1) at t = 2", "ctrl_first_order_step", "y",
         R"({"K":4.0,"tau":3.0,"t":2.0})"},
        {"step response of the first-order system 5/(0.5s+1) at t = 1", "ctrl_first_order_step", "y",
         R"({"K":5.0,"tau":0.5,"t":1.0})"},
        {"time constant of 2/(0.5s+1)", "ctrl_first_order_specs", "time_constant", R"({"K":2.0,"tau":0.5})"},
        // The reading that places the pole pair beats the stronger one of
        // zeta, which places nothing.
        {"The dominant closed-loop poles of an antenna positioner lie at s = -2 ± 5j. What is the percent overshoot?",
         "ctrl_second_order_from_poles", "PO", R"({"sigma":2.0,"wd":5.0})"},
        {"The closed-loop transfer function is T(s) = 16/(s^2 + 4s + 16). What percent overshoot does it give?",
         "ctrl_percent_overshoot", "PO", R"({"zeta":0.5})"},
        {"y'' + 4y' + 8y = 8u: peak time?", "ctrl_peak_time", "Tp",
         R"({"zeta":0.7071067811865475,"wn":2.8284271247461903})"},
        {"y[k] = 0.5y[k-1] + 0.5u[k-1] with a unit step from k = 0: y[3]?", "ctrl_discrete_step", "y",
         R"({"numz":[0.5],"denz":[1.0,-0.5],"k":3.0,"A":1.0})"},
        // A cost written as an integral brings in the capability of its
        // weights, unnamed; an "integral gain" is no cost.
        {"dx/dt = 3x + 2u, minimise the integral of (x^2 + 0.5u^2): closed-loop pole", "ctrl_scalar_lqr", "pole",
         R"({"a":3.0,"b":2.0,"q":1.0,"r":0.5})"},
        {"xdot = -x + 2u, the cost is the integral of (4x^2 + u^2). What feedback gain is optimal?", "ctrl_scalar_lqr",
         "K", R"({"a":-1.0,"b":2.0,"q":4.0,"r":1.0})"},
        {"closed-loop poles of a PID loop with plant 1/(s+1), Kp = 3, integral gain 2", "ctrl_pid_closed_loop", "poles",
         R"({"num":[1.0],"den":[1.0,1.0],"Kp":3.0,"Ki":2.0})"},
        // A first-order lag with its time constant in letters, the letter
        // given by name: the number over it is the gain.
        {"Heater model 0.4/(τs + 1) with τ = 20 min, sampled every 30 s. For the ZOH model y[k+1] = a y[k] + b u[k], "
         "how much is a?",
         "ctrl_zoh_first_order", "a", R"({"K":0.4,"tau":1200.0,"T":30.0})"},
        {"Step response of 3/(tau s + 1) with tau = 2 s at t = 1 s", "ctrl_first_order_step", "y",
         R"({"K":3.0,"tau":2.0,"t":1.0})"},
        {"G(s) = 2/(τs + 1), τ = 4 s: magnitude at 0.5 rad/s", "ctrl_first_order_freq", "magnitude",
         R"({"K":2.0,"tau":4.0,"w":0.5})"},
        {"P(s) = 0.5/(1 + τ s) with τ = 8 s: bandwidth", "ctrl_first_order_specs", "bandwidth",
         R"({"K":0.5,"tau":8.0})"},
        // A standard second-order function with another DC gain, K wn^2/(s^2
        // + 2 zeta wn s + wn^2), gives K as well where the capability takes it.
        {"Second-order step response of 50/(s^2 + 4s + 25) at t = 0.5 s", "ctrl_second_order_step", "y",
         R"({"zeta":0.4,"wn":5.0,"t":0.5,"K":2.0})"},
        {"Step response of the second-order system 2·16/(s^2 + 4s + 16) at t = 0.5: y", "ctrl_second_order_step", "y",
         R"({"zeta":0.5,"wn":4.0,"t":0.5,"K":2.0})"},
        {"Step response of a standard second-order system 18/(s^2 + 3s + 9) at t = 1", "ctrl_second_order_step", "y",
         R"({"zeta":0.5,"wn":3.0,"t":1.0,"K":2.0})"},
        // A difference equation is a system in discrete time: its LQR is
        // the discrete one.
        {"LQR of the first-order system x(k+1) = 1.1 x(k) + u(k) with q = 2 and r = 1: what is K?", "ctrl_dlqr", "K",
         R"({"A":[[1.1]],"B":[1.0],"Q":[[2.0]],"R":1.0})"},
        // Poles, zeros and a gain that write the transfer function another
        // capability takes are its values, no result asked of them.
        {"zeros at -1, poles at 0, -2 and -5, gain 10: gain margin", "ctrl_stability_margins", "gm",
         R"({"num":[10.0,10.0],"den":[1.0,7.0,10.0,0.0]})"},
        {"poles at -2 and -5, zero at -1: H2 norm", "ctrl_h2_norm", "h2", R"({"num":[1.0,1.0],"den":[1.0,7.0,10.0]})"},
        {"G(s) with zero at -2, poles at -1, -4 and gain 3: step response at t = 1 s", "ctrl_step_response", "y",
         R"({"num":[3.0,6.0],"den":[1.0,5.0,4.0],"t":1.0})"},
        {"zeros at -1, poles at 0, -2 and -5, gain 10: poles and zeros", "ctrl_poles_zeros", "poles",
         R"({"num":[10.0,10.0],"den":[1.0,7.0,10.0,0.0]})"},
        // "Roots" of a polynomial or a pair are its poles, no arithmetic.
        {"roots -1 ± j2: damping ratio", "ctrl_second_order_from_poles", "zeta", R"({"sigma":1.0,"wd":2.0})"},
        {"the characteristic roots are -2 ± 3j: percent overshoot", "ctrl_second_order_from_poles", "PO",
         R"({"sigma":2.0,"wd":3.0})"},
        {"the roots of s^2 + 2s + 5: damping ratio", "ctrl_second_order_params", "zeta", R"({"den":[1.0,2.0,5.0]})"},
        // A number set before the name of a transfer function written
        // elsewhere scales it, also where it would number a word before it.
        {"5 G(s) where G(s) = 1/(s+1)^3: gain margin in dB", "ctrl_stability_margins", "gm_db",
         R"({"num":[5.0],"den":[1.0,3.0,3.0,1.0]})"},
        {"loop 10 G(s) with G(s) = 1/(s(s+1)(s+2)): phase margin", "ctrl_stability_margins", "pm_deg",
         R"({"num":[10.0],"den":[1.0,3.0,2.0,0.0]})"},
        {"poles of 2 G(s) for G(s) = (s+1)/(s^2+3s+2)", "ctrl_poles_zeros", "poles",
         R"({"num":[2.0,2.0],"den":[1.0,3.0,2.0]})"},
        // A PID written as a transfer function with few words beside it
        // is read by the conversions of its gains, never as the plant of a
        // tuning rule; one written in the standard form converts to the
        // parallel gains.
        {"C(s) = 2 + 3/s + 0.5 s. Find Ti.", "ctrl_pid_parallel_to_standard", "Ti", R"({"Kp":2.0,"Ki":3.0,"Kd":0.5})"},
        {"C(s) = 2 + 3/s + 0.5 s: standard-form Ti?", "ctrl_pid_parallel_to_standard", "Ti",
         R"({"Kp":2.0,"Ki":3.0,"Kd":0.5})"},
        {"controller C(s) = 4(1 + 1/(2s) + 0.5s): Ki and Kd", "ctrl_pid_standard_to_parallel", "Ki",
         R"({"Kp":4.0,"Ti":2.0,"Td":0.5})"},
        {"C(s) = 2(1 + 1/(8s)): Ki?", "ctrl_pid_standard_to_parallel", "Ki", R"({"Kp":2.0,"Ti":8.0,"Td":0.0})"},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    }
    // A controller written in the standard form asks no conversion to it:
    // no Ti is answered for "parallel gains".
    {
        const Value r = ask("controller C(s) = 4(1 + 1/(2s) + 0.5s): parallel gains");
        EXPECT_FALSE(text(r, "outcome") == "SOLVED" && text(r, "capability") == "ctrl_pid_parallel_to_standard")
            << text(r, "target");
    }
    // Roots written as a list are no coefficients of a polynomial input;
    // after "poles" and "zeros" they make a numerator and denominator.
    {
        const Value r = ask("Routh test of the roots -1, -2, -3");
        EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT");
        EXPECT_NE(text(r, "message").find("are no coefficients of a polynomial"), std::string::npos)
            << text(r, "message");
        EXPECT_EQ(text(r, "inputs"), "{}");
    }
    EXPECT_EQ(text(ask("poles at s = 0, -2, -4 and a zero at s = -1: centroid of the asymptotes"), "inputs"),
              R"({"num":[1.0,1.0],"den":[1.0,6.0,8.0,0.0]})");
    {
        const Value r = ask("centroid of the asymptotes for open-loop zeros at -1, -2, -3");
        EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT");
        EXPECT_NE(text(r, "message").find("it needs: den"), std::string::npos) << text(r, "message");
        EXPECT_EQ(text(r, "inputs"), R"({"num":[1.0,6.0,11.0,6.0]})");
    }
    // An equation without its input term, or with a term twice, and a point
    // no word calls a pole are not read as those inputs.
    for (const char* q : {"scalar LQR for xdot = -2x, q = 1, r = 1", "scalar LQR for xdot = -2x + u + 3x, q = 1, r = 1",
                          "overshoot for the point s = -2 + 3j"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q;
        const Value* inputs = r.find("inputs");
        ASSERT_NE(inputs, nullptr) << q;
        EXPECT_EQ(inputs->find("a"), nullptr) << q;
        EXPECT_EQ(inputs->find("sigma"), nullptr) << q;
    }
    // Without a DC gain input, a second-order function of another gain has
    // no standard form: no damping ratio is read from it.
    for (const char* q : {"percent overshoot of 50/(s^2 + 4s + 25)", "peak time of 8/(s^2 + 2s + 4)"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q;
        const Value* inputs = r.find("inputs");
        ASSERT_NE(inputs, nullptr) << q;
        EXPECT_EQ(inputs->find("zeta"), nullptr) << q;
    }
    // A lag in letters beside another factor or a dead time is another
    // function: its number is no gain K.
    for (const char* q : {"step response of 2/(τs + 1)(0.1s+1) with τ = 3 at t = 1",
                          "FOPDT 1.5/(τs+1) e^(-θs), τ = 10, θ = 2: SIMC PI Kp",
                          "The plant 1.5 e^{-2s}/(τs + 1) with τ = 10: SIMC Kp"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q;
        const Value* inputs = r.find("inputs");
        ASSERT_NE(inputs, nullptr) << q;
        EXPECT_EQ(inputs->find("K"), nullptr) << q;
    }
    // The coefficients of a difference equation are no rates of the
    // continuous-time scalar LQR, which never answers with them.
    for (const char* q : {"scalar LQR for x[k+1] = 0.9 x[k] + 0.5 u[k], q = 1, r = 1: gain K",
                          "optimal state feedback for x(k+1) = 0.5 x(k) + 2 u(k), q = 1, r = 1",
                          "LQR for the sampled plant x[k+1] = 1.2x[k] + 0.1u[k] with q = 10 and r = 1: Riccati P"}) {
        const Value r = ask(q);
        EXPECT_FALSE(text(r, "outcome") == "SOLVED" && text(r, "capability") == "ctrl_scalar_lqr")
            << q << ": " << text(r, "inputs");
        const Value* inputs = r.find("inputs");
        ASSERT_NE(inputs, nullptr) << q;
        EXPECT_EQ(inputs->find("a"), nullptr) << q;
    }
}

// The asked result is what the question word governs; a quantity written
// with its value ("of 0.5", "= 0.5", "0.5 damping") is given, whatever the
// order of the two and whichever verb asks.
TEST(ControlAsk, AQuantityWithItsValueIsGiven) {
    const struct {
        const char* question;
        const char* capability;
        const char* target;
        const char* inputs;  // the placed inputs, as JSON
    } cases[] = {
        {"how much overshoot for a damping ratio of 0.5", "ctrl_percent_overshoot", "PO", R"({"zeta":0.5})"},
        {"how much overshoot does a damping ratio of 0.5 give?", "ctrl_percent_overshoot", "PO", R"({"zeta":0.5})"},
        {"how large is the overshoot with 0.7 damping", "ctrl_percent_overshoot", "PO", R"({"zeta":0.7})"},
        {"what overshoot results from zeta = 0.6", "ctrl_percent_overshoot", "PO", R"({"zeta":0.6})"},
        {"what damping ratio gives 10% overshoot", "ctrl_damping_from_overshoot", "zeta", R"({"OS":0.1})"},
        {"which damping ratio yields an overshoot of 10%?", "ctrl_damping_from_overshoot", "zeta", R"({"OS":0.1})"},
        {"the damping ratio for 20 % overshoot", "ctrl_damping_from_overshoot", "zeta", R"({"OS":0.2})"},
        {"peak time for a damping ratio of 0.5 and a natural frequency of 4", "ctrl_peak_time", "Tp",
         R"({"zeta":0.5,"wn":4.0})"},
        {"what settling time does a damping ratio of 0.4 with wn = 5 give?", "ctrl_settling_time", "Ts",
         R"({"zeta":0.4,"wn":5.0})"},
        {"how large is the peak time for zeta = 0.5, wn = 4", "ctrl_peak_time", "Tp", R"({"zeta":0.5,"wn":4.0})"},
        // A request verb after a modal is the verb of a clause about the system.
        {"C(s) = (s + 2)/(s + 18): what's the maximum phase lead it can give, in degrees?", "ctrl_lead_max_phase",
         "phi_max_deg", R"({"z":2.0,"p":18.0})"},
        {"what overshoot will a damping ratio of 0.4 give?", "ctrl_percent_overshoot", "PO", R"({"zeta":0.4})"},
        {"Can you give the overshoot for zeta = 0.3?", "ctrl_percent_overshoot", "PO", R"({"zeta":0.3})"},
        // "where does X go" and "where should X go" ask X.
        {"Where should the lag compensator's pole go for beta = 10 and w_c = 1?", "ctrl_lag_design", "pole",
         R"({"beta":10.0,"w_c":1.0})"},
        {"lag compensator for beta = 10 and w_c = 2: where does the zero lie?", "ctrl_lag_design", "zero",
         R"({"beta":10.0,"w_c":2.0})"},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    }
    // A result no capability gives from the given values is not answered.
    EXPECT_NE(text(ask("what natural frequency gives a peak time of 0.5 s with a damping ratio of 0.4"), "outcome"),
              "SOLVED");
}

// Two values whose names share a word ("ultimate gain", "ultimate period")
// are told apart by the word they do not share. A reading is unsure, and
// does not answer, when a number written as a word is left unread while an
// optional input keeps its default, or when the question names results of
// the capability and asks for none of them.
TEST(ControlAsk, SharedWordsNumberWordsAndNamedResults) {
    const struct {
        const char* question;
        const char* target;
        const char* inputs;  // the placed inputs, as JSON
    } solved[] = {
        {"Ziegler-Nichols PID tuning with ultimate gain 8 and ultimate period 1.5 s", "Kp",
         R"({"Ku":8.0,"Pu":1.5,"controller":"PID"})"},
        {"what integral time does ZN give for an ultimate gain of 8 and an ultimate period of 1.5 s with a PI "
         "controller?",
         "Ti", R"({"Ku":8.0,"Pu":1.5,"controller":"PI"})"},
        {"lag compensator for a gain increase of 10 at a crossover of 1 rad/s with the zero 5 times below the "
         "crossover: pole?",
         "pole", R"({"beta":10.0,"w_c":1.0,"ratio":5.0})"},
        // The factor written in words before "below" is the ratio too.
        {"Lag compensator to raise the low-frequency gain by a factor of 5 with a crossover of 2 rad/s, the zero "
         "placed five times below the crossover. Where is the pole?",
         "pole", R"({"beta":5.0,"w_c":2.0,"ratio":5.0})"},
        {"lag compensator for a gain increase of 10 at a crossover of 1 rad/s with the zero ten times below the "
         "crossover: pole?",
         "pole", R"({"beta":10.0,"w_c":1.0,"ratio":10.0})"},
        {"lag compensator: gain increase 10, crossover 1 rad/s, zero a factor of four below the crossover: pole?",
         "pole", R"({"beta":10.0,"w_c":1.0,"ratio":4.0})"},
    };
    for (const auto& c : solved) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    }
    const struct {
        const char* question;
        const char* note;  // a part of the message
    } unsure[] = {
        {"lag compensator for a gain increase of 10 at a crossover of 2 rad/s, zero twice as far below: pole?",
         "'twice' is not read"},
        {"lag compensator with beta = 10 and w_c = 1 and ratio 10: the zero or the pole?",
         "the question asks for zero or pole and chooses neither"},
        {"ZN tuning from the plant 1/(s(s+2)(s+5)) with a PI controller: Ti or Td?", "asks for Ti or Td"},
    };
    for (const auto& c : unsure) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT") << c.question << ": " << text(r, "message");
        EXPECT_NE(text(r, "message").find(c.note), std::string::npos) << c.question << ": " << text(r, "message");
    }
}

// DARE and CARE in capitals are the discrete and the continuous Riccati
// equations: the solution asked is P of the time domain they name; the
// lower-case words are English.
TEST(ControlAsk, TheRiccatiEquationsInCapitalsNameTheirTimeDomain) {
    const Answered cases[] = {
        {"DARE solution for A = [1 0.1; 0 1], B = [0; 0.1], Q = I, R = 1", "SOLVED", "ctrl_dlqr", "P", ""},
        {"CARE solution for A = [0 1; 0 0], B = [0; 1], Q = I, R = 1", "SOLVED", "ctrl_lqr", "P", ""},
        {"DARE of the Kalman filter: A = [1 0.1; 0 1], C = [1 0], Q = 0.01 I, R = 1. Steady prior covariance?",
         "SOLVED", "ctrl_discrete_kalman_gain", "P_prior", ""},
        {"I dare you to find the LQR gain for A = [0 1; 0 0], B = [0; 1], Q = I, R = 1", "SOLVED", "ctrl_lqr", "K", ""},
        {"Take care: LQR gain for A = [0 1; 0 0], B = [0; 1], Q = I, R = 1", "SOLVED", "ctrl_lqr", "K", ""},
    };
    expect_answers(cases);
    // The discrete solution, as an independent solver of the DARE gives it.
    EXPECT_EQ(answer_value(ask(cases[0].question), "P"),
              "[[18.3421586939,10.9046313429],[10.9046313429,18.9109847247]]");
}

// What engineers type: abbreviations read as their words (Ts by context),
// ordinary loop words that raise no doubt, word forms, other forms of a
// capability's inputs, the textbook test of a yes-or-no twin, and questions
// whose only link to the field is a common word.
TEST(ControlAsk, ReadsWhatEngineersType) {
    struct Case {
        const char* question;
        const char* capability;
        const char* output;
        const char* value;        // the output's value in the answer, as JSON
        const char* alternative;  // a capability the record names beside it, or ""
    } cases[] = {
        {"PM of OL TF L(s)=4/(s(s+1)(s+4))?", "ctrl_stability_margins", "pm_deg", "41.2245464544", ""},
        {"%OS for zeta = 0.45", "ctrl_percent_overshoot", "PO", "20.5346028422", ""},
        // Typed in lower case: "%os" after its "%", "tf" unless it calls.
        {"zeta .45 -> %os?", "ctrl_percent_overshoot", "PO", "20.5346028422", ""},
        {"gm (ratio) for ol tf 10/(s^3+6s^2+11s+6)?", "ctrl_stability_margins", "gm", "6.0", ""},
        {"Ts for zeta = 0.5 and wn = 2", "ctrl_settling_time", "Ts", "4.0", ""},
        {"Tp for zeta = 0.5 and wn = 4", "ctrl_peak_time", "Tp", "0.906899682117", ""},
        {"The open-loop transfer function is L(s) = 6/(s(s+2)(s+3)). Determine the phase margin of the closed-loop "
         "system.",
         "ctrl_stability_margins", "pm_deg", "49.959053966", ""},
        {"Is the closed-loop discrete characteristic polynomial z^3 - 1.1z^2 + 0.5z - 0.1 stable? Use the Jury test.",
         "ctrl_jury_test", "stable", "true", ""},
        {"is A = [0 1; -4 -5], B = [0; 1] controllable?", "ctrl_controllability", "controllable", "true",
         "ctrl_ctrb_gramian"},
        {"is (A, C) observable for A = [0 1; -4 -5], C = [1 0]?", "ctrl_observability", "observable", "true",
         "ctrl_obsv_gramian"},
        {"first-order system 4/(3s+1): step response at t = 2", "ctrl_first_order_step", "y", "1.94633152387", ""},
        {"bandwidth of the standard second-order system 16/(s^2+4s+16)", "ctrl_bandwidth_second", "wb", "5.08807859806",
         ""},
        // An abbreviation written as one word is read by the capability
        // search too, not only by the readings.
        {"OS for xi = 0.6", "ctrl_percent_overshoot", "PO", "9.47802248422", ""},
        {"BW for ξ = 0.5 and wn = 4", "ctrl_bandwidth_second", "wb", "5.08807859806", ""},
        // A gain of 1 written in words, and the numbers of a variant
        // opening the asked segment.
        {"first-order system with unity DC gain and time constant 0.5 s: 2% settling time", "ctrl_first_order_specs",
         "settling_time_2", "1.95601150271", ""},
        {"step response of the unity-gain first-order system with time constant 2 s at t = 1 s",
         "ctrl_first_order_step", "y", "0.393469340287", ""},
        // A percent after the asked words names the variant as one before
        // them does, in parentheses or asked with "?".
        {"first-order lag K = 3, tau = 0.5 s. What is the settling time (2%)?", "ctrl_first_order_specs",
         "settling_time_2", "1.95601150271", ""},
        {"settling time (5%) of a first-order system with gain 1 and time constant 4 s", "ctrl_first_order_specs",
         "settling_time_5", "11.9829290942", ""},
        {"first order system K = 1, tau = 2: settling time 2%?", "ctrl_first_order_specs", "settling_time_2",
         "7.82404601086", ""},
        {"zeta = 0.5, wn = 2: settling time (2%)", "ctrl_settling_time", "Ts", "4.0", ""},
        // "settings" is a word of its own, not a typing error of "settling".
        {"settings of the settling time for zeta = 0.5 and wn = 2", "ctrl_settling_time", "Ts", "4.0", ""},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(answer_value(r, c.output), c.value) << c.question;
        if (*c.alternative) {
            EXPECT_NE(text(r, "alternatives").find(c.alternative), std::string::npos) << c.question;
        }
    }
    // "Unity gain frequency" names a frequency, not a gain of 1.
    const Value crossover = ask("unity gain frequency of a first-order lag with time constant 2 s");
    ASSERT_NE(crossover.find("inputs"), nullptr);
    EXPECT_EQ(crossover.find("inputs")->find("K"), nullptr);
    // "Ts" in a discrete question is the sampling period.
    const Value zoh = ask("ZOH discretization of 1/(s+1) with Ts = 0.1 s");
    ASSERT_NE(zoh.find("inputs"), nullptr);
    EXPECT_EQ(text(*zoh.find("inputs"), "T"), "0.1");
    for (const char* q :
         {"what phase is the moon in tonight?", "how long does it usually take to settle a small claims lawsuit",
          "which shock absorbers give better damping on a 2012 hatchback"})
        EXPECT_EQ(text(ask(q), "outcome"), "OUT_OF_SCOPE") << q;
    // Only common words unknown to the model refuse: a question in the
    // field's words alone still asks for its values.
    EXPECT_EQ(text(ask("What is the DC gain?"), "outcome"), "NEEDS_INPUT");
}

// Words of everyday life that a typing correction would turn into the
// field's words ("moles" as "poles", "water" as "later") still count as
// unknown; a verb form of a field word ("settles") and a value in the
// field's forms (a complex pole, a matrix) keep a question in the field.
TEST(ControlAsk, CommonWordsCountAsWritten) {
    struct Case {
        const char* question;
        const char* outcome;
    } cases[] = {
        {"how many moles are in 36 g of water?", "OUT_OF_SCOPE"},
        {"How many calories are in 200 g of pasta?", "OUT_OF_SCOPE"},
        {"what is the boiling point of ethanol at 1 atm", "OUT_OF_SCOPE"},
        {"How many litres of paint cover 30 m2 of wall?", "OUT_OF_SCOPE"},
        // Words of the field in their everyday sense, and no value.
        {"what is pi", "OUT_OF_SCOPE"},
        {"the speed of sound", "OUT_OF_SCOPE"},
        {"how many steps should I walk a day", "OUT_OF_SCOPE"},
        {"what is the state of the union", "OUT_OF_SCOPE"},
        {"is the feedback form for the restaurant online", "OUT_OF_SCOPE"},
        {"what is the response time of the fire brigade", "OUT_OF_SCOPE"},
        // The same words alone, or beside other words of the field, ask for
        // the values.
        {"What is the DC gain?", "NEEDS_INPUT"},
        {"what is a pole", "NEEDS_INPUT"},
        {"what is the speed of my motor", "NEEDS_INPUT"},
        {"what is the step response of my plant", "NEEDS_INPUT"},
        // Typing errors of field words, everyday words beside a field word.
        {"What is the setling time of a second order systm?", "NEEDS_INPUT"},
        {"poles of my robot arm's transfer function", "NEEDS_INPUT"},
        {"A = [0 1; -2 -3]: are my pendulum cart's modes controllable", "NEEDS_INPUT"},
        {"The dominant closed-loop poles of my robot joint are at -4 ± j7. Roughly how long until it settles?",
         "SOLVED"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(ask(c.question), "outcome"), c.outcome) << c.question;
}

TEST(ControlAsk, APolePairWrittenIsReadByTheCapabilitiesOfItsParts) {
    // A pole pair written beside words of the loop ("closed-loop poles")
    // gives its real part and damped frequency to the specifications of
    // the pole location, whatever the loop words rank first.
    const Answered cases[] = {
        {"The dominant closed-loop poles of my robot joint are at -4 ± j7. Roughly how long until it settles (2% "
         "band)?",
         "SOLVED", "ctrl_second_order_from_poles", "Ts", R"({"sigma":4.0,"wd":7.0})"},
        {"The closed-loop poles of the servo are at -2 ± j6: what damping ratio is that?", "SOLVED",
         "ctrl_second_order_from_poles", "zeta", R"({"sigma":2.0,"wd":6.0})"},
        // Where the poles are asked for, a design places them.
        {"Place the closed-loop poles at -2 ± j2 with state feedback for A = [0 1; 0 0], B = [0; 1]. K?", "SOLVED",
         "ctrl_ackermann", "K", R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,4.0,8.0]})"},
        {"Find K that puts the closed-loop poles of K/(s(s+4)) at -2 ± 2j", "SOLVED", "ctrl_locus_gain_at_point", "K",
         ""},
    };
    expect_answers(cases);
    // 4/sigma for the 2 % band; zeta = sigma/|p|.
    EXPECT_EQ(answer_value(ask(cases[0].question), "Ts"), "1.0");
    EXPECT_EQ(answer_value(ask(cases[1].question), "zeta"), "0.316227766017");
}

// One plain number with a unit of the field ("70 kg", "14 July") gives an
// input to an incomplete reading, but with at most one word of the field
// beside it the question is still outside it; with more of the field's
// words, or an asked result of the field, the reading asks for its values.
TEST(ControlAsk, LoneNumberAmongCommonWordsIsOutOfField) {
    const Answered cases[] = {
        {"what tyre pressure should I run on my road bike at 70 kg", "OUT_OF_SCOPE", "", "", ""},
        {"how stiff should the seat post of my 9 kg gravel bike be", "OUT_OF_SCOPE", "", "", ""},
        {"which sunscreen factor should a 30 kg child wear on the beach", "OUT_OF_SCOPE", "", "", ""},
        {"what phase is the moon in on 14 July", "OUT_OF_SCOPE", "", "", ""},
        {"my boss wants under 10 % overshoot on the conveyor belt and a quick settle; where should the "
         "closed-loop poles sit?",
         "NEEDS_INPUT", "ctrl_specs_to_poles", "", ""},
        {"a 75 kg mass on a spring: what natural frequency?", "NEEDS_INPUT", "ctrl_mass_spring_damper", "", ""},
        {"lead compensator for 40 degrees: what alpha?", "NEEDS_INPUT", "ctrl_lead_design", "", ""},
    };
    expect_answers(cases);
}

// Mathematics at large shares words with the field ("root" of the root
// locus, "integral" of the PID, "rate" of sampling) but asks nothing of it:
// with no value of the field and no word of the field's own, the question
// is outside the model. One field word beside them asks for its values.
TEST(ControlAsk, MathematicsWithoutAFieldWordIsOutOfField) {
    const Answered cases[] = {
        {"what is the square root of 2", "OUT_OF_SCOPE", "", "", ""},
        {"Compute \u222b\u2080^\u221e e^(\u22122t)\u00b7sin(3t) dt.", "OUT_OF_SCOPE", "", "", ""},
        {"compute the integral of cos(x) from 0 to pi", "OUT_OF_SCOPE", "", "", ""},
        {"Is log 100 equal to 2? My notes say so.", "OUT_OF_SCOPE", "", "", ""},
        {"Is the NPV of -1000 now and +400 at the end of each of the next 3 years positive at an 8 % discount "
         "rate?",
         "OUT_OF_SCOPE", "", "", ""},
        {"what is the sum of the first 10 positive numbers", "OUT_OF_SCOPE", "", "", ""},
        // A transfer function written is a value of the field, whatever
        // everyday words stand beside it.
        {"A robot joint behaves as 10/(s(s+5)) with unity feedback. How much overshoot will the joint have?", "SOLVED",
         "ctrl_percent_overshoot", "PO", ""},
        // A word of the field keeps the question in it.
        {"What is the integral gain?", "NEEDS_INPUT", "ctrl_pid_standard_to_parallel", "", ""},
        {"What is the rise time?", "NEEDS_INPUT", "ctrl_rise_time_second", "", ""},
        {"Where does the root locus cross the imaginary axis?", "NEEDS_INPUT", "", "", ""},
        // The roots asked are no count of those in the right half plane:
        // the question stays in the field, unanswered.
        {"find the roots of s^2 + 3s + 2", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(cases);
}

// "what's" opens the request as "whats" and "what is" do: the asked result
// is the one named after it, also when a formula or a word in brackets
// restates it ("the zero (1/T)"), never the primary result in its place.
// An earlier "what's" yields to a later request word.
TEST(ControlAsk, WhatsWithApostropheOpensTheRequest) {
    const Answered cases[] = {
        {"lead compensator for 55 deg at 20 rad/s. what's the zero (1/T)", "SOLVED", "ctrl_lead_design", "zero", ""},
        {"lead comp for 55deg at 20rad/s, what's the zero (corner)", "SOLVED", "ctrl_lead_design", "zero", ""},
        {"what's the integral time for ZN ultimate Ku = 10, Pu = 4 s, PID", "SOLVED", "ctrl_zn_ultimate", "Ti", ""},
        {"zeta 0.5, wn 4 rad/s: what's the peak time (Tp)", "SOLVED", "ctrl_peak_time", "Tp", ""},
        {"what's given: zeta = 0.5, wn = 4 rad/s. Find the peak time", "SOLVED", "ctrl_peak_time", "Tp", ""},
    };
    expect_answers(cases);
}

// A question may ask with a blank ("rise time = ?") or after an arrow, and
// may open with a label that numbers it ("run 3:", "Q2)"); a value written
// before a colon keeps its place.
TEST(ControlAsk, BlanksArrowsAndLabelsOfNotebooksAndExams) {
    const Answered cases[] = {
        {"run 3: zeta = 0.45, wn = 6.5 rad/s -> 10-90 % rise time = ?", "SOLVED", "ctrl_rise_time_second", "Tr_10_90",
         R"({"zeta":0.45,"wn":6.5})"},
        {"zeta=0.5, wn=4 => peak time", "SOLVED", "ctrl_peak_time", "Tp", ""},
        {"Problem 4. A system has zeta = 0.5 and wn = 4 rad/s. Find the peak time.", "SOLVED", "ctrl_peak_time", "Tp",
         R"({"zeta":0.5,"wn":4.0})"},
        {"Q2) zeta 0.5 wn 4, peak time?", "SOLVED", "ctrl_peak_time", "Tp", ""},
        {"3) zeta 0.5 wn 4, peak time?", "SOLVED", "ctrl_peak_time", "Tp", ""},
        {"ZOH: 1st-order K=4, tau=0.8 s, Ts=0.2 s. b = ?", "SOLVED", "ctrl_zoh_first_order", "b", ""},
        // K asked alone is the filter's gain, which leads: no other result.
        {"KF step: x = 2, P = 0.5, a = 1, q = 0.1, r = 0.4, z = 2.6. K = ?", "SOLVED", "ctrl_kalman_scalar_step",
         "gain", ""},
        {"gain 3: tau 2 s, time constant of the closed loop?", "AMBIGUOUS", "", "", R"({"K":3.0,"tau":2.0})"},
    };
    expect_answers(cases);
}

// A question that names no result by its full meaning but asks a word only
// another result than the headline holds ("what steady error remains" of a
// loop whose headline is its time constant) is not answered by the
// headline: it asks which result is meant, here the steady-state error its
// words name before the verb. "Phase shift" and "phase lag" name the phase
// itself. The headline's own words, and a choice among words, keep their
// reading.
TEST(ControlAsk, AWordOfAnotherResultThanTheHeadlineIsNotAnsweredByTheHeadline) {
    const Answered cases[] = {
        // "Phase shift" and "phase lag" ask the phase, never the headline gain.
        {"A lag with a gain of 3 and a time constant of 0.2 s is driven by a sine at 2 Hz. What is the phase shift?",
         "SOLVED", "ctrl_first_order_freq", "phase_deg", R"({"K":3.0,"tau":0.2,"w":12.566370614359172})"},
        {"A lag with a gain of 3 and a time constant of 0.2 s is driven by a sine at 2 Hz. What about the phase lag?",
         "SOLVED", "ctrl_first_order_freq", "phase_deg", ""},
        {"The plant gain is 2 and its time constant is 8 s. With a proportional gain of 3 around it, what steady "
         "error remains after a unit step?",
         "SOLVED", "ctrl_closed_loop_first_order_p", "ess", ""},
        {"first-order lag K = 3, tau = 0.2 s at w = 5 rad/s: gain?", "SOLVED", "ctrl_first_order_freq", "magnitude",
         ""},
        {"first-order lag K = 3, tau = 0.2 s at w = 5 rad/s: phase in degrees?", "SOLVED", "ctrl_first_order_freq",
         "phase_deg", ""},
        {"P control Kp = 3 on a plant with gain 2 and time constant 8 s: closed-loop time constant?", "SOLVED",
         "ctrl_closed_loop_first_order_p", "tau_cl", ""},
    };
    expect_answers(cases);
}

// An operator inside the unit the result comes in, or inside a form the
// meaning of one of the capability's values writes, asks no operation; a
// unit the result does not come in, or an operation on a result, keeps the
// doubt.
TEST(ControlAsk, OperatorOfAnAskedUnitOrOwnFormAsksNoOperation) {
    const Answered cases[] = {
        {"bandwidth of 10/(s^2+2s+10) in rad/s?", "SOLVED", "ctrl_bandwidth", "wb", ""},
        {"damping 0.5, wn 10 rad/s: bandwidth in rad/sec?", "SOLVED", "ctrl_bandwidth_second", "wb", ""},
        {"Unity feedback around L(s) = 1.5/(s(s+1)). What's the modulus margin 1/Ms?", "SOLVED",
         "ctrl_sensitivity_peak", "sm", ""},
        {"modulus margin (1/Ms) of L = 2/(s+1)^2 with unity feedback", "SOLVED", "ctrl_sensitivity_peak", "sm", ""},
        {"damping 0.5, wn 10 rad/s: bandwidth in deg/s?", "NEEDS_INPUT", "ctrl_bandwidth_second", "", ""},
        {"what is Ms/2 for L(s) = 1.5/(s(s+1))", "NEEDS_INPUT", "ctrl_sensitivity_peak", "", ""},
    };
    expect_answers(cases);
}

// A capability that places every stated value answers before a stronger
// one that leaves a value unplaced for the same result (the prewarping
// frequency is no value of plain Tustin); with no value left over, the
// plain capability answers.
TEST(ControlAsk, ReadingThatPlacesEveryValueAnswers) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* inputs;
    } cases[] = {
        {"bilinear transform of 1/(s+1) prewarped at 2 rad/s with T = 0.1 s: numerator in z", "SOLVED",
         "ctrl_tustin_prewarp", R"({"num":[1.0],"den":[1.0,1.0],"T":0.1,"w":2.0})"},
        {"Map G(s) = 10/(s + 10) into the z-domain by the bilinear transform prewarped at 12 rad/s, with T = 0.04 s. "
         "Give the denominator in z.",
         "SOLVED", "ctrl_tustin_prewarp", R"({"num":[10.0],"den":[1.0,10.0],"T":0.04,"w":12.0})"},
        {"discretize 4/(s+4) with the bilinear transform, prewarp frequency 3 rad/s, sampling period 0.05 s. What is "
         "the denominator?",
         "SOLVED", "ctrl_tustin_prewarp", R"({"num":[4.0],"den":[1.0,4.0],"T":0.05,"w":3.0})"},
        {"bilinear transform of 1/(s+1) with T = 0.1 s: numerator in z", "SOLVED", "ctrl_tustin",
         R"({"num":[1.0],"den":[1.0,1.0],"T":0.1})"},
        // A value that no reading places leaves the question open.
        {"Tustin of 2/(s+2) at T = 0.2 s, denominator in z, the plant runs at 5 V", "NEEDS_INPUT", "ctrl_tustin",
         R"({"num":[2.0],"den":[1.0,2.0],"T":0.2})"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    }
}

// The short names of the controllability and observability matrices and of
// the zero-pole-gain form read as their words; the Gramian named beside
// them is still the Gramian, and a yes or no beside it asks its verdict.
TEST(ControlAsk, MatrixAndFormShortNames) {
    struct Case {
        const char* question;
        const char* capability;
        const char* target;
    } cases[] = {
        {"ctrb rank A=[1 2;0 3] B=[1;0]", "ctrl_controllability", "rank"},
        {"obsv matrix rank for A = [0 1; -2 -3], C = [1 0]", "ctrl_observability", "rank"},
        {"zpk gain k of (4s+8)/(2s^2+6s+4)", "ctrl_poles_zeros", "gain"},
        {"zpk form of 2(s+1)/(s^2+5s+6): zeros", "ctrl_poles_zeros", "zeros"},
        {"ctrb gramian of A = [-1 0; 0 -2], B = [1; 1]", "ctrl_ctrb_gramian", "Wc"},
        // A yes or no asks the verdict even where the Gramian is named too.
        {"A = diag(-1,-2), C = [1 0]: is it observable according to the observability Gramian?", "ctrl_obsv_gramian",
         "observable"},
        {"A = [-1 0; 0 -2], B = [1; 1]: is it controllable by the controllability Gramian?", "ctrl_ctrb_gramian",
         "controllable"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
    }
}

// Twin tests that give one verdict from the same values answer without a
// close call and name the other; a question that names a result reads the
// capability that gives it; a question that lacks an input of the capability
// it names asks for it, never for another capability's answer.
TEST(ControlAsk, TwinVerdictsAskedResultsAndMissingInputs) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* target;
        const char* other;  // an alternative the record names, or ""
    } cases[] = {
        // The true-or-false test before the worded class; the rank test
        // before the Gramian the pack lists after it.
        {"characteristic equation s^3 + 4s^2 + 5s + 2 = 0: is it stable?", "SOLVED", "ctrl_routh_hurwitz", "stable",
         "ctrl_pole_stability"},
        {"controllability of A = [0 1; -2 -3], B = [0; 1]", "SOLVED", "ctrl_controllability", "rank",
         "ctrl_ctrb_gramian"},
        {"observability of A = [0 1; -2 -3], C = [1 0]", "SOLVED", "ctrl_observability", "rank", "ctrl_obsv_gramian"},
        // The Gramian named has no twin.
        {"controllability Gramian of A = [0 1; -2 -3], B = [0; 1]", "SOLVED", "ctrl_ctrb_gramian", "Wc", ""},
        // A value of the response is the final value, read as such with no
        // close call; an error is asked as one.
        {"steady state value of the step response of 4/(s^2+2s+2)", "SOLVED", "ctrl_dc_gain", "final_value", ""},
        {"steady-state error for a step input to 4/(s^2+2s+2)", "SOLVED", "ctrl_error_constants", "ess", ""},
        // The range the capability is named after is its headline, the
        // critical gain; an end said is that end.
        {"range of K for stability of K/(s(s+1)(s+5))", "SOLVED", "ctrl_stable_gain_range", "K_max", ""},
        {"lower end of the stable range of K for K/(s(s+1)(s+5))", "SOLVED", "ctrl_stable_gain_range", "K_min", ""},
        // The named capability asks for the input the question lacks.
        {"x(t) for A = [0 1; -4 -5], B = [0; 1], x0 = [1; 0], u = 1", "NEEDS_INPUT", "ctrl_ss_response", "x", ""},
        {"zero-order hold discretization of 2/(s+5)", "NEEDS_INPUT", "ctrl_c2d_zoh", "denz", "ctrl_zoh_first_order"},
        {"zero-order hold discretization of 2/(s+5) with T = 0.1", "SOLVED", "ctrl_c2d_zoh", "denz", ""},
        // A zero in the first column of the Routh array: the verdict asked
        // comes from the poles of the same polynomial (marginally stable);
        // a count of right-half-plane roots has no twin and stays refused.
        {"is s^3+4s^2+5s+20 stable", "SOLVED", "ctrl_pole_stability", "stability", "ctrl_routh_hurwitz"},
        {"Routh: how many right-half-plane roots does s^3+4s^2+5s+20 have?", "INVALID_INPUT", "ctrl_routh_hurwitz",
         "rhp_roots", ""},
        // Closing words after a comma ask when they name an output, with or
        // without "?"; words naming none leave the opening's result.
        {"tustin of 1/(s+3) with T 0.05, numerator", "SOLVED", "ctrl_tustin", "numz", ""},
        {"tustin of 1/(s+3) with T 0.05", "SOLVED", "ctrl_tustin", "denz", ""},
        {"zoh of 1/(s+1) at T 0.1, numerator", "SOLVED", "ctrl_c2d_zoh", "numz", ""},
        // A word only one output's meaning holds names it ("numerator
        // coefficients" beside "denominator coefficients").
        {"first-order Pade of a 0.5 s delay, numerator", "SOLVED", "ctrl_pade", "num", ""},
        {"first-order Pade of a 0.5 s delay", "SOLVED", "ctrl_pade", "den", ""},
        {"phase margin of 10/(s(s+1)), unity feedback", "SOLVED", "ctrl_stability_margins", "pm_deg", ""},
        // Opening words that ask several results with "and" (the words a
        // tool call is read as) leave the choice to closing words naming
        // one of them; an opening that names one result keeps it.
        {"bode(1/(s+1), 5), phase", "SOLVED", "ctrl_bode_point", "phase_deg", ""},
        {"G = 4/(s+2); bode(G, 2), phase", "SOLVED", "ctrl_bode_point", "phase_deg", ""},
        {"bode(1/(s+1), 5)", "SOLVED", "ctrl_bode_point", "magnitude", ""},
        {"Bode magnitude and phase of 3/(s+3) at 3 rad/s, magnitude in dB", "SOLVED", "ctrl_bode_point", "magnitude_db",
         ""},
        {"margin(G), G = 10/(s(s+1)(s+5)), phase margin", "SOLVED", "ctrl_stability_margins", "pm_deg", ""},
        {"margin(G), G = 10/(s(s+1)(s+5)), gain margin", "SOLVED", "ctrl_stability_margins", "gm", ""},
        {"gain margin of G = 10/(s(s+1)(s+5)), phase margin", "SOLVED", "ctrl_stability_margins", "gm", ""},
        // Two capabilities the question does not tell apart that give one
        // value of one quantity: either answers (5 rad/s), naming the other;
        // different values stay a close call.
        {"bandwidth of 1/(0.2s+1)", "SOLVED", "ctrl_bandwidth", "wb", "ctrl_first_order_specs"},
        {"second order response zeta 0.4 wn 5rad/s", "AMBIGUOUS", "ctrl_peak_time", "Tp", "ctrl_true_settling_time"},
        // The ends of a range in other words than "lower end" and "upper
        // end"; "minimum" is a word as written, never a typing error of
        // "maximum".
        {"the minimum K for stability of K/(s(s+2)(s+5))", "SOLVED", "ctrl_stable_gain_range", "K_min", ""},
        {"find the lower bound on K for stability of K/(s(s+2)(s+5))", "SOLVED", "ctrl_stable_gain_range", "K_min", ""},
        {"what is the upper limit of K for stability of K/(s(s+2)(s+5))", "SOLVED", "ctrl_stable_gain_range", "K_max",
         ""},
        {"max stable K for K/(s(s+1)(s+4))", "SOLVED", "ctrl_stable_gain_range", "K_max", ""},
        // Words of the language stay as written ("settings" is no
        // "settling"); typing errors are still corrected.
        {"PID settings for Ku 8 and Pu 2 s by Ziegler-Nichols", "SOLVED", "ctrl_zn_ultimate", "null", ""},
        {"dampign ratio for 20% overshoot", "SOLVED", "ctrl_damping_from_overshoot", "zeta", ""},
        {"settlign time for zeta 0.5 wn 4", "SOLVED", "ctrl_settling_time", "Ts", ""},
        // The maximum a response reaches is its peak; "how long" asks a
        // time, which a capability's headline without one never answers.
        {"How long does 25/(s^2+6s+25) take to reach its maximum after a unit step?", "SOLVED", "ctrl_peak_time", "Tp",
         ""},
        {"how long does it take zeta 0.5 wn 4 to reach the top?", "SOLVED", "ctrl_peak_time", "Tp", ""},
        {"how long does 4/(s+2) take to respond?", "NEEDS_INPUT", "ctrl_dc_gain", "null", ""},
        // A band written "10 to 90" before the asked time is passed over as
        // "10-90" is, and the time it qualifies is asked.
        {"the 10 to 90 % rise time for zeta 0.7 and wn 2", "SOLVED", "ctrl_rise_time_second", "Tr_10_90", ""},
        {"what is the 10 to 90 percent rise time when zeta=0.6 and wn=5?", "SOLVED", "ctrl_rise_time_second",
         "Tr_10_90", ""},
        {"find the 10-90% rise time of zeta 0.5 wn 4", "SOLVED", "ctrl_rise_time_second", "Tr_10_90", ""},
        // A closing percent after a time is its band.
        {"first order system K = 1, tau = 2: settling time 2%", "SOLVED", "ctrl_first_order_specs", "settling_time_2",
         ""},
        {"first order system K = 1, tau = 2: settling time 5%", "SOLVED", "ctrl_first_order_specs", "settling_time_5",
         ""},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question;
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        if (*c.other) {
            EXPECT_NE(text(r, "alternatives").find(c.other), std::string::npos)
                << c.question << ": " << text(r, "alternatives");
        }
    }
}

// A test verb that opens the question and takes controllability or
// observability as its object asks the rank test's verdict, never the
// Gramian that the question does not name (which needs a stable A and
// reads the same property otherwise).
TEST(ControlAsk, CheckedStructuralPropertyIsTheRankTest) {
    struct Case {
        const char* question;
        const char* capability;
        const char* verdict;  // the verdict output and its value
        const char* value;
    } cases[] = {
        {"Check controllability of A = [0 1; -2 -3], B = [0; 1].", "ctrl_controllability", "controllable", "true"},
        {"check the controllability of A = [0 1; 0 0], B = [0; 1]", "ctrl_controllability", "controllable", "true"},
        {"Verify controllability of A = [1 0; 0 2], B = [1; 0]", "ctrl_controllability", "controllable", "false"},
        {"Test controllability of A = [-1 0; 0 -2], B = [1; 1]", "ctrl_controllability", "controllable", "true"},
        {"I want to check controllability of A = [0 1; -2 -3], B = [0; 1]", "ctrl_controllability", "controllable",
         "true"},
        {"Check observability of A = [0 1; -2 -3], C = [1 0]", "ctrl_observability", "observable", "true"},
        {"Check observability: A=[-1 0;0 -1], C=[1 0]", "ctrl_observability", "observable", "false"},
        {"Please verify the observability of A = [0 1; 0 0], C = [0 1]", "ctrl_observability", "observable", "false"},
        // The Gramian named is still the Gramian.
        {"check the controllability Gramian of A = [-1 0; 0 -2], B = [1; 1]", "ctrl_ctrb_gramian", "controllable",
         "true"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(answer_value(r, c.verdict), c.value) << c.question;
    }
}

TEST(ControlAsk, VerdictClausesListedAlternativesAndCasualAsking) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* target;
    } cases[] = {
        // "determine whether ... is X" asks the verdict its clause names.
        {"For A = [0 1; -2 -3] and C = [1 0], determine whether the system is observable.", "SOLVED",
         "ctrl_observability", "observable"},
        {"determine whether s^3+2s^2+3s+1 is stable using the Routh test", "SOLVED", "ctrl_routh_hurwitz", "stable"},
        // Without the clause the asked words stay the named result.
        {"For A = [0 1; -2 -3] and C = [1 0], determine the observability matrix", "SOLVED", "ctrl_observability",
         "Wo"},
        // The alternatives of a worded verdict listed with "or" ask it.
        {"Characteristic equation s^3 + 6s^2 + 11s + 6 = 0: stable, marginally stable or unstable?", "SOLVED",
         "ctrl_pole_stability", "stability"},
        {"poles of s^2 + 2s + 5: stable or unstable?", "SOLVED", "ctrl_pole_stability", "stability"},
        // A test whose verdict is true or false lists no alternatives; its
        // verdict is still the one asked.
        {"Routh test of s^3+s^2+2s+8: is it stable or unstable?", "SOLVED", "ctrl_routh_hurwitz", "stable"},
        // "whats" typed without its apostrophe asks as "what's" does.
        {"build the routh table for s^3+3s^2+3s+1, whats the first column", "SOLVED", "ctrl_routh_hurwitz",
         "first_column"},
        {"whats the damping ratio of 4/(s^2+2s+4)", "SOLVED", "ctrl_second_order_params", "zeta"},
        // "comes out" ends the asked words as "gives" does.
        {"ZN PID from the plant 1/((s+1)(s+2)(s+4)): what ultimate period comes out?", "SOLVED", "ctrl_zn_from_plant",
         "Pu"},
        {"what Kp comes out of Cohen-Coon PI for K = 1, tau = 10 s, theta = 2 s?", "SOLVED", "ctrl_cohen_coon", "Kp"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
    }
}

TEST(ControlAsk, AskedSymbolsDashesAndWrittenForms) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* target;
    } cases[] = {
        // An output asked by its one-letter symbol is that output.
        {"zero-order hold of 2/(4s+1) with T = 0.5 s: what is a?", "SOLVED", "ctrl_zoh_first_order", "a"},
        {"zero-order hold of 2/(4s+1) with T = 0.5 s: what is b?", "SOLVED", "ctrl_zoh_first_order", "b"},
        // A spaced dash between words ends the stated values as ":" does.
        {"lead compensator, zero at 2 rad/s, pole at 20 rad/s - alpha?", "NEEDS_INPUT", "ctrl_lead_design", "alpha"},
        // K/(tau s + 1) written with its time constant: the capability of
        // that form answers.
        {"step response of 2/(4s+1) at t = 3 s", "SOLVED", "ctrl_first_order_step", "y"},
        {"frequency response of 3/(0.2s+1) at w = 10 rad/s: magnitude", "SOLVED", "ctrl_first_order_freq", "magnitude"},
        // Other forms are the transfer function's.
        {"step response of 2/(s+2) at t = 3 s", "SOLVED", "ctrl_step_response", "y"},
        {"step response of 1/(s+1) at t = 2 s", "SOLVED", "ctrl_step_response", "y"},
        {"step response of 3/((s+1)(s+3)) at t = 2 s", "SOLVED", "ctrl_step_response", "y"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
    }
    // The answer is the asked output's own value.
    EXPECT_EQ(answer_value(ask("zero-order hold of 2/(4s+1) with T = 0.5 s: what is a?"), "a").substr(0, 8),
              "0.882496");
}

TEST(ControlAsk, FunctionNotationAndWhereAResponseEndsUp) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* target;
        const char* inputs;
    } cases[] = {
        // A transfer function at s = 0 is its DC gain, whatever its letter.
        {"find H(0) where H(s) = (2s + 8)/(s^2 + 3s + 4)", "SOLVED", "ctrl_dc_gain", "dc_gain",
         R"({"num":[2.0,8.0],"den":[1.0,3.0,4.0]})"},
        {"what is T(0) for T(s) = 12/(s^2 + 5s + 6)?", "SOLVED", "ctrl_dc_gain", "dc_gain",
         R"({"num":[12.0],"den":[1.0,5.0,6.0]})"},
        {"L(0) of L(s) = 20/(s^2+6s+5)", "SOLVED", "ctrl_dc_gain", "dc_gain", R"({"num":[20.0],"den":[1.0,6.0,5.0]})"},
        // At a complex point, or its value asked at a stated s, it is the
        // function's value there, not a root-locus gain.
        {"what is G(-1+2j) if G(s) = 5/(s+3)", "SOLVED", "ctrl_tf_evaluate", "magnitude",
         R"({"num":[5.0],"den":[1.0,3.0],"s_re":-1.0,"s_im":2.0})"},
        {"evaluate G(s) = 4/(s^2 + 2s + 2) at s = -2 + 1j: magnitude", "SOLVED", "ctrl_tf_evaluate", "magnitude",
         R"({"num":[4.0],"den":[1.0,2.0,2.0],"s_re":-2.0,"s_im":1.0})"},
        {"the value of H(s) = (s+1)/(s+4) at s = -2 + j3: angle in degrees", "SOLVED", "ctrl_tf_evaluate", "angle_deg",
         R"({"num":[1.0,1.0],"den":[1.0,4.0],"s_re":-2.0,"s_im":3.0})"},
        // Where the response ends up is its final value; the steady-state
        // gain is the DC gain.
        {"what is the steady-state level of the step response of G(s) = 9/(s^2+4s+3)", "SOLVED", "ctrl_dc_gain",
         "final_value", R"({"num":[9.0],"den":[1.0,4.0,3.0]})"},
        {"G(s) = 5/(s^2+2s+5), unit step input: steady state output?", "SOLVED", "ctrl_dc_gain", "final_value",
         R"({"num":[5.0],"den":[1.0,2.0,5.0],"A":1.0})"},
        {"steady-state gain of G(s) = 6/(s+3)", "SOLVED", "ctrl_dc_gain", "dc_gain",
         R"({"num":[6.0],"den":[1.0,3.0]})"},
        {"Y(s) = 3(s+1)/(s(s+2)(s+3)). What is the steady-state value of y(t)?", "SOLVED", "ctrl_final_value_theorem",
         "final_value", R"({"num":[3.0,3.0],"den":[1.0,5.0,6.0,0.0]})"},
        // Where they must not fire: a function given a value states it, the
        // steady-state error keeps its words, and a steady-state response
        // to a sinusoid is no final value.
        {"steady-state error for a unit step with G(s) = 10/(s+2)", "SOLVED", "ctrl_error_constants", "ess",
         R"({"num":[10.0],"den":[1.0,2.0],"input":"step","A":1.0})"},
        {"a first-order lag with G(0) = 2 and tau = 3 s: time constant?", "NEEDS_INPUT", "ctrl_first_order_freq",
         "null", R"({"tau":3.0})"},
        {"steady-state response of G(s) = 1/(s+1) to sin(2t): amplitude", "OUT_OF_SCOPE", "null", "null", "{}"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    }
    // The value at the point is the function's own: |5/(2 + 2j)| = 5/sqrt(8).
    EXPECT_EQ(answer_value(ask("what is G(-1+2j) if G(s) = 5/(s+3)"), "magnitude").substr(0, 7), "1.76776");
}

TEST(ControlAsk, ATransferFunctionAtAPointOfTheImaginaryAxis) {
    const Answered cases[] = {
        // The phase or the magnitude of G(jN) is asked at w = N, however the
        // point is written.
        {"angle of G(j2) for G(s) = 1/(s+1)", "SOLVED", "ctrl_bode_point", "phase_deg",
         R"({"num":[1.0],"den":[1.0,1.0],"w":2.0})"},
        {"phase of G(j1) when G = 1/(s(s+1))", "SOLVED", "ctrl_bode_point", "phase_deg",
         R"({"num":[1.0],"den":[1.0,1.0,0.0],"w":1.0})"},
        {"what is the phase of the G(j 0.5) of G(s) = 2/(s+1)", "SOLVED", "ctrl_bode_point", "phase_deg",
         R"({"num":[2.0],"den":[1.0,1.0],"w":0.5})"},
        {"magnitude of G(3j) for G(s) = 5/(s+1)", "SOLVED", "ctrl_bode_point", "magnitude",
         R"({"num":[5.0],"den":[1.0,1.0],"w":3.0})"},
        {"G(s) = 10/(s+2): magnitude of G(j*4)", "SOLVED", "ctrl_bode_point", "magnitude",
         R"({"num":[10.0],"den":[1.0,2.0],"w":4.0})"},
        // G(jN) alone is the function's value at s = jN.
        {"evaluate G(j2) where G(s) = 4/(s^2+s+4)", "SOLVED", "ctrl_tf_evaluate", "magnitude",
         R"({"num":[4.0],"den":[1.0,1.0,4.0],"s_re":0.0,"s_im":2.0})"},
        // Bars around G(jN) and the angle sign ask the same as the words.
        {"|G(j4)| for G(s) = 10/(s+2)", "SOLVED", "ctrl_bode_point", "magnitude",
         R"({"num":[10.0],"den":[1.0,2.0],"w":4.0})"},
        {"what is |G(j 0.5)| of G(s) = 5/(s(s+1))?", "SOLVED", "ctrl_bode_point", "magnitude",
         R"({"num":[5.0],"den":[1.0,1.0,0.0],"w":0.5})"},
        {"∠G(j2) for G(s) = 10/(s+2)", "SOLVED", "ctrl_bode_point", "phase_deg",
         R"({"num":[10.0],"den":[1.0,2.0],"w":2.0})"},
        {"arg G(j2) for G(s) = 10/(s+2)", "SOLVED", "ctrl_bode_point", "phase_deg",
         R"({"num":[10.0],"den":[1.0,2.0],"w":2.0})"},
        // Bars around a standard second-order quotient ask the second-order
        // system's magnitude, read from its wn and zeta.
        {"|G(j10)| for G(s) = 64/(s^2+3.2s+64)", "SOLVED", "ctrl_second_order_freq", "magnitude",
         R"({"zeta":0.2,"wn":8.0,"w":10.0})"},
        // Where it must not fire: G(j0) is no frequency, a function given a
        // value states it (between bars too), and a second-order quotient
        // of another numerator is a general transfer function.
        {"|G(j2)| for G(s) = 8/(s^2+2s+4)", "SOLVED", "ctrl_bode_point", "magnitude",
         R"({"num":[8.0],"den":[1.0,2.0,4.0],"w":2.0})"},
        {"magnitude of G(j0) for G(s) = 5/(s+1)", "NEEDS_INPUT", "ctrl_bode_point", "magnitude",
         R"({"num":[5.0],"den":[1.0,1.0]})"},
        {"find K so that G(j2) = 1 for G(s) = K/(s+1)", "NEEDS_INPUT", "ctrl_locus_gain_at_point", "K",
         R"({"num":[1.0],"den":[1.0,1.0]})"},
    };
    expect_answers(cases);
    // The phase is the function's own: the angle of 1/(1 + 2j) is -63.43 degrees.
    EXPECT_EQ(answer_value(ask("angle of G(j2) for G(s) = 1/(s+1)"), "phase_deg").substr(0, 8), "-63.4349");
    // |10/(4j + 2)| = 10/sqrt(20).
    EXPECT_EQ(answer_value(ask("|G(j4)| for G(s) = 10/(s+2)"), "magnitude").substr(0, 7), "2.23606");
    // Bars set equal to a value ask for what makes them so, not the magnitude.
    EXPECT_NE(text(ask("|G(j2)| = 1 for G(s) = K/(s+1)"), "outcome"), "SOLVED");
}

TEST(ControlAsk, ConjugatePairsAsEngineersTypeThem) {
    const Answered cases[] = {
        // "+/-" and "+-" are "±": one point and its conjugate.
        {"find the gain K on the root locus at s = -2 +/- 3j for G(s) = 1/(s(s+1)(s+5))", "SOLVED",
         "ctrl_locus_gain_at_point", "K", R"({"num":[1.0],"den":[1.0,6.0,5.0,0.0],"s_re":-2.0,"s_im":3.0})"},
        {"find the gain K on the root locus at s = -1 +- j2 for G(s) = 1/(s(s+1)(s+5))", "SOLVED",
         "ctrl_locus_gain_at_point", "K", R"({"num":[1.0],"den":[1.0,6.0,5.0,0.0],"s_re":-1.0,"s_im":2.0})"},
        {"damping ratio of the poles s = -2 +/- 3j", "SOLVED", "ctrl_second_order_from_poles", "zeta",
         R"({"sigma":2.0,"wd":3.0})"},
        // Both parts written out, "j" alone for 1j: one pair, not two points.
        {"damping ratio of the poles -1+j, -1-j", "SOLVED", "ctrl_second_order_from_poles", "zeta",
         R"({"sigma":1.0,"wd":1.0})"},
        {"natural frequency for poles at -1+j and -1-j", "SOLVED", "ctrl_second_order_from_poles", "wn",
         R"({"sigma":1.0,"wd":1.0})"},
        {"overshoot for poles at s = -2-3j, s = -2+3j", "SOLVED", "ctrl_second_order_from_poles", "PO",
         R"({"sigma":2.0,"wd":3.0})"},
        // A pair written out among real poles makes the polynomial with them.
        {"poles at -1+j, -1-j and -4: is it stable?", "SOLVED", "ctrl_pole_stability", "stability",
         R"({"den":[1.0,6.0,10.0,8.0]})"},
        // The sign in words between a real part and an imaginary one.
        {"Closed loop poles are at -2.5 plus minus j6. How much overshoot in percent it will give?", "SOLVED",
         "ctrl_second_order_from_poles", "PO", R"({"sigma":2.5,"wd":6.0})"},
        {"poles at -1 plus or minus 2j: damping ratio?", "SOLVED", "ctrl_second_order_from_poles", "zeta",
         R"({"sigma":1.0,"wd":2.0})"},
        {"poles at -2 plus/minus j5. peak time?", "SOLVED", "ctrl_second_order_from_poles", "Tp",
         R"({"sigma":2.0,"wd":5.0})"},
        {"closed-loop poles at -3 plus-minus j4, what is the natural frequency?", "SOLVED",
         "ctrl_second_order_from_poles", "wn", R"({"sigma":3.0,"wd":4.0})"},
        // Where it must not fire: two points that are no conjugates stay two
        // values, and the second is not read as the first's pair.
        {"damping ratio of the poles -1+j, -2-j", "NEEDS_INPUT", "", "", ""},
        // A tolerance in words is no pair: the words stay words, which the
        // settling time does not hold.
        {"The step response stays within plus or minus 2% of its final value; zeta 0.5, wn 4. settling time?",
         "NEEDS_INPUT", "ctrl_true_settling_time", "", ""},
        // A sign in words with no imaginary part after it makes no pair.
        {"poles at -2 plus or minus 3: damping ratio?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, PunctuationAfterAPolynomialEndsIt) {
    const Answered cases[] = {
        // A spaced dash, a semicolon or a colon after a polynomial ends it;
        // the words after it ask.
        {"s^3+2s^2+3s+4 - is it stable?", "SOLVED", "ctrl_routh_hurwitz", "stable",
         R"({"coefficients":[1.0,2.0,3.0,4.0]})"},
        {"(s+1)(s+2)(s+3) - is it stable?", "SOLVED", "ctrl_routh_hurwitz", "stable",
         R"({"coefficients":[1.0,6.0,11.0,6.0]})"},
        {"s^2+2s+5; stable?", "SOLVED", "ctrl_routh_hurwitz", "stable", R"({"coefficients":[1.0,2.0,5.0]})"},
        // A dash typed as two hyphens is one dash.
        {"s^3 + 2s^2 + 3s + 4 -- is it stable?", "SOLVED", "ctrl_routh_hurwitz", "stable",
         R"({"coefficients":[1.0,2.0,3.0,4.0]})"},
        {"C(s) = (4s^2 + 8s + 2)/s -- integral time Ti of the standard form", "SOLVED", "ctrl_pid_parallel_to_standard",
         "Ti", R"({"Kp":8.0,"Ki":2.0,"Kd":4.0})"},
        // Where it must not fire: a dash before a number or a letter term is
        // a minus of the polynomial.
        {"is s^3 + 2s^2 + 3s + 10 - 6 stable?", "SOLVED", "ctrl_routh_hurwitz", "stable",
         R"({"coefficients":[1.0,2.0,3.0,4.0]})"},
        {"s^3 + 2s^2 - K s + 4 - is it stable?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ASpacedDashAfterAValueBeforeOnlyWordsToTheMarkAsks) {
    // Notes typed as values then " - " and the asked words: the words ask,
    // and "kf" in lower case is the Kalman filter.
    const Answered cases[] = {
        {"scalar kf, a .98 c 1 q .02 r .5 - steady prior variance?", "SOLVED", "ctrl_kalman_scalar_steady", "P_prior",
         R"({"a":0.98,"c":1.0,"q":0.02,"r":0.5})"},
        {"scalar kf, a 0.9 c 1 q 0.1 r 2 - steady posterior variance?", "SOLVED", "ctrl_kalman_scalar_steady", "P_post",
         R"({"a":0.9,"c":1.0,"q":0.1,"r":2.0})"},
        {"zeta .5 wn 4 - peak time?", "SOLVED", "ctrl_peak_time", "Tp", R"({"zeta":0.5,"wn":4.0})"},
        {"one kf step: x = 1, P = 2, a = 1, q = 0.5, r = 1, z = 1.4. Posterior estimate?", "SOLVED",
         "ctrl_kalman_scalar_step", "x_post", ""},
        // Where it must not fire: a dash before a number stays a minus, and
        // "kf" given a value is a symbol, no filter.
        {"s^2 + 2s + 10 - 4 - poles?", "SOLVED", "ctrl_pole_stability", "poles", R"({"den":[1.0,2.0,6.0]})"},
        {"kf = 0.5, a = 1: steady gain?", "NEEDS_INPUT", "", "", ""},
        {"DC motor with kf 0.02 and J = 0.01: what is the time constant?", "NEEDS_INPUT", "ctrl_dc_motor", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AGainOfATransferFunctionAtAFrequencyIsItsMagnitude) {
    const Answered cases[] = {
        // A gain in decibels, or of a loop, at a frequency in rad/s or in
        // hertz is the magnitude of the written function there.
        {"What is the open-loop gain in dB of G(s) = 20/(s(s+2)) at 4 rad/s?", "SOLVED", "ctrl_bode_point",
         "magnitude_db", R"({"num":[20.0],"den":[1.0,2.0,0.0],"w":4.0})"},
        {"open-loop gain of L(s) = 10/((s+1)(s+2)) at 1 rad/s", "SOLVED", "ctrl_bode_point", "magnitude",
         R"({"num":[10.0],"den":[1.0,3.0,2.0],"w":1.0})"},
        {"loop gain in dB of 40/((s+1)(s+10)) at 3 rad/s", "SOLVED", "ctrl_bode_point", "magnitude_db",
         R"({"num":[40.0],"den":[1.0,11.0,10.0],"w":3.0})"},
        {"at 0.2 Hz what's the gain in dB of G(s) = 4/(s(s+2))?", "SOLVED", "ctrl_bode_point", "magnitude_db",
         R"({"num":[4.0],"den":[1.0,2.0,0.0],"w":1.2566370614359172})"},
        // Where it must not fire: another gain, or no written transfer
        // function (the lag reads its own gain words).
        {"gain margin in dB of L(s) = 10/(s(s+1)(s+5)), the phase crossing at 2.24 rad/s", "NEEDS_INPUT",
         "ctrl_stability_margins", "gm_db", ""},
        // A DC gain asked in dB is not given in dB either: the question
        // stays unanswered, whichever reading it is left with.
        {"DC gain in dB of G(s) = 10/(s+2) driven at 3 rad/s", "NEEDS_INPUT", "", "", ""},
        {"gain in dB of a first order lag K=4 tau=0.25 s at 2 Hz", "SOLVED", "ctrl_first_order_freq", "magnitude_db",
         R"({"K":4.0,"tau":0.25,"w":12.566370614359172})"},
    };
    expect_answers(cases);
    // |20/(4j(4j + 2))| = 20/sqrt(320), 0.97 dB.
    EXPECT_EQ(answer_value(ask("What is the open-loop gain in dB of G(s) = 20/(s(s+2)) at 4 rad/s?"), "magnitude_db")
                  .substr(0, 7),
              "0.96910");
}

TEST(ControlAsk, NoteTakersWithAtAndMagnitudeBars) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* target;
        const char* inputs;
    } cases[] = {
        // "w/" with a space after it is "with"; the slash divides nothing.
        {"Mr in dB w/ zeta=0.25, w_n=10", "SOLVED", "ctrl_resonant_peak", "Mr_db", R"({"zeta":0.25,"wn":10.0})"},
        {"resonant peak w/ zeta = 0.3 and wn = 8", "SOLVED", "ctrl_resonant_peak", "Mr", R"({"zeta":0.3,"wn":8.0})"},
        {"peak time of a 2nd order system w/ zeta 0.5, wn 4 rad/s", "SOLVED", "ctrl_peak_time", "Tp",
         R"({"zeta":0.5,"wn":4.0})"},
        {"tustin w/ prewarp at 10 rad/s, 100/(s^2+14s+100), T = 0.01 s: numz", "SOLVED", "ctrl_tustin_prewarp", "numz",
         R"({"num":[100.0],"den":[1.0,14.0,100.0],"T":0.01,"w":10.0})"},
        // "@" before a number is "at".
        {"step response of 2/(4s+1) @ 3 s", "SOLVED", "ctrl_first_order_step", "y", R"({"K":2.0,"tau":4.0,"t":3.0})"},
        {"1st order lag K=2 tau=0.5: magnitude @5rad/s", "SOLVED", "ctrl_first_order_freq", "magnitude",
         R"({"K":2.0,"tau":0.5,"w":5.0})"},
        // Bars around G(jw) asked at a frequency are the magnitude.
        {"|G(jw)| at 18rad/s for 2nd order w/ zeta .15 wn 20", "SOLVED", "ctrl_second_order_freq", "magnitude",
         R"({"zeta":0.15,"wn":20.0,"w":18.0})"},
        {"second order zeta 0.2 wn 5: |G(j w)| at 4 rad/s", "SOLVED", "ctrl_second_order_freq", "magnitude",
         R"({"zeta":0.2,"wn":5.0,"w":4.0})"},
        {"|G(jω)| in dB of 10/(s+1) at 3 rad/s", "SOLVED", "ctrl_bode_point", "magnitude_db",
         R"({"num":[10.0],"den":[1.0,1.0],"w":3.0})"},
        // Where they must not fire: bars set to a value ask for a
        // frequency (the 1 is a magnitude, no frequency), bars under a peak
        // ask for the peak.
        {"find the frequency where |G(jw)| = 1 for G(s) = 10/(s(s+2))", "NEEDS_INPUT", "ctrl_bode_point", "magnitude",
         R"({"num":[10.0],"den":[1.0,2.0,0.0]})"},
        {"peak of |G(jw)| for zeta 0.2 and wn 5", "NEEDS_INPUT", "ctrl_resonant_peak", "Mr",
         R"({"zeta":0.2,"wn":5.0})"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    }
}

TEST(ControlAsk, NormNotationAndLimitsInTime) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* target;
    } cases[] = {
        // Double bars with a subscript name the norm: 2 is the H2 norm, the
        // infinity sign or "inf" the H-infinity norm.
        {"‖G‖₂ of G(s) = 1/(s^2+2s+4)", "SOLVED", "ctrl_h2_norm", "h2"},
        {"what is ||T(s)||_2 if T(s) = 10/(s^2+2s+10)", "SOLVED", "ctrl_h2_norm", "h2"},
        {"||G||_inf for G(s) = (s+3)/(s^2+4s+8)", "SOLVED", "ctrl_hinf_norm", "hinf"},
        {"what is ||T(s)||_∞ if T(s) = 10/(s^2+2s+10)", "SOLVED", "ctrl_hinf_norm", "hinf"},
        // The limit in time is the final value, said once after "end up".
        {"Y(s) = 10/(s(s+2)(s+5)): what is y(t) as t → ∞?", "SOLVED", "ctrl_final_value_theorem", "final_value"},
        {"what does the step response of G(s) = 6/(s^2+5s+6) approach as t -> inf", "SOLVED", "ctrl_dc_gain",
         "final_value"},
        {"Y(s) = 3(s+1)/(s(s+2)(s+3)): where does y(t) end up as t goes to infinity?", "SOLVED",
         "ctrl_final_value_theorem", "final_value"},
        {"I have Y(s) = 12(s+1)/(s(s+2)(s+3)) and need to know to which value y(t) is going when the time goes to "
         "infinity",
         "SOLVED", "ctrl_final_value_theorem", "final_value"},
        // Where it must not fire: a gain going to infinity is no limit in
        // time.
        {"root locus asymptotes as K goes to infinity for G(s) = 1/(s(s+2)(s+4))", "SOLVED", "ctrl_locus_asymptotes",
         "n_asymptotes"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
    }
    // Bars with no subscript name no norm: the question is not answered.
    EXPECT_NE(text(ask("||G|| for G(s) = (s+3)/(s^2+4s+8)"), "outcome"), "SOLVED");
    // The H2 norm of 1/(s^2+2s+4) is 1/4.
    EXPECT_EQ(answer_value(ask("‖G‖₂ of G(s) = 1/(s^2+2s+4)"), "h2"), "0.25");
}

TEST(ControlAsk, TheActualSettlingTimeIsTheExactOne) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
    } cases[] = {
        {"actual 2% settling time, not the 4/(zeta wn) estimate, for zeta .45 wn 4rad/s", "SOLVED",
         "ctrl_true_settling_time"},
        // "actual" against a rule's estimate is never the rule's answer: it
        // says "exact", a word of the exact settling time's name only.
        {"actual settling time (5% band) of a second-order system, zeta 0.6, wn 3", "SOLVED",
         "ctrl_true_settling_time"},
        // Without it the rule answers; with no exact variant nothing changes.
        {"settling time for zeta 0.45 wn 4 rad/s", "SOLVED", "ctrl_settling_time"},
        {"actual peak time for zeta 0.5 wn 4", "SOLVED", "ctrl_peak_time"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
    }
}

TEST(ControlAsk, AnEstimateSetAsideInWordsLeavesTheExactOne) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
    } cases[] = {
        {"settling time for zeta = 0.5 and wn = 4 rad/s, the exact one please, not the rule of thumb", "SOLVED",
         "ctrl_true_settling_time"},
        {"zeta 0.7, wn 10 rad/s. I need the settling time exactly, not the approximation.", "SOLVED",
         "ctrl_true_settling_time"},
        {"What is the true 2 % settling time (rather than the rule of thumb) for ζ = 0.3 and ωn = 5 rad/s?", "SOLVED",
         "ctrl_true_settling_time"},
        // The exact one set aside leaves the rule.
        {"settling time for zeta 0.5 and wn 4, not the exact one", "SOLVED", "ctrl_settling_time"},
        // Where it must not fire: the rule asked for is the rule's answer.
        {"settling time for zeta 0.45 wn 4 rad/s by the rule of thumb", "SOLVED", "ctrl_settling_time"},
        // With no rule among the twins the exact result answers as before.
        {"rise time for zeta 0.5 and wn 4, not the rule of thumb", "SOLVED", "ctrl_rise_time_second"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
    }
    // The exact 2 % settling time of zeta 0.5, wn 4 rad/s.
    EXPECT_EQ(answer_value(ask("settling time for zeta 0.5 and wn 4 rad/s, not the rule of thumb"), "Ts"),
              "2.01908724348");
}

TEST(ControlAsk, TheOnePoleOfAFirstOrderSystemGivesItsTimeConstant) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* tau;  // the time constant read, or nullptr when none is
    } cases[] = {
        {"a first-order lag with its pole at s = -0.25, DC gain 3: what is the 2% settling time?", "SOLVED",
         "ctrl_first_order_specs", "4.0"},
        {"first order system, pole at -2, steady-state gain 5. Rise time (10-90%)?", "SOLVED", "ctrl_first_order_specs",
         "0.5"},
        {"first-order plant with a single pole at s = -0.5 and DC gain 2, unit step: output at t = 3 s", "SOLVED",
         "ctrl_first_order_step", "2.0"},
        // Where it must not fire: a time constant given by name, a pole of
        // the closed loop, a pole in the right half-plane.
        {"first-order system with DC gain 3 and time constant 2 s, pole at -0.5: rise time", "NEEDS_INPUT",
         "ctrl_first_order_specs", "2.0"},
        {"first-order plant K = 2, tau = 10 s, Kp = 4.5 puts the closed-loop pole at -1: closed-loop time constant",
         "NEEDS_INPUT", "ctrl_closed_loop_first_order_p", "10.0"},
        {"first-order system with its pole at s = 2 and DC gain 1: rise time", "NEEDS_INPUT", "ctrl_first_order_specs",
         nullptr},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        const Value* inputs = r.find("inputs");
        const Value* tau = inputs ? inputs->find("tau") : nullptr;
        if (c.tau) {
            ASSERT_NE(tau, nullptr) << c.question;
            EXPECT_EQ(kz::json::write(*tau), c.tau) << c.question;
        } else {
            EXPECT_EQ(tau, nullptr) << c.question;
        }
    }
}

TEST(ControlAsk, WithoutTheInstabilityALimitKeepsOffTurnsNothing) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
    } cases[] = {
        {"How far can I raise K in K/(s(s+2)(s+4)) without losing stability?", "SOLVED", "ctrl_stable_gain_range"},
        {"ZN PID gains for 5/((s+1)(s+2)(s+4)) from the model, without driving the plant into oscillation: Kp",
         "SOLVED", "ctrl_zn_from_plant"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
    }
    EXPECT_EQ(answer_value(ask("How far can I raise K in K/(s(s+2)(s+4)) without losing stability?"), "K_max"), "48.0");
    // Where it must not fire: "without" before a part of the loop still
    // turns the meaning, and nothing answers.
    const Value open = ask("Is 1/(s^2+3s+2) stable without feedback?");
    EXPECT_NE(text(open, "outcome"), "SOLVED");
    EXPECT_NE(text(open, "message").find("the word 'without' changes the meaning"), std::string::npos)
        << text(open, "message");
}

TEST(ControlAsk, ALetterGainBesideAPoleToPlaceAsksTheLocusGainThere) {
    // The root locus unsaid: the gain that puts the poles at the point.
    const Value r =
        ask("Find the gain K that puts the dominant closed-loop poles at s = -2 ± 2j for the open loop K/(s(s+4)).");
    EXPECT_EQ(text(r, "outcome"), "SOLVED") << text(r, "message");
    EXPECT_EQ(text(r, "capability"), "ctrl_locus_gain_at_point");
    EXPECT_EQ(answer_value(r, "K"), "8.0");
    // Where it must not fire: a value of G at the point leaves K unknown,
    // and poles with no letter gain are read as before.
    EXPECT_NE(text(ask("value of G(s) = K/(s(s+4)) at s = -1 + 2j"), "outcome"), "SOLVED");
    EXPECT_EQ(text(ask("closed-loop poles at -2 ± 2j: percent overshoot?"), "capability"),
              "ctrl_second_order_from_poles");
}

TEST(ControlAsk, AnAcronymOfTheThingAboutIsContext) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* target;
    } cases[] = {
        // The motor and the controller's kind say what the loop is; no
        // input of the DC motor's model is given.
        {"PI speed control of a DC motor whose plant is 3/(0.5s+1). I want the closed loop to have ζ = 0.8 and ωn = "
         "20 rad/s. What Ki do I need?",
         "SOLVED", "ctrl_pi_pole_placement", "Ki"},
        {"PI speed control of a DC motor, plant 2/(0.25s+1): closed loop with zeta = 0.7 and wn = 10 rad/s, find Kp",
         "SOLVED", "ctrl_pi_pole_placement", "Kp"},
        {"a PID-style controller (s^2+3s+2)/s in series with 4/(s+5): numerator of the series connection?", "SOLVED",
         "ctrl_series_connection", "num"},
        // Where it must not fire: the motor's own values are given, so its
        // model is asked, whose texts hold no PI controller.
        {"DC motor with J = 0.01, b = 0.1, Kt = 0.01, R = 1, L = 0.5: speed transfer function denominator with a PI "
         "controller",
         "NEEDS_INPUT", "ctrl_dc_motor", nullptr},
        // The PI gains given by name: the loop of those gains is meant.
        {"PI controller Kp = 2, Ki = 5 on the plant 3/(0.5s+1): closed-loop poles", "SOLVED", "ctrl_pid_closed_loop",
         nullptr},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        if (c.target) {
            EXPECT_EQ(text(r, "target"), c.target) << c.question;
        }
    }
}

// "The sum" and "the product" ask the result of the connection whose
// result is written as the sum or the product of the two blocks; of any
// other result they name no connection.
TEST(ControlAsk, TheSumOrProductOfTwoBlocksAsksTheirConnection) {
    struct Case {
        const char* question;
        const char* capability;
        const char* target;
        const char* value;  // the target's value, or nullptr where no connection may answer
    } cases[] = {
        {"Two blocks, 1/(s+1) and 2/(s+3), feed one summing point, both with a plus sign. What is the denominator of "
         "the sum?",
         "ctrl_parallel_connection", "den", "[1.0,4.0,3.0]"},
        {"I'm cascading a PI-type compensator (s+3)/s with the plant 2/(s+5). What is the numerator of the product?",
         "ctrl_series_connection", "num", "[2.0,6.0]"},
        // Must not fire: the sum of poles and the product of margins are
        // no connection of two blocks.
        {"What is the sum of the closed-loop poles of the loop G(s) = 5/(s+1) with feedback H(s) = 1/(s+4)?",
         "ctrl_parallel_connection", nullptr, nullptr},
        {"What is the product of the gain and phase margins of L(s) = 10/(s(s+1)(s+5))?", "ctrl_series_connection",
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        if (!c.value) {
            EXPECT_NE(text(r, "capability"), c.capability) << c.question;
            continue;
        }
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        EXPECT_EQ(answer_value(r, c.target), c.value) << c.question;
    }
}

TEST(ControlAsk, ReachingThePeakAChoiceOfVerdictsAndAValueAtInfinity) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* target;  // nullptr: no result is chosen
    } cases[] = {
        // "How long ... to reach its first peak" asks the peak time, with
        // the second-order values written out or read from a transfer
        // function.
        {"How long does 25/(s^2+6s+25) take to reach its first peak after a unit step, in seconds?", "SOLVED",
         "ctrl_peak_time", "Tp"},
        {"For a unit step into 36/(s^2+3.6s+36), how long does the output take to reach its first peak?", "SOLVED",
         "ctrl_peak_time", "Tp"},
        {"zeta 0.4, wn 6 rad/s: how long to hit the peak?", "SOLVED", "ctrl_peak_time", "Tp"},
        // Other events reached are no peak.
        {"how long does it take to settle, zeta 0.5, wn 2", "SOLVED", "ctrl_settling_time", "Ts"},
        // A closing choice of verdicts asks the verdict, from a polynomial,
        // a state matrix or a discrete polynomial.
        {"s^3 + s^2 + 9s + 9: stable, marginal or unstable?", "SOLVED", "ctrl_pole_stability", "stability"},
        {"characteristic polynomial s^4+2s^3+3s^2+4s+5: stable, marginally stable, or unstable?", "SOLVED",
         "ctrl_pole_stability", "stability"},
        {"s^3+2s^2+3s+1 - stable or unstable?", "SOLVED", "ctrl_pole_stability", "stability"},
        {"A = [0 1; -2 -3]: stable or unstable?", "SOLVED", "ctrl_ss_eigenvalues", "stable"},
        {"z^2 - 0.5z + 0.06: stable or unstable?", "SOLVED", "ctrl_jury_test", "stable"},
        // A choice of the classes a result lists asks that class, never a
        // number ("underdamped" is no damped frequency); options of an
        // input ask nothing.
        {"den s^2+2s+5: overdamped, underdamped or critically damped?", "SOLVED", "ctrl_second_order_params",
         "damping"},
        {"Ku = 4, Pu = 2 s: PI or PID?", "NEEDS_INPUT", "ctrl_zn_ultimate", nullptr},
        // A signal written at infinite time is the final value theorem's
        // limit; at 0+ it is no final value.
        {"y(inf) if Y(s) = (2s+3)/(s(s^2+3s+2))", "SOLVED", "ctrl_final_value_theorem", "final_value"},
        {"y(∞) for Y(s) = 5/(s(s+2))", "SOLVED", "ctrl_final_value_theorem", "final_value"},
        {"what is y(inf) when Y(s) = 4/(s(s^2+2s+4))?", "SOLVED", "ctrl_final_value_theorem", "final_value"},
        {"y(0+) if Y(s) = (2s+3)/(s(s^2+3s+2))", "NEEDS_INPUT", "ctrl_initial_value_theorem", "y0"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target ? c.target : "null") << c.question;
    }
    // A level reached is no peak, and a choice after a request that asks
    // a number is no verdict asked.
    for (const char* q : {"how long does it take to reach 90 % for zeta 0.5 wn 4",
                          "find the poles of s^2 + 3s + 2, stable or unstable"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "target"), "Tp") << q;
        EXPECT_NE(text(r, "target"), "stability") << q;
    }
}

TEST(ControlAsk, ACountOfPolesInAHalfPlaneIsAnsweredByACount) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* target;
    } cases[] = {
        // "half" of a half plane is no factor of two: the loop gain is read
        // and the count of closed-loop poles answers.
        {"For L(s) = 5/((s-1)(s+3)) with K = 1, how many closed-loop poles are in the RHP?", "SOLVED", "ctrl_nyquist",
         "Z"},
        {"Unstable OL pole here: L(s) = (s+2)/((s-1)(s+4)) at a gain of 1. How many closed-loop poles are in the RHP?",
         "SOLVED", "ctrl_nyquist", "Z"},
        {"how many roots of s^3+s^2+2s+8 are in the right half-plane?", "SOLVED", "ctrl_routh_hurwitz", "rhp_roots"},
        // Poles that "end up in" the RHP are no final value.
        {"With K = 1, how many closed-loop poles of L(s) = 5/((s-1)(s+3)) end up in the RHP?", "SOLVED", "ctrl_nyquist",
         "Z"},
        // Counts asked without a half plane, and poles asked as a list,
        // keep the list.
        {"how many poles does 1/(s^2+3s+2) have?", "SOLVED", "ctrl_poles_zeros", "poles"},
        {"find the poles of s^2 + 3s + 2", "SOLVED", "ctrl_pole_stability", "poles"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
    }
    // The poles themselves are no answer to how many lie in a half plane:
    // the count of the Routh test answers, whichever noun counts the roots
    // ("poles", "roots ... with a positive real part"), and a count in the
    // left half plane, which no result gives, stays unanswered.
    const Answered counted[] = {
        {"The closed-loop characteristic equation is s^4 + 3s^3 + s^2 + 6s + 2 = 0. Determine how many "
         "closed-loop poles lie in the right half plane.",
         "SOLVED", "ctrl_routh_hurwitz", "rhp_roots", R"({"coefficients":[1.0,3.0,1.0,6.0,2.0]})"},
        {"The characteristic polynomial is s^3 + 2s^2 + s + 8. How many of its roots have a positive real part?",
         "SOLVED", "ctrl_routh_hurwitz", "rhp_roots", R"({"coefficients":[1.0,2.0,1.0,8.0]})"},
    };
    expect_answers(counted);
    for (const char* q : {"The characteristic equation is s^3 + 2s^2 + s + 8 = 0. How many closed-loop poles lie in "
                          "the left half plane?",
                          "How many roots of s^3 + 2s^2 + s + 8 have a negative real part?"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q << ": " << text(r, "target");
    }
}

TEST(ControlAsk, ARateBesideADiscretizationIsItsSamplingRate) {
    // The capability whose inputs the rate completes answers, of the hold
    // the question names.
    const Answered cases[] = {
        {"ZOH of 10/(s+10) at 100 Hz: pole in z", "SOLVED", "ctrl_c2d_zoh", "null",
         R"({"num":[10.0],"den":[1.0,10.0],"T":0.01})"},
        {"zero-order hold of a first-order lag with gain 2 and time constant 1 s at 2 Hz", "SOLVED",
         "ctrl_zoh_first_order", "a", R"({"K":2.0,"tau":1.0,"T":0.5})"},
        {"FOH of 1/(s+2) at 50 Hz", "SOLVED", "ctrl_c2d_foh", "numz", R"({"num":[1.0],"den":[1.0,2.0],"T":0.02})"},
        {"first-order hold of 1/(s+2) at 50 Hz", "SOLVED", "ctrl_c2d_foh", "numz", ""},
        {"Tustin of 1/(s+3) at 100 Hz", "SOLVED", "ctrl_tustin", "denz", R"({"num":[1.0],"den":[1.0,3.0],"T":0.01})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AWrittenSystemGivesTheMatricesAPropertyOfItNeeds) {
    // Eigenvalues take A alone, controllability A and B, observability A
    // and C: the rest of the equations is no value left unread.
    const Answered cases[] = {
        {"x1' = x2, x2' = -2x1 - 3x2 + u, y = x1. eigenvalues?", "SOLVED", "ctrl_ss_eigenvalues", "eigenvalues",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]]})"},
        {"What are the poles of the system x1dot = -x1 + 2u, x2dot = x1 - 3x2, y = x2? Give the eigenvalues of A.",
         "SOLVED", "ctrl_ss_eigenvalues", "eigenvalues", R"({"A":[[-1.0,0.0],[1.0,-3.0]]})"},
        {"x1' = -x1 + u, x2' = x1 - 2x2, y = x2. Is it controllable?", "SOLVED", "ctrl_controllability", "controllable",
         R"({"A":[[-1.0,0.0],[1.0,-2.0]],"B":[1.0,0.0]})"},
        {"Is the system x1' = x2, x2' = -6x1 - 5x2 + u, y = x1 + x2 observable?", "SOLVED", "ctrl_observability",
         "observable", R"({"A":[[0.0,1.0],[-6.0,-5.0]],"C":[1.0,1.0]})"},
        {"observability gramian of x1' = -x1 + u, x2' = -2x2 + u, y = x1 + x2", "SOLVED", "ctrl_obsv_gramian", "Wo",
         R"({"A":[[-1.0,0.0],[0.0,-2.0]],"C":[1.0,1.0]})"},
        // A feedthrough needs its D; a vector written twice disagrees.
        {"eigenvalues of x1' = x2, x2' = -2x1 - 3x2 + u, y = x1 + 2u", "NEEDS_INPUT", "ctrl_ss_eigenvalues",
         "eigenvalues", ""},
        {"controllability of x1' = -x1 + u, x2' = x1 - 2x2, y = x2 with B = [1; 1]", "NEEDS_INPUT", "ctrl_ctrb_gramian",
         "Wc", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, WrittenStateEquationsAskedForANumeratorOrDenominatorGiveTheirTransferFunction) {
    // The words "denominator" and "Y/U" score capabilities of transfer
    // functions; the equations still fill A, B and C of the state-space
    // model's transfer function, and "Y/U" is its name, no division asked.
    const Answered cases[] = {
        {"x1' = -x1 + u, x2' = x1 - 4x2, y = x2: denominator of Y/U", "SOLVED", "ctrl_ss_to_tf", "den",
         R"({"A":[[-1.0,0.0],[1.0,-4.0]],"B":[1.0,0.0],"C":[0.0,1.0]})"},
        {"x1' = -2x1 + x2, x2' = -3x2 + u, y = x1: what is the numerator of Y(s)/U(s)?", "SOLVED", "ctrl_ss_to_tf",
         "num", R"({"A":[[-2.0,1.0],[0.0,-3.0]],"B":[0.0,1.0],"C":[1.0,0.0]})"},
        {"dx1/dt = x2, dx2/dt = -5x1 - 6x2 + 2u, y = x1 + x2. Find the transfer function denominator.", "SOLVED",
         "ctrl_ss_to_tf", "den", R"({"A":[[0.0,1.0],[-5.0,-6.0]],"B":[0.0,2.0],"C":[1.0,1.0]})"},
        {"x1' = -x1 + u, x2' = x1 - 4x2, y = x2 + u: denominator of Y/U", "SOLVED", "ctrl_ss_to_tf", "den",
         R"({"A":[[-1.0,0.0],[1.0,-4.0]],"B":[1.0,0.0],"C":[0.0,1.0],"D":1.0})"},
        // The derivative's dot before the state's number: "xdot1", "xdot_2".
        {"xdot1 = x2, xdot2 = -5 x1 - 2 x2 + u, y = 3 x1 + x2. Numerator of Y(s)/U(s)?", "SOLVED", "ctrl_ss_to_tf",
         "num", R"({"A":[[0.0,1.0],[-5.0,-2.0]],"B":[0.0,1.0],"C":[3.0,1.0]})"},
        {"xdot_1 = x_2, xdot_2 = -6 x_1 - 5 x_2 + u, y = x_1. Denominator of Y(s)/U(s)?", "SOLVED", "ctrl_ss_to_tf",
         "den", R"({"A":[[0.0,1.0],[-6.0,-5.0]],"B":[0.0,1.0],"C":[1.0,0.0]})"},
        // A ratio of other signals, or one at a time, is no transfer function
        // of the equations; without an output equation C is missing.
        {"x1' = -x1 + u, x2' = x1 - 4x2, y = x2: what is y/u at t = 2?", "NEEDS_INPUT", "", "", ""},
        {"x1' = -x1 + u, x2' = x1 - 4x2, y = x2: denominator of X/U", "OUT_OF_SCOPE", "", "", ""},
        {"x1' = -x1 + u, x2' = x1 - 4x2: numerator of Y/U", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ALyapunovEquationWithLettersOnTheRightOrTheIdentityIsRead) {
    // "= -Q" is "+ Q = 0"; "I" where the form has Q is the identity of A's
    // order. The transposes must stand where the form has them.
    const char* kI2 = R"("Q":[[1.0,0.0],[0.0,1.0]])";
    const std::string eye_a = std::string(R"({"A":[[-1,0],[0,-2]],)") + kI2 + "}";
    const std::string eye_d = std::string(R"({"A":[[0.5,1],[0,0.2]],)") + kI2 + "}";
    const std::string eye_plus = std::string(R"({"A":[[-2,1],[0,-1]],)") + kI2 + "}";
    const Answered cases[] = {
        {"solve A'P + PA = -I for A = [[-1, 0], [0, -2]]", "SOLVED", "ctrl_lyapunov", "P", eye_a.c_str()},
        {"Solve A'P + PA = -I for A = [-1 0; 1 -1].", "SOLVED", "ctrl_lyapunov", "P",
         R"({"A":[[-1.0,0.0],[1.0,-1.0]],"Q":[[1.0,0.0],[0.0,1.0]]})"},
        {"find P in AᵀP + PA = -Q where A = [[-1, 1], [0, -2]] and Q = [[1, 0], [0, 1]]", "SOLVED", "ctrl_lyapunov",
         "P", R"({"A":[[-1,1],[0,-2]],"Q":[[1,0],[0,1]]})"},
        {"solve the Lyapunov equation A'P + PA = -Q for A = [[-3]] and Q = [[2]]", "SOLVED", "ctrl_lyapunov", "P",
         R"({"A":[[-3]],"Q":[[2]]})"},
        {"solve for P: A'P + PA + I = 0, A = [[-2, 1], [0, -1]]", "SOLVED", "ctrl_lyapunov", "P", eye_plus.c_str()},
        // The discrete form, which the continuous capability does not write.
        {"A^T P A - P = -Q with A = [[0.5, 0], [0, 0.3]], Q = I", "SOLVED", "ctrl_discrete_lyapunov", "P",
         R"({"A":[[0.5,0],[0,0.3]],"Q":[[1.0,0.0],[0.0,1.0]]})"},
        {"solve A'PA - P = -I for A = [[0.5, 1], [0, 0.2]]", "SOLVED", "ctrl_discrete_lyapunov", "P", eye_d.c_str()},
        // A P + P A' = -I is the equation of A's transpose: Q is not read.
        {"solve AP + PA' = -I for A = [[-1, 2], [0, -2]]", "NEEDS_INPUT", "ctrl_lyapunov", "null",
         R"({"A":[[-1,2],[0,-2]]})"},
        // No matrix fixes the identity's order.
        {"A'P + PA = -I", "UNRECOGNIZED_FORMAT", "null", "null", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AGainAskedForWantedPolesIsPlacedAndAGivenGainGivesItsPoles) {
    // A question that asks for K or a gain and gives the wanted poles wants
    // the gain that places them; one that gives K wants the poles it puts.
    // Both K and the wanted poles leave the question unanswered.
    const Answered cases[] = {
        {"find K that puts the closed-loop poles at -1 ± j for A = [0 1; 0 0], B = [0; 1]", "SOLVED", "ctrl_ackermann",
         "K", R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,2.0,2.0]})"},
        {"With A = [0 1; 0 0] and B = [0; 1], what state feedback gain places the closed-loop poles at -2 and -3?",
         "SOLVED", "ctrl_ackermann", "K", R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,5.0,6.0]})"},
        {"find K for A = [0 1; 20 0], B = [0; 1] so the closed-loop poles are at -2 ± j2", "SOLVED", "ctrl_ackermann",
         "K", R"({"A":[[0.0,1.0],[20.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,4.0,8.0]})"},
        {"find the state feedback gain giving closed-loop poles at -1, -2 and -3 for A = [0 1 0; 0 0 1; -6 -11 -6], "
         "B = [0; 0; 1]",
         "SOLVED", "ctrl_ackermann", "K", ""},
        {"place the poles at s = -2 ± 2j for A = [0 1; -2 -3], B = [0; 1]", "SOLVED", "ctrl_ackermann", "K",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0],"alpha":[1.0,4.0,8.0]})"},
        // The observer's poles are its eigenvalues and those of its error.
        {"find the estimator gain L so the estimator eigenvalues are -8 ± 6j, A = [0 1; 0 0], C = [1 0]", "SOLVED",
         "ctrl_observer_gain", "L", R"({"A":[[0.0,1.0],[0.0,0.0]],"C":[1.0,0.0],"alpha":[1.0,16.0,100.0]})"},
        {"find the observer gain L placing the error dynamics poles at -5 and -6 for A = [0 1; 0 0] and C = [1 0]",
         "SOLVED", "ctrl_observer_gain", "L", R"({"A":[[0.0,1.0],[0.0,0.0]],"C":[1.0,0.0],"alpha":[1.0,11.0,30.0]})"},
        // A given gain: its poles.
        {"For A = [0 1; 0 0], B = [0; 1] and K = [4 4], what are the closed-loop poles under u = -Kx?", "SOLVED",
         "ctrl_state_feedback_poles", "poles", R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"K":[4.0,4.0]})"},
        {"closed-loop poles of A = [0 1; 0 0], B = [0; 1] with K = [1 2]", "SOLVED", "ctrl_state_feedback_poles",
         "poles", R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"K":[1.0,2.0]})"},
        // K and the wanted poles both given.
        {"With K = [4 4] and desired poles at -2, -2, A = [0 1; 0 0], B = [0; 1], find K", "NEEDS_INPUT",
         "ctrl_state_feedback_poles", "char_poly", ""},
        {"A = [0 1; 0 0], B = [0; 1], K = [4 4]: does this K put the closed-loop poles at -2, -2?", "NEEDS_INPUT",
         "ctrl_state_feedback_poles", "poles", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AQuestionThatWritesAFormOfTheFieldIsInsideIt) {
    // A matrix a reading takes puts the question in the model even when no
    // capability reads it completely: it is answered with what is missing,
    // not as a question outside the field.
    const Answered cases[] = {
        {"Solve AP + PA' = -I for A = [-1 0; 1 -1].", "NEEDS_INPUT", "ctrl_lyapunov", "",
         R"({"A":[[-1.0,0.0],[1.0,-1.0]]})"},
        // A polynomial with a free gain is a loop whose gain has no value:
        // neither a verdict nor coefficients for one gain.
        {"is s^3 + 2s^2 + Ks + 8 stable?", "NEEDS_INPUT", "", "", R"({"num":[1.0,0.0],"den":[1.0,2.0,0.0,8.0]})"},
        {"is 1 + K/(s^3 + 2s^2 + 8) = 0 stable?", "NEEDS_INPUT", "", "", ""},
        // Common words with a lone number stay outside.
        {"How many calories are in 200 g of pasta?", "OUT_OF_SCOPE", "", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AConstantNumeratorIsTheNumeratorConstantOfASecondOrderDenominator) {
    // The DC gain K/a0 needs the numerator: without it the unit DC gain
    // would be answered for 5/(0.5s^2 + 2s + 8).
    const Answered cases[] = {
        {"dc gain of 5/(0.5s^2+2s+8), second order params", "SOLVED", "ctrl_second_order_params", "dc_gain",
         R"({"den":[0.5,2.0,8.0],"K":5.0})"},
        {"What's the natural frequency of 5/(0.5s^2 + 2s + 8)?", "SOLVED", "ctrl_second_order_params", "wn",
         R"({"den":[0.5,2.0,8.0],"K":5.0})"},
        // A numerator that is no constant is left as it was.
        {"damping ratio of (s+2)/(s^2+4s+16)", "SOLVED", "ctrl_second_order_params", "zeta",
         R"({"den":[1.0,4.0,16.0]})"},
    };
    expect_answers(cases);
}

// A measured 63 % time gives a first-order lag's time constant; a question
// that asks for an input by its symbol is not answered by a capability that
// takes it ("takes 12 s to settle within 2%, what is tau?").
TEST(ControlAsk, AMeasuredSixtyThreePercentTimeIsTheTimeConstant) {
    const Answered cases[] = {
        {"A first-order plant's output reaches 63% of its final value at 4 s and its DC gain is 2. What is its "
         "bandwidth?",
         "SOLVED", "ctrl_first_order_specs", "bandwidth", R"({"K":2.0,"tau":4.0})"},
        {"PI pole placement for a plant whose gain is 2 and which reaches 63% at 5 s, for zeta 0.7 and wn 1 rad/s",
         "SOLVED", "ctrl_pi_pole_placement", "null", R"({"K":2.0,"tau":5.0,"zeta":0.7,"wn":1.0})"},
        {"the output got to 63% of its final value in 1.2 s, K 0.5 and Kp 10: closed-loop time constant", "SOLVED",
         "ctrl_closed_loop_first_order_p", "tau_cl", R"({"K":0.5,"tau":1.2,"Kp":10.0})"},
    };
    expect_answers(cases);
    for (const char* q : {"For a first-order lag with K = 1 that takes 12 s to settle within 2%, what is tau?",
                          "took 12 s to get within 2 % for a first-order plant; tau?"})
        EXPECT_NE(text(ask(q), "outcome"), "SOLVED") << q;
}

TEST(ControlAsk, PolesWrittenForALoneDenominatorAreItsRoots) {
    // A capability that takes a characteristic polynomial alone takes the
    // monic polynomial of the poles written; a yes-or-no
    // question about them is its verdict, not a norm "of a stable" system.
    const Answered cases[] = {
        {"poles at -1 and -3, is it stable?", "SOLVED", "ctrl_pole_stability", "stability", R"({"den":[1.0,4.0,3.0]})"},
        {"It has poles at ±2j and -1. Is it stable?", "SOLVED", "ctrl_pole_stability", "stability",
         R"({"den":[1.0,1.0,4.0,4.0]})"},
        {"natural frequency for poles at -2 ± 3j", "SOLVED", "ctrl_second_order_from_poles", "wn",
         R"({"sigma":2.0,"wd":3.0})"},
        // A number asked beside the verdict is still answered.
        {"is G = 1/(s+1) stable, and what is its H2 norm?", "SOLVED", "ctrl_h2_norm", "h2", ""},
    };
    expect_answers(cases);
    // Zeros make no denominator.
    EXPECT_NE(text(ask("zeros at -1 and -2. Is it stable?"), "capability"), "ctrl_pole_stability");
}

TEST(ControlAsk, ClosedLoopPolesWrittenAreTheRootsOfTheCharacteristicPolynomial) {
    // The poles of a closed loop are the roots of its characteristic
    // polynomial: a verdict asked about them is the polynomial's, also with
    // "are at" between the word and the roots.
    const Answered cases[] = {
        {"The closed loop has poles at -1 and -3. Is it stable?", "SOLVED", "ctrl_pole_stability", "stability",
         R"({"den":[1.0,4.0,3.0]})"},
        {"My closed loop has poles at -1, -3 and ±2j. Is it asymptotically stable, marginally stable or unstable?",
         "SOLVED", "ctrl_pole_stability", "stability", R"({"den":[1.0,4.0,7.0,16.0,12.0]})"},
        {"Closed-loop poles are at -2, -1 + 3j and -1 - 3j. Is the system stable?", "SOLVED", "ctrl_pole_stability",
         "stability", R"({"den":[1.0,4.0,14.0,20.0]})"},
        // Closed-loop poles a design places stay wanted poles, and the
        // poles of a loop still asked are not read as given.
        {"Place the closed-loop poles at -2 and -3 for A = [0 1; 0 0], B = [0; 1]", "SOLVED", "ctrl_ackermann", "K",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,5.0,6.0]})"},
        {"What are the closed-loop poles of 1/(s(s+2)) with Kp = 4?", "SOLVED", "ctrl_pid_closed_loop", "poles",
         R"({"num":[1.0],"den":[1.0,2.0,0.0],"Kp":4.0})"},
    };
    expect_answers(cases);
    // Desired poles are no system's poles to judge.
    EXPECT_NE(text(ask("The desired closed-loop poles are at -1 and -3. Is it stable?"), "outcome"), "SOLVED");
}

TEST(ControlAsk, ARunOfLettersEachWithItsNumberIsAListOfValues) {
    const Answered cases[] = {
        {"scalar kf a .98 c 1 q .02 r .5, steady prior variance?", "SOLVED", "ctrl_kalman_scalar_steady", "P_prior",
         R"({"a":0.98,"c":1.0,"q":0.02,"r":0.5})"},
        {"scalar Kalman filter a 1 c 1 q 0.1 r 1, steady-state posterior variance", "SOLVED",
         "ctrl_kalman_scalar_steady", "P_post", R"({"a":1.0,"c":1.0,"q":0.1,"r":1.0})"},
        {"scalar lqr: a 2, b 1, q 3, r 1. closed-loop pole?", "SOLVED", "ctrl_scalar_lqr", "pole",
         R"({"a":2.0,"b":1.0,"q":3.0,"r":1.0})"},
        {"Kalman: x 3 P 1 a 1 q 0.2 r 1 z 3.5, updated estimate", "SOLVED", "ctrl_kalman_scalar_step", "x_post",
         R"({"x":3.0,"P":1.0,"a":1.0,"q":0.2,"r":1.0,"z":3.5})"},
        // Two pairs, or a letter in prose ("a 3 kg mass"), are no list.
        {"scalar lqr a 2 b 1: gain", "NEEDS_INPUT", "ctrl_scalar_lqr", "K", ""},
        {"a 3 kg mass, b 2, c 1: what is the steady Kalman gain", "NEEDS_INPUT", "ctrl_kalman_scalar_steady", "gain",
         ""},
        // A letter written twice breaks the run.
        {"scalar lqr a 2 a 1 q 3: gain", "NEEDS_INPUT", "ctrl_scalar_lqr", "K", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ATimeNamedAsAnotherTimeIsNoValueOfThisOne) {
    // A sampling period, a rise time or a delay is no time constant, though
    // all are in seconds: the value stays unplaced and the question asks for
    // it. A time whose name is the input's own is placed as before.
    const Answered cases[] = {
        {"first order plant with gain 2 and a 3 s sample time; what's the step response at t = 1 s?", "NEEDS_INPUT",
         "ctrl_first_order_step", "y", R"({"K":2.0,"t":1.0})"},
        {"first order plant with gain 2 and a sample time of 3 s; step response at t = 1 s?", "NEEDS_INPUT",
         "ctrl_first_order_step", "y", R"({"K":2.0,"t":1.0})"},
        {"first order plant with gain 2 and a 3 s rise time; what's the step response at t = 1 s?", "NEEDS_INPUT",
         "ctrl_first_order_step", "y", R"({"K":2.0,"t":1.0})"},
        {"a first-order system with a rise time of 2.2 s and gain 1: what is its bandwidth?", "NEEDS_INPUT",
         "ctrl_first_order_specs", "bandwidth", R"({"K":1.0})"},
        {"first order plant with gain 2 and a 3 s delay; what's the step response at t = 1 s?", "NEEDS_INPUT",
         "ctrl_fopdt_step", "y", R"({"K":2.0,"theta":3.0,"t":1.0})"},
        {"first order plant with gain 2 and a 3 s time constant; what's the step response at t = 1 s?", "SOLVED",
         "ctrl_first_order_step", "y", R"({"K":2.0,"tau":3.0,"t":1.0})"},
        {"SIMC PI tuning for a process gain of 3, a time constant of 30 s, a delay of 5 s and a desired closed-loop "
         "time constant of 10 s: integral gain?",
         "SOLVED", "ctrl_simc_pi", "Ki", R"({"K":3.0,"tau":30.0,"theta":5.0,"tau_c":10.0})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AStepInPercentOrAnActuatorMovedByAnAmountIsTheStepSize) {
    // A step in percent is its number of percent (a process gain is written
    // per percent of valve or power), never the fraction 0.04; an actuator
    // bumped, stepped or opened by an amount is stepped by it. A time after
    // "by" is no step size.
    const Answered cases[] = {
        {"Bump the valve by 4 % on a process 1.2e^(-10s)/(50s+1). How much has the output changed after 60 s?",
         "SOLVED", "ctrl_fopdt_step", "", R"({"K":1.2,"tau":50.0,"theta":10.0,"t":60.0,"A":4.0})"},
        {"Apply a 10% step to 0.6e^(-8s)/(45s+1). Output at t = 100 s?", "SOLVED", "ctrl_fopdt_step", "y",
         R"({"K":0.6,"tau":45.0,"theta":8.0,"t":100.0,"A":10.0})"},
        {"Step the valve by 5% on 1.5e^(-8s)/(40s+1); what is the output after 2 minutes?", "SOLVED", "ctrl_fopdt_step",
         "y", R"({"K":1.5,"tau":40.0,"theta":8.0,"t":120.0,"A":5.0})"},
        {"open the valve by 10% on 3/(2s+1): output at t = 1 s", "SOLVED", "ctrl_first_order_step", "y",
         R"({"K":3.0,"tau":2.0,"t":1.0,"A":10.0})"},
        {"first-order plant 3/(2s+1), a step of 4 percent: output at t = 1 s", "SOLVED", "ctrl_first_order_step", "y",
         R"({"K":3.0,"tau":2.0,"t":1.0,"A":4.0})"},
        {"first order plant with gain 2 and time constant 3 s; step the input by 2 s later: output at t = 5 s?",
         "NEEDS_INPUT", "ctrl_fopdt_step", "y", R"({"K":2.0,"tau":3.0,"t":5.0})"},
        // Both changes of a step test in percent keep their numbers of
        // percent, wherever they are read: the gain is 8 % over 5 %.
        {"Smith fit: input step size 5 %, total output change 8 %, t28 = 4 s, t63 = 10 s; time constant?", "SOLVED",
         "ctrl_fopdt_smith", "tau", R"({"t28":4.0,"t63":10.0,"dy":8.0,"du":5.0})"},
        {"step response of 3/(2s+1) at t = 1 s with a step size of 20 %", "SOLVED", "ctrl_first_order_step", "y",
         R"({"K":3.0,"tau":2.0,"t":1.0,"A":20.0})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AStepTestToldInWordsGivesTheSecondOrderFitItsLevels) {
    // A step test told as it was seen: the amount applied or the input's
    // move from one level to another is the step, a climb the response
    // comes back from ("shot up to 9.9, came back and sat at 9.0") or an
    // overshoot to a level is the peak, and levels and moments said in
    // words are numbers. A climb alone says no peak.
    const SolvedCase cases[] = {
        {"Position loop test: we applied 3 V and the carriage settled at 24 mm, peaking at 27.6 mm 0.4 s after the "
         "step. Natural frequency of a second-order fit?",
         "ctrl_identify_second_order", "wn=9.17492119794"},
        {"Position loop test: we applied 3 V and the carriage settled at 24 mm, peaking at 27.6 mm 0.4 s after the "
         "step. What DC gain does a second-order fit give?",
         "ctrl_identify_second_order", "K=8.0"},
        {"Motor speed test: a 10 V step on the drive input; the speed overshot to 1650 rpm at 0.2 s and then settled "
         "at 1500 rpm. What damping ratio does a plain second-order model have?",
         "ctrl_identify_second_order", "zeta=0.591155033799"},
        {"We stepped the input from 1 to 4 V. The output shot up to 9.9, came back and sat at 9.0, with the top of "
         "the overshoot at 1.2 s. Damping ratio of a fitted 2nd-order model?",
         "ctrl_identify_second_order", "K=3.0"},
        {"The response peaks at seven point five at one point two seconds and settles at six, for a step of three. "
         "Natural frequency of the fitted second-order model?",
         "ctrl_identify_second_order", "wn=2.86155266429"},
    };
    expect_solved(cases);
    const Answered read[] = {
        {"We stepped the input from 1 to 4 V. The output shot up to 9.9, came back and sat at 9.0, with the top of "
         "the overshoot at 1.2 s. Damping ratio of a fitted 2nd-order model?",
         "SOLVED", "ctrl_identify_second_order", "zeta", R"({"y_peak":9.9,"y_final":9.0,"t_peak":1.2,"A":3.0})"},
        {"After a 2 V step the output rose to 7.3 at 0.85 s. What damping ratio does a second-order fit give?",
         "NEEDS_INPUT", "", "", ""},
        {"A lead network whose zero sits at 2 rad/s and whose pole sits at 20 rad/s: maximum phase lead?", "SOLVED",
         "ctrl_lead_max_phase", "phi_max_deg", R"({"z":2.0,"p":20.0})"},
    };
    expect_answers(read);
}

TEST(ControlAsk, APercentPointReachedSomeTimeAfterTheStepIsTheTimeToThatPercent) {
    // "The 28.3 % point was reached 50 s after the step", "it reached 28.3
    // % of the change 2.5 min after the step": the time right after the verb
    // of reaching, or counted from the step, is the time to that percent;
    // a time in two units is one time.
    const Answered read[] = {
        {"Bump test on a dryer: steam valve +4 %, exit temperature rose 6 degC in total. The 28.3 % point was "
         "reached 50 s after the step and the 63.2 % point at 1 min 50 s. Time constant by Smith's method?",
         "SOLVED", "ctrl_fopdt_smith", "tau", R"({"t28":50.0,"t63":110.0,"dy":6.0,"du":4.0})"},
        {"Level test: we stepped the feed valve by 8 %, the level rose by 12 cm in total. It reached 28.3 % of the "
         "change 2.5 min after the step and 63.2 % of it at 6 min. Smith fit: dead time in seconds?",
         "SOLVED", "ctrl_fopdt_smith", "theta", R"({"t28":150.0,"t63":360.0,"dy":12.0,"du":8.0})"},
        {"Smith method: the 28.3 % point was hit 40 s after the bump and the 63.2 % point 100 s after it; input step "
         "5 %, output change 10 %. Process gain?",
         "SOLVED", "ctrl_fopdt_smith", "K", R"({"t28":40.0,"t63":100.0,"dy":10.0,"du":5.0})"},
    };
    expect_answers(read);
    const SolvedCase values[] = {
        {"Bump test on a dryer: steam valve +4 %, exit temperature rose 6 degC in total. The 28.3 % point was "
         "reached 50 s after the step and the 63.2 % point at 1 min 50 s. Time constant by Smith's method?",
         "ctrl_fopdt_smith", "tau=90.0"},
        {"Level test: we stepped the feed valve by 8 %, the level rose by 12 cm in total. It reached 28.3 % of the "
         "change 2.5 min after the step and 63.2 % of it at 6 min. Smith fit: dead time in seconds?",
         "ctrl_fopdt_smith", "theta=45.0"},
    };
    expect_solved(values);
}

TEST(ControlAsk, ALaterPeakSaidAsAPartOfTheFirstIsThatPartOfIt) {
    // "Five cycles later the peak is down to a quarter of that": the later
    // peak is the part of the first one; a part of something else names no
    // peak.
    const Answered read[] = {
        {"The free vibration of the arm shows a first peak of 12 mm; three cycles later the peak has fallen to 30 % "
         "of that. Damping ratio?",
         "SOLVED", "ctrl_log_decrement", "zeta", R"({"x1":12.0,"xn":3.6,"n":3})"},
        {"Ring-down test: the first amplitude was 6 V and two cycles later it was half of the first. What is the "
         "damping ratio?",
         "SOLVED", "ctrl_log_decrement", "zeta", R"({"x1":6.0,"xn":3.0,"n":2})"},
        {"A plucked beam swings out with a first peak of 20 mm; four cycles later the peak is a quarter of that. "
         "Logarithmic decrement?",
         "SOLVED", "ctrl_log_decrement", "delta", R"({"x1":20.0,"xn":5.0,"n":4})"},
        {"A free oscillation has a peak of 8 mm; five cycles later the peak is down to a quarter of the period. "
         "Damping ratio?",
         "NEEDS_INPUT", "ctrl_log_decrement", "", ""},
    };
    expect_answers(read);
    const SolvedCase values[] = {
        {"The free vibration of the arm shows a first peak of 12 mm; three cycles later the peak has fallen to 30 % "
         "of that. Damping ratio?",
         "ctrl_log_decrement", "zeta=0.0637428466928"},
        {"A plucked beam swings out with a first peak of 20 mm; four cycles later the peak is a quarter of that. "
         "Logarithmic decrement?",
         "ctrl_log_decrement", "delta=0.34657359028"},
    };
    expect_solved(values);
}

TEST(ControlAsk, AnIdentifiedModelWrittenOutIsSteppedNotFittedAgain) {
    // "The identified model is G(s) = ...; we stepped the input by 10 %":
    // the model is given, and the change asked some time after the step is
    // its step response, scaled by the step; a fit to a measured peak,
    // which reads none of the written model, is no reading of it.
    const SolvedCase cases[] = {
        {"The identified blower model is G(s) = 1.5/((8s + 1)(2s + 1)), time in seconds. We stepped the speed "
         "reference by 10 %. What should the flow reading have changed by 12 s after the step?",
         "ctrl_step_response", "y=10.5497905579"},
        {"The fitted fan model is G(s) = 2/((5s + 1)(s + 1)), time in seconds. We stepped the speed command by 4 %. "
         "What should the airflow have changed by 6 s after the step?",
         "ctrl_step_response", "y=4.99301538523"},
        {"Our identified heater model is 0.5/((20s + 1)(4s + 1)). We stepped the power by 10 %. How much has the "
         "output changed 30 s after the step?",
         "ctrl_step_response", "y=3.60612785453"},
    };
    expect_solved(cases);
}

TEST(ControlAsk, AMomentWrittenAsAMultipleOfTheTimeConstantIsThatManyTimeConstants) {
    // "t = 2 tau", "at 4τ", "after three time constants", "after twice its
    // time constant": the moment is that multiple of the time constant
    // given, never the bare factor as seconds. Without the time constant
    // the moment is unread, and time constants counted are no moment.
    const Answered read[] = {
        {"First-order plant with gain 2 and time constant 5 s: output after three time constants for a unit step?",
         "SOLVED", "ctrl_first_order_step", "y", R"({"K":2.0,"tau":5.0,"t":15.0,"A":1.0})"},
        {"First-order plant with gain 2 and time constant 5 s: unit step response at t = 2 tau?", "SOLVED",
         "ctrl_first_order_step", "y", R"({"K":2.0,"tau":5.0,"t":10.0,"A":1.0})"},
        {"First-order plant with gain 2 and time constant 5 s: what is the step response at 4τ?", "SOLVED",
         "ctrl_first_order_step", "y", R"({"K":2.0,"tau":5.0,"t":20.0})"},
        {"Step response of 3/(4s+1) after twice its time constant?", "SOLVED", "ctrl_first_order_step", "y",
         R"({"K":3.0,"tau":4.0,"t":8.0})"},
        {"First-order plant with gain 2: unit step response at t = 2 tau?", "NEEDS_INPUT", "", "", ""},
        {"A system with two time constants, 3 s and 5 s: what is its DC gain?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(read);
    const SolvedCase values[] = {
        {"First-order plant with gain 2 and time constant 5 s: output after three time constants for a unit step?",
         "ctrl_first_order_step", "y=1.90042586326"},
        {"Step response of 3/(4s+1) after twice its time constant?", "ctrl_first_order_step", "y=2.59399415029"},
    };
    expect_solved(values);
}

TEST(ControlAsk, ATimeLaterThanAStepSaidBeforeIsTheMomentAsked) {
    // "A unit step goes in; where is the output 0.1 s later?": the time
    // later than a step said in an earlier clause is the moment the
    // response is asked at.
    const SolvedCase cases[] = {
        {"Servo with DC gain 3, ζ = 0.5, ωn = 25 rad/s. A unit step goes in; where is the output a tenth of a "
         "second later?",
         "ctrl_second_order_step", "y=3.07007873972"},
        {"Servo with DC gain 3, zeta = 0.5, wn = 25 rad/s. A unit step goes in; where is the output a quarter of a "
         "second later?",
         "ctrl_second_order_step", "y=2.97324998218"},
    };
    expect_solved(cases);
}

TEST(ControlAsk, AControllerGainInPercentPerUnitOfTheSignalKeepsItsNumber) {
    // "3 %/degC" beside a process gain in degC per % is a loop gain of 3.6:
    // the controller's gain keeps its number, as the plant's does, never
    // the fraction 0.03. A percent per second is a rate, no gain.
    const Answered read[] = {
        {"Steam heater: process gain 1.2 degC per % steam, time constant 5 min. A P-only controller with gain 3 "
         "%/degC closes the loop. Closed-loop time constant in seconds?",
         "SOLVED", "ctrl_closed_loop_first_order_p", "tau_cl", R"({"K":1.2,"tau":300.0,"Kp":3.0})"},
        {"Pressure loop: plant DC gain 0.8 kPa per % valve, time constant 20 s, controller Kc = 2.5 % per kPa. What "
         "steady-state error does a unit step leave?",
         "SOLVED", "ctrl_closed_loop_first_order_p", "ess", R"({"K":0.8,"tau":20.0,"Kp":2.5})"},
        {"Level loop: plant gain 0.4 m per % valve, time constant 3 min; proportional gain 5 % per m. What is the "
         "closed-loop time constant?",
         "SOLVED", "ctrl_closed_loop_first_order_p", "tau_cl", R"({"K":0.4,"tau":180.0,"Kp":5.0})"},
        {"First-order plant, gain 2, time constant 10 s, with a proportional gain of 4 %/s: closed-loop time "
         "constant?",
         "NEEDS_INPUT", "ctrl_closed_loop_first_order_p", "", R"({"tau":10.0})"},
    };
    expect_answers(read);
    const SolvedCase values[] = {
        {"Steam heater: process gain 1.2 degC per % steam, time constant 5 min. A P-only controller with gain 3 "
         "%/degC closes the loop. Closed-loop time constant in seconds?",
         "ctrl_closed_loop_first_order_p", "tau_cl=65.2173913043"},
        {"Level loop: plant gain 0.4 m per % valve, time constant 3 min; proportional gain 5 % per m. What is the "
         "closed-loop time constant?",
         "ctrl_closed_loop_first_order_p", "tau_cl=60.0"},
    };
    expect_solved(values);
}

TEST(ControlAsk, AStepMadeAtTimeZeroByItsOwnVerbIsNoAskedTime) {
    // A sentence that opens with "At t = 0" and makes the step with a verb,
    // or an actuator opened "a further" amount at t = 0, says when the step
    // starts; the time asked is the other one. A process gain per percent
    // keeps its number, and a rise of the output asked is the step response.
    const Answered read[] = {
        {"Dryer: gain 1.4 degC per % steam, time constant 12 min. At t = 0 the steam input is stepped by 8 %. "
         "How much has the output temperature risen after 20 min?",
         "SOLVED", "ctrl_first_order_step", "", R"({"K":1.4,"tau":720.0,"t":1200.0,"A":8.0})"},
        {"At t = 0 the input of 3/(5s+1) is stepped by 2 V. Output at t = 4 s?", "SOLVED", "ctrl_first_order_step", "y",
         R"({"K":3.0,"tau":5.0,"t":4.0,"A":2.0})"},
        {"Kiln: 0.5 degC per % gas, time constant 40 min, dead time 4 min. The gas valve was opened a further 10 % at "
         "t = 0. What temperature rise do we see at t = 1 h?",
         "SOLVED", "ctrl_fopdt_step", "", R"({"K":0.5,"tau":2400.0,"theta":240.0,"t":3600.0,"A":10.0})"},
        {"Boiler drum: 2 kPa per % fuel, time constant 90 s, dead time 15 s. At t = 0 the fuel is raised by 5 %. How "
         "much has the pressure risen after 2 min?",
         "SOLVED", "ctrl_fopdt_step", "", R"({"K":2.0,"tau":90.0,"theta":15.0,"t":120.0,"A":5.0})"},
        // A sentence that asks at t = 0 asks the output then; a rise time
        // stays a time of another capability.
        {"At t = 0, what is the output of 3/(2s+1) after a unit step?", "SOLVED", "ctrl_first_order_step", "y",
         R"({"K":3.0,"tau":2.0,"t":0.0,"A":1.0})"},
        {"First-order system 3/(2s+1): what is its rise time?", "SOLVED", "ctrl_first_order_specs", "rise_time", ""},
    };
    expect_answers(read);
    const SolvedCase values[] = {
        {"Dryer: gain 1.4 degC per % steam, time constant 12 min. At t = 0 the steam input is stepped by 8 %. "
         "How much has the output temperature risen after 20 min?",
         "ctrl_first_order_step", "y=9.08459324822"},
        {"Kiln: 0.5 degC per % gas, time constant 40 min, dead time 4 min. The gas valve was opened a further 10 % at "
         "t = 0. What temperature rise do we see at t = 1 h?",
         "ctrl_fopdt_step", "y=3.76701518029"},
        {"Boiler drum: 2 kPa per % fuel, time constant 90 s, dead time 15 s. At t = 0 the fuel is raised by 5 %. How "
         "much has the pressure risen after 2 min?",
         "ctrl_fopdt_step", "y=6.88596776085"},
        // A word of another name said in passing ("temperature rise") does
        // not move the question to a capability that reads none of it.
        {"Oven: 2 degC per % heater, time constant 4 min, dead time 30 s. Heater stepped by 10 % at t = 0. What "
         "temperature rise at t = 5 min?",
         "ctrl_fopdt_step", "y=13.5069506528"},
    };
    expect_solved(values);
}

TEST(ControlAsk, ADeadTimeModelWrittenAsATransferFunctionIsReadWhateverTheWordsAsk) {
    // A first-order lag with its dead time written with numbers gives the
    // gain, time constant and dead time to the capability that takes them,
    // even when the question asks in words of the plant ("how far has the
    // temperature risen") that score other capabilities first. A change by
    // an amount at t = 0 is the step, said by its size.
    const Answered read[] = {
        {"Tank temperature model is 1.5 e^{-12s}/(60s+1) in degC per % valve. I bump the valve by 4 %. How far has "
         "the temperature risen after a minute and a half?",
         "SOLVED", "ctrl_fopdt_step", "", R"({"K":1.5,"tau":60.0,"theta":12.0,"t":90.0,"A":4.0})"},
        {"Heat exchanger modelled as 0.6e^(-8s)/(45s+1). If I open the steam valve by 10% at t = 0, how much has "
         "the outlet temperature changed after 60 s?",
         "SOLVED", "ctrl_fopdt_step", "", R"({"K":0.6,"tau":45.0,"theta":8.0,"t":60.0,"A":10.0})"},
        {"Process G(s) = 0.9 exp(-4s)/(30s+1): how large is its output 50 s after a unit step?", "SOLVED",
         "ctrl_fopdt_step", "", R"({"K":0.9,"tau":30.0,"theta":4.0,"t":50.0,"A":1.0})"},
        {"The line is 2e^{-5s}/(10s+1). Output 25 s after a step of 3 units at the input?", "SOLVED", "ctrl_fopdt_step",
         "", R"({"K":2.0,"tau":10.0,"theta":5.0,"t":25.0,"A":3.0})"},
        // A tuning rule asked of the same model keeps its capability.
        {"Cohen-Coon PI for 1.2e^(-6s)/(40s+1): what proportional gain?", "SOLVED", "ctrl_cohen_coon", "Kp",
         R"({"K":1.2,"tau":40.0,"theta":6.0,"controller":"PI"})"},
        {"SIMC PI for the process 0.5e^(-3s)/(20s+1) with tau_c = 3 s: controller gain?", "SOLVED", "ctrl_simc_pi",
         "Kp", R"({"K":0.5,"tau":20.0,"theta":3.0,"tau_c":3.0})"},
        // A delay on a second-order lag is no first-order model; "at t = 0"
        // after no amount is the time asked.
        {"Output of 2e^{-3s}/(s^2+3s+2) at 5 s after a unit step?", "NEEDS_INPUT", "", "", ""},
        {"3/(2s+1), a 10 % step: output at t = 0", "SOLVED", "ctrl_first_order_step", "y",
         R"({"K":3.0,"tau":2.0,"t":0.0,"A":10.0})"},
    };
    expect_answers(read);
}

TEST(ControlAsk, TheStepResponseOfAWrittenSystemIsNoResponseTransform) {
    // The value theorems take Y(s): the system whose step response is asked
    // about is G(s), and Y(s) = G(s)/s is not what it writes. Y(s) written
    // as such, or a theorem asked of a function alone, is read as before.
    const Answered cases[] = {
        {"final value theorem for the step response of 3/(s+1)", "NEEDS_INPUT", "ctrl_final_value_theorem",
         "final_value", ""},
        {"final value theorem, step input, G(s) = 2/(s+4)", "NEEDS_INPUT", "ctrl_final_value_theorem", "final_value",
         ""},
        {"initial slope of the step response of 5/(s+2)", "NEEDS_INPUT", "ctrl_initial_value_theorem", "dy0", ""},
        {"step response Y(s) = 3/(s(s+1)): final value theorem", "SOLVED", "ctrl_final_value_theorem", "final_value",
         R"({"num":[3.0],"den":[1.0,1.0,0.0]})"},
        {"use the final value theorem on 10/(s^2+3s)", "SOLVED", "ctrl_final_value_theorem", "final_value",
         R"({"num":[10.0],"den":[1.0,3.0,0.0]})"},
        {"initial value theorem for Y(s) = (2s+3)/(s^2+5s+6)", "SOLVED", "ctrl_initial_value_theorem", "y0",
         R"({"num":[2.0,3.0],"den":[1.0,5.0,6.0]})"},
    };
    expect_answers(cases);
}

// A system described by its poles, zeros and gain: a gain written beside
// the roots multiplies the numerator, "a double pole" is one root twice, and
// "no zeros" leaves the numerator a constant. A gain of another kind (DC,
// a controller's, a level in dB, one in another sentence) multiplies
// nothing, and an adjustable gain is no value of the transfer function.
TEST(ControlAsk, ASystemDescribedByItsPolesZerosAndGain) {
    struct Case {
        const char* question;
        const char* capability;
        const char* target;
        const char* inputs;
    } cases[] = {
        {"The plant has poles at 0 and -2 and a gain of 4 with unity feedback: what is the velocity error "
         "constant?",
         "ctrl_error_constants", "K_static", R"({"num":[4.0],"den":[1.0,2.0,0.0],"input":"ramp"})"},
        {"G(s) has poles at -2 and -5 and a gain of 10; compute its H-infinity norm.", "ctrl_hinf_norm", "hinf",
         R"({"num":[10.0],"den":[1.0,7.0,10.0]})"},
        {"A double pole at -3 and a gain of 9: what is the H2 norm?", "ctrl_h2_norm", "h2",
         R"({"num":[9.0],"den":[1.0,6.0,9.0]})"},
        {"The loop has poles at -1, -2 and -3 and a gain of 10 with unity feedback. Find the gain margin and phase "
         "margin.",
         "ctrl_stability_margins", "gm", R"({"num":[10.0],"den":[1.0,6.0,11.0,6.0]})"},
        {"A system with a zero at -1, poles at -2 and -3 and gain 6: what are its poles and zeros?", "ctrl_poles_zeros",
         "poles", R"({"num":[6.0,6.0],"den":[1.0,5.0,6.0]})"},
        {"Loop poles at 0, -3 and -5, no zeros, gain K in front. What is the largest K before the closed loop goes "
         "unstable?",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,8.0,15.0,0.0]})"},
        {"open-loop poles 0, -1, -4; no zeros; where is the centroid of the root-locus asymptotes?",
         "ctrl_locus_asymptotes", "centroid", R"({"num":[1.0],"den":[1.0,5.0,4.0,0.0]})"},
        // The adjustable gain is the one the loop's stability limits.
        {"The open loop has poles at -1, -3 and -6, no zeros, and an adjustable gain in front with unity feedback. "
         "At what gain does the loop start to oscillate?",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,10.0,27.0,18.0]})"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << "\n" << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    }
    struct Unread {
        const char* question;
        const char* num;  // the numerator placed, when one is
    } unread[] = {
        {"A plant with poles at -1 and -4 and a DC gain of 2: what is its H2 norm?", "[1.0]"},
        {"Open-loop poles at -1 and -2 with a proportional controller gain of 5: find the stability margins.", "[1.0]"},
        {"The plant has poles at -2 and -4 and a gain of 20 dB: what is its H-infinity norm?", "[1.0]"},
        {"Poles at -1 and -2. A gain of 3 is added later. What is the H2 norm?", "[1.0]"},
        {"The plant has no zeros in the right half-plane and poles at -1 and -2. What is its H2 norm?", "[1.0]"},
        {"Poles at -1, -2 and -3 and an adjustable gain K: what gain do the poles and zeros give?", "[1.0]"},
    };
    for (const Unread& c : unread) {
        const Value r = ask(c.question);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << c.question;
        const Value* inputs = r.find("inputs");
        ASSERT_NE(inputs, nullptr) << c.question;
        EXPECT_EQ(text(*inputs, "num"), c.num) << c.question;
    }
}

// Roots said with how many of them there are: "two others" and "two more"
// after a pole are poles too, "three poles, all at -1", "both at", "a
// triple pole" and "repeated poles" (two when no count says otherwise) are
// one root several times. Roots said "all at" one place with no count, a
// count of poles with no places, and a repeated or double complex pole (a
// repeated pair, which no count here says) are not read. K_max from Routh and the
// H2 norms from the Lyapunov equation, computed apart.
TEST(ControlAsk, RootsSaidWithTheirMultiplicity) {
    const Answered cases[] = {
        {"Open-loop plant with a pole at the origin and two others at -2 and -5. For what K is the unity feedback "
         "loop stable?",
         "SOLVED", "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,7.0,10.0,0.0]})"},
        {"The loop has a pole at s = 0 and two others at s = -1 and s = -3. What is the largest K before the closed "
         "loop goes unstable?",
         "SOLVED", "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,4.0,3.0,0.0]})"},
        {"The plant has a pole at the origin and two more at -1 and -4. Where do the root-locus asymptotes cross "
         "the real axis?",
         "SOLVED", "ctrl_locus_asymptotes", "centroid", R"({"num":[1.0],"den":[1.0,5.0,4.0,0.0]})"},
        {"Poles at 0 and -2 and two more at -4 ± 2j. For what K is the unity feedback loop stable?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,10.0,36.0,40.0,0.0]})"},
        // The count before the second zero is of the zeros, not the poles.
        {"A zero at -1 and one more at -3, poles at 0, -2, -4, -6: where do the root-locus asymptotes cross the "
         "real axis?",
         "SOLVED", "ctrl_locus_asymptotes", "centroid", R"({"num":[1.0,4.0,3.0],"den":[1.0,12.0,44.0,48.0,0.0]})"},
        {"The closed loop has a pole at -1 and two others at -2 and -3. Is it stable?", "SOLVED", "ctrl_pole_stability",
         "", R"({"den":[1.0,6.0,11.0,6.0]})"},
        {"G(s) has three poles, all at -1. For what K is the unity feedback loop stable?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,3.0,3.0,1.0]})"},
        {"Two zeros, both at -1, and three poles, all at -4: where do the root-locus asymptotes cross the real "
         "axis?",
         "SOLVED", "ctrl_locus_asymptotes", "centroid", R"({"num":[1.0,2.0,1.0],"den":[1.0,12.0,48.0,64.0]})"},
        {"Two poles, both at -4, and a gain of 16: what is the H2 norm?", "SOLVED", "ctrl_h2_norm", "h2",
         R"({"num":[16.0],"den":[1.0,8.0,16.0]})"},
        {"A triple pole at -2 and no zeros: for what K is the unity feedback loop stable?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,6.0,12.0,8.0]})"},
        {"The plant has repeated poles at -3 and gain 9. What is its H2 norm?", "SOLVED", "ctrl_h2_norm", "h2",
         R"({"num":[9.0],"den":[1.0,6.0,9.0]})"},
        {"Three repeated poles at -1, no zeros: for what K is the unity feedback loop stable?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,3.0,3.0,1.0]})"},
        {"The poles are all at -1. What is the H2 norm?", "NEEDS_INPUT", "", "", ""},
        {"A plant with three poles and a gain of 10: for what K is the unity feedback loop stable?", "NEEDS_INPUT", "",
         "", ""},
        {"Repeated poles at -1 ± 2j and a gain of 5: what is the H2 norm?", "NEEDS_INPUT", "", "", ""},
        {"A double pole at -1 ± j and a gain of 4: what is the H2 norm?", "NEEDS_INPUT", "", "", ""},
        // Two poles at a complex number are the pair.
        {"Two poles at -1 ± j and a gain of 4: what is the H2 norm?", "SOLVED", "ctrl_h2_norm", "h2",
         R"({"num":[4.0],"den":[1.0,2.0,2.0]})"},
    };
    expect_answers(cases);
    const AnswerCase values[] = {
        {"Open-loop plant with a pole at the origin and two others at -2 and -5. For what K is the unity feedback "
         "loop stable?",
         "ctrl_stable_gain_range", "K_max", "70.0"},
        {"G(s) has three poles, all at -1. For what K is the unity feedback loop stable?", "ctrl_stable_gain_range",
         "K_max", "8.0"},
        {"A triple pole at -2 and no zeros: for what K is the unity feedback loop stable?", "ctrl_stable_gain_range",
         "K_max", "64.0"},
        {"Two poles, both at -4, and a gain of 16: what is the H2 norm?", "ctrl_h2_norm", "h2", "1.0"},
        {"Two zeros, both at -1, and three poles, all at -4: where do the root-locus asymptotes cross the real "
         "axis?",
         "ctrl_locus_asymptotes", "centroid", "-10.0"},
    };
    expect_answers(values);
}

// A count before roots of which another is said as "one" more is of the
// first root alone ("two poles at the origin and one at -5" is s^2 (s + 5)),
// while "two poles, one at -2 and one at -4" counts both; "a third at" and
// "two at" are more of those roots; a multiplicity said after a root ("-1
// twice", "-1 (double)", "-2 repeated three times", "with multiplicity 2")
// or before it ("of multiplicity 2") repeats it. A repeated complex pair,
// or a count said both before and after, is not read. K_max from Routh,
// computed apart.
TEST(ControlAsk, RootsCountedOneByOneOrAfterTheRoot) {
    const Answered cases[] = {
        {"Two poles at the origin and one at -5: where do the root-locus asymptotes cross the real axis?", "SOLVED",
         "ctrl_locus_asymptotes", "centroid", R"({"num":[1.0],"den":[1.0,5.0,0.0,0.0]})"},
        {"The plant has two poles at -1 and one at -10. For what K is the unity feedback loop stable?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,12.0,21.0,10.0]})"},
        {"Two poles, one at -2 and one at -4, and a gain of 8: what is the H2 norm?", "SOLVED", "ctrl_h2_norm", "h2",
         R"({"num":[8.0],"den":[1.0,6.0,8.0]})"},
        {"G(s) has two poles at -1 and a third at -10. For what K is the unity feedback loop stable?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,12.0,21.0,10.0]})"},
        {"Poles: -1 twice and -5. For what K is the unity feedback loop stable?", "SOLVED", "ctrl_stable_gain_range",
         "K_max", R"({"num":[1.0],"den":[1.0,7.0,11.0,5.0]})"},
        {"A pole at -2 repeated three times, no zeros: for what K is the unity feedback loop stable?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,6.0,12.0,8.0]})"},
        {"A pole of multiplicity 2 at -3 and a gain of 9: what is the H2 norm?", "SOLVED", "ctrl_h2_norm", "h2",
         R"({"num":[9.0],"den":[1.0,6.0,9.0]})"},
        {"Poles at -2 with multiplicity 2 and -5 and a gain of 20: what is the H2 norm?", "SOLVED", "ctrl_h2_norm",
         "h2", R"({"num":[20.0],"den":[1.0,9.0,24.0,20.0]})"},
        {"A pole at 0 and two at -3: for what K is the unity feedback loop stable?", "SOLVED", "ctrl_stable_gain_range",
         "K_max", R"({"num":[1.0],"den":[1.0,6.0,9.0,0.0]})"},
        {"Poles: one at the origin and two at -4. For what K is the unity feedback loop stable?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,8.0,16.0,0.0]})"},
        // A word in brackets after a root says its multiplicity too.
        {"Poles at -4 and -1 (double): where do the root-locus asymptotes cross the real axis?", "SOLVED",
         "ctrl_locus_asymptotes", "centroid", R"({"num":[1.0],"den":[1.0,6.0,9.0,4.0]})"},
        {"Poles at -1 (twice) and -4: where do the root-locus asymptotes cross the real axis?", "SOLVED",
         "ctrl_locus_asymptotes", "centroid", R"({"num":[1.0],"den":[1.0,6.0,9.0,4.0]})"},
        {"Poles at the origin (double) and -10, a zero at -1: where do the root-locus asymptotes cross the real "
         "axis?",
         "SOLVED", "ctrl_locus_asymptotes", "centroid", R"({"num":[1.0,1.0],"den":[1.0,10.0,0.0,0.0]})"},
        {"Poles at -1 ± 2j (double): what is the H2 norm?", "NEEDS_INPUT", "", "", ""},
        {"Poles at -1 ± 2j twice: what is the H2 norm?", "NEEDS_INPUT", "", "", ""},
        // "twice as far" compares; it repeats no root.
        {"Open-loop poles at 0 and -2 twice as far from the origin as the zero at -1: where are the breakaway "
         "points?",
         "NEEDS_INPUT", "", "", R"({"num":[1.0,1.0],"den":[1.0,2.0,0.0]})"},
        {"Poles at -1 ± 2j with multiplicity 2: what is the H2 norm?", "NEEDS_INPUT", "", "", ""},
        {"Two poles at -1 twice and -4: for what K is the unity feedback loop stable?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(cases);
    const AnswerCase values[] = {
        {"The plant has two poles at -1 and one at -10. For what K is the unity feedback loop stable?",
         "ctrl_stable_gain_range", "K_max", "242.0"},
        {"Poles: -1 twice and -5. For what K is the unity feedback loop stable?", "ctrl_stable_gain_range", "K_max",
         "72.0"},
        {"A pole at 0 and two at -3: for what K is the unity feedback loop stable?", "ctrl_stable_gain_range", "K_max",
         "54.0"},
    };
    expect_answers(values);
}

// Where the root-locus asymptotes cross, intersect or meet the real axis
// asks their real-axis intercept, also as "the point where ..." or "at what
// point do ..."; poles that "sit at" a list are the open loop's. The point
// of another crossing stays with the capability that gives it, and a pole
// that sits at a frequency is none of a list.
TEST(ControlAsk, WhereTheAsymptotesCrossTheRealAxis) {
    struct Case {
        const char* question;
        const char* inputs;
    } cases[] = {
        {"The open loop has poles at 0, -2, -4 and -6 and a single zero at -1. Where do the root-locus asymptotes "
         "cross the real axis?",
         R"({"num":[1.0,1.0],"den":[1.0,12.0,44.0,48.0,0.0]})"},
        {"Open-loop poles sit at 0, -3 and -9 with no zeros. Where do the root-locus asymptotes meet the real axis?",
         R"({"num":[1.0],"den":[1.0,12.0,27.0,0.0]})"},
        {"The open-loop transfer function G(s)H(s) = K(s + 2)/(s^2 (s + 5)(s + 9)). Determine the point where the "
         "root-locus asymptotes intersect the real axis.",
         R"({"num":[1.0,2.0],"den":[1.0,14.0,45.0,0.0,0.0]})"},
        {"G(s)H(s) = K/(s(s+1)(s+3)(s+4)): at which point do the root-locus asymptotes intersect the real axis?",
         R"({"num":[1.0],"den":[1.0,8.0,19.0,12.0,0.0]})"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << "\n" << text(r, "message");
        EXPECT_EQ(text(r, "capability"), "ctrl_locus_asymptotes") << c.question;
        EXPECT_EQ(text(r, "target"), "centroid") << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    }
    struct Other {
        const char* question;
        const char* capability;  // the capability the question stays with
    } others[] = {
        {"Find the breakaway point where the locus of K/(s(s+4)) leaves the real axis.", "ctrl_breakaway_points"},
        {"What is the point where the step response of 1/(s+1) crosses 0.5?", ""},
        {"The lag network's pole sits at 20 rad/s. Where is its zero?", ""},
    };
    for (const Other& c : others) {
        const Value r = ask(c.question);
        EXPECT_NE(text(r, "capability"), "ctrl_locus_asymptotes") << c.question;
        if (*c.capability)
            EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        else
            EXPECT_NE(text(r, "outcome"), "SOLVED") << c.question;
    }
}

// Where a locus crosses the imaginary axis is the boundary of stability:
// no capability that finds points on the real axis answers it (they may
// still be offered, asking for more), while the
// imaginary axis named without a crossing keeps its readings.
TEST(ControlAsk, ACrossingOfTheImaginaryAxisIsNoPointOnTheRealAxis) {
    for (const char* question : {
             "At what point does the root locus of K/(s(s+2)(s+4)) cross the imaginary axis?",
             "Where does the root locus of 1/(s(s+1)(s+3)) cross the imaginary-axis?",
             "G(s) = K/(s(s+1)(s+5)): find the points where the locus intersects the imaginary axis.",
         }) {
        const Value r = ask(question);
        if (text(r, "capability") != "ctrl_stable_gain_range") {
            EXPECT_NE(text(r, "outcome"), "SOLVED") << question << "\n" << text(r, "capability");
        }
    }
    const Value breakaway = ask("Find the breakaway point of the root locus of K/(s(s+2)(s+4)).");
    EXPECT_EQ(text(breakaway, "outcome"), "SOLVED");
    EXPECT_EQ(text(breakaway, "capability"), "ctrl_breakaway_points");
    const Value marginal = ask("Is s^3 + 2s^2 + 4s + 8 stable, or are there poles on the imaginary axis?");
    EXPECT_EQ(text(marginal, "message").find("asks about 'imaginary'"), std::string::npos);
}

// Where the root locus crosses the imaginary axis, or into the right half
// plane, is the j-omega crossing of the gain range, never a breakaway point
// of the locus on the real axis.
TEST(ControlAsk, TheLocusCrossingTheImaginaryAxisIsTheGainRangesCrossing) {
    const Answered cases[] = {
        {"Root locus of K/(s(s+2)(s+5)): where does it cross the imaginary axis?", "SOLVED", "ctrl_stable_gain_range",
         "w_cross", ""},
        {"at what gain does the locus of K/(s(s+2)(s+5)) cross the imaginary axis?", "SOLVED", "ctrl_stable_gain_range",
         "K_max", ""},
        {"breakaway gain of K/(s(s+2)(s+5))", "SOLVED", "ctrl_breakaway_points", "gains", ""},
    };
    expect_answers(cases);
    // sqrt(10) rad/s at K = 70 for s^3 + 7s^2 + 10s + K.
    EXPECT_EQ(answer_value(ask(cases[0].question), "w_cross"), "3.16227766017");
    for (const char* q : {"at what gain does the root locus of K/(s(s+2)(s+5)) cross into the right half plane?",
                          "what gain makes the root locus of K/(s(s+2)(s+5)) reach the imaginary axis"}) {
        const Value r = ask(q);
        EXPECT_FALSE(text(r, "outcome") == "SOLVED" && text(r, "capability") == "ctrl_breakaway_points") << q;
    }
}

// The DC gain G(0) and stability as a negative real part are results of
// continuous time: a state model in discrete time ("x[k+1] = 0.9 x[k] +
// 0.5 u[k]", "a digital model") has the DC gain C (I - A)^-1 B and is
// stable inside the unit circle, so those capabilities answer it nothing.
// What both times share (the eigenvalues, controllability) answers.
TEST(ControlAsk, AResultOfContinuousTimeIsNoAnswerInDiscreteTime) {
    const Answered cases[] = {
        {"x[k+1] = 0.9x[k] + 0.5u[k], y = x: DC gain?", "NEEDS_INPUT", "ctrl_ss_dc_gain", "", ""},
        {"x[k+1] = [0.5 0.1; 0 0.8] x[k] + [0; 1] u[k], y[k] = [1 0] x[k]: DC gain?", "NEEDS_INPUT", "ctrl_ss_dc_gain",
         "", ""},
        {"Digital model A = 0.9, B = 0.5, C = 1. DC gain?", "NEEDS_INPUT", "ctrl_ss_dc_gain", "", ""},
        {"x(k+1) = 0.9 x(k) + 0.5 u(k): eigenvalues of A and is it stable?", "NEEDS_INPUT", "ctrl_ss_eigenvalues", "",
         ""},
        {"x(k+1) = 0.9 x(k) + 0.5 u(k): eigenvalues of A?", "SOLVED", "ctrl_ss_eigenvalues", "eigenvalues", ""},
        {"x[k+1] = 0.9x[k] + 0.5u[k]: controllable?", "SOLVED", "ctrl_controllability", "controllable", ""},
        {"dx/dt = -2x + u, y = x: DC gain?", "SOLVED", "ctrl_ss_dc_gain", "dc_gain", ""},
        {"DC gain of H(z) = 0.5/(z - 0.8)", "SOLVED", "ctrl_discrete_dc_gain", "dc_gain", ""},
    };
    expect_answers(cases);
}

// A transfer function closed with unity negative feedback: a capability
// whose one polynomial is a characteristic one takes the loop's, the
// denominator plus the numerator (with the gain's value), and one that takes
// the transfer function keeps the open loop. A test of the open loop that
// refuses an integrator leaves the verdict to that polynomial.
TEST(ControlAsk, AUnityFeedbackLoopGivesItsCharacteristicPolynomial) {
    const Answered cases[] = {
        {"is 5/(s(s+1)(s+2)) stable with unity feedback", "SOLVED", "ctrl_pole_stability", "stability",
         R"({"den":[1.0,3.0,2.0,5.0]})"},
        {"is the closed loop stable for G(s)=K/(s(s+2)(s+4)) with K = 50 and unity feedback", "SOLVED",
         "ctrl_routh_hurwitz", "stable", R"({"coefficients":[1.0,6.0,8.0,50.0]})"},
        // All poles on the left asks the verdict.
        {"do all the closed-loop poles lie in the left half plane for unity feedback around 1/(s^2(s+1))", "SOLVED",
         "ctrl_pole_stability", "stability", R"({"den":[1.0,1.0,0.0,1.0]})"},
        // The closed loop of 1/(s-1) is 1/s: a pole at the origin.
        {"is 1/(s-1) stable with unity feedback", "SOLVED", "ctrl_pole_stability", "stability", R"({"den":[1.0,0.0]})"},
        // The closed-loop poles asked are that polynomial's roots.
        {"Closed-loop poles of 2/(s(s+3)) with unity feedback?", "SOLVED", "ctrl_pole_stability", "poles",
         R"({"den":[1.0,3.0,2.0]})"},
        {"what are the closed-loop poles for G(s) = 10/((s+1)(s+2)) under unity feedback", "SOLVED",
         "ctrl_pole_stability", "poles", R"({"den":[1.0,3.0,12.0]})"},
        // An open loop wn^2/(s(s + 2 zeta wn)) closes to the standard loop,
        // whose zeta and wn the response's capabilities take.
        {"G(s) = 25/(s(s+6)) in a unity feedback loop. Peak time?", "SOLVED", "ctrl_peak_time", "Tp",
         R"({"zeta":0.6,"wn":5.0})"},
        {"settling time of the unity feedback loop around 16/(s(s+4))", "SOLVED", "ctrl_settling_time", "Ts",
         R"({"zeta":0.5,"wn":4.0})"},
        // The step response and final value of the loop are the closed
        // loop's, N/(D + N): 10/(s + 12) settles at 10/12.
        {"With unity feedback around G(s) = 10/(s+2), what is the final value of the step response?", "SOLVED",
         "ctrl_dc_gain", "final_value", R"({"num":[10.0],"den":[1.0,12.0]})"},
        {"step response of 10/(s(s+2)) with unity feedback at t = 1 s", "SOLVED", "ctrl_step_response", "y",
         R"({"num":[10.0],"den":[1.0,2.0,10.0],"t":1.0})"},
        // Without the loop said, the open loop is no standard form.
        {"overshoot of 16/(s(s+4))", "NEEDS_INPUT", "ctrl_percent_overshoot", "PO", "{}"},
        // Capabilities of the open loop keep it.
        {"phase margin of 5/(s(s+1)(s+2)) with unity feedback", "SOLVED", "ctrl_stability_margins", "pm_deg",
         R"({"num":[5.0],"den":[1.0,3.0,2.0,0.0]})"},
        {"velocity error constant of 10/(s(s+5)) with unity feedback", "SOLVED", "ctrl_error_constants", "K_static",
         R"({"num":[10.0],"den":[1.0,5.0,0.0],"input":"ramp"})"},
    };
    expect_answers(cases);
    // A second-order denominator's natural frequency is the open loop's,
    // not that of the loop closed (5.66 rad/s): no such reading answers.
    EXPECT_NE(text(ask("natural frequency of 16/(s^2+4s+16) under unity feedback"), "outcome"), "SOLVED");
    // Positive feedback, a loop gain without a value and two transfer
    // functions give no polynomial of the loop.
    for (const char* q :
         {"is 5/(s(s+1)(s+2)) stable with positive unity feedback",
          "is 5/(s(s+1)(s+2)) stable with unity positive feedback", "is K/(s(s+1)(s+2)) stable with unity feedback",
          "controller C = 2/(s+1) and plant G = 5/(s(s+2)) with unity feedback: stable?"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q;
        EXPECT_NE(text(r, "capability"), "ctrl_pole_stability") << q;
        EXPECT_NE(text(r, "capability"), "ctrl_routh_hurwitz") << q;
    }
}

TEST(ControlAsk, AControllerBesideItsPlantGivesTheLoopGains) {
    // A controller named as one, in parallel or standard form, is read as
    // its gains, and the other transfer function is the plant.
    const Answered cases[] = {
        {"closed-loop poles with C(s) = 3 + 2/s on plant 1/(s+1)", "SOLVED", "ctrl_pid_closed_loop", "poles",
         R"({"num":[1.0],"den":[1.0,1.0],"Kp":3.0,"Ki":2.0,"Kd":0.0})"},
        {"is the loop stable with PID controller 10 + 5/s + s and plant 1/(s^2+3s+2)?", "SOLVED",
         "ctrl_pid_closed_loop", "stable", R"({"num":[1.0],"den":[1.0,3.0,2.0],"Kp":10.0,"Ki":5.0,"Kd":1.0})"},
        {"PI controller 2(1 + 1/(4s)) controls 1/(s+1): is the closed loop stable?", "SOLVED", "ctrl_pid_closed_loop",
         "stable", R"({"num":[1.0],"den":[1.0,1.0],"Kp":2.0,"Ki":0.5,"Kd":0.0})"},
        {"is the loop stable with C(s) = 2 + 1/s + s and plant 1/(s(s+1))?", "SOLVED", "ctrl_pid_closed_loop", "stable",
         R"({"num":[1.0],"den":[1.0,1.0,0.0],"Kp":2.0,"Ki":1.0,"Kd":1.0})"},
        // A plant of the controller's own form leaves the two unsorted, and
        // an unnamed quotient is no controller.
        {"closed-loop poles with C(s) = 3 + 2/s on plant (s+1)/s", "NEEDS_INPUT", "ctrl_pid_closed_loop", "poles",
         R"({"num":[3.0,2.0],"den":[1.0,0.0]})"},
        {"closed-loop poles of (3s + 2)/s in series with 1/(s+1)", "SOLVED", "ctrl_series_connection", "null",
         R"({"num1":[3.0,2.0],"den1":[1.0,0.0],"num2":[1.0],"den2":[1.0,1.0]})"},
    };
    expect_answers(cases);
    // A controller is never the feedback path of a loop: the loop closed
    // through C(s) was answered before.
    const Value r = ask("closed-loop transfer function of G(s) = 1/(s+1) with controller C(s) = (2s+1)/s");
    EXPECT_NE(text(r, "outcome"), "SOLVED") << text(r, "capability");
}

TEST(ControlAsk, AControllerTypeNamedInWordsOnATuningRule) {
    // "P controller" is the choice of a tuning rule, which designs it; a
    // result asked after the controller's colon, or the values a colon
    // opens, are no other choice.
    const Answered cases[] = {
        {"design a P controller by Ziegler-Nichols: ultimate gain 10, period 4 s", "SOLVED", "ctrl_zn_ultimate", "null",
         R"({"Ku":10.0,"Pu":4.0,"controller":"P"})"},
        {"design a P controller by ZN for 1/((s+1)(s+2)(s+3))", "SOLVED", "ctrl_zn_from_plant", "null",
         R"({"num":[1.0],"den":[1.0,6.0,11.0,6.0],"controller":"P"})"},
        {"Ziegler-Nichols closed-loop method, Ku=5, Tu=2 s, PID controller: Kd?", "SOLVED", "ctrl_zn_ultimate", "Kd",
         R"({"Ku":5.0,"Pu":2.0,"controller":"PID"})"},
        {"Cohen-Coon P controller: process gain 2, time constant 10 s, dead time 2 s", "SOLVED", "ctrl_cohen_coon",
         "null", R"({"K":2.0,"tau":10.0,"theta":2.0,"controller":"P"})"},
        {"ZN tuning Ku = 10, Pu = 4, controller: PI", "SOLVED", "ctrl_zn_ultimate", "null",
         R"({"Ku":10.0,"Pu":4.0,"controller":"PI"})"},
        // A type none of the choices is still said wrong; "design" of a
        // capability that tunes nothing still doubts; a missing value is asked.
        {"ZN from Ku = 10, Pu = 4, controller: PIDD", "INVALID_INPUT", "ctrl_zn_ultimate", "null", ""},
        {"design the discrete PID with Kp = 2, Ki = 1, Kd = 0.5, T = 0.1", "NEEDS_INPUT", "ctrl_discrete_pid", "q0",
         ""},
        {"design a PID controller by Ziegler-Nichols, Ku = 10", "NEEDS_INPUT", "ctrl_zn_ultimate", "null",
         R"({"Ku":10.0,"controller":"PID"})"},
    };
    expect_answers(cases);
}

// The answer leads with what the question asks: a test asked by its name
// leads with its verdict, a count with the things it counts when the
// question asks where they are, and a result in dB only where dB is said.
// A result the question names keeps the lead in each family.
TEST(ControlAsk, TheAnswerLeadsWithTheAskedResult) {
    const Answered cases[] = {
        // A test asks its verdict, not a value of its table.
        {"Jury test for z^2 - z + 0.5", "SOLVED", "ctrl_jury_test", "stable", ""},
        {"Routh-Hurwitz test for s^4 + 10s^3 + 35s^2 + 50s + 24", "SOLVED", "ctrl_routh_hurwitz", "stable", ""},
        {"Jury test for z^2 - z + 0.5: what is P(1)?", "SOLVED", "ctrl_jury_test", "P1", ""},
        {"Routh test of s^3 + 2s^2 + 3s + 1: how many roots in the right half plane?", "SOLVED", "ctrl_routh_hurwitz",
         "rhp_roots", ""},
        {"first column of the Routh array of s^3 + 2s^2 + 3s + 1", "SOLVED", "ctrl_routh_hurwitz", "first_column", ""},
        // Where the locus leaves the axis are points, not their number.
        {"where does the root locus of 1/(s(s+4)) break away from the real axis?", "SOLVED", "ctrl_breakaway_points",
         "points", ""},
        {"number of breakaway points of 1/(s(s+4))", "SOLVED", "ctrl_breakaway_points", "count", ""},
        // A count no result names by "number" is asked by what it counts;
        // the other direction than the result's counts it with the other sign.
        {"G(s) = 80/((s + 1)(s + 2)(s + 3)), Nyquist: the net number of clockwise encirclements of -1?", "SOLVED",
         "ctrl_nyquist", "N", ""},
        {"G(s) = 80/((s + 1)(s + 2)(s + 3)), Nyquist: number of counter-clockwise encirclements of -1?", "NEEDS_INPUT",
         "ctrl_nyquist", "", ""},
        {"gains at the breakaway points of 1/(s(s+4))", "SOLVED", "ctrl_breakaway_points", "gains", ""},
        // The plain value unless its unit or symbol is said.
        {"How big is the peak gain of G(s) = 50/(s^2 + 0.5s + 50)?", "SOLVED", "ctrl_hinf_norm", "hinf", ""},
        {"peak gain in dB of G(s) = 50/(s^2 + 0.5s + 50)", "SOLVED", "ctrl_hinf_norm", "hinf_db", ""},
        {"H-infinity norm in decibels of 50/(s^2 + 0.5s + 50)", "SOLVED", "ctrl_hinf_norm", "hinf_db", ""},
        {"resonant peak for zeta = 0.3, wn = 2", "SOLVED", "ctrl_resonant_peak", "Mr", ""},
        {"what is Mr_db for zeta = 0.3, wn = 2?", "SOLVED", "ctrl_resonant_peak", "Mr_db", ""},
        // A verdict named right after the polynomial of a terse question, or
        // asked as passing a test, leads; a unit after its value does not.
        {"jury z^3-0.9z^2+0.26z-0.024 stable?", "SOLVED", "ctrl_jury_test", "stable", ""},
        {"Does the pair A = [1 1; 0 2], B = [1; 0] pass the controllability rank test?", "SOLVED",
         "ctrl_controllability", "controllable", ""},
        {"Does (A, C) with A = [0 1; -2 -3], C = [1 0] pass the observability rank test?", "SOLVED",
         "ctrl_observability", "observable", ""},
        // A unit asked alone asks the one result in that unit.
        {"A standard second-order system with damping 0.2 and a natural frequency of 5 rad/s is driven by a sine at "
         "1 Hz. By how many decibels is the output amplified?",
         "SOLVED", "ctrl_second_order_freq", "magnitude_db", ""},
        {"Bode point of 10/(s(s+2)) at w = 3 rad/s: how many degrees?", "SOLVED", "ctrl_bode_point", "phase_deg", ""},
        // The writer's own need asks, after a request of another sentence
        // too; "I need it" and "what gain do I need" do not.
        {"Could you work out the Ziegler-Nichols PI settings from Ku = 3.6 and Pu = 14 s? I mainly need the integral "
         "time for the work order.",
         "SOLVED", "ctrl_zn_ultimate", "Ti", ""},
        {"Ziegler-Nichols PI from Ku = 3.6 and Pu = 14 s. We need Ti.", "SOLVED", "ctrl_zn_ultimate", "Ti", ""},
        {"What is the integral time by Ziegler-Nichols PI for Ku = 3.6 and Pu = 14 s? I need it for a report.",
         "SOLVED", "ctrl_zn_ultimate", "Ti", ""},
        // A sentence after the "?" that tells why asks nothing, with or
        // without its "I".
        {"whats the H2 norm of 3/(s^2 + 2s + 4)? need it for a noise calc", "SOLVED", "ctrl_h2_norm", "h2", ""},
        {"H2 norm of 3/(s^2 + 2s + 4)? Need this for my thesis.", "SOLVED", "ctrl_h2_norm", "h2", ""},
        {"zeta 0.5, wn 4: peak time? thanks in advance.", "SOLVED", "ctrl_peak_time", "Tp", ""},
        {"zeta 0.5, wn 4. Need the peak time.", "SOLVED", "ctrl_peak_time", "Tp", ""},
    };
    expect_answers(cases);
}

// A unit the result is asked in that is not the unit it comes in stops the
// reading (no number in rad/s shown for "in Hz"); the unit it comes in, a
// spelling of it, or a level in dB that another result gives, answers.
TEST(ControlAsk, AResultAskedInAnotherUnitThanItsOwnIsNotAnswered) {
    const Answered cases[] = {
        {"bandwidth in Hz of G(s) = 10/(s+10)", "NEEDS_INPUT", "ctrl_bandwidth", "", ""},
        {"zeta 0.5 wn 10: bandwidth in kHz?", "NEEDS_INPUT", "", "", ""},
        {"time constant in ms of 5/(0.2s+1)", "NEEDS_INPUT", "", "", ""},
        // Where it must not fire.
        {"bandwidth of G(s) = 10/(s+10) in rad/s", "SOLVED", "ctrl_bandwidth", "wb", ""},
        {"damping 0.5, wn 10 rad/s: bandwidth in rad/sec?", "SOLVED", "ctrl_bandwidth_second", "wb", ""},
        {"phase margin in degrees of 10/(s(s+1))", "SOLVED", "ctrl_stability_margins", "pm_deg", ""},
        {"PM of OL 20/(s(s+2)(s+6)) in deg?", "SOLVED", "ctrl_stability_margins", "pm_deg", ""},
        {"Oven temperature model T(s) = 1.2/(300s + 1). What's the 10-90% rise time in seconds?", "SOLVED",
         "ctrl_first_order_specs", "rise_time", ""},
        {"Bode magnitude in dB of G(s)=10/(s+1) at 5 rad/s", "SOLVED", "ctrl_bode_point", "magnitude_db", ""},
        {"gain margin in dB for 5/(s(s+1)(s+5))", "SOLVED", "ctrl_stability_margins", "gm_db", ""},
    };
    expect_answers(cases);
    EXPECT_NE(text(ask("bandwidth in Hz of G(s) = 10/(s+10)"), "message").find("in Hz, but it comes in rad/s"),
              std::string::npos);
}

// The phase of a function at no given frequency asks for the frequency,
// never the phase margin; "phase shift" is the phase, and a frequency in
// hertz is 2π times as many rad/s.
TEST(ControlAsk, APhaseWithoutItsFrequencyAsksForItAndAPhaseShiftIsThePhase) {
    const Answered cases[] = {
        {"phase of G(s)=10/(s+1) in degrees", "NEEDS_INPUT", "ctrl_bode_point", "phase_deg", ""},
        {"phase shift of G(s) = 10/(s+1) at 1.5 Hz", "SOLVED", "ctrl_bode_point", "phase_deg",
         R"({"num":[10.0],"den":[1.0,1.0],"w":9.42477796076938})"},
        {"what is the phase shift of G(s) = 10/(s+1) at 2 rad/s?", "SOLVED", "ctrl_bode_point", "phase_deg", ""},
        // Where it must not fire: the margin named whole, a phase with its
        // frequency, a shift that is no phase.
        {"phase margin of G(s)=10/(s(s+1)) in degrees", "SOLVED", "ctrl_stability_margins", "pm_deg", ""},
        {"phase of G(s)=10/(s+1) at 2 rad/s in degrees", "SOLVED", "ctrl_bode_point", "phase_deg", ""},
        {"gain margin of 10/(s(s+1)(s+5))", "SOLVED", "ctrl_stability_margins", "gm", ""},
    };
    expect_answers(cases);
    EXPECT_EQ(text(ask("phase of G(s)=10/(s+1) in degrees"), "needs"), R"(["w"])");
    // -atan(3π) in degrees.
    EXPECT_EQ(answer_value(ask("phase shift of G(s) = 10/(s+1) at 1.5 Hz"), "phase_deg").substr(0, 6), "-83.94");
}

// A point written without a name goes to the capability that maps from the
// plane the words put it in: the plane it comes from, or the other one of
// the plane it goes to. A point of no plane said is read by neither map.
TEST(ControlAsk, APointMapsFromThePlaneTheWordsPutItIn) {
    const Answered cases[] = {
        {"where does the s-plane pole -10 + 10j go in the z-plane with T = 0.01 s?", "SOLVED", "ctrl_s_to_z_pole", "",
         R"({"s_re":-10.0,"s_im":10.0,"T":0.01})"},
        {"continuous equivalent of the z-plane pole 0.8 + 0.2j, T = 0.1 s", "SOLVED", "ctrl_z_to_s_pole", "",
         R"({"z_re":0.8,"z_im":0.2,"T":0.1})"},
        {"z pole 0.6+0.3j, T=0.2s -> equiv zeta", "SOLVED", "ctrl_z_to_s_pole", "zeta", ""},
        // The discrete equivalent of a pole is its z: never the s of a z.
        {"discrete equivalent of the pole at -10 ± 10j with T = 10 ms", "NEEDS_INPUT", "", "", ""},
        // No plane said: neither map answers.
        {"map the pole at -2 + 3j with T = 0.1 s", "NEEDS_INPUT", "", "", ""},
        {"the pole at 0.8+0.2j with T = 0.1: natural frequency?", "NEEDS_INPUT", "", "", ""},
        // Where it must not fire: a point named by its plane's letter, or a
        // capability that maps no plane.
        {"map s = -2 + 3j to z with T = 0.1", "SOLVED", "ctrl_s_to_z_pole", "", ""},
        {"which s gives z = 0.8 + 0.2j with T = 0.1?", "SOLVED", "ctrl_z_to_s_pole", "", ""},
        {"test point -1 + 2j on the root locus of 1/(s(s+2)): gain K?", "SOLVED", "ctrl_locus_gain_at_point", "K", ""},
    };
    expect_answers(cases);
    // The map from z stops, saying where the words put the point.
    const Value discrete = ask("discrete equivalent of the pole at -10 ± 10j with T = 10 ms");
    EXPECT_NE(text(discrete, "message").find("writes the point in the s-plane"), std::string::npos)
        << text(discrete, "message");
}

// The real or imaginary part of the pole in the other plane ("the
// corresponding z-plane pole") is the mapped result, though the input's
// meaning holds the same words; the matching pole is a corresponding one.
TEST(ControlAsk, APartOfThePoleInTheOtherPlaneIsTheMappedResult) {
    const Answered cases[] = {
        {"A pole at -2 + 3j rad/s, sampled every 100 ms: real part of the corresponding z-plane pole?", "SOLVED",
         "ctrl_s_to_z_pole", "z_re", R"({"s_re":-2.0,"s_im":3.0,"T":0.1})"},
        {"The pole at -1 + 4j, sampled every 0.05 s: imaginary part of the matching z-plane pole?", "SOLVED",
         "ctrl_s_to_z_pole", "z_im", R"({"s_re":-1.0,"s_im":4.0,"T":0.05})"},
        // Where it must not fire: the part of the pole given, in its own
        // plane, is still the input asked.
        {"s-plane pole -2 + 3j, T = 0.1 s: real part of the s-plane pole?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, APlantsTimesAndModelNameAreNoControllerResults) {
    // The dead time and time constant of the plant, and the words of the
    // model name FOPDT, name no integral or derivative time of the tuning
    // rule; a controller type asked "for a plant with ..." is asked as a
    // result is; a step test is the experiment, no stability test.
    const Answered cases[] = {
        // Closing keywords ask as a colon's do: the SIMC PI leads with its gain.
        {"FOPDT K=1.5 tau=8 theta=2, SIMC PI", "SOLVED", "ctrl_simc_pi", "Kp", R"({"K":1.5,"tau":8.0,"theta":2.0})"},
        {"FOPDT model K = 2, tau = 10, theta = 3: Cohen-Coon PI", "SOLVED", "ctrl_cohen_coon", "null",
         R"({"K":2.0,"tau":10.0,"theta":3.0,"controller":"PI"})"},
        {"Cohen-Coon PI for a plant with gain 1.2, time constant 5 s and dead time 1 s", "SOLVED", "ctrl_cohen_coon",
         "null", R"({"K":1.2,"tau":5.0,"theta":1.0,"controller":"PI"})"},
        {"step test gave 28.3% at 4 s and 63.2% at 10 s, output change 5 for an input step of 2: FOPDT fit", "SOLVED",
         "ctrl_fopdt_smith", "", R"({"t28":4.0,"t63":10.0,"dy":5.0,"du":2.0})"},
        {"a bump test: 28.3% of the change at 2 s, 63.2% at 5 s, the output moved 3 for a step of 1; fit K, tau and "
         "theta",
         "SOLVED", "ctrl_fopdt_smith", "", R"({"t28":2.0,"t63":5.0,"dy":3.0,"du":1.0})"},
        // The controller's times are still asked by their own words.
        {"Cohen-Coon PID for K = 2, tau = 10 s, theta = 2 s: derivative time", "SOLVED", "ctrl_cohen_coon", "Td",
         R"({"K":2.0,"tau":10.0,"theta":2.0,"controller":"PID"})"},
        {"Cohen-Coon PID for a plant with gain 2, time constant 10 s and dead time 2 s: derivative time", "SOLVED",
         "ctrl_cohen_coon", "Td", R"({"K":2.0,"tau":10.0,"theta":2.0,"controller":"PID"})"},
        {"FOPDT K=1.5 tau=8 theta=2: step response at t = 5 s", "SOLVED", "ctrl_fopdt_step", "y",
         R"({"K":1.5,"tau":8.0,"theta":2.0,"t":5.0})"},
        // A plant's gain asked without a controller type is no tuned gain.
        {"what is the gain of the plant with Ku = 10 and Pu = 4 s?", "NEEDS_INPUT", "", "", ""},
        // Another test than a step test still names its capability.
        {"Routh test of s^3 + 2s^2 + 3s + 1", "SOLVED", "ctrl_routh_hurwitz", "", ""},
    };
    expect_answers(cases);
    // The model name FOPDT, which the Cohen-Coon rule's name spells, does
    // not make that rule answer a question that names SIMC.
    const Value simc = ask("FOPDT K=1.5 tau=8 theta=2, SIMC PI: integral time?");
    EXPECT_NE(text(simc, "capability"), "ctrl_cohen_coon") << text(simc, "message");
}

TEST(ControlAsk, AMethodCalledByNameIsNotAnsweredByAnotherMethodsTable) {
    // "tau" and "theta" of a lag are the time constant and dead time of the
    // reaction curve, which names them T and L.
    const Answered read[] = {
        {"Ziegler-Nichols PID for a FOPDT process K = 2, tau = 10 s, theta = 2 s: Kp?", "SOLVED", "ctrl_zn_reaction",
         "Kp", R"({"K":2.0,"L":2.0,"T":10.0,"controller":"PID"})"},
        {"FOPDT K=2 tau=10 theta=2, ZN PID Kp?", "SOLVED", "ctrl_zn_reaction", "Kp",
         R"({"K":2.0,"L":2.0,"T":10.0,"controller":"PID"})"},
        {"ZN open-loop PI rule, process gain 1.5, \u03c4 = 20 s, \u03b8 = 3 s: Ki?", "SOLVED", "ctrl_zn_reaction", "Ki",
         R"({"K":1.5,"L":3.0,"T":20.0,"controller":"PI"})"},
        // Another method named keeps its own table; one that takes the
        // letters as its own inputs keeps them.
        {"Cohen-Coon PID for K = 2, tau = 10 s, theta = 2 s: Kp?", "SOLVED", "ctrl_cohen_coon", "Kp",
         R"({"K":2.0,"tau":10.0,"theta":2.0,"controller":"PID"})"},
        {"SIMC PI with K = 2, tau = 10, theta = 2, tau_c = 2: Kp?", "SOLVED", "ctrl_simc_pi", "Kp",
         R"({"K":2.0,"tau":10.0,"theta":2.0,"tau_c":2.0})"},
        {"Pade approximation of a dead time theta = 0.5 s, order 1: denominator", "SOLVED", "ctrl_pade", "den",
         R"({"theta":0.5,"n":1})"},
    };
    expect_answers(read);
    // The method named lacks a value or leaves one unread: it says so, and
    // the other named method whose inputs fit (SIMC's tau_c, Cohen-Coon's
    // table) gives no numbers.
    const Answered called[] = {
        {"Ziegler-Nichols PI for K = 2, tau = 10 s, theta = 2 s, tau_c = 3 s: Kp?", "NEEDS_INPUT", "ctrl_zn_reaction",
         "", ""},
        {"Using the Ziegler-Nichols table, PI settings for gain 2, tau 10 s and theta 2 s plus a closed-loop time "
         "constant tau_c = 4 s",
         "NEEDS_INPUT", "ctrl_zn_reaction", "", ""},
        {"Cohen-Coon PID from the ultimate gain Ku = 8 and period Pu = 2 s: Kp?", "NEEDS_INPUT", "", "", ""},
        // A piece of the method's name said ("Kalman" of Kalman-Bucy) calls
        // that method: it still answers.
        {"Kalman gain with A = [0 1; 0 0], C = [1 0], W = I, V = 1, continuous time", "SOLVED", "ctrl_kalman_bucy", "L",
         ""},
    };
    expect_answers(called);
}

TEST(ControlAsk, CapitalsOfTheCapabilitysOwnMatricesInAFormulaAreNoWord) {
    // "A - BK" and "A - LC" multiply the capability's own matrices; a
    // letter that is none of its symbols ("BF") keeps the word foreign.
    const Answered cases[] = {
        {"Compute the state-feedback gain K that gives A - BK the characteristic polynomial s^2 + 9s + 40, where "
         "A = [0 1; 2 -1] and B = [0; 1].",
         "SOLVED", "ctrl_ackermann", "K", R"({"A":[[0.0,1.0],[2.0,-1.0]],"B":[0.0,1.0],"alpha":[1.0,9.0,40.0]})"},
        {"Choose K such that (A - BK) has the characteristic polynomial s^2 + 4s + 4 for A = [0 1; 1 0], B = [0; 1].",
         "SOLVED", "ctrl_ackermann", "K", ""},
        {"Desired characteristic polynomial of A-BK: s^2 + 6s + 25. A = [0 1; -3 -2], B = [0; 1]. Find K.", "SOLVED",
         "ctrl_ackermann", "K", ""},
        {"Find the observer gain L so that A - LC has the characteristic polynomial s^2 + 20s + 100, with A = [0 1; "
         "-2 -3] and C = [1 0].",
         "SOLVED", "ctrl_observer_gain", "L", ""},
        {"Find the gain K that gives A - BF the characteristic polynomial s^2 + 5s + 6 with A = [0 1; 0 0], B = [0; "
         "1].",
         "NEEDS_INPUT", "ctrl_ackermann", "", ""},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[1].question), "K"), "[5.0,4.0]");
    EXPECT_EQ(answer_value(ask(cases[2].question), "K"), "[22.0,4.0]");
}

TEST(ControlAsk, AnAcronymOfTheCapabilitysNameSaysItsHeadlineResult) {
    // "LQR" names the optimal gain: its qualifier need not be said. Without
    // the acronym a state-feedback gain is not yet the optimal one.
    const Answered cases[] = {
        {"Hello, for the cart model we have A = [0 1; 0 -0.4] and B = [0; 1.5]. I am weighting the states with Q = "
         "diag(10, 1) and the input with R = 0.2. Could you compute the continuous-time LQR state-feedback gain?",
         "SOLVED", "ctrl_lqr", "K", R"({"A":[[0.0,1.0],[0.0,-0.4]],"B":[0.0,1.5],"Q":[[10.0,0.0],[0.0,1.0]],"R":0.2})"},
        {"LQR gain K for A = [0 1; -1 -1], B = [0; 1], Q = diag(1, 1), R = 0.5?", "SOLVED", "ctrl_lqr", "K", ""},
        {"Find the LQR state-feedback gain for A = [0 1; 0 0], B = [0; 1], Q = eye(2), R = 2.", "SOLVED", "ctrl_lqr",
         "K", ""},
        {"What is the state-feedback gain for A = [0 1; 0 0], B = [0; 1], Q = I, R = 1?", "NEEDS_INPUT", "ctrl_lqr",
         "K", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ALevelASignalIsBroughtToIsNoZeroOfATransferFunction) {
    const Answered cases[] = {
        {"For discrete system A = [1 0.2; 0 1], B = [0.02; 0.2], how I can calculate the deadbeat gain K for bring "
         "the state to zero?",
         "SOLVED", "ctrl_deadbeat_gain", "K", ""},
        {"deadbeat gain that drives the state to zero in two steps for A = [1 1; 0 1], B = [0; 1]", "SOLVED",
         "ctrl_deadbeat_gain", "K", ""},
        {"Find K so that x[k] goes to zero in the fewest steps, A = [0 1; -0.5 1], B = [0; 1], deadbeat", "SOLVED",
         "ctrl_deadbeat_gain", "K", ""},
        // A zero asked of the gain is still no word of it.
        {"what is the zero of the deadbeat gain for A = [1 1; 0 1], B = [0; 1]?", "NEEDS_INPUT", "ctrl_deadbeat_gain",
         "", ""},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[0].question), "K"), "[25.0,7.5]");
}

TEST(ControlAsk, ASubjectAfterTheAskedWordsEndsThem) {
    // "how much maximum phase it is giving" asks the maximum phase, not "it".
    const Answered cases[] = {
        {"The lead compensator (s+3)/(s+24), how much maximum phase it is giving, in degree?", "SOLVED",
         "ctrl_lead_max_phase", "phi_max_deg", R"({"z":3.0,"p":24.0})"},
        {"For the lead network (s+2)/(s+20), how much phase lead it gives at most?", "SOLVED", "ctrl_lead_max_phase",
         "phi_max_deg", ""},
        {"zeta 0.5 wn 4: what peak time it has?", "SOLVED", "ctrl_peak_time", "Tp", ""},
        {"what percent overshoot they get with zeta = 0.3?", "SOLVED", "ctrl_percent_overshoot", "PO", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AControllerOnlyOfTheTestIsNoChoiceBesideTheOneAsked) {
    // "the P-only gain" is the test the ultimate values come from; the
    // controller asked is the other one written. Two choices both asked
    // still doubt.
    const Answered cases[] = {
        {"During commissioning the flow loop went into a steady oscillation when the P-only gain was at 3.6, and the "
         "period on the trend was 14 s. Could you work out the Ziegler-Nichols PI settings?",
         "SOLVED", "ctrl_zn_ultimate", "", R"({"Ku":3.6,"Pu":14.0,"controller":"PI"})"},
        {"Under P-only control the loop cycles at Ku = 4 with Pu = 10 s. Ziegler-Nichols PI tuning: what is Ti?",
         "SOLVED", "ctrl_zn_ultimate", "Ti", R"({"Ku":4.0,"Pu":10.0,"controller":"PI"})"},
        {"With P only control the loop oscillated at Ku = 5, Pu = 2 s; Ziegler-Nichols PID Kp?", "SOLVED",
         "ctrl_zn_ultimate", "Kp", R"({"Ku":5.0,"Pu":2.0,"controller":"PID"})"},
        {"Ziegler-Nichols P or PI settings for Ku = 4, Pu = 10 s?", "NEEDS_INPUT", "ctrl_zn_ultimate", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AYesOrNoQuestionInTheClauseAfterTheValues) {
    // The values first, then ", is ... ?": the clause asks the verdict. A
    // closing clause without "?" asks nothing yet.
    const Answered cases[] = {
        {"With A = [0 1; 4 0], B = [0; 1] and u = -Kx, K = [3 2], is the closed loop stable?", "SOLVED",
         "ctrl_state_feedback_poles", "stable", R"({"A":[[0.0,1.0],[4.0,0.0]],"B":[0.0,1.0],"K":[3.0,2.0]})"},
        {"Given K = [2 3], A = [0 1; -1 0] and B = [0; 1], is the closed-loop system stable?", "SOLVED",
         "ctrl_state_feedback_poles", "stable", ""},
        {"With plant 1/(s+1), Kp = 3 and Ki = 2, is the closed loop stable?", "SOLVED", "ctrl_pid_closed_loop",
         "stable", ""},
        {"With A = [0 1; 4 0], B = [0; 1] and K = [3 2], is the closed loop stable.", "NEEDS_INPUT",
         "ctrl_state_feedback_poles", "", ""},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[0].question), "stable"), "false");
    EXPECT_EQ(answer_value(ask(cases[1].question), "stable"), "true");
}

TEST(ControlAsk, ATuningMethodSaidByNameIsTheMethodAsked) {
    // A gain, a dead time and a time constant fit several tables; the one
    // the question names answers, wherever its name stands. Naming none
    // leaves the choice to the user.
    const Answered cases[] = {
        {"From the bump test I read off a process gain of 1.8, an apparent dead time of 12 s and an apparent time "
         "constant of 95 s. The boss wants classic Ziegler-Nichols PID numbers. What proportional gain should I "
         "enter?",
         "SOLVED", "ctrl_zn_reaction", "Kp", R"({"K":1.8,"L":12.0,"T":95.0,"controller":"PID"})"},
        {"gain 1.8, dead time 12 s, time constant 95 s, ziegler nichols PI: Kp?", "SOLVED", "ctrl_zn_reaction", "Kp",
         R"({"K":1.8,"L":12.0,"T":95.0,"controller":"PI"})"},
        {"gain 1.8, dead time 12 s, time constant 95 s, Cohen-Coon PI: Kp?", "SOLVED", "ctrl_cohen_coon", "Kp",
         R"({"K":1.8,"tau":95.0,"theta":12.0,"controller":"PI"})"},
        {"gain 1.8, dead time 12 s, time constant 95 s, PI: Kp?", "AMBIGUOUS", "ctrl_cohen_coon", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AMomentTheTimeIsCountedFromIsNoInput) {
    // The responses count their time from the step: a step that comes at
    // another moment than 0, or a time counted back from another moment,
    // stops the reading and is never a dead time or the time asked.
    const Answered stopped[] = {
        {"a unit step is applied at t = 2 s to 3/(4s+1); output at t = 6 s?", "NEEDS_INPUT", "", "", ""},
        {"K = 2, tau = 10 s, the step occurs at t = 5 s; y(15)?", "NEEDS_INPUT", "", "", ""},
        {"lag K = 2, tau = 10 s, step applied at 5 s: output at 15 s", "NEEDS_INPUT", "", "", ""},
        {"G(z) = 0.2/(z - 0.8), the input steps to 5 at k = 2. Output at k = 6?", "NEEDS_INPUT", "", "", ""},
        {"K = 3, tau = 6 s: output 1 s before t = 7 s", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(stopped);
    EXPECT_NE(text(ask(stopped[0].question), "message").find("the step comes at 2 s"), std::string::npos);
    // A step at t = 0 is the usual start, a time asked since the step needs
    // no step time, and a response named before "at" is asked at that time.
    const Answered answered[] = {
        {"what is the output 4 s after the step, applied at t = 1 s, for 2/(3s+1)?", "SOLVED", "", "y", ""},
        {"2/(3s+1) with a step at t = 1 s, output 4 s after the step", "SOLVED", "", "y", ""},
        {"a unit step is applied at t = 0 to 1/(s+1); output at t = 2 s", "SOLVED", "ctrl_step_response", "y",
         R"({"num":[1.0],"den":[1.0,1.0],"t":2.0,"A":1.0})"},
        {"FOPDT K = 1.5, tau = 6 s, theta = 2 s, unit step at t = 0: output at t = 8 s", "SOLVED", "ctrl_fopdt_step",
         "y", R"({"K":1.5,"tau":6.0,"theta":2.0,"t":8.0,"A":1.0})"},
        {"unit step response of 1/(s+1) at t = 2 s", "SOLVED", "ctrl_step_response", "y", ""},
        // The step's size between the step and its moment, and a sample
        // index as the moment.
        {"3/(s+3): the input steps by 2 at t = 0; output at t = 0.5 s?", "SOLVED", "ctrl_step_response", "y",
         R"({"num":[3.0],"den":[1.0,3.0],"t":0.5,"A":2.0})"},
        {"G(z) = 0.2/(z - 0.8), input steps to 5 at k = 0. Output at the third sample (k=3)?", "SOLVED",
         "ctrl_discrete_step", "y", R"({"numz":[0.2],"denz":[1.0,-0.8],"k":3.0,"A":5.0})"},
    };
    expect_answers(answered);
    for (const char* q : {answered[0].question, answered[1].question})
        EXPECT_EQ(answer_value(ask(q), "y"), answer_value(ask("2/(3s+1): output at t = 4 s"), "y")) << q;
}

TEST(ControlAsk, ALevelReachedIsNoBandStepSizeOrTime) {
    // "to reach 90 %" asks the time a level is reached, which no capability
    // here gives: the percent is no settling band, step size or time, and
    // the question stops rather than answer another quantity.
    const Answered stopped[] = {
        {"how long does 1/(5s+1) take to reach 90 % of its final value?", "NEEDS_INPUT", "", "", ""},
        {"how long does the exact step response of 4/(s^2+2s+4) take to reach 90 %?", "NEEDS_INPUT", "", "", ""},
        {"for 2/(4s+1), at what time does the step response reach 50 % of the final value?", "NEEDS_INPUT", "", "", ""},
        {"zeta = 0.5, wn = 2 rad/s: how long until the output reaches 98 %?", "NEEDS_INPUT", "", "", ""},
        {"zeta 0.5 wn 2 rad/s: time for the response to rise to 95 %", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(stopped);
    EXPECT_NE(text(ask(stopped[1].question), "message").find("reaches 90 %"), std::string::npos);
    // A band said with "within", an overshoot that reaches a size, and a
    // percent of a settling time's name keep their inputs.
    const Answered answered[] = {
        {"settling time within a 5 % band for zeta = 0.5, wn = 4 rad/s", "SOLVED", "ctrl_settling_time", "Ts",
         R"({"zeta":0.5,"wn":4.0,"band":0.05})"},
        {"20 % overshoot and a 2 % settling time of 4 s: desired poles", "SOLVED", "ctrl_specs_to_poles", "",
         R"({"OS":0.2,"Ts":4.0})"},
        {"the overshoot reaches 20 %: damping ratio?", "SOLVED", "ctrl_damping_from_overshoot", "zeta",
         R"({"OS":0.2})"},
    };
    expect_answers(answered);
    // A percent is never a time: the 5 % of "the 5 % settling time" is no
    // settling time of 0.05 s.
    const Value r = ask("with 16 % overshoot and wn = 3 rad/s, what is the 5 % settling time?");
    EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT");
    EXPECT_EQ(text(r, "inputs").find("\"Ts\""), std::string::npos) << text(r, "inputs");
}

TEST(ControlAsk, TheResponseAtInfinityIsItsFinalValue) {
    // y(t) as t goes to infinity and y(∞) ask where the response ends up:
    // no step size is a time, and a written transform keeps the theorem.
    const Answered cases[] = {
        {"y(t) for a unit step into 4/(s+4) when t goes to infinity", "SOLVED", "ctrl_dc_gain", "final_value",
         R"({"num":[4.0],"den":[1.0,4.0],"A":1.0})"},
        {"y(t) as t goes to infinity for a unit step into 4/(s+4)", "SOLVED", "ctrl_dc_gain", "final_value", ""},
        {"y(infinity) for a step of 2 into 3/(s+1)", "SOLVED", "ctrl_dc_gain", "final_value",
         R"({"num":[3.0],"den":[1.0,1.0],"A":2.0})"},
        {"Y(s) = 3(s+4)/(s(s+2)(s+6)). What's y(∞)?", "SOLVED", "ctrl_final_value_theorem", "", ""},
        {"y(t) at t = 2 s for a unit step into 4/(s+4)", "SOLVED", "ctrl_step_response", "y", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ADampedFrequencyIsNoNaturalFrequency) {
    // A frequency named damped is the poles' imaginary part: it goes on the
    // input of that name, never on a natural frequency.
    const Answered cases[] = {
        {"zeta 0.2 and a damped frequency of 3 Hz: peak time", "NEEDS_INPUT", "ctrl_peak_time", "Tp",
         R"({"zeta":0.2})"},
        {"zeta 0.2 and a natural frequency of 3 rad/s: peak time", "SOLVED", "ctrl_peak_time", "Tp",
         R"({"zeta":0.2,"wn":3.0})"},
        {"decay rate 1 and a damped frequency of 3 rad/s: damping ratio?", "SOLVED", "ctrl_second_order_from_poles",
         "zeta", R"({"sigma":1.0,"wd":3.0})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, TheAskedResultOnceItsCapabilityAndInputsAreRead) {
    // Each group: questions the rule lets through, then ones beside them that
    // must still stop because their words name two results or none.
    const Answered answered[] = {
        // "where's" is "where is": the zero or pole asked, never alpha.
        {"lead compensator for 35 degrees at 8 rad/s, where's its pole?", "SOLVED", "ctrl_lead_design", "pole", ""},
        {"lead comp for 50deg at 10rad/s, where's the zero (1/T)", "SOLVED", "ctrl_lead_design", "zero", ""},
        {"Where's the zero of a lead compensator giving 30 degrees at 4 rad/s?", "SOLVED", "ctrl_lead_design", "zero",
         ""},
        // After a request of its sentence, the first request leads.
        {"For L(s) = 8/(s(s+1)(s+4)), what's the phase margin, and where's the gain crossover?", "SOLVED",
         "ctrl_stability_margins", "pm_deg", ""},
        // A Greek letter with its subscript names the symbol its name spells.
        {"Compute ωd of the denominator s^2 + 4s + 20.", "SOLVED", "ctrl_second_order_params", "wd", ""},
        {"Compute ωn of the denominator s^2 + 4s + 20.", "SOLVED", "ctrl_second_order_params", "wn", ""},
        {"Compute the damped frequency ωd of 2s^2 + 8s + 40 = 0.", "SOLVED", "ctrl_second_order_params", "wd", ""},
        // Results named by one word ("part", "variance"), one of them by a
        // word the others lack.
        {"map s=-2+3j to z plane T=100ms imaginary part", "SOLVED", "ctrl_s_to_z_pole", "z_im", ""},
        {"map s=-2+3j to z plane T=100ms real part", "SOLVED", "ctrl_s_to_z_pole", "z_re", ""},
        {"scalar Kalman filter in steady state, a = 0.9, c = 1, q = 0.05, r = 0.4: prior variance?", "SOLVED",
         "ctrl_kalman_scalar_steady", "P_prior", ""},
        // An arithmetic verb after its subject is what the system does.
        {"A lag with K = 3 and tau = 0.5 s: how much phase does it add at 2 rad/s?", "SOLVED", "ctrl_first_order_freq",
         "phase_deg", ""},
        // After "does" the last word is the verb of the asked noun.
        {"G(z) = 0.2/(z - 0.8) after a unit step: what does the output read at k = 5?", "SOLVED", "ctrl_discrete_step",
         "y", ""},
        {"what does the DC gain read for G(s) = 2/(s+1)?", "SOLVED", "ctrl_dc_gain", "dc_gain", ""},
        // "discrete" is a form of the capability's "discretization".
        {"zoh discretization of 3/(s+2) with T = 0.1 s: numerator of the discrete tf?", "SOLVED", "ctrl_c2d_zoh",
         "numz", ""},
        {"numerator of the discrete transfer function of 2/(s+3) by Tustin with T = 0.05 s", "SOLVED", "ctrl_tustin",
         "numz", ""},
        // An operator of a stated equation, a unit or a name of two words
        // asks no arithmetic.
        {"dx/dt = -x + 2u with q = 1 and r = 0.5: LQR closed-loop pole?", "SOLVED", "ctrl_scalar_lqr", "pole", ""},
        {"Plant: dx/dt = a x + b u, a = 0.5, b = 1. Weights q = 1, r = 0.2. Required: LQR closed-loop pole.", "SOLVED",
         "ctrl_scalar_lqr", "pole", ""},
        {"One Kalman predict+update with a = 1, q = 0.5, r = 2: estimate 10 with variance 1, new reading 12. Updated "
         "estimate?",
         "SOLVED", "ctrl_kalman_scalar_step", "", ""},
    };
    expect_answers(answered);
    const Answered stopped[] = {
        {"Ziegler-Nichols PI with Ku = 4 and Pu = 2 s: what is Kp/Ki?", "NEEDS_INPUT", "ctrl_zn_ultimate", "", ""},
        {"Ziegler-Nichols PI with Ku = 4 and Pu = 2 s: what is Kp+Ki?", "NEEDS_INPUT", "ctrl_zn_ultimate", "", ""},
        // "part" and "variance" alone name two results each.
        {"s = -2 + 3j mapped to the z-plane with T = 0.1 s: which part?", "NEEDS_INPUT", "ctrl_s_to_z_pole", "", ""},
        {"scalar Kalman filter in steady state, a = 0.9, c = 1, q = 0.05, r = 0.4: error variance?", "NEEDS_INPUT",
         "ctrl_kalman_scalar_steady", "", ""},
        {"steady scalar Kalman filter with a = 1, c = 1, q = 0.1, r = 1: variance?", "NEEDS_INPUT",
         "ctrl_kalman_scalar_steady", "", ""},
        // Arithmetic asked on the results stays in doubt.
        {"Ziegler-Nichols PI with Ku = 4 and Pu = 2 s: add Kp and Ki", "NEEDS_INPUT", "ctrl_zn_ultimate", "", ""},
        {"Ziegler-Nichols PI with Ku = 4 and Pu = 2 s: what is Kp plus Ki?", "NEEDS_INPUT", "ctrl_zn_ultimate", "", ""},
    };
    expect_answers(stopped);
}

TEST(ControlAsk, ClosingWordsAfterACommaWithTheirBandAsk) {
    // Typed without "?", the few words after the last comma ask, and a
    // percent band in parentheses after them qualifies them.
    const Answered answered[] = {
        {"dominant pole pair -3 ± j3, settling time (2%)", "SOLVED", "ctrl_second_order_from_poles", "Ts", ""},
        {"poles at -3 ± j3, settling time (2 % band)", "SOLVED", "ctrl_second_order_from_poles", "Ts", ""},
        {"closed-loop poles -1 ± j2, settling time (2 percent)", "SOLVED", "ctrl_second_order_from_poles", "Ts", ""},
        // The pole pair's rule holds the 2 % band only; the system's own
        // wn and zeta take another band (3/(zeta wn) = 3/2 for 5 %).
        {"poles at -2 ± j4, settling time (5%)", "SOLVED", "ctrl_settling_time", "Ts",
         R"({"zeta":0.4472135954999579,"wn":4.47213595499958,"band":0.05})"},
    };
    expect_answers(answered);
    EXPECT_EQ(answer_value(ask(answered[3].question), "Ts"), "1.5");
    // A band that the result is not computed for, or one after words that
    // ask nothing, is no answer.
    const Answered stopped[] = {
        {"poles at -1.5 ± j5, peak time (5%)", "NEEDS_INPUT", "", "", ""},
        {"G(s) = 4/(s^2+2s+4), unity feedback (2%)", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(stopped);
}

TEST(ControlAsk, AWordOfATwinOnlyTheSharedTopicHoldsTellsTheTwinsApart) {
    // The departure and arrival angles share their topic, which names both:
    // the question's "departure" or "arrival" still says which is meant.
    const Answered answered[] = {
        {"departure angle 1/(s(s^2+4s+8))", "SOLVED", "ctrl_departure_angle", "departure_deg", ""},
        {"angle of departure for 1/(s(s^2+4s+8))", "SOLVED", "ctrl_departure_angle", "departure_deg", ""},
        {"arrival angle (s^2+2s+2)/(s(s+3))", "SOLVED", "ctrl_arrival_angle", "arrival_deg", ""},
        {"angle of arrival at the zero of (s^2+2s+5)/(s(s+4))", "SOLVED", "ctrl_arrival_angle", "arrival_deg", ""},
    };
    expect_answers(answered);
    // Saying neither leaves the choice to the user.
    const Answered stopped[] = {
        {"root locus angle for 1/(s(s^2+4s+8))", "AMBIGUOUS", "", "", ""},
    };
    expect_answers(stopped);
}

TEST(ControlAsk, AGainInTheFeedbackPathIsItsConstantTransferFunction) {
    const Answered answered[] = {
        {"Forward path G(s) = 3/(s(s+1)), a plain gain of 2 in the feedback path, negative feedback. What's the "
         "closed-loop denominator?",
         "SOLVED", "ctrl_feedback_connection", "den",
         R"({"num_g":[3.0],"den_g":[1.0,1.0,0.0],"num_h":[2.0],"den_h":[1.0],"sign":"negative"})"},
        {"G(s) = 5/(s+2) with a gain of 0.5 in the feedback loop: closed-loop numerator?", "SOLVED",
         "ctrl_feedback_connection", "num", R"({"num_g":[5.0],"den_g":[1.0,2.0],"num_h":[0.5],"den_h":[1.0]})"},
        {"closed-loop denominator of G(s) = 1/(s(s+3)) with feedback gain of 4", "SOLVED", "ctrl_feedback_connection",
         "den", R"({"num_g":[1.0],"den_g":[1.0,3.0,0.0],"num_h":[4.0],"den_h":[1.0]})"},
    };
    expect_answers(answered);
    // A gain said of the forward path is no feedback gain, and is left
    // unread rather than dropped.
    const Answered stopped[] = {
        {"G(s) = 3/(s(s+1)) with a gain of 2 in the forward path and unity feedback: closed-loop denominator?",
         "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(stopped);
}

TEST(ControlAsk, ARemarkAfterTheQuestionAsksNothing) {
    // A doubt, a claim of a source, a purpose or a signature after the
    // question has been asked leaves the asked result and the meaning as
    // the question says them ("not sure" negates nothing asked).
    const Answered remarks[] = {
        {"Find the poles of G(s) = 5/(s^2 + 2s + 5). I am not sure they are complex.", "SOLVED", "ctrl_poles_zeros",
         "poles", ""},
        {"How many encirclements does the Nyquist plot of 2/((s+1)(s+2)) make? I am not sure about the direction.",
         "SOLVED", "ctrl_nyquist", "N", ""},
        {"What is the overshoot? I am not sure. The damping ratio is 0.3.", "SOLVED", "ctrl_percent_overshoot", "PO",
         ""},
        {"What's the settling time for zeta = 0.5 and wn = 4? Cheers, Tom", "SOLVED", "ctrl_settling_time", "Ts", ""},
    };
    expect_answers(remarks);
    // A sentence that says a choice, a method by its name or the loop meant,
    // or that adds to what is asked, is no remark: its words still count.
    const Answered kept[] = {
        {"What is the closed-loop transfer function of G(s) = 2/(s+1) with H(s) = 1/(s+3)? The book says positive "
         "feedback.",
         "SOLVED", "ctrl_feedback_connection", "num",
         R"({"num_g":[2.0],"den_g":[1.0,1.0],"num_h":[1.0],"den_h":[1.0,3.0],"sign":"positive"})"},
        {"What is the steady-state error of G(s) = 5/(s(s+1))? My teacher says a ramp input.", "SOLVED",
         "ctrl_error_constants", "ess", R"({"num":[5.0],"den":[1.0,1.0,0.0],"input":"ramp"})"},
        {"Find the discrete equivalent of 1/(s+2) with T = 0.1 s. The lecturer said use Tustin.", "SOLVED",
         "ctrl_tustin", "", ""},
        {"What is the open-loop DC gain of G(s) = 6/(s^2 + 5s + 6)? I suspect the closed loop is meant.", "NEEDS_INPUT",
         "", "", ""},
        {"What's the DC gain of 3/(s+2)? Thanks, and the bandwidth too.", "SOLVED", "ctrl_bandwidth", "", ""},
        {"What margin does L(s) = 8/(s(s+1)(s+4)) have? I think the phase one.", "SOLVED", "ctrl_stability_margins",
         "pm_deg", ""},
    };
    expect_answers(kept);
}

TEST(ControlAsk, AVerdictAskedByItsVerbOrItsOpposite) {
    // "stabilise" or "stabilize" asks whether the loop is stable; "unstable" and
    // "unobservable" said of the system ask the same verdict. "state
    // feedback" is a noun, no request to state something.
    const Answered verdicts[] = {
        {"Does a PI with Kp = 1 and Ki = 0.5 stabilise 1/(s+1)?", "SOLVED", "ctrl_pid_closed_loop", "stable", ""},
        {"Does state feedback K = [4 3] stabilise A = [0 1; 2 0], B = [0; 1]?", "SOLVED", "ctrl_state_feedback_poles",
         "stable", ""},
        // The spelling in -ize is the verb too, never "stability".
        {"Does u = -Kx with K = [5 2] stabilize A = [0 1; 3 0], B = [0; 1]?", "SOLVED", "ctrl_state_feedback_poles",
         "stable", ""},
        {"does a PI controller with Kp=2 Ki=1 stabilize G = 1/(s-1)?", "SOLVED", "ctrl_pid_closed_loop", "stable", ""},
        {"Is z^2 - 1.5z + 0.7 unstable?", "SOLVED", "ctrl_jury_test", "stable", ""},
        {"Is the pair A = [0 1; 0 0], C = [1 0] unobservable?", "SOLVED", "ctrl_observability", "observable", ""},
    };
    expect_answers(verdicts);
    // An opposite after a determiner describes a thing and asks nothing.
    const Answered described[] = {
        {"Is the uncontrollable mode of A = [1 0; 0 2], B = [1; 0] stable?", "NEEDS_INPUT", "", "stable", ""},
        {"Does the unstable plant 1/(s-1) have any zeros?", "SOLVED", "ctrl_poles_zeros", "zeros", ""},
    };
    expect_answers(described);
}

TEST(ControlAsk, AVerdictByItsOppositeIsNoNumberOfAnotherCapability) {
    // A closed-loop verdict asked by its opposite, which the stable gain
    // range does not give: no result of the range (K_min, K_max, w_cross)
    // answers it, whatever words the sentence shares with their meanings;
    // the reader answers a verdict or stops.
    for (const char* q : {
             "Is the closed loop with L(s) = 10/(s(s+1)(s+5)) unstable?",
             "Is the closed-loop system with G(s) = 4/(s(s+2)(s+3)) unstable?",
             "Is the closed loop with L(s) = 3/((s+1)(s+2)(s+3)) unstable?",
             "Is the closed loop with open loop 50/(s(s+2)(s+5)) unstable?",
             "With L(s) = 8/(s(s+2)(s+4)), does the closed loop go unstable?",
             "Is the closed loop unstable for L = 10/(s^3+6s^2+5s)?",
         }) {
        const Value r = ask(q);
        if (text(r, "outcome") == "SOLVED") {
            EXPECT_EQ(text(r, "target"), "stable") << q;
        } else {
            EXPECT_NE(text(r, "capability"), "") << q;
            EXPECT_NE(text(r, "message"), "") << q;
        }
        EXPECT_NE(text(r, "target"), "w_cross") << q;
        EXPECT_NE(text(r, "target"), "K_max") << q;
    }
    // The opposite still asks the result whose words hold it (a class
    // "stable, marginally stable or unstable") or the verdict it negates,
    // and a gain asked with "unstable" after it is the gain.
    const Answered kept[] = {
        {"Is s^3 + 2s^2 + 3s + 10 unstable?", "SOLVED", "ctrl_pole_stability", "stability", ""},
        {"Is z^2 - 1.5z + 0.7 unstable?", "SOLVED", "ctrl_jury_test", "stable", ""},
        {"Is the pair A = [0 1; 0 0], C = [1 0] unobservable?", "SOLVED", "ctrl_observability", "observable", ""},
        {"For L(s) = 10/(s(s+1)(s+5)), what gain makes the closed loop unstable?", "SOLVED", "ctrl_stable_gain_range",
         "K_max", ""},
        {"range of K for which the closed loop with 10/(s(s+1)(s+5)) is unstable", "SOLVED", "ctrl_stable_gain_range",
         "K_max", ""},
    };
    expect_answers(kept);
}

TEST(ControlAsk, AResultAskedAfterAColonOfATuningOrConversion) {
    // A result named after the values' colon, by a noun phrase or by its
    // symbol, is the asked one, not the capability's headline (Kp, Ki).
    const Answered asked[] = {
        {"Ziegler-Nichols PID for Ku = 6 and Pu = 2 s: derivative time?", "SOLVED", "ctrl_zn_ultimate", "Td", ""},
        {"Ziegler-Nichols PI for Ku = 5, Pu = 3 s: Ki?", "SOLVED", "ctrl_zn_ultimate", "Ki", ""},
        {"Cohen-Coon PID for K = 2, tau = 5 s, theta = 1 s: integral time?", "SOLVED", "ctrl_cohen_coon", "Ti", ""},
        {"SIMC PI for K = 0.5, tau = 20 s, theta = 4 s: integral time?", "SOLVED", "ctrl_simc_pi", "Ti", ""},
        {"Convert Kp = 1.5, Ti = 2 min, Td = 30 s to parallel gains: Kd?", "SOLVED", "ctrl_pid_standard_to_parallel",
         "Kd", ""},
        {"Convert Kp = 2, Ti = 4 s, Td = 1 s to parallel form: derivative gain?", "SOLVED",
         "ctrl_pid_standard_to_parallel", "Kd", ""},
        {"parallel gains Kp = 6, Ki = 3, Kd = 3 to standard form: derivative time?", "SOLVED",
         "ctrl_pid_parallel_to_standard", "Td", ""},
        {"L(s) = 5/(s(s+1)(s+2)): gain crossover frequency?", "SOLVED", "ctrl_stability_margins", "w_gc", ""},
    };
    expect_answers(asked);
    // The minutes of Ti are converted to the seconds the conversion takes.
    const Value r = ask("Convert Kp = 1.5, Ti = 2 min, Td = 30 s to parallel gains: Kd?");
    EXPECT_EQ(text(r, "inputs"), R"({"Kp":1.5,"Ti":120.0,"Td":30.0})");
    // Without values the tuning rule cannot be told: the reader stops.
    EXPECT_NE(text(ask("ZN PID derivative time?"), "outcome"), "SOLVED");
}

TEST(ControlAsk, WordsOfTheSettingSayHowTheDataWereGot) {
    // The experiment, the instrument and the thing tested ("hammer test",
    // "scope", "chart recorder", "rig") and a machine part naming a signal
    // are no word another capability is asked by; a capability whose own
    // word it is keeps it.
    const Answered cases[] = {
        {"Hammer test on the antenna mast, peaks read off the scope: 14 mm on one cycle and 5.5 mm five cycles "
         "later. Logarithmic decrement per cycle?",
         "SOLVED", "ctrl_log_decrement", "delta", R"({"x1":14.0,"xn":5.5,"n":5})"},
        {"Ring-down test on the test rig: the first peak is 8 mm and the peak three cycles later is 2 mm. What is "
         "the logarithmic decrement?",
         "SOLVED", "ctrl_log_decrement", "delta", R"({"x1":8.0,"xn":2.0,"n":3})"},
        {"Chart recorder trace of the furnace loop: the step overshot by 20 %. What damping ratio does that give?",
         "SOLVED", "ctrl_damping_from_overshoot", "zeta", ""},
        {"Our lab rig has A = [0 1; -2 -3] and B = [0; 1]. Is it controllable?", "SOLVED", "ctrl_controllability",
         "controllable", ""},
        // The setting word is the capability's own, or the experiment that
        // records the asked response.
        {"Routh test for s^3 + 2s^2 + 3s + 10: stable?", "SOLVED", "ctrl_routh_hurwitz", "stable", ""},
        {"Jury test on z^2 - 0.5z + 0.3: is it stable?", "SOLVED", "ctrl_jury_test", "stable", ""},
        {"step test on G(s) = 4/(2s+1): output at t = 2 s?", "SOLVED", "ctrl_first_order_step", "y", ""},
        // A signal named by the machine part it belongs to ("the joint
        // angle") asks no angle of a root locus.
        {"A robot arm joint ends up with closed-loop poles at -2.5 +/- 6j. What percent overshoot will the joint "
         "angle show?",
         "SOLVED", "ctrl_second_order_from_poles", "PO", R"({"sigma":2.5,"wd":6.0})"},
        {"The pendulum angle loop has closed-loop poles at -1 ± 2j. Damping ratio?", "SOLVED",
         "ctrl_second_order_from_poles", "zeta", R"({"sigma":1.0,"wd":2.0})"},
        {"What is the angle of departure from the pole at -1+2j of G(s) = 1/(s(s^2+2s+5))?", "SOLVED",
         "ctrl_departure_angle", "departure_deg", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, HowFarAsksTheClauseOrTheCoordinateAcrossAnAxis) {
    // "How far does ... overshoot" asks what the clause after the auxiliary
    // names, never an angle its subject says; a distance from an axis asks
    // the coordinate across that axis.
    const Answered cases[] = {
        {"Camera gimbal: zeta = 0.5, wn = 12 rad/s. How far does the gimbal angle overshoot?", "SOLVED",
         "ctrl_percent_overshoot", "PO", R"({"zeta":0.5})"},
        {"zeta = 0.5, wn = 4 rad/s. How far does the shaft angle overshoot?", "SOLVED", "ctrl_percent_overshoot", "PO",
         R"({"zeta":0.5})"},
        {"zeta 0.3: how far does the pendulum angle overshoot the setpoint, in percent?", "SOLVED",
         "ctrl_percent_overshoot", "PO", R"({"zeta":0.3})"},
        {"How far from the real axis should the poles be for 10 % overshoot and 2 s settling?", "SOLVED",
         "ctrl_specs_to_poles", "wd", R"({"OS":0.1,"Ts":2.0})"},
        {"For 5 % overshoot and a 1 s settling time (2 % band), how far from the imaginary axis must the "
         "closed-loop poles sit?",
         "SOLVED", "ctrl_specs_to_poles", "sigma", R"({"OS":0.05,"Ts":1.0})"},
        {"I want 15 % overshoot and 3 s settling. What distance from the real axis do the dominant poles need?",
         "SOLVED", "ctrl_specs_to_poles", "wd", R"({"OS":0.15,"Ts":3.0})"},
        {"Sampled at 10 Hz, the s-plane pole -1 + 2j maps into the z-plane. How far from the real axis does it "
         "land?",
         "SOLVED", "ctrl_s_to_z_pole", "z_im", ""},
        // A pole angle asked in its own words stays the angle.
        {"zeta = 0.5: what angle do the poles make with the negative real axis?", "SOLVED", "ctrl_percent_overshoot",
         "pole_angle_deg", R"({"zeta":0.5})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ACheckAgainstABoundThenItsValueAnswersTheValue) {
    // "Is X above N? What is it?": the bound is no input, and the second
    // question, of the quantity checked, is the one answered.
    const Answered cases[] = {
        {"L(s) = 4/(s(s+2)(s+3)). Is the gain margin above 6 dB? What is it in dB?", "SOLVED", "ctrl_stability_margins",
         "gm_db", R"({"num":[4.0],"den":[1.0,5.0,6.0,0.0]})"},
        {"Is the phase margin of 10/(s(s+1)(s+5)) more than 30 degrees? What is it?", "SOLVED",
         "ctrl_stability_margins", "pm_deg", R"({"num":[10.0],"den":[1.0,6.0,5.0,0.0]})"},
        {"Does G(s) = 5/(s(s+1)(s+4)) have a gain margin of at least 2? What is the gain margin?", "SOLVED",
         "ctrl_stability_margins", "gm", R"({"num":[5.0],"den":[1.0,5.0,4.0,0.0]})"},
        // The bound in rad/s is no frequency to evaluate the response at.
        {"G(s) = 2/(s+1)^3: is the bandwidth above 1 rad/s? What is it?", "SOLVED", "ctrl_bandwidth", "wb",
         R"({"num":[2.0],"den":[1.0,3.0,3.0,1.0]})"},
        {"zeta = 0.6 and wn = 5 rad/s. Is the overshoot under 10 %? What is it?", "SOLVED", "ctrl_percent_overshoot",
         "PO", R"({"zeta":0.6})"},
        {"For 1/(s^2 + 2s + 5), is the damping ratio above 0.5? If not, what is it?", "SOLVED",
         "ctrl_second_order_params", "zeta", ""},
        // Two bounds, a range, are left as written: no value is answered.
        {"G(s) = 10/(s(s+1)(s+5)). Is the phase margin between 30 and 60 degrees? What is it?", "NEEDS_INPUT", "", "",
         ""},
        // A value asked at a frequency keeps that frequency.
        {"G(s) = 2/(s+1)^3: what is the magnitude at 1 rad/s?", "SOLVED", "ctrl_bode_point", "magnitude",
         R"({"num":[2.0],"den":[1.0,3.0,3.0,1.0],"w":1.0})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AQuantityNamedBeforeAColonIsTheItAskedAfterIt) {
    // "Gain margin: what is it?": the quantity named alone before a colon or
    // a dash is what "it" asks, never the capability's headline.
    const Answered cases[] = {
        {"Gain margin: what is it in dB for L(s) = 4/(s(s+2)(s+3))?", "SOLVED", "ctrl_stability_margins", "gm_db",
         R"({"num":[4.0],"den":[1.0,5.0,6.0,0.0]})"},
        {"L(s) = 4/(s(s+2)(s+3)). Gain margin - what is it?", "SOLVED", "ctrl_stability_margins", "gm", ""},
        {"L(s) = 4/(s(s+2)(s+3)). Phase margin: what is it?", "SOLVED", "ctrl_stability_margins", "pm_deg", ""},
        {"zeta = 0.5, wn = 4 rad/s. Peak time: what is it?", "SOLVED", "ctrl_peak_time", "Tp",
         R"({"zeta":0.5,"wn":4.0})"},
        {"G(s) = 5/(s^2 + 2s + 5). Damping ratio \u2014 what is it?", "SOLVED", "ctrl_second_order_params", "zeta", ""},
        // A label of the question before the colon names no quantity: the
        // response asked at a time is still answered.
        {"Plant 2/(3s+1). Question: what is it at t = 2 s for a unit step?", "SOLVED", "ctrl_first_order_step", "",
         R"({"K":2.0,"tau":3.0,"t":2.0,"A":1.0})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, HowFastIsNoHeadlineOtherThanATime) {
    // "How quickly does it respond?" asks a time: a capability whose
    // headline is no time (a DC gain) does not answer it; one whose headline
    // is the time the clause names (a settling or rise time) does.
    const Answered refused[] = {
        {"A valve responds as 1/(0.5s+1). How quickly does it respond?", "NEEDS_INPUT", "", "", ""},
        {"The loop 4/(s+2): how fast is it?", "NEEDS_INPUT", "", "", ""},
        {"zeta = 0.5, wn = 4 rad/s. How soon does the output peak?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(refused);
    EXPECT_NE(text(ask(refused[0].question), "message").find("how long something takes"), std::string::npos);
    const Answered answered[] = {
        {"zeta = 0.5, wn = 4 rad/s. How fast does the response settle?", "SOLVED", "ctrl_true_settling_time", "",
         R"({"zeta":0.5,"wn":4.0})"},
        {"zeta = 0.5, wn = 4 rad/s. How quickly does it rise?", "SOLVED", "ctrl_rise_time_second", "",
         R"({"zeta":0.5,"wn":4.0})"},
        {"Sensor 1/(0.2s+1): how fast does it respond, what is its time constant?", "SOLVED", "ctrl_first_order_specs",
         "time_constant", R"({"K":1.0,"tau":0.2})"},
    };
    expect_answers(answered);
}

TEST(ControlAsk, AnExtremeAskedIsNoFinalValue) {
    // The largest or maximum value of a response is not the DC gain or the
    // final value a headline gives; an extreme a result names is answered.
    const Answered cases[] = {
        {"G(s) = 4/(s^2+2s+4). What is the largest value the step response reaches?", "NEEDS_INPUT", "", "", ""},
        {"G(s) = 10/(s^2+2s+10): maximum of the step response?", "NEEDS_INPUT", "", "", ""},
        {"What is the highest output of 2/(s+1) for a unit step?", "NEEDS_INPUT", "", "", ""},
        {"What is the maximum overshoot for zeta 0.5?", "SOLVED", "ctrl_percent_overshoot", "PO", R"({"zeta":0.5})"},
        {"max K for stability of 1/(s(s+1)(s+2))", "SOLVED", "ctrl_stable_gain_range", "K_max", ""},
        {"Find the peak sensitivity of L(s) = 2/(s(s+1))", "SOLVED", "ctrl_sensitivity_peak", "Ms", ""},
        // A headline that is an extreme itself answers another word of one.
        {"For L(s) = 2/((s+1)^2 (s+4)) with unity feedback, compute the maximum of the sensitivity function.", "SOLVED",
         "ctrl_sensitivity_peak", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, PiWrittenAsANumberIsNoController) {
    // "pi" or "π" where a number stands is the number: a question whose
    // only link to the field was that word is outside it.
    for (const char* q : {"Integrate x·sin(x) from 0 to π.", "Integrate sin(x) from 0 to pi.", "What is 2 pi times 50?",
                          "Evaluate cos(π/3) + 2."}) {
        const Value r = ask(q);
        EXPECT_EQ(text(r, "outcome"), "OUT_OF_SCOPE") << q << ": " << text(r, "message");
    }
    // The controller: "PI controller", "a PI", "PI settings".
    const Answered controller[] = {
        {"PI controller for the plant 2/(5s+1): place the closed-loop poles at zeta = 0.7 and wn = 1 rad/s. What "
         "Kp?",
         "SOLVED", "ctrl_pi_pole_placement", "Kp", ""},
        {"a PI for the first-order plant K = 1, tau = 4 s with closed-loop poles at zeta 0.8 and wn 2 rad/s: Ki?",
         "SOLVED", "ctrl_pi_pole_placement", "Ki", ""},
        {"Ziegler-Nichols ultimate gain Ku = 8 and Pu = 2 s, PI settings: Kp?", "SOLVED", "ctrl_zn_ultimate", "Kp",
         R"({"Ku":8.0,"Pu":2.0,"controller":"PI"})"},
    };
    expect_answers(controller);
}

TEST(ControlAsk, AClaimBesideACompleteReadingIsNoInput) {
    // A value the writer hoped for, expected, got or read in a source is a
    // claim to check: it is placed on no input and leaves nothing unread.
    const Answered claims[] = {
        {"I picked K = [6 5] for A = [0 1; 2 -1], B = [0; 1], hoping for s^2 + 6s + 8. Did I get it? What "
         "characteristic polynomial does u = -Kx actually give?",
         "SOLVED", "ctrl_state_feedback_poles", "char_poly",
         R"({"A":[[0.0,1.0],[2.0,-1.0]],"B":[0.0,1.0],"K":[6.0,5.0]})"},
        {"My textbook says the overshoot for zeta = 0.5 is 20 %. What percent overshoot do you get?", "SOLVED",
         "ctrl_percent_overshoot", "PO", R"({"zeta":0.5})"},
        {"For zeta = 0.6 and wn = 5 rad/s I get a peak time of 0.7 s. What should the peak time be?", "SOLVED",
         "ctrl_peak_time", "Tp", R"({"zeta":0.6,"wn":5.0})"},
        {"For A = [0 1; -6 -5] my notes say the eigenvalues are -1 and -6. What are the eigenvalues?", "SOLVED",
         "ctrl_ss_eigenvalues", "eigenvalues", R"({"A":[[0.0,1.0],[-6.0,-5.0]]})"},
        {"I get 0.45 for the damping ratio when the overshoot is 20 %. What should it be?", "SOLVED",
         "ctrl_damping_from_overshoot", "", R"({"OS":0.2})"},
        // A claimed verdict checked by "Correct?", "Right?", "Is that so?"
        // asks that verdict.
        {"For L(s) = 6(s + 1)/((s - 1)(s + 4)) I count one counter-clockwise encirclement of -1 and one open-loop "
         "pole in the right half plane, so I conclude the closed loop is stable. Correct?",
         "SOLVED", "ctrl_nyquist", "stable", ""},
        {"A = [0 1; 0 0], B = [1; 0]: I say the pair is controllable. Right?", "SOLVED", "ctrl_controllability",
         "controllable", ""},
        {"Jury test of z^2 - 1.2z + 0.5: my answer is that it is unstable. Is that so?", "SOLVED", "ctrl_jury_test",
         "stable", ""},
        // A value said only inside the claim is an input the question gives.
        {"I expect a damping ratio of 0.5 and wn = 4 rad/s; what peak time should I see?", "SOLVED", "ctrl_peak_time",
         "Tp", R"({"zeta":0.5,"wn":4.0})"},
        {"My textbook says the plant is 5/(s+2). What is its DC gain?", "SOLVED", "ctrl_dc_gain", "dc_gain",
         R"({"num":[5.0],"den":[1.0,2.0]})"},
    };
    expect_answers(claims);
    // The verdict is the loop's, not the writer's count of encirclements.
    EXPECT_EQ(answer_value(ask("A = [0 1; 0 0], B = [1; 0]: I say the pair is controllable. Right?"), "controllable"),
              "false");
}

TEST(ControlAsk, AnAttemptOfTheWriterOrAnotherPersonIsAClaim) {
    // "I calculated", "my classmate got", "my answer is", "... and got":
    // the values and equalities the attempt claims are no inputs.
    const Answered claims[] = {
        {"My classmate got a peak time of 0.5 s for zeta = 0.6 and wn = 5 rad/s. What is the peak time?", "SOLVED",
         "ctrl_peak_time", "Tp", R"({"zeta":0.6,"wn":5.0})"},
        {"My answer is 16.3 % for the overshoot with zeta = 0.5. What is the percent overshoot?", "SOLVED",
         "ctrl_percent_overshoot", "PO", R"({"zeta":0.5})"},
        {"I solved the Riccati equation for A = [0 1; 0 0], B = [0; 1], Q = eye(2), R = 1 and got K = [1 1.7]. What "
         "is the LQR gain K?",
         "SOLVED", "ctrl_lqr", "K", R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"Q":[[1.0,0.0],[0.0,1.0]],"R":1.0})"},
        {"G(s) = 10/(s(s+5)) in unity feedback: I got Kv = 2 and so ess = 0.5. What is the steady-state error to a "
         "unit ramp?",
         "SOLVED", "ctrl_error_constants", "ess", R"({"num":[10.0],"den":[1.0,5.0,0.0],"input":"ramp","A":1.0})"},
    };
    expect_answers(claims);
    // What the claimed result is of, or a condition a preposition brings
    // in, is an input: "the DC gain of G(s) = ...", "for a gain of 4", "for
    // a damping ratio of 0.5"; so is a model the writer derived "as" one.
    const Answered inputs[] = {
        {"I calculated the DC gain of G(s) = 5/(s+2) to be 3. What is the DC gain?", "SOLVED", "ctrl_dc_gain",
         "dc_gain", R"({"num":[5.0],"den":[1.0,2.0]})"},
        {"I got the closed-loop pole for a gain of 4 at -5 with G(s) = 1/(s+1). What is the closed loop pole?",
         "SOLVED", "ctrl_pid_closed_loop", "poles", R"({"num":[1.0],"den":[1.0,1.0],"Kp":4.0})"},
        {"My classmate found the overshoot for a damping ratio of 0.5 to be 20 %. What is the percent overshoot?",
         "SOLVED", "ctrl_percent_overshoot", "PO", R"({"zeta":0.5})"},
        {"I derived the plant as 10/(s(s+2)). What is the steady-state error to a unit ramp in unity feedback?",
         "SOLVED", "ctrl_error_constants", "ess", R"({"num":[10.0],"den":[1.0,2.0,0.0],"input":"ramp","A":1.0})"},
    };
    expect_answers(inputs);
}

TEST(ControlAsk, AClaimPutToTheCheckClaimsTheValuesAfterItsVerb) {
    // "Is it true that ...?", "Am I right that ...?" and another's claim a
    // later sentence checks ("Someone claimed ... Is that so?", "... told me
    // that ... Is that true?"): the values
    // after the clause's verb are claimed, those of its subject and of a
    // condition after "for" are inputs; a claim of what a quantity is asks
    // that quantity, and the follow-up "If not, what is it?" with it. The
    // values were computed apart (PO from the pole's damping, the roots of
    // the quartic, pi/(wn sqrt(1 - zeta^2))).
    const Answered claims[] = {
        {"Is it true that closed-loop poles at -2.4 ± j5.1 give roughly 10 % overshoot? What's the percent overshoot "
         "really?",
         "SOLVED", "ctrl_second_order_from_poles", "PO", R"({"sigma":2.4,"wd":5.1})"},
        {"Someone in the lab claimed the characteristic polynomial s^4 + 4s^3 + 9s^2 + 10s + 8 has its slowest poles "
         "at real part -1. Is that so? What is the largest real part of its roots?",
         "SOLVED", "ctrl_pole_stability", "max_real_part", R"({"den":[1.0,4.0,9.0,10.0,8.0]})"},
        {"Am I right that the parallel integral gain is Ki = 10 for a standard-form PID with Kp = 4, Ti = 2.5 s and "
         "Td = 0.2 s? If not, what is it?",
         "SOLVED", "ctrl_pid_standard_to_parallel", "Ki", R"({"Kp":4.0,"Ti":2.5,"Td":0.2})"},
        {"Is it true that the DC gain of 5/(s+2) is 3? If not, what is it?", "SOLVED", "ctrl_dc_gain", "dc_gain",
         R"({"num":[5.0],"den":[1.0,2.0]})"},
        {"Am I right that the time constant of 4/(2s + 1) is 4 s? If not, what is it?", "SOLVED",
         "ctrl_first_order_specs", "time_constant", R"({"K":4.0,"tau":2.0})"},
        {"My friend claimed that zeta = 0.3 gives a peak time of 1 s for wn = 4 rad/s. Is that so?", "SOLVED",
         "ctrl_peak_time", "Tp", R"({"zeta":0.3,"wn":4.0})"},
        {"Someone told me that zeta = 0.7 gives 5 % overshoot. Is that true? What is the actual overshoot?", "SOLVED",
         "ctrl_percent_overshoot", "PO", R"({"zeta":0.7})"},
        {"A colleague tells us that the DC gain of 5/(s+2) is 3. Is he right? What is it?", "SOLVED", "ctrl_dc_gain",
         "dc_gain", R"({"num":[5.0],"den":[1.0,2.0]})"},
        {"My friend claims the time constant of 4/(2s + 1) is 4 s. Is she right? If not, what is it?", "SOLVED",
         "ctrl_first_order_specs", "time_constant", R"({"K":4.0,"tau":2.0})"},
        // A system after the verb is what the claim is about; a claim no
        // sentence checks, or one with no value, is read as before.
        {"Someone claimed the plant is 10/(s(s+2)). What is the velocity error constant?", "SOLVED",
         "ctrl_error_constants", "K_static", R"({"num":[10.0],"den":[1.0,2.0,0.0],"input":"ramp"})"},
        {"My supervisor told me that the plant is 10/(s(s+2)). What is the velocity error constant?", "SOLVED",
         "ctrl_error_constants", "K_static", R"({"num":[10.0],"den":[1.0,2.0,0.0],"input":"ramp"})"},
        {"Is it true that the plant 5/(s+2) is stable?", "SOLVED", "", "stable", ""},
    };
    expect_answers(claims);
    EXPECT_EQ(answer_value(ask(claims[0].question), "PO"), "22.8002988453");
    EXPECT_EQ(answer_value(ask(claims[1].question), "max_real_part"), "-0.5");
    EXPECT_EQ(answer_value(ask(claims[2].question), "Ki"), "1.6");
    EXPECT_EQ(answer_value(ask(claims[3].question), "dc_gain"), "2.5");
    EXPECT_EQ(answer_value(ask(claims[4].question), "time_constant"), "2.0");
    EXPECT_EQ(answer_value(ask(claims[5].question), "Tp"), "0.823320985479");
    EXPECT_EQ(answer_value(ask(claims[6].question), "PO"), "4.59879102603");
    EXPECT_EQ(answer_value(ask(claims[7].question), "dc_gain"), "2.5");
    EXPECT_EQ(answer_value(ask(claims[8].question), "time_constant"), "2.0");
}

TEST(ControlAsk, ARequiredBoundBesideTheGivenSystemIsNoInput) {
    // A bound that a sentence of its own requires of the result is left
    // out: the result of the written system is answered, never the bound.
    const Answered bounds[] = {
        {"The closed loop needs a bandwidth of at least 5 rad/s. Ours is T(s) = 40/(s^2 + 7s + 40). What is its -3 "
         "dB bandwidth?",
         "SOLVED", "ctrl_bandwidth", "wb", R"({"num":[40.0],"den":[1.0,7.0,40.0]})"},
        {"Our guideline is a peak sensitivity of at most 2. The loop is L(s) = 1.2/(s(s + 1)(0.4s + 1)). What is "
         "M_s?",
         "SOLVED", "ctrl_sensitivity_peak", "Ms", R"({"num":[1.2],"den":[0.4,1.4,1.0,0.0]})"},
        {"Requirement: the steady-state error to a unit ramp must stay below 0.05. Unity-feedback loop with G(s) = "
         "30(s + 2)/(s(s + 3)(s + 8)). What is the ramp error we actually get?",
         "SOLVED", "ctrl_error_constants", "ess",
         R"({"num":[30.0,60.0],"den":[1.0,11.0,24.0,0.0],"input":"ramp","A":1.0})"},
    };
    expect_answers(bounds);
    // A bound that is the input of a design, or one said in the asking
    // sentence, is read as written.
    const Answered inputs[] = {
        {"The overshoot must stay below 10 %. What damping ratio is needed?", "SOLVED", "ctrl_damping_from_overshoot",
         "zeta", R"({"OS":0.1})"},
        {"The loop must settle within 2 s with an overshoot of no more than 5 %. Where should the dominant poles go?",
         "SOLVED", "ctrl_specs_to_poles", "wd", R"({"OS":0.05,"Ts":2.0})"},
    };
    expect_answers(inputs);
}

TEST(ControlAsk, TheValueAResponseSettlesToIsItsFinalValue) {
    // Where the output settles, and the value it settles to, is its final
    // value; a written output transform asks it of the theorem. "What gain
    // does it settle to" asks that gain.
    const Answered settled[] = {
        {"Put a 3 V step into 12/(s^2+7s+12). Where does the output settle?", "SOLVED", "ctrl_dc_gain", "final_value",
         R"({"num":[12.0],"den":[1.0,7.0,12.0],"A":3.0})"},
        {"Find the value y(t) settles to as t goes to infinity for Y(s) = (2s+10)/(s^3+4s^2+5s).", "SOLVED",
         "ctrl_final_value_theorem", "final_value", R"({"num":[2.0,10.0],"den":[1.0,4.0,5.0,0.0]})"},
        {"The output of my loop has Laplace transform Y(s) = 8(s + 1)/(s(s^2 + 5s + 4)). Where does y(t) end up as t "
         "goes to infinity?",
         "SOLVED", "ctrl_final_value_theorem", "final_value", ""},
        {"Y(s) = 12/(s(s^2+5s+4)). What value does y(t) approach as t goes to infinity?", "SOLVED",
         "ctrl_final_value_theorem", "", R"({"num":[12.0],"den":[1.0,5.0,4.0,0.0]})"},
        // Words for the long time watched go with "settle".
        {"Y(s) = 4/(s(s + 2)). Where does y(t) settle in the long run, roughly?", "SOLVED", "ctrl_final_value_theorem",
         "", R"({"num":[4.0],"den":[1.0,2.0,0.0]})"},
        {"Y(s) = 3(s+1)/(s(s+3)): where does the output settle in the end?", "SOLVED", "ctrl_final_value_theorem",
         "final_value", R"({"num":[3.0,3.0],"den":[1.0,3.0,0.0]})"},
        {"Where does the step response of G(s) = 5/(s+2) settle in the long run?", "SOLVED", "ctrl_dc_gain",
         "final_value", R"({"num":[5.0],"den":[1.0,2.0]})"},
        // Where it must not fire: settling to a band is no value.
        {"Y(s) = 4/(s(s + 2)). Where does y(t) settle in the long run to within 2 %?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(settled);
    // Settling to a band asks a time; a level it settled at is a value given.
    const Answered times[] = {
        {"How long does it take to settle to within 2 % for zeta = 0.5 and wn = 4 rad/s?", "SOLVED",
         "ctrl_settling_time", "Ts", ""},
        {"With zeta = 0.5 and wn = 4 rad/s, when does the response settle to 2 %?", "SOLVED", "ctrl_true_settling_time",
         "Ts", ""},
        // A transfer function written as a ratio of transforms is no
        // transform of the output: its step's final value is the DC gain's.
        {"Y(s)/U(s) = 4/(s+4): final value of the response to a unit step?", "SOLVED", "ctrl_dc_gain", "final_value",
         ""},
    };
    expect_answers(times);
    // A quantity named after "what" is what settles, at its limit.
    const Answered limits[] = {
        {"scalar Kalman filter x[k+1] = 0.95 x[k] + w, z = x + v, process noise variance 0.1, sensor noise variance "
         "0.5. What steady-state Kalman gain does it settle to?",
         "SOLVED", "ctrl_kalman_scalar_steady", "gain", R"({"a":0.95,"c":1.0,"q":0.1,"r":0.5})"},
        {"what gain does the scalar Kalman filter with a = 0.9, c = 1, q = 1, r = 2 settle to?", "SOLVED",
         "ctrl_kalman_scalar_steady", "gain", R"({"a":0.9,"c":1.0,"q":1.0,"r":2.0})"},
        {"What value does the step response of 5/(s+2) settle to?", "SOLVED", "ctrl_dc_gain", "final_value",
         R"({"num":[5.0],"den":[1.0,2.0]})"},
    };
    expect_answers(limits);
}

// The settled output of a step of a stated size, in everyday words: the
// size said as an amount put in ("feed it a steady 2 V", "raise the input by
// 3", "a 10 % step", "hold the input at 4"), the settled output as a level
// read in the long run ("once it settles", "after a long time",
// "eventually", "in the end", "and wait") or as how much it changes. The
// values are scipy's step responses scaled by the step and read at the end.
TEST(ControlAsk, TheOutputReadOnceAStepHasSettledIsItsFinalValue) {
    const AnswerCase settled[] = {
        {"My amplifier stage is 6/(s^2 + 4s + 3). If I apply 5 V and wait, what does the output read after it has "
         "settled?",
         "ctrl_dc_gain", "final_value", "10.0"},
        {"G(s) = (2s + 8)/(s^2 + 5s + 4). We raise the input by 3 and wait. What is the output after a long time?",
         "ctrl_dc_gain", "final_value", "6.0"},
        {"A heater modelled as 4/(10s + 1) gets a 10 % step in power. How much does the temperature change after a "
         "long time?",
         "ctrl_dc_gain", "final_value", "40.0"},
        {"The sensor's dynamics are (s + 3)/(s^2 + 4s + 6). A steady 1.5 V goes in; in the end, what does it read?",
         "ctrl_dc_gain", "final_value", "0.75"},
        {"Our servo amplifier behaves like 20/(s^2 + 6s + 8). If I put in a constant 0.4 V, what does the output show "
         "once everything has settled?",
         "ctrl_dc_gain", "final_value", "1.0"},
        {"G(s) = (s + 6)/(s^2 + 5s + 3). Hold the input at 4. What value does the output eventually reach?",
         "ctrl_dc_gain", "final_value", "8.0"},
        {"A 10 % step goes into 3/(5s + 1). How much does the output change once it settles?", "ctrl_dc_gain",
         "final_value", "30.0"},
        // The words for the long run may close the sentence before the
        // question; the answer's unit may close the question.
        {"Feed 2 V into 9/(s^2 + 4s + 9) and wait. What voltage does the output give, in volts?", "ctrl_dc_gain",
         "final_value", "2.0"},
        {"From pump speed (%) to level (cm) we fitted (0.6s + 1.8)/(s^2 + 2.2s + 0.9). If we open the valve by 5 % "
         "and wait, how much does the level change in cm?",
         "ctrl_dc_gain", "final_value", "10.0"},
        {"Built a small RC filter: 1/(0.01s + 1). If I feed it a steady 5 V, what voltage do I read once it settles?",
         "ctrl_dc_gain", "final_value", "5.0"},
        {"A steady 3 V goes into 4/(s^2 + 4s + 4). What does the output read when it levels off?", "ctrl_dc_gain",
         "final_value", "3.0"},
        {"Feed a constant 2 V into (s + 2)/(s^2 + 3s + 4). What does the output show once it has come to rest?",
         "ctrl_dc_gain", "final_value", "1.0"},
        // The function written inside the asking clause.
        {"What does the output of (s + 4)/(s^2 + 3s + 2) read once it settles, for a step of 3?", "ctrl_dc_gain",
         "final_value", "6.0"},
        {"What will the output of G(s) = 2/(s + 4) read once it has settled, if we apply 3 V?", "ctrl_dc_gain",
         "final_value", "1.5"},
        // The input moved by a bare amount is moved in its own units.
        {"If the input to 5/(s + 5) is raised by 2 units, how much does the output rise eventually?", "ctrl_dc_gain",
         "final_value", "2.0"},
        {"The input to 6/(s^2 + 5s + 6) is raised by 3. What is the final value of the response?", "ctrl_dc_gain",
         "final_value", "3.0"},
        {"The plant is (3s + 9)/(s^2 + 4s + 3). Hold the input at 2 and wait. Where does the output end up?",
         "ctrl_dc_gain", "final_value", "6.0"},
        // Sampled systems.
        {"H(z) = 0.4/(z - 0.6). If I apply 3 V and wait, what does the output read eventually?",
         "ctrl_discrete_dc_gain", "final_value", "3.0"},
        {"G(z) = (0.5z + 0.1)/(z^2 - 0.9z + 0.2). Raise the input by 2; where does the output end up?",
         "ctrl_discrete_dc_gain", "final_value", "4.0"},
    };
    expect_answers(settled);
    // Without the system the size of the step is all there is; a wait of a
    // stated time, an error, a level measured at the output and words of
    // everyday life ask no final value.
    const Answered others[] = {
        {"What does the output of my plant read once it settles after a step of 5 V?", "NEEDS_INPUT", "ctrl_dc_gain",
         "final_value", R"({"A":5.0})"},
        {"Apply 5 V to 10/(s + 2) and wait 0.3 s. What does the output read?", "OUT_OF_SCOPE", "", "", ""},
        {"G(s) = 5/(s^2 + 2s + 5). Once it settles, what is the steady-state error to a unit ramp?", "INVALID_INPUT",
         "ctrl_error_constants", "ess", ""},
        {"A steady 2 V output was measured after a step of 1 V into the plant. What is its DC gain?", "NEEDS_INPUT",
         "ctrl_identify_second_order", "", R"({"y_final":2.0,"A":1.0})"},
        // Another quantity asked in the long run keeps its words.
        {"Once it settles, how long did it take? G(s) = 4/(s^2+2s+4)", "SOLVED", "ctrl_settling_time", "Ts", ""},
        {"Eventually, what is the gain margin of L(s) = 10/(s(s+1)(s+5))?", "SOLVED", "ctrl_stability_margins", "gm",
         ""},
        // Around a closed loop, or for an input that is no step, the
        // function written does not settle where its step response does.
        {"With unity feedback around G(s) = 10/(s+2), what does the output read once it settles after a unit step?",
         "NEEDS_INPUT", "", "", ""},
        {"G(s) = 10/(s+2) in a unity feedback loop. Apply 2 V and wait. What does the output read?", "OUT_OF_SCOPE", "",
         "", ""},
        {"G(s) = 10/(s+2). What is the output once it settles if the input is a unit ramp?", "NEEDS_INPUT", "", "", ""},
        // A gain raised, or an input moved in another sentence, is no step.
        {"G(s) = 4/(s+2). The input is a step; we raise the gain by 2. What is the final value?", "NEEDS_INPUT",
         "ctrl_dc_gain", "final_value", R"({"num":[4.0],"den":[1.0,2.0]})"},
        {"I have a steady job; once the bill is settled, what is left of my pay?", "OUT_OF_SCOPE", "", "", ""},
        {"We settle the bill eventually. What does the restaurant charge?", "OUT_OF_SCOPE", "", "", ""},
    };
    expect_answers(others);
}

// An output written at a stated time among the values ("output at t =
// 0.2 s") is what is asked, also beside words of the final value; the
// values are K (1 - e^(-t/tau)) as scipy's step response gives them.
TEST(ControlAsk, AnOutputAtAStatedTimeLeadsOverTheFinalValue) {
    const AnswerCase cases[] = {
        {"steady-state value and time constant: first order K = 5, tau = 0.1 s, output at t = 0.2 s",
         "ctrl_first_order_step", "y", "4.32332358382"},
        {"final value and time constant: first-order lag with K = 2, tau = 3 s, output at t = 1.5 s",
         "ctrl_first_order_step", "y", "0.786938680575"},
        {"first order K = 4, tau = 2 s: output at t = 1 s and the steady-state value", "ctrl_first_order_step", "y",
         "1.57387736115"},
        {"first order K = 3, tau = 2: output at t = 4", "ctrl_first_order_step", "y", "2.59399415029"},
    };
    expect_answers(cases);
    // Without a time the final value is asked, and this capability cannot
    // give it without one.
    const Answered untimed[] = {
        {"first order K = 5, tau = 0.1 s: what is the steady-state value?", "NEEDS_INPUT", "ctrl_first_order_step", "",
         R"({"K":5.0,"tau":0.1})"},
    };
    expect_answers(untimed);
}

// A step response asked of a written transfer function at a time the
// question never states lacks that time whichever capability reads it; the
// one that takes the function as written asks for it, not the standard
// second-order one that reads its wn and zeta out of it.
TEST(ControlAsk, AStepResponseAtAnUnstatedTimeAsksTheTimeOfTheFunctionWritten) {
    const Answered cases[] = {
        {"For a report I need the unit-step response y(t) of 16/(s^2 + 5s + 16) at the time the reading was taken. "
         "What value is it?",
         "NEEDS_INPUT", "ctrl_step_response", "", R"({"num":[16.0],"den":[1.0,5.0,16.0],"A":1.0})"},
        {"I need y(t) of the step response of 9/(s^2 + 3s + 9) at the instant we logged it.", "NEEDS_INPUT",
         "ctrl_step_response", "y", R"({"num":[9.0],"den":[1.0,3.0,9.0]})"},
        {"Unit step into 25/(s^2 + 6s + 25): what is the output at the time of the photo?", "NEEDS_INPUT",
         "ctrl_step_response", "y", ""},
        // With its time stated it is answered.
        {"What is the unit-step response of 4/(s^2 + 2s + 4) at t = 1 s?", "SOLVED", "ctrl_step_response", "y",
         R"({"num":[4.0],"den":[1.0,2.0,4.0],"t":1.0,"A":1.0})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AllRootsInTheLeftHalfPlaneAsksTheVerdictOfStability) {
    // All poles on the left, with or without a verb, is the verdict of the
    // polynomial's stability, never a PID loop still lacking its plant.
    const Answered verdicts[] = {
        {"all poles in the LHP? den = s^3+2s^2+3s+10", "SOLVED", "ctrl_pole_stability", "stability",
         R"({"den":[1.0,2.0,3.0,10.0]})"},
        {"Are all poles in the left half plane? den = s^3 + s^2 + 2s + 8", "SOLVED", "ctrl_pole_stability", "stability",
         ""},
        {"The characteristic polynomial is s^3 + 3s^2 + 3s + 1. Are all its poles in the LHP?", "SOLVED",
         "ctrl_pole_stability", "stability", ""},
        {"Do all the roots of s^3 + 2s^2 + 4s + 1 have negative real parts?", "SOLVED", "", "stable", ""},
    };
    expect_answers(verdicts);
    // A count of the roots in the right half plane says no "all".
    const Answered counts[] = {
        {"How many roots of s^3 + s^2 + 2s + 8 are in the right half plane?", "SOLVED", "", "rhp_roots", ""},
    };
    expect_answers(counts);
}

TEST(ControlAsk, HowLongUntilItSettlesAsksTheSettlingTime) {
    // The verb after "until" or "before" says which time "how long" asks.
    const Answered times[] = {
        {"The closed-loop poles are at -1 ± j4. Roughly how long until the response settles?", "SOLVED",
         "ctrl_second_order_from_poles", "Ts", R"({"sigma":1.0,"wd":4.0})"},
        {"For zeta = 0.5 and wn = 4 rad/s, how long until it settles?", "SOLVED", "ctrl_settling_time", "Ts", ""},
        {"For zeta = 0.5 and wn = 4 rad/s, how long before the response reaches its peak?", "SOLVED", "ctrl_peak_time",
         "Tp", ""},
    };
    expect_answers(times);
}

TEST(ControlAsk, OfCloseReadingsTheOneHoldingTheAskedWordsAnswers) {
    // "gain crossover" holds the word "gain" of the transfer function's
    // gain; only the margins hold "crossover" too.
    const Answered cases[] = {
        {"G(s) = 10/(s(s+2)): where is the gain crossover?", "SOLVED", "ctrl_stability_margins", "w_gc", ""},
        {"L(s) = 5/(s(s+1)(s+3)): phase crossover frequency?", "SOLVED", "ctrl_stability_margins", "w_pc", ""},
        // The gain asked alone is still the transfer function's.
        {"L(s) = 5/(s(s+1)(s+3)): what is the gain of the transfer function?", "SOLVED", "ctrl_poles_zeros", "gain",
         ""},
    };
    expect_answers(cases);
    // |G(j w)| = 1 at w^2 = -2 + sqrt(104).
    EXPECT_EQ(answer_value(ask(cases[0].question), "w_gc"), "2.86322179148");
}

TEST(ControlAsk, AVerbAfterDoesItAsksWhatItAsksAfterTheResponse) {
    // "does it overshoot" asks as "does the response overshoot" does; the
    // verb "lag" is the phase, not the gain.
    const Answered cases[] = {
        {"zeta = 0.5, wn = 4 rad/s: how much does it overshoot?", "SOLVED", "ctrl_percent_overshoot", "PO",
         R"({"zeta":0.5})"},
        {"zeta = 0.4: by how much does it overshoot?", "SOLVED", "ctrl_percent_overshoot", "PO", ""},
        {"G(s) = 5/(s+2): what does it settle to for a unit step?", "SOLVED", "ctrl_dc_gain", "final_value", ""},
        {"G(s) = 4/(s^2 + 2s + 4): what does it settle to after a step of 3?", "SOLVED", "ctrl_dc_gain", "final_value",
         ""},
        {"A first-order lag K = 1, tau = 1 s at w = 2 rad/s: how much does it lag?", "SOLVED", "ctrl_first_order_freq",
         "phase_deg", ""},
        // A subject after the quantity still closes it.
        {"zeta 0.3, wn 2: how long does it take to settle?", "SOLVED", "ctrl_settling_time", "Ts", ""},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[4].question), "phase_deg"), "-63.4349488229");
}

TEST(ControlAsk, HowManyTimesThePlotGoesAroundMinusOneCountsItsEncirclements) {
    // The times the plot goes around -1 are its encirclements of -1, also
    // with an aside asking their direction; a count of times of no point is
    // left as written.
    const Answered counts[] = {
        {"G(s) = 1/((s+1)(s+2)(s+4)) has a gain of 100 in front of it. How many times does the Nyquist plot go "
         "around -1?",
         "SOLVED", "ctrl_nyquist", "N", R"({"num":[1.0],"den":[1.0,7.0,14.0,8.0],"K":100.0})"},
        {"The open loop (s+2)/((s-1)(s+5)) has a gain of 3 in front of it. How many times, and in which direction, "
         "does the Nyquist plot go around -1? Count clockwise as positive.",
         "SOLVED", "ctrl_nyquist", "N", R"({"num":[1.0,2.0],"den":[1.0,4.0,-5.0],"K":3.0})"},
        {"G(s) = 1/((s+1)(s+2)(s+4)) with K = 100. How many times does the Nyquist plot encircle the point -1?",
         "SOLVED", "ctrl_nyquist", "N", ""},
    };
    expect_answers(counts);
    EXPECT_EQ(answer_value(ask("The open loop (s+2)/((s-1)(s+5)) has a gain of 3 in front of it. How many times does "
                               "the Nyquist plot go around -1?"),
                           "N"),
              "-1");
}

// The point a Nyquist count is taken around ("the point -1", "the -1 point",
// "the critical point -1") is named, no value; a unity-feedback loop written
// whole runs at the loop gain 1. A gain letter with no value, a point
// "-1/K" and a loop gain the question only writes as K leave the count
// unanswered. The counts were computed from Z - P of 1 + K G.
TEST(ControlAsk, TheCriticalPointOfANyquistCountIsNoValue) {
    const Answered counts[] = {
        {"Consider the unity-feedback loop with G(s) = 80/((s + 1)(s + 2)(s + 3)). Using the Nyquist criterion, how "
         "many net clockwise encirclements of the point -1 are there?",
         "SOLVED", "ctrl_nyquist", "N", R"({"num":[80.0],"den":[1.0,6.0,11.0,6.0],"K":1.0})"},
        {"Nyquist plot of 20/((s+1)(s+2)(s+4)): count the encirclements of the -1 point.", "SOLVED", "ctrl_nyquist",
         "N", R"({"num":[20.0],"den":[1.0,7.0,14.0,8.0]})"},
        {"G(s) = 10/((s+1)^3): how many times does the Nyquist curve go around the critical point -1?", "SOLVED",
         "ctrl_nyquist", "N", ""},
        {"L(s) = 3(s + 1)/((s - 1)(s + 4)) with loop gain K = 2: net clockwise encirclements of the critical point -1 "
         "by the Nyquist plot?",
         "SOLVED", "ctrl_nyquist", "N", R"({"num":[3.0,3.0],"den":[1.0,3.0,-4.0],"K":2.0})"},
        {"How large can K get before K/((s+1)^3) has encirclements of the point -1?", "NEEDS_INPUT", "ctrl_nyquist", "",
         ""},
        {"Nyquist: encirclements of the point -1/K for G(s) = 1/((s+1)(s+2)(s+3))", "NEEDS_INPUT", "ctrl_nyquist", "",
         ""},
        {"For the loop K G(s) with G(s) = 80/((s + 1)(s + 2)(s + 3)) and unity feedback, how many clockwise "
         "encirclements of the point -1?",
         "NEEDS_INPUT", "ctrl_nyquist", "", ""},
    };
    expect_answers(counts);
    EXPECT_EQ(answer_value(ask(counts[0].question), "N"), "2");
    EXPECT_EQ(answer_value(ask(counts[1].question), "N"), "0");
    EXPECT_EQ(answer_value(ask(counts[2].question), "N"), "2");
    EXPECT_EQ(answer_value(ask(counts[3].question), "N"), "-1");
}

// A locus's test point named with a subscript or an underscore ("s₀",
// "s_0") where the question speaks of the locus's conditions, the
// criterion solved for the gain ("K = 1/|G(s₀)|"), and the "loop gain" the
// locus or a stability range gives. K = |D(s0)|/|N(s0)|, computed apart.
TEST(ControlAsk, ALocusTestPointWithASubscriptAndItsLoopGain) {
    const Answered cases[] = {
        {"G(s) = 1 / (s(s + 4)(s + 6)), test point s₀ = −1.2 + j2.1: gain K from the magnitude condition |K·G(s₀)| = 1",
         "SOLVED", "ctrl_locus_gain_at_point", "K",
         R"({"num":[1.0],"den":[1.0,10.0,24.0,0.0],"s_re":-1.2,"s_im":2.1})"},
        {"G(s) = 1/(s(s + 4)(s + 6)). Gain from the magnitude criterion, K = 1/|G(s₀)|, at s₀ = −2 + j3?", "SOLVED",
         "ctrl_locus_gain_at_point", "K", R"({"num":[1.0],"den":[1.0,10.0,24.0,0.0],"s_re":-2.0,"s_im":3.0})"},
        {"L(s) = (s + 2)/(s(s + 5)), s_0 = -3 + 4j: K from |K L(s_0)| = 1?", "SOLVED", "ctrl_locus_gain_at_point", "K",
         ""},
        {"G(s) = 1/(s(s+3)). K = 1/|G(s1)| at s1 = -1.5 + 2j?", "SOLVED", "ctrl_locus_gain_at_point", "K", ""},
        {"With open-loop poles at 0, -1 and -5 and no zeros, what loop gain is needed at the point s = -2 + 2j of the "
         "locus?",
         "SOLVED", "ctrl_locus_gain_at_point", "K", R"({"num":[1.0],"den":[1.0,6.0,5.0,0.0],"s_re":-2.0,"s_im":2.0})"},
        {"Poles at 0, -2 and -6: loop gain at the test point -1 + 2j?", "SOLVED", "ctrl_locus_gain_at_point", "K", ""},
        {"Largest loop gain for stability of 1/(s(s+2)(s+4))?", "SOLVED", "ctrl_stable_gain_range", "K_max", ""},
        // The value of a function at a named point is no locus gain, and a
        // real point is no test point.
        {"G(s) = 1/(s(s+3)), s₁ = -2: K = 1/|G(s₁)|?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(cases);
    const char* gains[] = {"44.352402697", "65.0", "5.42326144547", "6.25", "22.803508502", "26.9258240357"};
    for (std::size_t k = 0; k < std::size(gains); ++k)
        EXPECT_EQ(answer_value(ask(cases[k].question), "K"), gains[k]) << cases[k].question;
    EXPECT_EQ(answer_value(ask(cases[6].question), "K_max"), "48.0");
    EXPECT_NE(text(ask("What is G(s₀) for G(s) = (s+1)/(s+3) and s₀ = -2 + j?"), "capability"),
              "ctrl_locus_gain_at_point");
}

// Roots said one by one after their count ("two more poles, one at minus
// two and one at minus four"), with an integrator beside them, make the
// plant; what the writer ends up with is what the working gives, and where
// a response ends up is its final value.
TEST(ControlAsk, PolesSaidOneByOneAndWhatTheWriterEndsUpWith) {
    const Answered cases[] = {
        {"Open loop K·G(s) with an integrator and two more poles, one at minus two and one at minus four, no zeros. "
         "Up to what gain K does the closed loop stay stable?",
         "SOLVED", "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,6.0,8.0,0.0]})"},
        {"The plant has an integrator and two more poles, one at -2 and one at -4. Max gain K for stability?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,6.0,8.0,0.0]})"},
        {"Three poles, one at 0, one at -1 and one at -5, no zeros: breakaway points of the root locus?", "SOLVED",
         "ctrl_breakaway_points", "points", R"({"num":[1.0],"den":[1.0,6.0,5.0,0.0]})"},
        {"I want to close the loop around G(s) = 8/(s(s + 3)) with the sensor H(s) = 20/(s + 20) in the feedback "
         "path, negative feedback. What closed-loop denominator do I end up with?",
         "SOLVED", "ctrl_feedback_connection", "den", ""},
        {"Series connection of 2/(s+1) and 3/(s+4): what numerator do we end up with?", "SOLVED",
         "ctrl_series_connection", "num", ""},
        {"Where does the step response of 5/(s+2) end up?", "SOLVED", "ctrl_dc_gain", "final_value", ""},
        // A root with a unit is a corner frequency, no pole of this list.
        {"A filter with two poles, one at -2 and one at 10 rad/s: DC gain?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[0].question), "K_max"), "48.0");
    EXPECT_EQ(answer_value(ask(cases[3].question), "den"), "[1.0,23.0,60.0,160.0]");
    EXPECT_EQ(answer_value(ask(cases[4].question), "num"), "[6.0]");
    EXPECT_EQ(answer_value(ask(cases[5].question), "final_value"), "2.5");
}

// The gain "at which the closed loop becomes marginally stable" is the one
// for marginal stability, the upper end of the stable range; of an exam
// question in parts, the parts that ask a sketch or words are left out
// when another asks a result, unless they write the system, and the
// numbers of a list of steps go. K_max from Routh (11.5 · 28 = 322, 5 · 4 =
// 20) and the Kalman step, computed apart.
TEST(ControlAsk, TheGainOfMarginalStabilityAndTheComputedPartOfAnExamQuestion) {
    const Answered cases[] = {
        {"G(s) = K/(s(s+3.5)(s+8)). Find the gain K at which the closed loop becomes marginally stable.", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,11.5,28.0,0.0]})"},
        {"For 1/(s(s+1)(s+4)), what is the K for which the loop is marginally stable?", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,5.0,4.0,0.0]})"},
        {"Open-loop transfer function with a pole at the origin and two more poles at -2 and -5, no zeros. What gain "
         "K makes the closed loop marginally stable?",
         "SOLVED", "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,7.0,10.0,0.0]})"},
        {"For 1/(s(s+2)(s+6)), find the gain that makes the loop marginally stable.", "SOLVED",
         "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,8.0,12.0,0.0]})"},
        {"Exam Q3. Unity negative feedback, forward path G(s) = K/(s(s+3.5)(s+8)). (a) Sketch the root locus for K > "
         "0. (b) Find the gain K at which the closed loop becomes marginally stable. (c) Comment on the frequency of "
         "oscillation at that gain.",
         "SOLVED", "ctrl_stable_gain_range", "K_max", R"({"num":[1.0],"den":[1.0,11.5,28.0,0.0]})"},
        {"Problem 2: G(s) = 10/(s(s+2)). a) Draw the Bode plot. b) Find the phase margin. c) Discuss the robustness.",
         "SOLVED", "ctrl_stability_margins", "pm_deg", ""},
        {"Consider A = [0 1; -2 -3]. (i) Explain what the eigenvalues mean. (ii) Compute the eigenvalues of A.",
         "SOLVED", "ctrl_ss_eigenvalues", "eigenvalues", ""},
        // The part that writes the system stays; parts that only ask words
        // ask nothing to compute.
        {"(i) Sketch the root locus of G(s) = K/(s(s + 4)(s + 6)). (ii) Find the breakaway point on the real axis.",
         "SOLVED", "ctrl_breakaway_points", "points", R"({"num":[1.0],"den":[1.0,10.0,24.0,0.0]})"},
        {"G(s) = 5/(s+2). (a) Sketch the step response. (b) Describe its shape.", "NEEDS_INPUT", "", "", ""},
        // The numbers of a list of steps are no values.
        {"1) Scalar Kalman filter, model x[k+1] = a x[k] + w, z = x + v.\n2) Data: current estimate x = 2, variance "
         "P = 0.5, a = 0.9, process noise variance q = 0.1, measurement noise variance r = 0.4, new measurement z = "
         "2.6.\n3) Find the updated (posterior) estimate after one predict-and-update step.",
         "SOLVED", "ctrl_kalman_scalar_step", "x_post", R"({"x":2.0,"P":0.5,"a":0.9,"q":0.1,"r":0.4,"z":2.6})"},
        {"1) The plant is G(s) = 10/(s(s+2)). 2) The loop has unity feedback. 3) What is the phase margin?", "SOLVED",
         "ctrl_stability_margins", "pm_deg", ""},
        {"1) zeta = 0.5, wn = 4 rad/s. 2) Sketch the step response. 3) Find the peak time.", "SOLVED", "ctrl_peak_time",
         "Tp", R"({"zeta":0.5,"wn":4.0})"},
    };
    expect_answers(cases);
    const std::pair<std::size_t, const char*> values[] = {{0, "K_max=322.0"},
                                                          {1, "K_max=20.0"},
                                                          {2, "K_max=70.0"},
                                                          {3, "K_max=96.0"},
                                                          {4, "K_max=322.0"},
                                                          {5, "pm_deg=34.9348315211"},
                                                          {6, "eigenvalues=[-2.0,-1.0]"},
                                                          {7, "points=[-1.56949912596]"},
                                                          {9, "x_post=2.24640883978"},
                                                          {11, "Tp=0.906899682117"}};
    for (const auto& [at, output] : values) expect_output(ask(cases[at].question), output, cases[at].question);
}

// A statement the writer takes back ("... sorry: G(s) = ...", "Correction:
// ...", "Sorry, I meant ...") is left out, and the one said again is read;
// a "sorry" that writes no value takes nothing back.
TEST(ControlAsk, AStatementTakenBackIsNotRead) {
    const Answered cases[] = {
        {"A model with poles at minus two and minus five, no zeros, gain of three in zero-pole-gain form... sorry: "
         "G(s) = (6s^2 + 18s + 12)/(2s^3 + 10s^2 + 28s + 40). What is the zero-pole-gain constant k?",
         "SOLVED", "ctrl_poles_zeros", "gain", R"({"num":[6.0,18.0,12.0],"den":[2.0,10.0,28.0,40.0]})"},
        {"The damping ratio is 0.3. Correction: the damping ratio is 0.5. What is the percent overshoot?", "SOLVED",
         "ctrl_percent_overshoot", "PO", R"({"zeta":0.5})"},
        {"zeta = 0.2 and wn = 3. Sorry, I meant zeta = 0.4 and wn = 3 rad/s. Peak time?", "SOLVED", "ctrl_peak_time",
         "Tp", R"({"zeta":0.4,"wn":3.0})"},
        {"G(s) = 5/(s+2). Sorry, I'm new to this: what is the DC gain?", "SOLVED", "ctrl_dc_gain", "dc_gain",
         R"({"num":[5.0],"den":[1.0,2.0]})"},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[0].question), "gain"), "3.0");
    EXPECT_EQ(answer_value(ask(cases[2].question), "Tp"), "1.14258620141");
}

// Two neighbouring letters typed in each other's place ("stabel", "sytem",
// "overhsoot") are the vocabulary word the swap makes, in the search for
// the capability and in its reading alike.
TEST(ControlAsk, TwoSwappedLettersAreATypingError) {
    const Answered cases[] = {
        {"is it stabel or not? caracteristic poly s^3+2s^2+4s+8", "SOLVED", "ctrl_pole_stability", "stability",
         R"({"den":[1.0,2.0,4.0,8.0]})"},
        {"is s^3 + 6s^2 + 11s + 6 stabel?", "SOLVED", "ctrl_pole_stability", "stability", ""},
        {"Is the sytem with characteristic polynomial s^3 + s^2 + 2s + 8 stable?", "SOLVED", "ctrl_pole_stability",
         "stability", ""},
        {"percent overhsoot for zeta = 0.5?", "SOLVED", "ctrl_percent_overshoot", "PO", R"({"zeta":0.5})"},
    };
    expect_answers(cases);
    EXPECT_EQ(answer_value(ask(cases[0].question), "stability"), R"("marginally stable")");
    EXPECT_EQ(answer_value(ask(cases[1].question), "stability"), R"("asymptotically stable")");
    EXPECT_EQ(answer_value(ask(cases[2].question), "stability"), R"("unstable")");
}

// A characteristic polynomial written with its loop gain added last asks
// the range of that gain ("for what values of K" asks its ends), and with
// the gain's value, the polynomial's own test.
TEST(ControlAsk, ACharacteristicPolynomialWithItsGainIsTheLoopOfThatGain) {
    const Answered cases[] = {
        {"For what values of K is s^3 + 3s^2 + 2s + K stable? I want the upper limit.", "SOLVED",
         "ctrl_stable_gain_range", "", R"({"num":[1.0],"den":[1.0,3.0,2.0,0.0]})"},
        {"which K keep s^3 + 3s^2 + 2s + K stable?", "SOLVED", "ctrl_stable_gain_range", "", ""},
        {"Routh: s^3 + 3s^2 + 2s + K with K = 4, how many right half plane roots?", "SOLVED", "ctrl_routh_hurwitz",
         "rhp_roots", R"({"coefficients":[1.0,3.0,2.0,4.0]})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ASymbolAfterTheLastCommaNamesTheAskedResult) {
    // A closing ", zeta?" names the result the words before it asked in
    // other terms ("damped" is a word of the damped frequency too); a
    // closing word that is no symbol of a result leaves the words before it.
    const Answered cases[] = {
        {"A 2.5 kg mass hangs on a 400 N/m spring with a 3 N·s/m dashpot. How lightly damped is it, zeta?", "SOLVED",
         "ctrl_mass_spring_damper", "zeta", R"({"m":2.5,"c":3.0,"k":400.0})"},
        {"m = 2 kg, c = 4 N s/m, k = 50 N/m: what is the damped frequency, wd?", "SOLVED", "ctrl_mass_spring_damper",
         "wd", ""},
        {"m = 2 kg, c = 4 N s/m, k = 50 N/m: what is the damped frequency, please?", "SOLVED",
         "ctrl_mass_spring_damper", "wd", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ATransportLagIsADelayAndADashAfterAStateEquationEndsIt) {
    // "transport lag" names the delay a Pade approximant replaces, no lag
    // compensator; a dash set apart before words after "x[k+1] = ... u[k]"
    // ends the equation as a mark does, while a dash before a term is its
    // sign.
    const Answered cases[] = {
        {"3rd order Pade of a 0.4 s transport lag, denominator?", "SOLVED", "ctrl_pade", "den",
         R"({"theta":0.4,"n":3})"},
        {"Deadbeat controller for x[k+1] = [1 0.2; 0 1] x[k] + [0.02; 0.2] u[k] — which gain row K?", "SOLVED",
         "ctrl_deadbeat_gain", "K", R"({"A":[[1.0,0.2],[0.0,1.0]],"B":[0.02,0.2]})"},
        {"Deadbeat controller for x[k+1] = [1 0.2; 0 1] x[k] + [0.02; 0.2] u[k] - which gain K?", "SOLVED",
         "ctrl_deadbeat_gain", "K", R"({"A":[[1.0,0.2],[0.0,1.0]],"B":[0.02,0.2]})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ALagTimedOnAReactionCurveIsItsDeadTime) {
    // "lag 2 s" beside a time constant is the dead time read off the
    // reaction curve, and a reaction curve is the test a dead-time tuning
    // rule reads its model from. A lag without a time after it, or where
    // the dead time is named, stays a lag.
    const Answered cases[] = {
        {"Reaction curve: K = 2, lag 2 s, time constant 12 s. ZN PID Kp?", "SOLVED", "ctrl_zn_reaction", "Kp",
         R"({"K":2.0,"L":2.0,"T":12.0,"controller":"PID"})"},
        {"Process reaction curve showed a gain of 1.8, a lag of 5 s and a time constant of 40 s. Cohen-Coon PI Kp?",
         "SOLVED", "ctrl_cohen_coon", "Kp", R"({"K":1.8,"tau":40.0,"theta":5.0,"controller":"PI"})"},
        {"a first-order lag with time constant 2 s, gain 1: phase at 1 rad/s", "SOLVED", "ctrl_first_order_freq",
         "phase_deg", R"({"K":1.0,"tau":2.0,"w":1.0})"},
        // Where the dead time is named, "lag 20 s" is the lag's time constant.
        {"dead time 3 s, lag 20 s, gain 2: SIMC PI Kp", "SOLVED", "ctrl_simc_pi", "Kp",
         R"({"K":2.0,"tau":20.0,"theta":3.0})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, TheAmplitudeRatioAtAFrequencyIsTheMagnitude) {
    // The output's amplitude over the input's at a frequency is the
    // magnitude; between the peaks of a decaying oscillation it is no
    // magnitude.
    const Answered cases[] = {
        {"amplitude ratio of G(s) = 10/(s^2 + 2s + 10) at w = 3 rad/s", "SOLVED", "ctrl_bode_point", "magnitude",
         R"({"num":[10.0],"den":[1.0,2.0,10.0],"w":3.0})"},
        {"What is the amplitude ratio of 5/(2s+1) at 0.5 rad/s?", "SOLVED", "ctrl_bode_point", "magnitude",
         R"({"num":[5.0],"den":[2.0,1.0],"w":0.5})"},
        {"successive peaks have an amplitude ratio of 3: zeta?", "NEEDS_INPUT", "ctrl_log_decrement", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, TsBesideAnOrderHoldIsTheSamplingPeriod) {
    // A zero-order or first-order hold samples: "Ts" beside it is the
    // sampling period; without a hold or another word of sampling it is a
    // settling time.
    const Answered cases[] = {
        {"plant gain 12 rad/s per volt, tau 0.3 s, zero-order hold with Ts = 20 ms: what is b in b/(z-a)?", "SOLVED",
         "ctrl_zoh_first_order", "b", R"({"K":12.0,"tau":0.3,"T":0.02})"},
        {"first-order lag K = 2, tau = 1 s, zero order hold, Ts = 0.1 s: discrete pole", "SOLVED",
         "ctrl_zoh_first_order", "a", R"({"K":2.0,"tau":1.0,"T":0.1})"},
        {"%OS = 15, Ts = 0.8 s (2%): desired wn", "SOLVED", "ctrl_specs_to_poles", "wn", R"({"OS":0.15,"Ts":0.8})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, HowManyOfAUnitAsksTheResultInIt) {
    // "how many rad/s per volt" asks a result in that unit, as "in rad/s
    // per volt" does: its slash is the unit's, no division asked.
    const Answered cases[] = {
        {"small DC motor, torque constant 0.05 N·m per amp, armature 2 ohm and 1 mH, rotor inertia 2e-5 kg m^2, "
         "friction 1e-6 N m s. How many rad/s per volt at steady state?",
         "SOLVED", "ctrl_dc_motor", "dc_gain", R"({"J":2e-05,"b":1e-06,"Kt":0.05,"R":2.0,"L":0.001})"},
        {"how many seconds does it take to settle for zeta 0.5 and wn 2", "SOLVED", "ctrl_settling_time", "", ""},
        // Another unit than the result's keeps the doubt.
        {"small DC motor, torque constant 0.05 N·m per amp, armature 2 ohm and 1 mH, rotor inertia 2e-5 kg m^2, "
         "friction 1e-6 N m s. How many rad/s per amp at steady state?",
         "NEEDS_INPUT", "ctrl_dc_motor", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AToolCallNamesItsComputationAndItsArgumentsByPlace) {
    const Answered cases[] = {
        // The coefficient lists of tf(num, den) are the transfer function.
        {"c2d(tf([1],[1 2]), 0.1, 'zoh')", "SOLVED", "ctrl_c2d_zoh", "denz",
         R"({"num":[1.0],"den":[1.0,2.0],"T":0.1})"},
        {"margin(tf(20,[1 8 17 10])) gain margin", "SOLVED", "ctrl_stability_margins", "gm",
         R"({"num":[20.0],"den":[1.0,8.0,17.0,10.0]})"},
        {"y(1.5) from step(tf(4, [1, 2, 4]))", "SOLVED", "ctrl_step_response", "y",
         R"({"num":[4.0],"den":[1.0,2.0,4.0],"t":1.5})"},
        // c2d holds by zero order unless a method is passed.
        {"c2d(G, 0.1) with G = 1/(s+2)", "SOLVED", "ctrl_c2d_zoh", "denz", R"({"num":[1.0],"den":[1.0,2.0],"T":0.1})"},
        {"c2d(G, 0.2, 'tustin') where G = 5/(s+5)", "SOLVED", "ctrl_tustin", "denz",
         R"({"num":[5.0],"den":[1.0,5.0],"T":0.2})"},
        {"c2d(G,0.5,'foh'), G(s)=1/(s+1) -- numerator?", "SOLVED", "ctrl_c2d_foh", "numz",
         R"({"num":[1.0],"den":[1.0,1.0],"T":0.5})"},
        // Arguments named as their parameters state nothing; the names the
        // results are given ("[num,den] =", "K =") are no values.
        {"[num,den] = ss2tf(A,B,C,D) for A = [0 1; -6 -5], B = [0;1], C = [1 0], D = 0 ; den = ?", "SOLVED",
         "ctrl_ss_to_tf", "den", R"({"A":[[0.0,1.0],[-6.0,-5.0]],"B":[0.0,1.0],"C":[1.0,0.0],"D":0.0})"},
        {"K = lqr(A, B, diag([10 1]), 0.1), A=[0 1; 0 -1], B=[0;1]", "SOLVED", "ctrl_lqr", "K",
         R"({"A":[[0.0,1.0],[0.0,-1.0]],"B":[0.0,1.0],"Q":[[10.0,0.0],[0.0,1.0]],"R":0.1})"},
        {"bode(G, 10) for G = 100/(s^2+10s+100), magnitude in dB", "SOLVED", "ctrl_bode_point", "magnitude_db",
         R"({"num":[100.0],"den":[1.0,10.0,100.0],"w":10.0})"},
        {"T = feedback(G,1) where G = 8/((s+1)(s+2)); closed-loop denominator", "SOLVED", "ctrl_feedback_connection",
         "den", R"({"num_g":[8.0],"den_g":[1.0,3.0,2.0]})"},
        // Where it must not fire: a feedback path other than 1, a call of
        // more arguments than its function takes, and lists holding a letter
        // are left as written.
        {"feedback(G, 2) for G = 10/(s(s+2))", "NEEDS_INPUT", "ctrl_feedback_connection", "", ""},
        {"c2d(G, 0.1, 'zoh', 5) G = 1/(s+2)", "OUT_OF_SCOPE", "", "", ""},
        {"tf([1 a],[1 2]) phase margin", "NEEDS_INPUT", "", "", ""},
        // A word with a remark in parentheses after a space is no call.
        {"modulus margin (1/Ms) of L = 2/(s+1)^2 with unity feedback", "SOLVED", "ctrl_sensitivity_peak", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AnEquationOfTheClosedLoopStatesWhatTheGainMustMeet) {
    const Answered cases[] = {
        // The closed loop's determinant set equal to a polynomial is the
        // desired characteristic polynomial, of a state feedback or an
        // observer.
        {"det(sI − A + BK) = (s+3)^3 with A = [0 1 0; 0 0 1; 0 0 0], B = [0;0;1]; find K", "SOLVED", "ctrl_ackermann",
         "K", R"({"A":[[0.0,1.0,0.0],[0.0,0.0,1.0],[0.0,0.0,0.0]],"B":[0.0,0.0,1.0],"alpha":[1.0,9.0,27.0,27.0]})"},
        {"det(sI - (A - BK)) = s^2 + 4s + 8, A = [0 1; -2 -3], B = [0; 1], K = ?", "SOLVED", "ctrl_ackermann", "K",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0],"alpha":[1.0,4.0,8.0]})"},
        {"choose L so that det(sI - A + LC) = s^2 + 10s + 25, A = [0 1; 0 0], C = [1 0]", "SOLVED",
         "ctrl_observer_gain", "", R"({"A":[[0.0,1.0],[0.0,0.0]],"C":[1.0,0.0],"alpha":[1.0,10.0,25.0]})"},
        // The magnitude criterion at a test point, the point named s0 or s1.
        {"|K·G(s0)| = 1 at s0 = -2+j, G(s) = 1/(s(s+4)): K?", "SOLVED", "ctrl_locus_gain_at_point", "K",
         R"({"num":[1.0],"den":[1.0,4.0,0.0],"s_re":-2.0,"s_im":1.0})"},
        {"find K such that |KG(s1)| = 1, s1 = -1 + 1j, G(s) = 1/(s(s+2))", "SOLVED", "ctrl_locus_gain_at_point", "K",
         R"({"num":[1.0],"den":[1.0,2.0,0.0],"s_re":-1.0,"s_im":1.0})"},
        {"gain K at s0 = -2+j on the root locus of G(s) = 1/(s(s+4))", "SOLVED", "ctrl_locus_gain_at_point", "K",
         R"({"num":[1.0],"den":[1.0,4.0,0.0],"s_re":-2.0,"s_im":1.0})"},
        // Where it must not fire: the open loop's determinant, a determinant
        // not set equal to anything, and names given real values.
        {"det(sI - A) = s^2+3s+2 for A = [0 1; -2 -3]: eigenvalues", "NEEDS_INPUT", "ctrl_ss_eigenvalues", "", ""},
        {"det(sI-A+BK) for A = [0 1; 0 0], B = [0;1], K = [2 3]", "NEEDS_INPUT", "ctrl_state_feedback_poles", "",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"K":[2.0,3.0]})"},
        {"poles s1 = -2, s2 = -3: characteristic polynomial", "NEEDS_INPUT", "ctrl_pole_stability", "", "{}"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ASymbolWrittenWithItsSubscriptIsTheSymbol) {
    const Answered cases[] = {
        {"t_r (10 to 90 %) for ζ = 0.6, ω_n = 10 rad/s", "SOLVED", "ctrl_rise_time_second", "Tr_10_90",
         R"({"zeta":0.6,"wn":10.0})"},
        {"t_p for zeta = 0.5 and w_n = 4", "SOLVED", "ctrl_peak_time", "Tp", R"({"zeta":0.5,"wn":4.0})"},
        {"M_p of a second-order system with ζ = 0.4", "SOLVED", "ctrl_percent_overshoot", "", R"({"zeta":0.4})"},
        {"T_s = 0.1 s, ZOH of 1/(s+1): denominator", "SOLVED", "ctrl_c2d_zoh", "denz",
         R"({"num":[1.0],"den":[1.0,1.0],"T":0.1})"},
        // "to" joins the pair of a name's numbers as a dash does; another
        // pair is no name and stays a value no input takes.
        {"10 to 90% rise time for ζ = 0.6, ω_n = 10 rad/s", "SOLVED", "ctrl_rise_time_second", "", ""},
        {"rise time (10 to 80 %) for ζ = 0.6, ω_n = 10 rad/s", "NEEDS_INPUT", "ctrl_rise_time_second", "", ""},
        // Where it must not fire: a subscript of digits or a longer name
        // before the bar is no symbol of the table.
        {"x_1 of A = [0 1; -2 -3]: eigenvalues", "SOLVED", "ctrl_ss_eigenvalues", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AVerdictSaidOfTheSystemIsAsked) {
    // "whether the system is observable": the noun of the thing a verdict
    // is said of asks no quantity. A verdict of the wrong pair of
    // matrices is still not answered.
    const Answered cases[] = {
        {"For A = [0 1; -6 -5] and C = [2 1], determine whether the system is observable.", "SOLVED",
         "ctrl_observability", "observable", R"({"A":[[0.0,1.0],[-6.0,-5.0]],"C":[2.0,1.0]})"},
        {"A = [0 1; -2 -3], B = [0; 1]: check whether the pair (A, B) is controllable.", "SOLVED",
         "ctrl_controllability", "controllable", R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0]})"},
        {"Tell me if the plant with A = [0 1; 0 0], C = [0 1] is observable.", "SOLVED", "ctrl_observability",
         "observable", ""},
        {"For A = [0 1; -6 -5] and C = [2 1], determine whether the system is controllable.", "NEEDS_INPUT", "", "",
         ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, TheSignalAResultMultipliesNamesIt) {
    // "the coefficient that multiplies e[k-1]" is the coefficient of
    // e[k-1]; a multiplication asked of it stays unread.
    const Answered cases[] = {
        {"Velocity-form PID with Kp = 1.2, Ki = 0.8, Kd = 0.05 and T = 0.01 s: what's the coefficient that "
         "multiplies e[k-1]?",
         "SOLVED", "ctrl_discrete_pid", "q1", R"({"Kp":1.2,"Ki":0.8,"Kd":0.05,"T":0.01})"},
        {"Incremental PID, Kp = 2, Ki = 0.5, Kd = 0.1, T = 0.02 s. Which coefficient multiplies e[k-2]?", "SOLVED",
         "ctrl_discrete_pid", "q2", ""},
        {"Incremental PID, Kp = 2, Ki = 0.5, Kd = 0.1, T = 0.02 s: the coefficient which multiplies e[k]?", "SOLVED",
         "ctrl_discrete_pid", "q0", ""},
        {"Incremental PID, Kp = 2, Ki = 0.5, Kd = 0.1, T = 0.02 s: what number multiplies e[k-1] twice?", "NEEDS_INPUT",
         "", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ALetterNoNounFollowsIsTheSymbol) {
    // "what is a in b/(z - a)", "find a, the pole": the letter a; an
    // article before its noun asks nothing of the letter.
    const Answered cases[] = {
        {"A first-order lag with gain 2 and a time constant of 4 s goes through a zero-order hold sampled every 0.25 "
         "s. What is a in the result b/(z - a)?",
         "SOLVED", "ctrl_zoh_first_order", "a", R"({"K":2.0,"tau":4.0,"T":0.25})"},
        {"ZOH equivalent b/(z - a) of 2/(4s+1) with T = 0.25 s: what is a?", "SOLVED", "ctrl_zoh_first_order", "a", ""},
        {"ZOH of 2/(4s+1), T = 0.25 s: find a, the discrete pole.", "SOLVED", "ctrl_zoh_first_order", "a", ""},
        {"What is a ZOH equivalent of 2/(4s+1) with T = 0.25 s?", "SOLVED", "ctrl_zoh_first_order", "null", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, TheLetterOfAGivenInputAsksNoResult) {
    // "T = ?" of a response at time t asks the time, an input, though the
    // output's meaning ("output at time t") writes its letter: no output
    // may answer. The output's own letter still asks it.
    const Answered cases[] = {
        {"first order K = 5, tau = 0.1 s, t = 0.2 s: T = ?", "NEEDS_INPUT", "", "", ""},
        {"step response of 1/(s+1) at t = 2: what is t?", "NEEDS_INPUT", "", "", ""},
        {"Second-order step response, zeta = 0.5, wn = 4 rad/s, K = 2, t = 0.3 s: T = ?", "NEEDS_INPUT", "", "", ""},
        {"FOPDT K = 2, tau = 5 s, theta = 1 s, t = 3 s: T?", "NEEDS_INPUT", "", "", ""},
        {"FOPDT K = 2, tau = 5 s, theta = 1 s, t = 3 s: y?", "SOLVED", "ctrl_fopdt_step", "y",
         R"({"K":2.0,"tau":5.0,"theta":1.0,"t":3.0})"},
        {"first order K = 5, tau = 0.1 s, t = 0.2 s: y = ?", "SOLVED", "ctrl_first_order_step", "y", ""},
        {"K = 2, tau = 3: y(t) = K(1 - e^(-t/tau)) at t = 1?", "SOLVED", "ctrl_first_order_step", "y",
         R"({"K":2.0,"tau":3.0,"t":1.0})"},
        {"Lead compensator giving 40 deg at 10 rad/s: t = ?", "SOLVED", "ctrl_lead_design", "T", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, BlocksCombinedInTheAskedFormulaChooseTheConnection) {
    // "of G1·G2" asks the cascade and "of G1 + G2" the sum, whatever the
    // words around; the denominator both share must not hide which.
    const Answered cases[] = {
        {"G1 = 1/(s+2), G2 = 5/(s+3). Denominator of G1·G2?", "SOLVED", "ctrl_series_connection", "den",
         R"({"num1":[1.0],"den1":[1.0,2.0],"num2":[5.0],"den2":[1.0,3.0]})"},
        {"G1 = 1/(s+2), G2 = 5/(s+3). Numerator of G1*G2?", "SOLVED", "ctrl_series_connection", "num", ""},
        {"G1 = 1/(s+2), G2 = 5/(s+3). Numerator of G1 + G2?", "SOLVED", "ctrl_parallel_connection", "num", ""},
        {"G₁ = 2/(s + 1) and G₂ = (s + 3)/(s² + 4s) in cascade: denominator of G₁·G₂?", "SOLVED",
         "ctrl_series_connection", "den", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, KAskedOfAFiltersGainIsThatGain) {
    const Answered cases[] = {
        {"scalar Kalman filter a = 0.9, c = 1, q = 0.5, r = 2, steady state K = ?", "SOLVED",
         "ctrl_kalman_scalar_steady", "gain", R"({"a":0.9,"c":1.0,"q":0.5,"r":2.0})"},
        // Said of one filter step, or of a zero-pole-gain form whose gain
        // k is its result named "gain".
        {"Kalman update: prior estimate x = 1, P = 2, a = 1, q = 0.5, r = 1, measurement z = 3. K = ?", "SOLVED",
         "ctrl_kalman_scalar_step", "gain", R"({"x":1.0,"P":2.0,"a":1.0,"q":0.5,"r":1.0,"z":3.0})"},
        {"G(s) = (6s^2 + 18s + 12)/(2s^3 + 10s^2 + 28s + 40) in zero-pole-gain form: k = ?", "SOLVED",
         "ctrl_poles_zeros", "gain", ""},
        // Where it must not fire: a symbol of no result of the capability,
        // or a K that is an input of the capability asked.
        {"scalar Kalman filter a = 0.9, c = 1, q = 0.5, r = 2, steady state M = ?", "NEEDS_INPUT",
         "ctrl_kalman_scalar_steady", "", ""},
        {"Nyquist of L(s) = K/(s+1)^3 with unity feedback: K = ?", "NEEDS_INPUT", "", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AMethodRuledOutInParenthesesIsNotAsked) {
    const Answered cases[] = {
        {"FOH (not zero-order hold) discretization of 1/(s+1), T = 0.5 s: numz", "SOLVED", "ctrl_c2d_foh", "numz",
         R"({"num":[1.0],"den":[1.0,1.0],"T":0.5})"},
        {"ZOH (not FOH) equivalent of 1/(s+2), T = 0.1", "SOLVED", "ctrl_c2d_zoh", "",
         R"({"num":[1.0],"den":[1.0,2.0],"T":0.1})"},
        {"tustin (not backward euler) discretization of 1/(s+1) with T = 0.1", "SOLVED", "ctrl_tustin", "",
         R"({"num":[1.0],"den":[1.0,1.0],"T":0.1})"},
        // Where it must not fire: a group holding a value is no method.
        {"settling time (not 5 %) for zeta 0.5 wn 2", "NEEDS_INPUT", "ctrl_settling_time", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AResultSetBesideTheAskedOneAfterNotIsNotAsked) {
    // "X, not Y", "X -- not Y" and "Not Y, just X" name Y only to set it
    // aside: its words count for no capability and its "not" turns nothing.
    const Answered cases[] = {
        {"LQR gain, not pole placement: A = [0 1; 0 0], B = [0; 1], Q = I, R = 1. K?", "SOLVED", "ctrl_lqr", "K",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"Q":[[1.0,0.0],[0.0,1.0]],"R":1.0})"},
        {"Observability Gramian of A = [-1 0; 0 -2], C = [1 1] -- not the observability matrix.", "SOLVED",
         "ctrl_obsv_gramian", "Wo", R"({"A":[[-1.0,0.0],[0.0,-2.0]],"C":[1.0,1.0]})"},
        {"Observer gain, not the controller gain K: A = [0 1; -2 -3], C = [1 0], observer poles -6, -7.", "SOLVED",
         "ctrl_observer_gain", "L", R"({"A":[[0.0,1.0],[-2.0,-3.0]],"C":[1.0,0.0],"alpha":[1.0,13.0,42.0]})"},
        {"Not the H-infinity norm, just the H2 norm of G(s) = 1/(s+1).", "SOLVED", "ctrl_h2_norm", "h2",
         R"({"num":[1.0],"den":[1.0,1.0]})"},
        // Another result of the same capability set aside leaves the one
        // asked (the gain margin of 10/(s(s+1)(s+5)) is 3).
        {"The gain margin, not the phase margin: G(s) = 10/(s(s+1)(s+5)).", "SOLVED", "ctrl_stability_margins", "gm",
         R"({"num":[10.0],"den":[1.0,6.0,5.0,0.0]})"},
        // Where it must not fire: a property a system lacks, a "not" that is
        // itself the question, and an estimate set aside, which the ranking
        // reads.
        {"A = [0 1; -2 -3], B = [0; 1], not controllable?", "NEEDS_INPUT", "ctrl_controllability", "", ""},
        {"G(s) = (1-s)/(s+1)^2, not minimum phase. Gain margin?", "NEEDS_INPUT", "ctrl_stability_margins", "", ""},
        {"Not the Gramian?", "NEEDS_INPUT", "", "", ""},
        {"settling time for zeta 0.3 wn 4, not the rule of thumb", "SOLVED", "ctrl_true_settling_time", "Ts",
         R"({"zeta":0.3,"wn":4.0})"},
        {"Phase margin of G(s) = 10/(s(s+1)), not sure how to get it.", "SOLVED", "ctrl_stability_margins", "pm_deg",
         R"({"num":[10.0],"den":[1.0,1.0,0.0]})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, ATestInputWrittenAsItsFunctionOfTime) {
    // "r(t) = 5t" is a ramp of slope 5, "r(t) = 3" a step of 3, "t^2/2" the
    // unit parabola; "u[k] = 1 for k >= 0" a unit step of a sampled system.
    // An expression that is none of them places nothing.
    const Answered cases[] = {
        {"Unity feedback, G(s) = 20(s+2)/(s(s+4)(s+5)), input r(t) = t. Steady-state error?", "SOLVED",
         "ctrl_error_constants", "ess", R"({"num":[20.0,40.0],"den":[1.0,9.0,20.0,0.0],"input":"ramp"})"},
        {"G(s) = 20(s+2)/(s(s+4)(s+5)), r(t) = 5t. Steady-state error?", "SOLVED", "ctrl_error_constants", "ess",
         R"({"num":[20.0,40.0],"den":[1.0,9.0,20.0,0.0],"input":"ramp","A":5.0})"},
        {"steady-state error of G = 10/(s(s+2)) for r(t) = 3", "SOLVED", "ctrl_error_constants", "ess",
         R"({"num":[10.0],"den":[1.0,2.0,0.0],"input":"step","A":3.0})"},
        {"G(s) = 10/(s+2) with unity feedback and r(t) = 2u(t): ess?", "SOLVED", "ctrl_error_constants", "ess",
         R"({"num":[10.0],"den":[1.0,2.0],"input":"step","A":2.0})"},
        {"G(s) = 50(s+1)/(s^2(s+5)), r(t) = 4t^2: steady-state error?", "SOLVED", "ctrl_error_constants", "ess",
         R"({"num":[50.0,50.0],"den":[1.0,5.0,0.0,0.0],"input":"parabola","A":8.0})"},
        {"G(s) = 10/(s(s+2)), r(t) = t + 1: steady-state error?", "NEEDS_INPUT", "ctrl_error_constants", "", ""},
        {"G(s) = 10/(s(s+2)), r(t) = sin(t): steady-state error?", "NEEDS_INPUT", "ctrl_error_constants", "", ""},
        {"G(z) = 0.2/(z - 0.8), u[k] = 1 for k >= 0. y[3]?", "SOLVED", "ctrl_discrete_step", "",
         R"({"numz":[0.2],"denz":[1.0,-0.8],"k":3.0,"A":1.0})"},
        {"G(z) = 0.2/(z - 0.8), u[k] = 2 for all k. y[3]?", "SOLVED", "ctrl_discrete_step", "",
         R"({"numz":[0.2],"denz":[1.0,-0.8],"k":3.0,"A":2.0})"},
        {"G(s) = 4/(s+2), u(t) = 1 for t >= 0. What is y(1)?", "SOLVED", "ctrl_step_response", "y",
         R"({"num":[4.0],"den":[1.0,2.0],"t":1.0,"A":1.0})"},
        {"G(z) = 0.2/(z - 0.8), u[k] = 0.5^k. y[3]?", "OUT_OF_SCOPE", "", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, TheFrequencyThreeDecibelsDownIsTheBandwidth) {
    // The frequency where the gain has fallen 3 dB, or to half its power,
    // is the bandwidth; "3 dB down" or "within 3 dB of the DC gain" names
    // it only where the question asks a frequency.
    const Answered cases[] = {
        {"-3 dB frequency of G(s) = 5/(s+2)", "SOLVED", "ctrl_bandwidth", "wb", R"({"num":[5.0],"den":[1.0,2.0]})"},
        {"half-power point of 1/((s+1)(s+4)) in rad/s", "SOLVED", "ctrl_bandwidth", "wb",
         R"({"num":[1.0],"den":[1.0,5.0,4.0]})"},
        {"half power frequency of a second order system, zeta 0.5, wn 10", "SOLVED", "ctrl_bandwidth_second", "wb",
         R"({"zeta":0.5,"wn":10.0})"},
        {"at which frequency is the response 3dB down from DC, G=(s+3)/(s^2+3s+2)", "SOLVED", "ctrl_bandwidth", "",
         R"({"num":[1.0,3.0],"den":[1.0,3.0,2.0]})"},
        {"frequency at which 100/(s^2+10s+100) is within 3 dB of the DC gain", "SOLVED", "ctrl_bandwidth", "wb",
         R"({"num":[100.0],"den":[1.0,10.0,100.0]})"},
        {"3dB point of 40/(s^2+14s+40)", "SOLVED", "ctrl_bandwidth", "wb", R"({"num":[40.0],"den":[1.0,14.0,40.0]})"},
        {"3 dB bandwidth of 8/((s+2)(s+4))?", "SOLVED", "ctrl_bandwidth", "wb", R"({"num":[8.0],"den":[1.0,6.0,8.0]})"},
        // "-3 dB bandwidth" keeps its level: a second-order polynomial stays
        // a transfer function, not a standard second-order system.
        {"What is the -3 dB bandwidth of 50/(s^2 + 12s + 50) in rad/s?", "SOLVED", "ctrl_bandwidth", "wb",
         R"({"num":[50.0],"den":[1.0,12.0,50.0]})"},
        // Where it must not fire: a magnitude of 3 dB asked of the plant is
        // no fall from its DC gain, and 3 rad/s is a frequency, no level.
        {"at what frequency is the magnitude of 10/(s+1) equal to 3 dB", "NEEDS_INPUT", "", "", ""},
        {"bode magnitude of 1/(s+1) at 3 rad/s in dB", "SOLVED", "ctrl_bode_point", "",
         R"({"num":[1.0],"den":[1.0,1.0],"w":3.0})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, SymbolsAndUnitsOfTheAskedResult) {
    // "Kc" asked is the controller's proportional gain; given a value at
    // cycling it stays the ultimate gain. A superscript square weighs a
    // cost; a count "how many rad/s do I get per volt" is in rad/s per V,
    // and in another unit ("per amp") it is doubted.
    const Answered cases[] = {
        {"SIMC PI for FOPDT K=0.5, tau=8s, theta=2s (tau_c = theta). Kc?", "SOLVED", "ctrl_simc_pi", "Kp", ""},
        {"ZN ultimate cycling at Kc = 4.4 with period 8 s, PI: Kc?", "SOLVED", "ctrl_zn_ultimate", "Kp",
         R"({"Ku":4.4,"Pu":8.0,"controller":"PI"})"},
        {"xdot = -2x + u, cost J = ∫ (4x² + u²) dt. Optimal feedback gain K for u = -Kx?", "SOLVED", "ctrl_scalar_lqr",
         "K", R"({"a":-2.0,"b":1.0,"q":4.0,"r":1.0})"},
        {"DC motor with J = 0.01, b = 0.1, Kt = Ke = 0.01, R = 1, L = 0.5: how many rad/s does it give per volt in "
         "steady state?",
         "SOLVED", "ctrl_dc_motor", "dc_gain", ""},
        {"DC motor with J = 0.01, b = 0.1, Kt = Ke = 0.01, R = 1, L = 0.5: how many rad/s do I get per amp?",
         "NEEDS_INPUT", "ctrl_dc_motor", "", ""},
        {"ess for a unit ramp, G(s) = 10/(s(s+2))", "SOLVED", "ctrl_error_constants", "ess", ""},
        {"char eq s^3 + 2s^2 + 5s + 1 = 0, max real part of the poles?", "SOLVED", "ctrl_pole_stability",
         "max_real_part", ""},
        {"what is the largest phase lead the compensator (s+1)/(s+10) gives?", "SOLVED", "ctrl_lead_max_phase",
         "phi_max_deg", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, APointInPolarForm) {
    // A modulus and angle, in the angle's unit, are both parts of the
    // point, kept to 15 digits.
    const Answered cases[] = {
        {"Discrete pole at z = 0.8∠30°, sampling period 50 ms. Damping ratio of the equivalent continuous pole?",
         "SOLVED", "ctrl_z_to_s_pole", "zeta", R"({"z_re":0.692820323027551,"z_im":0.4,"T":0.05})"},
        {"map the discrete pole 0.5∠0.6 rad to the s-plane, T = 0.2", "SOLVED", "ctrl_z_to_s_pole", "",
         R"({"z_re":0.412667807454839,"z_im":0.282321236697518,"T":0.2})"},
        {"continuous equivalent of the z-plane pole 1∠90 deg, T = 1 s", "SOLVED", "ctrl_z_to_s_pole", "",
         R"({"z_re":0.0,"z_im":1.0,"T":1.0})"},
        // A negative angle is read; the capability takes the upper pole.
        {"continuous equivalent of the z-plane pole 0.5∠-90°, T = 1 s", "INVALID_INPUT", "ctrl_z_to_s_pole", "",
         R"({"z_re":0.0,"z_im":-0.5,"T":1.0})"},
        {"continuous equivalent of the z-plane pole 0.8∠30, T = 1 s", "SOLVED", "ctrl_z_to_s_pole", "",
         R"({"z_re":0.692820323027551,"z_im":0.4,"T":1.0})"},
        // An angle with no unit that may be radians is not read.
        {"continuous equivalent of the z-plane pole 0.5∠0.6, T = 1 s", "NEEDS_INPUT", "ctrl_z_to_s_pole", "", ""},
    };
    expect_answers(cases);
}

TEST(ControlAsk, MsAndMaxNameTheirResults) {
    // "Ms" is the peak sensitivity, and "max" before a quantity is its
    // largest value; "1/Ms" stays the symbol's reciprocal, the modulus
    // margin, and a "max" after a stated value is a limit, no result.
    const Answered cases[] = {
        {"Ms of the loop 1/(s(s+1))", "SOLVED", "ctrl_sensitivity_peak", "Ms", R"({"num":[1.0],"den":[1.0,1.0,0.0]})"},
        {"what is Ms for L(s) = 5/((s+1)(s+2)(s+3))", "SOLVED", "ctrl_sensitivity_peak", "Ms",
         R"({"num":[5.0],"den":[1.0,6.0,11.0,6.0]})"},
        {"modulus margin 1/Ms of L = 3/(s(s+2))", "SOLVED", "ctrl_sensitivity_peak", "sm",
         R"({"num":[3.0],"den":[1.0,2.0,0.0]})"},
        {"eig of [0 1; -2 -3], max real part?", "SOLVED", "ctrl_ss_eigenvalues", "max_real_part",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]]})"},
        {"maximum real part of the eigenvalues of A = [0 1; -6 -5]", "SOLVED", "ctrl_ss_eigenvalues", "max_real_part",
         R"({"A":[[0.0,1.0],[-6.0,-5.0]]})"},
        {"max real part of the poles of s^2 + 2s + 5", "SOLVED", "ctrl_pole_stability", "max_real_part",
         R"({"den":[1.0,2.0,5.0]})"},
        {"10% overshoot max, what damping ratio", "SOLVED", "ctrl_damping_from_overshoot", "zeta", R"({"OS":0.1})"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AVarianceByItsSourceAndTheValueASensorReads) {
    // "process variance 1" is the process's, "noise variance" beside a
    // sensor or after the process's the measurement's, and "reads 3" the
    // new measurement; a variance of no source keeps to the estimate.
    const Answered cases[] = {
        {"A temperature estimate is 20 °C with variance 4. The model is x[k+1] = x[k] + w with process variance 1, "
         "and the next reading is 23 °C with noise variance 5. Compute the updated estimate after that reading.",
         "SOLVED", "ctrl_kalman_scalar_step", "x_post", R"({"x":20.0,"P":4.0,"a":1.0,"q":1.0,"r":5.0,"z":23.0})"},
        {"scalar Kalman step: estimate 2, variance 1, a = 1, process noise variance 0.5, the sensor has noise "
         "variance 2 and reads 3. updated estimate?",
         "SOLVED", "ctrl_kalman_scalar_step", "x_post", R"({"x":2.0,"P":1.0,"a":1.0,"q":0.5,"r":2.0,"z":3.0})"},
        {"Level sensor logged over a day: noise variance 0.5 cm². We model the level as a random walk (a = 1, c = 1) "
         "with process noise variance 0.02 cm² per sample. Steady-state Kalman gain?",
         "SOLVED", "ctrl_kalman_scalar_steady", "gain", R"({"a":1.0,"c":1.0,"q":0.02,"r":0.5})"},
        // A noise variance of no source, with none of the process said, is
        // not taken for the measurement's.
        {"scalar Kalman step: estimate 2, variance 1, a = 1, noise variance 0.5, reads 3. updated estimate?",
         "NEEDS_INPUT", "ctrl_kalman_scalar_step", "", ""},
    };
    expect_answers(cases);
}

// An estimate that a sensor's reading corrects, asked as the "new",
// "updated", "fused" or "corrected" estimate or the one "after the update",
// with no prediction said, is the measurement update alone: x + P/(P + r)
// (z - x), computed apart. The sensor's value is said as "reads", "says",
// "indicates", "reports" or "a measurement of", and the noise variance
// said after it is that measurement's. A prediction asked, a whole filter
// step said, or no reading keeps the step's own inputs to be given.
TEST(ControlAsk, AnEstimateCorrectedByAReadingAlone) {
    const AnswerCase cases[] = {
        {"My estimate is 10 m with variance 4. The GPS (noise variance 9) now reads 14 m. What's my new estimate?",
         "ctrl_kalman_scalar_step", "x_post", "11.2307692308"},
        {"The current estimate is 20 degC with variance 2; the sensor says 23 degC with noise variance 1. What is "
         "the updated estimate?",
         "ctrl_kalman_scalar_step", "x_post", "22.0"},
        {"Estimate 5, variance 1. A measurement of 7 arrives with noise variance 3. New estimate?",
         "ctrl_kalman_scalar_step", "x_post", "5.5"},
        {"The estimate is 3 with error variance 2. The sensor measures 5 and its noise variance is 2. What is the "
         "estimate after the update?",
         "ctrl_kalman_scalar_step", "x_post", "4.0"},
        {"The estimate is 3 with error variance 2. The sensor reports 6 with noise variance 1. What is the fused "
         "estimate?",
         "ctrl_kalman_scalar_step", "x_post", "5.0"},
        {"Our tank level estimate is 1.5 m with variance 0.04; the gauge (noise variance 0.01) indicates 1.6 m. What "
         "is the corrected estimate?",
         "ctrl_kalman_scalar_step", "x_post", "1.58"},
        // Values said after a colon.
        {"Current estimate: 10, variance 4. Measurement: 14, measurement noise variance 9. What is the updated "
         "estimate?",
         "ctrl_kalman_scalar_step", "x_post", "11.2307692308"},
    };
    expect_answers(cases);
    const Answered unread[] = {
        {"The estimate is 3 with error variance 2. The sensor reports 6 with noise variance 1. What is the predicted "
         "estimate?",
         "NEEDS_INPUT", "ctrl_kalman_scalar_step", "", ""},
        {"One Kalman filter step: estimate 3 with variance 2, the sensor reads 5 with noise variance 2. New estimate?",
         "NEEDS_INPUT", "ctrl_kalman_scalar_step", "", ""},
        {"The estimate is 3 with error variance 2. What is the new estimate?", "NEEDS_INPUT", "", "", ""},
        {"Current estimate: 10, variance 4. Measurement: 14, measurement noise variance 9. What is the predicted "
         "estimate?",
         "NEEDS_INPUT", "ctrl_kalman_scalar_step", "", R"({"x":10.0,"P":4.0,"r":9.0,"z":14.0})"},
    };
    expect_answers(unread);
}

// A step test's two points in words: "28 %" and "63 %" are Smith's 28.3 %
// and 63.2 %, and "the 28 % time is 4 s" or "the time to 63.2 %: 10 s" the
// time to that percent. tau = 1.5 (t63 - t28) = 9 s, theta = t63 - tau =
// 1 s and K = dy/du = 3, computed apart.
TEST(ControlAsk, AStepTestsTwoPointsInWords) {
    const AnswerCase cases[] = {
        {"Step test: du = 2, dy = 6. The output reached 28 % at 4 s and 63 % at 10 s. Smith fit: dead time?",
         "ctrl_fopdt_smith", "theta", "1.0"},
        {"Bump test: du = 2, dy = 6. The 28 % time is 4 s and the 63 % time is 10 s. What is the time constant?",
         "ctrl_fopdt_smith", "tau", "9.0"},
        {"Bump test: du = 2, dy = 6. The time to 28.3 %: 4 s; the time to 63.2 %: 10 s. Smith's method: time "
         "constant?",
         "ctrl_fopdt_smith", "tau", "9.0"},
        {"Step test with du = 2 and dy = 6: 28% reached after 4 s, 63% after 10 s. FOPDT fit by Smith: dead time?",
         "ctrl_fopdt_smith", "theta", "1.0"},
    };
    expect_answers(cases);
}

// A place asked on an axis asks the coordinate along it: the real or the
// imaginary part of the mapped pole. Results that only speak of an axis
// keep the asked words' own choice.
TEST(ControlAsk, PlaceOnAnAxisAsksThatCoordinate) {
    const struct {
        const char* question;
        const char* capability;
        const char* target;
    } cases[] = {
        {"The pole of the motor sits at s = -400 rad/s and the loop samples at 2 kHz. Where does that pole land on the "
         "real axis of the z-plane?",
         "ctrl_s_to_z_pole", "z_re"},
        {"the s-plane pole -3 + 4j sampled every 0.1 s: where does it fall on the imaginary axis of the z-plane?",
         "ctrl_s_to_z_pole", "z_im"},
        {"z = 0.9 with T = 0.01 s: where does the equivalent continuous pole sit on the real axis of the s-plane?",
         "ctrl_z_to_s_pole", "s_re"},
        {"root locus of K/((s+1)(s+3)(s+8)): where is the breakaway point on the real axis?", "ctrl_breakaway_points",
         "points"},
        {"The open loop has poles at 0, -2, -4 and -6 and a zero at -1. Where do the root-locus asymptotes cross the "
         "real axis?",
         "ctrl_locus_asymptotes", "centroid"},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
    }
}

// A question without asked words is matched to the result whose words it
// shares most; a symbol spelled of words ("Ts_envelope") shares them.
TEST(ControlAsk, WordsOfASymbolTellTheAskedResult) {
    const struct {
        const char* question;
        const char* target;
    } cases[] = {
        {"For ζ = 0.3 and ωn = 5 rad/s, when does the envelope of the step response reach the 5% band?", "Ts_envelope"},
        {"zeta = 0.25, wn = 8 rad/s: when does the envelope of the response get into the 2% band?", "Ts_envelope"},
        {"zeta 0.5, wn 4: envelope settling time for a 2% band", "Ts_envelope"},
        {"zeta 0.5, wn 4 rad/s: settling time?", "Ts"},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "capability"), "ctrl_settling_time") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "target"), c.target) << c.question;
    }
}

// Words that say how a question is put ("whether", "really", "thanks"), a
// point written with its number or "point to" as a verb, the phase a
// network "can add" asked of a lead, "most" before the asked quantity, a
// closing ", in <unit>" and an operator written on its argument after the
// asked words ("det(sI - A)") name no other result, and "controller gain"
// names a tuning's proportional gain: the asked one is answered. An arithmetic verb that asks an operation or a change
// of the system, and an asked word no capability reads, keep their doubt.
TEST(ControlAsk, WordsThatSayHowTheQuestionIsPutNameNoOtherResult) {
    struct Case {
        const char* question;
        const char* capability;
        const char* output;
        const char* value;  // the output's value in the answer, as JSON
    } answered[] = {
        {"A = [0 1; -2 -3], B = [0; 1]: determine whether the pair is controllable, thanks", "ctrl_controllability",
         "controllable", "true"},
        {"zeta = 0.4, wn = 5 rad/s: what's the peak time really?", "ctrl_peak_time", "Tp", "0.685551720847"},
        {"du = 2, dy = 4, t28 = 10 s, t63 = 25 s: apparent dead time by Smith's method?", "ctrl_fopdt_smith", "theta",
         "2.5"},
        {"Setpoint step of 4 degC; the temperature overshot by 1.2 degC before settling. What damping ratio does that "
         "overshoot point to?",
         "ctrl_damping_from_overshoot", "zeta", "0.357857130503"},
        {"A lead network has its zero at 2 rad/s and its pole at 18 rad/s. How much phase lead can it add at most?",
         "ctrl_lead_max_phase", "phi_max_deg", "53.1301023542"},
        {"most phase (s+2)/(s+20) can add, in deg?", "ctrl_lead_max_phase", "phi_max_deg", "54.9031987724"},
        {"(s+1)/(s+10) lead compensator, most phase lead, in degrees?", "ctrl_lead_max_phase", "phi_max_deg",
         "54.9031987724"},
        {"G(s) = 10/(s(s+1)(s+5)), gain margin, in dB?", "ctrl_stability_margins", "gm_db", "9.54242509439"},
        // The controller gain of a tuning is its proportional gain.
        {"Cohen-Coon PID for a process with gain 2, time constant 10 s and dead time 2 s: what controller gain?",
         "ctrl_cohen_coon", "Kp", "3.45833333333"},
        {"process gain 1.5, tau 20 s, dead time 4 s, Cohen-Coon PI: the controller gain and integral time?",
         "ctrl_cohen_coon", "Kp", "3.05555555556"},
        {"A = [0 1; -2 -3]: I need the characteristic polynomial det(sI - A).", "ctrl_ss_eigenvalues", "char_poly",
         "[1.0,3.0,2.0]"},
        {"eigenvalues of A = [0 1; -6 -5]? actually I only need the characteristic polynomial det(sI - A).",
         "ctrl_ss_eigenvalues", "char_poly", "[1.0,5.0,6.0]"},
    };
    for (const Case& c : answered) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.output) << c.question;
        EXPECT_EQ(answer_value(r, c.output), c.value) << c.question;
    }
    for (const char* q : {
             "add G1 = 1/(s+1) and G2 = 2/(s+3): numerator?",
             "G(s) = 10/(s(s+1)): what do I get if I add a pole at -5? phase margin",
             "G(s) = 10/(s(s+1)(s+5)): how much phase can the loop add, in degrees?",
             "zeta = 0.4, wn = 5 rad/s: what's the peak jerk?",
             "Cohen-Coon PI with K = 2, tau = 10 s, theta = 2 s: controller integral gain?",
             "Cohen-Coon PI with K = 2, tau = 10 s, theta = 2 s: the critical controller gain?",
             "ZN tuning with Ku = 8, Pu = 4 s, PI: ultimate controller gain?",
         }) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q << ": " << text(r, "capability");
    }
}

// Readings that the same values fit, told apart by a word of one
// capability's name that the question says ("cascade", "rule", a method's
// proper name); a question that says the words of two, or none, or sets the
// named method aside, is not decided by them.
TEST(ControlAsk, TheCapabilityTheQuestionNamesIsRead) {
    const struct {
        const char* question;
        const char* outcome;
        const char* capability;  // "" for a close call
        const char* output;      // an output's value, as "name=JSON", or ""
    } cases[] = {
        {"Cascade 2/(s+1) with 3/(s+4). What is the numerator?", "SOLVED", "ctrl_series_connection", "num=[6.0]"},
        {"The controller 4/(s+2) is cascaded with the plant 1/(s+3); denominator of the combined TF?", "SOLVED",
         "ctrl_series_connection", "den=[1.0,5.0,6.0]"},
        {"Using the rule of thumb, settling time for zeta = 0.7 and wn = 3 rad/s with a 2 % band?", "SOLVED",
         "ctrl_settling_time", "Ts=1.90476190476"},
        {"With the usual 4/(zeta*wn) rule of thumb and a 2 % band, what Ts for zeta = 0.5 and wn = 2 rad/s?", "SOLVED",
         "ctrl_settling_time", "Ts=4.0"},
        // No reading is complete: the method called by name says what to give.
        {"Using Cohen-Coon, what PID settings for a process gain of 1.8 and a time constant of 6 min?", "NEEDS_INPUT",
         "ctrl_cohen_coon", ""},
        {"Cohen-Coon PI settings from the reaction curve: gain 2, time constant 10 s", "NEEDS_INPUT", "ctrl_cohen_coon",
         ""},
        {"Reaction curve gave gain 2 and time constant 10 s. Ziegler-Nichols PI settings?", "NEEDS_INPUT",
         "ctrl_zn_reaction", ""},
        // An acronym of a quantity ("DC gain 3") is a value given, no method.
        {"Servo with DC gain 3, zeta = 0.5, wn = 25 rad/s. A unit step goes in; where is the output?", "NEEDS_INPUT",
         "ctrl_second_order_step", ""},
        // Neither connection named, or both: no choice.
        {"Two blocks 1/(s+2) and 4/(s+3) in a row, what is the overall numerator?", "AMBIGUOUS", "", ""},
        // The rule set aside is not the rule asked.
        {"Settling time for zeta 0.5 and wn 4 rad/s, 2% band, not the rule of thumb", "SOLVED",
         "ctrl_true_settling_time", "Ts=2.01908724348"},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        if (*c.capability) {
            EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        }
        if (*c.output) {
            expect_output(r, c.output, c.question);
        }
    }
    // Both connections named: the question is not read as one of them.
    const Value both = ask("1/(s+2) and 4/(s+3) in series or in parallel: numerator?");
    EXPECT_NE(text(both, "outcome"), "SOLVED") << text(both, "message");
}

// Twins that differ by one input: where neither names the result, the
// complete one that places every value (the prewarping frequency) answers
// before a stronger one that leaves that value unplaced.
TEST(ControlAsk, TheTwinThatPlacesEveryValueAnswers) {
    const SolvedCase cases[] = {
        // K = w / tan(wT/2); denz = [1, -(K - 4)/(K + 4)] for 4/(s+4).
        {"bilinear transform of 4/(s+4) prewarped at 4 rad/s, sampling 0.05 s: denominator polynomial in z",
         "ctrl_tustin_prewarp", "denz=[1.0,-0.817628809433]"},
        {"Use Tustin with prewarping at 2 rad/s on 2/(s+2), T = 0.1 s", "ctrl_tustin_prewarp",
         "denz=[1.0,-0.817628809433]"},
        // No frequency stated: the plain transform.
        {"bilinear transform of 4/(s+4), sampling 0.05 s: denominator polynomial in z", "ctrl_tustin",
         "denz=[1.0,-0.818181818182]"},
    };
    expect_solved(cases);
}

// Without a complete reading, one that doubts a word the question asks
// about yields to a near reading whose capability's name holds the word and
// that reads as much of the question: the question then says what to give
// to the capability it names.
TEST(ControlAsk, AnIncompleteQuestionGoesToTheCapabilityItsWordNames) {
    const struct {
        const char* question;
        const char* capability;
    } cases[] = {
        {"A = [0 1; -2 -3], B = [0; 1], C = [1 0], D = 0, starting from x0 = [1; 0]. What is the DC gain from u to y?",
         "ctrl_ss_dc_gain"},
        {"A = [-1 1; 0 -3], B = [0; 1], C = [1 0], D = 0, initial state x0 = [1; 1]. What is the DC gain from u to y?",
         "ctrl_ss_dc_gain"},
        {"The loop has zeta 0.45 and wn 6 rad/s. How much overshoot in percent?", "ctrl_percent_overshoot"},
        {"Standard second-order system, damping ratio 0.5, natural frequency 3 rad/s, sampled later at 20 ms. What "
         "percent overshoot do we get?",
         "ctrl_percent_overshoot"},
        {"A = [-1 0; 0 -2], B = [1; 1], C = [1 1], x0 = [0; 0], u = 1: state at t = 1 s?", "ctrl_ss_response"},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
    }
}

// A value its words before call a result of one capability is that result,
// whatever the word after it names: "a damping ratio of 0.25 overshoot" is a
// damping ratio, so the overshoot is asked of it; an overshoot given asks
// the damping ratio.
TEST(ControlAsk, AValueNamedAsAResultIsNoInputTheWordAfterItNames) {
    const SolvedCase cases[] = {
        // PO = 100 exp(-zeta pi / sqrt(1 - zeta^2)).
        {"how much does a system with damping ratio 0.4 overshoot, in percent?", "ctrl_percent_overshoot",
         "PO=25.382672198"},
        {"how much will a loop with a damping ratio of 0.25 overshoot?", "ctrl_percent_overshoot", "PO=44.4344225088"},
        {"a plant with zeta 0.5 overshoots by how many percent?", "ctrl_percent_overshoot", "PO=16.3033534822"},
        {"by how much does a loop with damping 0.7 overshoot?", "ctrl_percent_overshoot", "PO=4.59879102603"},
        // The overshoot given: the damping ratio is asked.
        {"what damping ratio gives 20 % overshoot?", "ctrl_damping_from_overshoot", "zeta=0.455949810769"},
        {"the step response overshoots by 25 %: what is the damping ratio?", "ctrl_damping_from_overshoot",
         "zeta=0.403712751943"},
        {"a 16 % overshoot means what zeta?", "ctrl_damping_from_overshoot", "zeta=0.503868102046"},
    };
    expect_solved(cases);
}

// A capability whose inputs merely fit answers no question asked with a word
// it does not hold, nor one that says a word of its name that a rival's name
// holds too: "the crossover frequency" is no frequency of the sensitivity
// peak (it is the loop's gain crossover), and "stable" of "a stable transfer
// function" is shared by "closed-loop stability".
TEST(ControlAsk, AWordTheCapabilityLacksOrSharesChoosesNoCapability) {
    const struct {
        const char* question;
        const char* outcome;
        const char* capability;  // "" for a close call
        const char* output;      // "name=JSON", or ""
    } cases[] = {
        {"what's the crossover frequency of L(s) = 10/(s(s+1))?", "SOLVED", "ctrl_stability_margins",
         "w_gc=3.08423283772"},
        {"crossover frequency of the loop L(s) = 5/(s(s+2))", "SOLVED", "ctrl_stability_margins", "w_gc=1.83988173727"},
        {"up to what gain is 1/(s(s+1)(s+3)) stable?", "AMBIGUOUS", "", ""},
        {"up to what gain does 1/(s(s+1)(s+3)) stay stable", "AMBIGUOUS", "", ""},
        // Closed with unity feedback, the transfer function's norm is no
        // longer a reading (which loop's?): the closed loop's stability is.
        {"up to what gain is 1/(s(s+1)(s+3)) stable in unity feedback?", "SOLVED", "ctrl_stable_gain_range",
         "K_max=12.0"},
        // Where they must not fire: the words the capability holds.
        {"gain crossover frequency of L(s) = 10/(s(s+1))", "SOLVED", "ctrl_stability_margins", "w_gc=3.08423283772"},
        {"frequency of the peak sensitivity for L(s) = 2/(s(s+1))", "SOLVED", "ctrl_sensitivity_peak",
         "w_ms=1.55377397403"},
        {"up to what gain K does K/(s(s+1)(s+3)) stay stable with unity feedback?", "SOLVED", "ctrl_stable_gain_range",
         "K_max=12.0"},
        {"peak gain of the stable 1/(s^2 + 0.2 s + 1)", "SOLVED", "ctrl_hinf_norm", "hinf=5.0251890763"},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        if (*c.capability) {
            EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        }
        if (*c.output) {
            expect_output(r, c.output, c.question);
        }
    }
}

// Poles to place written after the system's matrices ("place the poles of
// A = [...], B = [...] at -2 ± 2j") are the desired poles of the pole
// placement; poles a given gain puts are asked of the closed loop.
TEST(ControlAsk, PolesToPlaceAfterTheSystemsMatrices) {
    const SolvedCase cases[] = {
        // s^2 + 4s + 8 for the double integrator: K = [8, 4].
        {"place the poles of A = [0 1; 0 0], B = [0; 1] at -2 ± 2j by state feedback", "ctrl_ackermann", "K=[8.0,4.0]"},
        // s^2 + 6s + 9 against s^2 + k2 s + (k1 - 2).
        {"state feedback gain K putting the poles of A = [0 1; 2 0], B = [0; 1] at -3 and -3", "ctrl_ackermann",
         "K=[11.0,6.0]"},
        {"pole placement: put the closed-loop poles of A = [0 1; -2 -3], B = [0; 1] at -4 and -5", "ctrl_ackermann",
         "K=[18.0,6.0]"},
        {"observer gain that puts the estimator poles of A = [0 1; 0 0], C = [1 0] at -5 and -6", "ctrl_observer_gain",
         "L=[11.0,30.0]"},
        // A gain given: its closed-loop poles.
        {"closed-loop poles of A = [0 1; 0 0], B = [0; 1] with K = [2 3]", "ctrl_state_feedback_poles",
         "poles=[-2.0,-1.0]"},
    };
    expect_solved(cases);
    // Poles of the plant stated beside a test asked: no polynomial to place.
    const Value r = ask("the poles of A = [0 1; -2 -3] are at -1 and -2: is it controllable with B = [0; 1]?");
    EXPECT_NE(text(r, "capability"), "ctrl_ackermann") << text(r, "message");
}

// A formula written with symbols only ("4/(zeta wn)", "4/(ζωn)") holds no
// value, whatever follows it: its 4 is no settling band. A bracket holding
// s is a transfer function.
TEST(ControlAsk, AFormulaOfSymbolsHoldsNoValue) {
    const SolvedCase cases[] = {
        {"rule of thumb settling time 4/(zeta wn) for zeta = 0.5, wn = 2 rad/s", "ctrl_settling_time", "Ts=4.0"},
        {"settling time Ts = 4/(zeta*wn) with zeta 0.7 and wn 3 rad/s", "ctrl_settling_time", "Ts=1.90476190476"},
        {"using Ts = 4/(ζωn), zeta = 0.4, wn = 5 rad/s: settling time?", "ctrl_settling_time", "Ts=2.0"},
        {"exact settling time, not 4/(zeta wn), for zeta = 0.5 and wn = 2 rad/s, 2 % band", "ctrl_true_settling_time",
         "Ts=4.03817448696"},
    };
    expect_solved(cases);
    const Value r = ask("DC gain of 4/(s s + 3 s + 2)");
    EXPECT_EQ(text(r, "outcome"), "SOLVED") << text(r, "message");
    EXPECT_EQ(answer_value(r, "dc_gain"), "2.0");
}

// The reset time is the integral time: a capability that gives the
// integral time holds the word.
TEST(ControlAsk, TheResetTimeIsTheIntegralTime) {
    const struct {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* output;  // "name=JSON", or ""
    } cases[] = {
        // Ti = Kp / Ki.
        {"C(s) = 3 + 0.6/s + 1.5s in parallel form. What is the reset time Ti in the standard form?", "SOLVED",
         "ctrl_pid_parallel_to_standard", "Ti=5.0"},
        {"parallel PID Kp = 2, Ki = 0.5, Kd = 1: reset time?", "SOLVED", "ctrl_pid_parallel_to_standard", "Ti=4.0"},
        // A capability that gives no integral time does not hold it.
        {"reset time of 1/(s+1)?", "", "", ""},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        if (!*c.outcome) {
            EXPECT_NE(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
            continue;
        }
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        expect_output(r, c.output, c.question);
    }
}

// A crossover said without its kind is the gain crossover, where the loop's
// magnitude is 1; the phase crossover is called by its kind, and a filter's
// crossover is the corner between its bands.
TEST(ControlAsk, ABareCrossoverIsTheGainCrossover) {
    const struct {
        const char* question;
        const char* output;  // "name=JSON", or "" where no crossover of a loop is answered
    } cases[] = {
        // |L(jw)| = 1: w^2 (w^2 + 1) = 100 and the like.
        {"What is the crossover frequency of 10/(s(s+1))?", "w_gc=3.08423283772"},
        {"Find the crossover of L(s) = 10/(s(s+1)).", "w_gc=3.08423283772"},
        {"Where is the crossover of L(s) = 10/(s(s+1))?", "w_gc=3.08423283772"},
        {"L(s) = 5/(s(s+1)(s+3)): crossover frequency?", "w_gc=1.07113572308"},
        // Where it must not fire: the phase crossover said, a filter's corner.
        {"What is the phase crossover frequency of 10/(s(s+1)(s+2))?", "w_pc=1.41421356237"},
        {"phase-crossover of 10/(s(s+1)(s+2))", "w_pc=1.41421356237"},
        {"crossover frequency of the filter 2/(s+2)", ""},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        if (!*c.output) {
            EXPECT_NE(text(r, "outcome"), "SOLVED") << c.question;
            continue;
        }
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), "ctrl_stability_margins") << c.question;
        expect_output(r, c.output, c.question);
    }
}

// The time until a response settles, asked by its speed ("how quickly does
// it settle", "how long does it take to settle within 5 %", "how long before
// it settles"), is its settling time; a settling time asked with no band of
// a capability that gives two is the 2 % one, the band a settling time takes
// unless told.
TEST(ControlAsk, HowSoonItSettlesIsItsSettlingTime) {
    const SolvedCase cases[] = {
        // -tau ln(0.02) and -tau ln(0.05) of a first-order lag.
        {"How quickly does 1/(2s+1) settle?", "ctrl_first_order_specs", "settling_time_2=7.82404601086"},
        {"How fast does the output of 2/(4s+1) settle?", "ctrl_first_order_specs", "settling_time_2=15.6480920217"},
        {"How long does 1/(2s+1) take to settle within 5 %?", "ctrl_first_order_specs",
         "settling_time_5=5.99146454711"},
        {"How long before the reading of 1/(4s+1) settles?", "ctrl_first_order_specs", "settling_time_2=15.6480920217"},
        {"A sensor is modelled as 1/(0.2s+1). How fast does it settle?", "ctrl_first_order_specs",
         "settling_time_2=0.782404601086"},
        {"How soon will the thermometer, a first-order lag with tau = 8 s and unit gain, settle within 5% of its final "
         "value?",
         "ctrl_first_order_specs", "settling_time_5=23.9658581884"},
        {"settling time of 3/(0.5s+1)", "ctrl_first_order_specs", "settling_time_2=1.95601150271"},
        // A second-order system keeps its rule: 4/(zeta wn).
        {"How quickly does 25/(s^2+4s+25) settle?", "ctrl_settling_time", "Ts=2.0"},
        {"How fast does a second-order system with zeta 0.5 and wn 2 settle?", "ctrl_settling_time", "Ts=4.0"},
        // A band said keeps its band; the rise time is still the rise time.
        {"What is the 5% settling time of 4/(3s+1)?", "ctrl_first_order_specs", "settling_time_5=8.98719682066"},
        {"what is the rise time of 1/(2s+1)?", "ctrl_first_order_specs", "rise_time=4.39444915467"},
    };
    expect_solved(cases);
    // Where it must not fire: a settling that is no response's, a level to
    // settle at.
    for (const char* q : {"How long does it take to settle the account?", "How long will the lawsuit take to settle?",
                          "How long does the output of 5/(s+5) take to settle to 2 V?"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "capability"), "ctrl_first_order_specs") << q;
    }
}

// How much or how far a response overshoots is its percent overshoot, the
// "far" of "how far does it overshoot" no word of a quantity; a sentence that
// goes on past the overshoot keeps its words.
TEST(ControlAsk, HowFarItOvershootsIsItsPercentOvershoot) {
    const struct {
        const char* question;
        const char* percent;  // PO, or "" where the rule must not answer
    } cases[] = {
        // 100 exp(-pi zeta / sqrt(1 - zeta^2)), zeta = a/(2 wn) of wn^2/(s^2 + a s + wn^2).
        {"How much does 25/(s^2+4s+25) overshoot?", "25.382672198"},
        {"How far does 25/(s^2+4s+25) overshoot?", "25.382672198"},
        {"how far does the step response of 16/(s^2+3s+16) overshoot, in percent?", "28.0596719899"},
        {"How far will the output of 9/(s^2 + 2s + 9) overshoot its final value, in percent?", "32.9321522125"},
        {"A servo is 16/(s^2 + 2s + 16). How much does it overshoot?", "44.4344225088"},
        {"How much will a second-order system with damping ratio 0.6 overshoot its final value?", "9.47802248422"},
        {"How much does the output overshoot when K = 5 for 1/(s(s+1))?", ""},
        {"How much does the stock price overshoot?", ""},
    };
    for (const auto& c : cases) {
        const Value r = ask(c.question);
        if (!*c.percent) {
            EXPECT_NE(text(r, "outcome"), "SOLVED") << c.question;
            continue;
        }
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), "ctrl_percent_overshoot") << c.question;
        EXPECT_EQ(answer_value(r, "PO"), c.percent) << c.question;
    }
}

// A verdict to be shown by a named method ("Verify using the Routh criterion
// that ... is stable", "Show by the rank test that ... is controllable") asks
// the verdict of that method's capability, never a figure of its working
// (the Routh table's first column) nor a gain range the same name holds.
TEST(ControlAsk, AVerdictShownByANamedMethodAsksTheVerdict) {
    const SolvedCase cases[] = {
        // Roots -2 and -1 ± j.
        {"Verify using the Routh criterion that s^3 + 4s^2 + 6s + 4 is stable.", "ctrl_routh_hurwitz", "stable=true"},
        {"Using the Routh criterion, verify that s^3 + 4s^2 + 6s + 4 is stable.", "ctrl_routh_hurwitz", "stable=true"},
        {"Verify that s^3 + 4s^2 + 6s + 4 is stable by the Routh criterion.", "ctrl_routh_hurwitz", "stable=true"},
        // First column 1, 5, 5.6, 2.
        {"Prove that the closed loop with characteristic equation s^3 + 5s^2 + 6s + 2 = 0 is stable using Routh's "
         "criterion.",
         "ctrl_routh_hurwitz", "stable=true"},
        // First column 1, 2, 1, -6, 5: two sign changes.
        {"Check via the Routh table that s^4 + 2s^3 + 3s^2 + 4s + 5 is unstable.", "ctrl_routh_hurwitz",
         "stable=false"},
        {"Check according to the Routh-Hurwitz criterion that s^4 + 2s^3 + 3s^2 + 4s + 5 is unstable.",
         "ctrl_routh_hurwitz", "stable=false"},
        // Roots 0.5 ± 0.5j inside the unit circle.
        {"Verify with the Jury test that z^2 - z + 0.5 is stable.", "ctrl_jury_test", "stable=true"},
        {"Show by the rank test that the pair A = [0 1; -2 -3], B = [0; 1] is controllable.", "ctrl_controllability",
         "controllable=true"},
    };
    expect_solved(cases);
    // A sentence that goes on past the verdict keeps its words: the count
    // asked after "hence" is not the verdict.
    const Value r =
        ask("Show that s^3 + 2s^2 + 3s + 10 is unstable, and hence find the number of right-half-plane "
            "poles.");
    EXPECT_NE(text(r, "target"), "stable") << text(r, "message");
}

// An amount asked with no result named and closed by its unit ("how much
// does it attenuate ..., in dB?", "how far from instability ... in
// degrees?") is the one result written in that unit; "what is it in
// degrees?" asks of a thing named before, whose headline answers.
TEST(ControlAsk, TheClosingUnitOfAnAmountNamesTheResult) {
    const SolvedCase cases[] = {
        // 20 log10(1/sqrt(2)) at the corner of 1/(0.5s+1).
        {"How much does 1/(0.5s+1) attenuate a 2 rad/s sine, in dB?", "", "magnitude_db=-3.01029995664"},
        {"What is the frequency response of 1/(0.5s+1) at 2 rad/s, in dB?", "", "magnitude_db=-3.01029995664"},
        // 10/(s(s+1)(s+5)): phase margin, and the gain margin 30/10 in dB.
        {"How far from instability is 10/(s(s+1)(s+5)) in degrees?", "", "pm_deg=25.3898232634"},
        {"How close to instability is L(s) = 10/(s(s+1)(s+5)), in degrees?", "", "pm_deg=25.3898232634"},
        {"How far from instability is 10/(s(s+1)(s+5)) in dB?", "", "gm_db=9.54242509439"},
        // 180 + 71.57 - 108.43 - 90 degrees from the pole -1 + 3j.
        {"I'm sketching the root locus of G(s) = (s + 2)/(s(s^2 + 2s + 10)) and placed the asymptotes. I'm not sure "
         "about the angle at which the locus leaves the complex pole. What is it in degrees?",
         "", "departure_deg=53.1301023542"},
    };
    expect_solved(cases);
}

// The peak overshoot ("Mp") is the overshoot, measured at the peak: a
// capability of the overshoot reads it. The peak itself, asked with no word
// of a time, is a value the peak time does not answer.
TEST(ControlAsk, ThePeakOvershootIsTheOvershootAndThePeakNoTime) {
    const SolvedCase cases[] = {
        // -ln 0.2 / sqrt(pi^2 + ln^2 0.2).
        {"What damping is needed for Mp = 20%?", "ctrl_damping_from_overshoot", "zeta=0.455949810769"},
        {"Find zeta for a peak overshoot of 20 %.", "ctrl_damping_from_overshoot", "zeta=0.455949810769"},
        {"What is the peak overshoot of 25/(s^2+4s+25)?", "ctrl_percent_overshoot", "PO=25.382672198"},
        // The time of the peak asked keeps the peak time: pi / (wn sqrt(1 - zeta^2)).
        {"What is the peak time for zeta 0.5 and wn 4?", "ctrl_peak_time", "Tp=0.906899682117"},
        {"How long until the first peak for zeta 0.5, wn 4?", "ctrl_peak_time", "Tp=0.906899682117"},
    };
    expect_solved(cases);
    const Value r = ask("What is the peak of the step response of 25/(s^2+4s+25)?");
    EXPECT_NE(text(r, "outcome"), "SOLVED") << text(r, "message");
}

// Of the two Ziegler-Nichols capabilities a question calls by the method's
// name, the one its values complete answers: an FOPDT "model" stated by its
// gain, time constant and dead time is read by the reaction curve, a model
// written as a transfer function by the tuning from the plant.
TEST(ControlAsk, TheNamedMethodsCompleteReadingAnswers) {
    const SolvedCase cases[] = {
        // 1.2 T / (K L) = 1.2 * 20 / (1.5 * 2).
        {"With an FOPDT model K = 1.5, tau = 20 s, theta = 2 s, what Ziegler-Nichols PID Kp?", "ctrl_zn_reaction",
         "Kp=8.0"},
        {"Ziegler-Nichols PID for the process model K = 2, L = 1 s, T = 10 s: Kp?", "ctrl_zn_reaction", "Kp=6.0"},
        // 0.45 Ku with Ku = 8 for (s+1)^-3.
        {"ZN tuning of the model 1/(s+1)^3 for a PI controller", "ctrl_zn_from_plant", "Kp=3.6"},
    };
    expect_solved(cases);
}

// The band written inside the asked phrase after its verb ("what is the
// exact 2 % settling time") qualifies the asked result: it is the band the
// capability takes, no value of another result.
TEST(ControlAsk, ABandInsideTheAskedPhraseIsTheBand) {
    const SolvedCase cases[] = {
        // The last time |y - 1| leaves the band, from the step response.
        {"What is the exact 2% settling time for zeta 0.5, wn 2?", "ctrl_true_settling_time", "Ts=4.03817448696"},
        {"What is the exact 5% settling time for zeta 0.5, wn 2?", "ctrl_true_settling_time", "Ts=2.64454661015"},
        {"What is the 2% settling time for zeta 0.5, wn 2?", "ctrl_settling_time", "Ts=4.0"},
        {"What is the 10-90% rise time for zeta 0.5 and wn 4?", "ctrl_rise_time_second", "Tr_10_90=0.409393236832"},
        // Values first, and the asked words alone in the last sentence.
        {"Damping ratio 0.5, natural frequency 2 rad/s. Exact 2% settling time of the step response (in seconds)?",
         "ctrl_true_settling_time", "Ts=4.03817448696"},
        {"zeta 0.5 and wn 2. true 5 % settling time?", "ctrl_true_settling_time", "Ts=2.64454661015"},
        {"zeta 0.5, wn 4. Exact 10-90% rise time?", "ctrl_rise_time_second", "Tr_10_90=0.409393236832"},
    };
    expect_solved(cases);
}

// A question of when asks a time: "when does the response enter the 2 %
// band for good" is the exact settling time, never the index of the last
// extremum outside the band that the same words name.
TEST(ControlAsk, AQuestionOfWhenAsksATime) {
    const SolvedCase cases[] = {
        {"Forget the 4/(zeta wn) estimate: when does the response of zeta 0.5, wn 2 really enter the 2 % band for "
         "good?",
         "ctrl_true_settling_time", "Ts=4.03817448696"},
        {"When is the 2% band entered for zeta = 0.5, wn = 2, exactly?", "ctrl_true_settling_time", "Ts=4.03817448696"},
    };
    expect_solved(cases);
    // The index is still there when it is asked.
    const Value r = ask("exact 2 % settling time for zeta 0.5, wn 2: index of the last extremum outside the band?");
    EXPECT_NE(text(r, "target"), "Ts") << text(r, "message");
}

// Two transfer functions summed are connected in parallel, two that follow
// one another in series; a loop's feedback path keeps the loop.
TEST(ControlAsk, SummedFunctionsAreInParallelAndFollowingOnesInSeries) {
    const SolvedCase cases[] = {
        // 2(s + 5) + (s + 1) over (s + 1)(s + 5).
        {"The outputs of 2/(s+1) and 1/(s+5) are added. What is the numerator of the sum?", "ctrl_parallel_connection",
         "num=[3.0,11.0]"},
        {"What is the transfer function of 2/(s+1) plus 1/(s+5)?", "ctrl_parallel_connection", "num=[3.0,11.0]"},
        {"Sum of the transfer functions 2/(s+1) and 1/(s+5): numerator?", "ctrl_parallel_connection", "num=[3.0,11.0]"},
        {"The blocks 2/(s+1) and 1/(s+5) are connected one after the other. What is the overall denominator?",
         "ctrl_series_connection", "den=[1.0,6.0,5.0]"},
        {"The product of 2/(s+1) and 1/(s+5): denominator?", "ctrl_series_connection", "den=[1.0,6.0,5.0]"},
        // (s + 1)(s + 5) + 2 of the loop.
        {"Unity feedback around 2/(s+1) with 1/(s+5) added in the feedback path: closed-loop denominator?",
         "ctrl_feedback_connection", "den=[1.0,6.0,7.0]"},
    };
    expect_solved(cases);
}

// How much a response lags a sine is its phase, never the magnitude the
// capability leads with; how much it attenuates stays the magnitude.
TEST(ControlAsk, HowMuchItLagsIsItsPhase) {
    const SolvedCase cases[] = {
        // -atan(w tau) at the corner.
        {"How much does 1/(2s+1) lag a 0.5 rad/s sinusoid?", "ctrl_first_order_freq", "phase_deg=-45.0"},
        {"How far does the output of 1/(0.5s+1) lag behind a 2 rad/s input?", "ctrl_first_order_freq",
         "phase_deg=-45.0"},
        {"How much does a first-order lag with K = 1 and tau = 2 s attenuate at 0.5 rad/s?", "ctrl_first_order_freq",
         "magnitude=0.707106781187"},
    };
    expect_solved(cases);
}

// The unit an answer is wanted in ("the time constant in seconds") names no
// input: the time constant asked is the result, not the tau given.
TEST(ControlAsk, TheUnitOfTheAnswerNamesNoInput) {
    const SolvedCase cases[] = {
        {"A tank is modelled by 2/(10s + 1). What is the time constant in seconds?", "ctrl_first_order_specs",
         "time_constant=10.0"},
        {"What is the time constant of 3/(20s+1)?", "ctrl_first_order_specs", "time_constant=20.0"},
        {"What is the natural frequency in rad/s of s^2 + 4s + 16?", "ctrl_second_order_params", "wn=4.0"},
    };
    expect_solved(cases);
}

// A greeting that opens the question ("Hi,", "Hey all -", "Good morning
// everyone,"), with a short remark after it ("quick one:"), asks nothing: the
// question reads as it does without it. A question outside the field stays
// unanswered with or without one.
TEST(ControlAsk, AGreetingBeforeTheQuestionAsksNothing) {
    struct Case {
        const char* question;
        const char* capability;
        const char* output;
        const char* value;  // the output's value in the answer, as JSON
    } answered[] = {
        {"Hi quick one, gain margin of G(s) = 10/(s(s+1)(s+5))", "ctrl_stability_margins", "gm", "3.0"},
        {"Hi, H2 norm of 1/(s+2)?", "ctrl_h2_norm", "h2", "0.5"},
        {"Yo, overshoot for zeta = 0.5?", "ctrl_percent_overshoot", "PO", "16.3033534822"},
        {"Hello team - phase margin of 4/(s(s+2))", "ctrl_stability_margins", "pm_deg", "51.827292373"},
        {"Hi, quick one: bandwidth of 1/(0.5s+1)", "ctrl_bandwidth", "wb", "2.0"},
        {"Good morning everyone, the DC gain of (s+3)/(s^2+4s+3)", "ctrl_dc_gain", "dc_gain", "1.0"},
    };
    for (const Case& c : answered) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.output) << c.question;
        EXPECT_EQ(answer_value(r, c.output), c.value) << c.question;
    }
    // A result named with nothing to compute it from still asks for it.
    const Value plant = ask("Hey, phase margin of my plant?");
    EXPECT_EQ(text(plant, "outcome"), "NEEDS_INPUT");
    EXPECT_EQ(text(plant, "capability"), "ctrl_stability_margins");
    for (const char* q : {"Hello, boiling point of water at sea level?", "Hi all, best pizza place near the lab?"}) {
        const Value r = ask(q);
        EXPECT_EQ(text(r, "outcome"), "OUT_OF_SCOPE") << q << ": " << text(r, "capability");
    }
    EXPECT_NE(text(ask("Hi, quick one: what is the square root of 2?"), "outcome"), "SOLVED");
}

// "How much phase lead can a lead compensator give at most?": the verb after
// a modal and its subject is the clause's, so the question asks by its
// "how much", and names the lead's maximum phase even when its corners are
// not given. With the writer or the reader as the subject ("how can I
// find") the verb is the request it always was.
TEST(ControlAsk, AVerbAfterAModalAndItsSubjectIsTheQuestionsVerb) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* output;
        const char* value;  // "" when nothing is answered
    } cases[] = {
        {"How much phase lead can a lead compensator give at most?", "NEEDS_INPUT", "ctrl_lead_max_phase",
         "phi_max_deg", ""},
        {"A lead compensator has alpha = 0.1. How much phase lead can it give at most?", "NEEDS_INPUT",
         "ctrl_lead_max_phase", "phi_max_deg", ""},
        {"A lead with zero at 1 rad/s and pole at 9 rad/s: how much phase lead can such a network give at most?",
         "SOLVED", "ctrl_lead_max_phase", "phi_max_deg", "53.1301023542"},
        {"How much phase can the compensator (s+1)/(s+10) add at most?", "SOLVED", "ctrl_lead_max_phase", "phi_max_deg",
         "54.9031987724"},
        {"How can I find the overshoot for zeta = 0.5?", "SOLVED", "ctrl_percent_overshoot", "PO", "16.3033534822"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), c.output) << c.question;
        if (*c.value) {
            EXPECT_EQ(answer_value(r, c.output), c.value) << c.question;
        }
    }
}

// "Where does the resonant peak sit?": a peak or a maximum asked with a
// "where" that opens the sentence asks its frequency. Asked by its size, or
// with a "where" that explains a symbol, it is the peak itself.
TEST(ControlAsk, WhereAPeakSitsIsItsFrequency) {
    const AnswerCase cases[] = {
        {"zeta = 0.25, wn = 4 rad/s. Where does the resonant peak sit?", "ctrl_resonant_peak", "wr", "3.74165738677"},
        {"H-infinity norm of 4/(s^2+0.8s+4): where does the peak sit?", "ctrl_hinf_norm", "w_peak", "1.91833260933"},
        {"L = 2/(s(s+1)): where does the sensitivity peak occur?", "ctrl_sensitivity_peak", "w_ms", "1.55377397403"},
        {"Where's the peak of the sensitivity for L = 2/(s(s+1))?", "ctrl_sensitivity_peak", "w_ms", "1.55377397403"},
        {"Lead (s+1)/(s+9): where is the phase maximum?", "ctrl_lead_max_phase", "w_max", "3.0"},
        // Not asked with "where".
        {"zeta 0.25, wn 4: how high is the resonant peak?", "ctrl_resonant_peak", "Mr", "2.06559111798"},
        {"Lead (s+1)/(s+9): how much phase lead at most, where M is the maximum?", "ctrl_lead_max_phase", "phi_max_deg",
         "53.1301023542"},
    };
    expect_answers(cases);
}

// A closing list of the results' own symbols asks them in the order written:
// the first one leads the answer.
TEST(ControlAsk, AClosingListOfSymbolsIsLedByItsFirst) {
    const AnswerCase cases[] = {
        {"For Kp = 4, Ti = 2 s and Td = 0.5 s, find Ki, Kd.", "ctrl_pid_standard_to_parallel", "Ki", "2.0"},
        {"For Kp = 4, Ti = 2 s and Td = 0.5 s, find Kd, Ki.", "ctrl_pid_standard_to_parallel", "Kd", "2.0"},
        {"Ku = 10 and Tu = 2 s, Ziegler-Nichols PI: Kp, Ti?", "ctrl_zn_ultimate", "Kp", "4.5"},
        {"Ku = 10 and Tu = 2 s, Ziegler-Nichols PID: Kp, Ti, Td?", "ctrl_zn_ultimate", "Kp", "6.0"},
        {"Ku = 10 and Tu = 2 s, Ziegler-Nichols PID: Td?", "ctrl_zn_ultimate", "Td", "0.25"},
    };
    expect_answers(cases);
}

// "..., and at which frequency?": a question word after "and" and a
// preposition adds a second question to the one asked first, which leads the
// answer. Asked alone, the frequency leads.
TEST(ControlAsk, AQuestionAddedWithAndAtWhichFollowsTheFirst) {
    const AnswerCase cases[] = {
        {"Lead compensator (s+1)/(s+9): how much phase can it add at most, and at which frequency?",
         "ctrl_lead_max_phase", "phi_max_deg", "53.1301023542"},
        {"H-infinity norm of 4/(s^2+0.8s+4) and at what frequency it sits", "ctrl_hinf_norm", "hinf", "2.5515518154"},
        {"What is the gain margin of 10/(s(s+1)(s+5)), and at what frequency does it occur?", "ctrl_stability_margins",
         "gm", "3.0"},
        {"What is the peak sensitivity of L = 2/(s(s+1)) and at what frequency?", "ctrl_sensitivity_peak", "Ms",
         "1.78540545611"},
        {"At what frequency does the H-infinity norm of 4/(s^2+0.8s+4) occur?", "ctrl_hinf_norm", "w_peak",
         "1.91833260933"},
    };
    expect_answers(cases);
}

// "the denominator polynomial", "numerator coefficients": the word of the
// form after the part asked is no result, so the part is the one asked.
TEST(ControlAsk, APolynomialOrCoefficientsAfterAPartAsksThatPart) {
    const AnswerCase cases[] = {
        {"Tustin of 1/(s+1), T = 0.1 s: what is the denominator polynomial in z?", "ctrl_tustin", "denz",
         "[1.0,-0.904761904762]"},
        {"Tustin of 1/(s+1), T = 0.1 s: numerator polynomial?", "ctrl_tustin", "numz",
         "[0.047619047619,0.047619047619]"},
        {"Backward Euler of 2/(s+4) with T = 0.1 s: give the numerator coefficients", "ctrl_backward_euler", "numz",
         "[0.142857142857,0.0]"},
        {"ZOH of 1/(s+2), T = 0.1 s: what are the denominator coefficients?", "ctrl_c2d_zoh", "denz",
         "[1.0,-0.818730753078]"},
        // A polynomial a result's meaning holds stays that result.
        {"A = [0 1; -2 -3]: characteristic polynomial?", "ctrl_ss_eigenvalues", "char_poly", "[1.0,3.0,2.0]"},
    };
    expect_answers(cases);
}

// A design that names the controller it gives ("PI for the plant ...",
// "design a PI ...") and asks no result of it is led by the proportional
// gain; a gain it names still leads.
TEST(ControlAsk, AControllerDesignAskedWholeIsLedByTheProportionalGain) {
    struct Case {
        const char* question;
        const char* output;
        const char* value;
    } cases[] = {
        {"PI for first-order plant 1/(4s+1) for zeta = 0.8, wn = 2 rad/s", "Kp", "11.8"},
        {"Design a PI for the plant 2/(3s+1) placing the poles at zeta 0.7, wn 1.5 rad/s", "Kp", "2.65"},
        {"PI for the plant 2/(3s+1): give Kp, Ki for zeta 0.7, wn 1.5 rad/s", "Kp", "2.65"},
        {"PI pole placement for 1/(4s+1), zeta 0.8, wn 2: integral gain?", "Ki", "16.0"},
        {"PI for the plant 2/(3s+1) placing the poles at zeta 0.7, wn 1.5 rad/s, Ki", "Ki", "3.375"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), "ctrl_pi_pole_placement") << c.question;
        EXPECT_EQ(text(r, "target"), c.output) << c.question;
        EXPECT_EQ(answer_value(r, c.output), c.value) << c.question;
    }
}

// A step response taken for a unit step, with no input for the step's size:
// a step of size 1 in the signal's unit ("for a 1 V step", "a step of 1 V")
// is the unit step it assumes; a step of another size stays unread, for no
// input scales the response.
TEST(ControlAsk, AStepOfSizeOneIsTheUnitStepAResponseAssumes) {
    struct Case {
        const char* question;
        const char* value;  // "" when the question is not answered
    } cases[] = {
        {"Servo with DC gain K = 2.5 deg/V, zeta = 0.6 and wn = 8 rad/s. For a 1 V step, what should the output be "
         "0.3 s after the step?",
         "2.28523419489"},
        {"zeta 0.5, wn 2 rad/s, DC gain 1, step of 1 V: the output at t = 1 s?", "0.849425634854"},
        {"zeta = 0.4 and wn = 5 rad/s, K = 2: a 1 mm step goes in; where is the output at t = 0.5 s?", "2.24411058907"},
        {"zeta 0.5, wn 2 rad/s, K = 1: for a 3 V step, the output at t = 1 s?", ""},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "capability"), "ctrl_second_order_step") << c.question;
        if (*c.value) {
            EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
            EXPECT_EQ(answer_value(r, "y"), c.value) << c.question;
        } else {
            EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT") << c.question;
        }
    }
}

// "The output settled 12 units higher" is the output's change, as "settled
// 12 degC higher" is: a count of units before "higher" is no level.
TEST(ControlAsk, AnOutputSettledSomeUnitsHigherIsItsChange) {
    struct Case {
        const char* question;
        const char* value;  // theta, "" when not answered
    } cases[] = {
        {"Bump test: input stepped by 5 units, temperature settled 12 units higher; 28.3 % of the change at 3.4 s "
         "and 63.2 % at 7.9 s. Smith dead time?",
         "1.15"},
        {"Step test data: input stepped by 5 units, output settled 12 units higher; the output reached 28.3 % of its "
         "change at t = 3.4 s and 63.2 % at t = 7.9 s. Find the dead time (Smith's method).",
         "1.15"},
        {"Bump test: valve +5 %, temperature settled 12 degC higher; 28.3 % of the change at 3.4 s and 63.2 % at "
         "7.9 s. Smith dead time?",
         "1.15"},
        // A level reached, with no start said, is no change.
        {"The input moved 2 units and the output settled at 6 units; 28.3 % at 3 s, 63.2 % at 7 s. Smith dead time?",
         ""},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "capability"), "ctrl_fopdt_smith") << c.question;
        if (*c.value) {
            EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
            EXPECT_EQ(answer_value(r, "theta"), c.value) << c.question;
        } else {
            EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT") << c.question;
        }
    }
}

// "Two lags in series", "three lags in cascade": lags counted or chained
// make up the plant, and name no lag compensator; a lag compensator named
// as such still is one.
TEST(ControlAsk, LagsCountedOrChainedAreThePlant) {
    const AnswerCase cases[] = {
        {"Two lags in series, 5/((0.1s + 1)(0.02s + 1)). Where is the -3 dB bandwidth?", "ctrl_bandwidth", "wb",
         "9.63529074384"},
        {"Three lags in cascade, 1/(s+1)^3: gain margin?", "ctrl_stability_margins", "gm", "8.0"},
        {"The plant is two first-order lags in cascade, 2/((s+1)(0.5s+1)). DC gain?", "ctrl_dc_gain", "dc_gain", "2.0"},
        {"A lag compensator with beta 10 and crossover 2 rad/s, zero a decade below: where is the pole?",
         "ctrl_lag_design", "pole", "0.02"},
    };
    expect_answers(cases);
}

// "What steady error remains ...": a verb of lasting after the asked words
// ends them, as "gives" does, and the words before it name the result.
TEST(ControlAsk, AVerbOfLastingEndsTheAskedWords) {
    struct Case {
        const char* question;
        const char* capability;
        const char* value;  // ess
    } cases[] = {
        {"A lag with a gain of 4 and a time constant of 2 s is under P control with Kp = 1. What steady error "
         "remains after a unit step?",
         "ctrl_closed_loop_first_order_p", "0.2"},
        {"Unity feedback around 10/(s(s+2)): what steady-state error remains for a unit ramp?", "ctrl_error_constants",
         "0.2"},
        {"K = 2, tau = 8 s under P control with Kp = 3: what steady-state error persists after a unit step?",
         "ctrl_closed_loop_first_order_p", "0.142857142857"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "target"), "ess") << c.question;
        EXPECT_EQ(answer_value(r, "ess"), c.value) << c.question;
    }
}

// The operating point a model was linearised at ("linearised at 40 % level",
// "linearized around 1500 rpm") says where the model holds and is no value
// of it.
TEST(ControlAsk, TheOperatingPointOfALinearisedModelIsNoValue) {
    const AnswerCase cases[] = {
        {"Two-tank model linearised at 40 % level, time in minutes: A = [-0.5 0.2; 0.5 -0.4]. Where are the "
         "eigenvalues of this state matrix?",
         "ctrl_ss_eigenvalues", "eigenvalues", "[-0.770156211872,-0.129843788128]"},
        {"Model linearized around 1500 rpm: G(s) = 3/(2s+1). DC gain?", "ctrl_dc_gain", "dc_gain", "3.0"},
        {"Linearized model A = [0 1; -2 -3]: eigenvalues?", "ctrl_ss_eigenvalues", "eigenvalues", "[-2.0,-1.0]"},
    };
    expect_answers(cases);
}

// "Could someone tell me the damping ratio?", "can you please tell me the
// peak time?": a polite request to be told opens the asked words.
TEST(ControlAsk, APoliteRequestToBeToldOpensTheAskedWords) {
    const AnswerCase cases[] = {
        {"Our sampled loop runs at 100 Hz and the closed-loop pole pair sits at z = 0.9 ± 0.15i. Could someone tell "
         "me the equivalent continuous-time damping ratio?",
         "ctrl_z_to_s_pole", "zeta", "0.485285912888"},
        {"zeta = 0.4 and wn = 5 rad/s. Could you tell me the peak time?", "ctrl_peak_time", "Tp", "0.685551720847"},
        {"zeta = 0.5: can someone please tell me the percent overshoot?", "ctrl_percent_overshoot", "PO",
         "16.3033534822"},
    };
    expect_answers(cases);
}

// A question, its outcome and, when it is answered, the output it leads
// with and that output's value.
struct OutcomeCase {
    std::string question;
    const char* outcome;
    const char* output;
    const char* value;
};

void expect_outcomes(std::span<const OutcomeCase> cases) {
    for (const OutcomeCase& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question << ": " << text(r, "message");
        if (std::string(c.outcome) != "SOLVED") continue;
        EXPECT_EQ(text(r, "target"), c.output) << c.question;
        EXPECT_EQ(answer_value(r, c.output), c.value) << c.question;
    }
}

// A call asked of the model the question gives ("dcgain(ss(A,B,C,D)) = ?",
// "eig(A) = ?") asks what its name says: its arguments only name the values
// given. A call of a letter given no value stays unread.
TEST(ControlAsk, ACallOfTheGivenModelAsksWhatItsNameSays) {
    const OutcomeCase cases[] = {
        {"A = [-1 0; 0 -4]; B = [1; 2]; C = [1 0]; D = 0;\ndcgain(ss(A,B,C,D)) = ?", "SOLVED", "dc_gain", "1.0"},
        {"A = [-1 0; 0 -4]; B = [1; 2]; C = [1 0]; D = 0; sys = ss(A,B,C,D); dcgain(sys) = ?", "SOLVED", "dc_gain",
         "1.0"},
        {"A = [0 1; -2 -3]; eig(A) = ?", "SOLVED", "eigenvalues", "[-2.0,-1.0]"},
        {"A = [0 1; -2 -3]; eig(B) = ?", "NEEDS_INPUT", "", ""},
    };
    expect_outcomes(cases);
}

// A step test or a process response in engineering units that leaves out
// one of the values its capability needs (the peak's time, the changes of a
// Smith fit, the plant's gain, the first peak, the moment asked) is not
// answered, however the rest is read.
TEST(ControlAsk, AStepTestInEngineeringUnitsWithAValueLeftOutIsNotAnswered) {
    const OutcomeCase cases[] = {
        {"Step test: the output settled at 10 mm and peaked at 11.8 mm. Natural frequency of a second-order fit?",
         "NEEDS_INPUT", "", ""},
        {"Smith fit: the 28.3 % point at 95 s and the 63.2 % point at 160 s. Process gain?", "NEEDS_INPUT", "", ""},
        {"A P-only controller of gain 2.6 %/degC on a process with time constant 6.5 min: closed-loop time "
         "constant?",
         "NEEDS_INPUT", "", ""},
        {"A free oscillation: five cycles later the peak is down to a quarter of the first one. Damping ratio?",
         "NEEDS_INPUT", "", ""},
        {"Furnace: 0.8 degC per % fuel, time constant 3.5 min, dead time 45 s. Fuel valve opened a further 15 % at "
         "t = 0. What temperature rise do we see?",
         "NEEDS_INPUT", "", ""},
    };
    expect_outcomes(cases);
}

TEST(ControlAsk, ASubstitutionForSNamesItsDiscretization) {
    // "s -> (z-1)/(Tz)" is the substitution of backward Euler's method and
    // "s = (z - 1)/T" that of forward Euler: written, it names the method;
    // any other substitution in z and T holds no value. A point "s = -2 +
    // 3j" is no substitution.
    const AnswerCase cases[] = {
        {"Discretize G(s) = 1/(s + 1) with s = (z - 1)/(T z), T = 0.1 s. Denominator in z?", "ctrl_backward_euler",
         "denz", "[1.0,-0.909090909091]"},
        {"Map G(s) = 2/(s + 4) with s -> (z-1)/T at T = 0.05 s: denominator of G(z)?", "ctrl_forward_euler", "denz",
         "[1.0,-0.8]"},
        {"Backward Euler, not forward: s -> (z-1)/(Tz). G(s) = 3/(s + 2), T = 0.2 s. Numerator of G(z)?",
         "ctrl_backward_euler", "numz", "[0.428571428571,0.0]"},
        {"Tustin with s = 2/T (z-1)/(z+1): 1/(s+1), T = 0.1 s. Denominator in z?", "ctrl_tustin", "denz",
         "[1.0,-0.904761904762]"},
        {"Value of G(s) = 1/(s+1) at s = -2 + 3j?", "ctrl_tf_evaluate", "magnitude", "0.316227766017"},
    };
    expect_answers(cases);
}

TEST(ControlAsk, AChoiceSetAsideIsExcludedAndTheOtherRead) {
    // "X, not Y", "X rather than Y", "X instead of Y", "I don't want Y" and
    // "(not Y)" where Y names another result of the same capability, a
    // variant by its percentages, another method or another capability:
    // Y is never the answer and X is read.
    const AnswerCase read[] = {
        // Variants named by their percentages.
        {"zeta 0.7, wn 2 rad/s: 10-90 % rise time please, not the 0-100 % one", "ctrl_rise_time_second", "Tr_10_90",
         "1.06310093485"},
        {"I don't want the 10-90 rise time; give me the 0-100 % rise time for zeta = 0.5 and wn = 4 rad/s.",
         "ctrl_rise_time_second", "Tr_0_100", "0.604599788078"},
        {"First-order plant 3/(2s+1): 2% settling time, not 5%.", "ctrl_first_order_specs", "settling_time_2",
         "7.82404601086"},
        {"For 4/(0.5s + 1), give me the 5 % settling time rather than the 2 % one.", "ctrl_first_order_specs",
         "settling_time_5", "1.49786613678"},
        {"The 5 % settling time of 2/(3s + 1) instead of the 2 % one", "ctrl_first_order_specs", "settling_time_5",
         "8.98719682066"},
        // Methods.
        {"Use forward Euler, not backward difference: G(s) = 1/(s + 2), T = 0.05 s. Denominator of G(z)?",
         "ctrl_forward_euler", "denz", "[1.0,-0.9]"},
        {"Tustin instead of zero-order hold: discretize 1/(s+1) with T = 0.1 s", "ctrl_tustin", "denz",
         "[1.0,-0.904761904762]"},
        {"Discretize 2/(s+3) by zero-order hold rather than Tustin, T = 0.2 s.", "ctrl_c2d_zoh", "denz",
         "[1.0,-0.548811636094]"},
        {"ZOH, not Tustin (bilinear): 3/(s + 2), T = 0.5 s. Denominator in z?", "ctrl_c2d_zoh", "denz",
         "[1.0,-0.367879441171]"},
        // Capabilities named by the word that tells them apart.
        {"Continuous-time LQR, not the discrete one: A = [0 1; 0 0], B = [0; 1], Q = eye(2), R = 1. Gain K?",
         "ctrl_lqr", "K", "[1.0,1.73205080757]"},
        {"Discrete LQR instead of the continuous one: A = [1 0.1; 0 1], B = [0.005; 0.1], Q = eye(2), R = 1. Gain K?",
         "ctrl_dlqr", "K", "[0.917074563114,1.63559618505]"},
        {"H2 norm rather than the H-infinity norm of 1/(s^2 + s + 1)", "ctrl_h2_norm", "h2", "0.707106781187"},
        {"Controllability matrix rather than the Gramian: A = [0 1; -2 -3], B = [0; 1]. Its rank?",
         "ctrl_controllability", "rank", "2"},
        {"Observer gain (the estimator, not the state-feedback gain K) for A = [0 1; -2 -3], C = [1 0], observer "
         "poles at -5 and -6",
         "ctrl_observer_gain", "L", "[8.0,4.0]"},
        // Other results of the same capability.
        {"Phase margin, not gain margin, of G(s) = 10/(s(s+1)(s+5))", "ctrl_stability_margins", "pm_deg",
         "25.3898232634"},
        {"Natural frequency, not the damping ratio, of s^2 + 4s + 25", "ctrl_second_order_params", "wn", "5.0"},
        {"Final value instead of the DC gain: step of 2 into (s + 3)/(s^2 + 4s + 3)", "ctrl_dc_gain", "final_value",
         "2.0"},
        {"We don't want the peak time, just the percent overshoot for zeta = 0.25.", "ctrl_percent_overshoot", "PO",
         "44.4344225088"},
        // Abbreviations set aside, and "Not Y:" opening the question.
        {"PM, not GM, of G(s) = 10/(s(s+1)(s+5))", "ctrl_stability_margins", "pm_deg", "25.3898232634"},
        {"Tustin instead of ZOH: 1/(s+1), T = 0.1 s", "ctrl_tustin", "denz", "[1.0,-0.904761904762]"},
        {"Not the ZOH: Tustin discretization of 1/(s+2) with T = 0.1 s", "ctrl_tustin", "denz",
         "[1.0,-0.818181818182]"},
        // "Skip Y, just X", "Forget Y, only X" and "X; not Y".
        {"Skip the Gramian, just the controllability matrix rank: A = [0 1; -2 -3], B = [0; 1]", "ctrl_controllability",
         "rank", "2"},
        {"Forget the H2 norm, only the H-infinity norm of 2/(s^2 + 2s + 2)", "ctrl_hinf_norm", "hinf", "1.0"},
        {"The percent overshoot; not the peak time. zeta = 0.3", "ctrl_percent_overshoot", "PO", "37.2326104927"},
        {"Damped frequency wd, not wn, for zeta = 0.6 and wn = 10 rad/s", "ctrl_peak_time", "wd", "8.0"},
        // "X instead" takes the place of something the question does not
        // name.
        {"Give me the H2 norm of 1/(s^2+s+1) instead.", "ctrl_h2_norm", "h2", "0.707106781187"},
        {"What about the gain margin instead? G(s) = 10/(s(s+1)(s+5))", "ctrl_stability_margins", "gm", "3.0"},
        // "Not Y but X" and "X and not Y".
        {"Not the phase margin but the gain margin of 10/(s(s+1)(s+5))", "ctrl_stability_margins", "gm", "3.0"},
        {"the gain margin and not the phase margin of 10/(s(s+1)(s+5))", "ctrl_stability_margins", "gm", "3.0"},
        {"Zero-order hold and not Tustin for 2/(s+3), T = 0.2 s. Denominator in z?", "ctrl_c2d_zoh", "denz",
         "[1.0,-0.548811636094]"},
    };
    expect_answers(read);
    // Where the negation keeps its doubt: it negates a property, a value or
    // a condition, or names nothing ("the usual one").
    const OutcomeCase doubted[] = {
        {"Is the system with characteristic polynomial s^2 + 3s - 4 not stable?", "NEEDS_INPUT", "", ""},
        {"Rise time for zeta = 0.5, wn = 4 rad/s if K is not 2", "NEEDS_INPUT", "", ""},
        {"The step response of 1/(s^2 + 2s + 1) does not overshoot; what is its 2 % settling time?", "NEEDS_INPUT", "",
         ""},
        {"Rise time for zeta = 0.5 and wn = 4 rad/s, not 0.5 s as the book says.", "NEEDS_INPUT", "", ""},
        {"Observer gain for A = [0 1; 0 0], C = [0 1], poles at -2 and -3, the pair is not observable", "NEEDS_INPUT",
         "", ""},
        {"Phase margin of 10/(s(s+1)) when the loop is not unity feedback", "NEEDS_INPUT", "", ""},
        {"Percent overshoot for zeta = 0.5, not 20 %", "NEEDS_INPUT", "", ""},
        {"Peak time for zeta = 0.3 and wn = 10 rad/s rather than 0.3 s", "NEEDS_INPUT", "", ""},
        {"I don't want the loop to be unstable: phase margin of 10/(s(s+1))", "NEEDS_INPUT", "", ""},
        {"Tustin instead of the usual one: 1/(s+1), T = 0.1 s", "NEEDS_INPUT", "", ""},
        {"The overshoot is 10 % and not 20 %: damping ratio?", "NEEDS_INPUT", "", ""},
        {"Not stable: what are the poles of s^2 + s - 2?", "NEEDS_INPUT", "", ""},
        // With no result asked, the one shown could be the one set aside.
        {"Gain margin only, not phase margin, for 10/(s(s+1)(s+5))", "NEEDS_INPUT", "", ""},
    };
    expect_outcomes(doubted);
    // The choice set aside is the one a reading gives: that reading says so.
    const Value aside =
        ask("Rise time of a second-order system with zeta = 0.4 and wn = 5 rad/s: the 0-100% one, "
            "not 10-90%.");
    EXPECT_EQ(text(aside, "outcome"), "NEEDS_INPUT");
    EXPECT_NE(text(aside, "message").find("the question sets aside the 10-90%, which this capability gives"),
              std::string::npos)
        << text(aside, "message");
}

// A sum, product or quotient of a capability's symbols with a result among
// them, or a formula of a result put as a question, asks no one result: the
// reader shows none. The results asked one by one, and a controller written
// with its gains, still answer.
TEST(ControlAsk, ACombinationOfResultsAskedIsNoSingleResult) {
    const std::string pid = "Standard PID Kp = 3, Ti = 2, Td = 0.25: ";
    const OutcomeCase cases[] = {
        {pid + "Kp + Kd = ?", "NEEDS_INPUT", "", ""},
        {pid + "Kd = Kp + Td?", "NEEDS_INPUT", "", ""},
        {pid + "what is Kp/Ki?", "NEEDS_INPUT", "", ""},
        {"Standard PID with Kp = 3, Ti = 2 and Td = 0.25: what is Ki - Kd?", "NEEDS_INPUT", "", ""},
        {"Ziegler-Nichols PID, Ku = 10, Tu = 2: what is Kp + Ki?", "NEEDS_INPUT", "", ""},
        {"Ziegler-Nichols PID, Ku = 10, Tu = 2: find Kp*Td", "NEEDS_INPUT", "", ""},
        {pid + "find Kd", "SOLVED", "Kd", "0.75"},
        {pid + "Kd = ?", "SOLVED", "Kd", "0.75"},
        {pid + "Ki?", "SOLVED", "Ki", "1.5"},
    };
    expect_outcomes(cases);
}

// "What is a good sampling period?": a word of judgement before an input's
// words asks how to choose that input, which a capability that takes it
// does not answer, given or not. A result judged, or asked plainly, still
// answers.
TEST(ControlAsk, AJudgedInputAsksNoResult) {
    const std::string zoh = "ZOH of 2/(4s+1), T = 0.25 s: ";
    const OutcomeCase cases[] = {
        {zoh + "what is a good sampling period?", "NEEDS_INPUT", "", ""},
        {"ZOH of 2/(4s+1): what is a suitable sampling period?", "NEEDS_INPUT", "", ""},
        {zoh + "is this a reasonable sampling period?", "NEEDS_INPUT", "", ""},
        {"first-order system 2/(4s+1): what is an appropriate sampling time for a ZOH discretization?", "NEEDS_INPUT",
         "", ""},
        {"Standard PID, Ti = 2, Td = 0.25: what is an appropriate proportional gain?", "NEEDS_INPUT", "", ""},
        {zoh + "find a and b", "SOLVED", "a", "0.939413062813"},
        {zoh + "what are a and b?", "SOLVED", "a", "0.939413062813"},
        {zoh + "a and b?", "SOLVED", "a", "0.939413062813"},
        {zoh + "find b and a", "SOLVED", "b", "0.121173874373"},
        {"Standard PID Kp = 3, Ti = 2, Td = 0.25: what is a good derivative gain?", "SOLVED", "Kd", "0.75"},
    };
    expect_outcomes(cases);
}

// "pole 1/(alpha T)?": a result's noun with the formula its meaning writes
// asks that result; the formula's letters ask nothing. A letter asked alone
// still asks its own result.
TEST(ControlAsk, AResultWrittenWithItsFormulaLeads) {
    const std::string lead = "lead compensator design, phi_max_deg = 30, w_m = 1: ";
    const OutcomeCase cases[] = {
        {lead + "pole 1/(alpha T)?", "SOLVED", "pole", "1.73205080757"},
        {lead + "the pole 1/(alpha T) in rad/s?", "SOLVED", "pole", "1.73205080757"},
        {lead + "zero 1/T?", "SOLVED", "zero", "0.57735026919"},
        {lead + "alpha?", "SOLVED", "alpha", "0.333333333333"},
        {lead + "what is T?", "SOLVED", "T", "1.73205080757"},
    };
    expect_outcomes(cases);
}

// A network written in the letters of its values or of the results asked,
// "(1 + Ts)/(1 + αTs)" with T and α joined to s, or "(s + z)/(s + p)" with
// z and p given, is the form the question speaks of: no value, no operation
// asked, and "Ts" in it is no settling time. "In seconds" after the asked
// result is the unit it comes in. A value the form does not take, or one
// missing, still leaves the question unread, and "Ts" asked alone is still
// the settling time.
TEST(ControlAsk, ANetworkWrittenInTheLettersOfItsValuesIsItsForm) {
    const AnswerCase answered[] = {
        // alpha = (1 - sin 35°)/(1 + sin 35°); T = 1/(w_m sqrt(alpha)).
        {"For a lead network (1 + Ts)/(1 + αTs) giving 35° of maximum lead at 20 rad/s, what is α?", "ctrl_lead_design",
         "alpha", "0.27099005412"},
        {"Lead compensator (Ts + 1)/(αTs + 1) with 60 degrees of phase lead centred at 4 rad/s: find T.",
         "ctrl_lead_design", "T", "0.933012701892"},
        {"Lead compensator for 45° of maximum phase lead at 3000 rad/s. What is T in seconds?", "ctrl_lead_design", "T",
         "0.000804737854124"},
        // phi = asin((p - z)/(p + z)), at sqrt(z p).
        {"Maximum phase lead of the compensator (s + z)/(s + p) with z = 0.5 and p = 8?", "ctrl_lead_max_phase",
         "phi_max_deg", "61.9275130641"},
        {"Compensator (s + z)/(s + p), z = 3, p = 12: how much phase lead at most?", "ctrl_lead_max_phase",
         "phi_max_deg", "36.8698976458"},
        {"With C(s) = (s + z)/(s + p), z = 2 and p = 50, at what frequency is the phase lead largest?",
         "ctrl_lead_max_phase", "w_max", "10.0"},
        {"A second-order system has ζ = 0.5 and ωn = 4 rad/s. What is Ts?", "ctrl_settling_time", "Ts", "2.0"},
    };
    expect_answers(answered);
    const OutcomeCase unread[] = {
        {"Lead network (1 + Ts)/(1 + αTs) with α = 0.2: what maximum phase lead?", "NEEDS_INPUT", "", ""},
        {"(s + z)/(s + p) with z = 2: maximum phase lead?", "NEEDS_INPUT", "", ""},
        {"Lead compensator (1 + Ts)/(1 + αTs): what α gives 40° of lead?", "NEEDS_INPUT", "", ""},
        // No result is converted to another unit.
        {"Lead compensator for 45° of maximum phase lead at 3000 rad/s. What is T in ms?", "NEEDS_INPUT", "", ""},
    };
    expect_outcomes(unread);
}

// The coefficients of a PID run in samples asked by the error they weigh,
// named by when it was made: the current (present) error is e[k], the
// previous (last) one e[k-1], the error two samples back e[k-2]; "what
// multiplies e[k]" asks the coefficient of e[k]. The error itself asked, an
// error further back, or a loop without its sampling period stays unread,
// and a capability that writes no such error does not answer for it.
TEST(ControlAsk, APIDCoefficientAskedByTheErrorItWeighs) {
    // q0 = Kp + Ki T + Kd/T, q1 = -Kp - 2 Kd/T, q2 = Kd/T.
    const AnswerCase answered[] = {
        {"We run a PID with Kp 2, Ki 0.5 and Kd 0.1 in incremental form, sampled every 20 ms. What weight does the "
         "current error get?",
         "ctrl_discrete_pid", "q0", "7.01"},
        {"Incremental PID: Kp = 0.5, Ki = 5, Kd = 0, sampled at 100 Hz. What is the weight of the present error?",
         "ctrl_discrete_pid", "q0", "0.55"},
        {"Velocity-form PID, Kp = 2, Ki = 0.5, Kd = 0.1, T = 20 ms: what is the coefficient of the previous error?",
         "ctrl_discrete_pid", "q1", "-12.0"},
        {"Digital PID (incremental), Kp = 1, Ki = 2, Kd = 0.02, T = 0.01 s: which weight goes on the last error?",
         "ctrl_discrete_pid", "q1", "-5.0"},
        {"Discrete PID in velocity form, Kp = 3, Ki = 1, Kd = 0.2, T = 0.1 s. What coefficient does the error two "
         "samples back get?",
         "ctrl_discrete_pid", "q2", "2.0"},
        {"Velocity-form PID, Kp = 2, Ki = 0.5, Kd = 0.1, T = 20 ms: what multiplies e[k]?", "ctrl_discrete_pid", "q0",
         "7.01"},
        // A version written against its "v" is no value.
        {"Hey Tom, for firmware v2.1 we're switching to the incremental (velocity) PID with backward differences. "
         "Gains Kp = 1.2, Ki = 0.8, Kd = 0.05, sample time 0.01 s. What's the coefficient that multiplies e[k-1]?",
         "ctrl_discrete_pid", "q1", "-11.2"},
    };
    expect_answers(answered);
    const std::string pid = "Velocity-form PID, Kp = 2, Ki = 0.5, Kd = 0.1";
    const OutcomeCase unread[] = {
        {pid + ", T = 20 ms: what is the previous error?", "NEEDS_INPUT", "", ""},
        {pid + ", T = 20 ms: what weight does the error three samples ago get?", "NEEDS_INPUT", "", ""},
        {pid + ", T = 20 ms: what is the steady-state error?", "NEEDS_INPUT", "", ""},
        // No sampling period: the parallel gains' conversion does not answer.
        {pid + ": what weight does the current error get?", "NEEDS_INPUT", "", ""},
        {pid + ": what weight does e[k] get?", "NEEDS_INPUT", "", ""},
    };
    expect_outcomes(unread);
}

// A value given to a result of the capability, in a question that asks
// whether it is right ("Am I right that Ki = 10?", "I got q1 = -6.8. Is
// that right?", "is Ti = 5 s correct?"), is the claim the answer checks: the
// result is worked out from the other values and leads. A claimed result
// beside another asked one, or a value with no word that asks whether it
// holds, leaves the question unread; "right" of "the right half plane"
// checks nothing. A word in brackets ("[chat]") tags the question.
TEST(ControlAsk, AValueClaimedForTheAskedResultIsCheckedNotRead) {
    const AnswerCase answered[] = {
        // Ki = Kp/Ti, Ti = Kp/Ki, q1 = -Kp - 2 Kd/T.
        {"Am I right that the parallel integral gain is Ki = 10 for a standard-form PID with Kp = 4, Ti = 2.5 s and "
         "Td = 0.2 s? If not, what is it?",
         "ctrl_pid_standard_to_parallel", "Ki", "1.6"},
        {"Am I right that Ki = 10 for a standard-form PID with Kp = 4, Ti = 2.5 s and Td = 0.2 s? If not, what is it?",
         "ctrl_pid_standard_to_parallel", "Ki", "1.6"},
        {"Standard-form PID with Kp = 4, Ti = 2.5 s and Td = 0.2 s: I got Ki = 10. Is that right?",
         "ctrl_pid_standard_to_parallel", "Ki", "1.6"},
        {"Parallel gains Kp = 3, Ki = 0.6, Kd = 1.5: is Ti = 5 s correct?", "ctrl_pid_parallel_to_standard", "Ti",
         "5.0"},
        {"Velocity-form PID, Kp = 1.8, Ki = 0.6, Kd = 0.25, T = 50 ms: I derived q1 = -6.8. Is that right?",
         "ctrl_discrete_pid", "q1", "-11.8"},
        {"[chat] The old controller (firmware rev 3) stores parallel gains Kp = 2.5, Ki = 0.5, Kd = 1.25. The new "
         "drive only takes the standard form Kp(1 + 1/(Ti s) + Td s). What's the Td I should enter?",
         "ctrl_pid_parallel_to_standard", "Td", "0.5"},
    };
    expect_answers(answered);
    const OutcomeCase unread[] = {
        {"Lead compensator for 40 degrees of phase lead at 6 rad/s: I computed alpha = 0.3. Is that correct?",
         "NEEDS_INPUT", "", ""},
        {"Is the parallel integral gain Ki = 10 for a standard-form PID with Kp = 4, Ti = 2.5 s and Td = 0.2 s?",
         "NEEDS_INPUT", "", ""},
        {"Standard-form PID with Kp = 4, Ti = 2.5 s and Td = 0.2 s: the right Ki = 10?", "NEEDS_INPUT", "", ""},
    };
    expect_outcomes(unread);
}

// A value the writer worked out and puts to the check ("I got 25 %
// overshoot for zeta = 0.4. Is that right?", "my phase margin came out as
// 50 degrees, correct?") is the asked result's claimed value, never an
// input of the capability that takes that result: the result is worked out
// from the other values for the writer to compare, right or wrong.
TEST(ControlAsk, AValueTheWriterWorkedOutIsCheckedAgainstTheResult) {
    const AnswerCase answered[] = {
        {"I computed 25% overshoot for zeta = 0.4. Is that right?", "ctrl_percent_overshoot", "PO", "25.382672198"},
        {"I got a settling time of 2 s for zeta 0.5 and wn 4. Is that right?", "ctrl_settling_time", "Ts", "2.0"},
        {"the settling time came out to 3 s for zeta 0.5 and wn 4, is that right?", "ctrl_settling_time", "Ts", "2.0"},
        {"My phase margin for 20/(s(s+4)) came out as 50 degrees, correct?", "ctrl_stability_margins", "pm_deg",
         "47.3877789944"},
        {"I got 0.3 for the ramp error of 10/(s(s+2)). Correct?", "ctrl_error_constants", "ess", "0.2"},
    };
    expect_answers(answered);
}

// "(gain up) by a factor of N" says the value scales: the words before it
// name the value ("low-frequency gain up by a factor of 6" is the lag's
// gain increase), as they do with no verb between. A lag with its crossover
// or its factor unsaid stays unread.
TEST(ControlAsk, AGainUpByAFactorIsTheLagsGainIncrease) {
    // zero = w_c/10, pole = zero/beta, phase = atan(w_c/zero) - atan(w_c/pole).
    const AnswerCase answered[] = {
        {"Lag compensator: low-frequency gain raised by a factor of 6, crossover at 2.5 rad/s, zero a decade below "
         "the crossover. How much phase does it cost at crossover?",
         "ctrl_lag_design", "phase_deg", "-4.75575188363"},
        {"Lag network: low-frequency gain up by a factor of 4, crossover 5 rad/s, zero a decade below the crossover. "
         "Where is the pole?",
         "ctrl_lag_design", "pole", "0.125"},
        {"The lag must push the low-frequency gain up by a factor of 10 at a crossover of 1 rad/s, zero one decade "
         "below it. Pole?",
         "ctrl_lag_design", "pole", "0.01"},
    };
    expect_answers(answered);
    const OutcomeCase unread[] = {
        {"Lag compensator: low-frequency gain up by a factor of 6, zero a decade below the crossover. Where is the "
         "pole?",
         "NEEDS_INPUT", "", ""},
        {"Lag compensator: crossover at 2 rad/s, zero a decade below it, gain up by a factor. Pole?", "NEEDS_INPUT", "",
         ""},
    };
    expect_outcomes(unread);
}

// How the asked result of a design is put: a word in brackets inside its
// name glosses it ("the reset (integral) time"), a "where" question after a
// clause that sets it up asks ("With the zero a decade below, where does
// the pole go?"), and a value kept "without moving" it is still given. A
// change avoided with no value written stays a negation.
TEST(ControlAsk, AGlossAWhereAfterAClauseAndAValueKeptAskTheDesign) {
    const AnswerCase answered[] = {
        // Ti = Kp/Ki, Kd = Kp Td, pole = (w_c/10)/beta.
        {"C(s) = 3 + 0.6/s + 1.5s in parallel form. What is the reset (integral) time Ti in the standard form?",
         "ctrl_pid_parallel_to_standard", "Ti", "5.0"},
        {"Standard PID Kp = 3, Ti = 2, Td = 0.25: what is the derivative (rate) gain?", "ctrl_pid_standard_to_parallel",
         "Kd", "0.75"},
        {"Lag compensator: 12 times more low-frequency gain, crossover 4 rad/s. With the zero one decade below "
         "crossover, where does the pole go?",
         "ctrl_lag_design", "pole", "0.0333333333333"},
        {"Raise the low-frequency gain 8 times without changing the 3 rad/s crossover; lag zero a decade below it. "
         "Pole?",
         "ctrl_lag_design", "pole", "0.0375"},
    };
    expect_answers(answered);
    // A gain raised with nothing kept that a capability computes is no
    // question the model answers.
    const std::string unread = "Without moving the crossover, how much can the gain be raised for G(s) = 1/(s(s+1))?";
    EXPECT_NE(text(ask(unread), "outcome"), "SOLVED") << unread;
}

// A PID given in the standard form (Kp, Ti, Td) to a capability that takes
// the parallel gains is read with Ki = Kp/Ti and Kd = Kp Td, a time in
// minutes in seconds. A time missing, or a parallel gain written beside the
// times, leaves it unread; the conversion to the standard form still asks
// its own question.
TEST(ControlAsk, AStandardFormPIDGivesTheParallelGainsACapabilityTakes) {
    // q0 = Kp + Ki T + Kd/T, q1 = -Kp - 2 Kd/T; 1 + C G = 0 with C = Kp + Ki/s + Kd s.
    const AnswerCase answered[] = {
        {"Incremental PID with Kp = 1.5, Ti = 2 s, Td = 0.1 s, T = 0.05 s: coefficient of e[k]?", "ctrl_discrete_pid",
         "q0", "4.5375"},
        {"Velocity-form PID, Kp = 2, Ti = 0.5 min, Td = 3 s, sampled every 0.1 s: q1?", "ctrl_discrete_pid", "q1",
         "-122.0"},
        {"Velocity-form PID, Kp = 2, Ti = 500 ms, Td = 20 ms, sampled every 0.1 s: q1?", "ctrl_discrete_pid", "q1",
         "-2.8"},
        {"Closed-loop poles of the PID loop Kp = 2, Ti = 4 s, Td = 0.5 s on G(s) = 1/(s + 1)?", "ctrl_pid_closed_loop",
         "poles", "[-1.30901699437,-0.190983005625]"},
        {"Standard PID Kp = 3, Ti = 2, Td = 0.25: Ki?", "ctrl_pid_standard_to_parallel", "Ki", "1.5"},
    };
    expect_answers(answered);
    const OutcomeCase unread[] = {
        {"Incremental PID with Kp = 1.5, Ti = 2 s, T = 0.05 s: coefficient of e[k]?", "NEEDS_INPUT", "", ""},
        // A time in a unit that is no time is no integral time.
        {"Incremental PID with Kp = 1.5, Ti = 2 V, Td = 0.1 s, T = 0.05 s: coefficient of e[k]?", "NEEDS_INPUT", "",
         ""},
        {"Incremental PID with Kp = 1.5, Ki = 0.75, Ti = 2 s, Td = 0.1 s, T = 0.05 s: coefficient of e[k]?",
         "NEEDS_INPUT", "", ""},
        {"Standard PID Kp = 3, Ti = 2, Td = 0.25: Kp + Kd = ?", "NEEDS_INPUT", "", ""},
    };
    expect_outcomes(unread);
}

// A lead network given by its letters, α and T of (1 + Ts)/(1 + αTs), has
// its zero at 1/T and its pole at 1/(αT): a capability that takes the
// corners reads them. An α of a lag (above 1), or T missing, leaves it
// unread.
TEST(ControlAsk, ALeadNetworksAlphaAndTGiveItsCorners) {
    // phi = asin((p - z)/(p + z)) at sqrt(z p).
    const AnswerCase answered[] = {
        {"Lead compensator with alpha = 0.1 and T = 0.5 s: maximum phase lead?", "ctrl_lead_max_phase", "phi_max_deg",
         "54.9031987724"},
        {"Lead network (1 + Ts)/(1 + αTs) with α = 0.25 and T = 0.2 s: at what frequency is the phase lead largest?",
         "ctrl_lead_max_phase", "w_max", "10.0"},
        {"Lead network (1 + Ts)/(1 + αTs) with α = 0.25 and T = 200 ms: at what frequency is the phase lead largest?",
         "ctrl_lead_max_phase", "w_max", "10.0"},
        // T = 0.6 s: asin(1/3).
        {"Lead compensator with alpha = 0.5 and T = 0.01 min: maximum phase lead?", "ctrl_lead_max_phase",
         "phi_max_deg", "19.4712206345"},
    };
    expect_answers(answered);
    const OutcomeCase unread[] = {
        {"Lag network with alpha = 10 and T = 2 s: maximum phase lead?", "NEEDS_INPUT", "", ""},
        {"Lead compensator with alpha = 0.1: maximum phase lead?", "NEEDS_INPUT", "", ""},
        {"Lead compensator with alpha = 0.1 and T = 0.5 V: maximum phase lead?", "NEEDS_INPUT", "", ""},
    };
    expect_outcomes(unread);
}

// The phase a network adds said as a "phase boost" or "phase increase" is
// its phase lead, never a margin of the network itself; the velocity form
// written in its result letters, "Δu[k] = q0 e[k] + q1 e[k-1] + q2
// e[k-2]", is the form asked of. A sum of its coefficients asked stays no
// single result.
TEST(ControlAsk, APhaseBoostIsALeadAndTheVelocityFormInLettersIsItsForm) {
    const AnswerCase answered[] = {
        // asin((4.5 - 0.5)/(4.5 + 0.5)); alpha = (1 - sin 40°)/(1 + sin 40°); q2 = Kd/T, q1 = -Kp - 2 Kd/T.
        {"What phase boost can the network (s + 0.5)/(s + 4.5) deliver at most?", "ctrl_lead_max_phase", "phi_max_deg",
         "53.1301023542"},
        {"A lead compensator must provide a phase boost of 40 degrees at 5 rad/s. What is alpha?", "ctrl_lead_design",
         "alpha", "0.217442832054"},
        {"Velocity algorithm Δu[k] = q0 e[k] + q1 e[k-1] + q2 e[k-2] with Kp = 2, Ki = 1, Kd = 0.1 and T = 0.1 s: q2?",
         "ctrl_discrete_pid", "q2", "1.0"},
        {"Incremental PID du[k] = q0 e[k] + q1 e[k-1] + q2 e[k-2], Kp = 1, Ki = 2, Kd = 0.02, T = 0.01 s. Find q1.",
         "ctrl_discrete_pid", "q1", "-5.0"},
        {"G(s) = 10/(s(s+1)): what is the phase margin?", "ctrl_stability_margins", "pm_deg", "17.9642359164"},
    };
    expect_answers(answered);
    const OutcomeCase unread[] = {
        {"Velocity PID Kp = 2, Ki = 1, Kd = 0.1, T = 0.1 s: what is q0 + q1?", "NEEDS_INPUT", "", ""},
    };
    expect_outcomes(unread);
}

// "the new gain crossover of 9 rad/s": the gain names which crossover, a
// frequency where a lead puts its maximum or a lag keeps its crossover, no
// gain result.
TEST(ControlAsk, AGainCrossoverIsAFrequencyNoGain) {
    // alpha = (1 - sin phi)/(1 + sin phi), zero = w_m sqrt(alpha); pole = (w_c/10)/beta.
    const AnswerCase answered[] = {
        {"The required lead is 42° at the new gain crossover of 9 rad/s. Find the lead's α.", "ctrl_lead_design",
         "alpha", "0.198228582222"},
        {"Lead compensator: 35 degrees of lead needed at the gain crossover of 6 rad/s. Where is the zero?",
         "ctrl_lead_design", "zero", "3.12340230331"},
        {"Lag compensator: low-frequency gain up by a factor of 5 at a gain crossover of 2 rad/s, zero a decade below. "
         "Pole?",
         "ctrl_lag_design", "pole", "0.04"},
    };
    expect_answers(answered);
}

// A sampled PID asked what a past error "is multiplied by": the error
// names the coefficient asked, never the headline one, and the verb that
// asks it is no result's word, so the question stays unread rather than
// led by the coefficient of e[k].
TEST(ControlAsk, AnErrorAskedWithoutItsCoefficientWordLeadsWithNoOtherCoefficient) {
    const Answered cases[] = {
        {"Velocity-form PID Kp = 2, Ki = 0.5, Kd = 0.1, T = 20 ms: the previous error is multiplied by what?",
         "NEEDS_INPUT", "ctrl_discrete_pid", "q1", ""},
        {"Velocity-form PID Kp = 2, Ki = 0.5, Kd = 0.1, T = 20 ms: e[k-1] is multiplied by what?", "NEEDS_INPUT",
         "ctrl_discrete_pid", "q1", ""},
        {"Velocity-form PID Kp = 2, Ki = 0.5, Kd = 0.1, T = 20 ms. e[k-2] gets which factor?", "NEEDS_INPUT",
         "ctrl_discrete_pid", "q2", ""},
    };
    expect_answers(cases);
}

// A result asked in other words than its meaning's leads the card: the
// damped frequency by the word of its symbol's subscript (omega_d), how
// steep a curve starts as its initial slope, a range of levels spelled out
// or written after the result as the variant it names, and the joined blocks'
// transfer function as the sum or product the results write. The results
// beside them by name stay apart: the natural frequency, the initial value,
// the 10-90 % rise time.
TEST(ControlAsk, AResultSaidInOtherWordsLeads) {
    const AnswerCase cases[] = {
        {"Overshoot 25 percent, settling time 2 seconds: the damped frequency?", "ctrl_specs_to_poles", "wd",
         "4.53236014183"},
        {"For 16 % overshoot and a settling time of 1 s, what is the damped frequency?", "ctrl_specs_to_poles", "wd",
         "6.85719618088"},
        {"With a maximum overshoot of 0.1 and a 2 % settling time of 3 s, find the damped natural frequency of the "
         "desired poles.",
         "ctrl_specs_to_poles", "wd", "1.81916847179"},
        {"OS 20 %, Ts 0.8 s: damped frequency of the desired poles?", "ctrl_specs_to_poles", "wd", "9.75990632916"},
        {"For 15 % overshoot and a 1.2 s settling time, what natural frequency do the desired closed-loop poles have?",
         "ctrl_specs_to_poles", "wn", "6.44831553164"},
        {"zeta = 0.4, wn = 5: what is the damped frequency?", "ctrl_peak_time", "wd", "4.58257569496"},
        {"Y(s) = (2s + 5)/(s^2 + 4s + 3): how steep is y(t) at t = 0+?", "ctrl_initial_value_theorem", "dy0", "-3.0"},
        {"For Y(s) = (s + 2)/(s^2 + 3s + 2), what is the steepness of y(t) just after t = 0?",
         "ctrl_initial_value_theorem", "dy0", "-1.0"},
        {"Y(s) = (5s + 2)/(s^2 + 6s + 8). How steeply does y(t) begin right after t = 0?", "ctrl_initial_value_theorem",
         "dy0", "-28.0"},
        {"Y(s) = (4s + 1)/(s^2 + s + 1): initial value y(0+)?", "ctrl_initial_value_theorem", "y0", "4.0"},
        {"Damping ratio zero point four, natural frequency three rad/s: what is the zero to one hundred percent rise "
         "time?",
         "ctrl_rise_time_second", "Tr_0_100", "0.720960330615"},
        {"zeta 0.45, wn 6: rise time zero to 100%?", "ctrl_rise_time_second", "Tr_0_100", "0.380271839105"},
        {"zeta 0.45, wn 6: rise time 0-100%?", "ctrl_rise_time_second", "Tr_0_100", "0.380271839105"},
        {"zeta 0.45, wn 6: rise time (10 % to 90 %)?", "ctrl_rise_time_second", "Tr_10_90", "0.257659678269"},
        {"zeta 0.45, wn 6: rise time ten to ninety percent?", "ctrl_rise_time_second", "Tr_10_90", "0.257659678269"},
        {"zeta 0.45, wn 6: what is the rise time?", "ctrl_rise_time_second", "Tr_10_90", "0.257659678269"},
        {"G1 = 3/(s+2) and G2 = 1/(s+4) in parallel: denominator of the combined transfer function?",
         "ctrl_parallel_connection", "den", "[1.0,6.0,8.0]"},
        {"Two blocks, 4/(s+2) and 1/(s+6), are summed. Combined numerator?", "ctrl_parallel_connection", "num",
         "[5.0,26.0]"},
        {"G1 = 2/(s+1) in series with G2 = 5/(s+3): the combined numerator?", "ctrl_series_connection", "num",
         "[10.0]"},
        {"Combining 3/(s+1) and 2/(s+2) in series, what denominator results?", "ctrl_series_connection", "den",
         "[1.0,3.0,2.0]"},
    };
    expect_answers(cases);
    // "Combined" of no blocks asks no result; "undamped" is no "damped"; how
    // steep a roll-off is asks no initial slope.
    const OutcomeCase others[] = {
        {"How steep is the high-frequency roll-off of G(s) = 10/(s+1)^2 in dB per decade?", "NEEDS_INPUT", "", ""},
        {"zeta = 0.5, wn = 4: what is the combined peak time?", "NEEDS_INPUT", "", ""},
        {"m = 2 kg, c = 4 N s/m, k = 50 N/m: what is the undamped natural frequency?", "SOLVED", "wn", "5.0"},
    };
    expect_outcomes(others);
}

// A step applied at a sample ("at sample 0", "at instant 0") says when the
// input starts, not the sample asked; a step that starts later is a delay
// no input takes. A typing error of four letters reads as its word
// ("eror"), a capital word that short as a name.
TEST(ControlAsk, AStepAppliedAtASampleIsNoSampleAsked) {
    const OutcomeCase cases[] = {
        {"Discrete plant 0.5/(z - 0.6), unit step applied at sample 0: what is the output at sample 4?", "SOLVED", "y",
         "1.088"},
        {"G(z) = 0.3/(z^2 - 1.2z + 0.4); a step of 3 is applied at instant 0. Output at k = 6?", "SOLVED", "y",
         "4.06224"},
        {"Discrete plant 0.5/(z - 0.6), unit step applied at sample 2: what is the output at sample 4?", "NEEDS_INPUT",
         "", ""},
        {"First-order plant K = 2, tau = 4 s under P control with Kp = 3: steady-state eror for a unit step?", "SOLVED",
         "ess", "0.142857142857"},
        {"P control Kp = 1.5 on a lag with gain 2 and time constant 10 s: what is the closed-loop tme constant?",
         "SOLVED", "tau_cl", "2.5"},
    };
    expect_outcomes(cases);
}

// A bound left out of a requirement ("at most 10 % overshoot") must not
// move another value onto the input it bounds: "within 2 %" is the band,
// no overshoot, and the question as written does not read whole.
TEST(ControlAsk, ABoundLeftOutMovesNoValueOntoItsInput) {
    const OutcomeCase cases[] = {
        {"It must settle to within 2 % in 1.5 s with at most 10 % overshoot. What damped frequency do the poles need?",
         "NEEDS_INPUT", "", ""},
        {"It must settle to within 2 % in 1.5 s with at most 10 % overshoot. What natural frequency do the poles "
         "need?",
         "NEEDS_INPUT", "", ""},
        {"The closed loop needs at most 10 % overshoot and must settle within 2 % in 1 s: find the damped frequency.",
         "NEEDS_INPUT", "", ""},
        {"What is the damped frequency if the overshoot is 10 % and the settling time is 2 s?", "SOLVED", "wd",
         "2.72875270768"},
    };
    expect_outcomes(cases);
}

// A time the response is required to keep to ("has to settle within 2 s")
// bounds it and is no input: the rule of thumb asked beside it still
// answers; a design that takes that time reads it as written. The moment
// after which the response stays in its band, said in other words ("after
// what time does it stay within 2 % of its final value", "the moment after
// which it never leaves the 5 percent band"), is the exact settling time.
TEST(ControlAsk, ARequiredTimeAndTheMomentTheBandHolds) {
    const AnswerCase cases[] = {
        {"The response has to settle inside a 5 % band within 2 s. For zeta = 0.55 and wn = 3 rad/s, what settling "
         "time does the rule of thumb give?",
         "ctrl_settling_time", "Ts", "1.81818181818"},
        {"The loop needs to settle within 800 ms. zeta = 0.6, wn = 10: what is the rule-of-thumb settling time?",
         "ctrl_settling_time", "Ts", "0.666666666667"},
        {"It has to settle within 3 s (2 % band). What natural frequency is needed for 10 % overshoot?",
         "ctrl_specs_to_poles", "wn", "2.25547150426"},
        {"zeta 0.5, wn 2 rad/s: after what time does the step response remain within 5 % of the final value?",
         "ctrl_true_settling_time", "Ts", "2.64454661015"},
        {"zeta = 0.4, wn = 5 rad/s: what is the moment after which the step response never leaves the 2 % band?",
         "ctrl_true_settling_time", "Ts", "1.68186392553"},
        {"Second-order system with damping 0.6 and wn = 3 rad/s, not the rule of thumb: after exactly what time "
         "does its step response stay within 2 % of its final value?",
         "ctrl_true_settling_time", "Ts", "1.98099595955"},
    };
    expect_answers(cases);
    // A band asked of a moment given, or a yes-or-no, is no settling time.
    const OutcomeCase others[] = {
        {"zeta = 0.4, wn = 5 rad/s: is the step response within 2 % of its final value at t = 3 s?", "NEEDS_INPUT", "",
         ""},
    };
    expect_outcomes(others);
}

// The location of a point asked whole leads with its real part, the first
// of its coordinates; a part or the modulus asked by name still leads, and
// a mapping asked whole leads with the capability's headline.
TEST(ControlAsk, ALocationAskedLeadsWithTheRealPart) {
    const OutcomeCase cases[] = {
        {"s = -2 + 3j, T = 0.1 s: what is the location of the pole in the z-plane?", "SOLVED", "z_re",
         "0.782163363185"},
        {"Where does s = -0.5 go? I need its z-plane position for T = 1 s.", "SOLVED", "z_re", "0.606530659713"},
        {"s = -2 + 3j, T = 0.1 s: imaginary part of the z-plane location?", "SOLVED", "z_im", "0.24195148135"},
        {"s = -2 + 3j, T = 0.1 s: |z| of the mapped pole?", "SOLVED", "z_mag", "0.818730753078"},
        {"map the s-plane pole -2 + 3j to the z-plane with T = 0.1 s", "SOLVED", "z_mag", "0.818730753078"},
    };
    expect_outcomes(cases);
}

// A reference moving at a constant rate is a ramp of that slope, and the
// tracking error is the error: its value comes in the unit the rate is
// written in. A speed with no "constant" and no test input named gives no
// ramp.
TEST(ControlAsk, AConstantRateIsARampOfThatSlope) {
    const AnswerCase cases[] = {
        {"Unity feedback around G(s) = 20/(s(s + 4)). The dish must follow a satellite that moves at a constant "
         "0.2 deg/s. What is the steady-state tracking error in degrees?",
         "ctrl_error_constants", "ess", "0.04"},
        {"G(s) = 10(s + 1)/(s(s + 2)), unity feedback. The set point rises at a constant rate of 3 rad/s. "
         "Steady-state error?",
         "ctrl_error_constants", "ess", "0.6"},
        {"G(s) = 10/(s(s + 2)), unity feedback, a step of 2 deg: steady-state error in degrees?",
         "ctrl_error_constants", "ess", "0.0"},
    };
    expect_answers(cases);
    const OutcomeCase others[] = {
        {"G(s) = 10/(s + 2), unity feedback, a cart moving at 2 m/s: steady-state error?", "NEEDS_INPUT", "", ""},
        {"G(s) = 10/(s(s + 2)), unity feedback. The motor turns at a constant 100 rad/s. What is the steady-state "
         "error?",
         "NEEDS_INPUT", "", ""},
    };
    expect_outcomes(others);
}

// A question in lettered parts asks its results in the order of the parts:
// the first part that asks one of the capability's results by a request
// word leads; a part that sketches, writes or asks yes or no asks none.
TEST(ControlAsk, TheFirstLetteredPartAskingAResultLeads) {
    const OutcomeCase cases[] = {
        {"Exercise. G(s) = 4/(s^2 + 2s + 4). (a) Find the natural frequency. (b) Find the damping ratio.", "SOLVED",
         "wn", "2.0"},
        {"Exercise. G(s) = 4/(s^2 + 2s + 4). (a) Find the damping ratio. (b) Find the natural frequency.", "SOLVED",
         "zeta", "0.5"},
        {"Homework: L(s) = 10/(s(s+1)(s+5)). (a) Sketch the Bode plot. (b) Find the phase margin. (c) What is the "
         "gain margin?",
         "SOLVED", "pm_deg", "25.3898232634"},
        {"Homework: L(s) = 10/(s(s+1)(s+5)). (a) What is the gain margin? (b) Find the phase margin.", "SOLVED", "gm",
         "3.0"},
        {"zeta 0.5, wn 4 rad/s. (a) Find the peak time. (b) Find the damped frequency.", "SOLVED", "Tp",
         "0.906899682117"},
        {"zeta 0.5, wn 4 rad/s. (a) Find the damped frequency. (b) Find the peak time.", "SOLVED", "wd",
         "3.46410161514"},
        {"Plant x' = [0 1; -2 -3] x + [0; 1] u, y = [1 0] x. (a) Is the system observable? (b) Give the observer "
         "gain L for observer poles at -6 and -7.",
         "SOLVED", "L", "[10.0,10.0]"},
    };
    expect_outcomes(cases);
}

// A tuning rule or a discretization called by a name no capability here
// uses (Tyreus-Luyben, Chien-Hrones-Reswick, AMIGO, matched pole-zero,
// impulse invariance, the position form, trapezoidal integration) is not
// answered by the nearest method whose inputs fit; the methods that are
// here still answer, the trapezoidal rule of Tustin's among them.
TEST(ControlAsk, AMethodCalledByAnotherNameIsNotAnswered) {
    const OutcomeCase cases[] = {
        {"Tyreus-Luyben PI tuning with Ku = 5 and Pu = 4 s: Kp?", "NEEDS_INPUT", "", ""},
        {"Tyreus Luyben PID settings for an ultimate gain of 3 and ultimate period 6 s: Ti?", "NEEDS_INPUT", "", ""},
        {"Chien-Hrones-Reswick PI for K=2, L=1, T=10: Kp?", "NEEDS_INPUT", "", ""},
        {"AMIGO PI tuning K = 1, tau = 10, theta = 2: Kp?", "NEEDS_INPUT", "", ""},
        {"Ziegler-Nichols PI from Ku = 5 and Pu = 4 s: Kp?", "SOLVED", "Kp", "2.25"},
        {"Position-form discrete PID with trapezoidal integration, Kp=1, Ki=1, Kd=0.1, T=0.1: coefficient of e[k]?",
         "NEEDS_INPUT", "", ""},
        {"Discrete PID in position form, Kp=2, Ki=1, Kd=0.5, T=0.1: q0?", "NEEDS_INPUT", "", ""},
        {"Velocity-form PID with trapezoidal integral, Kp=2, Ki=1, Kd=0.5, T=0.1: q0?", "NEEDS_INPUT", "", ""},
        {"Discrete PID velocity form Kp=2 Ki=1 Kd=0.5 T=0.1: q0?", "SOLVED", "q0", "7.1"},
        {"Matched pole-zero discretization of (s+2)/(s+5), T = 0.1: denominator?", "NEEDS_INPUT", "", ""},
        {"Discretize (s+2)/(s+5) with T = 0.1 s by matched pole zero mapping: numerator?", "NEEDS_INPUT", "", ""},
        {"Impulse invariant discretization of 1/(s+2), T=0.1: numerator?", "NEEDS_INPUT", "", ""},
        {"ZOH discretization of (s+2)/(s+5), T = 0.1: denominator?", "SOLVED", "denz", "[1.0,-0.606530659713]"},
        {"Trapezoidal-rule discretization of 1/(s+1), T=0.1: numerator?", "SOLVED", "numz",
         "[0.047619047619,0.047619047619]"},
    };
    expect_outcomes(cases);
}

// A level written as a plain value, asked for the time the response
// reaches it ("time to reach 1.5", "how long until it hits 1.5"), is no
// time the step response is taken at.
TEST(ControlAsk, ATimeToReachALevelIsNoTimeOfTheResponse) {
    const OutcomeCase cases[] = {
        {"FOPDT K=2 tau=5 theta=1: time to reach 1.5?", "NEEDS_INPUT", "", ""},
        {"FOPDT with K = 2, tau = 5 s, theta = 1 s. How long until the output hits 1.5?", "NEEDS_INPUT", "", ""},
        {"FOPDT K = 2, tau = 5 s, theta = 1 s: how long does the output take to reach 1.2?", "NEEDS_INPUT", "", ""},
        {"FOPDT K=2, tau=5, theta=1, step response at t = 6 s?", "SOLVED", "y", "1.26424111766"},
    };
    expect_outcomes(cases);
}

// A transfer function closed with unity feedback is read as the loop the
// question names: a capability of one transfer function (a norm, a
// bandwidth, a Bode value) asked of "the closed loop" takes N/(D + N), and
// asked of neither loop by name reads neither. A first-order response of
// the loop is the closed loop's, as its step response is. A capability of
// the open loop (margins, sensitivity) and a plant's own zeros keep the
// function written.
TEST(ControlAsk, AUnityFeedbackLoopIsReadAsTheLoopTheQuestionNames) {
    const OutcomeCase cases[] = {
        {"closed loop H2 norm, unity negative feedback, G(s) = 4/(s+2)", "SOLVED", "h2", "1.15470053838"},
        {"H2 norm of the closed loop when 3/(s+1) has unity feedback", "SOLVED", "h2", "1.06066017178"},
        {"-3 dB bandwidth of the closed loop, unity feedback, G(s) = 6/(s+1)", "SOLVED", "wb", "7.0"},
        {"Bode magnitude of the closed loop at w = 1 for unity feedback around G(s)=2/(s+1)", "SOLVED", "magnitude",
         "0.632455532034"},
        {"rise time of 5/(s+5) with unity feedback", "SOLVED", "rise_time", "0.219722457734"},
        {"bandwidth of G(s)=6/(s+1) in unity feedback", "SOLVED", "bandwidth", "7.0"},
        // Neither loop named: the norm could be of either.
        {"H2 norm of a unity feedback system with G(s)=4/(s+2)", "NEEDS_INPUT", "", ""},
        // Where the written function stays.
        {"open-loop H2 norm of G(s)=4/(s+2) with unity feedback", "SOLVED", "h2", "2.0"},
        {"phase margin of the closed loop with unity feedback around 4/(s(s+2))", "SOLVED", "pm_deg", "51.827292373"},
        {"Ms for G = 2/(s(s+1)) with unity feedback", "SOLVED", "Ms", "1.78540545611"},
        {"zeros of G(s)=(s+2)/(s(s+1)) with unity feedback", "SOLVED", "zeros", "[-2.0]"},
    };
    expect_outcomes(cases);
}

// A transfer function written as the closed loop ("whose closed-loop
// transfer function is", "closed loop T(s) =") is no open loop: margins,
// the sensitivity peak and the Nyquist count are not read from it. Named
// the open loop, or closed around the function written, it is read.
TEST(ControlAsk, AClosedLoopWrittenIsNoOpenLoopOfMarginsOrSensitivity) {
    const OutcomeCase cases[] = {
        {"phase margin of a unity feedback system whose closed-loop transfer function is 4/(s^2+2s+4)", "NEEDS_INPUT",
         "", ""},
        {"gain margin of a system with closed loop T(s) = 10/(s^3+6s^2+11s+16)", "NEEDS_INPUT", "", ""},
        {"The closed-loop transfer function is 9/(s^2+3s+9). Find the phase margin.", "NEEDS_INPUT", "", ""},
        {"Ms of the loop whose closed loop T(s) = 2/(s^2+s+2)", "NEEDS_INPUT", "", ""},
        {"The open-loop transfer function is L(s) = 6/(s(s+2)(s+3)). Determine the phase margin of the closed-loop "
         "system.",
         "SOLVED", "pm_deg", "49.959053966"},
        {"Is the closed loop stable by the Nyquist criterion for L(s) = 3/((s+1)(s+2)(s+3))?", "SOLVED", "stable",
         "true"},
        {"-3 dB bandwidth of the closed-loop transfer function 6/(s^2+5s+6)", "SOLVED", "wb", "1.5316340968"},
    };
    expect_outcomes(cases);
}

// The complementary sensitivity T = L/(1 + L) is no sensitivity: its peak
// is not the peak of |S|.
TEST(ControlAsk, TheComplementarySensitivityIsNoSensitivity) {
    const OutcomeCase cases[] = {
        {"Find the peak of the complementary sensitivity for L(s) = 2/(s(s+1))", "NEEDS_INPUT", "", ""},
        {"peak of the complementary sensitivity function T for the loop 3/(s(s+2))", "NEEDS_INPUT", "", ""},
        {"Mt, the complementary sensitivity peak, of L = 5/(s(s+3))", "NEEDS_INPUT", "", ""},
        {"peak sensitivity of L(s)=2/(s(s+1))", "SOLVED", "Ms", "1.78540545611"},
    };
    expect_outcomes(cases);
}

// A Greek symbol asked of a capability that neither takes nor gives it
// ("what is zeta?" of a feedback loop whose results are its numerator and
// denominator), or the name it is said by ("natural frequency"), is left
// unanswered; a symbol the capability gives, under a subscript too (tau of
// tau_cl), and a result it names still answer.
TEST(ControlAsk, AGreekSymbolTheCapabilityHasNoPartInIsNotAnsweredByItsHeadline) {
    for (const char* q : {"open loop G(s) = 9/(s(s+2)), unity negative feedback, what is zeta?",
                          "G(s)=4/(s^2+2s) in a unity feedback loop, what is ωn?",
                          "closed loop of G = 10/(s+1) with H = 2, what is tau",
                          "unity feedback, G = 10/(s(s+5)), what is the closed-loop zeta",
                          "G(s)=4/(s^2+2s) in a unity feedback loop, closed-loop natural frequency?"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q << ": " << text(r, "capability") << " " << text(r, "target");
    }
    const OutcomeCase kept[] = {
        {"P control Kp = 2 of 3/(4s+1): closed-loop tau", "SOLVED", "tau_cl", "0.571428571429"},
        {"unity feedback G=10/(s(s+5)), closed loop denominator", "SOLVED", "den", "[1.0,5.0,10.0]"},
        {"Unity feedback with G(s) = 25/(s(s+4)). Find the percent overshoot of the closed-loop step response.",
         "SOLVED", "PO", "25.382672198"},
        {"what is the damping ratio zeta of the closed loop 16/(s^2+4s+16)", "SOLVED", "zeta", "0.5"},
    };
    expect_outcomes(kept);
}

// "The roots of" a polynomial asks the roots themselves: the Routh count of
// those in the right half plane answers only a question that counts them or
// names that half plane.
TEST(ControlAsk, TheRootsOfAPolynomialAreNoCountOfThoseInTheRightHalfPlane) {
    for (const char* q : {"roots of s^3 + 3s^2 + 3s + 1", "what are the roots of s^2+5s+6",
                          "find the roots of the characteristic equation s^3+2s^2+2s+1=0"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "target"), "rhp_roots") << q << ": " << text(r, "outcome");
    }
    const OutcomeCase counted[] = {
        {"how many roots of s^3 - s^2 + 2s + 4 are in the right half plane", "SOLVED", "rhp_roots", "2"},
        {"number of RHP poles of s^3 - s^2 + 2s + 4", "SOLVED", "rhp_roots", "2"},
        {"RHP roots of s^3+10s^2+31s+1030", "SOLVED", "rhp_roots", "2"},
    };
    expect_outcomes(counted);
}

// "Damped natural frequency" is wd, the imaginary part of the poles, though
// it holds the words of the natural frequency; "undamped natural frequency"
// and "natural frequency" stay wn.
TEST(ControlAsk, TheDampedNaturalFrequencyIsTheDampedOne) {
    const OutcomeCase cases[] = {
        {"the damped natural frequency of s^2 + 2s + 5", "SOLVED", "wd", "2.0"},
        {"what is the damped natural frequency for s^2+4s+20", "SOLVED", "wd", "4.0"},
        {"damped natural frequency for zeta 0.5 and wn 4", "SOLVED", "wd", "3.46410161514"},
        {"natural frequency of s^2 + 2s + 5", "SOLVED", "wn", "2.2360679775"},
        {"undamped natural frequency of s^2+4s+20", "SOLVED", "wn", "4.472135955"},
    };
    expect_outcomes(cases);
}

// A gain with no unit asked "in dB" is asked in decibels, which it is not
// given in: it stays unanswered rather than shown as a plain ratio. A result
// given in dB still answers, and the plain question is answered as a ratio.
TEST(ControlAsk, AGainWithNoUnitAskedInDecibelsIsNotShownAsARatio) {
    const OutcomeCase cases[] = {
        {"dc gain in dB of 10/(s+1)", "NEEDS_INPUT", "", ""},
        {"DC gain of 10/(s+1) in decibels", "NEEDS_INPUT", "", ""},
        {"what is the dc gain of 100/(s^2+2s+10) in dB", "NEEDS_INPUT", "", ""},
        {"DC gain of 10/(s+1)", "SOLVED", "dc_gain", "10.0"},
        {"H-infinity norm of 10/(s+1) in dB", "SOLVED", "hinf_db", "20.0"},
    };
    expect_outcomes(cases);
}

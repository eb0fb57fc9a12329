// Typeset notation in typed questions: matrix environments, fractions,
// norms in escaped bars, letters written as commands, braced subscripts and
// powers, the identity written I_n beside a matrix, and the orders of a
// Pade approximant written as a pair, square brackets and braces that
// group a transfer function, superscript powers of a group, and matrices
// written as rows on the lines after "A =", and result symbols written
// with a subscript, and an "x" typed for a product of factors, and a sum or
// product of two blocks written for their connection. Also inputs given in
// another form: a pole pair for wn and zeta, a plant's equations for an
// estimator, Newton's dots, a constant controller, coefficients after their
// names, matrices in parentheses or braces, "j·3", zero-pole-gain parts,
// "e^{-s}", an integrator beside poles, a polynomial said in words, and
// matrices described in words.
#include <gtest/gtest.h>

#include <string>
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

TEST(Notation, TypesetMatricesFractionsAndLettersReadAsTheirPlainForms) {
    const Answered cases[] = {
        {R"(Solve A^T P + P A = -Q with A = \begin{bmatrix} -2 & 1 \\ 0 & -3 \end{bmatrix} and Q = I_2.)",
         "ctrl_lyapunov", R"({"A":[[-2.0,1.0],[0.0,-3.0]],"Q":[[1.0,0.0],[0.0,1.0]]})", "P"},
        {R"(eigenvalues of A = \begin{pmatrix} 0 & 1 \\ -6 & -5 \end{pmatrix})", "ctrl_ss_eigenvalues",
         R"({"A":[[0.0,1.0],[-6.0,-5.0]]})", "eigenvalues"},
        // A closing "\\" ends no row; a column is a vector.
        {R"(is \begin{bmatrix} 0 & 1 \\ -2 & -3 \\ \end{bmatrix} with B = \begin{bmatrix} 0 \\ 1 \end{bmatrix} controllable)",
         "ctrl_controllability", R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0]})", "controllable"},
        {R"(Find \|G\|_2 for G(s) = \frac{3}{s^2 + 2s + 5}.)", "ctrl_h2_norm", R"({"num":[3.0],"den":[1.0,2.0,5.0]})",
         "h2"},
        // A braced power that is a number is the plain power, with or
        // without other typeset notation around it.
        {R"(poles of G(s) = \dfrac{2s+5}{s^{2}+3s+7})", "ctrl_poles_zeros", R"({"num":[2.0,5.0],"den":[1.0,3.0,7.0]})",
         "poles"},
        {"poles of G(s) = (2s+5)/(s^{2}+3s+7)", "ctrl_poles_zeros", R"({"num":[2.0,5.0],"den":[1.0,3.0,7.0]})",
         "poles"},
        {R"(poles of \frac{1}{s+2} \cdot \frac{3}{s+4})", "ctrl_poles_zeros", R"({"num":[3.0],"den":[1.0,6.0,8.0]})",
         "poles"},
        {R"(\zeta = 0.5, \omega_{n} = 4 rad/s: peak time?)", "ctrl_peak_time", R"({"zeta":0.5,"wn":4.0})", "Tp"},
        // The plain identity subscript beside a plain matrix.
        {"Solve A^T P + P A = -Q with A = [-2 1; 0 -3] and Q = I_2.", "ctrl_lyapunov",
         R"({"A":[[-2.0,1.0],[0.0,-3.0]],"Q":[[1.0,0.0],[0.0,1.0]]})", "P"},
        // The order written as a subscript digit.
        {"Solve AᵀPA − P + Q = 0 for P, A = [0.6 0.2; 0 0.4], Q = I₂", "ctrl_discrete_lyapunov",
         R"({"A":[[0.6,0.2],[0.0,0.4]],"Q":[[1.0,0.0],[0.0,1.0]]})", "P"},
        {"Solve A'P + PA + Q = 0 for P with A = [-1 0 0; 0 -2 0; 0 0 -3], Q = I₃.", "ctrl_lyapunov",
         R"({"A":[[-1.0,0.0,0.0],[0.0,-2.0,0.0],[0.0,0.0,-3.0]],"Q":[[1.0,0.0,0.0],[0.0,1.0,0.0],[0.0,0.0,1.0]]})",
         "P"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// A digit written as the subscript of a transfer function's name is the
// name's digit: G₁ is the G1 of a connection; a subscript after no such
// name ("‖G‖₂") keeps its own meaning.
TEST(Notation, SubscriptDigitsOfNamesAreTheirDigits) {
    const Answered cases[] = {
        {"G₁(s) = 1/(s+2) and G₂(s) = 3/(s+5) in parallel: numerator?", "ctrl_parallel_connection",
         R"({"num1":[1.0],"den1":[1.0,2.0],"num2":[3.0],"den2":[1.0,5.0]})", "num"},
        {"Series connection of G₁ = 4/(s+1) and G₂ = 1/(s+3): numerator of the product", "ctrl_series_connection",
         R"({"num1":[4.0],"den1":[1.0,1.0],"num2":[1.0],"den2":[1.0,3.0]})", "num"},
        {"Closed loop of G₁(s) = 10/(s(s+2)) with the sensor H₁(s) = 1/(s+10) in the feedback path: denominator",
         "ctrl_feedback_connection", R"({"num_g":[10.0],"den_g":[1.0,2.0,0.0],"num_h":[1.0],"den_h":[1.0,10.0]})",
         "den"},
        {"‖G‖₂ of G(s) = 1/(s^2+2s+4)", "ctrl_h2_norm", R"({"num":[1.0],"den":[1.0,2.0,4.0]})", "h2"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

TEST(Notation, NotationWithoutAPlainMatrixFormStaysAsWritten) {
    // A vmatrix is a determinant, no matrix of values: nothing is placed.
    const Value det = ask(R"(determinant \begin{vmatrix} 1 & 2 \\ 3 & 4 \end{vmatrix})");
    EXPECT_NE(text(det, "outcome"), "SOLVED") << text(det, "message");
    // I_2 in a question that writes no matrix is a name (a current), no
    // identity.
    const Value current = ask("the current I_2 = 3 A, what is the power");
    EXPECT_NE(text(current, "outcome"), "SOLVED") << text(current, "message");
    EXPECT_EQ(text(current, "inputs").find("[[1.0"), std::string::npos) << text(current, "inputs");
    // Nor is I₂ written without a matrix, or one that goes on as a product.
    for (const char* q :
         {"the current I₂ = 3 A, what is the power", "Solve A'P + PA + Q = 0 for P with A = [-1 0; 0 -2], Q = I₂x"}) {
        const Value v = ask(q);
        EXPECT_EQ(text(v, "inputs").find("[[1.0,0.0],[0.0,1.0]]"), std::string::npos) << q << ": " << text(v, "inputs");
    }
}

TEST(Notation, EqualOrdersWrittenAsAPairAreTheApproximantsOrder) {
    const Answered cases[] = {
        {"Give the denominator of the (2,2) Pade approximant of e^{-0.3 s}.", "ctrl_pade", R"({"theta":0.3,"n":2})",
         "den"},
        {"(3, 3) Padé approximation of a 0.5 s delay: numerator", "ctrl_pade", R"({"theta":0.5,"n":3})", "num"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // Two different orders are no one order, and a pair that stands before
    // no word of the approximant is no order at all: the order is asked.
    for (const char* q : {"(1,2) Pade approximant of e^{-0.3 s}: denominator",
                          "the point (2, 2) on a Pade approximant of e^{-0.3s}, denominator"}) {
        const Value r = ask(q);
        EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT") << q << ": " << text(r, "message");
        EXPECT_EQ(text(r, "needs"), R"(["n"])") << q;
    }
}

TEST(Notation, BracketsAndBracesThatGroupAPolynomialAreParentheses) {
    const Answered cases[] = {
        {"1 + K/[s(s + 1)(s + 5)] = 0: largest K for closed-loop stability?", "ctrl_stable_gain_range",
         R"({"num":[1.0],"den":[1.0,6.0,5.0,0.0]})", "K_max"},
        {"1 + K/{s(s + 3)(s + 6)} = 0: K_max for stability = ?", "ctrl_stable_gain_range",
         R"({"num":[1.0],"den":[1.0,9.0,18.0,0.0]})", "K_max"},
        // Unicode minus, a superscript power and a bracket nested in one.
        {"poles of G(s) = 5/[(s − 1)(s² + 2s + 5)]", "ctrl_poles_zeros", R"({"num":[5.0],"den":[1.0,1.0,3.0,-5.0]})",
         "poles"},
        {"poles of G(s) = 2/[s[s + 4]]", "ctrl_poles_zeros", R"({"num":[2.0],"den":[1.0,4.0,0.0]})", "poles"},
        // A bracket of numbers is a list, also beside a grouping one.
        {"Routh-Hurwitz: coefficients = [1 6 11 6], stable?", "ctrl_routh_hurwitz",
         R"({"coefficients":[1.0,6.0,11.0,6.0]})", "stable"},
        {"eigenvalues of A = [0 1; -2 -3]", "ctrl_ss_eigenvalues", R"({"A":[[0.0,1.0],[-2.0,-3.0]]})", "eigenvalues"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // Operands side by side across a space are a list, no product: "[s 1]"
    // is not read as the polynomial s.
    const Value list = ask("poles of G(s) = 1/[s 1]");
    EXPECT_NE(text(list, "outcome"), "SOLVED") << text(list, "inputs");
}

TEST(Notation, SuperscriptPowerOfAGroupIsItsPower) {
    const Answered cases[] = {
        {"Ackermann gain for A = [0 1; 0 0], B = [0; 1], desired polynomial (s + 5)²", "ctrl_ackermann",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,10.0,25.0]})", "K"},
        {"zeros of G(s) = (s - 1)(s + 3)/[s(s + 2)²]", "ctrl_poles_zeros",
         R"({"num":[1.0,2.0,-3.0],"den":[1.0,4.0,4.0,0.0]})", "zeros"},
        {"Ackermann gain for A = [0 1 0; 0 0 1; -1 -3 -3], B = [0; 0; 1], desired polynomial (s + 1)²·(s + 4)",
         "ctrl_ackermann",
         R"({"A":[[0.0,1.0,0.0],[0.0,0.0,1.0],[-1.0,-3.0,-3.0]],"B":[0.0,0.0,1.0],"alpha":[1.0,6.0,9.0,4.0]})", "K"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

TEST(Notation, RowsOnTheLinesAfterAnEqualSignAreAMatrix) {
    const Answered cases[] = {
        {"eigenvalues of\nA =\n0 1\n-6 -5", "ctrl_ss_eigenvalues", R"({"A":[[0.0,1.0],[-6.0,-5.0]]})", "eigenvalues"},
        {"Is this controllable?\nA =\n0 1\n−2 −3\nB = [0; 1]", "ctrl_controllability",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0]})", "controllable"},
        // The identity beside a matrix written in rows is the identity.
        {"Solve A^T P + P A = -Q for\nA =\n-1 0\n1 -2\nwith Q = I_2.", "ctrl_lyapunov",
         R"({"A":[[-1.0,0.0],[1.0,-2.0]],"Q":[[1.0,0.0],[0.0,1.0]]})", "P"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // Rows of different lengths, and a single row, make no matrix.
    for (const char* q : {"eigenvalues of\nA =\n0 1\n-6 -5 4", "eigenvalues of\nA =\n0 1\nplease"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q << ": " << text(r, "inputs");
    }
}

// The modulus of a mapped pole written between bars, and integral gains
// written as rates ("s^-1", "1/s") after their value.
TEST(Notation, BarsAskTheModulusAndRatesAreTheGainsUnits) {
    const Answered cases[] = {
        {"The s-plane pole -2 + 3j sampled at T = 0.1 s: |z| of the mapped pole?", "ctrl_s_to_z_pole",
         R"({"s_re":-2.0,"s_im":3.0,"T":0.1})", "z_mag"},
        {"Map the pole s = -5 to z with T = 20 ms. What is |z|?", "ctrl_s_to_z_pole",
         R"({"s_re":-5.0,"s_im":0.0,"T":0.02})", "z_mag"},
        {"Parallel PID Kp = 4, Ki = 1 1/s, Kd = 0.5 s: what is the integral time in the standard form?",
         "ctrl_pid_parallel_to_standard", R"({"Kp":4.0,"Ki":1.0,"Kd":0.5})", "Ti"},
        {"Kp = 1.5, Ki = 0.3 s^-1, Kd = 0.9 s in parallel form. Standard-form Td?", "ctrl_pid_parallel_to_standard",
         R"({"Kp":1.5,"Ki":0.3,"Kd":0.9})", "Td"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// A result's symbol written with a subscript underscore or a Greek letter
// ("M_r", "ω_r", "t_p") asks that result even when a description of the
// system ("standard 2nd-order system") scores capabilities that do not
// give it higher; a subscripted symbol no capability gives is answered by
// none of them.
TEST(Notation, ASubscriptedResultSymbolAsksItsResult) {
    const Answered cases[] = {
        {"M_r in dB for ζ = 0.28, ω_n = 15 rad/s (standard 2nd-order system)", "ctrl_resonant_peak",
         R"({"zeta":0.28,"wn":15.0})", "Mr_db"},
        {"ω_r for ζ = 0.28, ω_n = 15 rad/s (standard 2nd-order system)", "ctrl_resonant_peak",
         R"({"zeta":0.28,"wn":15.0})", "wr"},
        {"t_p for ζ = 0.28, ω_n = 15 rad/s (standard 2nd-order system)", "ctrl_peak_time", R"({"zeta":0.28,"wn":15.0})",
         "Tp"},
        {"ω_b of the standard second-order system with ζ = 0.4, ω_n = 6 rad/s", "ctrl_bandwidth_second",
         R"({"zeta":0.4,"wn":6.0})", "wb"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const Value r = ask("x_q for ζ = 0.28, ω_n = 15 rad/s (standard 2nd-order system)");
    EXPECT_NE(text(r, "outcome"), "SOLVED") << text(r, "capability");
}

// A number times a power of ten, as print writes it ("2.5 x 10^-3",
// "2.5 × 10⁻³", "2.5·10^-3", "2.5*10^(-3)"), is one number; a product with
// another factor than a power of ten stays a product.
TEST(Notation, ANumberTimesAPowerOfTenIsOneNumber) {
    const Answered cases[] = {
        {"Plant 1/(s+1) sampled with T = 2.5 x 10^-3 s: ZOH pole a?", "ctrl_zoh_first_order",
         R"({"K":1.0,"tau":1.0,"T":0.0025})", "a"},
        {"Plant 1/(s+1) sampled every 2.5 × 10⁻³ s: ZOH pole a?", "ctrl_zoh_first_order",
         R"({"K":1.0,"tau":1.0,"T":0.0025})", "a"},
        {"Plant 1/(s+1) sampled with T = 2.5·10^-3 s: ZOH pole a?", "ctrl_zoh_first_order",
         R"({"K":1.0,"tau":1.0,"T":0.0025})", "a"},
        {"Plant 1/(s+1) sampled with T = 2.5*10^(-3) s: ZOH pole a?", "ctrl_zoh_first_order",
         R"({"K":1.0,"tau":1.0,"T":0.0025})", "a"},
        {"A second-order system with wn = 2 × 10^3 rad/s and zeta 0.5: settling time?", "ctrl_settling_time",
         R"({"zeta":0.5,"wn":2000.0})", "Ts"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const struct {
        const char* text;
        std::size_t count;  // tokens
        double first;       // the first token's value
    } tokens[] = {
        {"3 x 10^2", 1, 300.0}, {"1.5 × 10⁻²", 1, 0.015}, {"2 x 3", 3, 2.0},
        {"4 * 10", 3, 4.0},     {"2 x 10^3s", 6, 2.0},    {"1e3 x 10^2", 5, 1000.0},
    };
    for (const auto& t : tokens) {
        const std::vector<kz::Token> read = kz::tokenize_question(t.text);
        ASSERT_EQ(read.size(), t.count) << t.text;
        EXPECT_DOUBLE_EQ(read[0].value, t.first) << t.text;
    }
    EXPECT_EQ(text(ask("Sampled at 2.5 x 10 s, the plant 1/(s+1): ZOH pole a?"), "outcome"), "NEEDS_INPUT");
}

// A value written as a small expression of numbers is the number it
// makes: quotients, powers (a sign after "^" included), products, π and
// square roots. A run joined to a variable or a bracket stays as written,
// and so does a date.
TEST(Notation, AValueWrittenAsArithmeticIsItsNumber) {
    const Answered cases[] = {
        {"percent overshoot for zeta = 1/2", "ctrl_percent_overshoot", R"({"zeta":0.5})", "PO"},
        {"zeta = 10^-1, percent overshoot?", "ctrl_percent_overshoot", R"({"zeta":0.1})", "PO"},
        {"zeta = 2^(-1): overshoot?", "ctrl_percent_overshoot", R"({"zeta":0.5})", "PO"},
        {"zeta = 0.4 and wn = 2*pi*5 rad/s: peak time?", "ctrl_peak_time", R"({"zeta":0.4,"wn":31.41592653589793})",
         "Tp"},
        {"zeta = sqrt(2)/2, wn = 2π: peak time?", "ctrl_peak_time",
         R"({"zeta":0.7071067811865476,"wn":6.283185307179586})", "Tp"},
        {"Forward difference, T = 1/100 s, G(s) = 1/(s^2 + 2s + 5): denominator in z?", "ctrl_forward_euler",
         R"({"num":[1.0],"den":[1.0,2.0,5.0],"T":0.01})", "denz"},
        {"sampling period 1/50 s, tustin of 1/(s+1): numerator?", "ctrl_tustin",
         R"({"num":[1.0],"den":[1.0,1.0],"T":0.02})", "numz"},
        {"What is the largest phase lead of the lead compensator with z = 10^0 and p = 10^1?", "ctrl_lead_max_phase",
         R"({"z":1.0,"p":10.0})", "phi_max_deg"},
        {"G(s) = 10/(s+2): what is its DC gain?", "ctrl_dc_gain", R"({"num":[10.0],"den":[1.0,2.0]})", "dc_gain"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A date is no quotient: its numbers stay unread.
    EXPECT_EQ(text(ask("On 12/03/2024 we measured zeta = 0.3: overshoot?"), "outcome"), "NEEDS_INPUT");
}

// A spelled unit before the colon that ends its clause is the value's unit
// ("20 radians per second: peak time?"), not a name a value is given to.
TEST(Notation, ASpelledUnitBeforeAColonIsTheValuesUnit) {
    const Answered cases[] = {
        {"damping ratio 0.7 and natural frequency 20 radians per second: bandwidth?", "ctrl_bandwidth_second",
         R"({"zeta":0.7,"wn":20.0})", "wb"},
        {"zeta 0.7, wn = 20 radians per second: peak time?", "ctrl_peak_time", R"({"zeta":0.7,"wn":20.0})", "Tp"},
        {"zeta 0.5 and wn 4 rad per second: settling time?", "ctrl_settling_time", R"({"zeta":0.5,"wn":4.0})", "Ts"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

TEST(Notation, AnXBetweenFactorsInSOrZIsAProduct) {
    const Answered cases[] = {
        {"ess for a unit ramp G=20x(s+2)/(s(s+4)(s+5)) unity feedback", "ctrl_error_constants",
         R"({"num":[20.0,40.0],"den":[1.0,9.0,20.0,0.0],"input":"ramp","A":1.0})", "ess"},
        {"steady-state error to a unit step, G = 5/((s+1) x (s+3)), unity feedback", "ctrl_error_constants",
         R"({"num":[5.0],"den":[1.0,4.0,3.0],"input":"step","A":1.0})", "ess"},
        {"G(z) = 0.5x(z+1)/(z^2 - 0.5z): dc gain", "ctrl_discrete_dc_gain", R"({"num":[0.5,0.5],"den":[1.0,-0.5,0.0]})",
         "dc_gain"},
        // An x before "(t)" is the state.
        {"xdot = -2x(t) + u(t), y = x: dc gain?", "ctrl_ss_dc_gain", R"({"A":[[-2.0]],"B":[1.0],"C":[1.0]})",
         "dc_gain"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// A connection of two blocks written inline as one sum or product of two
// transfer functions: each term on its own block, a minus turning the
// second block's sign. Another capability, a third term or a term that is
// no quotient keeps the whole expression as one function.
TEST(Notation, ASumOrProductOfTwoBlocksIsTheirConnection) {
    const Answered cases[] = {
        {"parallel connection of 1/(s+2) + 3/(s+5): numerator", "ctrl_parallel_connection",
         R"({"num1":[1.0],"den1":[1.0,2.0],"num2":[3.0],"den2":[1.0,5.0]})", "num"},
        {"G(s) = 1/(s+1) + 2/(s+3), two blocks in parallel: denominator", "ctrl_parallel_connection",
         R"({"num1":[1.0],"den1":[1.0,1.0],"num2":[2.0],"den2":[1.0,3.0]})", "den"},
        {"parallel connection of 1/(s+1) - 2/(s+3): numerator", "ctrl_parallel_connection",
         R"({"num1":[1.0],"den1":[1.0,1.0],"num2":[-2.0],"den2":[1.0,3.0]})", "num"},
        {"series connection G(s) = 1/(s+1) * 2/(s+3): numerator", "ctrl_series_connection",
         R"({"num1":[1.0],"den1":[1.0,1.0],"num2":[2.0],"den2":[1.0,3.0]})", "num"},
        {"series connection of (s+1)/(s+2) \u00b7 3/(s+4): numerator", "ctrl_series_connection",
         R"({"num1":[1.0,1.0],"den1":[1.0,2.0],"num2":[3.0],"den2":[1.0,4.0]})", "num"},
        // Outside a connection the sum is one transfer function.
        {"poles of 1/(s+1) + 2/(s+3)", "ctrl_poles_zeros", R"({"num":[3.0,5.0],"den":[1.0,4.0,3.0]})", "poles"},
        {"closed loop of 1/(s+1) + 2/(s+3) with unity feedback: denominator", "ctrl_feedback_connection",
         R"({"num_g":[3.0,5.0],"den_g":[1.0,4.0,3.0]})", "den"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A sum on the series connection, three terms, or a term that is no
    // quotient: no block is split off, and the second one is asked.
    for (const char* q : {"series connection of 1/(s+1) + 2/(s+3): numerator",
                          "parallel connection of 1/(s+1) + 2/(s+3) + 1: numerator",
                          "parallel connection (s+1)/(s+2) + 3: numerator"}) {
        const Value r = ask(q);
        EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT") << q << ": " << text(r, "inputs");
        EXPECT_EQ(text(r, "needs"), R"(["num2","den2"])") << q;
    }
}

// The value of one result in an answer record, as JSON text.
std::string result_text(const Value& record, const std::string& name) {
    const Value* answer = record.find("answer");
    if (!answer || !answer->find("values")) return "<no answer>";
    for (const Value& triple : answer->find("values")->items())
        if (triple.items()[0].as_string() == name) return kz::json::write(triple.items()[1]);
    return "<no " + name + ">";
}

// A complex pole pair fixes the standard second-order system whose poles
// are -zeta wn ± j wn sqrt(1 - zeta^2): a capability that takes wn and
// zeta (and no sigma or wd) gets wn = |p| and zeta = -Re p/|p|. Where the
// capability that takes the pair's own numbers answers the same result, it
// leads. Unstable poles, or a pair beside another pole, fix no standard
// system.
TEST(Notation, APolePairIsTheNaturalFrequencyAndDampingOfItsSystem) {
    const Answered cases[] = {
        {"Step response at t = 0.5 s of the second-order system with poles at -2 ± 2j (unit DC gain)",
         "ctrl_second_order_step", R"({"zeta":0.7071067811865475,"wn":2.8284271247461903,"t":0.5,"K":1.0})", "y"},
        {"Resonant peak for a system with poles -1 ± j3", "ctrl_resonant_peak",
         R"({"zeta":0.31622776601683794,"wn":3.1622776601683795})", "Mr"},
        {"Bandwidth of a standard second-order system with poles -3 ± 3j", "ctrl_bandwidth_second",
         R"({"zeta":0.7071067811865476,"wn":4.242640687119285})", "wb"},
        // The same result from the pair's own numbers.
        {"Percent overshoot for poles -3 ± 4j", "ctrl_second_order_from_poles", R"({"sigma":3.0,"wd":4.0})", "PO"},
        {"Settling time (2 %) of a system with closed-loop poles at -1.5 ± 2j", "ctrl_second_order_from_poles",
         R"({"sigma":1.5,"wd":2.0})", "Ts"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A gain beside the poles is the zero-pole-gain form's, 5/(s^2 + 2s +
    // 5), whose DC gain is 1; a DC gain said so is the system's.
    const Answered gains[] = {
        {"Poles at -1 ± 2j with a gain of 5: step response at t = 1", "ctrl_step_response",
         R"({"num":[5.0],"den":[1.0,2.0,5.0],"t":1.0})", "y"},
        {"Poles at -1 ± 2j and DC gain 3: step response at t = 1", "ctrl_second_order_step",
         R"({"zeta":0.4472135954999579,"wn":2.23606797749979,"t":1.0,"K":3.0})", "y"},
    };
    for (const Answered& c : gains) expect_answered(c);
    EXPECT_EQ(result_text(ask(gains[0].question), "y"), "0.985835951055");
    EXPECT_EQ(result_text(ask(gains[1].question), "y"), "2.95750785316");
    const Value y = ask(cases[0].question);
    EXPECT_NEAR(std::stod(y.find("answer")->find("value")->number_text()), 0.491674014000475, 1e-9);
    // Poles of a plant or an open loop are not those of the loop closed
    // around it.
    for (const char* q :
         {"Resonant peak for a system with poles 1 ± 2j", "Resonant peak with poles at -2 ± 3j and -10",
          "Resonant peak with a zero at -1 ± 2j",
          "A plant with poles at -1 ± 2j is put under unity feedback. Resonant peak of the closed loop?",
          "The open-loop poles are at -1 ± 2j. With K = 5 in unity feedback, what is the peak time?"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q << ": " << text(r, "inputs");
    }
}

// A plant written as state and output equations, with its known input and
// its noises, for a capability that estimates its state: the gain and the
// error covariance do not depend on the input column, and a noise added as
// it stands fills no matrix. "E[v^2]" and "E{w²}" are the noises'
// variances. A capability that updates a given estimate needs the input's
// part of the prediction, and a system without its output equation stays
// unread (see the reading tests).
TEST(Notation, AnEstimatorReadsThePlantsEquationsWithoutTheirInput) {
    struct Case {
        const char* question;
        const char* capability;
        const char* inputs;
        const char* result;
        const char* value;  // scipy's place_poles, solve_discrete_are, solve_continuous_are
    } cases[] = {
        {"x' = [0 1; -3 -1.5] x + [0; 1] u, y = [1 0] x. Observer gain L for observer poles at -8 and -9?",
         "ctrl_observer_gain", R"({"A":[[0.0,1.0],[-3.0,-1.5]],"C":[1.0,0.0],"alpha":[1.0,17.0,72.0]})", "L",
         "[15.5,45.75]"},
        {"x[k+1] = 0.9 x[k] + 0.5 u[k] + w[k], y[k] = 2 x[k] + v[k]; steady-state scalar Kalman gain with q = 0.1, r "
         "= 1",
         "ctrl_kalman_scalar_steady", R"({"a":0.9,"c":2.0,"q":0.1,"r":1.0})", "gain", "0.213649576946"},
        {"xdot = -2x + u, y = x: steady-state Kalman-Bucy gain with W = 1, V = 0.5", "ctrl_kalman_bucy",
         R"({"A":[[-2.0]],"C":[1.0],"W":[[1.0]],"V":0.5})", "L", "[0.449489742783]"},
        {"x' = [0 1; -1 -0.5] x + w, y = [1 0] x + v, with E[w w'] = diag(0.1, 0.4) and E[v^2] = 0.05. Kalman-Bucy "
         "gain L?",
         "ctrl_kalman_bucy", R"({"A":[[0.0,1.0],[-1.0,-0.5]],"C":[1.0,0.0],"W":[[0.1,0.0],[0.0,0.4]],"V":0.05})", "L",
         "[2.03266934339,1.06587232979]"},
        {"x[k+1] = 0.8 x[k] + w[k], y[k] = x[k] + v[k], E{w^2} = 0.2, E{v²} = 1: steady-state Kalman gain?",
         "ctrl_kalman_scalar_steady", R"({"a":0.8,"c":1.0,"q":0.2,"r":1.0})", "gain", "0.272363543225"},
        // The input column of the same equations still goes to a
        // capability that takes it.
        {"x' = [0 1; 0 0] x + [0; 1] u + w, y = [1 0] x + v. Is it controllable?", "ctrl_controllability",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0]})", "controllable", "true"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
        EXPECT_EQ(result_text(r, c.result), c.value) << c.question;
    }
    // A design of state feedback by its poles reads the equations without
    // their output row; one given a gain does not.
    expect_answered({"Ackermann: x' = [0 1; 0 0] x + [0; 1] u, y = [1 0] x; desired poles -1 ± j: K?", "ctrl_ackermann",
                     R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"alpha":[1.0,2.0,2.0]})", "K"});
    const kz::Reading fed = ctrl_test::read(
        "ctrl_state_feedback_poles", "x' = [0 1; -2 -3] x + [0; 1] u, y = [1 0] x. K = [2 3]: closed-loop poles?");
    EXPECT_EQ(ctrl_test::placed_text(fed), "K=[2.0,3.0]");
    // A step that updates an estimate predicts with the input: not read.
    const Value step = ask(
        "x[k+1] = 0.9 x[k] + 0.5 u[k], y[k] = x[k]. Kalman step: estimate 2, P = 1, q = 0.1, r = 1, measurement z = "
        "2.5, input u = 1. Updated estimate?");
    EXPECT_EQ(text(step, "outcome"), "NEEDS_INPUT") << text(step, "inputs");
}

// Newton's dots are derivatives: "ẏ" and "ÿ" (or a dot or two set above a
// letter, "θ̇", "θ̈") are y' and y'', so a differential equation written
// with them is the transfer function it is written with primes. A
// first-order equation of the state x stays a state equation.
TEST(Notation, DotsAboveALetterAreItsDerivatives) {
    const Answered cases[] = {
        {"3ẏ + y = 6u: DC gain", "ctrl_dc_gain", R"({"num":[6.0],"den":[3.0,1.0]})", "dc_gain"},
        {"ÿ + 3ẏ + 2y = 2u: poles?", "ctrl_poles_zeros", R"({"num":[2.0],"den":[1.0,3.0,2.0]})", "poles"},
        {"θ̈ + 2θ̇ + 4θ = 4u: natural frequency", "ctrl_second_order_params", R"({"den":[1.0,2.0,4.0],"K":4.0})", "wn"},
        {"2ÿ + 8ẏ + 50y = 50u: percent overshoot?", "ctrl_percent_overshoot", R"({"zeta":0.4})", "PO"},
        {"ẋ = -2x + u: scalar LQR gain with q = 1, r = 1", "ctrl_scalar_lqr", R"({"a":-2.0,"b":1.0,"q":1.0,"r":1.0})",
         "K"},
    };
    for (const Answered& c : cases) expect_answered(c);
}

// A controller named as one and written as a constant ("C(s) = 2", "Gc(s)
// = 4", "the controller C(s) = 4") is a proportional controller: its gain
// is Kp beside the plant. A constant of another name, or on a capability
// that takes no plant, is no such gain.
TEST(Notation, AConstantControllerIsItsProportionalGain) {
    const Answered cases[] = {
        {"Plant P(s) = 5/(s(s+1)), controller C(s) = 2: closed-loop poles?", "ctrl_pid_closed_loop",
         R"({"num":[5.0],"den":[1.0,1.0,0.0],"Kp":2.0})", "poles"},
        {"Gc(s) = 4 controls Gp(s) = 1/(s^2 + 2s): closed-loop poles", "ctrl_pid_closed_loop",
         R"({"num":[1.0],"den":[1.0,2.0,0.0],"Kp":4.0})", "poles"},
        {"Plant P(s) = 1/(s(s+2)), controller C(s) = 5: is the closed loop stable?", "ctrl_pid_closed_loop",
         R"({"num":[1.0],"den":[1.0,2.0,0.0],"Kp":5.0})", "stable"},
        // tau / (1 + K Kp) = 10/13.
        {"Plant 3/(10s+1) with the controller C(s) = 4 in unity feedback. Closed-loop time constant?",
         "ctrl_closed_loop_first_order_p", R"({"K":3.0,"tau":10.0,"Kp":4.0})", "tau_cl"},
    };
    for (const Answered& c : cases) expect_answered(c);
    for (const char* q :
         {"G(s) = 2 and P(s) = 1/(s+1): closed-loop poles?", "C(s) = 2: Ti and Td of the standard form?"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q << ": " << text(r, "inputs");
    }
}

// A transfer function's polynomials written as the numbers after their
// names, highest power first ("numerator 1 2, denominator 1 3 2",
// "numerator coefficients 1, 2 and denominator coefficients 1, 3, 2"), and
// a constant numerator written by its symbol ("num = 10" beside a
// denominator list). The denominator needs two numbers or more; a name
// without numbers ("a denominator of order 2") gives none.
TEST(Notation, CoefficientsWrittenAfterTheirNamesAreTheirPolynomials) {
    struct Case {
        const char* question;
        const char* capability;
        const char* inputs;
        const char* result;
        const char* value;
    } cases[] = {
        {"Numerator 1 2, denominator 1 3 2: poles and zeros?", "ctrl_poles_zeros",
         R"({"num":[1.0,2.0],"den":[1.0,3.0,2.0]})", "poles", "[-2.0,-1.0]"},
        {"Poles and zeros of a transfer function with numerator coefficients 1, 2 and denominator coefficients 1, 3, 2",
         "ctrl_poles_zeros", R"({"num":[1.0,2.0],"den":[1.0,3.0,2.0]})", "zeros", "[-2.0]"},
        {"The numerator coefficients are 4 and the denominator coefficients are 1, 3 and 2. DC gain?", "ctrl_dc_gain",
         R"({"num":[4.0],"den":[1.0,3.0,2.0]})", "dc_gain", "2.0"},
        // y[k] = 0.8 y[k-1] + 0.5: 0, 0.5, 0.9, 1.22.
        {"Discrete transfer function with numerator 0.5 and denominator 1 -0.8: step response at k = 3",
         "ctrl_discrete_step", R"({"numz":[0.5],"denz":[1.0,-0.8],"k":3.0})", "y", "1.22"},
        // |G(j sqrt 3)| = 10/12 at the phase crossover.
        {"num = 10, den = [1 4 3 0]: gain margin?", "ctrl_stability_margins",
         R"({"num":[10.0],"den":[1.0,4.0,3.0,0.0]})", "gm", "1.2"},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
        EXPECT_EQ(result_text(r, c.result), c.value) << c.question;
    }
    for (const char* q : {"numerator 5 and a denominator of order 2: poles?", "numerator 1 2 3: poles?"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q << ": " << text(r, "inputs");
    }
}

// Matrices in other notations: parentheses around rows split by ";" ("A =
// (0 1; -2 -3)", the column "(0; 1)") or around a row set as a value ("C =
// (1 0)"), "diag{1, 2}", and the identity times a number ("Q = 2I_2", "Q =
// 0.5 I₂"). An initial state written x(0) = [..] is no feedback gain of a
// capability that takes none.
TEST(Notation, MatricesInParenthesesBracesAndScaledIdentities) {
    const Answered cases[] = {
        {"Controllable? A = (0 1; -2 -3), b = (0; 1)", "ctrl_controllability",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0]})", "controllable"},
        {"Is the pair A = (0 1; -2 -3), C = (1 0) observable?", "ctrl_observability",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"C":[1.0,0.0]})", "observable"},
        {"LQR: A = [0 1; 0 0], B = [0; 1], Q = diag{1, 2}, R = 1. Gain K?", "ctrl_lqr",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"Q":[[1.0,0.0],[0.0,2.0]],"R":1.0})", "K"},
        {"Lyapunov: A = [-1 2; 0 -3] and Q = 2I_2. P?", "ctrl_lyapunov",
         R"({"A":[[-1.0,2.0],[0.0,-3.0]],"Q":[[2.0,0.0],[0.0,2.0]]})", "P"},
        {"Lyapunov: A = [-1 2; 0 -3] and Q = 0.5 I₂. P?", "ctrl_lyapunov",
         R"({"A":[[-1.0,2.0],[0.0,-3.0]],"Q":[[0.5,0.0],[0.0,0.5]]})", "P"},
        {"x(0) = [1; 0], A = [0 1; -2 -3], B = [0;1], u = 0: x at t = 2", "ctrl_ss_response",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0],"x0":[1.0,0.0],"u":0.0,"t":2.0})", "x"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // Parentheses of a group or with an operator between numbers hold no
    // matrix; the initial state goes on no gain.
    const kz::Reading group = ctrl_test::read("ctrl_ss_eigenvalues", "eigenvalues of A = (1 - 2)");
    EXPECT_EQ(ctrl_test::placed_text(group), "");
    const kz::Reading state =
        ctrl_test::read("ctrl_state_feedback_poles", "x(0) = [1; 0], A = [0 1; -2 -3], B = [0;1]");
    EXPECT_EQ(ctrl_test::placed_text(state), "A=[[0.0,1.0],[-2.0,-3.0]] B=[0.0,1.0]");
    EXPECT_EQ(state.unread, 1u);
}

// A matrix written by its blocks' names ("[B AB]", "[C; CA]", "[B, AB,
// A^2B]") says which matrix is asked and holds no value; letters among
// numbers are still a list that could not be read.
TEST(Notation, AMatrixWrittenByItsBlocksNamesHoldsNoValue) {
    const Answered cases[] = {
        {"Controllability matrix [B AB] for A = [0 1; -2 -3], B = [0; 1]: its rank?", "ctrl_controllability",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0]})", "rank"},
        {"Observability matrix [C; CA] of A = [0 1; -4 -5], C = [1 0]: determinant?", "ctrl_observability",
         R"({"A":[[0.0,1.0],[-4.0,-5.0]],"C":[1.0,0.0]})", "det_Wo"},
        {"Controllability matrix [B, AB, A^2B] of A = [0 1 0; 0 0 1; -6 -11 -6], B = [0; 0; 1]: rank?",
         "ctrl_controllability", R"({"A":[[0.0,1.0,0.0],[0.0,0.0,1.0],[-6.0,-11.0,-6.0]],"B":[0.0,0.0,1.0]})", "rank"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // [B AB] of A = [1 2; 3 4], B = [1; 1] is [1 3; 1 7], of determinant 4.
    const Value det =
        ask("Not the Gramian, just the controllability matrix [B AB] of A = [1 2; 3 4], B = [1; 1]. "
            "Its determinant?");
    EXPECT_EQ(text(det, "outcome"), "SOLVED") << text(det, "message");
    EXPECT_NE(text(det, "answer").find(R"(["det_Wc",4.0,""])"), std::string::npos) << text(det, "answer");
    const Value letters = ask("Poles of [1 2; x 4]?");
    EXPECT_NE(text(letters, "outcome"), "SOLVED");
}

// An imaginary part written as a product with the unit: "j·3", "j*3",
// "2·j". A "j" times a letter ("j*w") writes no number.
TEST(Notation, AnImaginaryPartWrittenAsAProductWithTheUnit) {
    const Answered cases[] = {
        {"Peak time for poles at -2 ± j·3", "ctrl_second_order_from_poles", R"({"sigma":2.0,"wd":3.0})", "Tp"},
        {"Percent overshoot for closed-loop poles at -1 ± 2·j", "ctrl_second_order_from_poles",
         R"({"sigma":1.0,"wd":2.0})", "PO"},
        {"Evaluate G(s) = 1/(s+1) at s = -1 + j*2: magnitude", "ctrl_tf_evaluate",
         R"({"num":[1.0],"den":[1.0,1.0],"s_re":-1.0,"s_im":2.0})", "magnitude"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const Value r = ask("Poles at -2 ± j*w: peak time");
    EXPECT_NE(text(r, "outcome"), "SOLVED") << text(r, "inputs");
}

// A gain said before a comma is no count of the poles after it ("Gain 10,
// poles at 0 and -4"), and a sample index in parentheses ("y(k-1)") is the
// bracketed one ("y[k-1]") of a difference equation.
TEST(Notation, ZeroPoleGainWithItsGainFirstAndSamplesInParentheses) {
    const Answered cases[] = {
        // |L(jw)| = 1 at w^2 = -8 + sqrt(164): phase margin 61.27 degrees.
        {"Gain 10, poles at 0 and -4: phase margin", "ctrl_stability_margins", R"({"num":[10.0],"den":[1.0,4.0,0.0]})",
         "pm_deg"},
        {"Gain 10, poles at 0 and -4, no zero: phase margin", "ctrl_stability_margins",
         R"({"num":[10.0],"den":[1.0,4.0,0.0]})", "pm_deg"},
        {"y(k) - 0.6 y(k-1) = 0.4 u(k-1): DC gain", "ctrl_discrete_dc_gain", R"({"num":[0.4],"den":[1.0,-0.6]})",
         "dc_gain"},
        {"y(k) = 0.8 y(k-1) + 0.2 u(k-1): step response at k = 5", "ctrl_discrete_step",
         R"({"numz":[0.2],"denz":[1.0,-0.8],"k":5.0})", "y"},
    };
    for (const Answered& c : cases) expect_answered(c);
    EXPECT_EQ(result_text(ask(cases[0].question), "pm_deg"), "61.2737802588");
    // Each part after its name and a colon, the gain in a clause of its own.
    expect_answered({"zeros: -1; poles: 0, -2, -5; gain: 10. Phase margin?", "ctrl_stability_margins",
                     R"({"num":[10.0,10.0],"den":[1.0,7.0,10.0,0.0]})", "pm_deg"});
    // Two poles said by a count before them still count.
    const Value r = ask("three poles at 0 and -4: phase margin");
    EXPECT_NE(text(r, "outcome"), "SOLVED") << text(r, "inputs");
}

// "e^{-s}" and "e^(-s)" write a dead time of one second, as "e^{-1s}".
TEST(Notation, AnExponentialOfMinusSIsADelayOfOneSecond) {
    const Answered cases[] = {
        // Kp = (tau/(K theta))(0.9 + theta/(12 tau)) = 2.5 * 0.91667.
        {"Cohen-Coon PI for the process G(s) = 2e^(-s)/(5s+1)", "ctrl_cohen_coon",
         R"({"K":2.0,"tau":5.0,"theta":1.0,"controller":"PI"})", ""},
        {"Step response of e^{-s}/(2s+1) at t = 3 s", "ctrl_fopdt_step", R"({"K":1.0,"tau":2.0,"theta":1.0,"t":3.0})",
         "y"},
        {"SIMC PI for 3e^{-s}/(4s+1) with tau_c = 1", "ctrl_simc_pi", R"({"K":3.0,"tau":4.0,"theta":1.0,"tau_c":1.0})",
         "Kp"},
    };
    for (const Answered& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    }
    EXPECT_EQ(result_text(ask(cases[0].question), "Kp"), "2.29166666667");
    EXPECT_EQ(result_text(ask(cases[1].question), "y"), "0.632120558829");
}

// An integrator said by its name beside written poles is a pole at s = 0
// of the same function; one a controller adds is no pole of the plant.
TEST(Notation, AnIntegratorBesidePolesIsAPoleAtTheOrigin) {
    const Answered cases[] = {
        // s^3 + 6s^2 + 8s + K: stable up to K = 48.
        {"Open loop with an integrator and poles at -2 and -4: maximum gain K for stability", "ctrl_stable_gain_range",
         R"({"num":[1.0],"den":[1.0,6.0,8.0,0.0]})", "K_max"},
        {"The plant has an integrator and a pole at -3; gain 6. Phase margin?", "ctrl_stability_margins",
         R"({"num":[6.0],"den":[1.0,3.0,0.0]})", "pm_deg"},
        {"Two integrators and a pole at -5, gain 10: phase margin", "ctrl_stability_margins",
         R"({"num":[10.0],"den":[1.0,5.0,0.0,0.0]})", "pm_deg"},
        // The integrator written as its pole is counted once.
        {"Open loop with a pole at 0 (an integrator) and a pole at -2, gain 4: phase margin", "ctrl_stability_margins",
         R"({"num":[4.0],"den":[1.0,2.0,0.0]})", "pm_deg"},
        // A double integrator is two poles at 0: s^3 + 5s^2 + 10 lacks its s
        // term, so the loop is unstable (poles 0.1747 ± 1.3560j).
        {"A double integrator with a pole at -5 and gain 10: is the unity feedback loop stable?",
         "ctrl_pid_closed_loop", R"({"num":[1.0],"den":[1.0,5.0,0.0,0.0],"Kp":10.0})", "stable"},
        {"Plant: a double integrator and a pole at -1; what are the closed-loop poles with unity feedback and Kp = 2?",
         "ctrl_pid_closed_loop", R"({"num":[1.0],"den":[1.0,1.0,0.0,0.0],"Kp":2.0})", "poles"},
        // "double" and "triple" before "integrator" count it as written.
        {"A triple integrator with a pole at -2 and gain 3: is the unity feedback loop stable?", "ctrl_pid_closed_loop",
         R"({"num":[1.0],"den":[1.0,2.0,0.0,0.0,0.0],"Kp":3.0})", "stable"},
        {"Plant: a double integrator and poles at -1 and -3, gain 2. Phase margin?", "ctrl_stability_margins",
         R"({"num":[2.0],"den":[1.0,4.0,3.0,0.0,0.0]})", "pm_deg"},
    };
    for (const Answered& c : cases) expect_answered(c);
    EXPECT_EQ(result_text(ask(cases[0].question), "K_max"), "48.0");
    // Integrators said in a way the count does not read are no poles left
    // out: the question stops.
    const Value unread =
        ask("The plant has the integrator and poles at -2 and -4. With unity feedback and gain 3, is the closed loop "
            "stable?");
    EXPECT_EQ(text(unread, "outcome"), "NEEDS_INPUT");
    EXPECT_NE(text(unread, "message").find("the integrators said beside the poles are not read"), std::string::npos)
        << text(unread, "message");
    const Value r = ask("A PI controller adds an integrator to the plant with poles at -2 and -4. Maximum gain K?");
    EXPECT_NE(text(r, "inputs").find(R"("den":[1.0,6.0,8.0])"), std::string::npos) << text(r, "inputs");
}

// A polynomial said in words: "s squared", "s cubed", and "plus" and
// "minus" between its terms when one of them is a power of the variable.
TEST(Notation, APolynomialSaidInWords) {
    const Answered cases[] = {
        {"Damping ratio of the denominator s squared plus 4 s plus 16", "ctrl_second_order_params",
         R"({"den":[1.0,4.0,16.0]})", "zeta"},
        {"Is s cubed plus 2 s squared plus 3 s plus 10 stable?", "ctrl_routh_hurwitz",
         R"({"coefficients":[1.0,2.0,3.0,10.0]})", "stable"},
        {"Poles of 1/(s squared + 2s + 5)", "ctrl_poles_zeros", R"({"num":[1.0],"den":[1.0,2.0,5.0]})", "poles"},
        {"Jury test of z squared minus 0.5 z plus 0.06", "ctrl_jury_test", R"({"coefficients":[1.0,-0.5,0.06]})",
         "stable"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // Times in seconds added in words are no polynomial in s.
    const kz::Reading r = ctrl_test::read("ctrl_poles_zeros", "poles of 2 s plus 0.5 s");
    EXPECT_EQ(ctrl_test::placed_text(r), "");
}

// Lines of code notation: each line is a statement of its own, as after
// ";", so that the line that asks ("wn = ?", "den of T = ?") is a clause of
// its own, and a comment after "%" is a clause after its line's statement.
// A comment that writes a line's polynomial again restates it.
TEST(Notation, CodeLinesAreStatementsAndTheirCommentsRemarks) {
    const Answered cases[] = {
        {"den = [1 4 25];   % s^2 + 4s + 25\nwn = ?", "ctrl_second_order_params", R"({"den":[1.0,4.0,25.0]})", "wn"},
        {"num = [10];\nden = [1 5 4];   % (s+1)(s+4)\ndc gain = ?", "ctrl_dc_gain",
         R"({"num":[10],"den":[1.0,5.0,4.0]})", "dc_gain"},
        {"G = tf(10, [1 2 0]);\nT = feedback(G, 1)   % unity negative feedback\nden of T = ?",
         "ctrl_feedback_connection", R"({"num_g":[10.0],"den_g":[1.0,2.0,0.0],"sign":"negative"})", "den"},
        {"G = tf(5, [1 4 0]); H = tf(3, [1 6]);\nT = feedback(G, H)\nden of T = ?", "ctrl_feedback_connection",
         R"({"num_g":[5.0],"den_g":[1.0,4.0,0.0],"num_h":[3.0],"den_h":[1.0,6.0]})", "den"},
        {"A = [0 1; -2 -3]\nB = [0; 1]\ncontrollable = ?", "ctrl_controllability",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0]})", "controllable"},
        // The same restatement in prose.
        {"den = [2 12 50], i.e. 2s^2 + 12s + 50. zeta?", "ctrl_second_order_params", R"({"den":[2.0,12.0,50.0]})",
         "zeta"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // A comment whose polynomial differs from the line's is another value;
    // a "%" after a number is a percent, and lines of prose stay one text.
    EXPECT_EQ(text(ask("den = [3 4.2 27];   % 3s^2 + 4.2s + 28\nzeta = ?"), "outcome"), "NEEDS_INPUT");
    EXPECT_EQ(text(ask("den = [2 12 50], i.e. 2s^2 + 12s + 51. zeta?"), "outcome"), "NEEDS_INPUT");
    const Value percent = ask("PO = 20 % overshoot\nzeta = ?");
    EXPECT_EQ(text(percent, "inputs"), R"({"OS":0.2})") << text(percent, "message");
    // A question that opens with "% overshoot", beside no line of code, asks
    // the percent overshoot.
    const Value opening = ask("% overshoot for zeta = 0.5?");
    EXPECT_EQ(text(opening, "capability"), "ctrl_percent_overshoot") << text(opening, "message");
    EXPECT_EQ(text(opening, "outcome"), "SOLVED") << text(opening, "message");
    const Value prose = ask("The plant is\nG(s) = 10/(s+2)\nWhat is the DC gain?");
    EXPECT_EQ(text(prose, "outcome"), "SOLVED") << text(prose, "message");
    // Lines that give a model and ask nothing of it answer nothing.
    for (const char* q : {"A = [0 1; -2 -3];\nB = [0; 1];", "G = tf(4, [1 3 0]);\nH = tf(2, [1 10]);",
                          "den = [1 4 25];   % s^2 + 4s + 25", "A = [1 T; 0 1]; B = [T^2/2; T];\nT = 0.1;"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q << ": " << text(r, "capability");
    }
}

// Letters inside a matrix whose values the question gives elsewhere ("A =
// [1 T; 0 1] with T = 0.1 s"): each letter is its value, an entry the
// arithmetic of values it writes. A letter given no value, or two values,
// leaves the matrix as written, and brackets that index a signal by its
// sample ("y[k-1]") are no list.
TEST(Notation, LettersInAMatrixTakeTheValuesGivenForThem) {
    const Answered cases[] = {
        {"Deadbeat gain K for A = [1 h; 0 1], B = [h^2/2; h], where h = 0.2.", "ctrl_deadbeat_gain",
         R"({"A":[[1.0,0.2],[0.0,1.0]],"B":[0.02,0.2]})", "K"},
        {"A = [1 T; 0 1], B = [T^2/2; T], T = 0.1 s: deadbeat gain K?", "ctrl_deadbeat_gain",
         R"({"A":[[1.0,0.1],[0.0,1.0]],"B":[0.005,0.1]})", "K"},
        {"Eigenvalues of A = [0 1; -k -c] with k = 4 and c = 2: largest real part?", "ctrl_ss_eigenvalues",
         R"({"A":[[0.0,1.0],[-4.0,-2.0]]})", "max_real_part"},
        {"A = [0 1; -k/m -c/m] with k = 4, m = 2 and c = 1: eigenvalues?", "ctrl_ss_eigenvalues",
         R"({"A":[[0.0,1.0],[-2.0,-0.5]]})", "eigenvalues"},
        {"Is the pair A = [1 T; 0 1], B = [0; T] controllable for T = 0.5?", "ctrl_controllability",
         R"({"A":[[1.0,0.5],[0.0,1.0]],"B":[0.0,0.5]})", "controllable"},
        {"The difference equation y[k] = 0.5y[k-1] + 0.5u[k-1] is driven by a unit step from k = 0. Compute y[3].",
         "ctrl_discrete_step", R"({"numz":[0.5],"denz":[1.0,-0.5],"k":3.0,"A":1.0})", "y"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const Value deadbeat = ask("Deadbeat gain K for A = [1 h; 0 1], B = [h^2/2; h], where h = 0.2.");
    EXPECT_EQ(text(*deadbeat.find("answer"), "values"), R"([["K",[25.0,7.5],""]])");
    for (const char* q : {"Find the deadbeat state feedback for A = [1 T; 0 1], B = [T^2/2; T].",
                          "A = [1 T; 0 1] with T = 0.1, B = [0; T] with T = 0.2: controllable?"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q << ": " << text(r, "inputs");
    }
}

// An output equation in the numbered states beside the output row C
// ("y = 2x1 + 0.5x3, so C = [2 0 0.5]") writes C again, whatever its
// coefficients. One that disagrees with C leaves the question unread, and
// an equation without a written C fills no row.
TEST(Notation, AnOutputEquationBesideItsRowWritesTheRowAgain) {
    const Answered cases[] = {
        {"For A = [0 1; -2 -3] with the output y = 3x1 + x2, i.e. C = [3 1], is the system observable?",
         "ctrl_observability", R"({"A":[[0.0,1.0],[-2.0,-3.0]],"C":[3.0,1.0]})", "observable"},
        {"A = [-1 0 0; 0 -2 0; 0 0 -3], sensor y = 2x1 + 0.5x3, so C = [2 0 0.5]. Observable?", "ctrl_observability",
         R"({"A":[[-1.0,0.0,0.0],[0.0,-2.0,0.0],[0.0,0.0,-3.0]],"C":[2.0,0.0,0.5]})", "observable"},
        {"A = [0 1; -2 -3], B = [0; 1], C = [1 -1] (that is, y = x1 - x2): numerator of the transfer function?",
         "ctrl_ss_to_tf", R"({"A":[[0.0,1.0],[-2.0,-3.0]],"B":[0.0,1.0],"C":[1.0,-1.0]})", "num"},
    };
    for (const Answered& c : cases) expect_answered(c);
    for (const char* q : {"For A = [0 1; -6 -5] with the output y = 2x1 + x2, i.e. C = [1 2], observable?",
                          "For A = [0 1; -6 -5] with the output y = 2x1 + x2, observable?"}) {
        const Value r = ask(q);
        EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT") << q << ": " << text(r, "inputs");
    }
}

// "A double integrator" names its model, whose state matrix is [0 1; 0 0]
// in continuous time. A matrix written keeps its value, and a sampled or
// discrete-time one takes a matrix the name does not give.
TEST(Notation, ADoubleIntegratorIsItsStateMatrix) {
    const Answered cases[] = {
        {"State-transition matrix e^{At} of the double integrator at t = 2 s?", "ctrl_state_transition",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"t":2.0})", "Phi"},
        {"Eigenvalues of a double integrator?", "ctrl_ss_eigenvalues", R"({"A":[[0.0,1.0],[0.0,0.0]]})", "eigenvalues"},
        {"Is the double integrator with B = [0; 1] controllable?", "ctrl_controllability",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0]})", "controllable"},
        {"LQR gain for the double integrator, B = [0; 1], Q = I, R = 1", "ctrl_lqr",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"Q":[[1.0,0.0],[0.0,1.0]],"R":1.0})", "K"},
        {"Double integrator with A = [0 1; 0 -1]: eigenvalues?", "ctrl_ss_eigenvalues",
         R"({"A":[[0.0,1.0],[0.0,-1.0]]})", "eigenvalues"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const Value phi = ask("State-transition matrix e^{At} of the double integrator at t = 2 s?");
    EXPECT_EQ(text(*phi.find("answer"), "values"), R"([["Phi",[[1.0,2.0],[0.0,1.0]],""]])");
    for (const char* q : {"Double integrator sampled at T = 0.1 s: state-transition matrix at t = 0.1?",
                          "Deadbeat gain K for a double integrator with B = [0.005; 0.1]?"}) {
        const Value r = ask(q);
        EXPECT_NE(text(r, "outcome"), "SOLVED") << q << ": " << text(r, "inputs");
    }
}

// The integral that defines a Gramian names it: the one of the output row C
// ("∫ e^{Aᵀt} Cᵀ C e^{At} dt") the observability Gramian, the one of the
// input column B the controllability Gramian. An integral without the
// exponential (a quadratic cost) or with both B and C names none.
TEST(Notation, TheIntegralThatDefinesAGramianNamesIt) {
    const Answered cases[] = {
        {"Wc = ∫₀^∞ e^{At} B Bᵀ e^{Aᵀt} dt with A = [-1 0; 0 -3], B = [1; 1]. Wc?", "ctrl_ctrb_gramian",
         R"({"A":[[-1.0,0.0],[0.0,-3.0]],"B":[1.0,1.0]})", "Wc"},
        {"Compute W_o = integral from 0 to infinity of e^{A't} C'C e^{At} dt for A = [-1 0; 0 -2], C = [1 0].",
         "ctrl_obsv_gramian", R"({"A":[[-1.0,0.0],[0.0,-2.0]],"C":[1.0,0.0]})", "Wo"},
        {"What is ∫ e^{Aᵀt} Cᵀ C e^{At} dt from 0 to ∞ for A = [-2 0; 0 -4], C = [1 1]?", "ctrl_obsv_gramian",
         R"({"A":[[-2.0,0.0],[0.0,-4.0]],"C":[1.0,1.0]})", "Wo"},
        {"Cost J = ∫ (x'Qx + u'Ru) dt with A = [0 1; 0 0], B = [0; 1], Q = I, R = 1: LQR gain K?", "ctrl_lqr",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"Q":[[1.0,0.0],[0.0,1.0]],"R":1.0})", "K"},
    };
    for (const Answered& c : cases) expect_answered(c);
    const Value wc = ask("Wc = ∫₀^∞ e^{At} B Bᵀ e^{Aᵀt} dt with A = [-1 0; 0 -3], B = [1; 1]. Wc?");
    EXPECT_NE(text(*wc.find("answer"), "values").find(R"([["Wc",[[0.5,0.25],[0.25,0.166666666667]])"),
              std::string::npos)
        << text(wc, "answer");
    const Value both = ask("What is ∫ C e^{At} B dt from 0 to ∞ for A = [-2 0; 0 -4], B = [1; 1], C = [1 1]?");
    EXPECT_EQ(text(both, "capability").find("gramian"), std::string::npos) << text(both, "message");
}

// A matrix described in words is the matrix the words fix: rows in
// brackets ("A has rows (0 1), (-2 -3)", "the rows of A are ..."), rows
// named in order ("the first row of A is 0 1, the second row is -6 -5"),
// "the column (1, 1)", "the row vector (1 1)", "C measures the second
// state" (a unit row as long as A's order), "the 2 by 2 identity",
// "diagonal with 1 and 2", "the 2x2 zero matrix except a 1 in the
// upper-right corner".
TEST(Notation, MatricesDescribedInWords) {
    const Answered cases[] = {
        {"Rank of the controllability matrix when A has rows (0 1 0), (0 0 1), (-1 -3 -3) and B is the column "
         "(0, 0, 1)?",
         "ctrl_controllability", R"({"A":[[0.0,1.0,0.0],[0.0,0.0,1.0],[-1.0,-3.0,-3.0]],"B":[0.0,0.0,1.0]})", "rank"},
        {"The first row of A is 0 1, the second row is -6 -5. Largest real part of the eigenvalues?",
         "ctrl_ss_eigenvalues", R"({"A":[[0.0,1.0],[-6.0,-5.0]]})", "max_real_part"},
        {"Continuous Lyapunov equation A'P + PA = -Q with A = [-1 0; 0 -2] and Q the 2 by 2 identity: P?",
         "ctrl_lyapunov", R"({"A":[[-1.0,0.0],[0.0,-2.0]],"Q":[[1.0,0.0],[0.0,1.0]]})", "P"},
        {"LQR for A = [0 1; 0 0], B = [0; 1], Q is diagonal with 1 and 2, R equal to one. Gain K?", "ctrl_lqr",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"Q":[[1.0,0.0],[0.0,2.0]],"R":1.0})", "K"},
        {"DC gain of the state-space model with A = [-2 0; 0 -5], B the column (1, 1) and C the row vector (1 1)?",
         "ctrl_ss_dc_gain", R"({"A":[[-2.0,0.0],[0.0,-5.0]],"B":[1.0,1.0],"C":[1.0,1.0]})", "dc_gain"},
        {"Kalman-Bucy gain: A is the 2x2 zero matrix except a 1 in the upper-right corner, C picks the first "
         "state, W has diagonal entries 1 and 4, V = 0.5. L?",
         "ctrl_kalman_bucy", R"({"A":[[0.0,1.0],[0.0,0.0]],"C":[1.0,0.0],"W":[[1.0,0.0],[0.0,4.0]],"V":0.5})", "L"},
        {"Discrete Lyapunov equation A^T P A - P + Q = 0: the rows of A are (0.5 0), (0.1 0.2) and Q is the 2x2 "
         "identity matrix. P?",
         "ctrl_discrete_lyapunov", R"({"A":[[0.5,0.0],[0.1,0.2]],"Q":[[1.0,0.0],[0.0,1.0]]})", "P"},
        {"Closed-loop poles under state feedback u = -Kx: A has rows (0 1), (0 0), B is the column (0, 1), K is "
         "the row vector (2, 3).",
         "ctrl_state_feedback_poles", R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"K":[2.0,3.0]})", "poles"},
        {"Is the pair observable? A has rows (0 1), (-2 -3) and C measures the second state.", "ctrl_observability",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"C":[0.0,1.0]})", "observable"},
        {"Largest real part of the eigenvalues of A when A's rows are (0 1), (-2 -3)?", "ctrl_ss_eigenvalues",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]]})", "max_real_part"},
        {"With A having rows (0 1) and (-4 -5) and B a column vector (0, 1): is the pair controllable?",
         "ctrl_controllability", R"({"A":[[0.0,1.0],[-4.0,-5.0]],"B":[0.0,1.0]})", "controllable"},
        {"The first row of A is 0 1 and the second row of A is -2 -3. Largest real part of the eigenvalues?",
         "ctrl_ss_eigenvalues", R"({"A":[[0.0,1.0],[-2.0,-3.0]]})", "max_real_part"},
        {"Observable? A has rows (0 1), (-2 -3) and C measures x1 only.", "ctrl_observability",
         R"({"A":[[0.0,1.0],[-2.0,-3.0]],"C":[1.0,0.0]})", "observable"},
        {"LQR with A = [0 1; 0 0], B = [0; 1], Q with diagonal weights 10 and 1, R = 0.5: gain K?", "ctrl_lqr",
         R"({"A":[[0.0,1.0],[0.0,0.0]],"B":[0.0,1.0],"Q":[[10.0,0.0],[0.0,1.0]],"R":0.5})", "K"},
        {"Lyapunov equation: A has rows (-1 0), (1 -2) and Q is the nxn identity. P?", "ctrl_lyapunov",
         R"({"A":[[-1.0,0.0],[1.0,-2.0]],"Q":[[1.0,0.0],[0.0,1.0]]})", "P"},
        {"Lyapunov: A = [-1 0; 0 -2] and Q is the identity of order 2. P?", "ctrl_lyapunov",
         R"({"A":[[-1.0,0.0],[0.0,-2.0]],"Q":[[1.0,0.0],[0.0,1.0]]})", "P"},
        // The unit row is as long as the order of A, written before or after it.
        {"Observable? C selects state 3 and A = [0 1 0; 0 0 1; -6 -11 -6].", "ctrl_observability",
         R"({"A":[[0.0,1.0,0.0],[0.0,0.0,1.0],[-6.0,-11.0,-6.0]],"C":[0.0,0.0,1.0]})", "observable"},
        {"Observable? C selects the third state and A = [0 1 0; 0 0 1; -6 -11 -6].", "ctrl_observability",
         R"({"A":[[0.0,1.0,0.0],[0.0,0.0,1.0],[-6.0,-11.0,-6.0]],"C":[0.0,0.0,1.0]})", "observable"},
    };
    for (const Answered& c : cases) expect_answered(c);
    // The answers, as scipy gives them.
    const struct {
        const char* question;
        const char* values;
    } answers[] = {
        {cases[0].question, R"(["rank",3,""])"},
        {cases[1].question, R"(["max_real_part",-2.0,""])"},
        {cases[2].question, R"(["P",[[0.5,0.0],[0.0,0.25]])"},
        {cases[3].question, R"(["K",[1.0,2.0])"},
        {cases[4].question, R"([["dc_gain",0.7,""]])"},
        {cases[5].question, R"(["L",[2.76710213933,2.82842712475])"},
        {cases[6].question, R"(["P",[[1.35030864198,0.0231481481481],[0.0231481481481,1.04166666667]])"},
        {"LQR with A = [0 1; 0 0], B = [0; 1], Q with diagonal weights 10 and 1, R = 0.5: gain K?",
         R"(["K",[4.472135955,3.30821279696])"},
        {"Lyapunov equation: A has rows (-1 0), (1 -2) and Q is the nxn identity. P?",
         R"(["P",[[0.583333333333,0.0833333333333],[0.0833333333333,0.25]])"},
    };
    for (const auto& c : answers) {
        const Value r = ask(c.question);
        const Value* answer = r.find("answer");
        ASSERT_NE(answer, nullptr) << c.question;
        EXPECT_NE(text(*answer, "values").find(c.values), std::string::npos)
            << c.question << ": " << text(*answer, "values");
    }
    // A description that leaves an entry unsaid, a state beyond the order,
    // a unit row with no matrix to fix its length, a diagonal without its
    // entries, one row of a square matrix, a corner not named, rows of two
    // lengths: nothing is answered.
    for (const char* q : {
             "A is a 2x2 matrix with a 1 in the upper-right corner and C picks the first state. Observable?",
             "A has rows (0 1), (-2 -3) and C picks the third state. Observable?",
             "C picks the first state. Is the system observable?",
             "Q is diagonal, A = [0 1; 0 0], B = [0; 1], R = 1. LQR gain K?",
             "The first row of A is 0 1. Largest real part of the eigenvalues of A?",
             "The first row of A is 0 1 and the second row of B is -2 -3. Largest real part of the eigenvalues of A?",
             "A is the zero matrix except a 1 in the corner, B = [0; 1]. Controllable?",
             "A has rows (0 1), (0 0 1), B = [0; 1]. Controllable?",
             // Words after the description that change it are not left out.
             "A is the 2x2 zero matrix except the upper-right corner, which is 1; C = [1 0]. Observable?",
             "LQR: A = [0 1; 0 0], B = [0; 1], Q is the 2x2 identity times 5, R = 1. K?",
             "LQR: A = [0 1; 0 0], B = [0; 1], Q is the 2x2 identity with a 5 in the lower-right corner, R = 1. K?",
             "Eigenvalues? The first row of A is 0 1 0, the second row is 0 0 1 and the last row is -6 -11 -6.",
         }) {
        const Value r = ask(q);
        EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT") << q << ": " << text(r, "inputs");
    }
    // A zero of a transfer function is no zero matrix.
    const kz::Reading zero =
        ctrl_test::read("ctrl_poles_zeros", "G has a zero at -2 and poles at -1 and -5. Poles and zeros of G?");
    EXPECT_EQ(zero.unread, 0u) << ctrl_test::placed_text(zero);
    // A W that is not positive definite is refused by the filter, however it is written.
    const Value bucy =
        ask("Kalman-Bucy filter: A is the 2 by 2 zero matrix except a 1 in the upper right corner, C reads the first "
            "state, W is diagonal with 0 and 4, V equal to 1. Steady gain L?");
    EXPECT_EQ(text(bucy, "inputs"), R"({"A":[[0.0,1.0],[0.0,0.0]],"C":[1.0,0.0],"W":[[0.0,0.0],[0.0,4.0]],"V":1.0})");
    EXPECT_EQ(text(bucy, "outcome"), "INVALID_INPUT") << text(bucy, "message");
    // A gain written before a product of factors is no matrix: "G=20x(s+2)".
    const Value gain = ask("ess for a unit ramp G=20x(s+2)/(s(s+4)(s+5)) with unity feedback");
    EXPECT_EQ(text(gain, "inputs"), R"({"num":[20.0,40.0],"den":[1.0,9.0,20.0,0.0],"input":"ramp","A":1.0})");
}

// A unit with a power of a time in it ("9.8 m/s^2", "3 ft/s²", "2 rad/s^2")
// is the unit of the number before it, never a polynomial in s: the
// polynomial written beside it is the one read. A power of s written as a
// transfer function ("4/s^2") stays one.
TEST(Notation, ATimeSquaredInAUnitIsNoPolynomial) {
    const struct {
        const char* question;
        const char* placed;
    } cases[] = {
        {"Inverted pendulum of length 1 m, g = 9.81 m/s^2: characteristic polynomial s^2 - 9.81. Largest real part "
         "of its poles?",
         "den=[1.0,0.0,-9.81]"},
        {"With g = 9.8 m/s² the linearized model has characteristic polynomial s^2 - 19.6: poles?",
         "den=[1.0,0.0,-19.6]"},
        {"An arm accelerating at 3 ft/s^2, characteristic polynomial s^3 + 2s^2 + 3s + 1: largest real part of the "
         "poles?",
         "den=[1.0,2.0,3.0,1.0]"},
        {"Angular acceleration 2 rad/s^2; characteristic polynomial s^2 + 2s + 5. Poles?", "den=[1.0,2.0,5.0]"},
    };
    for (const auto& c : cases) {
        const kz::Reading r = ctrl_test::read("ctrl_pole_stability", c.question);
        EXPECT_EQ(ctrl_test::placed_text(r), c.placed) << c.question;
    }
    // Poles of s^2 + 3s + 2 are -1 and -2; the acceleration of the cart is set aside.
    const Value cart =
        ask("A cart accelerating at 2 m/s^2 has the characteristic polynomial s^2 + 3s + 2. Largest real part of "
            "its poles?");
    EXPECT_EQ(text(cart, "outcome"), "SOLVED") << text(cart, "message");
    EXPECT_EQ(text(cart, "inputs"), R"({"den":[1.0,3.0,2.0]})");
    const kz::Reading plant = ctrl_test::read("ctrl_poles_zeros", "Poles of G(s) = 4/s^2?");
    EXPECT_EQ(ctrl_test::placed_text(plant), "num=[4.0] den=[1.0,0.0,0.0]");
}

}  // namespace

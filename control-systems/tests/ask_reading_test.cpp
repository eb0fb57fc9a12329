// Readings of control procedures against typed questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"
#include "reading_helpers.h"

namespace {

using ctrl_test::joined;
using ctrl_test::placed_text;
using ctrl_test::read;

TEST(ControlReading, ReadsTheFinalValueOfAStepResponse) {
    const kz::Reading r =
        read("ctrl_dc_gain", "Find the final value of the step response for num = [2, 6], den = [1, 5, 4] and A = 3.");
    EXPECT_TRUE(r.clean()) << joined(r.doubts) << " needs: " << joined(r.needs) << " unread " << r.unread;
    EXPECT_EQ(r.key, "ctrl_dc_gain");
    EXPECT_EQ(placed_text(r), "num=[2,6] den=[1,5,4] A=3.0");
    ASSERT_NE(r.placed[0].second.as_json(), nullptr);  // lists stay JSON arrays
    EXPECT_EQ(r.target, "final_value");
    EXPECT_EQ(r.fit, 3.0f);
    EXPECT_EQ(r.score, 0.0f);
}

TEST(ControlReading, ReadsTheMagnitudeOfATransferFunctionAtAPoint) {
    const kz::Reading r = read("ctrl_tf_evaluate",
                               "Evaluate the magnitude of the transfer function with num = [2, 1] and den = [1, 3, 2] "
                               "at s_re = -3, s_im = 1.");
    // Every value is read and nothing is missing. The step response of a
    // transfer function takes inputs of the same types, but the question
    // names this capability's result and no word of the other's.
    EXPECT_TRUE(r.clean()) << joined(r.doubts) << joined(r.soft_doubts);
    EXPECT_EQ(placed_text(r), "num=[2,1] den=[1,3,2] s_re=-3.0 s_im=1.0");
    EXPECT_EQ(r.target, "magnitude");
    EXPECT_EQ(r.fit, 3.5f);  // one shared word, the primary output, and asked by its symbol
}

TEST(ControlReading, ATransferFunctionWrittenAsAnExpressionFillsTheLists) {
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        {"ctrl_dc_gain", "What is the DC gain of G(s) = 2/(s+3)?", "num=[2.0] den=[1.0,3.0]"},
        {"ctrl_dc_gain", "DC gain of (2s+5)/(s^2+3s+7)", "num=[2.0,5.0] den=[1.0,3.0,7.0]"},
        {"ctrl_dc_gain", "DC gain with numerator 2s + 8 and denominator s^2 + 6s + 4",
         "num=[2.0,8.0] den=[1.0,6.0,4.0]"},
        {"ctrl_routh_hurwitz", "Is s^3 + 3s^2 + 5s + 2 stable?", "coefficients=[1.0,3.0,5.0,2.0]"},
        {"ctrl_pole_stability", "stability of G(s) = 1/(s^2 + 2s + 5)", "den=[1.0,2.0,5.0]"},
        {"ctrl_jury_test", "Jury test of z^2 - z + 0.5", "coefficients=[1.0,-1.0,0.5]"},
        {"ctrl_ackermann", "Ackermann gain for A = [[0, 1], [0, 0]], B = [0, 1] and poles at s^2 + 6s + 9",
         "A=[[0,1],[0,0]] B=[0,1] alpha=[1.0,6.0,9.0]"},
        {"ctrl_series_connection", "series connection of G1(s) = 1/(s+1) and G2(s) = 2/(s+3)",
         "num1=[1.0] den1=[1.0,1.0] num2=[2.0] den2=[1.0,3.0]"},
        // The names of the loop's transfer functions place them.
        {"ctrl_feedback_connection", "closed loop of H(s) = 1/(s+4) around G(s) = 5/(s+1)",
         "num_g=[5.0] den_g=[1.0,1.0] num_h=[1.0] den_h=[1.0,4.0]"},
        // "K G(s)" keeps K for the loop gain.
        {"ctrl_nyquist", "Nyquist encirclements of -1 for K G(s) = 1/((s+1)(s+2)) with K = 4",
         "num=[1.0] den=[1.0,3.0,2.0] K=4.0"},
        {"ctrl_stable_gain_range", "range of K for stability of K/(s(s+2)(s+4))", "num=[1.0] den=[1.0,6.0,8.0,0.0]"},
    };
    for (const auto& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_TRUE(r.needs.empty() && r.unread == 0 && r.doubts.empty())
            << c.question << ": " << joined(r.doubts) << " needs " << joined(r.needs) << " unread " << r.unread;
    }
    // A polynomial in s is no polynomial in z, nor the other way round.
    const kz::Reading discrete = read("ctrl_discrete_dc_gain", "DC gain of G(s) = 2/(s+3)");
    EXPECT_EQ(discrete.needs, (std::vector<std::string>{"num", "den"}));
    EXPECT_EQ(discrete.unread, 1u);
    EXPECT_EQ(read("ctrl_jury_test", "Jury test of s^2 + s + 1").unread, 1u);
}

TEST(ControlReading, AUnitOfTheDimensionAMeaningNamesIsConverted) {
    // The pack's inputs are of the kind "number", which its kinds do not
    // list; a meaning that names a unit ("sampling period in seconds")
    // takes a value with a unit of its dimension, in its own unit.
    const std::string question = "Find the Tustin denominator of num = [1] and den = [1, 1] ";
    struct Case {
        const char* given;
        const char* placed;
        std::size_t unread;
        const char* doubt;
    } cases[] = {
        {"with T = 0.1 s", "num=[1] den=[1,1] T=0.1", 0, ""},
        {"with T = 0.1", "num=[1] den=[1,1] T=0.1", 0, ""},
        {"with T = 20 ms", "num=[1] den=[1,1] T=0.02", 0, ""},
        {"with T = 0.5 seconds", "num=[1] den=[1,1] T=0.5", 0, ""},
        {"for a sampling period of 0.1 s", "num=[1] den=[1,1] T=0.1", 0, ""},
        {"for a sampling period of 0.1", "num=[1] den=[1,1] T=0.1", 0, ""},
        {"with T = 0.1 kg", "num=[1] den=[1,1]", 1, "T takes a value in s, not in kg"},
    };
    for (const auto& c : cases) {
        const kz::Reading r = read("ctrl_tustin", question + c.given);
        EXPECT_EQ(placed_text(r), c.placed) << c.given;
        EXPECT_EQ(r.unread, c.unread) << c.given;
        EXPECT_EQ(joined(r.doubts), c.doubt) << c.given;
    }
    // An angular frequency in hertz is 2π radians a cycle; a pure number
    // takes no unit.
    const kz::Reading hz = read("ctrl_peak_time", "peak time for zeta = 0.4 and wn = 2 Hz");
    EXPECT_EQ(placed_text(hz), "zeta=0.4 wn=12.566370614359172");
    const kz::Reading pure = read("ctrl_peak_time", "peak time for zeta = 0.4 m and wn = 2");
    EXPECT_EQ(joined(pure.doubts), "zeta is a pure number, but a unit is written after it");
}

TEST(ControlReading, LoopGainsRootListsSampleIndicesAndDeadTimes) {
    // Transfer functions, roots and dead times as people write them, read
    // completely: the locus gain K of a root-locus capability, roots after
    // "poles" and "zeros" (a "±" pair as two, "one" and "both" counting),
    // a pole named beside the function that has it, "y[4]", desired
    // complex poles, and a first-order lag with its dead time.
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        {"ctrl_arrival_angle", "arrival angle at the complex zeros of K(s^2+2s+5)/(s(s+2)(s+4))",
         "num=[1.0,2.0,5.0] den=[1.0,6.0,8.0,0.0]"},
        {"ctrl_breakaway_points", "breakaway points of K(s+3)/(s(s+1))", "num=[1.0,3.0] den=[1.0,1.0,0.0]"},
        {"ctrl_locus_asymptotes", "asymptote centroid for K(s+1)/(s^2 (s+4)(s+6))",
         "num=[1.0,1.0] den=[1.0,10.0,24.0,0.0,0.0]"},
        {"ctrl_locus_asymptotes",
         "open-loop poles at s = 0, -1, -5, -8 and one zero at s = -3: real-axis intercept of the asymptotes",
         "num=[1.0,3.0] den=[1.0,14.0,53.0,40.0,0.0]"},
        {"ctrl_arrival_angle", "a pair of zeros at s = -1 ± j2 and poles at s = 0 and s = -4: angle of arrival",
         "num=[1.0,2.0,5.0] den=[1.0,4.0,0.0]"},
        {"ctrl_breakaway_points", "breakaway points for two poles at the origin and a pole at -3",
         "num=[1.0] den=[1.0,3.0,0.0,0.0]"},
        {"ctrl_departure_angle", "departure angle at the pole -1+j of G(s) = (s+2)/(s^2+2s+2)",
         "num=[1.0,2.0] den=[1.0,2.0,2.0]"},
        {"ctrl_discrete_step", "y[4] of the step response of G(z) = (0.1z + 0.08)/(z^2 - 1.2z + 0.4)",
         "numz=[0.1,0.08] denz=[1.0,-1.2,0.4] k=4.0"},
        {"ctrl_observer_gain", "observer for A = [0 1; -2 -3], C = [1 0] with the observer poles at -8 ± j6",
         "A=[[0.0,1.0],[-2.0,-3.0]] C=[1.0,0.0] alpha=[1.0,16.0,100.0]"},
        {"ctrl_observer_gain", "observer gain for A = [[0,1],[-4,-2]], C = [1,0] with both observer poles at s = -10",
         "A=[[0,1],[-4,-2]] C=[1,0] alpha=[1.0,20.0,100.0]"},
        {"ctrl_observer_gain", "observer L, A=[0 1;0 0] C=[1 0], both est poles at -8",
         "A=[[0.0,1.0],[0.0,0.0]] C=[1.0,0.0] alpha=[1.0,16.0,64.0]"},
        {"ctrl_observer_gain", "observer gain, A = [0 1; -2 -3], C = [1 0], obs poles at -4, -5",
         "A=[[0.0,1.0],[-2.0,-3.0]] C=[1.0,0.0] alpha=[1.0,9.0,20.0]"},
        {"ctrl_cohen_coon", "Cohen-Coon PI for G(s) = 1.2 exp(-0.3s)/(1.5s + 1): Kp",
         "K=1.2 tau=1.5 theta=0.3 controller=\"PI\""},
        {"ctrl_simc_pi", "SIMC PI for G(s) = e^{-0.3s} 1.2/(1.5s + 1)", "K=1.2 tau=1.5 theta=0.3"},
        {"ctrl_zn_reaction", "ZN reaction curve PID for 2e^{-0.5s}/(4s+1)", "K=2.0 L=0.5 T=4.0 controller=\"PID\""},
        {"ctrl_fopdt_step", "step response of 2 exp(-3s)/(4s+1) at t = 5", "K=2.0 tau=4.0 theta=3.0 t=5.0"},
        {"ctrl_ackermann", "Ackermann gain for A = [0 1; -2 -3], B = [0; 1], desired poles at -2 ± 2j",
         "A=[[0.0,1.0],[-2.0,-3.0]] B=[0.0,1.0] alpha=[1.0,4.0,8.0]"},
    };
    for (const auto& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_TRUE(r.clean()) << c.question << ": " << joined(r.doubts) << " | " << joined(r.soft_doubts) << " needs "
                               << joined(r.needs) << " unread " << r.unread;
    }
    // A level in dB before the asked quantity names its variant, as "2 %"
    // does: the question says what it asks.
    const kz::Reading band =
        read("ctrl_bandwidth_second", "-3 dB bandwidth of the standard second-order system 36/(s^2+4.8s+36)");
    EXPECT_EQ(band.target, "wb");
    EXPECT_TRUE(band.clean()) << joined(band.soft_doubts);
}

TEST(ControlReading, LoopGainsRootsAndDelaysThatAreNotRead) {
    // Where the rules must not fire, the value stays unplaced or goes where
    // it belongs, with its reason.
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
        std::size_t unread;
        const char* doubt;
    } cases[] = {
        // Only a capability that varies the gain reads K without a value.
        {"ctrl_bode_point", "magnitude of K(s+1)/(s(s+2)) at w = 1 rad/s", "w=1.0", 1,
         "the gain K of the transfer function has no value in the question"},
        // A pole the function does not have.
        {"ctrl_departure_angle", "departure angle at the pole -2+j of G(s) = (s+2)/(s^2+2s+2)",
         "num=[1.0,2.0] den=[1.0,2.0,2.0]", 1, "the poles written are not those of den"},
        // Closed-loop poles are no poles of G(s): the test point.
        {"ctrl_locus_gain_at_point", "gain K that puts the closed-loop poles at s = -2 ± 2j for K/(s(s+4))",
         "num=[1.0] den=[1.0,4.0,0.0] s_re=-2.0 s_im=2.0", 0, ""},
        // A pole and a zero in rad/s are corner frequencies.
        {"ctrl_lead_max_phase", "maximum phase lead of a lead network with a zero at 2 rad/s and a pole at 20 rad/s",
         "z=2.0 p=20.0", 0, ""},
        {"ctrl_locus_asymptotes", "asymptote centroid for three poles at s = -1, -2", "", 1,
         "the poles written are not as many as the question says"},
        // Two desired poles for three states make no polynomial.
        {"ctrl_observer_gain", "observer for A = [0 1 0; 0 0 1; -1 -2 -3], C = [1 0 0] with observer poles at -8 ± j6",
         "A=[[0.0,1.0,0.0],[0.0,0.0,1.0],[-1.0,-2.0,-3.0]] C=[1.0,0.0,0.0]", 1, ""},
        // A sample index only for a capability that takes one.
        {"ctrl_step_response", "y[4] of the step response of G(s) = 1/(s+1)", "num=[1.0] den=[1.0,1.0]", 1, ""},
        // A dead time beside a second-order function has no first-order form.
        {"ctrl_cohen_coon", "Cohen-Coon PI for G(s) = 1.2 exp(-0.3s)/(s^2 + 1.5s + 1)", "controller=\"PI\"", 1,
         "G(s) = 1.2 exp(-0.3s)/(s^2 + 1.5s + 1) is a transfer function with a dead time, which this reader does not "
         "read"},
    };
    for (const auto& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_EQ(r.unread, c.unread) << c.question;
        EXPECT_EQ(joined(r.doubts), c.doubt) << c.question;
    }
}

TEST(ControlReading, APointThatIsARootOfTheFunctionSaysWhichRootTheAngleIsOf) {
    // The pole a departure leaves (the zero an arrival reaches), written as
    // a point beside the function that has it, is no value left over, and
    // the words that introduce it ask no result: the angle is asked. A point
    // below the real axis, one that is no root, or a pole for an arrival
    // angle stays unread: the angle answered would be another root's.
    const char* dep_loop = "G(s) = 1/((s+3)(s^2+2s+5))";
    const std::string dep_placed = "num=[1.0] den=[1.0,5.0,11.0,15.0]";
    struct Case {
        const char* key;
        std::string question;
        std::string placed;
        std::size_t unread;
        const char* target;
    } cases[] = {
        {"ctrl_departure_angle", std::string("departure angle from -1+2j, ") + dep_loop, dep_placed, 0,
         "departure_deg"},
        {"ctrl_departure_angle",
         std::string("Determine the angle at which the root locus leaves the open-loop pole at -1+2j for ") + dep_loop,
         dep_placed, 0, ""},  // no result named: the headline angle answers
        {"ctrl_departure_angle", std::string("angle of departure from the poles -1 ± 2j of ") + dep_loop, dep_placed, 0,
         "departure_deg"},
        {"ctrl_arrival_angle", "arrival angle at -1+2j for (s^2+2s+5)/(s(s+4))", "num=[1.0,2.0,5.0] den=[1.0,4.0,0.0]",
         0, "arrival_deg"},
        // Must not fire.
        {"ctrl_departure_angle", std::string("departure angle from -1-2j, ") + dep_loop, dep_placed, 1,
         "departure_deg"},
        {"ctrl_departure_angle", std::string("departure angle from -3+j, ") + dep_loop, dep_placed, 1, "departure_deg"},
        {"ctrl_arrival_angle", "arrival angle at -1+2j for (s+1)/((s+3)(s^2+2s+5))",
         "num=[1.0,1.0] den=[1.0,5.0,11.0,15.0]", 1, "arrival_deg"},
    };
    for (const auto& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_EQ(r.unread, c.unread) << c.question;
        EXPECT_EQ(r.target.value_or(""), c.target) << c.question;
        if (c.unread == 0) {
            EXPECT_TRUE(r.clean()) << c.question << ": " << joined(r.doubts) << " | " << joined(r.soft_doubts);
        }
    }
}

TEST(ControlReading, WrittenStateEquationsFillTheSystemInputs) {
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
        const char* target;
    } cases[] = {
        // Several scalar equations make the rows of A and B, "y =" the row C.
        {"ctrl_ss_to_tf", "transfer function numerator of x1' = -x1 + u, x2' = x1 - 4x2, y = x2",
         "A=[[-1.0,0.0],[1.0,-4.0]] B=[1.0,0.0] C=[0.0,1.0]", "num"},
        {"ctrl_controllability",
         "The state equations are x1' = x1 + 2x2 + u and x2' = 3x1 + 4x2 + u. Form the controllability matrix and "
         "find its determinant.",
         "A=[[1.0,2.0],[3.0,4.0]] B=[1.0,1.0]", "det_Wc"},
        {"ctrl_controllability", "controllability matrix of x1dot = x2, x2dot = -2x1 - 3x2 + u",
         "A=[[0.0,1.0],[-2.0,-3.0]] B=[0.0,1.0]", "Wc"},
        // One scalar equation fills 1x1 matrices, or a, b and c.
        {"ctrl_ss_dc_gain", "xdot = -3x + 2u, y = 4x: steady-state gain", "A=[[-3.0]] B=[2.0] C=[4.0]", "dc_gain"},
        {"ctrl_kalman_bucy",
         "continuous-time Kalman-Bucy gain for dx/dt = -x + w, y = x + v, with W = [[2]] and V = 0.5",
         "A=[[-1.0]] C=[1.0] W=[[2]] V=0.5", "L"},
        {"ctrl_scalar_lqr", "dx/dt = 3x + 2u, minimise the integral of (x^2 + 0.5u^2): closed-loop pole",
         "a=3.0 b=2.0 q=1.0 r=0.5", "pole"},
        {"ctrl_kalman_scalar_steady",
         "scalar Kalman filter x[k+1] = 0.8 x[k] + w, z = x + v with q = 1 and r = 2: steady-state posterior error "
         "variance?",
         "a=0.8 c=1.0 q=1.0 r=2.0", "P_post"},
        // A value written again by name agrees with the equation's.
        {"ctrl_dlqr",
         "discrete-time LQR for x[k+1] = 1.2 x[k] + 0.5 u[k], A = [[1.2]], B = [0.5], Q = [[1]], R = 1: optimal gain?",
         "A=[[1.2]] B=[0.5] Q=[[1]] R=1.0", "K"},
        // The matrices multiplying x in x' and in y.
        {"ctrl_obsv_gramian", "For x' = [-1 1; 0 -3] x, y = [2 0] x, find the observability Gramian.",
         "A=[[-1.0,1.0],[0.0,-3.0]] C=[2.0,0.0]", "Wo"},
        // The form alone places nothing; x(0) is the initial state.
        {"ctrl_ss_response",
         "x(1.5) for xdot = Ax + Bu with A = [0 1; -2 -3], B = [0; 1], x(0) = [1; 0] and a constant u = 1",
         "A=[[0.0,1.0],[-2.0,-3.0]] B=[0.0,1.0] x0=[1.0,0.0] u=1.0 t=1.5", "x"},
        // "u^2" alone weighs the input by 1, as R = 1 says again.
        {"ctrl_lqr",
         "Find the optimal LQR gain K for J = ∫(x'Qx + u^2) dt for A = [0 1; 0 -2], B = [0; 1], "
         "Q = diag(4, 1), R = 1.",
         "A=[[0.0,1.0],[0.0,-2.0]] B=[0.0,1.0] Q=[[4.0,0.0],[0.0,1.0]] R=1.0", "K"},
        // A matrix equation of the capability's own form asks for its P.
        {"ctrl_discrete_lyapunov", "solve A^T P A - P + Q = 0, A = [0.5 0; 0.2 0.4], Q = eye(2)",
         "A=[[0.5,0.0],[0.2,0.4]] Q=[[1.0,0.0],[0.0,1.0]]", "P"},
        {"ctrl_discrete_lyapunov",
         "The discrete-time system x(k+1) = A x(k) has A = [0 0.5; -0.2 0.6]. With Q = diag(1, 2), solve A'PA - P + "
         "Q = 0 for P.",
         "A=[[0.0,0.5],[-0.2,0.6]] Q=[[1.0,0.0],[0.0,2.0]]", "P"},
        {"ctrl_lyapunov", "P of A P + P A' + Q = 0 with A = [-1 0; 0 -2] and Q = [2 0; 0 4]",
         "A=[[-1.0,0.0],[0.0,-2.0]] Q=[[2.0,0.0],[0.0,4.0]]", "P"},
        // "0+" is the side of 0, no operator.
        {"ctrl_initial_value_theorem", "initial slope y'(0+) for Y(s)=(4s+1)/(s^2+3s+2)",
         "num=[4.0,1.0] den=[1.0,3.0,2.0]", "dy0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_TRUE(r.clean()) << c.question << ": " << joined(r.doubts) << " | " << joined(r.soft_doubts)
                               << " needs: " << joined(r.needs) << " unread " << r.unread;
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_EQ(r.target.value_or("-"), c.target) << c.question;
    }
}

TEST(ControlReading, FormulaTextAroundANamedResultAsksNoOperation) {
    // The definition of the asked result written after "X =", two blocks
    // combined as the result's meaning writes them, and the form the
    // result is a letter of: their operators ask no arithmetic. An
    // operator of another combination, or of a form whose letter is not
    // the asked one, keeps its doubt.
    const char* kTimes = "the question asks about '*', which this capability does not mention";
    struct Case {
        const char* key;
        const char* question;
        const char* target;
        std::string doubts;
    } cases[] = {
        {"ctrl_obsv_gramian", "W_o = ∫₀^∞ e^{Aᵀt}·Cᵀ·C·e^{At} dt for A = [−2 0; 0 −5], C = [1 1]?", "Wo", ""},
        {"ctrl_ctrb_gramian", "W_c = ∫₀^∞ e^{At}·B·Bᵀ·e^{Aᵀt} dt with A = [−1 0; 0 −3], B = [1; 1]?", "Wc", ""},
        {"ctrl_ctrb_gramian", "For A = [-2 0; 0 -3] and B = [1; 2], compute Wc = ∫ e^(At) B B' e^(A't) dt.", "Wc", ""},
        {"ctrl_pid_standard_to_parallel", "Standard PID Kp = 3, Ti = 2, Td = 0.25: Ki = Kp/Ti = ?", "Ki", ""},
        {"ctrl_pid_parallel_to_standard", "Parallel PID Kp = 2, Ki = 0.5, Kd = 0.1: Ti = Kp/Ki = ?", "Ti", ""},
        {"ctrl_series_connection", "G₁ = 2/(s + 1) and G₂ = (s + 3)/(s² + 4s) in cascade: denominator of G₁·G₂?", "den",
         ""},
        {"ctrl_series_connection", "G1 = 1/(s+2), G2 = 5/(s+3). Numerator of G1*G2?", "num", ""},
        {"ctrl_parallel_connection", "G1 = 1/(s+2), G2 = 5/(s+3). Denominator of G1 + G2?", "den", ""},
        {"ctrl_zoh_first_order", "What is b in the ZOH equivalent b/(z-a) of 3/(2s+1) sampled at 0.2 s?", "b", ""},
        // An output equation the output row placed writes again.
        {"ctrl_observability",
         "A = [-1 0 0; 0 -2 0; 0 0 -3] and the only sensor gives y = x1 + x3, so C = [1 0 1]. Rank of the "
         "observability matrix?",
         "rank", ""},
        {"ctrl_observability", "A = [0 1; -2 -3] with output y = x1 - x2, i.e. C = [1 -1]. Is it observable?",
         "observable", ""},
        // "a" where no noun can follow it is the letter a, not an article.
        {"ctrl_zoh_first_order", "What is a in the result b/(z - a) of 2/(4s+1) with T = 0.25 s?", "a", ""},
        // Where they must not fire: a product of blocks asked of their sum
        // and a sum of their product, a product of results, a form whose
        // letter is not the one before "in".
        {"ctrl_parallel_connection", "G1 = 1/(s+2), G2 = 5/(s+3). Numerator of G1*G2?", "num", kTimes},
        {"ctrl_pid_standard_to_parallel", "Standard PID Kp = 3, Ti = 2, Td = 0.25: Ki*Kd = ?", "-",
         "the question asks Ki*Kd, which is no single result of this capability | " + std::string(kTimes)},
        {"ctrl_series_connection", "G1 = 1/(s+2), G2 = 5/(s+3). Numerator of G1 + G2?", "num",
         "the question asks about '+', which this capability does not mention"},
        // An output equation that disagrees with the row placed.
        {"ctrl_observability",
         "A = [-1 0 0; 0 -2 0; 0 0 -3], y = x1 + x2, C = [1 0 1]: rank of the observability matrix?", "rank",
         "the question asks about '+', which this capability does not mention"},
        {"ctrl_zoh_first_order", "What is K in the result b/(z - a) of 2/(4s+1) with T = 0.25 s?", "-",
         "the question asks about '/', which this capability does not mention | the asked quantity is written as the "
         "symbol 'k'"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(r.target.value_or("-"), c.target) << c.question;
        EXPECT_EQ(joined(r.doubts), c.doubts) << c.question;
        EXPECT_TRUE(r.needs.empty()) << c.question << ": " << joined(r.needs);
    }
}

TEST(ControlReading, StateEquationsAreNotPlacedWhereTheyDoNotFit) {
    // The operators of an equation that is not read stay words of the question.
    const char* kPlus = "the question asks about '+', which this capability does not mention";
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
        const char* doubts;
        std::size_t unread;
    } cases[] = {
        // The output row has no input here: the system is unread.
        {"ctrl_state_feedback_poles", "xdot = -3x + 2u, y = 4x: closed-loop poles with K = [1]", "K=[1]", "", 1},
        // A state without its equation, or a state of another name, is no system.
        {"ctrl_controllability", "controllability of x1' = x1 + u, x3' = x1", "", kPlus, 0},
        {"ctrl_controllability", "controllability of x' = x + y1 + u", "", kPlus, 0},
        // An equation without the input term of a capability that takes one.
        {"ctrl_controllability", "controllability of x' = [0 1; -2 -3] x", "", "", 1},
        // An output equation alone is no system.
        {"ctrl_ss_dc_gain", "DC gain for y = 4x with A = [[-3]], B = [2]", "A=[[-3]] B=[2]", "", 1},
        // A value written again that disagrees with the equation's.
        {"ctrl_dlqr", "dlqr for x[k+1] = 1.2 x[k] + 0.5 u[k] with A = [[2]], Q = [[1]], R = 1", "B=[0.5] Q=[[1]] R=1.0",
         "A is given twice", 0},  // neither A shown
        // A first-order system without an input coefficient to take its u.
        {"ctrl_kalman_scalar_steady", "steady Kalman gain for x[k+1] = 0.8 x[k] + u, c = 1, q = 1, r = 2",
         "c=1.0 q=1.0 r=2.0", "", 1},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_EQ(r.unread, c.unread) << c.question;
        EXPECT_EQ(joined(r.doubts), c.doubts) << c.question;
    }
    // The continuous equation's twin does not write the discrete form.
    const kz::Reading twin = read("ctrl_lyapunov", "solve A^T P A - P + Q = 0, A = [0.5 0; 0.2 0.4], Q = eye(2)");
    EXPECT_FALSE(twin.clean());
}

TEST(ControlReading, CompensatorsLoopEquationsAndNamesAfterValuesAreRead) {
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
        const char* target;
    } cases[] = {
        // A PID written as a transfer function gives its parallel gains; a PI
        // gives no derivative gain.
        {"ctrl_pid_parallel_to_standard", "standard form of the PID C(s) = (4s^2 + 8s + 2)/s: Ti",
         "Kp=8.0 Ki=2.0 Kd=4.0", "Ti"},
        {"ctrl_pid_parallel_to_standard", "Td of the standard form of C(s) = 2 + 0.5/s + 0.1s", "Kp=2.0 Ki=0.5 Kd=0.1",
         "Td"},
        {"ctrl_pid_parallel_to_standard", "integral time of the controller (2s + 1)/s", "Kp=2.0 Ki=1.0 Kd=0.0", "Ti"},
        // The form it is converted to, in the letters of the results, is no
        // value; a term "+ 2s" before the colon that asks is the s term.
        {"ctrl_pid_parallel_to_standard", "C(s) = 2 + 0.5/s + 0.1s written as Kp(1 + 1/(Ti s) + Td s): Td?",
         "Kp=2.0 Ki=0.5 Kd=0.1", "Td"},
        {"ctrl_pid_parallel_to_standard", "standard form of the PID C(s) = 10 + 5/s + 2s: Ti", "Kp=10.0 Ki=5.0 Kd=2.0",
         "Ti"},
        {"ctrl_discrete_pid", "discrete PID of C(s) = (s^2 + 3s + 2)/s with T = 0.1 s", "Kp=3.0 Ki=2.0 Kd=1.0 T=0.1",
         nullptr},
        // Written in the standard form Kp(1 + 1/(Ti s) + Td s), with or
        // without marks of product, it gives Kp, Ti and Td as written; a PI
        // has Td = 0.
        {"ctrl_pid_standard_to_parallel", "C(s) = 2(1 + 1/(4s) + 0.5s). Parallel integral gain Ki?",
         "Kp=2.0 Ti=4.0 Td=0.5", "Ki"},
        {"ctrl_pid_standard_to_parallel", "Standard-form PID 3(1 + 1/(2s) + 0.25s): what is Kd?",
         "Kp=3.0 Ti=2.0 Td=0.25", "Kd"},
        {"ctrl_pid_standard_to_parallel", "C(s) = 1.5 (1 + 1/(10 s) + 2 s): Ki of the parallel form",
         "Kp=1.5 Ti=10.0 Td=2.0", "Ki"},
        {"ctrl_pid_standard_to_parallel", "C(s) = 2*(1 + 1/(4*s) + 0.5*s): Kd?", "Kp=2.0 Ti=4.0 Td=0.5", "Kd"},
        {"ctrl_pid_standard_to_parallel", "PI controller C(s) = 2(1 + 1/(5s)): derivative gain in parallel form?",
         "Kp=2.0 Ti=5.0 Td=0.0", "Kd"},
        // A lead network as a ratio of first-order factors gives its corners.
        {"ctrl_lead_max_phase", "frequency of maximum phase lead of (0.5s+1)/(0.05s+1)", "z=2.0 p=20.0", "w_max"},
        {"ctrl_lead_max_phase", "maximum phase lead of (s+1)/(s+9) in degrees", "z=1.0 p=9.0", "phi_max_deg"},
        // "1 + L(s) = 0" is the loop L(s) of a gain-range or root-locus
        // capability, and the polynomial den + num of one that takes it.
        {"ctrl_stable_gain_range", "K_max for closed-loop stability of 1 + K/(s(s+3)(s+6)) = 0",
         "num=[1.0] den=[1.0,9.0,18.0,0.0]", "K_max"},
        {"ctrl_breakaway_points", "breakaway points of 1 + K(s+3)/(s(s+1)) = 0", "num=[1.0,3.0] den=[1.0,1.0,0.0]",
         "points"},
        {"ctrl_pole_stability", "closed-loop poles of 1 + 10/(s(s+1)) = 0", "den=[1.0,1.0,10.0]", "poles"},
        {"ctrl_routh_hurwitz", "Routh table of 1 + 6/((s+1)(s+2)(s+3)) = 0", "coefficients=[1.0,6.0,11.0,12.0]",
         nullptr},
        // A characteristic polynomial with the loop gain added last, D(s) +
        // K N(s), is that loop: K N(s)/D(s), or D + K N once K has a value.
        {"ctrl_stable_gain_range", "Find the range of K for stability: s^3 + 3s^2 + 2s + K",
         "num=[1.0] den=[1.0,3.0,2.0,0.0]", "K_max"},
        {"ctrl_stable_gain_range", "For what values of K is s^3 + 3s^2 + 2s + K stable?",
         "num=[1.0] den=[1.0,3.0,2.0,0.0]", nullptr},
        {"ctrl_stable_gain_range", "characteristic equation s(s+1)(s+4) + K = 0: largest K for stability?",
         "num=[1.0] den=[1.0,5.0,4.0,0.0]", "K_max"},
        {"ctrl_stable_gain_range", "s^3 + 6s^2 + 8s + K(s+1) = 0, range of K for stability",
         "num=[1.0,1.0] den=[1.0,6.0,8.0,0.0]", nullptr},
        {"ctrl_stable_gain_range", "s^3 + 2s^2 + Ks + 8: range of K for stability?",
         "num=[1.0,0.0] den=[1.0,2.0,0.0,8.0]", nullptr},
        {"ctrl_stable_gain_range", "s^4 + 2s^3 + 3s^2 + 2s + K = 0. For which K is the system stable?",
         "num=[1.0] den=[1.0,2.0,3.0,2.0,0.0]", nullptr},
        {"ctrl_routh_hurwitz", "Routh: s^3 + 3s^2 + 2s + K with K = 4, how many right half plane roots?",
         "coefficients=[1.0,3.0,2.0,4.0]", "rhp_roots"},
        // A letter given a value is no unit of the number before it.
        {"ctrl_zn_reaction", "reaction curve K=0.9 L=3s T=18s, zn PI Ti?", "K=0.9 L=3.0 T=18.0 controller=\"PI\"",
         nullptr},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_TRUE(r.doubts.empty()) << c.question << ": " << joined(r.doubts);
        EXPECT_EQ(r.unread, 0u) << c.question;
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        if (c.target) {
            EXPECT_EQ(r.target.value_or("-"), c.target) << c.question;
        }
    }
}

TEST(ControlReading, CompensatorsAndLoopEquationsThatAreNotRead) {
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
        const char* doubts;
    } cases[] = {
        // The locus gain of the equation has no value: no polynomial.
        {"ctrl_pole_stability", "closed-loop poles of 1 + K/(s(s+3)(s+6)) = 0", "",
         "the gain K of the transfer function has no value in the question"},
        // A letter coefficient leaves the polynomial unread: no piece of it
        // ("s + 4" of "a s + 4") is one.
        {"ctrl_routh_hurwitz", "Routh test of s^2 + a s + 4 = 0", "",
         "the question asks about '+', which this capability does not mention"},
        // The network's gain of 10 is not that of (s + z)/(s + p).
        {"ctrl_lead_max_phase", "gain in dB at the maximum phase lead of (0.5s+1)/(0.05s+1)", "z=2.0 p=20.0",
         "the compensator's gain differs from that of (s + z)/(s + p)"},
        // A zero in the right half plane is no corner; a denominator other
        // than s is no PID; a gain the question names keeps its value.
        {"ctrl_lead_max_phase", "maximum phase lead of (s-1)/(s+9)", "", ""},
        {"ctrl_pid_parallel_to_standard", "standard form of C(s) = (s^2 + 2s + 1)/(s + 1)", "", ""},
        {"ctrl_pid_parallel_to_standard", "standard form of C(s) = (s^2 + 2s + 1)/s with Kp = 3", "Kp=3.0", ""},
        // A controller written in parallel form, or a standard form with a
        // negative gain, gives no Kp, Ti and Td of the standard form.
        {"ctrl_pid_standard_to_parallel", "C(s) = 3 + 0.6/s + 1.5s: parallel gains Ki and Kd?", "", ""},
        {"ctrl_pid_standard_to_parallel", "parallel Ki of the PID (4s^2 + 8s + 2)/s", "", ""},
        {"ctrl_pid_standard_to_parallel", "C(s) = -2(1 + 1/(4s) + 0.5s): Ki?", "", ""},
        // Nor does one written in the standard form ask its conversion to
        // that form.
        {"ctrl_pid_parallel_to_standard", "controller C(s) = 4(1 + 1/(2s) + 0.5s): parallel gains",
         "Kp=4.0 Ki=2.0 Kd=2.0", "the controller is written in the standard form already"},
        // A controller named as one is no plant of a tuning rule.
        {"ctrl_zn_from_plant", "Ziegler-Nichols PID for the controller C(s) = 2 + 0.5/s + 0.1s",
         "num=[0.1,2.0,0.5] den=[1.0,0.0] controller=\"PID\"", "the controller's transfer function is no plant"},
        // The plant of a PID loop stays the plant.
        {"ctrl_pid_closed_loop", "closed-loop poles of the plant (s+2)/s with Kp = 1",
         "num=[1.0,2.0] den=[1.0,0.0] Kp=1.0", ""},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_EQ(joined(r.doubts), c.doubts) << c.question;
        EXPECT_FALSE(r.clean() && std::string_view(c.placed).empty()) << c.question;
    }
}

TEST(ControlReading, APercentOfTheChangeAndItsTimeGoToTheTimeToThatPercent) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"Smith two-point fit: 28.3% at 2 s, 63.2% at 5 s; dead time?", "t28=2.0 t63=5.0"},
        {"The output reached 28.3% of its change after 3 s and 63.2% after 8 s. Time constant by Smith's method?",
         "t28=3.0 t63=8.0"},
        // The time before the percent, in another unit, in either order.
        {"Smith method: after 1.5 s the output had covered 28.3% of its change and after 4 s 63.2%. Dead time?",
         "t28=1.5 t63=4.0"},
        {"Smith fit: 63.2 % came at 12 min and 28.3 % at 5 min. Time constant?", "t28=300.0 t63=720.0"},
        {"Smith's method: the response rose 28.3 % of the way by 40 ms and 63.2 % by 100 ms. Dead time?",
         "t28=0.04 t63=0.1"},
        // A time without a unit, or a percent no input is the time to,
        // pairs nothing.
        {"Smith fit: the response hit 28.3% at 2 and 63.2% at 5. Dead time?", ""},
        {"Smith fit: 50% at 2 s, 63.2% at 5 s. Dead time?", "t63=5.0"},
        // A whole percent is the rounded one, and the time to a percent
        // may be said as such.
        {"Smith fit: the output reached 28 % at 2 s and 63 % at 5 s. Dead time?", "t28=2.0 t63=5.0"},
        {"Smith fit: the 28 % time is 2 s and the 63 % time is 5 s. Dead time?", "t28=2.0 t63=5.0"},
        {"Smith fit: the time to 28.3 %: 2 s; the time to 63.2 %: 5 s. Dead time?", "t28=2.0 t63=5.0"},
        {"Smith fit: 29% at 2 s, 63% at 5 s. Dead time?", "t63=5.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_fopdt_smith", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_FALSE(r.clean()) << c.question;  // the output change and the step are not given
    }
}

// The time a first-order lag takes to reach 63 % (or 63.2 %) of its change
// is its time constant, however the pair is written. A capability with a
// dead time, another percent or a time without a unit takes no time
// constant from it.
TEST(ControlReading, TheTimeToSixtyThreePercentIsTheTimeConstantOfALag) {
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        {"ctrl_first_order_specs", "the output reaches 63% of its final value at 4 s and its DC gain is 2. bandwidth?",
         "K=2.0 tau=4.0"},
        {"ctrl_first_order_specs", "a lag with DC gain 2 took 6 s to reach 63.2 % of its final value. settling time?",
         "K=2.0 tau=6.0"},
        {"ctrl_closed_loop_first_order_p",
         "the time constant is the time to 63%: 0.8 s. With K = 4 and P gain 2, closed-loop steady-state error?",
         "K=4.0 tau=0.8 Kp=2.0"},
        {"ctrl_closed_loop_first_order_p",
         "a first-order process with a 63.2% time of 2 s and gain 3 under Kp = 4: closed-loop time constant?",
         "K=3.0 tau=2.0 Kp=4.0"},
        {"ctrl_zoh_first_order",
         "ZOH of a first-order lag with gain 2 that reaches 63.2% in 400 ms, sampling every 0.1 s",
         "K=2.0 tau=0.4 T=0.1"},
        // No time constant: a dead time beside it, 50 %, a bare number.
        {"ctrl_fopdt_step", "FOPDT step: dead time 2 s, 63% of the change at 7 s, gain 1.8; y at 10 s?",
         "K=1.8 theta=2.0 t=10.0"},
        {"ctrl_first_order_specs", "a first-order plant with gain 2 reaches 63% of its final value at 4; bandwidth?",
         "K=2.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
    // A time constant already given keeps its value.
    const kz::Reading given = read("ctrl_first_order_specs", "first-order lag, K = 3, tau = 2 s, reaches 63 % at 4 s");
    EXPECT_EQ(placed_text(given), "K=3.0 tau=2.0");
    EXPECT_FALSE(given.clean());
}

// Peaks of a decaying oscillation and the cycles between them, written in
// words: the count before "cycles later", "apart" or after "over", the first
// and the later peak by their order, or by "later" and "first".
TEST(ControlReading, PeaksSomeCyclesApartGoToTheFirstAndTheLaterPeak) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"logarithmic decrement: the first peak is 4 and the peak 3 cycles later is 1. Damping ratio?",
         "x1=4.0 xn=1.0 n=3"},
        {"successive peaks 10 and 6 one cycle apart: damping ratio by the log decrement", "x1=10.0 xn=6.0 n=1"},
        {"A ringing accelerometer trace shows a peak of 0.8 g, and 4 cycles later the peak has decayed to 0.2 g. "
         "What is the log decrement?",
         "x1=0.8 xn=0.2 n=4"},
        {"log decrement: the amplitude fell from 2.5 V to 1.0 V over 3 cycles; zeta?", "x1=2.5 xn=1.0 n=3"},
        {"the peak 2 cycles later is 1, first peak 4: damping from log decrement", "x1=4.0 xn=1.0 n=2"},
        // Peaks counted by their order are a cycle apart each.
        {"first overshoot 12 mm, second 4 mm. Damping ratio?", "x1=12.0 xn=4.0 n=1"},
        {"The first overshoot was 0.30 V and the third was 0.05 V; logarithmic decrement per cycle?",
         "x1=0.3 xn=0.05 n=2"},
        {"Free vibration test: successive peaks 8.0 mm and 5.5 mm; what's zeta?", "x1=8.0 xn=5.5 n=1"},
        // Peaks "apart" after the count, in the order a decay or "then" says.
        {"3 cycles apart the peaks were 4 and 1. Log decrement?", "x1=4.0 xn=1.0 n=3"},
        {"What is the damping ratio? I measured two peaks of the ring-down 4 cycles apart: 5.0 and then 1.2.",
         "x1=5.0 xn=1.2 n=4"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_log_decrement", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_TRUE(r.clean()) << c.question;
    }
    // Peaks in two units, a third number, two peaks after the count with
    // nothing to tell them apart (growing, with no "then"), or no count: the peaks are not read as
    // the first and the later one, and the reading stays incomplete.
    for (const char* q : {"two peaks 8 cm and 5 mm three cycles apart, log decrement zeta?",
                          "peaks 9, 6 and 4 one cycle apart each: zeta by the log decrement?",
                          "3 cycles apart the peaks were 1 and 4. Log decrement?",
                          "log decrement of a response whose peaks are 4 and 1 over several cycles",
                          // Half a cycle, or an ordinal that is a unit, counts no cycles.
                          "first overshoot 12 mm and first undershoot 5 mm: zeta?",
                          "the first overshoot was 12 mm after 1 second: log decrement?",
                          "the second peak was 4 mm, the first 12 mm: log decrement?"}) {
        const kz::Reading r = read("ctrl_log_decrement", q);
        EXPECT_EQ(placed_text(r).find("x1="), std::string::npos) << q;
        EXPECT_FALSE(r.clean()) << q;
    }
}

// A weight given as one number beside a first-order difference equation, or
// in a question that gives its state matrix as a number and writes no
// matrix, is a matrix of order 1; beside a differential equation (which the
// scalar capabilities read), a larger system or no system, it is unread.
TEST(ControlReading, ANumberForAMatrixOfOrderOne) {
    struct Case {
        const char* capability;
        const char* question;
        const char* placed;
    } cases[] = {
        {"ctrl_dlqr", "dlqr gain for x[k+1]=0.95x[k]+0.1u[k], Q=1, R=0.01", "A=[[0.95]] B=[0.1] Q=[[1.0]] R=0.01"},
        {"ctrl_dlqr", "discrete LQR for x[k+1] = 1.02 x[k] + 0.05 u[k] with Q = 2 and R = 0.1: gain K?",
         "A=[[1.02]] B=[0.05] Q=[[2.0]] R=0.1"},
        {"ctrl_discrete_lyapunov", "discrete Lyapunov equation for x[k+1] = 0.5 x[k], Q = 1: P?",
         "A=[[0.5]] Q=[[1.0]]"},
        {"ctrl_lqr", "LQR for xdot = -x + 2u with Q = 3 and R = 1: gain?", "A=[[-1.0]] B=[2.0] R=1.0"},
        {"ctrl_dlqr", "dlqr for A = [1 0.1; 0 1], B = [0; 0.1], Q = 1, R = 1",
         "A=[[1.0,0.1],[0.0,1.0]] B=[0.0,0.1] R=1.0"},
        {"ctrl_dlqr", "discrete-time LQR gain: Q = 1, R = 1", "R=1.0"},
        // A question that writes no matrix and gives the state matrix a
        // number: a system of order 1, its rows of one entry.
        {"ctrl_discrete_kalman_gain", "Scalar system with A = 0.95, C = 1, Q = 1e-2 and R = 0.1: prior covariance?",
         "A=[[0.95]] C=[1.0] Q=[[0.01]] R=0.1"},
        {"ctrl_controllability", "is the system with A = -2, B = 1 controllable?", "A=[[-2.0]] B=[1.0]"},
        {"ctrl_discrete_lyapunov", "discrete Lyapunov equation with A = 0.5 and Q = 3", "A=[[0.5]] Q=[[3.0]]"},
        // A weight before the state matrix, or beside a written matrix,
        // fixes no order.
        {"ctrl_discrete_kalman_gain", "Kalman gain with Q = 0.2, A = 1, C = 1, R = 1", "A=[[1.0]] C=[1.0] R=1.0"},
        {"ctrl_discrete_kalman_gain", "Kalman gain with A = 1, C = [1 0], Q = 0.2, R = 1", "C=[1.0,0.0] R=1.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.capability, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

// A percent that pairs with no time names a time to a percent; it is never
// that time's value, as a fraction or otherwise.
TEST(ControlReading, APercentLeftOverIsNoTimeToAPercent) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"Smith two-point: t28 = 4 s, the 63.2% time is 10 s, dy = 6, du = 2. Dead time?",
         "t28=4.0 t63=10.0 dy=6.0 du=2.0"},
        {"Smith's method with 28.3% at 3 s, and at 63.2%, 8 s; change 5 for a unit step. tau?", "t28=3.0 du=1.0"},
        {"Smith fit with dy = 6 and du = 2: the 28.3% and 63.2% points are unknown. tau?", "dy=6.0 du=2.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_fopdt_smith", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

// A signal's move written by its two levels is its change: the input's to
// the step size, the output's to the output change, and their ratio to a
// process gain. A pair whose clause names no signal, or one signal moving
// twice, places nothing; levels never land on a change as they are.
TEST(ControlReading, AMoveFromOneLevelToAnotherIsAChangeOfTheSignalItsClauseNames) {
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        {"ctrl_fopdt_smith",
         "Input stepped from 30 to 40 %, output went from 50 to 80; it reached 28.3% of the change at 3 s and 63.2% "
         "at 7 s. Smith FOPDT?",
         "t28=3.0 t63=7.0 dy=30.0 du=10.0"},
        // A controller's output is the process input.
        {"ctrl_fopdt_smith",
         "Smith fit: the controller output went from 40 to 45 % and the output from 10 to 18; 28.3% at 2 s, 63.2% at "
         "5 s. tau?",
         "t28=2.0 t63=5.0 dy=8.0 du=5.0"},
        {"ctrl_simc_pi",
         "SIMC PI: the controller output was stepped from 40 to 45 % and the output moved from 10 to 18, "
         "tau 100 s, theta 20 s.",
         "K=1.6 tau=100.0 theta=20.0"},
        {"ctrl_zn_reaction",
         "Ziegler-Nichols reaction curve, PI: output went from 50 to 80 for an input that went from 30 to 40 %, "
         "L = 1.2 s, T = 6 s.",
         "K=3.0 L=1.2 T=6.0 controller=\"PI\""},
        // A gain needs both moves; no signal named, or one signal moving
        // twice, leaves the levels unplaced.
        {"ctrl_cohen_coon", "Cohen-Coon PI: the output went from 50 to 80, theta 2 s, tau 10 s.",
         "tau=10.0 theta=2.0 controller=\"PI\""},
        {"ctrl_fopdt_smith",
         "Smith fit: the signal went from 30 to 40 and from 50 to 80, 28.3% at 2 s and 63.2% at 5 s.",
         "t28=2.0 t63=5.0"},
        {"ctrl_fopdt_smith",
         "Smith fit: the output went from 30 to 40, later the output went from 50 to 80, 28.3% at 2 s and 63.2% at 5 "
         "s.",
         "t28=2.0 t63=5.0"},
        // Levels in two units are no move of one signal.
        {"ctrl_fopdt_smith", "Smith fit: input from 2 V to 3 A, 28.3% at 2 s and 63.2% at 5 s.", "t28=2.0 t63=5.0"},
        // A valve is moved by the controller; a level or a temperature is
        // the process output.
        {"ctrl_simc_pi",
         "Valve moved from 40 % to 45 %, the level went from 2.1 m to 2.6 m; time constant 90 s, dead time 15 s. "
         "SIMC PI gain Kp?",
         "K=0.1 tau=90.0 theta=15.0"},
        {"ctrl_zn_reaction",
         "valve from 40% to 45%, temperature from 150 degC to 168 degC, dead time 20 s, time constant 200 s: ZN PI Kp",
         "K=3.6 L=20.0 T=200.0 controller=\"PI\""},
        {"ctrl_zn_reaction",
         "Heater power stepped from 50 % to 60 %; the temperature went from 80 degC to 95 degC, L = 40 s, T = 400 s. "
         "ZN PID Kp?",
         "K=1.5 L=40.0 T=400.0 controller=\"PID\""},
        // The level's move alone gives no gain.
        {"ctrl_simc_pi", "the level went from 2.1 m to 2.6 m; time constant 90 s, dead time 15 s. SIMC PI gain Kp?",
         "tau=90.0 theta=15.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

// The step of a bump test and the output's whole change, each written
// once, give a capability that takes the process gain their ratio: "a 5 %
// valve step gave an 8 % level change", "4 % more fuel ... settled 60 °C
// higher". A time "later" in a clause that says the output started to move
// is the dead time. A step alone, two steps, or two such times give none.
TEST(ControlReading, ABumpTestsTwoChangesGiveTheProcessGainAndItsStartTheDeadTime) {
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        {"ctrl_simc_pi", "SIMC PI: a 5 % valve step gave an 8 % level change, tau 100 s, theta 20 s",
         "K=1.6 tau=100.0 theta=20.0"},
        {"ctrl_simc_pi",
         "Furnace test: 4 % more fuel, 1 min later the temperature started rising, and it settled 60 °C higher "
         "with a time constant of 8 minutes. SIMC PI Kp?",
         "K=15.0 tau=480.0 theta=60.0"},
        {"ctrl_zn_reaction",
         "we opened the fuel valve 4 % more; 1 min later the furnace temperature began to rise, ending 30 °C "
         "up, time constant 5 min. Ziegler-Nichols PID gain?",
         "K=7.5 L=60.0 T=300.0 controller=\"PID\""},
        {"ctrl_simc_pi", "SIMC PI: a 5 % valve step, tau 100 s, theta 20 s", "tau=100.0 theta=20.0"},
        {"ctrl_simc_pi",
         "SIMC PI: a 5 % valve step gave an 8 % level change and then 10 % more fuel; tau 100 s, theta 20 s",
         "tau=100.0 theta=20.0"},
        {"ctrl_cohen_coon", "Cohen-Coon PI: gain 2, tau 100 s; 2 s later it began to rise",
         "K=2.0 tau=100.0 theta=2.0 controller=\"PI\""},
        {"ctrl_cohen_coon",
         "We gave the steam valve 5 % more and 30 s later the outlet temperature started to rise; it ended 12 degC "
         "higher, time constant 4 min. Cohen-Coon PI Kp?",
         "K=2.4 tau=240.0 theta=30.0 controller=\"PI\""},
        {"ctrl_cohen_coon",
         "Cohen-Coon PI: gain 2, tau 100 s; 2 s later it began to rise, and 3 s later it started moving",
         "K=2.0 tau=100.0 controller=\"PI\""},
    };
    for (const Case& c : cases) EXPECT_EQ(placed_text(read(c.key, c.question)), c.placed) << c.question;
}

// A level written with its sign ("+4 %") is the change made to a signal,
// the step put in; a signal's change takes the signal's own unit as written,
// but a time is no change of a level. Two signed changes leave the step
// unsaid, and a signed value after "=" is a named value, not a change.
TEST(ControlReading, ASignedLevelIsTheStepPutInAndAChangeKeepsItsSignalsUnit) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"Bump test: speed +4 %, the level rose 10 % in total; 28.3 % of the change at 1.5 min and 63.2 % at 3.2 "
         "min. Smith: dead time?",
         "t28=90.0 t63=192.0 dy=10.0 du=4.0"},
        {"Controller output -2 %: 28.3 % of the response at 40 s, 63.2 % at 70 s, total output change 6. Smith: "
         "tau?",
         "t28=40.0 t63=70.0 dy=6.0 du=-2.0"},
        {"Valve stepped +10 %, the temperature rose a total of 25 degC; t28 = 12 s and t63 = 30 s. Smith: theta?",
         "t28=12.0 t63=30.0 dy=25.0 du=10.0"},
        {"Heater power +20 %; the temperature rose 12 degC in total, 28.3 % of that at 3 min and 63.2 % at 7 min. "
         "Smith?",
         "t28=180.0 t63=420.0 dy=12.0 du=20.0"},
        // Two signed moves: which one is the step is unsaid.
        {"Smith fit: valve +5 %, then pump speed -3 %; 28.3 % at 2 s and 63.2 % at 5 s.", "t28=2.0 t63=5.0"},
        // A signed value named by "=" and a time are no level's change.
        {"Smith fit: t28 = 2 s, t63 = 5 s, du = -3, dy = 6.", "t28=2.0 t63=5.0 dy=6.0 du=-3.0"},
        {"Smith fit: the output moved +30 s later; 28.3 % at 2 s and 63.2 % at 5 s, dy = 6.", "t28=2.0 t63=5.0 dy=6.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_fopdt_smith", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
    // A step size that defaults to a unit step is no measured move: a level
    // in a signal's unit stays off it.
    EXPECT_EQ(placed_text(read("ctrl_step_response", "the oven dial moves in steps of 25 degC: how long to bake?")),
              "");
}

// A gain written in the output's unit per a unit of the input ("2.5 degC
// per % of fuel", "K = 2.4 °C/%", "12 rad/s per volt") is the process or
// DC gain as written. A change per time is a slope, two such gains leave
// the gain unsaid, and a gain input of a capability that has none stays
// empty.
TEST(ControlReading, AGainPerUnitOfTheInputIsTheProcessGain) {
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        {"ctrl_fopdt_step",
         "Furnace model: 2.5 degC per % of fuel, time constant 6 min, dead time 1.5 min. After an 8 % increase in "
         "fuel, how much has the temperature risen 5 minutes after the step?",
         "K=2.5 tau=360.0 theta=90.0 t=300.0 A=8.0"},
        {"ctrl_fopdt_step",
         "Level loop: the tank rises 0.5 % per % of inlet valve, with a time constant of 3 min and a dead time of "
         "30 s. A 4 % step on the valve: level change 4 min later?",
         "K=0.5 tau=180.0 theta=30.0 t=240.0 A=4.0"},
        {"ctrl_zoh_first_order",
         "The current loop sees the coil as 2 A per volt with a time constant of 5 ms, sampled every 0.5 ms through "
         "a zero-order hold.",
         "K=2.0 tau=0.005 T=0.0005"},
        // The signal's unit read on into "per volt" ends at the "per"; a
        // volt holds seconds among its base units and is still no time.
        {"ctrl_zoh_first_order",
         "A heater is 2 degC per volt with a time constant of 30 s, sampled every 1 s through a zero-order hold.",
         "K=2.0 tau=30.0 T=1.0"},
        {"ctrl_zoh_first_order",
         "The fan is 40 rad/s per volt with a time constant of 0.3 s, sampled every 10 ms through a zero-order hold.",
         "K=40.0 tau=0.3 T=0.01"},
        // A rise per minute is a ramp's slope, no gain.
        {"ctrl_fopdt_step", "The oven warms 2 degC per minute; time constant 6 min, dead time 1 min.",
         "tau=360.0 theta=60.0"},
        // Two gains per percent: which one the model is goes unsaid.
        {"ctrl_fopdt_step",
         "The zone rises 2 degC per % of gas and 0.5 degC per % of air; time constant 6 min, dead time 1 min.",
         "tau=360.0 theta=60.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

// A gain is a signal's unit over another's: a time over a unit ("4 s/m^2"
// of an outflow resistance, "2 min/%") is none, and stays unplaced, while a
// level over a level ("0.8 mm/V") is still the gain.
TEST(ControlReading, ATimePerUnitIsNoGain) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"A first-order lag with time constant 3 s and a valve resistance of 4 s/m^2: unit step response at 3 s?",
         "tau=3.0 t=3.0 A=1.0"},
        {"First-order lag, tau 3 s, the pipe has resistance 4 s/m^2, output at 3 s after a unit step?",
         "tau=3.0 t=3.0 A=1.0"},
        {"A first-order lag with gain 2 min/% and time constant 3 s: unit step response at 3 s?",
         "tau=3.0 t=3.0 A=1.0"},
        {"A first order plant of 0.8 mm/V with tau = 2 s: step response at 2 s for a unit step?",
         "K=0.8 tau=2.0 t=2.0 A=1.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_first_order_step", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

// A rise of the input said by its verb or noun ("raised the gas by 5 %",
// "an 8 % increase in fuel") is the step put in; a fall ("lowered by 5 %")
// is left unread, its sign being the writer's. A whole number after a
// numbered part of the plant ("zone 2", "tank 3") names the part and is no
// value, and a signal's "rise" is no rise time: the time after it is the
// one the response is asked at.
TEST(ControlReading, ATestLogsRisesNumberedPartsAndTheTimeAfterARise) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"Kiln zone 1 fit: gain 3 °C per % of gas, time constant 10 min, dead time 2 min. We raised the gas by 5 %. "
         "Temperature 6 min after the change?",
         "K=3.0 tau=600.0 theta=120.0 t=360.0 A=5.0"},
        {"Commissioning log, furnace zone 2: FOPDT fit K = 2.4 °C/%, τ = 6.5 min, θ = 1.5 min. We stepped the "
         "firing rate up by 3 %. Expected temperature rise 10 min after the step?",
         "K=2.4 tau=390.0 theta=90.0 t=600.0 A=3.0"},
        {"Kiln fit: gain 3, time constant 10 min, dead time 2 min. We lowered the gas by 5 %. Temperature 6 min "
         "after the change?",
         "K=3.0 tau=600.0 theta=120.0 t=360.0"},
        // A number with a unit after the part's name is a value.
        {"Tank 2 m deep: gain 3, time constant 10 min, dead time 2 min, step of 1. Level 6 min after the step?",
         "K=3.0 tau=600.0 theta=120.0 t=360.0 A=1.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_fopdt_step", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
    // "rise time" still names a time apart from the time of the response.
    const kz::Reading r = read("ctrl_fopdt_step", "gain 3, time constant 10 s, dead time 2 s, rise time 4 s: output?");
    EXPECT_EQ(placed_text(r), "K=3.0 tau=10.0 theta=2.0") << joined(r.doubts);
}

// The controller gain written by its name or in words where the loop was
// seen to cycle or hunt ("until it cycled steadily ... at Kc = 2.8", "at a
// controller gain of 3.2") is the ultimate gain. No
// cycling said, the ultimate gain named itself, or two controller gains
// leave it to the other rules. The day of a date ("14 March") is no value.
TEST(ControlReading, TheControllerGainAtWhichTheLoopCycledIsTheUltimateGain) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"Raised the P-only gain on the steam header pressure loop until it cycled steadily. That happened at Kc = "
         "2.8, and the period read off the trend was 0.75 min. What derivative time does the Ziegler-Nichols PID "
         "rule give?",
         "Ku=2.8 Pu=45.0 controller=\"PID\""},
        {"Ultimate-cycle test: steady oscillation at Kp = 1.6 with a period of 40 s. Ziegler-Nichols PI Ti?",
         "Ku=1.6 Pu=40.0 controller=\"PI\""},
        {"Bench test on 14 March, I and D switched off: the loop oscillated steadily at Kc = 8, one cycle took 2.5 "
         "min. Ziegler-Nichols PI integral time?",
         "Ku=8.0 Pu=150.0 controller=\"PI\""},
        {"Test of March 3: the loop cycled at Kc = 5 with a period of 20 s. Ziegler-Nichols PID Kp?",
         "Ku=5.0 Pu=20.0 controller=\"PID\""},
        // No cycling said: Kc is only a controller's gain.
        {"Kc = 2.8 and a period of 45 s. Ziegler-Nichols PID Td?", "Pu=45.0 controller=\"PID\""},
        // The ultimate gain named itself keeps its value.
        {"The loop oscillated with a period of 40 s; Ku = 3 and Kp = 1.8 now. Ziegler-Nichols PID Td?",
         "Ku=3.0 Pu=40.0 controller=\"PID\""},
        // Two controller gains: which one cycled is unsaid.
        {"It cycled at Kc = 2 on Monday and at Kp = 3 today, period 30 s. Ziegler-Nichols PID Td?",
         "Pu=30.0 controller=\"PID\""},
        // "Hunting" is cycling, and the gain may be written in words.
        {"The level loop was hunting at Kc = 6 with a period of 40 s. Ziegler-Nichols PI gain?",
         "Ku=6.0 Pu=40.0 controller=\"PI\""},
        {"The loop oscillated steadily at a controller gain of 3.2 with a period of 2.5 min. Ziegler-Nichols PI Ti?",
         "Ku=3.2 Pu=150.0 controller=\"PI\""},
        {"The flow loop went into a steady oscillation when the P-only gain was at 3.6; the period was 8 s. "
         "Ziegler-Nichols PID Ti?",
         "Ku=3.6 Pu=8.0 controller=\"PID\""},
        {"With I and D off the loop cycled steadily at a gain of 5 and a period of 2 min. Ziegler-Nichols PI Ti?",
         "Ku=5.0 Pu=120.0 controller=\"PI\""},
        // Two gains in words: which one cycled is unsaid.
        {"It cycled at a gain of 2 on Monday and at a gain of 3 today, period 30 s. Ziegler-Nichols PID Td?",
         "Pu=30.0 controller=\"PID\""},
        // A gain of the process is no ultimate gain, wherever it stands.
        {"Ziegler-Nichols from the ultimate cycle: the loop cycled with period 4 s; the process gain of 2 is known. "
         "What Kp for a PID?",
         "Pu=4.0 controller=\"PID\""},
        {"The plant gain is 1.5 and the loop oscillated at Ku = 5 with Pu = 3 s. Ziegler-Nichols PI Kp?",
         "Ku=5.0 Pu=3.0 controller=\"PI\""},
        // A plain K right after "at" is the gain it cycled at.
        {"Ziegler-Nichols PID: the loop oscillates at K = 6 with period 4 s", "Ku=6.0 Pu=4.0 controller=\"PID\""},
        {"the loop cycled at K = 4 with a period of 10 s. ZN PI gains?", "Ku=4.0 Pu=10.0 controller=\"PI\""},
        {"under proportional control the output oscillates at K = 2.5, period 6 s: Ziegler-Nichols PID Kp?",
         "Ku=2.5 Pu=6.0 controller=\"PID\""},
        // Elsewhere a plain K may be the process gain.
        {"the process gain K = 1.5; the loop oscillated with a period of 3 s. Ziegler-Nichols PI Kp?",
         "Pu=3.0 controller=\"PI\""},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_zn_ultimate", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

// A bump test written in words gives the step put in ("a 5 % valve step",
// "a 4 unit change of the input") and the output's whole change ("an 8 %
// level change", "rose 7.5 K in total"). A change whose words name the
// valve or the input is never the output's, two changes of one kind leave
// that kind unread, and a time is no change.
TEST(ControlReading, TheChangesOfABumpTestInWordsAreTheStepAndTheOutputsChange) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"Smith's method on the level loop: 28.3% of the change at 12 s, 63.2% at 30 s; a 5 % valve step gave an 8 % "
         "level change. Time constant?",
         "t28=12.0 t63=30.0 dy=8.0 du=5.0"},
        {"From a bump test: the output moved 12 units for a 4 unit change of the input, and it reached 28.3 percent "
         "of its change at 6 s and 63.2 percent at 14 s.",
         "t28=6.0 t63=14.0 dy=12.0 du=4.0"},
        {"A 4 % speed step; the flow rose by 6 L/min in total, 28.3 % of that at 20 s and 63.2 % at 45 s.",
         "t28=20.0 t63=45.0 dy=6.0 du=4.0"},
        {"Heater output +3 %, the zone temperature rose 9 K in total. 28.3 % at 0.5 min and 63.2 % at 1.5 min.",
         "t28=30.0 t63=90.0 dy=9.0 du=3.0"},
        // The valve's own rise is the input's, no output change.
        {"The valve rose by 5 %; 28.3 % of the change at 2 s and 63.2 % at 5 s.", "t28=2.0 t63=5.0"},
        // The step pushed up by its verb is the step's size, no output's
        // rise; "went up" is.
        {"We stepped the firing rate up by 3 %; 28.3 % of the change at 2 s and 63.2 % at 5 s.",
         "t28=2.0 t63=5.0 du=3.0"},
        {"Valve opening stepped by 10 %, the outlet temperature rose by 15 degC in total; 28.3 % at 2 s and 63.2 % "
         "at 5 s.",
         "t28=2.0 t63=5.0 dy=15.0 du=10.0"},
        {"A step of 5 % on the valve; the level went up by 6 cm in total, 28.3 % of it at 2 s and 63.2 % at 5 s.",
         "t28=2.0 t63=5.0 dy=6.0 du=5.0"},
        {"A 2 % step; the level went up by 6 cm in total, 28.3 % of it at 2 s and 63.2 % at 5 s.",
         "t28=2.0 t63=5.0 dy=6.0 du=2.0"},
        // Two output changes: which one is the whole change is unsaid.
        {"A 5 % step: the level rose 3 cm at first and rose 8 cm in total; 28.3 % at 2 s and 63.2 % at 5 s.",
         "t28=2.0 t63=5.0 du=5.0"},
        // A time written before "step" is no step size.
        {"A 2 s step test: 28.3 % at 2 s and 63.2 % at 5 s, dy = 6, du = 2.", "t28=2.0 t63=5.0 dy=6.0 du=2.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_fopdt_smith", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

// The tangent of a reaction curve meets the time axis at the apparent dead
// time L and the final-value line L + T later, in either order and in any
// unit of time. One line's time alone, a second time before the first, or
// times of no tangent leave L and T to the other rules.
TEST(ControlReading, AReactionCurveTangentsTimesGiveTheDeadTimeAndTheTimeConstant) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"reaction curve: the tangent cuts the time axis at 1.2 s and the final-value line at 7.2 s, gain 2. ZN PID "
         "Kp",
         "K=2.0 L=1.2 T=6.0 controller=\"PID\""},
        {"Furnace step test, gain 0.8: the steepest tangent meets the time axis at 0.5 min and the final value at "
         "4.5 min. Ziegler-Nichols PI Kp?",
         "K=0.8 L=30.0 T=240.0 controller=\"PI\""},
        {"Gain 1.5; the tangent reaches the final value at 14 s and the time axis at 2 s. ZN PI Kp?",
         "K=1.5 L=2.0 T=12.0 controller=\"PI\""},
        // Only one line's time: the other is unsaid.
        {"Gain 1.5; the tangent cuts the time axis at 2 s. ZN PI Kp?", "K=1.5 controller=\"PI\""},
        // The final-value line before the time axis is no tangent of a rise.
        {"Gain 1.5; the tangent cuts the time axis at 9 s and the final-value line at 3 s. ZN PI Kp?",
         "K=1.5 controller=\"PI\""},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_zn_reaction", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

// An overshoot read in the signal's unit is a fraction of the step of that
// unit: 1.2 degC over a 4 degC step is 0.3. An overshoot in another unit
// than the step's, one as large as the step, or one without a step beside
// it is no fraction; an overshoot in percent keeps its own reading.
TEST(ControlReading, AnOvershootInTheSignalsUnitIsItsFractionOfTheStep) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"Setpoint step of 4 degC on the oven; the chart recorder shows the temperature overshooting by 1.2 degC "
         "before it settles at the new setpoint. What damping ratio?",
         "OS=0.3"},
        {"We stepped the speed setpoint by 200 rpm and the speed overshot by 30 rpm. Damping ratio?", "OS=0.15"},
        // Every verb of a step reaches the step's size, and so does a step
        // named by its signal before "step".
        {"We bumped the pressure setpoint by 2 bar and the pressure overshot by 0.5 bar. Damping ratio?", "OS=0.25"},
        {"Pushed the position command by 40 mm; the carriage overshoots by 6 mm. Damping ratio?", "OS=0.15"},
        {"A 4 degC setpoint step; the oven overshoots by 1 degC. Damping ratio?", "OS=0.25"},
        // The output's rise after "and" is no step, and two steps leave
        // which one overshot unsaid.
        {"We bumped it and it rose by 3 bar, overshooting by 0.6 bar. Damping ratio?", ""},
        {"A step of 4 degC, then a step of 2 degC; the oven overshoots by 1 degC. Damping ratio?", ""},
        {"A 50 mm step on the position command: the carriage overshoots by 5 mm. Damping ratio?", "OS=0.1"},
        {"Setpoint step of 4 degC; the temperature overshoots by 1.2 K. Damping ratio?", ""},
        {"Setpoint step of 4 degC; the temperature overshoots by 4 degC. Damping ratio?", ""},
        {"The temperature overshoots by 1.2 degC. Damping ratio?", ""},
        {"Setpoint step of 4 degC; the overshoot is 20 %. Damping ratio?", "OS=0.2"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_damping_from_overshoot", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

// "unit gain" says what "unity gain" says; a unit step gives no gain of 1.
TEST(ControlReading, AUnitGainIsAGainOfOne) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"A thermocouple behaves like a first-order lag with a time constant of 4 seconds and unit gain. Rise "
         "time?",
         "K=1.0 tau=4.0"},
        {"A probe is a first-order lag with unit DC gain and a 6 s time constant. Rise time?", "K=1.0 tau=6.0"},
        {"A first-order lag with a 6 s time constant and a unit step. Rise time?", "tau=6.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_first_order_specs", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

// A filter step on one measured signal writes the estimate and the reading
// in the signal's unit: the pure-number inputs take them as written. Values
// in two units, or a time among them, leave the levels unread.
TEST(ControlReading, AFilterStepsLevelsInTheSignalsUnitAreItsValues) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"Kalman step, random walk so a = 1: previous estimate 20.0 °C with variance 0.5, process noise variance "
         "0.02, measurement noise variance 0.3, and the new reading is 20.9 °C. Updated estimate?",
         "x=20.0 P=0.5 a=1.0 q=0.02 r=0.3 z=20.9"},
        {"Kalman step, a = 1: previous estimate 1.2 m with variance 0.04, process noise variance 0.01, measurement "
         "noise variance 0.05, and the new reading is 1.35 m. Updated estimate?",
         "x=1.2 P=0.04 a=1.0 q=0.01 r=0.05 z=1.35"},
        // Two units: the estimate and the reading are of no one signal.
        {"Kalman step, a = 1: previous estimate 1.2 m with variance 0.04, process noise variance 0.01, measurement "
         "noise variance 0.05, and the new reading is 1.35 bar. Updated estimate?",
         "P=0.04 a=1.0 q=0.01 r=0.05"},
        // A time among the values: no signal's unit is said.
        {"Kalman step, a = 1, every 2 s: previous estimate 1.2 m with variance 0.04, process noise variance 0.01, "
         "measurement noise variance 0.05, and the new reading is 1.35 m. Updated estimate?",
         "P=0.04 a=1.0 q=0.01 r=0.05"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_kalman_scalar_step", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

// Where only the variances carry a unit, it is a square (cm², V^2) and
// theirs; a unit that is no square, or variances in two units, are not read.
TEST(ControlReading, VariancesAloneInOneSquaredUnitAreTheirValues) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"Position sensor noise variance 4 cm², process noise variance 1 cm², random-walk model with a = 1 and c = "
         "1. Steady-state Kalman gain?",
         "a=1.0 c=1.0 q=1.0 r=4.0"},
        {"a=1, c=1, q = 0.25 cm^2, r = 9 cm^2: steady Kalman gain", "a=1.0 c=1.0 q=0.25 r=9.0"},
        // A unit with time among its base units is a level's all the same.
        {"Scalar KF, a = 0.95, c = 1, process noise 0.2 V^2, sensor noise 1.5 V^2: steady-state gain?",
         "a=0.95 c=1.0 q=0.2 r=1.5"},
        {"a=1, c=1, q = 1 cm², r = 4 mm²: steady Kalman gain", "a=1.0 c=1.0"},
        {"a=1, c=1, q = 0.25 cm, r = 9 cm: steady Kalman gain", "a=1.0 c=1.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placed_text(read("ctrl_kalman_scalar_steady", c.question)), c.placed) << c.question;
}

TEST(ControlReading, AMeasuredStepResponseInWordsGivesItsPeakItsTimeAndWhereItSettles) {
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        {"ctrl_identify_second_order", "wn of a step response that peaks at 1.25 at t = 0.8 s and settles at 1.0",
         "y_peak=1.25 y_final=1.0 t_peak=0.8"},
        {"ctrl_identify_second_order",
         "A step of 2 V gives a response that peaks at 3.1 after 0.6 s and settles at 2.5. Natural frequency?",
         "y_peak=3.1 y_final=2.5 t_peak=0.6 A=2.0"},
        {"ctrl_identify_second_order",
         "fit a second-order model: the response peaked at 1.4 after 2 s and levelled "
         "off at 1.0. damping ratio?",
         "y_peak=1.4 y_final=1.0 t_peak=2.0"},
        {"ctrl_identify_second_order", "3V step in, output settling at 6 and peaking at 7.5 at 40 ms: zeta?",
         "y_peak=7.5 y_final=6.0 t_peak=0.04 A=3.0"},
        // The peak and the settled value in the signal's own unit are its
        // levels; a time after "peaks at" is the time of the peak.
        {"ctrl_identify_second_order", "a 5 mA step: the response peaks at 7 mA after 3 ms and settles at 5 mA",
         "y_peak=7.0 y_final=5.0 t_peak=0.003 A=5.0"},
        {"ctrl_identify_second_order",
         "A 3 % step in pump speed: pressure peaked at 5.5 bar at 2 s and settled at 4.6 bar. Damping ratio?",
         "y_peak=5.5 y_final=4.6 t_peak=2.0 A=3.0"},
        // The nouns read as the verbs: "a peak of", "peak 120 rad/s 0.2 s
        // after the step", "a final value of", "stayed at", "came to rest at".
        {"ctrl_identify_second_order",
         "a step of 2 gave a peak of 3.4 at 0.9 s and a final value of 2.8. natural frequency of the model?",
         "y_peak=3.4 y_final=2.8 t_peak=0.9 A=2.0"},
        {"ctrl_identify_second_order",
         "The step of 3 A made the speed peak 120 rad/s 0.2 s after the step, then it stayed at 100 rad/s. zeta?",
         "y_peak=120.0 y_final=100.0 t_peak=0.2 A=3.0"},
        {"ctrl_identify_second_order",
         "After a 4 V step the shaft peaked at 9.2 mm after 0.3 s and came to rest at 8 mm. Natural frequency?",
         "y_peak=9.2 y_final=8.0 t_peak=0.3 A=4.0"},
        {"ctrl_identify_second_order",
         "a 0.5 V step moved the piston to a final 19 mm, with a peak of 23.4 mm at 85 ms",
         "y_peak=23.4 y_final=19.0 t_peak=0.085 A=0.5"},
        // "overshoots to" a level is its peak, "steady" a level where it
        // settles; a level written before "at the peak" or "at steady
        // state" is that level, with the time in brackets after the peak.
        {"ctrl_identify_second_order",
         "step of 5 mm on the actuator, position overshoots to 13.8 mm at t=0.42 s, final 12 mm. wn?",
         "y_peak=13.8 y_final=12.0 t_peak=0.42 A=5.0"},
        {"ctrl_identify_second_order", "lab 3: 1.5 V step in, peak 4.2 V @ 0.8 s, steady 3.5 V. natural frequency?",
         "y_peak=4.2 y_final=3.5 t_peak=0.8 A=1.5"},
        {"ctrl_identify_second_order",
         "We applied a 2 V step and the tacho read 9.1 V at the peak (0.25 s) and 7.6 V at steady state. DC gain?",
         "y_peak=9.1 y_final=7.6 t_peak=0.25 A=2.0"},
        // An overshoot by an amount is no level.
        {"ctrl_identify_second_order", "a 2 V step: the output overshoots by 1.5 V and settles at 4 V. wn?",
         "y_final=4.0 A=2.0"},
        // A peak and a settled level in two units are no one signal's, and
        // a peak written as a time is no level.
        {"ctrl_identify_second_order", "A 2 V step: the output peaked at 5 V at 0.4 s and settled at 4 mm. wn?",
         "t_peak=0.4 A=2.0"},
        {"ctrl_identify_second_order", "A 2 V step: the output peaked at 0.4 s and settled at 4 V. wn?",
         "y_final=4.0 t_peak=0.4 A=2.0"},
        // "peak" before a word, and "final" before no number, place nothing.
        {"ctrl_identify_second_order", "the peak time is 0.4 s and the final value is 2, step of 1: zeta?",
         "y_final=2.0 t_peak=0.4 A=1.0"},
        {"ctrl_identify_second_order", "the response peaks at 2 s and settles at 1.0", "y_final=1.0 t_peak=2.0"},
        // A settled value is no settling band.
        {"ctrl_true_settling_time", "settling band if the step response settles at 1.0", ""},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

TEST(ControlReading, ADampingCoefficientIsReadByTheNameOfItsElement) {
    // A damper or a dashpot written tersely beside its value is the damping
    // coefficient; it names no damping ratio, mass or stiffness.
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
        std::size_t unread;
    } cases[] = {
        {"ctrl_mass_spring_damper", "mass 0.5 kg spring 200N/m damper 4Ns/m whats wn", "m=0.5 c=4.0 k=200.0", 0},
        {"ctrl_mass_spring_damper", "A 2 kg mass on a spring of 50 N/m with a dashpot of 3 N*s/m: damping ratio?",
         "m=2.0 c=3.0 k=50.0", 0},
        {"ctrl_mass_spring_damper", "m 1.5 kg, k 600 N/m, damper 12 N s/m, zeta?", "m=1.5 c=12.0 k=600.0", 0},
        {"ctrl_mass_spring_damper",
         "a damper of 4 Ns/m and a spring of 100 N/m hold a 1 kg mass; what is the damped natural frequency?",
         "m=1.0 c=4.0 k=100.0", 0},
        // A damping ratio is no damper's coefficient.
        {"ctrl_peak_time", "peak time with a damper of 0.5 and wn = 4 rad/s", "wn=4.0", 1},
        {"ctrl_mass_spring_damper", "a 2 kg mass with a damper, on a spring of 50 N/m: natural frequency?",
         "m=2.0 k=50.0", 0},
        // A colon after a unit's divisor ends the clause: "/m" is no label.
        {"ctrl_mass_spring_damper", "the mass is 2 kg, spring 800 N/m, damper 20 N s/m: damping ratio?",
         "m=2.0 c=20.0 k=800.0", 0},
        {"ctrl_mass_spring_damper", "m = 2 kg, k = 800 N/m, c = 20 N s/m: zeta?", "m=2.0 c=20.0 k=800.0", 0},
        {"ctrl_mass_spring_damper", "spring stiffness 500 N/m: natural frequency for a 5 kg mass?", "m=5.0 k=500.0", 0},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_EQ(r.unread, c.unread) << c.question;
    }
}

TEST(ControlReading, AValueNoWordsNameGoesToTheOneInputItsUnitFits) {
    // "natural frequency 2 Hz ... at 1.5 Hz": the first frequency is named,
    // the second only has its unit, which the one frequency left takes. A
    // unit two free inputs take, or one no free input takes, places nothing.
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
        std::size_t unread;
    } cases[] = {
        {"ctrl_second_order_freq",
         "standard 2nd order, zeta = 0.15, natural frequency 2 rad/s. What is the phase at 1.5 rad/s?",
         "zeta=0.15 wn=2.0 w=1.5", 0},
        {"ctrl_second_order_freq",
         "A standard second-order system with damping 0.2 and a natural frequency of 5 rad/s is driven by a sine at 3 "
         "rad/s. By how many decibels is the output amplified?",
         "zeta=0.2 wn=5.0 w=3.0", 0},
        // Two frequencies free for one value: neither is guessed.
        {"ctrl_second_order_freq", "standard 2nd order, zeta = 0.15. What is the phase at 1.5 rad/s?", "zeta=0.15", 1},
        // A time is no frequency.
        {"ctrl_second_order_freq",
         "standard 2nd order, zeta = 0.15, natural frequency 2 rad/s. What is the phase after 3 s?", "zeta=0.15 wn=2.0",
         1},
        // Two values left over: neither is placed by its unit alone.
        {"ctrl_second_order_freq", "zeta = 0.15, natural frequency 2 rad/s: the phase at 1.5 rad/s and at 3 rad/s",
         "zeta=0.15 wn=2.0", 2},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_EQ(r.unread, c.unread) << c.question;
    }
}

TEST(ControlReading, AnEstimateWrittenAsANounNamesTheValueBesideIt) {
    // "estimate" is a request as a verb and a name as a noun: after a
    // determiner or before its value it names the value; as a verb it opens
    // the request and names nothing of the values after it.
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
        std::size_t unread;
    } cases[] = {
        {"ctrl_kalman_scalar_step",
         "One Kalman step: previous estimate 20, variance 4, a = 1, q = 1, r = 3, new reading 23. Updated estimate?",
         "x=20.0 P=4.0 a=1.0 q=1.0 r=3.0 z=23.0", 0},
        {"ctrl_kalman_scalar_step",
         "Kalman filter step: estimate 20, variance 4, a = 1, q = 1, r = 3, new reading 23. Updated estimate?",
         "x=20.0 P=4.0 a=1.0 q=1.0 r=3.0 z=23.0", 0},
        {"ctrl_kalman_scalar_step",
         "One Kalman step: the current estimate is 2 with variance 1, a = 0.9, q = 0.1, r = 1, new reading 2.5",
         "x=2.0 P=1.0 a=0.9 q=0.1 r=1.0 z=2.5", 0},
        // The verb names no value.
        {"ctrl_mass_spring_damper", "estimate the natural frequency of a 2 kg mass on a 50 N/m spring", "m=2.0 k=50.0",
         0},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_EQ(r.unread, c.unread) << c.question;
    }
}

TEST(ControlReading, KalmanValuesNamedByWhatTheyAre) {
    // A filter's values in an engineer's words: the sensor's variance is the
    // measurement noise, a new reading the new measurement, a random walk a
    // transition coefficient of 1, and the variance written right after an
    // estimate that estimate's own. A variance that names neither noise stays
    // unplaced, and a random walk says nothing of how the state is measured.
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        {"ctrl_kalman_scalar_step",
         "Last estimate 3 with variance 1, new reading 3.5, process variance 0.1, sensor variance 0.5, random walk. "
         "Updated estimate?",
         "x=3.0 P=1.0 a=1.0 q=0.1 r=0.5 z=3.5"},
        {"ctrl_kalman_scalar_step",
         "Random-walk temperature estimate, current estimate 20 with variance 4, process variance 0.02, sensor "
         "variance 0.4, the next reading is 21. Updated estimate?",
         "x=20.0 P=4.0 a=1.0 q=0.02 r=0.4 z=21.0"},
        {"ctrl_kalman_scalar_step",
         "My estimate is 1.5 with variance 0.3. Random walk model, q = 0.05, r = 0.2. What is the Kalman gain?",
         "x=1.5 P=0.3 a=1.0 q=0.05 r=0.2"},
        {"ctrl_kalman_scalar_steady",
         "Steady-state Kalman gain for a random-walk temperature estimate, process variance 0.02, sensor variance 0.4.",
         "a=1.0 q=0.02 r=0.4"},
        // Variances that name no noise go nowhere.
        {"ctrl_kalman_scalar_step",
         "Last estimate 3 with variance 1, new reading 3.5, variance 0.2 and variance 0.5, random walk. Updated "
         "estimate?",
         "x=3.0 P=1.0 a=1.0 z=3.5"},
        // A noise's variance after an estimate is not the estimate's.
        {"ctrl_kalman_scalar_step",
         "Kalman step: estimate 20, process noise variance 1, sensor noise variance 2, a = 1, new reading 23",
         "x=20.0 a=1.0 q=1.0 r=2.0 z=23.0"},
        // A walk that is not random sets no coefficient.
        {"ctrl_kalman_scalar_steady", "steady Kalman gain, c = 1, q = 1, r = 2, a walk in the park",
         "c=1.0 q=1.0 r=2.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(placed_text(read(c.key, c.question)), c.placed) << c.question;
}

TEST(ControlReading, LinearEquationsInTimeAreReadAsTheirTransferFunctions) {
    // A differential equation of the second order up (of the first order
    // for an output other than the state x), or a difference equation of
    // y, from one input: its transfer function, and through it
    // the parameters a capability takes (wn and zeta of the standard form,
    // m, c and k of an equation of motion).
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        {"ctrl_rise_time_second", "A galvanometer needle obeys θ'' + 2.4θ' + 16θ = 16u. Find the 10–90 % rise time.",
         "zeta=0.3 wn=4.0"},
        {"ctrl_step_response", "step response at t = 1 of the plant y'' + 3y' + 2y = 2u' + u",
         "num=[2.0,1.0] den=[1.0,3.0,2.0] t=1.0"},
        {"ctrl_mass_spring_damper", "A cart obeys 2x'' + 8x' + 50x = F. Find its natural frequency.",
         "m=2.0 c=8.0 k=50.0"},
        // A first-order equation of an output other than the state x, and
        // derivatives written as dy/dt, d2y/dt2 or d^2y/dt^2, with or
        // without the signals' "(t)".
        {"ctrl_first_order_step", "A tank obeys 5 dy/dt + y = 2u. Step response at t = 5 s?", "K=2.0 tau=5.0 t=5.0"},
        {"ctrl_first_order_specs", "The sensor satisfies 0.5y' + y = 3u: time constant?", "K=3.0 tau=0.5"},
        {"ctrl_dc_gain", "dy/dt = -2y + 4u: DC gain", "num=[4.0] den=[1.0,2.0]"},
        {"ctrl_bandwidth", "y'(t) + 3y(t) = 6u(t): bandwidth", "num=[6.0] den=[1.0,3.0]"},
        {"ctrl_poles_zeros", "d2y/dt2 + 3 dy/dt + 2y = 2u: poles", "num=[2.0] den=[1.0,3.0,2.0]"},
        {"ctrl_second_order_params", "d^2y/dt^2 + 4 dy/dt + 4y = 4u: damping ratio", "den=[1.0,4.0,4.0] K=4.0"},
        // Samples: the lowest shift is z^0, so u[k] gives a numerator z.
        {"ctrl_discrete_dc_gain", "DC gain of y[k] = 0.5y[k-1] + u[k]", "num=[1.0,0.0] den=[1.0,-0.5]"},
        {"ctrl_discrete_step", "y[k] - 1.2y[k-1] + 0.35y[k-2] = 0.1u[k-1] + 0.05u[k-2]: find y[3] of the step response",
         "numz=[0.1,0.05] denz=[1.0,-1.2,0.35] k=3.0"},
        // "from k = 0" is where the step starts; y[5] is the sample asked.
        {"ctrl_discrete_step",
         "The difference equation y[k] = 0.75y[k-1] + 0.25u[k-1] is driven by a unit step from k = 0. Compute y[5].",
         "numz=[0.25] denz=[1.0,-0.75] k=5.0 A=1.0"},
        // So is "at k = 0" in the clause of the step; in a clause of its
        // own it is the sample asked.
        {"ctrl_discrete_step",
         "A sampled temperature model is G(z) = 0.09/(z - 0.91). A unit step goes in at k = 0; what does the "
         "output read at sample 10?",
         "numz=[0.09] denz=[1.0,-0.91] k=10 A=1.0"},
        {"ctrl_discrete_step", "G(z) = 0.09/(z - 0.91), unit step: output at k = 0?",
         "numz=[0.09] denz=[1.0,-0.91] k=0.0 A=1.0"},
    };
    for (const auto& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_TRUE(r.needs.empty() && r.unread == 0 && r.doubts.empty())
            << c.question << ": " << joined(r.doubts) << " needs " << joined(r.needs) << " unread " << r.unread;
    }
    // Where the equation is no such transfer function, nothing is read
    // from it: a first-order equation of x (a state equation) or one for a
    // capability of a second-order system, two inputs, state
    // equations of x, several states, and a step that starts late.
    struct Refused {
        const char* key;
        const char* question;
        const char* placed;
        const char* doubt;
    } refused[] = {
        {"ctrl_peak_time", "peak time of x' + 2x = 2u", "", ""},
        {"ctrl_peak_time", "peak time of y' + 2y = 2u", "", ""},
        {"ctrl_peak_time", "peak time of dy/dt + 2y = 2u", "", ""},
        {"ctrl_peak_time", "peak time of y'' + 4y' + 8y = 8u + 3w", "", ""},
        {"ctrl_dlqr", "discrete LQR for x[k+1] = 1.2 x[k] + 0.5 u[k], A = [[1.2]], B = [0.5], Q = [[1]], R = 1",
         "A=[[1.2]] B=[0.5] Q=[[1]] R=1.0", ""},
        {"ctrl_ss_dc_gain", "A plant obeys x1' = x2, x2' = -4x1 - 2x2 + 3u, with the output y = x1 + x2: DC gain",
         "A=[[0.0,1.0],[-4.0,-2.0]] B=[0.0,3.0] C=[1.0,1.0]", ""},
        {"ctrl_discrete_step", "y[k] = 0.75y[k-1] + 0.25u[k-1] is driven by a unit step from k = 2. Compute y[5].",
         "numz=[0.25] denz=[1.0,-0.75] k=5.0 A=1.0", "the input starts at k = 2, which this capability does not take"},
    };
    for (const auto& c : refused) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_EQ(joined(r.doubts).find(c.doubt), 0u) << c.question << ": " << joined(r.doubts);
    }
    EXPECT_EQ(read("ctrl_peak_time", "peak time of x' + 2x = 2u").needs, (std::vector<std::string>{"zeta", "wn"}));
}

TEST(ControlReading, AStandardFormOrAPolePairGivesTheParametersACapabilityTakes) {
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        // A capability of zeta alone takes the damping of the standard form.
        {"ctrl_percent_overshoot", "percent overshoot of 16/(s^2 + 4s + 16)", "zeta=0.5"},
        {"ctrl_peak_time", "peak time of T(s) = 25/(s^2 + 4.2s + 25)", "zeta=0.42000000000000004 wn=5.0"},
        // Poles named at the start of a long sentence.
        {"ctrl_second_order_from_poles",
         "The dominant closed-loop poles of a disk-drive read-head positioner lie at s = -2.5 ± 4j. Find the peak "
         "time.",
         "sigma=2.5 wd=4.0"},
        {"ctrl_second_order_from_poles",
         "The poles of the lightly damped hydraulic actuator model sit at -1 ± 6j: settling time?", "sigma=1.0 wd=6.0"},
        // A question asked with "does" asks no quantity called "doe".
        {"ctrl_percent_overshoot", "The plant is 8/(s^2 + 2s + 8). How much does it overshoot?",
         "zeta=0.35355339059327373"},
        {"ctrl_peak_time", "When does the peak of 9/(s^2 + 3s + 9) come?", "zeta=0.5 wn=3.0"},
    };
    for (const auto& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_TRUE(r.needs.empty() && r.unread == 0 && r.doubts.empty())
            << c.question << ": " << joined(r.doubts) << " needs " << joined(r.needs) << " unread " << r.unread;
    }
    // A gain at s = 0 other than 1 has no standard form, and a zero named
    // before the pair makes it no pole.
    const kz::Reading gained = read("ctrl_percent_overshoot", "percent overshoot of 10/(s^2 + 4s + 16)");
    EXPECT_EQ(gained.needs, (std::vector<std::string>{"zeta"}));
    EXPECT_EQ(joined(gained.doubts),
              "the second-order function is not in the standard form wn^2/(s^2 + 2 zeta wn s + wn^2)");
    const kz::Reading zeros =
        read("ctrl_second_order_from_poles",
             "The zeros of the loop lie at -1 ± 2j and the test point is s = -3 ± 4j. Peak time?");
    EXPECT_EQ(placed_text(zeros), "");
    EXPECT_EQ(zeros.unread, 2u);
}

TEST(ControlReading, APercentThatNamesAnInputsVariantIsNoValue) {
    // "a 2 % settling time of 2.5 s": the input's meaning writes "2 %
    // settling time", so the 2 % names the time and 2.5 s is its value; a
    // percent before any other word stays a value.
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"A quadrotor altitude loop must have OS = 10 % and a 2 % settling time of 2.5 s. Find the natural frequency.",
         "OS=0.1 Ts=2.5"},
        {"desired poles for 15 % overshoot and a 2 % settling time of 1.5 s", "OS=0.15 Ts=1.5"},
        {"desired poles for 2 % overshoot and a settling time of 1.5 s", "OS=0.02 Ts=1.5"},
    };
    for (const auto& c : cases) {
        const kz::Reading r = read("ctrl_specs_to_poles", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_TRUE(r.needs.empty() && r.unread == 0 && r.doubts.empty())
            << c.question << ": " << joined(r.doubts) << " needs " << joined(r.needs) << " unread " << r.unread;
    }
}

}  // namespace

namespace {

bool doubts_time(const kz::Reading& r) {
    for (const std::string& d : r.doubts)
        if (d.find("discrete time") != std::string::npos || d.find("continuous time") != std::string::npos) return true;
    return false;
}

TEST(ControlReading, AQuestionInOneTimeIsNoReadingOfACapabilityInTheOther) {
    struct Case {
        const char* key;
        const char* question;
        bool doubted;
    } cases[] = {
        // Discrete writing against a continuous capability.
        {"ctrl_kalman_bucy", "x(k+1) = 0.9 x(k) + w, var w = 1; z = x + v, var v = 2. steady-state Kalman gain?", true},
        {"ctrl_lyapunov", "Lyapunov equation for the sampled system with A = [0.5 0; 0 0.2], Q = I", true},
        {"ctrl_lqr", "x[k+1] = [1 1; 0 1] x[k] + [0; 1] u[k], Q = I, R = 1: LQR gain", true},
        {"ctrl_lqr", "discrete LQR gain for A = [1 1; 0 1], B = [0 1], Q = I, R = 1", true},
        // Continuous writing against a discrete capability.
        {"ctrl_dlqr", "x' = [0 1; 0 0] x + [0; 1] u, Q = I, R = 1: LQR gain", true},
        {"ctrl_discrete_lyapunov", "continuous-time Lyapunov equation: A = [-1 0; 0 -2], Q = I", true},
        {"ctrl_discrete_kalman_gain", "dx/dt = -x + w, y = x + v, Q = 1, R = 1: Kalman gain", true},
        // The same time, or a question or a name that says both.
        {"ctrl_dlqr", "x[k+1] = [1 1; 0 1] x[k] + [0; 1] u[k], Q = I, R = 1: LQR gain", false},
        {"ctrl_kalman_bucy", "xdot = -x + w, y = x + v, W = 2, V = 1: Kalman-Bucy gain", false},
        {"ctrl_lqr", "continuous LQR gain: A = [0 1; 0 0], B = [0 1], Q = I, R = 1", false},
        {"ctrl_lqr", "LQR gain for A = [0 1; 0 0], B = [0 1], Q = I, R = 1", false},
        {"ctrl_z_to_s_pole", "continuous equivalent of the discrete pole z = 0.5 with T = 0.1", false},
        {"ctrl_lyapunov", "continuous plant, discrete controller: Lyapunov equation A = [-1 0; 0 -2], Q = I", false},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(doubts_time(r), c.doubted) << c.key << ": " << c.question << " | " << joined(r.doubts);
    }
}

// An update by a measurement alone is the step whose prediction keeps the
// estimate (a = 1) and adds no process noise (q = 0); a question that
// gives a or q, or speaks of the prediction or the process noise, is a
// whole step and gives them itself.
TEST(ControlReading, AMeasurementUpdateAloneHasNoPrediction) {
    struct Case {
        const char* question;
        const char* placed;
    } cases[] = {
        {"Kalman update step: x = 2, P = 4, z = 3, r = 1. Updated estimate?", "x=2.0 P=4.0 a=1.0 q=0.0 r=1.0 z=3.0"},
        {"measurement update of the Kalman filter with x = 2, P = 4, z = 3, r = 1",
         "x=2.0 P=4.0 a=1.0 q=0.0 r=1.0 z=3.0"},
        {"prior estimate 2 with variance 4, measurement 3 with noise variance 1: updated estimate?",
         "x=2.0 P=4.0 a=1.0 q=0.0 r=1.0"},
        {"a priori estimate x = 2, P = 4, z = 3, r = 1: posterior estimate?", "x=2.0 P=4.0 a=1.0 q=0.0 r=1.0 z=3.0"},
        // A whole step.
        {"Kalman step: x = 2, P = 4, z = 3, r = 1. Updated estimate?", "x=2.0 P=4.0 r=1.0 z=3.0"},
        {"prior estimate x = 2, P = 4, a = 0.9, z = 3, r = 1: updated estimate?", "x=2.0 P=4.0 a=0.9 r=1.0 z=3.0"},
        {"update step with x = 2, P = 4, q = 0.1, z = 3, r = 1", "x=2.0 P=4.0 q=0.1 r=1.0 z=3.0"},
        {"predict and update: prior estimate x = 2, P = 4, z = 3, r = 1", "x=2.0 P=4.0 r=1.0 z=3.0"},
        {"prior estimate x = 2, P = 4, process noise 0.1, z = 3, r = 1: update?", "x=2.0 P=4.0 q=0.1 r=1.0 z=3.0"},
        // The estimate a reading corrects, asked with no prediction said.
        {"My estimate is 10 m with variance 4. The GPS (noise variance 9) now reads 14 m. What's my new estimate?",
         "x=10.0 P=4.0 a=1.0 q=0.0 r=9.0 z=14.0"},
        {"Estimate 5, variance 1. A measurement of 7 arrives with noise variance 3. New estimate?",
         "x=5.0 P=1.0 a=1.0 q=0.0 r=3.0 z=7.0"},
        {"The estimate is 3 with error variance 2. The sensor reports 6 with noise variance 1. What is the predicted "
         "estimate?",
         "x=3.0 P=2.0 r=1.0 z=6.0"},
        {"One Kalman filter step: estimate 3 with variance 2, the sensor reads 5 with noise variance 2. New estimate?",
         "x=3.0 P=2.0 r=2.0 z=5.0"},
        {"The estimate is 3 with error variance 2. What is the new estimate?", "x=3.0 P=2.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read("ctrl_kalman_scalar_step", c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
    }
}

TEST(ControlReading, TheVarianceOfANoiseLetterGoesToTheInputOfThatNoise) {
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        {"ctrl_kalman_scalar_steady", "steady Kalman gain: a = 0.95, c = 1, var w = 0.1, var v = 1",
         "a=0.95 c=1.0 q=0.1 r=1.0"},
        {"ctrl_kalman_scalar_steady", "x(k+1) = 0.9 x(k) + w, var w = 1, z = x + v, var v = 2: steady Kalman gain",
         "a=0.9 c=1.0 q=1.0 r=2.0"},
        {"ctrl_kalman_scalar_step", "var(w) = 0.5, var(v) = 2, x = 1, P = 1, a = 1, z = 3: Kalman step",
         "x=1.0 P=1.0 a=1.0 q=0.5 r=2.0 z=3.0"},
        // A ";" that ends a clause after the value makes no matrix of it.
        {"ctrl_kalman_scalar_step",
         "x(k+1) = x(k) + w, var w = 0.2; z = x + v, var v = 1. Last estimate 3 with variance 1, new reading 3.5. "
         "Updated estimate?",
         "x=3.0 P=1.0 a=1.0 q=0.2 r=1.0 z=3.5"},
        {"ctrl_kalman_scalar_step", "Kalman step: x = 1; P = 1; a = 1; q = 0.5; r = 2; z = 3",
         "x=1.0 P=1.0 a=1.0 q=0.5 r=2.0 z=3.0"},
        {"ctrl_kalman_bucy", "xdot = -x + w, y = x + v, the variance of w is 4 and var v = 1: Kalman-Bucy gain",
         "A=[[-1.0]] C=[1.0] W=[[4.0]] V=1.0"},
        // A scalar is no covariance of a second-order system, and a
        // capability without noise inputs takes no noise variance.
        {"ctrl_kalman_bucy", "x' = [0 1; 0 0] x + w, y = [1 0] x + v, var w = 1, V = 1: Kalman-Bucy gain",
         "A=[[0.0,1.0],[0.0,0.0]] C=[1.0,0.0] V=1.0"},
        {"ctrl_scalar_lqr", "xdot = x + u, var w = 2, q = 1, r = 1: LQR gain", "a=1.0 b=1.0 q=1.0 r=1.0"},
        // A noise covariance named by its symbol is of order 1 beside a
        // first-order differential equation as it is beside a difference
        // equation; a weight there stays a weight of the scalar capability.
        {"ctrl_kalman_bucy", "continuous Kalman filter: xdot = -x + w, y = x + v, W = 3, V = 1. Find L",
         "A=[[-1.0]] C=[1.0] W=[[3.0]] V=1.0"},
        {"ctrl_kalman_bucy", "Kalman-Bucy gain for dx/dt = -2x + w, y = 0.5x + v with W = 0.2 and V = 1",
         "A=[[-2.0]] C=[0.5] W=[[0.2]] V=1.0"},
        {"ctrl_kalman_bucy", "Kalman-Bucy gain for A = [0 1; 0 0], C = [1 0], W = 3, V = 1",
         "A=[[0.0,1.0],[0.0,0.0]] C=[1.0,0.0] V=1.0"},
        {"ctrl_lqr", "LQR gain for xdot = -x + u, Q = 1, R = 1", "A=[[-1.0]] B=[1.0] R=1.0"},
        {"ctrl_discrete_kalman_gain", "steady Kalman gain for x[k+1] = 0.8 x[k] + w, y = x + v, Q = 3, R = 1",
         "A=[[0.8]] C=[1.0] Q=[[3.0]] R=1.0"},
        // A transition coefficient carries a sample to the next: the rate of
        // a differential equation is none.
        {"ctrl_kalman_scalar_steady", "steady Kalman gain for dx/dt = -2x + w, y = x + v, q = 3, r = 1", "q=3.0 r=1.0"},
        {"ctrl_kalman_scalar_step", "Kalman step for xdot = -x + w: x = 1, P = 1, q = 0.1, r = 1, z = 2",
         "x=1.0 P=1.0 q=0.1 r=1.0 z=2.0"},
        {"ctrl_kalman_scalar_steady", "steady Kalman gain for x[k+1] = 0.8 x[k] + w, y = x + v, q = 3, r = 1",
         "a=0.8 c=1.0 q=3.0 r=1.0"},
    };
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.key << ": " << c.question;
    }
}

}  // namespace

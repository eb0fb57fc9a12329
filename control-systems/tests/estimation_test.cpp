// The discrete Riccati, Kalman filter and Lyapunov procedures end to end: a
// JSON capability request through the engine's runner, the control model's
// dispatcher, the compute function and its checked call. Values that are
// not round numbers were confirmed with a 60-digit solution of the same
// equations.
#include <string>

#include "procedure_requests.h"

namespace {

using ctrl_test::Case;
using ctrl_test::check;

TEST(DiscreteLqr, GainsSolutionsAndPoles) {
    const Case cases[] = {
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[1, 1], [0, 1]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "SOLVED",
         R"(K=[0.422082440385,1.2439288539] P=[[2.94712296671,2.36920540709],[2.36920540709,4.613134261]] )"
         R"(poles=[{"re":0.378035573048,"im":-0.187730370457},{"re":0.378035573048,"im":0.187730370457}])"},
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[0.5, 0], [0, 0.8]], "B": [1, 1], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "SOLVED",
         "K=[0.142441813061,0.33693723649] P=[[1.24129941786,-0.272125618133],[-0.272125618133,1.7049507782]] "
         "poles=[0.184973494743,0.635647455706]"},
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[1]], "B": [1], "Q": [[1]], "R": 1}})", "SOLVED",
         "K=[0.61803398875] P=[[1.61803398875]] poles=[0.38196601125]"},
        // The deadbeat start is already optimal: the first pass changes
        // nothing and the second one ends the iteration.
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[0]], "B": [1], "Q": [[2]], "R": 1}})", "SOLVED",
         "K=[0.0] P=[[2.0]] poles=[0.0]"},
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[1, 0], [0, 2]], "B": [1, 0], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "INVALID_INPUT", "Discrete-time LQR gain (discrete Riccati equation): (A, B) must be controllable."},
        // The weight is refused before the pair is looked at.
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[1, 0], [0, 2]], "B": [1, 0], "Q": [[1, 0], [0, 0]], "R": 1}})",
         "INVALID_INPUT", "Discrete-time LQR gain (discrete Riccati equation): Q must be positive definite."},
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[1, 1], [0, 1]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 0}})",
         "INVALID_INPUT", "Discrete-time LQR gain (discrete Riccati equation): R must be positive."},
        // A barely controllable pair: the deadbeat gain is about 1e6, whose
        // first Lyapunov system is numerically singular; the doubling start
        // lies near the optimum. B^T P cancels six digits, which the gain
        // keeps by forming it from P before P is rounded.
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[1, 0], [0, 1.000001]], "B": [1, 1], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "SOLVED",
         "K=[-0.517637723088,1.24969016041] P=[[2414215.78215,-2414217.714],[-2414217.714,2414222.37791]] "
         "poles=[0.267949269781,0.999999292894]"},
        // K = 1e200 fits, but P is about 1e400.
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[1e200]], "B": [1], "Q": [[1]], "R": 1}})", "INVALID_INPUT",
         "Discrete-time LQR gain (discrete Riccati equation): the result is beyond the floating-point range for these "
         "inputs."},
        {R"({"key": "ctrl_dlqr", "inputs": {"B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1}})", "NEEDS_INPUT",
         "ctrl_dlqr needs A (discrete state matrix (n x n)). Example: solve('ctrl_dlqr', A=[[1, 1], [0, 1]], B=[0, 1], "
         "Q=[[1, 0], [0, 1]], R=1)."},
    };
    for (const Case& c : cases) check(c);
}

// Ill-conditioned problems whose passes never meet the stop rule: the gain
// jitters from pass to pass at the noise level of the float Lyapunov solves.
// Without the refinement after the last pass the 4 x 4 gain came out as
// [85.3453909053, -113.846428295, -138.142234293, -219.965791827] (wrong from
// the third digit) and the 2 x 2 solution's first entry as 96116511.4786.
// The poles come from the closed-loop polynomial formed exactly; formed in
// floats it had put the 4 x 4 loop's slowest pole at -0.0326228754774
// (-0.0326228672172 from 60 digits).
TEST(DiscreteLqr, PassesThatReachTheLimitAreRefined) {
    const Case cases[] = {
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[100, 1], [0, 50]], "B": [1, 1], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "SOLVED",
         "K=[196.019629253,-46.049620333] P=[[96116514.7237,-47087290.7432],[-47087290.7432,23070470.9831]] "
         "poles=[0.00999900000975,0.0199920799358]"},
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[-0.598, 1.869, -0.931, -0.298], [-0.325, -0.445, -1.074, 0.257],
            [1.265, 0.733, -1.09, -1.351], [0.14, -0.83, -0.74, -1.973]], "B": [1.95, 0.917, -0.974, 0.908],
            "Q": [[8.064, 1.31, -2.026, 6.256], [1.31, 0.591, 1.114, 1.994], [-2.026, 1.114, 9.334, 3.141],
            [6.256, 1.994, 3.141, 8.64]], "R": 1.571}})",
         "SOLVED",
         "K=[85.1920509055,-113.64089059,-137.895778559,-219.572264973] "
         "P=[[4149240.50276,-5486029.13898,-6661096.71114,-10631957.9211],"
         "[-5486029.13898,7253660.47173,8807153.34684,14057430.1911],"
         "[-6661096.71114,8807153.34684,10693634.6676,17068306.5392],"
         "[-10631957.9211,14057430.1911,17068306.5392,27243345.0379]] "
         R"(poles=[-0.38996029383,{"re":-0.269045577433,"im":-0.518024348847},)"
         R"({"re":-0.269045577433,"im":0.518024348847},-0.032622867219])"},
    };
    for (const Case& c : cases) check(c);
}

TEST(KalmanBucy, GainsAndRefusalOrder) {
    const Case cases[] = {
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[0, 1], [0, 0]], "C": [1, 0], "W": [[1, 0], [0, 1]], "V": 1}})",
         "SOLVED",
         R"(L=[1.73205080757,1.0] P=[[1.73205080757,1.0],[1.0,1.73205080757]] )"
         R"(poles=[{"re":-0.866025403784,"im":-0.5},{"re":-0.866025403784,"im":0.5}])"},
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[-1]], "C": [1], "W": [[3]], "V": 1}})", "SOLVED",
         "L=[1.0] P=[[1.0]] poles=[-2.0]"},
        // An unstable but observable model has a stable estimator.
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[1]], "C": [1], "W": [[1]], "V": 1}})", "SOLVED",
         "L=[2.41421356237] P=[[2.41421356237]] poles=[-1.41421356237]"},
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[0, 1], [0, 0]], "C": [0, 1], "W": [[1, 0], [0, 1]], "V": 1}})",
         "INVALID_INPUT", "Steady-state Kalman-Bucy filter gain: (A, C) must be observable."},
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[0, 1], [0, 0]], "C": [1, 0], "W": [[1, 2], [2, 1]], "V": 1}})",
         "INVALID_INPUT", "Steady-state Kalman-Bucy filter gain: W must be positive definite."},
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[0, 1], [0, 0]], "C": [1, 0], "W": [[1, 0], [1, 1]], "V": 1}})",
         "INVALID_INPUT", "Steady-state Kalman-Bucy filter gain: W must be symmetric."},
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[0, 1], [0, 0]], "C": [1, 0],
            "W": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "V": 1}})",
         "INVALID_INPUT", "Steady-state Kalman-Bucy filter gain: W must be n x n."},
        // W before V, and V before observability.
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[0, 1], [0, 0]], "C": [1, 0], "W": [[1, 2], [2, 1]], "V": 0}})",
         "INVALID_INPUT", "Steady-state Kalman-Bucy filter gain: W must be positive definite."},
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[0, 1], [0, 0]], "C": [0, 1], "W": [[1, 0], [0, 1]], "V": 0}})",
         "INVALID_INPUT", "Steady-state Kalman-Bucy filter gain: V must be positive."},
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"C": [1, 0], "W": [[1, 0], [0, 1]], "V": 1}})", "NEEDS_INPUT",
         "ctrl_kalman_bucy needs A (state matrix (n x n)). Example: solve('ctrl_kalman_bucy', A=[[0, 1], [0, 0]], "
         "C=[1, 0], W=[[1, 0], [0, 1]], V=1)."},
    };
    for (const Case& c : cases) check(c);
}

TEST(KalmanBucy, BadlyConditionedFilterReachesTheStabilisingSolution) {
    // The true covariance reaches 7e5 and every true estimator pole lies
    // left of -0.6. Rounding in the float Lyapunov solves used to carry the
    // passes to another solution of the Riccati equation, with an unstable
    // estimator; the gain and the covariance now agree with the 60-digit
    // solution to better than 1e-9.
    kz::Answer a = ctrl_test::ask(
        R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[-0.256, -0.982, 0.768, -1.153], [1.323, 0.578, -2.022, 0.784],
            [1.553, -0.791, 0.985, -1.798], [0.252, -1.661, 0.482, -1.788]], "C": [-2.633, 0.396, 2.288, -0.596],
            "W": [[2.18, 1.26, -2.22, 2.43], [1.26, 5.66, -3.56, 3.21], [-2.22, -3.56, 10.34, -4.14],
            [2.43, 3.21, -4.14, 6.31]], "V": 0.7}})");
    ASSERT_EQ(a.outcome, "SOLVED") << a.message;
    ASSERT_EQ(a.values.size(), 3u);
    const double want_l[] = {911.310031552, -1560.04649746, 1626.61514839, 1157.07521901};
    const auto& l = a.values[0].value.items();
    ASSERT_EQ(l.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(std::stod(l[i].number_text()), want_l[i], 1e-9 * 1626.6) << i;
    EXPECT_NEAR(std::stod(a.values[1].value.items()[2].items()[2].number_text()), 694494.027173, 1e-9 * 694494.0);
    // Every estimator pole in the open left half plane, the nearest at -0.612.
    const auto& poles = a.values[2].value.items();
    ASSERT_EQ(poles.size(), 4u);
    EXPECT_NEAR(std::stod(poles[3].number_text()), -0.6124653, 1e-6);
    for (const auto& p : poles) EXPECT_LT(std::stod(p.number_text()), 0.0);
}

TEST(DiscreteKalmanGain, BadlyObservedModeReachesTheStabilisingSolution) {
    // The true prior covariance is about 2.6e8 (a badly observed unstable
    // mode). From the deadbeat start, rounding carried the passes to an
    // indefinite solution with estimator poles of modulus 2.2; the doubling
    // start reaches the stabilising one. References: a 60-digit Newton
    // iteration. The gain, formed from the rounded covariance, cancels five
    // digits, so it is right to about 1e-11.
    kz::Answer a = ctrl_test::ask(
        R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"A": [[1.255, 3.623, -2.212], [0.656, -0.501, 1.599],
            [0.871, 2.851, 1.006]], "C": [-0.545, -0.539, 0.406], "Q": [[8.816, -1.855, 2.054], [-1.855, 3.371, 1.469],
            [2.054, 1.469, 3.699]], "R": 23.014}})");
    ASSERT_EQ(a.outcome, "SOLVED") << a.message;
    const double want_k[] = {330.591707917, -239.766146249, 127.897346428};
    const double want_p[3][3] = {{258608307.962, -188005308.034, 99088719.6276},
                                 {-188005308.034, 136681609.529, -72028573.5724},
                                 {99088719.6276, -72028573.5724, 37983030.2167}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(std::stod(a.values[0].value.items()[i].number_text()), want_k[i], 1e-10 * 330.6) << i;
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(std::stod(a.values[1].value.items()[i].items()[j].number_text()), want_p[i][j],
                        1e-11 * std::abs(want_p[i][j]))
                << i << ", " << j;
    }
}

TEST(DiscreteKalmanGain, GainsAndRefusals) {
    const Case cases[] = {
        {R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"A": [[1]], "C": [1], "Q": [[1]], "R": 1}})", "SOLVED",
         "K=[0.61803398875] P_prior=[[1.61803398875]]"},
        {R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"A": [[0]], "C": [1], "Q": [[1]], "R": 1}})", "SOLVED",
         "K=[0.5] P_prior=[[1.0]]"},
        // The dual of the discrete LQR example: the same Riccati solution
        // with its rows and columns in reverse order.
        {R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"A": [[1, 1], [0, 1]], "C": [1, 0], "Q": [[1, 0], [0, 1]],
            "R": 1}})",
         "SOLVED",
         "K=[0.821846413518,0.422082440385] P_prior=[[4.613134261,2.36920540709],[2.36920540709,2.94712296671]]"},
        {R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"A": [[1, 0], [0, 1]], "C": [1, 0], "Q": [[1, 0], [0, 1]],
            "R": 1}})",
         "INVALID_INPUT", "Steady-state discrete Kalman filter gain: (A, C) must be observable."},
        {R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"A": [[1]], "C": [1], "Q": [[0]], "R": 1}})",
         "INVALID_INPUT", "Steady-state discrete Kalman filter gain: Q must be positive definite."},
        {R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"A": [[1]], "C": [1], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "INVALID_INPUT", "Steady-state discrete Kalman filter gain: Q must be n x n."},
        {R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"A": [[1]], "C": [1, 2], "Q": [[1]], "R": 1}})",
         "INVALID_INPUT", "Steady-state discrete Kalman filter gain: C needs between 1 and 1 entries."},
        // The prior covariance is about 1e400.
        {R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"A": [[1e200]], "C": [1], "Q": [[1]], "R": 1}})",
         "INVALID_INPUT",
         "Steady-state discrete Kalman filter gain: the result is beyond the floating-point range for these inputs."},
        {R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"C": [1], "Q": [[1]], "R": 1}})", "NEEDS_INPUT",
         "ctrl_discrete_kalman_gain needs A (discrete state matrix (n x n)). Example: "
         "solve('ctrl_discrete_kalman_gain', A=[[1]], C=[1], Q=[[1]], R=1)."},
    };
    for (const Case& c : cases) check(c);
}

TEST(ContinuousLyapunov, ExactSolutionsAndStability) {
    const Case cases[] = {
        {R"({"key": "ctrl_lyapunov", "inputs": {"A": [[-1, 0], [0, -2]], "Q": [[2, 0], [0, 4]]}})", "SOLVED",
         "P=[[1.0,0.0],[0.0,1.0]] positive_definite=true"},
        {R"({"key": "ctrl_lyapunov", "inputs": {"A": [[0, 1], [-2, -3]], "Q": [[1, 0], [0, 1]]}})", "SOLVED",
         "P=[[1.25,0.25],[0.25,0.25]] positive_definite=true"},
        {R"({"key": "ctrl_lyapunov", "inputs": {"A": [[-3]], "Q": [[2]]}})", "SOLVED",
         "P=[[0.333333333333]] positive_definite=true"},
        // An indefinite Q is solved, not refused.
        {R"({"key": "ctrl_lyapunov", "inputs": {"A": [[-1, 0], [0, -1]], "Q": [[1, 0], [0, -1]]}})", "SOLVED",
         "P=[[0.5,0.0],[0.0,-0.5]] positive_definite=false"},
        // Eigenvalues -1e-13 +- 1000j: stable by the Routh test, although
        // the root clean-up puts their real parts on the axis.
        {R"({"key": "ctrl_lyapunov", "inputs": {"A": [[-1e-13, 1000], [-1000, -1e-13]], "Q": [[1, 0], [0, 1]]}})",
         "SOLVED", "P=[[5000000000000.0,0.0],[0.0,5000000000000.0]] positive_definite=true"},
        {R"({"key": "ctrl_lyapunov", "inputs": {"A": [[1e-13, 1000], [-1000, 1e-13]], "Q": [[1, 0], [0, 1]]}})",
         "INVALID_INPUT", "Continuous Lyapunov equation: A must be stable (every eigenvalue in the left half plane)."},
        {R"({"key": "ctrl_lyapunov", "inputs": {"A": [[1, 0], [0, -2]], "Q": [[1, 0], [0, 1]]}})", "INVALID_INPUT",
         "Continuous Lyapunov equation: A must be stable (every eigenvalue in the left half plane)."},
        {R"({"key": "ctrl_lyapunov", "inputs": {"A": [[0]], "Q": [[1]]}})", "INVALID_INPUT",
         "Continuous Lyapunov equation: A must be stable (every eigenvalue in the left half plane)."},
        // The exact P = 5e599 has no float; it used to come out as null.
        {R"({"key": "ctrl_lyapunov", "inputs": {"A": [[-1e-300]], "Q": [[1e300]]}})", "INVALID_INPUT",
         "Continuous Lyapunov equation: the result is beyond the floating-point range for these inputs."},
        // Symmetry is checked before stability.
        {R"({"key": "ctrl_lyapunov", "inputs": {"A": [[1, 0], [0, 2]], "Q": [[1, 2], [3, 4]]}})", "INVALID_INPUT",
         "Continuous Lyapunov equation: Q must be symmetric."},
        {R"({"key": "ctrl_lyapunov", "inputs": {"A": [[-1, 0], [0, -2]], "Q": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]}})",
         "INVALID_INPUT", "Continuous Lyapunov equation: Q must be n x n."},
        {R"({"key": "ctrl_lyapunov", "inputs": {"Q": [[2, 0], [0, 4]]}})", "NEEDS_INPUT",
         "ctrl_lyapunov needs A (state matrix (stable, n x n)). Example: solve('ctrl_lyapunov', A=[[-1, 0], [0, -2]], "
         "Q=[[2, 0], [0, 4]])."},
    };
    for (const Case& c : cases) check(c);
}

TEST(DiscreteLyapunov, ExactSolutionsAndStability) {
    const Case cases[] = {
        {R"({"key": "ctrl_discrete_lyapunov", "inputs": {"A": [[0.5, 0], [0, 0.5]], "Q": [[3, 0], [0, 3]]}})", "SOLVED",
         "P=[[4.0,0.0],[0.0,4.0]] positive_definite=true"},
        // A^T P A - P + Q = 0, not its transpose, which would give
        // [[2, 0], [0, 1]].
        {R"({"key": "ctrl_discrete_lyapunov", "inputs": {"A": [[0, 1], [0, 0]], "Q": [[1, 0], [0, 1]]}})", "SOLVED",
         "P=[[1.0,0.0],[0.0,2.0]] positive_definite=true"},
        {R"({"key": "ctrl_discrete_lyapunov", "inputs": {"A": [[0.5, 1], [0, 0.25]], "Q": [[1, 0], [0, 1]]}})",
         "SOLVED", "P=[[1.33333333333,0.761904761905],[0.761904761905,2.89523809524]] positive_definite=true"},
        {R"({"key": "ctrl_discrete_lyapunov", "inputs": {"A": [[0.5, 0], [0, 0.5]], "Q": [[1, 0], [0, -1]]}})",
         "SOLVED", "P=[[1.33333333333,0.0],[0.0,-1.33333333333]] positive_definite=false"},
        {R"({"key": "ctrl_discrete_lyapunov", "inputs": {"A": [[0.5]], "Q": [[1e308]]}})", "SOLVED",
         "P=[[1.33333333333e308]] positive_definite=true"},
        {R"({"key": "ctrl_discrete_lyapunov", "inputs": {"A": [[2, 0], [0, 0.5]], "Q": [[1, 0], [0, 1]]}})",
         "INVALID_INPUT", "Discrete Lyapunov equation: A must be stable (every eigenvalue inside the unit circle)."},
        {R"({"key": "ctrl_discrete_lyapunov", "inputs": {"A": [[1]], "Q": [[1]]}})", "INVALID_INPUT",
         "Discrete Lyapunov equation: A must be stable (every eigenvalue inside the unit circle)."},
        {R"({"key": "ctrl_discrete_lyapunov", "inputs": {"A": [[0.5]], "Q": [[1.5e308]]}})", "INVALID_INPUT",
         "Discrete Lyapunov equation: the result is beyond the floating-point range for these inputs."},
        {R"({"key": "ctrl_discrete_lyapunov", "inputs": {"A": [[2, 0], [0, 0.5]], "Q": [[1, 2], [3, 4]]}})",
         "INVALID_INPUT", "Discrete Lyapunov equation: Q must be symmetric."},
        {R"({"key": "ctrl_discrete_lyapunov", "inputs": {"A": [[0.5, 0], [0, 0.5]],
            "Q": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]}})",
         "INVALID_INPUT", "Discrete Lyapunov equation: Q must be n x n."},
        {R"({"key": "ctrl_discrete_lyapunov", "inputs": {"Q": [[3, 0], [0, 3]]}})", "NEEDS_INPUT",
         "ctrl_discrete_lyapunov needs A (discrete state matrix (eigenvalues inside the unit circle)). Example: "
         "solve('ctrl_discrete_lyapunov', A=[[0.5, 0], [0, 0.5]], Q=[[3, 0], [0, 3]])."},
    };
    for (const Case& c : cases) check(c);
}

TEST(ScalarKalmanStep, PredictAndUpdate) {
    const Case cases[] = {
        {R"({"key": "ctrl_kalman_scalar_step", "inputs": {"x": 0, "P": 1, "a": 1, "q": 1, "r": 2, "z": 4}})", "SOLVED",
         "x_pred=0.0 P_pred=2.0 gain=0.5 x_post=2.0 P_post=1.0"},
        {R"({"key": "ctrl_kalman_scalar_step", "inputs": {"x": 1, "P": 0.5, "a": 2, "q": 0, "r": 2, "z": 5}})",
         "SOLVED", "x_pred=2.0 P_pred=2.0 gain=0.5 x_post=3.5 P_post=1.0"},
        // A gain within 1e-10 of 1: 1 - gain and x_pred + gain (z - x_pred)
        // used to give P_post = 1.00000008284 and x_post = 5.0.
        {R"({"key": "ctrl_kalman_scalar_step", "inputs": {"x": 1e10, "P": 1, "a": 1, "q": 1e10, "r": 1, "z": 4}})",
         "SOLVED",
         "x_pred=10000000000.0 P_pred=10000000001.0 gain=0.9999999999 x_post=4.9999999994 P_post=0.9999999999"},
        // A gain that rounds to 1: P_post used to be 0.0.
        {R"({"key": "ctrl_kalman_scalar_step", "inputs": {"x": 0, "P": 1, "a": 1e10, "q": 0, "r": 1, "z": 4}})",
         "SOLVED", "x_pred=0.0 P_pred=1e20 gain=1.0 x_post=4.0 P_post=1.0"},
        // a a = 1e400 overflows although a a P = 1e100 does not; this used
        // to end as an internal error.
        {R"({"key": "ctrl_kalman_scalar_step", "inputs": {"x": 3, "P": 1e-300, "a": 1e200, "q": 0, "r": 1e100,
            "z": 4}})",
         "SOLVED", "x_pred=3e200 P_pred=1e100 gain=0.5 x_post=1.5e200 P_post=5e99"},
        {R"({"key": "ctrl_kalman_scalar_step", "inputs": {"x": 0, "P": 1, "a": 1e200, "q": 0, "r": 1, "z": 4}})",
         "INVALID_INPUT",
         "One step of a scalar Kalman filter: the result is beyond the floating-point range for these inputs."},
        {R"({"key": "ctrl_kalman_scalar_step", "inputs": {"x": 0, "P": 1, "a": 1, "q": 1, "r": 0, "z": 4}})",
         "INVALID_INPUT", "One step of a scalar Kalman filter: r must be positive."},
        {R"({"key": "ctrl_kalman_scalar_step", "inputs": {"x": 0, "P": 0, "a": 3, "q": 0, "r": 2, "z": 4}})",
         "INVALID_INPUT", "One step of a scalar Kalman filter: the predicted variance is zero."},
        {R"({"key": "ctrl_kalman_scalar_step", "inputs": {"x": 0, "P": 1, "a": 0, "q": 0, "r": 2, "z": 4}})",
         "INVALID_INPUT", "One step of a scalar Kalman filter: the predicted variance is zero."},
        {R"({"key": "ctrl_kalman_scalar_step", "inputs": {"x": 0, "P": -1, "a": 1, "q": 1, "r": 2, "z": 4}})",
         "INVALID_INPUT", "One step of a scalar Kalman filter: P must be zero or positive."},
        {R"({"key": "ctrl_kalman_scalar_step", "inputs": {"P": 1, "a": 1, "q": 1, "r": 2, "z": 4}})", "NEEDS_INPUT",
         "ctrl_kalman_scalar_step needs x (previous estimate). Example: solve('ctrl_kalman_scalar_step', x=0, P=1, "
         "a=1, "
         "q=1, r=2, z=4)."},
    };
    for (const Case& c : cases) check(c);
}

TEST(ScalarKalmanSteady, PositiveRootGainAndPosterior) {
    const Case cases[] = {
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 1, "c": 1, "q": 1, "r": 1}})", "SOLVED",
         "P_prior=1.61803398875 gain=0.61803398875 P_post=0.61803398875"},
        // The linear coefficient is exactly 0 here, positive (0.65) in the
        // next case: both forms of the root.
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 0, "c": 1, "q": 2, "r": 2}})", "SOLVED",
         "P_prior=2.0 gain=0.5 P_post=1.0"},
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 0.5, "c": 1, "q": 0.1, "r": 1}})", "SOLVED",
         "P_prior=0.12845892868 gain=0.113835714722 P_post=0.113835714722"},
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 2, "c": 1, "q": 1, "r": 1}})", "SOLVED",
         "P_prior=4.2360679775 gain=0.809016994375 P_post=0.809016994375"},
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 1, "c": -1, "q": 1, "r": 1}})", "SOLVED",
         "P_prior=1.61803398875 gain=-0.61803398875 P_post=0.61803398875"},
        // 1 - gain c with a gain of 0.9999999999 used to give
        // P_post = 1.00000008274.
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 0, "c": 1, "q": 1e10, "r": 1}})", "SOLVED",
         "P_prior=10000000000.0 gain=0.9999999999 P_post=0.9999999999"},
        // r - a^2 r for a close to 1 used to give P_prior = 4.98756225247e-12.
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 0.999999999, "c": 1, "q": 1e-20, "r": 1}})", "SOLVED",
         "P_prior=4.98756225495e-12 gain=4.98756225493e-12 P_post=4.98756225493e-12"},
        // Squares that underflow: every value used to be 0.0.
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 0, "c": 1, "q": 1e-300, "r": 1e-300}})", "SOLVED",
         "P_prior=1e-300 gain=0.5 P_post=5e-301"},
        // 2 c c underflows to zero; this used to end as an internal error.
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 1, "c": 1e-170, "q": 1, "r": 1}})", "SOLVED",
         "P_prior=1e170 gain=1.0 P_post=1e170"},
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 2, "c": 1e-170, "q": 1, "r": 1}})", "INVALID_INPUT",
         "Steady-state gain of a scalar Kalman filter: the result is beyond the floating-point range for these "
         "inputs."},
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 1, "c": 0, "q": 1, "r": 1}})", "INVALID_INPUT",
         "Steady-state gain of a scalar Kalman filter: c must not be zero."},
        // Every input is validated before c is tested.
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"a": 1, "c": 0, "q": 0, "r": 1}})", "INVALID_INPUT",
         "Steady-state gain of a scalar Kalman filter: q must be positive."},
        {R"({"key": "ctrl_kalman_scalar_steady", "inputs": {"c": 1, "q": 1, "r": 1}})", "NEEDS_INPUT",
         "ctrl_kalman_scalar_steady needs a (state transition coefficient). Example: "
         "solve('ctrl_kalman_scalar_steady', a=1, c=1, q=1, r=1)."},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace

// The state-space conversions and the continuous regulators end to end: a
// JSON capability request through the engine's runner, the control model's
// dispatcher, the compute function and its checked call.
#include <cmath>
#include <string>
#include <vector>

#include "ctrl/procedures.h"
#include "kz/json.h"
#include "procedure_requests.h"

namespace {

using ctrl_test::ask;
using ctrl_test::Case;
using ctrl_test::check;

TEST(TfToSs, CanonicalRealisations) {
    const Case cases[] = {
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [1], "den": [1, 3, 2]}})", "SOLVED",
         "A=[[-3.0,-2.0],[1.0,0.0]] B=[1.0,0.0] C=[0.0,1.0] D=0.0"},
        // Non-monic and proper: normalised to den [1, 3, 2], num [1, 0.5, 2].
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [2, 1, 4], "den": [2, 6, 4]}})", "SOLVED",
         "A=[[-3.0,-2.0],[1.0,0.0]] B=[1.0,0.0] C=[-2.5,0.0] D=1.0"},
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [1, 0], "den": [1, 3]}})", "SOLVED",
         "A=[[-3.0]] B=[1.0] C=[-3.0] D=1.0"},
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [3, 0, 0, 1], "den": [2, 4, 0, 8]}})", "SOLVED",
         "A=[[-2.0,0.0,-4.0],[1.0,0.0,0.0],[0.0,1.0,0.0]] B=[1.0,0.0,0.0] C=[-3.0,0.0,-5.5] D=1.5"},
        // Leading zeros are removed first.
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [0, 1], "den": [0, 1, 3, 2]}})", "SOLVED",
         "A=[[-3.0,-2.0],[1.0,0.0]] B=[1.0,0.0] C=[0.0,1.0] D=0.0"},
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [1, 2, 3], "den": [1, 1]}})", "INVALID_INPUT",
         "Controllable canonical form of a transfer function: the transfer function must be proper (numerator "
         "degree at most the denominator's)."},
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [1], "den": [0, 5]}})", "INVALID_INPUT",
         "Controllable canonical form of a transfer function: the denominator needs degree 1 or more."},
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [0, 0], "den": [1, 3, 2]}})", "INVALID_INPUT",
         "Controllable canonical form of a transfer function: the numerator must not be zero."},
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [1], "den": [0, 0]}})", "INVALID_INPUT",
         "Controllable canonical form of a transfer function: the denominator must not be zero."},
        // Ten coefficients pass the pack's bound but not the procedure's.
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "den": [1, 3, 2]}})",
         "INVALID_INPUT", "Controllable canonical form of a transfer function: num needs between 1 and 9 entries."},
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [1], "den": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}})", "INVALID_INPUT",
         "Controllable canonical form of a transfer function: den needs between 1 and 9 entries."},
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"den": [1, 3, 2]}})", "NEEDS_INPUT",
         "ctrl_tf_to_ss needs num (numerator coefficients). Example: solve('ctrl_tf_to_ss', num=[1], den=[1, 3, "
         "2])."},
        {R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [1], "den": [1, 3, 2], "zz": 1}})", "INVALID_INPUT",
         "'zz' is not an input of ctrl_tf_to_ss. It takes: num (numerator coefficients), den (denominator "
         "coefficients)."},
    };
    for (const Case& c : cases) check(c);
}

TEST(SsToTf, ExactFaddeevLeVerrier) {
    const Case cases[] = {
        // D absent is 0; leading zeros of num stay.
        {R"({"key": "ctrl_ss_to_tf", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1], "C": [1, 0]}})", "SOLVED",
         "num=[0.0,0.0,1.0] den=[1.0,3.0,2.0]"},
        // The common factor s + 3 is not cancelled.
        {R"({"key": "ctrl_ss_to_tf", "inputs": {"A": [[0, 1], [-6, -5]], "B": [0, 1], "C": [3, 1], "D": 1}})", "SOLVED",
         "num=[1.0,6.0,9.0] den=[1.0,5.0,6.0]"},
        {R"({"key": "ctrl_ss_to_tf", "inputs": {"A": [[-1]], "B": [2], "C": [3], "D": 0.5}})", "SOLVED",
         "num=[0.5,6.5] den=[1.0,1.0]"},
        // Exact arithmetic on the floats' values: 0.1 + 0.2 and 0.1 * 0.2
        // come out as their decimal values after rounding.
        {R"({"key": "ctrl_ss_to_tf", "inputs": {"A": [[0.1, 0], [0, 0.2]], "B": [1, 1], "C": [1, 1]}})", "SOLVED",
         "num=[0.0,2.0,-0.3] den=[1.0,-0.3,0.02]"},
        {R"({"key": "ctrl_ss_to_tf", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1, 2], "C": [1, 0]}})",
         "INVALID_INPUT", "Transfer function of a state-space model: B needs between 2 and 2 entries."},
        {R"({"key": "ctrl_ss_to_tf", "inputs": {"A": [[0, 1]], "B": [0, 1], "C": [1, 0]}})", "INVALID_INPUT",
         "Transfer function of a state-space model: A must be square."},
        {R"({"key": "ctrl_ss_to_tf", "inputs": {"A": [[0,0,0,0,0,0,0],[0,0,0,0,0,0,0],[0,0,0,0,0,0,0],[0,0,0,0,0,0,0],[0,0,0,0,0,0,0],[0,0,0,0,0,0,0],[0,0,0,0,0,0,0]], "B": [0,0,0,0,0,0,1], "C": [1,0,0,0,0,0,0]}})",
         "INVALID_INPUT", "Transfer function of a state-space model: A is limited to 6 x 6."},
        {R"({"key": "ctrl_ss_to_tf", "inputs": {"B": [0, 1], "C": [1, 0]}})", "NEEDS_INPUT",
         "ctrl_ss_to_tf needs A (state matrix (n x n)). Example: solve('ctrl_ss_to_tf', A=[[0, 1], [-2, -3]], "
         "B=[0, 1], C=[1, 0])."},
    };
    for (const Case& c : cases) check(c);
}

TEST(SsDcGain, ExactSolveAndSingularA) {
    const Case cases[] = {
        {R"({"key": "ctrl_ss_dc_gain", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1], "C": [1, 0]}})", "SOLVED",
         "dc_gain=0.5"},
        {R"({"key": "ctrl_ss_dc_gain", "inputs": {"A": [[-1, 0], [0, -4]], "B": [1, 2], "C": [3, 1], "D": 1}})",
         "SOLVED", "dc_gain=4.5"},
        {R"({"key": "ctrl_ss_dc_gain", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1], "C": [1, 0], "D": 0.25}})",
         "SOLVED", "dc_gain=0.75"},
        // Invertible by one unit in the last place: det A = 2^-52, so the
        // gain is 2^52 (to 12 digits), not a refusal.
        {R"({"key": "ctrl_ss_dc_gain", "inputs": {"A": [[1, 1], [1, 1.0000000000000002]], "B": [0, 1], "C": [1, 0]}})",
         "SOLVED", "dc_gain=4503599627370000.0"},
        {R"({"key": "ctrl_ss_dc_gain", "inputs": {"A": [[0, 1], [0, -3]], "B": [0, 1], "C": [1, 0]}})", "INVALID_INPUT",
         "DC gain of a state-space model: A is singular (an eigenvalue at 0): the DC gain is infinite."},
        {R"({"key": "ctrl_ss_dc_gain", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1], "C": [1]}})", "INVALID_INPUT",
         "DC gain of a state-space model: C needs between 2 and 2 entries."},
        {R"({"key": "ctrl_ss_dc_gain", "inputs": {"B": [0, 1], "C": [1, 0]}})", "NEEDS_INPUT",
         "ctrl_ss_dc_gain needs A (state matrix (n x n)). Example: solve('ctrl_ss_dc_gain', A=[[0, 1], [-2, -3]], "
         "B=[0, 1], C=[1, 0])."},
    };
    for (const Case& c : cases) check(c);
}

TEST(Lqr, InputChecksInOrder) {
    const Case cases[] = {
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "INVALID_INPUT", "Continuous-time LQR gain (Riccati equation): A must be square."},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1, 2], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "INVALID_INPUT", "Continuous-time LQR gain (Riccati equation): B needs between 2 and 2 entries."},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0]], "R": 1}})",
         "INVALID_INPUT", "Continuous-time LQR gain (Riccati equation): Q must be square."},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "R": 1}})",
         "INVALID_INPUT", "Continuous-time LQR gain (Riccati equation): Q must be n x n."},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 2], [0, 1]], "R": 1}})",
         "INVALID_INPUT", "Continuous-time LQR gain (Riccati equation): Q must be symmetric."},
        // Semidefinite and indefinite weights; the Q refusal comes before R's.
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 0]], "R": 1}})",
         "INVALID_INPUT", "Continuous-time LQR gain (Riccati equation): Q must be positive definite."},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 2], [2, 1]], "R": 0}})",
         "INVALID_INPUT", "Continuous-time LQR gain (Riccati equation): Q must be positive definite."},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 0}})",
         "INVALID_INPUT", "Continuous-time LQR gain (Riccati equation): R must be positive."},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": -1}})",
         "INVALID_INPUT", "Continuous-time LQR gain (Riccati equation): R must be positive."},
        // Controllability is tested after every input check.
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[1, 0], [0, 2]], "B": [1, 0], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "INVALID_INPUT", "Continuous-time LQR gain (Riccati equation): (A, B) must be controllable."},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[1, 0], [0, 2]], "B": [1, 0], "Q": [[1, 0], [0, 0]], "R": 1}})",
         "INVALID_INPUT", "Continuous-time LQR gain (Riccati equation): Q must be positive definite."},
        {R"({"key": "ctrl_lqr", "inputs": {"B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1}})", "NEEDS_INPUT",
         "ctrl_lqr needs A (state matrix (n x n)). Example: solve('ctrl_lqr', A=[[0, 1], [0, 0]], B=[0, 1], "
         "Q=[[1, 0], [0, 1]], R=1)."},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1, "zz": 1}})",
         "INVALID_INPUT",
         "'zz' is not an input of ctrl_lqr. It takes: A (state matrix (n x n)), B (input vector), Q (state weight "
         "(symmetric positive definite)), R (input weight (> 0))."},
    };
    for (const Case& c : cases) check(c);
}

TEST(Lqr, GainsSolutionsAndPoles) {
    const Case cases[] = {
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "SOLVED",
         R"(K=[1.0,1.73205080757] P=[[1.73205080757,1.0],[1.0,1.73205080757]] poles=[{"re":-0.866025403784,"im":-0.5},{"re":-0.866025403784,"im":0.5}])"},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [-1, 0]], "B": [0, 1], "Q": [[1, 0], [0, 0.5]], "R": 2}})",
         "SOLVED",
         R"(K=[0.224744871392,0.836355033932] P=[[2.04864307694,0.449489742783],[0.449489742783,1.67271006786]] poles=[{"re":-0.418177516966,"im":-1.0246328297},{"re":-0.418177516966,"im":1.0246328297}])"},
        // The first-order problem gives the scalar procedure's numbers.
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[1]], "B": [1], "Q": [[3]], "R": 1}})", "SOLVED",
         "K=[3.0] P=[[3.0]] poles=[-2.0]"},
        // A weak input: P spans four decades, the poles sit near the origin
        // (a 60-digit Newton iteration gives the same digits).
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[1e-3, 1], [0, 1e-3]], "B": [0, 1e-4], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "SOLVED",
         R"(K=[1.15218427365,162.133774925] P=[[163.764300223,11521.8427365],[11521.8427365,1621337.74925]] poles=[{"re":-0.00710668874626,"im":-0.00703562541188},{"re":-0.00710668874626,"im":0.00703562541188}])"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Lqr, NearlyUncontrollablePairsAndExtremeWeightsAreSolved) {
    // Both used to be refused with "the matrix is singular". The values
    // agree with 50-digit Newton iterations to every digit shown.
    const Case cases[] = {
        // The second mode (unstable, at 2) is reached through an input of 1e-4.
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[1, 0], [0, 2]], "B": [1, 1e-4], "Q": [[1, 0], [0, 1]], "R": 1}})",
         "SOLVED",
         "K=[-7.24264069087,136568.542552] P=[[25.7279220885,-329705.627794],[-329705.627794,4662741703.46]] "
         "poles=[-2.00000000375,-1.41421356061]"},
        // A position weight of 1e16 on a double integrator: K = [1e8, sqrt(1 + 2e8)].
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1e16, 0], [0, 1]], "R": 1}})",
         "SOLVED",
         "K=[100000000.0,14142.1356591] P=[[1414213565910.0,100000000.0],[100000000.0,14142.1356591]] "
         R"(poles=[{"re":-7071.06782954,"im":-7071.06779419},{"re":-7071.06782954,"im":7071.06779419}])"},
    };
    for (const Case& c : cases) check(c);
}

// Weights far from 1: the gain of (Q, c R) is that of (Q / c, R), so a
// weight of 1e300 is an ordinary problem (R = 1e200 once gave K = [1.18e-30,
// 1.69e-15], the same for every R beyond about 1e170). Where the doubles
// cannot resolve the solution the answer is the range refusal, never "no
// stabilising solution" (Q = diag(1e-60, 1), R = 1e-250: one exists, as for
// every controllable pair with a positive definite Q).
// Double integrator with Q = I: K = [r^-1/2, sqrt(2 r^-1/2 + r^-1)].
TEST(Lqr, WeightsFarFromOneAreSolvedOrRefusedAsBeyondTheRange) {
    const std::string range =
        "Continuous-time LQR gain (Riccati equation): the result is beyond the floating-point range for these inputs.";
    const Case cases[] = {
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1e100}})",
         "SOLVED",
         "K=[1e-50,1.41421356237e-25] P=[[1.41421356237e25,1e50],[1e50,1.41421356237e75]] "
         R"(poles=[{"re":-7.07106781187e-26,"im":-7.07106781187e-26},{"re":-7.07106781187e-26,"im":7.07106781187e-26}])"},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1e150}})",
         "SOLVED",
         "K=[1e-75,4.472135955e-38] P=[[4.472135955e37,1e75],[1e75,4.472135955e112]] "
         R"(poles=[{"re":-2.2360679775e-38,"im":-2.2360679775e-38},{"re":-2.2360679775e-38,"im":2.2360679775e-38}])"},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1e200}})",
         "SOLVED",
         "K=[1e-100,1.41421356237e-50] P=[[1.41421356237e50,1e100],[1e100,1.41421356237e150]] "
         R"(poles=[{"re":-7.07106781187e-51,"im":-7.07106781187e-51},{"re":-7.07106781187e-51,"im":7.07106781187e-51}])"},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1e300}})",
         "SOLVED",
         "K=[1e-150,1.41421356237e-75] P=[[1.41421356237e75,1e150],[1e150,1.41421356237e225]] "
         R"(poles=[{"re":-7.07106781187e-76,"im":-7.07106781187e-76},{"re":-7.07106781187e-76,"im":7.07106781187e-76}])"},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1e-60, 0], [0, 1]], "R": 1e-250}})",
         "INVALID_INPUT", range.c_str()},
        // A 1 x 1 system agrees with the scalar LQR (P = r (a + sqrt(a^2 + q / r))).
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[-1]], "B": [1], "Q": [[3]], "R": 1e200}})", "SOLVED",
         "K=[1.5e-200] P=[[1.5]] poles=[-1.0]"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": -1, "b": 1, "q": 3, "r": 1e200}})", "SOLVED",
         "P=1.5 K=1.5e-200 pole=-1.0"},
        {R"({"key": "ctrl_lqr", "inputs": {"A": [[2]], "B": [1], "Q": [[3]], "R": 1e-300}})", "SOLVED",
         "K=[1.73205080757e150] P=[[1.73205080757e-150]] poles=[-1.73205080757e150]"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 2, "b": 1, "q": 3, "r": 1e-300}})", "SOLVED",
         "P=1.73205080757e-150 K=1.73205080757e150 pole=-1.73205080757e150"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Lqr, RegulatesTheCanonicalFormOfATransferFunction) {
    // tf_to_ss of 1 / ((s + 1) (s + 2) ... (s + 6)), then the regulator of
    // that realisation: formerly refused as "the matrix is singular" because
    // the first pass started from poles beyond -1765. The gains and the
    // poles against a 60-digit Newton iteration and its eigenvalues.
    kz::Answer ss =
        ask(R"({"key": "ctrl_tf_to_ss", "inputs": {"num": [1], "den": [1, 21, 175, 735, 1624, 1764, 720]}})");
    ASSERT_EQ(ss.outcome, "SOLVED");
    const std::string a = kz::json::write(ss.values[0].value);
    const std::string b = kz::json::write(ss.values[1].value);
    EXPECT_EQ(a,
              "[[-21.0,-175.0,-735.0,-1624.0,-1764.0,-720.0],[1.0,0.0,0.0,0.0,0.0,0.0],[0.0,1.0,0.0,0.0,0.0,0.0],"
              "[0.0,0.0,1.0,0.0,0.0,0.0],[0.0,0.0,0.0,1.0,0.0,0.0],[0.0,0.0,0.0,0.0,1.0,0.0]]");
    const std::string q = "[[1,0,0,0,0,0],[0,1,0,0,0,0],[0,0,1,0,0,0],[0,0,0,1,0,0],[0,0,0,0,1,0],[0,0,0,0,0,1]]";
    kz::Answer lqr =
        ask(R"({"key": "ctrl_lqr", "inputs": {"A": )" + a + R"(, "B": )" + b + R"(, "Q": )" + q + R"(, "R": 1}})");
    ASSERT_EQ(lqr.outcome, "SOLVED") << lqr.message;
    const std::vector<double> want{0.0330854093088, 0.195340917639, 0.471073228522,
                                   0.522159667688,  0.214036391605, 0.000694444109547};
    const kz::json::Value& k = lqr.values[0].value;
    ASSERT_EQ(k.items().size(), want.size());
    for (std::size_t j = 0; j < want.size(); ++j)
        EXPECT_NEAR(std::stod(k.items()[j].number_text()), want[j], 1e-12) << j;
    EXPECT_EQ(
        kz::json::write(lqr.values[2].value),
        R"([-6.45860006165,{"re":-4.31738231744,"im":-0.562071889363},{"re":-4.31738231744,"im":0.562071889363},-2.93801329683,-2.00170741595,-1.0])");
}

TEST(Lqr, CheckedRunsAgreeExactly) {
    // Both runs of the checked call compute the same bits: residual 0.
    const kz::CoercedInputs lqr{{"A", {kz::CoercedValue::Matrix{{{0, 1}, {0, 0}}}}},
                                {"B", {kz::CoercedValue::Vector{{0, 1}}}},
                                {"Q", {kz::CoercedValue::Matrix{{{1, 0}, {0, 1}}}}},
                                {"R", {kz::CoercedValue::Number{1}}}};
    kz::ProcedureOutcome o = ctrl::dispatch_procedure("ctrl_lqr", lqr);
    ASSERT_EQ(o.kind, kz::ProcedureOutcome::Kind::Solved);
    ASSERT_EQ(o.values.size(), 3u);
    EXPECT_EQ(o.values[0].name, "K");
    EXPECT_EQ(o.values[1].name, "P");
    EXPECT_EQ(o.values[2].name, "poles");
    EXPECT_EQ(o.residual, 0.0);
}

TEST(ScalarLqr, ClosedFormAndItsRegimes) {
    const Case cases[] = {
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1, "b": 1, "q": 3, "r": 1}})", "SOLVED",
         "P=3.0 K=3.0 pole=-2.0"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 0, "b": 2, "q": 4, "r": 1}})", "SOLVED",
         "P=1.0 K=2.0 pole=-4.0"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": -1, "b": 1, "q": 3, "r": 1}})", "SOLVED",
         "P=1.0 K=1.0 pole=-2.0"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1, "b": -1, "q": 3, "r": 1}})", "SOLVED",
         "P=3.0 K=-3.0 pole=-2.0"},
        // A large unstable a: P = a + sqrt(a^2 + 1) = 2000.000499999875;
        // q / (s - a) cancels (2000.0004998 measured) and divides by zero
        // from a = 1e8 on.
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1000, "b": 1, "q": 1, "r": 1}})", "SOLVED",
         "P=2000.0005 K=2000.0005 pole=-1000.0005"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1e8, "b": 1, "q": 1, "r": 1}})", "SOLVED",
         "P=200000000.0 K=200000000.0 pole=-100000000.0"},
        // s - a is 0.0 in floats here; P = r (a + s) / b^2 = 112.
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 2, "b": 0.5, "q": 1e-20, "r": 7}})", "SOLVED",
         "P=112.0 K=8.0 pole=-2.0"},
        // A large stable a keeps q / (s - a), which does not cancel there.
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": -1000, "b": 1, "q": 1, "r": 1}})", "SOLVED",
         "P=0.000499999875 K=0.000499999875 pole=-1000.0005"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": -1e8, "b": 1, "q": 1, "r": 1}})", "SOLVED",
         "P=5e-9 K=5e-9 pole=-100000000.0"},
        // Magnitudes whose squares leave the float range (values to 12
        // digits from 50-digit arithmetic).
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1e200, "b": 1, "q": 1, "r": 1}})", "SOLVED",
         "P=2e200 K=2e200 pole=-1e200"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1e300, "b": 1e300, "q": 1, "r": 1}})", "SOLVED",
         "P=2.41421356237e-300 K=2.41421356237 pole=-1.41421356237e300"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1e-200, "b": 1e-200, "q": 1, "r": 1}})", "SOLVED",
         "P=2.41421356237e200 K=2.41421356237 pole=-1.41421356237e-200"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": -1e-200, "b": 1e-200, "q": 1, "r": 1}})", "SOLVED",
         "P=4.14213562373e199 K=0.414213562373 pole=-1.41421356237e-200"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1, "b": 1, "q": 1e300, "r": 1e-300}})", "SOLVED",
         "P=1.0 K=1e300 pole=-1e300"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1, "b": 0, "q": 3, "r": 1}})", "INVALID_INPUT",
         "LQR for a first-order system: b must not be zero."},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1, "b": -0.0, "q": 3, "r": 1}})", "INVALID_INPUT",
         "LQR for a first-order system: b must not be zero."},
        // Every input is validated before b's own condition.
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1, "b": 0, "q": 0, "r": 1}})", "INVALID_INPUT",
         "LQR for a first-order system: q must be positive."},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1, "b": 1, "q": 3, "r": 0}})", "INVALID_INPUT",
         "LQR for a first-order system: r must be positive."},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"b": 1, "q": 3, "r": 1}})", "NEEDS_INPUT",
         "ctrl_scalar_lqr needs a (system coefficient). Example: solve('ctrl_scalar_lqr', a=1, b=1, q=3, r=1)."},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1, "b": 1, "q": 3, "r": 1, "zz": 1}})", "INVALID_INPUT",
         "'zz' is not an input of ctrl_scalar_lqr. It takes: a (system coefficient), b (input coefficient), q "
         "(state weight (> 0)), r (input weight (> 0))."},
    };
    for (const Case& c : cases) check(c);
}

TEST(ScalarLqr, ResultsBeyondTheFloatRangeAreRefused) {
    const Case cases[] = {
        // s = |b| sqrt(q / r) ~ 1e308 * sqrt(1e308 / 5e-324): not a float.
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 0, "b": 1e308, "q": 1e308, "r": 5e-324}})", "INVALID_INPUT",
         "LQR for a first-order system: the result is beyond the floating-point range for these inputs."},
        // The pole and K fit, but P = r (a + s) / b^2 is about 2e600.
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1, "b": 1e-300, "q": 3, "r": 1}})", "INVALID_INPUT",
         "LQR for a first-order system: the result is beyond the floating-point range for these inputs."},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace

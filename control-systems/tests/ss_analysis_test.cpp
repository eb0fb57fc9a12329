// The state-space analysis procedures end to end: a JSON capability request
// through the engine's runner, the control model's dispatcher, the compute
// function and its checked call.
#include <string>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "kz/json.h"
#include "procedure_requests.h"

namespace {

using ctrl_test::ask;
using ctrl_test::Case;
using ctrl_test::check;

// One output of a solved answer as compact JSON, or "" when absent.
std::string output(const kz::Answer& a, const std::string& name) {
    // The first value with a matching name wins. It comes back as compact JSON without spaces, so
    // callers compare against text such as "[1.0,2e-6,2.0,2e-6,1.0]" digit by digit and with no
    // tolerance.
    for (const auto& v : a.values)
        if (v.name == name) return kz::json::write(v.value);
    // No JSON value is written as an empty text, so a missing output fails a comparison with real
    // expected text and cannot pass for a value.
    return "";
}

// ---- Eigenvalues, state-feedback poles and time responses ---------------------------

TEST(SsEigenvalues, PolesAndVerdicts) {
    // The third string of a case is the solved outputs as name=value, or the exact message of a
    // refusal. Eigenvalues ascend by real part, then by imaginary part: [[0, 1], [-5, -2]] gives
    // s^2 + 2s + 5, so -1 - 2j comes before -1 + 2j. For the oscillator beside -3 the polynomial
    // is (s + 3)(s^2 + 0.01), whose Routh term 3 * 0.01 - 0.03 is exactly zero, so the slightest
    // rounding could decide the verdict. The 7 x 7 companion matrix is one size above the limit.
    const Case cases[] = {
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0, 1], [-2, -3]]}})", "SOLVED",
         "eigenvalues=[-2.0,-1.0] char_poly=[1.0,3.0,2.0] max_real_part=-1.0 stable=true"},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0, 1], [-5, -2]]}})", "SOLVED",
         R"(eigenvalues=[{"re":-1.0,"im":-2.0},{"re":-1.0,"im":2.0}] char_poly=[1.0,2.0,5.0] max_real_part=-1.0 )"
         "stable=true"},
        // An eigenvalue at 0 or on the imaginary axis is not stable.
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0]]}})", "SOLVED",
         "eigenvalues=[0.0] char_poly=[1.0,0.0] max_real_part=0.0 stable=false"},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0, 1], [-1, 0]]}})", "SOLVED",
         R"(eigenvalues=[{"re":0.0,"im":-1.0},{"re":0.0,"im":1.0}] char_poly=[1.0,0.0,1.0] max_real_part=0.0 )"
         "stable=false"},
        // An oscillator beside a stable pole: the coefficients rounded to
        // floats, [1, 3, 0.01, 0.03], pass the Routh test; the exact ones do not.
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0, 0.1, 0], [-0.1, 0, 0], [0, 0, -3]]}})", "SOLVED",
         R"(eigenvalues=[-3.0,{"re":0.0,"im":-0.1},{"re":0.0,"im":0.1}] char_poly=[1.0,3.0,0.01,0.03] )"
         "max_real_part=0.0 stable=false"},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0, 1, 2], [-2, -3, 1]]}})", "INVALID_INPUT",
         "Eigenvalues (poles) of a state matrix: A must be square."},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0, 1, 0, 0, 0, 0, 0], [0, 0, 1, 0, 0, 0, 0],
            [0, 0, 0, 1, 0, 0, 0], [0, 0, 0, 0, 1, 0, 0], [0, 0, 0, 0, 0, 1, 0], [0, 0, 0, 0, 0, 0, 1],
            [1, 1, 1, 1, 1, 1, 1]]}})",
         "INVALID_INPUT", "Eigenvalues (poles) of a state matrix: A is limited to 6 x 6."},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {}})", "NEEDS_INPUT",
         "ctrl_ss_eigenvalues needs A (state matrix (n x n)). Example: solve('ctrl_ss_eigenvalues', "
         "A=[[0, 1], [-2, -3]])."},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0, 1], [-2, -3]], "zz": 1}})", "INVALID_INPUT",
         "'zz' is not an input of ctrl_ss_eigenvalues. It takes: A (state matrix (n x n))."},
    };
    for (const Case& c : cases) check(c);
}

// A is block diagonal: one undamped 2 x 2 oscillator and one with damping of only 1e-6. The pairs
// lie so close together that a root finder's error is larger than the distance to the imaginary
// axis, so the sign of a computed real part proves nothing.
TEST(SsEigenvalues, VerdictDoesNotTrustTheRootsOfACluster) {
    // Eigenvalues +-j beside -1e-6 +- j: the computed roots of the cluster
    // all have a negative real part, yet A is not stable.
    kz::Answer a = ask(R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0, 1, 0, 0], [-1, 0, 0, 0],
        [0, 0, -1e-6, 1], [0, 0, -1, -1e-6]]}})");
    // A refusal would leave no outputs worth comparing, so the test stops here and prints the
    // message that explains it.
    ASSERT_EQ(a.outcome, "SOLVED") << a.message;
    // The verdict has to come from something sharper than the sign of max_real_part. Only this
    // output and the polynomial are pinned; the computed roots are not compared.
    EXPECT_EQ(output(a, "stable"), "false");
    // The exact product (s^2 + 1)((s + 1e-6)^2 + 1) has 2 + 1e-12 as its s^2 coefficient and 1 +
    // 1e-12 as its constant. Both need 13 digits, so at 12 digits they read 2.0 and 1.0. The
    // reported coefficients therefore hold less than the exact ones.
    EXPECT_EQ(output(a, "char_poly"), "[1.0,2e-6,2.0,2e-6,1.0]");
}

// The eigenvalues are the roots of the exact characteristic polynomial, each
// right to its 12 digits: clusters of a diagonal or triangular matrix that
// the polynomial rounded to doubles would merge or turn complex, a Jordan
// block, eigenvalues far apart in size, a full 6 x 6 matrix of full
// mantissas, and closed-loop poles a little apart. True values from SymPy's
// exact characteristic polynomials, confirmed by 50-digit mpmath.
TEST(SsEigenvalues, RootsOfTheExactCharacteristicPolynomial) {
    // The reported coefficients cannot serve as the source of the roots. For -1 and -1 +- 1e-7 the
    // constant is 1 - 1e-14, so char_poly reads [1, 3, 3, 1], a triple root at -1, while the
    // eigenvalues must still come out distinct. The matrix 0.1 .. 0.9 is singular in decimals but
    // not in doubles, hence the tiny constant and the eigenvalue near -2.3e-17. In the last case,
    // a gain error near 1e-16 divided by the squared spacing 1e-6 moves the middle pole by about
    // 1e-10, which is why it is not -1.0.
    const Case cases[] = {
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[-1, 0, 0], [0, -1.000001, 0], [0, 0, -0.999999]]}})",
         "SOLVED",
         "eigenvalues=[-1.000001,-1.0,-0.999999] char_poly=[1.0,3.0,3.0,0.999999999999] max_real_part=-0.999999 "
         "stable=true"},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[-1, 0, 0, 0], [0, -1.00001, 0, 0], [0, 0, -1.00002, 0],
            [0, 0, 0, -1.00003]]}})",
         "SOLVED",
         "eigenvalues=[-1.00003,-1.00002,-1.00001,-1.0] char_poly=[1.0,4.00006,6.0001800011,4.0001800022,1.0000600011] "
         "max_real_part=-1.0 stable=true"},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[-1, 5, 3], [0, -1.0000001, 2], [0, 0, -0.9999999]]}})",
         "SOLVED",
         "eigenvalues=[-1.0000001,-1.0,-0.9999999] char_poly=[1.0,3.0,3.0,1.0] max_real_part=-0.9999999 stable=true"},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[-3, 1, 0, 0], [0, -3, 0, 0], [0, 0, -3, 1],
            [0, 0, 0, -3]]}})",
         "SOLVED",
         "eigenvalues=[-3.0,-3.0,-3.0,-3.0] char_poly=[1.0,12.0,54.0,108.0,81.0] max_real_part=-3.0 stable=true"},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[-1e6, 0], [0, -1e-6]]}})", "SOLVED",
         "eigenvalues=[-1000000.0,-1e-6] char_poly=[1.0,1000000.0,1.0] max_real_part=-1e-6 stable=true"},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[1e-9, 1], [-1e-18, 1e-9]]}})", "SOLVED",
         R"(eigenvalues=[{"re":1e-9,"im":-1e-9},{"re":1e-9,"im":1e-9}] char_poly=[1.0,-2e-9,2e-18] )"
         "max_real_part=1e-9 stable=false"},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0.1, 0.2, 0.3], [0.4, 0.5, 0.6], [0.7, 0.8, 0.9]]}})",
         "SOLVED",
         "eigenvalues=[-0.111684396981,-2.31296463464e-17,1.61168439698] "
         "char_poly=[1.0,-1.5,-0.18,-4.16333634234e-18] max_real_part=1.61168439698 stable=false"},
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[-1.2345678901234567, 0.3, 0, 0.1, 0, 0.2],
            [0.1, -2.3456789012345678, 0.2, 0, 0.3, 0], [0, 0.1, -3.4567890123456789, 0.2, 0, 0.1],
            [0.2, 0, 0.1, -4.5678901234567891, 0.1, 0], [0, 0.3, 0, 0.1, -5.6789012345678912, 0.2],
            [0.1, 0, 0.2, 0, 0.1, -6.7890123456789123]]}})",
         "SOLVED",
         "eigenvalues=[-6.81694621376,-5.69627658993,-4.58247322255,-3.45047596262,-2.32907483658,-1.19759268196] "
         "char_poly=[1.0,24.0728395074,230.409808124,1114.29501636,2844.61689078,3587.26513864,1712.58625936] "
         "max_real_part=-1.19759268196 stable=true"},
        // Poles placed at -1.001, -1 and -0.999, the gains rounded to doubles.
        {R"({"key": "ctrl_state_feedback_poles", "inputs": {"A": [[0, 1, 0], [0, 0, 1], [0, 0, 0]], "B": [0, 0, 1],
            "K": [0.999999, 2.999999, 3]}})",
         "SOLVED",
         "char_poly=[1.0,3.0,2.999999,0.999999] poles=[-1.00100000006,-0.999999999889,-0.999000000055] stable=true"},
    };
    for (const Case& c : cases) check(c);
}

// The poles are the eigenvalues of A - B K, with K subtracted. For A = [[0, 1], [-2, -3]], B = [0,
// 1] and K = [3, 1] the last row becomes [-5, -4], giving s^2 + 4s + 5 and poles -2 +- j. K = [-3,
// 0] turns that row into [1, -3], giving s^2 + 3s - 1 with one positive root, and a zero K must
// return the poles of A itself. B and K must have exactly n entries, so the bounds in the message
// coincide.
TEST(StateFeedbackPoles, ClosedLoopOfABK) {
    const Case cases[] = {
        {R"({"key": "ctrl_state_feedback_poles", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "K": [4, 4]}})",
         "SOLVED", "char_poly=[1.0,4.0,4.0] poles=[-2.0,-2.0] stable=true"},
        {R"({"key": "ctrl_state_feedback_poles", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1], "K": [3, 1]}})",
         "SOLVED", R"(char_poly=[1.0,4.0,5.0] poles=[{"re":-2.0,"im":-1.0},{"re":-2.0,"im":1.0}] stable=true)"},
        {R"({"key": "ctrl_state_feedback_poles", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1], "K": [0, 0]}})",
         "SOLVED", "char_poly=[1.0,3.0,2.0] poles=[-2.0,-1.0] stable=true"},
        // Positive feedback that destabilises, and feedback that leaves an
        // undamped oscillator.
        {R"({"key": "ctrl_state_feedback_poles", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1], "K": [-3, 0]}})",
         "SOLVED", "char_poly=[1.0,3.0,-1.0] poles=[-3.30277563773,0.302775637732] stable=false"},
        {R"({"key": "ctrl_state_feedback_poles", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "K": [1, 0]}})",
         "SOLVED", R"(char_poly=[1.0,0.0,1.0] poles=[{"re":0.0,"im":-1.0},{"re":0.0,"im":1.0}] stable=false)"},
        {R"({"key": "ctrl_state_feedback_poles", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1], "K": [0, 0, 1]}})",
         "INVALID_INPUT", "Closed-loop poles under state feedback u = -K x: K needs between 2 and 2 entries."},
        {R"({"key": "ctrl_state_feedback_poles", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1, 1], "K": [1, 0]}})",
         "INVALID_INPUT", "Closed-loop poles under state feedback u = -K x: B needs between 2 and 2 entries."},
        {R"({"key": "ctrl_state_feedback_poles", "inputs": {"B": [0, 1], "K": [4, 4]}})", "NEEDS_INPUT",
         "ctrl_state_feedback_poles needs A (state matrix (n x n)). Example: solve('ctrl_state_feedback_poles', "
         "A=[[0, 1], [0, 0]], B=[0, 1], K=[4, 4])."},
    };
    for (const Case& c : cases) check(c);
}

TEST(StateTransition, ExponentialAndSizeLimit) {
    const Case cases[] = {
        {R"({"key": "ctrl_state_transition", "inputs": {"A": [[0, 1], [0, 0]], "t": 2}})", "SOLVED",
         "Phi=[[1.0,2.0],[0.0,1.0]]"},
        {R"({"key": "ctrl_state_transition", "inputs": {"A": [[-1, 0], [0, -2]], "t": 1}})", "SOLVED",
         "Phi=[[0.367879441171,0.0],[0.0,0.135335283237]]"},
        // Negative time: e^(-A).
        {R"({"key": "ctrl_state_transition", "inputs": {"A": [[0, 1], [-2, -3]], "t": -1}})", "SOLVED",
         "Phi=[[-1.95249244201,-4.67077427047],[9.34154854094,12.0598303694]]"},
        {R"({"key": "ctrl_state_transition", "inputs": {"A": [[0, 1], [-2, -3]], "t": 0}})", "SOLVED",
         "Phi=[[1.0,0.0],[0.0,1.0]]"},
        // |A| t of exactly 40 passes (e^-40); a defective matrix at the limit
        // keeps 12 digits through its seven squarings.
        {R"({"key": "ctrl_state_transition", "inputs": {"A": [[-4]], "t": 10}})", "SOLVED",
         "Phi=[[4.24835425529e-18]]"},
        {R"({"key": "ctrl_state_transition", "inputs": {"A": [[-20, 20], [0, -20]], "t": 1}})", "SOLVED",
         "Phi=[[2.06115362244e-9,4.12230724488e-8],[0.0,2.06115362244e-9]]"},
        {R"({"key": "ctrl_state_transition", "inputs": {"A": [[100, 0], [0, 1]], "t": 10}})", "INVALID_INPUT",
         "State-transition matrix e^{At}: |A| t is too large for an accurate matrix exponential here (limit 40)."},
        {R"({"key": "ctrl_state_transition", "inputs": {"A": [[-4]], "t": -10.000001}})", "INVALID_INPUT",
         "State-transition matrix e^{At}: |A| t is too large for an accurate matrix exponential here (limit 40)."},
        {R"({"key": "ctrl_state_transition", "inputs": {"A": [[0, 1], [0, 0]], "t": 1e400}})", "INVALID_INPUT",
         "State-transition matrix e^{At}: t must be a finite number."},
        {R"({"key": "ctrl_state_transition", "inputs": {"t": 2}})", "NEEDS_INPUT",
         "ctrl_state_transition needs A (state matrix (n x n)). Example: solve('ctrl_state_transition', "
         "A=[[0, 1], [0, 0]], t=2)."},
    };
    for (const Case& c : cases) check(c);
}

// The result is e^(A t) x0 plus the integral of e^(A s) B u over s from 0 to t. With x0 = 0, u = 2
// and t = 3 the double integrator gives u t^2 / 2 = 9 and u t = 6. For A = -1, x0 = 2 and u = 1 it
// is 2e^-1 + (1 - e^-1) = 1.3679, which exercises both parts at once. A negative t is refused, and
// t = 0 must still go through the chopping of small entries.
TEST(SsResponse, FreeAndForcedResponse) {
    const Case cases[] = {
        {R"({"key": "ctrl_ss_response", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "x0": [0, 0], "u": 2,
            "t": 3}})",
         "SOLVED", "x=[9.0,6.0]"},
        {R"({"key": "ctrl_ss_response", "inputs": {"A": [[-1]], "B": [1], "x0": [2], "u": 1, "t": 1}})", "SOLVED",
         "x=[1.36787944117]"},
        // t = 0 gives x0, with entries negligible beside the largest chopped.
        {R"({"key": "ctrl_ss_response", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "x0": [1, 1e-12], "u": 0,
            "t": 0}})",
         "SOLVED", "x=[1.0,0.0]"},
        // Only A counts towards the size limit.
        {R"({"key": "ctrl_ss_response", "inputs": {"A": [[0]], "B": [1], "x0": [0], "u": 1000000, "t": 1}})", "SOLVED",
         "x=[1000000.0]"},
        // A large B u t must not cost e^(A t) its accuracy: the second entry
        // is 2 e^-0.005 (the literal augmented exponential, with 24 squarings,
        // gave [4987530.75534, 1.99002495671]).
        {R"({"key": "ctrl_ss_response", "inputs": {"A": [[-1e-3, 1], [0, -1e-3]], "B": [1e3, 0], "x0": [1e-6, 2],
            "u": 1e3, "t": 5}})",
         "SOLVED", "x=[4987530.75744,1.99002495839]"},
        {R"({"key": "ctrl_ss_response", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "x0": [0, 0], "u": 2,
            "t": -3}})",
         "INVALID_INPUT", "State response to an initial state and a constant input: t must be zero or positive."},
        {R"({"key": "ctrl_ss_response", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "x0": [0], "u": 2, "t": 3}})",
         "INVALID_INPUT", "State response to an initial state and a constant input: x0 needs between 2 and 2 entries."},
        {R"({"key": "ctrl_ss_response", "inputs": {"A": [[100, 0], [0, 1]], "B": [0, 1], "x0": [0, 0], "u": 1,
            "t": 1}})",
         "INVALID_INPUT",
         "State response to an initial state and a constant input: |A| t is too large for an accurate matrix "
         "exponential here (limit 40)."},
        {R"({"key": "ctrl_ss_response", "inputs": {"B": [0, 1], "x0": [0, 0], "u": 2, "t": 3}})", "NEEDS_INPUT",
         "ctrl_ss_response needs A (state matrix (n x n)). Example: solve('ctrl_ss_response', A=[[0, 1], [0, 0]], "
         "B=[0, 1], x0=[0, 0], u=2, t=3)."},
    };
    for (const Case& c : cases) check(c);
}

// |A| t is only 1 here, far below the limit of 40, so the refusal has to come from a check of the
// result and not from the size check on the exponential.
TEST(SsResponse, AStateBeyondTheFloatRangeIsNotAnswered) {
    // e * 1e308 overflows; chopped against the infinity it would read 0.0.
    check({R"({"key": "ctrl_ss_response", "inputs": {"A": [[1]], "B": [0], "x0": [1e308], "u": 0, "t": 1}})",
           "INVALID_INPUT",
           "State response to an initial state and a constant input: the result is beyond the floating-point range "
           "for these inputs."});
}

// ---- Controllability and observability -------------------------------------------------

TEST(Controllability, ExactRankAndDeterminant) {
    // The columns of Wc are B, A B, A^2 B and so on. For A = [[0, 1], [-2, -3]] and B = [0, 1], A
    // B is [1, -3] and the determinant is 0 * -3 - 1 * 1 = -1. Rank and determinant must agree: a
    // deficient rank goes with a det_Wc of exactly 0.0, so neither may depend on a rounding
    // tolerance. B = 0 is a valid input with rank 0, and a negative zero in B is reported as plain
    // 0.0.
    const Case cases[] = {
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1]}})", "SOLVED",
         "Wc=[[0.0,1.0],[1.0,-3.0]] rank=2 controllable=true det_Wc=-1.0"},
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[-1, 0], [0, -2]], "B": [1, 0]}})", "SOLVED",
         "Wc=[[1.0,-1.0],[0.0,0.0]] rank=1 controllable=false det_Wc=0.0"},
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[0, 1, 0], [0, 0, 1], [-6, -11, -6]], "B": [0, 0, 1]}})",
         "SOLVED", "Wc=[[0.0,0.0,1.0],[0.0,1.0,-6.0],[1.0,-6.0,25.0]] rank=3 controllable=true det_Wc=-1.0"},
        // The second column is exactly 3 times the first in the doubles'
        // own values; in floating point the determinant is about -1.4e-17.
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[3, 0], [0, 3]], "B": [0.1, 0.3]}})", "SOLVED",
         "Wc=[[0.1,0.3],[0.3,0.9]] rank=1 controllable=false det_Wc=0.0"},
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[2]], "B": [0]}})", "SOLVED",
         "Wc=[[0.0]] rank=0 controllable=false det_Wc=0.0"},
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[2]], "B": [3]}})", "SOLVED",
         "Wc=[[3.0]] rank=1 controllable=true det_Wc=3.0"},
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[0]], "B": [-0.0]}})", "SOLVED",
         "Wc=[[0.0]] rank=0 controllable=false det_Wc=0.0"},
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 0]}})", "SOLVED",
         "Wc=[[0.0,0.0],[0.0,0.0]] rank=0 controllable=false det_Wc=0.0"},
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1, 2]}})", "INVALID_INPUT",
         "Controllability matrix and rank: B needs between 2 and 2 entries."},
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[1, 0, 0, 0, 0, 0, 0], [0, 1, 0, 0, 0, 0, 0],
            [0, 0, 1, 0, 0, 0, 0], [0, 0, 0, 1, 0, 0, 0], [0, 0, 0, 0, 1, 0, 0], [0, 0, 0, 0, 0, 1, 0],
            [0, 0, 0, 0, 0, 0, 1]], "B": [1, 1, 1, 1, 1, 1, 1]}})",
         "INVALID_INPUT", "Controllability matrix and rank: A is limited to 6 x 6."},
        {R"({"key": "ctrl_controllability", "inputs": {"B": [0, 1]}})", "NEEDS_INPUT",
         "ctrl_controllability needs A (state matrix (n x n)). Example: solve('ctrl_controllability', "
         "A=[[0, 1], [-2, -3]], B=[0, 1])."},
    };
    for (const Case& c : cases) check(c);
}

// Observability is the dual of controllability, so a swapped transpose is the likely mistake. With
// C = [0, 1] the second row C A is [-2, -3] and the determinant is 0 * -3 - 1 * -2 = 2;
// multiplying by A from the wrong side would give [1, -3] and -1. The case C = [1, 0] with a
// diagonal A loses the second state, which never reaches the output, so its column stays zero.
TEST(Observability, RowsCAk) {
    const Case cases[] = {
        {R"({"key": "ctrl_observability", "inputs": {"A": [[0, 1], [-2, -3]], "C": [1, 0]}})", "SOLVED",
         "Wo=[[1.0,0.0],[0.0,1.0]] rank=2 observable=true det_Wo=1.0"},
        {R"({"key": "ctrl_observability", "inputs": {"A": [[-1, 0], [0, -2]], "C": [1, 0]}})", "SOLVED",
         "Wo=[[1.0,0.0],[-1.0,0.0]] rank=1 observable=false det_Wo=0.0"},
        // Row k is C A^k, not (A^k C^T)^T read the other way round.
        {R"({"key": "ctrl_observability", "inputs": {"A": [[0, 1], [-2, -3]], "C": [0, 1]}})", "SOLVED",
         "Wo=[[0.0,1.0],[-2.0,-3.0]] rank=2 observable=true det_Wo=2.0"},
        {R"({"key": "ctrl_observability", "inputs": {"A": [[3, 0], [0, 3]], "C": [0.1, 0.3]}})", "SOLVED",
         "Wo=[[0.1,0.3],[0.3,0.9]] rank=1 observable=false det_Wo=0.0"},
        {R"({"key": "ctrl_observability", "inputs": {"A": [[2]], "C": [-4]}})", "SOLVED",
         "Wo=[[-4.0]] rank=1 observable=true det_Wo=-4.0"},
        {R"({"key": "ctrl_observability", "inputs": {"A": [[0, 1], [-2, -3]], "C": [0, 0]}})", "SOLVED",
         "Wo=[[0.0,0.0],[0.0,0.0]] rank=0 observable=false det_Wo=0.0"},
        {R"({"key": "ctrl_observability", "inputs": {"A": [[0, 1], [-2, -3]], "C": [1]}})", "INVALID_INPUT",
         "Observability matrix and rank: C needs between 2 and 2 entries."},
        {R"({"key": "ctrl_observability", "inputs": {"C": [1, 0]}})", "NEEDS_INPUT",
         "ctrl_observability needs A (state matrix (n x n)). Example: solve('ctrl_observability', "
         "A=[[0, 1], [-2, -3]], C=[1, 0])."},
    };
    for (const Case& c : cases) check(c);
}

// ---- Pole placement ---------------------------------------------------------------------

TEST(Ackermann, GainsAndRefusalOrder) {
    // alpha lists the coefficients from the highest power down. For a companion A with B = [0, ..,
    // 1], each gain is the desired coefficient minus the one A already has: s^2 + 6s + 25 against
    // s^2 + 3s + 2 gives K = [25 - 2, 6 - 3] = [23, 3]. With n = 1, 3 - 2K = -5 gives K = 4. The
    // two refusals about alpha use an uncontrollable pair on purpose, so that a change in the
    // order of the checks changes the message. Seven entries are enough for degree 6, the largest
    // n.
    const Case cases[] = {
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "alpha": [1, 4, 4]}})", "SOLVED",
         "K=[4.0,4.0]"},
        // alpha is divided by its leading coefficient.
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "alpha": [2, 8, 8]}})", "SOLVED",
         "K=[4.0,4.0]"},
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1], "alpha": [1, 6, 25]}})",
         "SOLVED", "K=[23.0,3.0]"},
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 3], "alpha": [1, 1, 1]}})", "SOLVED",
         "K=[0.333333333333,0.333333333333]"},
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[0, 1, 0], [0, 0, 1], [-6, -11, -6]], "B": [0, 0, 1],
            "alpha": [1, 9, 27, 27]}})",
         "SOLVED", "K=[21.0,16.0,3.0]"},
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[3]], "B": [2], "alpha": [1, 5]}})", "SOLVED", "K=[4.0]"},
        // A 4 x 4 pair with poles -1 .. -4, as an independent pole placement gives it.
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1],
            [-0.3, -1.1, -2.7, -0.4]], "B": [0, 0.5, 0, 1.5], "alpha": [1, 10, 35, 50, 24]}})",
         "SOLVED", "K=[9.14897524495,19.5644814692,15.830529654,-0.12149382307]"},
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[-1, 0], [0, -2]], "B": [1, 0], "alpha": [1, 4, 4]}})",
         "INVALID_INPUT",
         "Pole placement by Ackermann's formula: (A, B) is not controllable: the poles cannot all be placed."},
        // The degree and the leading coefficient are checked before controllability.
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[-1, 0], [0, -2]], "B": [1, 0], "alpha": [1, 4]}})",
         "INVALID_INPUT",
         "Pole placement by Ackermann's formula: the desired characteristic polynomial must have degree n."},
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[-1, 0], [0, -2]], "B": [1, 0], "alpha": [0, 1, 2]}})",
         "INVALID_INPUT",
         "Pole placement by Ackermann's formula: the desired polynomial's leading coefficient must not be zero."},
        // The pack's length limits of alpha are enforced before the procedure runs.
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "alpha": [1, 1, 1, 1, 1, 1, 1, 1]}})",
         "INVALID_INPUT", "alpha: allows at most 7 entries, got 8."},
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1, 0], "alpha": [1, 4, 4]}})",
         "INVALID_INPUT", "Pole placement by Ackermann's formula: B needs between 2 and 2 entries."},
        {R"({"key": "ctrl_ackermann", "inputs": {"B": [0, 1], "alpha": [1, 4, 4]}})", "NEEDS_INPUT",
         "ctrl_ackermann needs A (state matrix (n x n)). Example: solve('ctrl_ackermann', A=[[0, 1], [0, 0]], "
         "B=[0, 1], alpha=[1, 4, 4])."},
    };
    for (const Case& c : cases) check(c);
}

// Deadbeat is placement with the polynomial z^n, so A - B K must be nilpotent. For A = [[1, 1],
// [0, 1]] and K = [1, 2] it is [[1, 1], [-1, -1]], whose square is zero. When A is a companion
// matrix and B = [0, .., 1], K is the last row of A, signs included. The case with gains up to
// 1002 has weak coupling of 0.1 along the chain, which demands large gains: the last diagonal
// entry becomes 0.9 - 2.9 = -2 and the trace 1 + 1 - 2 = 0.
TEST(DeadbeatGain, AllPolesAtTheOrigin) {
    const Case cases[] = {
        {R"({"key": "ctrl_deadbeat_gain", "inputs": {"A": [[1, 1], [0, 1]], "B": [0, 1]}})", "SOLVED", "K=[1.0,2.0]"},
        {R"({"key": "ctrl_deadbeat_gain", "inputs": {"A": [[0, 1], [-0.5, 1.5]], "B": [0, 1]}})", "SOLVED",
         "K=[-0.5,1.5]"},
        {R"({"key": "ctrl_deadbeat_gain", "inputs": {"A": [[0, 1, 0], [0, 0, 1], [-6, -11, -6]], "B": [0, 0, 1]}})",
         "SOLVED", "K=[-6.0,-11.0,-6.0]"},
        {R"({"key": "ctrl_deadbeat_gain", "inputs": {"A": [[1, 0.1, 0], [0, 1, 0.1], [0.2, 0, 0.9]], "B": [0, 0, 0.1]}})",
         "SOLVED", "K=[1002.0,300.0,29.0]"},
        {R"({"key": "ctrl_deadbeat_gain", "inputs": {"A": [[0.5]], "B": [2]}})", "SOLVED", "K=[0.25]"},
        {R"({"key": "ctrl_deadbeat_gain", "inputs": {"A": [[1, 0], [0, 2]], "B": [1, 0]}})", "INVALID_INPUT",
         "Deadbeat state feedback (discrete time): (A, B) is not controllable: the poles cannot all be placed."},
        {R"({"key": "ctrl_deadbeat_gain", "inputs": {"B": [0, 1]}})", "NEEDS_INPUT",
         "ctrl_deadbeat_gain needs A (discrete state matrix (n x n)). Example: solve('ctrl_deadbeat_gain', "
         "A=[[1, 1], [0, 1]], B=[0, 1])."},
    };
    for (const Case& c : cases) check(c);
}

TEST(ObserverGain, DualPlacementNamesThePairAC) {
    const Case cases[] = {
        {R"({"key": "ctrl_observer_gain", "inputs": {"A": [[0, 1], [0, 0]], "C": [1, 0], "alpha": [1, 10, 25]}})",
         "SOLVED", "L=[10.0,25.0]"},
        {R"({"key": "ctrl_observer_gain", "inputs": {"A": [[0, 1], [-2, -3]], "C": [1, 0], "alpha": [1, 12, 36]}})",
         "SOLVED", "L=[9.0,7.0]"},
        {R"({"key": "ctrl_observer_gain", "inputs": {"A": [[3]], "C": [2], "alpha": [1, 5]}})", "SOLVED", "L=[4.0]"},
        {R"({"key": "ctrl_observer_gain", "inputs": {"A": [[0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1],
            [-0.3, -1.1, -2.7, -0.4]], "C": [1, 0.2, 0, 0], "alpha": [1, 26, 251, 1066, 1680]}})",
         "SOLVED", "L=[5.0,103.0,675.3,1126.28]"},
        {R"({"key": "ctrl_observer_gain", "inputs": {"A": [[-1, 0], [0, -2]], "C": [1, 0], "alpha": [1, 4, 4]}})",
         "INVALID_INPUT",
         "Observer (estimator) gain by pole placement: (A, C) is not observable: the observer poles cannot all be "
         "placed."},
        {R"({"key": "ctrl_observer_gain", "inputs": {"A": [[-1, 0], [0, -2]], "C": [1, 0], "alpha": [1, 4]}})",
         "INVALID_INPUT",
         "Observer (estimator) gain by pole placement: the desired characteristic polynomial must have degree n."},
        {R"({"key": "ctrl_observer_gain", "inputs": {"A": [[0, 1], [0, 0]], "C": [1, 0], "alpha": [0, 1, 2]}})",
         "INVALID_INPUT",
         "Observer (estimator) gain by pole placement: the desired polynomial's leading coefficient must not be zero."},
        {R"({"key": "ctrl_observer_gain", "inputs": {"C": [1, 0], "alpha": [1, 10, 25]}})", "NEEDS_INPUT",
         "ctrl_observer_gain needs A (state matrix (n x n)). Example: solve('ctrl_observer_gain', A=[[0, 1], [0, 0]], "
         "C=[1, 0], alpha=[1, 10, 25])."},
    };
    for (const Case& c : cases) check(c);
}

// ---- Gramians -----------------------------------------------------------------------------

TEST(Gramians, ValuesAndStabilityRefusals) {
    // The two procedures share the refusal but not the title in front of it, so each unstable case
    // also shows which procedure answered.
    const char* const unstable_wc = "Controllability Gramian: A must be stable for the infinite-horizon Gramian.";
    const char* const unstable_wo = "Observability Gramian: A must be stable for the infinite-horizon Gramian.";
    // For a diagonal A the Gramian entry is b_i b_j / -(a_i + a_j): with -1, -2 and B = [1, 1]
    // that is 1/2, 1/3 and 1/4. An eigenvalue at 0 counts as unstable, since the infinite integral
    // need not converge, and it is refused even beside a stable one. B = 0 is no error and gives a
    // zero, uncontrollable Gramian. The companion pair gives Wc = diag(1/12, 1/6) but a full Wo,
    // so solving the wrong one of the two equations cannot go unnoticed.
    const Case cases[] = {
        {R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[-1, 0], [0, -2]], "B": [1, 1]}})", "SOLVED",
         "Wc=[[0.5,0.333333333333],[0.333333333333,0.25]] controllable=true"},
        {R"({"key": "ctrl_obsv_gramian", "inputs": {"A": [[-1, 0], [0, -2]], "C": [1, 1]}})", "SOLVED",
         "Wo=[[0.5,0.333333333333],[0.333333333333,0.25]] observable=true"},
        {R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[-1, 0], [0, -2]], "B": [1, 0]}})", "SOLVED",
         "Wc=[[0.5,0.0],[0.0,0.0]] controllable=false"},
        {R"({"key": "ctrl_obsv_gramian", "inputs": {"A": [[-1, 0], [0, -2]], "C": [1, 0]}})", "SOLVED",
         "Wo=[[0.5,0.0],[0.0,0.0]] observable=false"},
        // A companion matrix tells A Wc + Wc A^T from A^T Wo + Wo A.
        {R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1]}})", "SOLVED",
         "Wc=[[0.0833333333333,0.0],[0.0,0.166666666667]] controllable=true"},
        {R"({"key": "ctrl_obsv_gramian", "inputs": {"A": [[0, 1], [-2, -3]], "C": [1, 0]}})", "SOLVED",
         "Wo=[[0.916666666667,0.25],[0.25,0.0833333333333]] observable=true"},
        {R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[-2]], "B": [2]}})", "SOLVED",
         "Wc=[[1.0]] controllable=true"},
        {R"({"key": "ctrl_obsv_gramian", "inputs": {"A": [[-2]], "C": [2]}})", "SOLVED", "Wo=[[1.0]] observable=true"},
        {R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[-1, 0, 0], [0, -2, 0], [0, 0, -3]], "B": [1, 1, 1]}})",
         "SOLVED",
         "Wc=[[0.5,0.333333333333,0.25],[0.333333333333,0.25,0.2],[0.25,0.2,0.166666666667]] controllable=true"},
        {R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[-1, 0], [0, -2]], "B": [0, 0]}})", "SOLVED",
         "Wc=[[0.0,0.0],[0.0,0.0]] controllable=false"},
        {R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[1, 0], [0, -2]], "B": [1, 1]}})", "INVALID_INPUT",
         unstable_wc},
        {R"({"key": "ctrl_obsv_gramian", "inputs": {"A": [[1, 0], [0, -2]], "C": [1, 1]}})", "INVALID_INPUT",
         unstable_wo},
        {R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[0]], "B": [1]}})", "INVALID_INPUT", unstable_wc},
        {R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[-1, 0], [0, 0]], "B": [1, 1]}})", "INVALID_INPUT",
         unstable_wc},
        // Eigenvalues +-j beside -1e-6 +- j: computed roots put all four in
        // the left half plane, and the Lyapunov equation is then singular.
        {R"({"key": "ctrl_obsv_gramian", "inputs": {"A": [[0, 1, 0, 0], [-1, 0, 0, 0], [0, 0, -1e-6, 1],
            [0, 0, -1, -1e-6]], "C": [1, 0, 1, 0]}})",
         "INVALID_INPUT", unstable_wo},
        {R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[-1, 0], [0, -2]], "B": [1]}})", "INVALID_INPUT",
         "Controllability Gramian: B needs between 2 and 2 entries."},
        {R"({"key": "ctrl_obsv_gramian", "inputs": {"C": [1, 1]}})", "NEEDS_INPUT",
         "ctrl_obsv_gramian needs A (state matrix (stable, n x n)). Example: solve('ctrl_obsv_gramian', "
         "A=[[-1, 0], [0, -2]], C=[1, 1])."},
    };
    for (const Case& c : cases) check(c);
}

// A JSON number list, or a list of such lists, as runtime Floats.
kz::PyValue floats(const kz::json::Value& v) {
    // Whole numbers such as -2 become Floats too, so the exact solve starts from doubles
    // throughout. The text must fit a double, because std::stod throws when it is out of range.
    if (v.is_number()) return kz::PyValue::from_float(std::stod(v.number_text()));
    std::vector<kz::PyValue> items;
    // The recursion keeps the nesting, so one function serves both the matrix A and the flat
    // vector used for B and C.
    for (const kz::json::Value& x : v.items()) items.push_back(floats(x));
    return kz::new_list(std::move(items));
}

// The rows of an exact matrix as the procedures report them: round12 of
// float() of each entry, written as compact JSON.
std::string reported(const kz::PyValue& w) {
    // The brackets and commas are built by hand and must match the compact form that output()
    // returns, because the two are compared as plain text.
    std::string out = "[";
    for (std::size_t i = 0; i < w.items().size(); ++i) {
        out += i ? ",[" : "[";
        const std::vector<kz::PyValue>& row = w.items()[i].items();
        for (std::size_t j = 0; j < row.size(); ++j) {
            // The order matters: the exact entry becomes a double first and is rounded to 12
            // digits second. Rounding the exact value directly could differ in the last digit from
            // what the procedures report. Both value() calls take success for granted, so the
            // entries must fit a double.
            const kz::PyValue f = ctrl::round12(kz::value_float(row[j]).value()).value();
            // The number goes through the same JSON writer as the answers, so forms such as 1e-6
            // or 1.0 agree. The parentheses are needed because + binds more tightly than the
            // conditional operator.
            out += (j ? "," : "") + kz::json::write(kz::value_to_json(f));
        }
        out += "]";
    }
    return out + "]";
}

// The Gramians through the engine against the exact solution of the
// Lyapunov equation by the toolkit's n^2-unknown solve, rounded the same way:
// dense, lightly damped, stiff and companion pairs, up to 6 x 6.
TEST(Gramians, AgreeWithTheExactLyapunovSolution) {
    // Each A must be stable, or the request is refused and the test stops. None of them is chosen
    // for easy numbers: the second has eigenvalues -0.001 +- j, and the third mixes two that
    // differ by 1e-6 with one 10000 times larger. The 6 x 6 pair means 36 unknowns in the
    // reference solve. The matrices are kept as text so that the request and the reference start
    // from the same digits.
    const std::pair<const char*, const char*> pairs[] = {
        {"[[-1, 0.3, 0.1], [0.2, -2, 0.7], [0.1, 0.1, -3]]", "[0.3, 1, 0.7]"},
        {"[[-1e-3, 1], [-1, -1e-3]]", "[0, 1]"},
        {"[[-1, 0, 0], [0, -1.000001, 0], [0, 0, -1e4]]", "[1, 1, 1e-3]"},
        {"[[0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1], [-0.5, -2.25, -3.5, -2.5]]", "[0.1, -0.2, 0.3, 0.7]"},
        {"[[-1.3, -0.1833, 0.1863, 0.0383, -0.1467, 0.0753], [0.0766, -2.0, -0.1041, 0.1863, 0.0383, -0.1467], "
         "[0.0779, 0.0792, -2.7, -0.1028, 0.1889, 0.0409], [0.0422, 0.0805, 0.0818, -3.4, -0.1015, 0.1902], "
         "[0.1915, 0.0435, 0.0818, 0.0831, -4.1, -0.1002], [-0.0989, 0.1928, 0.0448, 0.0831, 0.0844, -4.8]]",
         "[0.113, 0.213, 0.313, 0.413, 0.513, 0.613]"},
    };
    const kz::PyValue exact = kz::PyValue::from_bool(true);
    for (const auto& [a_text, v_text] : pairs) {
        // The doubles become fractions before any arithmetic, so the products and the solve below
        // lose nothing and rounding happens once, in reported().
        const kz::PyValue a = ctrl::to_fraction_matrix(floats(kz::json::parse(a_text).value())).value();
        const kz::PyValue v = ctrl::to_fraction_matrix(floats(kz::json::parse(v_text).value())).value();
        std::vector<kz::PyValue> q;
        // The weight is the outer product v v^T, for example [[0, 0], [0, 1]] for v = [0, 1]. It
        // equals B B^T when v is used as B and C^T C when it is used as C, so one matrix serves
        // both equations.
        for (const kz::PyValue& vi : v.items()) {
            std::vector<kz::PyValue> row;
            for (const kz::PyValue& vj : v.items()) row.push_back(kz::value_mul(vi, vj).value());
            q.push_back(kz::new_list(std::move(row)));
        }
        const kz::PyValue weight = kz::new_list(std::move(q));
        // The solver handles A^T X + X A = -Q. Passing the transpose turns this into A Wc + Wc A^T
        // = -B B^T, the controllability equation.
        const kz::PyValue wc = ctrl::lyapunov_solve(ctrl::mat_transpose(a).value(), weight, exact).value();
        // Here A goes in as it stands, because the observability equation already has the solver's
        // form.
        const kz::PyValue wo = ctrl::lyapunov_solve(a, weight, exact).value();

        // The original text is spliced into the request, so no number is reformatted on the way to
        // the engine.
        const std::string inputs = std::string(R"("A": )") + a_text;
        kz::Answer c = ask(R"({"key": "ctrl_ctrb_gramian", "inputs": {)" + inputs + R"(, "B": )" + v_text + "}}");
        // A failed assertion ends the whole test, so the pairs after it are not tried; the matrix
        // is printed to show which one it was.
        ASSERT_EQ(c.outcome, "SOLVED") << a_text << "\n" << c.message;
        // The match is on text, so every entry must agree in all of its 12 digits. An almost
        // correct solution fails.
        EXPECT_EQ(output(c, "Wc"), reported(wc)) << a_text;
        // The same vector now plays the part of C, a row, where it was the column B before.
        kz::Answer o = ask(R"({"key": "ctrl_obsv_gramian", "inputs": {)" + inputs + R"(, "C": )" + v_text + "}}");
        ASSERT_EQ(o.outcome, "SOLVED") << a_text << "\n" << o.message;
        EXPECT_EQ(output(o, "Wo"), reported(wo)) << a_text;
    }
}

// Rounding the two halves of a separately computed matrix could leave them different in the last
// digit. A dense, non-symmetric A is used so that no off-diagonal entry is trivially zero.
TEST(Gramians, ReportedMatrixIsExactlySymmetric) {
    kz::Answer a = ask(R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[-1, 0.3, 0.1], [0.2, -2, 0.7],
        [0.1, 0.1, -3]], "B": [0.3, 1, 0.7]}})");
    ASSERT_EQ(a.outcome, "SOLVED") << a.message;
    // Wc is the first output of this procedure. The reference points into the answer, which
    // therefore has to outlive the loop.
    const kz::json::Value& w = a.values.at(0).value;
    // The bound 3 is the size of A in the request and must change with it. Comparing written text
    // also tells 0.0 from -0.0, which a comparison of doubles would not.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_EQ(kz::json::write(w.items()[i].items()[j]), kz::json::write(w.items()[j].items()[i]));
}

// ---- Results beyond the float range ----------------------------------------------------------

// Finite inputs whose exact answer has an entry no double holds: a refusal
// of the user's inputs, not a failure of the program.
TEST(StateSpaceResults, BeyondTheFloatRangeAreRefused) {
    const char* const beyond = ": the result is beyond the floating-point range for these inputs.";
    // Each case needs finite inputs whose result passes about 1.8e308. C = [1e300, 0] gives Wo =
    // diag(1e300, 1e300), which fits, but a determinant of 1e600. In the Gramians the 1e300
    // coupling enters twice, so one diagonal entry reaches about 8e598. In the three placement
    // cases one gain must cancel 1e300 in the trace, and the other then has to balance their
    // product, about 1e600.
    const struct {
        const char* request;
        // This must be the exact title the procedure puts in front of its messages, since the full
        // text is compared.
        const char* display_name;
    } cases[] = {
        // Wc = [[0, 1e160], [1e160, -3e160]] fits; det_Wc = -1e320 does not.
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[0, 1], [-2, -3]], "B": [0, 1e160]}})",
         "Controllability matrix and rank"},
        // Wc itself: A B = [1e600, -3e600].
        {R"({"key": "ctrl_controllability", "inputs": {"A": [[0, 1e300], [-2e300, -3e300]], "B": [0, 1e300]}})",
         "Controllability matrix and rank"},
        {R"({"key": "ctrl_observability", "inputs": {"A": [[0, 1], [-2, -3]], "C": [1e300, 0]}})",
         "Observability matrix and rank"},
        {R"({"key": "ctrl_ctrb_gramian", "inputs": {"A": [[-1, 1e300], [0, -2]], "B": [1, 1]}})",
         "Controllability Gramian"},
        {R"({"key": "ctrl_obsv_gramian", "inputs": {"A": [[-1, 1e300], [0, -2]], "C": [1, 1]}})",
         "Observability Gramian"},
        {R"({"key": "ctrl_ackermann", "inputs": {"A": [[1e300, 1], [0, 0]], "B": [0, 1], "alpha": [1, 4, 4]}})",
         "Pole placement by Ackermann's formula"},
        {R"({"key": "ctrl_deadbeat_gain", "inputs": {"A": [[1e300, 1], [0, 1]], "B": [0, 1]}})",
         "Deadbeat state feedback (discrete time)"},
        {R"({"key": "ctrl_observer_gain", "inputs": {"A": [[0, 1], [0, 1e300]], "C": [1, 0], "alpha": [1, 10, 25]}})",
         "Observer (estimator) gain by pole placement"},
        // The eigenvalues -1e300 and -2e300 fit, but char_poly's constant
        // 2e600 does not; its roots in floats would be NaNs.
        {R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0, 1e300], [-2e300, -3e300]]}})",
         "Eigenvalues (poles) of a state matrix"},
        // B K = 4e600 in the closed-loop matrix.
        {R"({"key": "ctrl_state_feedback_poles", "inputs": {"A": [[0, 1e300], [0, 0]], "B": [0, 1e300],
            "K": [4e300, 4e300]}})",
         "Closed-loop poles under state feedback u = -K x"},
    };
    // The joined message is a temporary string. It lives until the end of this full expression, so
    // the pointer from c_str() is valid during the call to check() but must not be kept beyond it.
    for (const auto& c : cases) check({c.request, "INVALID_INPUT", (std::string(c.display_name) + beyond).c_str()});
}

}  // namespace

// The stability tests end to end: a JSON capability request through the
// engine's runner, the control model's dispatcher, the compute function and
// its checked call.
#include "procedure_requests.h"

namespace {

using ctrl_test::ask;
using ctrl_test::Case;
using ctrl_test::check;
using ctrl_test::values;

TEST(RouthHurwitz, FirstColumnAndRightHalfPlaneRoots) {
    const Case cases[] = {
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 6, 11, 6]}})", "SOLVED",
         "first_column=[1.0,6.0,10.0,6.0] rhp_roots=0 stable=true"},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 2, 3, 4, 5]}})", "SOLVED",
         "first_column=[1.0,2.0,1.0,-6.0,5.0] rhp_roots=2 stable=false"},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 1, 2, 24]}})", "SOLVED",
         "first_column=[1.0,1.0,-22.0,24.0] rhp_roots=2 stable=false"},
        // No sign normalisation: the column keeps the leading sign.
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [-1, -3, -2]}})", "SOLVED",
         "first_column=[-1.0,-3.0,-2.0] rhp_roots=0 stable=true"},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [-1, 2]}})", "SOLVED",
         "first_column=[-1.0,2.0] rhp_roots=1 stable=false"},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [2, 3]}})", "SOLVED",
         "first_column=[2.0,3.0] rhp_roots=0 stable=true"},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [0, 0, 1, 3]}})", "SOLVED",
         "first_column=[1.0,3.0] rhp_roots=0 stable=true"},
        // The floats enter exactly; the column is rounded only on the way out.
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 0.1, 0.02]}})", "SOLVED",
         "first_column=[1.0,0.1,0.02] rhp_roots=0 stable=true"},
        // Degree 11, the largest list: the exact array over twelve rows.
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 11, 55, 165, 330, 462, 462, 330, 165, 55, 11, 1]}})",
         "SOLVED",
         "first_column=[1.0,11.0,40.0,85.8,128.0,143.0,124.121212121,85.0,45.8293706294,19.0,5.67546385503,"
         "1.0] rhp_roots=0 stable=true"},
    };
    for (const Case& c : cases) check(c);
}

TEST(RouthHurwitz, SpecialCasesAndInputRefusals) {
    const char* long_zero =
        "Routh-Hurwitz stability test: a zero appears in the first column of the Routh array (a special case: roots "
        "on or symmetric about the imaginary axis); this capability does not handle it.";
    const char* short_zero =
        "Routh-Hurwitz stability test: a zero appears in the first column of the Routh array (a special case).";
    const Case cases[] = {
        // A whole zero row, a zero at the start of row 1, then the last row.
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 2, 1, 2]}})", "INVALID_INPUT", long_zero},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 0, 1]}})", "INVALID_INPUT", long_zero},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 0, 2, 1]}})", "INVALID_INPUT", long_zero},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 2, 0, 0]}})", "INVALID_INPUT", long_zero},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 3, 2, 0]}})", "INVALID_INPUT", short_zero},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 0]}})", "INVALID_INPUT", short_zero},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [0, 5]}})", "INVALID_INPUT",
         "Routh-Hurwitz stability test: give a polynomial of degree 1 or more."},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [0, 0]}})", "INVALID_INPUT",
         "Routh-Hurwitz stability test: give a polynomial of degree 1 or more."},
        // The pack's length bounds are the procedure's own, so the request's
        // coercion refuses these lists before the procedure runs.
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [5]}})", "INVALID_INPUT",
         "coefficients: needs at least 2 entries, got 1."},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]}})",
         "INVALID_INPUT", "coefficients: allows at most 12 entries, got 13."},
        {R"({"key": "ctrl_routh_hurwitz", "inputs": {}})", "NEEDS_INPUT",
         "ctrl_routh_hurwitz needs coefficients (characteristic polynomial coefficients, highest power of s first). "
         "Example: solve('ctrl_routh_hurwitz', coefficients=[1, 6, 11, 6])."},
    };
    for (const Case& c : cases) check(c);
}

TEST(StableGainRange, BoundedIntervals) {
    const Case cases[] = {
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1], "den": [1, 3, 2, 0]}})", "SOLVED",
         "K_min=0.0 K_max=6.0 w_cross=1.41421356237"},
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1], "den": [1, 6, 11, 6]}})", "SOLVED",
         "K_min=0.0 K_max=60.0 w_cross=3.31662479036"},
        // An open-loop pole in the right half plane: stable between the
        // crossing at s = 0 (K = 6) and the one at w = 1 (K = 10).
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1], "den": [1, 4, 1, -6]}})", "SOLVED",
         "K_min=6.0 K_max=10.0 w_cross=1.0"},
        // The upper end from the crossing at s = 0.
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1, -1], "den": [1, 3, 2]}})", "SOLVED",
         "K_min=0.0 K_max=2.0 w_cross=0.0"},
        // Very small and very large gains: |N(jw)|^2 would leave the float
        // range (1e-320 lost the crossing, 1e400 failed).
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1e-160], "den": [1, 3, 2, 0]}})", "SOLVED",
         "K_min=0.0 K_max=6e160 w_cross=1.41421356237"},
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1e200], "den": [1, 3, 2, 0]}})", "SOLVED",
         "K_min=0.0 K_max=6e-200 w_cross=1.41421356237"},
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1e-300], "den": [1e-300, 3e-300, 2e-300, 0]}})",
         "SOLVED", "K_min=0.0 K_max=6.0 w_cross=1.41421356237"},
        // Near-repeated poles at -1, -1.000001 and -1.000002.
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1], "den": [1, 3.000003, 3.000006000002, 1.000003000002]}})",
         "SOLVED", "K_min=0.0 K_max=8.00002400002 w_cross=1.73205253962"},
    };
    for (const Case& c : cases) check(c);
}

TEST(StableGainRange, Refusals) {
    const Case cases[] = {
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1], "den": [1, 1]}})", "INVALID_INPUT",
         "Range of gain for closed-loop stability (Routh, j-omega crossing): the closed loop is stable for every "
         "large gain (no upper limit)."},
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1], "den": [1, -1]}})", "INVALID_INPUT",
         "Range of gain for closed-loop stability (Routh, j-omega crossing): the closed loop is stable for every "
         "large gain (no upper limit)."},
        // The crossing at w = 1 needs K = 0, which is not a positive gain.
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1], "den": [1, 1, 1, 1]}})", "INVALID_INPUT",
         "Range of gain for closed-loop stability (Routh, j-omega crossing): the closed loop is unstable for every "
         "positive gain."},
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1], "den": [1, 0, 1]}})", "INVALID_INPUT",
         "Range of gain for closed-loop stability (Routh, j-omega crossing): the closed loop is unstable for every "
         "positive gain."},
        // Critical gains near 0.8587, 3.0796 and 8.2817, stable below the
        // first and between the last two.
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [5, 2, 4], "den": [1, 11, 9, 8, 3, 0]}})",
         "INVALID_INPUT",
         "Range of gain for closed-loop stability (Routh, j-omega crossing): the stable gains form more than one "
         "interval."},
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1, 2, 3], "den": [1, 1]}})", "INVALID_INPUT",
         "Range of gain for closed-loop stability (Routh, j-omega crossing): the transfer function must be proper "
         "(numerator degree at most the denominator's)."},
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "den": [1, 1]}})",
         "INVALID_INPUT",
         "Range of gain for closed-loop stability (Routh, j-omega crossing): num needs between 1 and 9 entries."},
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1], "den": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}})",
         "INVALID_INPUT",
         "Range of gain for closed-loop stability (Routh, j-omega crossing): den needs between 1 and 9 entries."},
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1]}})", "NEEDS_INPUT",
         "ctrl_stable_gain_range needs den (denominator of G(s)). Example: solve('ctrl_stable_gain_range', num=[1], "
         "den=[1, 3, 2, 0])."},
    };
    for (const Case& c : cases) check(c);
}

// (s + 1e100)^3 + K 1e200 is stable for K < 8e100: the Routh products and
// the crossing polynomial's stay in range in the variable s / 2^e. The
// Nyquist counts of the same loop and of its mirror at 1e-100.
TEST(StableGainRange, PolesFarFromOne) {
    const Case cases[] = {
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1e200], "den": [1, 3e100, 3e200, 1e300]}})", "SOLVED",
         "K_min=0.0 K_max=8e100 w_cross=1.73205080757e100"},
        {R"({"key": "ctrl_stable_gain_range", "inputs": {"num": [1e-200], "den": [1, 3e-100, 3e-200, 1e-300]}})",
         "SOLVED", "K_min=0.0 K_max=8e-100 w_cross=1.73205080757e-100"},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1e200], "den": [1, 3e100, 3e200, 1e300], "K": 1e101}})",
         "SOLVED", "P=0 Z=2 N=2 stable=false"},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1e-200], "den": [1, 3e-100, 3e-200, 1e-300], "K": 1e-99}})",
         "SOLVED", "P=0 Z=2 N=2 stable=false"},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1e-200], "den": [1, 3e-100, 3e-200, 1e-300], "K": 1e-101}})",
         "SOLVED", "P=0 Z=0 N=0 stable=true"},
    };
    for (const Case& c : cases) check(c);
}

TEST(JuryTest, VerdictsAndNecessaryConditions) {
    const Case cases[] = {
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, -1.2, 0.35]}})", "SOLVED",
         "stable=true P1=0.15 Pm1=2.55"},
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, -2, 1.5]}})", "SOLVED",
         "stable=false P1=0.5 Pm1=4.5"},
        // The sign is normalised before P(1) and P(-1) are formed.
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [-1, 1.2, -0.35]}})", "SOLVED",
         "stable=true P1=0.15 Pm1=2.55"},
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, -1.5, 0.7]}})", "SOLVED",
         "stable=true P1=0.2 Pm1=3.2"},
        // Odd degree: Pm1 = -P(-1).
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, 0, 0, 0.5]}})", "SOLVED",
         "stable=true P1=1.5 Pm1=0.5"},
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, 0]}})", "SOLVED", "stable=true P1=1.0 Pm1=1.0"},
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, 0.5, 0]}})", "SOLVED",
         "stable=true P1=1.5 Pm1=0.5"},
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [0, 1, -0.5]}})", "SOLVED",
         "stable=true P1=0.5 Pm1=1.5"},
        // Roots 0.5, 2 and 3: the first step finds |a_0| < |a_n| and stops.
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, -5.5, 8.5, -3]}})", "SOLVED",
         "stable=false P1=1.0 Pm1=18.0"},
        // Roots 0.5, 0.5 j and -0.5 j pass the first step; a later one decides.
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, -0.5, 0.25, -0.125]}})", "SOLVED",
         "stable=true P1=0.625 Pm1=1.875"},
        // Roots 0.9 and 1.2: a root outside the circle found at the second step.
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, -2.1, 1.08]}})", "SOLVED",
         "stable=false P1=-0.02 Pm1=4.18"},
    };
    for (const Case& c : cases) check(c);
}

TEST(JuryTest, Refusals) {
    const char* singular =
        "Jury (Schur-Cohn) stability test for a discrete polynomial: the Jury table is singular (|a_n| = |a_0| at a "
        "step): a root lies on the unit circle or the test is degenerate.";
    const Case cases[] = {
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, 0, 1]}})", "INVALID_INPUT", singular},
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, 1]}})", "INVALID_INPUT", singular},
        // Reciprocal roots 2 and 0.5, none on the circle.
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, -2.5, 1]}})", "INVALID_INPUT", singular},
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [0, 3]}})", "INVALID_INPUT",
         "Jury (Schur-Cohn) stability test for a discrete polynomial: give a polynomial of degree 1 or more."},
        {R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]}})",
         "INVALID_INPUT", "coefficients: allows at most 12 entries, got 13."},
        {R"({"key": "ctrl_jury_test", "inputs": {}})", "NEEDS_INPUT",
         "ctrl_jury_test needs coefficients (polynomial coefficients in z, highest power first). Example: "
         "solve('ctrl_jury_test', coefficients=[1, -1.2, 0.35])."},
    };
    for (const Case& c : cases) check(c);
}

TEST(PoleStability, PolesAndClass) {
    const Case cases[] = {
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, 6, 11, 6]}})", "SOLVED",
         R"(poles=[-3.0,-2.0,-1.0] max_real_part=-1.0 stability="asymptotically stable")"},
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, 1, 4, 4]}})", "SOLVED",
         R"(poles=[-1.0,{"re":0.0,"im":-2.0},{"re":0.0,"im":2.0}] max_real_part=0.0 stability="marginally stable")"},
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, -1, 2]}})", "SOLVED",
         R"(poles=[{"re":0.5,"im":-1.32287565553},{"re":0.5,"im":1.32287565553}] max_real_part=0.5 )"
         R"(stability="unstable")"},
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, 0]}})", "SOLVED",
         R"(poles=[0.0] max_real_part=0.0 stability="marginally stable")"},
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, 0, 0]}})", "SOLVED",
         R"(poles=[0.0,0.0] max_real_part=0.0 stability="unstable")"},
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, 0, 1]}})", "SOLVED",
         R"(poles=[{"re":0.0,"im":-1.0},{"re":0.0,"im":1.0}] max_real_part=0.0 stability="marginally stable")"},
        // (s^2 + 1)^2: a repeated pair on the axis.
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, 0, 2, 0, 1]}})", "SOLVED",
         R"(poles=[{"re":0.0,"im":-1.0},{"re":0.0,"im":-1.0},{"re":0.0,"im":1.0},{"re":0.0,"im":1.0}] )"
         R"(max_real_part=0.0 stability="unstable")"},
        // A right-half-plane pole decides even beside poles on the axis.
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, -1, 1, -1]}})", "SOLVED",
         R"(poles=[{"re":0.0,"im":-1.0},{"re":0.0,"im":1.0},1.0] max_real_part=1.0 stability="unstable")"},
    };
    for (const Case& c : cases) check(c);
}

// The verdict comes from the exact Routh test of the coefficients, never
// from the rounded poles and their tolerances: poles within 1e-9 of the axis
// are not on it when the coefficients say otherwise.
TEST(PoleStability, VerdictFollowsTheRouthTest) {
    const std::pair<const char*, const char*> cases[] = {
        // (s + 1e-10)(s + 2e-10): both poles lie within the axis tolerance.
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, 3e-10, 2e-20]}})", "asymptotically stable"},
        // Damping 5e-13 around +-j.
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, 1e-12, 1]}})", "asymptotically stable"},
        // Poles 5e-10 +- j, growing slowly.
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, -1e-9, 1]}})", "unstable"},
        // (s + 1)(s - 1e-12): a pole just right of the origin.
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, 0.999999999999, -1e-12]}})", "unstable"},
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [1, 1, 2, 2, 5]}})", "unstable"},
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [-1, -3, -2]}})", "asymptotically stable"},
    };
    for (const auto& [request, expected] : cases) {
        kz::Answer a = ask(request);
        ASSERT_EQ(a.outcome, "SOLVED") << request << "\n" << a.message;
        ASSERT_EQ(a.values.size(), 3u) << request;
        EXPECT_EQ(a.values[2].name, "stability");
        EXPECT_EQ(kz::json::write(a.values[2].value), std::string("\"") + expected + "\"") << request;
    }
}

TEST(PoleStability, Refusals) {
    const Case cases[] = {
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [0, 0, 5]}})", "INVALID_INPUT",
         "Poles and stability of a characteristic polynomial: the polynomial needs degree 1 or more."},
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [0, 0]}})", "INVALID_INPUT",
         "Poles and stability of a characteristic polynomial: the polynomial needs degree 1 or more."},
        {R"({"key": "ctrl_pole_stability", "inputs": {"den": [5]}})", "INVALID_INPUT",
         "den: needs at least 2 entries, got 1."},
        {R"({"key": "ctrl_pole_stability", "inputs": {}})", "NEEDS_INPUT",
         "ctrl_pole_stability needs den (characteristic polynomial (denominator) coefficients, highest power first). "
         "Example: solve('ctrl_pole_stability', den=[1, 6, 11, 6])."},
    };
    for (const Case& c : cases) check(c);
}

TEST(Nyquist, EncirclementsFromPoleCounts) {
    const Case cases[] = {
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, -1], "K": 2}})", "SOLVED",
         "P=1 Z=0 N=-1 stable=true"},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 6, 11, 6], "K": 100}})", "SOLVED",
         "P=0 Z=2 N=2 stable=false"},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 1], "K": -2}})", "SOLVED",
         "P=0 Z=1 N=1 stable=false"},
        // D + K N = [0, 1]: the closed loop loses its only pole.
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1, 0], "den": [1, 1], "K": -1}})", "SOLVED",
         "P=0 Z=0 N=0 stable=true"},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 2, 2]}})", "SOLVED", "P=0 Z=0 N=0 stable=true"},
        // Zeros in the Routh array of D (s^4 + s^3 + 2 s^2 + 2 s + 5) though no
        // pole lies on the axis: P from the poles, Z from the Routh count.
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1, 1], "den": [1, 1, 2, 2, 5]}})", "SOLVED",
         "P=2 Z=2 N=0 stable=false"},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 4, 1, -6], "K": 8}})", "SOLVED",
         "P=1 Z=0 N=-1 stable=true"},
        // Two open-loop poles in the right half plane, both made stable.
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [4, 1], "den": [1, -1, 1]}})", "SOLVED",
         "P=2 Z=0 N=-2 stable=true"},
        // A pole at -1e-12 or +1e-12 beside one at -1 lies off the axis: the
        // regular Routh arrays say so exactly (a floor of 1e-9 on |Re z| once
        // refused both as "a pole on the imaginary axis").
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 1.000000000001, 1e-12]}})", "SOLVED",
         "P=0 Z=0 N=0 stable=true"},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 0.999999999999, -1e-12], "K": 2}})", "SOLVED",
         "P=1 Z=0 N=-1 stable=true"},
        // A closed-loop pole at -1e-12: D + K N = s^2 + s + 1e-12.
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 1, -1], "K": 1.000000000001}})", "SOLVED",
         "P=1 Z=0 N=-1 stable=true"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Nyquist, Refusals) {
    const Case cases[] = {
        // With the default K = 1 the closed loop is s, whose pole is at 0.
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, -1]}})", "INVALID_INPUT",
         "Nyquist criterion: encirclements of -1: a closed-loop pole lies on the imaginary axis: the Nyquist curve "
         "passes through -1."},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 0, 1]}})", "INVALID_INPUT",
         "Nyquist criterion: encirclements of -1: the open loop has a pole on the imaginary axis (the contour needs "
         "an indentation; not handled here)."},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 0]}})", "INVALID_INPUT",
         "Nyquist criterion: encirclements of -1: the open loop has a pole on the imaginary axis (the contour needs "
         "an indentation; not handled here)."},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 1], "K": 0}})", "INVALID_INPUT",
         "Nyquist criterion: encirclements of -1: K must not be zero."},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 1], "K": 1e400}})", "INVALID_INPUT",
         "Nyquist criterion: encirclements of -1: K must be a finite number."},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1, 0, 0], "den": [1, 1]}})", "INVALID_INPUT",
         "Nyquist criterion: encirclements of -1: the transfer function must be proper (numerator degree at most the "
         "denominator's)."},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}})", "INVALID_INPUT",
         "Nyquist criterion: encirclements of -1: den needs between 1 and 9 entries."},
        {R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "K": 2}})", "NEEDS_INPUT",
         "ctrl_nyquist needs den (denominator of G(s)). Example: solve('ctrl_nyquist', num=[1], den=[1, -1], K=2)."},
    };
    for (const Case& c : cases) check(c);
}

TEST(StabilityMargins, OneGainAndOnePhaseCrossover) {
    const Case cases[] = {
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [10], "den": [1, 3, 2, 0]}})", "SOLVED",
         "gm=0.6 gm_db=-4.43697499233 w_pc=1.41421356237 pm_deg=-12.9972080155 w_gc=1.80220330461"},
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [2], "den": [1, 3, 2, 0]}})", "SOLVED",
         "gm=3.0 gm_db=9.54242509439 w_pc=1.41421356237 pm_deg=32.6130970478 w_gc=0.749368275822"},
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [1, 0.5, 1], "den": [1, 0, 0, 0]}})", "SOLVED",
         "gm=2.0 gm_db=6.02059991328 w_pc=1.0 pm_deg=-40.3440172776 w_gc=0.809950974041"},
        // The loop 1 / (s (s + 1) (s + 2)) written with coefficients whose
        // squares leave the float range.
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [1e-300], "den": [1e-300, 3e-300, 2e-300, 0]}})",
         "SOLVED", "gm=6.0 gm_db=15.5630250077 w_pc=1.41421356237 pm_deg=53.4107861777 w_gc=0.445747959632"},
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [1e200], "den": [1e200, 3e200, 2e200, 0]}})", "SOLVED",
         "gm=6.0 gm_db=15.5630250077 w_pc=1.41421356237 pm_deg=53.4107861777 w_gc=0.445747959632"},
        // Frequencies scaled by 1000.
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [1e10], "den": [1, 3000, 2e6, 0]}})", "SOLVED",
         "gm=0.6 gm_db=-4.43697499233 w_pc=1414.21356237 pm_deg=-12.9972080155 w_gc=1802.20330461"},
        // A numerator of the denominator's degree: 0.5 (s + 1)^3 / s^3.
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [0.5, 1.5, 1.5, 0.5], "den": [1, 0, 0, 0]}})", "SOLVED",
         "gm=0.25 gm_db=-12.0411998266 w_pc=0.57735026919 pm_deg=67.5980663672 w_gc=1.3047660265"},
    };
    for (const Case& c : cases) check(c);
}

TEST(StabilityMargins, Refusals) {
    const char* name = "Gain and phase margins: ";
    const std::string no_phase =
        std::string(name) + "the phase never crosses -180 degrees: the gain margin is infinite.";
    const Case cases[] = {
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [1], "den": [1, 1]}})", "INVALID_INPUT",
         "Gain and phase margins: |L(jw)| never crosses 1: the phase margin is not defined."},
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [2], "den": [1, 1]}})", "INVALID_INPUT",
         no_phase.c_str()},
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [1], "den": [1, 0, 0]}})", "INVALID_INPUT",
         no_phase.c_str()},
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [1], "den": [1, 0, 1]}})", "INVALID_INPUT",
         no_phase.c_str()},
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [1], "den": [1, 1, 1, 1]}})", "INVALID_INPUT",
         "Gain and phase margins: the transfer function has a pole at this point."},
        // A notch at w = 1 takes |L| below 1 between two crossovers.
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [2, 0.02, 2], "den": [1, 1, 0]}})", "INVALID_INPUT",
         "Gain and phase margins: the loop needs exactly one gain crossover (|L(jw)| = 1) for this capability."},
        // A conditionally stable loop, 100 (s + 1)^2 / (s^3 (s + 10)^2): the
        // phase rises above -180 degrees and falls back.
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [100, 200, 100], "den": [1, 20, 100, 0, 0, 0]}})",
         "INVALID_INPUT", "Gain and phase margins: the loop needs exactly one phase crossover for this capability."},
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [1, 2, 3, 4], "den": [1, 1]}})", "INVALID_INPUT",
         "Gain and phase margins: the transfer function must be proper (numerator degree at most the denominator's)."},
        {R"({"key": "ctrl_stability_margins", "inputs": {"num": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "den": [1, 1]}})",
         "INVALID_INPUT", "Gain and phase margins: num needs between 1 and 9 entries."},
    };
    for (const Case& c : cases) check(c);
}

TEST(SensitivityPeak, PeakAndModulusMargin) {
    const Case cases[] = {
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [2], "den": [1, 3, 2, 0]}})", "SOLVED",
         "Ms=2.31231401463 Ms_db=7.28093622784 w_ms=0.92529000621 sm=0.432467214087"},
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [1], "den": [1, 1, 0]}})", "SOLVED",
         "Ms=1.46788982501 Ms_db=3.33386920174 w_ms=1.16877089448 sm=0.681250038633"},
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [1], "den": [1, 2, 1]}})", "SOLVED",
         "Ms=1.11803398875 Ms_db=0.969100130081 w_ms=2.0 sm=0.894427191"},
        // The first loop with tiny and with huge coefficients (|D(jw)|^2 once
        // underflowed to zero and failed) and with frequencies scaled by 1000.
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [2e-200], "den": [1e-200, 3e-200, 2e-200, 0]}})",
         "SOLVED", "Ms=2.31231401463 Ms_db=7.28093622784 w_ms=0.92529000621 sm=0.432467214087"},
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [2e200], "den": [1e200, 3e200, 2e200, 0]}})", "SOLVED",
         "Ms=2.31231401463 Ms_db=7.28093622784 w_ms=0.92529000621 sm=0.432467214087"},
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [2e9], "den": [1, 3000, 2e6, 0]}})", "SOLVED",
         "Ms=2.31231401463 Ms_db=7.28093622784 w_ms=925.29000621 sm=0.432467214087"},
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [1], "den": [1, 0.1, 0]}})", "SOLVED",
         "Ms=10.0622137253 Ms_db=20.0538707534 w_ms=1.002484537 sm=0.099381709363"},
        // A lightly damped closed loop, s^2 + 2e-6 s + 1: the peak from the
        // expanded |D(jw)|^2 / |D(jw) + N(jw)|^2 came out 500005.530522.
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [1], "den": [1, 2e-6, 0]}})", "SOLVED",
         "Ms=500000.000001 Ms_db=113.979400087 w_ms=1.0 sm=2e-6"},
    };
    for (const Case& c : cases) check(c);
}

TEST(SensitivityPeak, Refusals) {
    const Case cases[] = {
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [10], "den": [1, 3, 2, 0]}})", "INVALID_INPUT",
         "Peak sensitivity Ms and modulus margin: the closed loop must be stable."},
        // A closed loop with poles on the axis (s^2 + 1) is not stable either.
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [1], "den": [1, 0, 0]}})", "INVALID_INPUT",
         "Peak sensitivity Ms and modulus margin: the closed loop must be stable."},
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [1], "den": [1, 1]}})", "INVALID_INPUT",
         "Peak sensitivity Ms and modulus margin: |S(jw)| never exceeds 1: its supremum is approached only as w -> "
         "infinity."},
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [1, 1], "den": [1, 2]}})", "INVALID_INPUT",
         "Peak sensitivity Ms and modulus margin: the transfer function must be strictly proper (numerator degree "
         "below the denominator's)."},
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [1], "den": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}})",
         "INVALID_INPUT", "Peak sensitivity Ms and modulus margin: den needs between 1 and 9 entries."},
        {R"({"key": "ctrl_sensitivity_peak", "inputs": {"num": [2]}})", "NEEDS_INPUT",
         "ctrl_sensitivity_peak needs den (denominator of L(s)). Example: solve('ctrl_sensitivity_peak', num=[2], "
         "den=[1, 3, 2, 0])."},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace

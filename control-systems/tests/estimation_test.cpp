// The discrete Riccati, Kalman filter and Lyapunov procedures end to end: a
// JSON capability request through the engine's runner, the control model's
// dispatcher, the compute function and its checked call. Values that are
// not round numbers were confirmed with a 60-digit solution of the same
// equations.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ctrl/matrix.h"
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

// Ill-conditioned problems (solutions of 1e7 and 1e8 from unit weights):
// unrefined float solves leave the gain jittering from pass to pass at
// their noise level, which reached the leading digits; the passes' solves
// corrected in double-double settle the gain and the solution on their
// 60-digit values. The 4 x 4 gain once came out as [85.3453909053,
// -113.846428295, -138.142234293, -219.965791827] and the 2 x 2 solution's
// first entry as 96116511.4786.
// The poles come from the closed-loop polynomial formed exactly; formed in
// floats it had put the 4 x 4 loop's slowest pole at -0.0326228754774
// (-0.0326228672172 from 60 digits).
// Weights far from 1 in the discrete regulator and the Kalman-Bucy filter:
// answered where the doubles resolve the solution (closed forms: the first
// order dlqr's P -> q / (1 - a^2) for a stable a and an expensive input, a
// closed-loop pole at 1 / a for an unstable one, the deadbeat gain a for a
// cheap input; the filter of the double integrator, L = [sqrt 2 V^-1/4,
// V^-1/2]), else the range refusal, never a wrong gain (dlqr with R = 1e100
// and the filter with V = 1e200 once gave one gain for every weight).
TEST(DiscreteLqr, WeightsFarFromOneAreSolvedOrRefusedAsBeyondTheRange) {
    const std::string dlqr_range =
        "Discrete-time LQR gain (discrete Riccati equation): the result is beyond the "
        "floating-point range for these inputs.";
    const std::string filter_range =
        "Steady-state Kalman-Bucy filter gain: the result is beyond the floating-point range for these inputs.";
    const Case cases[] = {
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[0.5]], "B": [1], "Q": [[1]], "R": 1e200}})", "SOLVED",
         "K=[6.66666666667e-201] P=[[1.33333333333]] poles=[0.5]"},
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[2]], "B": [1], "Q": [[1]], "R": 1e200}})", "SOLVED",
         "K=[1.5] P=[[3e200]] poles=[0.5]"},
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[2]], "B": [1], "Q": [[1]], "R": 1e-200}})", "SOLVED",
         "K=[2.0] P=[[1.0]] poles=[0.0]"},
        // Closed-loop poles within 1e-15 of the unit circle.
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[1, 1], [0, 1]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1e60}})",
         "INVALID_INPUT", dlqr_range.c_str()},
        {R"({"key": "ctrl_dlqr", "inputs": {"A": [[1, 1], [0, 1]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1e100}})",
         "INVALID_INPUT", dlqr_range.c_str()},
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[0, 1], [0, 0]], "C": [1, 0], "W": [[1, 0], [0, 1]], "V": 1e100}})",
         "SOLVED",
         "L=[1.41421356237e-25,1e-50] P=[[1.41421356237e75,1e50],[1e50,1.41421356237e25]] "
         R"(poles=[{"re":-7.07106781187e-26,"im":-7.07106781187e-26},{"re":-7.07106781187e-26,"im":7.07106781187e-26}])"},
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[0, 1], [0, 0]], "C": [1, 0], "W": [[1, 0], [0, 1]], "V": 1e200}})",
         "SOLVED",
         "L=[1.41421356237e-50,1e-100] P=[[1.41421356237e150,1e100],[1e100,1.41421356237e50]] "
         R"(poles=[{"re":-7.07106781187e-51,"im":-7.07106781187e-51},{"re":-7.07106781187e-51,"im":7.07106781187e-51}])"},
        // A noise intensity of 1e-200: the solution's entries span more than
        // the doubles resolve beside one another.
        {R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[0, 1], [0, 0]], "C": [1, 0], "W": [[1, 0], [0, 1]], "V": 1e-200}})",
         "INVALID_INPUT", filter_range.c_str()},
    };
    for (const Case& c : cases) check(c);
}

TEST(DiscreteLqr, IllConditionedProblemsReachTheirTrueSolutions) {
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

// ---- Fast-sampled plants ------------------------------------------------------------

using Rows = std::vector<std::vector<long double>>;

// A continuous plant x' = A x + B u.
struct Plant {
    const char* name;
    std::vector<std::vector<double>> a;
    std::vector<double> b;
};

// The zero-order-hold model at the period t: the blocks e^(A t) and
// (integral of e^(A s) ds) B of the exponential of [[A t, B t], [0, 0]].
void sample(const Plant& plant, double t, std::vector<std::vector<double>>& ad, std::vector<double>& bd) {
    const std::size_t n = plant.b.size();
    std::vector<kz::PyValue> rows;
    for (std::size_t i = 0; i <= n; ++i) {
        std::vector<double> row(n + 1, 0.0);
        for (std::size_t j = 0; i < n && j < n; ++j) row[j] = plant.a[i][j] * t;
        if (i < n) row[n] = plant.b[i] * t;
        rows.push_back(kz::new_float_list(row));
    }
    kz::PyResult e = ctrl::expm_scaling_squaring(kz::new_list(std::move(rows)));
    ASSERT_TRUE(e.ok());
    ad.assign(n, std::vector<double>(n));
    bd.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) ad[i][j] = e.value().items()[i].items()[j].as_float();
        bd[i] = e.value().items()[i].items()[n].as_float();
    }
}

std::string json_numbers(const std::vector<double>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", v[i]);
        out += (i ? ", " : "") + std::string(buf);
    }
    return out + "]";
}

std::string json_rows(const std::vector<std::vector<double>>& m) {
    std::string out = "[";
    for (std::size_t i = 0; i < m.size(); ++i) out += (i ? ", " : "") + json_numbers(m[i]);
    return out + "]";
}

Rows mul(const Rows& x, const Rows& y) {
    Rows out(x.size(), std::vector<long double>(y[0].size(), 0.0L));
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t k = 0; k < y.size(); ++k)
            for (std::size_t j = 0; j < y[0].size(); ++j) out[i][j] += x[i][k] * y[k][j];
    return out;
}

Rows transpose(const Rows& x) {
    Rows out(x[0].size(), std::vector<long double>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = 0; j < x[0].size(); ++j) out[j][i] = x[i][j];
    return out;
}

long double frobenius(const Rows& x) {
    long double s = 0.0L;
    for (const auto& row : x)
        for (long double v : row) s += v * v;
    return std::sqrt(s);
}

// The residual of P = A^T P A - A^T P B (R + B^T P B)^-1 B^T P A + Q (B a
// column), in long double, relative to the sum of the sizes of its terms.
long double riccati_residual(const Rows& a, const Rows& b, const Rows& p, double r) {
    const std::size_t n = a.size();
    const Rows at = transpose(a);
    const Rows atpa = mul(mul(at, p), a);
    const Rows btpa = mul(mul(transpose(b), p), a);
    const long double d = r + mul(mul(transpose(b), p), b)[0][0];
    const Rows gain_term = mul(transpose(btpa), btpa);
    Rows res(n, std::vector<long double>(n));
    Rows q(n, std::vector<long double>(n, 0.0L));
    for (std::size_t i = 0; i < n; ++i) q[i][i] = 1.0L;
    Rows scaled_gain = gain_term;
    for (auto& row : scaled_gain)
        for (long double& v : row) v /= d;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) res[i][j] = atpa[i][j] - scaled_gain[i][j] + q[i][j] - p[i][j];
    return frobenius(res) / (frobenius(atpa) + frobenius(scaled_gain) + frobenius(q) + frobenius(p));
}

Rows rows_of(const kz::json::Value& m) {
    Rows out;
    for (const auto& row : m.items()) {
        out.emplace_back();
        for (const auto& x : row.items()) out.back().push_back(std::stold(x.number_text()));
    }
    return out;
}

Rows long_rows(const std::vector<std::vector<double>>& m) {
    Rows out;
    for (const auto& row : m) out.emplace_back(row.begin(), row.end());
    return out;
}

Rows column(const std::vector<double>& v) {
    Rows out;
    for (double x : v) out.push_back({x});
    return out;
}

TEST(DiscreteRiccati, FastSampledPlantsAreSolved) {
    // Sampled from 0.5 s down to 1 ms, with Q = I and R = 1: every discrete
    // LQR and Kalman gain is answered, and the shown solution (12 digits)
    // satisfies its Riccati equation to 1e-9 of the size of its terms. The
    // deadbeat start of the fast-sampled ones is huge and made the first
    // pass singular ("the matrix is singular" from the triple integrator at
    // 1 ms, the cart-pendulum from 20 ms down).
    const double g = 9.81, cart = 1.0, bob = 0.1, arm = 0.5;
    const Plant plants[] = {
        {"double integrator", {{0, 1}, {0, 0}}, {0, 1}},
        {"triple integrator", {{0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, {0, 0, 1}},
        {"cart-pendulum",
         {{0, 1, 0, 0}, {0, 0, -bob * g / cart, 0}, {0, 0, 0, 1}, {0, 0, (cart + bob) * g / (cart * arm), 0}},
         {0, 1 / cart, 0, -1 / (cart * arm)}},
        // Three unit masses in a chain of unit springs and 0.1 dampers,
        // positions then velocities, the force on the first mass.
        {"three-mass chain",
         {{0, 0, 0, 1, 0, 0},
          {0, 0, 0, 0, 1, 0},
          {0, 0, 0, 0, 0, 1},
          {-2, 1, 0, -0.2, 0.1, 0},
          {1, -2, 1, 0.1, -0.2, 0.1},
          {0, 1, -1, 0, 0.1, -0.1}},
         {0, 0, 0, 1, 0, 0}},
    };
    const double periods[] = {0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001};
    for (const Plant& plant : plants) {
        const std::size_t n = plant.b.size();
        std::vector<std::vector<double>> eye(n, std::vector<double>(n, 0.0));
        for (std::size_t i = 0; i < n; ++i) eye[i][i] = 1.0;
        std::vector<double> first(n, 0.0);
        first[0] = 1.0;
        for (double t : periods) {
            std::vector<std::vector<double>> ad;
            std::vector<double> bd;
            sample(plant, t, ad, bd);
            const std::string where = std::string(plant.name) + " at T = " + std::to_string(t);
            const std::string common = R"(, "Q": )" + json_rows(eye) + R"(, "R": 1}})";
            kz::Answer lqr = ctrl_test::ask(R"({"key": "ctrl_dlqr", "inputs": {"A": )" + json_rows(ad) + R"(, "B": )" +
                                            json_numbers(bd) + common);
            ASSERT_EQ(lqr.outcome, "SOLVED") << where << ": " << lqr.message;
            EXPECT_LT(riccati_residual(long_rows(ad), column(bd), rows_of(lqr.values[1].value), 1.0), 1e-9L) << where;
            // The filter measures the first state; its prior covariance solves
            // the regulator equation of (A^T, C^T).
            kz::Answer filter = ctrl_test::ask(R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"A": )" +
                                               json_rows(ad) + R"(, "C": )" + json_numbers(first) + common);
            ASSERT_EQ(filter.outcome, "SOLVED") << where << ": " << filter.message;
            EXPECT_LT(riccati_residual(transpose(long_rows(ad)), column(first), rows_of(filter.values[1].value), 1.0),
                      1e-9L)
                << where;
        }
    }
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

TEST(KalmanBucy, NearlyUnobservablePairIsSolved) {
    // The dual of a regulator whose unstable mode is reached through 1e-4;
    // once refused with "the matrix is singular". The values agree with a
    // 50-digit Newton iteration to every digit shown.
    check({R"({"key": "ctrl_kalman_bucy", "inputs": {"A": [[1, 0], [0, 2]], "C": [1, 1e-4], "W": [[1, 0], [0, 1]],
            "V": 1}})",
           "SOLVED",
           "L=[-7.24264069087,136568.542552] P=[[25.7279220885,-329705.627794],[-329705.627794,4662741703.46]] "
           "poles=[-2.00000000375,-1.41421356061]"});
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

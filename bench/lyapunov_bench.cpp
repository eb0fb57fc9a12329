// Times the exact continuous and discrete Lyapunov solves beside SciPy's float
// solvers measured in the same run, on 8 distinct dense stable matrices per size with
// full-mantissa entries, taken in turn:
//
//  - lyapunov_solve of A and the identity (A^T P + P A + I = 0 in fractions);
//  - the Gramian kernel: lyapunov_solve of A^T and B B^T for a full-mantissa
//    B (A Wc + Wc A^T + B B^T = 0), and the determinant of the Gramian;
//  - discrete_lyapunov_solve of A scaled to an infinity norm of 0.8 (so
//    that every eigenvalue lies inside the unit circle) and the identity
//    (A^T P A - P + I = 0 in fractions);
//  - for n up to 6, the ctrl_lyapunov, ctrl_discrete_lyapunov,
//    ctrl_ctrb_gramian and ctrl_obsv_gramian requests end to end through
//    kz::run_capability (both runs of the checked call).
//
// The peer is scipy.linalg.solve_continuous_lyapunov (for the discrete
// equation scipy.linalg.solve_discrete_lyapunov) on the same matrices,
// run by /usr/bin/python3: a solve in floats, so a measure of the size of
// the work rather than the same problem (an exact solution carries
// thousands of digits). Each figure is a median of batches. Run by hand.
//
//   lyapunov_bench [--no-peer]
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/model.h"
#include "ctrl/riccati.h"
#include "kz/engine.h"
#include "kz/json.h"
#include "kz/lib.h"

namespace {

using bench::Matrix;
using kz::PyValue;

constexpr int kInputs = 8;

PyValue exact(const PyValue& m) { return ctrl::to_fraction_matrix(m).value(); }

std::string vector_json(const std::vector<double>& v) {
    std::string out = "[";
    for (std::size_t j = 0; j < v.size(); ++j) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%s%.17g", j ? ", " : "", v[j]);
        out += buf;
    }
    return out + "]";
}

std::string matrix_json(const Matrix& a) {
    std::string out = "[";
    for (std::size_t i = 0; i < a.size(); ++i) out += (i ? ", " : "") + vector_json(a[i]);
    return out + "]";
}

// A full-mantissa input vector for the Gramians.
std::vector<double> input_vector(const Matrix& a) {
    std::vector<double> b;
    for (std::size_t i = 0; i < a.size(); ++i) b.push_back(a[i][(i + 1) % a.size()] + 0.25);
    return b;
}

// a scaled to an infinity norm of 0.8: its spectral radius is at most that.
Matrix inside_unit_circle(const Matrix& a) {
    double norm = 0.0;
    for (const auto& row : a) {
        double sum = 0.0;
        for (double x : row) sum += x < 0.0 ? -x : x;
        norm = sum > norm ? sum : norm;
    }
    Matrix out = a;
    for (auto& row : out)
        for (double& x : row) x *= 0.8 / norm;
    return out;
}

Matrix outer(const std::vector<double>& b) {
    Matrix q(b.size(), std::vector<double>(b.size()));
    for (std::size_t i = 0; i < b.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) q[i][j] = b[i] * b[j];
    return q;
}

// Median microseconds per call, the calls cycling through the inputs.
double median_us(const std::function<void(int)>& call, int batch_ms) {
    int next = 0;
    return bench::median_batch_us([&] { call(next++ % kInputs); }, 7, batch_ms);
}

void row(const std::string& what, int n, double us, double target, double peer) {
    char target_text[16] = "-";
    if (target > 0.0) std::snprintf(target_text, sizeof target_text, "%.0f", target);
    char peer_text[32] = "-";
    char ratio_text[16] = "-";
    if (peer > 0.0) {
        std::snprintf(peer_text, sizeof peer_text, "%.1f", peer);
        std::snprintf(ratio_text, sizeof ratio_text, "%.1f", us / peer);
    }
    const char* verdict = target <= 0.0 ? "" : us <= target ? "met" : "not met";
    std::printf("%-34s %3d %12.1f %10s %10s %7s  %s\n", what.c_str(), n, us, target_text, peer_text, ratio_text,
                verdict);
}

}  // namespace

int main(int argc, char** argv) {
    const bool with_peer = !(argc > 1 && std::strcmp(argv[1], "--no-peer") == 0);
    const kz::Model& model = ctrl::control_model();
    std::printf("%-34s %3s %12s %10s %10s %7s\n", "solve", "n", "median us", "target us", "scipy us", "ratio");
    for (int n : {2, 4, 6, 8, 10}) {
        const std::vector<Matrix> as = bench::stable_matrices(n, kInputs);
        std::vector<Matrix> at, bbt, id, ad, adt;
        std::vector<PyValue> a_exact, at_exact, q_exact, bbt_exact, ad_exact;
        for (const Matrix& a : as) {
            ad.push_back(inside_unit_circle(a));
            adt.push_back(bench::transpose(ad.back()));
            ad_exact.push_back(exact(bench::float_matrix(ad.back())));
            at.push_back(bench::transpose(a));
            bbt.push_back(outer(input_vector(a)));
            id.push_back(bench::identity(n));
            a_exact.push_back(exact(bench::float_matrix(a)));
            at_exact.push_back(exact(bench::float_matrix(at.back())));
            q_exact.push_back(exact(bench::float_matrix(id.back())));
            bbt_exact.push_back(exact(bench::float_matrix(bbt.back())));
        }
        const double target = n == 6 ? 2000.0 : n == 10 ? 50000.0 : 0.0;
        const int batch_ms = n <= 6 ? 20 : 100;

        const double lyap = median_us(
            [&](int k) { (void)ctrl::lyapunov_solve(a_exact[k], q_exact[k], PyValue::from_bool(true)); }, batch_ms);
        // SciPy's a X + X a^T = -q with a = A^T is A^T P + P A + Q = 0.
        row("exact Lyapunov", n, lyap, target, with_peer ? bench::scipy_lyapunov_us(at, id) : -1.0);

        const double gram = median_us(
            [&](int k) {
                auto w = ctrl::lyapunov_solve(at_exact[k], bbt_exact[k], PyValue::from_bool(true));
                if (w.ok()) (void)ctrl::det_exact(w.value());
            },
            batch_ms);
        row("exact Gramian (solve, det)", n, gram, target, with_peer ? bench::scipy_lyapunov_us(as, bbt) : -1.0);

        const double discrete = median_us(
            [&](int k) { (void)ctrl::discrete_lyapunov_solve(ad_exact[k], q_exact[k], PyValue::from_bool(true)); },
            batch_ms);
        // SciPy's a X a^T - X + q = 0 with a = A^T is A^T P A - P + Q = 0.
        row("exact discrete Lyapunov", n, discrete, 0.0, with_peer ? bench::scipy_lyapunov_us(adt, id, true) : -1.0);

        if (n > 6) continue;
        for (const char* key : {"ctrl_lyapunov", "ctrl_discrete_lyapunov", "ctrl_ctrb_gramian", "ctrl_obsv_gramian"}) {
            std::vector<std::vector<kz::GivenPair>> requests;
            const std::string k = key;
            for (std::size_t c = 0; c < as.size(); ++c) {
                const Matrix& a = k == "ctrl_discrete_lyapunov" ? ad[c] : as[c];
                const bool with_q = k == "ctrl_lyapunov" || k == "ctrl_discrete_lyapunov";
                const std::string second = with_q                     ? "\"Q\": " + matrix_json(bench::identity(n))
                                           : k == "ctrl_ctrb_gramian" ? "\"B\": " + vector_json(input_vector(a))
                                                                      : "\"C\": " + vector_json(input_vector(a));
                auto parsed = kz::json::parse("{\"A\": " + matrix_json(a) + ", " + second + "}");
                std::vector<kz::GivenPair> given;
                for (const auto& [name, value] : parsed.value().members())
                    given.emplace_back(name, kz::input_from_json(value));
                requests.push_back(std::move(given));
            }
            kz::Answer answer = kz::run_capability(model, key, requests[0], std::nullopt);
            const double us =
                median_us([&](int k) { answer = kz::run_capability(model, key, requests[k], std::nullopt); }, batch_ms);
            row(std::string(key) + " (" + answer.outcome + ")", n, us, 0.0, -1.0);
        }
    }
    return 0;
}

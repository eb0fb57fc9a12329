// The speed figures of the numeric hot paths beside their targets: the root
// finder at degrees 3, 8 and 20, the pole-zero and DC-gain procedures on a
// degree-8 denominator end to end through kz::run_capability (both runs of
// the checked call), the exact continuous Lyapunov solve and the exact
// Gramian (its solve and determinant) at 6x6 and 10x10 on 8 distinct
// matrices with full-mantissa entries taken in turn, beside SciPy's float
// solve_continuous_lyapunov on the same matrices (a measure of the size of
// the work, not the same problem), and the float matrix exponential at n = 10.
// The root figures are of first runs: the iteration runs the root finder
// remembers are forgotten before each call. "poles_zeros beside numpy"
// times ctrl_poles_zeros end to end on 64 distinct degree-8 denominators in
// turn beside numpy.roots (run by /usr/bin/python3 in the same run) on the
// same polynomials, against the target of twice numpy's time.
// Each figure is the median of 11 batches. Run by hand; not a test.
//
//   speed_bench [part]   only the figures whose name starts with `part`
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/model.h"
#include "ctrl/poly.h"
#include "kz/engine.h"
#include "kz/json.h"
#include "kz/lib.h"

namespace {

using kz::PyValue;

// Median microseconds per call over 11 batches of at least `batch_ms` each.
double median_micros(const std::function<void()>& call, int batch_ms) {
    return bench::median_batch_us(call, 11, batch_ms);
}

// The real coefficients of the monic polynomial with roots on rings: pairs
// of modulus 1 + 0.1 k, and -0.5 for an odd degree; all in the left half
// plane when `stable`.
std::vector<double> ring_polynomial(int degree, bool stable = false) {
    std::vector<double> p{1.0};
    auto times = [&p](const std::vector<double>& f) { p = bench::poly_times(p, f); };
    const int count = degree / 2;
    for (int k = 0; k < count; ++k) {
        const double angle = stable ? std::numbers::pi * (0.5 + (k + 0.5) / (2.0 * (count + 1)))
                                    : std::numbers::pi * (k + 0.5) / (count + 1);
        const std::complex<double> z = std::polar(1.0 + 0.1 * k, angle);
        times({1.0, -2.0 * z.real(), std::norm(z)});
    }
    if (degree % 2 == 1) times({1.0, 0.5});
    return p;
}

using bench::float_matrix;
using bench::identity;
using bench::stable_matrix;

std::string list_text(const std::vector<double>& p) {
    std::string out = "[";
    for (double c : p) {
        if (out.size() > 1) out += ", ";
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", c);
        out += buf;
    }
    return out + "]";
}

std::vector<kz::GivenPair> given_of(const std::string& json) {
    std::vector<kz::GivenPair> given;
    auto parsed = kz::json::parse(json);
    if (!parsed.ok()) return given;
    for (const auto& [name, value] : parsed.value().members()) given.emplace_back(name, kz::input_from_json(value));
    return given;
}

// A figure with its target; no target when `target` is 0.
void row(const char* what, double micros, double target) {
    if (target == 0.0) {
        std::printf("%-44s %12.1f %12s\n", what, micros, "-");
        return;
    }
    std::printf("%-44s %12.1f %12.1f  %s\n", what, micros, target, micros <= target ? "met" : "not met");
}

// A peer's figure measured in the same run; "-" when it could not run.
void peer_row(const char* what, double micros) {
    if (micros < 0.0) {
        std::printf("%-44s %12s\n", what, "-");
        return;
    }
    std::printf("%-44s %12.1f\n", what, micros);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string part = argc > 1 ? argv[1] : "";
    auto wanted = [&part](const std::string& name) { return name.rfind(part, 0) == 0; };
    std::printf("%-44s %12s %12s\n", "figure", "median us", "target us");
    for (int degree : {3, 8, 20}) {
        const std::string name = "roots, degree " + std::to_string(degree);
        if (!wanted(name)) continue;
        const PyValue p = kz::new_float_list(ring_polynomial(degree));
        // Each call runs as a first one: the runs the root finder remembers
        // are forgotten before it.
        const double us = median_micros(
            [&] {
                ctrl::forget_root_runs();
                (void)ctrl::coeffs_roots(p);
            },
            20);
        row(name.c_str(), us, degree == 3 ? 0.0 : degree == 8 ? 30.0 : 150.0);
    }
    const kz::Model& model = ctrl::control_model();
    const std::string den8 = list_text(ring_polynomial(8, true));
    for (const char* key : {"ctrl_poles_zeros", "ctrl_dc_gain"}) {
        if (!wanted(key)) continue;
        const auto given = given_of("{\"num\": [1, 2], \"den\": " + den8 + "}");
        kz::Answer answer = kz::run_capability(model, key, given, std::nullopt);
        // A first request (nothing remembered from the one before; its
        // checked call's second run repeats the first's roots), and the same
        // request again.
        const double us = median_micros(
            [&] {
                ctrl::forget_root_runs();
                answer = kz::run_capability(model, key, given, std::nullopt);
            },
            20);
        const std::string name = std::string(key) + ", degree-8 den (" + answer.outcome + ")";
        row(name.c_str(), us, 150.0);
        const double again = median_micros([&] { answer = kz::run_capability(model, key, given, std::nullopt); }, 20);
        row(("  the same request again (" + answer.outcome + ")").c_str(), again, 0.0);
    }
    if (wanted("poles_zeros beside numpy")) {
        // Stable degree-8 denominators: four pairs of moduli 0.3 .. 3 at
        // angles within the left half plane, each polynomial its own.
        std::vector<std::string> dens;
        std::vector<std::vector<double>> polys;
        for (int i = 0; i < 64; ++i) {
            std::vector<double> p{1.0};
            for (int k = 0; k < 4; ++k) {
                const double radius = 0.3 + 0.7 * k + 0.01 * i;
                const double angle = std::numbers::pi * (0.55 + 0.1 * k + 0.001 * i);
                const std::complex<double> z = std::polar(radius, angle);
                p = bench::poly_times(p, {1.0, -2.0 * z.real(), std::norm(z)});
            }
            polys.push_back(p);
            dens.push_back(list_text(p));
        }
        std::vector<std::vector<kz::GivenPair>> requests;
        for (const std::string& den : dens) requests.push_back(given_of("{\"num\": [1, 2], \"den\": " + den + "}"));
        std::size_t next = 0;
        std::string outcome;
        const double ours = median_micros(
            [&] {
                const kz::Answer answer = kz::run_capability(model, "ctrl_poles_zeros", requests[next], std::nullopt);
                outcome = answer.outcome;
                next = (next + 1) % requests.size();
            },
            20);
        // The denominators go to numpy through a private temporary file.
        double theirs = 0.0;
        char path[] = "/tmp/kestro_bench_dens_XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) {
            if (FILE* f = fdopen(fd, "w")) {
                for (const std::string& den : dens) std::fprintf(f, "%s\n", den.c_str());
                std::fclose(f);
                const std::string script = std::string(
                                               "/usr/bin/python3 -c \"import sys,numpy,time,statistics,json\n"
                                               "ps=[numpy.array(json.loads(l)) for l in open(sys.argv[1])]\n"
                                               "ts=[]\n"
                                               "for b in range(11):\n"
                                               "    n=0; t=time.perf_counter()\n"
                                               "    while time.perf_counter()-t<0.02:\n"
                                               "        numpy.roots(ps[n%64]); n+=1\n"
                                               "    ts.append((time.perf_counter()-t)/n*1e6)\n"
                                               "print(statistics.median(ts))\" ") +
                                           path;
                if (FILE* py = popen(script.c_str(), "r")) {
                    char line[64] = "";
                    if (std::fgets(line, sizeof line, py)) theirs = std::strtod(line, nullptr);
                    pclose(py);
                }
            } else {
                close(fd);
            }
            unlink(path);
        }
        row(("ctrl_poles_zeros, 64 distinct degree-8 dens (" + outcome + ")").c_str(), ours,
            theirs > 0.0 ? 2.0 * theirs : 0.0);
        peer_row("  numpy.roots on the same denominators", theirs > 0.0 ? theirs : -1.0);
    }
    for (int n : {6, 10}) {
        if (!wanted("exact")) continue;
        const auto as = bench::stable_matrices(n, 8);
        std::vector<bench::Matrix> at, bbt;
        std::vector<PyValue> a_exact, at_exact, q_exact, bbt_exact;
        for (const auto& a : as) {
            at.push_back(bench::transpose(a));
            std::vector<double> b;
            for (int i = 0; i < n; ++i) b.push_back(a[i][(i + 1) % n] + 0.25);
            bench::Matrix w(n, std::vector<double>(n));
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) w[i][j] = b[i] * b[j];
            bbt.push_back(w);
            a_exact.push_back(ctrl::to_fraction_matrix(float_matrix(a)).value());
            at_exact.push_back(ctrl::to_fraction_matrix(float_matrix(at.back())).value());
            q_exact.push_back(ctrl::to_fraction_matrix(float_matrix(identity(n))).value());
            bbt_exact.push_back(ctrl::to_fraction_matrix(float_matrix(w)).value());
        }
        const double target = n == 6 ? 2000.0 : 50000.0;
        const std::string size = std::to_string(n) + "x" + std::to_string(n);
        int next = 0;
        const double lyap = median_micros(
            [&] {
                const int k = next++ % 8;
                (void)ctrl::lyapunov_solve(a_exact[k], q_exact[k], PyValue::from_bool(true));
            },
            n == 6 ? 20 : 100);
        row(("exact Lyapunov " + size).c_str(), lyap, target);
        peer_row("  scipy solve_continuous_lyapunov", bench::scipy_lyapunov_us(at, std::vector(8, identity(n))));
        const double gram = median_micros(
            [&] {
                const int k = next++ % 8;
                auto w = ctrl::lyapunov_solve(at_exact[k], bbt_exact[k], PyValue::from_bool(true));
                if (w.ok()) (void)ctrl::det_exact(w.value());
            },
            n == 6 ? 20 : 100);
        row(("exact Gramian " + size + " (solve, det)").c_str(), gram, target);
        peer_row("  scipy solve_continuous_lyapunov", bench::scipy_lyapunov_us(as, bbt));
    }
    if (wanted("expm")) {
        std::vector<std::vector<double>> m(10, std::vector<double>(10, 0.0));
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) m[i][j] = 0.1 * std::sin(1.0 + i * 10 + j) + (i == j ? -1.0 : 0.0);
        const PyValue x = float_matrix(m);
        const double us = median_micros([&] { (void)ctrl::expm_scaling_squaring(x); }, 20);
        row("expm, n = 10", us, 200.0);
    }
    return 0;
}

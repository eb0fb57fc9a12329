// What the benchmark programs share: medians of timings, batched timing of
// one call, the polynomials and matrices several of them time, and the
// exact Lyapunov solves they time beside SciPy's.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kz/py.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// The median (the upper one of an even count); 0 for no values.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double elapsed_us(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

inline double elapsed_ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median over `batches` batches, each calling `call` for at least
// `batch_ms`, of the microseconds one call takes.
template <class F>
double median_batch_us(F&& call, int batches, int batch_ms) {
    std::vector<double> per_call;
    for (int b = 0; b < batches; ++b) {
        long calls = 0;
        const auto start = Clock::now();
        auto elapsed = Clock::duration::zero();
        do {
            call();
            ++calls;
            elapsed = Clock::now() - start;
        } while (elapsed < std::chrono::milliseconds(batch_ms));
        per_call.push_back(std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(calls));
    }
    return median(std::move(per_call));
}

// The product of the polynomials p and f (coefficients highest power first).
inline std::vector<double> poly_times(const std::vector<double>& p, const std::vector<double>& f) {
    std::vector<double> out(p.size() + f.size() - 1, 0.0);
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = 0; j < f.size(); ++j) out[i + j] += p[i] * f[j];
    return out;
}

// The real coefficients, highest power first, of the monic polynomial with
// these roots (each complex root stands for itself and its conjugate).
inline std::vector<double> from_roots(const std::vector<double>& real, const std::vector<std::complex<double>>& pairs) {
    std::vector<double> p{1.0};
    for (double r : real) p = poly_times(p, {1.0, -r});
    for (std::complex<double> z : pairs) p = poly_times(p, {1.0, -2.0 * z.real(), std::norm(z)});
    return p;
}

// The coefficients of a polynomial, each with 17 significant digits and a
// blank after it: the text the numpy comparison and the corpus dumps read.
inline std::string coefficients_text(const std::vector<double>& p) {
    std::string out;
    for (double c : p) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g ", c);
        out += buf;
    }
    return out;
}

// Deterministic random numbers from a seed, the same on every machine.
struct Random {
    std::uint64_t state;
    double uniform() {  // [0, 1)
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1p-53;
    }
    double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(uniform() * n); }
};

// A matrix of Floats.
inline kz::PyValue float_matrix(const std::vector<std::vector<double>>& rows) {
    std::vector<kz::PyValue> out;
    for (const auto& row : rows) out.push_back(kz::new_float_list(row));
    return kz::new_list(std::move(out));
}

// A dense stable matrix: every entry a decimal float with a full mantissa,
// under a diagonal that dominates every row.
inline std::vector<std::vector<double>> stable_matrix(int n) {
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a[i][j] = 0.037 * ((i * 7 + j * 13) % 11 - 5) + 0.0013 * (i + 1);
        a[i][i] = -1.3 - 0.7 * i;
    }
    return a;
}

using Matrix = std::vector<std::vector<double>>;

// `count` distinct dense stable n x n matrices: entries uniform in (-1, 1)
// with full mantissas, under a negative diagonal that dominates every row.
inline std::vector<Matrix> stable_matrices(int n, int count) {
    std::uint64_t state = 0x5eed0000u + static_cast<std::uint64_t>(n);
    auto uniform = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1p-53 * 2.0 - 1.0;
    };
    std::vector<Matrix> out;
    for (int c = 0; c < count; ++c) {
        Matrix a(n, std::vector<double>(n));
        for (int i = 0; i < n; ++i) {
            double row = 0.0;
            for (int j = 0; j < n; ++j) {
                a[i][j] = uniform();
                row += a[i][j] < 0.0 ? -a[i][j] : a[i][j];
            }
            a[i][i] = -(row + 0.5 + 0.5 * (uniform() + 1.0));
        }
        out.push_back(std::move(a));
    }
    return out;
}

inline Matrix transpose(const Matrix& a) {
    Matrix t(a[0].size(), std::vector<double>(a.size()));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < a[i].size(); ++j) t[j][i] = a[i][j];
    return t;
}

// The median microseconds per call of scipy.linalg.solve_continuous_lyapunov
// (a, -q), which solves a X + X a^T = -q in floats, or with `discrete` of
// scipy.linalg.solve_discrete_lyapunov(a, q), which solves a X a^T - X + q =
// 0, on the pairs (a[k], q[k]) taken in turn (the median of 7 batches of at
// least 20 ms), through /usr/bin/python3; negative when it cannot run.
inline double scipy_lyapunov_us(const std::vector<Matrix>& a, const std::vector<Matrix>& q, bool discrete = false) {
    char path[] = "/tmp/kestro_bench_lyapunov_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return -1.0;
    std::FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(path);
        return -1.0;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        std::fprintf(f, "%zu", a[k].size());
        for (const Matrix* m : {&a[k], &q[k]})
            for (const auto& row : *m)
                for (double x : row) std::fprintf(f, " %.17g", x);
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    const std::string sign = discrete ? "" : "-";
    const std::string solver = discrete ? "solve_discrete_lyapunov" : "solve_continuous_lyapunov";
    const std::string script =
        "import sys, time, numpy, scipy.linalg\n"
        "pairs = []\n"
        "for line in open(sys.argv[1]):\n"
        "    v = line.split(); n = int(v[0]); x = numpy.array([float(t) for t in v[1:]])\n"
        "    pairs.append((x[:n * n].reshape(n, n), " +
        sign +
        "x[n * n:].reshape(n, n)))\n"
        "def run():\n"
        "    for a, q in pairs: scipy.linalg." +
        solver +
        "(a, q)\n"
        "run()\n"
        "per = []\n"
        "for b in range(7):\n"
        "    calls = 0; start = time.perf_counter()\n"
        "    while True:\n"
        "        run(); calls += len(pairs); t = time.perf_counter() - start\n"
        "        if t >= 0.02: break\n"
        "    per.append(t / calls * 1e6)\n"
        "per.sort(); print(per[len(per) // 2])\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" " + path + " 2>/dev/null";
    double us = -1.0;
    if (std::FILE* py = popen(command.c_str(), "r")) {
        if (std::fscanf(py, "%lf", &us) != 1) us = -1.0;
        if (pclose(py) != 0) us = -1.0;
    }
    unlink(path);
    return us;
}

inline std::vector<std::vector<double>> identity(int n) {
    std::vector<std::vector<double>> q(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) q[i][i] = 1.0;
    return q;
}

}  // namespace bench

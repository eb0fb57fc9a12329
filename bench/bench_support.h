// What the benchmark programs share: medians of timings, batched timing of
// one call, and the polynomials and matrices several of them time.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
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

inline std::vector<std::vector<double>> identity(int n) {
    std::vector<std::vector<double>> q(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) q[i][i] = 1.0;
    return q;
}

}  // namespace bench

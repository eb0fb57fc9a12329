// Times the exact continuous Lyapunov solve, A^T P + P A + Q = 0 in
// fractions, for fixed stable 2x2, 4x4 and 6x6 state matrices with decimal
// float entries (whose exact fractions have power-of-two denominators that
// grow through the n^2 x n^2 elimination). Prints the time per solve.
#include <chrono>
#include <cstdio>
#include <vector>

#include "ctrl/matrix.h"

namespace {

using kz::PyValue;

PyValue float_matrix(const std::vector<std::vector<double>>& rows) {
    std::vector<PyValue> out;
    for (const auto& row : rows) out.push_back(kz::new_float_list(row));
    return kz::new_list(std::move(out));
}

// A dense stable matrix: every entry a decimal float with a full mantissa,
// under a diagonal that dominates every row.
std::vector<std::vector<double>> stable_matrix(int n) {
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a[i][j] = 0.037 * ((i * 7 + j * 13) % 11 - 5) + 0.0013 * (i + 1);
        a[i][i] = -1.3 - 0.7 * i;
    }
    return a;
}

std::vector<std::vector<double>> identity(int n) {
    std::vector<std::vector<double>> q(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) q[i][i] = 1.0;
    return q;
}

}  // namespace

int main() {
    for (int n : {2, 4, 6}) {
        const PyValue a = float_matrix(stable_matrix(n));
        const PyValue q = float_matrix(identity(n));
        auto fa = ctrl::to_fraction_matrix(a);
        auto fq = ctrl::to_fraction_matrix(q);
        if (!fa.ok() || !fq.ok()) {
            std::printf("%dx%d: conversion failed\n", n, n);
            return 1;
        }
        const int runs = n <= 4 ? 20 : 3;
        double total = 0.0;
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            auto p = ctrl::lyapunov_solve(fa.value(), fq.value(), PyValue::from_bool(true));
            const auto stop = std::chrono::steady_clock::now();
            if (!p.ok()) {
                std::printf("%dx%d: %s\n", n, n, kz::error_kind_debug(p.error()).c_str());
                return 1;
            }
            total += std::chrono::duration<double>(stop - start).count();
        }
        std::printf("exact Lyapunov solve %dx%d: %.6f s per solve (%d runs)\n", n, n, total / runs, runs);
    }
    return 0;
}

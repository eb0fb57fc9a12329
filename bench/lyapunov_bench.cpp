// Times the exact continuous Lyapunov solve, A^T P + P A + Q = 0 in
// fractions, for fixed stable 2x2, 4x4 and 6x6 state matrices with decimal
// float entries (whose exact fractions have power-of-two denominators that
// grow through the n^2 x n^2 elimination). Prints the time per solve.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "ctrl/matrix.h"

namespace {

using kz::PyValue;

using bench::float_matrix;
using bench::identity;
using bench::stable_matrix;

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

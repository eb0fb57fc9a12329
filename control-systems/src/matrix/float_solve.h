// Internal to the matrix toolkit: the float-mode linear solve on native
// doubles, for the toolkit routines that build their systems natively.
#pragma once

#include <cstddef>
#include <vector>

#include "kz/py.h"

namespace ctrl::detail {

// Gauss-Jordan elimination of the n x (n + rhs_count) augmented matrix m
// (row-major) exactly as solve_exact does it in float mode: the same pivots,
// the same operations in the same order and the same charges to the work
// budget, so the result is the same to the bit. The solution comes back
// row-major, n x rhs_count; a pivot that fails the relative zero test
// refuses with "the matrix is singular".
kz::Result<std::vector<double>> solve_float_rows(std::vector<double> m, std::size_t n, std::size_t rhs_count);

}  // namespace ctrl::detail

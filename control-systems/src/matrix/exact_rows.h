// Internal to the matrix toolkit: exact eliminations on GMP fractions in
// place, for matrices whose entries are all Fractions. Each performs the
// same operations as the toolkit's routines on Fraction values (the same
// pivots, zero tests and exact results) and charges the same work units,
// without a runtime value between the edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "kz/py.h"

namespace ctrl::detail {

// A matrix of fractions, row-major.
struct FractionRows {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<kz::Rational> m;
    FractionRows(std::size_t r, std::size_t c) : rows(r), cols(c), m(r * c) {}
    kz::Rational& at(std::size_t i, std::size_t j) { return m[i * cols + j]; }
    const kz::Rational& at(std::size_t i, std::size_t j) const { return m[i * cols + j]; }
};

// The entries of a List of `rows` Lists of `cols` Fractions each, at column
// `offset` on of `out`; false for any other shape or kind of entry.
bool read_fractions(const kz::PyValue& a, std::size_t rows, std::size_t cols, FractionRows& out,
                    std::size_t offset = 0);

// solve_exact's Gauss-Jordan elimination with an exact zero test on the
// augmented rows [A | B] of an n x n A, and the solution B / diag: the
// n x (cols - n) quotients, row-major. ValueError "the matrix is singular"
// for a zero pivot.
kz::Result<std::vector<kz::Rational>> solve_fraction_rows(FractionRows m, std::size_t n);

// rank_exact and det_exact of a List of Lists of Fractions (rectangular,
// square for the determinant) with their work units; nullopt for any other
// matrix.
std::optional<kz::PyResult> rank_fractions(const kz::PyValue& a);
std::optional<kz::PyResult> det_fractions(const kz::PyValue& a);

}  // namespace ctrl::detail

// Matrix values and elementwise operations: conversion to exact fractions
// and back to floats, the scaled identity, transpose, products, scaling,
// sums, matrix-vector products, trace and infinity norm. None has arithmetic
// of its own: every entry operation is one call of the runtime.
#include <span>
#include <utility>
#include <vector>

#include "ctrl/lib/values.h"
#include "ctrl/matrix.h"
#include "kz/pyfrac.h"

namespace ctrl {

using kz::Kind;
using kz::PyResult;
using kz::PyValue;
using kz::Result;

namespace {

// Matrices are runtime sequences of row sequences, and a vector is one flat sequence. Nothing here
// writes into an argument, and the first runtime call that fails ends the operation with its
// error, so no partial result is returned. The result's shape comes either from lengths read up
// front, with the first row standing for all rows, or from walking two sequences together up to
// the shorter one. Dot products, traces and row sums gather their terms first and leave the adding
// to list_sum, while mat_mul keeps its own running sum.
PyResult fraction_of(const PyValue& x) { return kz::fraction_call(std::span<const PyValue>(&x, 1)); }

// The Fraction of every element of an iterable, in order.
PyResult fraction_list(const PyValue& items) {
    KZ_TRY(std::vector<PyValue> xs, kz::value_to_vec(items));
    std::vector<PyValue> out;
    out.reserve(xs.size());
    for (const PyValue& x : xs) {
        KZ_TRY(PyValue f, fraction_of(x));
        out.push_back(std::move(f));
    }
    return kz::new_list(std::move(out));
}

}  // namespace

Result<std::int64_t> length_of(const PyValue& x) {
    KZ_TRY(PyValue n, kz::value_len(x));
    return n.as_int();
}

PyResult to_fraction_matrix(const PyValue& m) {
    KZ_TRY(PyValue first, item_at(m, 0));
    // The kind of the first element decides for the whole input. [1, 2] becomes a flat List of two
    // Fractions, and [[1, 2], [3, 4]] a List of two such Lists. ackermann_gain relies on the flat
    // case for its B vector.
    if (!first.is(Kind::List)) return fraction_list(m);
    KZ_TRY(std::vector<PyValue> rows, kz::value_to_vec(m));
    std::vector<PyValue> out;
    out.reserve(rows.size());
    for (const PyValue& row : rows) {
        KZ_TRY(PyValue converted, fraction_list(row));
        out.push_back(std::move(converted));
    }
    return kz::new_list(std::move(out));
}

PyResult to_floats(const PyValue& x) {
    // The recursion ends at anything that is not a List, so a bare number gives a bare float and
    // nested Lists keep their shape at any depth.
    if (!x.is(Kind::List)) return kz::value_float(x);
    std::vector<PyValue> out;
    out.reserve(x.items().size());
    for (const PyValue& item : x.items()) {
        KZ_TRY(PyValue f, to_floats(item));
        out.push_back(std::move(f));
    }
    return kz::new_list(std::move(out));
}

PyResult scaled_identity(const PyValue& n, const PyValue& c) {
    KZ_TRY(std::int64_t size, kz::value_to_i64(n));
    return build_matrix(size, size, [&](std::int64_t i, std::int64_t j) -> PyResult {
        if (i == j) return c;
        // Multiplying zero by c, rather than returning a plain 0, gives the off-diagonal entries
        // the kind that c's arithmetic yields, so a Fraction c does not leave integers in the
        // matrix.
        return kz::value_mul(I(0), c);
    });
}

PyResult mat_transpose(const PyValue& m) {
    KZ_TRY(PyValue first, item_at(m, 0));
    KZ_TRY(std::int64_t p, length_of(first));
    KZ_TRY(std::int64_t q, length_of(m));
    // The result has one row per column of m, so its row index j is the column index in m: a 2 x 3
    // matrix gives p = 3 rows of q = 2 entries.
    return build_matrix(p, q, [&](std::int64_t j, std::int64_t i) { return item_at(m, i, j); });
}

PyResult mat_mul(const PyValue& a, const PyValue& b) {
    KZ_TRY(std::int64_t n, length_of(a));
    // k, the number of B's rows, is also the number of terms in each sum, so every row of A needs
    // at least k entries. A 2 x 3 matrix times a 3 x 2 one gives 2 x 2 entries of three products
    // each.
    KZ_TRY(std::int64_t k, length_of(b));
    KZ_TRY(PyValue b_first, item_at(b, 0));
    KZ_TRY(std::int64_t m, length_of(b_first));
    return build_matrix(n, m, [&](std::int64_t i, std::int64_t j) -> PyResult {
        // The sum's zero takes the kind of A's first entry.
        KZ_TRY(PyValue a00, item_at(a, 0, 0));
        KZ_TRY(PyValue s, kz::value_mul(I(0), a00));
        for (std::int64_t t = 0; t < k; ++t) {
            KZ_TRY(PyValue x, item_at(a, i, t));
            KZ_TRY(PyValue y, item_at(b, t, j));
            KZ_TRY(PyValue product, kz::value_mul(x, y));
            // Terms are added from left to right onto the zero, an order that can affect rounding
            // for floats. Row [1, 2] with column [3, 4] runs 0, 3, 11.
            KZ_TRY(s, kz::value_add(s, product));
        }
        return s;
    });
}

PyResult mat_scale(const PyValue& m, const PyValue& c) {
    KZ_TRY(std::vector<PyValue> rows, kz::value_to_vec(m));
    std::vector<PyValue> out;
    out.reserve(rows.size());
    for (const PyValue& row : rows) {
        // Each row is scaled at its own length, so rows of unequal length keep their lengths.
        KZ_TRY(std::vector<PyValue> xs, kz::value_to_vec(row));
        std::vector<PyValue> scaled;
        scaled.reserve(xs.size());
        for (const PyValue& x : xs) {
            KZ_TRY(PyValue y, kz::value_mul(c, x));
            scaled.push_back(std::move(y));
        }
        out.push_back(kz::new_list(std::move(scaled)));
    }
    return kz::new_list(std::move(out));
}

PyResult mat_add(const PyValue& a, const PyValue& b) {
    KZ_TRY(std::vector<PyValue> a_rows, kz::value_to_vec(a));
    KZ_TRY(std::vector<PyValue> b_rows, kz::value_to_vec(b));
    // Rows, and entries within a row, are paired up to the shorter side and the rest is dropped: 2
    // rows plus 3 rows gives 2 rows.
    const std::size_t n = std::min(a_rows.size(), b_rows.size());
    std::vector<PyValue> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        KZ_TRY(std::vector<PyValue> xs, kz::value_to_vec(a_rows[i]));
        KZ_TRY(std::vector<PyValue> ys, kz::value_to_vec(b_rows[i]));
        const std::size_t m = std::min(xs.size(), ys.size());
        std::vector<PyValue> row;
        row.reserve(m);
        for (std::size_t j = 0; j < m; ++j) {
            KZ_TRY(PyValue s, kz::value_add(xs[j], ys[j]));
            row.push_back(std::move(s));
        }
        out.push_back(kz::new_list(std::move(row)));
    }
    return kz::new_list(std::move(out));
}

PyResult mat_vec(const PyValue& m, const PyValue& v) {
    KZ_TRY(std::vector<PyValue> rows, kz::value_to_vec(m));
    std::vector<PyValue> out;
    out.reserve(rows.size());
    for (const PyValue& row : rows) {
        KZ_TRY(std::vector<PyValue> xs, kz::value_to_vec(row));
        KZ_TRY(std::vector<PyValue> ys, kz::value_to_vec(v));
        // The shorter of the row and v sets the number of products: row [1, 2, 3] with v = [4, 5]
        // gives 4 + 10 = 14.
        const std::size_t len = std::min(xs.size(), ys.size());
        std::vector<PyValue> products;
        products.reserve(len);
        for (std::size_t j = 0; j < len; ++j) {
            KZ_TRY(PyValue p, kz::value_mul(xs[j], ys[j]));
            products.push_back(std::move(p));
        }
        KZ_TRY(PyValue s, list_sum(std::move(products)));
        out.push_back(std::move(s));
    }
    return kz::new_list(std::move(out));
}

PyResult mat_trace(const PyValue& m) {
    // The row count alone sets the length of the diagonal, so every row i must reach column i; a 2
    // x 3 matrix contributes entries (0, 0) and (1, 1).
    KZ_TRY(std::int64_t n, length_of(m));
    std::vector<PyValue> diagonal;
    diagonal.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue x, item_at(m, i, i));
        diagonal.push_back(std::move(x));
    }
    return list_sum(std::move(diagonal));
}

PyResult mat_norm_inf(const PyValue& m) {
    KZ_TRY(std::vector<PyValue> rows, kz::value_to_vec(m));
    std::vector<PyValue> sums;
    sums.reserve(rows.size());
    // Each row is reduced to the sum of its absolute values, and the largest sum is the norm: [[1,
    // -4], [2, 2]] has the sums 5 and 4, so the norm is 5.
    for (const PyValue& row : rows) {
        KZ_TRY(std::vector<PyValue> xs, kz::value_to_vec(row));
        std::vector<PyValue> magnitudes;
        magnitudes.reserve(xs.size());
        for (const PyValue& x : xs) {
            KZ_TRY(PyValue a, kz::value_abs(x));
            magnitudes.push_back(std::move(a));
        }
        KZ_TRY(PyValue s, list_sum(std::move(magnitudes)));
        sums.push_back(std::move(s));
    }
    // The sums go to the builtin as one List argument, in the form max(list), so a matrix without
    // rows hands it an empty List.
    const PyValue all = kz::new_list(std::move(sums));
    return kz::builtin_min_max(std::span<const PyValue>(&all, 1), true);
}

}  // namespace ctrl

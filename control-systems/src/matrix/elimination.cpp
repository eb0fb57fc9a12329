// Exact rank, determinant and linear solve. Matrices of Fractions go to
// FLINT's exact integer kernels; systems of Floats and of any other numbers
// go through the one Gauss-Jordan elimination of gauss_jordan.h; ranks and
// determinants of other numbers through the elimination written below on
// runtime values. The caller's matrices are never changed.
#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/lib/values.h"
#include "ctrl/matrix.h"
#include "flint_rows.h"
#include "float_solve.h"
#include "gauss_jordan.h"

namespace ctrl {

using kz::Kind;
using kz::PyResult;
using kz::PyValue;
using kz::Result;

namespace {

using Row = std::vector<PyValue>;
using Rows = std::vector<Row>;

// rows[i][j], or Index for an entry past the end of a short row.
Result<PyValue> entry(const Rows& rows, std::size_t i, std::size_t j) {
    if (j >= rows[i].size()) return kz::index_error();
    return rows[i][j];
}

// A new List copy of every row.
Result<Rows> working_copy(const PyValue& a) {
    KZ_TRY(std::vector<PyValue> rows, kz::value_to_vec(a));
    Rows copy;
    copy.reserve(rows.size());
    for (const PyValue& row : rows) {
        KZ_TRY(std::vector<PyValue> items, kz::value_to_vec(row));
        copy.push_back(std::move(items));
    }
    return copy;
}

// Row i minus (M[i][c] / M[p][c]) times row p, over the entries that the two
// rows have in common.
kz::Status eliminate(Rows& m, std::size_t i, std::size_t p, std::size_t c) {
    KZ_TRY(PyValue f, kz::value_truediv(m[i][c], m[p][c]));
    const std::size_t width = std::min(m[i].size(), m[p].size());
    Row updated;
    updated.reserve(width);
    for (std::size_t j = 0; j < width; ++j) {
        KZ_TRY(PyValue fb, kz::value_mul(f, m[p][j]));
        KZ_TRY(PyValue d, kz::value_sub(m[i][j], fb));
        updated.push_back(std::move(d));
    }
    m[i] = std::move(updated);
    return kz::ok_status();
}

// The solution rows: a List of n numbers (vector form) or of n Lists of
// rhs_count numbers, from the row-major quotients x.
template <class Make>
PyValue solution_value(std::size_t n, std::size_t rhs_count, bool matrix_form, Make&& make) {
    std::vector<PyValue> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!matrix_form) {
            rows.push_back(make(i));
            continue;
        }
        std::vector<PyValue> row;
        row.reserve(rhs_count);
        for (std::size_t c = 0; c < rhs_count; ++c) row.push_back(make(i * rhs_count + c));
        rows.push_back(kz::new_list(std::move(row)));
    }
    return kz::new_list(std::move(rows));
}

// The number of right-hand sides of b: 1 in vector form, else the length of
// b's first row; nullopt when b is not a List of n such rows or numbers.
std::optional<std::size_t> rhs_count_of(const PyValue& b, std::size_t n, bool matrix_form) {
    if (!b.is(Kind::List) || b.items().size() != n) return std::nullopt;
    if (!matrix_form) return 1;
    const PyValue& first = b.items()[0];
    if (!first.is(Kind::List) || first.items().empty()) return std::nullopt;
    return first.items().size();
}

// The augmented rows [A | b] of an n x n A of Floats and Float right-hand
// sides, row-major; nullopt for other shapes or kinds.
std::optional<std::vector<double>> float_rows(const PyValue& a, const PyValue& b, std::size_t n, std::size_t rhs_count,
                                              bool matrix_form) {
    if (!a.is(Kind::List) || a.items().size() != n) return std::nullopt;
    const std::size_t width = n + rhs_count;
    std::vector<double> m(n * width);
    auto put = [&m](std::size_t k, const PyValue& x) {
        if (!x.is(Kind::Float)) return false;
        m[k] = x.as_float();
        return true;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const PyValue& row = a.items()[i];
        if (!row.is(Kind::List) || row.items().size() != n) return std::nullopt;
        for (std::size_t j = 0; j < n; ++j)
            if (!put(i * width + j, row.items()[j])) return std::nullopt;
        const PyValue& rhs = b.items()[i];
        if (!matrix_form) {
            if (!put(i * width + n, rhs)) return std::nullopt;
            continue;
        }
        if (!rhs.is(Kind::List) || rhs.items().size() != rhs_count) return std::nullopt;
        for (std::size_t c = 0; c < rhs_count; ++c)
            if (!put(i * width + n + c, rhs.items()[c])) return std::nullopt;
    }
    return m;
}

// solve_exact on native doubles when A and b hold nothing but Floats;
// nullopt for any other entries.
std::optional<PyResult> solve_floats(const PyValue& a, const PyValue& b, std::size_t n, bool matrix_form,
                                     bool exact_test) {
    const auto rhs_count = rhs_count_of(b, n, matrix_form);
    if (!rhs_count) return std::nullopt;
    auto m = float_rows(a, b, n, *rhs_count, matrix_form);
    if (!m) return std::nullopt;
    detail::FloatEntries entries;
    auto x = detail::gauss_jordan(entries, std::move(*m), n, n + *rhs_count, exact_test);
    if (!x.ok()) return PyResult(std::move(x).error());
    const std::vector<double>& v = x.value();
    return PyResult(
        solution_value(n, *rhs_count, matrix_form, [&v](std::size_t k) { return PyValue::from_float(v[k]); }));
}

// The exact solve of a system of Fractions on FLINT: the rows of [A | b]
// scaled to integers, solved exactly (the solution of a nonsingular system
// is unique, so it is the elimination's), with the elimination's work units
// as a function of the sizes. A singular matrix is refused after the units
// of the columns before its first dependent one. nullopt for other entries.
std::optional<PyResult> solve_fractions(const PyValue& a, const PyValue& b, std::size_t n, bool matrix_form) {
    const auto rhs_count = rhs_count_of(b, n, matrix_form);
    if (!rhs_count) return std::nullopt;
    auto a_entries = detail::fraction_entries(a, n, n);
    if (!a_entries) return std::nullopt;
    std::optional<std::vector<const kz::Rational*>> b_entries;
    if (matrix_form) {
        b_entries = detail::fraction_entries(b, n, *rhs_count);
    } else {
        b_entries.emplace();
        for (const PyValue& x : b.items()) {
            if (!x.is(Kind::Fraction)) return std::nullopt;
            b_entries->push_back(&x.rational());
        }
    }
    if (!b_entries) return std::nullopt;
    detail::use_flint_on_this_thread();

    const std::size_t width = n + *rhs_count;
    std::vector<const kz::Rational*> augmented;
    augmented.reserve(n * width);
    for (std::size_t i = 0; i < n; ++i) {
        augmented.insert(augmented.end(), a_entries->begin() + i * n, a_entries->begin() + (i + 1) * n);
        augmented.insert(augmented.end(), b_entries->begin() + i * *rhs_count,
                         b_entries->begin() + (i + 1) * *rhs_count);
    }
    detail::IntegerMatrix m(n, width);
    detail::scale_rows(augmented, n, width, m);
    detail::IntegerMatrix lhs(n, n);
    detail::IntegerMatrix rhs(n, *rhs_count);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < width; ++j) fmpz_swap(j < n ? lhs.at(i, j) : rhs.at(i, j - n), m.at(i, j));
    detail::RationalMatrix x(n, *rhs_count);
    const bool solved = fmpq_mat_solve_fmpz_mat(x.get(), lhs.get(), rhs.get()) != 0;
    const std::size_t dependent = solved ? n : detail::first_dependent_column(lhs);
    PyValue out;
    if (solved)
        out = solution_value(n, *rhs_count, matrix_form, [&](std::size_t k) {
            return PyValue::from_rational(detail::to_rational(x.at(k / *rhs_count, k % *rhs_count)));
        });

    const std::uint64_t units =
        solved ? detail::gauss_jordan_units(n, width) : detail::gauss_jordan_refusal_units(n, width, dependent);
    if (auto s = kz::WorkBudget::charge(units); !s.ok()) return PyResult(std::move(s).error());
    if (!solved) return PyResult(kz::value_error(detail::kSingular));
    return PyResult(std::move(out));
}

// The augmented matrix [A | b] of runtime values, row by row, as wide as its
// first row (into `width`); a shorter row, or no row, is an Index error.
kz::Result<std::vector<PyValue>> augmented_values(const PyValue& a, const PyValue& b, std::size_t n, bool matrix_form,
                                                  std::size_t& width) {
    Rows rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue a_row, item_at(a, static_cast<std::int64_t>(i)));
        KZ_TRY(Row row, kz::value_to_vec(a_row));
        KZ_TRY(PyValue b_row, item_at(b, static_cast<std::int64_t>(i)));
        if (matrix_form) {
            KZ_TRY(std::vector<PyValue> rhs, kz::value_to_vec(b_row));
            row.insert(row.end(), rhs.begin(), rhs.end());
        } else {
            row.push_back(std::move(b_row));
        }
        rows.push_back(std::move(row));
    }
    if (rows.empty()) return kz::index_error();
    width = rows[0].size();
    if (width < n) return kz::index_error();
    std::vector<PyValue> m;
    m.reserve(n * width);
    for (Row& row : rows) {
        if (row.size() < width) return kz::index_error();
        m.insert(m.end(), std::make_move_iterator(row.begin()), std::make_move_iterator(row.begin() + width));
    }
    return m;
}

// The integers of a List of Lists of Fractions of out's shape into `out`,
// each row scaled by the multiple of its denominators (their product into
// `row_factors` when given); false for any other matrix.
bool integer_rows(const PyValue& a, detail::IntegerMatrix& out, fmpz* row_factors = nullptr) {
    auto entries = detail::fraction_entries(a, out.rows(), out.cols());
    if (!entries) return false;
    detail::use_flint_on_this_thread();
    detail::scale_rows(*entries, out.rows(), out.cols(), out, row_factors);
    return true;
}

// rank_exact of a List of Lists of Fractions: FLINT's rank of the scaled
// rows, with the units of the elimination, which updates every other row
// once per pivot; nullopt for any other matrix.
std::optional<PyResult> rank_fractions(const PyValue& a) {
    if (!a.is(Kind::List) || a.items().empty() || !a.items()[0].is(Kind::List)) return std::nullopt;
    const std::size_t n = a.items().size();
    const std::size_t m = a.items()[0].items().size();
    detail::IntegerMatrix z(n, m);
    if (!integer_rows(a, z)) return std::nullopt;
    const auto rank = static_cast<std::uint64_t>(m == 0 ? 0 : fmpz_mat_rank(z.get()));
    if (auto s = kz::WorkBudget::charge(rank * (n - 1) * (1 + 2 * m)); !s.ok()) return PyResult(std::move(s).error());
    return PyResult(PyValue::from_int(static_cast<std::int64_t>(rank)));
}

// det_exact of a square List of Lists of Fractions: FLINT's determinant of
// the scaled rows divided by the product of the scales, with the units of
// the elimination below the pivots (for a singular matrix, up to its first
// dependent column); nullopt for any other matrix.
std::optional<PyResult> det_fractions(const PyValue& a) {
    if (!a.is(Kind::List) || a.items().empty()) return std::nullopt;
    const std::size_t n = a.items().size();
    detail::Integer factors;
    detail::IntegerMatrix z(n, n);
    if (!integer_rows(a, z, factors.get())) return std::nullopt;
    detail::Integer det;
    fmpz_mat_det(det.get(), z.get());
    // The one in the kind of the entries (0 * M[0][0] and 1 plus it), then
    // per pivot column the product d * pivot and the rows below it.
    const std::size_t columns = fmpz_is_zero(det.get()) ? detail::first_dependent_column(z) : n;
    std::uint64_t units = 2;
    for (std::size_t c = 0; c < columns; ++c) units += 1 + (n - 1 - c) * (1 + 2 * n);
    // A column without a pivot: 0 * d.
    if (columns < n) units += 1;
    if (auto s = kz::WorkBudget::charge(units); !s.ok()) return PyResult(std::move(s).error());
    return PyResult(PyValue::from_rational(detail::to_rational(det.get(), factors.get())));
}

}  // namespace

kz::Result<std::vector<double>> detail::solve_float_rows(std::vector<double> m, std::size_t n, std::size_t rhs_count) {
    FloatEntries entries;
    return gauss_jordan(entries, std::move(m), n, n + rhs_count, false);
}

PyResult rank_exact(const PyValue& a) {
    if (auto fast = rank_fractions(a)) return std::move(*fast);
    KZ_TRY(Rows m, working_copy(a));
    const std::size_t n = m.size();
    if (n == 0) return kz::index_error();
    const std::size_t cols = m[0].size();
    std::size_t r = 0;
    for (std::size_t c = 0; c < cols; ++c) {
        std::optional<std::size_t> pivot;
        for (std::size_t i = r; i < n; ++i) {
            KZ_TRY(PyValue x, entry(m, i, c));
            if (!is_zero(x)) {
                pivot = i;
                break;
            }
        }
        if (!pivot) continue;
        std::swap(m[r], m[*pivot]);
        for (std::size_t i = 0; i < n; ++i) {
            if (i == r) continue;
            KZ_TRY(PyValue x, entry(m, i, c));
            if (!is_zero(x)) KZ_CHECK(eliminate(m, i, r, c));
        }
        if (++r == n) break;
    }
    return I(static_cast<std::int64_t>(r));
}

PyResult det_exact(const PyValue& a) {
    if (auto fast = det_fractions(a)) return std::move(*fast);
    KZ_TRY(std::int64_t size, length_of(a));
    const auto n = static_cast<std::size_t>(size);
    KZ_TRY(Rows m, working_copy(a));
    if (m.empty()) return kz::index_error();
    KZ_TRY(PyValue first, entry(m, 0, 0));
    // One in the kind of the entries.
    KZ_TRY(PyValue zero_like, kz::value_mul(I(0), first));
    KZ_TRY(PyValue d, kz::value_add(I(1), zero_like));
    for (std::size_t c = 0; c < n; ++c) {
        std::optional<std::size_t> pivot;
        for (std::size_t i = c; i < n; ++i) {
            KZ_TRY(PyValue x, entry(m, i, c));
            if (!is_zero(x)) {
                pivot = i;
                break;
            }
        }
        if (!pivot) return kz::value_mul(I(0), d);
        if (*pivot != c) {
            std::swap(m[c], m[*pivot]);
            KZ_TRY(d, kz::value_neg(d));
        }
        KZ_TRY(d, kz::value_mul(d, m[c][c]));
        for (std::size_t i = c + 1; i < n; ++i) {
            KZ_TRY(PyValue x, entry(m, i, c));
            if (!is_zero(x)) KZ_CHECK(eliminate(m, i, c, c));
        }
    }
    return d;
}

PyResult solve_exact(const PyValue& a, const PyValue& b, const PyValue& exact) {
    KZ_TRY(std::int64_t size, length_of(a));
    const auto n = static_cast<std::size_t>(size);
    KZ_TRY(PyValue b_first, item_at(b, 0));
    const bool matrix_form = b_first.is(Kind::List);
    const bool exact_test = kz::value_truthy(exact);
    // Native doubles for Floats, FLINT for Fractions under the exact test,
    // else the elimination on runtime values.
    if (n > 0) {
        if (auto fast = solve_floats(a, b, n, matrix_form, exact_test)) return std::move(*fast);
        if (exact_test)
            if (auto fast = solve_fractions(a, b, n, matrix_form)) return std::move(*fast);
    }

    std::size_t width = 0;
    KZ_TRY(std::vector<PyValue> m, augmented_values(a, b, n, matrix_form, width));
    detail::ValueEntries entries;
    KZ_TRY(std::vector<PyValue> x, detail::gauss_jordan(entries, std::move(m), n, width, exact_test));
    const std::size_t rhs_count = width - n;
    if (!matrix_form && rhs_count == 0) return kz::index_error();
    return solution_value(n, rhs_count, matrix_form,
                          [&](std::size_t k) { return matrix_form ? std::move(x[k]) : std::move(x[k * rhs_count]); });
}

}  // namespace ctrl

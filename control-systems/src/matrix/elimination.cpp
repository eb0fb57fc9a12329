// Exact rank, determinant and linear solve by elimination on a working copy
// of the rows. The caller's matrix and its rows are never changed; the copy
// shares the (immutable) entries.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/matrix/exact_rows.h"
#include "ctrl/matrix/float_solve.h"

namespace ctrl {

using kz::Kind;
using kz::PyResult;
using kz::PyValue;
using kz::Result;

namespace {

using Row = std::vector<PyValue>;
using Rows = std::vector<Row>;

constexpr const char* kSingular = "the matrix is singular";

PyValue int_value(std::int64_t i) { return PyValue::from_int(i); }

// Zero exactly as the runtime's equality with Int 0 finds it: no tolerance,
// and a NaN is nonzero.
bool is_zero(const PyValue& x) { return kz::value_eq(x, int_value(0)); }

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

// The float-mode solve on native doubles when A is n x n and b (a vector or
// the rows of a matrix of right-hand sides) holds nothing but Floats.
// nullopt when the entries are not all Floats.
std::optional<PyResult> solve_floats(const PyValue& a, const PyValue& b, std::size_t n, bool matrix_form) {
    if (!a.is(Kind::List) || !b.is(Kind::List) || a.items().size() != n || b.items().size() != n) return std::nullopt;
    std::size_t rhs_count = 1;
    if (matrix_form) {
        const PyValue& first = b.items()[0];
        if (!first.is(Kind::List)) return std::nullopt;
        rhs_count = first.items().size();
    }
    const std::size_t width = n + rhs_count;
    std::vector<double> m(n * width);
    for (std::size_t i = 0; i < n; ++i) {
        const PyValue& row = a.items()[i];
        if (!row.is(Kind::List) || row.items().size() != n) return std::nullopt;
        for (std::size_t j = 0; j < n; ++j) {
            const PyValue& x = row.items()[j];
            if (!x.is(Kind::Float)) return std::nullopt;
            m[i * width + j] = x.as_float();
        }
        const PyValue& rhs = b.items()[i];
        if (matrix_form) {
            if (!rhs.is(Kind::List) || rhs.items().size() != rhs_count) return std::nullopt;
            for (std::size_t c = 0; c < rhs_count; ++c) {
                const PyValue& x = rhs.items()[c];
                if (!x.is(Kind::Float)) return std::nullopt;
                m[i * width + n + c] = x.as_float();
            }
        } else {
            if (!rhs.is(Kind::Float)) return std::nullopt;
            m[i * width + n] = rhs.as_float();
        }
    }
    KZ_TRY(std::vector<double> x, detail::solve_float_rows(std::move(m), n, rhs_count));
    std::vector<PyValue> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (matrix_form) {
            rows.push_back(kz::new_float_list(std::span<const double>(x.data() + i * rhs_count, rhs_count)));
        } else {
            rows.push_back(PyValue::from_float(x[i]));
        }
    }
    return PyResult(kz::new_list(std::move(rows)));
}

}  // namespace

kz::Result<std::vector<double>> detail::solve_float_rows(std::vector<double> m, std::size_t n, std::size_t rhs_count) {
    const std::size_t width = n + rhs_count;
    auto at = [&](std::size_t i, std::size_t j) -> double& { return m[i * width + j]; };
    // The operations are counted here and charged before every exit, so a
    // work limit stops this path wherever it would stop the generic one.
    std::uint64_t units = 0;
    auto settle = [&units]() { return kz::WorkBudget::charge(std::exchange(units, 0)); };

    // The scale: the first largest |a| of A, by the comparisons of max().
    double scale = std::abs(at(0, 0));
    for (std::size_t k = 1; k < n * n; ++k) {
        const double x = std::abs(at(k / n, k % n));
        if (scale < x) scale = x;
    }
    units += n * n - 1;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        double pivot_abs = std::abs(at(k, k));
        for (std::size_t r = k + 1; r < n; ++r) {
            const double x = std::abs(at(r, k));
            if (pivot_abs < x) {
                p = r;
                pivot_abs = x;
            }
        }
        // The pivot comparisons, then max(scale, 1e-300), 1e-13 times it and
        // the <= test.
        units += n - 1 - k + 3;
        const double floored = scale < 1e-300 ? 1e-300 : scale;
        if (pivot_abs <= 1e-13 * floored) {
            KZ_CHECK(settle());
            return kz::value_error(kSingular);
        }
        if (p != k)
            for (std::size_t j = 0; j < width; ++j) std::swap(at(k, j), at(p, j));
        for (std::size_t r = 0; r < n; ++r) {
            if (r == k || at(r, k) == 0.0) continue;
            const double f = at(r, k) / at(k, k);
            for (std::size_t j = 0; j < width; ++j) {
                const double fb = f * at(k, j);
                at(r, j) = at(r, j) - fb;
            }
            units += 1 + 2 * width;
        }
    }

    std::vector<double> x(n * rhs_count);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < rhs_count; ++c) {
            ++units;
            if (at(i, i) == 0.0) {
                KZ_CHECK(settle());
                return kz::zero_division_error();
            }
            x[i * rhs_count + c] = at(i, n + c) / at(i, i);
        }
    }
    KZ_CHECK(settle());
    return x;
}

bool detail::read_fractions(const PyValue& a, std::size_t rows, std::size_t cols, FractionRows& out,
                            std::size_t offset) {
    if (!a.is(Kind::List) || a.items().size() != rows) return false;
    for (std::size_t i = 0; i < rows; ++i) {
        const PyValue& row = a.items()[i];
        if (!row.is(Kind::List) || row.items().size() != cols) return false;
        for (std::size_t j = 0; j < cols; ++j) {
            const PyValue& x = row.items()[j];
            if (!x.is(Kind::Fraction)) return false;
            out.at(i, offset + j) = x.rational();
        }
    }
    return true;
}

namespace {

// A matrix of fractions as integers: every entry times one common multiple
// of all denominators, row-major.
struct IntegerRows {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<mpz_class> z;
    mpz_class common = 1;
    explicit IntegerRows(const detail::FractionRows& m) : rows(m.rows), cols(m.cols), z(m.m.size()) {
        for (const kz::Rational& x : m.m) mpz_lcm(common.get_mpz_t(), common.get_mpz_t(), x.get_den_mpz_t());
        for (std::size_t k = 0; k < z.size(); ++k) {
            mpz_divexact(z[k].get_mpz_t(), common.get_mpz_t(), m.m[k].get_den_mpz_t());
            z[k] *= m.m[k].get_num();
        }
    }
    mpz_class& at(std::size_t i, std::size_t j) { return z[i * cols + j]; }
    void swap_rows(std::size_t a, std::size_t b) {
        if (a == b) return;
        for (std::size_t j = 0; j < cols; ++j) mpz_swap(at(a, j).get_mpz_t(), at(b, j).get_mpz_t());
    }
};

// One fraction-free step with the pivot M[k][c]: every row r of `first` ..
// rows - 1 other than k becomes (p M[r][j] - M[r][c] M[k][j]) / previous,
// an exact division, and M[r][c] zero. Returns how many of those rows had
// a nonzero M[r][c] (the rows the elimination on fractions changes).
std::size_t fraction_free_step(IntegerRows& m, std::size_t k, std::size_t c, std::size_t first,
                               const mpz_class& previous) {
    const mpz_class& pivot = m.at(k, c);
    mpz_class factor;
    mpz_class t;
    std::size_t changed = 0;
    for (std::size_t r = first; r < m.rows; ++r) {
        if (r == k) continue;
        factor = m.at(r, c);
        if (factor != 0) ++changed;
        for (std::size_t j = 0; j < m.cols; ++j) {
            if (j == c) continue;
            mpz_class& x = m.at(r, j);
            const bool subtract = factor != 0 && m.at(k, j) != 0;
            if (x == 0 && !subtract) continue;
            mpz_mul(x.get_mpz_t(), x.get_mpz_t(), pivot.get_mpz_t());
            if (subtract) {
                mpz_mul(t.get_mpz_t(), factor.get_mpz_t(), m.at(k, j).get_mpz_t());
                mpz_sub(x.get_mpz_t(), x.get_mpz_t(), t.get_mpz_t());
            }
            if (previous != 1) mpz_divexact(x.get_mpz_t(), x.get_mpz_t(), previous.get_mpz_t());
        }
        m.at(r, c) = 0;
    }
    return changed;
}

}  // namespace

// The elimination runs fraction-free on integers: the rows are scaled by
// one common multiple of all denominators, and every step k replaces each
// other row r by (p M[r][j] - M[r][k] M[k][j]) / p', p the pivot and p'
// the previous one, divisions that are exact (every entry is then a minor
// of the scaled matrix). Each entry differs from the entry of the
// elimination on fractions by a factor that is not zero and, for the rows
// below the pivot, the same positive size for all: the zero tests, the
// pivot comparisons and the quotients of the solution are those of the
// elimination on fractions, without a single gcd on the way.
kz::Result<std::vector<kz::Rational>> detail::solve_fraction_rows(FractionRows fractions, std::size_t n) {
    const std::size_t width = fractions.cols;
    // The operations of the elimination on fractions, counted here and
    // charged before every exit.
    std::uint64_t units = 0;
    auto settle = [&units]() { return kz::WorkBudget::charge(std::exchange(units, 0)); };
    IntegerRows m(fractions);
    mpz_class previous = 1;
    for (std::size_t k = 0; k < n; ++k) {
        // Partial pivoting: a lower row replaces the pivot row only when it
        // is strictly larger in magnitude (one comparison per lower row).
        std::size_t p = k;
        for (std::size_t r = k + 1; r < n; ++r)
            if (mpz_cmpabs(m.at(p, k).get_mpz_t(), m.at(r, k).get_mpz_t()) < 0) p = r;
        units += n - 1 - k;
        if (m.at(p, k) == 0) {
            KZ_CHECK(settle());
            return kz::value_error(kSingular);
        }
        m.swap_rows(k, p);
        // A quotient and a product and a difference per entry of each row
        // the elimination on fractions changes.
        units += fraction_free_step(m, k, k, 0, previous) * (1 + 2 * width);
        previous = m.at(k, k);
    }
    // The left block is diagonal now: X[i][c] = M[i][n + c] / M[i][i].
    const std::size_t rhs_count = width - n;
    std::vector<kz::Rational> x(n * rhs_count);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < rhs_count; ++c) {
            kz::Rational& q = x[i * rhs_count + c];
            q.get_num() = m.at(i, n + c);
            q.get_den() = m.at(i, i);
            q.canonicalize();
        }
    }
    units += n * rhs_count;
    KZ_CHECK(settle());
    return x;
}

std::optional<PyResult> detail::rank_fractions(const PyValue& a) {
    if (!a.is(Kind::List) || a.items().empty() || !a.items()[0].is(Kind::List)) return std::nullopt;
    const std::size_t n = a.items().size();
    const std::size_t cols = a.items()[0].items().size();
    FractionRows fractions(n, cols);
    if (!read_fractions(a, n, cols, fractions)) return std::nullopt;
    IntegerRows m(fractions);
    std::uint64_t units = 0;
    mpz_class previous = 1;
    std::size_t r = 0;
    for (std::size_t c = 0; c < cols; ++c) {
        // The first row from r on with a nonzero entry in column c.
        std::size_t pivot = r;
        while (pivot < n && m.at(pivot, c) == 0) ++pivot;
        if (pivot == n) continue;
        m.swap_rows(r, pivot);
        units += fraction_free_step(m, r, c, 0, previous) * (1 + 2 * cols);
        previous = m.at(r, c);
        if (++r == n) break;
    }
    if (auto s = kz::WorkBudget::charge(units); !s.ok()) return PyResult(std::move(s).error());
    return PyResult(PyValue::from_int(static_cast<std::int64_t>(r)));
}

std::optional<PyResult> detail::det_fractions(const PyValue& a) {
    if (!a.is(Kind::List)) return std::nullopt;
    const std::size_t n = a.items().size();
    if (n == 0) return std::nullopt;
    FractionRows fractions(n, n);
    if (!read_fractions(a, n, n, fractions)) return std::nullopt;
    IntegerRows m(fractions);
    // The one in the kind of the entries: 0 * M[0][0] and 1 plus it.
    std::uint64_t units = 2;
    mpz_class previous = 1;
    bool negative = false;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        while (pivot < n && m.at(pivot, c) == 0) ++pivot;
        if (pivot == n) {
            // 0 * d.
            if (auto s = kz::WorkBudget::charge(units + 1); !s.ok()) return PyResult(std::move(s).error());
            return PyResult(PyValue::from_rational(kz::Rational(0)));
        }
        if (pivot != c) {
            m.swap_rows(c, pivot);
            negative = !negative;
        }
        // d * M[c][c], then the rows below.
        units += 1 + fraction_free_step(m, c, c, c + 1, previous) * (1 + 2 * n);
        previous = m.at(c, c);
    }
    // The last pivot is the determinant of the scaled rows: common^n det.
    kz::Rational d;
    d.get_num() = negative ? mpz_class(-previous) : previous;
    mpz_pow_ui(d.get_den_mpz_t(), m.common.get_mpz_t(), n);
    d.canonicalize();
    if (auto s = kz::WorkBudget::charge(units); !s.ok()) return PyResult(std::move(s).error());
    return PyResult(PyValue::from_rational(std::move(d)));
}

namespace {

// solve_exact's exact path on Fractions natively: A n x n and b a vector or
// the rows of a matrix, all of Fractions; nullopt for anything else.
std::optional<PyResult> solve_fractions(const PyValue& a, const PyValue& b, std::size_t n, bool matrix_form) {
    if (!b.is(Kind::List) || b.items().size() != n) return std::nullopt;
    std::size_t rhs_count = 1;
    if (matrix_form) {
        const PyValue& first = b.items()[0];
        if (!first.is(Kind::List) || first.items().empty()) return std::nullopt;
        rhs_count = first.items().size();
    }
    detail::FractionRows m(n, n + rhs_count);
    if (!detail::read_fractions(a, n, n, m)) return std::nullopt;
    if (matrix_form) {
        if (!detail::read_fractions(b, n, rhs_count, m, n)) return std::nullopt;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const PyValue& x = b.items()[i];
            if (!x.is(Kind::Fraction)) return std::nullopt;
            m.at(i, n) = x.rational();
        }
    }
    auto solved = detail::solve_fraction_rows(std::move(m), n);
    if (!solved.ok()) return PyResult(std::move(solved).error());
    std::vector<kz::Rational>& x = solved.value();
    std::vector<PyValue> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (matrix_form) {
            std::vector<PyValue> row;
            row.reserve(rhs_count);
            for (std::size_t c = 0; c < rhs_count; ++c)
                row.push_back(PyValue::from_rational(std::move(x[i * rhs_count + c])));
            rows.push_back(kz::new_list(std::move(row)));
        } else {
            rows.push_back(PyValue::from_rational(std::move(x[i])));
        }
    }
    return PyResult(kz::new_list(std::move(rows)));
}

}  // namespace

PyResult rank_exact(const PyValue& a) {
    if (auto fast = detail::rank_fractions(a)) return std::move(*fast);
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
    return int_value(static_cast<std::int64_t>(r));
}

PyResult det_exact(const PyValue& a) {
    if (auto fast = detail::det_fractions(a)) return std::move(*fast);
    KZ_TRY(std::int64_t size, length_of(a));
    const auto n = static_cast<std::size_t>(size);
    KZ_TRY(Rows m, working_copy(a));
    if (m.empty()) return kz::index_error();
    KZ_TRY(PyValue first, entry(m, 0, 0));
    // One in the kind of the entries.
    KZ_TRY(PyValue zero_like, kz::value_mul(int_value(0), first));
    KZ_TRY(PyValue d, kz::value_add(int_value(1), zero_like));
    for (std::size_t c = 0; c < n; ++c) {
        std::optional<std::size_t> pivot;
        for (std::size_t i = c; i < n; ++i) {
            KZ_TRY(PyValue x, entry(m, i, c));
            if (!is_zero(x)) {
                pivot = i;
                break;
            }
        }
        if (!pivot) return kz::value_mul(int_value(0), d);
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
    if (!exact_test && n > 0) {
        if (auto fast = solve_floats(a, b, n, matrix_form)) return std::move(*fast);
    }
    if (exact_test && n > 0) {
        if (auto fast = solve_fractions(a, b, n, matrix_form)) return std::move(*fast);
    }

    // The augmented matrix [A | b].
    Rows m;
    m.reserve(n);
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
        m.push_back(std::move(row));
    }
    if (m.empty()) return kz::index_error();
    const std::size_t width = m[0].size();

    // The scale of the relative zero test: the largest |a| over A alone,
    // formed once before any elimination.
    PyValue scale;
    if (!exact_test) {
        std::vector<PyValue> magnitudes;
        for (std::size_t i = 0; i < n; ++i) {
            KZ_TRY(PyValue a_row, item_at(a, static_cast<std::int64_t>(i)));
            KZ_TRY(std::vector<PyValue> xs, kz::value_to_vec(a_row));
            for (const PyValue& x : xs) {
                KZ_TRY(PyValue ax, kz::value_abs(x));
                magnitudes.push_back(std::move(ax));
            }
        }
        const PyValue all = kz::new_list(std::move(magnitudes));
        KZ_TRY(scale, kz::builtin_min_max(std::span<const PyValue>(&all, 1), true));
    }

    for (std::size_t k = 0; k < n; ++k) {
        // Partial pivoting: a lower row replaces the pivot row only when it
        // is strictly larger in magnitude.
        std::size_t p = k;
        KZ_TRY(PyValue pivot_entry, entry(m, k, k));
        KZ_TRY(PyValue pivot_abs, kz::value_abs(pivot_entry));
        for (std::size_t r = k + 1; r < n; ++r) {
            KZ_TRY(PyValue x, entry(m, r, k));
            KZ_TRY(PyValue ax, kz::value_abs(x));
            KZ_TRY(bool larger, kz::value_lt(pivot_abs, ax));
            if (larger) {
                p = r;
                pivot_abs = std::move(ax);
            }
        }
        bool zero_pivot = false;
        if (exact_test) {
            zero_pivot = is_zero(m[p][k]);
        } else {
            const PyValue candidates[] = {scale, PyValue::from_float(1e-300)};
            KZ_TRY(PyValue floored, kz::builtin_min_max(candidates, true));
            KZ_TRY(PyValue tolerance, kz::value_mul(PyValue::from_float(1e-13), floored));
            KZ_TRY(zero_pivot, kz::value_le(pivot_abs, tolerance));
        }
        KZ_CHECK(require(!zero_pivot, kSingular));
        std::swap(m[k], m[p]);

        for (std::size_t r = 0; r < n; ++r) {
            if (r == k) continue;
            KZ_TRY(PyValue x, entry(m, r, k));
            if (is_zero(x)) continue;
            KZ_TRY(PyValue f, kz::value_truediv(x, m[k][k]));
            Row updated;
            updated.reserve(width);
            for (std::size_t j = 0; j < width; ++j) {
                KZ_TRY(PyValue mr, entry(m, r, j));
                KZ_TRY(PyValue mk, entry(m, k, j));
                KZ_TRY(PyValue fb, kz::value_mul(f, mk));
                KZ_TRY(PyValue d, kz::value_sub(mr, fb));
                updated.push_back(std::move(d));
            }
            m[r] = std::move(updated);
        }
    }

    // The left block is diagonal now: X[i][c] = M[i][n + c] / M[i][i].
    const std::size_t rhs_count = width > n ? width - n : 0;
    std::vector<PyValue> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<PyValue> xs;
        xs.reserve(rhs_count);
        for (std::size_t c = 0; c < rhs_count; ++c) {
            KZ_TRY(PyValue num, entry(m, i, n + c));
            KZ_TRY(PyValue x, kz::value_truediv(num, m[i][i]));
            xs.push_back(std::move(x));
        }
        if (matrix_form) {
            rows.push_back(kz::new_list(std::move(xs)));
        } else {
            if (xs.empty()) return kz::index_error();
            rows.push_back(std::move(xs[0]));
        }
    }
    return kz::new_list(std::move(rows));
}

}  // namespace ctrl

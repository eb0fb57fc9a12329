// The continuous Lyapunov equation A^T P + P A + Q = 0 as one linear system
// in the n^2 entries of P, and the stability test of a state matrix from its
// exact characteristic polynomial.
#include <optional>
#include <utility>
#include <vector>

#include "ctrl/matrix.h"
#include "ctrl/matrix/exact_rows.h"
#include "ctrl/matrix/float_solve.h"
#include "ctrl/poly.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// The n x n Floats of a matrix, row-major; nullopt for any other shape or
// kind of entry.
std::optional<std::vector<double>> square_floats(const PyValue& m, std::size_t n) {
    if (!m.is(kz::Kind::List) || m.items().size() != n) return std::nullopt;
    std::vector<double> out;
    out.reserve(n * n);
    for (const PyValue& row : m.items()) {
        if (!row.is(kz::Kind::List) || row.items().size() != n) return std::nullopt;
        for (const PyValue& x : row.items()) {
            if (!x.is(kz::Kind::Float)) return std::nullopt;
            out.push_back(x.as_float());
        }
    }
    return out;
}

// The float-mode solve for Float matrices, on native doubles: the same
// system, built by the same additions in the same order, the same
// elimination and the same symmetrisation as the generic path below, with
// the same work charges, so the same bits; nullopt for other entries.
std::optional<PyResult> lyapunov_floats(const PyValue& a, const PyValue& q, std::size_t n) {
    auto x = square_floats(a, n);
    auto w = square_floats(q, n);
    if (!x || !w) return std::nullopt;
    const std::size_t size = n * n;
    const std::size_t width = size + 1;
    std::vector<double> m(size * width, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            double* row = &m[(i * n + j) * width];
            for (std::size_t k = 0; k < n; ++k) {
                row[k * n + j] = row[k * n + j] + (*x)[k * n + i];
                row[i * n + k] = row[i * n + k] + (*x)[k * n + j];
            }
            row[size] = -(*w)[i * n + j];
        }
    }
    // Two additions per k of every equation.
    if (auto s = kz::WorkBudget::charge(2 * n * n * n); !s.ok()) return PyResult(std::move(s).error());
    auto solved = detail::solve_float_rows(std::move(m), size, 1);
    if (!solved.ok()) return PyResult(std::move(solved).error());
    const std::vector<double>& p = solved.value();
    std::vector<PyValue> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<double> row(n);
        for (std::size_t j = 0; j < n; ++j) row[j] = (p[i * n + j] + p[j * n + i]) / 2.0;
        rows.push_back(kz::new_float_list(row));
    }
    // An addition and a division per entry.
    if (auto s = kz::WorkBudget::charge(2 * size); !s.ok()) return PyResult(std::move(s).error());
    return PyResult(kz::new_list(std::move(rows)));
}

// The exact solve for Fraction matrices on GMP fractions: the same system,
// solved by the same exact elimination with the same work units, and the
// same symmetrisation; nullopt for other entries.
std::optional<PyResult> lyapunov_fractions(const PyValue& a, const PyValue& q, std::size_t n) {
    detail::FractionRows x(n, n);
    detail::FractionRows w(n, n);
    if (!detail::read_fractions(a, n, n, x) || !detail::read_fractions(q, n, n, w)) return std::nullopt;
    const std::size_t size = n * n;
    detail::FractionRows m(size, size + 1);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t row = i * n + j;
            for (std::size_t k = 0; k < n; ++k) {
                m.at(row, k * n + j) += x.at(k, i);
                m.at(row, i * n + k) += x.at(k, j);
            }
            mpq_neg(m.at(row, size).get_mpq_t(), w.at(i, j).get_mpq_t());
        }
    }
    // Two additions per k of every equation.
    if (auto s = kz::WorkBudget::charge(2 * n * n * n); !s.ok()) return PyResult(std::move(s).error());
    auto solved = detail::solve_fraction_rows(std::move(m), size);
    if (!solved.ok()) return PyResult(std::move(solved).error());
    const std::vector<kz::Rational>& p = solved.value();
    std::vector<PyValue> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<PyValue> row;
        row.reserve(n);
        for (std::size_t j = 0; j < n; ++j) {
            kz::Rational sum = p[i * n + j] + p[j * n + i];
            mpq_div_2exp(sum.get_mpq_t(), sum.get_mpq_t(), 1);
            row.push_back(PyValue::from_rational(std::move(sum)));
        }
        rows.push_back(kz::new_list(std::move(row)));
    }
    // An addition and a division per entry.
    if (auto s = kz::WorkBudget::charge(2 * size); !s.ok()) return PyResult(std::move(s).error());
    return PyResult(kz::new_list(std::move(rows)));
}

}  // namespace

PyResult lyapunov_solve(const PyValue& a, const PyValue& q, const PyValue& exact) {
    if (!kz::value_truthy(exact)) {
        KZ_TRY(std::int64_t rows, length_of(a));
        if (rows > 0)
            if (auto fast = lyapunov_floats(a, q, static_cast<std::size_t>(rows))) return std::move(*fast);
    } else {
        KZ_TRY(std::int64_t rows, length_of(a));
        if (rows > 0)
            if (auto fast = lyapunov_fractions(a, q, static_cast<std::size_t>(rows))) return std::move(*fast);
    }
    KZ_TRY(std::int64_t n, length_of(a));
    const PyValue zero = kz::value_truthy(exact) ? PyValue::from_rational(kz::Rational(0)) : PyValue::from_float(0.0);
    const auto size = static_cast<std::size_t>(n * n);

    // Equation i n + j is entry (i, j) of A^T P + P A + Q = 0; unknown k n + l
    // is P[k][l]. Its coefficients: A[k][i] where l = j, plus A[l][j] where
    // k = i.
    std::vector<PyValue> system;
    std::vector<PyValue> rhs;
    system.reserve(size);
    rhs.reserve(size);
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t j = 0; j < n; ++j) {
            std::vector<PyValue> row(size, zero);
            for (std::int64_t k = 0; k < n; ++k) {
                KZ_TRY(PyValue aki, item_at(a, k, i));
                PyValue& left = row[static_cast<std::size_t>(k * n + j)];
                KZ_TRY(left, kz::value_add(left, aki));
                KZ_TRY(PyValue akj, item_at(a, k, j));
                PyValue& right = row[static_cast<std::size_t>(i * n + k)];
                KZ_TRY(right, kz::value_add(right, akj));
            }
            system.push_back(kz::new_list(std::move(row)));
            KZ_TRY(PyValue qij, item_at(q, i, j));
            KZ_TRY(PyValue negated, kz::value_neg(qij));
            rhs.push_back(std::move(negated));
        }
    }
    KZ_TRY(PyValue x, solve_exact(kz::new_list(std::move(system)), kz::new_list(std::move(rhs)), exact));
    const std::vector<PyValue>& p = x.items();

    // The symmetric part (P + P^T) / 2.
    return build_matrix(n, n, [&](std::int64_t i, std::int64_t j) -> PyResult {
        KZ_TRY(PyValue sum,
               kz::value_add(p[static_cast<std::size_t>(i * n + j)], p[static_cast<std::size_t>(j * n + i)]));
        return kz::value_truediv(sum, PyValue::from_int(2));
    });
}

PyResult is_stable_matrix(const PyValue& a) {
    // The Routh test on the exact characteristic polynomial: the signs of
    // computed roots, or a Routh test on coefficients rounded to floats, can
    // call a matrix with eigenvalues on the imaginary axis stable.
    KZ_TRY(PyValue exact_a, to_fraction_matrix(a));
    KZ_TRY(PyValue poly, char_poly(exact_a));
    return is_hurwitz_exact(poly.items()[0]);
}

}  // namespace ctrl

// Sylvester's positive-definiteness test and the discrete Lyapunov equation
// A^T P A - P + Q = 0 as one linear system in the n^2 entries of P.
#include <optional>
#include <utility>
#include <vector>

#include "ctrl/matrix.h"
#include "ctrl/riccati.h"
#include "dense.h"
#include "kz/pyfrac.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

PyResult is_positive_definite(const PyValue& m) {
    KZ_TRY(std::int64_t n, length_of(m));
    // Every leading minor is computed (and may fail) before the verdict, so
    // that a later failing minor is never hidden by an earlier negative one.
    std::vector<bool> positive;
    positive.reserve(static_cast<std::size_t>(n));
    for (std::int64_t k = 1; k <= n; ++k) {
        std::vector<PyValue> block;
        block.reserve(static_cast<std::size_t>(k));
        for (std::int64_t i = 0; i < k; ++i) {
            KZ_TRY(PyValue row, item_at(m, i));
            KZ_TRY(PyValue cut, kz::value_slice(row, 0, k, std::nullopt));
            block.push_back(std::move(cut));
        }
        KZ_TRY(PyValue minor, det_exact(kz::new_list(std::move(block))));
        KZ_TRY(bool above, kz::value_lt(PyValue::from_int(0), minor));
        positive.push_back(above);
    }
    bool all = true;
    for (bool p : positive) all = all && p;
    return PyValue::from_bool(all);
}

kz::Result<bool> has_positive_leading_minors(const PyValue& m) {
    KZ_TRY(std::int64_t n, length_of(m));
    const auto size = static_cast<std::size_t>(n);
    std::vector<PyValue> entries;
    bool floats = n > 0;
    for (const PyValue& row : m.items()) {
        if (!row.is(kz::Kind::List) || row.items().size() != size) {
            floats = false;
            break;
        }
        entries.insert(entries.end(), row.items().begin(), row.items().end());
    }
    long shift = 0;
    std::optional<std::vector<mpz_class>> z;
    if (floats && entries.size() == size * size) z = detail::dyadic_integers(entries, shift);
    if (!z) {
        KZ_TRY(PyValue exact, to_fraction_matrix(m));
        KZ_TRY(PyValue definite, is_positive_definite(exact));
        return kz::value_truthy(definite);
    }
    // M = M_z 2^shift, so each leading minor of M is that of M_z times a
    // positive power of two. Fraction-free elimination without exchanges:
    // the pivot of step k is the leading minor of order k + 1 of M_z, and
    // the division by the previous pivot is exact.
    KZ_CHECK(kz::WorkBudget::charge(2 * size * size * size));
    std::vector<mpz_class>& w = *z;
    mpz_class previous = 1;
    for (std::size_t k = 0; k < size; ++k) {
        const mpz_class pivot = w[k * size + k];
        if (pivot <= 0) return false;
        for (std::size_t i = k + 1; i < size; ++i)
            for (std::size_t j = k + 1; j < size; ++j) {
                mpz_class x = pivot * w[i * size + j] - w[i * size + k] * w[k * size + j];
                mpz_divexact(w[i * size + j].get_mpz_t(), x.get_mpz_t(), previous.get_mpz_t());
            }
        previous = pivot;
    }
    return true;
}

PyResult discrete_lyapunov_solve(const PyValue& a, const PyValue& q, const PyValue& exact) {
    // Fractions under the exact test: the same answer from integer kernels,
    // without the n^4 runtime products of the system below.
    if (kz::value_truthy(exact))
        if (auto fast = discrete_lyapunov_fractions(a, q)) return std::move(*fast);
    KZ_TRY(std::int64_t n, length_of(a));
    const PyValue zero = kz::value_truthy(exact) ? PyValue::from_rational(kz::Rational(0)) : PyValue::from_float(0.0);
    const auto size = static_cast<std::size_t>(n * n);

    // Equation i n + j is entry (i, j) of P - A^T P A = Q; unknown k n + l is
    // P[k][l], with the coefficient delta(i,k) delta(j,l) - A[k][i] A[l][j].
    std::vector<PyValue> system;
    std::vector<PyValue> rhs;
    system.reserve(size);
    rhs.reserve(size);
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t j = 0; j < n; ++j) {
            std::vector<PyValue> row(size, zero);
            PyValue& diagonal = row[static_cast<std::size_t>(i * n + j)];
            KZ_TRY(diagonal, kz::value_add(diagonal, PyValue::from_int(1)));
            for (std::int64_t k = 0; k < n; ++k) {
                KZ_TRY(PyValue aki, item_at(a, k, i));
                for (std::int64_t l = 0; l < n; ++l) {
                    KZ_TRY(PyValue alj, item_at(a, l, j));
                    KZ_TRY(PyValue product, kz::value_mul(aki, alj));
                    PyValue& coefficient = row[static_cast<std::size_t>(k * n + l)];
                    KZ_TRY(coefficient, kz::value_sub(coefficient, product));
                }
            }
            system.push_back(kz::new_list(std::move(row)));
            KZ_TRY(PyValue qij, item_at(q, i, j));
            rhs.push_back(std::move(qij));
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

}  // namespace ctrl

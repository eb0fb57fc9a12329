// The characteristic polynomial by the Faddeev-LeVerrier recurrence, and the
// transfer function of a single-input single-output state-space model from
// the recurrence's matrices, without inverting anything.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ctrl/matrix.h"
#include "flint_rows.h"

#include <flint/fmpz_poly.h>

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// The square matrix m / den as row Lists of Fractions.
PyValue fraction_rows(const detail::IntegerMatrix& m, const fmpz* den) {
    const std::size_t n = m.rows();
    std::vector<PyValue> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<PyValue> row;
        row.reserve(n);
        for (std::size_t j = 0; j < n; ++j) row.push_back(PyValue::from_rational(detail::to_rational(m.at(i, j), den)));
        rows.push_back(kz::new_list(std::move(row)));
    }
    return kz::new_list(std::move(rows));
}

// The work units of the recurrence's runtime operations on an n x n matrix.
std::uint64_t recurrence_units(std::uint64_t n) {
    const std::uint64_t nn = n * n;
    // The unit 1 + 0 * A[0][0], the identity's zeros 0 * 1 and M_0's.
    std::uint64_t units = 2 + (nn - n) + nn;
    // Per k: A M, the shift c I, their sum, A M again, the trace's additions
    // and the quotient.
    units += n * (2 * nn * (1 + 2 * n) + 2 * nn + n + 1);
    return units;
}

// char_poly of a square matrix of Fractions on FLINT integers, with the
// work units of the recurrence's runtime operations (a fixed function of
// n); nullopt for any other matrix. With A = Z / d for an integer Z, the
// recurrence runs on N_k = d^(k-1) M_k and e_k = d^k c_k, all integers:
// N_1 = I, e_k = -tr(Z N_k) / k (an exact division) and N_(k+1) = Z N_k +
// e_k I, so that one integer product per step gives both.
std::optional<PyResult> char_poly_fractions(const PyValue& a) {
    if (!a.is(kz::Kind::List) || a.items().empty()) return std::nullopt;
    const std::size_t n = a.items().size();
    auto entries = detail::fraction_entries(a, n, n);
    if (!entries) return std::nullopt;
    detail::use_flint_on_this_thread();
    const std::uint64_t units = recurrence_units(n);

    detail::IntegerMatrix z(n, n);
    detail::Integer d;
    detail::scale_common(*entries, z, d.get());
    detail::IntegerMatrix m(n, n);
    detail::IntegerMatrix product(n, n);
    fmpz_mat_one(m.get());
    detail::Integer e;
    detail::Integer power;  // d^k
    fmpz_one(power.get());
    detail::Integer scale;  // d^(k-1)
    std::vector<PyValue> coeffs{PyValue::from_rational(kz::Rational(1))};
    std::vector<PyValue> matrices;
    for (std::size_t k = 1; k <= n; ++k) {
        fmpz_set(scale.get(), power.get());
        fmpz_mul(power.get(), power.get(), d.get());
        matrices.push_back(fraction_rows(m, scale.get()));
        fmpz_mat_mul(product.get(), z.get(), m.get());
        fmpz_mat_trace(e.get(), product.get());
        fmpz_neg(e.get(), e.get());
        fmpz_divexact_ui(e.get(), e.get(), k);
        coeffs.push_back(PyValue::from_rational(detail::to_rational(e.get(), power.get())));
        if (k == n) break;
        for (std::size_t i = 0; i < n; ++i) fmpz_add(product.at(i, i), product.at(i, i), e.get());
        fmpz_mat_swap(m.get(), product.get());
    }
    if (auto s = kz::WorkBudget::charge(units); !s.ok()) return PyResult(std::move(s).error());
    return PyResult(kz::new_tuple({kz::new_list(std::move(coeffs)), kz::new_list(std::move(matrices))}));
}

}  // namespace

PyResult char_poly_coefficients(const PyValue& a) {
    if (!a.is(kz::Kind::List) || a.items().empty()) {
        KZ_TRY(PyValue poly, char_poly(a));
        return poly.items()[0];
    }
    const std::size_t n = a.items().size();
    auto entries = detail::fraction_entries(a, n, n);
    if (!entries) {
        KZ_TRY(PyValue poly, char_poly(a));
        return poly.items()[0];
    }
    // det(sI - Z) for Z = d A has the coefficients d^k c_k.
    detail::use_flint_on_this_thread();
    detail::IntegerMatrix z(n, n);
    detail::Integer d;
    detail::scale_common(*entries, z, d.get());
    fmpz_poly_t p;
    fmpz_poly_init(p);
    fmpz_mat_charpoly(p, z.get());
    detail::Integer power;  // d^k
    fmpz_one(power.get());
    detail::Integer e;
    std::vector<PyValue> coeffs;
    coeffs.reserve(n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
        fmpz_poly_get_coeff_fmpz(e.get(), p, static_cast<slong>(n - k));
        coeffs.push_back(PyValue::from_rational(detail::to_rational(e.get(), power.get())));
        fmpz_mul(power.get(), power.get(), d.get());
    }
    fmpz_poly_clear(p);
    if (auto s = kz::WorkBudget::charge(recurrence_units(n)); !s.ok()) return PyResult(std::move(s).error());
    return kz::new_list(std::move(coeffs));
}

PyResult char_poly(const PyValue& a) {
    if (auto fast = char_poly_fractions(a)) return std::move(*fast);
    KZ_TRY(std::int64_t n, length_of(a));
    // The unit in the kind of A's entries; every matrix built here from
    // scratch takes its entries from it.
    KZ_TRY(PyValue a00, item_at(a, 0, 0));
    KZ_TRY(PyValue zero, kz::value_mul(PyValue::from_int(0), a00));
    KZ_TRY(PyValue u, kz::value_add(PyValue::from_int(1), zero));
    KZ_TRY(PyValue identity, scaled_identity(PyValue::from_int(n), u));
    KZ_TRY(PyValue m,
           build_matrix(n, n, [&](std::int64_t, std::int64_t) { return kz::value_mul(PyValue::from_int(0), u); }));

    std::vector<PyValue> coeffs{u};
    std::vector<PyValue> matrices;
    for (std::int64_t k = 1; k <= n; ++k) {
        // M_k = A M_(k-1) + c_(k-1) I, and c_k = -tr(A M_k) / k.
        KZ_TRY(PyValue am, mat_mul(a, m));
        KZ_TRY(PyValue shift, mat_scale(identity, coeffs.back()));
        KZ_TRY(m, mat_add(am, shift));
        matrices.push_back(m);
        KZ_TRY(PyValue am_new, mat_mul(a, m));
        KZ_TRY(PyValue trace, mat_trace(am_new));
        KZ_TRY(PyValue negated, kz::value_neg(trace));
        KZ_TRY(PyValue ck, kz::value_truediv(negated, PyValue::from_int(k)));
        coeffs.push_back(std::move(ck));
    }
    return kz::new_tuple({kz::new_list(std::move(coeffs)), kz::new_list(std::move(matrices))});
}

PyResult ss_to_tf_fl(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d) {
    KZ_TRY(std::int64_t n, length_of(a));
    KZ_TRY(PyValue poly, char_poly(a));
    const PyValue den = poly.items()[0];
    const PyValue matrices = poly.items()[1];
    const std::vector<PyValue>& coeffs = den.items();
    KZ_TRY(std::vector<PyValue> c_items, kz::value_to_vec(c));

    KZ_TRY(PyValue lead, kz::value_mul(d, coeffs[0]));
    std::vector<PyValue> num{lead};
    for (std::int64_t k = 0; k < n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        KZ_TRY(PyValue v, mat_vec(matrices.items()[kk], b));
        // C M_(k+1) B, over the pairs of C and M_(k+1) B.
        const std::size_t len = std::min(c_items.size(), v.items().size());
        std::vector<PyValue> products;
        products.reserve(len);
        for (std::size_t i = 0; i < len; ++i) {
            KZ_TRY(PyValue p, kz::value_mul(c_items[i], v.items()[i]));
            products.push_back(std::move(p));
        }
        KZ_TRY(PyValue s, kz::builtin_sum(kz::new_list(std::move(products)), std::nullopt));
        KZ_TRY(PyValue feed, kz::value_mul(d, coeffs[kk + 1]));
        KZ_TRY(PyValue coefficient, kz::value_add(s, feed));
        num.push_back(std::move(coefficient));
    }
    return kz::new_tuple({kz::new_list(std::move(num)), den});
}

}  // namespace ctrl

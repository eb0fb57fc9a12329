// The Routh-Hurwitz array in exact fractions: no tolerance, no substitution
// for a zero in the first column.
#include "ctrl/poly.h"
#include "kz/pyfrac.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

PyValue fraction_zero() { return PyValue::from_rational(kz::Rational(0)); }

// The first column of the Routh array of the coefficients c (highest power
// first), in the entries' own arithmetic.
PyResult first_column(std::vector<PyValue> c) {
    // Reading the first coefficient fails with Index for an empty list.
    KZ_TRY(PyValue lead, kz::value_getitem(kz::new_list(c), PyValue::from_int(0)));
    const std::size_t n = c.size() - 1;
    if (n == 0) return kz::new_list({lead});

    // Rows 0 and 1 take the coefficients at even and odd positions; every row
    // is padded with zeros to the width floor(n / 2) + 1.
    const std::size_t m = n / 2 + 1;
    std::vector<std::vector<PyValue>> rows(2);
    for (std::size_t i = 0; i < c.size(); ++i) rows[i % 2].push_back(c[i]);
    for (auto& row : rows) row.resize(m, fraction_zero());
    std::vector<PyValue> column = {rows[0][0], rows[1][0]};

    for (std::size_t pass = 0; pass + 1 < n; ++pass) {
        const std::vector<PyValue>& a = rows[rows.size() - 2];
        const std::vector<PyValue>& b = rows[rows.size() - 1];
        // A row that starts with zero cannot be divided by: the column stops
        // there, ending with that zero.
        if (kz::value_eq(b[0], PyValue::from_int(0))) return kz::new_list(std::move(column));
        std::vector<PyValue> next;
        next.reserve(m);
        for (std::size_t j = 0; j + 1 < m; ++j) {
            KZ_TRY(PyValue left, kz::value_mul(b[0], a[j + 1]));
            KZ_TRY(PyValue right, kz::value_mul(a[0], b[j + 1]));
            KZ_TRY(PyValue diff, kz::value_sub(left, right));
            KZ_TRY(PyValue entry, kz::value_truediv(diff, b[0]));
            next.push_back(std::move(entry));
        }
        next.push_back(fraction_zero());
        column.push_back(next[0]);
        rows.push_back(std::move(next));
    }
    return kz::new_list(std::move(column));
}

// Whether a first column has every entry of the strict sign of the leading
// coefficient (a column cut short ends with a zero, which has no sign).
PyResult column_is_hurwitz(const PyValue& column) {
    const std::vector<PyValue>& entries = column.items();
    if (entries.size() == 1) return PyValue::from_bool(true);
    KZ_TRY(bool negative, kz::value_lt(entries[0], PyValue::from_int(0)));
    for (const PyValue& e : entries) {
        KZ_TRY(bool same_sign,
               negative ? kz::value_lt(e, PyValue::from_int(0)) : kz::value_lt(PyValue::from_int(0), e));
        if (!same_sign) return PyValue::from_bool(false);
    }
    return PyValue::from_bool(true);
}

}  // namespace

PyResult routh_first_column(const PyValue& coeffs) {
    KZ_TRY(PyValue trimmed, coeffs_trim(coeffs));
    // Each coefficient as the Fraction equal to its float value.
    std::vector<PyValue> c;
    c.reserve(trimmed.items().size());
    for (const PyValue& x : trimmed.items()) {
        const PyValue arg[] = {x};
        KZ_TRY(PyValue f, kz::fraction_call(arg));
        c.push_back(std::move(f));
    }
    return first_column(std::move(c));
}

PyResult is_hurwitz(const PyValue& coeffs) {
    KZ_TRY(PyValue column, routh_first_column(coeffs));
    return column_is_hurwitz(column);
}

PyResult is_hurwitz_exact(const PyValue& coeffs) {
    KZ_TRY(std::vector<PyValue> c, kz::value_to_vec(coeffs));
    std::size_t lead = 0;
    while (lead + 1 < c.size() && kz::value_eq(c[lead], PyValue::from_int(0))) ++lead;
    c.erase(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(lead));
    KZ_TRY(PyValue column, first_column(std::move(c)));
    return column_is_hurwitz(column);
}

kz::Result<bool> continuous_stable(const PyValue& coeffs) {
    KZ_TRY(PyValue verdict, is_hurwitz_exact(coeffs));
    return kz::value_truthy(verdict);
}

}  // namespace ctrl

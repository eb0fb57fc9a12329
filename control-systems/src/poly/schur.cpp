// The Schur-Cohn reduction in exact fractions: whether every root of a
// polynomial lies strictly inside the unit circle, decided without a
// tolerance.
#include <utility>
#include <vector>

#include "ctrl/poly.h"
#include "kz/pyfrac.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

kz::Result<SchurVerdict> schur_cohn(std::vector<PyValue> q) {
    // While |q_0| > |q_n|, q and q - (q_n / q_0) reversed(q) without its last
    // entry (which is zero) have the same roots inside the unit circle, one
    // degree apart. At the first step where |q_0| <= |q_n| the product of the
    // root moduli, |q_n / q_0|, is at least 1.
    while (q.size() >= 2) {
        KZ_TRY(PyValue lead_abs, kz::value_abs(q.front()));
        KZ_TRY(PyValue last_abs, kz::value_abs(q.back()));
        if (kz::value_eq(last_abs, lead_abs)) return SchurVerdict::Singular;
        KZ_TRY(bool outside, kz::value_lt(lead_abs, last_abs));
        if (outside) return SchurVerdict::Outside;
        KZ_TRY(PyValue k, kz::value_truediv(q.back(), q.front()));
        std::vector<PyValue> next;
        next.reserve(q.size() - 1);
        for (std::size_t i = 0; i + 1 < q.size(); ++i) {
            KZ_TRY(PyValue scaled, kz::value_mul(k, q[q.size() - 1 - i]));
            KZ_TRY(PyValue entry, kz::value_sub(q[i], scaled));
            next.push_back(std::move(entry));
        }
        q = std::move(next);
    }
    return SchurVerdict::Inside;
}

PyResult is_schur_stable(const PyValue& coeffs) {
    KZ_TRY(PyValue trimmed, coeffs_trim(coeffs));
    std::vector<PyValue> q;
    q.reserve(trimmed.items().size());
    for (const PyValue& x : trimmed.items()) {
        const PyValue arg[] = {x};
        KZ_TRY(PyValue f, kz::fraction_call(arg));
        q.push_back(std::move(f));
    }
    KZ_TRY(SchurVerdict verdict, schur_cohn(std::move(q)));
    return PyValue::from_bool(verdict == SchurVerdict::Inside);
}

}  // namespace ctrl

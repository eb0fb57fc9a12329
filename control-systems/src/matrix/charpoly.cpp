// The characteristic polynomial by the Faddeev-LeVerrier recurrence, and the
// transfer function of a single-input single-output state-space model from
// the recurrence's matrices, without inverting anything.
#include <algorithm>
#include <utility>
#include <vector>

#include "ctrl/matrix.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

PyResult char_poly(const PyValue& a) {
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

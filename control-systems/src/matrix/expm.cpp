// The matrix exponential by scaling and squaring around a truncated Taylor
// series, and the chopping of entries that are negligible against the
// largest one.
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"

namespace ctrl {

using kz::Kind;
using kz::PyResult;
using kz::PyValue;

namespace {

// The Taylor series stops after this many terms beyond the identity at most.
constexpr std::int64_t kMaxTerms = 29;

PyValue float_value(double x) { return PyValue::from_float(x); }

// Whether abs(x) <= tol * biggest.
kz::Result<bool> negligible(const PyValue& x, const PyValue& tol, const PyValue& biggest) {
    KZ_TRY(PyValue magnitude, kz::value_abs(x));
    KZ_TRY(PyValue threshold, kz::value_mul(tol, biggest));
    return kz::value_le(magnitude, threshold);
}

}  // namespace

PyResult expm_scaling_squaring(const PyValue& m) {
    KZ_TRY(std::int64_t n, length_of(m));
    KZ_TRY(PyValue norm, mat_norm_inf(m));
    // An infinite norm would never be halved down to 0.5, and a NaN one
    // would skip the scaling and give a meaningless series: refuse both.
    KZ_TRY(double norm_value, kz::value_to_float(norm));
    KZ_CHECK(require(std::isfinite(norm_value), kExpmNormNotFinite));

    // The smallest s for which norm / 2^s is at most 0.5.
    std::int64_t s = 0;
    for (;;) {
        KZ_TRY(bool above, kz::value_lt(float_value(0.5), norm));
        if (!above) break;
        KZ_TRY(norm, kz::value_truediv(norm, float_value(2.0)));
        ++s;
    }
    KZ_TRY(PyValue power, kz::value_pow(float_value(2.0), PyValue::from_int(s)));
    KZ_TRY(PyValue factor, kz::value_truediv(float_value(1.0), power));
    KZ_TRY(PyValue x, mat_scale(m, factor));

    // E is the running sum, T the current term X^k / k!.
    KZ_TRY(PyValue e, scaled_identity(PyValue::from_int(n), float_value(1.0)));
    KZ_TRY(PyValue t, scaled_identity(PyValue::from_int(n), float_value(1.0)));
    for (std::int64_t k = 1; k <= kMaxTerms; ++k) {
        KZ_TRY(PyValue product, mat_mul(t, x));
        KZ_TRY(PyValue inverse_k, kz::value_truediv(float_value(1.0), PyValue::from_int(k)));
        KZ_TRY(t, mat_scale(product, inverse_k));
        KZ_TRY(e, mat_add(e, t));
        KZ_TRY(PyValue term_norm, mat_norm_inf(t));
        KZ_TRY(PyValue sum_norm, mat_norm_inf(e));
        KZ_TRY(PyValue threshold, kz::value_mul(float_value(1e-18), sum_norm));
        KZ_TRY(bool converged, kz::value_le(term_norm, threshold));
        if (converged) break;
    }
    for (std::int64_t i = 0; i < s; ++i) {
        KZ_TRY(e, mat_mul(e, e));
    }
    return e;
}

PyResult chop_small(const PyValue& values, const PyValue& tol) {
    KZ_TRY(std::vector<PyValue> items, kz::value_to_vec(values));
    std::vector<PyValue> magnitudes;
    for (const PyValue& item : items) {
        if (item.is(Kind::List)) {
            for (const PyValue& x : item.items()) {
                KZ_TRY(PyValue ax, kz::value_abs(x));
                magnitudes.push_back(std::move(ax));
            }
        } else {
            KZ_TRY(PyValue ax, kz::value_abs(item));
            magnitudes.push_back(std::move(ax));
        }
    }
    PyValue biggest = float_value(0.0);
    if (!magnitudes.empty()) {
        const PyValue all = kz::new_list(std::move(magnitudes));
        KZ_TRY(biggest, kz::builtin_min_max(std::span<const PyValue>(&all, 1), true));
    }

    std::vector<PyValue> out;
    out.reserve(items.size());
    for (const PyValue& item : items) {
        if (item.is(Kind::List)) {
            std::vector<PyValue> row;
            row.reserve(item.items().size());
            for (const PyValue& x : item.items()) {
                KZ_TRY(bool chop, negligible(x, tol, biggest));
                row.push_back(chop ? float_value(0.0) : x);
            }
            out.push_back(kz::new_list(std::move(row)));
        } else {
            KZ_TRY(bool chop, negligible(item, tol, biggest));
            out.push_back(chop ? float_value(0.0) : item);
        }
    }
    return kz::new_list(std::move(out));
}

PyResult tidy_matrix(const PyValue& m) {
    KZ_TRY(PyValue chopped, chop_small(m, float_value(1e-11)));
    return clean_output(chopped);
}

}  // namespace ctrl

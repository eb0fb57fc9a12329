// The distance between an output of the first run and the same output of
// the check run.
#include <cmath>

#include "ctrl/lib.h"

namespace ctrl {

using kz::Kind;
using kz::PyResult;
using kz::PyValue;

namespace {

// Two outputs are compared by their relative difference, |a - b| over the larger magnitude, so 2
// against 2.5 gives 0.5 / 2.5 = 0.2. Lists and tuples recurse and yield their largest element
// difference. Values that cannot be compared, such as a list against a number or sequences of
// unequal length, yield infinity rather than an error.
bool is_sequence(const PyValue& v) { return v.is(Kind::List) || v.is(Kind::Tuple); }

}  // namespace

PyResult result_difference(const PyValue& a, const PyValue& b) {
    // Text and booleans have no distance: they match or they do not. Testing them first keeps True
    // from being compared as the number 1.
    if (a.is(Kind::Str) || b.is(Kind::Str) || a.is(Kind::Bool) || b.is(Kind::Bool)) {
        if (kz::value_eq(a, b)) return PyValue::from_float(0.0);
        return get_inf();
    }
    if (is_sequence(a) || is_sequence(b)) {
        if (!is_sequence(a) || !is_sequence(b) || a.items().size() != b.items().size()) return get_inf();
        PyValue largest = PyValue::from_float(0.0);
        const std::vector<PyValue> x = a.items();
        const std::vector<PyValue> y = b.items();
        for (std::size_t i = 0; i < x.size(); ++i) {
            KZ_TRY(PyValue d, result_difference(x[i], y[i]));
            const PyValue pair[] = {largest, d};
            KZ_TRY(largest, kz::builtin_min_max(pair, true));
        }
        return largest;
    }
    if (a.is(Kind::None) || b.is(Kind::None)) {
        if (a.is(Kind::None) && b.is(Kind::None)) return PyValue::from_float(0.0);
        return get_inf();
    }
    auto ca = kz::value_to_complex(a);
    auto cb = kz::value_to_complex(b);
    if (!ca || !cb) return get_inf();
    // Equal values leave here, which covers two zeros and equal infinities. The scale below is
    // therefore never zero.
    if (*ca == *cb) return PyValue::from_float(0.0);
    const PyValue za = PyValue::from_complex(*ca);
    const PyValue zb = PyValue::from_complex(*cb);
    KZ_TRY(PyValue diff, kz::value_sub(za, zb));
    KZ_TRY(PyValue d, kz::value_abs(diff));
    if (std::isnan(d.as_float())) return get_inf();
    KZ_TRY(PyValue abs_a, kz::value_abs(za));
    KZ_TRY(PyValue abs_b, kz::value_abs(zb));
    const PyValue pair[] = {abs_a, abs_b};
    KZ_TRY(PyValue scale, kz::builtin_min_max(pair, true));
    return kz::value_truediv(d, scale);
}

}  // namespace ctrl

// Runtime values for the control library's code: literals as values, zero as
// the runtime's equality finds it, and the built-ins complex, max and sum on
// values that a routine already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kz/py.h"

namespace ctrl {

// A Float and an Int.
inline kz::PyValue F(double x) { return kz::PyValue::from_float(x); }
inline kz::PyValue I(std::int64_t i) { return kz::PyValue::from_int(i); }

// Zero exactly as the runtime's equality with Int 0 finds it: no tolerance,
// and a NaN is nonzero. A Float is compared directly, as equality would.
inline bool is_zero(const kz::PyValue& x) {
    return x.is(kz::Kind::Float) ? x.as_float() == 0.0 : kz::value_eq(x, I(0));
}

// complex(x) as the built-in finds it.
inline kz::PyResult to_complex(const kz::PyValue& x) {
    const kz::PyValue arg[] = {x};
    return kz::complex_new(arg);
}

// max(a, b) as the built-in finds it: a unless a < b.
inline kz::PyResult max_of(const kz::PyValue& a, const kz::PyValue& b) {
    const kz::PyValue pair[] = {a, b};
    return kz::builtin_min_max(pair, true);
}

// sum() of a list built in order: from the integer 0, left to right.
inline kz::PyResult list_sum(std::vector<kz::PyValue> terms) {
    return kz::builtin_sum(kz::new_list(std::move(terms)), std::nullopt);
}

}  // namespace ctrl

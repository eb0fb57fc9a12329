// Output normalisation and the procedures' module constants.
#include <cmath>
#include <limits>

#include "ctrl/lib.h"

namespace ctrl {

using kz::Kind;
using kz::PyResult;
using kz::PyValue;

// Outputs pass through two independent steps: one rounds floats to 12 significant digits
// throughout nested values, the other refuses a record that holds an infinity or NaN. Both recurse
// through lists, tuples and dict values, leaving dict keys alone. Constants and a list append for
// the procedures complete the set.
PyResult clean_output(const PyValue& x) {
    switch (x.kind()) {
    case Kind::Bool:
    case Kind::Str:
    case Kind::None:
    case Kind::Int:
    case Kind::BigInt: return x;
    case Kind::Float: return round12(x);
    case Kind::Complex: {
        KZ_TRY(PyValue im, round12(PyValue::from_float(x.im())));
        KZ_TRY(PyValue re, round12(PyValue::from_float(x.re())));
        // An imaginary part that rounds to zero is dropped and a plain float is returned, so 2+0j
        // becomes 2.0.
        if (kz::value_eq(im, PyValue::from_int(0))) return re;
        return PyValue::from_complex(re.as_float(), im.as_float());
    }
    case Kind::List:
    case Kind::Tuple: {
        std::vector<PyValue> out;
        for (const PyValue& e : std::vector<PyValue>(x.items())) {
            KZ_TRY(PyValue c, clean_output(e));
            out.push_back(std::move(c));
        }
        // Tuples come back as lists too.
        return kz::new_list(std::move(out));
    }
    case Kind::Dict: {
        std::vector<kz::DictPair> out;
        for (const auto& [k, v] : std::vector<kz::DictPair>(x.pairs())) {
            KZ_TRY(PyValue c, clean_output(v));
            out.emplace_back(k, std::move(c));
        }
        return kz::new_dict(std::move(out));
    }
    default: return x;
    }
}

namespace {

// Integers, text, booleans and None count as finite. Empty containers do as well.
bool all_finite(const PyValue& x) {
    switch (x.kind()) {
    case Kind::Float: return std::isfinite(x.as_float());
    case Kind::Complex: return std::isfinite(x.re()) && std::isfinite(x.im());
    case Kind::List:
    case Kind::Tuple:
        for (const PyValue& e : x.items())
            if (!all_finite(e)) return false;
        return true;
    case Kind::Dict:
        for (const auto& [k, v] : x.pairs())
            if (!all_finite(v)) return false;
        return true;
    default: return true;
    }
}

}  // namespace

// The record is returned unchanged when it passes; a single non-finite number at any depth refuses
// the whole of it.
PyResult finite_record(const PyValue& record) {
    if (!all_finite(record)) return require(false, kBeyondFloatRange);
    return record;
}

void push_value(std::vector<PyValue>& sequence, PyValue value) { sequence.push_back(std::move(value)); }

PyResult get_pi() {
    // Each thread builds its own value once and reuses it.
    thread_local const PyValue pi = PyValue::from_float(3.141592653589793);
    return pi;
}

PyResult get_inf() {
    thread_local const PyValue inf = PyValue::from_float(std::numeric_limits<double>::infinity());
    return inf;
}

}  // namespace ctrl

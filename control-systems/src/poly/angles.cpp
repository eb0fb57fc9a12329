// Angles of complex numbers in degrees and the root-locus angle condition.
#include <cmath>

#include "ctrl/lib.h"
#include "ctrl/lib/values.h"
#include "ctrl/poly.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::Kind;
using kz::PyResult;
using kz::PyValue;

namespace {

// total + sign * phase_deg(complex(s0) - complex(r)) for every r of `roots`.
PyResult add_phases(PyValue total, const PyValue& s0, const PyValue& roots, bool subtract) {
    KZ_TRY(std::vector<PyValue> items, kz::value_to_vec(roots));
    for (const PyValue& r : items) {
        KZ_TRY(PyValue point, to_complex(s0));
        KZ_TRY(PyValue root, to_complex(r));
        KZ_TRY(PyValue diff, kz::value_sub(point, root));
        KZ_TRY(PyValue phase, phase_deg(diff));
        if (subtract) {
            KZ_TRY(total, kz::value_sub(total, phase));
        } else {
            KZ_TRY(total, kz::value_add(total, phase));
        }
    }
    return total;
}

}  // namespace

PyResult phase_deg(const PyValue& z) {
    // Adding 0.0 makes both parts floats and a negative zero +0.0, so a
    // negative real number has the phase +180.
    KZ_TRY(PyValue re, kz::value_real(z));
    KZ_TRY(re, kz::value_add(re, F(0.0)));
    KZ_TRY(PyValue im, kz::value_imag(z));
    KZ_TRY(im, kz::value_add(im, F(0.0)));
    const PyValue args[] = {re, im};
    KZ_TRY(PyValue c, kz::complex_new(args));
    KZ_TRY(PyValue radians, kz::cmath_call(kz::CmathFn::Phase, c));
    return kz::math_call(kz::MathFn::Degrees, radians);
}

PyResult wrap_angle_deg(const PyValue& a) {
    KZ_TRY(double x, kz::value_to_float(a));
    PyValue r = F(std::fmod(x, 360.0));
    KZ_TRY(bool low, kz::value_le(r, F(-180.0)));
    if (low) {
        KZ_TRY(r, kz::value_add(r, F(360.0)));
    } else {
        KZ_TRY(bool high, kz::value_lt(F(180.0), r));
        if (high) {
            KZ_TRY(r, kz::value_sub(r, F(360.0)));
        }
    }
    return kz::value_add(r, F(0.0));
}

PyResult locus_angle(const PyValue& s0, const PyValue& added, const PyValue& subtracted) {
    KZ_TRY(PyValue total, add_phases(F(180.0), s0, added, false));
    KZ_TRY(total, add_phases(std::move(total), s0, subtracted, true));
    return wrap_angle_deg(total);
}

PyResult pick_complex_pair(const PyValue& roots, const PyValue& what) {
    KZ_TRY(std::vector<PyValue> items, kz::value_to_vec(roots));
    std::vector<PyValue> upper;
    for (const PyValue& z : items) {
        if (!z.is(Kind::Complex)) continue;
        KZ_TRY(bool positive, kz::value_lt(PyValue::from_int(0), F(z.im())));
        if (positive) upper.push_back(z);
    }
    KZ_CHECK(require(upper.size() == 1,
                     "this capability needs exactly one complex-conjugate pair of " + kz::value_str(what)));
    return upper[0];
}

PyResult int_range_list(std::int64_t start, std::int64_t stop, std::int64_t step) {
    // The count and the members are formed in unsigned 64-bit arithmetic, which
    // cannot overflow for any range; a range beyond the runtime's list size
    // limit is refused before it is built.
    std::uint64_t count = 0;
    if (step > 0 && start < stop) {
        const std::uint64_t span = static_cast<std::uint64_t>(stop) - static_cast<std::uint64_t>(start);
        count = (span - 1) / static_cast<std::uint64_t>(step) + 1;
    } else if (step < 0 && start > stop) {
        const std::uint64_t span = static_cast<std::uint64_t>(start) - static_cast<std::uint64_t>(stop);
        const std::uint64_t stride = static_cast<std::uint64_t>(-(step + 1)) + 1;
        count = (span - 1) / stride + 1;
    }
    KZ_CHECK(kz::check_sequence_size(static_cast<std::size_t>(count)));
    std::vector<PyValue> out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t v = static_cast<std::uint64_t>(start) + i * static_cast<std::uint64_t>(step);
        out.push_back(PyValue::from_int(static_cast<std::int64_t>(v)));
    }
    return kz::new_list(std::move(out));
}

}  // namespace ctrl

// The discrete algebraic Riccati equation of a single-input system by
// Hewer's iteration: from a stabilising gain, one discrete Lyapunov (Stein)
// equation per pass gives the cost of the current gain, and that cost gives
// the next gain.
#include <vector>

#include "ctrl/matrix.h"
#include "ctrl/riccati.h"
#include "dense.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// The deadbeat start: the exact gain for which A - B K has the
// characteristic polynomial z^n, every closed-loop pole at the origin.
PyResult deadbeat_start(const PyValue& a, const PyValue& b) {
    KZ_TRY(std::int64_t n, length_of(a));
    std::vector<PyValue> alpha(static_cast<std::size_t>(n + 1), PyValue::from_float(0.0));
    alpha[0] = PyValue::from_float(1.0);
    return ackermann_gain(a, b, kz::new_list(std::move(alpha)));
}

}  // namespace

PyResult hewer_iteration(const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r) {
    return detail::solve_riccati(detail::Equation::Discrete, a, b, q, r, deadbeat_start);
}

}  // namespace ctrl

// The unit-step response of the standard second-order system
// wn^2 / (s^2 + 2 zeta wn s + wn^2), its damping class, and a bisection in
// time over one-argument callables built on the response.
//
// None of these routines validates its inputs: callers check zeta, wn, t and
// the band first. Each returns a value or the first runtime error met.
#pragma once

#include "kz/py.h"

namespace ctrl {

// y(t): exactly 0.0 when t == 0, else the closed form of the damping case
// (zeta < 1, zeta == 1, zeta > 1, each decided exactly). The evaluation keeps
// its relative accuracy where y is small (early times, very heavy damping)
// and as the two real poles merge just above zeta = 1.
kz::PyResult second_order_step_value(const kz::PyValue& zeta, const kz::PyValue& wn, const kz::PyValue& t);

// 1 - y(t), evaluated on its own so that it keeps its relative accuracy once
// the response has settled close to 1: exactly 1.0 when t == 0.
kz::PyResult second_order_step_remainder(const kz::PyValue& zeta, const kz::PyValue& wn, const kz::PyValue& t);

// "undamped" (zeta == 0), "underdamped" (zeta < 1), "critically damped"
// (zeta == 1) or "overdamped", tested in that order, each exactly.
kz::PyResult damping_class(const kz::PyValue& zeta);

// The time at which f changes sign in [lo, hi]: halves the bracket at most
// 300 times, keeping the half on which the sign of f differs from its sign
// at lo (a value of 0 counts as not positive), and stops early once the
// midpoint equals an end. f(hi) is never evaluated. Returns the midpoint of
// the final bracket.
kz::PyResult bisect_time(const kz::PyValue& f, const kz::PyValue& lo, const kz::PyValue& hi);

// One-argument callables of the time t on y(t) with the captured zeta and wn:
// y(t) - 0.1, y(t) - 0.9, y(t) - 1.0, and abs(y(t) - 1.0) - band.
kz::PyValue rise_level_10(const kz::PyValue& zeta, const kz::PyValue& wn);
kz::PyValue rise_level_90(const kz::PyValue& zeta, const kz::PyValue& wn);
kz::PyValue step_minus_one(const kz::PyValue& zeta, const kz::PyValue& wn);
kz::PyValue settling_excess(const kz::PyValue& zeta, const kz::PyValue& wn, const kz::PyValue& band);

}  // namespace ctrl

#include "ctrl/second_order_kit.h"
#include "ctrl/lib/values.h"

#include <cmath>
#include <span>
#include <utility>

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// y(t) and 1 - y(t), each with its own relative accuracy.
struct StepParts {
    double y;
    double rest;
};

enum class Damping { Under, Critical, Over };

// A real number as a double; any other value fails with the error the
// runtime gives for arithmetic on it.
kz::Result<double> real_arg(const PyValue& v) {
    switch (v.kind()) {
    case kz::Kind::Float: return v.as_float();
    case kz::Kind::Bool:
    case kz::Kind::Int:
    case kz::Kind::BigInt:
    case kz::Kind::Fraction: return kz::value_to_float(v);
    default: break;
    }
    KZ_TRY(PyValue ignored, kz::value_mul(v, PyValue::from_float(1.0)));
    (void)ignored;
    return kz::type_error("the step response needs real numbers");
}

// The power series of y in tau = wn t, from y'' + 2 zeta y' + y = 1 with
// y(0) = y'(0) = 0: the terms b_n = a_n tau^n follow
// b_(n+1) = -(2 zeta tau n b_n + tau^2 b_(n-1)) / ((n + 1) n), b_2 = tau^2 / 2.
// Used where |tau| <= 0.5 and |2 zeta tau| <= 0.5, so the terms fall off at
// least geometrically and no closed form would have to cancel 1 against a
// value close to 1.
StepParts series_parts(double zeta, double tau) {
    const double two_zeta_tau = (2.0 * zeta) * tau;
    const double tau2 = tau * tau;
    double previous = 0.0;
    double current = 0.5 * tau2;
    double sum = current;
    int negligible = 0;
    for (int n = 2; n < 80; ++n) {
        const double next = -(two_zeta_tau * n * current + tau2 * previous) / ((n + 1.0) * n);
        sum += next;
        previous = current;
        current = next;
        // With zeta = 0 every odd term is zero, so two small terms in a row end it.
        if (std::fabs(next) <= 1e-17 * std::fabs(sum)) {
            if (++negligible == 2) break;
        } else {
            negligible = 0;
        }
    }
    return {sum, 1.0 - sum};
}

// 0 <= zeta < 1 (any zeta above -1): with a = zeta wn t and th = wd t,
// 1 - y = e^-a (cos th + zeta / sqrt(1 - zeta^2) sin th), and y is formed as
// (1 - e^-a) + e^-a (2 sin^2(th / 2) - zeta / sqrt(1 - zeta^2) sin th), which
// does not subtract nearly equal numbers where y returns close to 0.
kz::Result<StepParts> underdamped_parts(double zeta, double wn, double t, double root) {
    const double a = (zeta * wn) * t;
    const double decay = std::exp(-a);
    // Once the envelope has vanished the response has settled, whatever the phase.
    if (decay == 0.0) return StepParts{1.0, 0.0};
    const double th = (wn * root) * t;
    if (std::isinf(th)) return kz::value_error("math domain error");
    const double ratio = zeta / root;
    const double sine = std::sin(th);
    const double half = std::sin(0.5 * th);
    const double rest = decay * (std::cos(th) + ratio * sine);
    const double y = -std::expm1(-a) + decay * (2.0 * half * half - ratio * sine);
    return StepParts{y, rest};
}

// zeta == 1: 1 - y = e^-tau (1 + tau), y = (1 - e^-tau) - tau e^-tau.
StepParts critical_parts(double tau) {
    const double decay = std::exp(-tau);
    if (decay == 0.0) return {1.0, 0.0};
    return {-std::expm1(-tau) - tau * decay, decay * (1.0 + tau)};
}

// zeta > 1, with the decay rates p1 = wn (zeta - r) (slow) and
// p2 = wn (zeta + r) (fast), r = sqrt(zeta^2 - 1):
// 1 - y = (p2 e^-p1t - p1 e^-p2t) / (p2 - p1) = e^-x1 (1 + x1 phi(d)) with
// x1 = p1 t, d = (p2 - p1) t and phi(d) = (1 - e^-d) / d. The difference
// quotient phi stays accurate as the poles merge (d -> 0, phi -> 1, the
// critically damped response), and p1 = wn / (zeta + r) avoids the
// cancellation of zeta - r for heavy damping.
StepParts overdamped_parts(double zeta, double wn, double t) {
    const double r = std::sqrt(zeta - 1.0) * std::sqrt(zeta + 1.0);
    const double sum = zeta + r;
    // Halving both terms keeps a sum beyond the float range finite.
    const double p1 = std::isinf(sum) ? (0.5 * wn) / (0.5 * zeta + 0.5 * r) : wn / sum;
    const double x1 = p1 * t;
    const double decay = std::exp(-x1);
    if (decay == 0.0) return {1.0, 0.0};
    const double d = 2.0 * ((wn * t) * r);
    const double phi = d == 0.0 ? 1.0 : -std::expm1(-d) / d;
    const double slow = x1 * decay * phi;
    return {-std::expm1(-x1) - slow, decay + slow};
}

// The damping case of zeta, decided exactly.
kz::Result<Damping> damping_case(const PyValue& zeta) {
    if (zeta.is(kz::Kind::Float)) {
        const double z = zeta.as_float();
        return z < 1.0 ? Damping::Under : z == 1.0 ? Damping::Critical : Damping::Over;
    }
    KZ_TRY(bool under, kz::value_lt(zeta, PyValue::from_int(1)));
    if (under) return Damping::Under;
    return kz::value_eq(zeta, PyValue::from_int(1)) ? Damping::Critical : Damping::Over;
}

// Both parts of the response at t != 0.
kz::Result<StepParts> step_parts(const PyValue& zeta_v, const PyValue& wn_v, const PyValue& t_v) {
    KZ_TRY(Damping damping, damping_case(zeta_v));
    KZ_TRY(double zeta, real_arg(zeta_v));
    KZ_TRY(double wn, real_arg(wn_v));
    KZ_TRY(double t, real_arg(t_v));

    double root = 0.0;
    if (damping == Damping::Under) {
        // 1 - zeta^2 as (1 - zeta)(1 + zeta): exact enough close to zeta = 1.
        const double q = (1.0 - zeta) * (1.0 + zeta);
        if (q < 0.0) return kz::value_error("math domain error");
        if (q == 0.0) return kz::zero_division_error();
        root = std::sqrt(q);
    }
    const double tau = wn * t;
    if (std::fabs(tau) <= 0.5 && std::fabs((2.0 * zeta) * tau) <= 0.5) return series_parts(zeta, tau);
    switch (damping) {
    case Damping::Under: return underdamped_parts(zeta, wn, t, root);
    case Damping::Critical: return critical_parts(tau);
    case Damping::Over: return overdamped_parts(zeta, wn, t);
    }
    return StepParts{0.0, 1.0};
}

PyValue level_callable(const PyValue& zeta, const PyValue& wn, double level) {
    return kz::new_function([zeta, wn, level](std::span<const PyValue> args) -> PyResult {
        const PyValue t = args.empty() ? PyValue::none() : args[0];
        KZ_TRY(PyValue y, second_order_step_value(zeta, wn, t));
        return kz::value_sub(y, PyValue::from_float(level));
    });
}

PyResult call_at(const PyValue& f, const PyValue& t) { return kz::call_function(f, std::span<const PyValue>(&t, 1)); }

// 0.5 * (lo + hi), in native arithmetic for floats (the runtime's float
// operations give the same double).
PyResult midpoint(const PyValue& lo, const PyValue& hi) {
    if (lo.is(kz::Kind::Float) && hi.is(kz::Kind::Float))
        return PyValue::from_float(0.5 * (lo.as_float() + hi.as_float()));
    KZ_TRY(PyValue sum, kz::value_add(lo, hi));
    return kz::value_mul(PyValue::from_float(0.5), sum);
}

bool same_value(const PyValue& a, const PyValue& b) {
    if (a.is(kz::Kind::Float) && b.is(kz::Kind::Float)) return a.as_float() == b.as_float();
    return kz::value_eq(a, b);
}

// 0 < x.
kz::Result<bool> positive(const PyValue& x) {
    if (x.is(kz::Kind::Float)) return 0.0 < x.as_float();
    return kz::value_lt(PyValue::from_int(0), x);
}

}  // namespace

PyResult second_order_step_value(const PyValue& zeta, const PyValue& wn, const PyValue& t) {
    if (is_zero(t)) return PyValue::from_float(0.0);
    KZ_TRY(StepParts parts, step_parts(zeta, wn, t));
    return PyValue::from_float(parts.y);
}

PyResult second_order_step_remainder(const PyValue& zeta, const PyValue& wn, const PyValue& t) {
    if (is_zero(t)) return PyValue::from_float(1.0);
    KZ_TRY(StepParts parts, step_parts(zeta, wn, t));
    return PyValue::from_float(parts.rest);
}

PyResult damping_class(const PyValue& zeta) {
    if (kz::value_eq(zeta, PyValue::from_int(0))) return kz::new_str("undamped");
    KZ_TRY(bool under, kz::value_lt(zeta, PyValue::from_int(1)));
    if (under) return kz::new_str("underdamped");
    if (kz::value_eq(zeta, PyValue::from_int(1))) return kz::new_str("critically damped");
    return kz::new_str("overdamped");
}

PyResult bisect_time(const PyValue& f, const PyValue& lo_in, const PyValue& hi_in) {
    if (!f.is(kz::Kind::Function)) return kz::type_error("object is not callable");
    PyValue lo = lo_in;
    PyValue hi = hi_in;
    KZ_TRY(PyValue f_lo, call_at(f, lo));
    for (int step = 0; step < 300; ++step) {
        KZ_TRY(PyValue mid, midpoint(lo, hi));
        // The bracket cannot be split further in floating point.
        if (same_value(mid, lo) || same_value(mid, hi)) break;
        KZ_TRY(PyValue f_mid, call_at(f, mid));
        KZ_TRY(bool mid_positive, positive(f_mid));
        KZ_TRY(bool lo_positive, positive(f_lo));
        if (mid_positive == lo_positive) {
            lo = std::move(mid);
            f_lo = std::move(f_mid);
        } else {
            hi = std::move(mid);
        }
    }
    return midpoint(lo, hi);
}

PyValue rise_level_10(const PyValue& zeta, const PyValue& wn) { return level_callable(zeta, wn, 0.1); }
PyValue rise_level_90(const PyValue& zeta, const PyValue& wn) { return level_callable(zeta, wn, 0.9); }
PyValue step_minus_one(const PyValue& zeta, const PyValue& wn) { return level_callable(zeta, wn, 1.0); }

PyValue settling_excess(const PyValue& zeta, const PyValue& wn, const PyValue& band) {
    return kz::new_function([zeta, wn, band](std::span<const PyValue> args) -> PyResult {
        const PyValue t = args.empty() ? PyValue::none() : args[0];
        KZ_TRY(PyValue y, second_order_step_value(zeta, wn, t));
        KZ_TRY(PyValue deviation, kz::value_sub(y, PyValue::from_float(1.0)));
        KZ_TRY(PyValue distance, kz::value_abs(deviation));
        return kz::value_sub(distance, band);
    });
}

}  // namespace ctrl

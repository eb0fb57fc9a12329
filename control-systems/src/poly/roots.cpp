// All roots of a real polynomial: the Aberth-Ehrlich iteration with
// Gauss-Seidel sweeps, Newton polishing and the refinement of clustered
// (multiple) roots, and the clean-up that fixes the form and order of every
// root list the procedures show.
#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <optional>

#include "ctrl/lib.h"
#include "ctrl/poly.h"
#include "ctrl/poly/float_ops.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

PyValue flt(double x) { return PyValue::from_float(x); }
PyValue cpx(double re, double im) { return PyValue::from_complex(re, im); }

bool is_zero(const PyValue& v) { return kz::value_eq(v, PyValue::from_int(0)); }

// max(a, b): a unless a < b.
PyResult max_of(const PyValue& a, const PyValue& b) {
    const PyValue args[] = {a, b};
    return kz::builtin_min_max(args, true);
}

// max(1.0, abs(x)): the scale of the tolerances, relative with a floor of 1.
PyResult floor_one_abs(const PyValue& x) {
    KZ_TRY(PyValue m, kz::value_abs(x));
    return max_of(flt(1.0), m);
}

PyResult to_complex(const PyValue& z) {
    const PyValue args[] = {z};
    return kz::complex_new(args);
}

PyResult complex_of(const PyValue& re, const PyValue& im) {
    const PyValue args[] = {re, im};
    return kz::complex_new(args);
}

using Wide = WideComplex;

Wide wide_point(const PyValue& x) {
    const kz::Complex c = kz::value_to_complex(x).value_or(kz::Complex{});
    return wide_of(c.re, c.im);
}

// x + y = s + e exactly.
void two_sum(double x, double y, double& s, double& e) {
    s = x + y;
    const double z = s - x;
    e = (x - (s - z)) + (y - z);
}

// p(x) by Horner's rule with every rounding error carried along in a second
// Horner sum and added at the end: as accurate as the plain sum computed in
// twice the precision. Newton's step from it places a simple root to about
// one rounding of its own size even where the roots lie close together.
// Outside the ordinary range it is the wide evaluation.
kz::Result<Wide> accurate_horner(const std::vector<double>& p, const PyValue& x) {
    const Wide pt = wide_point(x);
    if (pt.exp != 0) return wide_horner(p, pt);
    KZ_CHECK(kz::WorkBudget::charge());
    double r = 0.0, i = 0.0, er = 0.0, ei = 0.0;
    for (double c : p) {
        KZ_CHECK(kz::WorkBudget::charge());
        KZ_CHECK(kz::WorkBudget::charge());
        const double p1 = r * pt.re, e1 = std::fma(r, pt.re, -p1);
        const double p2 = i * pt.im, e2 = std::fma(i, pt.im, -p2);
        const double p3 = r * pt.im, e3 = std::fma(r, pt.im, -p3);
        const double p4 = i * pt.re, e4 = std::fma(i, pt.re, -p4);
        double s1 = 0.0, e5 = 0.0, s2 = 0.0, e6 = 0.0, s3 = 0.0, e7 = 0.0;
        two_sum(p1, -p2, s1, e5);
        two_sum(p3, p4, s2, e6);
        two_sum(s1, c, s3, e7);
        const double lr = ((e1 - e2) + e5) + e7;
        const double li = (e3 + e4) + e6;
        const double nr = (er * pt.re - ei * pt.im) + lr;
        const double ni = (er * pt.im + ei * pt.re) + li;
        er = nr;
        ei = ni;
        r = s3;
        i = s2;
    }
    const double re = r + er;
    const double im = i + ei;
    if (!std::isfinite(re) || !std::isfinite(im) || std::max(std::fabs(re), std::fabs(im)) > 0x1p480)
        return wide_horner(p, pt);
    return Wide{re, im, 0};
}

// u / v as a Complex value.
PyResult wide_quotient(const Wide& u, const Wide& v) {
    KZ_TRY(Wide w, wide_divide(u, v));
    const auto q = wide_to_double(w);
    return cpx(q.first, q.second);
}

// The Floats of a coefficient list as doubles.
kz::Result<std::vector<double>> doubles_of(const PyValue& p) {
    std::vector<double> out;
    out.reserve(p.items().size());
    for (const PyValue& c : p.items()) {
        KZ_TRY(double x, kz::value_to_float(c));
        out.push_back(x);
    }
    return out;
}

// A coefficient list with its doubles, evaluated often.
struct PolyValues {
    PyValue list;
    std::vector<double> c;
};
kz::Result<PolyValues> poly_values(PyValue list) {
    KZ_TRY(std::vector<double> c, doubles_of(list));
    return PolyValues{std::move(list), std::move(c)};
}

// One Newton step r - p(r)/p'(r) is proposed; nothing when p'(r) is zero.
struct NewtonStep {
    bool defined = false;
    PyValue step;
};
// `accurate` takes p(r) from the compensated sum.
kz::Result<NewtonStep> newton_step(const PolyValues& p, const PolyValues& dp, const PyValue& r, bool accurate) {
    KZ_TRY(Wide d, wide_horner(dp.c, wide_point(r)));
    if (d.is_zero()) return NewtonStep{};
    KZ_TRY(Wide v, accurate ? accurate_horner(p.c, r) : wide_horner(p.c, wide_point(r)));
    KZ_TRY(PyValue step, wide_quotient(v, d));
    return NewtonStep{true, std::move(step)};
}

// The k-fold derivative of p.
PyResult derivative_times(PyValue p, std::size_t k) {
    for (std::size_t i = 0; i < k; ++i) {
        KZ_TRY(p, coeffs_derivative(p));
    }
    return p;
}

// Whether the cluster value z of multiplicity m passes the residual test on
// a and its first m - 2 derivatives. Every test is evaluated. A size bound
// beyond the float range fails its test.
kz::Result<bool> cluster_residuals_pass(const PyValue& a, const PyValue& z, std::size_t m) {
    bool pass = true;
    PyValue p = a;
    for (std::size_t k = 0; k + 1 < m; ++k) {
        if (k > 0) {
            KZ_TRY(p, coeffs_derivative(p));
        }
        const std::vector<PyValue>& coeffs = p.items();
        std::vector<PyValue> terms;
        terms.reserve(coeffs.size());
        bool in_range = true;
        for (std::size_t idx = 0; idx < coeffs.size() && in_range; ++idx) {
            KZ_TRY(PyValue size, kz::value_abs(coeffs[idx]));
            KZ_TRY(PyValue base, floor_one_abs(z));
            const auto power = static_cast<std::int64_t>(coeffs.size() - 1 - idx);
            PyResult scale = kz::value_pow(base, PyValue::from_int(power));
            if (!scale.ok() && scale.error().kind == kz::ErrorKind::Overflow) {
                in_range = false;
                break;
            }
            KZ_TRY(PyValue s, std::move(scale));
            KZ_TRY(PyValue term, kz::value_mul(size, s));
            terms.push_back(std::move(term));
        }
        KZ_TRY(std::vector<double> pc, doubles_of(p));
        KZ_TRY(Wide residual, wide_horner(pc, wide_point(z)));
        if (!in_range) {
            pass = false;
            continue;
        }
        KZ_TRY(PyValue bound, kz::builtin_sum(kz::new_list(std::move(terms)), std::nullopt));
        KZ_TRY(PyValue floored, max_of(bound, flt(1e-300)));
        KZ_TRY(PyValue allowed, kz::value_mul(flt(1e-9), floored));
        KZ_TRY(allowed, kz::value_mul(allowed, PyValue::from_int(static_cast<std::int64_t>(k + 1))));
        KZ_TRY(auto residual_abs, wide_abs(residual));
        KZ_TRY(double allowed_f, kz::value_to_float(allowed));
        bool fails = false;
        if (residual.exp == 0) {
            KZ_TRY(fails, kz::value_lt(allowed, flt(residual_abs.m)));
        } else {
            KZ_CHECK(kz::WorkBudget::charge());
            fails = !std::isfinite(allowed_f) || wide_less(WideReal{allowed_f, 0}, residual_abs);
        }
        if (fails) pass = false;
    }
    return pass;
}

// The backward error of x as a root of p: |p(x)| over the sum of the
// moduli of its terms, |a_0| |x|^n + ... + |a_n|. Below about n units of
// rounding it is indistinguishable from zero.
kz::Result<double> backward_error(const std::vector<double>& p, const PyValue& x) {
    const Wide w = wide_point(x);
    KZ_TRY(Wide value, wide_horner(p, w));
    std::vector<double> sizes;
    sizes.reserve(p.size());
    for (double c : p) sizes.push_back(std::fabs(c));
    KZ_TRY(WideReal modulus, wide_abs(w));
    KZ_TRY(Wide bound, wide_horner(sizes, Wide{modulus.m, 0.0, modulus.exp}));
    KZ_TRY(WideReal size, wide_abs(value));
    if (bound.re == 0.0) return size.m == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    return times_pow2(size.m / std::fabs(bound.re), size.exp - bound.exp);
}

// ---- The sweeps of the iteration ------------------------------------------------------

constexpr int kSweeps = 600;

// Whether the n values at x and y are the same bit for bit.
bool same_bits(const detail::Cx* x, const detail::Cx* y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (std::bit_cast<std::uint64_t>(x[i].re) != std::bit_cast<std::uint64_t>(y[i].re) ||
            std::bit_cast<std::uint64_t>(x[i].im) != std::bit_cast<std::uint64_t>(y[i].im))
            return false;
    return true;
}

// One sweep over every approximation, as the runtime computes it on Complex
// values: p(z_i) and p'(z_i) in wide form, the Newton quotient, the sum of
// 1 / (z_i - z_j) over the other approximations that differ from z_i, and
// the step w = N / (1 - N s). `units` gets the work units of every runtime
// operation performed up to the end or the failing one; `settled` whether
// the largest |w| / max(1, |z_i|) of the sweep is below 1e-17.
kz::Status aberth_sweep(const std::vector<double>& a, const std::vector<double>& da, std::vector<detail::Cx>& z,
                        std::uint64_t& units, bool& settled) {
    const std::size_t n = z.size();
    const std::uint64_t p_units = detail::wide_horner_units(a.size());
    const std::uint64_t d_units = detail::wide_horner_units(da.size());
    // Whether some quotient of the sweep is known to reach 1e-17 (NaN
    // quotients never count: max() keeps its first argument beside them).
    bool moved = false;
    // z_i changes only at its own turn, so p(z_i) and p'(z_i) of the whole
    // sweep are known at its start; p'(z_i) is needed unless p(z_i) is zero,
    // and formed anyway.
    thread_local std::vector<Wide> pv, dv;
    detail::wide_horner_batch(a, da, z, pv, dv);
    for (std::size_t i = 0; i < n; ++i) {
        const Wide p = pv[i];
        const Wide d = dv[i];
        units += p_units;
        if (p.is_zero()) continue;
        units += d_units + 1;
        detail::Cx newton;
        if (d.is_zero()) {
            newton = {times_pow2(p.re * 0.001 - p.im * 0.0, p.exp), times_pow2(p.re * 0.0 + p.im * 0.001, p.exp)};
        } else {
            // wide_divide: the quotient of the parts, as it is when the
            // exponents cancel and it lies in the ordinary range.
            const std::optional<detail::Cx> q = detail::cx_div({p.re, p.im}, {d.re, d.im});
            if (!q) return kz::zero_division_error();
            if (p.exp == d.exp && detail::wide_as_is(q->re, q->im)) {
                newton = *q;
            } else {
                const auto parts = wide_to_double(*detail::wide_divide_uncharged(p, d));
                newton = {parts.first, parts.second};
            }
        }
        detail::Cx s{0.0, 0.0};
        const detail::Cx zi = z[i];
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || (z[j].re == zi.re && z[j].im == zi.im)) continue;
            units += 3;
            const std::optional<detail::Cx> inv = detail::cx_div({1.0, 0.0}, detail::cx_sub(zi, z[j]));
            if (!inv) {
                units -= 1;
                return kz::zero_division_error();
            }
            s = detail::cx_add(s, *inv);
        }
        // 1 - N s with the Int 1 as the Complex (1, 0).
        const detail::Cx denom = detail::cx_sub({1.0, 0.0}, detail::cx_mul(newton, s));
        units += 3;
        const std::optional<detail::Cx> w = detail::cx_div(newton, denom);
        // An exactly zero denominator fails here with ZeroDivision.
        if (!w) return kz::zero_division_error();
        z[i] = detail::cx_sub(z[i], *w);
        // |w| and |z_i|, max(1.0, |z_i|), the quotient and max(worst,
        // quotient). The moduli matter only where they overflow and for the
        // test of the quotient against 1e-17, which bounds from the larger
        // parts decide at once unless the quotient lies within a factor of
        // about 4 of it; only then are the moduli formed.
        units += 1;
        const double wm = std::max(std::fabs(w->re), std::fabs(w->im));
        const double zm = std::max(std::fabs(z[i].re), std::fabs(z[i].im));
        // Finite parts below 2^1000 (not NaN): neither modulus overflows, and
        // max(1, |z_i|) is finite, so the quotient is not NaN.
        const bool ordinary = wm < 0x1p1000 && zm < 0x1p1000;
        if (ordinary) {
            units += 3;
            if (moved) continue;
            // |w| lies in [wm, 1.5 wm] and max(1, |z_i|) in [max(1, zm), max(1, 1.5 zm)].
            if (wm >= 2e-17 * std::max(1.0, 1.5 * zm)) {
                moved = true;
                continue;
            }
            if (1.5 * wm < 0.5e-17 * std::max(1.0, zm)) continue;
        }
        const std::optional<double> w_abs = detail::cx_abs(*w);
        if (!w_abs) return kz::overflow_error();
        const std::optional<double> z_abs = detail::cx_abs(z[i]);
        if (!z_abs) return kz::overflow_error();
        if (!ordinary) units += 3;
        // max(1.0, |z_i|) is never below 1.0, so the quotient is defined.
        const double scale = detail::float_max(1.0, *z_abs);
        const double quotient = *w_abs / scale;
        moved = moved || quotient >= 1e-17;
    }
    // The convergence test.
    units += 1;
    settled = !moved;
    return kz::ok_status();
}

// The sweeps seen so far by their state hashes, for a run of at most kSweeps
// sweeps: open addressing, a slot taken when it carries the stamp of the
// run, so that a new run starts with a new stamp instead of clearing.
class SeenStates {
public:
    void start() {
        if (++stamp_ == 0) {
            std::fill(slots_.begin(), slots_.end(), Slot{});
            stamp_ = 1;
        }
    }
    void insert(std::uint64_t hash, std::uint32_t sweep) {
        std::size_t i = hash & kMask;
        while (slots_[i].stamp == stamp_) i = (i + 1) & kMask;
        slots_[i] = {hash, sweep, stamp_};
    }
    // Calls found(sweep) for each sweep seen with this hash until it returns true.
    template <typename F>
    bool find(std::uint64_t hash, F found) const {
        for (std::size_t i = hash & kMask; slots_[i].stamp == stamp_; i = (i + 1) & kMask)
            if (slots_[i].hash == hash && found(slots_[i].sweep)) return true;
        return false;
    }

private:
    static constexpr std::size_t kSlots = 2048;  // a power of two beyond 2 kSweeps
    static constexpr std::size_t kMask = kSlots - 1;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t sweep = 0;
        std::uint32_t stamp = 0;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
    std::uint32_t stamp_ = 0;
};

// A hash of the bits of a state of the sweeps.
std::uint64_t state_hash(const std::vector<detail::Cx>& z) {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (const detail::Cx& c : z) {
        for (double x : {c.re, c.im}) {
            h ^= std::bit_cast<std::uint64_t>(x);
            h *= 0xff51afd7ed558ccdULL;
            h ^= h >> 33;
        }
    }
    return h;
}

// The sweeps of the iteration from the start points z, at most kSweeps, until
// the largest relative step of a sweep is below 1e-17, with the work units of
// every runtime operation of those sweeps charged. A sweep is a function of
// the approximations alone, so once a sweep leaves them bit for bit as an
// earlier one did, every later sweep repeats the cycle between the two
// exactly (a period of 1 is a fixed point): the sweeps stop there, the
// skipped ones are charged as the cycle repeats, and the approximations are
// the ones the last sweep would leave. Every charge made is appended to
// `charges`; a failed charge ends the sweeps with its error and sets
// `charge_failed`.
kz::Status run_sweeps(const std::vector<double>& a, const std::vector<double>& da, std::vector<detail::Cx>& z,
                      std::vector<std::uint64_t>& charges, bool& charge_failed) {
    const std::size_t n = z.size();
    auto charge = [&charges, &charge_failed](std::uint64_t units) {
        charges.push_back(units);
        kz::Status r = kz::WorkBudget::charge(units);
        charge_failed = !r.ok();
        return r;
    };
    // The state after every sweep so far (n values each), the sweeps by
    // the hashes of their states and the units of the sweep that made each;
    // kept by the thread with their room.
    thread_local std::vector<detail::Cx> states;
    thread_local SeenStates seen;
    thread_local std::vector<std::uint64_t> sweep_units;
    states.clear();
    seen.start();
    sweep_units.clear();
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        std::uint64_t units = 0;
        bool settled = false;
        const kz::Status status = aberth_sweep(a, da, z, units, settled);
        KZ_CHECK(charge(units));
        KZ_CHECK(status);
        if (settled) return kz::ok_status();
        const std::uint64_t h = state_hash(z);
        const std::size_t done = sweep_units.size();  // the sweeps before this one
        // At most one earlier state equals this one: the first repeat ends the sweeps.
        std::size_t k = 0;
        const bool repeated = seen.find(h, [&](std::uint32_t sweep_index) {
            k = sweep_index;
            return same_bits(states.data() + k * n, z.data(), n);
        });
        if (repeated) {
            // The state after sweep k returns after this sweep: sweeps
            // k + 1 .. sweep form the cycle, and sweeps sweep + 1 ..
            // kSweeps - 1 repeat it from its start.
            const std::size_t period = done - k;
            std::vector<std::uint64_t> cycle(sweep_units.begin() + static_cast<std::ptrdiff_t>(k + 1),
                                             sweep_units.end());
            cycle.push_back(units);
            const auto left = static_cast<std::uint64_t>(kSweeps - 1 - sweep);
            std::uint64_t per_cycle = 0;
            for (std::uint64_t u : cycle) per_cycle += u;
            std::uint64_t skipped = per_cycle * (left / period);
            const auto into = static_cast<std::size_t>(left % period);
            for (std::size_t m = 0; m < into; ++m) skipped += cycle[m];
            KZ_CHECK(charge(skipped));
            // `into` sweeps into the cycle: the state after sweep k + into.
            if (into != 0)
                z.assign(states.begin() + static_cast<std::ptrdiff_t>((k + into) * n),
                         states.begin() + static_cast<std::ptrdiff_t>((k + into + 1) * n));
            return kz::ok_status();
        }
        states.insert(states.end(), z.begin(), z.end());
        seen.insert(h, static_cast<std::uint32_t>(done));
        sweep_units.push_back(units);
    }
    return kz::ok_status();
}

// A finished run of the sweeps: its inputs, the approximations it left, the
// charges it made in order and how it ended (with its own error, never a
// failed charge).
struct SweepRun {
    std::vector<double> a, da;
    std::vector<detail::Cx> start, end;
    std::vector<std::uint64_t> charges;
    kz::Status status = kz::ok_status();
};

bool same_doubles(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::bit_cast<std::uint64_t>(x[i]) != std::bit_cast<std::uint64_t>(y[i])) return false;
    return true;
}

// The last few finished runs of this thread, the oldest replaced first.
constexpr std::size_t kRemembered = 4;
thread_local std::vector<SweepRun> g_runs;
thread_local std::size_t g_next_run = 0;

// run_sweeps with the last few finished runs of the thread remembered. The
// sweeps are a function of the coefficients and the start points alone, so a
// run from the same bits (the second run of a checked call, or the same
// denominator met again) takes the approximations of the remembered one and
// makes its charges again one by one, each failing where the run's own
// charge would have failed under the budget of now.
kz::Status aberth_sweeps(const std::vector<double>& a, const std::vector<double>& da, std::vector<detail::Cx>& z) {
    for (const SweepRun& run : g_runs) {
        if (run.start.size() != z.size() || !same_bits(run.start.data(), z.data(), z.size()) ||
            !same_doubles(run.a, a) || !same_doubles(run.da, da))
            continue;
        for (std::uint64_t units : run.charges) KZ_CHECK(kz::WorkBudget::charge(units));
        z = run.end;
        return run.status;
    }
    SweepRun run{a, da, z, {}, {}, kz::ok_status()};
    bool charge_failed = false;
    const kz::Status status = run_sweeps(a, da, z, run.charges, charge_failed);
    // A failed charge depends on the budget, not on the inputs.
    if (charge_failed) return status;
    run.end = z;
    run.status = status;
    if (g_runs.size() < kRemembered) {
        g_runs.push_back(std::move(run));
    } else {
        g_runs[g_next_run] = std::move(run);
        g_next_run = (g_next_run + 1) % kRemembered;
    }
    return status;
}

// The result tail: q Float zeros for the roots split off at zero.
void append_zero_roots(std::vector<PyValue>& out, std::int64_t q) {
    for (std::int64_t i = 0; i < q; ++i) out.push_back(flt(0.0));
}

// ---- Clusters -------------------------------------------------------------------------

// The mirror image of each approximation among the others: going through the
// approximations above the real axis in order, each is paired with the
// nearest unpaired one below the axis when that lies nearer to its conjugate
// than the root lies to the axis. All others (the real ones among them) are
// their own mirror image. Real coefficients make the roots symmetric about
// the real axis, so a root and its mirror image are merged or kept together.
std::vector<std::size_t> mirror_partners(const std::vector<std::complex<double>>& r) {
    const std::size_t n = r.size();
    std::vector<std::size_t> mirror(n);
    for (std::size_t i = 0; i < n; ++i) mirror[i] = i;
    std::vector<bool> paired(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (!(r[i].imag() > 0.0)) continue;
        std::size_t best = n;
        double best_distance = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            if (paired[j] || !(r[j].imag() < 0.0)) continue;
            const double distance = std::abs(r[j] - std::conj(r[i]));
            if (best == n || distance < best_distance) {
                best = j;
                best_distance = distance;
            }
        }
        if (best < n && best_distance <= r[i].imag()) {
            mirror[i] = best;
            mirror[best] = i;
            paired[i] = paired[best] = true;
        }
    }
    return mirror;
}

// The cluster reaches, relative to the first member's modulus, tried from
// the widest down: the approximations of an m-fold root spread by about
// the m-th root of the rounding error (1e-2 for m = 8, 1e-4 for m = 4), and
// the widest accepted merge wins.
constexpr double kClusterReaches[] = {1e-1, 1e-2, 1e-3, 1e-4};

struct Merge {
    std::vector<std::size_t> members;  // in order, the first member first
    std::vector<std::size_t> twin;     // the mirror cluster, empty when the cluster is its own mirror
    PyValue value;
    bool accepted = false;
};

// The cluster of approximation i within `reach`: the approximations j > i
// not yet taken with |r_j - r_i| <= reach * |r_i|, closed under mirroring.
// Nothing when i has no neighbour within the reach.
std::optional<Merge> cluster_of(const std::vector<std::complex<double>>& z, const std::vector<std::size_t>& mirror,
                                const std::vector<bool>& taken, std::size_t i, double reach) {
    const std::size_t n = z.size();
    const double limit = reach * std::abs(z[i]);
    std::vector<std::size_t> near{i};
    for (std::size_t j = i + 1; j < n; ++j)
        if (!taken[j] && std::abs(z[j] - z[i]) <= limit) near.push_back(j);
    if (near.size() == 1) return std::nullopt;

    Merge merge;
    std::vector<bool> in_near(n, false);
    for (std::size_t j : near) in_near[j] = true;
    bool self_mirror = false;
    for (std::size_t j : near) self_mirror = self_mirror || in_near[mirror[j]];
    if (self_mirror) {
        std::vector<bool> in_cluster = in_near;
        for (std::size_t j : near) in_cluster[mirror[j]] = true;
        for (std::size_t j = 0; j < n; ++j)
            if (in_cluster[j]) merge.members.push_back(j);
    } else {
        merge.members = near;
        for (std::size_t j : near) merge.twin.push_back(mirror[j]);
        std::sort(merge.twin.begin(), merge.twin.end());
    }
    return merge;
}

// Refines a cluster to one value of its multiplicity and tests it.
kz::Status refine_cluster(const PolyValues& a, const std::vector<PyValue>& r, Merge& merge) {
    const bool self_mirror = merge.twin.empty();
    const std::size_t m = merge.members.size();

    std::vector<PyValue> values;
    values.reserve(m);
    for (std::size_t j : merge.members) values.push_back(r[j]);
    KZ_TRY(PyValue total, kz::builtin_sum(kz::new_list(values), std::nullopt));
    KZ_TRY(PyValue centre, kz::value_truediv(total, PyValue::from_int(static_cast<std::int64_t>(m))));
    // A cluster that is its own mirror image is a real multiple root; Newton's
    // method from a real start stays real.
    KZ_TRY(PyValue v, to_complex(centre));
    if (self_mirror) v = cpx(v.re(), 0.0);
    // A root of multiplicity m of a is a simple root of its (m-1)-th derivative.
    KZ_TRY(PyValue d_list, derivative_times(a.list, m - 1));
    KZ_TRY(PolyValues d, poly_values(d_list));
    KZ_TRY(PyValue dd_list, coeffs_derivative(d.list));
    KZ_TRY(PolyValues dd, poly_values(dd_list));
    for (int step_count = 0; step_count < 60; ++step_count) {
        KZ_TRY(NewtonStep s, newton_step(d, dd, v, false));
        if (!s.defined) break;
        KZ_TRY(v, kz::value_sub(v, s.step));
        KZ_TRY(PyValue size, kz::value_abs(s.step));
        KZ_TRY(PyValue limit_step, floor_one_abs(v));
        KZ_TRY(limit_step, kz::value_mul(flt(1e-16), limit_step));
        KZ_TRY(bool settled, kz::value_le(size, limit_step));
        if (settled) break;
    }
    merge.value = v;

    KZ_TRY(bool residuals, cluster_residuals_pass(a.list, v, m));
    // The merged value must be as good a root as the approximations it
    // replaces, and a root of multiplicity m of a polynomial within rounding
    // of a: its backward error as a root of a no larger than theirs (or
    // than the rounding floor), and as a root of each of the first m - 2
    // derivatives no larger than the floor. Distinct close roots fail here.
    const double rounding_floor = 2.0 * static_cast<double>(a.c.size()) * 0x1p-53;
    KZ_TRY(double merged_error, backward_error(a.c, v));
    double members_error = rounding_floor;
    for (std::size_t j : merge.members) {
        KZ_TRY(double e, backward_error(a.c, r[j]));
        members_error = std::max(members_error, e);
    }
    bool close_enough = merged_error <= members_error;
    PyValue derivative = a.list;
    for (std::size_t k = 1; k + 1 < m && close_enough; ++k) {
        KZ_TRY(derivative, coeffs_derivative(derivative));
        KZ_TRY(std::vector<double> dc, doubles_of(derivative));
        KZ_TRY(double e, backward_error(dc, v));
        close_enough = e <= rounding_floor;
    }
    merge.accepted = residuals && close_enough;
    return kz::ok_status();
}

}  // namespace

PyResult refine_clustered_roots(const PyValue& a, const PyValue& roots) {
    KZ_TRY(std::vector<PyValue> r, kz::value_to_vec(roots));
    KZ_TRY(PolyValues poly, poly_values(a));
    const std::size_t n = r.size();
    std::vector<std::complex<double>> z;
    z.reserve(n);
    for (const PyValue& v : r) {
        const auto c = kz::value_to_complex(v);
        if (!c) return kz::type_error("a number is required");
        z.emplace_back(c->re, c->im);
    }
    const std::vector<std::size_t> mirror = mirror_partners(z);
    std::vector<bool> taken(n, false);
    // The values each index contributes: a cluster stands at the place of
    // its first member, so members that came later move forward.
    std::vector<std::vector<PyValue>> at(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (taken[i]) continue;
        std::optional<Merge> merge;
        std::vector<std::size_t> rejected;
        for (double reach : kClusterReaches) {
            std::optional<Merge> found = cluster_of(z, mirror, taken, i, reach);
            KZ_CHECK(kz::WorkBudget::charge());
            if (!found) break;  // no neighbour within this reach, so none within a smaller one
            if (found->members == rejected) continue;
            KZ_CHECK(refine_cluster(poly, r, *found));
            if (found->accepted) {
                merge = std::move(found);
                break;
            }
            rejected = found->members;
        }
        if (!merge) {
            // Kept as it is, and so is its mirror image.
            taken[i] = taken[mirror[i]] = true;
            at[i].push_back(r[i]);
            if (mirror[i] != i) at[mirror[i]].push_back(r[mirror[i]]);
            continue;
        }
        const std::size_t m = merge->members.size();
        for (std::size_t j : merge->members) taken[j] = true;
        for (std::size_t k = 0; k < m; ++k) at[i].push_back(merge->value);
        if (!merge->twin.empty()) {
            for (std::size_t j : merge->twin) taken[j] = true;
            const PyValue mirrored = cpx(merge->value.re(), -merge->value.im());
            for (std::size_t k = 0; k < m; ++k) at[merge->twin.front()].push_back(mirrored);
        }
    }
    std::vector<PyValue> out;
    out.reserve(n);
    for (auto& values : at)
        for (PyValue& v : values) out.push_back(std::move(v));
    return kz::new_list(std::move(out));
}

namespace {

// log2 |x| of a finite nonzero double, free of overflow and underflow.
double log2_abs(double x) {
    int e = 0;
    const double m = std::frexp(std::fabs(x), &e);
    return e + std::log2(m);
}

// x as a long, for a double with an integer value: a NaN, an infinity or a
// value beyond the range of long gives LONG_MIN (and every such e is then
// refused by the range test of variable_scale, or used with coefficients
// that are NaN whatever the power).
long saturated_long(double x) {
    if (!(x >= -0x1p63 && x < 0x1p63)) return std::numeric_limits<long>::min();
    return static_cast<long>(x);
}

// The power of two 2^e by which the variable is scaled, s = 2^e t, before
// the iteration: 0 for every polynomial the iteration handles as it stands.
// c is the trimmed list without zero roots (c_0 and c_n are not zero). The
// logarithms of the monic coefficients a_k = c_k / c_0 decide without
// overflow. Scaling is needed when a monic coefficient would leave the
// double range, when the start radius lies far from the largest roots (its
// half square roots of |a_k| grow much faster than the roots, so the
// approximations would take hundreds of sweeps to come in or overflow; or
// it lies far inside a root that is much larger than the others), or when
// every root is so small that the absolute tolerances of the sweeps cannot
// resolve it. The scale then brings the largest roots near 1, where every
// tolerance of the iteration is relative, as far as the constant
// coefficient stays in range.
long variable_scale(const std::vector<double>& c) {
    const std::size_t n = c.size() - 1;
    const auto nd = static_cast<double>(n);
    const double lead = log2_abs(c[0]);
    std::vector<std::optional<double>> la(n + 1);
    for (std::size_t k = 1; k <= n; ++k)
        if (c[k] != 0.0) la[k] = log2_abs(c[k]) - lead;
    double hi = -INFINITY;  // log2 of max |a_k|^(1/k), within a factor 2 of the largest root
    double start = *la[n] / nd;
    bool out_of_range = false;
    for (std::size_t k = 1; k <= n; ++k) {
        if (!la[k]) continue;
        hi = std::max(hi, *la[k] / static_cast<double>(k));
        start = std::max(start, *la[k] / 2.0 - 1.0);
        out_of_range = out_of_range || std::fabs(*la[k]) > 1000.0;
    }
    const bool needed = out_of_range || std::fabs(start - hi) > 40.0 || hi < -40.0;
    if (!needed) return 0;
    const long e = std::min(saturated_long(std::round(hi)), saturated_long(std::floor((*la[n] + 1000.0) / nd)));
    // Scaled coefficients that cannot all be represented: leave it as it is.
    for (std::size_t k = 1; k <= n; ++k)
        if (la[k] && std::fabs(*la[k] - static_cast<double>(e) * static_cast<double>(k)) > 1000.0) return 0;
    return e;
}

// The monic coefficients of c(2^e t) / (c_0 2^(e n)): a_k 2^(-e k), each
// from the mantissas, so that no quotient leaves the range on the way.
std::vector<double> scaled_monic(const std::vector<double>& c, long e) {
    // Beyond this size every exponent below is clamped by times_pow2 alike.
    e = std::clamp(e, -100000L, 100000L);
    int e0 = 0;
    const double m0 = std::frexp(c[0], &e0);
    std::vector<double> out;
    out.reserve(c.size());
    for (std::size_t k = 0; k < c.size(); ++k) {
        int ek = 0;
        const double mk = std::frexp(c[k], &ek);
        out.push_back(times_pow2(mk / m0, static_cast<long>(ek) - e0 - e * static_cast<long>(k)));
    }
    return out;
}

}  // namespace

PyResult aberth_roots(const PyValue& coeffs) {
    KZ_TRY(PyValue trimmed, coeffs_trim(coeffs));
    std::vector<PyValue> c = trimmed.items();
    if (c.size() < 2) return kz::new_list({});
    // Exact trailing zeros are roots at zero; they are listed last.
    std::int64_t q = 0;
    while (c.size() > 1 && is_zero(c.back())) {
        c.pop_back();
        ++q;
    }
    const std::size_t n = c.size() - 1;
    std::vector<PyValue> out;
    if (n == 0) {
        append_zero_roots(out, q);
        return kz::new_list(std::move(out));
    }
    KZ_TRY(std::vector<double> cd, doubles_of(kz::new_list(c)));
    const long scale = n >= 2 ? variable_scale(cd) : 0;
    std::vector<PyValue> monic;
    monic.reserve(c.size());
    if (scale == 0) {
        for (const PyValue& ck : c) {
            KZ_TRY(PyValue v, kz::value_truediv(ck, c[0]));
            monic.push_back(std::move(v));
        }
    } else {
        for (double ak : scaled_monic(cd, scale)) monic.push_back(flt(ak));
    }
    if (n == 1) {
        KZ_TRY(PyValue neg, kz::value_neg(monic[1]));
        KZ_TRY(PyValue root, kz::value_add(neg, cpx(0.0, 0.0)));
        out.push_back(std::move(root));
        append_zero_roots(out, q);
        return kz::new_list(std::move(out));
    }
    KZ_TRY(PolyValues a, poly_values(kz::new_list(monic)));
    KZ_TRY(PyValue da_list, coeffs_derivative(a.list));
    KZ_TRY(PolyValues da, poly_values(da_list));
    const PyValue degree = PyValue::from_int(static_cast<std::int64_t>(n));

    // Start radius: |a_n| ** (1/n), raised to half the square root of any
    // larger |a_k|.
    KZ_TRY(PyValue last_abs, kz::value_abs(monic[n]));
    KZ_TRY(PyValue inv_degree, kz::value_truediv(flt(1.0), degree));
    KZ_TRY(PyValue radius, kz::value_pow(last_abs, inv_degree));
    for (std::size_t k = 1; k <= n; ++k) {
        KZ_TRY(PyValue ak_abs, kz::value_abs(monic[k]));
        KZ_TRY(PyValue root2, kz::value_pow(ak_abs, flt(0.5)));
        KZ_TRY(PyValue half, kz::value_mul(root2, flt(0.5)));
        KZ_TRY(radius, max_of(radius, half));
    }
    if (is_zero(radius)) radius = flt(1.0);

    // Start points evenly spaced on the circle of that radius, turned by 0.4 rad.
    std::vector<PyValue> z;
    z.reserve(n);
    KZ_TRY(PyValue two_pi, kz::value_mul(PyValue::from_int(2), flt(std::numbers::pi)));
    for (std::size_t k = 0; k < n; ++k) {
        KZ_TRY(PyValue theta, kz::value_mul(two_pi, PyValue::from_int(static_cast<std::int64_t>(k))));
        KZ_TRY(theta, kz::value_truediv(theta, degree));
        KZ_TRY(theta, kz::value_add(theta, flt(0.4)));
        KZ_TRY(PyValue arg, kz::value_mul(cpx(0.0, 1.0), theta));
        KZ_TRY(PyValue unit, kz::cmath_call("exp", arg));
        KZ_TRY(PyValue start, kz::value_mul(radius, unit));
        z.push_back(std::move(start));
    }

    // Gauss-Seidel sweeps: each z_i is replaced at once, so the later
    // approximations of the same sweep already see it.
    std::vector<detail::Cx> zc;
    zc.reserve(n);
    for (const PyValue& zi : z) zc.push_back({zi.re(), zi.im()});
    KZ_CHECK(aberth_sweeps(a.c, da.c, zc));
    for (std::size_t i = 0; i < n; ++i) z[i] = cpx(zc[i].re, zc[i].im);

    // Newton polishing: three passes per root; a step of 1e-3 * max(1, |r|)
    // or more is not taken.
    std::vector<PyValue> polished;
    polished.reserve(n);
    for (const PyValue& zi : z) {
        PyValue r = zi;
        for (int pass = 0; pass < 3; ++pass) {
            KZ_TRY(NewtonStep s, newton_step(a, da, r, true));
            if (!s.defined) continue;
            KZ_TRY(PyValue size, kz::value_abs(s.step));
            KZ_TRY(PyValue limit, floor_one_abs(r));
            KZ_TRY(limit, kz::value_mul(flt(0.001), limit));
            KZ_TRY(bool small, kz::value_lt(size, limit));
            if (small) {
                KZ_TRY(r, kz::value_sub(r, s.step));
            }
        }
        polished.push_back(std::move(r));
    }

    KZ_TRY(PyValue refined, refine_clustered_roots(a.list, kz::new_list(std::move(polished))));
    out = refined.items();
    // Back to the variable of the polynomial: s = 2^e t, exactly.
    if (scale != 0)
        for (PyValue& root : out) root = cpx(times_pow2(root.re(), scale), times_pow2(root.im(), scale));
    append_zero_roots(out, q);
    return kz::new_list(std::move(out));
}

void forget_root_runs() {
    g_runs.clear();
    g_next_run = 0;
}

PyResult coeffs_roots(const PyValue& coeffs) {
    KZ_TRY(PyValue raw, aberth_roots(coeffs));
    return clean_roots(raw, flt(1e-9));
}

// ---- Root clean-up ---------------------------------------------------------------

PyResult root_sort_key(const PyValue& z) {
    KZ_TRY(PyValue c, to_complex(z));
    return kz::new_tuple({flt(c.re()), flt(c.im())});
}

PyResult root_pair_key(const PyValue& z) {
    KZ_TRY(PyValue re, kz::value_real(z));
    KZ_TRY(PyValue im, kz::value_imag(z));
    return kz::new_tuple({std::move(re), std::move(im)});
}

PyValue root_distance_key(const PyValue& list, const PyValue& point) {
    return kz::new_function([list, point](std::span<const PyValue> args) -> PyResult {
        const PyValue index = args.empty() ? PyValue::none() : args[0];
        KZ_TRY(PyValue item, kz::value_getitem(list, index));
        KZ_TRY(PyValue c, to_complex(item));
        KZ_TRY(PyValue diff, kz::value_sub(c, point));
        return kz::value_abs(diff);
    });
}

PyResult clean_roots(const PyValue& roots, const PyValue& tol) {
    KZ_TRY(std::vector<PyValue> raw, kz::value_to_vec(roots));

    std::vector<PyValue> real;
    std::vector<PyValue> upper;
    std::vector<PyValue> lower;
    for (const PyValue& root : raw) {
        // No root is zeroed for being small beside the largest: the exact
        // zeros were split off from exact trailing zeros, so every other
        // root is not zero, however small. The tests below are relative to
        // the root's own modulus.
        KZ_TRY(PyValue z, to_complex(root));
        KZ_TRY(PyValue modulus, kz::value_abs(z));
        KZ_TRY(PyValue re_abs, kz::value_abs(flt(z.re())));
        KZ_TRY(PyValue axis, kz::value_mul(flt(1e-12), modulus));
        KZ_TRY(bool on_axis, kz::value_le(re_abs, axis));
        if (on_axis) z = cpx(0.0, z.im());
        KZ_TRY(modulus, kz::value_abs(z));
        KZ_TRY(PyValue im_abs, kz::value_abs(flt(z.im())));
        KZ_TRY(PyValue reach, kz::value_mul(tol, modulus));
        KZ_TRY(bool is_real, kz::value_le(im_abs, reach));
        if (is_real) {
            real.push_back(flt(z.re()));
            continue;
        }
        KZ_TRY(bool positive, kz::value_lt(PyValue::from_int(0), flt(z.im())));
        (positive ? upper : lower).push_back(std::move(z));
    }

    std::vector<PyValue> out;
    out.reserve(raw.size());
    for (const PyValue& x : real) {
        KZ_TRY(PyValue r, round12(x));
        out.push_back(std::move(r));
    }

    const PyValue pair_key = kz::new_function([](std::span<const PyValue> args) -> PyResult {
        return root_pair_key(args.empty() ? PyValue::none() : args[0]);
    });
    KZ_TRY(PyValue sorted_upper, kz::builtin_sorted_key(kz::new_list(std::move(upper)), pair_key, false));
    const std::vector<PyValue>& ups = sorted_upper.items();

    // Each upper root takes the nearest remaining lower root (the first of
    // equal distances) and both become one exact conjugate pair.
    std::size_t u = 0;
    for (; u < ups.size() && !lower.empty(); ++u) {
        KZ_TRY(PyValue target, kz::call_method(ups[u], "conjugate", std::span<const PyValue>{}));
        std::size_t best = 0;
        KZ_TRY(PyValue best_diff, kz::value_sub(lower[0], target));
        KZ_TRY(PyValue best_dist, kz::value_abs(best_diff));
        for (std::size_t i = 1; i < lower.size(); ++i) {
            KZ_TRY(PyValue diff, kz::value_sub(lower[i], target));
            KZ_TRY(PyValue dist, kz::value_abs(diff));
            KZ_TRY(bool closer, kz::value_lt(dist, best_dist));
            if (closer) {
                best = i;
                best_dist = std::move(dist);
            }
        }
        const PyValue w = lower[best];
        lower.erase(lower.begin() + static_cast<std::ptrdiff_t>(best));
        KZ_TRY(PyValue re_sum, kz::value_add(flt(ups[u].re()), flt(w.re())));
        KZ_TRY(PyValue re_mid, kz::value_truediv(re_sum, PyValue::from_int(2)));
        KZ_TRY(PyValue re, round12(re_mid));
        KZ_TRY(PyValue im_diff, kz::value_sub(flt(ups[u].im()), flt(w.im())));
        KZ_TRY(PyValue im_mid, kz::value_truediv(im_diff, PyValue::from_int(2)));
        KZ_TRY(PyValue im, round12(im_mid));
        KZ_TRY(PyValue neg_im, kz::value_neg(im));
        KZ_TRY(PyValue first, complex_of(re, neg_im));
        KZ_TRY(PyValue second, complex_of(re, im));
        out.push_back(std::move(first));
        out.push_back(std::move(second));
    }

    // What is left unpaired (of one group only) keeps its group's order.
    auto append_unpaired = [&out](const PyValue& z) -> kz::Status {
        KZ_TRY(PyValue re, round12(flt(z.re())));
        KZ_TRY(PyValue im, round12(flt(z.im())));
        KZ_TRY(PyValue c, complex_of(re, im));
        out.push_back(std::move(c));
        return kz::ok_status();
    };
    for (; u < ups.size(); ++u) KZ_CHECK(append_unpaired(ups[u]));
    for (const PyValue& w : lower) KZ_CHECK(append_unpaired(w));

    PyValue result = kz::new_list(std::move(out));
    const PyValue sort_key = kz::new_function([](std::span<const PyValue> args) -> PyResult {
        return root_sort_key(args.empty() ? PyValue::none() : args[0]);
    });
    KZ_CHECK(kz::list_sort(result, sort_key));
    return result;
}

}  // namespace ctrl

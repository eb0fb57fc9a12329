// All roots of a real polynomial: the Aberth-Ehrlich iteration with
// Gauss-Seidel sweeps, Newton polishing and the refinement of clustered
// (multiple) roots, and the clean-up that fixes the form and order of every
// root list the procedures show.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <optional>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "ctrl/lib.h"
#include "ctrl/lib/values.h"
#include "ctrl/poly.h"
#include "float_ops.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

PyValue cpx(double re, double im) { return PyValue::from_complex(re, im); }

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
// The bound of the error beyond the final rounding comes with it: the value
// lies within u |value| + bound of p(x), the distances measured as
// |re| + |im|. p'(x) by the plain Horner recurrence of the derivative is
// formed in the same pass.
struct Compensated {
    detail::Cx value;
    double bound = 0.0;
    detail::Cx slope;
};

// False, and nothing stored, when a sum leaves the ordinary range. Always
// inlined, so that the exact products (fma) are compiled for the
// instructions of the function that calls it.
[[gnu::always_inline]] inline bool compensated_horner_body(std::span<const double> p, double xr, double xi,
                                                           Compensated& out) {
    double r = 0.0, i = 0.0, er = 0.0, ei = 0.0, dr = 0.0, di = 0.0;
    // The sizes' sum |a_0| |x|^n + ... + |a_n|, |x| taken a little above
    // its rounded value.
    const double m = std::max(std::fabs(xr), std::fabs(xi));
    const double x_size =
        (m > 0x1p-500 && m < 0x1p500 ? std::sqrt(xr * xr + xi * xi) : std::hypot(xr, xi)) * (1.0 + 0x1p-50);
    double sizes = 0.0;
    for (double c : p) {
        const double nd_r = (dr * xr - di * xi) + r;
        const double nd_i = (dr * xi + di * xr) + i;
        dr = nd_r;
        di = nd_i;
        const double p1 = r * xr, e1 = __builtin_fma(r, xr, -p1);
        const double p2 = i * xi, e2 = __builtin_fma(i, xi, -p2);
        const double p3 = r * xi, e3 = __builtin_fma(r, xi, -p3);
        const double p4 = i * xr, e4 = __builtin_fma(i, xr, -p4);
        double s1 = 0.0, e5 = 0.0, s2 = 0.0, e6 = 0.0, s3 = 0.0, e7 = 0.0;
        two_sum(p1, -p2, s1, e5);
        two_sum(p3, p4, s2, e6);
        two_sum(s1, c, s3, e7);
        const double lr = ((e1 - e2) + e5) + e7;
        const double li = (e3 + e4) + e6;
        const double nr = (er * xr - ei * xi) + lr;
        const double ni = (er * xi + ei * xr) + li;
        er = nr;
        ei = ni;
        r = s3;
        i = s2;
        sizes = sizes * x_size + std::fabs(c);
    }
    const double re = r + er;
    const double im = i + ei;
    auto in_range = [](double a, double b) {
        return std::isfinite(a) && std::isfinite(b) && std::max(std::fabs(a), std::fabs(b)) <= 0x1p480;
    };
    if (!in_range(re, im) || !in_range(dr, di)) return false;
    // Twice gamma_(4n+2)^2 times the sizes' sum: the bound of the compensated
    // sum for complex points, with room for the sizes' own rounding (an
    // infinite bound where the sizes leave the range).
    const double terms = 4.0 * static_cast<double>(p.size()) + 2.0;
    out.value = {re, im};
    out.slope = {dr, di};
    out.bound = sizes < 0x1p900 ? 2.0 * terms * terms * 0x1p-106 * sizes : std::numeric_limits<double>::infinity();
    return true;
}

bool compensated_horner_plain(std::span<const double> p, double xr, double xi, Compensated& out) {
    return compensated_horner_body(p, xr, xi, out);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same with the processor's fused multiply-add (chosen when the program
// runs): the exact products are the same numbers, formed in one instruction.
__attribute__((target("fma"))) bool compensated_horner_fma(std::span<const double> p, double xr, double xi,
                                                           Compensated& out) {
    return compensated_horner_body(p, xr, xi, out);
}
#endif

bool compensated_horner(std::span<const double> p, double xr, double xi, Compensated& out) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool has_fma = __builtin_cpu_supports("fma");
    if (has_fma) return compensated_horner_fma(p, xr, xi, out);
#endif
    return compensated_horner_plain(p, xr, xi, out);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CTRL_COMPENSATED_LANES 1

// compensated_horner_body at four points side by side, lane by lane the same
// operations (on processors with 256-bit vectors and fused multiply-add,
// chosen when the program runs). `ok[l]` tells whether lane l stayed in range.
__attribute__((target("avx2,fma"))) void compensated_four(std::span<const double> p, const detail::Cx* x,
                                                          Compensated* out, bool* ok) {
    using V = double __attribute__((vector_size(32)));
    V xr, xi;
    for (int l = 0; l < 4; ++l) {
        xr[l] = x[l].re;
        xi[l] = x[l].im;
    }
    const V zero{};
    V x_size;
    for (int l = 0; l < 4; ++l) {
        const double m = std::max(std::fabs(xr[l]), std::fabs(xi[l]));
        x_size[l] =
            (m > 0x1p-500 && m < 0x1p500 ? std::sqrt(xr[l] * xr[l] + xi[l] * xi[l]) : std::hypot(xr[l], xi[l])) *
            (1.0 + 0x1p-50);
    }
    V r = zero, i = zero, er = zero, ei = zero, dr = zero, di = zero, sizes = zero;
    for (double c : p) {
        const V nd_r = (dr * xr - di * xi) + r;
        const V nd_i = (dr * xi + di * xr) + i;
        dr = nd_r;
        di = nd_i;
        const V p1 = r * xr;
        const V e1 = (V)_mm256_fmsub_pd((__m256d)r, (__m256d)xr, (__m256d)p1);
        const V p2 = i * xi;
        const V e2 = (V)_mm256_fmsub_pd((__m256d)i, (__m256d)xi, (__m256d)p2);
        const V p3 = r * xi;
        const V e3 = (V)_mm256_fmsub_pd((__m256d)r, (__m256d)xi, (__m256d)p3);
        const V p4 = i * xr;
        const V e4 = (V)_mm256_fmsub_pd((__m256d)i, (__m256d)xr, (__m256d)p4);
        // two_sum of (p1, -p2), (p3, p4) and (s1, c).
        const V s1 = p1 - p2;
        const V z1 = s1 - p1;
        const V e5 = (p1 - (s1 - z1)) + (-p2 - z1);
        const V s2 = p3 + p4;
        const V z2 = s2 - p3;
        const V e6 = (p3 - (s2 - z2)) + (p4 - z2);
        const V s3 = s1 + c;
        const V z3 = s3 - s1;
        const V e7 = (s1 - (s3 - z3)) + (c - z3);
        const V lr = ((e1 - e2) + e5) + e7;
        const V li = (e3 + e4) + e6;
        const V nr = (er * xr - ei * xi) + lr;
        const V ni = (er * xi + ei * xr) + li;
        er = nr;
        ei = ni;
        r = s3;
        i = s2;
        sizes = sizes * x_size + std::fabs(c);
    }
    const V re = r + er;
    const V im = i + ei;
    const double terms = 4.0 * static_cast<double>(p.size()) + 2.0;
    for (int l = 0; l < 4; ++l) {
        auto in_range = [](double a, double b) {
            return std::isfinite(a) && std::isfinite(b) && std::max(std::fabs(a), std::fabs(b)) <= 0x1p480;
        };
        ok[l] = detail::wide_as_is(x[l].re, x[l].im) && in_range(re[l], im[l]) && in_range(dr[l], di[l]);
        out[l].value = {re[l], im[l]};
        out[l].slope = {dr[l], di[l]};
        out[l].bound =
            sizes[l] < 0x1p900 ? 2.0 * terms * terms * 0x1p-106 * sizes[l] : std::numeric_limits<double>::infinity();
    }
}
#endif

// compensated_horner at every point: `ok[k]` tells whether out[k] holds its
// values (false where a sum left the ordinary range).
void compensated_batch(std::span<const double> p, std::span<const detail::Cx> x, std::vector<Compensated>& out,
                       std::vector<char>& ok) {
    const std::size_t count = x.size();
    out.resize(count);
    ok.resize(count);
    std::size_t k = 0;
#ifdef CTRL_COMPENSATED_LANES
    static const bool lanes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (lanes)
        for (; k + 4 <= count; k += 4) {
            bool fine[4];
            compensated_four(p, x.data() + k, out.data() + k, fine);
            for (int l = 0; l < 4; ++l) ok[k + l] = fine[l];
        }
#endif
    for (; k < count; ++k)
        ok[k] = detail::wide_as_is(x[k].re, x[k].im) && compensated_horner(p, x[k].re, x[k].im, out[k]);
}

}  // namespace

WideComplex compensated_value(std::span<const double> p, const WideComplex& x) {
    Compensated c;
    if (x.exp == 0 && detail::wide_as_is(x.re, x.im) && compensated_horner(p, x.re, x.im, c))
        return {c.value.re, c.value.im, 0};
    return detail::wide_horner_uncharged(p, x);
}

namespace {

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

// The derivative's coefficients, as coeffs_derivative forms them ([0.0] for
// a constant).
std::vector<double> derivative_of(const std::vector<double>& p) {
    std::vector<double> out;
    out.reserve(p.size());
    for (std::size_t i = 0; i + 1 < p.size(); ++i) out.push_back(p[i] * static_cast<double>(p.size() - 1 - i));
    if (out.empty()) out.push_back(0.0);
    return out;
}

// Whether p and its first m - 1 derivatives vanish at z to within their
// rounding bounds, so that a polynomial within rounding of p has a root of
// multiplicity m at z: the value of the k-th derivative, as Horner's rule
// forms it, within the running error bound of that sum plus (k + 1) units
// of rounding of the sum of its terms' sizes at |z| (the coefficients of p
// are roundings of the ones meant, and each derivative rounds its own once
// more). Every derivative is evaluated and charged.
kz::Result<bool> vanishes_to_order(const std::vector<double>& p, const PyValue& z, std::size_t m) {
    const Wide x = wide_point(z);
    KZ_TRY(WideReal modulus, wide_abs(x));
    std::vector<double> d = p;
    bool vanishes = true;
    for (std::size_t k = 0; k < m; ++k) {
        if (k > 0) {
            d = derivative_of(d);
            KZ_CHECK(kz::WorkBudget::charge(d.size()));
        }
        KZ_TRY(Wide value, wide_horner(d, x));
        WideReal bound = horner_error_bound(d, x);
        std::vector<double> sizes;
        sizes.reserve(d.size());
        for (double c : d) sizes.push_back(std::fabs(c));
        KZ_TRY(Wide size_sum, wide_horner(sizes, Wide{modulus.m, 0.0, modulus.exp}));
        // bound + (k + 1) u size_sum, added at the larger exponent.
        const double extra = static_cast<double>(k + 1) * 0x1p-53 * std::fabs(size_sum.re);
        if (bound.exp >= size_sum.exp)
            bound.m += times_pow2(extra, size_sum.exp - bound.exp);
        else
            bound = {times_pow2(bound.m, bound.exp - size_sum.exp) + extra, size_sum.exp};
        vanishes = vanishes && within_rounding(value, bound);
    }
    return vanishes;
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

// What an approximation does in the sweeps: it moves, it has stopped, or it
// has stopped at the rounding level of the plain sum short of the spacing of
// the doubles and moves on in the refinement sweeps.
constexpr char kMoving = 0;
constexpr char kStopped = 1;
constexpr char kRefine = 2;

// Whether a root stopped at z with the error bound `bound` of p(z) and the
// derivative d = p'(z) may lie further from z than a few units of rounding
// of z: bound > 4 u (|z_re| + |z_im|) (|d_re| + |d_im|).
bool needs_refinement(const WideReal& bound, const WideComplex& d, const detail::Cx& z) {
    const double slope = std::fabs(d.re) + std::fabs(d.im);
    const double size = std::fabs(z.re) + std::fabs(z.im);
    if (slope == 0.0 || size == 0.0) return true;
    int e = 0;
    const double m = std::frexp(slope * size, &e);
    return wide_less(WideReal{m * 0x1p-51, d.exp + e}, bound);
}

// One sweep over the approximations that have not stopped, as the runtime
// computes it on Complex values: p(z_i) and p'(z_i) in wide form, with the
// running error bound of p(z_i). An approximation stops, and keeps its value
// from then on, once |p(z_i)| is within that bound: its Aberth correction
// would then be below the rounding level of its own evaluation. Otherwise
// the Newton quotient, the sum of 1 / (z_i - z_j) over the other
// approximations (stopped ones included) that differ from z_i, and the step
// w = N / (1 - N s) are formed and z_i - w replaces z_i at once. `units`
// gets the work units of every operation performed up to the end or the
// failing one; `all_stopped` whether every approximation has stopped.
kz::Status aberth_sweep(const std::vector<double>& a, const std::vector<double>& da, std::vector<detail::Cx>& z,
                        std::vector<char>& stopped, std::uint64_t& units, bool& all_stopped) {
    const std::size_t n = z.size();
    const std::uint64_t p_units = detail::wide_horner_units(a.size());
    const std::uint64_t d_units = detail::wide_horner_units(da.size());
    // z_i changes only at its own turn, so p(z_i), p'(z_i) and the bound of
    // the whole sweep are known at its start: they are formed together for
    // the approximations still moving.
    thread_local std::vector<std::size_t> active;
    thread_local std::vector<detail::Cx> points;
    thread_local detail::HornerValues values;
    active.clear();
    points.clear();
    for (std::size_t i = 0; i < n; ++i)
        if (stopped[i] == kMoving) {
            active.push_back(i);
            points.push_back(z[i]);
        }
    detail::wide_horner_batch(a, da, points, values);
    bool moving = false;
    for (std::size_t k = 0; k < active.size(); ++k) {
        const std::size_t i = active[k];
        const Wide p = values.p[k];
        const Wide d = values.q[k];
        // p(z_i), its bound and the comparison.
        units += 2 * p_units + 1;
        const double size = std::fabs(p.re) + std::fabs(p.im);
        if (std::isnan(size) && (std::isnan(z[i].re) || std::isnan(z[i].im))) {
            // A NaN approximation stays NaN; one at which p is NaN (a
            // coefficient NaN or infinite) takes its NaN step and becomes
            // one, so that no root seems to be found.
            stopped[i] = kStopped;
            continue;
        }
        if (within_rounding(p, values.bound[k])) {
            // The error of the evaluation moves the root by about bound /
            // |p'(z_i)|; where that reaches the spacing of the doubles near
            // z_i, the refinement sweeps go on with a compensated sum.
            stopped[i] = needs_refinement(values.bound[k], d, z[i]) ? kRefine : kStopped;
            continue;
        }
        moving = true;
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
        std::size_t terms = 0;
        const detail::Cx s = detail::reciprocal_sum(z, i, terms);
        units += 3 * terms;
        // 1 - N s with the Int 1 as the Complex (1, 0).
        const detail::Cx denom = detail::cx_sub({1.0, 0.0}, detail::cx_mul(newton, s));
        units += 3;
        const std::optional<detail::Cx> w = detail::cx_div(newton, denom);
        // An exactly zero denominator fails here with ZeroDivision.
        if (!w) return kz::zero_division_error();
        z[i] = detail::cx_sub(z[i], *w);
        // The moduli of w and of the new z_i, which fail with Overflow
        // beyond the largest double; parts below 2^1000 cannot.
        units += 4;
        const double wm = std::max(std::fabs(w->re), std::fabs(w->im));
        const double zm = std::max(std::fabs(z[i].re), std::fabs(z[i].im));
        if (!(wm < 0x1p1000 && zm < 0x1p1000)) {
            if (!detail::cx_abs(*w)) return kz::overflow_error();
            if (!detail::cx_abs(z[i])) return kz::overflow_error();
        }
    }
    // The test whether any approximation still moves.
    units += 1;
    all_stopped = !moving;
    return kz::ok_status();
}

// One refinement sweep over the approximations marked kRefine: p(z_i) by
// the compensated sum, whose error is about the square of the plain sum's,
// p'(z_i) by the plain one, and the Aberth step as in aberth_sweep. An
// approximation is done (kStopped) once p(z_i) is within the bound of the
// compensated sum, once its step is below the spacing of the doubles near
// z_i, or where the compensated sum leaves the ordinary range. `units` gets
// the work units; `all_done` whether none is left marked.
kz::Status refine_sweep(const std::vector<double>& a, const std::vector<double>& da, std::vector<detail::Cx>& z,
                        std::vector<char>& stopped, std::vector<double>& last_step, std::uint64_t& units,
                        bool& all_done) {
    const std::size_t n = z.size();
    const std::uint64_t p_units = detail::wide_horner_units(a.size());
    const std::uint64_t d_units = detail::wide_horner_units(da.size());
    bool left = false;
    // z_i changes only at its own turn: the compensated values of the sweep
    // are formed together at its start.
    thread_local std::vector<std::size_t> active;
    thread_local std::vector<detail::Cx> points;
    thread_local std::vector<Compensated> values;
    thread_local std::vector<char> ok;
    active.clear();
    points.clear();
    for (std::size_t i = 0; i < n; ++i)
        if (stopped[i] == kRefine) {
            active.push_back(i);
            points.push_back(z[i]);
        }
    compensated_batch(a, points, values, ok);
    for (std::size_t k = 0; k < active.size(); ++k) {
        const std::size_t i = active[k];
        units += 2 * p_units + 1;
        const Compensated& c = values[k];
        if (!ok[k] || std::fabs(c.value.re) + std::fabs(c.value.im) <= c.bound) {
            stopped[i] = kStopped;
            continue;
        }
        const detail::Cx p = c.value;
        units += d_units + 1;
        const Wide d{c.slope.re, c.slope.im, 0};
        detail::Cx newton;
        if (d.is_zero()) {
            newton = {p.re * 0.001, p.im * 0.001};
        } else {
            const auto q = wide_to_double(*detail::wide_divide_uncharged(Wide{p.re, p.im, 0}, d));
            newton = {q.first, q.second};
        }
        std::size_t terms = 0;
        const detail::Cx s = detail::reciprocal_sum(z, i, terms);
        units += 3 * terms;
        const detail::Cx denom = detail::cx_sub({1.0, 0.0}, detail::cx_mul(newton, s));
        units += 4;
        const std::optional<detail::Cx> w = detail::cx_div(newton, denom);
        if (!w || !std::isfinite(w->re) || !std::isfinite(w->im)) {
            stopped[i] = kStopped;
            continue;
        }
        z[i] = detail::cx_sub(z[i], *w);
        const double step = std::fabs(w->re) + std::fabs(w->im);
        // Done at the spacing of the doubles near z_i, or once the steps
        // shrink by less than a factor 4: the convergence to a simple root
        // is faster by far, so z_i lies in a cluster that the cluster
        // refinement deals with.
        const bool slow = step > 0.25 * last_step[i];
        last_step[i] = step;
        if (step <= 0x1p-52 * (std::fabs(z[i].re) + std::fabs(z[i].im)) || slow) {
            stopped[i] = kStopped;
            continue;
        }
        left = true;
    }
    units += 1;
    all_done = !left;
    return kz::ok_status();
}

// At most this many refinement sweeps follow the plain ones.
constexpr int kRefineSweeps = 60;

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
// every approximation has stopped, with the work units of every operation of
// those sweeps charged. Where the values stop short of the rounding level
// (a bound a little low for a point, or approximations that chase each
// other), the moving ones are a function of the approximations alone, so
// once a sweep leaves them bit for bit as an earlier one did, every later sweep repeats the cycle between the two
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
    // Whether each approximation has stopped; a stopped one keeps its value,
    // so the stops are a function of the approximations alone, as the
    // cycles below need.
    thread_local std::vector<char> stopped;
    stopped.assign(n, kMoving);
    // The refinement sweeps after the plain ones, within the same cap, and
    // the size of the last step of each approximation in them.
    thread_local std::vector<double> last_step;
    last_step.assign(n, std::numeric_limits<double>::infinity());
    auto refine = [&](int sweeps_done) -> kz::Status {
        const int last = std::min(kSweeps, sweeps_done + kRefineSweeps);
        for (int sweep = sweeps_done; sweep < last; ++sweep) {
            std::uint64_t units = 0;
            bool all_done = false;
            const kz::Status status = refine_sweep(a, da, z, stopped, last_step, units, all_done);
            KZ_CHECK(charge(units));
            KZ_CHECK(status);
            if (all_done) return kz::ok_status();
        }
        return kz::ok_status();
    };
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        std::uint64_t units = 0;
        bool all_stopped = false;
        const kz::Status status = aberth_sweep(a, da, z, stopped, units, all_stopped);
        KZ_CHECK(charge(units));
        KZ_CHECK(status);
        if (all_stopped) return refine(sweep + 1);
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
    for (std::int64_t i = 0; i < q; ++i) out.push_back(F(0.0));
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

// Whether |w - z| <= reach * |z|, the distance of w from z within the
// reach relative to z's modulus (the larger part first, without forming a
// modulus where it is clear).
bool near_enough(std::complex<double> z, std::complex<double> w, double reach) {
    const double limit = reach * std::abs(z);
    const std::complex<double> d = w - z;
    if (std::max(std::fabs(d.real()), std::fabs(d.imag())) > limit) return false;
    return std::abs(d) <= limit;
}

// The cluster of approximation i within `reach`: the approximations j > i
// not yet taken with |r_j - r_i| <= reach * |r_i|, closed under mirroring.
// Nothing when i has no neighbour within the reach, or when a member's
// mirror image is taken.
std::optional<Merge> cluster_of(const std::vector<std::complex<double>>& z, const std::vector<std::size_t>& mirror,
                                const std::vector<bool>& taken, std::size_t i, double reach) {
    const std::size_t n = z.size();
    std::vector<std::size_t> near{i};
    for (std::size_t j = i + 1; j < n; ++j)
        if (!taken[j] && near_enough(z[i], z[j], reach)) near.push_back(j);
    if (near.size() == 1) return std::nullopt;
    // A member whose mirror image is taken cannot merge without it.
    for (std::size_t j : near)
        if (taken[mirror[j]] && mirror[j] != j) return std::nullopt;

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
kz::Status refine_cluster(const PolyValues& a, const std::vector<std::complex<double>>& r, Merge& merge) {
    const bool self_mirror = merge.twin.empty();
    const std::size_t m = merge.members.size();

    std::complex<double> total{0.0, 0.0};
    for (std::size_t j : merge.members) total += r[j];
    KZ_CHECK(kz::WorkBudget::charge(m + 1));
    std::complex<double> centre = total / static_cast<double>(m);
    // A cluster that is its own mirror image is a real multiple root; Newton's
    // method from a real start stays real.
    if (self_mirror) centre.imag(0.0);
    merge.accepted = false;
    merge.value = cpx(centre.real(), centre.imag());

    // Distinct roots a fair part of the reach apart leave p far from zero
    // at their centre, where the approximations of a multiple root leave it
    // within a few of its rounding bounds: those are refused at once.
    const Wide c = wide_of(centre.real(), centre.imag());
    KZ_TRY(Wide at_centre, wide_horner(a.c, c));
    WideReal allowed = horner_error_bound(a.c, c);
    allowed.exp += 20;
    if (!within_rounding(at_centre, allowed)) return kz::ok_status();

    // A root of multiplicity m of a is a simple root of its (m-1)-th
    // derivative d: Newton's method on d, at most 60 steps, while the steps
    // shrink (a step no shorter than the one before is rounding noise and
    // is not taken) and until one is below the spacing of the doubles near v.
    std::vector<double> d = a.c;
    for (std::size_t k = 0; k + 1 < m; ++k) d = derivative_of(d);
    const std::vector<double> dd = derivative_of(d);
    KZ_CHECK(kz::WorkBudget::charge(d.size() + dd.size()));
    detail::Cx v{centre.real(), centre.imag()};
    double last = std::numeric_limits<double>::infinity();
    for (int step_count = 0; step_count < 60; ++step_count) {
        // d(v) by the compensated sum where it stays in range: the steps
        // then shrink to the spacing of the doubles even where d's rounding
        // noise would move v by a few of them.
        const Wide x = wide_of(v.re, v.im);
        KZ_CHECK(kz::WorkBudget::charge(detail::wide_horner_units(d.size()) + detail::wide_horner_units(dd.size())));
        Compensated c;
        Wide value, slope;
        if (x.exp == 0 && compensated_horner(d, x.re, x.im, c)) {
            value = {c.value.re, c.value.im, 0};
            slope = {c.slope.re, c.slope.im, 0};
        } else {
            value = detail::wide_horner_uncharged(d, x);
            slope = detail::wide_horner_uncharged(dd, x);
        }
        if (slope.is_zero()) break;
        KZ_TRY(Wide step, wide_divide(value, slope));
        const auto parts = wide_to_double(step);
        const double size = std::fabs(parts.first) + std::fabs(parts.second);
        KZ_CHECK(kz::WorkBudget::charge(2));
        if (!(size < last)) break;
        last = size;
        v = detail::cx_sub(v, {parts.first, parts.second});
        if (size <= 0x1p-52 * std::max(1.0, std::fabs(v.re) + std::fabs(v.im))) break;
    }
    merge.value = cpx(v.re, v.im);

    // Distinct close roots fail here: some derivative below the (m-1)-th
    // is clearly not zero between them.
    KZ_TRY(bool vanishes, vanishes_to_order(a.c, merge.value, m));
    merge.accepted = vanishes;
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
    // Whether each approximation starts a cluster at the widest reach: a
    // later one lies within it (by the larger part of the difference, a
    // little wider than the reach). The others start none at any reach.
    std::vector<bool> starts(n, false);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        const double limit = kClusterReaches[0] * std::abs(z[i]);
        for (std::size_t j = i + 1; j < n && !starts[i]; ++j)
            starts[i] = std::max(std::fabs(z[j].real() - z[i].real()), std::fabs(z[j].imag() - z[i].imag())) <= limit;
        any = any || starts[i];
    }
    if (!any) return kz::new_list(std::move(r));
    const std::vector<std::size_t> mirror = mirror_partners(z);
    // The values each index contributes: a cluster stands at the place of
    // its first member, so members that came later move forward.
    std::vector<std::vector<PyValue>> at(n);
    std::vector<bool> done(n, false);
    std::vector<std::vector<std::size_t>> rejected;
    // From the widest reach down, the clusters of the approximations not yet
    // merged: a cluster, its mirror image with it, merges whole or not at
    // all, and the members of one that does not merge take part in no other
    // cluster of the same reach, only in the smaller ones of the smaller
    // reaches.
    for (double reach : kClusterReaches) {
        std::vector<bool> unavailable = done;
        for (std::size_t i = 0; i < n; ++i) {
            if (unavailable[i] || !starts[i]) continue;
            std::optional<Merge> found = cluster_of(z, mirror, unavailable, i, reach);
            KZ_CHECK(kz::WorkBudget::charge());
            if (!found) continue;
            const bool known = std::find(rejected.begin(), rejected.end(), found->members) != rejected.end();
            if (!known) KZ_CHECK(refine_cluster(poly, z, *found));
            if (known || !found->accepted) {
                if (!known) rejected.push_back(found->members);
                for (std::size_t j : found->members) unavailable[j] = true;
                for (std::size_t j : found->twin) unavailable[j] = true;
                continue;
            }
            const std::size_t m = found->members.size();
            for (std::size_t j : found->members) done[j] = unavailable[j] = true;
            for (std::size_t k = 0; k < m; ++k) at[i].push_back(found->value);
            if (!found->twin.empty()) {
                for (std::size_t j : found->twin) done[j] = unavailable[j] = true;
                const PyValue mirrored = cpx(found->value.re(), -found->value.im());
                for (std::size_t k = 0; k < m; ++k) at[found->twin.front()].push_back(mirrored);
            }
        }
    }
    // Approximations in no merged cluster are kept as they are.
    for (std::size_t i = 0; i < n; ++i)
        if (!done[i]) at[i].push_back(r[i]);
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

// Where the roots of c split into groups whose sizes lie too far apart for
// one power-of-two scale of the variable to hold them all in the double
// range: the vertex v of the upper Newton polygon of the points
// (k, log2 |c_k|) at which its slope falls the most, when the slopes (the
// log2 sizes of the roots, each to within a factor of about 2) span more
// than 960 binary orders. The v largest roots are then those of
// c_0 s^v + ... + c_v and the others those of c_v s^(n-v) + ... + c_n, the
// terms left out of each being smaller than the kept ones at those roots
// by a factor of 2^(the slope's fall), far below a rounding (the fall is at
// least 960 / n binary orders). 0 when no split is needed or a coefficient
// is not finite. c is the trimmed list without zero roots.
std::size_t newton_polygon_split(const std::vector<double>& c) {
    const std::size_t n = c.size() - 1;
    // Slopes span at most twice the spread of the coefficients' binary
    // exponents: ordinary polynomials leave here, from the exponents alone.
    int lowest = std::numeric_limits<int>::max();
    int highest = std::numeric_limits<int>::min();
    for (double x : c) {
        if (!std::isfinite(x)) return 0;
        if (x == 0.0) continue;
        const int e = std::ilogb(x);
        lowest = std::min(lowest, e);
        highest = std::max(highest, e);
    }
    if (highest - lowest <= 478) return 0;
    std::vector<std::size_t> hull;
    for (std::size_t k = 0; k <= n; ++k) {
        if (c[k] == 0.0) continue;
        const double lk = log2_abs(c[k]);
        while (hull.size() >= 2) {
            const std::size_t i = hull[hull.size() - 2], j = hull.back();
            const double li = log2_abs(c[i]), lj = log2_abs(c[j]);
            // j stays a vertex only when it lies above the chord from i to k.
            if ((lj - li) * static_cast<double>(k - i) > (lk - li) * static_cast<double>(j - i)) break;
            hull.pop_back();
        }
        hull.push_back(k);
    }
    if (hull.size() < 3) return 0;
    std::vector<double> slopes;
    for (std::size_t t = 0; t + 1 < hull.size(); ++t)
        slopes.push_back((log2_abs(c[hull[t + 1]]) - log2_abs(c[hull[t]])) /
                         static_cast<double>(hull[t + 1] - hull[t]));
    // The slope of a segment is the log2 size of its roots; the slopes fall
    // along the upper hull, from the largest roots to the smallest.
    if (slopes.front() - slopes.back() <= 960.0) return 0;
    std::size_t best = 0;
    double fall = -INFINITY;
    for (std::size_t t = 1; t < slopes.size(); ++t) {
        const double f = slopes[t - 1] - slopes[t];
        if (f > fall) {
            fall = f;
            best = hull[t];
        }
    }
    return best;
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

// |step| < 0.001 max(1.0, |r|) with the runtime's moduli (Overflow beyond
// the largest double). A modulus lies between the larger part m and 1.5 m,
// so the comparison is decided by the larger parts unless the two sides
// come within a factor of about 2 of each other; only then are the moduli
// formed.
kz::Result<bool> step_below(const detail::Cx& step, const detail::Cx& r) {
    const double sm = std::max(std::fabs(step.re), std::fabs(step.im));
    const double rm = std::max(std::fabs(r.re), std::fabs(r.im));
    if (sm < 0x1p1000 && rm < 0x1p1000) {
        if (1.5 * sm < 0.0009 * std::max(1.0, rm)) return true;
        if (sm > 0.0011 * std::max(1.0, 1.5 * rm)) return false;
    }
    const std::optional<double> size = detail::cx_abs(step);
    if (!size) return kz::overflow_error();
    const std::optional<double> modulus = detail::cx_abs(r);
    if (!modulus) return kz::overflow_error();
    return *size < 0.001 * detail::float_max(1.0, *modulus);
}

// Three Newton passes on each approximation r: p(r) by the compensated sum
// (Horner's rule where r or the sum lies outside the ordinary range) over
// p'(r), the step taken only when it is shorter than 1e-3 max(1, |r|); a
// zero derivative leaves the pass without a step. The work units are those
// of the runtime's operations on Complex values: the two evaluations, the
// quotient, max, the product with 1e-3, the comparison and the subtraction.
kz::Status polish(const std::vector<double>& a, const std::vector<double>& da, std::vector<detail::Cx>& z) {
    const std::uint64_t p_units = detail::wide_horner_units(a.size());
    const std::uint64_t d_units = detail::wide_horner_units(da.size());
    // The passes of all approximations side by side: each one's passes
    // depend on itself alone. A pass that leaves r as it is decides the same
    // again, so r takes no more passes.
    std::vector<std::size_t> active(z.size());
    for (std::size_t i = 0; i < z.size(); ++i) active[i] = i;
    std::vector<detail::Cx> points;
    std::vector<Compensated> values;
    std::vector<char> ok;
    for (int pass = 0; pass < 3 && !active.empty(); ++pass) {
        points.clear();
        for (std::size_t i : active) points.push_back(z[i]);
        compensated_batch(a, points, values, ok);
        std::size_t kept = 0;
        for (std::size_t k = 0; k < active.size(); ++k) {
            detail::Cx& r = z[active[k]];
            KZ_CHECK(kz::WorkBudget::charge(d_units));
            Wide v, d;
            if (ok[k]) {
                v = {values[k].value.re, values[k].value.im, 0};
                d = {values[k].slope.re, values[k].slope.im, 0};
            } else {
                const Wide x = wide_of(r.re, r.im);
                v = detail::wide_horner_uncharged(a, x);
                d = detail::wide_horner_uncharged(da, x);
            }
            if (d.is_zero()) continue;
            KZ_CHECK(kz::WorkBudget::charge(p_units + 1));
            const auto q = wide_to_double(*detail::wide_divide_uncharged(v, d));
            const detail::Cx step{q.first, q.second};
            KZ_CHECK(kz::WorkBudget::charge(3));
            KZ_TRY(bool small, step_below(step, r));
            if (!small) continue;
            KZ_CHECK(kz::WorkBudget::charge());
            const detail::Cx moved = detail::cx_sub(r, step);
            const bool same = moved.re == r.re && moved.im == r.im;
            r = moved;
            if (!same) active[kept++] = active[k];
        }
        active.resize(kept);
    }
    return kz::ok_status();
}

// The start points of the iteration for the monic coefficients a (a_n not
// zero): on the circles of the Newton polygon, the upper convex hull of the
// points (k, log2 |c_k|) of the coefficients c_k of t^k. An edge of the hull
// from k0 to k1 stands for k1 - k0 roots of about the modulus
// (|c_k0| / |c_k1|)^(1 / (k1 - k0)), where they are spaced evenly, turned by
// 0.4 rad and a little more for every further circle so that no circle's
// points line up with another's. Where every coefficient lies on one line
// (z^n + c among them) this is the one circle of the modulus |a_n|^(1/n).
// Approximations that start near their roots' moduli take a few sweeps
// where one circle for all would take hundreds for a polynomial of high
// degree with roots of different sizes.
std::vector<detail::Cx> start_points(const std::vector<double>& a) {
    const std::size_t n = a.size() - 1;
    // Coefficient of t^k is a[n - k]; zero coefficients have no point.
    std::vector<std::size_t> hull;
    std::vector<double> level(n + 1, 0.0);
    for (std::size_t k = 0; k <= n; ++k) {
        const double c = a[n - k];
        if (c == 0.0 || !std::isfinite(c)) continue;
        level[k] = log2_abs(c);
        // Monotone chain: drop the last vertex while it lies on or below the
        // line from the one before it to the new point.
        while (hull.size() >= 2) {
            const std::size_t i = hull[hull.size() - 2], j = hull.back();
            const double cross =
                (level[j] - level[i]) * static_cast<double>(k - i) - (level[k] - level[i]) * static_cast<double>(j - i);
            if (cross > 0.0) break;
            hull.pop_back();
        }
        hull.push_back(k);
    }
    std::vector<detail::Cx> z;
    z.reserve(n);
    const double two_pi = 2.0 * std::numbers::pi;
    bool finite = true;
    for (double c : a) finite = finite && std::isfinite(c);
    if (!finite) {
        // A NaN or an infinite coefficient: one circle of the radius
        // max(|a_n|^(1/n), max_k sqrt(|a_k|) / 2), NaN or infinite itself
        // where the coefficients are, so that no root seems to be found.
        double radius = std::pow(std::fabs(a[n]), 1.0 / static_cast<double>(n));
        for (std::size_t k = 1; k <= n; ++k) {
            const double half = std::pow(std::fabs(a[k]), 0.5) * 0.5;
            if (radius < half) radius = half;
        }
        if (radius == 0.0) radius = 1.0;
        for (std::size_t k = 0; k < n; ++k) {
            const double theta = two_pi * static_cast<double>(k) / static_cast<double>(n) + 0.4;
            const double c = std::cos(theta), sn = std::sin(theta);
            z.push_back({radius * c - 0.0 * sn, radius * sn + 0.0 * c});
        }
        return z;
    }
    for (std::size_t e = 0; e + 1 < hull.size(); ++e) {
        const std::size_t k0 = hull[e], k1 = hull[e + 1];
        const std::size_t m = k1 - k0;
        const double exponent = (level[k0] - level[k1]) / static_cast<double>(m);
        double radius = std::exp2(std::clamp(exponent, -1000.0, 1000.0));
        if (!std::isfinite(radius) || radius == 0.0) radius = 1.0;
        for (std::size_t k = 0; k < m; ++k) {
            const double theta =
                two_pi * static_cast<double>(k) / static_cast<double>(m) + 0.4 + 1.1 * static_cast<double>(e);
            z.push_back({radius * std::cos(theta), radius * std::sin(theta)});
        }
    }
    return z;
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
    if (const std::size_t v = n >= 2 ? newton_polygon_split(cd) : 0; v != 0) {
        // The large roots and the small ones, each group from its own part
        // of the coefficients (and its own scale).
        const auto mid = c.begin() + static_cast<std::ptrdiff_t>(v);
        KZ_TRY(PyValue large, aberth_roots(kz::new_list(std::vector<PyValue>(c.begin(), mid + 1))));
        KZ_TRY(PyValue small, aberth_roots(kz::new_list(std::vector<PyValue>(mid, c.end()))));
        out = large.items();
        // A root of the small group below the normal range lost its digits
        // to underflow (it is no zero root: those were split off): refused
        // as beyond the range, never shown as a false zero.
        for (const PyValue& root : small.items()) {
            const PyValue z = root.is(kz::Kind::Complex) ? root : cpx(root.as_float(), 0.0);
            if (std::max(std::fabs(z.re()), std::fabs(z.im())) < DBL_MIN) return kz::overflow_error();
            out.push_back(root);
        }
        append_zero_roots(out, q);
        return kz::new_list(std::move(out));
    }
    const long scale = n >= 2 ? variable_scale(cd) : 0;
    std::vector<PyValue> monic;
    monic.reserve(c.size());
    if (scale == 0) {
        for (const PyValue& ck : c) {
            KZ_TRY(PyValue v, kz::value_truediv(ck, c[0]));
            monic.push_back(std::move(v));
        }
    } else {
        for (double ak : scaled_monic(cd, scale)) monic.push_back(F(ak));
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

    // Start points on the circles of the Newton polygon of a (start_points),
    // charged as the runtime forms a radius and a point on its circle.
    KZ_CHECK(kz::WorkBudget::charge(4 + 10 * static_cast<std::uint64_t>(n)));
    std::vector<detail::Cx> zc = start_points(a.c);

    // Gauss-Seidel sweeps: each z_i is replaced at once, so the later
    // approximations of the same sweep already see it.
    KZ_CHECK(aberth_sweeps(a.c, da.c, zc));

    // Newton polishing: three passes per root; a step of 1e-3 * max(1, |r|)
    // or more is not taken.
    KZ_CHECK(polish(a.c, da.c, zc));
    std::vector<PyValue> polished;
    polished.reserve(n);
    for (const detail::Cx& zi : zc) polished.push_back(cpx(zi.re, zi.im));

    KZ_TRY(PyValue refined, refine_clustered_roots(a.list, kz::new_list(std::move(polished))));
    out = refined.items();
    // Back to the variable of the polynomial: s = 2^e t, exactly. A root
    // below the normal range in t lost its digits to underflow (it is no
    // zero root: those were split off), though it may be representable in
    // s: such a spread of roots is refused as beyond the range, never shown
    // as a false zero.
    if (scale != 0)
        for (PyValue& root : out) {
            if (std::max(std::fabs(root.re()), std::fabs(root.im())) < DBL_MIN) return kz::overflow_error();
            root = cpx(times_pow2(root.re(), scale), times_pow2(root.im(), scale));
        }
    append_zero_roots(out, q);
    return kz::new_list(std::move(out));
}

void forget_root_runs() {
    g_runs.clear();
    g_next_run = 0;
    forget_exact_root_runs();
}

PyResult coeffs_roots(const PyValue& coeffs) {
    KZ_TRY(PyValue raw, aberth_roots(coeffs));
    return clean_roots(raw, F(1e-9));
}

// ---- Root clean-up ---------------------------------------------------------------

PyResult root_sort_key(const PyValue& z) {
    KZ_TRY(PyValue c, to_complex(z));
    return kz::new_tuple({F(c.re()), F(c.im())});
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

namespace {

// The root ordering of the clean-up, (re, im) as the runtime compares
// 2-tuples of floats: the real parts decide unless equal, and a NaN where
// it decides fails the comparison with the runtime's error.
struct RootLess {
    std::optional<kz::ErrorKind>* error;
    bool operator()(const detail::Cx& x, const detail::Cx& y) const {
        if (x.re == y.re) {
            if (x.im == y.im) return false;
            if (std::isnan(x.im) || std::isnan(y.im)) return fail();
            return x.im < y.im;
        }
        if (std::isnan(x.re) || std::isnan(y.re)) return fail();
        return x.re < y.re;
    }
    bool fail() const {
        *error = kz::unsupported_error("nan");
        return false;
    }
};

// An entry of the cleaned list: a Float when `real`.
struct CleanRoot {
    detail::Cx z;
    bool real = false;
};

}  // namespace

PyResult clean_roots(const PyValue& roots, const PyValue& tol) {
    KZ_TRY(std::vector<PyValue> raw, kz::value_to_vec(roots));

    // tol * |z|: in floats for a Float tolerance, otherwise as the runtime
    // multiplies (a tolerance that is no real number fails there or in the
    // comparison).
    auto within_tol = [&tol](double im_abs, double modulus) -> kz::Result<bool> {
        if (tol.is(kz::Kind::Float)) {
            KZ_CHECK(kz::WorkBudget::charge(2));
            return im_abs <= tol.as_float() * modulus;
        }
        KZ_TRY(PyValue reach, kz::value_mul(tol, F(modulus)));
        return kz::value_le(F(im_abs), reach);
    };

    std::vector<double> real;
    std::vector<detail::Cx> upper;
    std::vector<detail::Cx> lower;
    for (const PyValue& root : raw) {
        // No root is zeroed for being small beside the largest: the exact
        // zeros were split off from exact trailing zeros, so every other
        // root is not zero, however small. The tests below are relative to
        // the root's own modulus.
        detail::Cx z;
        if (root.is(kz::Kind::Float)) {
            z = {root.as_float(), 0.0};
        } else if (root.is(kz::Kind::Complex)) {
            z = {root.re(), root.im()};
        } else {
            KZ_TRY(PyValue c, to_complex(root));
            z = {c.re(), c.im()};
        }
        std::optional<double> modulus = detail::cx_abs(z);
        if (!modulus) return kz::overflow_error();
        KZ_CHECK(kz::WorkBudget::charge(2));
        if (std::fabs(z.re) <= 1e-12 * *modulus) z.re = 0.0;
        modulus = detail::cx_abs(z);
        if (!modulus) return kz::overflow_error();
        KZ_TRY(bool is_real, within_tol(std::fabs(z.im), *modulus));
        if (is_real) {
            real.push_back(z.re);
            continue;
        }
        KZ_CHECK(kz::WorkBudget::charge());
        (0.0 < z.im ? upper : lower).push_back(z);
    }

    std::vector<CleanRoot> out;
    out.reserve(raw.size());
    for (double x : real) {
        KZ_CHECK(kz::WorkBudget::charge());
        out.push_back({{round12_float(x), 0.0}, true});
    }

    std::optional<kz::ErrorKind> error;
    kz::stable_sort_by(upper, RootLess{&error});
    if (error) return std::move(*error);

    // Each upper root takes the nearest remaining lower root (the first of
    // equal distances) and both become one exact conjugate pair.
    std::size_t u = 0;
    for (; u < upper.size() && !lower.empty(); ++u) {
        const detail::Cx target{upper[u].re, -upper[u].im};
        std::size_t best = 0;
        KZ_CHECK(kz::WorkBudget::charge());
        std::optional<double> best_dist = detail::cx_abs(detail::cx_sub(lower[0], target));
        if (!best_dist) return kz::overflow_error();
        for (std::size_t i = 1; i < lower.size(); ++i) {
            KZ_CHECK(kz::WorkBudget::charge(2));
            const detail::Cx diff = detail::cx_sub(lower[i], target);
            // A modulus is at least the larger part: a candidate whose
            // larger part is not below the best distance is not closer (its
            // modulus could overflow only where the larger part is huge).
            const double larger = std::max(std::fabs(diff.re), std::fabs(diff.im));
            if (larger >= *best_dist && larger < 0x1p1000) continue;
            const std::optional<double> dist = detail::cx_abs(diff);
            if (!dist) return kz::overflow_error();
            if (*dist < *best_dist) {
                best = i;
                best_dist = dist;
            }
        }
        const detail::Cx w = lower[best];
        lower.erase(lower.begin() + static_cast<std::ptrdiff_t>(best));
        KZ_CHECK(kz::WorkBudget::charge(6));
        const double re = round12_float((upper[u].re + w.re) / 2.0);
        const double im = round12_float((upper[u].im - w.im) / 2.0);
        out.push_back({{re, -im}, false});
        out.push_back({{re, im}, false});
    }

    // What is left unpaired (of one group only) keeps its group's order.
    for (; u < upper.size(); ++u) {
        KZ_CHECK(kz::WorkBudget::charge(2));
        out.push_back({{round12_float(upper[u].re), round12_float(upper[u].im)}, false});
    }
    for (const detail::Cx& w : lower) {
        KZ_CHECK(kz::WorkBudget::charge(2));
        out.push_back({{round12_float(w.re), round12_float(w.im)}, false});
    }

    kz::stable_sort_by(out,
                       [less = RootLess{&error}](const CleanRoot& x, const CleanRoot& y) { return less(x.z, y.z); });
    if (error) return std::move(*error);
    std::vector<PyValue> values;
    values.reserve(out.size());
    for (const CleanRoot& r : out) values.push_back(r.real ? F(r.z.re) : cpx(r.z.re, r.z.im));
    return kz::new_list(std::move(values));
}

}  // namespace ctrl

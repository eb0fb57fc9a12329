// Polynomial values over a wide exponent range: near large or small roots,
// and at large or small points, the values of a polynomial leave the double
// range long before the roots or the quotients of interest do.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ctrl/poly.h"
#include "float_ops.h"

namespace ctrl {

namespace {

using detail::kWideHigh;
using detail::kWideLow;

// The sums of the batched evaluations stay plain doubles while their larger
// parts lie within this range: a product that overflows shows as a result
// that is not finite, and one that falls below the normal range loses less
// than a unit of rounding of a sum of this size.
constexpr double kLaneHigh = 0x1p960;
constexpr double kLaneLow = 0x1p-960;

double part_max(double re, double im) { return std::max(std::fabs(re), std::fabs(im)); }

WideComplex normalized(double re, double im, long exp) {
    if (detail::wide_as_is(re, im)) return {re, im, exp};
    const int k = std::ilogb(part_max(re, im));
    return {std::ldexp(re, -k), std::ldexp(im, -k), exp + k};
}

// acc * x + c for a real coefficient c: the runtime's complex product and
// its sum with a Float, (re + c, im + 0.0).
WideComplex mul_add(const WideComplex& acc, const WideComplex& x, double c) {
    const double pr = acc.re * x.re - acc.im * x.im;
    const double pi = acc.re * x.im + acc.im * x.re;
    const long pe = acc.exp + x.exp;
    if (pe == 0) return normalized(pr + c, pi + 0.0, 0);
    if (c == 0.0) return normalized(pr + 0.0, pi + 0.0, pe);
    // The sum is formed at the scale of its larger term.
    const double pm = part_max(pr, pi);
    if (pm != 0.0 && pe + std::ilogb(pm) >= std::ilogb(c)) return normalized(pr + times_pow2(c, -pe), pi + 0.0, pe);
    return normalized(times_pow2(pr, pe) + c, times_pow2(pi, pe) + 0.0, 0);
}

}  // namespace

double times_pow2(double x, long e) {
    if (e == 0) return x;
    return std::ldexp(x, static_cast<int>(std::clamp(e, -4000L, 4000L)));
}

WideComplex wide_of(double re, double im) { return normalized(re, im, 0); }

WideComplex detail::wide_horner_uncharged(std::span<const double> p, const WideComplex& x) {
    WideComplex acc{0.0 * x.re - 0.0 * x.im, 0.0 * x.im + 0.0 * x.re, 0};
    std::size_t k = 0;
    if (x.exp == 0) {
        // mul_add with both exponents 0, while the sums stay where
        // normalized leaves them as they are.
        double re = acc.re, im = acc.im;
        for (; k < p.size(); ++k) {
            const double nr = (re * x.re - im * x.im) + p[k];
            const double ni = (re * x.im + im * x.re) + 0.0;
            const double m = part_max(nr, ni);
            if (!(m == 0.0 || !std::isfinite(m) || (m >= kWideLow && m <= kWideHigh))) break;
            re = nr;
            im = ni;
        }
        acc = {re, im, 0};
    }
    for (; k < p.size(); ++k) acc = mul_add(acc, x, p[k]);
    return acc;
}

namespace {

// A point of the ordinary range, whose squared modulus is a normal double.
bool wide_as_is_point(const WideComplex& x) {
    const double m = std::max(std::fabs(x.re), std::fabs(x.im));
    return m == 0.0 || (m >= kWideLow && m <= kWideHigh);
}

}  // namespace

WideReal horner_error_bound(std::span<const double> p, const WideComplex& x) {
    // The recurrence of the error of each step (Higham's running error
    // bound): the complex product r x of a partial sum r errs by at most
    // 2 sqrt(2) u |r| |x| (3 u |x| (|r_re| + |r_im|) here), the sum with the
    // real coefficient by u |its real part|, and an earlier error grows by
    // the factor |x|. In long double, whose exponent range holds every wide
    // value met here.
    if (x.exp == 0 && wide_as_is_point(x)) {
        // Plain doubles while the sums stay in the ordinary range.
        const double size = std::sqrt(x.re * x.re + x.im * x.im) * (1.0 + 0x1p-50);
        double re = 0.0 * x.re - 0.0 * x.im, im = 0.0 * x.im + 0.0 * x.re, err = 0.0;
        bool plain = true;
        for (double c : p) {
            const double before = std::fabs(re) + std::fabs(im);
            const double nr = (re * x.re - im * x.im) + c;
            const double ni = (re * x.im + im * x.re) + 0.0;
            err = size * err + 3.0 * size * before + std::fabs(nr);
            re = nr;
            im = ni;
            const double m = std::max(std::fabs(re), std::fabs(im));
            if (!(m == 0.0 || (m >= kWideLow && m <= kWideHigh))) {
                plain = false;
                break;
            }
        }
        if (plain && err <= 0x1p900) {
            int e = 0;
            const double m = std::frexp(err, &e);
            return {m * detail::kBoundUnit, e};
        }
    }
    auto scaled = [](long double v, long e) { return std::ldexp(v, static_cast<int>(std::clamp(e, -20000L, 20000L))); };
    const long double x_size =
        scaled(std::sqrt(static_cast<long double>(x.re) * x.re + static_cast<long double>(x.im) * x.im), x.exp) *
        (1.0L + 0x1p-50L);
    WideComplex acc{0.0 * x.re - 0.0 * x.im, 0.0 * x.im + 0.0 * x.re, 0};
    long double err = 0.0L;
    for (double c : p) {
        const long double before = scaled(static_cast<long double>(std::fabs(acc.re)) + std::fabs(acc.im), acc.exp);
        acc = mul_add(acc, x, c);
        err = x_size * err + 3.0L * x_size * before + scaled(std::fabs(acc.re), acc.exp);
    }
    if (!std::isfinite(err)) return {std::numeric_limits<double>::infinity(), 0};
    int e = 0;
    const long double m = std::frexp(err, &e);
    return {static_cast<double>(m) * detail::kBoundUnit, e};
}

bool within_rounding(const WideComplex& v, const WideReal& bound) {
    const double size = std::fabs(v.re) + std::fabs(v.im);
    if (std::isnan(size)) return false;
    if (size == 0.0) return true;
    return !wide_less(bound, WideReal{size, v.exp});
}

std::pair<WideComplex, WideComplex> detail::wide_horner_pair_uncharged(std::span<const double> p,
                                                                       std::span<const double> q,
                                                                       const WideComplex& x) {
    if (x.exp != 0 || q.size() > p.size()) return {wide_horner_uncharged(p, x), wide_horner_uncharged(q, x)};
    // Both sums of the ordinary range side by side, the two chains of
    // dependent operations interleaved; as soon as either sum would leave
    // the range, each is finished on its own.
    const double start_re = 0.0 * x.re - 0.0 * x.im, start_im = 0.0 * x.im + 0.0 * x.re;
    double pr = start_re, pi = start_im, qr = start_re, qi = start_im;
    std::size_t k = 0;
    for (; k < q.size(); ++k) {
        const double npr = (pr * x.re - pi * x.im) + p[k];
        const double npi = (pr * x.im + pi * x.re) + 0.0;
        const double nqr = (qr * x.re - qi * x.im) + q[k];
        const double nqi = (qr * x.im + qi * x.re) + 0.0;
        const double mp = part_max(npr, npi);
        const double mq = part_max(nqr, nqi);
        if (!(mp == 0.0 || !std::isfinite(mp) || (mp >= kWideLow && mp <= kWideHigh))) break;
        if (!(mq == 0.0 || !std::isfinite(mq) || (mq >= kWideLow && mq <= kWideHigh))) break;
        pr = npr;
        pi = npi;
        qr = nqr;
        qi = nqi;
    }
    WideComplex pa{pr, pi, 0};
    WideComplex qa{qr, qi, 0};
    for (std::size_t j = k; j < p.size(); ++j) pa = mul_add(pa, x, p[j]);
    for (std::size_t j = k; j < q.size(); ++j) qa = mul_add(qa, x, q[j]);
    return {pa, qa};
}

namespace {

// The plain double sums of Horner's rule for p and q (q not longer than p)
// at L points side by side (V a vector of L doubles), coefficient by
// coefficient, each lane as the scalar sums of wide_horner_uncharged: the
// points' parts in xr, xi; p at point l in out[l] and q in out[L + l], and
// the running error bound of p's sum (see horner_error_bound) in bound[l].
// `plain[l]` tells whether the lane's sums all stayed finite and with a
// larger part within kLaneLow .. kLaneHigh, where they are the values of the
// wide evaluation.
// A part that is infinite or NaN makes every later real part so (a product
// with it is, and so is the sum with it), so finite results show finite sums
// all the way; of finite sums only the largest and the smallest larger part
// need the range test (a zero one sends the lane to the exact path).
// Always inlined, so that each width is compiled for the instructions of
// the function that calls it.
template <class V, int L>
[[gnu::always_inline]] inline void horner_lanes(std::span<const double> p, std::span<const double> q,
                                                const double* xr_in, const double* xi_in, WideComplex* out,
                                                double* bound, bool* plain) {
    using M = decltype(V{} < V{});
    const M magnitude = M{} + 0x7fffffffffffffffLL;
    V xr, xi;
    for (int l = 0; l < L; ++l) {
        xr[l] = xr_in[l];
        xi[l] = xi_in[l];
    }
    const V zero{};
    // |x|, a little above its rounded value, and 3 |x| for the product's
    // error 2 sqrt(2) u |r| |x|.
    V x_size;
    for (int l = 0; l < L; ++l) x_size[l] = std::sqrt(xr[l] * xr[l] + xi[l] * xi[l]) * (1.0 + 0x1p-50);
    const V product_factor = x_size * 3.0;
    V pr = zero * xr - zero * xi;
    V pi = zero * xi + zero * xr;
    V qr = pr, qi = pi;
    V err = zero;
    V hi = zero;
    V lo = zero + INFINITY;
    std::size_t k = 0;
    for (; k < q.size(); ++k) {
        const V npr = (pr * xr - pi * xi) + p[k];
        const V npi = (pr * xi + pi * xr) + zero;
        const V nqr = (qr * xr - qi * xi) + q[k];
        const V nqi = (qr * xi + qi * xr) + zero;
        const V apr = __builtin_bit_cast(V, __builtin_bit_cast(M, npr) & magnitude);
        const V api = __builtin_bit_cast(V, __builtin_bit_cast(M, npi) & magnitude);
        const V aqr = __builtin_bit_cast(V, __builtin_bit_cast(M, nqr) & magnitude);
        const V aqi = __builtin_bit_cast(V, __builtin_bit_cast(M, nqi) & magnitude);
        const V before = __builtin_bit_cast(V, __builtin_bit_cast(M, pr) & magnitude) +
                         __builtin_bit_cast(V, __builtin_bit_cast(M, pi) & magnitude);
        err = x_size * err + product_factor * before + apr;
        const V mp = apr < api ? api : apr;
        const V mq = aqr < aqi ? aqi : aqr;
        const V m_hi = mp < mq ? mq : mp;
        const V m_lo = mq < mp ? mq : mp;
        hi = hi < m_hi ? m_hi : hi;
        lo = m_lo < lo ? m_lo : lo;
        pr = npr;
        pi = npi;
        qr = nqr;
        qi = nqi;
    }
    for (; k < p.size(); ++k) {
        const V npr = (pr * xr - pi * xi) + p[k];
        const V npi = (pr * xi + pi * xr) + zero;
        const V apr = __builtin_bit_cast(V, __builtin_bit_cast(M, npr) & magnitude);
        const V api = __builtin_bit_cast(V, __builtin_bit_cast(M, npi) & magnitude);
        const V before = __builtin_bit_cast(V, __builtin_bit_cast(M, pr) & magnitude) +
                         __builtin_bit_cast(V, __builtin_bit_cast(M, pi) & magnitude);
        err = x_size * err + product_factor * before + apr;
        const V mp = apr < api ? api : apr;
        hi = hi < mp ? mp : hi;
        lo = mp < lo ? mp : lo;
        pr = npr;
        pi = npi;
    }
    for (int l = 0; l < L; ++l) {
        out[l] = {pr[l], pi[l], 0};
        out[L + l] = {qr[l], qi[l], 0};
        bound[l] = err[l] * detail::kBoundUnit;
        plain[l] = std::isfinite(pr[l]) && std::isfinite(pi[l]) && std::isfinite(qr[l]) && std::isfinite(qi[l]) &&
                   std::isfinite(bound[l]) && hi[l] <= kLaneHigh && lo[l] >= kLaneLow;
    }
}

void horner_two(std::span<const double> p, std::span<const double> q, const double* xr, const double* xi,
                WideComplex* out, double* bound, bool* plain) {
    horner_lanes<detail::V2, 2>(p, q, xr, xi, out, bound, plain);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CTRL_HORNER_WIDE_LANES 1

// The same at four points, on processors with 256-bit vectors (chosen when
// the program runs).
__attribute__((target("avx2"))) void horner_four(std::span<const double> p, std::span<const double> q, const double* xr,
                                                 const double* xi, WideComplex* out, double* bound, bool* plain) {
    using V4 = double __attribute__((vector_size(32)));
    horner_lanes<V4, 4>(p, q, xr, xi, out, bound, plain);
}

bool wide_lanes() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// p(x) and q(x) and the error bound of p(x) at the L points from `first`
// (the last point standing in for any beyond the end) by `lanes`, and at the
// points whose sums left the ordinary range (or that lie outside it) on
// their own.
template <int L, class Lanes>
void horner_group(std::span<const double> p, std::span<const double> q, std::span<const detail::Cx> points,
                  std::size_t first, detail::HornerValues& out, Lanes lanes) {
    const std::size_t count = points.size();
    double xr[L], xi[L];
    bool plain[L];
    for (int l = 0; l < L; ++l) {
        const std::size_t i = std::min(first + l, count - 1);
        xr[l] = points[i].re;
        xi[l] = points[i].im;
    }
    WideComplex sums[2 * L];
    double bound[L];
    lanes(p, q, xr, xi, sums, bound, plain);
    for (int l = 0; l < L && first + l < count; ++l) {
        const std::size_t i = first + l;
        if (detail::wide_as_is(xr[l], xi[l]) && plain[l]) {
            out.p[i] = sums[l];
            out.q[i] = sums[L + l];
            out.bound[i] = {bound[l], 0};
        } else {
            const WideComplex x = wide_of(points[i].re, points[i].im);
            out.p[i] = detail::wide_horner_uncharged(p, x);
            out.q[i] = detail::wide_horner_uncharged(q, x);
            out.bound[i] = horner_error_bound(p, x);
        }
    }
}

}  // namespace

void detail::wide_horner_batch(std::span<const double> p, std::span<const double> q, std::span<const Cx> points,
                               HornerValues& out) {
    const std::size_t count = points.size();
    out.p.resize(count);
    out.q.resize(count);
    out.bound.resize(count);
    if (q.size() > p.size()) {
        for (std::size_t i = 0; i < count; ++i) {
            const WideComplex x = wide_of(points[i].re, points[i].im);
            out.p[i] = wide_horner_uncharged(p, x);
            out.q[i] = wide_horner_uncharged(q, x);
            out.bound[i] = horner_error_bound(p, x);
        }
        return;
    }
    // The plain double sums of four points at a time where the processor
    // allows, then of two, while all stay in the ordinary range.
    std::size_t first = 0;
#ifdef CTRL_HORNER_WIDE_LANES
    if (wide_lanes())
        for (; first + 4 <= count; first += 4) horner_group<4>(p, q, points, first, out, horner_four);
#endif
    for (; first < count; first += 2) horner_group<2>(p, q, points, first, out, horner_two);
}

namespace {

// The sum over j of 1 / (z_i - z_j) for the j whose z_j differs from z_i,
// L differences at a time (V a vector of L doubles): 1 / d as conj(d) / |d|^2
// where |d|^2 lies in the normal range, Smith's division otherwise. Always
// inlined, so that each width is compiled for the instructions of the
// function that calls it.
template <class V, int L>
[[gnu::always_inline]] inline detail::Cx reciprocal_sum_lanes(std::span<const detail::Cx> z, std::size_t i,
                                                              std::size_t& terms) {
    const std::size_t n = z.size();
    const double zr = z[i].re, zi = z[i].im;
    V sr{}, si{};
    double tr = 0.0, ti = 0.0;
    std::size_t count = 0;
    std::size_t j = 0;
    for (; j + L <= n; j += L) {
        V dr, di;
        for (int l = 0; l < L; ++l) {
            dr[l] = zr - z[j + l].re;
            di[l] = zi - z[j + l].im;
        }
        const V m2 = dr * dr + di * di;
        bool in_range = true;
        for (int l = 0; l < L; ++l) in_range = in_range && m2[l] >= 0x1p-1000 && m2[l] <= 0x1p1000;
        if (in_range) {
            const V inv = 1.0 / m2;
            sr += dr * inv;
            si -= di * inv;
            count += L;
            continue;
        }
        for (int l = 0; l < L; ++l) {
            if (dr[l] == 0.0 && di[l] == 0.0) continue;
            ++count;
            if (m2[l] >= 0x1p-1000 && m2[l] <= 0x1p1000) {
                tr += dr[l] / m2[l];
                ti -= di[l] / m2[l];
            } else {
                const detail::Cx q = *detail::cx_div({1.0, 0.0}, {dr[l], di[l]});
                tr += q.re;
                ti += q.im;
            }
        }
    }
    for (; j < n; ++j) {
        const double dr = zr - z[j].re, di = zi - z[j].im;
        if (dr == 0.0 && di == 0.0) continue;
        ++count;
        const detail::Cx q = *detail::cx_div({1.0, 0.0}, {dr, di});
        tr += q.re;
        ti += q.im;
    }
    for (int l = 0; l < L; ++l) {
        tr += sr[l];
        ti += si[l];
    }
    terms = count;
    return {tr, ti};
}

detail::Cx reciprocal_sum_two(std::span<const detail::Cx> z, std::size_t i, std::size_t& terms) {
    return reciprocal_sum_lanes<detail::V2, 2>(z, i, terms);
}

#ifdef CTRL_HORNER_WIDE_LANES
__attribute__((target("avx2"))) detail::Cx reciprocal_sum_four(std::span<const detail::Cx> z, std::size_t i,
                                                               std::size_t& terms) {
    using V4 = double __attribute__((vector_size(32)));
    return reciprocal_sum_lanes<V4, 4>(z, i, terms);
}
#endif

}  // namespace

detail::Cx detail::reciprocal_sum(std::span<const Cx> z, std::size_t i, std::size_t& terms) {
#ifdef CTRL_HORNER_WIDE_LANES
    if (wide_lanes()) return reciprocal_sum_four(z, i, terms);
#endif
    return reciprocal_sum_two(z, i, terms);
}

kz::Result<WideComplex> wide_horner(std::span<const double> p, const WideComplex& x) {
    // One unit for the accumulator's start, a product and a sum per term.
    KZ_CHECK(kz::WorkBudget::charge(detail::wide_horner_units(p.size())));
    return detail::wide_horner_uncharged(p, x);
}

std::optional<WideComplex> detail::wide_divide_uncharged(const WideComplex& u, const WideComplex& v) {
    // The runtime's complex division (Smith's method) of the parts.
    const std::optional<Cx> q = cx_div({u.re, u.im}, {v.re, v.im});
    if (!q) return std::nullopt;
    return normalized(q->re, q->im, u.exp - v.exp);
}

kz::Result<WideComplex> wide_divide(const WideComplex& u, const WideComplex& v) {
    KZ_CHECK(kz::WorkBudget::charge());
    std::optional<WideComplex> q = detail::wide_divide_uncharged(u, v);
    if (!q) return kz::zero_division_error();
    return *q;
}

std::pair<double, double> wide_to_double(const WideComplex& w) {
    return {times_pow2(w.re, w.exp), times_pow2(w.im, w.exp)};
}

kz::Result<WideReal> wide_abs(const WideComplex& w) {
    KZ_TRY(kz::PyValue m, kz::value_abs(kz::PyValue::from_complex(w.re, w.im)));
    return WideReal{m.as_float(), w.exp};
}

bool wide_less(const WideReal& a, const WideReal& b) {
    if (a.exp == b.exp) return a.m < b.m;
    if (b.m == 0.0 || std::isnan(a.m) || std::isnan(b.m)) return false;
    if (a.m == 0.0) return true;
    if (std::isinf(a.m) || std::isinf(b.m)) return std::isinf(b.m) && !std::isinf(a.m);
    const long ea = std::ilogb(a.m) + a.exp;
    const long eb = std::ilogb(b.m) + b.exp;
    if (ea != eb) return ea < eb;
    return std::ldexp(a.m, -std::ilogb(a.m)) < std::ldexp(b.m, -std::ilogb(b.m));
}

}  // namespace ctrl

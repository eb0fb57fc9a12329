// Polynomial values over a wide exponent range: near large or small roots,
// and at large or small points, the values of a polynomial leave the double
// range long before the roots or the quotients of interest do.
#include <algorithm>
#include <cmath>

#include "ctrl/poly.h"
#include "ctrl/poly/float_ops.h"

namespace ctrl {

namespace {

using detail::kWideHigh;
using detail::kWideLow;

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
// points' parts in xr, xi; p at point l in out[l] and q in out[L + l].
// `plain[l]` tells whether the lane's sums all stayed where wide values are
// left as they are, finite and with a larger part within 2^-480 .. 2^480.
// A part that is infinite or NaN makes every later real part so (a product
// with it is, and so is the sum with it), so finite results show finite sums
// all the way; of finite sums only the largest and the smallest larger part
// need the range test (a zero one sends the lane to the exact path).
// Always inlined, so that each width is compiled for the instructions of
// the function that calls it.
template <class V, int L>
[[gnu::always_inline]] inline void horner_lanes(std::span<const double> p, std::span<const double> q,
                                                const double* xr_in, const double* xi_in, WideComplex* out,
                                                bool* plain) {
    using M = decltype(V{} < V{});
    const M magnitude = M{} + 0x7fffffffffffffffLL;
    V xr, xi;
    for (int l = 0; l < L; ++l) {
        xr[l] = xr_in[l];
        xi[l] = xi_in[l];
    }
    const V zero{};
    V pr = zero * xr - zero * xi;
    V pi = zero * xi + zero * xr;
    V qr = pr, qi = pi;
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
        const V mp = apr < api ? api : apr;
        hi = hi < mp ? mp : hi;
        lo = mp < lo ? mp : lo;
        pr = npr;
        pi = npi;
    }
    for (int l = 0; l < L; ++l) {
        out[l] = {pr[l], pi[l], 0};
        out[L + l] = {qr[l], qi[l], 0};
        plain[l] = std::isfinite(pr[l]) && std::isfinite(pi[l]) && std::isfinite(qr[l]) && std::isfinite(qi[l]) &&
                   hi[l] <= kWideHigh && lo[l] >= kWideLow;
    }
}

void horner_two(std::span<const double> p, std::span<const double> q, const double* xr, const double* xi,
                WideComplex* out, bool* plain) {
    horner_lanes<detail::V2, 2>(p, q, xr, xi, out, plain);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CTRL_HORNER_WIDE_LANES 1

// The same at four points, on processors with 256-bit vectors (chosen when
// the program runs).
__attribute__((target("avx2"))) void horner_four(std::span<const double> p, std::span<const double> q, const double* xr,
                                                 const double* xi, WideComplex* out, bool* plain) {
    using V4 = double __attribute__((vector_size(32)));
    horner_lanes<V4, 4>(p, q, xr, xi, out, plain);
}

bool wide_lanes() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// p(x) and q(x) at the L points from `first` (the last point standing in
// for any beyond the end) by `lanes`, and at the points whose sums left the
// ordinary range (or that lie outside it) on their own.
template <int L, class Lanes>
void horner_group(std::span<const double> p, std::span<const double> q, std::span<const detail::Cx> points,
                  std::size_t first, std::vector<WideComplex>& pv, std::vector<WideComplex>& qv, Lanes lanes) {
    const std::size_t count = points.size();
    double xr[L], xi[L];
    bool plain[L];
    for (int l = 0; l < L; ++l) {
        const std::size_t i = std::min(first + l, count - 1);
        xr[l] = points[i].re;
        xi[l] = points[i].im;
    }
    WideComplex sums[2 * L];
    lanes(p, q, xr, xi, sums, plain);
    for (int l = 0; l < L && first + l < count; ++l) {
        const std::size_t i = first + l;
        if (detail::wide_as_is(xr[l], xi[l]) && plain[l]) {
            pv[i] = sums[l];
            qv[i] = sums[L + l];
        } else {
            const WideComplex x = wide_of(points[i].re, points[i].im);
            pv[i] = detail::wide_horner_uncharged(p, x);
            qv[i] = detail::wide_horner_uncharged(q, x);
        }
    }
}

}  // namespace

void detail::wide_horner_batch(std::span<const double> p, std::span<const double> q, std::span<const Cx> points,
                               std::vector<WideComplex>& pv, std::vector<WideComplex>& qv) {
    const std::size_t count = points.size();
    pv.resize(count);
    qv.resize(count);
    if (q.size() > p.size()) {
        for (std::size_t i = 0; i < count; ++i) {
            const WideComplex x = wide_of(points[i].re, points[i].im);
            pv[i] = wide_horner_uncharged(p, x);
            qv[i] = wide_horner_uncharged(q, x);
        }
        return;
    }
    // The plain double sums of four points at a time where the processor
    // allows, then of two, while all stay in the ordinary range.
    std::size_t first = 0;
#ifdef CTRL_HORNER_WIDE_LANES
    if (wide_lanes())
        for (; first + 4 <= count; first += 4) horner_group<4>(p, q, points, first, pv, qv, horner_four);
#endif
    for (; first < count; first += 2) horner_group<2>(p, q, points, first, pv, qv, horner_two);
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

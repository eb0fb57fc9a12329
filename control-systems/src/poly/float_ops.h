// Internal to the polynomial toolkit: the runtime's float and complex
// operations on native doubles, each with the same IEEE operations in the
// same order as the runtime performs them, so the same bits. The callers
// count the work units the runtime would charge.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include <span>
#include <utility>
#include <vector>

#include "ctrl/poly.h"
#include "kz/pymath.h"
#include "kz/result.h"

namespace ctrl::detail {

struct Cx {
    double re = 0.0;
    double im = 0.0;
};

// x - y and x + y of two Complex values.
inline Cx cx_sub(Cx x, Cx y) { return {x.re - y.re, x.im - y.im}; }
inline Cx cx_add(Cx x, Cx y) { return {x.re + y.re, x.im + y.im}; }
// x * y of two Complex values.
inline Cx cx_mul(Cx x, Cx y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }

// x / y by Smith's method as the runtime divides; nullopt for a zero divisor
// (ZeroDivision), NaN parts for a NaN in the divisor.
inline std::optional<Cx> cx_div(Cx x, Cx y) {
    const double a = x.re, b = x.im, c = y.re, d = y.im;
    if (std::fabs(c) >= std::fabs(d)) {
        if (c == 0.0) return std::nullopt;
        const double r = d / c;
        const double t = c + d * r;
        return Cx{(a + b * r) / t, (b - a * r) / t};
    }
    if (std::fabs(d) > std::fabs(c)) {
        const double r = c / d;
        const double t = c * r + d;
        return Cx{(a * r + b) / t, (b * r - a) / t};
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return Cx{nan, nan};
}

// abs() of a Complex value; nullopt where the runtime fails with Overflow.
// The modulus of two parts by the runtime's correctly rounded vector norm,
// inline for the parts of the ordinary range and through it otherwise.
inline std::optional<double> cx_abs(Cx x) {
    double parts[2] = {std::fabs(x.re), std::fabs(x.im)};
    if (std::isinf(parts[0]) || std::isinf(parts[1])) return std::numeric_limits<double>::infinity();
    const bool found_nan = std::isnan(parts[0]) || std::isnan(parts[1]);
    double max = 0.0;
    for (double p : parts)
        if (!std::isnan(p) && p > max) max = p;
    const std::uint64_t biased = (std::bit_cast<std::uint64_t>(max) >> 52) & 0x7ff;
    if (found_nan || max == 0.0 || biased == 0 || biased > 2044) {
        const double r = kz::vector_norm(parts, max, found_nan);
        if (!found_nan && std::isinf(r)) return std::nullopt;
        return r;
    }
    // max = m 2^e with 0.5 <= m < 1, e = biased - 1022; scale = 2^-e.
    const double scale = std::bit_cast<double>((2045 - biased) << 52);
    const double r = kz::scaled_vector_norm(parts, scale);
    if (std::isinf(r)) return std::nullopt;
    return r;
}

// Two doubles side by side, for operations that are independent of each
// other: each lane is rounded as the same scalar operation would be.
using V2 = double __attribute__((vector_size(16)));
// The lane masks of comparisons of V2 values: all ones where true.
using M2 = long long __attribute__((vector_size(16)));

inline M2 bits_of(V2 x) { return std::bit_cast<M2>(x); }
inline V2 v2_of(M2 x) { return std::bit_cast<V2>(x); }
inline V2 v2_fabs(V2 x) { return v2_of(bits_of(x) & ~bits_of(V2{-0.0, -0.0})); }
// Lane by lane `mask ? x : y`, the bits of x or y as they are.
inline V2 v2_select(M2 mask, V2 x, V2 y) { return v2_of((bits_of(x) & mask) | (bits_of(y) & ~mask)); }
// Lane by lane a < b ? b : a (std::max).
inline V2 v2_max(V2 a, V2 b) { return v2_select(static_cast<M2>(a < b), b, a); }

// The parts of a wide value are left as they are within this range of their
// larger size, so in the ordinary range wide arithmetic is plain double
// arithmetic, bit for bit.
inline constexpr double kWideHigh = 0x1p480;
inline constexpr double kWideLow = 0x1p-480;
// Whether a wide value with these parts and exponent 0 stays as it is: its
// larger part size (std::max of the sizes) is 0, infinite, NaN or in range.
inline bool wide_as_is(double re, double im) {
    const double m = std::max(std::fabs(re), std::fabs(im));
    return m == 0.0 || !std::isfinite(m) || (m >= kWideLow && m <= kWideHigh);
}

// max(a, b) of two Floats: a unless a < b (one comparison).
inline double float_max(double a, double b) { return a < b ? b : a; }

// wide_horner without its work charges, which are 1 + 2 len(p) units.
WideComplex wide_horner_uncharged(std::span<const double> p, const WideComplex& x);
// p(x) and q(x) of wide_horner_uncharged, evaluated together.
std::pair<WideComplex, WideComplex> wide_horner_pair_uncharged(std::span<const double> p, std::span<const double> q,
                                                               const WideComplex& x);
// The values of two polynomials at a list of points, and the running error
// bound of the first one's values.
struct HornerValues {
    std::vector<WideComplex> p, q;
    std::vector<WideReal> bound;
};
// p(x) and q(x) of wide_horner_uncharged at every point, evaluated together,
// with horner_error_bound of p at each.
void wide_horner_batch(std::span<const double> p, std::span<const double> q, std::span<const Cx> points,
                       HornerValues& out);
// The sum of 1 / (z_i - z_j) over the j whose z_j is not equal to z_i (j = i
// among them), and in `terms` how many there are; a few units of rounding
// from the sum in order of the runtime's complex divisions.
Cx reciprocal_sum(std::span<const Cx> z, std::size_t i, std::size_t& terms);
// The unit roundoff 2^-53, with a margin for the terms of second order that
// a running error bound leaves out.
inline constexpr double kBoundUnit = 0x1.00001p-53;
inline std::uint64_t wide_horner_units(std::size_t terms) { return 1 + 2 * static_cast<std::uint64_t>(terms); }
// wide_divide without its work charge of one unit; nullopt for a zero v.
std::optional<WideComplex> wide_divide_uncharged(const WideComplex& u, const WideComplex& v);

}  // namespace ctrl::detail

// Accuracy and time of the root finder on families of polynomials, easy and
// hard: for each family the worst relative root error of coeffs_roots
// (cleaned, 12 digits) and of aberth_roots (raw) against references computed
// in MPFR, and the microseconds per coeffs_roots call. With --numpy the same
// polynomials also go through numpy.roots (run by /usr/bin/python3) and its
// worst error is printed beside ours; then every family is timed at every
// degree from 3 to 40 on 16 distinct polynomials, coeffs_roots as first
// runs (nothing remembered) beside numpy.roots on the same coefficients,
// both measured in this run in alternating rounds, and the table shows the
// median time per call of ours over numpy's (--by-degree: that table
// alone). Run by hand; not a test.
//
// The references are the Aberth-Ehrlich iteration in MPFR at 200 bits
// (1024 bits for the family of exact multiple roots, whose approximations
// spread by the m-th root of the working precision), started from the
// double results and run until every correction is below the precision.
#include <mpfr.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ctrl/poly.h"

namespace {

using kz::PyValue;
using cd = std::complex<double>;

using bench::coefficients_text;
using bench::from_roots;
using bench::Random;

// The reference precision travels with the polynomials. The default of 200 bits serves families
// whose roots are distinct, and a family of multiple roots has to pass a larger value, since
// approximations to an m-fold root agree only to about the m-th part of the working digits.
struct Family {
    const char* name;
    std::vector<std::vector<double>> polys;
    int bits = 200;
};

std::vector<Family> families() {
    std::vector<Family> out;
    // One generator with a fixed seed feeds all the families in turn, so a run repeats the same
    // polynomials. An extra draw in one family shifts the sequence for all that follow it, and
    // their errors can then no longer be compared with earlier results.
    Random rng{12345};
    {
        Family f{"well separated (rings)", {}};
        for (int degree : {3, 5, 10, 20}) {
            std::vector<double> real;
            std::vector<cd> pairs;
            const int count = degree / 2;
            // One member of each conjugate pair is stored, at an angle strictly inside the upper
            // half plane. For degree 5, count is 2: the moduli are 1.0 and 1.1, the angles 30 and
            // 90 degrees, and the odd degree adds the real root -0.5.
            for (int k = 0; k < count; ++k)
                pairs.push_back(std::polar(1.0 + 0.1 * k, std::numbers::pi * (k + 0.5) / (count + 1)));
            if (degree % 2 == 1) real.push_back(-0.5);
            f.polys.push_back(from_roots(real, pairs));
        }
        out.push_back(f);
    }
    {
        Family f{"random coefficients", {}};
        for (int i = 0; i < 120; ++i) {
            // The vector holds 3 to 9 coefficients, so the degree runs from 2 to 8; the other
            // random families use the same cycle of degrees through 2 + i % 7.
            std::vector<double> p(static_cast<std::size_t>(3 + i % 7));
            for (double& c : p) c = rng.between(-1.0, 1.0);
            f.polys.push_back(p);
        }
        out.push_back(f);
    }
    // A conjugate pair uses up two of the roots still wanted and a real root one. The test left >=
    // 2 comes first, so the last single place always takes a real root and the degree comes out
    // exactly as asked. The modulus is a callable, so each family sets its own distribution while
    // sharing this split.
    auto random_roots = [&rng](int degree, auto modulus) {
        std::vector<double> real;
        std::vector<cd> pairs;
        int left = degree;
        while (left > 0) {
            if (left >= 2 && rng.uniform() < 0.6) {
                pairs.push_back(std::polar(modulus(), rng.between(0.05, std::numbers::pi - 0.05)));
                left -= 2;
            } else {
                real.push_back((rng.uniform() < 0.5 ? -1.0 : 1.0) * modulus());
                left -= 1;
            }
        }
        return from_roots(real, pairs);
    };
    {
        Family f{"random roots", {}};
        for (int i = 0; i < 120; ++i)
            f.polys.push_back(random_roots(2 + i % 7, [&rng] { return rng.between(0.1, 5.0); }));
        out.push_back(f);
    }
    {
        Family f{"wide magnitudes", {}};
        for (int i = 0; i < 120; ++i)
            f.polys.push_back(random_roots(2 + i % 7, [&rng] { return std::pow(10.0, rng.between(-6.0, 6.0)); }));
        out.push_back(f);
    }
    {
        // Small poles a little apart, as in a slow plant: roots of size
        // 1e-9 .. 1e-3 with neighbours 1e-6 .. 1e-2 of their size away.
        Family f{"small close roots", {{1, 1.9e-5, -2e-11}, {1, 1.1696712494044106e-06, 1.885750489533526e-12}}};
        for (int i = 0; i < 120; ++i) {
            // The cases cycle with i % 3: the close pair alone, the pair with a third real root of
            // either sign up to 3r away from zero, and the pair with a complex pair of similar
            // modulus. Scaling the companions by r keeps the whole polynomial small, so no large
            // root hides the behaviour near zero.
            const double r = std::pow(10.0, rng.between(-9.0, -3.0));
            const double gap = std::pow(10.0, rng.between(-6.0, -2.0));
            std::vector<double> real{-r, -r * (1.0 + gap)};
            std::vector<cd> pairs;
            if (i % 3 == 1) real.push_back(r * rng.between(-3.0, 3.0));
            if (i % 3 == 2) pairs.push_back(std::polar(r * rng.between(0.5, 2.0), rng.between(0.5, 3.0)));
            f.polys.push_back(from_roots(real, pairs));
        }
        out.push_back(f);
    }
    {
        // Clusters of two to four distinct roots, real or complex, beside
        // other roots: pairs 1e-5 .. 1e-2 apart, triples and quadruples 1e-3
        // .. 1e-2 (closer ones are not resolved by the double coefficients:
        // a change of one rounding in them moves such roots by more than
        // their distance, and every method returns values spread over the
        // cluster).
        Family f{"close clusters", {{1, 2.00001, 1.00001}}};
        for (int i = 0; i < 120; ++i) {
            const int m = 2 + i % 3;
            const double spread = std::pow(10.0, m == 2 ? rng.between(-5.0, -2.0) : rng.between(-3.0, -2.0));
            std::vector<double> real;
            std::vector<cd> pairs;
            if (i % 2 == 0) {
                const double c = rng.between(-3.0, 3.0);
                // Each root gets its own slot of width spread, so the roots of a cluster stay in
                // order instead of falling on each other at random. With c = 2, spread = 0.001 and
                // draws of 0.5, the first two are 2.001 and 2.003.
                for (int k = 0; k < m; ++k) real.push_back(c * (1.0 + spread * (k + rng.uniform())));
            } else {
                const cd c = std::polar(rng.between(0.5, 3.0), rng.between(0.3, 2.8));
                // Each entry stands for two roots, so the cluster is capped at three entries. For
                // m = 4 that makes three close roots and their three conjugates, which with the
                // separate real root below gives degree 7.
                for (int k = 0; k < std::min(m, 3); ++k)
                    pairs.push_back(c * (1.0 + spread * cd(k + 0.3, rng.uniform())));
            }
            real.push_back(rng.between(-5.0, 5.0));
            f.polys.push_back(from_roots(real, pairs));
        }
        out.push_back(f);
    }
    {
        // (s + r)^m and (s^2 + 2 a s + a^2 + b^2)^m.
        Family f{"exact multiple roots", {{1, 8, 28, 56, 70, 56, 28, 8, 1}}, 1024};
        for (int i = 0; i < 40; ++i) {
            const int m = 2 + i % 7;
            // An integer r gives integer coefficients that doubles hold exactly: r = 3 and m = 2
            // give 1, 6, 9, and the largest constant term is 5^8 = 390625. For other r the
            // coefficients are generally rounded, which splits the multiple root into a tight
            // cluster; both kinds are wanted here.
            const double r = i % 4 == 0 ? std::round(rng.between(1.0, 5.0)) : rng.between(0.1, 10.0);
            // A pair of multiplicity m makes degree 2m, so the limit m <= 4 keeps the degree at 8
            // or below, as for the real multiple roots.
            if (i % 3 == 2 && m <= 4) {
                const cd z(-rng.between(0.2, 3.0), rng.between(0.2, 3.0));
                f.polys.push_back(from_roots({}, std::vector<cd>(static_cast<std::size_t>(m), z)));
            } else {
                f.polys.push_back(from_roots(std::vector<double>(static_cast<std::size_t>(m), -r), {}));
            }
        }
        out.push_back(f);
    }
    {
        // Poles at k * 3e9 (k = 1..n), at 1e9 .. 1e10 and beside slow ones.
        Family f{"large poles", {}};
        for (int n = 2; n <= 8; ++n) {
            std::vector<double> real;
            for (int k = 1; k <= n; ++k) real.push_back(-3e9 * k);
            f.polys.push_back(from_roots(real, {}));
        }
        for (int i = 0; i < 60; ++i) {
            std::vector<double> real;
            std::vector<cd> pairs;
            const int n = 2 + i % 7;
            for (int k = 0; k < n; ++k) {
                // Every third pole is slow and the others are fast, so from n = 3 on one
                // polynomial holds roots many decades apart.
                if (k % 3 == 2)
                    real.push_back(-rng.between(0.01, 10.0));
                else
                    real.push_back(-std::pow(10.0, rng.between(9.0, 10.0)));
            }
            if (i % 2 == 1) pairs.push_back(std::polar(std::pow(10.0, rng.between(9.0, 10.0)), rng.between(1.7, 3.0)));
            f.polys.push_back(from_roots(real, pairs));
        }
        out.push_back(f);
    }
    {
        // One root 1e-25 .. 1e-10 times the largest.
        Family f{"tiny beside largest", {{1, 1e10, 1}, {1, 1e10, 1e-10}}};
        for (int i = 0; i < 60; ++i) {
            const double big = std::pow(10.0, rng.between(3.0, 10.0));
            const double small = big * std::pow(10.0, rng.between(-25.0, -10.0));
            std::vector<double> real{-big, -small};
            std::vector<cd> pairs;
            if (i % 2 == 1) pairs.push_back(std::polar(big * rng.between(0.1, 1.0), rng.between(1.7, 3.0)));
            if (i % 3 == 2) real.push_back(-big * rng.between(0.01, 1.0));
            f.polys.push_back(from_roots(real, pairs));
        }
        out.push_back(f);
    }
    {
        // Coefficients near the top of the double range.
        Family f{"huge coefficients", {{1, 0, 0, 0, 0, 0, 0, 0, 1e300}, {1, 0, 0, 1e300}, {1, 0, 1e300}}};
        // The degree is at most 8 and the moduli at most 1e37, so the constant term stays below
        // about 1e296, inside the double range that ends near 1.8e308. A higher degree or a larger
        // exponent here needs that product checked again.
        for (int i = 0; i < 30; ++i)
            f.polys.push_back(random_roots(2 + i % 7, [&rng] { return std::pow(10.0, rng.between(30.0, 37.0)); }));
        out.push_back(f);
    }
    return out;
}

// ---- Roots in MPFR ----------------------------------------------------------------

struct Mp {
    // The struct owns the memory behind v. Copying is deleted because two copies would clear the
    // same memory, and with no move either, these values cannot sit directly in a growing vector;
    // reference_roots therefore keeps them behind unique_ptr.
    mpfr_t v;
    // mpfr_init2 leaves the value as NaN, so every new Mp must be set before it is read.
    explicit Mp(int bits) { mpfr_init2(v, bits); }
    Mp(const Mp&) = delete;
    Mp& operator=(const Mp&) = delete;
    ~Mp() { mpfr_clear(v); }
};

// Complex numbers on pairs of MPFR values; every operation rounds to nearest.
struct MpComplex {
    Mp re, im;
    explicit MpComplex(int bits) : re(bits), im(bits) {}
};

void set(MpComplex& z, const MpComplex& w) {
    mpfr_set(z.re.v, w.re.v, MPFR_RNDN);
    mpfr_set(z.im.v, w.im.v, MPFR_RNDN);
}

// z = z * w + c (c real); t1, t2 are scratch.
void mul_add(MpComplex& z, const MpComplex& w, const Mp& c, Mp& t1, Mp& t2, Mp& t3) {
    // All four products are formed before z changes, with the real part waiting in t3, because
    // both parts of the result need both old parts of z. For z = 1+2i, w = 3+4i and c = 5: t3 =
    // 3-8 = -5, the imaginary part is 4+6 = 10, and the real part is -5+5 = 0. The scratch values
    // must be distinct from each other and from the operands.
    mpfr_mul(t1.v, z.re.v, w.re.v, MPFR_RNDN);
    mpfr_mul(t2.v, z.im.v, w.im.v, MPFR_RNDN);
    mpfr_sub(t3.v, t1.v, t2.v, MPFR_RNDN);
    mpfr_mul(t1.v, z.re.v, w.im.v, MPFR_RNDN);
    mpfr_mul(t2.v, z.im.v, w.re.v, MPFR_RNDN);
    mpfr_add(z.im.v, t1.v, t2.v, MPFR_RNDN);
    mpfr_add(z.re.v, t3.v, c.v, MPFR_RNDN);
}

// q = a / b.
void divide(MpComplex& q, const MpComplex& a, const MpComplex& b, Mp& t1, Mp& t2, Mp& den) {
    // The quotient is a times the conjugate of b, over |b|^2, which stays in den until the last
    // line. For (1+2i)/(3+4i), den is 25, the numerator is 11+2i and the result 0.44+0.08i.
    mpfr_sqr(t1.v, b.re.v, MPFR_RNDN);
    mpfr_sqr(t2.v, b.im.v, MPFR_RNDN);
    mpfr_add(den.v, t1.v, t2.v, MPFR_RNDN);
    // The real numerator gets its own variable, at the precision of the scratch values, so q is
    // written only after the last read of a and b. A caller may therefore pass q as the same
    // object as a or b.
    Mp re(static_cast<int>(mpfr_get_prec(den.v)));
    mpfr_mul(t1.v, a.re.v, b.re.v, MPFR_RNDN);
    mpfr_mul(t2.v, a.im.v, b.im.v, MPFR_RNDN);
    mpfr_add(re.v, t1.v, t2.v, MPFR_RNDN);
    mpfr_mul(t1.v, a.im.v, b.re.v, MPFR_RNDN);
    mpfr_mul(t2.v, a.re.v, b.im.v, MPFR_RNDN);
    mpfr_sub(q.im.v, t1.v, t2.v, MPFR_RNDN);
    mpfr_div(q.im.v, q.im.v, den.v, MPFR_RNDN);
    mpfr_div(q.re.v, re.v, den.v, MPFR_RNDN);
}

// The roots of p (no root at zero) by the Aberth-Ehrlich iteration in MPFR,
// from the given start points; converted to doubles at the end.
std::vector<cd> reference_roots(const std::vector<double>& p, std::vector<cd> start, int bits) {
    // Coefficients run from the highest power down, p[0] must not be zero, and start must hold
    // exactly n points, since the loops below index z by the degree. The result belongs to the
    // double coefficients as given, not to the roots they were built from, so rounding while
    // building a polynomial is not charged to the root finder.
    const std::size_t n = p.size() - 1;
    std::vector<double> dp;
    // The derivative drops the constant term: 1, 3, 2 becomes 2, 3. It shapes the size and
    // direction of each correction, while the points of rest are set by p alone, because the
    // correction vanishes where p does.
    for (std::size_t k = 0; k < n; ++k) dp.push_back(p[k] * static_cast<double>(n - k));  // exact for n <= 20
    std::vector<std::unique_ptr<Mp>> c, dc;
    for (double x : p) {
        c.push_back(std::make_unique<Mp>(bits));
        mpfr_set_d(c.back()->v, x, MPFR_RNDN);
    }
    for (double x : dp) {
        dc.push_back(std::make_unique<Mp>(bits));
        mpfr_set_d(dc.back()->v, x, MPFR_RNDN);
    }
    std::vector<std::unique_ptr<MpComplex>> z;
    for (cd s : start) {
        z.push_back(std::make_unique<MpComplex>(bits));
        mpfr_set_d(z.back()->re.v, s.real(), MPFR_RNDN);
        mpfr_set_d(z.back()->im.v, s.imag(), MPFR_RNDN);
    }
    MpComplex pv(bits), dv(bits), newton(bits), sum(bits), diff(bits), inv(bits), w(bits), one(bits), prod(bits);
    Mp t1(bits), t2(bits), t3(bits), size(bits), modulus(bits), zero(bits);
    mpfr_set_ui(one.re.v, 1, MPFR_RNDN);
    mpfr_set_ui(one.im.v, 0, MPFR_RNDN);
    mpfr_set_ui(zero.v, 0, MPFR_RNDN);
    // The stopping bound leaves 12 bits for rounding in the evaluation: 2^-188, about 2.5e-57, at
    // 200 bits and 2^-1012 at 1024 bits. It is held in a double, so above 1086 bits it would
    // become zero, the test against it could not succeed, and each call would run through all the
    // sweeps.
    const double tiny = std::ldexp(1.0, -bits + 12);
    // The cap ends the loop for polynomials that settle slowly, such as those with multiple roots,
    // where each sweep gains only a fixed share of the remaining error. Reaching it is not
    // reported; the current points are returned.
    for (int sweep = 0; sweep < 3000; ++sweep) {
        double worst = 0.0;
        // Each point is updated in place, so the points after it in the same sweep already see its
        // new value. worst gathers the largest relative correction of the sweep and must restart
        // at zero each time.
        for (std::size_t i = 0; i < n; ++i) {
            mpfr_set_ui(pv.re.v, 0, MPFR_RNDN);
            mpfr_set_ui(pv.im.v, 0, MPFR_RNDN);
            // Horner's rule: pv starts at zero, so the first step yields the leading coefficient
            // and each further step multiplies by the point and adds the next one. The same scheme
            // evaluates the derivative into dv.
            for (auto& ck : c) mul_add(pv, *z[i], *ck, t1, t2, t3);
            mpfr_set_ui(dv.re.v, 0, MPFR_RNDN);
            mpfr_set_ui(dv.im.v, 0, MPFR_RNDN);
            for (auto& ck : dc) mul_add(dv, *z[i], *ck, t1, t2, t3);
            // A point at which p is exactly zero needs no correction and adds nothing to worst.
            // Leaving here also avoids dividing zero by zero at a multiple root, where the
            // derivative vanishes as well.
            if (mpfr_zero_p(pv.re.v) && mpfr_zero_p(pv.im.v)) continue;
            divide(newton, pv, dv, t1, t2, t3);
            mpfr_set_ui(sum.re.v, 0, MPFR_RNDN);
            mpfr_set_ui(sum.im.v, 0, MPFR_RNDN);
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i) continue;
                mpfr_sub(diff.re.v, z[i]->re.v, z[j]->re.v, MPFR_RNDN);
                mpfr_sub(diff.im.v, z[i]->im.v, z[j]->im.v, MPFR_RNDN);
                // Two points that coincide exactly have no finite reciprocal distance, so the pair
                // is left out of the sum instead of spreading an infinity into the correction.
                if (mpfr_zero_p(diff.re.v) && mpfr_zero_p(diff.im.v)) continue;
                divide(inv, one, diff, t1, t2, t3);
                mpfr_add(sum.re.v, sum.re.v, inv.re.v, MPFR_RNDN);
                mpfr_add(sum.im.v, sum.im.v, inv.im.v, MPFR_RNDN);
            }
            // w = newton / (1 - newton * sum)
            set(prod, newton);
            // Adding zero turns mul_add into a plain product. For x^2 - 3x + 2 with points 3 and
            // 2, the Newton step is 2/3 and the sum 1/(3-2) = 1, so the correction is (2/3)/(1/3)
            // = 2 and the first point lands on the root 1 at once. The sum keeps points from
            // running to the same root.
            mul_add(prod, sum, zero, t1, t2, t3);
            mpfr_sub(diff.re.v, one.re.v, prod.re.v, MPFR_RNDN);
            // The imaginary part of one is zero, so a negation completes 1 - prod. diff is free
            // for reuse because the sum over the other points is finished.
            mpfr_neg(diff.im.v, prod.im.v, MPFR_RNDN);
            divide(w, newton, diff, t1, t2, t3);
            mpfr_sub(z[i]->re.v, z[i]->re.v, w.re.v, MPFR_RNDN);
            mpfr_sub(z[i]->im.v, z[i]->im.v, w.im.v, MPFR_RNDN);
            mpfr_hypot(size.v, w.re.v, w.im.v, MPFR_RNDN);
            mpfr_hypot(modulus.v, z[i]->re.v, z[i]->im.v, MPFR_RNDN);
            // The correction is measured against the updated point, so roots of size 1e-9 and 1e9
            // meet the same number of digits. At a point that is exactly zero the absolute size is
            // kept, which avoids a division by zero.
            if (!mpfr_zero_p(modulus.v)) mpfr_div(size.v, size.v, modulus.v, MPFR_RNDN);
            worst = std::max(worst, mpfr_get_d(size.v, MPFR_RNDN));
        }
        if (worst < tiny) break;
    }
    std::vector<cd> out;
    for (auto& zi : z) out.emplace_back(mpfr_get_d(zi->re.v, MPFR_RNDN), mpfr_get_d(zi->im.v, MPFR_RNDN));
    return out;
}

// ---- Errors ------------------------------------------------------------------------

std::vector<cd> as_complex(const PyValue& list) {
    std::vector<cd> out;
    for (const PyValue& v : list.items()) {
        // Real roots come as plain floats and the others as complex values, so the two kinds need
        // different accessors; a float gets imaginary part zero and both can then be compared by
        // the same distance.
        if (v.is(kz::Kind::Float))
            out.emplace_back(v.as_float(), 0.0);
        else
            out.emplace_back(v.re(), v.im());
    }
    return out;
}

// The largest relative distance from a reference root to the found root
// assigned to it (each found root serves one reference, nearest first).
double worst_error(const std::vector<cd>& reference, std::vector<cd> found) {
    // A missing or extra root counts as a total failure. This also covers a failed call, which
    // main passes in as an empty list.
    if (found.size() != reference.size()) return INFINITY;
    double worst = 0.0;
    for (cd r : reference) {
        std::size_t best = 0;
        double best_d = INFINITY;
        for (std::size_t j = 0; j < found.size(); ++j) {
            const double d = std::abs(found[j] - r);
            // A NaN distance is taken at once, and since no later comparison with NaN succeeds, no
            // ordinary root can replace it. It is turned into infinity below, so an invalid root
            // shows in the result instead of being passed over.
            if (d < best_d || std::isnan(d)) {
                best = j;
                best_d = d;
            }
        }
        // The reference root must not be zero, which the families guarantee by having no root
        // there.
        const double e = best_d / std::abs(r);
        worst = std::max(worst, std::isnan(e) ? INFINITY : e);
        // Removing the match stops one good root from serving two references. With references 1
        // and 2 and found values 1 and 1, the second reference is left with 1 and an error of 0.5,
        // where plain nearest distance would also show 0.5 but a lost close neighbour could go
        // unnoticed.
        found.erase(found.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return worst;
}

// Start points for the reference iteration (no family has a root at zero).
std::vector<cd> start_points(const std::vector<double>& p, const std::vector<cd>& found) {
    const std::size_t n = p.size() - 1;
    // One bad value rejects the whole set, because the iteration needs n finite points. An empty
    // list from a failed call ends here too and leads to the circle.
    bool usable = found.size() == n;
    for (cd z : found) usable = usable && std::isfinite(z.real()) && std::isfinite(z.imag()) && z != cd(0.0, 0.0);
    std::vector<cd> start;
    for (std::size_t k = 0; k < n; ++k) {
        // Distinct points: the found roots turned and stretched a little, or
        // a circle around the origin of the coefficients' root bound.
        const cd turn = std::polar(1.0 + 1e-7 * static_cast<double>(k + 1), 1e-7 * static_cast<double>(k + 1));
        if (usable) {
            // The factor differs with k, so two found roots that are equal start apart: for k = 0
            // and 1 the moduli grow by 1e-7 and 2e-7. Identical points would skip each other in
            // the sum, take the same corrections and stay together.
            start.push_back(found[k] * turn);
        } else {
            // The radius is the largest |p[j]/p[0]|^(1/j), and no root lies further out than twice
            // that. For x^2 - 3x + 2 it is max(3, 1.41) = 3. The offset of 0.4 in the angle keeps
            // the start points from forming conjugate pairs, a symmetry the iteration would
            // otherwise preserve.
            double bound = 0.0;
            for (std::size_t j = 1; j <= n; ++j)
                bound = std::max(bound, std::pow(std::fabs(p[j] / p[0]), 1.0 / static_cast<double>(j)));
            start.push_back(std::polar(bound, 2.0 * std::numbers::pi * static_cast<double>(k) / n + 0.4));
        }
    }
    return start;
}

// numpy.roots of every polynomial, through /usr/bin/python3; empty when it cannot run.
std::vector<std::vector<cd>> numpy_roots(const std::vector<std::vector<double>>& polys) {
    // The same path is written out in the Python text below, so the two must be changed together.
    // The file is closed before Python starts, which makes sure that all lines have been flushed.
    const char* path = "/tmp/kestro_roots_bench_polys.txt";
    FILE* f = std::fopen(path, "w");
    if (!f) return {};
    for (const auto& p : polys) std::fprintf(f, "%s\n", coefficients_text(p).c_str());
    std::fclose(f);
    FILE* py = popen(
        "/usr/bin/python3 -c \"import numpy,sys\n"
        "for line in open('/tmp/kestro_roots_bench_polys.txt'):\n"
        "    r=numpy.roots([float(x) for x in line.split()])\n"
        "    print(' '.join('%r %r'%(complex(z).real,complex(z).imag) for z in r))\"",
        "r");
    if (!py) return {};
    std::vector<std::vector<cd>> out;
    std::string line;
    int ch = 0;
    // Lines are gathered character by character because their length grows with the degree. Python
    // prints with %r, whose digits give back the same double, so the transfer adds no error of its
    // own.
    while ((ch = std::fgetc(py)) != EOF) {
        if (ch != '\n') {
            line.push_back(static_cast<char>(ch));
            continue;
        }
        std::vector<cd> roots;
        const char* s = line.c_str();
        char* end = nullptr;
        while (true) {
            const double re = std::strtod(s, &end);
            // strtod leaves end at s when no number is left, which ends the line. An empty line
            // still adds an empty entry, so later results keep the index of their polynomial.
            if (end == s) break;
            s = end;
            const double im = std::strtod(s, &end);
            s = end;
            roots.emplace_back(re, im);
        }
        out.push_back(roots);
        line.clear();
    }
    pclose(py);
    // Results are matched to polynomials by position, so a short output is useless as a whole.
    // This is also how a missing Python or numpy shows: popen starts a shell and succeeds, but no
    // lines arrive.
    if (out.size() != polys.size()) return {};
    return out;
}

// ---- Time by degree beside numpy.roots ---------------------------------------------

constexpr int kLowDegree = 3;
constexpr int kHighDegree = 40;
constexpr int kPerDegree = 16;

// The polynomial of `degree` of a family: its own few roots (or the whole
// polynomial) for the hard part, the rest random roots of moduli 0.2 .. 4.
struct DegreeFamily {
    // make is a plain function pointer, so the lambdas in degree_families cannot capture anything
    // and take all randomness from the generator passed in.
    const char* name;
    std::vector<double> (*make)(Random& rng, int degree);
};

std::vector<double> fill(Random& rng, std::vector<double> core, int degree) {
    // The core has one coefficient more than its degree, so {1.0} has degree 0 and leaves every
    // root to be drawn here. A core above the wanted degree would pass through at its own degree,
    // which is why the callers cap its multiplicity with min(degree, ...).
    const int left = degree - (static_cast<int>(core.size()) - 1);
    std::vector<double> real;
    std::vector<cd> pairs;
    int k = 0;
    while (k < left) {
        if (left - k >= 2 && rng.uniform() < 0.6) {
            pairs.push_back(std::polar(rng.between(0.2, 4.0), rng.between(0.1, std::numbers::pi - 0.1)));
            k += 2;
        } else {
            real.push_back(-rng.between(0.2, 4.0));
            k += 1;
        }
    }
    return bench::poly_times(core, from_roots(real, pairs));
}

std::vector<DegreeFamily> degree_families() {
    return {
        {"rings",
         [](Random& rng, int degree) {
             std::vector<double> real;
             std::vector<cd> pairs;
             const int count = degree / 2;
             // The turn varies the ring from one polynomial to the next while keeping the angles
             // below pi. Dividing the step in modulus by count / 4 + 1 keeps the moduli under 1.4
             // at every degree; with count = 20 the outermost is 1 + 1.9/6, about 1.32.
             const double turn = rng.between(0.0, 0.3);
             for (int k = 0; k < count; ++k)
                 pairs.push_back(
                     std::polar(1.0 + 0.1 * k / (count / 4 + 1), std::numbers::pi * (k + 0.5 + turn) / (count + 1)));
             if (degree % 2 == 1) real.push_back(-0.5 - turn);
             return from_roots(real, pairs);
         }},
        {"random coefficients",
         [](Random& rng, int degree) {
             std::vector<double> p(static_cast<std::size_t>(degree + 1));
             for (double& c : p) c = rng.between(-1.0, 1.0);
             return p;
         }},
        {"random roots", [](Random& rng, int degree) { return fill(rng, {1.0}, degree); }},
        {"wide magnitudes",
         [](Random& rng, int degree) {
             // With 40 roots of modulus up to 1e6 the constant term can reach 1e240, still a
             // finite double. The second bound takes over above degree 40, so within the present
             // range of degrees this is 6.
             const double decades = std::min(6.0, 240.0 / degree);
             std::vector<double> real;
             std::vector<cd> pairs;
             int k = 0;
             while (k < degree) {
                 const double size = std::pow(10.0, rng.between(-decades, decades));
                 if (degree - k >= 2 && rng.uniform() < 0.6) {
                     pairs.push_back(std::polar(size, rng.between(0.1, std::numbers::pi - 0.1)));
                     k += 2;
                 } else {
                     real.push_back(-size);
                     k += 1;
                 }
             }
             return from_roots(real, pairs);
         }},
        {"small close roots",
         [](Random& rng, int degree) {
             const double r = std::pow(10.0, rng.between(-9.0, -3.0));
             const double gap = std::pow(10.0, rng.between(-6.0, -2.0));
             return fill(rng, from_roots({-r, -r * (1.0 + gap)}, {}), degree);
         }},
        {"close clusters",
         [](Random& rng, int degree) {
             const int m = std::min(degree, 2 + rng.below(3));
             const double spread = std::pow(10.0, m == 2 ? rng.between(-5.0, -2.0) : rng.between(-3.0, -2.0));
             const double c = rng.between(-3.0, 3.0);
             std::vector<double> real;
             for (int k = 0; k < m; ++k) real.push_back(c * (1.0 + spread * (k + rng.uniform())));
             return fill(rng, from_roots(real, {}), degree);
         }},
        {"exact multiple roots",
         [](Random& rng, int degree) {
             const int m = std::min(degree, 2 + rng.below(4));
             const double r = std::round(rng.between(1.0, 5.0));
             return fill(rng, from_roots(std::vector<double>(static_cast<std::size_t>(m), -r), {}), degree);
         }},
        {"large poles",
         [](Random& rng, int degree) {
             std::vector<double> real;
             // At degree 40 there are 27 fast and 13 slow poles, so the constant term is at most
             // 1e270 * 1e13 = 1e283. Raising the highest degree much further would overflow it.
             for (int k = 0; k < degree; ++k)
                 real.push_back(k % 3 == 2 ? -rng.between(0.01, 10.0) : -std::pow(10.0, rng.between(9.0, 10.0)));
             return from_roots(real, {});
         }},
        {"tiny beside largest",
         [](Random& rng, int degree) {
             const double big = std::pow(10.0, rng.between(3.0, 6.0));
             const double small = big * std::pow(10.0, rng.between(-25.0, -10.0));
             std::vector<double> core = from_roots({-big, -small}, {});
             return fill(rng, core, degree);
         }},
        {"huge coefficients",
         [](Random& rng, int degree) {
             std::vector<double> p = fill(rng, {1.0}, degree);
             const double scale = std::pow(10.0, rng.between(250.0, 290.0));
             for (double& c : p) c *= scale;
             return p;
         }},
    };
}

// numpy.roots time per call of each group of polynomials (the median of 7
// batches of the group in turn), microseconds; empty when it cannot run.
std::vector<double> numpy_times(const std::vector<std::vector<std::vector<double>>>& groups) {
    const char* path = "/tmp/kestro_roots_bench_groups.txt";
    FILE* f = std::fopen(path, "w");
    if (!f) return {};
    for (const auto& group : groups) {
        // A marker line opens each group, so Python can rebuild the grouping without counts. It
        // converts all input to arrays before any clock starts and runs each group once untimed,
        // so parsing and first-call costs stay out of the figures.
        std::fprintf(f, "group\n");
        for (const auto& p : group) std::fprintf(f, "%s\n", coefficients_text(p).c_str());
    }
    std::fclose(f);
    FILE* py = popen(
        "/usr/bin/python3 -c \"import numpy,time,statistics\n"
        "groups=[]\n"
        "for line in open('/tmp/kestro_roots_bench_groups.txt'):\n"
        "    if line.startswith('group'): groups.append([]); continue\n"
        "    groups[-1].append(numpy.array([float(x) for x in line.split()]))\n"
        "for g in groups:\n"
        "    for p in g: numpy.roots(p)\n"
        "    times=[]\n"
        "    for b in range(7):\n"
        "        t=time.perf_counter()\n"
        "        for p in g: numpy.roots(p)\n"
        "        times.append((time.perf_counter()-t)/len(g)*1e6)\n"
        "    print(statistics.median(times))\"",
        "r");
    if (!py) return {};
    std::vector<double> out;
    char line[64];
    while (std::fgets(line, sizeof line, py)) out.push_back(std::strtod(line, nullptr));
    pclose(py);
    // One number per group is expected, in the order written; any other count means the run broke
    // off and positions can no longer be trusted.
    if (out.size() != groups.size()) return {};
    return out;
}

// Our time per call of a group: the median of 7 batches of the group in turn.
double our_time(const std::vector<PyValue>& group) {
    std::vector<double> times;
    for (int b = 0; b < 7; ++b) {
        const auto start = bench::Clock::now();
        for (const PyValue& v : group) {
            // Clearing has to happen before every call, not once per batch, because the later
            // batches repeat the same polynomials and would otherwise time remembered answers. Its
            // own cost is inside the measured interval.
            ctrl::forget_root_runs();
            (void)ctrl::coeffs_roots(v);
        }
        times.push_back(bench::elapsed_us(start) / static_cast<double>(group.size()));
    }
    return bench::median(std::move(times));
}

void time_by_degree() {
    const std::vector<DegreeFamily> fams = degree_families();
    std::vector<std::vector<std::vector<double>>> groups;
    std::vector<std::vector<PyValue>> values;
    Random rng{777};
    for (const DegreeFamily& f : fams)
        for (int degree = kLowDegree; degree <= kHighDegree; ++degree) {
            // groups and values grow together and share one index, ordered by family first and
            // degree second; the tables below rely on that order. The lists are built ahead so
            // that their construction is not timed.
            groups.emplace_back();
            values.emplace_back();
            for (int i = 0; i < kPerDegree; ++i) {
                groups.back().push_back(f.make(rng, degree));
                values.back().push_back(kz::new_float_list(groups.back().back()));
            }
        }
    // Rounds of ours and numpy's in turn; the median of the rounds.
    constexpr int kRounds = 3;
    std::vector<std::vector<double>> ours(groups.size()), theirs(groups.size());
    // Taking turns lets a slow change in machine speed or load fall on both sides, where measuring
    // one side completely first would put it into the ratio.
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t g = 0; g < groups.size(); ++g) ours[g].push_back(our_time(values[g]));
        const std::vector<double> np = numpy_times(groups);
        if (np.empty()) {
            std::printf("numpy.roots did not run\n");
            return;
        }
        for (std::size_t g = 0; g < groups.size(); ++g) theirs[g].push_back(np[g]);
    }
    std::printf("\ncoeffs_roots time over numpy.roots time, %d distinct polynomials per degree\n", kPerDegree);
    std::printf("%6s", "degree");
    for (const DegreeFamily& f : fams) std::printf(" %9.9s", f.name);
    std::printf("\n");
    const std::size_t degrees = kHighDegree - kLowDegree + 1;
    std::vector<double> worst(fams.size(), 0.0);
    std::vector<int> worst_degree(fams.size(), 0);
    for (std::size_t d = 0; d < degrees; ++d) {
        std::printf("%6zu", d + kLowDegree);
        for (std::size_t f = 0; f < fams.size(); ++f) {
            // This undoes the order in which the groups were filled, with 38 degrees per family:
            // family 2 at degree 10 has d = 7 and g = 2 * 38 + 7 = 83.
            const std::size_t g = f * degrees + d;
            const double ratio = bench::median(ours[g]) / bench::median(theirs[g]);
            if (ratio > worst[f]) {
                worst[f] = ratio;
                worst_degree[f] = static_cast<int>(d) + kLowDegree;
            }
            std::printf(" %9.2f", ratio);
        }
        std::printf("\n");
    }
    // The headings d=3 and d=40 are fixed text for the first and last group of each family, so
    // they must follow any change of kLowDegree or kHighDegree.
    std::printf("\n%-22s %9s %7s %10s %10s %10s %10s\n", "family", "worst", "degree", "us d=3", "numpy", "us d=40",
                "numpy");
    for (std::size_t f = 0; f < fams.size(); ++f) {
        const std::size_t lo = f * degrees, hi = f * degrees + degrees - 1;
        std::printf("%-22s %9.2f %7d %10.1f %10.1f %10.1f %10.1f\n", fams[f].name, worst[f], worst_degree[f],
                    bench::median(ours[lo]), bench::median(theirs[lo]), bench::median(ours[hi]),
                    bench::median(theirs[hi]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const bool with_numpy = argc > 1 && std::strcmp(argv[1], "--numpy") == 0;
    if (argc > 1 && std::strcmp(argv[1], "--by-degree") == 0) {
        time_by_degree();
        return 0;
    }
    std::printf("%-24s %5s %12s %12s %12s %12s\n", "family", "polys", "cleaned", "raw", with_numpy ? "numpy" : "",
                "us/call");
    // Setting the variable to any value, even an empty one, turns this on, since the test is for
    // its presence.
    const bool show_worst = std::getenv("ROOTS_BENCH_WORST") != nullptr;
    for (const Family& family : families()) {
        double worst_clean = 0.0, worst_raw = 0.0, worst_numpy = 0.0;
        std::size_t worst_at = 0;
        std::vector<PyValue> values;
        std::vector<std::vector<cd>> references;
        for (const auto& p : family.polys) {
            const PyValue list = kz::new_float_list(p);
            values.push_back(list);
            auto raw = ctrl::aberth_roots(list);
            auto clean = ctrl::coeffs_roots(list);
            // A failed raw call becomes an empty list, which has two effects below: the reference
            // iteration starts from the circle, and worst_error reports infinity.
            const std::vector<cd> raw_roots = raw.ok() ? as_complex(raw.value()) : std::vector<cd>{};
            references.push_back(reference_roots(p, start_points(p, raw_roots), family.bits));
            const double e = worst_error(references.back(), raw_roots);
            // The index must be taken before worst_raw is raised on the next line. It follows the
            // raw error, so the polynomial printed as worst need not be the one with the worst
            // cleaned error.
            if (e > worst_raw || (std::isnan(e) && !std::isnan(worst_raw))) worst_at = references.size() - 1;
            worst_raw = std::max(worst_raw, e);
            worst_clean = std::max(worst_clean,
                                   clean.ok() ? worst_error(references.back(), as_complex(clean.value())) : INFINITY);
        }
        if (with_numpy) {
            const auto np = numpy_roots(family.polys);
            // NaN marks that numpy gave no results; zero would read as perfect accuracy. The loop
            // below then has nothing to run over and leaves it unchanged.
            worst_numpy = np.empty() ? NAN : 0.0;
            for (std::size_t i = 0; i < np.size(); ++i)
                worst_numpy = std::max(worst_numpy, worst_error(references[i], np[i]));
        }
        if (show_worst) {
            const auto r = ctrl::aberth_roots(values[worst_at]);
            std::printf("  worst: %s\n  raw: %s\n", coefficients_text(family.polys[worst_at]).c_str(),
                        r.ok() ? kz::value_repr(r.value()).c_str() : "error");
        }
        // Time: all polynomials of the family in turn, for at least 0.3 s,
        // each call as a first run (nothing the root finder remembers).
        long calls = 0;
        long failures = 0;
        const auto start = Clock::now();
        auto elapsed = Clock::duration::zero();
        // The clock is checked after whole passes, so every polynomial has the same weight in the
        // average, and a slow family still completes one pass even if that takes longer than the
        // limit.
        do {
            for (const PyValue& v : values) {
                ctrl::forget_root_runs();
                const auto r = ctrl::coeffs_roots(v);
                failures += r.ok() ? 0 : 1;
                ++calls;
            }
            elapsed = Clock::now() - start;
        } while (elapsed < std::chrono::milliseconds(300));
        const double micros = std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(calls);
        // Without numpy the text stays empty and the %12s column prints blanks, so the time column
        // stays aligned under its heading.
        char numpy_text[32] = "";
        if (with_numpy) std::snprintf(numpy_text, sizeof numpy_text, "%12.1e", worst_numpy);
        std::printf("%-24s %5zu %12.1e %12.1e %12s %12.1f%s\n", family.name, family.polys.size(), worst_clean,
                    worst_raw, numpy_text, micros, failures ? "  (some calls failed)" : "");
    }
    if (with_numpy) time_by_degree();
    return 0;
}

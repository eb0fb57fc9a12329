// The roots of a polynomial with exact coefficients. The eigenvalues of a
// matrix of doubles are the roots of its exact characteristic polynomial;
// rounding its coefficients to doubles can move clustered roots far (four
// eigenvalues 1e-5 apart come back complex and 1e-4 off) although the matrix
// determines them perfectly well. The square-free factors of the exact
// polynomial have simple roots only, which the Aberth iteration in MPFR
// finds to any precision: the precision doubles until inclusion disks
// isolate every root far inside a unit of rounding of a double.
#include <gmpxx.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "ctrl/poly.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// ---- Exact polynomials over the rationals ------------------------------------------

// Coefficients highest power first; the zero polynomial is {0}.
using Poly = std::vector<mpq_class>;

void trim(Poly& p) {
    std::size_t lead = 0;
    while (lead + 1 < p.size() && p[lead] == 0) ++lead;
    p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(lead));
}

std::size_t degree(const Poly& p) { return p.size() - 1; }

bool is_zero_poly(const Poly& p) { return p.size() == 1 && p[0] == 0; }

Poly monic(Poly p) {
    if (is_zero_poly(p)) return p;
    const mpq_class lead = p[0];
    for (mpq_class& c : p) c /= lead;
    return p;
}

Poly derivative(const Poly& p) {
    if (p.size() <= 1) return {mpq_class(0)};
    Poly out;
    const std::size_t n = degree(p);
    for (std::size_t i = 0; i < n; ++i) out.push_back(p[i] * static_cast<unsigned long>(n - i));
    return out;
}

// a - b.
Poly difference(const Poly& a, const Poly& b) {
    const std::size_t size = std::max(a.size(), b.size());
    Poly out(size, mpq_class(0));
    for (std::size_t i = 0; i < a.size(); ++i) out[size - a.size() + i] += a[i];
    for (std::size_t i = 0; i < b.size(); ++i) out[size - b.size() + i] -= b[i];
    trim(out);
    return out;
}

// a = q b + r with deg r < deg b (b not zero).
void divide(const Poly& a, const Poly& b, Poly& q, Poly& r) {
    r = a;
    if (r.size() < b.size()) {
        q = {mpq_class(0)};
        return;
    }
    q.assign(r.size() - b.size() + 1, mpq_class(0));
    for (std::size_t i = 0; i < q.size(); ++i) {
        const mpq_class f = r[i] / b[0];
        q[i] = f;
        if (f == 0) continue;
        for (std::size_t j = 0; j < b.size(); ++j) r[i + j] -= f * b[j];
    }
    r.erase(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(q.size()));
    if (r.empty()) r = {mpq_class(0)};
    trim(r);
}

Poly quotient(const Poly& a, const Poly& b) {
    Poly q, r;
    divide(a, b, q, r);
    return q;
}

// The monic greatest common divisor of two polynomials, not both zero.
Poly gcd(Poly a, Poly b) {
    while (!is_zero_poly(b)) {
        Poly q, r;
        divide(a, b, q, r);
        a = std::move(b);
        b = monic(std::move(r));
    }
    return monic(std::move(a));
}

// The square-free factors of p (degree 1 or more) with their multiplicities,
// by Yun's algorithm: p is the product of f^m over the pairs, and no two
// factors share a root.
std::vector<std::pair<Poly, int>> square_free_factors(const Poly& p) {
    std::vector<std::pair<Poly, int>> out;
    const Poly a = monic(p);
    const Poly b = derivative(a);
    const Poly c = gcd(a, b);
    Poly w = quotient(a, c);
    Poly y = quotient(b, c);
    Poly z = difference(y, derivative(w));
    for (int m = 1; degree(w) > 0; ++m) {
        const Poly g = gcd(w, z);
        if (degree(g) > 0) out.emplace_back(g, m);
        w = quotient(w, g);
        y = quotient(z, g);
        z = difference(y, derivative(w));
    }
    return out;
}

// ---- Complex numbers in MPFR ---------------------------------------------------------

struct MpReal {
    mpfr_t v;
    explicit MpReal(mpfr_prec_t bits) { mpfr_init2(v, bits); }
    MpReal(const MpReal& other) {
        mpfr_init2(v, mpfr_get_prec(other.v));
        mpfr_set(v, other.v, MPFR_RNDN);
    }
    MpReal& operator=(const MpReal& other) {
        if (this != &other) {
            mpfr_set_prec(v, mpfr_get_prec(other.v));
            mpfr_set(v, other.v, MPFR_RNDN);
        }
        return *this;
    }
    ~MpReal() { mpfr_clear(v); }
};

struct MpComplex {
    MpReal re, im;
    explicit MpComplex(mpfr_prec_t bits) : re(bits), im(bits) {}
};

// Scratch values of one precision for the complex operations.
struct Scratch {
    MpReal a, b, c, d;
    explicit Scratch(mpfr_prec_t bits) : a(bits), b(bits), c(bits), d(bits) {}
};

void set_precision(MpComplex& z, mpfr_prec_t bits) {
    mpfr_prec_round(z.re.v, bits, MPFR_RNDN);
    mpfr_prec_round(z.im.v, bits, MPFR_RNDN);
}

// r = x * y (r may be x or y).
void mul(MpComplex& r, const MpComplex& x, const MpComplex& y, Scratch& s) {
    mpfr_mul(s.a.v, x.re.v, y.re.v, MPFR_RNDN);
    mpfr_mul(s.b.v, x.im.v, y.im.v, MPFR_RNDN);
    mpfr_mul(s.c.v, x.re.v, y.im.v, MPFR_RNDN);
    mpfr_mul(s.d.v, x.im.v, y.re.v, MPFR_RNDN);
    mpfr_sub(r.re.v, s.a.v, s.b.v, MPFR_RNDN);
    mpfr_add(r.im.v, s.c.v, s.d.v, MPFR_RNDN);
}

// r = x / y (r not x or y; y not zero).
void div(MpComplex& r, const MpComplex& x, const MpComplex& y, Scratch& s) {
    mpfr_sqr(s.a.v, y.re.v, MPFR_RNDN);
    mpfr_sqr(s.b.v, y.im.v, MPFR_RNDN);
    mpfr_add(s.d.v, s.a.v, s.b.v, MPFR_RNDN);
    mpfr_mul(s.a.v, x.re.v, y.re.v, MPFR_RNDN);
    mpfr_mul(s.b.v, x.im.v, y.im.v, MPFR_RNDN);
    mpfr_add(s.c.v, s.a.v, s.b.v, MPFR_RNDN);
    mpfr_mul(s.a.v, x.im.v, y.re.v, MPFR_RNDN);
    mpfr_mul(s.b.v, x.re.v, y.im.v, MPFR_RNDN);
    mpfr_sub(r.im.v, s.a.v, s.b.v, MPFR_RNDN);
    mpfr_div(r.im.v, r.im.v, s.d.v, MPFR_RNDN);
    mpfr_div(r.re.v, s.c.v, s.d.v, MPFR_RNDN);
}

// |x| into m.
void modulus(MpReal& m, const MpComplex& x) { mpfr_hypot(m.v, x.re.v, x.im.v, MPFR_RNDN); }

// p(x) and p'(x) of the monic polynomial with coefficients c (highest power
// first) by Horner's rule.
void evaluate(const std::vector<MpReal>& c, const MpComplex& x, MpComplex& value, MpComplex& slope, Scratch& s) {
    mpfr_set_ui(value.re.v, 0, MPFR_RNDN);
    mpfr_set_ui(value.im.v, 0, MPFR_RNDN);
    mpfr_set_ui(slope.re.v, 0, MPFR_RNDN);
    mpfr_set_ui(slope.im.v, 0, MPFR_RNDN);
    for (const MpReal& ck : c) {
        mul(slope, slope, x, s);
        mpfr_add(slope.re.v, slope.re.v, value.re.v, MPFR_RNDN);
        mpfr_add(slope.im.v, slope.im.v, value.im.v, MPFR_RNDN);
        mul(value, value, x, s);
        mpfr_add(value.re.v, value.re.v, ck.v, MPFR_RNDN);
    }
}

// ---- Isolated roots of a square-free factor ------------------------------------------

constexpr mpfr_prec_t kFirstBits = 128;
constexpr mpfr_prec_t kLastBits = 16384;
// A root is settled when its inclusion disk is this small relative to it.
constexpr long kSettledBits = 64;

// The values that the steps of one precision compute with: scratch for the
// complex operations, the polynomial's value and slope at a point, the
// Aberth step's parts, and two real magnitudes.
struct Work {
    Scratch s;
    MpComplex value, slope, newton, sum, diff, inv, step, one;
    MpReal size, scale;
    explicit Work(mpfr_prec_t bits)
        : s(bits),
          value(bits),
          slope(bits),
          newton(bits),
          sum(bits),
          diff(bits),
          inv(bits),
          step(bits),
          one(bits),
          size(bits),
          scale(bits) {
        mpfr_set_ui(one.re.v, 1, MPFR_RNDN);
        mpfr_set_ui(one.im.v, 0, MPFR_RNDN);
    }
};

// The coefficients of g rounded to `bits`.
std::vector<MpReal> coefficients_at(const Poly& g, mpfr_prec_t bits) {
    std::vector<MpReal> c;
    for (const mpq_class& ck : g) {
        c.emplace_back(bits);
        mpfr_set_q(c.back().v, ck.get_mpq_t(), MPFR_RNDN);
    }
    return c;
}

// z_i - z_j into w.diff.
void difference_of(const std::vector<MpComplex>& z, std::size_t i, std::size_t j, Work& w) {
    mpfr_sub(w.diff.re.v, z[i].re.v, z[j].re.v, MPFR_RNDN);
    mpfr_sub(w.diff.im.v, z[i].im.v, z[j].im.v, MPFR_RNDN);
}

// |z_i - z_j| into w.size (w.diff holds z_i - z_j).
void distance(const std::vector<MpComplex>& z, std::size_t i, std::size_t j, Work& w) {
    difference_of(z, i, j, w);
    modulus(w.size, w.diff);
}

// One Aberth sweep in Gauss-Seidel order over the approximations z; true
// when a correction was not below the precision `bits`.
bool aberth_sweep(const std::vector<MpReal>& c, std::vector<MpComplex>& z, mpfr_prec_t bits, Work& w) {
    const std::size_t d = z.size();
    bool moved = false;
    for (std::size_t i = 0; i < d; ++i) {
        evaluate(c, z[i], w.value, w.slope, w.s);
        if (mpfr_zero_p(w.value.re.v) && mpfr_zero_p(w.value.im.v)) continue;
        if (mpfr_zero_p(w.slope.re.v) && mpfr_zero_p(w.slope.im.v)) {
            // A start on a root of the derivative: step aside.
            mpfr_mul_2si(w.newton.re.v, w.value.re.v, -10, MPFR_RNDN);
            mpfr_mul_2si(w.newton.im.v, w.value.im.v, -10, MPFR_RNDN);
        } else {
            div(w.newton, w.value, w.slope, w.s);
        }
        mpfr_set_ui(w.sum.re.v, 0, MPFR_RNDN);
        mpfr_set_ui(w.sum.im.v, 0, MPFR_RNDN);
        for (std::size_t j = 0; j < d; ++j) {
            if (j == i) continue;
            difference_of(z, i, j, w);
            if (mpfr_zero_p(w.diff.re.v) && mpfr_zero_p(w.diff.im.v)) continue;
            div(w.inv, w.one, w.diff, w.s);
            mpfr_add(w.sum.re.v, w.sum.re.v, w.inv.re.v, MPFR_RNDN);
            mpfr_add(w.sum.im.v, w.sum.im.v, w.inv.im.v, MPFR_RNDN);
        }
        mul(w.diff, w.newton, w.sum, w.s);
        mpfr_ui_sub(w.diff.re.v, 1, w.diff.re.v, MPFR_RNDN);
        mpfr_neg(w.diff.im.v, w.diff.im.v, MPFR_RNDN);
        if (mpfr_zero_p(w.diff.re.v) && mpfr_zero_p(w.diff.im.v)) continue;
        div(w.step, w.newton, w.diff, w.s);
        mpfr_sub(z[i].re.v, z[i].re.v, w.step.re.v, MPFR_RNDN);
        mpfr_sub(z[i].im.v, z[i].im.v, w.step.im.v, MPFR_RNDN);
        modulus(w.size, w.step);
        modulus(w.scale, z[i]);
        if (mpfr_zero_p(w.size.v)) continue;
        if (mpfr_zero_p(w.scale.v) || mpfr_get_exp(w.size.v) > mpfr_get_exp(w.scale.v) - bits + 8) moved = true;
    }
    return moved;
}

// Aberth sweeps until every correction is below the precision (at most
// 200), each charged a work unit per complex operation; every charge is
// appended to `charges`.
kz::Status aberth_sweeps(const std::vector<MpReal>& c, std::vector<MpComplex>& z, mpfr_prec_t bits, Work& w,
                         std::vector<std::uint64_t>& charges) {
    const std::size_t d = z.size();
    for (int sweep = 0; sweep < 200; ++sweep) {
        const bool moved = aberth_sweep(c, z, bits, w);
        charges.push_back(static_cast<std::uint64_t>(d * (3 * d + 8)));
        KZ_CHECK(kz::WorkBudget::charge(charges.back()));
        if (!moved) break;
    }
    return kz::ok_status();
}

// The inclusion disks around the approximations z of the monic g's roots:
// radius d |g(z_i)| / prod |z_i - z_j| (infinite when two approximations
// meet); together they hold every root, and a disk apart from the others
// holds exactly one. Also |z_i| into `size_of`.
void inclusion_disks(const std::vector<MpReal>& c, const std::vector<MpComplex>& z, mpfr_prec_t bits, Work& w,
                     std::vector<MpReal>& radius, std::vector<MpReal>& size_of) {
    const std::size_t d = z.size();
    radius.assign(d, MpReal(bits));
    size_of.assign(d, MpReal(bits));
    for (std::size_t i = 0; i < d; ++i) {
        evaluate(c, z[i], w.value, w.slope, w.s);
        modulus(radius[i], w.value);
        mpfr_mul_ui(radius[i].v, radius[i].v, static_cast<unsigned long>(d), MPFR_RNDU);
        for (std::size_t j = 0; j < d; ++j) {
            if (j == i) continue;
            distance(z, i, j, w);
            if (mpfr_zero_p(w.size.v)) {
                mpfr_set_inf(radius[i].v, 1);
                break;
            }
            mpfr_div(radius[i].v, radius[i].v, w.size.v, MPFR_RNDU);
        }
        modulus(size_of[i], z[i]);
    }
}

// Settled: every disk small beside its root and three times its own and its
// neighbour's radius away from every other root, so that a disk that meets
// the real axis holds a real root (its conjugate root can lie in no other
// disk).
bool disks_settled(const std::vector<MpComplex>& z, const std::vector<MpReal>& radius,
                   const std::vector<MpReal>& size_of, Work& w) {
    const std::size_t d = z.size();
    for (std::size_t i = 0; i < d; ++i) {
        if (!mpfr_number_p(radius[i].v) || mpfr_zero_p(size_of[i].v)) return false;
        if (!mpfr_zero_p(radius[i].v) && mpfr_get_exp(radius[i].v) > mpfr_get_exp(size_of[i].v) - kSettledBits)
            return false;
        for (std::size_t j = i + 1; j < d; ++j) {
            distance(z, i, j, w);
            mpfr_add(w.scale.v, radius[i].v, radius[j].v, MPFR_RNDU);
            mpfr_mul_ui(w.scale.v, w.scale.v, 3, MPFR_RNDU);
            if (mpfr_cmp(w.size.v, w.scale.v) <= 0) return false;
        }
    }
    return true;
}

// The roots as complex doubles; those of settled disks that meet the real
// axis are real, with an exact zero for the imaginary part.
std::vector<std::complex<double>> rounded_roots(const std::vector<MpComplex>& z, const std::vector<MpReal>& radius,
                                                bool settled, Work& w) {
    std::vector<std::complex<double>> out;
    out.reserve(z.size());
    for (std::size_t i = 0; i < z.size(); ++i) {
        mpfr_abs(w.size.v, z[i].im.v, MPFR_RNDN);
        const bool real = settled && mpfr_cmp(w.size.v, radius[i].v) <= 0;
        out.emplace_back(mpfr_get_d(z[i].re.v, MPFR_RNDN), real ? 0.0 : mpfr_get_d(z[i].im.v, MPFR_RNDN));
    }
    return out;
}

// The simple roots of the monic square-free g (degree 2 or more), as
// complex doubles with exact zeros for the imaginary parts of real roots,
// found from the start points: at each precision from kFirstBits, Aberth
// sweeps, then the inclusion disks; the precision doubles until the disks
// are settled, or up to kLastBits. Every charge made is appended to
// `charges`.
kz::Result<std::vector<std::complex<double>>> isolated_roots(const Poly& g, std::vector<std::complex<double>> start,
                                                             std::vector<std::uint64_t>& charges) {
    const std::size_t d = degree(g);
    mpfr_prec_t bits = kFirstBits;
    std::vector<MpComplex> z;
    for (std::size_t i = 0; i < d; ++i) {
        z.emplace_back(bits);
        mpfr_set_d(z[i].re.v, start[i].real(), MPFR_RNDN);
        mpfr_set_d(z[i].im.v, start[i].imag(), MPFR_RNDN);
    }
    std::vector<MpReal> radius, size_of;
    for (;;) {
        Work w(bits);
        const std::vector<MpReal> c = coefficients_at(g, bits);
        for (MpComplex& zi : z) set_precision(zi, bits);
        KZ_CHECK(aberth_sweeps(c, z, bits, w, charges));
        inclusion_disks(c, z, bits, w, radius, size_of);
        const bool settled = disks_settled(z, radius, size_of, w);
        if (settled || bits >= kLastBits) return rounded_roots(z, radius, settled, w);
        bits *= 2;
    }
}

// Start points for the iteration on g: the roots of g with its coefficients
// rounded to doubles (scaled by one power of two into the double range),
// made distinct; a circle of the roots' bound where those are not finite.
kz::Result<std::vector<std::complex<double>>> start_points(const Poly& g) {
    const std::size_t d = degree(g);
    std::vector<MpReal> c;
    long top = 0;
    bool first = true;
    for (const mpq_class& ck : g) {
        c.emplace_back(64);
        mpfr_set_q(c.back().v, ck.get_mpq_t(), MPFR_RNDN);
        if (!mpfr_zero_p(c.back().v)) {
            top = first ? mpfr_get_exp(c.back().v) : std::max(top, static_cast<long>(mpfr_get_exp(c.back().v)));
            first = false;
        }
    }
    std::vector<PyValue> doubles;
    for (MpReal& ck : c) {
        mpfr_mul_2si(ck.v, ck.v, -top, MPFR_RNDN);
        doubles.push_back(PyValue::from_float(mpfr_get_d(ck.v, MPFR_RNDN)));
    }
    std::vector<std::complex<double>> start;
    const PyResult found = aberth_roots(kz::new_list(std::move(doubles)));
    // The work limit ends the call; other failures (a coefficient beyond
    // the range) leave the circle.
    if (!found.ok() && found.error().kind == kz::ErrorKind::Unsupported) return found.error();
    if (found.ok() && found.value().items().size() == d) {
        for (const PyValue& v : found.value().items()) {
            const std::complex<double> z =
                v.is(kz::Kind::Float) ? std::complex<double>(v.as_float(), 0.0) : std::complex<double>(v.re(), v.im());
            if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) break;
            start.push_back(z);
        }
    }
    if (start.size() != d) {
        // The Cauchy bound 1 + max |g_k| of the monic g.
        double bound = 0.0;
        for (std::size_t k = 1; k <= d; ++k) bound = std::max(bound, std::fabs(g[k].get_d()));
        bound = std::isfinite(bound) ? 1.0 + bound : 1.0;
        start.clear();
        for (std::size_t k = 0; k < d; ++k)
            start.push_back(
                std::polar(bound, 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(d) + 0.4));
    }
    // Equal starts would never part: each repeat is turned and stretched a
    // little.
    for (std::size_t i = 0; i < d; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (start[i] == start[j]) {
                const double a = 1e-7 * static_cast<double>(i + 1);
                start[i] *= std::polar(1.0 + a, a);
                j = static_cast<std::size_t>(-1);
                break;
            }
    return start;
}

// The rational value of an exact number (a Float as its exact binary value).
kz::Result<mpq_class> rational_of(const PyValue& v) {
    switch (v.kind()) {
    case kz::Kind::Bool: return mpq_class(v.as_bool() ? 1 : 0);
    case kz::Kind::Int: return mpq_class(mpz_class(static_cast<long>(v.as_int())));
    case kz::Kind::BigInt: return mpq_class(v.bigint());
    case kz::Kind::Fraction: return mpq_class(v.rational());
    case kz::Kind::Float: {
        if (!std::isfinite(v.as_float())) return kz::value_error("a coefficient is not finite");
        mpq_class q(v.as_float());
        return q;
    }
    default: return kz::type_error("a number is required");
    }
}

// A square-free factor of a finished run, its multiplicity, the charges of
// its isolation and the roots found.
struct FactorRun {
    Poly g;
    int m = 1;
    std::vector<std::uint64_t> charges;
    std::vector<std::complex<double>> roots;
};

// The last few finished runs of this thread by their polynomials, the oldest
// replaced first: the second run of a checked call meets the same
// characteristic polynomial, whose factors and isolation it need not repeat.
struct ExactRun {
    Poly p;
    std::vector<FactorRun> factors;
};
constexpr std::size_t kRememberedExact = 4;
thread_local std::vector<ExactRun> g_exact_runs;
thread_local std::size_t g_next_exact_run = 0;

// The factors of p and their roots, from a remembered run when there is
// one: its start points are found again (the double root finder makes its
// own charges) and its isolation charges made again one by one, so that a
// work limit fails at the unit where the run's own charge would.
kz::Result<std::vector<FactorRun>> factor_roots(const Poly& p) {
    const ExactRun* seen = nullptr;
    for (const ExactRun& run : g_exact_runs)
        if (run.p == p) seen = &run;
    std::vector<FactorRun> out;
    if (seen) {
        for (const FactorRun& f : seen->factors) {
            if (degree(f.g) > 1) {
                KZ_TRY(std::vector<std::complex<double>> start, start_points(f.g));
                (void)start;
                for (std::uint64_t units : f.charges) KZ_CHECK(kz::WorkBudget::charge(units));
            }
            out.push_back(f);
        }
        return out;
    }
    for (auto& [g, m] : square_free_factors(p)) {
        FactorRun f{std::move(g), m, {}, {}};
        if (degree(f.g) == 1) {
            // -g_1 for the monic g, rounded once.
            MpReal x(64);
            mpfr_set_q(x.v, mpq_class(-f.g[1]).get_mpq_t(), MPFR_RNDN);
            f.roots.emplace_back(mpfr_get_d(x.v, MPFR_RNDN), 0.0);
        } else {
            KZ_TRY(std::vector<std::complex<double>> start, start_points(f.g));
            KZ_TRY(f.roots, isolated_roots(f.g, std::move(start), f.charges));
        }
        out.push_back(std::move(f));
    }
    ExactRun run{p, out};
    if (g_exact_runs.size() < kRememberedExact) {
        g_exact_runs.push_back(std::move(run));
    } else {
        g_exact_runs[g_next_exact_run] = std::move(run);
        g_next_exact_run = (g_next_exact_run + 1) % kRememberedExact;
    }
    return out;
}

}  // namespace

void forget_exact_root_runs() {
    g_exact_runs.clear();
    g_next_exact_run = 0;
}

PyResult exact_coeffs_roots(const PyValue& coeffs) {
    KZ_TRY(std::vector<PyValue> items, kz::value_to_vec(coeffs));
    Poly p;
    for (const PyValue& v : items) {
        KZ_TRY(mpq_class q, rational_of(v));
        p.push_back(std::move(q));
    }
    if (p.empty()) return kz::new_list({});
    trim(p);
    std::vector<PyValue> raw;
    // Exact trailing zeros are roots at zero.
    std::size_t zeros = 0;
    while (p.size() > 1 && p.back() == 0) {
        p.pop_back();
        ++zeros;
    }
    if (degree(p) > 0) {
        KZ_CHECK(kz::WorkBudget::charge(static_cast<std::uint64_t>(p.size() * p.size())));
        KZ_TRY(std::vector<FactorRun> factors, factor_roots(p));
        for (const FactorRun& f : factors)
            for (const std::complex<double>& z : f.roots)
                for (int k = 0; k < f.m; ++k) raw.push_back(PyValue::from_complex(z.real(), z.imag()));
    }
    for (std::size_t k = 0; k < zeros; ++k) raw.push_back(PyValue::from_float(0.0));
    return clean_roots(kz::new_list(std::move(raw)), PyValue::from_float(1e-9));
}

}  // namespace ctrl

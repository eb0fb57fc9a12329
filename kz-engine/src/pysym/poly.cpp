// Polynomials over the rationals: arithmetic, long division, gcd, monic
// form, derivative and antiderivative, square-free factorisation, degree,
// evaluation and conversion to an expression.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kz/pysym.h"

namespace kz {

namespace {

// Keeps the rule the rest of the file builds on: the last coefficient is not zero, and the zero
// polynomial is an empty list. Degree, leading coefficient and equality are all read directly from
// this form.
void trim(std::vector<Rational>& c) {
    while (!c.empty() && c.back() == 0) c.pop_back();
}

// Gives a result the generator of an operand. Trimming is needed here because leading terms can
// cancel, as in (x + 1) - x.
Poly with_gen(const Poly& like, std::vector<Rational> coeffs) {
    trim(coeffs);
    return Poly{std::move(coeffs), like.gen, {}};
}

}  // namespace

Poly poly_new(SymExpr gen, std::vector<Rational> coeffs) {
    trim(coeffs);
    return Poly{std::move(coeffs), std::move(gen), {}};
}

Poly poly_new(std::string_view gen, std::vector<Rational> coeffs) {
    return poly_new(SymExpr::symbol(gen), std::move(coeffs));
}

// Stores the coefficients in just one of the two arrays: all numbers go to the rational one,
// otherwise the rational one stays empty. An empty list passes the all_of test and becomes the
// zero polynomial.
Poly poly_new_symbolic(SymExpr gen, std::vector<SymExpr> coeffs) {
    while (!coeffs.empty() && coeffs.back().is_number() && coeffs.back().number() == 0) coeffs.pop_back();
    if (std::all_of(coeffs.begin(), coeffs.end(), [](const SymExpr& c) { return c.is_number(); })) {
        std::vector<Rational> r;
        r.reserve(coeffs.size());
        for (const SymExpr& c : coeffs) r.push_back(c.number());
        return poly_new(std::move(gen), std::move(r));
    }
    return Poly{{}, std::move(gen), std::move(coeffs)};
}

// b is a bare coefficient list, lowest power first, and is read in the generator of a.
Poly poly_add(const Poly& a, std::span<const Rational> b) {
    std::vector<Rational> c(std::max(a.coeffs.size(), b.size()));
    for (std::size_t i = 0; i < a.coeffs.size(); ++i) c[i] = a.coeffs[i];
    for (std::size_t i = 0; i < b.size(); ++i) c[i] += b[i];
    return with_gen(a, std::move(c));
}

Poly poly_neg(const Poly& p) {
    std::vector<Rational> c(p.coeffs.size());
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = -p.coeffs[i];
    return with_gen(p, std::move(c));
}

Poly poly_mul(const Poly& a, std::span<const Rational> b) {
    // Without this return, an empty operand would give a wrong length below, or wrap around when
    // both are empty.
    if (a.coeffs.empty() || b.empty()) return with_gen(a, {});
    std::vector<Rational> c(a.coeffs.size() + b.size() - 1);
    Rational t;
    for (std::size_t i = 0; i < a.coeffs.size(); ++i) {
        if (a.coeffs[i] == 0) continue;
        for (std::size_t j = 0; j < b.size(); ++j) {
            mpq_mul(t.get_mpq_t(), a.coeffs[i].get_mpq_t(), b[j].get_mpq_t());
            c[i + j] += t;
        }
    }
    return with_gen(a, std::move(c));
}

// Multiplies n times, starting from 1, so n = 0 gives 1 even for the zero polynomial.
Poly poly_pow(const Poly& p, std::uint32_t n) {
    Poly r = with_gen(p, {Rational(1)});
    for (std::uint32_t i = 0; i < n; ++i) r = poly_mul(r, p.coeffs);
    return r;
}

// Long division returning quotient and remainder. b must be non-empty with a non-zero last entry,
// as it is divided by. For x**2 - 1 by x - 1, {-1, 0, 1} by {-1, 1}, k = 1 gives q[1] = 1 and
// turns r into {-1, 1, 0}; k = 0 gives q[0] = 1 and clears r. The quotient is {1, 1} and the
// remainder is empty.
std::pair<Poly, Poly> poly_divmod(const Poly& a, std::span<const Rational> b) {
    if (a.coeffs.size() < b.size()) return {with_gen(a, {}), a};
    const std::size_t m = b.size() - 1;
    const Rational& lc = b.back();
    std::vector<Rational> r = a.coeffs;
    std::vector<Rational> q(a.coeffs.size() - b.size() + 1);
    Rational t;
    for (std::size_t k = a.coeffs.size() - b.size() + 1; k-- > 0;) {
        q[k] = r[k + m] / lc;
        if (q[k] == 0) continue;
        // Running up to j = m cancels r[k + m] exactly, so trimming leaves a remainder of lower
        // degree than b.
        for (std::size_t j = 0; j <= m; ++j) {
            mpq_mul(t.get_mpq_t(), q[k].get_mpq_t(), b[j].get_mpq_t());
            r[k + j] -= t;
        }
    }
    return {with_gen(a, std::move(q)), with_gen(a, std::move(r))};
}

// The zero polynomial has no leading coefficient to divide by and is returned as it is.
Poly poly_monic(const Poly& p) {
    if (p.coeffs.empty()) return p;
    const Rational inv = 1 / p.coeffs.back();
    std::vector<Rational> c(p.coeffs.size());
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = p.coeffs[i] * inv;
    return with_gen(p, std::move(c));
}

// Euclid's algorithm: each remainder has a lower degree than the divisor, so the loop ends. The
// gcd with zero is the other operand made monic, and two zeros give zero. The monic form makes the
// answer unique, as a gcd is fixed only up to a constant factor.
Poly poly_gcd(const Poly& a, const Poly& b) {
    Poly x = a;
    Poly y = b;
    while (!y.coeffs.empty()) {
        Poly r = poly_divmod(x, y.coeffs).second;
        x = std::move(y);
        y = std::move(r);
    }
    return poly_monic(x);
}

// Index i takes coefficient i + 1 times i + 1: {5, 3, 4} becomes {3, 8}. Constants and zero give
// the empty list.
Poly poly_diff(const Poly& p) {
    if (p.coeffs.size() < 2) return with_gen(p, {});
    std::vector<Rational> c(p.coeffs.size() - 1);
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = p.coeffs[i + 1] * static_cast<unsigned long>(i + 1);
    return with_gen(p, std::move(c));
}

// The constant term stays 0: {6, 4} becomes {0, 6, 2}.
Poly poly_integrate(const Poly& p) {
    if (p.coeffs.empty()) return with_gen(p, {});
    std::vector<Rational> c(p.coeffs.size() + 1);
    for (std::size_t i = 0; i < p.coeffs.size(); ++i) c[i + 1] = p.coeffs[i] / static_cast<unsigned long>(i + 1);
    return with_gen(p, std::move(c));
}

namespace {

Poly poly_sub(const Poly& a, const Poly& b) { return poly_add(a, poly_neg(b).coeffs); }

}  // namespace

// Splits p into its leading coefficient and monic square-free factors, each paired with its
// multiplicity. A constant yields only the leading coefficient, and zero returns the list as
// constructed.
PolySqfList poly_sqf_list(const Poly& p) {
    PolySqfList out;
    if (p.coeffs.empty()) return out;
    out.lc = p.coeffs.back();
    if (p.coeffs.size() == 1) return out;
    // Yun's algorithm on the monic form.
    const Poly a0 = poly_monic(p);
    const Poly b = poly_diff(a0);
    // For 2*(x - 1)**2*(x + 2), g is x - 1, w is (x - 1)*(x + 2), y is 3*x + 3 and z is x + 2.
    // Round 1 finds x + 2 and leaves w = x - 1 and z = 0; round 2 finds x - 1 with multiplicity 2
    // and leaves w = 1, which ends the loop.
    Poly g = poly_gcd(a0, b);
    Poly w = poly_divmod(a0, g.coeffs).first;
    Poly y = poly_divmod(b, g.coeffs).first;
    Poly z = poly_sub(y, poly_diff(w));
    std::uint32_t i = 1;
    while (w.coeffs.size() >= 2) {
        // When z is zero the gcd is all of w, which is how the last factor comes out. w is not
        // zero here, so g is a valid divisor below.
        g = poly_gcd(w, z);
        // A constant gcd means that no factor has multiplicity i; the round is skipped, but i
        // still advances.
        if (g.coeffs.size() >= 2) out.factors.emplace_back(g, i);
        w = poly_divmod(w, g.coeffs).first;
        y = poly_divmod(z, g.coeffs).first;
        // Uses the w and y just updated, so the order of these three assignments matters.
        z = poly_sub(y, poly_diff(w));
        ++i;
    }
    return out;
}

// Dividing by the gcd with the derivative leaves each distinct factor once: x**2*(x + 1) becomes
// x*(x + 1). A non-zero constant becomes 1, and zero stays zero.
Poly poly_sqf_part(const Poly& p) {
    if (p.coeffs.size() < 2) return poly_monic(p);
    const Poly g = poly_gcd(p, poly_diff(p));
    return poly_monic(poly_divmod(p, g.coeffs).first);
}

PyValue poly_degree(const Poly& p) {
    // Must come first: a symbolic polynomial has an empty rational array and would otherwise
    // report the degree of zero, which is minus infinity as a float.
    if (p.has_symbolic()) return PyValue::from_int(static_cast<std::int64_t>(p.symbolic_coeffs.size()) - 1);
    if (p.coeffs.empty()) return PyValue::from_float(-std::numeric_limits<double>::infinity());
    return PyValue::from_int(static_cast<std::int64_t>(p.coeffs.size()) - 1);
}

PyResult poly_eval(const Poly& p, const PyValue& x) {
    // A Float argument always takes the floating-point path; other values that read as numbers are
    // evaluated exactly.
    if (!x.is(Kind::Float)) {
        if (auto e = value_as_expr(x); e && e->is_number())
            return expr_value(SymExpr::number(poly_eval_exact(p.coeffs, e->number())));
    }
    KZ_TRY(const double h, value_to_float(x));
    double acc = 0.0;
    // Horner's scheme from the highest power down: {1, 2, 3} at 2.0 goes 3, 8, 17.
    for (std::size_t i = p.coeffs.size(); i-- > 0;) {
        // A coefficient beyond the float range has no double value.
        double c = fraction_to_float(p.coeffs[i]);
        if (std::isinf(c)) c = std::numeric_limits<double>::quiet_NaN();
        acc = acc * h + c;
    }
    return PyValue::from_float(acc);
}

// Zero coefficients produce no term. The zero polynomial passes an empty list, so this relies on
// an empty sum being 0.
SymExpr poly_to_expr(const Poly& p) {
    std::vector<SymExpr> terms;
    for (std::size_t i = 0; i < p.coeffs.size(); ++i) {
        if (p.coeffs[i] == 0) continue;
        terms.push_back(
            make_mul({SymExpr::number(p.coeffs[i]), make_pow(p.gen, SymExpr::integer(static_cast<long>(i)))}));
    }
    return make_add(std::move(terms));
}

SymExpr poly_as_expr(const Poly& p) {
    if (!p.has_symbolic()) return poly_to_expr(p);
    std::vector<SymExpr> terms;
    terms.reserve(p.symbolic_coeffs.size());
    for (std::size_t i = 0; i < p.symbolic_coeffs.size(); ++i)
        terms.push_back(make_mul2(p.symbolic_coeffs[i], make_pow(p.gen, SymExpr::integer(static_cast<long>(i)))));
    return make_add(std::move(terms));
}

PyValue poly_value(Poly p) { return PyValue::from_payload(Kind::Poly, new PolyData(std::move(p))); }

// The reference points into the payload of v, so it must not outlive that payload, and v must be
// of kind Poly, as no check is made here.
const Poly& value_poly(const PyValue& v) { return v.payload_as<PolyData>().p; }

bool poly_value_eq(const PyValue& a, const PyValue& b) {
    // Values that share a payload are equal without comparing coefficients.
    if (a.payload() == b.payload()) return true;
    const Poly& x = value_poly(a);
    const Poly& y = value_poly(b);
    // Comparing the arrays directly is enough because both constructors trim and pick the same
    // array for the same input. The four-iterator form of std::equal also handles different
    // lengths.
    return x.gen_name() == y.gen_name() && x.coeffs == y.coeffs &&
           std::equal(x.symbolic_coeffs.begin(), x.symbolic_coeffs.end(), y.symbolic_coeffs.begin(),
                      y.symbolic_coeffs.end(), expr_eq);
}

bool poly_truthy(const PyValue& v) {
    const Poly& p = value_poly(v);
    return !p.coeffs.empty() || p.has_symbolic();
}

std::string poly_value_text(const PyValue& v) { return expr_to_text(poly_as_expr(value_poly(v))); }

std::string poly_value_repr(const PyValue& v) {
    return "Poly(" + poly_value_text(v) + ", " + std::string(value_poly(v).gen_name()) + ", domain='QQ')";
}

}  // namespace kz

// The one-line text of an expression in Python's operator syntax. Terms of a
// sum print by falling degree, products as a numerator over a denominator,
// and square roots and reciprocals by name.
#include <algorithm>
#include <numeric>

#include "build.h"
#include "kz/sym.h"

namespace kz {

namespace {

// Writes an expression tree as text by appending to one shared string. append_text picks a writer
// by kind, and the writers for sums, products and powers call it again for their parts. A part is
// written without knowing what surrounds it, so the enclosing writer adds the brackets that
// precedence calls for. Because everything lands in the same buffer, append_sum can look at what a
// term has just written and correct the sign before it.
void append_mpz(std::string& out, const __mpz_struct* v) {
    // GMP writes integers of any length; expression text has no digit limit.
    const std::size_t start = out.size();
    out.resize(start + mpz_sizeinbase(v, 10) + 2);
    mpz_get_str(out.data() + start, 10, v);
    out.resize(start + std::char_traits<char>::length(out.data() + start));
}

void append_integer(std::string& out, const BigInt& v) { append_mpz(out, v.get_mpz_t()); }

// |v|, read through a copy of GMP's header with a positive size (no copy of
// the digits).
void append_abs(std::string& out, const BigInt& v) {
    // GMP keeps the sign of an integer in the sign of _mp_size. The view borrows the digits of v,
    // so it must not be cleared, written to or kept longer than v.
    __mpz_struct view = *v.get_mpz_t();
    view._mp_size = view._mp_size < 0 ? -view._mp_size : view._mp_size;
    append_mpz(out, &view);
}

bool is_half(const Rational& r, int sign) {
    return mpz_cmp_ui(r.get_den_mpz_t(), 2) == 0 && mpz_cmp_si(r.get_num_mpz_t(), sign) == 0;
}

void append_number(std::string& out, const Rational& r) {
    append_integer(out, r.get_num());
    if (!is_integral(r)) {
        out += '/';
        append_integer(out, r.get_den());
    }
}

void append_text(std::string& out, const SymExpr& x);

void add_degree(const SymExpr& x, Rational& acc);

void append_sum(std::string& out, const SymExpr& x) {
    const auto terms = x.operands();
    if (terms.empty()) return;
    // The entries start at zero, which add_degree needs because it only adds to them.
    std::vector<Rational> degree(terms.size());
    for (std::size_t i = 0; i < terms.size(); ++i) add_degree(terms[i], degree[i]);
    std::vector<std::size_t> order(terms.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so terms that tie keep their operand order, except that a number goes after other
    // terms of degree 0. 3, x and x**2 print as x**2 + x + 3, while 2 and 1/x print as 2 + 1/x
    // because 1/x has degree -1.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (degree[a] != degree[b]) return degree[a] > degree[b];
        return !terms[a].is_number() && terms[b].is_number();
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i == 0) {
            append_text(out, terms[order[i]]);
            continue;
        }
        // " + " before the term, turned into " - " when the term's own
        // text begins with its sign.
        const std::size_t at = out.size();
        out += " + ";
        append_text(out, terms[order[i]]);
        // The term's text starts at at + 3, just past the separator. "x**2 + -3*x" gets '-' in
        // place of '+' and loses the second sign, giving "x**2 - 3*x".
        if (out.size() > at + 3 && out[at + 3] == '-') {
            out[at + 1] = '-';
            out.erase(at + 3, 1);
        }
    }
}

void append_factor(std::string& out, const SymExpr& f) {
    // Without brackets, 2 times x + 1 would read as 2*x + 1.
    if (f.is(SymKind::Add)) {
        out += '(';
        append_text(out, f);
        out += ')';
    } else {
        append_text(out, f);
    }
}

// A negative power goes below the fraction bar with the opposite exponent.
bool in_denominator(const SymExpr& f) {
    return f.is(SymKind::Pow) && f.exponent().is_number() && f.exponent().number() < 0;
}

void append_product(std::string& out, const SymExpr& m) {
    // The coefficient and the other factors, as split_coefficient gives
    // them, read in place.
    auto factors = m.operands();
    const Rational* c = &sym_one().number();
    // A coefficient is looked for in first place only, and the product must have at least one
    // operand.
    if (factors[0].is_number()) {
        c = &factors[0].number();
        factors = factors.subspan(1);
    }
    std::size_t numer = 0;
    std::vector<SymExpr> denom;
    for (const SymExpr& f : factors) {
        if (in_denominator(f)) {
            // Building the power through make_pow simplifies it: x**(-1) becomes plain x below the
            // bar, not x**1.
            denom.push_back(make_pow(f.base(), SymExpr::number(-f.exponent().number())));
        } else {
            ++numer;
        }
    }

    // The sign goes first, where append_sum looks for it.
    if (*c < 0) out += '-';
    bool first = true;
    // A 1 is left out when a factor follows it above the bar, but must be written when nothing
    // else stands there, as in 1/(x*y). With coefficient -1/2 and factors x and y**(-1) the text
    // is -x/(2*y).
    if (mpz_cmpabs_ui(c->get_num_mpz_t(), 1) != 0 || numer == 0) {
        append_abs(out, c->get_num());
        first = false;
    }
    for (const SymExpr& f : factors) {
        if (in_denominator(f)) continue;
        if (!first) out += '*';
        first = false;
        append_factor(out, f);
    }
    const bool den_number = c->get_den() != 1;
    const std::size_t den_parts = (den_number ? 1 : 0) + denom.size();
    if (den_parts == 0) return;
    // Two or more parts need brackets, since a/b*c reads as (a/b)*c.
    out += den_parts == 1 ? "/" : "/(";
    first = true;
    if (den_number) {
        append_integer(out, c->get_den());
        first = false;
    }
    for (const SymExpr& f : denom) {
        if (!first) out += '*';
        first = false;
        append_factor(out, f);
    }
    if (den_parts > 1) out += ')';
}

// In Python ** binds tighter than a leading minus, * and /, and groups from the right, so these
// bases would be misread bare: -2**x means -(2**x), and x**2**3 means x**(2**3).
bool wrap_base(const SymExpr& b) {
    switch (b.kind()) {
    case SymKind::Add:
    case SymKind::Mul:
    case SymKind::Pow: return true;
    case SymKind::Number: return b.number() < 0 || !is_integral(b.number());
    default: return false;
    }
}

void append_power(std::string& out, const SymExpr& p) {
    const SymExpr& b = p.base();
    const SymExpr& e = p.exponent();
    // Tested before the general form, so that an exponent of 1/2 or -1/2 is not written out; the
    // call's own brackets make wrap_base unnecessary here.
    if (e.is_number() && (is_half(e.number(), 1) || is_half(e.number(), -1))) {
        out += is_half(e.number(), 1) ? "sqrt(" : "1/sqrt(";
        append_text(out, b);
        out += ')';
        return;
    }
    const bool minus_one = e.is_number() && e.number() == -1;
    if (minus_one) out += "1/";
    if (wrap_base(b)) {
        out += '(';
        append_text(out, b);
        out += ')';
    } else {
        append_text(out, b);
    }
    if (minus_one) return;
    if (e.is_number()) {
        const Rational& n = e.number();
        // Only a non-negative integer can stand bare: x**3/2 would read as (x**3)/2, so the
        // fraction is written x**(3/2).
        if (is_integral(n) && n >= 0) {
            out += "**";
            append_integer(out, n.get_num());
        } else {
            out += "**(";
            append_number(out, n);
            out += ')';
        }
        return;
    }
    if (e.is(SymKind::Pi) || e.is(SymKind::E) || e.is(SymKind::Symbol)) {
        out += "**";
        append_text(out, e);
    } else {
        out += "**(";
        append_text(out, e);
        out += ')';
    }
}

void append_text(std::string& out, const SymExpr& x) {
    switch (x.kind()) {
    case SymKind::Number: append_number(out, x.number()); break;
    case SymKind::Pi: out += "pi"; break;
    case SymKind::E: out += "E"; break;
    case SymKind::Symbol: out += x.name(); break;
    case SymKind::Add: append_sum(out, x); break;
    case SymKind::Mul: append_product(out, x); break;
    case SymKind::Pow: append_power(out, x); break;
    case SymKind::Func:
        out += func_name(x.func());
        out += '(';
        append_text(out, x.arg());
        out += ')';
        break;
    case SymKind::ComplexInfinity: out += "zoo"; break;
    case SymKind::NaN: out += "nan"; break;
    }
}

// acc += the print degree of x: a symbol 1, a product the sum over its
// factors, a power of a symbol to a number that number, anything else 0.
void add_degree(const SymExpr& x, Rational& acc) {
    switch (x.kind()) {
    case SymKind::Symbol: acc += 1; break;
    case SymKind::Mul:
        for (const SymExpr& f : x.operands()) add_degree(f, acc);
        break;
    case SymKind::Pow:
        // Only powers of a bare symbol count, so (x + 1)**2 has degree 0. x**2*y has degree 3.
        if (x.base().is(SymKind::Symbol) && x.exponent().is_number()) acc += x.exponent().number();
        break;
    default: break;
    }
}

}  // namespace

// Uses the same measure by which append_sum orders its terms.
Rational print_degree(const SymExpr& x) {
    Rational d = 0;
    add_degree(x, d);
    return d;
}

std::vector<std::string> term_texts(std::span<const SymExpr> factors) {
    std::vector<std::string> out;
    out.reserve(factors.size());
    for (const SymExpr& f : factors) {
        std::string s;
        // A sum comes out in brackets, just as it would inside a product.
        append_factor(s, f);
        out.push_back(std::move(s));
    }
    return out;
}

std::string expr_to_text(const SymExpr& x) {
    std::string out;
    append_text(out, x);
    return out;
}

}  // namespace kz

// The one-line text of an expression in Python's operator syntax. Terms of a
// sum print by falling degree, products as a numerator over a denominator,
// and square roots and reciprocals by name.
#include <algorithm>
#include <numeric>

#include "kz/sym.h"
#include "kz/sym/build.h"

namespace kz {

namespace {

void append_integer(std::string& out, const BigInt& v) {
    // GMP writes integers of any length; expression text has no digit limit.
    const std::size_t start = out.size();
    out.resize(start + mpz_sizeinbase(v.get_mpz_t(), 10) + 2);
    mpz_get_str(out.data() + start, 10, v.get_mpz_t());
    out.resize(start + std::char_traits<char>::length(out.data() + start));
}

void append_number(std::string& out, const Rational& r) {
    append_integer(out, r.get_num());
    if (!is_integral(r)) {
        out += '/';
        append_integer(out, r.get_den());
    }
}

void append_text(std::string& out, const SymExpr& x);

void append_sum(std::string& out, const SymExpr& x) {
    const auto terms = x.operands();
    if (terms.empty()) return;
    std::vector<Rational> degree;
    degree.reserve(terms.size());
    for (const SymExpr& t : terms) degree.push_back(print_degree(t));
    std::vector<std::size_t> order(terms.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (degree[a] != degree[b]) return degree[a] > degree[b];
        return !terms[a].is_number() && terms[b].is_number();
    });
    std::string term;
    for (std::size_t i = 0; i < order.size(); ++i) {
        term.clear();
        append_text(term, terms[order[i]]);
        if (i == 0) {
            out += term;
        } else if (!term.empty() && term[0] == '-') {
            out += " - ";
            out.append(term, 1, std::string::npos);
        } else {
            out += " + ";
            out += term;
        }
    }
}

void append_factors(std::vector<std::string>& out, std::span<const SymExpr> factors) {
    for (const SymExpr& f : factors) {
        std::string s;
        if (f.is(SymKind::Add)) {
            s = "(";
            append_text(s, f);
            s += ")";
        } else {
            append_text(s, f);
        }
        out.push_back(std::move(s));
    }
}

void join(std::string& out, const std::vector<std::string>& parts, char sep) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out += parts[i];
    }
}

void append_product(std::string& out, const SymExpr& m) {
    const auto [c, rest] = split_coefficient(m);
    std::vector<SymExpr> numer;
    std::vector<SymExpr> denom;
    auto place = [&](const SymExpr& f) {
        if (f.is(SymKind::Pow) && f.exponent().is_number() && f.exponent().number() < 0) {
            denom.push_back(make_pow(f.base(), SymExpr::number(-f.exponent().number())));
        } else {
            numer.push_back(f);
        }
    };
    if (rest.is(SymKind::Mul)) {
        for (const SymExpr& f : rest.operands()) place(f);
    } else {
        place(rest);
    }

    std::vector<std::string> num_parts;
    const BigInt num_abs = abs(c.get_num());
    if (num_abs != 1 || numer.empty()) {
        std::string s;
        append_integer(s, num_abs);
        num_parts.push_back(std::move(s));
    }
    append_factors(num_parts, numer);
    std::vector<std::string> den_parts;
    if (c.get_den() != 1) {
        std::string s;
        append_integer(s, c.get_den());
        den_parts.push_back(std::move(s));
    }
    append_factors(den_parts, denom);

    if (c < 0) out += '-';
    join(out, num_parts, '*');
    if (den_parts.size() == 1) {
        out += '/';
        out += den_parts[0];
    } else if (den_parts.size() > 1) {
        out += "/(";
        join(out, den_parts, '*');
        out += ')';
    }
}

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
    std::string plain;
    append_text(plain, b);
    if (e.is_number()) {
        const Rational& n = e.number();
        if (n == Rational(1, 2)) {
            out += "sqrt(" + plain + ")";
            return;
        }
        if (n == Rational(-1, 2)) {
            out += "1/sqrt(" + plain + ")";
            return;
        }
    }
    const std::string based = wrap_base(b) ? "(" + plain + ")" : plain;
    if (e.is_number()) {
        const Rational& n = e.number();
        if (n == -1) {
            out += "1/" + based;
        } else if (is_integral(n) && n >= 0) {
            out += based + "**";
            append_integer(out, n.get_num());
        } else {
            out += based + "**(";
            append_number(out, n);
            out += ')';
        }
        return;
    }
    out += based;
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

}  // namespace

Rational print_degree(const SymExpr& x) {
    switch (x.kind()) {
    case SymKind::Symbol: return 1;
    case SymKind::Mul: {
        Rational d = 0;
        for (const SymExpr& f : x.operands()) d += print_degree(f);
        return d;
    }
    case SymKind::Pow:
        if (x.base().is(SymKind::Symbol) && x.exponent().is_number()) return x.exponent().number();
        return 0;
    default: return 0;
    }
}

std::vector<std::string> term_texts(std::span<const SymExpr> factors) {
    std::vector<std::string> out;
    out.reserve(factors.size());
    append_factors(out, factors);
    return out;
}

std::string expr_to_text(const SymExpr& x) {
    std::string out;
    append_text(out, x);
    return out;
}

}  // namespace kz

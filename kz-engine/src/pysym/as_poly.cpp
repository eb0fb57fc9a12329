// Values as expressions, variables and polynomials, and expressions read as
// polynomials in one variable.
#include <algorithm>

#include "kz/pysym.h"

namespace kz {

namespace {

// The table is indexed by the numeric value of the Kind, so its order has to follow the enum; a
// kind added in the middle needs its name at the same position. Two neighbouring kinds share the
// name "int".
const char* type_name(Kind k) {
    static const char* const names[] = {"NoneType", "bool",       "int",      "int",   "float", "complex",
                                        "Fraction", "str",        "list",     "tuple", "dict",  "set",
                                        "function", "re.Pattern", "re.Match", "Expr",  "Poly",  "mpf"};
    return names[static_cast<int>(k)];
}

// Walks the whole tree, including exponents and function arguments, and stops at the first match.
// Leaves other than symbols answer false.
bool contains_symbol(const SymExpr& e, std::string_view name) {
    switch (e.kind()) {
    case SymKind::Symbol: return e.name() == name;
    case SymKind::Add:
    case SymKind::Mul:
        for (const SymExpr& o : e.operands())
            if (contains_symbol(o, name)) return true;
        return false;
    case SymKind::Pow: return contains_symbol(e.base(), name) || contains_symbol(e.exponent(), name);
    case SymKind::Func: return contains_symbol(e.arg(), name);
    default: return false;
    }
}

// a + b*c, in exact arithmetic when all three are numbers.
SymExpr add_product(const SymExpr& a, const SymExpr& b, const SymExpr& c) {
    if (a.is_number() && b.is_number() && c.is_number()) {
        Rational r = b.number() * c.number();
        r += a.number();
        return SymExpr::number(std::move(r));
    }
    return make_add({a, make_mul({b, c})});
}

// a + b, in exact arithmetic when both are numbers.
SymExpr add_entries(const SymExpr& a, const SymExpr& b) {
    if (a.is_number() && b.is_number()) return SymExpr::number(Rational(a.number() + b.number()));
    return make_add({a, b});
}

}  // namespace

// Every Poly goes through poly_as_expr, with rational coefficients as well as symbolic ones; what
// value_as_expr cannot read becomes a type error that names the kind.
Result<SymExpr> value_to_expr(const PyValue& v) {
    // A polynomial with symbolic coefficients is the expression they make.
    if (v.is(Kind::Poly)) return poly_as_expr(value_poly(v));
    if (auto e = value_as_expr(v)) return std::move(*e);
    return type_error("cannot use " + std::string(type_name(v.kind())) + " as an expression");
}

// A string is taken as the name without any check of its text. An expression counts only when it
// is a bare symbol, so x passes and x + 1 is a type error.
Result<std::string> value_to_variable(const PyValue& v) {
    if (v.is(Kind::Str)) return v.str();
    if (v.is(Kind::Expr)) {
        const SymExpr e = value_expr(v);
        if (e.is(SymKind::Symbol)) return std::string(e.name());
    }
    return type_error("a variable is expected");
}

SymExpr expr_add2(SymExpr a, SymExpr b) { return make_add({std::move(a), std::move(b)}); }

SymExpr expr_sub(SymExpr a, SymExpr b) { return make_add({std::move(a), expr_neg(std::move(b))}); }

bool expr_has_symbol(const SymExpr& e, std::string_view name) { return contains_symbol(e, name); }

// Multiplies coefficient lists in which index k holds the coefficient of power k. Neither list may
// be empty, since the result has a.size() + b.size() - 1 entries; expr_to_sympoly keeps to this by
// returning at least one entry. For (1 + 2x)(3 + x), {1, 2} times {3, 1} gives {3, 1 + 6, 2} = {3,
// 7, 2}.
std::vector<SymExpr> sympoly_mul(std::span<const SymExpr> a, std::span<const SymExpr> b) {
    const auto is_num = [](const SymExpr& e) { return e.is_number(); };
    if (std::all_of(a.begin(), a.end(), is_num) && std::all_of(b.begin(), b.end(), is_num)) {
        // Numbers only: the same sums of products, in exact arithmetic.
        std::vector<Rational> c(a.size() + b.size() - 1);
        // One scratch number serves all the products, so the inner loop does not construct a new
        // rational for each.
        Rational t;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].number() == 0) continue;
            for (std::size_t j = 0; j < b.size(); ++j) {
                mpq_mul(t.get_mpq_t(), a[i].number().get_mpq_t(), b[j].number().get_mpq_t());
                c[i + j] += t;
            }
        }
        std::vector<SymExpr> out;
        out.reserve(c.size());
        for (Rational& v : c) out.push_back(SymExpr::number(std::move(v)));
        return out;
    }
    // At least one coefficient is symbolic here. add_product still computes exactly wherever its
    // three inputs happen to be numbers.
    std::vector<SymExpr> out(a.size() + b.size() - 1, SymExpr::integer(0));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) out[i + j] = add_product(out[i + j], a[i], b[j]);
    return out;
}

// Returns the coefficients by rising power, or nullopt when v stands where no polynomial allows
// it. With v = x, a*x + 3 gives {3, a}. Trailing zeros stay: (x + 1)**2 - x**2 adds {1, 2, 1} and
// {0, 0, -1} to {1, 2, 0}, so the length is only an upper bound for the degree plus one.
std::optional<std::vector<SymExpr>> expr_to_sympoly(const SymExpr& e, std::string_view v) {
    // Anything free of v is a single constant coefficient, even sin(a) or a**b. The cases below
    // can therefore rely on v occurring somewhere in e.
    if (!contains_symbol(e, v)) return std::vector<SymExpr>{e};
    switch (e.kind()) {
    // This symbol can only be v, as the others have returned above; it reads as 0 + 1*v.
    case SymKind::Symbol: return std::vector<SymExpr>{SymExpr::integer(0), SymExpr::integer(1)};
    case SymKind::Add: {
        std::vector<SymExpr> acc{SymExpr::integer(0)};
        for (const SymExpr& t : e.operands()) {
            auto l = expr_to_sympoly(t, v);
            if (!l) return std::nullopt;
            // Pads the shorter sum with zeros so that the additions below stay in range.
            if (l->size() > acc.size()) acc.resize(l->size(), SymExpr::integer(0));
            for (std::size_t k = 0; k < l->size(); ++k) acc[k] = add_entries(acc[k], (*l)[k]);
        }
        return acc;
    }
    case SymKind::Mul: {
        std::vector<SymExpr> acc{SymExpr::integer(1)};
        for (const SymExpr& f : e.operands()) {
            auto l = expr_to_sympoly(f, v);
            if (!l) return std::nullopt;
            acc = sympoly_mul(acc, *l);
        }
        return acc;
    }
    case SymKind::Pow: {
        const SymExpr& n = e.exponent();
        // Refuses x**-1, x**(1/2) and x**n alike. The bound of 512 limits the work and also
        // ensures that the numerator fits the long used as the loop counter.
        if (!n.is_number() || n.number().get_den() != 1 || n.number() < 0 || n.number() > 512) return std::nullopt;
        auto b = expr_to_sympoly(e.base(), v);
        if (!b) return std::nullopt;
        std::vector<SymExpr> acc{SymExpr::integer(1)};
        // An exponent of 0 leaves the list {1}.
        for (long k = n.number().get_num().get_si(); k > 0; --k) acc = sympoly_mul(acc, *b);
        return acc;
    }
    default: return std::nullopt;
    }
}

// The two refusals are distinct: in x, sin(x) is NotPolynomial, while a*x reads as a polynomial
// but has the coefficient a, which is NotRational. Trailing zeros left by expr_to_sympoly are
// removed in poly_new.
Result<Poly, PolyRefusal> poly_from_expr(const SymExpr& e, std::string_view gen) {
    auto l = expr_to_sympoly(e, gen);
    if (!l) return PolyRefusal::NotPolynomial;
    std::vector<Rational> coeffs;
    coeffs.reserve(l->size());
    for (const SymExpr& c : *l) {
        if (!c.is_number()) return PolyRefusal::NotRational;
        coeffs.push_back(c.number());
    }
    return poly_new(gen, std::move(coeffs));
}

std::optional<Poly> value_to_poly(const PyValue& v, std::string_view gen) {
    if (v.is(Kind::Poly)) {
        const Poly& p = value_poly(v);
        // A symbolic polynomial keeps its rational array empty, so passing it on would make the
        // rational arithmetic treat it as zero.
        if (p.has_symbolic()) return std::nullopt;
        return p;
    }
    auto e = value_as_expr(v);
    // Failure is an empty result and not an error, which lets poly_binop fall back to expression
    // arithmetic.
    if (!e) return std::nullopt;
    auto p = poly_from_expr(*e, gen);
    if (!p.ok()) return std::nullopt;
    return std::move(p).value();
}

}  // namespace kz

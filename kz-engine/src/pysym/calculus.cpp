// Expansion of products and integer powers over sums, substitution of
// symbols, containment, and the integration of polynomials and of constant
// multiples of exp, sin and cos of a linear argument.
#include <utility>

#include "kz/pysym.h"

namespace kz {

namespace {

// Recognises only the literal number zero; an expression that merely equals zero in value is not
// detected.
bool is_zero(const SymExpr& x) { return x.is_number() && x.number() == 0; }

// A value that is not a sum is returned as one term, including the number 0.
std::vector<SymExpr> terms_of(const SymExpr& x) {
    if (x.is(SymKind::Add)) return {x.operands().begin(), x.operands().end()};
    return {x};
}

// The figure in the message is written out separately from kMaxExpansionTerms, so the two have to
// be changed together.
ErrorKind expansion_limit_error() { return unsupported_error("an expansion beyond 100000 terms"); }

ErrorKind non_polynomial_error() { return unsupported_error("integrate of a non-polynomial"); }

// The antiderivative of c * f with f = exp(g), E**g, sin(g) or cos(g) and g
// linear in v with a non-zero slope.
Result<SymExpr> elementary_antiderivative(const SymExpr& term, std::string_view v) {
    std::vector<SymExpr> constants;
    const SymExpr* with_v = nullptr;
    // Sorts the factors of the term: those free of v are collected, and the first one that
    // contains v is remembered by address. A second one makes it return false, so x*exp(x) is
    // refused.
    const auto visit = [&](const SymExpr& f) -> bool {
        if (!expr_has_symbol(f, v)) {
            constants.push_back(f);
            return true;
        }
        if (with_v) return false;
        with_v = &f;
        return true;
    };
    if (term.is(SymKind::Mul)) {
        for (const SymExpr& f : term.operands())
            if (!visit(f)) return non_polynomial_error();
    } else if (!visit(term)) {
        return non_polynomial_error();
    }
    if (!with_v) return non_polynomial_error();
    const SymExpr& f = *with_v;
    enum class Shape { Exp, Sin, Cos } shape;
    SymExpr g;
    if (f.is(SymKind::Func) && f.func() == FuncKind::Exp) {
        shape = Shape::Exp;
        g = f.arg();
    } else if (f.is(SymKind::Pow) && f.base().is(SymKind::E)) {
        // E**g is the same function as exp(g), and its primitive is built as exp(g) too.
        shape = Shape::Exp;
        g = f.exponent();
    } else if (f.is(SymKind::Func) && f.func() == FuncKind::Sin) {
        shape = Shape::Sin;
        g = f.arg();
    } else if (f.is(SymKind::Func) && f.func() == FuncKind::Cos) {
        shape = Shape::Cos;
        g = f.arg();
    } else {
        return non_polynomial_error();
    }
    // Expansion lets like powers cancel before the length is tested. The argument (x + 1)**2 -
    // x**2 would read as {1, 2, 0}, but its expanded form 2*x + 1 reads as {1, 2}.
    KZ_TRY(SymExpr expanded, expr_expand(g));
    auto line = expr_to_sympoly(expanded, v);
    // Exactly two coefficients mean a linear argument. The slope may be symbolic: exp(a*x) passes
    // with slope a, which then becomes the divisor.
    if (!line || line->size() != 2 || is_zero((*line)[1])) return non_polynomial_error();
    // Built from the unexpanded g, so the argument keeps the form it had in the integrand.
    SymExpr primitive = shape == Shape::Sin   ? expr_neg(apply_function(FuncKind::Cos, g))
                        : shape == Shape::Cos ? apply_function(FuncKind::Sin, g)
                                              : apply_function(FuncKind::Exp, g);
    // Divides by the slope to undo the chain rule: 3*cos(2*x + 1) has the constant 3 and slope 2
    // and gives 3*sin(2*x + 1)/2. For a bare exp(x) the constants are empty, so this relies on an
    // empty product being 1.
    return expr_div(make_mul2(make_mul(std::move(constants)), std::move(primitive)), (*line)[1]);
}

}  // namespace

// Multiplies each term of a by each term of b without expanding the terms themselves, so callers
// pass operands that are already expanded.
Result<SymExpr> expr_distribute(const SymExpr& a, const SymExpr& b) {
    const std::vector<SymExpr> p = terms_of(a);
    const std::vector<SymExpr> q = terms_of(b);
    // Tested before anything is reserved or multiplied, and on the raw number of products, before
    // make_add can merge like terms.
    if (p.size() * q.size() > kMaxExpansionTerms) return expansion_limit_error();
    std::vector<SymExpr> products;
    products.reserve(p.size() * q.size());
    for (const SymExpr& s : p)
        for (const SymExpr& t : q) products.push_back(make_mul2(s, t));
    return make_add(std::move(products));
}

// Works from the leaves upwards: operands are expanded first, then multiplied out. An error from
// any depth ends the whole expansion.
Result<SymExpr> expr_expand(const SymExpr& e) {
    switch (e.kind()) {
    case SymKind::Add: {
        std::vector<SymExpr> terms;
        terms.reserve(e.operands().size());
        for (const SymExpr& t : e.operands()) {
            KZ_TRY(SymExpr x, expr_expand(t));
            terms.push_back(std::move(x));
        }
        return make_add(std::move(terms));
    }
    case SymKind::Mul: {
        SymExpr acc = SymExpr::integer(1);
        for (const SymExpr& f : e.operands()) {
            KZ_TRY(SymExpr x, expr_expand(f));
            // Multiplying in one factor at a time lets like terms merge between steps, which keeps
            // the next product smaller.
            KZ_TRY(acc, expr_distribute(acc, x));
        }
        return acc;
    }
    case SymKind::Pow: {
        KZ_TRY(SymExpr b, expr_expand(e.base()));
        const SymExpr& x = e.exponent();
        // Only sums raised to an integer from 1 to 64 are multiplied out. (x + 1)**65 stays a
        // power with an expanded base, which expr_to_sympoly can still read, since its own bound
        // is higher.
        if (b.is(SymKind::Add) && x.is_number() && x.number().get_den() == 1 && x.number() > 0 && x.number() <= 64) {
            SymExpr acc = SymExpr::integer(1);
            for (long n = x.number().get_num().get_si(); n > 0; --n) {
                KZ_TRY(acc, expr_distribute(acc, b));
            }
            return acc;
        }
        return make_pow(std::move(b), x);
    }
    case SymKind::Func: {
        KZ_TRY(SymExpr a, expr_expand(e.arg()));
        return apply_function(e.func(), std::move(a));
    }
    default: return e;
    }
}

// Substitutes all pairs at once, since a replacement is not searched again: with x to y and y to
// x, x + 2*y becomes y + 2*x. If a name is listed twice, the first pair wins. Nodes are rebuilt
// through the make functions, so numbers put in for symbols can combine.
SymExpr expr_subs(const SymExpr& e, std::span<const std::pair<std::string, SymExpr>> pairs) {
    switch (e.kind()) {
    case SymKind::Symbol:
        for (const auto& [name, replacement] : pairs)
            if (name == e.name()) return replacement;
        return e;
    case SymKind::Add:
    case SymKind::Mul: {
        std::vector<SymExpr> ops;
        ops.reserve(e.operands().size());
        for (const SymExpr& o : e.operands()) ops.push_back(expr_subs(o, pairs));
        return e.is(SymKind::Add) ? make_add(std::move(ops)) : make_mul(std::move(ops));
    }
    case SymKind::Pow: return make_pow(expr_subs(e.base(), pairs), expr_subs(e.exponent(), pairs));
    case SymKind::Func: return apply_function(e.func(), expr_subs(e.arg(), pairs));
    default: return e;
    }
}

// Looks for t as a complete subexpression. Part of a sum or product does not count: a + b is not
// found in a + b + c, because the operands are compared one by one.
bool expr_has(const SymExpr& e, const SymExpr& t) {
    if (expr_eq(e, t)) return true;
    switch (e.kind()) {
    case SymKind::Pow: return expr_has(e.base(), t) || expr_has(e.exponent(), t);
    case SymKind::Func: return expr_has(e.arg(), t);
    case SymKind::Add:
    case SymKind::Mul:
        for (const SymExpr& o : e.operands())
            if (expr_has(o, t)) return true;
        return false;
    default: return false;
    }
}

// Maps coefficient k to power k + 1 divided by k + 1, so {3, 4} gives 3*v + 2*v**2, without a
// constant of integration. The coefficients must be free of v, which holds for the lists
// expr_to_sympoly returns.
SymExpr integrate_coeffs(std::span<const SymExpr> coeffs, std::string_view v) {
    const SymExpr var = SymExpr::symbol(v);
    std::vector<SymExpr> terms;
    terms.reserve(coeffs.size());
    for (std::size_t k = 0; k < coeffs.size(); ++k) {
        const long next = static_cast<long>(k) + 1;
        terms.push_back(
            make_mul2(make_mul2(coeffs[k], SymExpr::number(Rational(1, next))), make_pow(var, SymExpr::integer(next))));
    }
    return make_add(std::move(terms));
}

// Tries the whole expression as a polynomial first and goes term by term only when that fails. For
// x + 2*exp(3*x), x goes to the pool, the other term becomes 2*exp(3*x)/3, and the pool then adds
// x**2/2.
Result<SymExpr> antiderivative(const SymExpr& e, std::string_view v) {
    KZ_TRY(const SymExpr expanded, expr_expand(e));
    if (auto l = expr_to_sympoly(expanded, v)) return integrate_coeffs(*l, v);
    std::vector<SymExpr> parts;
    std::vector<SymExpr> pool;
    for (const SymExpr& term : terms_of(expanded)) {
        if (expr_to_sympoly(term, v)) {
            pool.push_back(term);
            continue;
        }
        // A single term with no known primitive fails the whole integral; no partial result is
        // returned.
        KZ_TRY(SymExpr f, elementary_antiderivative(term, v));
        parts.push_back(std::move(f));
    }
    if (!pool.empty()) {
        auto l = expr_to_sympoly(make_add(std::move(pool)), v);
        if (!l) return non_polynomial_error();
        parts.push_back(integrate_coeffs(*l, v));
    }
    return make_add(std::move(parts));
}

// Integrates once per argument, from left to right, each time on the previous result. An inner
// bound may thus use a later variable: x*y with (y, 0, x) and then (x, 0, 1) gives x**3/2 and then
// 1/8. A tuple of another length is treated as a variable and ends in a type error.
PyResult expr_integrate(const SymExpr& e, std::span<const PyValue> args) {
    if (args.empty()) return unsupported_error("integrate without a variable");
    SymExpr acc = e;
    for (const PyValue& a : args) {
        if (a.is(Kind::Tuple) && a.items().size() == 3) {
            KZ_TRY(const std::string v, value_to_variable(a.items()[0]));
            KZ_TRY(SymExpr lo, value_to_expr(a.items()[1]));
            KZ_TRY(SymExpr hi, value_to_expr(a.items()[2]));
            KZ_TRY(const SymExpr f, antiderivative(acc, v));
            const std::pair<std::string, SymExpr> at_hi[] = {{v, std::move(hi)}};
            const std::pair<std::string, SymExpr> at_lo[] = {{v, std::move(lo)}};
            // The value at the upper bound minus the value at the lower one. Both substitutions
            // start from the same f, and the bounds themselves are not substituted into.
            acc = make_add({expr_subs(f, at_hi), expr_neg(expr_subs(f, at_lo))});
        } else {
            KZ_TRY(const std::string v, value_to_variable(a));
            KZ_TRY(acc, antiderivative(acc, v));
        }
    }
    KZ_TRY(SymExpr out, expr_expand(acc));
    return expr_result(std::move(out));
}

}  // namespace kz

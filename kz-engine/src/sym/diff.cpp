// The derivative of an expression with respect to one named symbol, by the
// sum, product, power and chain rules; and the test for undefined parts.
#include <cstdint>
#include <initializer_list>
#include <span>

#include "build.h"
#include "kz/sym.h"

namespace kz {

namespace {

bool is_zero(const SymExpr& x) { return x.is_number() && x.number() == 0; }

SymExpr num(long n) { return SymExpr::integer(n); }
SymExpr rational(long p, long q) { return SymExpr::number(Rational(p, q)); }

SymExpr one_plus(SymExpr y) { return make_add({sym_one(), std::move(y)}); }
SymExpr one_minus(SymExpr y) { return make_add({sym_one(), expr_neg(std::move(y))}); }
SymExpr square(SymExpr y) { return make_pow(std::move(y), num(2)); }

// The derivative of k at a.
SymExpr func_derivative(FuncKind k, const SymExpr& a) {
    const auto f = [&a](FuncKind g) { return apply_function(g, a); };
    switch (k) {
    case FuncKind::Sin: return f(FuncKind::Cos);
    case FuncKind::Cos: return expr_neg(f(FuncKind::Sin));
    case FuncKind::Tan: return one_plus(square(f(FuncKind::Tan)));
    case FuncKind::Sec: return make_mul2(f(FuncKind::Sec), f(FuncKind::Tan));
    case FuncKind::Csc: return expr_neg(make_mul2(f(FuncKind::Cot), f(FuncKind::Csc)));
    case FuncKind::Cot: return expr_neg(one_plus(square(f(FuncKind::Cot))));
    case FuncKind::Asin: return make_pow(one_minus(square(a)), rational(-1, 2));
    case FuncKind::Acos: return expr_neg(make_pow(one_minus(square(a)), rational(-1, 2)));
    case FuncKind::Atan: return make_pow(one_plus(square(a)), sym_minus_one());
    case FuncKind::Sinh: return f(FuncKind::Cosh);
    case FuncKind::Cosh: return f(FuncKind::Sinh);
    case FuncKind::Tanh: return one_minus(square(f(FuncKind::Tanh)));
    case FuncKind::Exp: return f(FuncKind::Exp);
    case FuncKind::Log: return make_pow(a, sym_minus_one());
    case FuncKind::Abs: return make_mul2(a, make_pow(f(FuncKind::Abs), sym_minus_one()));
    }
    return SymExpr::nan();
}

// The work of the constructors that combine derivatives into a sum or a
// product: the operands they group and sort (a sum or product among them is
// flattened into its own), each weighed by its depth, which bounds how far
// one comparison between them descends. Without it a derivative of a deeply
// nested expression (a product of as many factors as levels, each compared
// to the others) would do cubic work uncharged.
Status charge_combining(std::initializer_list<const SymExpr*> operands) {
    std::uint64_t units = 1;
    for (const SymExpr* o : operands) {
        if (o->is(SymKind::Add) || o->is(SymKind::Mul)) {
            for (const SymExpr& inner : o->operands()) units += expr_depth(inner);
        } else {
            units += expr_depth(*o);
        }
    }
    return WorkBudget::charge(units);
}

Status charge_combining(std::span<const SymExpr> operands) {
    std::uint64_t units = 1;
    for (const SymExpr& o : operands) units += expr_depth(o);
    return WorkBudget::charge(units);
}

}  // namespace

Result<SymExpr> sym_diff(const SymExpr& e, std::string_view v) {
    switch (e.kind()) {
    case SymKind::Number:
    case SymKind::Pi:
    case SymKind::E: return sym_zero();
    case SymKind::Symbol: return e.name() == v ? sym_one() : sym_zero();
    case SymKind::Add: {
        std::vector<SymExpr> terms;
        terms.reserve(e.operands().size());
        for (const SymExpr& t : e.operands()) {
            KZ_TRY(SymExpr dt, sym_diff(t, v));
            terms.push_back(std::move(dt));
        }
        KZ_CHECK(charge_combining(terms));
        return make_add(std::move(terms));
    }
    case SymKind::Mul: {
        const auto factors = e.operands();
        std::vector<SymExpr> terms;
        for (std::size_t j = 0; j < factors.size(); ++j) {
            KZ_TRY(SymExpr d, sym_diff(factors[j], v));
            if (is_zero(d)) continue;
            std::vector<SymExpr> parts;
            parts.reserve(factors.size());
            for (std::size_t i = 0; i < factors.size(); ++i)
                if (i != j) parts.push_back(factors[i]);
            parts.push_back(std::move(d));
            KZ_CHECK(charge_combining(parts));
            terms.push_back(make_mul(std::move(parts)));
        }
        KZ_CHECK(charge_combining(terms));
        return make_add(std::move(terms));
    }
    case SymKind::Pow: {
        const SymExpr& b = e.base();
        const SymExpr& x = e.exponent();
        KZ_TRY(SymExpr db, sym_diff(b, v));
        KZ_TRY(SymExpr dx, sym_diff(x, v));
        KZ_CHECK(charge_combining({&b, &x, &db, &dx}));
        if (is_zero(dx)) return make_mul({x, make_pow(b, make_add({x, sym_minus_one()})), std::move(db)});
        SymExpr rate = make_add(
            {make_mul({std::move(dx), apply_function(FuncKind::Log, b)}), expr_div(make_mul({x, std::move(db)}), b)});
        return make_mul({e, std::move(rate)});
    }
    case SymKind::Func: {
        KZ_TRY(SymExpr da, sym_diff(e.arg(), v));
        if (is_zero(da)) return sym_zero();
        SymExpr outer = func_derivative(e.func(), e.arg());
        KZ_CHECK(charge_combining({&outer, &da}));
        return make_mul({std::move(outer), std::move(da)});
    }
    case SymKind::ComplexInfinity:
    case SymKind::NaN: return SymExpr::nan();
    }
    return SymExpr::nan();
}

bool expr_has_undefined(const SymExpr& e) {
    switch (e.kind()) {
    case SymKind::ComplexInfinity:
    case SymKind::NaN: return true;
    case SymKind::Add:
    case SymKind::Mul:
        for (const SymExpr& o : e.operands())
            if (expr_has_undefined(o)) return true;
        return false;
    case SymKind::Pow: return expr_has_undefined(e.base()) || expr_has_undefined(e.exponent());
    case SymKind::Func: return expr_has_undefined(e.arg());
    default: return false;
    }
}

}  // namespace kz

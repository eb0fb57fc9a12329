// Canonical applications of the elementary functions: exact values at
// multiples of pi/6 and pi/4 and at a few numbers, inverse pairs of exp and
// log, absolute values, and the odd and even symmetries.
#include "build.h"
#include "kz/sym.h"

namespace kz {

// Turns a function kind and an argument into a simplified expression, or into a plain function
// node when no rule applies. apply_function settles infinity and NaN first, then tries exact
// values, then symmetry. The trigonometric values all come from one small sine table, reached by
// reading the argument as a rational multiple of pi. The symmetry step calls apply_function again
// on the negated argument, so it relies on negate_if_negative never sending an argument back and
// forth between its two signs.
std::optional<Rational> pi_coefficient(const SymExpr& x) {
    if (x.is(SymKind::Pi)) return Rational(1);
    // Only a bare product of a number and pi, in that order, qualifies; 2*pi*x has three operands
    // and gives nothing.
    if (x.is(SymKind::Mul) && x.operands().size() == 2 && x.operands()[0].is_number() &&
        x.operands()[1].is(SymKind::Pi))
        return x.operands()[0].number();
    // Zero counts as 0*pi, which lets sin(0) and cos(0) go through the same table as the other
    // angles.
    if (x.is_number() && x.number() == 0) return Rational(0);
    return std::nullopt;
}

namespace {

// sqrt(n) / 2, for the sines of pi/4 (n = 2) and pi/3 (n = 3).
SymExpr half_root(long n) {
    return make_mul2(make_pow(SymExpr::integer(n), sym_half()), make_pow(SymExpr::integer(2), sym_minus_one()));
}

}  // namespace

std::optional<SymExpr> sin_pi_exact(const Rational& k) {
    // r = k modulo 2 in [0, 2).
    BigInt q;
    const Rational half_k = k / 2;
    // Floor division rounds towards minus infinity, so r is not negative even for a negative k.
    // For k = -1/6, q is -1 and r is 11/6; the folds below take it to 5/6 with sign -1, then to
    // 1/6, and the result is -1/2.
    mpz_fdiv_q(q.get_mpz_t(), half_k.get_num_mpz_t(), half_k.get_den_mpz_t());
    Rational r = k - Rational(q) * 2;
    long sign = 1;
    // sin(pi + t) = -sin(t) folds the lower half turn onto the upper one.
    if (r >= 1) {
        r -= 1;
        sign = -1;
    }
    // sin(pi - t) = sin(t) leaves r in [0, 1/2], so five table entries cover the whole circle.
    if (r > Rational(1, 2)) r = 1 - r;
    SymExpr value;
    if (r == 0) {
        value = sym_zero();
    } else if (r == Rational(1, 6)) {
        value = sym_half();
    } else if (r == Rational(1, 4)) {
        value = half_root(2);
    } else if (r == Rational(1, 3)) {
        value = half_root(3);
    } else if (r == Rational(1, 2)) {
        value = sym_one();
    } else {
        return std::nullopt;
    }
    return make_mul2(SymExpr::integer(sign), std::move(value));
}

bool looks_negative(const SymExpr& x) {
    if (split_coefficient(x).first < 0) return true;
    // In a sum the first operand that is not a number decides, and a constant term has no say.
    if (x.is(SymKind::Add))
        for (const SymExpr& t : x.operands())
            if (!t.is_number()) return split_coefficient(t).first < 0;
    return false;
}

std::optional<SymExpr> negate_if_negative(const SymExpr& x) {
    if (!looks_negative(x)) return std::nullopt;
    SymExpr n = expr_neg(x);
    // A sum and its negation can both look negative. Then only the one that sym_cmp puts first is
    // kept; without this tie-break by_symmetry and apply_function would call each other forever.
    if (looks_negative(n) && sym_cmp(n, x) > 0) return std::nullopt;
    return n;
}

namespace {

bool is_number_value(const SymExpr& x, long n) { return x.is_number() && x.number() == n; }

SymExpr pi_times(long num, long den) {
    Rational c(num, den);
    c.canonicalize();
    return make_mul2(SymExpr::number(std::move(c)), SymExpr::pi());
}

// Depends on the order of the enum: the trigonometric kinds must come first and end with Cot.
bool is_trig(FuncKind k) { return k <= FuncKind::Cot; }

// f(-x) = f(x) for an even f, -f(x) for an odd one, when the argument looks
// negative.
std::optional<SymExpr> by_symmetry(FuncKind kind, const SymExpr& arg, bool odd) {
    auto n = negate_if_negative(arg);
    if (!n) return std::nullopt;
    // Going back through apply_function gives the negated argument its own chance at the other
    // rules.
    SymExpr r = apply_function(kind, std::move(*n));
    if (odd) return expr_neg(std::move(r));
    return r;
}

std::optional<SymExpr> trig_exact(FuncKind kind, const SymExpr& arg) {
    const auto k = pi_coefficient(arg);
    if (!k) return std::nullopt;
    auto s = sin_pi_exact(*k);
    // cos(k*pi) = sin((k + 1/2)*pi), so one table serves both. For k = 1/3 the sine is sqrt(3)/2,
    // the cosine is looked up at 5/6 and is 1/2, and their quotient gives the tangent sqrt(3).
    auto c = sin_pi_exact(*k + Rational(1, 2));
    if (!s || !c) return std::nullopt;
    const bool s_zero = is_number_value(*s, 0);
    const bool c_zero = is_number_value(*c, 0);
    switch (kind) {
    case FuncKind::Sin: return std::move(*s);
    case FuncKind::Cos: return std::move(*c);
    // The zero test must come before the division: a pole gives complex infinity, not a quotient
    // by zero.
    case FuncKind::Tan: return c_zero ? SymExpr::complex_infinity() : expr_div(std::move(*s), std::move(*c));
    case FuncKind::Sec: return c_zero ? SymExpr::complex_infinity() : expr_div(sym_one(), std::move(*c));
    case FuncKind::Csc: return s_zero ? SymExpr::complex_infinity() : expr_div(sym_one(), std::move(*s));
    case FuncKind::Cot: return s_zero ? SymExpr::complex_infinity() : expr_div(std::move(*c), std::move(*s));
    default: return std::nullopt;
    }
}

std::optional<SymExpr> exact_value(FuncKind kind, const SymExpr& a) {
    switch (kind) {
    case FuncKind::Asin:
        if (is_number_value(a, 0)) return sym_zero();
        if (is_number_value(a, 1)) return pi_times(1, 2);
        if (is_number_value(a, -1)) return expr_neg(pi_times(1, 2));
        return std::nullopt;
    case FuncKind::Acos:
        if (is_number_value(a, 0)) return pi_times(1, 2);
        if (is_number_value(a, 1)) return sym_zero();
        // Acos is neither odd nor even, so no symmetry rule can derive this value from the one at
        // 1.
        if (is_number_value(a, -1)) return SymExpr::pi();
        return std::nullopt;
    case FuncKind::Atan:
        if (is_number_value(a, 0)) return sym_zero();
        if (is_number_value(a, 1)) return pi_times(1, 4);
        if (is_number_value(a, -1)) return expr_neg(pi_times(1, 4));
        return std::nullopt;
    case FuncKind::Sinh:
    case FuncKind::Tanh:
        if (is_number_value(a, 0)) return sym_zero();
        return std::nullopt;
    case FuncKind::Cosh:
        if (is_number_value(a, 0)) return sym_one();
        return std::nullopt;
    case FuncKind::Exp:
        if (is_number_value(a, 0)) return sym_one();
        if (is_number_value(a, 1)) return SymExpr::e();
        if (a.is(SymKind::Func) && a.func() == FuncKind::Log) return a.arg();
        return std::nullopt;
    case FuncKind::Log:
        if (is_number_value(a, 1)) return sym_zero();
        if (is_number_value(a, 0)) return SymExpr::complex_infinity();
        if (a.is(SymKind::E)) return sym_one();
        if (a.is(SymKind::Func) && a.func() == FuncKind::Exp) return a.arg();
        return std::nullopt;
    default: return std::nullopt;
    }
}

}  // namespace

SymExpr apply_function(FuncKind kind, SymExpr argument) {
    // Also depends on the order of the enum: kinds before Log give NaN at complex infinity, while
    // Log and the kinds after it return the infinity itself.
    if (argument.is(SymKind::ComplexInfinity)) return kind < FuncKind::Log ? SymExpr::nan() : argument;
    if (argument.is(SymKind::NaN)) return argument;

    if (is_trig(kind)) {
        if (auto v = trig_exact(kind, argument)) return std::move(*v);
        const bool odd = kind != FuncKind::Cos && kind != FuncKind::Sec;
        if (auto v = by_symmetry(kind, argument, odd)) return std::move(*v);
        return SymBuild::func_node(kind, std::move(argument));
    }
    if (kind == FuncKind::Abs) {
        if (argument.is_number()) return SymExpr::number(abs(argument.number()));
        if (auto v = by_symmetry(kind, argument, false)) return std::move(*v);
        if (argument.is(SymKind::Pow) && argument.exponent().is_number()) {
            const Rational& e = argument.exponent().number();
            // The parity of the numerator means something only for an integral exponent; 2/3 has
            // an even numerator too. An even power of a real base is not negative, so the absolute
            // value adds nothing.
            if (is_integral(e) && mpz_even_p(e.get_num_mpz_t())) return argument;
        }
        if (argument.is(SymKind::Func) && argument.func() == FuncKind::Abs) return argument;
        return SymBuild::func_node(kind, std::move(argument));
    }
    if (auto v = exact_value(kind, argument)) return std::move(*v);
    switch (kind) {
    case FuncKind::Asin:
    case FuncKind::Atan:
    case FuncKind::Sinh:
    case FuncKind::Tanh:
        if (auto v = by_symmetry(kind, argument, true)) return std::move(*v);
        break;
    case FuncKind::Cosh:
        if (auto v = by_symmetry(kind, argument, false)) return std::move(*v);
        break;
    // The remaining kinds, such as Acos, Exp and Log, have no symmetry to use and keep their
    // argument as it is.
    default: break;
    }
    return SymBuild::func_node(kind, std::move(argument));
}

}  // namespace kz

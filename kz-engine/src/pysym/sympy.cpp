// The sympy module's functions and the methods of Expr and Poly values.
#include <cmath>
#include <cstdint>
#include <limits>

#include "kz/pysym.h"
#include "kz/symparse.h"

namespace kz {

namespace {

using Numeric = Result<double, NumericFailure>;

// Evaluates calls on the sympy module and method calls on symbolic values, turning Python-style
// arguments into SymExpr or Poly operations and wrapping the results as Python values. sympy_call
// and sym_call_method are the two dispatchers; they pick a helper by name, and the helpers pass
// conversion errors straight back. Numeric evaluation is a separate recursion over the expression
// tree: numeric calls numeric_pow and numeric_func, which call it again for their operands, hence
// this declaration ahead of them. That recursion reports a NumericFailure instead of a Python
// error, and its callers decide what the failure becomes.
Numeric numeric(const SymExpr& x);

// h ** n by binary exponentiation, the reciprocal for n < 0.
double integer_power(double h, std::int64_t n) {
    // The caller clamps n to the 32-bit range, so negating it cannot overflow. For n = 5 (binary
    // 101) the loop multiplies in h, skips h**2, then multiplies in h**4.
    std::uint64_t m = n < 0 ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
    double result = 1.0;
    double b = h;
    while (m != 0) {
        if (m & 1) result *= b;
        m >>= 1;
        if (m != 0) b *= b;
    }
    // The reciprocal is taken once, at the end: h = 2 and n = -3 give 1 / 8 = 0.125. A zero h with
    // negative n has to be rejected before the call.
    return n < 0 ? 1.0 / result : result;
}

Numeric numeric_pow(const SymExpr& p) {
    KZ_TRY(const double h, numeric(p.base()));
    const SymExpr& x = p.exponent();
    if (x.is_number() && x.number().get_den() == 1) {
        const BigInt& big = x.number().get_num();
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
        const std::int64_t n = big < lo ? lo : big > hi ? hi : big.get_si();
        // Tested first because integer_power would return an infinity from 1 / 0. An exponent of 0
        // passes, and 0**0 gives 1 since the loop never runs.
        if (h == 0.0 && n < 0) return NumericFailure::Pole;
        return integer_power(h, n);
    }
    // The exponent is compared as an exact fraction, so only 1/2 itself takes the square root
    // path; -1/2 goes on to std::pow below.
    if (x.is_number() && x.number() == Rational(1, 2)) {
        if (h < 0) return NumericFailure::Complex;
        return std::sqrt(h);
    }
    KZ_TRY(const double m, numeric(x));
    if (h == 0.0 && m < 0) return NumericFailure::Pole;
    // A negative base has a real power only for whole exponents. (-8)**(1/3) is therefore Complex,
    // not -2, where std::pow would give a NaN that hides the reason. Infinite exponents are left
    // to std::pow.
    if (h < 0 && std::isfinite(m) && m != std::trunc(m)) return NumericFailure::Complex;
    return std::pow(h, m);
}

Numeric numeric_func(const SymExpr& f) {
    KZ_TRY(const double h, numeric(f.arg()));
    switch (f.func()) {
    case FuncKind::Sin: return std::sin(h);
    case FuncKind::Cos: return std::cos(h);
    case FuncKind::Tan: return std::tan(h);
    // No pole test here: the double nearest pi/2 has a cosine of about 6.1e-17, not 0, so the
    // result is a huge finite number. The sine is exactly 0 at h = 0, which is why Csc and Cot do
    // test.
    case FuncKind::Sec: return 1.0 / std::cos(h);
    case FuncKind::Csc:
        if (std::sin(h) == 0.0) return NumericFailure::Pole;
        return 1.0 / std::sin(h);
    case FuncKind::Cot:
        if (std::sin(h) == 0.0) return NumericFailure::Pole;
        return std::cos(h) / std::sin(h);
    case FuncKind::Asin:
        // A NaN argument fails this comparison and comes back as NaN from std::asin, not as
        // Complex.
        if (std::fabs(h) > 1) return NumericFailure::Complex;
        return std::asin(h);
    case FuncKind::Acos:
        if (std::fabs(h) > 1) return NumericFailure::Complex;
        return std::acos(h);
    case FuncKind::Atan: return std::atan(h);
    case FuncKind::Sinh: return std::sinh(h);
    case FuncKind::Cosh: return std::cosh(h);
    case FuncKind::Tanh: return std::tanh(h);
    case FuncKind::Exp: return std::exp(h);
    case FuncKind::Log:
        if (h < 0) return NumericFailure::Complex;
        // The logarithm of zero counts as a value, minus infinity, so an enclosing sum or product
        // goes on with it instead of stopping at a failure.
        if (h == 0) return -std::numeric_limits<double>::infinity();
        return std::log(h);
    case FuncKind::Abs: return std::fabs(h);
    }
    return NumericFailure::Undefined;
}

Numeric numeric(const SymExpr& x) {
    switch (x.kind()) {
    case SymKind::Number: return fraction_to_float(x.number());
    case SymKind::Pi: return 3.141592653589793;
    case SymKind::E: return 2.718281828459045;
    case SymKind::Add:
    case SymKind::Mul: {
        const bool sum = x.is(SymKind::Add);
        const auto ops = x.operands();
        // Starts from the first operand, so a sum or product must have at least one. Operands are
        // folded in stored order, which fixes the rounding. A failure in one operand ends the
        // whole evaluation, even in a product that also has a zero factor.
        KZ_TRY(double acc, numeric(ops[0]));
        for (std::size_t i = 1; i < ops.size(); ++i) {
            KZ_TRY(const double v, numeric(ops[i]));
            acc = sum ? acc + v : acc * v;
        }
        return acc;
    }
    case SymKind::Pow: return numeric_pow(x);
    case SymKind::Func: return numeric_func(x);
    case SymKind::Symbol:
    case SymKind::ComplexInfinity:
    case SymKind::NaN: return NumericFailure::Undefined;
    }
    return NumericFailure::Undefined;
}

Result<PyValue> first_arg(std::string_view name, std::span<const PyValue> args) {
    if (args.empty()) return type_error("sympy." + std::string(name) + "() missing an argument");
    return args[0];
}

// Only a value that cannot become an expression is an error here. An expression without a real
// value still succeeds: a Complex failure gives a complex number with two NaN parts, and the
// others, such as a free symbol or a pole, give a float NaN.
PyResult numeric_value(const PyValue& a) {
    if (a.is(Kind::Int) || a.is(Kind::Float)) {
        KZ_TRY(const double v, value_to_float(a));
        return PyValue::from_float(v);
    }
    KZ_TRY(const SymExpr e, value_to_expr(a));
    const auto v = expr_numeric(e);
    if (v.ok()) return PyValue::from_float(v.value());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (v.error() == NumericFailure::Complex) return PyValue::from_complex(nan, nan);
    return PyValue::from_float(nan);
}

PyResult sign_value(const PyValue& a) {
    const auto e = value_as_expr(a);
    if (!e) return type_error("sign() of this value");
    // Exact numbers take their sign from the fraction itself, so one too small for a double is not
    // mistaken for 0.
    if (e->is_number()) return expr_value(SymExpr::integer(sgn(e->number())));
    const auto v = expr_numeric(*e);
    if (!v.ok()) return unsupported_error("sign");
    return expr_value(SymExpr::integer(v.value() > 0 ? 1 : v.value() < 0 ? -1 : 0));
}

PyResult product_value(const PyValue& a) {
    KZ_TRY(const std::vector<PyValue> items, value_to_vec(a));
    // The integer 1 is the start value and thus the product of an empty sequence. Items are
    // multiplied on from the right, in order, and the first failing multiplication ends the loop.
    PyValue acc = expr_value(SymExpr::integer(1));
    for (const PyValue& item : items) {
        KZ_TRY(acc, value_mul(acc, item));
    }
    return acc;
}

// The count after a variable: the float value truncated toward zero, with
// negative values and NaN counting 0 and values from 2**64 on 2**64 - 1.
std::uint64_t diff_count(const PyValue& v) {
    if (v.is(Kind::Int)) return v.as_int() < 0 ? 0 : static_cast<std::uint64_t>(v.as_int());
    const double f = std::trunc(v.as_float());
    // Written as a negated comparison so that NaN is caught together with zero and negatives. 0.7
    // is already truncated to 0 here, while 2.9 goes on as 2.
    if (!(f > 0)) return 0;
    // Must precede the cast, since converting a double of 2**64 or more to a 64-bit integer is
    // undefined.
    if (f >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(f);
}

// Arguments are the function, then variables, each with an optional count after it. For diff(x**3,
// x, 2) the loop reads x, takes 2 as its count and differentiates twice, to 6*x. Later variables
// work on the result of the earlier ones.
PyResult diff_value(std::span<const PyValue> args) {
    KZ_TRY(const PyValue f, first_arg("diff", args));
    KZ_TRY(SymExpr w, value_to_expr(f));
    if (args.size() < 2) return type_error("diff() needs a variable");
    for (std::size_t i = 1; i < args.size(); ++i) {
        KZ_TRY(const std::string v, value_to_variable(args[i]));
        std::uint64_t count = 1;
        if (i + 1 < args.size() && (args[i + 1].is(Kind::Int) || args[i + 1].is(Kind::Float))) {
            count = diff_count(args[i + 1]);
            // Steps over the count so that the next round of the loop does not read it as a
            // variable.
            ++i;
        }
        // Once w is 0 further rounds change nothing; a derivative that is
        // not 0 after kMaxDiffRounds rounds is refused rather than computed
        // on for up to 2**64 - 1 rounds.
        for (std::uint64_t round = 0; round < count; ++round) {
            // The zero test comes before the limit, so x**3 with a count of a million ends at 0
            // after four rounds instead of being refused.
            if (w.is_number() && w.number() == 0) break;
            // Reaching this with round equal to the limit means one more derivative is wanted, so
            // a count of exactly kMaxDiffRounds is still accepted. The limit applies to each
            // variable separately.
            if (round == kMaxDiffRounds) return unsupported_error("a derivative count beyond 1000");
            KZ_TRY(w, sym_diff(w, v));
        }
    }
    return expr_result(std::move(w));
}

PyResult poly_call(std::span<const PyValue> args) {
    KZ_TRY(const PyValue a, first_arg("Poly", args));
    if (args.size() < 2) return unsupported_error("Poly without a generator");
    KZ_TRY(const std::string gen, value_to_variable(args[1]));
    if (a.is(Kind::Poly)) return poly_value(poly_new(gen, value_poly(a).coeffs));
    KZ_TRY(const SymExpr e, value_to_expr(a));
    auto p = poly_from_expr(e, gen);
    if (p.ok()) return poly_value(std::move(p).value());
    // Only this refusal becomes a Python error; the others fall through to symbolic coefficients.
    if (p.error() == PolyRefusal::NotPolynomial) return other_error("PolynomialError");
    // The result is dereferenced directly, so every refusal that gets here must be one for which
    // expr_to_sympoly succeeds. A new PolyRefusal without that property needs its own branch
    // above.
    auto coeffs = expr_to_sympoly(e, gen);
    return poly_value(poly_new_symbolic(SymExpr::symbol(gen), std::move(*coeffs)));
}

PyResult s_value(const PyValue& a) {
    if (a.is(Kind::Str)) {
        auto e = parse_expression(a.str());
        if (!e.ok()) return value_error(std::move(e).error());
        return expr_result(std::move(e).value());
    }
    if (a.is(Kind::Poly)) return a;
    KZ_TRY(SymExpr e, value_to_expr(a));
    return expr_result(std::move(e));
}

PyResult subs_value(const SymExpr& e, std::span<const PyValue> args) {
    if (args.empty()) return type_error(".subs() missing an argument");
    std::vector<std::pair<std::string, SymExpr>> pairs;
    // A single argument must be a dict of replacements; otherwise the first two arguments are the
    // variable and its replacement. All pairs are converted before expr_subs sees them together,
    // so a bad key or value fails before anything is substituted.
    if (args.size() == 1) {
        if (!args[0].is(Kind::Dict)) return type_error("subs() arguments");
        for (const auto& [key, value] : args[0].pairs()) {
            KZ_TRY(std::string v, value_to_variable(key));
            KZ_TRY(SymExpr x, value_to_expr(value));
            pairs.emplace_back(std::move(v), std::move(x));
        }
    } else {
        KZ_TRY(std::string v, value_to_variable(args[0]));
        KZ_TRY(SymExpr x, value_to_expr(args[1]));
        pairs.emplace_back(std::move(v), std::move(x));
    }
    return expr_result(expr_subs(e, pairs));
}

PyResult expr_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
    const SymExpr e = value_expr(receiver);
    if (name == "has") {
        // True as soon as one argument occurs in the expression. Arguments that are not Expr
        // values, such as plain ints, are skipped and cannot match.
        for (const PyValue& a : args)
            if (a.is(Kind::Expr) && expr_has(e, value_expr(a))) return PyValue::from_bool(true);
        return PyValue::from_bool(false);
    }
    if (name == "subs") return subs_value(e, args);
    if (name == "diff") {
        std::vector<PyValue> all;
        all.reserve(args.size() + 1);
        // Puts the receiver in front, so that e.diff(x, 2) has the argument layout of diff(e, x,
        // 2) and shares its counting rules.
        all.push_back(receiver);
        all.insert(all.end(), args.begin(), args.end());
        return diff_value(all);
    }
    if (name == "evalf") return numeric_value(receiver);
    if (name == "expand") {
        KZ_TRY(SymExpr x, expr_expand(e));
        return expr_result(std::move(x));
    }
    if (name == "as_expr") return expr_value(e);
    if (name == "integrate") return expr_integrate(e, args);
    return unsupported_error("expression method ." + std::string(name));
}

// Builds a pair of the constant and a list of (polynomial, int) tuples: one factor f with m = 2
// gives (lc, [(f, 2)]).
PyValue sqf_factors_value(const PolySqfList& l) {
    std::vector<PyValue> factors;
    factors.reserve(l.factors.size());
    for (const auto& [f, m] : l.factors)
        factors.push_back(new_tuple({poly_value(f), PyValue::from_int(static_cast<std::int64_t>(m))}));
    return new_tuple({expr_value(SymExpr::number(l.lc)), new_list(std::move(factors))});
}

PyResult poly_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
    const Poly& p = value_poly(receiver);
    // Handled first and always returned from, so the calls below only see polynomials without
    // symbolic coefficients.
    if (p.has_symbolic()) {
        if (name == "as_expr") return expr_result(poly_as_expr(p));
        // The cast comes before the subtraction, so an empty list would give -1 and not wrap
        // around. Three coefficients give degree 2.
        if (name == "degree") return PyValue::from_int(static_cast<std::int64_t>(p.symbolic_coeffs.size()) - 1);
        return unsupported_error("method ." + std::string(name) + " of a polynomial with irrational coefficients");
    }
    if (name == "diff") return poly_value(poly_diff(p));
    if (name == "integrate") return poly_value(poly_integrate(p));
    if (name == "monic") return poly_value(poly_monic(p));
    if (name == "degree") return poly_degree(p);
    if (name == "as_expr") return expr_value(poly_to_expr(p));
    if (name == "eval") {
        if (args.empty()) return type_error("eval() needs a point");
        return poly_eval(p, args[0]);
    }
    if (name == "sqf_part") return poly_value(poly_sqf_part(p));
    if (name == "sqf_list") return sqf_factors_value(poly_sqf_list(p));
    return unsupported_error("polynomial method ." + std::string(name));
}

struct FunctionName {
    const char* name;
    FuncKind kind;
};
// Names are matched exactly, including case. An entry makes a function callable through
// sympy_call, but numeric_func also needs a case for its kind, or its numeric value is Undefined.
constexpr FunctionName kFunctions[] = {
    {"sin", FuncKind::Sin},   {"cos", FuncKind::Cos},   {"tan", FuncKind::Tan},   {"sec", FuncKind::Sec},
    {"csc", FuncKind::Csc},   {"cot", FuncKind::Cot},   {"asin", FuncKind::Asin}, {"acos", FuncKind::Acos},
    {"atan", FuncKind::Atan}, {"sinh", FuncKind::Sinh}, {"cosh", FuncKind::Cosh}, {"tanh", FuncKind::Tanh},
    {"exp", FuncKind::Exp},   {"log", FuncKind::Log},   {"Abs", FuncKind::Abs},
};

}  // namespace

Result<double, NumericFailure> expr_numeric(const SymExpr& e) { return numeric(e); }

PyResult sympy_call(std::string_view name, std::span<const PyValue> args) {
    for (const FunctionName& f : kFunctions) {
        if (name != f.name) continue;
        KZ_TRY(const PyValue a, first_arg(name, args));
        KZ_TRY(SymExpr e, value_to_expr(a));
        return expr_result(apply_function(f.kind, std::move(e)));
    }
    const bool known = name == "sqrt" || name == "S" || name == "N" || name == "sign" || name == "prod" ||
                       name == "diff" || name == "Poly";
    // Rejects unknown names before arguments are looked at, so such a call without arguments is
    // reported as unsupported, not as missing an argument.
    if (!known) return unsupported_error("sympy." + std::string(name));
    if (name == "diff") return diff_value(args);
    if (name == "Poly") return poly_call(args);
    KZ_TRY(const PyValue a, first_arg(name, args));
    if (name == "sqrt") {
        KZ_TRY(SymExpr e, value_to_expr(a));
        return expr_result(expr_sqrt(std::move(e)));
    }
    if (name == "S") return s_value(a);
    if (name == "N") return numeric_value(a);
    if (name == "sign") return sign_value(a);
    // Only prod is left here. A name added to the list above needs its own branch before this
    // line, or it would be computed as a product.
    return product_value(a);
}

// Any receiver that is not an Expr is read as a Poly, so callers must pass only these two kinds.
PyResult sym_call_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
    if (receiver.is(Kind::Expr)) return expr_method(receiver, name, args);
    return poly_method(receiver, name, args);
}

}  // namespace kz

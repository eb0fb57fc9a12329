// Symbolic expressions in canonical form: exact rational numbers, pi, e,
// named symbols, sums, products, powers and fifteen elementary functions,
// plus the two absorbing values complex infinity ("zoo") and not-a-number.
//
// A SymExpr is an immutable tree whose nodes are shared and reference
// counted with plain counters (an expression stays on the thread that built
// it). Leaves are made directly; every sum, product, power and function
// application is built by the canonical constructors make_add, make_mul,
// make_pow and apply_function, which never fail. Because the form is
// canonical, the same sum or product built from its operands in any order
// is structurally equal, prints identically and compares equal.
//
// The node of an expression is also the payload of an Expr value, so an
// Expr value and the expression it holds share one allocation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kz/json.h"
#include "kz/py.h"

namespace kz {

// The variants, in the rank order of the canonical total order.
enum class SymKind : std::uint8_t { Number, Pi, E, Symbol, Add, Mul, Pow, Func, ComplexInfinity, NaN };

// The elementary functions; the numbering is part of the rules (kinds below
// Log give NaN at complex infinity, Log and Abs give complex infinity).
enum class FuncKind : std::uint8_t { Sin, Cos, Tan, Sec, Csc, Cot, Asin, Acos, Atan, Sinh, Cosh, Tanh, Exp, Log, Abs };

// "sin", "cos", ..., "exp", "log", "Abs".
const char* func_name(FuncKind k);

class SymExpr;

// One node of an expression tree and the payload of an Expr value.
struct ExprData : Payload {
    SymKind kind;
    // 1 for a leaf, one more than the deepest operand otherwise; it stops
    // growing at the largest value it holds.
    std::uint16_t depth = 1;
    explicit ExprData(SymKind k) : kind(k) {}
};

// A shared handle to a canonical expression node; copying shares the node.
class SymExpr {
public:
    // The number 0.
    SymExpr();
    SymExpr(const SymExpr& o) noexcept : n_(o.n_) { ++n_->refs; }
    // A moved-from handle holds no node: it may only be assigned or destroyed.
    SymExpr(SymExpr&& o) noexcept : n_(o.n_) { o.n_ = nullptr; }
    SymExpr& operator=(const SymExpr& o) noexcept {
        SymExpr tmp(o);
        std::swap(n_, tmp.n_);
        return *this;
    }
    SymExpr& operator=(SymExpr&& o) noexcept {
        std::swap(n_, o.n_);
        return *this;
    }
    ~SymExpr() {
        if (n_ && --n_->refs == 0) delete n_;
    }

    // Leaves. `r` must be canonical (lowest terms, positive denominator).
    static SymExpr number(Rational r);
    static SymExpr integer(long n);
    static SymExpr pi();
    static SymExpr e();
    static SymExpr symbol(std::string_view name);
    static SymExpr complex_infinity();
    static SymExpr nan();

    SymKind kind() const { return n_->kind; }
    bool is(SymKind k) const { return n_->kind == k; }
    bool is_number() const { return n_->kind == SymKind::Number; }

    // Accessors; each requires the matching variant.
    inline const Rational& number() const;
    inline std::string_view name() const;
    // The terms of an Add or the factors of a Mul.
    inline std::span<const SymExpr> operands() const;
    inline const SymExpr& base() const;
    inline const SymExpr& exponent() const;
    inline FuncKind func() const;
    inline const SymExpr& arg() const;

    // Both handles hold the same node.
    bool same_node(const SymExpr& o) const { return n_ == o.n_; }
    const ExprData* node() const { return n_; }

private:
    friend struct SymBuild;
    explicit SymExpr(ExprData* adopted) : n_(adopted) {}
    ExprData* n_;
};

namespace sym_detail {
// One level more than the deepest of the operands' depths.
inline std::uint16_t depth_above(std::uint16_t deepest) {
    return deepest == std::numeric_limits<std::uint16_t>::max() ? deepest : static_cast<std::uint16_t>(deepest + 1);
}
struct NumberNode final : ExprData {
    Rational v;
    // The value when it is an integer that fits 64 bits, so that the
    // canonical order compares most numbers without reading GMP's limbs.
    bool small = false;
    std::int64_t small_value = 0;
    explicit NumberNode(Rational x);
};
struct SymbolNode final : ExprData {
    std::string name;
    explicit SymbolNode(std::string_view s) : ExprData(SymKind::Symbol), name(s) {}
};
// Add and Mul.
struct OpsNode final : ExprData {
    std::vector<SymExpr> ops;
    OpsNode(SymKind k, std::vector<SymExpr> x) : ExprData(k), ops(std::move(x)) {
        std::uint16_t deepest = 0;
        for (const SymExpr& op : ops) deepest = std::max(deepest, op.node()->depth);
        depth = depth_above(deepest);
    }
};
struct PowNode final : ExprData {
    SymExpr base, exp;
    PowNode(SymExpr b, SymExpr e) : ExprData(SymKind::Pow), base(std::move(b)), exp(std::move(e)) {
        depth = depth_above(std::max(base.node()->depth, exp.node()->depth));
    }
};
struct FuncNode final : ExprData {
    FuncKind f;
    SymExpr arg;
    FuncNode(FuncKind k, SymExpr a) : ExprData(SymKind::Func), f(k), arg(std::move(a)) {
        depth = depth_above(arg.node()->depth);
    }
};
}  // namespace sym_detail

inline const Rational& SymExpr::number() const { return static_cast<const sym_detail::NumberNode*>(n_)->v; }
inline std::string_view SymExpr::name() const { return static_cast<const sym_detail::SymbolNode*>(n_)->name; }
inline std::span<const SymExpr> SymExpr::operands() const { return static_cast<const sym_detail::OpsNode*>(n_)->ops; }
inline const SymExpr& SymExpr::base() const { return static_cast<const sym_detail::PowNode*>(n_)->base; }
inline const SymExpr& SymExpr::exponent() const { return static_cast<const sym_detail::PowNode*>(n_)->exp; }
inline FuncKind SymExpr::func() const { return static_cast<const sym_detail::FuncNode*>(n_)->f; }
inline const SymExpr& SymExpr::arg() const { return static_cast<const sym_detail::FuncNode*>(n_)->arg; }

// ---- Order, equality and symbols ---------------------------------------------

// The canonical total order: by variant rank, then numbers by value, names
// byte by byte (shorter first on a common prefix), operand lists
// lexicographically, powers by base then exponent, functions by kind then
// argument.
Ordering expr_cmp(const SymExpr& a, const SymExpr& b);
// Structurally equal (NaN equals NaN).
bool expr_eq(const SymExpr& a, const SymExpr& b);
// 1 for a leaf, one more than the deepest operand for a sum, product, power
// or function (counted up to 65535).
inline std::size_t expr_depth(const SymExpr& x) { return x.node()->depth; }
// The distinct symbol names of x in first-seen order (views into x's nodes).
std::vector<std::string_view> collect_symbols(const SymExpr& x);
bool has_no_symbols(const SymExpr& x);
// x is the number 1.
bool is_one(const SymExpr& x);

// ---- Canonical construction -----------------------------------------------------

// (c, k) with x = c*k: a number gives (n, 1), a product with a leading number
// (c, the remaining factors), anything else (1, x).
std::pair<Rational, SymExpr> split_coefficient(const SymExpr& x);
// The term c*t; a sum takes the coefficient into each term, a product gets
// it in front of its factors without re-sorting.
SymExpr scale_term(const Rational& c, SymExpr t);
SymExpr make_add(std::vector<SymExpr> terms);
SymExpr make_mul(std::vector<SymExpr> factors);
SymExpr make_mul2(SymExpr a, SymExpr b);
// -x, as the product with -1.
SymExpr expr_neg(SymExpr x);
// a * b**-1; a zero divisor gives complex infinity through make_pow.
SymExpr expr_div(SymExpr a, SymExpr b);
SymExpr expr_sqrt(SymExpr x);

// base ** exponent in canonical form (may be a number, a product, a
// function, complex infinity or NaN).
SymExpr make_pow(SymExpr base, SymExpr exponent);
// The exact value of b ** e for rationals b != 1 and e other than 0 and 1,
// with perfect powers pulled out of roots (8**(1/2) is 2*2**(1/2)); nothing
// when there is no real exact value or when a part of it would need more
// than kMaxIntegerBits bits.
std::optional<SymExpr> sym_rational_pow(const Rational& b, const Rational& e);
// (x, m) with n = x**q * m, by trial division with the primes up to 99999 and
// a final perfect-power test of the cofactor. n >= 1, q >= 2.
std::pair<BigInt, BigInt> extract_root(const BigInt& n, std::uint32_t q);

// kind(argument) in canonical form, after exact values and symmetries.
SymExpr apply_function(FuncKind kind, SymExpr argument);
// k with x = k*pi (pi itself, a two-factor product of a number and pi, or 0).
std::optional<Rational> pi_coefficient(const SymExpr& x);
// sin(k*pi) for the multiples of pi/6 and pi/4.
std::optional<SymExpr> sin_pi_exact(const Rational& k);
bool looks_negative(const SymExpr& x);
// -x when x looks negative and -x does not, or when both do and -x ranks
// lower.
std::optional<SymExpr> negate_if_negative(const SymExpr& x);

// ---- Calculus ------------------------------------------------------------------

// d e / d v, the symbol named v matched byte for byte; complex infinity and
// NaN give NaN. The work of combining the derivatives is charged to the
// thread's work budget, whose limit is the only failure.
Result<SymExpr> sym_diff(const SymExpr& e, std::string_view v);
// Complex infinity or NaN occurs anywhere in e.
bool expr_has_undefined(const SymExpr& e);

// ---- Text ----------------------------------------------------------------------

// The one-line text in Python's operator syntax: x**2 + 2*x + 1, sqrt(2)/2.
std::string expr_to_text(const SymExpr& x);
// The degree that orders the terms of a sum for printing.
Rational print_degree(const SymExpr& x);
// The text of each factor, a sum wrapped in parentheses.
std::vector<std::string> term_texts(std::span<const SymExpr> factors);

// ---- Numeric evaluation -----------------------------------------------------------

// Why an expression has no float value.
enum class EvalError : std::uint8_t { Undefined, NotReal };
// The value of a symbol, or nothing when it has none. An empty function
// knows no symbol.
using SymLookup = std::function<std::optional<double>(std::string_view)>;

// The binary64 value of x with the symbols' values from `lookup`.
Result<double, EvalError> expr_evalf(const SymExpr& x, const SymLookup& lookup = {});
// c[0] + c[1]*x + ... exactly, by Horner's rule.
Rational poly_eval_exact(std::span<const Rational> coeffs, const Rational& x);

// ---- Expr values -------------------------------------------------------------------

// An Expr value holding x.
PyValue expr_value(SymExpr x);
// An Expr value holding a computed x: too_deep_error() when x is nested
// deeper than kMaxValueDepth, the bound of nested containers, so that no
// walk of an Expr value (its text, value, substitution, expansion,
// derivative, JSON, release) meets a deeper tree.
PyResult expr_result(SymExpr x);
// The expression of an Expr value (shared).
SymExpr value_expr(const PyValue& v);
// The exact expression form of a value: integers, fractions and finite
// floats as numbers, an Expr as its expression; nothing for other kinds.
std::optional<SymExpr> value_as_expr(const PyValue& v);

// Equality when a or b is an Expr: both in exact expression form and
// structurally equal.
bool expr_value_eq(const PyValue& a, const PyValue& b);
// Numeric value with no symbols bound; Type "Cannot convert expression to
// float" when there is none.
Result<double> expr_value_to_float(const PyValue& v);
// False only for the number 0.
bool expr_truthy(const PyValue& v);
std::string expr_value_text(const PyValue& v);
// A Float's JSON when the expression has no symbols and a value, else its
// text as a string.
json::Value expr_value_to_json(const PyValue& v);

}  // namespace kz

// Names, literals and operators of a parse tree turned into a canonical
// expression: the four symbols, the constants e and pi, the callable
// function names, exact numbers for literals (0.1 is 1/10), and refusals
// with their messages.
#include <array>
#include <cmath>
#include <utility>

#include "kz/num.h"
#include "kz/pyfrac.h"
#include "kz/symparse.h"

namespace kz {

namespace {

constexpr std::array<std::string_view, 4> kSymbolNames = {"x", "y", "z", "t"};

// When sqrt is set, kind is not used: the call goes to expr_sqrt() and not to apply_function().
struct Callable {
    std::string_view name;
    FuncKind kind;
    bool sqrt;
};

// Several spellings may share one kind, such as asin and arcsin, or log and ln. Names match
// exactly, so "Sin" is not callable.
constexpr std::array<Callable, 19> kCallables = {{
    {"sin", FuncKind::Sin, false},     {"cos", FuncKind::Cos, false},     {"tan", FuncKind::Tan, false},
    {"sec", FuncKind::Sec, false},     {"csc", FuncKind::Csc, false},     {"cot", FuncKind::Cot, false},
    {"asin", FuncKind::Asin, false},   {"arcsin", FuncKind::Asin, false}, {"acos", FuncKind::Acos, false},
    {"arccos", FuncKind::Acos, false}, {"atan", FuncKind::Atan, false},   {"arctan", FuncKind::Atan, false},
    {"sinh", FuncKind::Sinh, false},   {"cosh", FuncKind::Cosh, false},   {"tanh", FuncKind::Tanh, false},
    {"exp", FuncKind::Exp, false},     {"log", FuncKind::Log, false},     {"ln", FuncKind::Log, false},
    {"sqrt", FuncKind::Exp, true},
}};

using Resolved = Result<SymExpr, std::string>;

// Walks the tree from the leaves up and returns either an expression or a message. The input text
// is held as a view and serves for the messages, so it must outlive the resolver.
class Resolver {
public:
    explicit Resolver(std::string_view input) : input_(input) {}

    Resolved resolve(const ParseNode& n) {
        switch (n.kind) {
        case ParseKind::IntLiteral: return SymExpr::number(Rational(n.integer));
        case ParseKind::FloatLiteral: {
            // A literal such as 1e999 was read as infinity and has no exact fraction.
            if (!std::isfinite(n.real)) return unsupported();
            // Going through the decimal text gives the number the user wrote. The binary value of
            // 0.1 itself is a fraction with denominator 2 to the power 55.
            auto r = parse_fraction(float_repr(n.real));
            if (!r.ok()) return unsupported();
            return SymExpr::number(std::move(r).value());
        }
        case ParseKind::OtherLiteral:
        case ParseKind::Opaque: return unsupported();
        case ParseKind::Name: return name(n.name);
        case ParseKind::BinOp: return binary(n);
        case ParseKind::Unary: {
            KZ_TRY(SymExpr a, resolve(*n.children[0]));
            if (n.op == '-') return expr_neg(std::move(a));
            // A unary plus leaves no trace in the expression.
            return a;
        }
        case ParseKind::Call: return call(n);
        }
        return unsupported();
    }

private:
    std::string unsupported() const { return "unsupported syntax in " + text_repr(input_); }

    static Resolved name(const std::string& s) {
        for (std::string_view sym : kSymbolNames)
            if (s == sym) return SymExpr::symbol(s);
        if (s == "e") return SymExpr::e();
        if (s == "pi") return SymExpr::pi();
        return "unknown name " + text_repr(s) + " (this capability uses x, y, z, t)";
    }

    Resolved binary(const ParseNode& n) {
        KZ_TRY(SymExpr a, resolve(*n.children[0]));
        KZ_TRY(SymExpr b, resolve(*n.children[1]));
        switch (n.op) {
        case '+': return make_add({std::move(a), std::move(b)});
        case '-': return make_add({std::move(a), expr_neg(std::move(b))});
        case '*': return make_mul2(std::move(a), std::move(b));
        case '/':
            // Tests the divisor after it has been resolved, so it applies when that result is a
            // plain number equal to zero. Other divisors become a power of -1.
            if (b.is_number() && b.number() == 0) return std::string("division by zero in the expression");
            return make_mul2(std::move(a), make_pow(std::move(b), SymExpr::integer(-1)));
        // Reached for '^', the one remaining operator the grammar gives a BinOp node. The limit
        // applies to exponents with a known numeric size: x**64 passes, x**65 and x**-65 are
        // refused, and x**y has no size to test.
        default: {
            const std::optional<double> size = exponent_size(b);
            if (size && *size > 64.0) return std::string("exponents are limited to 64 in size");
            return make_pow(std::move(a), std::move(b));
        }
        }
    }

    Resolved call(const ParseNode& n) {
        const Callable* f = nullptr;
        for (const Callable& c : kCallables)
            if (n.name == c.name) f = &c;
        // Exactly one positional argument is accepted, so log(x, 2) is refused. Each keyword adds
        // at least 1 to keyword_weight, so zero means there were none.
        if (!f || n.children.size() != 1 || n.keyword_weight != 0) return unsupported();
        KZ_TRY(SymExpr a, resolve(*n.children[0]));
        if (f->sqrt) return expr_sqrt(std::move(a));
        return apply_function(f->kind, std::move(a));
    }

    std::string_view input_;
};

}  // namespace

// The absolute value of an expression without symbols, or nothing when it has symbols or cannot be
// evaluated. It is a double, so it serves for limits and not for exact results.
std::optional<double> exponent_size(const SymExpr& e) {
    if (!has_no_symbols(e)) return std::nullopt;
    const auto v = expr_evalf(e);
    if (!v.ok()) return std::nullopt;
    return std::fabs(v.value());
}

Result<SymExpr, std::string> resolve_names(const ParseNode& tree, std::string_view input) {
    return Resolver(input).resolve(tree);
}

}  // namespace kz

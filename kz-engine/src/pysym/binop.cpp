// The operators + - * / ** on symbolic values: polynomial arithmetic where
// both operands read as polynomials in one generator, canonical expression
// arithmetic otherwise. Division by the number zero is complex infinity.
#include "kz/pysym.h"

namespace kz {

namespace {

SymExpr expression_rule(SymExpr a, SymExpr b, std::string_view op) {
    if (op == "+") return expr_add2(std::move(a), std::move(b));
    if (op == "-") return expr_sub(std::move(a), std::move(b));
    if (op == "*") return make_mul2(std::move(a), std::move(b));
    if (op == "/") {
        if (b.is_number() && b.number() == 0) return SymExpr::complex_infinity();
        return expr_div(std::move(a), std::move(b));
    }
    return make_pow(std::move(a), std::move(b));
}

bool symbolic_poly(const PyValue& v) { return v.is(Kind::Poly) && value_poly(v).has_symbolic(); }

// The exponent of a polynomial power: an integer from 0 to 512.
std::optional<std::uint32_t> poly_exponent(const PyValue& b) {
    const auto e = value_as_expr(b);
    if (!e || !e->is_number()) return std::nullopt;
    const Rational& n = e->number();
    if (n.get_den() != 1 || n < 0 || n > 512) return std::nullopt;
    return static_cast<std::uint32_t>(n.get_num().get_ui());
}

PyResult poly_binop(const PyValue& a, const PyValue& b, std::string_view op) {
    const PyValue& p = a.is(Kind::Poly) ? a : b;
    // A polynomial with symbolic coefficients computes as its expression.
    if (!symbolic_poly(a) && !symbolic_poly(b)) {
        const std::string gen(value_poly(p).gen_name());
        if (op == "+" || op == "-" || op == "*") {
            auto x = value_to_poly(a, gen);
            auto y = x ? value_to_poly(b, gen) : std::nullopt;
            if (x && y) {
                if (op == "+") return poly_value(poly_add(*x, y->coeffs));
                if (op == "-") return poly_value(poly_add(*x, poly_neg(*y).coeffs));
                return poly_value(poly_mul(*x, y->coeffs));
            }
        } else if (op == "**" && a.is(Kind::Poly)) {
            if (auto n = poly_exponent(b)) return poly_value(poly_pow(value_poly(a), *n));
        }
    }
    KZ_TRY(SymExpr x, value_to_expr(a));
    KZ_TRY(SymExpr y, value_to_expr(b));
    return expr_result(expression_rule(std::move(x), std::move(y), op));
}

}  // namespace

std::optional<PyResult> sym_binop(const PyValue& a, const PyValue& b, std::string_view op) {
    if (a.is(Kind::Poly) || b.is(Kind::Poly)) return poly_binop(a, b, op);
    if (!a.is(Kind::Expr) && !b.is(Kind::Expr)) return std::nullopt;
    auto x = value_as_expr(a);
    auto y = value_as_expr(b);
    if (!x || !y) return PyResult(type_error("unsupported operand for " + std::string(op)));
    return expr_result(expression_rule(std::move(*x), std::move(*y), op));
}

}  // namespace kz

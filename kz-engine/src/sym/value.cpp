// Expr values: the runtime's equality, truth, float value, text and JSON of
// a symbolic value, and the exact expression form of numbers.
#include <cmath>

#include "build.h"
#include "kz/json.h"
#include "kz/sym.h"

namespace kz {

// Carries symbolic expressions into and out of runtime values and answers the runtime's questions
// about them. Most operations first get the expression back with value_expr, then leave the work
// to the evaluator or the text writer. Equality goes through value_as_expr instead, so that
// numbers of different kinds meet in one exact form.
PyValue expr_value(SymExpr x) { return PyValue::from_payload(Kind::Expr, SymBuild::release(std::move(x))); }

PyResult expr_result(SymExpr x) {
    if (expr_depth(x) > kMaxValueDepth) return too_deep_error();
    return expr_value(std::move(x));
}

// The value must hold an expression; callers with other kinds go through value_as_expr.
SymExpr value_expr(const PyValue& v) { return SymBuild::share(&v.payload_as<ExprData>()); }

std::optional<SymExpr> value_as_expr(const PyValue& v) {
    switch (v.kind()) {
    case Kind::Bool: return SymExpr::integer(v.as_bool() ? 1 : 0);
    case Kind::Int: return SymExpr::integer(v.as_int());
    case Kind::BigInt: return SymExpr::number(Rational(v.bigint()));
    case Kind::Fraction: return SymExpr::number(v.rational());
    case Kind::Float: {
        // Infinities and NaN have no fraction. A finite float such as 0.5 becomes 1/2.
        if (!std::isfinite(v.as_float())) return std::nullopt;
        auto r = float_to_fraction(v.as_float());
        if (!r.ok()) return std::nullopt;
        return SymExpr::number(std::move(r).value());
    }
    case Kind::Expr: return value_expr(v);
    default: return std::nullopt;
    }
}

bool expr_value_eq(const PyValue& a, const PyValue& b) {
    const auto x = value_as_expr(a);
    // A value with no expression form equals nothing here.
    if (!x) return false;
    const auto y = value_as_expr(b);
    return y && expr_eq(*x, *y);
}

Result<double> expr_value_to_float(const PyValue& v) {
    auto r = expr_evalf(value_expr(v));
    if (!r.ok()) return type_error("Cannot convert expression to float");
    return r.value();
}

bool expr_truthy(const PyValue& v) {
    const SymExpr x = value_expr(v);
    // Only the number zero is false.
    return !(x.is_number() && x.number() == 0);
}

std::string expr_value_text(const PyValue& v) { return expr_to_text(value_expr(v)); }

json::Value expr_value_to_json(const PyValue& v) {
    const SymExpr x = value_expr(v);
    // pi/2 is sent as a number, x + 1 as text; a constant that fails to evaluate also falls back
    // to text.
    if (has_no_symbols(x)) {
        auto r = expr_evalf(x);
        if (r.ok()) return value_to_json(PyValue::from_float(r.value()));
    }
    return json::Value::string(expr_to_text(x));
}

}  // namespace kz

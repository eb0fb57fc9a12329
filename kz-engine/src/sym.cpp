#include "kz/sym.h"

namespace kz {

// No operation creates an Expr value yet; these answer for the kind until the
// symbolic algebra is in place.
bool expr_value_eq(const PyValue&, const PyValue&) { return false; }
Result<double> expr_value_to_float(const PyValue&) { return type_error("Cannot convert expression to float"); }
bool expr_truthy(const PyValue&) { return true; }
std::string expr_value_text(const PyValue&) { return "<expr>"; }
json::Value expr_value_to_json(const PyValue& v) { return json::Value::string(expr_value_text(v)); }
std::optional<PyResult> sym_binop(const PyValue&, const PyValue&, std::string_view) { return std::nullopt; }
PyResult sym_call_method(const PyValue&, std::string_view name, std::span<const PyValue>) {
    return unsupported_error("expression method " + std::string(name));
}

}  // namespace kz

#include "ctrl/lib.h"

#include "kz/pyfmt.h"

namespace ctrl {

kz::PyResult require(const kz::PyValue& condition, const kz::PyValue& message) {
    if (kz::value_truthy(condition)) return kz::PyValue::none();
    return kz::value_error(kz::value_str(message));
}

kz::PyResult require(bool condition, std::string_view message) {
    if (condition) return kz::PyValue::none();
    return kz::value_error(std::string(message));
}

kz::PyResult round12(const kz::PyValue& x) {
    KZ_TRY(std::string text, kz::format_value(x, ".12g"));
    KZ_TRY(kz::PyValue v, kz::value_float(kz::new_str(text)));
    // Adding 0.0 turns a negative zero into 0.0.
    return kz::value_add(v, kz::PyValue::from_float(0.0));
}

}  // namespace ctrl

#include "ctrl/lib.h"

#include <charconv>
#include <system_error>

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

double round12_float(double x) {
    // The shortest text of 12 significant digits and its value, as the
    // runtime's format(x, ".12g") and float() give them (both correctly
    // rounded), then + 0.0.
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 12);
    double v = x;
    std::from_chars(text, written.ptr, v);
    return v + 0.0;
}

}  // namespace ctrl

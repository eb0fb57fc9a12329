// The value words of actions: sizes, times, frame rates, waits, tabs, themes,
// navigation changes and scroll targets. Numbers are read with
// std::from_chars, never through the locale.
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

#include "kestro/action.h"
#include "kz/text.h"

namespace kestro {
namespace {

// A 32-bit float in the decimal float syntax (optional sign, digits, point,
// fraction, exponent; "inf" and "nan" too), the whole text and nothing else.
// One leading "+" is allowed where "-" is.
std::optional<float> read_float(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::string float_text(float value) {
    char buf[128];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) return "nan";
    return std::string(buf, ptr);
}

kz::Result<WindowSize, std::string> parse_window_size(std::string_view text) {
    const std::string_view t = kz::trim_unicode_space(text);
    const auto format_message = [&] {
        return "\"" + std::string(text) + "\": write the size as WIDTHxHEIGHT, e.g. 1600x1000";
    };
    const std::size_t x = t.find_first_of("xX");
    if (x == std::string_view::npos) return format_message();
    const std::optional<float> width = read_float(kz::trim_unicode_space(t.substr(0, x)));
    const std::optional<float> height = read_float(kz::trim_unicode_space(t.substr(x + 1)));
    if (!width || !height) return format_message();
    const float w = *width;
    const float h = *height;
    // Every comparison with a NaN is false, so a NaN side fails here.
    if (!(h <= 4320.0f && w <= 7680.0f && w >= 640.0f && h >= 480.0f)) {
        return float_text(w) + "x" + float_text(h) + ": the window is between 640x480 and 7680x4320";
    }
    return WindowSize{w, h};
}

}  // namespace kestro

// The value words of actions: sizes, times, frame rates, waits, tabs, themes,
// navigation changes and scroll targets. Numbers are read with
// std::from_chars, never through the locale.
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

#include "kestro/action.h"
#include "kestro/action/text.h"

namespace kestro {

using action_text::ascii_lower;
using action_text::read_double;
using action_text::read_float;
using action_text::read_whole;
using action_text::trim;

namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The size test must come first: with a shorter text the unsigned subtraction would wrap and
// substr would throw.
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Names must be lower case, because parse_scroll_region compares them with lowered text. Their
// order here is the order in its error message.
constexpr std::array<std::string_view, 6> kScrollRegions = {"navigation", "home",   "model",
                                                            "answer",     "inputs", "explanation"};

}  // namespace

// Without a precision, to_chars writes the shortest digits that read back as the same float, so
// 640 gives "640" and 0.1 gives "0.1", never an exponent. The longest float in this form fits the
// buffer.
std::string float_text(float value) {
    char buf[128];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) return "nan";
    return std::string(buf, ptr);
}

// Needs a unit, so a bare "3" gives nothing; parse_duration relies on this to leave a text ending
// in a number whole. No blank may stand between number and unit.
std::optional<float> parse_seconds(std::string_view text) {
    const std::string t = ascii_lower(trim(text));
    if (t.empty()) return std::nullopt;
    std::optional<float> value;
    // "ms" has to be tested before "s", since "1500ms" ends with both. It gives 1.5, and the limit
    // of 600 seconds applies after the division.
    if (ends_with(t, "ms")) {
        value = read_float(std::string_view(t).substr(0, t.size() - 2));
        if (value) *value /= 1000.0f;
    } else if (ends_with(t, "s")) {
        value = read_float(std::string_view(t).substr(0, t.size() - 1));
    }
    if (!value || !std::isfinite(*value) || !(*value >= 0.0f && *value <= 600.0f)) return std::nullopt;
    return *value + 0.0f;  // -0 becomes 0
}

// Splits a caption from an optional time. Quotes mark the caption's end explicitly, and whatever
// follows them must then be a valid time. Without quotes the last word is tried as a time and
// otherwise stays part of the text, so that form has no failure. Empty input is a default
// Duration.
kz::Result<Duration, std::string> parse_duration(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) return Duration{};
    if (t.front() == '"') {
        // The first quote after the opening one closes the text; there is no escape for a quote
        // inside it.
        const std::size_t close = t.find('"', 1);
        if (close == std::string_view::npos) return std::string("the text has no closing quote");
        Duration d{std::string(t.substr(1, close - 1)), std::nullopt};
        const std::string_view after = trim(t.substr(close + 1));
        if (after.empty()) return d;
        d.seconds = parse_seconds(after);
        if (!d.seconds) return quoted(after) + ": write the time as 3s or 1500ms";
        return d;
    }
    // "Hello there 3s" becomes "Hello there" with 3 seconds, and "Chapter 3" stays whole. A lone
    // "3s" has no space after trimming, so it is kept as text, not as a time.
    if (const auto space = action_text::last_space(t)) {
        const std::string_view last = t.substr(space->first + space->second);
        if (const std::optional<float> seconds = parse_seconds(last)) {
            return Duration{std::string(trim(t.substr(0, space->first))), seconds};
        }
    }
    return Duration{std::string(t), std::nullopt};
}

kz::Result<std::uint32_t, std::string> parse_fps(std::string_view text) {
    std::string_view t = trim(text);
    while (ends_with(t, "fps")) t.remove_suffix(3);
    // The second trim removes the blank that "30 fps" leaves once its unit is gone. The unit is
    // matched in lower case only.
    t = trim(t);
    const std::optional<std::uint64_t> n = read_whole(t);
    // The range test runs on the 64-bit value, which makes the narrowing cast below lossless.
    if (!n || *n < 1 || *n > 120) return quoted(text) + ": frames a second, 1 to 120";
    return static_cast<std::uint32_t>(*n);
}

kz::Result<WindowSize, std::string> parse_window_size(std::string_view text) {
    const std::string_view t = trim(text);
    const auto format_message = [&] { return quoted(text) + ": write the size as WIDTHxHEIGHT, e.g. 1600x1000"; };
    // Splits at the first x of either case; a second one stays in the height part, where
    // read_float refuses it. Both sides are trimmed, so "1600 x 1000" works.
    const std::size_t x = t.find_first_of("xX");
    if (x == std::string_view::npos) return format_message();
    const std::optional<float> width = read_float(trim(t.substr(0, x)));
    const std::optional<float> height = read_float(trim(t.substr(x + 1)));
    if (!width || !height) return format_message();
    const float w = *width;
    const float h = *height;
    // Every comparison with a NaN is false, so a NaN side fails here.
    if (!(h <= 4320.0f && w <= 7680.0f && w >= 640.0f && h >= 480.0f)) {
        // Shows the numbers as they were read rather than the typed text, unlike the format
        // message above.
        return float_text(w) + "x" + float_text(h) + ": the window is between 640x480 and 7680x4320";
    }
    return WindowSize{w, h};
}

// Gives whole milliseconds. A number without a unit already counts as milliseconds, so "500" and
// "500ms" agree, while "2s" gives 2000. Unlike parse_seconds, it allows a blank before the unit.
kz::Result<std::uint64_t, std::string> parse_wait(std::string_view text) {
    const std::string lowered = ascii_lower(trim(text));
    // A view into `lowered`, which must outlive it; removing the suffix copies nothing.
    std::string_view t = lowered;
    double factor = 1.0;
    if (ends_with(t, "ms")) {
        t.remove_suffix(2);
    } else if (ends_with(t, "s")) {
        t.remove_suffix(1);
        factor = 1000.0;
    }
    const std::optional<double> value = read_double(trim(t));
    // The negated comparisons also refuse NaN. The limit is tested after scaling, so "600s" passes
    // and "601s" does not, and the cast below stays in range.
    if (!value || !(*value >= 0.0) || !(*value * factor <= 600000.0)) {
        return quoted(text) + ": wait idle, or a time such as 500, 500ms or 2s (at most 10 minutes)";
    }
    // Rounds to the nearest millisecond, halves upwards: "0.6" gives 1 and "0.4" gives 0.
    return static_cast<std::uint64_t>(std::round(*value * factor));
}

kz::Result<TabName, std::string> parse_tab_name(std::string_view text) {
    // Inner blanks are kept, so "what this means" matches with single spaces only. Unlike the
    // theme and navigation words, an empty text has no default here and is refused.
    const std::string t = ascii_lower(trim(text));
    if (t == "input" || t == "inputs") return TabName::Inputs;
    if (t == "figure" || t == "figures") return TabName::Figures;
    if (t == "explanation" || t == "details" || t == "meaning" || t == "what this means") return TabName::Explanation;
    return quoted(t) + ": use inputs, figures or explanation";
}

kz::Result<ThemeChange, std::string> parse_theme_change(std::string_view text) {
    const std::string t = ascii_lower(trim(text));
    // An action given without a word toggles, so empty input is a valid request.
    if (t.empty() || t == "toggle") return ThemeChange::Toggle;
    if (t == "light") return ThemeChange::Light;
    if (t == "dark") return ThemeChange::Dark;
    return quoted(t) + ": use dark, light or toggle";
}

kz::Result<NavChange, std::string> parse_nav_change(std::string_view text) {
    const std::string t = ascii_lower(trim(text));
    if (t.empty() || t == "toggle") return NavChange::Toggle;
    if (t == "show" || t == "open" || t == "on" || t == "true") return NavChange::Show;
    if (t == "hide" || t == "close" || t == "off" || t == "false") return NavChange::Hide;
    return quoted(t) + ": use show, hide or toggle";
}

// Returns the lowered name, so later comparisons with region names need not care about case.
kz::Result<TextValue, std::string> parse_scroll_region(std::string_view text) {
    const std::string t = ascii_lower(trim(text));
    for (std::string_view name : kScrollRegions)
        if (t == name) return TextValue{t};
    std::string names;
    for (std::string_view name : kScrollRegions) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    return quoted(text) + " does not scroll: use one of " + names;
}

kz::Result<ScrollAmount, std::string> parse_scroll_amount(std::string_view text) {
    const std::string t = ascii_lower(trim(text));
    // The words are tried before the number; "up" and "down" stand for steps of 300 points,
    // negative being up.
    if (t == "up") return ScrollAmount::points(-300.0f);
    if (t == "down") return ScrollAmount::points(300.0f);
    if (t == "top") return ScrollAmount::top();
    if (t == "bottom" || t == "end") return ScrollAmount::bottom();
    // The finite test is needed because read_float accepts "inf" and "nan", which would otherwise
    // become scroll distances. Any finite size passes, with no limit here.
    if (const std::optional<float> p = read_float(t); p && std::isfinite(*p)) return ScrollAmount::points(*p);
    return quoted(t) + ": give points (positive scrolls down), top or bottom";
}

// `what` completes the error sentence after "give ", so callers pass a noun phrase. The accepted
// text is trimmed but keeps its case.
kz::Result<TextValue, std::string> required_text(std::string_view text, std::string_view what) {
    const std::string_view t = trim(text);
    if (t.empty()) return "give " + std::string(what);
    return TextValue{std::string(t)};
}

}  // namespace kestro

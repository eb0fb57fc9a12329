// The figure list of a solved run and the drawing of one figure.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "kestro/figures.h"
#include "kz/figkit.h"
#include "kz/figures.h"
#include "kz/json.h"

namespace kestro {

namespace {

// The window's small text and body text, in points.
constexpr float kSmallTextPoints = 12.5f;
constexpr float kBodyTextPoints = 14.5f;

// A missing member and one that is not a string both give an empty text.
std::string member_text(const kz::json::Value& object, std::string_view key) {
    const kz::json::Value* v = object.find(key);
    return v && v->is_string() ? v->as_string() : std::string();
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is not searched again. `from`
    // must not be empty, or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

// Replaces colours one after another. No new colour equals one that is searched for later, and
// added pairs must keep this, or a colour would be changed twice.
std::string dark_theme_greys(std::string text) {
    replace_all(text, "#85828f", "#b4b1bf");
    replace_all(text, "#7f7c8a", "#b9b6c4");
    replace_all(text, "#8a8794", "#a19eac");
    // Text on coloured cells.
    replace_all(text, "#1f1d24", "#f3f1f8");
    // The verdict colours: the dark theme's good and bad.
    replace_all(text, "#0f8055", "#3ddc97");
    replace_all(text, "#b03528", "#ff867a");
    return text;
}

FigureText window_figure_text(float pixels_per_point) {
    // The negated test also catches NaN, for which a plain `<= 0` would be false.
    if (!(pixels_per_point > 0) || !std::isfinite(pixels_per_point)) return {};
    // At 2 pixels per point the sizes are 25 and 29 pixels.
    return FigureText{kSmallTextPoints * pixels_per_point, kBodyTextPoints * pixels_per_point};
}

// Brings font sizes into the range given by `text`, measured in pixels after scaling. An unusable
// range or scale returns the SVG unchanged.
std::string fit_figure_text(std::string_view svg, float scale, FigureText text) {
    if (!(text.smallest_px > 0) || !(text.largest_px >= text.smallest_px) || !(scale > 0) || !std::isfinite(scale))
        return std::string(svg);
    // A size in user units as it is to be drawn: `fitted` sizes (chosen by
    // the figure for one text) only shrink.
    const auto sized = [&](double units, bool fitted) {
        // With a largest size of 29 pixels and scale 2, a size of 20 units is 40 pixels, is cut to
        // 29 and is written as 14.5 units.
        const double px = units * scale;
        double target = std::min(px, static_cast<double>(text.largest_px));
        // Small text is raised towards the smallest size, but by no more than the growth factor.
        if (!fitted)
            target = std::max(target, std::min(static_cast<double>(text.smallest_px), px * kz::kFigureTextGrowth));
        // Divided by the scale again because rendering multiplies by it.
        return format_svg_number(target / scale);
    };
    // Rewrites every number that follows `lead` up to `tail`, in [from, to).
    std::string out;
    out.reserve(svg.size() + 64);
    // Appends to `out`, so the calls must follow the order of the document.
    const auto rewrite = [&](std::string_view part, std::string_view lead, std::string_view tail, bool fitted) {
        std::size_t at = 0;
        while (true) {
            const std::size_t hit = part.find(lead, at);
            if (hit == std::string_view::npos) break;
            const std::size_t start = hit + lead.size();
            const std::size_t end = part.find(tail, start);
            if (end == std::string_view::npos) break;
            double units = 0;
            const std::string_view number = part.substr(start, end - start);
            const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), units);
            out.append(part, at, start - at);
            // A size that is not a plain positive number, such as "1em", is copied unchanged.
            if (ec == std::errc() && ptr == number.data() + number.size() && units > 0 && std::isfinite(units))
                out += sized(units, fitted);
            else
                out.append(number);
            // The tail is not consumed here; it is copied with the next piece.
            at = end;
        }
        out.append(part, at);
    };
    // The root element's default size, the stylesheet's sizes, then the
    // sizes of single texts.
    const std::size_t root_end = svg.find('>');
    const std::size_t style_start = svg.find("<style>");
    const std::size_t style_end =
        style_start == std::string_view::npos ? style_start : svg.find("</style>", style_start);
    // Without a complete stylesheet behind the first tag, all font-size attributes are treated as
    // fitted and can only shrink.
    if (root_end == std::string_view::npos || style_end == std::string_view::npos || style_start < root_end) {
        rewrite(svg, " font-size=\"", "\"", true);
        return out;
    }
    // The four steps from here cover the SVG once without gaps: first tag, text up to the
    // stylesheet, stylesheet, remainder.
    rewrite(svg.substr(0, root_end), " font-size=\"", "\"", false);
    out.append(svg, root_end, style_start - root_end);
    rewrite(svg.substr(style_start, style_end - style_start), "font-size:", "px", false);
    rewrite(svg.substr(style_end), " font-size=\"", "\"", true);
    return out;
}

// Geometry is rewritten first, then text sizes, then colours for the dark theme. An empty SVG
// gives no image.
std::optional<RasterImage> rasterize_figure(std::string_view svg, bool dark, float scale, FigureText text) {
    if (svg.empty()) return std::nullopt;
    std::string drawn = fit_figure_text(rewrite_svg_geometry(svg), scale, text);
    if (dark) drawn = dark_theme_greys(std::move(drawn));
    return kz::render_svg(drawn, scale, kz::load_figure_font_database());
}

// Text that is not a JSON array gives an empty list, not an error.
std::vector<FigureEntry> figures_from_json(std::string_view list_text, bool dark, float scale) {
    std::vector<FigureEntry> out;
    kz::json::ParseResult list = kz::json::parse(list_text);
    if (!list.ok() || !list.value().is_array()) return out;
    for (const kz::json::Value& item : list.value().items()) {
        FigureEntry entry;
        // An item that is no object still adds an entry with empty texts, so positions match those
        // in the JSON list.
        if (item.is_object()) {
            entry.svg = member_text(item, "svg");
            entry.slug = member_text(item, "slug");
            entry.title = member_text(item, "title");
            entry.caption = member_text(item, "caption");
        }
        // A figure that cannot be drawn keeps its entry and texts, with no image set here.
        if (auto image = rasterize_figure(entry.svg, dark, scale))
            entry.image = std::make_shared<const RasterImage>(std::move(*image));
        out.push_back(std::move(entry));
    }
    return out;
}

// The figures pass through JSON text, so both ways of obtaining them share the same reading and
// drawing.
std::vector<FigureEntry> build_figures(const kz::Model& (*model)(), std::string_view request_text, bool dark,
                                       float scale) {
    return figures_from_json(kz::figures_json(model(), request_text), dark, scale);
}

}  // namespace kestro

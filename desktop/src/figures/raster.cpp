// The figure list of a solved run and the drawing of one figure.
#include "kestro/figures.h"
#include "kz/figures.h"
#include "kz/json.h"

namespace kestro {

namespace {

std::string member_text(const kz::json::Value& object, std::string_view key) {
    const kz::json::Value* v = object.find(key);
    return v && v->is_string() ? v->as_string() : std::string();
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string dark_theme_greys(std::string text) {
    replace_all(text, "#85828f", "#b4b1bf");
    replace_all(text, "#7f7c8a", "#b9b6c4");
    replace_all(text, "#8a8794", "#a19eac");
    return text;
}

std::optional<RasterImage> rasterize_figure(std::string_view svg, bool dark, float scale) {
    if (svg.empty()) return std::nullopt;
    std::string text = rewrite_svg_geometry(svg);
    if (dark) text = dark_theme_greys(std::move(text));
    return kz::render_svg(text, scale, kz::load_figure_font_database());
}

std::vector<FigureEntry> figures_from_json(std::string_view list_text, bool dark, float scale) {
    std::vector<FigureEntry> out;
    kz::json::ParseResult list = kz::json::parse(list_text);
    if (!list.ok() || !list.value().is_array()) return out;
    for (const kz::json::Value& item : list.value().items()) {
        FigureEntry entry;
        if (item.is_object()) {
            entry.svg = member_text(item, "svg");
            entry.slug = member_text(item, "slug");
            entry.title = member_text(item, "title");
            entry.caption = member_text(item, "caption");
        }
        if (auto image = rasterize_figure(entry.svg, dark, scale))
            entry.image = std::make_shared<const RasterImage>(std::move(*image));
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<FigureEntry> build_figures(const kz::Model& (*model)(), std::string_view request_text, bool dark,
                                       float scale) {
    return figures_from_json(kz::figures_json(model(), request_text), dark, scale);
}

}  // namespace kestro

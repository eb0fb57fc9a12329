// Support for tests and benchmarks of figures: a strict checker of a figure
// document's form, and a renderer that draws a document into straight RGBA
// pixels with the three pinned figure fonts and no system font.
//
// A test file that includes this header is linked with the support library
// (and through it with the XML parser and the SVG renderer) automatically.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::test_svg {

// What is wrong with a figure document, one problem per line; the empty text
// when it passes. The document must parse as XML without network access or
// a document type; its root element carries the attributes of a figure in
// their order; style (the figure stylesheet), title and desc come first;
// ids are unique and every url(#id) names one; every class is one of the
// stylesheet's; no attribute holds "CLIPID", NaN or an infinity; nothing
// stands between the root's elements.
std::string figure_problems(std::string_view svg);

// A drawn figure: straight (not premultiplied) RGBA, rows top to bottom.
struct RasterImage {
    std::vector<std::uint8_t> rgba;
    std::array<float, 2> svg_size{0.0f, 0.0f};
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    // The red, green, blue and alpha bytes of pixel (x, y).
    std::array<std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y) const;
};

// The font set-up of the renderer, made once per process before the first
// drawing: DejaVu Sans, DejaVu Sans Bold and DejaVu Sans Mono as the only
// fonts; serif, sans-serif and system-ui resolve to DejaVu Sans, monospace,
// ui-monospace, Menlo and Consolas to DejaVu Sans Mono, any other family to
// DejaVu Sans.
struct FigureFontDatabase {
    std::string error;               // empty when the fonts are loaded
    std::vector<std::string> files;  // the font files, in loading order
    std::size_t application_fonts = 0;
    std::size_t system_fonts = 0;
};
const FigureFontDatabase& load_figure_font_database();

// Draws a figure document at a scale (pixels per SVG unit): the canvas is the
// document's size times the scale, rounded up and limited to 1..4096 pixels a
// side, transparent where nothing is drawn. Nothing for an empty or
// unparsable document, or when the fonts could not be loaded.
std::optional<RasterImage> rasterize_figure(std::string_view svg, float scale);

}  // namespace kz::test_svg

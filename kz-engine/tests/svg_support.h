// Support for tests and benchmarks of figures: a strict checker of a figure
// document's form, and the program's renderer (kz/raster.h), which draws a
// document into straight RGBA pixels with the figure fonts and no system font.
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

#include "kz/raster.h"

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
using RasterImage = kz::RasterImage;

// The program's figure font database (DejaVu Sans, DejaVu Sans Bold and
// DejaVu Sans Mono as the only faces).
const kz::FontDatabase& load_figure_font_database();

// Draws a figure document at a scale (pixels per SVG unit) with the figure
// font database, as the program does after its own rewriting of the text:
// the canvas is the document's size times the scale, rounded up and limited
// to 1..4096 pixels a side, transparent where nothing is drawn. Nothing for an
// empty or unparsable document.
std::optional<RasterImage> rasterize_figure(std::string_view svg, float scale);

}  // namespace kz::test_svg

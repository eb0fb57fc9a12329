// Figures into pixels: the figure list of a solved run with each figure drawn
// once, the drawing of one figure SVG into straight RGBA in the light or the
// dark theme, and the rewriting that makes a figure's geometry safe to draw
// (numbers clamped, long polylines clipped to a window around the figure).
//
// Everything here runs on any thread; the figure fonts are built once per
// process (kz/raster.h) and each drawing thread binds them for itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kz/pack.h"
#include "kz/raster.h"

namespace kestro {

using kz::RasterImage;

// One figure of a computed answer; `image` is the drawing at the scale that
// build_figures was given, shared, or nothing when drawing failed.
struct FigureEntry {
    std::string slug;
    std::string title;
    std::string caption;
    std::string svg;
    std::shared_ptr<const RasterImage> image;
};

// The figures of the solved run `request_text` (its request JSON text) in the
// engine's order, each drawn at `scale`. Never fails: a figure list that does
// not read as a JSON list gives no figures. Run on the thread that has just run
// the request, the engine takes the run from the thread's run cache.
std::vector<FigureEntry> build_figures(const kz::Model& (*model)(), std::string_view request_text, bool dark,
                                       float scale);
// The same with the figure list text already in hand.
std::vector<FigureEntry> figures_from_json(std::string_view list_text, bool dark, float scale);

// The sizes, in pixels, between which a figure's text is drawn: the
// window's small text and its body text at the window's pixels per point.
// Both 0 (the default) draws the text at the figure's own sizes.
struct FigureText {
    float smallest_px = 0;
    float largest_px = 0;
};
// The figure text of a window with `pixels_per_point` (its scale included):
// from its small text (12.5 points) to its body text (14.5 points).
FigureText window_figure_text(float pixels_per_point);

// Draws one figure: the geometry rewritten, its text sized for the window,
// the dark theme's greys swapped for lighter ones, then parsed and drawn with
// the figure fonts at `scale` (the canvas at most 4096 pixels a side).
// Nothing for an empty text, a text that is not well-formed, or a document
// that cannot be drawn.
std::optional<RasterImage> rasterize_figure(std::string_view svg, bool dark, float scale, FigureText text = {});

// The SVG text with its font sizes set so that, drawn at `scale` pixels per
// unit, text lies between the two sizes of `text`: the stylesheet's sizes and
// the document's own default grow or shrink into that span (growing by at
// most kz::kFigureTextGrowth, which the figure layouts leave room for), a
// size that a figure set on one text to fit its place (a cell's number) only
// shrinks to the largest size. Unchanged when `text` is the default.
std::string fit_figure_text(std::string_view svg, float scale, FigureText text);

// The SVG text with the dark theme's three greys replaced, in order, then
// the light theme's good and bad colours of verdicts by the dark theme's.
std::string dark_theme_greys(std::string text);

// ---- Geometry rewriting ----------------------------------------------------------

// Rewrites the values of the geometry attributes ("x", "y", "r", "d", "cx",
// "cy", "x1", "y1", "x2", "y2", "rx", "ry", "width", "height", "points") that
// are written after a space: paths of absolute moves and lines that reach
// beyond 3000 units are clipped to x -4000..4520 and y -4000..4340, every
// other value has its numbers clamped. The rest is copied unchanged; a value
// without its closing quote ends the rewriting.
std::string rewrite_svg_geometry(std::string_view svg);

// A copy of the text with every number beyond plus or minus 100000 clamped
// ("0" for one beyond the double range).
std::string clamp_svg_numbers(std::string_view text);

// Ends one number token of clamp_svg_numbers: appends it unchanged, clamped
// or as "0", and empties it.
void flush_number_token(std::string& token, std::string& out);

// Two decimals, then trailing "0"s and a trailing "." removed; "0" when
// nothing or only "-" is left.
std::string format_svg_number(double x);

// The value of a "d" attribute: clipped when it is a path of absolute moves
// and lines beyond 3000 units, copied when within, number-clamped otherwise.
std::string rewrite_path(std::string_view value);

}  // namespace kestro

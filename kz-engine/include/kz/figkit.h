// The SVG figure kit: the figure document and its stylesheet, the readers of
// answers a figure builder works with, and the chart primitives (axes, line
// and bar charts, heat-map and cell grids, plane vectors) that every figure
// of the engine and of a model draws with.
//
// Every chart draws into the plot area x 96..504, y 44..278 of a document 520
// units wide; a y axis runs from pixel 278 at its low end up to 44. Chart
// functions return (or append) SVG body fragments; svg_root wraps a body into
// the document (figure_frame in kz/figures.h frames one as a figure). Texts
// put into a body are escaped here; the body itself is never escaped again. Nothing here fails:
// what cannot be drawn is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kz/complex.h"
#include "kz/engine.h"
#include "kz/json.h"
#include "kz/lib.h"
#include "kz/pack.h"

namespace kz {

// ---- Numbers and texts in figures ------------------------------------------------

// x with exactly `decimals` digits after the point, rounded to nearest (ties
// to even on the exact binary value), locale-free: the form of coordinates
// (1 decimal), opacities (2) and font sizes (0). Non-finite values are
// written "NaN", "inf" and "-inf", the texts by which broken figures are
// recognised and dropped.
std::string fixed_text(double x, int decimals);
// The shortest text that reads back as x, without exponent and without a
// fractional part when x is whole (96, 340, 0.5); "NaN", "inf", "-inf" for
// the non-finite values.
std::string shortest_text(double x);

// The text with "&", "<", ">" and '"' written as entities. Characters that
// XML 1.0 does not allow in a document (the C0 controls other than tab, line
// feed and carriage return, and U+FFFE, U+FFFF) are written as U+FFFD, so an
// input text can never make a figure unparsable.
std::string xml_escape(std::string_view text);
// The text when it has at most `limit` characters, else its first limit - 3
// characters followed by "..." (`limit` characters in all).
std::string truncate_text(std::string_view text, std::size_t limit);
// The text when it has at most n characters, else ".." followed by its last
// n - 2 characters (n at least 2).
std::string keep_tail(std::string_view text, std::size_t n);

// ---- The document and its framing ------------------------------------------------

// How much larger than its own size the window may draw a figure's text
// (so that it is never smaller than the window's small text where a figure
// is shown small): the layouts leave room for labels this much larger.
inline constexpr double kFigureTextGrowth = 1.35;

// The figures' stylesheet: 36 rules, 1409 bytes. The greys #85828f, #7f7c8a
// and #8a8794, and the verdicts' good #0f8055 and bad #b03528, stay in this
// exact form: the dark theme swaps them by text.
std::string_view figure_stylesheet();

// One figure document: the root `svg` element 520 wide and `height` high
// (rounded to a whole number), the stylesheet, the escaped title and
// description under the ids "{id}-t" and "{id}-d", then the body, in which
// every "CLIPID" becomes the figure's clip-path id "{id}-k".
std::string svg_root(std::string_view id, std::string_view title, std::string_view description, double height,
                     std::string_view body);

// The capability key with every "_" written as "-".
std::string key_slug(std::string_view key);

// The caption tail " Your inputs: a = 1, b = x." of the first eight given
// inputs (values cut to 28 characters), or the empty text without inputs.
std::string inputs_summary(const std::vector<GivenPair>& inputs);
// The text of a given value in captions: a text as it is, an integer in
// decimal, a float in its shortest repr (2.0 stays 2.0), a JSON truth value
// or string; nothing for other JSON values.
std::optional<std::string> input_value_text(const InputValue& value);

// ---- Readers of answers -----------------------------------------------------------

// A JSON number whose text reads as a finite float: a usable number.
std::optional<double> finite_json_number(const json::Value& value);
// An output of the answer as a finite number; an answer without output
// entries offers its single value under its solved-for symbol or its target.
std::optional<double> output_number(const Answer& answer, std::string_view name);
// A non-empty JSON array output of usable numbers.
std::optional<std::vector<double>> output_numbers(const std::vector<NamedValue>& outputs, std::string_view name);
// The display text of an output: "yes"/"no", a number with 6 significant
// digits, a string as it is, an array or object as compact JSON.
std::optional<std::string> output_text(const std::vector<NamedValue>& outputs, std::string_view name);

// A number written at the start of a text and the unit after it: "12.5 kg",
// "3e-2 m", "2em" (no exponent: the unit is "em"); a minus sign U+2212 reads
// as "-".
struct NumberWithUnit {
    double value = 0.0;
    std::string unit;
};
std::optional<NumberWithUnit> number_with_unit(std::string_view text);

// ---- Output records and labels -------------------------------------------------------

// One output of a run with its unit ("1" is dimensionless), meaning and value.
struct OutputRecord {
    std::string name;
    std::string unit;
    std::string meaning;
    json::Value value;
};

// One number of an answer: a whole output (no index) or the entry at a
// 0-based index of an output that is an array.
struct ValueRef {
    std::string name;
    std::optional<std::size_t> index;

    static ValueRef scalar(std::string name) { return ValueRef{std::move(name), std::nullopt}; }
    static ValueRef element(std::string name, std::size_t index) { return ValueRef{std::move(name), index}; }
};

// The records of a run's outputs: one per output entry for a procedure, one
// for the value of a formula relation.
std::vector<OutputRecord> output_records(const Model& model, std::string_view key, const Answer& answer);
// The usable number the reference names.
std::optional<double> referenced_number(const std::vector<OutputRecord>& records, const ValueRef& ref);
// "Natural frequency (rad/s)", "Poles, entry 1".
std::string value_label(const std::vector<OutputRecord>& records, const ValueRef& ref);

// The first character in full upper case, the rest unchanged.
std::string capitalize_first(std::string_view text);
// The text before its last " (" when it ends with ")": "Damping (zeta)" gives
// "Damping".
std::string strip_parenthesized(std::string_view text);
// The head of a meaning, for axis titles, sweep labels and categories: the
// meaning without its asides in brackets after a blank and up to its first
// comma outside them ("Characteristic polynomial coefficients, highest
// power first" gives "Characteristic polynomial coefficients", "torque (=
// back-emf) constant" gives "torque constant"); the whole meaning when that
// would leave nothing.
std::string short_meaning(std::string_view meaning);
// Whether an output or input symbol is an identifier made of words
// (rhp_roots, magnitude_db, pole_angle_deg) rather than a symbol of the
// mathematics (K, w_c, Tr_10_90, P_prior, phi_max_deg): a part of four or
// more letters that is no Greek letter's name nor a usual subscript.
bool is_identifier(std::string_view symbol);
// What labels a value in a figure: the head of its meaning for an
// identifier, else the symbol itself.
std::string symbol_label(std::string_view symbol, std::string_view meaning);
// The first character lowered when the first word is a capitalised word of at
// least two letters ("Damping ratio"), else the text unchanged ("DC gain").
std::string sentence_case(std::string_view text);

// ---- Complex values ------------------------------------------------------------------

// A JSON number (imaginary part 0) or an object with finite numbers "re" and
// "im".
std::optional<Complex> complex_value(const json::Value& value);
// The first output of the name as complex points: a non-empty array whose
// every element is a complex value.
std::optional<std::vector<Complex>> complex_points_of_output(const std::vector<NamedValue>& outputs,
                                                             std::string_view name);
// "-1 + 2i", "0.5" (4 significant digits).
std::string complex_text(double re, double im);

// ---- Axes, labels and arrows ---------------------------------------------------------

inline constexpr double kPlotLeft = 96.0;
inline constexpr double kPlotRight = 504.0;
inline constexpr double kPlotTop = 44.0;
inline constexpr double kPlotBottom = 278.0;

// A value range drawn between two pixels: v maps to start + f x (end -
// start), f linear in v or in log10 v. A logarithmic axis needs 0 < lo.
struct ChartAxis {
    double lo = 0.0;
    double hi = 1.0;
    double start = kPlotLeft;
    double end = kPlotRight;
    bool log = false;

    double project(double v) const;
};

// A degenerate range (lo not below hi, or a span that is not finite) widened
// by 1 on each side when lo is 0, else by a tenth of |lo|.
std::pair<double, double> widened_range(double lo, double hi);
// widened_range, then 6% of the span added on both sides.
std::pair<double, double> padded_range(double lo, double hi);
// The x and y axes of the plot area with one scale on both axes around the
// data (NaN values ignored): half-height 0.58 times the larger extent.
std::pair<ChartAxis, ChartAxis> equal_scale_axes(const std::vector<double>& xs, const std::vector<double>& ys);

// A body being drawn on a canvas of the given size (height at least 18).
struct SvgCanvas {
    std::string body;
    double width = 520.0;
    double height = 340.0;
};

// The characters of axis titles: 15-unit bold text grown by
// kFigureTextGrowth takes about 12 units a character; the x title has the
// figure's 520 units less its margins, the y title the plot's side from 8 to
// 314 (it is centred at 161).
inline constexpr std::size_t kXTitleLimit = 40;
inline constexpr std::size_t kYTitleLimit = 26;

// Appends the grid lines and tick labels of each axis given, the plot frame,
// the axis titles (cut to 40 and 26 characters) and the chart title; tick
// labels that would run into each other as large as the window may draw
// them are left out, every other one (or more) at a time.
void chart_axes(std::string& body, const std::optional<ChartAxis>& x, const std::optional<ChartAxis>& y,
                std::string_view x_title, std::string_view y_title, std::string_view title);
// The tick values of an axis, increasing: at most 12 steps of 1, 2 or 5 times
// a power of ten on a linear axis, powers of ten on a logarithmic one.
std::vector<double> nice_ticks(const ChartAxis& axis);
// Appends the chart title at the top left; nothing for an empty title.
void chart_title(std::string& body, std::string_view title);
// Appends a text label (anchor "start", "middle" or "end") moved inside the
// canvas by its estimated width; nothing for an empty text.
void place_label(SvgCanvas& canvas, std::string_view anchor, std::string_view cls, std::string_view text, double x,
                 double y);
// Appends an arrow from (x1, y1) to (x2, y2): a shaft ending 6 units short of
// the tip and a triangular head 8 long and 4.5 to each side.
void svg_arrow(SvgCanvas& canvas, double x1, double y1, double x2, double y2);

// ---- Line chart ------------------------------------------------------------------------

// The colour class of series `index` of a family ("kzp-c", "kzp-d", "kzp-b",
// "kzp-s"): the name itself for index 0 (mod 4), else the name and 2 to 4.
std::string series_class(std::string_view family, std::size_t index);

struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
};

// One line: an absent point breaks it.
struct ChartSeries {
    std::string label;
    std::vector<std::optional<ChartPoint>> points;
};

// What a category says, for the colour it is drawn in: a verdict of
// stability is drawn in the window's good or bad colour in every figure.
enum class Tone : std::uint8_t { plain, good, bad };

// The tone of a category of the output `output`: a category that says
// "unstable" is bad and one that says "stable" good (whatever the output);
// the yes or true of an output named "stable" (or "..._stable",
// "stable_...") is good, its no or false bad; everything else plain.
Tone verdict_tone(std::string_view output, std::string_view category);
// The class of a shaded band ("kzp-s" family, alpha 0.25) and of a cell or
// bar ("kzp-b" family, alpha 0.6) of the tone, or of series `index` when the
// tone is plain.
std::string band_class(Tone tone, std::size_t index);
std::string cell_class(Tone tone, std::size_t index);
// Whether two input names are the real and the imaginary part of one complex
// point, in that order: "s_re" and "s_im", "z_re" and "z_im", "re" and "im".
bool complex_parts(std::string_view real, std::string_view imaginary);

// The width and height, in figure units, that a text of `size` units takes
// when the window draws it as large as it may (kFigureTextGrowth), for the
// layouts that keep texts apart: monospace advances are 0.602 em, the
// proportional face's at most about 0.6 em for digits and lower case.
double text_room_width(std::string_view text, double size, bool monospace);
double text_room_height(double size);

// A rectangle of the figure, in units.
struct FigureBox {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    bool meets(const FigureBox& other) const;
    // Whether the segment from (x1, y1) to (x2, y2) passes through the box.
    bool crossed_by(double x1, double y1, double x2, double y2) const;
};

// A labelling of successive x positions: runs of one label are shaded.
struct ChartBand {
    double x = 0.0;
    std::optional<std::string> label;
    Tone tone = Tone::plain;
};

struct LegendEntry {
    std::string label;
    std::string cls;
};

// The body of a line chart: shaded bands and their legend, the axes, the
// series lines (and dots) inside the plot's clip group, the series legend and
// the marked point with its label. The y range is cut to the bulk of the
// values when a few outliers would flatten the rest, and becomes logarithmic
// for positive values spanning more than three decades unless `linear_y`.
std::string line_chart(const std::vector<ChartSeries>& series, const std::vector<ChartBand>& bands,
                       std::string_view x_title, double x_lo, double x_hi, std::string_view y_title,
                       const std::optional<ChartPoint>& marker, std::string_view marker_label, std::string_view title,
                       bool show_points, bool log_x, bool linear_y);
// The SVG path data of the points on the axes; a jump across zero by more
// than 0.6 of the plot height starts a new subpath.
std::string path_data(const std::vector<std::optional<ChartPoint>>& points, const ChartAxis& x, const ChartAxis& y);
// Appends up to four legend entries right-aligned along the top, above the
// plot, the last entry rightmost and each as wide as its label may be drawn;
// entries with an empty label are skipped.
void legend_rows(std::string& out, const std::vector<LegendEntry>& entries);
// A label beside a marked point at (x, y), placed where no line, dot or box
// of `obstacles` crosses it and inside the plot: above or below, right or
// left of the point, then farther away; `lines` are polylines in figure
// units. The text element, or nothing when no place is free.
struct LabelObstacles {
    std::vector<std::vector<std::pair<double, double>>> lines;
    std::vector<FigureBox> boxes;
};
struct PlacedLabel {
    std::string text;  // the text element
    FigureBox box;     // the room it takes, to keep later labels away
};
std::optional<PlacedLabel> marker_label_text(std::string_view cls, std::string_view label, double size, bool monospace,
                                             double x, double y, const LabelObstacles& obstacles);

// ---- Bar chart -------------------------------------------------------------------------

// One bar per category slot; an absent value (or a missing slot) draws none.
struct BarSeries {
    std::string label;
    std::vector<std::optional<double>> values;
};

// Grouped bars on a y axis that holds zero (logarithmic for positive values
// spanning more than four decades). With a single series the highlighted
// categories stand out in the first colour. Empty without categories or
// values.
std::string bar_chart(const std::vector<std::string>& categories, const std::vector<BarSeries>& series,
                      const std::vector<std::size_t>& highlights, std::string_view x_title, std::string_view y_title,
                      std::string_view title);

// ---- Heat-map and cell grids -----------------------------------------------------------

// A grid of numbers as square cells: the colour tells the sign, the opacity
// the magnitude; numbers inside grids of at most 144 cells; non-finite
// entries drawn as empty outlines. The grid has at least one row (with none
// only the title is drawn).
std::string heatmap_cells(const std::vector<std::vector<double>>& grid, const std::vector<std::string>& row_labels,
                          const std::vector<std::string>& column_labels, std::string_view title);
// heatmap_cells without the outlines of missing entries; the empty text for
// a grid without rows or with an empty first row.
std::string heatmap_cells_unframed(const std::vector<std::vector<double>>& grid,
                                   const std::vector<std::string>& row_labels,
                                   const std::vector<std::string>& column_labels, std::string_view title);

// One cell of a cell grid: indices into the x and y values, and its category.
struct GridCell {
    std::size_t column = 0;
    std::size_t row = 0;
    std::string category;
};

// Coloured cells over two increasing value lists, each cell reaching half
// way to its neighbours and coloured by the position of its category; the
// axes over them, the point (ring_x, ring_y) ringed and a legend of the
// categories.
// A category with a tone (in `tones`, by position) takes the tone's colour.
std::string cell_grid_chart(const std::vector<double>& xs, const std::vector<double>& ys,
                            const std::vector<GridCell>& cells, double ring_x, double ring_y,
                            const std::vector<std::string>& categories, std::string_view x_title,
                            std::string_view y_title, std::string_view title, const std::vector<Tone>& tones = {});

// ---- Plane vectors ---------------------------------------------------------------------

// A vector from the origin; `answer` marks one the answer computed (drawn in
// the series colours) rather than one the user gave (drawn in grey).
struct PlaneVector {
    std::string name;
    double x = 0.0;
    double y = 0.0;
    bool answer = false;
};

// The vectors as lines from the origin on equal-scale axes, each ending in a
// labelled dot.
std::string vector_chart(const std::vector<PlaneVector>& vectors, std::string_view title);

}  // namespace kz

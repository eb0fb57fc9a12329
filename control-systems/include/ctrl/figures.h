// The control model's own figures: the builder in the model's figure slot,
// which chooses by procedure key among matrix heat maps, complex-plane maps,
// plane vectors, given-and-computed diagrams, Jury bars and the charts that
// re-run the model over one or two inputs (figures_charts.cpp), and the value
// texts these figures write.
//
// Every builder gives one framed figure (kz::figure_frame) or nothing and
// never reports an error; re-runs go through the context, whose evaluation
// counter is shared by all builders called for one answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kz/figures.h"
#include "kz/json.h"

namespace ctrl {

// ---- Value texts ---------------------------------------------------------------

// A run's output value for a reader: "none", "yes"/"no", numbers with 4
// significant digits (the empty text for one that does not read as a finite
// float), strings as they are, arrays as "[a, b]", {re, im} objects as
// complex numbers and other objects as compact JSON.
std::string value_text(const kz::json::Value& value);
// "-1 + 2i", "-1 - 2i", "3" (as the answer writes complex numbers): a part
// smaller than 1e-12 times the other is written as 0 (the real part first).
std::string complex_text(double re, double im);
// The text when it has at most n characters, else its first n - 1
// characters and "…" (U+2026).
std::string shorten_text(std::string_view text, std::size_t n);

// ---- Chart labels from the pack ----------------------------------------------------

// The SI unit text of the symbol's quantity kind in the context's procedure
// (an input first, then an output); empty for kinds without a unit and for
// dimensionless ones.
std::string pack_input_field(const kz::FigureContext& context, std::string_view symbol);
// The meaning of the symbol in the context's procedure (an output first,
// then an input); the symbol itself when it is not found.
std::string pack_output_field(const kz::FigureContext& context, std::string_view symbol);
// The number with 4 significant digits, then a blank and the suffix when the
// suffix is not empty.
std::string fmt_sig4(double x, std::string_view suffix);

// ---- Arguments of the builders -------------------------------------------------------

// How a grid chart samples one input around its given value x0.
struct GridRange {
    enum class Rule {
        Proportional,  // 0.5 x0 .. 1.5 x0 (-1 .. 1 for x0 = 0), linear
        Decades,       // x0 / 10 .. 10 x0, logarithmic (x0 - 1 .. x0 + 1, linear, for x0 <= 0)
        Bounded,       // min(lo, x0) .. max(hi, x0), linear
    };
    Rule rule = Rule::Proportional;
    double lo = 0.0;
    double hi = 0.0;

    static GridRange proportional() { return {Rule::Proportional, 0.0, 0.0}; }
    static GridRange decades() { return {Rule::Decades, 0.0, 0.0}; }
    static GridRange bounded(double lo, double hi) { return {Rule::Bounded, lo, hi}; }
};

// How a sweep chart samples its input around its given value x0.
struct SweepRange {
    enum class Rule {
        AboveFloor,  // max(x0 / 5, floor) .. max(10 floor, 5 x0), logarithmic; needs x0 > 0
        Bounded,     // min(lo, x0) .. max(hi, x0), linear
        Symmetric,   // x0 - d .. x0 + d, d = max(1.5 |x0|, 1), linear
    };
    Rule rule = Rule::Symmetric;
    double lo = 0.0;  // the floor of AboveFloor
    double hi = 0.0;

    static SweepRange above_floor(double floor) { return {Rule::AboveFloor, floor, 0.0}; }
    static SweepRange bounded(double lo, double hi) { return {Rule::Bounded, lo, hi}; }
    static SweepRange symmetric() { return {Rule::Symmetric, 0.0, 0.0}; }
};

// One matrix of a heat map: a given input or a computed output.
struct MatrixEntry {
    std::string symbol;
    bool from_output = false;
};

// One output of a complex-plane map and the word for one of its points.
struct ComplexEntry {
    std::string symbol;
    std::string label;
};

// ---- The builders ---------------------------------------------------------------------

// Word "complex": the points of the entries' outputs in the complex plane,
// with the first entry's points of 25 re-runs over `trace` when given.
std::optional<kz::Figure> complex_plane_map(kz::FigureContext& context, const std::vector<ComplexEntry>& entries,
                                            const std::optional<std::string>& trace, std::string_view name);
// Word "vectors": the two-entry given inputs and computed outputs as
// vectors from the origin; nothing without a computed vector.
std::optional<kz::Figure> plane_vectors(const kz::FigureContext& context, const std::vector<std::string>& inputs,
                                        const std::vector<std::string>& outputs);
// Word "matrix": the matrices side by side in one heat map; needs two of
// them, one named "A".
std::optional<kz::Figure> matrix_heatmaps(const kz::FigureContext& context, const std::vector<MatrixEntry>& entries,
                                          std::string_view name);
// Word "io": the given inputs, the model and the computed outputs in two
// columns of boxes; the figure is 40 n + 78 high for n rows (at least 2).
std::optional<kz::Figure> given_computed_diagram(const kz::FigureContext& context, std::string_view name);
// Word "data": the Jury test's coefficients as bars.
std::optional<kz::Figure> jury_bars(const kz::FigureContext& context);

// Word "field": the output over two inputs, 13 x 11 re-runs.
std::optional<kz::Figure> grid_chart(kz::FigureContext& context, std::string_view x, GridRange x_range,
                                     std::string_view y, GridRange y_range, std::string_view output,
                                     std::string_view title);
// The figure word as given: the output against one input, 31 re-runs.
std::optional<kz::Figure> sweep_chart(kz::FigureContext& context, std::string_view word, std::string_view input,
                                      SweepRange range, std::string_view output, std::string_view title);
// Word "decision": the Nyquist verdict over the loop gain and the
// denominator's constant coefficient, 21 x 13 re-runs.
std::optional<kz::Figure> nyquist_verdict_map(kz::FigureContext& context);

// The given rows of the given and computed diagram: each declared input of
// the procedure that has a usable value, as (symbol, value text).
std::vector<std::pair<std::string, std::string>> given_input_texts(const kz::FigureContext& context);
// "a = 1, b = [2, 3]".
std::string named_values_text(const std::vector<std::pair<std::string, std::string>>& rows);
// "1, 2.5, -3" (4 significant digits).
std::string numbers_text(const std::vector<double>& values);

// ---- The figure choice -------------------------------------------------------------------

struct ComplexFigure {
    std::vector<ComplexEntry> entries;
    std::optional<std::string> trace;
    std::string name;
};
struct VectorsFigure {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
};
struct MatrixFigure {
    std::vector<MatrixEntry> entries;
    std::string name;
};
struct IoFigure {
    std::string name;
};
struct JuryFigure {};
struct GridFigure {
    std::string x;
    GridRange x_range;
    std::string y;
    GridRange y_range;
    std::string output;
    std::string title;
};
struct SweepFigure {
    std::string word;
    std::string input;
    SweepRange range;
    std::string output;
    std::string title;
};
struct NyquistFigure {};

// One figure of a procedure: its builder and the builder's arguments.
using FigureSpec = std::variant<ComplexFigure, VectorsFigure, MatrixFigure, IoFigure, JuryFigure, GridFigure,
                                SweepFigure, NyquistFigure>;

// The figures of one procedure, in the order they are shown.
struct FigureRow {
    std::string key;
    std::vector<FigureSpec> figures;
};

// Every procedure that has figures of its own, in key order.
const std::vector<FigureRow>& figure_table();
// The row of exactly this key (byte for byte), or nullptr.
const FigureRow* find_figure_row(std::string_view key);
// Builds one figure of a row.
std::optional<kz::Figure> build_figure(kz::FigureContext& context, const FigureSpec& spec);

// The model's figure slot: the figures of the context's procedure that could
// be drawn, in the row's order; empty for a key without a row (and then
// nothing is re-run).
std::vector<kz::Figure> procedure_figures(kz::FigureContext& context);

}  // namespace ctrl

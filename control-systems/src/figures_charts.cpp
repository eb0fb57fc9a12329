// The control figures that re-run the model: the two-input grid chart, the
// one-input sweep chart and the Nyquist verdict map, with the labels they
// take from the pack.
#include <cmath>
#include <string>

#include "ctrl/figures.h"
#include "kz/engine.h"
#include "kz/figkit.h"
#include "kz/figures.h"
#include "kz/num.h"

namespace ctrl {

using kz::Figure;
using kz::FigureContext;

namespace {

// Each chart starts from the answer already in the context, derives a range of inputs around the
// given ones, re-runs the model at sample points and draws the results as SVG with the given point
// marked. A run that fails or lacks the wanted output is skipped, and a chart with too few results
// is dropped by returning nullopt. The range, sample, axis and cell helpers must agree on linear
// or logarithmic spacing, so one flag is carried through them. Names, meanings and units come from
// the procedure found by the context's key, with fallbacks when it is not found.
std::string f1(double x) { return kz::fixed_text(x, 1); }
std::string sig4(double x) { return kz::number_text(4, x); }

// Linear search where the first entry of that name wins. Nullopt means the run holds no such
// number, and the charts then give up rather than assume a default.
std::optional<double> si_value(const kz::Answer& run, std::string_view name) {
    for (const auto& [symbol, value] : run.si)
        if (symbol == name) return value;
    return std::nullopt;
}

// Null both when the context has no model and when the key matches no procedure. A non-null result
// therefore also proves that context.model can be dereferenced.
const kz::ProcedureSpec* procedure_of(const FigureContext& context) {
    return context.model ? kz::find_procedure(context.model->procedures, context.key) : nullptr;
}

// The meaning of an input: the input's own, else an output's of that symbol,
// else the symbol.
std::string input_meaning(const FigureContext& context, std::string_view symbol) {
    if (const kz::ProcedureSpec* proc = procedure_of(context))
        for (const kz::InputSpec& in : proc->inputs)
            if (in.symbol == symbol && !in.meaning.empty()) return in.meaning;
    return pack_output_field(context, symbol);
}

// "{meaning} ({unit})", or the meaning alone without a unit: the head of the
// meaning of the input (or output) in the pack, capitalised.
std::string axis_title(const FigureContext& context, std::string_view symbol, bool input) {
    // The unit lookup searches inputs and then outputs, so the same call serves both kinds of
    // axis.
    const std::string unit = pack_input_field(context, symbol);
    const std::string meaning = input ? input_meaning(context, symbol) : pack_output_field(context, symbol);
    const std::string name = kz::capitalize_first(kz::short_meaning(meaning));
    return unit.empty() ? name : name + " (" + unit + ")";
}

// n + 1 samples from lo to hi: evenly spaced, or in equal ratios when `log`
// and both ends are positive. The last sample is made from the span as the
// others are, and the logarithmic middle one by a square root.
std::vector<double> samples(double lo, double hi, int n, bool log) {
    std::vector<double> out;
    // A logarithmic request with a zero or negative end falls back to even spacing, since the
    // ratio hi / lo would be meaningless. From 1 to 100 with n = 2 the ratio form gives 1, 10,
    // 100, the even form 1, 50.5, 100.
    const bool ratio = log && lo > 0 && hi > 0;
    for (int k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(n);
        if (!ratio) {
            out.push_back(lo + t * (hi - lo));
        } else if (2 * k == n) {
            // With an even n this hits the geometric middle. For a range of x0 / 10 to 10 * x0
            // that is x0 itself up to rounding, so the given input gets a sample of its own.
            out.push_back(lo * std::sqrt(hi / lo));
        } else {
            out.push_back(lo * std::pow(hi / lo, t));
        }
    }
    out.push_back(ratio ? (hi / lo) * lo : (hi - lo) + lo);
    return out;
}

// The ends of an input's range, and whether samples, cells and axis are to be spaced by ratio. The
// flag has to reach all three, or cells would not line up with the axis.
struct Range {
    double lo = 0.0;
    double hi = 0.0;
    bool log = false;
};

// Chooses the span of one grid input from its given value x0, which always lies inside the result.
Range grid_range(const GridRange& rule, double x0) {
    switch (rule.rule) {
    case GridRange::Rule::Proportional:
        // Scaling zero would give an empty range, so a fixed span around it is used.
        if (x0 == 0.0) return {-1.0, 1.0, false};
        // For x0 = 4 this is 2 to 6. For x0 = -2 the products are -1 and -3, and fmin and fmax put
        // them in order as -3 to -1.
        return {std::fmin(0.5 * x0, 1.5 * x0), std::fmax(0.5 * x0, 1.5 * x0), false};
    case GridRange::Rule::Decades:
        // One decade each way: x0 = 2 gives 0.2 to 20. Zero and negative values have no logarithm
        // and take a linear span of one unit each way.
        if (x0 > 0) return {x0 / 10, 10 * x0, true};
        return {x0 - 1, x0 + 1, false};
    case GridRange::Rule::Bounded: break;
    }
    // The rule's bounds are stretched when x0 lies outside them, so the marker stays on the chart:
    // bounds 0 to 1 with x0 = 3 become 0 to 3.
    return {std::fmin(rule.lo, x0), std::fmax(rule.hi, x0), false};
}

// The axis over the samples from `first` to `last`: a logarithmic one made
// positive and increasing, a linear one widened when empty.
kz::ChartAxis sample_axis(double first, double last, bool log, double start, double end) {
    if (log) {
        // The negated comparison also catches NaN. A first sample of 0 with a last one of 5
        // becomes 0.5, which leaves one decade to draw.
        if (!(first > 0)) first = last / 10;
        if (!(last > first)) last = 10 * first;
        return kz::ChartAxis{first, last, start, end, true};
    }
    const auto [lo, hi] = kz::widened_range(first, last);
    return kz::ChartAxis{lo, hi, start, end, false};
}

// Ranges made from very large inputs can overflow to infinity. Projecting on such an axis would
// put unusable coordinates into the SVG, so the grid chart checks this before it draws.
bool finite_axis(const kz::ChartAxis& a) { return std::isfinite(a.lo) && std::isfinite(a.hi); }

// Where a cell of a sample axis begins and ends: half way to its neighbours
// (the geometric mean on a logarithmic axis), the outer cells ending at the
// first and last samples.
std::pair<double, double> cell_edges(const std::vector<double>& v, std::size_t i, bool log) {
    // Linear samples 2, 3, 4 give the middle cell the edges 2.5 and 3.5. Logarithmic samples 1,
    // 10, 100 give it about 3.16 and 31.6, which look equally far from 10 on the axis.
    const auto middle = [log](double a, double b) { return log ? std::sqrt(a * b) : (a + b) / 2; };
    // The first cell has no left neighbour and starts at its own sample, so the outer cells are
    // about half as wide and the cells together fill the axis exactly. The vector must not be
    // empty and i must be a valid index.
    const double low = i == 0 ? v[0] : middle(v[i - 1], v[i]);
    const double high = i + 1 == v.size() ? v[i] : middle(v[i], v[i + 1]);
    return {low, high};
}

}  // namespace

// ---- Chart labels from the pack ----

std::string pack_input_field(const FigureContext& context, std::string_view symbol) {
    // The result is the unit text of the symbol's kind. Inputs are searched before outputs, so
    // output symbols work here too, and an unknown symbol or procedure gives an empty string.
    const kz::ProcedureSpec* proc = procedure_of(context);
    if (!proc) return "";
    const std::string* kind = nullptr;
    for (const kz::InputSpec& in : proc->inputs) {
        if (in.symbol == symbol) {
            kind = &in.kind;
            break;
        }
    }
    if (!kind) {
        for (const kz::OutputSpec& out : proc->outputs) {
            if (out.symbol == symbol) {
                kind = &out.kind;
                break;
            }
        }
    }
    if (!kind) return "";
    std::string unit = kz::kind_unit_text(*context.model, *kind);
    // A unit of "1" marks a dimensionless quantity and is returned as empty, so that labels do not
    // end in a stray 1.
    return unit == "1" ? std::string() : unit;
}

std::string pack_output_field(const FigureContext& context, std::string_view symbol) {
    // Outputs take precedence over inputs, the reverse of input_meaning, so a symbol used for both
    // gets the output's meaning here. The symbol itself is the last resort.
    if (const kz::ProcedureSpec* proc = procedure_of(context)) {
        for (const kz::OutputSpec& out : proc->outputs)
            if (out.symbol == symbol) return out.meaning;
        for (const kz::InputSpec& in : proc->inputs)
            if (in.symbol == symbol) return in.meaning;
    }
    return std::string(symbol);
}

// The suffix is usually a unit. An empty one adds no space, so dimensionless values end at the
// last digit.
std::string fmt_sig4(double x, std::string_view suffix) {
    std::string out = sig4(x);
    if (!suffix.empty()) out += " " + std::string(suffix);
    return out;
}

// ---- Two-input grid chart ----

std::optional<Figure> grid_chart(FigureContext& context, std::string_view x, GridRange x_range, std::string_view y,
                                 GridRange y_range, std::string_view output, std::string_view title) {
    if (!context.run) return std::nullopt;
    const std::optional<double> x0 = si_value(*context.run, x);
    const std::optional<double> y0 = si_value(*context.run, y);
    // The finite check comes before any range is built, because an infinite or NaN centre would
    // spread into every sample.
    if (!x0 || !y0 || !std::isfinite(*x0) || !std::isfinite(*y0)) return std::nullopt;
    // This value comes from the original run, not from a cell. It is the number shown at the
    // marker even though no sample need fall exactly on the given inputs.
    const std::optional<double> z0 = kz::output_number(*context.run, output);
    if (!z0) return std::nullopt;

    const Range xr = grid_range(x_range, *x0), yr = grid_range(y_range, *y0);
    // 12 and 10 steps give 13 by 11 samples, hence up to 143 runs of the model for one chart. Both
    // step counts are even, so each axis has a middle sample.
    const std::vector<double> xs = samples(xr.lo, xr.hi, 12, xr.log);
    const std::vector<double> ys = samples(yr.lo, yr.hi, 10, yr.log);
    const std::string xs_name(x), ys_name(y);
    // An empty optional stands for a run without a usable output. It stays empty and later leaves
    // a blank cell rather than a shaded zero.
    std::vector<std::vector<std::optional<double>>> cells(xs.size(), std::vector<std::optional<double>>(ys.size()));
    std::size_t filled = 0;
    double lo = 0.0, hi = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        for (std::size_t j = 0; j < ys.size(); ++j) {
            const std::optional<kz::Answer> rerun =
                kz::solve_with_numbers(context, {{xs_name, xs[i]}, {ys_name, ys[j]}});
            if (!rerun) continue;
            const std::optional<double> v = kz::output_number(*rerun, output);
            if (!v) continue;
            cells[i][j] = v;
            // The first value found seeds both ends of the range. Starting from 0 would distort
            // the shading when all values lie far from zero.
            lo = filled == 0 ? *v : std::fmin(lo, *v);
            hi = filled == 0 ? *v : std::fmax(hi, *v);
            ++filled;
        }
    }
    if (filled < 4) return std::nullopt;
    // A minimum that is only rounding noise beside the maximum is shown as 0. With hi = 2 the
    // limit is 2e-12, so 1e-15 becomes 0 in the legend.
    if (std::fabs(lo) < 1e-12 * std::fabs(hi)) lo = 0.0;

    const kz::ChartAxis xa = sample_axis(xs.front(), xs.back(), xr.log, kz::kPlotLeft, kz::kPlotRight);
    // The start is the bottom of the plot and the end its top, because SVG y coordinates grow
    // downwards while values should grow upwards.
    const kz::ChartAxis ya = sample_axis(ys.front(), ys.back(), yr.log, kz::kPlotBottom, kz::kPlotTop);
    if (!finite_axis(xa) || !finite_axis(ya)) return std::nullopt;

    std::string body;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const auto [left, right] = cell_edges(xs, i, xr.log);
        const double px0 = xa.project(left), px1 = xa.project(right);
        for (std::size_t j = 0; j < ys.size(); ++j) {
            if (!cells[i][j]) continue;
            const auto [bottom, top] = cell_edges(ys, j, yr.log);
            const double py0 = ya.project(top), py1 = ya.project(bottom);
            // Opacity runs from 0.08 to 0.90, so even the smallest value stays visible against a
            // blank cell. With lo = 0 and hi = 10, a value of 5 gives 0.49. When all values are
            // equal the division is avoided and 0.5 is used.
            const double opacity = hi > lo ? 0.08 + 0.82 * (*cells[i][j] - lo) / (hi - lo) : 0.5;
            // Each rectangle is 0.6 wider and higher than its cell, so neighbours overlap slightly
            // and rounding to one decimal leaves no gaps.
            body += "<rect class=\"kzp-hp\" x=\"" + f1(std::fmin(px0, px1)) + "\" y=\"" + f1(std::fmin(py0, py1)) +
                    "\" width=\"" + f1(std::fabs(px1 - px0) + 0.6) + "\" height=\"" + f1(std::fabs(py1 - py0) + 0.6) +
                    "\" fill-opacity=\"" + kz::fixed_text(opacity, 2) + "\"/>";
        }
    }
    const std::string output_unit = pack_input_field(context, output);
    const std::string value = fmt_sig4(*z0, output_unit);
    kz::chart_axes(body, xa, ya, axis_title(context, x, true), axis_title(context, y, true),
                   shorten_text(std::string(output) + " = " + value, 46));
    // The marker is added after the cells because later SVG elements are painted over earlier
    // ones.
    const std::string mx = f1(xa.project(*x0)), my = f1(ya.project(*y0));
    body += "<circle class=\"kzp-k\" cx=\"" + mx + "\" cy=\"" + my + "\" r=\"8\"/><circle class=\"kzp-m\" cx=\"" + mx +
            "\" cy=\"" + my + "\" r=\"4\"/>";
    body += "<text class=\"kzp-lt\" x=\"504\" y=\"37\" text-anchor=\"end\">" +
            kz::xml_escape("light " + sig4(lo) + " to dark " + sig4(hi)) + "</text>";

    const std::string out_name(output);
    const std::string caption = pack_output_field(context, output) + " (" + out_name + ") over " + xs_name + " from " +
                                sig4(xr.lo) + " to " + sig4(xr.hi) + " and " + ys_name + " from " + sig4(yr.lo) +
                                " to " + sig4(yr.hi) + (xr.log || yr.log ? " (logarithmic axes)" : "") +
                                ": each of the " + std::to_string(filled) +
                                " cells is one computation of the model, shaded by its value (darker is larger; a "
                                "blank cell: inputs the model refuses). Marked: the inputs given, " +
                                out_name + " = " + value + ".";
    return kz::figure_frame(context, "field", title, 340, caption, body);
}

// ---- One-input sweep chart ----

std::optional<Figure> sweep_chart(FigureContext& context, std::string_view word, std::string_view input,
                                  SweepRange range, std::string_view output, std::string_view title) {
    if (!context.run) return std::nullopt;
    const std::optional<double> x0 = si_value(*context.run, input);
    if (!x0 || !std::isfinite(*x0)) return std::nullopt;
    const std::optional<double> y0 = kz::output_number(*context.run, output);
    if (!y0) return std::nullopt;

    double lo = 0.0, hi = 0.0;
    bool log = false;
    switch (range.rule) {
    case SweepRange::Rule::AboveFloor:
        // This sweep is logarithmic and divides and multiplies x0, so a zero or negative input has
        // no chart.
        if (!(*x0 > 0)) return std::nullopt;
        // With a floor of 1 and x0 = 10 the sweep is 2 to 50. With x0 = 2 the lower end is held at
        // the floor and the sweep is 1 to 10.
        lo = std::fmax(*x0 / 5, range.lo);
        hi = std::fmax(10 * range.lo, 5 * *x0);
        log = true;
        break;
    case SweepRange::Rule::Bounded:
        lo = std::fmin(range.lo, *x0);
        hi = std::fmax(range.hi, *x0);
        break;
    case SweepRange::Rule::Symmetric: {
        // The half width is at least 1, so x0 = 0 still gives -1 to 1, while x0 = 4 gives -2 to
        // 10.
        const double d = std::fmax(1.5 * std::fabs(*x0), 1.0);
        lo = *x0 - d;
        hi = *x0 + d;
        break;
    }
    }

    const std::string in_name(input), out_name(output);
    std::vector<std::optional<kz::ChartPoint>> points;
    // The drawn range starts at the given input and grows only with points that were computed. The
    // marker is thus inside it even when x0 lies below the floor, and refused stretches at the
    // ends take no room.
    double x_lo = *x0, x_hi = *x0;
    for (double v : samples(lo, hi, 30, log)) {
        const std::optional<kz::Answer> rerun = kz::solve_with_numbers(context, {{in_name, v}});
        // A refused sample adds no empty entry, so the points on either side of it become
        // neighbours in the series.
        if (!rerun) continue;
        const std::optional<double> y = kz::output_number(*rerun, output);
        if (!y) continue;
        points.emplace_back(kz::ChartPoint{v, *y});
        x_lo = std::fmin(x_lo, v);
        x_hi = std::fmax(x_hi, v);
    }
    if (points.size() < 2) return std::nullopt;

    const std::string x_value = fmt_sig4(*x0, pack_input_field(context, input));
    const std::string y_value = fmt_sig4(*y0, pack_input_field(context, output));
    const std::string top = shorten_text(out_name + " = " + y_value + " at " + in_name + " = " + x_value, 46);
    const std::string body = kz::line_chart({kz::ChartSeries{out_name, points}}, {}, axis_title(context, input, true),
                                            x_lo, x_hi, axis_title(context, output, false), kz::ChartPoint{*x0, *y0},
                                            out_name + " = " + sig4(*y0), top, false, log, true);
    const std::string caption = pack_output_field(context, output) + " (" + out_name + ") against " +
                                pack_output_field(context, input) + " (" + in_name + ") from " + sig4(lo) + " to " +
                                sig4(hi) + (log ? " (logarithmic axis)" : "") + ": " + std::to_string(points.size()) +
                                " points, each computed by the model (points it refuses are left out). Marked: the "
                                "inputs given, " +
                                in_name + " = " + x_value + ", " + out_name + " = " + y_value + ".";
    return kz::figure_frame(context, word, title, 340, caption, body);
}

// ---- Nyquist verdict map ----

std::optional<Figure> nyquist_verdict_map(FigureContext& context) {
    if (!context.run) return std::nullopt;
    // The gain the run was given: the procedure's default is not a choice of
    // the user's, so a run without K gets no map.
    const std::optional<double> k = si_value(*context.run, "K");
    if (!k || !std::isfinite(*k) || !(*k > 0)) return std::nullopt;
    const std::optional<std::vector<double>> den = kz::input_numbers(context, "den");
    if (!den || den->empty()) return std::nullopt;
    // The coefficients run from the highest power down, so the last is the constant term, the only
    // one the map varies.
    const double c = den->back();
    const std::optional<std::string> stable = kz::output_text(context.run->values, "stable");
    if (!stable) return std::nullopt;

    std::vector<double> gains, coefficients;
    // For K = 2 the gains run from 0.1 to 5 in 20 steps of 0.245. The lower end stays above zero
    // because K is positive.
    const double gain_lo = 0.05 * *k, gain_span = 2.5 * *k - gain_lo;
    for (int i = 0; i < 20; ++i) gains.push_back(gain_lo + (static_cast<double>(i) / 20.0) * gain_span);
    gains.push_back(gain_lo + gain_span);
    // The half width is |c| but at least 1, so the span always touches or crosses zero: c = 3
    // gives 0 to 6, and c = 0.2 gives -0.8 to 1.2.
    const double m = std::fmax(std::fabs(c), 1.0);
    const double coef_lo = c - m, coef_span = (c + m) - coef_lo;
    for (int j = 0; j < 12; ++j) coefficients.push_back(coef_lo + (static_cast<double>(j) / 12.0) * coef_span);
    coefficients.push_back(coef_lo + coef_span);

    // These texts are also the cells' categories, and the tones below are listed in the same
    // order, so all three must change together.
    const std::vector<std::string> legend{"stable (Z = 0)", "unstable"};
    std::vector<kz::GridCell> cells;
    for (std::size_t i = 0; i < gains.size(); ++i) {
        for (std::size_t j = 0; j < coefficients.size(); ++j) {
            // A JSON number holds only finite values: such a cell is not run.
            if (!std::isfinite(gains[i]) || !std::isfinite(coefficients[j])) continue;
            // The exact float texts: a rounded text would run another model.
            std::vector<kz::json::Value> entries;
            // All coefficients but the last are copied as given. Writing the bound as e + 1 < size
            // avoids subtracting from an unsigned size.
            for (std::size_t e = 0; e + 1 < den->size(); ++e)
                entries.push_back(kz::json::Value::number_unchecked(kz::float_repr((*den)[e])));
            entries.push_back(kz::json::Value::number_unchecked(kz::float_repr(coefficients[j])));
            const std::optional<kz::Answer> rerun = kz::solve_with_overrides(
                context, {{"K", kz::InputValue::number(gains[i])},
                          {"den", kz::InputValue::json(kz::json::Value::array(std::move(entries)))}});
            if (!rerun) continue;
            const kz::json::Value* verdict = nullptr;
            for (const kz::NamedValue& v : rerun->values) {
                if (v.name == "stable") {
                    verdict = &v.value;
                    break;
                }
            }
            // Only a true or false verdict can be coloured. A missing or other value leaves the
            // cell out instead of counting it as unstable.
            if (!verdict || !verdict->is_bool()) continue;
            cells.push_back(kz::GridCell{i, j, verdict->as_bool() ? legend[0] : legend[1]});
        }
    }
    if (cells.size() < 4) return std::nullopt;

    const std::optional<double> z = kz::output_number(*context.run, "Z");
    // Z is optional here, unlike "stable": without it the map is still drawn and its text is left
    // empty.
    const std::string z_text = z ? sig4(*z) : std::string();
    const std::string marked = "K = " + sig4(*k) + ": Z = " + z_text + ", stable: " + *stable;
    const std::string top = shorten_text(marked, 46);
    const std::vector<kz::Tone> tones{kz::verdict_tone("stable", legend[0]), kz::verdict_tone("stable", legend[1])};
    const std::string body = kz::cell_grid_chart(gains, coefficients, cells, *k, c, legend, "Loop gain K",
                                                 "Constant term of D(s)", top, tones);
    const std::string caption =
        "The verdict of the Nyquist criterion (stable when no closed-loop pole lies in the right half plane, Z = 0) "
        "over the loop gain K from " +
        sig4(gains.front()) + " to " + sig4(gains.back()) + " and the denominator's constant coefficient from " +
        sig4(coefficients.front()) + " to " + sig4(coefficients.back()) +
        ", the other coefficients as given: each of the " + std::to_string(cells.size()) +
        " cells is one run of the model, coloured by its verdict. Marked: the inputs given, K = " + sig4(*k) +
        ", Z = " + z_text + ", stable: " + *stable + ".";
    return kz::figure_frame(context, "decision", "Nyquist criterion: where the closed loop is stable", 340, caption,
                            body);
}

}  // namespace ctrl

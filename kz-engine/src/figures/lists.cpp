// The chooser's figures of an answer's own numbers, which run nothing: number
// lists as bars, a line or an x-y chart; matrix outputs as shaded cells; the
// numeric members of a record output; and the plain numeric outputs of one
// unit side by side.
#include <algorithm>
#include <cmath>

#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

// The label is cut to 70 first, and the opening is then tested in lower case, so a label that
// starts with "the " in either case keeps its own article: "the total cost" becomes "The total
// cost, as computed" and not "The computed the total cost".
std::string computed_title(std::string_view label) {
    const std::string cut = truncate_text(label, 70);
    if (lower_text(cut).rfind("the ", 0) == 0) return capitalize_first(cut) + ", as computed";
    return "The computed " + sentence_case(cut);
}

// Accepts only a full rectangle of 1 to 40 rows and 1 to 40 columns. One bad row turns down the
// whole value and no partial matrix comes back, so callers may read row 0 and its width without a
// check of their own.
std::optional<std::vector<std::vector<double>>> matrix_of_output(const json::Value& value) {
    if (!value.is_array()) return std::nullopt;
    const std::vector<json::Value>& rows = value.items();
    if (rows.empty() || rows.size() > 40) return std::nullopt;
    std::vector<std::vector<double>> out;
    out.reserve(rows.size());
    for (const json::Value& row : rows) {
        if (!row.is_array()) return std::nullopt;
        std::optional<std::vector<double>> xs = json_numbers(row.items());
        if (!xs) return std::nullopt;
        // While out is empty this is the first row, which sets the width and must hold 1 to 40
        // numbers. Later rows are only compared with it: [[1, 2], [3]] fails at the second row,
        // because 1 is not 2.
        if (out.empty() ? xs->empty() || xs->size() > 40 : xs->size() != out[0].size()) return std::nullopt;
        out.push_back(std::move(*xs));
    }
    return out;
}

namespace {

// An output's value as a list of 1 to 400 finite numbers.
std::optional<std::vector<double>> number_list(const json::Value& value) {
    if (!value.is_array()) return std::nullopt;
    const std::vector<json::Value>& items = value.items();
    if (items.empty() || items.size() > 400) return std::nullopt;
    return json_numbers(items);
}

// A numeric list output with its parsed values. The record is borrowed from the facts' outputs and
// not owned, so a NumberList must not outlive them.
struct NumberList {
    const OutputRecord* record = nullptr;
    std::vector<double> values;
};

// True when no value has a fractional part: 3.0 passes, 2.5 leaves 0.5 and fails. An empty list
// passes too. The answer decides which lists may be plotted as y and which may share an entry
// chart.
bool whole_list(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return v - std::trunc(v) == 0.0; });
}

// Equal neighbours fail, so [1, 2, 2, 3] stops at the third value. Lists of no or one value pass,
// which is why list_plot_figure asks for four values before it calls this.
bool strictly_increasing(const std::vector<double>& values) {
    for (std::size_t i = 1; i < values.size(); ++i)
        if (!(values[i] > values[i - 1])) return false;
    return true;
}

// Names that belong together: the same first or last three bytes, equal, or
// both shorter than three bytes.
bool related_names(std::string_view a, std::string_view b) {
    if (a == b || (a.size() < 3 && b.size() < 3)) return true;
    // Besides keeping a short name apart from a long one ("x" and "x_opt" are not related), this
    // guards the next line, where size() - 3 would wrap around for a shorter name.
    if (a.size() < 3 || b.size() < 3) return false;
    return a.substr(0, 3) == b.substr(0, 3) || a.substr(a.size() - 3) == b.substr(b.size() - 3);
}

// The output is looked up as a whole by its name, even where its value is a list or a record.
std::string label_of(const AnswerFacts& facts, const std::string& name) {
    return value_label(facts.outputs, ValueRef::scalar(name));
}

std::string fixed1(double x) { return fixed_text(x, 1); }

// Needs a non-empty x and at least one y, each y as long as x, since x is read at the index of
// each y value. list_plot_figure checks this before the call.
FigureDrawing xy_chart(const AnswerFacts& facts, const NumberList& x, const std::vector<const NumberList*>& ys) {
    const auto [xlo, xhi] = padded_range(*std::min_element(x.values.begin(), x.values.end()),
                                         *std::max_element(x.values.begin(), x.values.end()));
    // Both bounds start at 0 and not at the first value, so the range takes in zero, where the
    // stems begin. Values from 2.5 to 7.5 give 0 to 7.5 before padding.
    double ymin = 0.0;
    double ymax = 0.0;
    for (const NumberList* y : ys) {
        for (double v : y->values) {
            ymin = std::min(ymin, v);
            ymax = std::max(ymax, v);
        }
    }
    const auto [ylo, yhi] = padded_range(ymin, ymax);
    const ChartAxis xa{xlo, xhi, kPlotLeft, kPlotRight, false};
    // The low end is tied to the bottom of the plot and the high end to its top, so larger values
    // are drawn higher although SVG counts y downwards.
    const ChartAxis ya{ylo, yhi, kPlotBottom, kPlotTop, false};
    const std::string x_title = label_of(facts, x.record->name);
    const std::string y_title = ys.size() == 1 ? label_of(facts, ys[0]->record->name) : std::string("Value");

    std::string body;
    chart_axes(body, xa, ya, x_title, y_title, facts.headline);
    const double zero = ya.project(0.0);
    std::vector<LegendEntry> legend;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < ys.size(); ++k) {
        const std::vector<double>& yv = ys[k]->values;
        std::vector<std::optional<ChartPoint>> points;
        for (std::size_t i = 0; i < yv.size(); ++i) points.push_back(ChartPoint{x.values[i], yv[i]});
        body += "<path class=\"" + series_class("kzp-c", k) + "\" d=\"" + path_data(points, xa, ya) + "\"/>";
        // The path above runs through every point, but circles stop after 200 and stems are drawn
        // only for series of up to 40 points. A list of 300 gets a full line, 200 circles and no
        // stems.
        for (std::size_t i = 0; i < yv.size() && i < 200; ++i) {
            const double px = xa.project(x.values[i]);
            const double py = ya.project(yv[i]);
            if (yv.size() <= 40)
                body += "<line class=\"kzp-g\" x1=\"" + fixed1(px) + "\" y1=\"" + fixed1(zero) + "\" x2=\"" +
                        fixed1(px) + "\" y2=\"" + fixed1(py) + "\"/>";
            body += "<circle class=\"" + series_class("kzp-d", k) + "\" cx=\"" + fixed1(px) + "\" cy=\"" + fixed1(py) +
                    "\" r=\"3.5\"/>";
        }
        // The same index k picks the class of the path, the circles and the legend entry, so the
        // three must stay in step for the legend to match the drawing.
        legend.push_back({ys[k]->record->name, series_class("kzp-b", k)});
        names.push_back(ys[k]->record->name);
    }
    if (ys.size() > 1) legend_rows(body, legend);

    FigureDrawing d;
    // Parenthesized text is removed before the cut, so it doesn't use up the 50 allowed for each
    // name. With several series the title starts with "Value", as the axis does.
    d.title = truncate_text(strip_parenthesized(y_title), 50) + " against " +
              sentence_case(truncate_text(strip_parenthesized(x_title), 50));
    d.body = std::move(body);
    d.description = "The computed " + join_text(names, " and ") + " plotted against " + x.record->name + " (" +
                    std::to_string(x.values.size()) + " points, from your inputs).";
    return d;
}

// Draws values by their position in the list. The first candidate is the reference: it sets the
// length, the unit and the wholeness that others must share to join it, and it alone is quoted in
// the description. The candidates must not be empty.
FigureDrawing entry_chart(const AnswerFacts& facts, const std::vector<NumberList>& candidates) {
    const NumberList& ref = candidates[0];
    const std::size_t n = ref.values.size();
    const bool whole = whole_list(ref.values);
    std::vector<const NumberList*> series{&ref};
    // At most three series are drawn. Each candidate is compared with the reference and not with
    // the other members, so two members can both be related to it and not to each other.
    for (std::size_t i = 1; i < candidates.size() && series.size() < 3; ++i) {
        const NumberList& c = candidates[i];
        // Equal length is required because both charts below run each series over the same n
        // entries, and an equal unit because the series share one value axis.
        if (c.values.size() == n && c.record->unit == ref.record->unit && whole_list(c.values) == whole &&
            related_names(ref.record->name, c.record->name))
            series.push_back(&c);
    }

    std::vector<std::string> categories;
    // The first output that is a list of n strings names the entries: beside three numbers, ["a",
    // "b", "c"] labels the three bars. A list with even one entry that isn't a string is passed
    // over.
    for (const OutputRecord& o : facts.outputs) {
        if (!o.value.is_array() || o.value.items().size() != n) continue;
        const std::vector<json::Value>& items = o.value.items();
        if (!std::all_of(items.begin(), items.end(), [](const json::Value& v) { return v.is_string(); })) continue;
        for (const json::Value& v : items) categories.push_back(truncate_text(v.as_string(), 10));
        break;
    }
    // Without such a list the entries are numbered from 1.
    if (categories.empty())
        for (std::size_t i = 1; i <= n; ++i) categories.push_back(std::to_string(i));

    std::string y_title;
    if (series.size() == 1) {
        y_title = label_of(facts, ref.record->name);
    } else {
        const std::string& u = ref.record->unit;
        // The unit "1" is treated like an empty one, so no "Value (1)" appears on the axis.
        y_title = u.empty() || u == "1" ? std::string("Value") : "Value (" + u + ")";
    }

    std::vector<std::string> names;
    for (const NumberList* s : series) names.push_back(s->record->name);
    std::string body;
    // Up to 40 entries are drawn as bars; longer lists become lines.
    if (n <= 40) {
        std::vector<BarSeries> bars;
        for (const NumberList* s : series) {
            BarSeries b{s->record->name, {}};
            for (double v : s->values) b.values.push_back(v);
            bars.push_back(std::move(b));
        }
        body = bar_chart(categories, bars, {}, "Entry", y_title, facts.headline);
    } else {
        std::vector<ChartSeries> lines;
        for (const NumberList* s : series) {
            ChartSeries line{s->record->name, {}};
            for (std::size_t i = 0; i < n; ++i)
                line.points.push_back(ChartPoint{static_cast<double>(i + 1), s->values[i]});
            lines.push_back(std::move(line));
        }
        body = line_chart(lines, {}, "Entry", 1.0, static_cast<double>(n), y_title, std::nullopt, "", facts.headline,
                          true, false, false);
    }

    std::vector<std::string> shown;
    // Only the first eight values of the reference are quoted. Eight entries are listed in full,
    // while nine give eight values and then "...".
    for (std::size_t i = 0; i < n && i < 8; ++i) shown.push_back(number_text(4, ref.values[i]));
    FigureDrawing d;
    d.title =
        series.size() == 1 ? computed_title(strip_parenthesized(y_title)) : "The computed " + join_text(names, ", ");
    d.body = std::move(body);
    d.description = "Every entry of " + join_text(names, ", ") + " as computed for your inputs (" + std::to_string(n) +
                    " entries" + (series.size() > 1 ? ", " + ref.record->name + " first" : std::string()) + ": " +
                    join_text(shown, ", ") + (n >= 9 ? ", ..." : "") + ").";
    return d;
}

}  // namespace

// Tries an x-y chart first and falls back to a chart by entry. The x list is the first, in output
// order, that has at least four rising values and finds a partner; a rising list without one is
// passed over, and the search goes on.
std::optional<FigureDrawing> list_plot_figure(const AnswerFacts& facts) {
    std::vector<NumberList> candidates;
    for (const OutputRecord& o : facts.outputs) {
        std::optional<std::vector<double>> xs = number_list(o.value);
        // Only the first candidate must have two values, since it becomes the reference of
        // entry_chart. From [5], [1, 2, 3], [7] the first is dropped and the last kept, but [7] is
        // too short for an x and matches no length, so it is not drawn.
        if (!xs || (candidates.empty() && xs->size() < 2)) continue;
        candidates.push_back(NumberList{&o, std::move(*xs)});
    }
    if (candidates.empty()) return std::nullopt;

    for (const NumberList& x : candidates) {
        if (x.values.size() < 4 || !strictly_increasing(x.values)) continue;
        std::vector<const NumberList*> ys;
        for (const NumberList& y : candidates) {
            if (ys.size() >= 3) break;
            // The name test keeps x from being plotted against itself. Lists of whole numbers are
            // not taken as y: with t = [0, 1, 2, 3], a list of fractions is plotted against t, but
            // [2, 5, 1, 4] is left to the entry chart.
            if (y.record->name != x.record->name && y.values.size() == x.values.size() && !whole_list(y.values))
                ys.push_back(&y);
        }
        if (!ys.empty()) return xy_chart(facts, x, ys);
    }
    return entry_chart(facts, candidates);
}

// Draws the first output that qualifies and ignores later matrices.
std::optional<FigureDrawing> matrix_entry_map(const AnswerFacts& facts) {
    for (const OutputRecord& o : facts.outputs) {
        // The match is case-sensitive and finds "edge" anywhere in the name, so "edges" is skipped
        // and "Edges" is not.
        if (o.name.find("edge") != std::string::npos) continue;
        const std::optional<std::vector<std::vector<double>>> m = matrix_of_output(o.value);
        // A single cell is not worth a map, but one row or one column of several cells still is.
        if (!m || m->size() * (*m)[0].size() == 1) continue;
        const std::size_t rows = m->size();
        const std::size_t columns = (*m)[0].size();
        std::vector<std::string> row_labels;
        std::vector<std::string> column_labels;
        for (std::size_t i = 1; i <= rows; ++i) row_labels.push_back(std::to_string(i));
        for (std::size_t i = 1; i <= columns; ++i) column_labels.push_back(std::to_string(i));
        FigureDrawing d;
        // Headed by the matrix it draws, not by the answer's primary value
        // (the Riccati solution P of an LQR answer, not its gain K).
        const std::string heading = o.meaning.empty() ? o.name : o.name + ": " + truncate_text(o.meaning, 50);
        d.body = heatmap_cells(*m, row_labels, column_labels, heading);
        // A meaning is written in lower case but for a name ("Riccati
        // solution"), which keeps its capital in the title.
        const std::string label = truncate_text(o.meaning.empty() ? o.name : o.meaning, 60);
        // A label that already opens with "the " goes through computed_title, which avoids a
        // doubled article.
        d.title = (lower_text(label).rfind("the ", 0) == 0 ? computed_title(label) : "The computed " + label) + " (" +
                  std::to_string(rows) + " x " + std::to_string(columns) + ")";
        d.description =
            "Each cell is one entry of " + o.name + " for your inputs (row by row; shade by size and sign).";
        return d;
    }
    return std::nullopt;
}

std::optional<FigureDrawing> record_members_figure(const AnswerFacts& facts, std::size_t minimum) {
    for (const OutputRecord& o : facts.outputs) {
        if (!o.value.is_object()) continue;
        const auto& members = o.value.members();
        // A record with members "re" and "im" is skipped, whatever else it holds.
        if (o.value.find("re") && o.value.find("im")) continue;
        // This counts all members, numeric or not; the numeric ones are counted again after the
        // loop. With a minimum of 3, a record of four members with two numbers passes here and
        // fails there.
        if (members.size() < minimum || members.size() > 30) continue;
        std::vector<std::string> categories;
        BarSeries series{o.name, {}};
        std::vector<std::string> items;
        for (const auto& [name, value] : members) {
            const std::optional<double> x = finite_json_number(value);
            if (!x) continue;
            // Category, bar value and description item are added together, and only for numeric
            // members, so the three lists stay aligned.
            categories.push_back(truncate_text(name, 10));
            series.values.push_back(*x);
            items.push_back(name + " " + number_text(4, *x));
        }
        // The test for empty matters when the minimum is 0, where the first test alone would let a
        // record without numbers through.
        if (categories.size() < minimum || categories.empty()) continue;
        const std::string y_title = label_of(facts, o.name);
        FigureDrawing d;
        d.body = bar_chart(categories, {series}, {}, "", y_title, facts.headline);
        d.title = computed_title(strip_parenthesized(y_title));
        d.description =
            capitalize_first(strip_parenthesized(y_title)) + " for your inputs: " + join_text(items, ", ") + ".";
        return d;
    }
    return std::nullopt;
}

// Bars share one axis, so only outputs of one unit are drawn: the unit that most numeric outputs
// carry.
std::optional<FigureDrawing> values_figure(const AnswerFacts& facts, std::size_t minimum) {
    std::vector<const OutputRecord*> numeric;
    for (const OutputRecord& o : facts.outputs)
        if (finite_json_number(o.value)) numeric.push_back(&o);
    if (numeric.empty()) return std::nullopt;

    std::vector<const OutputRecord*> group;
    for (const OutputRecord* o : numeric) {
        std::vector<const OutputRecord*> same;
        for (const OutputRecord* p : numeric)
            if (p->unit == o->unit) same.push_back(p);
        // The comparison is strict, so a tie goes to the unit met first: units m, s, m, s draw the
        // two in m. Units are compared as exact text, so "" and "1" form separate groups although
        // both get the axis title "Value".
        if (same.size() > group.size()) group = std::move(same);
    }
    const std::size_t m = group.size();
    // The minimum is held against the whole group, while the loop below draws only its first 12.
    // The group has at least one member here, because numeric was not empty, so group[0] can be
    // read.
    if (m < minimum) return std::nullopt;

    std::vector<std::string> categories;
    BarSeries series;
    std::vector<std::string> items;
    for (std::size_t i = 0; i < m && i < 12; ++i) {
        const OutputRecord& o = *group[i];
        // Dereferenced without a test because the group holds only outputs for which this same
        // call gave a number.
        const double x = *finite_json_number(o.value);
        categories.push_back(symbol_label(o.name, o.meaning));
        series.values.push_back(x);
        items.push_back(o.name + " (" + (o.meaning.empty() ? o.name : o.meaning) + ") = " + number_text(4, x));
    }
    const std::string& unit = group[0]->unit;
    const std::string y_title = unit.empty() || unit == "1" ? std::string("Value") : "Value (" + unit + ")";
    FigureDrawing d;
    d.body = bar_chart(categories, {series}, {}, "", y_title, facts.headline);
    d.title = m == 1 ? computed_title(strip_parenthesized(label_of(facts, group[0]->name)))
                     : std::string("The computed values side by side");
    d.description = std::string(m == 1 ? "The answer" : "Every answer of one unit") +
                    " for your inputs: " + join_text(items, "; ") + ".";
    return d;
}

}  // namespace kz

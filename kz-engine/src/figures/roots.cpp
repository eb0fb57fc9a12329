// Complex outputs in the complex plane: the answer's own roots as ringed,
// labelled dots, and the paths they take while the strongest input runs over
// its range (every value run, the user's own included).
#include <algorithm>
#include <cmath>
#include <limits>

#include "kz/figures/chooser.h"
#include "kz/num.h"

namespace kz {

// Builds the SVG body in layers: axes, then the unit circle and traces inside a clip group, then
// the root markers and labels after the group closes, so the clip cannot cut them. Traces and
// roots are separate inputs and need not match in number; with both empty the axes are still
// drawn.
std::string complex_roots_figure(const std::vector<std::vector<Complex>>& traces, const std::vector<ComplexRoot>& roots,
                                 bool unit_circle, std::string_view title) {
    // Both lists start with 0, so the origin counts towards the axes and neither list is empty
    // when no trace or root is given.
    std::vector<double> res{0.0};
    std::vector<double> ims{0.0};
    // The circle's extremes join the data before the axes are fitted; with roots near 0.1 alone
    // the axes could otherwise stop well short of 1.
    if (unit_circle) {
        res.insert(res.end(), {-1.0, 1.0});
        ims.insert(ims.end(), {-1.0, 1.0});
    }
    for (const std::vector<Complex>& t : traces) {
        for (const Complex& c : t) {
            res.push_back(c.re);
            ims.push_back(c.im);
        }
    }
    for (const ComplexRoot& r : roots) {
        res.push_back(r.re);
        ims.push_back(r.im);
    }
    const auto [ra, ia] = equal_scale_axes(res, ims);
    const auto px = [](double x) { return fixed_text(x, 1); };

    std::string body;
    chart_axes(body, ra, ia, "Real part", "Imaginary part", title);
    body +=
        "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
        "<g clip-path=\"url(#CLIPID)\">";
    // The radius is measured along the real axis alone, as the distance from 0 to 1, so the circle
    // is true only while both axes share one scale.
    if (unit_circle)
        body += "<circle class=\"kzp-c4\" stroke-dasharray=\"5 4\" cx=\"" + px(ra.project(0.0)) + "\" cy=\"" +
                px(ia.project(0.0)) + "\" r=\"" + px(ra.project(1.0) - ra.project(0.0)) + "\"/>";
    // The roots' labels go where no trace or other root lies under them
    // (only the root's name when its value does not fit), else nowhere.
    LabelObstacles obstacles;
    for (std::size_t k = 0; k < traces.size(); ++k) {
        std::vector<std::optional<ChartPoint>> points;
        // Each trace opens its own obstacle line, even if it stays empty, so the end of one trace
        // is not joined to the start of the next.
        obstacles.lines.emplace_back();
        for (const Complex& c : traces[k]) {
            points.push_back(ChartPoint{c.re, c.im});
            const double x = ra.project(c.re), y = ia.project(c.im);
            if (std::isfinite(x) && std::isfinite(y)) obstacles.lines.back().emplace_back(x, y);
        }
        const std::string d = path_data(points, ra, ia);
        if (!d.empty()) body += "<path class=\"" + series_class("kzp-c", k % 4) + "\" d=\"" + d + "\"/>";
    }
    body += "</g>";
    for (const ComplexRoot& root : roots) {
        const double x = ra.project(root.re), y = ia.project(root.im);
        // The box reaches 8 from the centre while the marker's radius is 6, which leaves 2 of
        // clearance. This loop runs to its end before any label is placed, so the first label
        // already avoids the last root.
        obstacles.boxes.push_back({x - 8, y - 8, x + 8, y + 8});
    }
    for (const ComplexRoot& root : roots) {
        const double x = ra.project(root.re), y = ia.project(root.im);
        body += "<circle class=\"kzp-m\" cx=\"" + px(x) + "\" cy=\"" + px(y) + "\" r=\"6\"/>";
        std::optional<PlacedLabel> label =
            marker_label_text("kzp-mt", root.name + " = " + complex_text(root.re, root.im), 15, true, x, y, obstacles);
        if (!label) label = marker_label_text("kzp-mt", root.name, 15, true, x, y, obstacles);
        if (label) {
            body += label->text;
            // A placed label becomes an obstacle for the labels after it, so earlier roots get
            // first choice of space.
            obstacles.boxes.push_back(label->box);
        }
    }
    return body;
}

// Collects up to four complex outputs, sweeps the first input to get each one's path, and hands
// both to complex_roots_figure. The marked roots come from the answer already at hand and cost no
// run, so the figure still appears when the budget allows no sweep.
std::optional<FigureDrawing> root_traces(FigureRunner& runner, const AnswerFacts& facts,
                                         const std::vector<SweepInput>& inputs) {
    std::vector<std::string> names;
    for (const OutputRecord& o : facts.outputs) {
        if (names.size() >= 4) break;
        if (o.value.is_object() && o.value.find("re") && o.value.find("im")) names.push_back(o.name);
    }
    if (names.empty()) return std::nullopt;
    // Looks an output up by name, since a re-run's records are searched for the same names as the
    // original answer. A missing name and a value that is not complex both give nothing.
    const auto value_of = [](const std::vector<OutputRecord>& records, const std::string& name) {
        for (const OutputRecord& o : records)
            if (o.name == name) return complex_value(o.value);
        return std::optional<Complex>();
    };

    std::vector<ComplexRoot> roots;
    for (const std::string& name : names)
        if (const std::optional<Complex> c = value_of(facts.outputs, name)) roots.push_back({name, c->re, c->im});
    // Traces are indexed like names, not like roots: roots can be shorter when a value with both
    // members still fails to convert.
    std::vector<std::vector<Complex>> traces(names.size());

    if (!inputs.empty() && runner.model) {
        const SweepInput& a = inputs[0];
        const std::uint64_t r = remaining_runs(runner);
        // About three tenths of the remaining runs, but at least 9 where that many are left, and
        // at most 31. With 120 left, 36 becomes 31; with 20 left, 6 becomes 9; with 2 left, n is
        // 2, the ends of the range.
        std::uint64_t n = std::max<std::uint64_t>(std::min<std::uint64_t>(r, 9), r * 3 / 10);
        if (n < 3) n = 2;
        n = std::min<std::uint64_t>(n, 31);
        const std::vector<double> values = sweep_values(a, static_cast<std::size_t>(n));
        std::vector<std::pair<double, std::vector<std::optional<Complex>>>> samples;
        // The ends run first and then the midpoints, so a budget that gives out part way still
        // leaves values spread over the whole range.
        for (std::size_t index : bisection_order(values.size())) {
            if (!run_admitted(runner)) break;
            const double x = values[index];
            const std::optional<Answer> run = run_for_figure(runner, inputs_with_axis_value(facts.inputs, a, x));
            if (!run) continue;
            const std::vector<OutputRecord> records = output_records(*runner.model, runner.key, *run);
            std::vector<std::optional<Complex>> sample;
            for (const std::string& name : names) sample.push_back(value_of(records, name));
            samples.emplace_back(x, std::move(sample));
        }
        // The samples arrive in bisection order and must go back to ascending input order, or the
        // path would jump to and fro across the plane.
        std::stable_sort(samples.begin(), samples.end(),
                         [](const auto& p, const auto& q) { return p.first < q.first; });
        for (const auto& [x, sample] : samples)
            for (std::size_t k = 0; k < names.size(); ++k)
                if (sample[k]) traces[k].push_back(*sample[k]);
    }

    bool unit_circle = false;
    for (const OutputRecord& o : facts.outputs)
        if (o.meaning.find("radius") != std::string::npos || o.name == "radius") unit_circle = true;

    std::string given;
    for (const ComplexRoot& root : roots)
        given += (given.empty() ? "" : ", ") + root.name + " = " + complex_text(root.re, root.im);
    FigureDrawing d;
    d.body = complex_roots_figure(traces, roots, unit_circle, facts.headline);
    d.title = "The roots in the complex plane";
    d.description = "Your inputs give " + given + ".";
    if (!inputs.empty()) {
        const std::string label = sweep_input_label(inputs[0]);
        const auto [lo, hi] = sweep_range(inputs[0]);
        d.title += " as " + label + " varies";
        d.description += " The lines trace each root as " + label + " runs from " + number_text(4, lo) + " to " +
                         number_text(4, hi) + " (the other inputs as entered).";
    }
    if (unit_circle) d.description += " Dashed: the unit circle.";
    return d;
}

}  // namespace kz

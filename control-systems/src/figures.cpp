// The control model's figure choice and its figures that draw one run:
// matrix heat maps, complex-plane maps (with a trace of re-runs), plane
// vectors, the given and computed diagram and the Jury bars, with the value
// texts they write.
#include "ctrl/figures.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "kz/figkit.h"
#include "kz/figures.h"
#include "kz/num.h"
#include "kz/text.h"

namespace ctrl {

using kz::Figure;
using kz::FigureContext;
using kz::json::Value;

namespace {

// Coordinates and sizes written into the SVG markup in this file pass through here, so they carry
// one decimal, while values meant for reading go through sig4 instead.
std::string f1(double x) { return kz::fixed_text(x, 1); }
// Both complex_text and value_text end here for numbers, so a value has the same rounding in a
// chart's title line, in its description and in a diagram row.
std::string sig4(double x) { return kz::number_text(4, x); }

// The separator goes before each part but the first, so nothing trails at the end. An empty list
// gives an empty string and a single part comes back unchanged.
template <class T>
std::string joined(const std::vector<T>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// Returns the first output of that name, or null when there is none. The pointer points into the
// caller's vector, so it must not be used after that vector has changed or gone.
const kz::NamedValue* find_output(const std::vector<kz::NamedValue>& outputs, std::string_view name) {
    for (const kz::NamedValue& v : outputs)
        if (v.name == name) return &v;
    return nullptr;
}

// The value the run used for a numeric input: the first SI entry of the name.
std::optional<double> si_value(const kz::Answer& run, std::string_view name) {
    // An empty result means the run recorded no such name. The value itself is not checked, so
    // callers test it with isfinite before they use it.
    for (const auto& [symbol, value] : run.si)
        if (symbol == name) return value;
    return std::nullopt;
}

// Gives callers a list to loop over even when the context holds no run. The empty list is static
// because the function returns a reference, and a local one would be gone on return.
const std::vector<kz::NamedValue>& run_outputs(const FigureContext& context) {
    static const std::vector<kz::NamedValue> none;
    return context.run ? context.run->values : none;
}

}  // namespace

// ---- Value texts ----

// Written as the answer writes complex numbers, with "i".
std::string complex_text(double re, double im) {
    // A part more than twelve orders of magnitude smaller than the other is taken as rounding
    // noise and set to zero. With re = 1e-15 and im = 2 the limit is 2e-12, so re becomes 0. If
    // both parts are 0, neither strict comparison holds and the real branch below writes the
    // number.
    if (std::fabs(re) < std::fabs(im) * 1e-12) re = 0.0;
    if (std::fabs(im) < std::fabs(re) * 1e-12) im = 0.0;
    if (im == 0.0) return sig4(re);
    // The sign is written as a separate word and the number after it is made positive, so 3 - 2i
    // does not come out as "3 + -2i".
    if (im > 0) return sig4(re) + " + " + sig4(im) + "i";
    return sig4(re) + " - " + sig4(-im) + "i";
}

std::string value_text(const Value& value) {
    switch (value.type()) {
    case kz::json::Type::Null: return "none";
    case kz::json::Type::Bool: return value.as_bool() ? "yes" : "no";
    case kz::json::Type::Number: {
        // A number that has no finite value gives an empty text here, unlike a null, which is
        // written as "none".
        const std::optional<double> x = kz::finite_json_number(value);
        return x ? sig4(*x) : std::string();
    }
    case kz::json::Type::String:
        // An infinite answer value ("inf", "-inf") as the sign the card shows.
        if (const std::optional<double> inf = kz::json::infinity_value(value)) return *inf < 0 ? "-∞" : "∞";
        return value.as_string();
    // Each item goes through value_text again, so nested lists keep their brackets: a two by two
    // matrix reads "[[1, 2], [3, 4]]", and complex entries inside a list are written with "i".
    case kz::json::Type::Array: {
        std::string out = "[";
        for (std::size_t i = 0; i < value.items().size(); ++i) {
            if (i) out += ", ";
            out += value_text(value.items()[i]);
        }
        return out + "]";
    }
    case kz::json::Type::Object: {
        // An object counts as a complex number only when it has both "re" and "im" and both are
        // finite. Any other object falls through to its plain JSON text.
        const Value* re = value.find("re");
        const Value* im = value.find("im");
        if (re && im) {
            const std::optional<double> r = kz::finite_json_number(*re);
            const std::optional<double> i = kz::finite_json_number(*im);
            if (r && i) return complex_text(*r, *i);
        }
        return kz::json::write(value);
    }
    }
    // Each case above returns, so this line is reached only by a type value outside the listed
    // ones. It gives the function a result on that path too.
    return "";
}

// The limit n counts characters rather than bytes, so a multi-byte letter is not cut in half. The
// ellipsis is part of the limit: with n = 46 a longer text keeps 45 characters and gets the
// ellipsis as the 46th.
std::string shorten_text(std::string_view text, std::size_t n) {
    const std::vector<std::string_view> chars = kz::utf8_characters(text);
    if (chars.size() <= n) return std::string(text);
    // Without this test a text cut to zero characters would still get the ellipsis and be one
    // character too long.
    if (n == 0) return "";
    std::string out;
    // Written as i + 1 < n rather than with n - 1, so the unsigned arithmetic cannot wrap around
    // at zero.
    for (std::size_t i = 0; i + 1 < n; ++i) out += chars[i];
    return out + "\xE2\x80\xA6";
}

// ---- Matrix heat maps ----

namespace {

// One block of the heat map. The number of column labels is what matrix_heatmaps takes as the
// block's width, so whoever fills this must give one label per column. The from_output flag
// decides whether the text calls the matrix given or computed.
struct HeatMatrix {
    std::vector<std::vector<double>> rows;
    std::string symbol;
    bool from_output = false;
    std::vector<std::string> column_labels;
};

// Numbers start at 1, as in matrix notation: "A" with a count of 3 gives A1, A2, A3.
std::vector<std::string> numbered_labels(std::string_view symbol, std::size_t count) {
    std::vector<std::string> labels;
    for (std::size_t i = 1; i <= count; ++i) labels.push_back(std::string(symbol) + std::to_string(i));
    return labels;
}

// A list of numbers as a matrix: one row for "C" and "K" (gain and output
// rows), one column otherwise.
HeatMatrix vector_matrix(const MatrixEntry& entry, const std::vector<double>& values) {
    // The flag and symbol are copied from the entry, so the same helper serves inputs and outputs.
    HeatMatrix m{{}, entry.symbol, entry.from_output, {}};
    if (entry.symbol == "C" || entry.symbol == "K") {
        m.rows.push_back(values);
        m.column_labels = numbered_labels(entry.symbol, values.size());
    } else {
        // Each value becomes a row of its own, which makes the block one column wide, so it needs
        // exactly one label.
        for (double v : values) m.rows.push_back({v});
        m.column_labels = {entry.symbol == "eigenvalues" ? std::string("\xCE\xBB") : entry.symbol};
    }
    return m;
}

// Tries the input as a matrix first and as a plain list of numbers second. A matrix that is empty
// or has an entry that is not finite is not drawn as such, and the list reading then decides
// whether there is anything to show.
std::optional<HeatMatrix> given_matrix(const FigureContext& context, const MatrixEntry& entry) {
    if (const std::optional<kz::CoercedValue> c = kz::input_by_symbol(context, entry.symbol)) {
        if (const auto* m = std::get_if<kz::CoercedValue::Matrix>(&c->value); m && !m->v.empty()) {
            bool finite = true;
            for (const auto& row : m->v)
                for (double x : row) finite = finite && std::isfinite(x);
            // Reading m->v[0] relies on the emptiness test above. The first row sets the width,
            // and matrix_heatmaps puts NaN where a later row is shorter.
            if (finite) return HeatMatrix{m->v, entry.symbol, false, numbered_labels(entry.symbol, m->v[0].size())};
        }
    }
    if (const std::optional<std::vector<double>> v = kz::input_numbers(context, entry.symbol))
        return vector_matrix(entry, *v);
    return std::nullopt;
}

// An output can come in three shapes, tried in this order: a list of lists, a flat list of
// numbers, and a list of complex points. The first shape that fits decides the layout, and an
// output that fits none is left out of the figure.
std::optional<HeatMatrix> computed_matrix(const FigureContext& context, const MatrixEntry& entry) {
    const kz::NamedValue* out = find_output(run_outputs(context), entry.symbol);
    if (!out || !out->value.is_array() || out->value.items().empty()) return std::nullopt;
    const std::vector<Value>& items = out->value.items();
    // This starts as true and would stay so for an empty list, which is why empty lists are turned
    // away above. The later use of m.rows[0] depends on that as well.
    bool nested = true;
    for (const Value& item : items) nested = nested && item.is_array();
    if (nested) {
        HeatMatrix m{{}, entry.symbol, true, {}};
        for (const Value& item : items) {
            std::vector<double> row;
            // Entries that are not finite numbers are left out, which shortens the row. For [[1,
            // null], [2, 3]] the widths become 1 and 2, and the width comparison below rejects the
            // matrix.
            for (const Value& x : item.items())
                if (const std::optional<double> v = kz::finite_json_number(x)) row.push_back(*v);
            m.rows.push_back(std::move(row));
        }
        if (m.rows[0].empty()) return std::nullopt;
        for (const auto& row : m.rows)
            if (row.size() != m.rows[0].size()) return std::nullopt;
        m.column_labels = numbered_labels(entry.symbol, m.rows[0].size());
        return m;
    }
    if (const auto v = kz::output_numbers(run_outputs(context), entry.symbol)) return vector_matrix(entry, *v);
    if (const auto points = kz::complex_points_of_output(run_outputs(context), entry.symbol)) {
        // Complex values cannot be shaded as one cell, so each point takes a row with its real and
        // imaginary part in two columns.
        HeatMatrix m{{}, entry.symbol, true, {"Re", "Im"}};
        for (const kz::Complex& p : *points) m.rows.push_back({p.re, p.im});
        return m;
    }
    return std::nullopt;
}

}  // namespace

// Collects the matrices that can be read, checks that they fit, lays them into one shared grid and
// writes the texts. An entry that cannot be read is skipped, so a row listing A, B and K still
// draws A and B when K is missing.
std::optional<Figure> matrix_heatmaps(const FigureContext& context, const std::vector<MatrixEntry>& entries,
                                      std::string_view name) {
    std::vector<HeatMatrix> matrices;
    for (const MatrixEntry& entry : entries) {
        std::optional<HeatMatrix> m =
            entry.from_output ? computed_matrix(context, entry) : given_matrix(context, entry);
        if (m) matrices.push_back(std::move(*m));
    }
    // A side-by-side view needs two matrices at least, and the check below also asks that one of
    // them is A.
    if (matrices.size() < 2) return std::nullopt;
    bool has_a = false;
    std::size_t height = 0, columns = 0;
    for (const HeatMatrix& m : matrices) {
        has_a = has_a || m.symbol == "A";
        // The tallest matrix sets the height of the whole grid, and shorter ones are padded at the
        // bottom.
        height = std::max(height, m.rows.size());
        columns += m.column_labels.size();
    }
    // One column is counted per matrix besides the data columns. For A with 2 columns, B with 1
    // and K with 2 this gives 5 + 3 = 8, well within the limit of 17 tested next.
    const std::size_t width = columns + matrices.size();
    if (!has_a || height < 1 || height > 10 || width < 1 || width > 17) return std::nullopt;

    // NaN marks a grid cell that holds no value: the gap columns between matrices and the places
    // below or beside a matrix smaller than the grid.
    const double nan = std::nan("");
    std::vector<std::vector<double>> grid(height);
    std::vector<std::string> column_labels;
    for (std::size_t k = 0; k < matrices.size(); ++k) {
        const HeatMatrix& m = matrices[k];
        if (k > 0) {
            // The empty label and the NaN column must be added together. If only one were added,
            // the labels of all later matrices would stand over the wrong columns.
            column_labels.emplace_back();
            for (auto& row : grid) row.push_back(nan);
        }
        column_labels.insert(column_labels.end(), m.column_labels.begin(), m.column_labels.end());
        // Runs over the full grid height and not just the matrix's own rows, so that the grid rows
        // stay equally long. A 1 by 2 gain next to a 2 by 2 matrix adds its two values to the
        // first row and two NaN to the second.
        for (std::size_t r = 0; r < height; ++r)
            for (std::size_t c = 0; c < m.column_labels.size(); ++c)
                grid[r].push_back(r < m.rows.size() && c < m.rows[r].size() ? m.rows[r][c] : nan);
    }
    std::vector<std::string> row_labels;
    for (std::size_t r = 1; r <= height; ++r) row_labels.push_back(std::to_string(r));

    std::vector<std::string> given, computed;
    // The conditional picks the list to append to, so each drawn symbol lands in exactly one of
    // the two, in drawing order.
    for (const HeatMatrix& m : matrices) (m.from_output ? computed : given).push_back(m.symbol);
    std::vector<std::string> others;
    for (const kz::NamedValue& v : run_outputs(context)) {
        // The comparison is by name alone, so an output that shares its name with a given matrix
        // also counts as drawn and is not listed again.
        bool drawn = false;
        for (const HeatMatrix& m : matrices) drawn = drawn || m.symbol == v.name;
        if (!drawn) others.push_back(v.name + " = " + value_text(v.value));
    }
    std::string computed_text;
    // The title line names the drawn results. When only given matrices are drawn, it falls back to
    // the first other output, so the model's answer still shows above the chart.
    if (!computed.empty()) {
        std::vector<std::string> parts;
        for (const std::string& symbol : computed) {
            const kz::NamedValue* v = find_output(run_outputs(context), symbol);
            parts.push_back(symbol + " = " + (v ? value_text(v->value) : std::string()));
        }
        computed_text = joined(parts, "; ");
    } else if (!others.empty()) {
        computed_text = others[0];
    }
    std::vector<std::string> parenthesis;
    if (!given.empty()) parenthesis.push_back(joined(given, ", ") + " as given");
    if (!computed.empty()) parenthesis.push_back(joined(computed, ", ") + " as computed by the model");
    // Tests the list and not computed_text, because the text may hold the fallback. That value is
    // already covered by the "Also computed" sentence.
    const std::string computed_sentence = computed.empty() ? "" : " Computed: " + computed_text + ".";
    const std::string also_sentence = others.empty() ? "" : " Also computed: " + joined(others, "; ") + ".";
    const std::string description = "The matrices side by side as heat maps (" + joined(parenthesis, "; ") +
                                    "), rows and columns numbered, each cell shaded by its magnitude (negative "
                                    "values in the second colour)." +
                                    computed_sentence + also_sentence;
    // Only the title line is shortened. The description below keeps the full text.
    const std::string body =
        kz::heatmap_cells_unframed(grid, row_labels, column_labels, shorten_text(computed_text, 46));
    return kz::figure_frame(context, "matrix", std::string(name) + ": the matrices", 340, description, body);
}

// ---- Complex-plane map ----

namespace {

// A point with its short name, such as p2 for the second pole. The name is used for the label in
// the plot, the title line and the description.
struct MarkedPoint {
    std::string name;
    double re = 0.0;
    double im = 0.0;
};

}  // namespace

// Works in two stages: it reads the points from the existing run, then optionally solves the model
// again over a range of one input to show how the first entry's points move. Drawing starts only
// when both sets are known, because together they set the axis ranges.
std::optional<Figure> complex_plane_map(FigureContext& context, const std::vector<ComplexEntry>& entries,
                                        const std::optional<std::string>& trace, std::string_view name) {
    if (!context.run) return std::nullopt;
    std::vector<MarkedPoint> points;
    std::vector<std::string> descriptions, symbols;
    for (const ComplexEntry& entry : entries) {
        const auto read = kz::complex_points_of_output(context.run->values, entry.symbol);
        // A missing output is skipped, so a system without readable zeros still shows its poles.
        if (!read) continue;
        symbols.push_back(entry.symbol);
        // The short name is the label's first whole character, which keeps a Greek letter intact
        // where the first byte alone would break it.
        const std::vector<std::string_view> label_chars = kz::utf8_characters(entry.label);
        const std::string short_label = label_chars.empty() ? std::string() : std::string(label_chars[0]);
        // The label "pole" gives "pole p1 = ...". A label that is a single character already
        // equals the short name, so it gets no prefix and is not written twice.
        const std::string prefix = entry.label == short_label ? std::string() : entry.label + " ";
        for (std::size_t i = 0; i < read->size(); ++i) {
            const kz::Complex& p = (*read)[i];
            MarkedPoint point{short_label + std::to_string(i + 1), p.re, p.im};
            descriptions.push_back(prefix + point.name + " = " + complex_text(p.re, p.im));
            points.push_back(std::move(point));
        }
    }
    // The limit covers the points of all entries together, and one point too many gives up the
    // whole figure rather than showing part of it.
    if (points.empty() || points.size() > 12) return std::nullopt;

    std::vector<kz::Complex> traced;
    std::string trace_sentence;
    if (trace && !entries.empty()) {
        const std::optional<double> v = si_value(*context.run, *trace);
        // The steps are logarithmic and go by ratio, so zero, negative and non-finite values
        // cannot be the centre of the range.
        if (v && std::isfinite(*v) && *v > 0) {
            const double lo = *v / 5, hi = *v * 5;
            for (int k = 0; k <= 24; ++k) {
                const double t = static_cast<double>(k) / 24.0;
                // With a value of 2 the range is 0.4 to 10, and the middle step k = 12 gives 0.4 *
                // sqrt(25) = 2, the run's own value. The linear form is for a value so tiny that a
                // fifth of it rounds to zero, where the ratio could not be formed.
                const double value = lo > 0 && hi > 0 ? lo * std::pow(hi / lo, t) : lo + t * (hi - lo);
                const std::optional<kz::Answer> rerun = kz::solve_with_numbers(context, {{*trace, value}});
                // A value the model cannot solve for costs only its own dots, and the rest of the
                // trace goes on.
                if (!rerun) continue;
                if (const auto p = kz::complex_points_of_output(rerun->values, entries[0].symbol))
                    traced.insert(traced.end(), p->begin(), p->end());
            }
            if (!traced.empty())
                trace_sentence = " Small dots: the " + entries[0].symbol + " for 25 values of " + *trace + " from " +
                                 sig4(lo) + " to " + sig4(hi) + " (logarithmic steps), each set computed by the model.";
        }
    }

    // Only the first six points get a circle and a label. The others still appear in the
    // description, and in the title line as far as it has room.
    const std::size_t marked = std::min<std::size_t>(points.size(), 6);
    // Both lists start with a zero so that the origin takes part in the axis ranges, since the
    // dashed zero lines drawn below pass through it.
    std::vector<double> xs{0.0}, ys{0.0};
    for (const kz::Complex& p : traced) xs.push_back(p.re), ys.push_back(p.im);
    for (std::size_t i = 0; i < marked; ++i) xs.push_back(points[i].re), ys.push_back(points[i].im);
    const auto [xa, ya] = kz::equal_scale_axes(xs, ys);

    std::vector<std::string> point_texts;
    for (const MarkedPoint& p : points) point_texts.push_back(p.name + " = " + complex_text(p.re, p.im));
    std::string body;
    kz::chart_axes(body, xa, ya, "Real part", "Imaginary part", shorten_text(joined(point_texts, ", "), 46));
    // The clip rectangle spans 96 to 504 across and 44 to 278 down, the same limits the dashed
    // zero lines use. These numbers must change together. The group stays open until the trace
    // dots are written.
    body +=
        "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
        "<g clip-path=\"url(#CLIPID)\">";
    const std::string zx = f1(xa.project(0.0)), zy = f1(ya.project(0.0));
    body += "<path class=\"kzp-c4\" stroke-dasharray=\"5 4\" d=\"M" + zx + ",44 L" + zx + ",278 M96," + zy + " L504," +
            zy + "\"/>";
    // A point's label goes where no dot or other point lies under it, else
    // it is left out (the title line names every point).
    kz::LabelObstacles obstacles;
    // The cap bounds the size of the markup. A dot's obstacle box is added in the same pass, so
    // only dots that are really drawn keep labels away.
    for (std::size_t i = 0; i < traced.size() && i < 2000; ++i) {
        const double tx = xa.project(traced[i].re), ty = ya.project(traced[i].im);
        body += "<circle class=\"kzp-d\" cx=\"" + f1(tx) + "\" cy=\"" + f1(ty) + "\" r=\"2.2\"/>";
        obstacles.boxes.push_back({tx - 3, ty - 3, tx + 3, ty + 3});
    }
    body += "</g>";
    // All marker boxes are registered before the first label is placed. In a single loop an early
    // label could land on a marker that is drawn later.
    for (std::size_t i = 0; i < marked; ++i) {
        const double mx = xa.project(points[i].re), my = ya.project(points[i].im);
        obstacles.boxes.push_back({mx - 8, my - 8, mx + 8, my + 8});
    }
    for (std::size_t i = 0; i < marked; ++i) {
        const double mx = xa.project(points[i].re), my = ya.project(points[i].im);
        body += "<circle class=\"kzp-m\" cx=\"" + f1(mx) + "\" cy=\"" + f1(my) + "\" r=\"6\"/>";
        const std::string label = kz::truncate_text(points[i].name, 30);
        // A label that finds no free place is dropped. One that is placed becomes an obstacle
        // itself, so the next labels avoid it.
        if (const auto text = kz::marker_label_text("kzp-mt", label, 15, true, mx, my, obstacles)) {
            body += text->text;
            obstacles.boxes.push_back(text->box);
        }
    }

    std::string note;
    // The "stable" output wins when both exist, and "stability" is read only when the first is
    // missing. With neither, the sentence has no note.
    if (const auto stable = kz::output_text(context.run->values, "stable")) {
        note = " (stable: " + *stable + ")";
    } else if (const auto stability = kz::output_text(context.run->values, "stability")) {
        note = " (stability: " + *stability + ")";
    }
    const std::string description = "The " + joined(symbols, " and ") +
                                    " computed by the model, drawn in the complex plane (real part across, imaginary "
                                    "part up): " +
                                    joined(descriptions, ", ") + note + "." + trace_sentence;
    return kz::figure_frame(context, "complex", std::string(name) + ", in the complex plane", 340, description, body);
}

// ---- Plane vectors ----

std::optional<Figure> plane_vectors(const FigureContext& context, const std::vector<std::string>& inputs,
                                    const std::vector<std::string>& outputs) {
    // A vector can be drawn only with exactly two entries, and a zero vector has no direction to
    // show. A state of three entries is therefore skipped without an error.
    const auto usable = [](const std::vector<double>& v) { return v.size() == 2 && !(v[0] == 0.0 && v[1] == 0.0); };
    // Reads entries 0 and 1 unchecked, so it must be called only after usable has accepted the
    // list.
    const auto text_of = [](const std::string& symbol, const std::vector<double>& v) {
        return symbol + " = (" + sig4(v[0]) + ", " + sig4(v[1]) + ")";
    };
    std::vector<kz::PlaneVector> vectors;
    std::vector<std::string> given_texts, computed_texts;
    for (const std::string& symbol : inputs) {
        const std::optional<std::vector<double>> v = kz::input_numbers(context, symbol);
        if (!v || !usable(*v)) continue;
        vectors.push_back(kz::PlaneVector{symbol, (*v)[0], (*v)[1], false});
        given_texts.push_back(text_of(symbol, *v));
    }
    for (const std::string& symbol : outputs) {
        std::optional<std::vector<double>> v = kz::output_numbers(run_outputs(context), symbol);
        // Poles may arrive as complex points even when they are real. If all imaginary parts are
        // negligible, the real parts form the vector: -1 + 0i and -2 + 0i become (-1, -2). One
        // truly complex point rules the output out.
        if (!v) {
            if (const auto points = kz::complex_points_of_output(run_outputs(context), symbol)) {
                std::vector<double> reals;
                bool real = true;
                for (const kz::Complex& p : *points) {
                    // The exact test for zero is needed because the relative one is strict and
                    // fails for a point at the origin, where both sides are 0.
                    real = real && (p.im == 0.0 || std::fabs(p.im) < std::fabs(p.re) * 1e-12);
                    reals.push_back(p.re);
                }
                if (real) v = std::move(reals);
            }
        }
        if (!v || !usable(*v)) continue;
        vectors.push_back(kz::PlaneVector{symbol, (*v)[0], (*v)[1], true});
        computed_texts.push_back(text_of(symbol, *v));
    }
    // The figure exists to show results, so given vectors alone do not make one.
    if (computed_texts.empty()) return std::nullopt;

    const std::string computed = joined(computed_texts, ", ");
    const std::string body = kz::vector_chart(vectors, shorten_text(computed, 46));
    // The procedure supplies only the title here. It may be null, and the title then begins with
    // an empty name.
    const kz::ProcedureSpec* proc =
        context.model ? kz::find_procedure(context.model->procedures, context.key) : nullptr;
    const std::string given_part = given_texts.empty() ? "" : "given " + joined(given_texts, ", ") + "; ";
    const std::string description =
        "The two-entry lists as plane vectors from the origin (first entry across, second up): " + given_part +
        "computed by the model: " + computed + "; the tip of each computed vector is marked.";
    return kz::figure_frame(context, "vectors", (proc ? proc->name : std::string()) + ": the vectors", 340, description,
                            body);
}

// ---- Given and computed diagram ----

std::string named_values_text(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<std::string> parts;
    for (const auto& [symbol, text] : rows) parts.push_back(symbol + " = " + text);
    return joined(parts, ", ");
}

// Writes no brackets of its own. The vector and matrix branches of given_input_texts add them,
// which lets a matrix put them around each row.
std::string numbers_text(const std::vector<double>& values) {
    std::vector<std::string> parts;
    for (double v : values) parts.push_back(sig4(v));
    return joined(parts, ", ");
}

// Lists inputs in the order the procedure declares them, each as symbol and text. An input with no
// readable value is left out, so the result can be shorter than the declaration, or empty when the
// procedure is not found.
std::vector<std::pair<std::string, std::string>> given_input_texts(const FigureContext& context) {
    std::vector<std::pair<std::string, std::string>> rows;
    const kz::ProcedureSpec* proc =
        context.model ? kz::find_procedure(context.model->procedures, context.key) : nullptr;
    if (!proc) return rows;
    for (const kz::InputSpec& input : proc->inputs) {
        std::optional<std::string> text;
        if (const std::optional<kz::CoercedValue> c = kz::input_by_symbol(context, input.symbol)) {
            // Visits the typed value, one text form per type. The last branch takes whatever type
            // is not named before it and reports only how many items it holds, so a type added to
            // the variant needs its own branch above.
            text = std::visit(
                [](const auto& v) -> std::string {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, kz::CoercedValue::Number>) {
                        return sig4(v.v);
                    } else if constexpr (std::is_same_v<T, kz::CoercedValue::Integer>) {
                        return kz::int_to_text(v.v);
                    } else if constexpr (std::is_same_v<T, kz::CoercedValue::Text>) {
                        return v.v;
                    } else if constexpr (std::is_same_v<T, kz::CoercedValue::Boolean>) {
                        return v.v ? "yes" : "no";
                    } else if constexpr (std::is_same_v<T, kz::CoercedValue::Vector>) {
                        return "[" + numbers_text(v.v) + "]";
                    } else if constexpr (std::is_same_v<T, kz::CoercedValue::Matrix>) {
                        std::vector<std::string> rows_text;
                        for (const auto& row : v.v) rows_text.push_back("[" + numbers_text(row) + "]");
                        return "[" + joined(rows_text, ", ") + "]";
                    } else {
                        return std::to_string(v.v.size()) + " edges";
                    }
                },
                c->value);
        } else if (context.run) {
            // Reached when the context has no value for the symbol. The number the run itself used
            // is shown instead, provided it is finite.
            const std::optional<double> x = si_value(*context.run, input.symbol);
            if (x && std::isfinite(*x)) text = sig4(*x);
        }
        if (text) rows.emplace_back(input.symbol, std::move(*text));
    }
    return rows;
}

// Draws two columns of rows with a model box between them. It is declined when either side is
// empty or has more than eight rows.
std::optional<Figure> given_computed_diagram(const FigureContext& context, std::string_view name) {
    if (!context.model || !kz::find_procedure(context.model->procedures, context.key)) return std::nullopt;
    const std::vector<std::pair<std::string, std::string>> given = given_input_texts(context);
    std::vector<std::pair<std::string, std::string>> computed;
    for (const kz::NamedValue& v : run_outputs(context)) computed.emplace_back(v.name, value_text(v.value));
    if (given.empty() || given.size() > 8 || computed.empty() || computed.size() > 8) return std::nullopt;

    // The longer column sets the height, with a minimum of two rows. With one row per side the
    // columns still span 52 to 140, enough for the 52 high model box centred at 96.
    const double n = static_cast<double>(std::max<std::size_t>({given.size(), computed.size(), 2}));
    // Five rows give bottom = 260, height = 278 and mid = 156. The last value text then sits at 90
    // + 160 = 250, just inside the column's lower edge.
    const double bottom = 40 * n + 60;
    const double height = bottom + 18;
    const double mid = (bottom + 52) / 2;
    kz::SvgCanvas canvas{"", 520.0, height};
    kz::place_label(canvas, "middle", "kzp-bt", "Given", 110, 30);
    kz::place_label(canvas, "middle", "kzp-bt", "Computed", 410, 30);
    // Draws through the captured canvas, so the calls below add to the same body in order. Each
    // row takes 40 units, with the value 16 below its symbol. That pitch must match the factor
    // used for bottom above.
    const auto column = [&](double box_x, const std::vector<std::pair<std::string, std::string>>& rows) {
        canvas.body += "<rect class=\"kzp-k\" x=\"" + f1(box_x) + "\" y=\"" + f1(52) + "\" width=\"184\" height=\"" +
                       f1(bottom - 52) + "\" rx=\"6\"/>";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double row_y = 40 * static_cast<double>(i);
            kz::place_label(canvas, "start", "kzp-lt", rows[i].first, box_x + 10, 74 + row_y);
            // Long values are cut to 21 characters for the 184 wide box. The description carries
            // them in full.
            kz::place_label(canvas, "start", "kzp-vt", shorten_text(rows[i].second, 21), box_x + 10, 90 + row_y);
        }
    };
    column(18, given);
    column(318, computed);
    // The columns cover 18 to 202 and 318 to 502, and the model box covers 222 to 298. The two
    // gaps of 20 hold the arrows, so moving one box means changing the arrow ends too.
    const std::string box =
        "x=\"" + f1(222) + "\" y=\"" + f1(mid - 26) + "\" width=\"" + f1(76) + "\" height=\"" + f1(52) + "\"";
    canvas.body += "<rect class=\"kzp-ka\" " + box + "/><rect class=\"kzp-k\" " + box + " rx=\"4\"/>";
    kz::place_label(canvas, "middle", "kzp-bt", "model", 260, mid + 5);
    kz::svg_arrow(canvas, 202, mid, 222, mid);
    kz::svg_arrow(canvas, 298, mid, 318, mid);

    const std::string description = "The inputs as given (" + named_values_text(given) +
                                    ") and the results computed by the model (" + named_values_text(computed) + ").";
    return kz::figure_frame(context, "io", std::string(name) + ": inputs and results", height, description,
                            canvas.body);
}

// ---- Jury bars ----

std::optional<Figure> jury_bars(const FigureContext& context) {
    if (!context.run) return std::nullopt;
    const std::optional<std::vector<double>> coefficients = kz::input_numbers(context, "coefficients");
    // A constant alone is no polynomial to test, and more than 16 bars are not drawn.
    if (!coefficients || coefficients->size() < 2 || coefficients->size() > 16) return std::nullopt;
    const std::optional<double> p1 = kz::output_number(*context.run, "P1");
    const std::optional<double> pm1 = kz::output_number(*context.run, "Pm1");
    if (!p1 || !pm1) return std::nullopt;
    // The verdict is optional, while P(1) and P(-1) are required: without either of those two no
    // figure is made.
    const std::string verdict = kz::output_text(context.run->values, "stable").value_or("");

    const std::size_t n = coefficients->size();
    std::vector<std::string> labels;
    std::vector<std::optional<double>> values;
    for (std::size_t i = 0; i < n; ++i) {
        // Coefficients come highest power first, so position and power run in opposite directions.
        // For three coefficients the powers are 2, 1, 0 and the labels are z^2, z and 1.
        const std::size_t power = n - 1 - i;
        labels.push_back(power == 0 ? "1" : power == 1 ? "z" : "z^" + std::to_string(power));
        values.emplace_back((*coefficients)[i]);
    }
    const std::string computed = "P(1) = " + sig4(*p1) + ", P(-1) = " + sig4(*pm1) + ", stable: " + verdict;
    const std::string body =
        kz::bar_chart(labels, {kz::BarSeries{"", values}}, {}, "Power of z", "Coefficient", computed);
    const std::string description = "The coefficients of the polynomial in z as given, highest power first (" +
                                    std::to_string(n) + " values), one bar each; computed by the model: " + computed +
                                    ".";
    return kz::figure_frame(context, "data", "Jury stability test: the polynomial's coefficients", 340, description,
                            body);
}

// ---- The figure choice ----

namespace {

// Maps each procedure key to the figures it gets, in drawing order. The names in the entries are
// looked up as input and output symbols when a figure is built, so a misspelt one is not caught
// here; the builder simply finds no value.
std::vector<FigureRow> make_table() {
    const auto given = [](const char* s) { return MatrixEntry{s, false}; };
    const auto computed = [](const char* s) { return MatrixEntry{s, true}; };
    // The trace is passed as a C string so that a row can say nullptr for none. It is tested
    // before a std::string is made, because building one from a null pointer is undefined.
    const auto poles = [](const char* trace, const char* name) {
        return ComplexFigure{{{"poles", "pole"}}, trace ? std::optional<std::string>(trace) : std::nullopt, name};
    };
    const VectorsFigure discretized{{"num", "den"}, {"numz", "denz"}};
    const GridRange wn = GridRange::proportional();
    // The ends stay inside 0 and 1, the underdamped range. At a damping ratio of 1 the response no
    // longer oscillates, so a quantity such as the peak time has no finite value there.
    const GridRange zeta = GridRange::bounded(0.02, 0.98);
    const GridRange decades = GridRange::decades();
    return {
        {"ctrl_ackermann",
         {MatrixFigure{{given("A"), given("B"), computed("K")}, "Pole placement by Ackermann's formula"}}},
        {"ctrl_backward_euler", {discretized}},
        {"ctrl_bandwidth_second",
         {GridFigure{"wn", wn, "zeta", zeta, "wb",
                     "Bandwidth of a second-order system over natural frequency and damping"}}},
        {"ctrl_breakaway_points", {IoFigure{"Root-locus breakaway and break-in points"}}},
        {"ctrl_c2d_foh", {discretized}},
        {"ctrl_c2d_zoh", {discretized}},
        {"ctrl_dc_motor", {poles("J", "Speed transfer function of a DC motor")}},
        {"ctrl_deadbeat_gain",
         {MatrixFigure{{given("A"), given("B"), computed("K")}, "Deadbeat state feedback"},
          VectorsFigure{{"B"}, {"K"}}}},
        {"ctrl_discrete_kalman_gain", {IoFigure{"Steady-state discrete Kalman filter gain"}}},
        {"ctrl_dlqr", {poles("R", "Discrete-time LQR: closed-loop poles"), VectorsFigure{{"B"}, {"K"}}}},
        {"ctrl_final_value_theorem", {IoFigure{"Final value theorem"}}},
        {"ctrl_forward_euler", {discretized}},
        {"ctrl_initial_value_theorem", {IoFigure{"Initial value theorem"}}},
        {"ctrl_jury_test", {JuryFigure{}}},
        {"ctrl_kalman_bucy", {poles("V", "Kalman-Bucy filter: estimator poles"), VectorsFigure{{"C"}, {"L"}}}},
        {"ctrl_lag_design",
         {SweepFigure{"phase-deg-vs-beta", "beta", SweepRange::above_floor(1.05), "phase_deg",
                      "Phase added at the crossover against the gain increase"}}},
        {"ctrl_lead_max_phase",
         {GridFigure{"z", decades, "p", decades, "phi_max_deg",
                     "Maximum phase lead over the zero and pole corner frequencies"}}},
        {"ctrl_locus_gain_at_point",
         // A map over a complex point: real part across, imaginary part up.
         {GridFigure{"s_re", wn, "s_im", decades, "K", "Root-locus gain over the test point"}}},
        {"ctrl_lqr", {poles("R", "Continuous-time LQR: closed-loop poles"), VectorsFigure{{"B"}, {"K"}}}},
        {"ctrl_nyquist", {NyquistFigure{}}},
        {"ctrl_observer_gain",
         {MatrixFigure{{given("A"), given("C"), computed("L")}, "Observer gain by pole placement"}}},
        {"ctrl_parallel_connection", {VectorsFigure{{"num1", "den1", "num2", "den2"}, {"num", "den"}}}},
        {"ctrl_peak_time", {GridFigure{"wn", wn, "zeta", zeta, "Tp", "Peak time over natural frequency and damping"}}},
        {"ctrl_percent_overshoot",
         {SweepFigure{"po-vs-zeta", "zeta", SweepRange::bounded(0.0, 0.99), "PO",
                      "Percent overshoot against the damping ratio"}}},
        {"ctrl_pid_closed_loop", {poles("Kp", "Closed-loop poles of a PID loop"), VectorsFigure{{"den"}, {"poles"}}}},
        {"ctrl_pole_stability", {poles(nullptr, "Poles of a characteristic polynomial")}},
        {"ctrl_poles_zeros",
         {ComplexFigure{
             {{"zeros", "zero"}, {"poles", "pole"}}, std::nullopt, "Poles and zeros of a transfer function"}}},
        {"ctrl_rise_time_second",
         {GridFigure{"wn", wn, "zeta", zeta, "Tr_10_90", "10-90 % rise time over natural frequency and damping"}}},
        {"ctrl_s_to_z_pole",
         {SweepFigure{"z-mag-vs-s-re", "s_re", SweepRange::symmetric(), "z_mag",
                      "Distance of the z-plane pole from the origin against the s-plane real part"}}},
        {"ctrl_second_order_from_poles",
         {GridFigure{"sigma", decades, "wd", decades, "zeta", "Damping ratio over the pole location"}}},
        {"ctrl_settling_time",
         {GridFigure{"zeta", zeta, "wn", wn, "Ts", "Settling time over damping and natural frequency"}}},
        {"ctrl_specs_to_poles",
         {SweepFigure{"wn-vs-os", "OS", SweepRange::bounded(0.01, 0.6), "wn",
                      "Natural frequency of the desired poles against the overshoot"}}},
        {"ctrl_ss_dc_gain", {MatrixFigure{{given("A"), given("B"), given("C")}, "DC gain of a state-space model"}}},
        {"ctrl_ss_eigenvalues",
         {ComplexFigure{{{"eigenvalues", "\xCE\xBB"}}, std::nullopt, "Eigenvalues of the state matrix"},
          MatrixFigure{{given("A"), computed("eigenvalues")}, "Eigenvalues of the state matrix"}}},
        {"ctrl_ss_response",
         {MatrixFigure{{given("A"), given("B"), given("x0"), computed("x")},
                       "State response to an initial state and a constant input"},
          VectorsFigure{{"B", "x0"}, {"x"}}}},
        {"ctrl_ss_to_tf",
         {MatrixFigure{{given("A"), given("B"), given("C")}, "Transfer function of a state-space model"}}},
        {"ctrl_state_feedback_poles",
         {poles(nullptr, "Closed-loop poles under state feedback"), VectorsFigure{{"B", "K"}, {"poles"}}}},
        {"ctrl_tf_evaluate",
         {GridFigure{"s_re", wn, "s_im", decades, "magnitude", "Magnitude of G(s) over the complex point s"}}},
        {"ctrl_tf_to_ss", {MatrixFigure{{computed("A"), computed("B"), computed("C")}, "Controllable canonical form"}}},
        {"ctrl_true_settling_time",
         {GridFigure{"zeta", zeta, "wn", wn, "Ts", "Exact settling time over damping and natural frequency"}}},
        {"ctrl_tustin", {discretized}},
        {"ctrl_tustin_prewarp", {discretized}},
    };
}

}  // namespace

// The table is built on the first call and then kept for the life of the program. The row pointers
// handed out by find_figure_row rely on that.
const std::vector<FigureRow>& figure_table() {
    static const std::vector<FigureRow> table = make_table();
    return table;
}

const FigureRow* find_figure_row(std::string_view key) {
    // The length first: few keys share one, so most keys are ruled out
    // without comparing a byte.
    for (const FigureRow& row : figure_table())
        if (row.key.size() == key.size() && row.key == key) return &row;
    return nullptr;
}

// Passes a table entry to its builder by type. The builders share one return type, so an empty
// result means "nothing to draw" whichever was called.
std::optional<Figure> build_figure(FigureContext& context, const FigureSpec& spec) {
    return std::visit(
        [&context](const auto& f) -> std::optional<Figure> {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, ComplexFigure>) {
                return complex_plane_map(context, f.entries, f.trace, f.name);
            } else if constexpr (std::is_same_v<T, VectorsFigure>) {
                return plane_vectors(context, f.inputs, f.outputs);
            } else if constexpr (std::is_same_v<T, MatrixFigure>) {
                return matrix_heatmaps(context, f.entries, f.name);
            } else if constexpr (std::is_same_v<T, IoFigure>) {
                return given_computed_diagram(context, f.name);
            } else if constexpr (std::is_same_v<T, JuryFigure>) {
                return jury_bars(context);
            } else if constexpr (std::is_same_v<T, GridFigure>) {
                return grid_chart(context, f.x, f.x_range, f.y, f.y_range, f.output, f.title);
            } else if constexpr (std::is_same_v<T, SweepFigure>) {
                return sweep_chart(context, f.word, f.input, f.range, f.output, f.title);
            } else {
                // The only kind not tested above is the Nyquist one. A new figure type without its
                // own branch would end up here and draw the wrong chart.
                return nyquist_verdict_map(context);
            }
        },
        spec);
}

// Figures come back in table order, with those that could not be drawn left out. A key without a
// row gives an empty list, the same result as a row whose figures all declined.
std::vector<Figure> procedure_figures(FigureContext& context) {
    std::vector<Figure> figures;
    const FigureRow* row = find_figure_row(context.key);
    if (!row) return figures;
    // Every builder of the row is called, also after one that drew nothing.
    for (const FigureSpec& spec : row->figures)
        if (std::optional<Figure> f = build_figure(context, spec)) figures.push_back(std::move(*f));
    return figures;
}

}  // namespace ctrl

// What the inputs and the answer place in the plane: the rows of a two-column
// matrix input as points (coloured by a per-point output or input, with
// squares, stars and a separating line), else the two-entry vectors of the
// inputs and the answer drawn from the origin.
#include <algorithm>
#include <cmath>

#include "kz/coerce.h"
#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

// A position in data units; it becomes a drawing position only when an axis projects it.
struct Point {
    double x = 0.0;
    double y = 0.0;
};

// The rows of another two-column matrix, from an output or an input, drawn as squares under its
// name.
struct SquareSet {
    std::string name;
    std::vector<Point> points;
};

// The given value coerced with its view's declaration; nothing without one.
std::optional<CoercedValue> coerced(const AnswerFacts& facts, const GivenPair& given) {
    const InputView* view = first_view(facts.views, given.first);
    if (!view || !view->declaration) return std::nullopt;
    auto c = coerce_input(*view->declaration, given.second);
    // A value that doesn't fit its declaration counts as absent, so callers skip that input and
    // the figure goes on without it.
    if (!c.ok()) return std::nullopt;
    return std::move(c).value();
}

// Rows with fewer than two entries are dropped and columns after the second ignored, so the result
// can be shorter than the matrix.
std::vector<Point> rows_as_points(const std::vector<std::vector<double>>& rows) {
    std::vector<Point> out;
    for (const std::vector<double>& r : rows)
        if (r.size() >= 2) out.push_back(Point{r[0], r[1]});
    return out;
}

std::string fixed1(double x) { return fixed_text(x, 1); }

std::string pair_text(double x, double y) { return "(" + number_text(4, x) + ", " + number_text(4, y) + ")"; }

// Collects everything that shares the plane before it draws, because the axes must cover all of
// it. The marks then go down as line, circles, squares and stars, and later ones cover earlier
// ones.
FigureDrawing points_figure(const AnswerFacts& facts, const std::string& points_name, const std::vector<Point>& points,
                            const std::vector<PlaneVector>& vectors) {
    const std::size_t n = points.size();
    // Colouring: a per-point output, else a per-point vector input.
    std::optional<std::string> colour_name;
    std::vector<std::string> colours;
    for (const OutputRecord& o : facts.outputs) {
        // A list is taken as per-point only when its length equals the number of points; the first
        // that fits is used.
        if (!o.value.is_array() || o.value.items().size() != n) continue;
        const std::vector<json::Value>& items = o.value.items();
        if (!std::all_of(items.begin(), items.end(),
                         [](const json::Value& v) { return v.is_number() || v.is_string(); }))
            continue;
        // Colours are compared as text, so numbers that print alike with number_text share one
        // colour.
        for (const json::Value& v : items)
            colours.push_back(v.is_string() ? v.as_string() : number_text(4, finite_json_number(v).value_or(0.0)));
        colour_name = o.name;
        break;
    }
    if (!colour_name) {
        for (const GivenPair& given : facts.inputs) {
            const std::optional<CoercedValue> c = coerced(facts, given);
            // The pointer looks into c, so it is valid only within this pass of the loop.
            const auto* v = c ? std::get_if<CoercedValue::Vector>(&c->value) : nullptr;
            if (!v || v->v.size() != n) continue;
            for (double x : v->v) colours.push_back(number_text(4, x));
            colour_name = given.first;
            break;
        }
    }

    std::vector<SquareSet> squares;
    for (const OutputRecord& o : facts.outputs) {
        const std::optional<std::vector<std::vector<double>>> m = matrix_of_output(o.value);
        if (m && (*m)[0].size() == 2) squares.push_back(SquareSet{o.name, rows_as_points(*m)});
    }
    for (const GivenPair& given : facts.inputs) {
        // The points matrix has two columns too and would otherwise be drawn a second time as
        // squares.
        if (given.first == points_name) continue;
        const std::optional<CoercedValue> c = coerced(facts, given);
        const auto* m = c ? std::get_if<CoercedValue::Matrix>(&c->value) : nullptr;
        // The test for empty comes before the read of row 0. An input matrix may have up to 20
        // rows here, while one from an output may have the 40 that matrix_of_output allows.
        if (!m || m->v.empty() || m->v.size() > 20 || m->v[0].size() != 2) continue;
        squares.push_back(SquareSet{given.first, rows_as_points(m->v)});
    }

    const PlaneVector* w = nullptr;
    std::vector<const PlaneVector*> stars;
    for (const PlaneVector& v : vectors) {
        // The vector named "w" gives the direction of the separating line and not a place, so it
        // is kept out of the stars; the first of that name counts. The others become stars.
        if (v.name == "w") {
            if (!w) w = &v;
        } else {
            stars.push_back(&v);
        }
    }
    std::optional<double> b;
    for (const GivenPair& given : facts.inputs) {
        if (given.first != "b") continue;
        // Only the number of b is used; a unit written with it is dropped. If the text can't be
        // read as a number, b stays empty and no line is drawn.
        if (const std::optional<std::string> t = input_value_text(given.second))
            if (const std::optional<NumberWithUnit> nu = number_with_unit(*t)) b = nu->value;
        break;
    }

    std::vector<double> xs;
    std::vector<double> ys;
    const auto add = [&](double x, double y) {
        xs.push_back(x);
        ys.push_back(y);
    };
    // Points, squares and stars set the axis ranges. The line does not, so it may leave the plot,
    // and the clip below cuts it off.
    for (const Point& p : points) add(p.x, p.y);
    for (const SquareSet& s : squares)
        for (const Point& p : s.points) add(p.x, p.y);
    for (const PlaneVector* s : stars) add(s->x, s->y);
    const auto [xa, ya] = equal_scale_axes(xs, ys);

    std::string body;
    chart_axes(body, xa, ya, "First column", "Second column", facts.headline);
    // Marks inside this group show only from 96 to 504 across and 44 to 278 down. The group must
    // be closed before the legend is added, or the legend would be clipped as well.
    body +=
        "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
        "<g clip-path=\"url(#CLIPID)\">";
    if (w && b) {
        const double w1 = w->x;
        const double w2 = w->y;
        std::optional<std::pair<Point, Point>> ends;
        // Solves w1 x + w2 y + b = 0 for y at both ends of the x axis. With w = (1, 2), b = -4 and
        // x from 0 to 6, the ends are (0, 2) and (6, -1). A w2 of practically zero can't be
        // divided by, so the next branch takes the vertical line x = -b / w1: w = (2, 0) with b =
        // -6 gives x = 3.
        if (std::fabs(w2) > 1e-300) {
            ends = {Point{xa.lo, -(w1 * xa.lo + *b) / w2}, Point{xa.hi, -(w1 * xa.hi + *b) / w2}};
        } else if (std::fabs(w1) > 1e-300) {
            ends = {Point{-*b / w1, ya.lo}, Point{-*b / w1, ya.hi}};
        }
        if (ends)
            body += "<line class=\"kzp-c4\" stroke-dasharray=\"6 4\" x1=\"" + fixed1(xa.project(ends->first.x)) +
                    "\" y1=\"" + fixed1(ya.project(ends->first.y)) + "\" x2=\"" + fixed1(xa.project(ends->second.x)) +
                    "\" y2=\"" + fixed1(ya.project(ends->second.y)) + "\"/>";
    }
    std::vector<std::string> distinct;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t k = 0;
        if (colour_name) {
            // Each colour's number is the order in which it first appears: "1", "-1", "1" gives 0,
            // 1, 0. A new value is found at the end of the list, whose index is the place it is
            // then stored in.
            const auto it = std::find(distinct.begin(), distinct.end(), colours[i]);
            k = static_cast<std::size_t>(it - distinct.begin());
            if (it == distinct.end()) distinct.push_back(colours[i]);
        }
        // There are four colours, so a fifth value takes the first one again. The legend below is
        // left out in that case, as one colour would stand for two values.
        body += "<circle class=\"" + series_class("kzp-d", k % 4) + "\" cx=\"" + fixed1(xa.project(points[i].x)) +
                "\" cy=\"" + fixed1(ya.project(points[i].y)) + "\" r=\"5\"/>";
    }
    for (const SquareSet& s : squares) {
        // The corner is moved by 6, half the width of 12, to centre the square on its point.
        for (std::size_t i = 0; i < s.points.size() && i < 40; ++i)
            body += "<rect class=\"kzp-k\" x=\"" + fixed1(xa.project(s.points[i].x) - 6) + "\" y=\"" +
                    fixed1(ya.project(s.points[i].y) - 6) + "\" width=\"12\" height=\"12\"/>";
    }
    for (const PlaneVector* s : stars) {
        const double x = xa.project(s->x);
        const double y = ya.project(s->y);
        const auto at = [](double px, double py) { return fixed1(px) + "," + fixed1(py); };
        // One closed path of five crossing strokes, from the top to lower right, upper left, upper
        // right and lower left. The offsets are added after projection, so the star keeps its size
        // at any scale.
        body += "<path class=\"kzp-m\" d=\"M" + at(x, y - 9) + " L" + at(x + 8, y + 6) + " L" + at(x - 8, y - 3) +
                " L" + at(x + 8, y - 3) + " L" + at(x - 8, y + 6) + " Z\"/>";
    }
    body += "</g>";
    if (colour_name && distinct.size() <= 4) {
        std::vector<LegendEntry> legend;
        for (std::size_t k = 0; k < distinct.size(); ++k)
            legend.push_back({*colour_name + " " + distinct[k], series_class("kzp-b", k)});
        legend_rows(body, legend);
    }

    FigureDrawing d;
    d.title = "The points of " + points_name + " in the plane";
    d.body = std::move(body);
    d.description = "The " + std::to_string(n) + " rows of " + points_name +
                    " as points (first column across, second up)" +
                    (colour_name ? ", coloured by " + *colour_name : std::string()) + ".";
    for (const SquareSet& s : squares)
        d.description += " Squares: " + s.name + " (" + std::to_string(s.points.size()) + " points).";
    for (const PlaneVector* s : stars) d.description += " Star: " + s->name + " = " + pair_text(s->x, s->y) + ".";
    if (w && b) d.description += " Line: where w.x + b = 0.";
    return d;
}

// The unit of a vector: of its output when the answer computed it, else of
// its input's view.
std::string vector_unit(const AnswerFacts& facts, const PlaneVector& v) {
    if (v.answer) {
        for (const OutputRecord& o : facts.outputs)
            if (o.name == v.name) return o.unit;
        return "";
    }
    const InputView* view = first_view(facts.views, v.name);
    return view ? view->unit : "";
}

// Adds the answer's two-entry outputs to the input vectors and draws those that share the unit of
// the first answer. Without an answer among them there is no figure.
std::optional<FigureDrawing> vectors_figure(const AnswerFacts& facts, std::vector<PlaneVector> vectors) {
    for (const OutputRecord& o : facts.outputs) {
        if (!o.value.is_array() || o.value.items().size() != 2) continue;
        const std::optional<std::vector<double>> xs = json_numbers(o.value.items());
        if (xs) vectors.push_back(PlaneVector{o.name, (*xs)[0], (*xs)[1], true});
    }
    const auto first_answer =
        std::find_if(vectors.begin(), vectors.end(), [](const PlaneVector& v) { return v.answer; });
    if (first_answer == vectors.end()) return std::nullopt;
    const std::string unit = vector_unit(facts, *first_answer);
    std::vector<PlaneVector> kept;
    std::vector<std::string> zero;
    for (const PlaneVector& v : vectors) {
        if (vector_unit(facts, v) != unit) continue;
        // A zero vector has no direction to draw, so it is only named in the description.
        if (v.x == 0.0 && v.y == 0.0) {
            zero.push_back(v.name);
        } else {
            kept.push_back(v);
        }
    }
    // The answer is tested again because the first one may have been zero and left out. One input
    // and one answer, both non-zero and of one unit, are enough.
    if (kept.size() < 2 || std::none_of(kept.begin(), kept.end(), [](const PlaneVector& v) { return v.answer; }))
        return std::nullopt;
    if (kept.size() > 5) kept.resize(5);

    std::vector<std::string> items;
    for (const PlaneVector& v : kept) items.push_back(v.name + " = " + pair_text(v.x, v.y));
    FigureDrawing d;
    d.title = "The vectors in the plane";
    d.body = vector_chart(kept, facts.headline);
    d.description = "Each vector drawn from the origin: " + join_text(items, ", ") + " (answers drawn bold).";
    if (!zero.empty()) d.description += " Zero (not drawn): " + join_text(zero, ", ") + ".";
    return d;
}

}  // namespace

std::optional<FigureDrawing> plane_figure(const AnswerFacts& facts) {
    for (const GivenPair& given : facts.inputs) {
        const InputView* view = first_view(facts.views, given.first);
        // One input of type "edges" rules out the plane figure altogether, even when another input
        // would give points.
        if (view && view->type == "edges") return std::nullopt;
    }
    std::optional<std::string> points_name;
    std::vector<Point> points;
    std::vector<PlaneVector> vectors;
    for (const GivenPair& given : facts.inputs) {
        const std::optional<CoercedValue> c = coerced(facts, given);
        if (!c) continue;
        if (const auto* m = std::get_if<CoercedValue::Matrix>(&c->value)) {
            // The first two-column matrix of 3 to 400 rows becomes the points. Later ones are not
            // lost: points_figure goes through the inputs again and draws those of up to 20 rows
            // as squares.
            if (!points_name && !m->v.empty() && m->v[0].size() == 2 && m->v.size() >= 3 && m->v.size() <= 400) {
                points_name = given.first;
                points = rows_as_points(m->v);
            }
        } else if (const auto* v = std::get_if<CoercedValue::Vector>(&c->value); v && v->v.size() == 2) {
            vectors.push_back(PlaneVector{given.first, v->v[0], v->v[1], false});
        }
    }
    // Points win over vectors. The two-entry inputs then serve as stars or as the line's w, and
    // only without points are they drawn as arrows from the origin.
    if (points_name) return points_figure(facts, *points_name, points, vectors);
    return vectors_figure(facts, std::move(vectors));
}

}  // namespace kz

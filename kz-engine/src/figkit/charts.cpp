// Line and bar charts with their shared parts: colour classes by series,
// path data and legend rows.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kz/figkit.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string f1(double x) { return fixed_text(x, 1); }

double chars_of(std::string_view text) { return static_cast<double>(utf8_characters(text).size()); }

// The smallest and largest of the values, NaN values passed over; (inf,
// -inf) when every value is NaN.
std::pair<double, double> extremes(const std::vector<double>& values) {
    double lo = kInf, hi = -kInf;
    for (double v : values) lo = std::fmin(lo, v), hi = std::fmax(hi, v);
    return {lo, hi};
}

// NaN sorts after every number, so the sorted copy is a strict weak order.
bool number_before(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

}  // namespace

std::string series_class(std::string_view family, std::size_t index) {
    std::string out(family);
    // Four classes repeat: indices 0 to 3 give the bare family, then suffixes 2, 3 and 4, and
    // index 4 is back at the bare family. The same index thus gets the same suffix in each family,
    // which ties a line, its dots and its legend swatch together.
    const std::size_t k = index % 4;
    if (k != 0) out.push_back(static_cast<char>('1' + k));
    return out;
}

// ---- Tones ----

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    // Changes ASCII letters alone, so the bytes of multi-byte UTF-8 characters pass through
    // intact.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

Tone verdict_tone(std::string_view output, std::string_view category) {
    const std::string text = lowered(category);
    // The order of these tests matters: "unstable" and "not stable" both contain "stable", and so
    // does "marginally stable", so the plain word has to be tried last.
    if (text.find("unstable") != std::string::npos || text.find("not stable") != std::string::npos) return Tone::bad;
    if (text.find("marginal") != std::string::npos) return Tone::plain;
    if (text.find("stable") != std::string::npos) return Tone::good;
    const std::string name = lowered(output);
    // A bare yes or no counts as a verdict just when the output's name asks about stability, as
    // "is_stable" does. "unstable" matches none of the three forms, so its "yes" stays plain
    // instead of turning good.
    const bool verdict = name == "stable" || name.ends_with("_stable") || name.starts_with("stable_");
    if (!verdict) return Tone::plain;
    if (text == "yes" || text == "true") return Tone::good;
    if (text == "no" || text == "false") return Tone::bad;
    return Tone::plain;
}

std::string band_class(Tone tone, std::size_t index) {
    // A good or bad tone overrides the index; plain labels fall back to the cycling classes.
    if (tone == Tone::good) return "kzp-sg";
    if (tone == Tone::bad) return "kzp-sr";
    return series_class("kzp-s", index);
}

std::string cell_class(Tone tone, std::size_t index) {
    if (tone == Tone::good) return "kzp-bg";
    if (tone == Tone::bad) return "kzp-br";
    return series_class("kzp-b", index);
}

bool complex_parts(std::string_view real, std::string_view imaginary) {
    if (!real.ends_with("re") || !imaginary.ends_with("im")) return false;
    // The suffix test above guarantees at least two characters, so the subtraction cannot wrap.
    // "z_re" with "z_im" and "re" with "im" are pairs; "core" with "coim" is not, since the shared
    // stem lacks the underscore.
    const std::string_view a = real.substr(0, real.size() - 2), b = imaginary.substr(0, imaginary.size() - 2);
    return a == b && (a.empty() || a.back() == '_');
}

// ---- Room for texts ----

double text_room_width(std::string_view text, double size, bool monospace) {
    // An estimate from the character count and a width per character, enlarged by
    // kFigureTextGrowth. Ten monospace characters at size 14 take 84.28 units before that growth.
    return chars_of(text) * size * (monospace ? 0.602 : 0.6) * kFigureTextGrowth;
}

double text_room_height(double size) { return size * kFigureTextGrowth; }

bool FigureBox::meets(const FigureBox& o) const {
    // Strict comparisons, so boxes that share just an edge do not meet.
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
}

bool FigureBox::crossed_by(double x1, double y1, double x2, double y2) const {
    // Liang-Barsky: the part of the segment inside the box's slabs.
    double t0 = 0.0, t1 = 1.0;
    const double dx = x2 - x1, dy = y2 - y1;
    // For each side, p tells whether the segment heads in (negative) or out (positive), and q is
    // how far its start lies inside that side. For a box 0..10 and a segment from (-5,5) to
    // (15,5), the left side gives t = 0.25 and the right side 0.75, so the part between them is
    // inside.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either outside for its whole length or not
        // limited by the side, and dividing by p must be avoided.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::fmax(t0, t);
        else
            t1 = std::fmin(t1, t);
        // Equality passes, so a segment that merely touches the box counts as crossing it, unlike
        // two boxes in meets.
        if (t0 > t1) return false;
    }
    return true;
}

// ---- Path data and legends ----

std::string path_data(const std::vector<std::optional<ChartPoint>>& points, const ChartAxis& x, const ChartAxis& y) {
    std::string out;
    // `pen` says whether the previous point was drawn and so can be joined; `written` says that
    // last_y and last_py hold real values.
    bool pen = false, written = false;
    double last_y = 0.0, last_py = 0.0;
    for (const std::optional<ChartPoint>& p : points) {
        // A missing point, or one without a place on a log axis, lifts the pen, so the next drawn
        // point starts with M and the gap stays open. The negated test rejects NaN as well as zero
        // and negatives.
        if (!p || (x.log && !(p->x > 0)) || (y.log && !(p->y > 0))) {
            pen = false;
            continue;
        }
        const double px = x.project(p->x), py = y.project(p->y);
        if (!std::isfinite(px) || !std::isfinite(py)) {
            pen = false;
            continue;
        }
        // A jump across zero (a pole) starts a new subpath.
        const bool jump = written && last_y * p->y < 0 && std::fabs(py - last_py) > 140.4;
        // The jump needs both a change of sign and more than 140.4 units of height, 0.6 of the
        // plot's 234. An ordinary zero crossing with 30 units between its points stays joined,
        // while a pole does not become a near-vertical stroke.
        out += jump || !pen ? "M" : "L";
        out += f1(px) + "," + f1(py) + " ";
        pen = written = true;
        last_y = p->y;
        last_py = py;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void legend_rows(std::string& out, const std::vector<LegendEntry>& entries) {
    double x = kPlotRight;
    int written = 0;
    // Entries are placed from the last to the first while x moves left from the plot's right edge,
    // so they still read in list order. When room or the limit of four runs out, the earliest
    // entries are the ones dropped.
    for (std::size_t k = entries.size(); k-- > 0 && written < 4;) {
        if (entries[k].label.empty()) continue;
        const std::string label = truncate_text(entries[k].label, 22);
        // The swatch, 4 units, the label as wide as it may be drawn, 8 units.
        const double width = 12 + 4 + text_room_width(label, 13, false) + 8;
        // The first swatch is written even if its label is too wide. Stopping here rather than
        // skipping ahead keeps the shown entries next to each other in the list.
        if (written > 0 && x - width < 4) break;
        x -= width;
        out += "<rect class=\"" + entries[k].cls + "\" x=\"" + f1(x) +
               "\" y=\"28\" width=\"12\" height=\"10\"/><text class=\"kzp-lt\" x=\"" + f1(x + 16) + "\" y=\"37\">" +
               xml_escape(label) + "</text>";
        ++written;
    }
}

std::optional<PlacedLabel> marker_label_text(std::string_view cls, std::string_view label, double size, bool monospace,
                                             double x, double y, const LabelObstacles& obstacles) {
    if (label.empty()) return std::nullopt;
    const double w = text_room_width(label, size, monospace);
    // Splits the line height around the baseline, so that the box tested below covers the letters
    // above it and the tails beneath it.
    const double ascent = 0.78 * text_room_height(size), descent = 0.24 * text_room_height(size);
    constexpr double gap = 9;
    struct Place {
        const char* anchor;
        double x, baseline;
    };
    std::vector<Place> places;
    // Candidates are in order of preference: six sides at distance 9, then the same six at 29 and
    // 53. The first free one wins, which keeps the label as near to the marker as it can be.
    for (const double d : {gap, gap + 20, gap + 44}) {
        places.push_back({"start", x + gap, y - d});
        places.push_back({"end", x - gap, y - d});
        // Below the marker the ascent is added because y names the baseline; the top of the text
        // then sits d under the marker's centre.
        places.push_back({"start", x + gap, y + d + ascent});
        places.push_back({"end", x - gap, y + d + ascent});
        places.push_back({"middle", x, y - d - 4});
        places.push_back({"middle", x, y + d + 4 + ascent});
    }
    const FigureBox plot{kPlotLeft + 2, kPlotTop + 2, kPlotRight - 2, kPlotBottom - 2};
    for (const Place& p : places) {
        const std::string_view anchor = p.anchor;
        const double left = anchor == "start" ? p.x : anchor == "end" ? p.x - w : p.x - w / 2;
        const FigureBox box{left, p.baseline - ascent, left + w, p.baseline + descent};
        // The whole label has to fit 2 units inside the frame; a place that sticks out is passed
        // over, not shifted.
        if (box.left < plot.left || box.right > plot.right || box.top < plot.top || box.bottom > plot.bottom) continue;
        bool free = true;
        for (const FigureBox& other : obstacles.boxes) free = free && !box.meets(other);
        // Each line is a run of joined points, tested pair by pair. Writing i + 1 < size() also
        // copes with an empty run, where size() - 1 would wrap.
        for (const auto& line : obstacles.lines)
            for (std::size_t i = 0; free && i + 1 < line.size(); ++i)
                free = !box.crossed_by(line[i].first, line[i].second, line[i + 1].first, line[i + 1].second);
        if (!free) continue;
        return PlacedLabel{"<text class=\"" + std::string(cls) + "\" x=\"" + f1(p.x) + "\" y=\"" + f1(p.baseline) +
                               "\" text-anchor=\"" + std::string(anchor) + "\">" + xml_escape(label) + "</text>",
                           box};
    }
    return std::nullopt;
}

// ---- Line chart ----

std::string line_chart(const std::vector<ChartSeries>& series, const std::vector<ChartBand>& bands,
                       std::string_view x_title, double x_lo, double x_hi, std::string_view y_title,
                       const std::optional<ChartPoint>& marker, std::string_view marker_label, std::string_view title,
                       bool show_points, bool log_x, bool linear_y) {
    std::string out;

    // The x axis: padded when dots are drawn or the range is a single value.
    double lo = x_lo, hi = x_hi;
    // A log axis needs a positive, non-empty range; otherwise the request falls back to a linear
    // axis.
    const bool x_log = log_x && lo > 0 && hi > lo;
    const bool padded = show_points || x_lo == x_hi;
    if (x_log) {
        // Dividing and multiplying by one factor gives equal margins on a log scale, where
        // subtracting could take lo below zero.
        if (padded) lo /= 1.3, hi *= 1.3;
    } else {
        // A single value is opened before the margin is taken from it: 5..5 becomes 4.5..5.5 and
        // then 4.44..5.56.
        std::tie(lo, hi) = widened_range(lo, hi);
        if (padded) {
            const double margin = (hi - lo) * 0.06;
            lo -= margin;
            hi += margin;
        }
    }
    const ChartAxis xa{lo, hi, kPlotLeft, kPlotRight, x_log};

    // The y axis over every present point and the marker.
    std::vector<double> ys;
    for (const ChartSeries& s : series)
        for (const auto& p : s.points)
            if (p) ys.push_back(p->y);
    if (marker) ys.push_back(marker->y);
    std::optional<ChartAxis> ya;
    if (!ys.empty()) {
        const auto [ymin, ymax] = extremes(ys);
        // Log is chosen for positive values spanning a ratio above 1000: 1..5000 qualifies,
        // 0..5000 does not.
        const bool y_log = !linear_y && ymin > 0 && ymax / ymin > 1000;
        double a = ymin, b = ymax;
        if (y_log) {
            a = ymin / 1.3;
            b = ymax * 1.3;
        } else {
            if (ys.size() > 9) {
                // A few outliers far from the bulk would flatten the rest:
                // cut the range to the 10th..90th percentiles widened by
                // their spread; the clip group hides what lies outside.
                std::vector<double> sorted = ys;
                std::sort(sorted.begin(), sorted.end(), number_before);
                const double p10 = sorted[sorted.size() / 10];
                const double p90 = sorted[9 * sorted.size() / 10];
                // Suppose 20 values run from 0 to 100 with p10 = 1 and p90 = 3. The full span of
                // 100 exceeds 8 * 2, so the range becomes 0..5: the lower end stays at ymin and
                // the upper is p90 plus the spread. If p90 is NaN, the first comparison is false
                // and the full range stays.
                if (p10 < p90 && ymax - ymin > 8 * (p90 - p10)) {
                    a = std::fmax(ymin, p10 - (p90 - p10));
                    b = std::fmin(ymax, p90 + (p90 - p10));
                    // The marker is drawn after the clip group closes, so outside the range it
                    // would appear beyond the frame; the range is stretched back to hold it.
                    if (marker && !std::isnan(marker->y)) {
                        a = std::fmin(a, marker->y);
                        b = std::fmax(b, marker->y);
                    }
                }
            }
            std::tie(a, b) = padded_range(a, b);
        }
        // Start is the bottom and end the top because SVG's y grows downwards.
        ya = ChartAxis{a, b, kPlotBottom, kPlotTop, y_log};
    }

    // Shaded bands: runs of successive entries with one label, each reaching
    // half way to its neighbours.
    std::vector<std::string> labels;
    // The bands' legend goes above the plot with the series', so that no
    // swatch lies over a band of another colour.
    std::vector<LegendEntry> band_legend;
    // Bands are written before the axes and lines, so they lie beneath them. Each pass handles one
    // whole run and continues after it.
    for (std::size_t i = 0; i < bands.size();) {
        if (!bands[i].label) {
            ++i;
            continue;
        }
        const std::string& label = *bands[i].label;
        std::size_t j = i;
        while (j + 1 < bands.size() && bands[j + 1].label && *bands[j + 1].label == label) ++j;
        // With x at 0, 1, 2, 3 and labels A, A, B, B, the first run covers 0..1.5 and the second
        // 1.5..3. The outermost entries end at their own x, having no neighbour to share with.
        const double from = i == 0 ? bands[i].x : (bands[i - 1].x + bands[i].x) / 2;
        const double to = j + 1 == bands.size() ? bands[j].x : (bands[j].x + bands[j + 1].x) / 2;
        auto found = std::find(labels.begin(), labels.end(), label);
        // The index is the label's order of first appearance, so a label that returns later keeps
        // its class and gets no second legend entry. It is computed before push_back, which may
        // invalidate `found`.
        const auto index = static_cast<std::size_t>(found - labels.begin());
        if (found == labels.end()) {
            labels.push_back(label);
            band_legend.push_back({label, band_class(bands[i].tone, index)});
        }
        // Bands are outside the clip group, so they are cut to the frame here. A run wholly beyond
        // either side ends with x0 >= x1 and is not drawn.
        const double x0 = std::fmax(xa.project(from), kPlotLeft);
        const double x1 = std::fmin(xa.project(to), kPlotRight);
        if (x0 < x1)
            out += "<rect class=\"" + band_class(bands[i].tone, index) + "\" x=\"" + f1(x0) + "\" y=\"44\" width=\"" +
                   f1(x1 - x0) + "\" height=\"234\"/>";
        i = j + 1;
    }
    if (band_legend.size() > 4) band_legend.resize(4);

    chart_axes(out, xa, ya, x_title, y_title, title);
    // With no y value at all there is nothing to project, but the bands, the x axis and the titles
    // still make a figure.
    if (!ya) {
        legend_rows(out, band_legend);
        return out;
    }

    // What a marker's label must not cross: the lines and dots drawn.
    LabelObstacles obstacles;
    out +=
        "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
        "<g clip-path=\"url(#CLIPID)\">";
    for (std::size_t k = 0; k < series.size(); ++k) {
        const std::vector<std::optional<ChartPoint>>& points = series[k].points;
        const std::string d = path_data(points, xa, *ya);
        if (!d.empty()) out += "<path class=\"" + series_class("kzp-c", k) + "\" d=\"" + d + "\"/>";
        // Each series starts a new run, so no obstacle segment joins the end of one series to the
        // start of the next.
        obstacles.lines.emplace_back();
        for (const auto& p : points) {
            const double px = p ? xa.project(p->x) : kNaN, py = p ? ya->project(p->y) : kNaN;
            const bool placed =
                p && (!xa.log || p->x > 0) && (!ya->log || p->y > 0) && std::isfinite(px) && std::isfinite(py);
            // A point without a place closes the current run in the branch below, so the label may
            // sit in a gap of the line.
            if (placed)
                obstacles.lines.back().emplace_back(px, py);
            else if (!obstacles.lines.back().empty())
                obstacles.lines.emplace_back();
        }
        const auto present = static_cast<std::size_t>(
            std::count_if(points.begin(), points.end(), [](const auto& p) { return p.has_value(); }));
        // Unless asked for, dots appear just on series of up to 12 present points.
        if (!show_points && present > 12) continue;
        std::size_t taken = 0;
        for (const auto& p : points) {
            if (!p) continue;
            // Dots stop after 64 present points per series; points skipped further down count
            // towards that number too.
            if (taken++ == 64) break;
            if ((xa.log && !(p->x > 0)) || (ya->log && !(p->y > 0))) continue;
            // Like the line, a dot goes only where the point has a place: a
            // NaN coordinate would make the whole figure unreadable.
            const double px = xa.project(p->x), py = ya->project(p->y);
            if (!std::isfinite(px) || !std::isfinite(py)) continue;
            out += "<circle class=\"" + series_class("kzp-d", k) + "\" cx=\"" + f1(px) + "\" cy=\"" + f1(py) +
                   "\" r=\"3\"/>";
            // The box reaches 1 unit beyond the dot's radius of 3.
            obstacles.boxes.push_back({px - 4, py - 4, px + 4, py + 4});
        }
    }
    // Closed before the legend and the marker, which must not be clipped: the legend lies above
    // the frame, and the marker may overlap its edge.
    out += "</g>";

    // Bands go first because legend_rows fills from the end: with two bands and three series, the
    // series are placed first and at most one band gets the fourth place.
    std::vector<LegendEntry> entries = band_legend;
    if (series.size() > 1)
        for (std::size_t k = 0; k < series.size(); ++k) entries.push_back({series[k].label, series_class("kzp-b", k)});
    legend_rows(out, entries);

    const double mx = marker ? xa.project(marker->x) : 0.0, my = marker ? ya->project(marker->y) : 0.0;
    // The coordinates default to 0 without a marker, so the marker itself has to be tested as well
    // as their being finite.
    if (marker && (!ya->log || marker->y > 0) && std::isfinite(mx) && std::isfinite(my)) {
        out += "<circle class=\"kzp-m\" cx=\"" + f1(mx) + "\" cy=\"" + f1(my) + "\" r=\"6\"/>";
        // Half a side of 8 covers the radius of 6 with some air, and the label's nearest sideways
        // gap of 9 still clears it.
        obstacles.boxes.push_back({mx - 8, my - 8, mx + 8, my + 8});
        // The label where no line crosses it; else only its first part (up
        // to " at "), else none: the chart's title line says the value too.
        const std::string label = truncate_text(marker_label, 40);
        std::optional<PlacedLabel> text = marker_label_text("kzp-mt", label, 15, true, mx, my, obstacles);
        const std::size_t at = label.find(" at ");
        // A label such as "peak 3.2 at 0.5" is retried as "peak 3.2", whose narrower box may fit
        // where the full text did not.
        if (!text && at != std::string::npos)
            text = marker_label_text("kzp-mt", label.substr(0, at), 15, true, mx, my, obstacles);
        if (text) out += text->text;
    }
    return out;
}

// ---- Bar chart ----

std::string bar_chart(const std::vector<std::string>& categories, const std::vector<BarSeries>& series,
                      const std::vector<std::size_t>& highlights, std::string_view x_title, std::string_view y_title,
                      std::string_view title) {
    std::vector<double> values;
    for (const BarSeries& s : series)
        for (const auto& v : s.values)
            if (v) values.push_back(*v);
    if (categories.empty() || values.empty()) return "";

    const auto [vmin, vmax] = extremes(values);
    // Bars turn to a log axis at a ratio above 10000, since that gives up the zero baseline.
    const bool log = vmin > 0 && vmax / vmin > 10000;
    double lo = 0, hi = 0;
    if (log) {
        lo = vmin / 1.3;
        hi = vmax * 1.3;
    } else {
        // Zero is forced into the range so that bar lengths compare honestly: values 5..20 give
        // 0..20, padded to -1.2..21.2.
        std::tie(lo, hi) = padded_range(std::fmin(vmin, 0.0), std::fmax(vmax, 0.0));
    }
    const ChartAxis ya{lo, hi, kPlotBottom, kPlotTop, log};

    std::string out;
    chart_axes(out, std::nullopt, ya, x_title, y_title, title);

    const std::size_t c = categories.size();
    const std::size_t s = std::max<std::size_t>(series.size(), 1);
    const double slot = 408.0 / static_cast<double>(c);
    // Bars share 78% of the slot, the rest separating the categories. Four categories and two
    // series give a slot of 102 and bars of 39.78; the drawn width is 1 less, to part neighbours.
    const double bw = std::fmin(0.78 * slot / static_cast<double>(s), 60.0);
    const double drawn = std::fmax(bw - 1, 1.0);
    // A log axis has no zero, so bars stand on the bottom of the plot instead.
    const double base = log ? kPlotBottom : ya.project(0.0);
    // Category labels as long as their slots hold them at the largest size
    // the window draws them, every so many categories so that a label has
    // room for its text and a character's gap, or for six characters.
    const double per_char = text_room_width("x", 14, true);
    double widest = 0;
    for (const std::string& category : categories) widest = std::fmax(widest, text_room_width(category, 14, true));
    const double room = std::fmin(widest + per_char, 6 * per_char);
    // The largest of three needs: at most 14 labels, at least one slot, and enough slots for the
    // text. 30 categories give at least 3, hence ten labels or fewer. The small subtraction stops
    // rounding noise from lifting an exact fit to the next slot count.
    const std::size_t every =
        std::max<std::size_t>({(c + 13) / 14, 1, static_cast<std::size_t>(std::ceil(room / slot - 1e-9))});
    const auto cut =
        static_cast<std::size_t>(std::clamp(std::floor(slot * static_cast<double>(every) / per_char), 6.0, 16.0));
    const bool value_labels = s * c <= 16;
    const bool highlighting = series.size() == 1 && !highlights.empty();

    for (std::size_t k = 0; k < c; ++k) {
        const double cx = (static_cast<double>(k) + 0.5) * slot + kPlotLeft;
        for (std::size_t i = 0; i < series.size(); ++i) {
            const std::vector<std::optional<double>>& vs = series[i].values;
            // A NaN value has no bar (it would be drawn at NaN).
            if (k >= vs.size() || !vs[k] || std::isnan(*vs[k]) || (log && !(*vs[k] > 0))) continue;
            const double v = *vs[k];
            const double j = ya.project(v);
            // A rect takes its upper edge and a positive height, so a negative bar starts at the
            // base and hangs down. The minimum height of 0.5 keeps a zero value visible.
            const double top = std::fmin(j, base);
            const double height = std::fmax(std::fabs(j - base), 0.5);
            // Centres the group on cx: with two bars of 39.78 and cx = 147, they start at 107.22
            // and 147.
            const double x = cx - static_cast<double>(s) * bw / 2 + static_cast<double>(i) * bw;
            std::string cls = series_class("kzp-b", i);
            // With a single series the class is free to mark highlighted categories, and the
            // others take the fourth class.
            if (highlighting)
                cls = std::find(highlights.begin(), highlights.end(), k) != highlights.end() ? "kzp-b" : "kzp-b4";
            out += "<rect class=\"" + cls + "\" x=\"" + f1(x) + "\" y=\"" + f1(top) + "\" width=\"" + f1(drawn) +
                   "\" height=\"" + f1(height) + "\"/>";
            if (value_labels) {
                // The label goes above a positive bar and below a negative one, where 13 leaves
                // room for the text's height. On a log axis v is positive, so it goes above. The
                // floor of 55 on the next line keeps the baseline 11 units under the frame's top.
                double ly = v >= 0 || log ? top - 4 : top + std::fabs(j - base) + 13;
                ly = std::fmax(ly, 55.0);
                out += "<text class=\"kzp-bt\" x=\"" + f1(x + bw / 2) + "\" y=\"" + f1(ly) +
                       "\" text-anchor=\"middle\">" + xml_escape(number_text(4, v)) + "</text>";
            }
        }
        if (k % every == 0)
            out += "<text class=\"kzp-t\" x=\"" + f1(cx) + "\" y=\"298\" text-anchor=\"middle\">" +
                   xml_escape(truncate_text(categories[k], cut)) + "</text>";
    }

    if (series.size() > 1) {
        std::vector<LegendEntry> entries;
        for (std::size_t i = 0; i < series.size(); ++i) entries.push_back({series[i].label, series_class("kzp-b", i)});
        legend_rows(out, entries);
    }
    return out;
}

}  // namespace kz

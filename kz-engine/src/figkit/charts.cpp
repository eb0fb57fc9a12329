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
    const std::size_t k = index % 4;
    if (k != 0) out.push_back(static_cast<char>('1' + k));
    return out;
}

// ---- Path data and legends ----

std::string path_data(const std::vector<std::optional<ChartPoint>>& points, const ChartAxis& x, const ChartAxis& y) {
    std::string out;
    bool pen = false, written = false;
    double last_y = 0.0, last_py = 0.0;
    for (const std::optional<ChartPoint>& p : points) {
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
    for (std::size_t k = entries.size(); k-- > 0 && written < 4;) {
        if (entries[k].label.empty()) continue;
        const std::string label = truncate_text(entries[k].label, 22);
        x -= 7 * chars_of(label) + 22;
        out += "<rect class=\"" + entries[k].cls + "\" x=\"" + f1(x) +
               "\" y=\"28\" width=\"12\" height=\"10\"/><text class=\"kzp-lt\" x=\"" + f1(x + 16) + "\" y=\"37\">" +
               xml_escape(label) + "</text>";
        ++written;
    }
}

// ---- Line chart ----

std::string line_chart(const std::vector<ChartSeries>& series, const std::vector<ChartBand>& bands,
                       std::string_view x_title, double x_lo, double x_hi, std::string_view y_title,
                       const std::optional<ChartPoint>& marker, std::string_view marker_label, std::string_view title,
                       bool show_points, bool log_x, bool linear_y) {
    std::string out;

    // The x axis: padded when dots are drawn or the range is a single value.
    double lo = x_lo, hi = x_hi;
    const bool x_log = log_x && lo > 0 && hi > lo;
    const bool padded = show_points || x_lo == x_hi;
    if (x_log) {
        if (padded) lo /= 1.3, hi *= 1.3;
    } else {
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
                if (p10 < p90 && ymax - ymin > 8 * (p90 - p10)) {
                    a = std::fmax(ymin, p10 - (p90 - p10));
                    b = std::fmin(ymax, p90 + (p90 - p10));
                    if (marker && !std::isnan(marker->y)) {
                        a = std::fmin(a, marker->y);
                        b = std::fmax(b, marker->y);
                    }
                }
            }
            std::tie(a, b) = padded_range(a, b);
        }
        ya = ChartAxis{a, b, kPlotBottom, kPlotTop, y_log};
    }

    // Shaded bands: runs of successive entries with one label, each reaching
    // half way to its neighbours.
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < bands.size();) {
        if (!bands[i].label) {
            ++i;
            continue;
        }
        const std::string& label = *bands[i].label;
        std::size_t j = i;
        while (j + 1 < bands.size() && bands[j + 1].label && *bands[j + 1].label == label) ++j;
        const double from = i == 0 ? bands[i].x : (bands[i - 1].x + bands[i].x) / 2;
        const double to = j + 1 == bands.size() ? bands[j].x : (bands[j].x + bands[j + 1].x) / 2;
        auto found = std::find(labels.begin(), labels.end(), label);
        const auto index = static_cast<std::size_t>(found - labels.begin());
        if (found == labels.end()) labels.push_back(label);
        const double x0 = std::fmax(xa.project(from), kPlotLeft);
        const double x1 = std::fmin(xa.project(to), kPlotRight);
        if (x0 < x1)
            out += "<rect class=\"" + series_class("kzp-s", index) + "\" x=\"" + f1(x0) + "\" y=\"44\" width=\"" +
                   f1(x1 - x0) + "\" height=\"234\"/>";
        i = j + 1;
    }
    const std::size_t shown = std::min<std::size_t>(labels.size(), 4);
    for (std::size_t i = 0; i < shown; ++i) {
        const double y = 270.0 - 16.0 * static_cast<double>(shown - 1) + 16.0 * static_cast<double>(i);
        out += "<rect class=\"" + series_class("kzp-s", i) + "\" x=\"104\" y=\"" + f1(y - 9) +
               "\" width=\"12\" height=\"10\"/><text class=\"kzp-lt\" x=\"120\" y=\"" + f1(y) + "\">" +
               xml_escape(truncate_text(labels[i], 40)) + "</text>";
    }

    chart_axes(out, xa, ya, x_title, y_title, title);
    if (!ya) return out;

    out +=
        "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
        "<g clip-path=\"url(#CLIPID)\">";
    for (std::size_t k = 0; k < series.size(); ++k) {
        const std::vector<std::optional<ChartPoint>>& points = series[k].points;
        const std::string d = path_data(points, xa, *ya);
        if (!d.empty()) out += "<path class=\"" + series_class("kzp-c", k) + "\" d=\"" + d + "\"/>";
        const auto present = static_cast<std::size_t>(
            std::count_if(points.begin(), points.end(), [](const auto& p) { return p.has_value(); }));
        if (!show_points && present > 12) continue;
        std::size_t taken = 0;
        for (const auto& p : points) {
            if (!p) continue;
            if (taken++ == 64) break;
            if ((xa.log && !(p->x > 0)) || (ya->log && !(p->y > 0))) continue;
            // Like the line, a dot goes only where the point has a place: a
            // NaN coordinate would make the whole figure unreadable.
            const double px = xa.project(p->x), py = ya->project(p->y);
            if (!std::isfinite(px) || !std::isfinite(py)) continue;
            out += "<circle class=\"" + series_class("kzp-d", k) + "\" cx=\"" + f1(px) + "\" cy=\"" + f1(py) +
                   "\" r=\"3\"/>";
        }
    }
    out += "</g>";

    if (series.size() > 1) {
        std::vector<LegendEntry> entries;
        for (std::size_t k = 0; k < series.size(); ++k) entries.push_back({series[k].label, series_class("kzp-b", k)});
        legend_rows(out, entries);
    }

    const double mx = marker ? xa.project(marker->x) : 0.0, my = marker ? ya->project(marker->y) : 0.0;
    if (marker && (!ya->log || marker->y > 0) && std::isfinite(mx) && std::isfinite(my)) {
        const std::string label = truncate_text(marker_label, 40);
        const double w = 9 * chars_of(label);
        std::string anchor = "start";
        double tx = mx + 10;
        if (mx + 10 + w > kPlotRight) {
            if (mx - 10 - w >= kPlotLeft) {
                anchor = "end";
                tx = mx - 10;
            } else {
                anchor = "middle";
                tx = std::clamp(300.0, kPlotLeft + w / 2, kPlotRight - w / 2);
            }
        }
        const double baseline = my < 74 ? my + 22 : my - 10;
        out += "<circle class=\"kzp-m\" cx=\"" + f1(mx) + "\" cy=\"" + f1(my) +
               "\" r=\"6\"/><text class=\"kzp-mt\" x=\"" + f1(tx) + "\" y=\"" + f1(baseline) + "\" text-anchor=\"" +
               anchor + "\">" + xml_escape(label) + "</text>";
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
    const bool log = vmin > 0 && vmax / vmin > 10000;
    double lo = 0, hi = 0;
    if (log) {
        lo = vmin / 1.3;
        hi = vmax * 1.3;
    } else {
        std::tie(lo, hi) = padded_range(std::fmin(vmin, 0.0), std::fmax(vmax, 0.0));
    }
    const ChartAxis ya{lo, hi, kPlotBottom, kPlotTop, log};

    std::string out;
    chart_axes(out, std::nullopt, ya, x_title, y_title, title);

    const std::size_t c = categories.size();
    const std::size_t s = std::max<std::size_t>(series.size(), 1);
    const double slot = 408.0 / static_cast<double>(c);
    const double bw = std::fmin(0.78 * slot / static_cast<double>(s), 60.0);
    const double drawn = std::fmax(bw - 1, 1.0);
    const double base = log ? kPlotBottom : ya.project(0.0);
    const std::size_t every = std::max<std::size_t>((c + 13) / 14, 1);
    const std::size_t cut = c < 9 ? 12 : 6;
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
            const double top = std::fmin(j, base);
            const double height = std::fmax(std::fabs(j - base), 0.5);
            const double x = cx - static_cast<double>(s) * bw / 2 + static_cast<double>(i) * bw;
            std::string cls = series_class("kzp-b", i);
            if (highlighting)
                cls = std::find(highlights.begin(), highlights.end(), k) != highlights.end() ? "kzp-b" : "kzp-b4";
            out += "<rect class=\"" + cls + "\" x=\"" + f1(x) + "\" y=\"" + f1(top) + "\" width=\"" + f1(drawn) +
                   "\" height=\"" + f1(height) + "\"/>";
            if (value_labels) {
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

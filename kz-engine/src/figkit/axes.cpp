// Chart axes: value ranges and their projection, tick values, the grid,
// frame and titles of the plot area, free labels kept inside the canvas and
// arrows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "kz/figkit.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

// A whole decimal exponent (or an infinity) saturated to the signed 32-bit
// range; NaN gives 0.
std::int64_t saturated_exponent(double e) {
    // NaN must leave first: both comparisons below are false for it, and casting NaN to an integer
    // is undefined.
    if (std::isnan(e)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Saturating before the cast keeps it defined for an infinity such as log10(0), and leaves b -
    // a + 1 in nice_ticks far from 64-bit overflow.
    if (e <= lo) return std::numeric_limits<std::int32_t>::min();
    if (e >= hi) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(e);
}

std::string f1(double x) { return fixed_text(x, 1); }

// The smallest stride k such that the labels at every k-th position, each
// reaching `half[i]` to both sides of `at[i]`, keep `gap` between them.
std::size_t label_stride(const std::vector<double>& at, const std::vector<double>& half, double gap) {
    // Strides are tried in rising order, and for each one just the neighbours that would both keep
    // a label are compared. Positions 0, 20, 40, 60 with halves of 12 and a gap of 6 need 30
    // between centres: stride 1 gives 20 and fails, stride 2 gives 40 and is returned.
    for (std::size_t k = 1; k < at.size(); ++k) {
        bool apart = true;
        for (std::size_t i = 0; apart && i + k < at.size(); i += k)
            apart = std::fabs(at[i + k] - at[i]) >= half[i] + half[i + k] + gap;
        if (apart) return k;
    }
    // With no stride wide enough, the list's own size leaves a label at index 0 alone. The floor
    // of 1 keeps the callers' `i % stride` from dividing by zero.
    return std::max<std::size_t>(at.size(), 1);
}

}  // namespace

// ---- Ranges ----

double ChartAxis::project(double v) const {
    // The fraction t is 0 at lo and 1 at hi, and it is not clamped, so values outside the range
    // land outside the plot. On a log axis from 1 to 100 the value 10 gives t = 0.5. A log axis
    // needs v > 0; otherwise the result is not finite, which callers have to test.
    const double t = log ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)) : (v - lo) / (hi - lo);
    return start + t * (end - start);
}

std::pair<double, double> widened_range(double lo, double hi) {
    if (!(lo < hi) || !std::isfinite(hi - lo)) {
        const double d = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
        lo -= d;
        hi += d;
    }
    return {lo, hi};
}

// Widening comes first so that the margin is taken from a non-zero span. 0..10 becomes -0.6..10.6.
std::pair<double, double> padded_range(double lo, double hi) {
    auto [a, b] = widened_range(lo, hi);
    const double margin = (b - a) * 0.06;
    return {a - margin, b + margin};
}

std::pair<ChartAxis, ChartAxis> equal_scale_axes(const std::vector<double>& xs, const std::vector<double>& ys) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double xmin = inf, xmax = -inf, ymin = inf, ymax = -inf;
    // fmin and fmax pass over NaN.
    for (double x : xs) xmin = std::fmin(xmin, x), xmax = std::fmax(xmax, x);
    for (double y : ys) ymin = std::fmin(ymin, y), ymax = std::fmax(ymax, y);
    const double span = std::fmax(xmax - xmin, ymax - ymin);
    // Both axes derive from this one half-height, the x half being 408/234 times longer like the
    // plot itself, so a unit measures the same in both directions. For x 0..10 and y 0..4, h is
    // 5.8 and the x half about 10.11. The tiny floor keeps h positive for a single point; where
    // adding it is lost to rounding, widened_range opens the range.
    const double h = std::fmax(span, 1e-300) * 0.58;
    const double cx = (xmin + xmax) / 2;
    const double cy = (ymin + ymax) / 2;
    const auto [xlo, xhi] = widened_range(cx - h * 408.0 / 234.0, cx + h * 408.0 / 234.0);
    const auto [ylo, yhi] = widened_range(cy - h, cy + h);
    return {ChartAxis{xlo, xhi, kPlotLeft, kPlotRight, false}, ChartAxis{ylo, yhi, kPlotBottom, kPlotTop, false}};
}

// ---- Ticks ----

std::vector<double> nice_ticks(const ChartAxis& axis) {
    std::vector<double> ticks;
    const double lo = axis.lo, hi = axis.hi;
    if (axis.log) {
        const std::int64_t a = saturated_exponent(std::ceil(std::log10(lo)));
        const std::int64_t b = saturated_exponent(std::floor(std::log10(hi)));
        // No power of ten lies inside, as in 2..8 where a = 1 and b = 0. The single tick is the
        // geometric mean, here 4, written so that lo * hi cannot overflow.
        if (b < a) return {std::sqrt(hi / lo) * lo};
        const std::int64_t decades = std::max<std::int64_t>(b - a + 1, 1);
        // Rounds decades / 6 up, which holds the ticks to six at most: 13 decades give stride 3
        // and five ticks.
        const std::int64_t stride = std::max<std::int64_t>((decades + 5) / 6, 1);
        for (std::int64_t k = a; k <= b; k += stride) ticks.push_back(std::pow(10.0, static_cast<double>(k)));
        return ticks;
    }
    const double span = hi - lo;
    if (!(std::isfinite(span) && span > 0)) return {lo};
    const double raw = span / 5;
    const double m = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / m;
    // Rounds a fifth of the span to 1, 2, 5 or 10 times a power of ten. For -0.6..10.6, raw is
    // 2.24 and the step 2, giving ticks 0, 2, 4, 6, 8, 10.
    const double step = m * (n < 1.5 ? 1 : n < 3 ? 2 : n < 7 ? 5 : 10);
    const double start = std::ceil(lo / step) * step;
    const double eps = 1e-9 * step;
    // The tolerance keeps a last tick that rounding pushed just past hi, and turns a near-zero or
    // negative zero into plain 0. The cap of 12 also ends the loop when t is so large that adding
    // step no longer changes it.
    for (double t = start; t <= hi + eps && ticks.size() < 12; t += step) ticks.push_back(std::fabs(t) < eps ? 0.0 : t);
    return ticks;
}

// ---- Axes and titles ----

void chart_axes(std::string& body, const std::optional<ChartAxis>& x, const std::optional<ChartAxis>& y,
                std::string_view x_title, std::string_view y_title, std::string_view title) {
    // Every tick has its grid line; its label only where the labels stay
    // apart as large as the window may draw them.
    if (x) {
        const std::vector<double> ticks = nice_ticks(*x);
        std::vector<double> at, half;
        for (double t : ticks) {
            at.push_back(x->project(t));
            half.push_back(text_room_width(number_text(4, t), 14, true) / 2);
        }
        const std::size_t stride = label_stride(at, half, 6);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const std::string px = f1(at[i]);
            body += "<line class=\"kzp-g\" x1=\"" + px + "\" y1=\"44\" x2=\"" + px + "\" y2=\"278\"/>";
            // Counting starts at index 0, so the first tick has a label whatever the stride.
            if (i % stride == 0)
                body += "<text class=\"kzp-t\" x=\"" + px + "\" y=\"298\" text-anchor=\"middle\">" +
                        xml_escape(number_text(4, ticks[i])) + "</text>";
        }
    }
    if (y) {
        const std::vector<double> ticks = nice_ticks(*y);
        std::vector<double> at;
        for (double t : ticks) at.push_back(y->project(t));
        // Y labels are stacked, so half a line height takes the place of half a text width and is
        // the same for each tick.
        const std::size_t stride = label_stride(at, std::vector<double>(ticks.size(), text_room_height(14) / 2), 3);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const double py = at[i];
            body += "<line class=\"kzp-g\" x1=\"96\" y1=\"" + f1(py) + "\" x2=\"504\" y2=\"" + f1(py) + "\"/>";
            if (i % stride == 0)
                body += "<text class=\"kzp-t\" x=\"90\" y=\"" + f1(py + 5) + "\" text-anchor=\"end\">" +
                        xml_escape(number_text(4, ticks[i])) + "</text>";
        }
    }
    body += "<rect class=\"kzp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>";
    // The titles are cut to what fits the figure as large as the window may
    // draw them: the x title across the figure, the y title up its side.
    if (!x_title.empty())
        body += "<text class=\"kzp-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">" +
                xml_escape(truncate_text(typeset_marks(x_title), kXTitleLimit)) + "</text>";
    // The rotation turns about (16, 161), and 161 is the middle of the frame's 44..278, so the
    // middle anchor centres the title along the frame's height.
    if (!y_title.empty())
        body += "<text class=\"kzp-l\" transform=\"translate(16,161.0) rotate(-90)\" text-anchor=\"middle\">" +
                xml_escape(truncate_text(typeset_marks(y_title), kYTitleLimit)) + "</text>";
    chart_title(body, title);
}

void chart_title(std::string& body, std::string_view title) {
    if (title.empty()) return;
    body += "<text class=\"kzp-mt\" x=\"96\" y=\"20\">" + xml_escape(title) + "</text>";
}

// ---- Labels and arrows ----

void place_label(SvgCanvas& canvas, std::string_view anchor, std::string_view cls, std::string_view text, double x,
                 double y) {
    if (text.empty()) return;
    const double per_char = cls == "kzp-vt" || cls == "kzp-mt" ? 7.9 : 7.2;
    // Width is estimated from the character count, as no font is measured here.
    const double w = per_char * static_cast<double>(utf8_characters(text).size());
    const double left = anchor == "middle" ? x - w / 2 : x;
    double dx = 0.0;
    // A shift moves the text back to 4 units from the edge. Ten characters at 7.2 centred on x =
    // 10 start at -26, so dx is 30 and the text is centred on 40 instead.
    if (left < 4) {
        dx = 4 - left;
    } else if (left + w > canvas.width - 4) {
        dx = (canvas.width - 4) - (left + w);
    }
    const double yy = std::fmin(std::fmax(y, 14.0), canvas.height - 4);
    canvas.body += "<text class=\"" + std::string(cls) + "\" x=\"" + f1(x + dx) + "\" y=\"" + f1(yy) +
                   "\" text-anchor=\"" + std::string(anchor) + "\">" + xml_escape(text) + "</text>";
}

void svg_arrow(SvgCanvas& canvas, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    // The floor avoids dividing zero by zero when both ends coincide; the head then collapses to a
    // point.
    const double len = std::fmax(std::hypot(dx, dy), 1e-9);
    const double ux = dx / len, uy = dy / len;
    // The shaft stops 6 units short of the tip while the head is 8 long, so they overlap by 2 and
    // the line does not poke through the tip. From (0,0) to (20,0) the shaft ends at 14 and the
    // head's back corners are (12,4.5) and (12,-4.5).
    const double ex = x2 - 6 * ux, ey = y2 - 6 * uy;
    canvas.body += "<path class=\"kzp-k\" d=\"M" + f1(x1) + "," + f1(y1) + " L" + f1(ex) + "," + f1(ey) + "\"/>";
    canvas.body += "<path class=\"kzp-kd\" d=\"M" + f1(x2) + "," + f1(y2) + " L" + f1(x2 - 8 * ux - 4.5 * uy) + "," +
                   f1(y2 - 8 * uy + 4.5 * ux) + " L" + f1(x2 - 8 * ux + 4.5 * uy) + "," + f1(y2 - 8 * uy - 4.5 * ux) +
                   " Z\"/>";
}

}  // namespace kz

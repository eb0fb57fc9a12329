// Plane vectors: lines from the origin on equal-scale axes.
#include <cmath>

#include "kz/figkit.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

std::string vector_chart(const std::vector<PlaneVector>& vectors, std::string_view title) {
    std::vector<double> xs{0.0}, ys{0.0};
    for (const PlaneVector& v : vectors) {
        xs.push_back(v.x);
        ys.push_back(v.y);
    }
    const auto [xa, ya] = equal_scale_axes(xs, ys);

    std::string out;
    chart_axes(out, xa, ya, "First entry", "Second entry", title);
    const std::string ox = fixed_text(xa.project(0.0), 1), oy = fixed_text(ya.project(0.0), 1);
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        const PlaneVector& v = vectors[i];
        const std::string line = v.answer ? series_class("kzp-c", i % 3) : "kzp-c4";
        const std::string dot = v.answer ? series_class("kzp-d", i % 3) : "kzp-d4";
        const std::string label = v.name + " (" + number_text(4, v.x) + ", " + number_text(4, v.y) + ")";
        const double w = 7.6 * static_cast<double>(utf8_characters(label).size());
        const double px = xa.project(v.x), py = ya.project(v.y);
        // The label goes right of the dot unless it would pass the canvas
        // edge; then it ends left of the dot, never starting left of x 4.
        const bool right = px + 7 + w <= 516;
        const double lx = right ? px + 7 : std::fmax(px - 7, w + 4);
        const double ly = std::fmax(py - 7, 16.0);
        const std::string ex = fixed_text(px, 1), ey = fixed_text(py, 1);
        out += "<line class=\"" + line + "\" x1=\"" + ox + "\" y1=\"" + oy + "\" x2=\"" + ex + "\" y2=\"" + ey +
               "\"/><circle class=\"" + dot + "\" cx=\"" + ex + "\" cy=\"" + ey +
               "\" r=\"4.5\"/><text class=\"kzp-bt\" x=\"" + fixed_text(lx, 1) + "\" y=\"" + fixed_text(ly, 1) +
               "\" text-anchor=\"" + (right ? "start" : "end") + "\">" + xml_escape(label) + "</text>";
    }
    return out;
}

}  // namespace kz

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
    const double ox = xa.project(0.0), oy = ya.project(0.0);
    // Every vector's line and dot first, so that no label is placed over a
    // vector drawn after it.
    LabelObstacles obstacles;
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        const PlaneVector& v = vectors[i];
        const std::string line = v.answer ? series_class("kzp-c", i % 3) : "kzp-c4";
        const std::string dot = v.answer ? series_class("kzp-d", i % 3) : "kzp-d4";
        const double px = xa.project(v.x), py = ya.project(v.y);
        const std::string ex = fixed_text(px, 1), ey = fixed_text(py, 1);
        out += "<line class=\"" + line + "\" x1=\"" + fixed_text(ox, 1) + "\" y1=\"" + fixed_text(oy, 1) + "\" x2=\"" +
               ex + "\" y2=\"" + ey + "\"/><circle class=\"" + dot + "\" cx=\"" + ex + "\" cy=\"" + ey +
               "\" r=\"4.5\"/>";
        obstacles.lines.push_back({{ox, oy}, {px, py}});
        obstacles.boxes.push_back({px - 6, py - 6, px + 6, py + 6});
    }
    // Each tip's label where no vector or label lies under it: with its
    // entries, else the name alone, else none (the caption lists them all).
    for (const PlaneVector& v : vectors) {
        const double px = xa.project(v.x), py = ya.project(v.y);
        const std::string label = v.name + " (" + number_text(4, v.x) + ", " + number_text(4, v.y) + ")";
        std::optional<PlacedLabel> placed = marker_label_text("kzp-bt", label, 14, false, px, py, obstacles);
        if (!placed) placed = marker_label_text("kzp-bt", v.name, 14, false, px, py, obstacles);
        if (placed) {
            out += placed->text;
            obstacles.boxes.push_back(placed->box);
        }
    }
    return out;
}

}  // namespace kz

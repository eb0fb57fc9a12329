// Cell drawings: heat maps of number grids and cell grids of categories over
// two value axes.
#include <algorithm>
#include <cmath>

#include "kz/figkit.h"
#include "kz/num.h"

namespace kz {

namespace {

std::string f1(double x) { return fixed_text(x, 1); }

}  // namespace

// ---- Heat maps ----

std::string heatmap_cells(const std::vector<std::vector<double>>& grid, const std::vector<std::string>& row_labels,
                          const std::vector<std::string>& column_labels, std::string_view title) {
    std::string out;
    chart_title(out, title);
    // An empty grid yields the title alone. The return also protects grid[0] and the division by
    // the row count below.
    if (grid.empty()) return out;

    // The first row sets the column count, and with it the cell size, the centring and the limit
    // for numbers. The drawing loop uses each row's own length, so rows should be equally long to
    // stay within the layout.
    const std::size_t c = grid[0].size();
    const std::size_t r = grid.size();
    // Cells are square, with the tightest of three bounds: height, 70 units, and width. For 4 rows
    // and 10 columns, 254 / 4 = 63.5 and 394 / 10 = 39.4, so the side is 39.4. An empty first row
    // skips the width bound and its division by zero.
    double cell = std::fmin(254.0 / static_cast<double>(r), 70.0);
    if (c > 0) cell = std::fmin(394.0 / static_cast<double>(c), cell);
    // Centres the grid in a band 394 wide that starts at 110, to the right of the row labels. With
    // 4 rows and 3 columns the side is 63.5, the grid is 190.5 wide and x0 is 211.75.
    const double x0 = (394.0 - cell * static_cast<double>(c)) / 2 + 110;
    const double y0 = 52.0;

    // The largest finite magnitude, the scale for the opacities. An infinity must not count, or
    // the division by it would flatten every finite cell to the base opacity.
    double m = 0.0;
    for (const auto& row : grid)
        for (double v : row)
            if (std::isfinite(v)) m = std::fmax(m, std::fabs(v));

    const double f = std::clamp(cell * 0.32, 8.0, 14.0);
    // Numbers are written only up to 144 cells, for example 12 by 12; larger grids show colour
    // alone.
    const bool numbers = c * r <= 144;
    for (std::size_t i = 0; i < r; ++i) {
        for (std::size_t j = 0; j < grid[i].size(); ++j) {
            const double v = grid[i][j];
            const double x = x0 + static_cast<double>(j) * cell;
            const double y = y0 + static_cast<double>(i) * cell;
            if (!std::isfinite(v)) {
                // A non-finite cell is an outline without fill or number. heatmap_cells_unframed
                // finds these rectangles by their exact opening text and the closing "/>", so a
                // change to this markup must be made there too.
                out += "<rect class=\"kzp-f\" x=\"" + f1(x) + "\" y=\"" + f1(y) + "\" width=\"" + f1(cell) +
                       "\" height=\"" + f1(cell) + "\"/>";
                continue;
            }
            // At most 0.8, where the cell's number keeps a contrast of 4.5:1.
            const double opacity = m > 0 ? std::fabs(v) * 0.68 / m + 0.12 : 0.12;
            // The sign picks the class, with zero on the positive side, and the magnitude picks
            // the opacity: with m = 5, a value of -2.5 gives 2.5 * 0.68 / 5 + 0.12 = 0.46. The
            // side is one unit short of the cell, which leaves a gap between neighbours.
            out += "<rect class=\"" + std::string(v < 0 ? "kzp-hn" : "kzp-hp") + "\" x=\"" + f1(x) + "\" y=\"" + f1(y) +
                   "\" width=\"" + f1(cell - 1) + "\" height=\"" + f1(cell - 1) + "\" fill-opacity=\"" +
                   fixed_text(opacity, 2) + "\"/>";
            if (numbers)
                out += "<text class=\"kzp-ht\" x=\"" + f1(x + cell / 2) + "\" y=\"" + f1(y + cell / 2 + 0.35 * f) +
                       "\" text-anchor=\"middle\" font-size=\"" + fixed_text(f, 0) + "\">" +
                       xml_escape(number_text(3, v)) + "</text>";
        }
    }

    const double g = std::clamp(cell * 0.6, 8.0, 12.0);
    // The count divided by 16, rounded up, so at most 16 rows are labelled: 40 rows give a stride
    // of 3. The lower bound of 1 matters for the columns, where an empty first row would give a
    // stride of 0 and an endless label loop.
    const std::size_t row_stride = std::max<std::size_t>((r + 15) / 16, 1);
    const std::size_t col_stride = std::max<std::size_t>((c + 15) / 16, 1);
    for (std::size_t k = 0; k < row_labels.size(); k += row_stride)
        out += "<text class=\"kzp-lt\" x=\"" + f1(x0 - 5) + "\" y=\"" +
               f1((static_cast<double>(k) + 0.5) * cell + 52 + 4) + "\" text-anchor=\"end\" font-size=\"" +
               fixed_text(g, 0) + "\">" + xml_escape(truncate_text(row_labels[k], 10)) + "</text>";
    // The characters that fit in the space between two labelled columns, at 7.5 units each. With
    // 20 columns of 19.7 units and a stride of 2, 39.4 / 7.5 gives 5, so a longer label shows ".."
    // and its last three characters.
    const double length = std::clamp(std::floor(cell * static_cast<double>(col_stride) / 7.5), 2.0, 8.0);
    for (std::size_t k = 0; k < column_labels.size(); k += col_stride)
        out += "<text class=\"kzp-lt\" x=\"" + f1((static_cast<double>(k) + 0.5) * cell + x0) + "\" y=\"" +
               f1(cell * static_cast<double>(r) + 52 + 15) + "\" text-anchor=\"middle\" font-size=\"" +
               fixed_text(g, 0) + "\">" + xml_escape(keep_tail(column_labels[k], static_cast<std::size_t>(length))) +
               "</text>";
    return out;
}

std::string heatmap_cells_unframed(const std::vector<std::vector<double>>& grid,
                                   const std::vector<std::string>& row_labels,
                                   const std::vector<std::string>& column_labels, std::string_view title) {
    // Returns nothing at all here, not even the title that heatmap_cells would still draw.
    if (grid.empty() || grid[0].empty()) return "";
    const std::string drawn = heatmap_cells(grid, row_labels, column_labels, title);
    static constexpr std::string_view kOutline = "<rect class=\"kzp-f\"";
    std::string out;
    std::size_t pos = 0;
    // Copies the stretches between outline rectangles and leaves the rectangles out, so non-finite
    // cells become blank space while everything else keeps its position.
    while (true) {
        const std::size_t hit = drawn.find(kOutline, pos);
        if (hit == std::string::npos) break;
        out.append(drawn, pos, hit - pos);
        const std::size_t close = drawn.find("/>", hit);
        if (close == std::string::npos) return out;
        pos = close + 2;
    }
    out.append(drawn, pos);
    return out;
}

// ---- Cell grid chart ----

std::string cell_grid_chart(const std::vector<double>& xs, const std::vector<double>& ys,
                            const std::vector<GridCell>& cells, double ring_x, double ring_y,
                            const std::vector<std::string>& categories, std::string_view x_title,
                            std::string_view y_title, std::string_view title, const std::vector<Tone>& tones) {
    const auto tone = [&](std::size_t k) { return k < tones.size() ? tones[k] : Tone::plain; };
    const auto range_of = [](const std::vector<double>& v) {
        // The range comes from the first and last values, not from a search for the extremes, so
        // xs and ys must be in order. The edges below rest on the same order.
        return v.empty() ? padded_range(0.0, 0.0) : padded_range(v.front(), v.back());
    };
    const auto [xlo, xhi] = range_of(xs);
    const auto [ylo, yhi] = range_of(ys);
    const ChartAxis xa{xlo, xhi, kPlotLeft, kPlotRight, false};
    // The low end maps to the bottom of the plot and the high end to the top, since SVG's y grows
    // downwards. That is why a cell's upper edge below comes from projecting its top value.
    const ChartAxis ya{ylo, yhi, kPlotBottom, kPlotTop, false};

    // The edges of cell i: half way to its neighbours, the outer cells
    // reaching as far beyond the first and last values.
    const auto edges = [](const std::vector<double>& v, std::size_t i) -> std::pair<double, double> {
        const std::size_t n = v.size();
        // A single value has no neighbour to give it a width, and reading v[1] would run past the
        // end. Its zero-width cell fails the size test before drawing.
        if (n == 1) return {v[0], v[0]};
        // For the values 1, 2, 4 the cells span 0.5 to 1.5, 1.5 to 3 and 3 to 5: neighbours share
        // an edge, so uneven spacing leaves no gaps.
        const double low = i == 0 ? v[0] - (v[1] - v[0]) / 2 : (v[i - 1] + v[i]) / 2;
        const double high = i + 1 == n ? v[i] + (v[i] - v[i - 1]) / 2 : (v[i] + v[i + 1]) / 2;
        return {low, high};
    };

    std::string out;
    for (const GridCell& cell : cells) {
        if (cell.column >= xs.size() || cell.row >= ys.size()) continue;
        // The first matching category wins. A cell whose category is not in the list keeps index 0
        // and takes the first category's colour.
        std::size_t k = 0;
        for (std::size_t i = 0; i < categories.size(); ++i) {
            if (categories[i] == cell.category) {
                k = i;
                break;
            }
        }
        const auto [left, right] = edges(xs, cell.column);
        const auto [bottom, top] = edges(ys, cell.row);
        // The outer cells can reach past the plot, so each side is clipped to it, and a cell with
        // nothing left is not drawn.
        const double x0 = std::fmax(xa.project(left), kPlotLeft);
        const double x1 = std::fmin(xa.project(right), kPlotRight);
        const double y0 = std::fmax(ya.project(top), kPlotTop);
        const double y1 = std::fmin(ya.project(bottom), kPlotBottom);
        if (x1 > x0 && y1 > y0)
            out += "<rect class=\"" + cell_class(tone(k), k) + "\" x=\"" + f1(x0) + "\" y=\"" + f1(y0) + "\" width=\"" +
                   f1(x1 - x0) + "\" height=\"" + f1(y1 - y0) + "\"/>";
    }

    // SVG paints in document order, so the axes come after the cells and the ring after the axes;
    // drawn earlier, they would be covered.
    chart_axes(out, xa, ya, x_title, y_title, title);

    const std::string cx = f1(xa.project(ring_x)), cy = f1(ya.project(ring_y));
    out += "<circle class=\"kzp-k\" cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"8\"/><circle class=\"kzp-m\" cx=\"" + cx +
           "\" cy=\"" + cy + "\" r=\"4\"/>";

    std::vector<LegendEntry> legend;
    // Uses the same class and tone by index as the cells, which keeps the colours in step. Every
    // category is listed, even one that no cell shows.
    for (std::size_t i = 0; i < categories.size(); ++i) legend.push_back({categories[i], cell_class(tone(i), i)});
    legend_rows(out, legend);
    return out;
}

}  // namespace kz

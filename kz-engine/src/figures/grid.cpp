// The map of a category output over two inputs: every combination of the two
// inputs' sample values is one budgeted run, every answered combination one
// coloured cell, and the user's own combination is ringed.
#include <algorithm>
#include <cmath>

#include "kz/figures/chooser.h"

namespace kz {

// Runs the model over a lattice of values for a and b, sorts the answers into categories and hands
// the labelled cells to the chart. The remaining run budget fixes the side of the grid first, and
// the figure is given up when that budget is too small or the answers fall into too few cells or
// too few or too many categories. Cells are gathered with a as column and b as row, and are turned
// only at the end when the axes swap.
std::optional<FigureDrawing> grid_figure(FigureRunner& runner, const AnswerFacts& facts, const SweepInput& a,
                                         const SweepInput& b) {
    // Without a category output no combination can make a cell.
    if (!a.shade || !runner.model) return std::nullopt;
    const std::uint64_t r = remaining_runs(runner);
    // Takes 60 percent of the remaining runs, but up to 25 of them where that is more, so a 5 by 5
    // grid stays possible on a small budget. With 100 runs left r2 is 60 and s is 7; with 30 left
    // they are 25 and 5; with 24 left s is 4 and there is no figure.
    const std::uint64_t r2 = std::max<std::uint64_t>(std::min<std::uint64_t>(r, 25), r * 6 / 10);
    const auto s = static_cast<std::size_t>(std::sqrt(static_cast<double>(std::min<std::uint64_t>(r2, 121))));
    if (s <= 4) return std::nullopt;
    const std::size_t m = std::min<std::size_t>(s, 11);
    const std::vector<double> xs = thin_values(sweep_values(a, m - 1), m);
    const std::vector<double> ys = thin_values(sweep_values(b, m - 1), m);

    std::vector<std::string> categories;
    std::vector<GridCell> cells;
    for (std::size_t j = 0; j < ys.size(); ++j) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const std::vector<GivenPair> inputs =
                inputs_with_axis_value(inputs_with_axis_value(facts.inputs, a, xs[i]), b, ys[j]);
            const std::optional<Answer> answer = run_for_figure(runner, inputs);
            // A run without an answer leaves its cell blank and does not stop the others.
            if (!answer) continue;
            const std::optional<std::string> category =
                output_category(output_records(*runner.model, runner.key, *answer), a.shade);
            if (!category) continue;
            if (std::find(categories.begin(), categories.end(), *category) == categories.end()) {
                // A fifth category gives up the figure at once, without spending runs on the
                // combinations still to come.
                if (categories.size() >= 4) return std::nullopt;
                categories.push_back(*category);
            }
            cells.push_back(GridCell{i, j, *category});
        }
    }
    if (categories.size() < 2 || cells.size() <= 7) return std::nullopt;

    // A real and an imaginary part of one point: the real part across.
    const bool swapped = complex_parts(b.name, a.name);
    std::vector<Tone> tones;
    for (const std::string& c : categories) tones.push_back(verdict_tone(*a.shade, c));
    // The swapped call passes ys as the horizontal values, so the cell indices have to turn with
    // them.
    if (swapped)
        for (GridCell& cell : cells) std::swap(cell.column, cell.row);
    FigureDrawing drawing;
    drawing.body = swapped ? cell_grid_chart(ys, xs, cells, b.x, a.x, categories, sweep_axis_title(b),
                                             sweep_axis_title(a), facts.headline, tones)
                           : cell_grid_chart(xs, ys, cells, a.x, b.x, categories, sweep_axis_title(a),
                                             sweep_axis_title(b), facts.headline, tones);
    const std::string meaning = output_meaning(facts.outputs, *a.shade);
    const std::string label_a = sweep_input_label(a);
    const std::string label_b = sweep_input_label(b);
    drawing.title = truncate_text(capitalize_first(meaning), 50) + " over " + label_a + " and " + label_b;
    drawing.description = capitalize_first(meaning) + " for " + std::to_string(cells.size()) + " " +
                          std::to_string(xs.size()) + " x " + std::to_string(ys.size()) + " combinations of " +
                          label_a + " and " + label_b +
                          " around your inputs (the other inputs as entered); the ring marks your inputs, which give " +
                          output_category(facts.outputs, a.shade).value_or("") + ". Blank cells admit no answer.";
    return drawing;
}

}  // namespace kz

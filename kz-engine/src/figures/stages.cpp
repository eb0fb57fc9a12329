// The builders of the chooser's stages for choices, truth values, genotypes,
// graphs, points, complex roots, number lists, matrices, words and plain
// values. None of them draws anything yet: each gives no figure, so the
// chooser's stages run in their final order and leave their slots free.
#include "kz/figures/chooser.h"

namespace kz {

std::optional<FigureDrawing> choice_bars(FigureRunner&, const AnswerFacts&, std::size_t) { return std::nullopt; }

std::optional<FigureDrawing> truth_table_figure(FigureRunner&, const AnswerFacts&) { return std::nullopt; }

std::vector<std::optional<FigureDrawing>> genotype_figure(FigureRunner&, const AnswerFacts&) { return {}; }

std::optional<FigureDrawing> graph_figure(const AnswerFacts&) { return std::nullopt; }

std::optional<FigureDrawing> plane_figure(const AnswerFacts&) { return std::nullopt; }

std::optional<FigureDrawing> root_traces(FigureRunner&, const AnswerFacts&, const std::vector<SweepInput>&) {
    return std::nullopt;
}

std::optional<FigureDrawing> list_plot_figure(const AnswerFacts&) { return std::nullopt; }

std::optional<FigureDrawing> matrix_entry_map(const AnswerFacts&) { return std::nullopt; }

std::optional<FigureDrawing> record_members_figure(const AnswerFacts&, std::size_t) { return std::nullopt; }

std::optional<FigureDrawing> letter_shift_figure(FigureRunner&, const AnswerFacts&) { return std::nullopt; }

std::optional<FigureDrawing> prefix_figure(FigureRunner&, const AnswerFacts&) { return std::nullopt; }

std::optional<FigureDrawing> values_figure(const AnswerFacts&, std::size_t) { return std::nullopt; }

}  // namespace kz

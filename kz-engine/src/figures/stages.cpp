// The builders of the chooser's stages for word inputs. Neither draws
// anything yet: each gives no figure, so the chooser's stages run in their
// final order and leave their slots free.
#include "kz/figures/chooser.h"

namespace kz {

std::optional<FigureDrawing> letter_shift_figure(FigureRunner&, const AnswerFacts&) { return std::nullopt; }

std::optional<FigureDrawing> prefix_figure(FigureRunner&, const AnswerFacts&) { return std::nullopt; }

}  // namespace kz

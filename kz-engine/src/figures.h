// The figures of a solved answer: what passes through a model's figure slot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kz/engine.h"
#include "kz/lib.h"
#include "kz/pack.h"

namespace kz {

// One framed figure: its slug (unique within one answer), kind word, title
// (not escaped), SVG document and caption (not escaped).
struct Figure {
    std::string slug;
    std::string kind;
    std::string title;
    std::string svg;
    std::string caption;
};

// What the figure chooser hands to a model's figure builder: the solved run
// and the means to run the same capability again. Every re-run made through
// the context (solve_with_overrides in kz/figkit.h) raises `evaluations`;
// none is made once it has reached `budget`.
struct FigureContext {
    const Model* model = nullptr;
    std::string key;
    std::vector<GivenPair> inputs;
    const Answer* run = nullptr;
    std::optional<std::string> target;
    std::uint64_t evaluations = 0;
    std::uint64_t budget = 400;
};

}  // namespace kz

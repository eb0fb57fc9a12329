// The figures of a solved answer: what passes through a model's figure slot.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kz/engine.h"
#include "kz/lib.h"
#include "kz/pack.h"

namespace kz {

// One figure: its slug, kind, title, SVG text and caption.
struct Figure {
    std::string slug;
    std::string kind;
    std::string title;
    std::string svg;
    std::string caption;
};

// What the figure chooser hands to a model's figure builder.
struct FigureContext {
    const Model* model = nullptr;
    std::string key;
    std::vector<std::pair<std::string, InputValue>> inputs;
    const Answer* result = nullptr;
    std::string target;
    int evaluations = 0;
    int budget = 400;
};

}  // namespace kz

// The short headings that the window shows for outcome codes.
#include "kestro/data.h"

namespace kestro {

// The returned view points at a string literal, so it stays valid after the call, whatever happens
// to the argument.
std::string_view outcome_label(std::string_view outcome) {
    struct Row {
        std::string_view code;
        std::string_view label;
    };
    static constexpr Row kLabels[] = {
        {"SOLVED", "Answer"},
        {"AMBIGUOUS", "More than one reading"},
        {"NO_SOLUTION", "No admissible answer"},
        {"OUT_OF_SCOPE", "Outside this model"},
        {"MISSING_INPUT", "A value is missing"},
        {"INVALID_INPUT", "An input cannot be used"},
        {"UNRECOGNIZED_FORMAT", "Not understood"},
    };
    // Codes must match exactly, including case: "solved" finds no row and gets "Not computed", as
    // does an empty code.
    for (const Row& row : kLabels)
        if (row.code == outcome) return row.label;
    return "Not computed";
}

}  // namespace kestro

// The names of the action variants, in the variant order of `ActionVariant`.
#include "kestro/action.h"

#include <array>

namespace kestro {

namespace {

// Turns an action into a fixed name by using its variant index as a position in one table. A new
// alternative needs its name at the same place, because a short list still compiles and leaves
// null pointers at its end.
constexpr std::array<const char*, kActionVariants> kKindNames = {
    "Home",    "Search",       "Choose",     "Open",       "Ask",        "Set",        "Find",
    "Compute", "Reset",        "Tab",        "Figure",     "Enlarge",    "NextFigure", "PreviousFigure",
    "Reading", "CloseReading", "Close",      "About",      "Theme",      "Nav",        "Scroll",
    "Resize",  "Wait",         "WaitIdle",   "Screenshot", "CopyAnswer", "State",      "Quit",
    "Do",      "RecordStart",  "RecordStop", "Caption",    "Title",      "Narrate",    "Chapter",
    "Zoom",    "Highlight"};

}  // namespace

const char* action_kind_name(const Action& action) { return kKindNames[action.index()]; }

}  // namespace kestro

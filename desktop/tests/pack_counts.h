// The counts of the control pack that the window and the self-test report:
// its procedures, and its topics as the model index lists them (one per area
// of the entries' "area / subtopic" topics), so that the tests follow the
// pack when a procedure is added.
#pragma once

#include <cctype>
#include <set>
#include <string>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/pack.h"

namespace pack_counts {

inline std::size_t procedures() { return ctrl::control_model().procedures.size(); }

inline std::size_t topics() {
    std::set<std::string> areas;
    for (const kz::ProcedureSpec& p : ctrl::control_model().procedures) {
        std::string area = p.topic.substr(0, p.topic.find(" / "));
        if (!area.empty()) area[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(area[0])));
        areas.insert(area);
    }
    return areas.size();
}

}  // namespace pack_counts

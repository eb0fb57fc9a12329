// Window regions: the rectangle of a region name or an "x,y,w,h" text in
// window pixels, and the region each action targets.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "kestro/action/text.h"
#include "kestro/automation.h"

namespace kestro {
namespace {

// A float made an unsigned 32-bit integer: the fraction truncated, the
// range saturated, NaN as `nan`.
std::uint32_t saturate(float value, std::uint32_t nan) {
    // NaN goes first: it fails both comparisons below and would reach the cast, which has no
    // defined result for it.
    if (std::isnan(value)) return nan;
    if (value <= 0.0f) return 0;
    // As a float this constant is 4294967296, one past the largest result. Values below it
    // therefore fit, and the cast stays defined.
    if (value >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// Shortens a length so that it ends at the window's edge: size 300 at 800 in a window of 1000
// gives 200, and at 1000 or beyond it gives 0. The room is computed in signed 64 bits because an
// unsigned difference would wrap to a huge value when the start lies past the edge.
std::uint32_t clip(std::uint32_t size, std::uint32_t window, std::uint32_t at) {
    const std::int64_t room = static_cast<std::int64_t>(window) - static_cast<std::int64_t>(at);
    if (room <= 0) return 0;
    return size < room ? size : static_cast<std::uint32_t>(room);
}

// Joins the recorded names for the error text of resolve_region, in the order the map yields them.
std::string region_list(const RegionMap& regions) {
    std::string names;
    for (const auto& [name, rect] : regions) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names;
}

// The first recorded "input:{symbol}" whose symbol equals the input under
// ASCII case folding, else "input:{input}".
std::string input_region(const RegionMap& regions, const std::string& input) {
    // The name is returned as recorded, not as typed, because step_region_name looks it up again
    // in the map.
    for (const auto& [name, rect] : regions) {
        const std::string_view n = name;
        if (n.substr(0, 6) == "input:" && action_text::ascii_equal(n.substr(6), input)) return name;
    }
    return "input:" + input;
}

// Turns match_item's index from 0 back into the number used in region names: the second title with
// prefix "figure:" gives "figure:2". Missing titles or no match mean no region, not an error.
std::optional<std::string> figure_region(const std::string& prefix, const ItemRef& which,
                                         const kz::Result<std::vector<std::string>, std::string>& titles) {
    if (!titles.ok()) return std::nullopt;
    const auto index = match_item(which, titles.value());
    if (!index.ok()) return std::nullopt;
    return prefix + std::to_string(index.value() + 1);
}

// Builds the name a region would have, without promising that it is on screen; step_region_name
// drops the names that were not recorded in this frame's map.
std::optional<std::string> candidate(const Action& action, const RegionMap& regions,
                                     const kz::Result<std::vector<std::string>, std::string>& titles) {
    if (action.is<act::Home>()) return "home_button";
    if (action.is<act::Search>()) return "search_box";
    if (const auto* c = action.get_if<act::Choose>()) return "result:" + std::to_string(c->index);
    if (const auto* o = action.get_if<act::Open>()) {
        if (!o->capability) return std::nullopt;
        std::string key;
        // When the model or capability does not resolve, the key stays empty and the bare
        // "capability:" is left for the lookup in step_region_name to reject.
        if (const auto model = resolve_model(o->model); model.ok()) {
            const auto cap = resolve_capability(model.value()->id, *o->capability);
            if (cap.ok()) key = cap.value().text;
        }
        return "capability:" + key;
    }
    if (action.is<act::Ask>()) return "ask_box";
    if (const auto* s = action.get_if<act::Set>()) return input_region(regions, s->input);
    if (action.is<act::Find>()) return "find";
    if (action.is<act::Compute>()) return "compute_button";
    if (action.is<act::Reset>()) return "reset_button";
    if (const auto* t = action.get_if<act::Tab>()) {
        switch (t->tab) {
        case TabName::Inputs: return "tab:inputs";
        case TabName::Figures: return "tab:figures";
        case TabName::Explanation: return "tab:explanation";
        }
    }
    if (const auto* f = action.get_if<act::Figure>()) return figure_region("figure_tab:", f->which, titles);
    if (const auto* e = action.get_if<act::Enlarge>()) return figure_region("figure:", e->which, titles);
    if (action.is<act::NextFigure>()) return "next_button";
    if (action.is<act::PreviousFigure>()) return "previous_button";
    if (const auto* r = action.get_if<act::Reading>()) {
        // Readings are found by number only; a reference in words has no region here. For number
        // 2, "closest:2" is preferred when it is recorded, else the name is "reading:2".
        const auto* n = std::get_if<ItemRef::Number>(&r->which.value);
        if (n == nullptr) return std::nullopt;
        const std::string closest = "closest:" + std::to_string(n->n);
        if (regions.count(closest) != 0) return closest;
        return "reading:" + std::to_string(n->n);
    }
    if (action.is<act::Close>()) return "close_button";
    if (action.is<act::About>()) return "about_button";
    if (action.is<act::Theme>()) return "theme_button";
    if (action.is<act::Nav>()) return "nav_button";
    if (action.is<act::CopyAnswer>()) return "copy_button";
    return std::nullopt;
}

}  // namespace

// Pieces that are not numbers are left out rather than reported: "10,20,abc,40" gives three
// values. The caller has to check the count, as resolve_region does with its test for four.
std::vector<float> parse_region_xywh(std::string_view text) {
    std::vector<float> numbers;
    while (true) {
        const std::size_t comma = text.find(',');
        if (const std::optional<float> v = action_text::read_float(action_text::trim(text.substr(0, comma)))) {
            numbers.push_back(*v);
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return numbers;
}

kz::Result<PixelRect, std::string> resolve_region(std::string_view text, const RegionMap& regions, std::uint32_t width,
                                                  std::uint32_t height, float scale) {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    // Recorded names come first, and only other text is read as numbers. Named rectangles are in
    // points and are scaled; typed numbers are already pixels and are not.
    if (const auto named = regions.find(std::string(text)); named != regions.end()) {
        const PointRect& r = named->second;
        x = std::round(r.left * scale);
        y = std::round(r.top * scale);
        // The size is rounded from the scaled difference of the edges: left 10 and right 30.5 at
        // scale 2 give x = 20 and w = 41.
        w = std::round((r.right - r.left) * scale);
        h = std::round((r.bottom - r.top) * scale);
    } else {
        const std::vector<float> numbers = parse_region_xywh(text);
        if (numbers.size() != 4) {
            return "no region \"" + std::string(text) + "\" on screen: give x,y,w,h in pixels or one of " +
                   region_list(regions);
        }
        x = numbers[0];
        y = numbers[1];
        w = numbers[2];
        h = numbers[3];
    }
    PixelRect rect;
    rect.x = saturate(x, 0);
    rect.y = saturate(y, 0);
    // A size that is NaN, zero or negative becomes one pixel, so a very thin region can still be
    // used.
    rect.w = std::max<std::uint32_t>(saturate(w, 1), 1);
    rect.h = std::max<std::uint32_t>(saturate(h, 1), 1);
    rect.w = clip(rect.w, width, rect.x);
    rect.h = clip(rect.h, height, rect.y);
    // Sizes are at least 1 before clipping, so a zero here can only mean that the region starts at
    // or past the right or bottom edge.
    if (rect.w == 0 || rect.h == 0) return "the region \"" + std::string(text) + "\" is outside the window";
    return rect;
}

// Rounds before converting, since the conversion alone would cut the fraction: 1001 points at
// scale 1.5 are 1501.5, which becomes 1502. NaN or a negative size gives 0.
std::pair<std::uint32_t, std::uint32_t> window_pixels(float width, float height, float scale) {
    return {saturate(std::round(width * scale), 0), saturate(std::round(height * scale), 0)};
}

// Gives a name only when the map holds it, so a caller can look up the result without a further
// check.
std::optional<std::string> step_region_name(const Action& action, const RegionMap& regions,
                                            const kz::Result<std::vector<std::string>, std::string>& figure_titles) {
    std::optional<std::string> name = candidate(action, regions, figure_titles);
    if (name && regions.count(*name) == 0) return std::nullopt;
    return name;
}

}  // namespace kestro

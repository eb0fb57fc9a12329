// What automation matches against the window: references to the carried
// model and its capabilities, items on screen (figures, readings) by number
// or title words, input symbols and choices of a page, and window regions by
// name or as "x,y,w,h" pixels, with the region each action targets.
//
// Every match takes the first candidate in a fixed order and never reports
// ambiguity. The functions here take what they match against as arguments
// (an index, a page, a list of titles, the recorded regions), so each rule
// can be tried without a window.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestro/action.h"
#include "kestro/data.h"
#include "kz/result.h"

namespace kestro {

// ---- Models and capabilities ---------------------------------------------------

// Trimmed of Unicode white space, fully Unicode lower-cased, and every "-"
// and every blank (U+0020) made "_": "Control Systems" gives "control_systems".
std::string normalise_reference(std::string_view text);

// The carried model a model text names: "control_systems" or the display name
// of that index model, normalised. Any other text gives "no model \"{}\" in
// this app" with the text as written.
kz::Result<const NativeModel*, std::string> resolve_model(std::string_view text, const std::vector<IndexModel>& index);
kz::Result<const NativeModel*, std::string> resolve_model(std::string_view text);

// The key of the capability of `model_id` that the text names: first by key
// (byte for byte, or normalised), then by normalised title, each pass over
// the topics and their capabilities in index order.
kz::Result<TextValue, std::string> resolve_capability(std::string_view model_id, std::string_view text,
                                                      const std::vector<IndexModel>& index);
kz::Result<TextValue, std::string> resolve_capability(std::string_view model_id, std::string_view text);

// ---- Items on screen -------------------------------------------------------------

// The index from 0 of the item a reference names among the titles: a number
// counted from 1; else the first title equal to the words (Unicode lower
// case), else the first title that holds every word anywhere.
kz::Result<std::size_t, std::string> match_item(const ItemRef& which, const std::vector<std::string>& titles);

// ---- Inputs, symbols and choices of a page -------------------------------------------

// The input a Set names: the first whose symbol equals the text under ASCII
// case folding, the symbol being solved for (compared exactly) left out.
std::optional<std::size_t> set_input_index(const CapabilityPage& page, std::string_view input);
// The input a Find names: the first whose symbol so equals the text.
std::optional<std::size_t> find_symbol_index(const CapabilityPage& page, std::string_view symbol);
// The first choice equal to the value under ASCII case folding.
std::optional<std::size_t> match_choice(const std::vector<std::string>& choices, std::string_view value);

// ---- Window regions ------------------------------------------------------------------

// A rectangle recorded by the panels, in points: left, top, right, bottom.
struct PointRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool operator==(const PointRect&) const = default;
};
// The regions of the last frame by name, in byte order of the names.
using RegionMap = std::map<std::string, PointRect>;

// A rectangle in window pixels, at least 1 by 1, inside the window.
struct PixelRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    bool operator==(const PixelRect&) const = default;
};

// The numbers of an "x,y,w,h" text in order: every comma-separated piece that
// reads as a float, trimmed; the pieces that do not read are passed over.
std::vector<float> parse_region_xywh(std::string_view text);

// A region name recorded in `regions` (its points times the scale, rounded
// half away from zero), or an "x,y,w,h" text of four numbers in pixels,
// clipped to the window of `width` by `height` pixels.
kz::Result<PixelRect, std::string> resolve_region(std::string_view text, const RegionMap& regions, std::uint32_t width,
                                                  std::uint32_t height, float scale);

// The window's size in pixels from its size in points and the scale (pixels
// per point): each side rounded half away from zero, saturated to the
// unsigned 32-bit range (NaN and negative sides give 0).
std::pair<std::uint32_t, std::uint32_t> window_pixels(float width, float height, float scale);

// The region an action targets when that region was recorded in the last
// frame: its button, box, row or tab. `figure_titles` are the titles of the
// open page's figures (or the message why there are none), matched for
// Figure and Enlarge.
std::optional<std::string> step_region_name(const Action& action, const RegionMap& regions,
                                            const kz::Result<std::vector<std::string>, std::string>& figure_titles);

// ---- Editing the open page ---------------------------------------------------------

// Sets the input a Set names on the page: the value (and unit) of the action
// as the input's type takes it. Gives the index of the input set; the caller
// brings it into view and marks the page edited. "{} has no unit" is given
// after the value has been stored.
kz::Result<std::size_t, std::string> set_page_input(CapabilityPage& page, const act::Set& set);
// Makes the symbol a Find names the one a formula is solved for; gives the
// index of its input. A procedure's outputs are fixed.
kz::Result<std::size_t, std::string> find_page_symbol(CapabilityPage& page, std::string_view symbol);

// The figure after (or before) index i of n, wrapping around; n is at least 1.
std::size_t step_figure_index(std::size_t i, std::size_t n, bool forward);

}  // namespace kestro

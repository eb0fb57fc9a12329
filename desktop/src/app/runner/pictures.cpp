// The picture side of the step executor: the window picture as a recording
// takes it, caption lengths, waits that become video time, the prefixes of a
// text typed for a video, region rectangles in window pixels, bringing an
// input into view before a recorded Set, and the click ring of a window
// action.
#include <algorithm>
#include <cmath>

#include "kestro/action/text.h"
#include "kestro/app/panels.h"
#include "kestro/app/renderer.h"
#include "kestro/app/runner.h"
#include "kestro/app/state.h"
#include "kestro/automation.h"
#include "kestro/record.h"
#include "kz/text.h"

namespace kestro {

namespace {

// Links the window's state and pictures to a running recording for the step executor. Region names
// are looked up among the rectangles of the last window state, then resolved to window pixels by
// region_rect_pixels. For a recorded Set, keep_for_reveal says whether its input must first be
// brought into view, and set_reveal_input passes that wish to the page. Without a recording,
// hold_wait_frames and add_click_overlay succeed without doing anything, and keep_for_reveal gives
// nothing.
bool unicode_space(std::string_view character) { return kz::trim_unicode_space(character).empty(); }

}  // namespace

kz::Result<Picture, std::string> window_picture(const Image& image) {
    const std::size_t width = image.width > 0 ? static_cast<std::size_t>(image.width) : 0;
    const std::size_t height = image.height > 0 ? static_cast<std::size_t>(image.height) : 0;
    const std::size_t bytes = width * height * 4;
    // A longer buffer is accepted and cut to the size needed. An image with no area needs 0 bytes
    // and gives an empty picture, not an error.
    if (image.rgba.size() < bytes) return std::string("the picture has no pixels");
    Picture picture;
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    picture.rgba.assign(image.rgba.begin(), image.rgba.begin() + static_cast<std::ptrdiff_t>(bytes));
    return picture;
}

float caption_seconds(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (std::string_view character : kz::utf8_characters(text)) {
        const bool space = unicode_space(character);
        if (!space && !in_word) ++words;
        in_word = !space;
    }
    // 13 words give 13 / 2.6 + 1 = 6 seconds; 3 words would give about 2.2 and are raised to 2.5.
    return std::max(static_cast<float>(words) / 2.6f + 1.0f, 2.5f);
}

StepResult hold_wait_frames(std::uint64_t ms, ScriptRunner& runner) {
    if (!runner.recording) return StepResult::success();
    Recording& recording = *runner.recording;
    // At 30 frames per second, 250 ms is 7.5 frames and rounds to 8.
    const double count = std::round(static_cast<double>(recording.fps) * static_cast<double>(ms) / 1000.0);
    const std::uint64_t frames = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    for (std::uint64_t i = 0; i < frames; ++i)
        if (Status pushed = push_frame(recording); !pushed.ok()) return StepResult::failure(pushed.error());
    return StepResult::success();
}

// Each prefix ends before a space or at the end of the text, so "find my file" gives "find", "find
// my" and the whole text. Even an empty text gives one prefix, so callers may divide by the count.
std::vector<std::string> typing_prefixes(std::string_view text) {
    std::vector<std::size_t> stops;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ') stops.push_back(i);
    stops.push_back(text.size());
    const std::size_t w = stops.size();
    const std::size_t n = std::min<std::size_t>(std::max<std::size_t>(w, 1), 14);
    std::vector<std::string> prefixes;
    prefixes.reserve(n);
    for (std::size_t j = 1; j <= n; ++j) {
        // With 20 stops and 14 prefixes, the first ends at stop (20 + 13) / 14 = 2 and the last at
        // 293 / 14 = 20, so the last prefix is the full text.
        const std::size_t stop = (j * w + n - 1) / n;  // ceil(j x W / n), from 1
        prefixes.emplace_back(text.substr(0, stops[stop - 1]));
    }
    return prefixes;
}

RegionMap app_regions(const DesktopApp& app) {
    RegionMap regions;
    for (const auto& [name, r] : app.last_window_state.regions)
        regions.emplace(name, PointRect{r.left, r.top, r.right, r.bottom});
    return regions;
}

kz::Result<FracRect, std::string> region_rect_pixels(const DesktopApp& app, std::string_view text) {
    const float scale = app.shell != nullptr ? app.shell->pixels_per_point() : 1.0f;
    const ImVec2 display = ImGui::GetCurrentContext() != nullptr ? ImGui::GetIO().DisplaySize : ImVec2(0, 0);
    const auto [width, height] = window_pixels(display.x, display.y, scale);
    auto rect = resolve_region(text, app_regions(app), width, height, scale);
    if (!rect.ok()) return rect.error();
    const PixelRect& r = rect.value();
    // This FracRect carries pixels, not fractions; frame_fraction in the runner divides them by
    // the recording's size.
    return FracRect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
}

std::optional<std::string> keep_for_reveal(const ScriptRunner& runner, const DesktopApp& app, const act::Set& set) {
    if (!runner.recording || app.view.kind != View::Kind::capability || !app.view.page) return std::nullopt;
    std::optional<std::string> symbol;
    for (const PageInput& input : app.view.page->page.inputs) {
        if (action_text::ascii_equal(input.symbol, set.input)) {
            symbol = input.symbol;
            break;
        }
    }
    if (!symbol) return std::nullopt;
    if (step_region_name(Action(set), app_regions(app), figure_titles(app))) return std::nullopt;
    // The step runs again with the same text after the reveal. Without this check, an input that
    // still has no region would be put back again and again.
    if (runner.revealed_step == runner.action_text) return std::nullopt;
    return symbol;
}

void set_reveal_input(DesktopApp& app, const std::string& symbol) {
    if (app.view.kind == View::Kind::capability && app.view.page) app.view.page->set_input = symbol;
}

StepResult add_click_overlay(ScriptRunner& runner, const DesktopApp& app, const Action& action) {
    if (!runner.recording || !runner.recording->pointer) return StepResult::success();
    const std::optional<std::string> name = step_region_name(action, app_regions(app), figure_titles(app));
    // An action with no region on screen simply gets no ring; that is not a failure of the step.
    if (!name) return StepResult::success();
    auto rect = region_rect_pixels(app, *name);
    if (!rect.ok()) return StepResult::failure(rect.error());
    const bool text_box = action.is<act::Search>() || action.is<act::Ask>();
    if (Status added = add_click_overlay(*runner.recording, rect.value(), text_box); !added.ok())
        return StepResult::failure(added.error());
    return StepResult::success();
}

}  // namespace kestro

// The window shell: raw input events and the shell the frames draw through.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestro/app/renderer.h"

namespace kestro {

// ---- Window shell ----------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// One input event of a frame as the window system delivered it. Keys are
// GLFW key codes; positions are in points.
struct RawEvent {
    enum class Kind : std::uint8_t { key, text, pointer_moved, pointer_left, button, scroll, focus, screenshot };
    Kind kind = Kind::key;
    int key = 0;
    int mods = 0;  // GLFW_MOD_* of a key or button event
    bool down = false;
    unsigned codepoint = 0;
    float x = 0;
    float y = 0;
    int button = 0;
    std::shared_ptr<const Image> image;
};

// Events as the window system's callbacks (and tests) make them.
RawEvent key_event(int key, bool down, int mods = 0);
RawEvent text_event(unsigned codepoint);
RawEvent pointer_event(float x, float y);
RawEvent pointer_left_event();
RawEvent button_event(int button, bool down, int mods = 0);
RawEvent scroll_event(float x, float y);
RawEvent focus_event(bool focused);
RawEvent screenshot_event(std::shared_ptr<const Image> image);

// The raw input of one frame, filled by the window system's callbacks and
// filtered by raw_input_hook before the toolkit sees it.
struct RawInput {
    std::vector<RawEvent> events;
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool super = false;
    std::vector<std::string> hovered_files;
    std::vector<std::string> dropped_files;
};

// What the application asks of the window shell. Repaint requests may come
// from any thread; everything else from the window thread.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void request_repaint() = 0;
    virtual void request_repaint_after(Clock::duration delay) = 0;
    // The picture of the next finished frame arrives as a screenshot event
    // of the frame after it.
    virtual void request_screenshot() = 0;
    virtual void close() = 0;
    virtual void set_inner_size(float width, float height) = 0;
    virtual void set_clipboard(const std::string& text) = 0;
    virtual void set_hand_cursor() = 0;
    virtual float pixels_per_point() const = 0;
    // A repaint request that any thread may call at any time, also after the
    // window has closed (it then does nothing).
    virtual std::function<void()> repaint_handle() = 0;
    // A texture of the renderer made from straight-alpha RGBA (the toolkit
    // blends straight alpha, so the pixels go up as they are), with linear
    // filtering, clamped edges and no mipmaps; nothing when the image's data
    // does not hold width x height x 4 bytes. Dropping the last handle frees it.
    virtual std::shared_ptr<const class Texture> make_texture(const Image& image) = 0;
    // Queues an input event as if the window system had delivered it: the
    // next frames take it with the same rules as the window system's own
    // events (a key or button changes at most once per frame). For tests of
    // the real window, whose frame observer plays a user; once a shell has
    // been given an event this way, it drops the window system's own input
    // events, so that the pointer of a shared display cannot come between a
    // test's clicks. Shells without a window ignore it.
    virtual void queue_input(RawEvent event) { (void)event; }
};

// in logs and tests; the renderer keeps no table of names).
std::shared_ptr<const Texture> upload_figure_textures(Shell& shell, const std::string& name, const Image& image);

// The inner size of the window: 1320 by 860 points without a size, or when
// a side is not finite or not positive; otherwise clamped to 640x480 .. 7680x4320.
std::pair<float, float> window_size(const std::optional<std::pair<float, float>>& size);

// The screen's work area (the desktop less its panels) in pixels.
struct WorkArea {
    int width = 0;
    int height = 0;
};

// The sizes a new window asks the window system for, in its screen units.
struct WindowRequest {
    int width = 0;       // of the window as created; the window system
    int height = 0;      // multiplies in the monitor's scale
    int min_width = 0;   // the smallest size the user may make it,
    int min_height = 0;  // in pixels
};

// The window for `points` (window_size's result) at the interface scale
// `zoom` on a monitor of scale `monitor_scale`: the points times the scale,
// with a smallest size of 640x480 points, both never larger than the work
// area (when there is one), so that a large size with a large scale still
// fits on the screen, holding fewer points. A monitor scale that is not positive
// counts as 1.
WindowRequest window_request(std::pair<float, float> points, float zoom, float monitor_scale,
                             std::optional<WorkArea> work_area);

}  // namespace kestro

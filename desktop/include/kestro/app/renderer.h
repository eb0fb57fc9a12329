// The renderers of the window: their kinds with their names and the order in
// which they are tried, the window's pictures and the textures a renderer
// makes of them, and the interface through which the window shell drives
// each renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"
#include "kz/result.h"

struct GLFWwindow;

namespace kestro {

struct LaunchSettings;

// The renderer of one window attempt: dx12 is named for its place in the
// order but cannot start here; vulkan is the program's own renderer on
// Vulkan; gl is OpenGL ES 3 through EGL with the program's own renderer; glow
// is desktop OpenGL 3.3 with the toolkit's OpenGL back end.
enum class RendererKind : std::uint8_t { dx12 = 0, vulkan = 1, gl = 2, glow = 3, none = 255 };

// The short name ("dx12", "vulkan", "gl", "glow"; empty for none), used in the
// log, and the display name ("Direct3D 12", "Vulkan", "OpenGL ES", "OpenGL",
// "none"), used in crash reports.
std::string_view short_name(RendererKind kind);
std::string_view display_name(RendererKind kind);
// Trimmed and ASCII-lower-cased, compared whole: "dx12", "d3d12", "directx";
// "vk", "vulkan"; "gl", "gles", "gles3"; "opengl", "glow".
std::optional<RendererKind> parse_renderer_name(std::string_view text);
// The renderers named on the "avoid=" lines of a renderer file's text.
std::vector<RendererKind> read_avoid_list(std::string_view text);

// The order of attempts: the requested kind, then the defaults (vulkan, gl,
// glow) without the avoided ones, then the avoided defaults. `reset_file` is
// set when every default was avoided (the file is then rewritten with one
// empty "avoid=" line).
struct RendererOrder {
    std::vector<RendererKind> kinds;
    bool reset_file = false;
};
RendererOrder renderer_order(std::optional<RendererKind> requested, const std::vector<RendererKind>& avoid);
// The requested kind: the settings' renderer text when present (an unreadable
// one requests nothing), else KESTRO_RENDERER.
std::optional<RendererKind> requested_renderer(const std::optional<std::string>& setting, const char* environment);
// "renderer.txt" in the data folder.
std::string renderer_txt_path();
// Reads the renderer file at `path` and works out the order, rewriting the
// file when every default is avoided.
RendererOrder renderer_order_for(const LaunchSettings& settings, const std::string& path);

// The kind being tried or in use, none before the first attempt.
RendererKind current_renderer();
void set_current_renderer(RendererKind kind);
// The renderer that a native crash's report names (set_current_renderer
// keeps it up to date; the signal handler reads it without a lock).
void note_crash_renderer(RendererKind kind);

// ---- Pictures and textures -------------------------------------------------------

// A picture of the window: opaque RGBA, rows top-down.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Whether the image's data holds width x height x 4 bytes, both sides above 0.
bool holds_rgba(const Image& image);

// A texture of the window's renderer, drawn with ImGui::Image(id(), ...).
class Texture {
public:
    virtual ~Texture() = default;
    virtual ImTextureID id() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

// ---- Renderer back ends ------------------------------------------------------------

// What one frame of a renderer gave: whether it reached the window (not while
// minimised, nor when the swapchain had to be made again), and the frame read
// back when that was asked for.
struct RenderedFrame {
    bool drawn = true;
    std::shared_ptr<Image> picture;
};

// One renderer of one window attempt, behind the window shell. The shell
// calls before_window, makes the window, calls attach, makes the toolkit's
// context and bakes its fonts, then calls start; each frame begin_frame before
// the toolkit's frame, render after it and present once the frame observer
// has looked at the frame; upload_fonts after every new baking of the fonts.
// stop frees what the renderer made, at whatever point the attempt ended; a
// renderer stops when it goes, which the shell arranges before the toolkit's
// context and the window go, and a second stop does nothing. Failures are the
// attempt's error texts, which the log shows.
class Renderer {
public:
    virtual ~Renderer() = default;
    // GLFW's window hints of this renderer, and the work that needs no window,
    // begun while the window is made.
    virtual void before_window() = 0;
    // Takes the made window, before the toolkit's context exists.
    virtual kz::Result<kz::Done, std::string> attach(GLFWwindow* window) = 0;
    // Starts drawing into the window, with the fonts just baked.
    virtual kz::Result<kz::Done, std::string> start() = 0;
    // Replaces the font texture with the atlas baked anew.
    virtual kz::Result<kz::Done, std::string> upload_fonts() = 0;
    virtual void begin_frame() {}
    // Draws the toolkit's draw data into a framebuffer of width x height
    // pixels; with `read_back`, the drawn frame as opaque RGBA (rows
    // top-down); with `finish`, returns once the frame is drawn.
    virtual kz::Result<RenderedFrame, std::string> render(ImDrawData* data, int width, int height, bool read_back,
                                                          bool finish) = 0;
    virtual void present() {}
    // A texture of straight-alpha RGBA, as Shell::make_texture describes it.
    virtual std::shared_ptr<const Texture> make_texture(const Image& image) = 0;
    virtual void stop() = 0;
};

// The renderer of `kind`: vulkan (the program's own on Vulkan), gl (the
// program's own on OpenGL ES 3 through EGL) or glow (the toolkit's back end on
// desktop OpenGL 3.3 core); the error text of a kind that cannot start here.
kz::Result<std::unique_ptr<Renderer>, std::string> make_renderer(RendererKind kind);

}  // namespace kestro

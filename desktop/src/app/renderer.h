// The renderers of the window: their kinds with their names and the order in
// which they are tried, and what every renderer draws with, the window's
// pictures and the textures it makes of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"

namespace kestro {

struct LaunchSettings;

// The renderer of one window attempt: dx12 and vulkan are named for their
// places in the order but cannot start here; gl is OpenGL ES 3 through EGL
// with the program's own renderer; glow is desktop OpenGL 3.3 with the
// toolkit's OpenGL back end.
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


}  // namespace kestro

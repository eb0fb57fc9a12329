// Renderer names, the renderer file and the order of window attempts; the
// process-wide cell of the renderer being tried.
#include <algorithm>
#include <mutex>

#include "kestro/app/cli.h"
#include "kestro/app/crash.h"
#include "kestro/app/renderer.h"
#include "kestro/files.h"
#include "kz/text.h"

namespace kestro {

// Turns what the user asked for and what the renderer file rules out into the order in which
// renderers are tried. renderer_order_for takes the launch setting or, without one, the
// environment variable, reads the file's avoid lines and passes both to renderer_order. The
// resulting order holds each kind once and includes all three defaults, so the file can move a
// default back but cannot remove it. Separately, a cell behind a mutex holds the current renderer,
// and setting it also passes the kind to the crash notes.
std::string_view short_name(RendererKind kind) {
    switch (kind) {
    case RendererKind::dx12: return "dx12";
    case RendererKind::vulkan: return "vulkan";
    case RendererKind::gl: return "gl";
    case RendererKind::glow: return "glow";
    case RendererKind::none: break;
    }
    return "";
}

std::string_view display_name(RendererKind kind) {
    switch (kind) {
    case RendererKind::dx12: return "Direct3D 12";
    case RendererKind::vulkan: return "Vulkan";
    case RendererKind::gl: return "OpenGL ES";
    case RendererKind::glow: return "OpenGL";
    case RendererKind::none: break;
    }
    return "none";
}

// Trims ASCII white space and lowers ASCII letters before comparing, so " Vulkan\r" gives vulkan.
// "gl" and "opengl" are different kinds here: the first gives gl, the second glow.
std::optional<RendererKind> parse_renderer_name(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    std::string name(text);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (name == "dx12" || name == "d3d12" || name == "directx") return RendererKind::dx12;
    if (name == "vk" || name == "vulkan") return RendererKind::vulkan;
    if (name == "gl" || name == "gles" || name == "gles3") return RendererKind::gl;
    if (name == "opengl" || name == "glow") return RendererKind::glow;
    return std::nullopt;
}

// Lines that do not start with exactly "avoid=" are skipped, and several such lines add up.
// Unknown names are dropped and repeats are kept: "avoid=gl, vk,foo" gives gl and vulkan.
std::vector<RendererKind> read_avoid_list(std::string_view text) {
    std::vector<RendererKind> avoid;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.starts_with("avoid=")) continue;
        line.remove_prefix(6);
        while (true) {
            const std::size_t comma = line.find(',');
            if (const auto kind = parse_renderer_name(line.substr(0, comma))) avoid.push_back(*kind);
            if (comma == std::string_view::npos) break;
            line.remove_prefix(comma + 1);
        }
    }
    return avoid;
}

// With glow requested and vulkan avoided, the steps below give glow, gl, vulkan: the request
// first, then what is not avoided, then the rest.
RendererOrder renderer_order(std::optional<RendererKind> requested, const std::vector<RendererKind>& avoid) {
    static constexpr RendererKind kDefaults[] = {RendererKind::vulkan, RendererKind::gl, RendererKind::glow};
    RendererOrder order;
    auto add = [&order](RendererKind kind) {
        if (std::find(order.kinds.begin(), order.kinds.end(), kind) == order.kinds.end()) order.kinds.push_back(kind);
    };
    if (requested) add(*requested);
    std::vector<RendererKind> preferred;
    for (RendererKind kind : kDefaults)
        if (std::find(avoid.begin(), avoid.end(), kind) == avoid.end()) preferred.push_back(kind);
    if (preferred.empty()) {
        order.reset_file = true;
        preferred.assign(std::begin(kDefaults), std::end(kDefaults));
    }
    for (RendererKind kind : preferred) add(kind);
    // Avoided kinds come last rather than being left out, so there is still something to try when
    // the preferred ones fail.
    for (RendererKind kind : kDefaults) add(kind);
    return order;
}

// A setting that is present decides alone: if its name is unknown, the result is empty and the
// environment is not asked.
std::optional<RendererKind> requested_renderer(const std::optional<std::string>& setting, const char* environment) {
    if (setting) return parse_renderer_name(*setting);
    if (environment != nullptr) return parse_renderer_name(environment);
    return std::nullopt;
}

std::string renderer_txt_path() {
    if (app_data_folder().empty()) return {};
    return app_data_folder() + "/renderer.txt";
}

RendererOrder renderer_order_for(const LaunchSettings& settings, const std::string& path) {
    // The file is read only as a file of its own (no link followed) and only
    // when it is UTF-8; any other is ignored and left as it is.
    std::string text;
    if (!path.empty())
        if (auto read = read_file_bounded(path, std::size_t{1} << 20, true);
            read.ok() && kz::well_formed_utf8(read.value()))
            text = std::move(read).value();
    RendererOrder order =
        renderer_order(requested_renderer(settings.renderer, std::getenv("KESTRO_RENDERER")), read_avoid_list(text));
    // The written line parses to an empty avoid list. A failed write is ignored, because the order
    // for this run is already made.
    if (order.reset_file && !path.empty()) (void)replace_file(path, "avoid=\n");
    return order;
}

namespace {
std::mutex renderer_mutex;
RendererKind renderer_cell = RendererKind::none;
}  // namespace

RendererKind current_renderer() {
    std::lock_guard lock(renderer_mutex);
    return renderer_cell;
}

void set_current_renderer(RendererKind kind) {
    std::lock_guard lock(renderer_mutex);
    renderer_cell = kind;
    // Called while the lock is held, so that two threads setting the renderer cannot leave the
    // cell and the crash note with different kinds.
    note_crash_renderer(kind);
}

}  // namespace kestro

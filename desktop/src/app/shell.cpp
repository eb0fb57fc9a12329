// The window start: the renderers in order until one starts.
#include "ctrl/lib.h"
#include "kestro/app.h"
#include "kestro/data.h"

namespace kestro {

namespace {

// One attempt: opens the window with `kind` and runs it until it closes.
std::optional<std::string> run_window(RendererKind kind, const LaunchSettings&) {
    switch (kind) {
    case RendererKind::dx12: return "Direct3D 12 is not available on this system";
    case RendererKind::vulkan: return "the Vulkan back end is not built";
    default: return "the window is not built";
    }
}

}  // namespace

std::optional<std::string> start_gui(const LaunchSettings& settings) {
    const RendererOrder order = renderer_order_for(settings, renderer_txt_path());
    std::string names;
    for (RendererKind kind : order.kinds) names += (names.empty() ? "" : ", ") + std::string(short_name(kind));
    append_log("start " + app_name() + " " + ctrl::kModelVersion + "; renderers to try: " + names);
    std::optional<std::string> last_error;
    for (RendererKind kind : order.kinds) {
        set_current_renderer(kind);
        // Each attempt works on a fresh copy of the settings.
        const LaunchSettings copy = settings;
        last_error = run_window(kind, copy);
        if (!last_error) {
            append_log("closed normally (renderer " + std::string(short_name(kind)) + ")");
            return std::nullopt;
        }
        append_log("renderer " + std::string(short_name(kind)) + " did not start: " + *last_error);
    }
    return last_error;
}

}  // namespace kestro

// The window shell on GLFW: the renderers in order until one starts, the
// window with its icon and sizes, the event loop that paints only when asked,
// the platform input layer, screenshots and the repaint requests of any thread.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "ctrl/lib.h"
#include "kestro/app/cli.h"
#include "kestro/app/crash.h"
#include "kestro/app/frame.h"
#include "kestro/app/renderer.h"
#include "kestro/app/shell.h"
#include "kestro/app/state.h"
#include "kestro/data.h"
#include "kestro/math.h"

namespace kestro {

std::string_view icon_png();

namespace {

// The last error GLFW reported, for the attempt's error text.
std::mutex glfw_error_mutex;
std::string glfw_error;

void on_glfw_error(int, const char* description) {
    std::lock_guard lock(glfw_error_mutex);
    glfw_error = description != nullptr ? description : "unknown error";
}

std::string take_glfw_error(const char* fallback) {
    std::lock_guard lock(glfw_error_mutex);
    std::string text = glfw_error.empty() ? fallback : glfw_error;
    glfw_error.clear();
    return text;
}

// The program's icon, decoded from the embedded PNG; empty when it does not decode.
Image decode_icon() {
    Image icon;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string_view png = icon_png();
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return icon;
    image.format = PNG_FORMAT_RGBA;
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return Image{};
    }
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    return icon;
}

// The repaint target that job threads hold: it outlives the window, and asks
// nothing of GLFW once the window is gone.
struct RepaintTarget {
    std::mutex mutex;
    bool alive = true;
    std::atomic<bool> wanted{true};
    void request() {
        wanted = true;
        std::lock_guard lock(mutex);
        if (alive) glfwPostEmptyEvent();
    }
};

class GlfwShell final : public Shell {
public:
    Renderer* renderer = nullptr;
    GLFWwindow* window = nullptr;
    std::shared_ptr<RepaintTarget> repaint = std::make_shared<RepaintTarget>();
    std::optional<Clock::time_point> repaint_at;
    bool screenshot_wanted = false;
    bool close_wanted = false;
    bool hand_cursor = false;
    float content_scale = 1.0f;
    float zoom = 1.0f;
    GLFWcursor* hand = nullptr;
    RawInput pending;
    int frames_owed = 2;

    void request_repaint() override { repaint->request(); }
    void request_repaint_after(Clock::duration delay) override {
        const auto at = Clock::now() + delay;
        if (!repaint_at || at < *repaint_at) repaint_at = at;
    }
    void request_screenshot() override {
        screenshot_wanted = true;
        request_repaint();
    }
    void close() override {
        close_wanted = true;
        request_repaint();
    }
    void set_inner_size(float width, float height) override {
        const float ppp = pixels_per_point();
        glfwSetWindowSize(window, static_cast<int>(std::lround(width * ppp)),
                          static_cast<int>(std::lround(height * ppp)));
        request_repaint();
    }
    void set_clipboard(const std::string& text) override { glfwSetClipboardString(window, text.c_str()); }
    void set_hand_cursor() override { hand_cursor = true; }
    float pixels_per_point() const override { return content_scale * zoom; }
    std::function<void()> repaint_handle() override {
        return [target = repaint] { target->request(); };
    }
    std::shared_ptr<const Texture> make_texture(const Image& image) override { return renderer->make_texture(image); }

    void queue_input(RawEvent event) override {
        synthetic_input = true;
        add(std::move(event));
    }

    void add(RawEvent event) {
        pending.events.push_back(std::move(event));
        frames_owed = 2;
    }
    // An event of the window system's callbacks, dropped once input is queued.
    void from_system(RawEvent event) {
        if (!synthetic_input) add(std::move(event));
    }

private:
    bool synthetic_input = false;
};

GlfwShell& shell_of(GLFWwindow* window) { return *static_cast<GlfwShell*>(glfwGetWindowUserPointer(window)); }

// Window coordinates to points.
ImVec2 to_points(GLFWwindow* window, double x, double y) {
    int width = 0, height = 0, fb_width = 0, fb_height = 0;
    glfwGetWindowSize(window, &width, &height);
    glfwGetFramebufferSize(window, &fb_width, &fb_height);
    const float sx = width > 0 ? static_cast<float>(fb_width) / static_cast<float>(width) : 1.0f;
    const float sy = height > 0 ? static_cast<float>(fb_height) / static_cast<float>(height) : 1.0f;
    const float ppp = shell_of(window).pixels_per_point();
    return ImVec2(static_cast<float>(x) * sx / ppp, static_cast<float>(y) * sy / ppp);
}

void install_callbacks(GLFWwindow* window) {
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int mods) {
        if (action == GLFW_REPEAT) {
            // A held key repeats as a new press.
            shell_of(w).from_system(key_event(key, true, mods));
            return;
        }
        shell_of(w).from_system(key_event(key, action == GLFW_PRESS, mods));
    });
    glfwSetCharCallback(window,
                        [](GLFWwindow* w, unsigned int codepoint) { shell_of(w).from_system(text_event(codepoint)); });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
        const ImVec2 at = to_points(w, x, y);
        shell_of(w).from_system(pointer_event(at.x, at.y));
    });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int entered) {
        if (entered == 0) shell_of(w).from_system(pointer_left_event());
    });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int mods) {
        shell_of(w).from_system(button_event(button, action == GLFW_PRESS, mods));
    });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double x, double y) {
        shell_of(w).from_system(scroll_event(static_cast<float>(x), static_cast<float>(y)));
    });
    glfwSetWindowFocusCallback(window,
                               [](GLFWwindow* w, int focused) { shell_of(w).from_system(focus_event(focused != 0)); });
    glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { shell_of(w).frames_owed = 2; });
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float x, float) {
        shell_of(w).content_scale = x > 0 ? x : 1.0f;
        shell_of(w).frames_owed = 2;
    });
    glfwSetDropCallback(window, [](GLFWwindow* w, int count, const char** paths) {
        for (int i = 0; i < count; ++i) shell_of(w).pending.dropped_files.emplace_back(paths[i]);
        shell_of(w).frames_owed = 2;
    });
}

// The toolkit reads only a key's or button's state at the frame's start, so
// a press and its release in one frame would be lost, and so would a release
// and the next press: each key and button changes at most once per frame, the
// second change and everything after it wait for the next frame.
std::vector<RawEvent> take_frame_events(std::vector<RawEvent>& pending) {
    std::vector<RawEvent> frame;
    std::vector<std::pair<RawEvent::Kind, int>> changed;
    std::size_t i = 0;
    for (; i < pending.size(); ++i) {
        const RawEvent& e = pending[i];
        if (e.kind == RawEvent::Kind::key || e.kind == RawEvent::Kind::button) {
            const std::pair<RawEvent::Kind, int> id{e.kind, e.kind == RawEvent::Kind::key ? e.key : e.button};
            if (std::find(changed.begin(), changed.end(), id) != changed.end()) break;
            changed.push_back(id);
        }
        frame.push_back(e);
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i));
    return frame;
}

// The toolkit's context of one attempt, with the window's settings.
// The context draws with `fonts`, which must outlive it.
struct ToolkitContext {
    ImGuiContext* context;
    explicit ToolkitContext(ImFontAtlas* fonts) : context(ImGui::CreateContext(fonts)) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        map_keys(io);
    }
    ~ToolkitContext() { ImGui::DestroyContext(context); }
    ToolkitContext(const ToolkitContext&) = delete;
    ToolkitContext& operator=(const ToolkitContext&) = delete;
};

// The window's font families, baked once into the context's atlas.
void bake_fonts() {
    setup_fonts(ImGui::GetCurrentContext());
    ImGui::GetIO().FontGlobalScale = 1.0f;
}

// GLFW for one window attempt: started when made, terminated when it goes.
class GlfwLibrary {
public:
    GlfwLibrary() : started_(glfwInit() == GLFW_TRUE) {}
    ~GlfwLibrary() {
        if (started_) glfwTerminate();
    }
    GlfwLibrary(const GlfwLibrary&) = delete;
    GlfwLibrary& operator=(const GlfwLibrary&) = delete;
    bool started() const { return started_; }

private:
    bool started_;
};

struct WindowDeleter {
    void operator()(GLFWwindow* window) const { glfwDestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<GLFWwindow, WindowDeleter>;

struct CursorDeleter {
    void operator()(GLFWcursor* cursor) const { glfwDestroyCursor(cursor); }
};
using CursorHandle = std::unique_ptr<GLFWcursor, CursorDeleter>;

// The window's hints that every renderer shares, after the renderer's own.
void hint_window_class() {
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    const std::string id = program_name();
    glfwWindowHintString(GLFW_X11_CLASS_NAME, id.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, id.c_str());
}

// The primary monitor's scale and work area; without a monitor, a scale of 1
// and no work area.
std::pair<float, std::optional<WorkArea>> primary_screen() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr) return {1.0f, std::nullopt};
    float scale_x = 1, scale_y = 1;
    glfwGetMonitorContentScale(monitor, &scale_x, &scale_y);
    int x = 0, y = 0, width = 0, height = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
    return {scale_x > 0 ? scale_x : 1.0f, WorkArea{width, height}};
}

// The window's scale, smallest size and icon, for a shell of its own.
void fit_window(GLFWwindow* window, GlfwShell& shell, const WindowRequest& request) {
    glfwSetWindowUserPointer(window, &shell);
    float scale_x = 1, scale_y = 1;
    glfwGetWindowContentScale(window, &scale_x, &scale_y);
    shell.content_scale = scale_x > 0 ? scale_x : 1.0f;
    glfwSetWindowSizeLimits(window, request.min_width, request.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
    if (const Image icon = decode_icon(); icon.width > 0) {
        GLFWimage image{icon.width, icon.height, const_cast<unsigned char*>(icon.rgba.data())};
        glfwSetWindowIcon(window, 1, &image);
    }
}

// The toolkit's clipboard on the window's, and the platform's name.
void connect_clipboard(GLFWwindow* window) {
    ImGuiIO& io = ImGui::GetIO();
    io.SetClipboardTextFn = [](void* user, const char* text) {
        glfwSetClipboardString(static_cast<GLFWwindow*>(user), text);
    };
    io.GetClipboardTextFn = [](void* user) { return glfwGetClipboardString(static_cast<GLFWwindow*>(user)); };
    io.ClipboardUserData = window;
    io.BackendPlatformName = "kestro_glfw";
}

// Waits until a frame is wanted: at once while one is owed or input waits,
// until the time of a delayed repaint, else until the next event.
void wait_for_frame(GlfwShell& shell) {
    const bool want_now = shell.repaint->wanted.load() || shell.frames_owed > 0 || !shell.pending.events.empty();
    if (want_now) {
        glfwPollEvents();
    } else if (shell.repaint_at) {
        const auto wait = std::chrono::duration<double>(*shell.repaint_at - Clock::now()).count();
        if (wait > 0) glfwWaitEventsTimeout(wait);
    } else {
        glfwWaitEvents();
    }
}

bool key_held(GLFWwindow* window, int left, int right) {
    return glfwGetKey(window, left) == GLFW_PRESS || glfwGetKey(window, right) == GLFW_PRESS;
}

// The input of the next frame: the events it may take, the dropped files,
// the last frame's picture first when there is one, and the modifiers held.
RawInput frame_input(GLFWwindow* window, GlfwShell& shell, std::shared_ptr<const Image>& screenshot) {
    RawInput input;
    input.events = take_frame_events(shell.pending.events);
    if (!shell.pending.events.empty()) shell.frames_owed = std::max(shell.frames_owed, 1);
    input.dropped_files = std::move(shell.pending.dropped_files);
    shell.pending.dropped_files.clear();
    if (screenshot) {
        input.events.insert(input.events.begin(), screenshot_event(screenshot));
        screenshot.reset();
    }
    input.ctrl = key_held(window, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL);
    input.shift = key_held(window, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT);
    input.alt = key_held(window, GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT);
    input.super = key_held(window, GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER);
    return input;
}

// One window attempt with one renderer, until the window closes.
kz::Result<kz::Done, std::string> run_glfw_window(RendererKind kind, const LaunchSettings& settings,
                                                  const FrameObserver& observer) {
    auto made = make_renderer(kind);
    if (!made.ok()) return made.error();
    // The font atlas is baked on its own thread while the window system and
    // the context start; it is joined before the toolkit's context exists.
    auto fonts = std::make_unique<ImFontAtlas>();
    std::jthread baker([atlas = fonts.get()] { bake_window_fonts(atlas); });
    glfwSetErrorCallback(on_glfw_error);
    take_glfw_error("");
    const GlfwLibrary glfw;
    if (!glfw.started()) return take_glfw_error("the window system did not start");
    // Declared in this order so that they go in the reverse one: the
    // application (and its textures) first, then the renderer, which stops
    // while the toolkit's context, the window and GLFW still live.
    WindowHandle window;
    std::optional<ToolkitContext> toolkit;
    const std::unique_ptr<Renderer> renderer = std::move(made).value();
    GlfwShell shell;
    std::optional<DesktopApp> app;

    glfwDefaultWindowHints();
    renderer->before_window();
    hint_window_class();
    // The size is in points: the interface scale makes the window larger in
    // pixels, so that it holds the same points (GLFW adds the monitor's own
    // scale), up to the screen's work area.
    const float zoom = settings.scale.value_or(1.0f);
    const auto [monitor_scale, work_area] = primary_screen();
    const WindowRequest request = window_request(window_size(settings.size), zoom, monitor_scale, work_area);
    const std::string title = app_name();
    window.reset(glfwCreateWindow(request.width, request.height, title.c_str(), nullptr, nullptr));
    if (!window) return take_glfw_error("the window could not be made");
    shell.window = window.get();
    shell.renderer = renderer.get();
    fit_window(window.get(), shell, request);
    if (auto attached = renderer->attach(window.get()); !attached.ok()) return attached.error();

    baker.join();
    toolkit.emplace(fonts.get());
    connect_clipboard(window.get());
    ImGuiIO& io = ImGui::GetIO();

    // The application is made once the window and its renderer are up.
    shell.zoom = zoom;
    bake_fonts();
    float baked_ppp = shell.pixels_per_point();
    if (auto started = renderer->start(); !started.ok()) return started.error();
    app.emplace(create_app(settings, kind, shell));
    shell.zoom = app->zoom;
    install_callbacks(window.get());
    const CursorHandle hand(glfwCreateStandardCursor(GLFW_HAND_CURSOR));
    bool hand_shown = false;
    std::shared_ptr<const Image> screenshot;
    auto last = Clock::now();

    while (glfwWindowShouldClose(window.get()) == GLFW_FALSE && !shell.close_wanted) {
        wait_for_frame(shell);
        const auto now = Clock::now();
        if (shell.repaint_at && now >= *shell.repaint_at) {
            shell.repaint_at.reset();
            shell.repaint->wanted = true;
        }
        const bool wanted = shell.repaint->wanted.exchange(false);
        if (!wanted && shell.frames_owed == 0 && shell.pending.events.empty()) continue;
        if (shell.frames_owed > 0) --shell.frames_owed;
        RawInput input = frame_input(window.get(), shell, screenshot);

        shell.zoom = app->zoom;
        const float ppp = shell.pixels_per_point();
        if (ppp != baked_ppp) {
            bake_fonts();
            baked_ppp = ppp;
            if (auto uploaded = renderer->upload_fonts(); !uploaded.ok()) return uploaded.error();
        }
        int fb_width = 0, fb_height = 0;
        glfwGetFramebufferSize(window.get(), &fb_width, &fb_height);
        io.DisplaySize = ImVec2(static_cast<float>(fb_width) / ppp, static_cast<float>(fb_height) / ppp);
        io.DisplayFramebufferScale = ImVec2(ppp, ppp);
        io.DeltaTime = std::max(1e-4f, std::chrono::duration<float>(now - last).count());
        last = now;
        renderer->begin_frame();

        shell.hand_cursor = false;
        run_frame(*app, input, now);
        if (shell.hand_cursor != hand_shown) {
            glfwSetCursor(window.get(), shell.hand_cursor ? hand.get() : nullptr);
            hand_shown = shell.hand_cursor;
        }

        // An observer looks at finished frames, so the frame is waited for.
        auto frame = renderer->render(ImGui::GetDrawData(), fb_width, fb_height, shell.screenshot_wanted,
                                      static_cast<bool>(observer));
        if (!frame.ok()) return frame.error();
        // Minimised, or the swapchain was out of date: the next frame draws
        // (and takes the screenshot still wanted).
        if (!frame.value().drawn && fb_width > 0 && fb_height > 0) shell.frames_owed = std::max(shell.frames_owed, 1);
        if (frame.value().picture) {
            shell.screenshot_wanted = false;
            screenshot = std::move(frame.value().picture);
            shell.repaint->wanted = true;
        }
        if (observer) observer(*app, shell, input);
        renderer->present();
    }
    // The application's textures go while the context still lives; after
    // that, repaint requests of job threads still running do nothing.
    app.reset();
    {
        std::lock_guard lock(shell.repaint->mutex);
        shell.repaint->alive = false;
    }
    return kz::Done{};
}

}  // namespace

bool holds_rgba(const Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.rgba.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
}

std::shared_ptr<const Texture> upload_figure_textures(Shell& shell, const std::string&, const Image& image) {
    return shell.make_texture(image);
}

kz::Result<kz::Done, std::string> start_gui(const LaunchSettings& settings, const FrameObserver& observer) {
    const RendererOrder order = renderer_order_for(settings, renderer_txt_path());
    std::string names;
    for (RendererKind kind : order.kinds) names += (names.empty() ? "" : ", ") + std::string(short_name(kind));
    append_log("start " + app_name() + " " + ctrl::kModelVersion + "; renderers to try: " + names);
    std::optional<std::string> last_error;
    for (RendererKind kind : order.kinds) {
        set_current_renderer(kind);
        // Each attempt works on a fresh copy of the settings.
        const LaunchSettings copy = settings;
        kz::Result<kz::Done, std::string> ran = run_glfw_window(kind, copy, observer);
        if (ran.ok()) {
            append_log("closed normally (renderer " + std::string(short_name(kind)) + ")");
            return kz::Done{};
        }
        last_error = std::move(ran).error();
        append_log("renderer " + std::string(short_name(kind)) + " did not start: " + *last_error);
    }
    if (last_error) return std::move(*last_error);
    return kz::Done{};
}

}  // namespace kestro

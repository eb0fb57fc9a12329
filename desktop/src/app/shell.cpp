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

#include "backends/imgui_impl_opengl3.h"
#include "ctrl/lib.h"
#include "kestro/app.h"
#include "kestro/app/gl.h"
#include "kestro/app/vulkan.h"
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

// A texture of the OpenGL context; freed only while the context lives.
class GlTexture final : public Texture {
public:
    GlTexture(const GlFunctions& gl, std::shared_ptr<RepaintTarget> owner, GLuint name, int width, int height)
        : gl_(gl), owner_(std::move(owner)), name_(name), width_(width), height_(height) {}
    ~GlTexture() override {
        std::lock_guard lock(owner_->mutex);
        if (owner_->alive) gl_.DeleteTextures(1, &name_);
    }
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;
    ImTextureID id() const override { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(name_)); }
    int width() const override { return width_; }
    int height() const override { return height_; }

private:
    const GlFunctions& gl_;
    std::shared_ptr<RepaintTarget> owner_;
    GLuint name_;
    int width_;
    int height_;
};

class GlfwShell final : public Shell {
public:
    const GlFunctions* gl = nullptr;
    VulkanRenderer* vulkan = nullptr;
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
    std::shared_ptr<const Texture> make_texture(const Image& image) override {
        // The Vulkan renderer checks the image itself.
        if (vulkan != nullptr) return vulkan->make_texture(image);
        if (!holds_rgba(image)) return nullptr;
        GLuint name = 0;
        gl->GenTextures(1, &name);
        gl->BindTexture(GL_TEXTURE_2D, name);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       image.rgba.data());
        return std::make_shared<GlTexture>(*gl, repaint, name, image.width, image.height);
    }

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

// The framebuffer as opaque RGBA, rows top-down.
std::shared_ptr<Image> read_framebuffer(const GlFunctions& gl, int width, int height) {
    auto image = std::make_shared<Image>();
    image->width = width;
    image->height = height;
    image->rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::vector<std::uint8_t> rows(image->rgba.size());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride,
                    image->rgba.data() + static_cast<std::size_t>(y) * stride);
    for (std::size_t p = 3; p < image->rgba.size(); p += 4) image->rgba[p] = 255;
    return image;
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

// One window attempt with one renderer: vulkan (our own renderer), gl (ES 3
// through EGL, our own renderer) or glow (desktop 3.3 core, the toolkit's
// back end).
std::optional<std::string> run_glfw_window(RendererKind kind, const LaunchSettings& settings,
                                           const FrameObserver& observer) {
    // The font atlas is baked on its own thread while the window system and
    // the context start; it is joined before the toolkit's context exists.
    auto fonts = std::make_unique<ImFontAtlas>();
    std::jthread baker([atlas = fonts.get()] { bake_window_fonts(atlas); });
    glfwSetErrorCallback(on_glfw_error);
    take_glfw_error("");
    if (glfwInit() == GLFW_FALSE) return take_glfw_error("the window system did not start");
    struct Terminate {
        ~Terminate() { glfwTerminate(); }
    } terminate;
    // The Vulkan instance and device are made while the window is.
    VulkanRenderer vulkan;
    std::string prepare_error;
    std::jthread preparer;
    if (kind == RendererKind::vulkan) preparer = std::jthread([&] { prepare_error = vulkan.prepare(); });

    glfwDefaultWindowHints();
    if (kind == RendererKind::vulkan) {
        // Shown once the device is there: no window flashes when Vulkan fails.
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    } else if (kind == RendererKind::gl) {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    } else {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    }
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    const std::string id = program_name();
    glfwWindowHintString(GLFW_X11_CLASS_NAME, id.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, id.c_str());

    // The size is in points: the interface scale makes the window larger in
    // pixels, so that it holds the same points (GLFW adds the monitor's own
    // scale).
    const auto [width, height] = window_size(settings.size);
    const float zoom = settings.scale.value_or(1.0f);
    const std::string title = app_name();
    GLFWwindow* window =
        glfwCreateWindow(static_cast<int>(std::lround(width * zoom)), static_cast<int>(std::lround(height * zoom)),
                         title.c_str(), nullptr, nullptr);
    if (window == nullptr) return take_glfw_error("the window could not be made");
    struct Destroy {
        GLFWwindow* window;
        ~Destroy() { glfwDestroyWindow(window); }
    } destroy{window};
    // The Vulkan surface goes before the window.
    struct StopVulkan {
        std::jthread& preparer;
        VulkanRenderer& vulkan;
        ~StopVulkan() {
            if (preparer.joinable()) preparer.join();
            vulkan.stop();
        }
    } stop_vulkan{preparer, vulkan};

    GlFunctions gl;
    GlfwShell shell;
    shell.window = window;
    shell.gl = &gl;
    if (kind == RendererKind::vulkan) shell.vulkan = &vulkan;
    glfwSetWindowUserPointer(window, &shell);
    float scale_x = 1, scale_y = 1;
    glfwGetWindowContentScale(window, &scale_x, &scale_y);
    shell.content_scale = scale_x > 0 ? scale_x : 1.0f;
    glfwSetWindowSizeLimits(window, static_cast<int>(std::lround(640 * shell.content_scale * zoom)),
                            static_cast<int>(std::lround(480 * shell.content_scale * zoom)), GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
    if (const Image icon = decode_icon(); icon.width > 0) {
        GLFWimage image{icon.width, icon.height, const_cast<unsigned char*>(icon.rgba.data())};
        glfwSetWindowIcon(window, 1, &image);
    }
    if (kind != RendererKind::vulkan) {
        glfwMakeContextCurrent(window);
        glfwSwapInterval(1);
        if (const std::string missing = load_gl_functions(gl); !missing.empty())
            return "the OpenGL context lacks " + missing;
    }

    baker.join();
    ToolkitContext toolkit(fonts.get());
    ImGuiIO& io = ImGui::GetIO();
    io.SetClipboardTextFn = [](void* user, const char* text) {
        glfwSetClipboardString(static_cast<GLFWwindow*>(user), text);
    };
    io.GetClipboardTextFn = [](void* user) { return glfwGetClipboardString(static_cast<GLFWwindow*>(user)); };
    io.ClipboardUserData = window;
    io.BackendPlatformName = "kestro_glfw";

    // The application is made once the window and its renderer are up.
    std::optional<DesktopApp> app;
    Gles3Renderer gles(gl);
    bool glow_started = false;
    float baked_ppp = 0;
    auto bake = [&](float ppp) {
        bake_fonts();
        baked_ppp = ppp;
        if (kind == RendererKind::vulkan) return vulkan.upload_fonts();
        if (kind == RendererKind::gl) {
            gles.stop();
            return gles.start();
        }
        if (glow_started) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        return std::string();
    };
    shell.zoom = settings.scale.value_or(1.0f);
    if (kind == RendererKind::glow) {
        bake_fonts();
        baked_ppp = shell.pixels_per_point();
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) return "the OpenGL back end did not start";
        glow_started = true;
    } else if (kind == RendererKind::vulkan) {
        // The fonts are set up while the device is still being made.
        bake_fonts();
        baked_ppp = shell.pixels_per_point();
        preparer.join();
        if (!prepare_error.empty()) return prepare_error;
        glfwShowWindow(window);
        if (std::string error = vulkan.start(window); !error.empty()) return error;
        if (std::string error = vulkan.upload_fonts(); !error.empty()) return error;
    } else if (const std::string error = bake(shell.pixels_per_point()); !error.empty()) {
        gles.stop();
        return error;
    }
    // The Vulkan renderer stops with the surface, above.
    struct StopRenderer {
        Gles3Renderer& gles;
        bool& glow;
        ~StopRenderer() {
            if (glow) ImGui_ImplOpenGL3_Shutdown();
            gles.stop();
        }
    } stop_renderer{gles, glow_started};

    app.emplace(create_app(settings, kind, shell));
    shell.zoom = app->zoom;
    install_callbacks(window);
    GLFWcursor* hand = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    struct Cursor {
        GLFWcursor* cursor;
        ~Cursor() {
            if (cursor != nullptr) glfwDestroyCursor(cursor);
        }
    } cursor{hand};
    bool hand_shown = false;
    std::shared_ptr<const Image> screenshot;
    auto last = Clock::now();

    while (glfwWindowShouldClose(window) == GLFW_FALSE && !shell.close_wanted) {
        const bool want_now = shell.repaint->wanted.load() || shell.frames_owed > 0 || !shell.pending.events.empty();
        if (want_now) {
            glfwPollEvents();
        } else if (shell.repaint_at) {
            const auto wait = std::chrono::duration<double>(*shell.repaint_at - Clock::now()).count();
            if (wait > 0) glfwWaitEventsTimeout(wait);
        } else {
            glfwWaitEvents();
        }
        const auto now = Clock::now();
        if (shell.repaint_at && now >= *shell.repaint_at) {
            shell.repaint_at.reset();
            shell.repaint->wanted = true;
        }
        const bool wanted = shell.repaint->wanted.exchange(false);
        if (!wanted && shell.frames_owed == 0 && shell.pending.events.empty()) continue;
        if (shell.frames_owed > 0) --shell.frames_owed;

        RawInput input;
        input.events = take_frame_events(shell.pending.events);
        if (!shell.pending.events.empty()) shell.frames_owed = std::max(shell.frames_owed, 1);
        input.dropped_files = std::move(shell.pending.dropped_files);
        shell.pending.dropped_files.clear();
        if (screenshot) {
            input.events.insert(input.events.begin(), screenshot_event(screenshot));
            screenshot.reset();
        }
        input.ctrl = glfwGetKey(window, GLFW_KEY_LEFT_CONTROL) == GLFW_PRESS ||
                     glfwGetKey(window, GLFW_KEY_RIGHT_CONTROL) == GLFW_PRESS;
        input.shift = glfwGetKey(window, GLFW_KEY_LEFT_SHIFT) == GLFW_PRESS ||
                      glfwGetKey(window, GLFW_KEY_RIGHT_SHIFT) == GLFW_PRESS;
        input.alt =
            glfwGetKey(window, GLFW_KEY_LEFT_ALT) == GLFW_PRESS || glfwGetKey(window, GLFW_KEY_RIGHT_ALT) == GLFW_PRESS;
        input.super = glfwGetKey(window, GLFW_KEY_LEFT_SUPER) == GLFW_PRESS ||
                      glfwGetKey(window, GLFW_KEY_RIGHT_SUPER) == GLFW_PRESS;

        shell.zoom = app->zoom;
        const float ppp = shell.pixels_per_point();
        if (ppp != baked_ppp) {
            if (const std::string error = bake(ppp); !error.empty()) return error;
        }
        int fb_width = 0, fb_height = 0;
        glfwGetFramebufferSize(window, &fb_width, &fb_height);
        io.DisplaySize = ImVec2(static_cast<float>(fb_width) / ppp, static_cast<float>(fb_height) / ppp);
        io.DisplayFramebufferScale = ImVec2(ppp, ppp);
        io.DeltaTime = std::max(1e-4f, std::chrono::duration<float>(now - last).count());
        last = now;
        if (kind == RendererKind::glow) ImGui_ImplOpenGL3_NewFrame();

        shell.hand_cursor = false;
        run_frame(*app, input, now);
        if (shell.hand_cursor != hand_shown) {
            glfwSetCursor(window, shell.hand_cursor ? hand : nullptr);
            hand_shown = shell.hand_cursor;
        }

        if (kind == RendererKind::vulkan) {
            // An observer looks at finished frames, so the frame is waited for.
            VulkanRenderer::Frame frame = vulkan.render(ImGui::GetDrawData(), fb_width, fb_height,
                                                        shell.screenshot_wanted, static_cast<bool>(observer));
            if (!frame.error.empty()) return frame.error;
            // Minimised, or the swapchain was out of date: the next frame draws
            // (and takes the screenshot still wanted).
            if (!frame.drawn && fb_width > 0 && fb_height > 0) shell.frames_owed = std::max(shell.frames_owed, 1);
            if (frame.picture) {
                shell.screenshot_wanted = false;
                screenshot = std::move(frame.picture);
                shell.repaint->wanted = true;
            }
            if (observer) observer(*app, shell, input);
            continue;
        }
        gl.Viewport(0, 0, fb_width, fb_height);
        gl.ClearColor(12.0f / 255.0f, 12.0f / 255.0f, 12.0f / 255.0f, 180.0f / 255.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        if (kind == RendererKind::gl) {
            gles.render(ImGui::GetDrawData(), fb_width, fb_height);
        } else {
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        }
        if (shell.screenshot_wanted) {
            shell.screenshot_wanted = false;
            screenshot = read_framebuffer(gl, fb_width, fb_height);
            shell.repaint->wanted = true;
        }
        if (observer) observer(*app, shell, input);
        glfwSwapBuffers(window);
    }
    // The application's textures go while the context still lives; after
    // that, repaint requests of job threads still running do nothing.
    app.reset();
    {
        std::lock_guard lock(shell.repaint->mutex);
        shell.repaint->alive = false;
    }
    return std::nullopt;
}

// One attempt: opens the window with `kind` and runs it until it closes.
std::optional<std::string> run_window(RendererKind kind, const LaunchSettings& settings,
                                      const FrameObserver& observer) {
    switch (kind) {
    case RendererKind::dx12: return "Direct3D 12 is not available on this system";
    case RendererKind::vulkan:
    case RendererKind::gl:
    case RendererKind::glow: return run_glfw_window(kind, settings, observer);
    case RendererKind::none: break;
    }
    return "no renderer";
}

}  // namespace

bool holds_rgba(const Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.rgba.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
}

std::shared_ptr<const Texture> upload_figure_textures(Shell& shell, const std::string&, const Image& image) {
    return shell.make_texture(image);
}

std::optional<std::string> start_gui(const LaunchSettings& settings, const FrameObserver& observer) {
    const RendererOrder order = renderer_order_for(settings, renderer_txt_path());
    std::string names;
    for (RendererKind kind : order.kinds) names += (names.empty() ? "" : ", ") + std::string(short_name(kind));
    append_log("start " + app_name() + " " + ctrl::kModelVersion + "; renderers to try: " + names);
    std::optional<std::string> last_error;
    for (RendererKind kind : order.kinds) {
        set_current_renderer(kind);
        // Each attempt works on a fresh copy of the settings.
        const LaunchSettings copy = settings;
        last_error = run_window(kind, copy, observer);
        if (!last_error) {
            append_log("closed normally (renderer " + std::string(short_name(kind)) + ")");
            return std::nullopt;
        }
        append_log("renderer " + std::string(short_name(kind)) + " did not start: " + *last_error);
    }
    return last_error;
}

}  // namespace kestro

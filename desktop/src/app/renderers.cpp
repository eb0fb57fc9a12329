// The window's three renderers behind the shell's Renderer: Vulkan (its
// instance and device made on a thread of their own while the window is
// made), OpenGL ES 3 through EGL and desktop OpenGL 3.3 core, the two OpenGL
// ones sharing the context's entry points, textures, clearing, read-back and
// buffer swap.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "backends/imgui_impl_opengl3.h"
#include "gl.h"
#include "kestro/app/renderer.h"
#include "kestro/app/vulkan.h"

namespace kestro {

namespace {

using Drawn = kz::Result<RenderedFrame, std::string>;

// The Vulkan renderer of a window made without a client API, shown once the
// device is there, so that no window flashes when Vulkan fails.
class VulkanWindowRenderer final : public Renderer {
public:
    void before_window() override {
        preparer_ = std::jthread([this] { prepared_ = vulkan_.prepare(); });
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    }
    Status attach(GLFWwindow* window) override {
        window_ = window;
        return kz::Done{};
    }
    Status start() override {
        // The fonts were baked while the device was still being made.
        preparer_.join();
        if (!prepared_.ok()) return prepared_;
        glfwShowWindow(window_);
        if (Status started = vulkan_.start(window_); !started.ok()) return started;
        return upload_fonts();
    }
    Status upload_fonts() override { return vulkan_.upload_fonts(); }
    Drawn render(ImDrawData* data, int width, int height, bool read_back, bool finish) override {
        return vulkan_.render(data, width, height, read_back, finish);
    }
    // The renderer checks the image itself.
    std::shared_ptr<const Texture> make_texture(const Image& image) override { return vulkan_.make_texture(image); }
    // The surface goes before the window.
    void stop() override {
        if (preparer_.joinable()) preparer_.join();
        vulkan_.stop();
    }
    ~VulkanWindowRenderer() override { stop(); }

private:
    VulkanRenderer vulkan_;
    GLFWwindow* window_ = nullptr;
    Status prepared_ = kz::Done{};
    std::jthread preparer_;
};

// Whether the OpenGL context still lives, shared with its textures: a texture
// dropped after the renderer stopped frees nothing.
struct GlContextLife {
    std::mutex mutex;
    bool alive = true;
};

// A texture of the OpenGL context; freed only while the context lives.
class GlTexture final : public Texture {
public:
    GlTexture(const GlFunctions& gl, std::shared_ptr<GlContextLife> life, GLuint name, int width, int height)
        : gl_(gl), life_(std::move(life)), name_(name), width_(width), height_(height) {}
    ~GlTexture() override {
        std::lock_guard lock(life_->mutex);
        if (life_->alive) gl_.DeleteTextures(1, &name_);
    }
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;
    ImTextureID id() const override { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(name_)); }
    int width() const override { return width_; }
    int height() const override { return height_; }

private:
    const GlFunctions& gl_;
    std::shared_ptr<GlContextLife> life_;
    GLuint name_;
    int width_;
    int height_;
};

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

// What the two OpenGL renderers share: the window's context made current with
// its entry points, a cleared framebuffer each frame, its read-back before the
// buffers swap, and textures of the context.
class GlWindowRenderer : public Renderer {
public:
    Status attach(GLFWwindow* window) override {
        window_ = window;
        glfwMakeContextCurrent(window);
        glfwSwapInterval(1);
        return load_gl_functions(gl_);
    }
    Drawn render(ImDrawData* data, int width, int height, bool read_back, bool) override {
        gl_.Viewport(0, 0, width, height);
        gl_.ClearColor(12.0f / 255.0f, 12.0f / 255.0f, 12.0f / 255.0f, 180.0f / 255.0f);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        draw(data, width, height);
        RenderedFrame frame;
        if (read_back) frame.picture = read_framebuffer(gl_, width, height);
        return frame;
    }
    void present() override { glfwSwapBuffers(window_); }
    std::shared_ptr<const Texture> make_texture(const Image& image) override {
        if (!holds_rgba(image)) return nullptr;
        const GLuint name = upload_rgba_texture(gl_, image.width, image.height, image.rgba.data());
        return std::make_shared<GlTexture>(gl_, life_, name, image.width, image.height);
    }
    void stop() override {
        stop_drawing();
        std::lock_guard lock(life_->mutex);
        life_->alive = false;
    }

protected:
    virtual void draw(ImDrawData* data, int width, int height) = 0;
    // Frees what start made; called by stop, also when start never ran.
    virtual void stop_drawing() = 0;
    GlFunctions gl_;

private:
    GLFWwindow* window_ = nullptr;
    std::shared_ptr<GlContextLife> life_ = std::make_shared<GlContextLife>();
};

// OpenGL ES 3.0 through EGL, drawn by the program's own renderer.
class Gles3WindowRenderer final : public GlWindowRenderer {
public:
    void before_window() override {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    }
    Status start() override { return upload_fonts(); }
    // The renderer's objects are made again with the new atlas.
    Status upload_fonts() override {
        started_ = true;
        gles_.stop();
        return gles_.start();
    }
    ~Gles3WindowRenderer() override { stop(); }

private:
    void draw(ImDrawData* data, int width, int height) override { gles_.render(data, width, height); }
    void stop_drawing() override {
        if (started_) gles_.stop();
        started_ = false;
    }
    Gles3Renderer gles_{gl_};
    bool started_ = false;
};

// Desktop OpenGL 3.3 core, drawn by the toolkit's own back end.
class Gl3WindowRenderer final : public GlWindowRenderer {
public:
    void before_window() override {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    }
    Status start() override {
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) return std::string("the OpenGL back end did not start");
        started_ = true;
        return kz::Done{};
    }
    Status upload_fonts() override {
        if (started_) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        return kz::Done{};
    }
    void begin_frame() override { ImGui_ImplOpenGL3_NewFrame(); }
    ~Gl3WindowRenderer() override { stop(); }

private:
    void draw(ImDrawData* data, int, int) override { ImGui_ImplOpenGL3_RenderDrawData(data); }
    void stop_drawing() override {
        if (started_) ImGui_ImplOpenGL3_Shutdown();
        started_ = false;
    }
    bool started_ = false;
};

}  // namespace

kz::Result<std::unique_ptr<Renderer>, std::string> make_renderer(RendererKind kind) {
    switch (kind) {
    case RendererKind::dx12: return std::string("Direct3D 12 is not available on this system");
    case RendererKind::vulkan: return std::unique_ptr<Renderer>(std::make_unique<VulkanWindowRenderer>());
    case RendererKind::gl: return std::unique_ptr<Renderer>(std::make_unique<Gles3WindowRenderer>());
    case RendererKind::glow: return std::unique_ptr<Renderer>(std::make_unique<Gl3WindowRenderer>());
    case RendererKind::none: break;
    }
    return std::string("no renderer");
}

}  // namespace kestro

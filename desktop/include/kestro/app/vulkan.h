// The program's own Vulkan renderer of the toolkit's draw data: a surface of
// the GLFW window, a swapchain that can be read back, one pipeline for the
// toolkit's vertices and one descriptor set per texture. The Vulkan library
// is reached only through GLFW at run time, so a machine without a driver
// fails the attempt instead of the program's start.
#pragma once

#include <memory>
#include <string>

#include "imgui.h"
#include "kestro/app/renderer.h"
#include "kestro/files.h"
#include "kz/result.h"

struct GLFWwindow;

namespace kestro {

class VulkanRenderer {
public:
    VulkanRenderer();
    ~VulkanRenderer();
    VulkanRenderer(const VulkanRenderer&) = delete;
    VulkanRenderer& operator=(const VulkanRenderer&) = delete;

    // Failures (Status) are the error texts the window's log shows.

    // True when GLFW found a Vulkan loader.
    static bool available();
    // Makes the instance and the device, which needs no window: it may run
    // on another thread while the window is made.
    Status prepare();
    // Makes the surface, swapchain and pipeline for `window` (made without a
    // client API), after `prepare` when it has not run.
    Status start(GLFWwindow* window);
    // Uploads the current context's font atlas as its texture, replacing the
    // previous one.
    Status upload_fonts();

    // Draws and presents one frame of `data` into a framebuffer of the given
    // size (the swapchain follows it). With `picture`, the frame is read back;
    // with `finish`, the call returns once the device has drawn it. The frame
    // is not drawn while minimised or when the swapchain was rebuilt; an error
    // means the device failed and the attempt ends.
    kz::Result<RenderedFrame, std::string> render(ImDrawData* data, int framebuffer_width, int framebuffer_height,
                                                  bool picture, bool finish);

    // A texture from straight-alpha RGBA; nothing when the image is not
    // width x height x 4 bytes or the device refuses it.
    std::shared_ptr<const Texture> make_texture(const Image& image);

    // Waits for the device and frees everything, also the textures still
    // held, which stay valid objects that free nothing when they go.
    void stop();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace kestro

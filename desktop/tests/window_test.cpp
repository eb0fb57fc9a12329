// The real window under an X server: each renderer opens it through the
// window start, a screenshot of the shell is checked pixel by pixel, and the
// log tells the attempts. Skipped when there is no display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "imgui.h"
#include "kestro/app.h"
#include "kestro/app/vulkan.h"
#include "scratch_files.h"
#include "screen_pixels.h"

namespace {

namespace fs = std::filesystem;
using kestro::test::pixel;
using kestro::test::rgba;
using kestro::test::share_unlike;

// The data folder of this test process, fixed before its first use.
const fs::path& data_root() { return kestro::test::own_data_folder("kestro-window-test"); }

// What one window run leaves behind once the window is gone. The image stays null and the renderer
// stays none when no screenshot event arrived, so callers check the image before they read the
// rest.
struct Shot {
    std::shared_ptr<const kestro::Image> image;
    kestro::RendererKind renderer = kestro::RendererKind::none;
    std::map<std::string, kestro::Rect> regions;
};

// Opens the window with `settings`, takes one screenshot after a few frames
// and closes it. With `resize`, the window is given that inner size first and
// the screenshot waits until the frames have it.
Shot screenshot_of(const kestro::LaunchSettings& settings, std::optional<std::string>* failure,
                   std::optional<std::pair<float, float>> resize = std::nullopt) {
    // The callback below fills this by reference. That works because start_gui runs the whole
    // window and returns after it closes, so the locals outlive the callback's calls.
    Shot shot;
    int frames = 0;
    bool screenshot_asked = false;
    const kz::Result<kz::Done, std::string> ran =
        kestro::start_gui(settings, [&](kestro::DesktopApp& app, kestro::Shell& shell, const kestro::RawInput& input) {
            // A screenshot asked for in one frame comes back as an input event, so the events are
            // looked at before anything else. Once it is there, the result is copied out, the
            // window is told to close and the rest of the callback is skipped.
            for (const kestro::RawEvent& e : input.events) {
                if (e.kind == kestro::RawEvent::Kind::screenshot) {
                    shot.image = e.image;
                    shot.renderer = app.renderer;
                    shot.regions = app.window_state.regions;
                    shell.close();
                    return;
                }
            }
            // Textures need the running renderer, so they are tried in the first frame. The 2 by 2
            // image holds 2 x 2 x 4 = 16 bytes and is accepted; with one byte taken off it has 15,
            // and make_texture must answer null instead of reading past the end.
            if (++frames == 1) {
                kestro::Image image{2, 2, std::vector<std::uint8_t>(16, 200)};
                const auto texture = kestro::upload_figure_textures(shell, "fig-1-0-first", image);
                EXPECT_TRUE(texture && texture->id() != nullptr && texture->width() == 2);
                image.rgba.pop_back();
                EXPECT_EQ(shell.make_texture(image), nullptr);  // not width x height x 4 bytes
                // The repaint handle is called from another thread, as a background job would do
                // it. The join keeps that thread from running on after this frame.
                std::thread([repaint = shell.repaint_handle()] { repaint(); }).join();
            }
            // The size is changed in the second frame, after the window has drawn once at its
            // opening size, so this is a real resize and not a different start.
            if (resize && frames == 2) shell.set_inner_size(resize->first, resize->second);
            // The exact float comparison works because the sizes passed in are whole numbers.
            // Without a resize the condition is true from the start.
            const bool resized = !resize || (ImGui::GetIO().DisplaySize.x == resize->first &&
                                             ImGui::GetIO().DisplaySize.y == resize->second);
            // The third frame is the earliest for the request, and the flag keeps it to one
            // request while the picture is on its way.
            if (frames >= 3 && resized && !screenshot_asked) {
                shell.request_screenshot();
                screenshot_asked = true;
            }
            shell.request_repaint();          // the next frame comes without input
            // Closing here leaves the image null, so a resize that never takes effect or a
            // screenshot that never comes shows up as the caller's failed image check.
            if (frames > 200) shell.close();  // never hang a test run
        });
    // Written on failure alone: the caller passes an empty optional, and empty afterwards means
    // that the window ran and closed without an error.
    if (!ran.ok()) *failure = ran.error();
    return shot;
}

// Common start of the tests. A skip in SetUp also keeps the test body from running, and the log is
// removed so that lines found later come from the windows of the current test. Removing a log that
// does not exist yet is no error.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
        data_root();
        fs::remove(data_root() / "kestro" / "kestro.log");
    }
};

TEST_F(Window, EachRendererShowsTheLightAndDarkFrames) {
    struct Case {
        const char* renderer;
        kestro::RendererKind kind;
        const char* theme;
        std::uint32_t content;
        std::uint32_t top_bar;
    };
    // The renderer is given under two names per kind, once with the light and once with the dark
    // theme: vulkan and vk, gl and gles3, glow and opengl. Colours are packed as red, green, blue,
    // alpha from the high byte down, so 0xf6f4efff is red f6, green f4, blue ef, fully opaque.
    const Case cases[] = {
        {"vulkan", kestro::RendererKind::vulkan, "light", 0xf6f4efff, 0xefece5ff},
        {"vk", kestro::RendererKind::vulkan, "dark", 0x0b0b10ff, 0x101017ff},
        {"gl", kestro::RendererKind::gl, "light", 0xf6f4efff, 0xefece5ff},
        {"glow", kestro::RendererKind::glow, "light", 0xf6f4efff, 0xefece5ff},
        {"gles3", kestro::RendererKind::gl, "dark", 0x0b0b10ff, 0x101017ff},
        {"opengl", kestro::RendererKind::glow, "dark", 0x0b0b10ff, 0x101017ff},
    };
    for (const Case& c : cases) {
        kestro::LaunchSettings settings;
        settings.renderer = c.renderer;
        settings.theme = c.theme;
        std::optional<std::string> failure;
        const Shot shot = screenshot_of(settings, &failure);
        // The message is evaluated only when the assertion fails, so the empty optional of a good
        // run is not dereferenced. A failed assertion leaves the whole test, and the remaining
        // cases do not run.
        ASSERT_FALSE(failure) << c.renderer << ": " << *failure;
        ASSERT_TRUE(shot.image) << c.renderer;
        EXPECT_EQ(shot.renderer, c.kind);
        // Asked after the window has closed: the current renderer still names the one that was
        // used last.
        EXPECT_EQ(kestro::current_renderer(), c.kind);
        const kestro::Image& image = *shot.image;
        // No size is set in these cases, so this is the size the window opens with by itself. The
        // pixel positions below depend on it.
        ASSERT_EQ(image.width, 1320) << c.renderer;
        ASSERT_EQ(image.height, 860) << c.renderer;
        ASSERT_EQ(image.rgba.size(), 1320u * 860 * 4);
        // Inside the central area's margin beside its page, inside the top bar,
        // and the bar's border line.
        EXPECT_EQ(pixel(image, 289, 400), c.content) << c.renderer << std::hex << " " << pixel(image, 289, 400);
        EXPECT_EQ(pixel(image, 800, 26), c.top_bar) << c.renderer << std::hex << " " << pixel(image, 800, 26);
        EXPECT_EQ(pixel(image, 5, 400), c.top_bar) << c.renderer << " the navigation panel";
        ASSERT_TRUE(shot.regions.contains("content"));
        // A Rect holds its left, top, right and bottom edges, not a width and height: the
        // navigation panel starts at y = 52 under the bar and ends at 860, the image's height. The
        // content probe at x = 289 is therefore 9 pixels to the right of the panel.
        EXPECT_EQ(shot.regions.at("top_bar"), (kestro::Rect{0, 0, 1320, 52}));
        EXPECT_EQ(shot.regions.at("navigation"), (kestro::Rect{0, 52, 280, 860}));
    }
    // The log is read once after all six windows, so these checks tell that a line occurs, not how
    // often or in what order. The requested renderer moves to the front and the others keep their
    // default order: a request for gl gives gl, vulkan, glow.
    const std::string log = kestro::test::slurp(data_root() / "kestro" / "kestro.log");
    for (const char* line : {" UTC start KESTRO Control Systems 1.5.0; renderers to try: vulkan, gl, glow\n",
                             " UTC window open (renderer vulkan)\n", " UTC closed normally (renderer vulkan)\n",
                             " UTC start KESTRO Control Systems 1.5.0; renderers to try: gl, vulkan, glow\n",
                             " UTC window open (renderer gl)\n", " UTC closed normally (renderer gl)\n",
                             " UTC start KESTRO Control Systems 1.5.0; renderers to try: glow, vulkan, gl\n",
                             " UTC window open (renderer glow)\n", " UTC closed normally (renderer glow)\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// The variable is removed from the process and the settings are left at their defaults, so neither
// of them names a renderer and the built-in order decides.
TEST_F(Window, WithoutARequestTheDefaultOrderOpensVulkan) {
    ::unsetenv("KESTRO_RENDERER");
    std::optional<std::string> failure;
    const Shot shot = screenshot_of(kestro::LaunchSettings{}, &failure);
    ASSERT_FALSE(failure) << *failure;
    ASSERT_TRUE(shot.image);
    EXPECT_EQ(shot.renderer, kestro::RendererKind::vulkan);
    const std::string log = kestro::test::slurp(data_root() / "kestro" / "kestro.log");
    EXPECT_NE(log.find(" UTC start KESTRO Control Systems 1.5.0; renderers to try: vulkan, gl, glow\n"),
              std::string::npos)
        << log;
    // No failed attempt may be in the log, which shows that Vulkan opened at the first try and not
    // as a fallback.
    EXPECT_EQ(log.find(" did not start: "), std::string::npos) << log;
    EXPECT_NE(log.find(" UTC closed normally (renderer vulkan)\n"), std::string::npos) << log;
}

TEST_F(Window, AFailedRendererGivesWayToTheNext) {
    kestro::LaunchSettings settings;
    settings.renderer = "dx12";
    // Given in the settings, the size applies from the opening of the window, unlike the resize
    // that screenshot_of can do later.
    settings.size = std::pair{700.0f, 500.0f};
    std::optional<std::string> failure;
    const Shot shot = screenshot_of(settings, &failure);
    ASSERT_FALSE(failure) << *failure;
    ASSERT_TRUE(shot.image);
    EXPECT_EQ(shot.renderer, kestro::RendererKind::vulkan);
    EXPECT_EQ(shot.image->width, 700);
    EXPECT_EQ(shot.image->height, 500);
    EXPECT_FALSE(shot.regions.contains("navigation"));  // narrower than 900 points
    const std::string log = kestro::test::slurp(data_root() / "kestro" / "kestro.log");
    // The positions of the four lines in the log stand for their order in time, from the start
    // through the failed attempt to the open and closed window.
    const std::size_t start =
        log.find(" UTC start KESTRO Control Systems 1.5.0; renderers to try: dx12, vulkan, gl, glow\n");
    const std::size_t failed =
        log.find(" UTC renderer dx12 did not start: Direct3D 12 is not available on this system\n");
    const std::size_t open = log.find(" UTC window open (renderer vulkan)\n");
    const std::size_t closed = log.find(" UTC closed normally (renderer vulkan)\n");
    // A line that is not found has the position npos, the largest value. A missing failed or open
    // line breaks the comparison where it stands on the left, but a missing start or closed line
    // would not be noticed in the same way, so those two are tested against npos themselves.
    EXPECT_NE(start, std::string::npos) << log;
    EXPECT_LT(start, failed);
    EXPECT_LT(failed, open);
    EXPECT_LT(open, closed);
    EXPECT_NE(closed, std::string::npos) << log;
}

// Without a Vulkan driver the attempt fails, is logged, and the next
// renderer opens the window.
TEST_F(Window, WithoutAVulkanDriverTheNextRendererOpens) {
    // Both variables tell the Vulkan loader which driver files to use, the second being the older
    // name. Pointing them at a file that does not exist leaves the loader without a driver even on
    // a machine that has one.
    const fs::path nowhere = data_root() / "no-such-driver.json";
    ::setenv("VK_DRIVER_FILES", nowhere.c_str(), 1);
    ::setenv("VK_ICD_FILENAMES", nowhere.c_str(), 1);
    kestro::LaunchSettings settings;
    settings.renderer = "vulkan";
    std::optional<std::string> failure;
    const Shot shot = screenshot_of(settings, &failure);
    ::unsetenv("VK_DRIVER_FILES");
    ::unsetenv("VK_ICD_FILENAMES");
    // The variables are already removed at this point. An assertion that fails returns from the
    // test at once, and later tests in the process would otherwise run without a Vulkan driver.
    ASSERT_FALSE(failure) << *failure;
    ASSERT_TRUE(shot.image);
    EXPECT_EQ(shot.renderer, kestro::RendererKind::gl);
    const std::string log = kestro::test::slurp(data_root() / "kestro" / "kestro.log");
    const std::size_t failed = log.find(" UTC renderer vulkan did not start: ");
    // The renderer check above tells that gl opened; the comparison below adds that the failure
    // was logged before it.
    EXPECT_NE(failed, std::string::npos) << log;
    EXPECT_LT(failed, log.find(" UTC window open (renderer gl)\n")) << log;
}

// A window made larger and smaller draws at its new size: the Vulkan
// swapchain is made again, the OpenGL framebuffer follows the window.
TEST_F(Window, AResizedWindowDrawsAtItsNewSize) {
    struct Case {
        const char* renderer;
        float width;
        float height;
    };
    // The window opens at its usual 1320 by 860 and is then resized: to 1500 by 900, larger both
    // ways, and to 700 by 520 and 1000 by 640, smaller both ways.
    const Case cases[] = {{"vulkan", 1500, 900}, {"vulkan", 700, 520}, {"gl", 1000, 640}};
    for (const Case& c : cases) {
        kestro::LaunchSettings settings;
        settings.renderer = c.renderer;
        settings.theme = "light";
        std::optional<std::string> failure;
        const Shot shot = screenshot_of(settings, &failure, std::pair{c.width, c.height});
        ASSERT_FALSE(failure) << c.renderer << ": " << *failure;
        ASSERT_TRUE(shot.image) << c.renderer << " " << c.width;
        // The picture must have the new size itself, not the old one stretched. The probe further
        // down lies 5 pixels in from the right and bottom edges, so at 1500 by 900 it reads the
        // point 1495, 895.
        EXPECT_EQ(shot.image->width, static_cast<int>(c.width)) << c.renderer;
        EXPECT_EQ(shot.image->height, static_cast<int>(c.height)) << c.renderer;
        // The panels reach the new bottom right corner: the ask row's margin
        // beside and under its card.
        EXPECT_EQ(pixel(*shot.image, shot.image->width - 5, shot.image->height - 5), 0xf6f4efffu)
            << c.renderer << " " << c.width;
    }
}

// A large size at a large interface scale opens a window no larger than the
// screen's work area, which then holds fewer points.
TEST_F(Window, ALargeSizeAtALargeScaleFitsTheWorkArea) {
    // Both stay 0 when there is no monitor to ask, and the assertions below then stop the test
    // before a window of size zero is requested.
    int work_width = 0, work_height = 0;
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        int x = 0, y = 0;
        glfwGetMonitorWorkarea(monitor, &x, &y, &work_width, &work_height);
    }
    // GLFW is needed here just to learn the work area, and is ended again before start_gui opens
    // its own window.
    glfwTerminate();
    ASSERT_GT(work_width, 0);
    ASSERT_GT(work_height, 0);
    kestro::LaunchSettings settings;
    settings.renderer = "gl";
    // The size counts in points and the scale doubles it. With a work area of 1920 by 1080 the
    // request comes to 3840 by 2160 pixels, and the window must be held to 1920 by 1080, which is
    // 960 by 540 points.
    settings.size = std::pair{static_cast<float>(work_width), static_cast<float>(work_height)};
    settings.scale = 2.0f;
    std::optional<std::string> failure;
    const Shot shot = screenshot_of(settings, &failure);
    ASSERT_FALSE(failure) << *failure;
    ASSERT_TRUE(shot.image);
    EXPECT_EQ(shot.image->width, work_width);
    EXPECT_EQ(shot.image->height, work_height);
}

// A square texture of four single-colour quadrants (each 2x2 texels, so
// linear filtering inside a quadrant gives its colour exactly).
kestro::Image quadrants(std::uint32_t top_left, std::uint32_t top_right, std::uint32_t bottom_left,
                        std::uint32_t bottom_right) {
    // 4 x 4 texels of 4 bytes make the 64 bytes, stored row by row from the top.
    kestro::Image image{4, 4, std::vector<std::uint8_t>(64)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint32_t c = y < 2 ? (x < 2 ? top_left : top_right) : (x < 2 ? bottom_left : bottom_right);
            // Takes the packed colour apart from the high byte down, whatever the machine's byte
            // order: 0x2040a0ff with k = 0 to 3 gives 20, 40, a0 and ff, the bytes of red, green,
            // blue and alpha.
            for (int k = 0; k < 4; ++k)
                image.rgba[static_cast<std::size_t>(y * 4 + x) * 4 + static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>(c >> (24 - 8 * k));
        }
    return image;
}

// The Vulkan renderer on its own window: textures drawn from their own
// descriptor sets, read back as RGBA whatever the swapchain's byte order.
TEST_F(Window, TheVulkanRendererDrawsEachTextureAndReadsTheFrameBack) {
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    // These small guards clean up on an early return from a failed assertion too. Locals are
    // destroyed in reverse order, so the textures go first, then the renderer, the ImGui context,
    // the window and last GLFW; a new guard has to be placed with that order in mind.
    struct Terminate {
        ~Terminate() { glfwTerminate(); }
    } terminate;
    ASSERT_TRUE(kestro::VulkanRenderer::available());
    glfwDefaultWindowHints();
    // Without this hint GLFW would make an OpenGL context for the window, and a Vulkan surface
    // cannot be created on such a window.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    GLFWwindow* window = glfwCreateWindow(320, 240, "vulkan test", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    struct Destroy {
        GLFWwindow* window;
        ~Destroy() { glfwDestroyWindow(window); }
    } destroy{window};
    ImGuiContext* context = ImGui::CreateContext();
    struct Context {
        ImGuiContext* context;
        ~Context() { ImGui::DestroyContext(context); }
    } owned{context};
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading and writing its settings file in the working folder.
    io.IniFilename = nullptr;

    kestro::VulkanRenderer vulkan;
    const kestro::Status started = vulkan.start(window);
    ASSERT_TRUE(started.ok()) << started.error();
    const kestro::Status uploaded = vulkan.upload_fonts();
    ASSERT_TRUE(uploaded.ok()) << uploaded.error();
    // Two refusals: 15 bytes where 2 x 2 x 4 = 16 are needed, and a width of 0, where the empty
    // data does match the computed size of 0 bytes but there is nothing to draw.
    EXPECT_EQ(vulkan.make_texture(kestro::Image{2, 2, std::vector<std::uint8_t>(15)}), nullptr);
    EXPECT_EQ(vulkan.make_texture(kestro::Image{0, 2, {}}), nullptr);
    // More textures than one descriptor pool holds, most of them dropped again.
    std::vector<std::shared_ptr<const kestro::Texture>> many;
    for (int i = 0; i < 300; ++i) {
        many.push_back(vulkan.make_texture(quadrants(0x000000ff, 0x000000ff, 0x000000ff, 0x000000ff)));
        ASSERT_TRUE(many.back()) << i;
    }
    // The first texture has four opaque colours, which would show a swapped channel or a flipped
    // axis. The second is opaque in its upper half and half-transparent red in its lower half, for
    // the blending check.
    const auto first = vulkan.make_texture(quadrants(0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff));
    const auto second = vulkan.make_texture(quadrants(0x2040a0ff, 0x2040a0ff, 0xff000080, 0xff000080));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id(), second->id());
    EXPECT_EQ(first->width(), 4);
    // Drops 299 of the 300 textures before anything is drawn. The one that is kept is drawn below,
    // so it has to survive the release of its neighbours.
    many.resize(1);

    std::shared_ptr<kestro::Image> picture;
    // A frame may return without a picture, so up to three are drawn and the loop ends with the
    // first picture that comes back.
    for (int frame = 0; frame < 3 && !picture; ++frame) {
        // No platform backend feeds ImGui here, so the display size and the time step are set by
        // hand before NewFrame.
        io.DisplaySize = ImVec2(320, 240);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        // The foreground list draws straight to the screen without an ImGui window, so image
        // positions equal pixel positions in the picture.
        ImDrawList* draw = ImGui::GetForegroundDrawList();
        // Four texels across 100 pixels are 25 pixels each. Linear filtering mixes two quadrants
        // between about x = 47 and x = 73, and the probes at 30 and 90 keep clear of that band.
        draw->AddImage(first->id(), ImVec2(10, 10), ImVec2(110, 110));
        draw->AddImage(second->id(), ImVec2(150, 10), ImVec2(250, 110));
        draw->AddImage(many.front()->id(), ImVec2(10, 150), ImVec2(50, 190));
        ImGui::Render();
        int width = 0, height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        kz::Result<kestro::RenderedFrame, std::string> drawn =
            vulkan.render(ImGui::GetDrawData(), width, height, true, true);
        ASSERT_TRUE(drawn.ok()) << drawn.error();
        picture = drawn.value().picture;
    }
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 320);
    ASSERT_EQ(picture->height, 240);
    struct Probe {
        int x, y;
        std::uint32_t rgba;
    };
    // The first four probes read the quadrants of the first texture, the next the upper half of
    // the second, then the kept black texture, and the last a place where nothing is drawn.
    const Probe probes[] = {
        {30, 30, 0xff0000ff},  {90, 30, 0x00ff00ff},  {30, 90, 0x0000ffff},   {90, 90, 0xffffffff},
        {200, 30, 0x2040a0ff}, {30, 170, 0x000000ff}, {300, 200, 0x0c0c0cff},  // the clear colour, made opaque
    };
    for (const Probe& p : probes)
        EXPECT_EQ(pixel(*picture, p.x, p.y), p.rgba)
            << p.x << "," << p.y << std::hex << " " << pixel(*picture, p.x, p.y);
    // Half-transparent red over the clear colour: straight alpha blending.
    const std::uint32_t blended = pixel(*picture, 200, 90);
    // Alpha 0x80 is 128 / 255, about 0.502. Red becomes 255 x 0.502 + 12 x 0.498, about 134, and
    // green 12 x 0.498, about 6; the tolerance of 2 takes up rounding.
    EXPECT_NEAR(static_cast<int>(blended >> 24), 133, 2) << std::hex << blended;
    EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xff), 6, 2) << std::hex << blended;
    // Stopped by hand while textures are still held, so that their release afterwards meets a
    // renderer that is already stopped.
    vulkan.stop();
    // A texture that outlives its renderer frees nothing when it goes.
    many.clear();
}

TEST_F(Window, OpenAndAskStartTheirJobsAndTheirResultsArrive) {
    kestro::LaunchSettings settings;
    settings.renderer = "gl";
    settings.open = "control_systems/ctrl_dc_gain";
    settings.ask = "DC gain of a transfer function: num = [10], den = [1, 3, 2]";
    // Both are worked out again in each frame, so the values tested after the run are those of the
    // last frame before the window closed.
    bool solved = false, read = false;
    std::string key;
    int frames = 0;
    const auto start = kestro::Clock::now();
    const kz::Result<kz::Done, std::string> ran =
        kestro::start_gui(settings, [&](kestro::DesktopApp& app, kestro::Shell& shell, const kestro::RawInput&) {
            ++frames;
            if (app.view.page) {
                key = app.view.page->key;
                // An answer counts when it is there, is solved and no computation is running any
                // more, so an older answer shown during a new computation is not taken.
                solved = app.view.page->answer && app.view.page->answer->solved && !app.view.page->computing;
            }
            // The question is finished with either outcome, a reading or the notice that it could
            // not be read; the test asks for an arrival, not for a certain reading.
            read = !app.reading_in_flight && (app.reading || app.not_read);
            // The jobs' own repaints bring the frames that apply their results.
            if ((solved && read) || kestro::Clock::now() - start > std::chrono::seconds(60)) shell.close();
        });
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_TRUE(read);
    EXPECT_TRUE(solved);
    // The key is the part of the opened path after the slash.
    EXPECT_EQ(key, "ctrl_dc_gain");
    EXPECT_GT(frames, 1);
}

TEST_F(Window, TheFiguresShowEnlargeStepAndFollowTheTheme) {
    for (const char* renderer : {"vulkan", "gl", "glow"}) {
        kestro::LaunchSettings settings;
        settings.renderer = renderer;
        settings.theme = "light";
        settings.open = "control_systems/ctrl_lag_design";
        // The callback runs once per frame and cannot wait, so the test is a sequence of phases: a
        // phase checks its condition, queues the next action and moves on, and the following frame
        // sees the effect. These variables start afresh for each renderer.
        int phase = 0;
        std::size_t figures = 0;
        double figure_share = 0, explanation_share = 0;
        std::vector<std::optional<std::size_t>> enlarged;
        bool redrawn_dark = false;
        const auto start = kestro::Clock::now();
        // Every figure on screen drawn again at its shown width (a multiple
        // of 48 pixels, unlike the compute job's first drawing) for the theme.
        const auto settled = [](const kestro::DesktopApp& app, const kestro::OpenPage& page, bool dark) {
            // Stays false while no figure is on screen, so a page that has just opened is not
            // taken as settled.
            bool any = false;
            for (std::size_t k = 0; k < page.figures.size(); ++k) {
                // Region names count from 1 and the vector from 0. Figures scrolled out of view
                // have no region and are passed over.
                if (!app.window_state.regions.contains("figure:" + std::to_string(k + 1))) continue;
                const kestro::FigureTexture& tab = page.figures[k].tab;
                // For example, a drawing 672 pixels wide passes, being 14 x 48, while one of 640
                // leaves a remainder of 16 and means waiting for a later frame.
                if (tab.in_flight || !tab.drawn || tab.drawn->dark != dark || tab.drawn->width % 48 != 0 ||
                    !tab.texture)
                    return false;
                any = true;
            }
            return any;
        };
        const kz::Result<kz::Done, std::string> ran = kestro::start_gui(
            settings, [&](kestro::DesktopApp& app, kestro::Shell& shell, const kestro::RawInput& input) {
                shell.request_repaint();
                // After a minute the window closes in whatever phase it is, and the checks after
                // the run show how far it came.
                if (kestro::Clock::now() - start > std::chrono::seconds(60)) shell.close();
                const kestro::OpenPage* page = app.view.page.get();
                if (page == nullptr) return;
                const auto& regions = app.window_state.regions;
                switch (phase) {
                case 0:  // the figures drawn at their shown size
                    if (settled(app, *page, false)) {
                        figures = page->figures.size();
                        shell.request_screenshot();
                        phase = 1;
                    }
                    break;
                case 1:
                    for (const kestro::RawEvent& e : input.events) {
                        // The picture can take several frames to arrive; until then the phase
                        // stays at 1 and other events are ignored.
                        if (e.kind != kestro::RawEvent::Kind::screenshot) continue;
                        // The background colours of the light theme are the reference: pixels
                        // unlike them are taken as drawn content, and an empty panel would give a
                        // share near 0.
                        const kestro::Palette light = kestro::palette(false);
                        figure_share =
                            share_unlike(*e.image, app.last_window_state.regions.at("figure:1"), rgba(light.field));
                        explanation_share = share_unlike(*e.image, app.last_window_state.regions.at("explanation"),
                                                         rgba(light.surface));
                        // The action names the figure by number, counted from 1, while
                        // app.enlarged holds an index from 0, so number 1 is recorded as 0.
                        app.ui_actions.push_back(kestro::act::Enlarge{kestro::ItemRef::number(1)});
                        phase = 2;
                    }
                    break;
                case 2:  // the enlarged figure, then Next, Previous and Close
                    // The optional is tested before it is used as an index, and the enlarged
                    // drawing must be finished before the test steps on.
                    if (app.enlarged && regions.contains("enlarged_figure") &&
                        !page->figures[*app.enlarged].window.in_flight) {
                        enlarged.push_back(app.enlarged);
                        app.ui_actions.push_back(kestro::act::NextFigure{});
                        phase = 3;
                    }
                    break;
                case 3:
                    // There is no waiting from here to phase 5: a queued action must have taken
                    // effect by the next frame, or the recorded sequence comes out wrong.
                    enlarged.push_back(app.enlarged);
                    app.ui_actions.push_back(kestro::act::PreviousFigure{});
                    phase = 4;
                    break;
                case 4:
                    enlarged.push_back(app.enlarged);
                    app.ui_actions.push_back(kestro::act::Close{});
                    phase = 5;
                    break;
                case 5:
                    enlarged.push_back(app.enlarged);
                    app.ui_actions.push_back(kestro::act::Theme{kestro::ThemeChange::Dark});
                    phase = 6;
                    break;
                case 6:  // every figure drawn again for the dark theme
                    // The same test as in phase 0 but for dark drawings, so a light texture left
                    // over from before the change does not pass.
                    if (settled(app, *page, true)) {
                        redrawn_dark = true;
                        shell.close();
                    }
                    break;
                }
            });
        ASSERT_TRUE(ran.ok()) << renderer << ": " << ran.error();
        // At least two figures are needed for the step to the next one to have somewhere to go.
        EXPECT_GE(figures, 2u) << renderer;
        EXPECT_GT(figure_share, 0.1) << renderer << ": the figure's pixels";
        EXPECT_GT(explanation_share, 0.02) << renderer << ": the explanation's text and formula";
        // The recorded steps in order: figure 0 enlarged, 1 after Next, 0 again after Previous,
        // and nothing enlarged after Close.
        EXPECT_EQ(enlarged, (std::vector<std::optional<std::size_t>>{0, 1, 0, std::nullopt})) << renderer;
        EXPECT_TRUE(redrawn_dark) << renderer;
    }
}

}  // namespace

// The real window under an X server: each OpenGL renderer opens it through
// the window start, a screenshot of the shell is checked pixel by pixel, and
// the log tells the attempts. Skipped when there is no display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kestro/app.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The data folder of this test process, fixed before its first use.
const fs::path& data_root() {
    static const fs::path root = [] {
        fs::path path = fs::temp_directory_path() / ("kestro-window-test-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
        ::setenv("XDG_DATA_HOME", path.c_str(), 1);
        return path;
    }();
    return root;
}

struct Shot {
    std::shared_ptr<const kestro::Image> image;
    kestro::RendererKind renderer = kestro::RendererKind::none;
    std::map<std::string, kestro::Rect> regions;
};

// Opens the window with `settings`, takes one screenshot after a few frames
// and closes it.
Shot screenshot_of(const kestro::LaunchSettings& settings, std::optional<std::string>* failure) {
    Shot shot;
    int frames = 0;
    *failure =
        kestro::start_gui(settings, [&](kestro::DesktopApp& app, kestro::Shell& shell, const kestro::RawInput& input) {
            for (const kestro::RawEvent& e : input.events) {
                if (e.kind == kestro::RawEvent::Kind::screenshot) {
                    shot.image = e.image;
                    shot.renderer = app.renderer;
                    shot.regions = app.window_state.regions;
                    shell.close();
                    return;
                }
            }
            if (++frames == 1) {
                kestro::Image image{2, 2, std::vector<std::uint8_t>(16, 200)};
                const auto texture = kestro::upload_figure_textures(shell, "fig-1-0-first", image);
                EXPECT_TRUE(texture && texture->id() != nullptr && texture->width() == 2);
                image.rgba.pop_back();
                EXPECT_EQ(shell.make_texture(image), nullptr);  // not width x height x 4 bytes
                std::thread([repaint = shell.repaint_handle()] { repaint(); }).join();
            }
            if (frames == 3) shell.request_screenshot();
            shell.request_repaint();          // the next frame comes without input
            if (frames > 200) shell.close();  // never hang a test run
        });
    return shot;
}

std::uint32_t pixel(const kestro::Image& image, int x, int y) {
    const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
        data_root();
        fs::remove(data_root() / "kestro" / "kestro.log");
    }
};

TEST_F(Window, EachOpenGLRendererShowsTheLightAndDarkFrames) {
    struct Case {
        const char* renderer;
        kestro::RendererKind kind;
        const char* theme;
        std::uint32_t content;
        std::uint32_t top_bar;
    };
    const Case cases[] = {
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
        ASSERT_FALSE(failure) << c.renderer << ": " << *failure;
        ASSERT_TRUE(shot.image) << c.renderer;
        EXPECT_EQ(shot.renderer, c.kind);
        EXPECT_EQ(kestro::current_renderer(), c.kind);
        const kestro::Image& image = *shot.image;
        ASSERT_EQ(image.width, 1320) << c.renderer;
        ASSERT_EQ(image.height, 860) << c.renderer;
        ASSERT_EQ(image.rgba.size(), 1320u * 860 * 4);
        // Inside the central area's margin beside its page, inside the top bar,
        // and the bar's border line.
        EXPECT_EQ(pixel(image, 289, 400), c.content) << c.renderer << std::hex << " " << pixel(image, 289, 400);
        EXPECT_EQ(pixel(image, 800, 26), c.top_bar) << c.renderer << std::hex << " " << pixel(image, 800, 26);
        EXPECT_EQ(pixel(image, 5, 400), c.top_bar) << c.renderer << " the navigation panel";
        ASSERT_TRUE(shot.regions.contains("content"));
        EXPECT_EQ(shot.regions.at("top_bar"), (kestro::Rect{0, 0, 1320, 52}));
        EXPECT_EQ(shot.regions.at("navigation"), (kestro::Rect{0, 52, 280, 860}));
    }
    const std::string log = read_text(data_root() / "kestro" / "kestro.log");
    for (const char* line : {" UTC start KESTRO Control Systems 1.5.0; renderers to try: gl, vulkan, glow\n",
                             " UTC window open (renderer gl)\n", " UTC closed normally (renderer gl)\n",
                             " UTC start KESTRO Control Systems 1.5.0; renderers to try: glow, vulkan, gl\n",
                             " UTC window open (renderer glow)\n", " UTC closed normally (renderer glow)\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(Window, AFailedRendererGivesWayToTheNext) {
    kestro::LaunchSettings settings;
    settings.renderer = "vulkan";
    settings.size = std::pair{700.0f, 500.0f};
    std::optional<std::string> failure;
    const Shot shot = screenshot_of(settings, &failure);
    ASSERT_FALSE(failure) << *failure;
    ASSERT_TRUE(shot.image);
    EXPECT_EQ(shot.renderer, kestro::RendererKind::gl);
    EXPECT_EQ(shot.image->width, 700);
    EXPECT_EQ(shot.image->height, 500);
    EXPECT_FALSE(shot.regions.contains("navigation"));  // narrower than 900 points
    const std::string log = read_text(data_root() / "kestro" / "kestro.log");
    const std::size_t start = log.find(" UTC start KESTRO Control Systems 1.5.0; renderers to try: vulkan, gl, glow\n");
    const std::size_t failed = log.find(" UTC renderer vulkan did not start: the Vulkan back end is not built\n");
    const std::size_t open = log.find(" UTC window open (renderer gl)\n");
    const std::size_t closed = log.find(" UTC closed normally (renderer gl)\n");
    EXPECT_NE(start, std::string::npos) << log;
    EXPECT_LT(start, failed);
    EXPECT_LT(failed, open);
    EXPECT_LT(open, closed);
    EXPECT_NE(closed, std::string::npos) << log;
}

TEST_F(Window, OpenAndAskStartTheirJobsAndTheirResultsArrive) {
    kestro::LaunchSettings settings;
    settings.renderer = "gl";
    settings.open = "control_systems/ctrl_dc_gain";
    settings.ask = "DC gain of a transfer function: num = [10], den = [1, 3, 2]";
    bool solved = false, read = false;
    std::string key;
    int frames = 0;
    const auto start = kestro::Clock::now();
    const std::optional<std::string> failure =
        kestro::start_gui(settings, [&](kestro::DesktopApp& app, kestro::Shell& shell, const kestro::RawInput&) {
            ++frames;
            if (app.view.page) {
                key = app.view.page->key;
                solved = app.view.page->answer && app.view.page->answer->solved && !app.view.page->computing;
            }
            read = !app.reading_in_flight && (app.reading || app.not_read);
            // The jobs' own repaints bring the frames that apply their results.
            if ((solved && read) || kestro::Clock::now() - start > std::chrono::seconds(60)) shell.close();
        });
    ASSERT_FALSE(failure) << *failure;
    EXPECT_TRUE(read);
    EXPECT_TRUE(solved);
    EXPECT_EQ(key, "ctrl_dc_gain");
    EXPECT_GT(frames, 1);
}

}  // namespace

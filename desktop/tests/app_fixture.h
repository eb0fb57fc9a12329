// The fixtures of the window's tests on a toolkit context without a window: a
// shell that counts and keeps what it is asked, a toolkit context set up as
// the window sets up its own, frames run whole or with one panel drawn alone,
// and a window state whose job threads the tests wait for.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kestro/app.h"
#include "kestro/math.h"
#include "scratch_files.h"

namespace kestro::test {

using namespace std::chrono_literals;
using kestro::DesktopApp;

// A texture of a picture's size that no renderer holds.
struct FakeTexture final : Texture {
    int w = 0, h = 0;
    ImTextureID id() const override { return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(7)); }
    int width() const override { return w; }
    int height() const override { return h; }
};

// The window's shell for the tests: it counts and keeps what it is asked.
struct FakeShell final : Shell {
    int repaints = 0;
    std::vector<Clock::duration> delays;
    int screenshots = 0;
    bool screenshot_asked = false;  // set by each request; the test lowers it
    int closes = 0;
    std::optional<std::pair<float, float>> asked_size;
    bool honour_size = false;  // a size asked for becomes the toolkit's screen size
    std::string clipboard;
    int hand_cursors = 0;
    float scale = 1.0f;
    int textures = 0;
    // With `stand_in_textures` a whole picture gets a FakeTexture, else no
    // picture gets a texture.
    bool stand_in_textures = false;
    // The calls of the repaint handle, which job threads make: a counter of
    // its own, shared with the handles, since detached job threads may call
    // them after the shell has gone.
    std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);

    void request_repaint() override { ++repaints; }
    void request_repaint_after(Clock::duration delay) override { delays.push_back(delay); }
    void request_screenshot() override {
        screenshot_asked = true;
        ++screenshots;
    }
    void close() override { ++closes; }
    void set_inner_size(float width, float height) override {
        asked_size = std::pair{width, height};
        if (honour_size) ImGui::GetIO().DisplaySize = ImVec2(width, height);
    }
    void set_clipboard(const std::string& text) override { clipboard = text; }
    void set_hand_cursor() override { ++hand_cursors; }
    float pixels_per_point() const override { return scale; }
    std::function<void()> repaint_handle() override {
        return [count = wakes] { ++*count; };
    }
    std::shared_ptr<const Texture> make_texture(const Image& image) override {
        ++textures;
        if (!stand_in_textures || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            return nullptr;
        auto texture = std::make_shared<FakeTexture>();
        texture->w = image.width;
        texture->h = image.height;
        return texture;
    }
};

inline Rect region_of(const DesktopApp& app, const std::string& name) { return app.window_state.regions.at(name); }

inline ImVec2 centre(Rect r) { return ImVec2((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// One frame in which `draw` builds one panel's content in a window of its own
// at `rect` with the panel's `padding`, as the frame update lays each panel
// out, after a fresh window state (the last one kept). The input passes
// before it are the caller's.
template <class Draw>
void panel_window(DesktopApp& app, Rect rect, ImVec2 padding, Draw&& draw, const char* name = "##panel",
                  ImGuiWindowFlags flags = 0) {
    ImGui::NewFrame();
    app.last_window_state = std::move(app.window_state);
    app.window_state = WindowState{};
    ImGui::SetNextWindowPos(ImVec2(rect.left, rect.top));
    ImGui::SetNextWindowSize(ImVec2(rect.right - rect.left, rect.bottom - rect.top));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::Begin(name, nullptr,
                 flags | ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    draw();
    ImGui::End();
    ImGui::Render();
}

// Gives the test process a data folder of its own before its first test,
// "{prefix}-{pid}" (see own_data_folder), for the windows that name it.
class OwnDataFolder : public ::testing::Environment {
public:
    explicit OwnDataFolder(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override { own_data_folder(prefix_); }

private:
    std::string prefix_;
};

// How a fixture's toolkit context is set up.
struct ToolkitSetup {
    bool window_fonts = false;  // the window's own fonts, else the toolkit's default font
    bool keys = false;          // the window's key map
    bool theme = false;         // the light theme's style
    float width = 1320, height = 860;
};

// A toolkit context without a window, and the window state drawn in it with
// a fake shell. `frame` runs the whole frame update 16 ms after the last.
class ToolkitFixture : public ::testing::Test {
protected:
    explicit ToolkitFixture(ToolkitSetup setup = {}) : setup_(setup) {}

    void SetUp() override {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DeltaTime = 1.0f / 60.0f;
        if (setup_.window_fonts) {
            setup_fonts(context_);
        } else {
            io.Fonts->AddFontDefault();
            unsigned char* pixels = nullptr;
            int w = 0, h = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        }
        if (setup_.keys) map_keys(io);
        resize(setup_.width, setup_.height);
        app_.shell = &shell_;
        app_.dark_theme = false;
        if (setup_.theme) apply_theme(false);
    }
    void TearDown() override { ImGui::DestroyContext(context_); }

    void resize(float width, float height) { ImGui::GetIO().DisplaySize = ImVec2(width, height); }
    void frame(RawInput input = {}) {
        now_ += 16ms;
        run_frame(app_, std::move(input), now_);
    }
    void frame(std::vector<RawEvent> events) {
        RawInput input;
        input.events = std::move(events);
        frame(std::move(input));
    }
    const std::map<std::string, Rect>& regions() const { return app_.window_state.regions; }

    ImGuiContext* context_ = nullptr;
    FakeShell shell_;
    DesktopApp app_;
    Clock::time_point now_ = Clock::time_point() + 1h;

private:
    ToolkitSetup setup_;
};

// The toolkit context with the default font and no theme, for the page flow,
// the actions and the step executor; every job started must have answered
// before the test ends, so that no job thread outlives the test.
class AppFixture : public ToolkitFixture {
protected:
    explicit AppFixture(ToolkitSetup setup = {}) : ToolkitFixture(setup) {}

    // The answers are applied on the way.
    // Figure jobs of pages opened on the way are not answered to the test
    // but still run: they end before the toolkit context and the process go.
    void TearDown() override {
        EXPECT_EQ(outstanding(), 0u);
        const auto deadline = Clock::now() + 60s;
        while (running_detached_jobs() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
        EXPECT_EQ(running_detached_jobs(), 0u);
        ToolkitFixture::TearDown();
    }
    std::size_t outstanding() {
        // Applying a reading may start a computation: the count is taken anew.
        const auto started = [this] { return app_.compute_generation + app_.question_generation; };
        const auto deadline = Clock::now() + 60s;
        while (received_ < started() && Clock::now() < deadline) {
            if (std::optional<JobResult> m = app_.jobs_rx.try_receive()) {
                ++received_;
                apply_job_result(app_, std::move(*m));
            } else {
                std::this_thread::sleep_for(2ms);
            }
        }
        return static_cast<std::size_t>(started() - received_);
    }
    // Waits for `count` messages and returns them in the order received.
    std::vector<JobResult> take(std::size_t count) {
        std::vector<JobResult> out;
        const auto deadline = Clock::now() + 60s;
        while (out.size() < count && Clock::now() < deadline) {
            if (std::optional<JobResult> m = app_.jobs_rx.try_receive())
                out.push_back(std::move(*m));
            else
                std::this_thread::sleep_for(2ms);
        }
        received_ += out.size();
        return out;
    }
    OpenPage& page() { return *app_.view.page; }
    PageInput& input(std::string_view symbol) {
        for (PageInput& in : page().page.inputs)
            if (in.symbol == symbol) return in;
        throw std::runtime_error("no input " + std::string(symbol));
    }

    std::uint64_t received_ = 0;
};

}  // namespace kestro::test

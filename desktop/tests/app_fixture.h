// A toolkit context without a window, a shell that counts what it is asked,
// and a window state whose job threads the tests wait for: the fixture of
// the page flow's and the actions' tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kestro/app.h"

namespace kestro::test {

using namespace std::chrono_literals;
using kestro::DesktopApp;

struct FakeShell final : Shell {
    int repaints = 0;
    int textures = 0;
    std::string clipboard;
    std::pair<float, float> size{0, 0};
    std::vector<Clock::duration> delays;
    void request_repaint() override { ++repaints; }
    void request_repaint_after(Clock::duration delay) override { delays.push_back(delay); }
    void request_screenshot() override {}
    void close() override {}
    void set_inner_size(float width, float height) override { size = {width, height}; }
    void set_clipboard(const std::string& text) override { clipboard = text; }
    void set_hand_cursor() override {}
    float pixels_per_point() const override { return 1.0f; }
    std::function<void()> repaint_handle() override {
        return [] {};
    }
    std::shared_ptr<const Texture> make_texture(const Image&) override {
        ++textures;
        return nullptr;
    }
};

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.DeltaTime = 1.0f / 60.0f;
        io.DisplaySize = ImVec2(1320, 860);
        app_.shell = &shell_;
        app_.dark_theme = false;
    }
    // Every job started must have answered before the test ends, so that no
    // job thread outlives the test; the answers are applied on the way.
    void TearDown() override {
        EXPECT_EQ(outstanding(), 0u);
        ImGui::DestroyContext(context_);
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

    ImGuiContext* context_ = nullptr;
    FakeShell shell_;
    DesktopApp app_;
    std::uint64_t received_ = 0;
};

}  // namespace kestro::test

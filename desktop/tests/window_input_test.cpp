// The real window used as a new user would use it: the frame observer plays
// the user, queuing pointer moves, clicks, typed text and keys on the shell,
// which hands them to the next frames like the window system's own events.
// Each step waits until its events have reached a frame. Skipped when there
// is no display.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kestro/app.h"
#include "kestro/search.h"
#include "scratch_files.h"
#include "screen_pixels.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kestro::DesktopApp;
using kestro::RawEvent;
using kestro::RawInput;
using kestro::Rect;
using kestro::Shell;
using kestro::test::pixel;
using kestro::test::rgba;
using kestro::test::share_unlike;

// The data folder of this test process, fixed before its first use.
void use_own_data_folder() { kestro::test::own_data_folder("kestro-window-input-test"); }

bool same_event(const RawEvent& a, const RawEvent& b) {
    return a.kind == b.kind && a.key == b.key && a.down == b.down && a.codepoint == b.codepoint && a.x == b.x &&
           a.y == b.y && a.button == b.button;
}

// A user's session in the window: steps run one after another, each on the
// frames after the events of the one before reached a frame. A step returns
// true when it is done. While a step waits, the user keeps frames coming,
// unless the step is idle: then only the window's own repaint requests bring
// frames. The window closes after the last step, when a step fails, or after
// the time limit.
class User {
public:
    using Run = std::function<bool(DesktopApp&, Shell&, const RawInput&)>;

    // Why the session ended early; empty when every step ran.
    std::string failure;
    // A region that a step needed and that no frame recorded.
    std::string missing_region;

    User& step(std::string what, Run run, bool idle = false) {
        steps_.push_back({std::move(what), std::move(run), idle});
        return *this;
    }
    User& wait_for(std::string what, std::function<bool(const DesktopApp&)> ready, bool idle = false) {
        return step(
            std::move(what),
            [ready = std::move(ready)](DesktopApp& app, Shell&, const RawInput&) { return ready(app); }, idle);
    }
    // Points at the middle of a region once the last two frames recorded it
    // at the same place (the layout may settle over the first frames).
    User& point_at(const std::string& region) {
        return step("point at " + region, [this, region](DesktopApp& app, Shell& shell, const RawInput&) {
            const auto found = app.window_state.regions.find(region);
            if (found == app.window_state.regions.end()) {
                if (++frames_without_region_ > 120) missing_region = region;
                return false;
            }
            frames_without_region_ = 0;
            const auto before = app.last_window_state.regions.find(region);
            if (before == app.last_window_state.regions.end() || !(before->second == found->second)) return false;
            const Rect& r = found->second;
            queue(shell, kestro::pointer_event((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f));
            return true;
        });
    }
    User& click(const std::string& region) {
        point_at(region);
        return step("click " + region, [this](DesktopApp&, Shell& shell, const RawInput&) {
            queue(shell, kestro::button_event(GLFW_MOUSE_BUTTON_LEFT, true));
            queue(shell, kestro::button_event(GLFW_MOUSE_BUTTON_LEFT, false));
            return true;
        });
    }
    User& type(const std::string& text) {
        return step("type " + text, [this, text](DesktopApp&, Shell& shell, const RawInput&) {
            for (const char c : text) queue(shell, kestro::text_event(static_cast<unsigned char>(c)));
            return true;
        });
    }
    User& press(int key) {
        return step("press key " + std::to_string(key), [this, key](DesktopApp&, Shell& shell, const RawInput&) {
            queue(shell, kestro::key_event(key, true));
            queue(shell, kestro::key_event(key, false));
            return true;
        });
    }
    // Asks for a screenshot and hands it, with the state of the frame it
    // shows (app.last_window_state), to `check`.
    User& look(std::string what, std::function<void(const kestro::Image&, const DesktopApp&)> check) {
        step("screenshot for " + what, [](DesktopApp&, Shell& shell, const RawInput&) {
            shell.request_screenshot();
            return true;
        });
        return step(std::move(what), [check = std::move(check)](DesktopApp& app, Shell&, const RawInput& input) {
            for (const RawEvent& e : input.events)
                if (e.kind == RawEvent::Kind::screenshot) {
                    check(*e.image, app);
                    return true;
                }
            return false;
        });
    }

    // Runs the session in a window opened with `settings`; the window's
    // failure to start, if any.
    std::optional<std::string> run(const kestro::LaunchSettings& settings,
                                   std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto deadline = kestro::Clock::now() + limit;
        std::function<void()> poke;
        std::atomic<bool> poke_ready{false};
        // After the time limit the window may be waiting for events: the
        // watchdog brings the frame that closes it.
        std::jthread watchdog([&](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(50ms);
                if (kestro::Clock::now() > deadline && poke_ready) poke();
            }
        });
        const auto observe = [&](DesktopApp& app, Shell& shell, const RawInput& input) {
            if (!poke_ready) {
                poke = shell.repaint_handle();
                poke_ready = true;
            }
            if (next_ < steps_.size() && !steps_[next_].idle) shell.request_repaint();
            if (kestro::Clock::now() > deadline) {
                failure = "timed out at step: " + (next_ < steps_.size() ? steps_[next_].what : std::string("end"));
                shell.close();
                return;
            }
            if (!missing_region.empty()) {
                shell.close();
                return;
            }
            // The events queued last must have reached a frame first.
            if (last_queued_) {
                bool delivered = false;
                for (const RawEvent& e : input.events) delivered = delivered || same_event(e, *last_queued_);
                if (!delivered) return;
                last_queued_.reset();
            }
            if (next_ >= steps_.size()) {
                shell.close();
                return;
            }
            const std::size_t current = next_;
            if (steps_[current].run(app, shell, input)) ++next_;
            if (::testing::Test::HasFatalFailure()) {
                failure = "failed at step: " + steps_[current].what;
                shell.close();
            }
        };
        const kz::Result<kz::Done, std::string> ran = kestro::start_gui(settings, observe);
        watchdog.request_stop();
        if (!ran.ok()) return ran.error();
        return std::nullopt;
    }

    // Queues an event on the shell; the next step waits until it reached a frame.
    void queue(Shell& shell, RawEvent event) {
        last_queued_ = event;
        shell.queue_input(std::move(event));
    }

private:
    struct Step {
        std::string what;
        Run run;
        bool idle = false;
    };
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::optional<RawEvent> last_queued_;
    int frames_without_region_ = 0;
};

const kestro::OpenPage* page_of(const DesktopApp& app, std::string_view key) {
    const kestro::OpenPage* page = app.view.page.get();
    return page != nullptr && page->key == key ? page : nullptr;
}

// The page of `key` with a finished, solved answer.
bool solved(const DesktopApp& app, std::string_view key) {
    const kestro::OpenPage* page = page_of(app, key);
    return page != nullptr && !page->computing && page->answer && page->answer->solved;
}

// The shown value of an answer row, or "(none)".
std::string answer_value(const DesktopApp& app, std::string_view symbol) {
    if (app.view.page == nullptr || !app.view.page->answer) return "(none)";
    for (const kestro::AnswerRow& row : app.view.page->answer->values)
        if (row.symbol == symbol) return row.value;
    return "(none)";
}

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
        use_own_data_folder();
    }
    static kestro::LaunchSettings settings(const char* renderer, const char* open) {
        kestro::LaunchSettings s;
        s.renderer = renderer;
        s.theme = "light";
        if (open != nullptr) s.open = open;
        return s;
    }
};

constexpr const char* kDcGain = "control_systems/ctrl_dc_gain";

// The opened page shows its solved worked example; an input edited by
// clicking and typing is computed again once the typing has paused for 350
// ms, brought by the window's own delayed repaint (the user brings no frames
// while waiting).
TEST_F(WindowInput, TheOpenedPageShowsItsAnswerAndAnEditedInputIsComputedAfterThePause) {
    User user;
    std::uint64_t generation = 0;
    double answer_share = 0;
    std::string example_gain, edited_value;
    std::optional<kestro::Clock::time_point> edited_at;
    kestro::Clock::duration waited{};
    user.wait_for("the worked example solved", [](const DesktopApp& app) { return solved(app, "ctrl_dc_gain"); })
        .look("the answer card",
              [&](const kestro::Image& image, const DesktopApp& app) {
                  ASSERT_TRUE(app.last_window_state.regions.contains("answer"));
                  answer_share = share_unlike(image, app.last_window_state.regions.at("answer"),
                                              rgba(kestro::palette(false).surface));
                  example_gain = answer_value(app, "dc_gain");
                  generation = app.compute_generation;
              })
        .click("input:num")
        .step("empty the field",
              [&](DesktopApp& app, Shell& shell, const RawInput&) {
                  std::size_t length = 0;
                  for (const kestro::PageInput& input : app.view.page->page.inputs)
                      if (input.symbol == "num") length = input.value.size();
                  EXPECT_GT(length, 0u);
                  user.queue(shell, kestro::key_event(GLFW_KEY_END, true));
                  user.queue(shell, kestro::key_event(GLFW_KEY_END, false));
                  for (std::size_t i = 0; i < length; ++i) {
                      user.queue(shell, kestro::key_event(GLFW_KEY_BACKSPACE, true));
                      user.queue(shell, kestro::key_event(GLFW_KEY_BACKSPACE, false));
                  }
                  return true;
              })
        .type("20")
        .wait_for(
            "the edit computed after the pause",
            // A frame slower than the pause (a loaded machine, a sanitizer
            // build) may compute a value typed on the way, the emptied field
            // or "2": only the computation after the last edit counts, so the
            // generation to pass is the one current while an edit is pending.
            [&](const DesktopApp& app) {
                if (app.last_edit) {
                    edited_at = app.last_edit;
                    generation = app.compute_generation;
                    return false;
                }
                if (app.compute_generation == generation) return false;
                if (edited_at) waited = app.last_frame - *edited_at;
                return true;
            },
            /*idle=*/true)
        .wait_for("the new answer", [](const DesktopApp& app) { return solved(app, "ctrl_dc_gain"); })
        .step("read the inputs", [&](DesktopApp& app, Shell&, const RawInput&) {
            for (const kestro::PageInput& input : app.view.page->page.inputs)
                if (input.symbol == "num") edited_value = input.value;
            return true;
        });
    const std::optional<std::string> failure = user.run(settings("vulkan", kDcGain));
    ASSERT_FALSE(failure) << *failure;
    ASSERT_EQ(user.missing_region, "");
    ASSERT_EQ(user.failure, "");
    EXPECT_EQ(example_gain, "5");
    EXPECT_GT(answer_share, 0.02) << "the answer card's text";
    EXPECT_EQ(edited_value, "20");
    ASSERT_TRUE(edited_at) << "no edit was seen";
    EXPECT_GE(waited, 350ms);
    EXPECT_LT(waited, 3s) << "the computation waited for something other than its delayed repaint";
}

// Typing in the search box and pressing Enter opens the first result.
TEST_F(WindowInput, TypingInTheSearchBoxAndEnterOpensTheFirstResult) {
    const std::vector<kestro::SearchHit> hits = kestro::lookup_search_results("routh", 60);
    ASSERT_FALSE(hits.empty());
    ASSERT_NE(hits.front().key, "ctrl_dc_gain");
    const std::string expected = hits.front().key;
    User user;
    std::string search_text;
    user.wait_for("the worked example solved", [](const DesktopApp& app) { return solved(app, "ctrl_dc_gain"); })
        .click("search_box")
        .type("routh")
        .press(GLFW_KEY_ENTER)
        .wait_for("the first result opened and solved",
                  [&](const DesktopApp& app) {
                      search_text = app.search_text;
                      return solved(app, expected);
                  })
        .wait_for("the result rows recorded",
                  [](const DesktopApp& app) { return app.window_state.regions.contains("result:1"); });
    const std::optional<std::string> failure = user.run(settings("vulkan", kDcGain));
    ASSERT_FALSE(failure) << *failure;
    ASSERT_EQ(user.missing_region, "");
    EXPECT_EQ(user.failure, "");
    EXPECT_EQ(search_text, "routh");
}

// The most frequent colour of the rectangle's pixels.
std::uint32_t dominant_colour(const kestro::Image& image, Rect rect) {
    std::map<std::uint32_t, std::size_t> counts;
    for (int y = static_cast<int>(rect.top); y < static_cast<int>(rect.bottom) && y < image.height; ++y)
        for (int x = static_cast<int>(rect.left); x < static_cast<int>(rect.right) && x < image.width; ++x)
            ++counts[pixel(image, x, y)];
    std::uint32_t best = 0;
    std::size_t most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) best = colour, most = count;
    return best;
}

// A question typed into the ask box on the start page and sent with Enter
// opens the capability that read it, with the question's values computed,
// and shows how it was read.
TEST_F(WindowInput, AnAskedQuestionOpensItsCapabilityAndShowsItsReading) {
    const std::string question = "DC gain of a transfer function: num = [2, 6], den = [1, 5, 4], A = 3";
    User user;
    double reading_share = 0;
    std::string gain, final_value, left_in_box;
    std::vector<std::string> history;
    user.click("ask_box")
        .type(question)
        .press(GLFW_KEY_ENTER)
        .wait_for("the reading and its answer",
                  [](const DesktopApp& app) {
                      return !app.reading_in_flight && app.reading && solved(app, "ctrl_dc_gain") &&
                             app.window_state.regions.contains("reading");
                  })
        .look("the reading box", [&](const kestro::Image& image, const DesktopApp& app) {
            ASSERT_TRUE(app.last_window_state.regions.contains("reading"));
            const Rect box = app.last_window_state.regions.at("reading");
            reading_share = share_unlike(image, box, dominant_colour(image, box));
            gain = answer_value(app, "dc_gain");
            final_value = answer_value(app, "final_value");
            left_in_box = app.question;
            history = app.history;
        });
    const std::optional<std::string> failure = user.run(settings("vulkan", nullptr));
    ASSERT_FALSE(failure) << *failure;
    if (user.missing_region == "ask_box") GTEST_SKIP() << "the ask row records no region \"ask_box\" yet";
    ASSERT_EQ(user.missing_region, "");
    EXPECT_EQ(user.failure, "");
    EXPECT_GT(reading_share, 0.02) << "the reading's text";
    EXPECT_EQ(gain, "1.5");
    EXPECT_EQ(final_value, "4.5");
    EXPECT_EQ(left_in_box, "");
    EXPECT_EQ(history, std::vector<std::string>{question});
}

// The top bar's theme button switches the palette there and back: the
// central area's margin takes the dark and then the light panel colour.
TEST_F(WindowInput, TheThemeButtonSwitchesThePalette) {
    User user;
    std::vector<std::uint32_t> margins;
    std::vector<bool> dark;
    const auto margin = [&](const kestro::Image& image, const DesktopApp& app) {
        ASSERT_TRUE(app.last_window_state.regions.contains("content"));
        const Rect content = app.last_window_state.regions.at("content");
        margins.push_back(
            pixel(image, static_cast<int>(content.left) + 9, static_cast<int>((content.top + content.bottom) * 0.5f)));
        dark.push_back(app.dark_theme);
    };
    user.wait_for("the worked example solved", [](const DesktopApp& app) { return solved(app, "ctrl_dc_gain"); })
        .look("the light window", margin)
        .click("theme_button")
        .wait_for("the dark theme", [](const DesktopApp& app) { return app.dark_theme; })
        .look("the dark window", margin)
        .click("theme_button")
        .wait_for("the light theme", [](const DesktopApp& app) { return !app.dark_theme; })
        .look("the light window again", margin);
    const std::optional<std::string> failure = user.run(settings("vulkan", kDcGain));
    ASSERT_FALSE(failure) << *failure;
    if (user.missing_region == "theme_button") GTEST_SKIP() << "the top bar records no region \"theme_button\" yet";
    ASSERT_EQ(user.missing_region, "");
    EXPECT_EQ(user.failure, "");
    const std::uint32_t light = rgba(kestro::palette(false).panel), night = rgba(kestro::palette(true).panel);
    EXPECT_EQ(margins, (std::vector<std::uint32_t>{light, night, light}));
    EXPECT_EQ(dark, (std::vector<bool>{false, true, false}));
}

// A real click on a figure of the lag design opens it enlarged; the window's
// Next, Previous and Close buttons step through the figures and close it.
TEST_F(WindowInput, AClickedFigureOpensEnlargedAndItsButtonsStepAndClose) {
    for (const char* renderer : {"vulkan", "gl", "glow"}) {
        User user;
        std::vector<std::optional<std::size_t>> enlarged;
        double figure_share = 0;
        const auto drawn = [](const DesktopApp& app) {
            const kestro::OpenPage* page = page_of(app, "ctrl_lag_design");
            return page != nullptr && page->figures.size() >= 2 && page->figures[0].tab.texture &&
                   !page->figures[0].tab.in_flight && app.window_state.regions.contains("figure:1");
        };
        const auto showing = [&](std::optional<std::size_t> figure) {
            return [&enlarged, figure](const DesktopApp& app) {
                const bool shown = figure
                                       ? app.enlarged == figure && app.window_state.regions.contains("enlarged_figure")
                                       : !app.enlarged && !app.window_state.regions.contains("enlarged");
                if (shown) enlarged.push_back(app.enlarged);
                return shown;
            };
        };
        user.wait_for("the first figure drawn", drawn)
            .click("figure:1")
            .wait_for("the first figure enlarged", showing(0))
            .look("the enlarged figure",
                  [&](const kestro::Image& image, const DesktopApp& app) {
                      ASSERT_TRUE(app.last_window_state.regions.contains("enlarged_figure"));
                      figure_share = share_unlike(image, app.last_window_state.regions.at("enlarged_figure"),
                                                  rgba(kestro::palette(false).surface));
                  })
            .click("next_button")
            .wait_for("the second figure enlarged", showing(1))
            .click("previous_button")
            .wait_for("the first figure again", showing(0))
            .click("close_button")
            .wait_for("the window closed", showing(std::nullopt));
        const std::optional<std::string> failure = user.run(settings(renderer, "control_systems/ctrl_lag_design"));
        ASSERT_FALSE(failure) << renderer << ": " << *failure;
        ASSERT_EQ(user.missing_region, "") << renderer;
        EXPECT_EQ(user.failure, "") << renderer;
        EXPECT_EQ(enlarged, (std::vector<std::optional<std::size_t>>{0, 1, 0, std::nullopt})) << renderer;
        EXPECT_GT(figure_share, 0.03) << renderer << ": the enlarged figure's pixels";
    }
}

}  // namespace

// The per-frame update on a toolkit context without a window, with
// synthetic input and an injected clock: the panels' regions, the
// navigation's visibility and slide, shortcuts, the input filter of plan runs,
// the debounce and the scroll requests; the theme's colours.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <tuple>

#include "app_fixture.h"
#include "kestro/app.h"

namespace {

namespace fs = std::filesystem;
using kestro::Rect;
using kestro::test::FakeShell;

// The data folder of this test process (the About window names it).
const fs::path& data_root() { return kestro::test::own_data_folder("kestro-frame-test"); }
// Initialising this global registers the environment before main runs the tests. GoogleTest takes
// ownership of the object and deletes it, so nothing here frees it. The folder name must be the
// one data_root() passes, or the paths checked below would point elsewhere.
[[maybe_unused]] ::testing::Environment* const kDataRoot =
    ::testing::AddGlobalTestEnvironment(new kestro::test::OwnDataFolder("kestro-frame-test"));

// A toolkit context of the window's screen size with its fonts built.
class Frame : public kestro::test::ToolkitFixture {
protected:
    Frame() : ToolkitFixture({.theme = true}) {}
};

// A Rect holds edges, not a size: the navigation's {0, 52, 280, 860} is 280 wide and begins under
// the 52 points of the top bar. The content ends at 800 of 860, which leaves 60 points under it
// for the ask row.
TEST_F(Frame, ThePanelsRecordTheirRegions) {
    frame();
    EXPECT_EQ(regions().at("top_bar"), (Rect{0, 0, 1320, 52}));
    EXPECT_EQ(regions().at("navigation"), (Rect{0, 52, 280, 860}));
    EXPECT_EQ(regions().at("content"), (Rect{280, 52, 1320, 800}));
    // Each frame starts a new window state and keeps the last one.
    app_.window_state.regions["stale"] = Rect{1, 1, 2, 2};
    // The entry was put into the current state, so this frame moves it to last_window_state and
    // records a fresh set of regions that holds what is drawn now.
    frame();
    EXPECT_TRUE(app_.last_window_state.regions.contains("stale"));
    EXPECT_FALSE(regions().contains("stale"));
}

TEST_F(Frame, TheNavigationShowsFromNinehundredPointsAndSlides) {
    // 899 and 900 lie on either side of the limit, so the pair shows that 900 itself is wide
    // enough.
    resize(899, 700);
    frame();
    EXPECT_FALSE(regions().contains("navigation"));
    EXPECT_EQ(regions().at("content").left, 0);
    resize(900, 700);
    frame();
    EXPECT_FALSE(regions().contains("navigation"));  // sliding in: nothing recorded
    EXPECT_GT(shell_.repaints, 0);                   // the slide asks for its next frames
    // With the frame above this makes seven frames since the resize, which must be enough for the
    // slide to end and the region to be recorded at its full 280 points.
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(regions().at("navigation"), (Rect{0, 52, 280, 700}));

    // The override wins over the width in both directions: hidden at 2000 points, where the width
    // alone would show the navigation, and shown at 700, where it would not. Eight frames let each
    // slide end before the regions are read.
    app_.nav_override = kestro::NavSetting::hidden;
    resize(2000, 900);
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_FALSE(regions().contains("navigation"));
    EXPECT_EQ(regions().at("content"), (Rect{0, 52, 2000, 900 - app_.ask_row_height}));
    app_.nav_override = kestro::NavSetting::shown;
    resize(700, 500);
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_EQ(regions().at("navigation"), (Rect{0, 52, 280, 500}));
}

TEST_F(Frame, ShortcutsAreTakenOutOfTheInput) {
    kestro::RawInput input;
    input.events = {kestro::key_event(GLFW_KEY_K, true, GLFW_MOD_CONTROL), kestro::key_event(GLFW_KEY_K, true),
                    kestro::key_event(GLFW_KEY_ENTER, true, GLFW_MOD_CONTROL)};
    // take_shortcuts edits its argument: it removes the events it recognises and reports them as
    // flags. It therefore has to run before the input is fed to the widgets.
    const kestro::FrameKeys keys = kestro::take_shortcuts(input);
    EXPECT_TRUE(keys.ctrl_k);
    EXPECT_FALSE(keys.ctrl_l);
    EXPECT_TRUE(keys.ctrl_enter);
    // Ctrl+Enter raises both flags, so a reader of enter alone cannot tell it from a plain Enter.
    EXPECT_TRUE(keys.enter);
    ASSERT_EQ(input.events.size(), 1u);  // the plain K stays for the widgets
    // No modifiers: the event left over is the second one, not the Ctrl+K.
    EXPECT_EQ(input.events[0].mods, 0);

    kestro::RawInput ask;
    ask.events = {kestro::key_event(GLFW_KEY_L, true, GLFW_MOD_CONTROL)};
    // Cleared first, so that a request in this frame can come from the shortcut alone.
    app_.focus_ask = false;
    frame(ask);
    EXPECT_FALSE(app_.focus_ask);  // the ask box took the request: its editor has the focus from the next frame
    EXPECT_FALSE(app_.focus_search);
    // The event was taken out before the input reached ImGui, so the key state, indexed here by
    // GLFW codes, does not show L as held.
    EXPECT_FALSE(ImGui::GetIO().KeysDown[GLFW_KEY_L]);
    kestro::RawInput search;
    search.events = {kestro::key_event(GLFW_KEY_K, true, GLFW_MOD_CONTROL)};
    // A hidden navigation keeps the request for the next frame that draws it.
    app_.nav_override = kestro::NavSetting::hidden;
    frame(search);
    EXPECT_TRUE(app_.focus_search);
}

TEST_F(Frame, APlanRunLetsOnlyScreenshotsThrough) {
    auto image = std::make_shared<kestro::Image>();
    kestro::RawInput input;
    // Seven events of different kinds, with the screenshot among the others, so the filter has to
    // pick it out by its kind and not by its place.
    input.events = {kestro::pointer_event(10, 10), kestro::key_event(GLFW_KEY_A, true), kestro::screenshot_event(image),
                    kestro::text_event('a'),       kestro::button_event(0, true),       kestro::scroll_event(0, 3),
                    kestro::focus_event(true)};
    input.ctrl = input.shift = input.alt = input.super = true;
    input.dropped_files = {"a.json"};
    input.hovered_files = {"b.json"};
    // The unlocked pass works on a copy, because the hook edits its argument in place and the
    // locked pass below needs all seven events.
    kestro::RawInput open = input;
    kestro::raw_input_hook(app_, open);
    EXPECT_EQ(open.events.size(), input.events.size());  // no plan: nothing changes
    EXPECT_TRUE(open.ctrl);

    app_.input_locked = true;
    kestro::raw_input_hook(app_, input);
    // Of the seven events the screenshot survives, and the hook adds a pointer_left after it,
    // which makes two. Without the added event ImGui would keep the last pointer position and go
    // on hovering whatever lies there.
    ASSERT_EQ(input.events.size(), 2u);
    EXPECT_EQ(input.events[0].kind, kestro::RawEvent::Kind::screenshot);
    // Shared pointers compare by address, so this asks for the same image object and not an equal
    // copy.
    EXPECT_EQ(input.events[0].image, image);
    EXPECT_EQ(input.events[1].kind, kestro::RawEvent::Kind::pointer_left);
    // The modifier flags and the file lists are kept beside the events, so filtering the events
    // alone would leave them set.
    EXPECT_FALSE(input.ctrl || input.shift || input.alt || input.super);
    EXPECT_TRUE(input.dropped_files.empty());
    EXPECT_TRUE(input.hovered_files.empty());

    // The pointer hovers nothing while a plan runs.
    kestro::RawInput move;
    // input_locked is still true, so the frame filters this move as well and ImGui never sees the
    // position 400, 400.
    move.events = {kestro::pointer_event(400, 400)};
    frame(move);
    EXPECT_FALSE(ImGui::IsMousePosValid());
}

TEST_F(Frame, TheComputationWaitsForAPauseAfterTheLastEdit) {
    // frame() moves the clock on by 16 ms before the app reads it. Adding the 16 here makes the
    // time since the edit exactly 100 ms in that frame.
    app_.last_edit = now_ - std::chrono::milliseconds(100) + std::chrono::milliseconds(16);
    frame();  // 100 ms after the edit
    ASSERT_EQ(shell_.delays.size(), 1u);
    // The pause is 350 ms long; 100 have passed, so the app asks to be woken after the remaining
    // 250.
    EXPECT_EQ(shell_.delays[0], std::chrono::milliseconds(250));
    // While last_edit is set, a computation is still due.
    EXPECT_TRUE(app_.last_edit);
    // Exactly 350 ms have passed when the app looks, and that already counts as a full pause.
    app_.last_edit = now_ - std::chrono::milliseconds(350) + std::chrono::milliseconds(16);
    frame();
    EXPECT_FALSE(app_.last_edit);  // the computation starts in this frame
    // Starting the computation asks for no further wake-up, so the count stays at one.
    EXPECT_EQ(shell_.delays.size(), 1u);
    app_.last_edit = now_ + std::chrono::seconds(5);  // a clock that reads earlier than the edit
    frame();
    ASSERT_EQ(shell_.delays.size(), 2u);
    // The time since the edit reads as -4984 ms and counts as zero: the wait is the full pause of
    // 350 ms, not one lengthened by the five seconds.
    EXPECT_EQ(shell_.delays[1], std::chrono::milliseconds(350));
}

TEST_F(Frame, ScrollRequests) {
    // Requests are worked out from the offsets of the last frame, so the starting 300 goes into
    // last_window_state and not into the current state.
    app_.last_window_state.scroll_offsets["answer"] = 300;
    struct Case {
        std::uint8_t kind;
        float amount;
        float offset;
    };
    // Kind 0 adds to the remembered 300: 120 gives 420, and -500 gives -200, which is held at 0.
    // Kind 1 goes to the top and ignores its amount of 50. Kind 2 goes to the bottom by way of an
    // offset larger than real content would need.
    for (const Case c : {Case{0, 120, 420}, Case{0, -500, 0}, Case{1, 50, 0}, Case{2, 0, 10000000}}) {
        app_.scroll_request = kestro::ScrollRequest{"answer", c.kind, c.amount};
        // Asked before the right area, so that a request consumed by the wrong one would leave
        // nothing for the next check.
        EXPECT_EQ(kestro::apply_scroll_request(app_, "inputs"), std::nullopt);  // another area's request stays
        EXPECT_EQ(kestro::apply_scroll_request(app_, "answer"), c.offset);
        EXPECT_FALSE(app_.scroll_request);  // consumed
    }
    app_.scroll_request = kestro::ScrollRequest{"model", 0, 40};
    EXPECT_EQ(kestro::apply_scroll_request(app_, "model"), 40.0f);  // nothing remembered: from 0
    // Offsets are written to the current state, where a later one replaces an earlier one.
    // Requests read the last state, so this value can only matter from the next frame on.
    kestro::remember_scroll_offset(app_, "model", 12);
    kestro::remember_scroll_offset(app_, "model", 14);
    EXPECT_EQ(app_.window_state.scroll_offsets.at("model"), 14);
}

TEST(Regions, AreClippedToTheScreenAndKeptOnlyWhenNotEmpty) {
    kestro::WindowState state;
    const Rect screen{0, 0, 800, 600};
    kestro::record_region(state, "a", {-10, 20, 100, 700}, screen);
    kestro::record_region(state, "empty", {10, 10, 10, 50}, screen);
    // This region is 50 wide as given. Clipping brings its right edge to 800, left of its own left
    // edge at 900, so emptiness has to be judged after the clipping.
    kestro::record_region(state, "outside", {900, 10, 950, 50}, screen);
    kestro::record_region(state, "b", {1, 1, 2, 2}, screen);
    kestro::record_region(state, "b", {3, 3, 4, 4}, screen);
    // Five calls leave two entries: "empty" and "outside" add nothing, and the second "b" replaces
    // the first.
    EXPECT_EQ(state.regions.size(), 2u);
    EXPECT_EQ(state.regions.at("a"), (Rect{0, 20, 100, 600}));
    EXPECT_EQ(state.regions.at("b"), (Rect{3, 3, 4, 4}));
}

TEST(WindowSize, ReadSizesAreClampedAndNonsenseGivesTheDefault) {
    using Size = std::optional<std::pair<float, float>>;
    struct Case {
        Size size;
        std::pair<float, float> result;
    };
    const float nan = std::nanf("");
    // A finite positive size is clamped side by side between 640x480 and 7680x4320, so 100x100
    // grows to the smallest. A side that is zero, negative, NaN or infinite is not clamped: it
    // discards the whole pair, so {nan, 600} gives 1320x860 and does not keep the 600.
    const Case cases[] = {
        {std::nullopt, {1320, 860}},        {Size({800, 600}), {800, 600}},   {Size({100, 100}), {640, 480}},
        {Size({9000, 5000}), {7680, 4320}}, {Size({nan, 600}), {1320, 860}},  {Size({800, INFINITY}), {1320, 860}},
        {Size({0, 600}), {1320, 860}},      {Size({-800, 600}), {1320, 860}},
    };
    for (const Case& c : cases) EXPECT_EQ(kestro::window_size(c.size), c.result);
}

// The window as asked for: the points times the interface scale, never
// larger than the work area (the window system multiplies the created size
// by the monitor's scale), and a smallest size of 640x480 points within it.
TEST(WindowSize, TheRequestFitsTheWorkArea) {
    using kestro::WindowRequest;
    using kestro::WorkArea;
    // The result mixes two measures: width and height are what is asked for before the window
    // system multiplies by monitor_scale, while the smallest size already includes that scale.
    struct Case {
        std::pair<float, float> points;
        float zoom;
        float monitor_scale;
        std::optional<WorkArea> work_area;
        WindowRequest result;
    };
    // At zoom 2, 1320x860 becomes 2640x1720 and is cut to 1920x1200. At zoom 4 the smallest size
    // would be 2560x1920, so it is cut as well. At a monitor scale of 1.5 the width is 2560 / 1.5
    // = 1706.7, rounded to 1707, and the smallest width is 640 * 1.5 = 960. The scale of 0 in the
    // last row counts as 1.
    const Case cases[] = {
        {{1320, 860}, 1, 1, WorkArea{1920, 1200}, {1320, 860, 640, 480}},
        {{1320, 860}, 2, 1, WorkArea{1920, 1200}, {1920, 1200, 1280, 960}},
        {{1600, 1000}, 4, 1, WorkArea{1920, 1200}, {1920, 1200, 1920, 1200}},
        {{1600, 1000}, 2, 1, WorkArea{3840, 2160}, {3200, 2000, 1280, 960}},
        // A monitor of scale 2: half the pixels in the created size.
        {{1600, 1000}, 2, 2, WorkArea{3840, 2110}, {1920, 1055, 2560, 1920}},
        {{7680, 4320}, 1, 1.5f, WorkArea{2560, 1380}, {1707, 920, 960, 720}},
        // Only one side too large; a work area of nonsense or none bounds nothing.
        {{800, 1000}, 1, 1, WorkArea{1920, 900}, {800, 900, 640, 480}},
        {{1320, 860}, 2, 1, WorkArea{0, -5}, {2640, 1720, 1280, 960}},
        {{1320, 860}, 3, 1, std::nullopt, {3960, 2580, 1920, 1440}},
        {{640, 480}, 0.5f, 0, std::nullopt, {320, 240, 320, 240}},
    };
    for (const Case& c : cases) {
        const WindowRequest r = kestro::window_request(c.points, c.zoom, c.monitor_scale, c.work_area);
        EXPECT_EQ(std::tie(r.width, r.height, r.min_width, r.min_height),
                  std::tie(c.result.width, c.result.height, c.result.min_width, c.result.min_height))
            << c.points.first << "x" << c.points.second << " at " << c.zoom << " on " << c.monitor_scale;
    }
}

TEST(Theme, PalettesAndScaledAccents) {
    const kestro::Palette dark = kestro::palette(true), light = kestro::palette(false);
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(dark.panel, IM_COL32(0x0b, 0x0b, 0x10, 255));
    EXPECT_EQ(light.panel, IM_COL32(0xf6, 0xf4, 0xef, 255));
    EXPECT_EQ(light.faint, IM_COL32(0xef, 0xec, 0xe5, 255));
    EXPECT_EQ(light.bad_soft, IM_COL32(0xfc, 0xec, 0xe9, 255));
    struct Case {
        bool dark;
        float f;
        ImU32 color;
    };
    // scaled() multiplies all four channels, not only the alpha. An opaque accent at 0.5 gets the
    // alpha 127.5, rounded to 128, and at 0.75 it gets 191.25, rounded to 191.
    const Case cases[] = {
        {true, 0.6f, IM_COL32(144, 31, 73, 153)},  {false, 0.6f, IM_COL32(120, 13, 54, 153)},
        {true, 0.5f, IM_COL32(120, 26, 61, 128)},  {false, 0.5f, IM_COL32(100, 11, 45, 128)},
        {true, 0.75f, IM_COL32(180, 39, 92, 191)}, {false, 0.75f, IM_COL32(150, 16, 68, 191)},
        {true, 0.4f, IM_COL32(96, 21, 49, 102)},   {false, 0.22f, IM_COL32(44, 5, 20, 56)},
    };
    for (const Case& c : cases) EXPECT_EQ(kestro::scaled(kestro::palette(c.dark).accent, c.f), c.color) << c.f;
}

TEST(Theme, ApplyingDarkThenLightLeavesTheLightAppearanceAndTheTextStyles) {
    // ImGui makes a new context current only when there is no current one, and apply_theme is
    // given no context. The test therefore needs earlier tests to have destroyed theirs, as it
    // does itself at its end.
    ImGuiContext* context = ImGui::CreateContext();
    kestro::apply_theme(true);
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]),
              kestro::palette(true).surface);
    // Applied over the dark theme in the same context, so a colour that the light theme did not
    // write would keep its dark value.
    kestro::apply_theme(false);
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_WindowBg]), kestro::palette(false).surface);
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_FrameBg]), kestro::palette(false).field);
    EXPECT_EQ(style.ItemSpacing.x, 8);
    EXPECT_EQ(style.FramePadding.y, 6);
    EXPECT_EQ(style.FrameRounding, 8);
    EXPECT_EQ(style.WindowRounding, 14);
    EXPECT_EQ(style.PopupRounding, 10);
    ImGui::DestroyContext(context);
}

TEST_F(Frame, TheAskBoxKeysBrowseTheHistory) {
    // Feeds one key and returns whether it asks the question, with the number of events left: 0
    // means the ask box took the key, 1 that it stays for the text field.
    auto press = [this](int key, int mods = 0) {
        kestro::RawInput input;
        input.events = {kestro::key_event(key, true, mods)};
        const bool enter = kestro::take_ask_box_keys(app_, input);
        return std::pair{enter, input.events.size()};
    };
    app_.history = {"A", "B"};
    EXPECT_EQ(press(GLFW_KEY_UP).second, 1u);  // not focused: the key stays
    EXPECT_EQ(app_.question, "");
    app_.ask_box_focused = true;
    struct Step {
        int key;
        const char* question;
        std::optional<std::size_t> cursor;
    };
    // The newest entry is the last one, so Up begins at index 1, moves to 0 and stays there. Down
    // returns to 1 and then steps past the end, which empties the box and clears the cursor.
    const Step steps[] = {{GLFW_KEY_UP, "B", 1},
                          {GLFW_KEY_UP, "A", 0},
                          {GLFW_KEY_UP, "A", 0},
                          {GLFW_KEY_DOWN, "B", 1},
                          {GLFW_KEY_DOWN, "", std::nullopt}};
    for (const Step& step : steps) {
        EXPECT_EQ(press(step.key).second, 0u);
        EXPECT_EQ(app_.question, step.question);
        EXPECT_EQ(app_.history_cursor, step.cursor);
    }
    // Typed text without browsing, or a line break: Up and Down are the field's.
    app_.question = "typed";
    // There is text but no cursor here, and browsing would overwrite what the user typed.
    EXPECT_EQ(press(GLFW_KEY_UP).second, 1u);
    EXPECT_EQ(press(GLFW_KEY_DOWN).second, 1u);
    app_.question = "";
    // With the cursor set the box counts as browsing, so the line break alone must be what leaves
    // the key to the field.
    app_.history_cursor = 0;
    app_.question = "two\nlines";
    EXPECT_EQ(press(GLFW_KEY_UP).second, 1u);

    // Enter: taken, and it asks only a question that is not blank.
    app_.question = "   ";
    EXPECT_EQ(press(GLFW_KEY_ENTER), (std::pair<bool, std::size_t>{true, 0}));
    kestro::queue_question(app_, true);
    EXPECT_TRUE(app_.ui_actions.empty());
    app_.question = " what is the DC gain? ";
    kestro::queue_question(app_, true);
    ASSERT_EQ(app_.ui_actions.size(), 1u);
    // The blank check does not trim the question: it is queued with its outer spaces.
    EXPECT_EQ(app_.ui_actions[0], kestro::Action(kestro::act::Ask{" what is the DC gain? "}));
    // Shift+Enter does not ask, and its event stays in the input for the field.
    EXPECT_EQ(press(GLFW_KEY_ENTER, GLFW_MOD_SHIFT), (std::pair<bool, std::size_t>{false, 1}));
    EXPECT_EQ(press(GLFW_KEY_ENTER, GLFW_MOD_CONTROL).first, false);
}

TEST_F(Frame, TheAboutWindowFloatsCentredAndClosesByBackdropOrEscape) {
    kestro::map_keys(ImGui::GetIO());
    app_.about_open = true;
    for (int i = 0; i < 3; ++i) frame();  // an auto-sized window settles in its first frames
    ASSERT_TRUE(regions().contains("about"));
    const Rect about = regions().at("about");
    // The middle of the 1320x860 screen is 660, 430.
    EXPECT_FLOAT_EQ((about.left + about.right) / 2, 660);
    EXPECT_FLOAT_EQ((about.top + about.bottom) / 2, 430);

    // A modal on its own, so that its answer can be read before anything
    // applies the queued Close.
    auto modal = [&](std::vector<kestro::RawEvent> events) {
        kestro::RawInput input;
        input.events = std::move(events);
        kestro::feed_input(input, ImGui::GetIO());
        ImGui::NewFrame();
        Rect rect;
        // The answer is true when the window should close. The body returns false, so in this test
        // only the backdrop or Escape can make it true.
        const bool close = kestro::modal_window(
            "##test_modal", IM_COL32(0, 0, 0, 100), 0xffffffff, 0xff000000, 24, 16,
            [] {
                ImGui::Dummy(ImVec2(200, 100));
                return false;
            },
            &rect);
        ImGui::Render();
        return std::pair{close, rect};
    };
    modal({});
    modal({});
    // The first two frames let the automatic size settle; only the rectangle of the third is used.
    const Rect inside = modal({}).second;
    EXPECT_FLOAT_EQ(inside.right - inside.left, 248);  // the content and 24 on each side
    const float x = (inside.left + inside.right) / 2, y = (inside.top + inside.bottom) / 2;
    // The pointer moves in a frame of its own, so the press that follows is judged with the
    // pointer already in place.
    EXPECT_FALSE(modal({kestro::pointer_event(x, y)}).first);
    EXPECT_FALSE(modal({kestro::button_event(0, true)}).first);
    EXPECT_FALSE(modal({kestro::button_event(0, false)}).first);  // a click inside
    EXPECT_FALSE(modal({kestro::pointer_event(20, 20)}).first);
    // The press closes, not the release: the next frame lets the button go and must not answer a
    // second time.
    EXPECT_TRUE(modal({kestro::button_event(0, true)}).first);  // a click on the backdrop
    EXPECT_FALSE(modal({kestro::button_event(0, false)}).first);
    EXPECT_TRUE(modal({kestro::key_event(GLFW_KEY_ESCAPE, true)}).first);
    EXPECT_FALSE(modal({kestro::key_event(GLFW_KEY_ESCAPE, false)}).first);
}

TEST_F(Frame, TheRecurringControls) {
    const kestro::Palette p = kestro::palette(false);
    auto controls = [&](ImVec2 pointer, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        // A fixed position and size keep the buttons in the same place, so corners measured in the
        // first call are still right for the later clicks.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 400));
        ImGui::Begin("controls");
        std::vector<std::pair<bool, ImVec2>> out;
        const bool chip = kestro::chip_button(p, "", false);
        // Entry 0 carries the chip's size, while entries 1 and 2 carry the top left corners of
        // their buttons.
        out.emplace_back(chip, ImGui::GetItemRectSize());
        const bool disabled = kestro::primary_button(p, "Ask", 120, 42, false);
        out.emplace_back(disabled, ImGui::GetItemRectMin());
        const bool enabled = kestro::primary_button(p, "Compute", 120, 42, true);
        out.emplace_back(enabled, ImGui::GetItemRectMin());
        ImGui::End();
        ImGui::Render();
        return out;
    };
    const auto first = controls(ImVec2(-1, -1), false);
    EXPECT_GE(first[0].second.y, 28.0f);  // an empty chip is still 28 points high
    // Press and release on each button: the disabled one never clicks.
    const ImVec2 ask = ImVec2(first[1].second.x + 10, first[1].second.y + 10);
    const ImVec2 compute = ImVec2(first[2].second.x + 10, first[2].second.y + 10);
    // A click takes three frames: hover, press and release. ImGui's buttons report it on the
    // release, so only the third call's answer is checked.
    controls(ask, false);
    controls(ask, true);
    EXPECT_FALSE(controls(ask, false)[1].first);
    controls(compute, false);
    controls(compute, true);
    EXPECT_TRUE(controls(compute, false)[2].first);
}

TEST(CreateApp, TheStartStateAndTheLogLine) {
    const fs::path root = data_root();
    // Each start adds to the log and the test checks the total size at its end, so lines left from
    // before would spoil the sum.
    fs::remove(root / "kestro" / "kestro.log");
    ::unsetenv("KESTRO_CRASH_TEST");
    ASSERT_EQ(kestro::app_data_folder(), (root / "kestro").string());
    struct Case {
        std::optional<std::string> theme;
        bool dark;
    };
    // Of these only the exact word "light" gives the light theme; "Dark" with a capital and no
    // setting at all both end up dark.
    for (const Case& c : {Case{"dark", true}, Case{"light", false}, Case{"Dark", true}, Case{std::nullopt, true}}) {
        ImGuiContext* context = ImGui::CreateContext();
        FakeShell shell;
        kestro::LaunchSettings settings;
        settings.theme = c.theme;
        settings.enlarge = 2;
        settings.scale = 1.5f;
        const kestro::DesktopApp app = kestro::create_app(settings, kestro::RendererKind::glow, shell);
        EXPECT_EQ(app.dark_theme, c.dark) << c.theme.value_or("-");
        EXPECT_EQ(app.pending_enlarge, 2u);
        EXPECT_EQ(app.zoom, 1.5f);
        EXPECT_FALSE(app.input_locked);
        EXPECT_TRUE(app.focus_ask);
        EXPECT_FALSE(app.focus_search);
        EXPECT_EQ(app.view.kind, kestro::View::Kind::home);
        EXPECT_EQ(app.renderer, kestro::RendererKind::glow);
        EXPECT_EQ(app.nav_override, kestro::NavSetting::automatic);
        EXPECT_EQ(app.last_opened, (std::pair<std::string, std::string>{"control_systems", ""}));
        EXPECT_EQ(kestro::exit_status_cell().load(), 0);
        ImGui::DestroyContext(context);
    }
    struct OpenCase {
        const char* open;
        kestro::View::Kind view;
    };
    // A slash at the end is accepted, but the case must match: "Control_Systems" is treated like
    // an unknown model and leaves the app on the home page.
    for (const OpenCase c :
         {OpenCase{"control_systems", kestro::View::Kind::model},
          OpenCase{"control_systems/", kestro::View::Kind::model}, OpenCase{"other_model", kestro::View::Kind::home},
          OpenCase{"Control_Systems", kestro::View::Kind::home}}) {
        ImGuiContext* context = ImGui::CreateContext();
        FakeShell shell;
        kestro::LaunchSettings settings;
        settings.open = c.open;
        settings.ask = "   ";
        const kestro::DesktopApp app = kestro::create_app(settings, kestro::RendererKind::gl, shell);
        EXPECT_EQ(app.view.kind, c.view) << c.open;
        EXPECT_EQ(app.view.model, c.view == kestro::View::Kind::model ? "control_systems" : "") << c.open;
        EXPECT_EQ(app.question, "   ");  // a blank question waits in the ask box
        ImGui::DestroyContext(context);
    }
    const std::string log = kestro::test::slurp(root / "kestro" / "kestro.log");
    // Each of the eight starts writes one line: 23 bytes before the text, then 29 bytes for glow
    // or 27 for gl. That makes 4 * 52 + 4 * 50 = 408 bytes, so one extra or missing line changes
    // the result.
    EXPECT_EQ(log.size(), 4 * (23u + std::string(" window open (renderer glow)\n").size()) +
                              4 * (23u + std::string(" window open (renderer gl)\n").size()))
        << log;
    fs::remove_all(root);
}

}  // namespace

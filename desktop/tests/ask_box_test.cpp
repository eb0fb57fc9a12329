// The ask box, the top bar and the About window on a toolkit context without
// a window, with synthetic input: the ask box's keys, its history steps and
// the text field that follows them, the hint and the short window, the Ask
// button; the top bar's buttons and the actions they queue; the About
// window's sentences.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>

#include "app_fixture.h"
#include "imgui_internal.h"
#include "kestro/app.h"
#include "kestro/data.h"
#include "kestro/math.h"
#include "pack_counts.h"

namespace {

using kestro::Action;
using kestro::RawEvent;
using kestro::Rect;
namespace act = kestro::act;
using kestro::test::centre;
using kestro::test::region_of;

// The About window names the data folder, which is made on first use: here
// in a folder of the test's own, removed at the end.
[[maybe_unused]] ::testing::Environment* const kDataHome =
    ::testing::AddGlobalTestEnvironment(new kestro::test::OwnDataFolder("kestro-ask-box-test"));

// A toolkit context with the window's fonts. Frames either run whole
// (run_frame) or build one panel's content in a window of its own, as the
// frame update does, with the texts drawn in it captured from the toolkit's
// text log.
class Panels : public kestro::test::ToolkitFixture {
protected:
    Panels() : ToolkitFixture({.window_fonts = true, .keys = true, .theme = true}) {}
    void SetUp() override {
        ToolkitFixture::SetUp();
        ImGuiIO& io = ImGui::GetIO();
        io.ClipboardUserData = &log_;
        io.SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
    }

    // One frame of a panel: `content` draws inside a window at `rect` with the
    // panel's margins. The input goes through the frame's key passes first.
    template <class Content>
    std::string panel(Rect rect, ImVec2 margin, std::vector<RawEvent> events, bool modifier_shift, bool modifier_ctrl,
                      Content content) {
        kestro::RawInput input;
        input.events = std::move(events);
        input.shift = modifier_shift;
        input.ctrl = modifier_ctrl;
        keys_ = kestro::take_shortcuts(input);
        if (keys_.ctrl_l) app_.focus_ask = true;
        keys_.ask_enter = kestro::take_ask_box_keys(app_, input);
        kestro::feed_input(input, ImGui::GetIO());
        kestro::test::panel_window(app_, rect, margin, [&] {
            log_.clear();
            ImGui::LogToClipboard();  // the window's end ends the log too
            content();
        });
        return log_;
    }

    // The ask row as the frame lays it out along the bottom of a screen with
    // the navigation shown.
    std::string ask_row(std::vector<RawEvent> events = {}, bool shift = false, bool ctrl = false) {
        const ImVec2 screen = ImGui::GetIO().DisplaySize;
        const Rect rect{280, screen.y - row_height_, screen.x, screen.y};
        ask_now_ = false;
        const std::string text = panel(rect, ImVec2(18, 8), std::move(events), shift, ctrl, [&] {
            ask_now_ = keys_.ask_enter;
            row_height_ = kestro::ask_box_row(app_, kestro::palette(app_.dark_theme), rect, example_, ask_now_);
        });
        kestro::queue_question(app_, ask_now_);
        return text;
    }
    // A key pressed in one frame of the ask row and released in the next.
    void press(int key, int mods = 0) {
        ask_row({kestro::key_event(key, true, mods)}, (mods & GLFW_MOD_SHIFT) != 0, (mods & GLFW_MOD_CONTROL) != 0);
        ask_row({kestro::key_event(key, false)});
    }
    void type(std::string_view text) {
        for (char c : text) ask_row({kestro::text_event(static_cast<unsigned char>(c))});
    }
    // Focus in the ask box's editor: the request is taken in the next frame.
    void focus_ask_box() {
        app_.focus_ask = true;
        ask_row();
        ask_row();
        ASSERT_TRUE(app_.ask_box_focused);
    }

    std::string top_bar(std::vector<RawEvent> events = {}, bool nav_shown = true) {
        const Rect bar{0, 0, ImGui::GetIO().DisplaySize.x, 52};
        return panel(bar, ImVec2(14, 0), std::move(events), false, false,
                     [&] { kestro::top_bar(app_, kestro::palette(app_.dark_theme), bar, nav_shown); });
    }
    // A click on the middle of `r`: the pointer arrives, the button goes down, then up.
    template <class Frame>
    void click(Rect r, Frame frame_of) {
        const ImVec2 at = centre(r);
        frame_of({kestro::pointer_event(at.x, at.y)});
        frame_of({kestro::button_event(0, true)});
        frame_of({kestro::button_event(0, false)});
    }

    kestro::FrameKeys keys_;
    std::string log_;
    std::string example_ = "What is the DC gain of 5/(s+2)?";
    float row_height_ = 60;
    bool ask_now_ = false;
};

// ---- The ask box ----

std::string repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(AskHint, TheExampleIsCutOnlyInAShortWindow) {
    const std::string sixty = "What is the steady-state error of a type-one loop with Kv 5?";
    ASSERT_EQ(sixty.size(), 60u);
    const std::string forty_nine(49, 'q');
    struct Case {
        std::string example;
        float width;
        bool short_window;
        std::string shown;
    };
    const Case cases[] = {
        {sixty, 500, false, sixty},  // a tall window shows every example whole
        // 500 points fit max(20, 67 - 18) = 49 characters; the blank before the cut goes.
        {sixty, 500, true, "What is the steady-state error of a type-one loop\u2026"},
        {forty_nine, 500, true, forty_nine},
        {forty_nine + "r", 500, true, forty_nine + "\u2026"},
        // A negative, tiny or unreadable width still allows 20 characters.
        {sixty, -40, true, "What is the steady-s\u2026"},
        {sixty, 10, true, "What is the steady-s\u2026"},
        {sixty, std::nanf(""), true, "What is the steady-s\u2026"},
        // Characters, not bytes: each of these letters takes two bytes.
        {std::string(25, 'a') + "\u00e9\u00e9\u00e9", -1, true, std::string(20, 'a') + "\u2026"},
        {repeat("\u00e9", 21), -1, true, repeat("\u00e9", 20) + "\u2026"},
        {"", 500, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kestro::ask_hint_example(c.example, c.width, c.short_window), c.shown) << c.example << " " << c.width;
}

TEST_F(Panels, TheAskBoxIsACentredCardWithItsButton) {
    frame();
    frame();  // the row's panel takes the height the row asked for
    const Rect box = region_of(app_, "ask_box"), button = region_of(app_, "ask_button");
    // 1040 points of the row less the panel's margins of 18 on each side.
    EXPECT_EQ(box.left, 298);
    EXPECT_EQ(box.right, 1302);
    EXPECT_EQ(box.bottom - box.top, 62);
    EXPECT_EQ(button.right, box.right - 10);
    EXPECT_EQ(button.right - button.left, 96);
    EXPECT_EQ(button.bottom - button.top, 42);
    EXPECT_EQ(centre(button).y, centre(box).y);
    // A wide screen: the card stays 1040 wide, centred in its panel.
    resize(2400, 900);
    frame();
    frame();
    const Rect wide = region_of(app_, "ask_box");
    EXPECT_EQ(wide.right - wide.left, 1040);
    EXPECT_EQ((wide.left + wide.right) / 2, (280 + 2400) / 2);
    EXPECT_EQ(region_of(app_, "content").bottom, 900 - app_.ask_row_height);
}

TEST_F(Panels, AShortWindowShowsOneRowAndNoKeyHintsUnlessAReadingIsInFlight) {
    // The row's height: the panel's margins 8 and 10, the card (10 above and
    // below the editor or the 42-point button), and 4 + 12 for the hint line.
    struct Case {
        float height;
        bool reading;
        const char* question;
        float row;
    };
    const Case cases[] = {
        {799, false, "", 80},
        {800, false, "", 96},
        {799, true, "", 96},
        {800, false, "a\nb\nc", 8 + 10 + 3 * 15.5f + 8 + 10 + 16 + 10},
        {799, false, "a\nb\nc", 8 + 10 + 3 * 15.5f + 8 + 10 + 10},
        // The editor grows up to 132 points and then scrolls.
        {800, false, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 8 + 10 + 132 + 10 + 16 + 10},
    };
    for (const Case& c : cases) {
        resize(1320, c.height);
        app_.reading_in_flight = c.reading;
        app_.question = c.question;
        const std::string text = ask_row();
        EXPECT_FLOAT_EQ(row_height_, c.row) << c.height << " " << c.question;
        const bool hints = text.find(
                               "Enter to ask  \u00b7  Shift+Enter for a new line  \u00b7  \u2191 \u2193 earlier "
                               "questions  \u00b7  Ctrl+K search") != std::string::npos;
        const bool reading = text.find("Reading the question") != std::string::npos;
        EXPECT_EQ(hints, c.height >= 800 && !c.reading) << text;
        EXPECT_EQ(reading, c.reading) << text;
        EXPECT_NE(text.find(c.reading ? "[ Reading ]" : "[ Ask ]"), std::string::npos) << text;  // the button
    }
    app_.reading_in_flight = true;
    shell_.delays.clear();
    ask_row();
    EXPECT_FALSE(shell_.delays.empty());  // the spinner asks for its next frame
}

TEST_F(Panels, TheHintShowsWhileTheBoxIsEmpty) {
    example_ = "A unity-feedback loop has open-loop gain 10/(s(s+1)(s+5)). Is it stable?";
    // 1320 wide: an editor of 1004 - 26 - 108 = 870 points shows the whole example.
    EXPECT_NE(ask_row().find("Ask in words, e.g. " + example_), std::string::npos);
    // A short screen 1080 wide: a row of 800 less the navigation's 280 holds
    // an editor of 764 - 134 = 630 points, max(20, 85 - 18) = 67 characters.
    resize(1080, 700);
    EXPECT_NE(ask_row().find("Ask in words, e.g. " + example_.substr(0, 67) + "\u2026"), std::string::npos);
    app_.question = "typed";
    EXPECT_EQ(ask_row().find("Ask in words"), std::string::npos);
}

TEST_F(Panels, CtrlLPutsTheFocusInTheEditorOnTheNextFrame) {
    app_.focus_ask = false;
    frame({kestro::pointer_event(700, 300)});  // the pointer over the page
    EXPECT_FALSE(app_.ask_box_focused);
    frame({kestro::key_event(GLFW_KEY_L, true, GLFW_MOD_CONTROL)});
    EXPECT_FALSE(app_.focus_ask);  // taken by the editor
    frame({kestro::key_event(GLFW_KEY_L, false)});
    EXPECT_TRUE(app_.ask_box_focused);
    for (char c : std::string("hi")) frame({kestro::text_event(static_cast<unsigned char>(c))});
    EXPECT_EQ(app_.question, "hi");
    // A click elsewhere takes the focus away; the keys then stay with the page.
    const Rect content = region_of(app_, "content");
    frame({kestro::pointer_event(centre(content).x, centre(content).y)});
    frame({kestro::button_event(0, true)});
    frame({kestro::button_event(0, false)});
    EXPECT_FALSE(app_.ask_box_focused);
}

TEST_F(Panels, TheHistoryStepsWriteIntoTheField) {
    app_.history = {"A", "B", "C"};
    focus_ask_box();
    // Up from an empty box: C, B, A, then it stays at A; Down: B, C, then empty.
    struct Step {
        int key;
        const char* question;
        std::optional<std::size_t> cursor;
    };
    const Step steps[] = {
        {GLFW_KEY_UP, "C", 2},   {GLFW_KEY_UP, "B", 1},   {GLFW_KEY_UP, "A", 0},   {GLFW_KEY_UP, "A", 0},
        {GLFW_KEY_DOWN, "B", 1}, {GLFW_KEY_DOWN, "C", 2}, {GLFW_KEY_DOWN, "", {}}, {GLFW_KEY_UP, "C", 2},
    };
    for (const Step& step : steps) {
        press(step.key);
        EXPECT_EQ(app_.question, step.question);
        EXPECT_EQ(app_.history_cursor, step.cursor);
        // What the active field shows, as the toolkit's log writes it.
        const std::string shown = *step.question ? std::string("{ ") + step.question + " }" : "{ }";
        EXPECT_NE(ask_row().find(shown), std::string::npos) << shown;
    }
    // The field holds the entry on show: typing goes on from it, and the edit
    // ends the browsing, so that Up with text in the box leaves it alone.
    type("?");
    EXPECT_EQ(app_.question, "C?");
    EXPECT_FALSE(app_.history_cursor);
    press(GLFW_KEY_UP);
    EXPECT_EQ(app_.question, "C?");
    EXPECT_FALSE(app_.history_cursor);
    type("!");
    EXPECT_EQ(app_.question, "!C?");  // Up reached the field, which moved its cursor to the start
}

TEST_F(Panels, EnterAsksAndTheEmptiedBoxTakesTheNextQuestion) {
    focus_ask_box();
    type("  gain of 5/(s+2)? ");
    press(GLFW_KEY_ENTER);
    // The action carries the text as typed; the box keeps the focus.
    ASSERT_EQ(app_.ui_actions.size(), 1u);
    EXPECT_EQ(app_.ui_actions[0], Action(act::Ask{"  gain of 5/(s+2)? "}));
    EXPECT_TRUE(app_.ask_box_focused);
    // Starting the ask job empties the question; the field follows.
    app_.ui_actions.clear();
    app_.question.clear();
    ask_row();
    type("next");
    EXPECT_EQ(app_.question, "next");
    EXPECT_TRUE(app_.ui_actions.empty());
}

TEST_F(Panels, EnterShiftEnterAndCtrlEnterInTheEditor) {
    focus_ask_box();
    // Blanks only: Enter is taken (no line break) and asks nothing.
    type("   ");
    press(GLFW_KEY_ENTER);
    EXPECT_EQ(app_.question, "   ");
    EXPECT_TRUE(app_.ui_actions.empty());
    // Shift+Enter is the field's line break.
    type("a");
    press(GLFW_KEY_ENTER, GLFW_MOD_SHIFT);
    type("b");
    EXPECT_EQ(app_.question, "   a\nb");
    EXPECT_TRUE(app_.ui_actions.empty());
    // Ctrl+Enter is the frame's compute key: no ask, no line break.
    press(GLFW_KEY_ENTER, GLFW_MOD_CONTROL);
    EXPECT_EQ(app_.question, "   a\nb");
    EXPECT_TRUE(app_.ui_actions.empty());
    // A question with a line break never steps the history.
    app_.history = {"A"};
    press(GLFW_KEY_UP);
    EXPECT_EQ(app_.question, "   a\nb");
    EXPECT_FALSE(app_.history_cursor);
}

TEST_F(Panels, TheAskButtonAsksOnlyAQuestionThatIsNotBlank) {
    ask_row();
    ask_row();
    const Rect button = region_of(app_, "ask_button");
    const auto row = [this](std::vector<RawEvent> events) { ask_row(std::move(events)); };
    app_.question = " \n ";
    click(button, row);
    EXPECT_TRUE(app_.ui_actions.empty());  // disabled
    app_.question = "What is the DC gain of 5/(s+2)?";
    click(button, row);
    ASSERT_EQ(app_.ui_actions.size(), 1u);
    EXPECT_EQ(app_.ui_actions[0], Action(act::Ask{"What is the DC gain of 5/(s+2)?"}));
    // While a reading is in flight the button reads "Reading" and still asks.
    app_.reading_in_flight = true;
    EXPECT_NE(ask_row().find("Reading"), std::string::npos);
    click(button, row);
    EXPECT_EQ(app_.ui_actions.size(), 2u);
}

// ---- The top bar ----

TEST_F(Panels, TheTopBarsButtonsQueueTheirActions) {
    // The frame's own top bar records the buttons' regions inside its own.
    frame();
    for (const char* name : {"nav_button", "home_button", "theme_button", "about_button"}) {
        ASSERT_TRUE(app_.window_state.regions.contains(name)) << name;
        EXPECT_LE(region_of(app_, name).bottom, region_of(app_, "top_bar").bottom) << name;
    }
    top_bar();
    const std::string text = top_bar();
    EXPECT_NE(text.find("KESTRO"), std::string::npos);
    EXPECT_NE(text.find("Control Systems"), std::string::npos);
    EXPECT_NE(text.find("\u263e  Dark"), std::string::npos);  // the light theme offers the dark one
    for (const char* name : {"nav_button", "home_button", "theme_button", "about_button"}) {
        ASSERT_TRUE(app_.window_state.regions.contains(name)) << name;
        const Rect r = region_of(app_, name);
        EXPECT_GE(r.top, 0) << name;
        EXPECT_LE(r.bottom, 52) << name;
    }
    EXPECT_EQ(region_of(app_, "about_button").right, 1320 - 14);
    EXPECT_LT(region_of(app_, "theme_button").right, region_of(app_, "about_button").left);
    EXPECT_LT(region_of(app_, "nav_button").right, region_of(app_, "home_button").left);

    struct Case {
        const char* button;
        bool nav_shown;
        bool dark;
        Action action;
    };
    const Case cases[] = {
        {"nav_button", true, false, act::Nav{kestro::NavChange::Hide}},
        {"nav_button", false, false, act::Nav{kestro::NavChange::Show}},
        {"home_button", true, false, act::Home{}},
        {"theme_button", true, false, act::Theme{kestro::ThemeChange::Dark}},
        {"theme_button", true, true, act::Theme{kestro::ThemeChange::Light}},
        {"about_button", true, true, act::About{}},
    };
    for (const Case& c : cases) {
        app_.dark_theme = c.dark;
        app_.ui_actions.clear();
        top_bar({}, c.nav_shown);
        const Rect r = region_of(app_, c.button);
        click(r, [&](std::vector<RawEvent> events) { top_bar(std::move(events), c.nav_shown); });
        ASSERT_EQ(app_.ui_actions.size(), 1u) << c.button;
        EXPECT_EQ(app_.ui_actions[0], c.action) << c.button;
        top_bar({kestro::pointer_event(-100, -100)}, c.nav_shown);  // the pointer leaves before the next case
    }
    EXPECT_NE(top_bar().find("\u2600  Light"), std::string::npos);
}

TEST_F(Panels, HoverTexts) {
    // A hover text is a window of its own, logged when the pointer rests on its button.
    top_bar();
    struct Case {
        const char* button;
        bool nav_shown;
        const char* text;
    };
    const Case cases[] = {
        {"nav_button", true, "Hide the navigation"},
        {"nav_button", false, "Show the navigation"},
        {"home_button", true, "Home"},
        {"theme_button", true, "Switch the theme"},
    };
    for (const Case& c : cases) {
        const ImVec2 at = centre(region_of(app_, c.button));
        top_bar({kestro::pointer_event(at.x, at.y)}, c.nav_shown);
        EXPECT_NE(top_bar({}, c.nav_shown).find(c.text), std::string::npos) << c.text;
    }
    // The Ask button's, also while it is disabled; a short window has no key
    // hints, whose "Enter to ask" would read the same.
    resize(1320, 799);
    ask_row();
    ask_row();
    const ImVec2 at = centre(region_of(app_, "ask_button"));
    EXPECT_EQ(ask_row().find("Enter"), std::string::npos);
    ask_row({kestro::pointer_event(at.x, at.y)});
    EXPECT_NE(ask_row().find("Enter"), std::string::npos);
}

TEST_F(Panels, TheBreadcrumbNamesAnOpenCapability) {
    top_bar();
    EXPECT_EQ(top_bar().find('/'), std::string::npos);  // home
    app_.view = kestro::View{kestro::View::Kind::model, "control_systems", nullptr};
    EXPECT_EQ(top_bar().find('/'), std::string::npos);
    auto page = std::make_shared<kestro::OpenPage>();
    page->key = "ctrl_dc_gain";
    page->title = "DC gain of a transfer function";
    app_.view = kestro::View{kestro::View::Kind::capability, "control_systems", page};
    const std::string text = top_bar();
    const auto slash = text.find('/');
    ASSERT_NE(slash, std::string::npos) << text;
    EXPECT_NE(text.find("DC gain of a transfer function", slash), std::string::npos) << text;
}

TEST_F(Panels, TheTopBarsMarksAreDrawnByTheInterfaceFont) {
    const kestro::WindowFonts fonts = kestro::window_fonts(context_);
    for (char32_t c : std::u32string(U"\u2630\u2600\u263e\u2026\u00b7\u2191\u2193")) {
        EXPECT_TRUE(kestro::window_glyphs_cover(c)) << std::hex << static_cast<unsigned>(c);
        EXPECT_NE(fonts.font(kestro::FontFamily::proportional, 16)->FindGlyphNoFallback(static_cast<ImWchar>(c)),
                  nullptr)
            << std::hex << static_cast<unsigned>(c);
    }
}

// ---- The About window ----

TEST(AboutCount, CountsWithThousandsSeparators) {
    struct Case {
        std::uint64_t count;
        const char* text;
    };
    const Case cases[] = {{0, "0"},
                          {7, "7"},
                          {999, "999"},
                          {1000, "1,000"},
                          {3438, "3,438"},
                          {100000, "100,000"},
                          {1234567, "1,234,567"},
                          {UINT64_MAX, "18,446,744,073,709,551,615"}};
    for (const Case& c : cases) EXPECT_EQ(kestro::with_thousands(c.count), c.text);
}

kestro::IndexModel model_with(std::string id, std::vector<std::size_t> topic_sizes) {
    kestro::IndexModel model;
    model.id = std::move(id);
    model.version = "2.0.1";
    for (std::size_t size : topic_sizes) {
        kestro::IndexTopic topic;
        topic.name = "topic";
        for (std::size_t i = 0; i < size; ++i) topic.caps.push_back({"k" + std::to_string(i), "t", "formula"});
        model.topics.push_back(std::move(topic));
    }
    return model;
}

TEST(AboutCount, OneModelOrSeveral) {
    // The shipped index, read whole and as the program loads it (the control model's entry alone).
    const auto shipped = kestro::read_index(kestro::model_index_text());
    ASSERT_TRUE(shipped.ok());
    const std::string counts = std::to_string(pack_counts::procedures()) + " capabilities in " +
                               std::to_string(pack_counts::topics()) + " topics (model version 1.5.0).";
    EXPECT_EQ(kestro::about_count_sentence(shipped.value()), counts);
    EXPECT_EQ(kestro::about_count_sentence(kestro::load_index()), counts);
    // An index of 39 models: 38 of 88 capabilities and one of 94, in topics.
    std::vector<kestro::IndexModel> many;
    for (int i = 0; i < 38; ++i) many.push_back(model_with("m" + std::to_string(i), {40, 48}));
    many.push_back(model_with("last", {94}));
    EXPECT_EQ(kestro::about_count_sentence(many), "39 models, 3,438 capabilities.");
    EXPECT_EQ(kestro::about_count_sentence({model_with("a", {600, 650})}),
              "1,250 capabilities in 2 topics (model version 2.0.1).");
    EXPECT_EQ(kestro::about_count_sentence({model_with("a", {})}), "0 capabilities in 0 topics (model version 2.0.1).");
    EXPECT_EQ(kestro::about_count_sentence({model_with("a", {999}), model_with("b", {1, 1}), model_with("c", {})}),
              "3 models, 1,001 capabilities.");
    EXPECT_EQ(kestro::about_count_sentence({}), "0 models, 0 capabilities.");
}

TEST_F(Panels, TheAboutWindowsSentences) {
    app_.renderer = kestro::RendererKind::gl;
    bool closed = false;
    const auto about = [&](std::vector<RawEvent> events = {}) {
        return panel(Rect{400, 200, 1000, 700}, ImVec2(24, 24), std::move(events), false, false,
                     [&] { closed = kestro::about_window(app_, kestro::palette(false)); });
    };
    std::string text = about();
    for (const std::string& sentence : {
             std::string("KESTRO Control Systems"),
             std::string("Version 1.5.0"),
             kestro::about_count_sentence(kestro::load_index()),
             std::string("Everything is computed on this computer. The app makes no network connection."),
             std::string("KEYBOARD"),
             std::string("Enter ask \u00b7 Shift+Enter new line \u00b7 \u2191 \u2193 earlier questions \u00b7 Ctrl+K "
                         "search \u00b7 Ctrl+L ask box \u00b7 Ctrl+Enter compute \u00b7 Esc close"),
             std::string("THIS COMPUTER"),
             // No renderer was recorded as in use in this process.
             std::string("Drawn with none (gl)."),
             "Crash reports and the log: " + kestro::app_data_folder(),
         })
        EXPECT_NE(text.find(sentence), std::string::npos) << sentence << "\n" << text;
    kestro::set_current_renderer(kestro::RendererKind::glow);
    EXPECT_NE(about().find("Drawn with OpenGL (gl)."), std::string::npos);
    EXPECT_FALSE(closed);

    // A click on Close is the content's answer.
    Rect close;
    const auto with_close = [&](std::vector<RawEvent> events) {
        panel(Rect{400, 200, 1000, 700}, ImVec2(24, 24), std::move(events), false, false, [&] {
            closed = kestro::about_window(app_, kestro::palette(false));
            const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            close = Rect{min.x, min.y, max.x, max.y};
        });
        return closed;
    };
    with_close({});
    const ImVec2 at = centre(close);
    EXPECT_FALSE(with_close({kestro::pointer_event(at.x, at.y)}));
    EXPECT_FALSE(with_close({kestro::button_event(0, true)}));
    EXPECT_TRUE(with_close({kestro::button_event(0, false)}));
    EXPECT_FALSE(with_close({}));
}

TEST_F(Panels, TheAboutWindowIsFourHundredSixtyPointsWide) {
    app_.about_open = true;
    for (int i = 0; i < 3; ++i) frame();
    const Rect about = region_of(app_, "about");
    EXPECT_FLOAT_EQ(about.right - about.left, 460 + 2 * 24);
}

}  // namespace

// ---- The whole frame, with the actions applied ----

// Frames of the window with the page flow behind them; the fixture waits for
// every job that an ask starts.
class WholeFrame : public kestro::test::AppFixture {
protected:
    WholeFrame() : AppFixture({.keys = true, .theme = true}) {}
    void click(const std::string& region) {
        const ImVec2 at = centre(app_.window_state.regions.at(region));
        frame({kestro::pointer_event(at.x, at.y)});
        frame({kestro::button_event(0, true)});
        frame({kestro::button_event(0, false)});
        frame({kestro::pointer_left_event()});
    }
};

TEST_F(WholeFrame, AnAskEmptiesTheFieldAndTheNextQuestionCanBeTypedAtOnce) {
    app_.focus_ask = true;
    frame();
    frame();
    ASSERT_TRUE(app_.ask_box_focused);
    for (char c : std::string("  what is the dc gain of 5/(s+2)? ")) frame({kestro::text_event(c)});
    frame({kestro::key_event(GLFW_KEY_ENTER, true)});
    frame({kestro::key_event(GLFW_KEY_ENTER, false)});
    // The history and the job get the trimmed question; the box is empty.
    EXPECT_EQ(app_.history, std::vector<std::string>{"what is the dc gain of 5/(s+2)?"});
    EXPECT_EQ(app_.question_generation, 1u);
    EXPECT_TRUE(app_.question.empty());
    EXPECT_TRUE(app_.ask_box_focused);
    for (char c : std::string("next")) frame({kestro::text_event(c)});
    EXPECT_EQ(app_.question, "next");
    // Up with text typed leaves it; emptied, Up shows the question asked.
    frame({kestro::key_event(GLFW_KEY_UP, true)});
    frame({kestro::key_event(GLFW_KEY_UP, false)});
    EXPECT_EQ(app_.question, "next");
    // Up moved the field's cursor to the start: Delete empties the box.
    for (int i = 0; i < 4; ++i) {
        frame({kestro::key_event(GLFW_KEY_DELETE, true)});
        frame({kestro::key_event(GLFW_KEY_DELETE, false)});
    }
    ASSERT_EQ(app_.question, "");
    frame({kestro::key_event(GLFW_KEY_UP, true)});
    frame({kestro::key_event(GLFW_KEY_UP, false)});
    EXPECT_EQ(app_.question, "what is the dc gain of 5/(s+2)?");
    EXPECT_EQ(app_.history_cursor, 0u);
}

TEST_F(WholeFrame, TheTopBarsClicksChangeTheWindow) {
    // A window too narrow for the navigation: the switch shows it for good.
    ImGui::GetIO().DisplaySize = ImVec2(899, 700);
    frame();
    frame();
    EXPECT_FALSE(app_.window_state.regions.contains("navigation"));
    click("nav_button");
    EXPECT_EQ(app_.nav_override, kestro::NavSetting::shown);
    click("nav_button");
    EXPECT_EQ(app_.nav_override, kestro::NavSetting::hidden);
    // The theme switch, both ways.
    click("theme_button");
    EXPECT_TRUE(app_.dark_theme);
    click("theme_button");
    EXPECT_FALSE(app_.dark_theme);
    // Home from a model's overview; About opens its window.
    app_.view = kestro::View{kestro::View::Kind::model, "control_systems", nullptr};
    click("home_button");
    EXPECT_EQ(app_.view.kind, kestro::View::Kind::home);
    click("about_button");
    EXPECT_TRUE(app_.about_open);
    EXPECT_TRUE(app_.window_state.regions.contains("about"));
}

TEST_F(WholeFrame, TheAboutWindowsBackdropCoversThePanelsAndAClickOnItCloses) {
    frame();
    click("about_button");
    ASSERT_TRUE(app_.about_open);
    frame();
    // The backdrop is drawn over the panels, the About window over it.
    const auto order = [](const char* name) {
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        const auto& windows = ImGui::GetCurrentContext()->Windows;
        return window == nullptr ? -1 : windows.index_from_ptr(std::find(windows.begin(), windows.end(), window));
    };
    EXPECT_GT(order("##about_backdrop"), order("##content"));
    EXPECT_GT(order("##about_backdrop"), order("##top_bar"));
    EXPECT_GT(order("##about_backdrop"), order("##navigation"));
    EXPECT_GT(order("##about_backdrop"), order("##ask_row"));
    EXPECT_GT(order("##about"), order("##about_backdrop"));
    // A click on the page beside the window lands on the backdrop.
    const Rect about = app_.window_state.regions.at("about");
    app_.window_state.regions["beside"] = Rect{about.right + 20, about.top, about.right + 40, about.top + 20};
    click("beside");
    EXPECT_FALSE(app_.about_open);
}

TEST_F(WholeFrame, WhileAScriptRunsTheButtonsRecordTheirRegionsButTakeNoClicks) {
    app_.input_locked = true;
    app_.question = "gain of 5/(s+2)";
    frame();
    for (const char* button : {"about_button", "theme_button", "ask_button"}) {
        ASSERT_TRUE(app_.window_state.regions.contains(button)) << button;
        click(button);
    }
    EXPECT_FALSE(app_.about_open);
    EXPECT_FALSE(app_.dark_theme);
    EXPECT_EQ(app_.question_generation, 0u);
}

#include "kestro/action.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestro {
namespace {

std::string action_text_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

TEST(Action, VariantsKeepTheirFixedOrder) {
    struct Case {
        Action action;
        std::size_t index;
        std::string name;
    };
    const std::vector<Case> cases = {
        {act::Home{}, 0, "Home"},
        {act::Search{""}, 1, "Search"},
        {act::Open{"control_systems", std::nullopt}, 3, "Open"},
        {act::Set{"K", "2", std::nullopt}, 5, "Set"},
        {act::Compute{}, 7, "Compute"},
        {act::Reset{}, 8, "Reset"},
        {act::Tab{TabName::Figures}, 9, "Tab"},
        {act::Reading{ItemRef::words("bode")}, 14, "Reading"},
        {act::Scroll{"answer", ScrollAmount::bottom()}, 20, "Scroll"},
        {act::Resize{1600.0f, 1000.0f}, 21, "Resize"},
        {act::Do{"compute", false}, 28, "Do"},
        {act::Zoom{}, 35, "Zoom"},
        {act::Highlight{"answer", 2.0f}, 36, "Highlight"},
    };
    EXPECT_EQ(kActionVariants, 37u);
    for (const Case& c : cases) {
        EXPECT_EQ(c.action.index(), c.index) << c.name;
    }
}

TEST(Action, IsAPlainValueComparedByEveryField) {
    const Action set = act::Set{"R1", "120 ohm", std::nullopt};
    Action copy = set;
    EXPECT_EQ(copy, set);
    copy.get_if<act::Set>()->unit = "ohm";
    EXPECT_NE(copy, set);
    ASSERT_TRUE(set.is<act::Set>());
    EXPECT_EQ(set.get_if<act::Set>()->value, "120 ohm");
    EXPECT_EQ(set.get_if<act::Find>(), nullptr);

    // Same fields under different variants never compare equal.
    EXPECT_NE(Action(act::Figure{ItemRef::number(2)}), Action(act::Enlarge{ItemRef::number(2)}));
    EXPECT_NE(Action(act::Figure{ItemRef::number(2)}), Action(act::Figure{ItemRef::words("2")}));
    EXPECT_NE(Action(act::Scroll{"inputs", ScrollAmount::top()}),
              Action(act::Scroll{"inputs", ScrollAmount::points(0)}));
    EXPECT_EQ(Action(), Action(act::Home{}));
}

TEST(Action, EmptyTextsAndAbsentFieldsAreValidValues) {
    const Action search = act::Search{};
    EXPECT_TRUE(search.get_if<act::Search>()->text.empty());
    const Action caption = act::Caption{};
    EXPECT_FALSE(caption.get_if<act::Caption>()->seconds.has_value());
    const Action zoom_out = act::Zoom{};
    EXPECT_FALSE(zoom_out.get_if<act::Zoom>()->region.has_value());
}

TEST(Script, StepAndSettingsDefaults) {
    Step step;
    step.action = act::WaitIdle{};
    EXPECT_TRUE(step.wait);
    EXPECT_FALSE(step.hold.has_value());
    const RecordSettings record;
    EXPECT_EQ(record.fps, 30u);
    EXPECT_FLOAT_EQ(record.hold, 1.2f);
    EXPECT_TRUE(record.pointer);
    EXPECT_FALSE(record.frames);
    const NarrationSettings narration;
    EXPECT_EQ(narration.loudness, -16.0f);
    EXPECT_FLOAT_EQ(narration.pad, 0.45f);
    EXPECT_FALSE(narration.command.has_value());
    Script script;
    script.steps.push_back(step);
    script.steps.push_back(Step{act::Do{"set K to 2", true}, 1.5f, false});
    EXPECT_EQ(script.steps[1].action.get_if<act::Do>()->sentence, "set K to 2");
    EXPECT_FALSE(script.record.has_value());
}

TEST(ValueWords, WindowSize) {
    struct Accepted {
        std::string text;
        float width;
        float height;
    };
    const std::vector<Accepted> accepted = {
        {"1600x1000", 1600.0f, 1000.0f},     {"1600 X 1000", 1600.0f, 1000.0f}, {"1600.5x1000", 1600.5f, 1000.0f},
        {" +640x480\u00a0", 640.0f, 480.0f}, {"7680x4320", 7680.0f, 4320.0f},   {"1.6e3x1e3", 1600.0f, 1000.0f},
    };
    for (const Accepted& c : accepted) {
        const auto size = parse_window_size(c.text);
        ASSERT_TRUE(size.ok()) << c.text << ": " << size.error();
        EXPECT_EQ(size.value(), (WindowSize{c.width, c.height})) << c.text;
    }
    struct Refused {
        std::string text;
        std::string message;
    };
    const std::string format = ": write the size as WIDTHxHEIGHT, e.g. 1600x1000";
    const std::string range = ": the window is between 640x480 and 7680x4320";
    const std::vector<Refused> refused = {
        {"639x480", "639x480" + range},
        {"640x479.5", "640x479.5" + range},
        {"7680.5x4320", "7680.5x4320" + range},
        {"800x5000", "800x5000" + range},
        {"-800x600", "-800x600" + range},
        {"infx600", "infx600" + range},
        {"nanx600", "nanx600" + range},
        {"1600*1000", "\"1600*1000\"" + format},
        {" 1600 x ", "\" 1600 x \"" + format},
        {"", "\"\"" + format},
        {"x1000", "\"x1000\"" + format},
        {"1600x1000x2", "\"1600x1000x2\"" + format},
        {"1,600x1000", "\"1,600x1000\"" + format},
        {"+-800x600", "\"+-800x600\"" + format},
        {"0x640x480", "\"0x640x480\"" + format},
    };
    for (const Refused& c : refused) {
        const auto size = parse_window_size(c.text);
        ASSERT_FALSE(size.ok()) << c.text;
        EXPECT_EQ(size.error(), c.message) << c.text;
    }
}

TEST(ValueWords, FloatTextIsTheShortestFixedText) {
    EXPECT_EQ(float_text(1600.0f), "1600");
    EXPECT_EQ(float_text(1.5f), "1.5");
    EXPECT_EQ(float_text(-300.0f), "-300");
    EXPECT_EQ(float_text(0.1f), "0.1");
    EXPECT_EQ(float_text(1e10f), "10000000000");
}

TEST(ValueWords, Seconds) {
    struct Case {
        std::string text;
        std::optional<float> seconds;
    };
    const std::vector<Case> cases = {
        {"3s", 3.0f}, {"1500ms", 1.5f},     {"1.5S", 1.5f}, {"600s", 600.0f}, {"600.5s", {}}, {"0s", 0.0f},
        {"3", {}},    {"3 s", {}},          {"-1s", {}},    {"", {}},         {" 2s ", 2.0f}, {"infs", {}},
        {"nans", {}}, {"600000ms", 600.0f}, {"+2s", 2.0f},  {"s", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_seconds(c.text), c.seconds) << c.text;
}

TEST(ValueWords, Duration) {
    struct Case {
        std::string text;
        std::string result;  // the text, or the message
        std::optional<float> seconds;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"Hello world 2s", "Hello world", 2.0f, true},
        {"Hello world", "Hello world", {}, true},
        {"2s", "2s", {}, true},
        {"\"a b\" 2s", "a b", 2.0f, true},
        {"\"a b\"", "a b", {}, true},
        {"\"\"", "", {}, true},
        {"", "", {}, true},
        {"Hello\u3000world 2s", "Hello\u3000world", 2.0f, true},
        {"\"a b", "the text has no closing quote", {}, false},
        {"\"a\" soon", "\"soon\": write the time as 3s or 1500ms", {}, false},
        {"\"a\"  3 s ", "\"3 s\": write the time as 3s or 1500ms", {}, false},
    };
    for (const Case& c : cases) {
        const auto d = parse_duration(c.text);
        ASSERT_EQ(d.ok(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d.value(), (Duration{c.result, c.seconds})) << c.text;
        } else {
            EXPECT_EQ(d.error(), c.result) << c.text;
        }
    }
}

TEST(ValueWords, FramesAndWaits) {
    for (const char* text : {"30", "30fps", "30 fps", "+30", " 30fpsfps "}) {
        const auto fps = parse_fps(text);
        ASSERT_TRUE(fps.ok()) << text;
        EXPECT_EQ(fps.value(), 30u) << text;
    }
    for (const char* text : {"0", "121", "30FPS", "29.97", "", "fps", "-30", "99999999999999999999999"}) {
        const auto fps = parse_fps(text);
        ASSERT_FALSE(fps.ok()) << text;
        EXPECT_EQ(fps.error(), "\"" + std::string(text) + "\": frames a second, 1 to 120");
    }
    struct Wait {
        std::string text;
        std::uint64_t ms;
    };
    const std::vector<Wait> waits = {{"500", 500},   {"500ms", 500}, {"2s", 2000},           {"2 s", 2000},
                                     {"0.0004s", 0}, {"0.0005s", 1}, {"600s", 600000},       {"0", 0},
                                     {"1.5", 2},     {"2.5", 3},     {" 600000 MS ", 600000}};
    for (const Wait& w : waits) {
        const auto ms = parse_wait(w.text);
        ASSERT_TRUE(ms.ok()) << w.text;
        EXPECT_EQ(ms.value(), w.ms) << w.text;
    }
    for (const char* text : {"601s", "10m", "-1", "", "nan", "inf", "600001", "idle"}) {
        const auto ms = parse_wait(text);
        ASSERT_FALSE(ms.ok()) << text;
        EXPECT_EQ(ms.error(),
                  "\"" + std::string(text) + "\": wait idle, or a time such as 500, 500ms or 2s (at most 10 minutes)");
    }
}

TEST(ValueWords, TabThemeAndNavigationWords) {
    EXPECT_EQ(parse_tab_name("What this means").value(), TabName::Explanation);
    EXPECT_EQ(parse_tab_name(" Inputs ").value(), TabName::Inputs);
    EXPECT_EQ(parse_tab_name("figure").value(), TabName::Figures);
    EXPECT_EQ(parse_tab_name("details").value(), TabName::Explanation);
    EXPECT_EQ(parse_tab_name("").error(), "\"\": use inputs, figures or explanation");
    EXPECT_EQ(parse_tab_name(" Answer ").error(), "\"answer\": use inputs, figures or explanation");

    EXPECT_EQ(parse_theme_change("").value(), ThemeChange::Toggle);
    EXPECT_EQ(parse_theme_change("Dark").value(), ThemeChange::Dark);
    EXPECT_EQ(parse_theme_change("light").value(), ThemeChange::Light);
    EXPECT_EQ(parse_theme_change("Blue").error(), "\"blue\": use dark, light or toggle");

    EXPECT_EQ(parse_nav_change("").value(), NavChange::Toggle);
    EXPECT_EQ(parse_nav_change("ON").value(), NavChange::Show);
    EXPECT_EQ(parse_nav_change("false").value(), NavChange::Hide);
    EXPECT_EQ(parse_nav_change("close").value(), NavChange::Hide);
    EXPECT_EQ(parse_nav_change("Maybe").error(), "\"maybe\": use show, hide or toggle");
}

TEST(ValueWords, ScrollRegionsAndAmounts) {
    EXPECT_EQ(parse_scroll_region("Answer").value().text, "answer");
    EXPECT_EQ(parse_scroll_region(" home ").value().text, "home");
    EXPECT_EQ(parse_scroll_region("figures").error(),
              "\"figures\" does not scroll: use one of navigation, home, model, answer, inputs, explanation");

    EXPECT_EQ(parse_scroll_amount("down").value(), ScrollAmount::points(300.0f));
    EXPECT_EQ(parse_scroll_amount("UP").value(), ScrollAmount::points(-300.0f));
    EXPECT_EQ(parse_scroll_amount("-120").value(), ScrollAmount::points(-120.0f));
    EXPECT_EQ(parse_scroll_amount("+2.5").value(), ScrollAmount::points(2.5f));
    EXPECT_EQ(parse_scroll_amount("end").value(), ScrollAmount::bottom());
    EXPECT_EQ(parse_scroll_amount("Top").value(), ScrollAmount::top());
    for (const char* text : {"inf", "nan", "1e39", "", "Sideways"}) {
        EXPECT_EQ(parse_scroll_amount(text).error(),
                  "\"" + action_text_lower(text) + "\": give points (positive scrolls down), top or bottom")
            << text;
    }

    EXPECT_EQ(required_text("  a question ", "a question").value().text, "a question");
    EXPECT_EQ(required_text(" \t ", "a question").error(), "give a question");
}

}  // namespace
}  // namespace kestro

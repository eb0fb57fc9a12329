#include "kestro/action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestro {
namespace {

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

}  // namespace
}  // namespace kestro

/*
 * Pins down how actions are written, read and compared, with tables of inputs beside the exact
 * value or message expected. The tests go from the plain value types to the word parsers for
 * sizes, times and names, then to whole text lines, JSON step objects and script files. read_line
 * and refusal drive the line form, and step_of and step_refusal drive the object form, so a table
 * row needs only its text and its result. Messages are compared word for word, apart from the JSON
 * parser's own wording, so changing a message means changing its rows here.
 */
#include "kestro/action.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestro {
namespace {

// Changes ASCII letters only. It builds the expected scroll messages, where "Sideways" is quoted
// back as "sideways".
std::string action_text_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Pins the position of a sample of variants. A variant inserted in the middle shifts those after
// it and fails the rows that follow, while one added at the end changes only the count.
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
    // Positions count from 0, so the last of the 37 variants, Highlight, sits at 36.
    EXPECT_EQ(kActionVariants, 37u);
    for (const Case& c : cases) {
        EXPECT_EQ(c.action.index(), c.index) << c.name;
    }
}

// Equality looks at the variant first and then at its fields. Changing the copy must leave the
// original as it was, which the checks on set after the change rely on.
TEST(Action, IsAPlainValueComparedByEveryField) {
    const Action set = act::Set{"R1", "120 ohm", std::nullopt};
    Action copy = set;
    EXPECT_EQ(copy, set);
    // An absent unit and the unit "ohm" are different values, even though input and value still
    // agree.
    copy.get_if<act::Set>()->unit = "ohm";
    EXPECT_NE(copy, set);
    ASSERT_TRUE(set.is<act::Set>());
    EXPECT_EQ(set.get_if<act::Set>()->value, "120 ohm");
    // Asking for a variant that the action does not hold gives a null pointer, so callers can test
    // and read in one step.
    EXPECT_EQ(set.get_if<act::Find>(), nullptr);

    // Same fields under different variants never compare equal.
    EXPECT_NE(Action(act::Figure{ItemRef::number(2)}), Action(act::Enlarge{ItemRef::number(2)}));
    // The number 2 and the word "2" are different references: one counts figures, the other is
    // matched as text.
    EXPECT_NE(Action(act::Figure{ItemRef::number(2)}), Action(act::Figure{ItemRef::words("2")}));
    // Scrolling to the top is a kind of its own and is not equal to scrolling by 0 points.
    EXPECT_NE(Action(act::Scroll{"inputs", ScrollAmount::top()}),
              Action(act::Scroll{"inputs", ScrollAmount::points(0)}));
    // A default action is Home. That is also what read_line returns after a failed parse, so its
    // own check has to report the failure.
    EXPECT_EQ(Action(), Action(act::Home{}));
}

// An empty text and an absent field are different states. The text of a default search is present
// and empty, while the seconds of a caption and the region of a zoom are absent.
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
    // The braces fill action, hold and wait in that order, so this step holds for 1.5 seconds and
    // does not wait.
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
    // The separator may be x or X with spaces around it, and outer white space is trimmed,
    // including a no-break space. A plus sign, decimals and exponents are accepted, so "1.6e3x1e3"
    // gives 1600 by 1000. Both limits, 640x480 and 7680x4320, are themselves allowed.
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
    // Which message appears depends on how far the reading got. Two readable numbers outside the
    // limits give the range message with the text unquoted, and that includes -800, inf and nan. A
    // text that does not give exactly two numbers, such as "1600x1000x2", "1,600x1000" or
    // "+-800x600", gives the format message with the text in quotes, its spaces kept.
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
        // Passing the range check takes both sides: 639x480 fails on the width alone and 640x479.5
        // on the height alone, by half a point.
        const auto size = parse_window_size(c.text);
        ASSERT_FALSE(size.ok()) << c.text;
        EXPECT_EQ(size.error(), c.message) << c.text;
    }
}

// The text is the shortest that still names the same float, so 0.1f gives "0.1" and not a longer
// expansion of its binary value. Large values are written out in full: 1e10 has no exponent.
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
    // A time needs its unit, s or ms in either case, directly after the number, so "3" and "3 s"
    // are refused. The range is 0 to 600 seconds with both ends allowed: "600000ms" is 600 and
    // passes, "600.5s" does not. Refusals give an absent value and no message.
    const std::vector<Case> cases = {
        {"3s", 3.0f}, {"1500ms", 1.5f},     {"1.5S", 1.5f}, {"600s", 600.0f}, {"600.5s", {}}, {"0s", 0.0f},
        {"3", {}},    {"3 s", {}},          {"-1s", {}},    {"", {}},         {" 2s ", 2.0f}, {"infs", {}},
        {"nans", {}}, {"600000ms", 600.0f}, {"+2s", 2.0f},  {"s", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_seconds(c.text), c.seconds) << c.text;
}

TEST(ValueWords, Duration) {
    // One field serves both outcomes: result holds the remaining text when ok is true and the
    // message when it is false.
    struct Case {
        std::string text;
        std::string result;  // the text, or the message
        std::optional<float> seconds;
        bool ok;
    };
    // A time at the end is split off only if text stands before it, so "2s" alone is a text and
    // not a duration. Quotes end the text explicitly, and whatever follows them must then be a
    // time, which is why "\"a\" soon" is refused while an unquoted "Hello world" is simply text.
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
        // Has to be fatal: the lines below read the value or the error, and only the expected one
        // is there to be read.
        ASSERT_EQ(d.ok(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d.value(), (Duration{c.result, c.seconds})) << c.text;
        } else {
            EXPECT_EQ(d.error(), c.result) << c.text;
        }
    }
}

TEST(ValueWords, FramesAndWaits) {
    // The fps ending is optional, may follow a space and may even be repeated, as in " 30fpsfps ".
    for (const char* text : {"30", "30fps", "30 fps", "+30", " 30fpsfps "}) {
        const auto fps = parse_fps(text);
        ASSERT_TRUE(fps.ok()) << text;
        EXPECT_EQ(fps.value(), 30u) << text;
    }
    // The range is 1 to 120, so 0 and 121 fall just outside it. The ending is matched in lower
    // case only, which refuses "30FPS", and a fraction or a number too large for an integer type
    // gets the same message.
    for (const char* text : {"0", "121", "30FPS", "29.97", "", "fps", "-30", "99999999999999999999999"}) {
        const auto fps = parse_fps(text);
        ASSERT_FALSE(fps.ok()) << text;
        EXPECT_EQ(fps.error(), "\"" + std::string(text) + "\": frames a second, 1 to 120");
    }
    struct Wait {
        std::string text;
        std::uint64_t ms;
    };
    // A bare number is milliseconds, and s multiplies by 1000. The result is rounded to whole
    // milliseconds with halves going up: "0.0004s" is 0.4 and gives 0, "0.0005s" is 0.5 and gives
    // 1, and "2.5" gives 3, where rounding to even would give 2.
    const std::vector<Wait> waits = {{"500", 500},   {"500ms", 500}, {"2s", 2000},           {"2 s", 2000},
                                     {"0.0004s", 0}, {"0.0005s", 1}, {"600s", 600000},       {"0", 0},
                                     {"1.5", 2},     {"2.5", 3},     {" 600000 MS ", 600000}};
    for (const Wait& w : waits) {
        const auto ms = parse_wait(w.text);
        ASSERT_TRUE(ms.ok()) << w.text;
        EXPECT_EQ(ms.value(), w.ms) << w.text;
    }
    // "601s" is 601000 ms and "600001" is one over the limit of 600000. "10m" is refused because
    // minutes are not a known unit. "idle" is refused too, since this function reads times only;
    // the line form handles that word.
    for (const char* text : {"601s", "10m", "-1", "", "nan", "inf", "600001", "idle"}) {
        const auto ms = parse_wait(text);
        ASSERT_FALSE(ms.ok()) << text;
        EXPECT_EQ(ms.error(),
                  "\"" + std::string(text) + "\": wait idle, or a time such as 500, 500ms or 2s (at most 10 minutes)");
    }
}

// These words are matched in any case. Messages quote the word lowercased, and for " Answer " also
// trimmed.
TEST(ValueWords, TabThemeAndNavigationWords) {
    EXPECT_EQ(parse_tab_name("What this means").value(), TabName::Explanation);
    EXPECT_EQ(parse_tab_name(" Inputs ").value(), TabName::Inputs);
    EXPECT_EQ(parse_tab_name("figure").value(), TabName::Figures);
    EXPECT_EQ(parse_tab_name("details").value(), TabName::Explanation);
    EXPECT_EQ(parse_tab_name("").error(), "\"\": use inputs, figures or explanation");
    EXPECT_EQ(parse_tab_name(" Answer ").error(), "\"answer\": use inputs, figures or explanation");

    // An empty word means toggle for the theme and for the navigation, whereas an empty tab name
    // is refused above, because there is no tab to choose by default.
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
    // The region comes back trimmed and in lower case, and later comparisons can rely on that
    // form.
    EXPECT_EQ(parse_scroll_region("Answer").value().text, "answer");
    EXPECT_EQ(parse_scroll_region(" home ").value().text, "home");
    EXPECT_EQ(parse_scroll_region("figures").error(),
              "\"figures\" does not scroll: use one of navigation, home, model, answer, inputs, explanation");

    // Positive points scroll down, so "down" is 300 and "up" is -300. "top" and "bottom", or
    // "end", are kinds of their own and not large numbers of points.
    EXPECT_EQ(parse_scroll_amount("down").value(), ScrollAmount::points(300.0f));
    EXPECT_EQ(parse_scroll_amount("UP").value(), ScrollAmount::points(-300.0f));
    EXPECT_EQ(parse_scroll_amount("-120").value(), ScrollAmount::points(-120.0f));
    EXPECT_EQ(parse_scroll_amount("+2.5").value(), ScrollAmount::points(2.5f));
    EXPECT_EQ(parse_scroll_amount("end").value(), ScrollAmount::bottom());
    EXPECT_EQ(parse_scroll_amount("Top").value(), ScrollAmount::top());
    // 1e39 is finite as a double but lies above the largest float, about 3.4e38, so it is refused
    // together with inf and nan.
    for (const char* text : {"inf", "nan", "1e39", "", "Sideways"}) {
        EXPECT_EQ(parse_scroll_amount(text).error(),
                  "\"" + action_text_lower(text) + "\": give points (positive scrolls down), top or bottom")
            << text;
    }

    // The second argument names what is missing and becomes part of the message, as in "give a
    // question". The text itself comes back trimmed.
    EXPECT_EQ(required_text("  a question ", "a question").value().text, "a question");
    EXPECT_EQ(required_text(" \t ", "a question").error(), "give a question");
}

// Uses EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. On
// failure it reports the line and goes on with a default action, so the remaining rows still run.
Action read_line(const std::string& line) {
    auto action = parse_text_action(line);
    EXPECT_TRUE(action.ok()) << line << ": " << (action.ok() ? "" : action.error());
    return action.ok() ? action.value() : Action();
}

// The mirror of read_line: a line that is accepted by mistake is reported, and the empty string
// returned then fails the message comparison as well.
std::string refusal(const std::string& line) {
    auto action = parse_text_action(line);
    EXPECT_FALSE(action.ok()) << line;
    return action.ok() ? std::string() : action.error();
}

TEST(TextLines, SplitFirstWord) {
    using Split = std::pair<std::string, std::string>;
    // The word ends at white space, Unicode spaces included, and the rest is returned without its
    // leading spaces. Quotes may hold spaces, and no space is needed after the closing one, so
    // "\"Load resistance\"5 ohm" splits right after the quote. A quote that is never closed is an
    // ordinary character and stays in the word.
    EXPECT_EQ(split_first_word("  set K 2"), (Split{"set", "K 2"}));
    EXPECT_EQ(split_first_word("\"Load resistance\"5 ohm"), (Split{"Load resistance", "5 ohm"}));
    EXPECT_EQ(split_first_word("\"\" x"), (Split{"", "x"}));
    EXPECT_EQ(split_first_word("\"open quote only"), (Split{"\"open", "quote only"}));
    EXPECT_EQ(split_first_word("word"), (Split{"word", ""}));
    EXPECT_EQ(split_first_word(" \u00a0 "), (Split{"", ""}));
    EXPECT_EQ(split_first_word("a\u2003\u2003b"), (Split{"a", "b"}));
}

// Covers the verbs with their aliases, such as exit for quit and say for narrate. Verbs and fixed
// words are matched in any case, while free text keeps the case it was typed in.
TEST(TextLines, ReadsEachVerb) {
    struct Case {
        std::string line;
        Action action;
    };
    // Some splits are easy to break. "open a/b/c" divides at the first slash, leaving "b/c" as the
    // capability. "set" drops a single equals sign, so "==2" leaves "=2". "screenshot" ends the
    // file name at the first space unless it is quoted. "caption 3s" has the text "3s" and no
    // time. A title without a chapter of its own takes its text as the chapter. Extra words are
    // ignored after "home" and "record stop".
    const std::vector<Case> cases = {
        {"HOME", act::Home{}},
        {"Home now", act::Home{}},
        {"search ABC", act::Search{"ABC"}},
        {"search", act::Search{""}},
        {"choose +3", act::Choose{3}},
        {"open control_systems/ctrl_dc_gain", act::Open{"control_systems", "ctrl_dc_gain"}},
        {"open control_systems/", act::Open{"control_systems", std::nullopt}},
        {"open a/b/c", act::Open{"a", "b/c"}},
        {"open Control Systems", act::Open{"Control Systems", std::nullopt}},
        {"ask  What is the gain? ", act::Ask{"What is the gain?"}},
        {"set R1 = 120 ohm", act::Set{"R1", "120 ohm", std::nullopt}},
        {"set \"Load resistance\" 5", act::Set{"Load resistance", "5", std::nullopt}},
        {"set K ==2", act::Set{"K", "=2", std::nullopt}},
        {"find t", act::Find{"t"}},
        {"tab What this means", act::Tab{TabName::Explanation}},
        {"figure 2", act::Figure{ItemRef::number(2)}},
        {"enlarge Bode plot", act::Enlarge{ItemRef::words("Bode plot")}},
        {"reading 007", act::Reading{ItemRef::number(7)}},
        {"next", act::NextFigure{}},
        {"prev Figure", act::PreviousFigure{}},
        {"close", act::Close{}},
        {"close banner", act::CloseReading{}},
        {"close question", act::CloseReading{}},
        {"theme", act::Theme{ThemeChange::Toggle}},
        {"navigation off", act::Nav{NavChange::Hide}},
        {"toggle Nav", act::Nav{NavChange::Toggle}},
        {"toggle theme", act::Theme{ThemeChange::Toggle}},
        {"scroll Answer down", act::Scroll{"answer", ScrollAmount::points(300.0f)}},
        {"scroll inputs -120", act::Scroll{"inputs", ScrollAmount::points(-120.0f)}},
        {"resize 1600 x 1000", act::Resize{1600.0f, 1000.0f}},
        {"wait", act::WaitIdle{}},
        {"wait IDLE", act::WaitIdle{}},
        {"wait 2 s", act::Wait{2000}},
        {"screenshot out.png", act::Screenshot{"out.png", std::nullopt}},
        {"screenshot \"my shot.png\" 0, 0, 10, 10", act::Screenshot{"my shot.png", "0, 0, 10, 10"}},
        {"copy", act::CopyAnswer{}},
        {"state", act::State{std::nullopt}},
        {"state s.json", act::State{"s.json"}},
        {"exit", act::Quit{}},
        {"intent set K to 2", act::Do{"set K to 2", true}},
        {"plan compute", act::Do{"compute", false}},
        {"record start \"my video.mp4\" 30", act::RecordStart{"my video.mp4", 30u}},
        {"record START v.mp4", act::RecordStart{"v.mp4", std::nullopt}},
        {"record stop now", act::RecordStop{}},
        {"record end", act::RecordStop{}},
        {"caption 3s", act::Caption{"3s", std::nullopt}},
        {"caption Hello 3s", act::Caption{"Hello", 3.0f}},
        {"caption", act::Caption{"", std::nullopt}},
        {"title Intro | Part one 4s", act::Title{"Intro", "Part one", std::nullopt, "Intro", 4.0f}},
        {"title Intro", act::Title{"Intro", "", std::nullopt, "Intro", std::nullopt}},
        {"say Hello there", act::Narrate{"Hello there", std::nullopt, false}},
        {"chapter Setup", act::Chapter{"Setup"}},
        {"zoom Window", act::Zoom{std::nullopt, std::nullopt}},
        {"zoom RESET 2s", act::Zoom{std::nullopt, 2.0f}},
        {"zoom inputs", act::Zoom{"inputs", std::nullopt}},
        {"highlight 10, 20, 300, 200 1.5s", act::Highlight{"10,20,300,200", 1.5f}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_line(c.line), c.action) << c.line;
}

// Each line fails at a different point, and the message tells the user what was expected there.
// Messages from the word parsers pass through unchanged, so "theme Blue" gives the same text as
// parse_theme_change does.
TEST(TextLines, UsageMessages) {
    const std::string unknown = " (docs/DESKTOP_AUTOMATION.md lists them)";
    struct Case {
        std::string line;
        std::string message;
    };
    // An unknown action is quoted with its outer spaces trimmed and its inner ones kept, as "jump
    // high" shows. "next figures" and "copy it" are unknown because their second word must match.
    // "set R1=120" fails for want of a space: the whole text is taken as the input and no value is
    // left. A record file is checked for being blank and for naming a folder, so "/", "out/" and
    // ".." are refused before a recording could start.
    const std::vector<Case> cases = {
        {"", "empty action"},
        {"   \t ", "empty action"},
        {"\"\" x", "empty action"},
        {" jump  high ", "unknown action \"jump  high\"" + unknown},
        {"next figures", "unknown action \"next figures\"" + unknown},
        {"copy it", "unknown action \"copy it\"" + unknown},
        {"choose 0", "choose <n>: the number of a search result, from 1"},
        {"choose two", "choose <n>: the number of a search result, from 1"},
        {"open", "give a model, or model/capability"},
        {"ask  ", "give a question"},
        {"set R1=120", "set <input> <value> [unit]"},
        {"set R1 =", "set <input> <value> [unit]"},
        {"find", "give the symbol to find"},
        {"tab", "\"\": use inputs, figures or explanation"},
        {"figure", "give a number (from 1) or words of a title"},
        {"reading 000", "numbers count from 1"},
        {"close all", "close \"all\": use close, or close reading"},
        {"theme Blue", "\"blue\": use dark, light or toggle"},
        {"toggle Lights", "toggle \"lights\": use toggle nav or toggle theme"},
        {"scroll figures down",
         "\"figures\" does not scroll: use one of navigation, home, model, answer, inputs, explanation"},
        {"scroll answer", "\"\": give points (positive scrolls down), top or bottom"},
        {"resize 639x480", "639x480: the window is between 640x480 and 7680x4320"},
        {"wait 10m", "\"10m\": wait idle, or a time such as 500, 500ms or 2s (at most 10 minutes)"},
        {"screenshot", "screenshot <file.png> [region]"},
        {"do", "give a sentence"},
        {"plan  ", "give a sentence"},
        {"record", "record start <file.mp4> [fps], or record stop"},
        {"record start", "record start <file.mp4> [fps]"},
        {"record start v.mp4 500", "\"500\": frames a second, 1 to 120"},
        {"record start \"\"", "record start needs a file name, as in demo.mp4"},
        {"record start \"  \" 30", "record start needs a file name, as in demo.mp4"},
        {"record start /", "record start needs a file name, not the folder /"},
        {"record start out/ 30", "record start needs a file name, not the folder out/"},
        {"record start ..", "record start needs a file name, not the folder .."},
        {"caption \"Hello\" 3x", "\"3x\": write the time as 3s or 1500ms"},
        {"caption \"Hello", "the text has no closing quote"},
        {"title | under 3s", "title <text> [| <line under it>] [seconds, e.g. 3s]"},
        {"title", "title <text> [| <line under it>] [seconds, e.g. 3s]"},
        {"narrate", "give the text to narrate"},
        {"chapter", "give the chapter's title"},
        {"zoom", "zoom <region> [seconds], or zoom out [seconds]"},
        {"highlight", "highlight <region> [seconds]"},
        {"highlight \"\" 2s", "highlight <region> [seconds]"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.line), c.message) << c.line;
}

// Writes each action as a line, compares the line and reads it back. Where the line form cannot
// carry a field, the row states what comes back instead.
TEST(TextLines, EveryVariantRoundTripsExceptTheLossesOfTheLineForm) {
    struct Case {
        Action action;
        std::string line;
        // Set only for rows that lose something on the way, so a new loss in another row fails the
        // test.
        std::optional<Action> read_back;  // absent: the same action
    };
    // The losses come from the syntax. A separate unit joins the value, so unit "m" returns as
    // part of "2 m". An unquoted input or file name ends at its first space. A title's narration
    // and chapter, and the caption and block flag of a narration, are not written at all. The zoom
    // region "Out" reads back as zooming out, and spaces inside a region's numbers are removed.
    // The sum 0.1f + 700.0f is written as 700.1 and still reads back to the same float.
    const std::vector<Case> cases = {
        {act::Home{}, "home", {}},
        {act::Search{"gain margin"}, "search gain margin", {}},
        {act::Search{""}, "search", {}},
        {act::Choose{12}, "choose 12", {}},
        {act::Open{"control_systems", std::nullopt}, "open control_systems", {}},
        {act::Open{"control_systems", "ctrl_dc_gain"}, "open control_systems/ctrl_dc_gain", {}},
        {act::Ask{"What is the DC gain of 1/(s+2)?"}, "ask What is the DC gain of 1/(s+2)?", {}},
        {act::Set{"K", "2", std::nullopt}, "set K 2", {}},
        {act::Set{"R1", "120 ohm", std::nullopt}, "set R1 120 ohm", {}},
        {act::Set{"K", "2", "m"}, "set K 2 m", Action(act::Set{"K", "2 m", std::nullopt})},
        {act::Set{"Load resistance", "5", std::nullopt}, "set Load resistance 5",
         Action(act::Set{"Load", "resistance 5", std::nullopt})},
        {act::Find{"zeta"}, "find zeta", {}},
        {act::Compute{}, "compute", {}},
        {act::Reset{}, "reset", {}},
        {act::Tab{TabName::Inputs}, "tab inputs", {}},
        {act::Tab{TabName::Figures}, "tab figures", {}},
        {act::Tab{TabName::Explanation}, "tab explanation", {}},
        {act::Figure{ItemRef::number(2)}, "figure 2", {}},
        {act::Figure{ItemRef::words("Step response")}, "figure Step response", {}},
        {act::Enlarge{ItemRef::number(1)}, "enlarge 1", {}},
        {act::NextFigure{}, "next figure", {}},
        {act::PreviousFigure{}, "previous figure", {}},
        {act::Reading{ItemRef::words("lead design")}, "reading lead design", {}},
        {act::CloseReading{}, "close reading", {}},
        {act::Close{}, "close", {}},
        {act::About{}, "about", {}},
        {act::Theme{ThemeChange::Light}, "theme light", {}},
        {act::Theme{ThemeChange::Dark}, "theme dark", {}},
        {act::Theme{ThemeChange::Toggle}, "theme toggle", {}},
        {act::Nav{NavChange::Hide}, "nav hide", {}},
        {act::Nav{NavChange::Show}, "nav show", {}},
        {act::Nav{NavChange::Toggle}, "nav toggle", {}},
        {act::Scroll{"answer", ScrollAmount::points(-300.0f)}, "scroll answer -300", {}},
        {act::Scroll{"inputs", ScrollAmount::points(12.25f)}, "scroll inputs 12.25", {}},
        {act::Scroll{"home", ScrollAmount::top()}, "scroll home top", {}},
        {act::Scroll{"model", ScrollAmount::bottom()}, "scroll model bottom", {}},
        {act::Resize{1600.0f, 1000.5f}, "resize 1600x1000.5", {}},
        {act::Resize{0.1f + 700.0f, 480.0f}, "resize 700.1x480", {}},
        {act::Wait{1500}, "wait 1500", {}},
        {act::WaitIdle{}, "wait idle", {}},
        {act::Screenshot{"shot.png", std::nullopt}, "screenshot shot.png", {}},
        {act::Screenshot{"shot.png", "answer"}, "screenshot shot.png answer", {}},
        {act::Screenshot{"my shot.png", std::nullopt}, "screenshot my shot.png",
         Action(act::Screenshot{"my", "shot.png"})},
        {act::CopyAnswer{}, "copy answer", {}},
        {act::State{std::nullopt}, "state", {}},
        {act::State{"state.json"}, "state state.json", {}},
        {act::Quit{}, "quit", {}},
        {act::Do{"set K to 2", true}, "do set K to 2", {}},
        {act::Do{"compute", false}, "plan compute", {}},
        {act::RecordStart{"demo.mp4", std::nullopt}, "record start demo.mp4", {}},
        {act::RecordStart{"my video.mp4", 30u}, "record start \"my video.mp4\" 30", {}},
        {act::RecordStop{}, "record stop", {}},
        {act::Caption{"Step 1", 3.0f}, "caption \"Step 1\" 3s", {}},
        {act::Caption{"", std::nullopt}, "caption \"\"", {}},
        {act::Title{"Intro", "Part one", std::nullopt, "Intro", 4.0f}, "title \"Intro | Part one\" 4s", {}},
        {act::Title{"Intro", "", std::nullopt, "Intro", std::nullopt}, "title \"Intro\"", {}},
        {act::Title{"Intro", "", "Welcome", "Start", 1.5f}, "title \"Intro\" 1.5s",
         Action(act::Title{"Intro", "", std::nullopt, "Intro", 1.5f})},
        {act::Narrate{"Hello there", std::nullopt, false}, "narrate Hello there", {}},
        {act::Narrate{"Hello", "Hi", true}, "narrate Hello", Action(act::Narrate{"Hello", std::nullopt, false})},
        {act::Chapter{"Setup"}, "chapter Setup", {}},
        {act::Zoom{std::nullopt, std::nullopt}, "zoom out", {}},
        {act::Zoom{std::nullopt, 0.5f}, "zoom out 0.5s", {}},
        {act::Zoom{"answer", 2.0f}, "zoom answer 2s", {}},
        {act::Zoom{"Out", std::nullopt}, "zoom Out", Action(act::Zoom{std::nullopt, std::nullopt})},
        {act::Zoom{"10, 20, 30, 40", std::nullopt}, "zoom 10, 20, 30, 40",
         Action(act::Zoom{"10,20,30,40", std::nullopt})},
        {act::Highlight{"input:K", std::nullopt}, "highlight input:K", {}},
        {act::Highlight{"0,0,100,50", 600.0f}, "highlight 0,0,100,50 600s", {}},
    };
    // Marks the variants that the table covers. The loop after it demands every position, so a new
    // variant fails the test until it has a row of its own.
    std::vector<bool> seen(kActionVariants, false);
    for (const Case& c : cases) {
        seen[c.action.index()] = true;
        EXPECT_EQ(action_to_text(c.action), c.line);
        // When no other result is given, the row expects its own action back.
        EXPECT_EQ(read_line(c.line), c.read_back.value_or(c.action)) << c.line;
    }
    for (std::size_t i = 0; i < kActionVariants; ++i) EXPECT_TRUE(seen[i]) << "variant " << i;
    // A text with double quotes is written with them unchanged and does not
    // read back.
    EXPECT_EQ(action_to_text(act::Caption{"say \"hi\"", std::nullopt}), "caption \"say \"hi\"\"");
    // The quote before "hi" closes the text, so what follows it is taken for a time and refused.
    EXPECT_EQ(refusal("caption \"say \"hi\"\""), "\"hi\"\"\": write the time as 3s or 1500ms");
    // plan_texts writes each action as action_to_text does and keeps the order; an empty plan
    // gives an empty list.
    EXPECT_EQ(plan_texts({act::Home{}, act::Compute{}}), (std::vector<std::string>{"home", "compute"}));
    EXPECT_TRUE(plan_texts({}).empty());
}

TEST(ItemRefs, FromTextAndFromStepObjects) {
    // Digits with an optional plus sign make a number, and other text is kept as words, including
    // "-3", "2.5" and "3rd". A run of digits too long for the number type, such as twenty nines,
    // becomes words as well. Zero is refused in whatever length it is written, because numbers
    // count from 1.
    EXPECT_EQ(parse_item_ref(" 3 ").value(), ItemRef::number(3));
    EXPECT_EQ(parse_item_ref("+3").value(), ItemRef::number(3));
    EXPECT_EQ(parse_item_ref("-3").value(), ItemRef::words("-3"));
    EXPECT_EQ(parse_item_ref("+").value(), ItemRef::words("+"));
    EXPECT_EQ(parse_item_ref("2.5").value(), ItemRef::words("2.5"));
    EXPECT_EQ(parse_item_ref("3rd").value(), ItemRef::words("3rd"));
    EXPECT_EQ(parse_item_ref("99999999999999999999").value(), ItemRef::words("99999999999999999999"));
    EXPECT_EQ(parse_item_ref("0").error(), "numbers count from 1");
    EXPECT_EQ(parse_item_ref("000").error(), "numbers count from 1");
    EXPECT_EQ(parse_item_ref(" ").error(), "give a number (from 1) or words of a title");

    struct Case {
        std::string json;
        std::optional<ItemRef> ref;
        std::string message;
    };
    // "index" and "number" must be written as plain whole numbers, so 2.0 and 1e2 are refused
    // although their values are whole, and so is the string "2". They win over a title in the same
    // object. A title goes through the text rules: the number 3 there becomes item 3, and true
    // becomes the word "true". A null title is passed over for the next name, while a list does
    // not count as a title.
    const std::vector<Case> cases = {
        {R"({"index": 2})", ItemRef::number(2), ""},
        {R"({"number": 5, "title": "Bode"})", ItemRef::number(5), ""},
        {R"({"index": 2.0})", {}, "\"index\" is a whole number from 1"},
        {R"({"index": 0})", {}, "\"index\" is a whole number from 1"},
        {R"({"index": -1})", {}, "\"index\" is a whole number from 1"},
        {R"({"index": 1e2})", {}, "\"index\" is a whole number from 1"},
        {R"({"index": 99999999999999999999})", {}, "\"index\" is a whole number from 1"},
        {R"({"number": "2"})", {}, "\"number\" is a whole number from 1"},
        {R"({"title": 3})", ItemRef::number(3), ""},
        {R"({"title": null, "name": "Step response"})", ItemRef::words("Step response"), ""},
        {R"({"text": true})", ItemRef::words("true"), ""},
        {R"({"title": " "})", {}, "give a number (from 1) or words of a title"},
        {R"({"title": [1]})", {}, "give \"index\" (from 1) or \"title\""},
        {R"({})", {}, "give \"index\" (from 1) or \"title\""},
    };
    for (const Case& c : cases) {
        const auto ref = item_ref_from_json(kz::json::parse(c.json).value());
        // A row without a reference expects a refusal, and its message is checked instead.
        if (c.ref) {
            ASSERT_TRUE(ref.ok()) << c.json << ": " << ref.error();
            EXPECT_EQ(ref.value(), *c.ref) << c.json;
        } else {
            ASSERT_FALSE(ref.ok()) << c.json;
            EXPECT_EQ(ref.error(), c.message) << c.json;
        }
    }
}

// Parses one JSON step, reporting bad JSON and a refused step separately. After a refusal it
// returns a default step, so the comparison in the calling test still has something to read.
Step step_of(const std::string& json) {
    const auto parsed = kz::json::parse(json);
    EXPECT_TRUE(parsed.ok()) << json;
    auto step = parse_step(parsed.value());
    EXPECT_TRUE(step.ok()) << json << ": " << (step.ok() ? "" : step.error());
    return step.ok() ? step.value() : Step{};
}

// Expects valid JSON that is refused as a step. It takes the parsed value without checking it
// first, so the rows must hold well-formed JSON.
std::string step_refusal(const std::string& json) {
    auto step = parse_step(kz::json::parse(json).value());
    EXPECT_FALSE(step.ok()) << json;
    return step.ok() ? std::string() : step.error();
}

TEST(ScriptSteps, FirstText) {
    // Holds one member of each kind the lookup has to tell apart: null, list, number, string and
    // boolean.
    const auto object = kz::json::parse(R"({"a": null, "b": [1], "c": 120, "d": "x", "e": false, "n": -1.50})").value();
    // The names are tried in the order given. The null and the list are passed over, and the
    // number is returned as text.
    EXPECT_EQ(first_text(object, {"a", "b", "c"}), "120");
    // The number keeps the digits it was written with, trailing zero included.
    EXPECT_EQ(first_text(object, {"n"}), "-1.50");
    // false is a value with a text, so it stops the search before "d" is reached.
    EXPECT_EQ(first_text(object, {"e", "d"}), "false");
    EXPECT_EQ(first_text(object, {"zz", "a"}), std::nullopt);
    // When a key occurs twice in an object, the later member is the one found.
    EXPECT_EQ(first_text(kz::json::parse(R"({"k": "a", "k": "b"})").value(), {"k"}), "b");
}

// The object form has named fields, so it can hold what the line form loses, such as a separate
// unit or a narration with its own caption and block flag.
TEST(ScriptSteps, ObjectsByActionName) {
    struct Case {
        std::string json;
        Action action;
    };
    // Texts are kept as written here: the question keeps its outer spaces, and the region "10, 20,
    // 30, 40" its inner ones. Only the exact region "out" zooms out, while "Out" stays a region. A
    // field of the wrong type falls back to its default, so run "no" still runs and block 1 does
    // not block, but "plan" does not run even if told to. A fractional "ms" such as 1.5 becomes a
    // wait for idle. A title's chapter is its own text when the field is absent, and none when it
    // is false or null.
    const std::vector<Case> cases = {
        {R"({"action": "Home"})", act::Home{}},
        {R"({"action": "next figure"})", act::NextFigure{}},
        {R"({"action": "close", "text": "reading"})", act::CloseReading{}},
        {R"({"action": "record", "text": "stop"})", act::RecordStop{}},
        {R"({"action": "toggle theme"})", act::Theme{ThemeChange::Toggle}},
        {R"({"action": "do", "sentence": " set K to 2 ", "run": "no"})", act::Do{" set K to 2 ", true}},
        {R"({"action": "intent", "text": "compute", "run": false})", act::Do{"compute", false}},
        {R"({"action": "plan", "text": "compute", "run": true})", act::Do{"compute", false}},
        {R"({"action": "ask", "text": "  How fast?  "})", act::Ask{"  How fast?  "}},
        {R"({"action": "set", "symbol": "K", "value": 2, "unit": "m"})", act::Set{"K", "2", "m"}},
        {R"({"action": "set", "input": "R1", "value": "120 ohm"})", act::Set{"R1", "120 ohm", std::nullopt}},
        {R"({"action": "find", "input": "t"})", act::Find{"t"}},
        {R"({"action": "search"})", act::Search{""}},
        {R"({"action": "search", "query": "bode"})", act::Search{"bode"}},
        {R"({"action": "choose", "index": 4})", act::Choose{4}},
        {R"({"action": "figure", "title": "Bode plot"})", act::Figure{ItemRef::words("Bode plot")}},
        {R"({"action": "enlarge", "number": 2})", act::Enlarge{ItemRef::number(2)}},
        {R"({"action": "reading", "index": 1})", act::Reading{ItemRef::number(1)}},
        {R"({"action": "tab", "name": "figures"})", act::Tab{TabName::Figures}},
        {R"({"action": "nav", "show": false, "value": "show"})", act::Nav{NavChange::Hide}},
        {R"({"action": "toggle nav"})", act::Nav{NavChange::Toggle}},
        {R"({"action": "navigation", "value": "on"})", act::Nav{NavChange::Show}},
        {R"({"action": "theme", "value": "dark"})", act::Theme{ThemeChange::Dark}},
        {R"({"action": "open", "model": "control_systems", "capability": ""})",
         act::Open{"control_systems", std::nullopt}},
        {R"({"action": "open", "path": "control_systems/ctrl_dc_gain"})",
         read_line("open control_systems/ctrl_dc_gain")},
        {R"({"action": "wait", "ms": 600000})", act::Wait{600000}},
        {R"({"action": "wait", "ms": 1.5})", act::WaitIdle{}},
        {R"({"action": "wait"})", act::WaitIdle{}},
        {R"({"action": "scroll", "region": "Answer", "by": -120})",
         act::Scroll{"answer", ScrollAmount::points(-120.0f)}},
        {R"({"action": "scroll", "region": "inputs", "amount": "bottom"})",
         act::Scroll{"inputs", ScrollAmount::bottom()}},
        {R"({"action": "resize", "width": 1600.0, "height": 1e3})", act::Resize{1600.0f, 1000.0f}},
        {R"({"action": "resize", "width": 1600, "size": "800x600"})", act::Resize{800.0f, 600.0f}},
        {R"({"action": "screenshot", "path": "a.png", "region": ""})", act::Screenshot{"a.png", std::nullopt}},
        {R"({"action": "state", "file": ""})", act::State{std::nullopt}},
        {R"({"action": "record start", "file": "v.mp4", "fps": 60})", act::RecordStart{"v.mp4", 60u}},
        {R"({"action": "zoom", "region": "out"})", act::Zoom{std::nullopt, std::nullopt}},
        {R"({"action": "zoom", "region": "Out", "secs": 2})", act::Zoom{"Out", 2.0f}},
        {R"({"action": "zoom", "region": "10, 20, 30, 40"})", act::Zoom{"10, 20, 30, 40", std::nullopt}},
        {R"({"action": "highlight", "region": "answer", "seconds": 1.5})", act::Highlight{"answer", 1.5f}},
        {R"({"action": "caption", "seconds": 0})", act::Caption{"", 0.0f}},
        {R"({"action": "title", "title": "Intro"})", act::Title{"Intro", "", std::nullopt, "Intro", std::nullopt}},
        {R"({"action": "title", "title": "Intro", "chapter": false})",
         act::Title{"Intro", "", std::nullopt, std::nullopt, std::nullopt}},
        {R"({"action": "title", "text": "Intro", "sub": "one", "say": " ", "chapter": "Start"})",
         act::Title{"Intro", "one", std::nullopt, "Start", std::nullopt}},
        {R"({"action": "title", "title": "Intro", "narrate": "Welcome", "chapter": null})",
         act::Title{"Intro", "", "Welcome", std::nullopt, std::nullopt}},
        {R"({"action": "narrate", "text": "Hello", "caption": true})", act::Narrate{"Hello", "Hello", false}},
        {R"({"action": "say", "say": "Hello", "caption": "Hi", "block": true})", act::Narrate{"Hello", "Hi", true}},
        {R"({"action": "narrate", "text": "Hello", "caption": false, "block": 1})",
         act::Narrate{"Hello", std::nullopt, false}},
        {R"({"action": "chapter", "text": "Setup"})", act::Chapter{"Setup"}},
    };
    for (const Case& c : cases) EXPECT_EQ(step_of(c.json).action, c.action) << c.json;
}

TEST(ScriptSteps, WaitHoldAndMessages) {
    // A false "wait" has no effect on a screenshot or on a wait for idle: both steps still wait.
    // For other actions, such as home below, it is obeyed.
    EXPECT_TRUE(step_of(R"({"action": "screenshot", "file": "a.png", "wait": false})").wait);
    EXPECT_TRUE(step_of(R"({"action": "wait", "wait": false})").wait);
    EXPECT_FALSE(step_of(R"({"action": "home", "wait": false})").wait);
    // Only a real boolean changes the flag; the string "no" leaves the default.
    EXPECT_TRUE(step_of(R"({"action": "home", "wait": "no"})").wait);
    EXPECT_EQ(step_of(R"({"action": "home", "hold": 2.5})").hold, 2.5f);
    // A plain string is read as a text line and gets the default hold and wait.
    EXPECT_EQ(step_of(R"("home")"), (Step{act::Home{}, std::nullopt, true}));

    struct Case {
        std::string json;
        std::string message;
    };
    // Where two things are wrong, the order of the checks decides the message. A question is
    // missed before a bad "hold" is noticed, but bad "seconds" are reported before a missing
    // region or title. Negative waits and waits above 600000 ms have separate messages, and 1e30
    // and 99999999999999999999 count as too long. A frame rate given as a string is quoted twice,
    // because its JSON text already carries quotes.
    const std::vector<Case> cases = {
        {"5", "an action is a string or an object {\"action\": ...}"},
        {"null", "an action is a string or an object {\"action\": ...}"},
        {R"({"text": "home"})", "the object has no \"action\""},
        {R"({"action": null})", "the object has no \"action\""},
        {R"({"action": "home", "hold": 601})", "\"hold\" is seconds of video, 0 to 600"},
        {R"({"action": "home", "hold": "2"})", "\"hold\" is seconds of video, 0 to 600"},
        {R"({"action": "ask", "hold": -1})", "ask needs \"question\""},
        {R"({"action": "do", "text": "  "})", "intent needs \"text\""},
        {R"({"action": "set", "value": 2})", "set needs \"input\""},
        {R"({"action": "set", "input": "K"})", "set needs \"value\""},
        {R"({"action": "find"})", "find needs \"symbol\""},
        {R"({"action": "choose", "index": 0})", "choose needs \"index\" (from 1)"},
        {R"({"action": "choose", "index": "2"})", "choose needs \"index\" (from 1)"},
        {R"({"action": "figure"})", "give \"index\" (from 1) or \"title\""},
        {R"({"action": "figure", "index": 2.0})", "\"index\" is a whole number from 1"},
        {R"({"action": "tab"})", "\"\": use inputs, figures or explanation"},
        {R"({"action": "nav", "value": "maybe"})", "\"maybe\": use show, hide or toggle"},
        {R"({"action": "theme", "theme": "blue"})", "\"blue\": use dark, light or toggle"},
        {R"({"action": "open"})", "open needs \"model\" (and \"capability\") or \"path\""},
        {R"({"action": "open", "path": ""})", "give a model, or model/capability"},
        {R"({"action": "wait", "ms": 600001})", "wait at most 600000 ms"},
        // A time that no wait can take is refused, not taken as a wait for idle.
        {R"({"action": "wait", "ms": -5})", "\"ms\" is 0 to 600000"},
        {R"({"action": "wait", "ms": -0.5})", "\"ms\" is 0 to 600000"},
        {R"({"action": "wait", "ms": 1e30})", "wait at most 600000 ms"},
        {R"({"action": "wait", "ms": 99999999999999999999})", "wait at most 600000 ms"},
        {R"({"action": "scroll", "amount": 3})", "scroll needs \"region\""},
        {R"({"action": "scroll", "region": "answer"})", "scroll needs \"amount\""},
        {R"({"action": "scroll", "region": "figures", "amount": 3})",
         "\"figures\" does not scroll: use one of navigation, home, model, answer, inputs, explanation"},
        {R"({"action": "resize", "width": 1600})", "resize needs \"width\" and \"height\" or \"size\""},
        {R"({"action": "resize", "width": 600, "height": 400})",
         "600x400: the window is between 640x480 and 7680x4320"},
        {R"({"action": "screenshot", "file": ""})", "screenshot needs \"file\""},
        {R"({"action": "record", "file": "v.mp4", "fps": "30"})", "\"\"30\"\": frames a second, 1 to 120"},
        {R"({"action": "record"})", "record start <file.mp4> [fps], or record stop"},
        {R"({"action": "record start", "file": ""})", "record start needs a file name, as in demo.mp4"},
        {R"({"action": "record", "file": "/"})", "record start needs a file name, not the folder /"},
        {R"({"action": "record", "file": "videos/."})", "record start needs a file name, not the folder videos/."},
        {R"({"action": "zoom", "seconds": 601})", "\"seconds\" is 0 to 600"},
        {R"({"action": "highlight", "seconds": "2"})", "\"seconds\" is 0 to 600"},
        {R"({"action": "highlight"})", "highlight needs \"region\""},
        {R"({"action": "title", "seconds": -1})", "\"seconds\" is 0 to 600"},
        {R"({"action": "title"})", "title needs \"title\""},
        {R"({"action": "title", "title": "A", "chapter": 3})", "\"chapter\" is a title, or false"},
        {R"({"action": "narrate"})", "narrate needs \"text\""},
        {R"({"action": "narrate", "text": "Hi", "caption": 1})", "\"caption\" is true, false or a text"},
        {R"({"action": "chapter", "title": ""})", "chapter needs \"title\""},
        {R"({"action": "jump", "args": "high"})",
         "unknown action \"jump high\" (docs/DESKTOP_AUTOMATION.md lists them)"},
    };
    for (const Case& c : cases) EXPECT_EQ(step_refusal(c.json), c.message) << c.json;
}

// Loads scripts in both shapes, a bare list of steps and an object with settings beside its
// "steps".
TEST(ScriptFiles, LoadsListsAndObjectsWithSettings) {
    const auto empty_list = load_script("[]");
    ASSERT_TRUE(empty_list.ok());
    EXPECT_TRUE(empty_list.value().steps.empty());
    EXPECT_FALSE(empty_list.value().record.has_value());
    ASSERT_TRUE(load_script(R"({"steps": []})").ok());
    // Size, theme and renderer of the wrong type are treated as absent, and the script still
    // loads. The scale is stricter, as the refusals below show.
    const auto no_size = load_script(R"({"size": 1600, "theme": 3, "renderer": false, "steps": []})");
    ASSERT_TRUE(no_size.ok());
    EXPECT_FALSE(no_size.value().size || no_size.value().theme || no_size.value().renderer);

    // Five entries give three steps, because strings that start with # are comments, even with
    // spaces before the sign. The unknown setting is ignored.
    const auto script = load_script(R"({
        "size": "1600x1000", "theme": " Dark", "renderer": "Glow", "scale": 4,
        "narration": {"voice": "x"}, "record": "demo.mp4", "unknown": 1,
        "steps": ["# intro", "open control_systems/ctrl_dc_gain", {"action": "set", "input": "K", "value": 2},
                  "  # spaced comment", {"action": "wait", "ms": 500, "hold": 0.5, "wait": false}]})");
    ASSERT_TRUE(script.ok()) << script.error();
    const Script& s = script.value();
    EXPECT_EQ(s.size, (WindowSize{1600.0f, 1000.0f}));
    // The theme is lowercased but keeps its leading space, while the renderer keeps its case.
    EXPECT_EQ(s.theme, " dark");
    EXPECT_EQ(s.renderer, "Glow");
    EXPECT_EQ(s.scale, 4.0f);
    ASSERT_TRUE(s.narration.has_value());
    EXPECT_EQ(kz::json::write(*s.narration), R"({"voice":"x"})");
    // The narration object is carried along as raw JSON; loading does not turn it into settings,
    // so these remain at their defaults.
    EXPECT_EQ(s.narration_settings, NarrationSettings{});
    ASSERT_TRUE(s.record.has_value());
    // A record given as a string names the file, and the other fields keep their defaults: 30
    // frames a second, a hold of 1.2 seconds, pointer on and frames off.
    EXPECT_EQ(*s.record, (RecordSettings{"demo.mp4", 30, 1.2f, true, false}));
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_EQ(s.steps[0].action, Action(act::Open{"control_systems", "ctrl_dc_gain"}));
    EXPECT_EQ(s.steps[1].action, Action(act::Set{"K", "2", std::nullopt}));
    // Unlike a wait for idle, a timed wait does keep a false "wait".
    EXPECT_EQ(s.steps[2], (Step{act::Wait{500}, 0.5f, false}));

    const auto record = load_script(
        R"({"record": {"file": 3, "fps": 60, "hold": 900, "pointer": false, "frames": "yes"}, "steps": []})");
    ASSERT_TRUE(record.ok());
    // Inside a record object, a hold outside 0 to 600 is moved to the nearest limit and not
    // refused: 900 becomes 600, and -2 below becomes 0. A file or frames field of the wrong type
    // keeps its default.
    EXPECT_EQ(*record.value().record, (RecordSettings{"", 60, 600.0f, false, false}));
    const auto negative_hold = load_script(R"({"record": {"hold": -2, "frames": true}, "steps": []})");
    EXPECT_EQ(*negative_hold.value().record, (RecordSettings{"", 30, 0.0f, true, true}));
}

TEST(ScriptFiles, Refusals) {
    struct Case {
        std::string text;
        std::string message;
    };
    // The step number in a message counts list entries from 1 and includes comments, so the 5
    // after "# intro" and "home" is step 3, which matches what the author sees in the file. Errors
    // in the settings carry no step number. A scale of the wrong type or below 0.5 is refused, and
    // so is a record that is neither a string nor an object.
    const std::vector<Case> cases = {
        {"{}", "the script has no \"steps\" list"},
        {R"({"steps": {}})", "the script has no \"steps\" list"},
        {R"("home")", "a script is a list of actions or an object with \"steps\""},
        {"null", "a script is a list of actions or an object with \"steps\""},
        {R"(["# intro", "home", 5])", "step 3: an action is a string or an object {\"action\": ...}"},
        {R"([""])", "step 1: empty action"},
        {R"(["home", {"action": "home", "hold": 601}])", "step 2: \"hold\" is seconds of video, 0 to 600"},
        {R"({"size": "600x400", "steps": []})", "600x400: the window is between 640x480 and 7680x4320"},
        {R"({"theme": "blue", "steps": []})", "\"blue\": use dark, light or toggle"},
        {R"({"scale": "1.5", "steps": []})",
         "\"scale\" is a number from 0.5 to 4 (1.5 draws the interface half as large again)"},
        {R"({"scale": 0.4, "steps": []})",
         "\"scale\" is a number from 0.5 to 4 (1.5 draws the interface half as large again)"},
        {R"({"record": {"fps": "30"}, "steps": []})", "\"\"30\"\": frames a second, 1 to 120"},
        {R"({"record": {"fps": 0}, "steps": []})", "\"0\": frames a second, 1 to 120"},
        {R"({"record": true, "steps": []})", "\"record\" is a file name or {\"file\": ..., \"fps\": ...}"},
    };
    for (const Case& c : cases) {
        const auto script = load_script(c.text);
        ASSERT_FALSE(script.ok()) << c.text;
        EXPECT_EQ(script.error(), c.message) << c.text;
    }
    // The trailing comma makes this invalid JSON, so loading fails before a step is read.
    const auto bad = load_script("[\"home\",]");
    ASSERT_FALSE(bad.ok());
    // rfind with start 0 can match only at the beginning, so this tests the prefix. The parser's
    // own words after it are left open, apart from naming the line.
    EXPECT_EQ(bad.error().rfind("the script is not valid JSON: ", 0), 0u) << bad.error();
    EXPECT_NE(bad.error().find("line 1"), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace kestro

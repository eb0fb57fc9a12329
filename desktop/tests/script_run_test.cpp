// Scripts, planned commands and control lines driving the real program's
// window under the X server of the test run: the report lines on standard
// output, the summary and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kz/json.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

using kestro::test::parsed;
using kestro::test::ProgramRun;

// Each test runs the program once through run(), then checks the exit status and the number of
// report lines before reading any of them. The count is an ASSERT because the lines are indexed
// afterwards, and a short run would otherwise read past the end. Script and plan runs print one
// line per performed step plus a closing summary, while a control run prints no summary.
class ScriptRun : public kestro::test::ProgramRunTest {
protected:
    ScriptRun() : ProgramRunTest("kestro-script-run", true) {}
};

TEST_F(ScriptRun, AScriptOfThreeStepsEndsWithItsSummaryAndStatusZero) {
    // Steps may be plain strings or objects with their own fields, and this script mixes both
    // forms in one array.
    const fs::path script = write("tour.json", R"(["open control_systems/ctrl_dc_gain", "theme light",
        {"action": "state", "file": "states/page.json"}])");
    const ProgramRun r = run({"--script", script.string()});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[0], R"({"step":1,"action":"open control_systems/ctrl_dc_gain","ok":true})");
    EXPECT_EQ(r.lines[1], R"({"step":2,"action":"theme light","ok":true})");
    // The script's relative path is resolved below the out folder, and the report gives the full
    // path.
    EXPECT_EQ(parsed(r.lines[2]).find("file")->as_string(), (folder_ / "out/states/page.json").string());
    EXPECT_EQ(r.lines[3], R"({"done":true,"steps":3,"ok":true})");
    // The page was computed before the state was written.
    const std::string state = kestro::test::slurp(folder_ / "out/states/page.json");
    const kz::json::Value report = parsed(state);
    // slurp returns "" for a file that cannot be read, so the failure message shows the text that
    // was found before the lookups below dereference anything.
    ASSERT_TRUE(report.is_object()) << state;
    EXPECT_EQ(report.find("answer")->find("state")->as_string(), "answer");
    EXPECT_EQ(report.find("window")->find("theme")->as_string(), "light");
    // number_text is compared as text, so the decimal is part of what is checked: "640" would
    // fail.
    EXPECT_EQ(report.find("window")->find("width")->number_text(), "640.0");
    EXPECT_TRUE(report.find("idle")->as_bool());
}

// The window's size is in points whatever the interface scale: at 2 the
// window is twice as large in pixels.
TEST_F(ScriptRun, TheInterfaceScaleKeepsTheSizeInPoints) {
    const fs::path script = write("state.json", R"(["state"])");
    const ProgramRun r = run({"--scale", "2", "--script", script.string()});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    const kz::json::Value line = parsed(r.lines[0]);
    // The parsed line is kept in a named variable because window is a pointer obtained from it.
    const kz::json::Value* window = line.find("state")->find("window");
    EXPECT_EQ(window->find("width")->number_text(), "640.0");
    EXPECT_EQ(window->find("height")->number_text(), "480.0");
    EXPECT_EQ(window->find("pixels_per_point")->number_text(), "2.0");
}

// A question that is not UTF-8 reaches the report lines with replacement
// characters: every line stays valid JSON.
TEST_F(ScriptRun, AQuestionThatIsNotUtf8IsReportedWithReplacementCharacters) {
    const fs::path script = write("state.json", R"(["state"])");
    const ProgramRun r = run({"--ask", "gain \xff of 2", "--script", script.string()});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    const kz::json::Value line = parsed(r.lines[0]);
    ASSERT_NE(line.find("state"), nullptr) << r.lines[0];
    // The byte 0xFF never occurs in UTF-8, and it becomes the single character U+FFFD, encoded as
    // EF BF BD. The search uses the raw line, so it checks the bytes as printed.
    EXPECT_NE(r.lines[0].find("\"question\":\"gain \xef\xbf\xbd of 2\""), std::string::npos) << r.lines[0];
}

TEST_F(ScriptRun, AFailedSecondStepEndsTheRunWithStatusOne) {
    // Here the steps sit in an object under "steps" instead of a bare array. The failure of
    // "compute" stops the run, so "about" leaves no line and the summary counts two steps, the
    // failed one included.
    const fs::path script = write("fails.json", R"({"steps": ["home", "compute", "about"]})");
    const ProgramRun r = run({"--script", script.string()});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], R"({"step":1,"action":"home","ok":true})");
    // The delimiter j is needed because the message itself contains a closing parenthesis followed
    // by a quote, which would end a plain raw string early.
    EXPECT_EQ(r.lines[1],
              R"j({"step":2,"action":"compute","ok":false,"error":"no capability is open (open one first)"})j");
    EXPECT_EQ(r.lines[2], R"({"done":true,"steps":2,"ok":false})");
}

TEST_F(ScriptRun, ControlLinesThroughAPipeUntilTheInputEnds) {
    // Five input lines give four reports: the blank one is skipped without using a step number,
    // and the carriage return after "home" is dropped. The broken JSON is reported as an error,
    // yet later lines still run and the status stays 0.
    const ProgramRun r =
        run({"--control"}, "home\r\n\n{\"action\": \"theme\"\nopen control_systems/ctrl_dc_gain\nabout");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 4u);
    for (const std::string& line : r.lines) {
        const kz::json::Value v = parsed(line);
        ASSERT_TRUE(v.is_object()) << line;
        // The state closes each report, even the one for the line that could not be parsed.
        EXPECT_EQ(v.members().back().first, "state") << line;
    }
    EXPECT_EQ(parsed(r.lines[0]).find("action")->as_string(), "home");
    const kz::json::Value bad = parsed(r.lines[1]);
    EXPECT_EQ(bad.find("action")->as_string(), "{\"action\": \"theme\"");
    EXPECT_TRUE(bad.find("error")->as_string().starts_with("not valid JSON: ")) << r.lines[1];
    const kz::json::Value opened = parsed(r.lines[2]);
    EXPECT_TRUE(opened.find("ok")->as_bool());
    EXPECT_EQ(opened.find("state")->find("view")->as_string(), "capability");
    // The last line, without a line feed, is performed too.
    const kz::json::Value last = parsed(r.lines[3]);
    EXPECT_EQ(last.find("step")->number_text(), "4");
    EXPECT_EQ(last.find("action")->as_string(), "about");
    EXPECT_TRUE(last.find("state")->find("about")->is_object());
}

TEST_F(ScriptRun, APlannedCommandIsReportedAndNotRun) {
    const ProgramRun r = run({"--do", "switch to the light theme and open the about box", "--plan"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    const kz::json::Value line = parsed(r.lines[0]);
    ASSERT_TRUE(line.is_object()) << r.lines[0];
    // The whole sentence is one step although it asks for two things, and its action is the
    // command text with "plan " in front.
    EXPECT_EQ(line.find("action")->as_string(), "plan switch to the light theme and open the about box");
    EXPECT_TRUE(line.find("ok")->as_bool()) << r.lines[0];
    EXPECT_FALSE(line.find("runs")->as_bool());
    EXPECT_EQ(r.lines[1], R"({"done":true,"steps":1,"ok":true})");
}

}  // namespace

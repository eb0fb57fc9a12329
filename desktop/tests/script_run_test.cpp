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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kz/json.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::vector<std::string> lines;
};

class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
        folder_ = fs::temp_directory_path() / ("kestro-script-run-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "data");
    }
    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
    }
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = folder_ / name;
        std::ofstream(path) << text;
        return path;
    }
    // Runs the program with the window options of the tests and `args`;
    // `input` goes through a pipe to its standard input, which is then closed.
    ProgramRun run(std::vector<std::string> args, const std::string& input = {}) {
        std::vector<std::string> argv = {
            KESTRO_BINARY, "--renderer", "gl", "--size", "640x480", "--out", (folder_ / "out").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (!entry.starts_with("XDG_DATA_HOME=") && !entry.starts_with("ASAN_OPTIONS=") &&
                !entry.starts_with("PATH="))
                env.push_back(entry);
        }
        env.push_back("XDG_DATA_HOME=" + (folder_ / "data").string());
        // No text-to-speech program to probe on an empty PATH.
        env.push_back("PATH=" + (folder_ / "data").string());
        env.push_back("ASAN_OPTIONS=detect_leaks=0");  // the GL drivers keep their memory
        std::vector<char*> argp, envp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return {};
        const std::string out_file = (folder_ / "stdout").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int started = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ProgramRun result;
        if (started != 0) {
            ::close(in[1]);
            return result;
        }
        std::size_t sent = 0;
        while (sent < input.size()) {
            const ssize_t n = ::write(in[1], input.data() + sent, input.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(in[1]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::ifstream text(out_file);
        for (std::string line; std::getline(text, line);) result.lines.push_back(line);
        return result;
    }

    fs::path folder_;
};

kz::json::Value parsed(const std::string& line) {
    kz::json::ParseResult r = kz::json::parse(line);
    if (!r.ok()) return kz::json::Value::string("not JSON: " + line);
    return r.value();
}

TEST_F(ScriptRun, AScriptOfThreeStepsEndsWithItsSummaryAndStatusZero) {
    const fs::path script = write("tour.json", R"(["open control_systems/ctrl_dc_gain", "theme light",
        {"action": "state", "file": "states/page.json"}])");
    const ProgramRun r = run({"--script", script.string()});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[0], R"({"step":1,"action":"open control_systems/ctrl_dc_gain","ok":true})");
    EXPECT_EQ(r.lines[1], R"({"step":2,"action":"theme light","ok":true})");
    EXPECT_EQ(parsed(r.lines[2]).find("file")->as_string(), (folder_ / "out/states/page.json").string());
    EXPECT_EQ(r.lines[3], R"({"done":true,"steps":3,"ok":true})");
    // The page was computed before the state was written.
    std::ifstream in(folder_ / "out/states/page.json");
    std::stringstream state;
    state << in.rdbuf();
    const kz::json::Value report = parsed(state.str());
    ASSERT_TRUE(report.is_object()) << state.str();
    EXPECT_EQ(report.find("answer")->find("state")->as_string(), "answer");
    EXPECT_EQ(report.find("window")->find("theme")->as_string(), "light");
    EXPECT_EQ(report.find("window")->find("width")->number_text(), "640.0");
    EXPECT_TRUE(report.find("idle")->as_bool());
}

TEST_F(ScriptRun, AFailedSecondStepEndsTheRunWithStatusOne) {
    const fs::path script = write("fails.json", R"({"steps": ["home", "compute", "about"]})");
    const ProgramRun r = run({"--script", script.string()});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], R"({"step":1,"action":"home","ok":true})");
    EXPECT_EQ(r.lines[1],
              R"j({"step":2,"action":"compute","ok":false,"error":"no capability is open (open one first)"})j");
    EXPECT_EQ(r.lines[2], R"({"done":true,"steps":2,"ok":false})");
}

TEST_F(ScriptRun, ControlLinesThroughAPipeUntilTheInputEnds) {
    const ProgramRun r =
        run({"--control"}, "home\r\n\n{\"action\": \"theme\"\nopen control_systems/ctrl_dc_gain\nabout");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 4u);
    for (const std::string& line : r.lines) {
        const kz::json::Value v = parsed(line);
        ASSERT_TRUE(v.is_object()) << line;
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
    EXPECT_EQ(line.find("action")->as_string(), "plan switch to the light theme and open the about box");
    EXPECT_TRUE(line.find("ok")->as_bool()) << r.lines[0];
    EXPECT_FALSE(line.find("runs")->as_bool());
    EXPECT_EQ(r.lines[1], R"({"done":true,"steps":1,"ok":true})");
}

}  // namespace

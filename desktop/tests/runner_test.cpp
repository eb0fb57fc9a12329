// The step executor on a toolkit context without a window and an injected
// clock: the wait for idle and its limit, timed waits, resizes, state files,
// English commands, report lines and the summary, control lines and the
// control-input reader.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kestro/automation.h"
#include "runner_fixture.h"

namespace {

namespace fs = std::filesystem;
using kestro::Clock;
using kestro::ScriptRunner;
using kestro::Step;
using kz::json::Value;
using namespace std::chrono_literals;
namespace act = kestro::act;

Value parsed(const std::string& line) {
    kz::json::ParseResult r = kz::json::parse(line);
    if (!r.ok()) throw std::runtime_error("not JSON: " + line);
    return r.value();
}

std::string field(const std::string& line, std::string_view key) {
    const Value v = parsed(line);
    const Value* f = v.find(key);
    return f == nullptr ? "<absent>" : kz::json::write(*f);
}

// The line without its "state" member (control lines carry the whole report).
std::string head(const std::string& line) {
    Value v = parsed(line);
    auto& m = v.members();
    std::erase_if(m, [](const kz::json::Member& member) { return member.first == "state"; });
    return kz::json::write(v);
}

class Runner : public kestro::test::RunnerFixture {
protected:
    Runner() : RunnerFixture("kestro-runner-test") {}
    void catch_lines(ScriptRunner& runner) {
        runner.write_line = [this](std::string_view line) {
            ASSERT_FALSE(line.empty());
            ASSERT_EQ(line.back(), '\n');
            lines_.emplace_back(line.substr(0, line.size() - 1));
            line_times_.push_back(now_);
        };
    }
    void script(const std::vector<std::string>& steps) {
        kestro::Script s;
        read_steps(steps, s);
        if (HasFatalFailure()) return;
        runner_ = kestro::script_runner(s, out_, {});
        catch_lines(*runner_);
    }
    void control() {
        kestro::ControlChannel channel = kestro::make_control_channel();
        sender_ = std::move(channel.sender);
        runner_ = kestro::control_runner(std::move(channel.receiver), out_, {});
        catch_lines(*runner_);
    }
    // One frame: the job results that have come are applied first, as the
    // frame update does; a busy window gives its job threads a moment.
    void frame(Clock::duration step = 16ms) {
        apply_arrived();
        if (kestro::window_busy(app_)) std::this_thread::sleep_for(1ms);
        now_ += step;
        kestro::run_step(*runner_, app_, now_);
        ++frames_;
    }
    // Frames of 16 ms until the run ends (at most a minute of real time).
    void run_out() {
        while (running()) frame();
        ASSERT_TRUE(finished());
    }
    // Frames as the window's loop gives them: the next one 16 ms after a
    // frame that asked for a repaint, else at the earliest delay it asked
    // for, and none after a frame that asked for nothing (the window sleeps
    // until an event comes). Runs until the run ends, the window sleeps or
    // `limit` has passed; the number of frames.
    int frames_as_asked(Clock::duration limit) {
        const Clock::time_point end = now_ + limit;
        Clock::duration step = 16ms;
        int count = 0;
        while (!finished() && now_ < end) {
            const int repaints = shell_.repaints;
            const std::size_t delays = shell_.delays.size();
            frame(step);
            ++count;
            if (shell_.repaints > repaints) {
                step = 16ms;
            } else if (shell_.delays.size() > delays) {
                step =
                    *std::min_element(shell_.delays.begin() + static_cast<std::ptrdiff_t>(delays), shell_.delays.end());
                step = std::max<Clock::duration>(step, 1ms);
            } else {
                break;
            }
        }
        return count;
    }
    // Frames until `count` lines are written (for at most a minute of real time).
    void until_lines(std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (lines_.size() < count && std::chrono::steady_clock::now() < end) frame();
        ASSERT_GE(lines_.size(), count);
    }

    kestro::ControlSender sender_;
    std::vector<Clock::time_point> line_times_;
    int frames_ = 0;
};

TEST_F(Runner, ThreeStepsThenTheSummaryAndStatusZero) {
    script({"home", "theme dark", "about"});
    EXPECT_EQ(kestro::exit_status_cell().load(), 1);  // until the run ends
    const Clock::time_point start = now_;
    run_out();
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_EQ(lines_[0], R"j({"step":1,"action":"home","ok":true})j");
    EXPECT_EQ(lines_[1], R"j({"step":2,"action":"theme dark","ok":true})j");
    EXPECT_EQ(lines_[2], R"j({"step":3,"action":"about","ok":true})j");
    EXPECT_EQ(lines_[3], R"j({"done":true,"steps":3,"ok":true})j");
    EXPECT_EQ(kestro::exit_status_cell().load(), 0);
    EXPECT_EQ(shell_.closes, 1);
    EXPECT_TRUE(app_.dark_theme);
    EXPECT_TRUE(app_.about_open);
    // Each step waits for 6 frames and 120 ms of quiet before its report.
    EXPECT_GE(line_times_[0] - start, 120ms);
    EXPECT_GE(line_times_[1] - line_times_[0], 120ms);
    // Nothing more happens once finished.
    frame();
    EXPECT_EQ(lines_.size(), 4u);
}

TEST_F(Runner, AFailingStepEndsTheScriptWithStatusOne) {
    script({"home", "compute", "home"});
    run_out();
    ASSERT_EQ(lines_.size(), 3u);
    EXPECT_EQ(lines_[0], R"j({"step":1,"action":"home","ok":true})j");
    EXPECT_EQ(lines_[1],
              R"j({"step":2,"action":"compute","ok":false,"error":"no capability is open (open one first)"})j");
    EXPECT_EQ(lines_[2], R"j({"done":true,"steps":2,"ok":false})j");
    EXPECT_EQ(kestro::exit_status_cell().load(), 1);
    EXPECT_EQ(shell_.closes, 1);
}

TEST_F(Runner, TheIdleRule) {
    // Busy: an edit waits for its computation. A step that does not wait is
    // reported on the next frame all the same.
    app_.last_edit = now_;
    script({R"j({"action":"home","wait":false})j", "wait idle", "quit", "home"});
    frame();
    EXPECT_TRUE(lines_.empty());
    frame();
    ASSERT_EQ(lines_.size(), 1u);
    // The idle wait lasts while the window is busy, then 120 ms of quiet and
    // at least 6 frames.
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_EQ(lines_.size(), 1u);
    app_.last_edit.reset();
    const Clock::time_point quiet = now_;
    until_lines(2);
    EXPECT_EQ(lines_[1], R"j({"step":2,"action":"wait idle","ok":true})j");
    EXPECT_GE(line_times_[1] - quiet, 120ms);
    EXPECT_LT(line_times_[1] - quiet, 160ms);
    frame();  // takes quit: reported at once, then the run ends
    ASSERT_TRUE(finished());
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_EQ(lines_[2], R"j({"step":3,"action":"quit","ok":true})j");
    EXPECT_EQ(lines_[3], R"j({"done":true,"steps":3,"ok":true})j");
}

TEST_F(Runner, SixFramesEvenWhenTheQuietTimeHasPassed) {
    script({"wait idle"});
    frame();  // takes the step
    for (int i = 0; i < 5; ++i) frame(1s);
    EXPECT_TRUE(lines_.empty());
    frame(1s);
    EXPECT_EQ(lines_.size(), 1u);
}

TEST_F(Runner, AWindowThatStaysBusyFailsAfter120Seconds) {
    app_.reading_in_flight = true;  // a question that is never answered
    script({"wait idle", "home"});
    frame();
    const Clock::time_point began = now_;
    frame(60s);
    now_ = began + 120s - 16ms;
    frame();  // exactly 120 s is not more
    EXPECT_TRUE(lines_.empty());
    frame(1ms);
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0],
              R"j({"step":1,"action":"wait idle","ok":false,"error":"the window did not become idle within 120 s"})j");
    EXPECT_EQ(lines_[1], R"j({"done":true,"steps":1,"ok":false})j");
    EXPECT_EQ(kestro::exit_status_cell().load(), 1);
    app_.reading_in_flight = false;
}

TEST_F(Runner, AWaitIsReportedOnTheFrameAfterItsDeadline) {
    script({"wait 500ms"});
    frame();
    const Clock::time_point taken = now_;
    until_lines(1);
    EXPECT_GE(line_times_[0] - taken, 500ms);
    EXPECT_LT(line_times_[0] - taken, 540ms);
    ASSERT_FALSE(shell_.delays.empty());
    EXPECT_LE(shell_.delays.front(), 500ms);
}

TEST_F(Runner, AResizeWaitsForTheSizeAndNotesOneItCannotGet) {
    script({"resize 1024x768", "resize 800x600"});
    frame();
    ASSERT_TRUE(shell_.asked_size);
    EXPECT_EQ(*shell_.asked_size, (std::pair{1024.0f, 768.0f}));
    // Frames of 20 ms: the 10 s limit ends the wait before 600 frames.
    for (int i = 0; i < 2000 && lines_.empty(); ++i) frame(20ms);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], R"j({"step":1,"action":"resize 1024x768","ok":true,"width":1320.0,"height":860.0,)j"
                         R"j("note":"the window could not take that size here (the screen may be smaller)"})j");
    EXPECT_GE(line_times_[0] - (Clock::time_point() + 1h), 10s);
    // A window that takes the size.
    shell_.honour_size = true;
    until_lines(2);
    EXPECT_EQ(lines_[1], R"j({"step":2,"action":"resize 800x600","ok":true,"width":800.0,"height":600.0})j");
}

TEST_F(Runner, StateIntoAFile) {
    const fs::path absolute = out_ / "abs" / "state.json";
    script({"open control_systems/ctrl_dc_gain", "state reports/day 1/state.json", "state " + absolute.string(),
            "state ../outside.json"});
    run_out();
    ASSERT_EQ(lines_.size(), 5u);
    const fs::path relative = out_ / "reports/day 1/state.json";
    EXPECT_EQ(field(lines_[1], "file"), kz::json::write(Value::string(relative.string())));
    EXPECT_EQ(field(lines_[2], "file"), kz::json::write(Value::string(absolute.string())));
    EXPECT_EQ(lines_[3],
              R"j({"step":4,"action":"state ../outside.json","ok":false,"error":"\"../outside.json\": a )j"
              R"j(relative name stays inside the output folder (give an absolute path to write elsewhere)"})j");
    const std::string written = kestro::test::slurp(relative);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), '\n');
    EXPECT_NE(written.find("\n  \"view\": \"capability\""), std::string::npos);
    EXPECT_TRUE(fs::exists(absolute));
    EXPECT_FALSE(fs::exists(out_.parent_path() / "outside.json"));
}

// A state file that cannot be written whole (the disk is full) fails its
// step and leaves the older file as it was.
TEST_F(Runner, AStateFileOnAFullDiskKeepsTheOldOne) {
    fs::create_directories(out_);
    std::ofstream(out_ / "state.json") << "the state of yesterday";
    script({"state state.json"});
    {
        const kestro::test::FileSizeLimit full(64);
        until_lines(1);
    }
    EXPECT_EQ(lines_[0], R"j({"step":1,"action":"state state.json","ok":false,"error":"could not write )j" +
                             (out_ / "state.json").string() + R"j(: File too large"})j");
    EXPECT_EQ(kestro::test::slurp(out_ / "state.json"), "the state of yesterday");
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
}

TEST_F(Runner, AStateStepWithoutAFileReportsTheState) {
    script({"state"});
    until_lines(1);
    const Value line = parsed(lines_[0]);
    ASSERT_NE(line.find("state"), nullptr);
    EXPECT_EQ(line.find("state")->find("view")->as_string(), "model");
}

TEST_F(Runner, DoPlansAgainstTheStateAndRunsThePlanFirst) {
    script({R"j({"action":"do","text":"switch to the dark theme"})j", "about"});
    app_.dark_theme = false;
    run_out();
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_EQ(lines_[0],
              R"j({"step":1,"action":"do switch to the dark theme","ok":true,"plan":["theme dark"],"runs":true})j");
    EXPECT_EQ(lines_[1], R"j({"step":2,"action":"theme dark","ok":true})j");
    EXPECT_EQ(lines_[2], R"j({"step":3,"action":"about","ok":true})j");
    EXPECT_TRUE(app_.dark_theme);
}

TEST_F(Runner, DoWithoutRunningReportsThePlanOnly) {
    kestro::Script s;
    s.steps.push_back(Step{act::Do{"open dc gain of a state-space model and compute", false}, std::nullopt, true});
    runner_ = kestro::script_runner(s, out_, {});
    catch_lines(*runner_);
    run_out();
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(field(lines_[0], "plan"), R"j(["open control_systems/ctrl_ss_dc_gain","compute"])j");
    EXPECT_EQ(field(lines_[0], "runs"), "false");
    EXPECT_EQ(lines_[1], R"j({"done":true,"steps":1,"ok":true})j");
    EXPECT_EQ(app_.view.kind, kestro::View::Kind::home);
}

TEST_F(Runner, ControlLinesNotesAndTheEndOfInput) {
    control();
    kestro::exit_status_cell().store(7);
    for (const char* line : {"home", "", "   ", "{bad", "chapter Intro", "record stop", "screenshot s.png"})
        ASSERT_TRUE(sender_.send({std::string(line)}));
    until_lines(5);
    ASSERT_EQ(lines_.size(), 5u);
    for (const std::string& line : lines_) {
        const Value v = parsed(line);
        EXPECT_EQ(v.members().back().first, "state") << line;
    }
    EXPECT_EQ(head(lines_[0]), R"j({"step":1,"action":"home","ok":true})j");
    EXPECT_EQ(field(lines_[1], "step"), "2");
    EXPECT_EQ(field(lines_[1], "action"), R"j("{bad")j");
    EXPECT_TRUE(field(lines_[1], "error").starts_with(R"j("not valid JSON: )j")) << lines_[1];
    EXPECT_EQ(head(lines_[2]),
              R"j({"step":3,"action":"chapter Intro","ok":true,"note":"not recording: this shows only in a video"})j");
    EXPECT_EQ(head(lines_[3]), R"j({"step":4,"action":"record stop","ok":false,"error":"nothing is being recorded"})j");
    EXPECT_EQ(
        head(lines_[4]),
        R"j({"step":5,"action":"screenshot s.png","ok":false,"error":"the renderer gave no picture of the window"})j");
    // A failed line does not end the run; the end of input does, without a
    // summary and without touching the exit status.
    ASSERT_TRUE(sender_.send({std::string("about")}));
    ASSERT_TRUE(sender_.send({}));
    run_out();
    ASSERT_EQ(lines_.size(), 6u);
    EXPECT_EQ(head(lines_[5]), R"j({"step":6,"action":"about","ok":true})j");
    EXPECT_EQ(kestro::exit_status_cell().load(), 7);
    EXPECT_EQ(shell_.closes, 1);
}

// Frames come only when something is due: a timed wait sleeps until its
// deadline, an idle wait takes its 6 frames 20 ms apart, and control mode
// with no line waiting asks for no frame at all (a line wakes the window).
TEST_F(Runner, WaitsAndAnIdleControlModeDrawOnlyTheFramesTheyNeed) {
    script({"wait 2s", "home"});
    const Clock::time_point start = now_;
    const int frames = frames_as_asked(10s);
    ASSERT_TRUE(finished());
    ASSERT_EQ(lines_.size(), 3u);
    EXPECT_EQ(lines_[0], R"j({"step":1,"action":"wait 2000","ok":true})j");
    EXPECT_GE(line_times_[0] - start, 2s);
    EXPECT_GE(line_times_[1] - line_times_[0], 120ms);
    // The wait: the frame that takes it, the one at its deadline and the
    // report; the home step: its idle wait of 6 frames; the end.
    EXPECT_LE(frames, 14) << frames;

    control();
    const int idle = frames_as_asked(5s);
    EXPECT_EQ(idle, 1);
    EXPECT_FALSE(finished());
    // Lines sent while a step runs are taken one after another without a
    // wake-up each (one frame may follow several lines).
    ASSERT_TRUE(sender_.send({std::string("home")}));
    ASSERT_TRUE(sender_.send({std::string("")}));
    ASSERT_TRUE(sender_.send({std::string("about")}));
    const int busy = frames_as_asked(5s);
    ASSERT_EQ(lines_.size(), 5u);
    EXPECT_EQ(head(lines_[4]), R"j({"step":2,"action":"about","ok":true})j");
    EXPECT_LE(busy, 20) << busy;
    EXPECT_FALSE(finished());
}

TEST_F(Runner, AControlLinePastTheLimitIsAFailedStep) {
    control();
    ASSERT_TRUE(sender_.send({std::string("caption xxxx"), true}));
    ASSERT_TRUE(sender_.send({std::string("home")}));
    until_lines(2);
    EXPECT_EQ(head(lines_[0]),
              R"j({"step":1,"action":"caption xxxx…","ok":false,"error":"the line is longer than 1 MiB"})j");
    EXPECT_EQ(head(lines_[1]), R"j({"step":2,"action":"home","ok":true})j");
}

TEST_F(Runner, AGoneSenderEndsTheControlRun) {
    control();
    sender_ = kestro::ControlSender();
    frame();
    EXPECT_TRUE(finished());
    EXPECT_TRUE(lines_.empty());
}

TEST_F(Runner, TheFrameRunsOneStepBeforeThePanels) {
    script({"about"});
    app_.runner = std::move(*runner_);
    for (int i = 0; i < 100 && lines_.size() < 2; ++i) {
        now_ += 16ms;
        kestro::run_frame(app_, {}, now_);
    }
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0], R"j({"step":1,"action":"about","ok":true})j");
    ASSERT_TRUE(app_.runner);
    EXPECT_TRUE(std::holds_alternative<kestro::phase::Finished>(app_.runner->phase));
}

TEST(OutputPath, AbsoluteAsGivenRelativeInsideTheFolder) {
    const fs::path folder = fs::temp_directory_path() / ("kestro-output-path-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    struct Case {
        std::string name;
        std::optional<fs::path> expected;  // none: refused
    };
    const Case cases[] = {
        {"shot.png", folder / "shot.png"},
        {"a/b/shot.png", folder / "a/b/shot.png"},
        {"a/../shot.png", folder / "a/../shot.png"},
        {"./x/./y.json", folder / "./x/./y.json"},
        {folder.string() + "/abs/z.json", folder / "abs/z.json"},
        {"../shot.png", std::nullopt},
        {"a/../../shot.png", std::nullopt},
        {"..", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = kestro::output_path(folder, c.name);
        if (!c.expected) {
            ASSERT_FALSE(got.ok()) << c.name;
            EXPECT_EQ(got.error(), "\"" + c.name +
                                       "\": a relative name stays inside the output folder (give an absolute path "
                                       "to write elsewhere)");
            continue;
        }
        ASSERT_TRUE(got.ok()) << c.name;
        EXPECT_EQ(got.value(), *c.expected);
        EXPECT_TRUE(fs::is_directory(got.value().parent_path())) << c.name;
    }
    EXPECT_FALSE(fs::exists(folder.parent_path() / "shot.png"));
    fs::remove_all(folder);
}

// The control-input reader on a pipe: one message per line, then the end.
std::vector<std::optional<std::string>> read_through_pipe(const std::string& input) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const ssize_t written = ::write(fds[1], input.data(), input.size());
    ::close(fds[1]);
    if (written != static_cast<ssize_t>(input.size())) return {};
    kestro::ControlChannel channel = kestro::make_control_channel();
    int repaints = 0;
    kestro::control_input_reader(
        std::move(channel.sender), [&] { ++repaints; }, fds[0]);
    ::close(fds[0]);
    std::vector<std::optional<std::string>> out;
    while (true) {
        auto received = channel.receiver.try_receive();
        if (!received.message) break;
        out.push_back(received.message->line);
    }
    if (repaints != static_cast<int>(out.size())) return {};
    return out;
}

TEST(ControlInput, LinesCarriageReturnsTheLastLineAndInvalidText) {
    using Lines = std::vector<std::optional<std::string>>;
    const std::pair<std::string, Lines> cases[] = {
        {"home\r\ncompute\n", {"home", "compute", std::nullopt}},
        {"a\n\nlast without a line feed", {"a", "", "last without a line feed", std::nullopt}},
        {"ok\nbad \xff\nnever\n", {"ok", std::nullopt}},
        {"caf\xc3\xa9\r\n", {"caf\xc3\xa9", std::nullopt}},
        {"", {std::nullopt}},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(read_through_pipe(input), expected) << input;
}

// The messages of the reader for `input`, written by a thread of its own
// (the pipe holds less than a long line).
std::vector<kestro::ControlMessage> messages_for(const std::string& input, std::size_t limit) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    std::thread writer([&] {
        for (std::size_t sent = 0; sent < input.size();) {
            const ssize_t n = ::write(fds[1], input.data() + sent, input.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    kestro::ControlChannel channel = kestro::make_control_channel();
    kestro::control_input_reader(std::move(channel.sender), {}, fds[0], limit);
    writer.join();
    ::close(fds[0]);
    std::vector<kestro::ControlMessage> out;
    while (auto received = channel.receiver.try_receive().message) out.push_back(std::move(*received));
    return out;
}

// A line past the limit is refused with its first characters, its bytes are
// not kept, and the lines after it are read on.
TEST(ControlInput, LinesPastTheLimitAreRefusedAndReadingGoesOn) {
    using Message = std::pair<std::optional<std::string>, bool>;  // line, too long
    const auto read = [](const std::string& input, std::size_t limit) {
        std::vector<Message> out;
        for (const kestro::ControlMessage& m : messages_for(input, limit)) out.emplace_back(m.line, m.too_long);
        return out;
    };
    const std::string long_line = "caption " + std::string(100, 'x');
    EXPECT_EQ(read("home\n" + long_line + "\nabout\n", 50),
              (std::vector<Message>{
                  {"home", false}, {long_line.substr(0, 60), true}, {"about", false}, {std::nullopt, false}}));
    EXPECT_EQ(read("exactly10!\n" + long_line, 10),
              (std::vector<Message>{{"exactly10!", false}, {long_line.substr(0, 60), true}, {std::nullopt, false}}));
    // With the real limit, a line of 3 MiB (its first characters cut where a
    // character begins) and then a line that is read.
    const std::string huge = std::string(59, 'a') + "\xc3\xa9" + std::string(3 << 20, 'b');
    const auto messages = messages_for(huge + "\nhome\n", kestro::kControlLineLimit);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[0].too_long);
    EXPECT_EQ(messages[0].line, std::string(59, 'a'));
    EXPECT_EQ(messages[1].line, "home");
}

TEST(ControlInput, AGoneReceiverEndsTheReaderWithoutTheMark) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "a\nb\n", 4), 4);
    ::close(fds[1]);
    kestro::ControlChannel channel = kestro::make_control_channel();
    { kestro::ControlReceiver gone = std::move(channel.receiver); }
    int repaints = 0;
    kestro::control_input_reader(
        std::move(channel.sender), [&] { ++repaints; }, fds[0]);
    ::close(fds[0]);
    EXPECT_EQ(repaints, 0);
}

TEST(ControlLines, TextLinesAndJsonSteps) {
    EXPECT_FALSE(kestro::control_line_step(" \t "));
    const auto text = kestro::control_line_step("  theme dark  ");
    ASSERT_TRUE(text && text->ok());
    EXPECT_EQ(text->value(), (Step{act::Theme{kestro::ThemeChange::Dark}, std::nullopt, true}));
    const auto json = kestro::control_line_step(R"j({"action":"wait","ms":20,"wait":false})j");
    ASSERT_TRUE(json && json->ok());
    EXPECT_EQ(json->value(), (Step{act::Wait{20}, std::nullopt, false}));
    const auto quoted = kestro::control_line_step(R"j("home")j");
    ASSERT_TRUE(quoted && quoted->ok());
    EXPECT_EQ(quoted->value().action, kestro::Action(act::Home{}));
    const auto bad = kestro::control_line_step("\"home");
    ASSERT_TRUE(bad && !bad->ok());
    EXPECT_TRUE(bad->error().starts_with("not valid JSON: ")) << bad->error();
    const auto unknown = kestro::control_line_step("fly away");
    ASSERT_TRUE(unknown && !unknown->ok());
    EXPECT_EQ(unknown->error(), kestro::parse_text_action("fly away").error());
}

}  // namespace

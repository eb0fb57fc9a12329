// The step executor: one state change per frame, on the window thread. A
// step is performed, then the runner waits (across frames) until the window
// is idle, then the step's report line is written.
#include <cmath>
#include <fstream>
#include <system_error>

#include "kestro/app.h"
#include "kestro/automation.h"
#include "kestro/intent.h"
#include "kz/text.h"

namespace kestro {

namespace {

using kz::json::Value;
using namespace std::chrono_literals;

// The quiet time and the frame count below must both be reached before await_idle calls the window
// idle. At a high frame rate the time decides, at a low one the frames.
constexpr auto kQuiet = 120ms;
constexpr std::uint32_t kIdleFrames = 6;
// Counted from the start of the wait. The text of kIdleTimeout repeats this number, so the two
// change together.
constexpr auto kIdleLimit = 120s;
// await_size gives up when either this time or kSizeFrames is exceeded, whichever comes first.
constexpr auto kSizeLimit = 10s;
constexpr std::uint32_t kSizeFrames = 600;
constexpr auto kControlPoll = 50ms;

constexpr std::string_view kIdleTimeout = "the window did not become idle within 120 s";
constexpr std::string_view kVideoNote = "not recording: this shows only in a video";
constexpr std::string_view kSizeNote = "the window could not take that size here (the screen may be smaller)";

Value note(std::string_view text) { return Value::object({{"note", Value::string(std::string(text))}}); }

// The actions that apply_action carries out for the executor.
constexpr std::size_t kScrollIndex = 20;
// window_action relies on the order of the variant: indexes 0 to 20 go to apply_action. An
// alternative added before Scroll shifts it and stops the build here, so that the split is looked
// at again. CopyAnswer is tested by type instead of by position.
static_assert(std::is_same_v<std::variant_alternative_t<kScrollIndex, ActionVariant>, act::Scroll>);
bool window_action(const Action& action) { return action.index() <= kScrollIndex || action.is<act::CopyAnswer>(); }

// Without an ImGui context the size is 0 by 0. A wait for an ordinary window size then ends
// through await_size's limits.
std::pair<float, float> inner_size() {
    if (ImGui::GetCurrentContext() == nullptr) return {0, 0};
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    return {size.x, size.y};
}

// Starts one step. Each branch either reports at once or sets a phase that later frames carry on;
// nothing here blocks the window thread.
void perform(ScriptRunner& runner, DesktopApp& app, const Step& step, Clock::time_point now) {
    const Action& action = step.action;
    const float hold = step.hold.value_or(runner.hold);
    if (window_action(action)) {
        ActionResult applied = apply_action(app, action);
        // A failed action is reported without waiting for idle. A successful one keeps its result
        // in the phase until await_idle reports it.
        if (!applied.ok()) return report_step(runner, app, StepResult::failure(applied.error()));
        enter_idle_wait(runner, step.wait, StepResult::success(std::move(applied).value().value_or(Value())), hold,
                        now);
        return;
    }
    if (const auto* resize = action.get_if<act::Resize>()) {
        (void)apply_action(app, action);
        // The new size may show only some frames later, so the wanted size is kept in the phase
        // and await_size compares it on each frame.
        runner.phase = phase::AwaitSize{now, resize->width, resize->height, 0, hold};
        return;
    }
    if (const auto* wait = action.get_if<act::Wait>()) {
        // Waits are capped at 600000 ms, ten minutes. The cap is applied while the number is still
        // unsigned, so a huge value cannot turn negative in the cast.
        const auto ms = std::chrono::milliseconds(static_cast<std::int64_t>(std::min<std::uint64_t>(wait->ms, 600000)));
        runner.phase = phase::Sleep{now + ms, after::Report{StepResult::success()}};
        return;
    }
    if (action.is<act::WaitIdle>()) return begin_wait(runner, after::Report{StepResult::success()}, now);
    if (const auto* state = action.get_if<act::State>()) {
        std::optional<std::filesystem::path> path;
        if (state->file) {
            // The path is resolved before the wait, so an unacceptable name fails at once and not
            // after the window has settled.
            auto resolved = output_path(runner.out_dir, *state->file);
            if (!resolved.ok()) return report_step(runner, app, StepResult::failure(resolved.error()));
            path = std::move(resolved).value();
        }
        begin_wait(runner, after::WriteState{std::move(path)}, now);
        // Has to follow begin_wait, which sets this flag to true and would overwrite the step's
        // own choice.
        runner.wait_for_idle = step.wait;
        return;
    }
    if (action.is<act::Quit>()) {
        // The step's report comes before the end of the run, so that quitting is reported like
        // other steps.
        report_step(runner, app, StepResult::success());
        return finish_run(runner, app);
    }
    // The sentence is interpreted after the wait, so that run_command gives interpret_command the
    // state of a settled window.
    if (const auto* command = action.get_if<act::Do>())
        return begin_wait(runner, after::RunCommand{command->sentence, command->run}, now);
    if (action.is<act::RecordStop>()) return report_step(runner, app, StepResult::failure("nothing is being recorded"));
    // These succeed with a note, so a script written for a video also runs through without one.
    if (action.is<act::Caption>() || action.is<act::Title>() || action.is<act::Narrate>() ||
        action.is<act::Chapter>() || action.is<act::Zoom>() || action.is<act::Highlight>())
        return report_step(runner, app, StepResult::success(note(kVideoNote)));
    // Screenshots and recordings take pictures of the window, which this
    // executor does not do yet.
    report_step(runner, app, StepResult::failure(runner.action_text + ": not built yet"));
}

// Without a path the whole state goes into the step's report; with one, the state goes to the file
// and the report holds just the file's path.
void write_state(ScriptRunner& runner, DesktopApp& app, const std::optional<std::filesystem::path>& path) {
    Value report = state_report(app);
    if (!path) return report_step(runner, app, StepResult::success(Value::object({{"state", std::move(report)}})));
    const std::string text = finish_json_line(kz::json::write_pretty(report));
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the check matters: buffered bytes may be written only now, and a failure
    // then, such as a full disk, shows in the stream's state.
    if (out) out.close();
    if (!out) {
        const std::string error = std::error_code(errno, std::generic_category()).message();
        return report_step(runner, app, StepResult::failure("could not write " + path->string() + ": " + error));
    }
    report_step(runner, app, StepResult::success(file_report(*path)));
}

// Reports the plan, and queues its actions only when the command asks for them to run; "runs" in
// the report tells the two cases apart. A refusal queues nothing.
void run_command(ScriptRunner& runner, DesktopApp& app, const after::RunCommand& command) {
    const CommandPlan planned = interpret_command(command.sentence, state_report(app));
    if (const std::string* refusal = planned.refusal()) return report_step(runner, app, StepResult::failure(*refusal));
    const Plan& plan = *planned.plan();
    Value texts = Value::array();
    for (const std::string& text : plan_texts(plan.actions)) texts.push_back(Value::string(text));
    Value value = Value::object({{"plan", std::move(texts)}, {"runs", Value::boolean(command.run)}});
    if (plan.say) value.members().emplace_back("say", Value::string(*plan.say));
    // Pushed to the front in reverse, so the plan keeps its order: for A, B the queue gets B, then
    // A, and A runs first. The plan also goes ahead of steps already pending.
    if (command.run)
        for (auto it = plan.actions.rbegin(); it != plan.actions.rend(); ++it)
            runner.pending.push_front(Step{*it, std::nullopt, true});
    report_step(runner, app, StepResult::success(std::move(value)));
}

// Takes at most one step per call. Pending steps from a command come before the script or the
// control channel, so a plan finishes before the next line is read.
void ready(ScriptRunner& runner, DesktopApp& app, Clock::time_point now) {
    std::optional<Step> step;
    if (!runner.pending.empty()) {
        step = std::move(runner.pending.front());
        runner.pending.pop_front();
    } else if (auto* steps = std::get_if<std::deque<Step>>(&runner.source)) {
        if (steps->empty()) return finish_run(runner, app);
        step = std::move(steps->front());
        steps->pop_front();
    } else {
        ControlReceiver::Received received = std::get<ControlReceiver>(runner.source).try_receive();
        if (!received.message) {
            // An empty channel ends the run only when its sender has gone. Otherwise the phase
            // stays Ready and a later frame asks again.
            if (received.sender_gone) finish_run(runner, app);
            return;
        }
        // A message without a line is the end mark that control_input_reader sends after its last
        // line.
        if (!received.message->line) return finish_run(runner, app);
        const std::string& line = *received.message->line;
        auto read = control_line_step(line);
        if (!read) return;  // a blank line is no step
        if (!read->ok()) {
            // A line that cannot be read still counts as a step and is reported under its own
            // text, so the failure has a number and the run goes on with the next line.
            ++runner.step_number;
            runner.action_text = std::string(kz::trim_unicode_space(line));
            return report_step(runner, app, StepResult::failure(read->error()));
        }
        step = std::move(*read).value();
    }
    ++runner.step_number;
    runner.action_text = action_to_text(step->action);
    perform(runner, app, *step, now);
}

// Called once per frame while a step waits. It either puts the wait back for the next frame or
// ends it and carries out what was to follow.
void await_idle(ScriptRunner& runner, DesktopApp& app, phase::AwaitIdle waiting, Clock::time_point now) {
    ++runner.frames_seen;
    const bool busy = window_busy(app);
    // Each busy frame restarts the quiet time. If the window is last busy 200 ms into the wait, it
    // counts as idle from 320 ms at the earliest, and not before the sixth frame.
    if (busy) runner.quiet_since = now;
    bool timed_out = false;
    // When no idle is asked for, the wait ends on its first frame whether or not the window is
    // busy.
    bool ends = !runner.wait_for_idle;
    if (!ends && !busy && runner.frames_seen >= kIdleFrames && now - runner.quiet_since >= kQuiet) ends = true;
    // Tested after the idle condition, so a window that is found idle on this frame succeeds even
    // past the limit.
    if (!ends && now - runner.wait_began > kIdleLimit) ends = timed_out = true;
    if (!ends) {
        // run_step has already set the phase to Ready; without putting the wait back, the next
        // frame would start another step.
        runner.phase = std::move(waiting);
        return;
    }
    if (auto* report = std::get_if<after::Report>(&waiting.then)) {
        // The time limit fails only a plain report. A state is still written and a command still
        // interpreted, with the window as it is by then.
        if (timed_out) return report_step(runner, app, StepResult::failure(std::string(kIdleTimeout)));
        return report_step(runner, app, std::move(report->result));
    }
    if (const auto* state = std::get_if<after::WriteState>(&waiting.then)) return write_state(runner, app, state->path);
    run_command(runner, app, std::get<after::RunCommand>(waiting.then));
}

void await_size(ScriptRunner& runner, DesktopApp& app, phase::AwaitSize waiting, Clock::time_point now) {
    (void)app;
    const auto [width, height] = inner_size();
    // Less than one unit of difference counts as a match, so a fractional size does not keep the
    // wait going: 799.5 is accepted for 800.
    const bool matches = std::fabs(width - waiting.width) < 1.0f && std::fabs(height - waiting.height) < 1.0f;
    if (!matches && waiting.frames <= kSizeFrames && now - waiting.began <= kSizeLimit) {
        ++waiting.frames;
        runner.phase = waiting;
        return;
    }
    // The report carries the size the window really has. Missing the wanted size adds a note but
    // is no failure, so a script goes on on a smaller screen.
    Value value = Value::object({{"width", window_measure(width)}, {"height", window_measure(height)}});
    if (!matches) value.members().emplace_back("note", Value::string(std::string(kSizeNote)));
    // A resize waits for idle in every case; the step's own wait setting is not carried in the
    // phase.
    enter_idle_wait(runner, true, StepResult::success(std::move(value)), waiting.hold, now);
}

}  // namespace

// An absolute name is used as it stands and a relative one is placed in the folder. Parent folders
// are created on the way, so a call can change the disk even if nothing is written later.
kz::Result<std::filesystem::path, std::string> output_path(const std::filesystem::path& folder, std::string_view name) {
    namespace fs = std::filesystem;
    fs::path result;
    if (!name.empty() && name.front() == '/') {
        result = fs::path(std::string(name));
    } else {
        // Counted on the name's own parts, so that a link inside the folder
        // is not needed to decide.
        long depth = 0;
        // The depth must not fall below zero at any part, not just at the end. "a/../b" goes 1, 0,
        // 1 and passes; "a/../../b" goes 1, 0, -1 and is refused.
        for (const fs::path& part : fs::path(std::string(name))) {
            if (part == "..") {
                if (--depth < 0)
                    return "\"" + std::string(name) +
                           "\": a relative name stays inside the output folder (give an absolute path to write "
                           "elsewhere)";
            } else if (part != "." && !part.empty()) {
                ++depth;
            }
        }
        result = folder / fs::path(std::string(name));
    }
    // A folder that cannot be created is not reported here; the failure shows when the caller
    // opens the file, as in write_state.
    std::error_code ignored;
    if (result.has_parent_path()) fs::create_directories(result.parent_path(), ignored);
    return result;
}

void enter_idle_wait(ScriptRunner& runner, bool wait, StepResult result, float hold, Clock::time_point now) {
    (void)hold;  // held in a video only
    // The phase and the four fields after it belong together: await_idle reads them all, and a
    // value left from an earlier step could end this wait too soon.
    runner.phase = phase::AwaitIdle{after::Report{std::move(result)}};
    runner.wait_for_idle = wait;
    runner.quiet_since = now;
    runner.wait_began = now;
    runner.frames_seen = 0;
}

// The same start as enter_idle_wait, but for any follow-up and with waiting for idle switched on;
// a caller that wants otherwise changes the flag afterwards.
void begin_wait(ScriptRunner& runner, AfterIdle then, Clock::time_point now) {
    runner.phase = phase::AwaitIdle{std::move(then)};
    runner.wait_for_idle = true;
    runner.quiet_since = now;
    runner.wait_began = now;
    runner.frames_seen = 0;
}

Value file_report(const std::filesystem::path& path) { return Value::object({{"file", Value::string(path.string())}}); }

ScriptRunner script_runner(const Script& script, std::filesystem::path out_dir, NarrationSettings narration) {
    ScriptRunner runner;
    std::deque<Step> steps(script.steps.begin(), script.steps.end());
    if (script.record) {
        const RecordSettings& record = *script.record;
        // A script's record settings become ordinary steps around its own: two steps turn into
        // start, first, second, stop. The two added steps are numbered and reported like the rest.
        steps.push_front(Step{act::RecordStart{record.file, record.fps}, std::nullopt, true});
        steps.push_back(Step{act::RecordStop{}, std::nullopt, true});
        runner.fps = record.fps;
        runner.hold = record.hold;
        runner.pointer = record.pointer;
        runner.frames = record.frames;
    }
    runner.source = std::move(steps);
    runner.out_dir = std::move(out_dir);
    runner.narration = std::move(narration);
    runner.script_mode = true;
    // The status starts at 1, so a script that ends before another value is stored does not count
    // as a success.
    exit_status_cell().store(1);
    return runner;
}

// The runner takes over the receiver. When the receiver is destroyed with it, further sends fail,
// which is how the reader thread learns that the window has gone.
ScriptRunner control_runner(ControlReceiver receiver, std::filesystem::path out_dir, NarrationSettings narration) {
    ScriptRunner runner;
    runner.source = std::move(receiver);
    runner.out_dir = std::move(out_dir);
    runner.narration = std::move(narration);
    runner.script_mode = false;
    return runner;
}

// Called once per frame, and makes at most one change of phase. The phase is taken out and Ready
// left in its place, so a handler that is done just returns, while one that goes on waiting must
// store its phase again.
void run_step(ScriptRunner& runner, DesktopApp& app, Clock::time_point now) {
    RunnerPhase current = std::exchange(runner.phase, phase::Ready{});
    if (std::holds_alternative<phase::Ready>(current)) {
        ready(runner, app, now);
    } else if (auto* waiting = std::get_if<phase::AwaitIdle>(&current)) {
        await_idle(runner, app, std::move(*waiting), now);
    } else if (auto* sleep = std::get_if<phase::Sleep>(&current)) {
        if (now >= sleep->deadline) {
            // With waiting for idle off, this phase ends on the next frame. The sleep thus passes
            // its result on through await_idle, like other steps.
            runner.phase = phase::AwaitIdle{std::move(sleep->then)};
            runner.quiet_since = now;
            runner.wait_began = now;
            runner.frames_seen = 0;
            runner.wait_for_idle = false;
        } else {
            if (app.shell != nullptr) app.shell->request_repaint_after(sleep->deadline - now);
            runner.phase = std::move(*sleep);
        }
    } else if (auto* size = std::get_if<phase::AwaitSize>(&current)) {
        await_size(runner, app, *size, now);
    } else {
        // Finished is the one phase left. It has to be restored, or the Ready set above would make
        // the next frame look for more steps.
        runner.phase = phase::Finished{};
    }
    // Keep the frames coming: at once while a step is in progress or in
    // script mode, every 50 ms while control mode waits for a line.
    if (std::holds_alternative<phase::Finished>(runner.phase) || app.shell == nullptr) return;
    if (!std::holds_alternative<phase::Ready>(runner.phase) || runner.script_mode)
        app.shell->request_repaint();
    else
        app.shell->request_repaint_after(kControlPoll);
}

}  // namespace kestro

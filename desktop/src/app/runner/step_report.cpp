// Step report lines and the end of a run: one compact JSON object per line
// on standard output, written whole under the stream's lock and flushed at
// once, so that a reader of a pipe sees each step as soon as it is reported.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "kestro/app/cli.h"
#include "kestro/app/runner.h"
#include "kestro/app/state.h"
#include "kestro/automation.h"
#include "kestro/narrate.h"
#include "kestro/record.h"

namespace kestro {

using kz::json::Value;

void write_stdout_line(std::string_view line) {
    flockfile(stdout);
    (void)std::fwrite(line.data(), 1, line.size(), stdout);
    (void)std::fflush(stdout);
    funlockfile(stdout);
}

std::string finish_json_line(std::string_view json) {
    std::string line(json);
    line += '\n';
    return line;
}

namespace {

std::string shortest_double_text(double value) {
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0, std::chars_format::fixed).ptr;
    std::string text(buffer, end);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

Value whole(std::uint64_t n) { return Value::number_unchecked(std::to_string(n)); }

// The recording's length so far, in seconds rounded to milliseconds.
Value video_seconds(const Recording& recording) {
    const double fps = recording.fps == 0 ? 1.0 : static_cast<double>(recording.fps);
    const double ms = std::round(static_cast<double>(recording.counter.frames) / fps * 1000.0);
    return Value::number_unchecked(shortest_double_text(ms / 1000.0));
}

}  // namespace

void report_step(ScriptRunner& runner, DesktopApp& app, StepResult result) {
    // The encoder is asked whether it took the step's frames, so that a
    // recording that broke fails the step that broke it.
    if (result.ok && runner.recording)
        if (Status taken = runner.recording->sink.check(); !taken.ok()) result = StepResult::failure(taken.error());
    Value line = Value::object();
    line.members().emplace_back("step", whole(runner.step_number));
    line.members().emplace_back("action", Value::string(runner.action_text));
    if (!result.ok) {
        line.members().emplace_back("ok", Value::boolean(false));
        line.members().emplace_back("error", Value::string(result.error));
        runner.failed = true;
    } else {
        line.members().emplace_back("ok", Value::boolean(true));
        if (result.value.is_object())
            for (auto& [key, value] : result.value.members()) line.set(key, std::move(value));
    }
    if (runner.recording) line.set("video_seconds", video_seconds(*runner.recording));
    if (!runner.script_mode) line.set("state", state_report(app));
    runner.write_line(finish_json_line(kz::json::write(line)));
    if (runner.script_mode && !result.ok) return finish_run(runner, app);
    runner.phase = phase::Ready{};
}

void finish_run(ScriptRunner& runner, DesktopApp& app) {
    if (runner.recording) {
        const std::shared_ptr<Recording> recording = std::move(runner.recording);
        runner.recording.reset();
        auto stopped = stop_recording(*recording);
        Value line = Value::object({{"action", Value::string("record stop")}});
        line.members().emplace_back("ok", Value::boolean(stopped.ok()));
        if (stopped.ok()) {
            line.members().emplace_back("recording", std::move(stopped).value());
        } else {
            line.members().emplace_back("error", Value::string(stopped.error()));
            runner.failed = true;
        }
        runner.write_line(finish_json_line(kz::json::write(line)));
    }
    if (runner.script_mode) {
        const Value done = Value::object({{"done", Value::boolean(true)},
                                          {"steps", whole(runner.step_number)},
                                          {"ok", Value::boolean(!runner.failed)}});
        runner.write_line(finish_json_line(kz::json::write(done)));
        exit_status_cell().store(runner.failed ? 1 : 0);
    }
    runner.phase = phase::Finished{};
    if (app.shell != nullptr) app.shell->close();
}

}  // namespace kestro

// The step executor: one state change per frame, on the window thread. A
// step is performed, then the runner waits (across frames) until the window
// is idle, then the step's report line is written.
#include <cmath>
#include <system_error>

#include "kestro/action/text.h"
#include "kestro/app/cli.h"
#include "kestro/app/frame.h"
#include "kestro/app/renderer.h"
#include "kestro/app/runner.h"
#include "kestro/app/shell.h"
#include "kestro/app/state.h"
#include "kestro/automation.h"
#include "kestro/files.h"
#include "kestro/intent.h"
#include "kestro/narrate.h"
#include "kestro/record.h"
#include "kz/text.h"

namespace kestro {

namespace {

using kz::json::Value;
using namespace std::chrono_literals;

// Carries out script or control steps by moving the runner through phases. Each run_step call
// takes the current phase, and its handler either puts it back or sets the next one. The Ready
// phase fetches a step, and perform reports it at once or starts a wait that carries what to do
// afterwards. An idle wait ends in a report, a state file, a planned command or a request for a
// picture; the picture then serves a screenshot, the start of a recording or held video frames.
// Window actions, waits and typing take another path while a recording runs.
constexpr auto kQuiet = 120ms;
constexpr std::uint32_t kIdleFrames = 6;
constexpr auto kIdleLimit = 120s;
constexpr auto kSizeLimit = 10s;
// The wait for a new size ends at whichever limit is passed first, this count of frames or the
// time above.
constexpr std::uint32_t kSizeFrames = 600;
// Frames of an idle wait come this far apart, so that its 6 frames fill its
// 120 ms of quiet; while jobs run, a look this often backs up the wake-up
// that their results give the window.
constexpr auto kIdlePace = 20ms;
constexpr auto kBusyPoll = 50ms;

constexpr std::string_view kIdleTimeout = "the window did not become idle within 120 s";
constexpr std::string_view kVideoNote = "not recording: this shows only in a video";
constexpr std::string_view kSizeNote = "the window could not take that size here (the screen may be smaller)";

Value note(std::string_view text) { return Value::object({{"note", Value::string(std::string(text))}}); }

// The actions that apply_action carries out for the executor.
constexpr std::size_t kScrollIndex = 20;
// window_action tests the index, so the order of the variant's alternatives matters. Adding one
// before Scroll shifts its index and stops the build here until the constant is changed.
static_assert(std::is_same_v<std::variant_alternative_t<kScrollIndex, ActionVariant>, act::Scroll>);
bool window_action(const Action& action) { return action.index() <= kScrollIndex || action.is<act::CopyAnswer>(); }

std::pair<float, float> inner_size() {
    if (ImGui::GetCurrentContext() == nullptr) return {0, 0};
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    return {size.x, size.y};
}

constexpr auto kPictureLimit = 20s;
constexpr float kRevealHold = 0.4f;
// Shared by all prefixes of one text: 4 prefixes stay 0.4 s each, 14 about 0.11 s.
constexpr float kTypingSeconds = 1.6f;

// The rectangle of a region as fractions of the recording's frame.
kz::Result<FracRect, std::string> frame_fraction(const DesktopApp& app, const Recording& recording,
                                                 std::string_view region) {
    auto rect = region_rect_pixels(app, region);
    if (!rect.ok()) return rect.error();
    // A recording size of 0 becomes 1, so the division below stays defined. In a frame 1920 wide,
    // a region 480 pixels wide becomes 0.25.
    const float width = recording.width == 0 ? 1.0f : static_cast<float>(recording.width);
    const float height = recording.height == 0 ? 1.0f : static_cast<float>(recording.height);
    const FracRect& r = rect.value();
    return FracRect{r.x / width, r.y / height, r.w / width, r.h / height};
}

StepResult status_result(const Status& status) {
    return status.ok() ? StepResult::success() : StepResult::failure(status.error());
}

// A step that only shows in a video, done at once on the running recording.
StepResult video_step(ScriptRunner& runner, DesktopApp& app, const Action& action) {
    // The caller must have checked that a recording runs; perform does so before it comes here.
    Recording& recording = *runner.recording;
    if (const auto* caption = action.get_if<act::Caption>())
        return status_result(
            draw_caption(recording, caption->text, caption->seconds.value_or(caption_seconds(caption->text))));
    if (const auto* title = action.get_if<act::Title>()) {
        recording.overlays.dark = app.dark_theme;
        auto shown = title_step(recording, runner.narration, title->title, title->subtitle,
                                title->seconds.value_or(3.0f), title->chapter, title->narrate, runner.narration_warned);
        if (!shown.ok()) return StepResult::failure(shown.error());
        return StepResult::success(std::move(shown).value());
    }
    if (const auto* narrate = action.get_if<act::Narrate>()) {
        auto spoken = speak_text(recording, runner.narration, narrate->text, narrate->caption, narrate->block,
                                 runner.narration_warned);
        if (!spoken.ok()) return StepResult::failure(spoken.error());
        return StepResult::success(std::move(spoken).value());
    }
    if (const auto* chapter = action.get_if<act::Chapter>())
        return status_result(mark_chapter(recording, chapter->title));
    if (const auto* zoom = action.get_if<act::Zoom>()) {
        // Stays empty when the step names no region, and zoom_frames gets it that way. A named
        // region that cannot be resolved fails the step before any frame is made.
        std::optional<FracRect> target;
        if (zoom->region) {
            auto rect = frame_fraction(app, recording, *zoom->region);
            if (!rect.ok()) return StepResult::failure(rect.error());
            target = rect.value();
        }
        return status_result(zoom_frames(recording, target, zoom->seconds.value_or(0.9f)));
    }
    if (const auto* highlight = action.get_if<act::Highlight>()) {
        auto rect = frame_fraction(app, recording, highlight->region);
        if (!rect.ok()) return StepResult::failure(rect.error());
        return status_result(highlight_frames(recording, rect.value(), highlight->seconds.value_or(1.5f)));
    }
    // What is left must be a Wait, as perform sends only the video_only kinds and Wait. A kind
    // added to video_only needs its own branch above, or this dereferences null.
    const auto& wait = *action.get_if<act::Wait>();
    return hold_wait_frames(wait.ms, runner);
}

// A window action while recording: the click ring first, then the action.
void perform_recorded(ScriptRunner& runner, DesktopApp& app, const Step& step, float hold, Clock::time_point now) {
    const Action& action = step.action;
    if (const auto* set = action.get_if<act::Set>()) {
        if (std::optional<std::string> symbol = keep_for_reveal(runner, app, *set)) {
            // Brought into view first; the same step runs again with its row
            // on screen and the same number, and only then is reported.
            set_reveal_input(app, *symbol);
            // Marks this text as revealed, which makes keep_for_reveal give nothing on the second
            // pass.
            runner.revealed_step = runner.action_text;
            // ready counts the step again when it takes it from pending, so the number is lowered
            // here to come out the same.
            --runner.step_number;
            runner.pending.push_front(step);
            // Holding the revealed view ends in Ready instead of a report, so this first pass
            // writes no report line and the next step taken is the one put back.
            auto ready = std::make_shared<after::SavedPhase>();
            ready->phase = phase::Ready{};
            return begin_wait(runner, after::Hold{StepResult::success(), std::move(ready), kRevealHold}, now);
        }
    }
    // The region is looked up before the action is applied, because the action may move it or take
    // it off the screen.
    StepResult ring = add_click_overlay(runner, app, action);
    if (!ring.ok) return report_step(runner, app, std::move(ring));
    std::optional<std::string_view> typed;
    if (const auto* search = action.get_if<act::Search>()) typed = search->text;
    if (const auto* ask = action.get_if<act::Ask>()) typed = ask->question;
    // Blank text has nothing to show being typed, so such a Search or Ask is applied directly
    // below.
    if (typed && !kz::trim_unicode_space(*typed).empty()) {
        std::vector<std::string> prefixes = typing_prefixes(*typed);
        const float each = kTypingSeconds / static_cast<float>(prefixes.size());
        // The action itself is not applied yet: typing does that once the last prefix has been
        // shown and held.
        runner.phase = phase::Typing{step, std::deque<std::string>(prefixes.begin(), prefixes.end()),
                                     hold, step.wait,
                                     each, action.is<act::Ask>()};
        return;
    }
    ActionResult applied = apply_action(app, action);
    if (!applied.ok()) return report_step(runner, app, StepResult::failure(applied.error()));
    runner.recording->overlays.dark = app.dark_theme;
    enter_idle_wait(runner, step.wait, StepResult::success(std::move(applied).value().value_or(Value())), hold, now);
}

bool video_only(const Action& action) {
    return action.is<act::Caption>() || action.is<act::Title>() || action.is<act::Narrate>() ||
           action.is<act::Chapter>() || action.is<act::Zoom>() || action.is<act::Highlight>();
}

void perform(ScriptRunner& runner, DesktopApp& app, const Step& step, Clock::time_point now) {
    const Action& action = step.action;
    const float hold = step.hold.value_or(runner.hold);
    // This test comes before the plain path below, which would apply the action without ring,
    // typing or held frames.
    if (window_action(action) && runner.recording) return perform_recorded(runner, app, step, hold, now);
    if (window_action(action)) {
        ActionResult applied = apply_action(app, action);
        if (!applied.ok()) return report_step(runner, app, StepResult::failure(applied.error()));
        enter_idle_wait(runner, step.wait, StepResult::success(std::move(applied).value().value_or(Value())), hold,
                        now);
        return;
    }
    // While recording, a Wait becomes frames of video and takes no Sleep phase. Without a
    // recording it falls through to the timed wait, and the video kinds end in a note near the
    // end.
    if (runner.recording && (video_only(action) || action.is<act::Wait>()))
        return report_step(runner, app, video_step(runner, app, action));
    // The result of the action is dropped, because await_size measures the window itself to find
    // out whether the size was taken.
    if (const auto* resize = action.get_if<act::Resize>()) {
        (void)apply_action(app, action);
        runner.phase = phase::AwaitSize{now, resize->width, resize->height, 0, hold};
        return;
    }
    if (const auto* wait = action.get_if<act::Wait>()) {
        // Capped at 600000 ms, ten minutes, which also keeps the conversion to a signed count in
        // range.
        const auto ms = std::chrono::milliseconds(static_cast<std::int64_t>(std::min<std::uint64_t>(wait->ms, 600000)));
        runner.phase = phase::Sleep{now + ms, after::Report{StepResult::success()}};
        return;
    }
    if (action.is<act::WaitIdle>()) return begin_wait(runner, after::Report{StepResult::success()}, now);
    if (const auto* state = action.get_if<act::State>()) {
        std::optional<std::filesystem::path> path;
        if (state->file) {
            auto resolved = output_path(runner.out_dir, *state->file);
            if (!resolved.ok()) return report_step(runner, app, StepResult::failure(resolved.error()));
            path = std::move(resolved).value();
        }
        begin_wait(runner, after::WriteState{std::move(path)}, now);
        // Must follow begin_wait, which sets the flag to true. With a step that does not wait, the
        // state is written at the next await_idle call.
        runner.wait_for_idle = step.wait;
        return;
    }
    if (action.is<act::Quit>()) {
        // Reported before the run is finished, so that the Quit step gets its own report.
        report_step(runner, app, StepResult::success());
        return finish_run(runner, app);
    }
    if (const auto* command = action.get_if<act::Do>())
        return begin_wait(runner, after::RunCommand{command->sentence, command->run}, now);
    if (const auto* shot = action.get_if<act::Screenshot>()) {
        auto path = output_path(runner.out_dir, shot->file);
        if (!path.ok()) return report_step(runner, app, StepResult::failure(path.error()));
        return begin_wait(runner, after::SaveScreenshot{std::move(path).value(), shot->region}, now);
    }
    if (const auto* start = action.get_if<act::RecordStart>()) {
        if (runner.recording)
            return report_step(runner, app, StepResult::failure("a recording is running already (record stop first)"));
        // The rate stays in the runner, so a later record start that gives none uses this one
        // again.
        runner.fps = start->fps.value_or(runner.fps);
        auto path = output_path(runner.out_dir, start->file);
        if (!path.ok()) return report_step(runner, app, StepResult::failure(path.error()));
        // The recording does not exist yet: it is created in start_video, from a picture taken
        // after the window has settled.
        return begin_wait(
            runner,
            after::StartRecording{std::move(path).value(), runner.fps, runner.hold, runner.pointer, runner.frames},
            now);
    }
    if (action.is<act::RecordStop>()) {
        if (!runner.recording) return report_step(runner, app, StepResult::failure("nothing is being recorded"));
        // Taken out of the runner before stopping, so even when stop_recording fails the runner no
        // longer counts as recording and a new record start is accepted.
        const std::shared_ptr<Recording> recording = std::move(runner.recording);
        runner.recording.reset();
        auto stopped = stop_recording(*recording);
        if (!stopped.ok()) return report_step(runner, app, StepResult::failure(stopped.error()));
        return report_step(runner, app, StepResult::success(record_stop_report(std::move(stopped).value())));
    }
    if (video_only(action)) return report_step(runner, app, StepResult::success(note(kVideoNote)));
    report_step(runner, app, StepResult::failure(runner.action_text + ": not built yet"));
}

// Continues a phase that a Hold interrupted. begin_wait has overwritten the timers and the idle
// flag for the hold, so they are put back together with the phase.
void restore(ScriptRunner& runner, const after::SavedPhase& saved) {
    runner.phase = saved.phase;
    runner.quiet_since = saved.quiet_since;
    runner.wait_began = saved.wait_began;
    runner.frames_seen = saved.frames_seen;
    runner.wait_for_idle = saved.wait_for_idle;
}

void save_screenshot(ScriptRunner& runner, DesktopApp& app, const after::SaveScreenshot& shot, const Image& image) {
    auto read = window_picture(image);
    if (!read.ok()) return report_step(runner, app, StepResult::failure(read.error()));
    Picture picture = std::move(read).value();
    if (shot.region) {
        const float scale = app.shell != nullptr ? app.shell->pixels_per_point() : 1.0f;
        // Resolved against the picture's own size rather than the window's, since the rows are cut
        // from that picture.
        auto rect = resolve_region(*shot.region, app_regions(app), picture.width, picture.height, scale);
        if (!rect.ok()) return report_step(runner, app, StepResult::failure(rect.error()));
        // Clipped to the picture by resolve_region.
        const PixelRect& r = rect.value();
        Picture cut;
        cut.width = r.w;
        cut.height = r.h;
        // Widened to size_t before multiplying, because the product of two 32-bit sizes could wrap
        // around.
        cut.rgba.resize(std::size_t{r.w} * r.h * 4);
        for (std::uint32_t row = 0; row < r.h; ++row) {
            // Byte offset of the row's first pixel, at 4 bytes a pixel. In a picture 100 wide, a
            // region at x 10 and y 5 starts at (5 * 100 + 10) * 4 = 2040.
            const std::size_t from = (std::size_t{r.y + row} * picture.width + r.x) * 4;
            std::copy_n(picture.rgba.begin() + static_cast<std::ptrdiff_t>(from), std::size_t{r.w} * 4,
                        cut.rgba.begin() + static_cast<std::ptrdiff_t>(std::size_t{row} * r.w * 4));
        }
        picture = std::move(cut);
    }
    const std::string saving = "could not save " + shot.path.string() + ": ";
    if (!action_text::ascii_equal(shot.path.extension().string(), ".png"))
        return report_step(runner, app,
                           StepResult::failure(saving + "pictures are saved as PNG (a name ending in .png)"));
    if (Status written = write_png(shot.path, picture.width, picture.height, picture.rgba); !written.ok())
        return report_step(runner, app, StepResult::failure(saving + written.error()));
    // The width and height added to the report are those of the saved picture, so after a cut they
    // are the region's size, not the window's.
    Value value = file_report(shot.path);
    value.members().emplace_back("width", Value::integer(picture.width));
    value.members().emplace_back("height", Value::integer(picture.height));
    value.members().emplace_back("renderer", Value::string(std::string(short_name(app.renderer))));
    report_step(runner, app, StepResult::success(std::move(value)));
}

void start_video(ScriptRunner& runner, DesktopApp& app, const after::StartRecording& start, const Image& image) {
    auto read = window_picture(image);
    if (!read.ok()) return report_step(runner, app, StepResult::failure(read.error()));
    RecordingOptions options{start.path, start.fps, start.pointer, start.frames, app.dark_theme};
    auto started = start_recording(options, read.value());
    if (!started.ok()) return report_step(runner, app, StepResult::failure(started.error()));
    // The runner owns the recording from here on, and a set pointer is what the other steps test
    // to see whether one runs.
    runner.recording = std::make_shared<Recording>(std::move(started).value());
    runner.recording->narration = runner.narration;
    // Size and rate are read back from the recording, so the report gives what it really uses and
    // not what was asked for.
    Value value = Value::object({{"recording", Value::string(start.path.string())},
                                 {"width", Value::integer(runner.recording->width)},
                                 {"height", Value::integer(runner.recording->height)},
                                 {"fps", Value::integer(runner.recording->fps)}});
    report_step(runner, app, StepResult::success(std::move(value)));
}

void hold_picture(ScriptRunner& runner, DesktopApp& app, after::Hold hold, const Image& image) {
    auto read = window_picture(image);
    if (!read.ok()) return report_step(runner, app, StepResult::failure(read.error()));
    if (runner.recording) {
        // The new picture and theme must be in place before hold_frames adds the frames that show
        // them.
        set_window_image(*runner.recording, read.value());
        runner.recording->overlays.dark = app.dark_theme;
        if (Status held = hold_frames(*runner.recording, hold.seconds); !held.ok())
            return report_step(runner, app, StepResult::failure(held.error()));
    }
    // With a saved phase the result of the hold is dropped. The reveal and the typed prefixes use
    // this, so that a step made of many holds is reported once, at its end.
    if (hold.then) return restore(runner, *hold.then);
    report_step(runner, app, std::move(hold.result));
}

void await_picture(ScriptRunner& runner, DesktopApp& app, phase::AwaitPicture waiting, Clock::time_point now) {
    // A picture already in the app is ignored until this wait has asked for its own, as it may
    // show the window before the step.
    const std::shared_ptr<const Image> picture = waiting.asked ? app.frame_picture : nullptr;
    if (!picture) {
        if (!waiting.asked) {
            if (app.shell != nullptr) app.shell->request_screenshot();
            // The idle wait is over, so quiet_since is reused as the time of the request, from
            // which the 20 s limit is counted.
            runner.quiet_since = now;
            waiting.asked = true;
        } else if (now - runner.quiet_since > kPictureLimit) {
            return report_step(runner, app, StepResult::failure("the renderer gave no picture of the window"));
        }
        runner.phase = std::move(waiting);
        return;
    }
    if (const auto* shot = std::get_if<after::SaveScreenshot>(&waiting.then))
        return save_screenshot(runner, app, *shot, *picture);
    if (const auto* start = std::get_if<after::StartRecording>(&waiting.then))
        return start_video(runner, app, *start, *picture);
    // Only a Hold can be left: await_idle passes just three kinds on to this phase, and the other
    // two are handled above.
    hold_picture(runner, app, std::get<after::Hold>(std::move(waiting.then)), *picture);
}

// Shows one prefix per call. Each goes through an idle wait, a picture and a hold, and restore
// then brings this phase back with the remaining prefixes. With 3 prefixes it is entered 4 times,
// the last time to apply the action.
void typing(ScriptRunner& runner, DesktopApp& app, phase::Typing typing, Clock::time_point now) {
    if (!typing.prefixes.empty()) {
        std::string prefix = std::move(typing.prefixes.front());
        typing.prefixes.pop_front();
        if (typing.ask) {
            app.question = std::move(prefix);
        } else {
            app.search_text = std::move(prefix);
            app.search_cursor = 0;
        }
        auto next = std::make_shared<after::SavedPhase>();
        const float seconds = typing.seconds_per_prefix;
        next->phase = std::move(typing);
        return begin_wait(runner, after::Hold{StepResult::success(), std::move(next), seconds}, now);
    }
    // The field already shows the whole text, since the last prefix is the full one; now the
    // action itself is carried out.
    ActionResult applied = apply_action(app, typing.step.action);
    if (!applied.ok()) return report_step(runner, app, StepResult::failure(applied.error()));
    if (runner.recording) runner.recording->overlays.dark = app.dark_theme;
    enter_idle_wait(runner, typing.wait, StepResult::success(std::move(applied).value().value_or(Value())), typing.hold,
                    now);
}

void write_state(ScriptRunner& runner, DesktopApp& app, const std::optional<std::filesystem::path>& path) {
    Value report = state_report(app);
    // Without a path the state goes into the report line itself; with one the report only names
    // the file.
    if (!path) return report_step(runner, app, StepResult::success(Value::object({{"state", std::move(report)}})));
    const std::string text = finish_json_line(kz::json::write_pretty(report));
    if (auto written = replace_file(*path, text); !written.ok())
        return report_step(runner, app,
                           StepResult::failure("could not write " + path->string() + ": " + written.error()));
    report_step(runner, app, StepResult::success(file_report(*path)));
}

void run_command(ScriptRunner& runner, DesktopApp& app, const after::RunCommand& command) {
    // The sentence is interpreted against the state at this moment, after the idle wait, so it
    // sees the effects of earlier steps.
    const CommandPlan planned = interpret_command(command.sentence, state_report(app));
    if (const std::string* refusal = planned.refusal()) return report_step(runner, app, StepResult::failure(*refusal));
    // Read only after a refusal has been ruled out, because there is then a plan to point to.
    const Plan& plan = *planned.plan();
    Value texts = Value::array();
    for (const std::string& text : plan_texts(plan.actions)) texts.push_back(Value::string(text));
    Value value = Value::object({{"plan", std::move(texts)}, {"runs", Value::boolean(command.run)}});
    if (plan.say) value.members().emplace_back("say", Value::string(*plan.say));
    // Pushed to the front in reverse to keep their order: with actions A and B and X already
    // pending, B goes in first, then A, giving A, B, X. Each then runs as a step with its own
    // number and report.
    if (command.run)
        for (auto it = plan.actions.rbegin(); it != plan.actions.rend(); ++it)
            runner.pending.push_front(Step{*it, std::nullopt, true});
    report_step(runner, app, StepResult::success(std::move(value)));
}

// Takes the next step; false when control mode found no line waiting.
bool ready(ScriptRunner& runner, DesktopApp& app, Clock::time_point now) {
    std::optional<Step> step;
    // Steps put back by a reveal or planned by a command come before the script or the control
    // lines.
    if (!runner.pending.empty()) {
        step = std::move(runner.pending.front());
        runner.pending.pop_front();
    } else if (auto* steps = std::get_if<std::deque<Step>>(&runner.source)) {
        // The record stop that the record settings put last has nothing to
        // do when the script stopped its recording itself.
        if (steps->size() == 1 && runner.closing_stop && !runner.recording) steps->clear();
        if (steps->empty()) {
            finish_run(runner, app);
            return true;
        }
        step = std::move(steps->front());
        steps->pop_front();
    } else {
        // A received message is handled before the end of the sender is looked at, so the run does
        // not finish over a line in hand.
        ControlReceiver::Received received = std::get<ControlReceiver>(runner.source).try_receive();
        if (!received.message) {
            if (received.sender_gone) finish_run(runner, app);
            return received.sender_gone;
        }
        // A message without a line ends the run, just as a script with no steps left does.
        if (!received.message->line) {
            finish_run(runner, app);
            return true;
        }
        const std::string& line = *received.message->line;
        // A line that is too long is not parsed, but it still takes a step number and gets a
        // failure report, so that its sender has an answer.
        if (received.message->too_long) {
            ++runner.step_number;
            runner.action_text = std::string(kz::trim_unicode_space(line)) + "…";
            report_step(runner, app, StepResult::failure(control_line_too_long()));
            return true;
        }
        auto read = control_line_step(line);
        if (!read) return true;  // a blank line is no step
        // A line that cannot be read is numbered and reported like a step, with the line's own
        // text in place of the action's.
        if (!read->ok()) {
            ++runner.step_number;
            runner.action_text = std::string(kz::trim_unicode_space(line));
            report_step(runner, app, StepResult::failure(read->error()));
            return true;
        }
        step = std::move(*read).value();
    }
    ++runner.step_number;
    // Must be set before perform, because keep_for_reveal compares this text with that of the step
    // last revealed.
    runner.action_text = action_to_text(step->action);
    perform(runner, app, *step, now);
    return true;
}

// Asks for the frame the runner needs next, and for no other: a frame at
// once to take the next script step or to ask for a picture; a paced one
// during an idle wait; the deadline of a timed wait. Control mode with no
// line waiting asks for nothing: a line that comes wakes the window.
void ask_next_frame(const ScriptRunner& runner, DesktopApp& app, Clock::time_point now, bool took_line) {
    // Dereferenced without a check, as run_step returns earlier when there is no shell.
    Shell& shell = *app.shell;
    if (std::holds_alternative<phase::Ready>(runner.phase)) {
        // took_line is also true when another phase has just ended in Ready, so control mode then
        // looks once more for pending steps or lines that came in the meantime.
        if (runner.script_mode || took_line) shell.request_repaint();
    } else if (const auto* sleep = std::get_if<phase::Sleep>(&runner.phase)) {
        // A deadline that has already passed gives a delay of zero, not a negative one.
        shell.request_repaint_after(sleep->deadline > now ? sleep->deadline - now : Clock::duration::zero());
    } else if (std::holds_alternative<phase::AwaitIdle>(runner.phase)) {
        // A wait that does not need idleness ends at its next look, so there is no reason to pace
        // it.
        if (!runner.wait_for_idle)
            shell.request_repaint();
        else
            shell.request_repaint_after(window_busy(app) ? kBusyPoll : kIdlePace);
    } else if (const auto* picture = std::get_if<phase::AwaitPicture>(&runner.phase); picture && picture->asked) {
        // The picture wakes the window when the renderer has it.
        shell.request_repaint_after(kBusyPoll);
    } else if (std::holds_alternative<phase::AwaitSize>(runner.phase)) {
        // So does the window's new size.
        shell.request_repaint_after(kBusyPoll);
    } else {
        // Covers Typing and a picture not yet asked for; both have work to do on the very next
        // frame.
        shell.request_repaint();
    }
}

void await_idle(ScriptRunner& runner, DesktopApp& app, phase::AwaitIdle waiting, Clock::time_point now) {
    ++runner.frames_seen;
    const bool busy = window_busy(app);
    // Any busy frame starts the quiet time afresh.
    if (busy) runner.quiet_since = now;
    bool timed_out = false;
    bool ends = !runner.wait_for_idle;
    // Both conditions must hold. The frames count from the start of the wait, busy ones included:
    // after 10 busy frames only the 120 ms of quiet are still needed, while with frames 100 ms
    // apart the sixth comes at about 600 ms.
    if (!ends && !busy && runner.frames_seen >= kIdleFrames && now - runner.quiet_since >= kQuiet) ends = true;
    if (!ends && now - runner.wait_began > kIdleLimit) ends = timed_out = true;
    if (!ends) {
        runner.phase = std::move(waiting);
        return;
    }
    if (auto* report = std::get_if<after::Report>(&waiting.then)) {
        // Only a plain report turns a timeout into a failure. Writing the state and running a
        // command go ahead with the window as it is.
        if (timed_out) return report_step(runner, app, StepResult::failure(std::string(kIdleTimeout)));
        return report_step(runner, app, std::move(report->result));
    }
    if (const auto* state = std::get_if<after::WriteState>(&waiting.then)) return write_state(runner, app, state->path);
    if (!std::holds_alternative<after::RunCommand>(waiting.then)) {
        // Hold, SaveScreenshot, StartRecording: a picture of the window,
        // also after a wait that timed out.
        runner.phase = phase::AwaitPicture{std::move(waiting.then), false};
        return;
    }
    run_command(runner, app, std::get<after::RunCommand>(waiting.then));
}

void await_size(ScriptRunner& runner, DesktopApp& app, phase::AwaitSize waiting, Clock::time_point now) {
    (void)app;
    const auto [width, height] = inner_size();
    // Less than one unit of difference counts as a match, so a fractional size does not keep the
    // wait going.
    const bool matches = std::fabs(width - waiting.width) < 1.0f && std::fabs(height - waiting.height) < 1.0f;
    // The phase goes back with its count raised but began unchanged, so the time limit covers the
    // whole wait.
    if (!matches && waiting.frames <= kSizeFrames && now - waiting.began <= kSizeLimit) {
        ++waiting.frames;
        runner.phase = waiting;
        return;
    }
    // Reports the size measured now, which may differ from the one asked for. Missing the size
    // adds a note and does not fail the step.
    Value value = Value::object({{"width", window_measure(width)}, {"height", window_measure(height)}});
    if (!matches) value.members().emplace_back("note", Value::string(std::string(kSizeNote)));
    enter_idle_wait(runner, true, StepResult::success(std::move(value)), waiting.hold, now);
}

}  // namespace

// An absolute name is taken as it stands; a relative one is joined to the folder if it never
// climbs above it. "a/../b" counts 1, 0, 1 and passes, while "a/../../b" reaches -1 and is
// refused.
kz::Result<std::filesystem::path, std::string> output_path(const std::filesystem::path& folder, std::string_view name) {
    namespace fs = std::filesystem;
    fs::path result;
    if (!name.empty() && name.front() == '/') {
        result = fs::path(std::string(name));
    } else {
        // Counted on the name's own parts, so that a link inside the folder
        // is not needed to decide.
        long depth = 0;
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
    std::error_code ignored;
    // An error in making the folders is not reported here; the path is returned all the same, and
    // writing to it later has to fail by itself.
    if (result.has_parent_path()) fs::create_directories(result.parent_path(), ignored);
    return result;
}

// Wait for idleness before reporting a step's result. While recording, the wait argument is
// ignored, because the held picture should show the settled window.
void enter_idle_wait(ScriptRunner& runner, bool wait, StepResult result, float hold, Clock::time_point now) {
    if (runner.recording) {
        begin_wait(runner, after::Hold{std::move(result), nullptr, hold}, now);
    } else {
        begin_wait(runner, after::Report{std::move(result)}, now);
        // Set after begin_wait, which would otherwise overwrite it with true.
        runner.wait_for_idle = wait;
    }
}

// The one place where an idle wait starts. It resets the flag, both times and the frame count
// together, so nothing of an earlier wait can end this one too soon.
void begin_wait(ScriptRunner& runner, AfterIdle then, Clock::time_point now) {
    runner.phase = phase::AwaitIdle{std::move(then)};
    runner.wait_for_idle = true;
    runner.quiet_since = now;
    runner.wait_began = now;
    runner.frames_seen = 0;
}

Value file_report(const std::filesystem::path& path) { return Value::object({{"file", Value::string(path.string())}}); }

Value record_stop_report(Value report) { return Value::object({{"recording", std::move(report)}}); }

ScriptRunner script_runner(const Script& script, std::filesystem::path out_dir, NarrationSettings narration) {
    ScriptRunner runner;
    std::deque<Step> steps(script.steps.begin(), script.steps.end());
    if (script.record) {
        const RecordSettings& record = *script.record;
        // The record settings become ordinary steps around the script's own, so they take step
        // numbers and are reported like the others.
        steps.push_front(Step{act::RecordStart{record.file, record.fps}, std::nullopt, true});
        steps.push_back(Step{act::RecordStop{}, std::nullopt, true});
        // Lets ready drop the added stop when the script has already stopped its recording, where
        // it would otherwise be reported as a failure.
        runner.closing_stop = true;
        runner.fps = record.fps;
        runner.hold = record.hold;
        runner.pointer = record.pointer;
        runner.frames = record.frames;
    }
    runner.source = std::move(steps);
    runner.out_dir = std::move(out_dir);
    runner.narration = std::move(narration);
    runner.script_mode = true;
    // Stored before any step has run, so the cell reads 1 until something stores another value.
    // control_runner leaves it alone.
    exit_status_cell().store(1);
    return runner;
}

ScriptRunner control_runner(ControlReceiver receiver, std::filesystem::path out_dir, NarrationSettings narration) {
    ScriptRunner runner;
    runner.source = std::move(receiver);
    runner.out_dir = std::move(out_dir);
    runner.narration = std::move(narration);
    runner.script_mode = false;
    return runner;
}

void run_step(ScriptRunner& runner, DesktopApp& app, Clock::time_point now) {
    // The phase is moved out and Ready left in its place. A handler that still has to wait must
    // therefore put its phase back, or the next call takes a new step.
    RunnerPhase current = std::exchange(runner.phase, phase::Ready{});
    bool took_line = true;
    if (std::holds_alternative<phase::Ready>(current)) {
        took_line = ready(runner, app, now);
    } else if (auto* waiting = std::get_if<phase::AwaitIdle>(&current)) {
        await_idle(runner, app, std::move(*waiting), now);
    } else if (auto* sleep = std::get_if<phase::Sleep>(&current)) {
        if (now >= sleep->deadline) {
            begin_wait(runner, std::move(sleep->then), now);
            // The sleep was the wait, so what follows needs no idle window and is done at the next
            // call.
            runner.wait_for_idle = false;
        } else {
            runner.phase = std::move(*sleep);
        }
    } else if (auto* size = std::get_if<phase::AwaitSize>(&current)) {
        await_size(runner, app, *size, now);
    } else if (auto* picture = std::get_if<phase::AwaitPicture>(&current)) {
        await_picture(runner, app, std::move(*picture), now);
    } else if (auto* typed = std::get_if<phase::Typing>(&current)) {
        typing(runner, app, std::move(*typed), now);
    } else {
        // Finished has to be put back after the exchange above; otherwise a run that has ended
        // would start taking steps again.
        runner.phase = phase::Finished{};
    }
    // A finished run asks for no more frames, and without a shell there is nobody to ask.
    if (std::holds_alternative<phase::Finished>(runner.phase) || app.shell == nullptr) return;
    ask_next_frame(runner, app, now, took_line);
}

}  // namespace kestro

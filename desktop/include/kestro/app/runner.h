// The step executor that drives the window from a script or from control
// lines: one state change per frame with its waits for idle, the step report
// lines and the run summary, the window pictures of screenshots and
// recordings, the steps that show only in a video, and the window's state
// report. It reads and changes the application state (kestro/app.h), whose
// runner slot holds it while a plan drives the window.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kestro/action.h"
#include "kestro/automation.h"
#include "kestro/search.h"
#include "kz/json.h"
#include "kz/result.h"

namespace kestro {

// ---- The window's state report ---------------------------------------------------

struct DesktopApp;

// A window measure: the float rounded half away from zero, in its shortest
// text with a fraction part ("1280.0"); null when it is not finite.
kz::json::Value window_measure(float value);
// A float in its shortest text with a fraction part, not rounded ("1.5").
kz::json::Value float_number(float value);

// One capability-search result of a list at `position` (from 0).
kz::json::Value result_item(const SearchHit& hit, std::size_t position);

// Whether the window is busy: a question being read, an edit waiting for its
// computation, queued widget actions, a waiting scroll request, or, with a
// page open, its computation or a figure drawing in flight.
bool window_busy(const DesktopApp& app);

// The window's account of itself as one JSON object: window, view, model,
// capability, path, search, navigation, ask box, unread question, the page's
// sections or the model overview, About box, idle flag and region rectangles.
// Reads the application state, the toolkit's screen size and the shell's
// pixels per point; what the panels recorded comes from the last frame.
kz::json::Value state_report(const DesktopApp& app);

// ---- The control-input thread -------------------------------------------------------

// Starts control_input_reader on a detached thread named "control-input"
// with the default stack size; false when the thread cannot be started (the
// sender is then dropped).
bool start_control_input(ControlSender sender, std::function<void()> repaint);

// ---- The step executor ------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// The outcome of one step: a success with a value, whose object members join
// the step's report line, or a failure with its message.
struct StepResult {
    bool ok = true;
    kz::json::Value value;
    std::string error;
    static StepResult success(kz::json::Value value = {}) { return {true, std::move(value), {}}; }
    static StepResult failure(std::string message) { return {false, {}, std::move(message)}; }
};

// What to do once the window is idle.
namespace after {
struct Report {
    StepResult result;
};
struct WriteState {
    std::optional<std::filesystem::path> path;
};
struct RunCommand {
    std::string sentence;
    bool run = true;
};
// A phase saved to go on with after a held picture, with its wait bookkeeping.
struct SavedPhase;
// Take the window's picture and hold it in the video for the seconds, then go
// on with the continuation when there is one, else report the result.
struct Hold {
    StepResult result;
    std::shared_ptr<const SavedPhase> then;
    float seconds = 0;
};
// Take the window's picture and save it (a Screenshot step).
struct SaveScreenshot {
    std::filesystem::path path;
    std::optional<std::string> region;
};
// Take the window's picture and start a recording with it.
struct StartRecording {
    std::filesystem::path path;
    std::uint32_t fps = 30;
    float hold = 1.2f;
    bool pointer = true;
    bool frames = false;
};
}  // namespace after
using AfterIdle = std::variant<after::Report, after::WriteState, after::RunCommand, after::Hold, after::SaveScreenshot,
                               after::StartRecording>;

// What the runner is doing now.
namespace phase {
struct Ready {};
struct AwaitIdle {
    AfterIdle then;
};
struct Sleep {
    Clock::time_point deadline;
    AfterIdle then;
};
struct AwaitSize {
    Clock::time_point began;
    float width = 0;
    float height = 0;
    std::uint32_t frames = 0;
    float hold = 0;
};
// Waiting for a picture of the whole window (asked for once).
struct AwaitPicture {
    AfterIdle then;
    bool asked = false;
};
// Typing the text of a Search or Ask into its box for a video, one prefix
// at a time.
struct Typing {
    Step step;
    std::deque<std::string> prefixes;
    float hold = 0;
    bool wait = true;
    float seconds_per_prefix = 0;
    bool ask = false;  // the ask box, else the search box
};
struct Finished {};
}  // namespace phase
using RunnerPhase = std::variant<phase::Ready, phase::AwaitIdle, phase::Sleep, phase::AwaitSize, phase::AwaitPicture,
                                 phase::Typing, phase::Finished>;

namespace after {
struct SavedPhase {
    RunnerPhase phase;
    Clock::time_point quiet_since{};
    Clock::time_point wait_began{};
    std::uint32_t frames_seen = 0;
    bool wait_for_idle = true;
};
}  // namespace after

// Where steps come from when nothing is pending: a script's remaining steps,
// or the control channel.
using StepSource = std::variant<std::deque<Step>, ControlReceiver>;

// Writes one report line (the text ends in a line feed).
using LineWriter = std::function<void(std::string_view)>;
// One fwrite of the line under the standard output's lock, then a flush;
// errors ignored.
void write_stdout_line(std::string_view line);

struct Recording;

// The step executor's state; the application state holds it while a plan
// drives the window.
struct ScriptRunner {
    std::deque<Step> pending;
    std::string action_text;
    std::filesystem::path out_dir = ".";
    NarrationSettings narration;
    StepSource source;
    RunnerPhase phase;
    Clock::time_point quiet_since{};
    Clock::time_point wait_began{};
    std::uint32_t frames_seen = 0;
    bool wait_for_idle = true;
    std::uint64_t step_number = 0;
    std::uint32_t fps = 30;
    float hold = 1.2f;
    bool pointer = true;
    bool frames = false;
    std::optional<std::string> revealed_step;
    bool failed = false;
    bool script_mode = true;
    // The script's record settings put a record stop after its last step;
    // it is dropped when no recording runs by then.
    bool closing_stop = false;
    // The video being recorded, and whether the run has warned once about
    // silent narration.
    std::shared_ptr<Recording> recording;
    bool narration_warned = false;
    // Where the report lines go: standard output unless a test catches them.
    LineWriter write_line = write_stdout_line;
};

// A runner of a script's steps (with the recording's start and stop steps
// around them when the script records), in script mode; sets the run's exit
// status to 1 until the run ends.
ScriptRunner script_runner(const Script& script, std::filesystem::path out_dir, NarrationSettings narration);
// A runner of the control channel's lines, not in script mode.
ScriptRunner control_runner(ControlReceiver receiver, std::filesystem::path out_dir, NarrationSettings narration);

// One frame of the executor: at most one state change, never waiting.
// `now` is the frame's instant (the injected clock).
void run_step(ScriptRunner& runner, DesktopApp& app, Clock::time_point now);

// Where a step writes a file: a name starting with "/" as given; any other
// inside the folder, refused when its ".." parts climb out of it. The
// result's missing parent folders are made (a failure shows when writing).
kz::Result<std::filesystem::path, std::string> output_path(const std::filesystem::path& folder, std::string_view name);

// The wait for idle that ends a performed step.
void enter_idle_wait(ScriptRunner& runner, bool wait, StepResult result, float hold, Clock::time_point now);
void begin_wait(ScriptRunner& runner, AfterIdle then, Clock::time_point now);
// {"file": path}.
kz::json::Value file_report(const std::filesystem::path& path);
// {"recording": the recording's report}.
kz::json::Value record_stop_report(kz::json::Value report);

// ---- Window pictures and video steps ------------------------------------------------

struct Image;
struct Picture;
struct FracRect;

// The window picture as an RGBA picture of the same size; "the picture has
// no pixels" when its buffer is shorter than width x height x 4 bytes.
kz::Result<Picture, std::string> window_picture(const Image& image);
// Seconds a caption shows: words / 2.6 + 1.0, at least 2.5.
float caption_seconds(std::string_view text);
// Pushes fps x ms / 1000 frames (rounded half away from zero) of the current
// picture into the runner's recording: a wait that costs no real time.
StepResult hold_wait_frames(std::uint64_t ms, ScriptRunner& runner);
// The prefixes in which a text is typed for a video: up to 14, each ending
// at a space or at the end, the last being the whole text.
std::vector<std::string> typing_prefixes(std::string_view text);
// The window's recorded regions (of the last frame) by name.
RegionMap app_regions(const DesktopApp& app);
// A region text (a name or "x,y,w,h") as a rectangle in window pixels, from
// the toolkit's screen size and the shell's pixels per point.
kz::Result<FracRect, std::string> region_rect_pixels(const DesktopApp& app, std::string_view text);
// Whether a recorded Set must first bring its input into view: the input's
// symbol as the page holds it, when the page is open, the input has no
// recorded row on screen and this step was not brought into view already.
std::optional<std::string> keep_for_reveal(const ScriptRunner& runner, const DesktopApp& app, const act::Set& set);
// Asks the open page to bring the input of `symbol` into view.
void set_reveal_input(DesktopApp& app, const std::string& symbol);
// The pointer's glide and click ring on the action's target region, while a
// recording runs with its pointer; nothing when the target is not on screen.
StepResult add_click_overlay(ScriptRunner& runner, const DesktopApp& app, const Action& action);

// ---- Step reports and the run summary -------------------------------------------------

// The text and a line feed.
std::string finish_json_line(std::string_view json);
// Writes the step's report line ("step", "action", "ok", "error" or the
// value's members, and in control mode "state"), then ends the run after a
// failure in script mode, else makes the runner ready for the next step.
void report_step(ScriptRunner& runner, DesktopApp& app, StepResult result);
// Ends the run: in script mode the "done" line and the exit status; then
// nothing more happens and the window closes.
void finish_run(ScriptRunner& runner, DesktopApp& app);

}  // namespace kestro

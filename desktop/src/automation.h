// What automation matches against the window: references to the carried
// model and its capabilities, items on screen (figures, readings) by number
// or title words, input symbols and choices of a page, and window regions by
// name or as "x,y,w,h" pixels, with the region each action targets.
//
// Every match takes the first candidate in a fixed order and never reports
// ambiguity. The functions here take what they match against as arguments
// (an index, a page, a list of titles, the recorded regions), so each rule
// can be tried without a window.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kestro/action.h"
#include "kestro/data.h"
#include "kestro/search.h"
#include "kz/json.h"
#include "kz/result.h"

namespace kestro {

// ---- Models and capabilities ---------------------------------------------------

// Trimmed of Unicode white space, fully Unicode lower-cased, and every "-"
// and every blank (U+0020) made "_": "Control Systems" gives "control_systems".
std::string normalise_reference(std::string_view text);

// The carried model a model text names: "control_systems" or the display name
// of that index model, normalised. Any other text gives "no model \"{}\" in
// this app" with the text as written.
kz::Result<const NativeModel*, std::string> resolve_model(std::string_view text, const std::vector<IndexModel>& index);
kz::Result<const NativeModel*, std::string> resolve_model(std::string_view text);

// The key of the capability of `model_id` that the text names: first by key
// (byte for byte, or normalised), then by normalised title, each pass over
// the topics and their capabilities in index order.
kz::Result<TextValue, std::string> resolve_capability(std::string_view model_id, std::string_view text,
                                                      const std::vector<IndexModel>& index);
kz::Result<TextValue, std::string> resolve_capability(std::string_view model_id, std::string_view text);

// ---- Items on screen -------------------------------------------------------------

// The index from 0 of the item a reference names among the titles: a number
// counted from 1; else the first title equal to the words (Unicode lower
// case), else the first title that holds every word anywhere.
kz::Result<std::size_t, std::string> match_item(const ItemRef& which, const std::vector<std::string>& titles);

// ---- Inputs, symbols and choices of a page -------------------------------------------

// The input a Set names: the first whose symbol equals the text under ASCII
// case folding, the symbol being solved for (compared exactly) left out.
std::optional<std::size_t> set_input_index(const CapabilityPage& page, std::string_view input);
// The input a Find names: the first whose symbol so equals the text.
std::optional<std::size_t> find_symbol_index(const CapabilityPage& page, std::string_view symbol);
// The first choice equal to the value under ASCII case folding.
std::optional<std::size_t> match_choice(const std::vector<std::string>& choices, std::string_view value);

// ---- Window regions ------------------------------------------------------------------

// A rectangle recorded by the panels, in points: left, top, right, bottom.
struct PointRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool operator==(const PointRect&) const = default;
};
// The regions of the last frame by name, in byte order of the names.
using RegionMap = std::map<std::string, PointRect>;

// A rectangle in window pixels, at least 1 by 1, inside the window.
struct PixelRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    bool operator==(const PixelRect&) const = default;
};

// The numbers of an "x,y,w,h" text in order: every comma-separated piece that
// reads as a float, trimmed; the pieces that do not read are passed over.
std::vector<float> parse_region_xywh(std::string_view text);

// A region name recorded in `regions` (its points times the scale, rounded
// half away from zero), or an "x,y,w,h" text of four numbers in pixels,
// clipped to the window of `width` by `height` pixels.
kz::Result<PixelRect, std::string> resolve_region(std::string_view text, const RegionMap& regions, std::uint32_t width,
                                                  std::uint32_t height, float scale);

// The window's size in pixels from its size in points and the scale (pixels
// per point): each side rounded half away from zero, saturated to the
// unsigned 32-bit range (NaN and negative sides give 0).
std::pair<std::uint32_t, std::uint32_t> window_pixels(float width, float height, float scale);

// The region an action targets when that region was recorded in the last
// frame: its button, box, row or tab. `figure_titles` are the titles of the
// open page's figures (or the message why there are none), matched for
// Figure and Enlarge.
std::optional<std::string> step_region_name(const Action& action, const RegionMap& regions,
                                            const kz::Result<std::vector<std::string>, std::string>& figure_titles);

// ---- Editing the open page ---------------------------------------------------------

// Sets the input a Set names on the page: the value (and unit) of the action
// as the input's type takes it. Gives the index of the input set; the caller
// brings it into view and marks the page edited. "{} has no unit" is given
// after the value has been stored.
kz::Result<std::size_t, std::string> set_page_input(CapabilityPage& page, const act::Set& set);
// Makes the symbol a Find names the one a formula is solved for; gives the
// index of its input. A procedure's outputs are fixed.
kz::Result<std::size_t, std::string> find_page_symbol(CapabilityPage& page, std::string_view symbol);

// The figure after (or before) index i of n, wrapping around; n is at least 1.
std::size_t step_figure_index(std::size_t i, std::size_t n, bool forward);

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

// ---- The control channel ----------------------------------------------------------

// One message of the control-input thread: a line of standard input, or
// (no line) the end of input, always the last message. A line longer than
// the reader's limit is not taken: its message is `too_long` with the
// line's first characters.
struct ControlMessage {
    std::optional<std::string> line;
    bool too_long = false;
};

// A control line is at most this long; a longer one is refused and the lines
// after it are read on.
inline constexpr std::size_t kControlLineLimit = std::size_t{1} << 20;

namespace detail {
struct ControlQueue {
    std::mutex mutex;
    std::deque<ControlMessage> messages;
    bool receiving = true;
    bool sending = true;
};
}  // namespace detail

// The sending end (one, moved into the control-input thread). Dropping it
// tells the receiver that no more messages come.
class ControlSender {
public:
    ControlSender() = default;
    ControlSender(ControlSender&&) noexcept = default;
    ControlSender& operator=(ControlSender&&) noexcept;
    ControlSender(const ControlSender&) = delete;
    ControlSender& operator=(const ControlSender&) = delete;
    ~ControlSender();
    // False when the receiving end is gone (the message is dropped).
    bool send(ControlMessage message) const;

private:
    friend struct ControlChannel make_control_channel();
    explicit ControlSender(std::shared_ptr<detail::ControlQueue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<detail::ControlQueue> queue_;
};

// The receiving end, kept by the runner; receiving never waits.
class ControlReceiver {
public:
    ControlReceiver() = default;  // connected to nothing: its sender is gone
    ControlReceiver(ControlReceiver&&) noexcept = default;
    ControlReceiver& operator=(ControlReceiver&&) noexcept;
    ControlReceiver(const ControlReceiver&) = delete;
    ControlReceiver& operator=(const ControlReceiver&) = delete;
    ~ControlReceiver();
    struct Received {
        std::optional<ControlMessage> message;
        bool sender_gone = false;  // nothing waiting and nothing more will come
    };
    Received try_receive();

private:
    friend struct ControlChannel make_control_channel();
    explicit ControlReceiver(std::shared_ptr<detail::ControlQueue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<detail::ControlQueue> queue_;
};

struct ControlChannel {
    ControlSender sender;
    ControlReceiver receiver;
};
ControlChannel make_control_channel();

// Reads standard input (fd 0) line by line until its end, a read error or a
// line that is not valid UTF-8, sending each line without its line feed (and
// a carriage return before it) and asking for a repaint after each; then
// sends the end-of-input mark. Ends at once when the receiver is gone. Each
// byte is looked at once, and a line longer than `limit` is passed over (its
// bytes are not kept) and sent as `too_long`.
void control_input_reader(ControlSender sender, const std::function<void()>& repaint, int fd = 0,
                          std::size_t limit = kControlLineLimit);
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

// A control line as a step: trimmed; JSON when it begins with "{" or a double
// quote, else an action line. Nothing for a blank line.
std::optional<kz::Result<Step, std::string>> control_line_step(std::string_view line);
// The failure of a line past kControlLineLimit: "the line is longer than
// 1 MiB".
std::string control_line_too_long();

}  // namespace kestro

// Capability pages and jobs, actions, the per-frame update and the window start.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"
#include "kestro/action.h"
#include "kestro/app/shell.h"
#include "kestro/app/state.h"
#include "kestro/data.h"
#include "kestro/jobs.h"
#include "kestro/search.h"
#include "kz/json.h"
#include "kz/result.h"

namespace kestro {

struct LaunchSettings;

// ---- Capability pages and jobs -------------------------------------------------------

// The page of `key` as it opens: titled by the descriptor's name (else the
// key with blanks for "_"), in the first topic of the index model that lists
// the key (else none), with no figures, no answer, not computing, unchanged.
OpenPage open_page_of(std::string_view key, CapabilityPage page, const CapData* data, const IndexModel* index);
// Opens the page of a capability of the model "control_systems" (any other
// model, or a key without a page, changes nothing), optionally computing it.
void open_capability(DesktopApp& app, std::string_view model_id, std::string_view key, bool compute);
// Opens the capability that the current reading chose and places the
// question's values on its inputs. A reading that its capability did not
// complete, or a question whose values none of the page's inputs took,
// computes nothing: the answer card says what is missing.
void open_reading(DesktopApp& app, std::string_view model_id, std::string_view key);
// What placing a question's values did to a page: whether any were placed
// (else the page keeps its worked example) and the input to focus.
struct ReadingPlacement {
    bool placed = false;
    std::optional<std::string> focus;
};
// Places the reading's values on the page by input name: a relation's page
// first takes the reading's target; every other input gets the reading's
// value (a trailing ".0" of a whole number dropped) and, where its kind has a
// unit, the reading's unit, or takes the value of the `carried` input of
// its symbol (the page a command asked from), or is emptied. `same`: the
// reading chose this page's capability (the first of its needed inputs that
// is still blank then takes the focus).
ReadingPlacement place_reading(CapabilityPage& page, const QuestionReading& reading, bool same,
                               const std::vector<PageInput>& carried = {});
// "Not computed: " and what a page lacks, in words: the ones named in
// `missing` that a question did not give ("the question does not give wn
// (natural frequency in rad/s)"), else the required inputs that are blank
// ("natural frequency in rad/s (wn) is missing"); nothing when no required
// input is blank.
std::optional<std::string> missing_inputs_message(const CapabilityPage& page,
                                                  const std::vector<std::string>& missing = {});
// Dismisses the notice of an unread question, then opens and computes.
void reopen_capability(DesktopApp& app, std::string_view model_id, std::string_view key);
// The ask box's hint.
std::string example_question(const DesktopApp& app);
// Starts a computation of the open page (nothing without one).
void start_compute_job(DesktopApp& app);
// Starts reading the ask box's question (nothing when it is blank).
void start_ask_job(DesktopApp& app);
// A whole number written with a trailing ".0" without it ("-12.0" gives
// "-12"); every other text unchanged ("5.00", "x.0", "1e5.0", "-.0").
std::string trim_point_zero(std::string_view text);
// The readings of a question other than the one of (model id, key): first
// the reading's own capability, then its alternatives in order.
std::vector<const SearchHit*> other_readings(const QuestionReading& reading, std::string_view model_id,
                                             std::string_view key);
// Applies one message of a job thread: a reading, an answer with its figures
// or a figure drawn again, each only while its generation is the current one.
void apply_job_result(DesktopApp& app, JobResult message);

// ---- Actions ----------------------------------------------------------------------------

// Success carries optional facts (a JSON object); failure one message.
using ActionResult = kz::Result<std::optional<kz::json::Value>, std::string>;
// The one place where an Action changes the window: widgets queue actions,
// the frame update applies them after the panels; scripts apply theirs
// before the panels. Window thread only.
ActionResult apply_action(DesktopApp& app, const Action& action);
// The figure actions (Figure, Enlarge, NextFigure, PreviousFigure); nothing
// for every other action, which apply_action handles itself.
std::optional<ActionResult> apply_figure_action(DesktopApp& app, const Action& action);
// The reading whose box the open page shows: the reading opened this page
// (reading_capability names it) and chose it or lists it as an alternative.
const QuestionReading* reading_on_screen(const DesktopApp& app);
// Whether a reading shows as the "Closest match" rather than "Read as": its
// capability is the open page's (`same`), it has no answer, and its outcome
// is open-ended (AMBIGUOUS, NEEDS_INPUT or none).
bool is_closest_match(const QuestionReading& reading, bool same);
// Stops the window's animations (the navigation's slide, the text cursor's
// blinking) for scripted runs, whose pictures must not depend on timing.
void freeze_animations(DesktopApp& app);

// ---- Per-frame update -------------------------------------------------------------------

// The shortcuts taken out of one frame's input before the toolkit sees it.
struct FrameKeys {
    bool ctrl_k = false;
    bool ctrl_l = false;
    bool ctrl_enter = false;
    bool enter = false;
    // Enter taken by the ask box.
    bool ask_enter = false;
};

// Whether the navigation shows: as the window's setting says, or, left to
// itself, when the toolkit's screen is at least 900 points wide.
bool navigation_shown(const DesktopApp& app);
// The page of the open capability; none when no capability page is open.
OpenPage* open_page(const DesktopApp& app);

// While input is locked: every event but screenshots dropped, the pointer
// left, modifiers and files cleared.
void raw_input_hook(const DesktopApp& app, RawInput& input);
// Takes Ctrl+K, Ctrl+L and Ctrl+Enter out of the input; notes plain Enter.
FrameKeys take_shortcuts(RawInput& input);
// The ask box's own keys, taken out of the input only while its text field
// has the focus: Enter without Shift, Ctrl or Super (the result), Up and Down
// through the history of questions.
bool take_ask_box_keys(DesktopApp& app, RawInput& input);
// Queues Ask with the untrimmed question when Enter was taken and the question
// is not blank.
void queue_question(DesktopApp& app, bool enter);
// The toolkit's named keys as GLFW key codes, which the input carries.
void map_keys(ImGuiIO& io);
// Hands the frame's input to the toolkit.
void feed_input(const RawInput& input, ImGuiIO& io);
// One frame: input hook, shortcuts, the toolkit's input, NewFrame,
// app_update and Render. The draw data is then ImGui::GetDrawData().
void run_frame(DesktopApp& app, RawInput input, Clock::time_point now);
void app_update(DesktopApp& app, const FrameKeys& keys, Clock::time_point now);

// The area's requested offset, consuming a pending request that names it.
std::optional<float> apply_scroll_request(DesktopApp& app, std::string_view area);
void remember_scroll_offset(DesktopApp& app, std::string_view area, float offset);
// Records a region clipped to the screen when the clipped rectangle is not empty.
void record_region(WindowState& state, const std::string& name, Rect rect, Rect screen);

// A window over a backdrop that covers the screen: centred, framed with
// `fill`, a 1-point `border`, `padding` on every side and corner radius
// `radius`, its content drawn by `content` (true when its own close control
// was used). Records the window's rectangle in `rect`. True when it should
// close: the content's close control, a click on the backdrop, or Escape
// while no popup is open.
bool modal_window(const char* id, ImU32 backdrop, ImU32 fill, ImU32 border, float padding, float radius,
                  const std::function<bool()>& content, Rect* rect);

// ---- Window start ----------------------------------------------------------------

// A look at every finished frame (tests of the real window).
using FrameObserver = std::function<void(DesktopApp&, Shell&, const RawInput&)>;

// Opens the window with the first renderer that starts, logging every attempt,
// and runs it until it closes; the error of the last renderer tried when no
// window ran.
kz::Result<kz::Done, std::string> start_gui(const LaunchSettings& settings, const FrameObserver& observer = {});

}  // namespace kestro

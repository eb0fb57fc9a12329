// The program's start and its window: the command-line readers, the headless
// relaunch, the log, crash reports, the renderer choice with its fallback, the
// window shell on GLFW with its two OpenGL renderers, the window's style and
// theme, the application state and the per-frame update with its panels.
//
// Everything that touches the application state or the GUI toolkit runs on
// the window thread. The log and the crash reports may be written from any
// thread; the current-renderer cell and the exit status cell are shared.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"
#include "kestro/action.h"
#include "kestro/app/renderer.h"
#include "kestro/app/runner.h"
#include "kestro/jobs.h"
#include "kestro/math.h"
#include "kz/panic.h"

namespace kestro {

// ---- Command line ------------------------------------------------------------

// The process arguments without the program name, in the order given.
using Args = std::vector<std::string>;

// The argument after the first argument equal to `name`; nothing when there
// is none or the name is the last argument.
std::optional<std::string> option_value(const Args& args, std::string_view name);
// The option that takes a value (--script, --course, --out, ...) and is
// given last without one, read from the left as the options take their
// values; nothing when every such option has its value.
std::optional<std::string> option_without_value(const Args& args);
// True when any argument equals `flag` exactly.
bool has_flag(const Args& args, std::string_view flag);
// Every argument that directly follows an "--only", in order.
std::vector<std::string> only_values(const Args& args);
// The arguments without every "--headless", order kept.
Args args_without_headless(const Args& args);

// The settings of a command-line recording to `file`: frames per second from
// "--fps" (a whole number from 1 to 120, else 30), keep-frames when
// "--frames" is present.
RecordSettings record_settings_from_args(const Args& args, std::string file);
// "W x H": split at the first "x" or "X", both sides trimmed and read as
// floats; no range check.
std::optional<std::pair<float, float>> parse_size_arg(std::string_view text);
// The whole text, untrimmed, read as a float; the caller checks the range.
std::optional<float> parse_scale_arg(std::string_view text);
// An unsigned decimal number with an optional leading "+".
std::optional<std::size_t> parse_count_arg(std::string_view text);
// The figure of "--enlarge N": N counts from 1, like the figures on screen
// and the script's enlarge action; the index counted from 0, nothing for 0
// or a text that is not a count.
std::optional<std::size_t> parse_figure_number_arg(std::string_view text);
// The output folders when "--out" is absent: "course" for a course, "." for
// every other run.
std::string default_course_out();
std::string default_window_out();
// The speech cache of a run whose narration settings name none: "tts-cache"
// in the run's output folder `out`.
std::string default_tts_cache(const std::string& out);
// The program run under xvfb-run when the running executable's path is unknown.
std::string fallback_exe_name();
// The path of the running executable, or fallback_exe_name().
std::string relaunch_program_path();

// The version line and the six lines of the usage text.
std::string version_line();
std::string usage_text();

// The arguments of the headless relaunch: xvfb-run's own, the program, then
// the arguments without "--headless".
std::vector<std::string> relaunch_arguments(const std::string& program, const Args& args);
// Returns when DISPLAY or WAYLAND_DISPLAY is set (to anything); otherwise
// runs the program again under xvfb-run and ends the process with the child's
// status (1 when a signal ended it, 2 when xvfb-run cannot start).
void relaunch_headless(const Args& args);

// What a window run hands on to the window start and the application.
struct RunPlan {
    enum class Kind : std::uint8_t { none, control, script };
    Kind kind = Kind::none;
    std::string out;
    // The script of a script plan.
    std::optional<Script> script;
};

struct LaunchSettings {
    RunPlan plan;
    std::optional<std::pair<float, float>> size;
    std::optional<float> scale;
    std::optional<std::string> theme;
    std::optional<std::string> renderer;
    std::optional<std::string> open;
    std::optional<std::string> ask;
    // The figure to enlarge, counted from 0.
    std::optional<std::size_t> enlarge;
};

// Whether the arguments ask for a plan: "--script", "--do" or "--screenshot"
// with a value, or "--control".
bool plan_asked(const Args& args);
// The settings of a window run from its arguments: the window's size, scale
// (kept from 0.5 to 4), theme and renderer, the page to open or the question
// to ask, the figure to enlarge, and the plan: a script file (its recording
// options taken from the command line, its size, scale, theme and renderer
// where the command line names none), control mode, an English command
// ("--do", with "--screenshot" and "--record" unless "--plan") or a lone
// screenshot, in that order of precedence. A script that cannot be read or
// loaded, or whose narration settings are refused, gives the line that says
// why ("could not read the script {path}: {why}", "{path}: {why}" or
// "{path}: narration: {why}").
kz::Result<LaunchSettings, std::string> launch_settings(const Args& args);

// The process exit status of a window run: 0 at start, set to 1 for a script
// plan and to the script's final status by the automation.
std::atomic<std::int32_t>& exit_status_cell();

// ---- Log and crash reports ---------------------------------------------------------

// The per-user data folder (data_folder) as text.
const std::string& app_data_folder();

// "YYYY-MM-DD hh:mm:ss UTC" of a count of seconds since 1970 (negative
// counts as 0), and of the current time.
std::string timestamp_of(std::int64_t seconds);
std::string utc_timestamp();

// The log's size limit: a larger file is deleted before the next line.
inline constexpr std::uintmax_t kLogLimit = 262144;
// Appends "{timestamp} {message}\n" to the log file at `path` in one write,
// first deleting a file larger than kLogLimit; every failure is ignored.
void append_log_at(const std::string& path, std::string_view message);
// The same for "kestro.log" in the data folder.
void append_log(std::string_view message);

// The calling thread's name in crash reports: the name it was given, else
// "main" on the process's main thread and "unnamed" on any other.
void set_thread_name(std::string name);
std::string thread_name();

// One panic as the crash report describes it.
struct PanicInfo {
    std::string message;
    kz::SourceLocation location;
    std::string thread;
    std::string backtrace;
};

// The backtrace of the calling thread, one frame per line.
std::string capture_backtrace();
// "file:line:column".
std::string location_text(const kz::SourceLocation& where);
// The report's text: header (name, version, system, renderer, time) and body.
std::string crash_report_text(const PanicInfo& info, std::string_view renderer, std::string_view time);
// "crash-{14 digits of the time stamp}.log".
std::string crash_file_name(std::string_view timestamp);
// Writes the report into `folder` and, when it was written, appends the log
// line "panic in thread {}: {} ({}); report {}" to the log file `log_path`.
// Returns the report's path, or nothing when it could not be written.
std::optional<std::string> write_crash_report_in(const std::string& folder, const std::string& log_path,
                                                 const PanicInfo& info);
// The report of a panic in the data folder.
void write_crash_report(const PanicInfo& info);
// Makes every panic write a crash report and its log line before the standard
// panic message, and every native crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL) a
// report of its own ("kind: signal", the signal, the thread, the faulting
// address and the backtrace) and its log line, written from the signal
// handler with async-signal-safe calls only; the signal then ends the
// process as it would have.
void install_panic_hook();
// Gives the calling thread `size` bytes at `memory` as the stack of its
// signal handlers (nothing: none), so that a crash report is written even
// after the thread's own stack has overflowed.
void install_signal_stack(void* memory, std::size_t size);

// ---- Window shell ----------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// One input event of a frame as the window system delivered it. Keys are
// GLFW key codes; positions are in points.
struct RawEvent {
    enum class Kind : std::uint8_t { key, text, pointer_moved, pointer_left, button, scroll, focus, screenshot };
    Kind kind = Kind::key;
    int key = 0;
    int mods = 0;  // GLFW_MOD_* of a key or button event
    bool down = false;
    unsigned codepoint = 0;
    float x = 0;
    float y = 0;
    int button = 0;
    std::shared_ptr<const Image> image;
};

// Events as the window system's callbacks (and tests) make them.
RawEvent key_event(int key, bool down, int mods = 0);
RawEvent text_event(unsigned codepoint);
RawEvent pointer_event(float x, float y);
RawEvent pointer_left_event();
RawEvent button_event(int button, bool down, int mods = 0);
RawEvent scroll_event(float x, float y);
RawEvent focus_event(bool focused);
RawEvent screenshot_event(std::shared_ptr<const Image> image);

// The raw input of one frame, filled by the window system's callbacks and
// filtered by raw_input_hook before the toolkit sees it.
struct RawInput {
    std::vector<RawEvent> events;
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool super = false;
    std::vector<std::string> hovered_files;
    std::vector<std::string> dropped_files;
};

// What the application asks of the window shell. Repaint requests may come
// from any thread; everything else from the window thread.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void request_repaint() = 0;
    virtual void request_repaint_after(Clock::duration delay) = 0;
    // The picture of the next finished frame arrives as a screenshot event
    // of the frame after it.
    virtual void request_screenshot() = 0;
    virtual void close() = 0;
    virtual void set_inner_size(float width, float height) = 0;
    virtual void set_clipboard(const std::string& text) = 0;
    virtual void set_hand_cursor() = 0;
    virtual float pixels_per_point() const = 0;
    // A repaint request that any thread may call at any time, also after the
    // window has closed (it then does nothing).
    virtual std::function<void()> repaint_handle() = 0;
    // A texture of the renderer made from straight-alpha RGBA (the toolkit
    // blends straight alpha, so the pixels go up as they are), with linear
    // filtering, clamped edges and no mipmaps; nothing when the image's data
    // does not hold width x height x 4 bytes. Dropping the last handle frees it.
    virtual std::shared_ptr<const class Texture> make_texture(const Image& image) = 0;
    // Queues an input event as if the window system had delivered it: the
    // next frames take it with the same rules as the window system's own
    // events (a key or button changes at most once per frame). For tests of
    // the real window, whose frame observer plays a user; once a shell has
    // been given an event this way, it drops the window system's own input
    // events, so that the pointer of a shared display cannot come between a
    // test's clicks. Shells without a window ignore it.
    virtual void queue_input(RawEvent event) { (void)event; }
};

// in logs and tests; the renderer keeps no table of names).
std::shared_ptr<const Texture> upload_figure_textures(Shell& shell, const std::string& name, const Image& image);

// The inner size of the window: 1320 by 860 points without a size, or when
// a side is not finite or not positive; otherwise clamped to 640x480 .. 7680x4320.
std::pair<float, float> window_size(const std::optional<std::pair<float, float>>& size);

// ---- Style and theme -------------------------------------------------------------

struct Palette {
    bool dark = false;
    ImU32 panel, faint, surface, field, hover, line, text, text_weak, text_faint, accent, accent_soft, good, bad,
        bad_soft;
};

Palette palette(bool dark);
// Every channel of `color`, alpha included, times f, rounded and kept in 0..255.
ImU32 scaled(ImU32 color, float f);
// The shared text sizes and spacing.
void apply_text_styles(ImGuiStyle& style);
// The dark or light appearance, then the text styles.
void apply_theme(bool dark);

bool chip_button(const Palette& palette, const char* text, bool selected, Shell* shell = nullptr);
void section_label(ImU32 color, const char* text);
bool outline_button(ImU32 border, ImU32 text_color, const char* text);
bool primary_button(const Palette& palette, const char* text, float width, float height, bool enabled,
                    Shell* shell = nullptr);

// ---- Application state ---------------------------------------------------------------

// A rectangle in window points.
struct Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool operator==(const Rect&) const = default;
};

// One row shown by a list of the frame.
struct ItemRow {
    std::string text;
    std::optional<std::string> action;
    std::string kind;
    bool selected = false;
    bool expanded = false;
    bool listed = true;
    // The row's rectangle in points (read by the state report).
    Rect rect{};
};

// What one frame showed, read by the next.
struct WindowState {
    std::vector<ItemRow> items;
    std::map<std::string, float> scroll_offsets;
    std::string layout;
    std::map<std::string, Rect> regions;
    bool one_at_a_time = false;
};

struct ScrollRequest {
    std::string area;
    std::uint8_t kind = 0;  // 0 by an amount, 1 to the top, 2 to the bottom
    float amount = 0;
};

enum class NavSetting : std::uint8_t { automatic, hidden, shown };

// One drawn image of a figure: the texture, the figure job in flight for it
// and the pixel width and theme of the image it holds (also recorded when
// drawing failed, so that a failing figure is not drawn again every frame).
struct FigureTexture {
    struct Drawn {
        std::uint32_t width = 0;
        bool dark = false;
        bool operator==(const Drawn&) const = default;
    };
    std::shared_ptr<const Texture> texture;
    std::optional<Drawn> in_flight;
    std::optional<Drawn> drawn;
};

// One figure of the answer shown, built from the compute job's FigureEntry.
struct PageFigure {
    FigureTexture tab;     // drawn by the figures tab
    FigureTexture window;  // drawn by the enlarged figure window
    std::string slug;
    std::string title;
    std::string caption;
    std::string svg;
    float width = 1;  // points, at least 1
    float height = 1;
};

// The capability page as the window holds it while it is open.
struct OpenPage {
    std::string key;
    std::string title;
    std::string topic;
    CapabilityPage page;
    std::vector<PageFigure> figures;
    std::optional<ComputedAnswer> answer;
    // The input that the last Set action wrote, taken by the inputs tab.
    std::optional<std::string> set_input;
    const NativeModel* model = nullptr;
    const CapData* cap_data = nullptr;
    std::size_t selected_figure = 0;
    bool computing = false;
    bool changed = false;
    std::uint8_t tab = 0;       // narrow layout: 0 inputs, 1 figures, 2 explanation
    std::uint8_t side_tab = 0;  // right column as tabs: 0 figures, 1 explanation
};

// What the central area shows: home, a model's overview (`model`) or an open
// capability page (`page`, owned by the view).
struct View {
    enum class Kind : std::uint8_t { home, model, capability };
    Kind kind = Kind::home;
    std::string model;
    std::shared_ptr<OpenPage> page;
};

// The state of the window, touched only on the window thread.
struct DesktopApp {
    // A state with its own job channel and every other field at its start value.
    DesktopApp();
    std::optional<std::size_t> history_cursor;
    std::optional<std::size_t> enlarged;
    std::optional<std::size_t> pending_enlarge;
    View view;
    // The job channel: every job thread sends on a copy of jobs_tx; the
    // window drains jobs_rx at the start of every frame.
    JobSender jobs_tx;
    JobReceiver jobs_rx;
    std::string search_text;
    std::string question;
    std::vector<std::string> history;
    std::string asked_question;
    std::vector<Action> ui_actions;
    WindowState window_state;
    WindowState last_window_state;
    std::optional<ScrollRequest> scroll_request;
    bool input_locked = false;
    // The reading of the last question that chose a capability, or the
    // notice of a question that no capability read.
    std::optional<QuestionReading> reading;
    std::optional<NotRead> not_read;
    std::optional<std::string> focus_input;
    std::optional<std::pair<std::string, std::string>> reading_capability;
    std::pair<std::string, std::string> last_opened{"control_systems", ""};
    std::optional<Clock::time_point> last_edit;
    std::size_t search_cursor = 0;
    std::uint64_t question_generation = 0;
    std::uint64_t compute_generation = 0;
    bool dark_theme = true;
    bool focus_search = false;
    bool focus_ask = false;
    bool reading_in_flight = false;
    bool about_open = false;
    NavSetting nav_override = NavSetting::automatic;
    RendererKind renderer = RendererKind::none;

    // The window shell of this run.
    Shell* shell = nullptr;
    // The navigation panel's slide: the fraction shown (below 0 before the
    // first frame) and its width; the ask row's height of the last frame.
    float nav_fraction = -1;
    float nav_width = 280;
    float ask_row_height = 60;
    // Whether the ask box's text field had the keyboard focus in the last frame.
    bool ask_box_focused = false;
    // The question as the ask box's text field showed it at the end of the
    // last frame: a question changed since then by anything but the field
    // (a history step, an ask that emptied the box) is written into the field.
    std::string ask_field_text;
    // The interface scale: points per window point.
    float zoom = 1.0f;
    bool animations_frozen = false;
    Clock::time_point last_frame{};

    // The page flow and the actions.
    // A request that the navigation bring the row of (model id, key) into
    // view on its next frame; an empty key names the model's own row.
    std::optional<std::pair<std::string, std::string>> nav_reveal;
    // The instant of the frame being built (the clock run_frame is given);
    // edits made by actions are timed with it.
    Clock::time_point frame_time{};

    // The automation.
    // The step executor of a run driven by a plan (script, command or
    // control lines); none for a window that a person drives.
    std::optional<ScriptRunner> runner;
    // The picture of the window that this frame's input delivered (asked
    // for with the shell's screenshot request), or none.
    std::shared_ptr<const Image> frame_picture;
};

// Sets up the toolkit's context (fonts, zoom, theme and style), logs the
// window's opening, runs the crash test and builds the state.
DesktopApp create_app(const LaunchSettings& settings, RendererKind renderer, Shell& shell);

// ---- Widgets shared by the panels ----------------------------------------------------

// What a list row did in this frame.
struct RowResponse {
    bool clicked = false;
    bool hovered = false;
    Rect rect;
};
// A selectable row of a list, 27 points high and `width` wide (the full
// available width of the area when not above 0); its text is in the accent
// colour when selected or emphasised. While hovered the shell, when given,
// shows the pointing hand.
RowResponse list_row(const Palette& palette, const std::string& text, bool selected, bool emphasised,
                     Shell* shell = nullptr, float width = 0);
// One line of text at `at` (top-left corner), cut with "…" to `max_width`
// (at least 10 points), in the proportional family or, when bold, in the
// bold family.
void paint_text_line(ImDrawList* draw, const std::string& text, ImU32 color, bool bold, ImVec2 at, float size,
                     float max_width);
// The text that paint_text_line paints with `font` at `size`: its first line,
// whole when it fits `max_width` (at least 10), else the longest start that
// fits with "…" after it (blanks before the "…" dropped).
std::string fit_text_line(const ImFont* font, float size, std::string_view text, float max_width);
// The font of the proportional or bold family that draws text at `size`
// (the toolkit's current font when the window's families are not set up).
ImFont* text_font(bool bold, float size);
// The font of a family at a size: the window's bake of the family, or the
// toolkit's first font when the window's families were not set up.
ImFont* family_font(FontFamily family, float size);
// Draws text in a family at a size until the end of the scope.
class TextFont {
public:
    TextFont(FontFamily family, float size);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

private:
    ImFont* font_;
    float old_scale_;
};

// ---- The panels' contents ------------------------------------------------------------------
// Each is called by the frame's panels inside the panel's toolkit window.

// The number of topic-card columns of the model overview for the width of
// its scroll area: (width - 6) / 340 rounded down, from 1 to 3.
int overview_columns(float available_width);
// The overview header's count line: "{} capabilities in {} topics · version {}".
std::string overview_count_line(const IndexModel& model);

// The top bar's controls inside the bar `rect`; `nav_shown` tells whether the
// navigation panel is shown in this frame.
void top_bar(DesktopApp& app, const Palette& palette, Rect rect, bool nav_shown);
// The navigation panel's search field, results and model tree inside `rect`.
void navigation_panel(DesktopApp& app, const Palette& palette, Rect rect);
// The ask box and its button inside the ask row `rect`, with `example` in its
// hint; a click on the button sets `ask_now`. Returns the height in points
// that the row's panel needs, its margins included.
float ask_box_row(DesktopApp& app, const Palette& palette, Rect rect, const std::string& example, bool& ask_now);
// What the central panel shows inside `rect`: the notice of an unread
// question, then the model overview or the open capability page.
void central_area(DesktopApp& app, const Palette& palette, Rect rect);
// The overview page of a model inside `rect`.
void model_overview_page(DesktopApp& app, const Palette& palette, std::string_view model_id, Rect rect);
// The About window's content; true when its own close control was used.
bool about_window(DesktopApp& app, const Palette& palette);

// ---- Ask box, top bar and About window ---------------------------------------------

// The example of the ask box's hint: the whole example, except in a short
// window when it has more characters than the editor's width allows
// (max(20, floor(width / 7.4) - 18)); it is then cut to that many characters,
// trailing white space removed, and "…" appended.
std::string ask_hint_example(std::string_view example, float editor_width, bool short_window);
// The About window's count of the index: one model gives "{} capabilities in
// {} topics (model version {}).", several "{} models, {} capabilities.".
std::string about_count_sentence(const std::vector<IndexModel>& index);
// A count written with a comma every three digits from the right: "3,438".
std::string with_thousands(std::uint64_t count);

// ---- The capability page's header, answer and inputs ------------------------------

// What the widgets of one call of central_area hand back: the actions they
// queue (appended to ui_actions, in order, at the end of the call) and whether
// an input's text, choice or target changed.
struct FrameRecord {
    std::vector<Action> actions;
    bool edited = false;
};

// The answer card's height as the layout first estimates it: 150 without an
// answer; 110 + 20 per started 70 bytes of the message of an unsolved one;
// 142 (156 when the first value has 41 characters or more) + 30 per further
// value, + 26 with a sentence, for a solved one.
float answer_height_estimate(const OpenPage& page);

// The smallest width, in points, at which figures share a grid; smaller ones
// are shown one at a time. Below about 0.77 of a figure's own width (520)
// its text would have to grow by more than kz::kFigureTextGrowth to reach
// the window's small text.
inline constexpr float kSmallestGridFigure = 400;

// The largest figure width of a grid of `count` figures of the aspect
// (height / width) in a figure area `width` x `height`, with its column and
// row counts; on equal widths the fewer columns win. The width is never
// below 0.
struct FigureGrid {
    float width = 0;
    std::size_t columns = 1;
    std::size_t rows = 1;
};
FigureGrid best_figure_grid(std::size_t count, float aspect, float width, float height);

// The content of the reading box: the question, how it was read, the
// reading's message and the other readings, whose chips (or menu) queue
// Reading with their number.
void reading_header(DesktopApp& app, const Palette& palette, const std::string& question, FrameRecord& record,
                    const QuestionReading& reading, bool same_capability, const OpenPage& page);
// The content of the notice of an unread question: whether its close control
// was used and the number (from 1) of a chosen closest capability.
struct NoticeChoice {
    bool closed = false;
    std::optional<std::size_t> chosen;
};
NoticeChoice not_read_notice(DesktopApp& app, const Palette& palette, const std::string& question,
                             const std::string& message, const std::vector<SearchHit>& closest);
// "name = value unit" (or "name = value" without a unit) per placed value,
// whole numbers without their ".0".
std::vector<std::string> placed_value_texts(const std::vector<ReadingInput>& inputs);

// The answer card's timing of a run: "{:.2} ms" below 1 ms, "{:.1} ms" below
// 100 ms, else "{:.0} ms".
std::string answer_time_text(double ms);
// A value as the answer card shows it: its first 1500 characters, followed by
// " …" when it has more.
std::string shown_answer_value(std::string_view value);

// The answer card and the inputs card of the open page inside `rect`.
void answer_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page, FrameRecord& record);
void inputs_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page,
                const std::optional<std::string>& focus_input, FrameRecord& record);

// ---- Figures and explanation of the open page ------------------------------------------

// The figures tab and the explanation tab of the open page inside `rect`;
// their clicks queue actions on app.ui_actions.
void figures_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page);
void explanation_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page);
// The tree with which condition `i` of a capability is typeset: its
// "cond_math" entry when present and accepted by check_formula, else nothing
// (the condition is then shown as condition_text: a string as it is, any
// other value as its compact JSON text).
const kz::json::Value* condition_tree(const CapData& data, std::size_t i);
std::string condition_text(const kz::json::Value& condition);
// The enlarged figure window over the whole screen, while app.enlarged is set.
void enlarged_figure_window(DesktopApp& app, const Palette& palette, Rect screen);
// Starts drawing one figure at `pixel_width` for the theme unless a job is in
// flight for the texture or its last drawing, also a failed one, was at this
// width and theme; target 0 is the tab texture, 1 the window's.
void start_figure_job(FigureTexture& texture, const std::string& svg, std::uint32_t pixel_width, bool dark,
                      std::uint64_t generation, std::size_t index, float width_points, int target,
                      const JobSender& sender, const RepaintRequest& repaint, float pixels_per_point = 0);

// The figures tab's layout rules, each open to tests.
//
// The grid of `count` figures (at least 1) of aspect height / width in a figure
// area of `width` by `height` points: the column count whose figures are
// largest (the smaller count on a tie) and that size, 0 when none fits.
struct FigureTabGrid {
    std::size_t columns = 1;
    float size = 0;
    bool operator==(const FigureTabGrid&) const = default;
};
FigureTabGrid choose_figure_grid(std::size_t count, float aspect, float width, float height);
// More than one figure whose best grid size is under 250 points.
bool shows_one_at_a_time(std::size_t count, float best_size);
// The pixel width that draws a figure shown `points` wide sharply: at least 64
// pixels, rounded up to a multiple of 48, at most 4096.
std::uint32_t figure_pixel_width(float points, float pixels_per_point);
// A figure's tab label: the title, or its first 32 characters and "…" when it
// has more than 34.
std::string figure_tab_label(std::string_view title);
// What the figures tab says when the page has no figure to show.
std::string_view figures_message(const OpenPage& page);
// The scale at which the enlarged figure window shows a figure of
// `figure_width` by `figure_height` points on a screen of the given size.
float enlarged_display_scale(float screen_width, float screen_height, float figure_width, float figure_height);
// The titles of the open page's figures, or why there are none.
kz::Result<std::vector<std::string>, std::string> figure_titles(const DesktopApp& app);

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
// unit, the reading's unit, or is emptied. `same`: the reading chose this
// page's capability (its list of needed inputs then names the focus).
ReadingPlacement place_reading(CapabilityPage& page, const QuestionReading& reading, bool same);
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
// and runs it until it closes. Nothing when a window ran and closed; else the
// error of the last renderer tried.
std::optional<std::string> start_gui(const LaunchSettings& settings, const FrameObserver& observer = {});

}  // namespace kestro

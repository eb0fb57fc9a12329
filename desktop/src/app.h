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
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace kestro {

// ---- Command line ------------------------------------------------------------

// The process arguments without the program name, in the order given.
using Args = std::vector<std::string>;

// The argument after the first argument equal to `name`; nothing when there
// is none or the name is the last argument.
std::optional<std::string> option_value(const Args& args, std::string_view name);
// True when any argument equals `flag` exactly.
bool has_flag(const Args& args, std::string_view flag);
// Every argument that directly follows an "--only", in order.
std::vector<std::string> only_values(const Args& args);
// The arguments without every "--headless", order kept.
Args args_without_headless(const Args& args);

// The recording settings of a run.
struct RecordSettings {
    std::string file;
    std::uint32_t fps = 30;
    float hold = 1.2f;
    bool pointer = true;
    bool frames = false;
};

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
// The output folders when "--out" is absent: "course" for a course, "." for
// every other run.
std::string default_course_out();
std::string default_window_out();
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
};

struct LaunchSettings {
    RunPlan plan;
    std::optional<std::pair<float, float>> size;
    std::optional<float> scale;
    std::optional<std::string> theme;
    std::optional<std::string> renderer;
    std::optional<std::string> open;
    std::optional<std::string> ask;
    std::optional<std::size_t> enlarge;
};

// The process exit status of a window run: 0 at start, set to 1 for a script
// plan and to the script's final status by the automation.
std::atomic<std::int32_t>& exit_status_cell();

// ---- Log and crash reports ---------------------------------------------------------

// The per-user data folder ("kestro" under XDG_DATA_HOME, else under
// HOME/.local/share, else in the temporary folder), worked out once and
// created when missing.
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
    std::source_location location;
    std::string thread;
    std::string backtrace;
};

// The backtrace of the calling thread, one frame per line.
std::string capture_backtrace();
// "file:line:column".
std::string location_text(const std::source_location& where);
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
// panic message.
void install_panic_hook();

// ---- Renderers -----------------------------------------------------------------

// The renderer of one window attempt: dx12 and vulkan are named for their
// places in the order but cannot start here; gl is OpenGL ES 3 through EGL
// with the program's own renderer; glow is desktop OpenGL 3.3 with the
// toolkit's OpenGL back end.
enum class RendererKind : std::uint8_t { dx12 = 0, vulkan = 1, gl = 2, glow = 3, none = 255 };

// The short name ("dx12", "vulkan", "gl", "glow"; empty for none), used in the
// log, and the display name ("Direct3D 12", "Vulkan", "OpenGL ES", "OpenGL",
// "none"), used in crash reports.
std::string_view short_name(RendererKind kind);
std::string_view display_name(RendererKind kind);
// Trimmed and ASCII-lower-cased, compared whole: "dx12", "d3d12", "directx";
// "vk", "vulkan"; "gl", "gles", "gles3"; "opengl", "glow".
std::optional<RendererKind> parse_renderer_name(std::string_view text);
// The renderers named on the "avoid=" lines of a renderer file's text.
std::vector<RendererKind> read_avoid_list(std::string_view text);

// The order of attempts: the requested kind, then the defaults (vulkan, gl,
// glow) without the avoided ones, then the avoided defaults. `reset_file` is
// set when every default was avoided (the file is then rewritten with one
// empty "avoid=" line).
struct RendererOrder {
    std::vector<RendererKind> kinds;
    bool reset_file = false;
};
RendererOrder renderer_order(std::optional<RendererKind> requested, const std::vector<RendererKind>& avoid);
// The requested kind: the settings' renderer text when present (an unreadable
// one requests nothing), else KESTRO_RENDERER.
std::optional<RendererKind> requested_renderer(const std::optional<std::string>& setting, const char* environment);
// "renderer.txt" in the data folder.
std::string renderer_txt_path();
// Reads the renderer file at `path` and works out the order, rewriting the
// file when every default is avoided.
RendererOrder renderer_order_for(const LaunchSettings& settings, const std::string& path);

// The kind being tried or in use, none before the first attempt.
RendererKind current_renderer();
void set_current_renderer(RendererKind kind);

// ---- Window start ----------------------------------------------------------------

// Opens the window with the first renderer that starts, logging every attempt,
// and runs it until it closes. Nothing when a window ran and closed; else the
// error of the last renderer tried.
std::optional<std::string> start_gui(const LaunchSettings& settings);

}  // namespace kestro

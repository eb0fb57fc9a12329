// The command line: its readers, the run plan and the launch settings.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestro/action.h"
#include "kz/result.h"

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
// The first mistake of the arguments, read from the left as the options take
// their values: an option the program does not know ("unknown option {}"),
// a word that is no option's value ("unexpected argument \"{}\"") or
// "--plan" without "--do"; nothing when there is none.
std::optional<std::string> argument_mistake(const Args& args);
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

}  // namespace kestro

// The command-line readers, the version and usage texts, the headless
// relaunch under xvfb-run and the settings of a window run.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "ctrl/lib.h"
#include "kestro/app/cli.h"
#include "kestro/data.h"
#include "kestro/files.h"
#include "kestro/intent.h"
#include "kestro/narrate.h"
#include "kestro/process.h"

namespace kestro {

namespace {

// Turns the program's argument list into typed values and, from those, into the settings and plan
// of a run. Small strict readers accept a text whole or yield nothing, and the option lookups scan
// the list afresh at each call, so no parsed state is kept between them. launch_settings sits on
// top: it picks one kind of run, lets script_plan load and complete a script, and fills in what
// the command line left open. Apart from this, relaunch_headless can replace the run by a child
// under xvfb-run, in which case it ends the process itself.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Returns a view into the caller's text, which must outlive it. A text of blanks only becomes
// empty, which read_float then refuses.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// The whole text as a float: an optional sign, digits, a fraction and an
// exponent (from_chars takes no "+", so one is stripped).
std::optional<float> read_float(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this check "+-5" would lose its plus and be read as -5.
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: the error covers no number or one out of range, while the end pointer
    // catches leftovers, as in "1.5x", where parsing succeeds but stops at the x.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Digits only after an optional "+", within the range of T.
template <class T>
std::optional<T> read_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Asks for a digit right after the optional plus, so "+", "++5" and "-5" are all refused.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// The first occurrence decides: "--theme dark --theme light" gives dark. A name at the very end
// gives nothing, just like an absent one; option_without_value tells the two apart.
std::optional<std::string> option_value(const Args& args, std::string_view name) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 < args.size()) return args[i + 1];
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Returns the name of a value-taking option that ends the list with nothing after it, or nothing
// if there is none. An option that takes a value has to be listed in kValued to be noticed here.
std::optional<std::string> option_without_value(const Args& args) {
    static constexpr std::string_view kValued[] = {"--open",   "--theme",      "--ask",     "--size",   "--renderer",
                                                   "--scale",  "--screenshot", "--enlarge", "--script", "--out",
                                                   "--record", "--fps",        "--do",      "--course", "--only"};
    // Read from the left, as the options take their values: an option's
    // value is never an option of its own.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (std::find(std::begin(kValued), std::end(kValued), args[i]) == std::end(kValued)) continue;
        if (i + 1 == args.size()) return args[i];
        // Steps over the value. With "--theme --open" the second word is the value of the first,
        // so --open is not reported as lacking one.
        ++i;
    }
    return std::nullopt;
}

bool has_flag(const Args& args, std::string_view flag) {
    for (const std::string& arg : args)
        if (arg == flag) return true;
    return false;
}

// Unlike option_value, this gathers the value of every --only, in the order given. Writing the
// bound as i + 1 < size keeps an empty list from underflowing and ignores a final --only with no
// value.
std::vector<std::string> only_values(const Args& args) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--only") out.push_back(args[i + 1]);
    return out;
}

Args args_without_headless(const Args& args) {
    Args out;
    for (const std::string& arg : args)
        if (arg != "--headless") out.push_back(arg);
    return out;
}

RecordSettings record_settings_from_args(const Args& args, std::string file) {
    RecordSettings settings;
    settings.file = std::move(file);
    if (const auto fps_text = option_value(args, "--fps")) {
        const auto fps = read_unsigned<std::uint32_t>(*fps_text);
        // A rate that is unreadable or outside 1 to 120 leaves the default of RecordSettings in
        // place and raises no error.
        if (fps && *fps >= 1 && *fps <= 120) settings.fps = *fps;
    }
    settings.frames = has_flag(args, "--frames");
    return settings;
}

std::optional<std::pair<float, float>> parse_size_arg(std::string_view text) {
    // Cuts at the first x of either case: "1280 X 720" gives 1280 and 720 once the blanks are
    // trimmed, while "1x2x3" fails because "2x3" is not a whole number text.
    const std::size_t cut = text.find_first_of("xX");
    if (cut == std::string_view::npos) return std::nullopt;
    const auto width = read_float(trim(text.substr(0, cut)));
    const auto height = read_float(trim(text.substr(cut + 1)));
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

std::optional<float> parse_scale_arg(std::string_view text) { return read_float(text); }

std::optional<std::size_t> parse_count_arg(std::string_view text) { return read_unsigned<std::size_t>(text); }

std::optional<std::size_t> parse_figure_number_arg(std::string_view text) {
    const std::optional<std::size_t> number = parse_count_arg(text);
    // Users count from 1 and the result counts from 0, so "3" becomes 2. Zero is refused first,
    // since subtracting from an unsigned 0 would wrap to the largest value.
    if (!number || *number == 0) return std::nullopt;
    return *number - 1;
}

std::string default_course_out() { return "course"; }
std::string default_window_out() { return "."; }
std::string default_tts_cache(const std::string& out) { return (std::filesystem::path(out) / "tts-cache").string(); }
std::string fallback_exe_name() { return "kestro"; }

std::string relaunch_program_path() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer is
    // treated as a failure. The bare program name is then used, to be found through PATH.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return fallback_exe_name();
    return std::string(buffer, static_cast<std::size_t>(n));
}

// Takes the first native model, so the list must not be empty.
std::string version_line() {
    return app_name() + " " + ctrl::kModelVersion + " (model " + std::string(native_models()[0].id) + ")\n";
}

std::string usage_text() {
    // The program as it is installed and started.
    const std::string p = fallback_exe_name();
    // Seven blanks, the width of "usage: ", so that the later lines align under the first.
    const std::string pad = "       ";
    std::string text =
        "usage: " + p +
        " [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] [--size WxH] [--scale S] "
        "[--renderer dx12|vulkan|gl|glow] [--screenshot file.png [--enlarge N]]\n";
    text += pad + p + " --script tour.json [--out <folder>] [--headless] [--record video.mp4 [--fps N] [--frames]]\n";
    text += pad + p + " --do \"" + command_example() + "\" [--plan] [--open <model>/<capability>] [--headless]\n";
    text += pad + p + " --control [--out <folder>] [--headless]\n";
    text += pad + p + " --course course.json --out <folder> [--headless] [--only <lesson id>]\n";
    text += pad + p + " --selftest | --version | --help\n";
    return text;
}

std::vector<std::string> relaunch_arguments(const std::string& program, const Args& args) {
    // The screen settings stay one element, blanks included, because -s takes a single argument.
    // The program and its own arguments must come after the options of xvfb-run.
    std::vector<std::string> out = {"xvfb-run", "-a", "-s", "-screen 0 3840x2160x24 -nolisten tcp", program};
    for (std::string& arg : args_without_headless(args)) out.push_back(std::move(arg));
    return out;
}

// Returns only when a display variable is set, even to an empty text. Otherwise it ends the
// process through _Exit, which runs no destructors or atexit handlers, so nothing that relies on
// them should be pending at the call.
void relaunch_headless(const Args& args) {
    if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) return;
    // An argument vector, never a shell: no argument is ever read as a command.
    ChildSpec spec{relaunch_arguments(relaunch_program_path(), args), ChildStream::inherit, ChildStream::inherit,
                   ChildStream::inherit};
    // The child shares these streams, so text still buffered here must go out first or it would
    // appear after the child's output.
    std::fflush(stdout);
    std::fflush(stderr);
    auto ran = run_child(spec);
    if (!ran.ok() && ran.error().start_failed) {
        const std::string line =
            "--headless needs xvfb-run (package xvfb) when there is no display: " + ran.error().message + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        // Status 2 marks a child that could not be started; any other outcome goes on to the exit
        // below.
        std::_Exit(2);
    }
    std::fflush(stdout);
    // A signal, or a failed wait, ends this process with 1.
    std::_Exit(ran.ok() && ran.value().exit_code >= 0 ? ran.value().exit_code : 1);
}

// The three valued options count only when a value follows, so a trailing --script alone does not
// make this true.
bool plan_asked(const Args& args) {
    return option_value(args, "--script") || option_value(args, "--do") || option_value(args, "--screenshot") ||
           has_flag(args, "--control");
}

namespace {

// The typed texts reach the JSON report lines: bytes that are not UTF-8
// become replacement characters.
std::optional<std::string> lossy(std::optional<std::string> text) {
    if (text) text = utf8_lossy(*text);
    return text;
}

// A one-step plan of `action`, shown in the window.
Step shown_step(Action action) { return Step{std::move(action), std::nullopt, true}; }

// The plan of the script file `path`, with the command line's recording
// options; a script that cannot be read or loaded, or whose narration
// settings are refused, is refused with its reason.
kz::Result<Script, std::string> script_plan(const Args& args, const std::string& path, const std::string& out) {
    auto text = read_file_bounded(path);
    if (!text.ok()) return "could not read the script " + path + ": " + text.error().text;
    kz::Result<Script, std::string> loaded = load_script(text.value());
    if (!loaded.ok()) return path + ": " + loaded.error();
    Script plan = std::move(loaded).value();
    // Relative paths of the narration settings are taken in the script's
    // own folder.
    const std::string base = std::filesystem::path(path).parent_path().string();
    // For "tours/a.json" the base is "tours"; for a bare "a.json" it is empty.
    Outcome<NarrationSettings> narration = read_narration_settings(plan.narration, base);
    if (!narration.ok()) return path + ": narration: " + narration.error();
    plan.narration_settings = std::move(narration).value();
    // Only a script that names no cache gets the one below the output folder, so this has to
    // follow the reading of its settings.
    if (!plan.narration_settings.cache) plan.narration_settings.cache = default_tts_cache(out);
    if (const auto record_file = option_value(args, "--record")) {
        const RecordSettings given = record_settings_from_args(args, *record_file);
        if (plan.record) {
            plan.record->file = given.file;
            // The script's rate gives way only when --fps is present; otherwise given.fps is
            // merely the default and would overwrite the script's choice.
            if (option_value(args, "--fps")) plan.record->fps = given.fps;
            // Either side can turn frames on, but the command line has no way to turn off what the
            // script asks for.
            plan.record->frames = plan.record->frames || given.frames;
        } else {
            plan.record = given;
        }
    }
    return plan;
}

}  // namespace

// The kinds of run are tried in the order script, control, command, screenshot, and the first
// match wins: with --script, a --do is ignored. With none of them the plan keeps its default. Only
// a refused script returns an error; an unreadable size or scale counts as not given.
kz::Result<LaunchSettings, std::string> launch_settings(const Args& args) {
    LaunchSettings settings;
    if (const auto size = option_value(args, "--size")) settings.size = parse_size_arg(*size);
    settings.theme = option_value(args, "--theme");
    if (const auto scale_text = option_value(args, "--scale")) {
        const auto scale = parse_scale_arg(*scale_text);
        // Outside 0.5 to 4 the scale stays empty, so a script's own scale can still fill it below.
        // A NaN fails both comparisons and is dropped too.
        if (scale && *scale >= 0.5f && *scale <= 4.0f) settings.scale = scale;
    }
    settings.renderer = option_value(args, "--renderer");
    const std::string out = option_value(args, "--out").value_or(default_window_out());

    const bool plan_only = has_flag(args, "--plan");
    const auto script = option_value(args, "--script");
    const auto command = lossy(option_value(args, "--do"));
    const auto screenshot = option_value(args, "--screenshot");
    const auto record_file = option_value(args, "--record");
    if (script) {
        kz::Result<Script, std::string> plan = script_plan(args, *script, out);
        if (!plan.ok()) return std::move(plan).error();
        const Script& loaded = plan.value();
        // The command line wins over the script's settings.
        if (!settings.size && loaded.size) settings.size = std::pair{loaded.size->width, loaded.size->height};
        // The loaded reference points into plan, so these reads must all come before plan is moved
        // into the settings.
        if (!settings.scale) settings.scale = loaded.scale;
        if (!settings.theme) settings.theme = loaded.theme;
        if (!settings.renderer) settings.renderer = loaded.renderer;
        settings.plan.kind = RunPlan::Kind::script;
        settings.plan.script = std::move(plan).value();
        settings.plan.out = out;
    } else if (has_flag(args, "--control")) {
        settings.plan.kind = RunPlan::Kind::control;
        settings.plan.out = out;
    } else if (command) {
        Script plan;
        // With --plan the step carries false, and neither the screenshot step nor the recording is
        // added.
        plan.steps.push_back(shown_step(act::Do{*command, !plan_only}));
        // Steps keep their order, so the screenshot comes after the command.
        if (screenshot && !plan_only) plan.steps.push_back(shown_step(act::Screenshot{*screenshot, std::nullopt}));
        if (record_file && !plan_only) plan.record = record_settings_from_args(args, *record_file);
        settings.plan.kind = RunPlan::Kind::script;
        settings.plan.script = std::move(plan);
        settings.plan.out = out;
    } else if (screenshot) {
        Script plan;
        plan.steps.push_back(shown_step(act::Screenshot{*screenshot, std::nullopt}));
        settings.plan.kind = RunPlan::Kind::script;
        settings.plan.script = std::move(plan);
        settings.plan.out = default_window_out();  // "." whatever --out says
    }

    settings.open = option_value(args, "--open");
    settings.ask = lossy(option_value(args, "--ask"));
    // "--enlarge 2" stores 1; a zero or unreadable number leaves the setting empty.
    if (const auto enlarge = option_value(args, "--enlarge")) settings.enlarge = parse_figure_number_arg(*enlarge);
    return settings;
}

// One cell for the whole process, starting at 0 and created on the first call. The reference lets
// all callers, on whatever thread, read and write the same status.
std::atomic<std::int32_t>& exit_status_cell() {
    static std::atomic<std::int32_t> cell{0};
    return cell;
}

}  // namespace kestro

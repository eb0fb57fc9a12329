// The command-line readers, the version and usage texts and the headless
// relaunch under xvfb-run.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "ctrl/lib.h"
#include "kestro/app.h"
#include "kestro/data.h"
#include "kestro/intent.h"
#include "kestro/process.h"

namespace kestro {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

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
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Digits only after an optional "+", within the range of T.
template <class T>
std::optional<T> read_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> option_value(const Args& args, std::string_view name) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 < args.size()) return args[i + 1];
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> option_without_value(const Args& args) {
    static constexpr std::string_view kValued[] = {"--open",   "--theme",      "--ask",     "--size",   "--renderer",
                                                   "--scale",  "--screenshot", "--enlarge", "--script", "--out",
                                                   "--record", "--fps",        "--do",      "--course", "--only"};
    // Read from the left, as the options take their values: an option's
    // value is never an option of its own.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (std::find(std::begin(kValued), std::end(kValued), args[i]) == std::end(kValued)) continue;
        if (i + 1 == args.size()) return args[i];
        ++i;
    }
    return std::nullopt;
}

bool has_flag(const Args& args, std::string_view flag) {
    for (const std::string& arg : args)
        if (arg == flag) return true;
    return false;
}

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
        if (fps && *fps >= 1 && *fps <= 120) settings.fps = *fps;
    }
    settings.frames = has_flag(args, "--frames");
    return settings;
}

std::optional<std::pair<float, float>> parse_size_arg(std::string_view text) {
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
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return fallback_exe_name();
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string version_line() {
    return app_name() + " " + ctrl::kModelVersion + " (model " + std::string(native_models()[0].id) + ")\n";
}

std::string usage_text() {
    // The program as it is installed and started.
    const std::string p = fallback_exe_name();
    const std::string pad = "       ";
    std::string text = "usage: " + p +
                       " [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] [--size WxH] "
                       "[--renderer dx12|vulkan|gl|glow] [--screenshot file.png [--enlarge N]]\n";
    text += pad + p + " --script tour.json [--out <folder>] [--headless] [--record video.mp4 [--fps N] [--frames]]\n";
    text += pad + p + " --do \"" + command_example() + "\" [--plan] [--open <model>/<capability>] [--headless]\n";
    text += pad + p + " --control [--out <folder>] [--headless]\n";
    text += pad + p + " --course course.json --out <folder> [--headless] [--only <lesson id>]\n";
    text += pad + p + " --selftest | --version\n";
    return text;
}

std::vector<std::string> relaunch_arguments(const std::string& program, const Args& args) {
    std::vector<std::string> out = {"xvfb-run", "-a", "-s", "-screen 0 3840x2160x24 -nolisten tcp", program};
    for (std::string& arg : args_without_headless(args)) out.push_back(std::move(arg));
    return out;
}

void relaunch_headless(const Args& args) {
    if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) return;
    // An argument vector, never a shell: no argument is ever read as a command.
    ChildSpec spec{relaunch_arguments(relaunch_program_path(), args), ChildStream::inherit, ChildStream::inherit,
                   ChildStream::inherit};
    std::fflush(stdout);
    std::fflush(stderr);
    auto ran = run_child(spec);
    if (!ran.ok() && ran.error().start_failed) {
        const std::string line =
            "--headless needs xvfb-run (package xvfb) when there is no display: " + ran.error().message + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        std::_Exit(2);
    }
    std::fflush(stdout);
    // A signal, or a failed wait, ends this process with 1.
    std::_Exit(ran.ok() && ran.value().exit_code >= 0 ? ran.value().exit_code : 1);
}

std::atomic<std::int32_t>& exit_status_cell() {
    static std::atomic<std::int32_t> cell{0};
    return cell;
}

}  // namespace kestro

// Program entry of kestro: picks the mode from the command line, relaunches
// a headless plan under xvfb-run, and opens the window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "kestro/app.h"
#include "kestro/course.h"
#include "kestro/narrate.h"
#include "kestro/selftest.h"

namespace {

void write_err(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Every way out of a window run: detached job threads may still run, so the
// process ends without running static destructors.
[[noreturn]] void finish(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Diagnostics on a closed or broken standard error must not end the run.
    std::signal(SIGPIPE, SIG_IGN);
    kestro::set_thread_name("main");
    const kestro::Args args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    using kestro::has_flag;
    using kestro::option_value;

    if (has_flag(args, "-V") || has_flag(args, "--version")) {
        std::fputs(kestro::version_line().c_str(), stdout);
        return 0;
    }
    if (has_flag(args, "-h") || has_flag(args, "--help")) {
        std::fputs(kestro::usage_text().c_str(), stdout);
        return 0;
    }
    // An option that takes a value, given last without one, is a mistake,
    // not a request for the interactive window.
    if (const auto bare = kestro::option_without_value(args)) {
        write_err(*bare + " needs a value (see " + kestro::program_name() + " --help)\n");
        return 2;
    }
    if (has_flag(args, "--selftest")) {
        return kestro::run_selftest();
    }
    // A course opens no window and sets up no log or panic hook: each lesson
    // is a child run of this program that does.
    if (const auto course = option_value(args, "--course")) {
        const std::string out = option_value(args, "--out").value_or(kestro::default_course_out());
        return kestro::run_course(*course, out, has_flag(args, "--headless"), kestro::only_values(args));
    }

    // The plan options; a recording needs "--record" with a file.
    const auto script = option_value(args, "--script");
    const bool control = has_flag(args, "--control");
    const auto screenshot = option_value(args, "--screenshot");
    // The typed texts reach the JSON report lines: bytes that are not UTF-8
    // become replacement characters.
    const auto lossy = [](std::optional<std::string> text) {
        if (text) text = kestro::utf8_lossy(*text);
        return text;
    };
    const auto command = lossy(option_value(args, "--do"));
    const bool plan_asked = script || command || screenshot || control;
    if (plan_asked && has_flag(args, "--headless")) kestro::relaunch_headless(args);

    kestro::install_panic_hook();

    kestro::LaunchSettings settings;
    if (const auto size = option_value(args, "--size")) settings.size = kestro::parse_size_arg(*size);
    settings.theme = option_value(args, "--theme");
    if (const auto scale_text = option_value(args, "--scale")) {
        const auto scale = kestro::parse_scale_arg(*scale_text);
        if (scale && *scale >= 0.5f && *scale <= 4.0f) settings.scale = scale;
    }
    settings.renderer = option_value(args, "--renderer");
    const std::string out = option_value(args, "--out").value_or(kestro::default_window_out());

    const bool plan_only = has_flag(args, "--plan");
    const auto record_file = option_value(args, "--record");
    if (script) {
        auto text = kestro::read_text_file(*script);
        if (!text.ok()) {
            write_err("could not read the script " + *script + ": " + text.error().text + "\n");
            return 2;
        }
        // A script that does not load, or whose narration settings are
        // refused, ends the run with status 2 and "<script>: <why>".
        auto refuse = [&](std::string_view why) {
            std::string message = *script;
            message += ": ";
            message += why;
            message += "\n";
            write_err(message);
            return 2;
        };
        kz::Result<kestro::Script, std::string> loaded = kestro::load_script(text.value());
        if (!loaded.ok()) return refuse(loaded.error());
        kestro::Script plan = std::move(loaded).value();
        // Relative paths of the narration settings are taken in the script's
        // own folder.
        const std::string base = std::filesystem::path(*script).parent_path().string();
        kestro::Outcome<kestro::NarrationSettings> narration = kestro::read_narration_settings(plan.narration, base);
        if (!narration.ok()) return refuse("narration: " + narration.error());
        plan.narration_settings = std::move(narration).value();
        if (!plan.narration_settings.cache) plan.narration_settings.cache = kestro::default_tts_cache(out);
        // The command line wins over the script's settings.
        if (!settings.size && plan.size) settings.size = std::pair{plan.size->width, plan.size->height};
        if (!settings.scale) settings.scale = plan.scale;
        if (!settings.theme) settings.theme = plan.theme;
        if (!settings.renderer) settings.renderer = plan.renderer;
        if (record_file) {
            const kestro::RecordSettings given = kestro::record_settings_from_args(args, *record_file);
            if (plan.record) {
                plan.record->file = given.file;
                if (option_value(args, "--fps")) plan.record->fps = given.fps;
                plan.record->frames = plan.record->frames || given.frames;
            } else {
                plan.record = given;
            }
        }
        settings.plan.kind = kestro::RunPlan::Kind::script;
        settings.plan.script = std::move(plan);
        settings.plan.out = out;
    } else if (control) {
        settings.plan.kind = kestro::RunPlan::Kind::control;
        settings.plan.out = out;
    } else if (command) {
        kestro::Script plan;
        plan.steps.push_back(kestro::Step{kestro::act::Do{*command, !plan_only}, std::nullopt, true});
        if (screenshot && !plan_only)
            plan.steps.push_back(kestro::Step{kestro::act::Screenshot{*screenshot, std::nullopt}, std::nullopt, true});
        if (record_file && !plan_only) plan.record = kestro::record_settings_from_args(args, *record_file);
        settings.plan.kind = kestro::RunPlan::Kind::script;
        settings.plan.script = std::move(plan);
        settings.plan.out = out;
    } else if (screenshot) {
        kestro::Script plan;
        plan.steps.push_back(kestro::Step{kestro::act::Screenshot{*screenshot, std::nullopt}, std::nullopt, true});
        settings.plan.kind = kestro::RunPlan::Kind::script;
        settings.plan.script = std::move(plan);
        settings.plan.out = kestro::default_window_out();  // "." whatever --out says
    }

    settings.open = option_value(args, "--open");
    settings.ask = lossy(option_value(args, "--ask"));
    if (const auto enlarge = option_value(args, "--enlarge"))
        settings.enlarge = kestro::parse_figure_number_arg(*enlarge);

    const std::optional<std::string> failure = kestro::start_gui(settings);
    if (!failure) finish(kestro::exit_status_cell().load());
    kestro::append_log("the window could not open: " + *failure);
    // A plan needs no screen of its own: say how to run it without one.
    const std::string hint = plan_asked && !has_display()
                                 ? " (there is no display: add --headless to run it under xvfb-run, or run it with "
                                   "xvfb-run -a)"
                                 : "";
    write_err("KESTRO could not open its window: " + *failure + hint + "\n");
    finish(1);
}

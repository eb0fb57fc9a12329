// Program entry of kestro: picks the mode from the command line, relaunches
// a headless plan under xvfb-run, and opens the window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kestro/app/cli.h"
#include "kestro/app/crash.h"
#include "kestro/app/frame.h"
#include "kestro/course.h"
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
        write_err(*bare + " needs a value (see " + kestro::fallback_exe_name() + " --help)\n");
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

    const bool plan_asked = kestro::plan_asked(args);
    if (plan_asked && has_flag(args, "--headless")) kestro::relaunch_headless(args);

    kestro::install_panic_hook();

    // A script that cannot be read or loaded, or whose narration settings
    // are refused, ends the run with status 2.
    kz::Result<kestro::LaunchSettings, std::string> settings = kestro::launch_settings(args);
    if (!settings.ok()) {
        write_err(settings.error() + "\n");
        return 2;
    }

    const kz::Result<kz::Done, std::string> ran = kestro::start_gui(settings.value());
    if (ran.ok()) finish(kestro::exit_status_cell().load());
    const std::string& failure = ran.error();
    kestro::append_log("the window could not open: " + failure);
    // A plan needs no screen of its own: say how to run it without one.
    const std::string hint = plan_asked && !has_display()
                                 ? " (there is no display: add --headless to run it under xvfb-run, or run it with "
                                   "xvfb-run -a)"
                                 : "";
    write_err("KESTRO could not open its window: " + failure + hint + "\n");
    finish(1);
}

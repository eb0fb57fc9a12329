// Program entry of kestro: picks the mode from the command line, relaunches
// a headless plan under xvfb-run, and opens the window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kestro/app.h"
#include "kestro/course.h"
#include "kestro/selftest.h"

namespace {

void write_err(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// A mode whose machinery is not part of the program yet ends with status 2.
[[noreturn]] void not_built(const char* option) {
    write_err(std::string(option) + ": not built yet\n");
    std::exit(2);
}

// Reads the whole file into `text`; the errno of the first failure, or 0.
int read_whole_file(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return error;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}

// Every way out of a window run: detached job threads may still run, so the
// process ends without running static destructors.
[[noreturn]] void finish(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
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
    const auto command = option_value(args, "--do");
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

    if (script) {
        std::string text;
        if (const int error = read_whole_file(*script, text); error != 0) {
            write_err("could not read the script " + *script + ": " + std::strerror(error) + "\n");
            return 2;
        }
        not_built("--script");
    }
    if (control) not_built("--control");
    if (command) not_built("--do");
    if (screenshot) not_built("--screenshot");
    settings.plan.out = out;

    settings.open = option_value(args, "--open");
    settings.ask = option_value(args, "--ask");
    if (const auto enlarge = option_value(args, "--enlarge")) settings.enlarge = kestro::parse_count_arg(*enlarge);

    const std::optional<std::string> failure = kestro::start_gui(settings);
    if (!failure) finish(kestro::exit_status_cell().load());
    kestro::append_log("the window could not open: " + *failure);
    write_err("KESTRO could not open its window: " + *failure + "\n");
    finish(1);
}

// Thread names, crash reports and the panic hook that writes them.
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

#include "ctrl/lib.h"
#include "kestro/app.h"
#include "kestro/data.h"
#include "kz/panic.h"

namespace kestro {

namespace {
thread_local std::string given_thread_name;
}  // namespace

void set_thread_name(std::string name) { given_thread_name = std::move(name); }

std::string thread_name() {
    if (!given_thread_name.empty()) return given_thread_name;
    return ::syscall(SYS_gettid) == ::getpid() ? "main" : "unnamed";
}

std::string capture_backtrace() {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "  ";
        text += std::to_string(i);
        text += ": ";
        if (symbols != nullptr) text += symbols[i];
        text += '\n';
    }
    std::free(symbols);
    return text;
}

std::string location_text(const kz::SourceLocation& where) {
    return std::string(where.file) + ":" + std::to_string(where.line) + ":" + std::to_string(where.column);
}

std::string crash_report_text(const PanicInfo& info, std::string_view renderer, std::string_view time) {
    std::string header = app_name() + " " + ctrl::kModelVersion +
                         " (linux x86_64)\nrenderer: " + std::string(renderer) + "\ntime: " + std::string(time) + "\n";
    return header + "kind: panic\nthread: " + info.thread + "\nmessage: " + info.message +
           "\nat: " + location_text(info.location) + "\n\nbacktrace:\n" + info.backtrace + "\n";
}

std::string crash_file_name(std::string_view timestamp) {
    std::string digits;
    for (char c : timestamp)
        if (c >= '0' && c <= '9') digits += c;
    return "crash-" + digits + ".log";
}

std::optional<std::string> write_crash_report_in(const std::string& folder, const std::string& log_path,
                                                 const PanicInfo& info) {
    const std::string path = folder + "/" + crash_file_name(utc_timestamp());
    const std::string text = crash_report_text(info, display_name(current_renderer()), utc_timestamp());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return std::nullopt;
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) return std::nullopt;
    append_log_at(log_path, "panic in thread " + info.thread + ": " + info.message + " (" +
                                location_text(info.location) + "); report " + path);
    return path;
}

void write_crash_report(const PanicInfo& info) {
    if (app_data_folder().empty()) return;
    (void)write_crash_report_in(app_data_folder(), app_data_folder() + "/kestro.log", info);
}

void install_panic_hook() {
    // The report is written first; the hook it replaces (by default the
    // standard "panicked: ..." line on standard error) still runs after it.
    static kz::PanicHook previous;
    previous = kz::set_panic_hook([](std::string_view message) {
        PanicInfo info{std::string(message), kz::panic_location(), thread_name(), capture_backtrace()};
        write_crash_report(info);
        if (previous) previous(message);
    });
}

}  // namespace kestro

// Thread names, crash reports and the panic hook that writes them, and the
// report of a native crash written from a signal handler.
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "ctrl/lib.h"
#include "kestro/app/crash.h"
#include "kestro/app/renderer.h"
#include "kestro/data.h"
#include "kz/panic.h"

namespace kestro {

namespace {
thread_local std::string given_thread_name;
// The same name for the signal handler, which may only read memory.
thread_local char signal_thread_name[64];
}  // namespace

void set_thread_name(std::string name) {
    const std::size_t n = std::min(name.size(), sizeof signal_thread_name - 1);
    std::memcpy(signal_thread_name, name.data(), n);
    signal_thread_name[n] = '\0';
    given_thread_name = std::move(name);
}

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
    return header + "kind: " + info.kind + "\nthread: " + info.thread + "\nmessage: " + info.message +
           "\nat: " + location_text(info.location) + "\n\nbacktrace:\n" + info.backtrace + "\n";
}

std::string crash_file_name(std::string_view timestamp) {
    std::string digits;
    for (char c : timestamp)
        if (c >= '0' && c <= '9') digits += c;
    return "crash-" + digits + ".log";
}

namespace {

// The most reports of one second: "crash-{digits}.log", then "-2" to "-99".
constexpr int kReportsPerSecond = 99;

}  // namespace

std::optional<std::string> write_crash_report_in(const std::string& folder, const std::string& log_path,
                                                 const PanicInfo& info) {
    const std::string stamp = utc_timestamp();
    const std::string first = crash_file_name(stamp);
    const std::string text = crash_report_text(info, display_name(current_renderer()), stamp);
    // A report of the same second never replaces an earlier one: the next
    // free number is taken, each name created only when it does not exist.
    std::string path;
    int fd = -1;
    for (int n = 1; n <= kReportsPerSecond && fd < 0; ++n) {
        path = folder + "/" + (n == 1 ? first : first.substr(0, first.size() - 4) + "-" + std::to_string(n) + ".log");
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return std::nullopt;
    }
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
    append_log_at(log_path, info.kind + " in thread " + info.thread + ": " + info.message + " (" +
                                location_text(info.location) + "); report " + path);
    return path;
}

void write_crash_report(const PanicInfo& info) {
    if (app_data_folder().empty()) return;
    (void)write_crash_report_in(app_data_folder(), app_data_folder() + "/kestro.log", info);
}

namespace {

// What a native crash's report needs is made before any crash, because the
// handler may only make async-signal-safe calls: no allocation, no locks, no
// buffered streams. Texts are built in fixed buffers and written with write.
char crash_folder[4096];
char crash_header[256];
std::atomic<int> crash_renderer{static_cast<int>(RendererKind::none)};
alignas(16) char main_signal_stack[64 * 1024];
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct SignalText {
    char text[4096];
    std::size_t size = 0;
    void add(const char* s) {
        while (*s != '\0' && size + 1 < sizeof text) text[size++] = *s++;
    }
    void add(std::string_view s) {
        for (char c : s)
            if (size + 1 < sizeof text) text[size++] = c;
    }
    void number(unsigned long long value, int width = 1, unsigned base = 10) {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && n < 32);
        while (n < width && n < 32) digits[n++] = '0';
        while (n > 0 && size + 1 < sizeof text) text[size++] = digits[--n];
    }
    void write_to(int fd) const {
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, text + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
};

// The time stamp of `seconds` as timestamp_of writes it, with arithmetic only.
void add_timestamp(SignalText& out, long long seconds) {
    if (seconds < 0) seconds = 0;
    const long long days = seconds / 86400, rest = seconds % 86400;
    const long long z = days + 719468, era = z / 146097, doe = z - 146097 * era;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + 400 * era + (month < 3 ? 1 : 0);
    out.number(static_cast<unsigned long long>(year), 4);
    out.add("-");
    out.number(static_cast<unsigned long long>(month), 2);
    out.add("-");
    out.number(static_cast<unsigned long long>(day), 2);
    out.add(" ");
    out.number(static_cast<unsigned long long>(rest / 3600), 2);
    out.add(":");
    out.number(static_cast<unsigned long long>(rest % 3600 / 60), 2);
    out.add(":");
    out.number(static_cast<unsigned long long>(rest % 60), 2);
    out.add(" UTC");
}

const char* crash_signal_name(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

extern "C" void on_crash_signal(int signal, siginfo_t* info, void*) {
    const int saved = errno;
    if (crash_folder[0] != '\0') {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        SignalText stamp;
        add_timestamp(stamp, now.tv_sec);
        // The names as write_crash_report_in takes them: the next free
        // number of the second, each created only when it does not exist.
        SignalText path;
        int fd = -1;
        for (int n = 1; n <= kReportsPerSecond && fd < 0; ++n) {
            path.size = 0;
            path.add(crash_folder);
            path.add("/crash-");
            for (std::size_t i = 0; i < stamp.size; ++i)
                if (stamp.text[i] >= '0' && stamp.text[i] <= '9') path.add(std::string_view(stamp.text + i, 1));
            if (n > 1) {
                path.add("-");
                path.number(static_cast<unsigned long long>(n));
            }
            path.add(".log");
            path.text[path.size] = '\0';
            fd = ::open(path.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        const char* thread = signal_thread_name[0] != '\0'         ? signal_thread_name
                             : ::syscall(SYS_gettid) == ::getpid() ? "main"
                                                                   : "unnamed";
        if (fd >= 0) {
            SignalText report;
            report.add(crash_header);
            report.add("renderer: ");
            report.add(display_name(static_cast<RendererKind>(crash_renderer.load())));
            report.add("\ntime: ");
            report.add(std::string_view(stamp.text, stamp.size));
            report.add("\nkind: signal\nsignal: ");
            report.add(crash_signal_name(signal));
            report.add(" (");
            report.number(static_cast<unsigned long long>(signal));
            report.add(")\nthread: ");
            report.add(thread);
            report.add("\naddress: 0x");
            report.number(reinterpret_cast<std::uintptr_t>(info != nullptr ? info->si_addr : nullptr), 1, 16);
            report.add("\n\nbacktrace:\n");
            report.write_to(fd);
            void* frames[64];
            ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), fd);
            ::close(fd);
            SignalText line;
            line.add(std::string_view(stamp.text, stamp.size));
            line.add(" signal ");
            line.add(crash_signal_name(signal));
            line.add(" in thread ");
            line.add(thread);
            line.add("; report ");
            line.add(std::string_view(path.text, path.size));
            line.add("\n");
            SignalText log;
            log.add(crash_folder);
            log.add("/kestro.log");
            log.text[log.size] = '\0';
            const int log_fd = ::open(log.text, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (log_fd >= 0) {
                line.write_to(log_fd);
                ::close(log_fd);
            }
            SignalText said;
            said.add("KESTRO crashed (");
            said.add(crash_signal_name(signal));
            said.add("); report ");
            said.add(std::string_view(path.text, path.size));
            said.add("\n");
            said.write_to(2);
        }
    }
    errno = saved;
    // The handler was reset to the default on entry: the signal, raised
    // again, ends the process as it would have.
    ::raise(signal);
}

void install_crash_signals() {
    const std::string& folder = app_data_folder();
    if (folder.size() + 64 < sizeof crash_folder) std::memcpy(crash_folder, folder.c_str(), folder.size() + 1);
    const std::string header = app_name() + " " + ctrl::kModelVersion + " (linux x86_64)\n";
    std::memcpy(crash_header, header.c_str(), std::min(header.size() + 1, sizeof crash_header - 1));
    // backtrace loads what it needs on its first call; that must not happen
    // inside the handler.
    void* warm[2];
    (void)::backtrace(warm, 2);
    install_signal_stack(main_signal_stack, sizeof main_signal_stack);
    struct sigaction action {};
    action.sa_sigaction = on_crash_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

void install_signal_stack(void* memory, std::size_t size) {
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    stack.ss_flags = memory != nullptr ? 0 : SS_DISABLE;
    ::sigaltstack(&stack, nullptr);
}

void note_crash_renderer(RendererKind kind) { crash_renderer.store(static_cast<int>(kind)); }

namespace {

// An exception that left the program: a panic has had its report written by
// the panic hook, any other exception (std::bad_alloc, ...) gets one here,
// and so does a call of std::terminate with no exception. The abort that
// follows ends the process without a second report.
[[noreturn]] void on_terminate() {
    const std::exception_ptr current = std::current_exception();
    bool reported = false;
    std::string message = "std::terminate called without an exception";
    if (current) {
        try {
            std::rethrow_exception(current);
        } catch (const kz::Panic&) {
            reported = true;
        } catch (const std::exception& e) {
            message = std::string("uncaught exception: ") + e.what();
        } catch (...) {
            message = "uncaught exception of an unknown type";
        }
    }
    if (!reported) {
        PanicInfo info{message, kz::SourceLocation{}, thread_name(), capture_backtrace(), "terminate"};
        write_crash_report(info);
        const std::string said = "KESTRO crashed (" + message + ")\n";
        (void)!::write(2, said.data(), said.size());
    }
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

}  // namespace

void install_panic_hook() {
    install_crash_signals();
    std::set_terminate(on_terminate);
    // The report is written first; the hook it replaces (by default the
    // standard "panicked: ..." line on standard error) still runs after it.
    static kz::PanicHook previous;
    previous = kz::set_panic_hook([](std::string_view message) {
        PanicInfo info{std::string(message), kz::panic_location(), thread_name(), capture_backtrace(), "panic"};
        write_crash_report(info);
        if (previous) previous(message);
    });
}

}  // namespace kestro

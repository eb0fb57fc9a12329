// The log and the crash reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kz/panic.h"

namespace kestro {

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
    // "panic", or "terminate" for an exception that left the program.
    std::string kind = "panic";
};

// The backtrace of the calling thread, one frame per line.
std::string capture_backtrace();
// "file:line:column".
std::string location_text(const kz::SourceLocation& where);
// The report's text: header (name, version, system, renderer, time) and body.
std::string crash_report_text(const PanicInfo& info, std::string_view renderer, std::string_view time);
// "crash-{14 digits of the time stamp}.log"; a later report of the same
// second is "crash-{digits}-{n}.log", n from 2.
std::string crash_file_name(std::string_view timestamp);
// Writes the report into `folder` under a name no other report has and,
// when it was written, appends the log line "{kind} in thread {}: {} ({});
// report {}" to the log file `log_path`.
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
// process as it would have. SIGABRT is one of them; an exception that leaves
// the program (std::terminate) writes a report of kind "terminate" and its
// log line, and a panic that leaves it only the panic's report.
void install_panic_hook();
// Gives the calling thread `size` bytes at `memory` as the stack of its
// signal handlers (nothing: none), so that a crash report is written even
// after the thread's own stack has overflowed.
void install_signal_stack(void* memory, std::size_t size);

}  // namespace kestro

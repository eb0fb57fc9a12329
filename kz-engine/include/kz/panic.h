// Stopping on a defect that cannot be answered as a value (broken embedded
// data, a broken invariant).
//
// A panic first runs the panic hook (by default it writes "panicked: {}" to
// standard error), then throws a `Panic`. A job or test that must survive a
// defect catches it around its whole work; nothing else catches it, and an
// uncaught panic ends the process.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

// The column of the caller, for a default argument: gcc 12 has no column
// builtin but a source_location; clang 14 has the builtin but no working
// source_location.
#if defined(__clang__)
#define KZ_CALLER_COLUMN __builtin_COLUMN()
#else
#include <source_location>
#define KZ_CALLER_COLUMN std::source_location::current().column()
#endif

namespace kz {

// What a panic throws: its message.
class Panic : public std::exception {
public:
    explicit Panic(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

using PanicHook = std::function<void(std::string_view)>;

// A place in the source: file, line and column.
struct SourceLocation {
    const char* file = "";
    unsigned line = 0;
    unsigned column = 0;
};

// Runs the panic hook with the message, then throws Panic. The caller's place
// in the source fills the last three arguments; the hook reads it with
// panic_location().
[[noreturn]] void panic(std::string_view message, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                        unsigned column = KZ_CALLER_COLUMN);

// Installs the hook that every panic runs first and returns the one it
// replaces; an empty hook puts the default back. A hook may call the one it
// replaced. Safe to call while other threads panic.
PanicHook set_panic_hook(PanicHook hook);

// The default hook: writes "panicked: {message}\n" to standard error.
void default_panic_hook(std::string_view message);

// The source location of the panic being reported on the calling thread
// (meaningful inside the hook).
SourceLocation panic_location();

}  // namespace kz

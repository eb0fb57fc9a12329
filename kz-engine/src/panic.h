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

// Runs the panic hook with the message, then throws Panic.
[[noreturn]] void panic(std::string_view message);

// Installs the hook that every panic runs first and returns the one it
// replaces; an empty hook puts the default back. A hook may call the one it
// replaced. Safe to call while other threads panic.
PanicHook set_panic_hook(PanicHook hook);

// The default hook: writes "panicked: {message}\n" to standard error.
void default_panic_hook(std::string_view message);

}  // namespace kz

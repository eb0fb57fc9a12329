// Stopping the program on a defect that cannot be answered as a value
// (broken embedded data).
#pragma once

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

// A place in the source: file, line and column.
struct SourceLocation {
    const char* file = "";
    unsigned line = 0;
    unsigned column = 0;
};

// Writes the message to standard error (and to the hook, when one is set)
// and ends the process. The caller's place in the source fills the last
// three arguments; the hook reads it with panic_location().
[[noreturn]] void panic(std::string_view message, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                        unsigned column = KZ_CALLER_COLUMN);

// A function that sees every panic message first (the window's crash
// reports); at most one, set before threads start.
void set_panic_hook(std::function<void(std::string_view)> hook);

// The source location of the panic being reported on the calling thread
// (meaningful inside the hook).
SourceLocation panic_location();

}  // namespace kz

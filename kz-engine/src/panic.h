// Stopping the program on a defect that cannot be answered as a value
// (broken embedded data).
#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace kz {

// Writes the message to standard error (and to the hook, when one is set)
// and ends the process. `where` is the caller's source location, which the
// hook can read with panic_location().
[[noreturn]] void panic(std::string_view message, std::source_location where = std::source_location::current());

// A function that sees every panic message first (the window's crash
// reports); at most one, set before threads start.
void set_panic_hook(std::function<void(std::string_view)> hook);

// The source location of the panic being reported on the calling thread
// (meaningful inside the hook).
std::source_location panic_location();

}  // namespace kz

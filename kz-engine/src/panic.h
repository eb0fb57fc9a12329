// Stopping the program on a defect that cannot be answered as a value
// (broken embedded data).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kz {

// Writes the message to standard error (and to the hook, when one is set)
// and ends the process.
[[noreturn]] void panic(std::string_view message);

// A function that sees every panic message first (the window's crash
// reports); at most one, set before threads start.
void set_panic_hook(std::function<void(std::string_view)> hook);

}  // namespace kz

#include "kz/panic.h"

#include <cstdio>
#include <cstdlib>

namespace kz {

namespace {
std::function<void(std::string_view)>& hook_slot() {
    static std::function<void(std::string_view)> hook;
    return hook;
}
thread_local std::source_location current_location;
}  // namespace

void set_panic_hook(std::function<void(std::string_view)> hook) { hook_slot() = std::move(hook); }

std::source_location panic_location() { return current_location; }

void panic(std::string_view message, std::source_location where) {
    current_location = where;
    if (hook_slot()) hook_slot()(message);
    std::string line = "panicked: " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace kz

#include "kz/panic.h"

#include <cstdio>
#include <cstdlib>

namespace kz {

namespace {
std::function<void(std::string_view)>& hook_slot() {
    static std::function<void(std::string_view)> hook;
    return hook;
}
thread_local SourceLocation current_location;
}  // namespace

void set_panic_hook(std::function<void(std::string_view)> hook) { hook_slot() = std::move(hook); }

SourceLocation panic_location() { return current_location; }

void panic(std::string_view message, const char* file, unsigned line, unsigned column) {
    current_location = SourceLocation{file, line, column};
    if (hook_slot()) hook_slot()(message);
    std::string text = "panicked: " + std::string(message) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace kz

#include "kz/panic.h"

#include <cstdio>
#include <cstdlib>

namespace kz {

namespace {
std::function<void(std::string_view)>& hook_slot() {
    static std::function<void(std::string_view)> hook;
    return hook;
}
}  // namespace

void set_panic_hook(std::function<void(std::string_view)> hook) { hook_slot() = std::move(hook); }

void panic(std::string_view message) {
    if (hook_slot()) hook_slot()(message);
    std::string line = "panicked: " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace kz

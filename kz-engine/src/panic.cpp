/*
 * Keeps one hook for the whole process behind a mutex and a panic location for each thread; panic
 * records the location, runs the hook and throws.
 */
#include "kz/panic.h"

#include <cstdio>
#include <mutex>

namespace kz {

namespace {

struct HookSlot {
    std::mutex mutex;
    PanicHook hook;
};

HookSlot& hook_slot() {
    static HookSlot slot;
    return slot;
}

thread_local SourceLocation current_location;

}  // namespace

void default_panic_hook(std::string_view message) {
    std::string line = "panicked: " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

PanicHook set_panic_hook(PanicHook hook) {
    HookSlot& slot = hook_slot();
    std::lock_guard lock(slot.mutex);
    PanicHook previous = std::move(slot.hook);
    slot.hook = std::move(hook);
    // An empty slot is reported as the default hook, so the caller can always call what it gets
    // back.
    if (!previous) previous = default_panic_hook;
    return previous;
}

SourceLocation panic_location() { return current_location; }

void panic(std::string_view message, const char* file, unsigned line, unsigned column) {
    current_location = SourceLocation{file, line, column};
    PanicHook hook;
    {
        HookSlot& slot = hook_slot();
        std::lock_guard lock(slot.mutex);
        // Copied under the lock and called after its release, so a hook may call set_panic_hook
        // without deadlock.
        hook = slot.hook;
    }
    if (hook)
        hook(message);
    else
        default_panic_hook(message);
    throw Panic(std::string(message));
}

}  // namespace kz

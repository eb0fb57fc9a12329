// libFuzzer target for the action lines of the window's control mode and of
// script files: any bytes as a control line are nothing (a blank line), a
// step or a message, and the line of a step's action reads again; any bytes
// as a script file load or are refused with a message. (No round trip: a line
// cannot carry every action exactly, words with blanks for one.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kestro/action.h"
#include "kestro/automation.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "action_fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto step = kestro::control_line_step(input)) {
        if (!step->ok()) {
            if (step->error().empty()) fail("an empty message", std::string(input));
        } else {
            const std::string line = kestro::action_to_text(step->value().action);
            auto again = kestro::parse_text_action(line);
            if (again.ok()) (void)kestro::action_to_text(again.value());
        }
    }
    auto script = kestro::load_script(input);
    if (!script.ok() && script.error().empty()) fail("an empty message for a script", std::string(input));
    return 0;
}

// libFuzzer target for the English-command interpreter: any bytes as a
// command, read against the state report of the model view, of the lag
// compensator page or of a bench page (the first byte picks one), give a plan
// whose actions all have a line, or one sentence that says why nothing is
// done.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kestro/action.h"
#include "kestro/intent.h"
#include "kz/json.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "command_fuzz: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

kz::json::Value report_file(const char* name) {
    std::ifstream in(std::string(KESTRO_FUZZ_REPORTS) + "/" + name + ".json");
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = kz::json::parse(text.str());
    if (!parsed.ok()) fail("a state report does not read", name);
    return parsed.value();
}

const std::vector<kz::json::Value>& reports() {
    static const std::vector<kz::json::Value> all = {report_file("report_home"), report_file("report_lag_design"),
                                                     report_file("report_bench_page")};
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const kz::json::Value& report = reports()[data[0] % reports().size()];
    const std::string_view sentence(reinterpret_cast<const char*>(data + 1), size - 1);
    const kestro::CommandPlan plan = kestro::interpret_command(sentence, report);
    if (const std::string* refusal = plan.refusal()) {
        if (refusal->empty()) fail("an empty refusal", sentence);
    } else {
        for (const kestro::Action& action : plan.plan()->actions) (void)kestro::action_to_text(action);
    }
    return 0;
}

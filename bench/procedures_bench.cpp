// Times every built procedure of the control model on its pack entry's
// structured example, end to end through kz::run_capability (coercion, the
// compute function and its checked second run), and prints the median
// microseconds per request over several batches, each request a first one
// (the root finder's and the Riccati solvers' remembered runs forgotten
// before it). Run by hand; not a test.
//
//   procedures_bench [key-prefix]   only the procedures whose key starts so
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "ctrl/poly.h"
#include "ctrl/procedures.h"
#include "ctrl/riccati.h"
#include "kz/engine.h"
#include "kz/json.h"
#include "kz/lib.h"

namespace {

// The inputs of a structured example "solve('KEY', sym=value, ...)" whose
// values are numbers, lists of them and quoted texts, as JSON text of an
// object; nullopt when the example is not of that form.
std::optional<std::string> example_inputs(const std::string& example, std::string& key) {
    const std::string head = "solve('";
    if (example.rfind(head, 0) != 0 || example.back() != ')') return std::nullopt;
    std::size_t i = head.size();
    const std::size_t key_end = example.find('\'', i);
    if (key_end == std::string::npos) return std::nullopt;
    key = example.substr(i, key_end - i);
    std::string out = "{";
    i = key_end + 1;
    const std::size_t end = example.size() - 1;
    while (i < end) {
        if (example.compare(i, 2, ", ") != 0) return std::nullopt;
        i += 2;
        const std::size_t eq = example.find('=', i);
        if (eq == std::string::npos) return std::nullopt;
        if (out.size() > 1) out += ", ";
        out += "\"" + example.substr(i, eq - i) + "\": ";
        int depth = 0;
        for (i = eq + 1; i < end; ++i) {
            const char c = example[i];
            if (c == '[' || c == '(') ++depth;
            if (c == ']' || c == ')') --depth;
            if (depth == 0 && c == ',') break;
            out += c == '\'' ? '"' : c == '(' ? '[' : c == ')' ? ']' : c;
        }
    }
    return out + "}";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view prefix = argc > 1 ? argv[1] : "";
    const kz::Model& model = ctrl::control_model();
    std::printf("%-34s %12s  %s\n", "procedure", "median us", "outcome");
    for (const kz::ProcedureSpec& p : model.procedures) {
        if (p.key.rfind(prefix, 0) != 0) continue;
        const ctrl::ProcedureRow* row = ctrl::find_procedure_row(p.key);
        if (!row || !row->compute) continue;
        std::string key;
        auto inputs = example_inputs(p.structured_example, key);
        auto parsed = kz::json::parse(inputs ? *inputs : std::string());
        if (!inputs || !parsed.ok()) {
            std::printf("%-34s %12s  unreadable example\n", p.key.c_str(), "-");
            continue;
        }
        std::vector<kz::GivenPair> given;
        for (const auto& [name, value] : parsed.value().members()) given.emplace_back(name, kz::input_from_json(value));

        kz::Answer answer = kz::run_capability(model, key, given, std::nullopt);
        // Batches of at least 20 ms; the median of seven.
        const double us = bench::median_batch_us(
            [&] {
                ctrl::forget_root_runs();
                ctrl::forget_riccati_solves();
                answer = kz::run_capability(model, key, given, std::nullopt);
            },
            7, 20);
        std::printf("%-34s %12.1f  %s\n", p.key.c_str(), us, answer.outcome.c_str());
    }
    return 0;
}

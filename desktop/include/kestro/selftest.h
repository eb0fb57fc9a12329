// The self-test of `kestro --selftest`: every capability of every carried
// model opened with its worked example, run, and its figures drawn; every
// example question read; every formula and condition typeset with the
// window's fonts. It prints its report on standard output and gives the exit
// status: 0 when everything passed, 1 otherwise. No window is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestro/compute.h"
#include "kestro/data.h"
#include "kestro/figures.h"
#include "kz/json.h"
#include "kz/result.h"

namespace kestro {

// What one model's test found.
struct ModelTally {
    std::size_t index = 0;
    std::vector<std::string> not_answered;
    std::vector<std::string> crashed;
    std::vector<std::string> not_drawn;
    // Solved capabilities whose answer has no explanation.
    std::vector<std::string> not_explained;
    double slowest_ms = 0.0;
    std::string slowest;
    std::size_t capabilities = 0;
    std::size_t solved = 0;
    std::size_t figures = 0;
    std::size_t with_figures = 0;
    std::size_t explained = 0;
    double model_ms = 0.0;
    // Where the time went, summed over the capabilities (for the benchmark).
    double solve_ms = 0.0;
    double figures_ms = 0.0;  // the figure lists and their drawing
    double drawing_ms = 0.0;  // the drawing alone
};

struct AskTally {
    std::size_t questions = 0;
    std::size_t own = 0;
    std::size_t own_in_top6 = 0;
    double ms = 0.0;
};

struct MathTally {
    std::size_t formulas = 0;
    std::size_t typeset = 0;
    std::size_t conditions = 0;
    std::size_t conditions_typeset = 0;
    std::vector<std::string> failed;
    double ms = 0.0;
};

struct SelftestRun {
    std::vector<ModelTally> tallies;  // by index
    AskTally ask;
    MathTally math;
    double seconds = 0.0;
    unsigned threads = 0;
};

// What testing one capability gave: no page when the model has no data for
// the key; the answer and, for a solved one, its figures.
struct CapabilityOutcome {
    bool has_page = false;
    ComputedAnswer answer;
    std::vector<FigureEntry> figures;
    double solve_ms = 0.0;
    double figures_ms = 0.0;
    double drawing_ms = 0.0;
};
using CapabilityTest = std::function<CapabilityOutcome(std::string_view key)>;

// The real test of one capability of the model: its page with the worked
// example, its run, and for a solved answer its figures in the light theme
// at scale 1.
CapabilityOutcome test_capability(const NativeModel& model, std::string_view key);

// Tests the keys, each under a panic guard and on one of `threads` threads
// from start to end (the test must then be safe to call from several threads
// at once), into a tally in key order. Each outcome's figures are checked
// and let go on its thread as soon as its test ends.
ModelTally tally_capabilities(std::size_t index, std::string_view model_id, const std::vector<std::string>& keys,
                              const CapabilityTest& test, unsigned threads = 1);

// The capability keys of a model in index order (topics, then capabilities).
std::vector<std::string> index_capability_keys(std::string_view model_id);

// A reading of a question: the key it read as and its alternatives' keys, or
// nothing when no capability read it.
struct ReadKeys {
    std::string key;
    std::vector<std::string> alternatives;
};
using QuestionReader = std::function<std::optional<ReadKeys>(std::string_view question)>;

// Reads every non-empty example question of the descriptor (in key order).
AskTally tally_questions(const ModelDescriptor& descriptor, std::string_view model_id, const QuestionReader& read);

// Checks that a formula tree typesets at a size; fails with the failure text.
using TypesetCheck = std::function<kz::Result<kz::Done, std::string>(const kz::json::Value& tree, float size)>;

// Typesets every capability's formula (size 21) and its conditions (15.5).
MathTally tally_formulas(const ModelDescriptor& descriptor, std::string_view model_id, const TypesetCheck& check);

// Thread count: the processors reported, at most 8; 2 when none is reported.
unsigned selftest_thread_count(unsigned reported);
// The processors this process may run on (its CPU affinity), else the
// machine's count; 0 when neither is known.
unsigned usable_processors();

// True when every capability was solved, none crashed, every figure was
// drawn and every formula and condition typeset.
bool selftest_passed(const SelftestRun& run);

// The report's first line, and everything after it.
std::string selftest_header(std::string_view app_name, std::size_t models);
std::string selftest_report(const SelftestRun& run);

// Runs the whole self-test without printing (the panics it catches print
// nothing unless KESTRO_SELFTEST_VERBOSE is set); the benchmark uses it. The
// capabilities are spread over `threads` threads (nothing: the thread count
// of the processors this process may use).
SelftestRun run_selftest_quietly(std::optional<unsigned> threads = std::nullopt);

// `--selftest`: runs the self-test, prints the report and returns the exit
// status (0 PASS, 1 FAIL).
int run_selftest();

}  // namespace kestro

/*
 * Tests the capabilities listed in the index of each native model, then reads the example
 * questions and typesets the formulas of the control_systems model, and turns the results into a
 * text report and an exit code. run_selftest_quietly drives the work: each model's keys are spread
 * over threads by tally_capabilities, which calls test_capability and then adds up the stored
 * outcomes in key order on the calling thread. The question and formula tallies run afterwards on
 * the calling thread. selftest_report and selftest_passed work from the finished SelftestRun
 * alone, so printing and judging repeat none of the tests.
 */
#include "kestro/selftest.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "ctrl/lib.h"
#include "kestro/math.h"
#include "kestro/search.h"
#include "kz/figures.h"
#include "kz/panic.h"

namespace kestro {

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return ms >= 0.0 ? ms : 0.0;
}

// Formats without an exponent, so fixed(12.34, 1) gives "12.3". A number too long for the 64
// characters, such as 1e100, comes out as "0".
std::string fixed(double x, int decimals) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// Right-aligned (">") and left-aligned ("<") in a field of `width` characters.
std::string right(std::string_view text, std::size_t width) {
    // The comparison keeps the unsigned subtraction from wrapping. A text longer than the field is
    // kept whole and pushes the rest of its row to the right.
    const std::size_t n = text.size() < width ? width - text.size() : 0;
    return std::string(n, ' ') + std::string(text);
}
std::string left(std::string_view text, std::size_t width) {
    const std::size_t n = text.size() < width ? width - text.size() : 0;
    return std::string(text) + std::string(n, ' ');
}
std::string count(std::size_t n) { return std::to_string(n); }

// A whole of 0 is replaced by 1 to avoid dividing by zero, so 0 of 0 gives 0 percent. With one
// decimal, 1 of 8 gives "12.5".
std::string percent(std::size_t part, std::size_t whole, int decimals) {
    const double of = whole == 0 ? 1.0 : static_cast<double>(whole);
    return fixed(static_cast<double>(part) / of * 100.0, decimals);
}

// Runs body(i) for i = 0 .. count - 1 on `threads` joinable threads with the
// job stack size (64 MiB), each taking the next i in turn; the calling thread
// does the work itself when no thread starts.
void run_on_threads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body) {
    // fetch_add hands an index to exactly one thread. A thread stops when it draws an index at or
    // past count, so the counter may end above count.
    std::atomic<std::size_t> next{0};
    std::function<void()> work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
    };
    // pthread_create needs a plain function pointer, which a lambda without captures converts to.
    // The work travels through the void pointer and nothing here catches exceptions, so body has
    // to catch its own.
    const auto run = [](void* arg) -> void* {
        (*static_cast<std::function<void()>*>(arg))();
        return nullptr;
    };
    std::vector<pthread_t> started;
    // No more threads are started than there are items. A thread that fails to start is skipped,
    // and the others take over its share through the counter.
    for (unsigned t = 0; t < threads && t < count; ++t) {
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) continue;
        pthread_attr_setstacksize(&attr, 64u << 20);
        pthread_t thread{};
        if (pthread_create(&thread, &attr, run, &work) == 0) started.push_back(thread);
        pthread_attr_destroy(&attr);
    }
    // The threads use work and next from this stack frame, so they must be joined before the
    // function returns. Joining also makes the results they wrote visible to the caller.
    for (pthread_t thread : started) pthread_join(thread, nullptr);
    if (started.empty()) work();
}

}  // namespace

// Solves a capability with the inputs and target of its own page, then draws its figures. Without
// a page the outcome is returned early, and tally_capabilities reports it as not in the model's
// data.
CapabilityOutcome test_capability(const NativeModel& model, std::string_view key) {
    CapabilityOutcome out;
    const Clock::time_point start = Clock::now();
    const std::optional<CapabilityPage> page = load_capability_page(key);
    if (!page) return out;
    out.has_page = true;
    RequestRun run = run_request(model, key, page->inputs, page->target);
    // The clock started before the page was loaded, so this time covers loading as well as
    // solving.
    out.solve_ms = ms_since(start);
    out.answer = std::move(run.answer);
    if (out.answer.solved) {
        const Clock::time_point drawing = Clock::now();
        // build_figures in its two steps, to tell the figure list's re-runs
        // from the drawing.
        const std::string list = kz::figures_json(model.model(), run.request);
        const Clock::time_point raster = Clock::now();
        out.figures = figures_from_json(list, false, 1.0f);
        // drawing_ms covers only the second step, while figures_ms covers both. If the list takes
        // 30 ms and the drawing 20 ms, figures_ms is 50 and drawing_ms is 20.
        out.drawing_ms = ms_since(raster);
        out.figures_ms = ms_since(drawing);
    }
    return out;
}

// Works in two phases: the threads fill one slot per key, then a single loop adds the slots up.
// The order of labels in the tally therefore follows the keys and not the threads' timing.
ModelTally tally_capabilities(std::size_t index, std::string_view model_id, const std::vector<std::string>& keys,
                              const CapabilityTest& test, unsigned threads) {
    ModelTally tally;
    tally.index = index;
    const Clock::time_point model_start = Clock::now();
    // Each capability is tested on one thread from start to end (the
    // engine's per-thread caches serve its figures), the capabilities spread
    // over the threads; the tally is then made in index order.
    // A figure's pixels are checked on the thread that drew them and then
    // let go: only the slugs of the figures not drawn stay for the tally.
    struct Tested {
        // Stays empty when the test threw, which is how the second phase recognises a crash.
        std::optional<CapabilityOutcome> outcome;
        double ms = 0.0;
        std::size_t figures = 0;
        std::vector<std::string> not_drawn;
    };
    // Sized before the threads start and not resized after that. Each thread writes only the slot
    // of the index it drew, so no lock is needed.
    std::vector<Tested> tested(keys.size());
    run_on_threads(keys.size(), std::max(threads, 1u), [&](std::size_t i) {
        const Clock::time_point start = Clock::now();
        try {
            tested[i].outcome = test(keys[i]);
        } catch (...) {
            // An exception ends this capability's test only. It is caught here because
            // run_on_threads would let it escape from the thread.
            tested[i].outcome.reset();
        }
        tested[i].ms = ms_since(start);
        if (!tested[i].outcome) return;
        std::vector<FigureEntry>& figures = tested[i].outcome->figures;
        tested[i].figures = figures.size();
        for (const FigureEntry& figure : figures)
            if (!figure.image) tested[i].not_drawn.push_back(figure.slug);
        // Frees the images now. The count and the missing slugs were copied above, so the second
        // phase does not need the entries.
        figures = {};
    });
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        ++tally.capabilities;
        const std::string label = std::string(model_id) + "/" + key;
        std::optional<CapabilityOutcome>& outcome = tested[i].outcome;
        const double ms = tested[i].ms;
        // Checked before the crash test, so a crashed capability can be the slowest too. The
        // strict comparison lets the earlier key win a tie.
        if (ms > tally.slowest_ms) {
            tally.slowest_ms = ms;
            tally.slowest = label;
        }
        if (!outcome) {
            tally.crashed.push_back(label);
            continue;
        }
        tally.solve_ms += outcome->solve_ms;
        tally.figures_ms += outcome->figures_ms;
        tally.drawing_ms += outcome->drawing_ms;
        // A capability that did not crash counts either as solved or as not answered, so
        // capabilities equals solved plus the sizes of not_answered and crashed.
        if (!outcome->has_page) {
            tally.not_answered.push_back(label + ": not in the model's data");
        } else if (outcome->answer.solved) {
            ++tally.solved;
            if (outcome->answer.explanation)
                ++tally.explained;
            else
                tally.not_explained.push_back(label);
        } else {
            tally.not_answered.push_back(label + ": " + outcome->answer.outcome + " " + outcome->answer.message);
        }
        if (tested[i].figures > 0) {
            ++tally.with_figures;
            // Counts the listed figures, including those without an image; the latter are named in
            // not_drawn as well.
            tally.figures += tested[i].figures;
            for (const std::string& slug : tested[i].not_drawn) tally.not_drawn.push_back(label + "#" + slug);
        }
    }
    // This is elapsed time, while solve_ms and figures_ms are sums over capabilities. Four solves
    // of 100 ms side by side add 400 to solve_ms but only about 100 here.
    tally.model_ms = ms_since(model_start);
    return tally;
}

// Follows the index's own order. A model that is not in the index gives an empty list, and so a
// tally with no capabilities.
std::vector<std::string> index_capability_keys(std::string_view model_id) {
    std::vector<std::string> keys;
    if (const IndexModel* model = index_model(model_id))
        for (const IndexTopic& topic : model->topics)
            for (const IndexCap& cap : topic.caps) keys.push_back(cap.key);
    return keys;
}

namespace {

// Sorting fixes the order of the failure labels, whatever order the descriptor's map iterates in.
std::vector<std::string> sorted_keys(const ModelDescriptor& descriptor) {
    std::vector<std::string> keys;
    for (const auto& entry : descriptor.caps) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

// Asks each capability's own example question and checks that the reader finds its way back. A
// capability without a question is skipped. A question that is not read still counts in questions,
// so own <= own_in_top6 <= questions.
AskTally tally_questions(const ModelDescriptor& descriptor, std::string_view model_id, const QuestionReader& read) {
    AskTally tally;
    const Clock::time_point start = Clock::now();
    for (const std::string& key : sorted_keys(descriptor)) {
        const CapData& data = descriptor.caps.find(key)->second;
        if (data.question.empty()) continue;
        ++tally.questions;
        const std::optional<ReadKeys> reading = read(data.question);
        if (!reading) continue;
        const bool own = reading->key == key;
        if (own) ++tally.own;
        if (own ||
            std::find(reading->alternatives.begin(), reading->alternatives.end(), key) != reading->alternatives.end())
            ++tally.own_in_top6;
    }
    (void)model_id;
    tally.ms = ms_since(start);
    return tally;
}

MathTally tally_formulas(const ModelDescriptor& descriptor, std::string_view model_id, const TypesetCheck& check) {
    MathTally tally;
    const Clock::time_point start = Clock::now();
    for (const std::string& key : sorted_keys(descriptor)) {
        const CapData& data = descriptor.caps.find(key)->second;
        const std::string label = std::string(model_id) + "/" + key;
        // A formula counts if it has text or a tree, but only a tree can be typeset. With 10
        // formulas, 8 of them with trees and 1 tree failing, typeset is 7 and the report shows 3
        // as text.
        if (!data.eq.empty() || data.math) ++tally.formulas;
        if (data.math) {
            if (const auto checked = check(*data.math, 21.0f); !checked.ok())
                tally.failed.push_back(label + ": " + checked.error());
            else
                ++tally.typeset;
        }
        // Counts the condition texts, whereas the loop below skips conditions that have no tree. A
        // difference between the two counts is therefore not a failure by itself.
        tally.conditions += data.conditions.size();
        for (const auto& tree : data.cond_math) {
            if (!tree) continue;
            if (const auto checked = check(*tree, 15.5f); !checked.ok())
                tally.failed.push_back(label + " (condition): " + checked.error());
            else
                ++tally.conditions_typeset;
        }
    }
    tally.ms = ms_since(start);
    return tally;
}

// Caps the count at 8 and turns an unknown count of 0 into 2: 4 stays 4, and 16 becomes 8.
unsigned selftest_thread_count(unsigned reported) { return reported == 0 ? 2 : std::min(reported, 8u); }

// The affinity mask counts the processors this process may run on, which can be fewer than the
// machine has. The fallback may return 0, which selftest_thread_count handles.
unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

// A solved capability without an explanation fails the run, and so does a figure without an image.
// The question tally has no say in the result: a misread example question shows in the report
// only.
bool selftest_passed(const SelftestRun& run) {
    for (const ModelTally& t : run.tallies)
        if (t.solved != t.capabilities || !t.crashed.empty() || !t.not_drawn.empty() || !t.not_answered.empty() ||
            !t.not_explained.empty())
            return false;
    return run.math.failed.empty();
}

std::string selftest_header(std::string_view app_name, std::size_t models) {
    return std::string(app_name) + " " + ctrl::kModelVersion + " self-test: " + count(models) + " models\n";
}

// Prints one row per model, then the failures, the question and formula lines, and a one-line
// summary that ends in PASS or FAIL.
std::string selftest_report(const SelftestRun& run) {
    const auto models = native_models();
    std::string out = left("model", 26) + " " + right("caps", 5) + " " + right("solved", 7) + " " +
                      right("figures", 8) + " " + right("explain", 8) + " " + right("ms", 9) + "\n";
    std::size_t capabilities = 0, solved = 0, figures = 0, with_figures = 0, explained = 0;
    std::size_t not_answered = 0, crashed = 0, not_drawn = 0;
    double slowest_ms = 0.0;
    std::string slowest;
    bool first = true;
    for (const ModelTally& t : run.tallies) {
        // The row is named by looking the stored index up in the model list again; an index past
        // its end prints "?".
        const std::string_view id = t.index < models.size() ? models[t.index].id : std::string_view("?");
        out += left(id, 26) + " " + right(count(t.capabilities), 5) + " " + right(count(t.solved), 7) + " " +
               right(count(t.figures), 8) + " " + right(count(t.explained), 8) + " " + right(fixed(t.model_ms, 0), 9) +
               "\n";
        capabilities += t.capabilities;
        solved += t.solved;
        figures += t.figures;
        with_figures += t.with_figures;
        explained += t.explained;
        not_answered += t.not_answered.size();
        crashed += t.crashed.size();
        not_drawn += t.not_drawn.size();
        // The first tally is taken even if its time is 0, so the summary starts from a real entry.
        // On a tie the earlier model stays.
        if (first || t.slowest_ms > slowest_ms) {
            slowest_ms = t.slowest_ms;
            slowest = t.slowest;
            first = false;
        }
    }
    // The limit of 40 lines holds across all models together, which is why the counter is reset
    // between kinds of failure and not between models. Crashes are listed without a limit.
    std::size_t printed = 0;
    for (const ModelTally& t : run.tallies)
        for (const std::string& line : t.not_answered)
            if (printed++ < 40) out += "  not answered: " + line + "\n";
    for (const ModelTally& t : run.tallies)
        for (const std::string& label : t.crashed) out += "  crashed: " + label + "\n";
    printed = 0;
    for (const ModelTally& t : run.tallies)
        for (const std::string& line : t.not_drawn)
            if (printed++ < 40) out += "  figure not drawn: " + line + "\n";
    printed = 0;
    for (const ModelTally& t : run.tallies)
        for (const std::string& label : t.not_explained)
            if (printed++ < 40) out += "  not explained: " + label + "\n";

    const AskTally& ask = run.ask;
    out += "ASK example_questions=" + count(ask.questions) + " read_as_own_capability=" + count(ask.own) + " (" +
           percent(ask.own, ask.questions, 1) + "%) own_in_top6=" + count(ask.own_in_top6) + " (" +
           percent(ask.own_in_top6, ask.questions, 1) + "%)\n";

    const MathTally& math = run.math;
    for (std::size_t i = 0; i < math.failed.size() && i < 20; ++i)
        out += "  formula not typeset: " + math.failed[i] + "\n";
    // The unsigned subtraction cannot wrap, because tally_formulas counts a formula before it can
    // count it as typeset.
    out += "MATH formulas=" + count(math.formulas) + " typeset=" + count(math.typeset) + " (" +
           percent(math.typeset, math.formulas, 2) + "%) shown_as_text=" + count(math.formulas - math.typeset) +
           " conditions=" + count(math.conditions) + " conditions_with_typeset_math=" + count(math.conditions_typeset) +
           " failed=" + count(math.failed.size()) + "\n";

    out += "SUMMARY models=" + count(run.tallies.size()) + " capabilities=" + count(capabilities) +
           " solved=" + count(solved) + " not_answered=" + count(not_answered) + " crashed=" + count(crashed) +
           " figures=" + count(figures) + " (capabilities with figures " + count(with_figures) +
           ") figures_not_drawn=" + count(not_drawn) + " explained=" + count(explained) +
           " slowest=" + fixed(slowest_ms, 0) + "ms (" + slowest + ") total=" + fixed(run.seconds, 1) +
           "s threads=" + std::to_string(run.threads) + " => " + (selftest_passed(run) ? "PASS" : "FAIL") + "\n";
    return out;
}

SelftestRun run_selftest_quietly(std::optional<unsigned> threads) {
    const Clock::time_point start = Clock::now();
    SelftestRun run;
    const bool verbose = std::getenv("KESTRO_SELFTEST_VERBOSE") != nullptr;
    kz::PanicHook previous;
    // Replaces the panic hook with one that prints nothing while the capabilities run. The
    // previous hook is kept so that it can be put back afterwards; in verbose mode the hook is
    // left alone.
    if (!verbose) previous = kz::set_panic_hook([](std::string_view) {});

    // A given count is used without the cap of 8, and a given 0 becomes 1.
    run.threads = threads ? std::max(*threads, 1u) : selftest_thread_count(usable_processors());
    const auto models = native_models();
    for (std::size_t index = 0; index < models.size(); ++index) {
        const NativeModel& model = models[index];
        if (verbose) {
            const std::string line = "start " + std::string(model.id) + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        run.tallies.push_back(tally_capabilities(
            index, model.id, index_capability_keys(model.id),
            [&](std::string_view key) { return test_capability(model, key); }, run.threads));
    }
    if (!verbose) kz::set_panic_hook(previous);

    if (const ModelDescriptor* descriptor = model_descriptor("control_systems")) {
        run.ask = tally_questions(*descriptor, "control_systems", [](std::string_view question) {
            std::optional<ReadKeys> keys;
            const ReadingResult result = read_question(question);
            if (const auto* reading = std::get_if<QuestionReading>(&result)) {
                keys.emplace();
                // tally_questions compares bare keys and ignores the model id, so hits of other
                // models must be left out here, or an equal key elsewhere would count as a match.
                if (reading->capability.model_id == "control_systems") keys->key = reading->capability.key;
                for (const SearchHit& hit : reading->alternatives)
                    if (hit.model_id == "control_systems") keys->alternatives.push_back(hit.key);
            }
            return keys;
        });
        // The window's fonts on a toolkit context of the self-test's own,
        // measured inside one frame as the window measures them.
        const Clock::time_point math_start = Clock::now();
        // The check borrows this object's fonts, so it has to stay alive, with its frame open,
        // until tally_formulas has returned.
        HeadlessGui gui;
        gui.begin_frame();
        run.math = tally_formulas(*descriptor, "control_systems",
                                  [&](const kz::json::Value& tree, float size) -> kz::Result<kz::Done, std::string> {
                                      auto typeset = check_typesets(gui.fonts(), tree, size);
                                      if (!typeset.ok()) return std::move(typeset).error();
                                      return kz::Done{};
                                  });
        gui.end_frame();
        // Replaces the time set by tally_formulas with one that also covers setting up the toolkit
        // context and its frame.
        run.math.ms = ms_since(math_start);
    }
    run.seconds = ms_since(start) / 1000.0;
    return run;
}

int run_selftest() {
    const std::string header = selftest_header(app_name(), native_models().size());
    std::fwrite(header.data(), 1, header.size(), stdout);
    // Flushed before the long run so that the header shows at once, even when stdout is a pipe or
    // a file.
    std::fflush(stdout);
    const SelftestRun run = run_selftest_quietly();
    const std::string report = selftest_report(run);
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    return selftest_passed(run) ? 0 : 1;
}

}  // namespace kestro

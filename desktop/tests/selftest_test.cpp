// The self-test: its tallies from faked capability runs, readings and
// formula checks, its report, and one real run over the whole model.
#include "kestro/selftest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "kz/panic.h"
#include "pack_counts.h"

namespace {

using namespace kestro;

// Builds the outcome of a capability that worked. The page flag is set as well as the solved flag,
// because the tally tells a capability that is missing from the model's data apart from one that
// gave no answer.
CapabilityOutcome solved(bool explained, std::vector<FigureEntry> figures = {}) {
    CapabilityOutcome out;
    out.has_page = true;
    out.answer.outcome = "SOLVED";
    out.answer.solved = true;
    if (explained) out.answer.explanation = "Because.";
    out.figures = std::move(figures);
    return out;
}

// A figure counts as drawn when its image pointer is set, so an empty default image is enough here
// and no pixels are needed.
FigureEntry figure(const char* slug, bool drawn) {
    FigureEntry f;
    f.slug = slug;
    if (drawn) f.image = std::make_shared<const RasterImage>();
    return f;
}

TEST(SelftestTally, ClassifiesEachCapability) {
    // Panics are provoked on purpose below, so a hook that does nothing keeps them quiet. The
    // previous hook is put back right after the tally, before the checks, so that it is in place
    // even if one of them fails.
    const kz::PanicHook previous = kz::set_panic_hook([](std::string_view) {});
    const std::vector<std::string> keys = {"good", "unsolved", "absent", "panics", "throws", "drawn", "plain"};
    const ModelTally t = tally_capabilities(0, "m", keys, [](std::string_view key) -> CapabilityOutcome {
        if (key == "good") return solved(true);
        if (key == "unsolved") {
            CapabilityOutcome out;
            out.has_page = true;
            out.answer.outcome = "INVALID_INPUT";
            out.answer.message = "x must be positive";
            return out;
        }
        // A default outcome has no page, which the tally reports as "not in the model's data" and
        // not as an answer with an empty outcome.
        if (key == "absent") return CapabilityOutcome{};
        // A panic and an ordinary exception are both caught around the single capability and
        // listed as crashed. The keys after them, "drawn" and "plain", are still tested.
        if (key == "panics") kz::panic("a defect");
        if (key == "throws") throw std::runtime_error("no");
        if (key == "drawn") return solved(false, {figure("a", true), figure("b", false), figure("c", true)});
        return solved(false);
    });
    kz::set_panic_hook(previous);
    // The three groups add up: solved are good, drawn and plain, not answered are unsolved and
    // absent, crashed are panics and throws, so 3 + 2 + 2 = 7.
    EXPECT_EQ(t.capabilities, 7u);
    EXPECT_EQ(t.solved, 3u);
    EXPECT_EQ(t.explained, 1u);
    EXPECT_EQ(t.not_answered, (std::vector<std::string>{"m/unsolved: INVALID_INPUT x must be positive",
                                                        "m/absent: not in the model's data"}));
    EXPECT_EQ(t.crashed, (std::vector<std::string>{"m/panics", "m/throws"}));
    // Figures that failed to draw are part of this number: a, b and c give 3. The next count is of
    // capabilities that have figures, which is just the one.
    EXPECT_EQ(t.figures, 3u);
    EXPECT_EQ(t.with_figures, 1u);
    EXPECT_EQ(t.not_drawn, (std::vector<std::string>{"m/drawn#b"}));
    // A solved answer without its explanation is a fault of the model's texts.
    EXPECT_EQ(t.not_explained, (std::vector<std::string>{"m/drawn", "m/plain"}));
    EXPECT_FALSE(t.slowest.empty());
}

// A capability's figures are let go once they are checked, before the next
// capability's test on the same thread, so that the pixels of the whole
// model are never held at once; their tally is the same.
TEST(SelftestTally, LetsGoOfEachCapabilitysPixelsOnceChecked) {
    const std::vector<std::string> keys = {"first", "second", "third"};
    // Weak pointers watch the images without keeping them alive. Shared ones would hold the pixels
    // themselves and make the test fail whatever the tally does.
    std::vector<std::weak_ptr<const RasterImage>> drawn;
    std::vector<bool> earlier_held;
    const ModelTally t = tally_capabilities(0, "m", keys, [&](std::string_view key) -> CapabilityOutcome {
        bool held = false;
        // This runs at the start of a capability's test, so it sees whether an image of an earlier
        // one is still held at the moment the next would begin to allocate its own.
        for (const auto& image : drawn) held = held || !image.expired();
        earlier_held.push_back(held);
        // Each capability has two figures, but b is drawn for "second" alone. That gives 6 figures
        // and four images to watch, with first#b and third#b left as not drawn.
        CapabilityOutcome out = solved(true, {figure("a", true), figure("b", key == "second")});
        for (const FigureEntry& f : out.figures)
            if (f.image) drawn.push_back(f.image);
        return out;
    });
    EXPECT_EQ(earlier_held, (std::vector<bool>{false, false, false}));
    for (const auto& image : drawn) EXPECT_TRUE(image.expired());
    EXPECT_EQ(t.figures, 6u);
    EXPECT_EQ(t.with_figures, 3u);
    EXPECT_EQ(t.not_drawn, (std::vector<std::string>{"m/first#b", "m/third#b"}));
}

// The empty question of "e" is not counted, hence 3 questions for four capabilities. "a" is read
// as itself; "b" is found among the alternatives, which adds to the top-six count but not to the
// first. The top-six count includes the questions read as their own capability, so it is 2.
TEST(SelftestTally, ReadsTheExampleQuestions) {
    ModelDescriptor d;
    d.caps["a"].question = "read as a";
    d.caps["b"].question = "read as other, b second";
    d.caps["c"].question = "not read";
    d.caps["e"].question = "";
    const AskTally t = tally_questions(d, "m", [](std::string_view q) -> std::optional<ReadKeys> {
        if (q == "read as a") return ReadKeys{"a", {}};
        if (q == "read as other, b second") return ReadKeys{"x", {"y", "b"}};
        return std::nullopt;
    });
    EXPECT_EQ(t.questions, 3u);
    EXPECT_EQ(t.own, 1u);
    EXPECT_EQ(t.own_in_top6, 2u);
}

// Capability "b" has a formula as text runs but no tree. It counts among the 3 formulas, but it is
// not handed to the typesetter and is not a failure either.
TEST(SelftestTally, TypesetsFormulasAndConditions) {
    ModelDescriptor d;
    const auto node = [](const char* text) { return kz::json::Value::string(text); };
    d.caps["a"].math = node("good");
    d.caps["a"].conditions = {node("c1"), node("c2"), node("c3")};
    d.caps["a"].cond_math = {node("good"), std::nullopt, node("bad")};
    d.caps["b"].eq = {{"x", 0}};
    d.caps["c"].math = node("bad");
    std::vector<float> sizes;
    const MathTally t =
        tally_formulas(d, "m", [&](const kz::json::Value& tree, float size) -> kz::Result<kz::Done, std::string> {
            sizes.push_back(size);
            // Returning a string makes the result an error, and the tally appends that text after
            // the capability's name in its list of failures.
            if (tree.as_string() == "bad") return std::string("it fails");
            return kz::Done{};
        });
    EXPECT_EQ(t.formulas, 3u);
    EXPECT_EQ(t.typeset, 1u);
    EXPECT_EQ(t.conditions, 3u);
    EXPECT_EQ(t.conditions_typeset, 1u);
    EXPECT_EQ(t.failed, (std::vector<std::string>{"m/a (condition): it fails", "m/c: it fails"}));
    // The recorded sizes show both the order and what was skipped: the formula of "a" at 21, its
    // first and third conditions at 15.5, then the formula of "c" at 21. The second condition has
    // no tree and the formula of "b" has none, so neither leaves an entry.
    EXPECT_EQ(sizes, (std::vector<float>{21.0f, 15.5f, 15.5f, 21.0f}));
}

TEST(SelftestReport, PrintsAtMostFortyLinesButCountsAll) {
    SelftestRun run;
    // With nothing reported the count comes out as 2, which is where the "threads=2" expected in
    // the summary line comes from.
    run.threads = selftest_thread_count(0);
    ModelTally t;
    t.capabilities = 50;
    t.solved = 5;
    for (int i = 0; i < 45; ++i) t.not_answered.push_back("control_systems/k" + std::to_string(i) + ": NO x");
    t.slowest_ms = 12.4;
    t.slowest = "control_systems/k3";
    t.model_ms = 99.5;
    run.tallies.push_back(t);
    run.ask = {10, 7, 9, 0.0};
    run.math.formulas = 3;
    run.math.typeset = 2;
    for (int i = 0; i < 25; ++i) run.math.failed.push_back("f" + std::to_string(i));
    const std::string report = selftest_report(run);
    std::size_t lines = 0;
    // Counts the printed lines by searching again from one character past the last match until
    // nothing more is found.
    for (std::size_t at = report.find("  not answered: "); at != std::string::npos;
         at = report.find("  not answered: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 40u);
    // The items are numbered from 0, so k39 is the fortieth and last one printed. Formula failures
    // have a shorter limit of twenty lines, which ends at f19. The totals further down still say
    // 45 and 25.
    EXPECT_NE(report.find("  not answered: control_systems/k39: NO x\n"), std::string::npos);
    EXPECT_EQ(report.find("k40:"), std::string::npos);
    EXPECT_NE(report.find("  formula not typeset: f19\n"), std::string::npos);
    EXPECT_EQ(report.find("f20"), std::string::npos);
    // The row also fixes the column widths and the rounding: 99.5 ms is printed as 100, and in the
    // summary 12.4 ms becomes 12ms.
    EXPECT_NE(report.find("model                       caps  solved  figures  explain        ms\n"
                          "control_systems               50       5        0        0       100\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("ASK example_questions=10 read_as_own_capability=7 (70.0%) own_in_top6=9 (90.0%)\n"),
              std::string::npos);
    // Of 3 formulas 2 were typeset, which is 66.67%, and the one left over is what "shown_as_text"
    // reports. The failed count is the length of the list and is independent of these two numbers.
    EXPECT_NE(report.find("MATH formulas=3 typeset=2 (66.67%) shown_as_text=1 conditions=0 "
                          "conditions_with_typeset_math=0 failed=25\n"),
              std::string::npos);
    EXPECT_NE(report.find("SUMMARY models=1 capabilities=50 solved=5 not_answered=45 crashed=0 figures=0 "
                          "(capabilities with figures 0) figures_not_drawn=0 explained=0 slowest=12ms "
                          "(control_systems/k3) total=0.0s threads=2 => FAIL\n"),
              std::string::npos)
        << report;
    EXPECT_FALSE(selftest_passed(run));
}

TEST(SelftestReport, PassesOnlyWhenEverythingDid) {
    SelftestRun run;
    ModelTally t;
    t.capabilities = t.solved = 2;
    run.tallies.push_back(t);
    EXPECT_TRUE(selftest_passed(run));
    EXPECT_NE(selftest_report(run).find("=> PASS\n"), std::string::npos);
    // No questions and no formulas: percentages of 1.
    EXPECT_NE(selftest_report(run).find("(0.0%) own_in_top6=0 (0.0%)"), std::string::npos);
    // Works on a copy, so each change below is applied to the run that passes and a failed check
    // points to that change alone.
    auto with = [&](auto change) {
        SelftestRun r = run;
        change(r);
        return selftest_passed(r);
    };
    // Here the list of unanswered capabilities is still empty. The verdict must notice by the
    // numbers alone that 1 of 2 is solved.
    EXPECT_FALSE(with([](SelftestRun& r) { r.tallies[0].solved = 1; }));
    EXPECT_FALSE(with([](SelftestRun& r) { r.tallies[0].crashed.push_back("x"); }));
    EXPECT_FALSE(with([](SelftestRun& r) { r.tallies[0].not_drawn.push_back("x"); }));
    EXPECT_FALSE(with([](SelftestRun& r) { r.math.failed.push_back("x"); }));
    EXPECT_FALSE(with([](SelftestRun& r) { r.tallies[0].not_explained.push_back("m/x"); }));
    // This time the run itself is changed, since the report has to be printed from it. The list is
    // cleared again afterwards.
    run.tallies[0].not_explained = {"control_systems/k"};
    EXPECT_NE(selftest_report(run).find("  not explained: control_systems/k\n"), std::string::npos);
    run.tallies[0].not_explained.clear();
    // The number of models is put before a fixed plural, so a single model reads "1 models". The
    // whole-model test further down expects the same line.
    EXPECT_EQ(selftest_header("KESTRO Control Systems", 1), "KESTRO Control Systems 1.5.0 self-test: 1 models\n");
}

// On several threads the capabilities are shared out, each tested on one
// thread, and the tally is the one-thread tally: same lists in key order.
TEST(SelftestTally, SharedOutOverThreadsInKeyOrder) {
    const kz::PanicHook previous = kz::set_panic_hook([](std::string_view) {});
    // With 40 keys the outcomes mix as follows: the six numbers that leave 3 when divided by 7
    // panic, seven others that leave 1 when divided by 5 are not answered, and 27 are solved. 31
    // fits both rules and panics, because that check comes first.
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) keys.push_back("k" + std::to_string(i));
    std::mutex mutex;
    std::set<std::thread::id> seen;
    const CapabilityTest test = [&](std::string_view key) -> CapabilityOutcome {
        {
            // The test function is called from several threads at once, so the shared set of
            // thread ids needs the lock. The braces release it before the sleep, which would
            // otherwise make the threads wait for one another.
            std::lock_guard lock(mutex);
            seen.insert(std::this_thread::get_id());
        }
        // The pause gives the other threads time to pick up a key before the first has worked
        // through the list. It is also why the slowest time checked at the end is at least 2 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int n = std::stoi(std::string(key.substr(1)));
        if (n % 7 == 3) kz::panic("a defect");
        if (n % 5 == 1) {
            CapabilityOutcome out;
            out.has_page = true;
            out.answer.outcome = "INVALID_INPUT";
            out.answer.message = std::string(key);
            return out;
        }
        return solved(n % 2 == 0, {figure("f", n % 3 != 0)});
    };
    const ModelTally one = tally_capabilities(0, "m", keys, test, 1);
    // Forgets the thread of the first run, so that the check for more than one thread looks at the
    // shared run alone.
    seen.clear();
    const ModelTally four = tally_capabilities(0, "m", keys, test, 4);
    kz::set_panic_hook(previous);
    EXPECT_GT(seen.size(), 1u);
    EXPECT_EQ(four.capabilities, 40u);
    EXPECT_EQ(four.solved, one.solved);
    EXPECT_EQ(four.explained, one.explained);
    EXPECT_EQ(four.figures, one.figures);
    EXPECT_EQ(four.not_answered, one.not_answered);
    EXPECT_EQ(four.crashed, one.crashed);
    EXPECT_EQ(four.not_drawn, one.not_drawn);
    // k3 is the first key in the given list that panics. Sorted as text, k10 would have come
    // before it, so the order is that of the list and not of the alphabet.
    EXPECT_EQ(four.crashed.front(), "m/k3");
    EXPECT_GE(four.slowest_ms, 2.0);
}

// A reported count of 0 gives 2 threads, counts from 1 to 8 are taken as they are in these cases,
// and 15 is held down to 8.
TEST(SelftestReport, ThreadCount) {
    struct Case {
        unsigned reported, threads;
    } cases[] = {{0, 2}, {1, 1}, {4, 4}, {8, 8}, {15, 8}};
    for (const Case& c : cases) EXPECT_EQ(selftest_thread_count(c.reported), c.threads);
}

TEST(Selftest, RunsTheWholeModel) {
    unsetenv("KESTRO_SELFTEST_VERBOSE");
    int seen = 0;
    // The hook refers to the local counter, so it has to be taken out again before this test
    // returns; the call with the previous hook below does that.
    const kz::PanicHook previous = kz::set_panic_hook([&](std::string_view) { ++seen; });
    testing::internal::CaptureStdout();
    const int status = run_selftest();
    const std::string out = testing::internal::GetCapturedStdout();
    // The hook that was installed before is back afterwards.
    EXPECT_THROW(kz::panic("after the self-test"), kz::Panic);
    // The one call counted is the panic made just above. A panic inside the self-test that had
    // reached this hook would have raised the number too, so the run must work with a hook of its
    // own.
    EXPECT_EQ(seen, 1);
    kz::set_panic_hook(previous);
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // test that the output begins with the header.
    EXPECT_EQ(out.rfind("KESTRO Control Systems 1.5.0 self-test: 1 models\n", 0), 0u) << out;
    const bool passed = out.find("=> PASS\n") != std::string::npos;
    // The test does not demand that the model passes. It demands that the exit status and the
    // verdict in the printed summary agree.
    EXPECT_EQ(status, passed ? 0 : 1) << out;
    EXPECT_NE(out.find("\ncontrol_systems  "), std::string::npos);
    // The blank after the number matters: without it, an expected 12 would also be found in 120.
    EXPECT_NE(out.find("SUMMARY models=1 capabilities=" + std::to_string(pack_counts::procedures()) + " "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nASK example_questions="), std::string::npos);
    EXPECT_NE(out.find("\nMATH formulas=" + std::to_string(pack_counts::procedures()) + " "), std::string::npos);
}

TEST(SelftestDeathTest, VerboseNamesEachModelOnStandardError) {
    // The statement runs in a child process, so the environment variable set there does not reach
    // the other tests. An empty value is enough to turn the messages on. Both regular statuses, 0
    // and 1, are turned into exit code 0, so that the test is about the line on standard error and
    // not about the verdict.
    EXPECT_EXIT(
        {
            setenv("KESTRO_SELFTEST_VERBOSE", "", 1);
            testing::internal::CaptureStdout();
            const int status = run_selftest();
            (void)testing::internal::GetCapturedStdout();
            std::exit(status == 0 || status == 1 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "start control_systems\n");
}

}  // namespace

// Figure requests: the per-thread run cache that lets the figures of a
// solved request start from its answer, the request reader, the chooser's
// budgeted re-runs, answer facts, the numbers it can vary, its sweeps and its
// grid over two inputs, on a fixture model whose outputs are known functions
// of its inputs and whose runs cost chosen work.
#include "kz/figures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/py.h"
#include "svg_support.h"

namespace {

using kz::GivenPair;
using kz::InputValue;
using kz::json::Value;

// A parse failure is recorded with the text that caused it, and the test goes on with a default
// Value. ASSERT cannot be used here because it needs a function that returns void.
kz::json::Value request(const std::string& text) {
    auto r = kz::json::parse(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : kz::json::Value();
}

// Sets just the outcome and the value and leaves the other members at their defaults, which is
// enough for the cache because its decision to keep or drop a run turns on the outcome.
kz::Answer answer(const char* outcome, double value) {
    kz::Answer a;
    a.outcome = outcome;
    a.value = value;
    return a;
}

// The steps build on each other: the cache starts without this request, holds it, gives it up for
// a second one, is invisible to another thread and is emptied by a failed run. Moving a step
// changes what the checks after it see.
TEST(RunCache, HoldsTheLastSolvedRunOfTheThread) {
    const auto first = request(R"({"key":"k","inputs":{"a":"1"},"target":null})");
    const auto second = request(R"({"inputs":{"a":"2"},"key":"k"})");
    // The cache outlives a single test, as tests of one binary can share a thread. The key "k" is
    // not remembered by other tests here, so this first lookup misses whatever ran before.
    EXPECT_FALSE(kz::cached_run(first));

    kz::remember_run(first, answer("SOLVED", 3.0), 17);
    auto hit = kz::cached_run(first);
    ASSERT_TRUE(hit);
    // The cache key is a compact array of key, inputs and target in that fixed order, whatever
    // order the request had. That is why a request with its members shuffled still hits.
    EXPECT_EQ(hit->key, R"(["k",{"a":"1"},null])");
    EXPECT_EQ(hit->answer.value, 3.0);
    EXPECT_EQ(hit->work, 17u);
    // the member order of the request does not matter, its values do
    EXPECT_TRUE(kz::cached_run(request(R"({"target":null,"inputs":{"a":"1"},"key":"k"})")));
    // This request has another value for a and no target at all, so its cache key differs from the
    // stored one.
    EXPECT_FALSE(kz::cached_run(second));
    // The number 1 and the text "1" are different inputs. The lookup compares them as written and
    // does not treat them as equal, so this one misses.
    EXPECT_FALSE(kz::cached_run(request(R"({"key":"k","inputs":{"a":1},"target":null})")));
    // a hit leaves the entry in place
    EXPECT_TRUE(kz::cached_run(first));

    // There is room for one run per thread: storing the second request pushes out the first,
    // although their keys differ.
    kz::remember_run(second, answer("SOLVED", 4.0), 5);
    EXPECT_FALSE(kz::cached_run(first));
    EXPECT_EQ(kz::cached_run(second)->answer.value, 4.0);

    // another thread has a cache of its own
    bool other_hit = true;
    // other_hit starts as true, so the check below passes only if the thread really ran and found
    // nothing. join() comes before the read, so the two threads do not touch the variable at the
    // same time.
    std::thread([&] { other_hit = kz::cached_run(second).has_value(); }).join();
    EXPECT_FALSE(other_hit);

    // any run that is not solved empties the cache
    kz::remember_run(first, answer("INVALID_INPUT", 0.0), 1);
    // The failed run was for the first request, yet the second one's solved run is gone too. An
    // unsolved run is not just left out of the cache, it clears what was there.
    EXPECT_FALSE(kz::cached_run(first));
    EXPECT_FALSE(kz::cached_run(second));
}

// ---- The figure request ----------------------------------------------------------

std::string inputs_text(const std::vector<GivenPair>& inputs) {
    std::string out;
    for (const GivenPair& g : inputs) {
        if (!out.empty()) out += " ";
        // Values are written in Python style, so null reads None, true reads True and texts stand
        // in quotes. The "=" is added even for an empty name, so the text is non-empty after one
        // pair and the separator test above works from the second pair on.
        out += g.first + "=" + kz::input_value_repr(g.second);
    }
    return out;
}

// Inputs may come as an array of pairs or as an object, and both keep the order of the request. A
// malformed array element is not dropped: ["a"] gives a with None, 5 and [] give an empty name
// with None, and [7,"x"] loses its name but keeps its value. Inputs that are neither array nor
// object, or a request that is not an object, give an empty list.
TEST(FigureRequest, ReadsInputsInTheirOrder) {
    struct Case {
        const char* request;
        const char* inputs;
    } cases[] = {
        {R"({"inputs":[["a",1],["b",2]]})", "a=1 b=2"},
        {R"({"inputs":{"b":2,"a":1}})", "b=2 a=1"},
        {R"({"inputs":[["a"],5,[7,"x"],[]]})", "a=None =None ='x' =None"},
        {R"({"inputs":[["s","1 m"],["f",2.50],["t",true]]})", "s='1 m' f=2.5 t=True"},
        {R"({"inputs":"a=1"})", ""},
        {R"([1,2])", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inputs_text(kz::read_figure_request(request(c.request)).inputs), c.inputs) << c.request;

    // Builds the same 70 inputs, x0 to x69, in both forms to show that the reader stops at 64. The
    // texts stay open here and are closed in the loop below, the array with "]}" and the object
    // with "}}".
    std::string array = R"({"inputs":[)";
    std::string object = R"({"inputs":{)";
    for (int i = 0; i < 70; ++i) {
        const std::string comma = i ? "," : "";
        array += comma + "[\"x" + std::to_string(i) + "\"," + std::to_string(i) + "]";
        object += comma + "\"x" + std::to_string(i) + "\":" + std::to_string(i);
    }
    for (const std::string& text : std::vector<std::string>{array + "]}", object + "}}"}) {
        const auto inputs = kz::read_figure_request(request(text)).inputs;
        // The size is asserted first because back() needs a non-empty list. The last name x63
        // shows that the first 64 inputs are the ones kept.
        ASSERT_EQ(inputs.size(), 64u);
        EXPECT_EQ(inputs.back().first, "x63");
    }
}

TEST(FigureRequest, BudgetMsClockKeyAndTarget) {
    using Budget = std::optional<std::uint64_t>;
    using Ms = std::optional<double>;
    // A budget counts only as a plain whole number that fits into 64 bits: 2^64 - 1 is kept, while
    // 2^64, -1, 1.5 and the text "12" give nothing, as does 1e3, although its value is whole. The
    // ms member must be a positive finite number, so 0, -5 and 1e999, which overflows a double,
    // are ignored. The clock stays on unless the member is the literal false; the text "false" and
    // 0 do not turn it off.
    struct Case {
        const char* members;
        Budget budget;
        Ms ms;
        bool clock;
    } cases[] = {
        {R"("budget":12)", 12u, std::nullopt, true},
        {R"("budget":0)", 0u, std::nullopt, true},
        {R"("budget":18446744073709551615)", UINT64_MAX, std::nullopt, true},
        {R"("budget":18446744073709551616)", std::nullopt, std::nullopt, true},
        {R"("budget":-1)", std::nullopt, std::nullopt, true},
        {R"("budget":1.5)", std::nullopt, std::nullopt, true},
        {R"("budget":1e3)", std::nullopt, std::nullopt, true},
        {R"("budget":"12")", std::nullopt, std::nullopt, true},
        {R"("ms":0.5)", std::nullopt, 0.5, true},
        {R"("ms":0)", std::nullopt, std::nullopt, true},
        {R"("ms":-5)", std::nullopt, std::nullopt, true},
        {R"("ms":"3")", std::nullopt, std::nullopt, true},
        {R"("ms":1e999)", std::nullopt, std::nullopt, true},
        {R"("clock":false)", std::nullopt, std::nullopt, false},
        {R"("clock":true)", std::nullopt, std::nullopt, true},
        {R"("clock":"false")", std::nullopt, std::nullopt, true},
        {R"("clock":0)", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        // Each case holds only the inside of the object. The braces are added here, so the members
        // left out of a case show their defaults: no budget, no ms and the clock on.
        const kz::FigureRequest r = kz::read_figure_request(request(std::string("{") + c.members + "}"));
        EXPECT_EQ(r.budget, c.budget) << c.members;
        EXPECT_EQ(r.ms, c.ms) << c.members;
        EXPECT_EQ(r.clock, c.clock) << c.members;
    }
    const kz::FigureRequest named = kz::read_figure_request(request(R"({"key":"k","target":"y"})"));
    EXPECT_EQ(named.key, "k");
    EXPECT_EQ(named.target, "y");
    // A key that is not text reads as an empty key, and a null target is the same as none. Neither
    // makes the reader fail; figures_json answers such a request with an empty list.
    const kz::FigureRequest other = kz::read_figure_request(request(R"({"key":3,"target":null})"));
    EXPECT_EQ(other.key, "");
    EXPECT_FALSE(other.target);
}

TEST(FigureRequest, FigureListIsCompactWithMembersInOrder) {
    EXPECT_EQ(kz::figure_list_json({}), "[]");
    // In the first strings \" and \n are C++ escapes, so the figure holds a real quote and a real
    // line break. In the raw string they are JSON escapes. The check therefore covers the escaping
    // as well as the member order and the missing spaces, and "<" and "/" pass through unchanged.
    EXPECT_EQ(kz::figure_list_json({kz::Figure{"k-live-1", "curve", "T \"q\"", "<svg/>", "c\n"}}),
              R"([{"slug":"k-live-1","kind":"curve","title":"T \"q\"","svg":"<svg/>","caption":"c\n"}])");
}

// ---- A fixture model ----------------------------------------------------------------

const char* kFixturePack = R"J({
  "model": "fixture", "version": "1",
  "kinds": {"length": {"unit": "m", "dim": ["0", "1"]}},
  "relations": [],
  "procedures": [
    {"key": "fig_fx", "name": "Figure fixture", "method": "by hand", "primary": "y", "native": true,
     "inputs": [{"symbol": "a", "kind": "length", "type": "number", "meaning": "side length"},
                {"symbol": "b", "type": "number", "required": false, "meaning": "second factor"},
                {"symbol": "n", "type": "integer", "required": false, "meaning": "count"},
                {"symbol": "v", "type": "vector", "required": false, "meaning": "weights"},
                {"symbol": "M", "type": "matrix", "required": false, "meaning": "gains"},
                {"symbol": "s", "type": "text", "required": false, "meaning": "plan"},
                {"symbol": "g", "type": "edges", "required": false, "meaning": "graph"},
                {"symbol": "mode", "type": "choice", "choices": ["fast", "slow"], "required": false,
                 "meaning": "mode"}],
     "outputs": [{"symbol": "y", "kind": "length", "meaning": "natural frequency"},
                 {"symbol": "z", "meaning": "ratio"},
                 {"symbol": "verdict", "meaning": "Stability verdict"}]}
  ]
})J";

// The numbers of the coerced inputs by symbol (an integer as a number, a
// vector as its first entry) and the texts.
struct Inputs {
    // A symbol that was not given has no entry here. Readers must test with count() before at(),
    // which throws for a missing name, or use a helper such as in_a that falls back to 0.
    std::map<std::string, double> x;
    std::map<std::string, std::string> text;
};

// The coerced value is a variant, so get_if matches at most one of the four kinds and the others
// are passed over. Inputs of further kinds leave no trace in the result.
Inputs read_inputs(const kz::CoercedInputs& in) {
    Inputs out;
    for (const auto& [name, value] : in) {
        if (const auto* n = std::get_if<kz::CoercedValue::Number>(&value.value)) out.x[name] = n->v;
        if (const auto* i = std::get_if<kz::CoercedValue::Integer>(&value.value))
            out.x[name] = static_cast<double>(i->v);
        // Only the first entry is kept, so a run that changes a later entry of the vector looks
        // the same as before in the log. The empty test guards the read of v[0].
        if (const auto* v = std::get_if<kz::CoercedValue::Vector>(&value.value); v && !v->v.empty())
            out.x[name] = v->v[0];
        if (const auto* t = std::get_if<kz::CoercedValue::Text>(&value.value)) out.text[name] = t->v;
    }
    return out;
}

// JSON has no notation for NaN or infinity, so such a result becomes null and the output row is
// present without a number. Finite values keep their Python float text.
Value number(double x) { return std::isfinite(x) ? Value::number_unchecked(kz::float_repr(x)) : Value::null(); }

// A model whose one procedure computes its outputs with `outputs` (nothing:
// refused), charges `work` units one at a time and logs every call's `a`.
struct Fixture {
    using Outputs = std::function<std::optional<std::vector<kz::OutputEntry>>(const Inputs&)>;
    kz::Model model;
    Outputs outputs;
    // Free by default. Tests that need a slow value replace this with a function of the inputs, so
    // the cost of a run is fixed and does not depend on the machine.
    std::function<std::uint64_t(const Inputs&)> work = [](const Inputs&) { return 0; };
    // Gets one entry for each procedure call, in call order, so tests can compare the exact values
    // a sweep or a probe tried. A run refused while its inputs are read does not reach the
    // procedure and is not logged.
    std::vector<double> a_seen;
    std::vector<Inputs> seen;
    int calls = 0;

    // The solve function installed below captures this object, so a Fixture must stay where it was
    // built. A copy or a moved one would still log into, and compute with, the first object. The
    // tests keep it as a local variable and hand it on by reference.
    explicit Fixture(Outputs f) : outputs(std::move(f)) {
        auto r = kz::load_pack(kFixturePack);
        // The error text is read only if loading failed, because the result holds either a value
        // or an error.
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        model = std::move(r).value();
        model.native_solve = [this](std::string_view, const kz::CoercedInputs& in) {
            ++calls;
            const Inputs i = read_inputs(in);
            // A missing a is logged as NaN, which keeps a_seen in step with calls and seen. NaN
            // compares unequal to any number, so it cannot pass for a value under test.
            a_seen.push_back(i.x.count("a") ? i.x.at("a") : std::nan(""));
            seen.push_back(i);
            // Units are charged singly so that the run stops at the very first unit over a limit.
            // With a cap of 1000, a run of 5000 units ends after 1001 charges, and the tests check
            // that exact figure.
            for (std::uint64_t k = work(i); k > 0; --k)
                if (!kz::WorkBudget::charge().ok()) return kz::ProcedureOutcome::failed();
            // Comes after the charging, so a run that was cut off never computes outputs.
            // Returning nothing means the inputs admit no answer, which is not the same as an
            // empty list of rows: that one counts as solved.
            std::optional<std::vector<kz::OutputEntry>> out = outputs(i);
            if (!out) return kz::ProcedureOutcome::refused("no answer here");
            return kz::ProcedureOutcome::solved(std::move(*out), 0.0);
        };
    }

    kz::Answer run(const std::vector<GivenPair>& inputs) {
        return kz::run_capability(model, "fig_fx", inputs, std::nullopt);
    }
    // No ms and no solved work are passed, so the runner starts without a known cost and its first
    // run will set it. The clock is off by default, which keeps the number of runs the same on
    // fast and slow machines.
    kz::FigureRunner runner(std::optional<std::uint64_t> budget = std::nullopt, bool clock = false) {
        return kz::make_figure_runner(model, "fig_fx", std::nullopt, budget, std::nullopt, std::nullopt, clock);
    }
    kz::AnswerFacts facts(const std::vector<GivenPair>& inputs) {
        const kz::Answer a = run(inputs);
        EXPECT_EQ(a.outcome, "SOLVED") << a.message;
        // The solving run above is logged like any other, so the logs are cleared after it. From
        // here on, calls, a_seen and seen hold only what the figure code does, and the tests rely
        // on that for their exact lists.
        a_seen.clear();
        seen.clear();
        calls = 0;
        return kz::answer_facts(model, "fig_fx", a, kz::output_records(model, "fig_fx", a), inputs);
    }
};

// y = 2a and z = a + b; y is left out where a < 0.
std::optional<std::vector<kz::OutputEntry>> linear(const Inputs& in) {
    // A missing input counts as 0, so without b the output z equals a. Dropping y below zero,
    // while z stays, gives a solved answer that lacks the tracked number.
    const double a = in.x.count("a") ? in.x.at("a") : 0.0;
    const double b = in.x.count("b") ? in.x.at("b") : 0.0;
    std::vector<kz::OutputEntry> out;
    if (a >= 0) out.push_back({"y", number(2 * a)});
    out.push_back({"z", number(a + b)});
    return out;
}

GivenPair text(const char* name, const char* v) { return {name, InputValue::text(v)}; }

// ---- Budgeted runs ------------------------------------------------------------------

TEST(FigureRunner, SetUp) {
    Fixture fx(linear);
    // Without a budget the limit is 120 runs, or 400 with the clock on. A budget is brought into
    // the range 1 to 400, so 0 becomes 1, 1000 becomes 400 and 37 stays. Work of an earlier solved
    // run sets the cost per run, with a floor of 2000: 500 units count as 2000, while 30000 stay
    // as they are.
    struct Case {
        std::optional<std::uint64_t> budget;
        bool clock;
        std::optional<std::uint64_t> solved_work;
        std::uint64_t runs_limit;
        std::optional<std::uint64_t> cost;
    } cases[] = {
        {std::nullopt, false, std::nullopt, 120, std::nullopt},
        {std::nullopt, true, std::nullopt, 400, std::nullopt},
        {0u, false, std::nullopt, 1, std::nullopt},
        {1000u, true, std::nullopt, 400, std::nullopt},
        {37u, true, 500u, 37, 2000u},
        {37u, true, 30000u, 37, 30000u},
    };
    for (const Case& c : cases) {
        // The two middle arguments after the budget are the measured ms and the work of the solved
        // run. No ms is given here, so timed stays false in every case.
        const kz::FigureRunner r =
            kz::make_figure_runner(fx.model, "fig_fx", std::nullopt, c.budget, std::nullopt, c.solved_work, c.clock);
        EXPECT_EQ(r.runs_limit, c.runs_limit);
        EXPECT_EQ(r.cost, c.cost);
        EXPECT_EQ(r.clock, c.clock);
        EXPECT_FALSE(r.timed);
    }
}

TEST(FigureRunner, CountLimitAndAllowance) {
    Fixture fx(linear);
    // A timed runner may spend the work that fits into 450 ms at the measured rate, at most 400
    // times the cost: 3 ms for 2000 units gives 2000 x 450 / 3 = 300000, and 1 ms would give 450
    // runs, cut to 400. An untimed one gets cost x runs limit x 3 / 2, so 2000 x 120 x 3 / 2 =
    // 360000. Products that exceed 64 bits stay at the largest value and do not wrap round to a
    // small allowance.
    struct Case {
        std::optional<double> ms;
        std::uint64_t cost;
        std::uint64_t runs_limit;
        std::uint64_t count_limit;
        std::uint64_t allowance;
    } cases[] = {
        {1.0, 20000, 7, 400, 400 * 20000},  // a costly timed run lifts the count limit
        {1.0, 19999, 7, 7, 400 * 19999},
        {900.0, 2000, 400, 400, 1000},  // only half a run fits into 450 ms
        {3.0, 2000, 400, 400, 300000},
        {1e-300, UINT64_MAX / 2, 400, 400, UINT64_MAX},  // saturates
        {std::nullopt, 2000, 120, 120, 360000},
        {std::nullopt, UINT64_MAX / 2, 400, 400, UINT64_MAX / 2},  // an overflowing product saturates before halving
    };
    for (const Case& c : cases) {
        // The fields are written directly so that a case can combine any time, cost and limit,
        // including costs near the top of the integer range that no fixture run would reach.
        kz::FigureRunner r = fx.runner();
        r.timed = c.ms.has_value();
        r.ms = c.ms.value_or(0.0);
        r.cost = c.cost;
        r.runs_limit = c.runs_limit;
        EXPECT_EQ(kz::count_limit(r), c.count_limit) << c.cost;
        EXPECT_EQ(kz::work_allowance(r), c.allowance) << c.cost;
    }
    EXPECT_FALSE(kz::work_allowance(fx.runner()));  // no cost known yet
}

TEST(FigureRunner, FirstRunSetsTheCostAndLaterRunsAreCapped) {
    Fixture fx(linear);
    // Values of a above 10 cost 5000 units and the others 500, so the same fixture offers a run
    // below the 2000 floor and one far above the cap used later in this test.
    fx.work = [](const Inputs& in) { return in.x.at("a") > 10 ? 5000u : 500u; };
    kz::FigureRunner r = fx.runner(std::optional<std::uint64_t>(400));
    // The first run, without a known cost, is never cut off.
    ASSERT_TRUE(kz::run_for_figure(r, {text("a", "1 m")}));
    // The run charged 500 units, but it is booked at the floor of 2000 both as the cost and as
    // work used. It is not counted as a budgeted run, because no cost was known when it started.
    EXPECT_EQ(r.cost, 2000u);
    EXPECT_EQ(r.work_used, 2000u);
    EXPECT_EQ(r.budgeted_runs, 0u);

    // ms 900 with a cost of 2000: an allowance of 1000 units, so the first
    // budgeted run gets a cap of min(max(3000, 125), 1000) = 1000.
    kz::FigureRunner slow = fx.runner();
    // Sets by hand what a timed solve would have left behind, so that the allowance is small and
    // known without measuring real time.
    slow.timed = true;
    slow.ms = 900.0;
    slow.cost = 2000;
    EXPECT_FALSE(kz::run_for_figure(slow, {text("a", "20 m")}));
    EXPECT_TRUE(slow.stopped);
    EXPECT_EQ(slow.cut_off_runs, 1u);
    EXPECT_EQ(slow.work_used, 1001u);  // stopped by the charge that passed the limit
    EXPECT_EQ(kz::remaining_runs(slow), 0u);
    EXPECT_FALSE(kz::run_for_figure(slow, {text("a", "1 m")}));  // the allowance is used up
    // The flag describes the latest request to run, not the whole life of the runner. This request
    // was turned down before it started, so the flag is cleared again and runs_started stays at 1.
    EXPECT_FALSE(slow.stopped);
    EXPECT_EQ(slow.runs_started, 1u);

    // The work limit of a budgeted run is lifted right after it.
    EXPECT_EQ(fx.run({text("a", "20 m")}).outcome, "SOLVED");
    // The unlimited run above needs 5000 units and would have failed under a leftover cap of 1000.
    // The marker for an exceeded limit must be gone too, or the next reader would blame the wrong
    // run.
    EXPECT_FALSE(kz::WorkBudget::take_exceeded());
}

TEST(FigureRunner, RunsLimitOfOne) {
    Fixture fx(linear);
    // The solved work of 100 gives the runner a cost from the start, so even its first run is a
    // budgeted one and uses up the single run allowed.
    kz::FigureRunner r = kz::make_figure_runner(fx.model, "fig_fx", std::nullopt, std::optional<std::uint64_t>(1),
                                                std::nullopt, std::optional<std::uint64_t>(100), false);
    EXPECT_EQ(kz::remaining_runs(r), 1u);
    EXPECT_TRUE(kz::run_for_figure(r, {text("a", "1 m")}));
    EXPECT_EQ(kz::remaining_runs(r), 0u);
    EXPECT_FALSE(kz::run_for_figure(r, {text("a", "1 m")}));
    EXPECT_EQ(fx.calls, 1);
    EXPECT_EQ(r.budgeted_runs, 1u);

    // A refused run counts and charges; it gives no answer.
    kz::FigureRunner two = fx.runner(std::optional<std::uint64_t>(2));
    // The text "x m" is not a readable quantity, so the run is refused before the model is called.
    // It still counts as started, so bad inputs cannot be retried without limit.
    EXPECT_FALSE(kz::run_for_figure(two, {text("a", "x m")}));
    EXPECT_EQ(two.runs_started, 1u);
}

TEST(FigureRunner, RemainingRunsFollowTheWorkPerRun) {
    Fixture fx(linear);
    kz::FigureRunner r = fx.runner(std::optional<std::uint64_t>(20));
    r.cost = 1000;  // allowance 1000 x 20 x 3 / 2 = 30000
    // Simulates four finished budgeted runs of 2500 units on average. The average of the runs
    // made, not the preset cost of 1000, decides how many more fit: 20000 units left give 8, fewer
    // than the 16 that the count alone would allow.
    r.runs_started = 4;
    r.budgeted_runs = 4;
    r.total_work = 10000;
    r.work_used = 10000;
    EXPECT_EQ(kz::remaining_runs(r), 8u);  // (30000 - 10000) / 2500
    r.runs_started = 16;
    // The work would still allow 8 runs, but 20 - 16 = 4 are left by count, and the smaller number
    // wins.
    EXPECT_EQ(kz::remaining_runs(r), 4u);  // the count limit allows fewer
    r.clock = true;
    // A start in the future makes the elapsed time negative, which must not shrink or inflate the
    // result: the count limit still decides.
    r.start = std::chrono::steady_clock::now() + std::chrono::hours(1);  // no elapsed time yet
    EXPECT_EQ(kz::remaining_runs(r), 4u);
}

TEST(FigureRunner, ClockStopsRunsAfter250Ms) {
    Fixture fx(linear);
    kz::FigureRunner r = fx.runner(std::nullopt, true);
    // Moving the start back by 300 ms puts the runner past its 250 ms without a sleep, so the test
    // is quick and does not depend on timing.
    r.start = std::chrono::steady_clock::now() - std::chrono::milliseconds(300);
    EXPECT_FALSE(kz::run_admitted(r));
    EXPECT_EQ(kz::remaining_runs(r), 0u);
    EXPECT_FALSE(kz::run_for_figure(r, {text("a", "1 m")}));
    EXPECT_EQ(fx.calls, 0);
    // Without the clock only the counts and the work apply.
    r.clock = false;
    // The limit of 400 was fixed when the runner was made with the clock on, and turning the clock
    // off later does not lower it to 120. No cost is known yet, so the work sets no limit either.
    EXPECT_EQ(kz::remaining_runs(r), 400u);
    EXPECT_TRUE(kz::run_for_figure(r, {text("a", "1 m")}));
    EXPECT_EQ(fx.calls, 1);
}

// ---- The entry ---------------------------------------------------------------------

TEST(FiguresJson, UnreadableOrRefusedRequestsGiveNoFigures) {
    Fixture fx(linear);
    int native_figure_calls = 0;
    // Counts its calls, so the test can show that the model's own figures are not asked for when
    // there is no solved answer to draw.
    fx.model.native_figures = [&](kz::FigureContext&) {
        ++native_figure_calls;
        return std::vector<kz::Figure>{};
    };
    // The list goes from unreadable text to readable requests that cannot be solved: no key, an
    // unknown key, the required input a missing, and a value for a that is no quantity. They all
    // end in the same empty list, with no exception and no error text.
    for (const char* bad : {"", "not json", "{\"key\":", "[1,2]", "{\"key\":\"fig_fx\"}", "{\"key\":\"nope\"}",
                            R"({"key":"fig_fx","inputs":{"a":"x m"}})", R"({"inputs":{"a":"1 m"}})"})
        EXPECT_EQ(kz::figures_json(fx.model, bad), "[]") << bad;
    EXPECT_EQ(fx.calls, 0);  // refused by the reading of its inputs: no procedure call
    EXPECT_EQ(native_figure_calls, 0);
}

TEST(FiguresJson, CachedRunIsNotRunAgain) {
    Fixture fx(linear);
    // The clock is off in the request so that both calls below make the same runs. With the clock
    // on, a slow machine could cut one of them short and the two lists would differ.
    const std::string text = R"({"key":"fig_fx","inputs":{"a":"2 m"},"target":null,"clock":false})";
    const Value parsed = request(text);
    // The pair is spelled out because the local string named text hides the helper function of
    // that name. The run is logged with a = 2, which is why the log is cleared before the figures
    // are made.
    const kz::Answer solved = fx.run({{"a", InputValue::text("2 m")}});
    kz::remember_run(parsed, solved, 100);
    fx.a_seen.clear();
    const std::string hit = kz::figures_json(fx.model, text);
    ASSERT_NE(hit, "[]");
    // Without this the loop below would pass on an empty log. Figures were made, so there must
    // have been sweep runs to look at.
    ASSERT_FALSE(fx.a_seen.empty());
    // No run of the user's own value: the sweeps start from the cached answer.
    for (double a : fx.a_seen) EXPECT_NE(a, 2.0);

    // After a run that did not solve, the chooser runs the request first.
    kz::remember_run(parsed, kz::refusal_answer("INVALID_INPUT", "no"), 5);
    fx.a_seen.clear();
    // The list is the same text whether the answer came from the cache or from a fresh first run:
    // starting from the cache saves one run and changes nothing that is drawn. The unsolved run
    // remembered above had emptied the cache.
    EXPECT_EQ(kz::figures_json(fx.model, text), hit);
    ASSERT_FALSE(fx.a_seen.empty());
    EXPECT_EQ(fx.a_seen[0], 2.0);
}

// ---- Answer value texts and answer facts --------------------------------------------

Value json_of(const char* text) { return request(text); }

// The parameters put the value before unit and meaning, because those two are often left out. The
// record itself has them in the order name, unit, meaning, value. The value is given as JSON text,
// so texts need their own quotes.
kz::OutputRecord rec(const char* name, const char* value, const char* unit = "", const char* meaning = "") {
    return kz::OutputRecord{name, unit, meaning, json_of(value)};
}

TEST(AnswerTexts, OutputLines) {
    const std::string s48(48, 'x');
    const std::string s49(49, 'x');
    // The first 1 is written here and 400 more follow, so the list has 401 numbers, one for each
    // of which the line would be far too long to be of use.
    std::string n401 = "[1";
    for (int i = 0; i < 400; ++i) n401 += ",1";
    n401 += "]";
    // Numbers are cut to four significant digits, and a unit of "1" or none adds nothing. A list
    // of six shows its first four entries and an ellipsis. A complex number drops its unit. Texts
    // pass up to 48 characters and are left out at 49. Values with nothing to show, such as null,
    // an empty text or list, an infinite number or a list with a text in it, give no line at all.
    struct Case {
        kz::OutputRecord record;
        std::optional<std::string> line;
    } cases[] = {
        {rec("v", "3.14159", "m/s"), "v = 3.142 m/s"},
        {rec("v", "3.14159", "1"), "v = 3.142"},
        {rec("v", "3.14159"), "v = 3.142"},
        {rec("v", "1e999", "m"), std::nullopt},
        {rec("t", "[1,2,3,4,5,6]", "s"), "t = [1, 2, 3, 4, ...] s"},
        {rec("t", "[1,2,3]", "s"), "t = [1, 2, 3] s"},
        {rec("t", "[]"), std::nullopt},
        {rec("t", n401.c_str()), std::nullopt},
        {rec("t", "[1,\"2\"]"), std::nullopt},
        {rec("p", R"({"re":-1,"im":2})", "m"), "p = -1 + 2i"},
        {rec("ok", "true"), "ok = yes"},
        {rec("ok", "false"), "ok = no"},
        {rec("w", ("\"" + s48 + "\"").c_str()), "w = " + s48},
        {rec("w", ("\"" + s49 + "\"").c_str()), std::nullopt},
        {rec("w", "\"\""), std::nullopt},
        {rec("w", "null"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(kz::output_line(c.record), c.line) << kz::json::write(c.record.value);

    // One entry that is not a number spoils the whole list. A shorter list would shift the
    // positions by which entries are named.
    EXPECT_EQ(kz::json_numbers(json_of("[1,\"2\"]").items()), std::nullopt);
    // An empty list is a valid list of no numbers and must be told apart from the failed read
    // above, so it gives an empty vector and not nothing.
    EXPECT_EQ(kz::json_numbers({}), std::vector<double>{});
    EXPECT_EQ(kz::short_value_text(json_of("\"\xC3\xA9t\xC3\xA9\"")), "\xC3\xA9t\xC3\xA9");
    // References count entries from 0, but the text shown to a reader counts from 1, so element 0
    // of poles reads poles[1].
    EXPECT_EQ(kz::value_ref_text(kz::ValueRef::element("poles", 0)), "poles[1]");
    EXPECT_EQ(kz::value_ref_text(kz::ValueRef::scalar("poles")), "poles");
}

// Builds answer facts straight from records, without a run, so a test can use output names and
// shapes that the fixture procedure does not declare. The default main output is y, as the pack
// says.
kz::AnswerFacts facts_of(std::vector<kz::OutputRecord> records, std::string primary = "y") {
    kz::AnswerFacts f;
    Fixture fx(linear);
    kz::Answer a;
    a.outcome = "SOLVED";
    f = kz::answer_facts(fx.model, "fig_fx", a, std::move(records), {});
    EXPECT_EQ(f.primary, "y");
    if (primary != "y") {
        // Refill with another main output through a relation-free key: the
        // primary name comes from the answer's solved-for symbol.
        a.solved_for = primary;
        // The records were moved into the first call, so they are taken back from its result. The
        // key here is not in the pack, so no declared main output can win over the solved-for
        // symbol.
        f = kz::answer_facts(fx.model, "other_key", a, f.outputs, {});
    }
    return f;
}

std::string refs_text(const std::vector<kz::ValueRef>& refs) {
    std::string out;
    for (const kz::ValueRef& r : refs) out += (out.empty() ? "" : " ") + kz::value_ref_text(r);
    return out;
}

TEST(AnswerFacts, ShownValues) {
    // With y = 2 a value of the same unit is shown up to a factor of 30: 50 is 25 times as large
    // and stays, 70 is 35 times and goes. No factor can be formed with a focus of 0, and values
    // with the unit "1" are not grouped. A list as focus gives at most its first four entries, and
    // one of seven numbers gives none.
    struct Case {
        std::vector<kz::OutputRecord> records;
        const char* shown;
    } cases[] = {
        // the focus first, then values of its unit within a factor of 30
        {{rec("y", "2", "m"), rec("z", "50", "m"), rec("w", "70", "m")}, "y z"},
        {{rec("z", "50", "m"), rec("y", "2", "m"), rec("w", "70", "m"), rec("q", "3", "m")}, "y z q"},
        {{rec("y", "2", "1"), rec("z", "50", "1")}, "y"},
        {{rec("y", "0", "m"), rec("z", "0.5", "m")}, "y"},
        {{rec("q", "\"a\""), rec("z", "5", "s"), rec("w", "6", "s")}, "z w"},  // no y: the first numeric output
        {{rec("z", "[9]"), rec("y", "[1,2,3,4,5]")}, "y[1] y[2] y[3] y[4]"},
        {{rec("y", "[1,2,3,4,5,6,7]")}, ""},
        {{rec("z", "[1,2,3,4,5,6,7]"), rec("w", "[1,\"x\"]"), rec("v", "[3,4]")}, "v[1] v[2]"},
        {{rec("y", "\"stable\"")}, ""},
    };
    for (auto& c : cases) EXPECT_EQ(refs_text(facts_of(c.records).shown), c.shown) << c.shown;
}

TEST(AnswerFacts, HeadlineAndTextOutput) {
    const std::string forty_a = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";  // + " = 1" makes 39
    // The main output comes first, followed by one more line where it fits. A yes/no or text
    // output is named as the text output, also when it is the main one. An exact form such as
    // y_exact is preferred for the second place and is not treated as a text output. A text of 45
    // characters stays out of the headline yet still counts as the text output.
    struct Case {
        std::vector<kz::OutputRecord> records;
        const char* headline;
        std::optional<std::string> text_output;
    } cases[] = {
        {{rec("y", "2", "m"), rec("zz", "3")}, "y = 2 m;  zz = 3", std::nullopt},  // 7 + 2 + 7 characters
        {{rec("y", "2", "m"), rec("verdict", "true")}, "y = 2 m;  verdict = yes", "verdict"},
        {{rec("y", "\"stable\""), rec("z", "3")}, "y = stable;  z = 3", "y"},
        {{rec("y_exact", "\"1/3\""), rec("form", "\"ccf\""), rec("y", "0.25")},
         "y = 0.25;  y_exact = 1/3",
         std::nullopt},
        {{rec("y", "[1,2]"), rec("z", ("\"" + std::string(45, 'q') + "\"").c_str())}, "y = [1, 2]", "z"},
    };
    for (auto& c : cases) {
        const kz::AnswerFacts f = facts_of(c.records);
        EXPECT_EQ(f.headline, c.headline);
        EXPECT_EQ(f.text_output, c.text_output) << c.headline;
    }
    // Two numeric lines of 40 characters each: the other output first, cut to 64.
    const std::string main_name(32, 'y');
    const std::string other_name(32, 'z');
    kz::OutputRecord main_rec{main_name, "1", "", json_of("1.23456")};
    kz::OutputRecord other_rec{other_name, "1", "", json_of("2.5")};
    // The main output has a name other than y, so facts_of takes its second path and the name
    // comes from the solved-for symbol.
    const kz::AnswerFacts f = facts_of({main_rec, other_rec}, main_name);
    const std::string expected = other_name + " = 2.5;  " + main_name + " = 1.235";
    ASSERT_GT(expected.size(), 64u);
    EXPECT_EQ(f.headline, expected.substr(0, 61) + "...");
}

TEST(AnswerFacts, InputViews) {
    Fixture fx(linear);
    // Views follow the order of the pack, so index 0 is a, 3 is v and 7 is mode. Later tests pick
    // views by position, and a new input put in the middle of the pack would shift them.
    const std::vector<kz::InputView> views = kz::input_views(fx.model, "fig_fx");
    ASSERT_EQ(views.size(), 8u);
    EXPECT_EQ(views[0].symbol, "a");
    EXPECT_EQ(views[0].unit, "m");
    EXPECT_EQ(views[0].type, "number");
    EXPECT_EQ(views[0].meaning, "side length");
    EXPECT_NE(views[0].declaration, nullptr);
    // The unit of a comes from its kind, length. b names no kind, so its unit is empty.
    EXPECT_EQ(views[1].unit, "");
    EXPECT_EQ(views[7].choices, (std::vector<std::string>{"fast", "slow"}));
    EXPECT_TRUE(kz::input_views(fx.model, "nope").empty());
}

// ---- Boolean formula and assignment readers -----------------------------------------

TEST(FormulaReaders, Assignments) {
    // Values may be 0, 1, true, false, t or f in either case, while names keep their case, so p
    // and P are two variables. The whole text is refused if one part does not read, if a name
    // comes twice, if there are more than six names or if it is longer than 400 characters: "p=1"
    // with 397 spaces passes and one more space fails. A value ends where a name can start, so
    // "1_q" splits into 1 and _q.
    struct Case {
        std::string text;
        const char* read;  // name:value pairs, or nullptr for nothing
    } cases[] = {
        {"p=1,q=0", "p:1 q:0"},
        {"p = TRUE; q: f", "p:TRUE q:f"},
        {"p=1 p=0", nullptr},
        {"p=1 P=0", "p:1 P:0"},
        {"p=yes", nullptr},
        {"1p=1", nullptr},
        {" , ;", nullptr},
        {"", nullptr},
        {"p=1,", "p:1"},
        {"p=1;", "p:1"},
        {"p=1.0", nullptr},
        {"p=1b", nullptr},
        {"p=1_q=0", "p:1 _q:0"},
        {"a=1 b=1 c=1 d=1 e=1 f=1", "a:1 b:1 c:1 d:1 e:1 f:1"},
        {"a=1 b=1 c=1 d=1 e=1 f=1 g=1", nullptr},
        {"p=1" + std::string(397, ' '), "p:1"},
        {"p=1" + std::string(398, ' '), nullptr},
    };
    for (const Case& c : cases) {
        const auto read = kz::read_assignments(c.text);
        if (!c.read) {
            EXPECT_FALSE(read) << c.text;
            continue;
        }
        ASSERT_TRUE(read) << c.text;
        std::string out;
        // start and end are positions in the given text, with end just past the value. Cutting the
        // text there gives the value as it was typed, such as TRUE, and not a converted one.
        for (const kz::Assignment& a : *read)
            out += (out.empty() ? "" : " ") + a.name + ":" + c.text.substr(a.start, a.end - a.start);
        EXPECT_EQ(out, c.read) << c.text;
    }
}

TEST(FormulaReaders, Formulas) {
    // A text counts as a formula only if it has an operator and one to six variables, so a lone p
    // or "true and false" gives nothing. Words such as NOT are read in either case, but P and p
    // are different variables. Of the numbers just 0 and 1 can stand in it; 01, 0.5 and 2 spoil
    // it. Single signs such as "=", "<" and "+" are refused although they form part of accepted
    // arrows. Variables are listed once, in order of first use.
    struct Case {
        const char* text;
        const char* variables;  // nullptr for nothing
    } cases[] = {
        {"p and not q", "p q"},
        {"p", nullptr},
        {"true and false", nullptr},
        {"NOT p", "p"},
        {"P and p", "P p"},
        {"a + b", nullptr},
        {"p < q", nullptr},
        {"p = q", nullptr},
        {"p <=> q", "p q"},
        {"p <-> q", "p q"},
        {"p => q", "p q"},
        {"(A -> B) & ~C", "A B C"},
        {"x1 \xE2\x88\xA7 x2", "x1 x2"},
        {"\xC2\xAC p", "p"},
        {"0 or p", "p"},
        {"01 or p", nullptr},
        {"0.5 or p", nullptr},
        {"2 or p", nullptr},
        {"a or b or c or d or e or f", "a b c d e f"},
        {"a or b or c or d or e or f or g", nullptr},
        {"a nor b", "a b"},
        {"p and", "p"},  // no structure is checked
        {"or ((p or q", "p q"},
        {"p and, q", nullptr},
        {"caf\xC3\xA9 or p", nullptr},
    };
    for (const Case& c : cases) {
        const auto scan = kz::scan_formula(c.text);
        if (!c.variables) {
            EXPECT_FALSE(scan) << c.text;
            continue;
        }
        ASSERT_TRUE(scan) << c.text;
        std::string out;
        for (const std::string& v : scan->variables) out += (out.empty() ? "" : " ") + v;
        EXPECT_EQ(out, c.variables) << c.text;
    }
    // p is used twice here, so there are three occurrences for two variables. Occurrences hold
    // positions, and both uses of p must be among them or the replaced text would still contain a
    // name.
    const std::string formula = "p and (q or p)";
    const auto scan = kz::scan_formula(formula);
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->occurrences.size(), 3u);
    // The function decides for each name whether it is replaced by the first text or the second: p
    // becomes 1 and q becomes 0. Brackets, spaces and operators are copied as they are.
    EXPECT_EQ(kz::substitute_values(
                  formula, scan->occurrences, [](std::string_view name) { return name == "p"; }, "1", "0"),
              "1 and (0 or 1)");
}

// ---- The numbers a figure can vary ---------------------------------------------------

std::string sweep_text(const std::vector<kz::SweepInput>& inputs) {
    std::string out;
    for (const kz::SweepInput& s : inputs) {
        if (!out.empty()) out += " | ";
        // Units are added only where there is one and "int" only for whole numbers, so the
        // expected text also proves that these parts are absent.
        out += s.label + " x=" + kz::number_text(6, s.x);
        if (!s.unit.empty()) out += " " + s.unit;
        if (s.integer) out += " int";
    }
    return out;
}

TEST(SweepInputs, Collection) {
    Fixture fx(linear);
    const std::vector<kz::InputView> views = kz::input_views(fx.model, "fig_fx");
    const Value list123 = json_of("[1,2,3]");
    // A typed unit wins over the declared one, so "2.5 kg" stays in kg while a bare 3 gets m. A
    // matrix on its own gives its first four entries, but none beside a plain number. From a text
    // at most two whole numbers are taken; decimals, a seven-digit number and the 0 and 1 of
    // formulas or assignments are not. An integer input with a unit, a fraction or a value such as
    // 2e16 is skipped, as are unknown and choice inputs.
    struct Case {
        std::vector<GivenPair> inputs;
        const char* collected;
    } cases[] = {
        {{text("a", "2.5 kg"), {"n", InputValue::integer(7)}, {"v", InputValue::json(list123)}},
         "side length x=2.5 kg | count x=7 int | weights, entry 1 x=1 | weights, entry 2 x=2 | weights, entry 3 x=3"},
        {{text("a", "3"), {"b", InputValue::number(0.5)}}, "side length x=3 m | second factor x=0.5"},
        {{text("M", "1 2 3; 4 5 6; 7 8 9")},
         "gains, row 1 column 1 x=1 | gains, row 1 column 2 x=2 | gains, row 1 column 3 x=3 | gains, row 2 column 1 "
         "x=4"},
        {{text("M", "1 2; 3 4"), text("a", "1")}, "side length x=1 m"},
        {{text("s", "buy 3 apples and 12 pears and 5 plums")},
         "the number 3 in s (buy 3 apples and 12 p...) x=3 int | the number 12 in s (buy 3 apples and 12 p...) x=12 "
         "int"},
        {{text("s", "pi is 3.14159")}, ""},
        {{text("s", "code 1234567")}, ""},
        {{text("s", "p = 1, q = 0")}, ""},
        {{text("s", "p or q and 1")}, ""},
        {{text("s", "p or q and 7")}, "the number 7 in s (p or q and 7) x=7 int"},
        {{text("n", "4 m")}, ""},
        {{text("n", "2e16")}, ""},
        {{text("n", "2.5")}, ""},
        {{text("a", "x")}, ""},
        {{text("zz", "3"), text("mode", "fast")}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sweep_text(kz::collect_sweep_inputs(c.inputs, views)), c.collected);

    // Eleven whole inputs: the first ten, and no entries.
    std::vector<kz::InputView> many;
    std::vector<GivenPair> given;
    for (int i = 0; i < 11; ++i) {
        kz::InputView v;
        v.symbol = "x" + std::to_string(i);
        v.type = "number";
        many.push_back(v);
        given.push_back({v.symbol, InputValue::integer(i)});
    }
    // View 3 is the vector v. It is added last to show that its entries find no room once ten
    // whole inputs have been taken.
    kz::InputView vec = views[3];
    many.push_back(vec);
    given.push_back({"v", InputValue::json(list123)});
    const auto ten = kz::collect_sweep_inputs(given, many);
    // The eleventh input x10 is left out as well, so the last one kept is x9. The limit counts in
    // the order in which the inputs were given.
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.back().name, "x9");
    EXPECT_TRUE(kz::collect_sweep_inputs({}, views).empty());
    EXPECT_TRUE(kz::collect_sweep_inputs(given, {}).empty());
}

TEST(SweepInputs, GraphNodesAreNotNumbers) {
    Fixture fx(linear);
    const std::vector<kz::InputView> views = kz::input_views(fx.model, "fig_fx");
    // a and n hold the same 2, so only their declared types, number and integer, tell them apart.
    // b = 7 is no node of the graph, so it shows that other numbers are still collected.
    const std::vector<GivenPair> inputs = {text("g", "1-2; 2-3"), text("a", "2"), text("n", "2"), text("b", "7")};
    EXPECT_EQ(kz::graph_node_names(inputs, views), (std::vector<std::string>{"1", "2", "3"}));
    // The number 2 names a node; the integer input of the same value stays.
    EXPECT_EQ(sweep_text(kz::collect_sweep_inputs(inputs, views)), "count x=2 int | second factor x=7");
}

// Makes a swept input by hand for the tests of ranges and labels, which need no model. Both unit
// fields get the same text, so a value with a typed unit is written back with it, as in "2.5 m".
kz::SweepInput whole(std::string name, double x, std::string typed_unit = "") {
    kz::SweepInput s;
    s.name = std::move(name);
    // Copied from the member, because the parameter was moved from in the line above and its
    // content is no longer known.
    s.label = s.name;
    s.x = x;
    s.typed_unit = typed_unit;
    s.unit = typed_unit;
    return s;
}

TEST(SweepInputs, InputsWithOneValueChanged) {
    kz::SweepInput plain = whole("a", 3, "m");
    kz::SweepInput bare = whole("a", 3);
    kz::SweepInput integer = whole("a", 3);
    integer.integer = true;
    kz::SweepInput entry = whole("a", 1);
    entry.kind = kz::SweepKind::Entry;
    entry.values = {1, 2, 3};
    // Entries count from 0, so this is the middle one of 1, 2, 3. The other entries in values are
    // needed to write the whole vector back around the changed one.
    entry.entry = 1;
    kz::SweepInput cell = entry;
    cell.values = {1, 2, 3, 4};
    // With two columns, entry 3 is in row 3 / 2 = 1 and column 3 % 2 = 1, counted from 0: the last
    // cell of a 2 x 2 matrix. Setting it to 0 gives "1.0 2.0; 3.0 0.0".
    cell.entry = 3;
    cell.matrix = true;
    cell.columns = 2;
    kz::SweepInput in_text = whole("a", 12);
    // The characters from 5 up to but not including 7 are the "12" in the text. Only this part is
    // replaced, so the new number may have fewer or more digits than the old one.
    in_text.text_number = kz::TextNumber{"take 12 steps", 5, 7};
    in_text.integer = true;
    // Real values are written as Python floats, so 2 becomes "2.0". Whole numbers are rounded with
    // halves away from zero, 2.5 to 3 and -2.5 to -3. Values outside the 64-bit range stop at its
    // ends and NaN becomes 0, because converting such a double directly to an integer is undefined
    // in C++.
    struct Case {
        const kz::SweepInput* input;
        double x;
        const char* written;
    } cases[] = {
        {&plain, 2.5, "2.5 m"},
        {&bare, 2.5, "2.5"},
        {&bare, 2, "2.0"},
        {&bare, 1e22, "1e+22"},
        {&integer, 2.5, "3"},
        {&integer, -2.5, "-3"},
        {&integer, 1e300, "9223372036854775807"},
        {&integer, std::nan(""), "0"},
        {&entry, 5, "1.0, 5.0, 3.0"},
        {&cell, 0, "1.0 2.0; 3.0 0.0"},
        {&in_text, 7.6, "take 8 steps"},
        {&in_text, -1e300, "take -9223372036854775808 steps"},
    };
    // The name a comes twice with different types, so the loop can show that both are replaced,
    // that b in between is untouched and that the order and number of inputs stay the same.
    const std::vector<GivenPair> given = {
        {"a", InputValue::integer(1)}, {"b", InputValue::number(2)}, {"a", InputValue::text("x")}};
    for (const Case& c : cases) {
        const std::vector<GivenPair> out = kz::inputs_with_axis_value(given, *c.input, c.x);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0].second, InputValue::text(c.written)) << c.written;
        EXPECT_EQ(out[2].second, InputValue::text(c.written)) << c.written;  // every input of the name
        EXPECT_EQ(out[1].second, InputValue::number(2));
    }
    // An axis whose name is not among the inputs changes nothing, and no new input is added for
    // it.
    EXPECT_EQ(kz::inputs_with_axis_value({{"b", InputValue::number(2)}}, plain, 1.0),
              (std::vector<GivenPair>{{"b", InputValue::number(2)}}));
    EXPECT_EQ(kz::inputs_with_text(given, "b", "yes"),
              (std::vector<GivenPair>{given[0], {"b", InputValue::text("yes")}, given[2]}));
}

// ---- Sweep ranges, values and labels ------------------------------------------------

std::string values_text(const std::vector<double>& values) {
    std::string out;
    for (double v : values) out += (out.empty() ? "" : " ") + kz::number_text(4, v);
    return out;
}

TEST(SweepRanges, RangesAndValues) {
    // A real value is swept over 75 percent to either side: 2 gives 0.5 to 3.5 and -4 gives -7 to
    // -1. This would be empty for 0, which gets -1 to 1. The user's value is always put among the
    // evenly spaced ones, so asking for four values around 0 gives five.
    kz::SweepInput real2 = whole("a", 2);
    kz::SweepInput neg4 = whole("a", -4);
    kz::SweepInput zero = whole("a", 0);
    kz::SweepInput int5 = whole("n", 5);
    // Whole inputs reach 20 to either side of 25 and at least 4 for small values, so 5 gives 1 to
    // 9. Their spacing is a whole number: 41 integers for 5 values give a step of 9, so 5, 14, 23,
    // 32, 41, with the user's 25 added.
    int5.integer = true;
    kz::SweepInput int25 = int5;
    int25.x = 25;
    kz::SweepInput int0 = int5;
    int0.x = 0;
    // A lower bound cuts the range: 0 would reach from -4 to 4, and with this bound it starts at
    // 0.
    int0.min = 0.0;
    kz::SweepInput stepped = whole("a", 3);
    // A step replaces the usual range with eight steps to either side, here 3 - 4 to 3 + 4. The
    // values lie on the steps, so asking for 41 still gives 17.
    stepped.step = 0.5;
    kz::SweepInput logarithmic = real2;
    logarithmic.range = kz::RangeClass::Logarithmic;
    // The logarithmic range goes from a tenth to ten times the value, 0.2 to 20, and this bound
    // cuts it to 10. The spacing is by equal factors, so the middle value is the square root of
    // 0.2 x 10, which is 1.414.
    logarithmic.max = 10.0;
    kz::SweepInput wide = whole("a", 0);
    wide.range = kz::RangeClass::Wide;
    kz::SweepInput cut = whole("a", 5);
    // The bound lies above the user's own value. The range is 8 to 8.75, yet 5 stays in the list,
    // because its answer is already known and needs no run.
    cut.min = 8.0;
    kz::SweepInput crossed = cut;
    // With the upper bound below the lower one there is no range left. The lower bound wins and
    // the range becomes one unit wide, 8 to 9, so it never has zero or negative width.
    crossed.max = 6.0;
    kz::SweepInput nan_bound = real2;
    // A bound that is NaN compares false with everything, so it must be ignored and not allowed to
    // spoil the range.
    nan_bound.min = std::nan("");
    kz::SweepInput listed = real2;
    listed.explicit_values = std::vector<double>{3, std::nan(""), 2, 1};
    kz::SweepInput unlisted = listed;
    // This list lacks the user's 2, so 2 is added and the list is sorted. In the case above it is
    // already there and the order given is kept. NaN is dropped from such lists.
    unlisted.explicit_values = std::vector<double>{3, 1};
    struct Case {
        const kz::SweepInput* input;
        double lo, hi;
        std::size_t n;
        const char* values;
    } cases[] = {
        {&real2, 0.5, 3.5, 9, "0.5 0.875 1.25 1.625 2 2.375 2.75 3.125 3.5"},
        {&neg4, -7, -1, 3, "-7 -4 -1"},
        {&zero, -1, 1, 4, "-1 -0.3333 0 0.3333 1"},
        {&int5, 1, 9, 4, "1 4 5 7"},
        {&int25, 5, 45, 5, "5 14 23 25 32 41"},
        {&int0, 0, 4, 9, "0 1 2 3 4"},
        {&stepped, -1, 7, 41, "-1 -0.5 0 0.5 1 1.5 2 2.5 3 3.5 4 4.5 5 5.5 6 6.5 7"},
        {&logarithmic, 0.2, 10, 3, "0.2 1.414 2 10"},
        {&wide, -3, 3, 3, "-3 0 3"},
        {&cut, 8, 8.75, 2, "5 8 8.75"},
        {&crossed, 8, 9, 2, "5 8 9"},
        {&nan_bound, 0.5, 3.5, 3, "0.5 2 3.5"},
        {&listed, 0.5, 3.5, 9, "3 2 1"},  // the user's value is listed: the list keeps its order
        {&unlisted, 0.5, 3.5, 9, "1 2 3"},
    };
    for (const Case& c : cases) {
        const auto [lo, hi] = kz::sweep_range(*c.input);
        // The ends are compared exactly, as they come from short decimal factors, while the values
        // in between are compared as text with four significant digits.
        EXPECT_EQ(lo, c.lo) << c.values;
        EXPECT_EQ(hi, c.hi) << c.values;
        EXPECT_EQ(values_text(kz::sweep_values(*c.input, c.n)), c.values);
    }
}

TEST(SweepRanges, OrderThinningAndLabels) {
    using Order = std::vector<std::size_t>;
    EXPECT_EQ(kz::bisection_order(0), Order{});
    EXPECT_EQ(kz::bisection_order(1), Order{0});
    EXPECT_EQ(kz::bisection_order(2), (Order{0, 1}));
    EXPECT_EQ(kz::bisection_order(3), (Order{0, 2, 1}));
    // The two ends come first, then the middle, then the middles of what is left. If the runs give
    // out early, the values already tried are still spread over the whole range.
    EXPECT_EQ(kz::bisection_order(9), (Order{0, 8, 4, 2, 6, 1, 3, 5, 7}));
    EXPECT_EQ(kz::bisection_order(400).size(), 400u);

    // Both ends must survive the thinning. Five values out of ten take the positions 0, 2.25, 4.5,
    // 6.75 and 9 rounded down, which gives 0, 2, 4, 6 and 9.
    EXPECT_EQ(kz::thin_values({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5), (std::vector<double>{0, 2, 4, 6, 9}));
    EXPECT_EQ(kz::thin_values({0, 1, 2}, 5), (std::vector<double>{0, 1, 2}));

    kz::SweepInput cell = whole("K", 1);
    cell.kind = kz::SweepKind::Entry;
    cell.matrix = true;
    cell.columns = 3;
    // Entry 5 with three columns is row 1 and column 2 counted from 0, shown as K[2,3] because
    // labels count from 1.
    cell.entry = 5;
    kz::SweepInput entry = whole("v", 1);
    entry.kind = kz::SweepKind::Entry;
    entry.entry = 2;
    kz::SweepInput in_text = whole("s", 12);
    in_text.text_number = kz::TextNumber{"take 12 steps", 5, 7};
    EXPECT_EQ(kz::sweep_input_label(cell), "K[2,3]");
    // No column count must not lead to a division by zero. The cells are then read as one column,
    // so entry 5 becomes row 6.
    cell.columns = 0;
    EXPECT_EQ(kz::sweep_input_label(cell), "K[6,1]");
    EXPECT_EQ(kz::sweep_input_label(entry), "v[3]");
    EXPECT_EQ(kz::sweep_input_label(in_text), "the number in s");
    EXPECT_EQ(kz::sweep_input_label(whole("a", 1)), "a");

    kz::SweepInput titled = whole("a", 1, "m");
    titled.label = "side length";
    // The label starts with a capital and the unit follows in brackets. A unit of "1" means a
    // plain number and is not shown, as the next title proves.
    EXPECT_EQ(kz::sweep_axis_title(titled), "Side length (m)");
    titled.unit = "1";
    titled.label = std::string(60, 'q');
    // A title of 60 characters is cut to 49 and three dots, so 52 in all. The capital is part of
    // those 49.
    EXPECT_EQ(kz::sweep_axis_title(titled), "Q" + std::string(48, 'q') + "...");
}

// ---- Sweep planning --------------------------------------------------------------------

// A runner that starts from a solved run costing 2000 units, without the clock.
kz::FigureRunner solved_runner(Fixture& fx, std::uint64_t budget) {
    // With 2000 units given as solved work the cost is known, so every later run is a budgeted
    // one. The allowance is 2000 x budget x 3 / 2, and runs of the fixture are free unless a test
    // says otherwise, so it is the count that limits the tests here.
    return kz::make_figure_runner(fx.model, "fig_fx", std::nullopt, budget, std::nullopt,
                                  std::optional<std::uint64_t>(2000), false);
}

// Works from the inputs and views stored in the facts, so the result has the order in which the
// test gave its inputs, with the entries of a vector as separate items.
std::vector<kz::SweepInput> collected(Fixture&, const kz::AnswerFacts& facts) {
    return kz::collect_sweep_inputs(facts.inputs, facts.views);
}

std::string names_text(const std::vector<kz::SweepInput>& inputs) {
    std::string out;
    for (const kz::SweepInput& s : inputs) out += (out.empty() ? "" : " ") + kz::sweep_input_label(s);
    return out;
}

Fixture::Outputs outputs_of(std::function<double(const Inputs&)> y, std::function<double(const Inputs&)> z,
                            std::function<std::optional<std::string>(const Inputs&)> verdict = nullptr) {
    // The three functions are captured by value because the returned function is stored in a
    // Fixture and called long after this one has returned.
    return [y, z, verdict](const Inputs& in) -> std::optional<std::vector<kz::OutputEntry>> {
        std::vector<kz::OutputEntry> out{{"y", number(y(in))}, {"z", number(z(in))}};
        // The verdict row can be missing in two ways: no function was passed at all, or the
        // function gave nothing for these inputs.
        if (verdict)
            if (auto v = verdict(in)) out.push_back({"verdict", Value::string(*v)});
        return out;
    };
}

double in_a(const Inputs& in) { return in.x.count("a") ? in.x.at("a") : 0.0; }
double in_b(const Inputs& in) { return in.x.count("b") ? in.x.at("b") : 0.0; }
double in_n(const Inputs& in) { return in.x.count("n") ? in.x.at("n") : 0.0; }

TEST(SweepPlanning, KeepsOneInputInTenRemainingRuns) {
    Fixture fx(linear);
    const Value v12 = json_of("[1,2]");
    const kz::AnswerFacts facts = fx.facts(
        {text("a", "1 m"), {"b", InputValue::number(1)}, {"n", InputValue::integer(3)}, {"v", InputValue::json(v12)}});
    ASSERT_EQ(collected(fx, facts).size(), 5u);
    // The five candidates are a, b, n and the two entries of v. One is kept for every ten runs
    // left, so 25 runs keep two, and the first in collected order win.
    kz::FigureRunner r = solved_runner(fx, 25);
    ASSERT_EQ(kz::remaining_runs(r), 25u);
    EXPECT_EQ(names_text(kz::plan_sweep_inputs(r, facts, collected(fx, facts))), "a b");
}

TEST(SweepPlanning, FewRunsLeftMakeNoProbes) {
    Fixture fx(linear);
    const kz::AnswerFacts facts = fx.facts({text("a", "2 m"), {"n", InputValue::integer(40)}});
    struct Case {
        // The last value read from a case is what the plan should choose when there are too few
        // runs to probe: the first input alone, with the main output as tracked value. Some small
        // budgets also get a fixed list of values, such as 1.4 and 2.6 around a = 2, or a list
        // that starts at half of n = 40.
        std::uint64_t budget;
        bool integer_first;
        const char* explicit_values;  // nullptr: none
        bool logarithmic;
    } cases[] = {
        {8, false, nullptr, false},
        {5, false, "1.4 2.6", false},
        {2, true, "20 10 30 5 15 3 35 1", true},
        {3, true, nullptr, false},
    };
    for (const Case& c : cases) {
        kz::FigureRunner r = solved_runner(fx, c.budget);
        std::vector<kz::SweepInput> inputs = collected(fx, facts);
        // The plan takes the first input when runs are short, so swapping the two is what puts the
        // integer input under test.
        if (c.integer_first) std::swap(inputs[0], inputs[1]);
        const std::vector<kz::SweepInput> planned = kz::plan_sweep_inputs(r, facts, inputs);
        ASSERT_EQ(planned.size(), 1u);
        EXPECT_EQ(planned[0].name, c.integer_first ? "n" : "a");
        EXPECT_EQ(refs_text(planned[0].tracked), "y");
        EXPECT_EQ(planned[0].explicit_values.has_value(), c.explicit_values != nullptr) << c.budget;
        if (c.explicit_values) {
            EXPECT_EQ(values_text(*planned[0].explicit_values), c.explicit_values);
        }
        EXPECT_EQ(planned[0].range == kz::RangeClass::Logarithmic, c.logarithmic);
    }
    // No procedure call may have happened in any of the cases. Probing would have used runs that
    // the figure itself needs.
    EXPECT_EQ(fx.calls, 0);
}

TEST(SweepPlanning, ProbeBandsInOrderUntilOneMoves) {
    struct Case {
        // With a = 5 the first pair is 3 and 7, a distance of 2, so limits of 1.0 and 0.7 are
        // passed at once and probing stops. With a limit of 3 the narrower pairs fail as well, and
        // only -5 and 15 move y, which also fixes the wide range for the later sweep. With 1e9
        // nothing moves and the input is dropped. Pairs can come twice, as 4.5 and 5.5 do, since
        // bands do not look at each other's values.
        double moves_beyond;  // |a - 5| beyond which y changes
        const char* probed;
        kz::RangeClass range;
        std::optional<double> step;
        bool kept;
    } cases[] = {
        {1.0, "3 7", kz::RangeClass::Plain, std::nullopt, true},
        {0.7, "3 7", kz::RangeClass::Plain, std::nullopt, true},
        {3.0, "3 7 4.5 5.5 4.95 5.05 4.5 5.5 4 6 -5 15", kz::RangeClass::Wide, std::nullopt, true},
        {1e9, "3 7 4.5 5.5 4.95 5.05 4.5 5.5 4 6 -5 15 0.5 50 1.667 15", kz::RangeClass::Plain, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const double beyond = c.moves_beyond;
        Fixture fx(outputs_of([beyond](const Inputs& in) { return std::fabs(in_a(in) - 5) > beyond ? 2.0 : 1.0; },
                              [](const Inputs&) { return 0.0; }));
        const kz::AnswerFacts facts = fx.facts({text("a", "5")});
        // A budget of 400 is far more than the bands need, so the list of probed values ends
        // because of an answer and not because runs gave out.
        kz::FigureRunner r = solved_runner(fx, 400);
        const std::vector<kz::SweepInput> planned = kz::plan_sweep_inputs(r, facts, collected(fx, facts));
        EXPECT_EQ(values_text(fx.a_seen), c.probed);
        ASSERT_EQ(planned.size(), c.kept ? 1u : 0u) << c.probed;
        if (!c.kept) continue;
        EXPECT_EQ(planned[0].range, c.range);
        EXPECT_EQ(planned[0].step, c.step);
        EXPECT_EQ(refs_text(planned[0].tracked), "y");
    }
    // An integer input: pairs around x, then the outward band of at most 8 runs.
    Fixture fx(outputs_of([](const Inputs& in) { return in_n(in) >= 60 ? 1.0 : 0.0; }, in_a));
    const kz::AnswerFacts facts = fx.facts({text("a", "1"), {"n", InputValue::integer(40)}});
    kz::FigureRunner r = solved_runner(fx, 400);
    std::vector<kz::SweepInput> inputs = collected(fx, facts);
    // Takes a out so that n is the only input to plan. a still has to be given, because the pack
    // requires it.
    inputs.erase(inputs.begin());
    // y changes from n = 60 on, while the farthest probe of 40 is 56. The probes see no change, so
    // the input is dropped although a wider look would have found one.
    EXPECT_TRUE(kz::plan_sweep_inputs(r, facts, inputs).empty());
    std::string probed;
    for (const Inputs& in : fx.seen) probed += (probed.empty() ? "" : " ") + kz::number_text(4, in_n(in));
    EXPECT_EQ(probed, "24 56 39 41 38 42 37 43 36 44 34 46 39 41 38 42 37 43 36 44");
}

TEST(SweepPlanning, OrderTrackedValuesAndShade) {
    // z moves with b only, y with a; the verdict turns with b.
    Fixture fx(outputs_of(
        [](const Inputs& in) { return 2 * in_a(in); }, [](const Inputs& in) { return in_a(in) + 10 * in_b(in); },
        [](const Inputs& in) -> std::optional<std::string> { return in_b(in) > 1.2 ? "high" : "low"; }));
    const kz::AnswerFacts facts = fx.facts({text("a", "1 m"), {"b", InputValue::number(1)}});
    ASSERT_EQ(facts.text_output, "verdict");
    kz::FigureRunner r = solved_runner(fx, 400);
    const std::vector<kz::SweepInput> planned = kz::plan_sweep_inputs(r, facts, collected(fx, facts));
    ASSERT_EQ(planned.size(), 2u);
    EXPECT_EQ(planned[0].name, "b");  // the verdict changes: a score above 1
    // y does not depend on b at all, so z is the only number worth drawing for it.
    EXPECT_EQ(refs_text(planned[0].tracked), "z");
    EXPECT_EQ(planned[0].shade, "verdict");
    EXPECT_EQ(planned[1].name, "a");
    // a moves z too, but weakly: 0.4 more in a adds 0.4 to z = 11, against 0.8 to y = 2. Only the
    // output that clearly moves is tracked.
    EXPECT_EQ(refs_text(planned[1].tracked), "y");

    // Equal scores keep the collected order.
    Fixture twin(outputs_of([](const Inputs& in) { return in_a(in) + in_b(in); }, [](const Inputs&) { return 0.0; }));
    // y is the plain sum and both inputs are 1, so they score the same. b is given first and must
    // stay first, which needs a sort that keeps the order of equals.
    const kz::AnswerFacts twin_facts = twin.facts({{"b", InputValue::number(1)}, text("a", "1")});
    kz::FigureRunner tr = solved_runner(twin, 400);
    EXPECT_EQ(names_text(kz::plan_sweep_inputs(tr, twin_facts, collected(twin, twin_facts))), "b a");

    // An input that moves nothing is dropped.
    Fixture still(outputs_of(in_a, in_a));
    const kz::AnswerFacts still_facts = still.facts({{"b", InputValue::number(1)}, text("a", "1")});
    kz::FigureRunner sr = solved_runner(still, 400);
    EXPECT_EQ(names_text(kz::plan_sweep_inputs(sr, still_facts, collected(still, still_facts))), "a");
}

// ---- The sweep figure -------------------------------------------------------------------

kz::SweepInput swept(const kz::AnswerFacts& facts, std::size_t index, std::vector<kz::ValueRef> tracked,
                     std::optional<std::string> shade = std::nullopt) {
    // Takes an input by its position in the collected list and sets tracked values and shade by
    // hand. This skips the planning, so no probe runs get into the logs that the sweep tests
    // compare.
    std::vector<kz::SweepInput> inputs = kz::collect_sweep_inputs(facts.inputs, facts.views);
    EXPECT_GT(inputs.size(), index);
    kz::SweepInput s = inputs[index];
    s.tracked = std::move(tracked);
    s.shade = std::move(shade);
    return s;
}

const std::vector<kz::ValueRef> kY = {kz::ValueRef::scalar("y")};

TEST(SweepFigure, RunsTheEndsFirstAndNeverTheUsersValue) {
    Fixture fx(linear);
    const kz::AnswerFacts facts = fx.facts({text("a", "2 m")});
    kz::FigureRunner r = solved_runner(fx, 400);
    const auto drawing = kz::sweep_figure(r, facts, swept(facts, 0, kY), 9);
    ASSERT_TRUE(drawing);
    // Nine values from 0.5 to 3.5 are 0.375 apart. They are run with the ends first and then by
    // halving, and the middle one, the user's 2, is skipped because its answer is in the facts.
    // The caption still counts nine solutions.
    EXPECT_EQ(values_text(fx.a_seen), "0.5 3.5 1.25 2.75 0.875 1.625 2.375 3.125");
    EXPECT_EQ(drawing->title, "Natural frequency as side length varies");
    EXPECT_EQ(drawing->description,
              "Natural frequency as a runs from 0.5 to 3.5 m, every other input as you entered it (9 solutions). "
              "Marked: your a = 2 m gives y = 4.");
    EXPECT_NE(drawing->body.find("Natural frequency (m)"), std::string::npos);  // the y title

    fx.a_seen.clear();
    kz::FigureRunner three = solved_runner(fx, 400);
    // Two values mean just the two ends. With the user's own point that makes three, which is
    // enough for a drawing.
    ASSERT_TRUE(kz::sweep_figure(three, facts, swept(facts, 0, kY), 2));
    EXPECT_EQ(values_text(fx.a_seen), "0.5 3.5");
}

TEST(SweepFigure, UnansweredValuesAndRefinement) {
    // No y below 0 and none at 4: the range starts at the first answered value.
    Fixture fx([](const Inputs& in) -> std::optional<std::vector<kz::OutputEntry>> {
        if (in_a(in) == 4) return std::nullopt;
        return linear(in);
    });
    const kz::AnswerFacts facts = fx.facts({text("a", "2")});
    // The wide range around 2 goes from -2 to 6 in steps of 1. At -2 and -1 there is no y, so the
    // drawn range starts at 0. That leaves seven values, of which only 4 has no answer, and this
    // is the 1 of 7 in the caption.
    kz::SweepInput wide = swept(facts, 0, kY);
    wide.range = kz::RangeClass::Wide;
    kz::FigureRunner r = solved_runner(fx, 400);
    auto drawing = kz::sweep_figure(r, facts, wide, 9);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->description,
              "Natural frequency as a runs from 0 to 6 m, every other input as you entered it (6 solutions). Values "
              "in this range where the inputs admit no answer (1 of 7) are left out. Marked: your a = 2 m gives y = "
              "4.");

    // Answers only near the user's value: a second pass between the answered neighbours.
    Fixture narrow([](const Inputs& in) -> std::optional<std::vector<kz::OutputEntry>> {
        // Of the nine values only 1.625, 2 and 2.375 are answered. Their refused neighbours are
        // 1.25 and 2.75, and the second pass looks between those two for the edges of the answered
        // range.
        if (std::fabs(in_a(in) - 2) > 0.4) return std::nullopt;
        return linear(in);
    });
    const kz::AnswerFacts narrow_facts = narrow.facts({text("a", "2")});
    kz::FigureRunner nr = solved_runner(narrow, 400);
    drawing = kz::sweep_figure(nr, narrow_facts, swept(narrow_facts, 0, kY), 9);
    ASSERT_TRUE(drawing);
    // Eight runs for the first pass without the user's value and 24 for the second. The new values
    // split 1.25 to 2.75 into 25 parts of 0.06, so the outermost answers are at 1.25 + 6 x 0.06 =
    // 1.61 and 1.25 + 19 x 0.06 = 2.39.
    EXPECT_EQ(narrow.calls, 8 + 24);
    for (std::size_t i = 8; i < narrow.a_seen.size(); ++i) {
        EXPECT_GT(narrow.a_seen[i], 1.25);
        EXPECT_LT(narrow.a_seen[i], 2.75);
    }
    EXPECT_NE(drawing->description.find("runs from 1.61 to 2.39 m,"), std::string::npos) << drawing->description;
}

TEST(SweepFigure, FlatValuesAndCategories) {
    // Gives "no" for a from 0 to below 2 and "yes" elsewhere, negative values included, when there
    // are two kinds. With five kinds, the wide sweep from -2 to 6 meets more distinct texts than
    // can be told apart by shading.
    const auto verdict_by = [](int kinds) {
        return [kinds](const Inputs& in) -> std::optional<std::string> {
            const int k = static_cast<int>(std::floor(in_a(in) * kinds / 4.0));
            return kinds == 2 ? (k == 0 ? "no" : "yes") : "v" + std::to_string(k);
        };
    };
    // A number that does not change is not worth a curve, so a flat y is drawn only if a verdict
    // with few categories can take its place, and the title then names the verdict. With too many
    // categories the shading is dropped, and a y that moves is drawn without it.
    struct Case {
        bool flat;
        int kinds;
        std::optional<std::string> drawing;  // the title
        bool shaded;
    } cases[] = {
        {true, 0, std::nullopt, false},
        {true, 2, "Stability verdict as side length varies", true},
        {true, 5, std::nullopt, false},
        {false, 5, "Natural frequency as side length varies", false},
    };
    for (const Case& c : cases) {
        const bool flat = c.flat;
        Fixture fx(
            outputs_of([flat](const Inputs& in) { return flat ? 1.0 : in_a(in); }, in_a,
                       c.kinds ? verdict_by(c.kinds) : std::function<std::optional<std::string>(const Inputs&)>()));
        const kz::AnswerFacts facts = fx.facts({text("a", "2")});
        kz::SweepInput input = swept(facts, 0, kY, c.kinds ? std::optional<std::string>("verdict") : std::nullopt);
        input.range = kz::RangeClass::Wide;  // -2 .. 6
        kz::FigureRunner r = solved_runner(fx, 400);
        const auto drawing = kz::sweep_figure(r, facts, input, 9);
        ASSERT_EQ(drawing.has_value(), c.drawing.has_value()) << c.kinds;
        if (!drawing) continue;
        EXPECT_EQ(drawing->title, *c.drawing);
        EXPECT_EQ(drawing->description.find("Shaded by") != std::string::npos, c.shaded) << drawing->description;
        if (c.shaded) {
            // The categories are listed in the order met from the low end: -2 gives yes and 0
            // gives no. Since no number is drawn, the caption marks no value of the user's.
            EXPECT_EQ(drawing->description,
                      "Stability verdict as a runs from -2 to 6 m, every other input as you entered it (9 solutions). "
                      "Shaded by stability verdict: yes, no.");
            EXPECT_EQ(drawing->body.find("kzp-c\""), std::string::npos);  // no line
        }
    }
}

TEST(SweepFigure, TooSlowValuesAndAMissingOwnValue) {
    Fixture fx(linear);
    // Runs at 0.5 and 1.25 charge more than the cap of a run (45000 units).
    fx.work = [](const Inputs& in) { return in_a(in) == 0.5 || in_a(in) == 1.25 ? 100000u : 0u; };
    const kz::AnswerFacts facts = fx.facts({text("a", "2")});
    // No budget and no clock mean 120 runs and an allowance of 2000 x 120 x 3 / 2 = 360000 units.
    // A single run may use an eighth of it, 45000, as that is more than one and a half times the
    // cost.
    kz::FigureRunner r = kz::make_figure_runner(fx.model, "fig_fx", std::nullopt, std::nullopt, std::nullopt,
                                                std::optional<std::uint64_t>(2000), false);
    const auto drawing = kz::sweep_figure(r, facts, swept(facts, 0, kY), 9);
    ASSERT_TRUE(drawing);
    // Both slow values were cut off, yet the caption mentions one. The value 0.5 lies at the edge
    // and the drawn range simply starts after it, at 0.875, while 1.25 leaves a gap inside the
    // range.
    EXPECT_EQ(r.cut_off_runs, 2u);
    EXPECT_EQ(drawing->description,
              "Natural frequency as a runs from 0.875 to 3.5 m, every other input as you entered it (7 solutions). 1 "
              "value that would take too long to compute here is left out. Marked: your a = 2 m gives y = 4.");

    // The solved run lacks the tracked number: no marker.
    Fixture gap([](const Inputs& in) -> std::optional<std::vector<kz::OutputEntry>> {
        if (in_a(in) == 2) return std::vector<kz::OutputEntry>{{"z", number(1)}};
        return linear(in);
    });
    kz::AnswerFacts gap_facts = gap.facts({text("a", "2")});
    // The solved run gave no y row, so one with a null value is added. It supplies the unit and
    // the long meaning for the axis title without supplying a number that could be marked.
    gap_facts.outputs.push_back(kz::OutputRecord{"y", "m", std::string(40, 'w'), Value::null()});
    kz::FigureRunner gr = solved_runner(gap, 400);
    const auto unmarked = kz::sweep_figure(gr, gap_facts, swept(gap_facts, 0, kY), 9);
    ASSERT_TRUE(unmarked);
    EXPECT_EQ(unmarked->description.find("Marked"), std::string::npos);
    // A long meaning is cut to the room beside the plot, its unit kept.
    EXPECT_NE(unmarked->body.find(">W" + std::string(18, 'w') + "... (m)<"), std::string::npos) << unmarked->body;
}

TEST(SweepFigure, OutwardSteps) {
    Fixture fx(outputs_of(in_n, in_n));
    const kz::AnswerFacts facts = fx.facts({text("a", "1"), {"n", InputValue::integer(2)}});
    // Index 1 is n, because a is collected first. Its value 2 and the lower bound 0 leave only two
    // values below it.
    kz::SweepInput input = swept(facts, 1, kY);
    input.range = kz::RangeClass::Outward;
    input.min = 0.0;
    kz::FigureRunner r = solved_runner(fx, 400);
    ASSERT_TRUE(kz::sweep_figure(r, facts, input, 24));
    std::string tried;
    for (const Inputs& in : fx.seen) tried += (tried.empty() ? "" : " ") + kz::number_text(4, in_n(in));
    // The values go outward in pairs, 1 and 3, then 0 and 4. After the bound at 0 the lower side
    // has nothing left, and the steps go on upward alone.
    EXPECT_EQ(tried, "1 3 0 4 5 6 7 8 9 10 11 12 13 14 15");
}

// ---- The grid over two inputs ------------------------------------------------------

struct GridCase {
    // A case without a description start expects no drawing. The calls are exact, so a case with 0
    // also shows that a grid is given up before any run is spent on it.
    std::uint64_t budget;
    int calls;
    std::optional<std::string> description_start;
};

TEST(GridFigure, SizeFollowsTheRemainingRuns) {
    // The grid is taken at the largest size that the runs left can fill: 121 for 11 x 11,
    // otherwise 25 for 5 x 5. With 24 runs even the small one would have holes, so none is
    // started.
    const GridCase cases[] = {
        {400, 121, "Stability verdict for 121 11 x 11 combinations of a and b around your inputs"},
        {30, 25, "Stability verdict for 25 5 x 5 combinations of a and b around your inputs"},
        {24, 0, std::nullopt},
    };
    for (const GridCase& c : cases) {
        Fixture fx(outputs_of(in_a, in_b, [](const Inputs& in) -> std::optional<std::string> {
            return in_a(in) + in_b(in) > 3 ? "unstable" : "stable";
        }));
        const kz::AnswerFacts facts = fx.facts({text("a", "2"), {"b", InputValue::number(1.5)}});
        // The category to map is carried by the first input's shade. The second input supplies
        // only its axis.
        const kz::SweepInput a = swept(facts, 0, kY, std::string("verdict"));
        const kz::SweepInput b = swept(facts, 1, kY);
        kz::FigureRunner r = solved_runner(fx, c.budget);
        const auto drawing = kz::grid_figure(r, facts, a, b);
        EXPECT_EQ(fx.calls, c.calls) << c.budget;  // every combination, the user's own included
        ASSERT_EQ(drawing.has_value(), c.description_start.has_value()) << c.budget;
        if (!drawing) continue;
        EXPECT_EQ(drawing->title, "Stability verdict over a and b");
        // rfind with position 0 can match only at the very start, so this tests for a beginning
        // and not for the text anywhere.
        EXPECT_EQ(drawing->description.rfind(*c.description_start, 0), 0u) << drawing->description;
        // a + b is 2 + 1.5 = 3.5, above the limit of 3, so the user's own point must be named
        // unstable.
        EXPECT_NE(drawing->description.find("the ring marks your inputs, which give unstable. Blank cells admit no "
                                            "answer."),
                  std::string::npos);
    }
}

TEST(GridFigure, CategoriesAndCells) {
    // One category is not worth a map and five are too many. With two categories the number of
    // answered cells decides: 7 are too few and 8 are enough. A calls value of 0 stands for fewer
    // than 121 here, not for no runs at all, as the check below shows.
    struct Case {
        int categories;  // distinct verdicts along a
        int answered;    // runs that answer (0: all)
        bool drawn;
        int calls;
    } cases[] = {
        {1, 0, false, 121},
        {5, 0, false, 0},  // the fifth category ends the grid early
        {2, 7, false, 121},
        {2, 8, true, 121},
    };
    for (const Case& c : cases) {
        int answered = 0;
        const int kinds = c.categories;
        const int limit = c.answered;
        Fixture fx([&answered, kinds, limit](const Inputs& in) -> std::optional<std::vector<kz::OutputEntry>> {
            // The counter is only touched when a limit is set. From the run after the limit on,
            // the inputs are refused, so exactly that many cells get an answer.
            if (limit && ++answered > limit) return std::nullopt;
            // Splits a into equal bands up to 3.6. The remainder folds larger values back onto the
            // first names, so there are never more names than the case asks for.
            const int k = static_cast<int>(std::floor(in_a(in) * kinds / 3.6)) % kinds;
            return std::vector<kz::OutputEntry>{{"y", number(in_a(in))},
                                                {"verdict", Value::string("v" + std::to_string(k))}};
        });
        const kz::AnswerFacts facts = fx.facts({text("a", "2"), {"b", InputValue::number(1.5)}});
        // Making the facts took one answered run. Without this reset, the grid would get one cell
        // fewer than the case says.
        answered = 0;
        const kz::SweepInput a = swept(facts, 0, kY, std::string("verdict"));
        const kz::SweepInput b = swept(facts, 1, kY);
        kz::FigureRunner r = solved_runner(fx, 400);
        const auto drawing = kz::grid_figure(r, facts, a, b);
        EXPECT_EQ(drawing.has_value(), c.drawn) << c.categories << " " << c.answered;
        if (c.calls) {
            EXPECT_EQ(fx.calls, c.calls);
        } else {
            EXPECT_LT(fx.calls, 121);
        }
        if (drawing) {
            EXPECT_EQ(drawing->description.rfind("Stability verdict for 8 11 x 11", 0), 0u) << drawing->description;
        }
    }
    // Without a category output there are no cells to draw.
    Fixture fx(linear);
    const kz::AnswerFacts facts = fx.facts({text("a", "2"), {"b", InputValue::number(1.5)}});
    kz::FigureRunner r = solved_runner(fx, 400);
    // Neither input has a shade here, so there is no category to fill the cells with.
    EXPECT_FALSE(kz::grid_figure(r, facts, swept(facts, 0, kY), swept(facts, 1, kY)));
}

// ---- The chooser ----------------------------------------------------------------------

kz::Figure native_figure(const std::string& word, const std::string& svg_extra = "") {
    // Slug, kind, title and caption all come from one word, so the order of the chosen figures can
    // be read from their slugs. The extra text goes into the drawing to plant a broken or harmless
    // number.
    return kz::Figure{"fig-fx-" + word, word, word, "<svg>" + svg_extra + "</svg>", word};
}

// Runs the chooser either from a solved run made here or from nothing, in which case it has to
// solve the request itself. The clock stays off, so the same inputs give the same runs.
std::vector<kz::Figure> choose(Fixture& fx, const std::vector<GivenPair>& inputs, std::optional<std::uint64_t> budget,
                               bool cached, kz::ChooserRecord* record = nullptr) {
    std::optional<kz::CachedRun> run;
    if (cached) run = kz::CachedRun{"", fx.run(inputs), 2000};
    // The logs are cleared after the cached run has been made, so they hold only the chooser's own
    // runs and those of the model's figures.
    fx.calls = 0;
    fx.a_seen.clear();
    fx.seen.clear();
    return kz::choose_figures(fx.model, "fig_fx", inputs, std::nullopt, budget, std::nullopt, std::move(run), false,
                              record);
}

std::string slugs_text(const std::vector<kz::Figure>& figures) {
    std::string out;
    for (const kz::Figure& f : figures) out += (out.empty() ? "" : " ") + f.slug + ":" + f.kind;
    return out;
}

TEST(FigureChooser, KeepsFourNativeFiguresWithoutBrokenNumbers) {
    Fixture fx(linear);
    fx.model.native_figures = [](kz::FigureContext& context) {
        EXPECT_EQ(context.evaluations, 0u);
        EXPECT_EQ(context.budget, 400u);
        EXPECT_NE(context.run, nullptr);
        // Three extra solves by the model's figures. They are recorded apart from the chooser's
        // own runs, and the record below has to add up to the calls of the fixture.
        for (int i = 0; i < 3; ++i) kz::solve_with_overrides(context, {});
        // Two, seven and eight hold NaN or an infinite attribute and are dropped. Four contains
        // "inf" as shown text and not as an attribute value, so it stays. That leaves one, three,
        // four, five and six, and as four are kept, six is dropped too.
        return std::vector<kz::Figure>{native_figure("one"),
                                       native_figure("two", "<path d=\"MNaN,1\"/>"),
                                       native_figure("three"),
                                       native_figure("four", "<text>inf</text>"),
                                       native_figure("five"),
                                       native_figure("six"),
                                       native_figure("seven", "<rect width=\"inf\"/>"),
                                       native_figure("eight", "<rect x=\"-inf\"/>")};
    };
    kz::ChooserRecord record;
    const std::vector<kz::Figure> figures =
        choose(fx, {text("a", "2 m"), {"b", InputValue::number(1)}}, 400u, true, &record);
    EXPECT_EQ(slugs_text(figures),
              "fig-fx-one:one fig-fx-three:three fig-fx-four:four fig-fx-five:five fig-fx-live-1:curve "
              "fig-fx-live-2:curve");
    EXPECT_EQ(record.native_evaluations, 3u);
    EXPECT_EQ(record.own_runs, static_cast<std::uint64_t>(fx.calls - 3));
    EXPECT_EQ(record.cut_off_runs, 0u);
    for (const kz::Figure& f : figures) {
        // Only the chooser's own figures are full drawings with a caption of their own. The
        // model's figures here are stubs that would fail these checks.
        if (f.slug.find("live") == std::string::npos) continue;
        EXPECT_EQ(kz::test_svg::figure_problems(f.svg), "") << f.slug;
        EXPECT_NE(f.caption.find(" Your inputs: a = 2 m, b = 1.0."), std::string::npos) << f.caption;
    }
    // Broken figures are recognised as the kit writes them.
    for (const auto& broken : {native_figure("x", "<path d=\"MNaN,1\"/>"), native_figure("x", "<rect width=\"inf\"/>"),
                               native_figure("x", "<rect x=\"-inf\"/>")})
        EXPECT_TRUE(broken.svg.find("NaN") != std::string::npos || broken.svg.find("inf\"") != std::string::npos);
}

TEST(FigureChooser, SweepsTheStrongestInputsFirst) {
    // y moves with a, z more strongly with b.
    Fixture fx(outputs_of([](const Inputs& in) { return 2 * in_a(in); },
                          [](const Inputs& in) { return in_a(in) + std::exp(5 * in_b(in)); }));
    const std::vector<kz::Figure> figures = choose(fx, {text("a", "2 m"), {"b", InputValue::number(1)}}, 400u, true);
    // At b = 1 the term e^(5b) is about 148, and a small change in b multiplies it, so z with b
    // outranks y with a. Each of the two inputs gets one curve.
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].title, "Ratio as second factor varies");
    EXPECT_EQ(figures[1].title, "Natural frequency as side length varies");
    EXPECT_NE(figures[0].svg.find("id=\"kzr-fig-fx-1-t\""), std::string::npos);
    EXPECT_EQ(kz::test_svg::figure_problems(figures[1].svg), "");
    EXPECT_NE(std::find(fx.a_seen.begin(), fx.a_seen.end(), 2.0), fx.a_seen.end());  // b's sweep keeps a = 2

    // A vector entry is a sensitivity.
    const Value v = json_of("[1,2]");
    // The outputs read only a and b, so the entries of v move nothing and are dropped. One curve
    // is left.
    const std::vector<kz::Figure> entries = choose(fx, {text("a", "2 m"), {"v", InputValue::json(v)}}, 400u, true);
    EXPECT_EQ(slugs_text(entries), "fig-fx-live-1:curve");
}

TEST(FigureChooser, MapsACategoryOverTwoInputs) {
    Fixture fx(outputs_of(in_a, in_b, [](const Inputs& in) -> std::optional<std::string> {
        return in_a(in) + in_b(in) > 3 ? "unstable" : "stable";
    }));
    // The point has a + b = 3.5 and the verdict turns at 3, close enough for both inputs to reach
    // it within their ranges. The map over both is placed between their two curves.
    const std::vector<kz::Figure> figures = choose(fx, {text("a", "2"), {"b", InputValue::number(1.5)}}, 400u, true);
    ASSERT_EQ(slugs_text(figures), "fig-fx-live-1:curve fig-fx-live-2:decision fig-fx-live-3:curve");
    EXPECT_EQ(figures[1].title, "Stability verdict over a and b");
    for (const kz::Figure& f : figures) EXPECT_EQ(kz::test_svg::figure_problems(f.svg), "") << f.slug;
    // Probes, sweeps and the map share one budget. The map alone takes up to 121 runs, so it must
    // not come on top of the 400.
    EXPECT_LE(fx.calls, 400);
}

TEST(FigureChooser, FirstRunAndSpentBudgets) {
    Fixture fx(linear);
    // Not cached: the capability is run first, with the user's inputs.
    const std::vector<kz::Figure> figures = choose(fx, {text("a", "2 m")}, 400u, false);
    ASSERT_EQ(figures.size(), 1u);
    ASSERT_FALSE(fx.a_seen.empty());
    EXPECT_EQ(fx.a_seen[0], 2.0);
    // The first run appears once: the sweep takes over its answer and does not solve the user's
    // own value a second time.
    EXPECT_EQ(std::count(fx.a_seen.begin(), fx.a_seen.end(), 2.0), 1);

    // A handed-in run that is not solved is run again.
    kz::CachedRun refused{"", kz::refusal_answer("INVALID_INPUT", "no"), 10};
    fx.a_seen.clear();
    EXPECT_EQ(
        kz::choose_figures(fx.model, "fig_fx", {text("a", "2 m")}, std::nullopt, 400u, std::nullopt, refused, false)
            .size(),
        1u);
    EXPECT_EQ(fx.a_seen[0], 2.0);

    // One run allowed: the first run spends it, so nothing varies an input
    // and the answer's value alone is drawn.
    EXPECT_EQ(slugs_text(choose(fx, {text("a", "2 m")}, 1u, false)), "fig-fx-live-1:bars");
    // The first run is the only one. Drawing bars from its answer needs no further call.
    EXPECT_EQ(fx.calls, 1);
    // A first run without an answer gives no figures.
    EXPECT_TRUE(choose(fx, {text("a", "x m")}, 400u, false).empty());

    // An answer without output rows gives nothing, native figures included.
    Fixture empty([](const Inputs&) { return std::vector<kz::OutputEntry>{}; });
    // An empty list counts as solved, unlike a returned nothing, so this reaches the chooser as an
    // answer with no rows. The model offers a valid figure here, which shows that it is not used
    // in that case.
    empty.model.native_figures = [](kz::FigureContext&) { return std::vector<kz::Figure>{native_figure("one")}; };
    EXPECT_TRUE(choose(empty, {text("a", "2 m")}, 400u, true).empty());
}

TEST(FigureChooser, CutOffRunsAreRecorded) {
    Fixture fx(linear);
    // Values within 0.2 of 3 cost a million units, far over the 45000 that a run may use, while
    // the others are free. They lie inside the sweep of a = 2, which goes from 0.5 to 3.5, so the
    // figure is drawn with a gap.
    fx.work = [](const Inputs& in) { return std::fabs(in_a(in) - 3) < 0.2 ? 1000000u : 0u; };
    kz::ChooserRecord record;
    const std::vector<kz::Figure> figures = choose(fx, {text("a", "2 m")}, std::nullopt, true, &record);
    ASSERT_FALSE(figures.empty());
    EXPECT_GT(record.cut_off_runs, 0u);
    // Runs that were cut off count as well, and together they stay within the 120 allowed without
    // a budget and without the clock.
    EXPECT_LE(record.own_runs, 120u);
    EXPECT_NE(figures[0].caption.find("that would take too long to compute here"), std::string::npos)
        << figures[0].caption;
}

}  // namespace

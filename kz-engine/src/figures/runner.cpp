// The chooser's re-runs of a capability under three budgets at once: a count
// of runs, an allowance of work units scaled from the cost of one run, and
// 250 ms of wall-clock time from the runner's start.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kz/figures/chooser.h"
#include "kz/py.h"

namespace kz {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kClockLimitUs = 250000;

// The test subtracts from the maximum instead of adding first, because an unsigned sum would wrap
// round to a small number and make a spent budget look unused.
std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) { return a > kMaxU64 - b ? kMaxU64 : a + b; }

std::uint64_t mul_saturating(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kMaxU64 / a) return kMaxU64;
    return a * b;
}

// A float as a count: negative or not-a-number gives 0, values beyond the
// range the largest count (a plain cast would be undefined for those).
std::uint64_t count_from_double(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 18446744073709551616.0) return kMaxU64;
    return static_cast<std::uint64_t>(x);
}

}  // namespace

// Sets up the budgets without running anything. A given solved_work fixes the cost of one run at
// once, with a floor of 2000; without it the first run measures the cost. The run count defaults
// to 400 with the clock and 120 without, and is held within 1 to 400, so a budget of 0 still
// permits one run. The runner keeps a pointer to the model, which must outlive it.
FigureRunner make_figure_runner(const Model& model, std::string_view key, const std::optional<std::string>& target,
                                std::optional<std::uint64_t> budget, std::optional<double> ms,
                                std::optional<std::uint64_t> solved_work, bool clock) {
    FigureRunner r;
    if (ms) {
        r.timed = true;
        r.ms = *ms;
    }
    if (solved_work) r.cost = std::max<std::uint64_t>(*solved_work, 2000);
    r.start = std::chrono::steady_clock::now();
    r.model = &model;
    r.key = std::string(key);
    r.target = target;
    const std::uint64_t requested = budget ? *budget : (clock ? 400 : 120);
    r.runs_limit = std::clamp<std::uint64_t>(requested, 1, 400);
    r.clock = clock;
    return r;
}

std::uint64_t count_limit(const FigureRunner& runner) {
    // A timed runner whose run costs 20000 units or more gets the full 400 runs whatever
    // runs_limit says; its work allowance is then the tighter bound.
    if (runner.timed && runner.cost && *runner.cost >= 20000) return 400;
    return runner.runs_limit;
}

std::optional<std::uint64_t> work_allowance(const FigureRunner& runner) {
    // Without a cost there is nothing to scale, so no allowance applies until the first run has
    // set one. Later code dereferences the result only after checking cost.
    if (!runner.cost) return std::nullopt;
    const std::uint64_t w = *runner.cost;
    if (runner.timed) {
        // As many runs as fit into 450 ms, at most 400 runs' worth.
        const double runs = std::min(450.0 / runner.ms, 400.0);
        return count_from_double(static_cast<double>(w) * runs);
    }
    // One and a half times the cost of all permitted runs: a cost of 2000 and 120 runs give 240000
    // * 3 / 2 = 360000 units.
    return mul_saturating(mul_saturating(w, runner.runs_limit), 3) / 2;
}

std::optional<std::uint64_t> elapsed_us(const FigureRunner& runner) {
    const auto now = std::chrono::steady_clock::now();
    if (now < runner.start) return std::nullopt;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - runner.start).count();
    return static_cast<std::uint64_t>(ns) / 1000;
}

// Checks the three budgets without spending from them. A run is admitted while some allowance is
// left, even less than one run's cost; run_for_figure then caps that run at what is left.
bool run_admitted(const FigureRunner& runner) {
    if (runner.runs_started >= count_limit(runner)) return false;
    if (const std::optional<std::uint64_t> allowance = work_allowance(runner);
        allowance && *allowance <= runner.work_used)
        return false;
    if (runner.clock) {
        const std::optional<std::uint64_t> e = elapsed_us(runner);
        if (e && *e >= kClockLimitUs) return false;
    }
    return true;
}

// An empty result has several causes: no model, a spent budget, a cut-off run or an outcome other
// than SOLVED. The stopped flag is set for the cut-off alone, which is how the sweep tells a slow
// value from an unanswered one.
std::optional<Answer> run_for_figure(FigureRunner& runner, const std::vector<GivenPair>& inputs) {
    runner.stopped = false;
    if (!runner.model || !run_admitted(runner)) return std::nullopt;
    runner.runs_started = add_saturating(runner.runs_started, 1);
    const std::uint64_t c0 = WorkBudget::used();
    Answer answer;
    if (!runner.cost) {
        // The first run, when no solved run was handed in: never cut off; its
        // work sets the cost of every later run.
        answer = run_capability(*runner.model, runner.key, inputs, runner.target);
        const std::uint64_t d = WorkBudget::used() - c0;
        runner.cost = std::max<std::uint64_t>(d, 2000);
        runner.work_used = *runner.cost;
    } else {
        const std::uint64_t w = *runner.cost;
        const std::uint64_t allowance = *work_allowance(runner);
        const std::uint64_t left = allowance > runner.work_used ? allowance - runner.work_used : 0;
        // A run may use one and a half times the usual cost or an eighth of the allowance,
        // whichever is more, but no more than is left. At cost 2000 and allowance 360000 the cap
        // is 45000, so one slow value cannot use up the whole budget.
        std::uint64_t cap = std::max(add_saturating(w, w / 2), allowance / 8);
        cap = std::min(cap, left);
        if (cap == 0) cap = 1;
        WorkBudget::set_limit(add_saturating(c0, cap));
        answer = run_capability(*runner.model, runner.key, inputs, runner.target);
        WorkBudget::clear_limit();
        const std::uint64_t d = WorkBudget::used() - c0;
        runner.work_used = add_saturating(runner.work_used, d);
        // Totals for the average in remaining_runs count capped runs alone; the first, uncapped
        // run is in work_used but not here.
        runner.total_work = add_saturating(runner.total_work, d);
        runner.budgeted_runs = add_saturating(runner.budgeted_runs, 1);
        runner.stopped = WorkBudget::take_exceeded();
        if (runner.stopped) {
            runner.cut_off_runs = add_saturating(runner.cut_off_runs, 1);
            return std::nullopt;
        }
    }
    if (answer.outcome != "SOLVED") return std::nullopt;
    return answer;
}

std::uint64_t remaining_runs(const FigureRunner& runner) {
    const std::uint64_t limit = count_limit(runner);
    std::uint64_t n = limit > runner.runs_started ? limit - runner.runs_started : 0;
    if (runner.cost) {
        std::uint64_t per_run = *runner.cost;
        // Once capped runs exist, their average replaces the first cost estimate, with 1 as the
        // least divisor. Cut-off runs count in it, so slow values lower the forecast.
        if (runner.budgeted_runs > 0) per_run = std::max<std::uint64_t>(runner.total_work / runner.budgeted_runs, 1);
        const std::uint64_t allowance = *work_allowance(runner);
        const std::uint64_t left = allowance > runner.work_used ? allowance - runner.work_used : 0;
        n = std::min(n, left / per_run);
    }
    if (runner.clock) {
        const std::uint64_t e = elapsed_us(runner).value_or(0);
        if (e >= kClockLimitUs) return 0;
        if (runner.runs_started > 0) {
            // The time per run so far predicts how many more fit: 10 runs in 50000 microseconds
            // make 5000 each, so the remaining 200000 hold 40.
            const std::uint64_t per_run = std::max<std::uint64_t>(e / runner.runs_started, 1);
            n = std::min(n, (kClockLimitUs - e) / per_run);
        }
    }
    return n;
}

}  // namespace kz

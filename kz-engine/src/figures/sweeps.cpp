// Sweeps of one input: the range around the user's value and its sample
// values, the order in which they are run, the probing that finds which
// inputs move the answer, and the sweep figure itself.
#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

// Callers pass a doubled value to test for halves: 2.5 becomes 5 and passes, 2.3 becomes 4.6 and
// fails.
bool is_whole(double x) { return std::isfinite(x) && x == std::floor(x); }

// The tolerance within which a sample value is the user's own value.
double own_value_tolerance(double x) { return std::max(std::fabs(x), 1e-300) * 1e-12; }

}  // namespace

// ---- Ranges, values and labels ----

std::pair<double, double> sweep_range(const SweepInput& input) {
    // The order of the cases matters: a step found by probing overrides the range class, and the
    // class overrides the rules for whole and real inputs. The input's own limits are applied
    // after all of them.
    const double x = input.x;
    double lo = 0.0;
    double hi = 0.0;
    if (input.step) {
        lo = x - 8 * *input.step;
        hi = x + 8 * *input.step;
    } else if (input.range == RangeClass::Logarithmic && x > 0) {
        lo = x / 10;
        hi = 10 * x;
    } else if (input.range == RangeClass::Wide) {
        const double d = x == 0 ? 3.0 : 2 * std::fabs(x);
        lo = x - d;
        hi = x + d;
    } else if (input.integer && x >= 10) {
        lo = x - 20;
        hi = x + 20;
    } else if (input.integer) {
        // Three quarters of the value, at least 4, each way, without crossing from a non-negative
        // value below 0: 5 gives 1 to 9, 2 gives 0 to 6, and -6 gives -11 to -1.
        const double d = std::max(std::ceil(0.75 * std::fabs(x)), 4.0);
        hi = x + d;
        lo = x < 0 ? x - d : std::max(x - d, 0.0);
    } else if (x != 0) {
        // Taking the smaller and larger product keeps lo below hi for negative values too: -4
        // gives the products -1 and -7, hence -7 to -1.
        lo = std::min(0.25 * x, 1.75 * x);
        hi = std::max(0.25 * x, 1.75 * x);
    } else {
        lo = -1.0;
        hi = 1.0;
    }
    if (input.min && !std::isnan(*input.min)) lo = std::max(lo, *input.min);
    if (input.max && !std::isnan(*input.max)) hi = std::min(hi, *input.max);
    if (!(lo < hi)) hi = lo + (input.integer ? 4.0 : 1.0);
    return {lo, hi};
}

std::vector<double> sweep_values(const SweepInput& input, std::size_t n) {
    // The count n is a target, not a promise: limits can remove values, whole inputs are spaced by
    // whole steps, and the user's own value is added when the grid misses it. With n of 0 a real
    // input without a step yields that value alone.
    std::vector<double> values;
    if (input.explicit_values) {
        for (double v : *input.explicit_values) {
            if (values.size() >= 64) break;
            if (std::isfinite(v)) values.push_back(v);
        }
    } else {
        const auto [lo, hi] = sweep_range(input);
        if (input.step) {
            const double s = *input.step;
            // Steps go out evenly on both sides, n / 2 each way but at most 8, which is the reach
            // of sweep_range. With n = 9 that is 4 each way and 9 values before the limits are
            // applied.
            const auto h = static_cast<long>(std::clamp<std::size_t>(n / 2, 1, 8));
            for (long k = -h; k <= h; ++k) {
                const double v = input.x + static_cast<double>(k) * s;
                if (lo <= v && v <= hi) values.push_back(v);
            }
        } else if (input.integer) {
            // Here c counts the whole numbers in the range, and the spacing is rounded up so that
            // about n of them remain. From 0 to 40 with n = 9, c is 41 and the spacing 5, giving
            // 0, 5, and so on to 40.
            const double c = std::floor(hi - lo) + 1;
            const double s = std::max(std::ceil(c / static_cast<double>(std::max<std::size_t>(n, 1))), 1.0);
            for (double i = 0; i * s < c && values.size() < 4096; i += 1) values.push_back(lo + i * s);
        } else if (n == 1) {
            // A single value is taken apart because the spacing formulas below divide by n - 1.
            values.push_back(lo);
        } else if (input.range == RangeClass::Logarithmic && lo > 0) {
            // Equal ratios instead of equal distances: from 1 to 100 with n = 3 the values are 1,
            // 10 and 100. A limit that brings lo to 0 or below rules out the ratio, and the even
            // spacing below takes over.
            for (std::size_t i = 0; i < n; ++i)
                values.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / static_cast<double>(n - 1)));
        } else {
            for (std::size_t i = 0; i < n; ++i)
                values.push_back(lo + static_cast<double>(i) * (hi - lo) / static_cast<double>(n - 1));
        }
    }
    const double tol = own_value_tolerance(input.x);
    const bool has_own =
        std::any_of(values.begin(), values.end(), [&](double v) { return std::fabs(v - input.x) <= tol; });
    // The generated values already ascend, so sorting is needed only after an insertion. The
    // explicit values of cheap_plan leave out the user's own value, so they pass through this sort
    // as well.
    if (!has_own) {
        values.push_back(input.x);
        std::sort(values.begin(), values.end());
    }
    return values;
}

// Visits the ends, then midpoints of ever smaller intervals, breadth first: for n = 5 the order is
// 0, 4, 2, 1, 3. Any prefix of it covers the range roughly evenly, which is what a sweep needs
// when its runs may stop early.
std::vector<std::size_t> bisection_order(std::size_t n) {
    std::vector<std::size_t> order;
    // Returning here keeps n - 1 below from wrapping round for an empty list.
    if (n == 0) return order;
    order.push_back(0);
    if (n > 1) order.push_back(n - 1);
    std::deque<std::pair<std::size_t, std::size_t>> queue{{0, n - 1}};
    while (!queue.empty()) {
        const auto [a, b] = queue.front();
        queue.pop_front();
        const std::size_t m = (a + b) / 2;
        // The midpoint of two neighbours rounds down to the lower one, so nothing lies between
        // them; skipping the interval is what ends the loop.
        if (m == a || m == b) continue;
        order.push_back(m);
        queue.emplace_back(a, m);
        queue.emplace_back(m, b);
    }
    return order;
}

// Picks m values by evenly spread index and keeps both the first and the last: of 9 values with m
// = 3, those at 0, 4 and 8. An m below 2 returns the list unchanged, since the index formula
// divides by m - 1.
std::vector<double> thin_values(const std::vector<double>& values, std::size_t m) {
    if (values.size() <= m || m < 2) return values;
    std::vector<double> out;
    out.reserve(m);
    for (std::size_t i = 0; i < m; ++i) out.push_back(values[i * (values.size() - 1) / (m - 1)]);
    return out;
}

std::string sweep_input_label(const SweepInput& input) {
    if (input.text_number) return "the number in " + input.name;
    if (input.kind == SweepKind::Whole) return input.name;
    if (input.matrix) {
        // Entries are stored row by row and shown counted from 1: entry 5 with 3 columns is row 2,
        // column 3. The floor of 1 avoids dividing by zero when no column count is set.
        const std::size_t c = std::max<std::size_t>(input.columns, 1);
        return input.name + "[" + std::to_string(input.entry / c + 1) + "," + std::to_string(input.entry % c + 1) + "]";
    }
    return input.name + "[" + std::to_string(input.entry + 1) + "]";
}

std::string sweep_axis_title(const SweepInput& input) {
    // The label is cut before the unit is appended, so a long label cannot push the unit out.
    std::string title = truncate_text(capitalize_first(input.label), 52);
    if (!input.unit.empty() && input.unit != "1") title += " (" + input.unit + ")";
    return title;
}

// ---- Categories and meanings ----

std::optional<std::string> output_category(const std::vector<OutputRecord>& records,
                                           const std::optional<std::string>& name) {
    // No name given, no such output and a value without a short text all give the same empty
    // result, so callers cannot tell these apart.
    if (!name) return std::nullopt;
    for (const OutputRecord& r : records)
        if (r.name == *name) return short_value_text(r.value);
    return std::nullopt;
}

std::string output_meaning(const std::vector<OutputRecord>& records, std::string_view name) {
    for (const OutputRecord& r : records)
        if (r.name == name) return r.meaning.empty() ? r.name : r.meaning;
    return std::string(name);
}

// ---- Sweep planning ----

namespace {

// The planning's thresholds, counted in the runs the figure runner has left,
// in probe runs and in watched values.
// Inputs planned: one per this many runs left (at least one).
constexpr std::uint64_t kRunsPerPlannedInput = 10;
// Below this many runs the first input is planned alone, without probing.
constexpr std::uint64_t kProbingRuns = 10;
// The cheap path's explicit values: halving fractions of a whole input of
// at least kHalvingMinimum with at most kHalvingRuns runs left, else two
// values around a real input with fewer than kTwoValueRuns runs left.
constexpr double kHalvingMinimum = 16;
constexpr std::uint64_t kHalvingRuns = 2;
constexpr double kHalvingFractions[] = {0.5, 0.25, 0.75, 0.125, 0.375, 0.0625, 0.875, 0.03125};
constexpr std::uint64_t kTwoValueRuns = 6;
constexpr double kTwoValueLow = 0.7;
constexpr double kTwoValueHigh = 1.3;
// Watched values: the first numbers and texts of the answer.
constexpr std::size_t kWatchedNumbers = 12;
constexpr std::size_t kWatchedTexts = 4;
// An input is dropped when at most this many runs are left at its turn.
constexpr std::uint64_t kInputRuns = 2;
// Probing stops below this many runs, and after kProbesPerInput probes of
// one input (outward bands excepted); an outward band makes at most
// kOutwardProbes runs.
constexpr std::uint64_t kProbeRuns = 3;
constexpr std::size_t kProbesPerInput = 14;
constexpr std::size_t kOutwardProbes = 8;
// A relative change above this moves a value; a changed text adds
// kTextChangeScore to a band's score.
constexpr double kMoved = 1e-9;
constexpr double kTextChangeScore = 1.0;

// A number followed during probing, with its value in the user's own answer. When solved is empty
// there is nothing to compare with, and band_moves passes over it.
struct WatchedNumber {
    ValueRef ref;
    std::optional<double> solved;
};

struct WatchedText {
    std::string name;
    std::optional<std::string> solved;
};

// One group of test values and what the sweep should use if they move the answer: the range class
// and, for grid-like inputs, the step. Values are run in the order listed.
struct ProbeBand {
    std::optional<double> step;
    std::vector<double> values;
    RangeClass range = RangeClass::Plain;
};

// The readings of one answered probe run. Both lists run parallel to the watched numbers and
// texts, so entry j here belongs to watched entry j.
struct Sample {
    std::vector<std::optional<double>> numbers;
    std::vector<std::optional<std::string>> texts;
};

// What the deciding band of an input moved: its score, each watched
// number's largest relative change and whether each watched text changed.
struct BandMoves {
    double score = 0.0;
    std::vector<double> changes;
    std::vector<bool> text_changed;
};

bool same_ref(const ValueRef& a, const ValueRef& b) { return a.name == b.name && a.index == b.index; }

// A symmetric change between 0 and 1: 2 against 3 gives 1 / 5 = 0.2, and values of opposite sign
// give 1. The tiny term keeps 0 against 0 from dividing by zero.
double relative_change(double a, double b) { return std::fabs(a - b) / (std::fabs(a) + std::fabs(b) + 1e-300); }

// Lists bands in order of preference, because probe_input stops at the first one that moves the
// answer. Plain bands near the value come before wider or special ones, so those are reached only
// when the answer does not react nearby.
std::vector<ProbeBand> probe_bands(const SweepInput& s) {
    std::vector<ProbeBand> bands;
    const double x = s.x;
    const bool plain_whole = s.kind == SweepKind::Whole && !s.text_number;
    if (s.integer) {
        const double d = std::max(std::round(0.4 * std::fabs(x)), 1.0);
        for (double k : {d, 1.0, 2.0, 3.0, 4.0, 6.0})
            bands.push_back({std::nullopt, {x - k, x + k}, RangeClass::Plain});
        // Values go out alternately below and above, nearest first. The list is far longer than
        // the 8 runs probe_band allows, because values beyond the input's limits are passed over
        // without using up a run.
        if (std::fabs(x) >= 10 && plain_whole) {
            ProbeBand out{std::nullopt, {}, RangeClass::Outward};
            for (int k = 1; k <= 40; ++k) {
                out.values.push_back(x - k);
                out.values.push_back(x + k);
            }
            bands.push_back(std::move(out));
        }
        return bands;
    }
    if (x != 0) {
        // From far to near: 10 is tried at 6 and 14, then 9 and 11, then 9.9 and 10.1. The close
        // pairs help when the far ones have no answer.
        for (double f : {0.4, 0.1, 0.01})
            bands.push_back({std::nullopt, {(1 - f) * x, (1 + f) * x}, RangeClass::Plain});
    } else {
        bands.push_back({std::nullopt, {-0.5, 0.5}, RangeClass::Plain});
        bands.push_back({std::nullopt, {-0.05, 0.05}, RangeClass::Plain});
    }
    // Small multiples of one half also get steps of 0.5 and 1, for answers that exist only on such
    // a grid. If one of these moves the answer, the whole sweep keeps to that step.
    if (std::fabs(x) <= 50 && is_whole(2 * x) && plain_whole) {
        bands.push_back({0.5, {x - 0.5, x + 0.5}, RangeClass::Plain});
        bands.push_back({1.0, {x - 1, x + 1}, RangeClass::Plain});
    }
    const double h = x == 0 ? 3.0 : 2 * std::fabs(x);
    // These are the two ends that sweep_range gives the Wide class: 3 is tried at -3 and 9, and 0
    // at -3 and 3.
    bands.push_back({std::nullopt, {x - h, x + h}, RangeClass::Wide});
    if (x > 0 && !s.text_number && !s.matrix)
        bands.push_back({std::nullopt, {x / 10, 10 * x, x / 3, 3 * x}, RangeClass::Logarithmic});
    return bands;
}

// The watched numbers: the shown values when the first is an element,
// else the answer's first finite numbers.
std::vector<WatchedNumber> watched_numbers(const AnswerFacts& facts) {
    std::vector<WatchedNumber> numbers;
    // Shown elements are all watched, without the limit on count. A shown scalar is not added
    // specially: it is watched only when it is among the first finite numbers.
    if (!facts.shown.empty() && facts.shown[0].index) {
        for (const ValueRef& r : facts.shown) numbers.push_back({r, referenced_number(facts.outputs, r)});
        return numbers;
    }
    for (const OutputRecord& o : facts.outputs) {
        if (numbers.size() >= kWatchedNumbers) break;
        if (!finite_json_number(o.value)) continue;
        ValueRef r = ValueRef::scalar(o.name);
        numbers.push_back({r, referenced_number(facts.outputs, r)});
    }
    return numbers;
}

// The watched texts: the answer's text output, then the other outputs with
// a short text, exact forms left out.
std::vector<WatchedText> watched_texts(const AnswerFacts& facts) {
    std::vector<WatchedText> texts;
    const auto listed = [&texts](const std::string& name) {
        return std::any_of(texts.begin(), texts.end(), [&](const WatchedText& t) { return t.name == name; });
    };
    if (facts.text_output) texts.push_back({*facts.text_output, output_category(facts.outputs, facts.text_output)});
    for (const OutputRecord& o : facts.outputs) {
        if (texts.size() >= kWatchedTexts) break;
        const std::optional<std::string> t = short_value_text(o.value);
        // The length test comes first because the comparison starts six characters from the end,
        // which a shorter name does not have. The text output was added before the loop, so it
        // must be recognised here and not listed twice.
        if (!t || (o.name.size() >= 6 && o.name.compare(o.name.size() - 6, 6, "_exact") == 0) || listed(o.name))
            continue;
        texts.push_back({o.name, t});
    }
    return texts;
}

// The cheap plan with few runs left: the first input alone, unprobed, with
// explicit values when even its sweep would not fit.
SweepInput cheap_plan(SweepInput s, const AnswerFacts& facts, std::uint64_t runs_left) {
    // Nothing has been probed, so the plan assumes that the shown values and the text output will
    // respond.
    s.tracked = facts.shown;
    s.shade = facts.text_output;
    if (s.kind == SweepKind::Whole && s.integer && s.x >= kHalvingMinimum && !s.text_number &&
        runs_left <= kHalvingRuns) {
        std::vector<double> values;
        const double floor_value = s.min.value_or(0.0);
        // For 20 without a minimum the fractions give 10, 5, 15, 3, 8, 1 and 18; the last rounds
        // to 1 again and is dropped. From 16 upwards even the smallest fraction rounds to at least
        // 1, so no zero reaches the Logarithmic range set below.
        for (double f : kHalvingFractions) {
            const double v = std::round(f * s.x);
            if (v >= floor_value && v < s.x && std::find(values.begin(), values.end(), v) == values.end())
                values.push_back(v);
        }
        s.explicit_values = std::move(values);
        s.range = RangeClass::Logarithmic;
    } else if (!s.integer && s.x != 0 && runs_left < kTwoValueRuns) {
        // Together with the user's own value, which sweep_values adds, this makes three points,
        // the least that sweep_figure accepts for a real input: 10 is swept at 7, 10 and 13.
        s.explicit_values = std::vector<double>{kTwoValueLow * s.x, kTwoValueHigh * s.x};
    }
    return s;
}

// The samples of one band's probe runs; `probes` counts the input's runs.
std::vector<Sample> probe_band(FigureRunner& runner, const AnswerFacts& facts, const SweepInput& s,
                               const ProbeBand& band, std::pair<double, double> range,
                               const std::vector<WatchedNumber>& numbers, const std::vector<WatchedText>& texts,
                               std::size_t& probes) {
    const bool outward = band.range == RangeClass::Outward;
    std::vector<Sample> samples;
    std::size_t band_runs = 0;
    for (double v : band.values) {
        // For whole inputs a run is not spent outside the sweep's range or on the user's own
        // value, whose answer is already known.
        if (s.integer && !outward && (v < range.first || v > range.second || v == s.x)) continue;
        if (outward) {
            // The outward band is exempt from the limit on probes per input, so it has to watch
            // its own run count and the remaining budget before each value.
            if (band_runs >= kOutwardProbes || remaining_runs(runner) < kProbeRuns) break;
            if ((s.min && v < *s.min) || (s.max && v > *s.max)) continue;
        }
        // Counted before the run, so values without an answer also use up the input's probes. Such
        // values leave no sample and thus cannot count as movement.
        ++probes;
        ++band_runs;
        const std::optional<Answer> answer = run_for_figure(runner, inputs_with_axis_value(facts.inputs, s, v));
        if (!answer) continue;
        const std::vector<OutputRecord> records = output_records(*runner.model, runner.key, *answer);
        Sample sample;
        for (const WatchedNumber& w : numbers) sample.numbers.push_back(referenced_number(records, w.ref));
        for (const WatchedText& w : texts) sample.texts.push_back(output_category(records, w.name));
        samples.push_back(std::move(sample));
    }
    return samples;
}

// What a band's samples moved against the solved values.
BandMoves band_moves(const std::vector<Sample>& samples, const std::vector<WatchedNumber>& numbers,
                     const std::vector<WatchedText>& texts) {
    BandMoves moves{0.0, std::vector<double>(numbers.size(), 0.0), std::vector<bool>(texts.size(), false)};
    for (const Sample& sample : samples) {
        for (std::size_t j = 0; j < numbers.size(); ++j) {
            // A number missing on either side is no evidence of a change and is passed over. Texts
            // differ in this: one that is present on one side and absent on the other counts as
            // changed.
            if (!sample.numbers[j] || !numbers[j].solved) continue;
            moves.changes[j] = std::max(moves.changes[j], relative_change(*sample.numbers[j], *numbers[j].solved));
        }
        for (std::size_t j = 0; j < texts.size(); ++j)
            if (sample.texts[j] != texts[j].solved) moves.text_changed[j] = true;
    }
    for (double c : moves.changes) moves.score = std::max(moves.score, c);
    // Text changes add their score once, however many texts changed. As a numeric change is at
    // most 1, an input that changes a text ranks no lower than one that moves only numbers: a
    // change of 0.2 with a new text scores 1.2.
    if (std::find(moves.text_changed.begin(), moves.text_changed.end(), true) != moves.text_changed.end())
        moves.score += kTextChangeScore;
    return moves;
}

// Probes the bands of one input in turn until one moves the answer: that
// band's class and step go into the input and its moves are returned; none
// when no band moves anything.
std::optional<BandMoves> probe_input(FigureRunner& runner, const AnswerFacts& facts, SweepInput& s,
                                     const std::vector<WatchedNumber>& numbers, const std::vector<WatchedText>& texts) {
    // Taken before any band is chosen, so it reflects the class and step the input came with. The
    // input itself is altered only when a band succeeds.
    const std::pair<double, double> range = sweep_range(s);
    std::size_t probes = 0;
    for (const ProbeBand& band : probe_bands(s)) {
        const bool outward = band.range == RangeClass::Outward;
        // Reaching the probe limit normally ends the search. The outward band still gets its turn,
        // provided enough runs are left.
        if (remaining_runs(runner) < kProbeRuns || (probes >= kProbesPerInput && !outward)) break;
        BandMoves moves = band_moves(probe_band(runner, facts, s, band, range, numbers, texts, probes), numbers, texts);
        if (moves.score > kMoved) {
            s.range = band.range;
            s.step = band.step;
            return moves;
        }
    }
    return std::nullopt;
}

// The values a planned sweep follows: the shown values when they move,
// else the watched number that moved most.
std::vector<ValueRef> tracked_values(const AnswerFacts& facts, const std::vector<WatchedNumber>& numbers,
                                     const BandMoves& moves) {
    // Shown elements count as moving without a further test, even when a text alone changed, since
    // they are the numbers that were watched. A shown scalar must be found among the watched
    // numbers with a change above the threshold.
    bool shown_moves = !facts.shown.empty() && facts.shown[0].index;
    if (!facts.shown.empty() && !facts.shown[0].index) {
        for (std::size_t j = 0; j < numbers.size(); ++j)
            if (same_ref(numbers[j].ref, facts.shown[0]) && moves.changes[j] > kMoved) shown_moves = true;
    }
    if (shown_moves) return facts.shown;
    std::optional<std::size_t> best;
    // The strict comparison keeps the earlier number on a tie. When nothing numeric moved, the
    // list stays empty and the sweep rests on its shading output alone.
    for (std::size_t j = 0; j < numbers.size(); ++j)
        if (moves.changes[j] > kMoved && (!best || moves.changes[j] > moves.changes[*best])) best = j;
    std::vector<ValueRef> tracked;
    if (best) tracked.push_back(numbers[*best].ref);
    return tracked;
}

// The output that shades a planned sweep: the first watched text that
// changed, else the answer's text output.
std::optional<std::string> shade_output(const AnswerFacts& facts, const std::vector<WatchedText>& texts,
                                        const BandMoves& moves) {
    for (std::size_t j = 0; j < texts.size(); ++j)
        if (moves.text_changed[j]) return texts[j].name;
    return facts.text_output;
}

}  // namespace

// Returns the inputs worth sweeping, strongest first, each with the range class, step, tracked
// values and shade filled in. Inputs that move nothing are dropped, so the result may be empty.
// Probing spends runs from the same runner as the later figures.
std::vector<SweepInput> plan_sweep_inputs(FigureRunner& runner, const AnswerFacts& facts,
                                          std::vector<SweepInput> inputs) {
    // One input is kept per ten runs left: 45 runs keep four, 9 keep one. The cut is made from the
    // end, so the order the caller gives decides which inputs are considered at all.
    const std::size_t keep =
        static_cast<std::size_t>(std::max<std::uint64_t>(1, remaining_runs(runner) / kRunsPerPlannedInput));
    if (inputs.size() > keep) inputs.resize(keep);
    if (inputs.empty()) return inputs;

    const std::vector<WatchedNumber> numbers = watched_numbers(facts);
    const std::vector<WatchedText> texts = watched_texts(facts);

    if (remaining_runs(runner) < kProbingRuns) {
        std::vector<SweepInput> out;
        out.push_back(cheap_plan(std::move(inputs[0]), facts, remaining_runs(runner)));
        return out;
    }

    std::vector<std::pair<double, SweepInput>> planned;
    for (SweepInput& s : inputs) {
        // Asked afresh for each input, because the probes of the inputs before it have used runs.
        if (remaining_runs(runner) <= kInputRuns) continue;
        const std::optional<BandMoves> moves = probe_input(runner, facts, s, numbers, texts);
        if (!moves) continue;
        s.tracked = tracked_values(facts, numbers, *moves);
        s.shade = shade_output(facts, texts, *moves);
        planned.emplace_back(moves->score, std::move(s));
    }
    // The stable sort leaves inputs with equal scores in the caller's order.
    std::stable_sort(planned.begin(), planned.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<SweepInput> out;
    for (auto& p : planned) out.push_back(std::move(p.second));
    return out;
}

// ---- The sweep figure ----

namespace {

// One sampled input value. The values run parallel to the sweep's tracked list, with empty entries
// where the answer lacks that number.
struct SweepPoint {
    double x = 0.0;
    std::vector<std::optional<double>> values;
    std::optional<std::string> category;

    // A point counts as answered when it has a category or at least one number. An answered run
    // that yields neither is therefore treated like a run without an answer.
    bool data() const {
        return category || std::any_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); });
    }
};

SweepPoint read_point(double x, const std::vector<OutputRecord>& records, const SweepInput& input) {
    SweepPoint p;
    p.x = x;
    for (const ValueRef& r : input.tracked) p.values.push_back(referenced_number(records, r));
    p.category = output_category(records, input.shade);
    return p;
}

// Gathers the points of one sweep. It holds references to the runner, facts and input, which must
// outlive it. Points are added in running order; standard and outward both sort them before
// returning, and the code that uses them relies on that order.
struct Sampler {
    FigureRunner& runner;
    const AnswerFacts& facts;
    const SweepInput& input;
    std::vector<SweepPoint> points;
    std::vector<double> too_slow;

    void evaluate(double v) {
        const std::optional<Answer> answer = run_for_figure(runner, inputs_with_axis_value(facts.inputs, input, v));
        if (!answer) {
            // A cut-off run says nothing about whether an answer exists, so its value goes into a
            // separate list. Any other empty result becomes a point without values, which later
            // shows as a gap in the lines.
            if (runner.stopped) {
                too_slow.push_back(v);
            } else {
                SweepPoint p;
                p.x = v;
                p.values.assign(input.tracked.size(), std::nullopt);
                points.push_back(std::move(p));
            }
            return;
        }
        points.push_back(read_point(v, output_records(*runner.model, runner.key, *answer), input));
    }

    void sort_points() {
        std::stable_sort(points.begin(), points.end(),
                         [](const SweepPoint& a, const SweepPoint& b) { return a.x < b.x; });
    }

    // May be called again with further values, as refine_answered_stretch does: values already
    // sampled or found too slow are passed over, and the points are sorted anew.
    void standard(const std::vector<double>& values) {
        const double tol = own_value_tolerance(input.x);
        for (std::size_t i : bisection_order(values.size())) {
            const double v = values[i];
            const bool seen = std::any_of(points.begin(), points.end(), [v](const SweepPoint& p) { return p.x == v; });
            if (seen || std::find(too_slow.begin(), too_slow.end(), v) != too_slow.end()) continue;
            // The user's own value takes its readings from the answer at hand and costs no run.
            // Its point carries the exact input value, not the rounded grid value, so that a
            // second call recognises it.
            if (std::fabs(v - input.x) <= tol) {
                const double x = input.x;
                if (std::any_of(points.begin(), points.end(), [x](const SweepPoint& p) { return p.x == x; })) continue;
                points.push_back(read_point(x, facts.outputs, input));
                continue;
            }
            // Passing on to the next value instead of leaving the loop matters: the user's own
            // value may come later in the order, and it needs no budget.
            if (!run_admitted(runner)) continue;
            evaluate(v);
        }
        sort_points();
    }

    // Walks out from the user's value in whole steps, below and above in turn, for inputs whose
    // answers are sparse. It ends at 16 answered points, the user's own included, at the attempt
    // limit, at a spent budget or 400 steps out.
    void outward(std::size_t n) {
        points.push_back(read_point(input.x, facts.outputs, input));
        // Four attempts for each wanted point, reckoned on at least 24: n = 10 allows 96, n = 30
        // allows 120. Values beyond the input's limits do not count as attempts.
        const std::size_t max_attempts = 4 * std::max<std::size_t>(n, 24);
        std::size_t attempts = 0;
        for (int k = 1; k <= 400; ++k) {
            for (double v : {input.x - k, input.x + k}) {
                const auto data = static_cast<std::size_t>(
                    std::count_if(points.begin(), points.end(), [](const SweepPoint& p) { return p.data(); }));
                if (attempts >= max_attempts || data > 15 || !run_admitted(runner)) {
                    sort_points();
                    return;
                }
                if ((input.min && v < *input.min) || (input.max && v > *input.max)) continue;
                evaluate(v);
                ++attempts;
            }
        }
        sort_points();
    }
};

std::string unit_suffix(const std::string& unit) { return unit.empty() || unit == "1" ? "" : " " + unit; }

const OutputRecord* record_named(const std::vector<OutputRecord>& records, std::string_view name) {
    for (const OutputRecord& r : records)
        if (r.name == name) return &r;
    return nullptr;
}

// Samples again, when at least 8 runs are left, a sweep in which fewer than
// half of the points are answered: between the unanswered neighbours of the
// answered stretch, so that the stretch gets the points.
void refine_answered_stretch(Sampler& sampler, FigureRunner& runner) {
    const std::vector<SweepPoint>& pts = sampler.points;
    std::size_t d = 0;
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (!pts[i].data()) continue;
        ++d;
        if (!first) first = i;
        last = i;
    }
    const std::uint64_t m = remaining_runs(runner);
    if (d > 0 && 2 * d < pts.size() && m >= 8) {
        // The stretch is widened by one unanswered neighbour on each side where there is one,
        // because its true edge lies somewhere between them. With answers at indices 4 to 6 of 9,
        // sampling runs from point 3 to point 7.
        const std::size_t a = *first == 0 ? 0 : *first - 1;
        const std::size_t b = std::min(last + 1, pts.size() - 1);
        // The bounds are copied out here, since the new sampling adds to and re-sorts the very
        // list that pts refers to.
        const double lo = pts[a].x;
        const double hi = pts[b].x;
        // Half the remaining runs, but at least 8 and at most 25 parts: 40 runs give 20 parts. The
        // loop leaves out both ends, which are already sampled, so 20 parts make 19 new values.
        const std::uint64_t count =
            std::min<std::uint64_t>(std::max<std::uint64_t>(std::min<std::uint64_t>(m, 8), m / 2), 25);
        std::vector<double> refine;
        for (std::uint64_t i = 1; i < count; ++i)
            refine.push_back(lo + static_cast<double>(i) * (hi - lo) / static_cast<double>(count));
        sampler.standard(refine);
    }
}

// The distinct categories of the answered points, in order of appearance.
std::vector<std::string> point_categories(const std::vector<const SweepPoint*>& data) {
    std::vector<std::string> categories;
    for (const SweepPoint* p : data)
        if (p->category && std::find(categories.begin(), categories.end(), *p->category) == categories.end())
            categories.push_back(*p->category);
    return categories;
}

// Whether the tracked values of the answered points are flat: none, or a
// spread within 1e-12 of their magnitude.
bool flat_values(const std::vector<const SweepPoint*>& data) {
    bool any_value = false;
    double lo_v = 0.0;
    double hi_v = 0.0;
    for (const SweepPoint* p : data) {
        for (const std::optional<double>& v : p->values) {
            if (!v || std::isnan(*v)) continue;
            if (!any_value) {
                lo_v = hi_v = *v;
                any_value = true;
            }
            lo_v = std::min(lo_v, *v);
            hi_v = std::max(hi_v, *v);
        }
    }
    // Rounding noise must not be drawn as a curve: values from 5 to 5 + 4e-12 stay within 5e-12
    // and count as flat. All zeros are flat too, as both sides are then 0.
    return !any_value || std::max(std::fabs(lo_v), std::fabs(hi_v)) * 1e-12 >= hi_v - lo_v;
}

// One line per tracked value over the kept points, gaps where a point has
// none; a line needs two values.
std::vector<ChartSeries> sweep_series(const SweepInput& input, const std::vector<const SweepPoint*>& kept) {
    std::vector<ChartSeries> series;
    for (std::size_t j = 0; j < input.tracked.size(); ++j) {
        ChartSeries s;
        s.label = value_ref_text(input.tracked[j]);
        std::size_t present = 0;
        for (const SweepPoint* p : kept) {
            if (j < p->values.size() && p->values[j]) {
                s.points.push_back(ChartPoint{p->x, *p->values[j]});
                ++present;
            } else {
                // The empty entry keeps every series as long as the kept points and marks where
                // its line breaks.
                s.points.push_back(std::nullopt);
            }
        }
        if (present >= 2) series.push_back(std::move(s));
    }
    return series;
}

// The y axis title: for one line the first tracked value's label, cut to
// the room beside the plot with its unit kept; "Value" with the common unit
// for several; none without lines.
std::string sweep_y_title(const std::vector<OutputRecord>& records, const SweepInput& input,
                          const std::vector<ChartSeries>& series) {
    if (series.empty()) return {};
    const OutputRecord* first_record = input.tracked.empty() ? nullptr : record_named(records, input.tracked[0].name);
    const std::string first_unit = first_record && first_record->unit != "1" ? first_record->unit : "";
    if (input.tracked.size() == 1 || series.size() == 1) {
        std::string y_title = value_label(records, input.tracked[0]);
        const std::string unit_part = first_unit.empty() ? "" : " (" + first_unit + ")";
        // Length is judged in characters but the unit is removed by its size in bytes, which keeps
        // the cut right for units with multi-byte characters. Capping the unit's share at half the
        // limit leaves the label at least the other half. With no unit this is a plain truncation.
        if (char_count(y_title) > kYTitleLimit && y_title.ends_with(unit_part))
            y_title = truncate_text(y_title.substr(0, y_title.size() - unit_part.size()),
                                    kYTitleLimit - std::min(char_count(unit_part), kYTitleLimit / 2)) +
                      unit_part;
        return y_title;
    }
    // A series exists only for a tracked value, so the first tracked entry is there to read.
    if (!input.tracked[0].index && !first_unit.empty()) return "Value (" + first_unit + ")";
    return "Value";
}

}  // namespace

// Samples the input, keeps the stretch that has answers, then builds the chart and its text. It
// gives no figure when there is nothing to follow, when too few points are answered, or when the
// values are flat and no shading can stand in for them.
std::optional<FigureDrawing> sweep_figure(FigureRunner& runner, const AnswerFacts& facts, const SweepInput& input,
                                          std::size_t n) {
    if (input.tracked.empty() && !input.shade) return std::nullopt;
    if (!runner.model) return std::nullopt;
    const std::vector<double> values = sweep_values(input, std::max<std::size_t>(n, 3));
    Sampler sampler{runner, facts, input, {}, {}};
    if (input.range == RangeClass::Outward) {
        sampler.outward(n);
    } else {
        sampler.standard(values);
        // Refinement places values at arbitrary fractions, so it is limited to real inputs without
        // a step or explicit values.
        if (!input.integer && !input.step && !input.explicit_values) refine_answered_stretch(sampler, runner);
    }

    // These are pointers into the sampler's points, so they are collected only after sampling and
    // sorting are finished; another point added later could leave them dangling.
    std::vector<const SweepPoint*> data;
    for (const SweepPoint& p : sampler.points)
        if (p.data()) data.push_back(&p);
    const std::size_t needed = input.integer || input.step ? 2 : 3;
    if (data.size() < needed) return std::nullopt;

    const std::vector<std::string> categories = point_categories(data);
    // One category would shade the whole chart alike and tell nothing, and more than four are not
    // shaded.
    const bool shading = categories.size() >= 2 && categories.size() <= 4;
    const bool flat = flat_values(data);
    if (flat && !shading) return std::nullopt;

    const double x = input.x;
    const double data_lo = data.front()->x;
    const double data_hi = data.back()->x;
    // The user's value widens the span even when it lies outside the answered points. Unanswered
    // points beyond this span are dropped, while those inside stay as gaps.
    const double xlo = std::min(data_lo, x);
    const double xhi = std::max(data_hi, x);
    std::vector<const SweepPoint*> kept;
    for (const SweepPoint& p : sampler.points)
        if (p.x >= xlo && p.x <= xhi) kept.push_back(&p);

    std::vector<ChartSeries> series;
    if (!flat) series = sweep_series(input, kept);
    std::vector<ChartBand> bands;
    // Each kept point gives a band, with an empty category and plain tone where it has none. A
    // category can only have been read through the shade output, so that name is present whenever
    // it is used here.
    if (shading)
        for (const SweepPoint* p : kept)
            bands.push_back(
                ChartBand{p->x, p->category, p->category ? verdict_tone(*input.shade, *p->category) : Tone::plain});

    const std::vector<OutputRecord>& records = facts.outputs;
    std::optional<double> y;
    if (!input.tracked.empty()) y = referenced_number(records, input.tracked[0]);
    std::optional<ChartPoint> marker;
    // Flat values get no marker, because no line is drawn for it to sit on; the label then names
    // the user's input without a result.
    if (y && !flat) marker = ChartPoint{x, *y};

    const std::string first_label = input.tracked.empty() ? std::string() : value_ref_text(input.tracked[0]);
    const std::string y_title = sweep_y_title(records, input, series);
    const std::string input_label = sweep_input_label(input);
    const std::string marker_label =
        marker ? first_label + " = " + number_text(4, *y) + " at " + input_label + " = " + number_text(4, x)
               : "your " + input_label + " = " + number_text(4, x);
    const bool show_points = input.integer || input.step.has_value();
    std::string body = line_chart(series, bands, sweep_axis_title(input), xlo, xhi, y_title, marker, marker_label,
                                  facts.headline, show_points, input.range == RangeClass::Logarithmic, false);

    std::string result_label;
    if (!input.tracked.empty() && !flat) {
        result_label = value_label(records, input.tracked[0]);
    } else if (input.shade) {
        result_label = output_meaning(records, *input.shade);
    }
    FigureDrawing drawing;
    drawing.title = capitalize_first(truncate_text(strip_parenthesized(result_label), 60)) + " as " +
                    sentence_case(truncate_text(input.label, 50)) + " varies";
    drawing.body = std::move(body);

    const std::string units = unit_suffix(input.unit);
    std::string d = capitalize_first(strip_parenthesized(result_label)) + " as " + input_label + " runs from " +
                    number_text(4, data_lo) + " to " + number_text(4, data_hi) + units +
                    ", every other input as you entered it (" + std::to_string(data.size()) + " solutions).";
    // Counted over the kept points, so the sentence speaks only of gaps within the plotted span.
    // Cut-off values are not among these points and get their own sentence below, restricted to
    // the same span.
    const std::size_t unanswered = static_cast<std::size_t>(
        std::count_if(kept.begin(), kept.end(), [](const SweepPoint* p) { return !p->data(); }));
    if (unanswered > 0)
        d += " Values in this range where the inputs admit no answer (" + std::to_string(unanswered) + " of " +
             std::to_string(kept.size()) + ") are left out.";
    const auto slow = static_cast<std::size_t>(std::count_if(sampler.too_slow.begin(), sampler.too_slow.end(),
                                                             [&](double v) { return v >= xlo && v <= xhi; }));
    if (slow > 0)
        d += " " + std::to_string(slow) + " value" + (slow == 1 ? "" : "s") +
             " that would take too long to compute here " + (slow == 1 ? "is" : "are") + " left out.";
    if (marker)
        d += " Marked: your " + input_label + " = " + number_text(4, x) + units + " gives " + first_label + " = " +
             number_text(4, *y) + ".";
    if (shading) {
        std::string joined;
        for (const std::string& c : categories) {
            if (!joined.empty()) joined += ", ";
            joined += c;
        }
        d += " Shaded by " + sentence_case(output_meaning(records, *input.shade)) + ": " + joined + ".";
    }
    drawing.description = std::move(d);
    return drawing;
}

}  // namespace kz

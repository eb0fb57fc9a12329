// The figures of a solved answer: what passes through a model's figure slot,
// the re-runs and given inputs a figure builder reads through its context,
// and the framing of a builder's drawing into a figure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kz/coerce.h"
#include "kz/engine.h"
#include "kz/json.h"
#include "kz/lib.h"
#include "kz/pack.h"

namespace kz {

// One framed figure: its slug (unique within one answer), kind word, title
// (not escaped), SVG document and caption (not escaped).
struct Figure {
    std::string slug;
    std::string kind;
    std::string title;
    std::string svg;
    std::string caption;
};

// What the figure chooser hands to a model's figure builder: the solved run
// and the means to run the same capability again. Every re-run made through
// the context (solve_with_overrides below) raises `evaluations`; none is
// made once it has reached `budget`.
struct FigureContext {
    const Model* model = nullptr;
    std::string key;
    std::vector<GivenPair> inputs;
    const Answer* run = nullptr;
    std::optional<std::string> target;
    std::uint64_t evaluations = 0;
    std::uint64_t budget = 400;
};

// ---- Re-runs and given inputs ------------------------------------------------------

// The capability run again with the given inputs of the context, each
// override replacing the first given input of its name or appended. Counts
// one evaluation per run; none is made once the budget is used. Present only
// for a solved run.
std::optional<Answer> solve_with_overrides(FigureContext& context, const std::vector<GivenPair>& overrides);
// solve_with_overrides with numeric overrides (as Float values); nothing, and
// no evaluation counted, when any value is not finite.
std::optional<Answer> solve_with_numbers(FigureContext& context,
                                         const std::vector<std::pair<std::string, double>>& numbers);

// The given input of the symbol coerced to its declared type; nothing when
// the procedure, the declaration or the given input is missing or coercion
// refuses (as it does for the type "number": numeric inputs are read from
// the answer's SI values).
std::optional<CoercedValue> input_by_symbol(const FigureContext& context, std::string_view symbol);
// The coerced given input as finite numbers: an integer as one entry, a
// vector with all its entries.
std::optional<std::vector<double>> input_numbers(const FigureContext& context, std::string_view symbol);

// ---- Framing ----------------------------------------------------------------------

// Frames a figure of a model's own builder: slug "{key slug}-{word}", id
// "kzm-{key slug}-{word}", caption = description, the answer's value in SI
// units when the caption does not already show it, and the inputs summary.
Figure figure_frame(const FigureContext& context, std::string_view word, std::string_view title, double height,
                    std::string_view description, std::string_view body);

// ---- The run cache ----------------------------------------------------------------
// One slot per thread, empty when the thread starts: the last request run on
// the thread, when it was solved, so that the figures of that request start
// from its answer instead of running the capability again.

// A solved run: the cache key of its request (request_cache_key), its answer
// and the work units the run consumed.
struct CachedRun {
    std::string key;
    Answer answer;
    std::uint64_t work = 0;
};

// Called after every capability run on the thread that ran it: a SOLVED
// answer replaces the thread's cached run, any other outcome empties it.
void remember_run(const json::Value& request, const Answer& answer, std::uint64_t work);

// A copy of the thread's cached run when its key equals the cache key of
// `request`, else nothing. The cache keeps its entry.
std::optional<CachedRun> cached_run(const json::Value& request);

// ---- Figure requests -------------------------------------------------------------
// The figure list of a solved request: `request_text` is the request's JSON
// text (members "key", "inputs", "target", optionally "budget", "ms" and
// "clock"); the result is the JSON text of an array of figure objects
// ("slug", "kind", "title", "svg", "caption"): at most four of the model's
// own figures, then at most four of the chooser's (kz/figures/chooser.h).
// The thread's cached run of the same request is used instead of running
// the capability again. Never fails: a request that cannot be drawn gives
// "[]".
std::string figures_json(const Model& model, std::string_view request_text);

}  // namespace kz

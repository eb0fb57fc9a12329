// A figure context's re-runs of its capability, its given inputs read as
// numbers, and the framing of figures into documents with their slugs, ids and
// captions.
#include <cmath>

#include "kz/coerce.h"
#include "kz/figkit.h"
#include "kz/figures.h"
#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

// ---- Re-runs ----

std::optional<Answer> solve_with_overrides(FigureContext& context, const std::vector<GivenPair>& overrides) {
    // Runs the context's capability on a merged copy of the inputs; context.inputs stays as given,
    // so overrides do not carry over from one call to the next.
    if (!context.model) return std::nullopt;
    std::vector<GivenPair> merged = context.inputs;
    for (const GivenPair& o : overrides) {
        // An override replaces the first input of its name in place, which keeps the input order;
        // a new name goes to the end. When overrides repeat a name, the last one wins.
        auto it = merged.begin();
        while (it != merged.end() && it->first != o.first) ++it;
        if (it != merged.end()) {
            it->second = o.second;
        } else {
            merged.push_back(o);
        }
    }
    // Tested before counting: with a budget of 400 the run made at 399 evaluations is the last,
    // and a refused call leaves the count alone.
    if (context.evaluations >= context.budget) return std::nullopt;
    // Counted before the run, so a run that ends unsolved uses budget as well. The caller gets the
    // same empty result for an unsolved run and for a spent budget.
    ++context.evaluations;
    Answer answer = run_capability(*context.model, context.key, merged, context.target);
    if (answer.outcome != "SOLVED") return std::nullopt;
    return answer;
}

std::optional<Answer> solve_with_numbers(FigureContext& context,
                                         const std::vector<std::pair<std::string, double>>& numbers) {
    std::vector<GivenPair> overrides;
    for (const auto& [name, value] : numbers) {
        // One NaN or infinite number abandons the whole call before anything runs, so it costs no
        // evaluation.
        if (!std::isfinite(value)) return std::nullopt;
        overrides.emplace_back(name, InputValue::number(value));
    }
    return solve_with_overrides(context, overrides);
}

// ---- Given inputs ----

std::optional<CoercedValue> input_by_symbol(const FigureContext& context, std::string_view symbol) {
    // Finds the declaration of the input first, because coercion needs its spec. A key that names
    // no procedure therefore gives nothing, even if the input was given.
    if (!context.model) return std::nullopt;
    const ProcedureSpec* proc = find_procedure(context.model->procedures, context.key);
    if (!proc) return std::nullopt;
    const InputSpec* spec = nullptr;
    for (const InputSpec& in : proc->inputs) {
        if (in.symbol == symbol) {
            spec = &in;
            break;
        }
    }
    if (!spec) return std::nullopt;
    for (const GivenPair& given : context.inputs) {
        if (given.first != symbol) continue;
        auto coerced = coerce_input(*spec, given.second);
        // The first given pair with this symbol decides: if it cannot be coerced, later pairs are
        // not tried.
        if (!coerced.ok()) return std::nullopt;
        return std::move(coerced).value();
    }
    return std::nullopt;
}

// Gives scalars and vectors one shape: a number 2.5 becomes {2.5}, a vector comes back whole. A
// single non-finite entry rejects the vector, while an empty vector comes back empty rather than
// as no result. Other coerced kinds give no result.
std::optional<std::vector<double>> input_numbers(const FigureContext& context, std::string_view symbol) {
    const std::optional<CoercedValue> c = input_by_symbol(context, symbol);
    if (!c) return std::nullopt;
    if (const auto* n = std::get_if<CoercedValue::Number>(&c->value)) {
        if (!std::isfinite(n->v)) return std::nullopt;
        return std::vector<double>{n->v};
    }
    if (const auto* i = std::get_if<CoercedValue::Integer>(&c->value))
        return std::vector<double>{static_cast<double>(i->v)};
    if (const auto* v = std::get_if<CoercedValue::Vector>(&c->value)) {
        for (double x : v->v)
            if (!std::isfinite(x)) return std::nullopt;
        return v->v;
    }
    return std::nullopt;
}

// ---- Framing ----

Figure figure_frame(const FigureContext& context, std::string_view word, std::string_view title, double height,
                    std::string_view description, std::string_view body) {
    // Used for the model's own figures. The slug holds only the key and the word, so a builder
    // must give each figure of one answer a different word to keep the slugs unique.
    const std::string slug_base = key_slug(context.key);
    std::string caption(description);
    // The solved value is added to the caption only when it is finite and its quantity is known;
    // the requested target goes before the quantity the run reports.
    if (const Answer* run = context.run; run && run->value && std::isfinite(*run->value)) {
        const std::optional<std::string>& quantity = run->target ? run->target : run->solved_for;
        if (quantity) {
            const std::string value = number_text(4, *run->value);
            // Skipped when the description already contains the value as formatted here, so the
            // caption does not say it twice.
            if (caption.find(value) == std::string::npos) {
                std::string unit;
                // A unit of "1" marks a pure number and is not printed.
                if (run->unit && !run->unit->empty() && *run->unit != "1") unit = " " + *run->unit;
                caption += " In SI units: " + *quantity + " = " + value + unit + ".";
            }
        }
    }
    caption += inputs_summary(context.inputs);
    const std::string slug = slug_base + "-" + std::string(word);
    const std::string id = "kzm-" + slug;
    // Names in titles are written as text, not as formula markup.
    const std::string shown = typeset_marks(title);
    return Figure{slug, std::string(word), shown, svg_root(id, shown, caption, height, body), caption};
}

// Frames one of the chooser's drawings and appends it. False means that nothing was added, which
// the chooser relies on before it records the picture and title as used.
bool push_figure(std::string_view summary, std::string_view key_slug, std::vector<Figure>& figures,
                 std::string_view word, std::optional<FigureDrawing> drawing) {
    if (!drawing) return false;
    const std::string caption = drawing->description + std::string(summary);
    // At most four figures are kept. The number is taken from the list size, so a refused drawing
    // leaves no gap: the third figure pushed ends in "-live-3".
    if (figures.size() >= 4) return false;
    const std::string n = std::to_string(figures.size() + 1);
    // The prefix differs from the "kzm-" of figure_frame, which keeps the ids of both kinds apart
    // when they stand on one page.
    const std::string id = "kzr-" + std::string(key_slug) + "-" + n;
    const std::string slug = std::string(key_slug) + "-live-" + n;
    std::string title = typeset_marks(drawing->title);
    std::string svg = svg_root(id, title, caption, 340, drawing->body);
    figures.push_back(Figure{slug, std::string(word), std::move(title), std::move(svg), caption});
    return true;
}

}  // namespace kz

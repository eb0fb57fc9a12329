// The figure policy of one solved answer: the model's own figures first, then
// the chooser's own stages in a fixed order, every re-run rationed by one
// FigureRunner.
#include <algorithm>
#include <cmath>

#include "kz/figures/chooser.h"

namespace kz {

namespace {

// The texts by which a figure with a not-a-number or infinite coordinate is
// recognised.
bool broken_svg(const std::string& svg) {
    return svg.find("NaN") != std::string::npos || svg.find("inf\"") != std::string::npos ||
           svg.find("=\"inf") != std::string::npos;
}

const char* sweep_kind_word(const SweepInput& input) {
    return input.kind == SweepKind::Whole ? "curve" : "sensitivity";
}

// The picture of a body: the body without its ids and references to them,
// so that two figures that draw the same thing compare equal.
std::string picture_of(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    for (std::size_t at = 0; at < body.size();) {
        if (body.compare(at, 4, "id=\"") == 0 || body.compare(at, 5, "url(#") == 0) {
            const std::size_t end = body.find_first_of("\")", at + 5);
            if (end == std::string_view::npos) break;
            at = end;
            continue;
        }
        out.push_back(body[at++]);
    }
    return out;
}

// The body of a framed figure's document: what follows its description.
std::string_view document_body(std::string_view svg) {
    const std::size_t desc = svg.find("</desc>");
    if (desc == std::string_view::npos) return svg;
    const std::size_t end = svg.rfind("</svg>");
    return svg.substr(desc + 7, (end == std::string_view::npos ? svg.size() : end) - desc - 7);
}

// The kinds of the chooser's own figures that draw what a kind of the
// model's own figures draws: the plane vectors of the inputs and outputs.
bool same_kind_of_picture(std::string_view own, std::string_view native) {
    return own == "points" && native == "vectors";
}

}  // namespace

std::vector<Figure> choose_figures(const Model& model, std::string_view key, const std::vector<GivenPair>& inputs,
                                   const std::optional<std::string>& target, std::optional<std::uint64_t> budget,
                                   std::optional<double> ms, std::optional<CachedRun> run, bool clock,
                                   ChooserRecord* record) {
    ChooserRecord spent;
    const auto finish = [&](std::vector<Figure> figures, const FigureRunner& runner) {
        spent.own_runs = runner.runs_started;
        spent.cut_off_runs = runner.cut_off_runs;
        if (record) *record = spent;
        return figures;
    };

    // 1. The solved run: the cached one, else one run now.
    const bool handed_in = run && run->answer.outcome == "SOLVED";
    FigureRunner runner = make_figure_runner(model, key, target, budget, ms,
                                             handed_in ? std::optional<std::uint64_t>(run->work) : std::nullopt, clock);
    Answer answer;
    if (handed_in) {
        answer = std::move(run->answer);
    } else {
        std::optional<Answer> first = run_for_figure(runner, inputs);
        if (!first) return finish({}, runner);
        answer = std::move(*first);
    }
    std::vector<OutputRecord> records = output_records(model, key, answer);
    if (records.empty()) return finish({}, runner);

    // 2. What the answer is about.
    const AnswerFacts facts = answer_facts(model, key, answer, std::move(records), inputs);

    // 3. The model's own figures, at most four that draw no broken number.
    std::vector<Figure> native;
    if (model.native_figures) {
        FigureContext context;
        context.model = &model;
        context.key = std::string(key);
        context.inputs = inputs;
        context.run = &answer;
        context.target = target;
        context.evaluations = 0;
        context.budget = 400;
        std::vector<Figure> drawn = model.native_figures(context);
        spent.native_evaluations = context.evaluations;
        for (Figure& f : drawn) {
            if (native.size() >= 4) break;
            if (!broken_svg(f.svg)) native.push_back(std::move(f));
        }
    }
    // The clock of the chooser's own figures starts here.
    runner.start = std::chrono::steady_clock::now();

    // 4. Caption tail and slug.
    const std::string summary = inputs_summary(inputs);
    const std::string slug = key_slug(key);
    std::vector<Figure> own;
    // A figure of the chooser's joins only when it shows something new: not
    // a picture, or a kind of picture, that a figure before it shows, and
    // not under a title that one before it has.
    std::vector<std::string> pictures, titles;
    for (const Figure& f : native) {
        pictures.push_back(picture_of(document_body(f.svg)));
        titles.push_back(f.title);
    }
    const auto push = [&](std::string_view word, std::optional<FigureDrawing> drawing) {
        if (!drawing) return false;
        for (const Figure& f : native)
            if (same_kind_of_picture(word, f.kind)) return false;
        std::string picture = picture_of(drawing->body);
        if (std::find(pictures.begin(), pictures.end(), picture) != pictures.end()) return false;
        const std::string title = drawing->title;
        if (std::find(titles.begin(), titles.end(), title) != titles.end()) return false;
        if (!push_figure(summary, slug, own, word, std::move(drawing))) return false;
        pictures.push_back(std::move(picture));
        titles.push_back(title);
        return true;
    };
    const auto R = [&runner] { return remaining_runs(runner); };

    // 5. The inputs that move the answer, strongest first.
    std::vector<SweepInput> sweeps = plan_sweep_inputs(runner, facts, collect_sweep_inputs(inputs, facts.views));

    // 6. First sweep, unless the budgets are spent already.
    bool first_sweep = false;
    if (!run_admitted(runner)) {
        sweeps.clear();
    } else if (!sweeps.empty()) {
        const std::uint64_t r = R();
        const std::uint64_t n =
            std::min<std::uint64_t>(41, std::max<std::uint64_t>(std::min<std::uint64_t>(r, 9), r * 4 / 10));
        first_sweep = push(sweep_kind_word(sweeps[0]), sweep_figure(runner, facts, sweeps[0], n));
    }

    // 7. Choice bars over the first boolean or choice input that has a view.
    if (!facts.shown.empty()) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const InputView* view = first_view(facts.views, inputs[i].first);
            if (!view || (view->type != "boolean" && view->type != "choice")) continue;
            const std::size_t choices = view->choices.size();
            if (choices < 2 || choices > 12 || R() < choices - 1) continue;
            if (push("bars", choice_bars(runner, facts, i))) break;
        }
    }

    // 8. Truth table; 9. genotype grids.
    push("truth", truth_table_figure(runner, facts));
    for (std::optional<FigureDrawing>& drawing : genotype_figure(runner, facts)) {
        if (!drawing) break;
        push("punnett", std::move(drawing));
    }

    // 10. The candidate group: all seven computed, at most two pushed.
    {
        std::pair<const char*, std::optional<FigureDrawing>> group[] = {
            {"graph", graph_figure(facts)},
            {"points", plane_figure(facts)},
            {"complex", root_traces(runner, facts, sweeps)},
            {"series", list_plot_figure(facts)},
            {"matrix", matrix_entry_map(facts)},
            {"bars", record_members_figure(facts, 2)},
            {"series", letter_shift_figure(runner, facts)},
        };
        int pushed = 0;
        for (auto& [word, drawing] : group) {
            if (pushed >= 2) break;
            if (push(word, std::move(drawing))) ++pushed;
        }
    }

    // 11. Map of the first input's category output over the first two inputs.
    if (sweeps.size() >= 2 && sweeps[0].kind == SweepKind::Whole && sweeps[1].kind == SweepKind::Whole &&
        !sweeps[0].text_number && !sweeps[1].text_number && sweeps[0].shade) {
        push("decision", grid_figure(runner, facts, sweeps[0], sweeps[1]));
    }

    // 12. Second sweep, over the next input.
    const std::size_t k = first_sweep ? 1 : 0;
    const auto second_count = [&] {
        const std::uint64_t r = R();
        return std::max<std::uint64_t>(std::min<std::uint64_t>(r, 9), r * 6 / 10);
    };
    if (sweeps.size() > k && own.size() <= 2) {
        std::uint64_t n = second_count();
        bool drawn = false;
        if (n >= 5)
            drawn = push(sweep_kind_word(sweeps[k]),
                         sweep_figure(runner, facts, sweeps[k], std::min<std::uint64_t>(n, 29)));
        if (!drawn && sweeps.size() > k + 1 && own.size() <= 2) {
            n = second_count();
            if (n >= 5)
                push(sweep_kind_word(sweeps[k + 1]),
                     sweep_figure(runner, facts, sweeps[k + 1], std::min<std::uint64_t>(n, 29)));
        }
    }

    // 13. Prefix figures of word inputs.
    if (own.size() < 2 && !facts.shown.empty() && !facts.shown[0].index) push("series", prefix_figure(runner, facts));

    // 14. Fallbacks: the answer's values as bars.
    if (own.size() < 2) push("bars", values_figure(facts, 2));
    if (own.empty() && native.empty()) {
        push("bars", record_members_figure(facts, 1));
        if (own.empty()) push("bars", values_figure(facts, 1));
    }

    // 15. The native figures, then the own ones.
    std::vector<Figure> figures = std::move(native);
    for (Figure& f : own) figures.push_back(std::move(f));
    return finish(std::move(figures), runner);
}

}  // namespace kz

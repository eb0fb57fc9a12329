// Bars of the illustrated value for every choice of a choice or yes/no input,
// every other input as the user gave it: one re-run per other choice, the
// user's own choice taken from the solved answer and highlighted.
#include <algorithm>
#include <cmath>

#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

// One bar of the chart. An empty value means that the choice gave no number; the entry is still
// kept, so labels and values stay parallel.
struct ChoiceEntry {
    std::string label;
    std::optional<double> value;
};

// A bar chart of one series with at most one highlighted category.
std::string single_series_bars(const std::vector<std::string>& categories, const BarSeries& series,
                               std::optional<std::size_t> highlight, std::string_view x_title, std::string_view y_title,
                               std::string_view title) {
    std::vector<std::size_t> highlights;
    if (highlight) highlights.push_back(*highlight);
    return bar_chart(categories, {series}, highlights, x_title, y_title, title);
}

// "low: 3.5; high: no answer" pieces, one per entry.
std::vector<std::string> choice_lines(const std::vector<ChoiceEntry>& entries) {
    std::vector<std::string> lines;
    for (const ChoiceEntry& e : entries)
        lines.push_back(e.label + ": " + (e.value ? number_text(4, *e.value) : std::string("no answer")));
    return lines;
}

}  // namespace

// Re-runs the capability once for each choice the user did not make and reads the same output from
// each result. The model is required because a re-run's answer can only be turned into output
// records with it. Nothing is drawn without a shown value, as there would be nothing to compare.
std::optional<FigureDrawing> choice_bars(FigureRunner& runner, const AnswerFacts& facts, std::size_t input) {
    if (input >= facts.inputs.size() || facts.shown.empty() || !runner.model) return std::nullopt;
    const GivenPair& given = facts.inputs[input];
    const InputView* view = first_view(facts.views, given.first);
    if (!view || (view->type != "choice" && view->type != "boolean")) return std::nullopt;
    // One choice leaves nothing to compare. Twelve choices cost at most eleven re-runs when the
    // user's own choice is among them.
    if (view->choices.size() < 2 || view->choices.size() > 12) return std::nullopt;

    const ValueRef& focus = facts.shown[0];
    // Trimmed and in lower case, so that " High " typed by the user still matches the declared
    // choice "high".
    const std::string user = lower_text(trim_unicode_space(input_value_text(given.second).value_or("")));
    std::vector<ChoiceEntry> entries;
    std::optional<std::size_t> highlight;
    for (std::size_t i = 0; i < view->choices.size(); ++i) {
        const std::string& c = view->choices[i];
        ChoiceEntry entry{c, std::nullopt};
        // The user's choice takes its number from the solved answer and spends no run. If the text
        // matches no choice, every choice is re-run and no bar is highlighted.
        if (lower_text(c) == user) {
            entry.value = referenced_number(facts.outputs, focus);
            highlight = i;
        } else if (std::optional<Answer> run = run_for_figure(runner, inputs_with_text(facts.inputs, given.first, c))) {
            // The focus found in the solved answer is looked up again in the re-run's records, so
            // all bars show the same output, or the same element of a list.
            entry.value = referenced_number(output_records(*runner.model, runner.key, *run), focus);
        }
        // Pushed even without a value: highlight holds the index i, which is the right bar only
        // while entries and choices have equal positions.
        entries.push_back(std::move(entry));
    }

    std::optional<double> lo;
    std::optional<double> hi;
    std::size_t present = 0;
    for (const ChoiceEntry& e : entries) {
        if (!e.value) continue;
        ++present;
        lo = lo ? std::min(*lo, *e.value) : *e.value;
        hi = hi ? std::max(*hi, *e.value) : *e.value;
    }
    // Equal bars tell nothing, so a spread within rounding of the larger magnitude gives no
    // figure: 5 and 5 differ by 0, below 5e-12. The test is <= so that all zeros are dropped too.
    // The count comes first because lo and hi are empty when no value is present.
    if (present < 2 || *hi - *lo <= 1e-12 * std::max(std::fabs(*hi), std::fabs(*lo))) return std::nullopt;

    const std::string label = value_label(facts.outputs, focus);
    std::vector<std::string> categories;
    BarSeries series;
    for (const ChoiceEntry& e : entries) {
        categories.push_back(e.label);
        series.values.push_back(e.value);
    }
    std::string lines;
    // Choices without a number are listed here as "no answer", so the description accounts for a
    // missing bar.
    for (const std::string& line : choice_lines(entries)) lines += (lines.empty() ? "" : "; ") + line;

    FigureDrawing d;
    d.body = single_series_bars(categories, series, highlight, capitalize_first(truncate_text(view->meaning, 50)),
                                label, facts.headline);
    d.title = truncate_text(strip_parenthesized(label), 60) + " for each choice of " +
              sentence_case(truncate_text(view->meaning, 50));
    d.description = capitalize_first(strip_parenthesized(label)) + " for every choice of " + given.first +
                    ", every other input as you entered it (highlighted: your choice). " + lines + ".";
    return d;
}

}  // namespace kz

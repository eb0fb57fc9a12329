// Answers over genotypes typed as letter pairs (AaBb): bars for the three
// genotypes of every gene of the last genotype input, one gene changed per
// run, and a 3 x 3 map over the first genes of the first two inputs.
#include <cmath>
#include <limits>

#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

// A text input that passed as a genotype. The genes join up to text again: "AaBb" holds "Aa" and
// "Bb".
struct GenotypeInput {
    std::string name;
    std::string text;
    std::vector<std::string> genes;  // pairs of characters as typed
};

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Collects the text inputs that read as genotypes, in the order given, which decides the roles
// later: the last one gets the bars, the first two the map.
std::vector<GenotypeInput> genotype_inputs(const AnswerFacts& facts) {
    std::vector<GenotypeInput> out;
    for (const GivenPair& given : facts.inputs) {
        const InputView* view = first_view(facts.views, given.first);
        if (!view || view->type != "text") continue;
        const std::optional<std::string> value = input_value_text(given.second);
        if (!value) continue;
        const std::string text(trim_unicode_space(*value));
        // Two characters per gene, so one to eight genes; an odd length cannot split into pairs.
        if (text.size() < 2 || text.size() > 16 || text.size() % 2 != 0) continue;
        GenotypeInput g{given.first, text, {}};
        bool ok = true;
        for (std::size_t i = 0; i < text.size() && ok; i += 2) {
            // Both characters of a pair must be the same letter, whatever their case: "AaBb"
            // passes, "AaBC" fails at its second pair. One bad pair drops the whole input.
            ok = ascii_letter(text[i]) && ascii_letter(text[i + 1]) && lower(text[i]) == lower(text[i + 1]);
            g.genes.push_back(text.substr(i, 2));
        }
        if (ok) out.push_back(std::move(g));
    }
    return out;
}

// The genes as a lower-case signature, "ab" for both "AaBb" and "AABB", by which inputs over the
// same genes in the same order are recognised.
std::string gene_letters(const GenotypeInput& g) {
    std::string out;
    for (const std::string& gene : g.genes) out += lower(gene[0]);
    return out;
}

// UU, the heterozygote, LL.
std::vector<std::string> genotypes_of(const std::string& gene) {
    const char u = upper(gene[0]);
    const char l = lower(gene[0]);
    // A mixed pair keeps the order typed. For "aA" the list is AA, aA, aa, so the user's own
    // genotype is still found by plain comparison; "Aa" in its place would match nothing and cost
    // a needless run.
    const std::string hetero = gene[0] != gene[1] ? gene : std::string{u, l};
    return {std::string{u, u}, hetero, std::string{l, l}};
}

// Rebuilds the text with gene j replaced: "AaBb" with j = 1 and "bb" gives "Aabb".
std::string with_gene(const GenotypeInput& g, std::size_t j, const std::string& genotype) {
    std::string out;
    for (std::size_t i = 0; i < g.genes.size(); ++i) out += i == j ? genotype : g.genes[i];
    return out;
}

}  // namespace

// Returns no, one or two drawings: the bars first, then the map. Each has its own run requirement
// and its own minimum of values, so the map can come without the bars.
std::vector<std::optional<FigureDrawing>> genotype_figure(FigureRunner& runner, const AnswerFacts& facts) {
    std::vector<std::optional<FigureDrawing>> result;
    if (facts.shown.empty() || !runner.model) return result;
    const std::vector<GenotypeInput> inputs = genotype_inputs(facts);
    if (inputs.size() < 2) return result;
    // Every genotype input must cover the same genes in the same order, so "AaBb" beside "BbAa"
    // gives no figure.
    for (const GenotypeInput& g : inputs)
        if (gene_letters(g) != gene_letters(inputs[0])) return result;

    const ValueRef& ref = facts.shown[0];
    const std::optional<double> solved = referenced_number(facts.outputs, ref);
    const std::string solved_text = solved ? number_text(4, *solved) : std::string();
    const std::string label = value_label(facts.outputs, ref);
    const std::string short_label = strip_parenthesized(label);
    const std::string value_name = value_ref_text(ref);
    // Runs one changed set of inputs and reads the shown value from it. No result stands alike for
    // a run that gave no answer and for an answer without that number.
    const auto value_of_run = [&](const std::vector<GivenPair>& given) -> std::optional<double> {
        const std::optional<Answer> run = run_for_figure(runner, given);
        if (!run) return std::nullopt;
        return referenced_number(output_records(*runner.model, runner.key, *run), ref);
    };

    // Bars over every genotype of every gene of the last genotype input.
    const GenotypeInput& p = inputs.back();
    const std::size_t k = p.genes.size();
    // Each gene has three genotypes and one of them is the user's, already solved, so two runs per
    // gene suffice: "AaBb" needs 4 runs for 6 bars. Without enough runs for the full set, none is
    // started.
    if (remaining_runs(runner) >= 2 * k) {
        std::vector<std::string> categories;
        BarSeries series;
        std::vector<std::size_t> highlights;
        std::size_t present = 0;
        for (std::size_t j = 0; j < k; ++j) {
            for (const std::string& g : genotypes_of(p.genes[j])) {
                std::optional<double> value;
                if (g == p.genes[j]) {
                    value = solved;
                    // The size before the push is the index of the bar about to be added. One
                    // genotype per gene matches, so every gene has one highlighted bar.
                    highlights.push_back(categories.size());
                } else {
                    value = value_of_run(inputs_with_text(facts.inputs, p.name, with_gene(p, j, g)));
                }
                if (value) ++present;
                // Added even when the run gave no value, which keeps the highlight indexes and the
                // groups of three in step.
                categories.push_back(g);
                series.values.push_back(value);
            }
        }
        // A single value gives nothing to compare, so at least two are needed.
        if (present > 1) {
            FigureDrawing d;
            d.body =
                bar_chart(categories, {series}, highlights, "Genotype of one gene of " + p.name, label, facts.headline);
            d.title = capitalize_first(truncate_text(short_label, 50)) + " for each genotype of each gene of " + p.name;
            d.description = "Each bar: " + sentence_case(short_label) + " with one gene of " + p.name +
                            " changed to the genotype under it, every other gene and input as you entered them. "
                            "Highlighted: your " +
                            p.name + " = " + p.text + ", which gives " + value_name + " = " + solved_text + ".";
            result.emplace_back(std::move(d));
        }
    }

    // The first gene of the first input down, of the second across.
    if (remaining_runs(runner) < 8) return result;
    const GenotypeInput& a = inputs[0];
    const GenotypeInput& b = inputs[1];
    const std::vector<std::string> rows = genotypes_of(a.genes[0]);
    const std::vector<std::string> columns = genotypes_of(b.genes[0]);
    // NaN marks the cells without a value; the count of finite cells is kept beside it.
    std::vector<std::vector<double>> grid(3, std::vector<double>(3, std::numeric_limits<double>::quiet_NaN()));
    std::size_t finite = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            std::optional<double> value;
            // Only the cell where both first genes are as typed equals the solved answer; a match
            // in the row or the column alone still needs a run.
            if (rows[i] == a.genes[0] && columns[j] == b.genes[0]) {
                value = solved;
            } else {
                std::vector<GivenPair> given = inputs_with_text(facts.inputs, a.name, with_gene(a, 0, rows[i]));
                // Applied to the inputs already changed for the row, so that both genes differ in
                // the same run. Starting from facts.inputs again would lose the row's change.
                given = inputs_with_text(given, b.name, with_gene(b, 0, columns[j]));
                value = value_of_run(given);
            }
            if (value) {
                grid[i][j] = *value;
                ++finite;
            }
        }
    }
    // With fewer than four of the nine cells filled the map is left out, and any bars drawn above
    // are still returned.
    if (finite < 4) return result;
    std::vector<std::string> row_labels;
    std::vector<std::string> column_labels;
    for (const std::string& g : rows) row_labels.push_back(a.name + " " + g);
    for (const std::string& g : columns) column_labels.push_back(b.name + " " + g);
    FigureDrawing d;
    d.body = heatmap_cells(grid, row_labels, column_labels, facts.headline);
    d.title = capitalize_first(truncate_text(short_label, 40)) + " for every genotype of the first gene of " + a.name +
              " and " + b.name;
    d.description = "Each cell: " + sentence_case(short_label) + " with the first gene of " + a.name +
                    " (row) and of " + b.name +
                    " (column) as labelled, every other gene and input as you entered them (your " + a.name + " = " +
                    a.text + ", " + b.name + " = " + b.text + "; " + value_name + " = " + solved_text + ").";
    result.emplace_back(std::move(d));
    return result;
}

}  // namespace kz

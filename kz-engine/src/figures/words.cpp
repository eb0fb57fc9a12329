// Answers over words: how far each letter of a text input moved in a text
// output, and the illustrated value for growing prefixes of one word input
// (a line) or of two (a grid of cells).
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

// Plain range tests leave the result independent of the locale and accept negative char values, so
// bytes of a multi-byte UTF-8 character simply fail.
bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Drops everything except A to Z and a to z, keeping order and case: "Ab, c!" becomes "Abc".
// letter_shift_figure can then pair letters by position even if spacing or punctuation differs.
std::string ascii_letters(std::string_view text) {
    std::string out;
    for (char c : text)
        if (ascii_letter(c)) out += c;
    return out;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A word or words: letters A to Z in either case, spaces, and alphabetic
// characters from code point 170 up.
bool word_text(std::string_view text) {
    // U8_NEXT works with 32-bit indexes, so the size is clamped before the cast.
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::int32_t i = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT(text.data(), i, n, c);
        // U8_NEXT yields a negative code point for an ill-formed sequence, and one such sequence
        // rejects the whole text.
        if (c < 0) return false;
        if (c < 128) {
            if (!ascii_letter(static_cast<char>(c)) && c != ' ') return false;
        } else if (c < 170 || !u_isUAlphabetic(c)) {
            return false;
        }
    }
    // Empty text also gets here and passes; word_inputs excludes it through its minimum of 3
    // characters.
    return true;
}

// Length counts elements, not bytes, so a character held as one multi-byte element is never cut. A
// length beyond the end gives the whole text.
std::string prefix_of(const std::vector<std::string_view>& characters, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length && i < characters.size(); ++i) out += characters[i];
    return out;
}

// The tolerance is relative to the larger magnitude: around 1000 a spread up to 1e-9 counts as
// flat. Two zeros are flat too, because the comparison includes equality.
bool flat(double hi, double lo) { return hi - lo <= 1e-12 * std::max(std::fabs(hi), std::fabs(lo)); }

// Evaluates the focus value on selected prefixes of the word and joins the results into a line. A
// prefix without a value leaves a gap instead of stopping the figure.
std::optional<FigureDrawing> one_word_prefixes(FigureRunner& runner, const AnswerFacts& facts, const ValueRef& focus,
                                               const WordInput& word, const std::string& label) {
    const std::vector<std::string_view> characters = utf8_characters(word.text);
    const std::size_t n = characters.size();
    // Bounds the number of prefixes by the runs still available and by 40, whichever is smaller.
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_runs(runner), 40));
    const std::optional<double> full = referenced_number(facts.outputs, focus);
    ChartSeries series;
    std::size_t present = 0;
    std::optional<double> lo;
    std::optional<double> hi;
    for (std::size_t l : prefix_lengths(n, k)) {
        std::optional<double> value;
        // The full word was already answered, so its value comes from the given outputs and costs
        // no run.
        if (l == n) {
            value = full;
        } else if (std::optional<Answer> run =
                       run_for_figure(runner, inputs_with_text(facts.inputs, word.name, prefix_of(characters, l)))) {
            value = referenced_number(output_records(*runner.model, runner.key, *run), focus);
        }
        // The extremes are tracked only over prefixes that gave a value; they feed the flatness
        // test below.
        if (value) {
            ++present;
            lo = lo ? std::min(*lo, *value) : *value;
            hi = hi ? std::max(*hi, *value) : *value;
            series.points.push_back(ChartPoint{static_cast<double>(l), *value});
        } else {
            series.points.push_back(std::nullopt);
        }
    }
    // The count is tested first because lo and hi are set only once a value is present; reordering
    // could dereference empty optionals. The full value is required since it is the highlighted
    // point and is quoted in the description.
    if (present < 3 || flat(*hi, *lo) || !full) return std::nullopt;

    const std::string s = strip_parenthesized(label);
    FigureDrawing d;
    d.body =
        line_chart({series}, {}, "Length of the prefix of " + word.name, 1.0, static_cast<double>(n), label,
                   ChartPoint{static_cast<double>(n), *full}, "your full input", facts.headline, true, false, false);
    d.title = truncate_text(s, 50) + " for growing prefixes of " + word.name;
    d.description = capitalize_first(s) + " for the first 1, 2, ... letters of " + word.name +
                    "; the last point is your full input (" + value_ref_text(focus) + " = " + number_text(4, *full) +
                    ").";
    return d;
}

// Fills a grid in which row i and column j combine one prefix of each word. All other inputs keep
// their given values.
std::optional<FigureDrawing> prefix_grid_figure(FigureRunner& runner, const AnswerFacts& facts, const ValueRef& focus,
                                                const WordInput& first, const WordInput& second,
                                                const std::string& label) {
    const std::vector<std::string_view> c1 = utf8_characters(first.text);
    const std::vector<std::string_view> c2 = utf8_characters(second.text);
    // The side m is chosen so that m * m cells fit in the remaining runs: 50 left gives m = 7 and
    // at most 49 cells, while 100 or more gives 10.
    const std::uint64_t left = remaining_runs(runner);
    std::uint64_t m = 0;  // floor(sqrt(left)), at most 10
    while (m < 10 && (m + 1) * (m + 1) <= left) ++m;
    // Fewer than 9 remaining runs end here, before any of them is spent.
    if (m < 3) return std::nullopt;
    const std::vector<std::size_t> rows = prefix_lengths(c1.size(), static_cast<std::size_t>(m));
    const std::vector<std::size_t> columns = prefix_lengths(c2.size(), static_cast<std::size_t>(m));
    // NaN marks a cell without a value, so a failed run keeps its place in the grid.
    std::vector<std::vector<double>> grid(
        rows.size(), std::vector<double>(columns.size(), std::numeric_limits<double>::quiet_NaN()));
    std::size_t finite = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < columns.size(); ++j) {
            std::optional<double> value;
            // Both lengths being full means the original inputs, whose answer is already at hand.
            if (rows[i] == c1.size() && columns[j] == c2.size()) {
                value = referenced_number(facts.outputs, focus);
            } else {
                // The second substitution starts from the result of the first; starting again from
                // facts.inputs would lose the first prefix.
                std::vector<GivenPair> given = inputs_with_text(facts.inputs, first.name, prefix_of(c1, rows[i]));
                given = inputs_with_text(given, second.name, prefix_of(c2, columns[j]));
                if (std::optional<Answer> run = run_for_figure(runner, given))
                    value = referenced_number(output_records(*runner.model, runner.key, *run), focus);
            }
            if (value) {
                grid[i][j] = *value;
                ++finite;
            }
        }
    }
    if (finite < 4) return std::nullopt;
    const std::string s = strip_parenthesized(label);
    FigureDrawing d;
    d.body = heatmap_cells(grid, prefix_labels(rows, c1), prefix_labels(columns, c2), facts.headline);
    d.title = truncate_text(s, 50) + " for the prefixes of " + first.name + " and " + second.name;
    d.description = "Each cell: " + sentence_case(s) + " for the first letters of " + first.name +
                    " (row, its last letters shown) and of " + second.name +
                    " (column); the bottom-right cell is your full input.";
    return d;
}

}  // namespace

// Collects word-like text inputs in the order given and stops at the limit. Inputs without a view,
// of another type or without a text value are passed over.
std::vector<WordInput> word_inputs(const std::vector<GivenPair>& inputs, const std::vector<InputView>& views,
                                   std::size_t limit) {
    std::vector<WordInput> out;
    for (const GivenPair& given : inputs) {
        if (out.size() >= limit) break;
        const InputView* view = first_view(views, given.first);
        if (!view || view->type != "text") continue;
        const std::optional<std::string> text = input_value_text(given.second);
        if (!text) continue;
        const std::size_t n = char_count(*text);
        // The length is counted in characters. The lower bound of 3 leaves enough prefixes for a
        // line, which needs three values.
        if (n < 3 || n > 400 || !word_text(*text)) continue;
        out.push_back(WordInput{given.first, *text});
    }
    return out;
}

// Picks increasing lengths from 1 to full, at most count of them when count is at least 1. For a
// nonzero full, the last length is full itself, which the figures rely on for their final point or
// cell.
std::vector<std::size_t> prefix_lengths(std::size_t full, std::size_t count) {
    std::vector<std::size_t> out;
    if (count >= full) {
        for (std::size_t l = 1; l <= full; ++l) out.push_back(l);
    } else if (count <= 1) {
        // Handled apart because the spacing formula divides by count - 1. The full length is kept
        // even for a count of 0, since the callers take it from the existing answer.
        out.push_back(full);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            // Multiplying before dividing spreads the rounding evenly and hits both ends exactly.
            // With full = 10 and count = 4 the lengths are 1, 4, 7 and 10.
            const std::size_t l = i * (full - 1) / (count - 1) + 1;
            if (out.empty() || out.back() != l) out.push_back(l);
        }
    }
    return out;
}

// Neighbouring prefixes share their beginning and differ at the end, so the tail is what tells the
// labels apart.
std::vector<std::string> prefix_labels(const std::vector<std::size_t>& lengths,
                                       const std::vector<std::string_view>& characters) {
    std::vector<std::string> out;
    for (std::size_t l : lengths) out.push_back(keep_tail(prefix_of(characters, l), 6));
    return out;
}

// Works from the given answer alone and needs no model run. The first text input and output whose
// letters pair up and differ decide the figure.
std::optional<FigureDrawing> letter_shift_figure(FigureRunner&, const AnswerFacts& facts) {
    if (facts.inputs.empty() || facts.views.empty()) return std::nullopt;
    for (const GivenPair& given : facts.inputs) {
        const InputView* view = first_view(facts.views, given.first);
        if (!view || view->type != "text") continue;
        const std::optional<std::string> text = input_value_text(given.second);
        if (!text) return std::nullopt;
        const std::string a = ascii_letters(*text);
        for (const OutputRecord& o : facts.outputs) {
            if (!o.value.is_string()) continue;
            const std::string b = ascii_letters(o.value.as_string());
            // Positions can only be compared when both sides have equally many letters.
            if (a.size() != b.size() || a.size() < 2 || a.size() > 400) continue;
            // Case is ignored here, so an output that merely changes capitals is not drawn as a
            // shift.
            bool differs = false;
            for (std::size_t i = 0; i < a.size(); ++i) differs = differs || lower(a[i]) != lower(b[i]);
            if (!differs) continue;

            std::vector<std::string> categories;
            BarSeries series;
            for (std::size_t i = 0; i < a.size() && i < 40; ++i) {
                categories.push_back(std::string{a[i], b[i]});
                // The remainder keeps the sign of the difference, hence the correction after it.
                // From Y to B the difference is 66 - 89 = -23, and adding 26 gives 3 places
                // forward.
                int shift = (upper(b[i]) - upper(a[i])) % 26;
                if (shift < 0) shift += 26;
                series.values.push_back(static_cast<double>(shift));
            }
            FigureDrawing d;
            d.body = bar_chart(categories, {series}, {}, "Letter (in, out)", "Shift in the alphabet", facts.headline);
            d.title = "How far each letter of " + given.first + " moves";
            d.description = "For each letter of " + given.first + " and the same position of " + o.name +
                            ": how many places along the alphabet (A to Z, wrapping round) it moved" +
                            (a.size() > 40 ? " (first 40 letters)" : "") + ".";
            return d;
        }
    }
    return std::nullopt;
}

// Draws only for a first shown value without an index, and needs the model because the helpers
// dereference it to read the outputs of each run.
std::optional<FigureDrawing> prefix_figure(FigureRunner& runner, const AnswerFacts& facts) {
    if (facts.shown.empty() || facts.shown[0].index || !runner.model) return std::nullopt;
    const ValueRef& focus = facts.shown[0];
    // The limit of 2 means that with three or more word inputs the first two make the grid and the
    // rest stay fixed.
    const std::vector<WordInput> words = word_inputs(facts.inputs, facts.views, 2);
    const std::string label = value_label(facts.outputs, focus);
    if (words.size() == 1) return one_word_prefixes(runner, facts, focus, words[0], label);
    if (words.size() == 2) return prefix_grid_figure(runner, facts, focus, words[0], words[1], label);
    return std::nullopt;
}

}  // namespace kz

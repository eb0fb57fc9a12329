// Answers over truth values typed into a text input: a list of assignments
// (p = 1, q = false) or up to three formulas (p and not q). The capability is
// run once per assignment of true and false to the variables, with the text
// rewritten, and the answers are drawn as a truth table (up to 4 variables)
// or a Karnaugh map (5 or 6).
#include <algorithm>
#include <cmath>

#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

// Writes the lowest `bits` bits, most significant first, so bit_label(2, 3) gives "010". Higher
// bits are dropped and zero bits give an empty string.
std::string bit_label(std::uint64_t number, std::size_t bits) {
    std::string out;
    for (std::size_t k = bits; k > 0; --k) out += ((number >> (k - 1)) & 1U) ? '1' : '0';
    return out;
}

namespace {

std::string f1(double x) { return fixed_text(x, 1); }
std::string f0(double x) { return fixed_text(x, 0); }

// Variable i of n sits at bit n - 1 - i, so the first variable is the most significant and rows
// count upward in binary: with n = 3, row 4 (100) sets only variable 0. The row packing further
// down and the map's cell index rely on this same order. i must be below n, or the unsigned
// subtraction wraps.
bool bit_of(std::size_t row, std::size_t n, std::size_t i) { return ((row >> (n - 1 - i)) & 1U) != 0; }

}  // namespace

// Draws a header line and 2^n rows, variables on the left and answer columns on the right. Entry r
// of a column's values belongs to row r, and ring_row counts only when ring is true.
std::string truth_table_grid(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns,
                             bool ring, std::size_t ring_row, std::string_view title) {
    const std::size_t n = variables.size();
    const std::size_t k = columns.size();
    const std::size_t rows = std::size_t{1} << n;
    const double width = static_cast<double>(n + k);
    // The extra line is the header. Four variables make 17 lines of about 17.6 units; three make
    // 9, whose 33.3 is capped at 24.
    const double rh = std::min(300.0 / static_cast<double>(rows + 1), 24.0);
    const double cw = std::min(440.0 / width, 72.0);
    // Centres the table in a width of 520: five columns at the 72 cap take 360, so x0 is 80.
    const double x0 = (520.0 - width * cw) / 2;
    const double y0 = (300.0 - static_cast<double>(rows + 1) * rh) / 2 + 34;
    const double ty = 0.72 * rh;
    const double fs = std::clamp(0.72 * rh, 8.0, 14.0);
    // Longest header name in characters, from an allowance of 6.8 units each: a 72-wide column
    // keeps 10, and no column goes below 3.
    const std::size_t cut = std::max<std::size_t>(3, static_cast<std::size_t>(std::floor(cw / 6.8)));

    std::string out;
    chart_title(out, title);
    // The content goes into the markup as given, so callers escape names and numbers first; the
    // literals "0", "1" and "-" need no escaping.
    const auto text = [&](std::string_view cls, double x, double y, std::string_view content) {
        out += "<text class=\"" + std::string(cls) + "\" x=\"" + f1(x) + "\" y=\"" + f1(y) +
               "\" text-anchor=\"middle\" font-size=\"" + f0(fs) + "\">" + std::string(content) + "</text>";
    };
    for (std::size_t j = 0; j < n + k; ++j) {
        const std::string& name = j < n ? variables[j] : columns[j - n].name;
        // Truncate before escaping: the other way round, the cut could fall inside an escaped
        // character and leave broken markup.
        text("kzp-bt", x0 + (static_cast<double>(j) + 0.5) * cw, y0 + ty, xml_escape(truncate_text(name, cut)));
    }
    const double xv = x0 + static_cast<double>(n) * cw;
    // One rule separates the variables from the answers, the other runs under the header.
    out += "<line class=\"kzp-g\" x1=\"" + f1(xv) + "\" y1=\"" + f1(y0) + "\" x2=\"" + f1(xv) + "\" y2=\"" +
           f1(y0 + static_cast<double>(rows + 1) * rh) + "\"/><line class=\"kzp-g\" x1=\"" + f1(x0) + "\" y1=\"" +
           f1(y0 + rh) + "\" x2=\"" + f1(x0 + width * cw) + "\" y2=\"" + f1(y0 + rh) + "\"/>";
    for (std::size_t r = 0; r < rows; ++r) {
        const double top = y0 + static_cast<double>(r + 1) * rh;
        for (std::size_t i = 0; i < n; ++i)
            text("kzp-t", x0 + (static_cast<double>(i) + 0.5) * cw, top + ty, bit_of(r, n, i) ? "1" : "0");
        for (std::size_t c = 0; c < k; ++c) {
            const double left = x0 + static_cast<double>(n + c) * cw;
            const std::vector<std::optional<double>>& values = columns[c].values;
            // The bounds check must come before the index. A row without a value gets a dash,
            // which keeps a run that gave no answer distinct from a computed 0.
            if (r < values.size() && values[r]) {
                const double v = *values[r];
                // The class only separates zero from nonzero, so -2.5 is drawn like 1.
                out += "<rect class=\"" + std::string(v == 0.0 ? "kzp-b4" : "kzp-b") + "\" x=\"" + f1(left + 3) +
                       "\" y=\"" + f1(top + 1) + "\" width=\"" + f1(cw - 6) + "\" height=\"" + f1(rh - 2) + "\"/>";
                text("kzp-ct", left + cw / 2, top + ty, xml_escape(number_text(4, v)));
            } else {
                text("kzp-t", left + cw / 2, top + ty, "-");
            }
        }
        // Added after the row's cells, because SVG paints later elements on top.
        if (ring && r == ring_row)
            out += "<rect class=\"kzp-k\" x=\"" + f1(x0 - 2) + "\" y=\"" + f1(top) + "\" width=\"" +
                   f1(width * cw + 4) + "\" height=\"" + f1(rh) + "\"/>";
    }
    return out;
}

// Draws one column of values as a grid whose row and column headings follow Gray code, so cells
// next to each other differ in exactly one variable. The values are still indexed by plain binary
// row number, as in the table.
std::string karnaugh_grid(const std::vector<std::string>& variables, const std::vector<std::optional<double>>& values,
                          bool ring, std::size_t ring_row, std::string_view title) {
    const std::size_t n = variables.size();
    // The first n / 2 variables label the rows and the rest the columns: five variables give 4
    // rows by 8 columns, six give 8 by 8.
    const std::size_t row_vars = n / 2;
    const std::size_t column_vars = n - row_vars;
    const std::size_t rows = std::size_t{1} << row_vars;
    const std::size_t columns = std::size_t{1} << column_vars;
    // Cells are square, so the tighter direction decides: 47.5 for a 4 by 8 map (380 / 8), 30 for
    // 8 by 8 (240 / 8).
    const double t = std::min({380.0 / static_cast<double>(columns), 240.0 / static_cast<double>(rows), 48.0});
    // Centres the grid in a band 380 wide that starts at 120, which leaves room on the left for
    // the row labels. An 8 by 8 map is 240 wide and starts at 190.
    const double x0 = (380.0 - static_cast<double>(columns) * t) / 2 + 120;
    const double fs = std::clamp(0.4 * t, 8.0, 14.0);

    std::string out;
    chart_title(out, title);
    const std::vector<std::string> row_names(variables.begin(), variables.begin() + static_cast<long>(row_vars));
    const std::vector<std::string> column_names(variables.begin() + static_cast<long>(row_vars), variables.end());
    out += "<text class=\"kzp-l\" x=\"" + f1(x0 + static_cast<double>(columns) * t / 2) +
           "\" y=\"48\" text-anchor=\"middle\">" + xml_escape(join_text(column_names, " ")) +
           "</text><text class=\"kzp-l\" x=\"" + f1(x0 - 40) + "\" y=\"68.0\" text-anchor=\"end\">" +
           xml_escape(join_text(row_names, " ")) + "</text>";
    // j ^ (j >> 1) turns a position into its Gray code: 0, 1, 3, 2, 6, 7, 5, 4 for eight columns.
    for (std::size_t j = 0; j < columns; ++j)
        out += "<text class=\"kzp-lt\" x=\"" + f1(x0 + (static_cast<double>(j) + 0.5) * t) +
               "\" y=\"68.0\" text-anchor=\"middle\">" + bit_label(j ^ (j >> 1), column_vars) + "</text>";
    for (std::size_t i = 0; i < rows; ++i) {
        const double top = 74 + static_cast<double>(i) * t;
        out += "<text class=\"kzp-lt\" x=\"" + f1(x0 - 6) + "\" y=\"" + f1(top + t / 2 + 4) +
               "\" text-anchor=\"end\">" + bit_label(i ^ (i >> 1), row_vars) + "</text>";
        for (std::size_t j = 0; j < columns; ++j) {
            const double left = x0 + static_cast<double>(j) * t;
            // Turns the grid position back into a binary row number, with the row variables in the
            // high bits because they come first. With five variables, i = 2 and j = 3 have Gray
            // codes 11 and 010, giving 11010, or 26.
            const std::size_t idx = ((i ^ (i >> 1)) << column_vars) | (j ^ (j >> 1));
            // Starts with the quote that closes the class attribute, so it has to be appended
            // directly after a class name.
            const std::string box = "\" x=\"" + f1(left) + "\" y=\"" + f1(top) + "\" width=\"" + f1(t - 2) +
                                    "\" height=\"" + f1(t - 2) + "\"/>";
            if (idx < values.size() && values[idx]) {
                const double v = *values[idx];
                out += "<rect class=\"" + std::string(v == 0.0 ? "kzp-b4" : "kzp-b") + box +
                       "<text class=\"kzp-bt\" x=\"" + f1(left + t / 2 - 1) + "\" y=\"" + f1(top + t / 2 + 0.35 * fs) +
                       "\" text-anchor=\"middle\" font-size=\"" + f0(fs) + "\">" + xml_escape(number_text(4, v)) +
                       "</text>";
            } else {
                out += "<rect class=\"kzp-f" + box;
            }
            // Compares the binary index, not the grid position, so the ring follows its assignment
            // into the Gray-ordered layout.
            if (ring && idx == ring_row)
                out += "<rect class=\"kzp-k\" x=\"" + f1(left - 2) + "\" y=\"" + f1(top - 2) + "\" width=\"" +
                       f1(t + 2) + "\" height=\"" + f1(t + 2) + "\"/>";
        }
    }
    return out;
}

namespace {

struct TextInput {
    std::string name;
    std::string text;
};

// The occurrences come from scanning this same text, and both are handed together to
// substitute_values, so they must stay paired.
struct FormulaInput {
    std::string name;
    std::string text;
    std::vector<VariableOccurrence> occurrences;
};

// Keeps the order of facts.inputs, which later decides which text is tried first. Inputs without a
// view, of another type or without a text value are skipped.
std::vector<TextInput> text_inputs(const AnswerFacts& facts) {
    std::vector<TextInput> out;
    for (const GivenPair& given : facts.inputs) {
        const InputView* view = first_view(facts.views, given.first);
        if (!view || view->type != "text") continue;
        if (std::optional<std::string> t = input_value_text(given.second)) out.push_back({given.first, std::move(*t)});
    }
    return out;
}

// The number the figure tabulates: a finite number, or 1 and 0 for a truth value.
std::optional<double> answer_number(const std::vector<OutputRecord>& records, std::string_view name) {
    for (const OutputRecord& o : records) {
        if (o.name != name) continue;
        // The first record with the name settles the result: if its value is neither a truth value
        // nor a finite number, a later record of the same name is not consulted.
        if (o.value.is_bool()) return o.value.as_bool() ? 1.0 : 0.0;
        return finite_json_number(o.value);
    }
    return std::nullopt;
}

// The primary output when its value qualifies, else the first that does.
const OutputRecord* answer_output(const AnswerFacts& facts, bool numbers_too) {
    // Assignment lists accept numeric answers as well; formulas pass false, because their columns
    // are read as true or false.
    const auto qualifies = [numbers_too](const OutputRecord& o) {
        return o.value.is_bool() || (numbers_too && finite_json_number(o.value));
    };
    for (const OutputRecord& o : facts.outputs) {
        if (o.name != facts.primary) continue;
        if (qualifies(o)) return &o;
        // A primary output that does not qualify ends this search, and the loop below starts again
        // from the first output.
        break;
    }
    // The returned pointer refers into facts.outputs, so it is good only as long as facts is.
    for (const OutputRecord& o : facts.outputs)
        if (qualifies(o)) return &o;
    return nullptr;
}

// Changes only A to Z, whatever the locale, and keeps the length.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool upper_ascii(char c) { return c >= 'A' && c <= 'Z'; }

// The value written for a truth value in the form and case of the value it replaces.
std::string written_value(std::string_view old, bool value) {
    // Keeping the spelling lets the rewritten text read like the user's own: "FALSE" becomes
    // "TRUE", "False" becomes "True", "T" becomes "F" and "0" becomes "1". A form other than a
    // digit or a single t or f is written as a full word.
    const std::string lower = ascii_lower(old);
    std::string out;
    if (lower == "0" || lower == "1") {
        out = value ? "1" : "0";
    } else if (lower == "t" || lower == "f") {
        out = value ? "t" : "f";
    } else {
        out = value ? "true" : "false";
    }
    // Shifting letters by offset is sound here because an old value of "0" or "1" is not upper
    // case, so out holds only lower-case letters. A lone "T" takes this branch too.
    if (!old.empty() && std::all_of(old.begin(), old.end(), upper_ascii)) {
        for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
    } else if (!old.empty() && upper_ascii(old[0]) && out[0] >= 'a' && out[0] <= 'z') {
        out[0] = static_cast<char>(out[0] - 'a' + 'A');
    }
    return out;
}

std::string label_of(const OutputRecord& o) { return o.meaning.empty() ? o.name : o.meaning; }

// Tabulates the output over all 2^n assignments by rewriting only the value words in the input
// text. The row the user typed takes the answer already in facts and costs no run.
std::optional<FigureDrawing> assignment_table(FigureRunner& runner, const AnswerFacts& facts,
                                              const OutputRecord& output, const TextInput& input,
                                              const std::vector<Assignment>& assignments) {
    const std::size_t n = assignments.size();
    const std::size_t rows = std::size_t{1} << n;
    // The user's own row needs no run, hence the + 1: three assignments need 7 runs for 8 rows.
    if (remaining_runs(runner) + 1 < rows) return std::nullopt;
    std::vector<std::string> variables;
    std::size_t user = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Assignment& a = assignments[i];
        variables.push_back(a.name);
        const std::string v = ascii_lower(std::string_view(input.text).substr(a.start, a.end - a.start));
        // Packs the typed values into a row number in bit_of's order: p = 1, q = false gives
        // binary 10, row 2. Spellings outside these three leave the bit at 0.
        if (v == "true" || v == "1" || v == "t") user |= std::size_t{1} << (n - 1 - i);
    }

    TruthColumn column{output.name, {}};
    std::size_t present = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        std::optional<double> value;
        if (r == user) {
            value = answer_number(facts.outputs, output.name);
        } else {
            std::string text;
            // Marks how far the original text has been copied. Text between values is kept
            // verbatim, so for row 1 "p = 1, q = false" becomes "p = 0, q = true". The assignments
            // must be in text order without overlap, or a.start - at would wrap.
            std::size_t at = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const Assignment& a = assignments[i];
                text += input.text.substr(at, a.start - at);
                text += written_value(std::string_view(input.text).substr(a.start, a.end - a.start), bit_of(r, n, i));
                at = a.end;
            }
            text += input.text.substr(at);
            if (std::optional<Answer> run = run_for_figure(runner, inputs_with_text(facts.inputs, input.name, text)))
                value = answer_number(output_records(*runner.model, runner.key, *run), output.name);
        }
        if (value) ++present;
        // Pushed even when empty, so that the position in the column stays equal to the row
        // number.
        column.values.push_back(value);
    }
    // With fewer than two values there is nothing to compare, so no figure is drawn.
    if (present < 2) return std::nullopt;

    // Rows without a value are not counted here, yet the description still gives the total as all
    // rows.
    std::size_t nonzero = 0;
    for (const std::optional<double>& v : column.values)
        if (v && *v != 0.0) ++nonzero;
    // Five variables would need 33 table lines of about 9 units each, so the map takes over from
    // there.
    const bool map = n >= 5;
    const std::optional<double> own = answer_number(facts.outputs, output.name);
    FigureDrawing d;
    d.body = map ? karnaugh_grid(variables, column.values, true, user, facts.headline)
                 : truth_table_grid(variables, {column}, true, user, facts.headline);
    d.title = "Truth table: " + output.name + " for every value of " + truncate_text(join_text(variables, ", "), 40);
    d.description = capitalize_first(strip_parenthesized(label_of(output))) + " for each of the " +
                    std::to_string(rows) + " assignments of 0 and 1 to " + join_text(variables, ", ") +
                    (map ? " (cells ordered as a Karnaugh map)" : "") + ", each computed with that assignment as " +
                    input.name + " and your other inputs as entered; " + std::to_string(nonzero) + " of " +
                    std::to_string(rows) + " give a nonzero value. " + (map ? "Ringed cell" : "Ringed row") +
                    ": your " + input.name + " (" + truncate_text(input.text, 40) + ") gives " + output.name + " = " +
                    (own ? number_text(4, *own) : std::string()) + ".";
    return d;
}

// Works in stages: find a spelling of true that the capability answers, find which formulas can
// change the answer on their own, tabulate those, then tabulate all formulas together. Each stage
// draws on the same limited number of runs.
std::optional<FigureDrawing> formula_table(FigureRunner& runner, const AnswerFacts& facts,
                                           const std::vector<TextInput>& texts) {
    const OutputRecord* output = answer_output(facts, false);
    if (!output) return std::nullopt;
    std::vector<FormulaInput> formulas;
    for (const TextInput& t : texts) {
        // Only texts that scan as formulas count towards the three; others are passed over.
        if (formulas.size() >= 3) break;
        if (std::optional<FormulaScan> scan = scan_formula(t.text))
            formulas.push_back({t.name, t.text, std::move(scan->occurrences)});
    }
    if (formulas.empty()) return std::nullopt;
    std::vector<std::string> variables;
    for (const FormulaInput& f : formulas)
        for (const VariableOccurrence& o : f.occurrences) variables.push_back(o.name);
    // std::unique removes only neighbouring duplicates, so the sort must come first. It also fixes
    // the column order: "q and p" together with "p" gives p, q.
    std::sort(variables.begin(), variables.end());
    variables.erase(std::unique(variables.begin(), variables.end()), variables.end());
    const std::size_t n = variables.size();
    // Formulas without variables have nothing to vary, and six variables already mean 64 runs per
    // column.
    if (n == 0 || n > 6) return std::nullopt;
    const std::size_t rows = std::size_t{1} << n;
    // The least that can work is one probe plus one full column: 5 runs for two variables.
    if (remaining_runs(runner) < rows + 1) return std::nullopt;

    // Empty both when the run gives nothing and when its records hold no usable value for the
    // output.
    const auto number_of_run = [&](const std::vector<GivenPair>& inputs) -> std::optional<double> {
        std::optional<Answer> run = run_for_figure(runner, inputs);
        if (!run) return std::nullopt;
        return answer_number(output_records(*runner.model, runner.key, *run), output->name);
    };
    // Replaces the text of every formula in a copy of the inputs; the other inputs stay as the
    // user entered them.
    const auto all_holding = [&](const std::function<std::string(const FormulaInput&)>& text) {
        std::vector<GivenPair> inputs = facts.inputs;
        for (const FormulaInput& f : formulas) inputs = inputs_with_text(inputs, f.name, text(f));
        return inputs;
    };
    // Digits are tried first and words only if they bring no answer. The spelling that works is
    // used for all later substitutions.
    std::string true_text = "1";
    std::string false_text = "0";
    // The answer when every formula is a constant truth. It may be 0 or 1; later steps only ask
    // whether an answer equals it.
    std::optional<double> truth = number_of_run(all_holding([](const FormulaInput&) { return std::string("1"); }));
    if (!truth) {
        truth = number_of_run(all_holding([](const FormulaInput&) { return std::string("true"); }));
        if (!truth) return std::nullopt;
        true_text = "true";
        false_text = "false";
    }
    // With every formula held true, changing one of them shows the effect of that one alone.
    const std::vector<GivenPair> base = all_holding([&](const FormulaInput&) { return true_text; });
    const auto substituted = [&](const FormulaInput& f, std::size_t r) {
        return substitute_values(
            f.text, f.occurrences,
            [&](std::string_view name) {
                const auto it = std::find(variables.begin(), variables.end(), name);
                return it != variables.end() && bit_of(r, n, static_cast<std::size_t>(it - variables.begin()));
            },
            true_text, false_text);
    };

    // Formulas whose falsehood alone changes the answer. The value of any other formula cannot be
    // read off the output, so it gets no column.
    std::vector<const FormulaInput*> matter;
    for (const FormulaInput& f : formulas) {
        const std::uint64_t left = remaining_runs(runner);
        // Reserves one run for this probe and a full column for each formula accepted so far, for
        // this one and for the combined answer. With three variables and none accepted, that is 1
        // + 16 = 17 runs. The test for zero keeps the unsigned subtraction from wrapping.
        if ((left == 0 ? 0 : left - 1) < (matter.size() + 2) * rows) continue;
        const std::optional<double> v = number_of_run(inputs_with_text(base, f.name, false_text));
        // The pointers stay valid because formulas does not change size from here on.
        if (v && *v != *truth) matter.push_back(&f);
    }
    std::vector<TruthColumn> columns;
    for (const FormulaInput* f : matter) {
        TruthColumn column{f->name, {}};
        for (std::size_t r = 0; r < rows; ++r) {
            // The others are held true, so an answer equal to truth is taken as this formula being
            // true in row r. If truth is 0, an answer of 0 is recorded as 1 and an answer of 1 as
            // 0.
            const std::optional<double> v = number_of_run(inputs_with_text(base, f->name, substituted(*f, r)));
            column.values.push_back(v ? std::optional<double>(*v == *truth ? 1.0 : 0.0) : std::nullopt);
        }
        columns.push_back(std::move(column));
    }
    // A single formula that matters already has its column, so the second pass is skipped.
    // Otherwise the combined column goes last, with the output's own values, and later code relies
    // on that position.
    if (!(formulas.size() == 1 && matter.size() == 1)) {
        TruthColumn column{output->name, {}};
        for (std::size_t r = 0; r < rows; ++r)
            column.values.push_back(
                number_of_run(all_holding([&](const FormulaInput& f) { return substituted(f, r); })));
        columns.push_back(std::move(column));
    }
    const auto values_in = [](const TruthColumn& c) {
        return static_cast<std::size_t>(std::count_if(c.values.begin(), c.values.end(),
                                                      [](const std::optional<double>& v) { return v.has_value(); }));
    };
    if (std::none_of(columns.begin(), columns.end(), [&](const TruthColumn& c) { return values_in(c) >= 2; }))
        return std::nullopt;

    // The ring: the first output naming some of the variables with truth values.
    std::optional<std::size_t> ring;
    std::string ring_name;
    for (const OutputRecord& o : facts.outputs) {
        if (!o.value.is_object()) continue;
        const auto& members = o.value.members();
        // An object with more members than there are variables cannot be an assignment to them.
        if (members.empty() || members.size() > n) continue;
        std::size_t row = 0;
        bool usable = true;
        for (const auto& [name, value] : members) {
            const auto it = std::find(variables.begin(), variables.end(), name);
            const std::optional<double> x =
                value.is_bool() ? std::optional<double>(value.as_bool() ? 1.0 : 0.0) : finite_json_number(value);
            // One unknown name or value that is neither a truth value nor a finite number rules
            // out the whole object, and the search moves to the next output.
            if (it == variables.end() || !x) {
                usable = false;
                break;
            }
            // Variables the object leaves out stay 0: over p, q, r, an object with p and r true
            // gives binary 101, row 5.
            if (*x != 0.0) row |= std::size_t{1} << (n - 1 - static_cast<std::size_t>(it - variables.begin()));
        }
        if (!usable) continue;
        ring = row;
        ring_name = o.name;
        break;
    }

    std::vector<std::string> names;
    for (const FormulaInput& f : formulas) names.push_back(f.name);
    const bool map = n >= 5;
    // The combined column if there is one, else that of the single formula, so columns is not
    // empty here. A map cell holds one value, so a map shows only this column.
    const TruthColumn& last = columns.back();
    FigureDrawing d;
    // The 0 is a filler that is not read, since the ring flag is false in that case.
    d.body = map ? karnaugh_grid(variables, last.values, ring.has_value(), ring.value_or(0), facts.headline)
                 : truth_table_grid(variables, columns, ring.has_value(), ring.value_or(0), facts.headline);
    d.title = "Truth table of " + truncate_text(join_text(names, " and "), 30) + " over " +
              truncate_text(join_text(variables, ", "), 30);
    std::vector<std::string> other;
    for (const TruthColumn& c : columns)
        if (c.name != output->name) other.push_back(c.name);
    std::size_t k = 0;
    for (const std::optional<double>& v : last.values)
        if (v && *v != 0.0) ++k;
    d.description = "Every assignment of true (1) and false (0) to " + join_text(variables, ", ") + " (" +
                    std::to_string(rows) + (map ? " cells, ordered as a Karnaugh map" : " rows") +
                    "), each computed with the variables of " + join_text(names, " and ") +
                    " replaced by those values. ";
    // True only when the single formula's column stands alone, so the count is worded as the
    // formula's truth and not the answer's.
    if (other.size() == 1 && last.name != output->name) {
        d.description += "Column " + other[0] + ": the formula's value in that row; " + std::to_string(k) + " of " +
                         std::to_string(rows) + " rows make it true.";
    } else {
        // The map does not draw the formula columns, so the text leaves them out as well.
        if (!map && !other.empty())
            d.description += "Columns " + join_text(other, ", ") + ": each formula's value in that row; ";
        d.description += "column " + output->name + " (" + sentence_case(label_of(*output)) +
                         "): the answer for that row's values alone; " + std::to_string(k) + " of " +
                         std::to_string(rows) + " rows give true.";
    }
    if (ring) {
        std::vector<std::string> bits;
        // Spells out every variable, so one the output left out appears as 0, matching the ringed
        // row.
        for (std::size_t i = 0; i < n; ++i) bits.push_back(variables[i] + " = " + (bit_of(*ring, n, i) ? "1" : "0"));
        d.description += " Ringed: " + ring_name + " (" + join_text(bits, ", ") + ").";
    }
    return d;
}

}  // namespace

// Tries assignments first over all texts, then formulas. An empty result means no figure.
std::optional<FigureDrawing> truth_table_figure(FigureRunner& runner, const AnswerFacts& facts) {
    // Both table builders dereference runner.model when they read a run's records, so it has to be
    // checked before either is called.
    if (facts.outputs.empty() || !runner.model) return std::nullopt;
    const std::vector<TextInput> texts = text_inputs(facts);
    for (const TextInput& t : texts) {
        // The first text that reads as assignments settles the matter: if its table cannot be
        // made, neither later texts nor the formula path are tried.
        if (std::optional<std::vector<Assignment>> assignments = read_assignments(t.text)) {
            const OutputRecord* output = answer_output(facts, true);
            if (!output) return std::nullopt;
            return assignment_table(runner, facts, *output, t, *assignments);
        }
    }
    return formula_table(runner, facts, texts);
}

}  // namespace kz

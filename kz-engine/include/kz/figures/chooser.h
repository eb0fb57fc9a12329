// The figure chooser of the engine and what it works with: the figure request
// read from its JSON text, the budgeted re-runs of a capability, the facts
// learnt once about a solved answer, the numbers of the given inputs that a
// figure can vary, the sweep ranges, planning and sweep figures, and the
// grid over two inputs. figures_json (kz/figures.h) is the entry; the
// declarations here are shared by its sources, its tests and the benchmark.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kz/engine.h"
#include "kz/figkit.h"
#include "kz/figures.h"
#include "kz/json.h"
#include "kz/pack.h"

namespace kz {

// ---- Drawings of the chooser -------------------------------------------------------

// What one of the chooser's own builders draws, before framing: the caption
// text (`description`) does not hold the inputs summary yet.
struct FigureDrawing {
    std::string title;
    std::string body;
    std::string description;
};

// Frames one of the chooser's own figures as the next of `figures` (slug
// "{key slug}-live-{n}", id "kzr-{key slug}-{n}", height 340, caption =
// description + summary). Adds nothing and gives false for an absent drawing
// or when the list already holds four figures.
bool push_figure(std::string_view summary, std::string_view key_slug, std::vector<Figure>& figures,
                 std::string_view word, std::optional<FigureDrawing> drawing);

// ---- The figure request ----------------------------------------------------------

// The members of a figure request as the chooser reads them.
struct FigureRequest {
    std::string key;
    std::vector<GivenPair> inputs;  // at most the first 64
    std::optional<std::string> target;
    std::optional<std::uint64_t> budget;  // a plain unsigned decimal within 64 bits
    std::optional<double> ms;             // finite and greater than 0
    bool clock = true;
};

// Reads a parsed request; members that are missing or of another form take
// their defaults (a value that is not an object gives every default).
FigureRequest read_figure_request(const json::Value& request);

// ---- Budgeted runs ----------------------------------------------------------------

// The budgets of the chooser's re-runs of one capability: a count of runs, an
// allowance of work units scaled from the cost of one run, and, with the
// clock, 250 ms counted from `start`.
struct FigureRunner {
    bool timed = false;
    double ms = 0.0;
    std::optional<std::uint64_t> cost;  // work units of one run, at least 2000
    std::chrono::steady_clock::time_point start;
    const Model* model = nullptr;
    std::string key;
    std::optional<std::string> target;
    std::uint64_t runs_started = 0;
    std::uint64_t runs_limit = 400;  // 1 to 400
    std::uint64_t total_work = 0;    // of the budgeted runs
    std::uint64_t budgeted_runs = 0;
    std::uint64_t work_used = 0;  // charged against the allowance
    bool stopped = false;         // the last run was cut off by its work limit
    bool clock = true;
    std::uint64_t cut_off_runs = 0;  // budgeted runs cut off by their work limit, for the record
};

// A runner started now: runs limit = budget (else 400 with the clock, 120
// without) clamped to 1..400; the cost of a handed-in solved run is its work,
// at least 2000.
FigureRunner make_figure_runner(const Model& model, std::string_view key, const std::optional<std::string>& target,
                                std::optional<std::uint64_t> budget, std::optional<double> ms,
                                std::optional<std::uint64_t> solved_work, bool clock);

// 400 for a timed run costing 20000 units or more, else the runs limit.
std::uint64_t count_limit(const FigureRunner& runner);
// The work units all runs may use; nothing while the cost is unknown.
std::optional<std::uint64_t> work_allowance(const FigureRunner& runner);
// Microseconds since the runner's start; nothing when the clock went back.
std::optional<std::uint64_t> elapsed_us(const FigureRunner& runner);
// Whether run_for_figure would start a run now (count, work and clock).
bool run_admitted(const FigureRunner& runner);
// One run with exactly these given inputs; the answer only when the run was
// made, was not cut off by its work limit and is solved.
std::optional<Answer> run_for_figure(FigureRunner& runner, const std::vector<GivenPair>& inputs);
// How many more runs run_for_figure is expected to allow.
std::uint64_t remaining_runs(const FigureRunner& runner);

// ---- Answer facts and input views -----------------------------------------------

// One declared input as the figure code sees it.
struct InputView {
    std::optional<double> min;
    std::optional<double> max;
    const InputSpec* declaration = nullptr;  // none for the variables of a relation
    std::string symbol;
    std::string meaning;
    std::string type;                  // "number" when the declaration names none
    std::string unit;                  // the SI unit of the quantity kind; empty when the model lacks the kind
    std::vector<std::string> choices;  // "true" and "false" for a boolean input
};

// What the chooser learns once about a solved answer.
struct AnswerFacts {
    std::string primary;
    std::vector<OutputRecord> outputs;
    std::vector<ValueRef> shown;  // at most four
    std::string headline;         // at most 64 characters
    std::vector<InputView> views;
    std::optional<std::string> text_output;
    std::vector<GivenPair> inputs;
};

std::vector<InputView> input_views(const Model& model, std::string_view key);
// The first view of the input named `symbol`; none when no view has that name.
const InputView* first_view(const std::vector<InputView>& views, std::string_view symbol);
AnswerFacts answer_facts(const Model& model, std::string_view key, const Answer& answer,
                         std::vector<OutputRecord> records, std::vector<GivenPair> inputs);

// ---- Answer value texts ---------------------------------------------------------------

// The numbers of the list when every element is a finite JSON number.
std::optional<std::vector<double>> json_numbers(const std::vector<json::Value>& items);
// "yes"/"no" for a truth value, "∞" or "-∞" for an infinity ("inf", "-inf"), a
// string of 1 to 48 characters itself.
std::optional<std::string> short_value_text(const json::Value& value);
// "v = 3.142 m/s", "t = [1, 2, 3, 4, ...] s", "ok = yes".
std::optional<std::string> output_line(const OutputRecord& record);
// "poles" for a whole output, "poles[1]" for its entry at index 0.
std::string value_ref_text(const ValueRef& ref);

// ---- Boolean formula and assignment readers -------------------------------------

struct Assignment {
    std::string name;
    std::size_t start = 0;  // byte span of the value
    std::size_t end = 0;
};

struct VariableOccurrence {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string name;
};

struct FormulaScan {
    std::vector<std::string> variables;  // sorted, each once, 1 to 6
    std::vector<VariableOccurrence> occurrences;
};

// "p = 1, q = false": 1 to 6 assignments of truth values.
std::optional<std::vector<Assignment>> read_assignments(std::string_view text);
// "p and not q", "(A -> B) & ~C": a text of truth-value operators, constants
// and 1 to 6 variables; no structure is checked.
std::optional<FormulaScan> scan_formula(std::string_view text);
// The text with every variable occurrence replaced by the text of its value.
std::string substitute_values(std::string_view text, const std::vector<VariableOccurrence>& occurrences,
                              const std::function<bool(std::string_view)>& value, std::string_view true_text,
                              std::string_view false_text);

// ---- The numbers a figure can vary ------------------------------------------------

enum class SweepKind : std::uint8_t { Whole, Entry };
enum class RangeClass : std::uint8_t { Plain = 0, Wide = 1, Logarithmic = 2, Outward = 3 };

// A whole number written inside a text input, with the byte span of its digits.
struct TextNumber {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
};

// One number of the given inputs that a figure can vary: a whole input, an
// entry of a vector or matrix input, or a whole number inside a text input.
struct SweepInput {
    SweepKind kind = SweepKind::Whole;
    std::size_t entry = 0;  // row by row for a matrix
    bool matrix = false;
    std::size_t columns = 0;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> step;
    std::string name;
    std::string typed_unit;
    std::string label;
    std::string unit;
    std::vector<double> values;  // every entry of the vector or matrix
    std::vector<ValueRef> tracked;
    std::optional<TextNumber> text_number;
    std::optional<std::string> shade;
    std::optional<std::vector<double>> explicit_values;
    double x = 0.0;
    bool integer = false;
    RangeClass range = RangeClass::Plain;
};

// At most ten, whole inputs first.
std::vector<SweepInput> collect_sweep_inputs(const std::vector<GivenPair>& inputs, const std::vector<InputView>& views);
std::vector<std::string> graph_node_names(const std::vector<GivenPair>& inputs, const std::vector<InputView>& views);
// False for a number or vector entry whose value names a node of a graph input.
bool keep_sweep_input(const std::vector<std::string>& names, const std::vector<InputView>& views,
                      const SweepInput& input);

// The given inputs with the sweep input's number set to x, written as text
// the way the user would type it.
std::vector<GivenPair> inputs_with_axis_value(const std::vector<GivenPair>& inputs, const SweepInput& input, double x);
// The given inputs with every input of the name set to the text.
std::vector<GivenPair> inputs_with_text(const std::vector<GivenPair>& inputs, std::string_view name,
                                        std::string_view text);

// ---- Sweep ranges, values and labels ------------------------------------------------

std::pair<double, double> sweep_range(const SweepInput& input);
std::vector<double> sweep_values(const SweepInput& input, std::size_t n);
// The two ends first, then the midpoints level by level.
std::vector<std::size_t> bisection_order(std::size_t n);
// m values spread over the list, both ends included (m at least 2).
std::vector<double> thin_values(const std::vector<double>& values, std::size_t m);
std::string sweep_input_label(const SweepInput& input);
std::string sweep_axis_title(const SweepInput& input);

// ---- Sweep planning and figures ---------------------------------------------------

// The inputs that move the answer, strongest first, with their range class,
// step, tracked values and shade output set.
std::vector<SweepInput> plan_sweep_inputs(FigureRunner& runner, const AnswerFacts& facts,
                                          std::vector<SweepInput> inputs);

std::optional<std::string> output_category(const std::vector<OutputRecord>& records,
                                           const std::optional<std::string>& name);
std::string output_meaning(const std::vector<OutputRecord>& records, std::string_view name);

// The answer's numbers against one varied input over about n values.
std::optional<FigureDrawing> sweep_figure(FigureRunner& runner, const AnswerFacts& facts, const SweepInput& input,
                                          std::size_t n);
// A's shade output over every combination of values of A and B.
std::optional<FigureDrawing> grid_figure(FigureRunner& runner, const AnswerFacts& facts, const SweepInput& a,
                                         const SweepInput& b);

// ---- Builders of the chooser's other stages ----------------------------------------
// Each gives nothing when it does not apply; the chooser calls them in its
// fixed order and with its limits.

// "The computed damping ratio"; a label beginning with "the " gives "The
// gain, as computed". The label is cut to 70 characters first.
std::string computed_title(std::string_view label);
// An output value as a matrix: 1 to 40 rows of finite numbers, every row as
// long as the first, which has 1 to 40 entries.
std::optional<std::vector<std::vector<double>>> matrix_of_output(const json::Value& value);

// The answer for every choice of the given input at `input` (a boolean or
// choice input with 2 to 12 choices).
std::optional<FigureDrawing> choice_bars(FigureRunner& runner, const AnswerFacts& facts, std::size_t input);
// One result column of a truth table: a value per row, row r holding the
// first variable as its most significant bit.
struct TruthColumn {
    std::string name;
    std::vector<std::optional<double>> values;
};
// The low `bits` bits of the number, most significant first: 5 over 3 bits is "101".
std::string bit_label(std::uint64_t number, std::size_t bits);
// A table of every assignment of 0 and 1 to the variables (1 to 4) and the
// columns' values, the ring row framed when `ring` is set.
std::string truth_table_grid(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns,
                             bool ring, std::size_t ring_row, std::string_view title);
// One column's values as a Karnaugh map over 5 or 6 variables: rows and
// columns in Gray code, the first floor(n/2) variables down the side.
std::string karnaugh_grid(const std::vector<std::string>& variables, const std::vector<std::optional<double>>& values,
                          bool ring, std::size_t ring_row, std::string_view title);
// The answer over every assignment of truth values in a text input: a list
// of assignments, else up to three formulas.
std::optional<FigureDrawing> truth_table_figure(FigureRunner& runner, const AnswerFacts& facts);
std::vector<std::optional<FigureDrawing>> genotype_figure(FigureRunner& runner, const AnswerFacts& facts);
std::optional<FigureDrawing> graph_figure(const AnswerFacts& facts);
std::optional<FigureDrawing> plane_figure(const AnswerFacts& facts);
// One complex output's value in the answer itself.
struct ComplexRoot {
    std::string name;
    double re = 0.0;
    double im = 0.0;
};
// Traces as lines and roots as ringed dots labelled "p = -1 + 2i" on axes of
// one scale around the origin (and the unit circle, dashed, when asked).
std::string complex_roots_figure(const std::vector<std::vector<Complex>>& traces, const std::vector<ComplexRoot>& roots,
                                 bool unit_circle, std::string_view title);
std::optional<FigureDrawing> root_traces(FigureRunner& runner, const AnswerFacts& facts,
                                         const std::vector<SweepInput>& inputs);
std::optional<FigureDrawing> list_plot_figure(const AnswerFacts& facts);
std::optional<FigureDrawing> matrix_entry_map(const AnswerFacts& facts);
std::optional<FigureDrawing> record_members_figure(const AnswerFacts& facts, std::size_t minimum);
// A text input that holds a word or words.
struct WordInput {
    std::string name;
    std::string text;
};
// The first `limit` given inputs declared "text" whose text has 3 to 400
// characters, each a letter, a space or an alphabetic character from code
// point 170 up.
std::vector<WordInput> word_inputs(const std::vector<GivenPair>& inputs, const std::vector<InputView>& views,
                                   std::size_t limit);
// Increasing prefix lengths from 1 to `full` for at most `count` points.
std::vector<std::size_t> prefix_lengths(std::size_t full, std::size_t count);
// The prefix of each length, its last characters kept to 6 in all.
std::vector<std::string> prefix_labels(const std::vector<std::size_t>& lengths,
                                       const std::vector<std::string_view>& characters);
// Bars of how far each letter of a text input moved in a text output.
std::optional<FigureDrawing> letter_shift_figure(FigureRunner& runner, const AnswerFacts& facts);
// The illustrated value for growing prefixes of the first word input, or for
// every pair of prefixes of the first two.
std::optional<FigureDrawing> prefix_figure(FigureRunner& runner, const AnswerFacts& facts);
std::optional<FigureDrawing> values_figure(const AnswerFacts& facts, std::size_t minimum);

// ---- The chooser ---------------------------------------------------------------------

// What one chooser call spent, for tests and the benchmark.
struct ChooserRecord {
    std::uint64_t native_evaluations = 0;  // re-runs of the model's own builder
    std::uint64_t own_runs = 0;            // runs started by the chooser's runner
    std::uint64_t cut_off_runs = 0;        // of those, cut off by their work limit
};

// At most four of the model's own figures, then at most four of the
// chooser's. `run` is the thread's cached run of the request, if any.
std::vector<Figure> choose_figures(const Model& model, std::string_view key, const std::vector<GivenPair>& inputs,
                                   const std::optional<std::string>& target, std::optional<std::uint64_t> budget,
                                   std::optional<double> ms, std::optional<CachedRun> run, bool clock,
                                   ChooserRecord* record = nullptr);

// The figure list text: a compact JSON array of {slug, kind, title, svg, caption}.
std::string figure_list_json(const std::vector<Figure>& figures);

}  // namespace kz

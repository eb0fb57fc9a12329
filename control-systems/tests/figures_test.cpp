// The control model's figure choice and the figures that draw one run:
// the table against the pack, every procedure's worked example through the
// model's figure slot (checked and drawn), and the edge cases of the matrix
// heat maps, complex-plane maps, plane vectors, given and computed diagram,
// Jury bars and value texts.
#include "ctrl/figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/engine.h"
#include "kz/figkit.h"
#include "kz/json.h"
#include "procedure_requests.h"
#include "svg_support.h"

namespace {

using kz::InputValue;
using kz::json::Value;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts occurrences that do not overlap, since each search resumes behind the last match. The
// part must not be empty: the position advances by its length, so an empty one would be found at
// the same place without end.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
    return n;
}

// A text that does not parse marks the test as failed but does not stop it; the caller then goes
// on with a JSON null instead of reading a value that is not there.
Value json_of(const std::string& text) {
    auto parsed = kz::json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? parsed.value() : Value::null();
}

// A solved run of the control model and the figure context over it, as the
// figure chooser makes it (counter 0, budget 400).
struct Solved {
    // The context's run pointer refers to this member, so a Solved must stay where it was built.
    // Copying or moving one would leave the new context pointing into the old object.
    kz::Answer answer;
    kz::FigureContext context;
};

// Runs one request such as {"key": ..., "inputs": {...}} through the engine. Both names must be
// present, because the lookups are dereferenced unchecked. The result lives on the heap so that
// the address stored in context.run stays valid after the return.
std::unique_ptr<Solved> solve(const std::string& request_json) {
    auto s = std::make_unique<Solved>();
    const Value request = json_of(request_json);
    std::vector<kz::GivenPair> given;
    for (const auto& [name, value] : request.find("inputs")->members())
        given.emplace_back(name, kz::input_from_json(value));
    const std::string key = request.find("key")->as_string();
    // The engine reads the given pairs here, before they are moved into the context below;
    // swapping the two steps would run the procedure without inputs. A run that is not solved
    // fails the test with the request and the engine's message, yet the context is still filled
    // in.
    s->answer = kz::run_capability(ctrl::control_model(), key, given, std::nullopt);
    EXPECT_EQ(s->answer.outcome, "SOLVED") << request_json << "\n" << s->answer.message;
    s->context.model = &ctrl::control_model();
    s->context.key = key;
    s->context.inputs = std::move(given);
    s->context.run = &s->answer;
    return s;
}

// The figures of a run through the model's own figure slot.
std::vector<kz::Figure> slot_figures(Solved& s) { return ctrl::control_model().native_figures(s.context); }

// The form every control figure shares: slug and id from the key and the
// word, the checker's approval, a drawing, and the caption's framing tail.
void expect_well_formed(const kz::Figure& f, const Solved& s) {
    // The expected slug is rebuilt from the key and the figure's kind, so ctrl_lqr with the kind
    // complex must give ctrl-lqr-complex. The same slug sits in the id that labels the drawing.
    const std::string slug = kz::key_slug(s.context.key) + "-" + f.kind;
    EXPECT_EQ(f.slug, slug);
    EXPECT_TRUE(has(f.svg, "aria-labelledby=\"kzm-" + slug + "-t\"")) << f.slug;
    EXPECT_EQ(kz::test_svg::figure_problems(f.svg), "") << f.slug;
    EXPECT_TRUE(kz::test_svg::rasterize_figure(f.svg, 1.0f).has_value()) << f.slug;
    // The caption must end with the summary of the inputs. The length check has to come before the
    // subtraction: with a caption shorter than the tail the unsigned difference would wrap round
    // and substr would throw. A failed ASSERT leaves this helper, not the calling test.
    const std::string tail = kz::inputs_summary(s.context.inputs);
    ASSERT_GE(f.caption.size(), tail.size());
    EXPECT_EQ(f.caption.substr(f.caption.size() - tail.size()), tail) << f.slug;
    // The diagram of inputs and results is exempt because its height follows the number of rows,
    // 158 for one input and 398 for eight. The other kinds share one fixed canvas.
    if (f.kind != "io") {
        EXPECT_TRUE(has(f.svg, "viewBox=\"0 0 520 340\"")) << f.slug;
    }
}

// ---- The table against the pack -------------------------------------------------

const kz::InputSpec* input_of(const kz::ProcedureSpec& p, const std::string& symbol) {
    // Returns a pointer into the procedure's own list, so it is valid only as long as that
    // procedure; null means the symbol is not an input.
    for (const kz::InputSpec& in : p.inputs)
        if (in.symbol == symbol) return &in;
    return nullptr;
}

bool has_output(const kz::ProcedureSpec& p, const std::string& symbol) {
    for (const kz::OutputSpec& out : p.outputs)
        if (out.symbol == symbol) return true;
    return false;
}

// A misspelt symbol would silently drop a figure: every key must be a
// procedure, every output one of its outputs and every input one of its
// inputs of a type the builder can read.
TEST(FigureTable, NamesProceduresAndSymbolsOfThePack) {
    const kz::Model& model = ctrl::control_model();
    std::map<std::string, int> builders;
    int traced = 0, two_figure_rows = 0;
    std::string previous;
    for (const ctrl::FigureRow& row : ctrl::figure_table()) {
        // Strictly rising keys rule out duplicates as well as disorder. The first comparison is
        // against an empty string, which sorts before any key that has text.
        EXPECT_LT(previous, row.key);
        previous = row.key;
        const kz::ProcedureSpec* p = kz::find_procedure(model.procedures, row.key);
        // This has to stop the test, because both lambdas below dereference p.
        ASSERT_NE(p, nullptr) << row.key;
        // A name passes only if the input exists and its declared type is among those the builder
        // can read. The existence test comes first, so a misspelt symbol is reported and not
        // dereferenced.
        const auto input = [&](const std::string& symbol, std::set<std::string> types) {
            const kz::InputSpec* in = input_of(*p, symbol);
            EXPECT_TRUE(in && types.count(in->type)) << row.key << ": input " << symbol;
        };
        const auto output = [&](const std::string& symbol) {
            EXPECT_TRUE(has_output(*p, symbol)) << row.key << ": output " << symbol;
        };
        const std::set<std::string> lists{"vector", "matrix"};
        if (row.figures.size() == 2) ++two_figure_rows;
        for (const ctrl::FigureSpec& spec : row.figures) {
            // get_if gives null unless the variant holds the named alternative, so one branch runs
            // for each figure. The last else takes whatever the chain has not named and checks it
            // as the decision figure; a new alternative needs its own branch before it.
            if (const auto* f = std::get_if<ctrl::ComplexFigure>(&spec)) {
                ++builders["complex"];
                for (const auto& e : f->entries) output(e.symbol);
                // The trace is optional. The comma joins the count and the check into one
                // statement, so both depend on the if; the traced input must be a single number
                // because the trace varies it.
                if (f->trace) ++traced, input(*f->trace, {"number"});
            } else if (const auto* f = std::get_if<ctrl::VectorsFigure>(&spec)) {
                ++builders["vectors"];
                for (const auto& s : f->inputs) input(s, lists);
                for (const auto& s : f->outputs) output(s);
            } else if (const auto* f = std::get_if<ctrl::MatrixFigure>(&spec)) {
                ++builders["matrix"];
                // One list mixes given and computed matrices, and from_output decides where the
                // name is looked up. Only the inputs have a type to check here.
                for (const auto& e : f->entries) e.from_output ? output(e.symbol) : input(e.symbol, lists);
            } else if (std::get_if<ctrl::IoFigure>(&spec)) {
                // This figure carries no symbols to verify, as it shows the inputs and outputs
                // that the procedure has.
                ++builders["io"];
            } else if (std::get_if<ctrl::JuryFigure>(&spec)) {
                // The row names no symbols for this figure; the builder works with fixed ones, so
                // they are spelled out here. The same goes for the decision figure below.
                ++builders["data"];
                input("coefficients", {"vector"});
                for (const char* s : {"P1", "Pm1", "stable"}) output(s);
            } else if (const auto* f = std::get_if<ctrl::GridFigure>(&spec)) {
                ++builders["field"];
                input(f->x, {"number"});
                input(f->y, {"number"});
                output(f->output);
            } else if (const auto* f = std::get_if<ctrl::SweepFigure>(&spec)) {
                ++builders["sweep"];
                input(f->input, {"number"});
                output(f->output);
            } else {
                ++builders["decision"];
                input("K", {"number"});
                input("den", {"vector"});
                for (const char* s : {"stable", "Z"}) output(s);
            }
        }
    }
    // The totals agree with each other: 42 rows, 8 of them with two figures, make 34 + 16 = 50
    // figures, which is also the sum of the builder counts below. Adding a row means updating
    // these numbers and the table of expected words in the next test.
    EXPECT_EQ(ctrl::figure_table().size(), 42u);
    EXPECT_EQ(two_figure_rows, 8);
    EXPECT_EQ(traced, 5);
    const std::map<std::string, int> expected{{"complex", 9}, {"vectors", 14}, {"matrix", 8}, {"io", 4},
                                              {"field", 9},   {"sweep", 4},    {"data", 1},   {"decision", 1}};
    EXPECT_EQ(builders, expected);
}

// ---- Every row through the model's figure slot --------------------------------------

// The figures of each procedure's worked example, in order, as their words.
// An example whose lists are not two entries long gets no vectors (c2d_foh).
TEST(ProcedureFigures, WorkedExamplesGetTheirRowsFigures) {
    // The words are the kinds of the finished figures, not the builder names counted above. The
    // four sweeps have no common word: each is named after its output and input, as in po-vs-zeta.
    // An empty list is a row whose example yields no figure, which differs from a key without a
    // row.
    const std::map<std::string, std::vector<std::string>> expected{
        {"ctrl_ackermann", {"matrix"}},
        {"ctrl_backward_euler", {"vectors"}},
        {"ctrl_bandwidth_second", {"field"}},
        {"ctrl_breakaway_points", {"io"}},
        {"ctrl_c2d_foh", {}},
        {"ctrl_c2d_zoh", {"vectors"}},
        {"ctrl_dc_motor", {"complex"}},
        {"ctrl_deadbeat_gain", {"matrix", "vectors"}},
        {"ctrl_discrete_kalman_gain", {"io"}},
        {"ctrl_dlqr", {"complex", "vectors"}},
        {"ctrl_final_value_theorem", {"io"}},
        {"ctrl_forward_euler", {"vectors"}},
        {"ctrl_initial_value_theorem", {"io"}},
        {"ctrl_jury_test", {"data"}},
        {"ctrl_kalman_bucy", {"complex", "vectors"}},
        {"ctrl_lag_design", {"phase-deg-vs-beta"}},
        {"ctrl_lead_max_phase", {"field"}},
        {"ctrl_locus_gain_at_point", {"field"}},
        {"ctrl_lqr", {"complex", "vectors"}},
        {"ctrl_nyquist", {"decision"}},
        {"ctrl_observer_gain", {"matrix"}},
        {"ctrl_parallel_connection", {"vectors"}},
        {"ctrl_peak_time", {"field"}},
        {"ctrl_percent_overshoot", {"po-vs-zeta"}},
        {"ctrl_pid_closed_loop", {"complex", "vectors"}},
        {"ctrl_pole_stability", {"complex"}},
        {"ctrl_poles_zeros", {"complex"}},
        {"ctrl_rise_time_second", {"field"}},
        {"ctrl_s_to_z_pole", {"z-mag-vs-s-re"}},
        {"ctrl_second_order_from_poles", {"field"}},
        {"ctrl_settling_time", {"field"}},
        {"ctrl_specs_to_poles", {"wn-vs-os"}},
        {"ctrl_ss_dc_gain", {"matrix"}},
        {"ctrl_ss_eigenvalues", {"complex", "matrix"}},
        {"ctrl_ss_response", {"matrix", "vectors"}},
        {"ctrl_ss_to_tf", {"matrix"}},
        {"ctrl_state_feedback_poles", {"complex", "vectors"}},
        {"ctrl_tf_evaluate", {"field"}},
        {"ctrl_tf_to_ss", {"matrix"}},
        {"ctrl_true_settling_time", {"field"}},
        {"ctrl_tustin", {"vectors"}},
        {"ctrl_tustin_prewarp", {"vectors"}},
    };
    // Equal sizes, together with the at() lookup for each row below, mean that both tables hold
    // the same keys. Without this line an expected entry whose row had been removed would go
    // unnoticed.
    EXPECT_EQ(expected.size(), ctrl::figure_table().size());
    for (const ctrl::FigureRow& row : ctrl::figure_table()) {
        const kz::ProcedureSpec* p = kz::find_procedure(ctrl::control_model().procedures, row.key);
        ASSERT_NE(p, nullptr);
        // The request is taken from the pack's own example, so a changed example is run and drawn
        // here without an edit to this test, unless its figures change too.
        const std::optional<std::string> request = ctrl_test::example_request(p->structured_example);
        ASSERT_TRUE(request) << p->structured_example;
        std::unique_ptr<Solved> s = solve(*request);
        const std::vector<kz::Figure> figures = slot_figures(*s);
        std::vector<std::string> words;
        for (const kz::Figure& f : figures) {
            words.push_back(f.kind);
            expect_well_formed(f, *s);
        }
        // The comparison covers the order as well as the set, so a row that draws its vectors
        // before its map fails.
        EXPECT_EQ(words, expected.at(row.key)) << row.key;
        // The count is read after the whole row has been drawn, because the figures of one row
        // draw on the same budget.
        EXPECT_LE(s->context.evaluations, 400u) << row.key;
    }
}

// Both requests solve, so an empty result comes from the missing table row and not from a failed
// run. The evaluation count shows that the slot did no work before giving up.
TEST(ProcedureFigures, KeysWithoutARowGetNothingAndRunNothing) {
    for (const char* request : {R"({"key": "ctrl_routh_hurwitz", "inputs": {"coefficients": [1, 2, 3]}})",
                                R"({"key": "ctrl_stability_margins", "inputs": {"num": [1], "den": [1, 2, 1, 0]}})"}) {
        std::unique_ptr<Solved> s = solve(request);
        EXPECT_TRUE(slot_figures(*s).empty()) << request;
        EXPECT_EQ(s->context.evaluations, 0u);
    }
    // A listed key in capitals is another key: no figure and no re-run.
    for (const char* upper : {"CTRL_LQR", "Ctrl_lqr"}) {
        std::unique_ptr<Solved> s = solve(
            R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1}})");
        // The key is changed only after solving, so the run itself is a good one and the spelling
        // is the only thing that can keep the figures away. The lookup must therefore respect
        // case.
        s->context.key = upper;
        EXPECT_TRUE(ctrl::procedure_figures(s->context).empty()) << upper;
        EXPECT_EQ(s->context.evaluations, 0u);
    }
    // A key one letter short and a key with a trailing space both miss: the lookup wants the whole
    // key, not a prefix or a trimmed form.
    EXPECT_EQ(ctrl::find_figure_row("ctrl_peak_tim"), nullptr);
    EXPECT_EQ(ctrl::find_figure_row("ctrl_peak_time "), nullptr);
}

// The trace of the first figure spends the budget that the whole row shares;
// when the first figure cannot be drawn the second comes first.
TEST(ProcedureFigures, LqrVectorsStandAloneWhenItsMapFails) {
    const char* lqr =
        R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1}})";
    std::unique_ptr<Solved> s = solve(lqr);
    std::vector<kz::Figure> both = slot_figures(*s);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].slug, "ctrl-lqr-complex");
    EXPECT_EQ(both[1].slug, "ctrl-lqr-vectors");
    // The map's trace accounts for all 25 re-runs; the vectors are drawn from the answer already
    // there and add none.
    EXPECT_EQ(s->context.evaluations, 25u);
    EXPECT_EQ(both[0].title, "Continuous-time LQR: closed-loop poles, in the complex plane");

    // Without readable poles the map is absent; the vectors still come.
    std::unique_ptr<Solved> broken = solve(lqr);
    // Editing the answer is enough to change what the slot sees, since the context points to this
    // same object. Text in place of the poles leaves the map nothing to plot.
    for (kz::NamedValue& v : broken->answer.values)
        if (v.name == "poles") v.value = Value::string("none");
    std::vector<kz::Figure> alone = slot_figures(*broken);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].slug, "ctrl-lqr-vectors");
    // The traced input is still usable here, yet nothing was re-run: a map without points of its
    // own must give up before it spends budget on the trace.
    EXPECT_EQ(broken->context.evaluations, 0u);

    // A spent budget leaves the trace out but still draws both figures.
    std::unique_ptr<Solved> spent = solve(lqr);
    // Sets the counter to its limit by hand. The count must still be 400 afterwards, so a refused
    // re-run is not counted either.
    spent->context.evaluations = 400;
    std::vector<kz::Figure> untraced = slot_figures(*spent);
    ASSERT_EQ(untraced.size(), 2u);
    EXPECT_FALSE(has(untraced[0].caption, "Small dots"));
    EXPECT_EQ(spent->context.evaluations, 400u);
}

// Two figures of one row share the procedure's name and are told apart by the end of the title.
// The polynomial is s^2 + 3s + 2, so the eigenvalues are -1 and -2, real and easy to plot.
TEST(ProcedureFigures, EigenvaluesMapBeforeHeatMapUnderOneName) {
    std::unique_ptr<Solved> s = solve(R"({"key": "ctrl_ss_eigenvalues", "inputs": {"A": [[0, 1], [-2, -3]]}})");
    std::vector<kz::Figure> f = slot_figures(*s);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].title, "Eigenvalues of the state matrix, in the complex plane");
    EXPECT_EQ(f[1].title, "Eigenvalues of the state matrix: the matrices");
}

// A first-order denominator such as (1, 2) has the two entries that a plane vector needs, while
// num has one entry and is left out of the caption. With such lists ctrl_c2d_foh gets its figure
// too, unlike in its worked example.
TEST(ProcedureFigures, DiscretizationsShareThePlaneVectors) {
    for (const char* key :
         {"ctrl_tustin", "ctrl_c2d_zoh", "ctrl_c2d_foh", "ctrl_forward_euler", "ctrl_backward_euler"}) {
        std::unique_ptr<Solved> s =
            solve(std::string(R"({"key": ")") + key + R"(", "inputs": {"num": [1], "den": [1, 2], "T": 0.1}})");
        std::vector<kz::Figure> f = slot_figures(*s);
        ASSERT_EQ(f.size(), 1u) << key;
        EXPECT_EQ(f[0].kind, "vectors");
        EXPECT_TRUE(has(f[0].caption, "given den = (1, 2); computed by the model: ")) << f[0].caption;
        EXPECT_TRUE(has(f[0].caption, "denz = (")) << f[0].caption;
    }
    // Prewarping takes a frequency w besides the period, so this key cannot share the request
    // built in the loop.
    std::unique_ptr<Solved> s =
        solve(R"({"key": "ctrl_tustin_prewarp", "inputs": {"num": [1], "den": [1, 2], "T": 0.1, "w": 1}})");
    ASSERT_EQ(slot_figures(*s).size(), 1u);
}

// ---- Value texts ---------------------------------------------------------------------

TEST(ValueTexts, ValuesComplexNumbersAndShortening) {
    // Numbers are cut to four significant digits. A literal too large for a double gives an empty
    // text, whereas the string "inf" gives the infinity sign. An object reads as a complex number
    // only if re and im are both there as numbers; further members are ignored, and anything else
    // falls back to compact JSON.
    const struct {
        const char* json;
        const char* text;
    } values[] = {
        {"true", "yes"},
        {"false", "no"},
        {"null", "none"},
        {"0.123456", "0.1235"},
        {"1e999", ""},
        {"-0.00001234", "-1.234e-05"},
        {R"(["a", 2])", "[a, 2]"},
        {"[[1, 2], [3, 4]]", "[[1, 2], [3, 4]]"},
        {R"({"re": -1, "im": 2})", "-1 + 2i"},
        {R"({"re": -1, "im": -2, "x": 0})", "-1 - 2i"},
        {R"({"re": -1})", R"({"re":-1})"},
        {R"({"re": "a", "im": 1})", R"({"re":"a","im":1})"},
        {R"("text")", "text"},
        // An infinite answer value (an infinite gain margin) is written "inf".
        {R"("inf")", "∞"},
        {R"("-inf")", "-∞"},
        {R"(["inf", 1])", "[∞, 1]"},
    };
    for (const auto& c : values) EXPECT_EQ(ctrl::value_text(json_of(c.json)), c.text) << c.json;

    // The two parts are treated differently. A negligible imaginary part is dropped, so 3 with
    // 1e-15 reads "3", but a negligible real part is shown as 0 beside an imaginary one, so 1e-15
    // with 2 reads "0 + 2i".
    const struct {
        double re, im;
        const char* text;
    } complexes[] = {
        {3, 1e-15, "3"}, {1e-15, 2, "0 + 2i"}, {-1, -2, "-1 - 2i"},
        {0.5, 0, "0.5"}, {0, 0, "0"},          {1.23456, 7.5, "1.235 + 7.5i"},
    };
    for (const auto& c : complexes) EXPECT_EQ(ctrl::complex_text(c.re, c.im), c.text) << c.text;

    // The limit includes the mark that stands for the cut. Exactly 46 characters pass unchanged;
    // 47 are reduced to 45 and the mark, which again makes 46.
    const std::string s46(46, 'a'), s47(47, 'b');
    EXPECT_EQ(ctrl::shorten_text(s46, 46), s46);
    EXPECT_EQ(ctrl::shorten_text(s47, 46), std::string(45, 'b') + "\xE2\x80\xA6");
    std::string greek;
    for (int i = 0; i < 20; ++i) greek += "\xCE\xBB";
    // The limit counts characters and not bytes: twenty Greek letters take 40 bytes in UTF-8 and
    // still fit into 21. Cutting by bytes could split a letter and leave invalid text in the SVG.
    EXPECT_EQ(ctrl::shorten_text(greek, 21), greek);
    EXPECT_EQ(ctrl::shorten_text(greek, 5), "\xCE\xBB\xCE\xBB\xCE\xBB\xCE\xBB\xE2\x80\xA6");
    EXPECT_EQ(ctrl::numbers_text({1, 2.5, -1.0 / 3}), "1, 2.5, -0.3333");
    EXPECT_EQ(ctrl::named_values_text({{"a", "1"}, {"b", "[2]"}}), "a = 1, b = [2]");
}

// ---- A hand-made run over a fixture pack ----------------------------------------------------

const char* kPack = R"J({
  "model": "fixture", "version": "1",
  "kinds": {"time": {"unit": "s", "dim": ["0", "0", "1"]}},
  "relations": [],
  "procedures": [
    {"key": "fix_state", "name": "Fixture state model", "method": "by hand", "primary": "K", "native": true,
     "inputs": [{"symbol": "A", "type": "matrix", "meaning": "state matrix"},
                {"symbol": "B", "type": "vector", "required": false, "meaning": "input vector"},
                {"symbol": "C", "type": "vector", "required": false, "meaning": "output row"},
                {"symbol": "T", "kind": "time", "type": "number", "required": false, "meaning": "period"},
                {"symbol": "n", "type": "integer", "required": false, "meaning": "count"},
                {"symbol": "name", "type": "text", "required": false, "meaning": "label"},
                {"symbol": "flag", "type": "boolean", "required": false, "meaning": "switch"},
                {"symbol": "edges", "type": "edges", "required": false, "meaning": "graph"}],
     "outputs": [{"symbol": "K", "meaning": "gain"}, {"symbol": "poles", "meaning": "poles"},
                 {"symbol": "X", "meaning": "matrix"}, {"symbol": "gain", "meaning": "gain"}]}
  ]
})J";

// A context over the fixture pack whose run is made by hand: its outputs
// and SI values are what the test writes; re-runs answer from `solve`.
struct Fixture {
    // The context points to this model and to the answer below, both members of the same object. A
    // Fixture must therefore stay in place and outlive any use of its context; the tests keep each
    // one as a local variable.
    kz::Model model;
    kz::Answer answer;
    kz::FigureContext context;

    Fixture() {
        auto r = kz::load_pack(kPack);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        model = std::move(r).value();
        // Ignores the key and the inputs, so each re-run returns K = 1 and the poles -1 and -2,
        // whatever value is traced. Tests can give the run itself other poles and so tell its
        // points from the trace.
        model.native_solve = [](std::string_view, const kz::CoercedInputs&) {
            return kz::ProcedureOutcome::solved({{"K", json_of("1")}, {"poles", json_of("[-1, -2]")}}, 0.0);
        };
        answer.outcome = "SOLVED";
        context.model = &model;
        context.key = "fix_state";
        context.run = &answer;
    }
    // Puts the value straight into the context without the engine's checks, which lets a test
    // supply inputs that a real run might refuse. Numbers that a figure takes from the run must be
    // written to answer.si as well.
    void given(const char* name, const char* json) {
        context.inputs.emplace_back(name, kz::input_from_json(json_of(json)));
    }
    // Appends without looking for an earlier value of the same name. The order of the calls is the
    // order in which the captions list the outputs, and calling it twice gives two entries.
    void output(const char* name, const char* json) { answer.values.push_back({name, json_of(json), ""}); }
};

// ---- Matrix heat maps ----------------------------------------------------------------

TEST(MatrixHeatmaps, GridOfMatricesWithSeparators) {
    Fixture fx;
    fx.given("A", "[[0, 1], [-2, -3]]");
    fx.given("B", "[0, 1]");
    fx.output("K", "[2, 3]");
    fx.output("gain", "0.5");
    auto f = ctrl::matrix_heatmaps(fx.context, {{"A", false}, {"B", false}, {"K", true}}, "Fixture");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, "Fixture: the matrices");
    EXPECT_EQ(f->kind, "matrix");
    // 2 rows; columns A1, A2, separator, B, separator, K1, K2: K fills row 1.
    const double n = std::nan("");
    // The body is built with the library's own heat map function, so the test fixes the cells,
    // labels and title line but not the drawing style. B, a list, becomes a column of two, K a row
    // of two, and the not-a-number cells fill the separators and the space below K.
    const std::string expected_body =
        kz::heatmap_cells_unframed({{0, 1, n, 0, n, 2, 3}, {-2, -3, n, 1, n, n, n}}, {"1", "2"},
                                   {"A1", "A2", "", "B", "", "K1", "K2"}, "K = [2, 3]");
    EXPECT_TRUE(has(f->svg, expected_body));
    // The caption is compared up to the point where the summary of the inputs starts. If that text
    // were missing, find would return npos, the whole caption would be compared, and the check
    // would still be meaningful.
    EXPECT_EQ(f->caption.substr(0, f->caption.find(" Your inputs")),
              "The matrices side by side as heat maps (A, B as given; K as computed by the model), rows and columns "
              "numbered, each cell shaded by its magnitude (negative values in the second colour). Computed: K = [2, "
              "3]. Also computed: gain = 0.5.");
    EXPECT_EQ(kz::test_svg::figure_problems(f->svg), "");
}

TEST(MatrixHeatmaps, ComputedEntriesAndLimits) {
    struct Case {
        const char* name;
        const char* a;        // given A
        const char* x;        // computed X (or nullptr)
        const char* poles;    // computed poles (or nullptr)
        const char* columns;  // expected column labels after A's, or nullptr for no figure
    };
    // A figure needs at least two usable matrices, so A alone gives none, and neither does an
    // infinite A beside a good X. Complex poles take two columns and real ones a single column.
    // Entries that are not numbers are dropped first: [1, "a", 2] becomes [1, 2] and matches [3,
    // 4], while [1, "a"] becomes [1] and leaves uneven rows.
    const Case cases[] = {
        {"complex poles", "[[1]]", nullptr, R"([{"re": -1, "im": 2}, {"re": -1, "im": -2}])", "Re Im"},
        {"real poles", "[[1]]", nullptr, "[-1, -2]", "poles"},
        {"computed matrix", "[[1]]", "[[1, 2], [3, 4]]", nullptr, "X1 X2"},
        {"non-numbers dropped", "[[1]]", R"([[1, "a", 2], [3, 4]])", nullptr, "X1 X2"},
        {"ragged after dropping", "[[1]]", R"([[1, "a"], [3, 4]])", nullptr, nullptr},
        {"empty first row", "[[1]]", "[[], []]", nullptr, nullptr},
        {"A alone", "[[1]]", nullptr, nullptr, nullptr},
        {"eleven rows", "[[1]]", "[[1], [2], [3], [4], [5], [6], [7], [8], [9], [10], [11]]", nullptr, nullptr},
        {"ten rows", "[[1]]", "[[1], [2], [3], [4], [5], [6], [7], [8], [9], [10]]", nullptr, "X1"},
        // 2 + 14 columns and 2 matrices make 18: too wide; 13 make 17.
        {"too wide", "[[1, 2]]", "[[1,2,3,4,5,6,7,8,9,10,11,12,13,14]]", nullptr, nullptr},
        {"widest", "[[1, 2]]", "[[1,2,3,4,5,6,7,8,9,10,11,12,13]]", nullptr, "X1"},
        {"non-finite A left out", "[[1, 1e999]]", "[[1]]", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        Fixture fx;
        fx.given("A", c.a);
        std::vector<ctrl::MatrixEntry> entries{{"A", false}};
        // An output is asked for only if the case supplies it. The comma keeps both steps under
        // the one if, so a case with a null pointer adds neither the value nor the entry.
        if (c.x) fx.output("X", c.x), entries.push_back({"X", true});
        if (c.poles) fx.output("poles", c.poles), entries.push_back({"poles", true});
        auto f = ctrl::matrix_heatmaps(fx.context, entries, "Fixture");
        EXPECT_EQ(f.has_value(), c.columns != nullptr) << c.name;
        // A wrong presence has been reported above; going on here would dereference an absent
        // figure or a null label list.
        if (!f || !c.columns) continue;
        EXPECT_EQ(kz::test_svg::figure_problems(f->svg), "") << c.name;
        std::string labels = c.columns;
        // Splits the labels at spaces. For "Re Im" the first round takes positions 0 to 2 and the
        // second 3 to 5, where min turns the failed search into the end of the text. The position
        // is then 6, past the size of 5, and the loop ends.
        for (std::size_t pos = 0; pos <= labels.size();) {
            const std::size_t end = std::min(labels.find(' ', pos), labels.size());
            EXPECT_TRUE(has(f->svg, ">" + labels.substr(pos, end - pos) + "</text>")) << c.name;
            pos = end + 1;
        }
    }
}

TEST(MatrixHeatmaps, TitleLineWithoutComputedMatrices) {
    Fixture fx;
    fx.given("A", "[[1, 2], [3, 4]]");
    fx.given("C", "[1, 0]");
    fx.output("gain", "0.25");
    // K is a single number here and is not among the requested entries, so it is no matrix; it
    // appears in the caption behind gain, in the order of the outputs.
    fx.output("K", "7");
    auto f = ctrl::matrix_heatmaps(fx.context, {{"A", false}, {"C", false}}, "Fixture");
    ASSERT_TRUE(f);
    // C is a row; the title line is the first other output.
    EXPECT_TRUE(has(f->svg, ">C1</text>"));
    EXPECT_TRUE(has(f->svg, "<text class=\"kzp-mt\" x=\"96\" y=\"20\">gain = 0.25</text>"));
    EXPECT_TRUE(has(f->caption, "(A, C as given), rows and columns numbered"));
    EXPECT_TRUE(has(f->caption, "second colour). Also computed: gain = 0.25; K = 7."));

    Fixture bare;
    bare.given("A", "[[1]]");
    bare.given("B", "[1]");
    auto g = ctrl::matrix_heatmaps(bare.context, {{"A", false}, {"B", false}}, "Fixture");
    ASSERT_TRUE(g);
    // With no outputs at all there is nothing to put in the title line, so the text element is
    // left out instead of being drawn empty.
    EXPECT_FALSE(has(g->svg, "class=\"kzp-mt\""));
    EXPECT_EQ(g->caption.substr(0, g->caption.find(" Your inputs")),
              "The matrices side by side as heat maps (A, B as given), rows and columns numbered, each cell shaded by "
              "its magnitude (negative values in the second colour).");

    Fixture longer;
    longer.given("A", "[[1]]");
    longer.output("K", "[1.23456, 2.34567, 3.45678, 4.56789, 5.67891, 6.78912]");
    auto h = ctrl::matrix_heatmaps(longer.context, {{"A", false}, {"K", true}}, "Fixture");
    ASSERT_TRUE(h);
    const std::string full = "K = [1.235, 2.346, 3.457, 4.568, 5.679, 6.789]";
    // Confirms that the sample text sits exactly on the title line's limit of 46 characters; if
    // the number format changed, the two cases below would no longer test the limit.
    EXPECT_EQ(full.size(), 46u);
    EXPECT_TRUE(has(h->svg, ">" + full + "</text>"));
    // Rounded to four digits the last entry becomes -16.79, one character longer than 6.789, so
    // the text has 47 characters. The title line keeps 45 and the mark, losing "9]", while the
    // caption shows the value whole.
    longer.answer.values[0].value = json_of("[1.23456, 2.34567, 3.45678, 4.56789, 5.67891, -16.78912]");
    h = ctrl::matrix_heatmaps(longer.context, {{"A", false}, {"K", true}}, "Fixture");
    ASSERT_TRUE(h);
    EXPECT_TRUE(has(h->svg, ">K = [1.235, 2.346, 3.457, 4.568, 5.679, -16.7\xE2\x80\xA6</text>"));
    EXPECT_TRUE(has(h->caption, "Computed: K = [1.235, 2.346, 3.457, 4.568, 5.679, -16.79]."));
}

// ---- Complex-plane map ---------------------------------------------------------------

TEST(ComplexPlaneMap, ConjugatePolesMarkersAndTexts) {
    Fixture fx;
    fx.output("poles", R"([{"re": -1, "im": 2}, {"re": -1, "im": -2}])");
    fx.output("stable", "true");
    // The second word of the entry names the points in the caption, and its first letter numbers
    // them in the plot: pole gives p1 and p2. Without a traced input there must be no small dots,
    // which the count of zero below confirms.
    auto f = ctrl::complex_plane_map(fx.context, {{"poles", "pole"}}, std::nullopt, "Fixture");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, "Fixture, in the complex plane");
    EXPECT_EQ(f->caption.substr(0, f->caption.find(" Your inputs")),
              "The poles computed by the model, drawn in the complex plane (real part across, imaginary part up): "
              "pole p1 = -1 + 2i, pole p2 = -1 - 2i (stable: yes).");
    EXPECT_TRUE(has(f->svg, ">p1 = -1 + 2i, p2 = -1 - 2i</text>"));
    EXPECT_EQ(count(f->svg, "<circle class=\"kzp-m\""), 2u);
    EXPECT_EQ(count(f->svg, "<circle class=\"kzp-d\""), 0u);
    EXPECT_TRUE(has(f->svg, "stroke-dasharray=\"5 4\" d=\"M"));
    EXPECT_EQ(kz::test_svg::figure_problems(f->svg), "");
    // The range holds the points and the origin at one scale; the first
    // label goes above its marker, the second below.
    const auto [xa, ya] = kz::equal_scale_axes({0, -1, -1}, {0, 2, -2});
    const std::string zx = kz::fixed_text(xa.project(0), 1), zy = kz::fixed_text(ya.project(0), 1);
    // The imaginary parts 2 and -2 lie evenly about the origin, so zero falls in the middle of a
    // plot area that runs from 44 to 278: (44 + 278) / 2 = 161.
    EXPECT_EQ(zy, "161.0");
    EXPECT_TRUE(has(f->svg, "d=\"M" + zx + ",44 L" + zx + ",278 M96," + zy + " L504," + zy + "\"")) << f->svg;
    // SVG y grows downwards, so adding to p1y puts the first text under its marker and subtracting
    // from p2y puts the second over it. Both texts start 9 units to the right of the marker. The
    // text below also needs room for its own height, because y is its baseline.
    const double mx = xa.project(-1), p1y = ya.project(2), p2y = ya.project(-2);
    const std::string lx = kz::fixed_text(mx + 9, 1);
    // The top point's label goes below it (above it would leave the plot),
    // the bottom point's above it.
    EXPECT_TRUE(has(f->svg, "<text class=\"kzp-mt\" x=\"" + lx + "\" y=\"" +
                                kz::fixed_text(p1y + 9 + 0.78 * kz::text_room_height(15), 1) +
                                "\" text-anchor=\"start\">p1</text>"));
    EXPECT_TRUE(has(f->svg, "<text class=\"kzp-mt\" x=\"" + lx + "\" y=\"" + kz::fixed_text(p2y - 9, 1) +
                                "\" text-anchor=\"start\">p2</text>"));
}

TEST(ComplexPlaneMap, RangesCountsAndLabels) {
    // A real pole at -3 alone: the origin counts, the centre is -1.5.
    Fixture one;
    one.output("poles", "[-3]");
    auto f = ctrl::complex_plane_map(one.context, {{"poles", "pole"}}, std::nullopt, "Fixture");
    ASSERT_TRUE(f);
    const auto [xa, ya] = kz::equal_scale_axes({0, -3}, {0, 0});
    EXPECT_NEAR((xa.lo + xa.hi) / 2, -1.5, 1e-12);
    // The plot area runs from 96 to 504, with its middle at 300. As the range is centred on -1.5,
    // the origin must lie to the right of that middle.
    EXPECT_GT(xa.project(0), 300);
    EXPECT_TRUE(has(f->svg, "d=\"M" + kz::fixed_text(xa.project(0), 1) + ",44"));
    EXPECT_TRUE(has(f->caption, "pole p1 = -3."));

    // Builds a list of n real poles as JSON: n = 3 gives [-1, -2, -3].
    const auto points = [](int n) {
        std::string s = "[";
        for (int i = 1; i <= n; ++i) s += (i > 1 ? ", " : "") + std::to_string(-i);
        return s + "]";
    };
    Fixture thirteen;
    thirteen.output("poles", points(13).c_str());
    EXPECT_FALSE(ctrl::complex_plane_map(thirteen.context, {{"poles", "pole"}}, std::nullopt, "Fixture"));

    Fixture eight;
    eight.output("poles", points(8).c_str());
    auto g = ctrl::complex_plane_map(eight.context, {{"poles", "pole"}}, std::nullopt, "Fixture");
    ASSERT_TRUE(g);
    // Eight points give six circles of this class, though the caption names all eight, so the
    // circles cannot be used to count the poles. In the title line five entries of nine characters
    // each, such as "p1 = -1, ", fill 45 places and the mark takes the 46th.
    EXPECT_EQ(count(g->svg, "<circle class=\"kzp-m\""), 6u);
    EXPECT_TRUE(has(g->caption, "pole p7 = -7, pole p8 = -8."));
    EXPECT_TRUE(has(g->svg, ">p1 = -1, p2 = -2, p3 = -3, p4 = -4, p5 = -5, \xE2\x80\xA6</text>"));

    // Zeros and poles with their own short labels; a label that is its own
    // short label is not repeated; an empty output is left out.
    Fixture both;
    both.output("K", "[0.5]");
    both.output("poles", R"([{"re": -1, "im": 0}])");
    // Comes first in the list of entries and is also labelled zero, yet the zero from K is still
    // z1: an empty output uses up no number.
    both.output("X", "[]");
    auto h = ctrl::complex_plane_map(both.context, {{"X", "zero"}, {"K", "zero"}, {"poles", "\xCE\xBB"}}, std::nullopt,
                                     "Fixture");
    ASSERT_TRUE(h);
    // The expected text is split behind the Greek letter on purpose. A hex escape in C++ takes in
    // all hex digits that follow, so writing the 1 directly after it would change the escape
    // instead of adding a digit.
    EXPECT_TRUE(has(h->caption,
                    "The K and poles computed by the model, drawn in the complex plane (real part across, "
                    "imaginary part up): zero z1 = 0.5, \xCE\xBB"
                    "1 = -1."));
}

TEST(ComplexPlaneMap, TraceOverAPositiveInput) {
    // Five real re-runs of the fixture's solve give poles -1 and -2 each.
    Fixture fx;
    fx.given("A", "[[1]]");
    fx.output("poles", "[-1, -3]");
    // The trace takes the current value of T from the run's SI values, not from the given inputs,
    // which hold only A here. Its range goes from a fifth of the value to five times the value: 2
    // gives 0.4 to 10.
    fx.answer.si = {{"T", 2.0}};
    auto f = ctrl::complex_plane_map(fx.context, {{"poles", "pole"}}, std::string("T"), "Fixture");
    ASSERT_TRUE(f);
    EXPECT_EQ(fx.context.evaluations, 25u);
    // 25 re-runs with two poles each make 50 dots. They come from the fixture's solver, which
    // answers -1 and -2, and not from the run's own poles -1 and -3.
    EXPECT_EQ(count(f->svg, "<circle class=\"kzp-d\""), 50u);
    EXPECT_TRUE(has(f->caption,
                    " Small dots: the poles for 25 values of T from 0.4 to 10 (logarithmic steps), each "
                    "set computed by the model."));

    // Logarithmic steps around a value need it to be positive. For zero or a negative value the
    // trace is skipped before any re-run, and the map is drawn without it.
    for (double v : {0.0, -1.0}) {
        Fixture none;
        none.output("poles", "[-1, -3]");
        none.answer.si = {{"T", v}};
        auto g = ctrl::complex_plane_map(none.context, {{"poles", "pole"}}, std::string("T"), "Fixture");
        ASSERT_TRUE(g);
        EXPECT_EQ(none.context.evaluations, 0u);
        EXPECT_FALSE(has(g->svg, "kzp-d\""));
        EXPECT_FALSE(has(g->caption, "Small dots"));
    }
}

TEST(ComplexPlaneMap, TracedControlRunsCountTheirReRuns) {
    std::unique_ptr<Solved> s =
        solve(R"({"key": "ctrl_dc_motor", "inputs": {"J": 0.01, "b": 0.1, "Kt": 0.01, "R": 1, "L": 0.5}})");
    auto f = ctrl::complex_plane_map(s->context, {{"poles", "pole"}}, std::string("J"), "DC");
    ASSERT_TRUE(f);
    EXPECT_EQ(s->context.evaluations, 25u);
    EXPECT_TRUE(has(f->caption, "for 25 values of J from 0.002 to 0.05 (logarithmic steps)"));
    EXPECT_EQ(kz::test_svg::figure_problems(f->svg), "");
}

// ---- Plane vectors -------------------------------------------------------------------

TEST(PlaneVectors, GivenAndComputedVectors) {
    Fixture fx;
    fx.given("B", "[0, 1]");
    // Three entries have no place in a plane, so C is passed over without a word in the caption,
    // and the figure is still drawn.
    fx.given("C", "[1, 2, 3]");
    fx.output("K", "[2, 3]");
    auto f = ctrl::plane_vectors(fx.context, {"B", "C"}, {"K"});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, "Fixture state model: the vectors");
    EXPECT_EQ(f->caption.substr(0, f->caption.find(" Your inputs")),
              "The two-entry lists as plane vectors from the origin (first entry across, second up): given B = (0, "
              "1); computed by the model: K = (2, 3); the tip of each computed vector is marked.");
    EXPECT_TRUE(has(f->svg, ">B (0, 1)</text>"));
    EXPECT_TRUE(has(f->svg, ">K (2, 3)</text>"));
    EXPECT_TRUE(has(f->svg, "<text class=\"kzp-mt\" x=\"96\" y=\"20\">K = (2, 3)</text>"));
    EXPECT_EQ(kz::test_svg::figure_problems(f->svg), "");

    // Without a drawable computed vector there is no figure, even though B could be drawn. Poles
    // qualify when their imaginary parts are negligible, as 1e-15 beside -2 is; a true conjugate
    // pair, a vector of length zero and a list of three do not.
    const struct {
        const char* poles;
        const char* text;  // the computed text, or nullptr for no figure
    } cases[] = {
        {R"([{"re": -1, "im": 0}, {"re": -2, "im": 1e-15}])", "poles = (-1, -2)"},
        {R"([{"re": -1, "im": 2}, {"re": -1, "im": -2}])", nullptr},
        {"[0, 0]", nullptr},
        {"[1, 2, 3]", nullptr},
    };
    for (const auto& c : cases) {
        Fixture g;
        g.given("B", "[0, 1]");
        g.output("poles", c.poles);
        auto v = ctrl::plane_vectors(g.context, {"B"}, {"poles"});
        EXPECT_EQ(v.has_value(), c.text != nullptr) << c.poles;
        if (v && c.text) {
            EXPECT_TRUE(has(v->caption, std::string("computed by the model: ") + c.text + ";")) << v->caption;
        }
    }
}

// ---- Given and computed diagram ------------------------------------------------------------

TEST(GivenComputedDiagram, RowsLayoutAndTexts) {
    Fixture fx;
    fx.given("A", "[[1, 2], [3, 4]]");
    fx.output("gain", "0.5");
    auto f = ctrl::given_computed_diagram(fx.context, "Fixture");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, "Fixture: inputs and results");
    // The boxes start at 52 and leave 18 below them, so a box of 88 makes the canvas 52 + 88 + 18
    // = 158 high. The eight inputs further down need a box of 328 and make it 398.
    EXPECT_TRUE(has(f->svg, "viewBox=\"0 0 520 158\""));
    EXPECT_TRUE(has(f->svg, "<rect class=\"kzp-k\" x=\"18.0\" y=\"52.0\" width=\"184\" height=\"88.0\" rx=\"6\"/>"));
    EXPECT_TRUE(has(f->svg, "<rect class=\"kzp-k\" x=\"318.0\" y=\"52.0\" width=\"184\" height=\"88.0\" rx=\"6\"/>"));
    EXPECT_TRUE(has(f->svg,
                    "<rect class=\"kzp-ka\" x=\"222.0\" y=\"70.0\" width=\"76.0\" height=\"52.0\"/><rect "
                    "class=\"kzp-k\" x=\"222.0\" y=\"70.0\" width=\"76.0\" height=\"52.0\" rx=\"4\"/>"));
    // The arrows run at 96, half way down both the side boxes (52 + 44) and the model box (70 +
    // 26). Each line stops 6 units short of the box it points to: 216 against 222, and 312 against
    // 318.
    EXPECT_TRUE(has(f->svg, "<path class=\"kzp-k\" d=\"M202.0,96.0 L216.0,96.0\"/>"));
    EXPECT_TRUE(has(f->svg, "<path class=\"kzp-k\" d=\"M298.0,96.0 L312.0,96.0\"/>"));
    EXPECT_TRUE(has(f->svg, ">model</text>"));
    EXPECT_TRUE(has(f->svg, "x=\"28.0\" y=\"90.0\" text-anchor=\"start\">[[1, 2], [3, 4]]</text>"));
    EXPECT_EQ(f->caption.substr(0, f->caption.find(" Your inputs")),
              "The inputs as given (A = [[1, 2], [3, 4]]) and the results computed by the model (gain = 0.5).");
    EXPECT_EQ(kz::test_svg::figure_problems(f->svg), "");

    // Every kind of input, the SI fallback of a number, and a long value cut
    // in its box but whole in the caption.
    Fixture all;
    all.given("A", "[[1]]");
    all.given("B", "[1, 2.5]");
    all.given("C", "[1.11111, 2.22222, 3.33333, 4.44444, 5.55555]");
    all.given("n", "-3");
    all.given("name", R"("pump")");
    all.given("flag", "true");
    all.given("edges", R"([["a", "b"], ["b", "c"], ["c", "a"]])");
    // T is not among the given inputs, so its text can come only from here. It still appears
    // between C and n, since the inputs are listed in the order of the pack.
    all.answer.si = {{"T", 0.123456}};
    all.output("gain", "1");
    auto g = ctrl::given_computed_diagram(all.context, "Fixture");
    ASSERT_TRUE(g);
    EXPECT_TRUE(has(g->svg, "viewBox=\"0 0 520 398\""));
    EXPECT_TRUE(has(g->caption,
                    "(A = [[1]], B = [1, 2.5], C = [1.111, 2.222, 3.333, 4.444, 5.556], T = 0.1235, n = "
                    "-3, name = pump, flag = yes, edges = 3 edges)"));
    EXPECT_TRUE(has(g->svg, ">[1.111, 2.222, 3.333\xE2\x80\xA6</text>"));
    // There is only one output, yet its box is as tall as the one with eight inputs: both sides
    // take the height of the longer list.
    EXPECT_TRUE(has(g->svg, "<rect class=\"kzp-k\" x=\"318.0\" y=\"52.0\" width=\"184\" height=\"328.0\" rx=\"6\"/>"));

    Fixture nine;
    nine.given("A", "[[1]]");
    // Repeating one name is enough, because the limit applies to the number of rows. Eight rows
    // were drawn above and nine give no figure; a side with no rows at all gives none either.
    for (int i = 0; i < 9; ++i) nine.output("gain", "1");
    EXPECT_FALSE(ctrl::given_computed_diagram(nine.context, "Fixture"));
    Fixture no_output;
    no_output.given("A", "[[1]]");
    EXPECT_FALSE(ctrl::given_computed_diagram(no_output.context, "Fixture"));
    Fixture no_input;
    no_input.output("gain", "1");
    EXPECT_FALSE(ctrl::given_computed_diagram(no_input.context, "Fixture"));
}

TEST(GivenComputedDiagram, NumberInputsComeFromTheRun) {
    // R is a plain number and is read back from the run, while A, C and Q are lists shown as
    // given. The check ends before the value of K, so it does not depend on the solver's digits.
    std::unique_ptr<Solved> s =
        solve(R"({"key": "ctrl_discrete_kalman_gain", "inputs": {"A": [[1]], "C": [1], "Q": [[1]], "R": 2}})");
    auto f = ctrl::given_computed_diagram(s->context, "Kalman");
    ASSERT_TRUE(f);
    EXPECT_TRUE(has(f->caption,
                    "The inputs as given (A = [[1]], C = [1], Q = [[1]], R = 2) and the results computed "
                    "by the model (K = "))
        << f->caption;
}

// ---- Jury bars --------------------------------------------------------------------------

TEST(JuryBars, CoefficientsAsBars) {
    // The values can be checked by hand: P(1) = 1 - 0.5 + 0.06 = 0.56 and P(-1) = 1 + 0.5 + 0.06 =
    // 1.56. The roots are 0.2 and 0.3, both inside the unit circle, hence stable.
    std::unique_ptr<Solved> s = solve(R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, -0.5, 0.06]}})");
    auto f = ctrl::jury_bars(s->context);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, "Jury stability test: the polynomial's coefficients");
    EXPECT_EQ(f->kind, "data");
    // The bar labels avoid the written exponents 1 and 0: the last two powers read z and 1, not
    // z^1 and z^0.
    for (const char* label : {">z^2</text>", ">z</text>", ">1</text>", ">Power of z</text>", ">Coefficient</text>"})
        EXPECT_TRUE(has(f->svg, label)) << label;
    EXPECT_TRUE(has(f->svg, ">P(1) = 0.56, P(-1) = 1.56, stable: yes</text>"));
    EXPECT_EQ(f->caption.substr(0, f->caption.find(" Your inputs")),
              "The coefficients of the polynomial in z as given, highest power first (3 values), one bar each; "
              "computed by the model: P(1) = 0.56, P(-1) = 1.56, stable: yes.");

    const auto with = [](int n) {
        Fixture fx;
        // Renames the fixture's second input, the vector B, to the symbol the builder looks for.
        // The model belongs to this one fixture, so other tests keep the original name.
        fx.model.procedures[0].inputs[1].symbol = "coefficients";
        std::string list = "[";
        for (int i = 0; i < n; ++i) list += (i ? ", " : "") + std::to_string(i + 1);
        fx.given("coefficients", (list + "]").c_str());
        fx.output("P1", "1");
        fx.output("Pm1", "2");
        return ctrl::jury_bars(fx.context);
    };
    auto sixteen = with(16);
    ASSERT_TRUE(sixteen);
    // The highest power is one less than the number of coefficients, so sixteen bars start at
    // z^15.
    EXPECT_TRUE(has(sixteen->svg, ">z^15</text>"));
    // The helper writes no output called stable, and the title line then keeps the word with
    // nothing behind it.
    EXPECT_TRUE(has(sixteen->svg, ">P(1) = 1, P(-1) = 2, stable: </text>"));
    // Seventeen coefficients are too many for the bars, and a single one, a constant polynomial,
    // is too few.
    EXPECT_FALSE(with(17));
    EXPECT_FALSE(with(1));
}

}  // namespace

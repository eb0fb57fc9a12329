// The chooser's figures of an answer's own values and of its choice, matrix
// and vector inputs: value and record bars, number lists, matrix maps,
// choice bars, points and vectors in the plane, and complex roots and their
// traces; on fixture answers and on a fixture model whose outputs follow its
// inputs. Every drawing is framed, checked and rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "kz/figures.h"
#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "svg_support.h"

namespace {

using kz::GivenPair;
using kz::InputValue;
using kz::json::Value;

// A text that does not parse is reported with EXPECT and not ASSERT, because the ASSERT macros
// return without a value and cannot stand in a function that has to give one back. The test then
// goes on with a default Value, so failures that follow a parse message may just be its
// consequences.
Value json_of(const std::string& text) {
    auto r = kz::json::parse(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : Value();
}

// `value` is JSON text, so a string output needs quotes of its own: "\"x\"" gives the string x,
// while "2" gives the number 2. The value comes second here so that unit and meaning can be left
// out, although the record itself holds them before the value.
kz::OutputRecord rec(const char* name, const std::string& value, const char* unit = "", const char* meaning = "") {
    return kz::OutputRecord{name, unit, meaning, json_of(value)};
}

// Sets the outputs and the headline and leaves the other facts at their defaults, so a figure
// given these facts has no inputs to work with. The fixed headline has a use: the matrix map test
// searches its drawing for "y = 1" to show that the map is headed by something else.
kz::AnswerFacts facts_of(std::vector<kz::OutputRecord> records) {
    kz::AnswerFacts f;
    f.outputs = std::move(records);
    f.headline = "y = 1";
    return f;
}

// Counts matches that do not overlap, since the search goes on behind the match just found: "; "
// in "a; b; c" gives 2. `part` must not be empty, because the search moves forward by its length
// and would stay in one place.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The drawing framed as the chooser frames it: a well-formed figure that
// renders with the pinned fonts.
void expect_drawable(const std::optional<kz::FigureDrawing>& drawing, const std::string& what) {
    // ASSERT returns from this helper alone, not from the test that called it. A missing drawing
    // therefore ends these checks without reading figures[0], and the calling loop goes on to its
    // next statement, which is why the tests check has_value() themselves before they dereference
    // a drawing.
    ASSERT_TRUE(drawing) << what;
    std::vector<kz::Figure> figures;
    // push_figure has to report success before figures[0] is read, as the vector starts empty. The
    // kind "bars" and the slug start "st-fx" are fixed whatever drawing comes in, so this helper
    // says nothing about the kind a figure gets from the chooser.
    ASSERT_TRUE(kz::push_figure(" Your inputs: a = 1.", "st-fx", figures, "bars", drawing));
    EXPECT_EQ(kz::test_svg::figure_problems(figures[0].svg), "") << what;
    EXPECT_TRUE(kz::test_svg::rasterize_figure(figures[0].svg, 1.0f)) << what;
}

// Entry i is i * scale + offset, for i from 0 to n - 1. With (10, 1, 0) the list runs from 0 to 9,
// and with (41, 0.5, 0) from 0 to 20 in steps of one half. n = 0 gives "[]".
std::string numbers_list(int n, double scale, double offset) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + kz::float_repr(i * scale + offset);
    return out + "]";
}

// ---- Titles --------------------------------------------------------------------------

TEST(ComputedTitle, TheLabelsOfValues) {
    // Long enough to be cut: of the 80 letters 67 stay and three dots follow, so the label takes
    // 70 characters and the words "The computed " come on top of that.
    const std::string long_label(80, 'x');
    struct Case {
        std::string label;
        std::string title;
    } cases[] = {
        {"Damping ratio", "The computed damping ratio"},
        {"DC gain", "The computed DC gain"},
        {"the gain", "The gain, as computed"},
        {"The phase margin", "The phase margin, as computed"},
        {"theta", "The computed theta"},
        {long_label, "The computed " + std::string(67, 'x') + "..."},
    };
    // The table separates labels that look alike. A capital that starts an ordinary word is
    // lowered ("Damping" to "damping"), but "DC" keeps its capitals. A leading "the" in either
    // case moves the wording to "..., as computed", while "theta" merely begins with those letters
    // and is treated as a plain name.
    for (const Case& c : cases) EXPECT_EQ(kz::computed_title(c.label), c.title) << c.label;
}

// ---- Values and record members ----------------------------------------------------------

TEST(ValuesFigure, TheLargestGroupOfOneUnit) {
    // More values of one unit than the chart takes: the case that uses this list expects 12 bars
    // for the 15 values 1 to 15, and the check after the loop expects the description to be cut in
    // the same way.
    std::vector<kz::OutputRecord> fifteen;
    static const char* names[] = {"q1", "q2",  "q3",  "q4",  "q5",  "q6",  "q7", "q8",
                                  "q9", "q10", "q11", "q12", "q13", "q14", "q15"};
    for (int i = 0; i < 15; ++i) fifteen.push_back(rec(names[i], std::to_string(i + 1), "m"));
    // A case without a title expects no figure at all. `minimum` is the number of values a unit's
    // group must have: three outputs in m, s and rad/s give nothing for 2, but for 1 the first of
    // them is drawn alone, under a title that names the value instead of "values side by side".
    struct Case {
        std::vector<kz::OutputRecord> outputs;
        std::size_t minimum;
        std::optional<std::string> title;
        std::string description;
        std::size_t bars;
    } cases[] = {
        {{rec("Kp", "2", "1", "proportional gain"), rec("Ki", "0.5", "1", "integral gain"),
          rec("wc", "3", "rad/s", "crossover frequency")},
         2,
         "The computed values side by side",
         "Every answer of one unit for your inputs: Kp (proportional gain) = 2; Ki (integral gain) = 0.5.",
         2},
        {{rec("a", "1", "m", "side length"), rec("t", "2", "s"), rec("w", "3", "rad/s")}, 2, std::nullopt, "", 0},
        {{rec("a", "1", "m", "side length"), rec("t", "2", "s"), rec("w", "3", "rad/s")},
         1,
         "The computed side length",
         "The answer for your inputs: a (side length) = 1.",
         1},
        {fifteen, 2, "The computed values side by side", "", 12},
        // Two groups of two: the unit met first wins; a name stands in for a missing meaning.
        {{rec("x1", "1", "m"), rec("t1", "2", "s"), rec("t2", "4", "s"), rec("x2", "3.25", "m"), rec("n", "\"x\"")},
         2,
         "The computed values side by side",
         "Every answer of one unit for your inputs: x1 (x1) = 1; x2 (x2) = 3.25.",
         2},
        {{rec("s", "\"stable\""), rec("v", "[1, 2]")}, 1, std::nullopt, "", 0},
    };
    for (const Case& c : cases) {
        const std::optional<kz::FigureDrawing> d = kz::values_figure(facts_of(c.outputs), c.minimum);
        // This check comes before the drawing is dereferenced and compares both ways: a figure
        // where none is expected fails just as a missing one does. The `continue` after it then
        // skips the cases that rightly have no drawing.
        ASSERT_EQ(d.has_value(), c.title.has_value()) << c.description;
        if (!d) continue;
        EXPECT_EQ(d->title, *c.title);
        // An empty description on a case with a title means the text is not compared here. That is
        // so for the fifteen values, whose description is checked by its number of separators
        // after the loop.
        if (!c.description.empty()) {
            EXPECT_EQ(d->description, c.description);
        }
        // The pattern ends with the closing quote of the class, so bars of classes such as kzp-b2
        // or kzp-b4, which begin with the same letters, are not counted.
        EXPECT_EQ(count(d->body, "<rect class=\"kzp-b\""), c.bars) << c.description;
        expect_drawable(d, d->description);
    }
    // Eleven separators stand between twelve entries, so the description lists as many values as
    // the chart has bars. The unit the values share is written at the axis, which is why the
    // description can leave it out.
    const std::optional<kz::FigureDrawing> many = kz::values_figure(facts_of(fifteen), 2);
    EXPECT_EQ(count(many->description, "; "), 11u);
    EXPECT_NE(many->body.find(">Value (m)<"), std::string::npos);
}

TEST(RecordMembersFigure, NumericMembersOfTheFirstRecord) {
    // Builds {"m0":0, ..., "m30":30}, a record of 31 numbers. It is too large to be drawn, and the
    // case that uses it expects the search to go on to the next record output, "small", instead of
    // giving up or cutting the record short.
    std::string big = "{";
    for (int i = 0; i < 31; ++i)
        big += (i ? "," : "") + std::string("\"m") + std::to_string(i) + "\":" + std::to_string(i);
    big += "}";
    // Some cases turn on what counts as a record of numbers. {"re":1,"im":2} is a complex value
    // and gives no bars even for a minimum of 1, while {"re":1,"x":2} is an ordinary record. In
    // the record "one" the text, null and list members are passed over, so it has one numeric
    // member: too few for 2, enough for 1.
    struct Case {
        std::vector<kz::OutputRecord> outputs;
        std::size_t minimum;
        std::optional<std::string> title;
        std::string description;
        std::size_t bars;
    } cases[] = {
        {{rec("gains", R"({"a":1,"b":2.5,"note":"x"})", "", "controller gains")},
         2,
         "The computed controller gains",
         "Controller gains for your inputs: a 1, b 2.5.",
         2},
        {{rec("z", R"({"re":1,"im":2})")}, 1, std::nullopt, "", 0},
        {{rec("z", R"({"re":1,"x":2})", "m")}, 2, "The computed Z", "Z for your inputs: re 1, x 2.", 2},
        {{rec("big", big), rec("small", R"({"p":1,"q":2,"r":3})")},
         2,
         "The computed small",
         "Small for your inputs: p 1, q 2, r 3.",
         3},
        {{rec("one", R"({"a":1,"b":"x","c":"y","d":null,"e":[1]})")}, 2, std::nullopt, "", 0},
        {{rec("one", R"({"a":1,"b":"x","c":"y","d":null,"e":[1]})")},
         1,
         "The computed one",
         "One for your inputs: a 1.",
         1},
    };
    for (const Case& c : cases) {
        const std::optional<kz::FigureDrawing> d = kz::record_members_figure(facts_of(c.outputs), c.minimum);
        ASSERT_EQ(d.has_value(), c.title.has_value()) << c.description;
        if (!d) continue;
        EXPECT_EQ(d->title, *c.title);
        EXPECT_EQ(d->description, c.description);
        // The pattern runs on into the x attribute, so a rectangle of this class counts as a bar
        // only where x follows the class directly.
        EXPECT_EQ(count(d->body, "<rect class=\"kzp-b\" x=\""), c.bars) << c.description;
        expect_drawable(d, d->description);
    }
}

// ---- Number lists ------------------------------------------------------------------------

TEST(ListPlotFigure, XyAndEntryCharts) {
    // Two lists are set against each other in the first case, where time is in s and speed in m/s.
    // Lists that share a unit can stand side by side as series, as t and k in m do, while lists
    // without units are not joined: of t and v the first is drawn alone.
    struct Case {
        std::vector<kz::OutputRecord> outputs;
        std::optional<std::string> title;
        std::string description;
        std::string marks;  // a text the body holds
    } cases[] = {
        {{rec("t", "[0,1,2,3]", "s", "time"), rec("v", "[0.5,1.5,2.5,3.5]", "m/s", "speed")},
         "Speed against time",
         "The computed v plotted against t (4 points, from your inputs).",
         "r=\"3.5\""},
        {{rec("time", "[0,1,2,3]", "s"), rec("count", "[1,2,3,4]", "s")},
         "The computed time",
         "Every entry of time as computed for your inputs (4 entries: 0, 1, 2, 3).",
         ">4<"},
        {{rec("t", "[0,1,2]"), rec("v", "[0.5,1.5,2.5]")},
         "The computed T",
         "Every entry of t as computed for your inputs (3 entries: 0, 1, 2).",
         "kzp-b"},
        {{rec("t", "[1,2,3]", "m"), rec("k", "[4,5,6]", "m")},
         "The computed t, k",
         "Every entry of t, k as computed for your inputs (3 entries, t first: 1, 2, 3).",
         "kzp-b2"},
        {{rec("poles_re", "[-1.5,-0.5,-2.5]", "rad/s"), rec("poles_im", "[0.5,-0.5,0.25]", "rad/s")},
         "The computed poles_re, poles_im",
         "Every entry of poles_re, poles_im as computed for your inputs (3 entries, poles_re first: -1.5, -0.5, "
         "-2.5).",
         ">Value (rad/s)<"},
        {{rec("g", "[1,2]", "dB", "the gain")},
         "The gain, as computed",
         "Every entry of g as computed for your inputs (2 entries: 1, 2).",
         ""},
        {{rec("x", numbers_list(10, 1, 0))},
         "The computed X",
         "Every entry of x as computed for your inputs (10 entries: 0, 1, 2, 3, 4, 5, 6, 7, ...).",
         ""},
        {{rec("names", R"(["first","second","a very long name"])"), rec("x", "[1,2,3]")},
         "The computed X",
         "Every entry of x as computed for your inputs (3 entries: 1, 2, 3).",
         ">a very ...<"},
        {{rec("x", "[1]")}, std::nullopt, "", ""},
        {{rec("x", "[1,\"2\"]"), rec("y", "[1e999,2]")}, std::nullopt, "", ""},
    };
    // The cases near the end show what makes a list usable. A list of texts as long as the numbers
    // labels the entries, cut to ten characters ("a very ..."). A list of one entry gives no
    // chart, and neither does one that holds a text or a number too large for a double, such as
    // 1e999.
    for (const Case& c : cases) {
        const std::optional<kz::FigureDrawing> d = kz::list_plot_figure(facts_of(c.outputs));
        ASSERT_EQ(d.has_value(), c.title.has_value()) << c.description;
        if (!d) continue;
        EXPECT_EQ(d->title, *c.title);
        EXPECT_EQ(d->description, c.description);
        // An empty `marks` passes without testing anything, because find of an empty string gives
        // position 0. The cases that leave it empty rest on the title, the description and the
        // rendering.
        EXPECT_NE(d->body.find(c.marks), std::string::npos) << c.marks;
        expect_drawable(d, d->description);
    }

    // The x-y chart draws a stem and a dot per point.
    const auto xy = kz::list_plot_figure(
        facts_of({rec("t", "[0,1,2,3]", "s", "time"), rec("v", "[0.5,1.5,2.5,3.5]", "m/s", "speed")}));
    // Lines of class kzp-g that come before the curve must not be counted as stems, so the search
    // starts at the curve's path and finds the four that belong to the four points. If there were
    // no such path, substr would throw on npos and the test would fail there.
    const std::string drawn = xy->body.substr(xy->body.find("<path class=\"kzp-c\""));
    EXPECT_EQ(count(drawn, "<line class=\"kzp-g\""), 4u);
    EXPECT_EQ(count(xy->body, "<circle class=\"kzp-d\""), 4u);
    // Above 40 entries a line with a dot on every entry, x from 1 to 41.
    const auto line = kz::list_plot_figure(facts_of({rec("x", numbers_list(41, 0.5, 0))}));
    EXPECT_EQ(line->title, "The computed X");
    EXPECT_EQ(count(line->body, "<circle"), 41u);
    EXPECT_EQ(line->body.find("<rect class=\"kzp-b\""), std::string::npos);
}

// ---- Matrices ----------------------------------------------------------------------------

TEST(MatrixEntryMap, FirstMatrixOutputOfMoreThanOneEntry) {
    // A matrix of 41 rows by 2 columns, well formed but too long to be mapped. It differs from the
    // 3 x 2 matrix that is drawn just in its number of rows, so the size alone is what turns it
    // down.
    std::string rows41 = "[";
    for (int i = 0; i < 41; ++i) rows41 += (i ? "," : "") + std::string("[1,2]");
    rows41 += "]";
    // `name` is the output expected to be drawn, which need not be the first. "edges" holds the
    // same numbers as K and is still passed over, since a list of edges is not a matrix to shade.
    // A single entry, rows of unequal length, an entry that overflows and empty matrices give no
    // map.
    struct Case {
        std::vector<kz::OutputRecord> outputs;
        std::optional<std::string> title;
        std::string name;
    } cases[] = {
        {{rec("P", "[[5]]")}, std::nullopt, ""},
        {{rec("P", "[[1,2]]")}, "The computed P (1 x 2)", "P"},
        {{rec("P", "[[1],[2]]")}, "The computed P (2 x 1)", "P"},
        {{rec("edges", "[[1,2],[3,4]]"), rec("K", "[[1,2],[3,4]]")}, "The computed K (2 x 2)", "K"},
        {{rec("K", "[[1,2],[3,4],[5,6]]", "", "gain matrix")}, "The computed gain matrix (3 x 2)", "K"},
        {{rec("K", rows41)}, std::nullopt, ""},
        {{rec("K", "[[1,2],[3]]")}, std::nullopt, ""},
        {{rec("K", "[[1,2],[3,1e999]]")}, std::nullopt, ""},
        {{rec("K", "[]"), rec("L", "[[]]")}, std::nullopt, ""},
        // An LQR answer: the gain is a list, the map draws the Riccati
        // solution, whose name keeps its capital.
        {{rec("K", "[1,2]", "", "optimal gain"), rec("P", "[[2,1],[1,3]]", "", "Riccati solution")},
         "The computed Riccati solution (2 x 2)",
         "P"},
    };
    for (const Case& c : cases) {
        const std::optional<kz::FigureDrawing> d = kz::matrix_entry_map(facts_of(c.outputs));
        // The failure message writes the first output's value as JSON, because the cases without a
        // title carry no other text that would tell them apart.
        ASSERT_EQ(d.has_value(), c.title.has_value()) << kz::json::write(c.outputs[0].value);
        if (!d) continue;
        EXPECT_EQ(d->title, *c.title);
        EXPECT_EQ(d->description,
                  "Each cell is one entry of " + c.name + " for your inputs (row by row; shade by size and sign).");
        expect_drawable(d, d->title);
        // The map is headed by the matrix it draws, not by the headline of
        // the primary output ("y = 1" here).
        EXPECT_EQ(d->body.find("y = 1"), std::string::npos) << d->body;
        // Looks up the output that was drawn, to learn whether it has a meaning. With one, the map
        // is headed "K: gain matrix"; without one there is no such heading to check.
        for (const kz::OutputRecord& o : c.outputs) {
            if (o.name == c.name && !o.meaning.empty()) {
                EXPECT_NE(d->body.find(c.name + ": " + o.meaning), std::string::npos) << d->body;
            }
        }
    }
}

// ---- A fixture model -------------------------------------------------------------------

const char* kStagesPack = R"J({
  "model": "stages", "version": "1",
  "kinds": {"length": {"unit": "m", "dim": ["0", "1"]}},
  "relations": [],
  "procedures": [
    {"key": "st_fx", "name": "Stage fixture", "method": "by hand", "primary": "y", "native": true,
     "inputs": [{"symbol": "a", "type": "number", "required": false, "meaning": "side length"},
                {"symbol": "level", "type": "choice", "choices": ["low", "medium", "high"], "required": false,
                 "meaning": "load level"},
                {"symbol": "many", "type": "choice", "required": false, "meaning": "many",
                 "choices": ["c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11", "c12", "c13"]},
                {"symbol": "one", "type": "choice", "choices": ["only"], "required": false, "meaning": "one"},
                {"symbol": "flag", "type": "boolean", "required": false, "meaning": "damped"},
                {"symbol": "odd", "type": "choice", "required": false, "meaning": "odd <kind> & \"so\"",
                 "choices": ["x<y", "p&q \"r\"\u0001"]},
                {"symbol": "note", "type": "text", "required": false, "meaning": "note"},
                {"symbol": "f2", "type": "text", "required": false, "meaning": "second formula"},
                {"symbol": "P", "type": "matrix", "required": false, "meaning": "points"},
                {"symbol": "Q", "type": "matrix", "required": false, "meaning": "centres"},
                {"symbol": "w", "type": "vector", "required": false, "meaning": "normal"},
                {"symbol": "p", "type": "vector", "required": false, "meaning": "probe"},
                {"symbol": "u", "type": "vector", "required": false, "meaning": "first vector"},
                {"symbol": "L", "type": "vector", "kind": "length", "required": false, "meaning": "lengths"},
                {"symbol": "b", "type": "number", "required": false, "meaning": "offset"},
                {"symbol": "g", "type": "edges", "required": false, "meaning": "graph"}],
     "outputs": [{"symbol": "y", "meaning": "output power"}]}
  ]
})J";

// The coerced inputs a fixture run sees.
struct Seen {
    // Numbers go into `x`, and texts go into `text` together with booleans, written as "true" or
    // "false". Matrices, vectors and edges are not kept, so a test cannot tell from this log what
    // a run was given for P, w or g.
    std::map<std::string, double> x;
    std::map<std::string, std::string> text;
};

// JSON has no form for NaN or infinity, so a value that is not finite becomes null. The text
// handed to number_unchecked comes straight from float_repr of a finite number, which is what lets
// the check be left out.
Value number(double x) { return std::isfinite(x) ? Value::number_unchecked(kz::float_repr(x)) : Value::null(); }

// A model whose one procedure answers with `outputs` (nothing: refused) and
// logs what every call saw.
struct Fixture {
    using Outputs = std::function<std::optional<std::vector<kz::OutputEntry>>(const Seen&)>;
    // The three members work as a loop: `model` calls back into the fixture for each solve,
    // `outputs` decides the answer from the coerced inputs, and `seen` keeps one entry per call in
    // the order of the calls. Tests read `seen` to learn how many runs a figure spent and on which
    // inputs.
    kz::Model model;
    Outputs outputs;
    std::vector<Seen> seen;

    explicit Fixture(Outputs f) : outputs(std::move(f)) {
        // The pack is loaded anew for each fixture, so a test may change its model, as the chooser
        // test does with native_figures, without touching another test.
        auto r = kz::load_pack(kStagesPack);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        model = std::move(r).value();
        // The lambda holds `this`, so a Fixture has to stay where it was built for as long as its
        // model is used. The model in a copy would still ask the first fixture's `outputs` and
        // write to the first fixture's `seen`.
        model.native_solve = [this](std::string_view, const kz::CoercedInputs& in) {
            Seen s;
            for (const auto& [name, value] : in) {
                if (const auto* n = std::get_if<kz::CoercedValue::Number>(&value.value)) s.x[name] = n->v;
                if (const auto* t = std::get_if<kz::CoercedValue::Text>(&value.value)) s.text[name] = t->v;
                if (const auto* b = std::get_if<kz::CoercedValue::Boolean>(&value.value))
                    s.text[name] = b->v ? "true" : "false";
            }
            // The call is logged before the answer is known, so a refused run counts as a run too.
            // The choice bars depend on this: with low and high both refused, the log still has to
            // show that both were tried.
            seen.push_back(s);
            std::optional<std::vector<kz::OutputEntry>> out = outputs(s);
            // A missing answer becomes a refusal, not an error or an empty answer. That gives the
            // tests a way to make single points of a figure fail while the others are solved.
            if (!out) return kz::ProcedureOutcome::refused("no answer here");
            return kz::ProcedureOutcome::solved(std::move(*out), 0.0);
        };
    }

    // Solves the user's own inputs once, which must succeed, and then empties the log, so that
    // `seen` afterwards holds just the runs a figure makes. The clearing also means that calling
    // this after a figure was drawn throws its runs away; read `seen` first.
    kz::AnswerFacts facts(const std::vector<GivenPair>& inputs) {
        const kz::Answer a = kz::run_capability(model, "st_fx", inputs, std::nullopt);
        EXPECT_EQ(a.outcome, "SOLVED") << a.message;
        seen.clear();
        return kz::answer_facts(model, "st_fx", a, kz::output_records(model, "st_fx", a), inputs);
    }
    // Facts of a hand-made answer, for figures that run nothing.
    kz::AnswerFacts facts(const std::vector<GivenPair>& inputs, std::vector<kz::OutputRecord> records) {
        // Nothing is solved here, so the outputs can be ones the model would not give, such as
        // edges or labels, and `seen` is neither filled nor cleared. The outcome has to be set by
        // hand because no run sets it.
        kz::Answer a;
        a.outcome = "SOLVED";
        kz::AnswerFacts f = kz::answer_facts(model, "st_fx", a, std::move(records), inputs);
        f.headline = "y = 1";
        return f;
    }
    // `budget` is the number of runs a figure may spend. It is the value the tests vary to find
    // the point at which a figure is given up; the other settings stay the same from test to test.
    kz::FigureRunner runner(std::uint64_t budget) {
        return kz::make_figure_runner(model, "st_fx", std::nullopt, budget, std::nullopt,
                                      std::optional<std::uint64_t>(2000), false);
    }
    std::vector<kz::Figure> choose(const std::vector<GivenPair>& inputs, std::uint64_t budget) {
        // The user's own inputs are solved beforehand and handed over as a finished run, and the
        // log is cleared after that. Whatever is in `seen` when choose() returns was therefore run
        // for the figures.
        std::optional<kz::CachedRun> run =
            kz::CachedRun{"", kz::run_capability(model, "st_fx", inputs, std::nullopt), 2000};
        seen.clear();
        return kz::choose_figures(model, "st_fx", inputs, std::nullopt, budget, std::nullopt, std::move(run), false);
    }
};

// A value as the user would type it, left to the model to coerce: "  Medium " becomes the choice
// medium, and "-1" becomes the number b. The JSON form below is for values that have a structure,
// such as points, vectors and edges.
GivenPair text(const char* name, const char* v) { return {name, InputValue::text(v)}; }
GivenPair json_input(const char* name, const char* v) { return {name, InputValue::json(json_of(v))}; }

// An input that was not given reads as an empty text, so callers cannot tell it from one given as
// empty. The fixture models use this to test whether an optional input is there.
std::string text_of(const Seen& s, const char* name) { return s.text.count(name) ? s.text.at(name) : ""; }

// Joins the kinds in the order of the figures, so that one comparison covers which figures were
// chosen, how many, and in what order: "curve bars graph points".
std::string kinds_text(const std::vector<kz::Figure>& figures) {
    std::string out;
    for (const kz::Figure& f : figures) out += (out.empty() ? "" : " ") + f.kind;
    return out;
}

// ---- Choice bars -------------------------------------------------------------------------

// y by the load level: low 1, medium 2, high 4 (refused for a level in `refused`).
Fixture::Outputs by_level(std::vector<std::string> refused = {}) {
    // `refused` is captured by copy, because the function object lives on in the fixture after
    // this call has returned and its parameter is gone.
    return [refused](const Seen& s) -> std::optional<std::vector<kz::OutputEntry>> {
        const std::string level = text_of(s, "level");
        if (std::find(refused.begin(), refused.end(), level) != refused.end()) return std::nullopt;
        // Without a level y is 3, a value none of the three choices gives, and a flag of false
        // adds 10. A run on flag = true alone thus gives 3 and one on false gives 13, which are
        // the numbers the yes/no chart has to show.
        const double y = level == "low" ? 1 : level == "medium" ? 2 : level == "high" ? 4 : 3;
        return std::vector<kz::OutputEntry>{{"y", number(text_of(s, "flag") == "false" ? y + 10 : y)}};
    };
}

TEST(ChoiceBars, OneRunPerOtherChoiceAndTheUsersChoiceHighlighted) {
    // `lines` is the list that ends the description; without it no figure is expected. One refused
    // choice is still listed, as "no answer", and loses its bar, so `others` drops from 2 to 1.
    // With both other choices refused there is nothing left to compare with the user's own, and
    // the figure is dropped.
    struct Case {
        std::vector<std::string> refused;
        const char* value;
        std::optional<std::string> lines;
        std::vector<std::string> runs;
        std::size_t others;  // bars in the colour of the choices not taken
    } cases[] = {
        {{}, "  Medium ", "low: 1; medium: 2; high: 4", {"low", "high"}, 2},
        {{"high"}, "medium", "low: 1; medium: 2; high: no answer", {"low", "high"}, 1},
        {{"low", "high"}, "medium", std::nullopt, {"low", "high"}, 0},
    };
    for (const Case& c : cases) {
        Fixture fx(by_level(c.refused));
        // The facts are made before the figure, and that solves the inputs and clears the log. The
        // runs collected below are then those of the bars: low and high but not medium, whose
        // value is already in the facts. This also shows that "  Medium " was recognised as the
        // choice medium.
        const kz::AnswerFacts facts = fx.facts({text("level", c.value)});
        kz::FigureRunner runner = fx.runner(400);
        const std::optional<kz::FigureDrawing> d = kz::choice_bars(runner, facts, 0);
        std::vector<std::string> runs;
        for (const Seen& s : fx.seen) runs.push_back(text_of(s, "level"));
        EXPECT_EQ(runs, c.runs) << c.value;
        ASSERT_EQ(d.has_value(), c.lines.has_value()) << c.value;
        if (!d) continue;
        EXPECT_EQ(d->title, "Output power for each choice of load level");
        EXPECT_EQ(d->description,
                  "Output power for every choice of level, every other input as you entered it "
                  "(highlighted: your choice). " +
                      *c.lines + ".");
        EXPECT_EQ(count(d->body, "class=\"kzp-b4\""), c.others) << c.value;
        expect_drawable(d, d->description);
    }

    // Flat values draw nothing; a yes/no input runs its other truth value.
    Fixture flat([](const Seen&) { return std::vector<kz::OutputEntry>{{"y", number(5)}}; });
    kz::FigureRunner r = flat.runner(400);
    EXPECT_FALSE(kz::choice_bars(r, flat.facts({text("level", "low")}), 0));
    Fixture fx(by_level());
    kz::FigureRunner rb = fx.runner(400);
    // The arguments are evaluated before choice_bars begins, so the clearing inside facts()
    // happens first and the log holds the figure's single run, the one for false. The value for
    // true comes from the answer.
    const std::optional<kz::FigureDrawing> yes_no =
        kz::choice_bars(rb, fx.facts({{"flag", InputValue::json(Value::boolean(true))}}), 0);
    ASSERT_TRUE(yes_no);
    EXPECT_EQ(yes_no->title, "Output power for each choice of damped");
    EXPECT_NE(yes_no->description.find("true: 3; false: 13."), std::string::npos) << yes_no->description;
    EXPECT_EQ(fx.seen.size(), 1u);
    EXPECT_EQ(count(yes_no->body, "class=\"kzp-b4\""), 1u);

    // A value written otherwise than every choice ("yes"): each choice is run, none highlighted.
    fx.seen.clear();
    kz::FigureRunner ry = fx.runner(400);
    const std::optional<kz::FigureDrawing> yes = kz::choice_bars(ry, fx.facts({text("flag", "yes")}), 0);
    ASSERT_TRUE(yes);
    EXPECT_EQ(fx.seen.size(), 2u);
    EXPECT_EQ(count(yes->body, "class=\"kzp-b4\""), 0u);
}

TEST(ChoiceBars, TheChooserNeedsAllButOneChoiceInRuns) {
    Fixture fx(by_level());
    // Level has three choices and one is already answered, so the bars need 2 runs: a budget of 2
    // draws them and 1 does not. The 13 choices of `many` are too many even for 400 runs, and
    // `one` has no second choice to compare with.
    struct Case {
        std::vector<GivenPair> inputs;
        std::uint64_t budget;
        bool bars;
    } cases[] = {
        {{text("level", "medium")}, 2, true},
        {{text("level", "medium")}, 1, false},
        {{text("many", "c1")}, 400, false},
        {{text("one", "only")}, 400, false},
        // the first choice input that gives bars is drawn
        {{text("one", "only"), text("level", "low")}, 400, true},
    };
    for (const Case& c : cases) {
        const std::vector<kz::Figure> figures = fx.choose(c.inputs, c.budget);
        // The kind cannot show which figure was chosen, since the bars per choice and the bar of
        // the answer's value are both "bars". The title tells them apart.
        const bool bars = std::any_of(figures.begin(), figures.end(), [](const kz::Figure& f) {
            return f.title.find("for each choice of") != std::string::npos;
        });
        EXPECT_EQ(bars, c.bars) << c.budget;
        // Without choice bars the answer's value is drawn.
        EXPECT_EQ(kinds_text(figures), "bars") << c.budget;
        if (!c.bars) {
            EXPECT_EQ(figures[0].title, "The computed output power");
            // When the bars are not drawn, no run has been spent on them: the chooser compares the
            // need with the budget before it starts, not after part of the choices have been run.
            EXPECT_TRUE(fx.seen.empty());
        }
    }
}

// ---- Points and vectors in the plane ---------------------------------------------------

TEST(PlaneFigure, PointsColouringSquaresStarsAndTheLine) {
    Fixture fx(by_level());
    const char* three = "[[0,0],[1,1],[2,0]]";
    const char* five = "[[0,0],[1,1],[2,0],[3,1],[4,0]]";
    // The cases without a description show when the plane is left empty. Two points are too few.
    // Vectors need an answer among them, one that is not zero, so u with p alone, or with r = (0,
    // 0), gives nothing. Points given together with edges are not drawn here either; the graph
    // figure uses such coordinates.
    struct Case {
        std::vector<GivenPair> inputs;
        std::vector<kz::OutputRecord> outputs;
        std::optional<std::string> description;
        std::vector<std::string> marks;
    } cases[] = {
        {{json_input("P", three)},
         {rec("labels", R"(["a","b","a"])")},
         "The 3 rows of P as points (first column across, second up), coloured by labels.",
         {"<circle class=\"kzp-d2\"", ">labels a<", ">labels b<"}},
        {{json_input("P", five)},
         {rec("labels", R"(["a","b","c","d","e"])")},
         "The 5 rows of P as points (first column across, second up), coloured by labels.",
         {"<circle class=\"kzp-d4\""}},
        {{json_input("P", three), json_input("w", "[1,1]"), text("b", "-1")},
         {},
         "The 3 rows of P as points (first column across, second up). Line: where w.x + b = 0.",
         {"stroke-dasharray=\"6 4\" x1=\"96.0\"", "x2=\"504.0\""}},
        {{json_input("P", three), json_input("w", "[0,0]"), text("b", "-1")},
         {},
         "The 3 rows of P as points (first column across, second up). Line: where w.x + b = 0.",
         {}},
        {{json_input("P", three), json_input("p", "[2,3]"), json_input("Q", "[[1,0.5]]")},
         {rec("C", "[[0.5,0.5],[1.5,0.5]]")},
         "The 3 rows of P as points (first column across, second up). Squares: C (2 points). Squares: Q (1 "
         "points). Star: p = (2, 3).",
         {"<path class=\"kzp-m\" d=\"M", "<rect class=\"kzp-k\""}},
        {{json_input("P", "[[0,0],[1,1]]")}, {}, std::nullopt, {}},
        {{json_input("u", "[3,4]")},
         {rec("r", "[1,0]")},
         "Each vector drawn from the origin: u = (3, 4), r = (1, 0) (answers drawn bold).",
         {"<line class=\"kzp-c2\"", "<line class=\"kzp-c4\""}},
        {{json_input("u", "[3,4]")}, {rec("r", "[0,0]")}, std::nullopt, {}},
        {{json_input("u", "[3,4]"), json_input("p", "[1,2]")}, {}, std::nullopt, {}},
        // a vector of another unit than the first answer's is left out
        {{json_input("L", "[3,4]")}, {rec("r", "[1,2]")}, std::nullopt, {}},
        {{json_input("u", "[3,4]"), json_input("p", "[1,1]"), json_input("w", "[0,0]")},
         {rec("r", "[1,2]"), rec("s", "[2,1]"), rec("t", "[1,3]"), rec("z", "[0,0]")},
         "Each vector drawn from the origin: u = (3, 4), p = (1, 1), r = (1, 2), s = (2, 1), t = (1, 3) (answers "
         "drawn bold). Zero (not drawn): w, z.",
         {}},
        {{json_input("P", three), json_input("g", R"([["A","B"]])")}, {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // The facts are built from hand-made outputs, so no procedure runs and the level model of
        // this fixture plays no part; it is there because a Fixture needs one.
        const std::optional<kz::FigureDrawing> d = kz::plane_figure(fx.facts(c.inputs, c.outputs));
        ASSERT_EQ(d.has_value(), c.description.has_value()) << c.description.value_or("none");
        if (!d) continue;
        EXPECT_EQ(d->description, *c.description);
        for (const std::string& mark : c.marks) EXPECT_NE(d->body.find(mark), std::string::npos) << mark;
        expect_drawable(d, d->description);
    }

    // Five distinct colours cycle back to the first class and draw no legend.
    const auto five_colours =
        kz::plane_figure(fx.facts({json_input("P", five)}, {rec("labels", R"(["a","b","c","d","e"])")}));
    // Five labels share four classes, so the fifth point takes the class of the first and two
    // circles carry it. As a colour then no longer stands for one label, a legend would mislead,
    // and the next check asks that there is none.
    EXPECT_EQ(count(five_colours->body, "<circle class=\"kzp-d\""), 2u);
    EXPECT_EQ(five_colours->body.find(">labels a<"), std::string::npos);
    EXPECT_EQ(five_colours->title, "The points of P in the plane");
    // w = (1, 0) and b = -1: the vertical line x = 1; w = (0, 0): no line.
    const auto vertical =
        kz::plane_figure(fx.facts({json_input("P", three), json_input("w", "[1,0]"), text("b", "-1")}, {}));
    const std::size_t at = vertical->body.find("stroke-dasharray=\"6 4\" x1=\"");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 27 characters long, so the x1 value starts at `at` + 27, and five
    // characters cover a coordinate of the form 123.4. A vertical line has the same x at both
    // ends, so this very text must come again as x2.
    const std::string x1 = vertical->body.substr(at + 27, 5);
    EXPECT_NE(vertical->body.find("x2=\"" + x1 + "\"", at), std::string::npos) << vertical->body.substr(at, 120);
    const auto none =
        kz::plane_figure(fx.facts({json_input("P", three), json_input("w", "[0,0]"), text("b", "-1")}, {}));
    EXPECT_EQ(none->body.find("stroke-dasharray=\"6 4\""), std::string::npos);
}

// ---- Complex roots --------------------------------------------------------------------

TEST(ComplexRootsFigure, EqualScaleLabelsCircleAndBrokenTraces) {
    const std::vector<std::vector<kz::Complex>> no_traces;
    // One root 0.5: half-height 0.29, so 0.5 lies 0.25 x 234 / 0.58 right of the centre.
    const std::string one = kz::complex_roots_figure(no_traces, {{"r", 0.5, 0.0}}, false, "t");
    EXPECT_NE(one.find("<circle class=\"kzp-m\" cx=\"400.9\" cy=\"161.0\" r=\"6\"/>"), std::string::npos) << one;
    EXPECT_NE(one.find(">r = 0.5</text>"), std::string::npos);
    // Conjugate roots: each labelled in the plot, the top one below its dot,
    // the bottom one above it.
    const std::string pair = kz::complex_roots_figure(no_traces, {{"p1", -1, 2}, {"p2", -1, -2}}, false, "t");
    // SVG counts y downward. About the centre line at 161, the label at 84.9 lies in the upper
    // half with the root -1 + 2i and the one at 252.9 in the lower half with -1 - 2i.
    EXPECT_NE(pair.find("y=\"84.9\" text-anchor=\"start\">p1 = -1 + 2i</text>"), std::string::npos) << pair;
    EXPECT_NE(pair.find("y=\"252.9\" text-anchor=\"start\">p2 = -1 - 2i</text>"), std::string::npos) << pair;
    // The unit circle widens the view to 1.16 on each side.
    const std::string circle = kz::complex_roots_figure(no_traces, {{"z", 0, 0.5}}, true, "t");
    // A half-height of 1.16 takes half of the 234 units of the plot, so a radius of 1 becomes 117
    // / 1.16 = 100.9. The circle decides the view here because the root at 0.5i lies inside it.
    EXPECT_NE(circle.find("stroke-dasharray=\"5 4\" cx=\"300.0\" cy=\"161.0\" r=\"100.9\""), std::string::npos);
    // A trace with a NaN point breaks into two pieces.
    const double nan = std::nan("");
    const std::string broken = kz::complex_roots_figure({{{0, 0}, {1, 1}, {nan, 0}, {2, 1}, {3, 0}}}, {}, false, "t");
    const std::size_t at = broken.find("<path class=\"kzp-c\" d=\"");
    ASSERT_NE(at, std::string::npos);
    // The offset 23 is the length of the searched text, so the next quote is the one that closes
    // the path data. Each piece of the path starts with an M, and counting inside the data alone
    // keeps letters elsewhere in the drawing out: (0,0)-(1,1) and (2,1)-(3,0) give 2.
    EXPECT_EQ(count(broken.substr(at, broken.find('"', at + 23) - at), "M"), 2u);

    // The last body has no traces and no roots. With nothing to take a scale from, the figure must
    // still come out with finite coordinates that render.
    for (const std::string& body : {one, pair, circle, broken, kz::complex_roots_figure(no_traces, {}, false, "")}) {
        kz::FigureDrawing d{"roots", body, "roots"};
        expect_drawable(d, body.substr(0, 60));
    }
}

// p1..p5 = (-a, k) for k = 1..5; p3 holds a text where its real part should be.
std::optional<std::vector<kz::OutputEntry>> roots_of_a(const Seen& s) {
    // Without an input a the roots have a real part of 0 (or -0) instead of the call failing, so
    // the function also answers when a is left out.
    const double a = s.x.count("a") ? s.x.at("a") : 0.0;
    std::vector<kz::OutputEntry> out;
    for (int k = 1; k <= 5; ++k) {
        Value v = Value::object();
        // A real part that is a text makes p3 an object with the right members that still cannot
        // be read as a complex number. The tests use it to see that such an output is skipped
        // without taking its neighbours with it.
        v.set("re", k == 3 ? Value::string("x") : number(-a));
        v.set("im", number(k));
        out.push_back({"p" + std::to_string(k), v});
    }
    out.push_back({"y", number(a)});
    return out;
}

TEST(RootTraces, FourRootsTracedOverTheStrongestInput) {
    Fixture fx(roots_of_a);
    const kz::AnswerFacts facts = fx.facts({text("a", "2")});
    // Just a is given and numeric, so there is a single sweep. The facts and the sweep are made
    // once and shared by the cases below, which clear the log themselves because facts() is not
    // called again.
    const std::vector<kz::SweepInput> sweeps = kz::collect_sweep_inputs(facts.inputs, facts.views);
    ASSERT_EQ(sweeps.size(), 1u);

    struct Case {
        std::uint64_t budget;
        std::size_t n;  // asked of sweep_values: one run per value it gives
    } cases[] = {{20, 9}, {100, 30}, {200, 31}, {2, 2}};
    for (const Case& c : cases) {
        fx.seen.clear();
        kz::FigureRunner runner = fx.runner(c.budget);
        const std::optional<kz::FigureDrawing> d = kz::root_traces(runner, facts, sweeps);
        ASSERT_TRUE(d);
        // The number of sweep values can differ from the n that was asked for, so the expected
        // count is taken from sweep_values itself and not written down. The budget then caps it,
        // since a run beyond it is not made.
        EXPECT_EQ(fx.seen.size(), std::min<std::size_t>(kz::sweep_values(sweeps[0], c.n).size(), c.budget)) << c.budget;
        EXPECT_EQ(d->title, "The roots in the complex plane as " + kz::sweep_input_label(sweeps[0]) + " varies");
        // Four traced outputs, p3 among them only through its trace.
        EXPECT_EQ(count(d->body, "<circle class=\"kzp-m\""), 3u);
        EXPECT_EQ(count(d->body, "<path class=\"kzp-c"), 3u);  // p3 never reads
        // Four outputs are taken at most, and p3 uses up one of those places although it gives no
        // root. That is why p1, p2 and p4 make three dots and three lines, and why p5, which can
        // be read, stays out.
        EXPECT_EQ(d->body.find("p5 ="), std::string::npos);
        // rfind with position 0 can match nowhere but at the start, so a result of 0 means that
        // the description begins with this text. The rest of it depends on the sweep and is left
        // open.
        EXPECT_EQ(d->description.rfind("Your inputs give p1 = -2 + 1i, p2 = -2 + 2i, p4 = -2 + 4i. The lines trace "
                                       "each root as ",
                                       0),
                  0u)
            << d->description;
        expect_drawable(d, d->description);
    }
    // The user's own value is run too.
    fx.seen.clear();
    kz::FigureRunner runner = fx.runner(400);
    ASSERT_TRUE(kz::root_traces(runner, facts, sweeps));
    EXPECT_TRUE(std::any_of(fx.seen.begin(), fx.seen.end(), [](const Seen& s) { return s.x.at("a") == 2.0; }));

    // Without an input to vary: the roots alone.
    fx.seen.clear();
    // The runner has already been used, but an empty list of sweeps asks nothing of it. The roots
    // come from the facts, which is why the figure can be drawn with an empty log and has dots but
    // no traces.
    const std::optional<kz::FigureDrawing> still = kz::root_traces(runner, facts, {});
    ASSERT_TRUE(still);
    EXPECT_TRUE(fx.seen.empty());
    EXPECT_EQ(still->title, "The roots in the complex plane");
    EXPECT_EQ(still->description, "Your inputs give p1 = -2 + 1i, p2 = -2 + 2i, p4 = -2 + 4i.");
    EXPECT_EQ(still->body.find("<path class=\"kzp-c"), std::string::npos);

    // The unit circle for a radius output.
    struct Radius {
        kz::OutputRecord extra;
        bool circle;
    } radius_cases[] = {
        {rec("rho", "0.5", "", "spectral radius"), true}, {rec("radius", "0.5"), true}, {rec("radius2", "0.5"), false}};
    for (const Radius& c : radius_cases) {
        const auto d = kz::root_traces(runner, facts_of({rec("z", R"({"re":0.5,"im":0})"), c.extra}), {});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->description.find("Dashed: the unit circle.") != std::string::npos, c.circle) << c.extra.name;
    }
    // A plain number and an object that lacks `im` are not complex values, so there is no root to
    // draw and no figure, even though the answer has outputs.
    EXPECT_FALSE(kz::root_traces(runner, facts_of({rec("z", "3"), rec("w", R"({"re":1})")}), {}));
}

// ---- Truth tables -----------------------------------------------------------------------

TEST(TruthGrids, TableAndKarnaughMapLayout) {
    // The second argument is the number of bits, written with the highest first: 5 in three bits
    // is 101. Bits beyond the width fall away, so 2, which is 10, gives 0 in one bit.
    EXPECT_EQ(kz::bit_label(5, 3), "101");
    EXPECT_EQ(kz::bit_label(2, 1), "0");
    // Two variables, one column: rows of 24, columns of 72 from x = 152, header at 124 + 17.28.
    const std::string two = kz::truth_table_grid({"p", "q"}, {{"y", {0.0, 0.25, std::nullopt, 1.0}}}, true, 2, "t");
    EXPECT_NE(
        two.find("<text class=\"kzp-bt\" x=\"188.0\" y=\"141.3\" text-anchor=\"middle\" font-size=\"14\">p</text>"),
        std::string::npos)
        << two;
    // Below the header, rows start at 148 and the cells stand 1 unit lower: row 0 at 149 and row 1
    // at 173. The value 0 takes the class kzp-b4 and the nonzero 0.25 takes kzp-b, so the shade
    // shows whether a row is nonzero; a row without a value gets a dash.
    EXPECT_NE(two.find("<rect class=\"kzp-b4\" x=\"299.0\" y=\"149.0\""), std::string::npos);
    EXPECT_NE(two.find("<rect class=\"kzp-b\" x=\"299.0\" y=\"173.0\""), std::string::npos);
    EXPECT_NE(two.find(">0.25</text>"), std::string::npos);
    EXPECT_NE(two.find(">-</text>"), std::string::npos);
    // The ring goes round row 2: y = 148 + 2 x 24 = 196. It stands out 2 units on both sides of
    // the three columns, which gives x = 152 - 2 = 150 and a width of 3 x 72 + 4 = 220.
    EXPECT_NE(two.find("<rect class=\"kzp-k\" x=\"150.0\" y=\"196.0\" width=\"220.0\" height=\"24.0\"/>"),
              std::string::npos);
    // Four variables and four columns: columns of 55, names cut to 8 characters.
    const std::vector<kz::TruthColumn> four(4, kz::TruthColumn{"longcolumnname", {}});
    const std::string wide = kz::truth_table_grid({"a", "b", "c", "d"}, four, false, 0, "t");
    EXPECT_NE(wide.find(">longc...</text>"), std::string::npos);
    EXPECT_EQ(wide.find("kzp-k"), std::string::npos);
    // Six variables: an 8 x 8 map of cells 30 wide from x = 190; map row 2 (011), column 3 (010) is row 26.
    std::vector<std::optional<double>> values(64);
    // 26 is 011010 in six bits. The first three, 011, choose the map row and the last three, 010,
    // the column. Both sides run in Gray order 000, 001, 011, 010, ..., where neighbours differ in
    // one bit, so 011 stands at place 2 and 010 at place 3. That puts the cell at x = 190 + 3 x 30
    // = 280.
    values[26] = 1.0;
    const std::string map = kz::karnaugh_grid({"a", "b", "c", "d", "e", "f"}, values, true, 26, "t");
    EXPECT_NE(map.find("<rect class=\"kzp-b\" x=\"280.0\" y=\"134.0\" width=\"28.0\" height=\"28.0\"/>"),
              std::string::npos)
        << map;
    EXPECT_NE(map.find("font-size=\"12\""), std::string::npos);
    EXPECT_NE(map.find("<rect class=\"kzp-k\" x=\"278.0\" y=\"132.0\""), std::string::npos);
    // The other 63 values are unset, and each must still get a cell of its own, in the class for
    // no answer. A gap in the layout would show up here as a smaller count.
    EXPECT_EQ(count(map, "<rect class=\"kzp-f\""), 63u);
    for (const std::string& body : {two, wide, map}) expect_drawable(kz::FigureDrawing{"t", body, "d"}, "grid");
}

// The truth values of "name = value" pairs and of formulas joined by and /
// or, read left to right ("not" binds to the next word; a variable reads true).
std::map<std::string, bool> assigned(const std::string& text) {
    std::map<std::string, bool> out;
    // Each "=" is taken as the middle of a pair, and the name and the value are read outward from
    // it, over spaces and then over letters and digits. So commas, spaces or nothing at all may
    // separate the pairs: "p = T, q = false" gives p true and q false, and "A=1 B=0" works the
    // same way.
    for (std::size_t eq = text.find('='); eq != std::string::npos; eq = text.find('=', eq + 1)) {
        std::size_t b = eq;
        while (b > 0 && text[b - 1] == ' ') --b;
        std::size_t a = b;
        while (a > 0 && std::isalnum(static_cast<unsigned char>(text[a - 1]))) --a;
        std::size_t v = eq + 1;
        while (v < text.size() && text[v] == ' ') ++v;
        std::size_t e = v;
        while (e < text.size() && std::isalnum(static_cast<unsigned char>(text[e]))) ++e;
        std::string value = text.substr(v, e - v);
        for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // 1, t and true in either case mean true; whatever else stands there, an empty value
        // included, means false.
        out[text.substr(a, b - a)] = value == "1" || value == "t" || value == "true";
    }
    return out;
}

std::optional<bool> evaluated(const std::string& text) {
    std::optional<bool> result;
    // The start value "and" is not applied to the first word, which becomes the result as it
    // stands. After that there is no precedence: "a or b and c" is read as (a or b) and c. A text
    // without an operand gives no result at all, which the caller can tell from false.
    std::string op = "and";
    bool negate = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (word == "and" || word == "or") {
            op = word;
        } else if (word == "not") {
            negate = !negate;
        } else {
            // Comparing with `negate` flips the value when a "not" came before it, and two of them
            // cancel out. "0" and "false" are the false words; a variable's name counts as true.
            // So "p and q" is true as typed, and becomes "1 and 0", which is false, once values
            // are put in.
            const bool v = (word != "0" && word != "false") != negate;
            negate = false;
            result = !result ? v : op == "and" ? (*result && v) : (*result || v);
        }
    }
    return result;
}

TEST(TruthTableFigure, AssignmentsKeepTheirWrittenForms) {
    // y = p and not q over the assignments of the note.
    Fixture fx([](const Seen& s) -> std::optional<std::vector<kz::OutputEntry>> {
        // The map is a copy that may be changed, so asking for a name that is not in the note adds
        // it as false. With p and q missing, y is 0 unless the note has an E; then y is A + 2B +
        // E, and A=1 B=0 E=1 gives 2 whatever C and D are.
        std::map<std::string, bool> v = assigned(text_of(s, "note"));
        double y = v["p"] && !v["q"] ? 1 : 0;
        if (v.count("E")) y = v["A"] + 2 * v["B"] + v["E"];
        return std::vector<kz::OutputEntry>{{"y", number(y)}};
    });
    // Two variables make 4 rows, of which the user's own is already known, so 3 runs are enough
    // and a budget of 2 draws nothing and spends nothing. Five variables make 32 cells and 31
    // runs, laid out as a map, so the ending speaks of a cell and not of a row.
    struct Case {
        const char* note;
        std::uint64_t budget;
        std::optional<std::string> ending;
        std::size_t runs;
    } cases[] = {
        {"p = T, q = false", 400, "Ringed row: your note (p = T, q = false) gives y = 1.", 3},
        {"p = T, q = false", 3, "", 3},
        {"p = T, q = false", 2, std::nullopt, 0},
        {"A=1 B=0 C=1 D=0 E=1", 400, "Ringed cell: your note (A=1 B=0 C=1 D=0 E=1) gives y = 2.", 31},
    };
    for (const Case& c : cases) {
        const kz::AnswerFacts facts = fx.facts({text("note", c.note)});
        kz::FigureRunner runner = fx.runner(c.budget);
        const std::optional<kz::FigureDrawing> d = kz::truth_table_figure(runner, facts);
        EXPECT_EQ(fx.seen.size(), c.runs) << c.note << " " << c.budget;
        ASSERT_EQ(d.has_value(), c.ending.has_value()) << c.note << " " << c.budget;
        if (!d) continue;
        const std::string& text = d->description;
        // Compares the end of the description alone, as the text before it is checked further
        // down. An empty ending matches any description and asks just that there is a figure.
        EXPECT_EQ(text.substr(text.size() - c.ending->size()), *c.ending) << text;
        expect_drawable(d, text);
    }
    // The rows run keep the forms and case of the values they replace.
    fx.facts({text("note", "p = T, q = false")});
    kz::FigureRunner runner = fx.runner(400);
    const auto d = kz::truth_table_figure(runner, fx.facts({text("note", "p = T, q = false")}));
    ASSERT_TRUE(d);
    std::vector<std::string> notes;
    for (const Seen& s : fx.seen) notes.push_back(text_of(s, "note"));
    // The rows run in binary order, p as the higher bit: 00, 01 and 11. The row 10 is missing
    // because it is the user's own. p was typed as a capital T and q as a word, and the new values
    // follow suit: F for p and true for q.
    EXPECT_EQ(notes, (std::vector<std::string>{"p = F, q = false", "p = F, q = true", "p = T, q = true"}));
    EXPECT_EQ(d->title, "Truth table: y for every value of p, q");
    EXPECT_EQ(d->description.rfind("Output power for each of the 4 assignments of 0 and 1 to p, q, each computed "
                                   "with that assignment as note and your other inputs as entered; 1 of 4 give a "
                                   "nonzero value.",
                                   0),
              0u)
        << d->description;
    // A new runner is assigned in the call, so that the 31 runs of this map have a budget of their
    // own instead of what the first figure left over.
    const auto five = kz::truth_table_figure(runner = fx.runner(400), fx.facts({text("note", "A=1 B=0 C=1 D=0 E=1")}));
    ASSERT_TRUE(five);
    EXPECT_NE(five->description.find("to A, B, C, D, E (cells ordered as a Karnaugh map), each"), std::string::npos);
}

TEST(TruthTableFigure, FormulasComparedWithTheConstantTrue) {
    // y: the truth of the note and of f2 (when given); texts with digits are refused when `words` is set.
    bool words = false;
    Fixture fx([&words](const Seen& s) -> std::optional<std::vector<kz::OutputEntry>> {
        const std::string note = text_of(s, "note");
        const std::string f2 = text_of(s, "f2");
        // Stands for a procedure that does not know 0 and 1 as truth values. It forces the figure
        // to find out which way of writing the constants is accepted.
        if (words && (note.find_first_of("01") != std::string::npos || f2.find_first_of("01") != std::string::npos))
            return std::nullopt;
        std::optional<bool> y = evaluated(note);
        if (!f2.empty()) {
            const std::optional<bool> y2 = evaluated(f2);
            // An answer needs both formulas to have a value; if one has none, y becomes the text
            // "unknown", which is not a truth value. For "p and q" with "q or r", y is true where
            // p and q are both 1, whatever r is, so 2 of the 8 rows.
            y = y && y2 ? std::optional<bool>(*y && *y2) : std::nullopt;
        }
        std::vector<kz::OutputEntry> out{{"y", y ? Value::boolean(*y) : Value::string("unknown")}};
        Value at = Value::object();
        // One member is a boolean and the other an integer on purpose: the figure has to read both
        // as bits to ring the row p = 1, q = 0. The record has no r, and with three variables the
        // expected ring has r = 0.
        at.set("p", Value::boolean(true));
        at.set("q", Value::integer(0));
        out.push_back({"assign", at});
        return out;
    });
    struct Case {
        std::vector<GivenPair> inputs;
        std::uint64_t budget;
        bool words;
        std::optional<std::string> description;
    } cases[] = {
        {{text("note", "p and q")},
         400,
         false,
         "Every assignment of true (1) and false (0) to p, q (4 rows), each computed with the variables of note "
         "replaced by those values. Column note: the formula's value in that row; 1 of 4 rows make it true. Ringed: "
         "assign (p = 1, q = 0)."},
        {{text("note", "p and q"), text("f2", "q or r")},
         400,
         false,
         "Every assignment of true (1) and false (0) to p, q, r (8 rows), each computed with the variables of note "
         "and f2 replaced by those values. Columns note, f2: each formula's value in that row; column y (output "
         "power): the answer for that row's values alone; 2 of 8 rows give true. Ringed: assign (p = 1, q = 0, r = "
         "0)."},
        {{text("note", "a and b and c and d"), text("f2", "e or f or g")}, 400, false, std::nullopt},
        {{text("note", "p and q")},
         400,
         true,
         "Every assignment of true (1) and false (0) to p, q (4 rows), each computed with the variables of note "
         "replaced by those values. Column note: the formula's value in that row; 1 of 4 rows make it true. Ringed: "
         "assign (p = 1, q = 0)."},
        // rows + 1 runs at least: no run is left to test the formula, so only the answer column
        {{text("note", "p and q")},
         5,
         false,
         "Every assignment of true (1) and false (0) to p, q (4 rows), each computed with the variables of note "
         "replaced by those values. column y (output power): the answer for that row's values alone; 1 of 4 rows "
         "give true. Ringed: assign (p = 1, q = 0)."},
        {{text("note", "p and q")}, 4, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Set before the facts are made, since those already run the model. The user's own "p and
        // q" holds no digit and is solved either way, as facts() requires.
        words = c.words;
        const kz::AnswerFacts facts = fx.facts(c.inputs);
        kz::FigureRunner runner = fx.runner(c.budget);
        const std::optional<kz::FigureDrawing> d = kz::truth_table_figure(runner, facts);
        ASSERT_EQ(d.has_value(), c.description.has_value()) << c.description.value_or("none");
        if (!d) continue;
        EXPECT_EQ(d->description, *c.description);
        expect_drawable(d, d->description);
        if (c.words) {
            // after the refused probe with "1", every text is written with true and false
            ASSERT_GT(fx.seen.size(), 1u);
            EXPECT_EQ(text_of(fx.seen[0], "note"), "1");
            for (std::size_t k = 1; k < fx.seen.size(); ++k)
                EXPECT_EQ(text_of(fx.seen[k], "note").find_first_of("01"), std::string::npos) << k;
        }
    }
    words = false;
    kz::FigureRunner runner = fx.runner(400);
    const auto two = kz::truth_table_figure(runner, fx.facts({text("note", "p and q"), text("f2", "q or r")}));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->title, "Truth table of note and f2 over p, q, r");
}

// ---- Genotypes --------------------------------------------------------------------------

TEST(GenotypeFigure, BarsPerGeneThenTheFirstGenesMap) {
    // y: the upper-case letters of the note plus ten times those of f2.
    Fixture fx([](const Seen& s) -> std::optional<std::vector<kz::OutputEntry>> {
        const auto uppers = [](const std::string& t) {
            return static_cast<double>(std::count_if(t.begin(), t.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
        };
        return std::vector<kz::OutputEntry>{{"y", number(uppers(text_of(s, "note")) + 10 * uppers(text_of(s, "f2")))}};
    });
    // For AaBb and aabb the bars take 2 genes x 2 other genotypes = 4 runs, and the map of the
    // first genes 3 x 3 - 1 = 8. So 12 runs draw both, 11 the bars alone, and 3 nothing. With one
    // gene each it is 2 + 8 = 10. Texts with unequal numbers of genes, a pair of two different
    // letters or a digit are not genotypes to compare.
    struct Case {
        const char* first;
        const char* second;
        std::uint64_t budget;
        std::size_t drawings;
        std::size_t runs;
    } cases[] = {
        {"AaBb", "aabb", 400, 2, 12}, {"AaBb", "aabb", 12, 2, 12}, {"AaBb", "aabb", 11, 1, 4},
        {"AaBb", "aabb", 4, 1, 4},    {"AaBb", "aabb", 3, 0, 0},   {"AaBb", "Aa", 400, 0, 0},
        {"AaBb", "Ab", 400, 0, 0},    {"Aa", " aA ", 400, 2, 10},  {"Aa1b", "aabb", 400, 0, 0},
    };
    for (const Case& c : cases) {
        const kz::AnswerFacts facts = fx.facts({text("note", c.first), text("f2", c.second)});
        kz::FigureRunner runner = fx.runner(c.budget);
        const std::vector<std::optional<kz::FigureDrawing>> drawn = kz::genotype_figure(runner, facts);
        EXPECT_EQ(drawn.size(), c.drawings) << c.first << " " << c.second << " " << c.budget;
        EXPECT_EQ(fx.seen.size(), c.runs) << c.first << " " << c.second << " " << c.budget;
        for (const auto& d : drawn) expect_drawable(d, d->title);
    }

    kz::FigureRunner runner = fx.runner(400);
    const auto drawn = kz::genotype_figure(runner, fx.facts({text("note", "AaBb"), text("f2", "aabb")}));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->title, "Output power for each genotype of each gene of f2");
    EXPECT_EQ(drawn[0]->description,
              "Each bar: output power with one gene of f2 changed to the genotype under it, every other gene and "
              "input as you entered them. Highlighted: your f2 = aabb, which gives y = 2.");
    for (const char* g : {">AA<", ">Aa<", ">aa<", ">BB<", ">Bb<", ">bb<"})
        EXPECT_NE(drawn[0]->body.find(g), std::string::npos) << g;
    EXPECT_EQ(count(drawn[0]->body, "<rect class=\"kzp-b\""), 2u);  // aa and bb, the typed genotypes
    EXPECT_EQ(drawn[1]->title, "Output power for every genotype of the first gene of note and f2");
    EXPECT_EQ(drawn[1]->description,
              "Each cell: output power with the first gene of note (row) and of f2 (column) as labelled, every other "
              "gene and input as you entered them (your note = AaBb, f2 = aabb; y = 2).");
    EXPECT_NE(drawn[1]->body.find(">note Aa<"), std::string::npos);
    EXPECT_NE(drawn[1]->body.find(">f2 aa<"), std::string::npos);
    // f2 runs with one gene changed at a time, as typed otherwise.
    std::vector<std::string> f2s;
    // The first four runs are those of the bars, as the bars are drawn before the map. The typed
    // genotypes aa and bb do not appear among them, because their value is the answer itself.
    for (std::size_t i = 0; i < 4; ++i) f2s.push_back(text_of(fx.seen[i], "f2"));
    EXPECT_EQ(f2s, (std::vector<std::string>{"AAbb", "Aabb", "aaBB", "aaBb"}));
    // A gene typed aA keeps that form as its heterozygote.
    const auto typed = kz::genotype_figure(runner = fx.runner(400), fx.facts({text("note", "Aa"), text("f2", "aA")}));
    ASSERT_FALSE(typed.empty());
    EXPECT_NE(typed[0]->body.find(">aA<"), std::string::npos);
    EXPECT_EQ(typed[0]->body.find(">Aa<"), std::string::npos);
}

// ---- Graphs -------------------------------------------------------------------------------

// "[["A","B"],...]": edges from node `prefix`i to `prefix`(i + 1), or `count` copies of A-B.
std::string chain(int edges, bool distinct, bool weighted = false) {
    // chain(2, true) gives [["n0","n1"],["n1","n2"]], so n edges make n + 1 nodes. Without
    // `distinct` the same edge A-B comes back each time and there are just two nodes. This lets a
    // test go over the limit on nodes or on edges separately.
    std::string out = "[";
    for (int i = 0; i < edges; ++i) {
        const std::string u = distinct ? "n" + std::to_string(i) : "A";
        const std::string v = distinct ? "n" + std::to_string(i + 1) : "B";
        out += (i ? "," : "") + std::string("[\"") + u + "\",\"" + v + "\"" + (weighted ? ",1" : "") + "]";
    }
    return out + "]";
}

TEST(GraphFigure, NodesEdgesAndWhatTheAnswerNames) {
    Fixture fx(by_level());
    // The limits show in pairs. 61 input edges give no figure, while 61 computed ones are cut to
    // 60. 32 edges in a chain have 33 nodes, too many, and 16 have 17, drawn with a radius of 9
    // instead of 13. The weights of 31 edges are not written. The label 4 lies 4 right of and 4
    // above the middle of A-B: 359 + 4 and 137.8 - 4.
    struct Case {
        std::vector<GivenPair> inputs;
        std::vector<kz::OutputRecord> outputs;
        std::optional<std::string> description;
        std::vector<std::string> marks;
    } cases[] = {
        {{text("g", "A-B 4; B-C 2")},
         {},
         "The 2 edges as given (weights written on them), drawn with the nodes on a circle.",
         {"cx=\"300.0\" cy=\"56.0\" r=\"13\"", "cx=\"418.0\" cy=\"219.5\"", "cx=\"182.0\" cy=\"219.5\"",
          "x=\"363.0\" y=\"133.8\" text-anchor=\"middle\">4<"}},
        {{json_input("g", chain(61, false).c_str())}, {}, std::nullopt, {}},
        {{}, {rec("edges", chain(61, false))}, "The 60 edges as given, drawn with the nodes on a circle.", {}},
        {{}, {rec("edges", R"([["A"]])")}, std::nullopt, {}},
        {{json_input("g", chain(32, true).c_str())}, {}, std::nullopt, {}},
        {{json_input("g", chain(16, true).c_str())},
         {},
         "The 16 edges as given, drawn with the nodes on a circle.",
         {"r=\"9\""}},
        {{json_input("g", R"([["A","A"]])")}, {}, "The 1 edges as given, drawn with the nodes on a circle.", {}},
        {{json_input("g", R"([["0","1"],["1","+2"]])"), json_input("P", "[[0,0],[1,0],[0,1]]")},
         {},
         "The 2 edges as given, drawn at the given coordinates.",
         {}},
        {{json_input("g", R"([["0","1"],["1","3"]])"), json_input("P", "[[0,0],[1,0],[0,1]]")},
         {},
         "The 2 edges as given, drawn with the nodes on a circle.",
         {}},
        {{json_input("g", R"([["0","1"],["1","2"]])"), json_input("P", "[[5,5],[5,5],[5,5]]")},
         {},
         "The 2 edges as given, drawn at the given coordinates.",
         {"cx=\"300.0\" cy=\"161.0\""}},
        {{json_input("g", R"([["A","B"],["C","D"]])"), text("note", "B; D")},
         {rec("best_node", "\"C\""), rec("path", R"(["A","C"])")},
         "The 2 edges as given, drawn with the nodes on a circle. Filled: nodes named by the answer (C, A). Ringed: "
         "nodes named in the inputs (B, D).",
         {}},
        {{json_input("g", R"([["A","B"]])"), text("note", "B; Z")},
         {rec("path", R"(["A","B"])")},
         "The 1 edges as given, drawn with the nodes on a circle.",
         {}},
        {{json_input("g", R"([["A","B"],["B","C"]])")},
         {rec("dist", "[1.23456,2,3]")},
         "The 2 edges as given, drawn with the nodes on a circle. Under each node: its dist.",
         {">1.23<"}},
        {{json_input("g", chain(31, false, true).c_str())},
         {},
         "The 31 edges as given, drawn with the nodes on a circle.",
         {}},
    };
    for (const Case& c : cases) {
        // Names and coordinates are used when they fit the nodes. With P, nodes are row numbers:
        // "+2" finds row 2, but 3 is past the last of three rows, so the circle is used. Three
        // equal points land in the centre. "B; Z" rings nothing, since Z is no node, and a path
        // that names both nodes fills nothing, as it would set none apart.
        const std::optional<kz::FigureDrawing> d = kz::graph_figure(fx.facts(c.inputs, c.outputs));
        ASSERT_EQ(d.has_value(), c.description.has_value()) << c.description.value_or("none");
        if (!d) continue;
        EXPECT_EQ(d->description, *c.description);
        for (const std::string& mark : c.marks) EXPECT_NE(d->body.find(mark), std::string::npos) << mark << d->body;
        expect_drawable(d, d->description);
    }
    const auto given = kz::graph_figure(fx.facts({text("g", "A-B 4; B-C 2")}, {}));
    EXPECT_EQ(given->title, "The network of g (3 nodes, 2 edges)");
    // A node may be a number in the list: 3 is taken as the name "3" and written like a text. The
    // title speaks of computed edges because no input gave them.
    const auto computed = kz::graph_figure(fx.facts({}, {rec("edges", R"([["A",3]])")}));
    ASSERT_TRUE(computed);
    EXPECT_EQ(computed->title, "The computed edges as a graph");
    EXPECT_NE(computed->body.find(">3</text>"), std::string::npos);
    // The filled nodes and the ring are drawn in their classes.
    const auto named = kz::graph_figure(
        fx.facts({json_input("g", R"([["A","B"],["C","D"]])"), text("note", "B; D")}, {rec("best_node", "\"C\"")}));
    // One node is named by the answer and two by the note, so the counts show that a node is not
    // filled and ringed for the same reason. The closing quote keeps the other classes that begin
    // alike out of the count.
    EXPECT_EQ(count(named->body, "<circle class=\"kzp-d\""), 1u);
    EXPECT_EQ(count(named->body, "<circle class=\"kzp-k\""), 2u);
}

// ---- Words -------------------------------------------------------------------------------

TEST(LetterShiftFigure, ShiftsAlongTheAlphabet) {
    Fixture fx(by_level());
    // 45 letters, five more than the chart takes, so the description has to say that it shows the
    // first 40. From a to c each of them moves by 2.
    const std::string in45(45, 'a');
    const std::string out45(45, 'c');
    struct Case {
        std::vector<GivenPair> inputs;
        std::vector<kz::OutputRecord> outputs;
        std::optional<std::string> description;
        std::vector<std::string> marks;
    } cases[] = {
        {{text("note", "abc")},
         {rec("out", "\"BCD\"")},
         "For each letter of note and the same position of out: how many places along the alphabet (A to Z, "
         "wrapping round) it moved.",
         {">aB<", ">bC<", ">cD<"}},
        {{text("note", "zebra")}, {rec("out", "\"aFCSB\"")}, "", {">za<"}},
        {{text("note", "Hello")}, {rec("out", "\"hello\"")}, std::nullopt, {}},
        {{text("note", "Hello")}, {rec("same", "\"hello\""), rec("out", "\"world\"")}, "", {">Hw<"}},
        {{text("note", in45.c_str())},
         {rec("out", "\"" + out45 + "\"")},
         "For each letter of note and the same position of out: how many places along the alphabet (A to Z, "
         "wrapping round) it moved (first 40 letters).",
         {}},
        // a text input without a text ends the search
        {{json_input("note", "[1]"), text("f2", "abc")}, {rec("out", "\"BCD\"")}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        kz::FigureRunner runner = fx.runner(400);
        const std::optional<kz::FigureDrawing> d = kz::letter_shift_figure(runner, fx.facts(c.inputs, c.outputs));
        ASSERT_EQ(d.has_value(), c.description.has_value()) << c.description.value_or("none");
        if (!d) continue;
        EXPECT_EQ(d->title, "How far each letter of " + c.inputs[0].first + " moves");
        if (!c.description->empty()) {
            EXPECT_EQ(d->description, *c.description);
        }
        for (const std::string& mark : c.marks) EXPECT_NE(d->body.find(mark), std::string::npos) << mark;
        expect_drawable(d, d->description);
    }
    kz::FigureRunner runner = fx.runner(400);
    const auto zebra = kz::letter_shift_figure(runner, fx.facts({text("note", "zebra")}, {rec("out", "\"aFCSB\"")}));
    EXPECT_NE(zebra->body.find(">1<"), std::string::npos);  // A - Z wraps round to 1
    const auto many =
        kz::letter_shift_figure(runner, fx.facts({text("note", in45.c_str())}, {rec("out", "\"" + out45 + "\"")}));
    EXPECT_EQ(count(many->body, "<rect class=\"kzp-b\""), 40u);
}

TEST(PrefixFigures, WordsLengthsAndLabels) {
    Fixture fx(by_level());
    // The byte escapes end in a literal of their own because a hex escape takes in each hex digit
    // that follows it, and the c of "cole" and the b of "bc" are such digits. The compiler joins
    // the neighbouring literals after it has read the escapes.
    struct Words {
        const char* text;
        bool word;
    } words[] = {{"abc", true},
                 {"two words", true},
                 {"\xC3\x89"
                  "cole",
                  true},
                 {"\xC2\xAA"
                  "bc",
                  true},
                 {"well-known", false},
                 {"abc1", false},
                 {"ab", false},
                 {"\xC2\xA9"
                  "bc",
                  false}};
    for (const Words& w : words) {
        const kz::AnswerFacts facts = fx.facts({text("note", w.text)}, {});
        // The entries with `word` set to false fail for a hyphen, a digit, a sign that is not a
        // letter, or for having just two letters. A space between words is allowed. The result has
        // at most one entry here, since note is the only input given.
        EXPECT_EQ(kz::word_inputs(facts.inputs, facts.views, 2).size(), w.word ? 1u : 0u) << w.text;
    }

    // The lengths go from 1 to the full length in even steps, rounded down: for 100 in five steps,
    // 1 + 99 / 4 = 25.75 gives 25. If there are no more lengths than places, all are taken, and
    // with a single place the full length is the one kept.
    struct Lengths {
        std::size_t full;
        std::size_t count;
        std::vector<std::size_t> lengths;
    } lengths[] = {{10, 40, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                   {100, 5, {1, 25, 50, 75, 100}},
                   {3, 5, {1, 2, 3}},
                   {7, 1, {7}},
                   {5, 4, {1, 2, 3, 5}}};
    for (const Lengths& l : lengths) EXPECT_EQ(kz::prefix_lengths(l.full, l.count), l.lengths) << l.full;
    const std::string word = "abcdefgh";
    std::vector<std::string_view> characters;
    // Cuts the word into views of one letter, so `word` has to outlive them. prefix_labels is
    // given the characters and not the text because a letter may take more than one byte. A prefix
    // of 5 is written in full, while the one of 8 shows two dots and its last four letters.
    for (std::size_t i = 0; i < word.size(); ++i) characters.push_back(std::string_view(word).substr(i, 1));
    EXPECT_EQ(kz::prefix_labels({5, 8}, characters), (std::vector<std::string>{"abcde", "..efgh"}));
}

TEST(PrefixFigures, LineForOneWordAndGridForTwo) {
    // y: the characters of the note plus a hundred times those of f2; flat when `level` is given.
    Fixture fx([](const Seen& s) -> std::optional<std::vector<kz::OutputEntry>> {
        if (!text_of(s, "level").empty()) return std::vector<kz::OutputEntry>{{"y", number(2)}};
        // The length of f2 counts a hundredfold, so each cell of the grid has a value of its own
        // for the lengths used here, and 26 letters of note alone give y = 26.
        return std::vector<kz::OutputEntry>{
            {"y", number(static_cast<double>(text_of(s, "note").size() + 100 * text_of(s, "f2").size()))}};
    });
    const char* alphabet = "abcdefghijklmnopqrstuvwxyz";
    // The full input is known from the answer and costs no run: the flat case spends 25 runs on
    // the shorter prefixes of 26 letters and then draws nothing. For two words, 8 runs and the
    // known cell make 9, and 99 with it make 100. A budget of 8 is turned down before a single
    // run, although 8 runs would do.
    struct Case {
        std::vector<GivenPair> inputs;
        std::uint64_t budget;
        std::optional<std::string> title;
        std::size_t runs;
    } cases[] = {
        {{text("note", alphabet)}, 8, "Output power for growing prefixes of note", 7},
        {{text("note", alphabet)}, 2, std::nullopt, 1},
        {{text("note", alphabet), text("level", "low")}, 40, std::nullopt, 25},
        {{text("note", alphabet), text("f2", "zyxwvutsrqponm")}, 8, std::nullopt, 0},
        {{text("note", alphabet), text("f2", "zyxwvutsrqponm")}, 9, "Output power for the prefixes of note and f2", 8},
        {{text("note", alphabet), text("f2", "zyxwvutsrqponm")},
         200,
         "Output power for the prefixes of note and f2",
         99},
    };
    for (const Case& c : cases) {
        const kz::AnswerFacts facts = fx.facts(c.inputs);
        kz::FigureRunner runner = fx.runner(c.budget);
        const std::optional<kz::FigureDrawing> d = kz::prefix_figure(runner, facts);
        EXPECT_EQ(fx.seen.size(), c.runs) << c.budget;
        ASSERT_EQ(d.has_value(), c.title.has_value()) << c.budget;
        if (!d) continue;
        EXPECT_EQ(d->title, *c.title);
        expect_drawable(d, d->title);
    }
    kz::FigureRunner runner = fx.runner(8);
    const auto line = kz::prefix_figure(runner, fx.facts({text("note", alphabet)}));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->description,
              "Output power for the first 1, 2, ... letters of note; the last point is your full input (y = 26).");
    // The full input is marked (its label only where no line crosses it).
    EXPECT_NE(line->body.find("<circle class=\"kzp-m\""), std::string::npos);
    const auto grid =
        kz::prefix_figure(runner = fx.runner(200), fx.facts({text("note", alphabet), text("f2", "zyxwvutsrqponm")}));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->description,
              "Each cell: output power for the first letters of note (row, its last letters shown) and of f2 "
              "(column); the bottom-right cell is your full input.");
    EXPECT_NE(grid->body.find(">..wxyz<"), std::string::npos);
}

// ---- The chooser's own figures together -----------------------------------------------

// y = (a + 3b) by the load level; a computed edge list and a list of numbers.
std::optional<std::vector<kz::OutputEntry>> network(const Seen& s) {
    // Missing numbers count as 0, and a level that is neither low nor high, or not given, has the
    // factor 2. b weighs three times as much as a, so the two inputs differ in how strongly they
    // move y.
    const double a = s.x.count("a") ? s.x.at("a") : 0.0;
    const double b = s.x.count("b") ? s.x.at("b") : 0.0;
    const std::string level = text_of(s, "level");
    const double factor = level == "low" ? 1 : level == "high" ? 3 : 2;
    // Besides y, the answer holds edges over A, B and C and three numbers, one per node. So a
    // graph and a number list are on offer in each case of the test, whatever the inputs are.
    return std::vector<kz::OutputEntry>{{"y", number((a + 3 * b) * factor)},
                                        {"edges", json_of(R"([["A","B"],["B","C"]])")},
                                        {"dist", json_of("[1.5,2.5,0.5]")}};
}

TEST(ChooserFigures, TheCandidateGroupPushesTwoAndEightFiguresFit) {
    Fixture fx(network);
    const GivenPair points = json_input("P", "[[0,0],[1,1],[2,0]]");
    // The expected text fixes the order as well: curves first, then the bars per choice, then the
    // group of graph, points and number list.
    struct Case {
        std::vector<GivenPair> inputs;
        std::string kinds;
    } cases[] = {
        // graph, points and a number list: only the first two of the group
        {{points}, "graph points"},
        // the first sweep and the group make three: no second sweep
        {{text("a", "2"), {"b", InputValue::number(1)}, points}, "curve graph points"},
        {{text("a", "2"), text("level", "medium"), points}, "curve bars graph points"},
        // without points the number list joins the graph
        {{text("a", "2")}, "curve graph series"},
    };
    for (const Case& c : cases) {
        const std::vector<kz::Figure> figures = fx.choose(c.inputs, 400);
        EXPECT_EQ(kinds_text(figures), c.kinds);
        for (const kz::Figure& f : figures) EXPECT_EQ(kz::test_svg::figure_problems(f.svg), "") << f.slug;
    }

    // Four native figures and four own ones: eight in all.
    fx.model.native_figures = [](kz::FigureContext&) {
        std::vector<kz::Figure> out;
        for (const char* word : {"one", "two", "three", "four", "five"})
            out.push_back(kz::Figure{std::string("st-fx-") + word, word, word, "<svg/>", word});
        return out;
    };
    const std::vector<kz::Figure> all = fx.choose({text("a", "2"), text("level", "medium"), points}, 400);
    EXPECT_EQ(kinds_text(all), "one two three four curve bars graph points");
}

// ---- Texts of the user in the figures -------------------------------------------------

TEST(ChooserFigures, UserTextsAreEscaped) {
    Fixture fx([](const Seen& s) -> std::optional<std::vector<kz::OutputEntry>> {
        const std::string odd = text_of(s, "odd");
        // y has to differ between the two choices of `odd`, as bars of equal height would not be
        // drawn and the escaped label could not be looked for. The note goes out again as a text
        // output, so the user's characters also reach the figures through the answer.
        return std::vector<kz::OutputEntry>{{"y", number(odd == "x<y" ? 1.0 : 2.5)},
                                            {"note", Value::string(text_of(s, "note"))}};
    });
    const std::string request =
        R"({"key":"st_fx","inputs":{"odd":"x<y","note":"a<b & \"c\" \u0002","g":[["<n>","&\"m\u0003"]]},)"
        R"("clock":false,"budget":40})";
    const Value list = json_of(kz::figures_json(fx.model, request));
    ASSERT_TRUE(list.is_array());
    ASSERT_FALSE(list.items().empty());
    bool bars = false;
    bool graph = false;
    for (const Value& f : list.items()) {
        if (f.find("kind")->as_string() == "graph") {
            graph = true;
            EXPECT_NE(f.find("svg")->as_string().find(">&lt;n&gt;<"), std::string::npos);
        }
        const std::string& svg = f.find("svg")->as_string();
        EXPECT_EQ(kz::test_svg::figure_problems(svg), "") << f.find("slug")->as_string();
        EXPECT_TRUE(kz::test_svg::rasterize_figure(svg, 1.0f));
        // The title is a field of the JSON list and keeps the plain "<kind>", while the same words
        // inside the drawing must be escaped. Searching for the plain form here checks that the
        // title was not escaped as well.
        if (f.find("title")->as_string().find("for each choice of odd <kind>") != std::string::npos) {
            bars = true;
            // The second choice ends in a control character that XML 1.0 cannot hold, even as a
            // reference. The expected bytes are U+FFFD, the replacement character, in UTF-8;
            // leaving the control character in would make the drawing malformed.
            EXPECT_NE(svg.find("p&amp;q &quot;r&quot;\xEF\xBF\xBD"), std::string::npos);
        }
    }
    // The checks on escaped text run just for figures of the right kind and title. These two flags
    // make the test fail if such a figure is missing from the list, where it would otherwise pass
    // without having looked at one.
    EXPECT_TRUE(bars) << kz::json::write(list);
    EXPECT_TRUE(graph) << kz::json::write(list);
}

}  // namespace

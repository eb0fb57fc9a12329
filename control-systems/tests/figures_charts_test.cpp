// The control figures that re-run the model: the grid chart, the sweep chart
// and the Nyquist verdict map on runs of the control model and on a fixture
// model whose answers the test controls, and the labels they take from the
// pack.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ctrl/figures.h"
#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/engine.h"
#include "kz/figkit.h"
#include "kz/json.h"
#include "kz/num.h"
#include "svg_support.h"

namespace {

using kz::InputValue;
using kz::json::Value;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
    return n;
}

Value json_of(const std::string& text) {
    auto parsed = kz::json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? parsed.value() : Value::null();
}

// The caption without the figure frame's inputs summary.
std::string description(const kz::Figure& f) { return f.caption.substr(0, f.caption.find(" Your inputs")); }

void expect_drawable(const kz::Figure& f) {
    EXPECT_EQ(kz::test_svg::figure_problems(f.svg), "") << f.slug;
    EXPECT_TRUE(kz::test_svg::rasterize_figure(f.svg, 1.0f).has_value()) << f.slug;
}

// A solved run of the control model and its figure context.
struct Solved {
    kz::Answer answer;
    kz::FigureContext context;
};

std::unique_ptr<Solved> solve(const std::string& request_json) {
    auto s = std::make_unique<Solved>();
    const Value request = json_of(request_json);
    std::vector<kz::GivenPair> given;
    for (const auto& [name, value] : request.find("inputs")->members())
        given.emplace_back(name, kz::input_from_json(value));
    const std::string key = request.find("key")->as_string();
    s->answer = kz::run_capability(ctrl::control_model(), key, given, std::nullopt);
    EXPECT_EQ(s->answer.outcome, "SOLVED") << request_json << "\n" << s->answer.message;
    s->context.model = &ctrl::control_model();
    s->context.key = key;
    s->context.inputs = std::move(given);
    s->context.run = &s->answer;
    return s;
}

// The one figure the control model's figure slot gives a request.
kz::Figure only_figure(Solved& s) {
    std::vector<kz::Figure> figures = ctrl::control_model().native_figures(s.context);
    EXPECT_EQ(figures.size(), 1u) << s.context.key;
    return figures.empty() ? kz::Figure{} : figures[0];
}

// ---- A fixture model whose answers the test writes -----------------------------------

const char* kPack = R"J({
  "model": "fixture", "version": "1",
  "kinds": {"time": {"unit": "s", "dim": ["0", "0", "1"]},
            "ratio": {"unit": "1", "dim": ["0", "0", "0"]}},
  "relations": [],
  "procedures": [
    {"key": "fix_chart", "name": "Fixture chart", "method": "by hand", "primary": "z", "native": true,
     "inputs": [{"symbol": "x", "kind": "time", "type": "number", "meaning": "the first input"},
                {"symbol": "y", "kind": "number", "type": "number", "required": false, "meaning": "the second input"},
                {"symbol": "r", "kind": "ratio", "type": "number", "required": false, "meaning": "a ratio"},
                {"symbol": "den", "type": "vector", "required": false, "meaning": "denominator"},
                {"symbol": "K", "type": "number", "required": false, "meaning": "gain"}],
     "outputs": [{"symbol": "z", "kind": "time", "meaning": "the value"},
                 {"symbol": "x", "kind": "ratio", "meaning": "the input read back"},
                 {"symbol": "stable", "meaning": "verdict"}, {"symbol": "Z", "meaning": "count"}]}
  ]
})J";

using SolveFn = std::function<kz::ProcedureOutcome(const kz::CoercedInputs&)>;

double number_in(const kz::CoercedInputs& in, const char* name, double otherwise = 0.0) {
    auto it = in.find(name);
    return it == in.end() ? otherwise : std::get<kz::CoercedValue::Number>(it->second.value).v;
}

kz::ProcedureOutcome value_outcome(double z) {
    return kz::ProcedureOutcome::solved({{"z", Value::number_unchecked(kz::float_repr(z))}}, 0.0);
}

struct Fixture {
    kz::Model model;
    kz::Answer answer;
    kz::FigureContext context;
    SolveFn solve = [](const kz::CoercedInputs& in) { return value_outcome(number_in(in, "x") + number_in(in, "y")); };

    Fixture() {
        auto r = kz::load_pack(kPack);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        model = std::move(r).value();
        model.native_solve = [this](std::string_view, const kz::CoercedInputs& in) { return solve(in); };
        answer.outcome = "SOLVED";
        context.model = &model;
        context.key = "fix_chart";
        context.run = &answer;
    }
    // A numeric input given to the run and used by it as `si`.
    void number(const char* name, double given, double si) {
        context.inputs.emplace_back(name, InputValue::number(given));
        answer.si.emplace_back(name, si);
    }
    void output(const char* name, const char* json) { answer.values.push_back({name, json_of(json), ""}); }
};

// ---- Chart labels from the pack ----------------------------------------------------------

TEST(ChartLabels, UnitsMeaningsAndNumbers) {
    auto peak = solve(R"({"key": "ctrl_peak_time", "inputs": {"zeta": 0.5, "wn": 2}})");
    auto overshoot = solve(R"({"key": "ctrl_percent_overshoot", "inputs": {"zeta": 0.5}})");
    Fixture fx;
    const struct {
        const kz::FigureContext* context;
        const char* symbol;
        const char* unit;
        const char* meaning;
    } cases[] = {
        {&peak->context, "Tp", "s", "peak time"},
        {&peak->context, "wd", "rad/s", "damped frequency"},
        {&peak->context, "zeta", "", "damping ratio (0 <= zeta < 1)"},
        {&peak->context, "nope", "", "nope"},
        {&overshoot->context, "PO", "", "percent overshoot (%)"},
        // An input that is also an output: unit of the input, meaning of the output.
        {&fx.context, "x", "s", "the input read back"},
        // A dimensionless kind ("1") and the kind "number" show no unit.
        {&fx.context, "r", "", "a ratio"},
        {&fx.context, "y", "", "the second input"},
        {&fx.context, "stable", "", "verdict"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ctrl::pack_input_field(*c.context, c.symbol), c.unit) << c.symbol;
        EXPECT_EQ(ctrl::pack_output_field(*c.context, c.symbol), c.meaning) << c.symbol;
    }
    kz::FigureContext unknown = fx.context;
    unknown.key = "fix_none";
    EXPECT_EQ(ctrl::pack_input_field(unknown, "x"), "");
    EXPECT_EQ(ctrl::pack_output_field(unknown, "x"), "x");

    EXPECT_EQ(ctrl::fmt_sig4(0.123456, "s"), "0.1235 s");
    EXPECT_EQ(ctrl::fmt_sig4(0.123456, ""), "0.1235");
    EXPECT_EQ(ctrl::fmt_sig4(123456, "rad/s"), "1.235e+05 rad/s");
}

// ---- Two-input grid chart ----------------------------------------------------------------

TEST(GridChart, PeakTimeOverNaturalFrequencyAndDamping) {
    auto s = solve(R"({"key": "ctrl_peak_time", "inputs": {"zeta": 0.5, "wn": 2}})");
    const kz::Figure f = only_figure(*s);
    EXPECT_EQ(s->context.evaluations, 143u);
    EXPECT_EQ(f.slug, "ctrl-peak-time-field");
    EXPECT_EQ(f.title, "Peak time over natural frequency and damping");
    EXPECT_EQ(description(f),
              "peak time (Tp) over wn from 1 to 3 and zeta from 0.02 to 0.98: each of the 143 cells is one "
              "computation of the model, shaded by its value (darker is larger; a blank cell: inputs the model "
              "refuses). Marked: the inputs given, Tp = 1.814 s.");
    EXPECT_EQ(count(f.svg, "<rect class=\"kzp-hp\""), 143u);
    // The first cell runs from wn 1 to half way to 1.1667 and from zeta 0.02
    // to half way to 0.116; the cells fill the axes exactly.
    EXPECT_TRUE(
        has(f.svg, "<rect class=\"kzp-hp\" x=\"96.0\" y=\"266.3\" width=\"17.6\" height=\"12.3\" fill-opacity="));
    EXPECT_TRUE(has(f.svg,
                    "<circle class=\"kzp-k\" cx=\"300.0\" cy=\"161.0\" r=\"8\"/><circle class=\"kzp-m\" "
                    "cx=\"300.0\" cy=\"161.0\" r=\"4\"/>"));
    EXPECT_TRUE(has(f.svg, ">Tp = 1.814 s</text>"));
    // The axes say what the inputs mean.
    EXPECT_TRUE(has(f.svg, ">Natural frequency in rad/s</text>"));
    EXPECT_TRUE(has(f.svg, ">Damping ratio</text>"));
    EXPECT_TRUE(has(f.svg, "<text class=\"kzp-lt\" x=\"504\" y=\"37\" text-anchor=\"end\">light "));
    expect_drawable(f);
}

TEST(GridChart, RangesOfTheGivenValues) {
    const struct {
        const char* request;
        const char* ranges;  // the caption's ranges
        std::size_t cells;
    } cases[] = {
        // A bounded range widens to hold the given value.
        {R"({"key": "ctrl_bandwidth_second", "inputs": {"zeta": 1.2, "wn": 2}})",
         "over wn from 1 to 3 and zeta from 0.02 to 1.2:", 143},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 1], "s_re": 0, "s_im": 1}})",
         "over s_re from -1 to 1 and s_im from 0.1 to 10 (logarithmic axes):", 143},
        // Decades of a value not above 0 are linear; the pole at s = -1 is a
        // refused re-run and leaves one blank cell.
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 1], "s_re": 0, "s_im": -1}})",
         "over s_re from -1 to 1 and s_im from -2 to 0:", 142},
        {R"({"key": "ctrl_tf_evaluate", "inputs": {"num": [1], "den": [1, 1], "s_re": 0, "s_im": 0}})",
         "over s_re from -1 to 1 and s_im from -1 to 1:", 142},
    };
    for (const auto& c : cases) {
        auto s = solve(c.request);
        const kz::Figure f = only_figure(*s);
        EXPECT_TRUE(has(f.caption, c.ranges)) << f.caption;
        EXPECT_TRUE(has(f.caption, "each of the " + std::to_string(c.cells) + " cells")) << f.caption;
        EXPECT_EQ(count(f.svg, "<rect class=\"kzp-hp\""), c.cells) << c.request;
        expect_drawable(f);
    }
}

TEST(GridChart, ShadingScaleAndMissingValues) {
    const auto chart = [](Fixture& fx) {
        return ctrl::grid_chart(fx.context, "x", ctrl::GridRange::proportional(), "y", ctrl::GridRange::bounded(0, 1),
                                "z", "Fixture grid");
    };
    {
        // Equal values: every cell at opacity 0.5, the legend one number twice.
        Fixture fx;
        fx.number("x", 2, 2);
        fx.number("y", 0.5, 0.5);
        fx.output("z", "3");
        fx.solve = [](const kz::CoercedInputs&) { return value_outcome(3); };
        auto f = chart(fx);
        ASSERT_TRUE(f);
        EXPECT_EQ(count(f->svg, "fill-opacity=\"0.50\""), 143u);
        EXPECT_TRUE(has(f->svg, ">light 3 to dark 3</text>"));
        // The meaning and unit of the x input (time) are its axis title, the
        // output's unit is in the top line.
        EXPECT_TRUE(has(f->svg, ">The first input (s)</text>"));
        EXPECT_TRUE(has(f->svg, ">z = 3 s</text>"));
        EXPECT_TRUE(has(f->caption, "Marked: the inputs given, z = 3 s."));
    }
    {
        // A smallest value tiny against the largest is 0; the x input given
        // as 0 is sampled from -1 to 1; refused runs leave blank cells.
        Fixture fx;
        fx.number("x", 0, 0);
        fx.number("y", 0.5, 0.5);
        fx.output("z", "1");
        fx.solve = [](const kz::CoercedInputs& in) {
            const double x = number_in(in, "x");
            if (x < 0) return kz::ProcedureOutcome::refused("x must not be negative");
            return value_outcome(x > 0 ? x : 1e-15);
        };
        auto f = chart(fx);
        ASSERT_TRUE(f);
        EXPECT_EQ(fx.context.evaluations, 143u);
        EXPECT_TRUE(has(f->svg, ">light 0 to dark 1</text>"));
        EXPECT_TRUE(has(f->caption, "over x from -1 to 1 and y from 0 to 1: each of the 77 cells"));
        EXPECT_EQ(count(f->svg, "fill-opacity=\"0.08\""), 11u);
    }
    {
        // Fewer than 4 cells with a value: no figure.
        Fixture fx;
        fx.number("x", 1, 1);
        fx.number("y", 0.5, 0.5);
        fx.output("z", "1");
        int runs = 0;
        fx.solve = [&runs](const kz::CoercedInputs&) {
            return ++runs <= 3 ? value_outcome(1) : kz::ProcedureOutcome::refused("no");
        };
        EXPECT_FALSE(chart(fx));
        EXPECT_EQ(fx.context.evaluations, 143u);
    }
    {
        // The given value comes from the run's SI values: none, no figure.
        Fixture fx;
        fx.context.inputs.emplace_back("x", InputValue::number(1));
        fx.number("y", 0.5, 0.5);
        fx.output("z", "1");
        EXPECT_FALSE(chart(fx));
        Fixture no_value;
        no_value.number("x", 1, 1);
        no_value.number("y", 0.5, 0.5);
        EXPECT_FALSE(chart(no_value));
        EXPECT_EQ(fx.context.evaluations + no_value.context.evaluations, 0u);
    }
}

// ---- One-input sweep chart ---------------------------------------------------------------

TEST(SweepChart, RangesOfTheControlProcedures) {
    const struct {
        const char* request;
        const char* slug;
        const char* range;  // the caption's range and the text after it
    } cases[] = {
        {R"({"key": "ctrl_percent_overshoot", "inputs": {"zeta": 0.5}})", "ctrl-percent-overshoot-po-vs-zeta",
         "from 0 to 0.99: 31 points"},
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 10, "w_c": 1}})", "ctrl-lag-design-phase-deg-vs-beta",
         "from 2 to 50 (logarithmic axis): 31 points"},
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 1.02, "w_c": 1}})", "ctrl-lag-design-phase-deg-vs-beta",
         "from 1.05 to 10.5 (logarithmic axis): 31 points"},
        {R"({"key": "ctrl_s_to_z_pole", "inputs": {"s_re": -2, "s_im": 0, "T": 0.1}})",
         "ctrl-s-to-z-pole-z-mag-vs-s-re", "from -5 to 1: 31 points"},
        {R"({"key": "ctrl_s_to_z_pole", "inputs": {"s_re": 0.2, "s_im": 0, "T": 0.1}})",
         "ctrl-s-to-z-pole-z-mag-vs-s-re", "from -0.8 to 1.2: 31 points"},
        {R"({"key": "ctrl_specs_to_poles", "inputs": {"OS": 0.1, "Ts": 1}})", "ctrl-specs-to-poles-wn-vs-os",
         "from 0.01 to 0.6: 31 points"},
    };
    for (const auto& c : cases) {
        auto s = solve(c.request);
        const kz::Figure f = only_figure(*s);
        EXPECT_EQ(f.slug, c.slug);
        EXPECT_EQ(s->context.evaluations, 31u) << c.request;
        EXPECT_TRUE(has(f.caption, c.range)) << f.caption;
        expect_drawable(f);
    }
    auto po = solve(R"({"key": "ctrl_percent_overshoot", "inputs": {"zeta": 0.5}})");
    const kz::Figure f = only_figure(*po);
    EXPECT_EQ(f.title, "Percent overshoot against the damping ratio");
    EXPECT_EQ(description(f),
              "percent overshoot (%) (PO) against damping ratio (0 <= zeta < 1) (zeta) from 0 to 0.99: 31 points, "
              "each computed by the model (points it refuses are left out). Marked: the inputs given, zeta = 0.5, PO "
              "= 16.3.");
    EXPECT_TRUE(has(f.svg, ">PO = 16.3 at zeta = 0.5</text>"));
    EXPECT_TRUE(has(f.svg, ">PO = 16.3</text>"));

    // A given value below the sampled range widens the x extent to it: the
    // marker stands on the left edge of the plot.
    auto lag = solve(R"({"key": "ctrl_lag_design", "inputs": {"beta": 1.02, "w_c": 1}})");
    EXPECT_TRUE(has(only_figure(*lag).svg, "<circle class=\"kzp-m\" cx=\"96.0\""));
}

TEST(SweepChart, ReRunsThatGiveTooLittle) {
    const auto sweep = [](Fixture& fx, ctrl::SweepRange range) {
        return ctrl::sweep_chart(fx.context, "z-vs-x", "x", range, "z", "Fixture sweep");
    };
    {
        // Only one re-run solves: no figure.
        Fixture fx;
        fx.number("x", 1, 1);
        fx.output("z", "1");
        int runs = 0;
        fx.solve = [&runs](const kz::CoercedInputs&) {
            return ++runs == 1 ? value_outcome(1) : kz::ProcedureOutcome::refused("no");
        };
        EXPECT_FALSE(sweep(fx, ctrl::SweepRange::symmetric()));
        EXPECT_EQ(fx.context.evaluations, 31u);
    }
    {
        // Refused values are left out of the line and the count.
        Fixture fx;
        fx.number("x", 1, 1);
        fx.output("z", "1");
        fx.solve = [](const kz::CoercedInputs& in) {
            const double x = number_in(in, "x");
            return x < -0.01 ? kz::ProcedureOutcome::refused("no") : value_outcome(x * x);
        };
        auto f = sweep(fx, ctrl::SweepRange::symmetric());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->slug, "fix-chart-z-vs-x");
        EXPECT_EQ(f->kind, "z-vs-x");
        EXPECT_TRUE(has(f->caption, "the value (z) against the input read back (x) from -0.5 to 2.5: 26 points"))
            << f->caption;
        EXPECT_TRUE(has(f->caption, "Marked: the inputs given, x = 1 s, z = 1 s."));
    }
    {
        // Above a floor needs a positive given value; none is not re-run.
        Fixture fx;
        fx.number("x", -1, -1);
        fx.output("z", "1");
        EXPECT_FALSE(sweep(fx, ctrl::SweepRange::above_floor(1)));
        EXPECT_EQ(fx.context.evaluations, 0u);
    }
}

// ---- Nyquist verdict map -------------------------------------------------------------------

TEST(NyquistVerdictMap, TheAnswersGainAndConstantCoefficient) {
    auto s = solve(R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, -1], "K": 2}})");
    const kz::Figure f = only_figure(*s);
    EXPECT_EQ(s->context.evaluations, 273u);
    EXPECT_EQ(f.slug, "ctrl-nyquist-decision");
    EXPECT_EQ(f.kind, "decision");
    EXPECT_EQ(f.title, "Nyquist criterion: where the closed loop is stable");
    const std::string d = description(f);
    EXPECT_TRUE(has(d,
                    "The verdict of the Nyquist criterion (stable when no closed-loop pole lies in the right half "
                    "plane, Z = 0) over the loop gain K from 0.1 to 5 and the denominator's constant coefficient "
                    "from -2 to 0, the other coefficients as given: each of the "))
        << d;
    EXPECT_TRUE(has(d,
                    " cells is one run of the model, coloured by its verdict. Marked: the inputs given, K = 2, Z = "
                    "0, stable: yes."));
    EXPECT_TRUE(has(f.svg, ">K = 2: Z = 0, stable: yes</text>"));
    EXPECT_TRUE(has(f.svg, ">Loop gain K</text>"));
    EXPECT_TRUE(has(f.svg, ">Constant term of D(s)</text>"));
    // Stable in the good colour, unstable in the bad one, swatches as cells.
    EXPECT_TRUE(has(f.svg, "<rect class=\"kzp-bg\""));
    EXPECT_TRUE(has(f.svg, "<rect class=\"kzp-br\""));
    EXPECT_TRUE(has(f.svg, ">stable (Z = 0)</text>"));
    expect_drawable(f);

    const struct {
        const char* den;
        const char* coefficients;
    } ranges[] = {{"[1, 0]", "from -1 to 1,"}, {"[1, -5]", "from -10 to 0,"}, {"[1, 3, 2]", "from 0 to 4,"}};
    for (const auto& r : ranges) {
        // The map reads the given denominator (a pole at 0 is not a run the
        // model solves, so that one is given to a solved run's context).
        auto t = solve(R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, 2], "K": 1}})");
        t->context.inputs[1].second = InputValue::json(json_of(r.den));
        auto m = ctrl::nyquist_verdict_map(t->context);
        ASSERT_TRUE(m) << r.den;
        EXPECT_TRUE(has(m->caption, std::string("constant coefficient ") + r.coefficients)) << m->caption;
    }

    // Without a given K the run solves with its default gain but gets no map.
    auto bare = solve(R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, -2]}})");
    EXPECT_TRUE(ctrl::control_model().native_figures(bare->context).empty());
    EXPECT_EQ(bare->context.evaluations, 0u);
    for (double k : {0.0, -2.0}) {
        auto odd = solve(R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, -1], "K": 2}})");
        odd->answer.si = {{"K", k}};
        EXPECT_FALSE(ctrl::nyquist_verdict_map(odd->context)) << k;
        EXPECT_EQ(odd->context.evaluations, 0u);
    }

    // A budget that runs out leaves the later cells blank.
    auto spent = solve(R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, -5], "K": 2}})");
    spent->context.evaluations = 390;
    auto g = ctrl::nyquist_verdict_map(spent->context);
    ASSERT_TRUE(g);
    EXPECT_EQ(spent->context.evaluations, 400u);
    EXPECT_TRUE(has(g->caption, "each of the 10 cells is one run")) << g->caption;
}

// The re-runs get the exact gain and coefficient values, the other given
// inputs unchanged, and only a boolean verdict makes a cell.
TEST(NyquistVerdictMap, ReRunsTakeExactValues) {
    Fixture fx;
    fx.number("K", 2, 2);
    fx.context.inputs.emplace_back("x", InputValue::number(7));
    fx.context.inputs.emplace_back("den", InputValue::json(json_of("[1, 0.3, -1]")));
    fx.output("stable", "true");
    fx.output("Z", "0");
    std::vector<double> gains, constants;
    bool others_kept = true;
    fx.solve = [&](const kz::CoercedInputs& in) {
        gains.push_back(number_in(in, "K"));
        const auto& den = std::get<kz::CoercedValue::Vector>(in.at("den").value).v;
        others_kept = others_kept && den.size() == 3 && den[0] == 1 && den[1] == 0.3 && number_in(in, "x") == 7;
        constants.push_back(den.back());
        const bool stable = den.back() > -1;
        // Negative constants answer with a verdict that is not a boolean.
        return kz::ProcedureOutcome::solved(
            {{"stable", den.back() < -1.5 ? Value::string("maybe") : Value::boolean(stable)}}, 0.0);
    };
    auto f = ctrl::nyquist_verdict_map(fx.context);
    ASSERT_TRUE(f);
    ASSERT_EQ(gains.size(), 273u);
    EXPECT_TRUE(others_kept);
    for (std::size_t i = 0; i < 21; ++i) {
        const double g = i < 20 ? 0.1 + (static_cast<double>(i) / 20.0) * (5.0 - 0.1) : 0.1 + (5.0 - 0.1);
        EXPECT_EQ(gains[13 * i], g) << i;
    }
    for (std::size_t j = 0; j < 13; ++j) {
        const double c = j < 12 ? -2.0 + (static_cast<double>(j) / 12.0) * 2.0 : -2.0 + 2.0;
        EXPECT_EQ(constants[j], c) << j;
    }
    // Constants -2, -1.833 and -1.667 give no boolean: 21 x 10 cells remain.
    EXPECT_TRUE(has(f->caption, "each of the 210 cells")) << f->caption;
    EXPECT_TRUE(has(f->caption, "K = 2, Z = 0, stable: yes."));
    EXPECT_TRUE(has(f->svg, ">unstable</text>"));
    expect_drawable(*f);
}

}  // namespace

/*
 * Runs capabilities from a small JSON pack and checks the Answer that comes back: outcome,
 * message, values, units and the inputs in SI units. The given pairs are coerced first; then a
 * procedure marked native goes to the solver function installed on the Model, while the others
 * evaluate the output expressions in the pack. A refusal on the way leaves the values empty.
 * Messages are compared word for word and quote names, meanings and condition texts from the pack,
 * so rewording the pack breaks expectations here. The last case skips the run and calls
 * build_answer directly.
 */
#include "kz/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kz::Answer;
using kz::GivenPair;
using kz::InputValue;
using kz::Model;
using kz::ProcedureOutcome;

// Details of this pack carry the cases below. "nat" declares output x before y but names y as
// primary, which tells declaration order apart from the primary. In "form" the output tiny is
// 10^-400, below the double range, so a run that gets as far as its outputs is refused there.
// "cplx" takes a square root, which has no real value for a negative input.
const char* kPack = R"J({
  "model": "fixture", "version": "1",
  "kinds": {"length": {"unit": "m", "dim": ["0", "1"]}, "temperature": {"unit": "K", "dim": ["0", "0", "0", "0", "1"]},
            "temperature_difference": {"unit": "K", "dim": ["0", "0", "0", "0", "1"], "difference": true},
            "time": {"unit": "s", "dim": ["0", "0", "1"]}},
  "relations": [],
  "procedures": [
    {"key": "nat", "name": "Native thing", "method": "by hand", "primary": "y", "native": true,
     "assumptions": ["a > 0"], "structured_example": "solve('nat', a=1, b=2)",
     "inputs": [{"symbol": "a", "kind": "number", "type": "number", "meaning": "first"},
                {"symbol": "b", "kind": "number", "type": "number", "meaning": "second"},
                {"symbol": "mode", "type": "choice", "choices": ["fast", "slow"], "required": false, "meaning": "how"},
                {"symbol": "v", "type": "vector", "required": false, "meaning": "list"}],
     "outputs": [{"symbol": "x", "kind": "number", "meaning": "the x"}, {"symbol": "y", "kind": "time", "meaning": "the y"}]},
    {"key": "form", "name": "Formula thing", "primary": "area",
     "inputs": [{"symbol": "w", "kind": "length", "type": "number", "meaning": "width"},
                {"symbol": "n", "kind": "integer", "type": "number", "required": false, "meaning": "count"},
                {"symbol": "t", "kind": "temperature", "type": "number", "required": false, "meaning": "temperature"},
                {"symbol": "dt", "kind": "temperature_difference", "type": "number", "required": false, "meaning": "rise"}],
     "outputs": [{"symbol": "area", "kind": "number", "expr": {"*": [{"s": "w"}, {"s": "w"}]}},
                 {"symbol": "tiny", "kind": "number", "expr": {"^": [{"n": 10}, {"n": -400}]}}],
     "conditions": [{"text": "w > 0", "diff": {"s": "w"}, "op": ">"}],
     "equations": [{"lhs": {"s": "area"}, "rhs": {"*": [{"s": "w"}, {"s": "w"}]}}]},
    {"key": "cond", "name": "Odd condition", "inputs": [{"symbol": "a", "kind": "number", "type": "number"}],
     "conditions": [{"text": "a = 1", "diff": {"s": "a"}, "op": "="}], "outputs": [{"symbol": "a2", "expr": {"s": "a"}}]},
    {"key": "empty", "name": "No inputs", "outputs": [{"symbol": "k", "expr": {"n": 1}}]},
    {"key": "cplx", "name": "Complex out", "inputs": [{"symbol": "a", "kind": "number"}],
     "outputs": [{"symbol": "r", "expr": {"^": [{"s": "a"}, {"q": [1, 2]}]}}]}
  ]
})J";

// Loads a new Model for each caller, so a solver installed by one case can't leak into another.
// Passing nullptr gives a Model without a native solver, which "form" can do without because its
// outputs are expressions.
Model fixture(kz::NativeSolveFn solve) {
    auto r = kz::load_pack(kPack);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    Model m = std::move(r).value();
    m.native_solve = std::move(solve);
    return m;
}

// The residual is captured by value because the returned lambda outlives this call. It returns y
// ahead of x, the reverse of the pack's declaration, so a caller can tell which of the two orders
// the answer keeps.
kz::NativeSolveFn solved_with(double residual) {
    return [residual](std::string_view, const kz::CoercedInputs&) {
        return ProcedureOutcome::solved(
            {{"y", kz::json::Value::number_unchecked("2.5")}, {"x", kz::json::Value::integer(7)}}, residual);
    };
}

Answer run(const Model& m, const char* key, std::vector<GivenPair> given) {
    return kz::run_capability(m, key, given, std::nullopt);
}

GivenPair text(const char* name, const char* v) { return {name, InputValue::text(v)}; }
GivenPair num(const char* name, double v) { return {name, InputValue::number(v)}; }

TEST(RunCapability, SolvesThroughTheNativeDispatcher) {
    // The solver copies its inputs here so that the coerced values can be checked after the run,
    // next to what the answer reports.
    kz::CoercedInputs seen;
    Model m = fixture([&](std::string_view key, const kz::CoercedInputs& in) {
        EXPECT_EQ(key, "nat");
        seen = in;
        return solved_with(0.0)(key, in);
    });
    // The name b is given twice, with 2 and then 3: it keeps its first position but takes the last
    // value, hence b = 3 ahead of a in the si list. The text "1 000" reads as 1000, and " FAST" is
    // trimmed and lowercased to match the declared choice "fast".
    Answer a = kz::run_capability(m, "nat", {num("b", 2), text("a", "1 000"), text("mode", " FAST"), num("b", 3)},
                                  std::string("ignored"));
    EXPECT_EQ(a.outcome, "SOLVED");
    EXPECT_EQ(a.message, "");
    ASSERT_TRUE(a.value);
    EXPECT_EQ(*a.value, 2.5);
    ASSERT_EQ(a.values.size(), 2u);
    // Values keep the order in which the solver returned them, y then x, not the order of
    // declaration.
    EXPECT_EQ(a.values[0].name, "y");
    EXPECT_EQ(a.values[0].unit, "s");
    EXPECT_EQ(a.values[1].unit, "");
    EXPECT_EQ(a.si, (std::vector<std::pair<std::string, double>>{{"b", 3.0}, {"a", 1000.0}}));
    EXPECT_EQ(a.unit, "s");
    // The phrase is the meaning of x, the first declared output, although the primary, the unit
    // and the target all belong to y.
    EXPECT_EQ(a.phrase, "the x");
    EXPECT_EQ(a.name, "Native thing");
    EXPECT_EQ(a.equation, "by hand");
    EXPECT_EQ(a.solved_for, "y");
    EXPECT_EQ(a.target, "y");
    EXPECT_EQ(a.assumptions, (std::vector<std::string>{"a > 0"}));
    ASSERT_EQ(a.inputs.size(), 3u);
    EXPECT_EQ(a.inputs[2].name, "mode");
    EXPECT_EQ(a.inputs[2].text, "fast");
    // A choice input has no number, so its value is NaN and its text holds the matched choice. NaN
    // differs from itself, which is why this needs isnan and not an equality check.
    EXPECT_TRUE(std::isnan(a.inputs[2].value));
    EXPECT_EQ(std::get<kz::CoercedValue::Number>(seen.at("a").value).v, 1000.0);
    EXPECT_EQ(std::get<kz::CoercedValue::Text>(seen.at("mode").value).v, "fast");
}

TEST(RunCapability, PlainNumbers) {
    Model m = fixture(solved_with(0.0));
    // Spaces between digits and simple fractions are read, and true counts as 1. A number too
    // large for a double, such as 1e400, becomes infinity and is still accepted.
    struct Case {
        InputValue v;
        double si;
    } ok[] = {
        {InputValue::text(" 1 000 "), 1000},
        {InputValue::text("3 / 4"), 0.75},
        {InputValue::text("1e400"), INFINITY},
        {InputValue::text("inf/2"), INFINITY},
        {InputValue::json(kz::json::Value::boolean(true)), 1.0},
        {InputValue::integer(-4), -4},
    };
    for (const auto& c : ok) {
        Answer a = run(m, "nat", {{"a", c.v}, num("b", 1)});
        ASSERT_EQ(a.outcome, "SOLVED") << a.message;
        // Index 0 is a because it is given first; b is there only because "nat" requires it.
        EXPECT_EQ(a.si[0].second, c.si);
    }
    // The bare word "inf" is refused although "inf/2" is accepted above. Text is quoted in the
    // message, while a JSON value such as [] is written without quotes.
    struct Bad {
        InputValue v;
        const char* message;
    } bad[] = {
        {InputValue::text("1/0"), "a='1/0' is not a number."},
        {InputValue::text(""), "a='' is not a number."},
        {InputValue::text("5 kg"), "a='5 kg' is not a number."},
        {InputValue::text("inf"), "a='inf' is not a number."},
        {InputValue::text("1_0"), "a='1_0' is not a number."},
        {InputValue::json(kz::json::Value::array()), "a=[] is not a number."},
    };
    for (const auto& c : bad) {
        Answer a = run(m, "nat", {{"a", c.v}, num("b", 1)});
        EXPECT_EQ(a.outcome, "INVALID_INPUT");
        EXPECT_EQ(a.message, c.message);
    }
}

TEST(RunCapability, RefusalsBeforeTheCall) {
    Model m = fixture(solved_with(0.0));
    // Rows go from an unknown key and unknown inputs to missing inputs, bad values and failed
    // conditions. A missing input gives NEEDS_INPUT and lists just the symbols still lacking: with
    // a = 1 given, only b is named. The "form" rows with n = 2.5 and w = -1 report their own
    // reasons and not the underflow of tiny, which shows that those checks come before the outputs
    // are evaluated.
    struct Case {
        const char* key;
        std::vector<GivenPair> given;
        const char* outcome;
        const char* message;
    } cases[] = {
        {"nope", {}, "INVALID_INPUT", "unknown capability 'nope'"},
        {"empty", {num("a", 1)}, "INVALID_INPUT", "'a' is not an input of empty. It takes: ."},
        {"nat",
         {num("zz", 1)},
         "INVALID_INPUT",
         "'zz' is not an input of nat. It takes: a (first), b (second), mode (how), v (list)."},
        {"nat", {}, "NEEDS_INPUT", "nat needs a, b (first; second). Example: solve('nat', a=1, b=2)."},
        {"nat", {num("a", 1)}, "NEEDS_INPUT", "nat needs b (second). Example: solve('nat', a=1, b=2)."},
        {"nat",
         {num("a", 1), num("b", 1), text("mode", "medium")},
         "INVALID_INPUT",
         "mode: one of fast, slow; got 'medium'."},
        {"nat",
         {num("a", 1), num("b", 1), {"v", InputValue::integer(3)}},
         "INVALID_INPUT",
         "v: expected a vector, got 3."},
        {"form", {num("w", 2), num("n", 2.5)}, "INVALID_INPUT", "Formula thing: n must be a whole number."},
        {"form", {num("w", -1)}, "INVALID_INPUT", "Formula thing: the condition w > 0 does not hold for these inputs."},
        {"form", {text("w", "3 kg")}, "INVALID_INPUT", "w is a length: its unit must be like m, not 'kg'."},
        {"form",
         {text("w", "three m")},
         "INVALID_INPUT",
         "cannot read w='three m': give a number and a unit of length (e.g. '3 m')."},
        {"cond", {num("a", 1)}, "INVALID_INPUT", "Odd condition: the condition a = 1 does not hold for these inputs."},
        {"cplx", {num("a", -4)}, "INVALID_INPUT", "Complex out: r has no real value for these inputs."},
    };
    for (const auto& c : cases) {
        Answer a = run(m, c.key, c.given);
        EXPECT_EQ(a.outcome, c.outcome) << c.message;
        EXPECT_EQ(a.message, c.message);
        EXPECT_FALSE(a.value);
        EXPECT_TRUE(a.values.empty());
    }
    // A procedure refusal carries the si list and the primary symbol.
    Answer whole = run(m, "form", {num("w", 2), num("n", 2.5)});
    EXPECT_EQ(whole.si.size(), 2u);
    EXPECT_EQ(whole.solved_for, "area");
    // The value 3.0 passes the whole-number check, so this run is refused later than the one with
    // 2.5, at the outputs.
    EXPECT_EQ(run(m, "form", {num("w", 2), num("n", 3.0)}).outcome, "INVALID_INPUT");  // tiny underflows, below
}

TEST(RunCapability, OutcomesOfTheDispatcher) {
    Model refused = fixture([](std::string_view, const kz::CoercedInputs&) {
        return ProcedureOutcome::refused("the denominator must not be zero");
    });
    // The solver gives only the bare reason; the run puts the procedure's name in front and a full
    // stop at the end.
    EXPECT_EQ(run(refused, "nat", {num("a", 1), num("b", 2)}).message,
              "Native thing: the denominator must not be zero.");
    Model failed = fixture([](std::string_view, const kz::CoercedInputs&) { return ProcedureOutcome::failed(); });
    Answer f = run(failed, "nat", {num("a", 1), num("b", 2)});
    EXPECT_EQ(f.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(f.message, kz::kInternalErrorMessage);
    // A native procedure without a solver ends in the same outcome and message as a solver that
    // reports failure.
    Answer none = run(fixture(nullptr), "nat", {num("a", 1), num("b", 2)});
    EXPECT_EQ(none.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(none.message, kz::kInternalErrorMessage);
}

TEST(RunCapability, TheResidualDecidesWhetherValuesAreShown) {
    // The limit of 1e-9 is inclusive, and nextafter gives the very next double above it, so this
    // case fails if the comparison moves by a single step. NaN must be rejected too: a test
    // written as residual > 1e-9 would let it through, since comparisons with NaN are false.
    const double just_above = std::nextafter(1e-9, 1.0);
    struct Case {
        double residual;
        bool shown;
    } cases[] = {{0.0, true},           {1e-9, true},      {just_above, false},
                 {1.0000001e-9, false}, {INFINITY, false}, {NAN, false}};
    for (const auto& c : cases) {
        Answer a = run(fixture(solved_with(c.residual)), "nat", {num("a", 1), num("b", 2)});
        EXPECT_EQ(a.outcome, c.shown ? "SOLVED" : "INTERNAL_ERROR") << c.residual;
        EXPECT_EQ(a.values.empty(), !c.shown);
        EXPECT_EQ(a.value.has_value(), c.shown);
        if (!c.shown) {
            EXPECT_EQ(a.message, kz::kCheckFailedMessage);
        }
        // The descriptive fields are kept either way.
        EXPECT_EQ(a.si.size(), 2u);
        EXPECT_EQ(a.unit, "s");
        EXPECT_EQ(a.name, "Native thing");
        EXPECT_EQ(a.inputs.size(), 2u);
    }
}

TEST(RunCapability, PrimaryValuesThatAreNotFiniteNumbers) {
    auto with_y = [](kz::json::Value y) {
        // The value y is copied into the lambda, which is called only after with_y has returned.
        return [y](std::string_view, const kz::CoercedInputs&) { return ProcedureOutcome::solved({{"y", y}}, 0.0); };
    };
    Answer list =
        run(fixture(with_y(kz::json::Value::array({kz::json::Value::integer(1)}))), "nat", {num("a", 1), num("b", 2)});
    EXPECT_EQ(list.outcome, "SOLVED");
    // A list can't be the single number in value, yet the run counts as solved and the list stays
    // in values.
    EXPECT_FALSE(list.value);
    EXPECT_EQ(list.values.size(), 1u);
    Answer huge = run(fixture(with_y(kz::json::Value::number_unchecked("1e400"))), "nat", {num("a", 1), num("b", 2)});
    EXPECT_FALSE(huge.value);
    // The text 1e400 survives unchanged in values, although as a double it would be infinite and
    // so leaves value empty.
    EXPECT_EQ(huge.values[0].value.number_text(), "1e400");
}

TEST(RunCapability, FormulaOutputsUnitsAndOffsets) {
    Model m = fixture(nullptr);
    // The second output underflows to zero: refused as effectively zero.
    Answer tiny = run(m, "form", {text("w", "3 km")});
    EXPECT_EQ(tiny.outcome, "INVALID_INPUT");
    EXPECT_EQ(tiny.message,
              "Formula thing: with these inputs, tiny comes out at about 1e-400, smaller than the smallest number this "
              "program can represent (about 1e-308): it is effectively zero.");
    // The si list is filled even though the run was refused: 3 km is stored as 3000 m.
    EXPECT_EQ(tiny.si[0].second, 3000.0);
    // Celsius takes its offset for a temperature, not for a difference.
    Answer t = run(m, "form", {num("w", 1), text("t", "20 degC"), text("dt", "20 degC")});
    ASSERT_EQ(t.si.size(), 3u);
    EXPECT_DOUBLE_EQ(t.si[1].second, 293.15);
    EXPECT_DOUBLE_EQ(t.si[2].second, 20.0);
}

TEST(BuildAnswer, TextInputsFollowDeclarationThenNameOrder) {
    Model m = fixture(nullptr);
    const kz::ProcedureSpec& p = *kz::find_procedure(m.procedures, "nat");
    kz::RunRecord run;
    // Only mode is declared by "nat". It comes first, and the undeclared names follow
    // alphabetically, alpha before zeta, whatever order they are written in here.
    run.text_map = {{"zeta", "z"}, {"mode", "fast"}, {"alpha", "a"}};
    Answer a = kz::build_answer(p, {}, 0.0, run, m);
    ASSERT_EQ(a.inputs.size(), 3u);
    EXPECT_EQ(a.inputs[0].name, "mode");
    EXPECT_EQ(a.inputs[1].name, "alpha");
    EXPECT_EQ(a.inputs[2].name, "zeta");
    EXPECT_EQ(kz::kind_unit_text(m, "number"), "");
    EXPECT_EQ(kz::kind_unit_text(m, "time"), "s");
    // The pack defines no kind called "boolean" or "number"; both give an empty unit text and no
    // failure.
    EXPECT_EQ(kz::kind_unit_text(m, "boolean"), "");
}

}  // namespace

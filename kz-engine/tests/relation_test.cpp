// Formula relations: solving one quantity from the others, the residual
// check, and runs through run_capability with their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kz/engine.h"

namespace {

using kz::Answer;
using kz::GivenPair;
using kz::InputValue;
using kz::Model;
using kz::RelationFailure;
using kz::RelationSpec;
using Kind = RelationFailure::Kind;

// NaN never compares equal to anything, itself included, so tests that expect one check with
// std::isnan or a false verdict, not with EXPECT_EQ.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A solved form with no terms of its own.
std::string form(const std::string& f) { return R"({"form": )" + f + R"(, "terms": [], "bounded_terms": []})"; }

// sqrt(2*E/m), and E = m*v^2/2 as a residual term with the given sign.
const std::string kRootTwoEOverM =
    R"({"^": [{"*": [{"n": 2}, {"s": "E"}, {"^": [{"s": "m"}, {"n": -1}]}]}, {"q": [1, 2]}]})";
// The sign becomes the numerator of the rational factor, so 1 gives 1/2*m*v^2, the solved form of
// E, and -1 gives the term that cancels E in the residual E - m*v^2/2 = 0.
std::string half_m_v2(int sign) {
    // The raw string closes around std::to_string so that the JSON receives a bare integer: with
    // -1 the factor reads {"q": [-1, 2]}.
    return R"({"*": [{"q": [)" + std::to_string(sign) + R"(, 2]}, {"s": "m"}, {"^": [{"s": "v"}, {"n": 2}]}]})";
}

// Builds the pack as JSON text so that the tests go through kz::load_pack as a real model would.
// Each relation is shaped to reach particular outcomes, so changing a sign, a default or a missing
// form here changes which refusal the tables below expect.
std::string fixture_pack() {
    // Exponents are strings, and a list may stop early, leaving the rest at zero: mass is ["1"],
    // energy ["1", "2", "-2"]. The two temperature kinds agree in unit and dimension and differ
    // only in the "difference" flag, which decides whether 5 degC reads as 278.15 K or as 5 K.
    const std::string kinds = R"({
      "energy": {"unit": "J", "dim": ["1", "2", "-2"]}, "mass": {"unit": "kg", "dim": ["1"]},
      "velocity": {"unit": "m/s", "dim": ["0", "1", "-1"]}, "acceleration": {"unit": "m/s^2", "dim": ["0", "1", "-2"]},
      "length": {"unit": "m", "dim": ["0", "1"]}, "number": {"unit": "1", "dim": []},
      "temperature": {"unit": "K", "dim": ["0", "0", "0", "0", "1"]},
      "temperature_difference": {"unit": "K", "dim": ["0", "0", "0", "0", "1"], "difference": true}})";
    // Two forms for v, the positive and the negative root, make v ambiguous because its sign is
    // "any". There is no form for m, so asking for m with E and v given ends in a "no real value"
    // refusal. The description "speed" also serves as an input name for v, next to its kind.
    const std::string kinetic = R"({"key": "kinetic_energy", "name": "Kinetic energy", "equation": "E = m*v**2/2",
      "lhs": "E", "order": ["E", "m", "v"],
      "symbols": {"E": {"kind": "energy", "sign": "nonnegative"}, "m": {"kind": "mass", "sign": "positive"},
                  "v": {"kind": "velocity", "sign": "any", "desc": "speed"}},
      "forms": {"E": [)" + form(half_m_v2(1)) +
                                R"(], "v": [)" + form(kRootTwoEOverM) + ", " +
                                form(R"({"*": [{"n": -1}, )" + kRootTwoEOverM + "]}") + R"(]},
      "assumptions": ["point mass"], "requires": ["steady_state", "no_friction"], "dimensions_consistent": true,
      "residual_terms": [{"s": "E"}, )" +
                                half_m_v2(-1) + R"(], "residual_bounded": []})";
    // Only g has a default, and its note "standard gravity" must reach the answer's assumptions.
    // In the order g stands before h, which lets a test tell the relation's order from the order
    // in which inputs are filled in.
    const std::string potential = R"({"key": "potential_energy", "name": "Potential energy", "equation": "E = m*g*h",
      "lhs": "E", "order": ["E", "m", "g", "h"],
      "symbols": {"E": {"kind": "energy"}, "m": {"kind": "mass", "sign": "positive"},
                  "g": {"kind": "acceleration", "default": {"value": 9.80665, "unit": "m/s^2", "assumption": "standard gravity"}},
                  "h": {"kind": "length", "desc": "height"}},
      "forms": {"E": [)" + form(R"({"*": [{"s": "m"}, {"s": "g"}, {"s": "h"}]})") +
                                  R"(]}, "dimensions_consistent": true,
      "residual_terms": [{"s": "E"}, {"*": [{"n": -1}, {"s": "m"}, {"s": "g"}, {"s": "h"}]}], "residual_bounded": []})";
    // T1 and T2 share a kind, so the role tells them apart and gives names such as
    // "temperature/initial". Since dT must be positive, a final temperature below the initial one
    // is refused, and two nearly equal temperatures exercise cancellation.
    const std::string warming = R"({"key": "warming", "name": "Temperature rise", "equation": "dT = T2 - T1",
      "lhs": "dT", "order": ["dT", "T1", "T2"],
      "symbols": {"dT": {"kind": "temperature_difference", "sign": "positive", "desc": "temperature rise"},
                  "T1": {"kind": "temperature", "role": "initial"}, "T2": {"kind": "temperature", "role": "final"}},
      "forms": {"dT": [)" + form(R"({"+": [{"s": "T2"}, {"*": [{"n": -1}, {"s": "T1"}]}]})") +
                                R"(], "T2": [)" + form(R"({"+": [{"s": "dT"}, {"s": "T1"}]})") +
                                R"(]}, "dimensions_consistent": true,
      "residual_terms": [{"s": "dT"}, {"*": [{"n": -1}, {"s": "T2"}]}, {"s": "T1"}], "residual_bounded": []})";
    // The two defaults differ on purpose: "furlongs" is not a unit that can be read, so a stays
    // unknown unless given, while 2 cm reads as 0.02 m. With a = 1 the sum is therefore 1.02.
    // Neither default has a note.
    const std::string offsets = R"({"key": "offsets", "name": "Offsets", "equation": "y = a + b", "lhs": "y",
      "order": ["y", "a", "b"],
      "symbols": {"y": {"kind": "length"}, "a": {"kind": "length", "default": {"value": 1, "unit": "furlongs"}},
                  "b": {"kind": "length", "default": {"value": 2, "unit": "cm"}}},
      "forms": {"y": [)" + form(R"({"+": [{"s": "a"}, {"s": "b"}]})") +
                                R"(]}, "dimensions_consistent": true,
      "residual_terms": [{"s": "y"}, {"*": [{"n": -1}, {"s": "a"}]}, {"*": [{"n": -1}, {"s": "b"}]}],
      "residual_bounded": []})";
    // With N0 = 1 and k = 1000 this is e^1000, whose decimal exponent is 1000*log10(e), about
    // 434.29. That is far outside double range, which is why the expected sentences speak of
    // 1e434, and of 1e-435 for k = -1000.
    const std::string exp_k = R"({"*": [{"s": "N0"}, {"f": "exp", "a": [{"s": "k"}]}]})";
    // The equation ends in a parenthesis followed by a quote, the very sequence that would close a
    // plain R"( literal, so this piece uses the delimiter J. The rest has no such sequence and
    // goes back to the plain form.
    const std::string growth = R"J({"key": "growth", "name": "Growth", "equation": "N = N0*exp(k)", "lhs": "N",)J"
                               R"("order": ["N", "N0", "k"],
      "symbols": {"N": {"kind": "number", "sign": "positive", "desc": "population"}, "N0": {"kind": "number"},
                  "k": {"kind": "number"}},
      "forms": {"N": [)" + form(exp_k) +
                               R"(]}, "dimensions_consistent": true,
      "residual_terms": [{"s": "N"}, {"*": [{"n": -1}, )" +
                               exp_k + R"(]}], "residual_bounded": []})";
    // For a = 1000 the inner exp overflows although the whole expression is close to 1000. The
    // overflow is therefore no evidence that the result itself is out of range, and the solver has
    // to call it unreliable instead.
    const std::string softplus_a = R"({"f": "log1p", "a": [{"f": "exp", "a": [{"s": "a"}]}]})";
    const std::string softplus =
        R"J({"key": "softplus", "name": "Softplus", "equation": "y = log1p(exp(a))",)J"
        R"("lhs": "y", "order": ["y", "a"], "symbols": {"y": {"kind": "number", "desc": "smooth ramp"}, "a": {"kind": "number"}},
      "forms": {"y": [)" +
        form(softplus_a) + R"(]}, "dimensions_consistent": true,
      "residual_terms": [{"s": "y"}, {"*": [{"n": -1}, )" +
        softplus_a + R"(]}], "residual_bounded": []})";
    // The formula solves without trouble, y = 2*x, but the pack marks its dimensions as not
    // consistent. That flag alone must keep the value out of the answer.
    const std::string unchecked = R"({"key": "unchecked", "name": "Unchecked", "equation": "y = 2*x", "lhs": "y",
      "order": ["y", "x"], "symbols": {"y": {"kind": "length"}, "x": {"kind": "length"}},
      "forms": {"y": [)" + form(R"({"*": [{"n": 2}, {"s": "x"}]})") +
                                  R"(]}, "dimensions_consistent": false,
      "residual_terms": [{"s": "y"}, {"*": [{"n": -2}, {"s": "x"}]}], "residual_bounded": []})";
    // The kind "flux_capacity" is absent from the kinds above. The pack still loads, and the gap
    // shows up only when a value for x has to be read: there is no unit to name in the message.
    const std::string mystery = R"({"key": "mystery", "name": "Mystery", "equation": "y = x", "lhs": "y",
      "order": ["y", "x"], "symbols": {"y": {"kind": "number"}, "x": {"kind": "flux_capacity"}},
      "forms": {"y": [)" + form(R"({"s": "x"})") +
                                R"(]}, "dimensions_consistent": true,
      "residual_terms": [{"s": "y"}, {"*": [{"n": -1}, {"s": "x"}]}], "residual_bounded": []})";
    // The sequence of this list matters: CheckResult takes the kinetic relation at index 0 and
    // growth at index 4. New relations belong at the end.
    return R"({"model": "fixture", "version": "1", "kinds": )" + kinds + R"(, "procedures": [],
      "relations": [)" +
           kinetic + ", " + potential + ", " + warming + ", " + offsets + ", " + growth + ", " + softplus + ", " +
           unchecked + ", " + mystery + "]}";
}

// The pack is parsed on the first call and shared by the tests afterwards. If it does not load,
// the failure is recorded just once, in the test that happened to call first, and the others then
// run on an empty Model; look for the load error before reading their failures.
const Model& fixture() {
    static const Model model = [] {
        auto r = kz::load_pack(fixture_pack());
        if (!r.ok()) ADD_FAILURE() << r.error();
        return r.ok() ? std::move(r).value() : Model{};
    }();
    return model;
}

// A text value goes through the quantity parser, number and unit together, and comes back word for
// word in messages and in the inputs of an answer.
GivenPair text(const char* name, const char* v) { return {name, InputValue::text(v)}; }
// A bare number is taken to be in the unit of the symbol's kind already: num("m", 1) means 1 kg.
GivenPair num(const char* name, double v) { return {name, InputValue::number(v)}; }

// Without a target run_capability has to find the unknown quantity itself; passing one tests the
// named-target path. The given values keep their order, which several tests rely on.
Answer run(const char* key, std::vector<GivenPair> given, std::optional<std::string> target = std::nullopt) {
    return kz::run_capability(fixture(), key, given, target);
}

using SiList = std::vector<std::pair<std::string, double>>;

// ---- runs through run_capability -------------------------------------------------

TEST(RelationRun, SolvesTheOneUnknown) {
    // Each case leaves one quantity unknown once defaults are filled in. The first, for example,
    // turns 4 km/h into 1.1111 m/s, and 3*1.1111^2/2 gives 1.85185 J. The third gives v twice, as
    // 1 and then as 2 m/s; the later value counts, so the result is 1*2^2/2 = 2 and not 0.5.
    struct Case {
        const char* key;
        std::vector<GivenPair> given;
        std::optional<std::string> target;
        const char* solved_for;
        // Expected result in the kind's unit, so a temperature is in kelvins: 298.15 for 25 degC.
        double value;
    } cases[] = {
        {"kinetic_energy", {text("m", "3 kg"), text("v", "4 km/h")}, std::nullopt, "E", 1.851851851851852},
        {"kinetic_energy", {num("m", 1), num("v", 2)}, std::string("E"), "E", 2.0},
        {"kinetic_energy", {num("v", 1), num("m", 1), text("speed", "2 m/s")}, std::nullopt, "E", 2.0},
        {"potential_energy", {num("m", 2), text("h", "3 m")}, std::nullopt, "E", 2 * 9.80665 * 3},
        {"warming", {text("temperature/initial", "20 degC"), text("T2", "25 degC")}, std::nullopt, "dT", 5.0},
        {"warming", {text("dT", "5 degC"), text("T1", "20 degC")}, std::nullopt, "T2", 298.15},
        {"warming",
         {text("T1", "20 degC"), text("T2", "20.000001 degC")},
         std::nullopt,
         "dT",
         (20.000001 + 273.15) - (20.0 + 273.15)},
        {"offsets", {num("a", 1)}, std::nullopt, "y", 1.02},
    };
    for (const auto& c : cases) {
        Answer a = run(c.key, c.given, c.target);
        ASSERT_EQ(a.outcome, "SOLVED") << c.key << ": " << a.message;
        EXPECT_EQ(a.message, "");
        ASSERT_TRUE(a.value);
        // The tolerance is relative. In the case of 20.000001 degC the rounding of kelvins near
        // 293, in steps of about 5.7e-14, already disturbs a difference of 1e-6 by more than this
        // allows. Its expected value therefore repeats the same additions and subtraction instead
        // of saying 1e-6.
        EXPECT_NEAR(*a.value, c.value, std::fabs(c.value) * 1e-9) << c.key;
        EXPECT_EQ(a.solved_for, c.solved_for);
        // The target is filled in even where the caller named none.
        EXPECT_EQ(a.target, c.solved_for);
        EXPECT_TRUE(a.values.empty());
    }
}

// Checks what travels with a solved value: names, units, original texts, SI values and
// assumptions. The order of the lists is part of the contract, so they are compared whole or by
// index.
TEST(RelationRun, SolvedAnswerCarriesItsInputsAndAssumptions) {
    Answer a = run("kinetic_energy", {text("m", "3 kg"), text("v", "4 km/h")});
    ASSERT_EQ(a.outcome, "SOLVED");
    // E has no description, so the phrase falls back on the name of its kind.
    EXPECT_EQ(a.phrase, "energy");
    EXPECT_EQ(a.unit, "J");
    EXPECT_EQ(a.name, "Kinetic energy");
    EXPECT_EQ(a.equation, "E = m*v**2/2");
    // The relation's own assumptions come first. Its "requires" entries follow, gathered into one
    // sentence with underscores turned into spaces.
    EXPECT_EQ(a.assumptions, (std::vector<std::string>{"point mass", "the situation is: steady state, no friction"}));
    ASSERT_EQ(a.inputs.size(), 2u);
    EXPECT_EQ(a.inputs[0].name, "m");
    EXPECT_EQ(a.inputs[0].unit, "kg");
    EXPECT_EQ(a.inputs[0].value, 3.0);
    EXPECT_EQ(a.inputs[0].text, "3 kg");
    EXPECT_EQ(a.inputs[1].unit, "m/s");
    EXPECT_EQ(a.inputs[1].text, "4 km/h");
    // 4 km/h is 4/3.6 = 1.111 m/s. The tolerance leaves room for a few units in the last place,
    // since the parser may multiply where this line divides.
    EXPECT_NEAR(a.inputs[1].value, 4.0 / 3.6, 1e-15);

    // The same quantity under two names keeps its first place and the later value.
    Answer twice = run("kinetic_energy", {num("v", 1), num("m", 1), text("speed", "2 m/s")});
    EXPECT_EQ(twice.si, (SiList{{"v", 2.0}, {"m", 1.0}}));
    // The text is replaced along with the value; keeping the first one would show an input that
    // did not produce the result.
    EXPECT_EQ(twice.inputs[0].text, "2 m/s");

    // Defaults come after the given values; their notes join the assumptions.
    Answer p = run("potential_energy", {num("m", 2), text("h", "3 m")});
    // The given h comes before the defaulted g although the relation lists g first, so the
    // sequence is that of the inputs with defaults appended.
    EXPECT_EQ(p.si, (SiList{{"m", 2.0}, {"h", 3.0}, {"g", 9.80665}}));
    ASSERT_EQ(p.inputs.size(), 3u);
    EXPECT_EQ(p.inputs[2].text, "default: standard gravity");
    EXPECT_EQ(p.inputs[2].unit, "m/s^2");
    EXPECT_EQ(p.assumptions, (std::vector<std::string>{"standard gravity"}));
    EXPECT_EQ(p.phrase, "energy");

    // A default without a note is named in the assumptions; one whose unit
    // does not read is left out.
    Answer o = run("offsets", {num("a", 1)});
    EXPECT_EQ(o.assumptions, (std::vector<std::string>{"default b"}));
    EXPECT_EQ(o.si, (SiList{{"a", 1.0}, {"b", 0.02}}));
    // The prefix stays even when there is no note to follow it, so this text ends in a space.
    // Index 1 is b, placed after the given a.
    EXPECT_EQ(o.inputs[1].text, "default: ");

    // A degree Celsius adds its offset to a temperature, not to a difference.
    Answer w = run("warming", {text("dT", "5 degC"), text("T1", "20 degC")});
    // 20 degC becomes 20 + 273.15 = 293.15 K, while the 5 degC of dT stays 5 K because its kind is
    // a difference.
    EXPECT_EQ(w.si, (SiList{{"dT", 5.0}, {"T1", 293.15}}));
    EXPECT_EQ(w.phrase, "temperature");
}

// Covers refusals made while names, units and the target are checked. Some cases break two rules
// at once and so fix the order of the checks: "3 kg" for v is reported although every quantity is
// given, and the unknown target 'q' is reported although v is missing too.
TEST(RelationRun, RefusalsBeforeTheSolve) {
    struct Case {
        const char* key;
        std::vector<GivenPair> given;
        std::optional<std::string> target;
        const char* outcome;
        // Whole sentences are compared, including how quantities are named. Lists of what a
        // relation takes show kind and role, as in "velocity", while a request for missing input
        // prefers the description, as in "speed". The example call in such a request names
        // everything but the target, even b, which has a default.
        const char* message;
    } cases[] = {
        {"kinetic_energy",
         {num("zz", 1)},
         std::nullopt,
         "INVALID_INPUT",
         "'zz' is not an input of kinetic_energy. It takes: E (energy, J), m (mass, kg), v (velocity, m/s)."},
        {"warming",
         {num("T3", 1)},
         std::nullopt,
         "INVALID_INPUT",
         "'T3' is not an input of warming. It takes: dT (temperature difference, K), T1 (temperature/initial, "
         "K), T2 "
         "(temperature/final, K)."},
        {"kinetic_energy",
         {text("v", "3 kg"), num("m", 1), num("E", 1)},
         std::nullopt,
         "INVALID_INPUT",
         "v is a velocity: its unit must be like m/s, not 'kg'."},
        {"kinetic_energy",
         {text("v", "3 furlongs")},
         std::nullopt,
         "INVALID_INPUT",
         "cannot read v='3 furlongs': give a number and a unit of velocity (e.g. '3 m/s')."},
        {"kinetic_energy",
         {text("v", "fast")},
         std::nullopt,
         "INVALID_INPUT",
         "cannot read v='fast': give a number and a unit of velocity (e.g. '3 m/s')."},
        // Values that are not finite are not readable quantities.
        {"kinetic_energy",
         {text("v", "1e400 m/s"), num("m", 1)},
         std::nullopt,
         "INVALID_INPUT",
         "cannot read v='1e400 m/s': give a number and a unit of velocity (e.g. '3 m/s')."},
        {"kinetic_energy",
         {num("v", kNaN), num("m", 1)},
         std::nullopt,
         "INVALID_INPUT",
         "cannot read v=nan: give a number and a unit of velocity (e.g. '3 m/s')."},
        {"kinetic_energy",
         {text("m", "1e308 Gg"), num("v", 1)},
         std::nullopt,
         "INVALID_INPUT",
         "cannot read m='1e308 Gg': give a number and a unit of mass (e.g. '3 kg')."},
        // A kind the model does not declare has no unit to read.
        {"mystery",
         {num("x", 3)},
         std::nullopt,
         "INVALID_INPUT",
         "cannot read x=3.0: give a number and a unit of flux capacity (e.g. '3 ')."},
        {"kinetic_energy",
         {num("m", 1)},
         std::string("q"),
         "INVALID_INPUT",
         "target 'q' is not a quantity of kinetic_energy. It has: E (energy, J), m (mass, kg), v (velocity, "
         "m/s)."},
        {"kinetic_energy",
         {text("speed", "2 m/s")},
         std::string("velocity"),
         "INVALID_INPUT",
         "v is given as an input and asked for as the target."},
        {"kinetic_energy",
         {num("E", 1), num("m", 1), num("v", 1)},
         std::nullopt,
         "INVALID_INPUT",
         "every quantity of kinetic_energy is given; leave out the one to compute (or pass target=)."},
        {"kinetic_energy",
         {num("m", 1)},
         std::nullopt,
         "NEEDS_INPUT",
         "kinetic_energy needs v (speed, m/s). Example: solve('kinetic_energy', m='... kg', v='... m/s')."},
        // No target can be chosen: both unknowns are named, the lhs left out.
        {"kinetic_energy",
         {num("E", 1)},
         std::nullopt,
         "NEEDS_INPUT",
         "kinetic_energy needs m (mass, kg), v (speed, m/s). Example: solve('kinetic_energy', m='... kg', "
         "v='... "
         "m/s')."},
        {"kinetic_energy",
         {num("E", 1)},
         std::string("m"),
         "NEEDS_INPUT",
         "kinetic_energy needs v (speed, m/s). Example: solve('kinetic_energy', E='... J', v='... m/s')."},
        {"warming",
         {num("T2", 300)},
         std::string("T1"),
         "NEEDS_INPUT",
         "warming needs dT (temperature rise, K). Example: solve('warming', dT='... K', T2='... K')."},
        // A default whose unit does not read leaves its quantity unknown.
        {"offsets",
         {},
         std::nullopt,
         "NEEDS_INPUT",
         "offsets needs a (length, m). Example: solve('offsets', a='... m', b='... m')."},
    };
    for (const auto& c : cases) {
        Answer a = run(c.key, c.given, c.target);
        EXPECT_EQ(a.outcome, c.outcome) << c.message;
        EXPECT_EQ(a.message, c.message);
        EXPECT_FALSE(a.value);
        // No partial inputs leak out: the list is empty even where some values could be read, as
        // with m = 1 when v is missing.
        EXPECT_TRUE(a.si.empty()) << c.message;
        EXPECT_FALSE(a.solved_for);
        EXPECT_TRUE(a.assumptions.empty());
    }
}

// Covers refusals that arise once the inputs are accepted and the solver has run. Each
// RelationFailure must come out as a sentence that names the quantity and, where an input is at
// fault, repeats the caller's own text, such as "-0.5 kJ" and not -500 J.
TEST(RelationRun, FailedSolvesBecomeSentences) {
    // Both tails start with a space because they are appended straight to a finished sentence.
    const std::string cannot_hold = " These inputs cannot all hold at once: check each value and its unit.";
    // This tail belongs to the two cases where close temperatures cancel. Doubles near 293 are
    // about 5.7e-14 apart, so a difference of 1e-10 keeps a couple of certain digits and can be
    // shown as approximate, while one of 1e-11 keeps too few and no number is shown.
    const std::string advice =
        " Give the inputs with more significant digits, or check that they are not almost equal by mistake.";
    struct Case {
        const char* key;
        std::vector<GivenPair> given;
        std::optional<std::string> target;
        const char* outcome;
        // The text starts with the relation's name and a colon, which run_capability puts in
        // front; check_result alone returns the sentence without it, as the last test shows.
        std::string message;
    } cases[] = {
        {"kinetic_energy",
         {text("E", "8 J"), text("m", "1 kg")},
         std::nullopt,
         "AMBIGUOUS",
         "Kinetic energy: these inputs allow 2 values of speed (v): 4 m/s, -4 m/s. The formula alone cannot "
         "choose "
         "between them; use a capability or a condition that tells them apart."},
        {"kinetic_energy",
         {text("m", "-2 kg"), num("v", 1)},
         std::nullopt,
         "INVALID_INPUT",
         "Kinetic energy: mass (m) must be greater than zero, but it was given as -2 kg. Check this input."},
        {"kinetic_energy",
         {text("E", "-0.5 kJ"), num("m", 1)},
         std::nullopt,
         "INVALID_INPUT",
         "Kinetic energy: energy (E) must be zero or more, but it was given as -0.5 kJ. Check this input."},
        {"kinetic_energy",
         {num("E", 1), num("v", 1)},
         std::string("m"),
         "INVALID_INPUT",
         "Kinetic energy: with these inputs, no real value of mass (m) satisfies the formula (it would need, "
         "for "
         "example, the square root or logarithm of a negative number, or a division by zero)." +
             cannot_hold},
        {"warming",
         {text("T1", "20 degC"), text("T2", "15 degC")},
         std::nullopt,
         "INVALID_INPUT",
         "Temperature rise: with these inputs, temperature rise (dT) would come out as -5 K, which is "
         "impossible: it "
         "must be greater than zero." +
             cannot_hold},
        {"warming",
         {text("T1", "20 degC"), text("T2", "20.0000000001 degC")},
         std::nullopt,
         "OUT_OF_SCOPE",
         "Temperature rise: with these inputs only about 2 significant digits of temperature rise (dT) are "
         "certain "
         "(nearly equal quantities cancel in the formula): temperature rise \u2248 1e-10 K." +
             advice},
        {"warming",
         {text("T1", "20 degC"), text("T2", "20.00000000001 degC")},
         std::nullopt,
         "OUT_OF_SCOPE",
         "Temperature rise: with these inputs temperature rise (dT) cannot be computed reliably: nearly equal "
         "quantities cancel in the formula." +
             advice},
        {"growth",
         {num("N0", 1), num("k", 1000)},
         std::nullopt,
         "OUT_OF_SCOPE",
         "Growth: with these inputs, population (N) comes out at about 1e434, larger than the largest number "
         "this "
         "program can represent (about 1e308)."},
        {"growth",
         {num("N0", -1), num("k", 1000)},
         std::nullopt,
         "INVALID_INPUT",
         "Growth: with these inputs, population (N) would come out at about -1e434, which is impossible: it "
         "must be "
         "greater than zero." +
             cannot_hold},
        {"growth",
         {num("N0", 1), num("k", -1000)},
         std::nullopt,
         "OUT_OF_SCOPE",
         "Growth: with these inputs, population (N) comes out at about 1e-435, smaller than the smallest "
         "number this "
         "program can represent (about 1e-308): it is effectively zero."},
        {"softplus",
         {num("a", 1000)},
         std::nullopt,
         "OUT_OF_SCOPE",
         "Softplus: with these inputs smooth ramp (y) cannot be computed reliably: nearly equal quantities "
         "cancel in "
         "the formula and no digit of the result survives in double precision. Check each value and its unit."},
    };
    for (const auto& c : cases) {
        Answer a = run(c.key, c.given, c.target);
        EXPECT_EQ(a.outcome, c.outcome) << c.message;
        EXPECT_EQ(a.message, c.message);
        EXPECT_FALSE(a.value);
        // Refusals of the solve carry the inputs and the quantity asked for,
        // and none of the relation's assumptions.
        EXPECT_EQ(a.si.size(), c.given.size()) << c.message;
        // The quantity is named although most cases pass no target, since one must have been
        // chosen before the solve could fail.
        EXPECT_TRUE(a.solved_for) << c.message;
        EXPECT_TRUE(a.assumptions.empty());
        // The SI values are present but the detailed inputs are not, so a caller that explains
        // such a refusal has to rely on si and the message. The sizes of si match the given values
        // because no relation in this table has a default.
        EXPECT_TRUE(a.inputs.empty());
    }
    // With E = 8 J and m = 1 kg, v is the square root of 16 with either sign. Neither root is
    // picked, yet the answer still says which quantity was ambiguous.
    Answer amb = run("kinetic_energy", {text("E", "8 J"), text("m", "1 kg")});
    EXPECT_EQ(amb.si, (SiList{{"E", 8.0}, {"m", 1.0}}));
    EXPECT_EQ(amb.solved_for, "v");
}

// An inconsistent relation is handled unlike a failed solve: the value 2*2 = 4 is withheld and the
// message is empty, but inputs, unit, phrase and names are filled in as for a solved answer.
// Callers must look at the outcome and not at how complete the answer is.
TEST(RelationRun, UncheckedDimensionsWithholdTheValue) {
    Answer a = run("unchecked", {text("x", "2 m")});
    EXPECT_EQ(a.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(a.message, "");
    EXPECT_FALSE(a.value);
    EXPECT_EQ(a.si, (SiList{{"x", 2.0}}));
    ASSERT_EQ(a.inputs.size(), 1u);
    EXPECT_EQ(a.inputs[0].text, "2 m");
    EXPECT_EQ(a.inputs[0].unit, "m");
    EXPECT_EQ(a.phrase, "length");
    EXPECT_EQ(a.unit, "m");
    EXPECT_EQ(a.name, "Unchecked");
    EXPECT_EQ(a.solved_for, "y");
    EXPECT_EQ(a.target, "y");
}

TEST(RelationRun, ProceduresComeFirst) {
    // A procedure and a relation with the same key: the procedure runs, and
    // the target means nothing to it.
    auto pack = kz::load_pack(R"({"kinds": {}, "procedures": [{"key": "twice", "name": "Twice", "primary": "y",
      "inputs": [{"symbol": "x", "kind": "number"}], "outputs": [{"symbol": "y", "expr": {"*": [{"n": 2}, {"s": "x"}]}}]}],
      "relations": [{"key": "twice", "order": [], "symbols": {}, "forms": {}, "residual_terms": [], "residual_bounded": []}]})");
    ASSERT_TRUE(pack.ok()) << pack.error();
    // Here x is both given and asked for, which a relation would refuse as "given as an input and
    // asked for as the target". The result 2*2 = 4 thus shows that the procedure ran.
    Answer a = kz::run_capability(pack.value(), "twice", {num("x", 2)}, std::string("x"));
    EXPECT_EQ(a.outcome, "SOLVED");
    EXPECT_EQ(a.value, 4.0);
}

// ---- solve_relation and relation_residual -------------------------------------

// A relation with the target x (of the given sign) and the known a and b,
// solved by the given forms, without residual terms unless given.
RelationSpec relation(const std::string& sign, const std::string& forms, const std::string& residual = "[]") {
    // Wraps the given forms in the smallest pack that loads. The signs of a and b are fixed,
    // nonnegative and positive, so a case can trigger the input check through its values alone: a
    // = -2 or b = 0 is enough.
    const std::string text = R"({"kinds": {}, "relations": [{"key": "r", "order": ["x", "a", "b"],
      "symbols": {"x": {"sign": ")" +
                             sign +
                             R"("}, "a": {"sign": "nonnegative"}, "b": {"sign": "positive"}},
      "forms": {"x": [)" + forms +
                             R"(]}, "residual_terms": )" + residual + R"(, "residual_bounded": []}]})";
    auto r = kz::load_pack(text);
    // Text that does not parse is reported together with its forms, and an empty relation goes
    // back, so the calling test carries on and fails in its own terms.
    if (!r.ok()) {
        ADD_FAILURE() << r.error() << " in " << forms;
        return RelationSpec{};
    }
    // The return type is a value, so the relation is copied out before the loaded pack goes out of
    // scope.
    return r.value().relations.at(0);
}

// Builds one form with its fallbacks. The tests fix the order in which they are tried: the form,
// then the alternative if the form is not finite, then the variants.
std::string with_alt(const std::string& f, const std::string& alt, const std::string& variants) {
    return R"({"form": )" + f + R"(, "alt": )" + alt + R"(, "variants": )" + variants +
           R"(, "terms": [], "bounded_terms": []})";
}

// 10^400 is beyond the double range of about 1.8e308, yet its size is still known, and the failure
// is expected to report it as the decimal exponent 400.
const std::string kOverflow = R"({"^": [{"n": 10}, {"n": 400}]})";
// The same size with a minus sign. When the target may have any sign this is merely out of range;
// when it must be positive the sign alone rules the value out, whatever its size.
const std::string kNegOverflow = R"({"*": [{"n": -1}, {"^": [{"n": 10}, {"n": 400}]}]})";
// exp(1000) overflows inside, but the true value is about 1000. Reporting it as out of range would
// be wrong, so the expected kind is Unreliable.
const std::string kSoftplus = R"({"f": "log1p", "a": [{"f": "exp", "a": [{"n": 1000}]}]})";
const std::string kInverseA = R"({"^": [{"s": "a"}, {"n": -1}]})";  // infinite for a = 0

// A table over the solver's decisions: which candidates count, which are merged or cleaned, and
// which failure wins when none is left. Most cases pass no values at all, which also shows that a
// symbol missing from the map is not checked for its sign, even though b has to be positive.
TEST(SolveRelation, FailureKindsAndEdgeCases) {
    struct Case {
        const char* what;
        std::string sign;
        std::string forms;
        kz::SymbolValues values;
        std::optional<double> value;  // else the failure below
        // Kind{} is a filler in cases that expect a value; the loop does not read it there.
        Kind kind;
        // Candidates listed by the failure, in the order of the forms: both values for an
        // ambiguous result, or those refused for their sign. A value taken for rounding noise is
        // listed as 0.
        std::vector<double> values_out;
        // Base-10 logarithm of the size of a result that does not fit: 400 for 10^400, -310 for
        // the subnormal 1e-310. It is 0 for the other kinds of failure.
        double magnitude;
    } cases[] = {
        {"no form", "any", "", {}, std::nullopt, Kind::NoRealValue, {}, 0},
        {"first offending input, before any form",
         "any",
         form(R"({"s": "zz"})"),
         {{"a", -2}, {"b", 0}},
         std::nullopt,
         Kind::InputSignViolation,
         {},
         0},
        {"quadratic, any sign",
         "any",
         form(R"({"n": 2})") + ", " + form(R"({"n": -3})"),
         {},
         std::nullopt,
         Kind::Ambiguous,
         {2, -3},
         0},
        {"quadratic, positive", "positive", form(R"({"n": 2})") + ", " + form(R"({"n": -3})"), {}, 2.0, Kind{}, {}, 0},
        {"duplicate", "any", form(R"({"n": 5})") + ", " + form(R"({"n": 5.000001})"), {}, 5.0, Kind{}, {}, 0},
        {"tiny imaginary part", "any", form(R"({"c": [3, 1e-12]})"), {}, 3.0, Kind{}, {}, 0},
        {"complex", "any", form(R"({"c": [3, 1e-6]})"), {}, std::nullopt, Kind::NoRealValue, {}, 0},
        {"exact zero, positive", "positive", form(R"({"n": 0})"), {}, std::nullopt, Kind::NoAdmissibleValue, {0}, 0},
        {"every candidate negative",
         "nonnegative",
         form(R"({"n": -1})") + ", " + form(R"({"n": -2})"),
         {},
         std::nullopt,
         Kind::NoAdmissibleValue,
         {-1, -2},
         0},
        {"overflow", "any", form(kOverflow), {}, std::nullopt, Kind::OutOfRange, {}, 400},
        {"negative overflow, any sign", "any", form(kNegOverflow), {}, std::nullopt, Kind::OutOfRange, {}, 400},
        {"negative overflow, positive",
         "positive",
         form(kNegOverflow),
         {},
         std::nullopt,
         Kind::ImpossibleSign,
         {},
         400},
        {"subnormal", "any", form(R"({"n": 1e-310})"), {}, std::nullopt, Kind::OutOfRange, {}, -310},
        {"log1p of an overflow", "any", form(kSoftplus), {}, std::nullopt, Kind::Unreliable, {}, 0},
        // The value 2^-52 with an error bound of 4 ulps cannot be told from zero.
        {"rounding noise, any sign",
         "any",
         form(R"({"+": [{"s": "a"}, {"n": -1}]})"),
         {{"a", 1.0000000000000002}},
         0.0,
         Kind{},
         {},
         0},
        {"rounding noise, positive",
         "positive",
         form(R"({"+": [{"s": "a"}, {"n": -1}]})"),
         {{"a", 1.0000000000000002}},
         std::nullopt,
         Kind::NoAdmissibleValue,
         {0},
         0},
        // An evaluation error of the form skips the whole variant.
        {"form fails",
         "any",
         with_alt(R"({"s": "zz"})", R"({"n": 5})", R"([{"n": 7}])"),
         {},
         std::nullopt,
         Kind::NoRealValue,
         {},
         0},
        // A form that is not finite gives way to a finite alt before a variant.
        {"alt wins", "any", with_alt(kInverseA, R"({"n": 5})", R"([{"n": 7}])"), {{"a", 0}}, 5.0, Kind{}, {}, 0},
        {"variant when alt is not finite",
         "any",
         with_alt(kInverseA, kInverseA, R"([{"s": "zz"}, {"n": 7}])"),
         {{"a", 0}},
         7.0,
         Kind{},
         {},
         0},
        // Flags decide only when nothing is accepted, in a fixed order.
        {"accepted beats flags",
         "positive",
         form(kOverflow) + ", " + form(kSoftplus) + ", " + form(R"({"n": 5})"),
         {},
         5.0,
         Kind{},
         {},
         0},
        {"out of range first",
         "positive",
         form(R"({"n": -1})") + ", " + form(kSoftplus) + ", " + form(kNegOverflow) + ", " + form(kOverflow),
         {},
         std::nullopt,
         Kind::OutOfRange,
         {},
         400},
        {"impossible sign second",
         "positive",
         form(R"({"n": -1})") + ", " + form(kSoftplus) + ", " + form(kNegOverflow),
         {},
         std::nullopt,
         Kind::ImpossibleSign,
         {},
         400},
        {"unreliable third",
         "positive",
         form(R"({"n": -1})") + ", " + form(kSoftplus),
         {},
         std::nullopt,
         Kind::Unreliable,
         {},
         0},
        {"a later flag overwrites",
         "any",
         form(kOverflow) + ", " + form(R"({"^": [{"n": 10}, {"n": 500}]})"),
         {},
         std::nullopt,
         Kind::OutOfRange,
         {},
         500},
    };
    for (const auto& c : cases) {
        RelationSpec r = relation(c.sign, c.forms);
        auto got = kz::solve_relation(r, "x", c.values);
        if (c.value) {
            // The streamed text is evaluated only if the assertion fails, so error() is not called
            // on a result that holds a value. The opposite check below uses value() the same way.
            ASSERT_TRUE(got.ok()) << c.what << ": failure " << static_cast<int>(got.error().kind);
            // The comparison is exact on purpose. Of the near duplicates 5 and 5.000001 the first
            // must survive unchanged, 3 + 1e-12i must drop to plain 3, and 2^-52 must become
            // exactly 0.
            EXPECT_EQ(got.value().value, *c.value) << c.what;
            // The accepted values in the table are all zero or positive, so a sign bit here would
            // mean a negative zero, which the equality above cannot detect.
            EXPECT_FALSE(std::signbit(got.value().value)) << c.what;
            continue;
        }
        ASSERT_FALSE(got.ok()) << c.what << ": " << got.value().value;
        const RelationFailure& f = got.error();
        EXPECT_EQ(f.kind, c.kind) << c.what;
        EXPECT_EQ(f.values, c.values_out) << c.what;
        // The magnitude may come from a logarithm, so it is allowed a small rounding error, unlike
        // the candidate values.
        EXPECT_NEAR(f.magnitude, c.magnitude, 1e-9) << c.what;
        // A failure names the target except when an input breaks its sign rule; then it names that
        // input. In the table's case both a = -2 and b = 0 are at fault and a is reported.
        EXPECT_EQ(f.name, c.kind == Kind::InputSignViolation ? "a" : "x") << c.what;
    }
    // The offender's own value, and its sign for an overflow.
    auto offender = kz::solve_relation(relation("any", form(R"({"n": 1})")), "x", {{"a", 1}, {"b", 0}});
    // With a = 1 the first input is fine, so the check must go on to b, where zero is not
    // positive.
    ASSERT_FALSE(offender.ok());
    EXPECT_EQ(offender.error().name, "b");
    EXPECT_EQ(offender.error().value, 0.0);
    auto negative = kz::solve_relation(relation("positive", form(kNegOverflow)), "x", {});
    ASSERT_FALSE(negative.ok());
    // The magnitude holds just the size, so the direction of an overflow has to travel in its own
    // field; the sentence about "-1e434" depends on it.
    EXPECT_EQ(negative.error().sign, -1.0);
    // An empty list of forms, and a missing target, give no real value.
    RelationSpec empty = relation("any", form(R"({"n": 1})"));
    // The entry for x stays but its list is empty, while "nothing" below has no entry at all. The
    // two are different lookups and must end the same way.
    empty.forms["x"].clear();
    EXPECT_EQ(kz::solve_relation(empty, "x", {}).error().kind, Kind::NoRealValue);
    EXPECT_EQ(kz::solve_relation(empty, "nothing", {}).error().kind, Kind::NoRealValue);
}

TEST(SolveRelation, NegativeZeroIsZero) {
    auto got = kz::solve_relation(relation("any", form(R"({"n": -0.0})") + ", " + form(R"({"n": 3})")), "x", {});
    ASSERT_FALSE(got.ok());
    ASSERT_EQ(got.error().values.size(), 2u);
    // Zero compares equal whatever its sign, so std::signbit is the way to see that -0.0 was
    // normalised. The second form, 3, makes the result ambiguous, and so puts the zero in the list
    // where it can be inspected.
    EXPECT_FALSE(std::signbit(got.error().values[0]));
}

// Covers how a value gets its error bound, and how the residual terms refine a candidate or reject
// it.
TEST(SolveRelation, BoundsAndPolishing) {
    // The most accurate arrangement gives the bound: a - b cancels, c does not.
    RelationSpec r = relation("any", R"({"form": {"+": [{"s": "a"}, {"*": [{"n": -1}, {"s": "b"}]}]},
      "variants": [{"s": "c"}], "terms": [], "bounded_terms": []})");
    // Both arrangements give exactly 1, but subtracting two numbers near 1e8 carries an
    // uncertainty of around 1e-8, while c is known to about 2e-16. A bound below 1e-15 is possible
    // only if it comes from c.
    auto best = kz::solve_relation(r, "x", {{"a", 1e8 + 1}, {"b", 1e8}, {"c", 1}});
    ASSERT_TRUE(best.ok());
    EXPECT_EQ(best.value().value, 1.0);
    EXPECT_LT(best.value().bound, 1e-15);

    // Newton steps on the residual x - 3 take an inexact form to the root.
    const std::string off = form(R"({"n": 3.0000000015})");
    // The starting value is off by 1.5e-9, a relative residual of about 1.5e-9/6 = 2.5e-10. That
    // is close enough to be admitted, and the refinement then has to reach 3 exactly.
    auto polished = kz::solve_relation(relation("any", off, R"([{"s": "x"}, {"n": -3}])"), "x", {});
    ASSERT_TRUE(polished.ok());
    EXPECT_EQ(polished.value().value, 3.0);
    EXPECT_LT(polished.value().bound, 1e-14);

    // A residual term that cannot be evaluated at the root makes polishing
    // give up: the value returns to the form's, with the form's own bound.
    auto restored =
        kz::solve_relation(relation("any", off,
                                    R"([{"s": "x"}, {"n": -3}, {"*": [{"n": 1e-30}, {"f": "log", "a": [{"+": [
                     {"^": [{"+": [{"s": "x"}, {"n": -3}]}, {"n": 2}]}, {"n": -1e-24}]}]}]}])"),
                           "x", {});
    ASSERT_TRUE(restored.ok());
    // At the form's value the logarithm's argument is about 2.25e-18 - 1e-24, which is positive;
    // at x = 3 it is -1e-24, and the logarithm has no real value. The factor 1e-30 keeps the term
    // from moving the root, so it matters solely by failing there. A half-refined value must not
    // be returned.
    EXPECT_EQ(restored.value().value, 3.0000000015);
    // The expected bound is one relative rounding unit, 2^-52, times the value, the bound of a
    // plain constant.
    EXPECT_NEAR(restored.value().bound, 3.0000000015 * 2.220446049250313e-16, 1e-30);

    // A candidate that does not satisfy the relation is not admitted.
    auto wrong = kz::solve_relation(relation("any", form(R"({"n": 4})"), R"([{"s": "x"}, {"n": -3}])"), "x", {});
    // For x = 4 the residual is |4 - 3|/(4 + 3), about 0.14, far too large to be rounding, so the
    // candidate is dropped and none is left.
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().kind, Kind::NoRealValue);

    // The caller's values are only read.
    kz::SymbolValues values{{"a", 1e8 + 1}, {"b", 1e8}, {"c", 1}};
    (void)kz::solve_relation(r, "x", values);
    // Evaluating the residual needs a value for x, but the target must not remain in the caller's
    // map as a fourth entry.
    EXPECT_EQ(values.size(), 3u);
}

TEST(RelationResidual, ScaleAndTest) {
    // Loads a relation that has nothing but residual terms and evaluates them, so scale and
    // failure can be tested without solving. The order, symbols and forms can stay empty because
    // the residual does not need them.
    auto residual = [](const std::string& terms, const std::string& bounded, kz::SymbolValues values) {
        auto pack = kz::load_pack(
            R"({"kinds": {}, "relations": [{"key": "r", "order": [], "symbols": {}, "forms": {}, "residual_terms": )" +
            terms + R"(, "residual_bounded": )" + bounded + "}]}");
        EXPECT_TRUE(pack.ok());
        return kz::relation_residual(pack.value().relations.at(0), values);
    };
    // With no terms both sum and scale are zero; the result has to be a plain zero and not the NaN
    // of 0/0.
    EXPECT_EQ(residual("[]", "[]", {}), (std::pair{0.0, 0.0}));
    auto plain = residual(R"([{"s": "x"}, {"n": -3}])", "[]", {{"x", 3.3}});
    ASSERT_TRUE(plain);
    // The sum of the terms is divided by the sum of their absolute values: |3.3 - 3| = 0.3 over
    // 3.3 + 3 = 6.3, about 0.048.
    EXPECT_NEAR(plain->first, 0.3 / 6.3, 1e-15);
    // The bounded terms give a scale when they are larger.
    auto scaled = residual(R"([{"s": "x"}, {"n": -3}])", R"([{"n": 100}, {"n": -20}])", {{"x", 3.3}});
    ASSERT_TRUE(scaled);
    // The bounded terms add up in absolute value to 100 + 20 = 120, more than 6.3, so they set the
    // scale and the ratio falls to 0.0025.
    EXPECT_NEAR(scaled->first, 0.3 / 120, 1e-15);
    // A term that cannot be evaluated yields no result at all, whether a symbol is missing, the
    // fault lies in a bounded term, or the term is not finite as with 1/x at x = 0. Callers must
    // tell this apart from a residual of zero.
    EXPECT_FALSE(residual(R"([{"s": "x"}])", "[]", {}));
    EXPECT_FALSE(residual(R"([{"n": 1}])", R"([{"s": "x"}])", {}));
    EXPECT_FALSE(residual(R"([{"^": [{"s": "x"}, {"n": -1}]}])", "[]", {{"x", 0}}));
    // Terms whose sum overflows give a NaN residual, which fails the test.
    auto huge = residual(R"([{"*": [{"n": 1e308}, {"s": "x"}]}, {"*": [{"n": 1e308}, {"s": "x"}]},
      {"*": [{"n": -1e308}, {"s": "x"}]}, {"*": [{"n": -1e308}, {"s": "x"}]}])",
                         "[]", {{"x", 1}});
    // The four terms cancel mathematically, but 1e308 + 1e308 already exceeds the double range.
    // Each term is finite by itself, so a result exists and only its number is NaN.
    ASSERT_TRUE(huge);
    EXPECT_TRUE(std::isnan(huge->first));
    // Comparisons with NaN are false, so the test has to be one that a residual must satisfy;
    // asking whether it is too large would let NaN through.
    EXPECT_FALSE(kz::residual_test_passes(*huge));

    // The cases sit on either side of two limits. The first number passes up to 1e-9 by itself,
    // and beyond that while it is at most four times the second: 1e-6 passes with 2.5e-7 and fails
    // with 2.4e-7.
    struct Case {
        double a, b;
        bool passes;
    } tests[] = {{1e-9, 0, true},       {1.1e-9, 0, false}, {1e-6, 2.5e-7, true},
                 {1e-6, 2.4e-7, false}, {kNaN, 1, false},   {kNaN, kNaN, false}};
    for (const auto& t : tests) EXPECT_EQ(kz::residual_test_passes({t.a, t.b}), t.passes) << t.a << " " << t.b;
}

// Calls check_result directly with hand-made failures, which reaches values that a solve would
// hardly produce and shows the sentences without the relation's name in front.
TEST(CheckResult, SentencesWithoutGivenTexts) {
    const Model& m = fixture();
    // The indexes follow the order of the list in fixture_pack; inserting a relation before growth
    // would pair these failures with the wrong symbols.
    const RelationSpec& growth = m.relations.at(4);
    const RelationSpec& kinetic = m.relations.at(0);
    // Fills in kind and name and leaves the other fields at their defaults; each case then sets
    // the one field its sentence uses.
    auto failure = [](Kind kind, const char* name) {
        RelationFailure f;
        f.kind = kind;
        f.name = name;
        return f;
    };
    RelationFailure sign = failure(Kind::InputSignViolation, "m");
    sign.value = -2.5;
    // The last argument carries no texts, so the input is printed from its value and the unit of
    // its kind, "-2.5 kg", where a run would repeat what the caller wrote.
    EXPECT_EQ(kz::check_result(kinetic.symbols, m, sign, {}),
              "mass (m) must be greater than zero, but it was given as -2.5 kg. Check this input.");
    RelationFailure tiny = failure(Kind::OutOfRange, "N");
    // The exponent is rounded down, not towards zero: 10^-319.6 is about 2.5e-320, so the power of
    // ten to show is -320 and not -319.
    tiny.magnitude = -319.6;
    EXPECT_EQ(kz::check_result(growth.symbols, m, tiny, {}),
              "with these inputs, population (N) comes out at about 1e-320, smaller than the smallest number this "
              "program can represent (about 1e-308): it is effectively zero.");
    RelationFailure big = failure(Kind::OutOfRange, "E");
    // An exponent of 4e20 does not fit in a 64-bit integer, so formatting it must not go through
    // one; the digits are expected in full. E also shows its unit J, while the counts of N have
    // the unit "1" and show none.
    big.magnitude = 4e20;
    EXPECT_EQ(kz::check_result(kinetic.symbols, m, big, {}),
              "with these inputs, energy (E) comes out at about 1e400000000000000000000 J, larger than the largest "
              "number this program can represent (about 1e308).");
    RelationFailure three = failure(Kind::Ambiguous, "N");
    // The three values fix the number format, four significant digits, so 1.23456 becomes 1.235
    // and 2e-7 becomes 2e-07. They also show that the count in the sentence follows the list and
    // that its order is kept.
    three.values = {1.23456, 2e-7, 3};
    EXPECT_EQ(kz::check_result(growth.symbols, m, three, {}),
              "these inputs allow 3 values of population (N): 1.235, 2e-07, 3. The formula alone cannot choose "
              "between "
              "them; use a capability or a condition that tells them apart.");
}

}  // namespace

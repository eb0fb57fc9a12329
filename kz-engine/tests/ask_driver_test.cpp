// The question reader's answers on small packs: the "answer" object, the
// answer records, the documented-question path, the close-call rules, the
// debug trace, and the quantity reader's formula readings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "kz/ask.h"
#include "reader.h"

namespace {

using kz::Answer;
using kz::InputValue;
using kz::Model;
using kz::Reading;
using kz::json::Value;

// A pack that fails to load marks the test as failed with the loader's error and yields an empty
// Model, so the calling test runs on. The check is EXPECT rather than ASSERT because gtest's
// ASSERT macros return without a value and cannot stand in a function that returns a Model.
Model load(const std::string& text) {
    auto r = kz::load_pack(text);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? std::move(r).value() : Model();
}

// Renders one member for comparison. A missing key gives "<absent>", a string its bare characters
// without quotes, and anything else its JSON text. A JSON null therefore reads "null", and the
// list ["C"] keeps its brackets and quotes.
std::string text(const Value& record, std::string_view key) {
    const Value* v = record.find(key);
    if (!v) return "<absent>";
    return v->is_string() ? v->as_string() : kz::json::write(*v);
}

// Joins the member names with single spaces in the order members() yields them, so comparing the
// result checks the order of a record's keys as well as which keys are present.
std::string keys(const Value& record) {
    std::string out;
    for (const auto& [k, v] : record.members()) out += (out.empty() ? "" : " ") + k;
    return out;
}

// ---- Procedure fixtures ----

// Three procedures that answer through a native function: "loop_gain"
// refuses k = 0, the others always solve.
const char* kProcedurePack = R"({"model": "fixture", "version": "1", "relations": [],
  "kinds": {"number": {"unit": "1", "dim": []}, "time": {"unit": "s", "dim": ["0", "0", "1"]}},
  "procedures": [
    {"key": "loop_gain", "name": "Loop gain", "native": true, "primary": "y",
     "inputs": [{"symbol": "k", "kind": "number", "type": "number", "meaning": "gain"}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "output value"}]},
    {"key": "plant_gain", "name": "Plant gain", "native": true,
     "inputs": [{"symbol": "k", "kind": "number", "type": "number", "meaning": "gain"}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "output value"}]},
    {"key": "rc_filter", "name": "RC filter", "native": true,
     "inputs": [{"symbol": "R", "kind": "number", "type": "number", "meaning": "resistance"},
                {"symbol": "C", "kind": "number", "type": "number", "meaning": "capacitance"}],
     "outputs": [{"symbol": "tau", "kind": "time", "meaning": "time constant"}]}
  ],
  "forms": [
    {"q": "loop gain: k = 1", "outcome": "SOLVED", "key": "loop_gain", "inputs": {"k": 1.0},
     "checks": [{"q": "loop gain: k = 2", "inputs": {"k": 2.0}}]},
    {"q": "loop gain: k = 0", "outcome": "INVALID_INPUT"},
    {"q": "gain of plant: k = 2", "outcome": "SOLVED", "key": "loop_gain", "inputs": {"k": 2.0},
     "checks": [{"q": "gain of plant: k = 3", "inputs": {"k": 3.0}}]},
    {"q": "gain of plant: k = 5", "outcome": "SOLVED", "key": "plant_gain", "inputs": {"k": 5.0},
     "checks": [{"q": "gain of plant: k = 6", "inputs": {"k": 6.0}}]},
    {"q": "RC filter of the circuit", "outcome": "NEEDS_INPUT"}
  ]})";

Model procedure_model() {
    Model m = load(kProcedurePack);
    m.native_solve = [](std::string_view key, const kz::CoercedInputs& in) {
        // k stays 1 when the input is absent or holds something other than a number. "rc_filter",
        // which has no k, passes through the same code, and only a k actually given as 0 can lead
        // to the refusal below.
        double k = 1.0;
        if (auto it = in.find("k"); it != in.end())
            if (auto* n = std::get_if<kz::CoercedValue::Number>(&it->second.value)) k = n->v;
        // The key is part of the condition: "plant_gain" with k = 0 would still solve. The reason
        // given here comes back in the record's message behind the capability's name, as "Loop
        // gain: k must not be zero."
        if (key == "loop_gain" && k == 0.0) return kz::ProcedureOutcome::refused("k must not be zero");
        // The output has to carry the symbol that the pack declares for the procedure: "tau" for
        // the filter, "y" for the two gains.
        const std::string out = key == "rc_filter" ? "tau" : "y";
        return kz::ProcedureOutcome::solved({{out, Value::number_unchecked("2.5")}}, 0.0);
    };
    return m;
}

// Builds a ranked reading by hand, without going through the question reader. With the defaults
// nothing is missing, unread or doubted, which is what the tests below treat as a clean reading.
// Placed values and doubts are not parameters, so a case that needs them sets them on the returned
// object.
Reading reading(std::string key, float score, std::vector<std::string> needs = {},
                std::optional<std::string> target = std::nullopt, std::size_t unread = 0) {
    Reading r;
    r.key = std::move(key);
    r.score = score;
    r.needs = std::move(needs);
    r.target = std::move(target);
    r.unread = unread;
    return r;
}

// ---- The answer object ----

TEST(AnswerObject, WritesEveryKeyInOrder) {
    // Only the outcome and message are set. The expected text shows that fields without a value
    // are still written, as null, an empty list or an empty string, so a reader of the JSON can
    // count on every key being there.
    Answer bare;
    bare.outcome = "INVALID_INPUT";
    bare.message = "no";
    EXPECT_EQ(kz::json::write(kz::answer_json(bare)),
              R"({"outcome":"INVALID_INPUT","message":"no","value":null,"unit":null,"solved_for":null,"si":[],)"
              R"("values":[],"target":null,"phrase":"","assumptions":[],"name":"","equation":""})");

    Answer full;
    full.outcome = "SOLVED";
    full.value = 0.5;
    full.unit = "s";
    full.solved_for = "t";
    // JSON has no literal for infinity, so the second pair is expected as the string "inf", while
    // the finite 0.5 stays a number.
    full.si = {{"t", 0.5}, {"x", std::numeric_limits<double>::infinity()}};
    // The unchecked number is written with the digits it was given: "0.10" comes out as 0.10 and
    // keeps its trailing zero, which a round trip through a double would lose.
    full.values = {{"K", Value::integer(2), "1"}, {"L", Value::number_unchecked("0.10"), "m"}};
    full.target = "t";
    full.phrase = "time";
    full.assumptions = {"linear"};
    full.name = "N";
    full.equation = "t = x";
    EXPECT_EQ(kz::json::write(kz::answer_json(full)),
              R"({"outcome":"SOLVED","message":"","value":0.5,"unit":"s","solved_for":"t",)"
              R"("si":[["t",0.5],["x","inf"]],"values":[["K",2,"1"],["L",0.10,"m"]],"target":"t","phrase":"time",)"
              R"("assumptions":["linear"],"name":"N","equation":"t = x"})");

    // The two non-finite cases differ. NaN is written as null, the same as a value that was never
    // set, while infinity keeps its meaning as "inf". The text helper strips the quotes, so the
    // expected inf below is a JSON string.
    Answer nan;
    nan.value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(text(kz::answer_json(nan), "value"), "null");
    Answer infinite;
    infinite.value = std::numeric_limits<double>::infinity();
    EXPECT_EQ(text(kz::answer_json(infinite), "value"), "inf");
}

// ---- Answer records ----

TEST(AnswerRecords, IncompleteReadingsSayWhatIsMissing) {
    const Model m = procedure_model();
    struct Case {
        Reading r;
        const char* needs;
        const char* notes;
    } cases[] = {
        {reading("rc_filter", 1, {"R", "C"}), R"(["R","C"])", "it needs: R, C"},
        {[] {
             // This reading has no needs at all, yet it must still end as NEEDS_INPUT: values left
             // unread or a doubt are enough to hold back the run. The lambda is there because
             // doubts can only be set after the reading is built. Both notes share one pair of
             // brackets in the message, separated by a semicolon.
             Reading r = reading("rc_filter", 1);
             r.unread = 2;
             r.doubts = {"a doubt"};
             return r;
         }(),
         "[]", "2 stated value(s) could not be placed; a doubt"},
    };
    for (const Case& c : cases) {
        const Value record = kz::answer_record(m, c.r, "reader", Value::array());
        // The empty alternatives array passed in leaves no "alternatives" key behind, and there is
        // no "answer" key because an incomplete reading is not run. The "needs" key is present
        // even when its list is empty, as in the second case.
        EXPECT_EQ(keys(record), "capability name kind inputs target request reading outcome needs message");
        EXPECT_EQ(text(record, "outcome"), "NEEDS_INPUT");
        EXPECT_EQ(text(record, "needs"), c.needs);
        EXPECT_EQ(text(record, "message"), std::string("This looks like RC filter, but the question could not be read "
                                                       "completely (") +
                                               c.notes + "). Check the inputs and solve it from the form.");
    }
}

TEST(AnswerRecords, CompleteReadingsRunTheirCapability) {
    const Model m = procedure_model();
    // No needs, no unread values and no doubts, so the record is expected to carry the result of a
    // run. The value placed next is 4, which the fixture's solver accepts; the same reading is
    // used again further down with k = 0 to reach the refusal.
    Reading r = reading("loop_gain", 1, {}, "y");
    r.placed = {{"k", InputValue::number(4.0)}};
    const Value record = kz::answer_record(m, r, "form", Value::array());
    EXPECT_EQ(keys(record), "capability name kind inputs target request reading outcome message answer");
    EXPECT_EQ(text(record, "name"), "Loop gain");
    EXPECT_EQ(text(record, "kind"), "procedure");
    EXPECT_EQ(text(record, "inputs"), R"({"k":4.0})");
    EXPECT_EQ(text(record, "target"), "y");
    // A procedure's request never names a target.
    EXPECT_EQ(text(record, "request"), R"({"key":"loop_gain","inputs":{"k":4.0},"target":null})");
    EXPECT_EQ(text(record, "reading"), "form");
    EXPECT_EQ(text(record, "outcome"), "SOLVED");
    EXPECT_EQ(text(record, "message"), "Loop gain.");
    EXPECT_EQ(text(*record.find("answer"), "outcome"), "SOLVED");

    // A refusal keeps the run's message; alternatives stand after "reading".
    r.placed = {{"k", InputValue::number(0.0)}};
    // The reading is still complete, so the capability runs and the record keeps its "answer" key
    // although the outcome is a refusal. In the alternatives, a key that the model does not have
    // is kept with an empty name rather than dropped.
    const Value refused = kz::answer_record(m, r, "reader", kz::alternatives_json(m, {"plant_gain", "no_such_key"}));
    EXPECT_EQ(keys(refused), "capability name kind inputs target request reading alternatives outcome message answer");
    EXPECT_EQ(text(refused, "alternatives"),
              R"([{"capability":"plant_gain","name":"Plant gain"},{"capability":"no_such_key","name":""}])");
    // The solver's refusal surfaces as INVALID_INPUT, which sets it apart from NEEDS_INPUT, where
    // no run takes place.
    EXPECT_EQ(text(refused, "outcome"), "INVALID_INPUT");
    EXPECT_EQ(text(refused, "message"), "Loop gain: k must not be zero.");

    // A key that names no capability.
    const Value unknown = kz::answer_record(m, reading("no_such_key", 1), "reader", Value::array());
    EXPECT_EQ(text(unknown, "name"), "");
    EXPECT_EQ(text(unknown, "kind"), "");
    // Only the fact that an unknown key must not count as solved is fixed here; the exact outcome
    // is left open.
    EXPECT_NE(text(unknown, "outcome"), "SOLVED");

    // A refusal made before any capability is chosen has the same leading shape each time: a null
    // capability, empty inputs and a null target, with the outcome first and the message last.
    EXPECT_EQ(kz::json::write(kz::refusal_record("OUT_OF_SCOPE", "m")),
              R"({"outcome":"OUT_OF_SCOPE","capability":null,"inputs":{},"target":null,"message":"m"})");
}

// ---- Documented questions ----

TEST(AskForms, DocumentedQuestionsDecideTheAnswer) {
    // The pack's forms are matched by their wording with the numbers treated as slots. "loop gain:
    // k = 4" appears in no form, but it fits the "loop gain: k = 1" form with another value. "gain
    // of plant" is documented for two capabilities, so k = 2 and k = 5 are settled by the exact
    // form, and k = 7 by neither.
    const Model m = procedure_model();
    const char* kFormMessage =
        "This documented question is not answered by the package: see the capability's guide for what it computes.";
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* message;
    } cases[] = {
        // A value at the slot of one solved form.
        {"loop gain: k = 4", "SOLVED", "loop_gain", "Loop gain."},
        // Solved and refused forms alike: the run refuses as documented.
        {"loop gain: k = 0", "INVALID_INPUT", "loop_gain", "Loop gain: k must not be zero."},
        // Forms of two capabilities: the one written word for word decides.
        {"gain of plant: k = 2", "SOLVED", "loop_gain", "Loop gain."},
        {"Please compute the gain of plant: k = 5?", "SOLVED", "plant_gain", "Plant gain."},
        // Neither written word for word.
        {"gain of plant: k = 7", "AMBIGUOUS", "null",
         "This question matches documented questions of different capabilities, or reads its values differently: "
         "choose one."},
        {"RC filter of the circuit?", "NEEDS_INPUT", "null", kFormMessage},
    };
    for (const Case& c : cases) {
        const Value r = kz::ask(m, c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question;
        EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
        EXPECT_EQ(text(r, "message"), c.message) << c.question;
        // Once a documented question matches, the record says "form" whatever the outcome,
        // including the refused, ambiguous and unanswered cases, so the free reader has not taken
        // over.
        EXPECT_EQ(text(r, "reading"), "form") << c.question;
    }
    // An ambiguous match adds two keys behind the plain refusal layout: "alternatives", which
    // offers each capability to choose from, and "reading". The capability itself stays null,
    // since picking one would hide the ambiguity.
    const Value ambiguous = kz::ask(m, "gain of plant: k = 7");
    EXPECT_EQ(keys(ambiguous), "outcome capability inputs target message alternatives reading");
    EXPECT_EQ(text(ambiguous, "alternatives"),
              R"([{"capability":"loop_gain","name":"Loop gain"},{"capability":"plant_gain","name":"Plant gain"}])");
}

// ---- Close calls ----

TEST(CloseCalls, ChooseBetweenRankedReadings) {
    // The scores sit on both sides of two limits. 10 / 8.5 is about 1.18, inside the factor 1.2,
    // so it is a tie; 10 / 8 is 1.25, outside it, and is a tie only when both readings target the
    // same quantity. An unclean reading blocks a clean one at 15 / 10 = 1.5 but not at 14.9 / 10 =
    // 1.49.
    const Model m = procedure_model();
    const auto index = kz::capability_index(m);
    struct Case {
        const char* label;
        std::vector<Reading> ranked;
        const char* outcome;
        const char* capability;
        const char* alternatives;
        const char* message;
    } cases[] = {
        {"10 and 8.5: within 1.2 times",
         {reading("loop_gain", 10, {}, "y"), reading("rc_filter", 8.5f, {}, "tau")},
         "AMBIGUOUS",
         "loop_gain",
         R"([{"capability":"rc_filter","name":"RC filter"}])",
         "This question can be read by several capabilities (loop_gain, rc_filter): choose one."},
        {"10 and 8 for different quantities",
         {reading("loop_gain", 10, {}, "y"), reading("rc_filter", 8, {}, "tau")},
         "SOLVED",
         "loop_gain",
         "<absent>",
         "Loop gain."},
        {"10 and 8 for the same quantity",
         {reading("loop_gain", 10, {}, "y"), reading("plant_gain", 8, {}, "y")},
         "AMBIGUOUS",
         "loop_gain",
         R"([{"capability":"plant_gain","name":"Plant gain"}])",
         "This question can be read by several capabilities (loop_gain, plant_gain): choose one."},
        {"an unclean reading 1.5 times stronger",
         {reading("rc_filter", 15, {"R"}), reading("loop_gain", 10, {}, "y")},
         "AMBIGUOUS",
         "rc_filter",
         R"([{"capability":"loop_gain","name":"Loop gain"}])",
         "This could be RC filter or Loop gain: choose one."},
        {"an unclean reading less than 1.5 times stronger",
         {reading("rc_filter", 14.9f, {"R"}), reading("loop_gain", 10, {}, "y")},
         "SOLVED",
         "loop_gain",
         "<absent>",
         "Loop gain."},
        {"an equivalent unclean reading",
         {reading("plant_gain", 11, {"k"}, "y"), reading("loop_gain", 10, {}, "y")},
         "AMBIGUOUS",
         "plant_gain",
         R"([{"capability":"loop_gain","name":"Loop gain"}])",
         "This could be Plant gain or Loop gain: choose one."},
        // It left a value unplaced and lacks the k the reference read: the
        // value was written for the reference.
        {"an equivalent unclean reading that read less",
         {reading("plant_gain", 11, {"k"}, "y", 1), reading("loop_gain", 10, {}, "y")},
         "SOLVED",
         "loop_gain",
         "<absent>",
         "Loop gain."},
        {"no clean reading",
         {reading("rc_filter", 3, {"R"}), reading("rc_filter", 2, {"C"}), reading("loop_gain", 1, {"k"})},
         "NEEDS_INPUT",
         "rc_filter",
         R"([{"capability":"loop_gain","name":"Loop gain"}])",
         "This looks like RC filter, but the question could not be read completely (it needs: R). Check the inputs "
         "and solve it from the form."},
    };
    // The cases are taken by non-const reference because the loop below completes their readings
    // in place before they are ranked.
    for (Case& c : cases) {
        // A clean "loop_gain" reading gets k = 2 here, since the helper cannot place values; 2
        // rather than 0 keeps the fixture's refusal out of these cases. A "loop_gain" reading that
        // still needs k is left alone, so that the case without a clean reading stays without one.
        for (Reading& r : c.ranked)
            if (r.key == "loop_gain" && r.needs.empty()) r.placed = {{"k", InputValue::number(2.0)}};
        const Value record = kz::choose_reading(m, *index, c.ranked);
        EXPECT_EQ(text(record, "outcome"), c.outcome) << c.label;
        EXPECT_EQ(text(record, "capability"), c.capability) << c.label;
        // In that last case "rc_filter" is ranked twice, yet the alternatives list only
        // "loop_gain": a second reading of the chosen capability is no alternative to it. Where a
        // reading wins outright, the key is missing altogether.
        EXPECT_EQ(text(record, "alternatives"), c.alternatives) << c.label;
        EXPECT_EQ(text(record, "message"), c.message) << c.label;
        // An ambiguous record still names the strongest capability, so the missing "answer" is
        // what shows that nothing was run on its behalf.
        if (std::string(c.outcome) == "AMBIGUOUS") {
            EXPECT_EQ(record.find("answer"), nullptr) << c.label;
        }
    }
}

TEST(AskReader, RefusalsAndTheTrace) {
    const Model m = procedure_model();
    // The question consists of filler words only, so there is nothing to match a capability with,
    // and the message points the user to the search instead of to a missing input.
    EXPECT_EQ(text(kz::ask(m, "the of and"), "message"),
              "No capability of this model matches these words. Search the capabilities or use one of the "
              "documented examples.");

    // One line per reading when KZ_ASK_DEBUG is exactly 1.
    const char* question = "What is the time constant of the RC filter with R = 2?";
    // The variable is changed between two calls in one process, so the setting has to be read on
    // each question and not remembered from the first. The last argument 1 makes setenv replace a
    // value that is already there.
    setenv("KZ_ASK_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    const Value r = kz::ask(m, question);
    const std::string trace = testing::internal::GetCapturedStderr();
    setenv("KZ_ASK_DEBUG", "true", 1);
    testing::internal::CaptureStderr();
    kz::ask(m, question);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The variable belongs to the whole process. It is removed before the first ASSERT below,
    // because a failing ASSERT leaves the test at once and would otherwise leave tracing settings
    // behind for later tests.
    unsetenv("KZ_ASK_DEBUG");

    EXPECT_EQ(text(r, "outcome"), "NEEDS_INPUT");
    EXPECT_EQ(text(r, "needs"), R"(["C"])");
    ASSERT_FALSE(trace.empty());
    const std::string first = trace.substr(0, trace.find('\n'));
    // The 47 characters are the key padded with spaces to 41, followed by "score ". Cutting there
    // keeps the score itself out of the comparison, so a change in ranking weights does not break
    // the test while a shifted column does.
    EXPECT_EQ(first.substr(0, 47), "rc_filter                                score ");
    // The search text ends at the opening bracket of the doubts, so their wording is left open.
    // The needs agree with the record above: R = 2 is read and C is missing.
    EXPECT_NE(first.find(R"( complete false needs ["C"] unread 0 doubt [)"), std::string::npos) << first;
    EXPECT_TRUE(first.ends_with(R"(target Some("tau"))")) << first;
    // The trace is capped at eight lines, however many readings were ranked.
    EXPECT_LE(std::count(trace.begin(), trace.end(), '\n'), 8);
}

// A combination of quantities asked, or a value the question scales, is
// answered by no result: the reading stops short of solving. The pack's
// method says "doubling" and "squaring", the verb forms that "double",
// "doubled" and "square" would be corrected to if they were no factor, no
// scaled value and no combining noun.
TEST(AskReader, ACombinationOfQuantitiesOrAScaledValueIsNotSolved) {
    Model m = load(R"({"model": "fixture", "version": "1", "relations": [],
      "kinds": {"number": {"unit": "1", "dim": []}, "time": {"unit": "s", "dim": ["0", "0", "1"]}},
      "procedures": [
        {"key": "rc_filter", "name": "RC filter", "native": true, "method": "step doubling and squaring",
         "inputs": [{"symbol": "R", "kind": "number", "type": "number", "meaning": "resistance"},
                    {"symbol": "C", "kind": "number", "type": "number", "meaning": "capacitance"}],
         "outputs": [{"symbol": "tau", "kind": "time", "meaning": "time constant"},
                     {"symbol": "fc", "kind": "number", "meaning": "corner frequency"}]}]})");
    // This solver accepts any input and returns both outputs, so it can never be the cause of an
    // unsolved case. A NEEDS_INPUT below must come from the way the question was read.
    m.native_solve = [](std::string_view, const kz::CoercedInputs&) {
        return kz::ProcedureOutcome::solved(
            {{"tau", Value::number_unchecked("6")}, {"fc", Value::number_unchecked("0.0265")}}, 0.0);
    };
    struct Case {
        const char* question;
        const char* outcome;
    } cases[] = {
        {"What is the time constant of the RC filter with R = 2 and C = 3?", "SOLVED"},
        {"What is twice the time constant of the RC filter with R = 2 and C = 3?", "NEEDS_INPUT"},
        {"What is double the time constant of the RC filter with R = 2 and C = 3?", "NEEDS_INPUT"},
        {"What is the square of the time constant of the RC filter with R = 2 and C = 3?", "NEEDS_INPUT"},
        // A value the question scales asks about another filter.
        {"If R is doubled, what is the time constant of the RC filter with R = 2 and C = 3?", "NEEDS_INPUT"},
        {"RC filter with R = 2 and C = 3: what is the product of the time constant and the corner frequency?",
         "NEEDS_INPUT"},
    };
    // The first question is the control: same filter, same R and C, no factor, and it solves. The
    // others differ from it in wording, not in the stated values, so a failure points to the
    // handling of the factor, the scaled input or the combination.
    for (const auto& c : cases) EXPECT_EQ(text(kz::ask(m, c.question), "outcome"), c.outcome) << c.question;
}

// ---- The quantity reader ----

// Two formula relations with the vocabulary they are read with.
const char* kFormulaPack = R"({"model": "formulas", "version": "1",
  "kinds": {"length": {"unit": "m", "dim": ["0", "1"]}, "time": {"unit": "s", "dim": ["0", "0", "1"]},
            "speed": {"unit": "m/s", "dim": ["0", "1", "-1"]},
            "acceleration": {"unit": "m/s^2", "dim": ["0", "1", "-2"]},
            "flow_rate": {"unit": "m^3/s", "dim": ["0", "3", "-1"]}, "ratio": {"unit": "1", "dim": []}},
  "labels": {"how far": ["length", "plain"], "distance": ["length", "plain"], "height": ["length", "height"],
             "drop height": ["length", "drop"], "fall time": ["time", "plain"], "initial speed": ["speed", "initial"],
             "gain": ["ratio", "plain"], "dead time": ["time", "plain"]},
  "terms": {"unsupported": ["per cent"], "sign": ["slow down at", "decelerat"], "refine": ["period", "lag"],
            "context": [{"phrase": "free fall", "tag": "accelerated"}, {"phrase": "moon", "tag": "non_earth"}],
            "kind_tags": {"flow_rate": "flow", "ratio": "pure"}, "role_default_tags": ["accelerated"],
            "implied": [{"kind": "speed", "phrase": "from rest", "role": "initial", "unit": "m/s", "value": 0}]},
  "relations": [
    {"key": "fall", "name": "Fall distance", "equation": "d = v0*t + g*t**2/2", "lhs": "d",
     "order": ["d", "v0", "t", "g"],
     "symbols": {"d": {"kind": "length", "desc": "distance fallen"},
                 "v0": {"kind": "speed", "role": "initial", "desc": "initial speed"},
                 "t": {"kind": "time", "desc": "time of fall"},
                 "g": {"kind": "acceleration", "role": "gravity", "desc": "gravitational acceleration",
                       "default": {"value": 9.80665, "unit": "m/s^2", "unless": ["non_earth"]}}},
     "forms": {}, "requires": ["accelerated"], "excludes": ["flow"], "residual_terms": [], "residual_bounded": []},
    {"key": "sum", "name": "Two lengths", "equation": "L = a + b", "lhs": "L", "order": ["L", "a", "b"],
     "symbols": {"L": {"kind": "length", "desc": "total length"}, "a": {"kind": "length", "desc": "first piece"},
                 "b": {"kind": "length", "desc": "second piece"}},
     "forms": {}, "residual_terms": [], "residual_bounded": []},
    {"key": "scale", "name": "Scaled gain", "equation": "y = k*x", "lhs": "y", "order": ["y", "k", "x"],
     "symbols": {"y": {"kind": "ratio", "desc": "scaled gain"}, "k": {"kind": "ratio", "desc": "factor"},
                 "x": {"kind": "length", "desc": "span"}},
     "forms": {}, "residual_terms": [], "residual_bounded": []}
  ]})";

// Reads a question with every entry of the index as a candidate of score 1.
kz::QuantityReaderResult read(const Model& m, const std::string& question) {
    // Each entry gets the same score, so neither word matching nor ranking can filter a formula
    // out beforehand. A formula missing from the result was rejected by the quantity reader
    // itself.
    const auto index = kz::capability_index(m);
    std::vector<std::pair<std::size_t, float>> candidates;
    for (std::size_t i = 0; i < index->entries.size(); ++i) candidates.emplace_back(i, 1.0f);
    return kz::read_quantities(*index, m, kz::tokenize_question(question), candidates);
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : "; ") + t;
    return out;
}

// Each reading in one line: key, target, placed values, needs and doubts.
std::string readings(const kz::QuantityReaderResult& result) {
    // Without any reading the result is the empty string, which the cases below use to say that
    // every formula was rejected. A reading without a target shows "?". Values are written as
    // JSON, so a quantity with its unit appears in quotes, as in t="3 s".
    std::string out;
    for (const Reading& r : result.readings) {
        std::string placed;
        for (const auto& [name, v] : r.placed)
            placed += (placed.empty() ? "" : " ") + name + "=" + kz::json::write(kz::input_value_json(v));
        out += (out.empty() ? "" : "\n") + r.key + " -> " + r.target.value_or("?") + " | " + placed + " | " +
               joined(r.needs) + " | " + joined(r.doubts);
    }
    return out;
}

TEST(QuantityReader, ReadsFormulasWithTheirSymbolsAndSituation) {
    // The fall formula shows how a default works. In the first case g is neither placed nor
    // needed, because its default covers it. "moon" sets the tag "non_earth", which the default
    // lists under "unless", so in the second case g moves to the needs.
    const Model m = load(kFormulaPack);
    struct Case {
        const char* question;
        const char* readings;
        const char* notes;
    } cases[] = {
        // The asked label picks the target; the stated time goes to the only
        // time slot; "from rest" implies the initial speed; gravity has a
        // default. The fall is not said to be free, and the sum's three
        // lengths share no word with the asked words.
        {"How far does it fall from rest in 3 s?",
         "fall -> d | v0=\"0.0 m/s\" t=\"3 s\" |  | the situation 'accelerated' is not stated", ""},
        // Free fall sets the situation (and a note about states); on the moon
        // gravity is needed.
        {"How far does a body in free fall on the moon drop in 2 s?",
         "fall -> d | t=\"2 s\" | v0; g | the wording sets which state a stated quantity belongs to",
         "the wording sets which state a stated quantity belongs to"},
        // An asked word that the target does not name.
        {"What is the stone distance in free fall in 2 s?",
         "fall -> d | t=\"2 s\" | v0 | the wording sets which state a stated quantity belongs to; the asked 'stone' "
         "is not part of distance fallen",
         "the wording sets which state a stated quantity belongs to"},
        // Words that repeat the target's description, kind or role raise no
        // doubt.
        {"What is the distance fallen in free fall in 2 s?",
         "fall -> d | t=\"2 s\" | v0 | the wording sets which "
         "state a stated quantity belongs to",
         "the wording sets which state a stated quantity belongs to"},
        // One length more than the formula has slots of that dimension.
        {"What is the distance fallen in free fall in 2 s from 3 m and 4 m?", "",
         "the wording sets which state a stated quantity belongs to"},
        // A stated flow sets the tag that the fall excludes.
        {"How far does it fall in free fall in 2 s with 3 m^3/s?", "",
         "the wording sets which state a stated quantity belongs to"},
        // A bare number goes to a dimensionless slot; it sets no kind tag.
        {"What is the scaled gain for a factor of 3 and a span of 2 m?", "scale -> y | k=\"3\" x=\"2 m\" |  | ", ""},
        // Two labels of the greatest length, of different kinds.
        {"What is the gain distance?", "", "the asked quantity is not named"},
        // No asked words: a statement opener.
        {"Verify that the distance is 3 m.", "", "the asked quantity is not named"},
    };
    for (const Case& c : cases) {
        const kz::QuantityReaderResult r = read(m, c.question);
        // Notes describe the question and doubts describe one reading. The remark about states
        // appears in both, so it also counts against the reading; with no reading left, as in the
        // case with two extra lengths, only the note remains.
        EXPECT_EQ(readings(r), c.readings) << c.question;
        EXPECT_EQ(joined(r.notes), c.notes) << c.question;
    }
}

TEST(QuantityReader, NotesOfWordingListsAndExponents) {
    // A phrase that occurs twice gives one note, but each list gives its own. Notes quote the
    // vocabulary entry and not the question's word, so "decelerating" is reported as 'decelerat'.
    // They follow the order of the vocabulary lists: 'per cent' comes first although the question
    // says it later.
    const Model m = load(kFormulaPack);
    struct Case {
        const char* question;
        const char* notes;
    } cases[] = {
        {"Verify it, slow down at 3 m and slow down at 4 m.",
         "the wording 'slow down at' is not read by this reader; the asked quantity is not named"},
        {"Verify that it is decelerating, per cent wise, with periods and a lag.",
         "the wording 'per cent' is not read by this reader; the wording 'decelerat' is not read by this reader; "
         "the wording 'period' is not read by this reader; the wording 'lag' is not read by this reader; the asked "
         "quantity is not named"},
        // "lagging" is longer than "lag", which is too short to match a
        // beginning.
        {"Verify the lagging one.", "the asked quantity is not named"},
        {"Verify [1, 2] and [3, 4].", "a list of values; a list of values; the asked quantity is not named"},
    };
    for (const Case& c : cases) EXPECT_EQ(joined(read(m, c.question).notes), c.notes) << c.question;

    // The exponent of 10^3 and the tokens of a unit are no stated values: the
    // one length goes to the one free length slot.
    EXPECT_EQ(readings(read(m, "What is the scaled gain for a factor of 10^3 and a span of 2 m/s^2 m?")), "");
    EXPECT_EQ(readings(read(m, "What is the scaled gain for a factor of 10^3 and a span of 2 m?")),
              "scale -> y | k=\"10\" x=\"2 m\" |  | ");
}

// A model with relations: the formula readings come first and a clean one
// keeps only the formulas.
TEST(AskReader, FormulaReadingsPreferredWhenClean) {
    const Model m = load(kFormulaPack);
    const Value r = kz::ask(m, "What is the scaled gain for a factor of 3 and a span of 2 m?");
    EXPECT_EQ(text(r, "capability"), "scale");
    EXPECT_EQ(text(r, "kind"), "formula");
    // Formula inputs are passed on as strings with their units, "2 m", where the procedure records
    // above hold plain numbers. The request also names the target y, because a formula can be
    // solved for different symbols; for a procedure it is null.
    EXPECT_EQ(text(r, "inputs"), R"({"k":"3","x":"2 m"})");
    EXPECT_EQ(text(r, "request"), R"({"key":"scale","inputs":{"k":"3","x":"2 m"},"target":"y"})");
    EXPECT_EQ(text(r, "reading"), "reader");
    // Only the presence of an answer is required, which shows that the formula was run. ASSERT_NE
    // ends the test here if it is missing.
    ASSERT_NE(r.find("answer"), nullptr);

    // "distance" is a label of the pack, but the sentence asks for nothing, so no formula gets a
    // target. The note from the quantity reader is carried into the message in brackets, which
    // tells the user why the question was turned down.
    const Value none = kz::ask(m, "Verify the lagging distance.");
    EXPECT_EQ(text(none, "outcome"), "OUT_OF_SCOPE");
    EXPECT_EQ(text(none, "message"),
              "No capability of this model reads this question (the asked quantity is not named). Search the "
              "capabilities, or use a documented example.");
}

}  // namespace

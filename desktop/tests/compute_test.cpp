// The capability request run: the request written from page inputs, the
// typed values and number texts, the answer JSON, the computed answer's rows,
// method and explanation, and the thread's run cache.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "kestro/compute.h"
#include "kz/figures.h"

namespace {

using kz::json::Value;

// A text that does not parse marks the test as failed but does not stop it: ASSERT needs a
// function returning void, so EXPECT is used and the caller goes on with a default Value.
Value json(const std::string& text) {
    auto parsed = kz::json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? parsed.value() : Value();
}

// The defaults describe a number measured in metres with no unit typed. A si_unit of "1" or ""
// switches the typed unit off in the request, as the request test shows. The meaning is built from
// the symbol, so a row can be traced back to its input: "x" gives "meaning of x".
kestro::PageInput input(const char* symbol, const char* value, const char* unit = "", const char* si_unit = "m",
                        const char* type = "number") {
    kestro::PageInput in;
    in.symbol = symbol;
    in.meaning = std::string("meaning of ") + symbol;
    in.si_unit = si_unit;
    in.type = type;
    in.value = value;
    in.unit = unit;
    return in;
}

// A whole number in plain form gets ".0", while the exponent form gets none ("1e-6") and writes
// its plus sign ("1e+16"). The digits are no more than the double needs: 0.1 stays "0.1", though
// the stored value is slightly off. The sign of a negative zero is kept. The two edges are covered
// on both sides: 0.00001 is plain and 0.000001 is not, 1234567890123456.0 is plain and 1e16 is
// not.
TEST(NumberText, ShortestDigitsPlainFromTenToTheMinusFiveToTheFifteenth) {
    const std::pair<double, const char*> cases[] = {
        {3.0, "3.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.25, "0.25"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {0.0000015, "1.5e-6"},
        {0.000001, "1e-6"},
        {1e15, "1000000000000000.0"},
        {1234567890123456.0, "1234567890123456.0"},
        {1e16, "1e+16"},
        {-1.5e300, "-1.5e+300"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {123.456, "123.456"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(kestro::number_text(x), text) << x;
}

// Digits with an optional sign become a whole number of any length: the plus and leading zeros go,
// and all 23 digits of the long case survive, which a double could not hold. A point or an
// exponent makes the text a double, written again in its shortest form, so "2.50" gives 2.5 and
// "1e3" gives 1000.0.
TEST(TypedInputValue, Table) {
    struct Case {
        const char* text;
        const char* type;
        const char* json;  // the value's compact JSON text
    };
    // What cannot be read as a finite number comes back as the typed text in a JSON string:
    // "1e400" overflows a double, "inf" is only a word and a vector keeps its commas. "true"
    // becomes a JSON boolean under the type boolean but stays a text under number, while "1" is
    // the number 1 even under boolean.
    const Case cases[] = {
        {"+007", "number", "7"},
        {"-0012", "number", "-12"},
        {"000", "number", "0"},
        {"12345678901234567890123", "number", "12345678901234567890123"},
        {"2.50", "number", "2.5"},
        {"1e3", "number", "1000.0"},
        {".5", "number", "0.5"},
        {"-.5", "number", "-0.5"},
        {"1.5e-6", "number", "1.5e-6"},
        {"1e400", "number", R"("1e400")"},
        {"1.2.3", "number", R"("1.2.3")"},
        {"1-2", "number", R"("1-2")"},
        {"abc", "number", R"("abc")"},
        {"inf", "number", R"("inf")"},
        {"1, -0.5", "vector", R"("1, -0.5")"},
        {"TRUE", "boolean", "true"},
        {"False", "boolean", "false"},
        {"yes", "boolean", R"("yes")"},
        {"true", "number", R"("true")"},
        {"1", "boolean", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(kz::json::write(kestro::typed_input_value(c.text, c.type)), c.json) << c.text;
}

// One list of inputs gives two results. The request text holds each value as a string with its
// unit after a blank, and explain_inputs holds the value typed with the unit beside it. Both keep
// the order of the page and leave out blank inputs and the target.
TEST(WriteRequest, InputsAsTheyAreSent) {
    std::vector<kestro::PageInput> inputs = {
        input("a", "  12  ", " m "),              // trimmed, unit sent
        input("b", "   "),                        // blank: left out
        input("c", "3", "kg", "1"),               // dimensionless: no unit, whatever was typed
        input("d", "4", "kg", ""),                // unknown kind: no unit
        input("e", "1, -0.5", "", "", "vector"),  // a list stays a text
        input("f", "5", "s"),                     // the target: left out
        input("g", "TRUE", "", "", "boolean"),
    };
    // The request carries the text as typed, only trimmed, while explain_inputs carries what it
    // means: "  12  " with " m " is "12 m" in one and the number 12 with unit "m" in the other,
    // and "TRUE" stays "TRUE" in one and becomes true in the other.
    kestro::RequestText r = kestro::write_request("ctrl_k", inputs, std::string("f"));
    EXPECT_EQ(r.text,
              R"({"key":"ctrl_k","inputs":{"a":"12 m","c":"3","d":"4","e":"1, -0.5","g":"TRUE"},"target":"f"})");
    EXPECT_EQ(kz::json::write(r.explain_inputs),
              R"({"a":{"value":12,"unit":"m"},"c":{"value":3,"unit":""},"d":{"value":4,"unit":""},)"
              R"("e":{"value":"1, -0.5","unit":""},"g":{"value":true,"unit":""}})");
    // Nothing filled in and no target still gives all three members, with an empty object and a
    // null, so a reader of the request need not test for their presence.
    EXPECT_EQ(kestro::write_request("k", {}, std::nullopt).text, R"({"key":"k","inputs":{},"target":null})");
}

// Outcome, message, value and unit are written even when nothing set them, the last two as null.
// The other members appear only once they hold something, which is why the bare answer has four
// members and the full one has them all.
TEST(AnswerJson, MembersAndTheirPresence) {
    kz::Answer bare;
    bare.outcome = "INVALID_INPUT";
    bare.message = "no";
    EXPECT_EQ(kestro::answer_json(bare), R"({"outcome":"INVALID_INPUT","message":"no","value":null,"unit":null})");

    kz::Answer full;
    full.outcome = "SOLVED";
    full.message = "m";
    full.value = 1e16;
    full.unit = "s";
    full.solved_for = "y";
    full.si = {{"a", 3.0}, {"b", std::numeric_limits<double>::infinity()}};
    // The list [1.50,2] keeps its trailing zero in the answer: the number texts inside a value
    // pass through as they were written. The entries of si are doubles instead, so 3.0 is written
    // afresh and infinity, for which JSON has no number, becomes the string "inf".
    full.values = {kz::NamedValue{"y", json("[1.50,2]"), "1"}};
    full.target = "y";
    full.phrase = "p";
    full.assumptions = {"x > 0", "y"};
    full.name = "N";
    full.equation = "y = x";
    EXPECT_EQ(kestro::answer_json(full),
              R"({"outcome":"SOLVED","message":"m","value":1e+16,"unit":"s","solved_for":"y",)"
              R"("si":[["a",3.0],["b","inf"]],"values":[["y",[1.50,2],"1"]],"target":"y","phrase":"p",)"
              R"("assumptions":["x > 0","y"],"name":"N","equation":"y = x"})");

    // An infinite primary value (an infinite gain margin) is the string
    // "inf"; NaN has no value.
    kz::Answer infinite;
    infinite.outcome = "SOLVED";
    infinite.value = -std::numeric_limits<double>::infinity();
    EXPECT_NE(kestro::answer_json(infinite).find(R"("value":"-inf")"), std::string::npos);
    kz::Answer nan;
    nan.outcome = "SOLVED";
    nan.value = std::nan("");
    EXPECT_NE(kestro::answer_json(nan).find(R"("value":null)"), std::string::npos);

    // The entry starts with a comma because it is appended to an object that already has a member.
    // The quotes inside an assumption are escaped, so the text stays valid JSON.
    std::string out;
    kestro::write_assumptions_entry(out, {"a", "b \"c\""});
    EXPECT_EQ(out, R"(,"assumptions":["a","b \"c\""])");
}

// The run time is passed in as 1.5 ms and not measured, so a test can compare it exactly. A
// default context gives no page inputs, descriptor or templates, and the answer must be readable
// without them.
kestro::ComputedAnswer computed(const std::string& answer, const kestro::AnswerContext& context = {}) {
    return kestro::read_computed_answer(answer, 1.5, context);
}

// Each element of "values" makes one row at its own place, even a malformed one: 7 gives a row
// without a symbol and ["e"] a row with nothing but its symbol. The value is for showing and the
// digits are for copying in full: 0.123456789 shows as 0.123457, six significant digits. A null
// shows as "none" but keeps "null" in its digits.
TEST(ComputedAnswer, RowsFromValues) {
    std::vector<kestro::PageInput> inputs = {input("x", "1")};
    kestro::CapData data;
    // The descriptor also names x, with another meaning and the unit rad. The page input's meaning
    // and the answer's own unit s must win over both, so a wrong order of lookup would show in the
    // row of x.
    data.outputs = {kestro::Output{"y", "the output y", ""}, kestro::Output{"x", "not this", "rad"},
                    kestro::Output{"p", "phase in degrees", "deg"}};
    kestro::AnswerContext context;
    // The context takes addresses, so the inputs and the descriptor have to outlive the call that
    // reads them.
    context.inputs = &inputs;
    context.data = &data;
    auto a = computed(R"({"outcome":"SOLVED","message":"","value":null,"unit":null,"values":[)"
                      R"(["y",3.0,"1"],["x",0.123456789,"s"],["z",null,""],["b",true,""],)"
                      R"(["c",{"re":1.0,"im":-2.0},""],["d","under",""],["l",[1.0,2.5],""],7,["e"],)"
                      R"(["p",-12.5,"1"]]})",
                      context);
    ASSERT_TRUE(a.solved);
    EXPECT_EQ(a.ms, 1.5);
    struct Row {
        const char* symbol;
        const char* meaning;
        const char* value;
        const char* digits;
        const char* unit;
    };
    const Row rows[] = {
        {"y", "the output y", "3", "3.0", ""},                  // the unit "1" shows empty
        {"x", "meaning of x", "0.123457", "0.123456789", "s"},  // a page input's meaning comes first
        {"z", "", "none", "null", ""},
        {"b", "", "true", "true", ""},
        {"c", "", "1 - 2i", R"({"re":1.0,"im":-2.0})", ""},
        {"d", "", "under", "under", ""},
        {"l", "", "[1, 2.5]", "[1.0,2.5]", ""},
        {"", "", "none", "null", ""},  // an element that is not a list
        {"e", "", "none", "null", ""},
        // A value without unit shows the unit the descriptor names for it;
        // a unit of the answer (x above) wins over the descriptor's.
        {"p", "phase in degrees", "-12.5", "-12.5", "deg"},
    };
    // The count is asserted, not just expected, because the loop below indexes a.values by the
    // length of the table and would read past its end if rows were missing.
    ASSERT_EQ(a.values.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(a.values[i].symbol, rows[i].symbol) << i;
        EXPECT_EQ(a.values[i].meaning, rows[i].meaning) << i;
        EXPECT_EQ(a.values[i].value, rows[i].value) << i;
        EXPECT_EQ(a.values[i].digits, rows[i].digits) << i;
        EXPECT_EQ(a.values[i].unit, rows[i].unit) << i;
    }
}

// When "values" is absent or empty, a value that is not null makes a single row. Its name is the
// answer's own target, else the target of the request, else the word "value": in the first case y
// wins over x. The digits are the number as the answer wrote it, and a unit of null or "1" shows
// empty.
TEST(ComputedAnswer, OneRowFromASingleValue) {
    struct Case {
        const char* answer;
        std::optional<std::string> request_target;
        const char* name;
        const char* digits;
        const char* unit;
    };
    const Case cases[] = {
        {R"({"outcome":"SOLVED","message":"","value":3.0,"unit":"m","target":"y"})", "x", "y", "3.0", "m"},
        {R"({"outcome":"SOLVED","message":"","value":1e+16,"unit":null})", "x", "x", "1e+16", ""},
        {R"({"outcome":"SOLVED","message":"","value":0.00001,"unit":"1"})", std::nullopt, "value", "0.00001", ""},
        {R"({"outcome":"SOLVED","message":"","value":1.5e-6,"unit":null,"values":[]})", std::nullopt, "value", "1.5e-6",
         ""},
    };
    for (const Case& c : cases) {
        kestro::AnswerContext context;
        context.target = c.request_target;
        auto a = computed(c.answer, context);
        ASSERT_EQ(a.values.size(), 1u) << c.answer;
        EXPECT_EQ(a.values[0].symbol, c.name) << c.answer;
        EXPECT_EQ(a.values[0].digits, c.digits) << c.answer;
        EXPECT_EQ(a.values[0].unit, c.unit) << c.answer;
    }
}

// The method is the name, then ": " and the equation. The equation is left out when it is absent,
// is not a text or only repeats the name. A missing name does not drop the equation, which then
// follows a bare ": ". An assumption that is not a text, the 5 here, is skipped and its neighbours
// stay.
TEST(ComputedAnswer, MethodAndAssumptions) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("name":"Gain","equation":"K = a/b")", "Gain: K = a/b"},
        {R"("name":"Gain","equation":"Gain")", "Gain"},
        {R"("name":"Gain")", "Gain"},
        {R"("name":"Gain","equation":3)", "Gain"},
        {R"("equation":"K = a/b")", ": K = a/b"},
    };
    for (const auto& [members, method] : cases) {
        // The members of the case are spliced in between two commas, so they must be whole members
        // without a comma at either end.
        auto a = computed(std::string(R"({"outcome":"SOLVED","message":"","value":null,"unit":null,)") + members +
                          R"(,"assumptions":["a > 0",5,"b"]})");
        EXPECT_TRUE(a.values.empty()) << members;  // no values and a null value: no rows
        EXPECT_EQ(a.method, method) << members;
        EXPECT_EQ(a.assumptions, (std::vector<std::string>{"a > 0", "b"})) << members;
    }
}

// The refused answer carries values, a name and assumptions on purpose: an outcome other than
// SOLVED keeps its outcome and message and drops the rest. An answer that does not parse, or whose
// outcome is not a text, is turned into INTERNAL_ERROR, so the reader does not have to handle a
// parse failure.
TEST(ComputedAnswer, OutcomesThatAreNotSolved) {
    auto refused = computed(R"({"outcome":"INVALID_INPUT","message":"K must be positive","values":[["y",1,""]],)"
                            R"("name":"N","assumptions":["a"]})");
    EXPECT_FALSE(refused.solved);
    EXPECT_EQ(refused.outcome, "INVALID_INPUT");
    EXPECT_EQ(refused.message, "K must be positive");
    EXPECT_TRUE(refused.values.empty());
    EXPECT_EQ(refused.method, "");
    EXPECT_TRUE(refused.assumptions.empty());
    EXPECT_FALSE(refused.explanation);

    auto broken = computed("not json");
    EXPECT_EQ(broken.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(broken.message, "");
    EXPECT_FALSE(broken.solved);
    EXPECT_EQ(computed(R"({"outcome":5,"message":"m"})").outcome, "INTERNAL_ERROR");
}

// The short text is tried before the standard one. An empty template, or one with a placeholder
// that nothing can fill, is passed over, not shown with a gap. When neither template can be used
// the explanation is absent, which differs from an empty text.
TEST(ComputedAnswer, TheExplanationFillsTheFirstTemplateThatCan) {
    // The name y comes twice, so the later 3.0 must win over 2.0. {out:y} writes the number with
    // its unit, {val:r} the number alone and {unit:y} the unit alone. {val:x} finds x among the
    // inputs, so {val:} is not limited to outputs.
    const std::string answer =
        R"({"outcome":"SOLVED","message":"","value":null,"unit":null,"values":[["y",2.0,"s"],["r",0.5,"1"],["y",3.0,"s"]]})";
    Value inputs = json(R"({"x":{"value":7,"unit":""}})");
    struct Case {
        std::optional<std::string> short_text;
        std::optional<std::string> standard_text;
        std::optional<std::string> explanation;
    };
    const Case cases[] = {
        // a later row of the same name replaces the earlier value; the unit "1" is not shown
        {"y is {out:y} from {in:x}, r {val:r} {unit:y}", "unused", "y is 3 s from 7, r 0.5 s"},
        {"{out:missing}", "standard {val:x}", "standard 7"},
        {"", "standard {in:x}", "standard 7"},
        {std::nullopt, "{in:nothing}", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        kestro::Explain explain{c.short_text, c.standard_text};
        kestro::AnswerContext context;
        context.explain = &explain;
        context.explain_inputs = &inputs;
        EXPECT_EQ(computed(answer, context).explanation, c.explanation) << c.short_text.value_or("(none)");
    }
}

// A model whose one procedure, "twice", returns twice its number input and
// refuses negative ones.
const kz::Model& twice_model() {
    // The model is built at the first call and kept until the program ends, because callers
    // receive a reference to it and kTwiceEntry holds the address of this function. The language
    // runs the initialiser once, even if several threads get here together.
    static const kz::Model model = [] {
        kz::Model m;
        kz::ProcedureSpec p;
        p.key = "twice";
        p.name = "Twice";
        p.method = "y = 2 x";
        p.native = true;
        kz::InputSpec x;
        x.symbol = "x";
        x.kind = "number";
        x.meaning = "the number";
        x.type = "number";
        p.inputs = {x};
        kz::OutputSpec y;
        y.symbol = "y";
        y.kind = "number";
        y.meaning = "twice the number";
        p.outputs = {y};
        p.primary = "y";
        m.procedures.push_back(p);
        // The key is ignored because the model has a single procedure. std::get throws if the
        // value is not a number, so this relies on x having been checked against its InputSpec
        // before the solver is called.
        m.native_solve = [](std::string_view, const kz::CoercedInputs& in) {
            double v = std::get<kz::CoercedValue::Number>(in.at("x").value).v;
            if (v < 0) return kz::ProcedureOutcome::refused("x must not be negative");
            // The result goes through number_text, so 2 * 2.5 is written "5.0" and not "5", the
            // digits that the run test expects.
            return kz::ProcedureOutcome::solved(
                {kz::OutputEntry{"y", Value::number_unchecked(kestro::number_text(2 * v))}}, 0.0);
        };
        return m;
    }();
    return model;
}

const kestro::NativeModel kTwiceEntry{"fixture", &twice_model, ""};

Value parsed(const std::string& text) { return json(text); }

// Follows one request through all its stages: written from the page inputs, run by the engine,
// read back into rows and kept in the cache of this thread.
TEST(RunRequest, RunsThroughTheEngineAndKeepsTheSolvedRun) {
    std::vector<kestro::PageInput> inputs = {input("x", "2.5", "", "")};
    kestro::RequestRun run = kestro::run_request(kTwiceEntry, "twice", inputs, std::nullopt);
    EXPECT_EQ(run.request, R"({"key":"twice","inputs":{"x":"2.5"},"target":null})");
    ASSERT_TRUE(run.answer.solved) << run.answer.message;
    ASSERT_EQ(run.answer.values.size(), 1u);
    EXPECT_EQ(run.answer.values[0].symbol, "y");
    EXPECT_EQ(run.answer.values[0].meaning, "");  // no descriptor for this model
    EXPECT_EQ(run.answer.values[0].digits, "5.0");
    EXPECT_FALSE(run.answer.explanation);
    EXPECT_GE(run.answer.ms, 0.0);

    auto cached = kz::cached_run(parsed(run.request));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->answer.outcome, "SOLVED");
    // The cache key is the request as a list of capability, inputs and target, with the input
    // still as the text "2.5". Two spellings of one number are therefore two keys, which is why
    // "2.50" misses.
    EXPECT_EQ(cached->key, R"(["twice",{"x":"2.5"},null])");
    // another request misses the cache
    EXPECT_FALSE(kz::cached_run(parsed(R"({"key":"twice","inputs":{"x":"2.50"},"target":null})")));

    // the same request again gives the same answer apart from the time
    kestro::RequestRun again = kestro::run_request(kTwiceEntry, "twice", inputs, std::nullopt);
    EXPECT_EQ(again.request, run.request);
    EXPECT_EQ(again.answer.values[0].digits, run.answer.values[0].digits);
    EXPECT_EQ(again.answer.method, run.answer.method);

    // a run that is not solved empties the cache
    inputs[0].value = "-1";
    kestro::RequestRun refused = kestro::run_request(kTwiceEntry, "twice", inputs, std::nullopt);
    EXPECT_EQ(refused.answer.outcome, "INVALID_INPUT");
    // The first lookup shows that the earlier solved run was dropped, the second that the refused
    // run was not stored in its place.
    EXPECT_FALSE(kz::cached_run(parsed(run.request)));
    EXPECT_FALSE(kz::cached_run(parsed(refused.request)));
}

// Neither case throws. A blank input is left out of the request, so the engine finds x missing and
// names it in the message, and an unknown key is answered with INVALID_INPUT. A caller can show
// both like any other refusal.
TEST(RunRequest, MissingInputsAndUnknownKeysComeBackAsOutcomes) {
    std::vector<kestro::PageInput> blank = {input("x", "  ", "", "")};
    kestro::RequestRun missing = kestro::run_request(kTwiceEntry, "twice", blank, std::nullopt);
    EXPECT_EQ(missing.request, R"({"key":"twice","inputs":{},"target":null})");
    EXPECT_FALSE(missing.answer.solved);
    EXPECT_NE(missing.answer.message.find("x"), std::string::npos) << missing.answer.message;

    kestro::RequestRun unknown = kestro::run_request(kTwiceEntry, "nothing", {}, std::nullopt);
    EXPECT_EQ(unknown.answer.outcome, "INVALID_INPUT");
    EXPECT_EQ(unknown.answer.message, "unknown capability 'nothing'");
}

TEST(RunRequest, EachThreadHasItsOwnCache) {
    std::vector<kestro::PageInput> inputs = {input("x", "4", "", "")};
    kestro::RequestRun run = kestro::run_request(kTwiceEntry, "twice", inputs, std::nullopt);
    ASSERT_TRUE(run.answer.solved);
    // Starts as true so that the check below fails unless the other thread really looked and found
    // nothing. The join must come before the value is read, since it orders the thread's write
    // before this thread's read. The last lookup shows that the run was still cached here all
    // along.
    bool seen_elsewhere = true;
    std::thread other([&] { seen_elsewhere = kz::cached_run(parsed(run.request)).has_value(); });
    other.join();
    EXPECT_FALSE(seen_elsewhere);
    EXPECT_TRUE(kz::cached_run(parsed(run.request)));
}

}  // namespace

// The desktop's data: the readers of the index and the descriptor on small
// documents, the lookups and names, the capability page, outcome labels and
// the check of formula trees.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kestro/data.h"

namespace {

using kestro::read_index;
using kestro::read_model_descriptor;
using kz::json::Value;

// A text that fails to parse is recorded as a non-fatal failure and an empty Value is returned, so
// the calling test keeps running. The formula table relies on this: one bad literal there does not
// hide the cases after it.
Value json(const std::string& text) {
    auto parsed = kz::json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? parsed.value() : Value();
}

// ---- The index ----------------------------------------------------------------------

// A model entry with `topics` as its topics text and `extra` added to its members.
std::string model_entry(const std::string& id, const std::string& topics, const std::string& extra = "") {
    // The arguments are spliced in as raw JSON with no escaping. `extra` lands between "version"
    // and "topics", so a non-empty one must end with its own comma, as in `"count":1,`. The
    // display name is derived from the id: "optics" gives "D optics".
    return R"({"id":")" + id + R"(","display":"D )" + id + R"(","field":"F","summary":"S","version":"1.5.0",)" + extra +
           R"("topics":)" + topics + "}";
}

// Two topics, the first with two key, title, kind triples and the second with none, so that one
// document covers both a filled and an empty caps list.
const std::string kTopics = R"([{"name":"Compensators","caps":[["ctrl_lag_design","Lag","procedure"],)"
                            R"(["ctrl_lead_design","Lead","procedure"]]},{"name":"Design","caps":[]}])";

TEST(Index, ReadsModelsTopicsAndTriplesInDocumentOrder) {
    auto read = read_index("[" + model_entry("control_systems", kTopics) + "," + model_entry("optics", "[]") + "]");
    // ASSERT leaves the test on failure, so value() below is not reached for a refused document.
    // The streamed error() is evaluated only when the assertion fails.
    ASSERT_TRUE(read.ok()) << read.error();
    const auto& models = read.value();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].id, "control_systems");
    EXPECT_EQ(models[0].display, "D control_systems");
    EXPECT_EQ(models[0].version, "1.5.0");
    ASSERT_EQ(models[0].topics.size(), 2u);
    EXPECT_EQ(models[0].topics[0].name, "Compensators");
    ASSERT_EQ(models[0].topics[0].caps.size(), 2u);
    EXPECT_EQ(models[0].topics[0].caps[0].key, "ctrl_lag_design");
    EXPECT_EQ(models[0].topics[0].caps[0].title, "Lag");
    EXPECT_EQ(models[0].topics[0].caps[0].kind, "procedure");
    EXPECT_EQ(models[0].topics[0].caps[1].key, "ctrl_lead_design");
    EXPECT_TRUE(models[0].topics[1].caps.empty());
}

TEST(Index, SkipsUnnamedKeysWhateverTheirValue) {
    // The unnamed members hold nested arrays, maps and nulls, and they stand before, between and
    // after the named ones. The reader has to step over a whole nested value to find the next
    // member, so skipping a single token would lose "name" or "topics" here.
    const std::string topics = R"([{"extra":{"a":[1,null]},"name":"T","caps":[],"n":3}])";
    auto read = read_index("[" + model_entry("control_systems", topics, R"("count":[1,{"x":null}],)") + "]");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value()[0].topics[0].name, "T");
}

// Each text breaks one rule of the format: all members are required, a named member may occur
// once, a capability is exactly three strings, and null never stands for a string. Anything but
// white space after the closing bracket is refused too.
TEST(Index, RefusesMalformedDocuments) {
    struct Case {
        std::string text;
        std::string error;  // the start of the reader's message
    };
    const std::string good = model_entry("control_systems", kTopics);
    // The expected texts double as a record of the wording. For the triples, `["k","t"]` reports
    // length 2 and `["k","t","procedure","x"]` length 4, so the number named is the count found,
    // not the count wanted.
    const Case cases[] = {
        // another model's entry without "summary" fails the whole load
        {"[" + good + R"(,{"id":"optics","display":"O","field":"F","version":"1","topics":[]}])",
         "missing field `summary`"},
        {R"([{"id":"a","id":"b","display":"D","field":"F","summary":"S","version":"1","topics":[]}])",
         "duplicate field `id`"},
        {"[" + model_entry("control_systems", R"([{"name":"T","caps":[["k","t"]]}])") + "]", "invalid length 2"},
        {"[" + model_entry("control_systems", R"([{"name":"T","caps":[["k","t","procedure","x"]]}])") + "]",
         "invalid length 4"},
        {"[" + model_entry("control_systems", R"([{"name":"T","caps":[["k",null,"procedure"]]}])") + "]",
         "invalid type: null, expected a string"},
        {"[" + model_entry("control_systems", R"([{"name":"T"}])") + "]", "missing field `caps`"},
        {"[" + model_entry("control_systems", R"([["T",[]]])") + "]",
         "invalid type: a sequence, expected struct IndexTopic"},
        {R"([42])", "invalid type: a number, expected struct IndexModel"},
        {R"([{"id":null,"display":"D","field":"F","summary":"S","version":"1","topics":[]}])",
         "invalid type: null, expected a string"},
        {R"({"id":"x"})", "invalid type: a map, expected a sequence"},
        {"[" + good + "] x", "trailing characters"},
        {"[" + good, "unexpected end"},
    };
    // ASSERT_FALSE ends the test at the first document that is wrongly accepted, because error()
    // has no message to compare in that case.
    for (const Case& c : cases) {
        auto read = read_index(c.text);
        ASSERT_FALSE(read.ok()) << c.text;
        // rfind with position 0 can match only at the start, so this is a prefix test. The reader
        // may add a location after the expected text without failing the case.
        EXPECT_EQ(read.error().rfind(c.error, 0), 0u) << read.error() << "\n" << c.text;
    }
}

TEST(Index, ParseErrorsNameTheLineAndColumn) {
    auto read = read_index("[\n  {\"id\": tru}\n]");
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().find("line 2"), std::string::npos) << read.error();
}

TEST(Index, KeepsOnlyTheCarriedModel) {
    // The control model stands between two others, so picking simply the first or the last entry
    // would fail the check on the id.
    auto kept = kestro::carried_index("[" + model_entry("acoustics", "[]") + "," +
                                      model_entry("control_systems", "[]") + "," + model_entry("optics", "[]") + "]");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, "control_systems");
    // Without the control model's entry the index is empty, and the
    // application is named without a model.
    auto none = kestro::carried_index("[" + model_entry("optics", "[]") + "]");
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(kestro::app_name(none), "KESTRO");
    // The name is "KESTRO", a space and the display name of the kept entry, here the "D
    // control_systems" made by model_entry.
    EXPECT_EQ(kestro::app_name(kept), "KESTRO D control_systems");
}

// The noexcept lambda matters: an exception leaving it calls std::terminate, whereas googletest
// would catch one thrown straight from the statement and report that the death test failed. The
// suite name ends in DeathTest so that googletest runs it ahead of the ordinary suites, some of
// which start threads. Several members are missing from the document, and the message names
// "display".
TEST(IndexDeathTest, ABrokenIndexStopsTheProgram) {
    // Nothing catches the panic, so it ends the process.
    EXPECT_DEATH([]() noexcept { (void)kestro::carried_index(R"([{"id":"control_systems"}])"); }(),
                 "the bundled index is valid: missing field `display`");
}

// Addresses are compared, not contents, so a second load into another vector would be noticed even
// if it held equal data. Each thread writes its own array element and both are joined before the
// reads, so the test itself has no data race.
TEST(Index, TwoThreadsShareOneLoadedIndex) {
    const std::vector<kestro::IndexModel>* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &kestro::load_index(); });
    std::thread b([&] { seen[1] = &kestro::load_index(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &kestro::load_index());
}

// ---- The descriptor -----------------------------------------------------------------

std::string descriptor(const std::string& caps, const std::string& rest = "") {
    // `rest` goes between "display" and "caps" and must bring its own trailing comma when it is
    // not empty. `caps` is the raw JSON of the whole capability map.
    return R"({"id":"control_systems","display":"Control Systems",)" + rest + R"("caps":)" + caps + "}";
}

// Within a capability, "name" is the only required member. Absent texts become empty strings and
// absent lists become empty, while `math` and `target` are optionals and stay without a value,
// which is what the two boolean checks at the end test.
TEST(Descriptor, ACapabilityWithOnlyANameTakesTheDefaults) {
    auto read = read_model_descriptor(descriptor(R"({"k":{"name":"N"}})"));
    ASSERT_TRUE(read.ok()) << read.error();
    const kestro::ModelDescriptor& d = read.value();
    EXPECT_EQ(d.id, "control_systems");
    EXPECT_EQ(d.dist, "");
    EXPECT_EQ(d.version, "");
    EXPECT_TRUE(d.explain.empty());
    const kestro::CapData& cap = d.caps.at("k");
    EXPECT_EQ(cap.name, "N");
    EXPECT_EQ(cap.kind, "");
    EXPECT_EQ(cap.purpose, "");
    EXPECT_EQ(cap.question, "");
    EXPECT_TRUE(cap.eq.empty());
    EXPECT_TRUE(cap.conditions.empty());
    EXPECT_TRUE(cap.cond_math.empty());
    EXPECT_TRUE(cap.outputs.empty());
    EXPECT_TRUE(cap.example.empty());
    EXPECT_FALSE(cap.math);
    EXPECT_FALSE(cap.target);
}

TEST(Descriptor, ReadsEveryField) {
    // This document collects the accepted extremes: style 0 and 255, a condition that is not a
    // string, a null among the condition formulas, an output with no members, a repeated example
    // symbol, and members the reader has to skip.
    const std::string caps = R"({"k":{"name":"N","kind":"procedure","purpose":"P","question":"q: a = 1",
        "eq":[["z = e",0],["sT",1],["x",255]],"math":["i","z"],"conditions":["a > 0","prose",3],
        "cond_math":[["i","a"],null,false],"outputs":[{"symbol":"y","meaning":"M","unit":"s","other":1},{}],
        "target":null,"example":{"a":["1",""],"b":["1, 2","m"],"a":["2","s"]},"topic":"skipped"}})";
    auto read = read_model_descriptor(descriptor(
        caps, R"("dist":"dist","version":"1.5.0","field":"F","topics":[1],"explain":{"k":{"short":"S {out:y}",)"
              R"("standard":null},"j":{}},)"));
    ASSERT_TRUE(read.ok()) << read.error();
    const kestro::ModelDescriptor& d = read.value();
    EXPECT_EQ(d.dist, "dist");
    const kestro::CapData& cap = d.caps.at("k");
    ASSERT_EQ(cap.eq.size(), 3u);
    EXPECT_EQ(cap.eq[1].text, "sT");
    EXPECT_EQ(cap.eq[1].style, 1);
    EXPECT_EQ(cap.eq[2].style, 255);
    ASSERT_TRUE(cap.math);
    // The formula is kept as the parsed JSON tree. Reading a descriptor does not judge whether the
    // tree is well formed; check_formula does that separately.
    EXPECT_EQ(*cap.math, json(R"(["i","z"])"));
    ASSERT_EQ(cap.conditions.size(), 3u);
    // Elements of "conditions" are kept as JSON values, so the number 3 survives beside the texts.
    // Only the list itself must be a sequence, as the refused document with `"conditions":"a > 0"`
    // shows.
    EXPECT_EQ(cap.conditions[2], json("3"));
    // A null entry keeps its place as an empty optional instead of being dropped. The size
    // therefore stays 3, and later entries keep the position they have in the document.
    ASSERT_EQ(cap.cond_math.size(), 3u);
    EXPECT_TRUE(cap.cond_math[0]);
    EXPECT_FALSE(cap.cond_math[1]);
    ASSERT_TRUE(cap.cond_math[2]);
    // The optional has to be dereferenced here. Testing it as a boolean shows only that an entry
    // is present, and this entry is present with the JSON value false.
    EXPECT_EQ(*cap.cond_math[2], Value::boolean(false));
    ASSERT_EQ(cap.outputs.size(), 2u);
    EXPECT_EQ(cap.outputs[0].unit, "s");
    EXPECT_EQ(cap.outputs[1].symbol, "");
    EXPECT_FALSE(cap.target);
    // a later example entry of the same symbol replaces the earlier one
    ASSERT_EQ(cap.example.size(), 2u);
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas
    // inside angle brackets and braces.
    EXPECT_EQ(cap.example.at("a"), (std::pair<std::string, std::string>{"2", "s"}));
    EXPECT_EQ(cap.example.at("b").first, "1, 2");
    ASSERT_TRUE(d.explain.at("k").short_text);
    EXPECT_EQ(*d.explain.at("k").short_text, "S {out:y}");
    // A null text and a text left out both read as absent: "k" has a null "standard", and "j" is
    // an empty explanation that still gets its entry in the map.
    EXPECT_FALSE(d.explain.at("k").standard_text);
    EXPECT_FALSE(d.explain.at("j").short_text);
}

// Only JSON null counts as absent. False is a value like any other and must not be folded into "no
// formula" by a truth test.
TEST(Descriptor, NullAndMissingMathAreAbsentButFalseIsKept) {
    auto read = read_model_descriptor(descriptor(R"({"a":{"name":"A","math":null},"b":{"name":"B"},)"
                                                 R"("c":{"name":"C","math":false},"d":{"name":"D","target":"y"}})"));
    ASSERT_TRUE(read.ok()) << read.error();
    const auto& caps = read.value().caps;
    EXPECT_FALSE(caps.at("a").math);
    EXPECT_FALSE(caps.at("b").math);
    ASSERT_TRUE(caps.at("c").math);
    EXPECT_EQ(*caps.at("c").math, Value::boolean(false));
    EXPECT_EQ(caps.at("d").target, std::optional<std::string>("y"));
}

// Keys of a map and named members follow different rules. A repeated capability key replaces the
// earlier capability, while a repeated "name" inside one capability is refused with a duplicate
// field error.
TEST(Descriptor, ALaterCapabilityOfTheSameKeyReplacesTheEarlier) {
    auto read = read_model_descriptor(descriptor(R"({"k":{"name":"first"},"k":{"name":"second"}})"));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().caps.at("k").name, "second");
}

TEST(Descriptor, RefusesMalformedDocuments) {
    struct Case {
        std::string text;
        std::string error;
    };
    // A style must be a whole number from 0 to 255, so 256, -1, 1.5 and the string "1" are all
    // refused. Pairs in "eq" and "example" must have exactly two elements. The first case also
    // shows the path of the fault, `.caps.k`, after the message.
    const Case cases[] = {
        {descriptor(R"({"k":{"kind":"procedure"}})"), "missing field `name` at .caps.k"},
        {descriptor(R"({"k":{"name":"N","eq":[["x",256]]}})"), "invalid value: 256, expected u8"},
        {descriptor(R"({"k":{"name":"N","eq":[["x",-1]]}})"), "invalid value: -1, expected u8"},
        {descriptor(R"({"k":{"name":"N","eq":[["x",1.5]]}})"), "invalid value: 1.5, expected u8"},
        {descriptor(R"({"k":{"name":"N","eq":[["x","1"]]}})"), "invalid type: a string, expected u8"},
        {descriptor(R"({"k":{"name":"N","eq":[["x"]]}})"), "invalid length 1"},
        {descriptor(R"({"k":{"name":"N","example":{"a":["1"]}}})"), "invalid length 1"},
        {descriptor(R"({"k":{"name":"N","example":{"a":["1","","x"]}}})"), "invalid length 3"},
        {descriptor(R"({"k":{"name":"N","example":{"a":["1",null]}}})"), "invalid type: null"},
        {descriptor(R"({"k":{"name":"N","name":"M"}})"), "duplicate field `name`"},
        {descriptor(R"({"k":{"name":"N","outputs":[{"symbol":"a","symbol":"b"}]}})"), "duplicate field `symbol`"},
        {descriptor(R"({"k":{"name":"N","question":null}})"), "invalid type: null, expected a string"},
        {descriptor(R"({"k":{"name":"N","conditions":"a > 0"}})"), "invalid type: a string, expected a sequence"},
        {descriptor(R"({})", R"("explain":{"k":{"short":1}},)"), "invalid type: a number, expected a string"},
        {R"({"id":"control_systems","display":"Control Systems"})", "missing field `caps`"},
        {R"({"display":"Control Systems","caps":{}})", "missing field `id`"},
        {descriptor("{}") + " {}", "trailing characters"},
    };
    for (const Case& c : cases) {
        auto read = read_model_descriptor(c.text);
        ASSERT_FALSE(read.ok()) << c.text;
        EXPECT_EQ(read.error().rfind(c.error, 0), 0u) << read.error() << "\n" << c.text;
    }
}

// Position 1 already lies outside the table. The loader must end the process instead of returning,
// and the noexcept lambda turns an escaping exception into that end.
TEST(DescriptorDeathTest, APositionOutsideTheNativeTableStopsTheProgram) {
    EXPECT_DEATH([]() noexcept { (void)kestro::load_model_descriptor(1); }(), "outside the native model table");
}

// ---- Lookups and names ----------------------------------------------------------------

TEST(Lookups, ModelIdsCompareExactly) {
    EXPECT_NE(kestro::model_descriptor("control_systems"), nullptr);
    // One id for each kind of near miss: a hyphen for the underscore, a capital letter, a trailing
    // space and the empty text. No trimming or case folding takes place.
    for (const char* id : {"control-systems", "Control_systems", "control_systems ", ""})
        EXPECT_EQ(kestro::model_descriptor(id), nullptr) << id;
    // The key exists, but under the control model. A lookup has to honour the model id as well and
    // must not find the capability by its key alone.
    EXPECT_EQ(kestro::cap_data("optics", "ctrl_lag_design"), nullptr);
    EXPECT_EQ(kestro::index_model("optics"), nullptr);
}

TEST(Lookups, CapabilityDataAndExplanations) {
    const kestro::CapData* lag = kestro::cap_data("control_systems", "ctrl_lag_design");
    ASSERT_NE(lag, nullptr);
    EXPECT_EQ(lag->name, "Lag compensator placement");
    EXPECT_EQ(kestro::cap_data("control_systems", "ctrl_no_such_key"), nullptr);
    EXPECT_NE(kestro::cap_data("control_systems", "ctrl_dlqr"), nullptr);
    EXPECT_NE(kestro::cap_explain("control_systems", "ctrl_dlqr"), nullptr);
    EXPECT_NE(kestro::cap_explain("control_systems", "ctrl_lag_design"), nullptr);
    EXPECT_EQ(kestro::cap_explain("control_systems", "ctrl_no_such_key"), nullptr);
}

TEST(Lookups, TwoThreadsShareOneDescriptor) {
    const kestro::ModelDescriptor* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = kestro::model_descriptor("control_systems"); });
    std::thread b([&] { seen[1] = kestro::model_descriptor("control_systems"); });
    a.join();
    b.join();
    // This check is needed beside the next one: two null pointers are equal, so the comparison
    // alone would pass if neither thread got a descriptor.
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
}

TEST(Names, ApplicationAndProgram) {
    EXPECT_EQ(kestro::app_name(), "KESTRO Control Systems");
    EXPECT_EQ(kestro::program_name(), "kestro-control-systems");
    EXPECT_EQ(kestro::first_example_question("control_systems"),
              std::optional<std::string>("lag compensator design: beta = 10, w_c = 1"));
    EXPECT_EQ(kestro::first_example_question("optics"), std::nullopt);
}

// The walk goes "missing", "blank", "second" and stops there with "q2". "first" comes earlier both
// in the descriptor and in alphabetical order, so following either of those orders would give
// "q1".
TEST(Names, FirstExampleQuestionWalksTheTopicsInIndexOrder) {
    auto index =
        read_index("[" +
                   model_entry("control_systems",
                               R"([{"name":"A","caps":[["missing","M","procedure"],["blank","B","procedure"]]},)"
                               R"({"name":"B","caps":[["second","S","procedure"],["first","F","procedure"]]}])") +
                   "]");
    ASSERT_TRUE(index.ok()) << index.error();
    auto d = read_model_descriptor(descriptor(R"({"blank":{"name":"B"},"first":{"name":"F","question":"q1"},)"
                                              R"("second":{"name":"S","question":"q2"}})"));
    ASSERT_TRUE(d.ok()) << d.error();
    // This is a reference into `index`, which has to stay alive as long as `model` is used.
    const kestro::IndexModel& model = index.value()[0];
    // the key the descriptor lacks and the empty question are passed over
    EXPECT_EQ(kestro::first_example_question(d.value(), model), std::optional<std::string>("q2"));
    // a descriptor that failed to read is empty: no question
    EXPECT_EQ(kestro::first_example_question(kestro::ModelDescriptor{}, model), std::nullopt);
}

// ---- The capability page ---------------------------------------------------------------

// A model with one procedure and one relation, and kinds of its inputs.
kz::Model fixture_model() {
    // Two kinds are used but deliberately not registered: "number" for the input "mode" and
    // "angular_speed" for the symbol "v". They drive the cases where no SI unit can be found.
    kz::Model m;
    auto kind = [&](const char* name, const char* unit) {
        kz::KindSpec k;
        k.name = name;
        k.unit = unit;
        m.kinds[name] = k;
    };
    kind("time", "s");
    kind("length", "m");
    kind("ratio", "1");
    auto input = [](const char* symbol, const char* kind, const char* type, bool required) {
        kz::InputSpec in;
        in.symbol = symbol;
        in.kind = kind;
        in.meaning = std::string("the ") + symbol;
        in.type = type;
        in.required = required;
        return in;
    };
    kz::ProcedureSpec p;
    p.key = "proc";
    // The order is relied on elsewhere: `choices` is set through index 3, and the page test
    // compares its table by position. The empty type of "x" exercises the fallback to "number".
    p.inputs = {input("t", "time", "number", true), input("x", "length", "", true),
                input("r", "ratio", "number", false), input("mode", "number", "choice", false)};
    p.inputs[3].choices = {"a", "b"};
    m.procedures.push_back(p);
    auto symbol = [](const char* name, const char* kind, const char* desc, bool with_default) {
        kz::RelationSymbol s;
        s.name = name;
        s.kind = kind;
        s.desc = desc;
        // Having a default is what makes a relation's symbol optional on the page; here only "t"
        // has one.
        if (with_default) {
            kz::SymbolDefault d;
            d.value = 1.0;
            s.default_value = d;
        }
        return s;
    };
    kz::RelationSpec rel;
    rel.key = "rel";
    rel.lhs = "v";
    rel.symbols = {symbol("v", "angular_speed", "", false), symbol("d", "length", "distance travelled", false),
                   symbol("t", "time", "", true)};
    m.relations.push_back(rel);
    return m;
}

TEST(Page, FillsTheInputsFromTheWorkedExample) {
    kz::Model m = fixture_model();
    kestro::CapData data;
    data.example["t"] = {"2", "s"};
    data.example["x"] = {"5", ""};
    data.example["r"] = {"0.5", ""};
    auto page = kestro::build_capability_page(m, &data, "proc");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->key, "proc");
    EXPECT_EQ(page->model, "control_systems");
    EXPECT_FALSE(page->target);
    EXPECT_FALSE(page->initial_target);
    EXPECT_FALSE(page->is_relation);
    ASSERT_EQ(page->inputs.size(), 4u);
    struct Expect {
        const char* symbol;
        const char* value;
        const char* unit;
        const char* si_unit;
        const char* type;
        bool required;
    };
    // The rows follow the order of the procedure's inputs. The unit comes from the example if it
    // gives one, otherwise from the kind, and is empty if the model does not know the kind: "s",
    // "m" and "" for "t", "x" and "mode".
    const Expect expect[] = {
        {"t", "2", "s", "s", "number", true},     // value and unit of the example
        {"x", "5", "m", "m", "number", true},     // empty example unit: the kind's SI unit; no type: "number"
        {"r", "0.5", "1", "1", "number", false},  // a dimensionless kind
        {"mode", "", "", "", "choice", false},    // not in the example, kind unknown to the model
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const kestro::PageInput& in = page->inputs[i];
        EXPECT_EQ(in.symbol, expect[i].symbol);
        EXPECT_EQ(in.value, expect[i].value) << in.symbol;
        EXPECT_EQ(in.unit, expect[i].unit) << in.symbol;
        EXPECT_EQ(in.si_unit, expect[i].si_unit) << in.symbol;
        EXPECT_EQ(in.type, expect[i].type) << in.symbol;
        EXPECT_EQ(in.required, expect[i].required) << in.symbol;
        // The example fields hold the starting value and unit apart from the editable ones, so
        // they must equal them on a fresh page.
        EXPECT_EQ(in.example_value, in.value);
        EXPECT_EQ(in.example_unit, in.unit);
    }
    EXPECT_EQ(page->inputs[3].choices, (std::vector<std::string>{"a", "b"}));

    // One edit changes a value and the other a unit, since reset has to restore both. The unit
    // returns to "m", which was taken from the kind and not from the example.
    page->inputs[0].value = "9";
    page->inputs[1].unit = "km";
    page->reset();
    EXPECT_EQ(page->inputs[0].value, "2");
    EXPECT_EQ(page->inputs[1].unit, "m");
}

// Null capability data is allowed. Only the example values are lost; the unit still comes from the
// kind in the model.
TEST(Page, WithoutCapabilityDataTheValuesStartEmpty) {
    kz::Model m = fixture_model();
    auto page = kestro::build_capability_page(m, nullptr, "proc");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->inputs[0].value, "");
    EXPECT_EQ(page->inputs[0].unit, "s");
}

TEST(Page, ARelationOffersItsSymbolsAndATarget) {
    kz::Model m = fixture_model();
    kestro::CapData data;
    auto page = kestro::build_capability_page(m, &data, "rel");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->is_relation);
    EXPECT_EQ(page->target, std::optional<std::string>("v"));  // the left-hand symbol
    EXPECT_EQ(page->initial_target, page->target);
    ASSERT_EQ(page->inputs.size(), 3u);
    // The underscore of "angular_speed" is shown as a space when the kind's name stands in for a
    // description.
    EXPECT_EQ(page->inputs[0].meaning, "angular speed");  // no description: the kind's name
    EXPECT_EQ(page->inputs[1].meaning, "distance travelled");
    EXPECT_EQ(page->inputs[0].si_unit, "");
    EXPECT_TRUE(page->inputs[0].required);
    EXPECT_FALSE(page->inputs[2].required);  // it has a default
    // The descriptor's target counts only if it names a symbol of the relation. "d" does and is
    // chosen; "nothing" does not, so the choice falls back to the left-hand symbol "v".
    data.target = "d";
    EXPECT_EQ(kestro::build_capability_page(m, &data, "rel")->target, std::optional<std::string>("d"));
    data.target = "nothing";
    EXPECT_EQ(kestro::build_capability_page(m, &data, "rel")->target, std::optional<std::string>("v"));
}

TEST(Page, UnknownKeysGiveNoPage) {
    kz::Model m = fixture_model();
    // Keys are matched with their case, so "Proc" does not find "proc". An unknown key gives an
    // empty result rather than an error.
    EXPECT_FALSE(kestro::build_capability_page(m, nullptr, "Proc"));
    EXPECT_FALSE(kestro::load_capability_page("ctrl_no_such_key"));
    EXPECT_EQ(kestro::kind_si_unit(m, "time"), "s");
    EXPECT_EQ(kestro::kind_si_unit(m, "number"), "");
}

TEST(Page, TheShippedPageOfTheLagCompensator) {
    auto page = kestro::load_capability_page("ctrl_lag_design");
    // GTEST_SKIP also returns from the test, so the empty page is not dereferenced below.
    if (!page) GTEST_SKIP() << "ctrl_lag_design is not in the pack yet";
    EXPECT_FALSE(page->target);
    EXPECT_FALSE(page->is_relation);
    ASSERT_GE(page->inputs.size(), 2u);
    EXPECT_EQ(page->inputs[0].symbol, "beta");
    EXPECT_EQ(page->inputs[0].value, "10");
}

// ---- Outcome labels ---------------------------------------------------------------------

TEST(OutcomeLabels, Table) {
    // Codes are matched exactly. Any code without a label of its own gets "Not computed", and so
    // do a lower-case code, one with a trailing space and the empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"SOLVED", "Answer"},
        {"AMBIGUOUS", "More than one reading"},
        {"NO_SOLUTION", "No admissible answer"},
        {"OUT_OF_SCOPE", "Outside this model"},
        {"MISSING_INPUT", "A value is missing"},
        {"INVALID_INPUT", "An input cannot be used"},
        {"UNRECOGNIZED_FORMAT", "Not understood"},
        {"NEEDS_INPUT", "Not computed"},
        {"INTERNAL_ERROR", "Not computed"},
        {"solved", "Not computed"},
        {"SOLVED ", "Not computed"},
        {"", "Not computed"},
    };
    for (const auto& [code, label] : cases) EXPECT_EQ(kestro::outcome_label(code), label) << code;
}

// ---- Formula trees ------------------------------------------------------------------------

TEST(Formula, Check) {
    struct Case {
        const char* tree;
        const char* fault;  // nullptr: well formed
    };
    // A node is an array led by its tag, and the count in "unknown node" leaves the tag out.
    // Surplus arguments of "g" and "i" are ignored, but "L" needs both limits, null if unused.
    // Faults are found in reading order: in `["m",[[["i",2]]],"[",4]` the cell is reported before
    // the bad bracket. 1e999 parses as JSON but exceeds the range of a double, and is refused as a
    // width.
    const Case cases[] = {
        {R"(["g",[]])", nullptr},
        {R"(["g"])", "g: row"},
        {R"(["g",3])", "g: row"},
        {R"(["g",[["i","x"]],"extra"])", nullptr},
        {R"(["i"])", "i: text"},
        {R"(["i",7])", "i: text"},
        {R"(["i","x","y"])", nullptr},
        {R"(["t",null])", "t: text"},
        {R"(["s",1e999])", "s: em"},
        {R"(["s","1"])", "s: em"},
        {R"(["s"])", "s: em"},
        {R"(["s",0])", nullptr},
        {R"(["s",0.17])", nullptr},
        {R"(["^_",["i","x"],["g",[]]])", "unknown node ^_ with 2 arguments"},
        {R"(["__",["i","x"]])", "unknown node __ with 1 arguments"},
        {R"(["^_",["i","w"],["g",[["i","n"]]],["g",[["n","2"]]]])", nullptr},
        {R"(["^",["i","x"]])", "unknown node ^ with 1 arguments"},
        {R"(["_",["i","w"],["g",[["i","c"]]]])", nullptr},
        {R"(["f",["n","1"],["n","2"],0])", nullptr},
        {R"(["f",["n","1"],["n","2"],"text"])", nullptr},
        {R"(["f",["n","1"]])", "unknown node f with 1 arguments"},
        {R"(["q",["g",[["i","a"]]]])", nullptr},
        {R"(["q"])", "unknown node q with 0 arguments"},
        {R"(["q",["i","a"],["i",1]])", "i: text"},
        {R"(["a","hat",["g",[["i","x"]]]])", nullptr},
        {R"(["a",1,["i","x"]])", "a: text"},
        {R"(["d","(","",["i","x"]])", nullptr},
        {R"(["d","(",null,["i","x"]])", "d: text"},
        {R"(["L","∑",null,null])", nullptr},
        {R"(["L","∑",["g",[["i","i"]]],null])", nullptr},
        {R"(["L","∑",null])", "unknown node L with 2 arguments"},
        {R"(["L",5,null,null])", "L: text"},
        {R"(["m",[[["i","a"]],3],"[","]"])", "m: row"},
        {R"(["m",[],"[","]"])", nullptr},
        {R"(["m",[],"[",4])", "m: text"},
        {R"(["m",{},"[","]"])", "m: rows"},
        {R"(["m",[[["i",2]]],"[",4])", "i: text"},
        {R"(["m",[]])", "unknown node m with 1 arguments"},
        {R"(["x",1])", "unknown node x with 1 arguments"},
        {R"([["i","x"]])", R"(not a node: [["i","x"]])"},
        {R"([])", "not a node: []"},
        {R"("x")", R"(not a node: "x")"},
        {R"(null)", "not a node: null"},
        // only the first fault is named
        {R"(["g",[["i","x"],["i"],["q"]]])", "i: text"},
        {R"(["g",[["^",["i","x"],["g",[{"a":1}]]]]])", R"(not a node: {"a":1})"},
    };
    for (const Case& c : cases) {
        const kz::Result<kz::Done, std::string> checked = kestro::check_formula(json(c.tree));
        if (c.fault) {
            EXPECT_FALSE(checked.ok()) << c.tree;
            // error() is read only from a failed result. The checks are EXPECT and not ASSERT, so
            // a mismatch does not stop the remaining trees from being tested. The whole message is
            // compared here, not just its start.
            if (!checked.ok()) {
                EXPECT_EQ(checked.error(), c.fault) << c.tree;
            }
        } else {
            EXPECT_TRUE(checked.ok()) << c.tree << ": " << checked.error();
        }
    }
}

}  // namespace

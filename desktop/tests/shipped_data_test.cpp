// The documents compiled into the program: the model index and the control
// model's descriptor read, agree with each other and with the model pack, and
// every worked example runs and explains itself. A descriptor that does not
// read would become empty without a word, so these tests are what keep a
// typo from shipping a window without formulas.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kestro/compute.h"
#include "kestro/data.h"
#include "kz/pack.h"

namespace {

// The document is read once, on first use, and shared by the tests below. If it does not read, the
// failure is reported in whichever test asked first; the later ones get an empty descriptor and
// fail on their own checks.
const kestro::ModelDescriptor& shipped_descriptor() {
    static const kestro::ModelDescriptor d = [] {
        auto read = kestro::read_model_descriptor(kestro::control_descriptor_text());
        EXPECT_TRUE(read.ok()) << read.error();
        return read.ok() ? std::move(read).value() : kestro::ModelDescriptor{};
    }();
    return d;
}

const kestro::IndexModel& shipped_model() {
    static const kestro::IndexModel m = [] {
        auto read = kestro::read_index(kestro::model_index_text());
        EXPECT_TRUE(read.ok()) << read.error();
        // The list is checked for being empty before its first element is taken. An index that
        // reads but lists no model gives a default model here, and the size check in the next test
        // reports the cause.
        return read.ok() && !read.value().empty() ? read.value()[0] : kestro::IndexModel{};
    }();
    return m;
}

TEST(ShippedIndex, HoldsTheControlModel) {
    // Read again instead of using the shared model, because the number of models in the document
    // is checked here and the shared helper keeps just the first.
    auto read = kestro::read_index(kestro::model_index_text());
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read.value().size(), 1u);
    const kestro::IndexModel& m = shipped_model();
    EXPECT_EQ(m.id, "control_systems");
    EXPECT_EQ(m.display, "Control Systems");
    EXPECT_EQ(m.field, "Engineering");
    EXPECT_EQ(m.version, ctrl::kModelVersion);
    // One topic per area of the pack entries' "area / subtopic" topics (first letter in upper case), the areas
    // in alphabetical order, and every procedure of the pack listed once, under the topic of its area.
    std::map<std::string, std::string> area_of;
    // The map keeps its areas sorted by name, and that is what the order of the index's topics is
    // compared with further down.
    std::map<std::string, std::size_t> per_area;
    for (const kz::ProcedureSpec& p : ctrl::control_model().procedures) {
        // A topic of the form "area / subtopic" is cut at the separator. If there is no separator
        // the search returns npos and the whole topic is taken as the area.
        std::string area = p.topic.substr(0, p.topic.find(" / "));
        // Has to come before the next line, which writes to the first character.
        ASSERT_FALSE(area.empty()) << p.key << " has no topic";
        // The inner cast is needed because toupper is undefined for negative values, which a plain
        // char can hold for bytes outside ASCII.
        area[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(area[0])));
        area_of[p.key] = area;
        ++per_area[area];
    }
    // The loop below moves an iterator over the areas in step with the topics. Equal sizes keep it
    // from running past the end of the map.
    ASSERT_EQ(m.topics.size(), per_area.size());
    std::set<std::string> keys;
    auto area = per_area.begin();
    for (std::size_t i = 0; i < m.topics.size(); ++i, ++area) {
        EXPECT_EQ(m.topics[i].name, area->first);
        EXPECT_EQ(m.topics[i].caps.size(), area->second) << m.topics[i].name;
        for (const kestro::IndexCap& cap : m.topics[i].caps) {
            EXPECT_TRUE(keys.insert(cap.key).second) << cap.key << " twice";
            EXPECT_EQ(cap.kind, "procedure") << cap.key;
            // A key that the pack does not have gets an empty area from the map's subscript, which
            // does not match the topic's name. So this line also finds index entries without a
            // procedure.
            EXPECT_EQ(area_of[cap.key], m.topics[i].name) << cap.key;
        }
    }
    // No key occurs twice and each one belongs to a procedure, so equal numbers mean that no
    // procedure is missing from the index.
    EXPECT_EQ(keys.size(), ctrl::control_model().procedures.size());
    ASSERT_FALSE(m.topics[0].caps.empty());
    EXPECT_EQ(m.topics[0].caps[0].key, "ctrl_lag_design");
    EXPECT_EQ(m.topics[0].caps[0].title, "Lag compensator placement");
    // the loaded index is the same entry
    ASSERT_EQ(kestro::load_index().size(), 1u);
    EXPECT_EQ(kestro::load_index()[0].topics.size(), m.topics.size());
}

TEST(ShippedDescriptor, ReadsAndMatchesTheIndex) {
    const kestro::ModelDescriptor& d = shipped_descriptor();
    EXPECT_EQ(d.id, "control_systems");
    EXPECT_EQ(d.dist, "control-systems-kestro");
    EXPECT_EQ(d.display, "Control Systems");
    EXPECT_EQ(d.version, ctrl::kModelVersion);
    std::map<std::string, std::string> titles;
    for (const kestro::IndexTopic& topic : shipped_model().topics)
        for (const kestro::IndexCap& cap : topic.caps) titles[cap.key] = cap.title;
    // Together with the lookup in the loop this makes the two sets of keys equal: same size, and
    // each key of the index found in the descriptor. A capability that stands in the descriptor
    // alone would show up here.
    ASSERT_EQ(d.caps.size(), titles.size());
    for (const auto& [key, title] : titles) {
        auto it = d.caps.find(key);
        // Stops the test on a missing key, since the lines after it follow the iterator.
        ASSERT_NE(it, d.caps.end()) << key;
        EXPECT_EQ(it->second.name, title) << key;
        EXPECT_EQ(it->second.kind, "procedure") << key;
        EXPECT_FALSE(it->second.question.empty()) << key;
        EXPECT_FALSE(it->second.purpose.empty()) << key;
        EXPECT_FALSE(it->second.target) << key;
    }
    // the descriptor the program reads is the shipped one, not an empty one
    EXPECT_EQ(kestro::model_descriptor("control_systems")->caps.size(), d.caps.size());
}

TEST(ShippedDescriptor, EveryCapabilityHasItsExplanation) {
    const kestro::ModelDescriptor& d = shipped_descriptor();
    // The same argument by numbers: as many explanations as capabilities, and each explanation
    // under a known key, leave no capability without one.
    EXPECT_EQ(d.explain.size(), d.caps.size());
    for (const auto& [key, explain] : d.explain) {
        EXPECT_TRUE(d.caps.count(key)) << key;
        // Tests for presence before looking at the content, so a missing text and an empty one
        // both fail here without a missing one being read.
        EXPECT_TRUE(explain.short_text && !explain.short_text->empty()) << key;
        EXPECT_TRUE(explain.standard_text && !explain.standard_text->empty()) << key;
    }
    EXPECT_TRUE(d.explain.count("ctrl_discrete_lyapunov"));
    EXPECT_TRUE(d.explain.count("ctrl_dlqr"));
}

TEST(ShippedDescriptor, EveryFormulaTreePassesTheCheck) {
    for (const auto& [key, cap] : shipped_descriptor().caps) {
        // An assertion, since the tree is dereferenced on the next line. It ends the test at the
        // first capability without a tree, so later ones are not reported until that is mended.
        ASSERT_TRUE(cap.math) << key << " has no formula tree";
        const kz::Result<kz::Done, std::string> checked = kestro::check_formula(*cap.math);
        EXPECT_TRUE(checked.ok()) << key << ": " << checked.error();
        ASSERT_FALSE(cap.eq.empty()) << key;
        for (const kestro::EqRun& run : cap.eq) {
            EXPECT_LE(run.style, 2) << key;
            EXPECT_FALSE(run.text.empty()) << key;
        }
        if (!cap.cond_math.empty()) {
            // Trees and conditions are matched by position, so the list of trees is either left
            // out completely or has one place per condition. A condition without a tree keeps an
            // empty place, which the loop below steps over.
            EXPECT_EQ(cap.cond_math.size(), cap.conditions.size()) << key;
        }
        for (std::size_t i = 0; i < cap.cond_math.size(); ++i)
            if (cap.cond_math[i]) {
                const kz::Result<kz::Done, std::string> condition = kestro::check_formula(*cap.cond_math[i]);
                EXPECT_TRUE(condition.ok()) << key << " condition " << i << ": " << condition.error();
            }
        for (const kz::json::Value& c : cap.conditions) EXPECT_TRUE(c.is_string()) << key;
    }
}

// Runs from the pack to the descriptor and compares names, outputs and conditions exactly and in
// order. A change of wording in the pack therefore has to be made in the descriptor too.
TEST(ShippedDescriptor, AgreesWithThePackForEveryProcedureInIt) {
    const kz::Model& model = ctrl::control_model();
    const kestro::ModelDescriptor& d = shipped_descriptor();
    for (const kz::ProcedureSpec& p : model.procedures) {
        auto it = d.caps.find(p.key);
        ASSERT_NE(it, d.caps.end()) << p.key << " is in the pack but not in the descriptor";
        const kestro::CapData& cap = it->second;
        EXPECT_EQ(cap.name, p.name) << p.key;
        // The outputs are compared by position below, so the lengths must agree before the loop
        // starts.
        ASSERT_EQ(cap.outputs.size(), p.outputs.size()) << p.key;
        for (std::size_t i = 0; i < p.outputs.size(); ++i) {
            const kz::OutputSpec& o = p.outputs[i];
            EXPECT_EQ(cap.outputs[i].symbol, o.symbol) << p.key;
            EXPECT_EQ(cap.outputs[i].meaning, o.meaning) << p.key << " " << o.symbol;
            // The kind's unit, else a unit that the symbol or meaning names.
            const std::string& unit = cap.outputs[i].unit;
            // The branches are in order of precedence. The output's kind decides first, then the
            // ending of its symbol, and whatever is left may have no unit or one from the short
            // list.
            if (o.kind == "time" || o.kind == "angular_frequency") {
                EXPECT_EQ(unit, o.kind == "time" ? "s" : "rad/s") << p.key << " " << o.symbol;
            } else if (o.symbol.ends_with("_deg")) {
                EXPECT_EQ(unit, "deg") << p.key << " " << o.symbol;
            } else if (o.symbol.ends_with("_db")) {
                EXPECT_EQ(unit, "dB") << p.key << " " << o.symbol;
            } else if (!unit.empty()) {
                // A unit not in this set fails the test, so a new output with another unit needs
                // an entry here as well.
                const std::set<std::string> named{"s", "rad/s", "1/s", "rad", "deg", "dB", "%", "rad/s per V"};
                EXPECT_TRUE(named.contains(unit)) << p.key << " " << o.symbol << ": " << unit;
            }
        }
        std::vector<std::string> conditions;
        for (const kz::json::Value& c : cap.conditions) conditions.push_back(c.is_string() ? c.as_string() : "");
        // A condition that is not a string becomes an empty one, so that it shows up as a
        // difference from the pack's text instead of being read as a string.
        EXPECT_EQ(conditions, p.assumptions) << p.key;
        for (const auto& [symbol, value] : cap.example) {
            bool declared = false;
            // Looks through the declared inputs by symbol, so an example value left behind after
            // an input was renamed is reported by name.
            for (const kz::InputSpec& in : p.inputs) declared = declared || in.symbol == symbol;
            EXPECT_TRUE(declared) << p.key << ": the example gives " << symbol << ", which is no input";
            EXPECT_EQ(value.second, "") << p.key << " " << symbol;
        }
    }
}

// Fills one explanation template from a run of the page, as the request run does.
std::optional<std::string> fill(const kestro::CapabilityPage& page, const std::string& templ) {
    // Takes the path of a request step by step: the page's inputs are written as request text, the
    // text is parsed back into given values, the capability is run, and its answer is read with
    // the explanation attached. An empty result means that the template could not be filled.
    kestro::RequestText request = kestro::write_request(page.key, page.inputs, page.target);
    std::vector<kz::GivenPair> given;
    auto parsed = kz::json::parse(request.text);
    // Relies on the written request being valid JSON with an "inputs" object; neither is checked
    // at this point.
    for (const auto& [name, value] : parsed.value().find("inputs")->members())
        given.emplace_back(name, kz::input_from_json(value));
    kz::Answer answer = kz::run_capability(ctrl::control_model(), page.key, given, page.target);
    // The given template is the only text in this explanation, so the result cannot come from
    // another one when it fails to fill.
    kestro::Explain explain{std::nullopt, templ};
    // The context holds addresses of the page, the explanation and the request. They all live
    // until this function returns, and the answer is read before that.
    kestro::AnswerContext context{&page.inputs, page.target, nullptr, &explain, &request.explain_inputs};
    return kestro::read_computed_answer(kestro::answer_json(answer), 0.0, context).explanation;
}

// The PID gains of the tunings carry their units beside the value: Ki = Kp/Ti
// in 1/s and Kd = Kp Td in s (for a dimensionless Kp), as Ti and Td in s.
TEST(ShippedDescriptor, PidGainsShowTheirUnits) {
    const kestro::ModelDescriptor& d = shipped_descriptor();
    const std::pair<const char*, const char*> units[] = {{"Ki", "1/s"}, {"Kd", "s"}, {"Ti", "s"}, {"Td", "s"}};
    for (const char* key : {"ctrl_zn_ultimate", "ctrl_zn_reaction", "ctrl_zn_from_plant", "ctrl_cohen_coon",
                            "ctrl_simc_pi", "ctrl_pid_standard_to_parallel", "ctrl_pi_pole_placement"}) {
        auto it = d.caps.find(key);
        ASSERT_NE(it, d.caps.end()) << key;
        // Counts the outputs Ki and Kd that were found. Without it, a tuning whose gains had been
        // renamed would match no row of the table and pass with nothing compared.
        std::size_t gains = 0;
        for (const auto& o : it->second.outputs)
            for (const auto& [symbol, unit] : units)
                if (o.symbol == symbol) {
                    EXPECT_EQ(o.unit, unit) << key << " " << symbol;
                    // Within the table the symbols that start with K are the two gains. Ti and Td
                    // are checked for their unit but do not count.
                    if (symbol[0] == 'K') ++gains;
                }
        EXPECT_GE(gains, 1u) << key;
    }
}

TEST(ShippedDescriptor, EveryWorkedExampleRunsAndExplainsItself) {
    const kz::Model& model = ctrl::control_model();
    for (const kz::ProcedureSpec& p : model.procedures) {
        auto page = kestro::load_capability_page(p.key);
        ASSERT_TRUE(page) << p.key;
        // Runs the example with the inputs and target that the page is loaded with, so it is the
        // page's own values that have to solve.
        kestro::RequestRun run = kestro::run_request(kestro::native_models()[0], p.key, page->inputs, page->target);
        EXPECT_EQ(run.answer.outcome, "SOLVED") << p.key << ": " << run.answer.message << "\n" << run.request;
        // The expectation above has already reported the failure with its message and request, so
        // the loop goes on to the next procedure instead of checking an answer that is not there.
        if (!run.answer.solved) continue;
        EXPECT_EQ(run.answer.values.size(), p.outputs.size()) << p.key;
        // The expected unit is worked out from the row's own texts, the symbol's ending before the
        // meaning's. A row that matches none of the four patterns has no expectation and is not
        // compared.
        for (const kestro::AnswerRow& row : run.answer.values) {
            EXPECT_FALSE(row.meaning.empty()) << p.key;
            // A unit that lives in the meaning is shown beside the value.
            const char* shown = row.symbol.ends_with("_deg")          ? "deg"
                                : row.symbol.ends_with("_db")         ? "dB"
                                : row.meaning.ends_with("(rad/s)")    ? "rad/s"
                                : row.meaning.ends_with("in seconds") ? "s"
                                                                      : nullptr;
            if (shown != nullptr) {
                EXPECT_EQ(row.unit, shown) << p.key << " " << row.symbol;
            }
        }
        const kestro::Explain* explain = kestro::cap_explain("control_systems", p.key);
        ASSERT_TRUE(explain) << p.key << " has no explanation";
        // both templates fill, so the standard one is no dead text
        ASSERT_TRUE(run.answer.explanation) << p.key << " does not explain its worked example";
        // The run has to have chosen the short template: filling that one separately must give
        // exactly the same text.
        EXPECT_EQ(run.answer.explanation, fill(*page, *explain->short_text)) << p.key;
        // The run does not show the standard text, so it is filled here from the same page.
        // Otherwise a placeholder that cannot be filled would go unnoticed.
        auto standard = fill(*page, *explain->standard_text);
        EXPECT_TRUE(standard) << p.key << ": the standard explanation does not fill";
        for (const std::optional<std::string>* text : {&run.answer.explanation, &standard})
            if (*text) {
                // Two blanks in a row are what a value that came out empty would leave between its
                // neighbours.
                EXPECT_EQ((*text)->find("  "), std::string::npos) << p.key << ": " << **text;
                // A unit the template writes is not written again by the value.
                for (const char* twice : {" s s", "rad/s rad/s", "dB dB", "deg deg", "deg degrees"}) {
                    // The blank in front of " s s" makes the first s stand alone, so that words
                    // ending in s, as in "poles same", do not match.
                    EXPECT_EQ((*text)->find(twice), std::string::npos) << p.key << ": " << **text;
                }
                // A negative margin is read out as an unstable loop.
                if ((*text)->find("margin of -") != std::string::npos) {
                    EXPECT_NE((*text)->find("unstable"), std::string::npos) << p.key << ": " << **text;
                }
                // A count of one takes the singular.
                for (const char* noun : {" 1 roots", " 1 poles", " 1 points", " 1 cycles", " 1 encirclements",
                                         " 1 times", " 1 sign changes", " -1 net clockwise encirclements"}) {
                    // The blank before the number keeps larger counts out: "11 poles" is correct
                    // and does not contain " 1 poles".
                    EXPECT_EQ((*text)->find(noun), std::string::npos) << p.key << ": " << **text;
                }
            }
    }
}

// The text is compared in full, so a new wording of this question in the shipped data has to be
// repeated here.
TEST(ShippedDescriptor, TheFirstExampleQuestion) {
    EXPECT_EQ(kestro::first_example_question("control_systems"),
              std::optional<std::string>("lag compensator design: beta = 10, w_c = 1"));
}

}  // namespace

// The control pack's documented questions: the pack holds what the
// generator makes of the procedures' example questions, and every form is
// answered on the form path as it documents.
#include <gtest/gtest.h>

#include <string>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "documented_forms.h"
#include "kz/ask.h"

namespace {

using kz::json::Value;

std::string text_of(const Value* v) { return v && v->is_string() ? v->as_string() : "<none>"; }

TEST(DocumentedForms, ThePackHoldsWhatTheGeneratorMakes) {
    const kz::Model& model = ctrl::control_model();
    const Value generated = ctrl::documented_forms(model);
    ASSERT_TRUE(generated.is_array());
    const std::vector<Value>& forms = generated.items();
    // The loop below indexes model.forms by the generator's count, so a difference in length has
    // to stop the test here.
    ASSERT_EQ(model.forms.size(), forms.size())
        << "the pack's forms differ from the generator's: run bash scripts/gen_forms.sh";
    for (std::size_t i = 0; i < forms.size(); ++i)
        EXPECT_EQ(kz::json::write(model.forms[i]), kz::json::write(forms[i]))
            << "form " << i << " differs from the generator's: run bash scripts/gen_forms.sh";
}

TEST(DocumentedForms, ReplacesOnlyTheFormsMember) {
    // The question text holds a bracket inside quotes: a search for the end of the array that
    // ignored quoting would stop at x] and cut the member short.
    const std::string base = "{\n \"terms\": {},\n \"forms\": [{\"q\": \"x]\"}],\n \"skipped\": []\n}\n";
    const Value forms = Value::array({Value::object({{"q", Value::string("a")}}), Value::object()});
    EXPECT_EQ(ctrl::with_forms(base, forms),
              "{\n \"terms\": {},\n \"forms\": [\n  {\"q\":\"a\"},\n  {}\n ],\n \"skipped\": []\n}\n");
    // An empty array goes in as [] on the member's own line, while a filled one gets one line per
    // form.
    EXPECT_EQ(ctrl::with_forms(base, Value::array()), "{\n \"terms\": {},\n \"forms\": [],\n \"skipped\": []\n}\n");
    // The same member in a text laid out on a single line gives nullopt, not a changed text.
    EXPECT_EQ(ctrl::with_forms("{\"forms\": []}", forms), std::nullopt);
}

// Every form reads on the form path: a solved one with its key, its inputs
// and a solved run; a keyless one with its outcome. The check of every slot
// reads with the check's inputs.
TEST(DocumentedForms, EveryFormIsAnsweredAsItDocuments) {
    const kz::Model& model = ctrl::control_model();
    const auto index = kz::capability_index(model);
    std::size_t solved = 0, keyless = 0, slot_checks = 0;
    for (const Value& form : model.forms) {
        const std::string q = text_of(form.find("q"));
        const Value record = kz::ask(model, q);
        EXPECT_EQ(text_of(record.find("reading")), "form") << q;
        EXPECT_EQ(text_of(record.find("outcome")), text_of(form.find("outcome"))) << q;
        // Any outcome but SOLVED counts as keyless, and only its reading and outcome are compared.
        if (text_of(form.find("outcome")) != "SOLVED") {
            ++keyless;
            continue;
        }
        ++solved;
        EXPECT_EQ(text_of(record.find("capability")), text_of(form.find("key"))) << q;
        ASSERT_NE(record.find("inputs"), nullptr) << q;
        EXPECT_TRUE(kz::json_equal(*record.find("inputs"), *form.find("inputs")))
            << q << ": " << kz::json::write(*record.find("inputs"));

        // The documented question of this form and its slots.
        const std::vector<kz::Token> tokens = kz::tokenize_question(q);
        // The pair holds token positions, and subspan takes a length, hence end - start. The span
        // only views tokens, which must outlive it.
        const auto [start, end] = kz::strip_question_fillers(tokens);
        const std::span<const kz::Token> core = std::span<const kz::Token>(tokens).subspan(start, end - start);
        const kz::DocumentedQuestion* doc = nullptr;
        // Several documented questions may share a key, so the one wanted must also read this
        // question's tokens; the first match is kept.
        for (const kz::DocumentedQuestion& d : index->documented)
            if (!doc && d.key == text_of(form.find("key")) && kz::read_documented_form(d, core)) doc = &d;
        ASSERT_NE(doc, nullptr) << q;
        for (const Value& check : form.find("checks")->items()) {
            const Value& inputs = *check.find("inputs");
            // A check counts only if it changes the value of at least one input bound to a slot;
            // the others are skipped.
            bool slot = false;
            for (const kz::FormBinding& b : doc->bindings) {
                const Value* was = form.find("inputs")->find(b.name);
                if (std::holds_alternative<kz::FormBinding::Slot>(b.source) && was &&
                    !kz::json_equal(*was, *inputs.find(b.name)))
                    slot = true;
            }
            if (!slot) continue;
            ++slot_checks;
            const Value checked = kz::ask(model, text_of(check.find("q")));
            EXPECT_EQ(text_of(checked.find("reading")), "form") << text_of(check.find("q"));
            ASSERT_NE(checked.find("inputs"), nullptr);
            EXPECT_TRUE(kz::json_equal(*checked.find("inputs"), inputs))
                << text_of(check.find("q")) << ": " << kz::json::write(*checked.find("inputs"));
        }
    }
    // Without these counts the test would pass on an empty pack, or on one where no check ever
    // varied a slot.
    EXPECT_GT(solved, 0u);
    EXPECT_GT(keyless, 0u);
    EXPECT_GT(slot_checks, 0u);
}

}  // namespace

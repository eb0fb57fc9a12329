// The figures of every procedure's structured example through the engine's
// figure request on the control model: each figure a well-formed document
// that renders, slugs unique within an answer.
#include <set>
#include <string>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/figures.h"
#include "kz/figures/chooser.h"
#include "kz/json.h"
#include "kz/py.h"
#include "procedure_requests.h"
#include "svg_support.h"

namespace {

using kz::json::Value;

Value parsed(const std::string& text) {
    auto r = kz::json::parse(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : Value();
}

// Runs the request as the desktop's request runner does and leaves it in the
// thread's run cache.
kz::Answer run_and_remember(const Value& request) {
    const kz::FigureRequest r = kz::read_figure_request(request);
    const std::uint64_t before = kz::WorkBudget::used();
    kz::Answer answer = kz::run_capability(ctrl::control_model(), r.key, r.inputs, r.target);
    kz::remember_run(request, answer, kz::WorkBudget::used() - before);
    return answer;
}

TEST(AnswerFigures, EveryStructuredExampleGetsDrawableFigures) {
    const kz::Model& model = ctrl::control_model();
    std::size_t with_figures = 0;
    // Answers whose only outputs are matrices get their entries as a map.
    const std::set<std::string> matrix_only = {"ctrl_lyapunov", "ctrl_discrete_lyapunov", "ctrl_ctrb_gramian",
                                               "ctrl_obsv_gramian", "ctrl_state_transition"};
    std::set<std::string> mapped;
    for (const kz::ProcedureSpec& p : model.procedures) {
        const std::optional<std::string> example = ctrl_test::example_request(p.structured_example);
        ASSERT_TRUE(example) << p.key;
        Value request = parsed(*example);
        // Without the clock, and a budget of runs that keeps the sanitizer build quick.
        request.set("clock", Value::boolean(false));
        request.set("budget", Value::integer(30));
        ASSERT_EQ(run_and_remember(request).outcome, "SOLVED") << p.key;

        const Value list = parsed(kz::figures_json(model, kz::json::write(request)));
        ASSERT_TRUE(list.is_array()) << p.key;
        EXPECT_LE(list.items().size(), 8u) << p.key;
        std::set<std::string> slugs;
        for (const Value& f : list.items()) {
            ASSERT_TRUE(f.is_object());
            ASSERT_EQ(f.members().size(), 5u);
            const char* names[] = {"slug", "kind", "title", "svg", "caption"};
            for (std::size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(f.members()[i].first, names[i]) << p.key;
                ASSERT_TRUE(f.members()[i].second.is_string()) << p.key;
            }
            const std::string& slug = f.find("slug")->as_string();
            EXPECT_TRUE(slugs.insert(slug).second) << p.key << ": slug " << slug << " twice";
            const std::string& svg = f.find("svg")->as_string();
            EXPECT_EQ(kz::test_svg::figure_problems(svg), "") << p.key << " " << slug;
            EXPECT_TRUE(kz::test_svg::rasterize_figure(svg, 1.0f)) << p.key << " " << slug;
            if (matrix_only.count(p.key) && f.find("kind")->as_string() == "matrix") mapped.insert(p.key);
        }
        if (!list.items().empty()) ++with_figures;
    }
    EXPECT_GT(with_figures, 0u);
    EXPECT_EQ(mapped, matrix_only);
}

// Every answer with a number gets a figure even when the model draws none of
// its own and no run is left for the chooser: its values as bars at least.
TEST(AnswerFigures, EveryNumericAnswerGetsAFigureWithoutNativeFigures) {
    kz::Model model = ctrl::control_model();
    model.native_figures = nullptr;
    std::size_t numeric = 0;
    for (const kz::ProcedureSpec& p : model.procedures) {
        const std::optional<std::string> example = ctrl_test::example_request(p.structured_example);
        ASSERT_TRUE(example) << p.key;
        Value request = parsed(*example);
        request.set("clock", Value::boolean(false));
        request.set("budget", Value::integer(1));
        const kz::FigureRequest r = kz::read_figure_request(request);
        const kz::Answer answer = kz::run_capability(model, r.key, r.inputs, r.target);
        ASSERT_EQ(answer.outcome, "SOLVED") << p.key;
        kz::remember_run(request, answer, 2000);
        bool has_number = false;
        for (const kz::OutputRecord& o : kz::output_records(model, r.key, answer))
            has_number = has_number || kz::finite_json_number(o.value).has_value();
        const Value list = parsed(kz::figures_json(model, kz::json::write(request)));
        ASSERT_TRUE(list.is_array()) << p.key;
        for (const Value& f : list.items())
            EXPECT_EQ(kz::test_svg::figure_problems(f.find("svg")->as_string()), "") << p.key;
        if (!has_number) continue;
        ++numeric;
        EXPECT_FALSE(list.items().empty()) << p.key;
    }
    EXPECT_GT(numeric, 50u);
}

TEST(AnswerFigures, ControllerTypeGetsBarsOverItsChoices) {
    const kz::Model& model = ctrl::control_model();
    const std::string text =
        R"({"key":"ctrl_zn_ultimate","inputs":{"Ku":"10","Pu":"4","controller":"PID"},"target":null,)"
        R"("clock":false,"budget":60})";
    const Value request = parsed(text);
    const kz::Answer answer = run_and_remember(request);
    ASSERT_EQ(answer.outcome, "SOLVED");

    const Value list = parsed(kz::figures_json(model, text));
    const Value* bars = nullptr;
    for (const Value& f : list.items())
        if (f.find("title")->as_string().find("for each choice of controller type") != std::string::npos) bars = &f;
    ASSERT_NE(bars, nullptr) << kz::json::write(list);
    EXPECT_EQ(bars->find("kind")->as_string(), "bars");
    const std::string& svg = bars->find("svg")->as_string();
    for (const char* choice : {">P<", ">PI<", ">PID<"}) EXPECT_NE(svg.find(choice), std::string::npos) << choice;
    // P and PI in the colour of the choices not taken, PID highlighted.
    std::size_t others = 0;
    for (std::size_t at = svg.find("class=\"kzp-b4\""); at != std::string::npos;
         at = svg.find("class=\"kzp-b4\"", at + 1))
        ++others;
    EXPECT_EQ(others, 2u);
    EXPECT_EQ(kz::test_svg::figure_problems(svg), "");

    // Two runs for three choices: the user's own PID comes from the answer.
    const kz::FigureRequest r = kz::read_figure_request(request);
    kz::FigureRunner runner = kz::make_figure_runner(model, r.key, r.target, 60u, std::nullopt, 2000u, false);
    const kz::AnswerFacts facts =
        kz::answer_facts(model, r.key, answer, kz::output_records(model, r.key, answer), r.inputs);
    std::size_t controller = 0;
    while (r.inputs[controller].first != "controller") ++controller;
    const std::optional<kz::FigureDrawing> drawn = kz::choice_bars(runner, facts, controller);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(runner.runs_started, 2u);
    EXPECT_NE(drawn->description.find("; PID: "), std::string::npos) << drawn->description;
}

// The chooser's plane vectors show two-entry list outputs, unless the
// model's own figure already shows those vectors: a capability never shows
// the same picture twice, nor two figures under one title.
TEST(AnswerFigures, TwoEntryListOutputsGetTheVectorsFigureOnce) {
    const kz::Model& model = ctrl::control_model();
    const auto figures_of = [&](const std::string& text) {
        EXPECT_EQ(run_and_remember(parsed(text)).outcome, "SOLVED") << text;
        return parsed(kz::figures_json(model, text));
    };
    const Value ackermann =
        figures_of(R"({"key":"ctrl_ackermann","inputs":{"A":"0 1; 0 0","B":"0, 1","alpha":"1, 4, 4"},"target":null,)"
                   R"("clock":false,"budget":60})");
    const Value* vectors = nullptr;
    for (const Value& f : ackermann.items())
        if (f.find("title")->as_string() == "The vectors in the plane") vectors = &f;
    ASSERT_NE(vectors, nullptr) << kz::json::write(ackermann);
    EXPECT_EQ(vectors->find("kind")->as_string(), "points");
    EXPECT_EQ(vectors->find("caption")->as_string().rfind("Each vector drawn from the origin: ", 0), 0u);
    EXPECT_EQ(kz::test_svg::figure_problems(vectors->find("svg")->as_string()), "");
    EXPECT_TRUE(kz::test_svg::rasterize_figure(vectors->find("svg")->as_string(), 1.0f));

    const Value lqr =
        figures_of(R"({"key":"ctrl_lqr","inputs":{"A":[[0,1],[0,0]],"B":[0,1],"Q":[[1,0],[0,1]],"R":1},"target":null,)"
                   R"("clock":false,"budget":60})");
    std::set<std::string> titles, kinds;
    for (const Value& f : lqr.items()) {
        EXPECT_TRUE(titles.insert(f.find("title")->as_string()).second) << f.find("title")->as_string();
        kinds.insert(f.find("kind")->as_string());
    }
    EXPECT_TRUE(kinds.contains("vectors"));  // the model's own
    EXPECT_FALSE(kinds.contains("points"));
}

TEST(AnswerFigures, TransferFunctionValueGetsLiveSweeps) {
    const kz::Model& model = ctrl::control_model();
    const std::string text =
        R"({"key":"ctrl_tf_evaluate","inputs":{"num":"1","den":"1, 1","s_re":"0","s_im":"1"},"target":null,)"
        R"("clock":false})";
    const Value request = parsed(text);
    ASSERT_EQ(run_and_remember(request).outcome, "SOLVED");

    kz::ChooserRecord record;
    const kz::FigureRequest r = kz::read_figure_request(request);
    const std::vector<kz::Figure> figures =
        kz::choose_figures(model, r.key, r.inputs, r.target, r.budget, r.ms, kz::cached_run(request), r.clock, &record);
    std::size_t live = 0;
    for (const kz::Figure& f : figures) {
        if (f.slug.rfind("ctrl-tf-evaluate-live-", 0) != 0) continue;
        ++live;
        EXPECT_EQ(f.slug, "ctrl-tf-evaluate-live-" + std::to_string(live));
        EXPECT_NE(f.svg.find("id=\"kzr-ctrl-tf-evaluate-" + std::to_string(live) + "-t\""), std::string::npos);
        EXPECT_NE(f.svg.find("viewBox=\"0 0 520 340\""), std::string::npos);
        EXPECT_TRUE(f.kind == "curve" || f.kind == "sensitivity") << f.kind;
    }
    EXPECT_GE(live, 1u);
    EXPECT_LE(record.own_runs, 120u);  // no budget, no clock: the default limit

    // The same request through the entry gives the same list.
    EXPECT_EQ(kz::figures_json(model, text), kz::figure_list_json(figures));
}

}  // namespace

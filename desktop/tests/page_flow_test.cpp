// The capability page flow with the real control model: opening pages,
// placing a question's values, the ask box's history, the hint, the compute
// and ask jobs with their generations, the job results the frame applies and
// the debounced computation on an injected clock.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <thread>

#include "imgui_internal.h"

#include "app_fixture.h"
#include "kestro/app.h"

namespace {

using kestro::View;
using kestro::test::AppFixture;
using namespace std::chrono_literals;

class PageFlow : public AppFixture {};

kestro::SearchHit hit(std::string key) {
    kestro::SearchHit h;
    h.model_id = "control_systems";
    h.title = key;
    h.key = std::move(key);
    return h;
}

TEST_F(PageFlow, OpeningACapabilityBuildsItsPageAndComputesTheWorkedExample) {
    kestro::open_capability(app_, "control_systems", "ctrl_dc_gain", true);
    ASSERT_EQ(app_.view.kind, View::Kind::capability);
    EXPECT_EQ(page().title, "DC gain and final value of a step response");
    EXPECT_EQ(page().topic, "Transfer functions");
    EXPECT_EQ(input("num").value, "10");
    EXPECT_EQ(input("den").value, "1, 3, 2");
    EXPECT_FALSE(page().changed);
    EXPECT_TRUE(page().computing);
    EXPECT_EQ(app_.compute_generation, 1u);
    EXPECT_EQ(app_.last_opened, (std::pair<std::string, std::string>{"control_systems", "ctrl_dc_gain"}));

    ASSERT_EQ(outstanding(), 0u);
    ASSERT_TRUE(page().answer);
    EXPECT_TRUE(page().answer->solved) << page().answer->message;
    EXPECT_FALSE(page().computing);
    ASSERT_FALSE(page().answer->values.empty());
    EXPECT_EQ(page().answer->values[0].symbol, "dc_gain");
    // Every figure of the answer came with its first image, made a texture.
    EXPECT_EQ(shell_.textures, static_cast<int>(page().figures.size()));

    // Keys without a page, and other models, leave the page and start nothing.
    const kestro::OpenPage* before = app_.view.page.get();
    app_.enlarged = 0;
    for (const auto& [model, key] : std::vector<std::pair<std::string, std::string>>{
             {"control_systems", "no_such_capability"}, {"other_model", "ctrl_dc_gain"}, {"control_systems", ""}}) {
        kestro::open_capability(app_, model, key, true);
        EXPECT_EQ(app_.view.page.get(), before) << model << "/" << key;
        EXPECT_EQ(app_.compute_generation, 1u);
        EXPECT_EQ(app_.enlarged, 0u);
    }
    // A page opened without computing waits for its answer.
    app_.reading_capability = std::pair{std::string("control_systems"), std::string("ctrl_dc_gain")};
    app_.last_edit = kestro::Clock::now();
    kestro::open_capability(app_, "control_systems", "ctrl_first_order_step", false);
    EXPECT_FALSE(page().computing);
    EXPECT_FALSE(page().answer);
    EXPECT_FALSE(app_.reading_capability);
    EXPECT_FALSE(app_.enlarged);
    EXPECT_FALSE(app_.last_edit);
    EXPECT_EQ(app_.compute_generation, 1u);
}

TEST(OpenPageOf, TitleByKeyWithoutDescriptorAndTheFirstTopicOfTwo) {
    kestro::IndexModel model;
    model.id = "control_systems";
    model.topics = {{"Design", {{"ctrl_x", "X", "procedure"}}},
                    {"Stability", {{"ctrl_new_thing", "New", "procedure"}}},
                    {"Later", {{"ctrl_new_thing", "New", "procedure"}}}};
    const kestro::OpenPage page = kestro::open_page_of("ctrl_new_thing", kestro::CapabilityPage{}, nullptr, &model);
    EXPECT_EQ(page.title, "ctrl new thing");
    EXPECT_EQ(page.topic, "Stability");
    EXPECT_EQ(page.cap_data, nullptr);
    EXPECT_EQ(kestro::open_page_of("ctrl_unlisted", {}, nullptr, &model).topic, "");
    EXPECT_EQ(kestro::open_page_of("ctrl_unlisted", {}, nullptr, nullptr).topic, "");
    kestro::CapData data;
    data.name = "Named";
    EXPECT_EQ(kestro::open_page_of("ctrl_x", {}, &data, &model).title, "Named");
}

TEST_F(PageFlow, TheHistoryKeepsTheHundredLatestDistinctQuestions) {
    app_.question = "  what is the DC gain of 10/(s+2)?  ";
    kestro::start_ask_job(app_);
    EXPECT_EQ(app_.history, std::vector<std::string>{"what is the DC gain of 10/(s+2)?"});
    EXPECT_EQ(app_.question, "");
    EXPECT_TRUE(app_.reading_in_flight);
    EXPECT_EQ(app_.question_generation, 1u);
    app_.question = "what is the DC gain of 10/(s+2)?";
    app_.history_cursor = 0;
    kestro::start_ask_job(app_);
    EXPECT_EQ(app_.history.size(), 1u);  // the same question twice in a row is kept once
    EXPECT_FALSE(app_.history_cursor);
    EXPECT_EQ(app_.question_generation, 2u);

    // Blank questions change nothing at all.
    for (const char* blank : {"", "   ", "\t\n "}) {
        app_.question = blank;
        kestro::start_ask_job(app_);
        EXPECT_EQ(app_.question, blank);
        EXPECT_EQ(app_.question_generation, 2u);
        EXPECT_EQ(app_.history.size(), 1u);
    }
    for (int i = 1; i <= 100; ++i) {
        app_.question = "q" + std::to_string(i);
        kestro::start_ask_job(app_);
    }
    ASSERT_EQ(app_.history.size(), 100u);
    EXPECT_EQ(app_.history.front(), "q1");
    EXPECT_EQ(app_.history.back(), "q100");
    ASSERT_EQ(outstanding(), 0u);
    // Only the last question's reading is applied.
    EXPECT_FALSE(app_.reading_in_flight);
    EXPECT_EQ(app_.asked_question, "q100");
}

// An answered reading of `key` that states the given values.
kestro::QuestionReading reading_of(std::string key, std::vector<kestro::ReadingInput> inputs) {
    kestro::QuestionReading reading;
    reading.capability = hit(std::move(key));
    reading.inputs = std::move(inputs);
    reading.outcome = "SOLVED";
    reading.has_answer = true;
    reading.stated_values = !reading.inputs.empty();
    return reading;
}

TEST_F(PageFlow, AReadingPlacesItsValuesByName) {
    struct Case {
        const char* name;
        std::vector<kestro::ReadingInput> values;
        std::vector<std::string> needs;
        std::string num, den;
        bool changed;
        std::optional<std::string> focus;
    };
    const std::vector<Case> cases = {
        // One value: the other input is emptied and takes the focus.
        {"one value", {{"num", "5.0", "V"}}, {}, "5", "", true, "den"},
        {"all values",
         {{"num", "20", ""}, {"den", "1, 2", ""}, {"num", "30", ""}},
         {},
         "20",
         "1, 2",
         true,
         std::nullopt},
    };
    for (const Case& c : cases) {
        app_.reading = reading_of("ctrl_dc_gain", c.values);
        app_.reading->needs = c.needs;
        app_.focus_input = "stale";
        const std::uint64_t generation = app_.compute_generation;
        kestro::open_reading(app_, "control_systems", "ctrl_dc_gain");
        ASSERT_EQ(app_.view.kind, View::Kind::capability) << c.name;
        EXPECT_EQ(input("num").value, c.num) << c.name;
        EXPECT_EQ(input("den").value, c.den) << c.name;
        // Inputs of a kind without a unit keep their unit text.
        EXPECT_EQ(input("num").unit, "") << c.name;
        EXPECT_EQ(page().changed, c.changed) << c.name;
        EXPECT_EQ(app_.focus_input, c.changed ? c.focus : std::optional<std::string>("stale")) << c.name;
        EXPECT_EQ(app_.compute_generation, generation + 1) << c.name;
        EXPECT_EQ(app_.reading_capability, (std::pair<std::string, std::string>{"control_systems", "ctrl_dc_gain"}))
            << c.name;
    }
    // A reading that carries an answer for this capability places even when
    // none of its values has a name on the page (names compare byte for
    // byte).
    app_.reading = reading_of("ctrl_dc_gain", {{"NUM", "3", ""}});
    kestro::open_reading(app_, "control_systems", "ctrl_dc_gain");
    EXPECT_TRUE(page().changed);
    EXPECT_EQ(input("num").value, "");
    EXPECT_EQ(app_.focus_input, "num");
    // Opening one of the other readings places by name but takes no focus
    // from the chosen capability's needs.
    app_.reading = reading_of("ctrl_first_order_step", {{"num", "7", ""}});
    app_.reading->needs = {"tau"};
    app_.reading->alternatives = {hit("ctrl_dc_gain")};
    kestro::open_reading(app_, "control_systems", "ctrl_dc_gain");
    EXPECT_EQ(input("num").value, "7");
    EXPECT_EQ(app_.focus_input, "den");
    // Without a reading the page opens with its worked example.
    app_.reading.reset();
    app_.not_read = kestro::NotRead{"not read", {}};
    app_.reading_capability.reset();
    kestro::open_reading(app_, "control_systems", "ctrl_dc_gain");
    EXPECT_FALSE(app_.not_read);
    EXPECT_FALSE(app_.reading_capability);
    EXPECT_EQ(input("num").value, "10");
    ASSERT_EQ(outstanding(), 0u);
}

TEST_F(PageFlow, TheAnswerOfAReadingLeadsWithTheResultTheQuestionAskedFor) {
    const auto symbols = [this] {
        std::vector<std::string> out;
        for (const kestro::AnswerRow& row : page().answer->values) out.push_back(row.symbol);
        return out;
    };
    using Symbols = std::vector<std::string>;
    const struct Case {
        std::optional<std::string> asked;
        Symbols shown;
    } cases[] = {
        {"poles", {"poles", "zeros", "gain"}},  // "poles of G(s) = ..."
        {"gain", {"gain", "zeros", "poles"}},
        {std::nullopt, {"zeros", "poles", "gain"}},  // the capability's own order
        {"wn", {"zeros", "poles", "gain"}},          // no result of this capability
    };
    for (const Case& c : cases) {
        app_.reading = reading_of("ctrl_poles_zeros", {{"num", "1, 1", ""}, {"den", "1, 6, 11, 6", ""}});
        app_.reading->asked = c.asked;
        kestro::open_reading(app_, "control_systems", "ctrl_poles_zeros");
        ASSERT_EQ(outstanding(), 0u);
        ASSERT_TRUE(page().answer && page().answer->solved) << c.asked.value_or("none");
        EXPECT_EQ(symbols(), c.shown) << c.asked.value_or("none");
    }
    // An answer computed while the reading is shown keeps the asked result
    // first; once the reading is closed, the capability's order returns.
    app_.reading->asked = "poles";
    kestro::open_reading(app_, "control_systems", "ctrl_poles_zeros");
    input("den").value = "1, 3, 2";
    kestro::start_compute_job(app_);
    ASSERT_EQ(outstanding(), 0u);
    EXPECT_EQ(symbols(), (Symbols{"poles", "zeros", "gain"}));
    app_.reading.reset();
    app_.reading_capability.reset();
    kestro::start_compute_job(app_);
    ASSERT_EQ(outstanding(), 0u);
    EXPECT_EQ(symbols(), (Symbols{"zeros", "poles", "gain"}));
}

TEST_F(PageFlow, AReadingThatWasNotCompletedComputesNothingAndSaysWhatIsMissing) {
    struct Case {
        const char* name;
        kestro::QuestionReading reading;
        const char* key;  // the page opened
        std::string num, den;
        std::string message;
        std::optional<std::string> focus;
    };
    auto incomplete = [](std::string key, std::vector<kestro::ReadingInput> values, std::vector<std::string> needs) {
        kestro::QuestionReading r = reading_of(std::move(key), std::move(values));
        r.outcome = "NEEDS_INPUT";
        r.has_answer = false;
        r.needs = std::move(needs);
        return r;
    };
    kestro::QuestionReading doubtful = incomplete("ctrl_dc_gain", {{"num", "1", ""}, {"den", "1, 1", ""}}, {});
    doubtful.message = "This looks like DC gain, but the question could not be read completely.";
    kestro::QuestionReading other = reading_of("ctrl_first_order_step", {{"K", "2", ""}});
    const std::vector<Case> cases = {
        // The values read are placed; the missing ones are named in words.
        {"one value", incomplete("ctrl_dc_gain", {{"num", "5", ""}}, {"den"}), "ctrl_dc_gain", "5", "",
         "Not computed: the question does not give den (denominator coefficients, highest power of s first).", "den"},
        {"no value", incomplete("ctrl_dc_gain", {}, {"num", "den"}), "ctrl_dc_gain", "", "",
         "Not computed: the question does not give num (numerator coefficients, highest power of s first) or den "
         "(denominator coefficients, highest power of s first).",
         "num"},
        // Every value read and still a doubt: the reader's message.
        {"doubt", doubtful, "ctrl_dc_gain", "1", "1, 1",
         "Not computed: This looks like DC gain, but the question could not be read completely.", std::nullopt},
        // Another reading whose values none of the page's inputs takes: no
        // worked example for a question that stated values.
        {"other", other, "ctrl_dc_gain", "", "",
         "Not computed: numerator coefficients, highest power of s first (num) and denominator coefficients, highest "
         "power of s first (den) are missing.",
         std::nullopt},
    };
    for (const Case& c : cases) {
        app_.reading = c.reading;
        app_.focus_input.reset();
        const std::uint64_t generation = app_.compute_generation;
        kestro::open_reading(app_, "control_systems", c.key);
        ASSERT_EQ(app_.view.kind, View::Kind::capability) << c.name;
        EXPECT_EQ(input("num").value, c.num) << c.name;
        EXPECT_EQ(input("den").value, c.den) << c.name;
        EXPECT_EQ(app_.compute_generation, generation) << c.name;
        EXPECT_FALSE(page().computing) << c.name;
        ASSERT_TRUE(page().answer) << c.name;
        EXPECT_FALSE(page().answer->solved) << c.name;
        EXPECT_EQ(page().answer->outcome, "NEEDS_INPUT") << c.name;
        EXPECT_EQ(page().answer->message, c.message) << c.name;
        EXPECT_TRUE(page().changed) << c.name;
        EXPECT_EQ(app_.focus_input, c.focus) << c.name;
    }
    // A question that stated no values, read for another capability, still
    // shows that capability's worked example.
    app_.reading = reading_of("ctrl_first_order_step", {});
    kestro::open_reading(app_, "control_systems", "ctrl_dc_gain");
    EXPECT_EQ(input("num").value, "10");
    EXPECT_TRUE(page().computing);
    ASSERT_EQ(outstanding(), 0u);
}

TEST_F(PageFlow, AQuestionOutsideTheModelOpensNoPage) {
    app_.question_generation = 1;
    received_ = 1;
    kestro::open_capability(app_, "control_systems", "ctrl_dc_gain", false);
    kestro::NotRead notice{"No capability of this model reads this question.", {hit("ctrl_dc_gain")}, true};
    kestro::apply_job_result(app_, kestro::ReadingJob{"boiling point of water at 2 bar", notice, 1});
    ASSERT_TRUE(app_.not_read);
    EXPECT_EQ(app_.not_read->closest.size(), 1u);
    EXPECT_EQ(app_.view.kind, View::Kind::model);
    EXPECT_EQ(app_.view.page, nullptr);
    EXPECT_EQ(app_.compute_generation, 0u);
}

kestro::PageInput page_input(std::string symbol, std::string si_unit, std::string value, std::string unit) {
    kestro::PageInput in;
    in.symbol = std::move(symbol);
    in.si_unit = std::move(si_unit);
    in.value = std::move(value);
    in.unit = std::move(unit);
    return in;
}

TEST(PlaceReading, UnitsFollowTheDeclaredUnitAndOnlyARelationTakesTheTarget) {
    // The control model declares no units for its inputs; this page does.
    kestro::CapabilityPage relation;
    relation.is_relation = true;
    relation.inputs = {page_input("tau", "s", "1", "ms"), page_input("gain", "1", "2", "x"),
                       page_input("n", "", "3", "y"), page_input("y", "m", "4", "cm")};
    relation.target = "y";
    kestro::QuestionReading reading;
    reading.target = "n";
    reading.inputs = {{"tau", "12.0", "min"}, {"gain", "-3.0", "dB"}, {"y", "7", "km"}, {"n", "2.50", ""}};
    kestro::CapabilityPage page = relation;
    const kestro::ReadingPlacement placed = kestro::place_reading(page, reading, false);
    EXPECT_TRUE(placed.placed);
    EXPECT_EQ(page.target, "n");
    // The new target keeps its value and unit; the old one takes the reading's.
    const std::vector<std::pair<std::string, std::string>> want = {{"12", "min"}, {"-3", "x"}, {"3", "y"}, {"7", "km"}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(page.inputs[i].value, want[i].first) << page.inputs[i].symbol;
        EXPECT_EQ(page.inputs[i].unit, want[i].second) << page.inputs[i].symbol;
    }
    EXPECT_FALSE(placed.focus);  // no required input is blank

    // A procedure keeps its target; a value the reading lacks is emptied and
    // a declared unit without a reading unit becomes empty.
    page = relation;
    page.is_relation = false;
    reading.inputs = {{"tau", "5", ""}};
    const kestro::ReadingPlacement procedure = kestro::place_reading(page, reading, false);
    EXPECT_EQ(page.target, "y");
    EXPECT_EQ(page.inputs[0].value, "5");
    EXPECT_EQ(page.inputs[0].unit, "");
    EXPECT_EQ(page.inputs[1].value, "");
    EXPECT_EQ(page.inputs[1].unit, "x");
    EXPECT_EQ(page.inputs[3].value, "4");  // the target's own input
    EXPECT_EQ(procedure.focus, "gain");
    // Needs of the chosen capability name the focus; not those of another.
    reading.needs = {"tau"};
    page = relation;
    EXPECT_EQ(kestro::place_reading(page, reading, true).focus, "tau");
    page = relation;
    page.inputs[1].required = false;
    reading.target.reset();
    EXPECT_EQ(kestro::place_reading(page, reading, false).focus, "n");
}

TEST_F(PageFlow, OnlyTheLatestComputationIsShown) {
    kestro::open_capability(app_, "control_systems", "ctrl_dc_gain", true);
    input("num").value = "20";
    kestro::start_compute_job(app_);
    std::vector<kestro::JobResult> results = take(2);
    ASSERT_EQ(results.size(), 2u);
    auto generation = [](const kestro::JobResult& r) { return std::get<kestro::ComputedJob>(r).generation; };
    if (generation(results[0]) < generation(results[1])) std::swap(results[0], results[1]);
    // The newer one first, then the older one, which changes nothing.
    kestro::apply_job_result(app_, std::move(results[0]));
    const kestro::ComputedAnswer shown = *page().answer;
    kestro::apply_job_result(app_, std::move(results[1]));
    EXPECT_FALSE(page().computing);
    ASSERT_FALSE(page().answer->values.empty());
    EXPECT_EQ(page().answer->values[0].value, shown.values[0].value);
    EXPECT_EQ(page().answer->values[0].value, "10");  // 20 / 2
}

TEST_F(PageFlow, JobResultsApplyOnlyAtTheirGeneration) {
    // Readings.
    app_.question_generation = 2;
    received_ = 2;  // as if two ask jobs had answered
    app_.reading_in_flight = true;
    kestro::apply_job_result(app_, kestro::ReadingJob{"old", kestro::NotRead{"m", {}}, 1});
    EXPECT_TRUE(app_.reading_in_flight);
    EXPECT_EQ(app_.asked_question, "");
    // A notice with an empty list shows only the notice.
    kestro::apply_job_result(app_, kestro::ReadingJob{"   ", kestro::NotRead{"empty", {}}, 2});
    EXPECT_FALSE(app_.reading_in_flight);
    EXPECT_EQ(app_.asked_question, "   ");
    ASSERT_TRUE(app_.not_read);
    EXPECT_EQ(app_.view.kind, View::Kind::home);
    // A notice opens its first closest capability and computes it.
    app_.reading = reading_of("ctrl_dc_gain", {});
    kestro::apply_job_result(
        app_, kestro::ReadingJob{"x", kestro::NotRead{"m", {hit("ctrl_dc_gain"), hit("ctrl_first_order_step")}}, 2});
    EXPECT_FALSE(app_.reading);
    ASSERT_TRUE(app_.not_read);
    ASSERT_EQ(app_.view.kind, View::Kind::capability);
    EXPECT_EQ(page().key, "ctrl_dc_gain");
    EXPECT_TRUE(page().computing);
    ASSERT_EQ(outstanding(), 0u);
    // A reading that chose a capability clears the notice and opens it.
    kestro::apply_job_result(app_, kestro::ReadingJob{"q", reading_of("ctrl_first_order_step", {{"K", "3", ""}}), 2});
    EXPECT_FALSE(app_.not_read);
    ASSERT_TRUE(app_.reading);
    EXPECT_EQ(page().key, "ctrl_first_order_step");
    EXPECT_EQ(input("K").value, "3");
    ASSERT_EQ(outstanding(), 0u);

    // Answers: a figure without a first image is 520 by 340 without texture;
    // a pending enlargement beyond the figures enlarges nothing and is gone.
    const std::uint64_t current = app_.compute_generation;
    page().selected_figure = 5;
    app_.pending_enlarge = 2;
    kestro::ComputedJob computed;
    computed.generation = current;
    computed.answer.outcome = "SOLVED";
    computed.answer.solved = true;
    kestro::FigureEntry drawn;
    drawn.title = "Step response";
    auto image = std::make_shared<kestro::RasterImage>();
    image->width = 40;
    image->height = 20;
    image->rgba.assign(40 * 20 * 4, 255);
    image->svg_size = {20, 10};
    drawn.image = image;
    kestro::FigureEntry undrawn;
    undrawn.title = "Bode";
    computed.figures = {drawn, undrawn};
    computed.dark = true;
    const int textures = shell_.textures;
    kestro::apply_job_result(app_, computed);
    ASSERT_EQ(page().figures.size(), 2u);
    EXPECT_EQ(shell_.textures, textures + 1);
    EXPECT_EQ(page().figures[0].width, 20);
    // The first image's text is at the figure's own sizes: the tab draws it
    // again at any width.
    EXPECT_EQ(page().figures[0].tab.drawn, (kestro::FigureTexture::Drawn{0, true}));
    EXPECT_EQ(page().figures[1].width, 520);
    EXPECT_EQ(page().figures[1].height, 340);
    EXPECT_EQ(page().figures[1].tab.drawn, (kestro::FigureTexture::Drawn{0, true}));
    EXPECT_EQ(page().figures[1].window.drawn, (kestro::FigureTexture::Drawn{0, false}));
    EXPECT_EQ(page().selected_figure, 0u);
    EXPECT_FALSE(app_.enlarged);
    EXPECT_FALSE(app_.pending_enlarge);
    app_.pending_enlarge = 1;
    kestro::apply_job_result(app_, computed);
    EXPECT_EQ(app_.enlarged, 1u);
    const int after_answers = shell_.textures;
    // An older answer changes nothing.
    computed.generation = current - 1;
    computed.figures.clear();
    kestro::apply_job_result(app_, computed);
    EXPECT_EQ(page().figures.size(), 2u);

    // Figure drawings: the window texture, a failure keeps the texture but
    // records the width; old generations and indices beyond the list drop.
    page().figures[1].window.in_flight = kestro::FigureTexture::Drawn{96, true};
    kestro::FigureDrawn failed;
    failed.generation = current;
    failed.index = 1;
    failed.width = 96;
    failed.enlarged = true;
    failed.dark = true;
    kestro::apply_job_result(app_, failed);
    EXPECT_FALSE(page().figures[1].window.in_flight);
    EXPECT_EQ(page().figures[1].window.drawn, (kestro::FigureTexture::Drawn{96, true}));
    kestro::FigureDrawn good = failed;
    good.image = image;
    good.enlarged = false;
    good.width = 48;
    for (auto [generation, index] : {std::pair{current - 1, 1}, std::pair{current, 2}}) {
        good.generation = generation;
        good.index = static_cast<std::uint64_t>(index);
        kestro::apply_job_result(app_, good);
    }
    EXPECT_EQ(shell_.textures, after_answers);
    good.generation = current;
    good.index = 1;
    kestro::apply_job_result(app_, good);
    EXPECT_EQ(shell_.textures, after_answers + 1);
    EXPECT_EQ(page().figures[1].tab.drawn, (kestro::FigureTexture::Drawn{48, true}));

    // Nothing applies to the overview.
    app_.view = View{};
    computed.generation = current;
    kestro::apply_job_result(app_, computed);
    EXPECT_EQ(app_.view.kind, View::Kind::home);
}

TEST_F(PageFlow, AnEditComputesAfterThePause) {
    const kestro::Clock::time_point start = kestro::Clock::time_point() + 1h;
    kestro::open_capability(app_, "control_systems", "ctrl_dc_gain", false);
    app_.last_edit = start - 100ms;
    kestro::run_frame(app_, {}, start);
    ASSERT_FALSE(shell_.delays.empty());
    EXPECT_EQ(shell_.delays.back(), std::chrono::duration_cast<kestro::Clock::duration>(250ms));
    EXPECT_EQ(app_.compute_generation, 0u);
    // A clock that reads earlier than the edit counts as no time passed.
    app_.last_edit = start + 1s;
    kestro::run_frame(app_, {}, start);
    EXPECT_EQ(shell_.delays.back(), std::chrono::duration_cast<kestro::Clock::duration>(350ms));
    app_.last_edit = start - 350ms;
    kestro::run_frame(app_, {}, start);
    EXPECT_EQ(app_.compute_generation, 1u);
    EXPECT_FALSE(app_.last_edit);
    EXPECT_TRUE(page().computing);
    ASSERT_EQ(outstanding(), 0u);
}

TEST_F(PageFlow, TheComputeKey) {
    kestro::RawInput ctrl_enter;
    ctrl_enter.events = {kestro::key_event(GLFW_KEY_ENTER, true, GLFW_MOD_CONTROL)};
    kestro::run_frame(app_, ctrl_enter, kestro::Clock::time_point() + 1h);
    EXPECT_EQ(app_.compute_generation, 0u);  // the overview: nothing
    kestro::open_capability(app_, "control_systems", "ctrl_dc_gain", false);
    app_.enlarged = 0;
    kestro::run_frame(app_, ctrl_enter, kestro::Clock::time_point() + 1h);
    EXPECT_EQ(app_.compute_generation, 0u);  // an enlarged figure: nothing
    app_.enlarged.reset();
    kestro::run_frame(app_, ctrl_enter, kestro::Clock::time_point() + 1h);
    EXPECT_EQ(app_.compute_generation, 1u);
    kestro::RawInput enter;
    enter.events = {kestro::key_event(GLFW_KEY_ENTER, true)};
    kestro::run_frame(app_, enter, kestro::Clock::time_point() + 1h);
    EXPECT_EQ(app_.compute_generation, 2u);
    app_.ask_box_focused = true;  // the ask box takes plain Enter
    kestro::run_frame(app_, enter, kestro::Clock::time_point() + 1h);
    EXPECT_EQ(app_.compute_generation, 2u);
    app_.ask_box_focused = false;
    ASSERT_EQ(outstanding(), 0u);
}

TEST_F(PageFlow, TheAskBoxHint) {
    const std::string fallback = "A 3 kg object moves at 4 m/s. What is its kinetic energy?";
    const std::string first = kestro::first_example_question("control_systems").value();
    EXPECT_EQ(kestro::example_question(app_), first);
    app_.view = View{View::Kind::model, "control_systems", nullptr};
    EXPECT_EQ(kestro::example_question(app_), first);
    app_.view = View{View::Kind::model, "other_model", nullptr};
    EXPECT_EQ(kestro::example_question(app_), fallback);
    kestro::open_capability(app_, "control_systems", "ctrl_dc_gain", false);
    EXPECT_EQ(kestro::example_question(app_), "DC gain of a transfer function: num = [10], den = [1, 3, 2]");
    kestro::CapData empty;
    page().cap_data = &empty;
    EXPECT_EQ(kestro::example_question(app_), first);
}

TEST(TrimPointZero, WholeNumbersLoseTheirPointZero) {
    const std::pair<const char*, const char*> cases[] = {
        {"5.0", "5"},     {"-5.0", "-5"},     {"120.0", "120"},   {"0.0", "0"},   {"-12.0", "-12"},
        {"5.00", "5.00"}, {"x.0", "x.0"},     {"", ""},           {"0", "0"},     {".0", ".0"},
        {"-.0", "-.0"},   {"1e5.0", "1e5.0"}, {"3.0.0", "3.0.0"}, {"2.5", "2.5"}, {"10", "10"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(kestro::trim_point_zero(in), out) << in;
}

TEST(OtherReadings, LeaveOutTheOpenPage) {
    kestro::QuestionReading reading = reading_of("ctrl_a", {});
    reading.alternatives = {hit("ctrl_b"), hit("ctrl_c")};
    reading.alternatives[1].model_id = "other";
    const auto keys = [](const std::vector<const kestro::SearchHit*>& hits) {
        std::vector<std::string> out;
        for (const kestro::SearchHit* h : hits) out.push_back(h->model_id + "/" + h->key);
        return out;
    };
    EXPECT_EQ(keys(kestro::other_readings(reading, "control_systems", "ctrl_a")),
              (std::vector<std::string>{"control_systems/ctrl_b", "other/ctrl_c"}));
    EXPECT_EQ(keys(kestro::other_readings(reading, "control_systems", "ctrl_b")),
              (std::vector<std::string>{"control_systems/ctrl_a", "other/ctrl_c"}));
    EXPECT_EQ(keys(kestro::other_readings(reading, "control_systems", "ctrl_c")),
              (std::vector<std::string>{"control_systems/ctrl_a", "control_systems/ctrl_b", "other/ctrl_c"}));
}

}  // namespace

// Questions through the window's own road: an Ask queued as the step queue or
// the ask box queues it, frames run until its reading and the computation it
// starts are applied. A field that took the keyboard focus for a missing
// value must show what the next reading placed, not its own edit text.
class ReadingsInTheFrame : public AppFixture {
protected:
    ReadingsInTheFrame() : AppFixture(kestro::test::ToolkitSetup{.keys = true}) {}
    void settle() {
        const auto deadline = kestro::Clock::now() + 60s;
        const auto busy = [this] { return app_.reading_in_flight || (app_.view.page && app_.view.page->computing); };
        do {
            frame();
            std::this_thread::sleep_for(1ms);
        } while (busy() && kestro::Clock::now() < deadline);
        // The focus moves on the frame after it is asked for; two more frames
        // let a focused field write its text back.
        for (int i = 0; i < 3; ++i) frame();
        // The frames applied every result themselves.
        received_ = app_.compute_generation + app_.question_generation;
    }
    void ask(const std::string& question) {
        app_.ui_actions.push_back(kestro::act::Ask{question});
        settle();
    }
    bool field_has_focus() const { return ImGui::GetActiveID() != 0 && !app_.ask_box_focused; }
};

TEST_F(ReadingsInTheFrame, AFocusedFieldShowsWhatTheNextReadingPlaced) {
    const std::string lqr = "LQR gain: A = [[0, 1], [0, 0]], B = [0, 1], R = 1";
    // Two asks in a row: the first lacks Q, whose field takes the focus; the
    // second gives it.
    ask(lqr);
    ASSERT_EQ(app_.view.kind, View::Kind::capability);
    ASSERT_EQ(page().key, "ctrl_lqr");
    EXPECT_EQ(input("Q").value, "");
    EXPECT_TRUE(field_has_focus());
    ask(lqr + ", Q = [[1, 0], [0, 1]]");
    EXPECT_EQ(input("Q").value, "[[1,0],[0,1]]");
    ASSERT_TRUE(page().answer);
    EXPECT_TRUE(page().answer->solved) << page().answer->message;
    // Reset while the field holds the focus: the worked example's values.
    ask(lqr);
    ASSERT_TRUE(field_has_focus());
    app_.ui_actions.push_back(kestro::act::Reset{});
    settle();
    EXPECT_FALSE(input("Q").value.empty());
    EXPECT_TRUE(page().answer && page().answer->solved);
}

TEST_F(ReadingsInTheFrame, APageThatSharesTheFocusedSymbolShowsItsOwnValue) {
    // The step response question lacks den, whose field takes the focus; the
    // next question opens another page with a den in the same place.
    ask("step response at time: num = [4], t = 1");
    ASSERT_EQ(page().key, "ctrl_step_response");
    ASSERT_TRUE(field_has_focus());
    ask("DC gain of a transfer function: num = [10], den = [1, 3, 2]");
    ASSERT_EQ(page().key, "ctrl_dc_gain");
    EXPECT_EQ(input("num").value, "[10]");
    EXPECT_EQ(input("den").value, "[1, 3, 2]");
    ASSERT_TRUE(page().answer);
    EXPECT_TRUE(page().answer->solved) << page().answer->message;
}

TEST_F(ReadingsInTheFrame, AClosestMatchOpenedWhileAFieldHasTheFocusKeepsItsWorkedExample) {
    ask("step response at time: den = [1, 1], t = 1");
    ASSERT_EQ(page().key, "ctrl_step_response");
    ASSERT_TRUE(field_has_focus());
    ask("qwerty zxcvb DC gain");
    ASSERT_TRUE(app_.not_read);
    ASSERT_FALSE(app_.not_read->closest.empty());
    app_.ui_actions.push_back(kestro::act::Reading{kestro::ItemRef::number(1)});
    settle();
    ASSERT_EQ(app_.view.kind, View::Kind::capability);
    for (const kestro::PageInput& in : page().page.inputs)
        EXPECT_TRUE(!in.required || !in.value.empty()) << page().key << " " << in.symbol;
    ASSERT_TRUE(page().answer);
    EXPECT_TRUE(page().answer->solved) << page().answer->message;
}

TEST_F(ReadingsInTheFrame, TypingTheNextQuestionWithoutClickingTheAskBox) {
    const std::string lqr = "LQR gain: A = [[0, 1], [0, 0]], B = [0, 1], R = 1";
    ask(lqr);
    ASSERT_TRUE(field_has_focus());
    // Ctrl+L moves the focus to the ask box; the question is typed there and
    // sent with Enter.
    frame({kestro::key_event(GLFW_KEY_L, true, GLFW_MOD_CONTROL),
           kestro::key_event(GLFW_KEY_L, false, GLFW_MOD_CONTROL)});
    frame();
    std::vector<kestro::RawEvent> typing;
    for (const char c : lqr + ", Q = [[2, 0], [0, 1]]")
        typing.push_back(kestro::text_event(static_cast<unsigned char>(c)));
    frame(std::move(typing));
    frame({kestro::key_event(GLFW_KEY_ENTER, true), kestro::key_event(GLFW_KEY_ENTER, false)});
    settle();
    EXPECT_EQ(app_.history.back(), lqr + ", Q = [[2, 0], [0, 1]]");
    EXPECT_EQ(input("Q").value, "[[2,0],[0,1]]");
    ASSERT_TRUE(page().answer);
    EXPECT_TRUE(page().answer->solved) << page().answer->message;
}

// A question that a command hands to the question reader from an open page:
// the reading's page takes that page's values for the inputs they share and
// the question does not give; a question typed in the ask box does not.
TEST_F(ReadingsInTheFrame, ACommandsQuestionStartsFromTheOpenPagesSharedValues) {
    const std::string question = "step response at time: num = [4], t = 1";  // no den
    const auto from_margins = [&](bool from_page) {
        app_.ui_actions.push_back(kestro::act::Open{"control_systems", std::string("ctrl_stability_margins")});
        settle();
        ASSERT_EQ(page().key, "ctrl_stability_margins");
        input("num").value = "2";
        app_.ui_actions.push_back(kestro::act::Ask{question, from_page});
        settle();
        ASSERT_EQ(page().key, "ctrl_step_response");
    };
    from_margins(true);
    EXPECT_EQ(input("num").value, "4");  // written in the question, not the page's 2
    EXPECT_EQ(input("den").value, "1, 3, 2, 0");
    EXPECT_EQ(input("t").value, "1");
    ASSERT_TRUE(page().answer);
    EXPECT_TRUE(page().answer->solved) << page().answer->message;
    from_margins(false);
    EXPECT_EQ(input("den").value, "");
    EXPECT_TRUE(field_has_focus());
    ASSERT_TRUE(page().answer);
    EXPECT_FALSE(page().answer->solved);
}

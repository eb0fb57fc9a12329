// The central area on a toolkit context without a window, with synthetic
// input and an injected clock: the layouts and the answer card's height, the
// reading box and its other readings, the notice of an unread question, the
// answer and inputs cards' regions and the actions their controls queue, and
// an edit that marks the page and asks for the frame after the pause.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "app_fixture.h"
#include "imgui_internal.h"
#include "kestro/app.h"
#include "kestro/app/page_text.h"

namespace {

using kestro::Action;
using kestro::Rect;
namespace act = kestro::act;

kestro::SearchHit hit(std::string key, std::string title) {
    return kestro::SearchHit{std::move(key), std::move(title), "topic", "Control Systems", "control_systems", 1.0f};
}

kestro::AnswerRow row(std::string symbol, std::string value, std::string unit = "") {
    return kestro::AnswerRow{std::move(symbol), "meaning", value, value, std::move(unit)};
}

// The DC-gain page as the window holds it, with its worked example solved.
std::shared_ptr<kestro::OpenPage> dc_gain_page(bool solved = true) {
    auto page = std::make_shared<kestro::OpenPage>();
    page->key = "ctrl_dc_gain";
    page->title = "DC gain and final value of a step response";
    page->topic = "Transfer functions";
    page->page = *kestro::load_capability_page("ctrl_dc_gain");
    page->model = &kestro::native_models()[0];
    page->cap_data = kestro::cap_data("control_systems", "ctrl_dc_gain");
    if (solved)
        page->answer = kestro::run_request(*page->model, page->key, page->page.inputs, page->page.target).answer;
    return page;
}

class Central : public kestro::test::ToolkitFixture {
protected:
    Central() : ToolkitFixture({.keys = true, .theme = true, .width = 2000, .height = 1400}) {}
    void SetUp() override {
        ToolkitFixture::SetUp();
        app_.view = kestro::View{kestro::View::Kind::capability, "control_systems", dc_gain_page()};
    }

    // One frame of the central area alone over `panel`, which it fills whole.
    void frame(Rect panel, kestro::RawInput input = {}) {
        now_ += std::chrono::milliseconds(16);
        kestro::feed_input(input, ImGui::GetIO());
        kestro::test::panel_window(
            app_, panel, ImVec2(0, 0),
            [&] {
                app_.frame_time = now_;
                kestro::central_area(app_, kestro::palette(false), panel);
            },
            "##central");
    }
    // A click in the middle of a region of the last frame: pointer over it,
    // button down, button up, one frame each.
    void click(Rect panel, Rect target) {
        const ImVec2 at = kestro::test::centre(target);
        kestro::RawInput over, down, up;
        over.events = {kestro::pointer_event(at.x, at.y)};
        down.events = {kestro::button_event(0, true)};
        up.events = {kestro::button_event(0, false)};
        frame(panel, over);
        frame(panel, down);
        frame(panel, up);
    }
    void click(Rect panel, const std::string& region) {
        ASSERT_TRUE(regions().contains(region)) << region;
        click(panel, regions().at(region));
    }
    void type(Rect panel, std::string_view text) {
        kestro::RawInput input;
        for (char c : text) input.events.push_back(kestro::text_event(static_cast<unsigned char>(c)));
        frame(panel, input);
    }
    void press(Rect panel, int key) {
        kestro::RawInput down, up;
        down.events = {kestro::key_event(key, true)};
        up.events = {kestro::key_event(key, false)};
        frame(panel, down);
        frame(panel, up);
    }
    kestro::OpenPage& page() { return *app_.view.page; }
    float height_of(const std::string& region) const {
        const Rect r = regions().at(region);
        return r.bottom - r.top;
    }
};

TEST_F(Central, TheLayoutTurnsWideAtEighthundredEightyPoints) {
    frame(Rect{0, 0, 879.5f, 900});
    EXPECT_EQ(app_.window_state.layout, "narrow");
    EXPECT_TRUE(regions().contains("tab:inputs"));
    EXPECT_TRUE(regions().contains("tab:figures"));
    EXPECT_TRUE(regions().contains("tab:explanation"));
    frame(Rect{0, 0, 880, 900});
    EXPECT_EQ(app_.window_state.layout, "wide");
    // The left column takes 0.42 of the width, at least 360 points.
    EXPECT_FLOAT_EQ(regions().at("answer").right, 880 * 0.42f);
    EXPECT_FLOAT_EQ(regions().at("inputs").top, regions().at("answer").bottom + 14);
    EXPECT_FALSE(regions().contains("tab:inputs"));
    for (const char* name : {"capability_name", "answer", "inputs", "figures", "explanation", "compute_button",
                             "reset_button", "copy_button", "input:num", "input:den", "input:A"})
        EXPECT_TRUE(regions().contains(name)) << name;
    // A vector-input procedure has no Find row.
    EXPECT_FALSE(regions().contains("find"));
}

TEST_F(Central, TheAnswerCardIsAsHighAsItsEstimate) {
    struct Case {
        const char* what;
        std::optional<kestro::ComputedAnswer> answer;
        float estimate;
    };
    kestro::ComputedAnswer refused;
    refused.outcome = "MISSING_INPUT";
    refused.message = std::string(71, 'm');
    kestro::ComputedAnswer three;
    three.solved = true;
    three.values = {row("x", std::string(50, '9')), row("y", "2"), row("z", "3")};
    three.method = "a sentence";
    kestro::ComputedAnswer forty = three;
    forty.values = {row("x", std::string(40, '9'))};
    forty.method.clear();
    kestro::ComputedAnswer none_solved;
    none_solved.solved = true;
    const Case cases[] = {{"no answer", std::nullopt, 150},
                          {"refused, 71 bytes", refused, 150},
                          {"three values, a long first one, a sentence", three, 242},
                          {"forty characters", forty, 142},
                          {"solved without values", none_solved, 142}};
    for (const Case& c : cases) {
        page().answer = c.answer;
        EXPECT_FLOAT_EQ(kestro::answer_height_estimate(page()), c.estimate) << c.what;
    }
    // Narrow, with room: the card is the estimate.
    page().answer = three;
    frame(Rect{0, 0, 800, 1200});
    EXPECT_FLOAT_EQ(height_of("answer"), 242);
    // Lower panels (H below the header): at most 0.38 H, at most H - 252,
    // never below 110 points.
    const float top = std::ceil(regions().at("answer").top);
    const std::pair<float, float> narrow[] = {{600, 228}, {400, 148}, {200, 110}};
    for (const auto& [h, a] : narrow) {
        frame(Rect{0, 0, 800, top + h});
        EXPECT_NEAR(height_of("answer"), a, 1.0) << h;
    }
    // Wide: at most half the height below the header.
    frame(Rect{0, 0, 1000, top + 400});
    EXPECT_NEAR(height_of("answer"), 200, 1.0);
}

TEST_F(Central, FourNarrowFiguresInALowPanelBecomeTabs) {
    const kestro::FigureGrid one = kestro::best_figure_grid(1, 340.0f / 520, 600, 400);
    EXPECT_EQ(one.columns, 1u);
    EXPECT_NEAR(one.width, (336.0f - 24) * 520 / 340, 0.01);  // the height bounds it
    // 2 x 2 and 3 x 2 both allow 70 points: the fewer columns win.
    const kestro::FigureGrid four = kestro::best_figure_grid(4, 1, 336, 264);
    EXPECT_EQ(four.columns, 2u);
    EXPECT_EQ(four.rows, 2u);
    EXPECT_FLOAT_EQ(four.width, 70);
    EXPECT_FLOAT_EQ(kestro::best_figure_grid(3, 1, 20, 20).width, 0);  // never below 0

    page().figures.resize(4);
    for (kestro::PageFigure& figure : page().figures) figure.width = 520, figure.height = 340;
    frame(Rect{0, 0, 1100, 560});
    EXPECT_EQ(app_.window_state.layout, "wide, figures and explanation as tabs");
    EXPECT_TRUE(regions().contains("tab:figures"));
    EXPECT_TRUE(regions().contains("tab:explanation"));
    click(Rect{0, 0, 1100, 560}, "tab:explanation");
    EXPECT_EQ(app_.ui_actions, std::vector<Action>{act::Tab{kestro::TabName::Explanation}});
    // A tall panel keeps the figures and the explanation apart.
    frame(Rect{0, 0, 1100, 1000});
    EXPECT_EQ(app_.window_state.layout, "wide");
    EXPECT_FALSE(regions().contains("tab:figures"));
}

TEST_F(Central, TheNarrowTabStripQueuesTabActions) {
    const Rect panel{0, 0, 700, 900};
    frame(panel);
    click(panel, "tab:figures");
    click(panel, "tab:inputs");
    EXPECT_EQ(app_.ui_actions,
              (std::vector<Action>{act::Tab{kestro::TabName::Figures}, act::Tab{kestro::TabName::Inputs}}));
    // The tab is the page's: the figures card replaces the inputs card.
    page().tab = 1;
    frame(panel);
    EXPECT_TRUE(regions().contains("figures"));
    EXPECT_FALSE(regions().contains("inputs"));
}

TEST_F(Central, TheReadingBoxShowsForTheReadingsOwnPages) {
    kestro::QuestionReading reading;
    reading.capability = hit("ctrl_dc_gain", "DC gain and final value of a step response");
    reading.inputs = {{"num", "[10]", ""}};
    reading.has_answer = true;
    reading.outcome = "SOLVED";
    app_.reading = reading;
    app_.asked_question = "dc gain of 10/(s^2+3s+2)";
    const Rect panel{0, 0, 1000, 900};
    struct Case {
        const char* what;
        std::optional<std::pair<std::string, std::string>> opened;
        std::vector<kestro::SearchHit> alternatives;
        kestro::SearchHit capability;
        bool shown;
    };
    const Case cases[] = {
        {"the reading's capability", std::pair{"control_systems", "ctrl_dc_gain"}, {}, reading.capability, true},
        {"opened some other way", std::nullopt, {}, reading.capability, false},
        {"another page opened by the reading",
         std::pair{"control_systems", "ctrl_other"},
         {},
         reading.capability,
         false},
        {"an alternative of the reading",
         std::pair{"control_systems", "ctrl_dc_gain"},
         {hit("ctrl_dc_gain", "DC gain")},
         hit("ctrl_poles", "Poles"),
         true},
        {"neither the capability nor an alternative",
         std::pair{"control_systems", "ctrl_dc_gain"},
         {hit("ctrl_zeros", "Zeros")},
         hit("ctrl_poles", "Poles"),
         false},
    };
    for (const Case& c : cases) {
        app_.reading_capability = c.opened;
        app_.reading->alternatives = c.alternatives;
        app_.reading->capability = c.capability;
        frame(panel);
        EXPECT_EQ(regions().contains("reading"), c.shown) << c.what;
        // The purpose stays only while no reading box is shown in a panel up to 760 high.
    }
}

TEST_F(Central, OtherReadingsAreChipsWhenTheyFitElseAMenu) {
    // Labels of 10, 20 and 30 characters: 7 x 60 + 3 x 34 = 522 points.
    kestro::QuestionReading reading;
    reading.capability = hit("ctrl_a", std::string(10, 'a'));
    reading.alternatives = {hit("ctrl_dc_gain", "DC gain"), hit("ctrl_b", std::string(20, 'b')),
                            hit("ctrl_c", std::string(30, 'c'))};
    reading.outcome = "SOLVED";
    reading.has_answer = true;
    app_.reading = reading;
    app_.reading_capability = std::pair{"control_systems", "ctrl_dc_gain"};
    app_.asked_question = "a question";
    // The reading box's content is 32 points narrower than the panel.
    const Rect wide{0, 0, 642 + 32, 1000};
    frame(wide);
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(regions().contains("reading:" + std::to_string(n))) << n;
    EXPECT_FALSE(regions().contains("readings_menu"));
    click(wide, "reading:2");
    EXPECT_EQ(app_.ui_actions, std::vector<Action>{act::Reading{kestro::ItemRef::number(2)}});

    app_.ui_actions.clear();
    const Rect narrow{0, 0, 600 + 32, 1000};
    frame(narrow);
    EXPECT_TRUE(regions().contains("readings_menu"));
    EXPECT_FALSE(regions().contains("reading:1"));
    // The menu lists them; its buttons record no regions.
    click(narrow, "readings_menu");
    EXPECT_TRUE(app_.ui_actions.empty());
}

TEST_F(Central, TheReadingsMessageShowsUnlessTheAnswerSaysIt) {
    kestro::QuestionReading reading;
    reading.capability = hit("ctrl_dc_gain", "DC gain");
    reading.outcome = "NEEDS_INPUT";
    reading.message = "Give the denominator.";
    app_.reading = reading;
    app_.reading_capability = std::pair{"control_systems", "ctrl_dc_gain"};
    const Rect panel{0, 0, 1000, 900};
    const auto box_height = [&] {
        frame(panel);
        return height_of("reading");
    };
    const float with_message = box_height();
    app_.reading->message.clear();
    const float without = box_height();
    EXPECT_GT(with_message, without + 10);
    // The page's refusal already says it (blanks aside): no second copy.
    app_.reading->message = "Give the denominator.";
    kestro::ComputedAnswer refused;
    refused.outcome = "MISSING_INPUT";
    refused.message = "  Give the denominator.\n";
    page().answer = refused;
    EXPECT_FLOAT_EQ(box_height(), without);
    // A reading with an answer has no message row.
    page().answer.reset();
    app_.reading->has_answer = true;
    app_.reading->outcome = "SOLVED";
    EXPECT_FLOAT_EQ(box_height(), without);
}

TEST_F(Central, OtherReadingsLeaveOutTheOpenPage) {
    kestro::QuestionReading reading;
    reading.capability = hit("ctrl_dc_gain", "DC gain");
    reading.alternatives = {hit("ctrl_poles", "Poles"), hit("ctrl_zeros", "Zeros")};
    reading.alternatives.push_back(reading.alternatives[0]);
    reading.alternatives.back().model_id = "other_model";
    const auto keys = [](const std::vector<const kestro::SearchHit*>& hits) {
        std::vector<std::string> out;
        for (const kestro::SearchHit* h : hits) out.push_back(h->model_id + "/" + h->key);
        return out;
    };
    EXPECT_EQ(keys(kestro::other_readings(reading, "control_systems", "ctrl_dc_gain")),
              (std::vector<std::string>{"control_systems/ctrl_poles", "control_systems/ctrl_zeros",
                                        "other_model/ctrl_poles"}));
    EXPECT_EQ(keys(kestro::other_readings(reading, "control_systems", "ctrl_poles")),
              (std::vector<std::string>{"control_systems/ctrl_dc_gain", "control_systems/ctrl_zeros",
                                        "other_model/ctrl_poles"}));
    EXPECT_EQ(
        kestro::placed_value_texts({{"m", "3.0", "kg"}, {"v", "4", "m/s"}, {"n", "-2.0", ""}, {"x", "1e5.0", ""}}),
        (std::vector<std::string>{"m = 3 kg", "v = 4 m/s", "n = -2", "x = 1e5.0"}));
}

TEST_F(Central, TheNoticeOfAnUnreadQuestionQueuesItsChoices) {
    app_.not_read =
        kestro::NotRead{"No model reads this question.", {hit("ctrl_poles", "Poles"), hit("ctrl_dc_gain", "DC")}};
    app_.asked_question = "what is love";
    const Rect panel{0, 0, 1000, 900};
    frame(panel);
    ASSERT_TRUE(regions().contains("not_read"));
    EXPECT_TRUE(regions().contains("closest:1"));
    // The page below starts under the notice.
    EXPECT_GT(regions().at("capability_name").top, regions().at("not_read").bottom);
    click(panel, "closest:2");
    EXPECT_EQ(app_.ui_actions, std::vector<Action>{act::Reading{kestro::ItemRef::number(2)}});
    app_.ui_actions.clear();
    // The close mark sits at the right end of the title row.
    const Rect box = regions().at("not_read");
    click(panel, Rect{box.right - 16 - 22, box.top + 12, box.right - 16, box.top + 34});
    EXPECT_EQ(app_.ui_actions, std::vector<Action>{act::CloseReading{}});
    // Without closest capabilities there are no chips; on the home view the
    // notice sits above the overview.
    app_.not_read->closest.clear();
    app_.view = kestro::View{};
    frame(panel);
    EXPECT_TRUE(regions().contains("not_read"));
    EXPECT_FALSE(regions().contains("closest:1"));
    EXPECT_FALSE(regions().contains("capability_name"));
}

TEST_F(Central, TheCardsControlsQueueTheirActions) {
    const Rect panel{0, 0, 1000, 900};
    frame(panel);
    click(panel, "copy_button");
    click(panel, "compute_button");
    click(panel, "reset_button");
    EXPECT_EQ(app_.ui_actions, (std::vector<Action>{act::CopyAnswer{}, act::Compute{}, act::Reset{}}));
    // Without an answer there is nothing to copy.
    page().answer.reset();
    frame(panel);
    EXPECT_FALSE(regions().contains("copy_button"));
    EXPECT_TRUE(regions().contains("answer"));
}

TEST_F(Central, AnAnswerCardUnder170PointsPutsTheFirstValueOnOneRow) {
    kestro::ComputedAnswer three;
    three.solved = true;
    three.values = {row("x", "1", "m"), row("y", "2"), row("z", "3")};
    three.method = "a sentence";
    page().answer = three;  // estimated 228: the wide card is half the height below the header
    frame(Rect{0, 0, 1000, 900});
    const float top = regions().at("answer").top;
    const auto copy_offset = [&](float height) {
        frame(Rect{0, 0, 1000, height});
        return regions().at("copy_button").top - regions().at("answer").top;
    };
    const float large = copy_offset(std::ceil(top) + 340);     // card 170 high
    const float compact = copy_offset(std::floor(top) + 338);  // card 169 high
    // The compact form has no header line above the value and its button.
    EXPECT_LT(compact, large - 10);
}

TEST_F(Central, AnEditMarksThePageAndAsksForTheFrameAfterThePause) {
    const Rect panel{0, 0, 1000, 900};
    app_.focus_input = "A";
    frame(panel);
    EXPECT_FALSE(app_.focus_input);  // taken once
    EXPECT_FALSE(page().changed);
    EXPECT_FALSE(app_.last_edit);
    frame(panel);  // the field takes the focus the toolkit moved to it
    EXPECT_NE(ImGui::GetCurrentContext()->ActiveId, 0u);
    type(panel, "3");
    EXPECT_TRUE(page().changed);
    EXPECT_EQ(app_.last_edit, now_);
    ASSERT_FALSE(shell_.delays.empty());
    EXPECT_EQ(shell_.delays.back(), std::chrono::milliseconds(350));
    EXPECT_EQ(page().page.inputs[2].value, "3");
    EXPECT_TRUE(app_.ui_actions.empty());  // an edit computes only after the pause
    // Enter in the value field computes at once.
    press(panel, GLFW_KEY_ENTER);
    EXPECT_EQ(app_.ui_actions, std::vector<Action>{act::Compute{}});
}

TEST_F(Central, TheSetInputMarkIsTakenOnce) {
    page().set_input = "den";
    const Rect panel{0, 0, 1000, 900};
    frame(panel);
    EXPECT_FALSE(page().set_input);
    EXPECT_TRUE(regions().contains("input:den"));
}

TEST_F(Central, AScrollRequestForTheAnswerIsTakenByTheCard) {
    app_.scroll_request = kestro::ScrollRequest{"answer", 2, 0};
    frame(Rect{0, 0, 1000, 900});
    EXPECT_FALSE(app_.scroll_request);
    EXPECT_TRUE(app_.window_state.scroll_offsets.contains("answer"));
    EXPECT_TRUE(app_.window_state.scroll_offsets.contains("inputs"));
}

TEST(AnswerTexts, TimingAndLongValues) {
    const std::pair<double, const char*> times[] = {{0.4237, "0.42 ms"}, {0.999, "1.00 ms"}, {1.0, "1.0 ms"},
                                                    {12.34, "12.3 ms"},  {99.94, "99.9 ms"}, {100.0, "100 ms"},
                                                    {250.6, "251 ms"}};
    for (const auto& [ms, text] : times) EXPECT_EQ(kestro::answer_time_text(ms), text) << ms;
    // Characters, not bytes: "µ" is two bytes.
    std::string whole;
    for (int i = 0; i < 1500; ++i) whole += "µ";
    EXPECT_EQ(kestro::shown_answer_value(whole), whole);
    EXPECT_EQ(kestro::shown_answer_value(whole + "7"), whole + " …");
}

// A page of its own inputs: choices, a target, a relation's Find row.
kestro::PageInput input(std::string symbol, std::string type = "number") {
    kestro::PageInput in;
    in.symbol = std::move(symbol);
    in.meaning = "a quantity";
    in.type = std::move(type);
    return in;
}

TEST_F(Central, InputRowsFillTwoColumnsInAWideCard) {
    page().page.inputs = {input("a"), input("b"), input("c"), input("d"), input("e", "choice")};
    page().page.inputs.back().choices = {"one", "two"};
    // Narrow, 870 wide: the inputs card spans the panel, room for two columns.
    frame(Rect{0, 0, 870, 1200});
    ASSERT_EQ(app_.window_state.layout, "narrow");
    const auto at = [&](const char* name) { return regions().at(std::string("input:") + name); };
    EXPECT_EQ(at("a").top, at("b").top);
    EXPECT_LT(at("a").right, at("b").left);
    EXPECT_EQ(at("c").top, at("d").top);
    EXPECT_GT(at("c").top, at("a").bottom);
    EXPECT_EQ(at("e").left, at("a").left);  // the fifth takes the left half of its row
    // One column in the wide layout's left column.
    frame(Rect{0, 0, 1200, 1200});
    EXPECT_EQ(at("a").left, at("b").left);
    EXPECT_GT(at("b").top, at("a").top);
}

TEST_F(Central, ARelationFindsItsTargetAndLeavesItsRowOut) {
    page().page.inputs = {input("x"), input("y")};
    page().page.is_relation = true;
    page().page.target = "x";
    const Rect panel{0, 0, 1000, 900};
    frame(panel);
    EXPECT_TRUE(regions().contains("find"));
    EXPECT_FALSE(regions().contains("input:x"));
    EXPECT_TRUE(regions().contains("input:y"));
    // The find row comes before the rows.
    EXPECT_LT(regions().at("find").bottom, regions().at("input:y").top);
    // Only the target: no rows at all.
    page().page.inputs = {input("x")};
    frame(panel);
    EXPECT_FALSE(regions().contains("input:x"));
    EXPECT_TRUE(regions().contains("inputs"));
}

// The whole frame: the page in the view of a window 1320 wide shows in the
// wide layout, and an edit through the frame's own input path marks it.
TEST_F(Central, TheFrameShowsTheOpenPage) {
    ImGui::GetIO().DisplaySize = ImVec2(1320, 860);
    kestro::run_frame(app_, {}, now_);
    EXPECT_EQ(app_.window_state.layout, "wide");
    EXPECT_TRUE(app_.window_state.regions.contains("answer"));
    EXPECT_TRUE(app_.window_state.regions.contains("capability_name"));
    const Rect content = app_.window_state.regions.at("content");
    EXPECT_GE(app_.window_state.regions.at("answer").left, content.left);

    app_.focus_input = "num";
    now_ += std::chrono::milliseconds(16);
    kestro::run_frame(app_, {}, now_);
    now_ += std::chrono::milliseconds(16);
    kestro::run_frame(app_, {}, now_);
    kestro::RawInput typing;
    typing.events = {kestro::text_event('0')};
    now_ += std::chrono::milliseconds(16);
    kestro::run_frame(app_, typing, now_);
    EXPECT_TRUE(page().changed);
    EXPECT_EQ(app_.last_edit, now_);
}

// Through the whole frame the queued Tab is applied after the panels: the
// narrow strip's Figures chip shows the figures card from the next frame on.
TEST_F(Central, ATabClickInTheFrameSwitchesTheCard) {
    ImGui::GetIO().DisplaySize = ImVec2(900, 800);
    app_.nav_override = kestro::NavSetting::hidden;
    const auto step = [&](std::vector<kestro::RawEvent> events) {
        kestro::RawInput input;
        input.events = std::move(events);
        now_ += std::chrono::milliseconds(16);
        kestro::run_frame(app_, std::move(input), now_);
    };
    step({});
    ASSERT_EQ(app_.window_state.layout, "narrow");
    const Rect chip = app_.window_state.regions.at("tab:figures");
    step({kestro::pointer_event((chip.left + chip.right) / 2, (chip.top + chip.bottom) / 2)});
    step({kestro::button_event(0, true)});
    step({kestro::button_event(0, false)});
    EXPECT_EQ(page().tab, 1);
    step({});
    EXPECT_TRUE(app_.window_state.regions.contains("figures"));
    EXPECT_FALSE(app_.window_state.regions.contains("inputs"));
}

// The text pieces of the cards with the window's own fonts.
class PageText : public kestro::test::ToolkitFixture {
protected:
    PageText() : ToolkitFixture({.window_fonts = true}) {}
    // Runs `draw` in a panel window and gives the vertices it added.
    template <class Draw>
    std::vector<ImDrawVert> drawn(Draw&& draw) {
        std::vector<ImDrawVert> out;
        kestro::test::panel_window(app_, Rect{0, 0, 1200, 400}, ImVec2(0, 0), [&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            const int first = list->VtxBuffer.Size;
            draw();
            out.assign(list->VtxBuffer.Data + first, list->VtxBuffer.Data + list->VtxBuffer.Size);
        });
        return out;
    }
};

// A line of runs exactly as wide as its limit is drawn whole wherever it
// starts (the sum of the runs' widths and the limit may differ in their last
// bits); a narrower limit cuts it.
TEST_F(PageText, ARunLineThatFitsIsDrawnWhole) {
    using kestro::FontFamily;
    const std::vector<kestro::TextRun> runs{{"[1, 6, 10, 6]", FontFamily::bold, 22, 0xffffffff},
                                            {"  rad/s", FontFamily::proportional, 15, 0xffffffff}};
    float width = 0;
    std::size_t whole = 0;
    drawn([&] {
        for (const kestro::TextRun& run : runs) width += kestro::text_width(run.text, run.family, run.size);
    });
    whole = drawn([&] {
                float x = 0;
                for (const kestro::TextRun& run : runs) {
                    ImGui::GetWindowDrawList()->AddText(kestro::family_font(run.family, run.size), run.size,
                                                        ImVec2(x, 0), run.color, run.text.c_str());
                    x += kestro::text_width(run.text, run.family, run.size);
                }
            }).size();
    for (const float left : {0.0f, 0.3f, 17.7f, 111.1f, 403.7f, 721.37f}) {
        Rect rect;
        const std::size_t n = drawn([&] {
                                  ImGui::SetCursorScreenPos(ImVec2(left, 10));
                                  rect = kestro::run_line(runs, width);
                              }).size();
        EXPECT_EQ(n, whole) << "cut at " << left;
        EXPECT_FLOAT_EQ(rect.right - rect.left, width);
    }
    Rect cut;
    const std::size_t n = drawn([&] {
                              ImGui::SetCursorScreenPos(ImVec2(5, 10));
                              cut = kestro::run_line(runs, width * 0.5f);
                          }).size();
    EXPECT_LT(n, whole);
    EXPECT_FLOAT_EQ(cut.right - cut.left, width * 0.5f);
}

// Wrapped text breaks at blanks, never after a point or a comma inside a
// number, whatever the width.
TEST_F(PageText, WrappedTextBreaksOnlyAtBlanks) {
    const std::string text = "the closed-loop poles are [-0.866025 - 0.5i, -0.866025 + 0.5i] and K = [1, 1.73205].";
    std::set<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        words.insert(text.substr(at, end - at));
        at = end + 1;
    }
    drawn([&] {
        for (float width = 90; width < 420; width += 7) {
            const kestro::RunLayout layout =
                kestro::layout_runs({{text, kestro::FontFamily::proportional, 14.5f, 0}}, width);
            std::map<float, std::string> lines;
            for (const kestro::PlacedText& piece : layout.pieces) lines[piece.y] += piece.text;
            ASSERT_GT(lines.size(), 1u) << width;
            for (const auto& [y, line] : lines)
                for (std::size_t at = 0; at < line.size();) {
                    const std::size_t end = std::min(line.find(' ', at), line.size());
                    if (end > at) {
                        EXPECT_TRUE(words.contains(line.substr(at, end - at))) << width << ": " << line;
                    }
                    at = end + 1;
                }
        }
    });
}

// The underscore of a one-line label is drawn: the clip reaches below the
// line, where the face draws it.
TEST_F(PageText, AOneLineLabelKeepsItsUnderscore) {
    const float size = 12.5f;
    float bottom = 0, top = 0;
    const std::vector<ImDrawVert> verts = drawn([&] {
        top = ImGui::GetCursorScreenPos().y;
        kestro::one_line_label("w_c", kestro::FontFamily::proportional, size, 0xffffffff);
        const ImFont* font = kestro::family_font(kestro::FontFamily::proportional, size);
        bottom = top + font->FindGlyph('_')->Y1 * size / font->FontSize;
    });
    float lowest = 0;
    for (const ImDrawVert& v : verts) lowest = std::max(lowest, v.pos.y);
    EXPECT_GE(lowest, bottom - 0.01f);
}

// The fonts of a frame are those of its own context: contexts made one
// after another, each at its first frame when the next one's frame looks
// the family up, are each given fonts of their own atlas, never a font of
// a context that has gone.
TEST(FrameFonts, EachContextFindsTheFontsOfItsOwnAtlas) {
    for (int round = 0; round < 8; ++round) {
        kestro::HeadlessGui gui;
        gui.begin_frame();
        ImFont* bold = kestro::family_font(kestro::FontFamily::bold, 20.0f);
        EXPECT_EQ(bold->ContainerAtlas, ImGui::GetIO().Fonts);
        EXPECT_EQ(bold, gui.fonts().font(kestro::FontFamily::bold, 20.0f));
        gui.end_frame();
    }
}

}  // namespace

// The window's state report on application states made by hand: the keys and
// their order, number forms, navigation rows, search results, the capability
// page's sections and the model overview.
#include <cmath>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "kestro/automation.h"

namespace {

using kestro::DesktopApp;
using kestro::OpenPage;
using kestro::Rect;
using kz::json::Value;
namespace act = kestro::act;

// Keeps the order in which the object holds its members and ignores their values, so comparing the
// result with a vector checks the order of the keys as well as their presence.
std::vector<std::string> keys(const Value& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.members()) out.push_back(key);
    return out;
}

// Takes the pointer that find() returns, so a missing key gives "<absent>" and a failed comparison
// instead of a null dereference. A key that is present with a null value gives "null", which keeps
// the two cases apart.
std::string text(const Value* v) { return v == nullptr ? "<absent>" : kz::json::write(*v); }

// Throws on a missing key, which ends the test with the key's name in the message. The reference
// points into `object`, so it is valid only as long as that value lives: use it within the same
// statement or keep the report in a variable.
const Value& at(const Value& object, std::string_view key) {
    const Value* v = object.find(key);
    if (v == nullptr) throw std::runtime_error("no key " + std::string(key));
    return *v;
}

// Only the key and title differ between hits. The fixed model id is what the report puts before
// the key in "open", as in control_systems/ctrl_dc_gain.
kestro::SearchHit hit(std::string key, std::string title) {
    return kestro::SearchHit{std::move(key), std::move(title), "Topic", "Control Systems", "control_systems", 1.0f};
}

class StateReport : public kestro::test::AppFixture {
protected:
    // Builds a new report from app_ as it stands at the call. The tests therefore change app_ or
    // shell_ and call this again; a report taken earlier does not follow the change.
    Value report() const { return kestro::state_report(app_); }
    // Leaves app_.view.page set, which the tests dereference straight afterwards.
    void open_dc_gain() { kestro::open_capability(app_, "control_systems", "ctrl_dc_gain", false); }
};

TEST(WindowMeasures, RoundedHalfAwayFromZeroWithAFraction) {
    // The case -37.5 tells this rounding from floor(x + 0.5), which would give -37. The result for
    // -0.4 must carry no minus sign, and 3e9 lies beyond a signed 32-bit integer.
    const std::pair<float, const char*> cases[] = {
        {1280.0f, "1280.0"}, {37.5f, "38.0"}, {-37.5f, "-38.0"}, {0.4f, "0.0"}, {-0.4f, "0.0"}, {3e9f, "3000000000.0"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(kz::json::write(kestro::window_measure(value)), expected);
    // JSON has no number for infinity or NaN, so a measure that is not finite becomes null.
    EXPECT_TRUE(kestro::window_measure(INFINITY).is_null());
    EXPECT_TRUE(kestro::window_measure(NAN).is_null());
    EXPECT_EQ(kz::json::write(kestro::float_number(1.5f)), "1.5");
    EXPECT_EQ(kz::json::write(kestro::float_number(1.0f)), "1.0");
    // Needs the short decimal form of the float itself: 0.1f widened to double and written in full
    // would show digits such as 0.10000000149.
    EXPECT_EQ(kz::json::write(kestro::float_number(0.1f)), "0.1");
}

TEST_F(StateReport, TheHomeViewHasTheModelOverviewAndNoPageSections) {
    // One recorded region, named after the capability's key, is what makes that capability
    // "visible" in the overview; the count of visible ones below is 1 because of it.
    app_.last_window_state.regions["capability:ctrl_dc_gain"] = Rect{0, 0, 10, 10};
    const Value r = report();
    // Sections are missing in two ways. Those of a capability page, such as "answer" and "inputs",
    // have no key at all here, while "not_read" and "about" keep their keys and hold null.
    EXPECT_EQ(keys(r), (std::vector<std::string>{"app", "window", "view", "model", "path", "search", "navigation",
                                                 "ask", "not_read", "model_page", "about", "idle", "rects"}));
    EXPECT_EQ(text(r.find("app")), R"({"title":"KESTRO Control Systems","version":"1.5.0","models":1})");
    EXPECT_EQ(at(r, "view").as_string(), "model");
    EXPECT_EQ(text(r.find("model")),
              R"({"id":"control_systems","name":"Control Systems","field":"Engineering","version":"1.5.0"})");
    EXPECT_EQ(text(r.find("path")), R"([{"name":"Control Systems","open":"control_systems"}])");
    const Value& page = at(r, "model_page");
    EXPECT_EQ(keys(page), (std::vector<std::string>{"name", "field", "summary", "version", "capabilities", "topics"}));
    std::size_t total = 0, visible = 0;
    for (const Value& topic : at(page, "topics").items()) {
        for (const Value& cap : at(topic, "capabilities").items()) {
            ++total;
            if (at(cap, "visible").as_bool()) {
                ++visible;
                EXPECT_EQ(at(cap, "open").as_string(), "control_systems/ctrl_dc_gain");
            }
        }
    }
    // The overview's own number must agree with the capabilities counted through all its topics,
    // so the test needs no fixed count that would change with the model.
    EXPECT_EQ(at(page, "capabilities").number_text(), std::to_string(total));
    EXPECT_EQ(visible, 1u);
    EXPECT_TRUE(at(r, "not_read").is_null());
    EXPECT_TRUE(at(r, "about").is_null());
    EXPECT_TRUE(at(r, "idle").as_bool());
    // A model that the index does not know: its id as its name, no overview.
    app_.view = kestro::View{kestro::View::Kind::model, "other", nullptr};
    const Value other = report();
    EXPECT_EQ(text(other.find("model")), R"({"id":"other","name":"other","field":null,"version":null})");
    EXPECT_EQ(other.find("model_page"), nullptr);
}

TEST_F(StateReport, NavigationWidthScaleAndRegionRectangles) {
    struct Case {
        float width;
        kestro::NavSetting setting;
        bool shown;
    };
    // The automatic setting turns at a width of 900, which itself counts as wide enough: 899.9
    // hides the navigation and 900.0 shows it. The last two cases show that an explicit setting
    // wins over the width on either side.
    const Case cases[] = {
        {899.9f, kestro::NavSetting::automatic, false},
        {900.0f, kestro::NavSetting::automatic, true},
        {899.9f, kestro::NavSetting::shown, true},
        {1400.0f, kestro::NavSetting::hidden, false},
    };
    for (const Case& c : cases) {
        // The report takes the window's width from ImGui's display size, so setting it here stands
        // for resizing the window.
        ImGui::GetIO().DisplaySize = ImVec2(c.width, 700);
        app_.nav_override = c.setting;
        const Value r = report();
        EXPECT_EQ(at(at(r, "window"), "navigation").as_bool(), c.shown) << c.width;
        EXPECT_EQ(at(at(r, "navigation"), "shown").as_bool(), c.shown) << c.width;
    }
    ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
    shell_.scale = 1.5f;
    // Rectangles are held as left, top, right, bottom in points and reported as left, top, width,
    // height in pixels. With scale 1.5, left 10 gives 15, top 20 gives 30, width 110 - 10 = 100
    // gives 150, and height 45 - 20 = 25 gives 37.5, written as 38.0.
    app_.last_window_state.regions["top_bar"] = Rect{10, 20, 110, 45};
    app_.last_window_state.regions["ask_box"] = Rect{0, 0, 1, 1};
    const Value r = report();
    const Value& window = at(r, "window");
    // The width is not multiplied by the scale, unlike the rectangles.
    EXPECT_EQ(at(window, "width").number_text(), "1280.0");
    EXPECT_EQ(at(window, "pixels_per_point").number_text(), "1.5");
    EXPECT_EQ(at(window, "theme").as_string(), "light");
    // Names in byte order; 37.5 pixels round away from zero.
    EXPECT_EQ(text(r.find("rects")), R"({"ask_box":[0.0,0.0,2.0,2.0],"top_bar":[15.0,30.0,150.0,38.0]})");
}

TEST_F(StateReport, RowsOnScreenTopToBottomAndSearchResults) {
    auto row = [](std::string text, std::optional<std::string> action, std::string kind, float top, bool listed) {
        kestro::ItemRow r{std::move(text), std::move(action), std::move(kind), false, false, listed};
        r.rect = Rect{0, top, 200, top + 20};
        return r;
    };
    auto& items = app_.last_window_state.items;
    // The rows are added with tops 120, 60, 2000 and 90, out of order on purpose: the report has
    // to sort them to 60, 90, 120. The row at 2000, which is also not listed, must not appear.
    items.push_back(row("DC gain", "open control_systems/ctrl_dc_gain", "capability", 120, true));
    items.push_back(row("Overview", "open control_systems", "overview", 60, true));
    items.push_back(row("Below", "open control_systems/ctrl_pid", "capability", 2000, false));
    // A row without an action gets no "open" key. For the others the report drops the leading word
    // "open " from the action and keeps the target.
    items.push_back(row("Transfer functions", std::nullopt, "topic", 90, true));
    // back() is the topic row only because it was added last, and front() is the DC gain row.
    // Adding a row or changing the order above moves these flags to other rows.
    items.back().expanded = true;
    items.front().selected = true;

    // Text made only of blanks counts as no search: there are no results and the navigation rows
    // stay.
    app_.search_text = "  ";
    Value r = report();
    EXPECT_EQ(text(at(r, "search").find("results")), "[]");
    EXPECT_EQ(text(at(r, "navigation").find("rows")),
              R"([{"kind":"overview","text":"Overview","open":"control_systems"},)"
              R"({"kind":"topic","text":"Transfer functions","expanded":true},)"
              R"({"kind":"capability","text":"DC gain","open":"control_systems/ctrl_dc_gain","selected":true}])");

    // Any other search text: results, no rows; the highlighted one selected.
    app_.search_text = "dc gain";
    // The cursor counts from 0 and the reported "index" from 1, so cursor 1 selects results[1],
    // whose index is 2. The first result then has no "selected" key at all, as its key list below
    // shows.
    app_.search_cursor = 1;
    r = report();
    EXPECT_EQ(text(at(r, "navigation").find("rows")), "[]");
    const auto& results = at(at(r, "search"), "results").items();
    // Stops the test here if there are fewer than two results, since results[1] is read below.
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(keys(results[0]), (std::vector<std::string>{"index", "name", "model", "topic", "open"}));
    EXPECT_EQ(at(results[1], "index").number_text(), "2");
    EXPECT_TRUE(at(results[1], "selected").as_bool());
    app_.search_cursor = results.size();
    // Held in its own variable for two reasons: `results` still refers into `r`, and a temporary
    // report in the loop's header could be destroyed before the loop body reads its items.
    const Value past_end = report();
    for (const Value& item : at(at(past_end, "search"), "results").items()) EXPECT_EQ(item.find("selected"), nullptr);
}

TEST_F(StateReport, AnOpenPageHasItsSixSections) {
    open_dc_gain();
    // Refers to the page that app_ holds, so the changes made through it below reach the next
    // report. Opening another capability could leave it dangling.
    OpenPage& page = *app_.view.page;
    Value r = report();
    EXPECT_EQ(keys(r), (std::vector<std::string>{"app", "window", "view", "model", "capability", "path", "search",
                                                 "navigation", "ask", "not_read", "reading", "answer", "inputs",
                                                 "figures", "explanation", "enlarged", "about", "idle", "rects"}));
    EXPECT_EQ(at(r, "view").as_string(), "capability");
    EXPECT_EQ(at(r, "path").items().size(), 2u);
    EXPECT_EQ(at(at(r, "path").items()[1], "open").as_string(), "control_systems/ctrl_dc_gain");
    // No answer has arrived yet, and that alone reads as "computing": page.computing is still
    // false at this point.
    EXPECT_EQ(text(r.find("answer")), R"({"state":"computing","title":"Computing"})");
    EXPECT_TRUE(at(r, "reading").is_null());
    EXPECT_TRUE(at(at(r, "capability"), "tab").is_null());  // no layout drawn yet
    EXPECT_TRUE(at(at(r, "inputs"), "find").is_null());     // a procedure
    EXPECT_TRUE(at(at(r, "explanation"), "text").is_null());
    EXPECT_FALSE(at(at(r, "explanation"), "formula").is_null());

    // Tabs by layout.
    const std::tuple<std::string, std::uint8_t, std::uint8_t, std::string> tabs[] = {
        {"narrow", 0, 0, R"("inputs")"},
        {"narrow", 7, 0, R"("explanation")"},
        {"wide", 1, 1, "null"},
        {"wide, figures and explanation as tabs", 0, 1, R"("explanation")"},
        {"wide, figures and explanation as tabs", 2, 0, R"("figures")"},
    };
    // The narrow layout follows `tab` and the one with figures and explanation as tabs follows
    // `side_tab`, each ignoring the other value. The out-of-range tab 7 falls to "explanation",
    // and the plain wide layout has no tab, so it gives null.
    for (const auto& [layout, tab, side, expected] : tabs) {
        app_.last_window_state.layout = layout;
        page.tab = tab;
        page.side_tab = side;
        EXPECT_EQ(text(at(report(), "capability").find("tab")), expected) << layout;
    }

    // A refused answer; an edit waiting for its computation is not idle.
    page.answer = kestro::ComputedAnswer{"INVALID_INPUT", "K must be a number", {}, "", {}, std::nullopt, 0, false};
    page.changed = true;
    app_.last_edit = app_.frame_time;
    r = report();
    EXPECT_EQ(text(r.find("answer")),
              R"({"state":"refused","title":"An input cannot be used","outcome":"INVALID_INPUT",)"
              R"("worked_example":false,"message":"K must be a number"})");
    EXPECT_FALSE(at(at(r, "capability"), "worked_example").as_bool());
    EXPECT_FALSE(at(r, "idle").as_bool());
    // Clearing the pending edit is enough to make the window idle again, although page.changed is
    // still true.
    app_.last_edit.reset();
    EXPECT_TRUE(at(report(), "idle").as_bool());
    // A running computation takes precedence over the refused answer that the page still holds.
    page.computing = true;
    EXPECT_EQ(at(at(report(), "answer"), "state").as_string(), "computing");
    EXPECT_FALSE(at(report(), "idle").as_bool());
}

TEST_F(StateReport, TheReadingOfTheOpenPage) {
    open_dc_gain();
    kestro::QuestionReading reading;
    reading.capability = hit("ctrl_dc_gain", "DC gain");
    reading.alternatives = {hit("ctrl_first_order_step", "Step"), hit("ctrl_pid_tuning", "PID")};
    // A trailing ".0" is dropped when the values are reported, so "4.0" becomes "4" and "-2.0"
    // becomes "-2", while "2.50" stays as written.
    reading.inputs = {{"num", "4.0", ""}, {"den", "-2.0", ""}, {"A", "2.50", ""}};
    reading.outcome = "AMBIGUOUS";
    reading.message = "Which one?";
    reading.asked = "dc_gain";
    app_.reading = reading;
    app_.asked_question = "dc gain of 4/(s-2)";
    EXPECT_TRUE(at(report(), "reading").is_null());  // the page was not opened from it
    // Ties the reading to the open page by model and capability key; until this is set, the
    // "reading" section is null even though app_.reading has a value.
    app_.reading_capability = std::pair{std::string("control_systems"), std::string("ctrl_dc_gain")};
    // Copies the section out, because the temporary report is gone at the end of this statement.
    Value r = at(report(), "reading");
    EXPECT_EQ(keys(r), (std::vector<std::string>{"question", "state", "capability", "your_choice", "values", "asked",
                                                 "message", "other_readings"}));
    EXPECT_EQ(at(r, "asked").as_string(), "dc_gain");
    EXPECT_EQ(at(r, "question").as_string(), "dc gain of 4/(s-2)");
    EXPECT_EQ(at(r, "state").as_string(), "closest match");
    EXPECT_FALSE(at(r, "your_choice").as_bool());
    EXPECT_EQ(text(r.find("values")), R"([{"symbol":"num","value":"4","unit":""},{"symbol":"den","value":"-2",)"
                                      R"("unit":""},{"symbol":"A","value":"2.50","unit":""}])");
    EXPECT_EQ(at(r, "message").as_string(), "Which one?");
    ASSERT_EQ(at(r, "other_readings").items().size(), 2u);
    EXPECT_EQ(at(at(r, "other_readings").items()[0], "open").as_string(), "control_systems/ctrl_first_order_step");

    // With an answer it was read as; a refused answer that says the message.
    app_.reading->has_answer = true;
    EXPECT_EQ(at(at(report(), "reading"), "state").as_string(), "read as");
    EXPECT_TRUE(at(at(report(), "reading"), "message").is_null());
    // Set back to false so that the next check depends on the answer alone: with has_answer still
    // true the message would be null anyway.
    app_.reading->has_answer = false;
    // The message is left out of the reading when the answer already says it. The blanks around
    // the text show that the comparison ignores surrounding space.
    app_.view.page->answer = kestro::ComputedAnswer{"NEEDS_INPUT", "  Which one? ", {}, "", {}, std::nullopt, 0, false};
    EXPECT_TRUE(at(at(report(), "reading"), "message").is_null());

    // Another capability of the reading's list, opened by the user.
    kestro::open_capability(app_, "control_systems", "ctrl_first_order_step", false);
    // Names the page now open, while reading.capability is still ctrl_dc_gain. That difference
    // makes "your_choice" true and gives the state "read as", though has_answer is false.
    app_.reading_capability = std::pair{std::string("control_systems"), std::string("ctrl_first_order_step")};
    r = at(report(), "reading");
    EXPECT_EQ(at(r, "state").as_string(), "read as");
    EXPECT_TRUE(at(r, "your_choice").as_bool());
    // The values were read for the DC gain and are not carried over to the capability the user
    // chose.
    EXPECT_EQ(text(r.find("values")), "[]");
    EXPECT_TRUE(at(r, "asked").is_null());  // asked of the page that read it
    EXPECT_TRUE(at(r, "message").is_null());
    // The capability first read now heads the other readings, so the user can go back to it.
    EXPECT_EQ(at(at(r, "other_readings").items()[0], "open").as_string(), "control_systems/ctrl_dc_gain");
}

TEST_F(StateReport, InputsOfAFormulaFiguresAndTheEnlargedFigure) {
    open_dc_gain();
    OpenPage& page = *app_.view.page;
    page.page.is_relation = true;
    page.page.target = "R";
    // R is the target, so it appears under "find" and is left out of "fields". The last flag is
    // the reverse of "optional": only n has false and is reported as optional. n also holds the
    // unit text "x" but is reported with an empty unit.
    page.page.inputs = {
        {"V", "voltage", "V", "number", {}, "12", "V", "12", "V", true},
        {"R", "resistance", "ohm", "number", {}, "", "ohm", "", "ohm", true},
        {"n", "count", "1", "number", {}, "3", "x", "3", "", false},
        {"mode", "mode", "", "choice", {"fast", "slow"}, "fast", "", "fast", "", true},
    };
    Value inputs = at(report(), "inputs");
    EXPECT_EQ(text(inputs.find("find")), R"({"symbol":"R","meaning":"resistance"})");
    EXPECT_EQ(text(inputs.find("fields")),
              R"([{"symbol":"V","meaning":"voltage","value":"12","unit":"V","unit_default":"V","type":"number",)"
              R"("optional":false,"choices":[]},)"
              R"({"symbol":"n","meaning":"count","value":"3","unit":"","unit_default":"","type":"number",)"
              R"("optional":true,"choices":[]},)"
              R"({"symbol":"mode","meaning":"mode","value":"fast","unit":"","unit_default":"","type":"choice",)"
              R"("optional":false,"choices":["fast","slow"]}])");

    // No figures, one at a time: none shown, but a current number.
    app_.last_window_state.one_at_a_time = true;
    EXPECT_EQ(text(report().find("figures")), R"({"count":0,"shown":"none","current":1,"items":[]})");
    // The first figure keeps its default values, which the report writes as empty strings instead
    // of leaving the keys out.
    page.figures.resize(2);
    page.figures[1].title = "Step response";
    page.figures[1].slug = "step";
    page.figures[1].caption = "y(t)";
    // Counted from 0, so the report gives "current" as 2.
    page.selected_figure = 1;
    // The delimiter j is needed because "y(t)" is followed by a quote: in a plain raw string that
    // bracket and quote would end the literal.
    EXPECT_EQ(text(report().find("figures")),
              R"({"count":2,"shown":"one at a time","current":2,"items":[{"index":1,"title":"","kind":"",)"
              R"j("caption":""},{"index":2,"title":"Step response","kind":"step","caption":"y(t)"}]})j");
    app_.last_window_state.one_at_a_time = false;
    // With all figures shown together there is no current one, even though selected_figure is
    // still 1.
    EXPECT_TRUE(at(at(report(), "figures"), "current").is_null());
    // A figure drawing in flight keeps the window busy.
    page.figures[0].tab.in_flight = kestro::FigureTexture::Drawn{100, false};
    EXPECT_FALSE(at(report(), "idle").as_bool());

    app_.enlarged = 1;
    EXPECT_EQ(text(report().find("enlarged")), R"j({"index":2,"of":2,"title":"Step response","caption":"y(t)"})j");
    // Equal to the number of figures, so one past the last index: the section becomes null instead
    // of reading outside the list.
    app_.enlarged = 2;
    EXPECT_TRUE(at(report(), "enlarged").is_null());
}

TEST_F(StateReport, TheUnreadQuestionAndTheAboutBox) {
    app_.asked_question = "what is love";
    app_.not_read = kestro::NotRead{"No model reads this question.", {hit("ctrl_dc_gain", "DC gain")}};
    app_.about_open = true;
    // The box's present text and the question last asked are separate: "typed" must appear under
    // "ask" and "what is love" under "not_read".
    app_.question = "typed";
    const Value r = report();
    EXPECT_EQ(text(r.find("not_read")),
              R"({"question":"what is love","message":"No model reads this question.","closest":[{"index":1,)"
              R"("name":"DC gain","model":"Control Systems","topic":"Topic","open":"control_systems/ctrl_dc_gain"}]})");
    EXPECT_EQ(at(at(r, "about"), "title").as_string(), "KESTRO Control Systems");
    // Compared with the window section instead of a fixed name, so the test holds for whichever
    // renderer the fixture reports.
    EXPECT_EQ(at(at(r, "about"), "renderer").as_string(), at(at(r, "window"), "renderer").as_string());
    EXPECT_EQ(at(at(r, "ask"), "text").as_string(), "typed");
    // Only the lead-in is checked, which leaves the example question after it free to change.
    EXPECT_TRUE(at(at(r, "ask"), "placeholder").as_string().starts_with("Ask in words, e.g. "));
}

}  // namespace

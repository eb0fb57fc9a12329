// The navigation panel, the model tree and the model overview on a toolkit
// context without a window: the search box's keys and the actions they
// queue, the tree's rows, sections and reveal, the overview's cards and
// regions, and the cut text lines of the shared widgets.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "app_fixture.h"
#include "imgui_internal.h"
#include "kestro/app.h"
#include "kestro/data.h"
#include "kestro/math.h"
#include "kestro/search.h"
#include "pack_counts.h"

namespace {

using kestro::Action;
using kestro::ItemRow;
using kestro::Rect;
namespace act = kestro::act;

// The last capability of the control model's last topic, and its topic.
std::pair<std::string, std::string> last_capability() {
    const kestro::IndexModel* model = kestro::index_model("control_systems");
    return {model->topics.back().name, model->topics.back().caps.back().key};
}

// A toolkit context with the default font. `frame` runs the whole frame;
// `panel_frame` runs the same input steps but draws one content routine in a
// panel window of the given rectangle, so that the actions it queues can be
// read before a frame would apply them.
class Navigation : public kestro::test::ToolkitFixture {
protected:
    Navigation() : ToolkitFixture({.keys = true, .theme = true}) {}

    // One frame of the navigation panel in its place at the window's left.
    void nav_frame(kestro::RawInput input = {}) {
        const float height = ImGui::GetIO().DisplaySize.y;
        panel_frame(std::move(input), Rect{0, 52, 280, height}, {12, 14},
                    [this](Rect r) { kestro::navigation_panel(app_, kestro::palette(false), r); });
    }
    // One frame of the overview page in a central panel of `rect`.
    void overview_frame(Rect rect, kestro::RawInput input = {}) {
        panel_frame(std::move(input), rect, {18, 16}, [this](Rect r) {
            kestro::model_overview_page(app_, kestro::palette(false), "control_systems", r);
        });
    }
    void panel_frame(kestro::RawInput input, Rect rect, ImVec2 padding, const std::function<void(Rect)>& draw) {
        now_ += std::chrono::milliseconds(16);
        kestro::raw_input_hook(app_, input);
        kestro::take_shortcuts(input);
        kestro::feed_input(input, ImGui::GetIO());
        kestro::test::panel_window(app_, rect, padding, [&] { draw(rect); });
        queued_ = std::move(app_.ui_actions);
        app_.ui_actions.clear();
    }

    static kestro::RawInput keys(std::initializer_list<kestro::RawEvent> events) {
        kestro::RawInput input;
        input.events = events;
        return input;
    }
    // A key pressed in one frame and let go in the next.
    void press(int key, int mods = 0) {
        nav_frame(keys({kestro::key_event(key, true, mods)}));
        const std::vector<Action> pressed = queued_;
        nav_frame(keys({kestro::key_event(key, false, mods)}));
        queued_.insert(queued_.begin(), pressed.begin(), pressed.end());
    }
    void type(std::string_view text) {
        kestro::RawInput input;
        for (const char c : text) input.events.push_back(kestro::text_event(static_cast<unsigned char>(c)));
        nav_frame(std::move(input));
    }
    // A left click at a point: move, press, let go; the actions of all three
    // frames are kept.
    template <class Frame>
    void click(float x, float y, Frame&& run) {
        std::vector<Action> all;
        run(keys({kestro::pointer_event(x, y)}));
        all.insert(all.end(), queued_.begin(), queued_.end());
        run(keys({kestro::button_event(0, true)}));
        all.insert(all.end(), queued_.begin(), queued_.end());
        run(keys({kestro::button_event(0, false)}));
        all.insert(all.end(), queued_.begin(), queued_.end());
        queued_ = std::move(all);
    }
    void click_nav(const Rect& r) {
        const ImVec2 at = kestro::test::centre(r);
        click(at.x, at.y, [this](kestro::RawInput in) { nav_frame(std::move(in)); });
    }
    // The search field with the keyboard focus and `text` typed into it.
    void search_for(std::string_view text) {
        app_.focus_search = true;
        nav_frame();
        EXPECT_FALSE(app_.focus_search);  // the panel lowers the request it acts on
        nav_frame();
        type(text);
    }

    std::vector<ItemRow> items_of(std::string_view kind) const {
        std::vector<ItemRow> rows;
        for (const ItemRow& row : app_.window_state.items)
            if (row.kind == kind) rows.push_back(row);
        return rows;
    }
    const ItemRow* item(std::string_view text) const {
        for (const ItemRow& row : app_.window_state.items)
            if (row.text == text) return &row;
        return nullptr;
    }
    std::vector<Action> queued_;
};

TEST_F(Navigation, SearchKeysMoveTheHighlightAndEnterChoosesIt) {
    search_for("pid");
    EXPECT_EQ(app_.search_text, "pid");
    const std::vector<kestro::SearchHit> results = kestro::lookup_search_results("pid", 60);
    ASSERT_GE(results.size(), 3u);
    EXPECT_TRUE(regions().contains("search_box"));
    EXPECT_TRUE(regions().contains("result:1"));
    EXPECT_EQ(items_of("result").size(), results.size());
    EXPECT_EQ(items_of("result")[0].action, "choose 1");
    EXPECT_TRUE(items_of("result")[0].selected);
    EXPECT_TRUE(items_of("overview").empty());  // the results stand in the tree's place

    press(GLFW_KEY_UP);  // at the first result: stays
    EXPECT_EQ(app_.search_cursor, 0u);
    press(GLFW_KEY_DOWN);
    press(GLFW_KEY_DOWN);
    EXPECT_EQ(app_.search_cursor, 2u);
    EXPECT_TRUE(items_of("result")[2].selected);
    EXPECT_FALSE(items_of("result")[0].selected);
    press(GLFW_KEY_UP);
    EXPECT_EQ(app_.search_cursor, 1u);
    EXPECT_TRUE(queued_.empty());

    // Typing puts the highlight back on the first result.
    type(" ");
    EXPECT_EQ(app_.search_text, "pid ");
    EXPECT_EQ(app_.search_cursor, 0u);
    press(GLFW_KEY_DOWN);
    press(GLFW_KEY_ENTER);
    ASSERT_EQ(queued_.size(), 1u);
    EXPECT_EQ(queued_[0], Action(act::Choose{2}));

    // The field has given up the focus: the keys no longer move the highlight.
    press(GLFW_KEY_DOWN);
    EXPECT_EQ(app_.search_cursor, 1u);
    press(GLFW_KEY_ENTER);
    EXPECT_TRUE(queued_.empty());
}

TEST_F(Navigation, TheHighlightStopsAtTheLastResult) {
    search_for("routh");
    const std::size_t count = kestro::lookup_search_results("routh", 60).size();
    ASSERT_GE(count, 1u);
    for (std::size_t i = 0; i < count + 2; ++i) press(GLFW_KEY_DOWN);
    EXPECT_EQ(app_.search_cursor, count - 1);
}

TEST_F(Navigation, TheHighlightedResultIsScrolledIntoView) {
    resize(1320, 500);
    search_for("system");
    const std::size_t count = kestro::lookup_search_results("system", 60).size();
    ASSERT_GE(count, 12u);
    for (int i = 0; i < 11; ++i) press(GLFW_KEY_DOWN);
    EXPECT_EQ(app_.search_cursor, 11u);
    EXPECT_GT(app_.window_state.scroll_offsets.at("navigation"), 0);
    EXPECT_TRUE(items_of("result")[11].listed);
    EXPECT_FALSE(items_of("result")[0].listed);
    EXPECT_FALSE(regions().contains("result:1"));  // scrolled out of sight
    EXPECT_TRUE(regions().contains("result:12"));
}

TEST_F(Navigation, EscapeQueuesAnEmptySearch) {
    search_for("lqr");
    press(GLFW_KEY_ESCAPE);
    ASSERT_EQ(queued_.size(), 1u);
    EXPECT_EQ(queued_[0], Action(act::Search{""}));
    // Once the search is empty again the tree comes back.
    app_.search_text.clear();
    nav_frame();
    EXPECT_EQ(items_of("overview").size(), 1u);
    EXPECT_TRUE(items_of("result").empty());
}

TEST_F(Navigation, CtrlKPutsTheFocusIntoTheSearchBox) {
    frame();  // the window's first frame gives the focus to its windows
    frame(keys({kestro::key_event(GLFW_KEY_K, true, GLFW_MOD_CONTROL)}));
    EXPECT_FALSE(app_.focus_search);
    frame(keys({kestro::key_event(GLFW_KEY_K, false, GLFW_MOD_CONTROL)}));
    kestro::RawInput text;
    for (const char c : std::string("bode")) text.events.push_back(kestro::text_event(static_cast<unsigned char>(c)));
    frame(std::move(text));
    EXPECT_EQ(app_.search_text, "bode");
    const Rect box = regions().at("search_box");
    EXPECT_EQ(box.left, 12);
    EXPECT_EQ(box.right, 268);
}

TEST_F(Navigation, BlankOrUnmatchedSearchTexts) {
    struct Case {
        std::string text;
        bool tree;
    };
    for (const Case& c : {Case{"   ", true}, Case{"", true}, Case{"qqxxzzvv", false}}) {
        app_.search_text = c.text;
        nav_frame();
        EXPECT_EQ(items_of("overview").size(), c.tree ? 1u : 0u) << '"' << c.text << '"';
        EXPECT_TRUE(items_of("result").empty()) << c.text;
        for (const auto& [name, rect] : regions()) EXPECT_NE(name.rfind("result:", 0), 0u) << name;
    }
}

TEST_F(Navigation, TheTreeRecordsItsRowsAndQueuesOpen) {
    nav_frame();
    const kestro::IndexModel* model = kestro::index_model("control_systems");
    const std::vector<ItemRow> overview = items_of("overview");
    ASSERT_EQ(overview.size(), 1u);
    EXPECT_EQ(overview[0].text, "Overview · " + std::to_string(pack_counts::procedures()) + " capabilities");
    EXPECT_EQ(overview[0].action, "open control_systems");
    EXPECT_TRUE(overview[0].listed);
    const std::vector<ItemRow> topics = items_of("topic");
    ASSERT_EQ(topics.size(), model->topics.size());
    for (std::size_t i = 0; i < topics.size(); ++i) {
        EXPECT_EQ(topics[i].text, model->topics[i].name);
        EXPECT_FALSE(topics[i].action);
        EXPECT_FALSE(topics[i].expanded);  // closed at first
    }
    EXPECT_TRUE(items_of("capability").empty());

    // The overview row sits at the top of the scroll area: 52 + 14 for the
    // panel, the search box and 8 points below it.
    const float box_bottom = app_.window_state.regions.at("search_box").bottom;
    click_nav(Rect{20, box_bottom + 8, 200, box_bottom + 8 + 27});
    ASSERT_EQ(queued_.size(), 1u);
    EXPECT_EQ(queued_[0], Action(act::Open{"control_systems", std::nullopt}));

    // The first topic's header is the next row; a click opens its section.
    const float header_top = box_bottom + 8 + 27 + 2;
    click_nav(Rect{40, header_top, 200, header_top + 14});
    nav_frame();
    EXPECT_TRUE(items_of("topic")[0].expanded);
    const std::vector<ItemRow> caps = items_of("capability");
    ASSERT_EQ(caps.size(), model->topics[0].caps.size());
    for (std::size_t i = 0; i < caps.size(); ++i) {
        EXPECT_EQ(caps[i].text, model->topics[0].caps[i].title);
        EXPECT_EQ(caps[i].action, "open control_systems/" + model->topics[0].caps[i].key);
        EXPECT_FALSE(caps[i].selected);
    }
    EXPECT_TRUE(queued_.empty());
}

TEST_F(Navigation, TheLastOpenedCapabilityIsMarkedAndRevealed) {
    resize(1320, 450);
    const auto [topic, key] = last_capability();
    app_.last_opened = {"control_systems", key};
    nav_frame();
    // Without a reveal the sections stay closed.
    EXPECT_TRUE(items_of("capability").empty());

    app_.nav_reveal = std::pair<std::string, std::string>{"control_systems", key};
    nav_frame();
    EXPECT_FALSE(app_.nav_reveal);  // one-shot
    const ItemRow* section = item(topic);
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->expanded);
    std::size_t selected = 0;
    for (const ItemRow& row : items_of("capability"))
        if (row.selected) {
            ++selected;
            EXPECT_EQ(row.action, "open control_systems/" + key);
        }
    EXPECT_EQ(selected, 1u);
    // The row is scrolled into view by the next frame, and the section stays open.
    nav_frame();
    EXPECT_GT(app_.window_state.scroll_offsets.at("navigation"), 0);
    for (const ItemRow& row : items_of("capability")) {
        if (row.selected) {
            EXPECT_TRUE(row.listed);
        }
    }
    EXPECT_FALSE(items_of("overview")[0].listed);

    // A reveal without a key brings the model's own row back into view.
    app_.nav_reveal = std::pair<std::string, std::string>{"control_systems", ""};
    nav_frame();
    nav_frame();
    EXPECT_EQ(app_.window_state.scroll_offsets.at("navigation"), 0);
    EXPECT_TRUE(items_of("overview")[0].listed);

    // A scroll request for the area is applied in the frame that draws it.
    app_.scroll_request = kestro::ScrollRequest{"navigation", 2, 0};
    nav_frame();
    EXPECT_FALSE(app_.scroll_request);
    EXPECT_GT(app_.window_state.scroll_offsets.at("navigation"), 0);
    EXPECT_FALSE(items_of("overview")[0].listed);
}

TEST_F(Navigation, ARevealWaitsForTheTree) {
    const auto [topic, key] = last_capability();
    app_.search_text = "lqr";
    app_.nav_reveal = std::pair<std::string, std::string>{"control_systems", key};
    nav_frame();
    EXPECT_TRUE(app_.nav_reveal);  // the results are shown, not the tree
    app_.search_text.clear();
    nav_frame();
    EXPECT_FALSE(app_.nav_reveal);
    EXPECT_TRUE(item(topic)->expanded);
}

// The whole frame with the action applier: what Enter and a click in the
// navigation open.
class NavigationFlow : public kestro::test::AppFixture {
protected:
    NavigationFlow() : AppFixture({.keys = true, .theme = true}) {}
    void press(int key, int mods = 0) {
        frame({kestro::key_event(key, true, mods)});
        frame({kestro::key_event(key, false, mods)});
    }
};

TEST_F(NavigationFlow, EnterOnAResultOpensItsPageAndTheTreeMarksIt) {
    frame();
    press(GLFW_KEY_K, GLFW_MOD_CONTROL);
    frame({kestro::text_event('p'), kestro::text_event('i'), kestro::text_event('d')});
    const std::vector<kestro::SearchHit> results = kestro::lookup_search_results("pid", 60);
    ASSERT_GE(results.size(), 2u);
    press(GLFW_KEY_DOWN);
    press(GLFW_KEY_ENTER);
    ASSERT_EQ(app_.view.kind, kestro::View::Kind::capability);
    EXPECT_EQ(app_.view.page->key, results[1].key);
    EXPECT_EQ(app_.search_cursor, 1u);

    // Back to the tree: the opened capability's row is the selected one once
    // its section is revealed.
    app_.search_text.clear();
    app_.nav_reveal = std::pair<std::string, std::string>{"control_systems", results[1].key};
    frame();
    std::size_t selected = 0;
    for (const ItemRow& row : app_.window_state.items)
        if (row.selected) {
            ++selected;
            EXPECT_EQ(row.action, "open control_systems/" + results[1].key);
        }
    EXPECT_EQ(selected, 1u);
}

// Opening every capability in the tree's order, each by the Open action of a
// script: the opened row is the one selected row and lies on screen, also
// when its topic was open already and the row had scrolled away.
TEST_F(NavigationFlow, EveryOpenedCapabilityIsSelectedOnScreen) {
    resize(1320, 600);
    frame();
    std::size_t opened = 0;
    for (const kestro::IndexTopic& topic : kestro::index_model("control_systems")->topics)
        for (const kestro::IndexCap& cap : topic.caps) {
            ASSERT_TRUE(kestro::apply_action(app_, act::Open{"control_systems", cap.key}).ok());
            for (kestro::JobResult& answer : take(1)) kestro::apply_job_result(app_, std::move(answer));
            frame();
            frame();
            std::vector<ItemRow> selected;
            for (const ItemRow& row : app_.window_state.items)
                if (row.selected && row.kind == "capability") selected.push_back(row);
            ASSERT_EQ(selected.size(), 1u) << cap.key;
            EXPECT_EQ(selected[0].action, "open control_systems/" + cap.key);
            EXPECT_TRUE(selected[0].listed) << cap.key << " is off screen";
            ++opened;
        }
    EXPECT_EQ(opened, pack_counts::procedures());
}

TEST(OverviewColumns, OneToThreeColumnsByWidth) {
    struct Case {
        float width;
        int columns;
    };
    for (const Case& c : {Case{0, 1}, Case{345, 1}, Case{685, 1}, Case{686, 2}, Case{1025, 2}, Case{1026, 3},
                          Case{4000, 3}, Case{-50, 1}, Case{NAN, 1}}) {
        EXPECT_EQ(kestro::overview_columns(c.width), c.columns) << c.width;
    }
}

TEST(OverviewCountLine, CountsTheCapabilitiesOfEveryTopic) {
    EXPECT_EQ(kestro::overview_count_line(*kestro::index_model("control_systems")),
              std::to_string(pack_counts::procedures()) + " capabilities in " + std::to_string(pack_counts::topics()) +
                  " topics · version 1.5.0");
    kestro::IndexModel model;
    model.version = "0.2";
    model.topics = {kestro::IndexTopic{"A", {{"a", "A", "procedure"}, {"b", "B", "formula"}}},
                    kestro::IndexTopic{"Empty", {}}};
    EXPECT_EQ(kestro::overview_count_line(model), "2 capabilities in 2 topics · version 0.2");
}

// The columns of the cards on screen: the distinct left edges of the
// capability rows' regions.
std::size_t card_columns(const std::map<std::string, Rect>& regions) {
    std::set<float> lefts;
    for (const auto& [name, rect] : regions)
        if (name.rfind("capability:", 0) == 0) lefts.insert(rect.left);
    return lefts.size();
}

TEST_F(Navigation, TheOverviewHasAHeaderAndTopicCards) {
    frame();
    // The central panel's margins: 18 at the sides, 16 at the top and bottom.
    EXPECT_EQ(regions().at("model_header"), (Rect{298, 68, 1302, 190}));
    EXPECT_EQ(regions().at("model"), (Rect{298, 204, 1302, 784}));
    EXPECT_TRUE(app_.window_state.scroll_offsets.contains("model"));
    // The scroll area is 1004 - 36 = 968 wide, less its scroll bar: two columns.
    EXPECT_EQ(card_columns(regions()), 2u);

    resize(2400, 900);
    frame();
    EXPECT_EQ(card_columns(regions()), 3u);
    app_.nav_override = kestro::NavSetting::hidden;
    resize(700, 900);
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_EQ(card_columns(regions()), 1u);
    // The cards are told by their regions; the items are the navigation's rows.
    EXPECT_TRUE(app_.window_state.items.empty());
}

TEST_F(Navigation, ALowCentralAreaHasNoTopicsCard) {
    resize(1320, 250);
    frame();
    EXPECT_TRUE(regions().contains("model_header"));
    EXPECT_FALSE(regions().contains("model"));
}

TEST_F(Navigation, ClickingACardRowQueuesOpen) {
    const Rect panel{0, 0, 1000, 800};
    overview_frame(panel);
    const kestro::IndexModel* model = kestro::index_model("control_systems");
    const std::string key = model->topics[0].caps[0].key;
    const Rect row = regions().at("capability:" + key);
    click((row.left + row.right) / 2, (row.top + row.bottom) / 2,
          [&](kestro::RawInput in) { overview_frame(panel, std::move(in)); });
    ASSERT_EQ(queued_.size(), 1u);
    EXPECT_EQ(queued_[0], Action(act::Open{"control_systems", key}));
    EXPECT_GT(shell_.hand_cursors, 0);

    // A scroll request for "model" moves the cards.
    app_.scroll_request = kestro::ScrollRequest{"model", 2, 0};
    overview_frame(panel);
    overview_frame(panel);
    EXPECT_GT(app_.window_state.scroll_offsets.at("model"), 0);
    EXPECT_FALSE(regions().contains("capability:" + key));  // scrolled out of sight
}

TEST_F(Navigation, AnUnknownModelDrawsNothing) {
    panel_frame({}, Rect{0, 0, 1000, 800}, {18, 16},
                [this](Rect r) { kestro::model_overview_page(app_, kestro::palette(false), "no_such_model", r); });
    EXPECT_TRUE(regions().empty());
    EXPECT_TRUE(app_.window_state.items.empty());
}

// The window's own fonts, for the cut texts.
kestro::HeadlessGui& gui() {
    static kestro::HeadlessGui g;
    return g;
}

float text_width(const ImFont* font, float size, const std::string& text) {
    return font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
}

TEST(TextLine, CutsWithAnEllipsisToTheWidth) {
    const ImFont* font = gui().fonts().font(kestro::FontFamily::proportional, 13.5f);
    const ImFont* bold = gui().fonts().font(kestro::FontFamily::bold, 13.5f);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(bold, nullptr);
    const std::string long_text = "Linear quadratic regulator gain for a continuous-time system";
    const float whole = text_width(font, 13.5f, long_text);

    EXPECT_EQ(kestro::fit_text_line(font, 13.5f, long_text, whole + 1), long_text);
    EXPECT_EQ(kestro::fit_text_line(font, 13.5f, long_text, whole), long_text);  // exactly fits
    for (const float width : {whole - 1, whole / 2, 60.0f}) {
        const std::string cut = kestro::fit_text_line(font, 13.5f, long_text, width);
        ASSERT_GE(cut.size(), 3u);
        EXPECT_EQ(cut.substr(cut.size() - 3), "…") << width;
        EXPECT_LE(text_width(font, 13.5f, cut), width) << cut;
        EXPECT_EQ(long_text.rfind(cut.substr(0, cut.size() - 3), 0), 0u) << cut;
        EXPECT_NE(cut[cut.size() - 4], ' ') << cut;  // no blank before the "…"
    }
    // The bold family is wider, so the same width keeps less of the text.
    const std::string regular = kestro::fit_text_line(font, 13.5f, long_text, 150);
    const std::string heavy = kestro::fit_text_line(bold, 13.5f, long_text, 150);
    EXPECT_LT(heavy.size(), regular.size());
    ImGui::SetCurrentContext(gui().context());
    EXPECT_EQ(kestro::text_font(true, 13.5f), bold);
    EXPECT_EQ(kestro::text_font(false, 13.5f), font);
    EXPECT_EQ(kestro::text_font(true, 26), gui().fonts().font(kestro::FontFamily::bold, 26));
}

TEST(TextLine, OneRowAtLeastTenPointsWideAndWholeCharacters) {
    const ImFont* font = gui().fonts().font(kestro::FontFamily::proportional, 13.5f);
    struct Case {
        std::string text;
        float width;
        std::string shown;
    };
    for (const Case& c : {Case{"first\nsecond", 500, "first…"}, Case{"", 5, ""}, Case{".", 0, "."},
                          Case{"abcdefgh", NAN, "…"}, Case{"abcdefgh", -3, "…"}}) {
        EXPECT_EQ(kestro::fit_text_line(font, 13.5f, c.text, c.width), c.shown) << c.text << " " << c.width;
    }
    // A cut never splits a character of several bytes.
    const std::string greek = "ωωωωωωωωωωωωωωωωωωωωωωωω";
    const std::string cut = kestro::fit_text_line(font, 13.5f, greek, 60);
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ((cut.size() - 3) % 2, 0u);
    EXPECT_EQ(greek.rfind(cut.substr(0, cut.size() - 3), 0), 0u);
}

TEST(TextLine, PaintsNothingBeyondTheWidth) {
    ImDrawList* draw = gui().begin_frame();
    const int before = draw->VtxBuffer.Size;
    kestro::paint_text_line(draw, std::string(200, 'W'), IM_COL32_WHITE, true, ImVec2(100, 100), 13.5f, 80);
    ASSERT_GT(draw->VtxBuffer.Size, before);
    for (int i = before; i < draw->VtxBuffer.Size; ++i) EXPECT_LE(draw->VtxBuffer[i].pos.x, 181.0f);
    gui().end_frame();
}

}  // namespace

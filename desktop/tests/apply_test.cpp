// Applying actions to the window state: every refusal's message (and that a
// refusal changes nothing), search and choose, opening models and
// capabilities, editing the page, readings and their banner, Close's order,
// theme and navigation, scrolls, copying the answer, and the log line of a
// refused action queued by a widget.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app_fixture.h"
#include "kestro/app.h"

namespace {

namespace act = kestro::act;
using kestro::Action;
using kestro::ItemRef;
using kestro::View;
using kestro::test::AppFixture;
using namespace std::chrono_literals;

// Builds a search hit in the one model these tests use. The key is what opening a page goes by,
// while the title only has to suit the test: words in a Reading action are matched against it, not
// against the title in the model index.
kestro::SearchHit hit(std::string key, std::string title) {
    kestro::SearchHit h;
    h.model_id = "control_systems";
    h.key = std::move(key);
    h.title = std::move(title);
    return h;
}

// Gives a success a text of its own, so that an action that should have been refused fails the
// comparison with a readable message and error() is not called on a success.
std::string message_of(const kestro::ActionResult& result) { return result.ok() ? "(success)" : result.error(); }

// A page of ctrl_dc_gain, not computing.
void open_dc_gain(kestro::DesktopApp& app) { kestro::open_capability(app, "control_systems", "ctrl_dc_gain", false); }

class Apply : public AppFixture {
protected:
    // Opens without a compute, so compute_generation is still 0 when a test begins to count.
    void open_page() { open_dc_gain(app_); }
    // What a refusal must leave as it was.
    struct Snapshot {
        View::Kind view;
        // Compared by address, so a refusal that replaced the page with an equal copy would also
        // be noticed.
        const kestro::OpenPage* page;
        // One "value|unit" text for each input, in page order; empty when no page is open.
        std::vector<std::string> values;
        // The generation counters stand for started jobs: a refusal that started one would raise
        // its counter even if no result had arrived yet.
        std::uint64_t computes, asks;
        std::string search_text, question;
        std::size_t cursor;
        // For the optional members only their presence is kept, not their content; changed is
        // false without a page.
        bool not_read, reading_capability, about, dark, changed, edit;
        std::optional<std::size_t> enlarged;
        // The defaulted comparison takes in every member, so a new field is compared as soon as
        // snapshot() fills it.
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        // Filled by position, so the order must follow the declaration: two swapped bools or
        // counters would still compile. The values start empty and are added below.
        Snapshot s{app_.view.kind,
                   app_.view.page.get(),
                   {},
                   app_.compute_generation,
                   app_.question_generation,
                   app_.search_text,
                   app_.question,
                   app_.search_cursor,
                   app_.not_read.has_value(),
                   app_.reading_capability.has_value(),
                   app_.about_open,
                   app_.dark_theme,
                   app_.view.page && app_.view.page->changed,
                   app_.last_edit.has_value(),
                   app_.enlarged};
        // The home view has no page, so the pointer must be tested before the inputs are read.
        if (app_.view.page)
            for (const kestro::PageInput& in : app_.view.page->page.inputs)
                s.values.push_back(in.value + "|" + in.unit);
        return s;
    }
};

// Runs a table of refusals, each on a fresh application state, and compares both the message and a
// snapshot taken before and after the action.
TEST_F(Apply, RefusalsSayWhyAndChangeNothing) {
    const std::size_t gain_results = kestro::lookup_search_results("gain", 60).size();
    // These bounds make the Choose{99} case mean what it says: with no results the refusal would
    // be the "search first" one, and with 99 or more the choice would be valid.
    ASSERT_GT(gain_results, 0u);
    ASSERT_LT(gain_results, 99u);
    const auto none = [](kestro::DesktopApp&) {};
    const auto page = open_dc_gain;
    // setup brings the fresh state to the point where the action must be refused. It runs before
    // the first snapshot, so its own changes do not count as changes by the action.
    struct Case {
        std::function<void(kestro::DesktopApp&)> setup;
        Action action;
        std::string message;
    };
    // Set, Find, Compute, Reset and Tab add the advice in brackets; CopyAnswer and Figure refuse
    // with the shorter sentence, so those two are written out in the table.
    const std::string needs_page = "no capability is open (open one first)";
    const std::vector<Case> cases = {
        {none, act::Set{"num", "2", std::nullopt}, needs_page},
        {none, act::Find{"num"}, needs_page},
        {none, act::Compute{}, needs_page},
        {none, act::Reset{}, needs_page},
        {none, act::Tab{kestro::TabName::Figures}, needs_page},
        {none, act::CopyAnswer{}, "no capability is open"},
        {none, act::Figure{ItemRef::number(1)}, "no capability is open"},
        {page, act::Enlarge{ItemRef::number(1)}, "there is no figure on screen"},
        {none, act::Ask{" \t "}, "give a question"},
        {none, act::Choose{1}, "there are no search results (search first)"},
        {[](kestro::DesktopApp& app) { app.search_text = "gain"; }, act::Choose{99},
         "there are " + std::to_string(gain_results) + " search results, not 99"},
        {none, act::Open{"control systems 2", std::nullopt}, "no model \"control systems 2\" in this app"},
        {page, act::Open{"control_systems", "no such thing"}, "no capability \"no such thing\" in Control Systems"},
        {page, act::Set{"gain", "2", std::nullopt}, "the open capability has no input \"gain\""},
        {page, act::Find{"num"}, "this capability is a procedure: its outputs are fixed (find is for a formula)"},
        {page, act::Reading{ItemRef::number(1)}, "no question's reading is on screen"},
        {[](kestro::DesktopApp& app) {
             open_dc_gain(app);
             // Two hits make number 3 the first one out of range, and the message gives the count
             // of 2. A notice is on show here, so the refusal speaks of closest capabilities
             // rather than other readings.
             app.not_read = kestro::NotRead{"m", {hit("ctrl_dc_gain", "DC gain"), hit("ctrl_pid", "PID")}};
         },
         act::Reading{ItemRef::number(3)}, "closest capabilities: there is no number 3: 2 on screen"},
        {[](kestro::DesktopApp& app) {
             open_dc_gain(app);
             kestro::QuestionReading reading;
             reading.capability = hit("ctrl_dc_gain", "DC gain");
             // The only alternative has no "bode" in its title, so the search by words finds
             // nothing.
             reading.alternatives = {hit("ctrl_first_order_step", "Step response of a first-order system")};
             app.reading = reading;
             // The pair names the page opened above. A reading counts as on screen only while this
             // matches the open page, and without that the case would not get as far as looking
             // for the title.
             app.reading_capability = std::pair{std::string("control_systems"), std::string("ctrl_dc_gain")};
         },
         act::Reading{ItemRef::words("bode")}, "other readings: nothing titled \"bode\" on screen"},
        {page, act::CloseReading{}, "no question's banner is on screen"},
        {none, act::Close{}, "nothing to close (no enlarged figure, no About box)"},
        {page, act::Scroll{"answer", kestro::ScrollAmount::bottom()}, "the answer region is not on screen"},
        {page, act::CopyAnswer{}, "there is no answer to copy"},
        {[](kestro::DesktopApp& app) {
             open_dc_gain(app);
             // An answer object that carries only a message is refused with the same words as a
             // page without any answer, so its mere presence is not enough for copying.
             app.view.page->answer = kestro::ComputedAnswer{};
             app.view.page->answer->message = "refused";
         },
         act::CopyAnswer{}, "there is no answer to copy"},
    };
    for (const Case& c : cases) {
        // A new state for each case keeps one setup from leaking into the next. The assignment
        // also drops the shell pointer, which is why it is set again, and the fixture's count of
        // received results restarts with the new state's counters.
        app_ = kestro::DesktopApp();
        app_.shell = &shell_;
        received_ = 0;
        c.setup(app_);
        const Snapshot before = snapshot();
        const kestro::ActionResult result = kestro::apply_action(app_, c.action);
        // The action as text names the failing case in the test output.
        const std::string line = kestro::action_to_text(c.action);
        EXPECT_EQ(message_of(result), c.message) << line;
        EXPECT_TRUE(snapshot() == before) << line;
    }
}

// The steps share one state and build on each other, so stale values are planted before an action
// to make its clearing or replacing them visible.
TEST_F(Apply, SearchChooseAndOpen) {
    // The blanks stay in the stored text but not in the lookup: the count returned must equal that
    // of a plain "gain".
    kestro::ActionResult result = kestro::apply_action(app_, act::Search{"  gain  "});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(app_.search_text, "  gain  ");
    const std::vector<kestro::SearchHit> hits = kestro::lookup_search_results("gain", 60);
    // Choose{2} below needs a second hit.
    ASSERT_GE(hits.size(), 2u);
    EXPECT_EQ(*result.value(),
              kz::json::Value::object({{"results", kz::json::Value::integer(static_cast<std::int64_t>(hits.size()))}}));
    // A search that finds nothing is a success with a count of 0, not a refusal.
    result = kestro::apply_action(app_, act::Search{"zzzzqqq"});
    EXPECT_EQ(result.value()->find("results")->number_text(), "0");

    app_.search_text = "gain";
    // Any start other than 1 would do; it shows that choosing moves the cursor. Choices count from
    // 1 and the cursor from 0, so Choose{2} gives cursor 1 and opens hits[1].
    app_.search_cursor = 5;
    app_.not_read = kestro::NotRead{"m", {}};
    ASSERT_TRUE(kestro::apply_action(app_, act::Choose{2}).ok());
    EXPECT_EQ(app_.search_cursor, 1u);
    EXPECT_FALSE(app_.not_read);
    ASSERT_EQ(app_.view.kind, View::Kind::capability);
    EXPECT_EQ(page().key, hits[1].key);
    // Choosing a result starts a compute, unlike the fixture's open_page().
    EXPECT_TRUE(page().computing);
    EXPECT_EQ(app_.nav_reveal, (std::pair<std::string, std::string>{"control_systems", hits[1].key}));

    // The model alone shows the home overview and reveals the model's row.
    app_.not_read = kestro::NotRead{"m", {}};
    ASSERT_TRUE(kestro::apply_action(app_, act::Open{"Control Systems", std::nullopt}).ok());
    EXPECT_EQ(app_.view.kind, View::Kind::home);
    EXPECT_FALSE(app_.view.page);
    EXPECT_FALSE(app_.not_read);
    // An empty key stands for the model's own row.
    EXPECT_EQ(app_.nav_reveal, (std::pair<std::string, std::string>{"control_systems", ""}));

    // A capability by its title; the navigation reveals it, also when its
    // row was listed in the last frame (it may have scrolled out of view).
    app_.enlarged = 1;
    ASSERT_TRUE(
        kestro::apply_action(app_, act::Open{"control-systems", "DC gain and final value of a step response"}).ok());
    ASSERT_EQ(app_.view.kind, View::Kind::capability);
    EXPECT_EQ(page().key, "ctrl_dc_gain");
    // The enlarged figure belonged to the page before, so opening another one drops it.
    EXPECT_FALSE(app_.enlarged);
    EXPECT_EQ(app_.nav_reveal, (std::pair<std::string, std::string>{"control_systems", "ctrl_dc_gain"}));
    app_.last_window_state.items.push_back({"DC gain", "open control_systems/ctrl_dc_gain", "capability"});
    // The earlier open left this same pair here; without the reset the check below would pass even
    // if the action revealed nothing.
    app_.nav_reveal.reset();
    // The key also matches in capitals and with blanks for underscores.
    ASSERT_TRUE(kestro::apply_action(app_, act::Open{"control_systems", "CTRL DC GAIN"}).ok());
    EXPECT_EQ(app_.nav_reveal, (std::pair<std::string, std::string>{"control_systems", "ctrl_dc_gain"}));

    ASSERT_TRUE(kestro::apply_action(app_, act::Home{}).ok());
    EXPECT_EQ(app_.view.kind, View::Kind::home);
}

TEST_F(Apply, EditingThePage) {
    open_page();
    // A time away from the clock's zero, so that last_edit can only equal it if the action copied
    // the frame's time.
    app_.frame_time = kestro::Clock::time_point() + 5h;
    // The symbol is matched without regard to case, while set_input keeps the page's own spelling,
    // "num".
    ASSERT_TRUE(kestro::apply_action(app_, act::Set{"NUM", "20", std::nullopt}).ok());
    EXPECT_EQ(page().page.inputs[0].value, "20");
    EXPECT_EQ(page().set_input, "num");
    EXPECT_TRUE(page().changed);
    EXPECT_EQ(app_.last_edit, app_.frame_time);
    EXPECT_EQ(app_.compute_generation, 0u);  // an edit waits for the pause

    // Tabs: figures and explanation also choose the right column's tab.
    struct TabCase {
        kestro::TabName tab;
        std::uint8_t narrow, side;
    };
    // The cases run in order on one page, each starting from the tabs the last one left. Inputs
    // comes once with the side tab at 1 and once at 0, and leaves it alone both times; Figures
    // sets it to 0 and Explanation to 1.
    page().side_tab = 1;
    for (const TabCase c : {TabCase{kestro::TabName::Inputs, 0, 1}, TabCase{kestro::TabName::Figures, 1, 0},
                            TabCase{kestro::TabName::Inputs, 0, 0}, TabCase{kestro::TabName::Explanation, 2, 1}}) {
        ASSERT_TRUE(kestro::apply_action(app_, act::Tab{c.tab}).ok());
        EXPECT_EQ(page().tab, c.narrow);
        EXPECT_EQ(page().side_tab, c.side);
    }

    ASSERT_TRUE(kestro::apply_action(app_, act::Reset{}).ok());
    EXPECT_EQ(page().page.inputs[0].value, "10");
    EXPECT_FALSE(page().changed);
    // Reset computes at once, so the pending edit is cleared as well and the counter goes from 0
    // to 1. The explicit Compute then makes it 2.
    EXPECT_FALSE(app_.last_edit);
    EXPECT_EQ(app_.compute_generation, 1u);
    ASSERT_TRUE(kestro::apply_action(app_, act::Compute{}).ok());
    EXPECT_EQ(app_.compute_generation, 2u);
    // No result may still be on its way when the answer is altered by hand below.
    ASSERT_EQ(outstanding(), 0u);

    // Copy every digit of the first value, with its unit.
    ASSERT_TRUE(page().answer && page().answer->solved);
    // Sixteen digits that any rounding for display would shorten, so the clipboard shows whether
    // the full text was taken.
    page().answer->values[0].digits = "5.000000000000001";
    page().answer->values[0].unit = "V";
    const kestro::ActionResult copied = kestro::apply_action(app_, act::CopyAnswer{});
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(shell_.clipboard, "5.000000000000001 V");
    EXPECT_EQ(*copied.value(), kz::json::Value::object({{"copied", kz::json::Value::string("5.000000000000001 V")}}));
    // Without a unit the copied text must not end in a blank.
    page().answer->values[0].unit.clear();
    ASSERT_TRUE(kestro::apply_action(app_, act::CopyAnswer{}).ok());
    EXPECT_EQ(shell_.clipboard, "5.000000000000001");
}

TEST_F(Apply, ReadingsAndTheirBanner) {
    // With a notice: its closest capabilities, opened and computed; the
    // notice stays.
    app_.not_read = kestro::NotRead{"m", {hit("ctrl_dc_gain", "DC gain"), hit("ctrl_first_order_step", "Step")}};
    // The word matches the title "Step" in the notice whatever its case.
    ASSERT_TRUE(kestro::apply_action(app_, act::Reading{ItemRef::words("step")}).ok());
    EXPECT_EQ(page().key, "ctrl_first_order_step");
    EXPECT_TRUE(page().computing);
    EXPECT_TRUE(app_.not_read);
    // With a notice on show, the same action that closes a reading's banner removes the notice.
    ASSERT_TRUE(kestro::apply_action(app_, act::CloseReading{}).ok());
    EXPECT_FALSE(app_.not_read);

    // With a reading on screen: the other readings, by number.
    kestro::QuestionReading reading;
    reading.capability = hit("ctrl_dc_gain", "DC gain");
    reading.alternatives = {hit("ctrl_first_order_step", "Step"), hit("ctrl_pid_tuning", "PID")};
    reading.inputs = {{"K", "4", ""}};
    app_.reading = reading;
    // The reading is stored first; this call then opens the page and ties the reading to it, which
    // reading_on_screen() confirms.
    kestro::open_reading(app_, "control_systems", "ctrl_dc_gain");
    ASSERT_TRUE(kestro::reading_on_screen(app_));
    // Numbers count the alternatives only, so 1 is the first-order step and not the capability the
    // reading itself chose.
    ASSERT_TRUE(kestro::apply_action(app_, act::Reading{ItemRef::number(1)}).ok());
    EXPECT_EQ(page().key, "ctrl_first_order_step");
    // The alternative's page takes the question's values by symbol: K becomes 4, and every other
    // input is emptied instead of keeping its default, so that no number the question did not give
    // slips in.
    for (const kestro::PageInput& in : page().page.inputs)
        EXPECT_EQ(in.value, in.symbol == "K" ? "4" : "") << in.symbol;
    // The reading still shows on the alternative's page; closing hides it.
    ASSERT_TRUE(kestro::reading_on_screen(app_));
    ASSERT_TRUE(kestro::apply_action(app_, act::CloseReading{}).ok());
    EXPECT_FALSE(app_.reading_capability);
    EXPECT_FALSE(kestro::reading_on_screen(app_));
    // A page opened some other way shows no reading.
    app_.reading_capability = std::pair{std::string("control_systems"), std::string("ctrl_dc_gain")};
    EXPECT_FALSE(kestro::reading_on_screen(app_));
    ASSERT_EQ(outstanding(), 0u);
}

TEST_F(Apply, CloseClosesTheEnlargedFigureFirst) {
    // The figure is set before About opens and still closes first: the order is fixed and does not
    // follow which was opened last.
    app_.enlarged = 2;
    ASSERT_TRUE(kestro::apply_action(app_, act::About{}).ok());
    EXPECT_TRUE(app_.about_open);
    ASSERT_TRUE(kestro::apply_action(app_, act::Close{}).ok());
    EXPECT_FALSE(app_.enlarged);
    EXPECT_TRUE(app_.about_open);
    ASSERT_TRUE(kestro::apply_action(app_, act::Close{}).ok());
    EXPECT_FALSE(app_.about_open);
    EXPECT_EQ(message_of(kestro::apply_action(app_, act::Close{})),
              "nothing to close (no enlarged figure, no About box)");
}

TEST_F(Apply, ThemeNavigationScrollAndWindow) {
    app_.dark_theme = true;
    ASSERT_TRUE(kestro::apply_action(app_, act::Theme{kestro::ThemeChange::Toggle}).ok());
    EXPECT_FALSE(app_.dark_theme);
    // Read from the toolkit's live style, so the comparison below proves that a theme change
    // reaches the drawn colours and not only the flag.
    const ImU32 light_text = ImGui::GetColorU32(ImGuiCol_Text);
    ASSERT_TRUE(kestro::apply_action(app_, act::Theme{kestro::ThemeChange::Toggle}).ok());
    EXPECT_TRUE(app_.dark_theme);
    EXPECT_NE(ImGui::GetColorU32(ImGuiCol_Text), light_text);
    // Asking for the theme already in use succeeds and keeps it.
    ASSERT_TRUE(kestro::apply_action(app_, act::Theme{kestro::ThemeChange::Dark}).ok());
    EXPECT_TRUE(app_.dark_theme);
    EXPECT_FALSE(app_.animations_frozen);
    app_.input_locked = true;  // a scripted run keeps its animations off
    ASSERT_TRUE(kestro::apply_action(app_, act::Theme{kestro::ThemeChange::Light}).ok());
    EXPECT_FALSE(app_.dark_theme);
    EXPECT_TRUE(app_.animations_frozen);
    EXPECT_FALSE(ImGui::GetIO().ConfigInputTextCursorBlink);

    // Toggle works from what is visible at the given width. Left automatic, the navigation shows
    // from 900 points: at 900 a toggle hides it, at 800 it shows it. The result is an explicit
    // setting, which then holds whatever the width.
    struct NavCase {
        float width;
        kestro::NavSetting before;
        kestro::NavChange change;
        kestro::NavSetting after;
    };
    using kestro::NavChange;
    using kestro::NavSetting;
    for (const NavCase c : {NavCase{1200, NavSetting::automatic, NavChange::Toggle, NavSetting::hidden},
                            NavCase{800, NavSetting::automatic, NavChange::Toggle, NavSetting::shown},
                            NavCase{900, NavSetting::automatic, NavChange::Toggle, NavSetting::hidden},
                            NavCase{1200, NavSetting::hidden, NavChange::Toggle, NavSetting::shown},
                            NavCase{800, NavSetting::shown, NavChange::Toggle, NavSetting::hidden},
                            NavCase{800, NavSetting::automatic, NavChange::Hide, NavSetting::hidden},
                            NavCase{1200, NavSetting::automatic, NavChange::Show, NavSetting::shown}}) {
        ImGui::GetIO().DisplaySize = ImVec2(c.width, 700);
        app_.nav_override = c.before;
        ASSERT_TRUE(kestro::apply_action(app_, act::Nav{c.change}).ok());
        EXPECT_EQ(app_.nav_override, c.after) << c.width;
    }

    // Scrolls of an area the last frame showed; a new request replaces one.
    app_.last_window_state.scroll_offsets["answer"] = 300;
    // An offset of 0 still counts as on screen: what matters is that the area has an entry, not
    // how far it is scrolled.
    app_.last_window_state.scroll_offsets["inputs"] = 0;
    ASSERT_TRUE(kestro::apply_action(app_, act::Scroll{"answer", kestro::ScrollAmount::points(120)}).ok());
    EXPECT_EQ(app_.scroll_request->area, "answer");
    // Kind 0 is a scroll by an amount, 1 goes to the top and 2 to the bottom.
    EXPECT_EQ(app_.scroll_request->kind, 0);
    EXPECT_EQ(app_.scroll_request->amount, 120);
    ASSERT_TRUE(kestro::apply_action(app_, act::Scroll{"inputs", kestro::ScrollAmount::top()}).ok());
    EXPECT_EQ(app_.scroll_request->area, "inputs");
    EXPECT_EQ(app_.scroll_request->kind, 1);
    ASSERT_TRUE(kestro::apply_action(app_, act::Scroll{"answer", kestro::ScrollAmount::bottom()}).ok());
    EXPECT_EQ(app_.scroll_request->kind, 2);
    // Area names must match exactly, unlike model, capability and input names.
    EXPECT_EQ(message_of(kestro::apply_action(app_, act::Scroll{"Answer", kestro::ScrollAmount::top()})),
              "the Answer region is not on screen");

    ASSERT_TRUE(kestro::apply_action(app_, act::Resize{1600, 1000}).ok());
    // The size goes to the shell as a request; it is tested for presence before it is read.
    ASSERT_TRUE(shell_.asked_size);
    EXPECT_EQ(*shell_.asked_size, (std::pair<float, float>{1600, 1000}));

    // The step executor's own actions change nothing here.
    const kestro::View::Kind view = app_.view.kind;
    for (const Action& a : {Action(act::Wait{500}), Action(act::Title{"Intro", "", {}, {}, {}}),
                            Action(act::WaitIdle{}), Action(act::Quit{})}) {
        ASSERT_TRUE(kestro::apply_action(app_, a).ok()) << kestro::action_to_text(a);
        // These succeed without a value, unlike a search or a copy, which return one.
        EXPECT_FALSE(kestro::apply_action(app_, a).value());
    }
    EXPECT_EQ(app_.view.kind, view);
    EXPECT_FALSE(app_.about_open);
}

// Goes through run_frame() instead of apply_action(), so the queue, the log file and the repaints
// are covered together.
TEST_F(Apply, TheFrameAppliesQueuedActionsAndLogsRefusals) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("kestro-apply-test-" + std::to_string(::getpid()));
    // A log left by an earlier process with the same id would spoil the line count below.
    fs::remove_all(root);
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    // Checked before the frame runs, so that the log is written where the test reads and later
    // removes it.
    ASSERT_EQ(kestro::app_data_folder(), (root / "kestro").string());
    // A refusal on each side of a success shows that the queue is worked through to its end.
    app_.ui_actions = {act::Close{}, act::About{}, act::Find{"x"}};
    // Earlier requests are already in the counter, so only the difference is compared.
    const int repaints = shell_.repaints;
    kestro::run_frame(app_, {}, kestro::Clock::time_point() + 1h);
    EXPECT_TRUE(app_.about_open);  // the refusal before it did not stop it
    EXPECT_TRUE(app_.ui_actions.empty());
    EXPECT_GE(shell_.repaints - repaints, 3);
    const std::string text = kestro::test::slurp(root / "kestro" / "kestro.log");
    // The leading blank and the line end fix where the action and its message begin and stop, and
    // leave open what the log writes before them.
    EXPECT_NE(text.find(" close: nothing to close (no enlarged figure, no About box)\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" find x: no capability is open (open one first)\n"), std::string::npos) << text;
    // Two lines for three actions: the one that succeeded is not logged.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    fs::remove_all(root);
}

}  // namespace

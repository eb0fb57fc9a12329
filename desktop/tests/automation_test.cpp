/*
 * Checks how the text of an automation step is matched to something in the app: a model, a
 * capability, an item on screen, a page input or a screen region. It also checks how edits then
 * change a page. The tests call the functions directly on small hand-built indexes, region maps
 * and pages, and a few use the data built into the app. Most tests walk a table of cases, where an
 * empty optional or an empty message decides which outcome is expected. Errors are compared as
 * whole strings, so rewording a message breaks a test here.
 */
#include "kestro/automation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestro {
namespace {

// The order matters. The title "DC gain" comes before the key dc_gain, so a lookup that tried
// titles first would return ctrl_first. The wanted model also sits second, so returning the first
// model cannot pass.
std::vector<IndexModel> small_index() {
    IndexModel other{"other_model", "Other", "", "", "1", {}};
    IndexModel control{"control_systems", "Control Systems", "", "", "1", {}};
    control.topics.push_back(IndexTopic{"Basics", {{"ctrl_first", "DC gain", "formula"}}});
    control.topics.push_back(
        IndexTopic{"More", {{"dc_gain", "Steady value", "formula"}, {"ctrl_dc_gain", "Gain at zero", "procedure"}}});
    return {other, control};
}

TEST(References, Models) {
    const std::vector<IndexModel> index = small_index();
    // All four spellings reduce to the id: outer blanks are dropped, spaces and hyphens become
    // underscores, and letters are lowered.
    for (const char* text : {"Control Systems", " control-systems ", "CONTROL SYSTEMS", "control_systems"}) {
        const auto model = resolve_model(text, index);
        ASSERT_TRUE(model.ok()) << text;
        EXPECT_EQ(model.value()->id, "control_systems");
    }
    EXPECT_EQ(resolve_model("control systems 2", index).error(), "no model \"control systems 2\" in this app");
    // Models are matched by id, not by title. "Other" reduces to "other", which is not
    // other_model, while "Control Systems" works because its reduced form equals its id.
    EXPECT_EQ(resolve_model("Other", index).error(), "no model \"Other\" in this app");
    // A tab inside the text is not treated as a space, and the message quotes the text as it was
    // given.
    EXPECT_EQ(resolve_model("control\tsystems", index).error(), "no model \"control\tsystems\" in this app");
    // The no-break space U+00A0 is trimmed like a plain blank. The escape takes exactly four hex
    // digits, so the "A" after it is still text.
    EXPECT_EQ(normalise_reference(" \u00a0Ab-C d\u00a0"), "ab_c_d");
    // The embedded index names the carried model too.
    EXPECT_TRUE(resolve_model("Control Systems").ok());
}

TEST(References, Capabilities) {
    const std::vector<IndexModel> index = small_index();
    struct Case {
        std::string text;
        std::string key;
    };
    // The first two cases match a key after normalising, while "  Gain at ZERO " matches no key
    // and is found by its title, ignoring case and outer blanks.
    const std::vector<Case> cases = {
        {"ctrl_dc_gain", "ctrl_dc_gain"},
        {"CTRL DC-GAIN", "ctrl_dc_gain"},
        {"  Gain at ZERO ", "ctrl_dc_gain"},
        // A key wins over the title of an earlier capability.
        {"dc gain", "dc_gain"},
        {"steady value", "dc_gain"},
    };
    for (const Case& c : cases) {
        const auto key = resolve_capability("control_systems", c.text, index);
        ASSERT_TRUE(key.ok()) << c.text << ": " << key.error();
        EXPECT_EQ(key.value().text, c.key) << c.text;
    }
    // The message shows the model's title, although the call passes its id.
    EXPECT_EQ(resolve_capability("control_systems", "nothing", index).error(),
              "no capability \"nothing\" in Control Systems");
    EXPECT_EQ(resolve_capability("missing", "dc_gain", index).error(), "this model has no index");
    // With no index argument the lookup uses the embedded data, so renaming that capability there
    // fails this line.
    EXPECT_EQ(resolve_capability("control_systems", "Lag compensator placement").value().text, "ctrl_lag_design");
}

TEST(References, MatchItem) {
    // "Bode plot" is also the start of the third title, so the cases can show which one wins when
    // several fit.
    const std::vector<std::string> titles = {"Step response", "Bode plot", "Bode plot of the loop"};
    struct Case {
        ItemRef which;
        std::optional<std::size_t> index;
        std::string message;
    };
    // Numbers count from one and the result from zero, so number 3 gives index 2. Words may come
    // in any order with extra blanks between them. "Bode" fits two titles and the earlier one,
    // index 1, is taken.
    const std::vector<Case> cases = {
        {ItemRef::number(1), 0, ""},
        {ItemRef::number(3), 2, ""},
        {ItemRef::number(7), {}, "there is no number 7: 3 on screen"},
        {ItemRef::words("step"), 0, ""},
        {ItemRef::words("plot bode"), 1, ""},
        {ItemRef::words("Bode"), 1, ""},
        {ItemRef::words("BODE PLOT OF THE LOOP"), 2, ""},
        {ItemRef::words("loop  bode"), 2, ""},
        {ItemRef::words("Nyquist"), {}, "nothing titled \"Nyquist\" on screen"},
    };
    for (const Case& c : cases) {
        const auto index = match_item(c.which, titles);
        // This tests whether an index is expected, not its value, so an expected index of 0 still
        // takes this branch.
        if (c.index) {
            ASSERT_TRUE(index.ok()) << index.error();
            EXPECT_EQ(index.value(), *c.index);
        } else {
            ASSERT_FALSE(index.ok());
            EXPECT_EQ(index.error(), c.message);
        }
    }
    EXPECT_EQ(match_item(ItemRef::number(1), {}).error(), "there is no number 1: 0 on screen");
    // Titles are compared in full Unicode lower case.
    EXPECT_EQ(match_item(ItemRef::words("ωn"), {"Ζeta", "ΩN"}).value(), 1u);
}

TEST(References, InputsSymbolsAndChoices) {
    CapabilityPage page;
    page.inputs.resize(3);
    page.inputs[0].symbol = "K";
    page.inputs[1].symbol = "k";
    page.inputs[2].symbol = "T";
    // K and k differ only in case. Leaving out the target makes set_input_index skip slot 0 and
    // return 1, while find_symbol_index keeps the target in and returns 0, the first match
    // ignoring case.
    page.target = "K";
    EXPECT_EQ(set_input_index(page, "k"), 1u);  // the target K is left out
    EXPECT_EQ(find_symbol_index(page, "k"), 0u);
    EXPECT_EQ(set_input_index(page, "t"), 2u);
    EXPECT_EQ(set_input_index(page, "x"), std::nullopt);
    EXPECT_EQ(match_choice({"Clockwise", "counter"}, "CLOCKWISE"), 0u);
    EXPECT_EQ(match_choice({"true", "false"}, "FALSE"), 1u);
    EXPECT_EQ(match_choice({"ä"}, "Ä"), std::nullopt);  // only A to Z fold
}

TEST(Regions, ParseXywh) {
    // A piece that is not a number is skipped and does not end the parse, so five pieces give four
    // values. The function does not insist on four; resolve_region refuses other counts.
    EXPECT_EQ(parse_region_xywh("10, 20 , x, 30, 40"), (std::vector<float>{10, 20, 30, 40}));
    // A leading plus and an exponent are accepted, and the trailing comma adds no value.
    EXPECT_EQ(parse_region_xywh("-1.5,+2,3e1,"), (std::vector<float>{-1.5f, 2, 30}));
    EXPECT_TRUE(parse_region_xywh("answer").empty());
}

TEST(Regions, ResolveRegion) {
    // Rectangles are stored as left, top, right, bottom, while results are x, y, width, height:
    // 110 - 10 gives the width 100 and 70 - 20 the height 50.
    const RegionMap regions = {{"answer", {10, 20, 110, 70}}, {"input:r1", {0, 0, 5.25f, 5.75f}}};
    struct Case {
        std::string text;
        float scale;
        std::optional<PixelRect> rect;
        std::string message;
    };
    const std::string names = "answer, input:r1";
    // The scale applies to named regions only: 5.25 and 5.75 at scale 2 are 10.5 and 11.5, giving
    // 11 and 12, while typed numbers are already pixels. A negative origin moves to 0 and keeps
    // its size, a size past the edge is cut (800 - 790 = 10), and a zero or NaN size becomes 1.
    // Names are case-sensitive.
    const std::vector<Case> cases = {
        {"answer", 1, PixelRect{10, 20, 100, 50}, ""},
        {"answer", 2, PixelRect{20, 40, 200, 100}, ""},
        {"input:r1", 2, PixelRect{0, 0, 11, 12}, ""},
        {"0,0,100,50", 2, PixelRect{0, 0, 100, 50}, ""},
        {"10, 20 , x, 30, 40", 1, PixelRect{10, 20, 30, 40}, ""},
        {"-5,-5,20,20", 1, PixelRect{0, 0, 20, 20}, ""},
        {"790,0,50,50", 1, PixelRect{790, 0, 10, 50}, ""},
        {"10,10,0,0", 1, PixelRect{10, 10, 1, 1}, ""},
        {"10.9,10.9,nan,5", 1, PixelRect{10, 10, 1, 5}, ""},
        {"1e30,0,10,10", 1, {}, "the region \"1e30,0,10,10\" is outside the window"},
        {"800,0,50,50", 1, {}, "the region \"800,0,50,50\" is outside the window"},
        {"0,600,50,50", 1, {}, "the region \"0,600,50,50\" is outside the window"},
        {"1,2,3", 1, {}, "no region \"1,2,3\" on screen: give x,y,w,h in pixels or one of " + names},
        {"1,2,3,4,5", 1, {}, "no region \"1,2,3,4,5\" on screen: give x,y,w,h in pixels or one of " + names},
        {"Answer", 1, {}, "no region \"Answer\" on screen: give x,y,w,h in pixels or one of " + names},
    };
    for (const Case& c : cases) {
        // The window is 800 by 600 pixels, so an x of 800 or a y of 600 is the first position
        // outside it.
        const auto rect = resolve_region(c.text, regions, 800, 600, c.scale);
        if (c.rect) {
            ASSERT_TRUE(rect.ok()) << c.text << ": " << rect.error();
            EXPECT_EQ(rect.value(), *c.rect) << c.text;
        } else {
            ASSERT_FALSE(rect.ok()) << c.text;
            EXPECT_EQ(rect.error(), c.message);
        }
    }
    EXPECT_EQ(resolve_region("x", {}, 800, 600, 1).error(),
              "no region \"x\" on screen: give x,y,w,h in pixels or one of ");
}

TEST(Regions, WindowPixels) {
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(window_pixels(1320, 860, 1), (Size{1320, 860}));
    // Sizes are scaled before rounding to the nearest pixel, with halves going up: 1280.5 becomes
    // 1281 and 961.5 becomes 962.
    EXPECT_EQ(window_pixels(640.25f, 480.75f, 2), (Size{1281, 962}));
    EXPECT_EQ(window_pixels(100.5f, 0.25f, 1), (Size{101, 0}));
    // NaN and negative sizes become 0, not a huge unsigned number.
    EXPECT_EQ(window_pixels(std::nanf(""), -5, 1), (Size{0, 0}));
}

TEST(Regions, TargetOfEachAction) {
    // Only the names matter here, so the rectangles are empty. Gaps are deliberate test data:
    // there is no result:3, tab:inputs or closest:1, and steps that need them must give nothing or
    // fall back.
    const RegionMap regions = {
        {"home_button", {}}, {"search_box", {}},   {"result:2", {}},     {"capability:ctrl_dc_gain", {}},
        {"ask_box", {}},     {"input:r1", {}},     {"find", {}},         {"compute_button", {}},
        {"tab:figures", {}}, {"figure_tab:2", {}}, {"figure:1", {}},     {"closest:2", {}},
        {"reading:1", {}},   {"reading:2", {}},    {"close_button", {}}, {"theme_button", {}},
        {"nav_button", {}},  {"copy_button", {}},  {"next_button", {}},
    };
    const kz::Result<std::vector<std::string>, std::string> titles = std::vector<std::string>{"Step", "Bode plot"};
    const kz::Result<std::vector<std::string>, std::string> no_page = std::string("no capability is open");
    struct Case {
        Action action;
        std::optional<std::string> region;
    };
    // A figure named by words goes through the titles: "bode" fits the second, giving
    // figure_tab:2. Reading 2 has both closest:2 and reading:2, and closest wins; reading 1 has no
    // closest entry and falls back to reading:1.
    const std::vector<Case> cases = {
        {act::Home{}, "home_button"},
        {act::Search{"x"}, "search_box"},
        {act::Choose{2}, "result:2"},
        {act::Choose{3}, {}},
        {act::Open{"Control Systems", "CTRL DC GAIN"}, "capability:ctrl_dc_gain"},
        {act::Open{"control_systems", std::nullopt}, {}},
        {act::Ask{"q"}, "ask_box"},
        {act::Set{"R1", "2", std::nullopt}, "input:r1"},
        {act::Set{"R2", "2", std::nullopt}, {}},
        {act::Find{"t"}, "find"},
        {act::Compute{}, "compute_button"},
        {act::Reset{}, {}},
        {act::Tab{TabName::Figures}, "tab:figures"},
        {act::Tab{TabName::Inputs}, {}},
        {act::Figure{ItemRef::words("bode")}, "figure_tab:2"},
        {act::Figure{ItemRef::words("nyquist")}, {}},
        {act::Enlarge{ItemRef::number(1)}, "figure:1"},
        {act::NextFigure{}, "next_button"},
        {act::PreviousFigure{}, {}},
        {act::Reading{ItemRef::number(2)}, "closest:2"},
        {act::Reading{ItemRef::number(1)}, "reading:1"},
        {act::Reading{ItemRef::words("lag")}, {}},
        {act::Close{}, "close_button"},
        {act::About{}, {}},
        {act::Theme{}, "theme_button"},
        {act::Nav{}, "nav_button"},
        {act::CopyAnswer{}, "copy_button"},
        {act::Wait{5}, {}},
        {act::Highlight{"answer", std::nullopt}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(step_region_name(c.action, regions, titles), c.region) << action_to_text(c.action);
    }
    // When the titles hold an error, even a figure given by number has no region, although
    // figure_tab:2 is in the map.
    EXPECT_EQ(step_region_name(act::Figure{ItemRef::number(2)}, regions, no_page), std::nullopt);
}

// A page with a resistance (unit ohm), a unitless gain, a choice, a boolean
// and a required choice.
CapabilityPage bench_page() {
    CapabilityPage page;
    const auto add = [&](std::string symbol, std::string si_unit, std::string type, std::vector<std::string> choices,
                         bool required) {
        PageInput input;
        input.symbol = std::move(symbol);
        // Copied, not moved, because the next line reads si_unit again.
        input.si_unit = si_unit;
        input.unit = si_unit;
        input.type = std::move(type);
        input.choices = std::move(choices);
        // Each input starts at "1", so a refused edit that changes nothing can be recognised by
        // that value.
        input.value = "1";
        input.required = required;
        page.inputs.push_back(std::move(input));
    };
    add("R1", "ohm", "number", {}, true);
    add("beta", "1", "number", {}, true);
    add("mode", "", "choice", {"Active", "Saturated"}, false);
    add("filter", "", "boolean", {}, false);
    add("sense", "", "choice", {"Clockwise", "Counter"}, true);
    return page;
}

TEST(PageEdits, SetByInputType) {
    struct Case {
        act::Set set;
        std::string symbol;
        std::string value;
        std::string unit;
        std::string message;  // empty: accepted
    };
    // With no separate unit, "120 ohm" is split for R1, but stays whole for beta, whose unit "1"
    // means it has none. Choices are stored in the page's own spelling, so "saturated" becomes
    // "Saturated". "default" clears the optional mode but is refused for sense, which is required.
    const std::vector<Case> cases = {
        {{"r1", "120 ohm", std::nullopt}, "R1", "120", "ohm", ""},
        {{"R1", " 2.2 ", std::nullopt}, "R1", "2.2", "ohm", ""},
        {{"R1", "4", " kohm "}, "R1", "4", "kohm", ""},
        {{"beta", "120 ohm", std::nullopt}, "beta", "120 ohm", "1", ""},
        {{"beta", "5", "m"}, "beta", "5", "1", "beta has no unit"},
        {{"MODE", "saturated", std::nullopt}, "mode", "Saturated", "", ""},
        {{"mode", "DEFAULT", std::nullopt}, "mode", "", "", ""},
        {{"mode", "off", "V"}, "mode", "1", "", "mode is one of: Active, Saturated"},
        {{"filter", "TRUE", std::nullopt}, "filter", "true", "", ""},
        {{"filter", "yes", std::nullopt}, "filter", "1", "", "filter is one of: true, false"},
        {{"sense", "Default", std::nullopt}, "sense", "1", "", "sense is one of: Clockwise, Counter"},
        {{"Q", "1", std::nullopt}, "", "", "", "the open capability has no input \"Q\""},
    };
    for (const Case& c : cases) {
        // A fresh page for each case keeps one edit from affecting the next.
        CapabilityPage page = bench_page();
        const auto result = set_page_input(page, c.set);
        if (c.message.empty()) {
            ASSERT_TRUE(result.ok()) << action_to_text(c.set) << ": " << result.error();
        } else {
            ASSERT_FALSE(result.ok()) << action_to_text(c.set);
            EXPECT_EQ(result.error(), c.message);
        }
        // An unknown symbol has no input whose value or unit could be compared.
        if (c.symbol.empty()) continue;
        const PageInput* input = nullptr;
        for (const PageInput& in : page.inputs)
            if (in.symbol == c.symbol) input = &in;
        ASSERT_NE(input, nullptr);
        // A refused unit leaves the new value shown.
        EXPECT_EQ(input->value, c.value) << action_to_text(c.set);
        EXPECT_EQ(input->unit, c.unit) << action_to_text(c.set);
    }
    CapabilityPage solving = bench_page();
    // The symbol being solved for cannot be set, and the error is the same as for an unknown one.
    solving.target = "R1";
    EXPECT_EQ(set_page_input(solving, {"R1", "3", std::nullopt}).error(), "the open capability has no input \"R1\"");
}

TEST(PageEdits, FindAndFigureSteps) {
    CapabilityPage formula = bench_page();
    formula.is_relation = true;
    formula.target = "R1";
    EXPECT_EQ(find_page_symbol(formula, "r1").value(), 0u);
    EXPECT_EQ(find_page_symbol(formula, "BETA").value(), 1u);
    // A successful find also moves the target, written in the page's spelling and not as "BETA".
    EXPECT_EQ(formula.target, "beta");
    EXPECT_EQ(find_page_symbol(formula, "x").error(), "the formula has no symbol \"x\"");
    const std::optional<CapabilityPage> procedure = load_capability_page("ctrl_lag_design");
    ASSERT_TRUE(procedure.has_value());
    // Working on a copy keeps the loaded page unchanged, so the last check can show that the
    // refused find left the target alone.
    CapabilityPage page = *procedure;
    ASSERT_FALSE(page.inputs.empty());
    EXPECT_EQ(find_page_symbol(page, page.inputs[0].symbol).error(),
              "this capability is a procedure: its outputs are fixed (find is for a formula)");
    EXPECT_EQ(page.target, procedure->target);

    // Stepping wraps at both ends: forward from index 2 of 3 gives 0, back from 0 gives 2, and a
    // single figure stays at 0.
    EXPECT_EQ(step_figure_index(2, 3, true), 0u);
    EXPECT_EQ(step_figure_index(0, 3, false), 2u);
    EXPECT_EQ(step_figure_index(0, 1, true), 0u);
}

}  // namespace
}  // namespace kestro

// The central area: the notice of an unread question, then the model
// overview or the open capability page with its header, the reading box and
// its four cards in the narrow, wide or wide-with-tabs layout.
#include <algorithm>
#include <cmath>
#include <memory>

#include "imgui_internal.h"
#include "kestro/app/frame.h"
#include "kestro/app/page_text.h"
#include "kestro/app/panels.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/app/widgets.h"
#include "kz/text.h"

namespace kestro {

namespace {

// Lays out the central panel from top to bottom, each part starting where the cursor was left by
// the one before, so the cards divide only the height that remains. Without an open page it hands
// the rest to the model overview. Otherwise the width picks the narrow or the wide arrangement,
// and in the wide one the figure grid decides whether figures and explanation fit together or
// become tabs. The cards collect clicks and edits in one FrameRecord, whose actions join the app's
// queue at the end of the frame.
constexpr auto kEditPause = std::chrono::milliseconds(350);

// A row of chip buttons that queue Tab actions; each records its region.
struct TabChip {
    std::string text;
    const char* region;
    TabName tab;
    bool selected;
};

// A click only queues the action; the selected flags come from the caller, so this frame still
// draws the tab that was open before.
void tab_chips(DesktopApp& app, const Palette& palette, const std::vector<TabChip>& chips, FrameRecord& record) {
    const Rect clip = window_clip();
    bool first = true;
    for (const TabChip& chip : chips) {
        if (!first) ImGui::SameLine();
        first = false;
        if (chip_button(palette, chip.text.c_str(), chip.selected, app.shell))
            record.actions.push_back(act::Tab{chip.tab});
        record_region(app.window_state, chip.region, item_rect(), clip);
    }
}

std::string model_display_name(std::string_view model_id) {
    // A model that the index does not know is shown by its id.
    if (const IndexModel* model = index_model(model_id)) return model->display;
    return std::string(model_id);
}

// The page's figure area in the wide layout with figures: its height, or
// nothing when figures and explanation become tabs.
std::optional<float> wide_figure_area(const OpenPage& page, float right_width, float height) {
    // The page must have at least one figure, since front() is read below; central_area tests for
    // that before calling.
    const std::size_t n = page.figures.size();
    const PageFigure& first = page.figures.front();
    // The first figure's shape stands for all of them. The divisor is at least 1, so a width of
    // zero does no harm.
    const float aspect = first.height / std::max(1.0f, first.width);
    // The preferred height is 64 % of the column, at least 220, while f0 also leaves 184 pixels
    // below. At a height of 500 that is min(320, 316) = 316.
    const float tall = std::max(0.64f * height, 220.0f);
    const float f0 = std::min(tall, std::max(height - 184.0f, 0.0f));
    // Only a column lower than 600 can turn to tabs, and only when even the best grid within f0
    // falls short of the smallest figure width.
    if (height < 600 && best_figure_grid(n, aspect, right_width, f0).width < kSmallestGridFigure) return std::nullopt;
    const float f = height >= 600 ? tall : f0;
    const FigureGrid grid = best_figure_grid(n, aspect, right_width, f);
    // Several figures that are still too small for a grid keep the full height instead of one
    // fitted to the rows.
    if (n > 1 && grid.width < kSmallestGridFigure) return f;
    const auto rows = static_cast<float>(grid.rows);
    // Turns the grid back into a height, using the 24 pixels per cell and the gaps of 12 from
    // best_figure_grid. Two rows of figures 200 wide with aspect 0.75 need 2 * (150 + 24) + 12 +
    // 70 = 430. The area shrinks to this but never grows past f.
    const float fitted = rows * (grid.width * aspect + 24.0f) + 12.0f * (rows - 1.0f) + 70.0f;
    return std::min(f, fitted);
}

void draw_figures(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page) {
    ImGui::SetCursorScreenPos(ImVec2(rect.left, rect.top));
    figures_tab(app, palette, rect, page);
}

void draw_explanation(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page) {
    ImGui::SetCursorScreenPos(ImVec2(rect.left, rect.top));
    explanation_tab(app, palette, rect, page);
}

}  // namespace

// A guess made before the answer is drawn, because the card's rectangle must be known first. It
// need not be exact: callers clamp it and the card's body scrolls.
float answer_height_estimate(const OpenPage& page) {
    if (!page.answer) return 150;
    const ComputedAnswer& answer = *page.answer;
    if (!answer.solved) {
        // Rounds up to lines of 70 bytes: 140 bytes make 2 and a height of 150, 141 make 3 and
        // 170.
        const std::size_t chunks = (answer.message.size() + 69) / 70;
        return 110.0f + 20.0f * static_cast<float>(chunks);
    }
    // At least 1, because n - 1 below is unsigned and would wrap around for an empty list.
    const std::size_t n = std::max<std::size_t>(answer.values.size(), 1);
    const bool long_first = !answer.values.empty() && utf8_length(answer.values.front().value) >= 41;
    // Three values with a long first one and a method come to 156 + 2 * 30 + 26 = 242.
    float estimate = (long_first ? 156.0f : 142.0f) + 30.0f * static_cast<float>(n - 1);
    if (!answer.method.empty()) estimate += 26.0f;
    return estimate;
}

FigureGrid best_figure_grid(std::size_t count, float aspect, float width, float height) {
    FigureGrid best;
    const float wa = width - 36.0f, ha = height - 64.0f;
    bool found = false;
    for (std::size_t c = 1; c <= count; ++c) {
        // Rounds up, so a partly filled last row counts: 5 figures in 2 columns take 3 rows.
        const std::size_t r = (count + c - 1) / c;
        const auto cf = static_cast<float>(c), rf = static_cast<float>(r);
        const float cell = (wa - 12.0f * (cf - 1.0f)) / cf;
        const float by_height = ((ha - 12.0f * (rf - 1.0f)) / rf - 24.0f) / aspect;
        const float size = std::min(cell, by_height);
        // The strict comparison gives ties to fewer columns. The first candidate is always taken,
        // even when its size is negative.
        if (!found || size > best.width) {
            best = FigureGrid{size, c, r};
            found = true;
        }
    }
    // Space too small for the margins gives a negative size, which becomes zero; written as a
    // negation, the test also catches NaN.
    if (!(best.width > 0)) best.width = 0;
    return best;
}

void central_area(DesktopApp& app, const Palette& palette, Rect rect) {
    (void)rect;  // the free part of the panel decides, as the layout finds it
    TextFont body(FontFamily::proportional, kBodySize);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const Rect panel{start.x, start.y, start.x + std::max(0.0f, avail.x), start.y + std::max(0.0f, avail.y)};
    const Rect clip = window_clip();

    // The notice of a question that no capability read.
    if (app.not_read) {
        // Drawn ahead of either kind of page, so the notice pushes down whatever follows. Its
        // actions go straight to the app's queue.
        FramedBox box(palette.bad_soft, scaled(palette.bad, 0.35f), 12, {16, 16, 12, 12});
        const NoticeChoice choice =
            not_read_notice(app, palette, app.asked_question, app.not_read->message, app.not_read->closest);
        record_region(app.window_state, "not_read", box.finish(), clip);
        if (choice.closed) app.ui_actions.push_back(act::CloseReading{});
        if (choice.chosen) app.ui_actions.push_back(act::Reading{ItemRef::number(*choice.chosen)});
        add_space(10);
    }

    // A capability view without a page also lands here and shows the fallback model, so the code
    // below can rely on a page.
    if (app.view.kind != View::Kind::capability || !app.view.page) {
        const std::string model = app.view.kind == View::Kind::model ? app.view.model : "control_systems";
        const float top = ImGui::GetCursorScreenPos().y;
        model_overview_page(app, palette, model, Rect{panel.left, top, panel.right, panel.bottom});
        return;
    }

    // The view owns the page; the copy keeps it alive through this frame.
    // The reading and the question change only between frames (the widgets
    // queue actions), so they are read in place.
    const std::shared_ptr<OpenPage> holder = app.view.page;
    OpenPage& page = *holder;
    FrameRecord record;
    // The request is taken out so that it lasts for one frame. A moved-from optional still holds a
    // value, hence the reset.
    std::optional<std::string> focus_input = std::move(app.focus_input);
    app.focus_input.reset();
    const std::optional<QuestionReading>& reading = app.reading;
    const std::string& question = app.asked_question;
    const std::string_view model_id = page.page.model;

    // Header: kicker, title, purpose, reading box.
    const float header_top = ImGui::GetCursorScreenPos().y;
    const std::string kicker = model_display_name(model_id) + " · " + page.topic;
    section_label(palette.text_faint, kicker.c_str());
    one_line_label(kz::typeset_marks(page.title), FontFamily::bold, 23, palette.text);
    record_region(app.window_state, "capability_name", item_rect(), clip);

    const bool reading_shown = reading && reading_on_screen(app) != nullptr;
    // The page's own data comes first; the lookup by model and key is the fallback and may find
    // nothing.
    const CapData* data = page.cap_data != nullptr ? page.cap_data : cap_data(model_id, page.key);
    // When a reading is shown, the purpose line appears only if more than 760 pixels are left,
    // leaving a lower panel's space to the cards.
    if (data != nullptr && !data->purpose.empty() && (panel.bottom - header_top > 760 || !reading_shown)) {
        if (one_line_label(data->purpose, FontFamily::proportional, kBodySize, palette.text_weak))
            item_tooltip(data->purpose);
    }
    add_space(6);
    if (reading_shown) {
        // Tells the header whether the reading belongs to the page now open.
        const bool same = reading->capability.model_id == model_id && reading->capability.key == page.key;
        FramedBox box(palette.surface, palette.line, 12, {16, 16, 8, 8});
        reading_header(app, palette, question, record, *reading, same, page);
        record_region(app.window_state, "reading", box.finish(), clip);
        add_space(10);
    }

    const float estimate = answer_height_estimate(page);
    const float top = ImGui::GetCursorScreenPos().y;
    const float width = panel.right - panel.left;
    const float height = std::max(0.0f, panel.bottom - top);
    const std::string figures_label = "Figures (" + std::to_string(page.figures.size()) + ")";

    if (width < 880) {
        app.window_state.layout = "narrow";
        // The card gets its estimate, capped at 38 % of the height and at what leaves 252 pixels
        // below, with floors of 130 and 110. An estimate of 242 in a height of 600 gives 228; in a
        // height of 300 the last floor decides and gives 110.
        float a = std::min(std::min(std::max(estimate, 130.0f), std::max(0.38f * height, 130.0f)),
                           std::max(height - 252, 110.0f));
        // With the figures open in a short window the answer keeps its first
        // value only, so that a figure fits below the tabs (at 640 x 480 it
        // had no room at all).
        if (page.tab == 1 && !page.figures.empty()) a = std::min(a, std::max(height - 330, 86.0f));
        answer_tab(app, palette, Rect{panel.left, top, panel.right, top + a}, page, record);
        begin_area("##page_tabs", Rect{panel.left, top + a + 10, panel.right, top + a + 44});
        tab_chips(app, palette,
                  {{"Inputs", "tab:inputs", TabName::Inputs, page.tab == 0},
                   {figures_label, "tab:figures", TabName::Figures, page.tab == 1},
                   {"What this means", "tab:explanation", TabName::Explanation, page.tab == 2}},
                  record);
        ImGui::EndChild();
        const Rect content{panel.left, top + a + 42, panel.right, panel.bottom};
        if (page.tab == 1)
            draw_figures(app, palette, content, page);
        else if (page.tab == 2)
            draw_explanation(app, palette, content, page);
        else
            inputs_tab(app, palette, content, page, focus_input, record);
    } else {
        // The left column takes 42 % of the width, held between 360 and 600: a width of 1000 gives
        // 420, and 1500 gives 600.
        const float lw = std::min(600.0f, std::max(360.0f, 0.42f * width));
        // The answer takes at most half the column unless that is under 140; the inputs get the
        // rest.
        const float a = std::min(std::max(estimate, 140.0f), std::max(0.5f * height, 140.0f));
        answer_tab(app, palette, Rect{panel.left, top, panel.left + lw, top + a}, page, record);
        inputs_tab(app, palette, Rect{panel.left, top + a + 14, panel.left + lw, panel.bottom}, page, focus_input,
                   record);
        const float r = panel.left + lw + 14;
        const float wr = panel.right - r;
        // This test has to come before wide_figure_area, which reads the first figure. A page
        // without figures still gives their card a strip of up to 120 pixels.
        if (page.figures.empty()) {
            app.window_state.layout = "wide";
            const float f = std::min(0.3f * height, 120.0f);
            draw_figures(app, palette, Rect{r, top, panel.right, top + f}, page);
            draw_explanation(app, palette, Rect{r, top + f + 14, panel.right, panel.bottom}, page);
        } else if (const std::optional<float> f = wide_figure_area(page, wr, height)) {
            app.window_state.layout = "wide";
            draw_figures(app, palette, Rect{r, top, panel.right, top + *f}, page);
            draw_explanation(app, palette, Rect{r, top + *f + 14, panel.right, panel.bottom}, page);
        } else {
            app.window_state.layout = "wide, figures and explanation as tabs";
            begin_area("##side_tabs", Rect{r, top, panel.right, top + 32});
            tab_chips(app, palette,
                      {{figures_label, "tab:figures", TabName::Figures, page.side_tab == 0},
                       {"What this means", "tab:explanation", TabName::Explanation, page.side_tab == 1}},
                      record);
            ImGui::EndChild();
            const Rect content{r, top + 40, panel.right, panel.bottom};
            if (page.side_tab == 0)
                draw_figures(app, palette, content, page);
            else
                draw_explanation(app, palette, content, page);
        }
    }

    // An edit computes once the user pauses: the frame after the pause is
    // asked for now, so that it comes without further input.
    if (record.edited) {
        // The heading is already drawn, so its "worked example" tag disappears from the next frame
        // on.
        page.changed = true;
        app.last_edit = app.frame_time;
        if (app.shell != nullptr) app.shell->request_repaint_after(kEditPause);
    }
    // The page's actions follow those the notice queued earlier in this frame, and keep their own
    // order.
    for (Action& action : record.actions) app.ui_actions.push_back(std::move(action));
}

}  // namespace kestro

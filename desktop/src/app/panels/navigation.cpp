// The navigation panel: the search box, its results and the model tree.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <utility>

#include "imgui_internal.h"
#include "imgui_stdlib.h"
#include "kestro/app/frame.h"
#include "kestro/app/page_text.h"
#include "kestro/app/panels.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/app/widgets.h"
#include "kestro/data.h"
#include "kestro/search.h"
#include "kz/text.h"

namespace kestro {

namespace {

constexpr const char* kSearchHint = "Search this model   Ctrl+K";
// Leaves room for the two lines of a result, a title of size 14 starting 6 points down and a line
// of size 12 starting 26 points down.
constexpr float kResultHeight = 46;
constexpr std::string_view kTreeModel = "control_systems";

ImVec4 vec(ImU32 color) { return ImGui::ColorConvertU32ToFloat4(color); }

// The false turns key repeat off: a key that is held down counts once.
bool pressed(int key) { return ImGui::IsKeyPressed(key, false); }

// Touching edges count as meeting.
bool meets(const Rect& a, const Rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Scrolls the current window, so it must be called while the scrolling area is still open.
void scroll_into_view(const Rect& rect) {
    ImGui::ScrollToBringRectIntoView(ImGui::GetCurrentWindow(),
                                     ImRect(ImVec2(rect.left, rect.top), ImVec2(rect.right, rect.bottom)));
}

// A magnifier in the 16 by 16 point cell at `cell`.
void paint_magnifier(ImDrawList* draw, ImVec2 cell, ImU32 color) {
    // The lens sits 1.5 points up and left of the cell's middle to make room for the handle. The
    // circle spans 1.5 to 11.5 within the cell and the handle ends at 13.5. The handle's start,
    // 3.6 points out each way, lies on the circle's rim.
    const ImVec2 centre(cell.x + 8 - 1.5f, cell.y + 8 - 1.5f);
    draw->AddCircle(centre, 5, color, 24, 1.6f);
    draw->AddLine(ImVec2(centre.x + 3.6f, centre.y + 3.6f), ImVec2(centre.x + 7, centre.y + 7), color, 1.8f);
}

// What the search field did in this frame.
struct SearchField {
    bool changed = false;
    // The field had the keyboard focus in this frame (it may have given it
    // up in this frame, as it does on Enter and Escape).
    bool had_focus = false;
    // Set for the one frame in which the field gives up the focus, whatever the reason. The caller
    // checks the key to tell Enter from a click elsewhere.
    bool lost_focus = false;
};

// The framed search box with its magnifier and text field; records
// "search_box".
SearchField search_box(DesktopApp& app, const Palette& p) {
    TextFont font(FontFamily::proportional, 13.5f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 6));
    // The frame height depends on the font and the padding, so both must be set before it is read.
    const float field_height = ImGui::GetFrameHeight();
    const Rect box{at.x, at.y, at.x + width, at.y + 2 + field_height + 2};
    draw->AddRectFilled(ImVec2(box.left, box.top), ImVec2(box.right, box.bottom), p.field, 10);
    draw->AddRect(ImVec2(box.left, box.top), ImVec2(box.right, box.bottom), p.line, 10, 0, 1);
    record_region(app.window_state, "search_box", box, window_clip());

    const float middle = (box.top + box.bottom) * 0.5f;
    paint_magnifier(draw, ImVec2(box.left + 10, middle - 8), p.text_faint);
    const float field_left = box.left + 10 + 16 + 4;
    ImGui::SetCursorScreenPos(ImVec2(field_left, box.top + 2));
    ImGui::SetNextItemWidth(std::max(1.0f, box.right - 10 - field_left));
    // The field's own frame is made transparent in all its states, so that the rounded box painted
    // above shows through.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, vec(p.text_faint));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    // The request is cleared as it is used. Left set, it would take the focus back in every frame.
    if (app.focus_search) {
        ImGui::SetKeyboardFocusHere();
        app.focus_search = false;
    }
    SearchField field;
    field.changed = ImGui::InputTextWithHint("##search", kSearchHint, &app.search_text);
    // These questions concern the last item drawn, so they must be asked before the Dummy below
    // becomes that item.
    field.lost_focus = ImGui::IsItemDeactivated();
    // In the frame where Enter or Escape ends the edit, the field is no longer active. Counting
    // the loss as well lets the caller still handle that key.
    field.had_focus = ImGui::IsItemActive() || field.lost_focus;
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(4);

    // The box takes its place in the panel, 8 points above what follows.
    ImGui::SetCursorScreenPos(at);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 8));
    ImGui::Dummy(ImVec2(width, box.bottom - box.top));
    ImGui::PopStyleVar();
    return field;
}

// The rows of the search results, or the line that says there are none.
void result_rows(DesktopApp& app, const Palette& p, const std::vector<SearchHit>& results, bool moved) {
    if (results.empty()) {
        TextFont font(FontFamily::proportional, 13.5f);
        ImGui::PushStyleColor(ImGuiCol_Text, vec(p.text_weak));
        ImGui::TextWrapped("Nothing matches. Try fewer or shorter words.");
        ImGui::PopStyleColor();
        return;
    }
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x - 4);
    const Rect visible = window_clip();
    for (std::size_t i = 0; i < results.size(); ++i) {
        const SearchHit& hit = results[i];
        // search_cursor counts from 0, while the names and actions of results count from 1.
        const bool chosen = i == app.search_cursor;
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = ImGui::InvisibleButton("##result", ImVec2(width, kResultHeight));
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        const Rect rect = item_rect();
        const std::string number = std::to_string(i + 1);
        record_region(app.window_state, "result:" + number, rect, visible);
        // Rows scrolled out of view are not painted, but they are still laid out and listed, so
        // the scroll range and the frame's list of items stay complete.
        if (ImGui::IsItemVisible()) {
            ImDrawList* draw = ImGui::GetWindowDrawList();
            const ImVec2 min(rect.left, rect.top), max(rect.right, rect.bottom);
            // The chosen row's colour wins over the hover colour when both apply.
            if (chosen)
                draw->AddRectFilled(min, max, p.accent_soft, 8);
            else if (hovered)
                draw->AddRectFilled(min, max, p.hover, 8);
            // The marks are typeset for painting only; the item recorded below carries the title
            // as it was found.
            paint_text_line(draw, kz::typeset_marks(hit.title), chosen ? p.accent : p.text, false,
                            ImVec2(rect.left + 10, rect.top + 6), 14, width - 20);
            paint_text_line(draw, hit.model_name + " · " + hit.topic, p.text_faint, false,
                            ImVec2(rect.left + 10, rect.top + 26), 12, width - 20);
        }
        if (hovered && app.shell != nullptr) app.shell->set_hand_cursor();
        // Scrolls only in a frame with an arrow key press. Doing so in every frame would keep the
        // user from scrolling away from the chosen row.
        if (moved && chosen && results.size() > 1) scroll_into_view(rect);
        // The first row, i = 0, gives Choose{1}, which matches its region name "result:1" and what
        // Enter sends for the same row.
        const act::Choose choose{i + 1};
        app.window_state.items.push_back(
            ItemRow{hit.title, action_to_text(choose), "result", chosen, false, meets(rect, visible), rect});
        if (clicked) app.ui_actions.push_back(choose);
    }
}

// The model's overview row and one folding section per topic.
void model_tree(DesktopApp& app, const Palette& p) {
    // Takes the request and leaves none behind, so one reveal opens a topic and scrolls once, and
    // the user can fold or scroll freely afterwards.
    const auto reveal = std::exchange(app.nav_reveal, std::nullopt);
    const auto& [opened_model, opened_key] = app.last_opened;
    const Rect visible = window_clip();
    // The rows keep 4 points from the area's right edge.
    const auto width = [] { return std::max(1.0f, ImGui::GetContentRegionAvail().x - 4); };
    std::optional<Action> open;
    // Lists one row of the tree among the frame's items, with its action as text. Topics pass no
    // action. Rows outside the view are listed too, and the meets result tells them apart.
    const auto item = [&](std::string text, std::optional<Action> action, const char* kind, bool selected,
                          bool expanded, const Rect& rect) {
        app.window_state.items.push_back(ItemRow{std::move(text),
                                                 action ? std::optional(action_to_text(*action)) : std::nullopt, kind,
                                                 selected, expanded, meets(rect, visible), rect});
    };

    // The tree shows the control model.
    const IndexModel* tree_model = index_model(kTreeModel);
    // Without the model the tree stays empty. The return comes before PushID, so the identifier
    // stack stays balanced.
    if (tree_model == nullptr) return;
    const IndexModel& model = *tree_model;
    ImGui::PushID(model.id.c_str());
    const std::string overview = "Overview · " + std::to_string(capability_count(model)) + " capabilities";
    // An Open without a key stands for the model's overview; the capability rows below add their
    // key.
    const act::Open to_overview{model.id, std::nullopt};
    const RowResponse row = list_row(p, overview, false, true, app.shell, width());
    item(overview, to_overview, "overview", false, false, row.rect);
    // A reveal without a key names the model's own row.
    if (reveal && reveal->first == model.id && reveal->second.empty()) scroll_into_view(row.rect);
    if (row.clicked) open = to_overview;

    for (const IndexTopic& topic : model.topics) {
        // True for the topic that contains the capability to reveal. Its section has to be open in
        // this frame, or the capability's row would not be drawn and there would be nothing to
        // scroll to.
        const bool revealed = reveal && reveal->first == model.id &&
                              std::any_of(topic.caps.begin(), topic.caps.end(),
                                          [&](const IndexCap& cap) { return cap.key == reveal->second; });
        // Applies to the next tree node, so it must come right before it.
        if (revealed) ImGui::SetNextItemOpen(true);
        bool expanded = false;
        {
            TextFont font(FontFamily::proportional, 13.5f);
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 5));
            expanded = ImGui::TreeNodeEx(topic.name.c_str(),
                                         ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_FramePadding);
            ImGui::PopStyleVar();
        }
        item(topic.name, std::nullopt, "topic", false, expanded, item_rect());
        // A closed node has pushed nothing, so TreePop must be skipped as well. The capabilities
        // of a folded topic are neither drawn nor listed.
        if (!expanded) continue;
        for (const IndexCap& cap : topic.caps) {
            // Both parts must match, so the model's identifier alone does not mark a row.
            const bool selected = opened_model == model.id && opened_key == cap.key;
            ImGui::PushID(cap.key.c_str());
            const RowResponse cap_row = list_row(p, kz::typeset_marks(cap.title), selected, false, app.shell, width());
            ImGui::PopID();
            const act::Open to_cap{model.id, cap.key};
            item(cap.title, to_cap, "capability", selected, false, cap_row.rect);
            if (reveal && reveal->first == model.id && reveal->second == cap.key) scroll_into_view(cap_row.rect);
            if (cap_row.clicked) open = to_cap;
        }
        ImGui::TreePop();
    }
    ImGui::PopID();
    // One Open per frame from the tree: the last click wins.
    if (open) app.ui_actions.push_back(std::move(*open));
}

}  // namespace

// Runs in a fixed order: the search box, the lookup for its text, the keys that act on those
// results, then the scrolling area with either the results or the tree. Clicks and keys that open
// or choose something are queued in app.ui_actions and not carried out here.
void navigation_panel(DesktopApp& app, const Palette& palette, Rect rect) {
    (void)rect;  // the panel's window already has the rectangle's size
    const SearchField field = search_box(app, palette);
    // New text brings new results, so the choice returns to the first one before the keys below
    // move it.
    if (field.changed) app.search_cursor = 0;
    // Looked up before the keys are handled, because Down and Enter need the number of results as
    // their limit.
    const std::vector<SearchHit> results = lookup_search_results(app.search_text, kSearchResultLimit);

    // The keys count once per frame, and only while the field has the focus.
    bool moved = false;
    if (field.had_focus) {
        if (pressed(GLFW_KEY_DOWN)) {
            // Set even when the cursor is already at the end, so that pressing the key there still
            // brings the chosen row back into view.
            moved = true;
            // With 3 results the cursor stops at 2. Adding to the cursor, rather than taking one
            // from the size, also holds for an empty list, where size() - 1 would wrap around.
            if (app.search_cursor + 1 < results.size()) ++app.search_cursor;
        }
        if (pressed(GLFW_KEY_UP)) {
            moved = true;
            if (app.search_cursor > 0) --app.search_cursor;
        }
        // Escape clears the search through an action with empty text instead of changing the text
        // here.
        if (pressed(GLFW_KEY_ESCAPE)) app.ui_actions.push_back(act::Search{""});
    }
    // A single-line field gives up the focus on Enter.
    const bool enter = pressed(GLFW_KEY_ENTER) || pressed(GLFW_KEY_KP_ENTER);
    // Losing the focus alone is not enough, since a click elsewhere does that too. The range check
    // keeps Enter from choosing anything when there are no results. A cursor of 0 sends Choose{1}.
    if (field.lost_focus && enter && app.search_cursor < results.size())
        app.ui_actions.push_back(act::Choose{app.search_cursor + 1});

    // The scroll area below the box.
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // The offset applies to the next window begun, so it must be set before BeginChild. The -1
    // leaves the horizontal position alone.
    if (const std::optional<float> offset = apply_scroll_request(app, "navigation"))
        ImGui::SetNextWindowScroll(ImVec2(-1.0f, *offset));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    // BeginChild gives sizes of zero or less a special meaning, relative to the space that is
    // left, so both are kept at 1 or more.
    if (ImGui::BeginChild("##navigation_area", ImVec2(std::max(1.0f, avail.x), std::max(1.0f, avail.y)))) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 2));
        // Text made only of spaces counts as no search and shows the tree.
        if (!kz::trim_unicode_space(app.search_text).empty())
            result_rows(app, palette, results, moved);
        else
            model_tree(app, palette);
        ImGui::PopStyleVar();
        // Read while the child is still the current window; after EndChild the offset would be
        // that of the panel around it.
        remember_scroll_offset(app, "navigation", ImGui::GetScrollY());
    }
    // EndChild is due even when BeginChild returned false, so it stands outside the condition.
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

}  // namespace kestro

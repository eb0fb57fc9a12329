// The overview page of a model: a header card that names and counts it, and a
// card whose scroll area shows the model's topics as cards in one to three
// columns.
#include <algorithm>
#include <cmath>

#include "imgui_internal.h"
#include "kestro/app/frame.h"
#include "kestro/app/page_text.h"
#include "kestro/app/panels.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/app/widgets.h"
#include "kestro/data.h"
#include "kz/text.h"

namespace kestro {

namespace {

// Fits a model's page into the room its panel has left: a header card of fixed height, then a
// scrolling child that takes the remainder. model_overview_page finds the model, works out both
// rectangles and opens the child; inside it topic_cards paints the topics at computed positions
// and hands back the key of a clicked capability, which is queued as an act::Open after the child
// has closed. Cards and text go straight into the draw list, which does not move ImGui's cursor,
// so the code sets the cursor itself and reserves painted space with Dummy items.
constexpr float kHeaderHeight = 122;
constexpr float kCardGap = 14;
constexpr float kCardInsetX = 18;
constexpr float kCardInsetY = 14;
constexpr float kColumnGap = 12;
// A topic card: margins, the topic's name and the space under it, and rows.
constexpr float kTopicInsetX = 14;
constexpr float kTopicInsetY = 10;
constexpr float kTopicNameSize = 14.5f;
constexpr float kTopicNameGap = 2;
// This is the fixed step from row to row. topic_card_height and the row loop in topic_cards both
// count in it, so a different step in one of them would let rows run out of their card.
constexpr float kRowHeight = 27;
constexpr float kTopicSpacing = 6;

// One painted line of text that takes its place in the layout; returns
// whether the pointer is over it.
bool text_line(const std::string& text, ImU32 color, bool bold, float size, float width) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    paint_text_line(ImGui::GetWindowDrawList(), text, color, bold, at, size, width);
    // The Dummy claims the painted line's box: it moves the next line down and is the item that
    // the hover test below asks about.
    ImGui::Dummy(ImVec2(std::max(1.0f, width), size));
    return ImGui::IsItemHovered();
}

void header_card(const IndexModel& model, const Palette& p, const Rect& card) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    paint_card(draw, card, p);
    const Rect inner{card.left + kCardInsetX, card.top + kCardInsetY, card.right - kCardInsetX,
                     card.bottom - kCardInsetY};
    // A card no wider than 36 or no taller than 28 has no inner area. The return comes before the
    // pushes below, so nothing is left to pop.
    if (inner.right <= inner.left || inner.bottom <= inner.top) return;
    const float width = inner.right - inner.left;

    ImGui::PushClipRect(ImVec2(inner.left, inner.top), ImVec2(inner.right, inner.bottom), true);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
    ImGui::SetCursorScreenPos(ImVec2(inner.left, inner.top));
    ImGui::BeginGroup();
    {
        TextFont bold(FontFamily::bold, 11.5f);
        section_label(p.text_faint, model.field.c_str());
    }
    text_line(model.display, p.text, true, 26, width);
    // text_line stands first in the condition because it also paints and takes up its line. With
    // the operands swapped, an empty summary would claim no space and the count line would move
    // up.
    if (text_line(model.summary, p.text_weak, false, 14, width) && !model.summary.empty()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32);
        ImGui::TextUnformatted(model.summary.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    text_line(overview_count_line(model), p.accent, false, 12.5f, width);
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    ImGui::PopClipRect();
}

// Must agree with the positions used in topic_cards. Three capabilities give 10 + 14.5 + 2 + 3 *
// 27 + 10 = 117.5.
float topic_card_height(const IndexTopic& topic) {
    return kTopicInsetY + kTopicNameSize + kTopicNameGap + kRowHeight * static_cast<float>(topic.caps.size()) +
           kTopicInsetY;
}

// The topics dealt to the columns in turn; returns the key of a clicked
// capability.
std::optional<std::string> topic_cards(DesktopApp& app, const Palette& p, const IndexModel& model) {
    // Screen coordinates inside the child already include its scroll offset, so the positions
    // derived from here move with the content.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float available = ImGui::GetContentRegionAvail().x;
    const int columns = overview_columns(available);
    const float width = std::max(1.0f, available - 6);
    // With 706 available there are two columns: width is 700, each column gets (700 - 12) / 2 =
    // 344, and a row 344 - 28 = 316.
    const float column_width =
        std::max(1.0f, (width - kColumnGap * static_cast<float>(columns - 1)) / static_cast<float>(columns));
    const float row_width = std::max(1.0f, column_width - 2 * kTopicInsetX);
    const Rect visible = window_clip();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Holds the next free y of each column; a column's cards stack on its own entry.
    std::vector<float> tops(static_cast<std::size_t>(columns), origin.y);
    std::optional<std::string> clicked;

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
    for (std::size_t i = 0; i < model.topics.size(); ++i) {
        const IndexTopic& topic = model.topics[i];
        // Topics go round the columns by index, not to the shortest one: with two columns, topics
        // 0, 2 and 4 stand on the left.
        const std::size_t column = i % static_cast<std::size_t>(columns);
        const float left = origin.x + static_cast<float>(column) * (column_width + kColumnGap);
        const float top = tops[column];
        const float height = topic_card_height(topic);
        tops[column] = top + height + kTopicSpacing;
        draw->AddRectFilled(ImVec2(left, top), ImVec2(left + column_width, top + height), p.field, 10);
        paint_text_line(draw, topic.name, p.text, true, ImVec2(left + kTopicInsetX, top + kTopicInsetY), kTopicNameSize,
                        row_width);
        // The topic's index scopes the row ids, so the same capability key under two topics still
        // gives two distinct widgets.
        ImGui::PushID(static_cast<int>(i));
        float row_top = top + kTopicInsetY + kTopicNameSize + kTopicNameGap;
        for (const IndexCap& cap : topic.caps) {
            ImGui::SetCursorScreenPos(ImVec2(left + kTopicInsetX, row_top));
            ImGui::PushID(cap.key.c_str());
            const RowResponse row = list_row(p, kz::typeset_marks(cap.title), false, false, app.shell, row_width);
            ImGui::PopID();
            record_region(app.window_state, "capability:" + cap.key, row.rect, visible);
            // The loop runs on after a click, so the remaining rows are still drawn and recorded
            // in this frame.
            if (row.clicked) clicked = cap.key;
            row_top += kRowHeight;
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    // The scroll area's content ends below the longest column.
    const float bottom = *std::max_element(tops.begin(), tops.end());
    // The rows moved the cursor about. One Dummy from the origin down to the longest column gives
    // the child its full content height to scroll; with no topics it is 1 high.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, std::max(1.0f, bottom - origin.y)));
    return clicked;
}

}  // namespace

std::string overview_count_line(const IndexModel& model) {
    return std::to_string(capability_count(model)) + " capabilities in " + std::to_string(model.topics.size()) +
           " topics · version " + model.version;
}

// Uses the same margin of 6 as topic_cards. A width of 685 gives floor(679 / 340) = 1 column, 686
// gives 2, and 1026 or more gives 3.
int overview_columns(float available_width) {
    const float columns = std::floor((available_width - 6) / 340);
    if (!(columns >= 1)) return 1;  // also NaN
    // The limit is applied before the cast, since converting a float too large for an int is
    // undefined.
    return columns >= 3 ? 3 : static_cast<int>(columns);
}

void model_overview_page(DesktopApp& app, const Palette& palette, std::string_view model_id, Rect rect) {
    const IndexModel* model = index_model(model_id);
    if (model == nullptr) return;
    // The page stays inside the panel's margins and below what the panel
    // already holds.
    const ImVec2 at = ImGui::GetCursorScreenPos(), avail = ImGui::GetContentRegionAvail();
    const Rect page{std::max(rect.left, at.x), std::max(rect.top, at.y), std::min(rect.right, at.x + avail.x),
                    std::min(rect.bottom, at.y + avail.y)};
    if (page.right <= page.left) return;
    const Rect clip = window_clip();

    const Rect header{page.left, page.top, page.right, page.top + kHeaderHeight};
    header_card(*model, palette, header);
    record_region(app.window_state, "model_header", header, clip);

    // A page 500 high leaves 500 - 136 = 364 for this card and 336 for the child in it. On a page
    // of 136 or less the card is left out and the header stands alone.
    const Rect topics{page.left, page.top + kHeaderHeight + kCardGap, page.right, page.bottom};
    std::optional<std::string> clicked;
    if (topics.bottom > topics.top) {
        record_region(app.window_state, "model", topics, clip);
        paint_card(ImGui::GetWindowDrawList(), topics, palette);
        const ImVec2 size(topics.right - topics.left - 2 * kCardInsetX, topics.bottom - topics.top - 2 * kCardInsetY);
        // BeginChild reads a zero or negative size as "fill what is left", so a size without room
        // must not reach it.
        if (size.x >= 1 && size.y >= 1) {
            ImGui::SetCursorScreenPos(ImVec2(topics.left + kCardInsetX, topics.top + kCardInsetY));
            // A requested scroll offset has to be set before BeginChild, as it applies to the next
            // window; -1 leaves the horizontal scroll as it is.
            if (const std::optional<float> offset = apply_scroll_request(app, "model"))
                ImGui::SetNextWindowScroll(ImVec2(-1.0f, *offset));
            ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
            if (ImGui::BeginChild("##model", size)) {
                clicked = topic_cards(app, palette, *model);
                remember_scroll_offset(app, "model", ImGui::GetScrollY());
            }
            // ImGui requires EndChild even when BeginChild returned false.
            ImGui::EndChild();
            ImGui::PopStyleColor();
        }
    }
    if (clicked) app.ui_actions.push_back(act::Open{model->id, std::move(*clicked)});
}

}  // namespace kestro

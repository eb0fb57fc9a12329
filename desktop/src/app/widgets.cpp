// The small widgets that the panels share: list rows and cut text lines.
#include "imgui_internal.h"
#include "kestro/app.h"

namespace kestro {

// Draws a list row as a stock ImGui selectable, and a text line that is cut off hard at a pixel
// width; the item queries read the last submitted item, so they must directly follow the
// selectable.
RowResponse list_row(const Palette& palette, const std::string& text, bool selected, bool emphasised) {
    (void)palette;
    (void)emphasised;
    RowResponse response;
    response.clicked = ImGui::Selectable(text.c_str(), selected);
    response.hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    response.rect = Rect{min.x, min.y, max.x, max.y};
    return response;
}

void paint_text_line(ImDrawList* draw, const std::string& text, ImU32 color, bool bold, ImVec2 at, float size,
                     float max_width) {
    (void)bold;
    // The last argument intersects this clip with the enclosing one.
    draw->PushClipRect(at, ImVec2(at.x + max_width, at.y + size * 2), true);
    draw->AddText(nullptr, size, at, color, text.c_str());
    draw->PopClipRect();
}

}  // namespace kestro

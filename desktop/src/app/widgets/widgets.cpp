// The small widgets that the panels share: list rows and cut text lines.
#include <algorithm>
#include <vector>

#include "imgui_internal.h"
#include "kestro/app/shell.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/app/widgets.h"
#include "kestro/math.h"

namespace kestro {

namespace {

// Draws list rows and single text lines, shortening text that is too wide and ending it in "…". A
// row takes its click through an invisible button, paints its own background and passes the text
// on to be fitted, then drawn inside a clip rectangle. Fitting and drawing use the same font and
// size, so the measured cut matches what appears.
constexpr float kRowHeight = 27;
constexpr std::string_view kEllipsis = "…";

// A width of at least 10 points; NaN counts as too small.
float usable_width(float width) { return width >= 10.0f ? width : 10.0f; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

ImFont* text_font(bool bold, float size) {
    return family_font(bold ? FontFamily::bold : FontFamily::proportional, size);
}

std::string fit_text_line(const ImFont* font, float size, std::string_view text, float max_width) {
    const float width = usable_width(max_width);
    // One row: the text ends at its first line break (or NUL), and what
    // follows it counts as cut.
    const std::size_t end = text.find_first_of(std::string_view("\n\0", 2));
    // Without a break `end` is npos, and substr then takes the whole text.
    const std::string_view line = text.substr(0, end);
    const bool rest = end != std::string_view::npos;
    // Nothing can be measured here, so the line comes back uncut and without "…"; the negated test
    // also catches a NaN size.
    if (font == nullptr || !(size > 0)) return std::string(line);

    // The width after every character, as the toolkit advances the pen.
    const float scale = size / font->FontSize;
    const auto advance = [&](unsigned c) {
        return c == '\r' ? 0.0f : font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
    };
    // Each stop pairs the byte offset just past a character with the width up to there, so a cut
    // never splits a UTF-8 sequence.
    std::vector<std::pair<std::size_t, float>> stops;
    float total = 0;
    for (std::size_t at = 0; at < line.size();) {
        unsigned c = static_cast<unsigned char>(line[at]);
        int bytes = 1;
        // The lower bound of 1 keeps the loop moving whatever the decoder returns.
        if (c >= 0x80) bytes = std::max(1, ImTextCharFromUtf8(&c, line.data() + at, line.data() + line.size()));
        at += static_cast<std::size_t>(bytes);
        total += advance(c);
        stops.emplace_back(at, total);
    }
    if (!rest && total <= width) return std::string(line);

    float ellipsis = 0;
    for (std::size_t at = 0; at < kEllipsis.size();) {
        unsigned c = 0;
        at += static_cast<std::size_t>(
            std::max(1, ImTextCharFromUtf8(&c, kEllipsis.data() + at, kEllipsis.data() + kEllipsis.size())));
        ellipsis += advance(c);
    }
    std::size_t keep = 0;
    for (const auto& [at, w] : stops) {
        // With width 50, "…" 10 wide and characters of 8, the fifth stop gives 40 + 10 = 50 and is
        // kept; the sixth gives 58 and ends the loop. If even the first fails, "…" stands alone.
        if (w + ellipsis > width) break;
        keep = at;
    }
    while (keep > 0 && is_blank(line[keep - 1])) --keep;
    std::string shown(line.substr(0, keep));
    shown += kEllipsis;
    return shown;
}

void paint_text_line(ImDrawList* draw, const std::string& text, ImU32 color, bool bold, ImVec2 at, float size,
                     float max_width) {
    if (draw == nullptr || !(size > 0)) return;
    const float width = usable_width(max_width);
    ImFont* font = text_font(bold, size);
    const std::string shown = fit_text_line(font, size, text, width);
    // Nothing is painted beyond the width, also when the "…" alone is wider.
    draw->PushClipRect(ImVec2(at.x, at.y - size), ImVec2(at.x + width, at.y + 2 * size), true);
    draw->AddText(font, size, at, color, shown.data(), shown.data() + shown.size());
    draw->PopClipRect();
}

RowResponse list_row(const Palette& palette, const std::string& text, bool selected, bool emphasised, Shell* shell,
                     float width) {
    // Zero, negative and NaN widths all mean the remaining width of the content region.
    if (!(width > 0)) width = ImGui::GetContentRegionAvail().x;
    // ImGui asserts on an invisible button of zero width.
    width = std::max(1.0f, width);
    RowResponse response;
    response.clicked = ImGui::InvisibleButton(("##row" + text).c_str(), ImVec2(width, kRowHeight));
    response.hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    response.rect = Rect{min.x, min.y, max.x, max.y};
    // A row scrolled out of view still takes its space and reports its response; only the painting
    // is skipped.
    if (ImGui::IsItemVisible()) {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        if (selected) {
            draw->AddRectFilled(min, max, palette.accent_soft, 7);
            draw->AddRectFilled(ImVec2(min.x, min.y + 6), ImVec2(min.x + 3, min.y + 21), palette.accent, 2);
        } else if (response.hovered) {
            draw->AddRectFilled(min, max, palette.hover, 7);
        }
        const ImU32 color = selected || emphasised ? palette.accent : palette.text;
        // The text starts 10 points in and gives up 18 in all, leaving 8 free at the right.
        paint_text_line(draw, text, color, false, ImVec2(min.x + 10, (min.y + max.y) * 0.5f - 9), 13.5f, width - 18);
    }
    if (response.hovered && shell != nullptr) shell->set_hand_cursor();
    return response;
}

}  // namespace kestro

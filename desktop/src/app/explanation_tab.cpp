// The explanation tab of the open page: what the answer means, the
// capability's formula typeset in rows that fit the card, its purpose and the
// conditions under which it holds, in one scrolling body.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "imgui_internal.h"
#include "kestro/app.h"
#include "kestro/app/page_text.h"
#include "kestro/data.h"
#include "kestro/math.h"

namespace kestro {

namespace {

// Paints the explanation card anew on each frame and stacks its sections at the ImGui cursor
// inside a scrolling child area. explanation_tab draws the card, applies a pending scroll request
// before BeginChild and notes the offset before EndChild; explanation_body walks the page's
// sections between the two. A formula or condition whose tree passes check_formula is laid out
// into a MathBox and painted by formula_box, otherwise its text is shown. Layout travels through
// the cursor alone, so a helper that paints straight to the draw list must also reserve the space
// it used.
constexpr float kBodySize = 14.5f;

ImVec4 vec(ImU32 color) { return ImGui::ColorConvertU32ToFloat4(color); }

void gap(float points) { ImGui::Dummy(ImVec2(0, points)); }

// A wrap position of 0 means the right edge of the content region, so wrapped text follows the
// card's width. TextUnformatted prints the string as it stands, and a percent sign in it is not
// taken as a format.
void label(FontFamily family, float size, ImU32 colour, const std::string& text, bool wrap) {
    FontScope scope(family, size);
    ImGui::PushStyleColor(ImGuiCol_Text, vec(colour));
    if (wrap) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    if (wrap) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// Allocates a box of the given size and paints the laid-out formula with its
// baseline `lift` + ascent below the top, clipped to the box grown by 2.
void formula_box(const MathBox& box, float width, float height, float lift, ImU32 colour) {
    // Read before Dummy, which moves the cursor below the box.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The space is reserved even when nothing is painted below, so the scroll height does not
    // depend on what is in view.
    ImGui::Dummy(ImVec2(std::max(width, 1.0f), std::max(height, 1.0f)));
    if (!ImGui::IsItemVisible()) return;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The last argument intersects this clip with the current one; without it a formula could
    // paint past the edge of the scrolling area.
    draw->PushClipRect(ImVec2(at.x - 2, at.y - 2), ImVec2(at.x + width + 2, at.y + height + 2), true);
    paint_math_box(draw, box.items, colour, ImVec2(at.x, at.y + lift + box.ascent));
    draw->PopClipRect();
}

// The equation as styled text: plain runs at 20 points centred in their line,
// raised runs at 13.2 at its top and lowered runs at its bottom, wrapping
// between words at the available width.
void equation_text(const std::vector<EqRun>& runs, ImU32 colour, float available) {
    // One word with its trailing space, measured at its own size; style 1 is raised, 2 is lowered
    // and other values are plain.
    struct Piece {
        std::string text;
        float size;
        std::uint8_t style;
        float width;
    };
    ImFont* font = family_font(FontFamily::proportional, 20);
    std::vector<Piece> pieces;
    for (const EqRun& run : runs) {
        const float size = run.style == 1 || run.style == 2 ? 13.2f : 20.0f;
        std::size_t start = 0;
        while (start < run.text.size()) {
            std::size_t end = run.text.find(' ', start);
            // The space stays with the word before it: "a + b" gives "a ", "+ " and "b". Going one
            // past the space also moves start forward at a leading space, so the loop ends.
            end = end == std::string::npos ? run.text.size() : end + 1;
            std::string text = run.text.substr(start, end - start);
            const float width = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str(), text.c_str() + text.size()).x;
            pieces.push_back(Piece{std::move(text), size, run.style, width});
            start = end;
        }
    }
    constexpr float kLine = 26;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    float x = 0, y = 0;
    for (const Piece& piece : pieces) {
        // A piece at the start of a line is never wrapped, so one wider than the card gets its own
        // line instead of an empty line above it. With 100 points available, a piece of 40 at x =
        // 70 would end at 110 and moves to the next line.
        if (x > 0 && x + piece.width > available) {
            x = 0;
            y += kLine;
        }
        // In a 26-point line plain text starts at (26 - 24) / 2 = 1, raised text at 0 and lowered
        // text at 26 - 13.86 = 12.14.
        const float top = piece.style == 1   ? 0.0f
                          : piece.style == 2 ? kLine - piece.size * 1.05f
                                             : (kLine - piece.size * 1.2f) * 0.5f;
        draw->AddText(font, piece.size, ImVec2(origin.x + x, origin.y + y + top), colour, piece.text.c_str(),
                      piece.text.c_str() + piece.text.size());
        x += piece.width;
    }
    // AddText leaves the cursor alone, so the whole block is reserved here. y is the top of the
    // last line: three lines give 52 + 26 = 78 points.
    ImGui::Dummy(ImVec2(std::max(available, 1.0f), pieces.empty() ? 1.0f : y + kLine));
}

// The equation: typeset in rows when its tree passes the check, else as text.
void formula_widget(const CapData& data, const Palette& p, float available) {
    // check_formula gives a true value for a tree it rejects, hence the negation.
    if (data.math && !check_formula(*data.math)) {
        const MathContext ctx{&frame_fonts(), p.text, p.text};
        // Keeps a usable painting width in a very narrow card; the row layout itself still gets
        // the real width.
        const float limit = std::fmax(available, 80.0f);
        bool first = true;
        for (const MathBox& row : formula_rows(ctx, *data.math, available)) {
            if (!first) gap(8);
            first = false;
            // The 4 extra points and the lift of 2 leave 2 points above the ascent and 2 below the
            // descent.
            formula_box(row, std::min(row.width, limit), row.ascent + row.descent + 4, 2, p.text);
        }
        return;
    }
    equation_text(data.eq, p.text, available);
}

// One condition after its bullet: typeset on one line, shrunk to fit down to
// three quarters of its size, or its text.
void condition_row(const Palette& p, const kz::json::Value* tree, const kz::json::Value& condition) {
    // Bullet and condition are both placed from this top, since the cursor's height changes after
    // each item.
    const float row_top = ImGui::GetCursorScreenPos().y;
    {
        FontScope scope(FontFamily::proportional, kBodySize);
        ImGui::PushStyleColor(ImGuiCol_Text, vec(p.accent));
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top + 15 - kBodySize * 0.6f));
        ImGui::TextUnformatted("•");
        ImGui::PopStyleColor();
    }
    ImGui::SameLine();
    // Measured after SameLine, so the bullet's width is already taken off.
    const float available = ImGui::GetContentRegionAvail().x;
    if (tree != nullptr) {
        const MathContext ctx{&frame_fonts(), p.text, p.text};
        const float limit = std::fmax(available, 80.0f);
        MathBox box = layout_math_node(ctx, *tree, MathStyle{15.5f, 15.5f, false});
        if (box.width > limit) {
            // A box of 400 points with a limit of 320 is laid out again at 12.4. At 500 against
            // 300 the result would be 9.3, so the floor of 11.625 holds and formula_box clips what
            // is still too wide.
            const float size = std::fmax(15.5f * limit / box.width, 11.625f);
            box = layout_math_node(ctx, *tree, MathStyle{size, size, false});
        }
        const float height = box.ascent + box.descent + 2;
        ImGui::SetCursorScreenPos(
            ImVec2(ImGui::GetCursorScreenPos().x, row_top + std::max(0.0f, (30 - height) * 0.5f)));
        formula_box(box, std::min(box.width, limit), height, 1, p.text);
    } else {
        const std::string text = condition_text(condition);
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top + 15 - kBodySize * 0.6f));
        label(FontFamily::proportional, kBodySize, p.text, text, true);
    }
    // A row is at least 30 points high, and wrapped text or a tall formula pushes the next row
    // further down.
    const float bottom = std::max(ImGui::GetCursorScreenPos().y, row_top + 30);
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, bottom));
}

// The sections of the tab, top to bottom.
void explanation_body(const Palette& p, const OpenPage& page) {
    FontScope body(FontFamily::proportional, kBodySize);
    // With no vertical item spacing the gap calls alone set the distances between sections; the 8
    // points across still part a bullet from its condition.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
    if (page.answer && page.answer->solved && page.answer->explanation) {
        label(FontFamily::bold, 15, p.text, "What this means", false);
        gap(2);
        label(FontFamily::proportional, kBodySize, p.text, *page.answer->explanation, true);
        gap(12);
    }
    if (const CapData* data = page.cap_data) {
        if (!data->eq.empty() || data->math) {
            label(FontFamily::bold, 15, p.text, "Formula", false);
            gap(2);
            // The frame is painted under its content once the content's height is known.
            ImDrawList* draw = ImGui::GetWindowDrawList();
            const ImVec2 top = ImGui::GetCursorScreenPos();
            const float width = ImGui::GetContentRegionAvail().x;
            // The content goes to channel 1 first and the frame to channel 0 afterwards; the merge
            // puts channel 0 underneath. Both must use this window's draw list, and the split must
            // be merged before the function goes on.
            draw->ChannelsSplit(2);
            draw->ChannelsSetCurrent(1);
            ImGui::SetCursorScreenPos(ImVec2(top.x + 14, top.y + 10));
            ImGui::BeginGroup();
            formula_widget(*data, p, width - 28);
            ImGui::EndGroup();
            const float bottom = ImGui::GetItemRectMax().y + 10;
            draw->ChannelsSetCurrent(0);
            draw->AddRectFilled(top, ImVec2(top.x + width, bottom), p.field, 10);
            draw->ChannelsMerge();
            // The group ended at the content's bottom, so the cursor is moved to the frame's left
            // edge and lower border.
            ImGui::SetCursorScreenPos(ImVec2(top.x, bottom));
            gap(8);
        }
        if (!data->purpose.empty()) {
            label(FontFamily::proportional, kBodySize, p.text_weak, data->purpose, true);
            gap(8);
        }
        if (!data->conditions.empty()) {
            section_label(p.text_faint, "Holds when");
            gap(4);
            for (std::size_t i = 0; i < data->conditions.size(); ++i) {
                condition_row(p, condition_tree(*data, i), data->conditions[i]);
            }
        }
    }
    ImGui::PopStyleVar();
}

}  // namespace

// Gives null when the condition has no tree at this index or its tree is rejected, which makes
// condition_row show text. cond_math may be shorter than the conditions. The pointer refers into
// data and must not outlive it.
const kz::json::Value* condition_tree(const CapData& data, std::size_t i) {
    if (i >= data.cond_math.size() || !data.cond_math[i] || check_formula(*data.cond_math[i])) return nullptr;
    return &*data.cond_math[i];
}

// A string is shown without quotes; any other value is shown as its JSON text.
std::string condition_text(const kz::json::Value& condition) {
    return condition.is_string() ? condition.as_string() : kz::json::write(condition);
}

void explanation_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page) {
    ImDrawList* parent = ImGui::GetWindowDrawList();
    const ImVec2 clip_min = parent->GetClipRectMin(), clip_max = parent->GetClipRectMax();
    record_region(app.window_state, "explanation", rect, Rect{clip_min.x, clip_min.y, clip_max.x, clip_max.y});
    parent->AddRectFilled(ImVec2(rect.left, rect.top), ImVec2(rect.right, rect.bottom), palette.surface, 14);
    parent->AddRect(ImVec2(rect.left, rect.top), ImVec2(rect.right, rect.bottom), palette.line, 14, 0, 1.0f);
    const Rect inner{rect.left + 18, rect.top + 14, rect.right - 18, rect.bottom - 14};
    // Written as negations so that a NaN edge also returns. A card at most 36 points wide or 28
    // high stays an empty frame.
    if (!(inner.right > inner.left) || !(inner.bottom > inner.top)) return;

    // Scripts scroll "explanation"; the toolkit's id of the area is "details".
    if (const std::optional<float> offset = apply_scroll_request(app, "explanation"))
        ImGui::SetNextWindowScroll(ImVec2(-1.0f, *offset));
    ImGui::SetCursorScreenPos(ImVec2(inner.left, inner.top));
    if (ImGui::BeginChild("details", ImVec2(inner.right - inner.left, inner.bottom - inner.top), false,
                          ImGuiWindowFlags_NoBackground)) {
        explanation_body(palette, page);
        remember_scroll_offset(app, "explanation", ImGui::GetScrollY());
    }
    // EndChild is due even when BeginChild returned false.
    ImGui::EndChild();
}

}  // namespace kestro

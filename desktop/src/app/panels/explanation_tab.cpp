// The explanation tab of the open page: what the answer means, the
// capability's formula typeset in rows that fit the card, its purpose and the
// conditions under which it holds, in one scrolling body.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "imgui_internal.h"
#include "kestro/app/frame.h"
#include "kestro/app/page_text.h"
#include "kestro/app/panels.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/app/widgets.h"
#include "kestro/data.h"
#include "kestro/math.h"

namespace kestro {

namespace {

// Allocates a box of the given size and paints the laid-out formula with its
// baseline `lift` + ascent below the top, clipped to the box grown by 2.
void formula_box(const MathBox& box, float width, float height, float lift, ImU32 colour) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(std::max(width, 1.0f), std::max(height, 1.0f)));
    if (!ImGui::IsItemVisible()) return;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(ImVec2(at.x - 2, at.y - 2), ImVec2(at.x + width + 2, at.y + height + 2), true);
    paint_math_box(draw, box.items, colour, ImVec2(at.x, at.y + lift + box.ascent));
    draw->PopClipRect();
}

// The equation as styled text: plain runs at 20 points centred in their line,
// raised runs at 13.2 at its top and lowered runs at its bottom, wrapping
// between words at the available width.
void equation_text(const std::vector<EqRun>& eq, ImU32 colour, float available) {
    std::vector<TextRun> runs;
    runs.reserve(eq.size());
    for (const EqRun& run : eq)
        runs.push_back(
            TextRun{run.text, FontFamily::proportional, run.style == 1 || run.style == 2 ? 13.2f : 20.0f, colour});
    // The run layout sets the runs of a line on one baseline; a raised run
    // then moves up to the line's top and a lowered one down to its bottom,
    // by the difference of the faces' ascents and descents at the two sizes.
    const RunLayout layout = layout_runs(runs, available);
    const auto metrics = [](float size) {
        ImFont* font = family_font(FontFamily::proportional, size);
        return ImVec2(size * font->Ascent / font->FontSize, -size * font->Descent / font->FontSize);
    };
    const ImVec2 plain = metrics(20.0f), small = metrics(13.2f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(std::max(layout.width, 1.0f), std::max(layout.height, 1.0f)));
    if (!ImGui::IsItemVisible()) return;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (const PlacedText& piece : layout.pieces) {
        const EqRun& run = eq[piece.run];
        float y = piece.y;
        if (run.style == 1) y -= plain.x - small.x;
        if (run.style == 2) y += plain.y - small.y;
        const TextRun& styled = runs[piece.run];
        draw->AddText(family_font(styled.family, styled.size), styled.size, ImVec2(at.x + piece.x, at.y + y), colour,
                      piece.text.c_str());
    }
}

// The equation: typeset in rows when its tree passes the check, else as text.
void formula_widget(const CapData& data, const Palette& p, float available) {
    if (data.math && check_formula(*data.math).ok()) {
        const MathContext ctx{&frame_fonts(), p.text, p.text};
        const float limit = std::fmax(available, 80.0f);
        bool first = true;
        for (const MathBox& row : formula_rows(ctx, *data.math, available)) {
            if (!first) add_space(8);
            first = false;
            formula_box(row, std::min(row.width, limit), row.ascent + row.descent + 4, 2, p.text);
        }
        return;
    }
    equation_text(data.eq, p.text, available);
}

// One condition after its bullet: typeset on one line, shrunk to fit down to
// three quarters of its size, or its text.
void condition_row(const Palette& p, const kz::json::Value* tree, const kz::json::Value& condition) {
    const float row_top = ImGui::GetCursorScreenPos().y;
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top + 15 - kBodySize * 0.6f));
    label("•", FontFamily::proportional, kBodySize, p.accent);
    ImGui::SameLine();
    const float available = ImGui::GetContentRegionAvail().x;
    if (tree != nullptr) {
        const MathContext ctx{&frame_fonts(), p.text, p.text};
        const float limit = std::fmax(available, 80.0f);
        MathBox box = layout_math_node(ctx, *tree, MathStyle{15.5f, 15.5f, false});
        if (box.width > limit) {
            const float size = std::fmax(15.5f * limit / box.width, 11.625f);
            box = layout_math_node(ctx, *tree, MathStyle{size, size, false});
        }
        const float height = box.ascent + box.descent + 2;
        ImGui::SetCursorScreenPos(
            ImVec2(ImGui::GetCursorScreenPos().x, row_top + std::max(0.0f, (30 - height) * 0.5f)));
        formula_box(box, std::min(box.width, limit), height, 1, p.text);
    } else {
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top + 15 - kBodySize * 0.6f));
        wrapped_label(condition_text(condition), FontFamily::proportional, kBodySize, p.text);
    }
    const float bottom = std::max(ImGui::GetCursorScreenPos().y, row_top + 30);
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, bottom));
}

// The sections of the tab, top to bottom.
void explanation_body(const Palette& p, const OpenPage& page) {
    TextFont body(FontFamily::proportional, kBodySize);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
    if (page.answer && page.answer->solved && page.answer->explanation) {
        label("What this means", FontFamily::bold, 15, p.text);
        add_space(2);
        wrapped_label(*page.answer->explanation, FontFamily::proportional, kBodySize, p.text);
        add_space(12);
    }
    if (const CapData* data = page.cap_data) {
        if (!data->eq.empty() || data->math) {
            label("Formula", FontFamily::bold, 15, p.text);
            add_space(2);
            // The frame is painted under its content once the content's height is known.
            ImDrawList* draw = ImGui::GetWindowDrawList();
            const ImVec2 top = ImGui::GetCursorScreenPos();
            const float width = ImGui::GetContentRegionAvail().x;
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
            ImGui::SetCursorScreenPos(ImVec2(top.x, bottom));
            add_space(8);
        }
        if (!data->purpose.empty()) {
            wrapped_label(data->purpose, FontFamily::proportional, kBodySize, p.text_weak);
            add_space(8);
        }
        if (!data->conditions.empty()) {
            section_label(p.text_faint, "Holds when");
            add_space(4);
            for (std::size_t i = 0; i < data->conditions.size(); ++i) {
                condition_row(p, condition_tree(*data, i), data->conditions[i]);
            }
        }
    }
    ImGui::PopStyleVar();
}

}  // namespace

const kz::json::Value* condition_tree(const CapData& data, std::size_t i) {
    if (i >= data.cond_math.size() || !data.cond_math[i] || !check_formula(*data.cond_math[i]).ok()) return nullptr;
    return &*data.cond_math[i];
}

std::string condition_text(const kz::json::Value& condition) {
    return condition.is_string() ? condition.as_string() : kz::json::write(condition);
}

void explanation_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page) {
    record_region(app.window_state, "explanation", rect, window_clip());
    paint_card(ImGui::GetWindowDrawList(), rect, palette);
    const Rect inner{rect.left + 18, rect.top + 14, rect.right - 18, rect.bottom - 14};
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
    ImGui::EndChild();
}

}  // namespace kestro

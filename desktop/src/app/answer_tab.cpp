// The answer card of the open page: the state heading with its dot, the
// worked-example tag and the spinner or timing note, then the scrolling body
// with the values, the sentence, the assumptions and the Copy button.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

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

// Paints the card from the page's last computed answer and changes nothing in the page itself.
// answer_tab opens an inset child area and draws the heading above a scrolling body, so the state
// word stays in view while long answers scroll. The body gives the first value a large or a
// compact layout with the Copy button and lists later values as plain rows. A click goes into the
// FrameRecord as an action, to be handled outside this drawing code. The button's rectangle
// travels back through a CopySlot and is recorded once the scroll body and the child area are
// closed.
constexpr std::size_t kValueLimit = 1500;

// What the body reports to the card: the Copy button's visible rectangle.
struct CopySlot {
    // Stays false when there is no answer, the answer is not solved, or it has no values;
    // answer_tab then records no copy_button region.
    bool drawn = false;
    Rect rect;
};

void copy_button(const Palette& palette, CopySlot& slot, FrameRecord& record) {
    const bool clicked = outline_button(palette.line, palette.text_weak, "Copy");
    item_tooltip("Copy every digit");
    slot.drawn = true;
    // Taken here, while the scrolling body is still the current window, so that a button scrolled
    // partly out of view reports just its visible part.
    slot.rect = intersect(item_rect(), window_clip());
    if (clicked) record.actions.push_back(act::CopyAnswer{});
}

// Measures the button before it is drawn, because both first-value layouts need its width to place
// it against the right edge.
float copy_button_width() {
    TextFont font(FontFamily::proportional, 13);
    return ImGui::CalcTextSize("Copy").x + 2 * ImGui::GetStyle().FramePadding.x;
}

// The word and colour follow the stored answer, not page.computing: "Computing" appears only while
// there is no answer at all. During a recomputation the old answer's word stays and the spinner
// alone shows that work is going on.
void answer_heading(DesktopApp& app, const Palette& palette, const OpenPage& page) {
    // Read before anything is drawn: each item moves the cursor and would change the sum.
    const float row_right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    ImU32 color = palette.text_weak;
    std::string word = "Computing";
    if (page.answer && page.answer->solved) {
        color = palette.good;
        word = "Answer";
    } else if (page.answer) {
        color = palette.bad;
        word = std::string(outcome_label(page.answer->outcome));
    }
    const float row_height = 22;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(10, row_height));
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(at.x + 5, at.y + row_height * 0.5f), 4.5f, color);
    ImGui::SameLine();
    // Centres a text vertically in the row, taking its line height as 1.2 times the font size, and
    // keeps the current x. Size 15 gives an 18 pixel line and an offset of 2; size 12 gives 14.4
    // and 3.8.
    const auto centred = [&](float size) {
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + (row_height - size * 1.2f) * 0.5f));
    };
    centred(15);
    label(word, FontFamily::bold, 15, color);
    if (!page.changed) {
        ImGui::SameLine();
        centred(12);
        label("worked example", FontFamily::proportional, 12, palette.text_faint);
    }
    // The spinner and the timing note share the right end of the row, so at most one is drawn. The
    // note also needs a solved answer and unlocked inputs.
    if (page.computing) {
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(row_right - 16, at.y + (row_height - 16) * 0.5f));
        spinner(app, palette.text_weak);
    } else if (page.answer && page.answer->solved && !app.input_locked) {
        const std::string note = answer_time_text(page.answer->ms) + " on this computer";
        ImGui::SameLine();
        const float width = text_width(note, FontFamily::proportional, 12);
        ImGui::SetCursorScreenPos(ImVec2(row_right - width, at.y + (row_height - 12 * 1.2f) * 0.5f));
        label(note, FontFamily::proportional, 12, palette.text_faint);
    }
    // The centred items left the cursor at differing heights, so the next line is placed from the
    // row's own top.
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + row_height + ImGui::GetStyle().ItemSpacing.y));
}

void first_value_large(const Palette& palette, const AnswerRow& row, const std::string& shown, CopySlot& slot,
                       FrameRecord& record) {
    label(row.symbol, FontFamily::monospace, 14, palette.accent);
    ImGui::SameLine();
    one_line_label(row.meaning, FontFamily::proportional, 13, palette.text_weak);
    // Up to 40 characters are set at 30 pixels, longer values at 17. answer_height_estimate uses
    // the same limit of 41 and has to change with it.
    const float size = utf8_length(shown) < 41 ? 30.0f : 17.0f;
    std::vector<TextRun> runs{{shown, FontFamily::bold, size, palette.text}};
    if (!row.unit.empty()) runs.push_back({"  " + row.unit, FontFamily::proportional, size * 0.62f, palette.text_weak});
    const float avail = ImGui::GetContentRegionAvail().x;
    const float right = ImGui::GetCursorScreenPos().x + avail;
    // Keeps 70 pixels free at the right for the Copy button; the lower bound keeps the width
    // positive in a very narrow card.
    const Rect block = run_block(runs, std::max(avail - 70.0f, 1.0f));
    item_tooltip(row.digits);
    // The Copy button at the right end of the block's first line.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(right - copy_button_width(), block.top));
    copy_button(palette, slot, record);
    // Continues below whichever ends lower, the value block or the button, so that a one-line
    // value does not let the next row run into the button.
    ImGui::SetCursorScreenPos(ImVec2(after.x, std::max(after.y, ImGui::GetCursorScreenPos().y)));
}

// The form for a low card: symbol, value, meaning and Copy button share one line. The value is
// placed from the left, the button and the meaning from the right, and the meaning gives way
// first.
void first_value_compact(const Palette& palette, const AnswerRow& row, const std::string& shown, CopySlot& slot,
                         FrameRecord& record) {
    const float avail = ImGui::GetContentRegionAvail().x;
    const float right = ImGui::GetCursorScreenPos().x + avail;
    const float top = ImGui::GetCursorScreenPos().y;
    label(row.symbol, FontFamily::monospace, 15, palette.accent);
    ImGui::SameLine();
    const float size = utf8_length(shown) < 41 ? 22.0f : 15.0f;
    std::vector<TextRun> runs{{shown, FontFamily::bold, size, palette.text}};
    if (!row.unit.empty()) runs.push_back({"  " + row.unit, FontFamily::proportional, 15, palette.text_weak});
    const Rect block = run_line(runs, avail - 150.0f);
    item_tooltip(row.digits);
    const ImVec2 after = ImGui::GetCursorScreenPos();
    // From the right end: the Copy button, then the meaning before it.
    const float copy_left = right - copy_button_width();
    ImGui::SetCursorScreenPos(ImVec2(copy_left, top));
    copy_button(palette, slot, record);
    const float meaning_left = block.right + ImGui::GetStyle().ItemSpacing.x;
    // The gap between value and button, less one item spacing on each side. With the value ending
    // at 300, the button starting at 500 and a spacing of 8, it is 500 - 8 - 308 = 184. At 10 or
    // less the meaning is dropped.
    const float room = copy_left - ImGui::GetStyle().ItemSpacing.x - meaning_left;
    if (room > 10 && !row.meaning.empty()) {
        // On a whole pixel: the label's clip starts where its text does, and
        // a text placed between pixels lost the first column of its first
        // letter ("optimal gain" read "ptimal gain").
        const float width = std::ceil(std::min(room, text_width(row.meaning, FontFamily::proportional, 12.5f)));
        ImGui::SetCursorScreenPos(
            ImVec2(std::floor(copy_left - ImGui::GetStyle().ItemSpacing.x - width), std::floor(top + 6)));
        one_line_label(row.meaning, FontFamily::proportional, 12.5f, palette.text_weak, width);
    }
    ImGui::SetCursorScreenPos(ImVec2(after.x, std::max(after.y, ImGui::GetCursorScreenPos().y)));
}

void value_row(const Palette& palette, const AnswerRow& row, const std::string& shown) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Reserves a fixed 70 pixel column and paints the symbol over it, so the values of all rows
    // start at the same x whatever the symbol's width.
    ImGui::Dummy(ImVec2(70, 20));
    paint_text_line(ImGui::GetWindowDrawList(), row.symbol, palette.accent, false, at, 13.5f, 70);
    ImGui::SameLine();
    std::vector<TextRun> runs{{shown, FontFamily::bold, 15.5f, palette.text}};
    if (!row.unit.empty()) runs.push_back({" " + row.unit, FontFamily::proportional, 13.5f, palette.text_weak});
    // The value gets half of the remaining width, but at least 120, which leaves the rest of the
    // line to the meaning.
    run_block(runs, std::max(ImGui::GetContentRegionAvail().x * 0.5f, 120.0f));
    item_tooltip(row.digits);
    if (!row.meaning.empty()) {
        ImGui::SameLine();
        one_line_label(row.meaning, FontFamily::proportional, 12.5f, palette.text_faint);
    }
}

// The two early returns leave the slot untouched, so neither the placeholder nor a failure message
// has a Copy button.
void answer_body(const Palette& palette, const OpenPage& page, Rect tab, CopySlot& slot, FrameRecord& record) {
    if (!page.answer) {
        label("The answer appears here.", FontFamily::proportional, kBodySize, palette.text_faint);
        return;
    }
    const ComputedAnswer& answer = *page.answer;
    if (!answer.solved) {
        FramedBox box(palette.bad_soft, palette.bad_soft, 10, {14, 14, 10, 10});
        wrapped_label(answer.message, FontFamily::proportional, 15, palette.text);
        box.finish();
        return;
    }
    for (std::size_t i = 0; i < answer.values.size(); ++i) {
        const AnswerRow& row = answer.values[i];
        const std::string shown = shown_answer_value(row.value);
        // The row index keeps ImGui ids apart when rows contain the same text.
        ImGui::PushID(static_cast<int>(i));
        // Only the first value has a choice of layout, made from the height of the whole card. One
        // short value with a method is estimated at 142 + 26 = 168, so its card stays below 170
        // and uses the compact form.
        if (i >= 1) {
            value_row(palette, row, shown);
        } else if (tab.bottom - tab.top < 170) {
            first_value_compact(palette, row, shown, slot, record);
        } else {
            first_value_large(palette, row, shown, slot, record);
            if (answer.values.size() > 1) {
                add_space(6);
                ImGui::Separator();
            }
        }
        ImGui::PopID();
    }
    if (!answer.method.empty()) {
        add_space(4);
        wrapped_label(kz::typeset_marks(answer.method), FontFamily::proportional, 12.5f, palette.text_faint);
    }
    if (!answer.assumptions.empty()) {
        std::string text = "Assumes: ";
        for (std::size_t i = 0; i < answer.assumptions.size(); ++i) text += (i ? "; " : "") + answer.assumptions[i];
        wrapped_label(text, FontFamily::proportional, 12.5f, palette.text_faint);
    }
}

}  // namespace

// Decimals shrink as the time grows: 0.456 gives "0.46 ms", 12.34 gives "12.3 ms" and 250.7 gives
// "251 ms". The choice is made before rounding, so 99.96 reads "100.0 ms".
std::string answer_time_text(double ms) {
    const int decimals = ms < 1 ? 2 : (ms < 100 ? 1 : 0);
    // Fixed notation writes out every digit: the largest double has 309 before the point, which
    // fits with sign and decimals.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), ms, std::chars_format::fixed, decimals);
    if (error != std::errc()) return "? ms";
    return std::string(buffer.data(), end) + " ms";
}

// Limits what is laid out each frame. The limit counts characters, not bytes, and a value of
// exactly 1500 stays whole. The tooltips use row.digits instead of this shortened text.
std::string shown_answer_value(std::string_view value) {
    if (utf8_length(value) <= kValueLimit) return std::string(value);
    return utf8_prefix(value, kValueLimit) + " …";
}

void answer_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page, FrameRecord& record) {
    record_region(app.window_state, "answer", rect, window_clip());
    paint_card(ImGui::GetWindowDrawList(), rect, palette);
    begin_area("##answer_card", Rect{rect.left + 18, rect.top + 14, rect.right - 18, rect.bottom - 14});
    answer_heading(app, palette, page);
    add_space(4);
    begin_scroll_body(app, "answer");
    CopySlot slot;
    answer_body(palette, page, rect, slot, record);
    end_scroll_body(app, "answer");
    ImGui::EndChild();
    if (slot.drawn) {
        // The child area is closed by now, so the clip is given explicitly: the card without its
        // one pixel edge.
        const Rect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        record_region(app.window_state, "copy_button", slot.rect, inner);
    }
}

}  // namespace kestro

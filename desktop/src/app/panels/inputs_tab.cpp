// The inputs card of the open page: the heading with Compute and Reset, the
// Find row of a relation, and one editor row per input (a text field or a
// choice box for the value, a unit field for a quantity with a unit), in one
// or two columns inside the scrolling body.
#include <algorithm>
#include <string>
#include <string_view>

#include "imgui_internal.h"
#include "kestro/app/frame.h"
#include "kestro/app/page_text.h"
#include "kestro/app/panels.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/app/widgets.h"

namespace kestro {

namespace {

ImVec4 vec(ImU32 color) { return ImGui::ColorConvertU32ToFloat4(color); }

// Text fields edit a std::string of any length: the field asks for more room
// through the resize callback.
int grow_text(ImGuiInputTextCallbackData* data) {
    // Other events are ignored. BufTextLen does not count the terminating zero, which std::string
    // keeps after its last character by itself, so resizing to that length leaves room for both.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        // The resize may have moved the string's storage. Without the new address here the field
        // would go on writing into memory the string has released.
        data->Buf = text->data();
    }
    return 0;
}

// The size passed is the capacity plus one for the terminating zero. The string itself travels as
// user data to grow_text, which sets its length to match what was typed. The resize flag is added
// here, so callers pass only flags of their own.
bool text_field(const char* id, const char* hint, std::string& text, ImGuiInputTextFlags flags) {
    flags |= ImGuiInputTextFlags_CallbackResize;
    return ImGui::InputTextWithHint(id, hint, text.data(), text.capacity() + 1, flags, grow_text, &text);
}

// A field that holds the keyboard focus edits a copy of its text and writes
// that copy back into the page every frame. When something other than the
// field has placed another value in the page since the last frame (a
// question's reading, a Set action, Reset, a page opened in its place whose
// field has the same identifier), the copy is dropped so that the field shows
// the page's value, and the field takes the focus again on the next frame
// with that value. Returns whether the copy was dropped.
bool drop_stale_edit(const std::string& id, const std::string& value) {
    // GetID hashes with the current identifier stack, so this must run in the same window and
    // under the same PushID as the field it asks about.
    const ImGuiID widget = ImGui::GetID(id.c_str());
    // A field without the focus holds no copy of its own and shows the page's value anyway, so
    // there is nothing to drop.
    if (ImGui::GetActiveID() != widget) return false;
    const ImGuiInputTextState* state = ImGui::GetInputTextState(widget);
    if (state == nullptr) return false;
    // The UTF-8 copy of the edit exists only once the field has converted its text. Until then the
    // text it started from stands in for it.
    const ImVector<char>& copy = state->TextAIsValid ? state->TextA : state->InitialTextA;
    // The vector holds a zero-terminated string, so the view is built from the pointer and stops
    // at the zero. An empty vector has a null pointer, from which a view must not be built.
    const std::string_view held = copy.Data != nullptr ? std::string_view(copy.Data) : std::string_view();
    if (held == value) return false;
    // Example: the user typed "2.5", and that was written to the page in the same frame, so both
    // agree and nothing happens. If the page then says "3", the field loses the focus here, and
    // the caller must ask for it again before drawing the field.
    ImGui::ClearActiveID();
    return true;
}

// What the rows hand back to the card.
struct RowRegion {
    // "input:" followed by the input's symbol.
    std::string name;
    // Only the part of the row that is inside the visible area, in screen coordinates.
    Rect rect;
};

// Lays the heading out by absolute positions in a row 32 points high. The buttons change nothing
// themselves: a click adds a Compute or Reset action to the frame's record.
void inputs_heading(DesktopApp& app, const Palette& palette, FrameRecord& record) {
    const Rect clip = window_clip();
    const float left = ImGui::GetCursorScreenPos().x;
    const float avail = ImGui::GetContentRegionAvail().x;
    const float top = ImGui::GetCursorScreenPos().y;
    const float height = 32;
    ImGui::SetCursorScreenPos(ImVec2(left, top + (height - 18) * 0.5f));
    label("Inputs", FontFamily::bold, 15, palette.text);
    // A narrow card drops this remark, which leaves the width to the buttons.
    if (avail > 420) {
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top + (height - 14.4f) * 0.5f));
        label("the answer follows every change", FontFamily::proportional, 12, palette.text_faint);
    }
    // The buttons from the right end leftwards: Compute, then Reset.
    const float compute_width = 96;
    float reset_width = 0;
    {
        // CalcTextSize measures with the font in force, so the font is set for this block alone.
        // The width is needed before the button is drawn because Reset is placed from its right
        // edge.
        TextFont font(FontFamily::proportional, 13);
        reset_width = ImGui::CalcTextSize("Reset").x + 2 * ImGui::GetStyle().FramePadding.x;
    }
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // With left 100 and 600 points available, Compute starts at 604. With a spacing of 8 and a
    // Reset 50 wide, Reset starts at 546.
    const float compute_left = left + avail - compute_width;
    ImGui::SetCursorScreenPos(ImVec2(compute_left, top));
    if (primary_button(palette, "Compute", compute_width, height, true, app.shell))
        record.actions.push_back(act::Compute{});
    item_tooltip("Ctrl+Enter");
    record_region(app.window_state, "compute_button", item_rect(), clip);
    ImGui::SetCursorScreenPos(ImVec2(compute_left - spacing - reset_width, top + 2));
    if (outline_button(palette.line, palette.text_weak, "Reset")) record.actions.push_back(act::Reset{});
    item_tooltip("Back to the worked example");
    record_region(app.window_state, "reset_button", item_rect(), clip);
    // The buttons were placed by hand, so the next row's position is set from the heading's top
    // and not from where the last button left the cursor.
    ImGui::SetCursorScreenPos(ImVec2(left, top + height + ImGui::GetStyle().ItemSpacing.y));
}

std::string symbol_and_meaning(const PageInput& input) { return input.symbol + "   " + input.meaning; }

// Changes the target in place and reports it through the record. The card draws this row before
// the editor rows, so a new choice already decides in this frame which input has no row.
void find_row(DesktopApp& app, const Palette& palette, CapabilityPage& page, FrameRecord& record) {
    const std::optional<std::string> before = page.target;
    ImGui::AlignTextToFramePadding();
    label("Find", FontFamily::proportional, kBodySize, palette.text_weak);
    ImGui::SameLine();
    std::string shown;
    if (page.target) {
        // Starts with the bare symbol, so a target that matches no input is still shown. Without a
        // target the box stays empty.
        shown = *page.target;
        for (const PageInput& input : page.inputs)
            if (input.symbol == *page.target) shown = symbol_and_meaning(input);
    }
    // Takes the width that is left less 4 points, but no more than 420: 300 points give 296, and
    // 600 give 420. The lower bound keeps the width positive in a very narrow card.
    ImGui::SetNextItemWidth(std::max(1.0f, std::min(ImGui::GetContentRegionAvail().x - 4, 420.0f)));
    ImGui::PushStyleColor(ImGuiCol_Text, vec(palette.text));
    if (ImGui::BeginCombo("##find", shown.c_str())) {
        for (std::size_t i = 0; i < page.inputs.size(); ++i) {
            const PageInput& input = page.inputs[i];
            // An empty optional equals no string, so without a target no row is marked.
            const bool selected = page.target == input.symbol;
            // The index keeps the rows' identifiers apart even if two labels read the same.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(symbol_and_meaning(input).c_str(), selected) && !selected) page.target = input.symbol;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::PopStyleColor();
    record_region(app.window_state, "find", item_rect(), window_clip());
    if (page.target != before) record.edited = true;
}

// The choice box of a choice or boolean input.
void choice_box(PageInput& input, const std::vector<std::string>& choices, float width, FrameRecord& record) {
    const std::string before = input.value;
    // An empty value means that nothing has been chosen. An input that may stay empty shows
    // "default", one that may not shows "choose".
    const char* empty = input.required ? "choose" : "default";
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo(("##" + input.symbol).c_str(), input.value.empty() ? empty : input.value.c_str())) {
        // Only an optional input can go back to empty. This row lies outside the PushID of the
        // loop, so a choice that is itself called "default" does not clash with it.
        if (!input.required && ImGui::Selectable("default", input.value.empty())) input.value.clear();
        for (std::size_t i = 0; i < choices.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(choices[i].c_str(), input.value == choices[i])) input.value = choices[i];
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // Comparing the values means that picking the current choice again does not count as an edit.
    if (input.value != before) record.edited = true;
}

// Places the label, the value and the unit by hand in one row and edits the input in place.
// Changes are reported as record.edited. The focus request reaches text fields only; choice boxes
// ignore it.
void input_editor(const Palette& palette, PageInput& input, bool focus, FrameRecord& record) {
    // The 6 points are also what SameLine puts before the unit field, so they must agree with the
    // gap reckoned below.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, ImGui::GetStyle().ItemSpacing.y));
    const float avail = ImGui::GetContentRegionAvail().x;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float row_height = 32;

    // Label column: the symbol, then the meaning on one line.
    const float label_width = std::clamp(avail * 0.42f, 96.0f, 250.0f);
    const std::string meaning = input.required ? input.meaning : input.meaning + " (optional)";
    // An empty item over the whole label area, so that hovering anywhere on it counts, even beside
    // the text. The text is drawn over it afterwards.
    ImGui::Dummy(ImVec2(label_width, row_height));
    const bool label_hovered = ImGui::IsItemHovered();
    const ImVec2 after_label = ImGui::GetCursorScreenPos();
    {
        ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + (row_height - 16.2f) * 0.5f));
        label(input.symbol, FontFamily::monospace, 13.5f, palette.accent);
        ImGui::SameLine();
        // What the symbol leaves of the label column. At 10 points or less the meaning is left out
        // of the row, and the tooltip still gives it in full.
        const float room = at.x + label_width - ImGui::GetCursorScreenPos().x;
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + (row_height - 15) * 0.5f));
        if (room > 10) one_line_label(meaning, FontFamily::proportional, 12.5f, palette.text_weak, room);
    }
    ImGui::SetCursorScreenPos(after_label);
    if (label_hovered) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted((input.symbol + ": " + meaning).c_str());
        ImGui::EndTooltip();
    }

    // A unit of "1" marks a pure number, which gets no unit field, just like an input with no unit
    // at all.
    const bool has_unit = !input.si_unit.empty() && input.si_unit != "1";
    const float unit_width = has_unit ? 74.0f : 0.0f;
    const float gap = has_unit ? 6.0f : 0.0f;
    // For a row of 400 points with a label of 168, the value gets 130 points beside a unit field
    // and 210 without one. Choice boxes add the reserved 16 points back. Very narrow rows stop at
    // 50.
    const float value_width = std::max(avail - label_width - 6.0f - unit_width - gap - 16.0f, 50.0f);

    ImGui::SetCursorScreenPos(ImVec2(at.x + label_width + 6, at.y));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 6));
    if (input.type == "boolean") {
        choice_box(input, {"true", "false"}, value_width + 16, record);
    } else if (input.type == "choice") {
        choice_box(input, input.choices, value_width + 16, record);
    } else {
        const char* hint = input.type == "vector"   ? "e.g. 1, 2, 3"
                           : input.type == "matrix" ? "e.g. [[1, 2], [3, 4]]"
                           : input.required         ? ""
                                                    : "default";
        TextFont mono(FontFamily::monospace, 13.5f);
        // The field edits input.value directly, so the old text has to be copied first to notice a
        // change.
        const std::string before = input.value;
        const std::string id = "##value_" + input.symbol;
        // Must come before the field is drawn and use the same identifier, since the field would
        // otherwise write its old copy over the page's new value.
        const bool dropped = drop_stale_edit(id, input.value);
        ImGui::SetNextItemWidth(value_width);
        // The focus request applies to the next widget, so nothing may be drawn between it and the
        // field.
        if (focus || dropped) ImGui::SetKeyboardFocusHere();
        // With this flag the result tells only of Enter, not of edits, which is why the text is
        // compared separately. An edit confirmed by Enter in one frame gives both the mark and the
        // Compute action.
        const bool entered = text_field(id.c_str(), hint, input.value, ImGuiInputTextFlags_EnterReturnsTrue);
        if (input.value != before) record.edited = true;
        if (entered) record.actions.push_back(act::Compute{});
    }
    if (has_unit) {
        ImGui::SameLine();
        TextFont mono(FontFamily::monospace, 13.5f);
        const std::string before = input.unit;
        const std::string id = "##unit_" + input.symbol;
        if (drop_stale_edit(id, input.unit)) ImGui::SetKeyboardFocusHere();
        ImGui::SetNextItemWidth(58);
        ImGui::PushStyleColor(ImGuiCol_Text, vec(palette.text_weak));
        // An empty unit shows the SI unit as a hint. The result is not used, so Enter adds no
        // Compute action here, unlike in the value field.
        text_field(id.c_str(), input.si_unit.c_str(), input.unit, 0);
        ImGui::PopStyleColor();
        item_tooltip("Unit (any unit of the same kind, e.g. " + input.si_unit + ")");
        if (input.unit != before) record.edited = true;
    }
    ImGui::PopStyleVar();
    ImGui::PopStyleVar();
    // The next position follows from the fixed row height, whatever heights the label and fields
    // had.
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + row_height + ImGui::GetStyle().ItemSpacing.y));
}

// Draws the editor rows and appends the visible ones to regions, which the caller records once the
// card is closed. A reveal names the input to bring into view.
void inputs_body(const Palette& palette, CapabilityPage& page, FrameRecord& record,
                 const std::optional<std::string>& focus_input, const std::optional<std::string>& reveal,
                 std::vector<RowRegion>& regions) {
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x - 6);
    // Holds indices into page.inputs, leaving out the input that Find has selected, so that each
    // row still edits the right element.
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < page.inputs.size(); ++i)
        if (!page.target || page.inputs[i].symbol != *page.target) shown.push_back(i);
    if (shown.empty()) {
        label("This capability needs no inputs.", FontFamily::proportional, kBodySize, palette.text_faint);
        return;
    }
    const std::size_t columns = width >= 820 ? 2 : 1;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // At a width of 820 with a spacing of 8, two columns of 406 points each result. Below 820 the
    // single column takes the full width.
    const float column_width = (width - spacing * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const Rect visible = window_clip();
    const float left = ImGui::GetCursorScreenPos().x;
    for (std::size_t first = 0; first < shown.size(); first += columns) {
        const float top = ImGui::GetCursorScreenPos().y;
        float bottom = top;
        for (std::size_t c = 0; c < columns && first + c < shown.size(); ++c) {
            PageInput& input = page.inputs[shown[first + c]];
            const float x = left + static_cast<float>(c) * (column_width + spacing);
            ImGui::SetCursorScreenPos(ImVec2(x, top));
            // The identifier comes from the input's index, not its place on screen. A field
            // therefore keeps its identity, and with it the focus, when the number of columns
            // changes.
            ImGui::PushID(static_cast<int>(shown[first + c]));
            // The column's own right edge bounds its widths.
            ImGuiWindow* window = ImGui::GetCurrentWindow();
            // The editor reads its available width from these window edges. Left as they are, an
            // input in the left column would stretch across the right one. They belong to the
            // whole window, so they are put back after each editor.
            const float saved_work = window->WorkRect.Max.x, saved_content = window->ContentRegionRect.Max.x;
            window->WorkRect.Max.x = window->ContentRegionRect.Max.x = x + column_width;
            input_editor(palette, input, focus_input == input.symbol, record);
            window->WorkRect.Max.x = saved_work;
            window->ContentRegionRect.Max.x = saved_content;
            ImGui::PopID();
            const Rect row{x, top, x + column_width, top + 32};
            bottom = std::max(bottom, ImGui::GetCursorScreenPos().y);
            // A row that is already fully visible is not scrolled, so the list does not jump
            // without need.
            const bool inside = row.top >= visible.top && row.bottom <= visible.bottom;
            if (reveal == input.symbol && !inside) {
                // SetScrollHereY works from the cursor, which the editor has left below the row.
                // It goes back to the row's top first; 0.5 aims at the middle of the view.
                ImGui::SetCursorScreenPos(ImVec2(x, top));
                ImGui::SetScrollHereY(0.5f);
            }
            const Rect seen = intersect(row, visible);
            if (seen.left < seen.right && seen.top < seen.bottom) regions.push_back({"input:" + input.symbol, seen});
        }
        // The next line of rows starts below the lowest cell of this one, back at the left edge.
        ImGui::SetCursorScreenPos(ImVec2(left, bottom));
        add_space(2 + ImGui::GetStyle().ItemSpacing.y);
    }
}

}  // namespace

// Draws the card from top to bottom: heading, Find row for a relation, then the scrolling rows.
// Edits go straight into the page, while button presses are collected in the record as actions.
void inputs_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page,
                const std::optional<std::string>& focus_input, FrameRecord& record) {
    record_region(app.window_state, "inputs", rect, window_clip());
    paint_card(ImGui::GetWindowDrawList(), rect, palette);
    begin_area("##inputs_card", Rect{rect.left + 18, rect.top + 14, rect.right - 18, rect.bottom - 14});
    inputs_heading(app, palette, record);
    add_space(4);
    if (page.page.is_relation) {
        find_row(app, palette, page.page, record);
        add_space(2);
    }
    // The request is taken out of the page so that it scrolls once; kept, it would pull the list
    // back every frame. Moving from an optional does not empty it, hence the reset.
    const std::optional<std::string> reveal = std::move(page.set_input);
    page.set_input.reset();
    begin_scroll_body(app, "inputs");
    std::vector<RowRegion> regions;
    inputs_body(palette, page.page, record, focus_input, reveal, regions);
    end_scroll_body(app, "inputs");
    ImGui::EndChild();
    const Rect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    // Recorded after the scroll body and the card area are closed, against the card's rectangle
    // less one point on each side.
    for (const RowRegion& region : regions) record_region(app.window_state, region.name, region.rect, inner);
}

}  // namespace kestro

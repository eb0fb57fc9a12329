// The ask box row along the bottom of the window: a rounded card holding the
// question editor and the Ask button, and under it one line of key hints or,
// while a question is being read, a spinner.
//
// The toolkit's active text field keeps its own copy of the text, so a
// question changed by anything but the field (a history step, an ask that
// emptied the box) is written into the field through its callback.
#include <algorithm>
#include <cmath>

#include "imgui_internal.h"
#include "imgui_stdlib.h"
#include "kestro/app/frame.h"
#include "kestro/app/page_text.h"
#include "kestro/app/panels.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/app/widgets.h"

namespace kestro {

namespace {

constexpr float kMaxRowWidth = 1040;
constexpr float kCardLeft = 16, kCardRight = 10, kCardTop = 10, kCardBottom = 10;
constexpr float kCardRadius = 16;
constexpr float kButtonWidth = 96, kButtonHeight = 42;
constexpr float kButtonGap = 12;
constexpr float kEditorSize = 15.5f;
constexpr float kEditorMargin = 4;  // above and below the text
constexpr float kEditorMaxHeight = 132;
constexpr float kHintSize = 12;
// The panel's own margins above and below the row.
constexpr float kPanelTop = 8, kPanelBottom = 10;
// A screen less than this high is short: one editor row and no key hints.
constexpr float kShortScreen = 800;

const char* const kKeyHints =
    "Enter to ask  \u00b7  Shift+Enter for a new line  \u00b7  \u2191 \u2193 earlier questions  \u00b7  Ctrl+K search";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool blank_text(std::string_view text) { return std::all_of(text.begin(), text.end(), is_blank); }

ImVec2 vec2(float x, float y) { return ImVec2(x, y); }

// A soft shadow under a rounded card: layers of growing size and falling
// opacity that add up to `alpha` at the card's own outline.
void draw_shadow(ImDrawList* draw, Rect card, float dy, float blur, int alpha) {
    constexpr int kLayers = 8;
    for (int i = 0; i < kLayers; ++i) {
        const float grow = blur * 0.5f * static_cast<float>(kLayers - i) / kLayers;
        const int a = std::max(1, alpha / kLayers);
        draw->AddRectFilled(vec2(card.left - grow, card.top + dy - grow),
                            vec2(card.right + grow, card.bottom + dy + grow), IM_COL32(0, 0, 0, a), kCardRadius + grow);
    }
}

// What the editor's callback is to write into the field this frame.
struct FieldSync {
    const std::string* text = nullptr;
};

int sync_field(ImGuiInputTextCallbackData* data) {
    const auto* sync = static_cast<const FieldSync*>(data->UserData);
    if (data->EventFlag != ImGuiInputTextFlags_CallbackAlways || sync == nullptr || sync->text == nullptr) return 0;
    const std::string& text = *sync->text;
    if (std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen)) == text) return 0;
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, text.data(), text.data() + text.size());
    data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    return 0;
}

}  // namespace

std::string ask_hint_example(std::string_view example, float editor_width, bool short_window) {
    if (!short_window) return std::string(example);
    // Characters that fit: a negative, tiny or unreadable width still allows 20.
    const double columns = editor_width > 0 ? std::floor(static_cast<double>(editor_width) / 7.4) : 0.0;
    const double fit = std::min(columns, 1e9) - 18;
    const std::size_t limit = fit > 20 ? static_cast<std::size_t>(fit) : 20;
    if (utf8_length(example) <= limit) return std::string(example);
    std::string cut = utf8_prefix(example, limit);
    while (!cut.empty() && is_blank(cut.back())) cut.pop_back();
    return cut + "\u2026";
}

float ask_box_row(DesktopApp& app, const Palette& p, Rect rect, const std::string& example, bool& ask_now) {
    const ImGuiIO& io = ImGui::GetIO();
    const Rect screen{0, 0, io.DisplaySize.x, io.DisplaySize.y};
    const Rect visible{std::max(rect.left, screen.left), std::max(rect.top, screen.top),
                       std::min(rect.right, screen.right), std::min(rect.bottom, screen.bottom)};
    const bool short_window = screen.bottom < kShortScreen;
    ImDrawList* draw = ImGui::GetWindowDrawList();

    // The row, centred and at most 1040 points wide.
    const float available = std::max(0.0f, ImGui::GetContentRegionAvail().x);
    const float width = std::min(available, kMaxRowWidth);
    const float margin = std::max(0.0f, (available - width) * 0.5f);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float left = origin.x + margin;

    // The editor shows at least its rows and grows with the question's lines
    // up to its largest height, beyond which it scrolls.
    const float editor_width = width - kCardLeft - kCardRight - kButtonWidth - kButtonGap;
    const auto lines = static_cast<float>(1 + std::count(app.question.begin(), app.question.end(), '\n'));
    const float rows = std::max(short_window ? 1.0f : 2.0f, lines);
    const float editor_height = std::min(kEditorMaxHeight, rows * kEditorSize + 2 * kEditorMargin);
    const float card_height = kCardTop + std::max(editor_height, kButtonHeight) + kCardBottom;
    const Rect card{left, origin.y, left + width, origin.y + card_height};
    const float middle = (card.top + card.bottom) * 0.5f;

    const ImGuiID editor_id = ImGui::GetID("##question");
    const bool focused = ImGui::GetActiveID() == editor_id;

    // The card: shadow, fill and outline, drawn over the panel's margins too.
    draw->PushClipRect(vec2(screen.left, screen.top), vec2(screen.right, screen.bottom), false);
    draw_shadow(draw, card, 4, 16, p.dark ? 90 : 18);
    draw->AddRectFilled(vec2(card.left, card.top), vec2(card.right, card.bottom), p.surface, kCardRadius);
    draw->AddRect(vec2(card.left, card.top), vec2(card.right, card.bottom), focused ? scaled(p.accent, 0.8f) : p.line,
                  kCardRadius, 0, focused ? 1.5f : 1.0f);
    draw->PopClipRect();
    record_region(app.window_state, "ask_box", card, visible);

    // The editor, without a frame of its own.
    {
        TextFont font(FontFamily::proportional, kEditorSize);
        const ImVec2 at(card.left + kCardLeft, middle - editor_height * 0.5f);
        ImGui::SetCursorScreenPos(at);
        ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, vec2(0, kEditorMargin));
        FieldSync sync;
        if (focused && app.question != app.ask_field_text) sync.text = &app.question;
        // Takes effect when the editor is drawn in the next frame.
        if (app.focus_ask) {
            ImGui::SetKeyboardFocusHere();
            app.focus_ask = false;
        }
        const bool changed =
            ImGui::InputTextMultiline("##question", &app.question, vec2(std::max(1.0f, editor_width), editor_height),
                                      ImGuiInputTextFlags_CallbackAlways, sync_field, &sync);
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor();
        if (changed) app.history_cursor.reset();
        // The hint, while the box is empty: the editor has none of its own.
        if (app.question.empty()) {
            const std::string hint = "Ask in words, e.g. " + ask_hint_example(example, editor_width, short_window);
            ImGui::PushClipRect(at, vec2(at.x + std::max(0.0f, editor_width), at.y + editor_height), true);
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(p.text_faint));
            ImGui::RenderTextWrapped(vec2(at.x, at.y + kEditorMargin), hint.data(), hint.data() + hint.size(),
                                     std::max(1.0f, editor_width));
            ImGui::PopStyleColor();
            ImGui::PopClipRect();
        }
        app.ask_box_focused = ImGui::GetActiveID() == editor_id;
        app.ask_field_text = app.question;
    }

    // The Ask button at the card's right end.
    {
        TextFont font(FontFamily::proportional, 14);
        ImGui::SetCursorScreenPos(vec2(card.right - kCardRight - kButtonWidth, middle - kButtonHeight * 0.5f));
        const bool enabled = !blank_text(app.question);
        if (primary_button(p, app.reading_in_flight ? "Reading" : "Ask", kButtonWidth, kButtonHeight, enabled,
                           app.shell))
            ask_now = true;
        const Rect button = item_rect();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            TextFont tip(FontFamily::proportional, 13);
            ImGui::SetTooltip("Enter");  // also while the button is disabled
        }
        record_region(app.window_state, "ask_button", button, visible);
    }

    // The line under the card; a short window shows it only while a reading is in flight.
    float bottom = card.bottom;
    if (!short_window || app.reading_in_flight) {
        TextFont font(FontFamily::proportional, kHintSize);
        const float line = ImGui::GetTextLineHeight();
        const float top = card.bottom + 4;
        float x = card.left + 6;
        ImGui::SetCursorScreenPos(vec2(x, top));
        if (app.reading_in_flight) {
            spinner(app, p.text_weak, line);
            ImGui::SameLine();
        }
        ImGui::PushStyleColor(ImGuiCol_Text,
                              ImGui::ColorConvertU32ToFloat4(app.reading_in_flight ? p.text_weak : p.text_faint));
        ImGui::TextUnformatted(app.reading_in_flight ? "Reading the question" : kKeyHints);
        ImGui::PopStyleColor();
        bottom = top + line;
    }
    // The row's whole extent, for the panel's layout.
    ImGui::SetCursorScreenPos(vec2(left, origin.y));
    ImGui::Dummy(vec2(width, bottom - origin.y));
    return std::max(20.0f, kPanelTop + (bottom - origin.y) + kPanelBottom);
}

}  // namespace kestro

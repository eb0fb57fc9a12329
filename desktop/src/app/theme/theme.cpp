// The window's two themes, the shared text styles and the recurring controls.
#include <algorithm>
#include <cmath>
#include <string>

#include "kestro/app/shell.h"
#include "kestro/app/theme.h"

namespace kestro {

namespace {

// Fills ImGui's global style from a dark or light palette and draws the recurring controls over
// it. apply_theme rebuilds one of two stored styles and copies it whole over the live one. Each
// control sets its font size with a scoped TextSize, pushes its own colours and, for buttons,
// shape, then pops as many as it pushed, so the theme is unchanged for the next widget. Callers
// pass the palette or colours in, and these need to match the theme last applied.
constexpr ImU32 rgb(std::uint32_t hex) { return IM_COL32((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, 0xff); }

ImVec4 vec(ImU32 color) { return ImGui::ColorConvertU32ToFloat4(color); }

// The colour at opacity f: the toolkit blends straight alpha.
ImVec4 at_opacity(ImU32 color, float f) {
    // Opacity multiplies the alpha already there: a colour at alpha 0.5 with f 0.5 ends at 0.25.
    ImVec4 v = vec(color);
    v.w *= f;
    return v;
}

// The current font drawn at `points` until the end of the scope.
class TextSize {
public:
    explicit TextSize(float points) : font_(ImGui::GetFont()), old_(font_->Scale) {
        const float global = ImGui::GetIO().FontGlobalScale;
        // ImGui derives the drawn size as global scale times FontSize times Scale, so dividing by
        // the first two leaves `points`. A 16-unit font asked for 13 gets 0.8125 at global scale 1
        // and 0.40625 at 2.
        font_->Scale = points / (font_->FontSize * (global > 0 ? global : 1.0f));
        // Pushing the same font again makes ImGui recompute the current size from the new scale.
        ImGui::PushFont(font_);
    }
    // The scale goes back before the pop, which recomputes the current size
    // from the font's scale.
    ~TextSize() {
        font_->Scale = old_;
        ImGui::PopFont();
    }
    // A copy would restore the scale and pop the font a second time.
    TextSize(const TextSize&) = delete;
    TextSize& operator=(const TextSize&) = delete;

private:
    ImFont* font_;
    float old_;
};

// Both styles are built on the first call and live until the program ends, so the reference stays
// valid.
ImGuiStyle& stored_style(bool dark) {
    static ImGuiStyle dark_style, light_style;
    return dark ? dark_style : light_style;
}

void set_appearance(ImGuiStyle& style, bool dark) {
    const Palette p = palette(dark);
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = vec(p.text);
    c[ImGuiCol_TextDisabled] = vec(p.text_faint);
    c[ImGuiCol_WindowBg] = vec(p.surface);
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = vec(p.surface);
    c[ImGuiCol_Border] = vec(p.line);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_FrameBg] = vec(p.field);
    c[ImGuiCol_FrameBgHovered] = vec(p.hover);
    c[ImGuiCol_FrameBgActive] = vec(p.hover);
    c[ImGuiCol_TitleBg] = vec(p.faint);
    c[ImGuiCol_TitleBgActive] = vec(p.faint);
    c[ImGuiCol_TitleBgCollapsed] = vec(p.faint);
    c[ImGuiCol_MenuBarBg] = vec(p.faint);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ScrollbarGrab] = vec(p.line);
    c[ImGuiCol_ScrollbarGrabHovered] = vec(p.text_faint);
    c[ImGuiCol_ScrollbarGrabActive] = vec(p.text_weak);
    c[ImGuiCol_CheckMark] = vec(p.accent);
    c[ImGuiCol_SliderGrab] = vec(p.accent);
    c[ImGuiCol_SliderGrabActive] = vec(p.accent);
    c[ImGuiCol_Button] = vec(p.field);
    c[ImGuiCol_ButtonHovered] = vec(p.hover);
    c[ImGuiCol_ButtonActive] = vec(p.hover);
    // Selection tints are translucent so that text stays readable; the dark theme takes more
    // accent to stand out.
    c[ImGuiCol_Header] = at_opacity(p.accent, dark ? 0.4f : 0.22f);
    c[ImGuiCol_HeaderHovered] = vec(p.hover);
    c[ImGuiCol_HeaderActive] = vec(p.hover);
    c[ImGuiCol_Separator] = vec(p.line);
    c[ImGuiCol_SeparatorHovered] = at_opacity(p.accent, 0.6f);
    c[ImGuiCol_SeparatorActive] = vec(p.accent);
    c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ResizeGripHovered] = at_opacity(p.accent, 0.6f);
    c[ImGuiCol_ResizeGripActive] = vec(p.accent);
    c[ImGuiCol_Tab] = vec(p.field);
    c[ImGuiCol_TabHovered] = vec(p.hover);
    c[ImGuiCol_TabActive] = vec(p.accent_soft);
    c[ImGuiCol_TextSelectedBg] = at_opacity(p.accent, dark ? 0.4f : 0.22f);
    c[ImGuiCol_NavHighlight] = vec(p.accent);
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, (dark ? 190.0f : 120.0f) / 255.0f);
    c[ImGuiCol_PlotLines] = vec(p.accent);
    c[ImGuiCol_PlotHistogram] = vec(p.accent);
    c[ImGuiCol_DragDropTarget] = vec(p.accent);
    style.FrameRounding = 8;
    style.GrabRounding = 8;
    style.FrameBorderSize = 1;
    style.WindowRounding = 14;
    style.WindowBorderSize = 1;
    style.ChildRounding = 14;
    style.PopupRounding = 10;
    style.PopupBorderSize = 1;
    style.TabRounding = 8;
}

}  // namespace

// The values are positional and must follow the order of Palette's members; both lists need the
// same order.
Palette palette(bool dark) {
    if (dark)
        return {true,          rgb(0x0b0b10), rgb(0x101017), rgb(0x15151d), rgb(0x1c1c26),
                rgb(0x22222e), rgb(0x262631), rgb(0xeeedf3), rgb(0xa4a1ad), rgb(0x6f6c7a),
                rgb(0xf0347a), rgb(0x3a1628), rgb(0x3ddc97), rgb(0xff867a), rgb(0x34181a)};
    return {false,         rgb(0xf6f4ef), rgb(0xefece5), rgb(0xffffff), rgb(0xf7f5f1),
            rgb(0xece8e0), rgb(0xe2ded5), rgb(0x19171f), rgb(0x57545f), rgb(0x8e8a95),
            rgb(0xc8155a), rgb(0xfbe4ed), rgb(0x0f8055), rgb(0xb03528), rgb(0xfcece9)};
}

ImU32 scaled(ImU32 color, float f) {
    auto channel = [&](int shift) {
        const float v = static_cast<float>((color >> shift) & 0xff) * f + 0.5f;
        return static_cast<ImU32>(std::clamp(v, 0.0f, 255.0f)) << shift;
    };
    return channel(IM_COL32_R_SHIFT) | channel(IM_COL32_G_SHIFT) | channel(IM_COL32_B_SHIFT) |
           channel(IM_COL32_A_SHIFT);
}

void apply_text_styles(ImGuiStyle& style) {
    style.ItemSpacing = ImVec2(8, 8);
    style.FramePadding = ImVec2(12, 6);
    style.ScrollbarSize = 10;
    style.ScrollbarRounding = 8;
}

// Call it outside any style push, since a later pop would bring back a value of the previous
// theme.
void apply_theme(bool dark) {
    ImGuiStyle& chosen = stored_style(dark);
    set_appearance(chosen, dark);
    apply_text_styles(stored_style(true));
    apply_text_styles(stored_style(false));
    // The assignment replaces every style member, including changes made directly to the live
    // style.
    ImGui::GetStyle() = chosen;
}

// Returns true in the frame of the click. Two chips with the same text in one ID scope share an id
// and need a PushID around them.
bool chip_button(const Palette& p, const char* text, bool selected, Shell* shell) {
    TextSize size(13);
    // ImGui limits the rounding to half the button's size, so this large value gives a pill.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 255);
    ImGui::PushStyleColor(ImGuiCol_Button, vec(selected ? p.accent_soft : p.field));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, vec(selected ? p.accent_soft : p.hover));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, vec(selected ? p.accent_soft : p.hover));
    ImGui::PushStyleColor(ImGuiCol_Border, selected ? at_opacity(p.accent, 0.5f) : vec(p.line));
    ImGui::PushStyleColor(ImGuiCol_Text, vec(selected ? p.accent : p.text));
    // Text after "##" is left out of the measurement, as ImGui hides it. One line of 13 plus
    // padding of 6 above and below is 25, raised to 28.
    const ImVec2 label = ImGui::CalcTextSize(text, nullptr, true);
    const float height = std::max(28.0f, label.y + 2 * ImGui::GetStyle().FramePadding.y);
    // The label's id part keeps an empty text a valid widget.
    const bool clicked = ImGui::Button((std::string(text) + "##chip").c_str(), ImVec2(0, height));
    if (ImGui::IsItemHovered() && shell != nullptr) shell->set_hand_cursor();
    ImGui::PopStyleColor(5);
    ImGui::PopStyleVar();
    return clicked;
}

void section_label(ImU32 color, const char* text) {
    std::string upper(text);
    // Only ASCII letters change; the bytes of multi-byte UTF-8 characters fall outside a to z and
    // pass through.
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    TextSize size(11.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, vec(color));
    ImGui::TextUnformatted(upper.c_str());
    ImGui::PopStyleColor();
}

// Hover and press colours are not pushed, so the theme's own fill appears under the pointer.
bool outline_button(ImU32 border, ImU32 text_color, const char* text) {
    TextSize size(13);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, vec(border));
    ImGui::PushStyleColor(ImGuiCol_Text, vec(text_color));
    const ImVec2 label = ImGui::CalcTextSize(text, nullptr, true);
    const bool clicked = ImGui::Button((std::string(text) + "##outline").c_str(),
                                       ImVec2(0, std::max(28.0f, label.y + 2 * ImGui::GetStyle().FramePadding.y)));
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(2);
    return clicked;
}

bool primary_button(const Palette& p, const char* text, float width, float height, bool enabled, Shell* shell) {
    TextSize size(14.5f);
    // The enabled fill is the same in both themes, and hover and press repeat it, so only the
    // cursor reacts.
    const ImVec4 fill = enabled ? vec(rgb(0xe02a6f)) : vec(p.accent_soft);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 10);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
    ImGui::PushStyleColor(ImGuiCol_Text, enabled ? ImVec4(1, 1, 1, 1) : at_opacity(p.accent, 0.75f));
    // A disabled button cannot be clicked; the rest of the row stays as it was.
    if (!enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::Button((std::string(text) + "##primary").c_str(), ImVec2(width, height));
    // Hover refers to the last item, so it is read before anything else is drawn.
    const bool hovered = ImGui::IsItemHovered();
    if (!enabled) ImGui::EndDisabled();
    if (hovered && enabled && shell != nullptr) shell->set_hand_cursor();
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
    return clicked && enabled;
}

}  // namespace kestro

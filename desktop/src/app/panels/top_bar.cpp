// The top bar: the navigation switch, the product name that leads home, the
// model's name, the breadcrumb of an open capability, and at the right end the
// theme switch and the About button. Its buttons only queue actions.
#include <algorithm>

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

constexpr float kSideMargin = 14;
constexpr float kGap = 8;

ImVec4 vec(ImU32 color) { return ImGui::ColorConvertU32ToFloat4(color); }

void hover_text(const char* text) {
    TextFont font(FontFamily::proportional, 13);
    item_tooltip(text);
}

// A button drawn as its text alone, with the hover fill behind it; placed
// vertically centred in the bar at `x`.
bool text_button(const Palette& p, const char* label, FontFamily family, float size, ImU32 color, float x,
                 const Rect& bar) {
    TextFont font(family, size);
    const ImVec2 padding(6, 4);
    const ImVec2 text = ImGui::CalcTextSize(label, nullptr, true);
    const float height = text.y + 2 * padding.y;
    ImGui::SetCursorScreenPos(ImVec2(x, bar.top + (bar.bottom - bar.top - height) * 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, vec(p.hover));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, vec(p.hover));
    ImGui::PushStyleColor(ImGuiCol_Text, vec(color));
    const bool clicked = ImGui::Button(label);
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
    return clicked;
}

// The width of an outline button with this label.
float outline_width(const char* label) {
    TextFont font(FontFamily::proportional, 13);
    return ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
}

// An outline button whose left edge is at `x`, vertically centred in the bar.
bool outline_at(const Palette& p, const char* label, float x, const Rect& bar) {
    TextFont font(FontFamily::proportional, 13);
    const float height = std::max(28.0f, ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().FramePadding.y);
    ImGui::SetCursorScreenPos(ImVec2(x, bar.top + (bar.bottom - bar.top - height) * 0.5f));
    return outline_button(p.line, p.text_weak, label);
}

}  // namespace

void top_bar(DesktopApp& app, const Palette& p, Rect rect, bool nav_shown) {
    float x = rect.left + kSideMargin;

    // The navigation switch.
    if (text_button(p, "\u2630##nav", FontFamily::proportional, 16, p.text_weak, x, rect))
        app.ui_actions.push_back(act::Nav{nav_shown ? NavChange::Hide : NavChange::Show});
    hover_text(nav_shown ? "Hide the navigation" : "Show the navigation");
    record_region(app.window_state, "nav_button", item_rect(), rect);
    x = ImGui::GetItemRectMax().x + kGap;

    // The product name leads home.
    if (text_button(p, "KESTRO##home", FontFamily::bold, 18, p.accent, x, rect)) app.ui_actions.push_back(act::Home{});
    hover_text("Home");
    record_region(app.window_state, "home_button", item_rect(), rect);
    x = ImGui::GetItemRectMax().x + kGap;

    // The model's display name.
    if (const IndexModel* model = index_model("control_systems")) {
        TextFont font(FontFamily::proportional, 15);
        const float height = ImGui::GetTextLineHeight();
        ImGui::SetCursorScreenPos(ImVec2(x, rect.top + (rect.bottom - rect.top - height) * 0.5f));
        ImGui::PushStyleColor(ImGuiCol_Text, vec(p.text));
        ImGui::TextUnformatted(model->display.c_str());
        ImGui::PopStyleColor();
        x = ImGui::GetItemRectMax().x + kGap;
    }
    x += 14;

    // The right end, from right to left: About, then the theme switch.
    const char* theme_label = app.dark_theme ? "\u2600  Light" : "\u263e  Dark";
    const float about_left = rect.right - kSideMargin - outline_width("About");
    const float theme_left = about_left - kGap - outline_width(theme_label);

    // The breadcrumb of an open capability page.
    const float crumb_width = std::max(60.0f, rect.right - kSideMargin - x - 210);
    const float crumb_top = rect.top + (rect.bottom - rect.top - 40) * 0.5f;
    if (app.view.kind == View::Kind::capability && app.view.page) {
        TextFont font(FontFamily::proportional, 14);
        const float height = ImGui::GetTextLineHeight();
        const ImVec2 at(x, crumb_top + (40 - height) * 0.5f);
        const float slash = ImGui::CalcTextSize("/").x;
        // A title wider than its room ends in "…" rather than being cut mid-letter.
        const std::string title = fit_text_line(ImGui::GetFont(), ImGui::GetFontSize(),
                                                kz::typeset_marks(app.view.page->title), crumb_width - slash - kGap);
        ImGui::PushClipRect(ImVec2(x, crumb_top), ImVec2(x + crumb_width, crumb_top + 40), true);
        ImGui::PushStyleColor(ImGuiCol_Text, vec(p.text_faint));
        ImGui::RenderText(at, "/");
        ImGui::PopStyleColor();
        ImGui::PushStyleColor(ImGuiCol_Text, vec(p.text));
        ImGui::RenderText(ImVec2(at.x + slash + kGap, at.y), title.data(), title.data() + title.size(), false);
        ImGui::PopStyleColor();
        ImGui::PopClipRect();
    }

    if (outline_at(p, (std::string(theme_label) + "##theme").c_str(), theme_left, rect))
        app.ui_actions.push_back(act::Theme{app.dark_theme ? ThemeChange::Light : ThemeChange::Dark});
    hover_text("Switch the theme");
    record_region(app.window_state, "theme_button", item_rect(), rect);

    if (outline_at(p, "About", about_left, rect)) app.ui_actions.push_back(act::About{});
    record_region(app.window_state, "about_button", item_rect(), rect);
}

}  // namespace kestro

// Text in the window's font families for the figures and explanation tabs:
// the families of the current frame, a family's font at a size, and a scope
// in which the toolkit's widgets draw with a family at a size.
#pragma once

#include <cfloat>
#include <string_view>

#include "imgui.h"
#include "kestro/math.h"

namespace kestro {

// The font families of the current context, looked up once per frame.
inline const WindowFonts& frame_fonts() {
    static ImGuiContext* context = nullptr;
    static int frame = -1;
    static WindowFonts fonts;
    ImGuiContext* now = ImGui::GetCurrentContext();
    if (now != context || ImGui::GetFrameCount() != frame) {
        fonts = window_fonts(now);
        context = now;
        frame = ImGui::GetFrameCount();
    }
    return fonts;
}

// The font that draws the family at `size`; the toolkit's own font when the
// families are not set up.
inline ImFont* family_font(FontFamily family, float size) {
    ImFont* font = frame_fonts().font(family, size);
    return font != nullptr ? font : ImGui::GetFont();
}

inline ImVec2 family_text_size(FontFamily family, float size, std::string_view text, float wrap = 0) {
    return family_font(family, size)->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
}

inline void draw_family_text(ImDrawList* draw, FontFamily family, float size, ImVec2 at, ImU32 colour,
                             std::string_view text, float wrap = 0) {
    draw->AddText(family_font(family, size), size, at, colour, text.data(), text.data() + text.size(), wrap);
}

// The family drawn at `size` by the toolkit's widgets until the end of the scope.
class FontScope {
public:
    FontScope(FontFamily family, float size) : font_(family_font(family, size)), old_(font_->Scale) {
        const float global = ImGui::GetIO().FontGlobalScale;
        font_->Scale = size / (font_->FontSize * (global > 0 ? global : 1.0f));
        ImGui::PushFont(font_);
    }
    ~FontScope() {
        ImGui::PopFont();
        font_->Scale = old_;
    }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    ImFont* font_;
    float old_;
};

}  // namespace kestro

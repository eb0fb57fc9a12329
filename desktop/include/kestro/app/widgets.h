// Widgets shared by the panels.
#pragma once

#include <string>
#include <string_view>

#include "imgui.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/math.h"

namespace kestro {

// ---- Widgets shared by the panels ----------------------------------------------------

// What a list row did in this frame.
struct RowResponse {
    bool clicked = false;
    bool hovered = false;
    Rect rect;
};
// A selectable row of a list, 27 points high and `width` wide (the full
// available width of the area when not above 0); its text is in the accent
// colour when selected or emphasised. While hovered the shell, when given,
// shows the pointing hand.
RowResponse list_row(const Palette& palette, const std::string& text, bool selected, bool emphasised,
                     Shell* shell = nullptr, float width = 0);
// One line of text at `at` (top-left corner), cut with "…" to `max_width`
// (at least 10 points), in the proportional family or, when bold, in the
// bold family.
void paint_text_line(ImDrawList* draw, const std::string& text, ImU32 color, bool bold, ImVec2 at, float size,
                     float max_width);
// The text that paint_text_line paints with `font` at `size`: its first line,
// whole when it fits `max_width` (at least 10), else the longest start that
// fits with "…" after it (blanks before the "…" dropped).
std::string fit_text_line(const ImFont* font, float size, std::string_view text, float max_width);
// The font of the proportional or bold family that draws text at `size`
// (the toolkit's current font when the window's families are not set up).
ImFont* text_font(bool bold, float size);
// The font of a family at a size: the window's bake of the family, or the
// toolkit's first font when the window's families were not set up.
ImFont* family_font(FontFamily family, float size);
// Draws text in a family at a size until the end of the scope.
class TextFont {
public:
    TextFont(FontFamily family, float size);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

private:
    ImFont* font_;
    float old_scale_;
};

}  // namespace kestro

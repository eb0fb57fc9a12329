// The window's style and theme.
#pragma once

#include "imgui.h"

namespace kestro {

class Shell;

// ---- Style and theme -------------------------------------------------------------

struct Palette {
    bool dark = false;
    ImU32 panel, faint, surface, field, hover, line, text, text_weak, text_faint, accent, accent_soft, good, bad,
        bad_soft;
};

Palette palette(bool dark);
// Every channel of `color`, alpha included, times f, rounded and kept in 0..255.
ImU32 scaled(ImU32 color, float f);
// The shared text sizes and spacing.
void apply_text_styles(ImGuiStyle& style);
// The dark or light appearance, then the text styles.
void apply_theme(bool dark);

bool chip_button(const Palette& palette, const char* text, bool selected, Shell* shell = nullptr);
void section_label(ImU32 color, const char* text);
bool outline_button(ImU32 border, ImU32 text_color, const char* text);
bool primary_button(const Palette& palette, const char* text, float width, float height, bool enabled,
                    Shell* shell = nullptr);

}  // namespace kestro

// The window's fonts and its formula typesetting.
//
// Fonts: every face is compiled into the program. Each font family of the
// window is one toolkit font whose faces are merged in order, so that a
// character is drawn with the first face of the family that has it; each
// family is baked at two pixel sizes and every size is drawn by scaling the
// next larger bake (or the larger one beyond it). The glyphs baked are
// Latin-1, Greek and the committed list of the further characters that the
// window and the model descriptor use.
//
// Formulas: a formula tree (a JSON value, checked by check_formula) is laid
// out into a MathBox of drawing items measured from its baseline in the
// toolkit's logical pixels, and painted into a draw list. The layout keeps
// nothing between calls; it runs on the thread that owns the toolkit context.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kz/json.h"
#include "kz/result.h"

namespace kestro {

// ---- Window fonts ------------------------------------------------------------------

enum class FontFamily : std::uint8_t { proportional, monospace, bold, math, math_it, math_bf };
inline constexpr std::size_t kFontFamilyCount = 6;

// The two bakes of every family, in pixels.
inline constexpr float kSmallBake = 18.0f;
inline constexpr float kLargeBake = 36.0f;

// The glyph ranges baked: pairs of first and last character, ending in 0.
std::span<const ImWchar> window_glyph_ranges();
// True when the character is among the baked ranges.
bool window_glyphs_cover(char32_t c);

// Adds the window's font families to the context's font atlas and builds it;
// does nothing when the atlas already holds them.
void setup_fonts(ImGuiContext* context);
// The same families added to `atlas`, built, and its RGBA pixels made. The
// atlas belongs to no context yet (one is made over it later), so the bake
// can run on another thread while no toolkit context exists.
void bake_window_fonts(ImFontAtlas* atlas);

// The families of a context after setup_fonts.
struct WindowFonts {
    ImFont* bakes[kFontFamilyCount][2] = {};
    // The font that draws text of the family at `size`.
    ImFont* font(FontFamily family, float size) const;
    bool complete() const;
};
WindowFonts window_fonts(ImGuiContext* context);

// A toolkit context without a window, its fonts set up and built, for the
// self-test and the tests; frames can be begun and ended in it.
class HeadlessGui {
public:
    HeadlessGui();
    ~HeadlessGui();
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;
    ImGuiContext* context() const { return context_; }
    const WindowFonts& fonts() const { return fonts_; }
    // Starts a frame with one full-screen window, whose draw list it returns.
    ImDrawList* begin_frame();
    void end_frame();

private:
    ImGuiContext* context_ = nullptr;
    ImGuiContext* previous_ = nullptr;
    WindowFonts fonts_;
};

// ---- Formula layout ------------------------------------------------------------------

struct MathStyle {
    float size = 21.0f;
    float base = 21.0f;
    bool display = true;
};

// The script size: max(0.71 size, 0.5 base).
float script_size(const MathStyle& style);

struct MathContext {
    const WindowFonts* fonts = nullptr;
    ImU32 colour = 0xFFFFFFFF;
    ImU32 prose = 0xFFFFFFFF;
};

// One text of a formula as the toolkit lays it out on one line.
struct MathText {
    ImFont* font = nullptr;
    float size = 0.0f;
    std::string text;
    ImU32 colour = 0;
};

struct TextItem {
    std::shared_ptr<const MathText> text;
    ImVec2 pos;  // top-left corner
};
struct RuleItem {
    ImVec2 min, max;
};
struct StrokeItem {
    std::vector<ImVec2> points;
    float width = 1.0f;
};
struct DotItem {
    ImVec2 centre;
    float radius = 1.0f;
};
struct RingItem {
    ImVec2 centre;
    float radius = 1.0f;
    float width = 1.0f;
};
using MathItem = std::variant<TextItem, RuleItem, StrokeItem, DotItem, RingItem>;

struct MathBox {
    std::vector<MathItem> items;
    float width = 0.0f;
    float ascent = 0.0f;
    float descent = 0.0f;
    bool single_italic = false;
    // The ascent of an accented box without its mark (negative otherwise): a
    // superscript after the accent sits where it would without the mark.
    float body_ascent = -1.0f;
    // The box ends in a superscript, which a following bracket keeps clear of.
    bool ends_in_superscript = false;
};

// The box of any value: an empty box for what is not a node of the layout.
MathBox layout_math_node(const MathContext& ctx, const kz::json::Value& node, MathStyle style);
// One text in a family ("math", "math-it", "math-bf" or "prose").
MathBox layout_text_run(const MathContext& ctx, std::string_view text, std::string_view family, float size,
                        ImU32 colour);
// Moves the box's items into the target shifted by (dx, dy) and widens the
// target's ascent and descent; the width is the caller's.
void place_box(MathBox& target, MathBox&& box, float dx, float dy);
MathBox layout_row(const MathContext& ctx, const std::vector<kz::json::Value>& children, MathStyle style);

MathBox stretchy_delimiter(const MathContext& ctx, std::string_view text, float top_extent, float bottom_extent,
                           float size);
MathBox layout_delimited(const MathContext& ctx, std::string_view open, std::string_view close, MathBox&& body,
                         float size);
MathBox layout_big_operator(const MathContext& ctx, std::string_view op, const kz::json::Value* lower,
                            const kz::json::Value* upper, MathStyle style);
MathBox layout_matrix(const MathContext& ctx, const kz::json::Value& rows, std::string_view open,
                      std::string_view close, std::string_view align, float size, float base);

MathBox layout_scripts(const MathContext& ctx, const kz::json::Value& base, const kz::json::Value* sub,
                       const kz::json::Value* sup, MathStyle style);
MathBox layout_fraction(const MathContext& ctx, const kz::json::Value& numerator, const kz::json::Value& denominator,
                        bool rule, MathStyle style);
MathBox layout_accent(const MathContext& ctx, std::string_view name, const kz::json::Value& body, MathStyle style);

// Paints the items with their baseline starting at `origin`.
void paint_math_box(ImDrawList* painter, const std::vector<MathItem>& items, ImU32 colour, ImVec2 origin);

// ---- Formula rows ----------------------------------------------------------------------

// The group node ["g", nodes] that holds the nodes as one node.
kz::json::Value make_group(std::vector<kz::json::Value> nodes);

// The pieces between which a formula may break into rows: the children of a
// top-level group split at its spaces of at least 0.99 em, which are dropped
// (such a space at the start of a piece stays in it), each piece a group; any
// other tree is its one piece.
std::vector<kz::json::Value> formula_pieces(const kz::json::Value& tree);

// The rows of a formula typeset at `size` (display style) in the available
// width, measured against at least 80: the whole tree when it fits; else its
// pieces filled greedily into rows joined by spaces of 1 em, each row that
// is still too wide laid out again at size x max(width / row width, 0.7).
std::vector<MathBox> formula_rows(const MathContext& ctx, const kz::json::Value& tree, float available,
                                  float size = 21.0f);

// The width, ascent and descent of a tree typeset at `size` in display style,
// or the failure: the formula check's message, or "empty or not finite: {} x
// {}+{}".
struct Typeset {
    float width = 0.0f;
    float ascent = 0.0f;
    float descent = 0.0f;
};
kz::Result<Typeset, std::string> check_typesets(const WindowFonts& fonts, const kz::json::Value& node, float size);

}  // namespace kestro

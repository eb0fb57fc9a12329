// Small drawing pieces shared by the central area, the reading box and the
// answer and inputs cards: text in a family at a size, one-line and wrapping
// labels, framed boxes around content of any height, cards and their
// scrolling bodies, runs of mixed sizes that wrap, the spinner, the close mark
// and the sheared question line.
// Window thread only, inside a toolkit window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/math.h"

namespace kestro {

// The body text size of the window's pages.
inline constexpr float kBodySize = 14.5f;

// The window's font families, looked up once per frame of a context (and
// again when the atlas's fonts change).
const WindowFonts& frame_fonts();

// The width of `text` in a family at a size.
float text_width(std::string_view text, FontFamily family, float size);

// The current window's clip rectangle.
Rect window_clip();
// The intersection of two rectangles (possibly empty).
Rect intersect(Rect a, Rect b);
Rect item_rect();
// Moves the layout cursor so that the next item starts `points` below the
// last one, whatever the item spacing.
void add_space(float points);

// A label of the whole text.
void label(std::string_view text, FontFamily family, float size, ImU32 color);
// A label centred vertically in a row of `row_height` that starts at `top`.
void centred_label(std::string_view text, FontFamily family, float size, ImU32 color, float top, float row_height);
// A label cut to one line of at most `max_width` (the available width when
// negative), ending in "…" when cut; true while hovered.
bool one_line_label(std::string_view text, FontFamily family, float size, ImU32 color, float max_width = -1);
// A label that wraps at the available width.
void wrapped_label(std::string_view text, FontFamily family, float size, ImU32 color);
// The tooltip `text` while the last item is hovered.
void item_tooltip(std::string_view text);

// A box with a fill, a 1-point border and rounded corners around the content
// drawn between construction and finish(), which takes the full available
// width; the margins are inside the box.
class FramedBox {
public:
    struct Margins {
        float left, right, top, bottom;
    };
    FramedBox(ImU32 fill, ImU32 border, float radius, Margins margins);
    ~FramedBox();
    FramedBox(const FramedBox&) = delete;
    FramedBox& operator=(const FramedBox&) = delete;
    // Ends the content and draws the box; returns its rectangle.
    Rect finish();

private:
    ImU32 fill_, border_;
    float radius_;
    Margins margins_;
    ImVec2 start_;
    float width_ = 0;
    float saved_work_right_ = 0, saved_content_right_ = 0;
    bool finished_ = false;
};

// A card: a rounded rectangle filled with `surface` and stroked in `line`.
void paint_card(ImDrawList* draw, Rect rect, const Palette& palette);
// A child area over `rect` of the window, without background or scroll bars;
// pair with ImGui::EndChild().
void begin_area(const char* id, Rect rect, bool scrolls = false);

// The scrolling body of a card: a child area named `area` over the rest of
// the available room, without padding or background, scrolled to the offset
// a script asked for under that name. end_scroll_body remembers the offset
// and ends the area.
void begin_scroll_body(DesktopApp& app, const char* area);
void end_scroll_body(DesktopApp& app, const char* area);

// One run of a text block: text in a family at a size and colour.
struct TextRun {
    std::string text;
    FontFamily family = FontFamily::proportional;
    float size = kBodySize;
    ImU32 color = 0;
};
// One placed piece of a run block, relative to the block's top left corner.
struct PlacedText {
    std::size_t run = 0;
    std::string text;
    float x = 0;
    float y = 0;
};
struct RunLayout {
    std::vector<PlacedText> pieces;
    float width = 0;
    float height = 0;
};
// The runs laid out in lines of at most `wrap_width` (no wrapping when it is
// not positive), breaking at blanks, and inside a word only when the word
// alone is wider than a line; the runs of a line share its baseline.
RunLayout layout_runs(const std::vector<TextRun>& runs, float wrap_width);
// The block as one item of the layout; returns its rectangle.
Rect run_block(const std::vector<TextRun>& runs, float wrap_width);
// The runs on one line cut with "…" at `max_width`, as one item.
Rect run_line(const std::vector<TextRun>& runs, float max_width);

// A busy spinner of the given diameter as one item; asks for the next frame.
void spinner(DesktopApp& app, ImU32 color, float diameter = 16);
// A frameless close control drawn as a cross, with the hover text "Close";
// true when clicked.
bool close_mark(const char* id, ImU32 color);
// The text in the proportional face sheared to a slant, one line cut with "…"
// to `width`, vertically centred in `height`, as one item.
bool slanted_line(std::string_view text, ImU32 color, float size, float width, float height);

// The number of characters of a UTF-8 text, and its first `n` characters.
std::size_t utf8_length(std::string_view text);
std::string utf8_prefix(std::string_view text, std::size_t n);

}  // namespace kestro

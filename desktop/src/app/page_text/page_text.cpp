// Drawing pieces of the capability page: fonts by family and size, labels,
// framed boxes, cards, wrapping runs of mixed sizes, the spinner, the close
// mark and the slanted question line.
#include "kestro/app/page_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "imgui_internal.h"
#include "kestro/app/frame.h"
#include "kestro/app/widgets.h"

namespace kestro {

namespace {

// Text takes two paths here: toolkit widgets draw inside a TextFont scope that rescales and pushes
// a font, while mixed runs are measured and drawn directly at a given size. Both get their font
// from family_font and its per-frame cache. Drawing functions reserve their space in the layout
// first and then paint if the item is visible, so scrolling does not shift what follows. Boxes,
// areas and font scopes change state of the current window or font and must be closed in reverse
// order of opening.
ImVec4 vec(ImU32 color) { return ImGui::ColorConvertU32ToFloat4(color); }

// How far below a text line, in font sizes, the glyphs of the line may reach
// (the underscore and descenders of the window's faces).
constexpr float kBelowLine = 0.3f;

// The byte length of the UTF-8 character that starts with `lead`.
std::size_t utf8_step(unsigned char lead) {
    // The leading bits tell the length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. A stray
    // continuation byte such as 0x80 counts as 1, so a scan moves on through malformed text. The
    // result can reach past the end of a cut-off text, and callers have to limit it.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

// Descent is negative in the toolkit's fonts, so subtracting it adds the part below the baseline.
// The metrics hold for FontSize and are scaled to the run: ascent 15 and descent -4 at 16 give a
// height of 38 at size 32.
float line_height(const TextRun& run) {
    ImFont* font = family_font(run.family, run.size);
    return run.size * (font->Ascent - font->Descent) / font->FontSize;
}

// The distance from the top of the line to the baseline, which lets runs of different sizes stand
// on one baseline.
float ascent(const TextRun& run) {
    ImFont* font = family_font(run.family, run.size);
    return run.size * font->Ascent / font->FontSize;
}

float run_text_width(const TextRun& run, std::string_view text) { return text_width(text, run.family, run.size); }

}  // namespace

namespace {

// The window's font families of the current frame, as window_fonts finds
// them in the current context's atlas.
struct FontCache {
    ImGuiContext* context = nullptr;
    // No frame has this number, so the first lookup fills the cache.
    int frame = -1;
    // The address of the atlas's font array; a change tells that the list was rebuilt or moved,
    // even within one frame.
    ImFont** fonts = nullptr;
    WindowFonts families;
};
// The cache is global because the shutdown callback is a plain function pointer and can capture
// nothing.
FontCache g_font_cache;

// A context that goes takes the cached fonts of its atlas with it: a new
// context may later stand at the same address with the same frame count and
// atlas storage, so the cache is emptied at the going context's shutdown.
void forget_fonts_at_shutdown(ImGuiContext* context) {
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = [](ImGuiContext* going, ImGuiContextHook*) {
        // Another context's shutdown leaves the cache alone.
        if (g_font_cache.context == going) g_font_cache = FontCache{};
    };
    ImGui::AddContextHook(context, &hook);
}

}  // namespace

// Needs a current context. The reference stays the same object, but a later call in another frame
// may replace its contents, so fonts taken from it should not be kept across frames.
const WindowFonts& frame_fonts() {
    FontCache& cache = g_font_cache;
    ImGuiContext* context = ImGui::GetCurrentContext();
    ImFont** fonts = ImGui::GetIO().Fonts->Fonts.Data;
    const int frame = ImGui::GetFrameCount();
    if (cache.context != context || cache.frame != frame || cache.fonts != fonts) {
        // The hook is added on a change of context, not on each refresh, or hooks would pile up
        // frame by frame.
        if (cache.context != context) forget_fonts_at_shutdown(context);
        cache.families = window_fonts(context);
        cache.context = context;
        cache.frame = frame;
        cache.fonts = fonts;
    }
    return cache.families;
}

// The fallback is the atlas's first font rather than the one now pushed, so that the result does
// not depend on the scopes around the call. The current font serves only when the atlas lists
// none.
ImFont* family_font(FontFamily family, float size) {
    if (ImFont* font = frame_fonts().font(family, size)) return font;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    return atlas->Fonts.empty() ? ImGui::GetFont() : atlas->Fonts[0];
}

// The scale lives in the font, which other text shares. The old value is therefore saved, and a
// nested scope on the same font puts back the outer scope's scale.
TextFont::TextFont(FontFamily family, float size) : font_(family_font(family, size)), old_scale_(font_->Scale) {
    const float global = ImGui::GetIO().FontGlobalScale;
    // The toolkit multiplies FontSize, Scale and the global scale. A font of 16 drawn at 20 gets
    // 1.25, or 0.625 under a global scale of 2. A global scale of 0 is taken as 1 to avoid
    // dividing by it. This must precede the push, which works out the current size.
    font_->Scale = size / (font_->FontSize * (global > 0 ? global : 1.0f));
    ImGui::PushFont(font_);
}

TextFont::~TextFont() {
    // The scale goes back first, so that the font the pop returns to is
    // measured at its own size even when it is the same font.
    font_->Scale = old_scale_;
    ImGui::PopFont();
}

// Measured at the size passed in, so neither the pushed font nor a scale set by TextFont affects
// it. Unlike the toolkit's CalcTextSize, the width is not rounded up.
float text_width(std::string_view text, FontFamily family, float size) {
    ImFont* font = family_font(family, size);
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

Rect window_clip() {
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    return Rect{clip.Min.x, clip.Min.y, clip.Max.x, clip.Max.y};
}

// Rectangles that do not meet give a result with left beyond right or top beyond bottom: 0 to 10
// with 20 to 30 gives left 20 and right 10. Callers have to treat that as empty.
Rect intersect(Rect a, Rect b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Refers to the last item submitted, so it has to be read before another one follows.
Rect item_rect() {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    return Rect{min.x, min.y, max.x, max.y};
}

// The item before has already moved the cursor down by the item spacing, which is taken off to
// leave a gap of exactly `points`: 10 with a spacing of 4 moves it by 6. A value below the spacing
// moves it up.
void add_space(float points) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorPos.y += points - ImGui::GetStyle().ItemSpacing.y;
    // The window's content height follows this maximum; without it, space at the end would not
    // count for scrolling.
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, window->DC.CursorPos.y);
}

void label(std::string_view text, FontFamily family, float size, ImU32 color) {
    TextFont font(family, size);
    ImGui::PushStyleColor(ImGuiCol_Text, vec(color));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

// The line height is measured in a font scope that ends before label opens its own. `top` is a
// screen position: a line of 18 in a row of 30 starts 6 below it, and a line taller than the row
// starts at the top.
void centred_label(std::string_view text, FontFamily family, float size, ImU32 color, float top, float row_height) {
    float line = 0;
    {
        TextFont font(family, size);
        line = ImGui::GetTextLineHeight();
    }
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top + std::max(0.0f, (row_height - line) * 0.5f)));
    label(text, family, size, color);
}

// Cuts the text with an ellipsis at the limit and returns whether the mouse is over it, which lets
// the caller add a tooltip. A negative max_width means the whole available width; otherwise the
// smaller of the two applies.
bool one_line_label(std::string_view text, FontFamily family, float size, ImU32 color, float max_width) {
    TextFont font(family, size);
    const float avail = ImGui::GetContentRegionAvail().x;
    float limit = std::max(1.0f, max_width < 0 ? avail : std::min(max_width, std::max(avail, 1.0f)));
    const ImVec2 full = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false);
    // The toolkit rounds text widths up: a text within a point of the limit fits.
    if (full.x < limit + 1) limit = std::max(limit, full.x);
    const ImVec2 size_used(std::min(full.x, limit), ImGui::GetTextLineHeight());
    // On the line's text baseline, like the toolkit's own labels.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 at(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
    const ImRect bb(at, ImVec2(at.x + size_used.x, at.y + size_used.y));
    ImGui::ItemSize(size_used, 0.0f);
    // The space is already reserved by ItemSize, so a label scrolled out of sight is skipped
    // without changing the layout.
    if (!ImGui::ItemAdd(bb, 0)) return false;
    ImGui::PushStyleColor(ImGuiCol_Text, vec(color));
    // The clip reaches below the line: an underscore or a descender may be
    // drawn under the font's line height and must not be cut away.
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), bb.Min, ImVec2(bb.Max.x, bb.Max.y + size * kBelowLine),
                              bb.Max.x, bb.Max.x, text.data(), text.data() + text.size(), &full);
    ImGui::PopStyleColor();
    return ImGui::IsItemHovered();
}

void wrapped_label(std::string_view text, FontFamily family, float size, ImU32 color) {
    // Broken at blanks only (the toolkit's own wrapping also breaks after a
    // point or a comma, which splits numbers such as -0.866025).
    run_block({TextRun{std::string(text), family, size, color}}, std::max(1.0f, ImGui::GetContentRegionAvail().x));
}

void item_tooltip(std::string_view text) {
    // The test concerns the last item, so this must directly follow the widget it explains.
    if (!ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// The box's height is known only after its content, yet its fill must lie beneath. The content
// therefore goes to draw channel 1, and finish paints the box into channel 0. A window's draw list
// cannot be split twice at once, so a second box in the same window has to wait until this one is
// finished.
FramedBox::FramedBox(ImU32 fill, ImU32 border, float radius, Margins margins)
    : fill_(fill), border_(border), radius_(radius), margins_(margins) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    start_ = ImGui::GetCursorScreenPos();
    width_ = std::max(0.0f, ImGui::GetContentRegionAvail().x);
    window->DrawList->ChannelsSplit(2);
    window->DrawList->ChannelsSetCurrent(1);
    // The content's available width ends at the box's right margin.
    saved_work_right_ = window->WorkRect.Max.x;
    saved_content_right_ = window->ContentRegionRect.Max.x;
    const float right = start_.x + width_ - margins_.right;
    // Both rectangles are narrowed, because the toolkit takes the available width from one or the
    // other depending on the layout. finish puts both back.
    window->WorkRect.Max.x = right;
    window->ContentRegionRect.Max.x = right;
    ImGui::SetCursorScreenPos(ImVec2(start_.x + margins_.left, start_.y + margins_.top));
    // The group gathers the content into one item, whose lower edge finish reads.
    ImGui::BeginGroup();
}

// The group is closed first, since its rectangle gives the bottom edge. The width stays as
// measured at the start, even for content that reaches beyond it. The returned rectangle covers
// the box with its margins.
Rect FramedBox::finish() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::EndGroup();
    finished_ = true;
    window->WorkRect.Max.x = saved_work_right_;
    window->ContentRegionRect.Max.x = saved_content_right_;
    const float bottom = ImGui::GetItemRectMax().y + margins_.bottom;
    const Rect box{start_.x, start_.y, start_.x + width_, bottom};
    // Merging puts channel 0 before channel 1, so fill and border end up under the content.
    window->DrawList->ChannelsSetCurrent(0);
    window->DrawList->AddRectFilled(ImVec2(box.left, box.top), ImVec2(box.right, box.bottom), fill_, radius_);
    window->DrawList->AddRect(ImVec2(box.left, box.top), ImVec2(box.right, box.bottom), border_, radius_, 0, 1.0f);
    window->DrawList->ChannelsMerge();
    // The box as one item, so that the layout continues below it.
    ImGui::SetCursorScreenPos(ImVec2(box.left, box.top));
    ImGui::Dummy(ImVec2(box.right - box.left, box.bottom - box.top));
    return box;
}

FramedBox::~FramedBox() {
    // The flag prevents a second merge and a second layout item when the caller has already asked
    // for the rectangle.
    if (!finished_) finish();
}

// Paints only; no layout item is added, so the caller places the content and reserves the space.
void paint_card(ImDrawList* draw, Rect rect, const Palette& palette) {
    draw->AddRectFilled(ImVec2(rect.left, rect.top), ImVec2(rect.right, rect.bottom), palette.surface, 14.0f);
    draw->AddRect(ImVec2(rect.left, rect.top), ImVec2(rect.right, rect.bottom), palette.line, 14.0f, 0, 1.0f);
}

void begin_area(const char* id, Rect rect, bool scrolls) {
    ImGui::SetCursorScreenPos(ImVec2(rect.left, rect.top));
    // A child size of 0 or less has a special meaning in the toolkit (fill or leave out the
    // remaining space), so the size is kept at 1 or more.
    const ImVec2 size(std::max(1.0f, rect.right - rect.left), std::max(1.0f, rect.bottom - rect.top));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground;
    if (!scrolls) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    // Padding is read when the child begins, so it is pushed just around that call and the content
    // keeps the ordinary style. The caller ends the child.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild(id, size, false, flags);
    ImGui::PopStyleVar();
}

// Opens a scrolling child over the remaining space; end_scroll_body has to follow with the same
// area name.
void begin_scroll_body(DesktopApp& app, const char* area) {
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const std::optional<float> offset = apply_scroll_request(app, area);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild(area, ImVec2(std::max(1.0f, avail.x), std::max(1.0f, avail.y)), false,
                      ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    // Scrolling acts on the current window, so this has to wait until the child has begun.
    if (offset) ImGui::SetScrollY(*offset);
}

void end_scroll_body(DesktopApp& app, const char* area) {
    // Read before EndChild, after which the current window would be the parent.
    remember_scroll_offset(app, area, ImGui::GetScrollY());
    ImGui::EndChild();
}

// Words fill lines from left to right, and a second pass sets the heights, because a line's
// baseline is known only when its tallest run has been placed. Positions are relative to the
// block's top left corner. A wrap width of 0 or less keeps everything on one line, and no runs
// give an empty block.
RunLayout layout_runs(const std::vector<TextRun>& runs, float wrap_width) {
    RunLayout out;
    struct Line {
        std::size_t first = 0;  // first piece
        float width = 0;
        float ascent = 0;
        float height = 0;
    };
    std::vector<Line> lines(1);
    const bool wraps = wrap_width > 0;
    // The piece starts where the line ends so far; its y stays 0 until the second pass.
    auto place = [&](std::size_t run, std::string text, float width) {
        Line& line = lines.back();
        out.pieces.push_back(PlacedText{run, std::move(text), line.width, 0});
        line.width += width;
        line.ascent = std::max(line.ascent, ascent(runs[run]));
        line.height = std::max(line.height, line_height(runs[run]));
    };
    auto new_line = [&]() {
        Line next;
        // A line owns the pieces from here up to the next line's first, so pieces must be added in
        // order.
        next.first = out.pieces.size();
        lines.push_back(next);
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::string_view text = runs[r].text;
        std::size_t at = 0;
        while (at < text.size()) {
            // One word with the blanks that follow it.
            std::size_t end = at;
            while (end < text.size() && text[end] != ' ') ++end;
            while (end < text.size() && text[end] == ' ') ++end;
            std::string_view word = text.substr(at, end - at);
            float width = run_text_width(runs[r], word);
            // For a word of blanks alone find_last_not_of returns npos, and adding 1 wraps to 0,
            // which leaves an empty view.
            std::string_view bare = word.substr(0, word.find_last_not_of(' ') + 1);
            const float bare_width = run_text_width(runs[r], bare);
            // Trailing blanks may hang over the edge. At a wrap width of 100, a line of 60 takes a
            // word of 38 although its blank brings the total to 103. The test for a width above 0
            // avoids an empty line before an overlong word.
            if (wraps && lines.back().width > 0 && lines.back().width + bare_width > wrap_width) {
                new_line();
                if (bare.empty()) {  // blanks at the start of a line are dropped
                    at = end;
                    continue;
                }
            }
            if (wraps && bare_width > wrap_width) {
                // A word wider than a line: as many characters per line as fit.
                std::size_t i = 0;
                std::string part;
                float part_width = 0;
                while (i < word.size()) {
                    // Limited to the bytes left, so a character cut off at the end of the text is
                    // not read past.
                    const std::size_t step = std::min(utf8_step(static_cast<unsigned char>(word[i])), word.size() - i);
                    const std::string_view ch = word.substr(i, step);
                    const float w = run_text_width(runs[r], ch);
                    // A line takes at least one character even if that is wider than the line, or
                    // the loop would add lines forever. With characters 10 wide and a limit of 25,
                    // "abcde" becomes "ab", "cd" and "e".
                    if (!part.empty() && lines.back().width + part_width + w > wrap_width) {
                        place(r, part, part_width);
                        new_line();
                        part.clear();
                        part_width = 0;
                    }
                    part.append(ch);
                    part_width += w;
                    i += step;
                }
                if (!part.empty()) place(r, part, part_width);
            } else {
                place(r, std::string(word), width);
            }
            at = end;
        }
    }
    float y = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::size_t last = l + 1 < lines.size() ? lines[l + 1].first : out.pieces.size();
        for (std::size_t i = lines[l].first; i < last; ++i) {
            const TextRun& run = runs[out.pieces[i].run];
            // Smaller text is lowered to the shared baseline: with a line ascent of 20, a piece
            // with ascent 12 starts 8 below the line's top.
            out.pieces[i].y = y + lines[l].ascent - ascent(run);
        }
        out.width = std::max(out.width, lines[l].width);
        y += lines[l].height;
    }
    out.height = y;
    return out;
}

// The rectangle is returned also when the block is out of sight and nothing was drawn.
Rect run_block(const std::vector<TextRun>& runs, float wrap_width) {
    const RunLayout layout = layout_runs(runs, wrap_width);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImRect bb(at, ImVec2(at.x + layout.width, at.y + layout.height));
    ImGui::ItemSize(bb);
    if (ImGui::ItemAdd(bb, 0)) {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        for (const PlacedText& piece : layout.pieces) {
            const TextRun& run = runs[piece.run];
            draw->AddText(family_font(run.family, run.size), run.size, ImVec2(at.x + piece.x, at.y + piece.y),
                          run.color, piece.text.c_str());
        }
    }
    return Rect{bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y};
}

// The first pass measures, so that all runs share one baseline and the item's width is known
// before drawing. If runs of 60 and 50 meet a limit of 100, the first is drawn whole and the
// second is shortened into the remaining 40. The limit is never below 10.
Rect run_line(const std::vector<TextRun>& runs, float max_width) {
    float width = 0, height = 0, top_ascent = 0;
    for (const TextRun& run : runs) {
        width += run_text_width(run, run.text);
        height = std::max(height, line_height(run));
        top_ascent = std::max(top_ascent, ascent(run));
    }
    const float limit = std::max(10.0f, max_width);
    // Widths are sums of rounded advances: a line within half a point of the
    // limit fits whole.
    const bool whole = width <= limit + 0.5f;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImRect bb(at, ImVec2(at.x + (whole ? width : limit), at.y + height));
    ImGui::ItemSize(bb);
    if (ImGui::ItemAdd(bb, 0)) {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        float x = at.x;
        for (const TextRun& run : runs) {
            // Runs that start at or beyond the right edge have no room and are left out.
            if (x >= bb.Max.x) break;
            const float y = at.y + top_ascent - ascent(run);
            const float w = run_text_width(run, run.text);
            if (whole || x + w <= bb.Max.x) {
                draw->AddText(family_font(run.family, run.size), run.size, ImVec2(x, y), run.color, run.text.c_str());
            } else {
                TextFont font(run.family, run.size);
                ImGui::PushStyleColor(ImGuiCol_Text, vec(run.color));
                // The full size is already known and is passed along, so the toolkit need not
                // measure the run again.
                const ImVec2 size(w, line_height(run));
                ImGui::RenderTextEllipsis(draw, ImVec2(x, y), ImVec2(bb.Max.x, y + size.y + run.size * kBelowLine),
                                          bb.Max.x, bb.Max.x, run.text.c_str(), run.text.c_str() + run.text.size(),
                                          &size);
                ImGui::PopStyleColor();
            }
            x += w;
        }
    }
    return Rect{bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y};
}

void spinner(DesktopApp& app, ImU32 color, float diameter) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImRect bb(at, ImVec2(at.x + diameter, at.y + diameter));
    ImGui::ItemSize(bb);
    if (!ImGui::ItemAdd(bb, 0)) return;
    // The stroke is 2 wide, so the smaller radius keeps its outer edge inside the item.
    const float radius = diameter * 0.5f - 1.5f;
    const ImVec2 centre(at.x + diameter * 0.5f, at.y + diameter * 0.5f);
    // Six radians per second make about one turn a second. The remainder is taken in double
    // precision, so the motion stays smooth when the time has grown large.
    const float start = static_cast<float>(std::fmod(ImGui::GetTime() * 6.0, 2.0 * IM_PI));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PathArcTo(centre, radius, start, start + IM_PI * 1.5f, 24);
    draw->PathStroke(color, 0, 2.0f);
    // The spinner turns while it is shown; a frame every 50 ms keeps it going.
    if (app.shell != nullptr && !app.animations_frozen) app.shell->request_repaint_after(std::chrono::milliseconds(50));
}

// An invisible button takes the click and the cross is painted over it. The inset leaves a cross
// of 8 points within the 22-point target. The tooltip works because painting adds no item after
// the button.
bool close_mark(const char* id, ImU32 color) {
    const float side = 22;
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(side, side));
    const ImVec2 min = ImGui::GetItemRectMin();
    const float inset = 7;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 shown = ImGui::IsItemHovered() ? scaled(color, 1.0f) : scaled(color, 0.85f);
    draw->AddLine(ImVec2(min.x + inset, min.y + inset), ImVec2(min.x + side - inset, min.y + side - inset), shown,
                  1.5f);
    draw->AddLine(ImVec2(min.x + side - inset, min.y + inset), ImVec2(min.x + inset, min.y + side - inset), shown,
                  1.5f);
    item_tooltip("Close");
    return clicked;
}

// The text is drawn upright and its vertices are then sheared, so no italic font is needed. With a
// line height of 20, the top of the line moves 4 points right while its lower edge stays, and the
// ellipsis comes those 4 points earlier.
bool slanted_line(std::string_view text, ImU32 color, float size, float width, float height) {
    TextFont font(FontFamily::proportional, size);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImRect bb(at, ImVec2(at.x + std::max(1.0f, width), at.y + height));
    ImGui::ItemSize(bb);
    if (!ImGui::ItemAdd(bb, 0)) return false;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float line = ImGui::GetTextLineHeight();
    const float top = at.y + std::max(0.0f, (height - line) * 0.5f);
    const ImVec2 full = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false);
    // The slant moves the tops of the glyphs right; the cut leaves room for it.
    constexpr float kSlant = 0.2f;
    const float room = line * kSlant;
    // Vertices from this index on belong to this text; what was drawn before must not be slanted.
    const int first = draw->VtxBuffer.Size;
    ImGui::PushStyleColor(ImGuiCol_Text, vec(color));
    ImGui::RenderTextEllipsis(draw, ImVec2(at.x, top), ImVec2(bb.Max.x - room, top + line), bb.Max.x - room,
                              bb.Max.x - room, text.data(), text.data() + text.size(), &full);
    ImGui::PopStyleColor();
    const float baseline = top + line;
    for (int i = first; i < draw->VtxBuffer.Size; ++i)
        draw->VtxBuffer[i].pos.x += (baseline - draw->VtxBuffer[i].pos.y) * kSlant;
    return ImGui::IsItemHovered();
}

// Counts characters by their lead bytes, so "naïve" gives 5 although it has 6 bytes. A character
// cut off at the end still counts as one.
std::size_t utf8_length(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += utf8_step(static_cast<unsigned char>(text[i]))) ++n;
    return n;
}

// Cuts between characters: 3 characters of "naïve" are 4 bytes. The last step may pass the end of
// a cut-off text, hence the limit on the length; a text shorter than n comes back whole.
std::string utf8_prefix(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < n; ++count)
        i += utf8_step(static_cast<unsigned char>(text[i]));
    return std::string(text.substr(0, std::min(i, text.size())));
}

}  // namespace kestro

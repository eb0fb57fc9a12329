// Frame composition: the window picture through the view with the ring, the
// click pulse, the pointer, the fading card and the caption drawn by cairo,
// and the operations that push frames.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "kestro/record.h"

namespace kestro {

namespace {

// Cairo's ARGB32 is premultiplied B, G, R, A in memory; the frames are
// opaque, so only red and blue change places.
void swap_red_blue_rows(std::vector<std::uint8_t>& px, std::size_t begin, std::size_t end) {
    // Whole pixels as 32-bit words, so that the loop is vectorised.
    std::uint8_t* p = px.data() + begin;
    // The word 0x11223344 becomes 0x11443322: the first and third bytes change places, the other
    // two stay. A second pass restores the original. `begin` must lie on a pixel boundary, and an
    // incomplete last pixel is left alone.
    for (std::size_t i = begin; i + 3 < end; i += 4, p += 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(p, &v, 4);
    }
}
void swap_red_blue(std::vector<std::uint8_t>& px) { swap_red_blue_rows(px, 0, px.size()); }

// Opacities are cut down to whole steps of 1/255: 70 x 0.33 = 23.1 becomes 23 / 255.
float alpha_of(float v) { return std::trunc(std::clamp(v, 0.0f, 255.0f)) / 255.0f; }

struct Accent {
    double r, g, b;
};
// The same colours as the accent bar in title_card_svg, as fractions of 255 for cairo.
Accent accent(bool dark) {
    return dark ? Accent{240 / 255.0, 52 / 255.0, 122 / 255.0} : Accent{200 / 255.0, 21 / 255.0, 90 / 255.0};
}

void pointer_path(cairo_t* cr, Point tip, float u, Point offset) {
    // The outline in units of `u`, with the tip at the origin. overlay_rows counts on 29 as its
    // lowest point, so a taller shape needs a change there too, or its end is cut off.
    static const float pts[7][2] = {{0, 0}, {0, 25}, {6, 19.5f}, {10.5f, 29}, {14.5f, 27.2f}, {10.2f, 18}, {18, 18}};
    for (int i = 0; i < 7; ++i) {
        double x = pts[i][0] * u + tip.x + offset.x, y = pts[i][1] * u + tip.y + offset.y;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// A premultiplied RGBA picture as a cairo surface (premultiplied B, G, R, A
// in memory), made once and painted into every band of a frame.
class CairoPicture {
public:
    explicit CairoPicture(const Picture& pic) {
        if (pic.width == 0 || pic.height == 0 || pic.rgba.size() < std::size_t{pic.width} * pic.height * 4) return;
        // Copied because the channels are swapped in place and the source picture must stay RGBA.
        // The surface draws from this memory, so `px_` must not be resized while the surface
        // exists.
        px_.assign(pic.rgba.begin(), pic.rgba.begin() + std::size_t{pic.width} * pic.height * 4);
        swap_red_blue(px_);
        surface_ = cairo_image_surface_create_for_data(px_.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(pic.width),
                                                       static_cast<int>(pic.height), static_cast<int>(pic.width * 4));
    }
    // A copy would share the surface pointer and destroy it twice. With copying deleted no move is
    // generated either, which is why draw_overlays builds the pictures in place with emplace.
    CairoPicture(const CairoPicture&) = delete;
    CairoPicture& operator=(const CairoPicture&) = delete;
    ~CairoPicture() {
        if (surface_) cairo_surface_destroy(surface_);
    }

    // Paints the picture with its top left corner at (x, y); nothing for an
    // empty picture.
    void paint(cairo_t* cr, double x, double y, double opacity, bool nearest) const {
        if (!surface_) return;
        cairo_set_source_surface(cr, surface_, x, y);
        // The filter belongs to the source pattern, so it has to be set after the source; the next
        // cairo_set_source_surface starts a new pattern.
        if (nearest) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint_with_alpha(cr, std::clamp(opacity, 0.0, 1.0));
    }

private:
    std::vector<std::uint8_t> px_;
    cairo_surface_t* surface_ = nullptr;
};

// The bands of rows [first, last) that the overlays of the plan can touch,
// with a margin for anti-aliasing, in order and apart: only these rows are
// converted for cairo.
std::vector<std::pair<std::uint32_t, std::uint32_t>> overlay_rows(const Recording& r, const FramePlan& plan) {
    const Overlays& o = r.overlays;
    const float W = static_cast<float>(r.width), H = static_cast<float>(r.height), s = H / 1080.0f;
    // Positions are fractions of the window picture; this takes them through the view to frame
    // pixels. With a view starting at 0.25 and 0.5 wide, 0.5 lands in the middle of the frame.
    auto map = [&](Point p) { return Point{(p.x - o.view.x) / o.view.w * W, (p.y - o.view.y) / o.view.h * H}; };
    std::vector<std::pair<float, float>> spans;
    auto cover = [&](float a, float b) { spans.emplace_back(a - 2, b + 2); };
    if (plan.card) cover(0, H);
    if (plan.ring && o.ring) {
        // The reaches here follow the shapes in draw_band: the ring's padding of 6 plus half of
        // its 9 wide stroke. If a shape grows there without its reach, rows are missed and the
        // shape is cut off.
        const float reach = 6 * s + 4.5f * s;
        cover(map({0, o.ring->rect.y}).y - reach, map({0, o.ring->rect.y + o.ring->rect.h}).y + reach);
    }
    if (plan.pulse && o.pulse) {
        // The radius at this moment plus half of the 3.5 wide line; at full size and 1080 high
        // that is 36 + 1.75.
        const float c = map(o.pulse->at).y, reach = (10 + 26 * *plan.pulse) * s + 1.75f * s;
        cover(c - reach, c + reach);
    }
    if (r.pointer && o.pointer) {
        const float tip = map(*o.pointer).y;
        // The pointer reaches from its tip down 29 units, then the shadow's offset of 3, with half
        // of the 1.6 outline at both ends.
        cover(tip - 0.8f * s, tip + 29 * 1.25f * s + 3 * s + 0.8f * s);
    }
    if (plan.caption && o.caption)
        cover(static_cast<float>(plan.caption_y),
              static_cast<float>(plan.caption_y) + static_cast<float>(r.caption.height));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bands;
    for (auto [lo, hi] : spans) {
        // NaN positions (a degenerate view) draw over the whole frame.
        if (!(lo == lo) || !(hi == hi)) lo = 0, hi = H;
        // Rounded outwards and cut to the frame. A span wholly outside it comes out empty and is
        // dropped.
        const float first = std::clamp(std::floor(lo), 0.0f, H), last = std::clamp(std::ceil(hi), 0.0f, H);
        if (first < last) bands.emplace_back(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last));
    }
    std::sort(bands.begin(), bands.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> merged;
    for (const auto& band : bands) {
        // Sorted by first row, a band can meet just the latest merged one. [10, 50), [40, 90) and
        // [90, 100) become [10, 100). Shared rows would be drawn twice, and translucent shapes
        // would come out too strong there.
        if (!merged.empty() && band.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, band.second);
        else
            merged.push_back(band);
    }
    return merged;
}

// The card and the caption of a frame as cairo surfaces, when it shows them.
struct FramePictures {
    std::optional<CairoPicture> card, caption;
};

// Draws the overlays into rows [y0, y1) of the frame; cairo clips the rest.
void draw_band(const Recording& r, const FramePlan& plan, const FramePictures& pictures, Picture& frame,
               std::uint32_t y0, std::uint32_t y1) {
    const Overlays& o = r.overlays;
    const float W = static_cast<float>(r.width), H = static_cast<float>(r.height), s = H / 1080.0f;
    auto map = [&](Point p) { return Point{(p.x - o.view.x) / o.view.w * W, (p.y - o.view.y) / o.view.h * H}; };
    const std::size_t stride = std::size_t{frame.width} * 4, begin = y0 * stride, end = y1 * stride;
    swap_red_blue_rows(frame.rgba, begin, end);
    // The surface lies directly on the frame's memory and begins at row `y0`. The translation
    // below moves the origin back, so that the shapes keep their whole-frame coordinates in each
    // band.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(frame.rgba.data() + begin, CAIRO_FORMAT_ARGB32,
                                                                   static_cast<int>(frame.width),
                                                                   static_cast<int>(y1 - y0), static_cast<int>(stride));
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 0, -static_cast<double>(y0));
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_miter_limit(cr, 4);
    const Accent a = accent(o.dark);
    if (plan.ring && o.ring) {
        Point lt = map({o.ring->rect.x, o.ring->rect.y});
        Point rb = map({o.ring->rect.x + o.ring->rect.w, o.ring->rect.y + o.ring->rect.h});
        const float pad = 6 * s;
        // Inside this block `y0` and `y1` are the ring's top and bottom and hide the band's rows
        // of the same names.
        const float x0 = lt.x - pad, y0 = lt.y - pad, x1 = rb.x + pad, y1 = rb.y + pad;
        // Held to half the padded width and height, so that opposite corners do not overlap. At
        // 1080 a target 4 pixels high gives (4 + 12) / 2 = 8 instead of 10.
        const float rad = std::max(0.0f, std::min({10 * s, (rb.x - lt.x + 2 * pad) / 2, (rb.y - lt.y + 2 * pad) / 2}));
        // The usual factor for drawing a quarter circle with one Bézier curve.
        const float k = 0.552285f * rad;
        cairo_new_path(cr);
        cairo_move_to(cr, x0 + rad, y0);
        cairo_line_to(cr, x1 - rad, y0);
        cairo_curve_to(cr, x1 - rad + k, y0, x1, y0 + rad - k, x1, y0 + rad);
        cairo_line_to(cr, x1, y1 - rad);
        cairo_curve_to(cr, x1, y1 - rad + k, x1 - rad + k, y1, x1 - rad, y1);
        cairo_line_to(cr, x0 + rad, y1);
        cairo_curve_to(cr, x0 + rad - k, y1, x0, y1 - rad + k, x0, y1 - rad);
        cairo_line_to(cr, x0, y0 + rad);
        cairo_curve_to(cr, x0, y0 + rad - k, x0 + rad - k, y0, x0 + rad, y0);
        cairo_close_path(cr);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_source_rgba(cr, a.r, a.g, a.b, alpha_of(70 * *plan.ring));
        cairo_set_line_width(cr, 9 * s);
        // The wide faint stroke goes first and keeps the path; the narrow strong one is then drawn
        // on top of it along the same path.
        cairo_stroke_preserve(cr);
        cairo_set_source_rgba(cr, a.r, a.g, a.b, alpha_of(255 * *plan.ring));
        cairo_set_line_width(cr, 3 * s);
        cairo_stroke(cr);
    }
    if (plan.pulse && o.pulse) {
        Point c = map(o.pulse->at);
        float t = *plan.pulse;
        cairo_new_path(cr);
        // As `t` goes from 0 to 1 the circle grows from 10 to 36 at 1080 and its opacity falls
        // from 220 to 0.
        cairo_arc(cr, c.x, c.y, (10 + 26 * t) * s, 0, 2 * M_PI);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_source_rgba(cr, a.r, a.g, a.b, alpha_of(220 * (1 - t)));
        cairo_set_line_width(cr, 3.5 * s);
        cairo_stroke(cr);
    }
    if (r.pointer && o.pointer) {
        Point tip = map(*o.pointer);
        const float u = 1.25f * s;
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_new_path(cr);
        // The same outline, shifted right and down, gives the shadow. cairo_fill clears the path,
        // so the second call starts anew; the fill after it keeps the path for the outline.
        pointer_path(cr, tip, u, {2 * s, 3 * s});
        cairo_set_source_rgba(cr, 0, 0, 0, 70 / 255.0);
        cairo_fill(cr);
        pointer_path(cr, tip, u, {0, 0});
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 1.6 * s);
        cairo_set_source_rgb(cr, 20 / 255.0, 20 / 255.0, 28 / 255.0);
        cairo_stroke(cr);
    }
    // The order sets what covers what: the card hides ring, pulse and pointer, and the caption
    // stays on top of them all.
    if (pictures.card) pictures.card->paint(cr, 0, 0, *plan.card, true);
    // `o.caption` can be read here because draw_overlays creates this picture just when a caption
    // place is set.
    if (pictures.caption) pictures.caption->paint(cr, o.caption->x, plan.caption_y, *plan.caption, false);
    cairo_destroy(cr);
    // Cairo must be done with the memory before the channels are swapped back underneath it.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    swap_red_blue_rows(frame.rgba, begin, end);
    set_opaque(std::span(frame.rgba).subspan(begin, end - begin));
}

void draw_overlays(const Recording& r, const FramePlan& plan, Picture& frame) {
    FramePictures pictures;
    if (plan.card) pictures.card.emplace(r.card);
    if (plan.caption && r.overlays.caption) pictures.caption.emplace(r.caption);
    for (const auto& [y0, y1] : overlay_rows(r, plan)) draw_band(r, plan, pictures, frame, y0, y1);
}

}  // namespace

// Works on the whole frame, unlike draw_band, because it serves title cards, which fill it. A
// frame whose buffer is too small for its size is left untouched.
void draw_over(Picture& frame, const Picture& picture, std::int32_t x, std::int32_t y, float opacity, bool nearest) {
    if (frame.width == 0 || frame.height == 0 || frame.rgba.size() < std::size_t{frame.width} * frame.height * 4)
        return;
    swap_red_blue(frame.rgba);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(frame.rgba.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(frame.width),
                                            static_cast<int>(frame.height), static_cast<int>(frame.width * 4));
    cairo_t* cr = cairo_create(surface);
    CairoPicture(picture).paint(cr, x, y, opacity, nearest);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    swap_red_blue(frame.rgba);
    set_opaque(frame.rgba);
}

// The frame number picks the plan. If the plan's key matches the last frame, that frame is written
// again and nothing is scaled or drawn. The loops that wait for a frame number rely on each
// successful push to advance the counter.
Status push_frame(Recording& r) {
    FramePlan plan = plan_frame(r.overlays, r.counter.frames);
    if (repeats_last_frame(r, plan.key)) return write_last_frame_again(r, plan.key);
    Picture frame{r.width, r.height, std::move(r.spare)};
    scale_frame_into(r.window, r.overlays.view, r.width, r.height, frame.rgba);
    // Frames without overlays skip cairo and its two channel swaps.
    if (plan.ring || plan.pulse || (r.pointer && r.overlays.pointer) || plan.card || plan.caption)
        draw_overlays(r, plan, frame);
    return write_frame(r, std::move(frame.rgba), plan.key);
}

Status hold_frames(Recording& r, float seconds) {
    for (std::uint64_t i = frames_for(seconds, r.fps); i > 0; --i)
        if (auto p = push_frame(r); !p.ok()) return p;
    return done();
}

Status highlight_frames(Recording& r, const FracRect& rect, float seconds) {
    const std::uint64_t n = frames_for(seconds, r.fps), start = r.counter.frames;
    // The ring is due to end at the frame after this loop. It stays in the overlays, with its end
    // in the past.
    r.overlays.ring = Ring{rect, start, start + n};
    for (std::uint64_t i = 0; i < n; ++i)
        if (auto p = push_frame(r); !p.ok()) return p;
    return done();
}

Status zoom_frames(Recording& r, const std::optional<FracRect>& target, float seconds) {
    // The starting view is copied, as each step below overwrites the view while still reckoning
    // from the start.
    const FracRect to = zoom_target(target), from = r.overlays.view;
    const std::uint64_t n = std::max<std::uint64_t>(1, frames_for(seconds, r.fps));
    for (std::uint64_t i = 1; i <= n; ++i) {
        r.overlays.view = zoom_step(from, to, i, n);
        if (auto p = push_frame(r); !p.ok()) return p;
    }
    // Sets the exact target, whatever rounding the last step left.
    r.overlays.view = to;
    return done();
}

Status add_click_overlay(Recording& r, const FracRect& px, bool text_box) {
    if (!r.pointer) return done();
    // An empty window counts as 1 x 1, so that the pixel rectangle can be divided into fractions.
    const float ww = r.window.width == 0 ? 1.0f : static_cast<float>(r.window.width);
    const float wh = r.window.height == 0 ? 1.0f : static_cast<float>(r.window.height);
    const FracRect f{px.x / ww, px.y / wh, px.w / ww, px.h / wh};
    // Text boxes are clicked towards their lower right, other targets in the middle. A box at 0.2
    // with a width of 0.5 is clicked at 0.2 + 0.43 = 0.63.
    const Point click =
        text_box ? Point{f.x + 0.86f * f.w, f.y + 0.6f * f.h} : Point{f.x + 0.5f * f.w, f.y + 0.5f * f.h};
    const Point from = r.overlays.pointer.value_or(Point{0.5f, 0.62f});
    const std::uint64_t g = std::max<std::uint64_t>(1, frames_for(0.7f, r.fps)), n = r.counter.frames;
    // The ring starts when the pointer is halfway and ends 1.4 seconds after its arrival. That is
    // longer than this function runs, so later pushes still have it.
    r.overlays.ring = Ring{f, n + g / 2, n + g + frames_for(1.4f, r.fps)};
    r.overlays.click_target = f;
    for (std::uint64_t i = 1; i <= g; ++i) {
        // Eases in and out: a quarter of the time covers 0.156 of the way, half the time covers
        // half, and at the end it is exactly 1, so the pointer lands on the click point.
        float t = std::min(static_cast<float>(i) / static_cast<float>(g), 1.0f), e = t * t * (3 - 2 * t);
        r.overlays.pointer = Point{from.x + (click.x - from.x) * e, from.y + (click.y - from.y) * e};
        if (auto p = push_frame(r); !p.ok()) return p;
    }
    // Set after the last step of the movement, so the pulse starts with the first frame after the
    // pointer has arrived.
    r.overlays.pulse = Pulse{click, r.counter.frames};
    for (std::uint64_t i = frames_for(0.35f, r.fps); i > 0; --i)
        if (auto p = push_frame(r); !p.ok()) return p;
    return done();
}

namespace {

// A chapter is one line of the chapter list: line breaks and other control
// characters in its title become blanks, so no title can add a line of its
// own; blanks at its ends are dropped.
std::string chapter_title(std::string_view title) {
    std::string out;
    for (std::size_t i = 0; i < title.size();) {
        const auto c = static_cast<unsigned char>(title[i]);
        const auto next = [&](std::size_t k) {
            // Gives 0 past the end, so a sequence cut short by the end of the title is copied as
            // it is and nothing is read beyond it.
            return i + k < title.size() ? static_cast<unsigned char>(title[i + k]) : 0;
        };
        std::size_t breaks = c < 0x20 || c == 0x7f ? 1 : 0;
        if (c == 0xc2 && next(1) == 0x85) breaks = 2;                                          // U+0085
        if (c == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) breaks = 3;  // U+2028, U+2029
        if (breaks > 0) {
            // Each break becomes one blank and all its bytes are skipped, so no stray bytes of a
            // sequence remain. A carriage return with a line feed gives two blanks.
            out += ' ';
            i += breaks;
        } else {
            out += title[i++];
        }
    }
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace

void add_chapter_mark(Recording& r, std::string_view title) {
    std::string line = chapter_title(title);
    // A title that is empty after cleaning adds no mark.
    if (!line.empty()) r.chapters.push_back(ChapterMark{r.counter.frames, std::move(line)});
}

Status mark_chapter(Recording& r, std::string_view title) {
    // The chapter starts once the narration so far has ended. A card drawn straight after finds
    // this mark at its own frame and does not wait again.
    while (r.counter.frames < r.narration_end)
        if (auto p = push_frame(r); !p.ok()) return p;
    add_chapter_mark(r, title);
    return done();
}

}  // namespace kestro

// Title cards and captions: their texts measured and wrapped with the card
// font set, their SVG layouts, drawn by librsvg, and their frames.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "kestro/record.h"
#include "kz/raster.h"
#include "kz/text.h"

namespace kestro {

namespace {

constexpr std::string_view kFamily = "Liberation Sans, DejaVu Sans";

// Shortest form: whole numbers without a point.
std::string shortest(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Exactly one digit after the point.
std::string one_decimal(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

// Half away from zero, in 32-bit floats.
float round_f(float v) { return std::round(v); }

// The words of a text: runs of characters that are not Unicode white space.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0, start = -1;
    while (i < n) {
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(s, i, n, c);
        const bool space = c >= 0 && u_isUWhiteSpace(c);
        if (space && start >= 0) {
            words.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
            start = -1;
        } else if (!space && start < 0) {
            start = at;
        }
    }
    if (start >= 0) words.push_back(text.substr(static_cast<std::size_t>(start)));
    return words;
}

std::uint32_t whole_pixels(float v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

std::int32_t whole_i32(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::string text_element(float x, float y, float size, std::string_view weight, std::string_view fill,
                         std::string_view line) {
    std::string out = "<text x=\"" + one_decimal(x) + "\" y=\"" + one_decimal(y) + "\" font-family=\"" +
                      std::string(kFamily) + "\" font-size=\"" + shortest(size) + "\"";
    if (!weight.empty()) out += " font-weight=\"" + std::string(weight) + "\"";
    out += " fill=\"" + std::string(fill) + "\">" + escape_card_text(line) + "</text>";
    return out;
}

void drop_caption(Recording& r) {
    r.overlays.caption.reset();
    r.caption = Picture{};
}

}  // namespace

std::string escape_card_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

float measure_text(std::string_view text, bool bold, float size) {
    if (kz::trim_unicode_space(text).empty()) return 0;
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"" + shortest(3 * size) +
                            "\"><text x=\"0\" y=\"" + shortest(2 * size) + "\" font-family=\"" + std::string(kFamily) +
                            "\" font-size=\"" + shortest(size) + "\" font-weight=\"" + (bold ? "700" : "400") + "\">" +
                            escape_card_text(text) + "</text></svg>";
    if (auto extent = kz::svg_logical_extent(svg, kz::load_font_database()))
        return std::max(0.0f, static_cast<float>((*extent)[0] + (*extent)[2]));
    return size * static_cast<float>(kz::char_count(text)) * 0.55f;
}

std::vector<std::string> wrap_text(std::string_view text, bool bold, float size, float max_width) {
    std::vector<std::string> lines;
    std::string line;
    for (std::string_view word : words_of(text)) {
        if (line.empty()) {
            line = std::string(word);
            continue;
        }
        std::string longer = line + " " + std::string(word);
        if (measure_text(longer, bold, size) > max_width) {
            lines.push_back(std::move(line));
            line = std::string(word);
        } else {
            line = std::move(longer);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::optional<Picture> render_card_svg(std::string_view svg, std::uint32_t width, std::uint32_t height) {
    const kz::FontDatabase& fonts = kz::load_font_database();
    if (width > 536870911u) return std::nullopt;
    auto drawn = kz::render_svg_canvas(svg, std::max(width, 1u), std::max(height, 1u), fonts);
    if (!drawn) return std::nullopt;
    return Picture{drawn->width, drawn->height, std::move(drawn->rgba)};
}

std::string title_card_svg(std::uint32_t width, std::uint32_t height, bool dark, std::string_view title,
                           std::string_view subtitle) {
    const float W = static_cast<float>(width), H = static_cast<float>(height), k = H / 1080.0f;
    const float T = round_f(70 * k), S = round_f(36 * k), G = 40 * k;
    const auto title_lines = wrap_text(title, true, T, 0.8f * W);
    const auto sub_lines = wrap_text(subtitle, false, S, 0.8f * W);
    const float nT = static_cast<float>(title_lines.size()), nS = static_cast<float>(sub_lines.size());
    float block = nT * (1.18f * T);
    if (!sub_lines.empty()) block += nS * (1.35f * S) + G;
    const float top = (H - block) / 2;
    const char* background = dark ? "#0b0b10" : "#f6f4ef";
    const char* title_fill = dark ? "#eeedf3" : "#19171f";
    const char* sub_fill = dark ? "#a4a1ad" : "#57545f";
    const char* accent = dark ? "#f0347a" : "#c8155a";
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\"><rect width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" fill=\"" + background + "\"/>";
    for (std::size_t i = 0; i < title_lines.size(); ++i) {
        const float w = measure_text(title_lines[i], true, T);
        svg += text_element((W - w) / 2, top + 0.95f * T + static_cast<float>(i) * (1.18f * T), T, "700", title_fill,
                            title_lines[i]);
    }
    if (!sub_lines.empty()) {
        const float y0 = top + nT * (1.18f * T);
        svg += "<rect x=\"" + one_decimal((W - 120 * k) / 2) + "\" y=\"" + one_decimal(y0 + 0.35f * G) + "\" width=\"" +
               one_decimal(120 * k) + "\" height=\"" + one_decimal(6 * k) + "\" rx=\"" + one_decimal(3 * k) +
               "\" fill=\"" + accent + "\"/>";
        for (std::size_t j = 0; j < sub_lines.size(); ++j) {
            const float w = measure_text(sub_lines[j], false, S);
            svg += text_element((W - w) / 2, y0 + G + 0.95f * S + static_cast<float>(j) * (1.35f * S), S, "", sub_fill,
                                sub_lines[j]);
        }
    }
    return svg + "</svg>";
}

CaptionBox caption_box(std::uint32_t width, std::uint32_t height, std::string_view text) {
    const float W = static_cast<float>(width), H = static_cast<float>(height), k = H / 1080.0f;
    const float C = std::max(round_f(34 * k), 12.0f), px = round_f(30 * k), py = round_f(18 * k), L = round_f(1.3f * C);
    const auto lines = wrap_text(text, false, C, 0.78f * W - 2 * px);
    std::vector<float> widths;
    float widest = 0;
    for (const auto& line : lines) {
        widths.push_back(measure_text(line, false, C));
        widest = std::max(widest, widths.back());
    }
    CaptionBox box;
    box.width = std::min(std::ceil(2 * px + widest), W - 8);
    box.height = std::ceil(2 * py + static_cast<float>(lines.size()) * L);
    box.svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + shortest(box.width) + "\" height=\"" +
              shortest(box.height) + "\"><rect x=\"0\" y=\"0\" width=\"" + shortest(box.width) + "\" height=\"" +
              shortest(box.height) + "\" rx=\"" + shortest(round_f(14 * k)) +
              "\" fill=\"#0b0b10\" fill-opacity=\"0.86\" stroke=\"#f0347a\" stroke-opacity=\"0.55\" stroke-width=\"" +
              shortest(std::max(2 * k, 1.0f)) + "\"/>";
    for (std::size_t j = 0; j < lines.size(); ++j)
        box.svg += text_element(std::max((box.width - widths[j]) / 2, px / 2),
                                py + static_cast<float>(j) * L + 0.98f * C, C, "", "#ffffff", lines[j]);
    box.svg += "</svg>";
    return box;
}

Status draw_caption(Recording& r, std::string_view text, float seconds) {
    if (r.overlays.caption) {
        while (r.counter.frames < r.overlays.caption->end)
            if (auto p = push_frame(r); !p.ok()) return p;
        drop_caption(r);
    }
    const std::string_view trimmed = kz::trim_unicode_space(text);
    if (trimmed.empty()) return done();
    const CaptionBox box = caption_box(r.width, r.height, text);
    auto picture = render_card_svg(box.svg, whole_pixels(box.width), whole_pixels(box.height));
    if (!picture) return std::string("the caption could not be drawn");
    const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
    CaptionPlace place;
    place.width = picture->width;
    place.height = picture->height;
    place.x = whole_i32(round_f((W - box.width) / 2));
    place.bottom_y = std::max(round_f(H - box.height - 0.05f * H), 0.0f);
    place.top_y = round_f(0.06f * H);
    place.place = caption_meets_target(r.overlays, place) ? 1.0f : 0.0f;
    place.start = r.counter.frames;
    place.end = place.start + std::max<std::uint64_t>(1, frames_for(seconds, r.fps));
    r.caption_cues.push_back(FrameCue{place.start, place.end, std::string(trimmed)});
    r.overlays.caption = place;
    r.caption = std::move(*picture);
    return done();
}

Status draw_title_card(Recording& r, std::string_view title, std::string_view subtitle, float seconds,
                       const std::optional<std::string>& chapter, bool with_speech) {
    if (auto c = draw_caption(r, "", 0); !c.ok()) return c;
    const bool marked_here = !r.chapters.empty() && r.chapters.back().frame == r.counter.frames;
    if (!with_speech && !marked_here)
        while (r.counter.frames < r.narration_end)
            if (auto p = push_frame(r); !p.ok()) return p;
    if (chapter) add_chapter_mark(r, *chapter);
    r.card = Picture{};
    r.overlays.card_start.reset();

    auto card = render_card_svg(title_card_svg(r.width, r.height, r.overlays.dark, title, subtitle), r.width, r.height);
    if (!card) return std::string("the title card could not be drawn");
    const std::uint64_t n = std::max<std::uint64_t>(1, frames_for(seconds, r.fps));
    const std::uint64_t fade = std::max<std::uint64_t>(std::min(n / 3, frames_for(0.5f, r.fps)), 1);
    const bool first = r.counter.frames == 0;
    r.overlays.ring.reset();
    r.overlays.pulse.reset();
    const std::string hash = std::to_string(frame_hash(card->rgba));
    for (std::uint64_t i = 0; i < n; ++i) {
        const float a = i < fade ? static_cast<float>(i + 1) / static_cast<float>(fade) : 1.0f;
        const std::string key = "title:" + hash + ":" + std::to_string(static_cast<std::uint32_t>(a * 1000)) + ":" +
                                (first ? "true" : "false");
        // Equal keys are equal pictures: the card and its opacity are named,
        // and the base under it does not change while the card runs.
        if (repeats_last_frame(r, key)) {
            if (auto w = write_last_frame_again(r, key); !w.ok()) return w;
            continue;
        }
        Picture frame{r.width, r.height, std::move(r.spare)};
        if (first) {
            if (r.width == 0 || r.height == 0 || r.width > 536870911u) return std::string("frame size");
            frame.rgba.assign(std::size_t{r.width} * r.height * 4, 0);
            set_opaque(frame.rgba);
        } else {
            scale_frame_into(r.window, r.overlays.view, r.width, r.height, frame.rgba);
        }
        draw_over(frame, *card, 0, 0, a, true);
        if (auto w = write_frame(r, std::move(frame.rgba), key); !w.ok()) return w;
    }
    r.card = std::move(*card);
    r.overlays.card_start = r.counter.frames;
    return done();
}

}  // namespace kestro

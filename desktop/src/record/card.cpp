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

// Both measure_text and text_element name this list. Wrapping and centring depend on that: widths
// measured with one font and drawn with another would push lines off centre or past the box.
constexpr std::string_view kFamily = "Liberation Sans, DejaVu Sans";

// Shortest form: whole numbers without a point.
std::string shortest(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Exactly one digit after the point.
std::string one_decimal(float v) {
    // The largest float has 39 digits before the point, so sign, point and one decimal make 42
    // characters and the buffer has room. std::to_chars ignores the locale, so the separator is
    // the point that SVG expects.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

// Half away from zero, in 32-bit floats.
float round_f(float v) { return std::round(v); }

// The words of a text: runs of characters that are not Unicode white space.
std::vector<std::string_view> words_of(std::string_view text) {
    // The words are views into `text` and live no longer than its bytes.
    std::vector<std::string_view> words;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0, start = -1;
    while (i < n) {
        // U8_NEXT moves `i` past the character it reads, so the character's own offset is kept
        // first; it is where a word starts or ends.
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(s, i, n, c);
        // U8_NEXT gives a negative value for ill-formed UTF-8. Such bytes count as part of a word,
        // so they are kept and not taken for a gap.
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

// Converting a float outside the range of the integer type is undefined, so the ends are cut off
// first. The negated test also sends NaN to 0, and the upper bound is 2^32 because a float cannot
// hold 2^32 - 1 exactly.
std::uint32_t whole_pixels(float v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// The signed counterpart of whole_pixels: NaN, the one value unequal to itself, becomes 0, and
// values beyond either end stop at that end.
std::int32_t whole_i32(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// `y` is the baseline of the line, not its top, which is why callers add 0.95 or 0.98 of the font
// size to the line's top. `line` is escaped here and must come in raw; `weight` and `fill` go in
// as they are.
std::string text_element(float x, float y, float size, std::string_view weight, std::string_view fill,
                         std::string_view line) {
    std::string out = "<text x=\"" + one_decimal(x) + "\" y=\"" + one_decimal(y) + "\" font-family=\"" +
                      std::string(kFamily) + "\" font-size=\"" + shortest(size) + "\"";
    if (!weight.empty()) out += " font-weight=\"" + std::string(weight) + "\"";
    out += " fill=\"" + std::string(fill) + "\">" + escape_card_text(line) + "</text>";
    return out;
}

// The place and the picture belong together: draw_overlays paints the picture at the place, so
// both are cleared in one step.
void drop_caption(Recording& r) {
    r.overlays.caption.reset();
    r.caption = Picture{};
}

}  // namespace

// Each input byte is looked at once, so the ampersand of an added entity is not escaped again:
// "a<b & c" becomes "a&lt;b &amp; c". The bytes of multi-byte UTF-8 characters match no case and
// pass through unchanged.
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
    // The text starts at x = 0 with its baseline two font sizes down in a canvas three high.
    // Family, size, weight and escaping match those of text_element, so that the measured width is
    // the drawn one.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"" + shortest(3 * size) +
                            "\"><text x=\"0\" y=\"" + shortest(2 * size) + "\" font-family=\"" + std::string(kFamily) +
                            "\" font-size=\"" + shortest(size) + "\" font-weight=\"" + (bold ? "700" : "400") + "\">" +
                            escape_card_text(text) + "</text></svg>";
    if (auto extent = kz::svg_logical_extent(svg, kz::load_font_database()))
        return std::max(0.0f, static_cast<float>((*extent)[0] + (*extent)[2]));
    // Without an extent the width is estimated at 0.55 of the font size per character: 10
    // characters at size 40 count as 220.
    return size * static_cast<float>(kz::char_count(text)) * 0.55f;
}

namespace {

constexpr std::string_view kEllipsis = "…";

// No glyph of the card fonts is narrower than this share of the font size:
// a text of more characters than `width` / (0.15 x size) cannot fit `width`,
// and such a text is never measured.
std::size_t most_chars_in(float width, float size) {
    // For a width of 1536 and a size of 70 the room is 1536 / 10.5 = 146.3, which gives 147
    // characters. The size counts as at least 1, so a size of zero cannot divide by zero, and the
    // cap keeps the conversion to an integer in range.
    const double room = std::max(0.0, static_cast<double>(width)) / (0.15 * std::max(size, 1.0f));
    return room >= 1e9 ? std::size_t{1000000000} : static_cast<std::size_t>(room) + 1;
}

// The byte offsets where the first `count` characters of `text` begin, and
// where the next one does (or the end).
std::vector<std::size_t> char_starts(std::string_view text, std::size_t count) {
    // Entry n is the byte length of the first n characters, for at most `count` + 1 entries. Bytes
    // of the form 10xxxxxx continue a character and are skipped: "aé" with a count of 5 gives 0,
    // 1, 3, and with a count of 1 gives 0, 1. A last entry short of the text's size therefore
    // means more than `count` characters.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size() && starts.size() <= count; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (starts.size() <= count) starts.push_back(text.size());
    return starts;
}

bool too_wide(std::string_view word, bool bold, float size, float width) {
    const std::vector<std::size_t> starts = char_starts(word, most_chars_in(width, size));
    // This answers for very long words without laying them out; measuring is the costly step.
    if (starts.back() < word.size()) return true;
    return measure_text(word, bold, size) > width;
}

// The byte length of the longest start of `text` (whole characters, at least
// one) that with `tail` after it is no wider than `width`; the search begins
// at the length that the width of the longest start that could fit suggests.
std::size_t fitting_start(std::string_view text, std::string_view tail, bool bold, float size, float width) {
    const std::vector<std::size_t> starts = char_starts(text, most_chars_in(width, size));
    const auto fits = [&](std::size_t n) {
        return measure_text(std::string(text.substr(0, starts[n])) + std::string(tail), bold, size) <= width;
    };
    std::size_t hi = starts.size() - 1;  // no more characters than these fit
    // With one character there is nothing to choose. It is taken even if too wide, so a caller
    // that cuts pieces off a text makes progress each time.
    if (hi <= 1) return starts[hi];
    if (starts[hi] == text.size() && fits(hi)) return text.size();
    // Everything longer than `hi` is too wide; `lo` is taken (one character
    // is taken even when it does not fit).
    std::size_t lo = 1;
    if (const float longest = measure_text(text.substr(0, starts[hi]), bold, size); longest > 0) {
        // From the guess, steps of a thirtieth of it outwards bracket the
        // answer for the binary search: a few measurements in all.
        const std::size_t guess =
            std::clamp<std::size_t>(static_cast<std::size_t>(static_cast<double>(hi) * width / longest), lo, hi);
        const std::size_t step = std::max<std::size_t>(1, guess / 30);
        if (fits(guess)) {
            lo = guess;
            // Upwards from a guess of 90 with steps of 3: if 93 fits and 96 does not, the answer
            // lies from 93 to 95.
            while (lo < hi) {
                const std::size_t next = std::min(hi, lo + step);
                if (!fits(next)) {
                    hi = next - 1;
                    break;
                }
                lo = next;
            }
        } else {
            // A guess of 1 that does not fit leaves `hi` at 0, below `lo`. Both loops that follow
            // are then skipped and the one character stands.
            hi = guess - 1;
            while (hi > lo) {
                const std::size_t next = hi > lo + step ? hi - step : lo;
                if (next == lo) break;
                if (fits(next)) {
                    lo = next;
                    break;
                }
                hi = next - 1;
            }
        }
    }
    while (lo < hi) {
        // The middle is rounded up: with `lo` 93 and `hi` 94 it is 94. Rounded down it would be
        // 93, and a fit would set `lo` to itself without end. The search relies on longer starts
        // being no narrower.
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return starts[lo];
}

}  // namespace

// Fills lines greedily, word by word. A `max_lines` of 0 sets no limit and a `break_width` of 0
// turns the breaking of words off. Runs of white space, line breaks included, become one blank,
// and a text without words gives no lines.
std::vector<std::string> wrap_text(std::string_view text, bool bold, float size, float max_width, WrapBounds bounds) {
    std::vector<std::string> lines;
    std::string line;
    bool left_over = false;
    const auto full = [&] { return bounds.max_lines > 0 && lines.size() >= bounds.max_lines; };
    for (std::string_view word : words_of(text)) {
        // A word too wide to show is broken into pieces; its last piece goes
        // on as a word.
        while (bounds.break_width > 0 && !full() && too_wide(word, bold, size, bounds.break_width)) {
            // The pieces of a broken word begin on a line of their own, so the line being filled
            // is closed first. If that uses up the last line, the whole word is still in hand and
            // counts as left over below.
            if (!line.empty()) {
                lines.push_back(std::move(line));
                line.clear();
                if (full()) break;
            }
            const std::size_t piece = fitting_start(word, {}, bold, size, bounds.break_width);
            lines.emplace_back(word.substr(0, piece));
            word.remove_prefix(piece);
        }
        if (full()) {
            left_over = !word.empty() || !line.empty();
            break;
        }
        if (word.empty()) continue;
        // The first word of a line is not checked against `max_width`. A word between `max_width`
        // and `break_width` thus stands alone on a line that is wider than `max_width`.
        if (line.empty()) {
            line = std::string(word);
            continue;
        }
        std::string longer = line + " " + std::string(word);
        // The joined line is measured as a whole, since its width need not be the sum of its
        // words' widths.
        if (measure_text(longer, bold, size) > max_width) {
            lines.push_back(std::move(line));
            line = std::string(word);
            // The word just moved to `line` has no line left to go to. With two lines allowed and
            // "one two three" breaking after each word, the lines are "one" and "two…".
            if (full()) {
                left_over = true;
                break;
            }
        } else {
            line = std::move(longer);
        }
    }
    if (!left_over && !line.empty()) lines.push_back(std::move(line));
    if (left_over && !lines.empty()) {
        // The last line shows that the text goes on.
        std::string& last = lines.back();
        // The last line may be a lone word or piece wider than `max_width`, so the larger bound
        // applies; the smaller one would cut such a line more than needed.
        const float width = std::max(max_width, bounds.break_width);
        if (measure_text(last + std::string(kEllipsis), bold, size) > width)
            last.resize(fitting_start(last, kEllipsis, bold, size, width));
        last += kEllipsis;
    }
    return lines;
}

std::optional<Picture> render_card_svg(std::string_view svg, std::uint32_t width, std::uint32_t height) {
    const kz::FontDatabase& fonts = kz::load_font_database();
    // 536870911 is 2^29 - 1, the largest width whose row of four bytes per pixel still fits a
    // signed 32-bit integer.
    if (width > 536870911u) return std::nullopt;
    auto drawn = kz::render_svg_canvas(svg, std::max(width, 1u), std::max(height, 1u), fonts);
    if (!drawn) return std::nullopt;
    return Picture{drawn->width, drawn->height, std::move(drawn->rgba)};
}

std::string title_card_svg(std::uint32_t width, std::uint32_t height, bool dark, std::string_view title,
                           std::string_view subtitle) {
    const float W = static_cast<float>(width), H = static_cast<float>(height), k = H / 1080.0f;
    // Sizes are set for a height of 1080 and scaled. At 720 the title size is 70 x 0.667 = 46.7,
    // rounded to 47, and the subtitle size is 24.
    const float T = round_f(70 * k), S = round_f(36 * k), G = 40 * k;
    // Words wider than the card are broken, and the lines stop where the
    // card ends: the work stays bounded for texts of any length.
    const auto lines_in = [](float height, float step) {
        // At 1080 the title gets 648 / 82.6 = 7 lines and the subtitle 324 / 48.6 = 6. A height of
        // 0 makes this 0 / 0; std::max returns its first argument when the second is NaN, so the
        // result is one line.
        return std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0.0f, height / step)));
    };
    const auto title_lines = wrap_text(title, true, T, 0.8f * W, {W, lines_in(0.6f * H, 1.18f * T)});
    const auto sub_lines = wrap_text(subtitle, false, S, 0.8f * W, {W, lines_in(0.3f * H, 1.35f * S)});
    const float nT = static_cast<float>(title_lines.size()), nS = static_cast<float>(sub_lines.size());
    float block = nT * (1.18f * T);
    if (!sub_lines.empty()) block += nS * (1.35f * S) + G;
    // Title, gap and subtitle are centred as one block. At 1080 with one line each, the block is
    // 82.6 + 48.6 + 40 = 171.2 high and starts at 454.4.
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
        // The bar lies inside the gap: at 1080 it starts 14 below the title block and is 6 high,
        // which leaves 20 before the subtitle block.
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
    // The font size stops at 12 for small frames, which also keeps the line height at 16 or more,
    // so the division below cannot be by zero.
    const float C = std::max(round_f(34 * k), 12.0f), px = round_f(30 * k), py = round_f(18 * k), L = round_f(1.3f * C);
    // A word wider than the box can show is broken, and the box holds no
    // more lines than nine tenths of the frame's height.
    const std::size_t most_lines =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0.0f, (0.9f * H - 2 * py) / L)));
    // The break width is held at 1 or more, because wrap_text takes 0 or less as no breaking. At
    // 1920 x 1080 lines wrap at 1437.6, words break at 1852 and at most 21 lines are kept.
    const auto lines = wrap_text(text, false, C, 0.78f * W - 2 * px, {std::max(W - 8 - 2 * px, 1.0f), most_lines});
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
        // An earlier caption runs its full time before a new one replaces it. Its `end` is the
        // first frame without it. If a push fails, the caption stays in place.
        while (r.counter.frames < r.overlays.caption->end)
            if (auto p = push_frame(r); !p.ok()) return p;
        drop_caption(r);
    }
    const std::string_view trimmed = kz::trim_unicode_space(text);
    // An empty text just ends the earlier caption; draw_title_card calls this function for that
    // purpose.
    if (trimmed.empty()) return done();
    const CaptionBox box = caption_box(r.width, r.height, text);
    auto picture = render_card_svg(box.svg, whole_pixels(box.width), whole_pixels(box.height));
    if (!picture) return std::string("the caption could not be drawn");
    const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
    CaptionPlace place;
    place.width = picture->width;
    place.height = picture->height;
    place.x = whole_i32(round_f((W - box.width) / 2));
    // A box 80 high in a frame of 1080 has its top at 1080 - 80 - 54 = 946. A box too tall for the
    // frame starts at row 0.
    place.bottom_y = std::max(round_f(H - box.height - 0.05f * H), 0.0f);
    place.top_y = round_f(0.06f * H);
    place.place = caption_meets_target(r.overlays, place) ? 1.0f : 0.0f;
    place.start = r.counter.frames;
    place.end = place.start + std::max<std::uint64_t>(1, frames_for(seconds, r.fps));
    r.caption_cues.push_back(FrameCue{place.start, place.end, std::string(trimmed)});
    // No frame is written here: later pushes show the caption. It is set after the drawing has
    // succeeded, so a failure leaves no half-made caption behind.
    r.overlays.caption = place;
    r.caption = std::move(*picture);
    return done();
}

Status draw_title_card(Recording& r, std::string_view title, std::string_view subtitle, float seconds,
                       const std::optional<std::string>& chapter, bool with_speech) {
    if (auto c = draw_caption(r, "", 0); !c.ok()) return c;
    const bool marked_here = !r.chapters.empty() && r.chapters.back().frame == r.counter.frames;
    // A card without speech waits until the narration is over. The wait is skipped when a chapter
    // was marked at this very frame.
    if (!with_speech && !marked_here)
        while (r.counter.frames < r.narration_end)
            if (auto p = push_frame(r); !p.ok()) return p;
    // Marked after the waiting, so that the chapter starts at the card's first frame.
    if (chapter) add_chapter_mark(r, *chapter);
    r.card = Picture{};
    r.overlays.card_start.reset();

    auto card = render_card_svg(title_card_svg(r.width, r.height, r.overlays.dark, title, subtitle), r.width, r.height);
    if (!card) return std::string("the title card could not be drawn");
    const std::uint64_t n = std::max<std::uint64_t>(1, frames_for(seconds, r.fps));
    // The fade takes a third of the card, half a second at most, and at least one frame, as it is
    // a divisor below. A card of one frame is shown at full opacity at once.
    const std::uint64_t fade = std::max<std::uint64_t>(std::min(n / 3, frames_for(0.5f, r.fps)), 1);
    const bool first = r.counter.frames == 0;
    r.overlays.ring.reset();
    r.overlays.pulse.reset();
    const std::string hash = std::to_string(frame_hash(card->rgba));
    for (std::uint64_t i = 0; i < n; ++i) {
        const float a = i < fade ? static_cast<float>(i + 1) / static_cast<float>(fade) : 1.0f;
        // The opacity enters in thousandths: with a fade of 15 the first frame has 1/15, written
        // 66. After the fade each key ends its number with 1000, so the remaining frames repeat
        // the last one without drawing.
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
            // Checked before the buffer is sized and before draw_over casts the sizes and the row
            // length to int.
            if (r.width == 0 || r.height == 0 || r.width > 536870911u) return std::string("frame size");
            // With nothing recorded yet, the first card fades in from opaque black; later cards
            // fade in over the window picture.
            frame.rgba.assign(std::size_t{r.width} * r.height * 4, 0);
            set_opaque(frame.rgba);
        } else {
            scale_frame_into(r.window, r.overlays.view, r.width, r.height, frame.rgba);
        }
        draw_over(frame, *card, 0, 0, a, true);
        if (auto w = write_frame(r, std::move(frame.rgba), key); !w.ok()) return w;
    }
    r.card = std::move(*card);
    // The card is kept and its start set to the frame after this loop, so that frames pushed from
    // here on can draw it over the window with the opacity that the plan gives.
    r.overlays.card_start = r.counter.frames;
    return done();
}

}  // namespace kestro

// Frame hashes, counts from seconds, file names and shell commands, frame
// keys with the overlays' timing, zoom views and bilinear frame scaling.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "kestro/record.h"

namespace kestro {

// Computes the values a recorded frame is built from: hashes, frame counts, output names, the
// ffmpeg command, overlay timing and scaled pixels. Rectangles are fractions of the window, so
// zoom_target and zoom_step yield views that scale_frame_into can apply at any output size.
// plan_frame turns a frame number into overlay strengths plus a text key holding the values they
// depend on. It also moves the caption and clears a finished card inside Overlays, so frames must
// be planned once each and in rising order.
std::uint64_t frame_hash(std::span<const std::uint8_t> bytes) {
    // The length goes into the seed, so inputs of different sizes start from different states.
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint64_t>(bytes.size());
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        // Words are read as little-endian on either byte order, so the same bytes give the same
        // hash on every machine.
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        h = std::rotl((h ^ w) * kFnvPrime, 23);
    }
    for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * kFnvPrime;
    return h;
}

std::string hex16(std::uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the right, lowest four bits first; untouched places keep their zero, so 255 gives
    // 00000000000000ff.
    for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = digits[value & 15];
    return out;
}

std::uint64_t round_count(float v) {
    // Written as a negated comparison so that NaN gives 0 too, as negative values do.
    if (!(v > 0)) return 0;
    float r = std::round(v);
    // The limit is 2^64. Casting a float that large to a 64-bit integer is undefined, so it
    // saturates first.
    if (r >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(r);
}

// Rounds to the nearest frame, halves upward: 2.5 seconds at 25 fps is 62.5, which gives 63.
// Negative or NaN seconds give 0.
std::uint64_t frames_for(float seconds, std::uint32_t fps) {
    return round_count(std::max(seconds, 0.0f) * static_cast<float>(fps));
}

std::string video_stem(const std::filesystem::path& video) {
    std::string name = video.filename().string();
    if (name.empty() || name == "." || name == "..") return "video";
    auto dot = name.find_last_of('.');
    // A leading dot is part of the name, not an extension: .clip stays whole, while a.b.mp4
    // becomes a.b.
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

std::filesystem::path frames_folder(const std::filesystem::path& video) {
    std::string name = video.filename().string();
    // A path without a usable file name is taken as the folder itself, so out/ gives
    // out/video_frames and out/clip.mp4 gives out/clip_frames.
    std::filesystem::path parent = (name.empty() || name == "." || name == "..") ? video : video.parent_path();
    return parent / (video_stem(video) + "_frames");
}

std::filesystem::path sibling_file(const std::filesystem::path& video, std::string_view suffix) {
    std::string name = video.filename().string();
    std::filesystem::path parent = (name.empty() || name == "." || name == "..") ? video : video.parent_path();
    return parent / (video_stem(video) + "." + std::string(suffix));
}

std::string shell_quote(std::string_view text) {
    // Double quotes suffice unless the text holds a character that the shell still treats
    // specially inside them.
    if (text.find_first_of("\"$`\\!") == std::string_view::npos) return "\"" + std::string(text) + "\"";
    std::string out = "'";
    for (char c : text) {
        // A single quote cannot be escaped inside single quotes, so the string is closed, an
        // escaped quote added and the string reopened.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Both frames.txt and the video are named without a folder, so the command has to run in the
// folder that holds frames.txt. The pad filter rounds odd sizes up, 1279 to 1280, because yuv420p
// encoding with libx264 needs even dimensions.
std::string make_video_command(std::uint32_t fps, const std::filesystem::path& video) {
    std::string name = video.filename().string();
    if (name.empty() || name == "." || name == "..") name = "video.mp4";
    return "ffmpeg -f concat -safe 0 -i frames.txt -vf \"fps=" + std::to_string(fps) +
           ",pad=ceil(iw/2)*2:ceil(ih/2)*2\" -c:v libx264 -crf 18 -pix_fmt yuv420p -movflags +faststart " +
           shell_quote(name);
}

std::string key_number(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // Whole numbers get a decimal part, 1 becoming 1.0. Exponent forms, inf and nan contain an e
    // or n and stay as they are.
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

std::string key_rect(const FracRect& r) {
    return "[" + key_number(r.x) + ", " + key_number(r.y) + ", " + key_number(r.w) + ", " + key_number(r.h) + "]";
}

namespace {

std::string fixed(float v, int decimals) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// Keeps fade lengths usable as divisors even when a low frame rate rounds them to zero.
std::uint64_t at_least_one(float v) { return std::max<std::uint64_t>(1, round_count(v)); }

}  // namespace

// Maps the target from window fractions through the view into output pixels, then tests it against
// the caption box grown by a margin of 12 pixels at height 1080. The box is taken at bottom_y, not
// at the caption's current height, so moving the caption away does not undo the answer.
bool caption_meets_target(const Overlays& o, const CaptionPlace& c) {
    if (!o.click_target) return false;
    const FracRect& t = *o.click_target;
    const float W = static_cast<float>(o.width), H = static_cast<float>(o.height), s = H / 1080.0f;
    const float left = (t.x - o.view.x) / o.view.w * W, right = (t.x + t.w - o.view.x) / o.view.w * W;
    const float top = (t.y - o.view.y) / o.view.h * H, bottom = (t.y + t.h - o.view.y) / o.view.h * H;
    const float m = 12.0f * s, x = static_cast<float>(c.x), bw = static_cast<float>(c.width),
                bh = static_cast<float>(c.height);
    return right > x - m && left < x + bw + m && top < c.bottom_y + bh + m && bottom > c.bottom_y - m;
}

FramePlan plan_frame(Overlays& o, std::uint64_t n) {
    FramePlan plan;
    const float fps = static_cast<float>(o.fps);
    std::string key = std::to_string(o.generation) + ":" + key_rect(o.view) + ":";
    if (o.pointer)
        key += "Some([" + key_number(o.pointer->x) + ", " + key_number(o.pointer->y) + "])";
    else
        key += "None";
    if (o.ring && o.ring->start <= n && n < o.ring->end) {
        std::uint64_t k = at_least_one(0.25f * fps);
        // Rises from 0 at the start and falls towards the end. At 60 fps k is 15, so three frames
        // after the start gives 3/15 = 0.2.
        std::uint64_t up = std::min(n - o.ring->start, k), down = std::min(o.ring->end - n, k);
        float a = static_cast<float>(std::min(up, down)) / static_cast<float>(k);
        plan.ring = a;
        key += ":ring" + key_rect(o.ring->rect) + fixed(a, 3);
    }
    if (o.pulse) {
        std::uint64_t span = at_least_one(0.35f * fps);
        if (n >= o.pulse->start && n < o.pulse->start + span) {
            // Progress runs from 0 to just under 1: at 60 fps the span is 21 frames, ending at
            // 20/21.
            plan.pulse = static_cast<float>(n - o.pulse->start) / static_cast<float>(span);
            key += ":click" + std::to_string(n - o.pulse->start);
        }
    }
    if (o.caption) {
        CaptionPlace& c = *o.caption;
        // The place moves on every call, even outside the caption's own frames, by at most one
        // step towards 0 (bottom) or 1 (top). The min and max stop it from overshooting.
        const float desired = caption_meets_target(o, c) ? 1.0f : 0.0f;
        float step = 1.0f / static_cast<float>(at_least_one(0.35f * fps));
        if (c.place < desired)
            c.place = std::min(desired, c.place + step);
        else if (c.place > desired)
            c.place = std::max(desired, c.place - step);
        c.place = std::clamp(c.place, 0.0f, 1.0f);
        if (c.start <= n && n < c.end) {
            std::uint64_t k = at_least_one(0.25f * fps);
            // The added 1 makes the first frame already faintly visible, unlike the ring, which
            // starts at 0.
            std::uint64_t up = std::min(n - c.start + 1, k), down = std::min(c.end - n, k);
            float strength = static_cast<float>(std::min(up, down)) / static_cast<float>(k);
            plan.caption = strength;
            // Smoothstep easing: place 0.25 gives 0.15625, so between bottom 900 and top 100 the
            // caption sits at 775.
            float p = std::clamp(c.place, 0.0f, 1.0f), e = p * p * (3 - 2 * p);
            float y = std::round(c.bottom_y + (c.top_y - c.bottom_y) * e);
            // NaN becomes 0 and huge values saturate, since casting them to a 32-bit integer would
            // be undefined.
            plan.caption_y = !(y == y)              ? 0
                             : y >= 2.147483648e9f  ? std::numeric_limits<std::int32_t>::max()
                             : y <= -2.147483648e9f ? std::numeric_limits<std::int32_t>::min()
                                                    : static_cast<std::int32_t>(y);
            key += ":cap" + std::to_string(c.start) + ":" + std::to_string(c.end) + ":" + fixed(strength, 3) + ":" +
                   fixed(c.place, 3);
        }
    }
    if (o.card_start) {
        std::uint64_t F = at_least_one(0.5f * fps);
        if (n >= *o.card_start + F) {
            o.card_start.reset();
        } else {
            // Dividing by F + 1 keeps the strength strictly between 0 and 1: with F = 30 it goes
            // from 30/31 down to 1/31, and the next frame clears the card.
            float h = 1.0f - static_cast<float>(n - *o.card_start + 1) / static_cast<float>(F + 1);
            plan.card = h;
            key += ":fade" + fixed(h, 4);
        }
    }
    key += o.dark ? ":d" : ":l";
    plan.key = std::move(key);
    return plan;
}

// Picks a view with equal width and height fractions, 1.16 times the target's larger side and
// between 0.32 and 1. It is centred on the target and pushed back inside the window: width 0.5 at
// x 0.1 gives size 0.58 at x 0.06. No target means the default rectangle.
FracRect zoom_target(const std::optional<FracRect>& target) {
    if (!target) return FracRect{};
    const FracRect& r = *target;
    float v = std::min(1.0f, std::max({1.16f * r.w, 1.16f * r.h, 0.32f}));
    if (!(v == v)) v = 1.0f;
    auto place = [v](float o) {
        if (!(o == o)) o = 0;
        return std::min(std::max(o, 0.0f), 1.0f - v);
    };
    return FracRect{place(r.x + r.w / 2 - v / 2), place(r.y + r.h / 2 - v / 2), v, v};
}

FracRect zoom_step(const FracRect& from, const FracRect& to, std::uint64_t i, std::uint64_t n) {
    // Also covers n = 0, avoiding the division, and lands on the target exactly, without rounding
    // error.
    if (i >= n) return to;
    float t = std::min(static_cast<float>(i) / static_cast<float>(n), 1.0f), e = t * t * (3 - 2 * t);
    return FracRect{from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e, from.w + (to.w - from.w) * e,
                    from.h + (to.h - from.h) * e};
}

// The source must not lie inside out, because the resize may move or free that storage.
void copy_opaque(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> rgba) {
    // Whole pixels as 32-bit words in one pass, so that the loop is
    // vectorised; a buffer of the same size is written over, not cleared.
    constexpr std::uint32_t alpha = std::endian::native == std::endian::little ? 0xFF000000u : 0x000000FFu;
    out.resize(rgba.size());
    const std::uint8_t* in = rgba.data();
    std::uint8_t* to = out.data();
    const std::size_t n = rgba.size() / 4;
    for (std::size_t i = 0; i < n; ++i, in += 4, to += 4) {
        std::uint32_t v;
        std::memcpy(&v, in, 4);
        v |= alpha;
        std::memcpy(to, &v, 4);
    }
    // Bytes after the last whole pixel are copied unchanged.
    std::memcpy(to, in, rgba.size() % 4);
}

void set_opaque(std::span<std::uint8_t> rgba) {
    constexpr std::uint32_t alpha = std::endian::native == std::endian::little ? 0xFF000000u : 0x000000FFu;
    std::uint8_t* p = rgba.data();
    for (std::size_t i = 0, n = rgba.size() / 4; i < n; ++i, p += 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        v |= alpha;
        std::memcpy(p, &v, 4);
    }
}

void scale_frame_into(const Picture& window, const FracRect& view, std::uint32_t width, std::uint32_t height,
                      std::vector<std::uint8_t>& out) {
    const std::uint32_t wp = window.width, hp = window.height;
    const std::size_t bytes = std::size_t{width} * height * 4;
    // An unzoomed view of equal size needs no sampling; surplus source bytes are left out.
    if (view.x == 0 && view.y == 0 && view.w == 1 && view.h == 1 && wp == width && hp == height &&
        window.rgba.size() >= bytes) {
        copy_opaque(out, std::span(window.rgba).first(bytes));
        return;
    }
    out.assign(bytes, 255);
    // An empty or too short source leaves the frame opaque white.
    if (wp == 0 || hp == 0 || window.rgba.size() < std::size_t{wp} * hp * 4) return;
    const float fw = static_cast<float>(wp), fh = static_cast<float>(hp);
    const float kx = view.w * fw / static_cast<float>(width), ky = view.h * fh / static_cast<float>(height);
    const float ox = view.x * fw, oy = view.y * fh;
    // The source columns and weight of every output column, the same in
    // every row.
    struct Column {
        std::uint32_t x0, x1;
        float fx;
    };
    std::vector<Column> columns(width);
    for (std::uint32_t i = 0; i < width; ++i) {
        // Maps pixel centres, not corners: halving 4 columns to 2 puts column 0 at 0.5, an even
        // mix of source columns 0 and 1. Clamping repeats the edge pixels.
        float sx = (static_cast<float>(i) + 0.5f) * kx + ox - 0.5f;
        sx = std::min(std::max(sx, 0.0f), fw - 1);
        auto x0 = static_cast<std::uint32_t>(std::floor(sx));
        columns[i] = Column{x0, std::min(x0 + 1, wp - 1), sx - static_cast<float>(x0)};
    }
    for (std::uint32_t j = 0; j < height; ++j) {
        float sy = (static_cast<float>(j) + 0.5f) * ky + oy - 0.5f;
        sy = std::min(std::max(sy, 0.0f), fh - 1);
        auto y0 = static_cast<std::uint32_t>(std::floor(sy));
        std::uint32_t y1 = std::min(y0 + 1, hp - 1);
        float fy = sy - static_cast<float>(y0);
        const std::uint8_t* r0 = window.rgba.data() + std::size_t{y0} * wp * 4;
        const std::uint8_t* r1 = window.rgba.data() + std::size_t{y1} * wp * 4;
        std::uint8_t* dst = out.data() + std::size_t{j} * width * 4;
        for (std::uint32_t i = 0; i < width; ++i) {
            const auto [x0, x1, fx] = columns[i];
            for (int c = 0; c < 3; ++c) {
                // Despite its name, top blends the lower source row r1, which is why it takes the
                // weight fy.
                float top = static_cast<float>(r1[x1 * 4 + c]) * fx + static_cast<float>(r1[x0 * 4 + c]) * (1 - fx);
                float bot = static_cast<float>(r0[x1 * 4 + c]) * fx + static_cast<float>(r0[x0 * 4 + c]) * (1 - fx);
                // The added half makes the truncating cast round to nearest.
                float v = top * fy + bot * (1 - fy) + 0.5f;
                dst[i * 4 + static_cast<std::uint32_t>(c)] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
            }
            dst[i * 4 + 3] = 255;
        }
    }
}

Picture scale_frame(const Picture& window, const FracRect& view, std::uint32_t width, std::uint32_t height) {
    Picture out{width, height, {}};
    scale_frame_into(window, view, width, height, out.rgba);
    return out;
}

}  // namespace kestro

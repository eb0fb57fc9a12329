// The thumbnail and the contact sheet of a lesson: frames grabbed from its
// video, an overlay drawn from SVG with the card font set, composed and
// written as PNG files.
#include <charconv>
#include <cmath>
#include <filesystem>

#include "kestro/course.h"
#include "kz/text.h"

namespace kestro {

namespace {

// A position as a whole number of pixels (halves away from zero).
std::string whole(double v) { return std::to_string(static_cast<long long>(std::round(v))); }

// Grabs the frame at `seconds` into `path`, reads it and deletes the file; a
// frame that cannot be read stays for a look. ffmpeg ends with success
// without writing anything for a time past the video's end, which is told
// apart.
Outcome<Picture> take_frame(const std::string& ffmpeg, const std::string& video, double seconds, std::uint32_t width,
                            std::uint32_t height, const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    const std::vector<std::string> arguments = grab_arguments(seconds, video, width, height, path);
    if (auto grabbed = grab_video_frames(ffmpeg, arguments); !grabbed.ok()) return grabbed.error();
    if (!std::filesystem::exists(path, ec))
        return "ffmpeg gave no frame at " + arguments[5] + " s of " + video + " (the video is shorter)";
    auto frame = load_image(path);
    if (frame.ok()) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    return frame;
}

}  // namespace

ThumbnailTitle fit_thumbnail_title(std::string_view title) {
    ThumbnailTitle fit;
    fit.size = 84;
    auto fits = [&] {
        if (fit.lines.size() > 3) return false;
        for (const std::string& line : fit.lines)
            if (measure_text(line, true, fit.size) > 700) return false;
        return true;
    };
    // Four lines tell that three do not hold the title; words wider than the
    // picture are broken. The last size keeps its lines, as many as the
    // picture has room for.
    const WrapBounds bounds{1280 - 64, 4};
    fit.lines = wrap_text(title, true, fit.size, 700, bounds);
    while (!fits() && fit.size > 44) {
        fit.size -= 4;
        fit.lines = wrap_text(title, true, fit.size, 700, bounds);
    }
    if (!fits()) fit.lines = wrap_text(title, true, fit.size, 700, {bounds.break_width, 10});
    return fit;
}

std::string thumbnail_svg(const ThumbnailTitle& title, std::string_view kicker) {
    const ThumbnailLayout layout = thumbnail_layout(title.size, title.lines.size());
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="720">)"
                      R"(<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="0">)"
                      R"(<stop offset="0" stop-color="#0b0b10" stop-opacity="0.96"/>)"
                      R"(<stop offset="0.55" stop-color="#0b0b10" stop-opacity="0.88"/>)"
                      R"(<stop offset="0.8" stop-color="#0b0b10" stop-opacity="0.25"/>)"
                      R"(<stop offset="1" stop-color="#0b0b10" stop-opacity="0"/>)"
                      "</linearGradient></defs><rect width=\"1280\" height=\"720\" fill=\"url(#g)\"/>";
    svg += R"(<text x="64" y=")" + whole(layout.kicker_y) +
           R"(" font-family="Liberation Sans" font-size="32" font-weight="700" fill="#f0347a" letter-spacing="1">)" +
           escape_card_text(kz::upper_text(kicker)) + "</text>";
    char size[32];
    const auto r = std::to_chars(size, size + sizeof size, title.size);
    const std::string size_text(size, static_cast<std::size_t>(r.ptr - size));
    for (std::size_t j = 0; j < title.lines.size(); ++j)
        svg += R"(<text x="64" y=")" + whole(layout.line_y[j]) + R"(" font-family="Liberation Sans" font-size=")" +
               size_text + R"(" font-weight="700" fill="#ffffff">)" + escape_card_text(title.lines[j]) + "</text>";
    svg += R"(<rect x="64" y=")" + whole(layout.bar_y) + R"(" width="120" height="8" rx="4" fill="#f0347a"/>)";
    svg += R"(<text x="64" y="664" font-family="Liberation Sans" font-size="34" font-weight="700" fill="#eeedf3">)"
           R"(KESTRO</text></svg>)";
    return svg;
}

Status draw_thumbnail(const std::string& ffmpeg, const std::string& video, double at, std::string_view title,
                      std::string_view kicker, const std::string& folder, const std::string& thumbnail) {
    const std::string frame_path = (std::filesystem::path(folder) / "thumb-frame.png").string();
    auto frame = take_frame(ffmpeg, video, at, 1280, 720, frame_path);
    if (!frame.ok()) return frame.error();
    const auto overlay = render_card_svg(thumbnail_svg(fit_thumbnail_title(title), kicker), 1280, 720);
    if (!overlay) return std::string("the thumbnail could not be drawn");
    draw_over(frame.value(), *overlay, 0, 0, 1.0f, true);
    return save_image(frame.value(), thumbnail);
}

Status draw_contact_sheet(const std::string& ffmpeg, const std::string& video, double seconds, double last,
                          const std::string& folder, const std::string& sheet) {
    const auto times = contact_sheet_times(seconds, last);
    Picture canvas;
    canvas.width = 2360;
    canvas.height = 1024;
    canvas.rgba.resize(std::size_t{canvas.width} * canvas.height * 4);
    for (std::size_t p = 0; p < canvas.rgba.size(); p += 4) {
        canvas.rgba[p] = 11;
        canvas.rgba[p + 1] = 11;
        canvas.rgba[p + 2] = 16;
        canvas.rgba[p + 3] = 255;
    }
    for (std::size_t i = 0; i < kSheetFrames; ++i) {
        const std::string name = std::string("sheet") + (i < 10 ? "0" : "") + std::to_string(i) + ".png";
        const std::string path = (std::filesystem::path(folder) / name).string();
        auto frame = take_frame(ffmpeg, video, times[i], 384, 216, path);
        if (!frame.ok()) return frame.error();
        const auto c = static_cast<std::int32_t>(i % 6), r = static_cast<std::int32_t>(i / 6);
        draw_over(canvas, frame.value(), 392 * c + 8, 254 * r + 8, 1.0f, true);
    }
    const auto labels = render_card_svg(contact_sheet_labels_svg(times), 2360, 1024);
    if (!labels) return std::string("the labels could not be drawn");
    draw_over(canvas, *labels, 0, 0, 1.0f, true);
    return save_image(canvas, sheet);
}

}  // namespace kestro

// Lesson pictures: single frames grabbed from a video by ffmpeg, PNG files
// read and written with libpng's simplified API, and the contact sheet's
// times and labels.
#include <png.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "kestro/course.h"
#include "kestro/process.h"

namespace kestro {

namespace {

// to_chars writes a decimal point in every locale, which ffmpeg's time argument needs. 12.5 gives
// "12.500".
std::string fixed3(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

// round(v) half away from zero as a count, 0 for negative or NaN values and
// the largest count beyond the range.
std::uint64_t whole_count(double v) {
    // Written as a negated test so that NaN, which fails every comparison, lands here too.
    if (!(v > 0)) return 0;
    const double r = std::round(v);
    // As a double this constant is 2^64, one past the largest count. Converting such a value to an
    // integer would be undefined, so it is caught before the cast.
    if (r >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(r);
}

}  // namespace

// "-ss" stands before "-i" so that ffmpeg seeks in the input instead of decoding everything up to
// that time. The scale filter forces the exact width and height, whatever the video's proportions.
// "-loglevel error" keeps stderr empty on a good run, and grab_video_frames depends on that
// because it takes any text there as a failure.
std::vector<std::string> grab_arguments(double seconds, std::string_view video, std::uint32_t width,
                                        std::uint32_t height, std::string_view png) {
    return {"-y",
            "-hide_banner",
            "-loglevel",
            "error",
            "-ss",
            fixed3(seconds),
            "-i",
            std::string(video),
            "-frames:v",
            "1",
            "-vf",
            "scale=" + std::to_string(width) + ":" + std::to_string(height),
            std::string(png)};
}

Status grab_video_frames(const std::string& ffmpeg, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {ffmpeg};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto run = run_process(argv, std::nullopt, true);
    if (!run.ok()) {
        if (run.error().start_failed) return "could not start ffmpeg: " + run.error().message;
        return "ffmpeg failed: " + run.error().message;
    }
    if (!run.value().end.success) return "ffmpeg failed: " + last_line(run.value().stderr_text);
    // A grab that ended with 0 but wrote an error (a full disk) may have
    // left a cut picture.
    if (const std::string said = last_line(run.value().stderr_text); !said.empty()) return "ffmpeg failed: " + said;
    return done();
}

// Reading has two stages: the begin call reads the header, the finish call decodes into a buffer
// sized in between. Each way out after the begin call frees libpng's state.
Outcome<Picture> load_image(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    auto fail = [&](const char* reason) -> Outcome<Picture> {
        std::string message = "could not read " + path + ": " + reason;
        png_image_free(&image);
        return message;
    };
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return fail(image.message);
    // Set after the begin call, which fills in the file's own format. libpng then converts grey or
    // palette pictures to four bytes per pixel, and PNG_IMAGE_SIZE below counts with this format.
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0) {
        png_image_free(&image);
        return std::string("empty picture");
    }
    // At this limit a row takes 536870911 * 4 = 2147483644 bytes, which still fits the signed
    // 32-bit row stride of libpng.
    if (image.width > 536870911u) {
        png_image_free(&image);
        return std::string("picture");
    }
    Picture out;
    out.width = image.width;
    out.height = image.height;
    const std::size_t size = PNG_IMAGE_SIZE(image);
    // PNG_IMAGE_SIZE multiplies in 32 bits and can wrap. A picture of 40000 by 40000 needs
    // 6400000000 bytes, so the two sizes differ and it is refused before a buffer too small for it
    // is made.
    if (size != std::size_t{image.width} * image.height * 4) {
        png_image_free(&image);
        return std::string("picture");
    }
    out.rgba.resize(size);
    // A row stride of 0 means rows packed without gaps. No background colour is needed because the
    // alpha channel is kept.
    if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) return fail(image.message);
    png_image_free(&image);
    return out;
}

Status save_image(const Picture& image, const std::string& path) {
    const std::size_t need = std::size_t{image.width} * image.height * 4;
    // A buffer longer than needed is accepted and its tail ignored; a shorter one would make
    // libpng read past its end.
    if (image.rgba.empty() || image.rgba.size() < need) return std::string("picture size");
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    // Encoded in memory, then put in place of the file whole.
    png_alloc_size_t size = 0;
    // This macro takes size by name and sets it to the bytes the encoded picture needs.
    if (png_image_write_get_memory_size(png, size, 0, image.rgba.data(), 0, nullptr) == 0) {
        std::string message = "could not write " + path + ": " + png.message;
        png_image_free(&png);
        return message;
    }
    std::string bytes(size, '\0');
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(), 0, nullptr) == 0) {
        std::string message = "could not write " + path + ": " + png.message;
        png_image_free(&png);
        return message;
    }
    png_image_free(&png);
    // The write call sets size to the bytes it really wrote, so the string is cut to that length.
    bytes.resize(size);
    if (auto written = replace_file(path, bytes); !written.ok())
        return "could not write " + path + ": " + written.error();
    return done();
}

// Centres the block of lines in a height of 720, shifted down by a fifth of the text size. For
// size 100 and 2 lines the step is 110, the block 220 and top 270, giving kicker_y 236, line_y 360
// and 470, and bar_y 516.
ThumbnailLayout thumbnail_layout(float size, std::size_t lines) {
    const double s = size;
    const double step = 1.1 * s;
    const double block = static_cast<double>(lines) * step;
    const double top = 0.2 * s + (720.0 - block) / 2.0;
    ThumbnailLayout layout;
    layout.kicker_y = std::round(top - 34);
    for (std::size_t j = 0; j < lines; ++j)
        layout.line_y.push_back(std::round(top + 0.9 * s + static_cast<double>(j) * step));
    layout.bar_y = std::round(block + top + 26);
    return layout;
}

// Takes the middle of each of kSheetFrames equal parts, in whole milliseconds. With parts of 5
// seconds the times begin 2.5, 7.5, 12.5; if last is 12, the third and all later ones become 12.
std::array<double, kSheetFrames> contact_sheet_times(double seconds, double last) {
    // ffmpeg gives no frame for a time after the last frame's start.
    double latest = std::floor(last * 1000.0) / 1000.0;
    if (!(latest > 0)) latest = 0;
    std::array<double, kSheetFrames> times{};
    for (std::size_t i = 0; i < kSheetFrames; ++i) {
        const double t = (static_cast<double>(i) + 0.5) * (seconds / static_cast<double>(kSheetFrames)) * 1000.0;
        times[i] = std::round(t) / 1000.0;
        // Must come before the min, which would hand a NaN through unchanged.
        if (!std::isfinite(times[i])) times[i] = 0;
        times[i] = std::min(times[i], latest);
    }
    return times;
}

// Rounds to milliseconds first, then cuts to tenths: 65.97 gives "1:05.9". Minutes are not split
// into hours, so 3725 seconds gives "62:05.0".
std::string contact_sheet_label(double seconds) {
    const std::uint64_t ms = whole_count(seconds * 1000.0);
    const std::uint64_t minutes = ms / 60000, secs = (ms / 1000) % 60, tenths = (ms / 100) % 10;
    return std::to_string(minutes) + ":" + (secs < 10 ? "0" : "") + std::to_string(secs) + "." + std::to_string(tenths);
}

std::string contact_sheet_labels_svg(const std::array<double, kSheetFrames>& times) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="2360" height="1024">)";
    for (std::size_t i = 0; i < kSheetFrames; ++i) {
        // Six columns, filled row by row: frame 7 has c = 1 and r = 1, so its label stands at x
        // 404, y 500. The height of 1024 holds four rows; a fifth would put its labels at y 1262,
        // outside the picture.
        const std::size_t c = i % 6, r = i / 6;
        // A label holds only digits, ":" and ".", so it needs no XML escaping.
        svg += "<text x=\"" + std::to_string(392 * c + 12) + "\" y=\"" + std::to_string(254 * r + 246) +
               R"(" font-family="Liberation Sans" font-size="20" fill="#d6d4dd">)" + contact_sheet_label(times[i]) +
               "</text>";
    }
    svg += "</svg>";
    return svg;
}

}  // namespace kestro

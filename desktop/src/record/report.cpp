// The counting keys of the recording report and the objects that describe
// its sound and its picture folder.
#include <charconv>
#include <cmath>

#include "kestro/record.h"

namespace kestro {

using kz::json::Value;

namespace {

Value decimal(double v) {
    char buf[64];
    // to_chars without a precision gives the shortest text that reads back as the same double,
    // whatever the locale. Text that Value::number refuses becomes null.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return Value::number(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))).value_or(Value::null());
}

Value whole(std::uint64_t v) { return Value::number_unchecked(std::to_string(v)); }

}  // namespace

// The counter compares a frame only with the one before it, so pictures A, B, A count as three
// distinct frames.
Value recording_report(const FrameCounter& counter, std::uint32_t fps, std::uint32_t width, std::uint32_t height) {
    // A rate of 0 is taken as 1 to avoid dividing by zero. 100 frames at 30 fps give 3.3333...,
    // reported as 3.333.
    double seconds = static_cast<double>(counter.frames) / static_cast<double>(fps == 0 ? 1 : fps);
    return Value::object({{"frames", whole(counter.frames)},
                          {"fps", whole(fps)},
                          {"seconds", decimal(std::round(seconds * 1000.0) / 1000.0)},
                          {"width", whole(width)},
                          {"height", whole(height)},
                          {"distinct_frames", whole(counter.distinct)},
                          {"digest", Value::string(hex16(counter.digest))}});
}

Value muxed_audio(std::optional<float> target_lufs, std::optional<double> loudness_lufs) {
    Value target = Value::null(), loudness = Value::null();
    if (target_lufs) {
        char buf[64];
        // The float is formatted as it is: widened to double first, -14.1 would print as
        // -14.100000381469727.
        auto r = std::to_chars(buf, buf + sizeof buf, *target_lufs);
        target = Value::number(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))).value_or(Value::null());
    }
    // JSON has no infinity or NaN, so such a loudness stays null. Others keep one decimal: -14.26
    // becomes -14.3.
    if (loudness_lufs && std::isfinite(*loudness_lufs)) loudness = decimal(std::round(*loudness_lufs * 10.0) / 10.0);
    return Value::object({{"codec", Value::string("aac")},
                          {"rate", Value::integer(48000)},
                          {"loudness_target_lufs", std::move(target)},
                          {"loudness_lufs", std::move(loudness)}});
}

void add_picture_keys(Value& report, const FrameSink& sink, std::uint32_t fps) {
    // A path may hold bytes that are not UTF-8, hence the lossy conversion for JSON text.
    report.set("frames_folder", Value::string(utf8_lossy(sink.folder().string())));
    // A run of equal frames shares one picture, so this can be lower than the frame count.
    report.set("frames_written", whole(sink.pictures_written()));
    report.set("make_video", Value::string(utf8_lossy(make_video_command(fps, sink.video()))));
    report.set("note", Value::string("ffmpeg was not found: the frames and frames.txt are written; run make_video in "
                                     "that folder"));
}

}  // namespace kestro

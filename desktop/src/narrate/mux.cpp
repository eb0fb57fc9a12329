// The narration track's loudness, measured and normalised by ffmpeg's
// loudnorm filter in two passes, and the track muxed into the video.
#include <charconv>
#include <cmath>

#include "kestro/narrate.h"
#include "kestro/process.h"

namespace kestro {

using kz::json::Value;

// Searches from the end, because the loudnorm report comes after the rest of the log. It pairs the
// last "{" with the first "}" after it, which suits a flat object; for a nested one it would find
// the innermost part.
std::optional<Value> last_json_object(std::string_view text) {
    auto open = text.rfind('{');
    if (open == std::string_view::npos) return std::nullopt;
    auto close = text.find('}', open);
    if (close == std::string_view::npos) return std::nullopt;
    auto parsed = kz::json::parse(utf8_lossy(text.substr(open, close - open + 1)));
    if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
    return std::move(parsed.value());
}

// Takes a number or a text that holds one, since loudnorm prints its measurements as quoted
// strings. A missing key, another type or trailing characters give nothing.
std::optional<double> json_number(const Value& object, std::string_view key) {
    const Value* v = object.find(key);
    if (!v) return std::nullopt;
    std::string_view text;
    if (v->is_string()) {
        text = v->as_string();
        auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
        while (!text.empty() && space(text.front())) text.remove_prefix(1);
        while (!text.empty() && space(text.back())) text.remove_suffix(1);
    } else if (v->is_number()) {
        text = v->number_text();
    } else {
        return std::nullopt;
    }
    // from_chars does not accept a leading plus sign, so "+0.52" has to lose it first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double d = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    // A text such as "-inf" passes as an infinity; a value written as a JSON number has to be
    // finite.
    if (v->is_number() && !std::isfinite(d)) return std::nullopt;
    return d;
}

// Runs ffmpeg from an argument vector, so paths need no shell quoting. A failed start, a failure
// while running and a bad exit status give different messages; success gives the text of standard
// error, where ffmpeg writes both its log and the loudnorm report.
Outcome<FfmpegLog> run_ffmpeg(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    auto run = run_process(argv, std::nullopt, true);
    if (!run.ok()) {
        if (run.error().start_failed) return "could not start ffmpeg: " + run.error().message;
        return "ffmpeg: " + run.error().message;
    }
    std::string text = utf8_lossy(run.value().stderr_text);
    if (!run.value().end.success) return "ffmpeg failed (" + run.value().end.status + "): " + last_line(text);
    return FfmpegLog{std::move(text)};
}

namespace {

// The shortest text that reads back to the same float, so a target of -16 becomes "-16" in the
// filter.
std::string shortest(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Fixed notation keeps exponents out of the filter text: -16.456 becomes "-16.46".
std::string two_decimals(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

// ffmpeg reads a relative "-x" as an option and "pipe:x" as a protocol.
std::string absolute_text(const std::filesystem::path& p) {
    std::error_code ec;
    auto a = std::filesystem::absolute(p, ec);
    return utf8_lossy((ec ? p : a).string());
}

}  // namespace

// Replaces `video` in place with a copy that carries the track. The result is empty when
// `normalise` is false, and otherwise the loudness measured in the finished file. Until the rename
// below, a failure leaves the video as it was.
Outcome<std::optional<double>> loudnorm_and_mux(const std::string& program, const std::filesystem::path& video,
                                                const std::filesystem::path& track, float target, bool normalise) {
    const std::string T = shortest(target);
    const std::string v = absolute_text(video), t = absolute_text(track);
    // The new file lies beside the video, "talk.mp4" giving "talk.mux.mp4", so that the later
    // rename stays within one file system.
    std::filesystem::path mux_path = std::filesystem::path(v).replace_extension("mux.mp4");
    std::string filter = "aresample=48000";
    if (normalise) {
        // First pass: the track is decoded and measured, and the null output throws the sound
        // away. The log level must stay at its default here, or the report would not be printed.
        auto first = run_ffmpeg(program, {"-hide_banner", "-nostats", "-i", t, "-af",
                                          "loudnorm=I=" + T + ":TP=-1.5:LRA=11:print_format=json", "-f", "null", "-"});
        if (!first.ok()) return first.error();
        auto json = last_json_object(first.value().text);
        if (!json) return std::string("loudnorm gave no measurement");
        double m[5];
        // The order of the keys fixes the indexes of `m` that the second filter uses.
        const char* keys[5] = {"input_i", "input_tp", "input_lra", "input_thresh", "target_offset"};
        for (int i = 0; i < 5; ++i) {
            auto n = json_number(*json, keys[i]);
            if (!n) return "loudnorm gave no " + std::string(keys[i]);
            m[i] = *n;
        }
        // Second pass: with the measurements given, loudnorm can apply one constant gain instead
        // of adjusting as it goes. It may put out a higher sample rate, so aresample brings the
        // sound back to 48 kHz.
        filter = "loudnorm=I=" + T + ":TP=-1.5:LRA=11:measured_I=" + two_decimals(m[0]) +
                 ":measured_TP=" + two_decimals(m[1]) + ":measured_LRA=" + two_decimals(m[2]) +
                 ":measured_thresh=" + two_decimals(m[3]) + ":offset=" + two_decimals(m[4]) +
                 ":linear=true,aresample=48000";
    }
    // The picture comes from the first input without re-encoding and the sound from the second, so
    // a sound track already in the video is dropped. The output ends with the shorter of the two.
    // The "error" log level matters: the check below takes a printed line as a failure.
    auto mux = run_ffmpeg(program, {"-y",         "-hide_banner",
                                    "-loglevel",  "error",
                                    "-i",         v,
                                    "-i",         t,
                                    "-map",       "0:v",
                                    "-map",       "1:a",
                                    "-c:v",       "copy",
                                    "-af",        filter,
                                    "-c:a",       "aac",
                                    "-b:a",       "160k",
                                    "-ar",        "48000",
                                    "-ac",        "2",
                                    "-shortest",  "-map_metadata",
                                    "-1",         "-fflags",
                                    "+bitexact",  "-flags:a",
                                    "+bitexact",  "-movflags",
                                    "+faststart", utf8_lossy(mux_path.string())});
    std::error_code ec;
    if (!mux.ok()) {
        std::filesystem::remove(mux_path, ec);
        return mux.error();
    }
    // The exit status is not taken on trust: on a full disk ffmpeg says it
    // could not write the trailer and still ends with 0. Any line it wrote
    // (at this log level only errors) or an empty file keeps the video as it
    // was.
    const std::string said = last_line(mux.value().text);
    const std::uintmax_t size = std::filesystem::file_size(mux_path, ec);
    if (!said.empty() || ec || size == 0) {
        // The reason is composed before the removal, which overwrites `ec`.
        const std::string why = !said.empty() ? said : ec ? ec.message() : "the video is empty";
        std::filesystem::remove(mux_path, ec);
        return "ffmpeg could not write " + utf8_lossy(mux_path.string()) + ": " + why;
    }
    // From here on the video is the new one, so an error from the measurement below does not mean
    // that the muxing was undone.
    std::filesystem::rename(mux_path, v, ec);
    if (ec) return "could not replace " + v + ": " + ec.message();
    if (!normalise) return std::optional<double>{};
    // Measures the finished file, after the AAC encoding. What is read is input_i, the loudness of
    // what goes in, so the fixed target of -16 in this filter does not affect the result.
    auto check = run_ffmpeg(program, {"-hide_banner", "-nostats", "-i", v, "-vn", "-af",
                                      "loudnorm=I=-16:TP=-1.5:LRA=11:print_format=json", "-f", "null", "-"});
    if (!check.ok()) return check.error();
    auto json = last_json_object(check.value().text);
    std::optional<double> measured = json ? json_number(*json, "input_i") : std::nullopt;
    if (!measured) return std::string("loudnorm gave no measurement");
    return measured;
}

// The same mux as one line for a shell, hence the quoting of both paths. It uses a single loudnorm
// pass with a fixed target and writes to narrated.mp4 instead of replacing the video.
std::string mux_command(const std::filesystem::path& video, const std::filesystem::path& track) {
    return "ffmpeg -i " + shell_quote(utf8_lossy(video.string())) + " -i " + shell_quote(utf8_lossy(track.string())) +
           " -map 0:v -map 1:a -c:v copy -af loudnorm=I=-16:TP=-1.5:LRA=11,aresample=48000 -c:a aac -b:a 160k -ac 2 "
           "-shortest narrated.mp4";
}

}  // namespace kestro

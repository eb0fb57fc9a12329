// Stopping a recording: the last frames, the video closed, the text tracks,
// the narration track and its mux, and the recording report.
#include <cerrno>
#include <cstring>

#include "kestro/narrate.h"

namespace kestro {

using kz::json::Value;

// Recording ends here in a fixed order: pad with frames, snapshot the counters, then write the
// side files and add their keys to the report that is returned. The first failure returns its
// text, and files written before it stay.
Outcome<Value> stop_recording(Recording& r) {
    const NarrationSettings& narration = r.narration;
    std::uint64_t target = std::max(r.narration_end, r.overlays.caption ? r.overlays.caption->end : 0);
    // Speech or a caption may outlast the last step, so frames are pushed until both have ended.
    // This comes before the report, which reads the frame count.
    while (r.counter.frames < target)
        if (auto p = push_frame(r); !p.ok()) return p.error();
    Value report = recording_report(r.counter, r.fps, r.width, r.height);
    FrameSink sink = std::move(r.sink);
    // An explicitly Off sink replaces the moved-from one, so the recording no longer holds the
    // encoder.
    r.sink = FrameSink();
    const auto kind = sink.kind();
    if (kind == FrameSink::Kind::Off) return report;
    const std::filesystem::path video = sink.video();
    TextTracks tracks{
        r.fps,
        r.counter.frames,
        r.narration_cues,
        r.caption_cues,
        r.chapters,
        r.clips.size(),
        r.unspoken,
        narration.voice_name,
        narration.problem,
        [&narration](std::string_view text) { return apply_pronunciations(narration.pronunciations, text); }};
    if (kind == FrameSink::Kind::Ffmpeg) {
        // The encoder must have closed the video before the mux below reads it.
        if (auto f = sink.finish(); !f.ok()) return f.error();
        report.set("file", Value::string(utf8_lossy(video.string())));
        if (auto w = write_text_tracks(tracks, video, report); !w.ok()) return w.error();
        auto track = build_narration_track(r.clips, r.fps, r.counter.frames, video);
        if (!track.ok()) return track.error();
        if (!track.value()) return report;
        auto program = find_ffmpeg();
        if (!program) return std::string("ffmpeg went away");
        // Without a loudness setting, -16 is passed and the flag is false.
        auto loud = loudnorm_and_mux(*program, video, *track.value(), narration.loudness.value_or(-16.0f),
                                     narration.loudness.has_value());
        if (!loud.ok()) return loud.error();
        std::error_code ec;
        // Reached after a successful mux; a failed one leaves the narration WAV in place. A failed
        // removal is ignored.
        std::filesystem::remove(*track.value(), ec);
        report.set("audio", muxed_audio(narration.loudness, loud.value()));
        return report;
    }
    if (auto w = write_text_tracks(tracks, video, report); !w.ok()) return w.error();
    auto track = build_narration_track(r.clips, r.fps, r.counter.frames, video);
    if (!track.ok()) return track.error();
    if (track.value())
        report.set("audio", Value::object({{"track", Value::string(utf8_lossy(track.value()->string()))},
                                           {"mux_command", Value::string(mux_command(video, *track.value()))}}));
    // Finishing completes the picture list, so the picture keys are added after it.
    if (auto f = sink.finish(); !f.ok()) return f.error();
    add_picture_keys(report, sink, r.fps);
    return report;
}

}  // namespace kestro

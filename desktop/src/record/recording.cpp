// Starting a recording, new window pictures, and frames handed to the sink.
#include "kestro/record.h"

namespace kestro {

namespace {

Picture opaque(const Picture& window) {
    Picture copy = window;
    set_opaque(copy.rgba);
    return copy;
}

}  // namespace

Outcome<Recording> start_recording(const RecordingOptions& settings, const Picture& window) {
    std::optional<std::string> program;
    // The search for ffmpeg runs only for a video path without a request for pictures. With a path
    // but no program the sink writes PNG files, and with an empty path it stays off.
    if (!settings.video.empty() && !settings.frames) program = find_ffmpeg();
    auto sink = FrameSink::open(settings.video, program, settings.frames, window.width, window.height, settings.fps);
    if (!sink.ok()) return sink.error();
    Recording r;
    r.fps = settings.fps;
    r.pointer = settings.pointer;
    r.width = window.width;
    r.height = window.height;
    r.sink = std::move(sink).value();
    r.window = opaque(window);
    r.overlays.fps = settings.fps;
    r.overlays.width = window.width;
    r.overlays.height = window.height;
    r.overlays.dark = settings.dark;
    return r;
}

void set_window_image(Recording& r, const Picture& window) {
    r.window.width = window.width;
    r.window.height = window.height;
    copy_opaque(r.window.rgba, window.rgba);
    ++r.overlays.generation;
    // A ring that ends after the frames written so far is dropped: at 40 frames, an end of 55 goes
    // and 40 stays.
    if (r.overlays.ring && r.overlays.generation >= 2 && r.overlays.ring->end > r.counter.frames)
        r.overlays.ring.reset();
}

// A failed write returns before the swap, so r.previous still holds the last good frame. On
// success its old buffer moves to r.spare.
Status write_frame(Recording& r, std::vector<std::uint8_t> pixels, std::string_view key) {
    if (auto w = r.counter.write(r.sink, pixels, key); !w.ok()) return w;
    r.previous.swap(pixels);
    r.spare = std::move(pixels);
    return done();
}

bool repeats_last_frame(const Recording& r, std::string_view key) {
    // Before the first frame previous_key is empty, so has_previous keeps an empty key from
    // matching.
    return r.counter.has_previous && r.counter.previous_key == key;
}

Status write_last_frame_again(Recording& r, std::string_view key) { return r.counter.write(r.sink, r.previous, key); }

}  // namespace kestro

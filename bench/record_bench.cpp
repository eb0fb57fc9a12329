// Recording throughput at 1280 x 720, 30 fps: 600 distinct window pictures
// through frame composition (a caption and the pointer drawn over each, a
// title card fading out over the first ones), hashing and the encoder,
// against the same ffmpeg command fed the raw frames alone; then the cost of
// a held frame, which is neither composed nor hashed, and of drawing a title
// card and a caption. Needs ffmpeg on the PATH for the encoder figures.
//
//   record_bench [frames]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "kestro/record.h"

namespace {

using Clock = std::chrono::steady_clock;
using kestro::Picture;

constexpr std::uint32_t kWidth = 1280, kHeight = 720, kFps = 30;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A window picture whose content moves: a gradient with a bar that shifts
// by 2 pixels a frame, so that every frame differs.
class MovingWindow {
public:
    MovingWindow() : base_{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)} {
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                std::uint8_t* p = base_.rgba.data() + (std::size_t{y} * kWidth + x) * 4;
                p[0] = static_cast<std::uint8_t>(x * 255 / kWidth);
                p[1] = static_cast<std::uint8_t>(y * 255 / kHeight);
                p[2] = 160, p[3] = 255;
            }
        now_ = base_;
    }
    const Picture& frame(std::uint64_t i) {
        now_.rgba = base_.rgba;
        const std::uint32_t x0 = static_cast<std::uint32_t>((i * 2) % (kWidth - 40));
        for (std::uint32_t y = 100; y < 400; ++y)
            for (std::uint32_t x = x0; x < x0 + 40; ++x) {
                std::uint8_t* p = now_.rgba.data() + (std::size_t{y} * kWidth + x) * 4;
                p[0] = 20, p[1] = 20, p[2] = 30;
            }
        return now_;
    }

private:
    Picture base_, now_;
};

void print_figure(const char* what, double value, const char* unit) {
    std::printf("%-44s %10.2f %s\n", what, value, unit);
}

// The ffmpeg command of the encoder sink fed the raw frames alone.
double ffmpeg_alone(const std::filesystem::path& video, std::uint64_t frames, MovingWindow& window) {
    auto sink = kestro::FrameSink::open(video, std::string("ffmpeg"), false, kWidth, kHeight, kFps);
    if (!sink.ok()) {
        std::fprintf(stderr, "ffmpeg: %s\n", sink.error().c_str());
        return 0;
    }
    const auto t = Clock::now();
    for (std::uint64_t i = 0; i < frames; ++i)
        if (auto w = sink.value().write(window.frame(i).rgba, i); !w.ok()) {
            std::fprintf(stderr, "ffmpeg: %s\n", w.error().c_str());
            return 0;
        }
    if (auto f = sink.value().finish(); !f.ok()) std::fprintf(stderr, "ffmpeg: %s\n", f.error().c_str());
    return static_cast<double>(frames) / seconds_since(t);
}

// The same frames as window pictures of a recording with a caption on
// screen, the pointer, and a title card fading out over the first frames.
double recorded(const std::filesystem::path& video, std::uint64_t frames, MovingWindow& window, bool* ok) {
    *ok = false;
    const auto t = Clock::now();
    auto started = kestro::start_recording(kestro::RecordingOptions{video, kFps, true, false, false}, window.frame(0));
    if (!started.ok()) {
        std::fprintf(stderr, "start: %s\n", started.error().c_str());
        return 0;
    }
    kestro::Recording& r = started.value();
    // The card and caption are made outside the timed frames' count but
    // inside the time: the card's own frames are held frames after its fade.
    r.overlays.pointer = kestro::Point{0.6f, 0.55f};
    auto card = kestro::render_card_svg(kestro::title_card_svg(kWidth, kHeight, true, "Step response", "Second order"),
                                        kWidth, kHeight);
    if (card) r.card = std::move(*card), r.overlays.card_start = 0;
    if (auto c = kestro::draw_caption(r, "The overshoot falls as the damping ratio rises", 1000.0f); !c.ok()) {
        std::fprintf(stderr, "caption: %s\n", c.error().c_str());
        return 0;
    }
    for (std::uint64_t i = 0; i < frames; ++i) {
        kestro::set_window_image(r, window.frame(i));
        if (auto p = kestro::push_frame(r); !p.ok()) {
            std::fprintf(stderr, "frame: %s\n", p.error().c_str());
            return 0;
        }
    }
    r.overlays.caption.reset();  // no wait for the long caption's end
    if (auto f = r.sink.finish(); !f.ok()) {
        std::fprintf(stderr, "finish: %s\n", f.error().c_str());
        return 0;
    }
    *ok = r.counter.distinct == frames;
    return static_cast<double>(frames) / seconds_since(t);
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 600;
    const auto dir = std::filesystem::temp_directory_path() / ("kestro-record-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    MovingWindow window;
    std::printf("record_bench: %llu distinct %ux%u frames at %u fps\n", static_cast<unsigned long long>(frames), kWidth,
                kHeight, kFps);

    // Composition and hashing alone (no sink).
    {
        auto started = kestro::start_recording(kestro::RecordingOptions{"", kFps, true, false, false}, window.frame(0));
        kestro::Recording& r = started.value();
        r.overlays.pointer = kestro::Point{0.6f, 0.55f};
        (void)kestro::draw_caption(r, "The overshoot falls as the damping ratio rises", 1000.0f);
        auto t = Clock::now();
        for (std::uint64_t i = 0; i < frames; ++i) (void)window.frame(i);
        const double making = seconds_since(t);
        print_figure("the bench's own window picture", 1000.0 * making / static_cast<double>(frames), "ms");
        t = Clock::now();
        for (std::uint64_t i = 0; i < frames; ++i) kestro::set_window_image(r, window.frame(i));
        print_figure("new window picture (set_window_image)",
                     1000.0 * (seconds_since(t) - making) / static_cast<double>(frames), "ms");
        t = Clock::now();
        for (std::uint64_t i = 0; i < frames; ++i) {
            kestro::set_window_image(r, window.frame(i));
            (void)kestro::push_frame(r);
        }
        print_figure("compose + hash, distinct frame", 1000.0 * seconds_since(t) / static_cast<double>(frames), "ms");
        t = Clock::now();
        for (std::uint64_t i = 0; i < frames; ++i) (void)kestro::frame_hash(r.previous);
        print_figure("of which the frame hash", 1000.0 * seconds_since(t) / static_cast<double>(frames), "ms");
        t = Clock::now();
        for (std::uint64_t i = 0; i < frames; ++i) (void)kestro::push_frame(r);
        print_figure("held frame (no compose, no hash)", 1000.0 * seconds_since(t) / static_cast<double>(frames), "ms");
        t = Clock::now();
        for (int i = 0; i < 20; ++i) {
            r.overlays.caption.reset();  // no frames pushed for the one before
            (void)kestro::draw_caption(r, "A caption of a few words " + std::to_string(i), 0);
        }
        print_figure("caption drawn (layout + librsvg)", 1000.0 * seconds_since(t) / 20, "ms");
        t = Clock::now();
        for (int i = 0; i < 5; ++i)
            (void)kestro::render_card_svg(
                kestro::title_card_svg(kWidth, kHeight, false, "Title " + std::to_string(i), "Subtitle"), kWidth,
                kHeight);
        print_figure("title card drawn (layout + librsvg)", 1000.0 * seconds_since(t) / 5, "ms");
    }

    if (!kestro::find_ffmpeg()) {
        std::printf("ffmpeg not found: no encoder figures\n");
        std::filesystem::remove_all(dir);
        return 0;
    }
    // Alternate the two runs and keep the best of each: the machine is shared.
    double alone = 0, full = 0;
    bool all_distinct = true;
    for (int round = 0; round < 3; ++round) {
        alone = std::max(alone, ffmpeg_alone(dir / "alone.mp4", frames, window));
        bool ok = false;
        full = std::max(full, recorded(dir / "recorded.mp4", frames, window, &ok));
        all_distinct = all_distinct && ok;
    }
    print_figure("ffmpeg fed raw frames alone", alone, "fps");
    print_figure("recording (compose, hash, encoder)", full, "fps");
    print_figure("ratio", alone > 0 ? 100.0 * full / alone : 0, "%");
    std::printf("every recorded frame distinct: %s\n", all_distinct ? "yes" : "no");
    std::filesystem::remove_all(dir);
    return 0;
}

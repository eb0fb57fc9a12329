#include "kestro/record.h"

#include <gtest/gtest.h>

#include "scratch_files.h"

#include <fstream>
#include <sstream>

namespace kestro {
namespace {

const test::ScratchRoot scratch_root("kestro-record-test");

std::filesystem::path scratch(const std::string& name) { return scratch_root.folder(name); }

using test::slurp;

std::vector<std::uint8_t> solid(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
    return std::vector<std::uint8_t>(std::size_t{w} * h * 4, v);
}

TEST(FrameHash, WordsThenTailBytes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint64_t hash;
    };
    std::vector<std::uint8_t> eleven;
    for (std::uint8_t i = 0; i < 11; ++i) eleven.push_back(i);
    const std::string abc = "abcdefgh";
    std::vector<Case> cases = {
        {{}, 0x9e3779b97f4a7c15ULL},
        {eleven, 0x161ec249af0811ccULL},
        {std::vector<std::uint8_t>(abc.begin(), abc.end()), 0x81136f665a59a24fULL},
    };
    for (const auto& c : cases) EXPECT_EQ(frame_hash(c.bytes), c.hash) << c.bytes.size();
    EXPECT_EQ(hex16(kFnvOffset), "cbf29ce484222325");
    EXPECT_EQ(hex16(0x2a), "000000000000002a");
}

TEST(Counts, RoundHalfAwayInFloatAndSaturate) {
    EXPECT_EQ(frames_for(1.5f, 30), 45u);
    EXPECT_EQ(frames_for(0.25f, 30), 8u);   // 7.5
    EXPECT_EQ(frames_for(0.35f, 30), 11u);  // 10.5 in float
    EXPECT_EQ(frames_for(0.7f, 30), 21u);
    EXPECT_EQ(frames_for(1.4f, 30), 42u);
    EXPECT_EQ(frames_for(-2.0f, 30), 0u);
    EXPECT_EQ(round_count(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(round_count(1e30f), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(frames_for(0.25f, 1), 0u);
}

TEST(Names, StemFolderAndSiblings) {
    struct Case {
        const char* video;
        const char* folder;
        const char* srt;
    };
    const Case cases[] = {
        {"out/talk.final.mp4", "out/talk.final_frames", "out/talk.final.srt"},
        {"out/.mp4", "out/.mp4_frames", "out/.mp4.srt"},
        {"clip", "clip_frames", "clip.srt"},
        {"out/..", "out/../video_frames", "out/../video.srt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frames_folder(c.video).string(), c.folder) << c.video;
        EXPECT_EQ(sibling_file(c.video, "srt").string(), c.srt) << c.video;
    }
}

TEST(Commands, MakeVideoQuotesTheNameForAShell) {
    EXPECT_EQ(make_video_command(30, "/tmp/out/demo.mp4"),
              "ffmpeg -f concat -safe 0 -i frames.txt -vf \"fps=30,pad=ceil(iw/2)*2:ceil(ih/2)*2\" -c:v libx264 "
              "-crf 18 -pix_fmt yuv420p -movflags +faststart \"demo.mp4\"");
    struct Case {
        const char* text;
        const char* quoted;
    };
    const Case cases[] = {
        {"a b.mp4", "\"a b.mp4\""}, {"it's.mp4", "\"it's.mp4\""}, {"$HOME.mp4", "'$HOME.mp4'"}, {"a\"b", "'a\"b'"},
        {"`x`", "'`x`'"},           {"a\\b", "'a\\b'"},           {"hi!'s", "'hi!'\\''s'"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell_quote(c.text), c.quoted) << c.text;
}

TEST(PictureSink, OnePicturePerRunWithDurations) {
    auto dir = scratch("pictures");
    auto sink = FrameSink::open(dir / "demo.mp4", std::nullopt, false, 4, 2, 30);
    ASSERT_TRUE(sink.ok()) << sink.error();
    FrameCounter counter;
    auto a = solid(4, 2, 10), b = solid(4, 2, 20), c = solid(4, 2, 30);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(counter.write(sink.value(), a, "a").ok());
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(counter.write(sink.value(), b, "b").ok());
    ASSERT_TRUE(counter.write(sink.value(), c, "c").ok());
    ASSERT_TRUE(sink.value().finish().ok());
    EXPECT_EQ(slurp(dir / "demo_frames" / "frames.txt"),
              "ffconcat version 1.0\nfile 'f000001.png'\nduration 1.333333\nfile 'f000002.png'\nduration "
              "0.066667\nfile 'f000003.png'\nduration 0.033333\nfile 'f000003.png'\n");
    EXPECT_EQ(sink.value().pictures_written(), 3u);
    EXPECT_EQ(counter.frames, 43u);
    EXPECT_EQ(counter.distinct, 3u);
    EXPECT_TRUE(std::filesystem::exists(dir / "demo_frames" / "f000003.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "demo_frames" / "f000004.png"));
}

TEST(PictureSink, NeighboursOnlyAreMergedAndEmptyListStaysBare) {
    auto dir = scratch("neighbours");
    auto sink = FrameSink::open(dir / "x.mp4", std::nullopt, false, 2, 2, 30);
    ASSERT_TRUE(sink.ok());
    FrameCounter counter;
    auto one = solid(2, 2, 1), two = solid(2, 2, 2);
    ASSERT_TRUE(counter.write(sink.value(), one, "1").ok());
    ASSERT_TRUE(counter.write(sink.value(), two, "2").ok());
    ASSERT_TRUE(counter.write(sink.value(), one, "3").ok());
    EXPECT_EQ(sink.value().pictures_written(), 3u);
    EXPECT_EQ(counter.distinct, 3u);
    std::vector<std::uint8_t> short_frame(4, 0);
    EXPECT_EQ(counter.write(sink.value(), short_frame, "4").error(), "frame size");

    auto empty = FrameSink::open(dir / "y.mp4", std::nullopt, false, 2, 2, 30);
    ASSERT_TRUE(empty.ok());
    ASSERT_TRUE(empty.value().finish().ok());
    EXPECT_EQ(slurp(dir / "y_frames" / "frames.txt"), "ffconcat version 1.0\n");
}

TEST(FrameCounter, EqualKeysSkipHashingAndOffWritesNothing) {
    auto sink = FrameSink::open("", std::string("ffmpeg"), false, 2, 1, 30);
    ASSERT_TRUE(sink.ok());
    EXPECT_EQ(sink.value().kind(), FrameSink::Kind::Off);
    FrameCounter counter;
    auto a = solid(2, 1, 5), b = solid(2, 1, 6);
    ASSERT_TRUE(counter.write(sink.value(), a, "k").ok());
    // Same key: the previous hash is reused without reading the pixels.
    ASSERT_TRUE(counter.write(sink.value(), b, "k").ok());
    std::uint64_t h = frame_hash(a);
    EXPECT_EQ(counter.digest, digest_step(digest_step(kFnvOffset, h), h));
    EXPECT_EQ(counter.distinct, 1u);
    EXPECT_EQ(counter.frames, 2u);
}

Overlays fresh(std::uint32_t fps) {
    Overlays o;
    o.fps = fps;
    o.width = 1920;
    o.height = 1080;
    return o;
}

TEST(FrameKeys, FreshRingPulseAndCard) {
    auto o = fresh(30);
    EXPECT_EQ(plan_frame(o, 0).key, "1:[0.0, 0.0, 1.0, 1.0]:None:l");
    o.pointer = Point{0.5f, 0.25f};
    o.dark = true;
    EXPECT_EQ(plan_frame(o, 0).key, "1:[0.0, 0.0, 1.0, 1.0]:Some([0.5, 0.25]):d");

    // Ring of 30 frames from frame 10: k = 8.
    o = fresh(30);
    o.ring = Ring{Rect{0.1f, 0.2f, 0.3f, 0.4f}, 10, 40};
    struct Case {
        std::uint64_t n;
        std::optional<float> a;
    };
    const Case rings[] = {{9, std::nullopt}, {10, 0.0f}, {14, 0.5f}, {25, 1.0f}, {39, 0.125f}, {40, std::nullopt}};
    for (const auto& c : rings) {
        auto plan = plan_frame(o, c.n);
        EXPECT_EQ(plan.ring, c.a) << c.n;
    }
    EXPECT_EQ(plan_frame(o, 14).key, "1:[0.0, 0.0, 1.0, 1.0]:None:ring[0.1, 0.2, 0.3, 0.4]0.500:l");

    // Pulse lasts 11 frames at 30 fps, 1 at 1 fps.
    o = fresh(30);
    o.pulse = Pulse{Point{0.5f, 0.5f}, 5};
    EXPECT_EQ(plan_frame(o, 15).key, "1:[0.0, 0.0, 1.0, 1.0]:None:click10:l");
    EXPECT_FALSE(plan_frame(o, 16).pulse);
    o = fresh(1);
    o.pulse = Pulse{Point{0.5f, 0.5f}, 5};
    EXPECT_TRUE(plan_frame(o, 5).pulse);
    EXPECT_FALSE(plan_frame(o, 6).pulse);

    // Held card: 15 fade frames at 30 fps, then dropped; at 1 fps strength 0.5.
    o = fresh(30);
    o.card_start = 100;
    EXPECT_EQ(plan_frame(o, 100).key, "1:[0.0, 0.0, 1.0, 1.0]:None:fade0.9375:l");
    EXPECT_TRUE(plan_frame(o, 114).card);
    EXPECT_FALSE(plan_frame(o, 115).card);
    EXPECT_FALSE(o.card_start);
    o = fresh(1);
    o.card_start = 3;
    EXPECT_EQ(plan_frame(o, 3).card, 0.5f);
    EXPECT_FALSE(plan_frame(o, 4).card);
}

TEST(FrameKeys, CaptionMovesAwayFromTheClickTargetInElevenSteps) {
    auto o = fresh(30);
    o.caption = CaptionPlace{800, 100, 0, 300, 480, 900.0f, 40.0f, 0.0f};
    auto first = plan_frame(o, 0);
    EXPECT_EQ(first.key, "1:[0.0, 0.0, 1.0, 1.0]:None:cap0:300:0.125:0.000:l");
    EXPECT_EQ(first.caption_y, 900);
    // A target under the box at its bottom place: the caption climbs.
    o.click_target = Rect{0.3f, 0.85f, 0.1f, 0.05f};
    int frames = 0;
    while (o.caption->place < 1.0f && frames < 100) {
        plan_frame(o, static_cast<std::uint64_t>(1 + frames));
        ++frames;
    }
    EXPECT_EQ(frames, 11);
    auto top = plan_frame(o, 50);
    EXPECT_EQ(top.caption_y, 40);
    EXPECT_EQ(top.caption, 1.0f);
    // A target far from the box: back down.
    o.click_target = Rect{0.0f, 0.0f, 0.05f, 0.05f};
    plan_frame(o, 51);
    EXPECT_LT(o.caption->place, 1.0f);
}

TEST(Zoom, TargetsAndSteps) {
    struct Case {
        std::optional<Rect> region;
        Rect view;
    };
    const Case cases[] = {
        {std::nullopt, Rect{0, 0, 1, 1}},
        {Rect{0.0f, 0.0f, 0.05f, 0.05f}, Rect{0, 0, 0.32f, 0.32f}},          // tiny, kept inside
        {Rect{0.9f, 0.9f, 0.05f, 0.05f}, Rect{0.68f, 0.68f, 0.32f, 0.32f}},  // tiny at the far corner
        {Rect{0.4f, 0.4f, 0.2f, 0.1f}, Rect{0.34f, 0.29f, 0.32f, 0.32f}},    // 1.16 x 0.2 is below 0.32
        {Rect{0.0f, 0.0f, 0.9f, 0.2f}, Rect{0, 0, 1, 1}},                    // wider than 1/1.16
    };
    for (const auto& c : cases) {
        Rect v = zoom_target(c.region);
        EXPECT_NEAR(v.x, c.view.x, 1e-6);
        EXPECT_NEAR(v.y, c.view.y, 1e-6);
        EXPECT_NEAR(v.w, c.view.w, 1e-6);
        EXPECT_EQ(v.w, v.h);
    }
    Rect from{}, to{0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_NEAR(zoom_step(from, to, 1, 2).x, 0.25f, 1e-6);  // e(0.5) = 0.5
    Rect last = zoom_step(from, to, 2, 2);
    EXPECT_EQ(last.x, 0.5f);
    EXPECT_EQ(last.w, 0.5f);
}

TEST(ScaleFrame, CopyStretchAndView) {
    Image window{2, 1, {0, 0, 0, 7, 200, 100, 50, 9}};
    Image same = scale_frame(window, Rect{}, 2, 1);
    EXPECT_EQ(same.rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 200, 100, 50, 255}));
    // Stretched to 4 x 2: the outer columns clamp, the inner ones blend.
    Image wide = scale_frame(window, Rect{}, 4, 2);
    ASSERT_EQ(wide.rgba.size(), 32u);
    EXPECT_EQ(wide.rgba[0], 0);
    EXPECT_EQ(wide.rgba[4], 50);   // sx 0.25
    EXPECT_EQ(wide.rgba[8], 150);  // sx 0.75
    EXPECT_EQ(wide.rgba[12], 200);
    EXPECT_EQ(wide.rgba[16 + 8], 150);
    EXPECT_EQ(wide.rgba[3], 255);
    // The right half of the picture through the view.
    Image half = scale_frame(window, Rect{0.5f, 0, 0.5f, 1}, 1, 1);
    EXPECT_EQ(half.rgba, (std::vector<std::uint8_t>{200, 100, 50, 255}));
}

}  // namespace
}  // namespace kestro

namespace kestro {
namespace {

std::string shell_output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

void write_script(const std::filesystem::path& file, const std::string& body) {
    std::ofstream(file) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

Step encode(const std::filesystem::path& video, std::uint32_t w, std::uint32_t h, int frames,
            const std::string& program = "ffmpeg") {
    auto sink = FrameSink::open(video, program, false, w, h, 30);
    if (!sink.ok()) return sink.error();
    FrameCounter counter;
    for (int i = 0; i < frames; ++i) {
        auto pixels = solid(w, h, static_cast<std::uint8_t>(i * 20));
        if (auto r = counter.write(sink.value(), pixels, std::to_string(i)); !r.ok()) return r;
    }
    return sink.value().finish();
}

TEST(Encoder, OddSizeBecomesYuv420pFromARelativeDashPath) {
    auto dir = scratch("encoder");
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // A name that ffmpeg would read as an option were it not made absolute.
    auto made = encode("-odd.mp4", 33, 17, 10);
    std::filesystem::current_path(old);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(
        shell_output("ffprobe -v error -select_streams v:0 -show_entries stream=pix_fmt,width,height -of csv=p=0 '" +
                     (dir / "-odd.mp4").string() + "'"),
        "34,18,yuv420p\n");
    ASSERT_TRUE(encode(dir / "again.mp4", 33, 17, 10).ok());
    EXPECT_EQ(slurp(dir / "-odd.mp4"), slurp(dir / "again.mp4"));  // identical runs, identical bytes
}

TEST(Encoder, FailedEncoderLeavesNoVideo) {
    auto dir = scratch("fake");
    // Takes every frame, writes a partial file, then fails.
    write_script(dir / "ffmpeg", "cat >/dev/null\neval last=\\${$#}\necho partial > \"$last\"\nexit 1\n");
    auto r = encode(dir / "out.mp4", 8, 8, 3, (dir / "ffmpeg").string());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "ffmpeg could not write " + (dir / "out.mp4").string() + " (exit status: 1)");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.mp4"));
    // An encoder that goes away: the writes fail instead of ending the program.
    write_script(dir / "quitter", "exit 1\n");
    auto gone = encode(dir / "gone.mp4", 64, 64, 100, (dir / "quitter").string());
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error(), "ffmpeg stopped taking frames: Broken pipe");
    auto missing = FrameSink::open(dir / "x.mp4", (dir / "nothing-here").string(), false, 8, 8, 30);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "could not start ffmpeg: No such file or directory");
}

TEST(Encoder, FindFfmpegFromTheEnvironmentOrThePath) {
    auto dir = scratch("find");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::unsetenv("KESTRO_FFMPEG");
    EXPECT_EQ(find_ffmpeg(), std::optional<std::string>("ffmpeg"));
    ::setenv("PATH", dir.c_str(), 1);
    EXPECT_FALSE(find_ffmpeg());
    ::setenv("KESTRO_FFMPEG", (dir / "none").c_str(), 1);
    EXPECT_FALSE(find_ffmpeg());
    std::ofstream(dir / "some-file") << "x";
    ::setenv("KESTRO_FFMPEG", (dir / "some-file").c_str(), 1);
    EXPECT_EQ(find_ffmpeg(), std::optional<std::string>((dir / "some-file").string()));
    ::unsetenv("KESTRO_FFMPEG");
    ::setenv("PATH", path.c_str(), 1);
}

TEST(PictureSink, MakeVideoInTheFolderMakesTheVideo) {
    auto dir = scratch("make video");
    auto sink = FrameSink::open(dir / "it's.mp4", std::nullopt, false, 33, 17, 30);
    ASSERT_TRUE(sink.ok());
    FrameCounter counter;
    for (int i = 0; i < 43; ++i) {
        auto pixels = solid(33, 17, i < 40 ? 10 : i < 42 ? 90 : 200);
        ASSERT_TRUE(counter.write(sink.value(), pixels, i < 40 ? "a" : i < 42 ? "b" : "c").ok());
    }
    ASSERT_TRUE(sink.value().finish().ok());
    auto folder = dir / "it's_frames";
    std::string command =
        "cd " + shell_quote(folder.string()) + " && " + make_video_command(30, dir / "it's.mp4") + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string frames = shell_output(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames,pix_fmt -of csv=p=0 \"" +
        (folder / "it's.mp4").string() + "\"");
    EXPECT_EQ(frames.substr(0, 8), "yuv420p,");
    EXPECT_GE(std::stoi(frames.substr(8)), 43);
}

}  // namespace
}  // namespace kestro

namespace kestro {
namespace {

TEST(Report, CountingKeysAudioAndPictureKeys) {
    FrameCounter none;
    EXPECT_EQ(kz::json::write(recording_report(none, 30, 640, 480)),
              "{\"frames\":0,\"fps\":30,\"seconds\":0,\"width\":640,\"height\":480,\"distinct_frames\":0,"
              "\"digest\":\"cbf29ce484222325\"}");
    FrameCounter c;
    c.frames = 45;
    EXPECT_EQ(recording_report(c, 30, 1, 1).find("seconds")->number_text(), "1.5");
    c.frames = 1;
    EXPECT_EQ(recording_report(c, 30, 1, 1).find("seconds")->number_text(), "0.033");
    EXPECT_EQ(kz::json::write(muxed_audio(-16.0f, -16.04)),
              "{\"codec\":\"aac\",\"rate\":48000,\"loudness_target_lufs\":-16,\"loudness_lufs\":-16}");
    EXPECT_EQ(kz::json::write(muxed_audio(std::nullopt, std::nullopt)),
              "{\"codec\":\"aac\",\"rate\":48000,\"loudness_target_lufs\":null,\"loudness_lufs\":null}");
    EXPECT_EQ(muxed_audio(-23.0f, -22.96).find("loudness_lufs")->number_text(), "-23");

    auto dir = scratch("report");
    auto sink = FrameSink::open(dir / "talk.mp4", std::nullopt, false, 2, 2, 30);
    ASSERT_TRUE(sink.ok());
    auto report = recording_report(none, 30, 2, 2);
    add_picture_keys(report, sink.value(), 30);
    EXPECT_EQ(report.find("frames_folder")->as_string(), (dir / "talk_frames").string());
    EXPECT_EQ(report.find("frames_written")->number_text(), "0");
    EXPECT_EQ(report.members().back().first, "note");
}

}  // namespace
}  // namespace kestro

namespace kestro {
namespace {

TEST(Recording, StartsOnTheWindowPictureAndCountsFrames) {
    auto dir = scratch("recording");
    Image window{3, 2, std::vector<std::uint8_t>(24, 7)};
    auto started = start_recording(RecordStart{dir / "talk.mp4", 30, true, true, false}, window);
    ASSERT_TRUE(started.ok()) << started.error();
    Recording& r = started.value();
    EXPECT_EQ(r.sink.kind(), FrameSink::Kind::Pictures);
    EXPECT_EQ(r.window.rgba[3], 255);
    EXPECT_EQ(plan_frame(r.overlays, 0).key, "1:[0.0, 0.0, 1.0, 1.0]:None:l");
    for (int i = 0; i < 90; ++i) ASSERT_TRUE(write_frame(r, r.window.rgba, "held").ok());
    EXPECT_EQ(r.counter.frames, 90u);
    EXPECT_EQ(r.sink.pictures_written(), 1u);
    ASSERT_TRUE(r.sink.finish().ok());
    EXPECT_NE(slurp(dir / "talk_frames" / "frames.txt").find("duration 3.000000\n"), std::string::npos);

    // A ring that has not ended goes with the next window picture.
    r.overlays.ring = Ring{Rect{}, 80, 200};
    set_window_image(r, window);
    EXPECT_EQ(r.overlays.generation, 2u);
    EXPECT_FALSE(r.overlays.ring);
    r.overlays.ring = Ring{Rect{}, 10, 50};
    set_window_image(r, window);
    EXPECT_TRUE(r.overlays.ring);

    auto off = start_recording(RecordStart{"", 30, true, false, true}, window);
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(off.value().sink.kind(), FrameSink::Kind::Off);
    EXPECT_EQ(plan_frame(off.value().overlays, 0).key.back(), 'd');
    std::ofstream(dir / "file") << "x";
    auto blocked = start_recording(RecordStart{dir / "file" / "v.mp4", 30, true, true, false}, window);
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().rfind("could not make " + (dir / "file" / "v_frames").string() + ": ", 0), 0u);
}

}  // namespace
}  // namespace kestro

namespace kestro {
namespace {

Recording silent_recording(std::uint32_t w, std::uint32_t h, std::uint32_t fps, std::uint8_t grey) {
    Image window{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, grey)};
    auto r = start_recording(RecordStart{"", fps, true, false, false}, window);
    return std::move(r).value();
}

const std::uint8_t* pixel(const Recording& r, std::uint32_t x, std::uint32_t y) {
    return r.previous.data() + (std::size_t{y} * r.width + x) * 4;
}

TEST(Compose, HeldFramesAreCopiesAndCountsFollowTheSeconds) {
    auto r = silent_recording(8, 4, 30, 90);
    ASSERT_TRUE(hold_frames(r, 1.5f).ok());
    EXPECT_EQ(r.counter.frames, 45u);
    EXPECT_EQ(r.counter.distinct, 1u);
    EXPECT_EQ(r.previous, r.window.rgba);
    ASSERT_TRUE(highlight_frames(r, Rect{0.1f, 0.1f, 0.2f, 0.2f}, 0).ok());
    EXPECT_EQ(r.counter.frames, 45u);
    // Zoom out while whole: N frames with one key, all merged.
    ASSERT_TRUE(zoom_frames(r, std::nullopt, 0.9f).ok());
    EXPECT_EQ(r.counter.frames, 45u + 27u);
    EXPECT_EQ(r.counter.distinct, 1u);
    ASSERT_TRUE(zoom_frames(r, Rect{0.0f, 0.0f, 0.1f, 0.1f}, 0.1f).ok());
    EXPECT_EQ(r.counter.frames, 75u);
    EXPECT_EQ(r.overlays.view.w, 0.32f);
}

TEST(Compose, RingPointerAndCardAreDrawn) {
    auto r = silent_recording(216, 108, 30, 128);  // scale 0.1
    ASSERT_TRUE(highlight_frames(r, Rect{0.25f, 0.25f, 0.5f, 0.5f}, 1.0f).ok());
    // A ring at full strength (a new window generation gives a new key);
    // its line runs 0.6 px outside the region's left edge at x 54.
    r.overlays.ring = Ring{Rect{0.25f, 0.25f, 0.5f, 0.5f}, 0, 1000};
    r.overlays.generation = 5;  // a new key
    ASSERT_TRUE(push_frame(r).ok());
    const std::uint8_t* edge = pixel(r, 53, 54);
    EXPECT_GT(edge[0], edge[1]);  // the accent is red above green
    const std::uint8_t* inside = pixel(r, 108, 54);
    EXPECT_EQ(inside[0], 128);
    EXPECT_EQ(edge[3], 255);

    // The click: 21 glide frames and 11 pulse frames at 30 fps.
    auto c = silent_recording(200, 100, 30, 200);
    ASSERT_TRUE(add_click_overlay(c, Rect{100, 50, 50, 20}, false).ok());
    EXPECT_EQ(c.counter.frames, 32u);
    ASSERT_TRUE(c.overlays.pointer);
    EXPECT_FLOAT_EQ(c.overlays.pointer->x, 0.625f);
    EXPECT_FLOAT_EQ(c.overlays.pointer->y, 0.6f);
    EXPECT_EQ(c.overlays.ring->start, 10u);
    EXPECT_EQ(c.overlays.ring->end, 63u);
    auto off = silent_recording(200, 100, 30, 200);
    off.pointer = false;
    ASSERT_TRUE(add_click_overlay(off, Rect{100, 50, 50, 20}, true).ok());
    EXPECT_EQ(off.counter.frames, 0u);

    // A black card over a white window at 1 fps: strength 0.5 on the frame after it.
    auto k = silent_recording(4, 2, 1, 255);
    k.card = Image{4, 2, std::vector<std::uint8_t>(32, 0)};
    for (std::size_t i = 3; i < 32; i += 4) k.card.rgba[i] = 255;
    k.overlays.card_start = 0;
    ASSERT_TRUE(push_frame(k).ok());
    EXPECT_NEAR(pixel(k, 1, 1)[0], 128, 1);
    ASSERT_TRUE(push_frame(k).ok());
    EXPECT_EQ(pixel(k, 1, 1)[0], 255);
}

TEST(Compose, ChaptersWaitForTheNarration) {
    auto r = silent_recording(4, 4, 30, 10);
    r.narration_end = 20;
    ASSERT_TRUE(mark_chapter(r, "  Intro \n").ok());
    EXPECT_EQ(r.counter.frames, 20u);
    ASSERT_EQ(r.chapters.size(), 1u);
    EXPECT_EQ(r.chapters[0].frame, 20u);
    EXPECT_EQ(r.chapters[0].title, "Intro");
    ASSERT_TRUE(mark_chapter(r, " ").ok());
    EXPECT_EQ(r.chapters.size(), 1u);
}

}  // namespace
}  // namespace kestro

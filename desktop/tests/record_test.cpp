#include "kestro/record.h"

#include <gtest/gtest.h>

// The step executor holds a recording beside the window's state and the
// script's steps: their names must not collide.
#include "kestro/action.h"
#include "kestro/app.h"
#include "kestro/files.h"

#include "scratch_files.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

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
    o.ring = Ring{FracRect{0.1f, 0.2f, 0.3f, 0.4f}, 10, 40};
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
    o.click_target = FracRect{0.3f, 0.85f, 0.1f, 0.05f};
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
    o.click_target = FracRect{0.0f, 0.0f, 0.05f, 0.05f};
    plan_frame(o, 51);
    EXPECT_LT(o.caption->place, 1.0f);
}

TEST(Zoom, TargetsAndSteps) {
    struct Case {
        std::optional<FracRect> region;
        FracRect view;
    };
    const Case cases[] = {
        {std::nullopt, FracRect{0, 0, 1, 1}},
        {FracRect{0.0f, 0.0f, 0.05f, 0.05f}, FracRect{0, 0, 0.32f, 0.32f}},          // tiny, kept inside
        {FracRect{0.9f, 0.9f, 0.05f, 0.05f}, FracRect{0.68f, 0.68f, 0.32f, 0.32f}},  // tiny at the far corner
        {FracRect{0.4f, 0.4f, 0.2f, 0.1f}, FracRect{0.34f, 0.29f, 0.32f, 0.32f}},    // 1.16 x 0.2 is below 0.32
        {FracRect{0.0f, 0.0f, 0.9f, 0.2f}, FracRect{0, 0, 1, 1}},                    // wider than 1/1.16
    };
    for (const auto& c : cases) {
        FracRect v = zoom_target(c.region);
        EXPECT_NEAR(v.x, c.view.x, 1e-6);
        EXPECT_NEAR(v.y, c.view.y, 1e-6);
        EXPECT_NEAR(v.w, c.view.w, 1e-6);
        EXPECT_EQ(v.w, v.h);
    }
    FracRect from{}, to{0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_NEAR(zoom_step(from, to, 1, 2).x, 0.25f, 1e-6);  // e(0.5) = 0.5
    FracRect last = zoom_step(from, to, 2, 2);
    EXPECT_EQ(last.x, 0.5f);
    EXPECT_EQ(last.w, 0.5f);
}

TEST(ScaleFrame, CopyStretchAndView) {
    Picture window{2, 1, {0, 0, 0, 7, 200, 100, 50, 9}};
    Picture same = scale_frame(window, FracRect{}, 2, 1);
    EXPECT_EQ(same.rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 200, 100, 50, 255}));
    // Stretched to 4 x 2: the outer columns clamp, the inner ones blend.
    Picture wide = scale_frame(window, FracRect{}, 4, 2);
    ASSERT_EQ(wide.rgba.size(), 32u);
    EXPECT_EQ(wide.rgba[0], 0);
    EXPECT_EQ(wide.rgba[4], 50);   // sx 0.25
    EXPECT_EQ(wide.rgba[8], 150);  // sx 0.75
    EXPECT_EQ(wide.rgba[12], 200);
    EXPECT_EQ(wide.rgba[16 + 8], 150);
    EXPECT_EQ(wide.rgba[3], 255);
    // The right half of the picture through the view.
    Picture half = scale_frame(window, FracRect{0.5f, 0, 0.5f, 1}, 1, 1);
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

Status encode(const std::filesystem::path& video, std::uint32_t w, std::uint32_t h, int frames,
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
    // A video made before keeps its name and bytes; no partial file stays.
    std::ofstream(dir / "old.mp4") << "an older video";
    ASSERT_FALSE(encode(dir / "old.mp4", 8, 8, 3, (dir / "ffmpeg").string()).ok());
    EXPECT_EQ(slurp(dir / "old.mp4"), "an older video");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ffmpeg", "old.mp4"}));
    // An encoder that goes away: the writes fail instead of ending the program.
    write_script(dir / "quitter", "exit 1\n");
    auto gone = encode(dir / "gone.mp4", 64, 64, 100, (dir / "quitter").string());
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error(), "ffmpeg stopped taking frames: Broken pipe");
    // An encoder that fails with a message (its disk is full): the step that
    // hands it frames hears of it when it checks, in the encoder's words.
    write_script(dir / "full", "echo 'x.mp4: No space left on device' >&2\necho 'Conversion failed!' >&2\nexit 1\n");
    auto full = FrameSink::open(dir / "full.mp4", (dir / "full").string(), false, 8, 8, 30);
    ASSERT_TRUE(full.ok());
    std::vector<std::uint8_t> frame = solid(8, 8, 1);
    Status taken = done();
    for (int i = 0; i < 200 && taken.ok(); ++i) {
        taken = full.value().write(frame, 1);
        if (taken.ok()) taken = full.value().check();
        if (taken.ok()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error(), "ffmpeg stopped taking frames: x.mp4: No space left on device");
    const Status finished = full.value().finish();
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error(), taken.error());
    EXPECT_FALSE(std::filesystem::exists(dir / "full.mp4"));
    auto missing = FrameSink::open(dir / "x.mp4", (dir / "nothing-here").string(), false, 8, 8, 30);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "could not start ffmpeg: No such file or directory");
}

// The encoder's exit status is not taken on trust: an encoder that ends with
// 0 but wrote an error line, or left an empty video, fails the recording,
// and the older video keeps its name and bytes.
TEST(Encoder, AFinishedVideoIsCheckedBeforeItTakesTheName) {
    auto dir = scratch("checked");
    struct Case {
        const char* name;
        const char* script;
        std::string error;
    };
    const std::string video = (dir / "old.mp4").string();
    const Case cases[] = {
        {"trailer",
         "cat >/dev/null\neval last=\\${$#}\nhead -c 4096 /dev/zero > \"$last\"\n"
         "echo \"[out#0/mp4] Error writing trailer of $last: No space left on device\" >&2\nexit 0\n",
         "ffmpeg could not write " + video + ": [out#0/mp4] Error writing trailer of "},
        {"empty", "cat >/dev/null\nexit 0\n", "ffmpeg could not write " + video + ": the video is empty"},
        {"gone", "cat >/dev/null\neval last=\\${$#}\nrm -f \"$last\"\nexit 0\n",
         "ffmpeg could not write " + video + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "old.mp4") << "an older video";
        write_script(dir / c.name, c.script);
        const Status made = encode(dir / "old.mp4", 8, 8, 3, (dir / c.name).string());
        ASSERT_FALSE(made.ok()) << c.name;
        EXPECT_TRUE(made.error().starts_with(c.error)) << c.name << ": " << made.error();
        EXPECT_EQ(slurp(dir / "old.mp4"), "an older video") << c.name;
        std::size_t parts = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            parts += entry.path().filename().string().find(".part") != std::string::npos;
        EXPECT_EQ(parts, 0u) << c.name;
    }
}

// A recording stopped on a nearly full disk (a small disk of its own where
// the machine allows it): the failure says the disk's message and the older
// video stays.
TEST(Encoder, AFullDiskKeepsTheOlderVideo) {
    auto dir = scratch("full-disk");
    const test::SmallDisk disk(dir, 512 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
    std::ofstream(dir / "lesson.mp4") << "an older video";
    disk.fill_leaving(48 * 1024);
    auto sink = FrameSink::open(dir / "lesson.mp4", "ffmpeg", false, 320, 240, 30);
    ASSERT_TRUE(sink.ok()) << sink.error();
    // Noise does not compress: the video outgrows the room left.
    std::vector<std::uint8_t> frame(320 * 240 * 4);
    std::uint32_t seed = 1;
    Status made = done();
    for (int i = 0; i < 60 && made.ok(); ++i) {
        for (auto& byte : frame) byte = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        made = sink.value().write(frame, static_cast<std::uint64_t>(i));
    }
    if (made.ok()) made = sink.value().finish();
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.error().find("No space left on device"), std::string::npos) << made.error();
    EXPECT_EQ(slurp(dir / "lesson.mp4"), "an older video");
}

// Part files of recordings whose process has ended are removed when the next
// recording into their folder starts; those of running processes stay, and
// so do files that only look alike.
TEST(Encoder, StalePartFilesGoAtTheNextStart) {
    auto dir = scratch("stale");
    // A process that has ended: a child, waited for.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child), alive = std::to_string(::getppid());
    const std::vector<std::string> stale = {".old.mp4." + dead + "-1.part.mp4", ".x.mp4." + dead + "-12.part.mp4"};
    const std::vector<std::string> kept = {".old.mp4." + alive + "-1.part.mp4", "old.mp4." + dead + "-1.part.mp4",
                                           ".old.mp4." + dead + "-1.mp4", ".notes.part.txt", "old.mp4"};
    for (const auto& name : stale) std::ofstream(dir / name) << "part";
    for (const auto& name : kept) std::ofstream(dir / name) << "kept";
    write_script(dir / "ffmpeg", "cat >/dev/null\neval last=\\${$#}\necho video > \"$last\"\n");
    ASSERT_TRUE(encode(dir / "new.mp4", 8, 8, 2, (dir / "ffmpeg").string()).ok());
    for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const auto& name : kept) EXPECT_EQ(slurp(dir / name), "kept") << name;
    EXPECT_EQ(slurp(dir / "new.mp4"), "video\n");
}

// The encoder's part file is made new before the encoder gets its name:
// links planted under the next names are passed over and their target stays
// as it was. A pipe nobody reads, or another user's link, at the video's path
// is refused in words before the encoder starts.
TEST(Encoder, PlantedPartFilesPipesAndLinks) {
    auto dir = scratch("planted");
    write_script(dir / "ffmpeg", "cat >/dev/null\neval last=\\${$#}\necho video > \"$last\"\n");
    std::ofstream(dir / "victim") << "precious";
    // The names the next part files would take.
    const std::string next = temporary_sibling(dir / "out.mp4").filename().string();
    const std::size_t dash = next.rfind('-');
    const int counter = std::stoi(next.substr(dash + 1));
    for (int n = counter + 1; n <= counter + 4; ++n)
        std::filesystem::create_symlink(dir / "victim",
                                        dir / (next.substr(0, dash + 1) + std::to_string(n) + ".part.mp4"));
    ASSERT_TRUE(encode(dir / "out.mp4", 8, 8, 2, (dir / "ffmpeg").string()).ok());
    EXPECT_EQ(slurp(dir / "victim"), "precious");
    EXPECT_EQ(slurp(dir / "out.mp4"), "video\n");

    ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
    auto piped = FrameSink::open(dir / "pipe.mp4", (dir / "ffmpeg").string(), false, 8, 8, 30);
    ASSERT_FALSE(piped.ok());
    EXPECT_EQ(piped.error(), (dir / "pipe.mp4").string() + " is a named pipe that nobody reads: not written");
    if (::geteuid() == 0) {
        std::filesystem::create_symlink(dir / "victim", dir / "linked.mp4");
        ASSERT_EQ(::lchown((dir / "linked.mp4").c_str(), 65534, 65534), 0);
        auto linked = FrameSink::open(dir / "linked.mp4", (dir / "ffmpeg").string(), false, 8, 8, 30);
        ASSERT_FALSE(linked.ok());
        EXPECT_EQ(linked.error(),
                  (dir / "linked.mp4").string() + " is a link of another user (uid 65534): not followed");
        EXPECT_EQ(slurp(dir / "victim"), "precious");
    }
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
    Picture window{3, 2, std::vector<std::uint8_t>(24, 7)};
    auto started = start_recording(RecordingOptions{dir / "talk.mp4", 30, true, true, false}, window);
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
    r.overlays.ring = Ring{FracRect{}, 80, 200};
    set_window_image(r, window);
    EXPECT_EQ(r.overlays.generation, 2u);
    EXPECT_FALSE(r.overlays.ring);
    r.overlays.ring = Ring{FracRect{}, 10, 50};
    set_window_image(r, window);
    EXPECT_TRUE(r.overlays.ring);

    auto off = start_recording(RecordingOptions{"", 30, true, false, true}, window);
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(off.value().sink.kind(), FrameSink::Kind::Off);
    EXPECT_EQ(plan_frame(off.value().overlays, 0).key.back(), 'd');
    std::ofstream(dir / "file") << "x";
    auto blocked = start_recording(RecordingOptions{dir / "file" / "v.mp4", 30, true, true, false}, window);
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().rfind("could not make " + (dir / "file" / "v_frames").string() + ": ", 0), 0u);
}

}  // namespace
}  // namespace kestro

namespace kestro {
namespace {

Recording silent_recording(std::uint32_t w, std::uint32_t h, std::uint32_t fps, std::uint8_t grey) {
    Picture window{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, grey)};
    auto r = start_recording(RecordingOptions{"", fps, true, false, false}, window);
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
    ASSERT_TRUE(highlight_frames(r, FracRect{0.1f, 0.1f, 0.2f, 0.2f}, 0).ok());
    EXPECT_EQ(r.counter.frames, 45u);
    // Zoom out while whole: N frames with one key, all merged.
    ASSERT_TRUE(zoom_frames(r, std::nullopt, 0.9f).ok());
    EXPECT_EQ(r.counter.frames, 45u + 27u);
    EXPECT_EQ(r.counter.distinct, 1u);
    ASSERT_TRUE(zoom_frames(r, FracRect{0.0f, 0.0f, 0.1f, 0.1f}, 0.1f).ok());
    EXPECT_EQ(r.counter.frames, 75u);
    EXPECT_EQ(r.overlays.view.w, 0.32f);
}

TEST(Compose, RingPointerAndCardAreDrawn) {
    auto r = silent_recording(216, 108, 30, 128);  // scale 0.1
    ASSERT_TRUE(highlight_frames(r, FracRect{0.25f, 0.25f, 0.5f, 0.5f}, 1.0f).ok());
    // A ring at full strength (a new window generation gives a new key);
    // its line runs 0.6 px outside the region's left edge at x 54.
    r.overlays.ring = Ring{FracRect{0.25f, 0.25f, 0.5f, 0.5f}, 0, 1000};
    r.overlays.generation = 5;  // a new key
    ASSERT_TRUE(push_frame(r).ok());
    const std::uint8_t* edge = pixel(r, 53, 54);
    EXPECT_GT(edge[0], edge[1]);  // the accent is red above green
    const std::uint8_t* inside = pixel(r, 108, 54);
    EXPECT_EQ(inside[0], 128);
    EXPECT_EQ(edge[3], 255);

    // The click: 21 glide frames and 11 pulse frames at 30 fps.
    auto c = silent_recording(200, 100, 30, 200);
    ASSERT_TRUE(add_click_overlay(c, FracRect{100, 50, 50, 20}, false).ok());
    EXPECT_EQ(c.counter.frames, 32u);
    ASSERT_TRUE(c.overlays.pointer);
    EXPECT_FLOAT_EQ(c.overlays.pointer->x, 0.625f);
    EXPECT_FLOAT_EQ(c.overlays.pointer->y, 0.6f);
    EXPECT_EQ(c.overlays.ring->start, 10u);
    EXPECT_EQ(c.overlays.ring->end, 63u);
    auto off = silent_recording(200, 100, 30, 200);
    off.pointer = false;
    ASSERT_TRUE(add_click_overlay(off, FracRect{100, 50, 50, 20}, true).ok());
    EXPECT_EQ(off.counter.frames, 0u);

    // A black card over a white window at 1 fps: strength 0.5 on the frame after it.
    auto k = silent_recording(4, 2, 1, 255);
    k.card = Picture{4, 2, std::vector<std::uint8_t>(32, 0)};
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
    // A title keeps to its line of the chapter list.
    ASSERT_TRUE(mark_chapter(r, "Poles\n0:00 Forged\r\u2028line").ok());
    ASSERT_EQ(r.chapters.size(), 2u);
    EXPECT_EQ(r.chapters[1].title, "Poles 0:00 Forged  line");
}

}  // namespace
}  // namespace kestro

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "png_files.h"

namespace kestro {
namespace {

using test::read_png;

std::array<int, 4> at(const Picture& p, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* q = p.rgba.data() + (std::size_t{y} * p.width + x) * 4;
    return {q[0], q[1], q[2], q[3]};
}

// The value of attribute `name` in the n-th (from 0) element `tag` of an SVG text.
std::string attribute(const std::string& svg, const std::string& tag, int n, const std::string& name) {
    std::size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        at = svg.find("<" + tag + " ", i == 0 ? 0 : at + 1);
        if (at == std::string::npos) return "(none)";
    }
    const std::size_t end = svg.find('>', at);
    const std::size_t a = svg.find(" " + name + "=\"", at);
    if (a == std::string::npos || a > end) return "(none)";
    const std::size_t v = a + name.size() + 3;
    return svg.substr(v, svg.find('"', v) - v);
}

// A number with one digit after the point, as the card SVGs write it.
std::string one_decimal_text(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

int count_of(const std::string& svg, const std::string& what) {
    int n = 0;
    for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
}

TEST(CardText, EscapeMeasureAndWrap) {
    EXPECT_EQ(escape_card_text("a&b <c> \"d\" 'e'"), "a&amp;b &lt;c&gt; &quot;d&quot; 'e'");

    EXPECT_EQ(measure_text(" \t\u00a0", false, 40), 0.0f);
    const float ab = measure_text("ab", false, 40), a_b = measure_text("a b", false, 40);
    EXPECT_GT(ab, 20.0f);
    EXPECT_LT(ab, 60.0f);
    EXPECT_GT(a_b, ab);  // the blank has an advance though it draws nothing
    EXPECT_GT(measure_text("Bold text", true, 40), measure_text("Bold text", false, 40));
    EXPECT_NEAR(measure_text("Scale", false, 80), 2 * measure_text("Scale", false, 40), 2.0f);
    // Escaped characters measure as they are shown, not as their entities.
    EXPECT_GT(measure_text("<&>", false, 40), 40.0f);
    EXPECT_LT(measure_text("<&>", false, 40), measure_text("&lt;&amp;&gt;", false, 40) / 2);

    const float two = measure_text("alpha beta", false, 30);
    struct Case {
        const char* text;
        float max_width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"  \n ", 100, {}},
        {"alpha   beta\tgamma", 10000, {"alpha beta gamma"}},
        {"alpha beta", two, {"alpha beta"}},  // exactly as wide fits
        {"alpha beta", two - 0.5f, {"alpha", "beta"}},
        {"Supercalifragilistic a", 20, {"Supercalifragilistic", "a"}},  // never broken
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_text(c.text, false, 30, c.max_width), c.lines) << c.text;
}

// Bounds keep the work and the lines of a wrap in hand for texts of any
// length: words too wide are broken into pieces that fit (all characters
// kept, none split inside), and past the last line "…" shows that the text
// goes on.
TEST(CardText, WrapBoundsBreakLongWordsAndStopAtTheLastLine) {
    const std::string word = std::string(300, 'm') + "\u00e9" + std::string(200, 'n');
    const auto pieces = wrap_text("to " + word + " end", false, 20, 300, {400, 0});
    ASSERT_GT(pieces.size(), 3u);
    EXPECT_EQ(pieces.front(), "to");
    std::string joined;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_LE(measure_text(pieces[i], false, 20), 400.0f) << pieces[i];
        joined += pieces[i];
    }
    EXPECT_EQ(joined, word + " end");  // the last piece goes on as a word
    // A word between the wrap width and the break width stays whole.
    EXPECT_EQ(wrap_text("Supercalifragilistic a", false, 30, 20, {10000, 0}),
              (std::vector<std::string>{"Supercalifragilistic", "a"}));

    std::string many;
    for (int i = 0; i < 400; ++i) many += "word" + std::to_string(i) + " ";
    const auto lines = wrap_text(many, false, 20, 300, {300, 4});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines.back().ends_with("…")) << lines.back();
    for (const std::string& line : lines) EXPECT_LE(measure_text(line, false, 20), 300.0f) << line;
    // Text that ends on the last line has no "…".
    EXPECT_EQ(wrap_text("alpha beta", false, 30, 10000, {10000, 1}), (std::vector<std::string>{"alpha beta"}));
}

// A caption of 100,000 characters without a blank is laid out at once: its
// box stays within the frame.
TEST(CardLayout, AHugeCaptionStaysInsideTheFrame) {
    const std::string text(100000, 'x');
    const CaptionBox box = caption_box(1280, 720, text);
    EXPECT_LE(box.width, 1272.0f);
    EXPECT_LE(box.height, 0.9f * 720);
    EXPECT_EQ(count_of(box.svg, "<text "), 20);  // (648 - 24) / 30 lines
    EXPECT_NE(box.svg.find("…</text></svg>"), std::string::npos);
    const std::string title = title_card_svg(1920, 1080, false, text, text);
    EXPECT_EQ(count_of(title, "<text "), 7 + 6);
}

TEST(CardLayout, TitleCardsAtFullAndSmallerSizes) {
    // One title line, no subtitle: baseline 565.2 and no accent bar.
    const std::string one = title_card_svg(1920, 1080, false, "Step response", "");
    EXPECT_EQ(one.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1920\" height=\"1080\">"
                        "<rect width=\"1920\" height=\"1080\" fill=\"#f6f4ef\"/><text x=\"",
                        0),
              0u)
        << one;
    EXPECT_EQ(attribute(one, "text", 0, "y"), "565.2");
    EXPECT_EQ(attribute(one, "text", 0, "font-size"), "70");
    EXPECT_EQ(attribute(one, "text", 0, "font-weight"), "700");
    EXPECT_EQ(attribute(one, "text", 0, "font-family"), "Liberation Sans, DejaVu Sans");
    EXPECT_EQ(attribute(one, "text", 0, "fill"), "#19171f");
    EXPECT_EQ(count_of(one, "<rect"), 1);
    const float w = measure_text("Step response", true, 70);
    char x[32];
    std::snprintf(x, sizeof x, "%.1f", static_cast<double>((1920 - w) / 2));
    EXPECT_EQ(attribute(one, "text", 0, "x"), x);

    // With a subtitle: the bar at 900.0, 551.0 and the subtitle line at 611.2.
    const std::string two = title_card_svg(1920, 1080, true, "Step response", "of a second-order <plant>");
    EXPECT_EQ(attribute(two, "rect", 0, "fill"), "#0b0b10");
    EXPECT_EQ(attribute(two, "rect", 1, "x"), "900.0");
    EXPECT_EQ(attribute(two, "rect", 1, "y"), "551.0");
    EXPECT_EQ(attribute(two, "rect", 1, "width"), "120.0");
    EXPECT_EQ(attribute(two, "rect", 1, "height"), "6.0");
    EXPECT_EQ(attribute(two, "rect", 1, "rx"), "3.0");
    EXPECT_EQ(attribute(two, "rect", 1, "fill"), "#f0347a");
    EXPECT_EQ(attribute(two, "text", 0, "y"), "520.9");  // top 454.4 + 66.5
    EXPECT_EQ(attribute(two, "text", 1, "y"), "611.2");
    EXPECT_EQ(attribute(two, "text", 1, "font-weight"), "(none)");
    EXPECT_EQ(attribute(two, "text", 1, "fill"), "#a4a1ad");
    EXPECT_NE(two.find(">of a second-order &lt;plant&gt;</text></svg>"), std::string::npos);
    // The text element after the title comes after the bar.
    EXPECT_LT(two.find("<rect x="), two.find("<text", two.find("<text") + 1));

    const std::string small = title_card_svg(1280, 720, false, "T", "S");
    EXPECT_EQ(attribute(small, "text", 0, "font-size"), "47");
    EXPECT_EQ(attribute(small, "text", 1, "font-size"), "24");

    // A word wider than 0.8 W stays one line, centred; one wider than the
    // frame is broken into pieces that fit it.
    const float word = measure_text("Supercalifragilistic", true, 70);
    const auto frame = static_cast<std::uint32_t>(word / 0.9f);
    const std::string wide = title_card_svg(frame, 1080, false, "Supercalifragilistic", "");
    EXPECT_EQ(count_of(wide, "<text"), 1);
    EXPECT_EQ(attribute(wide, "text", 0, "x"), one_decimal_text((static_cast<float>(frame) - word) / 2));
    const std::string wider = title_card_svg(200, 1080, false, "Supercalifragilistic", "");
    EXPECT_GT(count_of(wider, "<text"), 1);

    // Nothing to say: a card of plain background.
    EXPECT_EQ(title_card_svg(640, 360, false, " ", ""),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"360\"><rect width=\"640\" "
              "height=\"360\" fill=\"#f6f4ef\"/></svg>");
}

TEST(CardLayout, CaptionBoxes) {
    // Two lines at 1920 x 1080: size 34, box height 124, lines at 51.3 and 95.3.
    std::string longer;
    for (int i = 0; i < 7; ++i) longer += "a longer caption text ";
    const CaptionBox big = caption_box(1920, 1080, longer);
    EXPECT_EQ(count_of(big.svg, "<text"), 2) << big.svg;
    EXPECT_EQ(big.height, 124.0f);
    EXPECT_LE(big.width, 0.78f * 1920 + 1);
    EXPECT_EQ(attribute(big.svg, "text", 0, "y"), "51.3");
    EXPECT_EQ(attribute(big.svg, "text", 1, "y"), "95.3");
    EXPECT_EQ(attribute(big.svg, "text", 0, "font-size"), "34");
    EXPECT_EQ(attribute(big.svg, "rect", 0, "rx"), "14");
    EXPECT_EQ(attribute(big.svg, "rect", 0, "stroke-width"), "2");
    EXPECT_EQ(attribute(big.svg, "rect", 0, "fill-opacity"), "0.86");

    const CaptionBox small = caption_box(1280, 720, "Short");
    EXPECT_EQ(attribute(small.svg, "text", 0, "font-size"), "23");
    EXPECT_EQ(attribute(small.svg, "rect", 0, "rx"), "9");
    EXPECT_EQ(attribute(small.svg, "rect", 0, "stroke-width"), "1.3333334");
    EXPECT_EQ(small.height, 54.0f);  // 2 x 12 + 30
    EXPECT_EQ(small.width, std::ceil(40 + measure_text("Short", false, 23)));
    EXPECT_EQ(attribute(small.svg, "text", 0, "y"), "34.5");  // 12 + 0.98 x 23
    // A small frame keeps the font size at 12; a narrow one limits the box to W - 8.
    EXPECT_EQ(attribute(caption_box(426, 240, "tiny").svg, "text", 0, "font-size"), "12");
    EXPECT_EQ(caption_box(40, 720, "Averyveryverylongword").width, 32.0f);
}

TEST(CardPictures, TitleCardAndCaptionPixels) {
    const std::string svg = title_card_svg(640, 360, false, "Hi", "there");
    auto card = render_card_svg(svg, 640, 360);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->width, 640u);
    EXPECT_EQ(at(*card, 0, 0), (std::array<int, 4>{0xf6, 0xf4, 0xef, 255}));
    // Dark title pixels above the title's baseline, the accent bar under it.
    const auto baseline = static_cast<std::uint32_t>(std::stof(attribute(svg, "text", 0, "y")));
    int dark = 0;
    for (std::uint32_t x = 0; x < 640; ++x)
        for (std::uint32_t y = baseline - 15; y < baseline; ++y)
            if (at(*card, x, y)[0] < 80) ++dark;
    EXPECT_GT(dark, 20);
    const auto bar_y = static_cast<std::uint32_t>(std::stof(attribute(svg, "rect", 1, "y")));
    EXPECT_EQ(at(*card, 320, bar_y + 1), (std::array<int, 4>{0xc8, 0x15, 0x5a, 255}));

    // The caption: transparent outside its rounded corner, the translucent
    // box (premultiplied) inside, white text.
    const CaptionBox box = caption_box(640, 360, "Caption text");
    auto cap = render_card_svg(box.svg, static_cast<std::uint32_t>(box.width), static_cast<std::uint32_t>(box.height));
    ASSERT_TRUE(cap);
    EXPECT_EQ(at(*cap, 0, 0)[3], 0);
    const auto inside = at(*cap, 4, static_cast<std::uint32_t>(box.height / 2));
    EXPECT_NEAR(inside[3], 219, 1);  // 0.86 x 255
    EXPECT_LE(inside[0], inside[3]);
    int white = 0;
    for (std::uint32_t x = 0; x < cap->width; ++x)
        for (std::uint32_t y = 0; y < cap->height; ++y)
            if (at(*cap, x, y)[0] > 240) ++white;
    EXPECT_GT(white, 10);

    EXPECT_FALSE(render_card_svg("not svg", 10, 10));
    EXPECT_FALSE(render_card_svg(box.svg, 536870912u, 10));
    auto dot = render_card_svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5\" height=\"5\"/>", 0, 0);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->width, 1u);
    EXPECT_EQ(dot->rgba, std::vector<std::uint8_t>(4, 0));
}

TEST(TitleCards, FadeInFromBlackOrOverTheWindowThenHold) {
    auto dir = scratch("title-cards");
    Picture window{64, 36, {}};
    for (int i = 0; i < 64 * 36; ++i) window.rgba.insert(window.rgba.end(), {10, 200, 30, 255});
    // First thing recorded: from black. 0.2 s at 30 fps is 6 frames with a fade of 2.
    auto started = start_recording(RecordingOptions{dir / "a.mp4", 30, true, true, false}, window);
    ASSERT_TRUE(started.ok());
    Recording& r = started.value();
    ASSERT_TRUE(draw_title_card(r, "", "", 0.2f, std::string("Intro")).ok());
    EXPECT_EQ(r.counter.frames, 6u);
    EXPECT_EQ(r.counter.distinct, 2u);
    EXPECT_EQ(r.sink.pictures_written(), 2u);
    ASSERT_EQ(r.chapters.size(), 1u);
    EXPECT_EQ(r.chapters[0].frame, 0u);
    EXPECT_EQ(r.overlays.card_start, 6u);
    const auto half = at(read_png(dir / "a_frames" / "f000001.png"), 3, 3);
    EXPECT_NEAR(half[0], 0xf6 / 2, 2);
    EXPECT_NEAR(half[1], 0xf4 / 2, 2);
    EXPECT_EQ(at(read_png(dir / "a_frames" / "f000002.png"), 3, 3), (std::array<int, 4>{0xf6, 0xf4, 0xef, 255}));
    // The frames after it fade the card out over the window.
    ASSERT_TRUE(push_frame(r).ok());
    EXPECT_NE(r.counter.previous_key.find(":fade"), std::string::npos);

    // Later: over the window picture, which shows through half way.
    ASSERT_TRUE(hold_frames(r, 1.0f).ok());
    ASSERT_TRUE(draw_title_card(r, "", "", 0.2f, std::nullopt).ok());
    ASSERT_TRUE(r.sink.finish().ok());
    const std::uint64_t n = r.sink.pictures_written();
    char name[32];
    std::snprintf(name, sizeof name, "f%06llu.png", static_cast<unsigned long long>(n - 1));
    const auto over = at(read_png(dir / "a_frames" / name), 3, 3);
    EXPECT_NEAR(over[0], (0xf6 + 10) / 2, 2);
    EXPECT_NEAR(over[1], (0xf4 + 200) / 2, 2);
    EXPECT_EQ(over[3], 255);

    // Counts: 3 s at 30 fps is 90 frames, fading over 15; 0 s is one frame at full strength.
    auto off = start_recording(RecordingOptions{"", 30, true, false, true}, window);
    Recording& o = off.value();
    ASSERT_TRUE(draw_title_card(o, "Title", "", 3.0f, std::nullopt).ok());
    EXPECT_EQ(o.counter.frames, 90u);
    EXPECT_EQ(o.counter.distinct, 15u);
    EXPECT_NE(o.counter.previous_key.find(":1000:true"), std::string::npos);
    ASSERT_TRUE(draw_title_card(o, "Title", "", -1.0f, std::nullopt).ok());
    EXPECT_EQ(o.counter.frames, 91u);
    EXPECT_NE(o.counter.previous_key.find(":1000:false"), std::string::npos);

    auto first = start_recording(RecordingOptions{"", 30, true, false, false}, Picture{0, 0, {}});
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(draw_title_card(first.value(), "x", "", 1.0f, std::nullopt).error(), "frame size");
}

TEST(TitleCards, WaitForNarrationAndEndTheCaptionAndOverlays) {
    auto r = silent_recording(64, 36, 30, 90);
    r.narration_end = 40;
    r.overlays.ring = Ring{FracRect{}, 0, 1000};
    r.overlays.pulse = Pulse{Point{}, 0};
    ASSERT_TRUE(draw_caption(r, "Shown first", 1.0f).ok());
    ASSERT_TRUE(draw_title_card(r, "T", "", 1.0f, std::string("Part")).ok());
    // The caption ran its 30 frames, the narration its 40; then the chapter and 30 card frames.
    ASSERT_EQ(r.chapters.size(), 1u);
    EXPECT_EQ(r.chapters[0].frame, 40u);
    EXPECT_EQ(r.counter.frames, 70u);
    EXPECT_FALSE(r.overlays.caption);
    EXPECT_FALSE(r.overlays.ring);
    EXPECT_FALSE(r.overlays.pulse);
    EXPECT_EQ(r.caption_cues.size(), 1u);

    // A chapter marked at this very frame, or speech that starts with the
    // card, is not waited for.
    r.narration_end = 200;
    add_chapter_mark(r, "Here");
    ASSERT_TRUE(draw_title_card(r, "T", "", 0.1f, std::nullopt).ok());
    EXPECT_EQ(r.counter.frames, 73u);
    ASSERT_TRUE(draw_title_card(r, "T", "", 0.1f, std::string("Spoken"), true).ok());
    EXPECT_EQ(r.chapters.back().frame, 73u);
    EXPECT_EQ(r.counter.frames, 76u);
}

TEST(Captions, TimingCuesPlacesAndPixels) {
    auto r = silent_recording(640, 360, 30, 40);
    ASSERT_TRUE(draw_caption(r, "  First caption \n", 2.0f).ok());
    ASSERT_TRUE(r.overlays.caption);
    const CaptionPlace first = *r.overlays.caption;
    EXPECT_EQ(first.start, 0u);
    EXPECT_EQ(first.end, 60u);
    EXPECT_EQ(first.place, 0.0f);
    const CaptionBox box = caption_box(640, 360, "  First caption \n");
    EXPECT_EQ(first.x, static_cast<std::int32_t>(std::round((640 - box.width) / 2)));
    EXPECT_EQ(first.bottom_y, std::round(360 - box.height - 18.0f));
    EXPECT_EQ(first.top_y, std::round(0.06f * 360));
    EXPECT_EQ(first.width, static_cast<std::uint32_t>(box.width));

    // Shown over the window: the box darkens the grey, its text is white.
    ASSERT_TRUE(push_frame(r).ok());
    ASSERT_TRUE(push_frame(r).ok());
    ASSERT_TRUE(push_frame(r).ok());
    ASSERT_TRUE(push_frame(r).ok());
    ASSERT_TRUE(push_frame(r).ok());
    ASSERT_TRUE(push_frame(r).ok());
    ASSERT_TRUE(push_frame(r).ok());
    ASSERT_TRUE(push_frame(r).ok());  // past the fade-in of 8 frames
    const std::uint32_t inside_x = static_cast<std::uint32_t>(first.x) + 3;
    const std::uint32_t inside_y = static_cast<std::uint32_t>(first.bottom_y + first.height / 2);
    EXPECT_NEAR(pixel(r, inside_x, inside_y)[0], 15, 2);  // 11 x 0.86 + 40 x 0.14
    EXPECT_EQ(pixel(r, 5, 5)[0], 40);
    int white = 0;
    for (std::uint32_t x = static_cast<std::uint32_t>(first.x); x < first.x + first.width; ++x)
        for (std::uint32_t y = static_cast<std::uint32_t>(first.bottom_y); y < first.bottom_y + first.height; ++y)
            if (pixel(r, x, y)[0] > 200) ++white;
    EXPECT_GT(white, 10);

    // The pointer far above the caption is drawn as well (white body under its tip).
    r.overlays.pointer = Point{0.1f, 0.1f};
    ASSERT_TRUE(push_frame(r).ok());
    EXPECT_GT(pixel(r, 65, 43)[0], 120);
    EXPECT_NEAR(pixel(r, inside_x, inside_y)[0], 15, 2);
    EXPECT_EQ(pixel(r, 300, 150)[0], 40);
    r.overlays.pointer.reset();

    // The next caption waits for the first to end; the cues do not overlap.
    r.overlays.click_target = FracRect{0.45f, 0.9f, 0.1f, 0.05f};  // inside the bottom band
    ASSERT_TRUE(draw_caption(r, "Second", 0).ok());
    EXPECT_EQ(r.counter.frames, 60u);
    EXPECT_EQ(r.overlays.caption->start, 60u);
    EXPECT_EQ(r.overlays.caption->end, 61u);  // at least one frame
    EXPECT_EQ(r.overlays.caption->place, 1.0f);
    r.overlays.click_target = FracRect{0.0f, 0.0f, 0.05f, 0.05f};  // far away
    ASSERT_TRUE(draw_caption(r, "Third", 1.0f).ok());
    EXPECT_EQ(r.overlays.caption->place, 0.0f);
    // A blank text only ends the current caption.
    ASSERT_TRUE(draw_caption(r, " \t", 5.0f).ok());
    EXPECT_FALSE(r.overlays.caption);
    EXPECT_EQ(r.counter.frames, 91u);
    ASSERT_EQ(r.caption_cues.size(), 3u);
    EXPECT_EQ(r.caption_cues[0].text, "First caption");
    EXPECT_EQ(r.caption_cues[0].end, 60u);
    EXPECT_EQ(r.caption_cues[1].start, 60u);
    EXPECT_EQ(r.caption_cues[2].start, 61u);
}

}  // namespace
}  // namespace kestro

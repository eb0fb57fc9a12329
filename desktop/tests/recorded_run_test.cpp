// Recorded and pictured runs of the real program's window under the X
// server of the test run (640x480, the gl renderer, a data folder of its
// own): a screenshot from the command line, a region screenshot, and a
// narrated recording checked with ffprobe, whose second run speaks from the
// cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kz/json.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

using kestro::test::parsed;
using kestro::test::ProgramRun;
using kestro::test::slurp;

// Tests read the program's printed JSON lines by position, so each one settles the number of lines
// with an ASSERT before it indexes into r.lines.
class RecordedRun : public kestro::test::ProgramRunTest {
protected:
    RecordedRun() : ProgramRunTest("kestro-recorded-run", false) {}
};

// The width and height of a PNG file (0, 0 when it cannot be read).
std::pair<unsigned, unsigned> png_size(const fs::path& file) {
    // libpng's simplified reader wants the struct zeroed and its version set before the first
    // call, and refuses it otherwise.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {0, 0};
    const std::pair<unsigned, unsigned> size{image.width, image.height};
    // Only the header has been read at this point. Since png_image_finish_read is never called,
    // the reader's state has to be released here, after the size has been copied out.
    png_image_free(&image);
    return size;
}

bool on_path(const std::string& program) {
    // An unset PATH becomes an empty string, so the loop has no entries and the answer is false.
    // Empty entries are passed over rather than taken as the current folder.
    const char* path = std::getenv("PATH");
    std::stringstream parts(path == nullptr ? "" : path);
    for (std::string dir; std::getline(parts, dir, ':');)
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// The standard output of a command line run by the shell.
std::string output_of(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // The buffer has no terminating zero, so exactly the n bytes read are appended; a count of
        // 0, at the end or on an error, stops the loop.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        ::pclose(pipe);
    }
    // The command's exit status is dropped and its error output is not captured, so a command that
    // cannot start or prints nothing gives an empty string. Callers notice a failure by what is
    // missing from the text.
    return text;
}

TEST_F(RecordedRun, TheScreenshotOptionWritesAPictureOfTheWindow) {
    // The option writes where it is told ("." for a plain name, whatever
    // --out says).
    const ProgramRun r = run({"--screenshot", (folder_ / "out/shot.png").string()});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    const kz::json::Value shot = parsed(r.lines[0]);
    // find gives a null pointer for an absent member, so presence is tested before the value is
    // read. A failure prints the whole line.
    ASSERT_TRUE(shot.find("ok") != nullptr && shot.find("ok")->as_bool()) << r.lines[0];
    EXPECT_EQ(shot.find("file")->as_string(), (folder_ / "out/shot.png").string());
    EXPECT_EQ(shot.find("width")->number_text(), "640");
    EXPECT_EQ(shot.find("height")->number_text(), "480");
    EXPECT_EQ(shot.find("renderer")->as_string(), "gl");
    EXPECT_EQ(png_size(folder_ / "out/shot.png"), (std::pair<unsigned, unsigned>{640, 480}));
}

TEST_F(RecordedRun, ARegionScreenshotHasTheRegionsSize) {
    // The second region starts 40 pixels from the right edge and 40 from the bottom of the 640x480
    // window (640 - 600 and 480 - 440), yet asks for 100 by 100.
    const fs::path script = write("shots.json", R"([{"action": "screenshot", "file": "top.png", "region": "top_bar"},
        {"action": "screenshot", "file": "corner.png", "region": "600,440,100,100"}])");
    const ProgramRun r = run({"--script", script.string()});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    const kz::json::Value top = parsed(r.lines[0]);
    ASSERT_TRUE(top.find("width") != nullptr) << r.lines[0];
    EXPECT_EQ(top.find("width")->number_text(), "640");
    // The bar's height follows from the layout, so it is only held between loose bounds; the
    // reported number must then match the PNG exactly.
    const unsigned height = static_cast<unsigned>(std::stoul(top.find("height")->number_text()));
    EXPECT_GT(height, 10u);
    EXPECT_LT(height, 200u);
    EXPECT_EQ(png_size(folder_ / "out/top.png"), (std::pair<unsigned, unsigned>{640, height}));
    // Cut at the window's edge.
    EXPECT_EQ(png_size(folder_ / "out/corner.png"), (std::pair<unsigned, unsigned>{40, 40}));
}

TEST_F(RecordedRun, NarrationSettingsAreCheckedBeforeTheWindowOpens) {
    // A pad of 9 lies outside the accepted 0 to 5 seconds.
    const fs::path script = write("bad.json", R"({"narration": {"pad": 9}, "steps": ["home"]})");
    const ProgramRun r = run({"--script", script.string()});
    // Status 2 marks a script refused before any step ran, unlike status 1 for a step that failed
    // during the run. Nothing is printed on standard output, and the message must be all there is
    // on stderr.
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(slurp(folder_ / "stderr"), script.string() + ": narration: \"pad\" is 0 to 5 seconds\n");
}

// Out of the box: a script with no narration settings speaks with espeak-ng
// from the PATH, and a script that stops its own recording ends well.
TEST_F(RecordedRun, NarrationWithoutSettingsSpeaksAndAScriptMayEndInRecordStop) {
    if (!on_path("ffmpeg") || !on_path("espeak-ng")) GTEST_SKIP() << "needs ffmpeg and espeak-ng";
    const fs::path script = write("plain.json", R"({"record": {"file": "plain.mp4", "fps": 10, "hold": 0.2},
        "steps": [{"action": "narrate", "text": "Hello.", "block": true}, "record stop"]})");
    const ProgramRun r = run({"--script", script.string()});
    std::string all;
    for (const std::string& line : r.lines) all += line + "\n";
    EXPECT_EQ(r.status, 0) << all << slurp(folder_ / "stderr");
    // The four lines are the start of the recording, the narrate step, the script's own record
    // stop and the summary. The recording counts as step 1, which is why narrate reports step 2
    // and the summary says 3.
    ASSERT_EQ(r.lines.size(), 4u) << all;
    // "seconds" varies from run to run, so its text is taken from the line itself, while the other
    // members, their order and video_seconds are compared exactly.
    EXPECT_EQ(kz::json::write(parsed(r.lines[1])), R"({"step":2,"action":"narrate Hello.","ok":true,"seconds":)" +
                                                       parsed(r.lines[1]).find("seconds")->number_text() +
                                                       R"(,"spoken":true,"video_seconds":0.9})");
    const kz::json::Value stop = parsed(r.lines[2]);
    const kz::json::Value* recording = stop.find("recording");
    ASSERT_NE(recording, nullptr) << r.lines[2];
    const kz::json::Value* narration = recording->find("narration");
    ASSERT_NE(narration, nullptr) << r.lines[2];
    EXPECT_EQ(kz::json::write(*narration->find("voice")), R"("espeak-ng")");
    EXPECT_EQ(r.lines[3], R"({"done":true,"steps":3,"ok":true})");
}

// A video that cannot be written (its disk is full: the file is /dev/full)
// fails the step whose frames the encoder could not take, in its own words.
TEST_F(RecordedRun, AFullDiskFailsTheStepThatMetIt) {
    if (!on_path("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
    // The link is placed before the program starts, so the output folder has to be made here.
    fs::create_directories(folder_ / "out");
    // /dev/full opens normally but every write to it fails with "No space left on device", so the
    // error arises while the video is being written.
    fs::create_symlink("/dev/full", folder_ / "out" / "full.mp4");
    const fs::path script =
        write("full.json", R"({"record": {"file": "full.mp4", "fps": 30, "hold": 0.5}, "steps": ["home", "about"]})");
    const ProgramRun r = run({"--script", script.string()});
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.lines.size(), 3u);
    const kz::json::Value failed = parsed(r.lines[1]);
    EXPECT_EQ(failed.find("action")->as_string(), "home");
    const std::string error = failed.find("error")->as_string();
    EXPECT_TRUE(error.starts_with("ffmpeg stopped taking frames: ")) << error;
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    // The failed run must leave the link in place, neither deleting it nor putting a regular file
    // there.
    EXPECT_TRUE(fs::is_symlink(folder_ / "out" / "full.mp4"));
}

TEST_F(RecordedRun, ANarratedRecordingBecomesAVideoWithItsTracks) {
    if (!on_path("ffmpeg") || !on_path("ffprobe") || !on_path("espeak-ng"))
        GTEST_SKIP() << "needs ffmpeg and espeak-ng";
    // espeak-ng behind a wrapper that counts how often it is started.
    const fs::path tts = write("tts.sh", "#!/bin/sh\necho run >> \"" + (folder_ / "tts.log").string() +
                                             "\"\nexec espeak-ng --stdin -w \"$1\"\n");
    // The narration command starts the script by its path, so it needs the execute permission.
    fs::permissions(tts, fs::perms::owner_all);
    // The wrapper hands its first argument to espeak-ng as the file to write, so "{wav}" stands
    // where that path goes; the text arrives on standard input.
    const std::string script_text = R"({"record": {"file": "tour.mp4", "fps": 10, "hold": 0.3},
        "narration": {"command": [")" +
                                    tts.string() + R"(", "{wav}"], "cache": ")" + (folder_ / "cache").string() + R"("},
        "steps": [
          {"action": "title", "title": "DC gain", "subtitle": "A short tour", "narrate": "The gain at zero frequency.", "chapter": "Start"},
          {"action": "caption", "text": "Search for a capability", "seconds": 1},
          "search dc gain",
          {"action": "narrate", "text": "Now the page opens.", "block": true},
          "open control_systems/ctrl_dc_gain",
          "chapter The page",
          "zoom answer",
          "zoom out",
          "highlight compute_button"
        ]})";
    const fs::path script = write("tour.json", script_text);
    const ProgramRun r = run({"--script", script.string()});
    std::string all;
    for (const std::string& line : r.lines) all += line + "\n";
    EXPECT_EQ(r.status, 0) << all << slurp(folder_ / "stderr");
    // One line for the start, nine for the listed steps, one for the record stop and one for the
    // summary make 12. Line i therefore reports step i + 1.
    ASSERT_EQ(r.lines.size(), 12u) << all;
    const kz::json::Value started = parsed(r.lines[0]);
    EXPECT_EQ(started.find("recording")->as_string(), (folder_ / "out/tour.mp4").string()) << r.lines[0];
    EXPECT_EQ(started.find("width")->number_text(), "640");
    const kz::json::Value title = parsed(r.lines[1]);
    EXPECT_TRUE(title.find("spoken")->as_bool()) << r.lines[1];
    const double title_seconds = std::stod(title.find("seconds")->number_text());
    EXPECT_GT(title_seconds, 1.0);
    for (std::size_t i = 2; i <= 9; ++i) {
        const kz::json::Value line = parsed(r.lines[i]);
        EXPECT_TRUE(line.find("ok")->as_bool()) << r.lines[i];
        EXPECT_TRUE(line.find("video_seconds") != nullptr) << r.lines[i];
    }
    // The script has no record stop of its own; the run adds this step and reports it like the
    // others.
    const kz::json::Value stop = parsed(r.lines[10]);
    EXPECT_EQ(stop.find("action")->as_string(), "record stop");
    const kz::json::Value* recording = stop.find("recording");
    ASSERT_TRUE(recording != nullptr) << r.lines[10];
    EXPECT_EQ(recording->find("file")->as_string(), (folder_ / "out/tour.mp4").string());
    ASSERT_TRUE(recording->find("audio") != nullptr) << r.lines[10];
    EXPECT_EQ(recording->find("audio")->find("codec")->as_string(), "aac");
    // The 11 steps are the recording's start, the nine listed and the added stop.
    EXPECT_EQ(r.lines[11], R"({"done":true,"steps":11,"ok":true})");

    const fs::path video = folder_ / "out/tour.mp4";
    // ffprobe prints the fields in its own order, codec name before type, whatever order the
    // option lists them in. The quotes keep a path with spaces whole.
    const std::string streams = output_of(
        "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height "
        "-of csv=p=0 '" +
        video.string() + "'");
    EXPECT_NE(streams.find("h264,video,640,480"), std::string::npos) << streams;
    EXPECT_NE(streams.find("aac,audio"), std::string::npos) << streams;
    // The leading "0" keeps std::stod from throwing when ffprobe prints nothing: "0" reads as 0
    // and the checks below fail instead, while "012.5" still reads as 12.5.
    const double duration = std::stod(
        "0" + output_of("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + video.string() + "'"));
    const double reported = std::stod(recording->find("seconds")->number_text());
    // At 10 frames a second, 0.3 s allows a difference of three frames.
    EXPECT_NEAR(duration, reported, 0.3);
    EXPECT_GT(duration, title_seconds);
    // The text tracks beside the video.
    EXPECT_NE(slurp(folder_ / "out/tour.srt").find("The gain at zero frequency."), std::string::npos);
    // A WebVTT file has to begin with this word.
    EXPECT_TRUE(slurp(folder_ / "out/tour.vtt").starts_with("WEBVTT"));
    const std::string chapters = slurp(folder_ / "out/tour.chapters.txt");
    EXPECT_NE(chapters.find("Start"), std::string::npos) << chapters;
    EXPECT_NE(chapters.find("The page"), std::string::npos) << chapters;
    EXPECT_NE(slurp(folder_ / "out/tour.narration.txt").find("Now the page opens."), std::string::npos);
    const std::string spoken = slurp(folder_ / "tts.log");
    // Each start of the wrapper appends one line. Two texts are spoken, the title's and the
    // narrate step's; the caption is only shown.
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), '\n'), 2);

    // A second run speaks from the cache.
    const ProgramRun again = run({"--script", script.string()});
    EXPECT_EQ(again.status, 0);
    // The wrapper appends to its log, so even one more start would make it differ from the first
    // run's.
    EXPECT_EQ(slurp(folder_ / "tts.log"), spoken);
}

}  // namespace

/*
 * Checks the making of courses at two levels. The first tests call the library in this process:
 * names and paths, merging a lesson's script with the course defaults, reading a child's output,
 * picture layout, frame grabs and metadata. The CourseMode tests start the kestro program on a
 * course file and judge it by its exit status, its JSON lines and the files it leaves. Tests that
 * write files use differently named folders under one scratch root, so they need no order among
 * themselves. Several skip themselves when a display or a tool they need is absent.
 */
#include "kestro/course.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "kestro/process.h"
#include "program_run.h"
#include "scratch_files.h"

namespace kestro {
namespace {

using kz::json::Value;
namespace fs = std::filesystem;

// One root serves the whole file. Tests keep their files apart only by the name they pass to
// folder(), so a new test needs a name that no other test uses.
const test::ScratchRoot scratch_root("kestro-course-test");

// A fixture that does not parse is reported with its own text, and the test goes on with a default
// Value.
Value json(std::string_view text) {
    auto parsed = kz::json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? parsed.value() : Value();
}

// Values are compared through this text, so the order of members and the spelling of numbers count
// as well: {"a":1,"b":2} and {"b":2,"a":1} are different results here.
std::string compact(const Value& v) { return kz::json::write(v); }

// ASSERT leaves only this helper. A write that fails marks the test as failed, but the calling
// test still runs on.
void write_file(const fs::path& path, std::string_view text) { ASSERT_TRUE(write_text_file(path.string(), text).ok()); }

// Letters become lower case, and digits and "_" stay. A run of anything else becomes one "-", with
// none left at either end: "Bode_plot (2)" loses its blank and bracket to a single dash. If
// nothing remains, the name is "lesson". Different texts can share a name, so the course has to
// check for that itself.
TEST(LessonSlug, NamesFromTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"My First Lesson!", "my-first-lesson"},
        {"Bode_plot (2)", "bode_plot-2"},
        {"  ", "lesson"},
        {"???", "lesson"},
        {"", "lesson"},
        {"\xC2\xA0 Intro\xE3\x80\x80", "intro"},  // Unicode blanks trimmed
        {"Caf\xC3\xA9 au lait", "caf-au-lait"},   // one "-" per character
        {"../../etc/passwd", "etc-passwd"},       // never leaves its folder
        {"-a--b-", "a-b"},
        {"__x__", "__x__"},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(lesson_slug(text), name) << text;
}

TEST(CoursePaths, JoinedUnlessAbsolute) {
    EXPECT_EQ(course_file_path("/c", "a/s.json"), "/c/a/s.json");
    EXPECT_EQ(course_file_path("/c", "/abs/s.json"), "/abs/s.json");
    EXPECT_EQ(course_file_path("", "s.json"), "s.json");
    // A bare name is in the working folder, named absolutely so that the
    // narration paths given to a lesson child do not depend on its folder.
    EXPECT_EQ(course_folder_of("c.json"), fs::current_path().string());
    // The root alone gives an empty folder, not "/". A folder that does not exist is returned as
    // it was written, since there is nothing to resolve.
    EXPECT_EQ(course_folder_of("/"), "");
    EXPECT_EQ(course_folder_of("/no/such/folder/c.json"), "/no/such/folder");
    const fs::path dir = scratch_root.folder("folder-of");
    fs::create_directories(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    // An existing folder is resolved through its links, so link comes back as real. The expected
    // path is made canonical too, because the scratch root may itself lie behind a link.
    EXPECT_EQ(course_folder_of((dir / "link" / "c.json").string()), fs::canonical(dir / "real").string());
}

// The overlay wins for each key, a key of the base stays where it was and new keys go to the end:
// fps changes to 24 but remains first, and file comes last. A side that is not an object counts as
// empty, so "a.mp4" overlaid with {"fps":24} leaves only the fps, and two nulls give {}.
TEST(MergeObjects, ExistingKeysKeepTheirPlace) {
    struct Case {
        const char* base;
        const char* overlay;
        const char* merged;
    };
    const Case cases[] = {
        {R"({"fps":30,"hold":1})", R"({"file":"x.mp4","fps":24})", R"({"fps":24,"hold":1,"file":"x.mp4"})"},
        {R"("a.mp4")", R"({"fps":24})", R"({"fps":24})"},
        {R"({"fps":30})", R"("b.mp4")", R"({"fps":30})"},
        {"null", "null", "{}"},
        {R"({"a":{"x":1}})", R"({"a":{"y":2}})", R"({"a":{"y":2}})"},  // no deep merge
    };
    for (const Case& c : cases) EXPECT_EQ(compact(merge_objects(json(c.base), json(c.overlay))), c.merged) << c.base;
}

// Only members known to hold paths are joined to the folder, and only when they are relative
// texts: voice and pronunciations change, the absolute piper path stays, "pad" is not a path and a
// cache of 7 is not a text. A narration that is not an object comes back unchanged.
TEST(NarrationPaths, StringPathKeysResolved) {
    const Value n = json(R"({"voice":"v/en.onnx","piper":"/usr/bin/p","pad":"x","cache":7,"pronunciations":"p.txt"})");
    EXPECT_EQ(compact(resolve_narration_paths(n, "/c")),
              R"({"voice":"/c/v/en.onnx","piper":"/usr/bin/p","pad":"x","cache":7,"pronunciations":"/c/p.txt"})");
    EXPECT_EQ(compact(resolve_narration_paths(json(R"("espeak")"), "/c")), R"("espeak")");
}

// One lesson with its course defaults. A null script_file means that the lesson holds its steps
// itself. The expected text also fixes the order of the members, and its two placeholders are
// filled in by fill() because the scratch folder is known only at run time.
struct ScriptCase {
    const char* name;
    const char* lesson;
    const char* script_file;  // written as s/script.json when given
    const char* defaults;
    const char* expected;  // compact lesson script, with {C} the course folder and {O} the output folder
};

// Both placeholders are three characters long, hence the 3. The search begins anew after each
// replacement, so the loops end only as long as neither path contains {C} or {O} itself.
std::string fill(std::string text, const std::string& course, const std::string& out) {
    for (std::size_t at; (at = text.find("{C}")) != std::string::npos;) text.replace(at, 3, course);
    for (std::size_t at; (at = text.find("{O}")) != std::string::npos;) text.replace(at, 3, out);
    return text;
}

// The merged script has the same order of members in all these cases, whatever order its sources
// had: size, theme, scale, record, narration, steps. In the first case the defaults begin with
// theme and the script with scale, yet size comes first. The script's own values win over the
// defaults, so scale is 2 and not 1.5.
TEST(LessonScript, KeysAndOrder) {
    // The video's file name comes from the lesson: own.mp4 gives way to a.mp4, while the script's
    // fps of 24 still beats the default of 30. Narration paths are resolved before merging, each
    // against the folder of the file that named it: v.onnx from s/script.json lands in {C}/s,
    // p.txt from the course in {C}. After a merge that origin would be lost. A script file also
    // wins over steps in the lesson, so [9] is ignored.
    const ScriptCase cases[] = {
        {"theme from the script, scale from the defaults", R"({"id":"a","script":"s/script.json"})",
         R"({"scale":2,"theme":"dark","steps":[]})", R"({"theme":"light","scale":1.5,"size":"640x480"})",
         R"({"size":"640x480","theme":"dark","scale":2,"record":{"file":"a.mp4"},"narration":{"cache":"{O}/tts-cache"},"steps":[]})"},
        {"record fps in the defaults' place", R"({"id":"a","steps":[1]})", nullptr, R"({"record":{"fps":30,"hold":2}})",
         R"({"record":{"fps":30,"hold":2,"file":"a.mp4"},"narration":{"cache":"{O}/tts-cache"},"steps":[1]})"},
        {"script record merged", R"({"id":"a","script":"s/script.json"})",
         R"({"record":{"file":"own.mp4","fps":24},"steps":[]})", R"({"record":{"fps":30}})",
         R"({"record":{"fps":24,"file":"a.mp4"},"narration":{"cache":"{O}/tts-cache"},"steps":[]})"},
        {"script record as a file name", R"({"id":"a","script":"s/script.json"})", R"({"record":"own.mp4","steps":[]})",
         R"({"record":{"fps":30}})",
         R"({"record":{"fps":30,"file":"a.mp4"},"narration":{"cache":"{O}/tts-cache"},"steps":[]})"},
        {"an array script takes the defaults only", R"({"id":"a","script":"s/script.json","steps":[9]})",
         R"([{"do":"x"}])", R"({"theme":"light"})",
         R"({"theme":"light","record":{"file":"a.mp4"},"narration":{"cache":"{O}/tts-cache"},"steps":[{"do":"x"}]})"},
        {"narration paths", R"({"id":"a","script":"s/script.json"})", R"({"narration":{"voice":"v.onnx"},"steps":{}})",
         R"({"narration":{"voice":"d.onnx","pronunciations":"p.txt"}})",
         R"({"record":{"file":"a.mp4"},"narration":{"voice":"{C}/s/v.onnx","pronunciations":"{C}/p.txt","cache":"{O}/tts-cache"},"steps":{}})"},
        {"a given cache stays", R"({"id":"a","steps":[]})", nullptr, R"({"narration":{"cache":"/tmp/c"}})",
         R"({"record":{"file":"a.mp4"},"narration":{"cache":"/tmp/c"},"steps":[]})"},
    };
    const fs::path course = scratch_root.folder("script-keys");
    // This test makes no such folder. Its name only turns up in the path of the speech cache.
    const std::string out = "/out/course";
    for (const ScriptCase& c : cases) {
        fs::create_directories(course / "s");
        // A case without a script file leaves the previous case's file lying there. Its lesson
        // does not name it, so it has no effect.
        if (c.script_file != nullptr) write_file(course / "s" / "script.json", c.script_file);
        const Value lesson = json(c.lesson);
        auto source = lesson_source(lesson, "a", course.string());
        ASSERT_TRUE(source.ok()) << c.name << ": " << source.error();
        auto script = lesson_script(source.value(), json(c.defaults), "a", course.string(), out);
        ASSERT_TRUE(script.ok()) << c.name << ": " << script.error();
        EXPECT_EQ(compact(script.value()), fill(c.expected, course.string(), out)) << c.name;
    }
}

TEST(LessonScript, Refusals) {
    const fs::path course = scratch_root.folder("script-refusals");
    write_file(course / "bad.json", "{\"steps\": [1,]}");
    write_file(course / "nosteps.json", R"({"theme":"dark"})");
    const std::string c = course.string();
    // Reading the source and building the script can each refuse, and the first message is
    // returned whichever step gave it. "(no refusal)" makes a case that wrongly succeeds fail with
    // a readable text.
    auto refusal = [&](const char* lesson) {
        auto source = lesson_source(json(lesson), "intro", c);
        if (!source.ok()) return source.error();
        auto script = lesson_script(source.value(), Value::object(), "intro", c, "/o");
        return script.ok() ? std::string("(no refusal)") : script.error();
    };
    EXPECT_EQ(refusal(R"({"id":"intro","script":"missing.json"})"),
              "lesson intro: could not read " + c + "/missing.json: No such file or directory");
    // The parser's own words follow the path, so only the start is compared. rfind with position 0
    // looks at the beginning alone and returns 0 when the text starts that way.
    EXPECT_EQ(refusal(R"({"id":"intro","script":"bad.json"})").rfind("lesson intro: " + c + "/bad.json: ", 0), 0u);
    EXPECT_EQ(refusal(R"({"id":"intro","steps":"x"})"), "lesson intro: give \"script\" (a file) or \"steps\" (a list)");
    EXPECT_EQ(refusal(R"({"id":"intro","script":"nosteps.json"})"), "lesson intro: the script has no \"steps\"");
}

// These are raw statuses as waitpid gives them on Linux: the exit code sits in the second byte,
// the signal in the low seven bits, and 0x80 tells of a core dump. 139 << 8 is therefore a normal
// exit with 139 and must not be reported as signal 11, although a shell uses 128 + 11 for that.
TEST(WaitStatus, ExitAndSignalTexts) {
    EXPECT_EQ(wait_status_text(0), "exit status: 0");
    EXPECT_EQ(wait_status_text(139 << 8), "exit status: 139");
    EXPECT_EQ(wait_status_text(SIGKILL), "signal: 9 (SIGKILL)");
    EXPECT_EQ(wait_status_text(SIGSEGV | 0x80), "signal: 11 (SIGSEGV) (core dumped)");
}

// The two results follow opposite rules. The latest line with a recording wins, so the closing
// report with 20 frames replaces the earlier ones. The first failed line stays, so "later" does
// not hide the step that really broke the run. Lines that are empty or not JSON are skipped.
TEST(Capture, LatestRecordingAndFirstFailure) {
    LessonCapture capture;
    for (const char* line : {
             R"({"step":1,"ok":true,"recording":{"file":"x.mp4"}})",
             "not json",
             "",
             R"({"step":2,"ok":true,"recording":{"frames":10,"seconds":1}})",
             R"({"step":3,"action":"open nowhere","ok":false,"error":"no such capability"})",
             R"({"ok":false,"error":"later"})",
             R"({"done":true,"recording":{"frames":20,"seconds":2}})",
         })
        capture_line(capture, line);
    ASSERT_TRUE(capture.recording.has_value());
    EXPECT_EQ(compact(*capture.recording), R"({"frames":20,"seconds":2})");
    EXPECT_EQ(capture.failure.value_or(""), "step 3: open nowhere (no such capability)");

    LessonCapture bare;
    // A failure without details still gives a text: the missing step is written as null, and the
    // missing action and error are empty, which leaves two blanks before the brackets.
    capture_line(bare, R"({"ok":false})");
    EXPECT_EQ(bare.failure.value_or(""), "step null:  ()");
    EXPECT_FALSE(bare.recording.has_value());
}

// feed returns the lines that this chunk completed and keeps the rest: "ab" waits until "c\r\n"
// turns it into "abc", with the carriage return removed. An empty line is a line too. finish hands
// out a last line that had no newline.
TEST(LineSplitter, LinesAcrossChunksAndTheCutAtBadUtf8) {
    LineSplitter s;
    EXPECT_EQ(s.feed("ab"), std::vector<std::string>{});
    EXPECT_EQ(s.feed("c\r\nd\n\nxy"), (std::vector<std::string>{"abc", "d", ""}));
    EXPECT_EQ(s.finish().value_or("-"), "xy");

    // The byte 0xFF cannot occur in UTF-8. The line that holds it and all that follows are
    // dropped, both "after" in the same chunk and "more" in the next, and finish has nothing to
    // return. The line before it still comes out.
    LineSplitter bad;
    EXPECT_EQ(bad.feed("ok\nbad\xFF\nafter\n"), std::vector<std::string>{"ok"});
    EXPECT_TRUE(bad.dropping());
    EXPECT_EQ(bad.feed("more\n"), std::vector<std::string>{});
    EXPECT_FALSE(bad.finish().has_value());
}

// A child that writes one bad line and then far more than a pipe holds is
// read to its end and waited for.
TEST(ChildOutput, ReadToTheEndAfterABadLine) {
    LineSplitter s;
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    // If reading stopped at the bad line, the child would block on a full pipe, never reach its
    // exit, and the wait for it would hang. Getting status 3 back proves that the output was
    // drained to the end.
    auto run =
        run_reading_output({"/bin/sh", "-c", "printf 'one\\n\\377\\n'; head -c 3000000 /dev/zero | tr '\\0' x; exit 3"},
                           [&](std::string_view chunk) {
                               bytes += chunk.size();
                               for (auto& line : s.feed(chunk)) lines.push_back(line);
                           });
    ASSERT_TRUE(run.ok()) << run.error().message;
    EXPECT_EQ(wait_status_text(run.value()), "exit status: 3");
    EXPECT_EQ(bytes, 3000006u);
    EXPECT_EQ(lines, std::vector<std::string>{"one"});

    auto missing = run_reading_output({"/no/such/program"}, [](std::string_view) {});
    ASSERT_FALSE(missing.ok());
    // A program that could not be started is an error with its own flag and not a wait status, so
    // a caller can tell it from a program that ran and failed.
    EXPECT_TRUE(missing.error().start_failed);
}

TEST(Thumbnail, LayoutOfOneTwoAndFourLines) {
    struct Case {
        float size;
        std::size_t lines;
        double kicker;
        std::vector<double> line_y;
        double bar;
    };
    const Case cases[] = {
        {84, 1, 297, {406}, 449},
        {84, 2, 250, {360, 452}, 495},
        {44, 4, 238, {312, 360, 408, 457}, 492},
    };
    for (const Case& c : cases) {
        const ThumbnailLayout layout = thumbnail_layout(c.size, c.lines);
        EXPECT_EQ(layout.kicker_y, c.kicker) << c.lines;
        EXPECT_EQ(layout.line_y, c.line_y) << c.lines;
        EXPECT_EQ(layout.bar_y, c.bar) << c.lines;
    }
}

// The length is cut into 24 equal parts and each time is the middle of its part. For 60 s a part
// is 2.5 s, so the times run 1.25, 3.75 and on to 58.75. A length of zero gives 24 zeros, with no
// division trouble and no negative time.
TEST(ContactSheet, TimesAndLabels) {
    const auto sixty = contact_sheet_times(60, 59.99);
    EXPECT_DOUBLE_EQ(sixty[0], 1.25);
    EXPECT_DOUBLE_EQ(sixty[1], 3.75);
    EXPECT_DOUBLE_EQ(sixty[23], 58.75);
    for (double t : contact_sheet_times(0, 0)) EXPECT_EQ(t, 0.0);
    // Half a part is 10 / 48 = 0.20833 s.
    EXPECT_DOUBLE_EQ(contact_sheet_times(10, 9.9)[0], 0.208);  // whole milliseconds
    // A video of fewer than 48 frames: the later times take its last frame
    // (47 frames at 30 fps: the last starts at 1.5333 s), never a time after
    // it; a video of one frame is that frame 24 times.
    const auto short_video = contact_sheet_times(1.567, 46.0 / 30.0);
    // The middle of part 22 is 22.5 * 1.567 / 24 = 1.469 s, still before the last frame starts.
    // For part 23 it would be 1.534 s, just after that start, so the start itself is taken, in
    // milliseconds 1.533.
    EXPECT_DOUBLE_EQ(short_video[22], 1.469);
    EXPECT_DOUBLE_EQ(short_video[23], 1.533);
    for (double t : contact_sheet_times(0.033, 0)) EXPECT_EQ(t, 0.0);
    // With a frame count and a rate the last frame starts at (frames - 1) / fps. Without them it
    // is guessed as a tenth of a second before the end, so 2 s gives 1.9. A report of no frames
    // gives 0 and not a negative time.
    EXPECT_DOUBLE_EQ(last_frame_time(json(R"({"frames":47,"fps":30,"seconds":1.567})")), 46.0 / 30.0);
    EXPECT_DOUBLE_EQ(last_frame_time(json(R"({"seconds":2})")), 1.9);
    EXPECT_DOUBLE_EQ(last_frame_time(json(R"({"frames":0,"fps":30,"seconds":0})")), 0.0);
    // Tenths are cut off, not rounded: 59.99 shows as 0:59.9 and never turns into 0:60.0. Minutes
    // simply count on past 59, so 3660 s is 61:00.0.
    const std::pair<double, const char*> labels[] = {
        {1.25, "0:01.2"}, {65.4, "1:05.4"}, {3660, "61:00.0"}, {0, "0:00.0"}, {59.99, "0:59.9"}};
    for (const auto& [t, label] : labels) EXPECT_EQ(contact_sheet_label(t), label) << t;
    // The 24 labels form six columns 392 apart, from x = 12 to 1972, and four rows 254 apart, from
    // y = 246 to 1008. The first and last labels are checked whole, which fixes both steps of the
    // grid.
    const std::string svg = contact_sheet_labels_svg(sixty);
    EXPECT_EQ(svg.rfind(R"(<svg xmlns="http://www.w3.org/2000/svg" width="2360" height="1024"><text x="12" y="246" )"
                        R"(font-family="Liberation Sans" font-size="20" fill="#d6d4dd">0:01.2</text><text x="404")",
                        0),
              0u);
    EXPECT_NE(
        svg.find(
            R"(<text x="1972" y="1008" font-family="Liberation Sans" font-size="20" fill="#d6d4dd">0:58.7</text></svg>)"),
        std::string::npos);
}

TEST(FrameGrab, ArgumentsAndFailures) {
    // With -ss before -i ffmpeg seeks in the input, instead of decoding and discarding all that
    // comes before the time. The time has three decimals, enough for the whole milliseconds of the
    // contact sheet. The output path is the last argument.
    EXPECT_EQ(grab_arguments(12.5, "/l/a.mp4", 384, 216, "/l/sheet03.png"),
              (std::vector<std::string>{"-y", "-hide_banner", "-loglevel", "error", "-ss", "12.500", "-i", "/l/a.mp4",
                                        "-frames:v", "1", "-vf", "scale=384:216", "/l/sheet03.png"}));
    const auto missing = grab_video_frames("/no/such/ffmpeg", {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "could not start ffmpeg: No such file or directory");
    // A shell plays ffmpeg here. The last line of its standard error that is not empty becomes the
    // message, without its carriage return, so "one", "two" and the blank line at the end are all
    // passed over.
    const auto failing = grab_video_frames("/bin/sh", {"-c", "echo one >&2; printf 'two\\r\\nlast\\n\\n' >&2; exit 1"});
    ASSERT_FALSE(failing.ok());
    EXPECT_EQ(failing.error(), "ffmpeg failed: last");
    // An error said with status 0 (a full disk) fails the grab too.
    const auto said = grab_video_frames("/bin/sh", {"-c", "echo 'No space left on device' >&2; exit 0"});
    ASSERT_FALSE(said.ok());
    EXPECT_EQ(said.error(), "ffmpeg failed: No space left on device");
}

TEST(PictureFiles, WriteReadAndRefusals) {
    const fs::path dir = scratch_root.folder("pictures");
    Picture image{3, 2, {}};
    // 3 by 2 pixels of four bytes need 24 bytes. They all differ, from 0 to 230, so swapped
    // channels or rows would show after reading back. The alpha bytes differ as well, so colours
    // multiplied by alpha on the way would not come back equal.
    for (std::uint8_t i = 0; i < 24; ++i) image.rgba.push_back(static_cast<std::uint8_t>(i * 10));
    const std::string path = (dir / "p.png").string();
    ASSERT_TRUE(save_image(image, path).ok());
    auto back = load_image(path);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value().width, 3u);
    EXPECT_EQ(back.value().height, 2u);
    EXPECT_EQ(back.value().rgba, image.rgba);

    // 23 bytes are one short of 3 * 2 * 4. A picture without pixels has a matching byte count,
    // zero, and is refused all the same.
    EXPECT_EQ(save_image(Picture{3, 2, std::vector<std::uint8_t>(23)}, path).error(), "picture size");
    EXPECT_EQ(save_image(Picture{0, 0, {}}, path).error(), "picture size");
    EXPECT_EQ(save_image(image, (dir / "no" / "p.png").string())
                  .error()
                  .rfind("could not write " + (dir / "no" / "p.png").string() + ": ", 0),
              0u);
    const std::string missing = (dir / "missing.png").string();
    EXPECT_EQ(load_image(missing).error().rfind("could not read " + missing + ": ", 0), 0u);
    write_file(dir / "text.png", "not a picture");
    EXPECT_EQ(load_image((dir / "text.png").string()).error().rfind("could not read ", 0), 0u);
}

// The trimmed parts are joined by an empty line: the description, then the chapters under their
// heading, then the footer. The chapters appear only if youtube_ok is true and their text is not
// blank, and a blank footer adds nothing. Without a description the text begins with the empty
// line that would have followed it.
TEST(LessonDescription, ChaptersAndFooter) {
    const std::string chapters = "0:00 Start\n0:10 Poles\n\n";
    struct Case {
        const char* lesson;
        const char* course;
        bool youtube_ok;
        const char* text;
    };
    const Case cases[] = {
        {R"({"description":"  About poles. "})", R"({"footer":" Made here.\nSecond line "})", true,
         "About poles.\n\nChapters\n0:00 Start\n0:10 Poles\n\nMade here.\nSecond line"},
        {R"({"description":"About poles."})", R"({"footer":"   "})", false, "About poles."},
        {"{}", "{}", true, "\n\nChapters\n0:00 Start\n0:10 Poles"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lesson_description(json(c.lesson), json(c.course), chapters, c.youtube_ok), c.text) << c.lesson;
    EXPECT_EQ(lesson_description(json("{}"), json("{}"), "  \n", true), "");
}

// The default is four tenths of the length: 24 for 60 s, 4 for 10 s. A time that is not a number,
// "5" here, counts as not given. The result is held between 0 and a tenth of a second before the
// end, so 75 becomes 59.9. For a video of 0.05 s that upper bound is negative, and 0 wins.
TEST(LessonMetadata, ThumbnailTime) {
    const std::tuple<const char*, double, double> cases[] = {
        {"{}", 60, 24},  {R"({"thumbnail":{"at":75}})", 60, 59.9}, {R"({"thumbnail":{"at":-3}})", 60, 0},
        {"{}", 0.05, 0}, {R"({"thumbnail":{"at":"5"}})", 10, 4},
    };
    for (const auto& [lesson, seconds, at] : cases)
        EXPECT_DOUBLE_EQ(thumbnail_time(json(lesson), seconds), at) << lesson;
}

// A recording report as a recorded, narrated run closes with it.
constexpr const char* kReport = R"({"frames":300,"fps":30,"seconds":10.5,"width":640,"height":480,
  "distinct_frames":40,"digest":"00000000000000ab","subtitles":{"srt":"a.srt"},
  "chapters":{"file":"a.chapters.txt","list":[{"start":"0:00","title":"Start"}],"youtube_ok":true,"problems":[]},
  "narration":{"spoken":2,"voice":"en"},"audio":{"codec":"aac","loudness_lufs":-16.1}})";

TEST(LessonMetadata, FromARecordingReport) {
    const fs::path folder = scratch_root.folder("metadata");
    // The metadata names a file only if it is in the folder. No WebVTT subtitles, narration script
    // or contact sheet are made here, and those are the entries expected to be null.
    for (const char* file : {"a.mp4", "a.srt", "a.chapters.txt", "a.script.json", "a.log.jsonl"})
        write_file(folder / file, "x");
    // The five bytes written here are the thumbnail_bytes expected below.
    write_file(folder / "a.thumbnail.png", "12345");
    const Value course = json(R"({"course":"Control","tags":["c"],"language":"de","footer":"F","category_id":"28"})");
    // The lesson's empty tags win over the course's ["c"], because an empty list is a choice and
    // not a missing value. Without the member the course's tags are taken, as the test of a bare
    // report shows.
    const Value lesson = json(R"({"id":"a","title":"Poles","description":"D","tags":[]})");
    // The pair gives the lesson's number and the count of lessons. 83.25 is written as 83.3
    // because the render time is rounded to one decimal.
    const Value metadata =
        lesson_metadata(course, lesson, {2, 5}, "a", folder.string(), json(kReport), 83.25, "0:00 Start\n");
    EXPECT_EQ(kz::json::write_pretty(metadata), R"({
  "course": "Control",
  "lesson": 2,
  "of": 5,
  "id": "a",
  "title": "Poles",
  "description": "D\n\nChapters\n0:00 Start\n\nF",
  "summary": "D",
  "tags": [],
  "language": "de",
  "category_id": "28",
  "privacy": "private",
  "made_for_kids": false,
  "duration_seconds": 10.5,
  "files": {
    "video": "a.mp4",
    "subtitles_srt": "a.srt",
    "subtitles_vtt": null,
    "chapters": "a.chapters.txt",
    "narration_script": null,
    "thumbnail": "a.thumbnail.png",
    "contact_sheet": null,
    "script": "a.script.json",
    "log": "a.log.jsonl"
  },
  "thumbnail_bytes": 5,
  "chapters": [
    {
      "start": "0:00",
      "title": "Start"
    }
  ],
  "chapters_youtube_ok": true,
  "chapter_problems": [],
  "narration": {
    "spoken": 2,
    "voice": "en"
  },
  "audio": {
    "codec": "aac",
    "loudness_lufs": -16.1
  },
  "video": {
    "width": 640,
    "height": 480,
    "fps": 30,
    "frames": 300,
    "digest": "00000000000000ab"
  },
  "render_seconds": 83.3,
  "made_with": "KESTRO Control Systems 1.5.0"
})");
    // The result picks a few members from the metadata and the report for the course's summary.
    // Its metadata path starts at the output folder, a/a.metadata.json, while the files within the
    // metadata are named from the lesson folder.
    EXPECT_EQ(compact(lesson_result("a", metadata, json(kReport))),
              R"({"id":"a","title":"Poles","seconds":10.5,"metadata":"a/a.metadata.json","chapters_youtube_ok":true,)"
              R"("spoken":2,"loudness_lufs":-16.1,"digest":"00000000000000ab","render_seconds":83.3})");
}

// The metadata names the lesson's files by their names in the lesson
// folder, the narration script and a narration track too; a path elsewhere
// stays as it was.
TEST(LessonMetadata, PathsRelativeToTheLessonFolder) {
    const fs::path folder = scratch_root.folder("metadata-paths");
    const std::string f = folder.string();
    // The folder is pasted into the JSON text without escaping, which works as long as its path
    // holds no quote or backslash. The "/./" in the track's path checks that paths are compared in
    // normalised form and not letter by letter.
    const Value report = json(R"({"seconds":1,"narration":{"texts":1,"script":")" + f +
                              R"(/a.narration.txt","spoken":1},"audio":{"track":")" + f +
                              R"(/./a.narration.wav","other":"/elsewhere/x.wav"}})");
    const Value metadata = lesson_metadata(json("{}"), json(R"({"id":"a"})"), {1, 1}, "a", f, report, 1.0, "");
    EXPECT_EQ(compact(*metadata.find("narration")), R"({"texts":1,"script":"a.narration.txt","spoken":1})");
    EXPECT_EQ(compact(*metadata.find("audio")), R"({"track":"a.narration.wav","other":"/elsewhere/x.wav"})");
    const Value outside = lesson_metadata(json("{}"), json(R"({"id":"a"})"), {1, 1}, "a", f,
                                          json(R"({"narration":{"script":"/elsewhere/a.narration.txt"}})"), 1.0, "");
    EXPECT_EQ(compact(*outside.find("narration")), R"({"script":"/elsewhere/a.narration.txt"})");
}

// A lesson whose merged script took another name, beside the user's own
// script, names the script it ran.
TEST(LessonMetadata, NamesTheMergedScriptItRan) {
    const fs::path folder = scratch_root.folder("metadata-merged");
    write_file(folder / "a.script.json", "{}");
    EXPECT_EQ(
        compact(*lesson_metadata(json("{}"), json(R"({"id":"a"})"), {1, 1}, "a", folder.string(), json("{}"), 1.0, "")
                     .find("files")
                     ->find("script")),
        R"("a.script.json")");
    // Both scripts exist from here on, and the merged name is preferred. The check above shows
    // that the plain name is used while no merged script is there.
    write_file(folder / "a.merged.script.json", "{}");
    EXPECT_EQ(
        compact(*lesson_metadata(json("{}"), json(R"({"id":"a"})"), {1, 1}, "a", folder.string(), json("{}"), 1.0, "")
                     .find("files")
                     ->find("script")),
        R"("a.merged.script.json")");
}

// A member of the wrong type counts as missing: the course name 7 gives an empty text and the
// length "x" gives 0. The title falls back to the id. The video entry keeps its shape with a null
// for each fact the report lacks, while narration and audio are null as a whole.
TEST(LessonMetadata, DefaultsForABareReport) {
    const fs::path folder = scratch_root.folder("metadata-bare");
    const Value course = json(R"({"course":7,"tags":["c"]})");
    const Value metadata = lesson_metadata(course, json(R"({"id":"b"})"), {1, 1}, "b", folder.string(),
                                           json(R"({"frames":3,"seconds":"x"})"), 83.24, "");
    const std::pair<const char*, const char*> keys[] = {
        {"course", R"("")"},
        {"title", R"("b")"},
        {"description", R"("")"},
        {"tags", R"(["c"])"},
        {"language", R"("en")"},
        {"category_id", R"("27")"},
        {"duration_seconds", "0"},
        {"thumbnail_bytes", "0"},
        {"chapters", "[]"},
        {"chapters_youtube_ok", "false"},
        {"chapter_problems", "[]"},
        {"narration", "null"},
        {"audio", "null"},
        {"render_seconds", "83.2"},
        {"video", R"({"width":null,"height":null,"fps":null,"frames":3,"digest":null})"},
    };
    for (const auto& [key, value] : keys) {
        const Value* v = metadata.find(key);
        // Must stop the test, since the next line reads through the pointer.
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(compact(*v), value) << key;
    }
    EXPECT_EQ(compact(lesson_result("b", metadata, json(R"({"frames":3})"))),
              R"({"id":"b","title":"b","seconds":0,"metadata":"b/b.metadata.json","chapters_youtube_ok":false,)"
              R"("spoken":null,"loudness_lufs":null,"digest":null,"render_seconds":83.2})");
}

// Without ffmpeg a recorded lesson cannot be finished: its pictures need it.
TEST(LessonMetadata, WithoutFfmpegTheLessonFails) {
    const fs::path folder = scratch_root.folder("no-ffmpeg");
    // Both variables belong to the whole process, and later tests need them. They are copied into
    // strings because a pointer from getenv may no longer hold once setenv or unsetenv has run. A
    // null own is remembered too, so that a variable which was not set is not set afterwards.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    const char* own = std::getenv("KESTRO_FFMPEG");
    const std::string ffmpeg = own != nullptr ? own : "";
    ::setenv("PATH", folder.c_str(), 1);
    ::unsetenv("KESTRO_FFMPEG");
    // PATH now names only the scratch folder, which holds no ffmpeg. The outcome is stored and
    // checked later: an ASSERT that left the test before the variables were put back would leave
    // all later tests without their PATH.
    const auto finished =
        finish_lesson(json("{}"), json(R"({"id":"a"})"), {1, 1}, "a", folder.string(), json(kReport), 1.0);
    ::setenv("PATH", path.c_str(), 1);
    if (own != nullptr) ::setenv("KESTRO_FFMPEG", ffmpeg.c_str(), 1);
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error(), "ffmpeg is needed for a course (thumbnails, contact sheets)");
    // The metadata marks a finished lesson, so a failed one must not have it.
    EXPECT_FALSE(fs::exists(folder / "a.metadata.json"));
}

// 1.2345 + 2.0001 is 3.2346, rounded to 3.235. A text, a missing member and 1e999, which overflows
// a double, add nothing. If the last one were added, a single bad result would make the whole sum
// infinite.
TEST(CourseSummary, TotalSeconds) {
    const std::vector<Value> results = {json(R"({"seconds":1.2345})"), json(R"({"seconds":2.0001})"),
                                        json(R"({"seconds":"9"})"), json("{}"), json(R"({"seconds":1e999})")};
    EXPECT_DOUBLE_EQ(total_seconds(results), 3.235);
    EXPECT_EQ(total_seconds({}), 0.0);
}

TEST(Thumbnail, TitleFitAndOverlay) {
    // A short title keeps the largest size, 84, on one line. A long one is set smaller, and at 44,
    // the smallest size, it may take more than three lines.
    const ThumbnailTitle one = fit_thumbnail_title("Poles");
    EXPECT_EQ(one.size, 84.0f);
    EXPECT_EQ(one.lines, std::vector<std::string>{"Poles"});
    const ThumbnailTitle long_title = fit_thumbnail_title(
        "A very long lesson title about the frequency response of systems, their Bode plots, Nyquist maps and "
        "the margins of gain and phase that come out of them");
    EXPECT_EQ(long_title.size, 44.0f);
    EXPECT_GT(long_title.lines.size(), 3u);
    // The kicker is put in capitals beyond ASCII as well: the two bytes C3 A7 of the small c with
    // cedilla become C3 87.
    EXPECT_NE(thumbnail_svg(one, "Le\xC3\xA7on 2").find(">LE\xC3\x87ON 2</text>"), std::string::npos);
    // The title holds characters that XML reserves, so leaving one unescaped could break the
    // picture or let a title change its structure. The heights 297, 406 and 449 in the expected
    // text are those of one line at size 84 in the layout test.
    const std::string svg = thumbnail_svg(ThumbnailTitle{84, {"A <b> & \"c\""}}, "Lesson 2 of 5");
    EXPECT_EQ(
        svg.rfind(
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="720"><defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#0b0b10" stop-opacity="0.96"/>)",
            0),
        0u)
        << svg;
    EXPECT_NE(
        svg.find(
            R"(<text x="64" y="297" font-family="Liberation Sans" font-size="32" font-weight="700" fill="#f0347a" letter-spacing="1">LESSON 2 OF 5</text><text x="64" y="406" font-family="Liberation Sans" font-size="84" font-weight="700" fill="#ffffff">A &lt;b&gt; &amp; &quot;c&quot;</text><rect x="64" y="449" width="120" height="8" rx="4" fill="#f0347a"/><text x="64" y="664" font-family="Liberation Sans" font-size="34" font-weight="700" fill="#eeedf3">KESTRO</text></svg>)"),
        std::string::npos)
        << svg;
    // A title of 100,000 characters without a blank: broken into the lines
    // the picture has room for, at the smallest size.
    const ThumbnailTitle huge = fit_thumbnail_title(std::string(100000, 'x'));
    EXPECT_EQ(huge.size, 44);
    // Ten lines are kept at this size, and the ellipsis on the last tells that text was cut off.
    EXPECT_EQ(huge.lines.size(), 10u);
    EXPECT_TRUE(huge.lines.back().ends_with("…"));
}

// A short video from ffmpeg's test source: the thumbnail, the contact sheet
// and a grab past the video's end.
TEST(LessonPictures, FromARealVideo) {
    const auto ffmpeg = find_ffmpeg();
    if (!ffmpeg) GTEST_SKIP() << "needs ffmpeg";
    const fs::path dir = scratch_root.folder("real-video");
    const std::string video = (dir / "v.mp4").string();
    // testsrc draws its own moving picture, so no sample video is needed. 3 s at 30 fps are 90
    // frames, and the last starts at 89 / 30 s, the value given to the contact sheet below.
    auto made = run_process({*ffmpeg, "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                             "testsrc=duration=3:size=320x240:rate=30", "-pix_fmt", "yuv420p", video},
                            std::nullopt, true);
    ASSERT_TRUE(made.ok() && made.value().end.success) << (made.ok() ? made.value().stderr_text : made.error().message);

    const std::string thumb = (dir / "v.thumbnail.png").string();
    const auto drawn = draw_thumbnail(*ffmpeg, video, 0.8, "Poles and zeros", "Lesson 1 of 2", dir.string(), thumb);
    ASSERT_TRUE(drawn.ok()) << drawn.error();
    auto picture = load_image(thumb);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture.value().width, 1280u);
    EXPECT_EQ(picture.value().height, 720u);
    // The grabbed frame is only a working file and has to be gone once the thumbnail is drawn.
    EXPECT_FALSE(fs::exists(dir / "thumb-frame.png"));
    // The gradient darkens the left edge; the right edge keeps the frame.
    const auto& px = picture.value().rgba;
    // The byte offset of a pixel is (row * width + column) * 4. Row 360 is half way down, and the
    // columns are 10 from each edge. The sums of red, green and blue then compare brightness well
    // enough.
    const std::size_t left = (std::size_t{360} * 1280 + 10) * 4, right = (std::size_t{360} * 1280 + 1270) * 4;
    EXPECT_LT(int{px[left]} + px[left + 1] + px[left + 2], int{px[right]} + px[right + 1] + px[right + 2]);

    const std::string sheet = (dir / "v.contact.png").string();
    const auto sheet_drawn = draw_contact_sheet(*ffmpeg, video, 3.0, 89.0 / 30.0, dir.string(), sheet);
    ASSERT_TRUE(sheet_drawn.ok()) << sheet_drawn.error();
    auto contact = load_image(sheet);
    ASSERT_TRUE(contact.ok());
    EXPECT_EQ(contact.value().width, 2360u);
    EXPECT_EQ(contact.value().height, 1024u);
    // The first pixel belongs to the sheet's margin and has its opaque background colour, #0b0b10,
    // the same as the start of the thumbnail's gradient.
    EXPECT_EQ(std::vector<std::uint8_t>(contact.value().rgba.begin(), contact.value().rgba.begin() + 4),
              (std::vector<std::uint8_t>{11, 11, 16, 255}));
    for (int i = 0; i < 24; ++i)
        EXPECT_FALSE(fs::exists(dir / ("sheet" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".png")));

    // Past the end ffmpeg succeeds without writing a frame: that is told.
    const auto past = draw_thumbnail(*ffmpeg, video, 30, "Late", "K", dir.string(), (dir / "late.png").string());
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error(), "ffmpeg gave no frame at 30.000 s of " + video + " (the video is shorter)");
    // The failure is noticed before the picture is written, so no thumbnail without a frame is
    // left.
    EXPECT_FALSE(fs::exists(dir / "late.png"));

    // A video of 10 frames has a contact sheet: its later frames are its last.
    const std::string brief = (dir / "brief.mp4").string();
    made = run_process({*ffmpeg, "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc=size=320x240:rate=30", "-frames:v", "10", "-pix_fmt", "yuv420p", brief},
                       std::nullopt, true);
    ASSERT_TRUE(made.ok() && made.value().end.success);
    // 10 frames at 30 fps last 0.333 s, and the last starts at 9 / 30 = 0.3 s. Many of the 24
    // times therefore fall on a frame that was already used, and the sheet must still be drawn.
    const auto brief_sheet = draw_contact_sheet(*ffmpeg, brief, 0.333, 0.3, dir.string(), sheet);
    EXPECT_TRUE(brief_sheet.ok()) << brief_sheet.error();
}

// ---- the program's course mode ------------------------------------------------

using test::ProgramOutput;

// Runs the kestro program with `args` in `folder`; `env` replaces or (with a
// null value) removes variables of this process's environment.
ProgramOutput run_kestro(const std::vector<std::string>& args, const std::map<std::string, const char*>& env,
                         const fs::path& folder) {
    return test::run_program(args, env, folder, true);
}

// getline drops the newline, and a newline at the very end adds no empty line, so the count of
// lines equals the count of messages printed.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The exit status has three meanings. 2 says that the course was refused before any lesson, with a
// message on standard error and nothing on standard output. 1 says that a lesson failed. 0 says
// that nothing failed, which includes a course without lessons and an --only that matches none.
TEST(CourseMode, RefusalsAndEmptyCourses) {
    const fs::path dir = scratch_root.folder("mode-refusals");
    write_file(dir / "bad.json", "{\"lessons\": [}");
    write_file(dir / "nolessons.json", R"({"course":"C","lessons":{}})");
    // The course name is an object and the description a number. Neither is refused, and the
    // summary checked at the end passes both on as they were given.
    write_file(dir / "empty.json", R"({"course":{"n":1},"description":2,"lessons":[]})");
    // One lesson has no id and the other has one that is not a text. Both are reported under the
    // name "lesson", and that shared name is not taken for two lessons of one name, which would
    // have ended the run with status 2.
    write_file(dir / "noid.json", R"({"lessons":[{"steps":[]},{"id":7}]})");
    // A plain file, so the output folder afile/x cannot be made inside it.
    write_file(dir / "afile", "x");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out;
        std::string err;  // a prefix
    };
    const std::string no_id = R"({"lesson":"lesson","ok":false,"error":"a lesson has no \"id\""})";
    const Case cases[] = {
        {{"--course", "missing.json"}, 2, {}, "could not read the course missing.json: No such file or directory\n"},
        {{"--course", "bad.json"}, 2, {}, "could not read the course bad.json: "},
        {{"--course", "nolessons.json"}, 2, {}, "nolessons.json: the course has no \"lessons\" list\n"},
        {{"--course", "empty.json", "--out", "afile/x"}, 2, {}, "could not make afile/x: "},
        {{"--course", "empty.json", "--out", "empty"},
         0,
         {R"({"done":true,"lessons":0,"total_seconds":0,"ok":true})"},
         ""},
        {{"--course", "noid.json", "--only", "nothing", "--out", "none"},
         0,
         {R"({"done":true,"lessons":0,"total_seconds":0,"ok":true})"},
         ""},
        {{"--course", "noid.json", "--out", "noid"},
         1,
         {no_id, no_id, R"({"done":true,"lessons":0,"total_seconds":0,"ok":false})"},
         ""},
    };
    for (const Case& c : cases) {
        // The data folder is pointed into the scratch folder, so a log would appear there as
        // kestro/kestro.log, where the last check looks for it, and not in the user's own folder.
        const ProgramOutput run = run_kestro(c.args, {{"XDG_DATA_HOME", dir.c_str()}}, dir);
        EXPECT_EQ(run.status, c.status) << c.args[1];
        EXPECT_EQ(lines_of(run.out), c.out) << c.args[1];
        // The system's or the parser's words may follow, so only the start is compared. An empty
        // prefix matches any text, which is why silence needs the separate check below.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.args[1] << ": " << run.err;
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "") << c.args[1];
        }
    }
    EXPECT_EQ(test::slurp(dir / "empty" / "course.json"),
              "{\n  \"course\": {\n    \"n\": 1\n  },\n  \"description\": 2,\n  \"lessons\": [],\n"
              "  \"total_seconds\": 0,\n  \"ok\": true\n}\n");
    EXPECT_FALSE(fs::exists(dir / "course")) << "nothing is written before the course is read";
    // A course run writes no log.
    EXPECT_FALSE(fs::exists(dir / "kestro" / "kestro.log"));
}

// Nothing of the user's is lost: the summary never takes the course file's
// place, two lessons of one name are refused before anything is written, a
// summary that cannot be written fails the course, and a lesson that fails
// leaves no metadata of an earlier run.
TEST(CourseMode, NothingIsLost) {
    const fs::path dir = scratch_root.folder("nothing-lost");
    const std::string course = R"({"course":"C","lessons":[]})";
    write_file(dir / "course.json", course);
    // With "." as the output folder the summary would land on the course file itself. It takes the
    // name course-summary.json instead, and the course file keeps its bytes.
    ProgramOutput run = run_kestro({"--course", "course.json", "--out", "."}, {}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::slurp(dir / "course.json"), course);
    EXPECT_EQ(json(test::slurp(dir / "course-summary.json")).find("course")->as_string(), "C");

    // "DC gain" and "dc-gain" give the same folder name. Another lesson stands between them, so
    // comparing only neighbours would miss the clash.
    write_file(dir / "same.json", R"({"lessons":[{"id":"DC gain","steps":[]},{"id":"poles","steps":[]},)"
                                  R"({"id":"dc-gain","steps":[]}]})");
    run = run_kestro({"--course", "same.json", "--out", "same"}, {}, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "same.json: the lessons \"DC gain\" and \"dc-gain\" both have the name dc-gain (each lesson "
              "needs a folder of its own)\n");
    EXPECT_FALSE(fs::exists(dir / "same"));

    // A folder in the way of the summary: the write fails, and so does the
    // course.
    fs::create_directories(dir / "blocked" / "course.json");
    run = run_kestro({"--course", "course.json", "--out", "blocked"}, {}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "could not write " + (fs::canonical(dir / "blocked") / "course.json").string() + ": Is a directory\n");
    // "done" says that the course came to its end and "ok" that nothing failed on the way, so a
    // summary that could not be written gives true and false.
    EXPECT_EQ(lines_of(run.out),
              (std::vector<std::string>{R"({"done":true,"lessons":0,"total_seconds":0,"ok":false})"}));

    // A lesson of no step fails before anything is recorded.
    write_file(dir / "empty.json", R"({"lessons":[{"id":"empty","steps":[]}]})");
    run = run_kestro({"--course", "empty.json", "--out", "empty"}, {}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines_of(run.out).at(0),
              R"({"lesson":"empty","ok":false,"error":"lesson empty: the script has no step to record"})");
    // The refusal comes before the merged script is written, so a lesson without steps leaves no
    // script behind.
    EXPECT_FALSE(fs::exists(dir / "empty" / "empty" / "empty.script.json"));

    // The output folder is the course folder: the lesson's own script, where
    // the merged copy would go, stays the user's.
    const std::string own = R"({"steps":["wait 10"],"theme":"light"})";
    fs::create_directories(dir / "own" / "intro");
    write_file(dir / "own" / "course.json", R"({"lessons":[{"id":"intro","script":"intro/intro.script.json"}]})");
    write_file(dir / "own" / "intro" / "intro.script.json", own);
    run = run_kestro({"--course", "own/course.json", "--out", "own"},
                     {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}}, dir);
    // Both display variables were removed, so the lesson fails to record. It still gets as far as
    // writing its merged script, which is all this part needs.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(test::slurp(dir / "own" / "intro" / "intro.script.json"), own);
    EXPECT_NE(test::slurp(dir / "own" / "intro" / "intro.merged.script.json").find("\"light\""), std::string::npos);

    write_file(dir / "one.json", R"({"lessons":[{"id":"one","script":"missing.json"}]})");
    fs::create_directories(dir / "old" / "one");
    // Metadata of an earlier run. If it stayed after the failure, the lesson would look finished
    // although its script cannot even be read.
    write_file(dir / "old" / "one" / "one.metadata.json", "{}");
    run = run_kestro({"--course", "one.json", "--out", "old"}, {}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(dir / "old" / "one" / "one.metadata.json"));
}

// Script files that never end, or a pipe that nobody writes, are read with a
// bound: the lesson fails at once and the course goes on with the next one.
TEST(CourseMode, EndlessAndEmptyScriptFilesFailTheirLessonOnly) {
    const fs::path dir = scratch_root.folder("endless");
    // Opening a pipe for reading normally waits for a writer. None ever comes here, so a plain
    // read of the script would hang the whole course.
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    write_file(dir / "course.json", R"({"lessons":[{"id":"zero","script":"/dev/zero"},)"
                                    R"({"id":"pipe","script":"pipe.json"},{"id":"last","script":"missing.json"}]})");
    const ProgramOutput run = run_kestro({"--course", "course.json", "--out", "out"}, {}, dir);
    EXPECT_EQ(run.status, 1);
    const auto lines = lines_of(run.out);
    // Three lessons and the closing line. The count is asserted because the lines are indexed
    // below.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0],
              R"({"lesson":"zero","ok":false,"error":"lesson zero: could not read /dev/zero: longer than 16 MiB"})");
    // The reason after the path is left open; what matters is that the failure belongs to this
    // lesson and names its file. The third lesson's own error then proves that the course went on.
    const std::string pipe_error = json(lines[1]).find("error")->as_string();
    EXPECT_TRUE(pipe_error.starts_with("lesson pipe: " + (fs::canonical(dir) / "pipe.json").string() + ": "))
        << pipe_error;
    EXPECT_TRUE(json(lines[2]).find("error")->as_string().starts_with("lesson last: could not read ")) << lines[2];
    // The course file itself is read with the same bound.
    const ProgramOutput zero = run_kestro({"--course", "/dev/zero"}, {}, dir);
    EXPECT_EQ(zero.status, 2);
    EXPECT_EQ(zero.err, "could not read the course /dev/zero: longer than 16 MiB\n");
}

// The lessons record their runs: while a part of that is not built yet, the
// lessons fail with "not built yet" and the end-to-end tests are skipped.
bool unbuilt(const ProgramOutput& run) { return run.out.find("not built yet") != std::string::npos; }

// The lessons open windows, whose GL drivers keep allocations until exit;
// the leak checker of a sanitizer build would fail those runs.
const std::map<std::string, const char*> kWindowRun = {{"ASAN_OPTIONS", "detect_leaks=0"}};

constexpr const char* kTwoLessons = R"({
  "course": "Test course",
  "footer": "Made in a test.",
  "defaults": {"size": "640x480", "record": {"fps": 30},
               "narration": {"command": ["espeak-ng", "--stdin", "-w", "{wav}"]}},
  "lessons": [
    {"id": "Good One", "title": "The good lesson", "description": "A short one.",
     "steps": [{"action": "narrate", "text": "Hello from the course."}, {"action": "wait", "ms": 2000}]},
    {"id": "bad", "steps": [{"action": "wait", "ms": 50}, {"action": "wait", "ms": 50},
                            "open control_systems/no_such_capability"]}
  ]
})";

TEST(CourseMode, TwoLessonsOneFailingAtStepThree) {
    const fs::path dir = scratch_root.folder("two-lessons");
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the shared X server (DISPLAY)";
    write_file(dir / "course.json", kTwoLessons);
    const ProgramOutput run = run_kestro({"--course", "course.json", "--out", "out"}, kWindowRun, dir);
    if (unbuilt(run)) GTEST_SKIP() << "the program cannot record lessons yet: " << run.out;
    EXPECT_EQ(run.status, 1) << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out << run.err;
    const fs::path out = fs::canonical(dir / "out");
    const Value good = json(lines[0]);
    EXPECT_EQ(compact(*good.find("lesson")), R"("good-one")");
    // The whole line is shown on failure because it carries the lesson's error text.
    EXPECT_EQ(compact(*good.find("ok")), "true") << lines[0];
    const Value bad = json(lines[1]);
    EXPECT_EQ(compact(*bad.find("ok")), "false");
    const std::string error = bad.find("error") != nullptr ? bad.find("error")->as_string() : "";
    // The third step of the lesson fails (its number counts the recording's
    // start when the runner reports it as a step).
    EXPECT_EQ(error.rfind("lesson bad: step ", 0), 0u) << error;
    EXPECT_NE(error.find(": open control_systems/no_such_capability ("), std::string::npos) << error;
    const std::string log_tail = "; the log is " + (out / "bad" / "bad.log.jsonl").string();
    // Compares the end of the message. Without the min a message shorter than the expected ending
    // would make the subtraction wrap around, and substr would throw instead of letting the test
    // report the text.
    EXPECT_EQ(error.substr(error.size() - std::min(error.size(), log_tail.size())), log_tail) << error;
    // "lessons" counts the lessons that succeeded, 1 of the 2. The total length depends on the
    // recording, so the comparison stops before its value.
    EXPECT_EQ(lines[2].rfind(R"({"done":true,"lessons":1,"total_seconds":)", 0), 0u) << lines[2];

    const fs::path lesson = out / "good-one";
    for (const char* file :
         {"good-one.script.json", "good-one.log.jsonl", "good-one.mp4", "good-one.srt", "good-one.vtt",
          "good-one.narration.txt", "good-one.thumbnail.png", "good-one.contact.png", "good-one.metadata.json"})
        EXPECT_TRUE(fs::exists(lesson / file)) << file;
    // The frames of the contact sheet are numbered 00 to 23. The first and the last are checked,
    // beside the frame grabbed for the thumbnail.
    for (const char* temporary : {"thumb-frame.png", "sheet00.png", "sheet23.png"})
        EXPECT_FALSE(fs::exists(lesson / temporary)) << temporary;
    const Value metadata = json(test::slurp(lesson / "good-one.metadata.json"));
    EXPECT_EQ(compact(*metadata.find("title")), R"("The good lesson")");
    // The files are named within the lesson folder, the narration script too.
    EXPECT_EQ(compact(*metadata.find("narration")->find("script")), R"("good-one.narration.txt")");
    EXPECT_EQ(compact(*metadata.find("course")), R"("Test course")");
    EXPECT_EQ(metadata.find("description")->as_string().rfind("A short one.", 0), 0u);
    auto thumb = load_image((lesson / "good-one.thumbnail.png").string());
    ASSERT_TRUE(thumb.ok());
    EXPECT_EQ(thumb.value().width, 1280u);
    const Value summary = json(test::slurp(out / "course.json"));
    EXPECT_EQ(compact(*summary.find("ok")), "false");
    EXPECT_EQ(summary.find("lessons")->items().size(), 1u);
    const Value script = json(test::slurp(lesson / "good-one.script.json"));
    // The fps comes from the course defaults and the file name from the lesson's name. The name
    // has no folder, so the video goes where the lesson runs.
    EXPECT_EQ(compact(*script.find("record")), R"({"fps":30,"file":"good-one.mp4"})");

    // --only runs the chosen lesson alone.
    const ProgramOutput only =
        run_kestro({"--course", "course.json", "--out", "only", "--only", "GOOD one"}, kWindowRun, dir);
    // "GOOD one" is compared as a lesson name, so it finds the id "Good One": both become
    // good-one. The failing lesson is not run, which gives status 0 and two lines, the lesson's
    // and the closing one.
    EXPECT_EQ(only.status, 0) << only.err;
    EXPECT_EQ(lines_of(only.out).size(), 2u) << only.out;
}

// The lesson folder's video, thumbnail and contact sheet as bytes.
std::vector<std::string> lesson_trio(const fs::path& folder, const std::string& name) {
    std::vector<std::string> files;
    for (const char* end : {".mp4", ".thumbnail.png", ".contact.png"})
        files.push_back(test::slurp(folder / (name + end)));
    return files;
}

// A lesson recorded once, then again with a run that fails at the encoder
// (its trailer not written on a full disk, though it exits 0), at the mux of
// the narration after the silent video took its name, or at the frames of the
// contact sheet after the thumbnail was drawn: the earlier video, thumbnail
// and contact sheet all stay as they were, none replaced alone.
TEST(CourseMode, AFailedRerunKeepsTheEarlierVideoAndItsPictures) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the shared X server (DISPLAY)";
    const auto real = find_ffmpeg();
    if (!real) GTEST_SKIP() << "needs ffmpeg";
    if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs espeak-ng";
    const fs::path dir = scratch_root.folder("failed-rerun");
    // The encoder stand-in runs ffmpeg, except for the run whose arguments
    // hold FAIL_AT: that one reads its input, leaves a short broken file and
    // says what ffmpeg says on a full disk, with status 0.
    std::ofstream(dir / "ffmpeg") << "#!/bin/sh\n"
                                     "for last; do :; done\n"
                                     "case \" $* \" in *\" $FAIL_AT \"*)\n"
                                     "  [ \"$FAIL_AT\" = rawvideo ] && cat >/dev/null\n"
                                     "  printf broken > \"$last\"\n"
                                     "  echo \"[out#0] Error writing trailer of $last: No space left on device\" >&2\n"
                                     "  exit 0;;\n"
                                     "esac\n"
                                     "exec '"
                                  << *real << "' \"$@\"\n";
    // The program can start the script only if it may be executed. The stream that wrote it was a
    // temporary and is already closed, which matters because Linux refuses to run a file that is
    // still open for writing.
    fs::permissions(dir / "ffmpeg", fs::perms::owner_all);
    // Rewrites the course file with the same lesson and only another theme. The id stays "kept",
    // so each run aims at the same folder and the same file names.
    auto course = [&](const char* theme) {
        write_file(dir / "course.json", std::string(R"({"defaults": {"size": "640x480", "theme": ")") + theme +
                                            R"(", "record": {"fps": 10},
                       "narration": {"command": ["espeak-ng", "--stdin", "-w", "{wav}"]}},
                       "lessons": [{"id": "kept", "steps": [{"action": "narrate", "text": "Kept."},
                                                           {"action": "wait", "ms": 500}]}]})");
    };
    const std::string ffmpeg = (dir / "ffmpeg").string();
    course("light");
    ProgramOutput run =
        run_kestro({"--course", "course.json", "--out", "out"},
                   {{"KESTRO_FFMPEG", ffmpeg.c_str()}, {"FAIL_AT", "none"}, {"ASAN_OPTIONS", "detect_leaks=0"}}, dir);
    if (unbuilt(run)) GTEST_SKIP() << "the program cannot record lessons yet: " << run.out;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const fs::path lesson = dir / "out" / "kept";
    const std::vector<std::string> earlier = lesson_trio(lesson, "kept");
    // Empty texts would compare equal in the checks that follow and prove nothing, so each file
    // must first have real content.
    for (const std::string& bytes : earlier) ASSERT_GT(bytes.size(), 1000u);

    // The reruns draw another theme: a video or picture of theirs would differ.
    course("dark");
    // Each word appears as an argument at another stage: rawvideo where the encoder takes frames,
    // 1:a where the narration is added and scale=384:216 where the contact sheet's frames are
    // grabbed. The script puts blanks around FAIL_AT, so it matches a whole argument and not a
    // part of one.
    for (const char* stage : {"rawvideo", "1:a", "scale=384:216"}) {
        run = run_kestro({"--course", "course.json", "--out", "out"},
                         {{"KESTRO_FFMPEG", ffmpeg.c_str()}, {"FAIL_AT", stage}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                         dir);
        EXPECT_EQ(run.status, 1) << stage << ": " << run.out;
        EXPECT_NE(run.out.find("No space left on device"), std::string::npos) << stage << ": " << run.out;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the bytes of whole videos when
        // they differ.
        EXPECT_TRUE(lesson_trio(lesson, "kept") == earlier) << stage << ": the earlier files did not stay together";
        // The earlier video stays but its metadata goes, so the folder does not claim a finished
        // lesson after a failed run.
        EXPECT_FALSE(fs::exists(lesson / "kept.metadata.json")) << stage;
        std::vector<std::string> left;
        // Files set aside during a run have names that begin with a dot. None may remain once the
        // run has ended, whichever stage failed.
        for (const auto& entry : fs::directory_iterator(lesson))
            if (entry.path().filename().string().starts_with(".")) left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{}) << stage;
    }

    // A course killed while the lesson ran left the earlier files kept (the
    // video here, with a newer video in its place and the pictures gone):
    // the next run that fails puts them back too.
    fs::create_hard_link(lesson / "kept.mp4", lesson / ".kept.mp4.kept");
    // The link holds the same file under a second name. The first name has to be removed before
    // new text is written, because writing into it would change the kept file as well.
    fs::remove(lesson / "kept.mp4");
    write_file(lesson / "kept.mp4", "newer");
    fs::create_hard_link(lesson / "kept.thumbnail.png", lesson / ".kept.thumbnail.png.kept");
    fs::remove(lesson / "kept.thumbnail.png");
    // Here the sheet keeps its usual name beside the kept one, so putting it back must also work
    // when both names are already the same file.
    fs::create_hard_link(lesson / "kept.contact.png", lesson / ".kept.contact.png.kept");
    run = run_kestro({"--course", "course.json", "--out", "out"},
                     {{"KESTRO_FFMPEG", ffmpeg.c_str()}, {"FAIL_AT", "rawvideo"}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                     dir);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(lesson_trio(lesson, "kept") == earlier) << "the kept files of the killed run were not put back";
    EXPECT_FALSE(fs::exists(lesson / ".kept.mp4.kept"));

    // A rerun that succeeds replaces all three and keeps nothing beside them.
    run = run_kestro({"--course", "course.json", "--out", "out"},
                     {{"KESTRO_FFMPEG", ffmpeg.c_str()}, {"FAIL_AT", "none"}, {"ASAN_OPTIONS", "detect_leaks=0"}}, dir);
    EXPECT_EQ(run.status, 0) << run.out;
    // All three files must differ now. One that still equals the earlier run would mean that the
    // set was replaced only in part.
    const std::vector<std::string> later = lesson_trio(lesson, "kept");
    for (std::size_t i = 0; i < later.size(); ++i) EXPECT_NE(later[i], earlier[i]) << i;
    for (const auto& entry : fs::directory_iterator(lesson))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// A lesson of one step makes a video of fewer than 48 frames here: its
// contact sheet takes the later frames from the video's last frame.
TEST(CourseMode, AOneStepLessonOfFewFramesHasItsPictures) {
    const fs::path dir = scratch_root.folder("one-step");
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the shared X server (DISPLAY)";
    write_file(dir / "course.json", R"({"defaults":{"size":"640x480","record":{"fps":10,"hold":0.3}},)"
                                    R"("lessons":[{"id":"one","steps":["home"]}]})");
    const ProgramOutput run = run_kestro({"--course", "course.json", "--out", "out"}, kWindowRun, dir);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const Value metadata = json(test::slurp(dir / "out" / "one" / "one.metadata.json"));
    ASSERT_NE(metadata.find("video"), nullptr) << run.out;
    // The last of the 24 times lies half a part, 1/48 of the length, before the end. With fewer
    // than 48 frames that is less than one frame, so the time falls after the last frame's start.
    // This check makes sure that the lesson is short enough to reach that case.
    EXPECT_LT(std::stoi(metadata.find("video")->find("frames")->number_text()), 48);
    EXPECT_EQ(compact(*metadata.find("files")->find("contact_sheet")), R"("one.contact.png")");
}

// A lesson whose child run ends with a bad status (here its script does not
// load) fails with that status and its log, after its script and its (empty)
// log were written; the next lesson still runs.
TEST(CourseMode, ALessonWhoseChildFailsNamesItsStatusAndLog) {
    const fs::path dir = scratch_root.folder("child-fails");
    // The course only asks that "steps" is present, so 5 passes its check and is refused by the
    // child, the failure wanted here.
    write_file(dir / "s.json", R"({"steps":5})");
    write_file(dir / "course.json", R"({"defaults":{"narration":{"voice":"v/en.onnx"}},)"
                                    R"("lessons":[{"id":"one","script":"s.json"},{"id":"two","script":"s.json"}]})");
    const ProgramOutput run = run_kestro({"--course", "course.json", "--out", "out"}, {}, dir);
    EXPECT_EQ(run.status, 1);
    const fs::path out = fs::canonical(dir / "out");
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0],
              R"({"lesson":"one","ok":false,"error":"lesson one: the script did not finish (exit status: 2); )"
              R"(the log is )" +
                  (out / "one" / "one.log.jsonl").string() + R"("})");
    EXPECT_EQ(lines[1].rfind(R"({"lesson":"two","ok":false,)", 0), 0u);
    // The child's standard error is the course's own: one message a lesson.
    EXPECT_EQ(lines_of(run.err).size(), 2u) << run.err;
    EXPECT_EQ(test::slurp(out / "one" / "one.log.jsonl"), "");
    const Value script = json(test::slurp(out / "one" / "one.script.json"));
    EXPECT_EQ(compact(*script.find("steps")), "5");
    // The merged script was written before the child ran, so it can be examined after the failure.
    EXPECT_EQ(script.find("record")->find("file")->as_string(), "one.mp4");
    // The course file was named without a folder: its narration paths still
    // reach the child as absolute paths.
    EXPECT_EQ(script.find("narration")->find("voice")->as_string(), (fs::canonical(dir) / "v" / "en.onnx").string());
}

// The log is made before the child starts: a lesson whose log cannot be
// made starts no child at all (none is left unwaited).
// Whether process `pid` has ended (gone, or a zombie nobody has waited for).
bool process_ended(pid_t pid) {
    const std::string stat = test::slurp("/proc/" + std::to_string(pid) + "/stat");
    // The program's name stands in brackets and may itself hold blanks or a closing bracket. The
    // state letter is therefore looked for after the last one, two characters on.
    const std::size_t paren = stat.rfind(')');
    // An empty text means that the process has no entry in /proc any more. A zombie counts as
    // ended because it runs no code and only waits for its parent to collect its status.
    return stat.empty() || paren == std::string::npos || stat.substr(paren + 2, 1) == "Z";
}

// The program started on `args` in a child process of its own, with the
// variables of `environment` set (and no display when `without_display`),
// standard input and output on /dev/null and leaks not counted (a killed
// run cannot free what it holds); its process id, or -1.
pid_t start_course(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& environment,
                   bool without_display = false) {
    args.insert(args.begin(), KESTRO_BINARY);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change after this loop. That is
    // why the program's name is inserted first. execv needs the null at the end.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    // The parent returns here with the child's id, and after a failed fork with -1. Only the
    // child, where fork gives 0, goes on.
    if (child != 0) return child;
    if (without_display) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    }
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // The child never returns to the test from here: execv replaces it, and if that fails _exit
    // ends it with 127, without running the test program's exit handlers or writing out its copied
    // buffers.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Stopping a course (SIGTERM, SIGINT, or SIGKILL that it cannot catch) stops
// its running lesson and that lesson's encoder: none is left running.
TEST(CourseMode, StoppingACourseStopsItsLessonAndItsEncoder) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the shared X server (DISPLAY)";
    const fs::path dir = scratch_root.folder("stopped");
    // The encoder says who it is and who started it, takes frames, and after
    // its input ends stays busy for minutes (as a long encode finishing).
    std::ofstream(dir / "ffmpeg") << "#!/bin/sh\necho $$ $PPID > '" << (dir / "pids.part").string() << "'\nmv '"
                                  << (dir / "pids.part").string() << "' '" << (dir / "pids").string()
                                  << "'\ncat >/dev/null\nexec sleep 600\n";
    fs::permissions(dir / "ffmpeg", fs::perms::owner_all);
    write_file(dir / "course.json", R"({"defaults": {"size": "640x480"},
        "lessons": [{"id": "long", "steps": [{"action": "wait", "ms": 120000}]}]})");
    const std::string ffmpeg = (dir / "ffmpeg").string(), data = dir.string();
    // SIGTERM and SIGINT can be handled by the course, SIGKILL cannot. The last one shows that the
    // lesson's end does not depend on the course cleaning up.
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        // The file of the signal before would end the wait at once and name processes that are
        // already gone.
        fs::remove(dir / "pids");
        const pid_t course = start_course({"--course", (dir / "course.json").string(), "--out", (dir / "out").string()},
                                          {{"KESTRO_FFMPEG", ffmpeg}, {"XDG_DATA_HOME", data}});
        ASSERT_GE(course, 0);
        // Waits up to 600 * 0.1 = 60 s. The script writes pids.part and then renames it, so once
        // pids exists both numbers in it are complete.
        for (int tick = 0; tick < 600 && !fs::exists(dir / "pids"); ++tick) ::usleep(100000);
        // Both stay 0 if the encoder never wrote its file. That is asserted only after the course
        // was signalled and waited for, so a failure here leaves no course running.
        pid_t encoder = 0, lesson = 0;
        std::istringstream(test::slurp(dir / "pids")) >> encoder >> lesson;
        ::kill(course, signal);
        int status = 0;
        ::waitpid(course, &status, 0);
        ASSERT_GT(encoder, 0) << "the lesson never started its encoder (signal " << signal << ")";
        bool ended = false;
        // The lesson and its encoder are not children of this process, so waitpid cannot wait for
        // them. They are polled instead, for at most 300 * 0.1 = 30 s.
        for (int tick = 0; tick < 300 && !ended; ++tick) {
            ended = process_ended(encoder) && process_ended(lesson);
            if (!ended) ::usleep(100000);
        }
        EXPECT_TRUE(ended) << "signal " << signal;
        // Runs after the result is recorded, so that a failed test does not leave an encoder
        // sleeping for ten minutes.
        for (const pid_t left : {encoder, lesson})
            if (!process_ended(left)) ::kill(left, SIGKILL);
    }
}

// The processes whose environment holds `marker` (KESTRO_COURSE_MARKER).
std::vector<pid_t> processes_marked(const std::string& marker) {
    // A process inherits the variables of the one that started it, so the marker finds the lesson,
    // the encoder and the X server without knowing their ids. The test process itself does not
    // carry it, since start_course sets it only in the child.
    const std::string entry = "KESTRO_COURSE_MARKER=" + marker;
    std::vector<pid_t> marked;
    for (const auto& process : fs::directory_iterator("/proc")) {
        const std::string name = process.path().filename().string();
        // In /proc only the folders whose names are all digits belong to processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string environment = test::slurp(process.path() / "environ");
        // Each entry of environ ends with a null byte. Whole entries are compared, so a marker
        // that merely begins like another does not match. When no null byte follows, the end is
        // capped at the size, and the step past it ends the loop.
        for (std::size_t at = 0; at < environment.size();) {
            const std::size_t end = std::min(environment.find('\0', at), environment.size());
            if (environment.compare(at, end - at, entry) == 0) marked.push_back(std::stoi(name));
            at = end + 1;
        }
    }
    return marked;
}

// A headless course killed with SIGKILL takes its lesson, the lesson's
// encoder and the lesson's X server with it: none of them is left running
// after a few seconds. They are found by a marker in their environment.
TEST(CourseMode, AKilledHeadlessCourseLeavesNoLessonEncoderOrXServer) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs Xvfb";
    const fs::path dir = scratch_root.folder("killed-headless");
    std::ofstream(dir / "ffmpeg") << "#!/bin/sh\necho $$ > '" << (dir / "pid.part").string() << "'\nmv '"
                                  << (dir / "pid.part").string() << "' '" << (dir / "pid").string()
                                  << "'\ncat >/dev/null\nexec sleep 600\n";
    fs::permissions(dir / "ffmpeg", fs::perms::owner_all);
    write_file(dir / "course.json", R"({"defaults": {"size": "640x480"},
        "lessons": [{"id": "long", "steps": [{"action": "wait", "ms": 120000}]}]})");
    const std::string ffmpeg = (dir / "ffmpeg").string(), data = dir.string();
    const std::string marker = dir.string();
    // Without a display, so that the course starts the lesson's X server.
    const pid_t course =
        start_course({"--course", (dir / "course.json").string(), "--out", (dir / "out").string(), "--headless"},
                     {{"KESTRO_COURSE_MARKER", marker}, {"KESTRO_FFMPEG", ffmpeg}, {"XDG_DATA_HOME", data}}, true);
    ASSERT_GE(course, 0);
    for (int tick = 0; tick < 600 && !fs::exists(dir / "pid"); ++tick) ::usleep(100000);
    // Noted now and asserted later: an ASSERT at this place would leave the test with the course
    // and its children still running.
    const bool recording = fs::exists(dir / "pid");
    // The course, its lesson, the X server and the encoder at least.
    const std::size_t started = processes_marked(marker).size();
    ::kill(course, SIGKILL);
    int status = 0;
    ::waitpid(course, &status, 0);
    std::vector<pid_t> left = processes_marked(marker);
    // Gives the processes 50 * 0.1 = 5 s to end after the course was killed.
    for (int tick = 0; tick < 50 && !left.empty(); ++tick) {
        ::usleep(100000);
        left = processes_marked(marker);
    }
    // What is left is killed before any assertion can leave the test. The list itself is kept,
    // since the check below counts it.
    for (const pid_t pid : left) ::kill(pid, SIGKILL);
    ASSERT_TRUE(recording) << "the headless lesson never started its encoder";
    EXPECT_GE(started, 4u);
    std::string names;
    for (const pid_t pid : left) names += " " + test::slurp("/proc/" + std::to_string(pid) + "/comm");
    EXPECT_EQ(left.size(), 0u) << "left running:" << names;

    // The killed course's display folder goes at the next headless lesson's
    // start (a lesson whose script does not load is enough).
    const std::string prefix = "kestro-display-" + std::to_string(course) + "-";
    auto folders_left = [&prefix] {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
            if (entry.path().filename().string().starts_with(prefix)) ++count;
        return count;
    };
    // SIGKILL gave the course no chance to remove its folder, so exactly one is still there. The
    // zero further down means something only because of this.
    EXPECT_EQ(folders_left(), 1u);
    write_file(dir / "s.json", R"({"steps":5})");
    write_file(dir / "again.json", R"({"lessons":[{"id":"again","script":"s.json"}]})");
    const ProgramOutput again = run_kestro({"--course", "again.json", "--out", "out", "--headless"},
                                           {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}}, dir);
    EXPECT_EQ(again.status, 1) << again.out;
    EXPECT_NE(again.out.find("the script did not finish (exit status: 2)"), std::string::npos) << again.out;
    EXPECT_EQ(folders_left(), 0u);
}

TEST(CourseMode, NoChildStartsWithoutItsLog) {
    const fs::path dir = scratch_root.folder("no-log");
    write_file(dir / "s.json", R"({"steps":5})");
    write_file(dir / "course.json", R"({"lessons":[{"id":"one","script":"s.json"}]})");
    // A folder at the log's path makes opening the log fail. The script would make a started child
    // complain on standard error, so the silence checked at the end shows that no child was
    // started.
    fs::create_directories(dir / "out" / "one" / "one.log.jsonl");
    const ProgramOutput run = run_kestro({"--course", "course.json", "--out", "out"}, {}, dir);
    EXPECT_EQ(run.status, 1);
    const std::string log = (fs::canonical(dir / "out") / "one" / "one.log.jsonl").string();
    EXPECT_EQ(lines_of(run.out).at(0),
              R"({"lesson":"one","ok":false,"error":"could not write )" + log + R"(: Is a directory"})");
    EXPECT_EQ(run.err, "") << "a started child would have refused its script";
}

// Without a display each lesson runs on a virtual X server of its own.
TEST(CourseMode, HeadlessLessonsRunOnAVirtualDisplay) {
    const fs::path dir = scratch_root.folder("headless");
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs Xvfb";
    // This course has a lesson that fails, but --only leaves it out, which is why status 0 can be
    // expected below.
    write_file(dir / "course.json", kTwoLessons);
    // The display variables are removed even when this machine has a display, so the lesson cannot
    // open its window there and must use the virtual one.
    const ProgramOutput run =
        run_kestro({"--course", "course.json", "--out", "out", "--headless", "--only", "good-one"},
                   {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"ASAN_OPTIONS", "detect_leaks=0"}}, dir);
    if (unbuilt(run)) GTEST_SKIP() << "the program cannot record lessons yet: " << run.out;
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
    // The length, digest and render time that follow differ from run to run, so the comparison
    // ends after the title.
    EXPECT_EQ(
        lines[0].rfind(R"({"lesson":"good-one","ok":true,"result":{"id":"good-one","title":"The good lesson",)", 0), 0u)
        << lines[0];
    EXPECT_TRUE(fs::exists(dir / "out" / "good-one" / "good-one.metadata.json"));
}

}  // namespace
}  // namespace kestro

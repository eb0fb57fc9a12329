// Courses: a course file lists lessons; each lesson is a script that the
// program runs as a child of the course process, recording one video. The
// course process keeps each child's report lines in a log, draws a thumbnail
// and a contact sheet from the video, writes the lesson's metadata, prints one
// line per lesson and a summary, and writes "course.json".
//
// A course run is one thread in a process without a window; lessons run one
// after another and a failed lesson never stops the course.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestro/files.h"
#include "kestro/record.h"
#include "kz/json.h"

namespace kestro {

// ---- names, paths and the lesson script -------------------------------------

// The whole file (at most kReadLimit bytes), or the system's error text.
kz::Result<std::string, SystemError> read_text_file(const std::string& path);
// Creates or replaces the file with `text`; "could not write {}: {}".
Status write_text_file(const std::string& path, std::string_view text);

// The lesson name made from a text: trimmed, ASCII letters and digits lower
// case, "_" kept, everything else "-", runs of "-" collapsed and none at the
// ends; "lesson" when nothing is left.
std::string lesson_slug(std::string_view text);

// A text starting with "/" unchanged; any other joined to `folder` (an empty
// folder leaves it as it is).
std::string course_file_path(std::string_view folder, std::string_view text);

// A copy of `base` (an empty object when it is not one) with every key of
// `overlay` set in the overlay's order: an existing key keeps its place, a new
// one is appended. An overlay that is not an object adds nothing.
kz::json::Value merge_objects(const kz::json::Value& base, const kz::json::Value& overlay);

// A copy of the narration value whose string "piper", "voice",
// "pronunciations" and "cache" are resolved with course_file_path.
kz::json::Value resolve_narration_paths(const kz::json::Value& narration, std::string_view folder);

// The folder of a course file: the parent (the working folder for a bare
// name) made absolute with symbolic links resolved (the parent as written
// when that fails); empty for a path without a parent.
std::string course_folder_of(std::string_view course_path);

// A lesson's script as read (an object, or any other JSON value) and the
// folder its relative paths are resolved against.
struct LessonSource {
    kz::json::Value script;
    std::string folder;
    // The lesson's own script file; empty for inline steps.
    std::string file;
};
// The script of a lesson entry: from its "script" file (relative to the
// course folder; an array is the steps) or its inline "steps"; N is the
// lesson's name for the messages.
Outcome<LessonSource> lesson_source(const kz::json::Value& lesson, std::string_view name,
                                    std::string_view course_folder);

// The script written as N.script.json: "size", "theme", "renderer", "scale"
// (script first, then the defaults), "record" with "file" N.mp4, "narration"
// with its paths resolved and a cache in the course output folder, and
// "steps".
Outcome<kz::json::Value> lesson_script(const LessonSource& source, const kz::json::Value& defaults,
                                       std::string_view name, std::string_view course_folder,
                                       std::string_view out_folder);

// ---- the child's report lines ---------------------------------------------------

// What the course process keeps from the child's report lines.
struct LessonCapture {
    std::optional<kz::json::Value> recording;  // the latest "recording" with "frames"
    std::optional<std::string> failure;        // "step {}: {} ({})" of the first "ok": false
};
// Updates the capture with one line of the child's output (a line that is
// not JSON changes nothing).
void capture_line(LessonCapture& capture, std::string_view line);

// Splits the child's output into lines ("\n" ends a line, a "\r" before it is
// dropped). Once a line is not valid UTF-8, it and everything after it are
// dropped, but the output is still read to its end.
class LineSplitter {
public:
    // The complete lines in `bytes`, in order.
    std::vector<std::string> feed(std::string_view bytes);
    // The last line when the output did not end with "\n".
    std::optional<std::string> finish();
    bool dropping() const { return dropping_; }

private:
    std::optional<std::string> take(std::string line);
    std::string pending_;
    bool dropping_ = false;
};

// ---- lesson pictures --------------------------------------------------------

// The 13 arguments of one frame grab: the frame at `seconds` of `video`,
// scaled to width x height, into `png`.
std::vector<std::string> grab_arguments(double seconds, std::string_view video, std::uint32_t width,
                                        std::uint32_t height, std::string_view png);
// Runs `ffmpeg` once with the arguments; "could not start ffmpeg: {}" or
// "ffmpeg failed: {}" with the last line of its standard error.
Status grab_video_frames(const std::string& ffmpeg, const std::vector<std::string>& arguments);

// Reads a PNG file into 8-bit RGBA (opaque where the file has no alpha).
Outcome<Picture> load_image(const std::string& path);
// Writes the image as a PNG file.
Status save_image(const Picture& image, const std::string& path);

// The thumbnail's title: its size (84 down to 44 in steps of 4) and lines.
struct ThumbnailTitle {
    float size = 84;
    std::vector<std::string> lines;
};
ThumbnailTitle fit_thumbnail_title(std::string_view title);
// Where the thumbnail's texts and accent bar sit for n title lines at a
// size: the block of lines centred on the height, in whole pixels.
struct ThumbnailLayout {
    double kicker_y = 0;
    std::vector<double> line_y;
    double bar_y = 0;
};
ThumbnailLayout thumbnail_layout(float size, std::size_t lines);
// The overlay SVG of a 1280 x 720 thumbnail.
std::string thumbnail_svg(const ThumbnailTitle& title, std::string_view kicker);

// Grabs the frame at `at`, draws the overlay over it and writes the PNG.
Status draw_thumbnail(const std::string& ffmpeg, const std::string& video, double at, std::string_view title,
                      std::string_view kicker, const std::string& folder, const std::string& thumbnail);

inline constexpr std::size_t kSheetFrames = 24;
// The 24 frame times of a video of `seconds`, in whole milliseconds, none
// after `last` (the start of the video's last frame): a short video's later
// times take its last frame.
std::array<double, kSheetFrames> contact_sheet_times(double seconds, double last);
// "m:ss.t" of a time (tenths cut, minutes not wrapped at the hour).
std::string contact_sheet_label(double seconds);
// The labels SVG of a 2360 x 1024 contact sheet.
std::string contact_sheet_labels_svg(const std::array<double, kSheetFrames>& times);

// Grabs 24 frames one after another (none after `last`, the start of the
// last frame), lays them out 6 by 4 with their times and writes the PNG.
Status draw_contact_sheet(const std::string& ffmpeg, const std::string& video, double seconds, double last,
                          const std::string& folder, const std::string& sheet);

// ---- lesson metadata ----------------------------------------------------------

// Where a lesson sits in its course.
struct LessonPlace {
    std::size_t position = 1;  // 1-based
    std::size_t count = 1;
};

// The lesson's description: its own text trimmed, the chapters when
// YouTube accepts them, then the course's footer.
std::string lesson_description(const kz::json::Value& lesson, const kz::json::Value& course,
                               std::string_view chapters_text, bool youtube_ok);

// The thumbnail's time: the lesson's "thumbnail" "at" or 0.4 of the video,
// within 0 and the larger of seconds - 0.1 and 0.
double thumbnail_time(const kz::json::Value& lesson, double seconds);

// The video's seconds from a recording report (0 when missing or not finite).
double report_seconds(const kz::json::Value& report);
// When the video's last frame starts: (frames - 1) / fps of the report, or
// 0.1 s before its end when the report does not say (never below 0).
double last_frame_time(const kz::json::Value& report);

// The metadata object of a lesson whose files are in `folder`.
kz::json::Value lesson_metadata(const kz::json::Value& course, const kz::json::Value& lesson, LessonPlace place,
                                std::string_view name, const std::string& folder, const kz::json::Value& report,
                                double render_seconds, std::string_view chapters_text);
// The result the course prints and sums, from the metadata.
kz::json::Value lesson_result(std::string_view name, const kz::json::Value& metadata, const kz::json::Value& report);

// Draws the thumbnail and contact sheet, writes N.metadata.json and returns
// the lesson's result.
Outcome<kz::json::Value> finish_lesson(const kz::json::Value& course, const kz::json::Value& lesson, LessonPlace place,
                                       std::string_view name, const std::string& folder, const kz::json::Value& report,
                                       double render_seconds);

// ---- course and lesson runs ---------------------------------------------------

// One lesson: its script, the child run with its log, then the pictures and
// metadata. The result or the lesson's error.
Outcome<kz::json::Value> run_lesson(const kz::json::Value& course, const kz::json::Value& lesson, LessonPlace place,
                                    const std::string& course_folder, const std::string& out_folder, bool headless);

// The sum of the finite numeric "seconds" of the results, to milliseconds.
double total_seconds(const std::vector<kz::json::Value>& results);

// Runs a course file; the exit status 0 (every chosen lesson succeeded), 1
// (one failed) or 2 (the course could not be read or started).
int run_course(const std::string& course_path, const std::string& out, bool headless,
               const std::vector<std::string>& only);

}  // namespace kestro

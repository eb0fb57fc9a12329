// Recording a script run as a video: the frame hash and digest, the frame
// sink (ffmpeg through a pipe, numbered pictures with an ffconcat list, or
// nothing), frame keys and the overlay timing, zoom views, the caption's
// place, and the child processes that recording and narration run.
//
// Positions and rectangles of overlays are fractions of the window picture.
// Frame counts from seconds are rounded half away from zero in 32-bit floats.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kz/json.h"
#include "kz/result.h"

namespace kestro {

// Failures of this module and of narration are texts.
template <class T>
using Outcome = kz::Result<T, std::string>;
using Step = kz::Result<kz::Done, std::string>;
inline Step done() { return kz::Done{}; }

// ---- child processes ------------------------------------------------------

struct ProcessEnd {
    bool success = false;
    std::string status;  // "exit status: 1" or "killed by signal 9"
};

// Runs `argv` (argv[0] looked up on the PATH) with `input` on its standard
// input (nothing: the null device), standard output on the null device and
// standard error collected (or, when `collect_stderr` is false, the null
// device). Failures to start or to wait come back as the system's text with
// `start_failed` telling which.
struct ProcessRun {
    ProcessEnd end;
    std::string stderr_text;  // raw bytes
};
struct ProcessError {
    bool start_failed = false;
    bool input_failed = false;
    std::string message;
};
kz::Result<ProcessRun, ProcessError> run_process(const std::vector<std::string>& argv,
                                                 const std::optional<std::string>& input, bool collect_stderr);

// Runs `argv` (argv[0] a path, or a name looked up on the PATH) with standard
// input on the null device, standard output into a pipe whose bytes go to
// `output` as they arrive, and standard error inherited. The output is read
// to its end before the child is waited for; the result is the wait status.
kz::Result<int, ProcessError> run_reading_output(const std::vector<std::string>& argv,
                                                 const std::function<void(std::string_view)>& output);

// The last line of `text` after trimming white space at both ends, with bad
// UTF-8 bytes replaced by U+FFFD.
std::string last_line(std::string_view text);
// `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// ---- hashes and counts ----------------------------------------------------

inline constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// The 64-bit frame hash (8 bytes a step, then the tail byte by byte).
std::uint64_t frame_hash(std::span<const std::uint8_t> bytes);
// One frame's step of the recording digest.
inline std::uint64_t digest_step(std::uint64_t digest, std::uint64_t hash) { return (digest ^ hash) * kFnvPrime; }
// Exactly 16 lower-case hexadecimal digits.
std::string hex16(std::uint64_t value);

// round(v) half away from zero as a count: 0 for negative or NaN, the largest
// value beyond the range.
std::uint64_t round_count(float v);
// round(max(seconds, 0) x fps) in 32-bit floats.
std::uint64_t frames_for(float seconds, std::uint32_t fps);

// ---- names and commands ---------------------------------------------------

// The file name without its last extension; "video" for a path without one.
std::string video_stem(const std::filesystem::path& video);
// "{stem}_frames" beside the video.
std::filesystem::path frames_folder(const std::filesystem::path& video);
// "{stem}.{suffix}" beside the video.
std::filesystem::path sibling_file(const std::filesystem::path& video, std::string_view suffix);
// A word for a shell command line: in double quotes, or in single quotes
// (with ' written '\'') when it holds ", $, `, \ or !, which double quotes
// would not keep literally.
std::string shell_quote(std::string_view text);
// The command that turns a picture folder into the video, run inside it.
std::string make_video_command(std::uint32_t fps, const std::filesystem::path& video);

// KESTRO_FFMPEG when it names an existing entry, else "ffmpeg" when
// `ffmpeg -version` runs with success, else nothing.
std::optional<std::string> find_ffmpeg();

// ---- the frame sink -------------------------------------------------------

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top
};

// Writes `rgba` (width x height, 8-bit RGBA) as a PNG file with a fast zlib
// level; the error is the system's text.
Step write_png(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint8_t> rgba);

class FrameSink {
public:
    enum class Kind { Off, Ffmpeg, Pictures };

    // Off for an empty path; the encoder when `program` is given and
    // `pictures` is false; else the picture folder (created here).
    static Outcome<FrameSink> open(const std::filesystem::path& video, const std::optional<std::string>& program,
                                   bool pictures, std::uint32_t width, std::uint32_t height, std::uint32_t fps);
    FrameSink() = default;  // Off
    FrameSink(FrameSink&& other) noexcept;
    FrameSink& operator=(FrameSink&& other) noexcept;
    FrameSink(const FrameSink&) = delete;
    FrameSink& operator=(const FrameSink&) = delete;
    ~FrameSink();

    Kind kind() const { return kind_; }
    const std::filesystem::path& video() const { return video_; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& list_text() const { return list_; }
    std::uint64_t pictures_written() const { return written_; }

    // One frame with its hash: every frame to the encoder, one picture per
    // run of equal hashes to the folder.
    Step write(std::span<const std::uint8_t> rgba, std::uint64_t hash);
    // Encoder: closes its input and waits; on failure the partial video is
    // deleted. Pictures: finishes and writes frames.txt. Off: nothing.
    Step finish();

private:
    void kill_encoder();

    Kind kind_ = Kind::Off;
    std::filesystem::path video_;
    std::filesystem::path folder_;
    std::uint32_t width_ = 0, height_ = 0, fps_ = 1;
    int pid_ = -1;
    int input_ = -1;
    std::string list_;
    std::uint64_t written_ = 0;
    bool pending_ = false;
    std::uint64_t pending_hash_ = 0, pending_count_ = 0;
};

// The frame counters of a recording: hash (skipped when the key repeats),
// digest, sink, distinct count and frame count.
struct FrameCounter {
    std::uint64_t frames = 0;
    std::uint64_t distinct = 0;
    std::uint64_t digest = kFnvOffset;
    bool has_previous = false;
    std::uint64_t previous_hash = 0;
    std::string previous_key;

    Step write(FrameSink& sink, std::span<const std::uint8_t> rgba, std::string_view key);
};

// ---- overlays, keys and views ---------------------------------------------

struct Rect {
    float x = 0, y = 0, w = 1, h = 1;
};
struct Point {
    float x = 0, y = 0;
};

// Numbers of frame keys: shortest form with a digit after the point.
std::string key_number(float v);
std::string key_rect(const Rect& r);

struct Ring {
    Rect rect;
    std::uint64_t start = 0, end = 0;
};
struct Pulse {
    Point at;
    std::uint64_t start = 0;
};
struct CaptionPlace {
    std::uint32_t width = 0, height = 0;  // the caption picture's size
    std::uint64_t start = 0, end = 0;
    std::int32_t x = 0;
    float bottom_y = 0, top_y = 0;
    float place = 0;  // 0 bottom, 1 top
};

// The overlay state that frame keys are made from.
struct Overlays {
    std::uint32_t fps = 30;
    std::uint32_t width = 0, height = 0;  // frame size W x H
    std::uint64_t generation = 1;
    Rect view;
    std::optional<Point> pointer;
    std::optional<Ring> ring;
    std::optional<Pulse> pulse;
    std::optional<Rect> click_target;
    std::optional<CaptionPlace> caption;
    std::optional<std::uint64_t> card_start;  // the held card's start frame
    bool dark = false;
};

// What frame n shows, besides the window picture.
struct FramePlan {
    std::string key;
    std::optional<float> ring;     // strength a
    std::optional<float> pulse;    // t of the pulse, 0 to 1
    std::optional<float> card;     // fade strength h
    std::optional<float> caption;  // strength c
    std::int32_t caption_y = 0;    // the caption's top edge in frame pixels
};

// The key and overlays of frame n; moves the caption's place one step and
// drops a held card whose fade is over.
FramePlan plan_frame(Overlays& o, std::uint64_t n);

// The view a zoom on `target` ends at (nothing: the whole picture).
Rect zoom_target(const std::optional<Rect>& target);
// The view after step i of n of a zoom from `from` to `to`.
Rect zoom_step(const Rect& from, const Rect& to, std::uint64_t i, std::uint64_t n);

// The window picture through the view, bilinear, W x H with alpha 255.
Image scale_frame(const Image& window, const Rect& view, std::uint32_t width, std::uint32_t height);

// ---- the recording --------------------------------------------------------

// A timed text of the video, from its start frame up to its end frame.
struct FrameCue {
    std::uint64_t start = 0, end = 0;
    std::string text;
};
struct ChapterMark {
    std::uint64_t frame = 0;
    std::string title;
};
// One spoken clip placed in the recording.
struct NarrationClip {
    std::uint64_t start_frame = 0;
    std::vector<std::int16_t> samples;  // mono
    std::uint32_t rate = 0;
};

struct RecordStart {
    std::filesystem::path video;  // resolved against the output folder; may be empty
    std::uint32_t fps = 30;
    bool pointer = true;
    bool frames = false;  // pictures even when ffmpeg is there
    bool dark = false;
};

// The one recording of a script run.
struct Recording {
    std::uint32_t fps = 30;
    bool pointer = true;
    std::uint32_t width = 0, height = 0;  // W x H, fixed at start
    FrameSink sink;
    Image window;  // the latest window picture, alpha 255
    Overlays overlays;
    FrameCounter counter;
    std::vector<std::uint8_t> previous;  // the last frame's pixels
    Image card;                          // the held card, W x H, while it fades
    Image caption;                       // the caption box, premultiplied RGBA
    std::vector<FrameCue> narration_cues, caption_cues;
    std::vector<ChapterMark> chapters;
    std::vector<NarrationClip> clips;
    std::uint64_t narration_end = 0;
    std::uint64_t unspoken = 0;
};

// The sink from the settings (the encoder when ffmpeg is found and pictures
// are not asked for) and the state of frame 0 on `window`.
Outcome<Recording> start_recording(const RecordStart& settings, const Image& window);
// A new window picture: alpha set to 255, the generation counted, and a ring
// still to come removed.
void set_window_image(Recording& recording, const Image& window);
// Counts, hashes and writes one W x H frame; it becomes the previous frame.
Step write_frame(Recording& recording, std::vector<std::uint8_t> pixels, std::string_view key);

// ---- frame composition ----------------------------------------------------

// Composes frame n (the window picture through the view, then the ring, the
// click pulse, the pointer, the fading card and the caption) and writes it; a
// frame whose key repeats is the previous frame's pixels again.
Step push_frame(Recording& recording);
// round(seconds x fps) frames of the current state.
Step hold_frames(Recording& recording, float seconds);
// A ring around `rect` (fractions of the window picture) for `seconds`.
Step highlight_frames(Recording& recording, const Rect& rect, float seconds);
// Glides the view to the zoom on `target` (nothing: the whole picture).
Step zoom_frames(Recording& recording, const std::optional<Rect>& target, float seconds);
// The pointer's glide to the region `pixels` (window pixels) and its click;
// a text box is clicked in its right part. Nothing without the pointer.
Step add_click_overlay(Recording& recording, const Rect& pixels, bool text_box);
// Waits for the narration to end, then marks a chapter.
Step mark_chapter(Recording& recording, std::string_view title);
void add_chapter_mark(Recording& recording, std::string_view title);

// ---- the recording report ------------------------------------------------

// "frames", "fps", "seconds", "width", "height", "distinct_frames", "digest".
kz::json::Value recording_report(const FrameCounter& counter, std::uint32_t fps, std::uint32_t width,
                                 std::uint32_t height);
// The "audio" object of a video muxed by ffmpeg.
kz::json::Value muxed_audio(std::optional<float> target_lufs, std::optional<double> loudness_lufs);
// The picture sink's closing keys: "frames_folder", "frames_written",
// "make_video" and "note".
void add_picture_keys(kz::json::Value& report, const FrameSink& sink, std::uint32_t fps);

}  // namespace kestro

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
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestro/action.h"
#include "kestro/files.h"
#include "kz/json.h"
#include "kz/result.h"

namespace kestro {

// Failures of this module and of narration are texts.
template <class T>
using Outcome = kz::Result<T, std::string>;
inline Status done() { return kz::Done{}; }

// ---- texts of child processes (started by kestro/process.h) ----------------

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

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top
};

// Writes `rgba` (width x height, 8-bit RGBA) as a PNG file with a fast zlib
// level; the error is the system's text.
Status write_png(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height,
                 std::span<const std::uint8_t> rgba);

class FrameSink {
public:
    enum class Kind { Off, Ffmpeg, Pictures };

    // Off for an empty path; the encoder when `program` is given and
    // `pictures` is false; else the picture folder (created here).
    static Outcome<FrameSink> open(const std::filesystem::path& video, const std::optional<std::string>& program,
                                   bool pictures, std::uint32_t width, std::uint32_t height, std::uint32_t fps);
    FrameSink();  // Off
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
    Status write(std::span<const std::uint8_t> rgba, std::uint64_t hash);
    // The encoder: waits until the frames handed over are written and tells
    // whether the encoder still takes them ("ffmpeg stopped taking frames: "
    // and its own last message when not). Called when a step ends, so that a
    // failure is reported by the step that met it. Other sinks: nothing.
    Status check();
    // Encoder: closes its input and waits; the video, written under a
    // temporary name beside it, then takes its name (on failure the partial
    // video is deleted and an older video stays). Pictures: finishes and
    // writes frames.txt. Off: nothing.
    Status finish();

    // The thread that writes frames into the encoder's input, and the one
    // that passes its standard error on (defined in sink.cpp).
    struct Feed;
    struct ErrorTail;

private:
    void kill_encoder();
    std::string encoder_failure(const std::string& write_error);
    void drop_partial();

    Kind kind_ = Kind::Off;
    std::unique_ptr<Feed> feed_;
    std::unique_ptr<ErrorTail> errors_;
    std::string failure_;  // the encoder's failure, once met
    std::filesystem::path video_;
    std::filesystem::path partial_;  // what the encoder writes until it is done
    std::filesystem::path folder_;
    std::uint32_t width_ = 0, height_ = 0, fps_ = 1;
    int pid_ = -1;
    int input_ = -1;
    bool exited_ = false;  // the encoder was waited for already
    int exit_status_ = 0;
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

    Status write(FrameSink& sink, std::span<const std::uint8_t> rgba, std::string_view key);
};

// ---- overlays, keys and views ---------------------------------------------

struct FracRect {
    float x = 0, y = 0, w = 1, h = 1;
};
struct Point {
    float x = 0, y = 0;
};

// Numbers of frame keys: shortest form with a digit after the point.
std::string key_number(float v);
std::string key_rect(const FracRect& r);

struct Ring {
    FracRect rect;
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
    FracRect view;
    std::optional<Point> pointer;
    std::optional<Ring> ring;
    std::optional<Pulse> pulse;
    std::optional<FracRect> click_target;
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
// Whether the click target, mapped into frame pixels through the view, comes
// within 12 x H / 1080 pixels of the caption box at its bottom place.
bool caption_meets_target(const Overlays& o, const CaptionPlace& caption);

// The view a zoom on `target` ends at (nothing: the whole picture).
FracRect zoom_target(const std::optional<FracRect>& target);
// The view after step i of n of a zoom from `from` to `to`.
FracRect zoom_step(const FracRect& from, const FracRect& to, std::uint64_t i, std::uint64_t n);

// Sets every alpha byte of RGBA pixels to 255.
void set_opaque(std::span<std::uint8_t> rgba);
// `out` (its memory reused) becomes a copy of the pixels with alpha 255.
void copy_opaque(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> rgba);
// The window picture through the view, bilinear, W x H with alpha 255.
Picture scale_frame(const Picture& window, const FracRect& view, std::uint32_t width, std::uint32_t height);
// The same into `out`, whose memory is reused.
void scale_frame_into(const Picture& window, const FracRect& view, std::uint32_t width, std::uint32_t height,
                      std::vector<std::uint8_t>& out);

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

struct RecordingOptions {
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
    Picture window;  // the latest window picture, alpha 255
    Overlays overlays;
    FrameCounter counter;
    std::vector<std::uint8_t> previous;  // the last frame's pixels
    std::vector<std::uint8_t> spare;     // the one before, whose memory the next frame reuses
    Picture card;                        // the held card, W x H, while it fades
    Picture caption;                     // the caption box, premultiplied RGBA
    std::vector<FrameCue> narration_cues, caption_cues;
    std::vector<ChapterMark> chapters;
    std::vector<NarrationClip> clips;
    std::uint64_t narration_end = 0;
    std::uint64_t unspoken = 0;
    // The run's narration settings, copied in when the recording starts; the
    // pad, the loudness target, the voice name, the problem and the
    // pronunciations of the text tracks are taken from here.
    NarrationSettings narration;
};

// The sink from the settings (the encoder when ffmpeg is found and pictures
// are not asked for) and the state of frame 0 on `window`.
Outcome<Recording> start_recording(const RecordingOptions& settings, const Picture& window);
// A new window picture: alpha set to 255, the generation counted, and a ring
// still to come removed.
void set_window_image(Recording& recording, const Picture& window);
// Counts, hashes and writes one W x H frame; it becomes the previous frame.
Status write_frame(Recording& recording, std::vector<std::uint8_t> pixels, std::string_view key);
// Whether `key` is the last frame's key: such a frame is the last frame's
// pixels again.
bool repeats_last_frame(const Recording& recording, std::string_view key);
// Writes the last frame's pixels again under `key`, read where they are.
Status write_last_frame_again(Recording& recording, std::string_view key);

// ---- frame composition ----------------------------------------------------

// Composes frame n (the window picture through the view, then the ring, the
// click pulse, the pointer, the fading card and the caption) and writes it; a
// frame whose key repeats is the previous frame's pixels again.
Status push_frame(Recording& recording);
// round(seconds x fps) frames of the current state.
Status hold_frames(Recording& recording, float seconds);
// A ring around `rect` (fractions of the window picture) for `seconds`.
Status highlight_frames(Recording& recording, const FracRect& rect, float seconds);
// Glides the view to the zoom on `target` (nothing: the whole picture).
Status zoom_frames(Recording& recording, const std::optional<FracRect>& target, float seconds);
// The pointer's glide to the region `pixels` (window pixels) and its click;
// a text box is clicked in its right part. Nothing without the pointer.
Status add_click_overlay(Recording& recording, const FracRect& pixels, bool text_box);
// Waits for the narration to end, then marks a chapter.
Status mark_chapter(Recording& recording, std::string_view title);
void add_chapter_mark(Recording& recording, std::string_view title);

// Draws `picture` (premultiplied RGBA) over the opaque frame with its top
// left corner at (x, y), source-over at `opacity`, sampled at the nearest
// pixel or bilinearly; the frame stays opaque.
void draw_over(Picture& frame, const Picture& picture, std::int32_t x, std::int32_t y, float opacity, bool nearest);

// ---- title cards and captions ----------------------------------------------

// "&", "<", ">" and double quotes as SVG content may hold them.
std::string escape_card_text(std::string_view text);
// The drawn width in pixels of a one-line text with the card font set, bold
// (weight 700) or regular, at a font size; the estimate 0.55 x size per
// character when the measuring SVG cannot be read.
float measure_text(std::string_view text, bool bold, float size);
// Bounds on the work and the size of a wrap: a word wider than `break_width`
// (0: none is) is broken into pieces no wider than it; at most `max_lines`
// lines (0: no bound) are made, the last one ending in "…" when text is left
// over. Texts of any length are laid out in bounded time this way.
struct WrapBounds {
    float break_width = 0;
    std::size_t max_lines = 0;
};
// The text's words in lines no wider than `max_width` where possible; a word
// wider than that stands alone on its line (broken as the bounds say).
std::vector<std::string> wrap_text(std::string_view text, bool bold, float size, float max_width,
                                   WrapBounds bounds = {});
// The SVG drawn at scale 1 into a transparent width x height picture
// (premultiplied RGBA; a side of 0 counts as 1); nothing when it does not
// parse or draw.
std::optional<Picture> render_card_svg(std::string_view svg, std::uint32_t width, std::uint32_t height);

// The SVG of a W x H title card (the subtitle may be empty).
std::string title_card_svg(std::uint32_t width, std::uint32_t height, bool dark, std::string_view title,
                           std::string_view subtitle);
// A caption box: its SVG and its size in pixels.
struct CaptionBox {
    std::string svg;
    float width = 0, height = 0;
};
CaptionBox caption_box(std::uint32_t width, std::uint32_t height, std::string_view text);

// Ends the caption on screen (after its last frame) and starts one showing
// `text` for `seconds`; a blank text only ends the current one.
Status draw_caption(Recording& recording, std::string_view text, float seconds);
// A full-frame title card for `seconds`, fading in over the window picture
// (from black when nothing was recorded yet), that then fades out over the
// frames that follow; it may start a chapter. It first waits for the
// narration being spoken, unless `with_speech` says that the narration just
// placed at the current frame is the card's own (a narrated title: the card
// and its speech start together).
Status draw_title_card(Recording& recording, std::string_view title, std::string_view subtitle, float seconds,
                       const std::optional<std::string>& chapter, bool with_speech = false);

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

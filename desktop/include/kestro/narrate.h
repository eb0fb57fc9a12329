// Narration of a recording: subtitles (SubRip and WebVTT), the chapter list
// with its checks and the narration script; WAV clips read from the
// text-to-speech program through a cache; the mixed narration track; and its
// loudness normalisation and muxing into the video with ffmpeg.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestro/record.h"
#include "kz/json.h"

namespace kestro {

// ---- narration settings ------------------------------------------------

// (written, spoken) pairs, longest written form first.
using Pronunciations = std::vector<std::pair<std::string, std::string>>;

// The run's narration settings from a script's "narration" value (nothing:
// an empty object), the environment (KESTRO_PIPER, KESTRO_PIPER_VOICE,
// KESTRO_TTS_CACHE) and, for the program, `piper --help` on the PATH. Paths
// of the object are taken inside `base`. A wrong value is an error; a
// missing program or voice is recorded as the settings' problem.
Outcome<NarrationSettings> read_narration_settings(const std::optional<kz::json::Value>& narration,
                                                   std::string_view base);
// An object {"written": "spoken"} (keys beginning with "_" skipped) or an
// array of [written, spoken] pairs, sorted longest first.
Outcome<Pronunciations> read_pronunciations(const kz::json::Value& value);
// The text with written forms replaced by spoken ones where they stand as
// whole words (or follow digits: "20dB").
std::string apply_pronunciations(const Pronunciations& list, std::string_view text);
// `text` as it is when it starts with "/", else inside `base`.
std::string join_base(std::string_view base, std::string_view text);
// The voice file's name without its extension and any ".onnx".
std::string voice_name_from_path(std::string_view path);
std::string no_program_problem();
// The text-to-speech programs that narration takes from the PATH when its
// settings name no program and piper is not used (piper needs a voice), in
// this order; each reads the text on its standard input and writes the WAV
// file that "-w" names.
inline constexpr std::array<const char*, 2> kPathSpeakers = {"espeak-ng", "espeak"};
// The executable file that the PATH gives for `name`, or nothing.
std::optional<std::string> find_on_path(std::string_view name);

// ---- timed texts ----------------------------------------------------------

struct TimedText {
    std::string text;
    double start = 0, end = 0;  // seconds
    bool operator==(const TimedText&) const = default;
};

// Cues of at most 84 characters, cut at sentence and clause ends, with the
// time shared out by length.
std::vector<TimedText> split_cues(const std::vector<TimedText>& texts);
// Breaks a cue text of more than 42 characters at its middle blank.
std::string break_cue_line(std::string_view text);
// "00:01:15,500" (separator ',' for SubRip, '.' for WebVTT).
std::string subtitle_time(double seconds, char separator);
// "1:05", "1:02:03".
std::string chapter_time(double seconds);
std::string srt_text(const std::vector<TimedText>& cues);
// Cue texts escape &, < and >, as WebVTT requires.
std::string vtt_text(const std::vector<TimedText>& cues);

struct ChapterList {
    std::string text;  // the lines of the chapter file
    std::vector<std::string> problems;
    kz::json::Value report;  // the "chapters" object without "file"
};
ChapterList chapter_list(const std::vector<ChapterMark>& marks, std::uint32_t fps, std::uint64_t frames);

std::string default_tts_problem();

// What the text tracks are made of.
struct TextTracks {
    std::uint32_t fps = 30;
    std::uint64_t frames = 0;
    std::vector<FrameCue> narration;
    std::vector<FrameCue> captions;
    std::vector<ChapterMark> chapters;
    std::uint64_t clips = 0;     // narration texts spoken
    std::uint64_t unspoken = 0;  // narration texts left silent
    std::optional<std::string> voice;
    std::optional<std::string> problem;
    // The spoken form of a narration text (the pronunciations applied);
    // absent: the text itself.
    std::function<std::string(std::string_view)> spoken;
};

// Writes the subtitles, chapter list and narration script beside the video
// and adds "subtitles", "chapters" and "narration" to `report` (an object).
Status write_text_tracks(const TextTracks& tracks, const std::filesystem::path& video, kz::json::Value& report);

// ---- WAV clips ------------------------------------------------------------

struct Clip {
    std::vector<std::int16_t> samples;  // mono
    std::uint32_t rate = 0;
};

// 16-bit PCM WAV (any channel count, mixed to mono), or the reason it is not.
Outcome<Clip> decode_wav(std::span<const std::uint8_t> bytes);
// The refusal of a WAV file whose data chunk says more bytes than the file
// holds ("the clip is cut short: its data chunk says N bytes, the file holds
// M"): what a text-to-speech program leaves on a full disk. Nothing for a
// whole file, or bytes that are not WAV (decode_wav says why).
std::optional<std::string> wav_cut_short(std::span<const std::uint8_t> bytes);
std::vector<std::int16_t> mix_to_mono(std::span<const std::uint8_t> data, std::uint16_t channels);
// Cuts the quiet ends (|sample| <= 180) keeping 50 ms of margin; a clip
// quiet throughout stays whole.
std::vector<std::int16_t> trim_silence(const std::vector<std::int16_t>& samples, std::uint32_t rate);

// ---- speaking a text ------------------------------------------------------

// 16 hex digits of the FNV-1a hash of the command's words and the text.
std::string tts_cache_key(const std::vector<std::string>& command, std::string_view spoken);
// The cache folder: `cache`, or kestro-tts-cache in the temporary folder.
std::filesystem::path tts_cache_folder(const std::optional<std::filesystem::path>& cache);

struct SpokenClip {
    Clip clip;  // trimmed of silence
    bool from_cache = false;
    std::filesystem::path file;
};
// The clip of `spoken` from the cache, or made by running `command` (its
// "{wav}" words name the part file) with the text on standard input; the
// part file is decoded before it takes the clip's name, so a damaged output
// never enters the cache.
Outcome<SpokenClip> speak_clip(const std::vector<std::string>& command, std::string_view spoken,
                               const std::optional<std::filesystem::path>& cache);

// Seconds of a narration: the clip's length, or the words at 150 a minute
// and never under 0.8 s when there is no clip.
float narration_seconds(const std::optional<Clip>& clip, std::string_view text);

struct NarrationPlace {
    std::uint64_t end_frame = 0;  // the narration end frame
    std::uint64_t cue_end = 0;
};
NarrationPlace place_narration(std::uint64_t start, float seconds, float pad, std::uint32_t fps);

// The step's result object: "seconds", "spoken" and, when silent, "note".
kz::json::Value narration_result(float seconds, bool spoken, const std::optional<std::string>& problem);

// One narration in the recording: the clip (made by `settings.command`, or
// none: silence), placed at the current frame once the earlier narration and
// the caption on screen have ended, with its subtitle cue, the pad of the
// recording's own copy of the settings after it, the caption showing it when
// one is given and, with `block`, the frames up to its end. `warned` is the
// run's flag for the one silent-narration warning.
Outcome<kz::json::Value> speak_text(Recording& recording, const NarrationSettings& settings, std::string_view text,
                                    const std::optional<std::string>& caption, bool block, bool& warned);

// A title step: the narration text, when there is one, spoken first (no
// caption, not blocking), then the title card, which starts with the speech
// and lasts at least as long; the speech result, or null without a text.
Outcome<kz::json::Value> title_step(Recording& recording, const NarrationSettings& settings, std::string_view title,
                                    std::string_view subtitle, float seconds, const std::optional<std::string>& chapter,
                                    const std::optional<std::string>& narration, bool& warned);

// ---- narration track and muxing -------------------------------------------

// The clips mixed at their places into one mono track at the first clip's
// rate, `frames` / fps long.
Clip mix_narration(const std::vector<NarrationClip>& clips, std::uint32_t fps, std::uint64_t frames);
std::string wav_bytes(const Clip& track);
// "{stem}.narration.wav" beside the video; nothing when there are no clips.
Outcome<std::optional<std::filesystem::path>> build_narration_track(const std::vector<NarrationClip>& clips,
                                                                    std::uint32_t fps, std::uint64_t frames,
                                                                    const std::filesystem::path& video);

std::optional<kz::json::Value> last_json_object(std::string_view text);
std::optional<double> json_number(const kz::json::Value& object, std::string_view key);
// ffmpeg's standard error (bad UTF-8 replaced) on success.
struct FfmpegLog {
    std::string text;
};
Outcome<FfmpegLog> run_ffmpeg(const std::string& program, const std::vector<std::string>& args);
// Normalises (two loudnorm passes) or only resamples the track, muxes it into
// the video as AAC and measures the result; the measured loudness when
// normalising.
Outcome<std::optional<double>> loudnorm_and_mux(const std::string& program, const std::filesystem::path& video,
                                                const std::filesystem::path& track, float target, bool normalise);
// The command that would mux the track, for a shell.
std::string mux_command(const std::filesystem::path& video, const std::filesystem::path& track);

// ---- stopping a recording --------------------------------------------------

// Lets the caption and the narration finish, closes the sink, writes the text
// tracks and the narration track (muxed when ffmpeg made the video), and
// gives the recording report. The recording is over afterwards either way.
// The narration settings are the recording's own copy.
Outcome<kz::json::Value> stop_recording(Recording& recording);

}  // namespace kestro

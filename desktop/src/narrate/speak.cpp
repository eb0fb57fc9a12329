// Speaking a text: the cached clip, or one made by the text-to-speech
// program started with an argument vector and the text on standard input.
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kestro/files.h"
#include "kestro/narrate.h"
#include "kestro/process.h"
#include "kz/text.h"

namespace kestro {

// An FNV-1a hash over the command and the text. The command goes in with {wav} unreplaced, so the
// key does not depend on the cache folder, while a changed voice or option gives a new clip. A
// change to what is fed here makes existing cached clips unreachable.
std::string tts_cache_key(const std::vector<std::string>& command, std::string_view spoken) {
    std::uint64_t h = kFnvOffset;
    auto feed = [&h](std::string_view s) {
        // The cast keeps bytes above 0x7F from being sign-extended, which would make the key
        // depend on whether char is signed.
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
    };
    for (std::size_t i = 0; i < command.size(); ++i) {
        // The separator keeps argument boundaries in the key: "a", "b" and the single "ab" hash
        // different bytes.
        if (i > 0) feed("\x01");
        feed(command[i]);
    }
    feed("\x01");
    feed(spoken);
    return hex16(h);
}

std::filesystem::path tts_cache_folder(const std::optional<std::filesystem::path>& cache) {
    if (cache) return *cache;
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    return tmp / "kestro-tts-cache";
}

namespace {

// A clip read whole with the bound of every file the program reads, never
// waiting on a pipe planted at its name. A clip just made must also be
// whole: a data chunk longer than the file is a clip cut short (the disk was
// full) that must not enter the cache.
Outcome<Clip> read_clip(const std::filesystem::path& file, bool made) {
    auto read = read_file_bounded(file.string());
    if (!read.ok()) return "could not read " + file.string() + ": " + read.error().text;
    // A view into `read`, which therefore has to live until the decoding is done.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(read.value().data()),
                                              read.value().size());
    if (made)
        if (auto cut = wav_cut_short(bytes)) return file.string() + ": " + *cut;
    auto clip = decode_wav(bytes);
    if (!clip.ok()) return file.string() + ": " + clip.error();
    return clip;
}

}  // namespace

// Finds the clip by its key or makes it under a part name, then loads it. A clip gets its final
// name as the last step, so the file's existence is enough to count as a hit.
Outcome<SpokenClip> speak_clip(const std::vector<std::string>& command, std::string_view spoken,
                               const std::optional<std::filesystem::path>& cache) {
    if (command.empty()) return std::string("could not start the text-to-speech program : no program");
    const std::string key = tts_cache_key(command, spoken);
    const auto folder = tts_cache_folder(cache);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return "could not make " + folder.string() + ": " + ec.message();
    SpokenClip result;
    result.file = folder / (key + ".wav");
    if (std::filesystem::exists(result.file, ec)) {
        result.from_cache = true;
    } else {
        const auto part = folder / (key + ".part.wav");
        // A part file left by an earlier run must go, because the existence of this file is later
        // taken as a sign that the program wrote it.
        std::filesystem::remove(part, ec);
        std::vector<std::string> argv = {command[0]};
        for (std::size_t i = 1; i < command.size(); ++i) {
            std::string arg = command[i];
            // The search goes on behind the inserted path, so a folder that itself has {wav} in
            // its name is not replaced again without end.
            for (std::size_t at = arg.find("{wav}"); at != std::string::npos;
                 at = arg.find("{wav}", at + part.string().size())) {
                arg.replace(at, 5, part.string());
            }
            argv.push_back(std::move(arg));
        }
        auto run = run_process(argv, std::string(spoken) + "\n", true);
        if (!run.ok()) {
            const auto& e = run.error();
            if (e.start_failed) return "could not start the text-to-speech program " + command[0] + ": " + e.message;
            if (e.input_failed) return "the text-to-speech program did not take the text: " + e.message;
            return "text-to-speech: " + e.message;
        }
        // An exit status of success is not enough: a program that wrote no file has failed too.
        if (!run.value().end.success || !std::filesystem::exists(part, ec))
            return "the text-to-speech program failed (" + run.value().end.status +
                   "): " + last_line(run.value().stderr_text);
        // Decoded before it takes the clip's name: a damaged output stays a
        // part file and never enters the cache.
        auto made = read_clip(part, true);
        if (!made.ok()) return made.error();
        // Some programs fix the header to what reached the disk and end with
        // 0 when it filled up: a clip that leaves no room at all was cut.
        struct statvfs disk {};
        // A total of zero blocks marks a file system that reports no sizes, where zero free blocks
        // say nothing.
        if (::statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0 && disk.f_blocks > 0)
            return part.string() + ": the disk is full, the clip may be cut short";
        std::filesystem::rename(part, result.file, ec);
        if (ec) return "could not keep " + result.file.string() + ": " + ec.message();
    }
    // New and cached clips are loaded the same way from the kept file. Silence is trimmed after
    // loading, so the file in the cache keeps the program's full output.
    auto clip = read_clip(result.file, false);
    if (!clip.ok()) return clip.error();
    result.clip.rate = clip.value().rate;
    result.clip.samples = trim_silence(clip.value().samples, clip.value().rate);
    return result;
}

// With a clip, its real length: 48000 samples at a rate of 24000 are 2 seconds. Without one, an
// estimate from the number of words. A rate of 0 is taken as 1 to avoid dividing by zero.
float narration_seconds(const std::optional<Clip>& clip, std::string_view text) {
    if (clip) return static_cast<float>(clip->samples.size()) / static_cast<float>(clip->rate == 0 ? 1 : clip->rate);
    // Words: runs of characters that are not white space (ASCII and the
    // UTF-8 encoded Unicode spaces).
    std::size_t words = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // Other multi-byte characters are passed one byte at a time, which does no harm: their
        // later bytes do not look like a space and stay in the same word.
        std::size_t len = 1;
        bool space = c == ' ' || (c >= 0x09 && c <= 0x0D);
        auto rest = text.substr(i);
        for (const char* u : {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                              "\xE2\x81\x9F", "\xE3\x80\x80"}) {
            if (rest.starts_with(u)) space = true, len = std::char_traits<char>::length(u);
        }
        // The spaces U+2000 to U+200A, which differ in their third byte.
        if (rest.size() >= 3 && rest[0] == '\xE2' && rest[1] == '\x80' && static_cast<unsigned char>(rest[2]) >= 0x80 &&
            static_cast<unsigned char>(rest[2]) <= 0x8A)
            space = true, len = 3;
        if (space)
            in_word = false;
        else if (!in_word)
            in_word = true, ++words;
        i += len;
    }
    // Counts 2.5 words a second and at least 0.8 seconds: ten words take 4 seconds, while one word
    // or an empty text takes 0.8.
    return std::max(static_cast<float>(words) / 2.5f, 0.8f);
}

// The narration holds its place for the whole pad, but its subtitle stays for at most 0.3 seconds
// of it. From frame 100 at 30 fps, 2 seconds with a pad of 0.5 end at frame 175 and the cue at
// 169. Both last at least one frame.
NarrationPlace place_narration(std::uint64_t start, float seconds, float pad, std::uint32_t fps) {
    const float f = static_cast<float>(fps);
    return NarrationPlace{
        start + std::max<std::uint64_t>(1, round_count(std::max(0.0f, seconds + pad) * f)),
        start + std::max<std::uint64_t>(1, round_count(std::max(0.0f, seconds + std::min(pad, 0.3f)) * f))};
}

kz::json::Value narration_result(float seconds, bool spoken, const std::optional<std::string>& problem) {
    using kz::json::Value;
    char buf[64];
    // Rounded to milliseconds in double, so that a float such as 2.3 is printed as 2.3 and not
    // with the digits of its binary error.
    double ms = std::round(1000.0 * static_cast<double>(seconds)) / 1000.0;
    auto r = std::to_chars(buf, buf + sizeof buf, ms);
    Value out = Value::object(
        {{"seconds", Value::number_unchecked(std::string(buf, r.ptr))}, {"spoken", Value::boolean(spoken)}});
    if (!spoken)
        out.set("note", Value::string(problem.value_or(default_tts_problem()) +
                                      ": the video stays silent here; the text goes into the subtitles and the "
                                      "narration script"));
    return out;
}

// The clip is made before a frame is pushed, so a failing program leaves the recording's timeline
// as it was. Then earlier speech and captions are waited out, and the clip and its cue are put at
// the frame reached. `warned` belongs to the caller and limits the message to one.
Outcome<kz::json::Value> speak_text(Recording& r, const NarrationSettings& settings, std::string_view text,
                                    const std::optional<std::string>& caption, bool block, bool& warned) {
    std::optional<Clip> clip;
    if (settings.command) {
        // The rewritten text goes to the program alone; the cue and the estimate use the text as
        // written.
        const std::string spoken = apply_pronunciations(settings.pronunciations, text);
        std::optional<std::filesystem::path> cache;
        if (settings.cache) cache = std::filesystem::path(*settings.cache);
        auto made = speak_clip(*settings.command, spoken, cache);
        if (!made.ok()) return made.error();
        clip = std::move(made.value().clip);
    }
    const float d = narration_seconds(clip, text);
    if (!clip) ++r.unspoken;
    // Two narrations must not overlap, and a caption still on screen is allowed to finish.
    std::uint64_t wait = r.narration_end;
    if (r.overlays.caption) wait = std::max(wait, r.overlays.caption->end);
    while (r.counter.frames < wait)
        if (auto p = push_frame(r); !p.ok()) return p.error();
    // Read after the waiting, which moves the frame counter.
    const std::uint64_t start = r.counter.frames;
    const float pad = r.narration.pad;
    const NarrationPlace place = place_narration(start, d, pad, r.fps);
    r.narration_end = place.end_frame;
    r.narration_cues.push_back(FrameCue{start, place.cue_end, std::string(kz::trim_unicode_space(text))});
    // The samples are moved out here, so the length `d` had to be worked out earlier.
    if (clip) r.clips.push_back(NarrationClip{start, std::move(clip->samples), clip->rate});
    if (caption && !kz::trim_unicode_space(*caption).empty())
        if (auto c = draw_caption(r, *caption, d + pad); !c.ok()) return c.error();
    // Without `block` the caller goes on while the speech runs, and the next narration waits for
    // its end instead.
    if (block)
        while (r.counter.frames < r.narration_end)
            if (auto p = push_frame(r); !p.ok()) return p.error();
    const bool spoken = settings.command.has_value();
    if (!spoken && !warned) {
        std::fprintf(stderr, "narration: %s; the video is made silent, with subtitles and a narration script\n",
                     settings.problem.value_or(default_tts_problem()).c_str());
        std::fflush(stderr);
        warned = true;
    }
    return narration_result(d + pad, spoken, settings.problem);
}

Outcome<kz::json::Value> title_step(Recording& r, const NarrationSettings& settings, std::string_view title,
                                    std::string_view subtitle, float seconds, const std::optional<std::string>& chapter,
                                    const std::optional<std::string>& narration, bool& warned) {
    kz::json::Value result;
    if (narration) {
        // Started without blocking, so that the card is drawn while the speech runs, and without a
        // caption.
        auto speech = speak_text(r, settings, *narration, std::nullopt, false, warned);
        if (!speech.ok()) return speech.error();
        result = std::move(speech).value();
        const std::optional<double> spoken = json_number(result, "seconds");
        // The card lasts at least as long as the speech with its pad: 3 seconds asked and 4.2
        // spoken give 4.2.
        const double longer = std::max(static_cast<double>(seconds), spoken.value_or(0.0));
        // The comparison is false just for NaN, which leaves `seconds` unchanged.
        if (longer == longer) seconds = static_cast<float>(longer);
    }
    if (auto card = draw_title_card(r, title, subtitle, seconds, chapter, narration.has_value()); !card.ok())
        return card.error();
    return result;
}

}  // namespace kestro

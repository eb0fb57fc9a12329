// Subtitles, the chapter list and the narration script of a recording.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "kestro/files.h"
#include "kestro/narrate.h"

namespace kestro {

namespace {

using kz::json::Value;

// Code points of valid UTF-8 (the texts come from JSON, so they are valid).
std::vector<char32_t> decode(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length and how many of its low bits belong to the code point.
        // For the bytes C3 A9 the length is 2, C3 & 1F is 3, and (3 << 6) | 29 hex gives E9, the
        // letter é.
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        // The size check keeps a sequence cut off at the end of the text from reading past it.
        for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// The inverse of decode: lengths are measured and cuts made on code points, so no character is
// split, and the result goes back to UTF-8 here.
std::string encode(const std::u32string& cps) {
    std::string out;
    for (char32_t c : cps) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Unicode white space, not just ASCII. The no-break spaces A0 and 202F count too, so a cue may be
// broken at them.
bool white(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Runs of white space separate words and are dropped, so no word is empty and a blank text gives
// an empty list.
std::vector<std::u32string> words_of(const std::u32string& t) {
    std::vector<std::u32string> words;
    std::u32string w;
    for (char32_t c : t) {
        if (white(c)) {
            // The clear matters: a moved-from string has an unspecified value, and the next word
            // is appended to it.
            if (!w.empty()) words.push_back(std::move(w)), w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) words.push_back(std::move(w));
    return words;
}

std::u32string trim(const std::u32string& t) {
    std::size_t b = 0, e = t.size();
    while (b < e && white(t[b])) ++b;
    while (e > b && white(t[e - 1])) --e;
    return t.substr(b, e - b);
}

// Pieces after each mark of `marks` that is followed by white space or ends
// the text; trimmed, empty ones dropped.
std::vector<std::u32string> split_after(const std::u32string& t, std::u32string_view marks) {
    std::vector<std::u32string> pieces;
    std::size_t from = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Looking at the next character keeps marks inside a word together. "Pi is 3.14. Yes"
        // splits after "3.14." and not after "3.", and "Wait... what" splits after the third
        // point.
        if (marks.find(t[i]) != std::u32string_view::npos && (i + 1 == t.size() || white(t[i + 1]))) {
            pieces.push_back(t.substr(from, i + 1 - from));
            from = i + 1;
        }
    }
    // Text after the last mark is a piece as well, so nothing but outer white space is lost.
    if (from < t.size()) pieces.push_back(t.substr(from));
    std::vector<std::u32string> kept;
    for (auto& p : pieces)
        if (auto q = trim(p); !q.empty()) kept.push_back(std::move(q));
    return kept;
}

// Longest cue in code points, twice the 42 at which break_cue_line starts to break a line.
constexpr std::size_t kCue = 84;

// Greedy filling: words join the line while it stays within kCue, the 1 being the space between
// them. A single word longer than kCue is not cut and becomes an oversized piece of its own.
void wrap(const std::u32string& clause, std::vector<std::u32string>& pieces) {
    std::u32string line;
    for (const auto& w : words_of(clause)) {
        if (line.empty())
            line = w;
        else if (line.size() + w.size() + 1 <= kCue)
            line += U' ' + w;
        else
            pieces.push_back(std::move(line)), line = w;
    }
    if (!line.empty()) pieces.push_back(std::move(line));
}

// Shortest digits that read back as the same double, with a point whatever the locale, as JSON
// needs. Sixty-four characters are enough for any double in this form.
std::string decimal(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Rounding to milliseconds first keeps long fractions out of the report: frame 37 at 30 fps is
// 1.2333... and becomes 1.233.
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// Puts the path in front of the error text, since several files are written and the caller passes
// the text on.
Status write_file(const std::filesystem::path& path, const std::string& text) {
    if (auto written = replace_file(path, text); !written.ok())
        return "could not write " + path.string() + ": " + written.error();
    return done();
}

// One pass over the input, so the & of an entity just written is not escaped again. Going byte by
// byte is fine because these three characters never occur inside a multi-byte UTF-8 sequence.
std::string escape_vtt(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace

// Turns timed texts into subtitle cues of up to kCue code points, except for a longer single word.
// A long text is cut at sentence ends, then at clause marks, then between words, so the weakest
// break is used last. The text's time is shared out by cue length.
std::vector<TimedText> split_cues(const std::vector<TimedText>& texts) {
    std::vector<TimedText> out;
    for (const auto& item : texts) {
        auto cps = decode(item.text);
        // White space runs, line breaks included, become single spaces, so lengths are those of
        // the text shown and the spaces are the places to break.
        std::u32string norm;
        for (const auto& w : words_of(std::u32string(cps.begin(), cps.end()))) {
            if (!norm.empty()) norm += U' ';
            norm += w;
        }
        std::vector<std::u32string> cues;
        if (norm.size() <= kCue) {
            cues.push_back(norm);
        } else {
            std::vector<std::u32string> pieces;
            for (const auto& sentence : split_after(norm, U".!?")) {
                if (sentence.size() <= kCue) {
                    pieces.push_back(sentence);
                    continue;
                }
                for (const auto& clause : split_after(sentence, U",;:")) {
                    if (clause.size() <= kCue)
                        pieces.push_back(clause);
                    else
                        wrap(clause, pieces);
                }
            }
            // Short neighbours are joined again so that they don't flash by as separate cues.
            // Pieces of 40 and 43 make 84 with the space and fit; 40 and 44 make 85 and stay
            // apart.
            for (auto& p : pieces) {
                if (!cues.empty() && cues.back().size() + p.size() + 1 <= kCue)
                    cues.back() += U' ' + p;
                else
                    cues.push_back(std::move(p));
            }
        }
        double total = 0;
        for (const auto& c : cues) total += static_cast<double>(c.size());
        if (total == 0) total = 1;
        double run = 0, at = item.start;
        for (std::size_t i = 0; i < cues.size(); ++i) {
            run += static_cast<double>(cues[i].size());
            // Ends come from the running total, not from adding up durations, so rounding errors
            // don't pile up. A text from 0 to 10 s in cues of 60 and 40 code points changes at 6
            // s. The last cue takes the exact end of the text.
            double end = i + 1 == cues.size() ? item.end : item.start + run * (item.end - item.start) / total;
            out.push_back(TimedText{encode(cues[i]), at, end});
            // The next cue starts where this one ends, leaving no gap or overlap within a text.
            at = end;
        }
    }
    return out;
}

// Breaks a cue of more than 42 code points into two lines at the space nearest its middle. With 50
// code points and spaces at 20 and 28 the distances from 25 are 5 and 3, so the break goes to 28.
// On a tie the earlier space stays.
std::string break_cue_line(std::string_view text) {
    auto cps = decode(text);
    if (cps.size() <= 42) return std::string(text);
    // The size is no valid index and stands for "no space found"; such a text is returned
    // unbroken.
    std::size_t half = cps.size() / 2, best = cps.size();
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] != U' ') continue;
        // The positions are unsigned, so the larger must come first or the difference would wrap
        // around.
        auto dist = [half](std::size_t p) { return p > half ? p - half : half - p; };
        if (best == cps.size() || dist(i) < dist(best)) best = i;
    }
    if (best == cps.size()) return std::string(text);
    cps[best] = U'\n';
    return encode(std::u32string(cps.begin(), cps.end()));
}

// Formats hours, minutes, seconds and milliseconds; SRT wants a comma before the milliseconds and
// WebVTT a point. Rounding happens before the split, so 59.9996 s is 60000 ms and prints as
// 00:01:00,000 with the carry done.
std::string subtitle_time(double seconds, char separator) {
    double r = std::round(std::max(seconds, 0.0) * 1000.0);
    // Converting a double beyond the 64-bit range is undefined, so huge times become the largest
    // value.
    std::uint64_t ms = r >= 1.8e19 ? std::uint64_t{0} - 1 : static_cast<std::uint64_t>(r);
    auto two = [](std::uint64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::string milli = std::to_string(ms % 1000);
    milli.insert(0, 3 - milli.size(), '0');
    return two(ms / 3600000) + ":" + two(ms / 60000 % 60) + ":" + two(ms / 1000 % 60) + separator + milli;
}

// Rounds down, so a chapter is not listed later than it starts: 75.9 s is 1:15. Hours appear from
// 3600 s on, and the minutes are padded from then: 3725 s is 1:02:05.
std::string chapter_time(double seconds) {
    double f = std::floor(std::max(seconds, 0.0));
    std::uint64_t s = f >= 1.8e19 ? std::uint64_t{0} - 1 : static_cast<std::uint64_t>(f);
    auto two = [](std::uint64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    if (s < 3600) return std::to_string(s / 60) + ":" + two(s % 60);
    return std::to_string(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
}

// Cue numbers start at 1, and the blank line after the text ends the cue, as the format requires.
std::string srt_text(const std::vector<TimedText>& cues) {
    std::string out;
    for (std::size_t i = 0; i < cues.size(); ++i)
        out += std::to_string(i + 1) + "\n" + subtitle_time(cues[i].start, ',') + " --> " +
               subtitle_time(cues[i].end, ',') + "\n" + break_cue_line(cues[i].text) + "\n\n";
    return out;
}

// Lines are broken before escaping, so the 42 counts characters as shown and not the letters of
// entities such as &amp;.
std::string vtt_text(const std::vector<TimedText>& cues) {
    std::string out = "WEBVTT\n\n";
    for (const auto& c : cues)
        out += subtitle_time(c.start, '.') + " --> " + subtitle_time(c.end, '.') + "\n" +
               escape_vtt(break_cue_line(c.text)) + "\n\n";
    return out;
}

// Builds the plain list and its report object together. Problems are gathered as texts and don't
// stop the list from being made; youtube_ok is true when there are none. A rate of 0 counts as 1
// to avoid dividing by zero.
ChapterList chapter_list(const std::vector<ChapterMark>& marks, std::uint32_t fps, std::uint64_t frames) {
    const double f = fps == 0 ? 1.0 : static_cast<double>(fps);
    ChapterList list;
    std::vector<Value> items;
    for (const auto& m : marks) {
        double t = static_cast<double>(m.frame) / f;
        list.text += chapter_time(t) + " " + m.title + "\n";
        items.push_back(Value::object({{"seconds", Value::number_unchecked(decimal(round3(t)))},
                                       {"time", Value::string(chapter_time(t))},
                                       {"title", Value::string(m.title)}}));
    }
    if (!marks.empty()) {
        double first = static_cast<double>(marks[0].frame) / f;
        // Compared in whole seconds, as printed: a first chapter at 0.5 s reads 0:00 and passes.
        if (std::floor(first) > 0)
            list.problems.push_back("the first chapter starts at " + chapter_time(first) + ", not 0:00");
    }
    if (marks.size() < 3)
        list.problems.push_back(std::to_string(marks.size()) + " chapters; YouTube shows chapters from three");
    for (std::size_t i = 0; i < marks.size(); ++i) {
        double t = static_cast<double>(marks[i].frame) / f;
        // The last chapter has no successor and runs to the end of the video.
        double next =
            i + 1 < marks.size() ? static_cast<double>(marks[i + 1].frame) / f : static_cast<double>(frames) / f;
        // Lengths are differences of the printed times. From 5.9 to 15.1 s counts as 10 and
        // passes; from 5.0 to 14.9 s counts as 9 and is reported.
        if (std::floor(next) - std::floor(t) < 10)
            list.problems.push_back("\"" + marks[i].title + "\" is shorter than 10 s");
    }
    std::vector<Value> problems;
    for (const auto& p : list.problems) problems.push_back(Value::string(p));
    list.report = Value::object({{"list", Value::array(std::move(items))},
                                 {"youtube_ok", Value::boolean(list.problems.empty())},
                                 {"problems", Value::array(std::move(problems))}});
    return list;
}

// Stands in for the reason in the note on unspoken texts when the settings give none.
std::string default_tts_problem() { return "no text-to-speech program"; }

// Writes subtitles, chapters and script beside the video and adds a report key for each kind that
// has content. The first failed write returns at once; earlier files and keys stay.
Status write_text_tracks(const TextTracks& tracks, const std::filesystem::path& video, Value& report) {
    const double f = tracks.fps == 0 ? 1.0 : static_cast<double>(tracks.fps);
    const bool from_narration = !tracks.narration.empty();
    // Narration and captions are not mixed: a single narration entry, even an empty one, makes
    // narration the source.
    const auto& source = from_narration ? tracks.narration : tracks.captions;
    std::vector<TimedText> texts;
    for (const auto& c : source)
        if (!c.text.empty())
            texts.push_back(TimedText{c.text, static_cast<double>(c.start) / f, static_cast<double>(c.end) / f});
    if (!texts.empty()) {
        auto cues = split_cues(texts);
        auto srt = sibling_file(video, "srt"), vtt = sibling_file(video, "vtt");
        if (auto w = write_file(srt, srt_text(cues)); !w.ok()) return w;
        if (auto w = write_file(vtt, vtt_text(cues)); !w.ok()) return w;
        report.set("subtitles", Value::object({{"srt", Value::string(utf8_lossy(srt.string()))},
                                               {"vtt", Value::string(utf8_lossy(vtt.string()))},
                                               {"cues", Value::integer(static_cast<std::int64_t>(texts.size()))},
                                               {"from", Value::string(from_narration ? "narration" : "captions")}}));
    }
    if (!tracks.chapters.empty()) {
        auto list = chapter_list(tracks.chapters, tracks.fps, tracks.frames);
        auto file = sibling_file(video, "chapters.txt");
        if (auto w = write_file(file, list.text); !w.ok()) return w;
        Value chapters = Value::object({{"file", Value::string(utf8_lossy(file.string()))}});
        // The file key was set first, so it leads the object; the list's own keys are moved in
        // behind it.
        for (auto& m : list.report.members()) chapters.members().push_back(std::move(m));
        report.set("chapters", std::move(chapters));
    }
    if (from_narration) {
        std::string script;
        for (const auto& c : tracks.narration) {
            // Without a pronunciation function the text counts as spoken as written, and the
            // script gets no "spoken:" line.
            std::string spoken = tracks.spoken ? tracks.spoken(c.text) : c.text;
            script += "[" + chapter_time(static_cast<double>(c.start) / f) + " - " +
                      chapter_time(static_cast<double>(c.end) / f) + "] " + c.text + "\n";
            if (spoken != c.text) script += "    spoken: " + spoken + "\n";
        }
        auto file = sibling_file(video, "narration.txt");
        if (auto w = write_file(file, script); !w.ok()) return w;
        // The voice is null when no clip was made, even if a voice is named in the settings.
        Value narration =
            Value::object({{"texts", Value::integer(static_cast<std::int64_t>(tracks.narration.size()))},
                           {"script", Value::string(utf8_lossy(file.string()))},
                           {"spoken", Value::integer(static_cast<std::int64_t>(tracks.clips))},
                           {"voice", tracks.clips > 0 && tracks.voice ? Value::string(*tracks.voice) : Value::null()}});
        // Texts without speech still have subtitles and a script line, so this is a note in the
        // report and not a failure.
        if (tracks.unspoken > 0)
            narration.set("note", Value::string(tracks.problem.value_or(default_tts_problem()) + ": " +
                                                std::to_string(tracks.unspoken) + " of " +
                                                std::to_string(tracks.narration.size()) +
                                                " texts were not spoken (their time is estimated from the words); "
                                                "the subtitles and the narration script are written"));
        report.set("narration", std::move(narration));
    }
    return done();
}

}  // namespace kestro

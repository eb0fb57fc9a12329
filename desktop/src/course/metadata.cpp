// Finishing a recorded lesson: its thumbnail and contact sheet, the metadata
// for publishing the video and the result the course prints and sums.
#include <charconv>
#include <cmath>
#include <filesystem>

#include "ctrl/lib.h"
#include "kestro/course.h"
#include "kestro/data.h"
#include "kz/text.h"

namespace kestro {

using kz::json::Value;

namespace {

// The pointer leads into the object, so it is valid only while that object lives unchanged.
const Value* string_at(const Value& object, const char* key) {
    const Value* v = object.find(key);
    return v != nullptr && v->is_string() ? v : nullptr;
}

// The fallback stands in for a missing member or one of another type. An empty string counts as
// given and is returned.
std::string string_or(const Value& object, const char* key, std::string fallback) {
    const Value* v = string_at(object, key);
    return v != nullptr ? v->as_string() : fallback;
}

// from_chars does not depend on the locale, so the decimal point is read the same everywhere. A
// number outside the range of a double, such as 1e999, gives nothing rather than infinity.
std::optional<double> finite_number(const Value* v) {
    if (v == nullptr || !v->is_number()) return std::nullopt;
    double out = 0;
    const std::string& t = v->number_text();
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    if (r.ec != std::errc() || !std::isfinite(out)) return std::nullopt;
    return out;
}

// to_chars writes the shortest text that reads back as the same double, which fits well within the
// buffer. If that text is not accepted as a JSON number, the result is 0.
Value decimal(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return Value::number(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))).value_or(Value::integer(0));
}

// The fallback is used only when the pointer is null. A member that is present but holds a JSON
// null is copied as null.
Value copy_or(const Value* v, Value fallback) { return v != nullptr ? *v : fallback; }

bool blank(std::string_view s) { return kz::trim_unicode_space(s).empty(); }

std::string_view trim(std::string_view s) { return kz::trim_unicode_space(s); }

// Only the end is cut, so spaces before the first line stay.
std::string_view trim_end(std::string_view s) {
    const std::size_t e = s.find_last_not_of(" \t\n\r\f\v");
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// A copy of a report object whose paths (the keys named) are made relative
// to the lesson folder when they lie in it: the metadata names the lesson's
// files by their names, so the folder can move.
Value with_names_in(const Value* object, std::initializer_list<const char*> keys, const std::string& folder) {
    if (object == nullptr || !object->is_object()) return Value::null();
    Value copy = *object;
    for (const char* key : keys) {
        const Value* path = copy.find(key);
        if (path == nullptr || !path->is_string()) continue;
        // The comparison works on the path text alone: nothing is looked up on disk and links are
        // not resolved. With the folder "out/a", the path "out/a/a.wav" becomes "a.wav".
        const std::filesystem::path relative =
            std::filesystem::path(path->as_string())
                .lexically_normal()
                .lexically_relative(std::filesystem::path(folder).lexically_normal());
        // An empty result means that no relative path exists, for instance between an absolute and
        // a relative one, and a leading ".." means the file lies outside the folder. Either way
        // the path stays as reported.
        if (relative.empty() || *relative.begin() == "..") continue;
        copy.set(key, Value::string(relative.string()));
    }
    return copy;
}

// True only for a boolean true; a missing chapters object or a flag of another type counts as
// false.
bool youtube_ok_of(const Value& report) {
    const Value* chapters = report.find("chapters");
    const Value* ok = chapters != nullptr ? chapters->find("youtube_ok") : nullptr;
    return ok != nullptr && ok->is_bool() && ok->as_bool();
}

}  // namespace

// A report without a usable number of seconds counts as zero long.
double report_seconds(const Value& report) { return finite_number(report.find("seconds")).value_or(0.0); }

// The start of the last frame: 300 frames at 30 per second give 299 / 30, about 9.97 s. Without
// usable counts it falls back to 0.1 s before the end, but not below zero.
double last_frame_time(const Value& report) {
    const auto frames = finite_number(report.find("frames"));
    const auto fps = finite_number(report.find("fps"));
    if (frames && fps && *frames >= 1 && *fps >= 1) return (*frames - 1) / *fps;
    return std::max(report_seconds(report) - 0.1, 0.0);
}

// Joins the lesson's description, the chapters and the course's footer with blank lines between
// them. Chapters go in only when the report marks them as fit for YouTube and their text is not
// blank.
std::string lesson_description(const Value& lesson, const Value& course, std::string_view chapters_text,
                               bool youtube_ok) {
    // trim returns a view into the temporary string, so the copy into text has to happen within
    // this same statement.
    std::string text(trim(string_or(lesson, "description", "")));
    if (youtube_ok && !blank(chapters_text)) {
        text += "\n\nChapters\n";
        text += trim_end(chapters_text);
    }
    const std::string footer = string_or(course, "footer", "");
    if (!blank(footer)) {
        text += "\n\n";
        text += trim(footer);
    }
    return text;
}

// The lesson's own "at" wins over the default of 40 percent of the length, so a video of 100 s
// gives 40 s. Either one is then brought into the video's range.
double thumbnail_time(const Value& lesson, double seconds) {
    double at = 0.4 * seconds;
    if (const Value* thumbnail = lesson.find("thumbnail"))
        if (auto given = finite_number(thumbnail->find("at"))) at = *given;
    // The inner max keeps the upper bound from falling below zero for videos shorter than 0.1 s,
    // since clamp needs bounds in order.
    return std::clamp(at, 0.0, std::max(seconds - 0.1, 0.0));
}

// Looks on disk for the lesson's files while it builds the metadata, so it must run after the
// thumbnail and the contact sheet are made; otherwise their entries would be null.
Value lesson_metadata(const Value& course, const Value& lesson, LessonPlace place, std::string_view name,
                      const std::string& folder, const Value& report, double render_seconds,
                      std::string_view chapters_text) {
    const std::string n(name);
    const std::string title = string_or(lesson, "title", n);
    const Value* chapters = report.find("chapters");
    const Value none;
    const Value& ch = chapters != nullptr ? *chapters : none;

    auto file_entry = [&](const std::string& file) {
        std::error_code ec;
        // The error_code form does not throw on a file system error: a path that cannot be checked
        // is listed as null, like a missing file.
        return std::filesystem::exists(std::filesystem::path(folder) / file, ec) ? Value::string(file) : Value::null();
    };
    // The script the lesson ran: its merged copy takes another name when the
    // user's own script stands at the usual one.
    std::error_code merged_ec;
    const std::string script_name =
        std::filesystem::exists(std::filesystem::path(folder) / (n + ".merged.script.json"), merged_ec)
            ? n + ".merged.script.json"
            : n + ".script.json";
    Value files = Value::object({{"video", file_entry(n + ".mp4")},
                                 {"subtitles_srt", file_entry(n + ".srt")},
                                 {"subtitles_vtt", file_entry(n + ".vtt")},
                                 {"chapters", file_entry(n + ".chapters.txt")},
                                 {"narration_script", file_entry(n + ".narration.txt")},
                                 {"thumbnail", file_entry(n + ".thumbnail.png")},
                                 {"contact_sheet", file_entry(n + ".contact.png")},
                                 {"script", file_entry(script_name)},
                                 {"log", file_entry(n + ".log.jsonl")}});
    std::error_code ec;
    // On failure ec is set and the returned size has no meaning, so the entry below checks ec and
    // writes 0.
    const auto thumbnail_size = std::filesystem::file_size(std::filesystem::path(folder) / (n + ".thumbnail.png"), ec);
    const Value* tags = lesson.find("tags");
    // The lesson's tags replace those of the course; the two lists are not merged.
    if (tags == nullptr) tags = course.find("tags");
    const Value* narration = report.find("narration");
    const Value* audio = report.find("audio");
    // All five keys are set even when the report lacks them, with null for the missing ones.
    Value video = Value::object();
    for (const char* key : {"width", "height", "fps", "frames", "digest"})
        video.set(key, copy_or(report.find(key), {}));
    // "description" is the full text with chapters and footer, while "summary" is the lesson's own
    // description alone. Privacy and the children's flag are fixed here and cannot be set by
    // course or lesson. The render time is rounded to tenths: 12.34 becomes 12.3.
    return Value::object({
        {"course", Value::string(string_or(course, "course", ""))},
        {"lesson", Value::integer(static_cast<std::int64_t>(place.position))},
        {"of", Value::integer(static_cast<std::int64_t>(place.count))},
        {"id", Value::string(n)},
        {"title", Value::string(title)},
        {"description",
         Value::string(utf8_lossy(lesson_description(lesson, course, chapters_text, youtube_ok_of(report))))},
        {"summary", Value::string(string_or(lesson, "description", ""))},
        {"tags", copy_or(tags, Value::array())},
        {"language", Value::string(string_or(course, "language", "en"))},
        {"category_id", Value::string(string_or(course, "category_id", "27"))},
        {"privacy", Value::string("private")},
        {"made_for_kids", Value::boolean(false)},
        {"duration_seconds", decimal(report_seconds(report))},
        {"files", std::move(files)},
        {"thumbnail_bytes", Value::integer(ec ? 0 : static_cast<std::int64_t>(thumbnail_size))},
        {"chapters", copy_or(ch.find("list"), Value::array())},
        {"chapters_youtube_ok", Value::boolean(youtube_ok_of(report))},
        {"chapter_problems", copy_or(ch.find("problems"), Value::array())},
        {"narration", with_names_in(narration, {"script"}, folder)},
        {"audio", with_names_in(audio, {"track"}, folder)},
        {"video", std::move(video)},
        {"render_seconds", decimal(std::round(render_seconds * 10.0) / 10.0)},
        {"made_with", Value::string(app_name() + " " + ctrl::kModelVersion)},
    });
}

// Results without a finite "seconds" add nothing. Rounding to thousandths removes the small errors
// of binary addition, so 0.1 and 0.2 sum to 0.3.
double total_seconds(const std::vector<Value>& results) {
    double sum = 0;
    for (const Value& result : results)
        if (const auto v = finite_number(result.find("seconds"))) sum += *v;
    return std::round(sum * 1000.0) / 1000.0;
}

// Title and render time are taken from the finished metadata, so the printed result agrees with
// the file. The metadata path starts at the folder above the lesson's: "intro" gives
// "intro/intro.metadata.json".
Value lesson_result(std::string_view name, const Value& metadata, const Value& report) {
    const std::string n(name);
    const Value* narration = report.find("narration");
    const Value* audio = report.find("audio");
    const Value none;
    return Value::object({
        {"id", Value::string(n)},
        {"title", copy_or(metadata.find("title"), Value::string(n))},
        {"seconds", decimal(report_seconds(report))},
        {"metadata", Value::string(n + "/" + n + ".metadata.json")},
        {"chapters_youtube_ok", Value::boolean(youtube_ok_of(report))},
        {"spoken", copy_or(narration != nullptr && narration->is_object() ? narration->find("spoken") : nullptr, none)},
        {"loudness_lufs",
         copy_or(audio != nullptr && audio->is_object() ? audio->find("loudness_lufs") : nullptr, none)},
        {"digest", copy_or(report.find("digest"), none)},
        {"render_seconds", copy_or(metadata.find("render_seconds"), Value::integer(0))},
    });
}

// The steps run in a fixed order: both pictures, then the metadata that lists them, then the
// result. The first failure ends the work with its error text, and files written before it stay in
// place.
Outcome<Value> finish_lesson(const Value& course, const Value& lesson, LessonPlace place, std::string_view name,
                             const std::string& folder, const Value& report, double render_seconds) {
    const std::string n(name);
    const double seconds = report_seconds(report);
    const std::string video = (std::filesystem::path(folder) / (n + ".mp4")).string();
    const auto ffmpeg = find_ffmpeg();
    // Checked before anything is written, since both pictures need it.
    if (!ffmpeg) return std::string("ffmpeg is needed for a course (thumbnails, contact sheets)");

    const std::string title = string_or(lesson, "title", n);
    const Value* settings = lesson.find("thumbnail");
    // One branch is a temporary, so the whole expression is one too: a copy of the settings or an
    // empty value. Binding it to a const reference keeps it alive to the end of the function.
    const Value& thumb = settings != nullptr ? *settings : Value();
    const std::string thumb_title = string_or(thumb, "title", title);
    const std::string kicker =
        string_or(thumb, "kicker", "Lesson " + std::to_string(place.position) + " of " + std::to_string(place.count));
    const std::string thumbnail = (std::filesystem::path(folder) / (n + ".thumbnail.png")).string();
    // Both pictures take their frames inside the video: none after the start
    // of its last frame.
    const double last = last_frame_time(report);
    // thumbnail_time allows times up to 0.1 s before the end, which can lie after the start of the
    // last frame. With 50 frames at 5 per second, 9.9 s would be allowed, but the last frame
    // starts at 9.8 s, so 9.8 is used.
    const double at = std::min(thumbnail_time(lesson, seconds), last);
    if (auto drawn = draw_thumbnail(*ffmpeg, video, at, thumb_title, kicker, folder, thumbnail); !drawn.ok())
        return drawn.error();
    const std::string sheet = (std::filesystem::path(folder) / (n + ".contact.png")).string();
    if (auto drawn = draw_contact_sheet(*ffmpeg, video, seconds, last, folder, sheet); !drawn.ok())
        return drawn.error();

    auto chapters_file = read_text_file((std::filesystem::path(folder) / (n + ".chapters.txt")).string());
    // A chapters file that cannot be read is no error: the description is then written without
    // chapters.
    const std::string chapters = chapters_file.ok() ? chapters_file.value() : std::string();
    const Value metadata = lesson_metadata(course, lesson, place, name, folder, report, render_seconds, chapters);
    const std::string path = (std::filesystem::path(folder) / (n + ".metadata.json")).string();
    if (auto written = write_text_file(path, kz::json::write_pretty(metadata) + "\n"); !written.ok())
        return written.error();
    return lesson_result(name, metadata, report);
}

}  // namespace kestro

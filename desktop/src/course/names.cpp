// Lesson names, course paths, the merge of settings objects and the lesson
// script made from a lesson entry and the course defaults.
#include <filesystem>

#include "kestro/course.h"
#include "kz/text.h"

namespace kestro {

using kz::json::Value;

namespace {

// Bytes of a path need not be valid UTF-8, so they pass through utf8_lossy before they become a
// JSON string.
Value text_value(const std::string& s) { return Value::string(utf8_lossy(s)); }

}  // namespace

kz::Result<std::string, SystemError> read_text_file(const std::string& path) { return read_file_bounded(path); }

Status write_text_file(const std::string& path, std::string_view text) {
    if (auto written = replace_file(path, text); !written.ok())
        return "could not write " + path + ": " + written.error();
    return done();
}

// Works in two passes: the first maps each character to a lower-case letter, digit, "_" or "-",
// the second drops surplus dashes. " Intro: Part 2 " becomes "intro--part-2", then "intro-part-2".
// The result is never empty and holds no slash or dot, so it can serve as one folder name.
// run_course puts the lesson ids and the "only" values through this same function, which is why
// they can be compared directly.
std::string lesson_slug(std::string_view text) {
    const std::string_view t = kz::trim_unicode_space(text);
    std::string mapped;
    for (std::size_t i = 0; i < t.size();) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c < 0x80) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
                mapped += static_cast<char>(c);
            else if (c >= 'A' && c <= 'Z')
                mapped += static_cast<char>(c - 'A' + 'a');
            else
                mapped += '-';
            ++i;
            continue;
        }
        // One "-" per character: skip the continuation bytes.
        mapped += '-';
        ++i;
        while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
    }
    // Joins the non-empty runs between dashes with one dash each. In "intro--part-2" the second
    // dash gives an empty run (end == i), which is skipped, and dashes at either end vanish the
    // same way.
    std::string out;
    std::size_t i = 0;
    while (i < mapped.size()) {
        const std::size_t dash = mapped.find('-', i);
        const std::size_t end = dash == std::string::npos ? mapped.size() : dash;
        if (end > i) {
            if (!out.empty()) out += '-';
            out.append(mapped, i, end - i);
        }
        i = end + 1;
    }
    return out.empty() ? "lesson" : out;
}

// An absolute text ignores the folder, and an empty folder leaves the text as it is. The joined
// path is not normalised: "/c" with "../a.json" gives "/c/../a.json".
std::string course_file_path(std::string_view folder, std::string_view text) {
    if (!text.empty() && text.front() == '/') return std::string(text);
    if (folder.empty()) return std::string(text);
    return (std::filesystem::path(folder) / std::filesystem::path(text)).string();
}

// The merge is one level deep: {"a":1,"b":2} with {"b":3} gives {"a":1,"b":3}, and a nested object
// in the overlay replaces the base's whole. An argument that is not an object counts as an empty
// one.
Value merge_objects(const Value& base, const Value& overlay) {
    Value out = base.is_object() ? base : Value::object();
    if (overlay.is_object())
        for (const auto& [key, value] : overlay.members()) out.set(key, value);
    return out;
}

Value resolve_narration_paths(const Value& narration, std::string_view folder) {
    Value out = narration;
    if (!out.is_object()) return out;
    for (const char* key : {"piper", "voice", "pronunciations", "cache"}) {
        const Value* v = out.find(key);
        // v points into out, so the new string is built before set changes out, and v is not used
        // afterwards.
        if (v != nullptr && v->is_string()) out.set(key, Value::string(course_file_path(folder, v->as_string())));
    }
    return out;
}

std::string course_folder_of(std::string_view course_path) {
    const std::filesystem::path p(course_path);
    // An empty path or a bare "/" names no file. The empty folder returned here makes
    // course_file_path leave its paths unchanged.
    if (!p.has_relative_path()) return "";
    // A bare file name lies in the working folder, which is named absolutely
    // too: the lesson children resolve the paths they are given against their
    // own script's folder, so no relative path may reach them.
    const std::filesystem::path parent = p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path();
    std::error_code ec;
    // canonical needs an existing folder and also resolves symbolic links. When it fails, the
    // parent is returned as it was written.
    const std::filesystem::path absolute = std::filesystem::canonical(parent, ec);
    return ec ? parent.string() : absolute.string();
}

// A "script" string wins over "steps"; a "script" of another type is passed over and "steps" is
// tried.
Outcome<LessonSource> lesson_source(const Value& lesson, std::string_view name, std::string_view course_folder) {
    const std::string n(name);
    if (const Value* script = lesson.find("script"); script != nullptr && script->is_string()) {
        const std::string path = course_file_path(course_folder, script->as_string());
        auto text = read_text_file(path);
        if (!text.ok()) return "lesson " + n + ": could not read " + path + ": " + text.error().text;
        auto parsed = kz::json::parse(text.value());
        if (!parsed.ok()) return "lesson " + n + ": " + path + ": " + parsed.error().text();
        LessonSource source;
        // Narration paths inside a script file are resolved against that file's own folder, not
        // the course's.
        source.folder = std::filesystem::path(path).parent_path().string();
        source.file = path;
        // A file that holds just a list is taken as the steps: [a, b] becomes {"steps": [a, b]}.
        if (parsed.value().is_array())
            source.script = Value::object({{"steps", std::move(parsed.value())}});
        else
            source.script = std::move(parsed.value());
        return source;
    }
    // Steps written in the course file resolve paths against the course folder. The file name
    // stays empty, which tells run_lesson that there is no user script to keep from overwriting.
    if (const Value* steps = lesson.find("steps"); steps != nullptr && steps->is_array())
        return LessonSource{Value::object({{"steps", *steps}}), std::string(course_folder), {}};
    return "lesson " + n + ": give \"script\" (a file) or \"steps\" (a list)";
}

// Builds the script from chosen keys only; whatever else the source script holds is not carried
// over. The four plain settings are taken whole from the script or else from the defaults, while
// "record" and "narration" are merged key by key.
Outcome<Value> lesson_script(const LessonSource& source, const Value& defaults, std::string_view name,
                             std::string_view course_folder, std::string_view out_folder) {
    const Value& script = source.script;
    Value out = Value::object();
    for (const char* key : {"size", "theme", "renderer", "scale"}) {
        if (const Value* v = script.find(key))
            out.set(key, *v);
        else if (const Value* d = defaults.find(key))
            out.set(key, *d);
    }
    const Value none;
    // Returns a reference, so none is declared outside the lambda to outlive each call.
    auto field = [&none](const Value& object, const char* key) -> const Value& {
        const Value* v = object.find(key);
        return v != nullptr ? *v : none;
    };
    Value record = merge_objects(field(defaults, "record"), field(script, "record"));
    // Set after the merge, so neither the defaults nor the script can choose the video's name.
    // EarlierLessonFiles relies on it being the lesson's name with ".mp4".
    record.set("file", Value::string(std::string(name) + ".mp4"));
    out.set("record", std::move(record));
    // Each side is resolved before the merge because the two have different base folders, and a
    // merged object no longer tells which side a path came from.
    Value narration = merge_objects(resolve_narration_paths(field(defaults, "narration"), course_folder),
                                    resolve_narration_paths(field(script, "narration"), source.folder));
    // The fallback cache lies in the course's output folder, not the lesson's, so lessons without
    // a setting share one.
    if (narration.find("cache") == nullptr)
        narration.set("cache", text_value((std::filesystem::path(out_folder) / "tts-cache").string()));
    out.set("narration", std::move(narration));
    const Value* steps = script.find("steps");
    if (steps == nullptr) return "lesson " + std::string(name) + ": the script has no \"steps\"";
    out.set("steps", *steps);
    return out;
}

}  // namespace kestro

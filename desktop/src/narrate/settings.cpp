// Narration settings: the script's "narration" object, the environment and
// the PATH probe for the text-to-speech program; pronunciation lists and
// the rewriting of a text into its spoken form.
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kestro/files.h"
#include "kestro/narrate.h"
#include "kestro/process.h"
#include "kz/text.h"

namespace kestro {

using kz::json::Value;

namespace {

// The value of a JSON number (overflow gives an infinity), or nothing for
// any other value.
std::optional<double> number_of(const Value* v) {
    if (!v || !v->is_number()) return std::nullopt;
    return kz::parse_float_text(v->number_text());
}

// Accepts the null pointer that a failed find gives. A value of another type counts as missing, so
// "voice": 5 falls back just as an absent voice does.
std::optional<std::string> text_of(const Value* v) {
    if (!v || !v->is_string()) return std::nullopt;
    return v->as_string();
}

// A variable that is set but empty gives an empty string, not nothing, and so counts as given: an
// empty KESTRO_PIPER stops the search of the PATH.
std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

// Whether the file system can report on `path` (it exists and is reachable).
bool reachable(const std::string& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    return !ec && st.type() != std::filesystem::file_type::not_found;
}

// Plain decimal with the fewest digits that read back to the same value:
// no exponent, no fraction for whole values.
std::string plain_number(double v) {
    // Fixed notation can be long: the largest double has 309 digits, and the smallest ones need
    // over 320 decimal places.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::size_t scalar_count(std::string_view s) { return kz::char_count(s); }

// The text's code points; ill-formed bytes become U+FFFD.
std::vector<UChar32> code_points(std::string_view text) {
    std::vector<UChar32> out;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto n = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < n;) {
        UChar32 c = 0;
        // U8_NEXT moves `i` past the sequence it read, which is why the loop has no step of its
        // own, and gives a negative value for ill-formed bytes.
        U8_NEXT(s, i, n, c);
        out.push_back(c < 0 ? 0xFFFD : c);
    }
    return out;
}

// Decides where words end for the replacement of pronunciations. Numbers count beyond the decimal
// digits, so a character such as "½" is part of a word as well.
bool alphanumeric(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool ascii_digit(UChar32 c) { return c >= '0' && c <= '9'; }

}  // namespace

// A text that starts with a slash is absolute and ignores the base; an empty base leaves the text
// relative to the working directory.
std::string join_base(std::string_view base, std::string_view text) {
    if (!text.empty() && text.front() == '/') return std::string(text);
    std::string out(base);
    if (!out.empty() && out.back() != '/') out += '/';
    return out + std::string(text);
}

// Drops the folder, the last extension and then the ".onnx" endings that remain:
// "voices/en.onnx.json" loses ".json" first and ".onnx" in the loop, giving "en".
std::string voice_name_from_path(std::string_view path) {
    const std::filesystem::path p{std::string(path)};
    const std::string name = p.filename().string();
    if (name.empty() || name == "." || name == "..") return "";
    std::string stem = name;
    // A dot at the very start does not begin an extension.
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot != 0) stem = name.substr(0, dot);
    while (stem.size() >= 5 && stem.compare(stem.size() - 5, 5, ".onnx") == 0) stem.resize(stem.size() - 5);
    return utf8_lossy(stem);
}

// Reads either form of the list, pairs in an array or the members of an object, and puts it in the
// order that apply_pronunciations relies on: the first entry that fits wins there. One malformed
// entry refuses the whole list.
Outcome<Pronunciations> read_pronunciations(const Value& value) {
    Pronunciations list;
    if (value.is_array()) {
        for (const Value& entry : value.items()) {
            if (!entry.is_array() || entry.items().size() != 2 || !entry.items()[0].is_string() ||
                !entry.items()[1].is_string())
                return std::string("each entry is [\"written\", \"spoken\"]");
            list.emplace_back(entry.items()[0].as_string(), entry.items()[1].as_string());
        }
    } else if (value.is_object()) {
        for (const auto& [key, spoken] : value.members()) {
            // Keys that start with an underscore are passed over before their value is checked, so
            // they may hold something other than text.
            if (!key.empty() && key.front() == '_') continue;
            if (!spoken.is_string()) return "\"" + key + "\": the spoken form is text";
            list.emplace_back(key, spoken.as_string());
        }
    } else {
        return std::string("a pronunciation list is an object {\"written\": \"spoken\"}");
    }
    // An empty written form would match without moving forward, and apply_pronunciations would
    // then loop for ever.
    std::erase_if(list, [](const auto& pair) { return pair.first.empty(); });
    // Longest first, so that "New York" is tried before "New". Length is counted in characters,
    // not bytes. The stable sort keeps duplicates in their given order, which lets the first of
    // them win.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        const std::size_t na = scalar_count(a.first), nb = scalar_count(b.first);
        if (na != nb) return na > nb;
        return a.first < b.first;  // byte order: std::string compares as unsigned char
    });
    return list;
}

// Goes through the text once from left to right and replaces whole words. The spoken forms go
// straight to the output and are not searched again, so one entry cannot trigger another. The
// comparison is exact, upper and lower case included.
std::string apply_pronunciations(const Pronunciations& list, std::string_view text) {
    if (list.empty()) return std::string(text);
    const std::vector<UChar32> c = code_points(text);
    // Converted once before the scan; `written[p]` belongs to `list[p]`.
    std::vector<std::vector<UChar32>> written;
    written.reserve(list.size());
    for (const auto& pair : list) written.push_back(code_points(pair.first));
    std::string out;
    const std::size_t n = c.size();
    for (std::size_t i = 0; i < n;) {
        // A match starts at a word's beginning or where digits give way to something else. In
        // "5km" the entry "km" may start after the 5, but in "15" the entry "5" may not.
        const bool may_start = i == 0 || !alphanumeric(c[i - 1]) || (ascii_digit(c[i - 1]) && !ascii_digit(c[i]));
        bool matched = false;
        if (may_start) {
            for (std::size_t p = 0; p < list.size(); ++p) {
                const auto& w = written[p];
                const std::size_t k = w.size();
                if (i + k > n || !std::equal(w.begin(), w.end(), c.begin() + static_cast<std::ptrdiff_t>(i))) continue;
                // The match must also end its word: "GPU" is not replaced within "GPUs".
                if (i + k < n && alphanumeric(c[i + k])) continue;
                // Separates a number from its unit: with "km" spoken as "kilometres", "5km"
                // becomes "5 kilometres".
                if (i > 0 && ascii_digit(c[i - 1])) out += ' ';
                out += list[p].second;
                i += k;
                matched = true;
                break;
            }
        }
        if (!matched) {
            kz::append_utf8(out, c[i]);
            ++i;
        }
    }
    return out;
}

std::string no_program_problem() {
    return "no text-to-speech program was found (\"command\" or \"piper\" in the script's narration, KESTRO_PIPER, "
           "or piper with a voice, espeak-ng or espeak on the PATH)";
}

// Gives the first regular file of that name that may be executed, without starting it. Entries are
// tried in PATH order.
std::optional<std::string> find_on_path(std::string_view name) {
    std::string path;
    if (const char* given = std::getenv("PATH")) {
        path = given;
    } else {
        // The search path that starting a program uses without PATH.
        char buffer[256];
        const std::size_t n = ::confstr(_CS_PATH, buffer, sizeof buffer);
        // confstr returns the size it needs, with the closing zero: a larger value than the buffer
        // means the text was cut, so it is not used, and otherwise the zero is left off.
        if (n > 0 && n <= sizeof buffer) path.assign(buffer, n - 1);
    }
    std::size_t start = 0;
    // The comparison includes the end so that an empty last entry counts: "/bin:" looks in /bin
    // and then in the current directory.
    while (start <= path.size()) {
        const std::size_t colon = std::min(path.find(':', start), path.size());
        std::string folder = path.substr(start, colon - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + std::string(name);
        struct stat info {};
        // The file type is checked too, because on a directory X_OK means that it may be entered.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = colon + 1;
    }
    return std::nullopt;
}

// Two kinds of trouble are kept apart. Malformed settings are an error. A missing program or voice
// is no error: it is told in `problem` with `command` left unset, and the video can still be made
// silent. Relative paths from the script are joined to `base`, those from the environment are
// taken as they are.
Outcome<NarrationSettings> read_narration_settings(const std::optional<Value>& narration, std::string_view base) {
    // Must outlive `n`, which refers to it when the script has no narration; that case then runs
    // like an empty object.
    const Value empty = Value::object();
    const Value& n = narration ? *narration : empty;
    if (!n.is_object())
        return std::string("\"narration\" is an object: {\"piper\": ..., \"voice\": ..., \"pronunciations\": ...}");
    NarrationSettings s;

    if (const Value* pad = n.find("pad")) {
        const auto v = number_of(pad);
        if (!v || !std::isfinite(*v) || *v < 0 || *v > 5) return std::string("\"pad\" is 0 to 5 seconds");
        s.pad = static_cast<float>(*v);
    }
    if (const Value* loud = n.find("loudness")) {
        // Null and false both switch normalising off. True is no number and is refused below.
        if (loud->is_null() || (loud->is_bool() && !loud->as_bool())) {
            s.loudness.reset();
        } else {
            const auto v = number_of(loud);
            if (!v || !std::isfinite(*v) || *v < -40 || *v > -5)
                return std::string("\"loudness\" is -40 to -5 LUFS, or false");
            s.loudness = static_cast<float>(*v);
        }
    }

    // A text here names a file, and it takes precedence over the inline list under
    // "pronunciation"; the two are not merged.
    if (auto file = text_of(n.find("pronunciations"))) {
        const std::string path = join_base(base, *file);
        auto bytes = read_file_bounded(path);
        if (!bytes.ok()) return "could not read " + path + ": " + bytes.error().text;
        auto parsed = kz::json::parse(bytes.value());
        if (!parsed.ok()) return path + ": " + parsed.error().text();
        auto list = read_pronunciations(parsed.value());
        if (!list.ok()) return list.error();
        s.pronunciations = std::move(list).value();
    } else if (const Value* inline_list = n.find("pronunciation")) {
        auto list = read_pronunciations(*inline_list);
        if (!list.ok()) return list.error();
        s.pronunciations = std::move(list).value();
    }

    if (auto cache = text_of(n.find("cache")))
        s.cache = join_base(base, *cache);
    else if (auto cache_env = env("KESTRO_TTS_CACHE"))
        s.cache = *cache_env;

    const auto voice_name = text_of(n.find("voice_name"));
    // An explicit command list decides everything: piper, the voice and the PATH are not looked
    // at. Items that are not text are dropped, and whether the program exists shows when it is
    // started.
    if (const Value* command = n.find("command"); command && command->is_array()) {
        std::vector<std::string> words;
        for (const Value& item : command->items())
            if (item.is_string()) words.push_back(item.as_string());
        if (words.empty())
            return std::string("\"command\" is a list: the program and its arguments, with {wav} for the file");
        // The name has to be taken before the words are moved away.
        s.voice_name = voice_name ? *voice_name : words.front();
        s.command = std::move(words);
        return s;
    }

    std::optional<std::string> voice;
    if (auto v = text_of(n.find("voice")))
        voice = join_base(base, *v);
    else
        voice = env("KESTRO_PIPER_VOICE");

    // The program: the script's, the environment's, or the first that the
    // PATH has of piper (when a voice is given: it speaks with a voice
    // model), espeak-ng and espeak.
    std::string program;
    // Tells a program named by a setting from the bare name "piper". The bare name is found
    // through the PATH, so the file check further down would wrongly look for it in the working
    // directory.
    bool given = true;
    if (auto piper = text_of(n.find("piper"))) {
        program = join_base(base, *piper);
    } else if (auto piper_env = env("KESTRO_PIPER")) {
        program = *piper_env;
    } else {
        given = false;
        // Started as an argument vector with everything connected to
        // nothing; starting at all is what counts, not its exit status.
        const auto piper_starts = [] {
            auto probe = run_process({"piper", "--help"}, std::nullopt, false);
            return probe.ok() || !probe.error().start_failed;
        };
        // With a voice, piper comes first and the speakers follow if it does not start. Without
        // one, the probe is skipped here and the speakers are tried at once.
        if (!voice || !piper_starts()) {
            for (const char* speaker : kPathSpeakers) {
                if (!find_on_path(speaker)) continue;
                // The speaker gets the text on standard input; speak_clip puts the real path in
                // place of {wav}.
                s.command = std::vector<std::string>{speaker, "--stdin", "-w", "{wav}"};
                s.voice_name = voice_name ? *voice_name : std::string(speaker);
                return s;
            }
            // Without a voice, piper on the PATH still tells what is missing.
            if (voice || !piper_starts()) {
                s.problem = no_program_problem();
                return s;
            }
        }
        program = "piper";
    }

    if (given && !reachable(program)) {
        s.problem = "the Piper program " + program + " is not there";
        return s;
    }
    if (!voice) {
        s.problem = "no voice is given (\"voice\" in the script's narration, or KESTRO_PIPER_VOICE)";
        return s;
    }
    if (!reachable(*voice)) {
        s.problem = "the voice " + *voice + " is not there";
        return s;
    }
    // From here both the program and the voice are known. Piper writes to the file that replaces
    // {wav}.
    std::vector<std::string> command = {utf8_lossy(program), "--model", utf8_lossy(*voice),
                                        "--output_file",     "{wav}",   "--quiet"};
    static const std::pair<const char*, const char*> options[] = {{"length_scale", "--length_scale"},
                                                                  {"noise_scale", "--noise_scale"},
                                                                  {"noise_w", "--noise_w"},
                                                                  {"speaker", "--speaker"},
                                                                  {"sentence_silence", "--sentence_silence"}};
    for (const auto& [key, flag] : options) {
        const auto v = number_of(n.find(key));
        // A tuning value that is missing, not a number or too large for a double is left out, and
        // piper keeps its own default.
        if (!v || !std::isfinite(*v)) continue;
        command.push_back(flag);
        // Plain notation, so that speaker 3 is passed as "3" and small values carry no exponent.
        command.push_back(plain_number(*v));
    }
    s.command = std::move(command);
    s.voice_name = voice_name ? *voice_name : voice_name_from_path(*voice);
    return s;
}

}  // namespace kestro

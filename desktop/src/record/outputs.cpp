// The texts made of child processes' output (bad UTF-8 replaced, the last
// line) and the probe for the ffmpeg program that recording runs.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "kestro/process.h"
#include "kestro/record.h"

namespace kestro {

// Cleans up text from child processes and finds the ffmpeg command to run. last_line sends its
// input through utf8_lossy first, so its result is valid UTF-8 whatever the child wrote.
// find_ffmpeg starts a process only when the environment variable gives no existing path.
std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // Lead bytes C0, C1 and F5 upward never occur in valid UTF-8, and a stray continuation
        // byte also gets length 0.
        std::size_t len = c < 0x80                   ? 1
                          : (c >= 0xC2 && c <= 0xDF) ? 2
                          : (c >= 0xE0 && c <= 0xEF) ? 3
                          : (c >= 0xF0 && c <= 0xF4) ? 4
                                                     : 0;
        bool ok = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok && len == 3) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            // Rejects overlong forms after E0 and surrogates after ED.
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (ok && len == 4) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            // Rejects overlong forms after F0 and code points above U+10FFFF after F4.
            ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (!ok) {
            out += "\xEF\xBF\xBD";
            // Skips one byte only, so valid text after a broken sequence survives: E2 82 41 gives
            // two replacement characters and then A.
            ++i;
            continue;
        }
        out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

std::string last_line(std::string_view text) {
    std::string s = utf8_lossy(text);
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    std::string_view t(s.data() + b, e - b);
    // Outer whitespace is already gone, so trailing blank lines do not count.
    auto nl = t.find_last_of('\n');
    if (nl != std::string_view::npos) t = t.substr(nl + 1);
    if (!t.empty() && t.back() == '\r') t.remove_suffix(1);
    return std::string(t);
}

std::optional<std::string> find_ffmpeg() {
    if (const char* env = std::getenv("KESTRO_FFMPEG"); env && *env) {
        std::error_code ec;
        // Checks existence only, without following a symbolic link or running the program.
        if (std::filesystem::symlink_status(env, ec).type() != std::filesystem::file_type::not_found && !ec)
            return std::string(env);
    }
    // Otherwise ffmpeg must start from the search path and exit with status 0.
    auto run = run_process({"ffmpeg", "-version"}, std::nullopt, false);
    if (run.ok() && run.value().end.success) return std::string("ffmpeg");
    return std::nullopt;
}

}  // namespace kestro

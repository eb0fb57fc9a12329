/*
 * Splits, compares and reads pieces of UTF-8 text for the action parsers. White space searches go
 * through one ICU-based scanner, so offsets and lengths are in bytes even when a space takes
 * several bytes. The number readers accept a text as a whole or give nothing, so trailing
 * characters are an error. They don't trim, which leaves surrounding blanks to the caller.
 */
#include "kestro/action/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <system_error>

#include "kz/text.h"

namespace kestro::action_text {
namespace {

// Calls `f(offset, length)` for every Unicode white space character, in
// order, until it returns true.
template <class F>
void each_space(std::string_view text, F f) {
    // U8_NEXT moves i past the character it decodes, so i - start is its byte length: a no-break
    // space after "a" is reported as (1, 2). Ill-formed bytes give a negative c and count as text.
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < n) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, n, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (f(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start))) return;
        }
    }
}

// The result may be infinite or NaN, since from_chars reads "inf" and "nan"; callers that need a
// finite number must check. A value out of range for T gives nothing.
template <class T>
std::optional<T> read_number(std::string_view text) {
    // from_chars takes no leading '+', so it is removed here. The second sign check stops "+-5"
    // from being read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::string_view trim(std::string_view text) { return kz::trim_unicode_space(text); }

std::string_view trim_start(std::string_view text) {
    std::size_t start = text.size();
    bool found = false;
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < n) {
        const std::int32_t at = i;
        UChar32 c;
        U8_NEXT(text.data(), i, n, c);
        // An ill-formed byte ends the trimming, so it is kept as content.
        if (c < 0 || !u_isUWhiteSpace(c)) {
            start = static_cast<std::size_t>(at);
            found = true;
            break;
        }
    }
    return found ? text.substr(start) : std::string_view();
}

// Bytes of multi-byte characters lie outside A to Z and stay unchanged, so the length and all
// offsets are kept.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool ascii_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<std::pair<std::size_t, std::size_t>> first_space(std::string_view text) {
    std::optional<std::pair<std::size_t, std::size_t>> found;
    each_space(text, [&](std::size_t at, std::size_t len) {
        found = std::pair{at, len};
        return true;
    });
    return found;
}

std::optional<std::pair<std::size_t, std::size_t>> last_space(std::string_view text) {
    std::optional<std::pair<std::size_t, std::size_t>> found;
    each_space(text, [&](std::size_t at, std::size_t len) {
        found = std::pair{at, len};
        // Returning false keeps the scan going, so later spaces overwrite earlier ones: "a b c"
        // ends with (3, 1).
        return false;
    });
    return found;
}

bool has_space(std::string_view text) { return first_space(text).has_value(); }

std::optional<float> read_float(std::string_view text) { return read_number<float>(text); }

std::optional<double> read_double(std::string_view text) { return read_number<double>(text); }

std::optional<std::uint64_t> read_whole(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // Refuses signs, points and blanks up front; what can still fail below is a value above 64
    // bits.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Gives the reason for refusing, or nothing when the name is acceptable. "out/demo.mp4" passes,
// while "out/" leaves an empty last part and is refused as a folder.
std::optional<std::string> record_file_refusal(std::string_view file) {
    if (trim(file).empty()) return std::string("record start needs a file name, as in demo.mp4");
    const std::size_t slash = file.find_last_of('/');
    const std::string_view last = slash == std::string_view::npos ? file : file.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        return "record start needs a file name, not the folder " + std::string(file);
    return std::nullopt;
}

}  // namespace kestro::action_text

#include "kz/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <numbers>
#include <utility>
#include <vector>

namespace kz {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Folds ASCII letters of the first text only, so the second must already be in lower case.
bool equals_ignore_case(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The nearest double to a validated decimal text (digits, optional point,
// optional exponent). from_chars leaves its output unchanged out of range,
// so such texts are read with strtod in the C locale, which overflows to
// infinity and underflows to zero correctly rounded.
double read_decimal(const std::string& s) {
    double v = 0.0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The end pointer is compared as well, so a partly read text does not count as success.
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return v;
    // Created at the first use and kept for the life of the process. Naming the locale keeps the
    // decimal point a "." whatever locale the program has set.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(s.c_str(), nullptr, c_locale);
}

}  // namespace

// Counts the bytes that do not continue a character, so a two-byte letter such as é counts once.
std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::vector<std::string_view> utf8_characters(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The length comes from the lead byte alone, without checking the bytes that follow, so
        // the split matches characters for well-formed text. A character cut off at the end is
        // shortened to the bytes that are there.
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + len > s.size()) len = s.size() - i;
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

bool well_formed_utf8(std::string_view text) {
    // ICU counts in int32: a long text is read in windows, each but the last
    // left four bytes before its end, so that no character is cut by one.
    constexpr std::size_t kWindow = std::size_t{1} << 30;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t left = text.size() - start;
        const bool last = left <= kWindow;
        const auto n = static_cast<std::int32_t>(last ? left : kWindow);
        // A character starting before stop still has its full four bytes inside the window,
        // because decoding is bounded by n and not by stop.
        const std::int32_t stop = last ? n : n - 4;
        std::int32_t i = 0;
        while (i < stop) {
            UChar32 c;
            U8_NEXT(text.data() + start, i, n, c);
            if (c < 0) return false;
        }
        // Advances by what was really read, which may lie a few bytes past stop, so the next
        // window begins on a character boundary.
        start += static_cast<std::size_t>(i);
    }
    return true;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // An empty pattern would be found at the same position forever, so the text is returned
    // unchanged.
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text, pos, hit - pos);
        out += to;
        // The search goes on behind the match in the original text, so inserted text is not
        // searched again: replacing "a" by "aa" ends normally.
        pos = hit + from.size();
    }
    out.append(text, pos);
    return out;
}

std::string join_text(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// Cuts Unicode white space from both ends and returns a view without copying. An ill-formed
// sequence counts as content and stops the trimming on its side.
std::string_view trim_unicode_space(std::string_view text) {
    auto code_at = [&](std::int32_t i, std::int32_t& next) {
        UChar32 c;
        std::int32_t j = i;
        U8_NEXT(text.data(), j, static_cast<std::int32_t>(text.size()), c);
        next = j;
        return c;
    };
    std::int32_t start = 0;
    const auto n = static_cast<std::int32_t>(text.size());
    while (start < n) {
        std::int32_t next;
        UChar32 c = code_at(start, next);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    std::int32_t end = n;
    while (end > start) {
        std::int32_t j = end;
        UChar32 c;
        // Steps back one whole code point, bounded by start, so the two trims cannot cross. A text
        // of blanks alone has already been used up by the first loop and gives an empty view.
        U8_PREV(text.data(), start, j, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = j;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string remove_white_space(std::string_view s) {
    std::string out;
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(s.size());
    while (i < n) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        if (c >= 0 && u_isUWhiteSpace(c)) continue;
        // Copies the original bytes instead of encoding the code point again, so ill-formed
        // sequences pass through unchanged.
        out.append(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

std::string lower_text(std::string_view s) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    // The root locale keeps the result independent of the system's language; under Turkish rules,
    // for instance, "I" would not become a plain "i".
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string upper_text(std::string_view s) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    // The result can have more characters than the input, as ß becomes "SS".
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

namespace {

template <class Char>
std::size_t banded_distance(std::basic_string_view<Char> a, std::basic_string_view<Char> b, std::size_t limit,
                            bool swaps, EditRows& rows) {
    const std::size_t over = limit + 1;
    // An edit changes the counts of at most two characters by one each, and
    // a swap changes none: words whose counts differ by more than twice the
    // limit are further apart than it, told without the walk. Characters are
    // counted by their low seven bits; two sharing a count only lower the
    // difference, so no word within the limit is turned away.
    if (a.size() + b.size() > 2 * limit) {
        // The counts start and end all zero: each one touched is taken
        // once, then cleared.
        std::array<int, 128>& counts = rows.counts;
        const auto bin = [](Char c) { return static_cast<std::size_t>(c) & 127; };
        for (Char c : a) ++counts[bin(c)];
        for (Char c : b) --counts[bin(c)];
        std::size_t differ = 0;
        for (Char c : a) differ += static_cast<std::size_t>(std::abs(std::exchange(counts[bin(c)], 0)));
        for (Char c : b) differ += static_cast<std::size_t>(std::abs(std::exchange(counts[bin(c)], 0)));
        if (differ > 2 * limit) return over;
    }
    const std::size_t m = b.size();
    std::vector<std::size_t>& before = rows.before;
    std::vector<std::size_t>& prev = rows.prev;
    std::vector<std::size_t>& cur = rows.cur;
    before.assign(m + 1, over);
    prev.resize(m + 1);
    cur.resize(m + 1);
    for (std::size_t j = 0; j <= m; ++j) prev[j] = std::min(j, over);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        const std::size_t lo = i > limit ? i - limit : 0;
        const std::size_t hi = std::min(m, i + limit);
        std::fill(cur.begin(), cur.end(), over);
        if (lo == 0) cur[0] = std::min(i, over);
        std::size_t row_best = lo == 0 ? cur[0] : over;
        for (std::size_t j = std::max<std::size_t>(lo, 1); j <= hi; ++j) {
            const std::size_t sub = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            const std::size_t del = prev[j] + 1;
            const std::size_t ins = cur[j - 1] + 1;
            std::size_t best = std::min({sub, del, ins, over});
            if (swaps && i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, before[j - 2] + 1);
            cur[j] = best;
            row_best = std::min(row_best, cur[j]);
        }
        // A swap reaches back one row further, but never below the change
        // of the row between, so a row past the limit still ends the walk.
        if (row_best > limit) return over;
        std::swap(before, prev);
        std::swap(prev, cur);
    }
    return std::min(prev[m], over);
}

}  // namespace

std::size_t bounded_edit_distance(std::string_view a, std::string_view b, std::size_t limit, bool swaps,
                                  EditRows& rows) {
    return banded_distance(a, b, limit, swaps, rows);
}

std::size_t bounded_edit_distance(std::u32string_view a, std::u32string_view b, std::size_t limit, bool swaps,
                                  EditRows& rows) {
    return banded_distance(a, b, limit, swaps, rows);
}

// Accepts a decimal number, an infinity or a nan in any ASCII case, with surrounding white space
// and one sign. Anything left over makes it fail. Values too large come back as infinity, not as a
// failure.
std::optional<double> parse_float_text(std::string_view text) {
    std::string_view s = trim_unicode_space(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    if (equals_ignore_case(s, "inf") || equals_ignore_case(s, "infinity")) {
        double inf = std::numeric_limits<double>::infinity();
        return negative ? -inf : inf;
    }
    if (equals_ignore_case(s, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // Validate: digits [ '.' digits ] [ (e|E) [sign] digits ], at least one
    // mantissa digit, underscores only between two digits.
    std::string clean;
    clean.reserve(s.size());
    std::size_t i = 0;
    std::size_t mantissa_digits = 0;
    // Copies digits to clean and drops underscores, returning false for a misplaced one: "1_000"
    // becomes "1000", while "_1", "1_" and "1__0" are refused. It shares i with the code below,
    // which goes on where the run stopped.
    auto digit_run = [&](std::size_t& count) {
        while (i < s.size()) {
            char c = s[i];
            if (is_digit(c)) {
                clean.push_back(c);
                ++count;
                ++i;
            } else if (c == '_') {
                if (i == 0 || !is_digit(s[i - 1]) || i + 1 >= s.size() || !is_digit(s[i + 1])) return false;
                ++i;
            } else {
                break;
            }
        }
        return true;
    };
    if (!digit_run(mantissa_digits)) return std::nullopt;
    if (i < s.size() && s[i] == '.') {
        clean.push_back('.');
        ++i;
        if (!digit_run(mantissa_digits)) return std::nullopt;
    }
    // The count covers both sides of the point, so "5." and ".5" pass and a lone "." does not.
    if (mantissa_digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean.push_back(s[i++]);
        std::size_t exp_digits = 0;
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
        if (!digit_run(exp_digits) || exp_digits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    double v = read_decimal(clean);
    // The sign is applied after the conversion, which keeps the sign of zero: "-0" gives negative
    // zero.
    return negative ? -v : v;
}

}  // namespace kz

namespace kz {

namespace {

// The superscript form of a character, or nothing.
std::optional<std::int32_t> superscript_of(std::int32_t c) {
    // Some letters have no entry, among them q, C and S. A script containing one of them is
    // written as plain text by typeset_marks().
    static constexpr std::pair<char, std::int32_t> kForms[] = {
        {'0', 0x2070}, {'1', 0x00B9}, {'2', 0x00B2}, {'3', 0x00B3}, {'4', 0x2074}, {'5', 0x2075}, {'6', 0x2076},
        {'7', 0x2077}, {'8', 0x2078}, {'9', 0x2079}, {'+', 0x207A}, {'-', 0x207B}, {'=', 0x207C}, {'(', 0x207D},
        {')', 0x207E}, {'a', 0x1D43}, {'b', 0x1D47}, {'c', 0x1D9C}, {'d', 0x1D48}, {'e', 0x1D49}, {'f', 0x1DA0},
        {'g', 0x1D4D}, {'h', 0x02B0}, {'i', 0x2071}, {'j', 0x02B2}, {'k', 0x1D4F}, {'l', 0x02E1}, {'m', 0x1D50},
        {'n', 0x207F}, {'o', 0x1D52}, {'p', 0x1D56}, {'r', 0x02B3}, {'s', 0x02E2}, {'t', 0x1D57}, {'u', 0x1D58},
        {'v', 0x1D5B}, {'w', 0x02B7}, {'x', 0x02E3}, {'y', 0x02B8}, {'z', 0x1DBB}, {'A', 0x1D2C}, {'B', 0x1D2E},
        {'D', 0x1D30}, {'E', 0x1D31}, {'G', 0x1D33}, {'H', 0x1D34}, {'I', 0x1D35}, {'J', 0x1D36}, {'K', 0x1D37},
        {'L', 0x1D38}, {'M', 0x1D39}, {'N', 0x1D3A}, {'O', 0x1D3C}, {'P', 0x1D3E}, {'R', 0x1D3F}, {'T', 0x1D40},
        {'U', 0x1D41}, {'V', 0x2C7D}, {'W', 0x1D42},
    };
    if (c == 0x2212) c = '-';  // the minus sign
    for (const auto& [plain, form] : kForms)
        if (c == plain) return form;
    return std::nullopt;
}

// The script after a "^" or "_" at `at`: a braced group (its content) or one
// character; `end` is set after it.
std::string_view script_at(std::string_view text, std::size_t at, std::size_t& end) {
    if (at < text.size() && text[at] == '{') {
        const std::size_t close = text.find('}', at + 1);
        // Without a closing brace the result is empty, as it is for "{}". typeset_marks() answers
        // both by copying the mark as it stands and going on with the next character.
        if (close == std::string_view::npos) {
            end = at;
            return {};
        }
        end = close + 1;
        return text.substr(at + 1, close - at - 1);
    }
    std::size_t n = at;
    if (n < text.size()) U8_FWD_1_UNSAFE(reinterpret_cast<const std::uint8_t*>(text.data()), n);
    end = n;
    return text.substr(at, n - at);
}

}  // namespace

// Turns powers into superscript characters and strips the braces of subscripts: "x^2" becomes x²,
// "x_{12}" becomes "x_12". Marks next to a blank or at either end of the text stay as written.
std::string typeset_marks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // A mark only after a character of a name, not at the start or
        // after a blank ("a ^ b" stays as written).
        const bool marked =
            (c == '^' || c == '_') && i > 0 && text[i - 1] != ' ' && i + 1 < text.size() && text[i + 1] != ' ';
        if (!marked) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        const std::string_view script = script_at(text, i + 1, end);
        if (script.empty()) {
            out.push_back(c);
            ++i;
            continue;
        }
        const bool braced = text[i + 1] == '{';
        // "^(" is already written as text.
        if (!braced && script == "(") {
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '_') {
            out.push_back('_');
            out.append(script);
        } else {
            std::string raised;
            bool all = true;
            // Stops at the first character without a raised form. The script is raised as a whole
            // or not at all, so a half-raised exponent is never written.
            for (std::size_t k = 0; k < script.size() && all;) {
                std::int32_t cp = 0;
                U8_NEXT(reinterpret_cast<const std::uint8_t*>(script.data()), k, script.size(), cp);
                const std::optional<std::int32_t> form = superscript_of(cp);
                if (form)
                    append_utf8(raised, *form);
                else
                    all = false;
            }
            // In the fallback, braces turn into parentheses to keep the extent of the exponent
            // visible: "x^{q}" becomes "x^(q)", while "x^q" stays the same.
            if (all)
                out += raised;
            else
                out += braced || char_count(script) > 1 ? "^(" + std::string(script) + ")" : "^" + std::string(script);
        }
        // Jumps over the whole script, so marks inside it are not processed a second time.
        i = end;
    }
    return out;
}

// ---- Numbers written in words ----

namespace {

constexpr std::array<std::pair<std::string_view, int>, 28> kNumberWords = {{
    {"zero", 0},      {"one", 1},       {"two", 2},       {"three", 3},    {"four", 4},     {"five", 5},
    {"six", 6},       {"seven", 7},     {"eight", 8},     {"nine", 9},     {"ten", 10},     {"eleven", 11},
    {"twelve", 12},   {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15}, {"sixteen", 16}, {"seventeen", 17},
    {"eighteen", 18}, {"nineteen", 19}, {"twenty", 20},   {"thirty", 30},  {"forty", 40},   {"fifty", 50},
    {"sixty", 60},    {"seventy", 70},  {"eighty", 80},   {"ninety", 90},
}};

bool is_multiplier(std::string_view w) { return w == "hundred" || w == "thousand" || w == "million"; }

}  // namespace

std::optional<int> number_word_value(std::string_view lower) {
    for (const auto& [word, value] : kNumberWords)
        if (word == lower) return value;
    // "thirty-five": a word of tens, a hyphen and a word of ones.
    const std::size_t hyphen = lower.find('-');
    if (hyphen == std::string_view::npos || hyphen == 0) return std::nullopt;
    const auto tens = number_word_value(lower.substr(0, hyphen));
    const std::string_view rest = lower.substr(hyphen + 1);
    if (!tens || *tens < 20 || *tens % 10 != 0 || rest.find('-') != std::string_view::npos) return std::nullopt;
    const auto ones = number_word_value(rest);
    if (!ones || *ones < 1 || *ones > 9) return std::nullopt;
    return *tens + *ones;
}

std::optional<double> read_arithmetic_word(std::string_view text) {
    std::size_t i = 0;
    bool worked = false;
    const auto is_pi_at = [&](std::size_t at) { return text.substr(at, 2) == "pi" || text.substr(at, 2) == "\u03c0"; };
    const auto factor = [&]() -> std::optional<double> {
        double sign = 1.0;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            sign = text[i] == '-' ? -1.0 : 1.0;
            ++i;
        }
        if (is_pi_at(i)) {
            i += 2;  // "pi" and "π" are two bytes each
            worked = true;
            return sign * std::numbers::pi;
        }
        const std::size_t from = i;
        while (i < text.size() && (is_digit(text[i]) || text[i] == '.')) ++i;
        if (i < text.size() && i > from && (text[i] == 'e' || text[i] == 'E')) {
            std::size_t j = i + 1;
            if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
            if (j < text.size() && is_digit(text[j])) {
                i = j;
                while (i < text.size() && is_digit(text[i])) ++i;
            }
        }
        if (i == from) return std::nullopt;
        double value = 0.0;
        const auto [end, ec] = std::from_chars(text.data() + from, text.data() + i, value);
        if (ec != std::errc() || end != text.data() + i) return std::nullopt;
        return sign * value;
    };
    const auto power = [&]() -> std::optional<double> {
        std::vector<double> bases;
        for (;;) {
            const auto base = factor();
            if (!base) return std::nullopt;
            bases.push_back(*base);
            if (i >= text.size() || text[i] != '^') break;
            ++i;
            worked = true;
        }
        double value = bases.back();
        for (std::size_t k = bases.size() - 1; k-- > 0;) value = std::pow(bases[k], value);
        return value;
    };
    auto value = power();
    while (value && i < text.size()) {
        const char op = text[i];
        // "2π", "2pi": a number before pi multiplies it.
        const bool implied = is_pi_at(i);
        if (op != '*' && op != '/' && !implied) return std::nullopt;
        if (!implied) ++i;
        worked = true;
        const auto next = power();
        if (!next) return std::nullopt;
        if (op == '/' && !implied && *next == 0.0) return std::nullopt;
        value = op == '/' && !implied ? *value / *next : *value * *next;
    }
    if (!value || !worked || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<NumberWords> read_number_words(std::span<const std::string_view> words, std::size_t pos) {
    const std::size_t n = words.size();
    if (pos >= n) return std::nullopt;
    double total = 0.0;
    double group = 0.0;
    bool seen = false;
    std::size_t i = pos;
    if (words[pos] == "a" && pos + 1 < n && is_multiplier(words[pos + 1])) {
        group = 1.0;
        i = pos + 1;
    }
    // "a quarter hertz"; "a quarter of that" is a part of a value, no number.
    const auto not_of = [&](std::size_t next) { return next >= n || words[next] != "of"; };
    // "a quarter of a second", "three quarters of an hour": the part of one
    // of the unit that follows, a number that takes the words "of a".
    const auto of_one = [&](std::size_t next) -> std::size_t {
        return next + 2 < n && words[next] == "of" && (words[next + 1] == "a" || words[next + 1] == "an") ? 2 : 0;
    };
    if (words[pos] == "a" && pos + 1 < n && words[pos + 1] == "quarter") {
        if (not_of(pos + 2)) return NumberWords{0.25, 2};
        if (const std::size_t more = of_one(pos + 2)) return NumberWords{0.25, 2 + more};
    }
    // "a tenth of a second", "a third of an hour": other parts of one of
    // the unit that follows; "a tenth of that" stays words.
    if (words[pos] == "a" && pos + 1 < n) {
        static constexpr std::array<std::pair<std::string_view, double>, 4> kParts = {
            {{"third", 1.0 / 3.0}, {"fifth", 0.2}, {"tenth", 0.1}, {"hundredth", 0.01}}};
        for (const auto& [word, part] : kParts)
            if (words[pos + 1] == word)
                if (const std::size_t more = of_one(pos + 2)) return NumberWords{part, 2 + more};
    }
    for (; i < n; ++i) {
        const std::string_view w = words[i];
        if (const auto value = number_word_value(w)) {
            group += *value;
            seen = true;
            continue;
        }
        const bool counted = seen || group > 0.0;
        if (w == "hundred" && counted) {
            group *= 100.0;
            continue;
        }
        if (w == "thousand" && counted) {
            total += group * 1000.0;
            group = 0.0;
            continue;
        }
        if (w == "million" && counted) {
            total += group * 1000000.0;
            group = 0.0;
            continue;
        }
        // "one hundred and twenty", "two thousand and five": "and" after a
        // multiplier joins the smaller number that follows.
        if (w == "and" && i > pos && is_multiplier(words[i - 1]) && i + 1 < n) {
            const auto next = number_word_value(words[i + 1]);
            if (next && *next < 100) continue;
        }
        // "one and a half", "two and a quarter": a whole number and a part.
        if (w == "and" && seen && i + 2 < n && words[i + 1] == "a" &&
            (words[i + 2] == "half" || words[i + 2] == "quarter") && not_of(i + 3))
            return NumberWords{total + group + (words[i + 2] == "half" ? 0.5 : 0.25), i + 3 - pos};
        // "one quarter", "three quarters".
        if (((w == "quarter" && group == 1.0) || (w == "quarters" && group == 3.0)) && seen && total == 0.0 &&
            (not_of(i + 1) || of_one(i + 1)))
            return NumberWords{total + group * 0.25, i - pos + 1 + of_one(i + 1)};
        // "six tenths", "one tenth", "twenty five hundredths": a count of
        // tenths or hundredths below one. More than a whole one ("twelve
        // tenths") is no way a value is written, and "a tenth" is left to
        // the words around it.
        if ((w == "tenth" || w == "tenths" || w == "hundredth" || w == "hundredths") && seen && total == 0.0 &&
            not_of(i + 1)) {
            const double parts = w.starts_with("tenth") ? 10.0 : 100.0;
            const bool one = group == 1.0;
            if (group >= 1.0 && group < parts && one == !w.ends_with("s"))
                return NumberWords{group / parts, i - pos + 1};
            break;
        }
        if (w == "half") {
            if (i > 0 && (words[i - 1] == "one" || words[i - 1] == "a")) return NumberWords{0.5, i - pos + 1};
            if (i == pos && i + 1 < n && (words[i + 1] == "a" || words[i + 1] == "an")) return NumberWords{0.5, 2};
            break;
        }
        // "one point five", and "point two five" with no whole part.
        if (w == "point" && (seen || i == pos)) {
            std::string fraction = "0.";
            std::size_t j = i + 1;
            for (; j < n; ++j) {
                const auto digit = number_word_value(words[j]);
                if (!digit || *digit >= 10) break;
                fraction += static_cast<char>('0' + *digit);
            }
            if (j == i + 1) break;
            return NumberWords{total + group + parse_float_text(fraction).value_or(0.0), j - pos};
        }
        break;
    }
    if (!(seen || group > 0.0 || total > 0.0)) return std::nullopt;
    return NumberWords{total + group, i - pos};
}

}  // namespace kz

// From a typed sentence to words and clauses: the character classes the
// readers share, the word operations, the marks step, the word split and the
// clause cut.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "kestro/intent.h"
#include "kz/text.h"

namespace kestro {

namespace intent_detail {

std::vector<std::int32_t> code_points(std::string_view text) {
    std::vector<std::int32_t> out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < n) {
        UChar32 c = 0;
        U8_NEXT(s, i, n, c);
        out.push_back(c < 0 ? 0xFFFD : c);
    }
    return out;
}

bool is_letter_or_digit(std::int32_t c) {
    if (u_isUAlphabetic(c)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool has_letter_or_digit(std::string_view text) {
    for (std::int32_t c : code_points(text))
        if (is_letter_or_digit(c)) return true;
    return false;
}

bool is_white_space(std::int32_t c) { return u_isUWhiteSpace(c); }

std::optional<double> read_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // from_chars also reads "inf" and "nan": a decimal begins with a digit, a
    // point or a minus sign.
    const char first = text.front();
    if (!(first == '.' || first == '-' || (first >= '0' && first <= '9'))) return std::nullopt;
    if (first == '-' && (text.size() < 2 || !(text[1] == '.' || (text[1] >= '0' && text[1] <= '9'))))
        return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_one_of(std::span<const std::string_view> list, std::string_view lower) {
    return std::find(list.begin(), list.end(), lower) != list.end();
}

bool has_any(WordSpan words, std::span<const std::string_view> list) {
    return std::any_of(words.begin(), words.end(), [&](const CommandWord& w) { return is_one_of(list, w.lower); });
}

std::optional<std::size_t> longest_leading_phrase(WordSpan words, std::span<const std::string_view> phrases) {
    std::optional<std::size_t> longest;
    for (std::string_view phrase : phrases) {
        if (find_phrase(words, phrase) != std::optional<std::size_t>(0)) continue;
        const std::size_t count = 1 + static_cast<std::size_t>(std::count(phrase.begin(), phrase.end(), ' '));
        if (!longest || count > *longest) longest = count;
    }
    return longest;
}

std::vector<std::string> text_stems(std::string_view text) {
    std::vector<std::string> out;
    std::string piece;
    auto flush = [&] {
        if (!piece.empty()) {
            std::string stem = word_stem(piece);
            if (!stem.empty()) out.push_back(std::move(stem));
        }
        piece.clear();
    };
    for (std::int32_t c : code_points(text)) {
        if (is_letter_or_digit(c)) {
            kz::append_utf8(piece, c);
        } else {
            flush();
        }
    }
    flush();
    return out;
}

std::optional<std::uint64_t> read_whole(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

}  // namespace intent_detail

using namespace intent_detail;

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The number of bytes of the leading numeric part of a piece: a sign, digits
// and points (at least one), then an exponent when digits follow its "e".
std::size_t leading_number_length(std::string_view piece) {
    std::size_t i = 0;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) ++i;
    const std::size_t body = i;
    while (i < piece.size() && (is_ascii_digit(piece[i]) || piece[i] == '.')) ++i;
    if (i == body) return 0;
    if (i < piece.size() && (piece[i] == 'e' || piece[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < piece.size() && (piece[j] == '+' || piece[j] == '-')) ++j;
        const std::size_t digits = j;
        while (j < piece.size() && is_ascii_digit(piece[j])) ++j;
        if (j > digits) i = j;
    }
    return i;
}

// The characters that may follow a number typed against its unit.
bool is_unit_character(std::int32_t c) {
    if (c < 0x80 && (is_ascii_letter(static_cast<char>(c)) || c == '/' || c == '%')) return true;
    return c == 0x00B0 || c == 0x00B5 || c == 0x03A9 || u_isUAlphabetic(c);
}

// A lower-case text with its Latin letters' accents dropped, as the names
// of pages are spelt: "padé" is "pade", "schür" is "schur".
std::string without_accents(std::string lower) {
    if (std::all_of(lower.begin(), lower.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return lower;
    std::string out;
    out.reserve(lower.size());
    for (const std::int32_t c : code_points(lower)) {
        char plain = 0;
        if (c >= 0xE0 && c <= 0xE5)
            plain = 'a';
        else if (c == 0xE7)
            plain = 'c';
        else if (c >= 0xE8 && c <= 0xEB)
            plain = 'e';
        else if (c >= 0xEC && c <= 0xEF)
            plain = 'i';
        else if (c == 0xF1)
            plain = 'n';
        else if ((c >= 0xF2 && c <= 0xF6) || c == 0xF8)
            plain = 'o';
        else if (c >= 0xF9 && c <= 0xFC)
            plain = 'u';
        else if (c == 0xFD || c == 0xFF)
            plain = 'y';
        if (plain != 0)
            out += plain;
        else
            kz::append_utf8(out, c);
    }
    return out;
}

void push_word(std::vector<CommandWord>& out, std::string raw) {
    out.push_back(CommandWord{without_accents(kz::lower_text(raw)), std::move(raw)});
}

// One piece of the spaced sentence as its words (none, one, two or three).
void split_piece(std::string_view piece, std::vector<CommandWord>& out) {
    if (piece.size() > 1 && piece.back() == '.') piece.remove_suffix(1);
    while (!piece.empty() && piece.front() == '\'') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == '\'') piece.remove_suffix(1);
    if (piece.empty() || piece == ".") return;

    // A size: digits, one letter x, digits.
    const std::size_t x = piece.find_first_of("xX");
    if (x != std::string_view::npos && x > 0 && x + 1 < piece.size()) {
        const std::string_view before = piece.substr(0, x);
        const std::string_view after = piece.substr(x + 1);
        if (std::all_of(before.begin(), before.end(), is_ascii_digit) &&
            std::all_of(after.begin(), after.end(), is_ascii_digit)) {
            push_word(out, std::string(before));
            push_word(out, "x");
            push_word(out, std::string(after));
            return;
        }
    }

    // A number typed against its unit.
    const std::size_t lead = leading_number_length(piece);
    if (lead > 0 && lead < piece.size() && is_plain_number(piece.substr(0, lead))) {
        const auto rest = code_points(piece.substr(lead));
        if (std::all_of(rest.begin(), rest.end(), is_unit_character)) {
            push_word(out, std::string(piece.substr(0, lead)));
            push_word(out, std::string(piece.substr(lead)));
            return;
        }
    }
    // "fig 2", "figs.": the clipped figure word stands for the whole one.
    const std::string lower = kz::lower_text(piece);
    if (lower == "fig" || lower == "figs") {
        push_word(out, lower == "fig" ? "figure" : "figures");
        return;
    }
    push_word(out, std::string(piece));
}

constexpr std::array<std::string_view, 4> kSeparators = {",", ";", "and", "then"};

// A number of a said list: digits, or a number word, with the list's brackets.
bool is_list_number(const CommandWord& word) {
    std::string_view w = word.lower;
    while (!w.empty() && w.front() == '[') w.remove_prefix(1);
    while (!w.empty() && w.back() == ']') w.remove_suffix(1);
    if (w.empty()) return word.lower.find_first_of("[]") != std::string::npos;
    return is_plain_number(w) || number_word_value(w).has_value();
}

// Whether the words up to the next separator are numbers of a list (at least one).
// An arrow between a command's values and what it asks they give.
bool is_arrow(std::string_view lower) { return lower == "->" || lower == "=>" || lower == "\u2192"; }

// Whether words[i] is a dash before a question in words ("Ki 6 - still
// stable?"): a word of letters follows it, never a variable or a number of a
// polynomial or a complex value ("z^2 - z", "-1 - j2"), and a question mark
// ends the sentence.
bool dash_before_question(WordSpan words, std::size_t i) {
    const std::string& w = words[i].lower;
    if (!(w == "-" || w == "\u2013" || w == "\u2014") || i + 1 >= words.size() || words.back().lower != "?")
        return false;
    const std::string& next = words[i + 1].lower;
    return next.size() >= 3 &&
           std::all_of(next.begin(), next.end(), [](char c) { return c == '\'' || (c >= 'a' && c <= 'z'); });
}

bool numbers_follow(WordSpan words) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const CommandWord& w = words[i];
        if (std::find(kSeparators.begin(), kSeparators.end(), w.lower) != kSeparators.end()) break;
        if (is_arrow(w.lower)) break;
        // "1, 2, 3, 10 - still stable?": a dash before a question ends the list.
        if (count > 0 && dash_before_question(words, i)) break;
        // A spoken sign before a number ("and minus five") is part of it.
        const bool sign =
            (w.lower == "minus" || w.lower == "negative") && i + 1 < words.size() && is_list_number(words[i + 1]);
        if (!sign && !is_list_number(w)) return false;
        count += sign ? 0 : 1;
    }
    return count > 0;
}

}  // namespace

std::string word_stem(std::string_view word) {
    const auto points = code_points(word);
    std::size_t first = 0;
    std::size_t last = points.size();
    while (first < last && !is_letter_or_digit(points[first])) ++first;
    while (last > first && !is_letter_or_digit(points[last - 1])) --last;
    std::string trimmed;
    for (std::size_t i = first; i < last; ++i) kz::append_utf8(trimmed, points[i]);
    std::string lower = kz::lower_text(trimmed);
    if (lower.size() > 3 && lower.back() == 's' && lower[lower.size() - 2] != 's') lower.pop_back();
    const auto chars = kz::utf8_characters(lower);
    if (chars.size() <= 6) return lower;
    std::string out;
    for (std::size_t i = 0; i < 6; ++i) out.append(chars[i]);
    return out;
}

bool any_word_matches(WordSpan words, std::string_view key) {
    const std::string stem = word_stem(key);
    return std::any_of(words.begin(), words.end(), [&](const CommandWord& w) { return word_stem(w.lower) == stem; });
}

bool is_plain_number(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty() || text.back() == '.') return false;
    if (!(is_ascii_digit(text.front()) || text.front() == '.')) return false;
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && is_ascii_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_ascii_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t start = i;
        while (i < text.size() && is_ascii_digit(text[i])) ++i;
        if (i == start) return false;
    }
    return i == text.size();
}

std::optional<std::size_t> find_phrase(WordSpan words, std::string_view phrase) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= phrase.size()) {
        const std::size_t end = std::min(phrase.find(' ', start), phrase.size());
        parts.push_back(phrase.substr(start, end - start));
        start = end + 1;
    }
    if (parts.size() > words.size()) return std::nullopt;
    for (std::size_t pos = 0; pos + parts.size() <= words.size(); ++pos) {
        bool all = true;
        for (std::size_t k = 0; k < parts.size() && all; ++k) all = words[pos + k].lower == parts[k];
        if (all) return pos;
    }
    return std::nullopt;
}

std::string joined_lower(WordSpan words) {
    std::string out;
    for (const CommandWord& w : words) {
        if (!out.empty()) out += ' ';
        out += w.lower;
    }
    return out;
}

namespace {

// The plain letter or digit a subscript character stands for ("ₙ" is n, "ᵢ"
// is i, "₂" is 2), or 0.
std::int32_t subscript_plain(std::int32_t c) {
    if (c >= 0x2080 && c <= 0x2089) return '0' + (c - 0x2080);
    static constexpr std::array<std::pair<std::int32_t, char>, 19> kLetters = {{{0x2090, 'a'},
                                                                                {0x2091, 'e'},
                                                                                {0x2092, 'o'},
                                                                                {0x2093, 'x'},
                                                                                {0x2095, 'h'},
                                                                                {0x2096, 'k'},
                                                                                {0x2097, 'l'},
                                                                                {0x2098, 'm'},
                                                                                {0x2099, 'n'},
                                                                                {0x209A, 'p'},
                                                                                {0x209B, 's'},
                                                                                {0x209C, 't'},
                                                                                {0x1D62, 'i'},
                                                                                {0x1D63, 'r'},
                                                                                {0x1D64, 'u'},
                                                                                {0x1D65, 'v'},
                                                                                {0x2C7C, 'j'},
                                                                                {0x2094, 'e'},
                                                                                {0x1D68, 'r'}}};
    for (const auto& [form, plain] : kLetters)
        if (c == form) return plain;
    return 0;
}

// The Greek letter a LaTeX command names ("\zeta" is ζ, "\omega" is ω,
// "\varphi" is φ), or 0.
std::int32_t latex_greek(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 36> kNames = {{
        {"alpha", 0x03B1},      {"beta", 0x03B2},  {"gamma", 0x03B3},  {"delta", 0x03B4}, {"epsilon", 0x03B5},
        {"varepsilon", 0x03B5}, {"zeta", 0x03B6},  {"eta", 0x03B7},    {"theta", 0x03B8}, {"vartheta", 0x03B8},
        {"iota", 0x03B9},       {"kappa", 0x03BA}, {"lambda", 0x03BB}, {"mu", 0x03BC},    {"nu", 0x03BD},
        {"xi", 0x03BE},         {"pi", 0x03C0},    {"rho", 0x03C1},    {"sigma", 0x03C3}, {"tau", 0x03C4},
        {"upsilon", 0x03C5},    {"phi", 0x03C6},   {"varphi", 0x03C6}, {"chi", 0x03C7},   {"psi", 0x03C8},
        {"omega", 0x03C9},      {"Gamma", 0x0393}, {"Delta", 0x0394},  {"Theta", 0x0398}, {"Lambda", 0x039B},
        {"Xi", 0x039E},         {"Pi", 0x03A0},    {"Sigma", 0x03A3},  {"Phi", 0x03A6},   {"Psi", 0x03A8},
        {"Omega", 0x03A9},
    }};
    for (const auto& [spelt, letter] : kNames)
        if (name == spelt) return letter;
    return 0;
}

bool is_ascii_letter(std::int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_double_quote(std::int32_t c) { return c == '"' || c == 0x201C || c == 0x201D; }

// The position of the quote that closes a name of one word opened at
// `open`, when "=" follows it; else 0.
std::size_t quoted_name_end(const std::vector<std::int32_t>& points, std::size_t open) {
    std::size_t close = open + 1;
    while (close < points.size() && !is_double_quote(points[close]) && !is_white_space(points[close])) ++close;
    if (close == open + 1 || close >= points.size() || !is_double_quote(points[close])) return 0;
    std::size_t next = close + 1;
    while (next < points.size() && is_white_space(points[next])) ++next;
    return next < points.size() && points[next] == '=' ? close : 0;
}

// Symbols as they come pasted from typeset text, made the plain characters
// typed for them: the minus sign and the other hyphens and dashes of a sign
// ("K = −3", "‐2") are "-"; subscripts are the letters or digits they
// hold ("ωₙ" is "ωn", "Kₚ" is "Kp"); LaTeX's Greek letters are the letters
// ("\tau" is τ), a braced subscript is bare ("\omega_{n}" is "ω_n") and the
// dollars around mathematics go ("$\zeta = 0.4$"), and so do the quotes
// around a name of one word before its "=" ("“ζ” = 0.4"). An en dash is a sign only
// when it stands against a number after no number ("set K to –3"); between
// numbers ("2–5") it stays the dash the marks make a blank.
std::vector<std::int32_t> pasted_symbols_plain(std::vector<std::int32_t> points) {
    const auto dollars = std::count(points.begin(), points.end(), '$');
    std::vector<std::int32_t> out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::int32_t c = points[i];
        const bool digit_next = i + 1 < points.size() && points[i + 1] >= '0' && points[i + 1] <= '9';
        if (c == 0x2212 || c == 0x2010 || c == 0x2011 || c == 0x2012 || c == 0xFE63 || c == 0xFF0D) {
            out.push_back('-');
        } else if (c == 0x2013 && digit_next) {
            auto before = out.rbegin();
            while (before != out.rend() && is_white_space(*before)) ++before;
            const bool after_number = before != out.rend() && ((*before >= '0' && *before <= '9') || *before == '.');
            out.push_back(after_number ? c : '-');
        } else if (const std::int32_t plain = subscript_plain(c)) {
            out.push_back(plain);
        } else if (is_double_quote(c) && quoted_name_end(points, i) != 0) {
            // "“ζ” = 0.4": quotes around a name before its "=" go.
            const std::size_t close = quoted_name_end(points, i);
            out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(i + 1),
                       points.begin() + static_cast<std::ptrdiff_t>(close));
            i = close;
        } else if (c == 0xFF1D) {
            out.push_back('=');
        } else if (c == '$' && dollars >= 2 && dollars % 2 == 0) {
            out.push_back(' ');
        } else if (c == '\\' && i + 1 < points.size() && is_ascii_letter(points[i + 1])) {
            std::size_t end = i + 1;
            std::string name;
            while (end < points.size() && is_ascii_letter(points[end])) name += static_cast<char>(points[end++]);
            const std::int32_t letter = latex_greek(name);
            if (letter == 0) {
                out.push_back(c);
                continue;
            }
            out.push_back(letter);
            i = end - 1;
        } else if (c == '_' && i + 1 < points.size() && points[i + 1] == '{') {
            // "_{max}": the braces of a subscript of letters and digits go.
            std::size_t close = i + 2;
            while (close < points.size() &&
                   (is_ascii_letter(points[close]) || (points[close] >= '0' && points[close] <= '9')))
                ++close;
            out.push_back(c);
            if (close < points.size() && points[close] == '}' && close > i + 2) {
                out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(i + 2),
                           points.begin() + static_cast<std::ptrdiff_t>(close));
                i = close;
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string space_marks(std::string_view trimmed) {
    const auto points = pasted_symbols_plain(code_points(trimmed));
    auto is_digit_at = [&](std::size_t i) { return i < points.size() && points[i] >= '0' && points[i] <= '9'; };
    std::string out;
    out.reserve(trimmed.size() + 16);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::int32_t c = points[i];
        switch (c) {
        case '!':
        case '"':
        case '(':
        case ')':
        case ';':
        case '?':
        case '=':
            out += ' ';
            out += static_cast<char>(c);
            out += ' ';
            break;
        case ',':
            // 1,000 is one thousand; 1,0000 and "a, b" are two clauses.
            if (i > 0 && is_digit_at(i - 1) && is_digit_at(i + 1) && is_digit_at(i + 2) && is_digit_at(i + 3) &&
                !is_digit_at(i + 4))
                break;
            out += " , ";
            break;
        case 0x2013:
        case 0x2014: out += ' '; break;
        case 0x2018:
        case 0x2019: out += '\''; break;
        case 0x201C:
        case 0x201D: out += '"'; break;
        case 0x00D7: out += " x "; break;
        default: kz::append_utf8(out, c);
        }
    }
    return out;
}

std::vector<CommandWord> command_words(std::string_view spaced) {
    // "set num to 4. compute. show the figures.": a full stop that ends a
    // word before a command's verb ends a sentence, which cuts as ";" does.
    // The stop of a short form ("fig. 1", "approx. 4") cuts nothing.
    static constexpr std::array<std::string_view, 9> kStoppedShortForms = {"fig.", "figs.", "no.",  "nr.", "approx.",
                                                                           "vs.",  "e.g.",  "i.e.", "eq."};
    static constexpr std::array<std::string_view, 24> kVerbs = {
        "set", "show",   "make",  "change", "open",    "compute",  "calculate", "solve",
        "run", "double", "halve", "raise",  "lower",   "increase", "reduce",    "put",
        "use", "switch", "plot",  "reset",  "display", "enlarge",  "then",      "now"};
    std::vector<CommandWord> out;
    std::vector<std::size_t> stops;
    const auto piece = [&](std::int32_t from, std::int32_t to) {
        const std::string_view text =
            spaced.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        split_piece(text, out);
        if (text.size() > 1 && text.back() == '.' && !is_one_of(kStoppedShortForms, kz::lower_text(text)))
            stops.push_back(out.size());
    };
    const auto* s = reinterpret_cast<const std::uint8_t*>(spaced.data());
    const auto n = static_cast<std::int32_t>(spaced.size());
    std::int32_t i = 0;
    std::int32_t piece_start = 0;
    while (i < n) {
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(s, i, n, c);
        if (c >= 0 && is_white_space(c)) {
            if (at > piece_start) piece(piece_start, at);
            piece_start = i;
        }
    }
    if (n > piece_start) piece(piece_start, n);
    for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop)
        if (*stop > 0 && *stop < out.size() && is_one_of(kVerbs, out[*stop].lower))
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(*stop), CommandWord{";", ";"});
    return out;
}

namespace {

// The verbs of commands a clause may begin with as a gerund ("would you mind
// stretching the sample time ...", "then showing me the figures").
constexpr std::array<std::string_view, 30> kGerundVerbs = {
    "set",    "show",  "make",   "change", "open",     "compute", "stretch", "shrink", "enlarge", "increase",
    "reduce", "raise", "lower",  "put",    "give",     "use",     "zoom",    "close",  "run",     "display",
    "double", "halve", "switch", "go",     "decrease", "tighten", "bring",   "plot",   "find",    "calculate"};

// A clause's first word as its verb: "stretching" is "stretch", "setting"
// "set", "making" "make"; other words stay.
void verb_from_gerund(Clause& clause) {
    if (clause.empty()) return;
    CommandWord& w = clause.front();
    if (w.lower.size() < 6 || !w.lower.ends_with("ing")) return;
    const std::string stem = w.lower.substr(0, w.lower.size() - 3);
    const std::string candidates[] = {stem, stem + "e", stem.substr(0, stem.size() - 1)};
    for (std::size_t k = 0; k < 3; ++k) {
        if (k == 2 && (stem.size() < 2 || stem[stem.size() - 1] != stem[stem.size() - 2])) break;
        if (std::find(kGerundVerbs.begin(), kGerundVerbs.end(), candidates[k]) == kGerundVerbs.end()) continue;
        w.lower = candidates[k];
        w.raw = candidates[k];
        return;
    }
}

}  // namespace

std::vector<Clause> split_clauses(WordSpan words, std::vector<bool>* after_and) {
    std::vector<Clause> clauses;
    std::vector<bool> joins;
    Clause current;
    bool and_only = false;  // the separators since the last clause are "and" alone
    bool separated = false;
    auto end_clause = [&] {
        if (!current.empty()) {
            clauses.push_back(std::move(current));
            joins.push_back(and_only);
            and_only = false;
            separated = false;
        }
        current.clear();
    };
    int depth = 0;
    // "K = 6, 5 -> closed-loop char poly?": the clause after an arrow asks for
    // what the values before it give.
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i].lower;
        if (is_arrow(w)) {
            end_clause();
            separated = true;
            asked.push_back(clauses.size());
            continue;
        }
        // A comma or semicolon inside brackets, braces or parentheses, or between numbers ("1, 3,
        // 2", "0 1; -2 -3"), belongs to a list and does not end the clause.
        // So does "and" between poles ("place the poles at -2 and -3", "at
        // -1 ± 2j and -3").
        const bool between_numbers =
            !current.empty() && is_list_number(current.back()) && numbers_follow(words.subspan(i + 1));
        const bool poles = std::any_of(current.begin(), current.end(),
                                       [](const CommandWord& cw) { return cw.lower.starts_with("pole"); });
        const bool after_pole = !current.empty() && (is_list_number(current.back()) || current.back().lower == "j") &&
                                numbers_follow(words.subspan(i + 1));
        // "one and a half seconds": "and" inside a number said in words.
        const bool inside_number = w == "and" && !current.empty() && number_word_value(current.back().lower) &&
                                   i + 2 < words.size() && words[i + 1].lower == "a" &&
                                   (words[i + 2].lower == "half" || words[i + 2].lower == "quarter");
        // "try Ku between 8 and 12": the "and" of a range joins its ends.
        bool range_end = false;
        if (w == "and" && current.size() >= 2 && parse_number_words(words, i + 1))
            for (std::size_t b = current.size() - 1; b-- > 0;)
                if (current[b].lower == "between") {
                    const auto low = parse_number_words(current, b + 1);
                    range_end = low && b + 1 + low->words == current.size();
                    break;
                }
        const bool list_mark = inside_number || range_end ||
                               ((w == "," || w == ";") && (depth > 0 || between_numbers)) ||
                               (w == "and" && poles && after_pole);
        // "Ki 6 - still stable?": a dash before a question ends the clause as
        // a comma does.
        const bool dash = depth == 0 && !current.empty() && dash_before_question(words, i);
        if (list_mark) {
            current.push_back(words[i]);
        } else if (dash) {
            end_clause();
            separated = true;
        } else if ((w == "after" && i + 1 < words.size() && words[i + 1].lower == "that") ||
                   (w == "followed" && i + 1 < words.size() && words[i + 1].lower == "by" && !current.empty())) {
            end_clause();
            separated = true;
            ++i;
        } else if (std::find(kSeparators.begin(), kSeparators.end(), w) != kSeparators.end()) {
            end_clause();
            and_only = w == "and" && !separated;
            separated = true;
        } else if (w != "?") {
            current.push_back(words[i]);
        }
        for (char c : words[i].raw)
            depth += c == '[' || c == '{' || c == '(' ? 1 : c == ']' || c == '}' || c == ')' ? -1 : 0;
        depth = std::max(depth, 0);
    }
    end_clause();
    std::vector<Clause> out;
    if (after_and) after_and->clear();
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        Clause cleaned = strip_politeness(std::move(clauses[i]));
        verb_from_gerund(cleaned);
        if (cleaned.empty()) continue;
        static constexpr std::array<std::string_view, 8> kAskingHeads = {"what",  "what's", "whats", "how",
                                                                         "which", "show",   "give",  "tell"};
        if (std::find(asked.begin(), asked.end(), i) != asked.end() &&
            std::find(kAskingHeads.begin(), kAskingHeads.end(), cleaned.front().lower) == kAskingHeads.end())
            cleaned.insert(cleaned.begin(), {CommandWord{"what", "what"}, CommandWord{"is", "is"}});
        if (after_and) after_and->push_back(!out.empty() && joins[i]);
        out.push_back(std::move(cleaned));
    }
    return out;
}

// ---- Slips of typing ---------------------------------------------------------------

namespace {

// Two letters swapped ("shwo", "opne", "ot"), one letter too many ("sett",
// "periode") or, in a long word, one letter missing ("compte"): the slips a
// reader is sure of, where the slip is no other word's form. A letter typed for another is no such slip: "sat",
// "that" and "form" are words of their own.
bool slip_of(std::string_view typed, std::string_view word) {
    const std::size_t n = typed.size(), m = word.size();
    if (n == m) {
        std::size_t first = 0;
        while (first < n && typed[first] == word[first]) ++first;
        return first + 1 < n && typed[first] == word[first + 1] && typed[first + 1] == word[first] &&
               typed.substr(first + 2) == word.substr(first + 2);
    }
    // The position of the one letter `longer` has beyond `shorter`, if that
    // is all that differs.
    const auto extra_at = [](std::string_view longer, std::string_view shorter) -> std::optional<std::size_t> {
        std::size_t k = 0;
        while (k < shorter.size() && longer[k] == shorter[k]) ++k;
        if (longer.substr(k + 1) != shorter.substr(k)) return std::nullopt;
        return k;
    };
    // An extra letter that doubles its neighbour ("sett", "shoow"), or one
    // inside a word of five letters or more ("perioed"), or a final "e"
    // there ("periode"); a final letter of another kind makes another word
    // ("tend", "sets"), and so does a first one ("know", "slower").
    if (n == m + 1) {
        const auto k = extra_at(typed, word);
        if (!k) return false;
        const bool doubled = (*k > 0 && typed[*k] == typed[*k - 1]) || (*k + 1 < n && typed[*k] == typed[*k + 1]);
        if (doubled && m >= 3) return true;
        return m >= 5 && *k > 0 && (*k + 1 < n || typed[*k] == 'e');
    }
    // A letter missing inside a word of six letters or more ("compte");
    // one missing at an end makes another word ("sample", "table").
    if (m == n + 1 && m >= 6) {
        const auto k = extra_at(word, typed);
        return k && *k > 0 && *k + 1 < m;
    }
    return false;
}

bool plain_letters(std::string_view w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::vector<CommandWord> with_slips_mended(std::vector<CommandWord> words, const ScreenView& view) {
    // The words commands are made of, and words a slip must never become
    // another word of ("no" is no "on", "times" no "time").
    static constexpr std::array<std::string_view, 140> kCommandWords = {
        "set",     "show",     "open",    "what",       "whats",   "compute", "calculate", "figure",   "figures",
        "plot",    "plots",    "close",   "reset",      "enlarge", "change",  "make",      "home",     "explanation",
        "inputs",  "input",    "next",    "previous",   "double",  "halve",   "increase",  "decrease", "reduce",
        "stable",  "the",      "to",      "and",        "then",    "page",    "tab",       "value",    "values",
        "default", "defaults", "restore", "times",      "bigger",  "smaller", "larger",    "higher",   "lower",
        "more",    "less",     "by",      "percent",    "of",      "in",      "at",        "for",      "with",
        "form",    "from",     "into",    "as",         "it",      "its",     "is",        "are",      "was",
        "be",      "this",     "that",    "these",      "those",   "me",      "my",        "please",   "can",
        "could",   "would",    "you",     "your",       "we",      "an",      "chart",     "graph",    "back",
        "go",      "up",       "down",    "first",      "second",  "third",   "last",      "one",      "two",
        "three",   "four",     "five",    "six",        "seven",   "eight",   "nine",      "ten",      "half",
        "quarter", "again",    "also",    "now",        "than",    "too",     "very",      "bit",      "little",
        "lot",     "new",      "old",     "everything", "all",     "none",    "yes",       "no",       "not",
        "on",      "off",      "answer",  "result",     "results", "how",     "much",      "long",     "where",
        "which",   "when",     "there",   "here",       "run",     "solve",   "put",       "use",      "switch",
        "display", "raise",    "give",    "tell",       "find"};
    std::vector<std::string> page;
    const auto add_words = [&](std::string_view text) {
        for (const CommandWord& w : command_words(text))
            if (w.lower.size() >= 4 && plain_letters(w.lower)) page.push_back(w.lower);
    };
    for (const ScreenInput& in : view.inputs) add_words(in.meaning);
    for (const ScreenValue& out : view.answer_values) add_words(out.meaning);
    add_words(view.capability_name);
    const auto known = [&](std::string_view w) {
        return is_one_of(kCommandWords, w) || std::find(page.begin(), page.end(), w) != page.end();
    };
    const auto symbol = [&](std::string_view w) {
        return std::any_of(view.inputs.begin(), view.inputs.end(),
                           [&](const ScreenInput& in) { return kz::lower_text(in.symbol) == w; }) ||
               std::any_of(view.answer_values.begin(), view.answer_values.end(),
                           [&](const ScreenValue& out) { return kz::lower_text(out.symbol) == w; });
    };
    for (CommandWord& w : words) {
        // A word typed with capitals inside is a name or a symbol ("Ku").
        if (w.raw != w.lower && w.raw.substr(1) != w.lower.substr(1)) continue;
        if (w.lower.size() < 2 || !plain_letters(w.lower) || known(w.lower) || symbol(w.lower)) continue;
        std::optional<std::string_view> only;
        bool several = false;
        const auto consider = [&](std::string_view candidate) {
            if (!slip_of(w.lower, candidate) || (candidate.size() == 2 && candidate != "to")) return;
            if (only && *only != candidate) several = true;
            only = candidate;
        };
        for (std::string_view c : kCommandWords) consider(c);
        for (const std::string& c : page) consider(c);
        if (!only || several) continue;
        w = CommandWord{std::string(*only), std::string(*only)};
    }
    return words;
}

}  // namespace kestro

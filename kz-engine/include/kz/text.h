// UTF-8 texts: encoding code points, counting and splitting characters,
// Unicode white space, lower case, the reading of float texts, of arithmetic
// written as one word and of numbers written in English words. The lowest
// layer of the engine: it knows no value, request or model, so the runtime
// and the capability engine can both build on it.
#pragma once

#include <unicode/utf8.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kz {

// Appends the UTF-8 bytes of code point c; a value that is no Unicode scalar
// value (negative, a surrogate, beyond U+10FFFF) is written as U+FFFD.
inline void append_utf8(std::string& out, std::int32_t c) {
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    std::uint8_t buf[U8_MAX_LENGTH];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// The number of characters of a UTF-8 text: the bytes that are not
// continuation bytes.
std::size_t char_count(std::string_view text);

// The characters (Unicode scalar values) of a valid UTF-8 text, in order.
std::vector<std::string_view> utf8_characters(std::string_view text);

// Removes Unicode White_Space characters from both ends of a UTF-8 text.
std::string_view trim_unicode_space(std::string_view text);

// The text with every occurrence of `from` (not empty), from the left and
// not overlapping, replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Whether the text is well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing above U+10FFFF.
bool well_formed_utf8(std::string_view text);

// The parts one after another with the separator between each two.
std::string join_text(const std::vector<std::string>& parts, std::string_view separator);

// The text with the formula markup of names and titles written as text: a
// superscript "^{..}" or "^x" in superscript characters when each of its
// characters has one ("e^{At}" gives "eᴬᵗ", "s^2" gives "s²"), else as
// "^(..)"; the braces of a subscript "_{..}" dropped ("x_{re}" gives "x_re").
std::string typeset_marks(std::string_view text);

// The text without any of its Unicode White_Space characters.
std::string remove_white_space(std::string_view text);

// Full Unicode lower case of a UTF-8 text in no particular language (so
// U+0130 becomes "i" and a combining dot); ill-formed bytes become U+FFFD.
std::string lower_text(std::string_view text);
// Full Unicode upper case of a UTF-8 text in no particular language (so "ß"
// becomes "SS"); ill-formed bytes become U+FFFD.
std::string upper_text(std::string_view text);

// ---- Edit distance ---------------------------------------------------------------

// The rows an edit distance walks over, kept by a caller that measures one
// word against many so that the walk allocates once.
struct EditRows {
    std::vector<std::size_t> before, prev, cur;
    // Character counts, all zero between two distances.
    std::array<int, 128> counts{};
};

// The edit distance of two words (characters added, dropped or changed, and
// with `swaps` two neighbours swapped as one edit: "tabel" is one from
// "table") when it is at most `limit`, else limit + 1. Only the band of
// cells within `limit` of the diagonal can stay within the limit, and a row
// whose cells all exceed it ends the walk. The words are bytes (ASCII words)
// or characters.
std::size_t bounded_edit_distance(std::string_view a, std::string_view b, std::size_t limit, bool swaps,
                                  EditRows& rows);
std::size_t bounded_edit_distance(std::u32string_view a, std::u32string_view b, std::size_t limit, bool swaps,
                                  EditRows& rows);

// Reads a float text: surrounding white space removed, an optional sign, then
// inf, infinity or nan in any letter case, or a decimal number of ASCII
// digits with an optional point and exponent, where an underscore may stand
// only between two digits. Anything else gives nothing.
std::optional<double> parse_float_text(std::string_view text);

// ---- Arithmetic written as one word -------------------------------------------

// The value of arithmetic written as one word: decimals and pi ("pi", "π")
// joined by "*", "/" and "^" ("1/10", "10^-2", "2*pi", "pi/4", "2π"),
// powers first, then products and quotients from the left; a number right
// before pi multiplies it. A sign may begin the word and a power. None for
// a word with another character, a quotient by zero, a value that is not
// finite, or a word with no operator and no pi (a plain number is read as
// it is). "pi" alone is the number pi.
std::optional<double> read_arithmetic_word(std::string_view text);

// ---- Numbers written in words -------------------------------------------------

// The value of a lower-case number word "zero" ... "ninety", or of a tens
// word, a hyphen and a ones word ("thirty-five").
std::optional<int> number_word_value(std::string_view lower);

// A number written in English words: its value and the words it takes.
struct NumberWords {
    double value = 0.0;
    std::size_t count = 0;
};

// The number written in the lower-case words from `pos`, or nothing: number
// words added up ("forty five"), with "hundred", "thousand" and "million"
// ("a hundred", "one hundred twenty"); a decimal part after "point" ("zero
// point six four", "point two five"); "half" and "quarter" ("one half",
// "half a", "a quarter", "one quarter", "three quarters", "one and a half",
// "two and a quarter"). A half or a quarter followed by "of" is a part of
// something else ("a quarter of that"), no number, except a quarter of
// one ("a quarter of a second", "three quarters of an hour"), which takes
// the words "of a" and leaves the unit after them. The word before `pos`
// counts for a lone "half" ("one" or "a" before it).
std::optional<NumberWords> read_number_words(std::span<const std::string_view> words, std::size_t pos);

}  // namespace kz

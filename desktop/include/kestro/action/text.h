// Text helpers shared by the readers of the action module: trimming and
// splitting at Unicode white space, ASCII lower case, and the number readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestro::action_text {

// Trimmed of Unicode white space at both ends.
std::string_view trim(std::string_view text);
// Trimmed of Unicode white space at the start only.
std::string_view trim_start(std::string_view text);
// A copy with the letters A to Z mapped to a to z and nothing else changed.
std::string ascii_lower(std::string_view text);
// Equal after mapping A to Z to a to z (same length in bytes).
bool ascii_equal(std::string_view a, std::string_view b);
// Byte offset and length of the first Unicode white space character, or
// nothing.
std::optional<std::pair<std::size_t, std::size_t>> first_space(std::string_view text);
// Byte offset and length of the last Unicode white space character, or
// nothing.
std::optional<std::pair<std::size_t, std::size_t>> last_space(std::string_view text);
// Whether the text holds a Unicode white space character.
bool has_space(std::string_view text);

// A 32-bit float in the decimal float syntax, the whole text: an optional
// sign (one "+" or one "-"), digits with an optional point and fraction, an
// optional exponent; "inf", "infinity" and "nan" read as well.
std::optional<float> read_float(std::string_view text);
// The same as a 64-bit float.
std::optional<double> read_double(std::string_view text);
// Decimal digits with an optional leading "+", fitting in 64 bits.
std::optional<std::uint64_t> read_whole(std::string_view text);

// The refusal of a recording's file name that names no file: empty, blank,
// or ending in a folder ("/", "out/", ".", ".."); nothing for a file name.
std::optional<std::string> record_file_refusal(std::string_view file);

}  // namespace kestro::action_text

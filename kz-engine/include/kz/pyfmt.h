// Format specifications: format(value, spec) in Python's format-spec
// mini-language for the numeric kinds, and the plain text of every value
// under the empty specification.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kz/py.h"

namespace kz {

// A parsed specification. Widths, padding and the fill count characters
// (Unicode scalar values); the texts are UTF-8.
struct FormatSpec {
    std::string fill = " ";  // one character
    char align = 0;          // 0 for none, or one of < = > ^
    char sign = '-';         // one of - + space
    bool alternate = false;  // '#'
    bool zero = false;       // '0' before the width
    std::uint64_t width = 0;
    char grouping = 0;  // 0, ',' or '_'
    std::optional<std::uint64_t> precision;
    std::string type;  // zero or one character
};

// The widest width a specification may give.
inline constexpr std::uint64_t kMaxFormatWidth = 1048576;
// The largest precision written in positional or exponent form, and with
// significant digits; larger ones are refused as "precision too big".
inline constexpr std::uint64_t kMaxFixedPrecision = 65535;
inline constexpr std::uint64_t kMaxDigitsPrecision = 65536;

// format(value, spec): the text, or the error of the value's kind.
Result<std::string> format_value(const PyValue& v, std::string_view spec);

// The specification read left to right; nothing when it does not parse.
std::optional<FormatSpec> parse_format_spec(std::string_view spec);

// An integer under a specification: the text, a Value error, or nothing when
// the integer is to be formatted as a float instead.
Result<std::optional<std::string>> format_int(const BigInt& n, std::string_view spec);

// A float under a specification; a specification that does not parse is
// read leniently. Fails only for a precision beyond what the formatter
// writes (Value "precision too big").
Result<std::string> format_float(double x, std::string_view spec);

// A Fraction under a specification of the exact form ".{digits}f" (with an
// optional "+" after the point), rounded half to even; nothing for any other
// specification.
std::optional<std::string> format_fraction_fixed(const Rational& q, std::string_view spec);

// sign + prefix + digits padded to the format's width with its fill, by its
// alignment or else `default_align`.
std::string pad_number(const FormatSpec& spec, std::string_view sign, std::string_view prefix, std::string_view digits,
                       char default_align);

// The separator inserted into the integer digits of a decimal text (after an
// optional leading "-") in groups of three from the right.
std::string group_digits(std::string_view text, char separator);

// x with exactly p digits after the point, correctly rounded from its exact
// binary value (ties to even), "-" for negatives and a negative zero, the
// integer digits grouped with `grouping` unless it is 0; "inf", "-inf" and
// "nan" for the special values. p must not exceed kMaxFixedPrecision.
std::string fixed_text(double x, std::uint64_t p, char grouping);

}  // namespace kz

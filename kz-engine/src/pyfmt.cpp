// format(value, spec) for the numeric kinds. Integers that a specification
// does not suit are formatted as floats, and floats read a specification
// that does not parse leniently, so a malformed specification never fails
// a number.
#include "kz/pyfmt.h"

#include "kz/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "kz/num.h"

namespace kz {

namespace {

// One character of a UTF-8 text: its code point and its bytes.
struct Char {
    char32_t code;
    // A view into the text that was split, which must outlive it; imaginary_spec also uses its
    // address to find a byte offset.
    std::string_view bytes;
};

// Judged by the lead byte alone, so the caller has to be at the start of a character.
std::size_t utf8_length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

std::vector<Char> split_chars(std::string_view s) {
    std::vector<Char> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // A sequence cut off at the end of the text is clipped, so the loop below does not read
        // past it.
        const std::size_t len = std::min(utf8_length(lead), s.size() - i);
        // The mask keeps the payload bits of the lead byte. For the bytes C3 A9 the length is 2,
        // the lead gives 3, and (3 << 6) | 0x29 is 0xE9.
        char32_t code = len == 1 ? lead : lead & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back({code, s.substr(i, len)});
        i += len;
    }
    return out;
}

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A run of decimal digits as an unsigned 64-bit number; nothing when it does
// not fit.
std::optional<std::uint64_t> read_u64(std::string_view digits) {
    std::uint64_t v = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // An empty run is an error to from_chars, and stopping early means that a non-digit was met;
    // both give nothing, as overflow does.
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
    return v;
}

// The digits with `sep` before every digit but the first at which the count
// of remaining digits is a multiple of `group`.
std::string insert_separators(std::string_view digits, char sep, std::size_t group) {
    std::string out;
    out.reserve(digits.size() + digits.size() / group);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For 1234567 in groups of 3, separators go in where 6 and 3 digits remain, giving
        // 1,234,567. The test on i avoids a leading separator.
        if (i > 0 && (digits.size() - i) % group == 0) out.push_back(sep);
        out.push_back(digits[i]);
    }
    return out;
}

ErrorKind precision_too_big() { return value_error("precision too big"); }

Result<std::string> digits_text(double x, std::optional<std::uint64_t> precision, std::uint64_t fallback, bool comma) {
    const std::uint64_t p = precision.value_or(fallback);
    // Tested before the cast to int below, which a large 64-bit precision would not survive.
    if (p > kMaxDigitsPrecision) return precision_too_big();
    std::string t = number_text(static_cast<int>(p), x);
    if (comma) t = group_digits(t, ',');
    return t;
}

// x in scientific notation with p digits after the point, correctly rounded.
std::string exponent_text(double x, std::uint64_t p) {
    if (!std::isfinite(x)) return number_text(6, x);
    // The 32 extra places cover the sign, the leading digit, the point and the exponent, so
    // to_chars does not run out of room and its error code needs no test.
    std::vector<char> buf(p + 32);
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::scientific, static_cast<int>(p));
    return std::string(buf.data(), r.ptr);
}

// The text of a float under one presentation type, before any padding.
Result<std::string> core_text(double x, bool plus, bool comma, std::optional<std::uint64_t> precision,
                              std::string_view type) {
    std::string t;
    // Zero stands for no grouping, which is how fixed_text reads it.
    const char sep = comma ? ',' : 0;
    if (type.empty()) {
        // Without a type the precision counts significant digits, 12 when none is given.
        KZ_TRY(t, digits_text(x, precision, 12, comma));
    } else if (char_count(type) > 1) {
        // Only the lenient reading gives a longer type.
        t = float_repr(x);
    } else if (type.size() > 1) {
        // One character beyond ASCII.
        KZ_TRY(t, digits_text(x, std::nullopt, 12, comma));
    } else {
        const char c = type[0];
        switch (c) {
        case 'g':
        case 'G': {
            KZ_TRY(t, digits_text(x, precision, 6, comma));
            break;
        }
        case 'f':
        case 'F':
        case '%': {
            const std::uint64_t p = precision.value_or(6);
            if (p > kMaxFixedPrecision) return precision_too_big();
            // The value is scaled before rounding, so the precision applies to the percentage:
            // 0.256 with precision 1 gives 25.6%.
            t = c == '%' ? fixed_text(100 * x, p, sep) + "%" : fixed_text(x, p, sep);
            break;
        }
        case 'e':
        case 'E': {
            const std::uint64_t p = precision.value_or(6);
            if (p > kMaxFixedPrecision) return precision_too_big();
            t = exponent_text(x, p);
            break;
        }
        default:
            if (is_ascii_letter(c)) {
                // Other letters fall back to the repr, ignoring precision and grouping.
                t = float_repr(x);
            } else {
                KZ_TRY(t, digits_text(x, std::nullopt, 12, comma));
            }
        }
    }
    // The plus is added last because group_digits sets aside a leading "-" but not a "+", which
    // would end its run of digits at once.
    if (plus && (t.empty() || t[0] != '-')) t.insert(t.begin(), '+');
    return t;
}

// A specification that does not parse, read as far as it makes sense: an
// optional "+", an optional ",", a precision and the type from the first
// letter or "%" on.
Result<std::string> lenient_text(double x, std::string_view s) {
    bool plus = false;
    bool comma = false;
    if (!s.empty() && s[0] == '+') {
        plus = true;
        s.remove_prefix(1);
    }
    if (!s.empty() && s[0] == ',') {
        comma = true;
        s.remove_prefix(1);
    }
    std::size_t split = 0;
    while (split < s.size() && !is_ascii_letter(s[split]) && s[split] != '%') ++split;
    std::string_view before = s.substr(0, split);
    std::string_view type = s.substr(split);
    std::optional<std::uint64_t> precision;
    // The precision counts only if the point comes first. In ".+2f" it is 2 and the type is "f";
    // in "8.3xy" the width in front hides it, and the two-letter type leads to the repr.
    if (!before.empty() && before[0] == '.') {
        std::string_view digits = before.substr(1);
        if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
        if (!digits.empty() && digits[0] != '+' && digits[0] != '-') precision = read_u64(digits);
    }
    return core_text(x, plus, comma, precision, type);
}

// A small integer under a specification, falling back to float formatting.
Result<std::string> format_small_int(std::int64_t i, std::string_view spec) {
    // An empty result means that the specification does not suit integers, as ".2f" for 3, which
    // then gives 3.00. An error, such as a character code out of range, is returned and not
    // retried as a float.
    KZ_TRY(auto text, format_int(BigInt(static_cast<long>(i)), spec));
    if (text) return std::move(*text);
    return format_float(static_cast<double>(i), spec);
}

Result<std::string> format_bigint(const BigInt& n, std::string_view spec) {
    // The plain forms skip the parser; both still go through bigint_to_text, whose error is passed
    // on.
    if (spec.empty() || spec == "d") return bigint_to_text(n);
    if (spec == "," || spec == ",d") {
        KZ_TRY(std::string t, bigint_to_text(n));
        return group_digits(t, ',');
    }
    KZ_TRY(auto text, format_int(n, spec));
    if (text) return std::move(*text);
    // The conversion to double can fail, and that error becomes the result.
    KZ_TRY(double x, value_to_float(PyValue::from_bigint(n)));
    return format_float(x, spec);
}

// The spec for the imaginary part: the sign option " " becomes "+", since an
// imaginary part shows "+" or "-" and never a blank.
std::string imaginary_spec(std::string_view spec) {
    const std::vector<Char> cs = split_chars(spec);
    auto is_align = [](char32_t c) { return c == '<' || c == '=' || c == '>' || c == '^'; };
    // Finds the place of the sign option by the same rule as parse_format_spec: after fill and
    // alignment, after an alignment alone, or at the start.
    const std::size_t at = cs.size() >= 2 && is_align(cs[1].code) ? 2 : !cs.empty() && is_align(cs[0].code) ? 1 : 0;
    std::string out(spec);
    // The character index is turned into a byte offset because the fill may take several bytes: in
    // "é> 5" the blank is character 2 but byte 3.
    if (at < cs.size() && cs[at].code == ' ') out[static_cast<std::size_t>(cs[at].bytes.data() - spec.data())] = '+';
    return out;
}

// Whether a padded number text carries its own sign: its first character
// after the fill is "+" or "-".
bool carries_sign(std::string_view text, std::string_view fill) {
    // An empty fill would match at every step and loop forever.
    if (!fill.empty())
        while (text.substr(0, fill.size()) == fill) text.remove_prefix(fill.size());
    return !text.empty() && (text[0] == '+' || text[0] == '-');
}

Result<std::string> format_complex(double re, double im, std::string_view spec) {
    // Each part gets the whole specification, width included. For 1+2j, ".1f" gives 1.0 and 2.0,
    // neither with a sign, so the result is 1.0+2.0j.
    KZ_TRY(std::string re_text, format_float(re, spec));
    KZ_TRY(std::string im_text, format_float(im, imaginary_spec(spec)));
    // The parts are padded separately; a "+" joins them unless the imaginary
    // text has its sign already (a "+" option, or a negative part), so that
    // the sign is written once.
    const std::optional<FormatSpec> parsed = parse_format_spec(spec);
    if (!carries_sign(im_text, parsed ? std::string_view(parsed->fill) : std::string_view())) re_text.push_back('+');
    return re_text + im_text + "j";
}

ErrorKind unsupported_spec(std::string_view spec) {
    return unsupported_error("format spec " + std::string(spec) + " for this value");
}

}  // namespace

// Reads the optional items once each in their fixed order, so an item out of place is left over
// and fails the length test at the end. Nothing is returned for a width above the limit, a point
// without digits, a precision beyond 64 bits or more than one character left as the type. Callers
// take that as a sign to try the lenient float reading, not as an error.
std::optional<FormatSpec> parse_format_spec(std::string_view spec) {
    const std::vector<Char> cs = split_chars(spec);
    const std::size_t n = cs.size();
    auto is_align = [](char32_t c) { return c == '<' || c == '=' || c == '>' || c == '^'; };
    FormatSpec out;
    std::size_t i = 0;
    // The second character is tried first so that an alignment character can itself be the fill:
    // "<>5" pads with "<" and aligns to the right.
    if (n >= 2 && is_align(cs[1].code)) {
        out.fill = std::string(cs[0].bytes);
        out.align = static_cast<char>(cs[1].code);
        i = 2;
    } else if (n >= 1 && is_align(cs[0].code)) {
        out.align = static_cast<char>(cs[0].code);
        i = 1;
    }
    auto at = [&](char32_t c) { return i < n && cs[i].code == c; };
    if (at('+') || at('-') || at(' ')) out.sign = static_cast<char>(cs[i++].code);
    // Accepted but not recorded, so it has no effect on the result.
    if (at('z')) ++i;
    if (at('#')) {
        out.alternate = true;
        ++i;
    }
    // A zero here is the flag and not part of the width: "08" sets the flag and then reads a width
    // of 8.
    if (at('0')) {
        out.zero = true;
        ++i;
    }
    std::uint64_t width = 0;
    while (i < n && is_digit(cs[i].code)) {
        width = width * 10 + (cs[i].code - '0');
        // Tested at each digit, so a long run of digits ends here instead of growing until it
        // wraps around.
        if (width > kMaxFormatWidth) return std::nullopt;
        ++i;
    }
    out.width = width;
    if (at(',') || at('_')) out.grouping = static_cast<char>(cs[i++].code);
    if (at('.')) {
        ++i;
        const std::size_t start = i;
        std::string digits;
        while (i < n && is_digit(cs[i].code)) digits.push_back(static_cast<char>(cs[i++].code));
        if (i == start) return std::nullopt;
        out.precision = read_u64(digits);
        if (!out.precision) return std::nullopt;
    }
    // The index i does not pass n, so the unsigned subtraction cannot wrap.
    if (n - i > 1) return std::nullopt;
    if (i < n) out.type = std::string(cs[i].bytes);
    // The zero flag is shorthand for filling with "0" after the sign: -42 under "06" gives -00042.
    // An explicit alignment takes precedence and keeps its own fill.
    if (out.zero && out.align == 0) {
        out.fill = "0";
        out.align = '=';
    }
    return out;
}

// Sign, prefix and digits come separately so that "=" can pad between them. Lengths are counted in
// characters and not bytes, which matters for a fill or a "c" character beyond ASCII.
std::string pad_number(const FormatSpec& spec, std::string_view sign, std::string_view prefix, std::string_view digits,
                       char default_align) {
    std::string out;
    const std::uint64_t n = char_count(sign) + char_count(prefix) + char_count(digits);
    // Text that is already wide enough is not cut, and returning here keeps the unsigned
    // subtraction below from wrapping.
    if (n >= spec.width) {
        out.append(sign).append(prefix).append(digits);
        return out;
    }
    const std::uint64_t pad = spec.width - n;
    const char align = spec.align ? spec.align : default_align;
    auto fill = [&](std::uint64_t k) {
        for (std::uint64_t j = 0; j < k; ++j) out += spec.fill;
    };
    switch (align) {
    case '<':
        out.append(sign).append(prefix).append(digits);
        fill(pad);
        break;
    case '=':
        // The prefix stays in front of the padding: 255 under "#06x" gives 0x00ff.
        out.append(sign).append(prefix);
        fill(pad);
        out.append(digits);
        break;
    case '^':
        // An odd remainder goes to the right: 42 under "*^5" has 3 places to fill and gives *42**.
        fill(pad / 2);
        out.append(sign).append(prefix).append(digits);
        fill(pad - pad / 2);
        break;
    default: fill(pad); out.append(sign).append(prefix).append(digits);
    }
    return out;
}

std::string group_digits(std::string_view text, char separator) {
    std::string out;
    if (!text.empty() && text[0] == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    std::size_t run = 0;
    while (run < text.size() && text[run] >= '0' && text[run] <= '9') ++run;
    // Just the leading run of digits is grouped, so a fraction, an exponent or a text such as inf
    // is left alone: -123456.789 becomes -123,456.789.
    out += insert_separators(text.substr(0, run), separator, 3);
    out.append(text.substr(run));
    return out;
}

std::string fixed_text(double x, std::uint64_t p, char grouping) {
    if (!std::isfinite(x)) return number_text(6, x);
    // The largest double has 309 digits before the point, so with the sign, the point and p
    // decimals the text fits.
    std::vector<char> buf(p + 340);
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, static_cast<int>(p));
    std::string t(buf.data(), r.ptr);
    if (grouping) t = group_digits(t, grouping);
    return t;
}

// Has three outcomes: a text, an error that ends the formatting, or an empty optional that tells
// the caller to format the number as a float instead.
Result<std::optional<std::string>> format_int(const BigInt& n, std::string_view spec) {
    using Text = std::optional<std::string>;
    const auto parsed = parse_format_spec(spec);
    if (!parsed) return Text();
    const FormatSpec& s = *parsed;
    int base = 0;
    if (s.type.empty() || s.type == "d" || s.type == "n")
        base = 10;
    else if (s.type == "b")
        base = 2;
    else if (s.type == "o")
        base = 8;
    else if (s.type == "x" || s.type == "X")
        base = 16;
    else if (s.type != "c")
        return Text();
    if (s.type == "c") {
        // Surrogates are refused along with numbers out of range because they have no UTF-8 form.
        // The test also ensures that the narrowing below loses nothing.
        if (n < 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return value_error("%c arg not in range(0x110000)");
        std::string ch;
        append_utf8(ch, static_cast<std::int32_t>(n.get_ui()));
        return Text(pad_number(s, "", "", ch, '<'));
    }
    // This comes after the type was accepted: ".2f" has already gone back to the caller for float
    // formatting, while ".2" and ".2d" fail here.
    if (s.precision) return value_error("Precision not allowed in integer format specifier");
    if (s.grouping == ',' && base != 10) return value_error("Cannot specify ',' with '" + s.type + "'.");
    // The sign is kept apart from the digits so that pad_number can put the fill or the prefix
    // between them.
    const BigInt magnitude = abs(n);
    std::string digits;
    if (base == 10) {
        KZ_TRY(digits, bigint_to_text(magnitude));
    } else {
        digits = magnitude.get_str(base);
        if (s.type == "X")
            for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Decimal digits are grouped by 3 and the other bases by 4: 1048575 under "_x" gives f_ffff.
    if (s.grouping) digits = insert_separators(digits, s.grouping, base == 10 ? 3 : 4);
    const char* sign = n < 0 ? "-" : s.sign == ' ' ? " " : s.sign == '+' ? "+" : "";
    std::string prefix;
    if (s.alternate && base != 10) prefix = base == 2 ? "0b" : base == 8 ? "0o" : s.type == "X" ? "0X" : "0x";
    return Text(pad_number(s, sign, prefix, digits, '>'));
}

Result<std::string> format_float(double x, std::string_view spec) {
    if (spec.empty()) return float_repr(x);
    const auto parsed = parse_format_spec(spec);
    if (!parsed) return lenient_text(x, spec);
    const FormatSpec& s = *parsed;
    // The plus is already handled in core_text; a blank sign is not, and is added below.
    KZ_TRY(std::string t, core_text(x, s.sign == '+', s.grouping == ',', s.precision, s.type));
    // With no width there is nothing to pad, but a blank sign still has to be written.
    if (s.width == 0 && s.align == 0 && s.sign != ' ') return t;
    std::string sign;
    std::string_view rest = t;
    // The sign is split off so that zeros can go after it: -3.5 under "08.2f" is first -3.50, then
    // -0003.50.
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        sign = t.substr(0, 1);
        rest.remove_prefix(1);
    } else if (s.sign == ' ') {
        sign = " ";
    }
    return pad_number(s, sign, "", rest, '>');
}

std::optional<std::string> format_fraction_fixed(const Rational& q, std::string_view spec) {
    // At least three characters guarantee that something stands between the point and the "f", so
    // digits[0] below exists.
    if (spec.size() < 3 || spec.front() != '.' || spec.back() != 'f') return std::nullopt;
    std::string_view digits = spec.substr(1, spec.size() - 2);
    if (digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty() || digits[0] == '+' || digits[0] == '-') return std::nullopt;
    const auto precision = read_u64(digits);
    // A precision beyond the positional range goes on to the float path,
    // which refuses it.
    if (!precision || *precision > kMaxFixedPrecision) return std::nullopt;
    const auto p = static_cast<unsigned long>(*precision);
    BigInt scaled;
    mpz_ui_pow_ui(scaled.get_mpz_t(), 10, p);
    scaled *= q.get_num();
    BigInt f;
    BigInt rem;
    // Scaling by 10^p first makes the quotient the digits wanted. Flooring keeps the remainder
    // from being negative, so one rounding test serves both signs.
    mpz_fdiv_qr(f.get_mpz_t(), rem.get_mpz_t(), scaled.get_mpz_t(), q.get_den_mpz_t());
    // rem / den is the fraction part d in [0, 1): compare 2 * rem with den.
    rem *= 2;
    const int c = cmp(rem, q.get_den());
    // Ties go to the even neighbour. With two places, 1/8 gives 12 with remainder 4 of 8, a tie
    // that stays at 0.12; -1/8 floors to -13, which is odd, and goes up to -0.12.
    if (c > 0 || (c == 0 && mpz_odd_p(f.get_mpz_t()))) f += 1;
    std::string text = BigInt(abs(f)).get_str();
    // Ensures one digit before the point: with p = 2, a scaled value of 5 becomes 005 and then
    // 0.05.
    if (text.size() <= p) text.insert(0, p + 1 - text.size(), '0');
    if (p > 0) text.insert(text.size() - p, 1, '.');
    // A negative fraction that rounds to zero keeps its sign: -1/1000 with two places is -0.00.
    if (f < 0 || (f == 0 && q < 0)) text.insert(text.begin(), '-');
    return text;
}

Result<std::string> format_value(const PyValue& v, std::string_view spec) {
    switch (v.kind()) {
    case Kind::Bool:
        if (spec.empty()) return std::string(v.as_bool() ? "True" : "False");
        // Under a specification a truth value is formatted as an integer, so True under "d" gives
        // 1.
        return format_small_int(v.small_int(), spec);
    case Kind::Int: return format_small_int(v.as_int(), spec);
    case Kind::BigInt: return format_bigint(v.bigint(), spec);
    case Kind::Float:
        if (spec.empty()) return float_repr(v.as_float());
        return format_float(v.as_float(), spec);
    case Kind::Complex:
        if (spec.empty()) return value_str(v);
        return format_complex(v.re(), v.im(), spec);
    case Kind::Fraction:
        if (spec.empty()) return value_str(v);
        // The exact path comes first, so a fraction under a plain fixed specification is rounded
        // from its true value; other specifications round it to a double beforehand.
        if (auto text = format_fraction_fixed(v.rational(), spec)) return std::move(*text);
        return format_float(fraction_to_float(v.rational()), spec);
    case Kind::Str:
        if (spec.empty()) return v.str();
        return unsupported_spec(spec);
    default:
        // The checked form is used so that a container nested too deeply gives an error and not a
        // text with markers.
        if (spec.empty()) return value_str_checked(v);
        return unsupported_spec(spec);
    }
}

}  // namespace kz

/*
 * Converts numbers to text and integer text back to numbers. Floats share one path: to_chars
 * writes the absolute value in scientific form, split_scientific cuts that into digits and an
 * exponent, and the calling function places sign, point and zeros. float_repr, number_text and
 * plain_decimal answer zero, infinities and NaN before that path, because the digit code expects a
 * finite, non-zero value.
 */
#include "kz/num.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace kz {

namespace {

// Digits d1..dk (d1 != 0) and decimal exponent e of |x| for a finite,
// non-zero x, from the scientific form written by to_chars.
struct Decimal {
    std::string digits;
    int exp10 = 0;
};

// Needs text with an 'e' in it: 1.25e-07 gives the digits 125 and the exponent -7, with the point
// understood after the first digit.
Decimal split_scientific(std::string_view sci) {
    Decimal d;
    std::size_t epos = sci.find('e');
    std::string_view mant = sci.substr(0, epos);
    for (char c : mant)
        if (c >= '0' && c <= '9') d.digits.push_back(c);
    std::string_view ex = sci.substr(epos + 1);
    int sign = 1;
    // from_chars does not accept a '+', so the sign is taken off here and applied at the end.
    if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) {
        sign = ex[0] == '-' ? -1 : 1;
        ex.remove_prefix(1);
    }
    int e = 0;
    std::from_chars(ex.data(), ex.data() + ex.size(), e);
    d.exp10 = sign * e;
    return d;
}

Decimal shortest_digits(double ax) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific);
    return split_scientific(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

Decimal rounded_digits(double ax, int p) {
    // Room for p digits plus the point and the exponent, so the conversion cannot run out of
    // space.
    std::vector<char> buf(static_cast<std::size_t>(p) + 32);
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), ax, std::chars_format::scientific, p - 1);
    return split_scientific(std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data())));
}

void append_exponent(std::string& out, int e) {
    out.push_back(e < 0 ? '-' : '+');
    int a = e < 0 ? -e : e;
    // The exponent has at least two digits: 5 is written +05 and 100 is written +100.
    if (a < 10) out.push_back('0');
    out += std::to_string(a);
}

void strip_trailing_zeros(std::string& s) {
    while (!s.empty() && s.back() == '0') s.pop_back();
}

}  // namespace

std::string float_repr(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    if (x == 0.0) return std::signbit(x) ? "-0.0" : "0.0";
    std::string out = std::signbit(x) ? "-" : "";
    Decimal d = shortest_digits(std::fabs(x));
    const int k = static_cast<int>(d.digits.size());
    const int e = d.exp10;
    // Exponents from -4 to 15 are written in positional form, the rest in scientific form: 1e15
    // gives 1000000000000000.0, but 1e16 gives 1e+16.
    if (e < -4 || e >= 16) {
        out.push_back(d.digits[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(d.digits, 1);
        }
        out.push_back('e');
        append_exponent(out, e);
    } else if (e < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out += d.digits;
    } else {
        // m digits stand before the point. 1234.5 has digits 12345 and m = 4, giving 1234.5; 1500
        // has digits 15 and m = 4, so two zeros and .0 are added.
        const int m = e + 1;
        if (k > m) {
            out.append(d.digits, 0, static_cast<std::size_t>(m));
            out.push_back('.');
            out.append(d.digits, static_cast<std::size_t>(m));
        } else {
            out += d.digits;
            out.append(static_cast<std::size_t>(m - k), '0');
            out += ".0";
        }
    }
    return out;
}

std::string number_text(int n, double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    std::string out = std::signbit(x) ? "-" : "";
    if (x == 0.0) return out + "0";
    const int p = n <= 0 ? 1 : n;
    // Rounding comes before the choice of layout because it can raise the exponent: 9.996 at three
    // digits becomes 1.00e+01, so e is 1 and the result is 10.
    Decimal d = rounded_digits(std::fabs(x), p);
    const int e = d.exp10;
    std::string rest = d.digits.substr(1);
    strip_trailing_zeros(rest);
    if (e < -4 || e >= p) {
        out.push_back(d.digits[0]);
        if (!rest.empty()) {
            out.push_back('.');
            out += rest;
        }
        out.push_back('e');
        append_exponent(out, e);
    } else if (e < 0) {
        std::string digits = d.digits;
        strip_trailing_zeros(digits);
        out += "0.";
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out += digits;
    } else {
        const std::size_t m = static_cast<std::size_t>(e + 1);
        // Here e < p, so m is at most p and both the append and the substr stay within the digits.
        out.append(d.digits, 0, m);
        std::string frac = d.digits.substr(m);
        strip_trailing_zeros(frac);
        if (!frac.empty()) {
            out.push_back('.');
            out += frac;
        }
    }
    return out;
}

Result<std::string> bigint_to_text(const mpz_class& v) {
    // 14284 bits hold at most 4300 digits; 14288 bits always need more.
    const std::size_t bits = mpz_sizeinbase(v.get_mpz_t(), 2);
    auto refuse = [] {
        return value_error(
            "Exceeds the limit (" + std::to_string(kIntMaxStrDigits) +
            " digits) for integer string conversion; use sys.set_int_max_str_digits() to increase the limit");
    };
    // The bit length is cheap to get, so a huge value is refused before the costly conversion.
    // Only the narrow band between the two bounds needs its digits counted, without the minus
    // sign.
    if (bits >= 14288) return refuse();
    std::string s = v.get_str(10);
    if (bits > 14284) {
        std::size_t digits = s.size() - (s[0] == '-' ? 1 : 0);
        if (digits > static_cast<std::size_t>(kIntMaxStrDigits)) return refuse();
    }
    return s;
}

std::string complex_part_text(double x) {
    std::string s = float_repr(x);
    // 2.0 becomes 2 and -0.0 becomes -0; texts such as 1e+16 or nan have no such ending and stay
    // as they are.
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

void shortest_decimal(double x, std::string& digits, int& exp10) {
    // The sign is dropped here, so the caller has to add it back, as plain_decimal does.
    Decimal d = shortest_digits(std::fabs(x));
    digits = std::move(d.digits);
    exp10 = d.exp10;
}

// Never uses an exponent for a finite value: 2.5e-7 has digits 25 and e = -7, so six zeros follow
// the point, giving 0.00000025. Whole numbers get no .0, and negative zero loses its sign.
std::string plain_decimal(double x) {
    if (!std::isfinite(x)) return float_repr(x);
    if (x == 0.0) return "0";
    std::string digits;
    int e = 0;
    shortest_decimal(x, digits, e);
    std::string out = x < 0 ? "-" : "";
    const int k = static_cast<int>(digits.size());
    if (e < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out += digits;
    } else if (k > e + 1) {
        out.append(digits, 0, static_cast<std::size_t>(e + 1));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(e + 1));
    } else {
        out += digits;
        out.append(static_cast<std::size_t>(e + 1 - k), '0');
    }
    return out;
}

std::optional<std::int64_t> parse_int_text(std::string_view s) {
    std::size_t start = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (start == s.size()) return std::nullopt;
    for (std::size_t i = start; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    // from_chars takes a '-' but not a '+'.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    std::int64_t v = 0;
    auto r = std::from_chars(first, s.data() + s.size(), v);
    // A value outside 64 bits gives nothing instead of being clamped, which lets callers fall back
    // to a float.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string int_to_text(std::int64_t i) {
    // The longest result, the lowest 64-bit value, takes 20 characters.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    return std::string(buf, r.ptr);
}

}  // namespace kz

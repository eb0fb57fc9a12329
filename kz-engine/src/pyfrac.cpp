// The Fraction constructor and the reading of fraction texts.
#include "kz/pyfrac.h"

#include "kz/text.h"

namespace kz {

namespace {

// The most a decimal text may shift its digits by a power of ten.
constexpr std::int64_t kMaxDecimalExponent = 100000;

// True for an empty view as well, so a caller that needs at least one digit has to test for
// emptiness itself.
bool is_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Reads ASCII digits (at least one) as an integer; empty means zero.
BigInt digits_value(std::string_view s) {
    if (s.empty()) return BigInt(0);
    return BigInt(std::string(s), 10);
}

// An optional sign and one or more digits that fit a signed 64-bit integer.
std::optional<std::int64_t> parse_exponent(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || !is_digits(s)) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : s) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Both steps are checked, since a long run of digits would otherwise wrap round to a
        // small, wrong exponent.
        if (__builtin_mul_overflow(magnitude, std::uint64_t{10}, &magnitude) ||
            __builtin_add_overflow(magnitude, digit, &magnitude))
            return std::nullopt;
    }
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        // The magnitude of INT64_MIN, 2^63, is one more than INT64_MAX. It is returned as the
        // constant because it cannot be held as a positive int64_t and then negated.
        if (magnitude > kMaxPositive + 1) return std::nullopt;
        return magnitude == kMaxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMaxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace

Result<Rational> parse_fraction(std::string_view text) {
    // Made before trimming, so that the message shows the text as it was given.
    const ErrorKind malformed = value_error("Invalid literal for Fraction: " + text_repr(text));
    std::string_view t = trim_unicode_space(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    Rational r;
    if (const auto slash = t.find('/'); slash != std::string_view::npos) {
        const std::string_view num = t.substr(0, slash);
        const std::string_view den = t.substr(slash + 1);
        // The leading sign is already gone, so a second one, as in "1/-2", or a space beside the
        // slash makes the text malformed.
        if (num.empty() || den.empty() || !is_digits(num) || !is_digits(den)) return malformed;
        const BigInt d = digits_value(den);
        if (d == 0) return zero_division_error();
        r = Rational(digits_value(num), d);
        // GMP arithmetic expects lowest terms: "-6/4" is built as 6/4, reduced here to 3/2 and
        // negated at the end.
        r.canonicalize();
    } else {
        std::string_view mantissa = t;
        std::int64_t exponent = 0;
        if (const auto e = t.find_first_of("eE"); e != std::string_view::npos) {
            mantissa = t.substr(0, e);
            const auto parsed = parse_exponent(t.substr(e + 1));
            if (!parsed) return malformed;
            exponent = *parsed;
        }
        std::string_view whole = mantissa;
        std::string_view fraction;
        const auto point = mantissa.find('.');
        if (point != std::string_view::npos) {
            whole = mantissa.substr(0, point);
            fraction = mantissa.substr(point + 1);
            // "1." and ".5" are both accepted; a lone "." has no digit on either side and is
            // rejected.
            if (whole.empty() && fraction.empty()) return malformed;
        } else if (whole.empty()) {
            return malformed;
        }
        if (!is_digits(whole) || !is_digits(fraction)) return malformed;
        std::int64_t shift = 0;
        // The value is all the digits read as one integer, times 10^shift. "1.25e1" has exponent 1
        // and two fraction digits, so shift is -1 and 125/10 reduces to 25/2. The limit also
        // bounds the size of the power built below.
        if (__builtin_sub_overflow(exponent, static_cast<std::int64_t>(fraction.size()), &shift) ||
            shift < -kMaxDecimalExponent || shift > kMaxDecimalExponent)
            return unsupported_error("a decimal exponent beyond 100000");
        const BigInt digits = digits_value(std::string(whole) + std::string(fraction));
        BigInt power;
        mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(shift < 0 ? -shift : shift));
        // With a shift of zero or more the result is a whole number over 1, which needs no
        // reduction.
        if (shift >= 0) {
            r = Rational(BigInt(digits * power));
        } else {
            r = Rational(digits, power);
            r.canonicalize();
        }
    }
    if (negative) r = -r;
    return r;
}

PyResult fraction_call(std::span<const PyValue> args) {
    if (args.empty()) return type_error("Fraction() missing an argument");
    if (args.size() == 2) {
        auto num = value_to_rational(args[0]);
        if (!num) return type_error("unsupported operand for Fraction");
        auto den = value_to_rational(args[1]);
        if (!den) return type_error("unsupported operand for Fraction");
        // GMP raises a fatal error on division by zero, so this test has to come before the
        // quotient.
        if (*den == 0) return zero_division_error();
        return PyValue::from_rational(Rational(*num / *den));
    }
    const PyValue& x = args[0];
    switch (x.kind()) {
    case Kind::Float: {
        KZ_TRY(Rational r, float_to_fraction(x.as_float()));
        return PyValue::from_rational(std::move(r));
    }
    case Kind::Str: {
        KZ_TRY(Rational r, parse_fraction(x.str()));
        return PyValue::from_rational(std::move(r));
    }
    case Kind::Bool:
    case Kind::Int:
    case Kind::BigInt:
    // The result is dereferenced without a check, which relies on value_to_rational giving a value
    // for each of these four kinds.
    case Kind::Fraction: return PyValue::from_rational(*value_to_rational(x));
    default: return type_error("argument should be a string or a Rational instance");
    }
}

}  // namespace kz

// Conversions between values and native numbers, item arrays, exact numbers
// and JSON.
#include <cmath>

#include "kz/json.h"
#include "kz/num.h"
#include "kz/py.h"
#include "kz/pympf.h"
#include "kz/pysym.h"
#include "kz/sym.h"
#include "kz/text.h"

namespace kz {

namespace {

// Turns values into doubles, 64-bit integers, rationals, item vectors and JSON, and doubles back
// into exact fractions. value_to_float is the hub for numbers: value_to_complex goes through it,
// and it hands BigInt and Fraction to fraction_to_float, which works on the exact quotient and
// rounds once. JSON output runs through the recursive json_at, and its two public wrappers differ
// in what happens to containers nested deeper than kMaxValueDepth.
std::size_t bit_length(const mpz_class& v) { return v == 0 ? 0 : mpz_sizeinbase(v.get_mpz_t(), 2); }

// The JSON number text of a finite float: shortest digits, positional for
// decimal exponents -5..15 (integral values get ".0"), else d.ddde[-]x.
std::string float_json_text(double x) {
    // Also true for -0.0, so the sign of a zero is dropped.
    if (x == 0.0) return "0.0";
    std::string digits;
    int e = 0;
    shortest_decimal(x, digits, e);
    // Outside this range the digits are assembled by hand: -2.5e20 has digits "25" and e = 20 and
    // becomes "-2.5e20", and a single digit gets no point, as in "1e16".
    if (e >= -5 && e <= 15) {
        std::string out = plain_decimal(x);
        // The ".0" keeps an integral float distinguishable from an integer in the JSON text: "5"
        // becomes "5.0".
        if (out.find('.') == std::string::npos) out += ".0";
        return out;
    }
    std::string out = x < 0 ? "-" : "";
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1);
    }
    out.push_back('e');
    out += std::to_string(e);
    return out;
}

// An infinity as the string "inf" or "-inf" (json::infinity), NaN as null.
json::Value float_json(double x) {
    // Must come before the isfinite test, which also catches infinities and would turn them into
    // null.
    if (std::isinf(x)) return json::infinity(x < 0);
    if (!std::isfinite(x)) return json::Value::null();
    return json::Value::number_unchecked(float_json_text(x));
}

// The characters of a text, one Str each.
std::vector<PyValue> text_chars(const std::string& s) {
    std::vector<PyValue> out;
    for (std::string_view c : utf8_characters(s)) out.push_back(new_str(c));
    return out;
}

}  // namespace

double fraction_to_float(const Rational& r) {
    const mpz_class& num = r.get_num();
    const mpz_class& den = r.get_den();
    // Zero has no leading bit, and the scaling below relies on one to give the quotient its fixed
    // width.
    if (num == 0) return 0.0;
    const bool negative = num < 0;
    mpz_class n = abs(num);
    const long bn = static_cast<long>(bit_length(n));
    const long bd = static_cast<long>(bit_length(den));
    // Scales so that the quotient gets 55 or 56 bits, at least two more than a double keeps. For
    // 1/3, bn = 1 and bd = 2 give s = 56, and 2^56 / 3 has 55 bits.
    const long s = 55 + bd - bn;
    mpz_class shifted_n = n;
    mpz_class shifted_d = den;
    if (s >= 0)
        mpz_mul_2exp(shifted_n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(s));
    else
        mpz_mul_2exp(shifted_d.get_mpz_t(), den.get_mpz_t(), static_cast<mp_bitcnt_t>(-s));
    mpz_class q, rem;
    // The remainder is kept because a nonzero one means the exact value lies slightly above q,
    // which can decide a tie.
    mpz_tdiv_qr(q.get_mpz_t(), rem.get_mpz_t(), shifted_n.get_mpz_t(), shifted_d.get_mpz_t());
    const long qbits = static_cast<long>(bit_length(q));
    // K is the binary exponent of the value's leading bit: for 1/3 it is 55 - 1 - 56 = -2, as 1/4
    // <= 1/3 < 1/2.
    const long K = qbits - 1 - s;
    double result;
    // Such a value is below 2^-1075, half the smallest subnormal double, so it rounds to zero.
    if (K <= -1076) {
        result = 0.0;
    } else {
        // Normal doubles keep 53 bits; subnormals lose one for each step down, so K = -1023 keeps
        // 52 and K = -1074 keeps 1. At K = -1075 nothing is kept, and rounding alone picks between
        // 0 and 2^-1074.
        const long keep = K > -1023 ? 53 : K + 1075;
        const long drop = qbits - keep;  // at least 2: q has 55 or 56 bits
        mpz_class kept;
        mpz_fdiv_q_2exp(kept.get_mpz_t(), q.get_mpz_t(), static_cast<mp_bitcnt_t>(drop));
        mpz_class low;
        mpz_fdiv_r_2exp(low.get_mpz_t(), q.get_mpz_t(), static_cast<mp_bitcnt_t>(drop));
        mpz_class half = mpz_class(1) << static_cast<mp_bitcnt_t>(drop - 1);
        const int c = cmp(low, half);
        // Dropped bits equal to exactly half are a true tie just when the division left no
        // remainder.
        const bool above = c > 0 || (c == 0 && rem != 0);
        const bool tie = c == 0 && rem == 0;
        // Rounds half to even. Rounding here, straight to the final width, avoids a second
        // rounding in ldexp for subnormals.
        if (above || (tie && mpz_odd_p(kept.get_mpz_t()))) kept += 1;
        // kept has at most 54 bits, so it converts exactly; ldexp scales
        // exactly or overflows to infinity.
        const double mant = mpz_get_d(kept.get_mpz_t());
        // The lowest kept bit is worth 2^(K - (keep - 1)), which is 2^-54 for 1/3.
        result = std::ldexp(mant, static_cast<int>(K - (keep - 1)));
    }
    return negative ? -result : result;
}

Result<double> value_to_float(const PyValue& v) {
    switch (v.kind()) {
    case Kind::Bool: return v.as_bool() ? 1.0 : 0.0;
    case Kind::Int: return static_cast<double>(v.as_int());
    case Kind::Float: return v.as_float();
    case Kind::BigInt: {
        // fraction_to_float signals a too large magnitude by an infinity, which becomes an error
        // for integers.
        double d = fraction_to_float(Rational(v.bigint()));
        if (std::isinf(d)) return overflow_error();
        return d;
    }
    case Kind::Fraction: return fraction_to_float(v.rational());
    case Kind::Expr: return expr_value_to_float(v);
    case Kind::Mpf: return mpf_value_to_float(v);
    default: return type_error("a number is required");
    }
}

std::optional<Complex> value_to_complex(const PyValue& v) {
    switch (v.kind()) {
    case Kind::Complex: return Complex{v.re(), v.im()};
    case Kind::Bool:
    case Kind::Int:
    case Kind::BigInt:
    case Kind::Float:
    case Kind::Fraction:
    case Kind::Mpf:
    case Kind::Expr: {
        auto f = value_to_float(v);
        // An integer too large for a double therefore gives nothing, just like a kind that is not
        // a number.
        if (!f.ok()) return std::nullopt;
        return Complex{f.value(), 0.0};
    }
    default: return std::nullopt;
    }
}

Result<std::int64_t> value_to_i64(const PyValue& v) {
    if (v.is_small_int()) return v.small_int();
    // A BigInt is an integer of the right type but too wide, so it gets its own error instead of
    // the type error.
    if (v.is(Kind::BigInt)) return unsupported_error("an integer beyond 64 bits");
    return type_error("an integer is required");
}

std::optional<Rational> value_to_rational(const PyValue& v) {
    switch (v.kind()) {
    case Kind::Bool:
    case Kind::Int: return Rational(mpz_class(static_cast<long>(v.small_int())));
    case Kind::BigInt: return Rational(v.bigint());
    case Kind::Fraction: return v.rational();
    // Float is not converted here; float_to_fraction does that.
    default: return std::nullopt;
    }
}

Result<Rational> float_to_fraction(double x) {
    if (std::isnan(x)) return value_error("cannot convert NaN to integer ratio");
    if (std::isinf(x)) return overflow_error();
    if (x == 0.0) return Rational(0);
    int e = 0;
    const double m = std::frexp(x, &e);  // x = m * 2^e, 0.5 <= |m| < 1
    // A double has at most 53 significant bits, so m * 2^53 is an integer and the cast loses
    // nothing.
    const auto mant = static_cast<long>(std::ldexp(m, 53));
    const int shift = e - 53;
    Rational r;
    if (shift >= 0) {
        r = Rational(mpz_class(mant) << static_cast<mp_bitcnt_t>(shift));
    } else {
        // For 0.75, m = 0.75 and e = 0, so the fraction starts as (0.75 * 2^53) / 2^53 and reduces
        // to 3/4. GMP arithmetic expects rationals in lowest terms, hence the canonicalize; the
        // integral branch has denominator 1 and needs none.
        r = Rational(mpz_class(mant), mpz_class(1) << static_cast<mp_bitcnt_t>(-shift));
        r.canonicalize();
    }
    return r;
}

std::optional<std::pair<std::int64_t, std::int64_t>> small_int_pair(const PyValue& a, const PyValue& b) {
    if (a.is_small_int() && b.is_small_int()) return std::make_pair(a.small_int(), b.small_int());
    return std::nullopt;
}

Result<std::vector<PyValue>> value_to_vec(const PyValue& v) {
    switch (v.kind()) {
    case Kind::Str: return text_chars(v.str());
    case Kind::List:
    case Kind::Tuple:
    // Returns a copy of the items, so callers can move from it or change the original while they
    // walk it.
    case Kind::Set: return v.items();
    case Kind::Dict: {
        // A dict is iterated by its keys, in the order of its pairs.
        std::vector<PyValue> keys;
        keys.reserve(v.pairs().size());
        for (const auto& pair : v.pairs()) keys.push_back(pair.first);
        return keys;
    }
    default: return type_error("object is not iterable");
    }
}

namespace {

// value_to_json at a depth of `depth` containers; deeper ones become null,
// or end the conversion with `too_deep` set when `checked`.
json::Value json_at(const PyValue& v, std::size_t depth, bool checked, bool& too_deep) {
    switch (v.kind()) {
    case Kind::None:
    case Kind::Function:
    case Kind::Pattern:
    case Kind::Match: return json::Value::null();
    case Kind::Bool: return json::Value::boolean(v.as_bool());
    case Kind::Int: return json::Value::integer(v.as_int());
    case Kind::BigInt: {
        auto t = bigint_to_text(v.bigint());
        // A failed conversion to text becomes null, even in a checked conversion.
        if (!t.ok()) return json::Value::null();
        return json::Value::number_unchecked(std::move(t).value());
    }
    case Kind::Float: return float_json(v.as_float());
    case Kind::Complex: {
        json::Value o = json::Value::object();
        o.set("re", float_json(v.re()));
        o.set("im", float_json(v.im()));
        return o;
    }
    // Exactness ends here: 1/3 is written as the nearest double.
    case Kind::Fraction: return float_json(fraction_to_float(v.rational()));
    case Kind::Mpf: return float_json(mpf_value_to_float(v));
    case Kind::Str: return json::Value::string(v.str());
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set: {
        // The outermost container has depth 0, so kMaxValueDepth nested levels are converted and
        // the next one is cut. Scalars are not tested, since they do not recurse.
        if (depth >= kMaxValueDepth) {
            too_deep = too_deep || checked;
            return json::Value::null();
        }
        std::vector<json::Value> items;
        items.reserve(v.items().size());
        for (const auto& e : v.items()) {
            items.push_back(json_at(e, depth + 1, checked, too_deep));
            // Once the flag is set, every enclosing loop stops too, and the partial result is
            // thrown away by value_to_json_checked.
            if (too_deep) break;
        }
        return json::Value::array(std::move(items));
    }
    case Kind::Dict: {
        if (depth >= kMaxValueDepth) {
            too_deep = too_deep || checked;
            return json::Value::null();
        }
        json::Value o = json::Value::object();
        for (const auto& [k, x] : v.pairs()) {
            // JSON object keys must be text, so a key of any kind goes through value_str.
            o.set(value_str(k), json_at(x, depth + 1, checked, too_deep));
            if (too_deep) break;
        }
        return o;
    }
    case Kind::Expr: return expr_value_to_json(v);
    case Kind::Poly: return json::Value::string(poly_value_text(v));
    }
    return json::Value::null();
}

}  // namespace

json::Value value_to_json(const PyValue& v) {
    bool too_deep = false;
    // With `checked` false the flag stays false, so it is not looked at.
    return json_at(v, 0, false, too_deep);
}

Result<json::Value> value_to_json_checked(const PyValue& v) {
    bool too_deep = false;
    json::Value out = json_at(v, 0, true, too_deep);
    // The flag must be read after json_at returns, as the value alone does not show that something
    // was cut.
    if (too_deep) return too_deep_error();
    return out;
}

}  // namespace kz

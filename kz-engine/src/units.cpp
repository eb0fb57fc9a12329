/*
 * Turns the text of a unit into exponents per base dimension, a scale factor and an offset, splits
 * given values into a number and a unit, and resolves quantity names to relation symbols. Unit
 * text is normalised to a small ASCII-like alphabet, trimmed and tokenized, then read by a
 * recursive descent parser whose methods share one token list and one forward-moving position.
 * Exponents are exact fractions, and their arithmetic is overflow-checked, so a result that does
 * not fit becomes a parse error instead of a wrong dimension. Splitting a given value leaves its
 * unit as text, and the name lookup does not use the unit parser.
 */
#include "kz/units.h"

#include "kz/num.h"
#include "kz/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>
#include <limits>

namespace kz {

namespace {

constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kI64MaxMag = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

std::uint64_t magnitude(std::int64_t x) {
    // Adding 1 before negating keeps the signed step in range for the minimum: -(-2^63 + 1) is
    // 2^63 - 1, and the final + 1 is done unsigned.
    return x < 0 ? static_cast<std::uint64_t>(-(x + 1)) + 1 : static_cast<std::uint64_t>(x);
}

std::uint64_t gcd_u64(std::uint64_t a, std::uint64_t b) {
    while (b != 0) {
        std::uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// n/d reduced, the sign on the numerator; nothing for d == 0 or when the
// reduced value does not fit (only -2^63 as a denominator or +2^63 as a
// numerator can fail).
std::optional<Exponent> make_exponent(std::int64_t n, std::int64_t d) {
    if (d == 0) return std::nullopt;
    // Zero has the single form 0/1 whatever the denominator was, so cancelled dimensions compare
    // equal to ones that were never there.
    if (n == 0) return Exponent{0, 1};
    std::uint64_t nm = magnitude(n);
    std::uint64_t dm = magnitude(d);
    std::uint64_t g = gcd_u64(nm, dm);
    nm /= g;
    dm /= g;
    // The sign is taken from the inputs, since the magnitudes have lost it. For 6/-4 the
    // magnitudes reduce by 2 to 3 and 2, exactly one input is negative, and the result is -3/2.
    bool negative = (n < 0) != (d < 0);
    if (dm > kI64MaxMag) return std::nullopt;
    if (nm > kI64MaxMag + (negative ? 1 : 0)) return std::nullopt;
    // 2^63 has no positive int64 form to negate, so that one magnitude is mapped straight to the
    // minimum.
    std::int64_t num =
        negative ? (nm == kI64MaxMag + 1 ? kI64Min : -static_cast<std::int64_t>(nm)) : static_cast<std::int64_t>(nm);
    return Exponent{num, static_cast<std::int64_t>(dm)};
}

// a + sign*c of two exponents as (a.num*c.den + sign*c.num*a.den)/(a.den*c.den),
// with every step checked.
std::optional<Exponent> exponent_sum(Exponent a, Exponent c, bool subtract) {
    std::int64_t x, y, den, num;
    if (__builtin_mul_overflow(a.num, c.den, &x)) return std::nullopt;
    if (__builtin_mul_overflow(c.num, a.den, &y)) return std::nullopt;
    // The products are checked before reduction, so very large operands can give nothing even if
    // the reduced sum would fit. For 1/2 - 1/3, x is 3, y is 2 and den is 6, which gives 1/6.
    if (__builtin_mul_overflow(a.den, c.den, &den)) return std::nullopt;
    bool overflow = subtract ? __builtin_sub_overflow(x, y, &num) : __builtin_add_overflow(x, y, &num);
    if (overflow) return std::nullopt;
    return make_exponent(num, den);
}

// ---- UTF-8 helpers ----

// Code points of a UTF-8 text; an ill-formed byte becomes a negative value,
// which no rule of the unit grammar accepts.
std::vector<UChar32> code_points(std::string_view s) {
    std::vector<UChar32> out;
    const auto n = static_cast<std::int32_t>(s.size());
    std::int32_t i = 0;
    while (i < n) {
        UChar32 c;
        // U8_NEXT moves i itself, past ill-formed bytes too, so the loop always makes progress.
        U8_NEXT(s.data(), i, n, c);
        out.push_back(c);
    }
    return out;
}

std::string to_utf8(const UChar32* first, const UChar32* last) {
    std::string out;
    for (const UChar32* p = first; p != last; ++p) append_utf8(out, *p);
    return out;
}

// The sign test keeps the negative markers for ill-formed bytes away from the ICU property lookup.
bool is_space(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }
bool is_ascii_digit(UChar32 c) { return c >= '0' && c <= '9'; }

// ---- unit tables ----

struct Atom {
    std::string_view word;
    std::array<std::int8_t, kDimCount> exps;  // M L T I Θ N J angle
    // Multiplies a value in this unit to give the SI base combination. The base of mass is the
    // kilogram, so "g" has 0.001 and "t" has 1000.
    double factor;
    // Whether one prefix may stand before the word. It is false for "kg", so "mkg" is unknown,
    // while "mg" works through "g".
    bool prefixable;
};

// Words are matched whole and are unique, so the order of the rows does not affect the result. A
// new word must consist of characters that is_word_char accepts, or it never arrives here as one
// token; "%" has its own case in the tokenizer.
constexpr Atom kAtoms[] = {
    {"%", {0, 0, 0, 0, 0, 0, 0, 0}, 0.01, false},
    {"A", {0, 0, 0, 1, 0, 0, 0, 0}, 1.0, true},
    {"C", {0, 0, 1, 1, 0, 0, 0, 0}, 1.0, true},
    {"F", {-1, -2, 4, 2, 0, 0, 0, 0}, 1.0, true},
    {"H", {1, 2, -2, -2, 0, 0, 0, 0}, 1.0, true},
    {"J", {1, 2, -2, 0, 0, 0, 0, 0}, 1.0, true},
    {"K", {0, 0, 0, 0, 1, 0, 0, 0}, 1.0, true},
    {"L", {0, 3, 0, 0, 0, 0, 0, 0}, 0.001, true},
    {"N", {1, 1, -2, 0, 0, 0, 0, 0}, 1.0, true},
    {"S", {-1, -2, 3, 2, 0, 0, 0, 0}, 1.0, true},
    {"T", {1, 0, -2, -1, 0, 0, 0, 0}, 1.0, true},
    {"V", {1, 2, -3, -1, 0, 0, 0, 0}, 1.0, true},
    {"W", {1, 2, -3, 0, 0, 0, 0, 0}, 1.0, true},
    {"g", {1, 0, 0, 0, 0, 0, 0, 0}, 0.001, true},
    {"h", {0, 0, 1, 0, 0, 0, 0, 0}, 3600.0, false},
    {"m", {0, 1, 0, 0, 0, 0, 0, 0}, 1.0, true},
    {"s", {0, 0, 1, 0, 0, 0, 0, 0}, 1.0, true},
    {"t", {1, 0, 0, 0, 0, 0, 0, 0}, 1000.0, false},
    {"VA", {1, 2, -3, 0, 0, 0, 0, 0}, 1.0, true},
    {"eV", {1, 2, -2, 0, 0, 0, 0, 0}, 1.602176634e-19, true},
    {"Pa", {1, -1, -2, 0, 0, 0, 0, 0}, 1.0, true},
    {"Wb", {1, 2, -2, -1, 0, 0, 0, 0}, 1.0, true},
    {"cd", {0, 0, 0, 0, 0, 0, 1, 0}, 1.0, false},
    {"yd", {0, 1, 0, 0, 0, 0, 0, 0}, 0.9144, false},
    {"kg", {1, 0, 0, 0, 0, 0, 0, 0}, 1.0, false},
    {"Wh", {1, 2, -2, 0, 0, 0, 0, 0}, 3600.0, true},
    {"mi", {0, 1, 0, 0, 0, 0, 0, 0}, 1609.344, false},
    {"Nm", {1, 2, -2, 0, 0, 0, 0, 0}, 1.0, false},
    {"hp", {1, 2, -3, 0, 0, 0, 0, 0}, 745.6998715822702, false},
    {"hr", {0, 0, 1, 0, 0, 0, 0, 0}, 3600.0, false},
    {"yr", {0, 0, 1, 0, 0, 0, 0, 0}, 31557600.0, false},
    {"ft", {0, 1, 0, 0, 0, 0, 0, 0}, 0.3048, false},
    {"Hz", {0, 0, -1, 0, 0, 0, 0, 0}, 1.0, true},
    {"\u03A9", {1, 2, -3, -2, 0, 0, 0, 0}, 1.0, true},
    {"mho", {-1, -2, 3, 2, 0, 0, 0, 0}, 1.0, false},
    {"VAr", {1, 2, -3, 0, 0, 0, 0, 0}, 1.0, true},
    {"var", {1, 2, -3, 0, 0, 0, 0, 0}, 1.0, true},
    {"rpm", {0, 0, -1, 0, 0, 0, 0, 1}, 0.10471975511965977, false},
    {"Cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4184.0, false},
    {"cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4.184, true},
    {"mph", {0, 1, -1, 0, 0, 0, 0, 0}, 0.44704, false},
    {"ohm", {1, 2, -3, -2, 0, 0, 0, 0}, 1.0, true},
    {"bar", {1, -1, -2, 0, 0, 0, 0, 0}, 100000.0, true},
    {"atm", {1, -1, -2, 0, 0, 0, 0, 0}, 101325.0, false},
    {"day", {0, 0, 1, 0, 0, 0, 0, 0}, 86400.0, false},
    {"min", {0, 0, 1, 0, 0, 0, 0, 0}, 60.0, false},
    {"rad", {0, 0, 0, 0, 0, 0, 0, 1}, 1.0, true},
    {"mol", {0, 0, 0, 0, 0, 1, 0, 0}, 1.0, true},
    {"mmHg", {1, -1, -2, 0, 0, 0, 0, 0}, 133.322387415, false},
};

struct SpecialWord {
    std::string_view word;
    std::array<std::int8_t, kDimCount> exps;
    double factor;
    // Shift of the zero point in base units: 20 degC is 20 * 1.0 + 273.15 = 293.15 K. A value
    // other than 0 also bars the unit from products and powers.
    double offset;
};

// Tried only when the whole word is no atom; they take no prefix.
constexpr SpecialWord kSpecialWords[] = {
    {"\u00B0", {0, 0, 0, 0, 0, 0, 0, 1}, 0.017453292519943295, 0.0},
    {"deg", {0, 0, 0, 0, 0, 0, 0, 1}, 0.017453292519943295, 0.0},
    {"rev", {0, 0, 0, 0, 0, 0, 0, 1}, 6.283185307179586, 0.0},
    {"degC", {0, 0, 0, 0, 1, 0, 0, 0}, 1.0, 273.15},
    {"\u00B0C", {0, 0, 0, 0, 1, 0, 0, 0}, 1.0, 273.15},
};

// Case matters: 'M' is 1e6 and 'm' is 0.001. Micro can be written as 'u', the micro sign or the
// Greek letter mu, which look alike but are different code points.
std::optional<double> prefix_factor(UChar32 c) {
    switch (c) {
    case 'G': return 1e9;
    case 'M': return 1e6;
    case 'k': return 1000.0;
    case 'c': return 0.01;
    case 'm': return 0.001;
    case 'u':
    case 0x00B5:
    case 0x03BC: return 1e-6;
    case 'n': return 1e-9;
    case 'p': return 1e-12;
    case 'f': return 1e-15;
    default: return std::nullopt;
    }
}

Dimension dimension_of(const std::array<std::int8_t, kDimCount>& exps) {
    Dimension d;
    for (std::size_t i = 0; i < kDimCount; ++i) d.exps[i] = Exponent{exps[i], 1};
    return d;
}

// The pointer refers to the static table and stays valid; null means the word is no atom.
const Atom* unit_atom(std::string_view word) {
    for (const Atom& a : kAtoms)
        if (a.word == word) return &a;
    return nullptr;
}

// ---- tokens ----

struct Token {
    enum Type { Open, Close, Star, Slash, One, Caret, Word } type;
    std::vector<UChar32> text;  // the characters of a word or of an exponent after '^'
};

bool is_word_char(UChar32 c) {
    // Digits are not word characters, so "m2" does not become one word: the tokenizer stops at the
    // 2 and refuses the text. A power needs '^', "**" or a superscript.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == 0x00B0 || c == 0x00B5 || c == 0x03A9 || c == 0x03BC;
}

// The end of an exponent that starts at `i` (just after '^'), or nothing.
std::optional<std::size_t> exponent_end(const std::vector<UChar32>& s, std::size_t i) {
    // Moves k past the digits and reports whether there was at least one.
    auto digits = [&](std::size_t& k) {
        std::size_t start = k;
        while (k < s.size() && is_ascii_digit(s[k])) ++k;
        return k > start;
    };
    auto blanks = [&](std::size_t& k) {
        while (k < s.size() && is_space(s[k])) ++k;
    };
    std::size_t k = i;
    // The bracketed form allows blanks and a fraction, as in "(-1 / 2)". A minus is accepted
    // before the numerator but not after the slash.
    if (k < s.size() && s[k] == '(') {
        ++k;
        blanks(k);
        if (k < s.size() && s[k] == '-') ++k;
        if (!digits(k)) return std::nullopt;
        blanks(k);
        if (k < s.size() && s[k] == '/') {
            ++k;
            blanks(k);
            if (!digits(k)) return std::nullopt;
            blanks(k);
        }
        if (k >= s.size() || s[k] != ')') return std::nullopt;
        return k + 1;
    }
    // The bare form takes no slash, so in "m^1/s" the exponent ends after the 1 and the slash is a
    // division. A blank right after '^' is refused as well.
    if (k < s.size() && s[k] == '-') ++k;
    if (!digits(k)) return std::nullopt;
    // The point belongs to the exponent only if a digit follows. In "m^2." the exponent ends at
    // the 2, and the tokenizer then rejects the point.
    if (k + 1 < s.size() && s[k] == '.' && is_ascii_digit(s[k + 1])) {
        ++k;
        digits(k);
    }
    return k;
}

std::optional<std::vector<Token>> tokenize(const std::vector<UChar32>& s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        UChar32 c = s[i];
        // Blanks separate tokens but do not multiply: "N m" gives two words with no operator
        // between them, which parse_unit rejects as leftover tokens.
        if (is_space(c)) {
            ++i;
            continue;
        }
        switch (c) {
        case '(':
            out.push_back({Token::Open, {}});
            ++i;
            continue;
        case ')':
            out.push_back({Token::Close, {}});
            ++i;
            continue;
        case '*':
            out.push_back({Token::Star, {}});
            ++i;
            continue;
        case '/':
            out.push_back({Token::Slash, {}});
            ++i;
            continue;
        case '%':
            out.push_back({Token::Word, {c}});
            ++i;
            continue;
        default: break;
        }
        if (c == '1') {
            if (i + 1 < s.size()) {
                UChar32 n = s[i + 1];
                // A 1 is accepted only as the bare unit one, as in "1/s". Texts such as "10",
                // "1.5" or "1m" are refused here rather than having their first digit read as a
                // unit.
                if (n == '.' || n == '_' || (n >= 0 && u_isalnum(n))) return std::nullopt;
            }
            out.push_back({Token::One, {}});
            ++i;
            continue;
        }
        if (c == '^') {
            auto end = exponent_end(s, i + 1);
            if (!end) return std::nullopt;
            out.push_back({Token::Caret, std::vector<UChar32>(s.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                                              s.begin() + static_cast<std::ptrdiff_t>(*end))});
            // The token holds what follows '^', brackets included, and scanning resumes at the
            // first character after the exponent.
            i = *end;
            continue;
        }
        if (is_word_char(c)) {
            std::size_t j = i;
            while (j < s.size() && is_word_char(s[j])) ++j;
            out.push_back({Token::Word, std::vector<UChar32>(s.begin() + static_cast<std::ptrdiff_t>(i),
                                                             s.begin() + static_cast<std::ptrdiff_t>(j))});
            i = j;
            continue;
        }
        // Anything else ends the parse, including signs outside an exponent and the negative
        // markers for ill-formed bytes.
        return std::nullopt;
    }
    return out;
}

// ---- the grammar ----

using UnitResult = Result<Unit, std::string>;

// Lives for one parse. The methods consume tokens by advancing pos and never step back, and the
// token list must stay unchanged meanwhile because terms hold references into it.
struct UnitParser {
    // A view of the caller's text, kept so that errors can quote it before normalisation; the text
    // must outlive the parser.
    std::string_view original;
    std::vector<Token> tokens;
    std::size_t pos = 0;

    std::string not_a_unit() const { return "not a unit: " + std::string(original); }

    UnitResult parse_unit_product() {
        KZ_TRY(Unit acc, parse_unit_term());
        // Operators have equal rank and group from the left, so "m/s*kg" is (m/s)*kg and "m/s/s"
        // has time exponent -2.
        while (pos < tokens.size() && (tokens[pos].type == Token::Star || tokens[pos].type == Token::Slash)) {
            bool divide = tokens[pos].type == Token::Slash;
            ++pos;
            KZ_TRY(Unit term, parse_unit_term());
            // A scaled and shifted unit has no single factor to multiply by, so "degC/s" is
            // refused, and so is "1*degC".
            if (acc.offset != 0.0 || term.offset != 0.0)
                return std::string("an offset unit cannot be combined with another unit");
            for (std::size_t i = 0; i < kDimCount; ++i) {
                auto e = exponent_sum(acc.dim.exps[i], term.dim.exps[i], divide);
                if (!e) return not_a_unit();
                acc.dim.exps[i] = *e;
            }
            // For "km/h" the factor is 1000 / 3600, about 0.2778, with length exponent 1 and time
            // exponent -1.
            acc.factor = divide ? acc.factor / term.factor : acc.factor * term.factor;
            acc.offset = 0.0;
        }
        return acc;
    }

    UnitResult word_unit(const std::vector<UChar32>& word) const {
        std::string text = to_utf8(word.data(), word.data() + word.size());
        // Whole words win over a prefix reading, so "min" is the minute and is never split at its
        // 'm'. "kWh" is in neither table and falls through to the prefix: 1000 * 3600 = 3.6e6.
        if (const Atom* a = unit_atom(text)) return Unit{dimension_of(a->exps), a->factor, 0.0};
        for (const SpecialWord& w : kSpecialWords)
            if (w.word == text) return Unit{dimension_of(w.exps), w.factor, w.offset};
        // The length counts code points, so a two-byte micro sign is still one prefix character.
        // One prefix is removed at most: "kkm" leaves "km", which is no atom.
        if (word.size() >= 2) {
            if (auto pf = prefix_factor(word[0])) {
                const Atom* a = unit_atom(to_utf8(word.data() + 1, word.data() + word.size()));
                if (a && a->prefixable) return Unit{dimension_of(a->exps), *pf * a->factor, 0.0};
            }
        }
        return "unknown unit: " + text;
    }

    UnitResult parse_unit_term() {
        if (pos >= tokens.size()) return not_a_unit();
        const Token& t = tokens[pos++];
        Unit u;
        switch (t.type) {
        // The token 1 leaves u as default-constructed, so the defaults of Unit have to describe
        // the dimensionless unit with factor 1.
        case Token::One: break;
        case Token::Open: {
            // The inner product stops at the first token that is no operator, which has to be the
            // matching bracket.
            KZ_TRY(Unit inner, parse_unit_product());
            if (pos >= tokens.size() || tokens[pos].type != Token::Close) return std::string("unbalanced parenthesis");
            ++pos;
            u = inner;
            break;
        }
        case Token::Word: {
            KZ_TRY(Unit w, word_unit(t.text));
            u = w;
            break;
        }
        default: return not_a_unit();
        }
        // The power applies to the term just read, which may be a bracketed group: "m/s^2" squares
        // only the second. One power is taken per term, so the second '^' of "m^2^3" is left over
        // and makes the parse fail.
        if (pos < tokens.size() && tokens[pos].type == Token::Caret) {
            const std::vector<UChar32>& e = tokens[pos].text;
            auto dropped = [](UChar32 c) { return c == ' ' || c == '(' || c == ')'; };
            std::size_t first = 0, last = e.size();
            while (first < last && dropped(e[first])) ++first;
            while (last > first && dropped(e[last - 1])) --last;
            std::string text;
            // Blanks inside the brackets go too, so "(1 / 2)" reaches parse_exponent as "1/2".
            for (std::size_t i = first; i < last; ++i)
                if (e[i] != ' ') append_utf8(text, e[i]);
            auto p = parse_exponent(text);
            // A well-formed exponent can still fail here, for example with denominator 0 or too
            // many digits.
            if (!p) return not_a_unit();
            ++pos;
            if (u.offset != 0.0) return std::string("an offset unit cannot be raised to a power");
            auto d = dim_pow(u.dim, p->num, p->den);
            if (!d) return not_a_unit();
            // The factor is raised along with the dimension: "km^2" gives 1000^2 = 1e6. Only the
            // factor is rounded to floating point; the exponents stay exact fractions.
            u.factor = std::pow(u.factor, static_cast<double>(p->num) / static_cast<double>(p->den));
            u.dim = *d;
        }
        return u;
    }
};

// The normalised form of one character of a unit text.
void normalise_unit_text(UChar32 c, std::vector<UChar32>& out) {
    switch (c) {
    // One character becomes two, so a superscript goes through the same '^' path as typed text.
    case 0x00B2: out.insert(out.end(), {'^', '2'}); break;
    case 0x00B3: out.insert(out.end(), {'^', '3'}); break;
    case 0x00B7:
    case 0x22C5: out.push_back('*'); break;
    case 0x2212: out.push_back('-'); break;
    default: out.push_back(c); break;
    }
}

// ---- given values ----

// The length of the number at the start of `s` (sign, digits with an
// optional point, optional exponent), or 0 when none starts there.
std::size_t number_prefix(std::string_view s) {
    // The bounds test is part of the check, so callers may probe one position past the end.
    auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digit(i)) {
        while (digit(i)) ++i;
        if (i < s.size() && s[i] == '.') {
            ++i;
            while (digit(i)) ++i;
        }
    } else if (i < s.size() && s[i] == '.' && digit(i + 1)) {
        ++i;
        while (digit(i)) ++i;
    } else {
        return 0;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is scanned with a separate index and kept only if a digit follows. In "5eV"
        // the 'e' is followed by 'V', so the number is "5" and "eV" remains as the unit; in
        // "2e-3m" the number is "2e-3".
        std::size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (digit(k)) {
            while (digit(k)) ++k;
            i = k;
        }
    }
    return i;
}

// Leading White_Space removed from a UTF-8 text.
std::string_view skip_leading_space(std::string_view s) {
    const auto n = static_cast<std::int32_t>(s.size());
    std::int32_t i = 0;
    while (i < n) {
        // Decoding advances a copy, so i still points at the first character that is not a space
        // when the loop stops.
        std::int32_t j = i;
        UChar32 c;
        U8_NEXT(s.data(), j, n, c);
        if (!is_space(c)) break;
        i = j;
    }
    return s.substr(static_cast<std::size_t>(i));
}

template <class Pred>
std::optional<std::string> only_one(const std::vector<RelationSymbol>& symbols, Pred pred, bool& found_several) {
    const RelationSymbol* hit = nullptr;
    // Separates the two empty results: true for several matches, false for none.
    found_several = false;
    for (const RelationSymbol& s : symbols) {
        if (!pred(s)) continue;
        if (hit) {
            found_several = true;
            return std::nullopt;
        }
        hit = &s;
    }
    if (!hit) return std::nullopt;
    return hit->name;
}

template <class Pred>
std::optional<std::string> only_one(const std::vector<RelationSymbol>& symbols, Pred pred) {
    bool several = false;
    return only_one(symbols, pred, several);
}

}  // namespace

std::optional<Exponent> parse_exponent(std::string_view text) {
    std::string_view s = trim_unicode_space(text);
    // Both sides must be integers, and make_exponent reduces them: "6/4" gives 3/2, and a zero
    // denominator gives nothing.
    if (auto slash = s.find('/'); slash != std::string_view::npos) {
        auto n = parse_int_text(trim_unicode_space(s.substr(0, slash)));
        auto d = parse_int_text(trim_unicode_space(s.substr(slash + 1)));
        if (!n || !d) return std::nullopt;
        return make_exponent(*n, *d);
    }
    if (auto dot = s.find('.'); dot != std::string_view::npos) {
        std::string_view int_part = s.substr(0, dot);
        std::string_view frac_part = s.substr(dot + 1);
        // The sign is read from the text because the integer part may be 0: "-0.5" joins to "05",
        // is read as 5, and becomes -5/10 = -1/2. Negating the parsed integer part alone would
        // lose the minus.
        bool negative = !s.empty() && s[0] == '-';
        while (!int_part.empty() && (int_part[0] == '+' || int_part[0] == '-')) int_part.remove_prefix(1);
        std::string joined = std::string(int_part) + std::string(frac_part);
        auto v = parse_int_text(joined);
        if (!v) return std::nullopt;
        // 10^18 is the largest power of ten within 64 bits.
        if (frac_part.size() > 18) return std::nullopt;
        std::int64_t den = 1;
        // One factor of ten per decimal place, so "1.25" becomes 125/100 and reduces to 5/4.
        for (std::size_t i = 0; i < frac_part.size(); ++i) den *= 10;
        std::int64_t num = *v;
        if (negative && __builtin_sub_overflow(std::int64_t{0}, num, &num)) return std::nullopt;
        return make_exponent(num, den);
    }
    auto n = parse_int_text(s);
    if (!n) return std::nullopt;
    return Exponent{*n, 1};
}

// Multiplies each exponent by p/q: a length exponent of 2 with 1/2 gives 2/2, reduced to 1. A zero
// q yields nothing, even for a dimensionless input, because make_exponent tests the denominator
// first.
std::optional<Dimension> dim_pow(const Dimension& d, std::int64_t p, std::int64_t q) {
    Dimension out;
    for (std::size_t i = 0; i < kDimCount; ++i) {
        std::int64_t num, den;
        if (__builtin_mul_overflow(d.exps[i].num, p, &num)) return std::nullopt;
        if (__builtin_mul_overflow(d.exps[i].den, q, &den)) return std::nullopt;
        auto e = make_exponent(num, den);
        if (!e) return std::nullopt;
        out.exps[i] = *e;
    }
    return out;
}

Result<Unit, std::string> parse_unit(std::string_view text) {
    std::vector<UChar32> norm;
    for (UChar32 c : code_points(text)) normalise_unit_text(c, norm);
    // "**" is the power operator too.
    std::vector<UChar32> s;
    for (std::size_t i = 0; i < norm.size(); ++i) {
        // Joining after normalisation means two middle dots also become '^', and the tokenizer
        // needs to know only one power sign.
        if (norm[i] == '*' && i + 1 < norm.size() && norm[i + 1] == '*') {
            s.push_back('^');
            ++i;
        } else {
            s.push_back(norm[i]);
        }
    }
    std::size_t first = 0, last = s.size();
    while (first < last && is_space(s[first])) ++first;
    while (last > first && is_space(s[last - 1])) --last;
    // The limit counts code points after rewriting, so a superscript two counts as two and "**" as
    // one. It also bounds how deeply brackets can recurse in the parser.
    if (first == last || last - first > 60) return std::string("empty or oversized unit");
    std::vector<UChar32> trimmed(s.begin() + static_cast<std::ptrdiff_t>(first),
                                 s.begin() + static_cast<std::ptrdiff_t>(last));

    UnitParser parser{text, {}, 0};
    auto tokens = tokenize(trimmed);
    if (!tokens) return parser.not_a_unit();
    parser.tokens = std::move(*tokens);
    KZ_TRY(Unit u, parser.parse_unit_product());
    // A valid start is not enough: "m s" and "m)" parse their first term and are refused for what
    // remains.
    if (parser.pos != parser.tokens.size()) return parser.not_a_unit();
    return u;
}

// Plain numbers take the default unit, and text such as "5 km" gives 5 and "km". The unit part is
// not validated here, so callers have to parse it; text without a leading number gives nothing.
std::optional<std::pair<double, std::string>> check_given_unit(const InputValue& value, std::string_view default_unit) {
    if (auto* i = std::get_if<InputValue::Int>(&value.value))
        return std::pair{static_cast<double>(i->v), std::string(default_unit)};
    if (auto* f = std::get_if<InputValue::Float>(&value.value)) return std::pair{f->v, std::string(default_unit)};
    auto* t = std::get_if<InputValue::Text>(&value.value);
    if (!t) return std::nullopt;
    std::string_view s = skip_leading_space(t->v);
    std::size_t n = number_prefix(s);
    if (n == 0) return std::nullopt;
    auto number = parse_float_text(s.substr(0, n));
    if (!number) return std::nullopt;
    std::string_view rest = trim_unicode_space(s.substr(n));
    return std::pair{*number, rest.empty() ? std::string(default_unit) : std::string(rest)};
}

std::optional<std::string> find_quantity(const std::vector<RelationSymbol>& symbols, const LabelMap& labels,
                                         std::string_view name) {
    // An exact name wins before any normalisation, and the first such symbol is returned without a
    // test for duplicates.
    for (const RelationSymbol& s : symbols)
        if (s.name == name) return s.name;

    std::string norm = lower_text(trim_unicode_space(name));
    for (char& c : norm)
        if (c == '_') c = ' ';

    // This form uses the name as given, so case and blanks count, and it ends the search whether
    // or not it matches. "x/" asks for kind "x" with role "plain".
    if (auto slash = name.find('/'); slash != std::string_view::npos) {
        std::string_view kind = name.substr(0, slash);
        std::string_view role = name.substr(slash + 1);
        if (role.empty()) role = "plain";
        return only_one(symbols, [&](const RelationSymbol& s) { return s.kind == kind && s.role == role; });
    }

    std::string kind_name = norm;
    for (char& c : kind_name)
        if (c == ' ') c = '_';
    // If several symbols share the kind, the search goes on, since a label may still name one role
    // among them.
    if (auto hit = only_one(symbols, [&](const RelationSymbol& s) { return s.kind == kind_name; })) return hit;

    // Labels are looked up by the trimmed, lower-case form with blanks for underscores, so their
    // keys have to be stored that way.
    if (auto label = labels.find(norm); label != labels.end()) {
        // Plain references, not structured bindings: clang 14 cannot capture those in a lambda.
        const std::string& kind = label->second.first;
        const std::string& role = label->second.second;
        bool several = false;
        auto hit = only_one(
            symbols, [&](const RelationSymbol& s) { return s.kind == kind && s.role == role; }, several);
        // Several matches for kind and role end the search with nothing. Matching by kind alone is
        // looser and is tried only if no symbol has the role.
        if (hit || several) return hit;
        return only_one(symbols, [&](const RelationSymbol& s) { return s.kind == kind; });
    }

    // Symbols without a description are skipped, as a blank name normalises to an empty string and
    // would match them.
    return only_one(symbols, [&](const RelationSymbol& s) { return !s.desc.empty() && lower_text(s.desc) == norm; });
}

}  // namespace kz

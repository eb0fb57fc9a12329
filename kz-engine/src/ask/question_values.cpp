// Values a question writes over several tokens, found once per question and
// shared by the readings of every capability: polynomials and transfer
// functions ("G(s) = (2s+5)/(s^2+3s+7)", "s^3 + 3s^2 + 5s + 2 = 0"),
// complex numbers ("s = -1 + 2j", "-2 ± 3j"), and the unit written after a
// number, spelled units and units of several words included ("30 degrees",
// "5 radians per second", "0.01 kg m^2").
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <optional>

#include "internal.h"
#include "kz/ask.h"
#include "kz/coerce.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

namespace {

bool symbol_is(const Token& t, std::string_view chars) {
    return t.kind == TokenKind::symbol && t.text.size() >= 1 && chars.find(t.text) != std::string_view::npos;
}

bool is_superscript(char32_t c) { return c == 0x00B2 || c == 0x00B3 || c == 0x00B9 || (c >= 0x2070 && c <= 0x2079); }

// A word that is a variable letter, alone or with a superscript power
// ("s", "z²").
bool variable_word(const Token& t, std::string_view variables, bool* powered = nullptr) {
    if (t.kind != TokenKind::word || t.text.empty()) return false;
    // The first character is ASCII exactly when its first byte is: any
    // other byte starts a longer character or reads as U+FFFD. Most words
    // fail here, undecoded.
    const unsigned char first = static_cast<unsigned char>(t.text[0]);
    if (first > 0x7F || variables.find(static_cast<char>(first)) == std::string_view::npos) return false;
    const std::u32string chars = decode_text(t.text);
    for (std::size_t k = 1; k < chars.size(); ++k)
        if (!is_superscript(chars[k])) return false;
    if (powered) *powered = chars.size() > 1;
    return true;
}

bool gain_word(const Token& t) { return t.kind == TokenKind::word && (t.text == "K" || t.text == "k"); }

bool assignment_follows(std::span<const Token> T, std::size_t k) {
    return k + 1 < T.size() && (T[k + 1].text == "=" || T[k + 1].text == ":");
}

// The text of tokens [a, b), blanks where the question has them.
std::string joined(std::span<const Token> T, std::size_t a, std::size_t b) {
    std::string out;
    for (std::size_t k = a; k < b; ++k) {
        if (k > a && T[k].space_before) out += ' ';
        out += T[k].text;
    }
    return out;
}

// "G(s) =", "Y(s)/U(s) =" or "K G(s) =" at position k: the position after
// its "=" and the name, or nothing.
std::optional<std::pair<std::size_t, std::string>> prefix_at(std::span<const Token> T, std::size_t k,
                                                             std::string_view variables) {
    auto call = [&](std::size_t at) {
        return at + 3 < T.size() && T[at].kind == TokenKind::word && !variable_word(T[at], variables) &&
               T[at + 1].text == "(" && variable_word(T[at + 2], variables) && T[at + 3].text == ")";
    };
    std::size_t at = k;
    if (gain_word(T[at]) && at + 1 < T.size() && call(at + 1)) ++at;
    if (!call(at)) return std::nullopt;
    const std::string name = T[at].text;
    std::size_t after = at + 4;
    if (after < T.size() && T[after].text == "/" && call(after + 1)) after += 5;
    if (after >= T.size() || T[after].text != "=") return std::nullopt;
    return std::pair{after + 1, name};
}

// A token an expression may hold.
bool expression_token(std::span<const Token> T, std::size_t k, std::string_view variables) {
    const Token& t = T[k];
    switch (t.kind) {
    case TokenKind::number: return true;
    case TokenKind::word:
        // "s" after an operator, or in a term after one ("+ 2s"), ends the
        // expression before a ":" ("(4s^2 + 8s + 2)/s: Ti", "10 + 5/s + 2s:
        // Ti"); a value is given to it only after "=".
        if (variable_word(t, variables) && k > 0 &&
            (symbol_is(T[k - 1], "+-*/^(") ||
             (T[k - 1].kind == TokenKind::number && k > 1 && symbol_is(T[k - 2], "+-"))) &&
            k + 1 < T.size() && T[k + 1].text == ":")
            return true;
        return (variable_word(t, variables) || gain_word(t)) && !assignment_follows(T, k);
    case TokenKind::symbol: return symbol_is(t, "+-*/^()");
    case TokenKind::list: return false;
    }
    return false;
}

// Whether the tokens [a, b) are an expression rather than a value with a
// unit ("2 s") or a lone letter: they hold a variable and an operator, a
// power written as a superscript, or a variable before "(".
bool looks_like_expression(std::span<const Token> T, std::size_t a, std::size_t b, std::string_view variables) {
    bool variable = false, shape = false;
    for (std::size_t k = a; k < b; ++k) {
        bool powered = false;
        if (variable_word(T[k], variables, &powered)) {
            variable = true;
            shape = shape || powered || (k + 1 < b && T[k + 1].text == "(");
        }
        if (symbol_is(T[k], "+-*/^") && !(k == a && T[k].text != "-")) shape = true;
    }
    return variable && shape;
}

// A term written in letters after the operator `op`: a single letter ("+
// a s", "+ K"), or a short word that is a gain letter before more letters
// ("Ks", "Kp", "Kd"). Words of a sentence ("- how", "- is", "- a quick
// check") are none.
bool letter_term(const Token& op, const Token& t) {
    if (t.kind != TokenKind::word) return false;
    const std::string_view w = t.text;
    if (w.size() == 1) return std::isalpha(static_cast<unsigned char>(w[0])) && !(op.text == "-" && t.lower == "a");
    return w.size() <= 3 && (w[0] == 'K' || w[0] == 'k') &&
           std::all_of(w.begin() + 1, w.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) &&
           !(t.lower == "key" || t.lower == "kit");
}

// "s^3 + 3s^2 + 2s + K", "s^3 + 2s^2 + Ks + 8", "s(s+1)(s+4) + K(s+2) = 0":
// a characteristic polynomial D(s) + K N(s) in which the loop gain K
// multiplies some terms once ("K", "2K", "Ks", "K s^2", "K(s+1)"), read as
// the loop's transfer function K N(s)/D(s) (as "1 + K N(s)/D(s) = 0" is).
// A gain inside parentheses, twice in a term, or over a division leaves it
// unread; so does a sum without a term free of K in the variable.
std::optional<WrittenExpression> gain_linear_polynomial(std::span<const Token> T, std::size_t start,
                                                        std::string_view variables, std::size_t* end_out) {
    const auto gain_token = [&](const Token& t) {
        if (t.kind != TokenKind::word || (t.text[0] != 'K' && t.text[0] != 'k')) return false;
        return t.text.size() == 1 || (t.text.size() == 2 && variables.find(t.text[1]) != std::string_view::npos);
    };
    struct Term {
        std::string text;
        bool gained = false;
    };
    std::vector<Term> terms(1);
    std::size_t end = start;
    int depth = 0;
    bool gain_seen = false;
    for (; end < T.size(); ++end) {
        const Token& t = T[end];
        // "... + K = 0": the gain before the equation's "= 0" is no value
        // given to K.
        const bool equation_end = end > start && end + 2 < T.size() && symbol_is(T[end - 1], "+-") &&
                                  T[end + 1].text == "=" && T[end + 2].kind == TokenKind::number &&
                                  T[end + 2].value == 0.0;
        const bool gain = gain_token(t) && (!assignment_follows(T, end) || equation_end);
        if (!gain && !expression_token(T, end, variables)) break;
        if (t.text == "(") ++depth;
        if (t.text == ")" && --depth < 0) break;
        const bool split =
            depth == 0 && (t.text == "+" || t.text == "-") && end > start && !symbol_is(T[end - 1], "^*/");
        if (split) terms.emplace_back();
        Term& term = terms.back();
        if (gain) {
            if (depth != 0 || term.gained || term.text.find('/') != std::string::npos) return std::nullopt;
            term.gained = gain_seen = true;
            // "Ks" is K times s; "K" alone is a factor of 1.
            term.text += t.space_before ? " " : "";
            term.text += t.text.size() == 2 ? std::string(1, t.text[1]) : std::string("1");
            continue;
        }
        if (term.gained && t.text == "/") return std::nullopt;
        if (t.space_before && !term.text.empty()) term.text += ' ';
        term.text += t.text;
    }
    if (!gain_seen || depth != 0) return std::nullopt;
    std::string d_text, n_text;
    for (const Term& term : terms) (term.gained ? n_text : d_text) += " " + term.text;
    auto d = read_polynomial_text(d_text, variables);
    auto n = read_polynomial_text(n_text, variables);
    if (!d.ok() || !n.ok() || d.value().quotient || n.value().quotient || d.value().variable.empty() ||
        !d.value().name.empty() || (!n.value().variable.empty() && n.value().variable != d.value().variable))
        return std::nullopt;
    if (end + 1 < T.size() && T[end].text == "=" && T[end + 1].kind == TokenKind::number && T[end + 1].value == 0.0)
        end += 2;
    WrittenExpression e;
    e.begin = start;
    e.end = end;
    e.value.gain = "K";
    e.value.variable = d.value().variable;
    e.value.numerator = n.value().numerator;
    e.value.denominator = d.value().numerator;
    e.value.quotient = true;
    e.loop = true;
    *end_out = end;
    return e;
}

std::optional<WrittenExpression> expression_at(std::span<const Token> T, std::size_t start, std::string name,
                                               bool prefixed, std::string_view variables, std::size_t* end_out) {
    std::size_t end = start;
    while (end < T.size() && expression_token(T, end, variables)) ++end;
    // "= 0" closes an equation.
    if (end + 1 < T.size() && T[end].text == "=" && T[end + 1].kind == TokenKind::number && T[end + 1].value == 0.0)
        end += 2;
    // An operator before a letter term the run does not take ("s^3 + 2s^2 +
    // Ks + 8", "s^2 + a s + 4") continues the expression in letters: no
    // shorter run of it is the written polynomial.
    if (end > start && end < T.size() && symbol_is(T[end - 1], "+-*/^") && letter_term(T[end - 1], T[end]))
        return gain_linear_polynomial(T, start, variables, end_out);
    // A loop gain at the run's top level reads the run as a characteristic
    // polynomial D(s) + K N(s).
    if (std::any_of(T.begin() + static_cast<std::ptrdiff_t>(start), T.begin() + static_cast<std::ptrdiff_t>(end),
                    [](const Token& t) { return gain_word(t); }))
        if (auto loop = gain_linear_polynomial(T, start, variables, end_out)) return loop;
    // Shorter runs are tried when the longest one does not read ("10/(s+1)
    // (unity feedback)" reads without its last "(").
    // The part dropped never holds a ")" of the run or a term after an
    // operator: "s + 4)" of "1/(s^2 + a s + 4)" and "s^3 + 3s" of "s^3 + 3s +
    // K" are pieces, not the expression.
    for (std::size_t b = end; b > start && end - b < 8; --b) {
        if (b < end &&
            (T[b].text == ")" || (symbol_is(T[b], "+-*/^") && b + 1 < end && !symbol_is(T[b + 1], "+-*/^("))))
            break;
        if (!prefixed && !looks_like_expression(T, start, b, variables)) continue;
        auto read = read_polynomial_text(joined(T, start, b), variables);
        if (!read.ok()) continue;
        if (read.value().variable.empty() && !prefixed) continue;
        WrittenExpression e;
        e.begin = start;
        e.end = b;
        e.value = std::move(read).value();
        e.name = e.value.name.empty() ? std::move(name) : e.value.name;
        *end_out = b;
        return e;
    }
    return std::nullopt;
}

// A rate written after a value given by name, as a time to the power -1
// ("Ki = 2.5 s^-1", "Ki = 1 1/s", "Ki = 0.5 /min"): the unit of that value,
// not a polynomial in s nor a second number. Only a unit that stands alone
// up to a blank or a mark that closes the value is one, so "K = 2 s^-1 + 3"
// and "K = 2 1/(s+1)" stay expressions.
std::optional<UnitAfter> rate_after_named_value(std::span<const Token> T, std::size_t index) {
    if (index < 2 || index + 1 >= T.size() || T[index].kind != TokenKind::number || T[index - 1].text != "=" ||
        T[index - 2].kind != TokenKind::word)
        return std::nullopt;
    std::string text;
    std::size_t k = index + 1;
    bool shaped = false;
    for (; k < T.size() && k <= index + 6; ++k) {
        const Token& t = T[k];
        if (k > index + 1 && t.space_before) break;
        if (t.kind == TokenKind::list) return std::nullopt;
        if (t.kind == TokenKind::symbol) {
            if (!symbol_is(t, "/^-")) break;
            shaped = true;
        }
        text += t.text;
    }
    if (!shaped || text.empty() || text.back() == '/' || text.back() == '^' || text.back() == '-') return std::nullopt;
    if (k < T.size()) {
        const Token& next = T[k];
        const bool closes = next.kind == TokenKind::symbol && symbol_is(next, ",;:.?!");
        if (!closes && (!next.space_before || symbol_is(next, "+-*/^("))) return std::nullopt;
    }
    const auto unit = parse_unit(text);
    if (!unit.ok() || unit.value().offset != 0.0) return std::nullopt;
    Dimension per_time;
    per_time.exps[kDimTime] = Exponent{-1, 1};
    if (unit.value().dim != per_time) return std::nullopt;
    return UnitAfter{text, unit.value(), k - index - 1};
}

// A unit with a power of a time in it written right after a number ("g =
// 9.8 m/s^2", "an acceleration of 3 ft/s²", "2 rad/s^2"): the "s^2" is the
// unit's, never a polynomial in s. The unit starts with a word that is no
// variable of the polynomials, divides by the time and ends at a blank or a
// mark that closes the value, so "5 m/s^2 + 2" is read as written.
std::optional<UnitAfter> timed_unit_after(std::span<const Token> T, std::size_t index, std::string_view variables) {
    if (index + 4 >= T.size() || T[index].kind != TokenKind::number || T[index + 1].kind != TokenKind::word ||
        T[index + 2].text != "/" || T[index + 2].space_before || variable_word(T[index + 1], variables))
        return std::nullopt;
    const std::optional<UnitAfter> unit = read_unit_after(T, index);
    if (!unit || unit->count < 3 || unit->text.find('/') == std::string::npos) return std::nullopt;
    const std::size_t after = index + unit->count + 1;
    if (after < T.size() && !T[after].space_before && symbol_is(T[after], "+-*/^(")) return std::nullopt;
    if (after < T.size() && T[after].space_before && symbol_is(T[after], "*/^")) return std::nullopt;
    bool powered = false;
    for (std::size_t k = index + 3; k <= index + unit->count; ++k)
        powered = powered || T[k].text == "^" ||
                  (T[k].kind == TokenKind::word && T[k].text.find("\u00b2") != std::string::npos);
    if (!powered || unit->unit.dim.exps[kDimTime].num >= 0) return std::nullopt;
    return unit;
}

// ---- Complex numbers ----

bool imaginary_unit(const Token& t) { return t.kind == TokenKind::word && (t.lower == "j" || t.lower == "i"); }

// What a lone "j" multiplies when a symbol follows it: "-sigma ± j wd",
// "σ ± jω_d", "j*w" write a pole by its symbols, with no number in it. A
// symbol is a Greek letter or its name, a word with "_", or a word of one
// or two characters that is no English word.
bool multiplies_j(const Token& t) {
    if (t.text == "*") return true;
    if (t.kind != TokenKind::word) return false;
    static constexpr std::array<std::string_view, 12> kGreek = {"alpha",  "beta", "gamma", "delta", "zeta",  "theta",
                                                                "lambda", "mu",   "sigma", "tau",   "omega", "phi"};
    for (std::string_view g : kGreek)
        if (t.lower.starts_with(g)) return true;
    if (t.lower.find('_') != std::string::npos || static_cast<unsigned char>(t.lower[0]) >= 0x80) return true;
    static constexpr std::array<std::string_view, 20> kShort = {"a",  "an", "as", "at", "be", "by", "do",
                                                                "go", "if", "in", "is", "it", "no", "of",
                                                                "on", "or", "so", "to", "up", "we"};
    return t.lower.size() <= 2 && !among(t.lower, kShort);
}

// "-1 + 2j", "-2 ± 3j", "2j", "-1 + j" from position k: the value, whether
// a "±" stood in it, and the position after it.
std::optional<WrittenComplex> complex_at(std::span<const Token> T, std::size_t k) {
    const std::size_t n = T.size();
    auto imaginary = [&](std::size_t at, double sign, double& im, std::size_t& after) {
        // "2j" written together, or "j" alone (1), or "j2".
        if (at < n && T[at].kind == TokenKind::number && at + 1 < n && imaginary_unit(T[at + 1]) &&
            !T[at + 1].space_before) {
            im = sign * T[at].value;
            after = at + 2;
            return true;
        }
        // "j3" and "j0.5" are one word and a fraction to the tokens.
        if (at < n && T[at].kind == TokenKind::word && T[at].lower.size() > 1 &&
            (T[at].lower[0] == 'j' || T[at].lower[0] == 'i') &&
            T[at].lower.find_first_not_of("0123456789", 1) == std::string::npos) {
            std::string digits = T[at].lower.substr(1);
            after = at + 1;
            if (after < n && T[after].kind == TokenKind::number && !T[after].space_before && T[after].text.size() > 1 &&
                T[after].text[0] == '.') {
                digits += T[after].text;
                ++after;
            } else if (after + 1 < n && T[after].text == "." && !T[after].space_before &&
                       T[after + 1].kind == TokenKind::number && !T[after + 1].space_before &&
                       T[after + 1].text.find_first_not_of("0123456789") == std::string::npos) {
                digits += "." + T[after + 1].text;
                after += 2;
            }
            im = sign * std::strtod(digits.c_str(), nullptr);
            return true;
        }
        // "j*3", "j·3" and "3*j", "3·j": the unit and the number multiplied.
        if (at + 2 < n && imaginary_unit(T[at]) && T[at + 1].text == "*" && T[at + 2].kind == TokenKind::number &&
            std::isfinite(T[at + 2].value) && T[at + 2].text[0] != '-' && T[at + 2].text[0] != '+') {
            im = sign * T[at + 2].value;
            after = at + 3;
            return true;
        }
        if (at + 2 < n && T[at].kind == TokenKind::number && T[at + 1].text == "*" && imaginary_unit(T[at + 2]) &&
            !(at + 3 < n && multiplies_j(T[at + 3]))) {
            im = sign * T[at].value;
            after = at + 3;
            return true;
        }
        if (at < n && imaginary_unit(T[at]) && !(at + 1 < n && multiplies_j(T[at + 1]))) {
            im = sign;
            after = at + 1;
            return true;
        }
        return false;
    };
    WrittenComplex c;
    c.begin = k;
    double im = 0.0;
    std::size_t after = 0;
    // "0.8∠30°", "2 ∠ -45 deg", "0.7∠-20°", "1∠0.5 rad": a modulus and its
    // angle. An angle without its unit is in degrees only where it cannot
    // be radians (beyond 2π); "0.5∠0.6" is not read. Each part is kept to
    // 15 digits, so that 0.8∠30° is 0.69282... + 0.4j.
    if (T[k].kind == TokenKind::number && std::isfinite(T[k].value) && T[k].value > 0 && k + 2 < n &&
        T[k + 1].text == "\u2220") {
        std::size_t at = k + 2;
        const bool minus = T[at].text == "-" && at + 1 < n && !T[at + 1].space_before;
        if (minus) ++at;
        if (T[at].kind != TokenKind::number || !std::isfinite(T[at].value)) return std::nullopt;
        double angle = minus ? -T[at].value : T[at].value;
        std::size_t end = at + 1;
        const std::string unit = end < n ? T[end].lower : "";
        if (unit == "\u00b0" || unit == "deg" || unit == "degree" || unit == "degrees") {
            angle *= std::numbers::pi / 180;
            ++end;
        } else if (unit == "rad" || unit == "radian" || unit == "radians") {
            ++end;
        } else if (std::fabs(angle) > 2 * std::numbers::pi) {
            angle *= std::numbers::pi / 180;
        } else {
            return std::nullopt;
        }
        const auto kept = [&](double x) {
            if (std::fabs(x) < 1e-14 * T[k].value) return 0.0;
            char text[32];
            std::snprintf(text, sizeof text, "%.15g", x);
            return std::strtod(text, nullptr);
        };
        c.re = kept(T[k].value * std::cos(angle));
        c.im = kept(T[k].value * std::sin(angle));
        c.end = end;
        return c;
    }
    if (T[k].kind == TokenKind::number && std::isfinite(T[k].value)) {
        // A real part, then "+", "-" or "±" and the imaginary part; or an
        // imaginary number alone.
        if (k + 1 < n && imaginary_unit(T[k + 1]) && !T[k + 1].space_before) {
            c.im = T[k].value;
            c.end = k + 2;
            return c;
        }
        if (k + 2 < n && (symbol_is(T[k + 1], "+-") || T[k + 1].text == "\u00b1")) {
            const double sign = T[k + 1].text == "-" ? -1.0 : 1.0;
            if (imaginary(k + 2, sign, im, after)) {
                c.re = T[k].value;
                c.im = T[k + 1].text == "\u00b1" ? std::fabs(im) : im;
                c.pair = T[k + 1].text == "\u00b1";
                c.end = after;
                return c;
            }
            // "-1 +2j": the sign went to the number.
        }
        if (k + 1 < n && T[k + 1].kind == TokenKind::number && T[k + 1].text.size() > 1 &&
            (T[k + 1].text[0] == '+' || T[k + 1].text[0] == '-') && k + 2 < n && imaginary_unit(T[k + 2]) &&
            !T[k + 2].space_before) {
            c.re = T[k].value;
            c.im = T[k + 1].value;
            c.end = k + 3;
            return c;
        }
        return std::nullopt;
    }
    if (symbol_is(T[k], "-") && k + 1 < n && imaginary(k + 1, -1.0, im, after)) {
        c.im = im;
        c.end = after;
        return c;
    }
    // "±2j", "± j3": a pair on the imaginary axis, when no real part stands
    // before the sign.
    if (T[k].text == "\u00b1" && (k == 0 || T[k - 1].kind != TokenKind::number) && k + 1 < n &&
        imaginary(k + 1, 1.0, im, after)) {
        c.im = std::fabs(im);
        c.pair = true;
        c.end = after;
        return c;
    }
    if (imaginary_unit(T[k]) && k > 0 && T[k - 1].text == "=") {
        c.im = 1.0;
        c.end = k + 1;
        return c;
    }
    return std::nullopt;
}

// A complex number and its conjugate written one after the other ("-1+j,
// -1-j", "-1+j and -1-j", "s = -2+3j, s = -2-3j") are one pair, as if
// written with "±": both parts of one point, not two points.
void join_conjugates(std::span<const Token> T, std::vector<WrittenComplex>& complexes) {
    for (std::size_t i = 0; i + 1 < complexes.size(); ++i) {
        WrittenComplex& a = complexes[i];
        const WrittenComplex& b = complexes[i + 1];
        if (a.pair || b.pair || a.im == 0.0 || b.re != a.re || b.im != -a.im) continue;
        std::size_t k = a.end;
        if (k < b.begin && T[k].text == ",") ++k;
        if (k < b.begin && (T[k].lower == "and" || T[k].text == "&")) ++k;
        if (k == a.end) continue;
        if (k + 2 == b.begin && T[k].lower == b.name && T[k + 1].text == "=") k += 2;
        if (k != b.begin) continue;
        a.im = std::fabs(a.im);
        a.pair = true;
        a.end = b.end;
        complexes.erase(complexes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
}

// "e^{-2s}", "e^(-0.5 s)", "e^-2s", "e^{-s}", "exp(-L s)", "exp(-Ls)" from
// position k.
std::optional<WrittenDelay> delay_at(std::span<const Token> T, std::size_t k) {
    const std::size_t n = T.size();
    std::size_t at = k;
    std::string close;
    if (T[at].kind == TokenKind::word && T[at].text == "e" && at + 1 < n && T[at + 1].text == "^") {
        at += 2;
        if (at < n && (T[at].text == "{" || T[at].text == "(")) {
            close = T[at].text == "{" ? "}" : ")";
            ++at;
        }
    } else if (T[at].kind == TokenKind::word && T[at].lower == "exp" && at + 1 < n && T[at + 1].text == "(") {
        at += 2;
        close = ")";
    } else {
        return std::nullopt;
    }
    WrittenDelay d;
    d.begin = k;
    auto s_word = [&](std::size_t i) { return i < n && T[i].kind == TokenKind::word && T[i].text == "s"; };
    if (at < n && T[at].kind == TokenKind::number && T[at].text[0] == '-' && std::isfinite(T[at].value)) {
        // "-2s", "-0.5 s", "-2*s"
        d.seconds = -T[at].value;
        ++at;
        if (at < n && T[at].text == "*") ++at;
        if (!s_word(at)) return std::nullopt;
        ++at;
    } else if (at + 1 < n && T[at].text == "-") {
        ++at;
        const std::u32string chars = T[at].kind == TokenKind::word ? decode_text(T[at].text) : std::u32string();
        if (chars.size() == 2 && chars[1] == U's') {
            d.letter = encode_text(chars.substr(0, 1));  // "-Ls"
            ++at;
        } else if (chars.size() == 1 && chars[0] == U's' && T[at].text == "s") {
            d.seconds = 1.0;  // "e^{-s}": a delay of one second
            ++at;
        } else if (chars.size() == 1 && chars[0] != U's') {
            d.letter = T[at].text;  // "-L s", "-L*s"
            ++at;
            if (at < n && T[at].text == "*") ++at;
            if (!s_word(at)) return std::nullopt;
            ++at;
        } else if (T[at].kind == TokenKind::number && std::isfinite(T[at].value) && T[at].value > 0) {
            d.seconds = T[at].value;  // "- 2s"
            ++at;
            if (at < n && T[at].text == "*") ++at;
            if (!s_word(at)) return std::nullopt;
            ++at;
        } else {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    if (!close.empty()) {
        if (at >= n || T[at].text != close) return std::nullopt;
        ++at;
    }
    if (d.seconds && !(*d.seconds >= 0.0)) return std::nullopt;
    d.end = at;
    d.text = joined(T, d.begin, d.end);
    // Beside a transfer function: a factor or quotient written next to it.
    const bool before = k > 0 && (T[k - 1].text == "*" || T[k - 1].text == ")" || T[k - 1].kind == TokenKind::number);
    const bool after =
        at < n && (T[at].text == "/" || T[at].text == "*" || T[at].text == "(" || T[at].kind == TokenKind::number);
    d.attached = before || after;
    return d;
}

// The end of "diag(2, 1)", "diag([2 1])" or "eye(3)" written from position
// k, or 0.
std::size_t matrix_call_end(std::span<const Token> T, std::size_t k) {
    const std::size_t n = T.size();
    if (T[k].kind != TokenKind::word || (T[k].lower != "diag" && T[k].lower != "eye") || k + 1 >= n) return 0;
    if (T[k + 1].kind == TokenKind::list && T[k + 1].text.starts_with("(")) return k + 2;  // a tuple token
    if (T[k + 1].text != "(") return 0;
    std::size_t at = k + 2;
    while (at < n && at < k + 6 && T[at].text != ")") ++at;
    return at < n && T[at].text == ")" ? at + 1 : 0;
}

// A value an operator can join to a matrix: a number, a list, a closing
// parenthesis, a word; with "+" or "-" only a word of one or two letters
// ("A - eye(2)"), for a dash between words joins no value ("the system - I
// mean the plant").
bool operand_token(const Token& t, bool sum) {
    if (t.kind == TokenKind::number || t.kind == TokenKind::list || t.text == ")") return true;
    return t.kind == TokenKind::word && (!sum || decode_text(t.text).size() <= 2);
}

// "diag(2, 1)", "diag([2 1])", "eye(3)" from position k, or "I" right
// after "="; any of them times a factor: a number before it, "*" between
// them or not, anywhere ("Q = 2*eye(2)", "R = 0.5 I", "weight 0.01 eye(2)",
// "2I"), a sign ("-eye(2)"), or "*" and a number after it ("eye(2)*5",
// "Q = I*3"). Whatever an operator joins to the matrix is part of its text
// ("x*eye(2)", "[1 0; 0 1] - eye(2)"): the matrix reader reads the factor
// or refuses the whole, so no matrix is read without what multiplies it.
std::optional<WrittenMatrix> written_matrix_at(std::span<const Token> T, std::size_t k) {
    const std::size_t n = T.size();
    WrittenMatrix m;
    m.begin = k;
    const auto sign = [&](std::size_t at) { return T[at].text == "-" || T[at].text == "+"; };
    // The matrix itself from position at: its end, or 0. "I" needs a
    // factor joined to it or "=" before the value, being a word otherwise.
    const auto matrix_end = [&](std::size_t at, bool joined_factor) -> std::size_t {
        if (at >= n) return 0;
        if (const std::size_t end = matrix_call_end(T, at)) return end;
        const bool after_equals = k >= 1 && T[k - 1].text == "=";
        if (T[at].kind == TokenKind::word && T[at].text == "I" && (joined_factor || after_equals)) return at + 1;
        return 0;
    };
    std::size_t end = 0;
    if (k + 2 < n && (T[k + 1].text == "*" || sign(k + 1)) && operand_token(T[k], sign(k + 1))) {
        // "2*eye(2)", "x*eye(2)", "[1 0; 0 1] - eye(2)"; "I" only joined
        // by "*" or with no blanks ("A-I").
        end = matrix_end(k + 2, T[k + 1].text == "*" || (!T[k + 1].space_before && !T[k + 2].space_before));
    }
    if (end == 0 && T[k].kind == TokenKind::number && k + 1 < n)
        end = matrix_end(k + 1, !T[k + 1].space_before);  // "0.01 eye(2)", "2I", "R = 0.5 I"
    // "-eye(2)", "Q = -I": a sign that starts a value, not the right side
    // of an equation written in symbols ("A'P + PA = -I"), which its own
    // reading reads.
    const bool equation_side = k >= 1 && T[k - 1].text == "=" &&
                               (k < 2 || T[k - 2].kind != TokenKind::word ||
                                (k >= 3 && (symbol_is(T[k - 3], "+-*/'") || T[k - 3].text == ")")));
    if (end == 0 && sign(k) && k + 1 < n && !T[k + 1].space_before && (k == 0 || !operand_token(T[k - 1], true)) &&
        !equation_side)
        end = matrix_end(k + 1, true);
    if (end == 0) end = matrix_end(k, false);
    if (end != 0) {
        // "eye(2)*5", "I*3", and whatever else an operator joins after it.
        if (end + 1 < n && (T[end].text == "*" || T[end].text == "/" || T[end].text == "^" || sign(end)) &&
            operand_token(T[end + 1], sign(end)))
            end += 2;
        m.end = end;
        m.text = joined(T, k, end);
    } else if (T[k].kind == TokenKind::number && k >= 2 && T[k - 1].text == "=" && T[k - 2].kind == TokenKind::word) {
        // "A = 0 1; -4 -5", the input field's own form: numbers and ";"
        // after a name and "=", one ";" between numbers at least. A ";"
        // that ends a clause ("var w = 0.2; z = x + v") separates no rows.
        std::size_t at = k, rows = 0;
        while (at < n && (T[at].kind == TokenKind::number || T[at].text == ";")) {
            rows += T[at].text == ";" && at + 1 < n && T[at + 1].kind == TokenKind::number;
            ++at;
        }
        if (rows == 0) return std::nullopt;
        while (at > k && T[at - 1].text == ";") --at;
        m.end = at;
        m.text = joined(T, k, at);
    } else {
        return std::nullopt;
    }
    if (k >= 2 && T[k - 1].text == "=" && T[k - 2].kind == TokenKind::word) m.name = T[k - 2].text;
    return m;
}

// ---- Matrices described in words ----

// The name of a matrix: one capital letter ("A", "C", "W").
bool matrix_name(const Token& t) {
    return t.kind == TokenKind::word && t.text.size() == 1 && t.text[0] >= 'A' && t.text[0] <= 'Z';
}

// Whether a description in words may start at k ("rows", "the column",
// "picks", "diagonal", "2x2 zero matrix"...): the words the matrix reader
// opens one with. "diag(" and "eye(" are the written calls.
constexpr std::array<std::string_view, 24> kOpening = {"rows",    "row",    "column",   "first",   "1st",   "identity",
                                                       "zero",    "zeros",  "diagonal", "diag",    "picks", "pick",
                                                       "selects", "select", "measures", "measure", "takes", "take",
                                                       "reads",   "read",   "extracts", "extract", "null",  "matrix"};

bool opens_description(std::span<const Token> T, std::size_t k) {
    if (k < T.size() && (T[k].lower == "the" || T[k].lower == "a" || T[k].lower == "an")) ++k;
    if (k >= T.size()) return false;
    // "the nxn identity", "the n by n zero matrix".
    if (T[k].lower == "nxn" ||
        (T[k].lower == "n" && k + 2 < T.size() &&
         (T[k + 1].lower == "x" || T[k + 1].lower == "by" || T[k + 1].text == "*") && T[k + 2].lower == "n"))
        return true;
    if (T[k].kind == TokenKind::number)
        return k + 1 < T.size() &&
               (T[k + 1].lower == "by" || (T[k + 1].lower.starts_with("x") && T[k + 1].lower.size() <= 3) ||
                T[k + 1].text == "*");
    if (T[k].kind != TokenKind::word || std::find(kOpening.begin(), kOpening.end(), T[k].lower) == kOpening.end())
        return false;
    // "diag(2, 1)" is a call the written matrices read.
    return !((T[k].lower == "diag") && k + 1 < T.size() && !T[k + 1].space_before &&
             (T[k + 1].text == "(" || T[k + 1].kind == TokenKind::list));
}

}  // namespace

bool matrix_description_word(std::string_view lower) {
    return std::find(kOpening.begin(), kOpening.end(), lower) != kOpening.end();
}

namespace {

// A matrix described in words from position k, read by the matrix reader:
// "A has rows (0 1), (-2 -3)", "B is the column (1, 0)", "C picks the first
// state", "W is diagonal with 0 and 4", "Q = the 2 by 2 identity", "first
// row of A is 0.5 0.2, second row 0 -0.4", "the rows of A are (..), (..)",
// "A's rows are (..), (..)", "with A having rows ...".
// The description runs as far as the reader reads it; the matrix's order
// is not known yet, so a unit row or an identity of no written size is
// measured against the largest order the reader takes.
std::optional<WrittenMatrix> described_matrix_at(std::span<const Token> T, std::size_t k) {
    const std::size_t n = T.size();
    if (k + 2 >= n) return std::nullopt;
    WrittenMatrix m;
    m.begin = k;
    std::size_t start = 0;  // the description's first token
    std::string lead;       // words of the description before `start` ("first row")
    // "A's rows are ...", "A's first row is ...".
    const bool possessive = T[k].kind == TokenKind::word && T[k].text.size() == 3 && T[k].text[0] >= 'A' &&
                            T[k].text[0] <= 'Z' && T[k].text.ends_with("'s");
    if (possessive) {
        start = k + 1;
        if (!opens_description(T, start)) return std::nullopt;
        m.name = T[k].text.substr(0, 1);
    } else if (matrix_name(T[k])) {
        const std::string_view link = T[k + 1].lower;
        if (link == "is" || link == "=" || link == ":" || link == "equals" || link == "has" || link == "with" ||
            link == "having" || link == "being")
            start = k + 2;
        else
            start = k + 1;  // "C picks the first state"
        if (!opens_description(T, start)) return std::nullopt;
        m.name = T[k].text;
    } else if ((T[k].lower == "first" || T[k].lower == "rows") && k + 3 < n) {
        // "first row of A is ...", "rows of A are ...".
        const std::size_t of = T[k].lower == "first" ? k + 2 : k + 1;
        if ((T[k].lower == "first" && T[k + 1].lower != "row") || of + 1 >= n || T[of].lower != "of" ||
            !matrix_name(T[of + 1]))
            return std::nullopt;
        lead = joined(T, k, of);
        start = of + 2;
        m.name = T[of + 1].text;
    } else {
        return std::nullopt;
    }
    // The words up to `end`, without the matrix's name said again after a
    // row ("the second row of A is -2 -3").
    const std::string name = m.name;
    const auto text_to = [&T, &lead, start, name](std::size_t end) {
        std::string body;
        for (std::size_t j = start; j < end; ++j) {
            if (j > start && T[j].lower == "of" && T[j - 1].lower == "row" && j + 1 < end && T[j + 1].text == name) {
                ++j;
                continue;
            }
            if (!body.empty() && T[j].space_before) body += ' ';
            body += T[j].text;
        }
        return lead.empty() ? body : lead + " " + body;
    };
    std::size_t best = 0;
    for (std::size_t end = start + 1; end <= n && end <= start + 64; ++end) {
        const std::string_view last = T[end - 1].text;
        if (last == "?" || last == "!" || (last == "." && T[end - 1].kind == TokenKind::symbol)) break;
        if (read_matrix_text(text_to(end), 10).ok()) best = end;
    }
    if (best == 0) return std::nullopt;
    // The words describe it: "G=20x(s+2)" writes a gain, and "Q = 5" a number.
    const bool worded = !lead.empty() || std::any_of(T.begin() + start, T.begin() + best, [](const Token& t) {
        return std::find(kOpening.begin(), kOpening.end(), t.lower) != kOpening.end();
    });
    if (!worded) return std::nullopt;
    m.end = best;
    m.text = text_to(best);
    // Words after it that change the matrix the reader could not read
    // ("the 2x2 zero matrix except the corner, which is 1", "the identity
    // times 5", "with a 5 in the corner", "... and the last row 1 2"): the
    // whole is written, which the reader refuses, rather than the matrix
    // without them.
    static constexpr std::array<std::string_view, 18> kChanging = {
        "except", "but",  "times",     "multiplied", "scaled", "plus", "minus", "transposed", "apart",
        "other",  "save", "excluding", "where",      "whose",  "last", "final", "bottom",     "remaining"};
    std::size_t next = best;
    while (next < n &&
           (T[next].text == "," || T[next].lower == "and" || T[next].lower == "the" || T[next].lower == "its"))
        ++next;
    const bool changing =
        next < n &&
        (std::find(kChanging.begin(), kChanging.end(), T[next].lower) != kChanging.end() ||
         (T[next].lower == "with" && next + 1 < n &&
          (T[next + 1].lower == "a" || T[next + 1].lower == "an" || T[next + 1].kind == TokenKind::number)));
    if (changing) {
        std::size_t stop = next + 1;
        while (stop < n && stop < next + 12 && !symbol_is(T[stop], ".?!;")) ++stop;
        m.text = text_to(stop);
    }
    return m;
}

// ---- Linear equations written in the time domain ----

// One term of a written linear equation: coefficient, letter, and the order
// of its derivative ("2.4θ'") or the shift of its sample ("0.25u[k-1]").
struct EquationTerm {
    double coefficient = 1.0;
    std::string letter;
    int order = 0;
};

// The shift of a sample index written "[k]", "[k-1]", "[n+2]".
std::optional<int> sample_shift(const Token& t) {
    if (t.kind != TokenKind::list || t.text.size() < 3 || t.text.front() != '[' || t.text.back() != ']')
        return std::nullopt;
    const std::string inner = remove_char(t.text.substr(1, t.text.size() - 2), ' ');
    if (inner.empty() || (inner[0] != 'k' && inner[0] != 'n')) return std::nullopt;
    if (inner.size() == 1) return 0;
    if ((inner[1] != '-' && inner[1] != '+') || inner.size() != 3 || inner[2] < '1' || inner[2] > '9')
        return std::nullopt;
    const int step = inner[2] - '0';
    return inner[1] == '-' ? -step : step;
}

// The sample index in parentheses at k, "(k)", "(k-1)", "(n + 2)": the
// position after it with its shift in `shift`, or 0.
std::size_t round_sample_end(std::span<const Token> T, std::size_t k, int& shift) {
    const std::size_t n = T.size();
    if (k + 2 >= n || T[k].text != "(" || (T[k + 1].lower != "k" && T[k + 1].lower != "n")) return 0;
    if (T[k + 2].text == ")") {
        shift = 0;
        return k + 3;
    }
    std::size_t at = k + 2;
    double sign = 1.0;
    if (T[at].text == "-" || T[at].text == "+") {
        sign = T[at].text == "-" ? -1.0 : 1.0;
        ++at;
    } else if (T[at].kind != TokenKind::number || (T[at].text[0] != '-' && T[at].text[0] != '+')) {
        return 0;
    }
    if (at + 1 >= n || T[at].kind != TokenKind::number || T[at + 1].text != ")") return 0;
    const double step = sign * T[at].value;
    if (step != std::floor(step) || std::fabs(step) < 1.0 || std::fabs(step) > 9.0) return 0;
    shift = static_cast<int>(step);
    return at + 2;
}

// A derivative written d<letter>/dt at k: "dy/dt", "dθ/dt", "d2y/dt2",
// "d^2y/dt^2"; the letter, the order and the position after it.
struct Derivative {
    std::string letter;
    int order = 1;
    std::size_t end = 0;
};

std::optional<Derivative> derivative_at(std::span<const Token> T, std::size_t k) {
    const auto tight = [&](std::size_t at) { return at < T.size() && !T[at].space_before; };
    const auto symbol = [&](std::size_t at, std::string_view text) {
        return tight(at) && T[at].kind == TokenKind::symbol && T[at].text == text;
    };
    Derivative d;
    std::size_t at = k;
    const std::string& w = T[k].text;
    if (w == "d" && symbol(k + 1, "^") && tight(k + 2) && T[k + 2].kind == TokenKind::number && T[k + 2].text == "2" &&
        tight(k + 3) && T[k + 3].kind == TokenKind::word) {
        d.order = 2;
        d.letter = T[k + 3].text;
        at = k + 4;
    } else if (w.size() >= 2 && w[0] == 'd') {
        std::string rest = w.substr(1);
        if (rest[0] == '2') {
            d.order = 2;
            rest.erase(0, 1);
        }
        if (rest.empty() || decode_text(rest).size() != 1 || rest == "t") return std::nullopt;
        d.letter = rest;
        at = k + 1;
    } else {
        return std::nullopt;
    }
    if (!symbol(at, "/") || !tight(at + 1) || T[at + 1].kind != TokenKind::word) return std::nullopt;
    const std::string& by = T[at + 1].text;
    at += 2;
    if (d.order == 1 && by == "dt") {
        d.end = at;
        return d;
    }
    if (d.order == 2 && by == "dt2") {
        d.end = at;
        return d;
    }
    if (d.order == 2 && by == "dt" && symbol(at, "^") && tight(at + 1) && T[at + 1].text == "2") {
        d.end = at + 2;
        return d;
    }
    return std::nullopt;
}

// The terms from token k up to "=" or the end of the sum: "[sign] [number]
// letter (primes | [k-i])". `sampled` says whether the terms are samples
// (a difference equation) or derivatives (a differential equation), and is
// set by the first term.
std::optional<std::vector<EquationTerm>> equation_side(std::span<const Token> T, std::size_t& k,
                                                       std::optional<bool>& sampled) {
    std::vector<EquationTerm> terms;
    while (k < T.size()) {
        double sign = 1.0;
        if (!terms.empty()) {
            if (!symbol_is(T[k], "+-")) break;
            sign = T[k].text == "-" ? -1.0 : 1.0;
            ++k;
        } else if (symbol_is(T[k], "-")) {
            sign = -1.0;
            ++k;
        }
        EquationTerm term;
        if (k < T.size() && T[k].kind == TokenKind::number) {
            if (!std::isfinite(T[k].value)) return std::nullopt;
            term.coefficient = T[k].value;
            ++k;
            if (k < T.size() && symbol_is(T[k], "*")) ++k;
        }
        term.coefficient *= sign;
        if (k >= T.size() || T[k].kind != TokenKind::word || decode_text(T[k].text).size() > 5) return std::nullopt;
        bool shifted = false;
        if (const auto derivative = derivative_at(T, k)) {
            // "dy/dt", "d2y/dt2", "d^2y/dt^2": a derivative by Leibniz's
            // notation, of a continuous equation only.
            if (sampled && *sampled) return std::nullopt;
            term.letter = derivative->letter;
            term.order = derivative->order;
            k = derivative->end;
            if (!sampled) sampled = false;
            terms.push_back(std::move(term));
            continue;
        }
        term.letter = T[k].text;
        // Newton's dots: "ẏ", "ÿ", "ẍ" written as one letter, or a dot or
        // two set above a letter ("θ̇", "θ̈"), are its first and second
        // derivatives as "y'" and "y''" are.
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kDotted = {
            {{"\u1e8f", "y"}, {"\u00ff", "y"}, {"\u1e8b", "x"}, {"\u1e8d", "x"}}};
        bool dotted = false;
        for (const auto& [written, letter] : kDotted)
            if (term.letter == written) {
                term.order = written == "\u1e8f" || written == "\u1e8b" ? 1 : 2;
                term.letter = std::string(letter);
                dotted = true;
            }
        ++k;
        if (k < T.size() && !T[k].space_before) {
            if (auto shift = sample_shift(T[k]); shift && !dotted) {
                term.order = *shift;
                shifted = true;
                ++k;
            } else if (const std::size_t end = round_sample_end(T, k, term.order); end && !dotted) {
                shifted = true;
                k = end;
            } else {
                while (k < T.size() && !T[k].space_before &&
                       (T[k].text == "'" || T[k].text == "\"" || T[k].text == "\u0307" || T[k].text == "\u0308")) {
                    term.order += T[k].text == "'" || T[k].text == "\u0307" ? 1 : 2;
                    ++k;
                }
            }
        }
        // "y'(t)", "u(t)": the signal's argument, in a continuous equation.
        if (!shifted && k + 2 < T.size() && !T[k].space_before && T[k].text == "(" && T[k + 1].lower == "t" &&
            T[k + 2].text == ")")
            k += 3;
        if (!sampled) sampled = shifted;
        if (*sampled != shifted && (shifted || term.order != 0)) return std::nullopt;
        if (*sampled && !shifted) return std::nullopt;
        terms.push_back(std::move(term));
    }
    if (terms.empty()) return std::nullopt;
    return terms;
}

// A single-input linear equation written in the time domain, as the
// transfer function from its input to its output: "θ'' + 2.4θ' + 16θ =
// 16u" is 16/(s^2 + 2.4s + 16); "y[k] = 0.75y[k-1] + 0.25u[k-1]" is
// 0.25/(z - 0.75). The output is the letter of the first term; exactly one
// other letter, the input, is allowed. A differential equation is read from
// the second order up, or of the first for an output other than the state
// x (a first-order one of x is a state equation), and a sample
// equation of x is a state equation too.
std::optional<WrittenExpression> linear_equation_at(std::span<const Token> T, std::size_t begin) {
    if (begin > 0 && (T[begin - 1].kind == TokenKind::number || symbol_is(T[begin - 1], "+-*/=^'")))
        return std::nullopt;
    std::size_t k = begin;
    std::optional<bool> sampled;
    auto left = equation_side(T, k, sampled);
    if (!left || k >= T.size() || T[k].text != "=") return std::nullopt;
    ++k;
    auto right = equation_side(T, k, sampled);
    if (!right) return std::nullopt;
    const std::string output = left->front().letter;
    std::string input;
    std::map<int, double> out_terms, in_terms;
    for (int side = 0; side < 2; ++side)
        for (const EquationTerm& t : side == 0 ? *left : *right) {
            const double c = side == 0 ? t.coefficient : -t.coefficient;
            if (t.letter == output) {
                out_terms[t.order] += c;
                continue;
            }
            if (input.empty()) input = t.letter;
            if (t.letter != input) return std::nullopt;
            in_terms[t.order] -= c;
        }
    if (input.empty() || out_terms.empty()) return std::nullopt;
    if (*sampled && (output == "x" || lower_case(output) == "x")) return std::nullopt;
    const int top = out_terms.rbegin()->first;
    // A first-order equation of a state ("x' = -2x + u") is a state
    // equation; one of another output ("y' + 4y = 3u", "dy/dt + 4y = 3u")
    // is a transfer function.
    const std::string out_lower = lower_case(output);
    const bool state_letter = out_lower.starts_with("x") && (out_lower.size() == 1 || out_lower[1] == '_' ||
                                                             (out_lower[1] >= '0' && out_lower[1] <= '9'));
    if (!*sampled &&
        (top < 1 || (top < 2 && state_letter) || in_terms.rbegin()->first > top || in_terms.begin()->first < 0))
        return std::nullopt;
    if (out_terms.rbegin()->second == 0.0) return std::nullopt;
    // Powers of s, or of z after the lowest shift is brought to z^0.
    int low = 0;
    if (*sampled) low = std::min(out_terms.begin()->first, in_terms.begin()->first);
    const auto coefficients = [&](const std::map<int, double>& terms) {
        int high = terms.rbegin()->first;
        while (high > low && terms.contains(high) && terms.at(high) == 0.0) --high;
        std::vector<double> c;
        for (int p = high; p >= low; --p) c.push_back(terms.contains(p) ? terms.at(p) : 0.0);
        return c;
    };
    if (*sampled && in_terms.rbegin()->first > top) return std::nullopt;  // a noncausal equation
    WrittenExpression e;
    e.begin = begin;
    e.end = k;
    e.value.variable = *sampled ? "z" : "s";
    e.value.numerator = coefficients(in_terms);
    e.value.denominator = coefficients(out_terms);
    e.value.quotient = true;
    // A denominator of 1 in z^0 only: no equation of a system.
    if (e.value.denominator.size() < 2) return std::nullopt;
    while (e.value.numerator.size() > 1 && e.value.numerator.front() == 0.0)
        e.value.numerator.erase(e.value.numerator.begin());
    return e;
}

}  // namespace

std::string expression_variables(const Model& model) {
    // s and z always; another letter when a list input's meaning writes its
    // polynomial in it ("coefficients in p").
    std::string letters = "sz";
    for (const ProcedureSpec& p : model.procedures)
        for (const InputSpec& in : p.inputs) {
            if (in.type != "vector") continue;
            for (const std::string& w : phrase_words(in.meaning))
                if (w.size() == 1 && w[0] >= 'a' && w[0] <= 'z' && letters.find(w[0]) == std::string::npos &&
                    in.meaning.find(" in " + w) != std::string::npos)
                    letters += w;
        }
    return letters;
}

namespace {

std::vector<std::pair<std::size_t, std::size_t>> work_out_named_formulas(std::span<const Token> tokens) {
    static constexpr std::array<std::string_view, 9> kNouns = {
        "estimate", "estimates", "rule", "formula", "approximation", "approx", "bound", "thing", "shortcut"};
    std::vector<std::pair<std::size_t, std::size_t>> out;
    const std::size_t n = tokens.size();
    for (std::size_t k = 0; k + 2 < n; ++k) {
        if (tokens[k].kind != TokenKind::number || tokens[k + 1].text != "/") continue;
        std::size_t end = k + 2;
        if (tokens[end].kind == TokenKind::word) {
            ++end;
            // "4/zeta wn" writes the product as two symbols.
            if (end + 1 < n && tokens[end].kind == TokenKind::word && !among(tokens[end].lower, kNouns) &&
                among(tokens[end + 1].lower, kNouns))
                ++end;
        } else if (tokens[end].text == "(") {
            // Only symbols inside: "(ζωn)", "(zeta wn)", "(zeta*wn)".
            std::size_t q = end + 1;
            bool words = false;
            while (q < n && (tokens[q].kind == TokenKind::word || tokens[q].text == "*" || tokens[q].text == "·")) {
                words = words || tokens[q].kind == TokenKind::word;
                ++q;
            }
            if (!words || q >= n || tokens[q].text != ")") continue;
            end = q + 1;
            // Two or more symbols in the bracket, none the transform's
            // variable, are a formula's product whatever follows ("settling
            // time 4/(zeta wn) for zeta = 0.5"): no function of s or z.
            std::size_t symbols = 0;
            bool variable = false;
            for (std::size_t j = k + 3; j < q; ++j) {
                if (tokens[j].kind != TokenKind::word) continue;
                // "ζωn" is two Greek symbols written together.
                const bool greek =
                    std::any_of(tokens[j].text.begin(), tokens[j].text.end(), [](char c) { return (c & 0x80) != 0; });
                symbols += greek && tokens[j].text.size() > 2 ? 2 : 1;
                variable = variable || tokens[j].lower == "s" || tokens[j].lower == "z";
            }
            const bool noun = end < n && among(tokens[end].lower, kNouns);
            if (symbols >= 2 && !variable && !noun) {
                out.emplace_back(k, end);
                k = end - 1;
                continue;
            }
        } else {
            continue;
        }
        if (end < n && tokens[end].text == "-" && end + 1 < n && tokens[end + 1].lower == "based") end += 2;
        if (end >= n || !among(tokens[end].lower, kNouns)) continue;
        out.emplace_back(k, end + 1);
        k = end;
    }
    // An estimate named in words after an article: "the rule of thumb",
    // "the usual approximation", "a rough estimate"; "rule of thumb" needs
    // none ("not rule of thumb"). An adjective other than these ("the
    // predicted estimate") names a result, not an estimate.
    static constexpr std::array<std::string_view, 4> kWordNouns = {"rule", "approximation", "estimate", "shortcut"};
    static constexpr std::array<std::string_view, 8> kAdjectives = {"usual", "standard", "simple",      "rough",
                                                                    "quick", "textbook", "approximate", "common"};
    for (std::size_t k = 0; k < n; ++k) {
        const bool article =
            k > 0 && (tokens[k - 1].lower == "the" || tokens[k - 1].lower == "a" || tokens[k - 1].lower == "an");
        std::size_t end = k;
        if (article && among(tokens[end].lower, kAdjectives) && end + 1 < n) ++end;
        if (!among(tokens[end].lower, kWordNouns)) continue;
        const bool thumb = tokens[end].lower == "rule" && end + 2 < n && tokens[end + 1].lower == "of" &&
                           tokens[end + 2].lower == "thumb";
        if (!article && !thumb) continue;
        const std::size_t stop = thumb ? end + 3 : end + 1;
        const bool inside =
            std::any_of(out.begin(), out.end(), [&](const auto& f) { return end >= f.first && end < f.second; });
        if (!inside) out.emplace_back(k, stop);
        k = stop - 1;
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The formulas depend on the tokens alone, and every candidate's reading
// asks for them: while a question is read, they are worked out once.
std::vector<std::pair<std::size_t, std::size_t>> named_formulas(std::span<const Token> tokens) {
    ask_detail::QuestionFacts* facts = ask_detail::question_facts(tokens);
    if (!facts) return work_out_named_formulas(tokens);
    if (!facts->named_formulas) facts->named_formulas = work_out_named_formulas(tokens);
    return *facts->named_formulas;
}

std::optional<std::size_t> estimate_set_aside(std::span<const Token> tokens,
                                              std::pair<std::size_t, std::size_t> named) {
    const std::size_t n = tokens.size();
    std::size_t k = named.first;
    if (k > 0 && (tokens[k - 1].lower == "the" || tokens[k - 1].lower == "a" || tokens[k - 1].lower == "an")) --k;
    if (k > 0 && (tokens[k - 1].lower == "not" || tokens[k - 1].lower == "no")) return k - 1;
    // "skip (ignore, forget) the rule of thumb", "ignoring the 4/(ζωn)
    // estimate". ("Without the rule" may say what the answer lacks: it keeps
    // its meaning.)
    if (k > 0 && (tokens[k - 1].lower == "skip" || tokens[k - 1].lower == "ignore" ||
                  tokens[k - 1].lower == "ignoring" || tokens[k - 1].lower == "forget"))
        return k - 1;
    if (k > 1 && tokens[k - 1].lower == "of" && tokens[k - 2].lower == "instead") return k - 2;
    if (k > 1 && tokens[k - 1].lower == "than" && tokens[k - 2].lower == "rather") return k - 2;
    // "I don't want the rule of thumb", "I do not want the 4/(ζωn) estimate".
    if (k > 1 && tokens[k - 1].lower == "want" &&
        (tokens[k - 2].lower == "don't" || tokens[k - 2].lower == "dont" || tokens[k - 2].lower == "not"))
        return k - 2;
    for (std::size_t q = named.second; q < named.second + 4 && q < n; ++q) {
        const std::string_view w = tokens[q].lower;
        if (w == "too" || w == "rough" || w == "crude" || w == "inaccurate" || w == "inexact") return q;
    }
    return std::nullopt;
}

QuestionValues question_values(std::span<const Token> tokens, std::string_view variables) {
    QuestionValues out;
    const std::size_t n = tokens.size();
    for (std::size_t k = 0; k < n; ++k)
        if (auto d = delay_at(tokens, k)) {
            k = d->end - 1;
            out.delays.push_back(*std::move(d));
        } else if (auto described = described_matrix_at(tokens, k)) {
            k = described->end - 1;
            out.matrices.push_back(*std::move(described));
        } else if (auto m = written_matrix_at(tokens, k)) {
            k = m->end - 1;
            out.matrices.push_back(*std::move(m));
        }
    const auto in_delay = [&](std::size_t k) {
        return std::any_of(out.delays.begin(), out.delays.end(),
                           [&](const WrittenDelay& d) { return k >= d.begin && k < d.end; }) ||
               std::any_of(out.matrices.begin(), out.matrices.end(),
                           [&](const WrittenMatrix& m) { return k >= m.begin && k < m.end; });
    };
    std::size_t k = 0;
    while (k < n) {
        std::size_t end = 0;
        if (in_delay(k)) {
            ++k;
            continue;
        }
        // "Ki = 2.5 s^-1": the unit of a value, no polynomial in s.
        if (auto rate = rate_after_named_value(tokens, k)) {
            k += rate->count + 1;
            continue;
        }
        if (auto unit = timed_unit_after(tokens, k, variables)) {
            k += unit->count + 1;
            continue;
        }
        if (auto e = linear_equation_at(tokens, k)) {
            k = e->end;
            out.expressions.push_back(*std::move(e));
            continue;
        }
        if (auto prefix = prefix_at(tokens, k, variables)) {
            if (prefix->first < n)
                if (auto e = expression_at(tokens, prefix->first, prefix->second, true, variables, &end)) {
                    e->begin = k;
                    out.expressions.push_back(*std::move(e));
                    k = end;
                    continue;
                }
        }
        // "1 + K/(s(s+2)(s+4)) = 0": the characteristic equation of a loop,
        // read as the loop's transfer function.
        if (k + 2 < n && tokens[k].kind == TokenKind::number && tokens[k].value == 1.0 && tokens[k].text == "1" &&
            tokens[k + 1].text == "+")
            if (auto e = expression_at(tokens, k + 2, {}, false, variables, &end);
                e && e->value.quotient && e->end >= k + 4 && tokens[e->end - 2].text == "=") {
                e->begin = k;
                e->loop = true;
                out.expressions.push_back(*std::move(e));
                k = end;
                continue;
            }
        // "G = 5/(s+1)", "den = s^2 + 3s + 2": the word before "=" names it.
        std::string name;
        if (k >= 2 && tokens[k - 1].text == "=" && tokens[k - 2].kind == TokenKind::word &&
            !variable_word(tokens[k - 2], variables))
            name = tokens[k - 2].text;
        // A letter coefficient before it makes the run a piece of a longer
        // polynomial: "s + 4" of "s^2 + a s + 4" is no polynomial.
        const bool after_letter_term =
            k >= 2 && symbol_is(tokens[k - 2], "+-") && letter_term(tokens[k - 2], tokens[k - 1]);
        const bool starts = expression_token(tokens, k, variables) && !after_letter_term &&
                            !(tokens[k].kind == TokenKind::symbol && tokens[k].text != "(" && tokens[k].text != "-");
        if (starts)
            if (auto e = expression_at(tokens, k, name, false, variables, &end);
                e && std::none_of(out.delays.begin(), out.delays.end(),
                                  [&](const WrittenDelay& d) { return d.begin < e->end && e->begin < d.end; })) {
                out.expressions.push_back(*std::move(e));
                k = end;
                continue;
            }
        ++k;
    }
    for (k = 0; k < n; ++k) {
        const bool inside = std::any_of(out.expressions.begin(), out.expressions.end(),
                                        [&](const WrittenExpression& e) { return k >= e.begin && k < e.end; });
        if (inside || in_delay(k)) continue;
        if (auto c = complex_at(tokens, k)) {
            if (k >= 2 && tokens[k - 1].text == "=" && tokens[k - 2].kind == TokenKind::word)
                c->name = tokens[k - 2].lower;
            k = c->end - 1;
            out.complexes.push_back(*std::move(c));
        }
    }
    join_conjugates(tokens, out.complexes);
    // A dead time beside a transfer function takes the function and its
    // gain into its range: the two are one value, read or refused together.
    for (WrittenDelay& d : out.delays) {
        if (!d.attached) continue;
        const std::size_t own_begin = d.begin, own_end = d.end;
        std::erase_if(out.expressions, [&](const WrittenExpression& e) {
            const bool touches =
                (e.begin >= d.end && e.begin <= d.end + 1) || (e.end <= d.begin && e.end + 1 >= d.begin);
            if (touches) {
                d.begin = std::min(d.begin, e.begin);
                d.end = std::max(d.end, e.end);
            }
            return touches;
        });
        if (d.begin > 0 && tokens[d.begin - 1].kind == TokenKind::number) --d.begin;
        d.text = joined(tokens, d.begin, d.end);
        // "1.2 exp(-0.3s)/(1.5s + 1)" is 1.2 (1)/(1.5s + 1) times the delay;
        // a number after the exponential is a factor ("e^{-s} 2/(s+1)").
        const bool factor_after = own_end < d.end && tokens[own_end].kind == TokenKind::number;
        d.function =
            joined(tokens, d.begin, own_begin) + " (1)" + (factor_after ? " * " : " ") + joined(tokens, own_end, d.end);
    }
    // "with unity feedback", "a unity negative feedback loop", "under
    // unity-feedback": the one transfer function of the question is the
    // open loop of that loop. Positive feedback, a second transfer function
    // (a controller, a feedback path) or a written characteristic equation
    // leave the loop unsaid.
    bool& unity = out.unity_feedback;
    for (std::size_t k = 0; k < n && !unity; ++k) {
        if (tokens[k].lower == "unity-feedback") unity = true;
        if (tokens[k].lower != "unity" || (k > 0 && tokens[k - 1].lower == "positive")) continue;
        std::size_t next = k + 1;
        if (next < n && tokens[next].lower == "negative") ++next;
        unity = next < n && tokens[next].lower == "feedback";
    }
    if (unity) {
        const auto quotient = [](const WrittenExpression& e) { return e.value.quotient || e.loop; };
        if (std::count_if(out.expressions.begin(), out.expressions.end(), quotient) == 1 && out.delays.empty())
            for (WrittenExpression& e : out.expressions)
                if (e.value.quotient && !e.loop) e.unity_loop = true;
    }
    return out;
}

namespace {

std::optional<UnitAfter> work_out_unit_after(std::span<const Token> tokens, std::size_t index) {
    // "wn 5 second order step response", "zeta 0.4, wn 3 second-order
    // system": "second" before "order" is the ordinal of the system's
    // order, no unit of the number before it.
    if (index + 1 < tokens.size()) {
        const std::string_view next = tokens[index + 1].lower;
        const bool before_order =
            index + 2 < tokens.size() &&
            (tokens[index + 2].lower == "order" ||
             (tokens[index + 2].text == "-" && index + 3 < tokens.size() && tokens[index + 3].lower == "order"));
        if ((next == "second" && before_order) || next == "second-order") return std::nullopt;
    }
    if (auto rate = rate_after_named_value(tokens, index)) return rate;
    std::optional<UnitAfter> best = read_unit_after(tokens, index);
    // "K=0.9 L=3s": a letter a value is given to is the next value's name,
    // not the unit of this one (L is no litre here).
    if (best)
        for (std::size_t k = 1; k <= best->count && index + k < tokens.size(); ++k)
            if (tokens[index + k].kind == TokenKind::word && index + k + 1 < tokens.size() &&
                tokens[index + k + 1].text == "=") {
                best.reset();
                break;
            }
    // Spelled units and units of several words: the longest run that reads,
    // a blank allowed before "per", after it, and between two unit words;
    // never a word that a value is given to ("s K = 1" is a time and K).
    std::string text;
    bool per = false;
    for (std::size_t k = 1; k <= 7 && index + k < tokens.size(); ++k) {
        const Token& t = tokens[index + k];
        if (t.kind == TokenKind::list || (t.kind == TokenKind::number && k == 1)) break;
        if (t.kind == TokenKind::symbol && !symbol_is(t, "/^*()-") && t.text != "\u00b0" && t.text != "%") break;
        // "fifty radians a second", "three metres an hour": "a" between a
        // unit other than a time and one time unit divides as "per" does.
        if (k >= 2 && (t.lower == "a" || t.lower == "an") && !per && index + k + 1 < tokens.size()) {
            const std::string_view next = tokens[index + k + 1].lower;
            const std::optional<WrittenUnit> before = read_written_unit(text);
            if ((next == "second" || next == "minute" || next == "hour") && before && !time_alone(before->unit.dim)) {
                text += " per";
                per = true;
                continue;
            }
        }
        // A unit word before a colon ends the value's clause ("20 radians
        // per second: peak time?", "a delay of 2 seconds: ..."); a colon is
        // a value's only after a word that is no unit.
        const bool unit_before_colon =
            index + k + 1 < tokens.size() && tokens[index + k + 1].text == ":" && (per || read_written_unit(t.text));
        if (k >= 2 && t.space_before) {
            const bool unit_word = t.kind == TokenKind::word && (per || t.lower == "per" || read_written_unit(t.text));
            if (!unit_word || (assignment_follows(tokens, index + k) && !unit_before_colon)) break;
        }
        // A word written right after a slash divides the unit: a colon
        // after it ends the clause ("20 N s/m: zeta?"), it names no value.
        const bool divides = k >= 2 && !t.space_before && tokens[index + k - 1].text == "/" &&
                             index + k + 1 < tokens.size() && tokens[index + k + 1].text == ":";
        if (t.kind == TokenKind::word && assignment_follows(tokens, index + k) && !divides && !unit_before_colon) break;
        per = t.lower == "per";
        text += (k >= 2 && t.space_before ? " " : "") + t.text;
        if (per) continue;
        if (auto u = read_written_unit(text)) {
            if (!best || k > best->count) best = UnitAfter{u->text, u->unit, k};
        }
    }
    return best;
}

}  // namespace

// The unit after a number depends on the tokens alone, yet every
// candidate's reading asks for it at the same positions again: while a
// question is read, each position's result is worked out once.
std::optional<UnitAfter> stated_unit_after(std::span<const Token> tokens, std::size_t index) {
    ask_detail::QuestionFacts* facts = ask_detail::question_facts(tokens);
    if (!facts || index >= tokens.size()) return work_out_unit_after(tokens, index);
    if (facts->units_after.size() != tokens.size()) facts->units_after.resize(tokens.size());
    auto& slot = facts->units_after[index];
    if (!slot) slot = work_out_unit_after(tokens, index);
    return *slot;
}

bool time_alone(const Dimension& d) {
    Dimension time;
    time.exps[kDimTime] = Exponent{1, 1};
    return d == time;
}

std::optional<SecondsAt> seconds_at(std::span<const Token> tokens, std::size_t index) {
    const std::optional<UnitAfter> unit = stated_unit_after(tokens, index);
    if (!unit) return SecondsAt{tokens[index].value, index + 1};
    if (!time_alone(unit->unit.dim) || unit->unit.offset != 0.0) return std::nullopt;
    return SecondsAt{tokens[index].value * unit->unit.factor, index + 1 + unit->count};
}

bool decibels_after(std::span<const Token> tokens, std::size_t index) {
    if (index + 1 >= tokens.size()) return false;
    const std::string_view next = tokens[index + 1].lower;
    return next == "db" || next == "decibel" || next == "decibels";
}

}  // namespace kz

// Polynomials and transfer functions written as text ("s^2 + 3s + 2",
// "G(s) = (2s+5)/(s^2+3s+7)", "K/(s(s+1))"), expanded exactly into
// coefficient lists.
//
// The text is read by a small grammar of its own rather than the general
// expression parser: a transfer function is written with implicit products
// that bind tighter than "/" ("10/s(s+1)" is 10/(s(s+1)) as every textbook
// means it), and the numerator and denominator must stay as written (no
// common factor is cancelled), which a canonical expression would not keep.
// The arithmetic is that of the exact polynomials (kz/pysym).
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "internal.h"
#include "kz/ask.h"
#include "kz/pyfrac.h"
#include "kz/pysym.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

namespace {

// Counted in decoded characters, outer blanks included. It also bounds the parser's recursion,
// since each nested bracket or repeated sign takes at least one character.
constexpr std::size_t kMaxPolynomialChars = 300;
// Limits a single written exponent. kMaxDegree is checked apart from it, on the numerator and
// denominator of results, so (s^40)(s^40) passes here and is refused at degree 80.
constexpr long kMaxExponent = 64;
constexpr std::size_t kMaxDegree = 64;

// A token list ends with one End token. The parser steps forward just past tokens it has matched,
// none of them End, so t_[p_] can be read without a bounds check.
struct PolyToken {
    enum Kind : std::uint8_t { Number, Name, Op, End } kind = End;
    std::string text;  // the number or the name; the operator character for Op
    char op = 0;       // + - * / ^ ( ) =
};

// The tokens of the text, or nothing for a character no polynomial holds.
std::optional<std::vector<PolyToken>> poly_tokens(std::u32string_view s) {
    std::vector<PolyToken> out;
    auto op = [&](char c) { out.push_back({PolyToken::Op, std::string(1, c), c}); };
    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t c = s[i];
        if (is_white(c)) {
            ++i;
            continue;
        }
        // ".5" starts a number, while a "." with no digit after it falls through to the switch and
        // refuses the whole text.
        if (is_ascii_digit(c) || (c == U'.' && i + 1 < s.size() && is_ascii_digit(s[i + 1]))) {
            std::size_t k = i;
            while (k < s.size() && is_ascii_digit(s[k])) ++k;
            if (k < s.size() && s[k] == U'.') {
                ++k;
                while (k < s.size() && is_ascii_digit(s[k])) ++k;
            }
            // An exponent only when digits follow: "2e3" is 2000, "2e" is
            // no number.
            if (k < s.size() && (s[k] == U'e' || s[k] == U'E')) {
                // The look-ahead uses its own index, and k moves just when digits are found.
                // "2e+3" is one number, but "2e+s" leaves k at the "e" and gives the number 2, the
                // name "e", "+" and "s".
                std::size_t e = k + 1;
                if (e < s.size() && (s[e] == U'+' || s[e] == U'-')) ++e;
                if (e < s.size() && is_ascii_digit(s[e])) {
                    while (e < s.size() && is_ascii_digit(s[e])) ++e;
                    k = e;
                }
            }
            out.push_back({PolyToken::Number, encode_text(s.substr(i, k - i)), 0});
            i = k;
            continue;
        }
        // A name takes as many letters, digits and underscores as it can, so "Ks" and "s2" are
        // single names and not products. A product of two letters needs a blank, "K s".
        if (is_ascii_letter(c) || c == U'_') {
            std::size_t k = i + 1;
            while (k < s.size() && (is_ascii_letter(s[k]) || is_ascii_digit(s[k]) || s[k] == U'_')) ++k;
            out.push_back({PolyToken::Name, encode_text(s.substr(i, k - i)), 0});
            i = k;
            continue;
        }
        // A superscript run is rewritten as the tokens of a plain power, so power() has one form
        // to read: "s⁻²" becomes s, ^, -, 2. A superscript minus with no digit after it refuses
        // the text.
        if (superscript_digit(c) >= 0 || c == 0x207B) {
            op('^');
            std::string digits = c == 0x207B ? "-" : "";
            std::size_t k = c == 0x207B ? i + 1 : i;
            while (k < s.size() && superscript_digit(s[k]) >= 0)
                digits += static_cast<char>('0' + superscript_digit(s[k++]));
            if (digits.empty() || digits == "-") return std::nullopt;
            if (digits[0] == '-') {
                op('-');
                digits.erase(0, 1);
            }
            out.push_back({PolyToken::Number, digits, 0});
            i = k;
            continue;
        }
        switch (c) {
        case U'+': op('+'); break;
        case U'-':
        case 0x2212:
        case 0x2013: op('-'); break;
        // "**" is a power. The extra step here skips the second star, and the one after the switch
        // skips the first.
        case U'*':
            if (i + 1 < s.size() && s[i + 1] == U'*') {
                op('^');
                ++i;
            } else {
                op('*');
            }
            break;
        case 0x00B7:
        case 0x00D7:
        case 0x22C5: op('*'); break;
        case U'/':
        case 0x00F7: op('/'); break;
        case U'^': op('^'); break;
        // The three kinds of bracket become one, so "s^{-1}" and "[s+1]" need no rules of their
        // own in the parser.
        case U'(':
        case U'[':
        case U'{': op('('); break;
        case U')':
        case U']':
        case U'}': op(')'); break;
        case U'=': op('='); break;
        default: return std::nullopt;
        }
        ++i;
    }
    out.push_back({PolyToken::End, {}, 0});
    return out;
}

// A quotient of exact polynomials as written, and the power of the gain
// symbol it carries. A constant denominator is folded into the numerator at
// once, so a denominator is never a constant other than 1.
struct Fraction {
    // Coefficients are in ascending order: the index is the power, and s^2 + 3 is {3, 0, 1}. An
    // empty list is the zero polynomial, which is why the code tests coeffs.empty() before it
    // divides or reads coeffs[0].
    Poly num;
    Poly den;
    // A signed count: multiplying by the gain adds one and dividing takes one away, so "K/s" has
    // 1, "K*K" has 2 and "1/K" has -1. run() accepts 0 or 1.
    long gain = 0;
};

// The zero polynomial counts as degree 0, and is_constant() accepts it too.
std::size_t degree(const Poly& p) { return p.coeffs.empty() ? 0 : p.coeffs.size() - 1; }
bool is_constant(const Poly& p) { return p.coeffs.size() <= 1; }
bool same_poly(const Poly& a, const Poly& b) { return a.coeffs == b.coeffs; }

// The polynomials carry the label "s" even when the text is in z, so that their arithmetic sees
// one symbol. The letter as written is kept in variable_.
Poly constant(const Rational& c) { return poly_new("s", {c}); }

// A recursive descent parser, used for one run(). From loosest to tightest, the levels are sum,
// product, signed_factor, juxtaposed, power and atom; each reads from p_ and returns a Fraction. A
// text that does not fit the grammar returns its error at once. An arithmetic error goes through
// fail(), after which parsing may go on, so a successful Result is not enough until error_ has
// been checked.
class PolyParser {
public:
    PolyParser(std::vector<PolyToken> tokens, std::string_view variables, std::string_view text)
        : t_(std::move(tokens)), variables_(variables), text_(text) {}

    Result<PolynomialText, std::string> run() {
        PolynomialText out;
        // Must come first: it moves p_ past "G(s) =" and fixes the variable that atom() then
        // checks against.
        prefix(out);
        Result<Fraction, std::string> f = sum();
        if (!f.ok()) return std::move(f).error();
        // "... = 0": the text is an equation of the polynomial.
        if (peek_op('=')) {
            ++p_;
            if (t_[p_].kind != PolyToken::Number || !parse_fraction(t_[p_].text).ok() ||
                parse_fraction(t_[p_].text).value() != 0)
                return unreadable();
            ++p_;
        }
        // Tokens left over mean the grammar stopped early, as for "s 2" or "s^2^3". This is tested
        // before error_, so an unreadable text is reported as such even when an arithmetic error
        // was recorded.
        if (t_[p_].kind != PolyToken::End) return unreadable();
        if (!error_.empty()) return error_;
        Fraction& v = f.value();
        // A quotient written in powers of 1/z ("(1 - 0.5 z^-1)/(1 - 0.8
        // z^-1)") is a quotient in z once both sides are multiplied by the
        // highest power: the powers of z common to both that this adds are
        // no poles or zeros of the writer's, and are taken out.
        if (inverse_powers_)
            while (v.num.coeffs.size() > 1 && v.den.coeffs.size() > 1 && v.num.coeffs[0] == 0 && v.den.coeffs[0] == 0) {
                // Dropping index 0, a zero constant term, divides by the variable. In the example
                // above, dividing (z-0.5)/z by (z-0.8)/z gives {0, -0.5, 1} over {0, -0.8, 1},
                // which becomes {-0.5, 1} over {-0.8, 1}. Without inverse powers the step is
                // skipped, so "s/(s(s+1))" keeps its common s.
                v.num.coeffs.erase(v.num.coeffs.begin());
                v.den.coeffs.erase(v.den.coeffs.begin());
            }
        if (v.gain < 0 || v.gain > 1) return "the gain " + gain_ + " must be one factor of the whole expression";
        if (v.gain == 1 && !prefix_gain_.empty()) return "the gain " + gain_ + " is written twice";
        out.gain = v.gain == 1 ? gain_ : prefix_gain_;
        out.variable = variable_;
        // "(s+1)/2" is no quotient: its denominator was folded, leaving 0.5s + 0.5 over 1.
        out.quotient = !is_constant(v.den);
        // Rounding to double happens here, once the exact arithmetic is done.
        out.numerator = descending(v.num);
        out.denominator = descending(v.den);
        return out;
    }

private:
    // "G(s) =", "H(z) =", "Y(s)/U(s) =" and "K G(s) =" before the
    // expression: the name, the variable it is written in, and a gain
    // written before the name.
    void prefix(PolynomialText& out) {
        // Nothing is stored and p_ stays at 0 until the whole prefix has matched. A partial match
        // such as "K(s+1)" is therefore read from its start as an expression.
        std::size_t k = 0;
        std::string gain;
        if (t_.size() > 1 && t_[0].kind == PolyToken::Name && t_[1].kind == PolyToken::Name && is_gain(t_[0].text)) {
            gain = t_[0].text;
            k = 1;
        }
        auto call = [&](std::size_t at) -> std::optional<std::string> {
            if (at + 3 < t_.size() && t_[at].kind == PolyToken::Name && is_op(t_[at + 1], '(') &&
                t_[at + 2].kind == PolyToken::Name && is_variable(t_[at + 2].text) && is_op(t_[at + 3], ')'))
                return t_[at + 2].text;
            return std::nullopt;
        };
        const auto var = call(k);
        if (!var) return;
        std::size_t after = k + 4;
        if (after < t_.size() && is_op(t_[after], '/')) {
            // Both signals must be in the same variable. The 5 tokens skipped are the "/" and the
            // four of "U(s)".
            const auto below = call(after + 1);
            if (!below || *below != *var) return;
            after += 5;
        }
        if (after >= t_.size() || !is_op(t_[after], '=')) return;
        // For "Y(s)/U(s) =" this is the first name, "Y".
        out.name = t_[k].text;
        prefix_gain_ = gain;
        // Set before the expression is read, so "G(s) = 1/(z+1)" is refused as a mix of variables,
        // and "G(s) = 5" still has the variable s.
        variable_ = *var;
        p_ = after + 1;
    }

    static bool is_op(const PolyToken& t, char c) { return t.kind == PolyToken::Op && t.op == c; }
    bool peek_op(char c) const { return is_op(t_[p_], c); }

    static bool is_gain(std::string_view name) { return name == "K" || name == "k"; }
    bool is_variable(std::string_view name) const {
        return name.size() == 1 && variables_.find(name[0]) != std::string_view::npos;
    }

    std::string unreadable() const { return "cannot read the expression '" + std::string(text_) + "'"; }

    // Keeps the first message, since later failures may follow from it. It does not stop the
    // parser.
    void fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
    }

    std::vector<double> descending(const Poly& p) const {
        std::vector<double> out;
        for (auto it = p.coeffs.rbegin(); it != p.coeffs.rend(); ++it) out.push_back(fraction_to_float(*it));
        // The zero polynomial is given as one coefficient 0, so the list is not empty.
        if (out.empty()) out.push_back(0.0);
        return out;
    }

    // On true, error_ is already set and the caller returns it. It may hold an earlier message
    // than the one about the degree.
    bool too_high(const Fraction& f) {
        if (degree(f.num) <= kMaxDegree && degree(f.den) <= kMaxDegree) return false;
        fail("the polynomial's degree is above " + std::to_string(kMaxDegree));
        return true;
    }

    // A constant denominator becomes a factor of the numerator.
    static Fraction folded(Fraction f) {
        // A zero denominator is left alone, as its inverse does not exist.
        if (is_constant(f.den) && !f.den.coeffs.empty() && f.den.coeffs[0] != 1) {
            const Rational inverse = 1 / f.den.coeffs[0];
            f.num = poly_mul(f.num, std::vector<Rational>{inverse});
            f.den = constant(1);
        }
        return f;
    }

    Fraction add(Fraction a, Fraction b) {
        // "K s + K" keeps the gain as a common factor, while "K s + 1" has counts 1 and 0 and
        // fails. A zero term fits any gain, and the sum then takes the count of the other term.
        if (a.gain != b.gain && !a.num.coeffs.empty() && !b.num.coeffs.empty())
            fail("the gain " + gain_ + " must be one factor of the whole expression");
        const long gain = a.num.coeffs.empty() ? b.gain : a.gain;
        // Equal denominators are kept once: 1/(s+1) + 2/(s+1) is 3/(s+1), not 3(s+1)/(s+1)^2.
        // Unequal ones are multiplied out even when they share factors, so 1/s + 1/s^2 is
        // (s^2+s)/s^3.
        if (same_poly(a.den, b.den)) return {poly_add(a.num, b.num.coeffs), a.den, gain};
        const Poly num = poly_add(poly_mul(a.num, b.den.coeffs), poly_mul(b.num, a.den.coeffs).coeffs);
        return folded({num, poly_mul(a.den, b.den.coeffs), gain});
    }

    Fraction multiply(const Fraction& a, const Fraction& b) {
        return folded({poly_mul(a.num, b.num.coeffs), poly_mul(a.den, b.den.coeffs), a.gain + b.gain});
    }

    Fraction divide(const Fraction& a, const Fraction& b) {
        if (b.num.coeffs.empty()) {
            fail("division by zero in the expression");
            // Returns a usable value so that parsing can go on; the recorded error makes run()
            // fail in the end.
            return a;
        }
        return folded({poly_mul(a.num, b.den.coeffs), poly_mul(a.den, b.num.coeffs), a.gain - b.gain});
    }

    Result<Fraction, std::string> sum() {
        bool negate = false;
        // The sign applies to the whole first product, after its powers: "-s^2" is -(s^2).
        if (peek_op('+') || peek_op('-')) negate = t_[p_++].op == '-';
        KZ_TRY(Fraction acc, product());
        if (negate) acc.num = poly_neg(acc.num);
        while (peek_op('+') || peek_op('-')) {
            const bool minus = t_[p_++].op == '-';
            KZ_TRY(Fraction term, product());
            if (minus) term.num = poly_neg(term.num);
            acc = add(std::move(acc), std::move(term));
            if (too_high(acc)) return error_;
        }
        return acc;
    }

    Result<Fraction, std::string> product() {
        KZ_TRY(Fraction acc, signed_factor());
        while (peek_op('*') || peek_op('/')) {
            // Equal rank, left to right: "s/2*4" is 2s, and "1/s/(s+1)" is 1/(s(s+1)).
            const bool over = t_[p_++].op == '/';
            KZ_TRY(Fraction f, signed_factor());
            acc = over ? divide(acc, f) : multiply(acc, f);
            if (too_high(acc)) return error_;
        }
        return acc;
    }

    Result<Fraction, std::string> signed_factor() {
        if (peek_op('-') || peek_op('+')) {
            const bool minus = t_[p_++].op == '-';
            // Calls itself so that signs may repeat after an operator, as in "2*--s".
            KZ_TRY(Fraction f, signed_factor());
            if (minus) f.num = poly_neg(f.num);
            return f;
        }
        return juxtaposed();
    }

    // A number does not continue a product, so "3s" is read but "s 3" is not. A sign does not
    // either: "s -1" is a subtraction.
    bool starts_juxtaposed() const { return t_[p_].kind == PolyToken::Name || peek_op('('); }

    // Powers written side by side multiply before "*" and "/" do.
    Result<Fraction, std::string> juxtaposed() {
        KZ_TRY(Fraction acc, power());
        while (starts_juxtaposed()) {
            KZ_TRY(Fraction f, power());
            acc = multiply(acc, f);
            if (too_high(acc)) return error_;
        }
        return acc;
    }

    Result<Fraction, std::string> power() {
        KZ_TRY(Fraction base, atom());
        if (!peek_op('^')) return base;
        ++p_;
        bool minus = false, paren = false;
        if (peek_op('(')) {
            paren = true;
            ++p_;
        }
        if (peek_op('-') || peek_op('+')) minus = t_[p_++].op == '-';
        if (t_[p_].kind != PolyToken::Number) return unreadable();
        const std::string& digits = t_[p_].text;
        // The length test stands before std::stol, which therefore gets at most three digits and
        // cannot overflow. "2.0" and "1e1" are refused although they are whole numbers, because
        // the text must be digits alone.
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            digits.size() > 3 || std::stol(digits) > kMaxExponent)
            return "exponents are whole numbers up to " + std::to_string(kMaxExponent);
        const auto n = static_cast<std::uint32_t>(std::stol(digits));
        ++p_;
        if (paren) {
            if (!peek_op(')')) return unreadable();
            ++p_;
        }
        Fraction raised{poly_pow(base.num, n), poly_pow(base.den, n), base.gain * static_cast<long>(n)};
        if (minus) {
            if (raised.num.coeffs.empty()) return std::string("division by zero in the expression");
            // Set for a power of the bare variable, with or without a factor, such as "z^-1" or
            // "(2z)^-1": two coefficients, the constant one zero. "(s+1)^-1" does not set it, for
            // there the writer states a pole and not a power of 1/z.
            inverse_powers_ = inverse_powers_ || (base.num.coeffs.size() == 2 && base.num.coeffs[0] == 0 &&
                                                  is_constant(base.den) && n > 0);
            // A negative power swaps the two polynomials, so "z^-2" is 1/z^2, and turns the sign
            // of the gain count. The zero test above keeps a zero out of the denominator.
            raised = folded({raised.den, raised.num, -raised.gain});
        }
        if (too_high(raised)) return error_;
        return folded(std::move(raised));
    }

    Result<Fraction, std::string> atom() {
        const PolyToken& t = t_[p_];
        if (t.kind == PolyToken::Number) {
            auto value = parse_fraction(t.text);
            if (!value.ok()) return unreadable();
            ++p_;
            return Fraction{constant(value.value()), constant(1), 0};
        }
        if (t.kind == PolyToken::Name) {
            ++p_;
            if (is_variable(t.text)) {
                // The first variable met fixes the letter for the rest of the text.
                if (variable_.empty()) variable_ = t.text;
                if (variable_ != t.text) return "the expression mixes the variables " + variable_ + " and " + t.text;
                // In ascending order {0, 1} is the variable itself.
                return Fraction{poly_new("s", {Rational(0), Rational(1)}), constant(1), 0};
            }
            // Variables are tested first, so a "k" among them is no gain. Once one of "K" and "k"
            // has been met, the other is an unknown name.
            if (is_gain(t.text) && (gain_.empty() || gain_ == t.text)) {
                gain_ = t.text;
                return Fraction{constant(1), constant(1), 1};
            }
            std::string letters;
            for (char c : variables_) letters += std::string(letters.empty() ? "" : " or ") + c;
            return "unknown name '" + t.text + "' (a polynomial here is in " + letters + ")";
        }
        if (peek_op('(')) {
            ++p_;
            KZ_TRY(Fraction inner, sum());
            if (!peek_op(')')) return unreadable();
            ++p_;
            return inner;
        }
        return unreadable();
    }

    std::vector<PolyToken> t_;
    // Both views must outlive run(); read_polynomial_text() keeps the text in a local string for
    // that long.
    std::string_view variables_;
    std::string_view text_;
    std::size_t p_ = 0;
    // Stays empty for a constant without a prefix, such as "5".
    std::string variable_;
    std::string gain_;         // the gain symbol met in the expression
    std::string prefix_gain_;  // the gain written before the name: "K G(s) ="
    std::string error_;
    bool inverse_powers_ = false;  // the variable was raised to a negative power
};

}  // namespace

Result<PolynomialText, std::string> read_polynomial_text(std::string_view text, std::string_view variables) {
    const std::string valid = valid_text(text);
    // One character more than allowed is decoded, so that a text of exactly 300 can be told from a
    // longer one.
    const std::u32string chars = decode_text(valid, kMaxPolynomialChars + 1);
    std::size_t first = 0, last = chars.size();
    while (first < last && is_white(chars[first])) ++first;
    while (last > first && is_white(chars[last - 1])) --last;
    if (first == last || chars.size() > kMaxPolynomialChars)
        return std::string("the expression is missing or too long");
    auto tokens = poly_tokens(std::u32string_view(chars).substr(first, last - first));
    if (!tokens) return "cannot read the expression '" + valid + "'";
    return PolyParser(*std::move(tokens), variables, valid).run();
}

}  // namespace kz

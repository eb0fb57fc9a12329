// Question tokens and words: the tokenizer, word normalisation, content
// words, the stop-word and list-noun tables and the word forms of a question.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "internal.h"
#include "kz/ask.h"
#include "kz/text.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

// The count is part of the type and must grow with the list. Words are looked up with and without
// their apostrophe, hence both "whats" and "what's".
const std::array<std::string_view, 111> STOP_WORDS = {
    "a",     "an",     "the",     "of",        "in",        "on",      "at",       "to",     "for",      "and",
    "or",    "is",     "are",     "was",       "were",      "be",      "been",     "by",     "with",     "from",
    "as",    "that",   "this",    "these",     "those",     "it",      "its",      "what",   "which",    "who",
    "whom",  "find",   "compute", "calculate", "determine", "given",   "give",     "using",  "use",      "how",
    "does",  "do",     "if",      "when",      "where",     "there",   "then",     "than",   "into",     "per",
    "has",   "have",   "had",     "will",      "would",     "can",     "could",    "should", "must",     "we",
    "you",   "your",   "our",     "i",         "me",        "my",      "they",     "their",  "he",       "she",
    "his",   "her",    "them",    "so",        "such",      "each",    "any",      "all",    "some",     "about",
    "after", "before", "over",    "under",     "between",   "through", "during",   "out",    "up",       "down",
    "off",   "not",    "no",      "only",      "also",      "very",    "just",     "please", "evaluate", "obtain",
    "get",   "whats",  "what's",  "let",       "suppose",   "assume",  "consider", "value",  "result",   "answer",
    "am",
};

// "value", "given", "these", "those" and "result" are stop words as well, so a caller that drops
// stop words first will not meet them here.
const std::array<std::string_view, 26> LIST_NOUNS = {
    "set",    "data",   "list",    "item",    "value",     "given",      "score",       "point",       "these",
    "those",  "above",  "below",   "entry",   "group",     "sample",     "number",      "series",      "result",
    "figure", "record", "dataset", "reading", "following", "collection", "observation", "measurement",
};

namespace {

// Character normalisation of the tokenizer: typographic forms to ASCII.
void append_normalised(std::u32string& out, char32_t c) {
    // The scanner tests signs, apostrophes and comparisons in ASCII, so this has to run before it:
    // a typographic minus before 3 then reads as the number -3. The two comparison signs grow to
    // two characters, which shifts the positions after them.
    switch (c) {
    case 0x00A0: out.push_back(U' '); return;
    case 0x00B7:
    case 0x00D7:
    case 0x22C5: out.push_back(U'*'); return;
    case 0x2212:
    case 0x2013:
    case 0x2014: out.push_back(U'-'); return;
    case 0x2018:
    case 0x2019: out.push_back(U'\''); return;
    case 0x201C:
    case 0x201D: out.push_back(U'"'); return;
    case 0x2264: out.append(U"<="); return;
    case 0x2265: out.append(U">="); return;
    default: out.push_back(c);
    }
}

// Admits just the characters of a decimal number, which keeps spellings such as "inf" or "0x1F"
// from reaching the float parser.
bool tuple_piece_char(char32_t c) {
    return is_ascii_digit(c) || c == U'+' || c == U'-' || c == U'.' || c == U'e' || c == U'E';
}

// The pieces of a tuple "(a, b, ...)" between positions open and close of s,
// or nothing when the parentheses hold no tuple of numbers.
std::optional<std::vector<std::u32string>> tuple_pieces(const std::u32string& s, std::size_t open, std::size_t close) {
    std::vector<std::u32string> pieces;
    std::size_t start = open + 1;
    while (true) {
        std::size_t comma = start;
        while (comma < close && s[comma] != U',') ++comma;
        std::size_t a = start, b = comma;
        while (a < b && is_white(s[a])) ++a;
        while (b > a && is_white(s[b - 1])) --b;
        std::u32string piece = s.substr(a, b - a);
        bool digit = false;
        for (char32_t c : piece) {
            if (!tuple_piece_char(c)) return std::nullopt;
            digit = digit || is_ascii_digit(c);
        }
        // An empty piece, as in "(1, )", has no digit and so rejects the whole tuple.
        if (!digit || !parse_float_text(encode_text(piece))) return std::nullopt;
        pieces.push_back(std::move(piece));
        // A longer tuple is refused as a whole, and the scanner then reads it as separate symbols
        // and numbers.
        if (pieces.size() > 2000) return std::nullopt;
        if (comma >= close) break;
        start = comma + 1;
    }
    // One number in parentheses, "(3)", is ordinary grouping and no tuple.
    if (pieces.size() < 2) return std::nullopt;
    return pieces;
}

// The characters after which a sign belongs to the number that follows. After a letter, a digit or
// a closing bracket it is an operator.
bool sign_context(char32_t c) {
    return is_white(c) || std::u32string_view(U"([{,=:;<>").find(c) != std::u32string_view::npos;
}

bool word_start(char32_t c) { return c == U'_' || is_alphabetic(c); }
bool word_char(char32_t c) { return c == U'_' || is_ascii_digit(c) || is_alphabetic(c) || is_numeric(c); }

// The "±" sign, however it was typed.
Token plus_minus_token(bool space_before) {
    Token t;
    t.text = "\u00b1";
    t.lower = t.text;
    t.value = std::numeric_limits<double>::quiet_NaN();
    t.space_before = space_before;
    t.kind = TokenKind::symbol;
    return t;
}

class Scanner {
public:
    explicit Scanner(std::u32string s) : s_(std::move(s)) {
        tokens_.reserve(std::min<std::size_t>(s_.size() / 2 + 1, 64));
    }

    std::vector<Token> run() {
        while (i_ < s_.size() && tokens_.size() < kQuestionTokenLimit) {
            const char32_t c = s_[i_];
            if (is_white(c)) {
                ++i_;
                continue;
            }
            space_ = i_ == 0 || is_white(s_[i_ - 1]);
            if (c == U'[' && bracket_list()) continue;
            if (c == U'(' && tuple()) continue;
            if (number_start()) {
                number();
                continue;
            }
            if (word_start(c)) {
                word();
                continue;
            }
            if (plus_minus()) continue;
            push(i_, i_ + 1, TokenKind::symbol);
        }
        plus_minus_words();
        return std::move(tokens_);
    }

    // "-2.5 plus minus j6", "-1 plus or minus 2j", "-3 plus/minus j 4":
    // the sign written in words between a real part and an imaginary one
    // is the one "±" symbol. Elsewhere ("within plus or minus 2 %") the
    // words stay words.
    void plus_minus_words() {
        const auto imaginary_start = [&](std::size_t k) {
            if (k >= tokens_.size()) return false;
            const Token& t = tokens_[k];
            if (t.kind == TokenKind::number) return true;
            if (t.kind != TokenKind::word || (t.lower[0] != 'j' && t.lower[0] != 'i')) return false;
            if (t.lower.size() == 1) return k + 1 < tokens_.size() && tokens_[k + 1].kind == TokenKind::number;
            return std::all_of(t.lower.begin() + 1, t.lower.end(),
                               [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
        };
        for (std::size_t k = 1; k < tokens_.size(); ++k) {
            if (tokens_[k - 1].kind != TokenKind::number) continue;
            std::size_t end = 0;
            if (tokens_[k].lower == "plus-minus" || tokens_[k].lower == "plus-or-minus") {
                end = k + 1;
            } else if (tokens_[k].lower == "plus") {
                std::size_t m = k + 1;
                if (m < tokens_.size() && (tokens_[m].lower == "or" || tokens_[m].text == "/")) ++m;
                if (m < tokens_.size() && tokens_[m].lower == "minus") end = m + 1;
            }
            if (end == 0 || !imaginary_start(end)) continue;
            Token t = plus_minus_token(true);
            tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(k),
                          tokens_.begin() + static_cast<std::ptrdiff_t>(end));
            tokens_.insert(tokens_.begin() + static_cast<std::ptrdiff_t>(k), std::move(t));
        }
    }

private:
    // Past the end this yields a null character, which is no digit, letter or sign, so the readers
    // can look ahead without bounds checks.
    char32_t at(std::size_t k) const { return k < s_.size() ? s_[k] : U'\0'; }

    void push(std::size_t a, std::size_t b, TokenKind kind) {
        Token t;
        t.text = encode_text(std::u32string_view(s_).substr(a, b - a));
        t.lower = lower_case(t.text);
        t.value = std::numeric_limits<double>::quiet_NaN();
        // The value stays NaN for other kinds, and also for a number whose text does not parse.
        if (kind == TokenKind::number) t.value = parse_float_text(t.text).value_or(t.value);
        t.space_before = space_;
        t.kind = kind;
        tokens_.push_back(std::move(t));
        // Moving the cursor here is what consumes the text. Anything computed from the old i_ must
        // be taken before the call.
        i_ = b;
    }

    // Nested brackets stay in one token: "[1, [2, 3]]" ends at the second "]". The walk starts on
    // a "[", so depth is at least 1 whenever a "]" is met. The contents are not checked, so "[m]"
    // becomes a list token too.
    bool bracket_list() {
        std::size_t depth = 0;
        for (std::size_t k = i_; k < s_.size(); ++k) {
            if (s_[k] == U'[') ++depth;
            if (s_[k] == U']' && --depth == 0) {
                push(i_, k + 1, TokenKind::list);
                return true;
            }
        }
        return false;  // unmatched: a symbol
    }

    bool tuple() {
        // Stopping at an inner "(" leaves nested tuples to a later try: in "(1, (2, 3))" the outer
        // parenthesis becomes a symbol and "(2, 3)" a list.
        std::size_t k = i_ + 1;
        while (k < s_.size() && s_[k] != U'(' && s_[k] != U')') ++k;
        if (k >= s_.size() || s_[k] != U')') return false;
        auto pieces = tuple_pieces(s_, i_, k);
        if (!pieces) return false;
        Token t;
        // The text is rebuilt with uniform spacing, "( 1,2 )" becoming "(1, 2)". As it is no slice
        // of the input, push cannot make this token and the cursor is moved by hand.
        t.text = "(";
        for (std::size_t p = 0; p < pieces->size(); ++p) {
            if (p > 0) t.text += ", ";
            t.text += encode_text((*pieces)[p]);
        }
        t.text += ")";
        t.lower = t.text;
        t.value = std::numeric_limits<double>::quiet_NaN();
        t.space_before = space_;
        t.kind = TokenKind::list;
        tokens_.push_back(std::move(t));
        i_ = k + 1;
        return true;
    }

    // "+/-" and "+-" typed for "±" ("-2 +/- 3j", "s = -1 +- j2"): one "±"
    // symbol, as the sign is written in print.
    bool plus_minus() {
        if (s_[i_] != U'+') return false;
        std::size_t end = 0;
        if (at(i_ + 1) == U'-')
            end = i_ + 2;
        else if (at(i_ + 1) == U'/' && at(i_ + 2) == U'-')
            end = i_ + 3;
        if (end == 0) return false;
        tokens_.push_back(plus_minus_token(space_));
        i_ = end;
        return true;
    }

    bool digit_follows(std::size_t k) const {
        return is_ascii_digit(at(k)) || (at(k) == U'.' && is_ascii_digit(at(k + 1)));
    }

    // A sign joins its number at the start of the text or after a character of sign_context. "5
    // -3" gives 5 and -3, while "5-3" and "5 - 3" give 5, the symbol "-" and 3.
    bool number_start() const {
        const char32_t c = s_[i_];
        if (digit_follows(i_)) return true;
        if (c != U'+' && c != U'-') return false;
        return digit_follows(i_ + 1) && (i_ == 0 || sign_context(s_[i_ - 1]));
    }

    // An ordinal written in digits, "2nd" or "3rd-order": a word, read as
    // the ordinal's name ("second", "third-order") up to "tenth", never a
    // number a question states.
    bool ordinal_digits() {
        static constexpr std::array<std::u32string_view, 10> kNames = {
            U"first", U"second", U"third", U"fourth", U"fifth", U"sixth", U"seventh", U"eighth", U"ninth", U"tenth"};
        std::size_t k = i_;
        while (is_ascii_digit(at(k))) ++k;
        // Three digits at most, so "100th" is still a word, and the sum below cannot overflow.
        if (k == i_ || k - i_ > 3) return false;
        std::u32string suffix;
        for (std::size_t j = k; j < k + 2; ++j) suffix.push_back(at(j) >= U'A' && at(j) <= U'Z' ? at(j) + 32 : at(j));
        if (suffix != U"st" && suffix != U"nd" && suffix != U"rd" && suffix != U"th") return false;
        std::size_t end = k + 2;
        if (word_char(at(end))) return false;  // "2nds", "3rdparty": no ordinal
        // Takes hyphenated and apostrophe parts along, as word does, so that "3rd-order" remains
        // one token.
        while ((at(end) == U'-' || at(end) == U'\'') && is_alphabetic(at(end + 1))) {
            end += 2;
            while (word_char(at(end))) ++end;
        }
        std::size_t n = 0;
        for (std::size_t j = i_; j < k; ++j) n = n * 10 + static_cast<std::size_t>(at(j) - U'0');
        // For "3rd-order" at position 0, k is 1 and end is 9, so the rest is the 6 characters
        // "-order" and the lower form becomes "third-order". The token's text keeps the digits.
        const std::u32string rest = s_.substr(k + 2, end - k - 2);
        push(i_, end, TokenKind::word);
        Token& t = tokens_.back();
        // Zero and numbers above ten have no name here and keep the lower-cased text that push
        // made.
        if (n >= 1 && n <= kNames.size()) t.lower = lower_case(encode_text(std::u32string(kNames[n - 1]) + rest));
        return true;
    }

    void number() {
        std::size_t k = i_;
        if (s_[k] == U'+' || s_[k] == U'-') ++k;
        if (k == i_ && ordinal_digits()) return;
        while (is_ascii_digit(at(k))) ++k;
        if (at(k) == U'.' && is_ascii_digit(at(k + 1))) {
            ++k;
            while (is_ascii_digit(at(k))) ++k;
        }
        if (at(k) == U'e' || at(k) == U'E') {
            std::size_t e = k + 1;
            if (at(e) == U'+' || at(e) == U'-') ++e;
            if (is_ascii_digit(at(e))) {
                while (is_ascii_digit(at(e))) ++e;
                // "2e3s" is the number 2 and the word "e3s".
                if (!is_alphabetic(at(e))) k = e;
            }
        }
        const bool exponent =
            std::any_of(s_.begin() + static_cast<std::ptrdiff_t>(i_), s_.begin() + static_cast<std::ptrdiff_t>(k),
                        [](char32_t c) { return c == U'e' || c == U'E'; });
        if (const auto power = exponent ? std::nullopt : power_of_ten(k)) {
            push(i_, k, TokenKind::number);
            Token& t = tokens_.back();
            t.text += "e" + std::to_string(power->first);
            t.lower = t.text;
            t.value = parse_float_text(t.text).value_or(std::numeric_limits<double>::quiet_NaN());
            i_ = power->second;
            return;
        }
        push(i_, k, TokenKind::number);
    }

    // A power of ten written after a number as print does, "2.5 x 10^-3",
    // "2.5*10^(-3)", "2.5 × 10⁻³" ("×" and "·" are "*" here): the exponent
    // and the end of the writing, or nothing. Only a "10" raised to a whole
    // power counts: "2 x 3" and "4 * 10" stay a product.
    std::optional<std::pair<int, std::size_t>> power_of_ten(std::size_t k) const {
        std::size_t m = k;
        while (at(m) == U' ') ++m;
        if (at(m) != U'*' && at(m) != U'x') return std::nullopt;
        ++m;
        while (at(m) == U' ') ++m;
        if (at(m) != U'1' || at(m + 1) != U'0') return std::nullopt;
        m += 2;
        bool negative = false;
        std::string digits;
        if (at(m) == U'^') {
            ++m;
            const bool bracket = at(m) == U'(';
            if (bracket) ++m;
            if (at(m) == U'-' || at(m) == U'+') negative = at(m++) == U'-';
            while (is_ascii_digit(at(m)) && digits.size() < 3) digits.push_back(static_cast<char>(at(m++)));
            if (bracket && at(m++) != U')') return std::nullopt;
        } else {
            if (at(m) == 0x207B || at(m) == 0x207A) negative = at(m++) == 0x207B;
            while (superscript_digit(at(m)) >= 0 && digits.size() < 3)
                digits.push_back(static_cast<char>('0' + superscript_digit(at(m++))));
        }
        if (digits.empty() || word_char(at(m)) || (at(m) == U'.' && is_ascii_digit(at(m + 1)))) return std::nullopt;
        const int power = std::stoi(digits);
        return std::pair<int, std::size_t>{negative ? -power : power, m};
    }

    void word() {
        std::size_t k = i_ + 1;
        while (k < s_.size()) {
            if (word_char(s_[k])) {
                ++k;
            } else if ((s_[k] == U'-' || s_[k] == U'\'') && is_alphabetic(at(k + 1))) {
                k += 2;
            } else {
                break;
            }
        }
        push(i_, k, TokenKind::word);
    }

    std::u32string s_;
    std::size_t i_ = 0;
    bool space_ = false;
    std::vector<Token> tokens_;
};

bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The Greek letters a question may write for a symbol, and their names.
constexpr std::pair<std::string_view, std::string_view> kGreekLetterNames[] = {
    {"σ", "sigma"}, {"μ", "mu"},    {"µ", "mu"},    {"λ", "lambda"}, {"α", "alpha"}, {"β", "beta"},
    {"ρ", "rho"},   {"θ", "theta"}, {"ω", "omega"}, {"δ", "delta"},  {"Δ", "delta"}, {"π", "pi"},
    {"ζ", "zeta"},  {"τ", "tau"},   {"φ", "phi"},   {"ϕ", "phi"},
};

// The name of a word that is exactly one of the mapped Greek letters. Each
// letter takes two bytes, so any other length is none of them.
std::optional<std::string_view> greek_letter_name(std::string_view word) {
    if (word.size() != 2) return std::nullopt;
    for (const auto& [letter, name] : kGreekLetterNames)
        if (word == letter) return name;
    return std::nullopt;
}

}  // namespace

bool is_stop_word(std::string_view word) {
    // Built on the first call and shared by all later ones.
    static const WordTable table(STOP_WORDS);
    return table.contains(word);
}

bool is_list_noun(std::string_view word) {
    static const WordTable table(LIST_NOUNS);
    return table.contains(word);
}

std::vector<Token> tokenize_question(std::string_view text) {
    constexpr std::size_t npos32 = std::u32string_view::npos;
    const std::u32string raw = decode_text(text, kQuestionCharLimit);
    std::u32string s;
    s.reserve(raw.size() + 8);
    for (char32_t c : raw) append_normalised(s, c);
    s = plain_notation(std::move(s));
    // A digit written as a subscript of a transfer function's name is the
    // name's own digit: "G₁" and "H₂(s)" are G1 and H2(s). Only the
    // capital letter of a function standing alone: other subscripted
    // letters (states, poles, times) stay as written.
    for (std::size_t k = 1; k < s.size(); ++k)
        if (s[k] >= 0x2080 && s[k] <= 0x2089 && std::u32string_view(U"GHCPL").find(s[k - 1]) != npos32 &&
            (k < 2 || !is_ascii_letter(s[k - 2])) && (k + 1 >= s.size() || s[k + 1] < 0x2080 || s[k + 1] > 0x2089))
            s[k] = U'0' + (s[k] - 0x2080);
    std::vector<Token> tokens = Scanner(std::move(s)).run();
    // The point of a short form ("char. polynomial", "approx. 2 s", "eq.
    // 3") ends no sentence when the text goes on in lower case or with a
    // number: it is dropped, so that the sentence stays one.
    static constexpr std::array<std::string_view, 12> kShortForms = {"char", "approx", "eq",   "eqn",  "fig",  "resp",
                                                                     "poly", "coeff",  "coef", "freq", "incl", "vs"};
    for (std::size_t k = 1; k + 1 < tokens.size(); ++k) {
        const Token& next = tokens[k + 1];
        if (tokens[k].text != "." || tokens[k].space_before || tokens[k - 1].kind != TokenKind::word ||
            !among(tokens[k - 1].lower, kShortForms) || !next.space_before)
            continue;
        const bool goes_on = next.kind == TokenKind::number || (next.kind == TokenKind::word && !next.text.empty() &&
                                                                next.text[0] >= 'a' && next.text[0] <= 'z');
        if (goes_on) tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(k));
    }
    // "most" opening a noun phrase before a quantity ("most phase it can
    // add", "the most lead") asks the largest one, as "max" does. Before an
    // adjective ("the most negative pole", "most damped"), before "of" or
    // after "at" it is no maximum of a quantity.
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        if (tokens[k].lower != "most" || tokens[k + 1].kind != TokenKind::word) continue;
        const bool opens = k == 0 || is_sentence_end(tokens[k - 1]) || tokens[k - 1].text == "," ||
                           tokens[k - 1].text == ":" || tokens[k - 1].lower == "the";
        const std::string_view next = tokens[k + 1].lower;
        const bool describes = next == "of" || next == "likely" || next == "important" || next.ends_with("ive") ||
                               next.ends_with("ed") || next.ends_with("al") || next.ends_with("ent") ||
                               next.ends_with("ant") || next.ends_with("ous") || next.ends_with("ble") ||
                               next.ends_with("ly") || next.ends_with("er") || next.ends_with("ing");
        if (opens && !describes) tokens[k].lower = "max";
    }
    return tokens;
}

std::string normalize_word(std::string_view word) {
    if (auto name = greek_letter_name(word)) return std::string(*name);
    if (word == "times") return std::string(word);
    // The words for the largest value are one word: "max real part", "the
    // largest real part" and "the maximum real part" ask the same.
    if (word == "max" || word == "maximum" || word == "largest" || word == "greatest" || word == "biggest")
        return "maximum";
    // A word has no more characters than bytes.
    if (word.size() < 4) return std::string(word);
    const std::size_t n = char_count(word);
    if (n < 4) return std::string(word);
    if (n > 4 && ends_with(word, "ies")) return std::string(word.substr(0, word.size() - 3)) + "y";
    if (ends_with(word, "s") && !ends_with(word, "ss") && !ends_with(word, "us") && !ends_with(word, "is"))
        return std::string(word.substr(0, word.size() - 1));
    return std::string(word);
}

// Returns the words in text order, repeats included. A hyphenated word is followed by its parts:
// "second-order" gives "second-order", "second" and "order".
std::vector<std::string> content_words(std::string_view text) {
    std::vector<std::string> out;
    for (const Token& t : tokenize_question(text)) {
        if (t.kind != TokenKind::word) continue;
        const std::string w = remove_char(t.lower, '\'');
        std::string n = normalize_word(w);
        // Both forms are tested because each catches words the other misses: "does" normalises to
        // "doe", which is no stop word, while "values" is one only as "value".
        if (!is_stop_word(w) && !is_stop_word(n)) out.push_back(std::move(n));
        if (w.find('-') == std::string::npos) continue;
        for (std::string_view piece : split_text(w, '-'))
            if (!piece.empty() && !is_stop_word(piece)) out.push_back(normalize_word(piece));
    }
    return out;
}

// Brings different spellings of a symbol to one key: lower case, no underscores, Greek letters by
// name, and a leading omega as w. "K_p" gives "kp" and "θ_1" gives "theta1".
std::string symbol_key(std::string_view symbol) {
    std::string out;
    // Plain ASCII skips the decoding. This branch and the loop below must keep the same rules, or
    // one symbol would get two keys.
    if (std::all_of(symbol.begin(), symbol.end(), [](char c) { return (c & 0x80) == 0; })) {
        for (char c : symbol)
            if (c != '_') out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (out.starts_with("omega")) out = "w" + out.substr(5);
        return out;
    }
    for (char32_t c : decode_text(lower_case(symbol))) {
        if (c == U'_') continue;
        const std::string letter = encode_text(std::u32string_view(&c, 1));
        const auto name = greek_letter_name(letter);
        out += name ? std::string(*name) : letter;
    }
    // The pack writes omega as w: "omega_n" and "ωn" are "wn".
    if (out.starts_with("omega")) out = "w" + out.substr(5);
    return out;
}

SymbolNames::SymbolNames(std::string_view symbol)
    // The symbols are the model's: their key and its normalised form are
    // made once per symbol.
    : keys_(ask_detail::cached_of_text<std::pair<std::string, std::string>>(symbol, [](std::string_view s) {
          std::string key = symbol_key(s);
          std::string normal = normalize_word(key);
          return std::pair(std::move(key), std::move(normal));
      })) {}

bool names_symbol(std::string_view word, std::string_view symbol) {
    if (word.empty()) return false;
    return SymbolNames(symbol).named_by(word);
}

bool SymbolNames::named_by(std::string_view word) const {
    if (word.empty()) return false;
    const auto& keys = keys_;
    if (word == keys->first || word == keys->second) return true;
    // A subscript written after "_" is the symbol's own ("T_p" is Tp, "M_r"
    // is Mr), as the symbol's key leaves out the "_".
    if (word.find('_') != std::string_view::npos) return symbol_key(word) == keys->first;
    // A Greek letter written together with its subscript ("ωd", "ζ") names
    // the symbol its name spells ("wd", "zeta").
    if (std::none_of(word.begin(), word.end(), [](char c) { return (c & 0x80) != 0; })) return false;
    return symbol_key(word) == keys->first;
}

const OutputSpec* only_output_named_by(const ProcedureSpec& procedure, std::string_view word) {
    return only_output(procedure.outputs, [&](const OutputSpec& o) { return names_symbol(word, o.symbol); });
}

bool names_an_output_symbol(const ProcedureSpec& procedure, std::string_view word) {
    return std::any_of(procedure.outputs.begin(), procedure.outputs.end(),
                       [&](const OutputSpec& o) { return names_symbol(word, o.symbol); });
}

// True when the word was already in the set, the reverse of what insert reports.
bool word_set_insert(WordSet& set, std::string word) { return !set.insert(std::move(word)).second; }

// Makes one token per new word, with the word itself as its sole form at full weight. The caller's
// seen set carries over between calls, so a word taken from one span is not taken again from the
// next.
Query question_word_forms(std::span<const Token> tokens, WordSet& seen, std::size_t limit) {
    Query out;
    for (const Token& t : tokens) {
        // Tested before a word is marked as seen, so words beyond the limit remain free for a
        // later call. Stop words and repeats do not count toward it.
        if (out.size() >= limit) break;
        if (t.kind != TokenKind::word) continue;
        std::string n = normalize_word(remove_char(t.lower, '\''));
        if (is_stop_word(n)) continue;
        if (word_set_insert(seen, n)) continue;
        out.push_back({WordForm{std::move(n), 1.0f}});
    }
    return out;
}

}  // namespace kz

// Character helpers of the question reader: lenient UTF-8 decoding, the
// Unicode properties the tokenizer tests, lower case and number texts.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "internal.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz::ask_detail {

namespace {

// Continuation bytes have the bit form 10xxxxxx, so the top two bits are enough to know them.
bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence starting at s[i], or 0.
std::size_t sequence_length(std::string_view s, std::size_t i) {
    // Reads s[i] without a test, so the caller must make sure that i is below s.size().
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    // The lead bytes start at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms. A lone
    // continuation byte (0x80 to 0xBF) or a byte above 0xF4 matches no branch and gives 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;  // no overlong forms
        if (b0 == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Must come before s[i + 1] is read: a sequence cut off by the end of the text is malformed
    // and must not be read past the end.
    if (i + len > s.size()) return 0;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b1 < lo || b1 > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (!continuation(static_cast<unsigned char>(s[i + k]))) return 0;
    return len;
}

// `len` must come from sequence_length, as nothing is checked again. The mask 0x7F >> len keeps
// the payload of the lead byte, such as 0x0F for three bytes. For E2 82 AC: 0x2, then 0x82, then
// 0x20AC.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (len == 1) return b0;
    char32_t c = b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return c;
}

bool all_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// `limit` counts decoded characters, not bytes, and the text after it is not looked at.
std::u32string decode_text(std::string_view text, std::size_t limit) {
    std::u32string out;
    out.reserve(std::min(text.size(), limit));
    std::size_t i = 0;
    while (i < text.size() && out.size() < limit) {
        const std::size_t len = sequence_length(text, i);
        if (len == 0) {
            // One bad byte gives one U+FFFD and a step of one byte, so the loop always moves on
            // and picks up again at the next well-formed sequence. A cut-off E2 82 at the end
            // gives two of them.
            out.push_back(U'\uFFFD');
            ++i;
        } else {
            out.push_back(decode_at(text, i, len));
            i += len;
        }
    }
    return out;
}

std::string encode_text(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) append_utf8(out, static_cast<std::int32_t>(c));
    return out;
}

// Uses the same replacement rule as decode_text, so both see the same characters. The result can
// be longer than the input, since one bad byte becomes the three bytes of U+FFFD.
std::string valid_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = sequence_length(text, i);
        if (len == 0) {
            append_utf8(out, 0xFFFD);
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

// Counts the bytes that start a character and cuts before the start of number n + 1, so a
// character is never split. With "aéb" (61 C3 A9 62) and n = 2 the cut is at byte 3. The result is
// a view into `text` and is valid only as long as that is.
std::string_view first_chars(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (continuation(static_cast<unsigned char>(text[i]))) continue;
        if (seen == n) return text.substr(0, i);
        ++seen;
    }
    return text;
}

// A fixed list of the Unicode white space characters, no-break spaces included, so the result does
// not depend on a locale.
bool is_white(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_alphabetic(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Wider than the digits 0 to 9: beyond ASCII it also takes letter numbers such as Roman numeral
// characters, and other numbers such as "½" and "²". A true result does not mean that the
// character can be read as a decimal digit.
bool is_numeric(char32_t c) {
    if (c < 0x80) return is_ascii_digit(c);
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_uppercase(char32_t c) {
    if (c < 0x80) return c >= U'A' && c <= U'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

// ASCII text is changed byte for byte and keeps its length. Other text is made well-formed before
// lower_text gets it, so its byte offsets may no longer match those of the input.
std::string lower_case(std::string_view text) {
    if (all_ascii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    return lower_text(valid_text(text));
}

bool lower_case_starts_with(std::string_view text, std::string_view prefix) {
    // ASCII letters lower one by one, so the lowered start of an ASCII
    // start is the start of the lowered text.
    const std::string_view start = text.substr(0, prefix.size());
    if (!all_ascii(start)) return lower_case(text).starts_with(prefix);
    if (start.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = start[i] >= 'A' && start[i] <= 'Z' ? static_cast<char>(start[i] - 'A' + 'a') : start[i];
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string replace_char(std::string_view text, char from, char to) {
    std::string out(text);
    std::replace(out.begin(), out.end(), from, to);
    return out;
}

std::string remove_char(std::string_view text, char c) {
    std::string out;
    out.reserve(text.size());
    for (char x : text)
        if (x != c) out.push_back(x);
    return out;
}

// There is always at least one piece, and empty pieces are kept: "a,,b" gives "a", "" and "b", and
// an empty text gives one empty piece. The pieces are views into `text`, which must outlive them.
std::vector<std::string_view> split_text(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::optional<double> json_number_value(const json::Value& v) {
    if (!v.is_number()) return std::nullopt;
    return parse_float_text(v.number_text());
}

// JSON has no NaN or infinity, so these become null. Callers that must keep an infinity have to
// deal with it first, as answer_number does.
json::Value double_json(double x) {
    if (!std::isfinite(x)) return json::Value::null();
    if (auto v = json::Value::number(float_repr(x))) return *std::move(v);
    return json::Value::null();
}

// The tolerance is relative to the larger magnitude: at 1e-9, 100 and 100.00000005 are close, as
// 5e-8 is below 1e-7. The floor of 1e-300 keeps the scale above zero, so 0 equals 0, but 0 and
// 1e-12 are not close. Two equal infinities are not close either.
bool close_numbers(double a, double b, double tolerance) {
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    const double scale = std::max({std::fabs(a), std::fabs(b), 1e-300});
    return std::fabs(a - b) <= scale * tolerance;
}

// The result is shared and const, so a caller that wants to change the tokens has to copy them.
// The same holds for the words and labels below.
std::shared_ptr<const std::vector<Token>> text_tokens(std::string_view text) {
    return cached_of_text<std::vector<Token>>(text, [](std::string_view t) { return tokenize_question(t); });
}

std::shared_ptr<const std::vector<std::string>> text_words(std::string_view text) {
    return cached_of_text<std::vector<std::string>>(text, [](std::string_view t) { return content_words(t); });
}

std::shared_ptr<const AskedPhrase> text_phrase(std::string_view text) {
    return cached_of_text<AskedPhrase>(text, [](std::string_view t) {
        const auto tokens = text_tokens(t);
        return asked_phrase(*tokens, 0, tokens->size());
    });
}

std::shared_ptr<const std::vector<std::string>> text_phrase_words(std::string_view text) {
    return cached_of_text<std::vector<std::string>>(text, [](std::string_view t) { return phrase_words(t); });
}

std::shared_ptr<const std::vector<LabelCandidate>> text_labels(std::string_view text) {
    return cached_of_text<std::vector<LabelCandidate>>(text, [](std::string_view t) { return label_candidates(t); });
}

namespace {

thread_local QuestionFacts* current_facts = nullptr;

}  // namespace

QuestionScope::QuestionScope(std::span<const Token> tokens) : outer_(current_facts) {
    facts_.data = tokens.data();
    facts_.size = tokens.size();
    current_facts = &facts_;
}

QuestionScope::~QuestionScope() { current_facts = outer_; }

QuestionFacts* question_facts(std::span<const Token> tokens) {
    QuestionFacts* facts = current_facts;
    return facts && facts->data == tokens.data() && facts->size == tokens.size() && facts->data ? facts : nullptr;
}

}  // namespace kz::ask_detail

/*
 * Turns JSON text into a tree of values and writes such a tree back as text, compact or indented.
 * Parsing moves one cursor through the text by recursive descent; the first failure unwinds every
 * level and becomes an error with offset, line and column. Numbers stay as their source text, so
 * their digits survive a round trip unchanged. Objects are member lists in source order that may
 * repeat a key, and lookup and replacement both take the last match. The typed accessors assert
 * their type, so callers test the type, or ok() on a parse result, first.
 */
#include "kz/json.h"

#include "kz/text.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <type_traits>

namespace kz::json {

// Vectors of values relocate by moving only if the move cannot throw.
static_assert(std::is_nothrow_move_constructible_v<Value>);
static_assert(std::is_nothrow_move_assignable_v<Value>);

namespace {

// The bounds check is part of the test, so the scanner can probe one past the end without checking
// first.
bool is_digit(std::string_view s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// The end matters in both outcomes: parse_number cuts the text there on success and reports that
// offset on failure.
struct NumberScan {
    std::size_t end;  // one past the number; if !ok, where the grammar failed
    bool ok;
};

// Scans a number starting at s[p] by the RFC 8259 grammar
// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
// It stops at the first byte that cannot continue the number.
NumberScan scan_number(std::string_view s, std::size_t p) {
    if (p < s.size() && s[p] == '-') ++p;
    if (!is_digit(s, p)) return {p, false};
    // A leading zero ends the integer part. For "01" the scan therefore succeeds with one
    // character used, and the callers reject what follows.
    if (s[p] == '0') {
        ++p;
    } else {
        while (is_digit(s, p)) ++p;
    }
    if (p < s.size() && s[p] == '.') {
        ++p;
        if (!is_digit(s, p)) return {p, false};
        while (is_digit(s, p)) ++p;
    }
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        ++p;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
        if (!is_digit(s, p)) return {p, false};
        while (is_digit(s, p)) ++p;
    }
    return {p, true};
}

// The scan must reach the end of the text: "1 " and "01" both stop after one character and are
// refused, as is empty text.
bool is_number_text(std::string_view s) {
    NumberScan scan = scan_number(s, 0);
    return scan.ok && scan.end == s.size();
}

// An index past the end counts as a mismatch, which is how a sequence cut off by the end of input
// becomes ill-formed without separate length checks.
bool in_range(std::string_view s, std::size_t i, unsigned char lo, unsigned char hi) {
    if (i >= s.size()) return false;
    auto c = static_cast<unsigned char>(s[i]);
    return c >= lo && c <= hi;
}

// Length (1 to 4) of the well-formed UTF-8 sequence starting at s[p], or 0 if
// it is ill-formed: a stray continuation byte, an overlong form, an encoded
// surrogate, a code point above U+10FFFF or a truncated sequence.
std::size_t utf8_sequence_length(std::string_view s, std::size_t p) {
    // Reads s[p] unchecked, so p must be inside the text; the callers test this beforehand.
    auto b = static_cast<unsigned char>(s[p]);
    if (b < 0x80) return 1;
    // Lead bytes C0 and C1 could only start overlong forms. They match no branch, like stray
    // continuation bytes, and fall through to 0.
    if (b >= 0xC2 && b <= 0xDF) return in_range(s, p + 1, 0x80, 0xBF) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;  // E0 80..9F would be overlong
        unsigned char hi = b == 0xED ? 0x9F : 0xBF;  // ED A0..BF are surrogates
        return in_range(s, p + 1, lo, hi) && in_range(s, p + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        unsigned char lo = b == 0xF0 ? 0x90 : 0x80;  // F0 80..8F would be overlong
        unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;  // F4 90.. is above U+10FFFF
        return in_range(s, p + 1, lo, hi) && in_range(s, p + 2, 0x80, 0xBF) && in_range(s, p + 3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// Tells whether a literal or number runs on into further characters, as in "truex" or "12a".
bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Recursive-descent parser. Recursion happens only when entering an array or
// object, after the depth check, so the stack depth is bounded by max_depth.
// Each parse_* function returns false after recording the first error.
class Parser {
public:
    // Keeps only a view, so the text must outlive the parser.
    Parser(std::string_view text, std::size_t max_depth) : s_(text), max_depth_(max_depth) {}

    ParseResult run() {
        // Parsing straight into the result, instead of moving a finished
        // Value into it, also avoids a false -Wmaybe-uninitialized from GCC 12
        // on the variant move.
        ParseResult result{Value()};
        // parse_value expects the cursor on the first byte of a value, so whitespace is skipped
        // here and, inside containers, after each bracket, comma and colon.
        skip_whitespace();
        if (!parse_value(result.value(), 0)) return make_error();
        skip_whitespace();
        // Exactly one value is allowed: "1 2" parses the 1 and then fails at the 2, while trailing
        // whitespace is accepted.
        if (pos_ != s_.size()) {
            unexpected(pos_, "trailing characters after the value");
            return make_error();
        }
        return result;
    }

private:
    // Separates input that stops within the four digits from a character that is not a hex digit,
    // because the two give different errors.
    enum class Hex { Ok, End, Bad };

    // Returns false so that a caller can record an error and leave in one statement. The message
    // is kept as a pointer, so it must outlive the parser, as string literals do.
    bool fail(std::size_t offset, const char* message) {
        error_offset_ = offset;
        error_message_ = message;
        return false;
    }

    bool fail_end() { return fail(s_.size(), "unexpected end of input"); }

    // For a byte that is not what the grammar expects at `offset`. Ill-formed
    // UTF-8 is reported as such wherever it occurs.
    bool unexpected(std::size_t offset, const char* message) {
        // The end of input is tested first because the UTF-8 check below reads the byte at the
        // offset.
        if (offset >= s_.size()) return fail_end();
        if (utf8_sequence_length(s_, offset) == 0) {
            return fail(offset, "invalid UTF-8");
        }
        return fail(offset, message);
    }

    ParseResult make_error() const {
        ParseError e;
        e.message = error_message_;
        e.offset = error_offset_;
        std::string_view before = s_.substr(0, error_offset_);
        e.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        std::size_t last_newline = before.rfind('\n');
        e.column = last_newline == std::string_view::npos ? error_offset_ + 1 : error_offset_ - last_newline;
        return ParseResult(std::move(e));
    }

    void skip_whitespace() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    // On success the cursor stands just past the value and out holds it. Depth is the number of
    // containers around the value, 0 at the top.
    bool parse_value(Value& out, std::size_t depth) {
        if (pos_ >= s_.size()) return fail_end();
        char c = s_[pos_];
        switch (c) {
        case '{': return parse_object(out, depth);
        case '[': return parse_array(out, depth);
        case '"': {
            std::string text;
            if (!parse_string(text)) return false;
            out = Value::string(std::move(text));
            return true;
        }
        case 't': return parse_literal("true", Value::boolean(true), out);
        case 'f': return parse_literal("false", Value::boolean(false), out);
        case 'n': return parse_literal("null", Value::null(), out);
        default:
            // A number cannot start with '.' or '+', but sending them to the number scanner makes
            // ".5" and "+1" report an invalid number instead of a missing value.
            if (c == '-' || c == '.' || c == '+' || (c >= '0' && c <= '9')) {
                return parse_number(out);
            }
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                return fail(pos_, "invalid literal");
            }
            return unexpected(pos_, "expected a value");
        }
    }

    bool parse_literal(std::string_view word, Value value, Value& out) {
        std::string_view rest = s_.substr(pos_);
        // Input that ends inside a correct beginning, such as "tru", is reported as an early end;
        // "trux" is an invalid literal.
        if (rest.size() < word.size() && word.substr(0, rest.size()) == rest) {
            return fail_end();
        }
        std::size_t end = pos_ + word.size();
        // The word must also stop here: "null," is accepted, but "nullx" and "true1" are not.
        if (rest.substr(0, word.size()) != word || (end < s_.size() && is_word_char(s_[end]))) {
            return fail(pos_, "invalid literal");
        }
        pos_ = end;
        out = std::move(value);
        return true;
    }

    bool parse_number(Value& out) {
        NumberScan scan = scan_number(s_, pos_);
        // A number running straight into more number-like characters ("01",
        // "1.5.3", "0x10") is reported as one malformed number.
        if (!scan.ok || (scan.end < s_.size() && (is_word_char(s_[scan.end]) || s_[scan.end] == '.' ||
                                                  s_[scan.end] == '+' || s_[scan.end] == '-'))) {
            return fail(scan.end, "invalid number");
        }
        // The scan has just verified this exact slice, so the unchecked constructor is enough. No
        // conversion to a binary number takes place, and "1.0" stays "1.0".
        out = Value::number_unchecked(std::string(s_.substr(pos_, scan.end - pos_)));
        pos_ = scan.end;
        return true;
    }

    // Value is complete only when the result is Ok; otherwise it holds the digits read so far.
    Hex read_hex4(std::size_t p, std::uint32_t& value) const {
        value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            if (p + i >= s_.size()) return Hex::End;
            char c = s_[p + i];
            std::uint32_t digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return Hex::Bad;
            }
            value = value * 16 + digit;
        }
        return Hex::Ok;
    }

    // Reads the \uXXXX escape whose backslash is at p.
    bool read_unicode_escape(std::size_t p, std::uint32_t& value) {
        // Skips the backslash and the u to reach the digits. Errors in the digits are reported at
        // the backslash.
        switch (read_hex4(p + 2, value)) {
        case Hex::Ok: return true;
        case Hex::End: return fail_end();
        case Hex::Bad: return fail(p, "invalid escape in string");
        }
        return false;
    }

    // Decodes the escape at p (a backslash) into `out`; advances p past it.
    bool parse_escape(std::size_t& p, std::string& out) {
        if (p + 1 >= s_.size()) return fail_end();
        // Zero stands for "not a one-character escape". This works because none of the simple
        // escapes produces a zero byte.
        char simple = 0;
        switch (s_[p + 1]) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        case 'u': break;
        default: return fail(p, "invalid escape in string");
        }
        if (simple != 0) {
            out.push_back(simple);
            p += 2;
            return true;
        }
        std::uint32_t cp;
        if (!read_unicode_escape(p, cp)) return false;
        // A low surrogate is valid only as the second half of a pair, and that half is consumed
        // below, so meeting one first is an error.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(p, "lone surrogate in string");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate must be followed directly by a low one.
            std::size_t next = p + 6;
            // If the input ends right after the high surrogate, or after just the next backslash,
            // the pair could still have been completed, so the early end is reported.
            if (next >= s_.size() || (s_[next] == '\\' && next + 1 >= s_.size())) {
                return fail_end();
            }
            if (s_[next] != '\\' || s_[next + 1] != 'u') {
                return fail(p, "lone surrogate in string");
            }
            std::uint32_t low;
            if (!read_unicode_escape(next, low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail(p, "lone surrogate in string");
            // Each half supplies ten bits. For D83D and DE00 this is 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            // Passes the first escape of the pair; the common step after the append passes the
            // second, making 12 bytes in total.
            p += 6;
        }
        append_utf8(out, static_cast<std::int32_t>(cp));
        p += 6;
        return true;
    }

    // s_[pos_] is the opening quote.
    bool parse_string(std::string& out) {
        // The scan uses a local position and moves pos_ only at the closing quote. Text is
        // appended to out, so callers pass an empty string.
        std::size_t p = pos_ + 1;
        while (true) {
            if (p >= s_.size()) return fail_end();
            auto c = static_cast<unsigned char>(s_[p]);
            if (c == '"') {
                pos_ = p + 1;
                return true;
            }
            if (c == '\\') {
                if (!parse_escape(p, out)) return false;
            } else if (c < 0x20) {
                // JSON requires control characters to be escaped, so a raw newline or tab inside a
                // string is an error.
                return fail(p, "control character in string");
            } else {
                // Checks and copies one whole character at a time, so a malformed byte is reported
                // at its own offset.
                std::size_t len = utf8_sequence_length(s_, p);
                if (len == 0) return fail(p, "invalid UTF-8");
                out.append(s_.substr(p, len));
                p += len;
            }
        }
    }

    // Consumes the opening bracket and the whitespace after it. The outermost container has depth
    // 0, so a limit of 2 accepts [[]] and refuses the third bracket of [[[]]]; a limit of 0
    // permits scalars only.
    bool enter(std::size_t depth) {
        if (depth >= max_depth_) return fail(pos_, "nesting too deep");
        ++pos_;
        skip_whitespace();
        return true;
    }

    bool parse_array(Value& out, std::size_t depth) {
        if (!enter(depth)) return false;
        std::vector<Value> items;
        // The empty array is settled before the loop, which demands a value on each pass. This
        // also makes a trailing comma an error: in "[1,]" the bracket arrives where a value is
        // expected.
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            out = Value::array(std::move(items));
            return true;
        }
        while (true) {
            Value item;
            if (!parse_value(item, depth + 1)) return false;
            items.push_back(std::move(item));
            skip_whitespace();
            if (pos_ >= s_.size()) return fail_end();
            if (s_[pos_] == ']') {
                ++pos_;
                out = Value::array(std::move(items));
                return true;
            }
            if (s_[pos_] != ',') return unexpected(pos_, "expected ',' or ']'");
            ++pos_;
            skip_whitespace();
        }
    }

    // Follows the same pattern as parse_array, with a key and a colon before each value. The
    // cursor is on the opening brace at entry.
    bool parse_object(Value& out, std::size_t depth) {
        if (!enter(depth)) return false;
        std::vector<Member> members;
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            out = Value::object(std::move(members));
            return true;
        }
        while (true) {
            if (pos_ >= s_.size()) return fail_end();
            // Checked again after each comma, so a trailing comma fails here with the brace found
            // in place of a key.
            if (s_[pos_] != '"') return unexpected(pos_, "expected a string key");
            std::string key;
            if (!parse_string(key)) return false;
            skip_whitespace();
            if (pos_ >= s_.size()) return fail_end();
            if (s_[pos_] != ':') return unexpected(pos_, "expected ':'");
            ++pos_;
            skip_whitespace();
            Value value;
            if (!parse_value(value, depth + 1)) return false;
            // A repeated key is stored as a further member, not merged or refused. Callers that
            // care can ask has_duplicate_keys.
            members.emplace_back(std::move(key), std::move(value));
            skip_whitespace();
            if (pos_ >= s_.size()) return fail_end();
            if (s_[pos_] == '}') {
                ++pos_;
                out = Value::object(std::move(members));
                return true;
            }
            if (s_[pos_] != ',') return unexpected(pos_, "expected ',' or '}'");
            ++pos_;
            skip_whitespace();
        }
    }

    std::string_view s_;
    std::size_t max_depth_;
    // The cursor shared by all parse functions. A failed parse leaves it where it was, since the
    // error offset is kept separately.
    std::size_t pos_ = 0;
    // These two fields have meaning only after a parse function has returned false, when run()
    // passes them to make_error().
    std::size_t error_offset_ = 0;
    const char* error_message_ = "";
};

// Escapes only what JSON requires: quotes, backslashes and control characters. Other bytes,
// including multi-byte UTF-8, are copied as they are.
void write_string(std::string& out, const std::string& s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : s) {
        // Without the unsigned conversion, bytes from 0x80 up could be negative and be taken for
        // control characters below.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

// Appends to a single buffer throughout the recursion, so one instance serves one document and the
// caller takes out at the end.
class Writer {
public:
    // indent < 0 writes the compact form.
    explicit Writer(int indent) : indent_(indent) {}

    // Level is the nesting depth of v. The line break and indentation before v are the caller's
    // job, so the top value starts at the very beginning of the output.
    void write(const Value& v, int level) {
        switch (v.type()) {
        case Type::Null: out += "null"; break;
        case Type::Bool: out += v.as_bool() ? "true" : "false"; break;
        case Type::Number: out += v.number_text(); break;
        case Type::String: write_string(out, v.as_string()); break;
        case Type::Array: {
            const auto& items = v.items();
            // Empty containers stay on one line even in the indented form, because the general
            // path would put a line break between the brackets.
            if (items.empty()) {
                out += "[]";
                break;
            }
            out.push_back('[');
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i > 0) out.push_back(',');
                newline(level + 1);
                write(items[i], level + 1);
            }
            // Goes back to the container's own level, so the closing bracket lines up with the
            // line that opened it.
            newline(level);
            out.push_back(']');
            break;
        }
        case Type::Object: {
            const auto& members = v.members();
            if (members.empty()) {
                out += "{}";
                break;
            }
            out.push_back('{');
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (i > 0) out.push_back(',');
                newline(level + 1);
                write_string(out, members[i].first);
                out += indent_ < 0 ? ":" : ": ";
                write(members[i].second, level + 1);
            }
            newline(level);
            out.push_back('}');
            break;
        }
        }
    }

    std::string out;

private:
    void newline(int level) {
        // This one test keeps line breaks out of the compact form, so the container code can call
        // it unconditionally. An indent of 0 still breaks lines, just without spaces.
        if (indent_ < 0) return;
        out.push_back('\n');
        out.append(static_cast<std::size_t>(level) * static_cast<std::size_t>(indent_), ' ');
    }

    int indent_;
};

}  // namespace

Value Value::null() { return Value(); }

// Naming the alternative explicitly rules out an implicit conversion choosing another one. The
// same form keeps number text and string text apart below.
Value Value::boolean(bool b) { return Value(Data(std::in_place_type<bool>, b)); }

// The checked way in for number text from elsewhere. Text outside the JSON grammar, such as "+1",
// ".5", "NaN" or anything with surrounding spaces, gives nullopt.
std::optional<Value> Value::number(std::string_view text) {
    if (!is_number_text(text)) return std::nullopt;
    return number_unchecked(std::string(text));
}

// The caller guarantees valid number text. It is checked only by the assertion, and the writer
// later emits it verbatim.
Value Value::number_unchecked(std::string text) {
    assert(is_number_text(text));
    return Value(Data(std::in_place_type<NumberText>, NumberText{std::move(text)}));
}

// to_string gives an optional minus and digits without leading zeros, which fits the number
// grammar, and the full 64-bit range stays exact.
Value Value::integer(std::int64_t i) { return number_unchecked(std::to_string(i)); }

// The bytes are stored without a UTF-8 check, so supplying valid text is up to the caller.
Value Value::string(std::string utf8) { return Value(Data(std::in_place_type<std::string>, std::move(utf8))); }

// JSON numbers cannot express infinity, so it is represented by a string that infinity_value
// recognises.
Value infinity(bool negative) { return Value::string(negative ? "-inf" : "inf"); }

// Accepts exactly the two spellings that infinity() produces. An ordinary string "inf" is
// indistinguishable from them and also reads as infinity.
std::optional<double> infinity_value(const Value& v) {
    if (!v.is_string()) return std::nullopt;
    if (v.as_string() == "inf") return std::numeric_limits<double>::infinity();
    if (v.as_string() == "-inf") return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

Value Value::array(std::vector<Value> items) {
    return Value(Data(std::in_place_type<std::vector<Value>>, std::move(items)));
}

// Member order and repeated keys are kept exactly as passed in.
Value Value::object(std::vector<Member> members) {
    return Value(Data(std::in_place_type<std::vector<Member>>, std::move(members)));
}

// With assertions disabled, std::get still throws on a wrong type; this holds for the other typed
// accessors too.
bool Value::as_bool() const {
    assert(is_bool());
    return std::get<bool>(data_);
}

const std::string& Value::number_text() const {
    assert(is_number());
    return std::get<NumberText>(data_).text;
}

const std::string& Value::as_string() const {
    assert(is_string());
    return std::get<std::string>(data_);
}

const std::vector<Value>& Value::items() const {
    assert(is_array());
    return std::get<std::vector<Value>>(data_);
}

// Hands out the stored vector itself, so changes apply to this value directly.
std::vector<Value>& Value::items() {
    assert(is_array());
    return std::get<std::vector<Value>>(data_);
}

const std::vector<Member>& Value::members() const {
    assert(is_object());
    return std::get<std::vector<Member>>(data_);
}

std::vector<Member>& Value::members() {
    assert(is_object());
    return std::get<std::vector<Member>>(data_);
}

// Searches from the back so that the last duplicate wins: in {"a":1,"a":2} the key a gives 2. The
// pointer leads into the member list, and adding or removing members can invalidate it.
const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const auto& ms = members();
    for (auto it = ms.rbegin(); it != ms.rend(); ++it) {
        if (it->first == key) return &it->second;
    }
    return nullptr;
}

// The value must already be an object. Earlier duplicates of the key stay in place, and a new key
// goes to the end.
void Value::set(std::string key, Value v) {
    // The last member with the key is the one find() sees, so that is the
    // one replaced.
    auto& ms = members();
    for (auto it = ms.rbegin(); it != ms.rend(); ++it) {
        if (it->first == key) {
            it->second = std::move(v);
            return;
        }
    }
    ms.emplace_back(std::move(key), std::move(v));
}

void Value::push_back(Value v) { items().push_back(std::move(v)); }

// Vectors compare element by element, so member order counts: {"a":1,"b":2} and {"b":2,"a":1} are
// not equal.
bool Value::operator==(const Value& other) const { return data_ == other.data_; }

// Looks at this object's own keys, not at nested objects. Sorting brings equal keys together, and
// sorting views instead of the members leaves their order alone and copies no strings.
bool has_duplicate_keys(const Value& object) {
    if (!object.is_object()) return false;
    std::vector<std::string_view> keys;
    keys.reserve(object.members().size());
    for (const auto& m : object.members()) keys.push_back(m.first);
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

std::string ParseError::text() const {
    return message + " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Requires ok(); error() below requires the opposite, since the result holds one or the other.
const Value& ParseResult::value() const {
    assert(ok());
    return std::get<Value>(result_);
}

Value& ParseResult::value() {
    assert(ok());
    return std::get<Value>(result_);
}

const ParseError& ParseResult::error() const {
    assert(!ok());
    return std::get<ParseError>(result_);
}

// The parser and its view last only for this call; the strings and numbers in the result are
// copies, so the text may go away afterwards.
ParseResult parse(std::string_view text, std::size_t max_depth) { return Parser(text, max_depth).run(); }

std::string write(const Value& v) {
    Writer w(-1);
    w.write(v, 0);
    // Returning a member does not move it implicitly, so without std::move the whole output would
    // be copied.
    return std::move(w.out);
}

std::string write_pretty(const Value& v, int indent) {
    // A negative indent would select the compact form, so it is raised to 0, which still puts each
    // element on its own line.
    Writer w(std::max(indent, 0));
    w.write(v, 0);
    return std::move(w.out);
}

}  // namespace kz::json

// The methods of Str values. Texts are UTF-8; positions, lengths and counts
// are in characters (Unicode scalar values). Character properties and case
// mappings come from ICU.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>

#include "internal.h"
#include "kz/py.h"
#include "kz/text.h"

namespace kz {

namespace {

using Args = std::span<const PyValue>;

// ICU's UTF-8 macros work on unsigned bytes, while a char may be signed.
const std::uint8_t* bytes(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Decodes the text with macros that do not validate, so it must be well-formed UTF-8. The byte
// count is an upper bound for the number of characters.
std::vector<UChar32> code_points(std::string_view s) {
    std::vector<UChar32> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        UChar32 c;
        U8_NEXT_UNSAFE(bytes(s), i, c);
        out.push_back(c);
    }
    return out;
}

// The byte offset of character k (at most the number of characters).
std::size_t byte_of_char(std::string_view s, std::size_t k) {
    // Walks from the start, as characters differ in length. In "aéb", character 2 is at byte 3. A
    // k past the end yields the size of the text.
    std::size_t i = 0;
    for (; k > 0 && i < s.size(); --k) U8_FWD_1_UNSAFE(bytes(s), i);
    return i;
}

// Uses the Unicode White_Space property, so a no-break space counts as well as the ASCII blanks.
bool is_space(UChar32 c) { return u_isUWhiteSpace(c); }

PyResult text(std::string s) { return new_str(s); }

// Byte counts of texts to be built, saturated rather than wrapped, so that
// check_text_size sees every oversized result.
std::size_t times(std::size_t count, std::size_t unit) {
    // The division tests for overflow before the product is formed; a unit of zero must not reach
    // it.
    if (unit != 0 && count > SIZE_MAX / unit) return SIZE_MAX;
    return count * unit;
}
std::size_t add_sat(std::size_t a, std::size_t b) { return b > SIZE_MAX - a ? SIZE_MAX : a + b; }

// ---- Start positions ----

// The start of the searched tail: its character position and byte offset.
struct Tail {
    // Both forms are kept because the search runs on bytes while the reported position is in
    // characters.
    std::int64_t pos;
    std::size_t byte;
};

// The optional start argument of find, index, count and endswith; nothing
// when it lies past the end of the text.
Result<std::optional<Tail>> start_arg(std::string_view s, Args args) {
    if (args.size() < 2 || args[1].is(Kind::None)) return std::optional<Tail>(Tail{0, 0});
    KZ_TRY(const std::int64_t d, value_to_i64(args[1]));
    const auto n = static_cast<std::int64_t>(char_count(s));
    // With n = 5, 2 stays 2, -2 becomes 3, -9 is raised to 0, and 9 is cut to 6, which marks it as
    // past the end. Position n itself is valid: the tail is empty, and an empty text can still be
    // found there.
    const std::int64_t pos = d >= 0 ? std::min(d, n + 1) : std::max(n + d, std::int64_t{0});
    if (pos > n) return std::optional<Tail>();
    return std::optional<Tail>(Tail{pos, byte_of_char(s, static_cast<std::size_t>(pos))});
}

// ---- Stripping, splitting, joining, replacing ----

enum class Ends { Both, Left, Right };

// Moves a byte offset inward from each requested end until a character must stay, then copies what
// lies between.
PyResult strip(std::string_view s, Args args, Ends ends) {
    std::vector<UChar32> set;
    const bool white = args.empty();
    if (!white) {
        KZ_TRY(std::string_view chars, text_arg(args, 0));
        // The argument is a set of characters, not a prefix or suffix: "xyaxy" stripped of "yx"
        // gives "a".
        set = code_points(chars);
    }
    auto removed = [&](UChar32 c) { return white ? is_space(c) : std::find(set.begin(), set.end(), c) != set.end(); };
    std::size_t begin = 0, end = s.size();
    if (ends != Ends::Right) {
        // Whole characters are decoded at each step, so the cut cannot fall inside one.
        while (begin < end) {
            std::size_t next = begin;
            UChar32 c;
            U8_NEXT_UNSAFE(bytes(s), next, c);
            if (!removed(c)) break;
            begin = next;
        }
    }
    if (ends != Ends::Left) {
        // Stops at `begin`, so a text whose characters are all removed becomes empty and the
        // offsets do not cross.
        while (end > begin) {
            std::size_t prev = end;
            UChar32 c;
            U8_PREV_UNSAFE(bytes(s), prev, c);
            if (!removed(c)) break;
            end = prev;
        }
    }
    return new_str(s.substr(begin, end - begin));
}

// Without an argument it splits at white space, otherwise at the given text. The two differ at the
// edges: the empty text yields an empty list in the first form and one empty piece for a non-empty
// separator.
PyResult split(std::string_view s, Args args) {
    std::vector<PyValue> parts;
    if (args.empty()) {
        // Runs of white space separate the pieces; no piece is empty.
        std::size_t i = 0, start = 0;
        bool in_piece = false;
        while (i < s.size()) {
            // Offset of the current character, kept because U8_NEXT_UNSAFE moves i past it. A
            // piece ends here when the character is white space, or starts here when it is not.
            const std::size_t at = i;
            UChar32 c;
            U8_NEXT_UNSAFE(bytes(s), i, c);
            if (is_space(c)) {
                if (in_piece) parts.push_back(new_str(s.substr(start, at - start)));
                in_piece = false;
            } else if (!in_piece) {
                in_piece = true;
                start = at;
            }
        }
        // A piece that runs to the end of the text has no white space after it to close it.
        if (in_piece) parts.push_back(new_str(s.substr(start)));
        return new_list(std::move(parts));
    }
    KZ_TRY(std::string_view sep, text_arg(args, 0));
    if (sep.empty()) {
        // The empty separator matches at every character boundary, both
        // ends included.
        parts.push_back(new_str(""));
        std::size_t i = 0;
        // With the empty pieces at both ends, "ab" gives "", "a", "b", "".
        while (i < s.size()) {
            const std::size_t at = i;
            U8_FWD_1_UNSAFE(bytes(s), i);
            parts.push_back(new_str(s.substr(at, i - at)));
        }
        parts.push_back(new_str(""));
        return new_list(std::move(parts));
    }
    std::size_t start = 0;
    // Adjacent separators produce empty pieces: "a,,b" at "," gives "a", "", "b".
    for (std::size_t at; (at = s.find(sep, start)) != std::string_view::npos; start = at + sep.size())
        parts.push_back(new_str(s.substr(start, at - start)));
    // What follows the last separator is added even when empty, so k separators give k + 1 pieces.
    parts.push_back(new_str(s.substr(start)));
    return new_list(std::move(parts));
}

// Works in two passes: the first checks the types and adds up the size, the second builds the text
// in one allocation.
PyResult join(std::string_view sep, Args args) {
    if (args.empty()) return type_error("join");
    KZ_TRY(std::vector<PyValue> items, value_to_vec(args[0]));
    std::size_t size = 0;
    for (const PyValue& item : items) {
        if (!item.is(Kind::Str)) return type_error("a str is required");
        size += item.str().size();
    }
    // An empty list is left out because size() - 1 would wrap around. Three items of 2 bytes with
    // a separator of 1 byte need 6 + 2 = 8 bytes.
    if (!items.empty()) size = add_sat(size, times(items.size() - 1, sep.size()));
    KZ_CHECK(check_text_size(size));
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i].str();
    }
    return text(std::move(out));
}

// The byte offsets of the non-overlapping occurrences of a non-empty sub at
// or after `from`, scanning from the left.
std::vector<std::size_t> occurrences(std::string_view s, std::string_view sub, std::size_t from) {
    // Each search resumes after the previous match, so "aa" in "aaaa" is found at 0 and 2. An
    // empty `sub` would not advance `from`, and the loop would not end.
    std::vector<std::size_t> out;
    for (std::size_t at; (at = s.find(sub, from)) != std::string_view::npos; from = at + sub.size()) out.push_back(at);
    return out;
}

PyResult replace(std::string_view s, Args args) {
    KZ_TRY(std::string_view old, text_arg(args, 0));
    KZ_TRY(std::string_view repl, text_arg(args, 1));
    std::string out;
    if (old.empty()) {
        // Matches at the start, between every two characters and at the end.
        const std::size_t n = char_count(s);
        // n characters have n + 1 places for the replacement: "ab" with "-" becomes "-a-b-", which
        // is 2 + 3 = 5 bytes.
        const std::size_t size = add_sat(s.size(), times(n + 1, repl.size()));
        KZ_CHECK(check_text_size(size));
        out.reserve(size);
        out += repl;
        std::size_t i = 0;
        while (i < s.size()) {
            const std::size_t at = i;
            U8_FWD_1_UNSAFE(bytes(s), i);
            out += s.substr(at, i - at);
            out += repl;
        }
        return text(std::move(out));
    }
    const std::vector<std::size_t> at = occurrences(s, old, 0);
    // The matches do not overlap, so their total length is at most s.size() and the subtraction
    // cannot wrap. Replacing X by "yy" in "aXbXc" gives 5 - 2 + 4 = 7 bytes.
    const std::size_t size = add_sat(s.size() - at.size() * old.size(), times(at.size(), repl.size()));
    KZ_CHECK(check_text_size(size));
    out.reserve(size);
    std::size_t prev = 0;
    for (std::size_t a : at) {
        out += s.substr(prev, a - prev);
        out += repl;
        // `prev` is the end of the last match, and so the start of the text still to be copied.
        prev = a + old.size();
    }
    out += s.substr(prev);
    return text(std::move(out));
}

// ---- Searching ----

enum class Search { Find, Index, Count };

// Serves find, index and count, which share their arguments. They differ in how they report a
// missing text: -1, an error and 0.
PyResult search(std::string_view s, Args args, Search what) {
    KZ_TRY(std::string_view sub, text_arg(args, 0));
    KZ_TRY(std::optional<Tail> tail, start_arg(s, args));
    if (!tail) {
        if (what == Search::Index) return value_error("substring not found");
        return PyValue::from_int(what == Search::Find ? -1 : 0);
    }
    if (what == Search::Count) {
        // An empty text matches at every character boundary of the tail: in "abc" from position 1
        // the tail is "bc", giving 2 + 1 = 3.
        if (sub.empty()) return PyValue::from_int(static_cast<std::int64_t>(char_count(s.substr(tail->byte)) + 1));
        return PyValue::from_int(static_cast<std::int64_t>(occurrences(s, sub, tail->byte).size()));
    }
    // Searching bytes is enough for UTF-8: the first byte of a character is never a continuation
    // byte, so a match starts at a character boundary.
    const std::size_t at = s.find(sub, tail->byte);
    if (at == std::string_view::npos) {
        if (what == Search::Index) return value_error("substring not found");
        return PyValue::from_int(-1);
    }
    // Only the characters between the start and the match are counted. For "éab".find("b", 1) the
    // tail starts at byte 2, the match is at byte 3, and the result is 1 + 1 = 2.
    return PyValue::from_int(tail->pos + static_cast<std::int64_t>(char_count(s.substr(tail->byte, at - tail->byte))));
}

PyResult endswith(std::string_view s, Args args) {
    KZ_TRY(std::optional<Tail> tail, start_arg(s, args));
    if (!tail) return PyValue::from_bool(false);
    // The suffix has to lie within the tail, so "abc" does not end with "abc" from position 1.
    const std::string_view t = s.substr(tail->byte);
    if (!args.empty() && args[0].is(Kind::Tuple)) {
        // One matching item is enough, and the items after it are not examined. An empty tuple
        // gives false.
        for (const PyValue& item : args[0].items()) {
            if (!item.is(Kind::Str)) return type_error("a str is required");
            if (t.ends_with(item.str())) return PyValue::from_bool(true);
        }
        return PyValue::from_bool(false);
    }
    KZ_TRY(std::string_view suffix, text_arg(args, 0));
    return PyValue::from_bool(t.ends_with(suffix));
}

// ---- Character classes and case ----

template <class Pred>
bool all_chars(std::string_view s, Pred pred) {
    // The empty text passes, so callers for which it must fail test for it themselves.
    std::size_t i = 0;
    while (i < s.size()) {
        UChar32 c;
        U8_NEXT_UNSAFE(bytes(s), i, c);
        if (!pred(c)) return false;
    }
    return true;
}

// At least one alphabetic character and no character of the other case.
bool cased_as(std::string_view s, UBool (*other_case)(UChar32)) {
    bool alpha = false;
    // The scan stops at the first character of the other case. `alpha` may then be incomplete, but
    // the answer is false in that case anyway. "A1" passes as upper case, while "1" fails for lack
    // of a letter.
    const bool none_other = all_chars(s, [&](UChar32 c) {
        alpha = alpha || u_isUAlphabetic(c);
        return !other_case(c);
    });
    return alpha && none_other;
}

// The character-class tests by name; nothing for any other name.
std::optional<bool> char_class(std::string_view s, std::string_view name) {
    // Only the ASCII digits count here, unlike isalpha and isspace, which follow Unicode
    // properties.
    if (name == "isdigit") return !s.empty() && all_chars(s, [](UChar32 c) { return c >= '0' && c <= '9'; });
    if (name == "isascii") return all_chars(s, [](UChar32 c) { return c < 0x80; });
    if (name == "isalpha") return !s.empty() && all_chars(s, [](UChar32 c) { return u_isUAlphabetic(c) != 0; });
    if (name == "isupper") return cased_as(s, u_isULowercase);
    if (name == "islower") return cased_as(s, u_isUUppercase);
    if (name == "isspace") return !s.empty() && all_chars(s, is_space);
    // Tells str_method that the name is not a class test, so that it goes on to the other methods.
    return std::nullopt;
}

// The full Unicode case mapping of a whole text (root locale, so a capital
// sigma lowers to the final form where the Final_Sigma condition holds).
Result<std::string> case_map(std::string_view s, bool upper) {
    // Bounds the input before the mapping. The output can differ in length, as "ß" becomes "SS" in
    // upper case.
    KZ_CHECK(check_text_size(s.size()));
    return upper ? upper_text(s) : lower_text(s);
}

// Every piece between single spaces: its first character uppercased, the
// rest lowercased on its own.
Result<std::string> title(std::string_view s) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        // Only the space character starts a new piece; after a tab the letters are lowercased like
        // the rest. Two spaces in a row enclose an empty piece, and both are kept: "hELLO  wORLD"
        // becomes "Hello  World".
        const std::size_t space = s.find(' ', start);
        const std::string_view piece = s.substr(start, space == std::string_view::npos ? s.npos : space - start);
        if (!piece.empty()) {
            std::size_t first = 0;
            U8_FWD_1_UNSAFE(bytes(piece), first);
            KZ_TRY(std::string head, case_map(piece.substr(0, first), true));
            KZ_TRY(std::string rest, case_map(piece.substr(first), false));
            out += head;
            out += rest;
        }
        if (space == std::string_view::npos) break;
        out.push_back(' ');
        start = space + 1;
    }
    return out;
}

// ---- Justifying and translating ----

enum class Justify { Left, Right, Center };

// The bytes of a text padded with pad > 0 fill characters of `unit` bytes,
// saturated rather than wrapped for a huge width.
std::size_t padded_size(std::size_t text_bytes, std::int64_t pad, std::size_t unit) {
    return add_sat(text_bytes, times(static_cast<std::size_t>(pad), unit));
}

// Pads to a width in characters, though the size limit is checked in bytes, since a fill character
// may take several.
PyResult justify(const PyValue& self, Args args, Justify how) {
    const std::string_view s = self.str();
    if (args.empty()) return type_error("width");
    KZ_TRY(std::int64_t width, value_to_i64(args[0]));
    std::string fill = " ";
    if (args.size() >= 2) {
        KZ_TRY(std::string_view f, text_arg(args, 1));
        if (!f.empty()) {
            // Only the first character of the fill text is used. An empty one leaves the default
            // space.
            std::size_t first = 0;
            U8_FWD_1_UNSAFE(bytes(f), first);
            fill = std::string(f.substr(0, first));
        }
    }
    const auto n = static_cast<std::int64_t>(char_count(s));
    // A width that is already reached, zero and negative ones included, returns the receiver
    // itself. Past this point pad is positive and cannot overflow, as n is not negative.
    if (width <= n) return self;
    const std::int64_t pad = width - n;
    KZ_CHECK(check_text_size(padded_size(s.size(), pad, fill.size())));
    std::int64_t left = 0;
    switch (how) {
    case Justify::Left: left = 0; break;
    case Justify::Right: left = pad; break;
    // An odd pad cannot be halved evenly; the extra character goes left only when the width is odd
    // too. "ab" in width 5 has pad 3 and gets 2 left and 1 right; "abc" in width 4 has pad 1 and
    // gets it on the right.
    case Justify::Center: left = pad / 2 + ((pad & width & 1) ? 1 : 0); break;
    }
    std::string out;
    for (std::int64_t k = 0; k < left; ++k) out += fill;
    out += s;
    for (std::int64_t k = left; k < pad; ++k) out += fill;
    return text(std::move(out));
}

PyResult zfill(const PyValue& self, Args args) {
    const std::string_view s = self.str();
    if (args.empty()) return type_error("zfill");
    KZ_TRY(std::int64_t width, value_to_i64(args[0]));
    const auto n = static_cast<std::int64_t>(char_count(s));
    if (width <= n) return self;
    const std::int64_t pad = width - n;
    KZ_CHECK(check_text_size(padded_size(s.size(), pad, 1)));
    // A leading sign stays in front of the zeros: "-42" filled to 5 has pad 2 and becomes "-0042".
    // The sign counts towards the width.
    const bool sign = !s.empty() && (s[0] == '+' || s[0] == '-');
    std::string out;
    if (sign) out.push_back(s[0]);
    out.append(static_cast<std::size_t>(pad), '0');
    out += s.substr(sign ? 1 : 0);
    return text(std::move(out));
}

PyResult translate(std::string_view s, Args args) {
    KZ_TRY(PyValue table, required_arg(args, 0, "translate"));
    // An empty text is answered before the type of the table is checked.
    if (s.empty()) return new_str("");
    if (!table.is(Kind::Dict)) return type_error("unsupported operand for translate");
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        UChar32 c;
        U8_NEXT_UNSAFE(bytes(s), i, c);
        // The table is keyed by code point, so "a" is looked up as the integer 97. A character
        // without an entry is copied unchanged, and one mapped to None is dropped.
        const DictPair* pair = dict_find(table, PyValue::from_int(c));
        if (!pair) {
            out += s.substr(at, i - at);
            continue;
        }
        const PyValue& v = pair->second;
        if (v.is(Kind::None)) continue;
        if (v.is(Kind::Int)) {
            const std::int64_t cp = v.as_int();
            // Surrogates and values above 0x10FFFF are not Unicode scalar values and have no UTF-8
            // form.
            if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return value_error("chr() arg not in range");
            append_utf8(out, static_cast<std::int32_t>(cp));
        } else if (v.is(Kind::Str)) {
            // The final size is not known ahead, as a replacement may be of any length, so the
            // limit is checked before each text is appended.
            KZ_CHECK(check_text_size(out.size() + v.str().size()));
            out += v.str();
        } else {
            return type_error("character mapping must return integer, None or str");
        }
    }
    return text(std::move(out));
}

}  // namespace

// Most methods get a view of the text. The padding methods take the value itself, because they
// return it unchanged when there is nothing to pad.
PyResult str_method(const PyValue& self, std::string_view name, Args args) {
    const std::string_view s = self.str();
    if (name == "strip") return strip(s, args, Ends::Both);
    if (name == "lstrip") return strip(s, args, Ends::Left);
    if (name == "rstrip") return strip(s, args, Ends::Right);
    if (name == "split") return split(s, args);
    if (name == "join") return join(s, args);
    if (name == "replace") return replace(s, args);
    if (name == "find") return search(s, args, Search::Find);
    if (name == "index") return search(s, args, Search::Index);
    if (name == "count") return search(s, args, Search::Count);
    if (name == "endswith") return endswith(s, args);
    if (std::optional<bool> b = char_class(s, name)) return PyValue::from_bool(*b);
    if (name == "upper" || name == "lower") {
        KZ_TRY(std::string out, case_map(s, name == "upper"));
        return text(std::move(out));
    }
    if (name == "title") {
        KZ_TRY(std::string out, title(s));
        return text(std::move(out));
    }
    if (name == "ljust") return justify(self, args, Justify::Left);
    if (name == "rjust") return justify(self, args, Justify::Right);
    if (name == "center") return justify(self, args, Justify::Center);
    if (name == "zfill") return zfill(self, args);
    if (name == "translate") return translate(s, args);
    return unsupported_error("str." + std::string(name));
}

}  // namespace kz

// Regular expressions on the PCRE2 engine: translation of Python's pattern
// syntax, the per-thread cache of compiled patterns, the matching operations
// and Match values.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <functional>

#include "kz/py.h"
#include "kz/pyre.h"

namespace kz {

namespace {

// Bounds of one search: backtracking steps and the engine's heap (KiB).
constexpr std::uint32_t kMatchLimit = 1'000'000;
// In KiB, so 20 * 1024 is 20 MiB. A search that passes this bound or the step bound comes back
// from the engine as a negative code, which Matcher::run turns into a re.error, not into "no
// match".
constexpr std::uint32_t kHeapLimitKiB = 20 * 1024;

// The width is read from the lead byte alone, so the argument must be the first byte of a
// character: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3. A continuation byte would be counted as a
// lead of width 2.
std::size_t utf8_width(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Characters in text[from, to).
std::size_t chars_between(std::string_view text, std::size_t from, std::size_t to) {
    // Continuation bytes have the form 10xxxxxx and are not counted, so each character counts
    // once, by its lead byte: "é1" is the bytes C3 A9 31 and gives 2. Both offsets must lie within
    // the text.
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    return n;
}

// The byte offset one character after `at` (one byte past the end at the end).
std::size_t next_char(std::string_view text, std::size_t at) {
    // Going past the end is what stops the loops that run while at <= text.size(): they still try
    // the end position once, then leave.
    if (at >= text.size()) return at + 1;
    // The clamp keeps a sequence cut short at the end of the text from giving an offset beyond it.
    return std::min(text.size(), at + utf8_width(static_cast<unsigned char>(text[at])));
}

std::string engine_message(int code) {
    std::array<PCRE2_UCHAR, 256> buf{};
    // A negative result means that the engine does not know the code or that the text did not fit
    // the buffer; the bare number is reported then. Otherwise n is the length without the closing
    // zero.
    const int n = pcre2_get_error_message(code, buf.data(), buf.size());
    if (n < 0) return "engine error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
}

// The match limits of this thread's searches.
class MatchContext {
public:
    MatchContext() : ctx_(pcre2_match_context_create(nullptr)) {
        pcre2_set_match_limit(ctx_, kMatchLimit);
        pcre2_set_heap_limit(ctx_, kHeapLimitKiB);
    }
    ~MatchContext() { pcre2_match_context_free(ctx_); }
    // The context is freed in the destructor, so a copy would free it twice.
    MatchContext(const MatchContext&) = delete;
    MatchContext& operator=(const MatchContext&) = delete;
    pcre2_match_context* get() const { return ctx_; }

private:
    pcre2_match_context* ctx_;
};

pcre2_match_context* match_context() {
    // Created at the first search of a thread and freed when the thread ends. Every Matcher of the
    // thread uses it, and no lock is needed.
    thread_local MatchContext ctx;
    return ctx.get();
}

// Runs regexes of one pattern over one text. The text is checked for valid
// UTF-8 by the first search only.
class Matcher {
public:
    // One offset pair per group and one for the whole match. The same block serves all four
    // regexes of a pattern, since the text wrapped around the body adds no capturing group. The
    // pattern and the text are only referred to, so both must outlive the Matcher.
    Matcher(const CompiledPattern& p, std::string_view text)
        : pattern_(p), text_(text), data_(pcre2_match_data_create(p.group_count + 1, nullptr)) {}
    ~Matcher() { pcre2_match_data_free(data_); }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // true with `out` filled when `re` matches from byte `start`, false when
    // it does not; an engine error is a re.error.
    Result<bool> run(const Regex& re, std::size_t start, std::uint32_t options, Captures& out) {
        // Skipping the check is allowed only for a text already known to be valid UTF-8; the
        // engine's behaviour is undefined otherwise. If the first search reports bad UTF-8, the
        // callers return that error and run no further search on the text.
        if (!checked_) {
            checked_ = true;
        } else {
            options |= PCRE2_NO_UTF_CHECK;
        }
        const int rc = pcre2_match(re.code(), reinterpret_cast<PCRE2_SPTR>(text_.data()), text_.size(), start, options,
                                   data_, match_context());
        // Finding nothing is an ordinary answer. The other negative codes, such as an exceeded
        // limit or invalid UTF-8, are errors.
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        if (rc < 0) return re_error(engine_message(rc));
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
        const std::uint32_t pairs = pcre2_get_ovector_count(data_);
        // Every slot is reset first, so a caller can reuse one Captures over many searches without
        // spans of an earlier match remaining in groups that took no part in this one.
        out.assign(pattern_.group_count + 1, GroupSpan{});
        for (std::uint32_t g = 0; g <= pattern_.group_count && g < pairs; ++g) {
            if (ov[2 * g] == PCRE2_UNSET) continue;
            // A \K inside a lookahead can place the start of a match after its end. Raising the
            // end to the start makes that an empty span; otherwise end - start would wrap round to
            // a huge length in span_text.
            out[g] = GroupSpan{true, ov[2 * g], std::max(ov[2 * g], ov[2 * g + 1])};
        }
        return true;
    }

private:
    const CompiledPattern& pattern_;
    std::string_view text_;
    pcre2_match_data* data_;
    bool checked_ = false;
};

// A group that took no part reads as empty text here and as None in group_text_or_none. findall
// and replacement templates use the first form, split and Match.group the second.
std::string_view span_text(std::string_view text, const GroupSpan& g) {
    return g.participated ? text.substr(g.start, g.end - g.start) : std::string_view();
}

PyValue group_text_or_none(std::string_view text, const GroupSpan& g) {
    return g.participated ? new_str(span_text(text, g)) : PyValue::none();
}

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A quantifier body between braces: "m", "m,", "m,n" or ",n".
bool is_quantifier_body(std::string_view body) {
    // Only a body accepted here becomes a quantifier in translate_pattern_names; other braces are
    // escaped as literal text. "3", "2,", "2,5" and ",5" pass, while "", "x" and "1,2,3" do not.
    // The empty body fails because all_digits refuses an empty string.
    const std::size_t comma = body.find(',');
    if (comma == std::string_view::npos) return all_digits(body);
    const std::string_view lo = body.substr(0, comma);
    const std::string_view hi = body.substr(comma + 1);
    if (lo.empty()) return all_digits(hi);
    return all_digits(lo) && (hi.empty() || all_digits(hi));
}

// Python's white space, the characters of str.isspace(): \s in a pattern,
// as the members of a class, and the complement for \S.
constexpr const char* kSpaceMembers =
    "\\x{9}-\\x{d}\\x{1c}-\\x{20}\\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{"
    "3000}";
// Written out as ranges because a negated class cannot be nested inside another class, which a
// pattern like [\S,] would need. The ranges are exactly the gaps of kSpaceMembers, for example
// 21-84 between 20 and 85, so a change to one list must be made in the other too.
constexpr const char* kNonSpaceMembers =
    "\\x{0}-\\x{8}\\x{e}-\\x{1b}\\x{21}-\\x{84}\\x{86}-\\x{9f}\\x{a1}-\\x{167f}\\x{1681}-\\x{1fff}\\x{200b}-\\x{2027}"
    "\\x{202a}-\\x{202e}\\x{2030}-\\x{205e}\\x{2060}-\\x{2fff}\\x{3001}-\\x{10ffff}";

// The longest group name the engine holds, in bytes.
constexpr std::size_t kEngineNameLimit = 32;

bool is_ascii_word(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A name the engine holds as it is.
bool engine_name(std::string_view name) {
    // This looks at length and characters only. An empty name or one that begins with a digit
    // passes, so needs_internal_name rules those out before it asks.
    return name.size() <= kEngineNameLimit && std::all_of(name.begin(), name.end(), is_ascii_word);
}

// A group name as Python reads one (an identifier; non-ASCII characters are
// taken as letters) that the engine cannot hold as it is.
bool needs_internal_name(std::string_view name) {
    // False leaves the name as written, for the engine to accept or to report. "größe" needs an
    // internal name because of its non-ASCII bytes, and so does an ASCII name of 33 letters; "a-b"
    // does not, since '-' is in no Python identifier.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || engine_name(name)) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return is_ascii_word(c) || (c & 0x80) != 0; });
}

// The names of the groups (?P<name>...) of a pattern, outside classes and
// escapes, in order.
std::vector<std::string_view> defined_group_names(std::string_view p) {
    std::vector<std::string_view> names;
    bool in_class = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\') {
            // The escaped character is skipped inside classes too, so \[ opens no class and \]
            // closes none.
            ++i;
        } else if (in_class) {
            if (c == ']') in_class = false;
        } else if (c == '[') {
            in_class = true;
            // A ']' first in the class, or first after '^', is a member and must not end it. In
            // []a(?P<x>] the class runs to the last ']', and no group is defined there.
            if (i + 1 < p.size() && p[i + 1] == '^') ++i;
            if (i + 1 < p.size() && p[i + 1] == ']') ++i;
        } else if (p.substr(i, 4) == "(?P<") {
            const std::size_t close = p.find('>', i + 4);
            if (close == std::string_view::npos) break;
            names.push_back(p.substr(i + 4, close - i - 4));
            i = close;
        }
    }
    return names;
}

}  // namespace

// ---- Patterns and their cache ----------------------------------------------------

Regex::~Regex() {
    if (code_) pcre2_code_free(code_);
}

std::size_t PatternCache::KeyHash::operator()(const std::pair<std::string, std::uint64_t>& k) const {
    // The pair is hashed as one key. Entries whose hashes collide are still told apart by
    // comparing text and flags, so a collision costs time but never returns another pattern.
    return std::hash<std::string>{}(k.first) ^ (std::hash<std::uint64_t>{}(k.second) * 0x9E3779B97F4A7C15ULL);
}

PatternRef PatternCache::lookup(std::string_view text, std::uint64_t flags) const {
    // The key owns its text, so even a lookup copies the pattern. A miss gives a null reference.
    auto it = map_.find({std::string(text), flags});
    return it == map_.end() ? nullptr : it->second;
}

void PatternCache::insert(std::string_view text, std::uint64_t flags, PatternRef pattern) {
    map_.insert_or_assign({std::string(text), flags}, std::move(pattern));
}

ErrorKind re_error(std::string_view message) { return other_error("re.error: " + std::string(message)); }

Result<std::string> translate_pattern(std::string_view p) {
    // The table of renamed groups is dropped here. Code that reports group names needs
    // translate_pattern_names, as compile_pattern does, or it would show the internal ones.
    KZ_TRY(TranslatedPattern t, translate_pattern_names(p));
    return std::move(t.text);
}

Result<TranslatedPattern> translate_pattern_names(std::string_view p) {
    TranslatedPattern result;
    // Internal names "_1", "_2", ... that no group of the pattern uses.
    const std::vector<std::string_view> names = defined_group_names(p);
    auto internal_name = [&](std::string_view name) -> std::string {
        // A name met before gets the same internal name again. This ties a reference to its group:
        // (?P<é>a)(?P=é) becomes (?P<_1>a)(?P=_1).
        for (const auto& [internal, original] : result.renamed)
            if (original == name) return internal;
        for (std::size_t k = result.renamed.size() + 1;; ++k) {
            std::string candidate = "_" + std::to_string(k);
            if (std::find(names.begin(), names.end(), candidate) == names.end()) {
                result.renamed.emplace_back(candidate, std::string(name));
                return candidate;
            }
        }
    };
    auto is_renamed = [&](std::string_view name) {
        return std::any_of(result.renamed.begin(), result.renamed.end(),
                           [&](const auto& r) { return r.second == name; });
    };
    std::string& out = result.text;
    out.reserve(p.size() + 8);
    bool in_class = false;
    std::size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        if (c == '\\') {
            // The check comes before p[i + 1] is read, here and in the branches below.
            if (i + 1 >= p.size()) return re_error("bad escape (end of pattern)");
            const char e = p[i + 1];
            // In Python \Z matches at the very end only. The engine's \Z also matches before a
            // final newline, while its \z does not.
            if (!in_class && e == 'Z') {
                out += "\\z";
            } else if (!in_class && e == 'B') {
                // Python's \B never matches in an empty text; the engine's
                // matches there, at the one position that is both ends.
                out += "(?!\\A\\z)\\B";
            } else if (e == 's' || e == 'S') {
                // Inside a class the members are put in bare, because the class is already open;
                // outside one they need brackets of their own. So \s+ becomes a bracketed class
                // followed by +, and [\s,] gains the members next to the comma.
                const char* members = e == 's' ? kSpaceMembers : kNonSpaceMembers;
                out += in_class ? std::string(members) : std::string("[") + members + "]";
            } else {
                out.push_back('\\');
                out.push_back(p[i + 1]);  // a multi-byte character's other bytes follow as plain bytes
            }
            i += 2;
            continue;
        }
        if (in_class) {
            // Python takes '[' inside a class as a plain member, while the engine would read "[:"
            // there as the start of a POSIX class. The escape keeps [[:a] a class of '[', ':' and
            // 'a'.
            if (c == '[') {
                out += "\\[";
            } else {
                out.push_back(c);
                if (c == ']') in_class = false;
            }
            ++i;
            continue;
        }
        // Group names: a definition, a back-reference or a condition.
        if (c == '(' && (p.substr(i, 4) == "(?P<" || p.substr(i, 4) == "(?P=" || p.substr(i, 3) == "(?(")) {
            const bool definition = p.substr(i, 4) == "(?P<";
            // The name starts after four characters for (?P< and (?P=, and after three for (?( .
            // The prefix has already matched, so p[i + 2] exists.
            const std::size_t from = p[i + 2] == 'P' ? i + 4 : i + 3;
            const std::size_t close = p.find(definition ? '>' : ')', from);
            if (close != std::string_view::npos) {
                const std::string_view name = p.substr(from, close - from);
                // A definition is renamed when the engine could not hold its name. A reference is
                // renamed only if its definition came earlier in the pattern; any other name or
                // number is copied unchanged and left to the engine.
                if (definition ? needs_internal_name(name) : is_renamed(name)) {
                    out.append(p.substr(i, from - i));
                    out += internal_name(name);
                    // Only the prefix and the new name have been written. The closing '>' or ')'
                    // is copied by the next round through the default case.
                    i = close;
                    continue;
                }
            }
        }
        switch (c) {
        case '$':
            // Matches at the very end or just before a final newline, without consuming that
            // newline: a$ on "a\n" matches the "a" alone.
            out += "(?:\\z|(?=\\n\\z))";
            ++i;
            break;
        case '[':
            // A ']' right after the opening (or after '^') is a member.
            out.push_back('[');
            ++i;
            if (i < p.size() && p[i] == '^') {
                out.push_back('^');
                ++i;
            }
            if (i < p.size() && p[i] == ']') {
                out += "\\]";
                ++i;
            }
            in_class = true;
            break;
        case '{': {
            const std::size_t close = p.find('}', i + 1);
            const std::string_view body =
                close == std::string_view::npos ? std::string_view() : p.substr(i + 1, close - i - 1);
            if (close != std::string_view::npos && is_quantifier_body(body)) {
                out.push_back('{');
                // A missing lower bound is written as 0, so a{,3} is handed over as a{0,3}.
                // front() is valid here because an empty body is never a quantifier.
                if (body.front() == ',') out.push_back('0');
                out += body;
                out.push_back('}');
                i = close + 1;
            } else {
                // Only the brace is escaped and consumed. The text after it goes through the loop
                // as usual, so a{x} becomes a\{x\}, the second escape coming from the '}' case.
                out += "\\{";
                ++i;
            }
            break;
        }
        // Reached only for a brace that closes no quantifier, since the '{' case steps over the
        // closing brace of a real one.
        case '}':
            out += "\\}";
            ++i;
            break;
        default: out.push_back(c); ++i;
        }
    }
    return result;
}

Result<Regex> compile_regex(std::string_view regex) {
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    // Sets the newline whatever the library was built with, so that '.' stops at "\n" alone, as in
    // Python. PCRE2_UTF makes patterns and texts sequences of characters instead of bytes, and
    // PCRE2_UCP gives \w, \d and \b their Unicode meaning.
    pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.data()), regex.size(), PCRE2_UTF | PCRE2_UCP,
                                   &code, &offset, cc);
    // The context is needed for compiling only and is released before the error test, so both ways
    // out free it.
    pcre2_compile_context_free(cc);
    if (!re) return re_error(engine_message(code));
    return Regex(re);
}

Result<PatternRef> compile_pattern(std::string_view text) {
    // Each thread keeps its own cache and needs no lock. An entry is added only after every step
    // below has succeeded, so a bad pattern is not remembered and is compiled again, with the same
    // error, at each use.
    thread_local PatternCache cache;
    const std::uint64_t flags = 0;
    if (PatternRef hit = cache.lookup(text, flags)) return hit;

    KZ_TRY(TranslatedPattern translated, translate_pattern_names(text));
    const std::string& body = translated.text;
    auto p = std::make_shared<CompiledPattern>();
    KZ_TRY(p->search_regex, compile_regex(body));
    // The group keeps an alternation whole: without it \Aa|b would anchor only the a. It does not
    // capture, so group numbers are the same in all four regexes. The closing \z is part of the
    // fullmatch regex so that the engine backtracks for it: a|ab on "ab" first takes "a", then
    // moves on to "ab".
    KZ_TRY(p->match_regex, compile_regex("\\A(?:" + body + ")"));
    KZ_TRY(p->fullmatch_regex, compile_regex("\\A(?:" + body + ")\\z"));
    // For a fullmatch from a later start. \A holds only at the start of the text, so this regex
    // leaves it out, and re_search_match anchors the search by an option instead.
    KZ_TRY(p->tail_regex, compile_regex("(?:" + body + ")\\z"));
    p->source = std::string(text);
    p->flags = flags;

    std::uint32_t captures = 0;
    pcre2_pattern_info(p->search_regex.code(), PCRE2_INFO_CAPTURECOUNT, &captures);
    p->group_count = captures;
    std::uint32_t name_count = 0, entry_size = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(p->search_regex.code(), PCRE2_INFO_NAMECOUNT, &name_count);
    pcre2_pattern_info(p->search_regex.code(), PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
    pcre2_pattern_info(p->search_regex.code(), PCRE2_INFO_NAMETABLE, &table);
    for (std::uint32_t k = 0; k < name_count; ++k) {
        PCRE2_SPTR entry = table + static_cast<std::size_t>(k) * entry_size;
        // An entry of the name table is the group number in two bytes, high byte first, then the
        // name closed by a zero byte. The bytes 0, 2, 'x', 0 stand for group 2 named x.
        const std::uint32_t number = (static_cast<std::uint32_t>(entry[0]) << 8) | entry[1];
        std::string name = reinterpret_cast<const char*>(entry + 2);
        // Puts the Python name back in place of the internal one, so that templates, groupdict and
        // group lookups see the names the pattern was written with.
        for (const auto& [internal, original] : translated.renamed)
            if (name == internal) name = original;
        p->group_names.push_back({std::move(name), number});
    }
    // The engine lists names alphabetically. Sorting by number gives the order in which the groups
    // open in the pattern, and groupdict builds its pairs in this order.
    std::sort(p->group_names.begin(), p->group_names.end(),
              [](const GroupName& a, const GroupName& b) { return a.number < b.number; });

    PatternRef ref = std::move(p);
    cache.insert(text, flags, ref);
    return ref;
}

// ---- Matching --------------------------------------------------------------------

PyValue make_pattern_value(PatternRef pattern) {
    return PyValue::from_payload(Kind::Pattern, new PatternData(std::move(pattern)));
}

PyValue make_match(const Captures& captures, const CompiledPattern& pattern, const PyValue& subject) {
    auto* m = new MatchData();
    m->spans = captures;
    // Guarantees a slot for the whole match and for each group, which resolve_group relies on when
    // it checks a number against spans.size().
    m->spans.resize(pattern.group_count + 1);
    m->group_names = pattern.group_names;
    // The spans are byte offsets into this text, so the Match keeps the subject with it. Group
    // texts are cut out only when asked for.
    m->subject = subject;
    m->subject_len = subject.str().size();
    return PyValue::from_payload(Kind::Match, m);
}

std::pair<std::size_t, std::size_t> char_span_to_bytes(std::string_view text, std::int64_t pos,
                                                       std::optional<std::int64_t> end) {
    // Walk the text once, noting the byte offsets of both positions.
    const std::int64_t p = std::max<std::int64_t>(pos, 0);
    // Negative positions count as 0, and positions past the last character keep the initial value
    // text.size(). For "éa", position 1 becomes byte 2, and position 9 becomes byte 3.
    const std::int64_t e = end ? std::max<std::int64_t>(*end, 0) : 0;
    std::size_t pb = text.size(), eb = text.size();
    std::int64_t k = 0;
    // The round with i == text.size() is needed for a position equal to the number of characters;
    // next_char then steps past the end and the loop stops.
    for (std::size_t i = 0; i <= text.size(); i = next_char(text, i), ++k) {
        if (k == p) pb = i;
        if (end && k == e) eb = i;
        if (k >= p && (!end || k >= e)) break;
    }
    return {pb, eb};
}

Result<std::vector<Captures>> regex_captures_all(const CompiledPattern& pattern, std::string_view text) {
    // Each search starts where the previous match ended; after an empty
    // match one character further, and an empty match right at the end of
    // the previous match is passed over.
    std::vector<Captures> all;
    Matcher m(pattern, text);
    std::size_t at = 0;
    std::optional<std::size_t> last_end;
    Captures caps;
    while (at <= text.size()) {
        KZ_TRY(bool found, m.run(pattern.search_regex, at, 0, caps));
        if (!found) break;
        const GroupSpan whole = caps[0];
        // For a* on "baac" the searches give an empty match at 0, "aa" from 1 to 3, an empty one
        // at 3 that is dropped because "aa" ended there, and an empty one at 4. Three matches are
        // kept.
        if (whole.start == whole.end) {
            at = next_char(text, whole.end);
            // The position has already been moved on, so passing over this match cannot repeat the
            // same search for ever. Before the first match last_end holds nothing and compares
            // unequal.
            if (last_end == whole.end) continue;
        } else {
            at = whole.end;
        }
        last_end = whole.end;
        all.push_back(caps);
    }
    return all;
}

PyResult re_search_match(const CompiledPattern& pattern, std::string_view mode, const PyValue& text, std::int64_t pos) {
    const std::string_view t = text.str();
    // The position counts characters while the engine counts bytes. The whole text is still handed
    // over, so lookbehind, \b and ^ see what precedes s: searching ^b in "ab" from 1 finds
    // nothing.
    const std::size_t s = char_span_to_bytes(t, pos).first;
    const bool match = mode == "match";
    const bool full = mode == "fullmatch";
    Matcher m(pattern, t);
    Captures caps;
    bool found = false;
    if (s == 0) {
        const Regex& re = full ? pattern.fullmatch_regex : match ? pattern.match_regex : pattern.search_regex;
        KZ_TRY(found, m.run(re, 0, 0, caps));
    } else {
        // match and fullmatch count only a match that begins at s; the
        // search is anchored there, which finds that match and no other.
        const Regex& re = full ? pattern.tail_regex : pattern.search_regex;
        KZ_TRY(found, m.run(re, s, (match || full) ? PCRE2_ANCHORED : 0, caps));
        // Anchoring fixes where matching begins, but a \K in the pattern can move the reported
        // start. Such a match does not count here.
        if (found && (match || full) && caps[0].start != s) found = false;
    }
    if (!found) return PyValue::none();
    return make_match(caps, pattern, text);
}

PyResult re_findall(const CompiledPattern& pattern, std::string_view text, std::int64_t pos) {
    const std::size_t s = char_span_to_bytes(text, pos).first;
    std::vector<Captures> all;
    if (s == 0) {
        KZ_TRY(all, regex_captures_all(pattern, text));
    } else {
        // From a later start every match is kept, an empty one right after
        // a non-empty one included.
        Matcher m(pattern, text);
        Captures caps;
        std::size_t at = s;
        while (at <= text.size()) {
            KZ_TRY(bool found, m.run(pattern.search_regex, at, 0, caps));
            if (!found) break;
            all.push_back(caps);
            // An empty match moves one character on, so the loop always advances. For a* on "baac"
            // from 1 this keeps "aa", the empty match at 3 and the one at 4, where
            // regex_captures_all would drop the middle one.
            at = caps[0].start == caps[0].end ? next_char(text, caps[0].end) : caps[0].end;
        }
    }
    std::vector<PyValue> items;
    items.reserve(all.size());
    for (const Captures& c : all) {
        // The group count serves as the index: with no groups c[0] is the whole match, with one
        // group c[1] is that group. From two groups on, each item is a tuple. Groups that took no
        // part give empty strings, not None.
        if (pattern.group_count <= 1) {
            items.push_back(new_str(span_text(text, c[pattern.group_count])));
            continue;
        }
        std::vector<PyValue> groups;
        for (std::uint32_t g = 1; g <= pattern.group_count; ++g) groups.push_back(new_str(span_text(text, c[g])));
        items.push_back(new_tuple(std::move(groups)));
    }
    return new_list(std::move(items));
}

PyResult re_split(const CompiledPattern& pattern, std::string_view text, std::int64_t maxsplit) {
    KZ_TRY(std::vector<Captures> all, regex_captures_all(pattern, text));
    std::vector<PyValue> pieces;
    std::size_t prev = 0;
    std::int64_t used = 0;
    for (const Captures& c : all) {
        // A maxsplit of 0 sets no limit. The matches have all been found by now; the limit only
        // decides how many are used, and the rest of the text stays in the last piece.
        if (maxsplit > 0 && used >= maxsplit) break;
        pieces.push_back(new_str(text.substr(prev, c[0].start - prev)));
        // Captured groups go between the pieces: splitting "a,b" by (,) gives "a", ",", "b".
        for (std::uint32_t g = 1; g <= pattern.group_count; ++g) pieces.push_back(group_text_or_none(text, c[g]));
        prev = c[0].end;
        ++used;
    }
    // Added even when it is empty or nothing matched, so the result has at least one item: a text
    // without a match comes back as a list of itself.
    pieces.push_back(new_str(text.substr(prev)));
    return new_list(std::move(pieces));
}

namespace {

// One piece of a parsed replacement template: literal text, or a group.
struct TemplatePiece {
    std::string literal;
    std::optional<std::uint32_t> group;
};

Result<std::uint32_t> template_group(const CompiledPattern& p, std::uint64_t number) {
    // Checked once while the template is parsed, so that re_sub can index the captures of each
    // match without a further test. It also makes the narrowing to 32 bits lossless.
    if (number > p.group_count) return re_error("invalid group reference " + std::to_string(number));
    return static_cast<std::uint32_t>(number);
}

Result<std::vector<TemplatePiece>> parse_template(const CompiledPattern& p, std::string_view t) {
    // The last piece is always a literal: the list starts with an empty one, and each group is
    // followed by a new one. So literal() can append to back() at any time, and "a\1b" becomes
    // "a", group 1, "b".
    std::vector<TemplatePiece> pieces(1);
    auto literal = [&](std::string_view s) { pieces.back().literal += s; };
    auto group = [&](std::uint32_t g) {
        pieces.push_back({{}, g});
        pieces.push_back({});
    };
    std::size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c != '\\') {
            // Copying byte by byte keeps multi-byte characters intact, as none of their bytes
            // equals a backslash.
            literal(t.substr(i, 1));
            ++i;
            continue;
        }
        if (i + 1 >= t.size()) {
            literal("\\");
            ++i;
            continue;
        }
        const char d = t[i + 1];
        if (d >= '0' && d <= '9') {
            std::uint64_t number = static_cast<std::uint64_t>(d - '0');
            std::size_t len = 2;
            // At most two digits are taken, and two are preferred to one: \12 means group 12 and
            // is an error in a pattern with fewer groups, not group 1 followed by "2".
            if (i + 2 < t.size() && t[i + 2] >= '0' && t[i + 2] <= '9') {
                number = number * 10 + static_cast<std::uint64_t>(t[i + 2] - '0');
                len = 3;
            }
            KZ_TRY(std::uint32_t g, template_group(p, number));
            group(g);
            i += len;
            continue;
        }
        if (d == 'g') {
            // \g, one character that is not looked at, the reference, '>'.
            const std::size_t close = t.find('>', i + 1);
            if (close == std::string_view::npos) return re_error("missing >");
            std::size_t ref_start = i + 2;
            // Steps over a whole character, so the reference cannot begin in the middle of a
            // multi-byte one.
            if (ref_start < t.size()) ref_start += utf8_width(static_cast<unsigned char>(t[ref_start]));
            // With '>' right after \g the reference is empty.
            const std::string_view ref =
                ref_start <= close ? t.substr(ref_start, close - ref_start) : std::string_view();
            const std::string_view digits = !ref.empty() && ref[0] == '+' ? ref.substr(1) : ref;
            bool numeric = all_digits(digits);
            std::uint64_t number = 0;
            for (char ch : digits) {
                if (!numeric) break;
                const auto v = static_cast<std::uint64_t>(ch - '0');
                // Tests beforehand whether number * 10 + v would exceed 64 bits. If so, the
                // reference is no longer numeric, the wrapped value goes unused, and the lookup by
                // name below reports it as unknown.
                if (number > (UINT64_MAX - v) / 10) numeric = false;
                number = number * 10 + v;
            }
            if (numeric) {
                KZ_TRY(std::uint32_t g, template_group(p, number));
                group(g);
            } else {
                auto it = std::find_if(p.group_names.begin(), p.group_names.end(),
                                       [&](const GroupName& n) { return n.name == ref; });
                if (it == p.group_names.end()) return re_error("unknown group name '" + std::string(ref) + "'");
                group(it->number);
            }
            i = close + 1;
            continue;
        }
        switch (d) {
        case '\\': literal("\\"); break;
        case 'a': literal("\a"); break;
        case 'f': literal("\f"); break;
        case 'n': literal("\n"); break;
        case 'r': literal("\r"); break;
        case 't': literal("\t"); break;
        case 'v': literal("\v"); break;
        default:
            // Unknown ASCII letters are errors, while any other character keeps its backslash: \-
            // stays as two characters. For a multi-byte character only the first byte is copied
            // here, and the next rounds add the others.
            if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) return re_error(std::string("bad escape \\") + d);
            literal(t.substr(i, 2));
        }
        i += 2;
    }
    return pieces;
}

}  // namespace

PyResult re_sub(const CompiledPattern& pattern, const PyValue& repl, std::string_view text) {
    KZ_TRY(std::vector<Captures> all, regex_captures_all(pattern, text));
    // Comes before repl is looked at, so when nothing matches, neither a wrong type nor a
    // malformed template is reported.
    if (all.empty()) return new_str(text);
    if (!repl.is(Kind::Str) && !repl.is(Kind::Function)) return type_error("repl must be a str or a function");
    std::vector<TemplatePiece> pieces;
    PyValue subject;
    if (repl.is(Kind::Str)) {
        KZ_TRY(pieces, parse_template(pattern, repl.str()));
    } else {
        // Built once and shared by the Match values of all calls, instead of copying the text for
        // each match.
        subject = new_str(text);
    }
    std::string out;
    std::size_t prev = 0;
    for (const Captures& c : all) {
        out.append(text.substr(prev, c[0].start - prev));
        if (repl.is(Kind::Str)) {
            // The size is added up and checked before anything is appended, so a template that
            // repeats large groups is refused before the memory is taken.
            std::size_t size = out.size();
            for (const TemplatePiece& piece : pieces)
                size += piece.literal.size() + (piece.group ? span_text(text, c[*piece.group]).size() : 0);
            KZ_CHECK(check_text_size(size));
            for (const TemplatePiece& piece : pieces) {
                out += piece.literal;
                if (piece.group) out += span_text(text, c[*piece.group]);
            }
        } else {
            const PyValue match = make_match(c, pattern, subject);
            // All matches were found before the first call, so nothing the function does can
            // change which parts are replaced. An error from it ends the whole substitution.
            KZ_TRY(PyValue r, call_function(repl, std::span<const PyValue>(&match, 1)));
            const std::string piece = value_str(r);
            KZ_CHECK(check_text_size(out.size() + piece.size()));
            out += piece;
        }
        prev = c[0].end;
    }
    KZ_CHECK(check_text_size(out.size() + (text.size() - prev)));
    out.append(text.substr(prev));
    return new_str(out);
}

// ---- Pattern methods ---------------------------------------------------------------

namespace {

Result<std::string_view> pattern_text_arg(std::span<const PyValue> args, std::size_t i) {
    // The caller must have checked that args[i] exists. The view points into that argument and is
    // valid only while the argument lives.
    if (!args[i].is(Kind::Str)) return type_error("a str is required");
    return std::string_view(args[i].str());
}

Result<std::int64_t> optional_int_arg(std::span<const PyValue> args, std::size_t i) {
    // A missing argument counts as 0, which suits both uses: the start of the text for a position,
    // and no limit for maxsplit.
    if (args.size() <= i) return std::int64_t{0};
    return value_to_i64(args[i]);
}

}  // namespace

PyResult pattern_method(const PyValue& pattern, std::string_view name, std::span<const PyValue> args) {
    const CompiledPattern& p = *pattern.payload_as<PatternData>().pattern;
    if (name == "search" || name == "match" || name == "fullmatch" || name == "findall" || name == "split") {
        if (args.empty()) return type_error(std::string(name) + "()");
        KZ_TRY(std::string_view text, pattern_text_arg(args, 0));
        // For split the second argument is the maximum number of splits; for the other four
        // methods it is the start position in characters.
        KZ_TRY(std::int64_t n, optional_int_arg(args, 1));
        if (name == "findall") return re_findall(p, text, n);
        if (name == "split") return re_split(p, text, n);
        return re_search_match(p, name, args[0], n);
    }
    if (name == "sub") {
        if (args.size() < 2) return type_error("sub()");
        KZ_TRY(std::string_view text, pattern_text_arg(args, 1));
        return re_sub(p, args[0], text);
    }
    return unsupported_error("re." + std::string(name));
}

// ---- Match values ----------------------------------------------------------------------

namespace {

const MatchData& match_data(const PyValue& m) { return m.payload_as<MatchData>(); }

Result<std::size_t> resolve_group(const MatchData& m, const PyValue& group) {
    if (group.is(Kind::Str)) {
        for (const GroupName& n : m.group_names)
            if (n.name == group.str()) return static_cast<std::size_t>(n.number);
        return index_error();
    }
    // Negative numbers are refused before the cast, which would turn them into huge unsigned ones.
    // Number 0 is the whole match.
    if (group.is(Kind::Int) && group.as_int() >= 0 && static_cast<std::uint64_t>(group.as_int()) < m.spans.size())
        return static_cast<std::size_t>(group.as_int());
    return index_error();
}

// The character position of a group's start or end, or -1.
PyResult group_position(const PyValue& match, std::span<const PyValue> args, bool end) {
    const MatchData& m = match_data(match);
    KZ_TRY(std::size_t g, resolve_group(m, args.empty() ? PyValue::from_int(0) : args[0]));
    const GroupSpan& s = m.spans[g];
    if (!s.participated) return PyValue::from_int(-1);
    const std::string_view text = m.subject.str();
    // Spans hold bytes but Python positions count characters, so the text is counted from its
    // start at every call. For 1 in "é1" the span starts at byte 2 and the answer is 1.
    return PyValue::from_int(static_cast<std::int64_t>(chars_between(text, 0, end ? s.end : s.start)));
}

}  // namespace

PyResult match_group_value(const PyValue& match, const PyValue& group) {
    const MatchData& m = match_data(match);
    KZ_TRY(std::size_t g, resolve_group(m, group));
    return group_text_or_none(m.subject.str(), m.spans[g]);
}

PyResult match_method(const PyValue& match, std::string_view name, std::span<const PyValue> args) {
    const MatchData& m = match_data(match);
    const std::string_view text = m.subject.str();
    if (name == "group") {
        // With no argument or one the result is the value itself; only two or more give a tuple.
        if (args.size() <= 1) return match_group_value(match, args.empty() ? PyValue::from_int(0) : args[0]);
        std::vector<PyValue> out;
        for (const PyValue& a : args) {
            // The first unknown group makes the whole call fail, with no partial tuple.
            KZ_TRY(PyValue v, match_group_value(match, a));
            out.push_back(std::move(v));
        }
        return new_tuple(std::move(out));
    }
    if (name == "groups" || name == "groupdict") {
        const PyValue deflt = args.empty() ? PyValue::none() : args[0];
        auto text_or_default = [&](std::size_t g) {
            // The default replaces only groups that took no part; a group that matched an empty
            // string still gives that empty string.
            return m.spans[g].participated ? new_str(span_text(text, m.spans[g])) : deflt;
        };
        if (name == "groups") {
            std::vector<PyValue> out;
            // Starts at 1, because groups() leaves out the whole match.
            for (std::size_t g = 1; g < m.spans.size(); ++g) out.push_back(text_or_default(g));
            return new_tuple(std::move(out));
        }
        std::vector<DictPair> pairs;
        for (const GroupName& n : m.group_names) pairs.emplace_back(new_str(n.name), text_or_default(n.number));
        return new_dict(std::move(pairs));
    }
    if (name == "start") return group_position(match, args, false);
    if (name == "end") return group_position(match, args, true);
    if (name == "span") {
        // Both calls resolve the same group, so an unknown one fails here already, and one that
        // took no part gives (-1, -1).
        KZ_TRY(PyValue s, group_position(match, args, false));
        KZ_TRY(PyValue e, group_position(match, args, true));
        return new_tuple({s, e});
    }
    return unsupported_error("Match." + std::string(name));
}

std::string pattern_value_repr(const PyValue& v) {
    // Shows the pattern as it was given to compile_pattern, not its translation for the engine.
    return "re.compile(" + text_repr(v.payload_as<PatternData>().pattern->source) + ")";
}

std::string match_value_repr(const PyValue& v) {
    const MatchData& m = match_data(v);
    const std::string_view text = m.subject.str();
    const GroupSpan& g = m.spans[0];
    const std::size_t start = chars_between(text, 0, g.start);
    // Counts on from the start, so the text before the match is scanned only once.
    const std::size_t end = start + chars_between(text, g.start, g.end);
    return "<re.Match object; span=(" + std::to_string(start) + ", " + std::to_string(end) +
           "), match=" + text_repr(span_text(text, g)) + ">";
}

}  // namespace kz

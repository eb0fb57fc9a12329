// Regular expressions in Python's syntax: patterns translated for the engine
// and compiled once per thread, the search, match, findall, split and sub
// operations, and Match values.
//
// Positions given to and returned by these operations count characters; the
// engine and the match records work in UTF-8 byte offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kz/py.h"

struct pcre2_real_code_8;

namespace kz {

// One compiled engine regex; owns the engine's code.
class Regex {
public:
    Regex() = default;
    explicit Regex(pcre2_real_code_8* code) : code_(code) {}
    Regex(Regex&& o) noexcept : code_(o.code_) { o.code_ = nullptr; }
    Regex& operator=(Regex&& o) noexcept {
        std::swap(code_, o.code_);
        return *this;
    }
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;
    ~Regex();

    pcre2_real_code_8* code() const { return code_; }

private:
    pcre2_real_code_8* code_ = nullptr;
};

struct GroupName {
    std::string name;
    std::uint32_t number;
    bool operator==(const GroupName&) const = default;
};

// A pattern translated from Python's syntax and compiled four ways. Never
// changed after compile_pattern made it.
struct CompiledPattern {
    Regex search_regex;                  // anywhere
    Regex match_regex;                   // \A(?:...)
    Regex fullmatch_regex;               // \A(?:...)\z
    Regex tail_regex;                    // (?:...)\z, for fullmatch from a later position
    std::string source;                  // the pattern text as given
    std::vector<GroupName> group_names;  // named groups, by group number
    std::uint64_t flags = 0;             // always empty
    std::uint32_t group_count = 0;       // capturing groups, group 0 not counted
};

using PatternRef = std::shared_ptr<const CompiledPattern>;

// The compiled patterns of one thread, keyed by (pattern text, flags).
// Entries are never removed.
class PatternCache {
public:
    PatternRef lookup(std::string_view text, std::uint64_t flags) const;
    // Stores the pattern under a copy of the text, replacing an entry of the
    // same key.
    void insert(std::string_view text, std::uint64_t flags, PatternRef pattern);
    std::size_t size() const { return map_.size(); }

private:
    struct KeyHash {
        std::size_t operator()(const std::pair<std::string, std::uint64_t>& k) const;
    };
    std::unordered_map<std::pair<std::string, std::uint64_t>, PatternRef, KeyHash> map_;
};

// Other "re.error: {message}".
ErrorKind re_error(std::string_view message);

// The pattern text rewritten where Python's syntax and the engine's differ:
// `$`, `\Z`, `\s` and `\S` (Python's white space is an explicit class),
// brackets inside classes, braces that are not quantifiers, quantifiers
// with an empty lower bound, and group names the engine cannot hold.
Result<std::string> translate_pattern(std::string_view pattern);

// A translated pattern and the group names it renamed: the engine holds
// names of at most 32 bytes of ASCII letters, digits and underscores, so a
// longer or non-ASCII name becomes a short internal one.
struct TranslatedPattern {
    std::string text;
    std::vector<std::pair<std::string, std::string>> renamed;  // (internal name, name in the pattern)
};
Result<TranslatedPattern> translate_pattern_names(std::string_view pattern);

// One engine regex (UTF mode, Unicode classes, no JIT).
Result<Regex> compile_regex(std::string_view regex);

// The compiled form of a Python pattern, from this thread's cache or
// compiled and cached now. A failure is not cached.
Result<PatternRef> compile_pattern(std::string_view pattern);

// ---- Matching -----------------------------------------------------------------

// Where one group of a match lies, in bytes of the searched text.
struct GroupSpan {
    bool participated = false;
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const GroupSpan&) const = default;
};
// The spans of groups 0 to group_count of one match.
using Captures = std::vector<GroupSpan>;

// The payload of a Match value; never changed after construction.
struct MatchData final : Payload {
    std::vector<GroupSpan> spans;
    std::vector<GroupName> group_names;
    PyValue subject;  // the searched Str, shared
    std::size_t subject_len = 0;
};

// The payload of a Pattern value.
struct PatternData final : Payload {
    PatternRef pattern;
    explicit PatternData(PatternRef p) : pattern(std::move(p)) {}
};

PyValue make_pattern_value(PatternRef pattern);
// A Match value for one match of `pattern` in the Str `subject`.
PyValue make_match(const Captures& captures, const CompiledPattern& pattern, const PyValue& subject);

// The byte offsets of character positions pos and end (end absent: the end of
// the text); negative positions count as 0, positions past the text as its
// end.
std::pair<std::size_t, std::size_t> char_span_to_bytes(std::string_view text, std::int64_t pos,
                                                       std::optional<std::int64_t> end = std::nullopt);

// Every match of search_regex over the whole text, successive matches as the
// findall, split and sub operations take them; the first engine error ends it.
Result<std::vector<Captures>> regex_captures_all(const CompiledPattern& pattern, std::string_view text);

// mode is "search", "match" or "fullmatch"; `text` is a Str; pos counts
// characters. A Match value, or None.
PyResult re_search_match(const CompiledPattern& pattern, std::string_view mode, const PyValue& text, std::int64_t pos);
// A List of texts (or of tuples of group texts when there are several groups).
PyResult re_findall(const CompiledPattern& pattern, std::string_view text, std::int64_t pos);
// A List of the pieces between matches and the texts of their groups; a
// maxsplit of 0 or below means no limit.
PyResult re_split(const CompiledPattern& pattern, std::string_view text, std::int64_t maxsplit);
// Every match replaced by the expansion of a template Str or by str() of what
// a Function returns for the Match.
PyResult re_sub(const CompiledPattern& pattern, const PyValue& repl, std::string_view text);

// The methods of a Pattern value (search, match, fullmatch, findall, split,
// sub) with their arguments read; Unsupported "re.{}" for any other name.
PyResult pattern_method(const PyValue& pattern, std::string_view name, std::span<const PyValue> args);
// group, groups, groupdict, start, end and span; Unsupported "Match.{}"
// for any other name.
PyResult match_method(const PyValue& match, std::string_view name, std::span<const PyValue> args);

// "re.compile({quoted source})".
std::string pattern_value_repr(const PyValue& v);
// "<re.Match object; span=({}, {}), match={}>".
std::string match_value_repr(const PyValue& v);
// The text of a group of a Match (an Int number or a Str name), or None when
// the group took no part; Index for a group that does not exist.
PyResult match_group_value(const PyValue& match, const PyValue& group);

}  // namespace kz

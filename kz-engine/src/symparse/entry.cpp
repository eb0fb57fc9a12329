// The entry of the expression parser: the checks on the raw text, the
// textual rewrites (character replacements and fixed regular-expression
// substitutions through the re module, so that \b, \d and \s keep their
// meaning there), the parse, the complexity limit, the name resolution and
// the check for undefined results.
#include <unicode/utf8.h>

#include <array>
#include <string>

#include "kz/pyre.h"
#include "kz/symparse.h"
#include "kz/text.h"

namespace kz {

namespace {

// The function names, longest first where lengths differ.
constexpr std::array<std::string_view, 19> kFunctionNames = {
    "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "asin", "acos", "atan", "sqrt",
    "sin",    "cos",    "tan",    "sec",  "csc",  "cot",  "exp",  "log",  "ln"};
constexpr std::array<std::string_view, 6> kSymbolWords = {"e", "x", "y", "z", "t", "pi"};
constexpr std::string_view kSplitLetters = "xyzte";

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view w) {
    for (std::string_view s : list)
        if (s == w) return true;
    return false;
}

// A pattern of this file through the cached compile; one that fails to
// compile is a defect of the program.
PatternRef fixed_pattern(std::string_view pattern) {
    auto p = compile_pattern(pattern);
    if (!p.ok()) panic("a fixed pattern");
    return std::move(p).value();
}

// The patterns of the rewrites, taken from this thread's pattern cache once
// (so that the long texts are not hashed again on every call).
struct FixedPatterns {
    PatternRef function_power;
    PatternRef digit;
    PatternRef closing;
    PyValue digit_template = new_str("\\1*\\2");
    PyValue closing_template = new_str(")*\\1");
};
const FixedPatterns& patterns();

// Every match of the pattern replaced by the template; the text unchanged
// when the substitution fails.
std::string fixed_regex(const CompiledPattern& pattern, const PyValue& replacement, std::string text) {
    const auto res = re_sub(pattern, replacement, text);
    if (!res.ok() || !res.value().is(Kind::Str)) return text;
    return res.value().str();
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
}

const std::string& function_power_pattern() {
    static const std::string pattern = [] {
        std::string names;
        for (std::string_view n : kFunctionNames) {
            if (!names.empty()) names += '|';
            names += n;
        }
        return "\\b(" + names + ")\\s*\\*\\*\\s*(\\d+)\\s*\\(";
    }();
    return pattern;
}

const FixedPatterns& patterns() {
    thread_local const FixedPatterns p{
        fixed_pattern(function_power_pattern()),
        fixed_pattern("(\\d)\\s*(?![eE][-+]?\\d)([A-Za-z(])"),
        fixed_pattern("\\)\\s*([A-Za-z0-9(])"),
    };
    return p;
}

// Bytes that white space or digits of the function power pattern may be
// made of: ASCII white space, ASCII digits and every byte of a non-ASCII
// character (Unicode white space and digits are never ASCII letters or
// brackets).
bool space_digit_or_wide(char c, bool digits) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u >= 0x09 && u <= 0x0d) || (u >= 0x1c && u <= 0x20) || (digits && u >= '0' && u <= '9');
}

// false only when the function power pattern cannot match: every match is a
// function name, whose last letter is one of "nshtcpg", then white space,
// "**", white space, digits, white space and "(".
bool function_power_possible(std::string_view text) {
    for (std::size_t at = text.find("**"); at != std::string_view::npos; at = text.find("**", at + 1)) {
        std::size_t before = at;
        while (before > 0 && space_digit_or_wide(text[before - 1], false)) --before;
        if (before == 0 || std::string_view("nshtcpg").find(text[before - 1]) == std::string_view::npos) continue;
        std::size_t after = at + 2;
        while (after < text.size() && space_digit_or_wide(text[after], true)) ++after;
        if (after < text.size() && text[after] == '(') return true;
    }
    return false;
}

// sin**2(x) becomes (sin(x))**2, at most four times.
std::string function_powers(std::string text) {
    if (!function_power_possible(text)) return text;
    const CompiledPattern& p = *patterns().function_power;
    for (int round = 0; round < 4; ++round) {
        const PyValue subject = new_str(text);
        const auto found = re_search_match(p, "search", subject, 0);
        if (!found.ok() || !found.value().is(Kind::Match)) break;
        const std::vector<GroupSpan>& g = found.value().payload_as<MatchData>().spans;
        const std::size_t open = g[0].end - 1;
        std::size_t close = open;
        long depth = 0;
        for (; close < text.size(); ++close) {
            if (text[close] == '(') ++depth;
            if (text[close] == ')' && --depth == 0) break;
        }
        if (close >= text.size()) break;
        std::string out = text.substr(0, g[0].start);
        out += '(';
        out.append(text, g[1].start, g[1].end - g[1].start);
        out.append(text, open, close + 1 - open);
        out += ")**";
        out.append(text, g[2].start, g[2].end - g[2].start);
        out.append(text, close + 1);
        text = std::move(out);
    }
    return text;
}

// Words of the split letters become products (xy is x*y); a symbol word or
// a split word right before "(" multiplies it.
// The words are the runs of ASCII letters and underscores (what the pattern
// [A-Za-z_]+ finds), read straight from the bytes; a text the pattern search
// would refuse as ill-formed UTF-8 is left as it is.
bool word_byte(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

std::string word_scan(std::string text) {
    if (!well_formed_utf8(text)) return text;
    std::string out;
    out.reserve(text.size() * 2);
    std::size_t prev = 0;
    for (std::size_t s = 0; s < text.size();) {
        if (!word_byte(text[s])) {
            ++s;
            continue;
        }
        std::size_t e = s;
        while (e < text.size() && word_byte(text[e])) ++e;
        out.append(text, prev, s - prev);
        prev = e;
        const std::string_view w = std::string_view(text).substr(s, e - s);
        const bool before_paren = e < text.size() && text[e] == '(';
        if (one_of(kFunctionNames, w)) {
            out += w;
        } else if (one_of(kSymbolWords, w)) {
            out += w;
            if (before_paren) out += '*';
        } else if (w.find_first_not_of(kSplitLetters) == std::string_view::npos) {
            for (std::size_t i = 0; i < w.size(); ++i) {
                if (i) out += '*';
                out += w[i];
            }
            if (before_paren) out += '*';
        } else {
            out += w;
        }
        s = e;
    }
    out.append(text, prev);
    return out;
}

bool has_digit(std::string_view s) { return s.find_first_of("0123456789") != std::string_view::npos; }

}  // namespace

std::string rewrite_expression(std::string_view trimmed) {
    std::string text(trimmed);
    replace_all(text, "^", "**");
    replace_all(text, "\u2212", "-");
    replace_all(text, "\u00b7", "*");
    replace_all(text, "\u00d7", "*");
    replace_all(text, "\u03c0", "pi");
    replace_all(text, "\u00b2", "**2");
    replace_all(text, "\u00b3", "**3");
    replace_all(text, "\u03b8", "theta");
    replace_all(text, "{", "(");
    replace_all(text, "}", ")");
    replace_all(text, "[", "(");
    replace_all(text, "]", ")");
    text = function_powers(std::move(text));
    text = word_scan(std::move(text));
    const FixedPatterns& p = patterns();
    if (has_digit(text)) text = fixed_regex(*p.digit, p.digit_template, std::move(text));
    if (text.find(')') != std::string::npos) text = fixed_regex(*p.closing, p.closing_template, std::move(text));
    return text;
}

Result<SymExpr, std::string> parse_expression(std::string_view text) {
    const std::string_view trimmed = trim_unicode_space(text);
    if (trimmed.empty() || char_count(text) > kMaxExpressionChars)
        return std::string("the expression is missing or too long");
    // Ill-formed UTF-8 is refused before any pass reads it as characters.
    std::optional<ParseTree> tree;
    if (well_formed_utf8(text)) tree = parse_expression_tree(rewrite_expression(trimmed));
    if (!tree) return "cannot read the expression " + text_repr(text);
    if (node_weight(**tree) >= kMaxExpressionWeight) return std::string("the expression is too complex");
    auto resolved = resolve_names(**tree, text);
    if (!resolved.ok()) return std::move(resolved).error();
    if (expr_has_undefined(resolved.value())) return std::string("the expression is undefined");
    return std::move(resolved).value();
}

}  // namespace kz

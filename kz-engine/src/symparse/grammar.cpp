// The tokenizer and the recursive-descent grammar of typed expressions. The
// grammar has the precedence levels, reserved words, literals and trailers
// of Python's expressions, but builds nodes only for what the name
// resolution can use; everything else becomes an Opaque node holding its
// weight, its sub-trees released at once.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "kz/symparse.h"
#include "kz/text.h"

namespace kz {

namespace {

// Words that cannot serve as names. The parser refuses them as variables, attribute names and
// lambda parameters. True, False and None are listed too, so atom() has to pick those three out
// before it asks reserved().
constexpr std::array<std::string_view, 35> kReservedWords = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

// Equal texts, compared in line: the texts are a few characters long and
// compared very often.
bool eq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Linear search over a fixed table. The comparison is exact and case-sensitive, and an empty text
// matches an empty entry, which matters for the padded rows of kLevels.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view w) {
    for (std::string_view s : list)
        if (eq(s, w)) return true;
    return false;
}

bool reserved(std::string_view w) { return listed(kReservedWords, w); }

bool ascii_letter(UChar32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(UChar32 c) { return c >= '0' && c <= '9'; }

// Python-like rule for the first character of a name: an ASCII letter or underscore, or a
// character outside ASCII that ICU calls alphabetic. A negative code point from ill-formed input
// falls into the ASCII branch and yields false, so it never reaches ICU.
bool identifier_start(UChar32 c) {
    if (c < 0x80) return ascii_letter(c) || c == '_';
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0;
}

bool identifier_part(UChar32 c) {
    if (c < 0x80) return ascii_letter(c) || ascii_digit(c) || c == '_';
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    // Digits and other numeric characters may continue a name but not start one. Superscript two
    // is of the type U_OTHER_NUMBER, so an x followed by it is read as one two-character name, not
    // as a power.
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// A text read code point by code point; ill-formed UTF-8 reads as a negative
// code point.
class Cursor {
public:
    // Keeps a view, not a copy, so the text must outlive the cursor and the slices taken from it.
    explicit Cursor(std::string_view t) : t_(t) {}
    bool done() const { return i_ >= t_.size(); }
    std::size_t pos() const { return i_; }
    // The code point at byte offset `at` and the offset after it.
    UChar32 at(std::size_t at, std::size_t* next = nullptr) const {
        // Past the end the result is -2 and the offset does not move. Callers can therefore look
        // ahead without a bounds check, because a negative value equals no character they compare
        // it with.
        if (at >= t_.size()) {
            if (next) *next = at;
            return -2;
        }
        auto j = static_cast<std::int32_t>(at);
        UChar32 c;
        U8_NEXT(t_.data(), j, static_cast<std::int32_t>(t_.size()), c);
        if (next) *next = static_cast<std::size_t>(j);
        return c;
    }
    UChar32 peek() const { return at(i_); }
    // Passing the address of i_ makes the read advance the position past the whole code point. At
    // the end of the text it stays where it is.
    UChar32 take() { return at(i_, &i_); }
    // Moves by bytes, not code points. The callers use it for ASCII quotes and operators, or to
    // jump to a line break they have just found, so the position stays on a character boundary.
    void skip_bytes(std::size_t n) { i_ += n; }
    std::string_view rest() const { return t_.substr(i_); }
    std::string_view slice(std::size_t from) const { return t_.substr(from, i_ - from); }

private:
    std::string_view t_;
    std::size_t i_ = 0;
};

// The rest of the text after a line break at depth 0 holds only blank lines
// and comments.
bool only_comments(std::string_view rest) {
    std::size_t start = 0;
    while (start <= rest.size()) {
        // Splits at line feeds and treats the end of the text as a last line end. A carriage
        // return left at the end of a line counts as white space and is trimmed, so blank lines
        // ending in CR LF pass as well.
        std::size_t end = rest.find('\n', start);
        if (end == std::string_view::npos) end = rest.size();
        const std::string_view line = trim_unicode_space(rest.substr(start, end - start));
        if (!line.empty() && line[0] != '#') return false;
        start = end + 1;
    }
    return true;
}

// A name of at most two characters taken from r, b, u and f in either case. The tokenizer asks
// this when a quote directly follows a name, as in rb'...'; any other name before a quote stays a
// Name token.
bool string_prefix(std::string_view id) {
    return id.size() <= 2 && std::all_of(id.begin(), id.end(), [](char c) {
               return std::string_view("rRbBuUfF").find(c) != std::string_view::npos;
           });
}

// Reads a string literal from its opening quote.
bool read_string(Cursor& c) {
    const UChar32 q = c.take();
    // Two more quotes after the first open a triple-quoted string. For the empty string '' the
    // second look-ahead fails, so the string counts as a single-quoted one and the loop closes it
    // at once.
    const bool triple = c.peek() == q && c.at(c.pos() + 1) == q;
    if (triple) c.skip_bytes(2);
    // Counts consecutive quotes inside a triple-quoted string. Three in a row close it; any other
    // character, or an escape, sets the count back to zero, so one or two quotes may stand inside
    // the text.
    int closing = 0;
    while (true) {
        if (c.done()) return false;
        const UChar32 ch = c.take();
        if (ch < 0) return false;
        // A backslash takes the next code point with it, so an escaped quote does not close the
        // string and an escaped line break is accepted even between single quotes.
        if (ch == '\\') {
            if (c.done() || c.take() < 0) return false;
            closing = 0;
            continue;
        }
        if (ch == q) {
            if (!triple) return true;
            if (++closing == 3) return true;
            continue;
        }
        closing = 0;
        // An unescaped line feed ends the attempt for a string with single quotes, while a
        // triple-quoted one may run over several lines.
        if (!triple && ch == '\n') return false;
    }
}

// Operators are tried from the longest table to the shortest, so "**=" is not split into "**" and
// "=". Compound assignments and "->" become tokens although no grammar rule takes them, which
// makes the parser refuse the text.
constexpr std::array<std::string_view, 5> kOps3 = {"**=", "//=", ">>=", "<<=", "..."};
constexpr std::array<std::string_view, 19> kOps2 = {
    "**", "//", "<<", ">>", "<=", ">=", "==", "!=", "->", ":=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "@="};
constexpr std::string_view kOps1 = "+-*/%@&|^~<>()[]{},:.;=";
constexpr std::array<std::string_view, 6> kComparisons = {"<", ">", "==", ">=", "<=", "!="};

}  // namespace

// Turns the text into tokens closed by one End token, or gives nothing when a character, string or
// parenthesis does not fit. For example, "2*x" gives Number, Operator, Name, End. The parser
// relies on End being last, since it stops there instead of checking the length.
std::optional<std::vector<ExprToken>> tokenize_expression(std::string_view text) {
    if (text.size() > kMaxRewrittenBytes) return std::nullopt;
    std::vector<ExprToken> out;
    Cursor c(text);
    // Open round parentheses. Line breaks are plain blanks while it is positive; at zero a line
    // break ends the expression.
    long depth = 0;
    while (!c.done()) {
        const std::size_t start = c.pos();
        const UChar32 ch = c.peek();
        if (ch < 0) return std::nullopt;
        if (ch == ' ' || ch == '\t' || ch == '\f') {
            c.take();
            continue;
        }
        if (ch == '\n' || ch == '\r') {
            if (depth > 0) {
                c.take();
                continue;
            }
            // After the expression has ended, more code would be a second statement, so the whole
            // text is refused unless blank lines and comments are all that is left.
            if (!only_comments(c.rest())) return std::nullopt;
            break;
        }
        if (ch == '#') {
            const std::size_t end = c.rest().find('\n');
            // A comment on the last line ends the scan. The depth check after the loop still runs,
            // so a parenthesis left open before the comment is refused.
            if (end == std::string_view::npos) break;
            c.skip_bytes(end);
            continue;
        }
        if (ch == '\\') {
            c.take();
            const UChar32 next = c.peek();
            if (next != '\r' && next != '\n') return std::nullopt;
            c.take();
            continue;
        }
        // A point starts a number only when a digit follows, as in ".5"; otherwise it is left for
        // the operator tables as an attribute dot or part of "...".
        if (ascii_digit(ch) || (ch == '.' && ascii_digit(c.at(start + 1)))) {
            c.take();
            // Takes letters, digits, points and underscores greedily and leaves the judgement to
            // number_literal(). So "2x" is one Number token that is refused later, not a product
            // of 2 and x.
            while (!c.done()) {
                const UChar32 d = c.peek();
                if (ascii_letter(d) || ascii_digit(d) || d == '.' || d == '_') {
                    c.take();
                    // A sign right after an e belongs to the exponent: "1.5e-3" is one token,
                    // where it would otherwise be split into a subtraction.
                    if ((d == 'e' || d == 'E') && (c.peek() == '+' || c.peek() == '-')) c.take();
                } else {
                    break;
                }
            }
            out.push_back({ExprTokenKind::Number, std::string(c.slice(start))});
            continue;
        }
        if (identifier_start(ch)) {
            c.take();
            while (!c.done() && identifier_part(c.peek())) c.take();
            const std::string_view id = c.slice(start);
            if ((c.peek() == '\'' || c.peek() == '"') && string_prefix(id)) {
                if (!read_string(c)) return std::nullopt;
                // The content of a string is not kept. The grammar needs to know just that a
                // literal stood here.
                out.push_back({ExprTokenKind::String, {}});
                continue;
            }
            out.push_back({ExprTokenKind::Name, std::string(id)});
            continue;
        }
        if (ch == '\'' || ch == '"') {
            if (!read_string(c)) return std::nullopt;
            out.push_back({ExprTokenKind::String, {}});
            continue;
        }
        const std::string_view rest = c.rest();
        std::size_t len = 0;
        if (rest.size() >= 3 && listed(kOps3, rest.substr(0, 3))) {
            len = 3;
        } else if (rest.size() >= 2 && listed(kOps2, rest.substr(0, 2))) {
            len = 2;
        } else if (kOps1.find(rest[0]) != std::string_view::npos) {
            len = 1;
        } else {
            // Covers characters in none of the tables, such as "$", a lone "!" or a non-ASCII
            // symbol that cannot start a name.
            return std::nullopt;
        }
        if (rest[0] == '(' && len == 1) ++depth;
        // A closing parenthesis without an opening one is refused at once; otherwise ")x(" would
        // end with a balanced count.
        if (rest[0] == ')' && len == 1 && --depth < 0) return std::nullopt;
        out.push_back({ExprTokenKind::Operator, std::string(rest.substr(0, len))});
        c.skip_bytes(len);
    }
    if (depth != 0) return std::nullopt;
    out.push_back({ExprTokenKind::End, {}});
    return out;
}

std::uint64_t node_weight(const ParseNode& node) { return node.weight; }

namespace {

// Base of every node built here. The weight is passed in ready, so each rule adds up its parts
// while it still holds them.
ParseTree make_node(ParseKind k, std::uint64_t weight) {
    auto n = std::make_unique<ParseNode>();
    n->kind = k;
    n->weight = weight;
    return n;
}

// Stands for syntax that is valid but not used further. Assigning or returning it lets the
// sub-trees go, and their weights survive in the sum.
ParseTree opaque(std::uint64_t weight) { return make_node(ParseKind::Opaque, weight); }

// Node for the operators the resolver can use, with '^' standing for "**". The weight is 2 plus
// both operands, read before the operands are moved in: "x + 1" weighs 2 + 2 + 1 = 5, because a
// name weighs 2 and a number 1.
ParseTree binop(char op, ParseTree a, ParseTree b) {
    auto n = make_node(ParseKind::BinOp, 2 + a->weight + b->weight);
    n->op = op;
    n->children.push_back(std::move(a));
    n->children.push_back(std::move(b));
    return n;
}

bool only_chars(std::string_view s, std::string_view allowed) {
    return std::all_of(s.begin(), s.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

constexpr std::string_view kDigits = "0123456789";

// Checks the spelling of a Number token and picks the node: IntLiteral, FloatLiteral, or
// OtherLiteral for an imaginary number. Null means the spelling is refused, which fails the whole
// parse. The text is lowered first, so "1E5" and "1e5" take the same path.
ParseTree number_literal(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (!text.empty() && text.back() == 'j') {
        // The part before the j has to be a valid number itself. Its value is dropped, since
        // imaginary literals are not resolved.
        if (!number_literal(text.substr(0, text.size() - 1))) return nullptr;
        return make_node(ParseKind::OtherLiteral, 1);
    }
    // Underscores only between two hexadecimal digits, then dropped.
    constexpr std::string_view hex = "0123456789abcdef";
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '_') {
            clean.push_back(text[i]);
            continue;
        }
        if (i == 0 || i + 1 >= text.size() || hex.find(text[i - 1]) == std::string_view::npos ||
            hex.find(text[i + 1]) == std::string_view::npos)
            return nullptr;
    }
    if (clean.empty()) return nullptr;
    if (only_chars(clean, kDigits)) {
        // A leading zero is refused unless all digits are zero: "007" fails, while "0" and "00"
        // pass. Texts with a point or an exponent do not come here, so "012.5" is still a valid
        // float.
        if (clean.size() >= 2 && clean[0] == '0' && !only_chars(clean, "0")) return nullptr;
        auto n = make_node(ParseKind::IntLiteral, 1);
        n->integer = BigInt(clean, 10);
        return n;
    }
    const std::size_t e = clean.find('e');
    // Without an e the position is npos, and the mantissa is the whole text.
    const std::string_view mantissa = std::string_view(clean).substr(0, e);
    if (e != std::string::npos) {
        std::string_view exponent = std::string_view(clean).substr(e + 1);
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
        if (exponent.empty() || !only_chars(exponent, kDigits)) return nullptr;
    }
    // Keeps out the remaining letters and repeated points that the tokenizer let through, such as
    // "0x10", "2x" or "1.2.3". One digit on either side of the point is enough, so "1." and ".5"
    // pass.
    if (mantissa.empty() || mantissa == "." || !only_chars(mantissa, "0123456789.") ||
        std::count(mantissa.begin(), mantissa.end(), '.') > 1)
        return nullptr;
    // An exponent too large for a double gives infinity here, not a failure. The resolver later
    // refuses the non-finite value.
    const std::optional<double> v = parse_float_text(clean);
    if (!v) return nullptr;
    auto n = make_node(ParseKind::FloatLiteral, 1);
    n->real = *v;
    return n;
}

// Recursive descent over the token list, one method for each precedence level. A null tree means
// refusal and is passed straight up, with no backtracking. On success a method leaves i_ at the
// first token it did not use, so the caller decides whether that token may follow.
class Parser {
public:
    explicit Parser(const std::vector<ExprToken>& t) : t_(t) {}

    // Parses the whole text. A top-level comma makes a tuple, which becomes an Opaque node: "x, 1"
    // weighs 2 + 2 + 1 = 5. A trailing comma is allowed, and any token left over at the end is a
    // refusal.
    ParseTree top() {
        if (at_end()) return nullptr;
        ParseTree e = star_or_named();
        if (!e) return nullptr;
        if (is_op(",")) {
            std::uint64_t sum = e->weight;
            while (is_op(",")) {
                ++i_;
                if (at_end()) break;
                ParseTree x = star_or_named();
                if (!x) return nullptr;
                sum += x->weight;
            }
            e = opaque(2 + sum);
        }
        if (!at_end()) return nullptr;
        return e;
    }

private:
    // Has no bounds check: i_ moves past a token after it has been matched as something other than
    // End, so it cannot run beyond the list.
    const ExprToken& cur() const { return t_[i_]; }
    // Looks one token ahead, clamped to the last one, so asking at the End token gives End again.
    const ExprToken& next() const { return t_[std::min(i_ + 1, t_.size() - 1)]; }
    bool at_end() const { return cur().kind == ExprTokenKind::End; }
    bool is_op(std::string_view s) const { return cur().kind == ExprTokenKind::Operator && eq(cur().text, s); }
    bool is_word(std::string_view s) const { return cur().kind == ExprTokenKind::Name && eq(cur().text, s); }
    static bool word(const ExprToken& t, std::string_view s) { return t.kind == ExprTokenKind::Name && eq(t.text, s); }

    // An element of a tuple or parenthesis: a starred operand, a plain expression, or an
    // assignment with ":=". The first and last of these become Opaque.
    ParseTree star_or_named() {
        if (is_op("*")) {
            ++i_;
            ParseTree a = binary_level(0);
            if (!a) return nullptr;
            return opaque(2 + a->weight);
        }
        ParseTree t = test();
        if (!t) return nullptr;
        if (is_op(":=")) {
            ++i_;
            ParseTree u = test();
            if (!u) return nullptr;
            return opaque(1 + t->weight + u->weight);
        }
        return t;
    }

    ParseTree test() {
        if (is_word("lambda")) {
            ++i_;
            std::uint64_t params = 0;
            // The parameter list is checked token by token, not by its structure. End is not among
            // the accepted tokens, so a lambda without a colon is refused here instead of running
            // off the list.
            while (!is_op(":")) {
                const ExprToken& tok = cur();
                if (tok.kind == ExprTokenKind::Name && !reserved(tok.text)) {
                    ++params;
                } else if (!(tok.kind == ExprTokenKind::Operator &&
                             (tok.text == "," || tok.text == "*" || tok.text == "/" || tok.text == "=" ||
                              tok.text == "**"))) {
                    return nullptr;
                }
                ++i_;
            }
            ++i_;
            ParseTree b = test();
            if (!b) return nullptr;
            // Each name before the colon counts 2, so "lambda x: x" weighs 2 + 2 + 2 = 6.
            return opaque(2 + 2 * params + b->weight);
        }
        ParseTree a = or_chain();
        if (!a) return nullptr;
        if (!is_word("if")) return a;
        ++i_;
        // The condition is read one level lower than test(), so a second unparenthesized
        // conditional cannot stand there. The else branch goes back to test(), which makes chained
        // conditionals group to the right.
        ParseTree c = or_chain();
        if (!c || !is_word("else")) return nullptr;
        ++i_;
        ParseTree b = test();
        if (!b) return nullptr;
        return opaque(1 + a->weight + c->weight + b->weight);
    }

    ParseTree or_chain() { return bool_chain("or"); }

    // "or" over and-chains, "and" over not-expressions.
    ParseTree bool_chain(std::string_view w) {
        // One method serves both words: for "or" the operands are its own "and" chains, for "and"
        // they are comparisons. This is what makes "and" bind tighter.
        const bool is_or = w == "or";
        ParseTree a = is_or ? bool_chain("and") : comparison();
        if (!a || !is_word(w)) return a;
        std::uint64_t sum = a->weight;
        while (is_word(w)) {
            ++i_;
            ParseTree b = is_or ? bool_chain("and") : comparison();
            if (!b) return nullptr;
            sum += b->weight;
        }
        // A chain counts as one flat node, however many operands it has: "x or y or 1" weighs 2 +
        // 2 + 2 + 1 = 7.
        return opaque(2 + sum);
    }

    // Takes a comparison operator when one follows; false with `refused`
    // set for a "not" that is not followed by "in".
    bool comparison_operator(bool& refused) {
        const ExprToken& tok = cur();
        if (tok.kind == ExprTokenKind::Operator && listed(kComparisons, tok.text)) {
            ++i_;
            return true;
        }
        if (word(tok, "in")) {
            ++i_;
            return true;
        }
        if (word(tok, "not")) {
            // "not" after an operand is valid only as the first half of "not in". The flag lets
            // comparison() tell this malformed case from the ordinary end of a chain, as both
            // return false.
            if (!word(next(), "in")) {
                refused = true;
                return false;
            }
            i_ += 2;
            return true;
        }
        if (word(tok, "is")) {
            ++i_;
            if (is_word("not")) ++i_;
            return true;
        }
        return false;
    }

    ParseTree comparison() {
        // "not" binds looser than the comparison operators, so "not x < y" negates the whole
        // comparison.
        if (is_word("not")) {
            ++i_;
            ParseTree a = comparison();
            if (!a) return nullptr;
            return opaque(2 + a->weight);
        }
        ParseTree a = binary_level(0);
        if (!a) return nullptr;
        std::uint64_t k = 0;
        std::uint64_t sum = a->weight;
        bool refused = false;
        while (comparison_operator(refused)) {
            ParseTree b = binary_level(0);
            if (!b) return nullptr;
            sum += b->weight;
            ++k;
        }
        if (refused) return nullptr;
        if (k == 0) return a;
        // Each operator in a chain adds 1: "x < y < 1" has k = 2 and weighs 1 + 2 + 5 = 8. Without
        // an operator the operand was returned unchanged above.
        return opaque(1 + k + sum);
    }

    // The binary levels from loosest to tightest.
    static constexpr std::array<std::array<std::string_view, 5>, 5> kLevels = {{
        {"|", "", "", "", ""},
        {"&", "", "", "", ""},
        {"<<", ">>", "", "", ""},
        {"+", "-", "", "", ""},
        {"*", "/", "//", "%", "@"},
    }};

    // Parses one row of kLevels, with operands from the next tighter row and factor() below the
    // last. The loop folds to the left, so "x - y - z" becomes (x - y) - z. No row holds "^", so a
    // text with that operator is refused.
    ParseTree binary_level(std::size_t level) {
        if (level == kLevels.size()) return factor();
        ParseTree a = binary_level(level + 1);
        if (!a) return nullptr;
        while (true) {
            const ExprToken& tok = cur();
            // The rows are padded with empty strings, which listed() would match against an empty
            // text; the emptiness test rules that out.
            if (tok.kind != ExprTokenKind::Operator || tok.text.empty() || !listed(kLevels[level], tok.text)) break;
            const std::string op = tok.text;
            ++i_;
            ParseTree b = binary_level(level + 1);
            if (!b) return nullptr;
            if (op == "+" || op == "-" || op == "*" || op == "/") {
                a = binop(op[0], std::move(a), std::move(b));
            } else {
                // The other binary operators, such as "//", "%" and "<<", are accepted but not
                // resolved. Assigning the new node frees the left tree, and the right one goes at
                // the end of the turn.
                a = opaque(2 + a->weight + b->weight);
            }
        }
        return a;
    }

    // Every nested construct (a parenthesis, a sign, the exponent of a
    // power, an argument) passes through here; nesting beyond
    // kMaxParseNesting is refused, so no text runs the descent out of stack.
    ParseTree factor() {
        if (nesting_ == kMaxParseNesting) return nullptr;
        ++nesting_;
        ParseTree f = nested_factor();
        // Runs on failure too, since nested_factor() reports a refusal by a null tree. The count
        // thus equals the number of factor() calls now active.
        --nesting_;
        return f;
    }

    ParseTree nested_factor() {
        if (is_op("+") || is_op("-")) {
            const char op = cur().text[0];
            ++i_;
            // The operand is a full factor, power included, so "-x**2" is the negation of x**2 and
            // not the square of -x.
            ParseTree a = factor();
            if (!a) return nullptr;
            auto n = make_node(ParseKind::Unary, 2 + a->weight);
            n->op = op;
            n->children.push_back(std::move(a));
            return n;
        }
        if (is_op("~")) {
            ++i_;
            ParseTree a = factor();
            if (!a) return nullptr;
            return opaque(2 + a->weight);
        }
        if (is_word("await")) return nullptr;
        ParseTree p = primary();
        if (!p || !is_op("**")) return p;
        ++i_;
        // The exponent comes from factor(), not primary(). That allows a sign, as in "2**-1", and
        // makes powers group to the right: "x**y**2" is x**(y**2).
        ParseTree e = factor();
        if (!e) return nullptr;
        return binop('^', std::move(p), std::move(e));
    }

    ParseTree atom() {
        // The reference stays bound to this token when i_ moves on, so the cases below may advance
        // first and read its text afterwards.
        const ExprToken& tok = cur();
        switch (tok.kind) {
        case ExprTokenKind::Number: ++i_; return number_literal(tok.text);
        case ExprTokenKind::Name: {
            ++i_;
            // Has to come before the reserved() test, which would refuse these three words.
            if (tok.text == "True" || tok.text == "False" || tok.text == "None")
                return make_node(ParseKind::OtherLiteral, 1);
            if (reserved(tok.text)) return nullptr;
            auto n = make_node(ParseKind::Name, 2);
            n->name = tok.text;
            return n;
        }
        case ExprTokenKind::String:
            while (cur().kind == ExprTokenKind::String) ++i_;
            // Adjacent strings join into one literal, as in Python, so the whole run weighs 1.
            return make_node(ParseKind::OtherLiteral, 1);
        case ExprTokenKind::End: return nullptr;
        case ExprTokenKind::Operator: break;
        }
        if (is_op("...")) {
            ++i_;
            return make_node(ParseKind::OtherLiteral, 1);
        }
        if (!is_op("(")) return nullptr;
        ++i_;
        if (is_op(")")) {
            ++i_;
            // The empty tuple, weighing the same 2 that other tuples start from.
            return opaque(2);
        }
        ParseTree e = star_or_named();
        if (!e) return nullptr;
        if (is_word("for")) {
            ParseTree tail = comprehension_tail(*e);
            if (!tail || !is_op(")")) return nullptr;
            ++i_;
            return tail;
        }
        if (is_op(")")) {
            ++i_;
            // Plain grouping hands back the inner tree itself, so extra parentheses add no weight
            // and do not hide an expression from the resolver.
            return e;
        }
        std::uint64_t sum = e->weight;
        while (is_op(",")) {
            ++i_;
            // Allows a trailing comma, so "(x,)" is a tuple of weight 2 + 2 = 4, unlike "(x)".
            if (is_op(")")) break;
            ParseTree x = star_or_named();
            if (!x) return nullptr;
            sum += x->weight;
        }
        if (!is_op(")")) return nullptr;
        ++i_;
        return opaque(2 + sum);
    }

    // Reads an atom and then its trailers from left to right, so in "f(x)(y)" the second call gets
    // the first one as its callee. Calls and attributes are the trailers taken; a "[" stays unread
    // and leads to a refusal.
    ParseTree primary() {
        ParseTree p = atom();
        while (p) {
            if (is_op("(")) {
                ++i_;
                p = call(std::move(p));
            } else if (is_op(".")) {
                ++i_;
                if (cur().kind != ExprTokenKind::Name || reserved(cur().text)) return nullptr;
                ++i_;
                p = opaque(2 + p->weight);
            } else {
                break;
            }
        }
        return p;
    }

    // The arguments of a call after its "(".
    ParseTree call(ParseTree callee) {
        std::vector<ParseTree> positional;
        std::uint64_t positional_weight = 0;
        std::uint64_t keywords = 0;
        std::uint64_t star = 0;
        bool keyword_seen = false;
        while (!is_op(")")) {
            // Needs two tokens of look-ahead: a name followed by "=" is a keyword argument, while
            // a name followed by anything else starts an ordinary expression.
            if (cur().kind == ExprTokenKind::Name && next().kind == ExprTokenKind::Operator && next().text == "=") {
                i_ += 2;
                ParseTree v = test();
                if (!v) return nullptr;
                keywords += 1 + v->weight;
                keyword_seen = true;
            } else if (is_op("*") || is_op("**")) {
                const bool two = is_op("**");
                ++i_;
                ParseTree v = test();
                if (!v) return nullptr;
                star += (two ? 1 : 2) + v->weight;
                // A "**" argument counts as a keyword for the order rule, a "*" argument does not,
                // so f(*a, x) is accepted and f(**a, x) is refused.
                if (two) keyword_seen = true;
            } else {
                ParseTree a = test();
                if (!a) return nullptr;
                if (is_word("for")) {
                    ParseTree tail = comprehension_tail(*a);
                    if (!tail) return nullptr;
                    // Counting a comprehension under star is enough to make the call Opaque.
                    star += tail->weight;
                } else {
                    if (keyword_seen) return nullptr;
                    positional_weight += a->weight;
                    positional.push_back(std::move(a));
                }
            }
            if (is_op(",")) {
                ++i_;
            } else if (!is_op(")")) {
                return nullptr;
            }
        }
        ++i_;
        if (star == 0 && callee->kind == ParseKind::Name) {
            // The 3 is 1 for the call and 2 for the function's name, the same sum as in the Opaque
            // case below. "sin(x)" weighs 3 + 2 = 5, and "f(x, n=2)" weighs 3 + 2 + (1 + 1) = 7.
            auto n = make_node(ParseKind::Call, 3 + positional_weight + keywords);
            n->name = std::move(callee->name);
            n->children = std::move(positional);
            n->keyword_weight = keywords;
            return n;
        }
        return opaque(1 + callee->weight + positional_weight + keywords + star);
    }

    // Reads the "for ... in ... if ..." clauses after an element the caller has already parsed and
    // still owns. The closing parenthesis is left for the caller. "x for x in y" weighs 1 + 2 + 1
    // + 2 + 2 = 8.
    ParseTree comprehension_tail(const ParseNode& element) {
        std::uint64_t weight = 1 + element.weight;
        while (is_word("for")) {
            ++i_;
            // The target is read below the comparison level, since comparison() would take the
            // "in" as an operator.
            ParseTree target = binary_level(0);
            if (!target || !is_word("in")) return nullptr;
            ++i_;
            // Reading an or-chain instead of a full test() leaves a following "if" to the filter
            // loop, where test() would take it as the start of a conditional expression.
            ParseTree iterable = or_chain();
            if (!iterable) return nullptr;
            weight += 1 + target->weight + iterable->weight;
            while (is_word("if")) {
                ++i_;
                ParseTree c = or_chain();
                if (!c) return nullptr;
                weight += c->weight;
            }
        }
        return opaque(weight);
    }

    const std::vector<ExprToken>& t_;
    std::size_t i_ = 0;
    std::size_t nesting_ = 0;
};

}  // namespace

// Gives either a non-null tree or nothing; refusals by the tokenizer and by the grammar look the
// same to the caller. The parser refers to the local token list, while the nodes copy the names
// they need, so the tree outlives the tokens.
std::optional<ParseTree> parse_expression_tree(std::string_view text) {
    auto tokens = tokenize_expression(text);
    if (!tokens) return std::nullopt;
    ParseTree tree = Parser(*tokens).top();
    if (!tree) return std::nullopt;
    return tree;
}

}  // namespace kz

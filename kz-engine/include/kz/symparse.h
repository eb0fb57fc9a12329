// The expression parser: a text typed as a mathematical expression in
// Python's syntax, with a caret for powers, superscript two and three,
// implicit products and a power written between a function name and its
// argument (sin^2(x)), read into a canonical symbolic expression or refused
// with a one-line message.
//
// The entry rewrites the text with fixed regular expressions, tokenizes and
// parses it into a small tree, bounds its complexity and resolves its names
// (the symbols x, y, z and t, the constants e and pi and 19 function names).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kz/py.h"
#include "kz/sym.h"

namespace kz {

// ---- Tokens -------------------------------------------------------------------------

enum class ExprTokenKind : std::uint8_t { Number, Name, String, Operator, End };

struct ExprToken {
    ExprTokenKind kind;
    std::string text;  // empty for String and End
};

// The tokens of a text, ending with End; nothing when the text cannot be
// tokenized (ill-formed UTF-8, an unknown character, an unterminated string,
// unbalanced parentheses, a stray backslash, a second line of code) or is
// longer than kMaxRewrittenBytes.
std::optional<std::vector<ExprToken>> tokenize_expression(std::string_view text);

// ---- Parse tree ----------------------------------------------------------------------

// The constructs the name resolution reads; every other construct is Opaque
// and keeps only its weight.
enum class ParseKind : std::uint8_t { IntLiteral, FloatLiteral, OtherLiteral, Name, BinOp, Unary, Call, Opaque };

struct ParseNode {
    ParseKind kind;
    BigInt integer;                                    // IntLiteral
    double real = 0.0;                                 // FloatLiteral
    std::string name;                                  // Name, and the callee of a Call
    char op = 0;                                       // BinOp: + - * / or '^' for the power; Unary: + or -
    std::vector<std::unique_ptr<ParseNode>> children;  // operands, or a Call's positional arguments
    std::uint64_t keyword_weight = 0;                  // Call
    std::uint64_t weight = 0;                          // the node's weight, computed when it is made
};
using ParseTree = std::unique_ptr<ParseNode>;

// The tree of a whole text; nothing when the tokenizer or the grammar
// refuses it, a text nested deeper than kMaxParseNesting included.
std::optional<ParseTree> parse_expression_tree(std::string_view text);

// The weight of a tree: 1 per literal, 2 per name, 2 plus the operands per
// operator, 3 plus the arguments per call, the stored weight of an Opaque
// construct.
std::uint64_t node_weight(const ParseNode& node);

// ---- Name resolution ----------------------------------------------------------------------

// The canonical expression of a tree, or the refusal message; `input` (the
// untrimmed text) only fills the messages.
Result<SymExpr, std::string> resolve_names(const ParseNode& tree, std::string_view input);
// |value| of an expression without symbols; nothing when it holds a symbol or
// has no value.
std::optional<double> exponent_size(const SymExpr& e);

// ---- Entry ------------------------------------------------------------------------------------

// The text of a trimmed input after the character replacements, the function
// powers, the word scan and the digit and parenthesis rules: the text the
// tokenizer reads.
std::string rewrite_expression(std::string_view trimmed);

// The canonical expression of a typed text, or one of the messages "the
// expression is missing or too long", "cannot read the expression {text}",
// "the expression is too complex", "unknown name {name} (this capability
// uses x, y, z, t)", "unsupported syntax in {text}", "division by zero in
// the expression", "exponents are limited to 64 in size" and "the
// expression is undefined".
Result<SymExpr, std::string> parse_expression(std::string_view text);

// The longest input in characters.
inline constexpr std::size_t kMaxExpressionChars = 300;
// The longest text the tokenizer and the grammar read, in bytes: the
// rewriting of the longest input stays far below it (a character becomes at
// most five bytes), and the trees of such texts are shallow enough for the
// stages that walk them.
inline constexpr std::size_t kMaxRewrittenBytes = 16 * kMaxExpressionChars;
// The deepest nesting of parentheses, signs, powers and arguments the
// grammar reads: above what the longest input can hold.
inline constexpr std::size_t kMaxParseNesting = 2 * kMaxExpressionChars;
// The least weight refused as too complex.
inline constexpr std::uint64_t kMaxExpressionWeight = 160;

}  // namespace kz

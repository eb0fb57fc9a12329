// Formula rows: a formula wider than its place is broken between the pieces
// of its top-level group, at the wide spaces that the descriptor puts between
// the parts of an equation, and the pieces are filled into rows.
#include <charconv>
#include <cmath>

#include "kestro/math.h"

namespace kestro {

using kz::json::Value;

namespace {

// A space node of at least 0.99 em: the place where a formula may break.
bool is_break_space(const Value& node) {
    if (!node.is_array() || node.items().size() < 2 || !node.items()[0].is_string()) return false;
    // A wide space has the shape ["s", number]: ["s", 1] is a break, while ["s", 0.98] stays an
    // ordinary space inside its piece.
    if (node.items()[0].as_string() != "s" || !node.items()[1].is_number()) return false;
    const std::string& text = node.items()[1].number_text();
    double em = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), em);
    return ec == std::errc() && end == text.data() + text.size() && em >= 0.99;
}

// The pointer looks into `tree`, so it is valid just as long as that value lives and is unchanged.
// Null means the tree is not a group.
const std::vector<Value>* group_children(const Value& tree) {
    if (!tree.is_array() || tree.items().size() < 2 || !tree.items()[0].is_string()) return nullptr;
    if (tree.items()[0].as_string() != "g" || !tree.items()[1].is_array()) return nullptr;
    return &tree.items()[1].items();
}

}  // namespace

Value make_group(std::vector<Value> nodes) {
    return Value::array({Value::string("g"), Value::array(std::move(nodes))});
}

std::vector<Value> formula_pieces(const Value& tree) {
    const std::vector<Value>* children = group_children(tree);
    // Anything but a group cannot be split, so it comes back whole as a single piece.
    if (children == nullptr) return {tree};
    std::vector<Value> pieces;
    std::vector<Value> piece;
    for (const Value& child : *children) {
        // A wide space with nothing before it in the current piece is no break but content, so no
        // empty piece arises; of two wide spaces in a row, the second opens the next piece.
        if (is_break_space(child) && !piece.empty()) {
            pieces.push_back(make_group(std::move(piece)));
            piece.clear();
            continue;
        }
        piece.push_back(child);
    }
    if (!piece.empty()) pieces.push_back(make_group(std::move(piece)));
    return pieces;
}

std::vector<MathBox> formula_rows(const MathContext& ctx, const Value& tree, float available, float size) {
    const float limit = std::fmax(available, 80.0f);
    const MathStyle style{size, size, true};
    MathBox whole = layout_math_node(ctx, tree, style);
    std::vector<MathBox> rows;
    // Written as a negation so that a width that is NaN also keeps the formula in one row.
    if (!(whole.width > limit)) {
        rows.push_back(std::move(whole));
        return rows;
    }
    std::vector<std::vector<Value>> row_nodes(1);
    float row_width = 0.0f;
    for (Value& piece : formula_pieces(tree)) {
        const float w = layout_math_node(ctx, piece, style).width;
        // `size` stands for the one em space put between two pieces. With limit 300, size 20 and a
        // row of 180, a piece of 110 makes 310 and opens a new row, while one of 100 still fits.
        // An empty row takes a piece of whatever width.
        if (!row_nodes.back().empty() && size + row_width + w > limit) {
            row_nodes.emplace_back();
            row_width = 0.0f;
        }
        if (!row_nodes.back().empty()) {
            row_nodes.back().push_back(Value::array({Value::string("s"), Value::integer(1)}));
            row_width += size;
        }
        row_nodes.back().push_back(std::move(piece));
        row_width += w;
    }
    for (std::vector<Value>& nodes : row_nodes) {
        if (nodes.empty()) continue;
        const Value row = make_group(std::move(nodes));
        MathBox box = layout_math_node(ctx, row, style);
        if (box.width > limit) {
            // The scale has a floor of 0.7: a row of 400 in a limit of 300 gets 0.75, one of 600
            // gets 0.7 instead of 0.5.
            const float smaller = size * std::fmax(limit / box.width, 0.7f);
            box = layout_math_node(ctx, row, MathStyle{smaller, smaller, true});
        }
        rows.push_back(std::move(box));
    }
    return rows;
}

}  // namespace kestro

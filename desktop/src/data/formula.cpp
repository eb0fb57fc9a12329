// The structural check of formula trees: JSON arrays whose first element is
// a tag naming the node, followed by its arguments. The layout is only ever
// given trees that pass it; a tree that fails is shown as plain text.
#include <cmath>

#include "kestro/data.h"
#include "kz/text.h"

namespace kestro {

namespace {

// Well formed, or the first fault.
using Checked = kz::Result<kz::Done, std::string>;

using kz::json::Value;

// `count` is the number of arguments without the tag.
std::string unknown_node(std::string_view tag, std::size_t count) {
    return "unknown node " + std::string(tag) + " with " + std::to_string(count) + " arguments";
}

std::string text_fault(std::string_view tag) { return std::string(tag) + ": text"; }

// Declared ahead because check_unless_null and check_node call each other.
Checked check_node(const Value& node);

// Visits the argument unless it is null.
Checked check_unless_null(const Value& node) {
    if (node.is_null()) return kz::Done{};
    return check_node(node);
}

Checked check_node(const Value& node) {
    // The emptiness test must precede the look at the first item.
    if (!node.is_array() || node.items().empty() || !node.items()[0].is_string())
        return "not a node: " + kz::json::write(node);
    const std::vector<Value>& items = node.items();
    const std::string& tag = items[0].as_string();
    // Arguments are numbered from 1, since item 0 is the tag: ["f", a, b] has count 2, with a as
    // arg(1). `arg` does not check its range, so the count is tested before it is used; is_text
    // does that itself.
    const std::size_t count = items.size() - 1;
    auto arg = [&](std::size_t i) -> const Value& { return items[i]; };
    auto is_text = [&](std::size_t i) { return count >= i && arg(i).is_string(); };

    // The one tag of two characters. With another count it falls through to the length test below
    // and is reported as unknown.
    if (tag.size() == 2 && tag == "^_" && count == 3) {
        for (std::size_t i = 1; i <= 3; ++i)
            if (Checked fault = check_node(arg(i)); !fault.ok()) return fault;
        return kz::Done{};
    }
    // Also refuses an empty tag, so tag[0] below is a real character.
    if (tag.size() != 1) return unknown_node(tag, count);

    switch (tag[0]) {
    case 'g':
        // An empty row passes, and arguments after the row are not looked at.
        if (count < 1 || !arg(1).is_array()) return std::string("g: row");
        for (const Value& child : arg(1).items())
            if (Checked fault = check_node(child); !fault.ok()) return fault;
        return kz::Done{};
    case 'i':
    case 'k':
    case 'n':
    case 'o':
    case 'p':
    case 'r':
    case 't':
        // These tags are leaves: the first argument must be a string, which may be empty, and
        // further ones are ignored.
        if (!is_text(1)) return text_fault(tag);
        return kz::Done{};
    case 's': {
        if (count < 1 || !arg(1).is_number()) return std::string("s: em");
        auto em = kz::parse_float_text(arg(1).number_text());
        // A number too large for the float type is refused whether the conversion gives nothing or
        // infinity.
        if (!em || !std::isfinite(*em)) return std::string("s: em");
        return kz::Done{};
    }
    case '^':
    case '_':
        if (count != 2) return unknown_node(tag, count);
        if (Checked fault = check_node(arg(1)); !fault.ok()) return fault;
        return check_node(arg(2));
    case 'f':
        // Unlike '^' and '_', which need exactly two arguments, this tag accepts more and leaves
        // them unchecked.
        if (count < 2) return unknown_node(tag, count);
        if (Checked fault = check_node(arg(1)); !fault.ok()) return fault;
        return check_node(arg(2));
    case 'q':
        if (count < 1) return unknown_node(tag, count);
        if (Checked fault = check_node(arg(1)); !fault.ok()) return fault;
        // The second argument may be left out, but a null in its place is a fault, because
        // check_node takes arrays only.
        if (count >= 2) return check_node(arg(2));
        return kz::Done{};
    case 'a':
        if (count != 2) return unknown_node(tag, count);
        if (!is_text(1)) return text_fault(tag);
        return check_node(arg(2));
    case 'd':
        if (count != 3) return unknown_node(tag, count);
        if (!is_text(1) || !is_text(2)) return text_fault(tag);
        return check_node(arg(3));
    case 'L':
        // The count is fixed at three, so an absent second or third argument has to be written as
        // null.
        if (count != 3) return unknown_node(tag, count);
        if (!is_text(1)) return text_fault(tag);
        if (Checked fault = check_unless_null(arg(2)); !fault.ok()) return fault;
        return check_unless_null(arg(3));
    case 'm':
        if (count < 3) return unknown_node(tag, count);
        if (!arg(1).is_array()) return std::string("m: rows");
        // Rows may differ in length or be empty; nothing here makes the grid rectangular, so code
        // that reads the cells must not assume it.
        for (const Value& row : arg(1).items()) {
            if (!row.is_array()) return std::string("m: row");
            for (const Value& cell : row.items())
                if (Checked fault = check_node(cell); !fault.ok()) return fault;
        }
        if (!is_text(2) || !is_text(3)) return text_fault(tag);
        return kz::Done{};
    default: return unknown_node(tag, count);
    }
}

}  // namespace

// Children are checked depth first from left to right, and the first fault ends the check. Its
// message names the faulty node or tag but not its place in the tree.
kz::Result<kz::Done, std::string> check_formula(const kz::json::Value& node) { return check_node(node); }

}  // namespace kestro

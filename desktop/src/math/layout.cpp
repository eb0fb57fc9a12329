// Formula layout: text runs, rows, roots, delimiters, big operators,
// matrices, scripts, fractions and accents.
#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "kestro/data.h"
#include "kestro/math.h"

namespace kestro {

namespace {

using kz::json::Value;

// ---- Characters ----

std::u32string decode(std::string_view text) {
    // Turns UTF-8 into code points so that characters can be counted and classified. A byte that
    // cannot start a sequence, or a sequence cut off by the end of the text, gives U+FFFD and
    // moves on by one byte. Example: E2 88 92 starts with 0xE2, so n is 3, and the bits 2, 0x08
    // and 0x12 join to U+2212, the minus sign.
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

bool one_of(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// ---- Tree access ----

bool is_node(const Value& v) { return v.is_array() && !v.items().empty() && v.items()[0].is_string(); }
// Callers must have seen is_node return true first, because the first item is read here without a
// check.
const std::string& tag_of(const Value& v) { return v.items()[0].as_string(); }
// Argument i (from 1) of a node, or nothing.
const Value* arg(const Value& node, std::size_t i) { return node.items().size() > i ? &node.items()[i] : nullptr; }
// Counts arguments from 1, as arg does, since item 0 is the tag. The view points into the node's
// own string, so it must not outlive the tree. A missing or non-string argument reads as empty
// text.
std::string_view text_arg(const Value& node, std::size_t i) {
    const Value* a = arg(node, i);
    return a && a->is_string() ? std::string_view(a->as_string()) : std::string_view();
}
// NaN stands for a missing value, a non-number, a number out of range for double, or text that is
// not consumed to its end. Callers therefore have to test the result with isfinite.
double number_of(const Value* v) {
    if (!v || !v->is_number()) return std::nan("");
    const std::string& t = v->number_text();
    double d = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    return ec == std::errc() && end == t.data() + t.size() ? d : std::nan("");
}

// ---- Boxes ----

MathBox space(float width) {
    MathBox b;
    b.width = width;
    return b;
}

// Places a box at x and advances x by its width.
void place_at(MathBox& row, MathBox&& box, float& x, float y = 0.0f) {
    // The width is read before the box is handed over. place_box does not widen its target, so a
    // caller that uses place_at must set the row's width from x once the last box is in.
    const float w = box.width;
    place_box(row, std::move(box), x, y);
    x += w;
}

// Adds the drawing only. Ascent, descent and width stay as they were, so the caller must make room
// for the line itself.
void add_stroke(MathBox& box, std::vector<ImVec2> points, float width) {
    box.items.emplace_back(StrokeItem{std::move(points), width});
}

// A family name not listed here falls back to the proportional font. Without fonts the result is
// null, which layout_text_run and paint_math_box both accept.
ImFont* family_font(const MathContext& ctx, std::string_view family, float size) {
    if (!ctx.fonts) return nullptr;
    FontFamily f = FontFamily::proportional;
    if (family == "math")
        f = FontFamily::math;
    else if (family == "math-it")
        f = FontFamily::math_it;
    else if (family == "math-bf")
        f = FontFamily::math_bf;
    else if (family == "bold")
        f = FontFamily::bold;
    else if (family == "monospace")
        f = FontFamily::monospace;
    return ctx.fonts->font(f, size);
}

// A bracket of a row: a delimited group, or a bracket written as a symbol.
bool is_bracket(const Value& node) {
    // A "d" group counts whatever its delimiters are, while an "r" symbol must be exactly one of
    // the six ASCII brackets.
    if (!is_node(node)) return false;
    const std::string& tag = tag_of(node);
    if (tag == "d") return true;
    if (tag != "r") return false;
    const std::string_view t = text_arg(node, 1);
    return t == "(" || t == ")" || t == "[" || t == "]" || t == "{" || t == "}";
}

// Digits are not word characters, so "10" is not taken for a function name. No code point from
// 0x80 to 0xA9 is a letter, so the ICU lookup starts at 0xAA.
bool is_word_char(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return c >= 0xAA && u_isUAlphabetic(static_cast<UChar32>(c));
}

}  // namespace

// Scripts shrink to 71% of the surrounding size but stop at half the base size. With a base of 20,
// the sizes go 20, 14.2, 10.08 and then stay at 10.
float script_size(const MathStyle& style) { return std::max(0.71f * style.size, 0.5f * style.base); }

// Moves the items of one box into another, shifted by dx and dy. The baseline is y = 0 and y grows
// downwards, so a box with ascent 8 placed at dy = 5 reaches only 3 above the target's baseline.
// Item order is kept, and it is also the painting order. The target's width is left to the caller.
void place_box(MathBox& target, MathBox&& box, float dx, float dy) {
    for (MathItem& item : box.items) {
        std::visit(
            [&](auto& it) {
                using T = std::decay_t<decltype(it)>;
                if constexpr (std::is_same_v<T, TextItem>) {
                    it.pos.x += dx, it.pos.y += dy;
                } else if constexpr (std::is_same_v<T, RuleItem>) {
                    it.min.x += dx, it.min.y += dy, it.max.x += dx, it.max.y += dy;
                } else if constexpr (std::is_same_v<T, StrokeItem>) {
                    for (ImVec2& p : it.points) p.x += dx, p.y += dy;
                } else {
                    // The remaining item kinds are the dot and the ring, which both have a centre.
                    // A new kind of item with other coordinates needs its own branch above.
                    it.centre.x += dx, it.centre.y += dy;
                }
            },
            item);
        target.items.push_back(std::move(item));
    }
    box.items.clear();
    // fmax returns the other operand when one is NaN, so a box with an undefined extent does not
    // wipe out the extent gathered so far.
    target.ascent = std::fmax(target.ascent, box.ascent - dy);
    target.descent = std::fmax(target.descent, box.descent + dy);
}

MathBox layout_text_run(const MathContext& ctx, std::string_view text, std::string_view family, float size,
                        ImU32 colour) {
    MathBox box;
    auto run = std::make_shared<MathText>();
    // "prose" is a name known only to the layout code, and it maps to the proportional font here.
    run->font = family_font(ctx, family == "prose" ? "proportional" : family, size);
    run->size = size;
    run->text = std::string(text);
    run->colour = colour;
    // Used when there is no font or no text to measure. In that case the width is not measured
    // either.
    float baseline = 0.93f * size;
    if (run->font && !text.empty()) {
        box.width = run->font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
        // Scales the font's ascent from the size it was loaded at to the size asked for.
        baseline = run->font->Ascent * size / run->font->FontSize;
    }
    // ImGui places text by its top left corner, so moving the run up by the baseline distance puts
    // the letters' baseline on y = 0.
    box.items.emplace_back(TextItem{std::move(run), ImVec2(0.0f, -baseline)});
    // The extents come from character classes, not from glyph measurements. One tall character
    // lifts the whole run to 0.74 of the size, and one deep character lowers it to 0.22. At size
    // 20, "x" gets 10.8 above and 0.4 below, and "(" gets 14.8 and 4.4. Empty text still gets the
    // low pair of values.
    const std::u32string cs = decode(text);
    bool tall = false, deep = false;
    for (char32_t c : cs) {
        tall = tall || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c >= 0x80 && u_isUUppercase(c)) ||
               one_of(c, U"bdfhklt()[]{}|/∑∏∫√‖⌊⌋⌈⌉ℓ∂");
        deep = deep || one_of(c, U"gjpqyβγζημξρφχψ()[]{}|/,;∫⌊⌋");
    }
    box.ascent = (tall ? 0.74f : 0.54f) * size;
    box.descent = (deep ? 0.22f : 0.02f) * size;
    return box;
}

// Sets the children side by side on one baseline. The gap around a child depends on its tag and on
// what came before, which is carried along in previous, so children must be handled from left to
// right.
MathBox layout_row(const MathContext& ctx, const std::vector<Value>& children, MathStyle style) {
    MathBox row;
    const float size = style.size;
    // At script size, outside display style, the space around operators drops to 60% further down.
    // With a base of 20, a script of 14.2 is below 19.8 and counts as small.
    const bool full = size >= 0.99f * style.base || style.display;
    float x = 0.0f;
    std::string previous;  // "" at the start, "(" an opening and ")" a closing bracket, else a tag
    // Tags that need a gap next to a word such as "sin". Each character is one tag; the
    // two-character tag "^_" cannot be found by this search and is tested separately.
    static const std::u32string_view kWordNeighbours = U"^_adfgiknq";
    const auto word_neighbour = [](const std::string& kind) {
        return kind == ")" || kind == "^_" ||
               (kind.size() == 1 && one_of(static_cast<char32_t>(kind[0]), kWordNeighbours));
    };
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Value& child = children[i];
        // A child that is not a node is skipped and leaves previous unchanged, so the spacing
        // treats it as absent.
        if (!is_node(child)) continue;
        const std::string& tag = tag_of(child);
        if (tag == "o") {
            const std::string_view text = text_arg(child, 1);
            const std::u32string cs = decode(text);
            float f = 0.28f;
            if (cs.size() == 1 && one_of(cs[0], U"+−·×÷±∓∩∪∖∧∨⊕⊗⊙∘∗∙⊔")) {
                // With nothing to its left to combine with, a sign belongs to what follows and
                // gets no space. At full size 20, the minus in "a−b" gets 4.4 on both sides and
                // the one in "(−b" gets none. Operators outside this set, such as "=", keep 5.6.
                const bool unary =
                    previous.empty() || previous == "(" || previous == "o" || previous == "p" || previous == "s";
                f = unary ? 0.0f : 0.22f;
            }
            const float s = f * size * (full ? 1.0f : 0.6f);
            x += s;
            place_at(row, layout_text_run(ctx, text, "math", size, ctx.colour), x);
            x += s;
            previous = "o";
            continue;
        }
        bool word = false;
        if (tag == "r") {
            const std::u32string cs = decode(text_arg(child, 1));
            // One letter is a plain symbol; from two letters on, the text is a word and is set
            // apart from its neighbours.
            word = cs.size() >= 2 && std::all_of(cs.begin(), cs.end(), is_word_char);
        }
        // Opens the gap in front of a word, as in "2 sin", by 0.2 of the size.
        if (word && word_neighbour(previous)) x += 0.2f * size;
        MathBox box = layout_math_node(ctx, child, style);
        // Read before the box is handed over and then passed on to the row, so that a group ending
        // in an exponent still reports it to the row around it.
        const bool superscript_end = box.ends_in_superscript;
        place_at(row, std::move(box), x);
        row.ends_in_superscript = superscript_end;
        // An exponent keeps clear of a bracket that follows it.
        if (superscript_end && i + 1 < children.size() && is_bracket(children[i + 1])) x += 0.1f * size;
        if (tag == "p") x += 0.17f * size;
        // The gap after a word looks at the next child's own tag. A bracket written as an "r"
        // symbol is not among the neighbour tags, so "sin(" stays tight, while "sin" before an "i"
        // node gets 0.2 of the size.
        if (word && i + 1 < children.size() && is_node(children[i + 1]) && word_neighbour(tag_of(children[i + 1])) &&
            tag_of(children[i + 1]) != ")")
            x += 0.2f * size;
        previous = tag;
        // A bracket written as a symbol is recorded by its side, so that an operator after "(" is
        // seen as a sign and a word after ")" gets its gap.
        if (tag == "r") {
            const std::string_view t = text_arg(child, 1);
            if (t == "(" || t == "[" || t == "{") previous = "(";
            if (t == ")" || t == "]" || t == "}") previous = ")";
        }
    }
    // Includes the spaces added after the last child.
    row.width = x;
    return row;
}

namespace {

// Builds the root sign as one polyline around the body. H is the height of the bar above the
// baseline, and o is how far the sign moves right to make room for the index.
MathBox layout_root(const MathContext& ctx, const Value& body_node, const Value* index_node, MathStyle style) {
    const float s = style.size, w = 0.62f * s;
    MathBox body = layout_math_node(ctx, body_node, style);
    const float H = body.ascent + 0.16f * s;
    const float bottom = body.descent + 0.04f * s;
    MathBox out;
    float o = 0.0f;
    if (index_node) {
        const float index_size = std::max(script_size(style) * 0.71f, 0.5f * style.base);
        MathBox index = layout_math_node(ctx, *index_node, {index_size, style.base, false});
        // The index may overlap the hook by 0.35 of the sign's width. At size 20, w is 12.4, so an
        // index 10 wide pushes the sign right by 10 − 4.34 = 5.66, and a narrow index does not
        // push it at all.
        o = std::max(index.width - 0.35f * w, 0.0f);
        // Puts the lower edge of the index at 0.15 H plus 0.1 of the size above the baseline,
        // whatever its own descent is.
        const float dy = -(0.15f * H + index.descent + 0.1f * s);
        place_box(out, std::move(index), 0.0f, dy);
    }
    const float stroke = std::max(0.06f * s, 1.0f);
    const float body_width = body.width;
    // The points run from the small hook down to the bottom, up to the bar and along it. The bar
    // ends a little past the body, which starts 0.05 of the size after the sign.
    add_stroke(out,
               {ImVec2(o, -0.3f * H), ImVec2(o + 0.18f * w, -0.4f * H), ImVec2(o + 0.48f * w, bottom),
                ImVec2(o + w, -H), ImVec2(o + w + body_width + 0.1f * s, -H)},
               stroke);
    place_box(out, std::move(body), o + w + 0.05f * s, 0.0f);
    // The bar lies at H and has a thickness, so the box grows by one stroke width above it.
    out.ascent = std::fmax(out.ascent, H + stroke);
    out.descent = std::fmax(out.descent, bottom);
    out.width = o + w + body_width + 0.16f * s;
    return out;
}

}  // namespace

// Picks the layout by the node's tag and recurses through the functions for the compound forms. A
// value that is not a node, or has an unknown tag, gives an empty box, so the rest of the formula
// is still laid out.
MathBox layout_math_node(const MathContext& ctx, const Value& node, MathStyle style) {
    if (!is_node(node)) return {};
    const std::string& tag = tag_of(node);
    const float size = style.size;
    if (tag == "n" || tag == "o" || tag == "p" || tag == "r")
        return layout_text_run(ctx, text_arg(node, 1), "math", size, ctx.colour);
    if (tag == "k") return layout_text_run(ctx, text_arg(node, 1), "math-bf", size, ctx.colour);
    if (tag == "i") {
        const std::string_view text = text_arg(node, 1);
        MathBox box = layout_text_run(ctx, text, "math-it", size, ctx.colour);
        // Marks a single slanted letter. layout_scripts and layout_accent use this to shift
        // exponents, primes and marks to the right.
        box.single_italic = decode(text).size() == 1;
        return box;
    }
    if (tag == "t") return layout_text_run(ctx, text_arg(node, 1), "prose", 0.94f * size, ctx.prose);
    if (tag == "s") {
        // number_of gives NaN for a bad value, which becomes no space here. A negative number
        // gives a negative width and pulls what follows to the left.
        const double em = number_of(arg(node, 1));
        return space(std::isfinite(em) ? static_cast<float>(em) * size : 0.0f);
    }
    if (tag == "g") {
        const Value* list = arg(node, 1);
        return list && list->is_array() ? layout_row(ctx, list->items(), style) : MathBox{};
    }
    if (tag == "q") {
        const Value* body = arg(node, 1);
        return body ? layout_root(ctx, *body, arg(node, 2), style) : MathBox{};
    }
    if (tag == "^" || tag == "_" || tag == "^_") {
        const Value* base = arg(node, 1);
        if (!base) return {};
        // The argument order depends on the tag: "^" holds base and superscript, "_" holds base
        // and subscript, and "^_" holds base, subscript and superscript.
        const Value* sub = tag == "^" ? nullptr : arg(node, 2);
        const Value* sup = tag == "^" ? arg(node, 2) : tag == "^_" ? arg(node, 3) : nullptr;
        return layout_scripts(ctx, *base, sub, sup, style);
    }
    if (tag == "f") {
        const Value* num = arg(node, 1);
        const Value* den = arg(node, 2);
        if (!num || !den) return {};
        // Only a whole number zero as third argument removes the bar. The text "0.0" leaves
        // characters unread after the 0, so it keeps the bar.
        bool rule = true;
        if (const Value* third = arg(node, 3); third && third->is_number()) {
            const std::string& t = third->number_text();
            long long whole = 1;
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), whole);
            if (ec == std::errc() && end == t.data() + t.size() && whole == 0) rule = false;
        }
        return layout_fraction(ctx, *num, *den, rule, style);
    }
    if (tag == "a") {
        const Value* body = arg(node, 2);
        return body ? layout_accent(ctx, text_arg(node, 1), *body, style) : MathBox{};
    }
    if (tag == "d") {
        const Value* body = arg(node, 3);
        // A missing body still gets its delimiters, around an empty box.
        MathBox inner = body ? layout_math_node(ctx, *body, style) : MathBox{};
        return layout_delimited(ctx, text_arg(node, 1), text_arg(node, 2), std::move(inner), size);
    }
    if (tag == "L") {
        // A JSON null counts as no limit, so that an upper limit can be given without a lower one.
        const Value* lower = arg(node, 2);
        const Value* upper = arg(node, 3);
        return layout_big_operator(ctx, text_arg(node, 1), lower && !lower->is_null() ? lower : nullptr,
                                   upper && !upper->is_null() ? upper : nullptr, style);
    }
    if (tag == "m") {
        const Value* rows = arg(node, 1);
        const Value* align = arg(node, 4);
        return layout_matrix(ctx, rows ? *rows : Value(), text_arg(node, 2), text_arg(node, 3),
                             align && align->is_string() ? std::string_view(align->as_string()) : "c", size,
                             style.base);
    }
    return {};
}

// ---- Delimiters, big operators and matrices ----

MathBox stretchy_delimiter(const MathContext& ctx, std::string_view text, float T, float B, float s) {
    // Draws a delimiter with lines that reach exactly T above and B below the baseline, instead of
    // scaling a glyph. With T = 20 and B = 10, top is −20, bottom is 10 and mid is −5.
    const float w = 0.45f * s;
    const float top = -T, bottom = B, mid = (B - T) / 2.0f, h = T + B;
    const float stroke = std::max(0.075f * s, 1.3f);
    MathBox box;
    box.width = w;
    box.ascent = T;
    box.descent = B;
    // x is a fraction of the delimiter's width, while y is already a position.
    const auto P = [&](float fx, float y) { return ImVec2(fx * w, y); };
    if (text == "(" || text == ")") {
        std::vector<ImVec2> pts;
        // Seventeen points follow half a sine wave. The "(" starts at 0.7 of the width, bends to
        // 0.25 in the middle and returns; ")" is its mirror image.
        for (int i = 0; i <= 16; ++i) {
            const float t = static_cast<float>(i) / 16.0f;
            const float bulge = 0.45f * w * std::sin(std::numbers::pi_v<float> * t);
            pts.emplace_back(text == "(" ? 0.7f * w - bulge : 0.3f * w + bulge, top + t * h);
        }
        add_stroke(box, std::move(pts), stroke);
    } else if (text == "[") {
        add_stroke(box, {P(0.8f, top), P(0.35f, top), P(0.35f, bottom), P(0.8f, bottom)}, stroke);
    } else if (text == "⌈") {
        add_stroke(box, {P(0.8f, top), P(0.35f, top), P(0.35f, bottom)}, stroke);
    } else if (text == "⌊") {
        add_stroke(box, {P(0.35f, top), P(0.35f, bottom), P(0.8f, bottom)}, stroke);
    } else if (text == "]") {
        add_stroke(box, {P(0.2f, top), P(0.65f, top), P(0.65f, bottom), P(0.2f, bottom)}, stroke);
    } else if (text == "⌉") {
        add_stroke(box, {P(0.2f, top), P(0.65f, top), P(0.65f, bottom)}, stroke);
    } else if (text == "⌋") {
        add_stroke(box, {P(0.65f, top), P(0.65f, bottom), P(0.2f, bottom)}, stroke);
    } else if (text == "{" || text == "}") {
        // Eases from 0 to 1 with a flat start and end, so the curls of a brace join its straight
        // parts without a corner.
        const auto S = [](float u) { return u * u * (3.0f - 2.0f * u); };
        std::vector<ImVec2> pts;
        for (int i = 0; i <= 48; ++i) {
            const float y = top + (static_cast<float>(i) / 48.0f) * h;
            // d is the distance from the middle, 0 there and 1 at the tips. A brace without height
            // would divide by zero, so it takes 1. The stem stands at 0.45 of the width, the tips
            // curl out to 0.82 and the middle point reaches 0.08.
            const float d = h > 0.0f ? std::min(std::fabs(y - mid) / (h / 2.0f), 1.0f) : 1.0f;
            float f = 0.45f;
            if (d > 0.82f) f = 0.45f + 0.37f * S((d - 0.82f) / 0.18f);
            if (d < 0.18f) f = 0.45f - 0.37f * S((0.18f - d) / 0.18f);
            pts.emplace_back(text == "{" ? f * w : (1.0f - f) * w, y);
        }
        add_stroke(box, std::move(pts), stroke);
    } else if (text == "‖") {
        add_stroke(box, {P(0.35f, top), P(0.35f, bottom)}, stroke);
        add_stroke(box, {P(0.65f, top), P(0.65f, bottom)}, stroke);
    } else if (text == "|") {
        add_stroke(box, {P(0.5f, top), P(0.5f, bottom)}, stroke);
    } else if (text == "⟨") {
        add_stroke(box, {P(0.8f, top), P(0.25f, mid), P(0.8f, bottom)}, stroke);
    } else if (text == "⟩") {
        add_stroke(box, {P(0.2f, top), P(0.75f, mid), P(0.2f, bottom)}, stroke);
    } else {
        // Another symbol is set as ordinary text. That box has the text's own extents and does not
        // stretch to T and B.
        return layout_text_run(ctx, text, "math", s, ctx.colour);
    }
    return box;
}

MathBox layout_delimited(const MathContext& ctx, std::string_view open, std::string_view close, MathBox&& body,
                         float s) {
    const float A = std::max(body.ascent, 0.74f * s), D = std::max(body.descent, 0.22f * s);
    // Delimiters are drawn as lines once the body is taller than 1.15 of the size, and stay text
    // glyphs below that. At size 20 the limit is 23: a body of 18 + 10 = 28 gets lines reaching
    // 19.6 up and 11.6 down.
    const bool stretched = body.ascent + body.descent > 1.15f * s;
    const auto side = [&](std::string_view text) {
        // An empty delimiter leaves a narrow gap, which allows one-sided groups.
        if (text.empty()) return space(0.05f * s);
        if (stretched) return stretchy_delimiter(ctx, text, A + 0.08f * s, D + 0.08f * s, s);
        return layout_text_run(ctx, text, "math", s, ctx.colour);
    };
    const float g = stretched ? 0.1f * s : 0.04f * s;
    MathBox out;
    float x = 0.0f;
    place_at(out, side(open), x);
    x += g;
    place_at(out, std::move(body), x);
    x += g;
    place_at(out, side(close), x);
    out.width = x;
    return out;
}

// Lays out the limits first, then the operator, and then places the limits above and below it or
// at its right side. The limits' widths must be known before the operator can be centred.
MathBox layout_big_operator(const MathContext& ctx, std::string_view op, const Value* lower, const Value* upper,
                            MathStyle style) {
    const float s = style.size;
    const MathStyle limit_style{script_size(style), style.base, false};
    std::optional<MathBox> low, up;
    if (lower) low = layout_math_node(ctx, *lower, limit_style);
    if (upper) up = layout_math_node(ctx, *upper, limit_style);

    const std::u32string cs = decode(op);
    MathBox oper;
    bool above_below = true;
    bool integral = false;
    // A name of several letters is set as text at normal size and keeps above_below true, so its
    // limits go above and below outside display style too.
    if (cs.size() > 1) {
        oper = layout_text_run(ctx, op, "math", s, ctx.colour);
    } else {
        integral = cs.size() == 1 && one_of(cs[0], U"∫∬∭∮∯");
        const float k = integral ? (style.display ? 1.75f : 1.25f) : (style.display ? 1.45f : 1.1f);
        MathBox glyph = layout_text_run(ctx, op, "math", k * s, ctx.colour);
        const float qa = integral ? 0.93f : 0.77f, qd = integral ? 0.26f : 0.25f;
        const float a = qa * s * k, e = qd * s * k;
        // Moves the glyph so that its middle lies 0.3 of the size above the baseline, the height
        // of a fraction bar. For a sum in display style at size 20, a is 22.33, e is 7.25 and dy
        // is 1.54. The ascent becomes 20.79 and the descent 8.79, which centres it at 6.
        const float dy = (a - e) / 2.0f - 0.3f * s;
        const float gw = glyph.width;
        place_box(oper, std::move(glyph), 0.0f, dy);
        oper.width = gw;
        // Replaces the extents that place_box took from the text run, so these lines must come
        // after it.
        oper.ascent = a - dy;
        oper.descent = e + dy;
        above_below = !integral && style.display;
    }
    MathBox out;
    const float ow = oper.width, oa = oper.ascent, od = oper.descent;
    if (above_below) {
        // The operator and both limits are centred on the widest of the three.
        float W = ow;
        if (up) W = std::max(W, up->width);
        if (low) W = std::max(W, low->width);
        place_box(out, std::move(oper), (W - ow) / 2.0f, 0.0f);
        if (up) {
            const float uw = up->width, ud = up->descent;
            // Leaves 0.12 of the size between the operator's top and the lower edge of the upper
            // limit.
            place_box(out, std::move(*up), (W - uw) / 2.0f, -(oa + 0.12f * s + ud));
        }
        if (low) {
            const float lw = low->width, la = low->ascent;
            place_box(out, std::move(*low), (W - lw) / 2.0f, 0.12f * s + od + la);
        }
        out.width = W + 0.1f * s;
    } else {
        place_box(out, std::move(oper), 0.0f, 0.0f);
        float extra = 0.0f;
        if (up) {
            const float u = integral ? 0.0f : 0.04f * s;
            extra = std::max(extra, up->width);
            const float ud = up->descent;
            place_box(out, std::move(*up), ow + u, -(oa - 0.35f * s + std::min(ud, 0.1f * s)));
        }
        if (low) {
            // The lower limit of an integral moves left, because the sign leans and its foot lies
            // further left than its head.
            const float l = integral ? 0.18f * s : 0.0f;
            extra = std::max(extra, low->width);
            const float la = low->ascent;
            place_box(out, std::move(*low), ow - l, od - 0.1f * s + 0.5f * la);
        }
        out.width = ow + extra + 0.12f * s;
    }
    out.single_italic = false;
    return out;
}

MathBox layout_matrix(const MathContext& ctx, const Value& rows_value, std::string_view open, std::string_view close,
                      std::string_view align, float a, float b) {
    const MathStyle cell_style{a, b, false};
    // Cells are laid out in a first pass, because column widths and row heights must be known
    // before a cell can be placed.
    std::vector<std::vector<MathBox>> rows;
    if (rows_value.is_array())
        for (const Value& row : rows_value.items()) {
            std::vector<MathBox> cells;
            if (row.is_array())
                for (const Value& cell : row.items()) cells.push_back(layout_math_node(ctx, cell, cell_style));
            rows.push_back(std::move(cells));
        }
    std::size_t columns = 0;
    // Rows may differ in length. The longest sets the number of columns, and shorter rows leave
    // their last places blank.
    for (const auto& row : rows) columns = std::max(columns, row.size());
    std::vector<float> column_width(columns, 0.0f);
    std::vector<float> row_ascent, row_descent;
    float H = 0.0f;
    for (const auto& row : rows) {
        // Gives a row without cells, or with low ones, a normal line height.
        float ra = 0.7f * a, rd = 0.2f * a;
        for (std::size_t c = 0; c < row.size(); ++c) {
            column_width[c] = std::max(column_width[c], row[c].width);
            ra = std::max(ra, row[c].ascent);
            rd = std::max(rd, row[c].descent);
        }
        row_ascent.push_back(ra);
        row_descent.push_back(rd);
        H += ra + rd;
    }
    // The test keeps size() - 1 from wrapping around to a huge number when there are no rows.
    if (rows.size() > 1) H += 0.28f * a * static_cast<float>(rows.size() - 1);
    // t is the distance from the top to the baseline, chosen so that the middle lies 0.3 a above
    // it. Two rows of 14 + 4 at a = 20 give H = 41.6 and t = 26.8, leaving 14.8 below, so the
    // middle is at 6.
    const float t = 0.3f * a + H / 2.0f;

    const bool left_aligned = align == "l", right_left = align == "rl";
    std::vector<float> column_left(columns, 0.0f);
    float x = 0.0f;
    for (std::size_t c = 0; c < columns; ++c) {
        column_left[c] = x;
        x += column_width[c];
        if (c + 1 < columns) x += left_aligned ? a : right_left ? (c % 2 == 0 ? a : 0.0f) : 0.8f * a;
    }
    MathBox content;
    content.width = x;
    float y_top = -t;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const float baseline = y_top + row_ascent[r];
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            MathBox& cell = rows[r][c];
            float offset = 0.0f;
            // Columns count from 0. With "rl", even columns are set flush right and odd ones flush
            // left; with "l", cells stay at the left edge; another value centres them.
            if (right_left ? c % 2 == 0 : !left_aligned) {
                offset = right_left ? column_width[c] - cell.width : (column_width[c] - cell.width) / 2.0f;
            }
            place_box(content, std::move(cell), column_left[c] + offset, baseline);
        }
        y_top += row_ascent[r] + row_descent[r] + 0.28f * a;
    }
    content.ascent = std::fmax(content.ascent, t);
    content.descent = std::fmax(content.descent, H - t);
    // Without delimiters the block is returned as it is, with no side padding.
    if (open.empty() && close.empty()) return content;

    // The delimiters reach slightly past the rows at both ends.
    const float T = content.ascent + 0.06f * a, B = content.descent + 0.06f * a;
    MathBox out;
    float at = 0.0f;
    if (!open.empty()) place_at(out, stretchy_delimiter(ctx, open, T, B, a), at);
    at += 0.18f * a;
    place_at(out, std::move(content), at);
    at += 0.18f * a;
    if (!close.empty()) place_at(out, stretchy_delimiter(ctx, close, T, B, a), at);
    out.width = at;
    return out;
}

// ---- Scripts, fractions and accents ----

MathBox layout_scripts(const MathContext& ctx, const Value& base_node, const Value* sub, const Value* sup,
                       MathStyle style) {
    const float s = style.size;
    // Scripts on a big operator become its limits, so they are handed over before the base is laid
    // out.
    if (is_node(base_node) && tag_of(base_node) == "L")
        return layout_big_operator(ctx, text_arg(base_node, 1), sub, sup, style);
    MathBox base = layout_math_node(ctx, base_node, style);

    // A prime is set close to the base instead of as a script.
    std::optional<Value> rest_of_group;
    const auto is_prime = [](const Value& v) {
        if (!is_node(v) || tag_of(v) != "r") return false;
        const std::string_view t = text_arg(v, 1);
        return t == "′" || t == "″" || t == "‴";
    };
    const Value* prime = nullptr;
    if (sup && is_prime(*sup)) {
        prime = sup;
        sup = nullptr;
    } else if (sup && is_node(*sup) && tag_of(*sup) == "g") {
        const Value* list = arg(*sup, 1);
        // A group that starts with a prime is split. The prime is set next to the base, and the
        // remaining nodes form a new group that becomes the exponent: the group of "′" and "2"
        // leaves "2" as superscript.
        if (list && list->is_array() && !list->items().empty() && is_prime(list->items()[0])) {
            prime = &list->items()[0];
            if (list->items().size() > 1) {
                std::vector<Value> others(list->items().begin() + 1, list->items().end());
                rest_of_group = Value::array({Value::string("g"), Value::array(std::move(others))});
            }
            // sup may now point into rest_of_group, which is why that variable is declared at
            // function level and must live until the superscript is laid out.
            sup = rest_of_group ? &*rest_of_group : nullptr;
        }
    }
    if (prime) {
        MathBox mark = layout_text_run(ctx, text_arg(*prime, 1), "math", 0.92f * s, ctx.colour);
        // A slanted letter leans towards the prime, so the mark is set further away from it.
        const float offset = base.single_italic ? 0.17f * s : 0.04f * s;
        const float mw = mark.width;
        const float bw = base.width;
        // The mark becomes part of the base, so an exponent that follows starts after it.
        place_box(base, std::move(mark), bw + offset, -0.06f * s);
        base.width = bw + offset + mw;
        // The right edge is now the prime and no longer a slanted letter, so the wider exponent
        // gap does not apply.
        base.single_italic = false;
        if (!sup && !sub) return base;
    }

    const MathStyle script_style{script_size(style), style.base, false};
    std::optional<MathBox> up, down;
    if (sup) up = layout_math_node(ctx, *sup, script_style);
    if (sub) down = layout_math_node(ctx, *sub, script_style);
    // After an accent the superscript sits where it would without the mark.
    const float base_ascent = base.body_ascent >= 0.0f ? base.body_ascent : base.ascent;
    float u = 0.42f * s;
    // Raises the superscript by the largest of three needs: a minimum, closeness to the top of a
    // tall base, and a lower edge at least 0.25 of the size above the baseline. At size 20, "2" on
    // "x" gives 8.4, 4.8 and 5.28, so u is 8.4.
    if (up) u = std::max({u, base_ascent - 0.3f * s, up->descent + 0.25f * s});
    float v = 0.18f * s;
    // The same idea for the subscript: a minimum drop, room below a deep base, and a top edge no
    // higher than 0.55 of the size above the baseline.
    if (down) v = std::max({v, base.descent + 0.06f * s, down->ascent - 0.55f * s});
    if (up && down) {
        v = std::max(v, 0.25f * s);
        // g is the gap between the two scripts, and the subscript moves down if it is under 0.12
        // of the size. For "x" with "1" below and "2" above at size 20, u is 8.4 and v is 5, so g
        // is 2.61. That exceeds 2.4, and nothing moves.
        const float g = (u - up->descent) + (v - down->ascent);
        if (g < 0.12f * s) v += 0.12f * s - g;
    }
    const float k = base.single_italic ? 0.06f * s : 0.02f * s;
    const float bw = base.width;
    float extra = 0.0f;
    MathBox out;
    place_box(out, std::move(base), 0.0f, 0.0f);
    if (up) {
        extra = std::max(extra, k + up->width);
        place_box(out, std::move(*up), bw + k, -u);
    }
    if (down) {
        extra = std::max(extra, 0.02f * s + down->width);
        place_box(out, std::move(*down), bw + 0.02f * s, v);
    }
    out.width = bw + extra + 0.04f * s;
    out.single_italic = false;
    // Moving the box out of the optional leaves the optional itself filled, so this still tells
    // whether there was a superscript.
    out.ends_in_superscript = up.has_value();
    return out;
}

MathBox layout_fraction(const MathContext& ctx, const Value& numerator, const Value& denominator, bool rule,
                        MathStyle style) {
    const float s = style.size;
    // Display style keeps the parts at full size but is switched off inside them, so a nested
    // fraction shrinks. With a base of 20, the outer parts are set at 20 and the parts of an inner
    // fraction at 14.2.
    const MathStyle part{style.display ? s : script_size(style), style.base, false};
    MathBox num = layout_math_node(ctx, numerator, part);
    MathBox den = layout_math_node(ctx, denominator, part);
    const float p = 0.12f * s;
    const float W = std::max(num.width, den.width) + 2.0f * p;
    // c is the height of the bar's middle above the baseline. The bar is at least one pixel thick,
    // and h is half of that thickness.
    const float c = 0.3f * s, r = std::max(0.055f * s, 1.0f), h = r / 2.0f;
    const float q = style.display ? 0.16f * s : 0.1f * s;
    MathBox out;
    const float nw = num.width, nd = num.descent, dw = den.width, da = den.ascent;
    // Both shifts leave the gap q between the bar and the nearer edge of the part. In display
    // style at size 20, c is 6, h is 0.55 and q is 3.2, so the numerator ends 9.75 above the
    // baseline and the bar's top is at 6.55.
    place_box(out, std::move(num), (W - nw) / 2.0f, -(c + h + q + nd));
    place_box(out, std::move(den), (W - dw) / 2.0f, q + h - c + da);
    // Without the bar the parts keep the same distance.
    if (rule) out.items.emplace_back(RuleItem{ImVec2(0.06f * s, -c - h), ImVec2(W - 0.06f * s, -c + h)});
    out.width = W;
    return out;
}

MathBox layout_accent(const MathContext& ctx, std::string_view name, const Value& body_node, MathStyle style) {
    const float s = style.size;
    // The accent sits over what its body draws: a body that is a group of
    // one node (\hat{x} written with braces) is that node, so that the mark
    // over an italic letter leans with it.
    const Value* body = &body_node;
    // Also unwraps groups within groups, and stops at one that is empty or has several nodes.
    while (is_node(*body) && tag_of(*body) == "g") {
        const Value* list = arg(*body, 1);
        if (!list || !list->is_array() || list->items().size() != 1) break;
        body = &list->items()[0];
    }
    MathBox box = layout_math_node(ctx, *body, style);
    // The marks are built upwards from G, which lies 0.1 of the size above the body.
    const float G = box.ascent + 0.1f * s;
    const float t = std::max(0.05f * s, 1.0f);
    const float cx = box.width / 2.0f + (box.single_italic ? 0.08f * s : 0.0f);
    // The half width of the wide marks follows the body within limits. At size 20 it is at least
    // 3.6, so a narrow letter still gets a visible mark, and at most 40.
    const float hw = std::clamp(0.45f * box.width, 0.18f * s, 2.0f * s);
    if (name == "hat") {
        add_stroke(box, {ImVec2(cx - hw, -G), ImVec2(cx, -G - 0.16f * s), ImVec2(cx + hw, -G)}, t);
    } else if (name == "bar") {
        box.items.emplace_back(RuleItem{ImVec2(cx - hw, -G - t), ImVec2(cx + hw, -G)});
    } else if (name == "vec") {
        const float y = -(G + 0.08f * s);
        add_stroke(box, {ImVec2(cx - hw, y), ImVec2(cx + hw, y)}, t);
        add_stroke(box,
                   {ImVec2(cx + hw - 0.12f * s, y - 0.08f * s), ImVec2(cx + hw, y),
                    ImVec2(cx + hw - 0.12f * s, y + 0.08f * s)},
                   t);
    } else if (name == "dot") {
        box.items.emplace_back(DotItem{ImVec2(cx, -(G + 0.06f * s)), 0.055f * s});
    } else if (name == "ddot") {
        box.items.emplace_back(DotItem{ImVec2(cx - 0.12f * s, -(G + 0.06f * s)), 0.055f * s});
        box.items.emplace_back(DotItem{ImVec2(cx + 0.12f * s, -(G + 0.06f * s)), 0.055f * s});
    } else if (name == "ring") {
        box.items.emplace_back(RingItem{ImVec2(cx, -(G + 0.09f * s)), 0.08f * s, 0.8f * t});
    } else {
        // Another name gets a wave: one full sine period in twelve steps, which rises first and
        // then dips.
        std::vector<ImVec2> pts;
        for (int k = 0; k <= 12; ++k) {
            const float f = static_cast<float>(k) / 12.0f;
            pts.emplace_back(cx - hw + 2.0f * hw * f,
                             -(G + 0.08f * s) - 0.06f * s * std::sin(2.0f * std::numbers::pi_v<float> * f));
        }
        add_stroke(box, std::move(pts), t);
    }
    // Must be stored before the ascent is raised for the mark, since layout_scripts uses it to
    // place a superscript.
    box.body_ascent = box.ascent;
    // Reserves the same height for whichever mark was drawn. The width stays that of the body, so
    // an accent does not change the spacing of a row.
    box.ascent = std::max(box.ascent, G + 0.22f * s);
    box.single_italic = false;
    return box;
}

// ---- Painting and the typesetting check ----

void paint_math_box(ImDrawList* painter, const std::vector<MathItem>& items, ImU32 colour, ImVec2 origin) {
    // The origin is the left end of the formula's baseline on the screen, since the items are
    // stored relative to that point.
    const auto at = [&](ImVec2 p) { return ImVec2(origin.x + p.x, origin.y + p.y); };
    for (const MathItem& item : items) {
        if (const auto* text = std::get_if<TextItem>(&item)) {
            // Text without a font still took part in the layout but cannot be drawn. Text has its
            // own colour from the layout, so the colour argument changes only lines, rules, dots
            // and rings.
            if (!text->text || text->text->text.empty() || !text->text->font) continue;
            const std::string& t = text->text->text;
            painter->AddText(text->text->font, text->text->size, at(text->pos), text->text->colour, t.data(),
                             t.data() + t.size());
        } else if (const auto* rule = std::get_if<RuleItem>(&item)) {
            painter->AddRectFilled(at(rule->min), at(rule->max), colour);
        } else if (const auto* stroke = std::get_if<StrokeItem>(&item)) {
            // Written as a negation so that a NaN width is skipped too.
            if (!(stroke->width > 0.0f) || stroke->points.size() < 2) continue;
            std::vector<ImVec2> points;
            for (const ImVec2& p : stroke->points) points.push_back(at(p));
            painter->AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_None,
                                 stroke->width);
        } else if (const auto* dot = std::get_if<DotItem>(&item)) {
            painter->AddCircleFilled(at(dot->centre), dot->radius, colour);
        } else if (const auto* ring = std::get_if<RingItem>(&item)) {
            // Zero segments lets ImGui choose the number from the radius.
            painter->AddCircle(at(ring->centre), ring->radius, colour, 0, ring->width);
        }
    }
}

namespace {

std::string float_text(float x) {
    if (std::isnan(x)) return "NaN";
    char buf[128];
    // Fixed notation avoids exponents. The longest float has about 39 digits before the point, or
    // some 55 characters when it is tiny, so the buffer is large enough.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace

kz::Result<Typeset, std::string> check_typesets(const WindowFonts& fonts, const Value& node, float size) {
    // The structure is checked before the layout, so a malformed formula reports that fault
    // instead of a size.
    if (auto fault = check_formula(node); !fault.ok()) return fault.error();
    // Both colours are plain white, because the result is only measured and colour has no effect
    // on size.
    const MathContext ctx{&fonts, 0xFFFFFFFF, 0xFFFFFFFF};
    const MathBox box = layout_math_node(ctx, node, {size, size, true});
    // The negated comparison rejects a zero or negative width. An empty box from an unknown tag
    // would otherwise pass as a valid size.
    if (!std::isfinite(box.width) || !(box.width > 0.0f) || !std::isfinite(box.ascent) || !std::isfinite(box.descent))
        return "empty or not finite: " + float_text(box.width) + " x " + float_text(box.ascent) + "+" +
               float_text(box.descent);
    return Typeset{box.width, box.ascent, box.descent};
}

}  // namespace kestro

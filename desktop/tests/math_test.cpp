// The window's fonts and the formula layout, measured on a toolkit context
// without a window: the fallback order of each family's faces, and the
// layout's own geometry for each kind of node.
#include "kestro/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "kestro/data.h"
#include "kz/json.h"
#include "kz/raster.h"
#include "kz/text.h"
#include "pack_counts.h"

namespace {

using namespace kestro;
using kz::json::Value;

// Built on first use and shared by the tests of this program, so the font atlas is set up once.
// Tests that change the current context or open a frame act on this one object.
HeadlessGui& gui() {
    static HeadlessGui g;
    return g;
}

MathContext ctx() { return MathContext{&gui().fonts(), 0xFFFFFFFF, 0xFFFFFFFF}; }

// A text that does not parse fails the test here and gives a null value, so the caller goes on
// with an empty tree and r.value() is not called on an error.
Value tree(std::string_view text) {
    kz::json::ParseResult r = kz::json::parse(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : Value();
}

// The style holds the current size, the full size of the formula and the display flag. A
// superscript in a formula at 21 is thus {14.91, 21, false}.
MathBox lay(std::string_view node, MathStyle style = {21.0f, 21.0f, true}) {
    return layout_math_node(ctx(), tree(node), style);
}

// Expected widths are built from this measurement of the same faces, so the tests check the gaps
// between the parts and do not depend on the advances of a font.
float run_width(std::string_view text, std::string_view family, float size) {
    return layout_text_run(ctx(), text, family, size, 0xFFFFFFFF).width;
}

// A wrong index or another kind of item throws and so fails the test. The reference points into
// the box: with a temporary from lay() it may be used only within the same expression.
const TextItem& text_item(const MathBox& box, std::size_t i) { return std::get<TextItem>(box.items.at(i)); }
const StrokeItem& stroke_item(const MathBox& box, std::size_t i) { return std::get<StrokeItem>(box.items.at(i)); }

// A thousandth of a pixel absorbs float rounding. The smallest gap checked at size 21 is 0.02 × 21
// = 0.42, far above it.
constexpr float kEps = 1e-3f;

// ---- Fonts ----

// A one-face atlas of its own, to compare glyphs with.
struct OneFace {
    ImFontAtlas atlas;
    ImFont* font = nullptr;
    explicit OneFace(kz::FontFile file) {
        ImFontConfig config;
        // Without this the atlas would free the font bytes when it is destroyed, although they
        // belong to kz::font_bytes. The const_cast below only meets the toolkit's signature.
        config.FontDataOwnedByAtlas = false;
        config.OversampleH = 2;
        const auto bytes = kz::font_bytes(file);
        // The size and the character ranges are those of the window's small bake, so that advances
        // and glyph widths can be compared directly with the window's own fonts.
        font = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                          kSmallBake, &config, window_glyph_ranges().data());
        // The glyph tables exist only after the build, so it has to come before the first lookup.
        atlas.Build();
    }
    // Null for a character the face lacks. The ordinary lookup would return the fallback glyph,
    // and every face would then seem to have every character.
    const ImFontGlyph* glyph(ImWchar c) const { return font->FindGlyphNoFallback(c); }
};

// The first character of the baked ranges that the faces `absent` lack and
// the face `present` has.
ImWchar first_fallback(std::initializer_list<const OneFace*> absent, const OneFace& present) {
    const auto ranges = window_glyph_ranges();
    // The ranges are a flat list of first and last characters, both inclusive. The test on i + 1
    // skips an unpaired end mark: in a list of three entries only the pair at 0 is read. The inner
    // counter is wider than a 16-bit character, so a range ending at 0xFFFF still ends the loop.
    for (std::size_t i = 0; i + 1 < ranges.size(); i += 2)
        for (unsigned c = ranges[i]; c <= ranges[i + 1]; ++c) {
            bool missing = true;
            for (const OneFace* f : absent) missing = missing && !f->glyph(static_cast<ImWchar>(c));
            if (missing && present.glyph(static_cast<ImWchar>(c))) return static_cast<ImWchar>(c);
        }
    // Zero means that no such character exists. The callers stop on it, since expect_drawn_by
    // reads the glyph of the expected face without a null check.
    return 0;
}

// A merged font does not tell which face a glyph came from, so the face is recognised by the
// advance and the ink width of the glyph. The given face must have the character.
void expect_drawn_by(FontFamily family, ImWchar c, const OneFace& face) {
    const ImFontGlyph* got = gui().fonts().font(family, kSmallBake)->FindGlyphNoFallback(c);
    ASSERT_NE(got, nullptr) << std::hex << c;
    EXPECT_EQ(got->AdvanceX, face.glyph(c)->AdvanceX) << std::hex << c;
    EXPECT_EQ(got->X1 - got->X0, face.glyph(c)->X1 - face.glyph(c)->X0) << std::hex << c;
}

TEST(WindowFonts, EachFamilyFallsBackInItsOrder) {
    ASSERT_TRUE(gui().fonts().complete());
    using kz::FontFile;
    const OneFace ui(FontFile::liberation_sans), sans(FontFile::dejavu_sans), mono_ui(FontFile::noto_sans_mono),
        mono(FontFile::dejavu_sans_mono), serif(FontFile::dejavu_serif), serif_it(FontFile::dejavu_serif_italic);
    // The first face draws what it has.
    expect_drawn_by(FontFamily::proportional, 'A', ui);
    expect_drawn_by(FontFamily::math_it, 'x', serif_it);
    expect_drawn_by(FontFamily::monospace, 'm', mono_ui);
    // A character the interface face lacks comes from DejaVu Sans.
    const ImWchar from_sans = first_fallback({&ui}, sans);
    // The character is searched for and not written down, so the test keeps its meaning if the
    // faces or the baked ranges change.
    ASSERT_NE(from_sans, 0);
    expect_drawn_by(FontFamily::proportional, from_sans, sans);
    // Italic falls back to the upright serif, then to the interface faces.
    const ImWchar from_serif = first_fallback({&serif_it}, serif);
    ASSERT_NE(from_serif, 0);
    expect_drawn_by(FontFamily::math_it, from_serif, serif);
    const ImWchar from_ui = first_fallback({&serif_it, &serif}, ui);
    ASSERT_NE(from_ui, 0);
    expect_drawn_by(FontFamily::math_it, from_ui, ui);
    // Monospace: neither monospace face has it, DejaVu Sans has.
    const ImWchar mono_to_sans = first_fallback({&mono_ui, &mono}, sans);
    ASSERT_NE(mono_to_sans, 0);
    expect_drawn_by(FontFamily::monospace, mono_to_sans, sans);
}

TEST(WindowFonts, BakesServeTheSizesAndSetUpIsDoneOnce) {
    const WindowFonts& f = gui().fonts();
    // Sizes up to the small bake use it, and 21 already takes the large one. A size of 60 gets the
    // large bake too; the layout scales by size over FontSize.
    EXPECT_EQ(f.font(FontFamily::math, 12.0f)->FontSize, kSmallBake);
    EXPECT_EQ(f.font(FontFamily::math, kSmallBake)->FontSize, kSmallBake);
    EXPECT_EQ(f.font(FontFamily::math, 21.0f)->FontSize, kLargeBake);
    EXPECT_EQ(f.font(FontFamily::math, 60.0f)->FontSize, kLargeBake);
    // GetIO reads the current context, so the shared one must be made current before its fonts are
    // counted. The second setup must leave that count unchanged.
    ImGui::SetCurrentContext(gui().context());
    const int fonts = ImGui::GetIO().Fonts->Fonts.Size;
    setup_fonts(gui().context());
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, fonts);
}

// Appends the code points of every string in the tree, object keys included. Numbers, booleans and
// null add nothing.
void collect_texts(const Value& v, std::u32string& out) {
    if (v.is_string()) {
        for (char32_t c : std::u32string(v.as_string().begin(), v.as_string().end())) (void)c;
        const std::string& s = v.as_string();
        for (std::size_t i = 0; i < s.size();) {
            const auto b = static_cast<unsigned char>(s[i]);
            // The lead byte gives the length of the sequence and its first bits, and each
            // following byte adds six more. For the minus sign, E2 88 92, n is 3 and c goes from
            // 0x2 to 0x88 to 0x2212.
            const int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
            char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
            // The bound on i + k keeps a sequence cut off at the end of the string from reading
            // past it.
            for (int k = 1; k < n && i + k < s.size(); ++k)
                c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            out.push_back(c);
            i += static_cast<std::size_t>(n);
        }
    } else if (v.is_array()) {
        for (const Value& item : v.items()) collect_texts(item, out);
    } else if (v.is_object()) {
        for (const auto& m : v.members()) {
            // The key is wrapped as a string value so that it goes through the same decoding as
            // the texts.
            collect_texts(Value::string(m.first), out);
            collect_texts(m.second, out);
        }
    }
}

TEST(WindowFonts, TheGlyphsCoverTheDescriptorAndTheIndex) {
    for (std::string_view document : {control_descriptor_text(), model_index_text()}) {
        std::u32string chars;
        collect_texts(tree(document), chars);
        // Without a good number of characters the loop below would prove nothing, for instance
        // after a document that did not parse and left the list empty.
        ASSERT_GT(chars.size(), 1000u);
        // Control characters such as line breaks need no glyph and are passed over.
        for (char32_t c : chars)
            if (c >= 0x20) {
                EXPECT_TRUE(window_glyphs_cover(c)) << "U+" << std::hex << static_cast<unsigned>(c);
            }
    }
    for (char32_t c : std::u32string(U"…▾•–—’∑∏∫∬∭∮∯√‖⌊⌋⌈⌉⟨⟩ℓ∂′″‴±∓∩∪∖∧∨⊕⊗⊙∘∗∙⊔≥≤←⇔∞∠⋯"))
        EXPECT_TRUE(window_glyphs_cover(c)) << "U+" << std::hex << static_cast<unsigned>(c);
}

// Names written as text (titles, methods) use superscript letters: the
// window's proportional faces draw every one of them, none with the fallback.
TEST(WindowFonts, TheFacesDrawEverySuperscriptOfNamesAsText) {
    // The lists leave out q, C, F, Q, S, X, Y and Z; the test makes no claim about these.
    const std::string all =
        kz::typeset_marks("x^{0123456789+-=()} x^{abcdefghijklmnoprstuvwxyz} x^{ABDEGHIJKLMNOPRTUVW}");
    // A caret left in the text would mean that a group was not converted, and the loop would then
    // be looking at ordinary letters.
    ASSERT_EQ(all.find('^'), std::string::npos);
    const ImFont* font = gui().fonts().font(FontFamily::proportional, 14.5f);
    for (std::size_t i = 0; i < all.size();) {
        std::int32_t c = 0;
        // U8_NEXT moves i on by itself, which is why the loop has no step of its own.
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(all.data()), i, all.size(), c);
        // Skips the separators and the base letter. The superscript x is another code point and is
        // still checked.
        if (c == ' ' || c == 'x') continue;
        // Two separate conditions: the character is in the window's coverage, and a face really
        // has a glyph for it and does not fall back.
        EXPECT_TRUE(window_glyphs_cover(static_cast<char32_t>(c))) << "U+" << std::hex << c;
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << "U+" << std::hex << c;
    }
}

// ---- Text runs, rows, roots, painting ----

TEST(FormulaLayout, TextRunExtentsComeFromCharacterClasses) {
    // The factors are multiplied by the size: "y" at 20 rises 0.54 × 20 = 10.8 and drops 0.22 × 20
    // = 4.4. The classes are small letters, tall characters and those that reach below the line;
    // empty text counts as a small letter without a descender.
    struct Case {
        const char* text;
        float ascent, descent;
    } cases[] = {{"ace", 0.54f, 0.02f}, {"b", 0.74f, 0.02f}, {"A", 0.74f, 0.02f}, {"7", 0.74f, 0.02f},
                 {"√", 0.74f, 0.02f},   {"y", 0.54f, 0.22f}, {",", 0.54f, 0.22f}, {"Ω", 0.74f, 0.02f},
                 {"(", 0.74f, 0.22f},   {"", 0.54f, 0.02f},  {"ρ", 0.54f, 0.22f}};
    for (const Case& c : cases) {
        const MathBox b = layout_text_run(ctx(), c.text, "math", 20.0f, 0xFFFFFFFF);
        EXPECT_NEAR(b.ascent, c.ascent * 20.0f, kEps) << c.text;
        EXPECT_NEAR(b.descent, c.descent * 20.0f, kEps) << c.text;
        // Empty text has its one item as well, which the check at size 10 below relies on.
        ASSERT_EQ(b.items.size(), 1u);
    }
    // The text's baseline lies on y = 0: its top is the scaled ascent above it.
    const MathBox x = layout_text_run(ctx(), "x", "math", 21.0f, 0xFFFFFFFF);
    // The toolkit places text by its top edge and reports the ascent at the baked size, so it has
    // to be scaled by the wanted size over FontSize.
    const ImFont* font = gui().fonts().font(FontFamily::math, 21.0f);
    EXPECT_NEAR(text_item(x, 0).pos.y, -font->Ascent * 21.0f / font->FontSize, kEps);
    EXPECT_NEAR(layout_text_run(ctx(), "", "math", 10.0f, 0).width, 0.0f, kEps);
    EXPECT_NEAR(text_item(layout_text_run(ctx(), "", "math", 10.0f, 0), 0).pos.y, -9.3f, kEps);
    // Prose is drawn in the proportional family at 0.94 of the size.
    const MathBox prose = lay(R"j(["t","if stable"])j");
    EXPECT_NEAR(prose.width, run_width("if stable", "prose", 0.94f * 21.0f), kEps);
}

TEST(FormulaLayout, SpacesAndFlags) {
    // A space is a multiple of the size: 2.0 × 21 = 42 wide, with no height, so it cannot push a
    // line apart.
    const MathBox two = lay(R"j(["s",2.0])j");
    EXPECT_NEAR(two.width, 42.0f, kEps);
    EXPECT_EQ(two.ascent, 0.0f);
    EXPECT_EQ(two.descent, 0.0f);
    // A negative space pulls the next letter back, here by 0.17 × 21 = 3.57.
    EXPECT_LT(lay(R"j(["g",[["i","a"],["s",-0.17],["i","b"]]])j").width, lay(R"j(["g",[["i","a"],["i","b"]]])j").width);
    // The number is beyond the range of a double. It must give no width at all, because an
    // infinite one would spoil every sum it enters.
    EXPECT_EQ(lay(R"j(["s",1e999])j").width, 0.0f);
    // Only one italic letter on its own sets the flag; two letters, a group or a digit do not. A
    // superscript uses it to choose its distance from the base.
    EXPECT_TRUE(lay(R"j(["i","x"])j").single_italic);
    EXPECT_FALSE(lay(R"j(["i","xy"])j").single_italic);
    EXPECT_FALSE(lay(R"j(["g",[["i","x"]]])j").single_italic);
    EXPECT_FALSE(lay(R"j(["n","1"])j").single_italic);
    const MathBox empty = lay(R"j(["g",[]])j");
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.width, 0.0f);
    // An unknown tag and a bare number both lay out as an empty box, so one bad node does not stop
    // the rest of the formula.
    EXPECT_TRUE(lay(R"j(["zz","x"])j").items.empty());
    EXPECT_TRUE(lay("7").items.empty());
}

TEST(FormulaLayout, OperatorSpacingInARow) {
    const float s = 21.0f;
    const float a = run_width("a", "math-it", s), b = run_width("b", "math-it", s);
    const auto op = [&](const char* text) { return run_width(text, "math", s); };
    // A binary operator gets 0.22 s on each side, 4.62 at 21, and a relation 0.28 s, 5.88. A minus
    // is only a sign, with no space of its own, at the start and after an opening bracket, a
    // relation, a comma or a space. The row that begins with 7 shows that a child that is no node
    // leaves the rest as it was.
    struct Case {
        const char* row;
        float expected;
    } cases[] = {
        {R"j([["i","a"],["o","−"],["i","b"]])j", a + op("−") + 2 * 0.22f * s + b},
        {R"j([["o","−"],["i","b"]])j", op("−") + b},
        {R"j([["r","("],["o","−"],["i","b"]])j", op("(") + op("−") + b},
        {R"j([["o","="],["o","−"],["i","b"]])j", op("=") + 2 * 0.28f * s + op("−") + b},
        {R"j([["p",","],["o","−"],["i","b"]])j", op(",") + 0.17f * s + op("−") + b},
        {R"j([["s",0],["o","−"],["i","b"]])j", op("−") + b},
        {R"j([["o","="],["i","b"]])j", op("=") + 2 * 0.28f * s + b},
        {R"j([["i","a"],["o","≥"],["i","b"]])j", a + op("≥") + 2 * 0.28f * s + b},
        {R"j([["i","a"],["o","<="],["i","b"]])j", a + op("<=") + 2 * 0.28f * s + b},
        {R"j([["i","a"],["o","×"],["i","b"]])j", a + op("×") + 2 * 0.22f * s + b},
        {R"j([7,["i","a"],["o","+"],["i","b"]])j", a + op("+") + 2 * 0.22f * s + b},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(layout_row(ctx(), tree(c.row).items(), {s, s, true}).width, c.expected, kEps) << c.row;
    // In a superscript of a formula at 21 (14.91, not full size) the space shrinks by 0.6.
    const float ss = 0.71f * 21.0f;
    // Each side gets 0.22 × 14.91 × 0.6, about 1.97, where the full size has 4.62.
    const float w = layout_row(ctx(), tree(R"j([["i","a"],["o","+"],["i","b"]])j").items(), {ss, 21.0f, false}).width;
    EXPECT_NEAR(w,
                run_width("a", "math-it", ss) + run_width("+", "math", ss) + 2 * 0.22f * ss * 0.6f +
                    run_width("b", "math-it", ss),
                kEps);
}

TEST(FormulaLayout, WordSpacingInARow) {
    const float s = 21.0f;
    const float sin = run_width("sin", "math", s), ln = run_width("ln", "math", s), x = run_width("x", "math-it", s);
    const auto row = [&](const char* children) {
        return layout_row(ctx(), tree(children).items(), {s, s, true}).width;
    };
    // A function name is set off from its neighbour by 0.2 s, 4.2 at 21. No space comes before its
    // opening bracket, but there is one when it follows a closing bracket. A single upright letter
    // such as C is no function name and gets none.
    EXPECT_NEAR(row(R"j([["r","sin"],["i","x"]])j"), sin + 0.2f * s + x, kEps);
    EXPECT_NEAR(row(R"j([["r","sin"],["r","("]])j"), sin + run_width("(", "math", s), kEps);
    EXPECT_NEAR(row(R"j([["r",")"],["r","ln"]])j"), run_width(")", "math", s) + 0.2f * s + ln, kEps);
    EXPECT_NEAR(row(R"j([["i","x"],["r","sin"]])j"), x + 0.2f * s + sin, kEps);
    EXPECT_NEAR(row(R"j([["i","x"],["r","C"]])j"), x + run_width("C", "math", s), kEps);
    // A letter with a superscript counts as an operand just like the bare letter, so the name
    // before it keeps its space.
    EXPECT_NEAR(row(R"j([["r","sin"],["^",["i","x"],["n","2"]]])j"),
                sin + 0.2f * s + lay(R"j(["^",["i","x"],["n","2"]])j").width, kEps);
}

TEST(FormulaLayout, RootsAndTheirIndex) {
    const float s = 21.0f, w = 0.62f * s;
    const MathBox plain = lay(R"j(["q",["g",[["i","x"]]]])j");
    const StrokeItem& sign = stroke_item(plain, 0);
    // The sign is one stroke of five points. It starts at x = 0 and its last point lies at the
    // height of the bar over the body.
    ASSERT_EQ(sign.points.size(), 5u);
    EXPECT_EQ(sign.points[0].x, 0.0f);
    const float xw = run_width("x", "math-it", s);
    EXPECT_NEAR(plain.width, w + xw + 0.16f * s, kEps);
    const float H = 0.54f * s + 0.16f * s;
    // For x at 21, H is 11.34 + 3.36 = 14.7. The stroke adds the larger of 0.06 s and one pixel,
    // 1.26 here, which makes an ascent of 15.96.
    EXPECT_NEAR(sign.points[4].y, -H, kEps);
    EXPECT_NEAR(plain.ascent, H + std::max(0.06f * s, 1.0f), kEps);
    // A wide index moves the whole sign right by its excess.
    const MathBox indexed = lay(R"j(["q",["g",[["i","x"]]],["g",[["n","12345"]]]])j");
    // The index is set at 0.71 of the script size, 0.71 × 14.91 = 10.59, but never below half the
    // size, 10.5.
    const float index_size = std::max(std::max(0.71f * s, 0.5f * s) * 0.71f, 0.5f * s);
    const float o = run_width("12345", "math", index_size) - 0.35f * w;
    // The shift exists only when the index is wider than the 0.35 w it has for itself, so the test
    // first makes sure that this index is.
    ASSERT_GT(o, 0.0f);
    // The index is the first item here, which puts the sign at position 1.
    EXPECT_NEAR(stroke_item(indexed, 1).points[0].x, o, kEps);
    EXPECT_NEAR(indexed.width, o + w + xw + 0.16f * s, kEps);
}

TEST(FormulaLayout, PaintsItemsAtTheOrigin) {
    ImDrawList* list = gui().begin_frame();
    // The frame's list may already hold vertices, so the test looks only at those added from here
    // on.
    const int first = list->VtxBuffer.Size;
    std::vector<MathItem> items = {RuleItem{ImVec2(1, -2), ImVec2(5, -1)}};
    paint_math_box(list, items, 0xFF00FF00, ImVec2(10, 20));
    // A filled rectangle makes four vertices. Moved by the origin (10, 20), its corners (1, -2)
    // and (5, -1) become (11, 18) and (15, 19).
    ASSERT_EQ(list->VtxBuffer.Size - first, 4);
    // The bounds start inside out, so the first vertex sets all four of them.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = first; i < list->VtxBuffer.Size; ++i) {
        const ImVec2 p = list->VtxBuffer[i].pos;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        EXPECT_EQ(list->VtxBuffer[i].col, 0xFF00FF00u);
    }
    EXPECT_EQ(x0, 11.0f);
    EXPECT_EQ(y0, 18.0f);
    EXPECT_EQ(x1, 15.0f);
    EXPECT_EQ(y1, 19.0f);
    // Every kind of item paints; an empty text and a zero-width stroke paint nothing.
    const int before = list->VtxBuffer.Size;
    paint_math_box(list,
                   lay(R"j(["g",[["a","ring",["i","x"]],["a","dot",["i","y"]],["f",["n","1"],["n","2"]]]])j").items,
                   0xFFFFFFFF, ImVec2(50, 50));
    EXPECT_GT(list->VtxBuffer.Size, before);
    const int after = list->VtxBuffer.Size;
    paint_math_box(list, {StrokeItem{{ImVec2(0, 0), ImVec2(5, 5)}, 0.0f}}, 0xFFFFFFFF, ImVec2(0, 0));
    paint_math_box(list, layout_text_run(ctx(), "", "math", 12.0f, 0xFFFFFFFF).items, 0xFFFFFFFF, ImVec2(0, 0));
    EXPECT_EQ(list->VtxBuffer.Size, after);
    gui().end_frame();
}

// ---- Delimiters, big operators, matrices ----

TEST(FormulaLayout, DelimitersStretchOnlyAroundTallBodies) {
    const float s = 21.0f;
    // The body is 0.56 s high, 11.76, below the limit of 1.15 s = 24.15. The brackets therefore
    // stay ordinary characters, each 0.04 s from the body.
    const MathBox low = lay(R"j(["d","(",")",["g",[["i","x"]]]])j");
    ASSERT_EQ(low.items.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<TextItem>(low.items[0]));
    EXPECT_NEAR(
        low.width,
        run_width("(", "math", s) + 0.04f * s + run_width("x", "math-it", s) + 0.04f * s + run_width(")", "math", s),
        kEps);
    const MathBox frac = lay(R"j(["f",["g",[["i","a"]]],["g",[["i","b"]]]])j");
    // The fraction must pass the limit, or the checks that follow would be looking at ordinary
    // brackets.
    ASSERT_GT(frac.ascent + frac.descent, 1.15f * s);
    const MathBox tall = lay(R"j(["d","(",")",["f",["g",[["i","a"]]],["g",[["i","b"]]]]])j");
    const StrokeItem& open = stroke_item(tall, 0);
    // A stretched bracket is drawn as a curve of 17 points in a column 0.45 s wide. It stands 0.1
    // s from the body and reaches 0.08 s above it.
    EXPECT_EQ(open.points.size(), 17u);
    EXPECT_NEAR(open.width, std::max(0.075f * s, 1.3f), kEps);
    EXPECT_NEAR(tall.width, 0.45f * s + 0.1f * s + frac.width + 0.1f * s + 0.45f * s, kEps);
    EXPECT_NEAR(tall.ascent, frac.ascent + 0.08f * s, kEps);
    // An empty side is 0.05 s of space.
    EXPECT_NEAR(lay(R"j(["d","(","",["g",[["i","x"]]]])j").width,
                run_width("(", "math", s) + 0.04f * s + run_width("x", "math-it", s) + 0.04f * s + 0.05f * s, kEps);
}

TEST(FormulaLayout, StretchyDelimiterShapes) {
    // At size 20 the column w is 9, and T is the reach above and below the baseline.
    const float s = 20.0f, w = 0.45f * s, T = 30.0f;
    const MathBox brace = stretchy_delimiter(ctx(), "{", T, T, s);
    const auto& p = stroke_item(brace, 0).points;
    ASSERT_EQ(p.size(), 49u);
    // Point 24 of 49 is the middle one, the tip of the brace, at 0.08 × 9 = 0.72. The ends lie at
    // 7.38. The closing brace is the mirror image, with its tip at 9 − 0.72 = 8.28.
    EXPECT_NEAR(p[24].x, 0.08f * w, kEps);
    EXPECT_NEAR(p[24].y, 0.0f, kEps);
    EXPECT_NEAR(p[0].x, 0.82f * w, kEps);
    EXPECT_NEAR(p[0].y, -T, kEps);
    EXPECT_NEAR(p[48].x, 0.82f * w, kEps);
    EXPECT_NEAR(p[48].y, T, kEps);
    EXPECT_NEAR(stroke_item(stretchy_delimiter(ctx(), "}", T, T, s), 0).points[24].x, 0.92f * w, kEps);
    // With 30 above and 10 below, the middle is (−30 + 10) / 2 = −10, so the tip follows the
    // centre of the body and not the baseline.
    const MathBox angle = stretchy_delimiter(ctx(), "⟩", T, 10.0f, s);
    ASSERT_EQ(stroke_item(angle, 0).points.size(), 3u);
    EXPECT_NEAR(stroke_item(angle, 0).points[1].x, 0.75f * w, kEps);
    EXPECT_NEAR(stroke_item(angle, 0).points[1].y, -10.0f, kEps);
    EXPECT_EQ(stretchy_delimiter(ctx(), "‖", T, T, s).items.size(), 2u);
    EXPECT_EQ(stroke_item(stretchy_delimiter(ctx(), "|", T, T, s), 0).points.size(), 2u);
    EXPECT_EQ(stroke_item(stretchy_delimiter(ctx(), "[", T, T, s), 0).points.size(), 4u);
    // Any other text is drawn as plain characters at the normal size: its ascent is 14.8, although
    // 30 was asked for.
    for (const char* other : {"/", "()"}) {
        const MathBox glyph = stretchy_delimiter(ctx(), other, T, T, s);
        EXPECT_TRUE(std::holds_alternative<TextItem>(glyph.items.at(0))) << other;
        EXPECT_NEAR(glyph.width, run_width(other, "math", s), kEps);
        EXPECT_NEAR(glyph.ascent, 0.74f * s, kEps);
    }
}

TEST(FormulaLayout, BigOperatorsAndTheirLimits) {
    const float s = 21.0f, ls = 0.71f * s;
    // In display a sum is drawn at 1.45 of the size and an integral at 1.75; in text style a sum
    // gets 1.1.
    const float sum_w = run_width("∑", "math", 1.45f * s);
    const float i_w = run_width("i", "math-it", ls);
    // Display: the limit is centred below, 0.12 s under the nominal descent.
    const MathBox below = lay(R"j(["L","∑",["g",[["i","i"]]],null])j");
    // The shift dy brings the middle of the symbol to the axis, 0.3 s above the baseline. Here a
    // is 23.45 and e is 7.61, so dy is 7.92 − 6.3 = 1.62 downwards.
    const float a = 0.77f * s * 1.45f, e = 0.25f * s * 1.45f, dy = (a - e) / 2 - 0.3f * s;
    const TextItem& limit = text_item(below, 1);
    // The narrower of symbol and limit is centred on the wider, so a long limit would leave its
    // own x at 0.
    EXPECT_NEAR(limit.pos.x, (std::max(sum_w, i_w) - i_w) / 2, kEps);
    const ImFont* it = gui().fonts().font(FontFamily::math_it, ls);
    // An item stores the top of its text, so the scaled ascent is added back to get the baseline.
    const float limit_baseline = limit.pos.y + it->Ascent * ls / it->FontSize;
    EXPECT_NEAR(limit_baseline, 0.12f * s + (e + dy) + 0.54f * ls, kEps);
    EXPECT_NEAR(below.width, std::max(sum_w, i_w) + 0.1f * s, kEps);
    // Text style: at the side, with no tuck.
    const MathBox side = lay(R"j(["L","∑",["g",[["i","i"]]],null])j", {s, s, false});
    EXPECT_NEAR(text_item(side, 1).pos.x, run_width("∑", "math", 1.1f * s), kEps);
    // An integral's lower limit is tucked 0.18 s to the left, also in display.
    const MathBox integral = lay(R"j(["L","∫",["g",[["n","0"]]],["g",[["n","1"]]]])j");
    const float int_w = run_width("∫", "math", 1.75f * s);
    EXPECT_NEAR(text_item(integral, 1).pos.x, int_w, kEps);              // the upper limit
    EXPECT_NEAR(text_item(integral, 2).pos.x, int_w - 0.18f * s, kEps);  // the lower limit
    // "lim" in text style keeps its limit below.
    const MathBox lim = lay(R"j(["L","lim",["g",[["i","t"]]],null])j", {s, s, false});
    EXPECT_GT(text_item(lim, 1).pos.y, 0.0f);
    // Starting to the left of the word's right edge shows that the limit is under it and not
    // beside it.
    EXPECT_LT(text_item(lim, 1).pos.x, run_width("lim", "math", s));
    // No limits.
    EXPECT_NEAR(lay(R"j(["L","∑",null,null])j").width, sum_w + 0.1f * s, kEps);
    EXPECT_NEAR(lay(R"j(["L","∫",null,null])j").width, int_w + 0.12f * s, kEps);
    // The ascent is the nominal one less the shift, 23.45 − 1.62 = 21.83.
    EXPECT_NEAR(lay(R"j(["L","∑",null,null])j").ascent, a - dy, kEps);
}

TEST(FormulaLayout, Matrices) {
    const float a = 21.0f;
    const char* cells = R"j([[["n","1"],["n","2"]],[["n","3"],["n","4"]]])j";
    const MathBox bare = lay(std::string(R"j(["m",)j") + cells + R"j(,"","","c"])j");
    const float one = run_width("1", "math", a), two = run_width("2", "math", a);
    // Each column is as wide as its widest cell, and the centred layout puts 0.8 a, 16.8, between
    // columns.
    EXPECT_NEAR(bare.width,
                std::max(one, run_width("3", "math", a)) + 0.8f * a + std::max(two, run_width("4", "math", a)), kEps);
    // Rows at least 0.9 a high and 0.28 a apart, centred on the axis.
    const float H = 2 * 0.94f * a + 0.28f * a;  // digits: 0.74 + 0.2
    // Each row of digits is 0.94 a high, above the minimum, so H is 39.48 + 5.88 = 45.36. Half of
    // it on each side of the axis at 6.3 gives 28.98 above the baseline and 16.38 below.
    EXPECT_NEAR(bare.ascent, 0.3f * a + H / 2, kEps);
    EXPECT_NEAR(bare.descent, H - (0.3f * a + H / 2), kEps);
    const MathBox bracketed = lay(std::string(R"j(["m",)j") + cells + R"j(,"[","]","c"])j");
    EXPECT_NEAR(bracketed.width, 0.45f * a + 0.18f * a + bare.width + 0.18f * a + 0.45f * a, kEps);
    const StrokeItem& bracket = stroke_item(bracketed, 0);
    // The brackets reach 0.06 a beyond the rows at both ends, 1.26 at 21.
    EXPECT_NEAR(bracket.points[0].y, -(bare.ascent + 0.06f * a), kEps);
    EXPECT_NEAR(bracket.points[3].y, bare.descent + 0.06f * a, kEps);
    // "rl": right-aligned, gap a, left-aligned, no gap, right-aligned.
    const MathBox rl =
        lay(R"j(["m",[[["n","1"],["n","2"],["n","3"]],[["n","111"],["n","222"],["n","333"]]],"","","rl"])j");
    const float w1 = run_width("111", "math", a), w2 = run_width("222", "math", a);
    // The alignment letters repeat over the columns, so the third is "r" again. In the first row
    // each digit moves within a column whose width comes from the three-digit cells below.
    EXPECT_NEAR(text_item(rl, 0).pos.x, w1 - one, kEps);
    EXPECT_NEAR(text_item(rl, 1).pos.x, w1 + a, kEps);
    EXPECT_NEAR(text_item(rl, 2).pos.x, w1 + a + w2 + (run_width("333", "math", a) - run_width("3", "math", a)), kEps);
    // Rows of 1 and 3 cells make three columns; "l" puts a between columns.
    const MathBox ragged = lay(R"j(["m",[[["n","1"]],[["n","1"],["n","2"],["n","3"]]],"","","l"])j");
    // The missing cells of the short row add no items, yet the columns they would stand in keep
    // their width.
    EXPECT_EQ(ragged.items.size(), 4u);
    EXPECT_NEAR(ragged.width, one + a + two + a + run_width("3", "math", a), kEps);
}

// ---- Scripts, fractions, accents ----

TEST(FormulaLayout, ScriptsFollowTheirBase) {
    const float s = 21.0f, ss = 0.71f * s;
    const float x = run_width("x", "math-it", s);
    // A superscript stands 0.06 s, 1.26, after a single italic letter, to clear its slant, and
    // 0.02 s, 0.42, after anything else. A group around the letter counts as anything else.
    EXPECT_NEAR(text_item(lay(R"j(["^",["i","x"],["g",[["n","2"]]]])j"), 1).pos.x, x + 0.06f * s, kEps);
    EXPECT_NEAR(text_item(lay(R"j(["^",["n","10"],["n","2"]])j"), 1).pos.x, run_width("10", "math", s) + 0.02f * s,
                kEps);
    EXPECT_NEAR(text_item(lay(R"j(["^",["g",[["i","x"]]],["n","2"]])j"), 1).pos.x, x + 0.02f * s, kEps);
    const MathBox sq = lay(R"j(["^",["i","x"],["n","2"]])j");
    // After the script 0.04 s is left free, so that the next item does not touch it.
    EXPECT_NEAR(sq.width, x + 0.06f * s + run_width("2", "math", ss) + 0.04f * s, kEps);

    const ImFont* it = gui().fonts().font(FontFamily::math_it, ss);
    const auto baseline = [&](const TextItem& t, const ImFont* f, float size) {
        return t.pos.y + f->Ascent * size / f->FontSize;
    };
    // A subscript alone is lowered by at least 0.18 s; with a superscript by at least 0.25 s.
    const MathBox sub = lay(R"j(["_",["i","ω"],["g",[["i","c"]]]])j");
    // The other candidate, the descent of the base plus 0.06 s, is only 1.68 here, so the minimum
    // of 3.78 decides.
    EXPECT_NEAR(baseline(text_item(sub, 1), it, ss), std::max(0.18f * s, 0.02f * s + 0.06f * s), kEps);
    const MathBox both = lay(R"j(["^_",["i","ω"],["g",[["i","n"]]],["g",[["i","a"]]]])j");
    // Only a lower bound is checked, 5.25 at 21.
    EXPECT_GE(baseline(text_item(both, 2), it, ss), 0.25f * s - kEps);  // items: base, superscript, subscript
    // A tall base lifts its superscript to its ascent less 0.3 s.
    const MathBox frac = lay(R"j(["f",["g",[["i","a"]]],["g",[["i","b"]]]])j");
    const MathBox tall = lay(R"j(["^",["f",["g",[["i","a"]]],["g",[["i","b"]]]],["n","2"]])j");
    const ImFont* m = gui().fonts().font(FontFamily::math, ss);
    // Scripts are added after the items of their base, so the last item is the superscript.
    EXPECT_NEAR(baseline(std::get<TextItem>(tall.items.back()), m, ss), -(frac.ascent - 0.3f * s), kEps);
}

TEST(FormulaLayout, PrimesSitCloseToTheBase) {
    const float s = 21.0f, ss = 0.71f * s;
    // A prime is set at 0.92 of the size, 19.32, where an ordinary superscript has 0.71. Its width
    // is measured at that size.
    const float f = run_width("f", "math-it", s), prime = run_width("′", "math", 0.92f * s);
    const MathBox fp = lay(R"j(["^",["i","f"],["r","′"]])j");
    ASSERT_EQ(fp.items.size(), 2u);
    EXPECT_NEAR(text_item(fp, 1).pos.x, f + 0.17f * s, kEps);
    // The box ends with the prime itself: the 0.04 s that follows an ordinary script is not added.
    EXPECT_NEAR(fp.width, f + 0.17f * s + prime, kEps);
    const ImFont* m = gui().fonts().font(FontFamily::math, 0.92f * s);
    EXPECT_NEAR(text_item(fp, 1).pos.y + m->Ascent * 0.92f * s / m->FontSize, -0.06f * s, kEps);
    // A prime and a subscript: the subscript follows the primed base.
    const MathBox yp = lay(R"j(["^_",["i","y"],["n","0"],["r","″"]])j");
    const float primed = run_width("y", "math-it", s) + 0.17f * s + run_width("″", "math", 0.92f * s);
    // The node lists base, subscript and superscript, but the items come out as base, prime and
    // subscript, since the prime joins the base first.
    EXPECT_NEAR(text_item(yp, 2).pos.x, primed + 0.02f * s, kEps);
    // A group holding the prime and 2: the 2 is a superscript 0.02 s after the primed base.
    const MathBox g = lay(R"j(["^",["i","f"],["g",[["r","′"],["n","2"]]]])j");
    ASSERT_EQ(g.items.size(), 3u);
    EXPECT_NEAR(text_item(g, 2).pos.x, f + 0.17f * s + prime + 0.02f * s, kEps);
    // The group is split: the prime joins the base, and only the 2 is laid out as a script, with
    // the usual 0.04 s after it.
    EXPECT_NEAR(g.width, f + 0.17f * s + prime + 0.02f * s + run_width("2", "math", ss) + 0.04f * s, kEps);
}

TEST(FormulaLayout, ScriptsOnABigOperatorAreItsLimits) {
    // The operator has limits of its own, 9 and 9, and the scripts around it must replace them.
    // Equal boxes and the "n" in second place, where the upper limit stands, show that no 9 is
    // left.
    const MathBox scripted = lay(R"j(["^_",["L","∑",["n","9"],["n","9"]],["g",[["i","i"]]],["g",[["i","n"]]]])j");
    const MathBox limits = lay(R"j(["L","∑",["g",[["i","i"]]],["g",[["i","n"]]]])j");
    EXPECT_EQ(scripted.width, limits.width);
    EXPECT_EQ(scripted.ascent, limits.ascent);
    EXPECT_EQ(scripted.descent, limits.descent);
    ASSERT_EQ(scripted.items.size(), limits.items.size());
    EXPECT_EQ(text_item(scripted, 1).text->text, "n");
}

TEST(FormulaLayout, Fractions) {
    const float s = 21.0f;
    const MathBox text_style = lay(R"j(["f",["n","1"],["n","2"]])j", {s, s, false});
    // In text style both parts shrink to 0.71 of the size; in display they keep it.
    EXPECT_NEAR(text_item(text_style, 0).text->size, 14.91f, kEps);
    const MathBox display = lay(R"j(["f",["n","1"],["n","2"]])j");
    EXPECT_NEAR(text_item(display, 0).text->size, 21.0f, kEps);
    // Each side has 0.12 s of room, 5.04 in all at 21. The rule fills half of it, ending 0.06 s
    // inside the box.
    const float w = std::max(run_width("1", "math", s), run_width("2", "math", s)) + 2 * 0.12f * s;
    EXPECT_NEAR(display.width, w, kEps);
    const RuleItem& rule = std::get<RuleItem>(display.items.at(2));
    const float r = std::max(0.055f * s, 1.0f);
    EXPECT_NEAR(rule.min.x, 0.06f * s, kEps);
    EXPECT_NEAR(rule.max.x, w - 0.06f * s, kEps);
    // The rule is centred on the axis: with a thickness of 1.155 its top is at −6.3 − 0.58 =
    // −6.88.
    EXPECT_NEAR(rule.min.y, -0.3f * s - r / 2, kEps);
    // The numerator's ink ends 0.16 s above the rule.
    EXPECT_NEAR(display.ascent, 0.3f * s + r / 2 + 0.16f * s + 0.02f * s + 0.74f * s, kEps);
    // A third entry written as the integer zero removes the rule and nothing else; the width and
    // the place of the denominator stay.
    for (const char* third : {"0", "-0"}) {
        const MathBox stacked = lay(std::string(R"j(["f",["n","1"],["n","2"],)j") + third + "]");
        EXPECT_EQ(stacked.items.size(), 2u) << third;
        EXPECT_EQ(stacked.width, display.width);
        EXPECT_EQ(text_item(stacked, 1).pos.y, text_item(display, 1).pos.y);
    }
    // Every other third entry keeps the rule, even 0.0, so the way the zero is written matters.
    for (const char* third : {"1", "0.0", "\"x\""})
        EXPECT_EQ(lay(std::string(R"j(["f",["n","1"],["n","2"],)j") + third + "]").items.size(), 3u) << third;
}

TEST(FormulaLayout, Accents) {
    const float s = 21.0f;
    const MathBox hat = lay(R"j(["a","hat",["i","x"]])j");
    const float x = run_width("x", "math-it", s);
    const auto& peak = stroke_item(hat, 1).points;
    ASSERT_EQ(peak.size(), 3u);
    // The mark leans with an italic letter: its peak is 0.08 s, 1.68, to the right of the middle.
    // It adds nothing to the width of the box, so the spacing of the row does not change.
    EXPECT_NEAR(peak[1].x, x / 2 + 0.08f * s, kEps);
    EXPECT_NEAR(peak[2].x - peak[1].x, std::max(0.45f * x, 0.18f * s), kEps);
    EXPECT_NEAR(hat.width, x, kEps);
    EXPECT_GE(hat.ascent, 0.54f * s + 0.1f * s + 0.22f * s - kEps);
    EXPECT_FALSE(hat.single_italic);
    // Over a wide body the hat widens, never beyond 2 s each side.
    const MathBox wide = lay(R"j(["a","hat",["g",[["i","xxxxxxxxxxxxxxxxxx"]]]])j");
    const auto& w = stroke_item(wide, 1).points;
    // The half width is 0.45 of the body, at least 0.18 s and at most 2 s, which is 42 at this
    // size.
    EXPECT_NEAR(w[2].x - w[1].x, 2.0f * s, kEps);
    // A name of none of the six draws the 13-point wave.
    for (const char* name : {"tilde", "", "wave"}) {
        const MathBox tilde = lay(std::string(R"j(["a",")j") + name + R"j(",["i","x"]])j");
        // An unknown or empty name still draws a mark, so a misspelt accent shows as a tilde and
        // does not disappear.
        EXPECT_EQ(stroke_item(tilde, 1).points.size(), 13u) << name;
    }
    EXPECT_EQ(lay(R"j(["a","ddot",["i","x"]])j").items.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<RingItem>(lay(R"j(["a","ring",["i","x"]])j").items.at(1)));
    EXPECT_TRUE(std::holds_alternative<RuleItem>(lay(R"j(["a","bar",["i","x"]])j").items.at(1)));
    EXPECT_EQ(lay(R"j(["a","vec",["i","x"]])j").items.size(), 3u);
    // The accented box is not an italic letter for a following superscript.
    EXPECT_NEAR(text_item(lay(R"j(["^",["a","dot",["i","x"]],["n","2"]])j"), 2).pos.x, x + 0.02f * s, kEps);
}

// The accent over a braced letter (\hat{x}) leans with the letter as over
// the bare letter, and a superscript after it sits where it sits after the
// letter alone: the mark does not lift it.
TEST(FormulaLayout, AccentsOverBracedLettersAndTheirScripts) {
    const float s = 21.0f;
    const float x = run_width("x", "math-it", s);
    const MathBox braced = lay(R"j(["a","hat",["g",[["i","x"]]]])j");
    EXPECT_NEAR(stroke_item(braced, 1).points[1].x, x / 2 + 0.08f * s, kEps);
    // Finds the text "2" among the items and returns its top. Without one the result is 0.
    const auto superscript_y = [](const MathBox& box) {
        float y = 0;
        for (const MathItem& item : box.items)
            if (const auto* t = std::get_if<TextItem>(&item); t && t->text->text == "2") y = t->pos.y;
        return y;
    };
    const float plain = superscript_y(lay(R"j(["^",["i","x"],["n","2"]])j"));
    for (const char* accent : {"hat", "bar", "tilde", "dot"}) {
        const std::string node = std::string(R"j(["^",["a",")j") + accent + R"j(",["g",[["i","x"]]]],["n","2"]])j";
        // The accent makes the box taller, and a tall base would lift its script. The expected
        // height is that of the bare letter, so the mark must be left out of that rule.
        EXPECT_NEAR(superscript_y(lay(node)), plain, kEps) << accent;
    }
}

// An exponent keeps 0.1 s clear of a bracket after it, a delimited group or
// a bracket symbol alike; a bracket after a plain letter keeps its place.
TEST(FormulaLayout, ExponentsKeepClearOfBrackets) {
    const float s = 21.0f;
    // Lays out both parts alone and then together in one group. What the joint width has beyond
    // the two is the space that the row put between them.
    const auto gap = [](const char* first, const char* bracket) {
        const MathBox alone = lay(std::string(R"j(["g",[)j") + first + "]]");
        const MathBox b = lay(bracket);
        const MathBox both = lay(std::string(R"j(["g",[)j") + first + "," + bracket + "]]");
        return both.width - alone.width - b.width;
    };
    const char* power = R"j(["^",["i","e"],["g",[["o","−"],["i","t"]]]])j";
    EXPECT_NEAR(gap(power, R"j(["d","(",")",["g",[["i","y"]]]])j"), 0.1f * s, kEps);
    EXPECT_NEAR(gap(power, R"j(["r",")"])j"), 0.1f * s, kEps);
    // The same bracket after a letter without an exponent gets no space, so the 2.1 above comes
    // from the exponent and not from the bracket.
    EXPECT_NEAR(gap(R"j(["i","e"])j", R"j(["r",")"])j"), 0.0f, kEps);
}

// Subscripts that label their base (|G|_dB, ω_gc) are upright words; single
// letters, such as the n of ω_n and the d of ω_d, are italic alike.
TEST(FormulaLayout, LabelSubscriptsAreUprightAndLetterSubscriptsItalic) {
    const FontFamily upright = FontFamily::math, italic = FontFamily::math_it;
    // Looks up the first item with this exact text and compares its font with that of each family
    // at the item's own size, because the bake depends on the size. No match gives nullopt, which
    // fails the comparison.
    const auto family_of = [&](const kz::json::Value& tree, std::string_view text) -> std::optional<FontFamily> {
        const MathBox box = layout_math_node(ctx(), tree, {21.0f, 21.0f, true});
        for (const MathItem& item : box.items)
            if (const auto* t = std::get_if<TextItem>(&item); t && t->text->text == text) {
                for (const FontFamily f : {upright, italic})
                    if (t->text->font == gui().fonts().font(f, t->text->size)) return f;
            }
        return std::nullopt;
    };
    // The formulas come from the descriptor's own data, so this checks how its nodes are written
    // together with how the layout treats them.
    const CapData* bode = cap_data("control_systems", "ctrl_bode_point");
    ASSERT_TRUE(bode && bode->math);
    EXPECT_EQ(family_of(*bode->math, "dB"), upright);
    const CapData* poles = cap_data("control_systems", "ctrl_second_order_from_poles");
    ASSERT_TRUE(poles && poles->math);
    EXPECT_EQ(family_of(*poles->math, "n"), italic);
    EXPECT_EQ(family_of(*poles->math, "d"), italic);
}

// ---- The typesetting check ----

TEST(CheckTypesets, MeasuresOrNamesTheFault) {
    const auto& fonts = gui().fonts();
    const auto empty = check_typesets(fonts, tree(R"j(["g",[]])j"), 21.0f);
    // The message gives the width, then the ascent and descent joined by a plus. A box with
    // nothing in it counts as a fault, although the layout itself accepts it.
    EXPECT_EQ(empty.error(), "empty or not finite: 0 x 0+0");
    const auto bad = check_typesets(fonts, tree(R"j(["i",7])j"), 21.0f);
    // The message names the tag of the node and the part that is wrong: the text of "i" must be a
    // string.
    EXPECT_EQ(bad.error(), "i: text");
    const auto good = check_typesets(fonts, tree(R"j(["^",["i","x"],["n","2"]])j"), 21.0f);
    EXPECT_GT(good.value().width, 0.0f);
}

TEST(CheckTypesets, EveryFormulaOfTheDescriptorTypesets) {
    const ModelDescriptor* d = model_descriptor("control_systems");
    ASSERT_NE(d, nullptr);
    std::size_t formulas = 0;
    for (const auto& [key, data] : d->caps) {
        if (data.math) {
            ++formulas;
            const auto r = check_typesets(gui().fonts(), *data.math, 21.0f);
            EXPECT_TRUE(r.ok()) << key;
        }
        // A condition may have no formula and is then passed over. Those that have one are
        // measured at 15.5, smaller than the main formula.
        for (const auto& c : data.cond_math) {
            if (c) {
                EXPECT_TRUE(check_typesets(gui().fonts(), *c, 15.5f).ok()) << key;
            }
        }
    }
    // Ties the loop to the number of procedures, so a formula missing from the descriptor fails
    // here and is not just skipped.
    EXPECT_EQ(formulas, pack_counts::procedures());
}

}  // namespace

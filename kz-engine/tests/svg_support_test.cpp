// The figure tests' own tools: the checker must catch broken documents, and
// the renderer must draw with the pinned fonts into straight RGBA.
#include "svg_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kz/figkit.h"

namespace {

using kz::test_svg::figure_problems;
using kz::test_svg::RasterImage;
using kz::test_svg::rasterize_figure;

// Replaces the first match only. When the pattern is absent the test is marked as failed, so a
// case whose pattern has gone out of date cannot silently run on an unbroken figure.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A small figure with a clip path, a reference to it and a series line.
std::string good_figure() {
    // CLIPID is a placeholder that svg_root has to turn into an id of the figure. The tests below
    // rely on the result, the figure's id followed by "-k", when they break the reference.
    return kz::svg_root("kzm-resonance-info", "Title", "A caption.", 340,
                        "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
                        "<g clip-path=\"url(#CLIPID)\"><path class=\"kzp-c\" d=\"M96.0,44.0 L504.0,278.0\"/></g>");
}

// This is the base case: the other checker tests edit this same figure, so their findings mean
// something only while it passes.
TEST(FigureChecker, PassesAFramedFigure) { EXPECT_EQ(figure_problems(good_figure()), ""); }

TEST(FigureChecker, NamesThatSpellInfAreNoNumbers) {
    // Ids, their references and the aria links are names, whatever letters they hold.
    std::string svg = good_figure();
    // Each round searches from the start, which ends because the new name does not contain the old
    // one. The 18 is the length of "kzm-resonance-info".
    for (std::size_t at; (at = svg.find("kzm-resonance-info")) != std::string::npos;)
        svg.replace(at, 18, "kzr-ctrl-hinf-norm-2");
    EXPECT_EQ(figure_problems(svg), "");
    // The opposite case: in the path data "Linf" is one run of letters that ends in "inf", and
    // path data is not left out as a name.
    EXPECT_NE(figure_problems(replaced(svg, "L504.0,", "Linf,")).find("non-finite"), std::string::npos);
}

TEST(FigureChecker, CatchesEachFault) {
    // Each case below starts from this passing figure. A control character or a stray '<' in the
    // title breaks the XML itself, while moving role before width keeps the full set of attributes
    // and changes only their order.
    const std::string good = good_figure();
    const std::string id = "kzm-resonance-info";
    // Pairs a broken document with a piece of the message it must cause.
    struct Case {
        std::string svg;
        const char* problem;
    } cases[] = {
        {replaced(good, ">Title<", ">T\x01<"), "not well-formed"},
        {replaced(good, ">Title<", ">a<b<"), "not well-formed"},
        {"<?xml version=\"1.0\"?>" + good, "does not begin"},
        {replaced(good, " role=\"img\"", ""), "root attributes"},
        {replaced(replaced(good, " role=\"img\"", ""), " width=", " role=\"img\" width="), "root attributes"},
        {replaced(good, "width=\"520\"", "width=\"521\""), "width is not 520"},
        {replaced(good, "viewBox=\"0 0 520 340\"", "viewBox=\"0 0 520 341\""), "viewBox"},
        {replaced(good, "aria-describedby=\"" + id + "-d\"", "aria-describedby=\"other-d\""), "aria-"},
        {replaced(good, "font-size=\"12\"", "font-size=\"13\""), "font-size"},
        {replaced(good, "{stroke:#8a879455", "{stroke:#8A879455"), "not the figure stylesheet"},
        {replaced(good, "<title id", "<desc id=\"" + id + "-d\">x</desc><title id"), "child 2"},
        {replaced(good, "</desc>", "</desc><rect id=\"" + id + "-t\"/>"), "not unique"},
        {replaced(good, "url(#" + id + "-k)", "url(#nowhere)"), "names no element"},
        {replaced(good, "url(#" + id + "-k)", "url(#CLIPID)"), "CLIPID"},
        {replaced(good, "class=\"kzp-c\"", "class=\"kzp-c kzp-zz\""), "\"kzp-zz\", not in the stylesheet"},
        {replaced(good, "d=\"M96.0,", "d=\"MNaN,"), "non-finite"},
        {replaced(good, "L504.0,", "L-inf,"), "non-finite"},
        {replaced(good, "height=\"234\"", "height=\"inf\""), "non-finite"},
        {replaced(good, "</desc>", "</desc>\n"), "between its elements"},
        {replaced(good, "</desc>", "</desc> "), "between its elements"},
        {"<!DOCTYPE svg>" + good, "document type"},
    };
    for (const Case& c : cases) {
        const std::string problems = figure_problems(c.svg);
        // Looks for a part of the report, since one edit can cause several messages. The extra
        // desc before the title makes child 2 wrong and also repeats the id of the real desc.
        EXPECT_NE(problems.find(c.problem), std::string::npos) << c.problem << "\n got: " << problems;
    }
}

// ---- Fonts ----

TEST(FigureFonts, OnlyTheFigureFacesAreLoaded) {
    const auto& db = kz::test_svg::load_figure_font_database();
    ASSERT_EQ(db.error, "");
    // ASSERT rather than EXPECT, because the loop below indexes three faces.
    ASSERT_EQ(db.faces.size(), 3u);
    const char* names[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(kz::font_file_name(db.faces[i]), names[i]);
    EXPECT_EQ(db.application_fonts, 3u);
    // With no system font loaded, the text drawn in the tests below cannot depend on the fonts of
    // the machine.
    EXPECT_EQ(db.system_fonts, 0u);
    EXPECT_EQ(db.default_family, "DejaVu Sans");
}

// One line of text in a framed figure: the root names "system-ui,
// sans-serif"; `style` may name another family.
RasterImage text_figure(const std::string& attributes) {
    // The attributes go into the tag unescaped. At scale 2 the 520 by 200 figure becomes a canvas
    // of 1040 by 400 pixels.
    const std::string body = "<text x=\"20\" y=\"120\" " + attributes + ">Sample 0.123 Wg</text>";
    auto image = rasterize_figure(kz::svg_root("kzm-font", "", "", 200, body), 2.0f);
    EXPECT_TRUE(image.has_value());
    // ASSERT cannot be used in a function that returns a value, so a failed drawing yields an
    // empty image, for which inked() counts 0.
    return image ? *image : RasterImage{};
}

// Counts the pixels whose alpha is not zero. Index 3 is the alpha byte of the first RGBA pixel and
// each step of 4 reaches the next one.
std::size_t inked(const RasterImage& image) {
    std::size_t n = 0;
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) n += image.rgba[i] != 0;
    return n;
}

TEST(FigureFonts, FamiliesResolveToThePinnedFaces) {
    const std::string sans = "style=\"font-family:'DejaVu Sans';font-size:14px\"";
    const std::string mono = "style=\"font-family:'DejaVu Sans Mono';font-size:14px\"";
    // Drawing a must give the same bytes as drawing b, which names a pinned face outright. The
    // class cases spell out fill, size and weight in b too, as colour is part of the comparison.
    struct Case {
        std::string a;
        std::string b;
    } cases[] = {
        {"style=\"font-size:14px\"", sans},  // the root's system-ui, sans-serif
        {"style=\"font-family:sans-serif;font-size:14px\"", sans},
        {"style=\"font-family:serif;font-size:14px\"", sans},
        {"style=\"font-family:'No Such Family';font-size:14px\"", sans},
        {"style=\"font-family:monospace;font-size:14px\"", mono},
        {"style=\"font-family:ui-monospace,Menlo,Consolas,monospace;font-size:14px\"", mono},
        // The tick label and axis title classes of the stylesheet.
        {"class=\"kzp-t\"", "style=\"fill:#85828f;font-family:'DejaVu Sans Mono';font-size:14px\""},
        {"class=\"kzp-l\"", "style=\"fill:#7f7c8a;font-family:'DejaVu Sans';font-size:15px;font-weight:bold\""},
    };
    for (const Case& c : cases) {
        const RasterImage a = text_figure(c.a);
        // Without this, two blank canvases would count as equal and the comparison below would
        // prove nothing.
        EXPECT_GT(inked(a), 200u) << c.a;
        EXPECT_TRUE(a.rgba == text_figure(c.b).rgba) << c.a << " differs from " << c.b;
    }
    // The comparison can tell the faces apart.
    EXPECT_FALSE(text_figure(sans).rgba == text_figure(mono).rgba);
    // Bold must differ from regular as well, or the axis title case could pass with the wrong
    // weight.
    EXPECT_FALSE(text_figure(sans).rgba ==
                 text_figure("style=\"font-family:'DejaVu Sans';font-size:14px;font-weight:bold\"").rgba);
}

// ---- Drawing ----

TEST(Rasterize, CanvasSizeFollowsTheScale) {
    const std::string svg = kz::svg_root("kzm-size", "", "", 340, "");
    struct Case {
        float scale;
        std::uint32_t width;
        // At 0.001 the sides are 0.52 and 0.34 pixels and round up to 1. At 100 they would be
        // 52000 and 34000, and each is cut to 4096 separately, so the canvas is square although
        // the figure is not.
        std::uint32_t height;
    } cases[] = {{2.0f, 1040, 680}, {1.0f, 520, 340}, {0.001f, 1, 1}, {100.0f, 4096, 4096}};
    for (const Case& c : cases) {
        auto image = rasterize_figure(svg, c.scale);
        ASSERT_TRUE(image) << c.scale;
        EXPECT_EQ(image->width, c.width) << c.scale;
        EXPECT_EQ(image->height, c.height) << c.scale;
        // svg_size stays in the document's own units whatever the scale.
        EXPECT_EQ(image->svg_size[0], 520.0f);
        EXPECT_EQ(image->svg_size[1], 340.0f);
        // Widening the first factor makes the product use size_t. The largest case is 4096 * 4096
        // * 4 = 67108864 bytes.
        EXPECT_EQ(image->rgba.size(), std::size_t{c.width} * c.height * 4);
    }
}

TEST(Rasterize, GivesStraightRgba) {
    const std::string body =
        "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" style=\"fill:#123456\"/>"
        "<rect x=\"200\" y=\"0\" width=\"100\" height=\"100\" style=\"fill:#e0306f;fill-opacity:0.4\"/>";
    auto image = rasterize_figure(kz::svg_root("kzm-rgba", "", "", 340, body), 1.0f);
    ASSERT_TRUE(image);
    using Px = std::array<std::uint8_t, 4>;
    // The parentheses around Px keep the macro from splitting the braces at their commas.
    EXPECT_EQ(image->pixel(50, 50), (Px{0x12, 0x34, 0x56, 255}));  // opaque: exact, red first
    EXPECT_EQ(image->pixel(150, 50), (Px{0, 0, 0, 0}));            // nothing drawn
    // A pixel inside the second rectangle. Premultiplied colour would show here as a red of about
    // 90 (0.4 of 224), far outside the leeway of 2 that is left for rounding.
    const Px half = image->pixel(250, 50);
    EXPECT_NEAR(half[3], 102, 1);  // 0.4 of 255
    EXPECT_NEAR(half[0], 0xe0, 2);
    EXPECT_NEAR(half[1], 0x30, 2);
    EXPECT_NEAR(half[2], 0x6f, 2);
}

TEST(Rasterize, RefusesWhatIsNoDocument) {
    // The last text closes svg while g is still open, so it is not well-formed.
    for (const char* svg : {"", "<svg", "not a document", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>"})
        EXPECT_FALSE(rasterize_figure(svg, 1.0f).has_value()) << svg;
}

}  // namespace

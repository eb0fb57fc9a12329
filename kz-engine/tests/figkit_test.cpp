/*
 * Checks the drawing kit behind the figures in layers: number and text formatting first, then the
 * SVG document and its captions, the re-running of a model with changed inputs, the readers of
 * inputs and outputs, and at last the charts. Most chart tests build a body string and compare it
 * with exact SVG fragments, so expected coordinates follow from a 520 by 340 canvas whose plot
 * area runs from 96 to 504 across and from 44 to 278 down. The last group wraps such bodies in a
 * full document through draw, has it checked, and reads pixels of the rendered image. Tests share
 * helper functions but no mutable state; those that need a model each build their own Fixture.
 * Changing a margin, a text-width estimate or a stylesheet rule in the kit therefore moves many
 * literals here at once.
 */
#include "kz/figkit.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "kz/figures.h"
#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "svg_support.h"

namespace {

using kz::Answer;
using kz::ChartAxis;
using kz::ChartPoint;
using kz::GivenPair;
using kz::InputValue;
using kz::json::Value;

// NaN compares unequal to itself, so the tests below expect a text, an empty optional or a
// left-out mark for it and do not compare a returned NaN with this constant.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counts matches that do not overlap, since the search resumes behind the whole needle: "aa"
// occurs twice in "aaaa". The needle must not be empty, because the step would then be zero and
// the loop would not end.
std::size_t count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + needle.size())) ++n;
    return n;
}

// A plain substring test, so a needle has to carry enough context to be unique. "kzp-b" is also
// found inside "kzp-bt", which is why many needles below include the closing quote of the class.
bool has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// Every value of an attribute of the elements that start with `tag`
// ("<rect class=\"kzp-b\"", say), in order.
std::vector<std::string> attribute_values(const std::string& text, const std::string& tag, const std::string& name) {
    // The tag may stop in the middle of a class name: "<rect class=\"kzp-b" with no closing quote
    // collects kzp-b, kzp-b2 and kzp-b4 alike, while the closed form matches kzp-b alone.
    std::vector<std::string> out;
    for (std::size_t p = text.find(tag); p != std::string::npos; p = text.find(tag, p + 1)) {
        // Cutting at the first '>' keeps the lookup inside this element, so an attribute of a
        // later element is not picked up when this one lacks it.
        const std::size_t end = text.find('>', p);
        const std::string element = text.substr(p, end - p);
        // The leading space makes the name match whole: a search for y would otherwise stop at the
        // end of cy.
        const std::size_t at = element.find(" " + name + "=\"");
        // An element without the attribute adds nothing, so the result can be shorter than the
        // number of matching elements and its positions then no longer line up with them.
        if (at == std::string::npos) continue;
        // The 3 covers the space, the equals sign and the opening quote: for the name x the value
        // starts 4 characters after the space.
        const std::size_t from = at + name.size() + 3;
        out.push_back(element.substr(from, element.find('"', from) - from));
    }
    return out;
}

// Builds a JSON number from its literal, which lets a case hold one such as 1e400 that has no
// finite double.
Value num(const char* text) { return Value::number_unchecked(text); }

// ---- Texts and numbers in figures ------------------------------------------------

TEST(FigureTexts, FixedAndShortestNumbers) {
    // 12.5 and 13.5 are exact in binary, so both are real ties and go to the even neighbours 12
    // and 14. The minus sign survives rounding to zero, and 1e20 is written out in full instead of
    // with an exponent.
    struct Case {
        double x;
        int decimals;
        const char* text;
    } cases[] = {
        {300, 1, "300.0"},
        {96.46, 1, "96.5"},
        {0.25, 1, "0.2"},  // ties go to even
        {0.35, 1, "0.3"},  // 0.35 lies below the tie
        {-0.04, 1, "-0.0"},
        {0.514, 2, "0.51"},
        {12.5, 0, "12"},
        {13.5, 0, "14"},
        {1e20, 1, "100000000000000000000.0"},
        {kNaN, 1, "NaN"},
        {kInf, 2, "inf"},
        {-kInf, 0, "-inf"},
    };
    // The value is streamed into the message because the loop runs many cases through one
    // assertion; without it a failure would not say which case broke.
    for (const Case& c : cases) EXPECT_EQ(kz::fixed_text(c.x, c.decimals), c.text) << c.x;

    // The fewest digits that still identify the number, with no trailing ".0" and no exponent even
    // for 1e-7. This differs from the text of inputs in captions, where 2.0 keeps its ".0" and
    // 1e22 is written 1e+22.
    struct Shortest {
        double x;
        const char* text;
    } shortest[] = {{340, "340"}, {96, "96"}, {0.5, "0.5"}, {1e-7, "0.0000001"}, {kNaN, "NaN"}, {-kInf, "-inf"}};
    for (const Shortest& c : shortest) EXPECT_EQ(kz::shortest_text(c.x), c.text) << c.x;
}

TEST(FigureTexts, XmlEscape) {
    // Stands in the expected texts for each forbidden character. The replacement is one for one,
    // so six controls in a row give six of these.
    const std::string r = "\xef\xbf\xbd";  // U+FFFD
    // Escaping is not idempotent: "&amp;" becomes "&amp;amp;", so a text must pass through it
    // exactly once. The apostrophe stays as it is. The case with a NUL gives its length, since a
    // string built from the bare literal would end at the NUL.
    struct Case {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"a<b&\"", "a&lt;b&amp;&quot;"},
        {"&amp;", "&amp;amp;"},
        {"it's > 2", "it's &gt; 2"},
        {"\xc3\xa9\xe2\x88\x92", "\xc3\xa9\xe2\x88\x92"},  // other characters stay
        {"\t\n\r", "\t\n\r"},                              // the controls XML allows
        // The characters XML 1.0 forbids become U+FFFD.
        {std::string("a\0b", 3), "a" + r + "b"},
        {"\x01\x08\x0b\x0c\x0e\x1f<", r + r + r + r + r + r + "&lt;"},
        {"x\xef\xbf\xbey\xef\xbf\xbf", "x" + r + "y" + r},  // U+FFFE, U+FFFF
        {r, r},
    };
    for (const Case& c : cases) EXPECT_EQ(kz::xml_escape(c.text), c.escaped) << c.text;
}

TEST(FigureTexts, TruncateAndKeepTail) {
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    // The limit includes the dots: of 30 characters cut to 28, 25 are kept and three dots follow.
    EXPECT_EQ(kz::truncate_text(thirty, 28), thirty.substr(0, 25) + "...");
    // A text of exactly the limit is returned whole; the dots appear from one character more.
    EXPECT_EQ(kz::truncate_text(thirty.substr(0, 28), 28), thirty.substr(0, 28));
    std::string accents;
    // Lengths count characters and not bytes. At a limit of 10, seven accented letters stay, which
    // is 14 bytes, and the cut falls between two characters and not inside one.
    for (int i = 0; i < 12; ++i) accents += "\xc3\xa9";  // 12 characters, 24 bytes
    EXPECT_EQ(kz::truncate_text(accents, 12), accents);
    EXPECT_EQ(kz::truncate_text(accents, 10), accents.substr(0, 14) + "...");

    // The mirror of truncate_text: it keeps the end, and its mark is two dots. A limit of 8 leaves
    // room for the last six characters.
    EXPECT_EQ(kz::keep_tail("proportional", 8), "..tional");
    EXPECT_EQ(kz::keep_tail("abcdefgh", 8), "abcdefgh");
    // Nine characters in ten bytes, so a count by bytes would go wrong here. The literal is split
    // because b is a hexadecimal digit and would otherwise be read as part of the escape before
    // it.
    EXPECT_EQ(kz::keep_tail("\xc3\xa9"
                            "bcdefghi",
                            8),
              "..defghi");
}

// ---- The document ----------------------------------------------------------------

// The contrast ratio of two colours (relative luminance of sRGB, as the web
// accessibility guidelines define it), "#rrggbb" each.
double contrast_ratio(std::string_view a, std::string_view b) {
    // Takes one colour to its relative luminance: each channel is scaled to 0..1, made linear and
    // then weighted.
    const auto luminance = [](std::string_view hex) {
        double rgb[3];
        for (int i = 0; i < 3; ++i) {
            // Position 0 holds the '#', so channel i starts at 1 + 2 * i. The argument must have
            // seven characters or more; on a shorter text substr or stoi throws.
            const double c = std::stoi(std::string(hex.substr(1 + 2 * i, 2)), nullptr, 16) / 255.0;
            // Undoes the sRGB transfer curve, which is a straight line near black and a power
            // above it. Weighting the raw channel values would not give a luminance.
            rgb[i] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        // The weights add up to 1, so white has luminance 1 and black 0.
        return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger luminance as numerator makes the order of the arguments irrelevant. The
    // result runs from 1 for equal colours to 1.05 / 0.05 = 21 for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour at an opacity over white, "#rrggbb".
std::string over_white(std::string_view hex, double opacity) {
    std::string out = "#";
    for (int i = 0; i < 3; ++i) {
        const double c = std::stoi(std::string(hex.substr(1 + 2 * i, 2)), nullptr, 16);
        // Blends each channel with white's 255. At opacity 0.8 the channel 0x30, which is 48,
        // becomes 0.8 * 48 + 0.2 * 255 = 89.4, rounded to 89 and written as 59.
        const auto v = static_cast<int>(std::lround(opacity * c + (1 - opacity) * 255));
        const char* digits = "0123456789abcdef";
        // Two digits per channel, leading zero included, so that contrast_ratio can cut the result
        // at fixed places. The opacity must lie in 0..1, or the index could leave the digit table.
        out += digits[v / 16];
        out += digits[v % 16];
    }
    return out;
}

// The fill of a class in the stylesheet.
std::string class_fill(std::string_view cls) {
    const std::string_view sheet = kz::figure_stylesheet();
    // The dot before and the brace after the name make the match exact, so kzp-b does not find the
    // rule of kzp-bt. The fill has to be the first property of the rule, or the class counts as
    // having none.
    const std::size_t at = sheet.find("." + std::string(cls) + "{fill:#");
    if (at == std::string_view::npos) return "";
    // Seven characters are the '#' and six digits. The two alpha digits of an eight-digit colour
    // are dropped, so a caller has to supply the opacity itself.
    return std::string(sheet.substr(sheet.find('#', at), 7));
}

// In the light theme the numbers on heat-map cells and on the cells of a
// truth table read at 4.5:1 or more on the strongest cell (the grey labels
// had 1.6:1 to 2:1).
TEST(FigureDocument, TextOnColouredCellsKeepsItsContrast) {
    // The opacities of the last two rows are the alpha bytes of the bar colours as fractions, 0.6
    // and about 0.45. HighlightedBarStandsOut reads the same two bytes back from a rendered chart.
    const struct {
        const char* text_class;
        const char* cell;
        double opacity;
    } cases[] = {
        {"kzp-ht", "#e0306f", 0.80},          // kzp-hp at the largest opacity heatmap_cells gives
        {"kzp-ht", "#7a5cf0", 0.80},          // kzp-hn
        {"kzp-ct", "#e0306f", 0x99 / 255.0},  // kzp-b
        {"kzp-ct", "#8a8794", 0x73 / 255.0},  // kzp-b4
    };
    for (const auto& c : cases) {
        const std::string fill = class_fill(c.text_class);
        // Has to come before the contrast is computed: class_fill gives an empty text for a class
        // without a matching rule, and contrast_ratio would throw on it.
        ASSERT_EQ(fill.size(), 7u) << c.text_class;
        EXPECT_GE(contrast_ratio(fill, over_white(c.cell, c.opacity)), 4.5) << c.text_class << " on " << c.cell;
    }
    // Ties the 0.80 of the table above to the code that draws. The value of largest magnitude,
    // here -4, gets the strongest opacity; if that ever rises, the contrast computed above no
    // longer covers the worst case.
    const std::string body = kz::heatmap_cells({{1, -4}}, {}, {}, "");
    EXPECT_TRUE(has(body, "fill-opacity=\"0.80\"/>"));
    EXPECT_FALSE(has(body, "fill-opacity=\"0.9"));
}

// The byte size and the number of rules are pinned on purpose of exactness: any edit of the sheet,
// even one space, fails here, and both counts then have to be updated together with it.
TEST(FigureDocument, Stylesheet) {
    const std::string_view sheet = kz::figure_stylesheet();
    EXPECT_EQ(sheet.size(), 1461u);
    EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '}'), 37);
    EXPECT_TRUE(sheet.starts_with(".kzp-g{stroke:#8a879455;stroke-width:1}.kzp-f{fill:none;stroke:#8a8794}"));
    EXPECT_TRUE(sheet.ends_with(".kzp-ht{fill:#1f1d24;font-family:ui-monospace,Menlo,Consolas,monospace}"));
    // The dark theme swaps these greys, and the verdicts' good and bad
    // colours, by their exact text.
    for (const char* grey : {"#85828f", "#7f7c8a", "#8a8794", "#0f8055", "#b03528"})
        EXPECT_NE(sheet.find(grey), std::string::npos);
    // Every colour in lower-case hexadecimal digits.
    for (std::size_t p = sheet.find('#'); p != std::string_view::npos; p = sheet.find('#', p + 1)) {
        // The colour ends at the next semicolon or closing brace, because the last property of a
        // rule has no semicolon.
        const std::string_view colour = sheet.substr(p + 1, sheet.find_first_of(";}", p) - p - 1);
        // Six digits are an opaque colour, eight carry an alpha byte at the end, as in #8a879455.
        // The short three-digit form is not accepted.
        EXPECT_TRUE(colour.size() == 6 || colour.size() == 8) << colour;
        for (char c : colour) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << colour;
    }
}

TEST(FigureDocument, RootAndChildren) {
    // Title and description are escaped by the function, whereas the body goes in unchanged and
    // must already be markup. The id given here is the stem for the ids of the title and the
    // description, so it has to differ between figures on one page.
    const std::string svg = kz::svg_root("kzr-a-1", "T <1>", "D & more", 340, "<g/>");
    EXPECT_EQ(svg,
              "<svg class=\"kzp\" viewBox=\"0 0 520 340\" role=\"img\" aria-labelledby=\"kzr-a-1-t\" "
              "aria-describedby=\"kzr-a-1-d\" xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui, "
              "sans-serif\" font-size=\"12\" width=\"520\" height=\"340\"><style>" +
                  std::string(kz::figure_stylesheet()) +
                  "</style><title id=\"kzr-a-1-t\">T &lt;1&gt;</title><desc id=\"kzr-a-1-d\">D &amp; "
                  "more</desc><g/></svg>");
    // The checker returns a text that lists what it found, so an empty text means that it has no
    // complaint.
    EXPECT_EQ(kz::test_svg::figure_problems(svg), "");

    // Heights become whole numbers, with the half going up: 340.5 gives 341. That is unlike
    // fixed_text, which takes the tie 12.5 to the even 12. The view box and the height attribute
    // must agree, or the drawing would be scaled.
    struct Height {
        double h;
        const char* text;
    } heights[] = {{340, "340"}, {340.5, "341"}, {339.4, "339"}, {118, "118"}};
    for (const Height& c : heights) {
        const std::string doc = kz::svg_root("x", "", "", c.h, "");
        EXPECT_TRUE(has(doc, std::string("viewBox=\"0 0 520 ") + c.text + "\"")) << c.h;
        EXPECT_TRUE(has(doc, std::string("height=\"") + c.text + "\">")) << c.h;
    }

    // A body cannot know the id of its document, so it writes the word CLIPID, and svg_root
    // replaces each occurrence by the id with "-k" behind it. Definition and reference have to
    // change together for the clip to be found.
    const std::string clipped = kz::svg_root("kzm-k-w", "", "", 340, "<a id=\"CLIPID\"/><b href=\"#CLIPID\"/>");
    EXPECT_TRUE(has(clipped, "<a id=\"kzm-k-w-k\"/><b href=\"#kzm-k-w-k\"/>"));
    EXPECT_FALSE(has(clipped, "CLIPID"));
}

// A text input holding a control character reaches every caption through
// the inputs summary; the document must still parse.
TEST(FigureDocument, ForbiddenCharactersInInputsStillParse) {
    kz::FigureContext context;
    context.key = "fix_run";
    std::string controls;
    // Starts at 1 and runs to 0x1f, so tab, line feed and carriage return, which XML allows, are
    // mixed in with the forbidden ones.
    for (char c = 1; c < 0x20; ++c) controls.push_back(c);
    context.inputs = {{"s", InputValue::text("a\x01z")}, {"t", InputValue::text(controls + "\xef\xbf\xbf")}};
    // The title and the description get control characters of their own, so the three sources of
    // text, which are title, description and inputs, are tested in one document. The 0x7f in the
    // description is a character XML 1.0 permits.
    const kz::Figure f = kz::figure_frame(context, "curve", "Title\x02", 340, "Caption\x7f.", "");
    EXPECT_EQ(kz::test_svg::figure_problems(f.svg), "");
    // Escaping happens on the way into the SVG alone. The caption and title fields keep the raw
    // text, so code that puts them into markup of its own has to escape them there.
    EXPECT_TRUE(has(f.caption, "s = a\x01z"));  // the caption itself is not escaped
    EXPECT_EQ(f.title, "Title\x02");

    std::vector<kz::Figure> figures;
    // The same check for the second way to a document: push_figure takes the inputs sentence ready
    // made instead of a context. ASSERT is needed because the next line reads figures[0].
    ASSERT_TRUE(kz::push_figure(kz::inputs_summary(context.inputs), "fix-run", figures, "bars",
                                kz::FigureDrawing{"T\x1f", "", "D\x0b."}));
    EXPECT_EQ(kz::test_svg::figure_problems(figures[0].svg), "");
}

// ---- Framing and captions ----------------------------------------------------------

Answer answer_with(std::optional<double> value, std::optional<std::string> target,
                   std::optional<std::string> solved_for, std::optional<std::string> unit) {
    // Fills the single-value form of an answer and leaves its list of output values empty. That is
    // the state in which output_number and output_records fall back to this one value.
    Answer a;
    a.outcome = "SOLVED";
    a.value = value;
    a.target = std::move(target);
    a.solved_for = std::move(solved_for);
    a.unit = std::move(unit);
    return a;
}

TEST(FigureFrame, SlugIdAndSiTail) {
    // The expected caption is the description followed by a sentence on the result. The target
    // names the quantity before solved_for does, a unit of "1", an empty one and a missing one all
    // write nothing, and 1234567 shows four significant digits as 1.235e+06. No sentence is added
    // when the value is missing or not finite, or when nothing names it.
    struct Case {
        Answer run;
        const char* description;
        const char* caption;
    } cases[] = {
        {answer_with(2.5, "x", std::nullopt, "m"), "Curve.", "Curve. In SI units: x = 2.5 m."},
        {answer_with(2.5, "x", "y", "1"), "Curve.", "Curve. In SI units: x = 2.5."},
        {answer_with(2.5, std::nullopt, "y", ""), "Curve.", "Curve. In SI units: y = 2.5."},
        {answer_with(2.5, "x", std::nullopt, std::nullopt), "Curve.", "Curve. In SI units: x = 2.5."},
        {answer_with(2.5, "x", std::nullopt, "m"), "At 2.5 m.", "At 2.5 m."},  // the value is shown already
        {answer_with(1234567.0, "x", std::nullopt, "m"), "C.", "C. In SI units: x = 1.235e+06 m."},
        {answer_with(kNaN, "x", std::nullopt, "m"), "C.", "C."},
        {answer_with(kInf, "x", std::nullopt, "m"), "C.", "C."},
        {answer_with(std::nullopt, "x", std::nullopt, "m"), "C.", "C."},
        {answer_with(2.5, std::nullopt, std::nullopt, "m"), "C.", "C."},  // no quantity named
    };
    for (const Case& c : cases) {
        kz::FigureContext context;
        context.key = "ctrl_tf_eval";
        // The context holds a pointer to the answer and does not own it; the case array outlives
        // the context here.
        context.run = &c.run;
        context.inputs = {{"K", InputValue::number(0.1)}};
        const kz::Figure f = kz::figure_frame(context, "my_word", "A title", 340, c.description, "<g/>");
        // The inputs sentence follows in each case, including those where the result sentence is
        // left out, so the two are independent of each other.
        EXPECT_EQ(f.caption, std::string(c.caption) + " Your inputs: K = 0.1.");
        // Underscores of the key become hyphens, while the kind behind it is taken as it is:
        // ctrl_tf_eval and my_word give ctrl-tf-eval-my_word. The same slug is the stem of the ids
        // inside the SVG.
        EXPECT_EQ(f.slug, "ctrl-tf-eval-my_word");
        EXPECT_EQ(f.kind, "my_word");
        EXPECT_EQ(f.title, "A title");
        EXPECT_TRUE(has(f.svg, "aria-labelledby=\"kzm-ctrl-tf-eval-my_word-t\""));
        // The description inside the SVG is the whole caption with its added sentences, in escaped
        // form, so a screen reader gets the same text as the page.
        EXPECT_TRUE(has(f.svg, "<desc id=\"kzm-ctrl-tf-eval-my_word-d\">" + kz::xml_escape(f.caption) + "</desc>"));
        EXPECT_EQ(kz::test_svg::figure_problems(f.svg), "");
    }
    // A context without an answer or inputs: the caption is the description.
    kz::FigureContext bare;
    // The key is set, but run stays null and the list of inputs empty, which must add neither a
    // sentence nor stray spaces.
    bare.key = "k";
    EXPECT_EQ(kz::figure_frame(bare, "w", "T", 118, "Only this.", "").caption, "Only this.");
    EXPECT_TRUE(has(kz::figure_frame(bare, "w", "T", 118, "", "").svg, "height=\"118\""));
}

TEST(PushFigure, FramesAtMostFour) {
    std::vector<kz::Figure> figures;
    // A missing drawing is a normal case: the call reports false and leaves the list alone, so
    // callers can pass on the result of a chart that had nothing to show.
    EXPECT_FALSE(kz::push_figure(" S.", "my-key", figures, "curve", std::nullopt));
    EXPECT_TRUE(figures.empty());
    // Four is the limit, and each of these calls has to succeed. The title carries the number so
    // that the checks below can tell the figures apart.
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(kz::push_figure(" S.", "my-key", figures, "curve",
                                    kz::FigureDrawing{"T" + std::to_string(n), "<g/>", "Drawn."}));
    }
    // Numbers start at 1 and follow the count of figures already in the list, so the list itself
    // is the counter. A list that starts with other figures in it would shift them.
    EXPECT_EQ(figures[0].slug, "my-key-live-1");
    EXPECT_EQ(figures[3].slug, "my-key-live-4");
    EXPECT_EQ(figures[0].kind, "curve");
    EXPECT_EQ(figures[0].title, "T1");
    // The first argument is appended directly to the drawing's caption and has to bring its own
    // leading space, as inputs_summary does.
    EXPECT_EQ(figures[0].caption, "Drawn. S.");
    // Ids of this path begin with kzr and those of figure_frame with kzm, so figures of both kinds
    // for one key can stand on the same page without clashing ids.
    EXPECT_TRUE(has(figures[0].svg, "aria-labelledby=\"kzr-my-key-1-t\""));
    EXPECT_TRUE(has(figures[0].svg, "viewBox=\"0 0 520 340\""));
    EXPECT_TRUE(has(figures[1].svg, "<title id=\"kzr-my-key-2-t\">T2</title>"));
    EXPECT_EQ(kz::test_svg::figure_problems(figures[2].svg), "");

    // A copy, so that the check after the fifth call can show that the last figure was not
    // replaced. The size alone would not reveal that.
    const std::vector<kz::Figure> before = figures;
    EXPECT_FALSE(kz::push_figure(" S.", "my-key", figures, "curve", kz::FigureDrawing{"T5", "", ""}));
    ASSERT_EQ(figures.size(), 4u);
    EXPECT_EQ(figures[3].svg, before[3].svg);
}

TEST(InputsSummary, FirstEightValuesCut) {
    std::vector<GivenPair> nine;
    // Nine inputs are one more than the summary lists. The ninth is dropped without any mark in
    // the text.
    for (int i = 1; i <= 9; ++i) nine.push_back({"x" + std::to_string(i), InputValue::integer(i)});
    EXPECT_EQ(kz::inputs_summary(nine),
              " Your inputs: x1 = 1, x2 = 2, x3 = 3, x4 = 4, x5 = 5, x6 = 6, x7 = 7, x8 = 8.");
    EXPECT_EQ(kz::inputs_summary({}), "");

    const std::string long_text = "abcdefghijklmnopqrstuvwxyz0123";
    // A text value is cut to 28 characters, three dots included, and the full stop of the sentence
    // comes right behind, hence four dots.
    EXPECT_EQ(kz::inputs_summary({{"name", InputValue::text(long_text)}}),
              " Your inputs: name = " + long_text.substr(0, 25) + "....");

    // Numbers keep the form of a float, so 2.0 stays 2.0, while integers have no decimals. Of the
    // JSON values, booleans and strings have a text; a list, null, an object and even a JSON
    // number have none.
    struct Case {
        InputValue value;
        std::optional<std::string> text;
    } cases[] = {
        {InputValue::number(0.1), "0.1"},
        {InputValue::number(2.0), "2.0"},
        {InputValue::number(1e22), "1e+22"},
        {InputValue::integer(-3), "-3"},
        {InputValue::text("PID"), "PID"},
        {InputValue::json(Value::boolean(true)), "true"},
        {InputValue::json(Value::boolean(false)), "false"},
        {InputValue::json(Value::string("s")), "s"},
        {InputValue::json(Value::array({num("1")})), std::nullopt},
        {InputValue::json(Value::null()), std::nullopt},
        {InputValue::json(num("5")), std::nullopt},
        {InputValue::json(Value::object({})), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(kz::input_value_text(c.value), c.text) << (c.text ? *c.text : "none");
    // An input without a text of its own is not skipped: an array is named as "(list)", even when
    // it is empty.
    EXPECT_EQ(kz::inputs_summary({{"A", InputValue::json(Value::array({}))}, {"b", InputValue::integer(-3)}}),
              " Your inputs: A = (list), b = -3.");
}

// ---- Re-runs -----------------------------------------------------------------------

const char* kPack = R"J({
  "model": "fixture", "version": "1",
  "kinds": {"length": {"unit": "m", "dim": ["0", "1"]}},
  "relations": [],
  "procedures": [
    {"key": "fix_run", "name": "Fixture run", "method": "by hand", "primary": "y", "native": true,
     "inputs": [{"symbol": "a", "kind": "length", "type": "number", "meaning": "side"},
                {"symbol": "n", "type": "integer", "required": false, "meaning": "count"},
                {"symbol": "v", "type": "vector", "required": false, "meaning": "entries"},
                {"symbol": "s", "type": "text", "required": false, "meaning": "name"},
                {"symbol": "extra", "type": "integer", "required": false, "meaning": "appended"}],
     "outputs": [{"symbol": "y", "kind": "length", "meaning": "natural frequency"},
                 {"symbol": "poles", "meaning": ""}]}
  ]
})J";

// A model whose one procedure doubles `a` (refusing a negative one) and
// remembers what it was called with.
struct Fixture {
    // Contexts made by context() point at this member, so the fixture has to outlive them.
    kz::Model model;
    // Counts the runs that reached the procedure. Set against the evaluations of a context, it
    // shows whether a call was stopped before or after the model ran.
    int calls = 0;
    // The inputs of the latest run after coercion; each run overwrites them, so a check has to
    // follow the call it is about.
    kz::CoercedInputs seen;

    // Loads the pack and installs the procedure. EXPECT is used because the fatal assertions of
    // GoogleTest return from the function, which does not compile in a constructor.
    Fixture() {
        auto r = kz::load_pack(kPack);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        model = std::move(r).value();
        // The function captures this, so a fixture must not be copied or moved: the copy's model
        // would go on writing the counters of the old object.
        model.native_solve = [this](std::string_view, const kz::CoercedInputs& in) {
            // Counted before the refusal below, so a refused run shows up as a call too.
            ++calls;
            seen = in;
            // The pack declares a as a required number, which is why the entry can be read without
            // a test for its presence or its type.
            const double a = std::get<kz::CoercedValue::Number>(in.at("a").value).v;
            if (a < 0) return kz::ProcedureOutcome::refused("a must not be negative");
            // The result is 2 * a for y and the fixed list [1, 2] for poles, so the value of y in
            // an answer shows which a the run received.
            return kz::ProcedureOutcome::solved(
                {{"y", Value::number_unchecked(kz::float_repr(2 * a))}, {"poles", Value::array({num("1"), num("2")})}},
                0.0);
        };
    }

    // Leaves the answer unset and the evaluation count at zero, so each context starts with its
    // full budget.
    kz::FigureContext context(std::vector<GivenPair> inputs) {
        kz::FigureContext c;
        c.model = &model;
        c.key = "fix_run";
        c.inputs = std::move(inputs);
        return c;
    }

    // Throws when the input is absent or was coerced to an integer; such inputs are read with
    // std::get at the call.
    double seen_number(const char* name) const { return std::get<kz::CoercedValue::Number>(seen.at(name).value).v; }
};

TEST(SolveWithOverrides, ReplacesAppendsAndCounts) {
    Fixture fx;
    // The name a is given twice. Replacing the first by 9 leaves the 5 behind it in place, and
    // that is the value the model gets to see.
    kz::FigureContext c = fx.context({{"a", InputValue::number(1)}, {"a", InputValue::number(5)}});
    // Only the first input of a name is replaced; the runner reads the last.
    auto r = kz::solve_with_overrides(c, {{"a", InputValue::number(9)}, {"extra", InputValue::integer(7)}});
    ASSERT_TRUE(r);
    EXPECT_EQ(fx.seen_number("a"), 5);
    // The name extra is not among the given inputs, so its override is appended. It arrives as an
    // integer because the pack declares it as one.
    EXPECT_EQ(std::get<kz::CoercedValue::Integer>(fx.seen.at("extra").value).v, 7);
    EXPECT_EQ(c.evaluations, 1u);
    // The changes go into a copy; otherwise one re-run would leak its values into the next, as a
    // sweep over many values would show.
    ASSERT_EQ(c.inputs.size(), 2u);  // the context's inputs stay as given
    EXPECT_EQ(c.inputs[0].second, InputValue::number(1));

    kz::FigureContext single = fx.context({{"a", InputValue::number(1)}});
    r = kz::solve_with_overrides(single, {{"a", InputValue::number(9)}});
    ASSERT_TRUE(r);
    EXPECT_EQ(fx.seen_number("a"), 9);
    EXPECT_EQ(kz::output_number(*r, "y"), 18.0);
    // An empty list of overrides is a valid re-run, and the 1 seen afterwards proves that the 9 of
    // the run before left nothing behind.
    ASSERT_TRUE(kz::solve_with_overrides(single, {}));  // no overrides: the given inputs
    EXPECT_EQ(fx.seen_number("a"), 1);

    // A refused run gives nothing and still counts.
    EXPECT_FALSE(kz::solve_with_overrides(single, {{"a", InputValue::number(-1)}}));
    // Three runs on this context: a = 9, the inputs as given, and the refused -1. Counting
    // refusals keeps a sweep over bad values from running without end.
    EXPECT_EQ(single.evaluations, 3u);
}

TEST(SolveWithOverrides, StopsAtTheBudget) {
    Fixture fx;
    kz::FigureContext c = fx.context({{"a", InputValue::number(1)}});
    // One below the limit of 400, so exactly one more run fits. Setting the counter directly
    // spares the test 399 real runs.
    c.evaluations = 399;
    EXPECT_TRUE(kz::solve_with_numbers(c, {{"a", 2.0}}));
    EXPECT_EQ(c.evaluations, 400u);
    EXPECT_EQ(fx.calls, 1);
    EXPECT_FALSE(kz::solve_with_numbers(c, {{"a", 2.0}}));
    // The budget is shared by both functions, and a call without overrides is stopped as well.
    EXPECT_FALSE(kz::solve_with_overrides(c, {}));
    // A call stopped at the limit does not raise the counter, and the unchanged number of calls
    // shows that the model was not reached.
    EXPECT_EQ(c.evaluations, 400u);
    EXPECT_EQ(fx.calls, 1);
}

TEST(SolveWithNumbers, NonFiniteValuesMakeNoRun) {
    Fixture fx;
    kz::FigureContext c = fx.context({{"a", InputValue::number(1)}});
    for (double bad : {kNaN, kInf, -kInf}) {
        // The bad value comes second here, so the good one before it must not start a run: the
        // whole set is checked first.
        EXPECT_FALSE(kz::solve_with_numbers(c, {{"a", 2.0}, {"n", bad}}));
        EXPECT_FALSE(kz::solve_with_numbers(c, {{"a", bad}}));
    }
    // Unlike a refused run, a call with a value that is not finite costs nothing of the budget, as
    // it ends before the model is asked.
    EXPECT_EQ(c.evaluations, 0u);
    EXPECT_EQ(fx.calls, 0);
    auto r = kz::solve_with_numbers(c, {{"a", 3.0}, {"n", 4.0}});
    ASSERT_TRUE(r);
    EXPECT_EQ(fx.seen_number("a"), 3.0);
    EXPECT_EQ(std::get<kz::CoercedValue::Integer>(fx.seen.at("n").value).v, 4);  // a whole float reads as integer
}

// ---- Readers -----------------------------------------------------------------------

TEST(InputReaders, CoercedGivenInputs) {
    Fixture fx;
    // One input for each way a reading can succeed or fail: a number, an integer, a vector, a
    // text, a text where an integer is declared, and a symbol that the pack does not know.
    const kz::FigureContext c = fx.context({{"a", InputValue::number(2)},
                                            {"n", InputValue::integer(3)},
                                            {"v", InputValue::json(Value::array({num("1"), num("2.5")}))},
                                            {"s", InputValue::text("abc")},
                                            {"extra", InputValue::text("x")},
                                            {"zz", InputValue::integer(1)}});
    using Numbers = std::optional<std::vector<double>>;
    // A single integer comes back as a list of one, so callers can treat scalars and vectors
    // alike. Each failure gives the same empty optional, with no hint of its reason.
    struct Case {
        const char* symbol;
        Numbers numbers;
    } cases[] = {
        {"n", std::vector<double>{3.0}},
        {"v", std::vector<double>{1.0, 2.5}},
        {"a", std::nullopt},      // numeric inputs are not coerced (the answer holds their SI values)
        {"s", std::nullopt},      // a text
        {"extra", std::nullopt},  // refused: "x" is no integer
        {"zz", std::nullopt},     // not declared
        {"missing", std::nullopt},
    };
    for (const Case& k : cases) EXPECT_EQ(kz::input_numbers(c, k.symbol), k.numbers) << k.symbol;
    // Gives the coerced value itself and so can return a text, which input_numbers turns down.
    EXPECT_EQ(kz::input_by_symbol(c, "s"), (kz::CoercedValue{kz::CoercedValue::Text{"abc"}}));
    EXPECT_FALSE(kz::input_by_symbol(c, "extra"));

    // One entry that is not finite costs the whole list; a shortened one would move the later
    // entries to wrong positions.
    const kz::FigureContext infinite = fx.context({{"v", InputValue::text("1, 2, inf")}});
    EXPECT_FALSE(kz::input_numbers(infinite, "v"));
    // The declarations are looked up under the key of the context, so an input that reads well
    // under fix_run gives nothing under a key the model does not have.
    kz::FigureContext other_key = fx.context({{"n", InputValue::integer(3)}});
    other_key.key = "nope";
    EXPECT_FALSE(kz::input_numbers(other_key, "n"));
}

TEST(OutputReaders, NumbersAndTexts) {
    // One table serves the three readers below, so the same entry can be seen from each side:
    // "word" is no number although it reads 2, but it does have a text.
    const std::vector<kz::NamedValue> outputs = {
        {"big", num("1e400"), ""},
        {"x", num("0.1234567"), ""},
        {"t", Value::boolean(true), ""},
        {"f", Value::boolean(false), ""},
        {"nothing", Value::null(), ""},
        {"list", Value::array({num("1"), num("2.5")}), ""},
        {"empty", Value::array({}), ""},
        {"mixed", Value::array({num("1"), Value::string("a")}), ""},
        {"huge", Value::array({num("1"), num("-1e999")}), ""},
        {"word", Value::string("2"), ""},
        {"obj", Value::object({{"a", num("1")}}), ""},
        {"x", num("7"), ""},  // a second entry of a name is never read
    };
    Answer a;
    a.values = outputs;
    // The literal 1e400 overflows a double and counts as no number. Booleans, strings and lists
    // are not converted, and an unknown name gives the same empty result.
    struct Number {
        const char* name;
        std::optional<double> value;
    } numbers[] = {{"x", 0.1234567},    {"big", std::nullopt},  {"word", std::nullopt},
                   {"t", std::nullopt}, {"list", std::nullopt}, {"none", std::nullopt}};
    for (const Number& c : numbers) EXPECT_EQ(kz::output_number(a, c.name), c.value) << c.name;

    using Numbers = std::optional<std::vector<double>>;
    // A list that is returned has at least one entry, and its entries are finite numbers. The
    // empty list, a string among the entries and -1e999 each give nothing at all instead of a
    // partial list.
    struct List {
        const char* name;
        Numbers values;
    } lists[] = {{"list", std::vector<double>{1.0, 2.5}},
                 {"empty", std::nullopt},
                 {"mixed", std::nullopt},
                 {"huge", std::nullopt},
                 {"x", std::nullopt},
                 {"none", std::nullopt}};
    for (const List& c : lists) EXPECT_EQ(kz::output_numbers(outputs, c.name), c.values) << c.name;

    // Booleans read as yes and no, numbers show six significant digits (0.1234567 gives 0.123457),
    // and lists and objects are written as compact JSON. Null and a number beyond the range of a
    // double have no text.
    struct Text {
        const char* name;
        std::optional<std::string> text;
    } texts[] = {{"t", "yes"},          {"f", "no"},          {"x", "0.123457"}, {"nothing", std::nullopt},
                 {"list", "[1,2.5]"},   {"obj", "{\"a\":1}"}, {"word", "2"},     {"big", std::nullopt},
                 {"none", std::nullopt}};
    for (const Text& c : texts) EXPECT_EQ(kz::output_text(outputs, c.name), c.text) << c.name;

    // An answer without output entries offers its one value by name.
    Answer single = answer_with(2.5, "x", "s", "m");
    // Both the target and the solved_for name lead to the value. That includes cases where the two
    // differ, as x and s do here.
    EXPECT_EQ(kz::output_number(single, "x"), 2.5);
    EXPECT_EQ(kz::output_number(single, "s"), 2.5);
    EXPECT_EQ(kz::output_number(single, "q"), std::nullopt);
    EXPECT_EQ(kz::output_number(answer_with(kNaN, "x", std::nullopt, "m"), "x"), std::nullopt);
    EXPECT_EQ(kz::output_number(answer_with(std::nullopt, "x", std::nullopt, "m"), "x"), std::nullopt);
}

TEST(NumberWithUnit, ReadsTheLeadingNumber) {
    // The exponent is taken only when a digit follows, so in "2em" the unit is em. A number
    // followed by an operator, a parenthesis or a second decimal point is an expression and gives
    // nothing. The Unicode minus sign counts as a sign; its literal is split because the 4 would
    // otherwise extend the escape.
    struct Case {
        const char* text;
        std::optional<double> value;
        const char* unit;
    } cases[] = {
        {"12.5 kg", 12.5, "kg"},
        {"3e-2 m", 0.03, "m"},
        {"2em", 2, "em"},  // no digit after the e
        {"2e+ m", 2, "e+ m"},
        {"\xe2\x88\x92"
         "4",
         -4, ""},
        {"  7  ", 7, ""},
        {"+1.5E3 rad/s", 1500, "rad/s"},
        {"5. s", 5, "s"},
        {".5", 0.5, ""},
        {"-0.25 \xce\xbcm", -0.25, "\xce\xbcm"},
        {"2*x", std::nullopt, ""},
        {"3 (a+b)", std::nullopt, ""},
        {"3 ^2", std::nullopt, ""},
        {"4 - 1", std::nullopt, ""},
        {"1.2.3", std::nullopt, ""},
        {".e5", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"kg", std::nullopt, ""},
        {"-", std::nullopt, ""},
        {"1e999 m", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto r = kz::number_with_unit(c.text);
        // ASSERT on both sides being present or absent makes the dereference below valid. It also
        // ends the test at the first mismatch.
        ASSERT_EQ(r.has_value(), c.value.has_value()) << c.text;
        // Cases without a number leave the unit in the table empty; it is not compared.
        if (!r) continue;
        EXPECT_EQ(r->value, *c.value) << c.text;
        EXPECT_EQ(r->unit, c.unit) << c.text;
    }
}

// ---- Output records, labels and title texts ------------------------------------------

TEST(OutputRecords, OfAProcedureAndOfARelation) {
    Fixture fx;
    kz::FigureContext c = fx.context({{"a", InputValue::number(1.5)}});
    const auto run = kz::solve_with_overrides(c, {});
    ASSERT_TRUE(run);
    // Joins the values of the answer with the declarations of the pack: the value comes from the
    // run, the meaning from the output, and the unit from its kind, here length in m.
    const auto records = kz::output_records(fx.model, "fix_run", *run);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "y");
    EXPECT_EQ(records[0].unit, "m");
    EXPECT_EQ(records[0].meaning, "natural frequency");
    // Compared as a JSON number and not as a double: the procedure wrote 2 * 1.5 as "3.0".
    EXPECT_EQ(records[0].value, num("3.0"));
    EXPECT_EQ(records[1].name, "poles");
    EXPECT_EQ(records[1].meaning, "");
    // An answer with neither output values nor a single value gives no records, rather than
    // records without values.
    EXPECT_TRUE(kz::output_records(fx.model, "fix_run", Answer{}).empty());

    // A relation declares symbols instead of outputs. Its one value becomes one record, with the
    // meaning taken from the description of the symbol and the unit from the answer itself.
    kz::Model m;
    kz::RelationSpec rel;
    rel.key = "ohm";
    kz::RelationSymbol v;
    v.name = "V";
    v.desc = "voltage";
    rel.symbols.push_back(v);
    m.relations.push_back(rel);
    const auto one = kz::output_records(m, "ohm", answer_with(2.5, "V", std::nullopt, "V"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "V");
    EXPECT_EQ(one[0].unit, "V");
    EXPECT_EQ(one[0].meaning, "voltage");
    EXPECT_EQ(kz::referenced_number(one, kz::ValueRef::scalar("V")), 2.5);
    EXPECT_TRUE(kz::output_records(m, "ohm", answer_with(std::nullopt, "V", std::nullopt, "V")).empty());
    // Neither the key nor the quantity is known here. The record is still made, with empty name
    // and meaning, so the value is not lost and can be reached under the empty name.
    const auto unnamed = kz::output_records(m, "other", answer_with(1e300, std::nullopt, std::nullopt, std::nullopt));
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_EQ(unnamed[0].name, "");
    EXPECT_EQ(unnamed[0].meaning, "");
    EXPECT_EQ(kz::referenced_number(unnamed, kz::ValueRef::scalar("")), 1e300);
}

TEST(OutputRecords, ReferencedNumbersAndLabels) {
    // These hold a unit to show, the unit "1" that is not shown, a record without a meaning, a
    // meaning too long for a label, and a string that only looks like a number.
    const std::vector<kz::OutputRecord> records = {
        {"omega_n", "rad/s", "natural frequency", num("2")},
        {"zeta", "1", "damping ratio", num("0.5")},
        {"K", "N/m", "", num("1e999")},
        {"long", "", std::string(60, 'a'), Value::array({num("1"), num("2"), num("3")})},
        {"word", "", "", Value::string("2")},
    };
    using kz::ValueRef;
    // A label is the capitalized meaning, or else the name, with the unit in parentheses. Meanings
    // are cut to 48 characters: of the 60 letters, 45 stay and three dots follow. Elements are
    // counted from 0 in the reference and from 1 in the label, and a label is made even for an
    // entry or a record that does not exist.
    struct Case {
        ValueRef ref;
        std::optional<double> number;
        std::string label;
    } cases[] = {
        {ValueRef::scalar("omega_n"), 2.0, "Natural frequency (rad/s)"},
        {ValueRef::scalar("zeta"), 0.5, "Damping ratio"},
        {ValueRef::scalar("K"), std::nullopt, "K (N/m)"},
        {ValueRef::element("poles", 0), std::nullopt, "Poles, entry 1"},
        {ValueRef::element("long", 2), 3.0, "A" + std::string(44, 'a') + "..., entry 3"},
        {ValueRef::element("long", 3), std::nullopt, "A" + std::string(44, 'a') + "..., entry 4"},
        {ValueRef::scalar("long"), std::nullopt, "A" + std::string(44, 'a') + "..."},
        {ValueRef::scalar("word"), std::nullopt, "Word"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kz::referenced_number(records, c.ref), c.number) << c.ref.name;
        EXPECT_EQ(kz::value_label(records, c.ref), c.label) << c.ref.name;
    }
    const std::vector<kz::OutputRecord> no_meaning = {{"omega_n", "rad/s", "", num("2")}};
    EXPECT_EQ(kz::value_label(no_meaning, ValueRef::scalar("omega_n")), "Omega_n (rad/s)");
}

TEST(TitleTexts, CapitalizeStripAndSentenceCase) {
    struct Case {
        const char* text;
        const char* result;
    };
    // The first character is a whole code point, not a byte, as the accented case shows. Sharp s
    // turns into two letters, so the result can differ from the input in length.
    const Case capitalized[] = {{"natural frequency", "Natural frequency"},
                                {"\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9"},
                                {"\xc3\x9f"
                                 "x",
                                 "SSx"},  // the full upper case of sharp s
                                {"", ""},
                                {"1st", "1st"}};
    for (const Case& c : capitalized) EXPECT_EQ(kz::capitalize_first(c.text), c.result) << c.text;

    // Removes one group at the very end and the space before it. "f(x)" has no such space and
    // stays, a group in the middle stays, and of two groups the last goes. The result can be
    // empty, as for " (a)".
    const Case stripped[] = {{"Damping (zeta)", "Damping"}, {"f(x)", "f(x)"}, {"a (b) c", "a (b) c"},
                             {"x (a) (b)", "x (a)"},        {" (a)", ""},     {"", ""}};
    for (const Case& c : stripped) EXPECT_EQ(kz::strip_parenthesized(c.text), c.result) << c.text;

    // The first letter is lowered when the first word is a capital followed by lower-case letters,
    // as in "Damping". Abbreviations such as DC and PID, the single letter A and the hyphenated
    // word stay as they are; "Kp" has the shape of a normal word and becomes "kp".
    const Case sentences[] = {{"Damping ratio", "damping ratio"},
                              {"DC gain", "DC gain"},
                              {"PID gain", "PID gain"},
                              {"Step-response time", "Step-response time"},
                              {"A value", "A value"},
                              {"Kp", "kp"},
                              {"\xc3\x89t\xc3\xa9 x", "\xc3\xa9t\xc3\xa9 x"},
                              {"", ""},
                              {"   ", "   "},
                              {"damping", "damping"}};
    for (const Case& c : sentences) EXPECT_EQ(kz::sentence_case(c.text), c.result) << c.text;
}

// ---- Complex values ----------------------------------------------------------------

TEST(ComplexValues, ReadAndWritten) {
    // An object needs both re and im as finite numbers; their order does not matter and further
    // members are ignored. A plain number counts as real, but a string of digits does not.
    struct Case {
        Value value;
        std::optional<kz::Complex> result;
    } cases[] = {
        {Value::object({{"re", num("1")}, {"im", num("-2")}}), kz::Complex{1, -2}},
        {Value::object({{"im", num("2")}, {"re", num("1")}, {"x", Value::null()}}), kz::Complex{1, 2}},
        {Value::object({{"re", num("1")}}), std::nullopt},
        {Value::object({{"re", Value::string("1")}, {"im", num("0")}}), std::nullopt},
        {Value::object({{"re", num("1e400")}, {"im", num("0")}}), std::nullopt},
        {num("3.5"), kz::Complex{3.5, 0}},
        {num("1e400"), std::nullopt},
        {Value::string("3.5"), std::nullopt},
        {Value::null(), std::nullopt},
        {Value::array({num("1")}), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(kz::complex_value(c.value), c.result) << kz::json::write(c.value);

    const std::vector<kz::NamedValue> outputs = {
        {"p", Value::array({num("1"), Value::object({{"re", num("0")}, {"im", num("1")}})}), ""},
        {"empty", Value::array({}), ""},
        {"gap", Value::array({num("1"), Value::null()}), ""},
        {"one", num("1"), ""},
    };
    // Real and complex entries may be mixed. One unreadable entry, such as the null in "gap",
    // costs the whole list, and the single number "one" is not taken for a list of one.
    EXPECT_EQ(kz::complex_points_of_output(outputs, "p"), (std::vector<kz::Complex>{{1, 0}, {0, 1}}));
    for (const char* name : {"empty", "gap", "one", "none"})
        EXPECT_FALSE(kz::complex_points_of_output(outputs, name)) << name;

    // The sign of the imaginary part moves into the operator, so -2 reads as "- 2i" and not "+
    // -2i". A zero imaginary part of either sign is left out, and both parts show four significant
    // digits.
    struct Text {
        double re, im;
        const char* text;
    } texts[] = {{-1, 2, "-1 + 2i"}, {-1, -2, "-1 - 2i"},   {0.5, 0, "0.5"},
                 {0.5, -0.0, "0.5"}, {1, kNaN, "1 + nani"}, {1.23456, 1e-7, "1.235 + 1e-07i"}};
    for (const Text& t : texts) EXPECT_EQ(kz::complex_text(t.re, t.im), t.text) << t.text;
}

// ---- Axes, labels and arrows ---------------------------------------------------------

TEST(NiceTicks, LinearAndLogarithmic) {
    // Ticks are compared exactly, so the expected ones are written as the same repeated sums: 0.2
    // + 0.2 + 0.2 is not the double 0.6. A range without extent, a reversed one and an infinite
    // one each give their lower end alone. On a logarithmic axis thirteen decades are thinned to
    // every third, and 2 to 8, which holds no decade, gets its geometric mean 4.
    struct Case {
        ChartAxis axis;
        std::vector<double> ticks;
    } cases[] = {
        {{0, 1, 96, 504, false}, {0, 0.2, 0.4, 0.2 + 0.2 + 0.2, 0.2 + 0.2 + 0.2 + 0.2, 0.2 + 0.2 + 0.2 + 0.2 + 0.2}},
        {{-1, 1, 278, 44, false}, {-1, -0.5, 0, 0.5, 1}},
        {{5, 5, 96, 504, false}, {5}},
        {{3, 1, 96, 504, false}, {3}},
        {{0, kInf, 96, 504, false}, {0}},
        {{1, 1000, 96, 504, true}, {1, 10, 100, 1000}},
        {{1, 1e12, 96, 504, true}, {1, 1e3, 1e6, 1e9, 1e12}},
        {{2, 8, 96, 504, true}, {4}},
        {{0.05, 2, 96, 504, true}, {0.1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(kz::nice_ticks(c.axis), c.ticks) << c.axis.lo << ".." << c.axis.hi;
    // The tick near zero is exactly zero, not the residue 5.6e-17 of -0.4 +
    // 0.2 + 0.2.
    const auto around_zero = kz::nice_ticks({-0.6, 0.6, 96, 504, false});
    // The size is asserted first because the elements are indexed afterwards.
    ASSERT_EQ(around_zero.size(), 6u);
    EXPECT_EQ(around_zero[0], -0.4);
    EXPECT_EQ(around_zero[2], 0.0);
    // Needed beside the comparison above, since -0.0 equals 0.0 and would pass it, yet would print
    // with a minus sign.
    EXPECT_FALSE(std::signbit(around_zero[2]));
    const auto small = kz::nice_ticks({0, 0.0007, 96, 504, false});
    ASSERT_EQ(small.size(), 8u);
    // A tolerance far below the step of 0.0001, because these ticks carry the rounding of repeated
    // additions.
    EXPECT_NEAR(small[1], 0.0001, 1e-18);
    EXPECT_NEAR(small[7], 0.0007, 1e-18);
    // The extremes of the double range must neither overflow nor underflow while the step is
    // worked out, and the number of ticks stays small: the 601 decades of the last case give six.
    EXPECT_EQ(kz::nice_ticks({0, 1e300, 96, 504, false}).size(), 6u);
    EXPECT_EQ(kz::nice_ticks({0, 1e-300, 96, 504, false}).size(), 6u);
    EXPECT_EQ(kz::nice_ticks({1e-300, 1e300, 96, 504, true}).size(), 6u);
}

TEST(ChartAxes, GridFrameAndTitles) {
    std::string body;
    // The y axis runs from 278 to 44 because SVG counts downwards, so the low end has the larger
    // coordinate. The tick at 0.2 lies at 96 + 0.2 * 408 = 177.6, and each axis title stands at
    // the middle of its side, 300 and 161.
    kz::chart_axes(body, ChartAxis{0, 1, 96, 504, false}, ChartAxis{0, 1, 278, 44, false}, "Time", "Gain <dB>", "Top");
    EXPECT_TRUE(
        body.starts_with("<line class=\"kzp-g\" x1=\"96.0\" y1=\"44\" x2=\"96.0\" y2=\"278\"/><text "
                         "class=\"kzp-t\" x=\"96.0\" y=\"298\" text-anchor=\"middle\">0</text>"));
    EXPECT_TRUE(has(body, "<text class=\"kzp-t\" x=\"177.6\" y=\"298\" text-anchor=\"middle\">0.2</text>"));
    EXPECT_TRUE(has(body,
                    "<line class=\"kzp-g\" x1=\"96\" y1=\"278.0\" x2=\"504\" y2=\"278.0\"/><text "
                    "class=\"kzp-t\" x=\"90\" y=\"283.0\" text-anchor=\"end\">0</text>"));
    EXPECT_TRUE(has(body, "<text class=\"kzp-t\" x=\"90\" y=\"49.0\" text-anchor=\"end\">1</text>"));
    EXPECT_TRUE(has(body,
                    "<rect class=\"kzp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>"
                    "<text class=\"kzp-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">Time</text>"
                    "<text class=\"kzp-l\" transform=\"translate(16,161.0) rotate(-90)\" "
                    "text-anchor=\"middle\">Gain &lt;dB&gt;</text><text class=\"kzp-mt\" x=\"96\" "
                    "y=\"20\">Top</text>"));
    // Six ticks from 0 to 1 on each of the two axes.
    EXPECT_EQ(count(body, "class=\"kzp-g\""), 12u);

    // Without axes and titles only the frame is drawn; long titles are cut.
    std::string bare;
    kz::chart_axes(bare, std::nullopt, std::nullopt, "", "", "");
    EXPECT_EQ(bare, "<rect class=\"kzp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>");
    std::string cut;
    // The x title is cut at 40 characters and the y title at 26, dots included; the y title runs
    // along the shorter side.
    kz::chart_axes(cut, std::nullopt, std::nullopt, std::string(70, 'x'), std::string(40, 'y'), "");
    EXPECT_TRUE(has(cut, ">" + std::string(37, 'x') + "...</text>"));
    EXPECT_TRUE(has(cut, ">" + std::string(23, 'y') + "...</text>"));
}

TEST(PlaceLabel, StaysInsideTheCanvas) {
    // Labels are pushed back into a margin of 4 around the canvas. The ten letters count as 79
    // wide in kzp-mt, so a start at 500 moves to 516 - 79 = 437. With a middle anchor the half
    // width counts, so 20 moves to 40. The baseline is held between 14 and 336.
    struct Case {
        const char* anchor;
        const char* cls;
        std::string text;
        double x, y;
        const char* written;
    } cases[] = {
        {"middle", "kzp-lt", "abcdefghij", 20, 2, "x=\"40.0\" y=\"14.0\" text-anchor=\"middle\""},
        {"start", "kzp-mt", "abcdefghij", 500, 100, "x=\"437.0\" y=\"100.0\""},  // 79 wide, ends at 516
        {"start", "kzp-vt", "abcdefghij", 100, 400, "x=\"100.0\" y=\"336.0\""},
        {"start", "kzp-bt", "ab", 0, 20, "x=\"4.0\" y=\"20.0\""},
        {"middle", "kzp-lt", "a<b", 300, 50, "x=\"300.0\" y=\"50.0\" text-anchor=\"middle\">a&lt;b</text>"},
    };
    for (const Case& c : cases) {
        kz::SvgCanvas canvas;
        // The width is an estimate made from the text and its class, since no font is at hand; a
        // change of font size in the stylesheet has to be matched there.
        kz::place_label(canvas, c.anchor, c.cls, c.text, c.x, c.y);
        EXPECT_TRUE(canvas.body.starts_with(std::string("<text class=\"") + c.cls + "\" ")) << canvas.body;
        EXPECT_TRUE(has(canvas.body, c.written)) << canvas.body;
    }
    kz::SvgCanvas empty;
    // An empty text must leave no element behind, not even an empty one.
    kz::place_label(empty, "start", "kzp-lt", "", 10, 10);
    EXPECT_EQ(empty.body, "");
}

TEST(SvgArrow, ShaftAndHead) {
    kz::SvgCanvas canvas;
    // The shaft ends 6 before the tip and the head is 8 long, so the line runs 2 into the head: no
    // gap shows, and the blunt end of the line does not stick out at the tip.
    kz::svg_arrow(canvas, 0, 0, 100, 0);
    EXPECT_EQ(canvas.body,
              "<path class=\"kzp-k\" d=\"M0.0,0.0 L94.0,0.0\"/>"
              "<path class=\"kzp-kd\" d=\"M100.0,0.0 L92.0,4.5 L92.0,-4.5 Z\"/>");
    kz::SvgCanvas up;
    // Upwards on the screen means a falling y. The head turns with the direction: its base lies 8
    // below the tip, at y 18, and reaches 4.5 to either side.
    kz::svg_arrow(up, 10, 50, 10, 10);
    EXPECT_TRUE(has(up.body, "d=\"M10.0,50.0 L10.0,16.0\""));
    EXPECT_TRUE(has(up.body, "d=\"M10.0,10.0 L14.5,18.0 L5.5,18.0 Z\""));
    kz::SvgCanvas none;
    kz::svg_arrow(none, 5, 5, 5, 5);  // no direction: a dot, never NaN
    EXPECT_FALSE(has(none.body, "NaN"));
}

// ---- Line chart ----------------------------------------------------------------------

kz::ChartSeries series_of(const std::vector<double>& ys, std::string label = "") {
    kz::ChartSeries s;
    s.label = std::move(label);
    // The x values are the positions 0, 1, 2 and so on, so the range passed to chart has to fit
    // them. A NaN goes into the series as it is.
    for (std::size_t i = 0; i < ys.size(); ++i) s.points.push_back(ChartPoint{static_cast<double>(i), ys[i]});
    return s;
}

// Shortens the long argument list of line_chart and fixes both axis titles and the empty chart
// title. The order differs: bands come last here but second in the call below.
std::string chart(const std::vector<kz::ChartSeries>& series, double x_lo, double x_hi,
                  const std::optional<ChartPoint>& marker = std::nullopt, std::string marker_label = "",
                  bool show_points = false, bool log_x = false, bool linear_y = false,
                  const std::vector<kz::ChartBand>& bands = {}) {
    return kz::line_chart(series, bands, "x", x_lo, x_hi, "y", marker, marker_label, "", show_points, log_x, linear_y);
}

TEST(LineChart, XRange) {
    // Equal ends are widened and padded: -1.12 to 1.12.
    const std::string same = chart({}, 0, 0);
    EXPECT_TRUE(has(same, "x1=\"300.0\" y1=\"44\""));
    // The tick at -1 lies 0.12 into a range of 2.24, which is 96 + 0.12 / 2.24 * 408 = 117.9.
    EXPECT_TRUE(has(same, "x=\"117.9\" y=\"298\" text-anchor=\"middle\">-1<"));
    EXPECT_FALSE(has(same, "<clipPath"));  // no y values: no y axis, no series group
    EXPECT_FALSE(has(same, "x1=\"96\" y1="));
    // A linear range as given, or padded by 6% for dots.
    EXPECT_TRUE(has(chart({series_of({1, 2})}, 0, 10), "x1=\"96.0\" y1=\"44\""));
    // With dots the range 0 to 10 grows to -0.6 to 10.6, so a dot at an end is not cut in half by
    // the edge of the plot.
    EXPECT_TRUE(has(chart({series_of({1, 2})}, 0, 10, std::nullopt, "", true), "x1=\"117.9\" y1=\"44\""));
    // A logarithmic x axis: ticks at the decades, padded by a factor 1.3.
    const std::string log = chart({series_of({1, 2})}, 1, 1000, std::nullopt, "", false, true);
    for (const char* x : {"96.0", "232.0", "368.0", "504.0"})
        EXPECT_TRUE(has(log, std::string("x1=\"") + x + "\"")) << x;
    // The padding is a factor on a logarithmic axis: the decimal logarithm of 1.3 is 0.114, so the
    // first tick lies 0.114 / 3.228 * 408 = 14.4 inside the plot.
    EXPECT_TRUE(has(chart({series_of({1, 2})}, 1, 1000, std::nullopt, "", true, true), "x1=\"110.4\" y1=\"44\""));
    // A range that cannot be logarithmic stays linear.
    EXPECT_TRUE(has(chart({series_of({1, 2})}, 0, 1000, std::nullopt, "", false, true), ">200</text>"));
}

TEST(LineChart, YRangeCutsOutliers) {
    // Twenty evenly spread values and one far above them; without a cut the twenty would lie flat
    // at the bottom of the plot.
    std::vector<double> ys;
    for (int i = 1; i <= 20; ++i) ys.push_back(i);
    ys.push_back(1000);
    // 1 to 35, padded to -1.04 to 37.04; ticks 0, 10, 20, 30.
    const std::string cut = chart({series_of(ys)}, 0, 20);
    // The tick at 0 lies 1.04 above the lower end of a range of 38.08: 278 - 1.04 / 38.08 * 234 =
    // 271.6.
    EXPECT_TRUE(has(cut, "<line class=\"kzp-g\" x1=\"96\" y1=\"271.6\""));
    EXPECT_EQ(count(cut, "x1=\"96\" y1="), 4u);
    EXPECT_TRUE(has(cut, "<g clip-path=\"url(#CLIPID)\"><path class=\"kzp-c\" d=\"M96.0,265.5 L"));
    EXPECT_TRUE(has(cut, " L504.0,-5873.3\"/>"));  // the outlier beyond the plot, hidden by the clip
    // A marker outside the cut range stretches it: 1 to 50 padded to -1.94 to 52.94.
    const std::string marked = chart({series_of(ys)}, 0, 20, ChartPoint{3, 50}, "here");
    // The tick at 0 moves to 269.7, which shows that the whole range was worked out anew with the
    // marker in it. The marker itself then lies inside the plot, at y 56.5.
    EXPECT_TRUE(has(marked, "<line class=\"kzp-g\" x1=\"96\" y1=\"269.7\""));
    EXPECT_TRUE(has(marked, "<circle class=\"kzp-m\" cx=\"157.2\" cy=\"56.5\" r=\"6\"/>"));
    // Nine values or fewer are never cut.
    EXPECT_TRUE(has(chart({series_of({1, 2, 3, 4, 5, 6, 7, 8, 1000})}, 0, 8), ">1000</text>"));
}

TEST(LineChart, LogarithmicY) {
    // The largest value is 5000 times the smallest, past the factor of 1000 from which the y axis
    // turns logarithmic. The decades 1 to 1000 lie 59.6 apart, with a padding by the factor 1.3 at
    // both ends.
    const std::string log = chart({series_of({1, 10, 5000})}, 0, 2);
    for (const char* y : {"271.2", "211.6", "152.0", "92.4"})
        EXPECT_TRUE(has(log, std::string("x1=\"96\" y1=\"") + y + "\"")) << y;
    // One line per decade from 1 to 1000; 5000 is not a decade and gets none.
    EXPECT_EQ(count(log, "x1=\"96\" y1="), 4u);
    // The last argument of chart holds the axis linear whatever the ratio of the values is.
    EXPECT_TRUE(has(chart({series_of({1, 10, 5000})}, 0, 2, std::nullopt, "", false, false, true), ">5000</text>"));
    // A ratio of exactly 1000 stays linear; so does a range through zero.
    EXPECT_TRUE(has(chart({series_of({1, 1000})}, 0, 1), ">200</text>"));
    // Zero has no logarithm, so one value of 0 is enough to keep the axis linear.
    EXPECT_TRUE(has(chart({series_of({0, 1, 5000})}, 0, 2), ">2000</text>"));
    // A marker without a place on a logarithmic axis is left out.
    EXPECT_FALSE(has(chart({series_of({1, 10, 5000})}, 0, 2, ChartPoint{1, kNaN}, "m"), "kzp-m"));
}

TEST(LineChart, DotsAndSeriesPaths) {
    // Up to 12 points get dots unasked, 13 get none. When dots are asked for, their number is held
    // to 64, so of 100 points only a part is marked.
    struct Case {
        std::size_t points;
        bool show_points;
        std::size_t dots;
    } cases[] = {{12, false, 12}, {13, false, 0}, {100, true, 64}, {3, true, 3}};
    for (const Case& c : cases) {
        const std::string body =
            chart({series_of(std::vector<double>(c.points, 1.0))}, 0, 99, std::nullopt, "", c.show_points);
        EXPECT_EQ(count(body, "<circle class=\"kzp-d\""), c.dots) << c.points;
    }
    // On a logarithmic x axis a point at x 0 has no dot and no place in the line.
    const std::string log = chart({series_of({1, 2, 3})}, 1, 2, std::nullopt, "", false, true);
    EXPECT_EQ(count(log, "<circle class=\"kzp-d\""), 2u);
    // A single M means that the remaining points form one connected line; the axis titles x and y
    // bring no capital M into the body.
    EXPECT_EQ(count(log, "M"), 1u);
    // The second series takes the second colour classes.
    const std::string two = chart({series_of({1, 2}, "a"), series_of({2, 1}, "b")}, 0, 1);
    EXPECT_TRUE(has(two, "<path class=\"kzp-c2\""));
    // The closing quote in the needle keeps the two series apart, as kzp-d is the start of kzp-d2.
    EXPECT_EQ(count(two, "<circle class=\"kzp-d2\""), 2u);
}

TEST(PathData, SubpathsAtGapsAndPoles) {
    const ChartAxis x{0, 1, 96, 504, false};
    // The y axis is symmetric, from -half to half, so 0 lies at y 161 and changing half alone
    // changes how much of the height a jump covers.
    const auto path = [&](std::vector<std::optional<ChartPoint>> points, double half) {
        return kz::path_data(points, x, ChartAxis{-half, half, 278, 44, false});
    };
    EXPECT_EQ(path({ChartPoint{0, 0}, ChartPoint{1, 1}}, 1), "M96.0,161.0 L504.0,44.0");
    // The second step also crosses zero, but by 0.2 of a range of 2, so it stays a line. A sign
    // change alone is not a pole.
    EXPECT_EQ(path({ChartPoint{0, -1}, ChartPoint{0.5, 0.1}, ChartPoint{1, -0.1}}, 1),
              "M96.0,278.0 L300.0,149.3 L504.0,172.7");
    // A sign change across more than 0.6 of the plot height is a pole.
    EXPECT_EQ(path({ChartPoint{0, 5}, ChartPoint{1, -5}}, 5.6), "M96.0,56.5 M504.0,265.5");
    // The same jump from 5 to -5 covers 10 of 20 here, which is 0.5 of the height, and stays
    // connected. On the axis above it covered 10 of 11.2, about 0.89, and was broken.
    EXPECT_EQ(path({ChartPoint{0, 5}, ChartPoint{1, -5}}, 10), "M96.0,102.5 L504.0,219.5");
    EXPECT_EQ(path({ChartPoint{0, 3}, ChartPoint{1, 3}}, 3), "M96.0,44.0 L504.0,44.0");
    // A missing point ends the subpath, and the next point starts a new one with M. Joining across
    // the gap would draw values that do not exist.
    EXPECT_EQ(path({ChartPoint{0, 1}, std::nullopt, ChartPoint{1, 1}}, 1), "M96.0,44.0 M504.0,44.0");
    EXPECT_EQ(path({ChartPoint{0, kNaN}, ChartPoint{1, 1}}, 1), "M504.0,44.0");
    EXPECT_EQ(path({std::nullopt}, 1), "");
    // The value 0 has no place on a logarithmic axis, so the path starts at the second point.
    EXPECT_EQ(kz::path_data({ChartPoint{0.5, 0}, ChartPoint{0.5, 10}}, x, ChartAxis{1, 10, 278, 44, true}),
              "M300.0,44.0");
}

TEST(LineChart, Legends) {
    std::vector<kz::ChartSeries> five;
    for (int i = 0; i < 5; ++i) five.push_back(series_of({1, 2}, "series " + std::to_string(i)));
    // One series more than the legend holds. The last four are listed and the first is dropped,
    // though its line is still drawn.
    const std::string body = chart(five, 0, 1);
    EXPECT_FALSE(has(body, ">series 0<"));
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(has(body, ">series " + std::to_string(i) + "<")) << i;
    EXPECT_TRUE(has(body, "<rect class=\"kzp-b\" x=\"395.8\" y=\"28\""));  // series 4, rightmost
    // A single series needs no legend, even when it has a label.
    EXPECT_FALSE(has(chart({series_of({1, 2}, "alone")}, 0, 1), "alone"));

    // Each entry as wide as its label may be drawn (kFigureTextGrowth).
    std::string rows;
    // Entries are placed from the right edge towards the left, starting with the last one, and
    // that is also their order in the markup. An entry with an empty label takes no room. The text
    // begins 16 right of its swatch, which is 12 wide.
    kz::legend_rows(rows, {{"ab", "kzp-b"}, {"", "kzp-b2"}, {"c<", "kzp-b3"}});
    EXPECT_EQ(rows,
              "<rect class=\"kzp-b3\" x=\"458.9\" y=\"28\" width=\"12\" height=\"10\"/><text class=\"kzp-lt\" "
              "x=\"474.9\" y=\"37\">c&lt;</text><rect class=\"kzp-b\" x=\"413.9\" y=\"28\" width=\"12\" "
              "height=\"10\"/><text class=\"kzp-lt\" x=\"429.9\" y=\"37\">ab</text>");
    // Entries that would run off the figure's left edge are left out.
    std::string wide;
    // Two labels of 22 characters do not fit side by side. The last is placed first and so
    // survives.
    kz::legend_rows(wide, {{std::string(22, 'w'), "kzp-b"}, {std::string(22, 'v'), "kzp-b2"}});
    EXPECT_TRUE(has(wide, ">" + std::string(22, 'v') + "<"));
    EXPECT_FALSE(has(wide, "www"));
}

TEST(LineChart, Bands) {
    using Label = std::optional<std::string>;
    // Each band reaches halfway to its neighbours. The entries at 0 and 1 share a label and merge
    // to 0 .. 1.5, which is 204 wide; the one at 3 covers 2.5 .. 3, which is 68 wide. The entry
    // without a label between them leaves a gap, so equal labels on its two sides do not join.
    const std::vector<kz::ChartBand> split = {{0, Label("a")}, {1, Label("a")}, {2, std::nullopt}, {3, Label("a")}};
    const std::string body = chart({series_of({1, 2, 3, 4})}, 0, 3, std::nullopt, "", false, false, false, split);
    EXPECT_TRUE(
        body.starts_with("<rect class=\"kzp-s\" x=\"96.0\" y=\"44\" width=\"204.0\" height=\"234\"/>"
                         "<rect class=\"kzp-s\" x=\"436.0\" y=\"44\" width=\"68.0\" height=\"234\"/><line"));
    // The bands' legend is above the plot, where no band lies under its
    // swatches.
    EXPECT_TRUE(
        body.ends_with("<rect class=\"kzp-s\" x=\"469.5\" y=\"28\" width=\"12\" height=\"10\"/>"
                       "<text class=\"kzp-lt\" x=\"485.5\" y=\"37\">a</text>"));

    std::vector<kz::ChartBand> many;
    // Five different labels against four colour classes, so the fifth, t, takes the class of p
    // again.
    for (int i = 0; i < 5; ++i) many.push_back({static_cast<double>(i), Label(std::string(1, char('p' + i)))});
    const std::string five = chart({}, 0, 4, std::nullopt, "", false, false, false, many);
    EXPECT_EQ(count(five, "<rect class=\"kzp-s\" x=\""), 3u);  // p and t, and the legend entry of p
    // The band of t starts at 3.5 of the range 0 to 4: 96 + 3.5 / 4 * 408 = 453.
    EXPECT_TRUE(has(five, "<rect class=\"kzp-s\" x=\"453.0\""));
    EXPECT_EQ(count(five, "<text class=\"kzp-lt\""), 4u);
    EXPECT_EQ(count(five, " y=\"28\" width=\"12\""), 4u);
    // The legend of bands keeps the first four labels, while the legend of series keeps the last
    // four.
    EXPECT_FALSE(has(five, ">t</text>"));

    // Verdicts take the good and bad colours, their swatches too.
    const std::vector<kz::ChartBand> verdicts = {
        {0, Label("no"), kz::Tone::bad}, {1, Label("yes"), kz::Tone::good}, {2, Label("yes"), kz::Tone::good}};
    const std::string toned = chart({}, 0, 2, std::nullopt, "", false, false, false, verdicts);
    // One band and its swatch. The two neighbouring "yes" entries merge, so the good colour is
    // counted twice as well and not three times.
    EXPECT_EQ(count(toned, "<rect class=\"kzp-sr\""), 2u);
    EXPECT_EQ(count(toned, "<rect class=\"kzp-sg\""), 2u);
}

TEST(FigureLabels, MeaningsAndIdentifiers) {
    // Drops notes in parentheses and what follows a comma or an opening bracket. A note in the
    // middle is removed and the rest closed up, as in the torque case, while "G(s)" keeps its
    // parentheses because no space stands before them.
    struct Case {
        const char* meaning;
        const char* head;
    } heads[] = {
        {"Characteristic polynomial coefficients, highest power first", "Characteristic polynomial coefficients"},
        {"torque (= back-emf) constant in N*m/A", "torque constant in N*m/A"},
        {"Numerator of G(s) (exactly one complex zero pair)", "Numerator of G(s)"},
        {"denominator [J L, b L + J R, b R + Kt^2]", "denominator"},
        {"angle of arrival in degrees, (-180, 180]", "angle of arrival in degrees"},
        {"zero (rad/s)", "zero"},
        {"(a note)", "(a note)"},  // nothing would be left
    };
    for (const Case& c : heads) EXPECT_EQ(kz::short_meaning(c.meaning), c.head) << c.meaning;
    // An underscore alone does not decide: pole_angle_deg is an identifier and phi_max_deg is a
    // symbol. A single word without an underscore, such as poles, counts as a symbol here.
    for (const char* id : {"rhp_roots", "magnitude_db", "pole_angle_deg", "dc_gain", "first_column"})
        EXPECT_TRUE(kz::is_identifier(id)) << id;
    for (const char* symbol : {"K", "w_c", "Tr_10_90", "P_prior", "phi_max_deg", "x_pred", "zeta", "poles", "s_re"})
        EXPECT_FALSE(kz::is_identifier(symbol)) << symbol;
    // An identifier is replaced by its shortened meaning, whereas a symbol stands for itself
    // although it has a meaning.
    EXPECT_EQ(kz::symbol_label("pole_angle_deg", "angle of the poles, degrees"), "angle of the poles");
    EXPECT_EQ(kz::symbol_label("zeta", "damping ratio"), "zeta");
}

TEST(LineChart, VerdictTones) {
    // The verdict comes from the category text when that speaks of stability, and otherwise from a
    // yes or no under an output named for it. "Unstable" contains the word "stable", so a plain
    // search for it would give the wrong colour. "marginally stable" and a yes under
    // unstable_count stay plain.
    struct Case {
        const char* output;
        const char* category;
        kz::Tone tone;
    } cases[] = {
        {"x", "stable (Z = 0)", kz::Tone::good}, {"x", "Unstable", kz::Tone::bad},
        {"x", "not stable", kz::Tone::bad},      {"x", "marginally stable", kz::Tone::plain},
        {"stable", "yes", kz::Tone::good},       {"stable", "no", kz::Tone::bad},
        {"loop_stable", "true", kz::Tone::good}, {"stable_cl", "false", kz::Tone::bad},
        {"saturated", "yes", kz::Tone::plain},   {"unstable_count", "yes", kz::Tone::plain},
    };
    for (const Case& c : cases) EXPECT_EQ(kz::verdict_tone(c.output, c.category), c.tone) << c.output << c.category;
    // The position is counted from 0, so 1 gives the second class. With a good or bad tone it is
    // ignored.
    EXPECT_EQ(kz::band_class(kz::Tone::plain, 1), "kzp-s2");
    EXPECT_EQ(kz::cell_class(kz::Tone::good, 1), "kzp-bg");
    EXPECT_EQ(kz::cell_class(kz::Tone::bad, 0), "kzp-br");
}

// The box of the text element at the end of a chart's body: its anchor
// point, width and ascent as the placement reckons them.
kz::FigureBox label_box(const std::string& body, double size = 15) {
    // The marker's label is the last text of this class in the body, because it is drawn after
    // everything else; a chart title has the same class but comes earlier.
    const std::size_t at = body.rfind("<text class=\"kzp-mt\"");
    // Takes the first match behind the start of the element, so the attribute has to be present
    // there: a missing one would be read from nearby text.
    const auto attr = [&](const char* name) {
        const std::size_t p = body.find(std::string(name) + "=\"", at) + std::strlen(name) + 2;
        return body.substr(p, body.find('"', p) - p);
    };
    const std::string text = body.substr(body.find('>', at) + 1, body.find("</text>", at) - body.find('>', at) - 1);
    const double x = std::stod(attr("x")), y = std::stod(attr("y"));
    // Measures the text as it stands in the markup, which fits labels without escaped characters,
    // such as those used here.
    const double w = kz::text_room_width(text, size, true);
    const std::string anchor = attr("text-anchor");
    // The x of a text is its left end, its right end or its middle, depending on the anchor, so
    // the box has to be worked out from it.
    const double left = anchor == "start" ? x : anchor == "end" ? x - w : x - w / 2;
    // The baseline is not the bottom of the box: 0.78 of the line height lies above it and 0.24
    // below, as room for descenders.
    return {left, y - 0.78 * kz::text_room_height(size), left + w, y + 0.24 * kz::text_room_height(size)};
}

TEST(LineChart, MarkerLabelsStayClearOfTheLines) {
    // A diagonal line through the marker: the label goes where the line is not.
    const std::vector<kz::ChartSeries> line = {series_of({0, 10})};
    // The marker lies on the rising line at the centre of the plot. Free room is above left or
    // below right of it, and the label goes 9 to the left and 9 up.
    const std::string body = chart(line, 0, 1, ChartPoint{0.5, 5}, "abc");
    EXPECT_TRUE(has(body,
                    "<circle class=\"kzp-m\" cx=\"300.0\" cy=\"161.0\" r=\"6\"/><text class=\"kzp-mt\" "
                    "x=\"291.0\" y=\"152.0\" text-anchor=\"end\">abc</text>"));
    EXPECT_TRUE(body.ends_with("</text>"));  // the marker comes last
    // The line in figure coordinates: the values 0 to 10 are padded to -0.6 .. 10.6, so its ends
    // lie 0.6 / 11.2 of the height inside the plot.
    EXPECT_FALSE(label_box(body).crossed_by(96, 278 - 0.6 / 11.2 * 234, 504, 44 + 0.6 / 11.2 * 234));
    // Away from the line the first place that lies in the plot is taken:
    // right of the point, below it at the plot's top.
    const std::string flat = chart({series_of({0, 0})}, 0, 1, ChartPoint{0.5, 5}, "abc");
    EXPECT_TRUE(has(flat, "<text class=\"kzp-mt\" x=\"309.0\" y=\"81.3\" text-anchor=\"start\">abc<"));
    const kz::FigureBox plot{kz::kPlotLeft, kz::kPlotTop, kz::kPlotRight, kz::kPlotBottom};
    // Near the upper right end, near the lower left end and at the centre, so that the edges of
    // the plot and the line both restrict the choice.
    for (const ChartPoint at : {ChartPoint{0.95, 9.5}, ChartPoint{0.05, 0.5}, ChartPoint{0.5, 5}}) {
        const std::string placed = chart(line, 0, 1, at, "top");
        // Without a label there would be no text element for label_box to read, so this has to
        // stop the test first.
        ASSERT_TRUE(has(placed, ">top<")) << at.x;
        const kz::FigureBox box = label_box(placed);
        EXPECT_TRUE(box.left >= plot.left && box.right <= plot.right && box.top >= plot.top &&
                    box.bottom <= plot.bottom)
            << at.x;
        EXPECT_FALSE(box.crossed_by(96, 278 - 0.6 / 11.2 * 234, 504, 44 + 0.6 / 11.2 * 234)) << at.x;
    }
    // A label that fits nowhere whole keeps its part before " at ", else is
    // left out: the chart's title line says the value.
    const std::string long_label = "y = 5 at " + std::string(30, 'x') + " = 0.5";
    const std::string shortened = chart(line, 0, 1, ChartPoint{0.5, 5}, long_label);
    EXPECT_TRUE(has(shortened, ">y = 5</text>"));
    // Forty-five wide letters and no " at " to cut at, so there is no shorter form to fall back
    // on.
    const std::string none = chart(line, 0, 1, ChartPoint{0.5, 5}, std::string(45, 'w'));
    EXPECT_FALSE(has(none, "www"));
    // The point itself is still marked; only its text is missing.
    EXPECT_TRUE(none.ends_with("r=\"6\"/>"));
}

TEST(LineChart, TickLabelsKeepApart) {
    // Twelve ticks of long labels: every other label is written, every grid
    // line is drawn.
    std::string body;
    // Ticks 1000 apart from 100000 to 107000 have six-digit labels, too wide for the distance
    // between them at the largest size.
    kz::chart_axes(body, kz::ChartAxis{100000, 107000, kz::kPlotLeft, kz::kPlotRight, false}, std::nullopt, "", "", "");
    const std::size_t lines = count(body, "<line class=\"kzp-g\"");
    const std::size_t labels = count(body, "<text class=\"kzp-t\"");
    EXPECT_EQ(lines, 8u);
    EXPECT_LT(labels, lines);
    // The labels written keep apart as large as the window may draw them.
    std::vector<std::pair<double, double>> spans;
    for (std::size_t at = body.find("<text class=\"kzp-t\" x=\""); at != std::string::npos;
         at = body.find("<text class=\"kzp-t\" x=\"", at + 1)) {
        // 23 is the length of the searched prefix, so the number starts right there, and stod
        // stops at the closing quote.
        const double x = std::stod(body.substr(at + 23));
        const std::size_t from = body.find('>', at) + 1;
        const double w = kz::text_room_width(body.substr(from, body.find('<', from) - from), 14, true);
        // Tick labels on the x axis are centred on their tick, so half of the width lies on each
        // side.
        spans.emplace_back(x - w / 2, x + w / 2);
    }
    // Compares neighbours, which is enough because the labels are written from left to right.
    // Touching is allowed, overlap is not.
    for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].second, spans[i].first);
}

// A NaN value leaves its mark out instead of writing "NaN" coordinates,
// which would make the whole figure unreadable.
TEST(LineChart, NaNValuesLeaveTheirMarksOut) {
    // Shows the dots and passes a marker with a NaN as well, so the path, the dots and the marker
    // each meet a missing value.
    const std::string dots = chart({series_of({1, kNaN, 2})}, 0, 2, ChartPoint{1, kNaN}, "m", true);
    EXPECT_EQ(count(dots, "<circle class=\"kzp-d\""), 2u);
    EXPECT_FALSE(has(dots, "kzp-m"));
    EXPECT_FALSE(has(dots, "NaN"));
    // Both remaining points start a subpath of their own, as the gap lies between them; such a
    // subpath has no length, and the dots make the points visible.
    EXPECT_TRUE(has(dots, "d=\"M117.9,265.5 M482.1,56.5\""));
    // Here the x of the marker is missing; the case above has a missing y.
    EXPECT_FALSE(has(chart({series_of({1, 2})}, 0, 1, ChartPoint{kNaN, 1}, "m"), "kzp-m"));
}

// ---- Bar chart -----------------------------------------------------------------------

kz::BarSeries bars(std::vector<std::optional<double>> values, std::string label = "") {
    // An empty optional stands for a value that is missing, which draws no bar. That differs from
    // 0, which draws a thin one.
    return kz::BarSeries{std::move(label), std::move(values)};
}

std::vector<std::string> categories(std::size_t n, const std::string& stem = "c") {
    // The number makes the labels distinct and also tells which one was kept when a chart writes
    // only some of them.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(stem + std::to_string(i));
    return out;
}

TEST(BarChart, RangesAndBars) {
    // Without categories, without series or without a single value there is nothing to scale, and
    // the result is an empty text instead of empty axes.
    EXPECT_EQ(kz::bar_chart({}, {bars({1})}, {}, "", "", ""), "");
    EXPECT_EQ(kz::bar_chart({"a"}, {bars({std::nullopt})}, {}, "", "", ""), "");
    EXPECT_EQ(kz::bar_chart({"a"}, {}, {}, "", "", ""), "");

    // All zero: -1.12 to 1.12, every bar 0.5 high on the zero line.
    const std::string zero = kz::bar_chart({"a", "b"}, {bars({0, 0})}, {}, "", "", "");
    // The minimum height of 0.5 keeps a bar of value 0 visible.
    EXPECT_EQ(attribute_values(zero, "<rect class=\"kzp-b\"", "height"), (std::vector<std::string>{"0.5", "0.5"}));
    EXPECT_EQ(attribute_values(zero, "<rect class=\"kzp-b\"", "y"), (std::vector<std::string>{"161.0", "161.0"}));

    // 2 and 5: -0.3 to 5.3, the bars rising from the projection of 0.
    const std::string pos = kz::bar_chart({"a", "b"}, {bars({2, 5})}, {}, "", "", "");
    EXPECT_TRUE(has(pos, "<rect class=\"kzp-b\" x=\"168.0\" y=\"181.9\" width=\"59.0\" height=\"83.6\"/>"));
    EXPECT_TRUE(has(pos, "<text class=\"kzp-bt\" x=\"198.0\" y=\"177.9\" text-anchor=\"middle\">2</text>"));

    // -3 and 4: the label of -3 stands 13 below its bar, the label of 4 no
    // higher than 55.
    const std::string mixed = kz::bar_chart({"a", "b"}, {bars({-3, 4})}, {}, "", "", "");
    EXPECT_TRUE(has(mixed, "y=\"278.5\" text-anchor=\"middle\">-3</text>"));
    EXPECT_TRUE(has(mixed, "y=\"55.0\" text-anchor=\"middle\">4</text>"));

    // 0.001 and 100: a logarithmic axis, bars from the bottom edge.
    const std::string log = kz::bar_chart({"a", "b"}, {bars({0.001, 100})}, {}, "", "", "");
    for (const char* tick : {">0.001<", ">0.01<", ">0.1<", ">1<", ">10<", ">100<"}) EXPECT_TRUE(has(log, tick)) << tick;
    EXPECT_TRUE(has(log, "y=\"272.9\" width=\"59.0\" height=\"5.1\"/>"));
    EXPECT_TRUE(has(log, "y=\"49.1\" width=\"59.0\" height=\"228.9\"/>"));
    // A ratio of exactly 10000 stays linear.
    EXPECT_TRUE(has(kz::bar_chart({"a", "b"}, {bars({0.01, 100})}, {}, "", "", ""), ">20<"));

    // A NaN value draws no bar.
    const std::string nan = kz::bar_chart(categories(3), {bars({1, kNaN, 2})}, {}, "", "", "");
    EXPECT_EQ(count(nan, "<rect class=\"kzp-b\""), 2u);
    EXPECT_EQ(count(nan, "<text class=\"kzp-bt\""), 2u);
    EXPECT_FALSE(has(nan, "NaN"));
    // A series shorter than the categories draws bars only where it has values.
    const std::string short_series = kz::bar_chart(categories(3), {bars({1, std::nullopt})}, {}, "", "", "");
    EXPECT_EQ(count(short_series, "<rect class=\"kzp-b\""), 1u);
}

TEST(BarChart, LabelsHighlightsAndLegend) {
    // Columns are the number of categories, the number of labels written, and the start of the
    // first label. With fifteen characters or more each, 8 categories write every other label, 14
    // every third and 29 every fifth, and the kept labels are shortened as well.
    struct Labels {
        std::size_t categories;
        std::size_t written;
        const char* first;
    } label_cases[] = {// Labels as long as they may be drawn, every other one or more when
                       // their slots are narrow.
                       {2, 2, ">abcdefghijklmn"},
                       {8, 4, ">abcde...<"},
                       {9, 5, ">abcd...<"},
                       {14, 5, ">abcd...<"},
                       {29, 6, ">abc...<"}};
    for (const Labels& c : label_cases) {
        std::vector<std::optional<double>> values(c.categories, 1.0);
        const std::string body =
            kz::bar_chart(categories(c.categories, "abcdefghijklmn"), {bars(values)}, {}, "", "", "");
        // The baseline of 298 belongs to the category labels, so value labels and axis titles are
        // not counted.
        EXPECT_EQ(count(body, "y=\"298\" text-anchor=\"middle\""), c.written) << c.categories;
        EXPECT_TRUE(has(body, c.first)) << c.categories;
    }
    // Short labels need only their own room and a gap: every fourth one of
    // 29, where six characters would take every fifth.
    const std::string every_fourth =
        kz::bar_chart(categories(29), {bars(std::vector<std::optional<double>>(29, 1.0))}, {}, "", "", "");
    // Labels 0, 4, 8 and so on up to 28 make eight.
    EXPECT_EQ(count(every_fourth, "y=\"298\" text-anchor=\"middle\""), 8u);
    EXPECT_TRUE(has(every_fourth, ">c28<"));
    EXPECT_FALSE(has(every_fourth, ">c27<"));
    // Two-letter labels of six bars are all written.
    const std::string six = kz::bar_chart({"AA", "Aa", "aa", "BB", "Bb", "bb"},
                                          {bars(std::vector<std::optional<double>>(6, 1.0))}, {}, "", "", "");
    EXPECT_EQ(count(six, "y=\"298\" text-anchor=\"middle\""), 6u);

    // What counts is the total number of bars: 16 in one series or in two still carry their
    // values, while 17 or 18 bars carry none.
    struct Values {
        std::size_t series, categories;
        std::size_t labels;
    } value_cases[] = {{3, 6, 0}, {2, 8, 16}, {1, 16, 16}, {1, 17, 0}};
    for (const Values& c : value_cases) {
        std::vector<kz::BarSeries> series(c.series, bars(std::vector<std::optional<double>>(c.categories, 2.0), "s"));
        const std::string body = kz::bar_chart(categories(c.categories), series, {}, "", "", "");
        EXPECT_EQ(count(body, "<text class=\"kzp-bt\""), c.labels) << c.series << "x" << c.categories;
    }

    // With one series the highlighted category keeps the strong class and the others turn to
    // kzp-b4. Category positions are counted from 0.
    const std::string one = kz::bar_chart(categories(3), {bars({1, 2, 3})}, {2}, "", "", "");
    EXPECT_EQ(attribute_values(one, "<rect class=\"kzp-b", "class"),
              (std::vector<std::string>{"kzp-b4", "kzp-b4", "kzp-b"}));
    // With two series the classes already tell the series apart, so the highlight changes none of
    // them. The last two entries expected below are the legend swatches, written from right to
    // left.
    const std::string two =
        kz::bar_chart(categories(2), {bars({1, 2}, "first"), bars({3, 4}, "second")}, {1}, "", "", "");
    EXPECT_EQ(attribute_values(two, "<rect class=\"kzp-b", "class"),
              (std::vector<std::string>{"kzp-b", "kzp-b2", "kzp-b", "kzp-b2", "kzp-b2", "kzp-b"}));
    EXPECT_TRUE(has(two, ">first</text>"));
    EXPECT_TRUE(has(two, ">second</text>"));
    // Two bars side by side in a slot of 204: 60 wide each, around the centre.
    EXPECT_EQ(attribute_values(two, "<rect class=\"kzp-b", "x").front(), "138.0");
    // The slot of the first category is centred on 198, so the second bar starts where the first
    // one ends.
    EXPECT_EQ(attribute_values(two, "<rect class=\"kzp-b2\"", "x").front(), "198.0");
}

// ---- Heat maps -----------------------------------------------------------------------

TEST(HeatmapCells, CellsNumbersAndLabels) {
    // The opacity grows linearly with the magnitude, from 0.12 at 0 to 0.80 at the largest: with a
    // maximum of 4, the value 1 gives 0.12 + 0.68 / 4 = 0.29 and -2 gives 0.46. The sign picks the
    // class. A cell of 70 is filled 69 wide, which leaves a gap of 1 between neighbours.
    const std::string body = kz::heatmap_cells({{1, -2, 3}, {0, kNaN, 4}}, {"r1", "r2"}, {"c1", "c2", "c3"}, "Map <A>");
    EXPECT_TRUE(
        body.starts_with("<text class=\"kzp-mt\" x=\"96\" y=\"20\">Map &lt;A&gt;</text>"
                         "<rect class=\"kzp-hp\" x=\"202.0\" y=\"52.0\" width=\"69.0\" height=\"69.0\" "
                         "fill-opacity=\"0.29\"/><text class=\"kzp-ht\" x=\"237.0\" y=\"91.9\" "
                         "text-anchor=\"middle\" font-size=\"14\">1</text>"));
    EXPECT_TRUE(has(body,
                    "<rect class=\"kzp-hn\" x=\"272.0\" y=\"52.0\" width=\"69.0\" height=\"69.0\" "
                    "fill-opacity=\"0.46\"/>"));
    EXPECT_TRUE(has(body,
                    "<rect class=\"kzp-hp\" x=\"202.0\" y=\"122.0\" width=\"69.0\" height=\"69.0\" "
                    "fill-opacity=\"0.12\"/>"));
    EXPECT_TRUE(has(body, "fill-opacity=\"0.80\"/>"));  // the strongest cell
    // A missing value gets an outline over the full 70 instead of a fill, so it cannot be taken
    // for the pale cell of a 0.
    EXPECT_TRUE(has(body, "<rect class=\"kzp-f\" x=\"272.0\" y=\"122.0\" width=\"70.0\" height=\"70.0\"/>"));
    EXPECT_EQ(count(body, "<text class=\"kzp-ht\""), 5u);  // no number in the missing cell
    EXPECT_TRUE(has(body,
                    "<text class=\"kzp-lt\" x=\"197.0\" y=\"91.0\" text-anchor=\"end\" "
                    "font-size=\"12\">r1</text>"));
    EXPECT_TRUE(has(body,
                    "<text class=\"kzp-lt\" x=\"237.0\" y=\"207.0\" text-anchor=\"middle\" "
                    "font-size=\"12\">c1</text>"));

    // 156 cells: no numbers; numbers carry 3 significant digits.
    const std::vector<std::vector<double>> wide(13, std::vector<double>(12, 1.0));
    EXPECT_EQ(count(kz::heatmap_cells(wide, {}, {}, ""), "kzp-ht"), 0u);
    EXPECT_TRUE(has(kz::heatmap_cells({{3.14159}}, {}, {}, ""), ">3.14</text>"));
    // Rows of their own lengths, labels beyond the grid still placed.
    const std::string ragged = kz::heatmap_cells({{1}, {1, 2}}, {"a", "b", "c"}, {}, "");
    EXPECT_EQ(count(ragged, "<rect class=\"kzp-hp\""), 3u);
    EXPECT_EQ(count(ragged, "text-anchor=\"end\""), 3u);
}

TEST(HeatmapCells, LabelStridesAndLengths) {
    std::vector<std::vector<double>> tall(40, std::vector<double>{1.0});
    const std::string body = kz::heatmap_cells(tall, categories(40, "row"), {}, "");
    // Forty rows are too close for a label each; every third is written, from 0 to 39, which makes
    // fourteen.
    EXPECT_EQ(count(body, "text-anchor=\"end\""), 14u);
    EXPECT_TRUE(has(body, ">row39<"));
    EXPECT_FALSE(has(body, ">row1<"));

    // Column labels keep their end, unlike texts cut by truncate_text: of "proportional" the last
    // six letters stay behind two dots, and "ratio" fits whole.
    const std::string columns = kz::heatmap_cells({{1, 2, 3}}, {}, {"proportional", "ratio", "derivative"}, "");
    EXPECT_TRUE(has(columns, ">..tional</text>"));
    EXPECT_TRUE(has(columns, ">ratio</text>"));
    // Narrow cells keep only the end of a label: 20 columns, cell 19.7, stride 2.
    const std::string narrow = kz::heatmap_cells({std::vector<double>(20, 1.0)}, {}, categories(20, "entry"), "");
    EXPECT_TRUE(has(narrow, ">..ry0</text>"));
    // Twenty columns with a stride of 2 leave ten labels, each cut to the five characters that a
    // narrow cell allows.
    EXPECT_EQ(count(narrow, "<text class=\"kzp-lt\""), 10u);
}

TEST(HeatmapCells, MissingEntriesAndTheUnframedForm) {
    // Infinities count as missing just like NaN. Here no finite value is left to scale the opacity
    // by, which must not lead to a division by zero in the output.
    const std::vector<std::vector<double>> missing = {{kNaN, kInf}, {-kInf, kNaN}};
    const std::string framed = kz::heatmap_cells(missing, {"r"}, {"c"}, "T");
    EXPECT_EQ(count(framed, "<rect class=\"kzp-f\""), 4u);
    EXPECT_EQ(count(framed, "kzp-hp"), 0u);
    // The unframed form leaves missing cells blank, so title and labels remain around an empty
    // area. Their places are still worked out from the size of the grid.
    const std::string unframed = kz::heatmap_cells_unframed(missing, {"r"}, {"c"}, "T");
    EXPECT_EQ(unframed,
              "<text class=\"kzp-mt\" x=\"96\" y=\"20\">T</text><text class=\"kzp-lt\" x=\"232.0\" "
              "y=\"91.0\" text-anchor=\"end\" font-size=\"12\">r</text><text class=\"kzp-lt\" "
              "x=\"272.0\" y=\"207.0\" text-anchor=\"middle\" font-size=\"12\">c</text>");
    const std::string partly = kz::heatmap_cells_unframed({{1, kNaN, -1}}, {}, {}, "");
    EXPECT_EQ(count(partly, "<rect"), 2u);
    EXPECT_FALSE(has(partly, "kzp-f"));

    // With no cell at all the unframed form gives an empty text and drops the title too, while the
    // framed form still writes its title.
    EXPECT_EQ(kz::heatmap_cells_unframed({}, {"r"}, {"c"}, "T"), "");
    EXPECT_EQ(kz::heatmap_cells_unframed({{}}, {"r"}, {"c"}, "T"), "");
    EXPECT_EQ(kz::heatmap_cells({}, {"r"}, {"c"}, "T"), "<text class=\"kzp-mt\" x=\"96\" y=\"20\">T</text>");
}

// ---- Cell grid chart -------------------------------------------------------------------

TEST(CellGridChart, CellsRingAndLegend) {
    // The first two members of a cell are positions in the lists of values, not the values
    // themselves. In this test they agree, because the values are 0, 1 and 2.
    const std::vector<double> three = {0, 1, 2};
    const std::string body = kz::cell_grid_chart(three, three, {{1, 1, "b"}, {0, 0, "a"}, {2, 0, "zz"}}, 1, 1,
                                                 {"a", "b"}, "K", "c", "Stable?");
    // The middle cell spans 0.5 to 1.5 on both axes of -0.12 to 2.12; the
    // outer cells reach half a step beyond and are cut at the plot's edges.
    EXPECT_TRUE(
        body.starts_with("<rect class=\"kzp-b2\" x=\"208.9\" y=\"108.8\" width=\"182.1\" height=\"104.5\"/>"
                         "<rect class=\"kzp-b\" x=\"96.0\" y=\"213.2\" width=\"112.9\" height=\"64.8\"/>"
                         "<rect class=\"kzp-b\" x=\"391.1\""));  // an unknown category takes the first
    // The chosen point is a ring of radius 8 around a dot of 4 at (1, 1), the centre of the plot.
    EXPECT_TRUE(has(body,
                    "<circle class=\"kzp-k\" cx=\"300.0\" cy=\"161.0\" r=\"8\"/><circle class=\"kzp-m\" "
                    "cx=\"300.0\" cy=\"161.0\" r=\"4\"/><rect class=\"kzp-b2\" x=\"469.5\" y=\"28\""));
    // SVG paints in the order of the markup, so these positions are the stacking order: cells at
    // the bottom, then the frame, then the ring, which a cell drawn later would cover.
    const std::size_t cells = body.find("<rect class=\"kzp-b2\""), frame = body.find("kzp-f"),
                      ring = body.find("kzp-k"), legend = body.find("y=\"28\"");
    EXPECT_TRUE(cells < frame && frame < ring && ring < legend);

    // Verdict categories take the good and bad colours, legend and cells.
    const std::string toned =
        kz::cell_grid_chart(three, three, {{1, 1, "stable"}, {0, 0, "unstable"}}, 1, 1, {"unstable", "stable"}, "K",
                            "c", "", {kz::Tone::bad, kz::Tone::good});
    // One cell and one legend swatch. The tones are matched to the categories by position, so both
    // lists need the same order.
    EXPECT_EQ(count(toned, "<rect class=\"kzp-bg\""), 2u);
    EXPECT_EQ(count(toned, "<rect class=\"kzp-br\""), 2u);

    // A single column: widened to 2.7..3.3, padded to 2.664..3.336, no cell.
    const std::string single = kz::cell_grid_chart({3}, three, {{0, 1, "a"}}, 3, 1, {}, "", "", "");
    EXPECT_FALSE(has(single, "<rect class=\"kzp-b"));
    EXPECT_TRUE(has(single, "x=\"117.9\" y=\"298\" text-anchor=\"middle\">2.7<"));
    // Equal ends: widened by 1 before the margin.
    const std::string flat = kz::cell_grid_chart(three, {0, 0}, {}, 1, 0, {}, "", "", "");
    // Equal values of 0 become -1 to 1 and then -1.12 to 1.12, which puts the tick at -1 at 265.5.
    EXPECT_TRUE(has(flat, "y1=\"265.5\""));
    // A ring beyond the values is drawn where it falls.
    EXPECT_TRUE(has(kz::cell_grid_chart(three, three, {}, 10, 1, {}, "", "", ""), "cx=\"1939.3\""));
}

TEST(CellGridChart, OuterCellsAndColours) {
    std::vector<double> five, eleven;
    for (int i = 0; i < 5; ++i) five.push_back(i);
    for (int i = 0; i <= 10; ++i) eleven.push_back(i);
    // Five values: the outer half steps pass the 6% margin and are cut at the plot edges.
    const std::string cut = kz::cell_grid_chart(five, five, {{0, 0, "a"}, {4, 4, "a"}}, 0, 0, {}, "", "", "");
    // The range 0 to 4 is padded by 0.24, but half a step is 0.5. The cell is cut to 0.74 of 4.48,
    // which is 67.4 wide and starts exactly at the edge.
    EXPECT_TRUE(has(cut, "<rect class=\"kzp-b\" x=\"96.0\" y=\"239.3\" width=\"67.4\" height=\"38.7\"/>"));
    EXPECT_TRUE(has(cut, "<rect class=\"kzp-b\" x=\"436.6\" y=\"44.0\" width=\"67.4\" height=\"38.7\"/>"));
    // Eleven values: the outer cells fit inside the margin.
    const std::string fits = kz::cell_grid_chart(eleven, eleven, {{0, 0, "a"}}, 0, 0, {}, "", "", "");
    // Here the padding is 0.6 and the half step 0.5, so the cell starts 0.1 of 11.2 inside the
    // plot, at 96 + 3.6.
    EXPECT_TRUE(has(fits, "<rect class=\"kzp-b\" x=\"99.6\""));

    const std::vector<std::string> names = {"p", "q", "r", "s", "t"};
    std::vector<kz::GridCell> cells;
    // Five categories in one row, one more than there are colour classes, so the fifth cell
    // repeats the class of the first.
    for (std::size_t i = 0; i < 5; ++i) cells.push_back({i, 0, names[i]});
    const std::string colours = kz::cell_grid_chart(five, five, cells, 0, 0, names, "", "", "");
    EXPECT_EQ(attribute_values(colours, "<rect class=\"kzp-b", "class"),
              (std::vector<std::string>{"kzp-b", "kzp-b2", "kzp-b3", "kzp-b4", "kzp-b", "kzp-b", "kzp-b4", "kzp-b3",
                                        "kzp-b2"}));  // then the legend of the last four, right to left
    // The legend has room for four and drops the first category, though its cell is drawn.
    EXPECT_FALSE(has(colours, ">p</text>"));
}

// ---- Vector chart ------------------------------------------------------------------------

TEST(VectorChart, EqualScalesClassesAndLabels) {
    // Both axes have the same scale, 50.4 units for 1, so that angles and lengths are true: (3, 4)
    // goes 151.2 to the right and 201.8 up. The last member tells computed vectors from given
    // ones; a given one takes the grey class kzp-c4, a computed one the class of its position,
    // here the second.
    const std::string body = kz::vector_chart({{"u", 3, 4, false}, {"w", 1, 0, true}}, "Vectors");
    EXPECT_TRUE(has(body, ">First entry</text>"));
    EXPECT_TRUE(has(body, ">Second entry</text>"));
    EXPECT_TRUE(has(body,
                    "<line class=\"kzp-c4\" x1=\"224.4\" y1=\"261.9\" x2=\"375.6\" y2=\"60.1\"/><circle "
                    "class=\"kzp-d4\" cx=\"375.6\" cy=\"60.1\" r=\"4.5\"/>"));
    EXPECT_TRUE(has(body,
                    "<line class=\"kzp-c2\" x1=\"224.4\" y1=\"261.9\" x2=\"274.8\" y2=\"261.9\"/><circle "
                    "class=\"kzp-d2\""));
    // Each tip is labelled with its entries where no vector crosses the label.
    for (const char* label : {">u (3, 4)</text>", ">w (1, 0)</text>"}) EXPECT_TRUE(has(body, label)) << label;
    for (const char* name : {"u (3, 4)", "w (1, 0)"}) {
        const std::size_t at = body.find(std::string(">") + name + "<");
        // Searches backwards from the label for the start of its own text element, so that x and y
        // are not read from an element before it.
        const std::size_t start = body.rfind("<text", at);
        const double x = std::stod(body.substr(body.find("x=\"", start) + 3));
        const double y = std::stod(body.substr(body.find("y=\"", start) + 3));
        // The labels are taken to start or to end at their x, and the box is laid out to the
        // matching side.
        const bool end = body.substr(start, at - start).find("\"end\"") != std::string::npos;
        const double w = kz::text_room_width(name, 14, false);
        const kz::FigureBox box{end ? x - w : x, y - 0.78 * kz::text_room_height(14), end ? x : x + w,
                                y + 0.24 * kz::text_room_height(14)};
        // Both vectors are tested for both labels, because a label could stay clear of its own
        // vector and still lie on the other.
        EXPECT_FALSE(box.crossed_by(224.4, 261.9, 375.6, 60.1)) << name;
        EXPECT_FALSE(box.crossed_by(224.4, 261.9, 274.8, 261.9)) << name;
    }
    // Three computed vectors cycle through three colours by position.
    const std::string cycle =
        kz::vector_chart({{"a", 1, 0, true}, {"b", 0, 1, true}, {"c", 1, 1, true}, {"d", -1, 0, true}}, "");
    // Four vectors show that the colours start over after the third. The tag begins with "<line",
    // so the dots at the tips are not collected.
    EXPECT_EQ(attribute_values(cycle, "<line class=\"kzp-c", "class"),
              (std::vector<std::string>{"kzp-c", "kzp-c2", "kzp-c3", "kzp-c"}));

    // A label too wide for any free place keeps the name alone, or goes.
    const std::string flipped = kz::vector_chart({{"a rather long vector name", 10, 0, true}}, "");
    // Either form is accepted, since which one fits depends on the width estimate. The name must
    // not vanish, though.
    EXPECT_TRUE(has(flipped, ">a rather long vector name (10, 0)<") || has(flipped, ">a rather long vector name<"));
    // Eighty letters are too wide even for the name alone, so no part of the label may remain.
    const std::string huge = kz::vector_chart({{std::string(80, 'n'), 10, 0, true}}, "");
    EXPECT_FALSE(has(huge, "nnn"));
    EXPECT_TRUE(has(kz::vector_chart({{"d", 0, -5, false}}, ""), ">d (0, -5)<"));
    // A zero vector is a line of zero length at the origin; no vector: axes only.
    EXPECT_TRUE(has(kz::vector_chart({{"z", 0, 0, true}}, ""), "x1=\"300.0\" y1=\"161.0\" x2=\"300.0\" y2=\"161.0\""));
    EXPECT_FALSE(has(kz::vector_chart({}, "Empty"), "<circle"));
    // The name is escaped in the label, and the entries show four significant digits.
    EXPECT_TRUE(has(kz::vector_chart({{"a<b", 1.23456, 0, true}}, ""), ">a&lt;b (1.235, 0)</text>"));
}

// ---- Every primitive as a figure: checked, drawn, and its pixels -----------------------

using kz::test_svg::RasterImage;

// Wraps a body into a full document, has it checked and then renders it. Going through svg_root
// matters for charts with a clip: it replaces CLIPID, without which the reference would not belong
// to this document.
RasterImage draw(const std::string& body, float scale = 2.0f) {
    const std::string svg = kz::svg_root("kzr-fix-run-1", "A figure", "Its caption.", 340, body);
    EXPECT_EQ(kz::test_svg::figure_problems(svg), "");
    auto image = kz::test_svg::rasterize_figure(svg, scale);
    EXPECT_TRUE(image.has_value());
    // EXPECT does not stop the test, so a failed rendering returns an empty image here instead of
    // dereferencing an empty optional.
    return image ? *image : RasterImage{};
}

using Rgba = std::array<std::uint8_t, 4>;

// Compares red, green and blue one by one and ignores alpha, which the callers test on its own.
// Translucent pixels are expected to hold their full colour, not one already multiplied by alpha.
bool near_colour(const Rgba& p, std::uint32_t rgb, int tolerance) {
    const int c[3] = {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)};
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - c[i]) > tolerance) return false;
    return true;
}

// A pixel of the drawing at figure coordinates (x, y), drawn at scale 2.
Rgba at(const RasterImage& image, double x, double y) {
    // Valid for images at scale 2 alone, the default of draw. The product is cut to a whole pixel,
    // and half units of the figure are whole pixels.
    return image.pixel(static_cast<std::uint32_t>(x * 2), static_cast<std::uint32_t>(y * 2));
}

TEST(FigurePrimitives, PassTheCheckerAndDraw) {
    using Label = std::optional<std::string>;
    std::string axes;
    // Titles with characters that need escaping and a logarithmic axis, so that the checker sees
    // both in a parsed document.
    kz::chart_axes(axes, ChartAxis{0, 10, 96, 504, false}, ChartAxis{1, 1e4, 278, 44, true}, "x <in>", "y & z", "T");
    kz::SvgCanvas canvas;
    kz::place_label(canvas, "middle", "kzp-bt", "Given", 110, 30);
    kz::place_label(canvas, "start", "kzp-vt", "x = 1", 400, 200);
    kz::svg_arrow(canvas, 202, 150, 222, 150);
    // The first series ends in NaN and the second is shorter, so gaps and unequal lengths are
    // rendered as well.
    const std::vector<kz::ChartSeries> two = {series_of({1, 3, 2, kNaN}, "first"), series_of({2, 1, 0.5}, "second")};
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"axes", axes},
        {"labels and arrow", canvas.body},
        {"line chart", kz::line_chart(two, {{0, Label("low")}, {1, Label("low")}, {2, Label("high")}}, "x", 0, 3, "y",
                                      ChartPoint{1, 3}, "yours", "Two series", true, false, false)},
        {"log line chart",
         kz::line_chart({series_of({1, 10, 1e5})}, {}, "x", 1, 2, "y", std::nullopt, "", "", false, true, false)},
        {"bars", kz::bar_chart(categories(3), {bars({1, -2, 3})}, {1}, "c", "v", "Bars")},
        {"grouped bars", kz::bar_chart(categories(2), {bars({1, 2}, "a"), bars({3, 4}, "b")}, {}, "", "", "")},
        {"log bars", kz::bar_chart(categories(2), {bars({0.001, 100})}, {}, "", "", "")},
        {"heat map", kz::heatmap_cells({{1, -2, 3}, {0, kNaN, 4}}, {"r1", "r2"}, {"c1", "c2", "c3"}, "Map")},
        {"unframed heat map", kz::heatmap_cells_unframed({{1, kNaN}, {-1, 2}}, {"a", "b"}, {"c", "d"}, "Map")},
        {"cell grid", kz::cell_grid_chart({0, 1, 2}, {0, 1}, {{0, 0, "yes"}, {1, 1, "no"}, {2, 0, "yes"}}, 1, 0,
                                          {"yes", "no"}, "K", "c", "Grid")},
        {"vectors", kz::vector_chart({{"u", 3, 4, false}, {"w", 1, -2, true}}, "Vectors")},
    };
    for (const Case& c : cases) {
        // The checks inside draw know nothing of the case, and the trace adds its name to their
        // messages.
        SCOPED_TRACE(c.name);
        const RasterImage image = draw(c.body);
        // 520 by 340 at scale 2.
        EXPECT_EQ(image.width, 1040u);
        EXPECT_EQ(image.height, 680u);
    }
}

TEST(FigurePrimitives, SeriesStaysInsideTheClip) {
    // An outlier far above the cut y range: its line leaves the plot area,
    // and the clip group must hide that part.
    std::vector<double> ys;
    for (int i = 1; i <= 20; ++i) ys.push_back(i);
    ys.push_back(1000);
    // Cut to the same range as in YRangeCutsOutliers, where the last point lies at y -5873, far
    // above the canvas.
    const std::string body = chart({series_of(ys)}, 0, 20);
    const RasterImage image = draw(body);
    std::size_t inside = 0, outside = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const Rgba p = image.pixel(x, y);
            // Leaves out the faint pixels at the edges of strokes and whatever is not of the
            // line's colour. The wide tolerance of 40 allows for blending with the grid lines.
            if (p[3] < 128 || !near_colour(p, 0xe0306f, 40)) continue;
            // The plot area in pixels, which is each figure coordinate times the scale of 2.
            const bool in_plot = x >= 2 * 96 && x < 2 * 504 && y >= 2 * 44 && y < 2 * 278;
            ++(in_plot ? inside : outside);
        }
    }
    // Guards the next check, which an image without any line would pass as well.
    EXPECT_GT(inside, 500u);
    EXPECT_EQ(outside, 0u);
    // The same line without its clip reaches past the top of the plot.
    std::string unclipped = body;
    // 25 is the length of the attribute with its leading space. The group itself stays, so the
    // drawing differs in nothing but the clip. The text still reads CLIPID because the replacement
    // by svg_root happens later, inside draw.
    unclipped.replace(unclipped.find(" clip-path=\"url(#CLIPID)\""), 25, "");
    const RasterImage loose = draw(unclipped);
    std::size_t above = 0;
    // Looks at the strip above y 40, which is 4 above the plot, so that the width of a stroke at
    // the plot's edge cannot count as line. Finding pixels here shows that the test above would
    // notice a missing clip.
    for (std::uint32_t y = 0; y < 2 * 40; ++y)
        for (std::uint32_t x = 0; x < loose.width; ++x)
            above += loose.pixel(x, y)[3] >= 128 && near_colour(loose.pixel(x, y), 0xe0306f, 40);
    EXPECT_GT(above, 0u);
}

TEST(FigurePrimitives, GridLinesAreTranslucent) {
    std::string body;
    // No x axis, so no vertical grid line crosses the column that is read.
    kz::chart_axes(body, std::nullopt, ChartAxis{0, 1, 278, 44, false}, "", "", "");
    const RasterImage image = draw(body);
    // Down a column across the grid line of 0.4 (y 184.4): its strongest
    // pixel is the grey of #8a879455 at full coverage.
    Rgba strongest{0, 0, 0, 0};
    // A step of 0.5 is one pixel at this scale, so no row of the strip is skipped.
    for (double y = 175; y < 195; y += 0.5) {
        const Rgba p = at(image, 300, y);
        // Taking the maximum makes the check independent of how the line falls on the pixel grid;
        // rows covered in part are weaker.
        if (p[3] > strongest[3]) strongest = p;
    }
    EXPECT_NEAR(strongest[3], 0x55, 3);
    EXPECT_TRUE(near_colour(strongest, 0x8a8794, 4));
    // The neighbouring lines lie at 184.4 and 231.2, so 200 is clear of both, and the background
    // of the figure is transparent there.
    EXPECT_EQ(at(image, 300, 200)[3], 0);  // between grid lines: nothing
}

TEST(FigurePrimitives, HeatMapOpacityTellsMagnitude) {
    const RasterImage image = draw(kz::heatmap_cells({{1, -2, 3}, {0, kNaN, 4}}, {}, {}, ""));
    // Four units in from the corner of the cell at (272, 52).
    const Rgba negative = at(image, 276, 56);  // the cell of -2, away from its number
    // Alpha is the opacity times 255: 0.46 gives 117, 0.12 gives 31 and 0.80 gives 204.
    EXPECT_NEAR(negative[3], 117, 2);          // opacity 0.46
    EXPECT_TRUE(near_colour(negative, 0x7a5cf0, 3));
    const Rgba zero = at(image, 206, 126);  // the cell of 0
    EXPECT_NEAR(zero[3], 31, 2);            // opacity 0.12
    // A wider tolerance than for the others, because at a low alpha the colour of a pixel is
    // stored with less precision.
    EXPECT_TRUE(near_colour(zero, 0xe0306f, 8));
    const Rgba largest = at(image, 346, 126);  // the cell of 4
    EXPECT_NEAR(largest[3], 204, 2);           // opacity 0.80
    EXPECT_EQ(at(image, 300, 150)[3], 0);      // inside the outline of the missing cell
}

TEST(FigurePrimitives, HighlightedBarStandsOut) {
    // One series of 1, 2, 3 with the second category highlighted.
    const RasterImage image = draw(kz::bar_chart(categories(3), {bars({1, 2, 3})}, {1}, "", "", ""));
    // Three slots of 136 have their centres at 164, 300 and 436. At y 250 all three bars are
    // present, since even the bar of 1 reaches from 265.5 up to about 196.
    const Rgba plain = at(image, 164, 250), marked = at(image, 300, 250), other = at(image, 436, 250);
    EXPECT_TRUE(near_colour(marked, 0xe0306f, 3));
    EXPECT_NEAR(marked[3], 0x99, 2);
    for (const Rgba& p : {plain, other}) {
        EXPECT_TRUE(near_colour(p, 0x8a8794, 3));
        EXPECT_NEAR(p[3], 0x73, 2);
    }
}

TEST(FigurePrimitives, DrawingIsRepeatable) {
    const std::string body = kz::line_chart({series_of({1, 3, 2}, "a"), series_of({2, 1, 0}, "b")}, {}, "x", 0, 2,
                                            "y <1>", ChartPoint{1, 3}, "here", "Title", true, false, false);
    const RasterImage first = draw(body), second = draw(body);
    // Two empty images would compare equal, so the next check means something only with pixels
    // present.
    EXPECT_FALSE(first.rgba.empty());
    // Compares the buffers inside EXPECT_TRUE, so a failure does not print them.
    EXPECT_TRUE(first.rgba == second.rgba);
}

}  // namespace

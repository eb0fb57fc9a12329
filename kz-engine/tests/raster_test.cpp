// The renderer's fonts: embedded faces only, two databases side by side on
// any thread, documents that cannot reach other files, and the conversion of
// its premultiplied pixels.
#include "kz/raster.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <unistd.h>

#include "kz/raster/unpremultiply.h"

namespace {

std::string document(const std::string& body, int width = 300, int height = 60) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + w +
           "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">" + body + "</svg>";
}

std::string text_line(const std::string& family, const std::string& text) {
    return document("<text x=\"10\" y=\"40\" font-family=\"" + family + "\" font-size=\"24\">" + text + "</text>");
}

std::size_t inked(const kz::RasterImage& image) {
    std::size_t n = 0;
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) n += image.rgba[i] != 0;
    return n;
}

std::vector<std::uint8_t> draw(const std::string& svg, const kz::FontDatabase& fonts) {
    auto image = kz::render_svg(svg, 1.0f, fonts);
    EXPECT_TRUE(image.has_value()) << svg;
    return image ? image->rgba : std::vector<std::uint8_t>{};
}

TEST(EmbeddedFonts, EveryFileIsAFontFace) {
    for (std::size_t i = 0; i < kz::kFontFileCount; ++i) {
        const auto bytes = kz::font_bytes(static_cast<kz::FontFile>(i));
        ASSERT_GT(bytes.size(), 1000u) << i;
        // TrueType outlines: the version 1.0 tag.
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[1], 1);
        EXPECT_EQ(bytes[2], 0);
        EXPECT_EQ(bytes[3], 0);
    }
}

TEST(FontDatabases, HoldOnlyTheirOwnFaces) {
    const kz::FontDatabase& card = kz::load_font_database();
    ASSERT_EQ(card.error, "");
    EXPECT_EQ(card.application_fonts, 4u);
    EXPECT_EQ(card.system_fonts, 0u);
    EXPECT_EQ(card.default_family, "Liberation Sans");
    EXPECT_EQ(&card, &kz::load_font_database());
    EXPECT_EQ(&kz::load_figure_font_database(), &kz::load_figure_font_database());
}

TEST(FontDatabases, FamiliesResolveInEachDatabase) {
    const kz::FontDatabase& card = kz::load_font_database();
    const kz::FontDatabase& figure = kz::load_figure_font_database();
    const std::string text = "Sample Wg 0.123";
    struct Case {
        const kz::FontDatabase* fonts;
        std::string a;
        std::string b;
        bool same;
    } cases[] = {
        {&figure, "system-ui, sans-serif", "DejaVu Sans", true},
        {&figure, "ui-monospace,Menlo,Consolas,monospace", "DejaVu Sans Mono", true},
        {&figure, "Liberation Sans", "DejaVu Sans", true},  // not in the figure database
        {&card, "sans-serif", "Liberation Sans", true},
        {&card, "No Such Family", "Liberation Sans", true},
        {&card, "Liberation Sans", "DejaVu Sans", false},
        {&figure, "DejaVu Sans", "DejaVu Sans Mono", false},
    };
    for (const Case& c : cases) {
        const auto a = draw(text_line(c.a, text), *c.fonts);
        const auto b = draw(text_line(c.b, text), *c.fonts);
        EXPECT_EQ(a == b, c.same) << c.a << " / " << c.b;
    }
    // The same family draws differently in the two databases.
    EXPECT_NE(draw(text_line("sans-serif", text), card), draw(text_line("sans-serif", text), figure));
}

TEST(FontDatabases, CardCharactersLiberationSansLacksComeFromDejaVuSans) {
    const kz::FontDatabase& card = kz::load_font_database();
    // A check mark and a contour integral: DejaVu Sans has both, Liberation Sans neither.
    for (const char* text : {"\u2713", "\u222E"}) {
        const auto liberation = draw(text_line("Liberation Sans", text), card);
        const auto dejavu = draw(text_line("DejaVu Sans", text), card);
        EXPECT_EQ(liberation, dejavu) << text;
        auto image = kz::render_svg(text_line("Liberation Sans", text), 1.0f, card);
        ASSERT_TRUE(image);
        EXPECT_GT(inked(*image), 20u) << text;
    }
}

TEST(FontDatabases, ThreadsDrawWithTheirOwnDatabase) {
    const std::string svg = text_line("sans-serif", "Threads 123");
    const auto card = draw(svg, kz::load_font_database());
    const auto figure = draw(svg, kz::load_figure_font_database());
    ASSERT_NE(card, figure);
    // Alternating on one thread and at the same time on others.
    bool ok[4] = {false, false, false, false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            bool good = true;
            for (int i = 0; i < 6; ++i) {
                const bool use_card = (i + t) % 2 == 0;
                auto image =
                    kz::render_svg(svg, 1.0f, use_card ? kz::load_font_database() : kz::load_figure_font_database());
                good = good && image && image->rgba == (use_card ? card : figure);
            }
            ok[t] = good;
        });
    for (auto& th : threads) th.join();
    for (bool b : ok) EXPECT_TRUE(b);
}

TEST(Render, ReferencesToFilesLoadNothing) {
    // A red picture on disk, named by a file URL and by a relative path.
    char path[] = "/tmp/kz-raster-XXXXXX.png";
    const int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    const std::string file = path;
    for (const std::string& href : {"file://" + file, file}) {
        const std::string svg =
            document("<image x=\"0\" y=\"0\" width=\"20\" height=\"20\" xlink:href=\"" + href +
                         "\"/><image x=\"30\" y=\"0\" width=\"20\" height=\"20\" href=\"" + href + "\"/>",
                     60, 20);
        auto image = kz::render_svg(svg, 1.0f, kz::load_figure_font_database());
        ASSERT_TRUE(image.has_value()) << href;
        EXPECT_EQ(inked(*image), 0u) << href;
    }
    std::remove(path);
}

// The straight values are those of the rounded float quotient the renderer
// has always stored, for every channel byte under every partial alpha
// (including channels above their alpha, which valid input never has).
TEST(Render, UnpremultiplyMatchesTheFloatQuotientForEveryPair) {
    const kz::raster_detail::UnpremultiplyTable& table = kz::raster_detail::unpremultiply_table();
    std::size_t wrong = 0;
    for (std::uint32_t a = 1; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c) {
            const float v = static_cast<float>(c) * 255.0f / static_cast<float>(a) + 0.5f;
            const std::uint8_t expected = v >= 255.0f ? 255 : static_cast<std::uint8_t>(v);
            const bool same =
                kz::raster_detail::unpremultiply_exact(c, a) == expected && table.values[a * 256 + c] == expected;
            EXPECT_TRUE(same) << "c " << c << " a " << a;
            wrong += !same;
            if (wrong > 10) return;
        }
    for (std::uint32_t c = 0; c < 256; ++c) EXPECT_EQ(table.values[c], 0) << c;
    EXPECT_EQ(kz::raster_detail::unpremultiply_exact(128, 255), 128);
    EXPECT_EQ(kz::raster_detail::unpremultiply_exact(64, 128), 128);  // half rounds up: 127.5
}

// Drawings of one size in a row on a thread share its canvas: each starts
// from a clear one, as on a thread that draws for the first time.
TEST(Render, EachDrawingStartsFromAClearCanvas) {
    const kz::FontDatabase& fonts = kz::load_figure_font_database();
    const std::string opaque = document("<rect width=\"300\" height=\"60\" fill=\"#3a7\"/>");
    const std::string partial = document(
        "<rect x=\"5.5\" y=\"5.25\" width=\"100\" height=\"20\" fill=\"#c04\" fill-opacity=\"0.4\"/>"
        "<text x=\"10\" y=\"50\" font-size=\"20\">Clear 42</text>");
    std::vector<std::uint8_t> fresh;
    std::thread([&] { fresh = draw(partial, fonts); }).join();
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(draw(opaque, fonts).size(), fresh.size());
    EXPECT_EQ(draw(partial, fonts), fresh);
    EXPECT_EQ(draw(partial, fonts), fresh);
    // A failed drawing in between leaves the next one unaffected.
    EXPECT_FALSE(kz::render_svg("<svg", 1.0f, fonts).has_value());
    EXPECT_EQ(draw(partial, fonts), fresh);
}

TEST(Render, PixelExtentRoundsUpAndLimits) {
    struct Case {
        float size, scale;
        std::uint32_t pixels;
    } cases[] = {{520, 2, 1040},
                 {340, 2, 680},
                 {520, 0.001f, 1},
                 {520, 100, 4096},
                 {0, 2, 1},
                 {10.1f, 1, 11},
                 {520, std::numeric_limits<float>::quiet_NaN(), 1},
                 {1e30f, 1e30f, 4096}};
    for (const Case& c : cases) EXPECT_EQ(kz::pixel_extent(c.size, c.scale), c.pixels) << c.size << " " << c.scale;
}

// A canvas of its own size: the document's width and height scale nothing,
// the pixels stay premultiplied, and text extents count advances.
TEST(Render, CanvasAtScaleOneAndLogicalExtents) {
    const kz::FontDatabase& fonts = kz::load_font_database();
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
        "<rect width=\"2\" height=\"2\" fill=\"#ffffff\" fill-opacity=\"0.5\"/></svg>";
    auto image = kz::render_svg_canvas(svg, 8, 6, fonts);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(image->premultiplied);
    EXPECT_EQ(image->width, 8u);
    EXPECT_EQ(image->height, 6u);
    const auto half = image->pixel(1, 1);
    EXPECT_NEAR(half[0], 128, 1);
    EXPECT_EQ(half[0], half[3]);
    EXPECT_EQ(image->pixel(2, 1)[3], 0);  // not scaled to the canvas
    EXPECT_FALSE(kz::render_svg_canvas("<svg", 8, 8, fonts).has_value());
    EXPECT_FALSE(kz::render_svg_canvas(svg, 0, 8, fonts).has_value());

    auto extent = [&](const std::string& text) {
        auto e = kz::svg_logical_extent(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"60\"><text x=\"0\" y=\"40\" "
            "font-family=\"Liberation Sans\" font-size=\"20\">" +
                text + "</text></svg>",
            fonts);
        EXPECT_TRUE(e.has_value()) << text;
        return e ? (*e)[0] + (*e)[2] : 0.0;
    };
    const double ab = extent("ab"), a_b = extent("a b");
    EXPECT_GT(ab, 10.0);
    EXPECT_GT(a_b, ab + 3.0);  // the blank's advance counts
    EXPECT_FALSE(kz::svg_logical_extent("not svg", fonts).has_value());
}

}  // namespace

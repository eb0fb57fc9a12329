// Figures into pixels: the geometry rewriting, the drawing in both themes,
// the figure list and the data folder.
#include "kestro/figures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kestro/data.h"
#include "kz/figkit.h"

namespace {

using kestro::clamp_svg_numbers;
using kestro::format_svg_number;
using kestro::rewrite_path;
using kestro::rewrite_svg_geometry;

TEST(SvgNumbers, ClampsTokensBeyondTheLimit) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"250000", "100000"},
        {"-3e5", "-100000"},
        {"+250000", "100000"},
        {"99999.5", "99999.5"},
        {"100000", "100000"},
        {"1.5.5", "1.5.5"},
        {"1e999", "0"},
        {"-1e999", "0"},
        {"1e-999", "1e-999"},
        {"10-250000", "10-100000"},
        {"stroke-width", "stroke-width"},
        {"M 200000,3 L -7e6 1e", "M 100000,3 L -100000 1e"},
        {"e5 -", "e5 -"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(clamp_svg_numbers(c.in), c.out) << c.in;
}

TEST(SvgNumbers, FormatsWithAtMostTwoDecimals) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {{100000, "100000"}, {0.004, "0"},         {2.5, "2.5"}, {1.239, "1.24"},
                 {-0.001, "-0"},     {-100000, "-100000"}, {0, "0"},     {4520, "4520"}};
    for (const Case& c : cases) EXPECT_EQ(format_svg_number(c.x), c.text) << c.x;
}

TEST(SvgGeometry, RewritesOnlyGeometryAttributesAfterABlank) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<circle cx=\"5000000\" cy=\"3\"/>", "<circle cx=\"100000\" cy=\"3\"/>"},
        {"<circle\ncx=\"5000000\"/>", "<circle\ncx=\"5000000\"/>"},
        {"<circle\tcx=\"5000000\"/>", "<circle\tcx=\"5000000\"/>"},
        {"<rect data-x=\"5000000\" width=\"-200000\"/>", "<rect data-x=\"5000000\" width=\"-100000\"/>"},
        {"<text class=\"a250000\" x=\"1e400\">250000</text>", "<text class=\"a250000\" x=\"0\">250000</text>"},
        {"<polyline points=\"0,0 300000,1\"/>", "<polyline points=\"0,0 100000,1\"/>"},
        {"<path d=\"M 0 0 L 5000 0\"/>", "<path d=\"M0,0 L4520,0\"/>"},
        {"<rect x=\"250000\" y=\"250000", "<rect x=\"100000\" y=\"250000"},
        {"<rect x=\"1\" y=\"2\"", "<rect x=\"1\" y=\"2\""},
    };
    for (const Case& c : cases) EXPECT_EQ(rewrite_svg_geometry(c.in), c.out) << c.in;
}

TEST(SvgGeometry, ClipsLongPolylinesToTheWindow) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"M 0 0 L 5000 0", "M0,0 L4520,0"},
        {"M 10 10 L 20 20", "M 10 10 L 20 20"},
        {"m 10 10 l 5000 0", "m 10 10 l 5000 0"},
        {"M 9000 9000 L 9500 9500", "M0,0"},
        // Leaves the window and comes back: a new move where it re-enters.
        {"M0,0 L6000,0 L6000,100 L0,100", "M0,0 L4520,0 M4520,100 L0,100"},
        // Starts outside: the first line is clipped to where it enters.
        {"M-5000,0 L0,0", "M-4000,0 L0,0"},
        // A path that starts with a line treats it as a move.
        {"L0,0 L5000,0", "M0,0 L4520,0"},
        // Every later pair of a move is a line.
        {"M0,0 5000,0", "M0,0 L4520,0"},
        {"M0,0L1e4,-1e4", "M0,0 L4000,-4000"},
        // Not simple: odd counts, other commands, numbers before a command.
        {"M 0 0 L 5000", "M 0 0 L 5000"},
        {"M 0 0 C 5000 0 1 1 2 2", "M 0 0 C 5000 0 1 1 2 2"},
        {"M 0 0 H 500000", "M 0 0 H 100000"},
        {"5 M 0 0 L 5000 0", "5 M 0 0 L 5000 0"},
        {"M 0 0 L 1.2.3 5000", "M 0 0 L 1.2.3 5000"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(rewrite_path(c.in), c.out) << c.in;
}

// A framed figure holding one rectangle of each dark-swapped grey.
std::string grey_figure() {
    return kz::svg_root("kzm-greys", "Greys", "Three greys.", 340,
                        "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" style=\"fill:#85828f\"/>"
                        "<rect x=\"100\" y=\"0\" width=\"100\" height=\"100\" style=\"fill:#7f7c8a\"/>"
                        "<rect x=\"200\" y=\"0\" width=\"100\" height=\"100\" style=\"fill:#8a8794\"/>");
}

TEST(RasterizeFigure, CanvasFollowsTheScaleWithinItsLimits) {
    const std::string svg = grey_figure();
    struct Case {
        float scale;
        std::uint32_t width, height;
    } cases[] = {{2.0f, 1040, 680}, {1.0f, 520, 340}, {0.001f, 1, 1}, {100.0f, 4096, 4096}};
    for (const Case& c : cases) {
        auto image = kestro::rasterize_figure(svg, false, c.scale);
        ASSERT_TRUE(image) << c.scale;
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->svg_size[0], 520.0f);
        EXPECT_EQ(image->svg_size[1], 340.0f);
        EXPECT_EQ(image->rgba.size(), std::size_t{c.width} * c.height * 4);
    }
}

TEST(RasterizeFigure, DarkThemeSwapsTheGreysBeforeDrawing) {
    using Px = std::array<std::uint8_t, 4>;
    const std::string svg = grey_figure();
    auto light = kestro::rasterize_figure(svg, false, 1.0f);
    auto dark = kestro::rasterize_figure(svg, true, 1.0f);
    ASSERT_TRUE(light && dark);
    EXPECT_EQ(light->pixel(50, 50), (Px{0x85, 0x82, 0x8f, 255}));
    EXPECT_EQ(light->pixel(150, 50), (Px{0x7f, 0x7c, 0x8a, 255}));
    EXPECT_EQ(light->pixel(250, 50), (Px{0x8a, 0x87, 0x94, 255}));
    EXPECT_EQ(dark->pixel(50, 50), (Px{0xb4, 0xb1, 0xbf, 255}));
    EXPECT_EQ(dark->pixel(150, 50), (Px{0xb9, 0xb6, 0xc4, 255}));
    EXPECT_EQ(dark->pixel(250, 50), (Px{0xa1, 0x9e, 0xac, 255}));
    // Nothing drawn stays four zero bytes.
    EXPECT_EQ(dark->pixel(400, 300), (Px{0, 0, 0, 0}));
    EXPECT_EQ(kestro::dark_theme_greys("#8a8794 #8a8794 #85828f"), "#a19eac #a19eac #b4b1bf");
}

TEST(RasterizeFigure, HugeGeometryIsDrawnWithinTheWindow) {
    const std::string svg = kz::svg_root("kzm-huge", "", "", 340,
                                         "<path d=\"M 0 170 L 1e300 170\" style=\"stroke:#123456;stroke-width:4\"/>"
                                         "<circle cx=\"1e308\" cy=\"10\" r=\"5\"/>");
    auto image = kestro::rasterize_figure(svg, false, 1.0f);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(260, 170)[3], 255);
}

TEST(RasterizeFigure, GivesNothingForWhatCannotBeDrawn) {
    for (const char* svg : {"", "<svg", "not a document", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>"})
        EXPECT_FALSE(kestro::rasterize_figure(svg, false, 1.0f).has_value()) << svg;
}

TEST(FigureList, KeepsEveryElementAndDrawsEach) {
    const std::string good = kz::json::write(kz::json::Value::string(grey_figure()));
    const std::string list = "[{\"slug\":\"a\",\"kind\":\"k\",\"title\":\"A\",\"svg\":" + good +
                             ",\"caption\":\"c\"},{\"slug\":\"b\",\"title\":7},{\"svg\":\"<svg\"},3]";
    const auto figures = kestro::figures_from_json(list, false, 2.0f);
    ASSERT_EQ(figures.size(), 4u);
    EXPECT_EQ(figures[0].slug, "a");
    EXPECT_EQ(figures[0].title, "A");
    EXPECT_EQ(figures[0].caption, "c");
    ASSERT_TRUE(figures[0].image);
    EXPECT_EQ(figures[0].image->width, 1040u);
    EXPECT_EQ(figures[1].slug, "b");
    EXPECT_EQ(figures[1].title, "");
    EXPECT_EQ(figures[1].svg, "");
    EXPECT_FALSE(figures[1].image);
    EXPECT_FALSE(figures[2].image);
    EXPECT_EQ(figures[3].slug, "");
    for (const char* text : {"", "not json", "{\"svg\":\"x\"}", "[1,"})
        EXPECT_TRUE(kestro::figures_from_json(text, false, 2.0f).empty()) << text;
}

TEST(DataFolder, FollowsTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string folder;
    } cases[] = {
        {"/x", "/h", "/x/kestro"},
        {"", "/h", "/h/.local/share/kestro"},
        {nullptr, "/h", "/h/.local/share/kestro"},
        {nullptr, nullptr, "/t/kestro-" + std::to_string(::geteuid())},
        {"", nullptr, "/t/kestro-" + std::to_string(::geteuid())},
    };
    for (const Case& c : cases) EXPECT_EQ(kestro::data_folder_for(c.xdg, c.home, "/t").string(), c.folder);
}

// The data folder is the user's own or none: made closed to others, closed
// when it was open, and refused when another user owns it or, where a link
// is not taken, when it is a link.
TEST(DataFolder, PrivateOrNone) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "kestro-private-test";
    std::filesystem::remove_all(root);
    const auto mode = [](const std::filesystem::path& p) {
        struct stat info {};
        ::stat(p.c_str(), &info);
        return info.st_mode & 0777;
    };
    EXPECT_TRUE(kestro::make_private_folder(root / "a" / "kestro", false));
    EXPECT_EQ(mode(root / "a" / "kestro"), 0700u);
    std::filesystem::create_directories(root / "open");
    ::chmod((root / "open").c_str(), 0777);
    EXPECT_TRUE(kestro::make_private_folder(root / "open", false));
    EXPECT_EQ(mode(root / "open"), 0700u);
    std::filesystem::create_symlink(root / "open", root / "link");
    EXPECT_FALSE(kestro::make_private_folder(root / "link", false));
    EXPECT_TRUE(kestro::make_private_folder(root / "link", true));
    std::ofstream(root / "file") << "x";
    EXPECT_FALSE(kestro::make_private_folder(root / "file", true));
    if (::geteuid() == 0) {
        // Planted by another user (here made so by changing its owner).
        std::filesystem::create_directories(root / "theirs");
        ASSERT_EQ(::chown((root / "theirs").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(kestro::make_private_folder(root / "theirs", true));
    }
    std::filesystem::remove_all(root);
}

TEST(DataFolderDeathTest, IsMadeOnceOnFirstUse) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "kestro-folder-test";
    std::filesystem::remove_all(root);
    EXPECT_EXIT(
        {
            setenv("XDG_DATA_HOME", root.c_str(), 1);
            const std::filesystem::path first = kestro::data_folder();
            setenv("XDG_DATA_HOME", "/elsewhere", 1);
            const bool same = kestro::data_folder() == first && first == root / "kestro";
            std::exit(same && std::filesystem::is_directory(first) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(root);
}

}  // namespace

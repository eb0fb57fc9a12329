// Figures into pixels: the geometry rewriting, the drawing in both themes,
// the figure list and the data folder.
#include "kestro/figures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "kestro/app.h"
#include "kestro/compute.h"
#include "kestro/data.h"
#include "kz/figkit.h"
#include "kz/figures.h"
#include "kz/text.h"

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
    // Text on coloured cells turns light on the dark theme's cells.
    EXPECT_EQ(kestro::dark_theme_greys("#1f1d24"), "#f3f1f8");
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

// ---- Figure text at the window's sizes ----------------------------------------------

// The font sizes of a text, in the order written: the root's default, the
// stylesheet's, then those set on single texts.
std::vector<double> font_sizes(std::string_view svg) {
    std::vector<double> out;
    for (std::size_t at = 0; (at = svg.find("font-size", at)) != std::string_view::npos;) {
        at += 10;
        if (at < svg.size() && svg[at] == '"') ++at;
        out.push_back(std::stod(std::string(svg.substr(at, 12))));
    }
    return out;
}

TEST(FigureText, SizesMoveIntoTheWindowsSpan) {
    const std::string svg =
        "<svg viewBox=\"0 0 520 340\" font-size=\"12\" width=\"520\" height=\"340\"><style>.a{font-size:14px}"
        ".b{fill:#000;font-size:15px;font-weight:600}</style><text class=\"a\">1</text>"
        "<text font-size=\"8\">2</text><text font-size=\"20\">3</text></svg>";
    struct Case {
        float scale;
        std::vector<double> sizes;  // root, .a, .b, the two single texts
    } cases[] = {
        // Shown at its own size: the default grows to the small text, the
        // largest shrink to the body text, a fitted small size stays.
        {1.0f, {12.5, 14, 14.5, 8, 14.5}},
        // Shown twice as large: every size at the body text.
        {2.0f, {7.25, 7.25, 7.25, 7.25, 7.25}},
        // Shown half as large: grown by at most kFigureTextGrowth, a fitted
        // size not at all.
        {0.5f, {12 * kz::kFigureTextGrowth, 14 * kz::kFigureTextGrowth, 15 * kz::kFigureTextGrowth, 8, 20}},
    };
    for (const Case& c : cases) {
        const std::vector<double> sizes = font_sizes(kestro::fit_figure_text(svg, c.scale, {12.5f, 14.5f}));
        ASSERT_EQ(sizes.size(), c.sizes.size()) << c.scale;
        for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_NEAR(sizes[i], c.sizes[i], 0.006) << c.scale << " " << i;
    }
    // Without the window's sizes the text stays as the figure wrote it.
    EXPECT_EQ(kestro::fit_figure_text(svg, 2.0f, {}), svg);
    EXPECT_EQ(kestro::window_figure_text(2.0f).smallest_px, 25.0f);
    EXPECT_EQ(kestro::window_figure_text(2.0f).largest_px, 29.0f);
}

// The ink rows of the text of a figure's band of rows: the figure drawn with
// its text less the figure drawn without it.
std::pair<std::uint32_t, std::uint32_t> text_rows(const kz::RasterImage& with, const kz::RasterImage& without,
                                                  std::uint32_t from, std::uint32_t to) {
    std::uint32_t top = to, bottom = from;
    for (std::uint32_t y = from; y < to && y < with.height; ++y)
        for (std::uint32_t x = 0; x < with.width; ++x)
            if (std::abs(int(with.pixel(x, y)[3]) - int(without.pixel(x, y)[3])) > 96) {
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    return {top, bottom};
}

// The tick labels of a real figure, drawn as the figures tab draws it at the
// width a small and a large window show it, are as tall as the window's
// small text and no taller than its body text.
TEST(FigureText, TickLabelsAreAsTallAsTheWindowsText) {
    const kestro::NativeModel& model = kestro::native_models()[0];
    const auto page = kestro::load_capability_page("ctrl_lqr");
    ASSERT_TRUE(page);
    const kestro::RequestRun run = kestro::run_request(model, "ctrl_lqr", page->inputs, page->target);
    const std::vector<kestro::FigureEntry> figures = kestro::build_figures(model.model, run.request, false, 1.0f);
    ASSERT_FALSE(figures.empty());
    std::string bare = figures[0].svg;  // every text left out
    for (std::size_t at; (at = bare.find("<text")) != std::string::npos;)
        bare.erase(at, bare.find("</text>", at) + 7 - at);

    // The height of the tick labels' digits per pixel of font size, from a
    // "0" of their class drawn 100 pixels large.
    const std::string zero = kz::svg_root(
        "kzm-zero", "", "", 340, "<text class=\"kzp-t\" style=\"font-size:100px\" x=\"10\" y=\"200\">0</text>");
    const auto big = kestro::rasterize_figure(zero, false, 1.0f);
    const auto blank = kestro::rasterize_figure(kz::svg_root("kzm-zero", "", "", 340, ""), false, 1.0f);
    ASSERT_TRUE(big && blank);
    const auto [zero_top, zero_bottom] = text_rows(*big, *blank, 0, 340);
    const float digit = static_cast<float>(zero_bottom - zero_top) / 100.0f;
    ASSERT_GT(digit, 0.6f);
    struct Case {
        float shown_points;  // the figure's width on screen
        float pixels_per_point;
    } cases[] = {{420, 1}, {420, 2}, {1100, 1}, {640, 2}};
    for (const Case& c : cases) {
        const std::uint32_t width = kestro::figure_pixel_width(c.shown_points, c.pixels_per_point);
        const float scale = static_cast<float>(width) / 520.0f;
        const kestro::FigureText text = kestro::window_figure_text(c.pixels_per_point);
        const auto with = kestro::rasterize_figure(figures[0].svg, false, scale, text);
        const auto without = kestro::rasterize_figure(bare, false, scale, text);
        ASSERT_TRUE(with && without);
        // The x axis's tick labels: digits and minus signs below the plot.
        const auto [top, bottom] = text_rows(*with, *without, static_cast<std::uint32_t>(280 * scale),
                                             static_cast<std::uint32_t>(304 * scale));
        ASSERT_LT(top, bottom) << c.shown_points;
        const float height = static_cast<float>(bottom - top);
        EXPECT_GE(height + 0.5f, digit * 12.5f * c.pixels_per_point) << c.shown_points << " points";
        EXPECT_LE(height - 1, digit * 14.5f * c.pixels_per_point) << c.shown_points << " points";
    }
}

// ---- The figures of every worked example ---------------------------------------------

// The texts of the elements of one class, in order.
std::vector<std::string> texts_of(const std::string& svg, const std::string& open) {
    std::vector<std::string> out;
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const std::size_t from = svg.find('>', at) + 1;
        out.push_back(svg.substr(from, svg.find('<', from) - from));
    }
    return out;
}

// The class of the swatch drawn just before a legend entry's label.
std::string swatch_before(const std::string& svg, std::size_t label_at) {
    const std::size_t rect = svg.rfind("<rect class=\"", label_at);
    return rect == std::string::npos ? "" : svg.substr(rect + 13, svg.find('"', rect + 13) - rect - 13);
}

// Every worked example's figures as a reader sees them: no picture and no
// title twice, the real part across wherever the imaginary part is an axis,
// stable and unstable in the good and bad colours, complex numbers written
// with i as the answer writes them, and axes titled by meanings rather than
// by the capability's identifiers.
TEST(WorkedExampleFigures, EveryAnswerShowsItsFiguresReadably) {
    const kestro::NativeModel& model = kestro::native_models()[0];
    std::size_t figures = 0;
    for (const kestro::IndexTopic& topic : kestro::index_model("control_systems")->topics)
        for (const kestro::IndexCap& cap : topic.caps) {
            const auto page = kestro::load_capability_page(cap.key);
            ASSERT_TRUE(page) << cap.key;
            const kestro::RequestRun run = kestro::run_request(model, cap.key, page->inputs, page->target);
            ASSERT_TRUE(run.answer.solved) << cap.key;
            const auto list = kz::json::parse(kz::figures_json(model.model(), run.request));
            ASSERT_TRUE(list.ok() && list.value().is_array()) << cap.key;
            std::set<std::string> titles, pictures, kinds;
            std::set<std::string> identifiers;
            for (const kestro::PageInput& in : page->inputs)
                if (in.symbol.find('_') != std::string::npos) identifiers.insert(in.symbol);
            for (const kestro::AnswerRow& row : run.answer.values)
                if (row.symbol.find('_') != std::string::npos) identifiers.insert(row.symbol);
            for (const kz::json::Value& f : list.value().items()) {
                ++figures;
                const std::string title = f.find("title")->as_string();
                const std::string svg = f.find("svg")->as_string();
                const std::string where = cap.key + ": " + title;
                EXPECT_TRUE(titles.insert(title).second) << where << " twice";
                kinds.insert(f.find("kind")->as_string());
                // The picture: the body without its ids.
                std::string body = svg.substr(svg.find("</desc>"));
                for (std::size_t at; (at = body.find("id=\"")) != std::string::npos;)
                    body.erase(at, body.find('"', at + 4) + 1 - at);
                for (std::size_t at; (at = body.find("url(#")) != std::string::npos;)
                    body.erase(at, body.find(')', at) + 1 - at);
                EXPECT_TRUE(pictures.insert(body).second) << where << ": the same picture twice";

                const std::vector<std::string> x_titles = texts_of(svg, "<text class=\"kzp-l\" x=\"300.0\" y=\"326\"");
                const std::vector<std::string> y_titles = texts_of(svg, "<text class=\"kzp-l\" transform=");
                // A map over a complex point (both axes parts of one point)
                // has the real part across, the imaginary part up.
                const auto names = [](const std::vector<std::string>& t, const char* part) {
                    return std::any_of(t.begin(), t.end(), [&](const std::string& x) {
                        return kz::lower_text(x).find(part) != std::string::npos;
                    });
                };
                EXPECT_FALSE(names(x_titles, "imaginary part") && names(y_titles, "real part"))
                    << where << ": imaginary part across, real part up";
                for (const std::string& x : x_titles) EXPECT_FALSE(identifiers.contains(x)) << where << ": " << x;
                for (const std::string& y : y_titles) EXPECT_FALSE(identifiers.contains(y)) << where << ": " << y;
                for (const std::string& text : {title, svg, f.find("caption")->as_string()})
                    for (std::size_t at = text.find('j'); at != std::string::npos; at = text.find('j', at + 1))
                        if (at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1])) &&
                            (at + 1 == text.size() || !std::isalnum(static_cast<unsigned char>(text[at + 1])))) {
                            ADD_FAILURE() << where << ": a complex number with j: " << text.substr(at - 6, 12);
                        }
                // Verdicts in the verdict colours, swatch and cells alike.
                for (std::size_t at = svg.find("<text class=\"kzp-lt\""); at != std::string::npos;
                     at = svg.find("<text class=\"kzp-lt\"", at + 1)) {
                    const std::size_t from = svg.find('>', at) + 1;
                    const std::string label = svg.substr(from, svg.find('<', from) - from);
                    const kz::Tone tone = kz::verdict_tone("", label);
                    if (tone == kz::Tone::plain) continue;
                    const std::string swatch = swatch_before(svg, at);
                    EXPECT_TRUE(tone == kz::Tone::good ? swatch == "kzp-bg" || swatch == "kzp-sg"
                                                       : swatch == "kzp-br" || swatch == "kzp-sr")
                        << where << ": " << label << " drawn as " << swatch;
                }
            }
            EXPECT_FALSE(kinds.contains("points") && kinds.contains("vectors")) << cap.key << ": the vectors twice";
        }
    EXPECT_GT(figures, 200u);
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

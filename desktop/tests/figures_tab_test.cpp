// The figures tab, the figure jobs, the enlarged figure window, the figure
// actions and the explanation tab's formula rows, on a toolkit context
// without a window: the page of the lag compensator design with its computed
// figures, and textures from a fake shell.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app_fixture.h"
#include "kestro/app.h"
#include "kestro/compute.h"
#include "kestro/figures.h"
#include "kestro/math.h"

namespace {

using kestro::FigureTexture;
using kestro::ItemRef;
using kestro::OpenPage;
using kestro::PageFigure;
using kestro::Rect;
using kestro::test::FakeShell;
using kz::json::Value;

// Copies rather than moves: the raster is const, and the rasters of lag_design() serve every
// test's upload.
kestro::Image image_of(const kestro::RasterImage& raster) {
    return kestro::Image{static_cast<int>(raster.width), static_cast<int>(raster.height), raster.rgba};
}

// The lag design's answer and figures, computed once (light theme).
struct Computed {
    kestro::CapabilityPage page;
    kestro::ComputedAnswer answer;
    std::vector<kestro::FigureEntry> figures;
};
// The static local is built at the first call and then shared, so the slow request and drawing
// happen once per test program. It is const because later tests read the same data; what a test
// wants to change it changes on the page from open_lag_design().
const Computed& lag_design() {
    static const Computed computed = [] {
        Computed c;
        // The dereference takes for granted that the capability exists; there is no fallback for
        // an unknown key.
        c.page = *kestro::load_capability_page("ctrl_lag_design");
        kestro::RequestRun run =
            kestro::run_request(kestro::native_models()[0], c.page.key, c.page.inputs, c.page.target);
        c.answer = run.answer;
        // The figures are built from run.request, the request as the run prepared it, so they
        // belong to the same inputs as the answer beside them.
        c.figures = kestro::build_figures(kestro::native_models()[0].model, run.request, false, 2.0f);
        return c;
    }();
    return computed;
}

// The open page as the frame builds it from an answer: the first images as
// tab textures, the sizes in points.
std::shared_ptr<OpenPage> open_lag_design(kestro::Shell& shell) {
    // Gives a new page at each call, with its own figure list. Tests may therefore resize the
    // list, retitle figures or spoil an SVG without touching the shared computed data.
    const Computed& c = lag_design();
    auto page = std::make_shared<OpenPage>();
    page->key = c.page.key;
    page->page = c.page;
    page->answer = c.answer;
    page->cap_data = kestro::cap_data("control_systems", c.page.key);
    for (std::size_t i = 0; i < c.figures.size(); ++i) {
        const kestro::FigureEntry& entry = c.figures[i];
        PageFigure figure;
        figure.slug = entry.slug;
        figure.title = entry.title;
        figure.caption = entry.caption;
        figure.svg = entry.svg;
        figure.width = 520;
        figure.height = 340;
        // Width 0 stands for "not drawn yet". Pixel widths start at 96, so a drawn width of 0
        // differs from every width a frame can ask for, and the first frame starts a job.
        figure.tab.drawn = FigureTexture::Drawn{0, false};
        if (entry.image) {
            figure.tab.texture = kestro::upload_figure_textures(shell, "fig", image_of(*entry.image));
            figure.tab.drawn = FigureTexture::Drawn{entry.image->width, false};
            // The lower bound of 1 keeps height / width a usable aspect even when an image reports
            // a size of 0.
            figure.width = std::max(entry.image->svg_size[0], 1.0f);
            figure.height = std::max(entry.image->svg_size[1], 1.0f);
        }
        page->figures.push_back(std::move(figure));
    }
    return page;
}

// One toolkit context serves the whole program and is created on first use. Input state set by one
// test would reach the next, which is why SetUp makes it current and TearDown puts mouse and keys
// back.
kestro::HeadlessGui& gui() {
    static kestro::HeadlessGui g;
    return g;
}

class FiguresTab : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::SetCurrentContext(gui().context());
        // Fills io.KeyMap, which the arrow key test reads to find the indices of its keys.
        kestro::map_keys(ImGui::GetIO());
        kestro::apply_theme(false);
        app_.shell = &shell_;
        app_.dark_theme = false;
        app_.compute_generation = 3;
        // Set before the page is opened, because open_lag_design() already uploads textures
        // through this shell.
        shell_.stand_in_textures = true;
        page_ = open_lag_design(shell_);
        app_.view.kind = kestro::View::Kind::capability;
        // The view and page_ share one object, so what a test changes through page_ is what the
        // app draws and acts on.
        app_.view.page = page_;
    }
    void TearDown() override {
        // The jobs still in flight finish before their channel goes.
        int in_flight = 0;
        // Each figure has two independent slots, one for the tab and one for the enlarged window,
        // and either can have a job running. A test must not drop a figure while its job runs, or
        // the job would be missing from this count.
        for (const PageFigure& figure : page_->figures)
            in_flight += (figure.tab.in_flight ? 1 : 0) + (figure.window.in_flight ? 1 : 0);
        EXPECT_EQ(apply_figure_jobs(in_flight), in_flight);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        io.MouseDown[0] = false;
        for (bool& key : io.KeysDown) key = false;
        // An empty frame lets the toolkit take in the released button and keys, so that the next
        // test's first press counts as a new one.
        frame([] {});
    }

    // One frame: a fresh window state and `draw` inside a full-screen window.
    template <class Draw>
    void frame(Draw draw, ImVec2 screen = ImVec2(1320, 860)) {
        // The display size and time step are set before each frame because there is no real window
        // to supply them. Time advances by a fixed 1/60 second, whatever the test spent waiting
        // for jobs.
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = screen;
        io.DeltaTime = 1.0f / 60.0f;
        kestro::test::panel_window(app_, Rect{0, 0, screen.x, screen.y}, ImGui::GetStyle().WindowPadding, draw,
                                   "##page", ImGuiWindowFlags_NoBackground);
    }
    void tab_frame(Rect rect) {
        // The palette is chosen from app_.dark_theme at draw time, so a test switches theme by
        // setting that flag and drawing another frame.
        frame([&] { kestro::figures_tab(app_, kestro::palette(app_.dark_theme), rect, *page_); });
    }
    void enlarged_frame(ImVec2 screen) {
        frame(
            [&] {
                kestro::enlarged_figure_window(app_, kestro::palette(app_.dark_theme), Rect{0, 0, screen.x, screen.y});
            },
            screen);
    }
    // Waits for the figure jobs in flight and applies their images as the
    // frame update does; gives the number applied.
    int apply_figure_jobs(int expected) {
        // Polls without blocking, so a lost job ends in a count below `expected` after 20 seconds
        // instead of a hang. With `expected` 0 it returns at once and leaves the channel unread.
        int applied = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (applied < expected && std::chrono::steady_clock::now() < deadline) {
            std::optional<kestro::JobResult> message = app_.jobs_rx.try_receive();
            if (!message) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // std::get throws if another kind of message arrives, and at() throws if the figure is
            // gone, so either surprise fails the test instead of changing the wrong figure.
            const auto& drawn = std::get<kestro::FigureDrawn>(*message);
            PageFigure& figure = page_->figures.at(drawn.index);
            // The job carries its figure's index and whether it was for the enlarged window;
            // together they name the slot that asked for it.
            FigureTexture& slot = drawn.enlarged ? figure.window : figure.tab;
            slot.in_flight.reset();
            // A failed drawing brings no image and leaves the texture as it was. The width and
            // theme are recorded below all the same, and this is what stops later frames from
            // asking again.
            if (drawn.image) slot.texture = kestro::upload_figure_textures(shell_, "fig", image_of(*drawn.image));
            slot.drawn = FigureTexture::Drawn{drawn.width, drawn.dark};
            ++applied;
        }
        return applied;
    }
    // Needs three frames: the pointer arrives, the button goes down, the button comes up. The
    // toolkit finds presses and releases by comparing frames, so merging them would lose the
    // click. The rectangle is taken by value because callers pass an entry of regions(), which the
    // frames drawn here renew.
    void click_at(Rect rect, const std::function<void()>& draw, ImVec2 screen = ImVec2(1320, 860)) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2((rect.left + rect.right) * 0.5f, (rect.top + rect.bottom) * 0.5f);
        frame(draw, screen);
        io.MouseDown[0] = true;
        frame(draw, screen);
        io.MouseDown[0] = false;
        frame(draw, screen);
    }
    // The regions of the last frame drawn. The next frame replaces them, so tests copy a rectangle
    // out before they draw again.
    const std::map<std::string, Rect>& regions() const { return app_.window_state.regions; }

    // Declared before app_ and page_ because members are destroyed in reverse order: the app
    // points to this shell, and the page's textures were uploaded through it.
    FakeShell shell_;
    kestro::DesktopApp app_;
    std::shared_ptr<OpenPage> page_;
};

// ---- Layout rules --------------------------------------------------------------------

TEST(FigureLayout, TheGridWithTheLargestFiguresWinsAndTiesKeepFewerColumns) {
    struct Case {
        std::size_t count;
        float aspect, width, height;
        kestro::FigureTabGrid grid;
    };
    // The expected sizes allow 12 points between cells and 24 for the title above each figure. In
    // the first case two columns give (510 - 12) / 2 = 249, while one column gives (400 - 12 - 2 x
    // 24) / 2 = 170. In the fourth, both arrangements give 100 and the single column is kept.
    const Case cases[] = {
        {2, 1.0f, 510, 400, {2, 249}},  // one column: 170 points
        {2, 1.0f, 512, 400, {2, 250}},
        {3, 0.5f, 900, 200, {3, 292}},  // wide and low: 69.3, 140, 292
        {2, 1.0f, 212, 260, {1, 100}},  // 100 either way
        {4, 0.5f, 100, 100, {2, 40}},   // one column has no room for four
        {2, 1.0f, 10, 10, {1, 0}},      // nothing fits
        {1, 340.0f / 520, 300, 2000, {1, 300}},
    };
    for (const Case& c : cases) {
        const kestro::FigureTabGrid grid = kestro::choose_figure_grid(c.count, c.aspect, c.width, c.height);
        EXPECT_EQ(grid.columns, c.grid.columns) << c.count << " in " << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(grid.size, c.grid.size) << c.count << " in " << c.width << "x" << c.height;
    }
    // Smaller grid figures could not show their text at the window's size.
    EXPECT_TRUE(kestro::shows_one_at_a_time(2, 399.0f));
    // The limit belongs to the grid: 400 points still count as large enough, 399 do not.
    EXPECT_FALSE(kestro::shows_one_at_a_time(2, 400.0f));
    EXPECT_FALSE(kestro::shows_one_at_a_time(1, 20.0f));  // a single figure never
    EXPECT_TRUE(kestro::shows_one_at_a_time(3, 0.0f));
}

TEST(FigureLayout, PixelWidthsComeInStepsOfFortyEight) {
    struct Case {
        float points, ppp;
        std::uint32_t pixels;
    };
    // Widths in pixels are rounded up to a multiple of 48 and kept within 96 to 4096. 300 points
    // at 2 pixels each are 600, which becomes 13 x 48 = 624; 480 is already 10 x 48 and stays.
    // 4090 would round up to 4128, so the upper limit applies, although 4096 is no multiple of 48.
    // NaN ends at the lower limit.
    const Case cases[] = {
        {300, 2, 624}, {20, 1, 96},   {0, 1, 96},      {-40, 1, 96},        {NAN, 1, 96},
        {480, 1, 480}, {481, 1, 528}, {5000, 1, 4096}, {INFINITY, 1, 4096}, {4090, 1, 4096},
    };
    for (const Case& c : cases) EXPECT_EQ(kestro::figure_pixel_width(c.points, c.ppp), c.pixels) << c.points;
}

TEST(FigureLayout, TheEnlargedWindowFitsTheScreen) {
    struct Case {
        float screen_w, screen_h, ppp;
        float display_w, display_h;
        std::uint32_t pixels;
    };
    // Where the scale is not held, the height is 0.8 of the screen's less 90: 0.8 x 800 - 90 =
    // 550. A screen 100 high would give -10, so the scale stops at 0.2 and the figure is 0.2 x 340
    // = 68 high, larger than that screen leaves room for. The pixel column then follows the 48
    // steps: 841.2 becomes 18 x 48 = 864.
    const Case cases[] = {
        {1000, 800, 1, 841.2f, 550.0f, 864},     {1600, 1000, 2, 1085.88f, 710.0f, 2208},
        {300, 200, 1, 107.06f, 70.0f, 144},      {100, 100, 1, 104.0f, 68.0f, 144},  // held at scale 0.2
        {7680, 4320, 4, 5148.0f, 3366.0f, 4096},
    };
    for (const Case& c : cases) {
        const float s = kestro::enlarged_display_scale(c.screen_w, c.screen_h, 520, 340);
        EXPECT_NEAR(s * 520, c.display_w, 0.05f) << c.screen_w;
        EXPECT_NEAR(s * 340, c.display_h, 0.05f) << c.screen_w;
        EXPECT_EQ(kestro::figure_pixel_width(s * 520, c.ppp), c.pixels) << c.screen_w;
    }
}

TEST(FigureLayout, TabTitlesAreCutAfterThirtyFourCharacters) {
    const std::string t34 = "Closed-loop step response, lag 1234";  // 35
    ASSERT_EQ(t34.size(), 35u);
    // A title that is too long keeps 32 characters and gains the ellipsis, 33 in all, so the
    // result is shorter than the longest title left whole.
    EXPECT_EQ(kestro::figure_tab_label(t34), "Closed-loop step response, lag 1…");
    EXPECT_EQ(kestro::figure_tab_label(t34.substr(0, 34)), t34.substr(0, 34));
    EXPECT_EQ(kestro::figure_tab_label(""), "");
    // Characters, not bytes: 34 Greek letters stay whole, 35 are cut after 32.
    std::string greek;
    // Each omega takes two bytes in UTF-8, so these 34 characters are 68 bytes; a limit counted in
    // bytes would cut them, perhaps in the middle of a letter.
    for (int i = 0; i < 34; ++i) greek += "ω";
    EXPECT_EQ(kestro::figure_tab_label(greek), greek);
    std::string cut;
    for (int i = 0; i < 32; ++i) cut += "ω";
    EXPECT_EQ(kestro::figure_tab_label(greek + "ω"), cut + "…");
}

TEST(FigureLayout, TheMessageSaysWhyThereIsNoFigure) {
    // One page is changed step by step, so each message also shows which state goes before which.
    OpenPage page;
    EXPECT_EQ(kestro::figures_message(page), "The figures appear with the answer.");
    page.answer = kestro::ComputedAnswer{};
    EXPECT_EQ(kestro::figures_message(page), "No figure: these inputs were not computed.");
    page.answer->solved = true;
    EXPECT_EQ(kestro::figures_message(page), "No figure is drawn for these inputs.");
    // The answer is still there and solved, yet the message changes: a running computation goes
    // before whatever the previous answer says.
    page.computing = true;
    EXPECT_EQ(kestro::figures_message(page), "Drawing the figures");
}

// ---- The tab ----------------------------------------------------------------------------

TEST_F(FiguresTab, TwoFiguresGoOneAtATimeBelowFourHundredPoints) {
    ASSERT_GE(page_->figures.size(), 2u);
    // The column count depends on the number of figures, so it is fixed at two here, whatever the
    // design produces.
    page_->figures.resize(2);
    const float aspect = page_->figures[0].height / page_->figures[0].width;
    // The figure area is the card less 18 + 18 across and 14 + 14 + 28 down;
    // with 300 points of height two columns give the best size.
    const auto card = [](float area_width) { return Rect{100, 100, 100 + area_width + 36, 100 + 300 + 56}; };
    // Two columns in 810 points get (810 - 12) / 2 = 399 each, one below the limit of 400. The
    // card for 812 points further down gives exactly 400 and so switches to the grid.
    ASSERT_EQ(kestro::choose_figure_grid(2, aspect, 810, 300), (kestro::FigureTabGrid{2, 399}));

    tab_frame(card(810));
    EXPECT_TRUE(app_.window_state.one_at_a_time);
    EXPECT_TRUE(regions().contains("figure_tab:1"));
    EXPECT_TRUE(regions().contains("figure_tab:2"));
    EXPECT_TRUE(regions().contains("figure:1"));
    EXPECT_FALSE(regions().contains("figure:2"));
    EXPECT_EQ(regions().at("figures"), card(810));
    // The tab of the second figure queues Figure 2.
    const Rect second_tab = regions().at("figure_tab:2");
    // Emptied so that the comparison below sees only what the click queued.
    app_.ui_actions.clear();
    click_at(second_tab, [&] { kestro::figures_tab(app_, kestro::palette(false), card(810), *page_); });
    // Drawing only queues the action, and nothing in this test applies it, which is why
    // selected_figure is set by hand next. References count from 1 and the index from 0, so figure
    // 2 is index 1.
    EXPECT_EQ(app_.ui_actions, (std::vector<kestro::Action>{kestro::act::Figure{ItemRef::number(2)}}));
    // The view shows the selected figure.
    page_->selected_figure = 1;
    tab_frame(card(810));
    EXPECT_TRUE(regions().contains("figure:2"));
    EXPECT_FALSE(regions().contains("figure:1"));

    tab_frame(card(812));
    EXPECT_FALSE(app_.window_state.one_at_a_time);
    EXPECT_FALSE(regions().contains("figure_tab:1"));
    const Rect first = regions().at("figure:1"), second = regions().at("figure:2");
    EXPECT_FLOAT_EQ(first.right - first.left, 400);
    EXPECT_FLOAT_EQ(second.left - first.right, 12);
    EXPECT_FLOAT_EQ(first.top, 100 + 14 + 28 + 24);  // below the heading and the cell's title
}

// A card as short as the Figures tab of a 640 x 480 window: the tabs give way
// to Previous, the selected figure's tab and Next on the heading's line, and
// the figure still shows below them.
TEST_F(FiguresTab, AShortCardStillShowsAFigure) {
    ASSERT_GE(page_->figures.size(), 2u);
    // Of the 118 points, the 56 that a tall card spends on padding and heading would leave 62 for
    // the tabs, the title and the figure together.
    const Rect card{0, 100, 604, 100 + 118};
    tab_frame(card);
    EXPECT_TRUE(app_.window_state.one_at_a_time);
    ASSERT_TRUE(regions().contains("figure:1"));
    const Rect figure = regions().at("figure:1");
    // A region alone would not prove much, as it could be a sliver or hang below the card; the two
    // limits here require a visible figure inside it.
    EXPECT_GT(figure.bottom - figure.top, 20);
    EXPECT_LE(figure.bottom, card.bottom);
    EXPECT_TRUE(regions().contains("previous_figure"));
    EXPECT_TRUE(regions().contains("next_figure"));
    EXPECT_TRUE(regions().contains("figure_tab:1"));
    EXPECT_FALSE(regions().contains("figure_tab:2"));
    app_.ui_actions.clear();
    click_at(regions().at("next_figure"), [&] { kestro::figures_tab(app_, kestro::palette(false), card, *page_); });
    EXPECT_EQ(app_.ui_actions, (std::vector<kestro::Action>{kestro::act::NextFigure{}}));
    // A tall card keeps its heading and every tab.
    tab_frame(Rect{0, 100, 604, 100 + 500});
    EXPECT_TRUE(regions().contains("figure_tab:2"));
    EXPECT_FALSE(regions().contains("next_figure"));
}

TEST_F(FiguresTab, AClickOnAFigureQueuesEnlargeWithTheHandCursor) {
    const Rect card{0, 60, 1200, 800};
    tab_frame(card);
    // Figure 1 is drawn in the grid and, being the one selected at first, also when figures show
    // one at a time, so the test holds for any number of figures from one up.
    const Rect figure = regions().at("figure:1");
    app_.ui_actions.clear();
    click_at(figure, [&] { kestro::figures_tab(app_, kestro::palette(false), card, *page_); });
    EXPECT_EQ(app_.ui_actions, (std::vector<kestro::Action>{kestro::act::Enlarge{ItemRef::number(1)}}));
    // The shell counts the requests for the cursor; the pointer rests on the figure through all
    // the frames of the click.
    EXPECT_GT(shell_.hand_cursors, 0);
}

TEST_F(FiguresTab, JobsAreAskedOnlyForANewWidthOrTheme) {
    page_->figures.resize(1);
    // Set before the first frame, because the width asked for is the shown width in points times
    // this scale.
    shell_.scale = 2;
    // One figure shown 300 points wide at 2 pixels per point.
    const auto card = [](float width) { return Rect{0, 0, width + 36, 2000}; };
    tab_frame(card(300));
    // The reference points into the figure list, so the list must not be resized from here on.
    FigureTexture& tab = page_->figures[0].tab;
    ASSERT_TRUE(tab.in_flight);
    EXPECT_EQ(*tab.in_flight, (FigureTexture::Drawn{624, false}));
    // While it is in flight nothing more is asked.
    tab_frame(card(300));
    ASSERT_EQ(apply_figure_jobs(1), 1);
    // The slot records the width that was asked for, exactly, since later frames compare with it.
    // The texture itself may be a pixel off, as the check below allows.
    EXPECT_EQ(tab.drawn, (FigureTexture::Drawn{624, false}));
    ASSERT_TRUE(tab.texture);
    EXPECT_NEAR(tab.texture->width(), 624, 1);

    // The same width, or one within the same 48-pixel step, starts nothing.
    tab_frame(card(300));
    tab_frame(card(290));  // 580 pixels ask for 624 too
    EXPECT_FALSE(tab.in_flight);
    // A new step does.
    tab_frame(card(320));
    ASSERT_TRUE(tab.in_flight);
    // 320 points are 640 pixels, just past 624, so the next step is asked for: 14 x 48 = 672.
    EXPECT_EQ(*tab.in_flight, (FigureTexture::Drawn{672, false}));
    ASSERT_EQ(apply_figure_jobs(1), 1);
    // So does the other theme.
    app_.dark_theme = true;
    tab_frame(card(320));
    ASSERT_TRUE(tab.in_flight);
    // The width is unchanged. The recorded pair differs only in its theme, and that is enough for
    // a new job.
    EXPECT_EQ(*tab.in_flight, (FigureTexture::Drawn{672, true}));
    ASSERT_EQ(apply_figure_jobs(1), 1);
    EXPECT_EQ(tab.drawn, (FigureTexture::Drawn{672, true}));
}

TEST_F(FiguresTab, AFigureThatCannotBeDrawnIsNotDrawnAgain) {
    page_->figures.resize(1);
    PageFigure& figure = page_->figures[0];
    figure.svg = "<svg";  // not a document
    // Drops the texture uploaded in SetUp. Otherwise the check for a missing texture below would
    // find the old one, because a failed job does not remove it.
    figure.tab = FigureTexture{};
    figure.tab.drawn = FigureTexture::Drawn{0, false};
    const Rect card{0, 0, 336, 1000};
    tab_frame(card);
    ASSERT_TRUE(figure.tab.in_flight);
    ASSERT_EQ(apply_figure_jobs(1), 1);
    EXPECT_FALSE(figure.tab.texture);
    // The 336 here are pixels and only happen to equal the card's width: the figure area is 336 -
    // 36 = 300 points, and 300 rounds up to 7 x 48.
    EXPECT_EQ(figure.tab.drawn, (FigureTexture::Drawn{336, false}));
    // Later frames at the same width ask for nothing; the figure keeps its
    // region and says that it could not be drawn.
    for (int i = 0; i < 3; ++i) tab_frame(card);
    EXPECT_FALSE(figure.tab.in_flight);
    EXPECT_TRUE(regions().contains("figure:1"));
    // The other theme tries once more.
    app_.dark_theme = true;
    tab_frame(card);
    EXPECT_TRUE(figure.tab.in_flight);
    // The second attempt fails as well and is recorded for the dark theme, so the next frame is
    // quiet again.
    ASSERT_EQ(apply_figure_jobs(1), 1);
    tab_frame(card);
    EXPECT_FALSE(figure.tab.in_flight);
}

TEST_F(FiguresTab, WithoutFiguresTheTabRecordsOnlyItself) {
    page_->figures.clear();
    const Rect card{10, 10, 500, 300};
    tab_frame(card);
    EXPECT_EQ(regions().at("figures"), card);
    EXPECT_FALSE(regions().contains("figure:1"));
    EXPECT_FALSE(app_.window_state.one_at_a_time);
}

// ---- The enlarged figure window -------------------------------------------------------------

TEST_F(FiguresTab, TheEnlargedWindowShowsItsFigureWithItsControls) {
    ASSERT_GE(page_->figures.size(), 2u);
    // An index counted from 0, so this enlarges the second figure.
    app_.enlarged = 1;
    const ImVec2 screen(1000, 800);
    for (int i = 0; i < 3; ++i) enlarged_frame(screen);  // the window sizes itself to its content
    for (const char* name : {"enlarged", "enlarged_figure", "close_button", "next_button", "previous_button"})
        EXPECT_TRUE(regions().contains(name)) << name;
    const Rect image = regions().at("enlarged_figure");
    // The scale is worked out from the figure's own size and the screen, so the expected width
    // follows whatever size the computed figure has.
    const float s = kestro::enlarged_display_scale(1000, 800, page_->figures[1].width, page_->figures[1].height);
    EXPECT_NEAR(image.right - image.left, s * page_->figures[1].width, 0.01f);
    // The window's own texture is asked for at the shown width; the tab's is
    // shown meanwhile.
    ASSERT_TRUE(page_->figures[1].window.in_flight);
    // The shell's scale is 1 here, so the shown width in points goes straight into the rounding.
    EXPECT_EQ(page_->figures[1].window.in_flight->width, kestro::figure_pixel_width(image.right - image.left, 1));
    // These frames draw only the enlarged window, not the tab, so a single job is waiting. Its
    // result goes to the figure's window slot and leaves the tab's texture alone.
    ASSERT_EQ(apply_figure_jobs(1), 1);
    enlarged_frame(screen);
    EXPECT_FALSE(page_->figures[1].window.in_flight);

    // Next, Previous and Close queue their actions.
    const struct {
        const char* region;
        kestro::Action action;
    } buttons[] = {{"next_button", kestro::act::NextFigure{}},
                   {"previous_button", kestro::act::PreviousFigure{}},
                   {"close_button", kestro::act::Close{}}};
    // The queued actions are not applied, so the same figure stays enlarged and all three buttons
    // are still there for the next round, even after Close.
    for (const auto& b : buttons) {
        const Rect rect = regions().at(b.region);
        app_.ui_actions.clear();
        click_at(
            rect,
            [&] {
                kestro::enlarged_figure_window(app_, kestro::palette(false), Rect{0, 0, 1000, 800});
            },
            ImVec2(1000, 800));
        EXPECT_EQ(app_.ui_actions, std::vector<kestro::Action>{b.action}) << b.region;
    }
}

TEST_F(FiguresTab, ASingleFigureHasOnlyCloseAndAnUndrawableOneNoImageRegion) {
    page_->figures.resize(1);
    PageFigure& figure = page_->figures[0];
    figure.svg = "<svg";  // cannot be drawn for the window either
    // The window falls back on the tab's texture while its own is drawn, so that texture has to go
    // too; with it the image region would still appear.
    figure.tab = FigureTexture{};
    app_.enlarged = 0;
    for (int i = 0; i < 3; ++i) enlarged_frame(ImVec2(1000, 800));
    EXPECT_TRUE(regions().contains("close_button"));
    EXPECT_FALSE(regions().contains("next_button"));
    EXPECT_FALSE(regions().contains("previous_button"));
    // The failed job is still recorded with its width. The frames after it therefore show the
    // window without an image and start no second job.
    ASSERT_EQ(apply_figure_jobs(1), 1);
    for (int i = 0; i < 2; ++i) enlarged_frame(ImVec2(1000, 800));
    EXPECT_TRUE(regions().contains("enlarged"));
    EXPECT_FALSE(regions().contains("enlarged_figure"));
    EXPECT_FALSE(figure.window.in_flight);  // not asked again at the same width
}

TEST_F(FiguresTab, ArrowKeysStepTheEnlargedFigureAndLeftWins) {
    app_.enlarged = 0;
    // Draws the window once with no key down, so that the key below goes from up to down while the
    // window is open.
    enlarged_frame(ImVec2(1000, 800));
    ImGuiIO& io = ImGui::GetIO();
    const int right = io.KeyMap[ImGuiKey_RightArrow], left = io.KeyMap[ImGuiKey_LeftArrow];
    // The toolkit marks an unmapped key with -1, which would be an invalid index into KeysDown.
    ASSERT_GE(right, 0);
    app_.ui_actions.clear();
    io.KeysDown[right] = true;
    enlarged_frame(ImVec2(1000, 800));
    io.KeysDown[right] = false;
    EXPECT_EQ(app_.ui_actions, std::vector<kestro::Action>{kestro::act::NextFigure{}});
    // A frame with the keys up separates the two presses; without it the right arrow would count
    // as held, not as pressed again.
    enlarged_frame(ImVec2(1000, 800));
    app_.ui_actions.clear();
    io.KeysDown[right] = io.KeysDown[left] = true;
    enlarged_frame(ImVec2(1000, 800));
    io.KeysDown[right] = io.KeysDown[left] = false;
    // With both arrows pressed in the same frame only one action is queued, so the two do not
    // cancel each other out.
    EXPECT_EQ(app_.ui_actions, std::vector<kestro::Action>{kestro::act::PreviousFigure{}});
}

TEST_F(FiguresTab, AnEnlargedIndexWithoutItsFigureClosesTheWindow) {
    // The number of figures is one past the last valid index, the nearest value without a figure.
    app_.enlarged = page_->figures.size();
    enlarged_frame(ImVec2(1000, 800));
    EXPECT_FALSE(app_.enlarged);
    EXPECT_FALSE(regions().contains("enlarged"));
    app_.enlarged = 0;
    // Index 0 was valid on the page, but the empty view has no page, so the enlarged index is
    // cleared here too.
    app_.view = kestro::View{};
    enlarged_frame(ImVec2(1000, 800));
    EXPECT_FALSE(app_.enlarged);
}

// ---- Figure actions ---------------------------------------------------------------------------

TEST_F(FiguresTab, FigureActionsChooseEnlargeAndStepWithTheirMessages) {
    // Gives exactly three figures, adding blank ones if the design made fewer. The titles are set
    // by hand so that the expected messages and word matches do not depend on the computed
    // figures.
    page_->figures.resize(3);
    page_->figures[0].title = "Step response";
    page_->figures[1].title = "Bode plot";
    page_->figures[2].title = "Pole map";
    const auto message = [&](const kestro::Action& action) -> std::string {
        // Three outcomes are told apart: no result means the action belongs to some other handler,
        // an empty string means it was done, and any other text is the message for the user.
        std::optional<kestro::ActionResult> result = kestro::apply_figure_action(app_, action);
        if (!result) return "not a figure action";
        return result->ok() ? "" : result->error();
    };
    EXPECT_EQ(message(kestro::act::Figure{ItemRef::number(7)}), "there is no number 7: 3 on screen");
    EXPECT_EQ(message(kestro::act::Enlarge{ItemRef::words("heat map")}), "nothing titled \"heat map\" on screen");
    // Both references above failed, and a failed action must leave the selection and the enlarged
    // figure as they were.
    EXPECT_EQ(page_->selected_figure, 0u);
    EXPECT_FALSE(app_.enlarged);
    // The words match "Bode plot" although their order and case differ.
    EXPECT_EQ(message(kestro::act::Figure{ItemRef::words("plot bode")}), "");
    EXPECT_EQ(page_->selected_figure, 1u);
    EXPECT_EQ(message(kestro::act::Compute{}), "not a figure action");
    // Close is refused even though the enlarged window queues it; it is left to another handler.
    EXPECT_EQ(message(kestro::act::Close{}), "not a figure action");

    // Stepping wraps around; with a figure enlarged only that one moves.
    page_->selected_figure = 2;
    EXPECT_EQ(message(kestro::act::NextFigure{}), "");
    // Next from index 2 of three figures goes to 0, and Previous goes from 0 back to 2.
    EXPECT_EQ(page_->selected_figure, 0u);
    EXPECT_EQ(message(kestro::act::PreviousFigure{}), "");
    EXPECT_EQ(page_->selected_figure, 2u);
    EXPECT_EQ(message(kestro::act::Enlarge{ItemRef::number(1)}), "");
    EXPECT_EQ(app_.enlarged, 0u);
    EXPECT_EQ(message(kestro::act::PreviousFigure{}), "");
    EXPECT_EQ(app_.enlarged, 2u);
    // The enlarged figure wrapped from 0 to 2. Had the selection stepped along, it would now be 1.
    EXPECT_EQ(page_->selected_figure, 2u);

    page_->figures.clear();
    // The list is checked before any stepping, because wrapping around a length of 0 has no
    // answer, even with an enlarged index still set.
    EXPECT_EQ(message(kestro::act::NextFigure{}), "there is no figure on screen");
    app_.view = kestro::View{};
    EXPECT_EQ(message(kestro::act::Figure{ItemRef::number(1)}), "no capability is open");
    EXPECT_EQ(kestro::figure_titles(app_).error(), "no capability is open");
}

// ---- Formula rows -----------------------------------------------------------------------------

Value node(const char* tag, Value operand) { return Value::array({Value::string(tag), std::move(operand)}); }
// A formula tree is nested arrays of a tag and its operand. This one holds a name; the helper
// below holds a space, with its width in em given as number text. That text must be a valid
// number, since the result is dereferenced unchecked.
Value ident(const char* text) { return node("i", Value::string(text)); }
Value space(const char* em) { return node("s", *Value::number(em)); }
Value group(std::vector<Value> children) { return kestro::make_group(std::move(children)); }

TEST(FormulaRows, PiecesBreakAtSpacesOfAtLeastNinetyNineHundredthsOfAnEm) {
    const Value a = ident("a"), b = ident("b"), c = ident("c");
    struct Case {
        Value tree;
        std::vector<Value> pieces;
    };
    // The space that causes a break belongs to neither piece. In the case with two spaces in a
    // row, the 2 em space ends the first piece and is dropped; the 1 em space then stands at the
    // start of the next piece and is kept. A bare identifier comes back as it is, not wrapped in a
    // group.
    const Case cases[] = {
        {group({a, space("0.5"), b, space("1"), c}), {group({a, space("0.5"), b}), group({c})}},
        {group({a, space("0.99"), b}), {group({a}), group({b})}},
        {group({a, space("0.98"), b}), {group({a, space("0.98"), b})}},
        // A wide space at the start of a piece stays in it.
        {group({space("1"), a, space("2"), space("1"), b}), {group({space("1"), a}), group({space("1"), b})}},
        {a, {a}},  // not a group: one piece
    };
    for (const Case& k : cases) {
        const std::vector<Value> pieces = kestro::formula_pieces(k.tree);
        // Stops the test when the counts differ, since the loop below indexes both lists by the
        // length of one. Pieces are compared as written JSON, so the nesting has to match as well.
        ASSERT_EQ(pieces.size(), k.pieces.size()) << kz::json::write(k.tree);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            EXPECT_EQ(kz::json::write(pieces[i]), kz::json::write(k.pieces[i])) << kz::json::write(k.tree);
    }
}

TEST(FormulaRows, AFormulaWiderThanItsPlaceIsBrokenIntoRowsJoinedByOneEm) {
    const kestro::MathContext ctx{&gui().fonts(), 0xFFFFFFFF, 0xFFFFFFFF};
    // formula_rows() takes no style, so this one has to equal the style it uses inside; otherwise
    // the widths measured here could not be compared with its rows.
    const kestro::MathStyle style{21, 21, true};
    const Value x = ident("x"), y = ident("y"), z = ident("z");
    const Value tree = group({x, space("1"), y, space("1"), z, space("1"), x});
    const float whole = kestro::layout_math_node(ctx, tree, style).width;
    // Places narrower than 80 points count as 80, so a formula below that width would not be
    // broken and the rows expected next would not appear.
    ASSERT_GT(whole, 80.0f);

    // As wide as its place: one row, unbroken.
    EXPECT_EQ(kestro::formula_rows(ctx, tree, whole).size(), 1u);
    // Narrower by any amount: x, y and z share a row joined by 1 em, the last
    // x goes on.
    const std::vector<kestro::MathBox> rows = kestro::formula_rows(ctx, tree, whole - 0.5f);
    ASSERT_EQ(rows.size(), 2u);
    // The pieces come back as groups and are joined inside another group, so the expected tree
    // repeats that nesting instead of reusing part of the original.
    const float joined =
        kestro::layout_math_node(ctx, group({group({x}), space("1"), group({y}), space("1"), group({z})}), style).width;
    EXPECT_FLOAT_EQ(rows[0].width, joined);
    EXPECT_FLOAT_EQ(rows[1].width, kestro::layout_math_node(ctx, group({group({x})}), style).width);

    // Narrow places are measured against 80 points.
    const Value small = group({x, space("1"), y});
    const float small_width = kestro::layout_math_node(ctx, small, style).width;
    ASSERT_GT(small_width, 30.0f);
    ASSERT_LE(small_width, 80.0f);
    // The place is 30 points and the formula is wider, but it still fits the 80 points it is
    // measured against, so it stays on one row.
    EXPECT_EQ(kestro::formula_rows(ctx, small, 30).size(), 1u);

    // A row that cannot be broken is laid out smaller, down to 0.7 of its size.
    const Value long_word = group({ident("abcdefghijklmnopqrstuvwxyz")});
    // There is no space to break at, so shrinking is the only way to make it fit.
    const float long_width = kestro::layout_math_node(ctx, long_word, style).width;
    const std::vector<kestro::MathBox> shrunk = kestro::formula_rows(ctx, long_word, long_width * 0.8f);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_LE(shrunk[0].width, long_width * 0.8f + 0.5f);
    const std::vector<kestro::MathBox> smallest = kestro::formula_rows(ctx, long_word, long_width * 0.5f);
    // Half the width would need a factor of 0.5, but shrinking stops at 0.7, so the row stays
    // wider than its place. The tolerance is there because text widths need not scale exactly with
    // the font size.
    EXPECT_NEAR(smallest[0].width, long_width * 0.7f, long_width * 0.05f);
}

TEST(FormulaRows, ConditionsWithoutAPassingTreeAreShownAsText) {
    kestro::CapData data;
    data.conditions = {Value::string("K > 0"), Value::string("T > 0"), *Value::number("3"), Value::string("a")};
    // Trees pair with conditions by index, and this list is one shorter than the conditions. The
    // third tree has a tag without an operand, so it is present but malformed.
    data.cond_math = {node("i", Value::string("K")), std::nullopt, Value::array({Value::string("s")})};
    EXPECT_NE(kestro::condition_tree(data, 0), nullptr);
    EXPECT_EQ(kestro::condition_tree(data, 1), nullptr);  // null tree
    EXPECT_EQ(kestro::condition_tree(data, 2), nullptr);  // rejected by the check ("s: em")
    EXPECT_EQ(kestro::condition_tree(data, 3), nullptr);  // beyond the trees
    EXPECT_EQ(kestro::condition_text(data.conditions[0]), "K > 0");
    // A condition that is not a string is shown as its JSON text.
    EXPECT_EQ(kestro::condition_text(data.conditions[2]), "3");
}

// ---- The explanation tab --------------------------------------------------------------------

TEST_F(FiguresTab, TheExplanationScrollsByRequestAndRemembersItsOffset) {
    // Only 160 points high, so the explanation is taller than the card and can be scrolled by the
    // 40 points used below.
    const Rect card{100, 100, 500, 260};
    const auto draw = [&] { kestro::explanation_tab(app_, kestro::palette(false), card, *page_); };
    frame(draw);
    EXPECT_EQ(regions().at("explanation"), card);
    // The toolkit knows the height of the content only from the frame before, so the page is drawn
    // again before a scroll is requested.
    frame(draw);
    app_.scroll_request = kestro::ScrollRequest{"explanation", 0, 40};
    frame(draw);
    // The frame that carries out the request also clears it. The next frame still reports 40, so
    // the offset lasts without being asked for again.
    EXPECT_FALSE(app_.scroll_request);
    EXPECT_FLOAT_EQ(app_.window_state.scroll_offsets.at("explanation"), 40);
    frame(draw);
    EXPECT_FLOAT_EQ(app_.window_state.scroll_offsets.at("explanation"), 40);
    app_.scroll_request = kestro::ScrollRequest{"explanation", 1, 0};
    frame(draw);
    EXPECT_FLOAT_EQ(app_.window_state.scroll_offsets.at("explanation"), 0);
}

}  // namespace

// The picture and video side of the step executor on a toolkit context
// without a window: a shell that answers a screenshot request with a picture
// on the next frame, screenshots cut to a region, a renderer that gives no
// picture, and recordings (as numbered pictures) with holds, waits, typing,
// captions, chapters and the stop at the end of a run.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kestro/automation.h"
#include "kestro/record.h"
#include "png_files.h"
#include "runner_fixture.h"

namespace {

namespace fs = std::filesystem;
using kestro::Clock;
using kestro::ScriptRunner;
using kestro::test::read_png;
using kz::json::Value;
using namespace std::chrono_literals;

// A w x h picture whose pixel (x, y) is (x, y, 7, 255).
std::shared_ptr<const kestro::Image> gradient(int w, int h) {
    auto image = std::make_shared<kestro::Image>();
    image->width = w;
    image->height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->rgba.insert(image->rgba.end(),
                               {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), std::uint8_t{7}, 255});
    return image;
}

Value parsed(const std::string& line) {
    kz::json::ParseResult r = kz::json::parse(line);
    if (!r.ok()) throw std::runtime_error("not JSON: " + line);
    return r.value();
}

TEST(VideoHelpers, CaptionSeconds) {
    struct Case {
        std::string text;
        float seconds;
    };
    const std::vector<Case> cases = {
        {"", 2.5f},
        {"one two three", 2.5f},
        {"a b c d e f g h i j k l m", 6.0f},
        {"  a\u00a0b\tc\u2003d e f g h i j k l m  ", 6.0f},  // Unicode blanks separate words
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(kestro::caption_seconds(c.text), c.seconds) << c.text;
}

TEST(VideoHelpers, TypingPrefixes) {
    using V = std::vector<std::string>;
    EXPECT_EQ(kestro::typing_prefixes("gain"), V{"gain"});
    EXPECT_EQ(kestro::typing_prefixes("dc gain"), (V{"dc", "dc gain"}));
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += (i ? " w" : "w") + std::to_string(i);
    const V many = kestro::typing_prefixes(twenty);
    ASSERT_EQ(many.size(), 14u);
    EXPECT_EQ(many.back(), twenty);
    EXPECT_EQ(many.front(), "w0 w1");  // stop ceil(20 / 14) = 2
    for (std::size_t i = 1; i < many.size(); ++i) EXPECT_GT(many[i].size(), many[i - 1].size());
}

TEST(VideoHelpers, WindowPictureNeedsAllItsPixels) {
    kestro::Image image = *gradient(4, 3);
    auto whole = kestro::window_picture(image);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole.value().width, 4u);
    EXPECT_EQ(whole.value().rgba, image.rgba);
    image.rgba.pop_back();
    auto shorter = kestro::window_picture(image);
    ASSERT_FALSE(shorter.ok());
    EXPECT_EQ(shorter.error(), "the picture has no pixels");
}

class Pictures : public kestro::test::RunnerFixture {
protected:
    Pictures() : RunnerFixture("kestro-pictures-test", {.width = 64, .height = 48}) {}
    void SetUp() override {
        RunnerFixture::SetUp();
        picture_ = gradient(64, 48);
        app_.renderer = kestro::RendererKind::gl;
    }
    void script(const std::vector<std::string>& steps, std::optional<kestro::RecordSettings> record = {}) {
        kestro::Script s;
        read_steps(steps, s);
        if (HasFatalFailure()) return;
        s.record = std::move(record);
        runner_ = kestro::script_runner(s, out_, {});
        runner_->write_line = [this](std::string_view line) { lines_.emplace_back(line.substr(0, line.size() - 1)); };
    }
    // One frame: the picture asked for in the frame before arrives with
    // this frame's input, as the shell delivers it.
    void frame(Clock::duration step = 16ms) {
        apply_arrived();
        // An edit's computation starts at once (the frame update's debounce
        // does not run here).
        if (app_.last_edit) {
            app_.last_edit.reset();
            kestro::start_compute_job(app_);
        }
        if (kestro::window_busy(app_)) std::this_thread::sleep_for(1ms);
        app_.frame_picture = shell_.screenshot_asked && answers_ ? picture_ : nullptr;
        shell_.screenshot_asked = false;
        now_ += step;
        kestro::run_step(*runner_, app_, now_);
    }
    void run_out() {
        while (running()) frame();
        ASSERT_TRUE(finished());
    }
    kestro::RecordSettings pictures_of(const std::string& video) {
        kestro::RecordSettings settings;
        settings.file = video;
        settings.fps = 10;
        settings.hold = 0.5f;
        settings.frames = true;  // numbered pictures: no encoder needed
        return settings;
    }

    // The picture the shell answers a screenshot request with (when it answers).
    std::shared_ptr<const kestro::Image> picture_;
    bool answers_ = true;
};

TEST_F(Pictures, ScreenshotsWholeAndCutToARegion) {
    script({"screenshot shots/whole.png", R"j({"action":"screenshot","file":"part.png","region":"50,40,100,100"})j",
            R"j({"action":"screenshot","file":"neg.png","region":"-5,-5,20,20"})j"});
    run_out();
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_EQ(lines_[0], R"j({"step":1,"action":"screenshot shots/whole.png","ok":true,"file":")j" +
                             (out_ / "shots/whole.png").string() + R"j(","width":64,"height":48,"renderer":"gl"})j");
    EXPECT_EQ(parsed(lines_[1]).find("width")->number_text(), "14");
    EXPECT_EQ(parsed(lines_[1]).find("height")->number_text(), "8");
    EXPECT_EQ(lines_[3], R"j({"done":true,"steps":3,"ok":true})j");
    EXPECT_EQ(shell_.screenshots, 3);  // one request per picture

    const kestro::Picture whole = read_png(out_ / "shots/whole.png");
    EXPECT_EQ(whole.rgba, picture_->rgba);
    const kestro::Picture part = read_png(out_ / "part.png");
    ASSERT_EQ(part.width, 14u);
    ASSERT_EQ(part.height, 8u);
    EXPECT_EQ(part.rgba[0], 50);  // the cut starts at (50, 40)
    EXPECT_EQ(part.rgba[1], 40);
    const kestro::Picture neg = read_png(out_ / "neg.png");
    EXPECT_EQ(neg.width, 20u);
    EXPECT_EQ(neg.height, 20u);
    EXPECT_EQ(neg.rgba[0], 0);
}

TEST_F(Pictures, ScreenshotFailures) {
    struct Case {
        std::string step;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"j({"action":"screenshot","file":"a.png","region":"64,0,5,5"})j",
         R"j(the region \"64,0,5,5\" is outside the window)j"},
        {R"j({"action":"screenshot","file":"a.png","region":"search_box"})j",
         R"j(no region \"search_box\" on screen: give x,y,w,h in pixels or one of )j"},
        {"screenshot a.jpg",
         "could not save " + (out_ / "a.jpg").string() + ": pictures are saved as PNG (a name ending in .png)"},
        {"screenshot plain/a.png", "could not save " + (out_ / "plain/a.png").string() + ": Not a directory"},
    };
    for (const Case& c : cases) {
        lines_.clear();
        fs::create_directories(out_);
        std::ofstream(out_ / "plain") << "a file, not a folder";
        script({c.step});
        run_out();
        ASSERT_EQ(lines_.size(), 2u) << c.step;
        EXPECT_EQ(parsed(lines_[0]).find("error")->as_string(), parsed("\"" + c.error + "\"").as_string()) << c.step;
    }
}

// A screenshot that cannot be written whole (the disk is full) fails and
// leaves the older picture of that name as it was.
TEST_F(Pictures, AScreenshotOnAFullDiskKeepsTheOldOne) {
    fs::create_directories(out_);
    std::ofstream(out_ / "shot.png") << "an older picture";
    script({"screenshot shot.png"});
    {
        const kestro::test::FileSizeLimit full(100);
        run_out();
    }
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(parsed(lines_[0]).find("error")->as_string(),
              "could not save " + (out_ / "shot.png").string() + ": File too large");
    EXPECT_EQ(kestro::test::slurp(out_ / "shot.png"), "an older picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
}

TEST_F(Pictures, ARendererWithoutPicturesFailsAfterTwentySeconds) {
    answers_ = false;
    script({"screenshot a.png"});
    const Clock::time_point start = now_;
    run_out();
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(
        lines_[0],
        R"j({"step":1,"action":"screenshot a.png","ok":false,"error":"the renderer gave no picture of the window"})j");
    EXPECT_GT(now_ - start, 20s);
    EXPECT_LT(now_ - start, 21s);
    EXPECT_EQ(shell_.screenshots, 1);  // asked once
    EXPECT_FALSE(fs::exists(out_ / "a.png"));
}

TEST_F(Pictures, ARecordedRunHoldsWaitsAndStopsAtTheEnd) {
    script({"wait 500", "home", R"j({"action":"caption","text":"one two three"})j", "chapter Start", "zoom 0,0,32,24",
            "zoom out", "highlight 0,0,10,10", "record stop"},
           pictures_of("clip/run.mp4"));
    run_out();
    ASSERT_EQ(lines_.size(), 10u);
    const Value started = parsed(lines_[0]);
    EXPECT_EQ(started.find("action")->as_string(), "record start clip/run.mp4 10");
    EXPECT_EQ(started.find("recording")->as_string(), (out_ / "clip/run.mp4").string());
    EXPECT_EQ(started.find("width")->number_text(), "64");
    EXPECT_EQ(started.find("fps")->number_text(), "10");
    EXPECT_EQ(started.find("video_seconds")->number_text(), "0.0");
    // A wait of 500 ms is 5 frames of video at once; the home step is held
    // for 0.5 s after the window is idle; the caption of three words shows.
    EXPECT_EQ(lines_[1], R"j({"step":2,"action":"wait 500","ok":true,"video_seconds":0.5})j");
    EXPECT_EQ(lines_[2], R"j({"step":3,"action":"home","ok":true,"video_seconds":1.0})j");
    EXPECT_TRUE(parsed(lines_[3]).find("ok")->as_bool()) << lines_[3];
    for (std::size_t i = 4; i <= 7; ++i) EXPECT_TRUE(parsed(lines_[i]).find("ok")->as_bool()) << lines_[i];
    const Value stopped = parsed(lines_[8]);
    EXPECT_EQ(stopped.find("action")->as_string(), "record stop");
    ASSERT_TRUE(stopped.find("recording") != nullptr) << lines_[8];
    EXPECT_EQ(stopped.find("video_seconds"), nullptr);
    // The script stopped its recording itself: the record stop that the
    // record settings add at the end is not taken.
    EXPECT_EQ(lines_[9], R"j({"done":true,"steps":9,"ok":true})j");
    EXPECT_TRUE(fs::exists(out_ / "clip/run_frames/frames.txt"));
}

TEST_F(Pictures, TheEndOfARunStopsTheRecordingBeforeTheSummary) {
    script({R"j({"action":"record","file":"a.mp4"})j", R"j({"action":"record","file":"b.mp4"})j"});
    // A script without record settings starts its own recording; a second
    // start fails and the end of the run stops the first.
    runner_->frames = true;
    run_out();
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_EQ(parsed(lines_[1]).find("error")->as_string(), "a recording is running already (record stop first)");
    EXPECT_TRUE(lines_[2].starts_with(R"j({"action":"record stop","ok":true,"recording":{)j")) << lines_[2];
    EXPECT_EQ(lines_[3], R"j({"done":true,"steps":2,"ok":false})j");
}

TEST_F(Pictures, ASearchIsTypedIntoItsBoxForTheVideo) {
    script({"search dc gain"}, pictures_of("typed.mp4"));
    std::vector<std::string> texts;
    while (running()) {
        frame();
        if (texts.empty() || texts.back() != app_.search_text) texts.push_back(app_.search_text);
    }
    ASSERT_TRUE(finished());
    EXPECT_EQ(texts, (std::vector<std::string>{"", "dc", "dc gain"}));
    ASSERT_EQ(lines_.size(), 4u);
    // Each prefix is held 0.8 s at 10 fps, then the step's own hold of 0.5 s.
    EXPECT_EQ(parsed(lines_[1]).find("video_seconds")->number_text(), "2.1");
}

TEST_F(Pictures, AQuestionOfTwentyWordsIsTypedInFourteenSteps) {
    const std::string question =
        "what is the dc gain of a system with numerator ten and denominator s squared plus three s plus two";
    script({"ask " + question}, pictures_of("asked.mp4"));
    std::vector<std::string> texts;
    while (running()) {
        frame();
        if (!app_.question.empty() && (texts.empty() || texts.back() != app_.question)) texts.push_back(app_.question);
    }
    ASSERT_TRUE(finished());
    ASSERT_EQ(texts.size(), 14u);
    EXPECT_EQ(texts.back(), question);
    EXPECT_EQ(texts, kestro::typing_prefixes(question));
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_TRUE(parsed(lines_[1]).find("ok")->as_bool()) << lines_[1];
}

TEST_F(Pictures, AWindowActionGetsItsClickRingWhenItsTargetIsOnScreen) {
    // The home button's region as the last frame recorded it: the pointer
    // glides 7 frames, clicks for 4 more, then the 0.5 s hold follows.
    app_.last_window_state.regions["home_button"] = kestro::Rect{4, 4, 20, 12};
    script({"home", "theme dark"}, pictures_of("ring.mp4"));
    run_out();
    ASSERT_EQ(lines_.size(), 5u);
    EXPECT_EQ(lines_[1], R"j({"step":2,"action":"home","ok":true,"video_seconds":1.6})j");
    // No theme button on screen: no glide, only the hold.
    EXPECT_EQ(lines_[2], R"j({"step":3,"action":"theme dark","ok":true,"video_seconds":2.1})j");

    // A target region outside the window fails the step before it is applied.
    lines_.clear();
    app_.last_window_state.regions["home_button"] = kestro::Rect{70, 4, 90, 12};
    app_.about_open = true;
    script({"about", "home"}, pictures_of("ring2.mp4"));
    app_.last_window_state.regions["about_button"] = kestro::Rect{100, 0, 120, 10};
    run_out();
    ASSERT_GE(lines_.size(), 2u);
    EXPECT_EQ(parsed(lines_[1]).find("error")->as_string(), R"(the region "about_button" is outside the window)");
    EXPECT_TRUE(app_.about_open);  // not applied
}

TEST_F(Pictures, ARecordedSetBringsItsInputIntoViewFirst) {
    script({"open control_systems/ctrl_dc_gain", "set num 20", "home"}, pictures_of("set.mp4"));
    run_out();
    std::string all;
    for (const std::string& line : lines_) all += line + "\n";
    ASSERT_EQ(lines_.size(), 6u) << all;
    // One line for the set, with its own number; the reveal was held 0.4 s
    // before it (4 frames) besides the set's own hold.
    EXPECT_EQ(parsed(lines_[2]).find("step")->number_text(), "3");
    EXPECT_EQ(parsed(lines_[2]).find("action")->as_string(), "set num 20");
    EXPECT_TRUE(parsed(lines_[2]).find("ok")->as_bool()) << lines_[2];
    const double before = std::stod(parsed(lines_[1]).find("video_seconds")->number_text());
    const double after = std::stod(parsed(lines_[2]).find("video_seconds")->number_text());
    EXPECT_NEAR(after - before, 0.9, 1e-9);
    EXPECT_EQ(parsed(lines_[3]).find("step")->number_text(), "4");
    EXPECT_EQ(runner_->revealed_step, "set num 20");
}

}  // namespace

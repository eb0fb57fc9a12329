// The start of the program: command-line readers and the settings of a window
// run, renderer names and order, time stamps, the log's size limit and crash
// reports.
#include "kestro/app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <thread>
#include <vector>

#include "kz/panic.h"

namespace {

namespace fs = std::filesystem;
using kestro::Args;
using kestro::RendererKind;

// Returns the file's bytes unchanged, so "\r\n" and invalid UTF-8 survive for the comparisons
// below. A file that cannot be opened gives an empty text instead of an exception.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder under the temporary folder, removed at the end of the test.
struct TempFolder {
    fs::path path;
    // Must be built inside a running test, since current_test_info() is null outside one. The
    // process id and the test's name in the path keep test processes that run side by side out of
    // each other's folders.
    TempFolder() {
        path = fs::temp_directory_path() / ("kestro-app-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process killed earlier leaves its folder behind, and process ids are used again, so
        // remains under the same name are cleared before the folder is made.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

TEST(CommandLine, OptionValuesTakeTheFirstOccurrenceAndTheNextArgument) {
    const Args args = {"--ask", "-V", "--fps", "12", "--fps", "20", "--only", "a", "--only", "b", "--script"};
    // Whatever follows the option is its value, even a text that begins with a dash.
    EXPECT_EQ(kestro::option_value(args, "--ask"), "-V");
    EXPECT_EQ(kestro::option_value(args, "--fps"), "12");
    EXPECT_EQ(kestro::option_value(args, "--script"), std::nullopt);  // last argument: absent
    EXPECT_EQ(kestro::option_value(args, "--out"), std::nullopt);
    EXPECT_TRUE(kestro::has_flag(args, "-V"));  // a flag counts in a value position too
    // A flag has to match the whole argument in the same case: neither "--headless=true" nor
    // "--HEADLESS" counts.
    EXPECT_FALSE(kestro::has_flag({"--headless=true", "--HEADLESS"}, "--headless"));
    // Unlike option_value, which stops at the first occurrence, this collects the value of each
    // "--only" in order. One at the end without a value adds nothing.
    EXPECT_EQ(kestro::only_values(args), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(kestro::only_values({"--only"}), std::vector<std::string>{});
    // Both occurrences go, and the other arguments keep their order.
    EXPECT_EQ(kestro::args_without_headless({"--headless", "--do", "x", "--headless"}), (Args{"--do", "x"}));
}

TEST(CommandLine, FramesPerSecondOfARecording) {
    struct Case {
        Args args;
        std::uint32_t fps;
    };
    // A rate that is refused falls back to 30 and is not moved to the nearest limit: 120 is kept,
    // but 121 gives 30. A leading plus reads, a plus alone does not, and a number too large for 32
    // bits gives 30 as well. With two "--fps" the first counts, as in option_value.
    const Case cases[] = {
        {{"--fps", "120"}, 120},
        {{"--fps", "121"}, 30},
        {{"--fps", "0"}, 30},
        {{"--fps", "-5"}, 30},
        {{"--fps", "ab"}, 30},
        {{"--fps", ""}, 30},
        {{"--fps", "+"}, 30},
        {{"--fps", "+60"}, 60},
        {{"--fps"}, 30},
        {{}, 30},
        {{"--fps", "24", "--fps", "50"}, 24},
        {{"--fps", "99999999999"}, 30},
    };
    for (const Case& c : cases) {
        // The file name is a parameter of its own: none of these rows holds "--record", and the
        // settings still carry "v.mp4".
        const auto settings = kestro::record_settings_from_args(c.args, "v.mp4");
        // The label reads the second argument, which the rows {"--fps"} and {} do not have, hence
        // the size check.
        EXPECT_EQ(settings.fps, c.fps) << (c.args.size() > 1 ? c.args[1] : "(none)");
        EXPECT_EQ(settings.file, "v.mp4");
        EXPECT_FLOAT_EQ(settings.hold, 1.2f);
        EXPECT_TRUE(settings.pointer);
        EXPECT_FALSE(settings.frames);
    }
    EXPECT_TRUE(kestro::record_settings_from_args({"--frames", "--record", "v.mp4"}, "v.mp4").frames);
}

TEST(CommandLine, SizeScaleAndCountReaders) {
    using Size = std::optional<std::pair<float, float>>;
    struct SizeCase {
        const char* text;
        Size size;
    };
    // The separator is an x in either case with optional spaces around it, and each half is read
    // as a float, so "1e3x2e3" is 1000 by 2000. Both halves are required. "-5x+7" passes, so the
    // reader checks the form and leaves the range to its caller.
    const SizeCase sizes[] = {
        {"1280x720", Size({1280, 720})},
        {"1280 X 720", Size({1280, 720})},
        {"1280x720.5", Size({1280, 720.5f})},
        {"-5x+7", Size({-5, 7})},
        {"1280", std::nullopt},
        {"x720", std::nullopt},
        {"1280x", std::nullopt},
        {"12a0x720", std::nullopt},
        {"1e3x2e3", Size({1000, 2000})},
    };
    for (const SizeCase& c : sizes) EXPECT_EQ(kestro::parse_size_arg(c.text), c.size) << c.text;

    EXPECT_EQ(kestro::parse_scale_arg("0.5"), 0.5f);
    EXPECT_EQ(kestro::parse_scale_arg("4"), 4.0f);
    EXPECT_EQ(kestro::parse_scale_arg(" 2"), std::nullopt);  // untrimmed
    EXPECT_EQ(kestro::parse_scale_arg("2x"), std::nullopt);
    const auto nan = kestro::parse_scale_arg("NaN");
    ASSERT_TRUE(nan);  // reads, and the range check of the caller drops it
    // NaN is unequal to itself, so a comparison with EXPECT_EQ would fail here even for the right
    // result.
    EXPECT_TRUE(std::isnan(*nan));

    struct CountCase {
        const char* text;
        std::optional<std::size_t> count;
    };
    // A plus sign is accepted, while a minus, a fraction, a space or a number too large for the
    // type gives no value. The last row would otherwise turn into some unrelated count.
    const CountCase counts[] = {{"+3", 3},
                                {"0", 0},
                                {"-1", std::nullopt},
                                {"3.0", std::nullopt},
                                {"", std::nullopt},
                                {"+", std::nullopt},
                                {" 3", std::nullopt},
                                {"99999999999999999999999", std::nullopt}};
    for (const CountCase& c : counts) EXPECT_EQ(kestro::parse_count_arg(c.text), c.count) << c.text;
    // "--enlarge N" counts its figures from 1.
    const CountCase figures[] = {{"1", 0}, {"+3", 2}, {"0", std::nullopt}, {"-1", std::nullopt}, {"x", std::nullopt}};
    // The result is the number less one: "+3" gives index 2. "0" has no index and must give no
    // value, because 0 - 1 in an unsigned type would be a huge index.
    for (const CountCase& c : figures) EXPECT_EQ(kestro::parse_figure_number_arg(c.text), c.count) << c.text;

    EXPECT_EQ(kestro::default_course_out(), "course");
    EXPECT_EQ(kestro::default_window_out(), ".");
    EXPECT_EQ(kestro::fallback_exe_name(), "kestro");
}

TEST(CommandLine, TheRelaunchIsAnArgumentVector) {
    // Each argument stays one element of the vector, so the text with "$(...)" and ";" arrives as
    // typed and no shell expands it. The options for the X server after "-s" are likewise a single
    // element, although they contain spaces. "--headless" is left out and the rest keeps its
    // order.
    const auto argv = kestro::relaunch_arguments("/opt/kestro", {"--headless", "--do", "say $(rm -rf /); x", "-V"});
    EXPECT_EQ(argv, (std::vector<std::string>{"xvfb-run", "-a", "-s", "-screen 0 3840x2160x24 -nolisten tcp",
                                              "/opt/kestro", "--do", "say $(rm -rf /); x", "-V"}));
}

// The settings of a window run, from arguments that name no file: the plan
// the options make (a script before control mode before "--do" before a lone
// screenshot) and the window's own settings beside it.
TEST(CommandLine, LaunchSettingsOfAWindowRun) {
    using kestro::RunPlan;
    using kestro::Step;
    namespace act = kestro::act;
    // Wraps an action in the step that the command line is expected to make of it. The other two
    // members are the same for all the steps in this table, and the comparison below covers them
    // too.
    const auto shown = [](kestro::Action action) { return Step{std::move(action), std::nullopt, true}; };
    struct Case {
        Args args;
        RunPlan::Kind kind;
        std::string out;
        std::vector<Step> steps;
        std::optional<kestro::RecordSettings> record;
    };
    // Members not set here keep the defaults of RecordSettings, so the comparison also requires
    // those defaults to match what "--record v.mp4 --fps 24" produces.
    kestro::RecordSettings video;
    video.file = "v.mp4";
    video.fps = 24;
    // Without a plan `out` stays empty, even when "--out o" is given. A control or script plan
    // without "--out" gets ".".
    const Case cases[] = {
        {{}, RunPlan::Kind::none, "", {}, std::nullopt},
        {{"--out", "o", "--plan", "--record", "v.mp4"}, RunPlan::Kind::none, "", {}, std::nullopt},
        {{"--control", "--out", "o"}, RunPlan::Kind::control, "o", {}, std::nullopt},
        {{"--do", "home", "--control"}, RunPlan::Kind::control, ".", {}, std::nullopt},
        {{"--do", "open pid", "--screenshot", "s.png", "--record", "v.mp4", "--fps", "24", "--out", "o"},
         RunPlan::Kind::script,
         "o",
         {shown(act::Do{"open pid", true}), shown(act::Screenshot{"s.png", std::nullopt})},
         video},
        // Only planned: nothing is shown, so nothing is pictured or recorded.
        {{"--plan", "--do", "open pid", "--screenshot", "s.png", "--record", "v.mp4"},
         RunPlan::Kind::script,
         ".",
         {shown(act::Do{"open pid", false})},
         std::nullopt},
        // The typed text reaches the report lines as UTF-8.
        {{"--do", "open \xff"}, RunPlan::Kind::script, ".", {shown(act::Do{"open \xef\xbf\xbd", true})}, std::nullopt},
        // A lone screenshot is written in the working folder whatever --out says.
        {{"--screenshot", "s.png", "--out", "o", "--record", "v.mp4"},
         RunPlan::Kind::script,
         ".",
         {shown(act::Screenshot{"s.png", std::nullopt})},
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The name reads the second argument, so a row needs either no arguments or at least two.
        const std::string name = c.args.empty() ? "(none)" : c.args[0] + " " + c.args[1];
        const auto settings = kestro::launch_settings(c.args);
        ASSERT_TRUE(settings.ok()) << name << ": " << settings.error();
        const RunPlan& plan = settings.value().plan;
        EXPECT_EQ(plan.kind, c.kind) << name;
        EXPECT_EQ(plan.out, c.out) << name;
        // plan_asked looks at the arguments alone and has to agree with launch_settings on each
        // row: true for a control or script plan, false for none.
        EXPECT_EQ(kestro::plan_asked(c.args), c.kind != RunPlan::Kind::none) << name;
        // Control plans and runs without a plan carry no script, so the checks of steps and
        // recording below apply to script plans.
        if (c.kind != RunPlan::Kind::script) {
            EXPECT_FALSE(plan.script) << name;
            continue;
        }
        ASSERT_TRUE(plan.script) << name;
        EXPECT_EQ(plan.script->steps, c.steps) << name;
        EXPECT_EQ(plan.script->record, c.record) << name;
    }
    // A "--plan", "--out" or "--record" alone asks for no plan; a valued
    // option without its value does not either.
    EXPECT_FALSE(kestro::plan_asked({"--open", "--screenshot"}));

    const auto window =
        kestro::launch_settings({"--size", "800x600", "--theme", "dark", "--scale", "2", "--renderer", "gl", "--open",
                                 "control_systems/ctrl_dc_gain", "--ask", "gain \xff", "--enlarge", "+2"});
    ASSERT_TRUE(window.ok());
    EXPECT_EQ(window.value().size, (std::pair{800.0f, 600.0f}));
    EXPECT_EQ(window.value().theme, "dark");
    EXPECT_EQ(window.value().scale, 2.0f);
    EXPECT_EQ(window.value().renderer, "gl");
    EXPECT_EQ(window.value().open, "control_systems/ctrl_dc_gain");
    // The byte 0xff cannot occur in UTF-8. It is replaced by U+FFFD, whose UTF-8 form is the three
    // bytes ef bf bd, as in the "--do" row above.
    EXPECT_EQ(window.value().ask, "gain \xef\xbf\xbd");
    EXPECT_EQ(window.value().enlarge, std::size_t{1});  // the second figure, counted from 0
    // Scales outside 0.5 to 4, and texts that do not read, are dropped.
    for (const char* scale : {"0.5", "4", "0.49", "4.01", "NaN", "two"}) {
        const auto read = kestro::launch_settings({"--scale", scale});
        ASSERT_TRUE(read.ok());
        // Both ends of the range belong to it: 0.5 and 4 are kept, while 0.49 and 4.01 are dropped
        // rather than moved to the limit.
        const bool kept = std::string_view(scale) == "0.5" || std::string_view(scale) == "4";
        EXPECT_EQ(read.value().scale.has_value(), kept) << scale;
    }
    // A window option that does not read leaves its setting empty and the run still starts. Only
    // the script refusals in the next test make launch_settings fail.
    const auto unread = kestro::launch_settings({"--size", "big", "--enlarge", "-1"});
    ASSERT_TRUE(unread.ok());
    EXPECT_FALSE(unread.value().size);
    EXPECT_FALSE(unread.value().enlarge);
}

// A script plan: the script's window settings where the command line names
// none, the command line's recording options over the script's, the speech
// cache in the output folder; scripts that cannot be read, loaded or whose
// narration settings are refused are refused with the line that says why.
TEST(CommandLine, AScriptPlanAndItsRefusals) {
    const TempFolder folder;
    // Writes a script into the folder and returns its path. The stream is a temporary that closes
    // at the end of its statement, so the file is complete before the path is handed out.
    const auto write = [&](const char* name, std::string_view text) {
        std::ofstream(folder.path / name, std::ios::binary) << text;
        return (folder.path / name).string();
    };
    const std::string tour =
        write("tour.json", R"({"steps": ["home"], "size": "1024x768", "theme": "Dark", "renderer": "glow",
                              "scale": 1.5, "record": {"file": "s.mp4", "fps": 10, "frames": true}})");
    // With no window or recording option on the command line, all of these settings have to come
    // from the script.
    const auto plain = kestro::launch_settings({"--script", tour, "--out", "o"});
    ASSERT_TRUE(plain.ok()) << plain.error();
    const kestro::LaunchSettings& settings = plain.value();
    EXPECT_EQ(settings.plan.kind, kestro::RunPlan::Kind::script);
    EXPECT_EQ(settings.plan.out, "o");
    ASSERT_TRUE(settings.plan.script);
    EXPECT_EQ(settings.plan.script->steps.size(), 1u);
    EXPECT_EQ(settings.size, (std::pair{1024.0f, 768.0f}));
    // The script says "Dark"; the setting comes out in lower case, the form the command line's
    // "dark" has.
    EXPECT_EQ(settings.theme, "dark");
    EXPECT_EQ(settings.renderer, "glow");
    EXPECT_EQ(settings.scale, 1.5f);
    EXPECT_EQ(settings.plan.script->narration_settings.cache, (fs::path("o") / "tts-cache").string());
    ASSERT_TRUE(settings.plan.script->record);
    EXPECT_EQ(settings.plan.script->record->file, "s.mp4");
    EXPECT_EQ(settings.plan.script->record->fps, 10u);

    // Each window setting is now given twice with different values, so a value from the wrong
    // source would show.
    const auto given = kestro::launch_settings({"--script", tour, "--size", "700x500", "--theme", "light", "--renderer",
                                                "gl", "--scale", "2", "--record", "c.mp4"});
    ASSERT_TRUE(given.ok()) << given.error();
    EXPECT_EQ(given.value().size, (std::pair{700.0f, 500.0f}));
    EXPECT_EQ(given.value().theme, "light");
    EXPECT_EQ(given.value().renderer, "gl");
    EXPECT_EQ(given.value().scale, 2.0f);
    EXPECT_EQ(given.value().plan.out, ".");
    const auto& record = given.value().plan.script->record;
    ASSERT_TRUE(record);
    EXPECT_EQ(record->file, "c.mp4");  // the command line's file,
    EXPECT_EQ(record->fps, 10u);       // the script's rate without "--fps",
    EXPECT_TRUE(record->frames);       // and frames kept when either asks
    // With "--fps" given, its 60 replaces the script's 10; the case above without the option kept
    // the 10.
    const auto faster = kestro::launch_settings({"--script", tour, "--record", "c.mp4", "--fps", "60"});
    ASSERT_TRUE(faster.ok());
    EXPECT_EQ(faster.value().plan.script->record->fps, 60u);
    // A recording of a script without one is the command line's.
    const std::string bare = write("bare.json", R"(["home"])");
    const auto recorded = kestro::launch_settings({"--script", bare, "--record", "c.mp4", "--frames"});
    ASSERT_TRUE(recorded.ok());
    // The result equals what the reader makes of the options alone, so the rate is its fallback of
    // 30 and the frames are kept.
    EXPECT_EQ(recorded.value().plan.script->record, kestro::record_settings_from_args({"--frames"}, "c.mp4"));

    const std::string missing = (folder.path / "missing.json").string();
    // An array that is never closed, so the text fails as JSON.
    const std::string not_json = write("bad.json", "[1");
    const std::string long_pad = write("pad.json", R"({"steps": ["home"], "narration": {"pad": "long"}})");
    struct Refusal {
        std::string path;
        std::string message;
    };
    // An unreadable file is refused with the system's reason after the path, and a script that
    // does not load with the path before the loader's error. The third row takes that error from
    // load_script itself, so a change in the wording of the JSON error does not break this test.
    const Refusal refusals[] = {
        {missing, "could not read the script " + missing + ": No such file or directory"},
        {folder.path.string(), "could not read the script " + folder.path.string() + ": Is a directory"},
        {not_json, not_json + ": " + kestro::load_script("[1").error()},
        {long_pad, long_pad + ": narration: \"pad\" is 0 to 5 seconds"},
    };
    for (const Refusal& r : refusals) {
        // The script comes before the other plans.
        const auto refused = kestro::launch_settings({"--control", "--script", r.path, "--do", "home"});
        // Although "--control" and "--do home" would each make a plan, a bad script ends in an
        // error and the run does not fall back to them.
        ASSERT_FALSE(refused.ok()) << r.path;
        EXPECT_EQ(refused.error(), r.message);
    }
}

TEST(Renderers, NamesReadTrimmedAndInAnyCase) {
    struct Case {
        const char* text;
        std::optional<RendererKind> kind;
    };
    // Spaces are trimmed at the ends but not inside, so "g l" is unknown. Mind that "gl" and
    // "opengl" are different kinds: "gl", "gles" and "gles3" read as `gl`, while "opengl" reads as
    // `glow`.
    const Case cases[] = {
        {"dx12", RendererKind::dx12},
        {"D3D12", RendererKind::dx12},
        {"directx", RendererKind::dx12},
        {"vk", RendererKind::vulkan},
        {" VULKAN ", RendererKind::vulkan},
        {"gl", RendererKind::gl},
        {"gles", RendererKind::gl},
        {"GLES3", RendererKind::gl},
        {"opengl", RendererKind::glow},
        {"glow", RendererKind::glow},
        {"", std::nullopt},
        {"metal", std::nullopt},
        {"g l", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(kestro::parse_renderer_name(c.text), c.kind) << c.text;
    EXPECT_EQ(kestro::short_name(RendererKind::glow), "glow");
    // The crash report's "renderer:" line carries this display name, which AReportAndItsLogLine
    // checks.
    EXPECT_EQ(kestro::display_name(RendererKind::gl), "OpenGL ES");
    EXPECT_EQ(kestro::display_name(RendererKind::vulkan), "Vulkan");
    EXPECT_EQ(kestro::display_name(RendererKind::none), "none");
}

// Joins the short names with ", ", so an order can be written as one text in the table and a
// failure prints readable names. No kinds give an empty text.
std::string order_text(const std::vector<RendererKind>& kinds) {
    std::string text;
    for (RendererKind kind : kinds) text += (text.empty() ? "" : ", ") + std::string(kestro::short_name(kind));
    return text;
}

TEST(Renderers, OrderFromRequestEnvironmentAndFile) {
    struct Case {
        std::optional<std::string> setting;
        // The value handed to requested_renderer directly. With nullptr the row is also run
        // through renderer_order_for.
        const char* environment;
        const char* file;  // nullptr: no renderer file
        const char* order;
        // The file's exact content after renderer_order_for has run; nullptr leaves it unchecked.
        const char* file_after;
    };
    // The base order is vulkan, gl, glow. Avoided kinds move to the end but stay available:
    // avoiding vulkan gives gl, glow, vulkan. When all three are avoided the list no longer
    // decides anything, so the base order returns and the file is emptied to "avoid=". A requested
    // kind comes first even if the file avoids it. Several "avoid=" lines add up, but the key must
    // start the line in lower case. Names in the list are trimmed, read in any case and skipped if
    // unknown.
    const Case cases[] = {
        {std::nullopt, nullptr, nullptr, "vulkan, gl, glow", nullptr},
        {" VULKAN ", nullptr, nullptr, "vulkan, gl, glow", nullptr},
        {"dx12", nullptr, nullptr, "dx12, vulkan, gl, glow", nullptr},
        {std::nullopt, nullptr, "avoid=vulkan\n", "gl, glow, vulkan", "avoid=vulkan\n"},
        {std::nullopt, nullptr, "avoid=vulkan,gl,opengl\n", "vulkan, gl, glow", "avoid=\n"},
        {std::nullopt, nullptr, "avoid=vulkan\r\navoid=gl\n", "glow, vulkan, gl", nullptr},
        {std::nullopt, nullptr, "AVOID=vulkan\n avoid=gl\n", "vulkan, gl, glow", nullptr},
        {std::nullopt, nullptr, "avoid= Vulkan ,foo", "gl, glow, vulkan", nullptr},
        {"gl", nullptr, "avoid=gl\n", "gl, vulkan, glow", nullptr},
        {"unknown", "vulkan", nullptr, "vulkan, gl, glow", nullptr},
        {"unknown", "glow", nullptr, "vulkan, gl, glow", nullptr},  // an unreadable setting keeps the variable out
        {std::nullopt, "glow", nullptr, "glow, vulkan, gl", nullptr},
        {std::nullopt, " gles3", nullptr, "gl, vulkan, glow", nullptr},
        // A file that is not UTF-8 is ignored and left as it is.
        {std::nullopt, nullptr, "avoid=vulkan,gl,opengl\n\xff\n", "vulkan, gl, glow", "avoid=vulkan,gl,opengl\n\xff\n"},
    };
    TempFolder folder;
    const std::string path = (folder.path / "renderer.txt").string();
    for (const Case& c : cases) {
        // renderer_order_for may have rewritten the file in the row before, and a row without a
        // file needs it to be absent.
        fs::remove(path);
        if (c.file) std::ofstream(path, std::ios::binary) << c.file;
        const auto requested = kestro::requested_renderer(c.setting, c.environment);
        kestro::LaunchSettings settings;
        settings.renderer = c.setting;
        // A missing file counts as an empty text, which avoids nothing.
        std::string text;
        if (c.file) text = c.file;
        const auto order = kestro::renderer_order(requested, kestro::read_avoid_list(text));
        EXPECT_EQ(order_text(order.kinds), c.order) << c.setting.value_or("-") << " / " << (c.file ? c.file : "-");
        // A row with an environment value is checked through the two functions above alone. For
        // the others the process's own variable is removed first, since one set in the shell that
        // runs the tests could change the order.
        if (c.environment == nullptr) {
            // The same through the file, as the window start reads it.
            ::unsetenv("KESTRO_RENDERER");
            EXPECT_EQ(order_text(kestro::renderer_order_for(settings, path).kinds), c.order);
            if (c.file_after) {
                EXPECT_EQ(read_text(path), c.file_after);
            }
        }
    }
}

// The renderer file and the log are files of the data folder's own: a link
// planted in their place is neither read, written nor followed.
TEST(DataFiles, LinksInTheirPlaceAreNotFollowed) {
    TempFolder folder;
    const fs::path victim = folder.path / "victim.txt";
    // This list avoids all three kinds, which makes renderer_order_for rewrite a file of its own
    // to "avoid=". The order it returns is the same whether or not the list is read, so the
    // unchanged bytes are what show that the link was not followed.
    std::ofstream(victim) << "avoid=vulkan,gl,opengl\n";
    fs::create_symlink(victim, folder.path / "renderer.txt");
    kestro::LaunchSettings settings;
    ::unsetenv("KESTRO_RENDERER");
    EXPECT_EQ(order_text(kestro::renderer_order_for(settings, (folder.path / "renderer.txt").string()).kinds),
              "vulkan, gl, glow");
    EXPECT_EQ(read_text(victim), "avoid=vulkan,gl,opengl\n");
    fs::create_symlink(victim, folder.path / "kestro.log");
    kestro::append_log_at((folder.path / "kestro.log").string(), "a line");
    EXPECT_EQ(read_text(victim), "avoid=vulkan,gl,opengl\n");
    // The link itself is still there, so the log call neither wrote through it nor put a file in
    // its place.
    EXPECT_TRUE(fs::is_symlink(folder.path / "kestro.log"));
}

TEST(Renderers, TheCellNamesTheKindBeingTried) {
    kestro::set_current_renderer(RendererKind::gl);
    EXPECT_EQ(kestro::current_renderer(), RendererKind::gl);
    kestro::set_current_renderer(RendererKind::glow);
    // Another thread reads the value set on this one, so the cell belongs to the process and not
    // to a thread. A crash report written on a job thread can therefore name the renderer.
    std::thread([] { EXPECT_EQ(kestro::current_renderer(), RendererKind::glow); }).join();
}

TEST(Log, TimeStampsByTheCivilCalendar) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // Times before 1970 are held at the epoch. Day 11016 is the leap day of 2000, a century year
    // that has one because 400 divides it, and the next row is a day later plus 3661 seconds, that
    // is 01:01:01. After the year 9999 the year grows to five digits.
    const Case cases[] = {
        {0, "1970-01-01 00:00:00 UTC"},
        {-5, "1970-01-01 00:00:00 UTC"},
        {86399, "1970-01-01 23:59:59 UTC"},
        {11016LL * 86400, "2000-02-29 00:00:00 UTC"},
        {11017LL * 86400 + 3661, "2000-03-01 01:01:01 UTC"},
        {1798329600, "2026-12-27 00:00:00 UTC"},
        {253402300799, "9999-12-31 23:59:59 UTC"},
        {253402300800, "10000-01-01 00:00:00 UTC"},
    };
    for (const Case& c : cases) EXPECT_EQ(kestro::timestamp_of(c.seconds), c.text) << c.seconds;
    // 19 characters of date and time and 4 of " UTC" make 23, the offset at which the log tests
    // cut off the stamp.
    EXPECT_EQ(kestro::utc_timestamp().size(), 23u);
}

TEST(Log, AFileOverTheLimitStartsAfresh) {
    TempFolder folder;
    const std::string path = (folder.path / "kestro.log").string();
    kestro::append_log_at(path, "first");  // creates the file
    std::string text = read_text(path);
    // The stamp's 23 characters, a space, the 5 letters and the line end make 30. The assertion
    // also guards the substr below, which throws on a text shorter than 23.
    ASSERT_EQ(text.size(), 23u + 1 + 5 + 1);
    EXPECT_EQ(text.substr(23), " first\n");

    // A file of exactly kLogLimit bytes is not over the limit yet, so the line is appended: 23 for
    // the stamp and 7 for " grows\n". The size counts before the write, and the file may therefore
    // end up larger than the limit by one line.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(kestro::kLogLimit, 'a');
    kestro::append_log_at(path, "grows");
    EXPECT_EQ(fs::file_size(path), kestro::kLogLimit + 23 + 7);

    // One byte more and the old content is dropped, leaving just the new line.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(kestro::kLogLimit + 1, 'a');
    kestro::append_log_at(path, "fresh");
    EXPECT_EQ(read_text(path).substr(23), " fresh\n");

    kestro::append_log_at((folder.path / "missing" / "kestro.log").string(), "nowhere");  // silently nothing
    // The missing folder is not created on the way.
    EXPECT_FALSE(fs::exists(folder.path / "missing"));
}

TEST(Log, LinesOfThreadsNeverMix) {
    TempFolder folder;
    const std::string path = (folder.path / "kestro.log").string();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&path, t] {
            // Each thread writes lines of a single letter, so a piece of another thread's line
            // inside one would show. The four threads write 200 lines of 225 bytes, 45000 in all.
            // That has to stay within kLogLimit, or the log would start afresh and the count below
            // fall short.
            for (int i = 0; i < 50; ++i) kestro::append_log_at(path, std::string(200, static_cast<char>('a' + t)));
        });
    for (auto& thread : threads) thread.join();
    std::istringstream lines(read_text(path));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        // 23 for the stamp, a space and 200 letters, with the line end removed by getline. It is
        // an assertion because the next line reads line[24].
        ASSERT_EQ(line.size(), 224u);
        EXPECT_EQ(line.substr(24), std::string(200, line[24]));
    }
    EXPECT_EQ(count, 200);
}

TEST(CrashReports, ThreadNames) {
    EXPECT_EQ(kestro::thread_name(), "main");  // gtest runs the tests on the main thread
    // The name belongs to the thread: a new one starts as "unnamed" whatever its creator is
    // called, and keeps the name it sets for itself.
    std::thread([] {
        EXPECT_EQ(kestro::thread_name(), "unnamed");
        kestro::set_thread_name("control-input");
        EXPECT_EQ(kestro::thread_name(), "control-input");
    }).join();
}

TEST(CrashReports, AReportAndItsLogLine) {
    TempFolder folder;
    const std::string log = (folder.path / "kestro.log").string();
    // The report takes the renderer from this cell, not from `info`, so it is set here rather than
    // left to whichever test ran before.
    kestro::set_current_renderer(RendererKind::gl);
    // The thread's name is given as "unnamed" although the test runs on "main": the report and the
    // log line must take it from `info`.
    const kestro::PanicInfo info{"broken data", kz::SourceLocation{__FILE__, __LINE__, 5}, "unnamed",
                                 kestro::capture_backtrace(), "panic"};
    const auto path = kestro::write_crash_report_in(folder.path.string(), log, info);
    ASSERT_TRUE(path);
    const std::string name = fs::path(*path).filename().string();
    // "crash-", the 14 digits of the date and time without separators, and ".log".
    ASSERT_EQ(name.size(), 6u + 14 + 4) << name;
    EXPECT_EQ(name.substr(0, 6), "crash-");
    // The first character from position 6 on that is no digit stands at 20, so all 14 between are
    // digits.
    EXPECT_EQ(name.find_first_not_of("0123456789", 6), 20u);
    EXPECT_EQ(name.substr(20), ".log");

    const std::string report = read_text(*path);
    const std::string where = kestro::location_text(info.location);
    EXPECT_NE(where.find("app_test.cpp:"), std::string::npos) << where;
    // The time itself varies, so this check stops right before it and the next one resumes at "
    // UTC".
    EXPECT_TRUE(report.starts_with("KESTRO Control Systems 1.5.0 (linux x86_64)\nrenderer: OpenGL ES\ntime: "))
        << report;
    EXPECT_NE(
        report.find(" UTC\nkind: panic\nthread: unnamed\nmessage: broken data\nat: " + where + "\n\nbacktrace:\n  0: "),
        std::string::npos)
        << report;
    EXPECT_TRUE(report.ends_with("\n\n"));
    // The whole log after the stamp is compared, so one report adds exactly one line.
    EXPECT_EQ(read_text(log).substr(23),
              " panic in thread unnamed: broken data (" + where + "); report " + *path + "\n");

    // A second report of the same second takes the next number and leaves
    // the first one as it was (a third finds both taken).
    const std::string first = read_text(*path);
    std::vector<std::string> names;
    for (int n = 0; n < 3; ++n) {
        const auto again = kestro::write_crash_report_in(folder.path.string(), log, info);
        ASSERT_TRUE(again);
        names.push_back(fs::path(*again).filename().string());
    }
    EXPECT_EQ(read_text(*path), first);
    // std::unique drops equal neighbours alone, so the names are sorted first. If it then returns
    // the old end, no two names were the same.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    std::size_t reports = 0;
    for (const auto& entry : fs::directory_iterator(folder.path))
        reports += entry.path().filename().string().starts_with("crash-");
    // The first report and the three of the loop, so none replaced another.
    EXPECT_EQ(reports, 4u);
    for (const auto& entry : fs::directory_iterator(folder.path))
        if (entry.path().filename().string().starts_with("crash-")) fs::remove(entry.path());
    // With the reports and the log gone, the next report creates the log anew and its text is
    // known to be that report's line.
    fs::remove(log);
    ASSERT_TRUE(kestro::write_crash_report_in(folder.path.string(), log, info));
    const std::string line = read_text(log);

    // An unwritable folder: no report and no log line.
    EXPECT_FALSE(kestro::write_crash_report_in((folder.path / "missing").string(), log, info));
    // The same text as before the failed call: a report that could not be written is not announced
    // in the log.
    EXPECT_EQ(read_text(log), line);
}

// The reports in the data folder below `data`, by name.
std::vector<std::string> crash_reports_in(const fs::path& data) {
    std::vector<std::string> reports;
    // Reads the "kestro" folder, which the crash hook creates below XDG_DATA_HOME. The iterator
    // throws if that folder is absent, so a crash that wrote nothing fails the test. Entries come
    // in no fixed order, and callers must not rely on positions.
    for (const auto& entry : fs::directory_iterator(data / "kestro"))
        if (entry.path().filename().string().starts_with("crash-")) reports.push_back(read_text(entry.path()));
    return reports;
}

// An abort and an exception that leaves the program write a report and a log
// line each, like a native fault; so does the same crash twice in a second.
TEST(CrashReportsDeathTest, AbortsAndUncaughtExceptions) {
    TempFolder folder;
    const std::string data = folder.path.string();
    // The block runs in a child process, and the pattern is matched against what the child writes
    // to standard error. The variable and the hook are set in the child and die with it, so each
    // death block has to set them again.
    EXPECT_DEATH(
        {
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            kestro::install_panic_hook();
            std::abort();
        },
        "KESTRO crashed \\(SIGABRT\\); report ");
    std::vector<std::string> reports = crash_reports_in(folder.path);
    // The child's files outlive it and are read here by the parent.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("\nkind: signal\nsignal: SIGABRT (6)\nthread: main\n"), std::string::npos) << reports[0];
    EXPECT_NE(read_text(folder.path / "kestro" / "kestro.log").find(" signal SIGABRT in thread main; report "),
              std::string::npos);

    // An exception that leaves a thread's function calls std::terminate, so the join does not
    // return and the report names the thread that threw.
    EXPECT_DEATH(
        {
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            kestro::install_panic_hook();
            std::thread([] {
                kestro::set_thread_name("solver");
                throw std::bad_alloc();
            }).join();
        },
        "KESTRO crashed \\(uncaught exception: std::bad_alloc\\)");
    reports = crash_reports_in(folder.path);
    // One more than before: ending through std::terminate gives one report, not a second one for
    // the abort that follows.
    ASSERT_EQ(reports.size(), 2u);
    // The listing has no fixed order, so the new report is recognised by lacking the first one's
    // SIGABRT.
    const std::string& thrown = reports[0].find("SIGABRT") == std::string::npos ? reports[0] : reports[1];
    EXPECT_NE(thrown.find("\nkind: terminate\nthread: solver\nmessage: uncaught exception: std::bad_alloc\n"),
              std::string::npos)
        << thrown;
    EXPECT_NE(read_text(folder.path / "kestro" / "kestro.log")
                  .find(" terminate in thread solver: uncaught exception: std::bad_alloc ("),
              std::string::npos);

    // Two aborts in a second whose report name is taken: two more reports,
    // and the one planted stays as it was.
    const std::int64_t now = std::time(nullptr);
    int planted = 0;
    // The child crashes at some second after `now`, so the names of 30 seconds are taken in
    // advance. Names that exist already belong to the reports above; they are left alone and not
    // counted in `planted`.
    for (std::int64_t t = now; t < now + 30; ++t) {
        const fs::path name = folder.path / "kestro" / kestro::crash_file_name(kestro::timestamp_of(t));
        if (!fs::exists(name)) std::ofstream(name) << "planted", ++planted;
    }
    for (int n = 0; n < 2; ++n)
        EXPECT_DEATH(
            {
                ::setenv("XDG_DATA_HOME", data.c_str(), 1);
                kestro::install_panic_hook();
                std::abort();
            },
            "SIGABRT");
    reports = crash_reports_in(folder.path);
    // Two reports from the crashes above, two from these aborts and the planted files. With 30
    // planted that is 34; if an earlier report already held one of the names, 29 are planted and
    // 33 are found.
    EXPECT_EQ(reports.size(), 4u + static_cast<std::size_t>(planted));
    // A planted file that was overwritten or appended to would no longer equal "planted", and the
    // count would fall short.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "planted"), planted);
}

// gtest runs suites whose names end in DeathTest before the others, hence ahead of the tests here
// that start threads in this process.
TEST(CrashReportsDeathTest, APanicWritesTheReportBeforeTheStandardMessage) {
    TempFolder folder;
    const std::string data = folder.path.string();
    EXPECT_DEATH(
        {
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            kestro::install_panic_hook();
            std::thread([] { kz::panic("job failed"); }).join();
        },
        "panicked: job failed");
    std::string log = read_text(folder.path / "kestro" / "kestro.log");
    EXPECT_NE(log.find(" panic in thread unnamed: job failed ("), std::string::npos) << log;
    // The location is that of the call to kz::panic in this file, not a place inside the panic
    // code.
    EXPECT_NE(log.find("app_test.cpp:"), std::string::npos) << log;
    int reports = 0;
    for (const auto& entry : fs::directory_iterator(folder.path / "kestro"))
        reports += entry.path().filename().string().starts_with("crash-");
    // However the process ends after the panic, its end adds no second report.
    EXPECT_EQ(reports, 1);
}

}  // namespace

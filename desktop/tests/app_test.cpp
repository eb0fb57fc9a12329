// The start of the program: command-line readers, renderer names and order,
// time stamps, the log's size limit and crash reports.
#include "kestro/app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kz/panic.h"

namespace {

namespace fs = std::filesystem;
using kestro::Args;
using kestro::RendererKind;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder under the temporary folder, removed at the end of the test.
struct TempFolder {
    fs::path path;
    TempFolder() {
        path = fs::temp_directory_path() / ("kestro-app-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

TEST(CommandLine, OptionValuesTakeTheFirstOccurrenceAndTheNextArgument) {
    const Args args = {"--ask", "-V", "--fps", "12", "--fps", "20", "--only", "a", "--only", "b", "--script"};
    EXPECT_EQ(kestro::option_value(args, "--ask"), "-V");
    EXPECT_EQ(kestro::option_value(args, "--fps"), "12");
    EXPECT_EQ(kestro::option_value(args, "--script"), std::nullopt);  // last argument: absent
    EXPECT_EQ(kestro::option_value(args, "--out"), std::nullopt);
    EXPECT_TRUE(kestro::has_flag(args, "-V"));  // a flag counts in a value position too
    EXPECT_FALSE(kestro::has_flag({"--headless=true", "--HEADLESS"}, "--headless"));
    EXPECT_EQ(kestro::only_values(args), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(kestro::only_values({"--only"}), std::vector<std::string>{});
    EXPECT_EQ(kestro::args_without_headless({"--headless", "--do", "x", "--headless"}), (Args{"--do", "x"}));
}

TEST(CommandLine, FramesPerSecondOfARecording) {
    struct Case {
        Args args;
        std::uint32_t fps;
    };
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
        const auto settings = kestro::record_settings_from_args(c.args, "v.mp4");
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
    EXPECT_TRUE(std::isnan(*nan));

    struct CountCase {
        const char* text;
        std::optional<std::size_t> count;
    };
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
    for (const CountCase& c : figures) EXPECT_EQ(kestro::parse_figure_number_arg(c.text), c.count) << c.text;

    EXPECT_EQ(kestro::default_course_out(), "course");
    EXPECT_EQ(kestro::default_window_out(), ".");
    EXPECT_EQ(kestro::fallback_exe_name(), "kestro");
}

TEST(CommandLine, TheRelaunchIsAnArgumentVector) {
    const auto argv = kestro::relaunch_arguments("/opt/kestro", {"--headless", "--do", "say $(rm -rf /); x", "-V"});
    EXPECT_EQ(argv, (std::vector<std::string>{"xvfb-run", "-a", "-s", "-screen 0 3840x2160x24 -nolisten tcp",
                                              "/opt/kestro", "--do", "say $(rm -rf /); x", "-V"}));
}

TEST(Renderers, NamesReadTrimmedAndInAnyCase) {
    struct Case {
        const char* text;
        std::optional<RendererKind> kind;
    };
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
    EXPECT_EQ(kestro::display_name(RendererKind::gl), "OpenGL ES");
    EXPECT_EQ(kestro::display_name(RendererKind::vulkan), "Vulkan");
    EXPECT_EQ(kestro::display_name(RendererKind::none), "none");
}

std::string order_text(const std::vector<RendererKind>& kinds) {
    std::string text;
    for (RendererKind kind : kinds) text += (text.empty() ? "" : ", ") + std::string(kestro::short_name(kind));
    return text;
}

TEST(Renderers, OrderFromRequestEnvironmentAndFile) {
    struct Case {
        std::optional<std::string> setting;
        const char* environment;
        const char* file;  // nullptr: no renderer file
        const char* order;
        const char* file_after;
    };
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
        fs::remove(path);
        if (c.file) std::ofstream(path, std::ios::binary) << c.file;
        const auto requested = kestro::requested_renderer(c.setting, c.environment);
        kestro::LaunchSettings settings;
        settings.renderer = c.setting;
        std::string text;
        if (c.file) text = c.file;
        const auto order = kestro::renderer_order(requested, kestro::read_avoid_list(text));
        EXPECT_EQ(order_text(order.kinds), c.order) << c.setting.value_or("-") << " / " << (c.file ? c.file : "-");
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
    EXPECT_TRUE(fs::is_symlink(folder.path / "kestro.log"));
}

TEST(Renderers, TheCellNamesTheKindBeingTried) {
    kestro::set_current_renderer(RendererKind::gl);
    EXPECT_EQ(kestro::current_renderer(), RendererKind::gl);
    kestro::set_current_renderer(RendererKind::glow);
    std::thread([] { EXPECT_EQ(kestro::current_renderer(), RendererKind::glow); }).join();
}

TEST(Log, TimeStampsByTheCivilCalendar) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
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
    EXPECT_EQ(kestro::utc_timestamp().size(), 23u);
}

TEST(Log, AFileOverTheLimitStartsAfresh) {
    TempFolder folder;
    const std::string path = (folder.path / "kestro.log").string();
    kestro::append_log_at(path, "first");  // creates the file
    std::string text = read_text(path);
    ASSERT_EQ(text.size(), 23u + 1 + 5 + 1);
    EXPECT_EQ(text.substr(23), " first\n");

    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(kestro::kLogLimit, 'a');
    kestro::append_log_at(path, "grows");
    EXPECT_EQ(fs::file_size(path), kestro::kLogLimit + 23 + 7);

    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(kestro::kLogLimit + 1, 'a');
    kestro::append_log_at(path, "fresh");
    EXPECT_EQ(read_text(path).substr(23), " fresh\n");

    kestro::append_log_at((folder.path / "missing" / "kestro.log").string(), "nowhere");  // silently nothing
    EXPECT_FALSE(fs::exists(folder.path / "missing"));
}

TEST(Log, LinesOfThreadsNeverMix) {
    TempFolder folder;
    const std::string path = (folder.path / "kestro.log").string();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&path, t] {
            for (int i = 0; i < 50; ++i) kestro::append_log_at(path, std::string(200, static_cast<char>('a' + t)));
        });
    for (auto& thread : threads) thread.join();
    std::istringstream lines(read_text(path));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_EQ(line.size(), 224u);
        EXPECT_EQ(line.substr(24), std::string(200, line[24]));
    }
    EXPECT_EQ(count, 200);
}

TEST(CrashReports, ThreadNames) {
    EXPECT_EQ(kestro::thread_name(), "main");  // gtest runs the tests on the main thread
    std::thread([] {
        EXPECT_EQ(kestro::thread_name(), "unnamed");
        kestro::set_thread_name("control-input");
        EXPECT_EQ(kestro::thread_name(), "control-input");
    }).join();
}

TEST(CrashReports, AReportAndItsLogLine) {
    TempFolder folder;
    const std::string log = (folder.path / "kestro.log").string();
    kestro::set_current_renderer(RendererKind::gl);
    const kestro::PanicInfo info{"broken data", kz::SourceLocation{__FILE__, __LINE__, 5}, "unnamed",
                                 kestro::capture_backtrace()};
    const auto path = kestro::write_crash_report_in(folder.path.string(), log, info);
    ASSERT_TRUE(path);
    const std::string name = fs::path(*path).filename().string();
    ASSERT_EQ(name.size(), 6u + 14 + 4) << name;
    EXPECT_EQ(name.substr(0, 6), "crash-");
    EXPECT_EQ(name.find_first_not_of("0123456789", 6), 20u);
    EXPECT_EQ(name.substr(20), ".log");

    const std::string report = read_text(*path);
    const std::string where = kestro::location_text(info.location);
    EXPECT_NE(where.find("app_test.cpp:"), std::string::npos) << where;
    EXPECT_TRUE(report.starts_with("KESTRO Control Systems 1.5.0 (linux x86_64)\nrenderer: OpenGL ES\ntime: "))
        << report;
    EXPECT_NE(
        report.find(" UTC\nkind: panic\nthread: unnamed\nmessage: broken data\nat: " + where + "\n\nbacktrace:\n  0: "),
        std::string::npos)
        << report;
    EXPECT_TRUE(report.ends_with("\n\n"));
    const std::string line = read_text(log);
    EXPECT_EQ(line.substr(23), " panic in thread unnamed: broken data (" + where + "); report " + *path + "\n");

    // An unwritable folder: no report and no log line.
    EXPECT_FALSE(kestro::write_crash_report_in((folder.path / "missing").string(), log, info));
    EXPECT_EQ(read_text(log), line);
}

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
    EXPECT_NE(log.find("app_test.cpp:"), std::string::npos) << log;
    int reports = 0;
    for (const auto& entry : fs::directory_iterator(folder.path / "kestro"))
        reports += entry.path().filename().string().starts_with("crash-");
    EXPECT_EQ(reports, 1);
}

}  // namespace

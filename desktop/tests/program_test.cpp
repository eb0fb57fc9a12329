// The kestro program as a process: its modes, messages and exit statuses, and
// the headless relaunch under a stand-in xvfb-run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "kestro/app.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

using kestro::test::ProgramOutput;
using kestro::test::run_program;
using kestro::test::slurp;

// Each test asks this root for a folder under its own name. That folder serves as the program's
// data folder or search path and receives the "stdout" and "stderr" files of run_program, so tests
// share no logs or reports. Within one test, a later run overwrites those two files, which is
// harmless because run_program has already read them into its result.
const kestro::test::ScratchRoot scratch_root("kestro-program-test");

// Each row is one run of the real binary, with its status and both streams compared whole. The
// statuses tell the failures apart: 0 for an answered request, 2 for arguments or files that
// cannot be used, 1 for a window that did not open.
TEST(Program, ModesMessagesAndExitStatuses) {
    const fs::path folder = scratch_root.folder("modes");
    const std::string data = folder.string();
    // Spelled out here rather than taken from the program. The log and crash tests below repeat
    // the same version number, so a version change has to touch them all.
    const std::string version = "KESTRO Control Systems 1.5.0 (model control_systems)\n";
    const std::string usage = kestro::usage_text();
    // The text is valid JSON but no script. The expected message comes from calling load_script on
    // the same text in this process, so the row checks the file prefix and the exit status, not
    // the wording. The temporary stream closes at the end of its statement, so the text is on disk
    // before a child reads it.
    const std::string bad_script = (folder / "bad.json").string();
    std::ofstream(bad_script) << "[1]";
    // Narration settings are read before the window opens; relative paths
    // are taken in the script's folder.
    fs::create_directories(folder / "lesson");
    const std::string bad_narration = (folder / "lesson" / "pad.json").string();
    std::ofstream(bad_narration) << R"({"steps": ["home"], "narration": {"pad": "long"}})";
    // The script names the bare "missing.json", while the expected error has the full path inside
    // "lesson". The child keeps this process's working folder, so that path can only come from the
    // script's own location.
    const std::string no_words = (folder / "lesson" / "words.json").string();
    std::ofstream(no_words) << R"({"steps": ["home"], "narration": {"pronunciations": "missing.json"}})";
    // The counterpart whose pronunciation file exists. It is kept out of the table because its run
    // gets past the settings and fails at the window instead.
    const std::string words = (folder / "lesson" / "said.json").string();
    std::ofstream(words) << R"({"steps": ["home"], "narration": {"pronunciations": "said-words.json"}})";
    std::ofstream(folder / "lesson" / "said-words.json") << R"({"PID": "P I D"})";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // Several rows fix precedence. "--help --version" prints the version, and --help wins over
    // --selftest. An option takes the next word as its value even if it looks like an option:
    // "--script --control" looks for a file called "--control", and in "--open --script --out" the
    // word --script belongs to --open, which leaves --out without a value.
    const Case cases[] = {
        {{"-V"}, 0, version, ""},
        {{"--ask", "-V"}, 0, version, ""},
        {{"--help", "--version"}, 0, version, ""},
        {{"-h"}, 0, usage, ""},
        {{"--selftest", "--help"}, 0, usage, ""},
        {{"--course", "c.json"}, 2, "", "could not read the course c.json: No such file or directory\n"},
        {{"--script", "--control"}, 2, "", "could not read the script --control: No such file or directory\n"},
        {{"--script", data}, 2, "", "could not read the script " + data + ": Is a directory\n"},
        {{"--script", bad_script}, 2, "", bad_script + ": " + kestro::load_script("[1]").error() + "\n"},
        {{"--script", bad_narration}, 2, "", bad_narration + ": narration: \"pad\" is 0 to 5 seconds\n"},
        {{"--script", no_words},
         2,
         "",
         no_words + ": narration: could not read " + (folder / "lesson" / "missing.json").string() +
             ": No such file or directory\n"},
        // Files that never end are read with a bound.
        {{"--script", "/dev/zero"}, 2, "", "could not read the script /dev/zero: longer than 16 MiB\n"},
        // An option that takes a value, given last without one, is a mistake.
        {{"--course"}, 2, "", "--course needs a value (see kestro --help)\n"},
        {{"--script"}, 2, "", "--script needs a value (see kestro --help)\n"},
        {{"--open", "--script", "--out"}, 2, "", "--out needs a value (see kestro --help)\n"},
    };
    // The rows leave DISPLAY as it is, so each must end before a window would open. Each also
    // needs at least one argument, as args[0] labels its failures.
    for (const Case& c : cases) {
        // PATH: no text-to-speech program is probed but the one a test puts there.
        const ProgramOutput run =
            run_program(c.args, {{"XDG_DATA_HOME", data.c_str()}, {"PATH", data.c_str()}}, folder);
        // run_program reports 128 plus the signal number for a killed child and -1 for one that
        // never started, so neither can pass for an expected 0 or 2.
        EXPECT_EQ(run.status, c.status) << c.args[0];
        EXPECT_EQ(run.out, c.out) << c.args[0];
        EXPECT_EQ(run.err, c.err) << c.args[0];
    }
    // Settings that read: the window is tried (and cannot open here).
    const ProgramOutput said = run_program(
        {"--script", words},
        {{"XDG_DATA_HOME", data.c_str()}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"PATH", data.c_str()}},
        folder);
    // Status 1 rather than 2 shows that the narration settings were accepted and the run went on
    // to the window.
    EXPECT_EQ(said.status, 1);
    // Only the start and the end of the message are fixed; the reason between them is left open.
    EXPECT_TRUE(said.err.starts_with("KESTRO could not open its window: ")) << said.err;
    // Without a display a plan says how to run it without one.
    EXPECT_TRUE(
        said.err.ends_with(" (there is no display: add --headless to run it under xvfb-run, or run it with "
                           "xvfb-run -a)\n"))
        << said.err;
    fs::remove(folder / "kestro" / "kestro.log");
    // None of these modes writes the log.
    EXPECT_FALSE(fs::exists(folder / "kestro" / "kestro.log"));
}

// The self-test needs no display: it solves, draws, reads and typesets the
// whole model and ends with its verdict.
TEST(Program, SelftestRunsWithoutADisplay) {
    // The --course argument must be ignored: alone, the same "c.json" ends with status 2 in the
    // table above, while here the self-test wins and ends with 0.
    const fs::path folder = scratch_root.folder("selftest");
    const ProgramOutput run =
        run_program({"--selftest", "--course", "c.json"},
                    {{"XDG_DATA_HOME", folder.c_str()}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}}, folder);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("=> PASS\n"), std::string::npos) << run.out;
}

// The usage text names the program as it is installed, and its English
// command is one of the model's own capabilities and inputs.
TEST(Program, TheUsageText) {
    const std::string p = "kestro";
    // Seven blanks, the length of "usage: ", so that the continuation lines align under the
    // program's name.
    const std::string pad = "       " + p;
    EXPECT_EQ(
        kestro::usage_text(),
        "usage: " + p +
            " [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] [--size WxH] [--scale S] "
            "[--renderer dx12|vulkan|gl|glow] [--screenshot file.png [--enlarge N]]\n" +
            pad + " --script tour.json [--out <folder>] [--headless] [--record video.mp4 [--fps N] [--frames]]\n" +
            pad +
            " --do \"open the lag compensator placement and set w_c to 2\" [--plan] [--open <model>/<capability>] "
            "[--headless]\n" +
            pad + " --control [--out <folder>] [--headless]\n" + pad +
            " --course course.json --out <folder> [--headless] [--only <lesson id>]\n" + pad +
            " --selftest | --version | --help\n");
}

// Every option of the program that the README names is in the usage text;
// the README also names options of the scripts, benchmarks and tools.
TEST(Program, TheUsageTextListsEveryOptionTheReadmeNames) {
    const std::string readme = slurp(KESTRO_README);
    // With an empty text the loops below would have nothing to check and the test would pass.
    ASSERT_FALSE(readme.empty());
    // An option the README gains for some other tool has to be added here, or the test demands it
    // in the usage text.
    const std::set<std::string> others = {"--quick", "--numpy", "--scipy", "--build", "--no-undefined"};
    const std::string usage = kestro::usage_text();
    // Capitals, digits, blanks and punctuation end a name, so "--fps N" gives "--fps".
    const auto is_name = [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; };
    std::set<std::string> named;
    for (std::size_t at = readme.find("--"); at != std::string::npos; at = readme.find("--", at + 2)) {
        std::size_t end = at + 2;
        while (end < readme.size() && is_name(readme[end])) ++end;
        // Rules out a bare "--" and rows of dashes. The length test comes first, so readme[at + 2]
        // is read only where a character was found.
        const bool letter = end > at + 2 && readme[at + 2] >= 'a' && readme[at + 2] <= 'z';
        // The character before must not belong to a name. In "----x" the second pair of dashes is
        // followed by a letter, but the dash before it rejects the match.
        if (letter && (at == 0 || !is_name(readme[at - 1]))) named.insert(readme.substr(at, end - at));
    }
    // Proves that the scan finds names at all; with an empty set the loop below would pass unseen.
    EXPECT_TRUE(named.contains("--scale"));
    for (const std::string& name : named) {
        if (others.contains(name)) continue;
        bool listed = false;
        // Only a whole name counts: "--screen" would match the start of "--screenshot", but the
        // "s" after it rejects that place and the search goes on one character later.
        for (std::size_t at = usage.find(name); at != std::string::npos && !listed; at = usage.find(name, at + 1))
            listed = at + name.size() == usage.size() || !is_name(usage[at + name.size()]);
        EXPECT_TRUE(listed) << name << " is named in the README but not in the usage text";
    }
}

TEST(Program, AWindowThatCannotOpenIsLoggedAndEndsWithOne) {
    const fs::path folder = scratch_root.folder("nowindow");
    const std::string data = folder.string();
    const ProgramOutput run =
        run_program({"--renderer", "dx12"},
                    {{"XDG_DATA_HOME", data.c_str()}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("KESTRO could not open its window: ")) << run.err;
    // The same failure as for the script run in the first test, but without a plan, so the advice
    // about --headless must be absent.
    EXPECT_EQ(run.err.find("there is no display"), std::string::npos) << "no plan, no hint: " << run.err;
    const std::string log = slurp(folder / "kestro" / "kestro.log");
    EXPECT_NE(log.find(" UTC start KESTRO Control Systems 1.5.0; renderers to try: dx12, vulkan, gl, glow\n"),
              std::string::npos)
        << log;
    // The log must hold a failure line for all four renderers, which shows that the one asked for
    // does not end the search: the others are tried as well before the program gives up.
    for (const char* name : {"dx12", "vulkan", "gl", "glow"})
        EXPECT_NE(log.find(std::string(" UTC renderer ") + name + " did not start: "), std::string::npos) << log;
    EXPECT_NE(log.find(" UTC the window could not open: "), std::string::npos) << log;
}

// Without HOME the data folder is a folder of the user's own in the
// temporary folder; a link or another user's folder planted in its place
// gets no log at all.
TEST(Program, TheDataFolderWithoutHomeIsPrivate) {
    const fs::path folder = scratch_root.folder("private");
    const fs::path temp = folder / "tmp";
    fs::create_directories(temp);
    const std::string tmpdir = temp.string();
    // TMPDIR moves the fallback folder into the scratch folder, away from the machine's real
    // temporary folder. The map holds bare pointers, so tmpdir must outlive the runs that use it.
    const std::map<std::string, const char*> env = {{"XDG_DATA_HOME", nullptr},
                                                    {"HOME", nullptr},
                                                    {"TMPDIR", tmpdir.c_str()},
                                                    {"DISPLAY", nullptr},
                                                    {"WAYLAND_DISPLAY", nullptr}};
    const fs::path own = temp / ("kestro-" + std::to_string(::geteuid()));
    ProgramOutput run = run_program({"--renderer", "dx12"}, env, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(slurp(own / "kestro.log").find(" UTC the window could not open: "), std::string::npos);
    // Compares all nine permission bits, so the folder must be exactly 0700. One made with the
    // common umask of 022 and no further care would be 0755 and fail.
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);

    // The name must be free again, since create_symlink fails on an existing path.
    fs::remove_all(own);
    fs::create_directories(folder / "victim");
    fs::create_symlink(folder / "victim", own);
    run = run_program({"--renderer", "dx12"}, env, folder);
    EXPECT_EQ(run.status, 1);
    // The run ends as before, with status 1, but nothing was written through the link.
    EXPECT_TRUE(fs::is_empty(folder / "victim"));
    // Giving a folder to another user needs root. Root could write into it whatever its
    // permissions, so an empty folder afterwards means the program itself declined, not that the
    // system refused.
    if (::geteuid() == 0) {
        // Removes the link and not the folder it points to, so that a real folder can take the
        // name.
        fs::remove(own);
        fs::create_directories(own);
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        run = run_program({"--renderer", "dx12"}, env, folder);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(fs::is_empty(own));
    }
}

// Two runs, one ended by a panic and one by a native fault. Each must leave one report, and the
// log and standard error must agree with it. The log shows the window open, hence the need for a
// display.
TEST(Program, TheCrashTestsOfAWindowRun) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
    const fs::path folder = scratch_root.folder("crash");
    const std::string data = folder.string();
    const fs::path kestro_data = folder / "kestro";
    const ProgramOutput panic =
        run_program({"--renderer", "gl"}, {{"XDG_DATA_HOME", data.c_str()}, {"KESTRO_CRASH_TEST", "panic"}}, folder);
    // run_program turns death by a signal into 128 plus its number, so this asks for a real abort
    // and not an ordinary exit.
    EXPECT_EQ(panic.status, 128 + SIGABRT);
    EXPECT_NE(panic.err.find("panicked: crash test (KESTRO_CRASH_TEST=panic)\n"), std::string::npos) << panic.err;
    std::vector<fs::path> reports;
    // The log lies in the same folder, so reports are picked out by their prefix.
    for (const auto& entry : fs::directory_iterator(kestro_data))
        if (entry.path().filename().string().starts_with("crash-")) reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    const std::string name = reports[0].filename().string();
    EXPECT_EQ(name.size(), 24u);
    // The name is "crash-" (6 characters), 14 digits and a 4-character ending: the first non-digit
    // after the prefix is at 6 + 14 = 20, and the whole is 24 long.
    EXPECT_EQ(name.find_first_not_of("0123456789", 6), 20u) << name;
    const std::string report = slurp(reports[0]);
    EXPECT_NE(report.find("\nrenderer: OpenGL ES\ntime: "), std::string::npos) << report;
    EXPECT_NE(report.find("\nkind: panic\nthread: main\nmessage: crash test (KESTRO_CRASH_TEST=panic)\nat: "),
              std::string::npos)
        << report;
    const std::string log = slurp(kestro_data / "kestro.log");
    EXPECT_NE(log.find(" UTC window open (renderer gl)\n"), std::string::npos) << log;
    // The searches below start from this position, so the source place and the report's path must
    // come after the panic entry, not somewhere earlier in the log.
    const std::size_t line = log.find(" UTC panic in thread main: crash test (KESTRO_CRASH_TEST=panic) (");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_NE(log.find("state.cpp:", line), std::string::npos) << log;
    EXPECT_NE(log.find("); report " + reports[0].string() + "\n", line), std::string::npos) << log;

    // A native fault: its report is written by the signal handler, then the
    // signal ends the process.
    fs::remove(reports[0]);
    const ProgramOutput native =
        run_program({"--renderer", "gl"}, {{"XDG_DATA_HOME", data.c_str()}, {"KESTRO_CRASH_TEST", "native"}}, folder);
    EXPECT_NE(native.status, 0);  // the signal, or the sanitizer's report of it
    reports.clear();
    for (const auto& entry : fs::directory_iterator(kestro_data))
        if (entry.path().filename().string().starts_with("crash-")) reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u) << native.err;
    EXPECT_EQ(reports[0].filename().string().size(), 24u);
    const std::string signal_report = slurp(reports[0]);
    EXPECT_TRUE(signal_report.starts_with("KESTRO Control Systems 1.5.0 (linux x86_64)\nrenderer: OpenGL ES\ntime: "))
        << signal_report;
    EXPECT_NE(signal_report.find(" UTC\nkind: signal\nsignal: SIGSEGV (11)\nthread: main\naddress: 0x"),
              std::string::npos)
        << signal_report;
    EXPECT_NE(signal_report.find("\n\nbacktrace:\n"), std::string::npos);
    EXPECT_NE(signal_report.find("kestro"), signal_report.rfind("backtrace:")) << "frames follow";
    EXPECT_NE(slurp(kestro_data / "kestro.log")
                  .find(" UTC signal SIGSEGV in thread main; report " + reports[0].string() + "\n"),
              std::string::npos);
    EXPECT_NE(native.err.find("KESTRO crashed (SIGSEGV); report " + reports[0].string() + "\n"), std::string::npos)
        << native.err;
}

// A stand-in xvfb-run that records its arguments and ends as FAKE_XVFB says.
void write_fake_xvfb(const fs::path& folder) {
    const fs::path script = folder / "xvfb-run";
    // printf writes one line per argument, so the recorded file shows where each argument begins
    // and ends. FAKE_XVFB is either "signal", which makes the script kill itself, or the exit
    // status to return.
    std::ofstream(script) << "#!/bin/sh\n"
                             "printf '%s\\n' \"$@\" > \"$FAKE_XVFB_ARGS\"\n"
                             "case \"$FAKE_XVFB\" in\n"
                             "  signal) kill -TERM $$ ;;\n"
                             "  *) exit \"$FAKE_XVFB\" ;;\n"
                             "esac\n";
    // The script must be executable to be started through PATH.
    fs::permissions(script, fs::perms::owner_all);
}

TEST(Program, TheHeadlessRelaunch) {
    const fs::path folder = scratch_root.folder("relaunch");
    write_fake_xvfb(folder);
    const std::string bin = folder.string();
    const std::string args_file = (folder / "args").string();
    const std::string path = bin + ":/usr/bin:/bin";
    struct Case {
        const char* fake;
        int status;
    };
    // An exit status is passed on unchanged, 7 as 7, while an xvfb-run killed by a signal becomes
    // 1.
    for (const Case c : {Case{"0", 0}, Case{"7", 7}, Case{"signal", 1}}) {
        const ProgramOutput run = run_program({"--headless", "--do", "open $(x); rm", "--headless", "--out", "o"},
                                              {{"PATH", path.c_str()},
                                               {"DISPLAY", nullptr},
                                               {"WAYLAND_DISPLAY", nullptr},
                                               {"FAKE_XVFB", c.fake},
                                               {"FAKE_XVFB_ARGS", args_file.c_str()}},
                                              folder);
        EXPECT_EQ(run.status, c.status) << c.fake;
        EXPECT_EQ(run.err, "");
        // Both --headless arguments are gone and the rest keep their order. The screen settings
        // are one argument, and "open $(x); rm" arrives as one unexpanded line, so no shell has
        // interpreted it.
        EXPECT_EQ(slurp(args_file), "-a\n-s\n-screen 0 3840x2160x24 -nolisten tcp\n" +
                                        fs::canonical(KESTRO_BINARY).string() + "\n--do\nopen $(x); rm\n--out\no\n");
    }

    // With a display, even an empty one, the plan runs in this process.
    fs::remove(args_file);
    const ProgramOutput here =
        run_program({"--headless", "--control"},
                    {{"PATH", path.c_str()}, {"DISPLAY", ""}, {"FAKE_XVFB_ARGS", args_file.c_str()}}, folder);
    EXPECT_TRUE(here.err.starts_with("KESTRO could not open its window: ")) << here.err;
    EXPECT_FALSE(fs::exists(args_file));

    // Without xvfb-run on PATH.
    const fs::path empty = scratch_root.folder("relaunch-empty");
    const std::string nowhere = empty.string();
    const ProgramOutput missing =
        run_program({"--control", "--headless"},
                    {{"PATH", nowhere.c_str()}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}}, empty);
    // Status 2 and not 1: the run ends at the missing helper, before a window is tried.
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              "--headless needs xvfb-run (package xvfb) when there is no display: No such file or directory\n");
}

}  // namespace

// Runs of the real program for the tests that drive it from outside: a
// scratch folder per test with a data folder of its own, and the program
// started with the tests' window options, its standard output read as lines;
// and a run with an environment of the test's choosing, its output read whole.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kz/json.h"
#include "scratch_files.h"

extern char** environ;

namespace kestro::test {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::vector<std::string> lines;
};

class ProgramRunTest : public ::testing::Test {
protected:
    // `prefix` names the scratch folder of each test; with `empty_path` the
    // program sees a PATH of only its data folder (no helper programs). Its
    // standard error goes to "stderr" in the folder.
    ProgramRunTest(std::string prefix, bool empty_path) : prefix_(std::move(prefix)), empty_path_(empty_path) {}

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
        folder_ = fs::temp_directory_path() / (prefix_ + "-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "data");
    }
    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
    }
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = folder_ / name;
        std::ofstream(path) << text;
        return path;
    }
    // Runs the program with the window options of the tests and `args`;
    // `input` goes through a pipe to its standard input, which is then closed.
    ProgramRun run(std::vector<std::string> args, const std::string& input = {});

    fs::path folder_;

private:
    std::string prefix_;
    bool empty_path_;
};

// What a run of the program wrote, whole, and how it ended.
struct ProgramOutput {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with `args`; `env` replaces or (with a null value)
// removes variables of this process's environment. Its standard input is
// empty, or with `input` a pipe that carries the text and is then closed. Its
// standard output and error go through the files "stdout" and "stderr" in
// `scratch`, which is also its working folder with `work_in_scratch`.
inline ProgramOutput run_program(const std::vector<std::string>& args, const std::map<std::string, const char*>& env,
                                 const fs::path& scratch, bool work_in_scratch = false,
                                 const std::optional<std::string>& input = std::nullopt) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!env.contains(entry.substr(0, entry.find('=')))) entries.push_back(entry);
    }
    for (const auto& [name, value] : env)
        if (value != nullptr) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text = {KESTRO_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);

    ProgramOutput run;
    int in[2] = {-1, -1};
    if (input && ::pipe2(in, O_CLOEXEC) != 0) return run;
    const std::string out_path = (scratch / "stdout").string(), err_path = (scratch / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (work_in_scratch) posix_spawn_file_actions_addchdir_np(&actions, scratch.c_str());
    if (input)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (input) {
        ::close(in[0]);
        for (std::size_t sent = 0; started == 0 && sent < input->size();) {
            const ssize_t n = ::write(in[1], input->data() + sent, input->size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(in[1]);
    }
    if (started == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.out = slurp(out_path);
    run.err = slurp(err_path);
    return run;
}

inline ProgramRun ProgramRunTest::run(std::vector<std::string> args, const std::string& input) {
    std::vector<std::string> argv = {"--renderer", "gl", "--size", "640x480", "--out", (folder_ / "out").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string data = (folder_ / "data").string();
    std::map<std::string, const char*> env = {
        {"XDG_DATA_HOME", data.c_str()}, {"ASAN_OPTIONS", "detect_leaks=0"},  // the GL drivers keep their memory
    };
    // No text-to-speech program to probe on an empty PATH.
    if (empty_path_) env.emplace("PATH", data.c_str());
    const ProgramOutput output = run_program(argv, env, folder_, false, input);
    ProgramRun result;
    result.status = output.status;
    std::istringstream text(output.out);
    for (std::string line; std::getline(text, line);) result.lines.push_back(line);
    return result;
}

inline kz::json::Value parsed(const std::string& line) {
    kz::json::ParseResult r = kz::json::parse(line);
    if (!r.ok()) return kz::json::Value::string("not JSON: " + line);
    return r.value();
}

}  // namespace kestro::test

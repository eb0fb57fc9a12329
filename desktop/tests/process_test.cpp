// The one routine that starts child processes: streams null, piped or
// inherited, the poll loop that feeds and drains them, the status texts and
// close-on-exec pipes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "kestro/process.h"

namespace {

using kestro::ChildSpec;
using kestro::ChildStream;

TEST(ChildProcess, StatusTexts) {
    const std::pair<std::string, std::string> cases[] = {
        {"exit 0", "exit status: 0"},
        {"exit 3", "exit status: 3"},
        {"kill -TERM $$", "signal: 15 (SIGTERM)"},
        {"kill -KILL $$", "signal: 9 (SIGKILL)"},
    };
    for (const auto& [script, expected] : cases) {
        auto run = kestro::run_child(ChildSpec{{"sh", "-c", script}});
        ASSERT_TRUE(run.ok()) << script;
        EXPECT_EQ(run.value().end.status, expected);
        EXPECT_EQ(run.value().end.success, script == "exit 0");
    }
    auto missing = kestro::run_child(ChildSpec{{"kestro-no-such-program"}});
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().start_failed);
    EXPECT_EQ(missing.error().message, "No such file or directory");
}

// A megabyte through cat, with its standard error drained at the same time:
// neither pipe may block the other.
TEST(ChildProcess, InputFedWhileOutputAndErrorAreDrained) {
    std::string input;
    for (int i = 0; input.size() < (1u << 20); ++i) input += "line " + std::to_string(i) + "\n";
    const ChildSpec spec{{"sh", "-c", "cat; echo done >&2"}, ChildStream::pipe, ChildStream::pipe, ChildStream::pipe};
    auto run = kestro::run_child(spec, input);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run.value().out, input);
    EXPECT_EQ(run.value().err, "done\n");
    EXPECT_EQ(run.value().exit_code, 0);
    // Null streams: no input, output dropped.
    auto quiet = kestro::run_child(ChildSpec{{"sh", "-c", "cat; echo x"}});
    ASSERT_TRUE(quiet.ok());
    EXPECT_EQ(quiet.value().out, "");
}

// A child started later must not hold an earlier child's pipe: the first
// child sees the end of its input as soon as this process closes its end.
TEST(ChildProcess, PipesAreNotInheritedByLaterChildren) {
    auto first = kestro::spawn_process(ChildSpec{{"cat"}, ChildStream::pipe, ChildStream::pipe, ChildStream::null});
    ASSERT_TRUE(first.ok());
    auto later = kestro::spawn_process(ChildSpec{{"sleep", "3"}});
    ASSERT_TRUE(later.ok());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(::write(first.value().in, "x", 1), 1);
    ::close(first.value().in);
    std::string out;
    char buffer[16];
    for (ssize_t n; (n = ::read(first.value().out, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(first.value().out);
    EXPECT_EQ(out, "x");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    int status = 0;
    ::waitpid(first.value().pid, &status, 0);
    ::kill(later.value().pid, SIGKILL);
    ::waitpid(later.value().pid, &status, 0);
}

}  // namespace

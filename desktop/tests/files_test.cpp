// Bounded reads and safe replacement of files: endless devices and pipes
// without a writer, and a full disk simulated by a file-size limit (the
// writes past it fail as on a full disk) and by /dev/full.
#include "kestro/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>

#include "scratch_files.h"

namespace {

namespace fs = std::filesystem;
using kestro::test::FileSizeLimit;
using kestro::test::slurp;

const kestro::test::ScratchRoot scratch_root("kestro-files-test");

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BoundedRead, FilesDevicesAndPipes) {
    const fs::path dir = scratch_root.folder("read");
    std::ofstream(dir / "short.json") << "[\"home\"]";
    std::ofstream(dir / "long.json") << std::string(100, 'x');
    fs::create_symlink(dir / "short.json", dir / "link.json");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::size_t limit;
        bool no_follow;
        std::string text;   // when read
        std::string error;  // when refused
    };
    const Case cases[] = {
        {dir / "short.json", kestro::kReadLimit, false, "[\"home\"]", ""},
        {dir / "long.json", 100, false, std::string(100, 'x'), ""},
        {dir / "long.json", 99, false, "", "longer than 99 bytes"},
        {"/dev/zero", kestro::kReadLimit, false, "", "longer than 16 MiB"},
        // A named pipe that nobody writes reads as empty, at once.
        {dir / "pipe", kestro::kReadLimit, false, "", ""},
        {dir, kestro::kReadLimit, false, "", "Is a directory"},
        {dir / "missing", kestro::kReadLimit, false, "", "No such file or directory"},
        {dir / "link.json", kestro::kReadLimit, false, "[\"home\"]", ""},
        {dir / "link.json", kestro::kReadLimit, true, "", "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        const auto read = kestro::read_file_bounded(c.path.string(), c.limit, c.no_follow);
        if (c.error.empty()) {
            ASSERT_TRUE(read.ok()) << c.path << ": " << read.error().text;
            EXPECT_EQ(read.value(), c.text) << c.path;
        } else {
            ASSERT_FALSE(read.ok()) << c.path;
            EXPECT_EQ(read.error().text, c.error) << c.path;
        }
    }
}

TEST(ReplaceFile, NewAndReplacedFilesAndLinksKeepLinking) {
    const fs::path dir = scratch_root.folder("replace");
    ASSERT_TRUE(kestro::replace_file(dir / "a.txt", "first").ok());
    EXPECT_EQ(slurp(dir / "a.txt"), "first");
    ASSERT_TRUE(kestro::replace_file(dir / "a.txt", "second, longer").ok());
    EXPECT_EQ(slurp(dir / "a.txt"), "second, longer");
    fs::create_symlink("a.txt", dir / "latest.txt");
    ASSERT_TRUE(kestro::replace_file(dir / "latest.txt", "through the link").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "latest.txt"));
    EXPECT_EQ(slurp(dir / "a.txt"), "through the link");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"a.txt", "latest.txt"}));
}

// A replaced file keeps its permissions: a private state file stays private.
TEST(ReplaceFile, KeepsTheModeOfTheFileItReplaces) {
    const fs::path dir = scratch_root.folder("mode");
    for (const mode_t mode : {0600, 0640, 0755, 0444}) {
        const fs::path file = dir / ("state-" + std::to_string(mode) + ".json");
        std::ofstream(file) << "old";
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_TRUE(kestro::replace_file(file, "new").ok()) << mode;
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(slurp(file), "new");
    }
}

// Runs `work` in a child process and tells whether it ended within half a
// minute: a write that waits for a reader that never comes is a hang.
template <class Work>
bool ends_by_itself(Work work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    for (int tick = 0; tick < 300; ++tick) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::usleep(100000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

// A named pipe that nobody reads is refused in words at once; one with a
// reader is written.
TEST(ReplaceFile, APipeWithoutAReaderIsRefusedWithoutWaiting) {
    const fs::path dir = scratch_root.folder("fifo");
    const fs::path pipe = dir / "shot.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_TRUE(ends_by_itself([&] {
        const auto written = kestro::replace_file(pipe, "bytes");
        if (written.ok() || written.error() != "a named pipe that nobody reads") ::_exit(1);
        if (kestro::special_file_refusal(pipe) != pipe.string() + " is a named pipe that nobody reads: not written")
            ::_exit(2);
    }));
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(kestro::special_file_refusal(pipe));
    ASSERT_TRUE(kestro::replace_file(pipe, "bytes").ok());
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_EQ(std::string(got), "bytes");
    ::close(reader);
    EXPECT_FALSE(kestro::special_file_refusal(dir / "missing.png"));
    EXPECT_FALSE(kestro::special_file_refusal(dir));
}

// In a shared folder a link planted by another user is refused, naming it,
// and its target stays as it was; a link of this user or of the folder's
// owner is followed. (The other user's links are made with lchown, which
// needs root.)
TEST(ReplaceFile, LinksOfAnotherUserAreNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
    const fs::path dir = scratch_root.folder("shared");
    std::ofstream(dir / "victim.txt") << "precious";
    fs::create_symlink(dir / "victim.txt", dir / "shot.png");
    ASSERT_EQ(::lchown((dir / "shot.png").c_str(), 65534, 65534), 0);
    const auto written = kestro::replace_file(dir / "shot.png", "picture");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), (dir / "shot.png").string() + " is a link of another user (uid 65534): not followed");
    EXPECT_EQ(slurp(dir / "victim.txt"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "shot.png"));
    // The folder's owner may link within it.
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(kestro::foreign_link(dir / "shot.png"));
    ASSERT_TRUE(kestro::replace_file(dir / "shot.png", "picture").ok());
    EXPECT_EQ(slurp(dir / "victim.txt"), "picture");
    ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
    EXPECT_TRUE(kestro::foreign_link(dir / "shot.png"));
    EXPECT_FALSE(kestro::foreign_link(dir / "victim.txt"));
}

// A write that fails part way (the disk is full) leaves the old file whole
// and no partial file beside it.
TEST(ReplaceFile, AFailedWriteKeepsTheOldFile) {
    const fs::path dir = scratch_root.folder("full");
    std::ofstream(dir / "state.json") << "old";
    {
        const FileSizeLimit full(16);
        const auto written = kestro::replace_file(dir / "state.json", std::string(4096, 'n'));
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), "File too large");
    }
    EXPECT_EQ(slurp(dir / "state.json"), "old");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"state.json"}));

    // A device is written in place, never replaced: /dev/full stays a device.
    const auto device = kestro::replace_file("/dev/full", "bytes");
    ASSERT_FALSE(device.ok());
    EXPECT_EQ(device.error(), "No space left on device");
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_FALSE(kestro::replaced_by_rename("/dev/null"));
    EXPECT_TRUE(kestro::replaced_by_rename(dir / "state.json"));
    EXPECT_TRUE(kestro::replaced_by_rename(dir / "new.json"));

    // A folder in the way, or a missing folder, is the system's refusal.
    fs::create_directory(dir / "taken");
    EXPECT_EQ(kestro::replace_file(dir / "taken", "x").error(), "Is a directory");
    EXPECT_EQ(kestro::replace_file(dir / "no" / "x.txt", "x").error(), "No such file or directory");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"state.json", "taken"}));
}

}  // namespace

// Bounded reads and safe replacement of files: endless devices and pipes
// without a writer, and a full disk simulated by a file-size limit (the
// writes past it fail as on a full disk) and by /dev/full.
#include "kestro/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

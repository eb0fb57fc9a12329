// Scratch folders, file reading and a full disk for the desktop tests that
// write files.
#pragma once

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace kestro::test {

// One folder per test process under the system's temporary folder, named
// "{prefix}-{pid}", removed with everything in it when the object goes (at
// the end of the test binary, for a namespace-scope object).
class ScratchRoot {
public:
    explicit ScratchRoot(const std::string& prefix)
        : root_(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()))) {}
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;
    ~ScratchRoot() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // An empty folder `name` below the root (emptied when it exists).
    std::filesystem::path folder(const std::string& name) const {
        auto dir = root_ / name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir;
    }

private:
    std::filesystem::path root_;
};

// The bytes of a file ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The data folder of this test process, "{prefix}-{pid}" under the system's
// temporary folder: made empty and set as XDG_DATA_HOME on the first call
// (later calls return it whatever their prefix), removed when the process ends.
inline const std::filesystem::path& own_data_folder(const std::string& prefix) {
    struct Folder {
        std::filesystem::path path;
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder root = [&] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        ::setenv("XDG_DATA_HOME", path.c_str(), 1);
        return Folder{path};
    }();
    return root.path;
}

// A full disk for this process: writes past `bytes` fail with "File too large" while it lives, as writes
// on a full disk fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previous_signal_)(int) = nullptr;
};

// A small disk of its own at `folder` (a tmpfs of `bytes`), mounted while it
// lives; mounted() is false where the machine does not allow it (not root,
// or no mount in this container), and the tests that need it are skipped.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder) {
        if (::geteuid() != 0) return;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    // Fills the disk with a file "filler" until `room` bytes are left (about:
    // the last block is not split).
    void fill_leaving(std::size_t room) const {
        struct statvfs info {};
        if (::statvfs(folder_.c_str(), &info) != 0) return;
        const std::size_t free = static_cast<std::size_t>(info.f_bavail) * info.f_frsize;
        if (free > room) std::ofstream(folder_ / "filler", std::ios::binary) << std::string(free - room, 'x');
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

}  // namespace kestro::test

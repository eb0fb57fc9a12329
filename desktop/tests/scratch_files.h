// Scratch folders, file reading and a full disk for the desktop tests that
// write files.
#pragma once

#include <sys/resource.h>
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

}  // namespace kestro::test

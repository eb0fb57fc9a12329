#include "kestro/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kestro {

namespace {

std::string system_text(int error) { return std::strerror(error); }

// Writes all of `bytes`, retrying short and interrupted writes; the errno of
// the first failure, or 0.
int write_all(int fd, std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        sent += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

std::string read_limit_text(std::size_t limit) {
    if (limit % (std::size_t{1} << 20) == 0) return "longer than " + std::to_string(limit >> 20) + " MiB";
    return "longer than " + std::to_string(limit) + " bytes";
}

kz::Result<std::string, SystemError> read_file_bounded(const std::string& path, std::size_t limit, bool no_follow) {
    // Non-blocking while opening only: a named pipe without a writer would
    // otherwise hold the open forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (no_follow ? O_NOFOLLOW : 0));
    if (fd < 0) return SystemError{system_text(errno)};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit)
        return SystemError{read_limit_text(limit)};
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return SystemError{system_text(errno)};
        }
        if (text.size() + static_cast<std::size_t>(n) > limit) return SystemError{read_limit_text(limit)};
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
    static std::atomic<unsigned long> counter{0};
    const std::string name = path.filename().string();
    const std::string extension = path.extension().string();
    std::string temporary = "." + (name.empty() ? std::string("file") : name) + "." + std::to_string(::getpid()) + "-" +
                            std::to_string(++counter) + ".part" + extension;
    return path.parent_path() / temporary;
}

bool replaced_by_rename(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

kz::Result<kz::Done, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path target = path;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return system_text(EISDIR);
        // A device or a pipe (/dev/stdout, say) is written, not replaced.
        if (!S_ISREG(info.st_mode)) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return system_text(errno);
            int error = write_all(fd, bytes);
            if (::close(fd) != 0 && error == 0) error = errno;
            if (error != 0) return system_text(error);
            return kz::Done{};
        }
        // A link to a file keeps linking: the file it names is replaced.
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            std::error_code ec;
            std::filesystem::path resolved = std::filesystem::canonical(path, ec);
            if (!ec) target = std::move(resolved);
        }
    }
    std::filesystem::path temporary;
    int fd = -1;
    // A name that another process took in the meantime is passed over.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = temporary_sibling(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return system_text(errno);
    }
    if (fd < 0) return system_text(EEXIST);
    int error = write_all(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return system_text(error);
    }
    return kz::Done{};
}

}  // namespace kestro

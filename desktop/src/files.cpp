#include "kestro/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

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

std::optional<std::string> foreign_link(const std::filesystem::path& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
    if (link.st_uid == ::geteuid()) return std::nullopt;
    struct stat folder {};
    const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (::stat(parent.c_str(), &folder) == 0 && link.st_uid == folder.st_uid) return std::nullopt;
    return path.string() + " is a link of another user (uid " + std::to_string(link.st_uid) + "): not followed";
}

std::optional<std::string> special_file_refusal(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return std::nullopt;
    // Opened without waiting: a pipe that nobody reads fails at once
    // (ENXIO) instead of holding the open forever.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    if (errno == ENXIO)
        return path.string() + " is " + (S_ISFIFO(info.st_mode) ? "a named pipe" : "a device") +
               " that nobody reads: not written";
    return path.string() + ": " + system_text(errno);
}

kz::Result<std::filesystem::path, std::string> create_temporary_sibling(const std::filesystem::path& path, int mode) {
    // A name that another process took in the meantime is passed over; a
    // file or link planted under the name is never opened.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path temporary = temporary_sibling(path);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            ::close(fd);
            return temporary;
        }
        if (errno != EEXIST) return system_text(errno);
    }
    return system_text(EEXIST);
}

kz::Result<kz::Done, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes) {
    if (auto refused = foreign_link(path)) return *refused;
    std::filesystem::path target = path;
    struct stat info {};
    bool had_file = false;
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return system_text(EISDIR);
        // A device or a pipe (/dev/stdout, say) is written, not replaced;
        // one that nobody reads is refused without waiting for a reader.
        if (!S_ISREG(info.st_mode)) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENXIO)
                return std::string(S_ISFIFO(info.st_mode) ? "a named pipe" : "a device") + " that nobody reads";
            if (fd < 0) return system_text(errno);
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            int error = write_all(fd, bytes);
            if (::close(fd) != 0 && error == 0) error = errno;
            if (error != 0) return system_text(error);
            return kz::Done{};
        }
        had_file = true;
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
    // The new file keeps the old one's permissions (a private file stays
    // private).
    int error = had_file && ::fchmod(fd, info.st_mode & 07777) != 0 ? errno : 0;
    if (error == 0) error = write_all(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return system_text(error);
    }
    return kz::Done{};
}

}  // namespace kestro

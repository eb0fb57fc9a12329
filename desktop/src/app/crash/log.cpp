// The data folder, time stamps and the self-limiting log file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "kestro/app/crash.h"
#include "kestro/data.h"

namespace kestro {

const std::string& app_data_folder() {
    static const std::string folder = data_folder().string();
    return folder;
}

std::string timestamp_of(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const std::int64_t days = seconds / 86400;
    const std::int64_t rest = seconds % 86400;
    // Civil date from a day count, proleptic Gregorian calendar.
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - 146097 * era;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t year = yoe + 400 * era;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    if (month < 3) ++year;
    auto padded = [](std::int64_t value, int width) {
        std::string digits = std::to_string(value);
        if (static_cast<int>(digits.size()) < width)
            digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
        return digits;
    };
    return padded(year, 4) + "-" + padded(month, 2) + "-" + padded(day, 2) + " " + padded(rest / 3600, 2) + ":" +
           padded(rest % 3600 / 60, 2) + ":" + padded(rest % 60, 2) + " UTC";
}

std::string utc_timestamp() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return timestamp_of(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

void append_log_at(const std::string& path, std::string_view message) {
    // A link in the log's place is never followed: the log is written only
    // as a file of its own.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) > kLogLimit)
        ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return;
    std::string line = utc_timestamp();
    line += ' ';
    line += message;
    line += '\n';
    // One write with O_APPEND: lines of threads that log at once never mix.
    const ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

void append_log(std::string_view message) {
    // Without a private data folder nothing is logged.
    if (app_data_folder().empty()) return;
    append_log_at(app_data_folder() + "/kestro.log", message);
}

}  // namespace kestro

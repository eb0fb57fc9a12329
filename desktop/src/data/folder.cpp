// The per-user data folder: private to the user, or none at all.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "kestro/data.h"

namespace kestro {

std::filesystem::path data_folder_for(const char* xdg_data_home, const char* home, const std::filesystem::path& temp) {
    if (xdg_data_home && *xdg_data_home) return std::filesystem::path(xdg_data_home) / "kestro";
    if (home) return std::filesystem::path(home) / ".local" / "share" / "kestro";
    // The temporary folder is shared by every user: the folder carries the
    // user's number, and make_private_folder refuses one that another made.
    return temp / ("kestro-" + std::to_string(::geteuid()));
}

bool make_private_folder(const std::filesystem::path& folder, bool follow_link) {
    std::error_code ec;
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if ((follow_link ? ::stat(folder.c_str(), &info) : ::lstat(folder.c_str(), &info)) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    // A folder of the user's own that others may enter is closed to them.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

const std::filesystem::path& data_folder() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        if (ec) temp = "/tmp";
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        std::filesystem::path path = data_folder_for(xdg, home, temp);
        // The user's own folders may be links the user made; in the shared
        // temporary folder a link is someone else's trap.
        const bool in_temp = !(xdg && *xdg) && home == nullptr;
        return make_private_folder(path, !in_temp) ? path : std::filesystem::path();
    }();
    return folder;
}

}  // namespace kestro

// The per-user data folder.
#include <cstdlib>
#include <system_error>

#include "kestro/data.h"

namespace kestro {

std::filesystem::path data_folder_for(const char* xdg_data_home, const char* home, const std::filesystem::path& temp) {
    if (xdg_data_home && *xdg_data_home) return std::filesystem::path(xdg_data_home) / "kestro";
    if (home) return std::filesystem::path(home) / ".local" / "share" / "kestro";
    return temp / "kestro";
}

const std::filesystem::path& data_folder() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        if (ec) temp = "/tmp";
        std::filesystem::path path = data_folder_for(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), temp);
        // A folder that cannot be made is reported to nobody: each writer
        // copes with its own failure.
        std::filesystem::create_directories(path, ec);
        return path;
    }();
    return folder;
}

}  // namespace kestro

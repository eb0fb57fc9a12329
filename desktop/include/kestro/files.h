// Files read with a bound and replaced safely: the scripts, courses and
// settings files the program reads, and every file it writes for a user
// (screenshots, state reports, recordings, lesson files).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kz/result.h"

namespace kestro {

// The outcome of a step that gives nothing back: done, or the text of its
// failure (the desktop's failures are texts).
using Status = kz::Result<kz::Done, std::string>;

// The system's text for a failed call, or the refusal of a file too long.
struct SystemError {
    std::string text;
};

// Scripts, courses, pronunciation lists and the other files the program
// reads whole are at most this long.
inline constexpr std::size_t kReadLimit = std::size_t{16} << 20;

// "longer than 16 MiB": the refusal of a file past the limit.
std::string read_limit_text(std::size_t limit);

// The whole file, at most `limit` bytes, or the reason it cannot be had: the
// system's text, or read_limit_text for a longer file (an endless device such
// as /dev/zero included). Opening never waits for the writer of a named pipe:
// a pipe that nobody writes reads as empty. With `no_follow` a symbolic link
// in the last place of the path is refused.
kz::Result<std::string, SystemError> read_file_bounded(const std::string& path, std::size_t limit = kReadLimit,
                                                       bool no_follow = false);

// A name for a temporary file beside `path`, in the same folder so that a
// rename puts it in place: hidden, unique in this process and ending in the
// path's own extension (other programs pick a file's format by it).
std::filesystem::path temporary_sibling(const std::filesystem::path& path);

// Whether a new file for `path` is made beside it and renamed into place:
// true unless `path` names a device, a pipe or another file that is not a
// plain one (those are written in place) or a folder.
bool replaced_by_rename(const std::filesystem::path& path);

// The refusal of a symbolic link at `path` owned by neither this user nor
// the owner of its folder ("{path} is a link of another user (uid N): not
// followed"): in a shared folder such a link was planted by someone else.
// Nothing for any other path.
std::optional<std::string> foreign_link(const std::filesystem::path& path);
// The refusal of a named pipe or device at `path` that nobody reads ("{path}
// is a named pipe that nobody reads: not written"), found without waiting;
// nothing for a plain file, a folder, a missing path or a pipe with a reader.
std::optional<std::string> special_file_refusal(const std::filesystem::path& path);
// Creates a new empty file under a temporary_sibling name with `mode`,
// never opening a file or link already there, and returns its path.
kz::Result<std::filesystem::path, std::string> create_temporary_sibling(const std::filesystem::path& path,
                                                                        int mode = 0666);
// Replaces the file at `path` with `bytes`: they are written to a temporary
// file beside it, which is then renamed over it. A failed write (a full disk,
// a folder that takes no files) leaves the old file as it was and no partial
// file behind. The new file keeps the old one's permissions. A link to a file
// replaces the file it names, unless foreign_link refuses it; a device or a
// pipe (/dev/stdout, say) is written in place, and one that nobody reads is
// refused ("a named pipe that nobody reads") without waiting. The error is
// the system's text.
kz::Result<kz::Done, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kestro

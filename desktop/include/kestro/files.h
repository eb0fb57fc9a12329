// Files read with a bound and replaced safely: the scripts, courses and
// settings files the program reads, and every file it writes for a user
// (screenshots, state reports, recordings, lesson files).
#pragma once

#include <cstddef>
#include <filesystem>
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

// Replaces the file at `path` with `bytes`: they are written to a temporary
// file beside it, which is then renamed over it. A failed write (a full disk,
// a folder that takes no files) leaves the old file as it was and no partial
// file behind. A link to a file replaces the file it names; a device or a
// pipe (/dev/stdout, say) is written in place. The error is the system's text.
kz::Result<kz::Done, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kestro

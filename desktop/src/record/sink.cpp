// The frame sink: raw RGBA frames piped to the encoder, or one PNG picture
// per run of equal frames with an ffconcat list, or nothing.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "kestro/files.h"
#include "kestro/process.h"
#include "kestro/record.h"

namespace kestro {

ProcessEnd process_end(int status);
// The wait status of child `pid`, once it has ended.
kz::Result<int, std::string> wait_child(int pid);

namespace {

std::string duration_line(std::uint64_t count, std::uint32_t fps) {
    char buf[64];
    double seconds = static_cast<double>(count) / static_cast<double>(fps == 0 ? 1 : fps);
    auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 6);
    return "duration " + std::string(buf, r.ptr) + "\n";
}

std::string picture_name(std::uint64_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return "f" + digits + ".png";
}

// The process of a part file's name ".{name}.{pid}-{n}.part{extension}",
// as temporary_sibling makes it; nothing for other names.
std::optional<long> part_file_process(const std::string& name) {
    const std::size_t part = name.rfind(".part");
    if (name.size() < 2 || name[0] != '.' || part == std::string::npos) return std::nullopt;
    const std::size_t dash = name.rfind('-', part);
    if (dash == std::string::npos || dash + 1 == part) return std::nullopt;
    if (name.find_first_not_of("0123456789", dash + 1) != part) return std::nullopt;
    const std::size_t dot = name.rfind('.', dash);
    if (dot == std::string::npos || dot == 0 || dot + 1 == dash) return std::nullopt;
    long pid = 0;
    const auto [end, error] = std::from_chars(name.data() + dot + 1, name.data() + dash, pid);
    if (error != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace

// The part files a killed recording left in `folder`: plain files of this
// user whose process no longer runs. Those of running processes stay.
void remove_stale_parts(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<long> pid = part_file_process(name);
        if (!pid) continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        if (*pid == ::getpid() || ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code removed;
        std::filesystem::remove(it->path(), removed);
    }
}

namespace {

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void flush_png_bytes(png_structp) {}

}  // namespace

// The picture is encoded in memory and then replaces the file, so a failed
// write leaves an older picture of that name whole.
Status write_png(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height,
                 std::span<const std::uint8_t> rgba) {
    if (rgba.size() < std::size_t{width} * height * 4) return std::string("frame size");
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return std::string("out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string("PNG encoding failed");
    }
    png_set_write_fn(png, &bytes, append_png_bytes, flush_png_bytes);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + std::size_t{y} * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (auto written = replace_file(file, bytes); !written.ok()) return written.error();
    return done();
}

Outcome<FrameSink> FrameSink::open(const std::filesystem::path& video, const std::optional<std::string>& program,
                                   bool pictures, std::uint32_t width, std::uint32_t height, std::uint32_t fps) {
    FrameSink sink;
    sink.width_ = width;
    sink.height_ = height;
    sink.fps_ = fps;
    if (video.empty()) return sink;
    // ffmpeg reads a relative "-x" as an option and "pipe:x" as a protocol:
    // the encoder always gets the absolute path.
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(video, ec);
    if (ec) path = video;
    sink.video_ = path;
    if (program && !pictures) {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
        if (auto refused = foreign_link(path)) return *refused;
        if (auto refused = special_file_refusal(path)) return *refused;
        remove_stale_parts(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
        // The encoder writes beside the video and the finished video takes
        // its name, so that a failed recording leaves an older video whole.
        // The part file is made here, new, before the encoder gets its name:
        // a file or link planted under that name is never written through.
        if (replaced_by_rename(path)) {
            auto part = create_temporary_sibling(path);
            if (!part.ok()) return "could not write beside " + path.string() + ": " + part.error();
            sink.partial_ = std::move(part).value();
            // The finished video keeps the permissions of the one it replaces.
            struct stat old {};
            if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
                (void)::chmod(sink.partial_.c_str(), old.st_mode & 07777);
        } else {
            sink.partial_ = path;
        }
        std::vector<std::string> argv = {*program,
                                         "-y",
                                         "-hide_banner",
                                         "-loglevel",
                                         "error",
                                         "-f",
                                         "rawvideo",
                                         "-pix_fmt",
                                         "rgba",
                                         "-s",
                                         std::to_string(width) + "x" + std::to_string(height),
                                         "-framerate",
                                         std::to_string(fps),
                                         "-i",
                                         "-",
                                         "-vf",
                                         "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                                         "-c:v",
                                         "libx264",
                                         "-preset",
                                         "medium",
                                         "-crf",
                                         "18",
                                         "-pix_fmt",
                                         "yuv420p",
                                         "-movflags",
                                         "+faststart",
                                         "-map_metadata",
                                         "-1",
                                         "-fflags",
                                         "+bitexact",
                                         "-flags:v",
                                         "+bitexact",
                                         utf8_lossy(sink.partial_.string())};
        auto started =
            spawn_process(ChildSpec{std::move(argv), ChildStream::pipe, ChildStream::null, ChildStream::pipe});
        if (!started.ok()) {
            sink.drop_partial();
            return "could not start ffmpeg: " + started.error();
        }
        sink.input_ = started.value().in;
        // A larger pipe lets the next frame be composed while the encoder
        // still reads the last one; the default size is kept when refused.
        (void)::fcntl(sink.input_, F_SETPIPE_SZ, 1 << 20);
        sink.pid_ = started.value().pid;
        sink.errors_ = std::make_unique<ErrorTail>(started.value().err);
        sink.kind_ = Kind::Ffmpeg;
        return sink;
    }
    sink.folder_ = frames_folder(path);
    std::filesystem::create_directories(sink.folder_, ec);
    if (ec) return "could not make " + sink.folder_.string() + ": " + ec.message();
    sink.kind_ = Kind::Pictures;
    sink.list_ = "ffconcat version 1.0\n";
    return sink;
}

// The encoder's input is written by a thread of its own, so that the next
// frame is composed while the encoder still reads the last one. One frame
// waits at most: a write hands its copy over once the thread has taken the
// frame before. A failed write is reported by the next write, by check and
// by finish.
struct FrameSink::Feed {
    int fd = -1;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint8_t> waiting;
    bool has_frame = false;
    bool writing = false;
    bool closing = false;
    std::string error;
    std::thread thread;

    explicit Feed(int input) : fd(input) {
        thread = std::thread([this] { run(); });
    }

    void run() {
        std::vector<std::uint8_t> frame;
        while (true) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return has_frame || closing; });
                if (!has_frame) return;
                frame.swap(waiting);
                has_frame = false;
                writing = true;
            }
            changed.notify_all();
            std::size_t sent = 0;
            std::string failure;
            while (sent < frame.size()) {
                const ssize_t w = ::write(fd, frame.data() + sent, frame.size() - sent);
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) {
                    failure = std::strerror(errno);
                    break;
                }
                sent += static_cast<std::size_t>(w);
            }
            {
                std::lock_guard lock(mutex);
                if (error.empty()) error = failure;
                writing = false;
            }
            changed.notify_all();
        }
    }

    // Hands one frame over, after the one before it was taken; fails with
    // the system's text of an earlier failed write.
    Status push(std::span<const std::uint8_t> rgba) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !has_frame; });
        if (!error.empty()) return error;
        waiting.assign(rgba.begin(), rgba.end());
        has_frame = true;
        lock.unlock();
        changed.notify_all();
        return done();
    }

    // Waits until every frame handed over is written; fails with the first
    // write error.
    Status drain() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !has_frame && !writing; });
        return written();
    }

    // Writes what waits, then ends the thread; fails with the first write
    // error.
    Status stop() {
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        changed.notify_all();
        if (thread.joinable()) thread.join();
        return written();
    }

private:
    Status written() const {
        if (!error.empty()) return error;
        return done();
    }
};

// The encoder's standard error, passed on to the program's own as it comes;
// its first bytes are kept, so that a failure is reported in the encoder's
// own words (its first message names the cause, the later ones what gave up
// after it).
struct FrameSink::ErrorTail {
    int fd = -1;
    std::mutex mutex;
    std::condition_variable changed;
    std::string head;
    bool ended = false;
    std::thread thread;

    explicit ErrorTail(int error_fd) : fd(error_fd) {
        thread = std::thread([this] { run(); });
    }
    ~ErrorTail() {
        if (thread.joinable()) thread.join();
    }
    ErrorTail(const ErrorTail&) = delete;
    ErrorTail& operator=(const ErrorTail&) = delete;

    void run() {
        char buffer[4096];
        while (true) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t sent = 0; sent < n;) {
                const ssize_t w = ::write(2, buffer + sent, static_cast<std::size_t>(n - sent));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) break;
                sent += w;
            }
            std::lock_guard lock(mutex);
            if (head.size() < 8192) head.append(buffer, static_cast<std::size_t>(std::min<ssize_t>(n, 8192)));
        }
        ::close(fd);
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }

    // The first line the encoder wrote, once it has closed its standard
    // error or `patience` has passed.
    std::string first(std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, patience, [this] { return ended; });
        const std::string text = utf8_lossy(head);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string line = last_line(text.substr(start, end - start));
            if (!line.empty()) return line;
            start = end + 1;
        }
        return {};
    }
};

FrameSink::FrameSink() = default;

FrameSink::FrameSink(FrameSink&& o) noexcept { *this = std::move(o); }

FrameSink& FrameSink::operator=(FrameSink&& o) noexcept {
    if (this != &o) {
        kill_encoder();
        kind_ = o.kind_;
        video_ = std::move(o.video_);
        partial_ = std::move(o.partial_);
        folder_ = std::move(o.folder_);
        width_ = o.width_, height_ = o.height_, fps_ = o.fps_;
        pid_ = o.pid_, input_ = o.input_;
        exited_ = o.exited_, exit_status_ = o.exit_status_;
        feed_ = std::move(o.feed_);
        errors_ = std::move(o.errors_);
        failure_ = std::move(o.failure_);
        list_ = std::move(o.list_);
        written_ = o.written_;
        pending_ = o.pending_, pending_hash_ = o.pending_hash_, pending_count_ = o.pending_count_;
        o.pid_ = -1, o.input_ = -1, o.kind_ = Kind::Off;
    }
    return *this;
}

FrameSink::~FrameSink() { kill_encoder(); }

// A sink dropped without finish: the encoder is stopped and its unfinished
// video removed; a video made earlier under the same name stays.
void FrameSink::kill_encoder() {
    if (feed_) {
        // The encoder goes first, so that a write it blocks fails and the
        // thread ends.
        if (pid_ > 0 && !exited_) ::kill(pid_, SIGTERM);
        (void)feed_->stop();
        feed_.reset();
    }
    if (input_ >= 0) ::close(input_), input_ = -1;
    if (pid_ > 0) {
        if (!exited_) {
            ::kill(pid_, SIGTERM);
            (void)wait_child(pid_);
        }
        pid_ = -1;
        drop_partial();
    }
    errors_.reset();
}

// An unfinished video goes; a device the encoder wrote into stays.
void FrameSink::drop_partial() {
    std::error_code ec;
    if (!partial_.empty() && partial_ != video_) std::filesystem::remove(partial_, ec);
}

// The encoder's failure in its own words: the first line of its standard
// error (it has ended, or is ending, when its input broke), else the system's
// text of the failed write or the way it ended.
std::string FrameSink::encoder_failure(const std::string& write_error) {
    if (!failure_.empty()) return failure_;
    std::string why;
    if (errors_) why = errors_->first(std::chrono::seconds(5));
    if (why.empty()) why = !write_error.empty() ? write_error : wait_status_text(exit_status_);
    failure_ = "ffmpeg stopped taking frames: " + why;
    return failure_;
}

Status FrameSink::write(std::span<const std::uint8_t> rgba, std::uint64_t hash) {
    switch (kind_) {
    case Kind::Off: return done();
    case Kind::Ffmpeg: {
        if (!failure_.empty()) return failure_;
        if (input_ < 0) return std::string("ffmpeg is closed");
        if (!feed_) feed_ = std::make_unique<Feed>(input_);
        if (Status pushed = feed_->push(rgba); !pushed.ok()) return encoder_failure(pushed.error());
        return done();
    }
    case Kind::Pictures: {
        if (pending_ && pending_hash_ == hash) {
            ++pending_count_;
            return done();
        }
        if (rgba.size() < std::size_t{width_} * height_ * 4) return std::string("frame size");
        std::string name = picture_name(written_ + 1);
        auto written = write_png(folder_ / name, width_, height_, rgba);
        if (!written.ok()) return "could not write " + name + ": " + written.error();
        if (pending_) list_ += duration_line(pending_count_, fps_);
        ++written_;
        list_ += "file '" + name + "'\n";
        pending_ = true, pending_hash_ = hash, pending_count_ = 1;
        return done();
    }
    }
    return done();
}

Status FrameSink::check() {
    if (kind_ != Kind::Ffmpeg) return done();
    if (!failure_.empty()) return failure_;
    if (feed_)
        if (Status drained = feed_->drain(); !drained.ok()) return encoder_failure(drained.error());
    // An encoder that ended by itself (its output could not be written, say)
    // takes no more frames, even while its pipe still has room for some.
    if (pid_ > 0 && !exited_) {
        int status = 0;
        const int reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped == pid_) {
            exited_ = true;
            exit_status_ = status;
            return encoder_failure({});
        }
    }
    return done();
}

Status FrameSink::finish() {
    if (kind_ == Kind::Ffmpeg) {
        Status fed = done();
        if (feed_) {
            fed = feed_->stop();
            feed_.reset();
        }
        if (input_ >= 0) ::close(input_), input_ = -1;
        const int pid = pid_;
        const bool reaped = exited_;
        pid_ = -1;
        kind_ = Kind::Off;
        kz::Result<int, std::string> waited = reaped ? kz::Result<int, std::string>(exit_status_) : wait_child(pid);
        std::error_code ec;
        if (!waited.ok()) {
            errors_.reset();
            return "ffmpeg: " + waited.error();
        }
        const int status = waited.value();
        exit_status_ = status;
        if (!fed.ok() || !failure_.empty()) {
            const std::string failure = encoder_failure(fed.ok() ? std::string() : fed.error());
            errors_.reset();
            drop_partial();
            return failure;
        }
        ProcessEnd end = process_end(status);
        // The exit status is not taken on trust: an encoder that could not
        // write its trailer on a full disk still ends with 0. Any line it
        // wrote (it only writes errors) or an empty video fails the
        // recording, and the older video stays.
        const std::string said = errors_ ? errors_->first(std::chrono::seconds(5)) : std::string();
        errors_.reset();
        if (!end.success) {
            drop_partial();
            return "ffmpeg could not write " + video_.string() + " (" + end.status + ")" +
                   (said.empty() ? "" : ": " + said);
        }
        if (!said.empty()) {
            drop_partial();
            return "ffmpeg could not write " + video_.string() + ": " + said;
        }
        if (partial_ != video_) {
            const std::uintmax_t size = std::filesystem::file_size(partial_, ec);
            if (ec || size == 0) {
                drop_partial();
                return "ffmpeg could not write " + video_.string() + ": " + (ec ? ec.message() : "the video is empty");
            }
        }
        if (partial_ != video_) std::filesystem::rename(partial_, video_, ec);
        if (ec) {
            drop_partial();
            return "could not write " + video_.string() + ": " + ec.message();
        }
        return done();
    }
    if (kind_ == Kind::Pictures) {
        if (pending_) list_ += duration_line(pending_count_, fps_) + "file '" + picture_name(written_) + "'\n";
        pending_ = false;
        if (auto written = replace_file(folder_ / "frames.txt", list_); !written.ok())
            return "could not write frames.txt: " + written.error();
    }
    return done();
}

Status FrameCounter::write(FrameSink& sink, std::span<const std::uint8_t> rgba, std::string_view key) {
    std::uint64_t hash = has_previous && previous_key == key ? previous_hash : frame_hash(rgba);
    digest = digest_step(digest, hash);
    if (auto w = sink.write(rgba, hash); !w.ok()) return w;
    if (!(has_previous && previous_hash == hash)) ++distinct;
    has_previous = true;
    previous_hash = hash;
    previous_key = std::string(key);
    ++frames;
    return done();
}

}  // namespace kestro

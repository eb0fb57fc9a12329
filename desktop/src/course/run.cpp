// Course runs: the course file read and checked, every chosen lesson run as a
// child run of the program on its own script with its report lines kept in a
// log, one output line per lesson, the summary line and "course.json".
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "kestro/course.h"
#include "kestro/process.h"

namespace kestro {

// The wait status of child `pid`, once it has ended.
kz::Result<int, std::string> wait_child(int pid);

using kz::json::Value;

namespace {

void write_out(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

Value decimal(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return Value::number(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))).value_or(Value::integer(0));
}

kz::Result<std::string, SystemError> own_executable() {
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return SystemError{ec.message()};
    return path.string();
}

// The first two lessons whose ids give one name, in words; nothing when every
// name is a lesson's own. Lessons without an id make no folder.
std::optional<std::string> lessons_sharing_a_name(const std::vector<Value>& lessons) {
    std::vector<std::pair<std::string, std::string>> seen;  // name, id
    for (const Value& lesson : lessons) {
        const Value* id = lesson.find("id");
        if (id == nullptr || !id->is_string()) continue;
        const std::string name = lesson_slug(id->as_string());
        for (const auto& [other_name, other_id] : seen)
            if (other_name == name)
                return "the lessons " + kz::json::write(Value::string(utf8_lossy(other_id))) + " and " +
                       kz::json::write(Value::string(utf8_lossy(id->as_string()))) + " both have the name " + name +
                       " (each lesson needs a folder of its own)";
        seen.emplace_back(name, id->as_string());
    }
    return std::nullopt;
}

// A lesson's earlier video, thumbnail and contact sheet, kept under hidden
// names (links to the same files, no copy) while the lesson runs again: the
// child replaces the video, the narration's mux replaces it once more and the
// pictures are drawn one after the other, so a run that fails on the way
// would leave one of them new beside the others old. A failed run puts the
// earlier three back; nothing is kept when there was no earlier video. The
// kept files of a run that was killed are the earlier ones still: they are
// put back before the next run keeps its own.
class EarlierLessonFiles {
public:
    EarlierLessonFiles(const std::filesystem::path& folder, const std::string& name) {
        constexpr const char* ends[] = {".mp4", ".thumbnail.png", ".contact.png"};
        struct stat kept_video {};
        if (::lstat((folder / ("." + name + ends[0] + ".kept")).c_str(), &kept_video) == 0 &&
            S_ISREG(kept_video.st_mode)) {
            for (const char* end : ends) {
                struct stat info {};
                const std::filesystem::path kept = folder / ("." + name + end + ".kept");
                files_.push_back({folder / (name + end), kept, ::lstat(kept.c_str(), &info) == 0});
            }
            restore();
        }
        for (const char* end : ends) {
            Kept file{folder / (name + end), folder / ("." + name + end + ".kept"), false};
            ::unlink(file.kept.c_str());
            struct stat info {};
            if (::lstat(file.path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                if (::link(file.path.c_str(), file.kept.c_str()) != 0) {
                    // Without its own copy a file cannot be put back: the
                    // run goes on without keeping any.
                    forget();
                    return;
                }
                file.had = true;
            }
            files_.push_back(std::move(file));
        }
        if (!files_.front().had) forget();
    }
    EarlierLessonFiles(const EarlierLessonFiles&) = delete;
    EarlierLessonFiles& operator=(const EarlierLessonFiles&) = delete;
    ~EarlierLessonFiles() { forget(); }

    // Each file as it was before the run: the kept one back under its name,
    // or none where there was none.
    void restore() {
        for (const Kept& file : files_) {
            if (file.had)
                (void)::rename(file.kept.c_str(), file.path.c_str());
            else
                ::unlink(file.path.c_str());
        }
        forget();
    }

private:
    struct Kept {
        std::filesystem::path path;
        std::filesystem::path kept;
        bool had = false;
    };
    // The kept names go (a rename onto the same file leaves both names).
    void forget() {
        for (const Kept& file : files_)
            if (file.had) ::unlink(file.kept.c_str());
        files_.clear();
    }
    std::vector<Kept> files_;
};

// The virtual X server of a headless lesson, started by the course itself
// rather than by xvfb-run: the server and the lesson are then both children
// of the course and end with it, even when it is killed (xvfb-run's shell
// passes its own end on to neither). The server picks a free display and
// writes its number to the descriptor given with -displayfd; only a client
// with the cookie of its authority file may connect, as under xvfb-run.
class VirtualDisplay {
public:
    static Outcome<std::unique_ptr<VirtualDisplay>> start() {
        auto display = std::unique_ptr<VirtualDisplay>(new VirtualDisplay());
        if (auto made = display->make_authority(); !made.ok()) return made.error();
        // -noreset: a window that connects again (after a renderer that did
        // not start) would otherwise meet the reset that follows the last
        // client's leaving.
        auto started = spawn_process(ChildSpec{{"Xvfb", "-displayfd", "1", "-screen", "0", "3840x2160x24", "-nolisten",
                                                "tcp", "-noreset", "-auth", display->authority_},
                                               ChildStream::null,
                                               ChildStream::pipe,
                                               ChildStream::null});
        if (!started.ok()) return "--headless needs Xvfb (package xvfb) when there is no display: " + started.error();
        display->pid_ = started.value().pid;
        // The number and a line feed; the server closes the descriptor then.
        std::string number;
        const int fd = started.value().out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (number.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd ready = {fd, POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) break;
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        if (const std::size_t end = number.find('\n'); end != std::string::npos) number.resize(end);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            return std::string("the virtual X server (Xvfb) did not start");
        display->name_ = ":" + number;
        return display;
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            (void)wait_child(pid_);
        }
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

    const std::string& name() const { return name_; }
    const std::string& authority() const { return authority_; }

private:
    VirtualDisplay() = default;

    // A folder of this user's only, with an authority file of one random
    // cookie that holds for any display number. The folder's name holds this
    // process's id: those of courses that no longer run (killed) go first.
    Status make_authority() {
        std::error_code ec;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
        if (ec) return "no folder for temporary files: " + ec.message();
        remove_stale_folders(temporary);
        std::string folder = (temporary / ("kestro-display-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(folder.data()) == nullptr)
            return "could not make a folder for the virtual display: " + std::string(std::strerror(errno));
        folder_ = folder;
        unsigned char cookie[16];
        for (std::size_t got = 0; got < sizeof cookie;) {
            const ssize_t n = ::getrandom(cookie + got, sizeof cookie - got, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return "no random cookie for the virtual display: " + std::string(std::strerror(errno));
            got += static_cast<std::size_t>(n);
        }
        // One entry: any address family (0xffff), no address, no display
        // number, then the protocol's name and the cookie, each after its
        // length in two bytes, high byte first.
        std::string entry = {'\xff', '\xff', 0, 0, 0, 0};
        auto counted = [&entry](std::string_view bytes) {
            entry += static_cast<char>(bytes.size() >> 8);
            entry += static_cast<char>(bytes.size() & 0xff);
            entry += bytes;
        };
        counted("MIT-MAGIC-COOKIE-1");
        counted(std::string_view(reinterpret_cast<const char*>(cookie), sizeof cookie));
        authority_ = (std::filesystem::path(folder) / "authority").string();
        const int fd = ::open(authority_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return "could not write " + authority_ + ": " + std::strerror(errno);
        const bool written = ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
        const int error = errno;
        ::close(fd);
        if (!written) return "could not write " + authority_ + ": " + std::strerror(error);
        return done();
    }

    // The display folders of this user's courses that no longer run.
    static void remove_stale_folders(const std::filesystem::path& temporary) {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(temporary, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            constexpr std::string_view prefix = "kestro-display-";
            if (!name.starts_with(prefix)) continue;
            long pid = 0;
            const char* digits = name.data() + prefix.size();
            const auto [after, error] = std::from_chars(digits, name.data() + name.size(), pid);
            if (error != std::errc() || after == digits || *after != '-' || pid <= 0) continue;
            struct stat info {};
            if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
                continue;
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            std::error_code removed;
            std::filesystem::remove_all(it->path(), removed);
        }
    }

    int pid_ = -1;
    std::string folder_;
    std::string authority_;
    std::string name_;
};

// A variable of this process's environment set for the time of one child
// run (the course has one thread), then as it was.
class EnvironmentFor {
public:
    EnvironmentFor(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    EnvironmentFor(const EnvironmentFor&) = delete;
    EnvironmentFor& operator=(const EnvironmentFor&) = delete;
    ~EnvironmentFor() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The child run of the lesson's script with its log, then its pictures and
// metadata.
Outcome<Value> record_lesson(const Value& course, const Value& lesson, LessonPlace place, const std::string& name,
                             const std::filesystem::path& folder, const std::string& script_path, bool headless);

}  // namespace

Outcome<Value> run_lesson(const Value& course, const Value& lesson, LessonPlace place, const std::string& course_folder,
                          const std::string& out_folder, bool headless) {
    const Value* id = lesson.find("id");
    if (id == nullptr || !id->is_string()) return std::string("a lesson has no \"id\"");
    const std::string name = lesson_slug(id->as_string());
    const Value* defaults_in = course.find("defaults");
    const Value defaults = defaults_in != nullptr && defaults_in->is_object() ? *defaults_in : Value::object();

    // The metadata says that a lesson was made: an earlier run's must not
    // stay when this run fails.
    const std::filesystem::path folder = std::filesystem::path(out_folder) / name;
    std::error_code ec;
    std::filesystem::remove(folder / (name + ".metadata.json"), ec);

    auto source = lesson_source(lesson, name, course_folder);
    if (!source.ok()) return source.error();
    auto script = lesson_script(source.value(), defaults, name, course_folder, out_folder);
    if (!script.ok()) return script.error();
    // A lesson of no step would ask the encoder for a video of no frame.
    if (const Value* steps = script.value().find("steps");
        steps != nullptr && steps->is_array() && steps->items().empty())
        return "lesson " + name + ": the script has no step to record";

    std::filesystem::create_directories(folder, ec);
    if (ec) return "could not make " + folder.string() + ": " + ec.message();
    // The merged copy never takes the place of the user's own script (a
    // course run with its own folder as the output folder).
    std::string script_path = (folder / (name + ".script.json")).string();
    if (!source.value().file.empty() && std::filesystem::equivalent(script_path, source.value().file, ec))
        script_path = (folder / (name + ".merged.script.json")).string();
    if (auto written = write_text_file(script_path, kz::json::write_pretty(script.value()) + "\n"); !written.ok())
        return written.error();

    EarlierLessonFiles earlier(folder, name);
    auto made = record_lesson(course, lesson, place, name, folder, script_path, headless);
    if (!made.ok()) earlier.restore();
    return made;
}

namespace {

Outcome<Value> record_lesson(const Value& course, const Value& lesson, LessonPlace place, const std::string& name,
                             const std::filesystem::path& folder, const std::string& script_path, bool headless) {
    auto program = own_executable();
    if (!program.ok()) return "where is this program? " + program.error().text;
    std::vector<std::string> argv = {program.value(), "--script", script_path, "--out", folder.string()};
    if (headless) argv.emplace_back("--headless");

    // The log comes first: a child is never started that could not be
    // logged, so every started child is read and waited for.
    const std::string log_path = (folder / (name + ".log.jsonl")).string();
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (log < 0) return "could not write " + log_path + ": " + std::strerror(errno);

    LessonCapture capture;
    LineSplitter splitter;
    auto take_line = [&](std::string line) {
        line += '\n';
        for (std::size_t sent = 0; sent < line.size();) {
            const ssize_t n = ::write(log, line.data() + sent, line.size() - sent);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // write errors are ignored
            sent += static_cast<std::size_t>(n);
        }
        line.pop_back();
        capture_line(capture, line);
    };
    const auto start = std::chrono::steady_clock::now();
    // Without a display a headless lesson gets a virtual one of its own,
    // which ends with the lesson; the lesson's own --headless then finds a
    // display and runs in place.
    std::unique_ptr<VirtualDisplay> display;
    if (headless && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        auto started = VirtualDisplay::start();
        if (!started.ok()) {
            ::close(log);
            return "lesson " + name + ": " + started.error();
        }
        display = std::move(started).value();
    }
    kz::Result<int, ProcessError> run = ProcessError{};
    {
        std::optional<EnvironmentFor> shown, allowed;
        if (display) shown.emplace("DISPLAY", display->name()), allowed.emplace("XAUTHORITY", display->authority());
        run = run_reading_output(argv, [&](std::string_view bytes) {
            for (std::string& line : splitter.feed(bytes)) take_line(std::move(line));
        });
    }
    display.reset();
    if (run.ok())
        if (auto rest = splitter.finish()) take_line(std::move(*rest));
    ::close(log);
    if (!run.ok()) {
        if (run.error().start_failed) return "could not run the lesson's script: " + run.error().message;
        return "the lesson's script: " + run.error().message;
    }
    if (capture.failure) return "lesson " + name + ": " + *capture.failure + "; the log is " + log_path;
    const int status = run.value();
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) || !capture.recording)
        return "lesson " + name + ": the script did not finish (" + wait_status_text(status) + "); the log is " +
               log_path;
    const double render_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return finish_lesson(course, lesson, place, name, folder.string(), *capture.recording, render_seconds);
}

}  // namespace

int run_course(const std::string& course_path, const std::string& out, bool headless,
               const std::vector<std::string>& only) {
    auto text = read_text_file(course_path);
    if (!text.ok()) {
        write_out(stderr, "could not read the course " + course_path + ": " + text.error().text + "\n");
        return 2;
    }
    auto parsed = kz::json::parse(text.value());
    if (!parsed.ok()) {
        write_out(stderr, "could not read the course " + course_path + ": " + parsed.error().text() + "\n");
        return 2;
    }
    const Value& course = parsed.value();
    const std::string course_folder = course_folder_of(course_path);
    const Value* lessons_in = course.find("lessons");
    if (lessons_in == nullptr || !lessons_in->is_array()) {
        write_out(stderr, course_path + ": the course has no \"lessons\" list\n");
        return 2;
    }
    const std::vector<Value> lessons = lessons_in->items();
    // Every lesson writes into the folder of its name: two lessons of one
    // name would overwrite each other's files.
    if (auto clash = lessons_sharing_a_name(lessons)) {
        write_out(stderr, course_path + ": " + *clash + "\n");
        return 2;
    }

    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        write_out(stderr, "could not make " + out + ": " + ec.message() + "\n");
        return 2;
    }
    std::string out_folder = out;
    if (auto absolute = std::filesystem::canonical(out, ec); !ec) out_folder = absolute.string();

    std::vector<std::string> chosen;
    for (const std::string& value : only) chosen.push_back(lesson_slug(value));
    std::vector<Value> results;
    bool failed = false;
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        const Value& lesson = lessons[i];
        const Value* id = lesson.find("id");
        const std::string name = lesson_slug(id != nullptr && id->is_string() ? id->as_string() : std::string());
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), name) == chosen.end()) continue;
        auto result =
            run_lesson(course, lesson, LessonPlace{i + 1, lessons.size()}, course_folder, out_folder, headless);
        Value line = Value::object({{"lesson", Value::string(name)}});
        if (result.ok()) {
            line.set("ok", Value::boolean(true));
            line.set("result", result.value());
            results.push_back(std::move(result.value()));
        } else {
            failed = true;
            line.set("ok", Value::boolean(false));
            line.set("error", Value::string(utf8_lossy(result.error())));
        }
        write_out(stdout, kz::json::write(line) + "\n");
    }

    // The summary never takes the place of the course file itself (a course
    // named course.json run with its own folder as the output folder).
    std::filesystem::path summary_path = std::filesystem::path(out_folder) / "course.json";
    if (std::filesystem::equivalent(summary_path, course_path, ec))
        summary_path.replace_filename("course-summary.json");
    const Value total = decimal(total_seconds(results));
    const Value* title = course.find("course");
    const Value* description = course.find("description");
    const std::size_t succeeded = results.size();
    Value summary = Value::object({{"course", title != nullptr ? *title : Value::null()},
                                   {"description", description != nullptr ? *description : Value::null()},
                                   {"lessons", Value::array(std::move(results))},
                                   {"total_seconds", total},
                                   {"ok", Value::boolean(!failed)}});
    // A summary that cannot be written fails the course.
    if (auto written = write_text_file(summary_path.string(), kz::json::write_pretty(summary) + "\n"); !written.ok()) {
        write_out(stderr, written.error() + "\n");
        failed = true;
    }
    write_out(stdout, kz::json::write(Value::object({{"done", Value::boolean(true)},
                                                     {"lessons", Value::integer(static_cast<std::int64_t>(succeeded))},
                                                     {"total_seconds", total},
                                                     {"ok", Value::boolean(!failed)}})) +
                          "\n");
    return failed ? 1 : 0;
}

}  // namespace kestro

// Child processes: spawned with an argument vector (no shell), their
// standard input fed and their standard error drained together through poll
// so that neither side can block the other.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

#include "kestro/record.h"

extern char** environ;

namespace kestro {

namespace {

std::string errno_text(int e) { return std::strerror(e); }

// Writes to a child whose input has closed give EPIPE instead of ending
// this process.
void ignore_sigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

ProcessEnd process_end(int status);

ProcessEnd process_end(int status) {
    ProcessEnd end;
    if (WIFEXITED(status)) {
        end.success = WEXITSTATUS(status) == 0;
        end.status = "exit status: " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        end.status = "killed by signal " + std::to_string(WTERMSIG(status));
    } else {
        end.status = "status " + std::to_string(status);
    }
    return end;
}

// Starts argv with a pipe for standard input when `input_pipe`, standard
// output to a pipe when `out_fd` is given, standard error to a pipe when
// `err_pipe`, the null device otherwise (standard error inherited when
// `inherit_stderr`). Returns pid, and the parent's ends in *in_fd, *out_fd
// and *err_fd. Every pipe end is close-on-exec, so a child holds only its
// own three.
int spawn_piped(const std::vector<std::string>& argv, bool input_pipe, bool err_pipe, bool inherit_stderr, int* in_fd,
                int* err_fd, std::string* error, int* out_fd) {
    ignore_sigpipe();
    int in[2] = {-1, -1}, er[2] = {-1, -1}, ou[2] = {-1, -1};
    if (input_pipe && ::pipe2(in, O_CLOEXEC) != 0) {
        *error = errno_text(errno);
        return -1;
    }
    if (err_pipe && ::pipe2(er, O_CLOEXEC) != 0) {
        *error = errno_text(errno);
        if (input_pipe) ::close(in[0]), ::close(in[1]);
        return -1;
    }
    if (out_fd != nullptr && ::pipe2(ou, O_CLOEXEC) != 0) {
        *error = errno_text(errno);
        if (input_pipe) ::close(in[0]), ::close(in[1]);
        if (err_pipe) ::close(er[0]), ::close(er[1]);
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (input_pipe)
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd != nullptr)
        posix_spawn_file_actions_adddup2(&fa, ou[1], 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (err_pipe)
        posix_spawn_file_actions_adddup2(&fa, er[1], 2);
    else if (!inherit_stderr)
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (input_pipe) ::close(in[0]);
    if (err_pipe) ::close(er[1]);
    if (out_fd != nullptr) ::close(ou[1]);
    if (rc != 0) {
        *error = errno_text(rc);
        if (input_pipe) ::close(in[1]);
        if (err_pipe) ::close(er[0]);
        if (out_fd != nullptr) ::close(ou[0]);
        return -1;
    }
    *in_fd = input_pipe ? in[1] : -1;
    *err_fd = err_pipe ? er[0] : -1;
    if (out_fd != nullptr) *out_fd = ou[0];
    return pid;
}

int spawn_child(const std::vector<std::string>& argv, bool input_pipe, bool err_pipe, bool inherit_stderr, int* in_fd,
                int* err_fd, std::string* error) {
    return spawn_piped(argv, input_pipe, err_pipe, inherit_stderr, in_fd, err_fd, error, nullptr);
}

bool wait_child(int pid, int* status, std::string* error) {
    for (;;) {
        if (::waitpid(pid, status, 0) == pid) return true;
        if (errno != EINTR) {
            *error = errno_text(errno);
            return false;
        }
    }
}

kz::Result<ProcessRun, ProcessError> run_process(const std::vector<std::string>& argv,
                                                 const std::optional<std::string>& input, bool collect_stderr) {
    if (argv.empty()) return ProcessError{true, false, "no program"};
    std::string error;
    int in_fd = -1, err_fd = -1;
    int pid = spawn_child(argv, input.has_value(), collect_stderr, false, &in_fd, &err_fd, &error);
    if (pid < 0) return ProcessError{true, false, error};
    ProcessRun run;
    std::size_t sent = 0;
    std::optional<std::string> input_error;
    if (in_fd >= 0 && input->empty()) ::close(in_fd), in_fd = -1;
    while (in_fd >= 0 || err_fd >= 0) {
        pollfd fds[2];
        int n = 0;
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            error = errno_text(errno);
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in_fd) {
                ssize_t w = ::write(in_fd, input->data() + sent, input->size() - sent);
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) {
                    input_error = errno_text(errno);
                    ::close(in_fd), in_fd = -1;
                    continue;
                }
                sent += static_cast<std::size_t>(w);
                if (sent == input->size()) ::close(in_fd), in_fd = -1;
            } else {
                char buf[4096];
                ssize_t r = ::read(err_fd, buf, sizeof buf);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) {
                    ::close(err_fd), err_fd = -1;
                    continue;
                }
                run.stderr_text.append(buf, static_cast<std::size_t>(r));
            }
        }
    }
    if (in_fd >= 0) ::close(in_fd);
    if (err_fd >= 0) ::close(err_fd);
    int status = 0;
    std::string wait_error;
    if (!wait_child(pid, &status, &wait_error)) return ProcessError{false, false, wait_error};
    if (input_error) return ProcessError{false, true, *input_error};
    run.end = process_end(status);
    return run;
}

kz::Result<int, ProcessError> run_reading_output(const std::vector<std::string>& argv,
                                                 const std::function<void(std::string_view)>& output) {
    if (argv.empty()) return ProcessError{true, false, "no program"};
    std::string error;
    int in_fd = -1, err_fd = -1, out_fd = -1;
    const int pid = spawn_piped(argv, false, false, true, &in_fd, &err_fd, &error, &out_fd);
    if (pid < 0) return ProcessError{true, false, error};
    // Read to the end of the output: a child whose pipe is full would
    // otherwise block for ever. A failed read closes the pipe, so that the
    // child's further writes fail instead of blocking.
    while (true) {
        pollfd fd = {out_fd, POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buf[65536];
        const ssize_t r = ::read(out_fd, buf, sizeof buf);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) break;
        output(std::string_view(buf, static_cast<std::size_t>(r)));
    }
    ::close(out_fd);
    int status = 0;
    if (!wait_child(pid, &status, &error)) return ProcessError{false, false, error};
    return status;
}

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80                   ? 1
                          : (c >= 0xC2 && c <= 0xDF) ? 2
                          : (c >= 0xE0 && c <= 0xEF) ? 3
                          : (c >= 0xF0 && c <= 0xF4) ? 4
                                                     : 0;
        bool ok = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok && len == 3) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (ok && len == 4) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (!ok) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

std::string last_line(std::string_view text) {
    std::string s = utf8_lossy(text);
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    std::string_view t(s.data() + b, e - b);
    auto nl = t.find_last_of('\n');
    if (nl != std::string_view::npos) t = t.substr(nl + 1);
    if (!t.empty() && t.back() == '\r') t.remove_suffix(1);
    return std::string(t);
}

std::optional<std::string> find_ffmpeg() {
    if (const char* env = std::getenv("KESTRO_FFMPEG"); env && *env) {
        std::error_code ec;
        if (std::filesystem::symlink_status(env, ec).type() != std::filesystem::file_type::not_found && !ec)
            return std::string(env);
    }
    auto run = run_process({"ffmpeg", "-version"}, std::nullopt, false);
    if (run.ok() && run.value().end.success) return std::string("ffmpeg");
    return std::nullopt;
}

}  // namespace kestro

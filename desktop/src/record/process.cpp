// Child processes: every one spawned here with an argument vector (no
// shell), its standard input fed and its standard output and error drained
// together through poll so that no side can block another.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

#include "kestro/process.h"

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

std::string wait_status_text(int status) {
    if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* abbrev = ::sigabbrev_np(sig);
        std::string text =
            "signal: " + std::to_string(sig) + " (" + (abbrev != nullptr ? "SIG" + std::string(abbrev) : "?") + ")";
        if (WCOREDUMP(status)) text += " (core dumped)";
        return text;
    }
    return "wait status: " + std::to_string(status);
}

ProcessEnd process_end(int status) {
    ProcessEnd end;
    end.success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    end.status = wait_status_text(status);
    return end;
}

kz::Result<ChildProcess, std::string> spawn_process(const ChildSpec& spec) {
    if (spec.argv.empty()) return std::string("no program");
    ignore_sigpipe();
    // Pipes: [0] read end, [1] write end, both close-on-exec; the child's end
    // is put in place by dup2, which clears the flag on the copy.
    int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    const ChildStream modes[3] = {spec.in, spec.out, spec.err};
    const auto close_all = [&] {
        for (auto& p : pipes)
            for (int& fd : p)
                if (fd >= 0) ::close(fd), fd = -1;
    };
    for (int i = 0; i < 3; ++i) {
        if (modes[i] == ChildStream::pipe && ::pipe2(pipes[i], O_CLOEXEC) != 0) {
            const std::string error = errno_text(errno);
            close_all();
            return error;
        }
    }
    // The exec's failure comes back through a pipe that the exec closes.
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const std::string error = errno_text(errno);
        close_all();
        return error;
    }
    std::vector<char*> args;
    for (const auto& a : spec.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    // Between fork and exec the child makes async-signal-safe calls only.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A child ends with this process, even one killed with SIGKILL: no
        // encoder or lesson is left running on its own.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        for (int i = 0; i < 3; ++i) {
            if (modes[i] == ChildStream::pipe) {
                if (::dup2(i == 0 ? pipes[i][0] : pipes[i][1], i) < 0) break;
            } else if (modes[i] == ChildStream::null) {
                const int fd = ::open("/dev/null", i == 0 ? O_RDONLY : O_WRONLY);
                if (fd >= 0 && fd != i) ::dup2(fd, i), ::close(fd);
            }
        }
        ::execvp(args[0], args.data());
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    const int fork_error = pid < 0 ? errno : 0;
    ::close(report[1]);
    int rc = fork_error;
    if (pid > 0) {
        int error = 0;
        ssize_t n = 0;
        do n = ::read(report[0], &error, sizeof error);
        while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(sizeof error)) {
            rc = error;
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }
    }
    ::close(report[0]);
    // The child's ends.
    if (pipes[0][0] >= 0) ::close(pipes[0][0]), pipes[0][0] = -1;
    for (int i = 1; i < 3; ++i)
        if (pipes[i][1] >= 0) ::close(pipes[i][1]), pipes[i][1] = -1;
    if (rc != 0) {
        close_all();
        return errno_text(rc);
    }
    return ChildProcess{pid, pipes[0][1], pipes[1][0], pipes[2][0]};
}

kz::Result<int, std::string> wait_child(int pid) {
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid) return status;
        if (errno != EINTR) return errno_text(errno);
    }
}

kz::Result<ChildRun, ProcessError> run_child(const ChildSpec& spec, std::string_view input) {
    auto started = spawn_process(spec);
    if (!started.ok()) return ProcessError{true, false, started.error()};
    ChildProcess child = started.value();
    ChildRun run;
    std::size_t sent = 0;
    std::optional<std::string> input_error;
    if (child.in >= 0 && input.empty()) ::close(child.in), child.in = -1;
    while (child.in >= 0 || child.out >= 0 || child.err >= 0) {
        pollfd fds[3];
        int n = 0;
        if (child.in >= 0) fds[n++] = {child.in, POLLOUT, 0};
        if (child.out >= 0) fds[n++] = {child.out, POLLIN, 0};
        if (child.err >= 0) fds[n++] = {child.err, POLLIN, 0};
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == child.in) {
                // A writable pipe takes PIPE_BUF bytes without blocking; more
                // could block while the child waits for its output to be read.
                const std::size_t chunk = std::min<std::size_t>(input.size() - sent, PIPE_BUF);
                const ssize_t w = ::write(child.in, input.data() + sent, chunk);
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) {
                    input_error = errno_text(errno);
                    ::close(child.in), child.in = -1;
                    continue;
                }
                sent += static_cast<std::size_t>(w);
                if (sent == input.size()) ::close(child.in), child.in = -1;
            } else {
                int& fd = fds[i].fd == child.out ? child.out : child.err;
                std::string& sink = fds[i].fd == child.out ? run.out : run.err;
                char buf[4096];
                const ssize_t r = ::read(fd, buf, sizeof buf);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) {
                    ::close(fd), fd = -1;
                    continue;
                }
                sink.append(buf, static_cast<std::size_t>(r));
            }
        }
    }
    for (int fd : {child.in, child.out, child.err})
        if (fd >= 0) ::close(fd);
    kz::Result<int, std::string> waited = wait_child(child.pid);
    if (!waited.ok()) return ProcessError{false, false, std::move(waited).error()};
    if (input_error) return ProcessError{false, true, *input_error};
    const int status = waited.value();
    run.end = process_end(status);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

kz::Result<int, ProcessError> run_reading_output(const std::vector<std::string>& argv,
                                                 const std::function<void(std::string_view)>& output) {
    if (argv.empty()) return ProcessError{true, false, "no program"};
    auto started = spawn_process(ChildSpec{argv, ChildStream::null, ChildStream::pipe, ChildStream::inherit});
    if (!started.ok()) return ProcessError{true, false, started.error()};
    const ChildProcess child = started.value();
    // Read to the end of the output: a child whose pipe is full would
    // otherwise block for ever. A failed read closes the pipe, so that the
    // child's further writes fail instead of blocking.
    while (true) {
        pollfd fd = {child.out, POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buf[65536];
        const ssize_t r = ::read(child.out, buf, sizeof buf);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) break;
        output(std::string_view(buf, static_cast<std::size_t>(r)));
    }
    ::close(child.out);
    kz::Result<int, std::string> waited = wait_child(child.pid);
    if (!waited.ok()) return ProcessError{false, false, std::move(waited).error()};
    return waited.value();
}

kz::Result<ProcessRun, ProcessError> run_process(const std::vector<std::string>& argv,
                                                 const std::optional<std::string>& input, bool collect_stderr) {
    if (argv.empty()) return ProcessError{true, false, "no program"};
    const ChildSpec spec{argv, input ? ChildStream::pipe : ChildStream::null, ChildStream::null,
                         collect_stderr ? ChildStream::pipe : ChildStream::null};
    auto ran = run_child(spec, input ? std::string_view(*input) : std::string_view());
    if (!ran.ok()) return ran.error();
    return ProcessRun{ran.value().end, std::move(ran.value().err)};
}

}  // namespace kestro

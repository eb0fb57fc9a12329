// Child processes: every child of the program is started by one routine,
// with an argument vector, never through a shell.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kz/result.h"

namespace kestro {

struct ProcessEnd {
    bool success = false;
    std::string status;  // "exit status: 1" or "signal: 9 (SIGKILL)"
};

// Every child process of the program is started here, with an argument
// vector (argv[0] looked up on the PATH), never through a shell. Each of its
// standard streams is the null device, a pipe to this process or inherited.
// Pipes are close-on-exec, so that a later child never holds an earlier
// child's pipe open.
enum class ChildStream : std::uint8_t { null, pipe, inherit };
struct ChildSpec {
    std::vector<std::string> argv;
    ChildStream in = ChildStream::null;
    ChildStream out = ChildStream::null;
    ChildStream err = ChildStream::null;
};
// A started child: its pid and this process's ends of its pipes (-1 where
// the stream is no pipe).
struct ChildProcess {
    int pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
};
// The system's text when the child cannot be started.
kz::Result<ChildProcess, std::string> spawn_process(const ChildSpec& spec);
// "exit status: N", or "signal: N (NAME)" with " (core dumped)" when the
// system reports one, of a wait status.
std::string wait_status_text(int status);

// Runs `argv` (argv[0] looked up on the PATH) with `input` on its standard
// input (nothing: the null device), standard output on the null device and
// standard error collected (or, when `collect_stderr` is false, the null
// device). Failures to start or to wait come back as the system's text with
// `start_failed` telling which.
struct ProcessRun {
    ProcessEnd end;
    std::string stderr_text;  // raw bytes
};
struct ProcessError {
    bool start_failed = false;
    bool input_failed = false;
    std::string message;
};
kz::Result<ProcessRun, ProcessError> run_process(const std::vector<std::string>& argv,
                                                 const std::optional<std::string>& input, bool collect_stderr);

// A whole run: started, its input fed and its output and error drained to
// their ends through one poll loop, then waited for.
struct ChildRun {
    ProcessEnd end;
    int exit_code = -1;  // -1 when a signal ended it
    std::string out;     // raw bytes of a piped standard output
    std::string err;     // raw bytes of a piped standard error
};
kz::Result<ChildRun, ProcessError> run_child(const ChildSpec& spec, std::string_view input = {});

// Runs `argv` with standard input on the null device, standard output into a
// pipe whose bytes go to `output` as they arrive, and standard error
// inherited. The output is read to its end before the child is waited for,
// so a child never blocks on a full pipe; the result is the wait status.
kz::Result<int, ProcessError> run_reading_output(const std::vector<std::string>& argv,
                                                 const std::function<void(std::string_view)>& output);

}  // namespace kestro

// Process start to the first finished frame of the window, per renderer.
//
//   first_frame_bench [runs]      (needs an X display; default 10 runs)
//
// Each run is a fresh process: this program starts itself with "--child
// <renderer>", which opens the window through the window start with that
// renderer first and, once the first frame is drawn, waits for the GPU
// (glFinish; the Vulkan renderer has waited for the frame's fence before a
// frame observer sees it), writes the monotonic clock and closes the window.
// The time is
// taken from just before the child was spawned, so it includes the process
// start, the libraries' loading, the window system, the context, the font
// atlas and the first frame. Prints the median and the fastest run.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kestro/app.h"

extern char** environ;

namespace {

double monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int child(const char* renderer, const char* out_file) {
    kestro::LaunchSettings settings;
    settings.renderer = renderer;
    bool done = false;
    const auto ran =
        kestro::start_gui(settings, [&](kestro::DesktopApp&, kestro::Shell& shell, const kestro::RawInput&) {
            if (done) return;
            done = true;
            using Finish = void (*)();
            if (kestro::current_renderer() != kestro::RendererKind::vulkan)
                if (auto finish = reinterpret_cast<Finish>(glfwGetProcAddress("glFinish"))) finish();
            std::ofstream(out_file) << monotonic_ms() << " " << kestro::short_name(kestro::current_renderer()) << "\n";
            shell.close();
        });
    if (!ran.ok()) {
        std::fprintf(stderr, "%s: %s\n", renderer, ran.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child") return child(argv[2], argv[3]);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "first_frame_bench: needs an X display (DISPLAY)\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / ("kestro-first-frame-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    ::setenv("XDG_DATA_HOME", scratch.c_str(), 1);  // the children's log goes here
    const std::string out_file = (scratch / "frame").string();
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::printf("process start to first finished frame, %d runs each\n", runs);
    for (const char* renderer : {"vulkan", "gl", "glow"}) {
        std::vector<double> times;
        std::string used;
        for (int i = 0; i < runs; ++i) {
            fs::remove(out_file);
            std::vector<std::string> args = {self, "--child", renderer, out_file};
            std::vector<char*> argv_child;
            for (auto& a : args) argv_child.push_back(a.data());
            argv_child.push_back(nullptr);
            const double start = monotonic_ms();
            pid_t pid = 0;
            if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv_child.data(), environ) != 0) return 1;
            int status = 0;
            waitpid(pid, &status, 0);
            std::ifstream in(out_file);
            double finished = 0;
            if (!(in >> finished >> used) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "%s: the run failed\n", renderer);
                break;
            }
            times.push_back(finished - start);
        }
        if (times.empty()) continue;
        std::sort(times.begin(), times.end());
        std::printf("%-6s (ran %s): median %6.1f ms, fastest %6.1f ms\n", renderer, used.c_str(),
                    times[times.size() / 2], times.front());
    }
    fs::remove_all(scratch);
    return 0;
}

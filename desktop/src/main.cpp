// Program entry of kestro.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "ctrl/lib.h"

namespace kestro {

std::string app_name() { return std::string("KESTRO ") + ctrl::kModelDisplayName; }

std::string version_line() { return app_name() + " " + ctrl::kModelVersion + " (model " + ctrl::kModelId + ")\n"; }

}  // namespace kestro

int main(int, char**) {
    // Diagnostics on a closed or broken standard error must not end the run.
    std::signal(SIGPIPE, SIG_IGN);
    // The window, the self-test and the course producer are not built yet;
    // every run prints the version line.
    std::fputs(kestro::version_line().c_str(), stdout);
    return 0;
}

// Program entry of kestro.
#include <csignal>
#include <cstdio>
#include <string>

#include "ctrl/lib.h"
#include "kestro/data.h"

namespace {

// "{app} {version} (model {id})": the version line of --version.
std::string version_line() {
    return kestro::app_name() + " " + ctrl::kModelVersion + " (model " + std::string(kestro::native_models()[0].id) +
           ")\n";
}

}  // namespace

int main(int, char**) {
    // Diagnostics on a closed or broken standard error must not end the run.
    std::signal(SIGPIPE, SIG_IGN);
    // The window, the self-test and the course producer are not built yet;
    // every run prints the version line.
    std::fputs(version_line().c_str(), stdout);
    return 0;
}

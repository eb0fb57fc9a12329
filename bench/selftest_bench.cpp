// The self-test as a benchmark: runs it once, prints its report and where the
// time went (solving, drawing figures, reading questions, typesetting) and
// the processor time it took. `selftest_bench [threads]` spreads the
// capabilities over that many threads instead of the self-test's own count.
// bench/selftest_bench.sh runs it five times each way and takes the medians.
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "kestro/data.h"
#include "kestro/selftest.h"

namespace {

std::string ms(double x) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

double cpu_ms() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto of = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return of(usage.ru_utime) + of(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<unsigned> threads;
    if (argc > 1) threads = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    const double cpu_start = cpu_ms();
    const kestro::SelftestRun run = kestro::run_selftest_quietly(threads);
    const double cpu = cpu_ms() - cpu_start;
    std::string out =
        kestro::selftest_header(kestro::app_name(), kestro::native_models().size()) + kestro::selftest_report(run);
    double solve = 0.0, figures = 0.0, drawing = 0.0, models = 0.0;
    for (const kestro::ModelTally& t : run.tallies) {
        solve += t.solve_ms;
        figures += t.figures_ms;
        drawing += t.drawing_ms;
        models += t.model_ms;
    }
    const double wall = run.seconds * 1000.0;
    out += "split total_ms=" + ms(wall) + " models_ms=" + ms(models) + " solve_ms=" + ms(solve) +
           " figures_ms=" + ms(figures) + " (drawing_ms=" + ms(drawing) + ") ask_ms=" + ms(run.ask.ms) +
           " math_ms=" + ms(run.math.ms) + " threads=" + std::to_string(run.threads) + " cpu_ms=" + ms(cpu) +
           " cores_used=" + (wall > 0 ? ms(cpu / wall) : std::string("0")) + "\n";
    std::fputs(out.c_str(), stdout);
    return kestro::selftest_passed(run) ? 0 : 1;
}

// The self-test as a benchmark: runs it once, prints its report and where the
// time went (solving, drawing figures, reading questions, typesetting).
// bench/selftest_bench.sh runs it five times and takes the median.
#include <charconv>
#include <cstdio>
#include <string>

#include "kestro/data.h"
#include "kestro/selftest.h"

namespace {

std::string ms(double x) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace

int main() {
    const kestro::SelftestRun run = kestro::run_selftest_quietly();
    std::string out =
        kestro::selftest_header(kestro::app_name(), kestro::native_models().size()) + kestro::selftest_report(run);
    double solve = 0.0, figures = 0.0, drawing = 0.0, models = 0.0;
    for (const kestro::ModelTally& t : run.tallies) {
        solve += t.solve_ms;
        figures += t.figures_ms;
        drawing += t.drawing_ms;
        models += t.model_ms;
    }
    out += "split total_ms=" + ms(run.seconds * 1000.0) + " models_ms=" + ms(models) + " solve_ms=" + ms(solve) +
           " figures_ms=" + ms(figures) + " (drawing_ms=" + ms(drawing) + ") ask_ms=" + ms(run.ask.ms) +
           " math_ms=" + ms(run.math.ms) + "\n";
    std::fputs(out.c_str(), stdout);
    return kestro::selftest_passed(run) ? 0 : 1;
}

// Times the control model's own figures: for one request per kind of figure
// (and the Nyquist map and the LQR pair), the median time of one run of the
// procedure, and the median time to build the request's figures through the
// model's figure slot and draw each at scale 2, per figure. The target is
// under 10 ms per figure wherever one run costs under 50 microseconds (the
// re-running charts make up to 273 runs); for slower procedures only the
// time per run is judged. Run by hand; not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/engine.h"
#include "kz/figkit.h"
#include "kz/figures.h"
#include "kz/json.h"
#include "svg_support.h"

namespace {

const char* const kRequests[] = {
    R"({"key": "ctrl_peak_time", "inputs": {"zeta": 0.6, "wn": 5}})",
    R"({"key": "ctrl_percent_overshoot", "inputs": {"zeta": 0.5}})",
    R"({"key": "ctrl_poles_zeros", "inputs": {"num": [1, 2], "den": [1, 4, 3]}})",
    R"({"key": "ctrl_ackermann", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "alpha": [1, 4, 4]}})",
    R"({"key": "ctrl_tustin", "inputs": {"num": [1], "den": [1, 1], "T": 0.1}})",
    R"({"key": "ctrl_jury_test", "inputs": {"coefficients": [1, -1.2, 0.35]}})",
    R"({"key": "ctrl_final_value_theorem", "inputs": {"num": [10], "den": [1, 3, 2, 0]}})",
    R"({"key": "ctrl_nyquist", "inputs": {"num": [1], "den": [1, -1], "K": 2}})",
    R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1}})",
};

// The median over seven batches of at least 20 ms of the time of one call,
// in microseconds.
template <class F>
double median_us(F&& call) {
    return bench::median_batch_us(call, 7, 20);
}

}  // namespace

int main() {
    const kz::Model& model = ctrl::control_model();
    if (!kz::test_svg::load_figure_font_database().error.empty()) {
        std::printf("the figure fonts could not be loaded: %s\n",
                    kz::test_svg::load_figure_font_database().error.c_str());
        return 1;
    }
    // The anchor of this run: the renderer's time for a framed figure with
    // an empty body, which every figure pays on top of its own content.
    const std::string empty = kz::svg_root("kzm-anchor", "Anchor", "An empty figure.", 340, "");
    const double floor_ms = median_us([&] { (void)kz::test_svg::rasterize_figure(empty, 2.0f); }) / 1000.0;
    std::printf("drawing an empty 520 x 340 figure at scale 2: %.2f ms\n\n", floor_ms);

    std::printf("%-26s %9s %4s %7s %9s %9s %9s  %s\n", "procedure", "us/run", "figs", "re-runs", "build ms", "draw ms",
                "ms/figure", "target");
    int missed = 0;
    for (const char* text : kRequests) {
        const kz::json::Value request = kz::json::parse(text).value();
        const std::string key = request.find("key")->as_string();
        std::vector<kz::GivenPair> given;
        for (const auto& [name, value] : request.find("inputs")->members())
            given.emplace_back(name, kz::input_from_json(value));
        const kz::Answer answer = kz::run_capability(model, key, given, std::nullopt);
        if (answer.outcome != "SOLVED") {
            std::printf("%-26s %s: %s\n", key.c_str(), answer.outcome.c_str(), answer.message.c_str());
            ++missed;
            continue;
        }
        const double run_us = median_us([&] { (void)kz::run_capability(model, key, given, std::nullopt); });

        // Each call builds with a fresh context, as the figure chooser does.
        kz::FigureContext fresh;
        fresh.model = &model;
        fresh.key = key;
        fresh.inputs = given;
        fresh.run = &answer;
        kz::FigureContext first = fresh;
        const std::vector<kz::Figure> made = model.native_figures(first);
        bool drawn = !made.empty();
        for (const kz::Figure& f : made) drawn = kz::test_svg::rasterize_figure(f.svg, 2.0f).has_value() && drawn;
        const double build_us = median_us([&] {
            kz::FigureContext context = fresh;
            (void)model.native_figures(context);
        });
        const double draw_us = median_us([&] {
            for (const kz::Figure& f : made) (void)kz::test_svg::rasterize_figure(f.svg, 2.0f);
        });
        const double n = made.empty() ? 1.0 : static_cast<double>(made.size());
        const double per_figure_ms = (build_us + draw_us) / 1000.0 / n;
        std::string verdict;
        if (!drawn) {
            verdict = "MISSED (no figure drawn)";
            ++missed;
        } else if (run_us >= 50.0) {
            verdict = "time per run only";
        } else if (per_figure_ms < 10.0) {
            verdict = "met";
        } else {
            verdict = "MISSED";
            ++missed;
        }
        std::printf("%-26s %9.1f %4zu %7llu %9.2f %9.2f %9.2f  %s\n", key.c_str(), run_us, made.size(),
                    static_cast<unsigned long long>(first.evaluations), build_us / 1000.0, draw_us / 1000.0 / n,
                    per_figure_ms, verdict.c_str());
    }
    return missed == 0 ? 0 : 1;
}

// Times the figures of solved requests on the control model, as the desktop
// makes them: the request is run and left in the thread's run cache, then its
// figure request (the same text, default budget and clock) is answered from
// the cache and every figure is rendered at scale 2. Prints per request the
// figures, the re-runs they made, the median build time, the median and
// largest render time of one figure and the build plus render time per
// figure (target under 10 ms where one run takes under 50 microseconds), with
// the median time of one run; medians of 20. Run by hand; not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/figures.h"
#include "kz/figures/chooser.h"
#include "kz/json.h"
#include "kz/py.h"
#include "svg_support.h"

namespace {

using bench::Clock;
using bench::elapsed_ms;
using bench::median;

// Requests as the desktop writes them: every value a text.
const char* const kRequests[] = {
    R"({"key":"ctrl_tf_evaluate","inputs":{"num":"1","den":"1, 1","s_re":"0","s_im":"1"},"target":null})",
    R"({"key":"ctrl_dc_gain","inputs":{"num":"10","den":"1, 3, 2"},"target":null})",
    R"({"key":"ctrl_poles_zeros","inputs":{"num":"1, 2","den":"1, 4, 3"},"target":null})",
    R"({"key":"ctrl_routh_hurwitz","inputs":{"coefficients":"1, 6, 11, 6"},"target":null})",
    R"({"key":"ctrl_percent_overshoot","inputs":{"zeta":"0.5"},"target":null})",
    R"({"key":"ctrl_second_order_step","inputs":{"zeta":"0.5","wn":"2","t":"1"},"target":null})",
    R"({"key":"ctrl_first_order_step","inputs":{"K":"2","tau":"5","t":"5"},"target":null})",
    R"({"key":"ctrl_bode_point","inputs":{"num":"10","den":"1, 1, 0","w":"1"},"target":null})",
    R"({"key":"ctrl_stability_margins","inputs":{"num":"10","den":"1, 3, 2, 0"},"target":null})",
    R"({"key":"ctrl_zn_ultimate","inputs":{"Ku":"10","Pu":"4","controller":"PID"},"target":null})",
    R"({"key":"ctrl_c2d_zoh","inputs":{"num":"1","den":"1, 1","T":"0.5"},"target":null})",
    R"({"key":"ctrl_lqr","inputs":{"A":"0 1; 0 0","B":"0, 1","Q":"1 0; 0 1","R":"1"},"target":null})",
};

constexpr int kRepeats = 20;

}  // namespace

int main() {
    const kz::Model& model = ctrl::control_model();
    if (!kz::test_svg::load_figure_font_database().error.empty()) {
        std::printf("figure fonts: %s\n", kz::test_svg::load_figure_font_database().error.c_str());
        return 1;
    }
    std::printf("%-28s %7s %7s %9s %9s %9s %11s %8s\n", "key", "figures", "re-runs", "build ms", "render ms", "max ms",
                "ms/figure", "run us");
    for (const char* text : kRequests) {
        const kz::json::ParseResult parsed = kz::json::parse(text);
        if (!parsed.ok()) continue;
        const kz::json::Value& request = parsed.value();
        const kz::FigureRequest r = kz::read_figure_request(request);

        std::vector<double> run_us, build_ms, render_ms, total_ms;
        std::size_t figures = 0;
        std::uint64_t reruns = 0;
        for (int rep = 0; rep < kRepeats; ++rep) {
            // The request run, as the desktop's request runner makes it.
            const std::uint64_t before = kz::WorkBudget::used();
            const kz::Answer answer = kz::run_capability(model, r.key, r.inputs, r.target);
            kz::remember_run(request, answer, kz::WorkBudget::used() - before);

            Clock::time_point t = Clock::now();
            const std::string list_text = kz::figures_json(model, text);
            const double build = elapsed_ms(t);
            build_ms.push_back(build);

            const kz::json::ParseResult list = kz::json::parse(list_text);
            if (!list.ok() || !list.value().is_array()) continue;
            double rendered = 0.0;
            figures = list.value().items().size();
            for (const kz::json::Value& f : list.value().items()) {
                const kz::json::Value* svg = f.find("svg");
                if (!svg || !svg->is_string()) continue;
                t = Clock::now();
                const auto image = kz::test_svg::rasterize_figure(svg->as_string(), 2.0f);
                const double ms = elapsed_ms(t);
                if (!image) std::printf("  %s: a figure did not render\n", r.key.c_str());
                render_ms.push_back(ms);
                rendered += ms;
            }
            if (figures) total_ms.push_back((build + rendered) / static_cast<double>(figures));
        }
        // One run of the capability, timed back to back.
        for (int rep = 0; rep < kRepeats; ++rep) {
            const Clock::time_point t = Clock::now();
            const kz::Answer answer = kz::run_capability(model, r.key, r.inputs, r.target);
            run_us.push_back(elapsed_ms(t) * 1000.0);
            if (answer.outcome != "SOLVED") std::printf("  %s: %s\n", r.key.c_str(), answer.outcome.c_str());
        }
        // The runs of one figure request, counted once more through the chooser itself.
        kz::ChooserRecord record;
        kz::choose_figures(model, r.key, r.inputs, r.target, r.budget, r.ms, kz::cached_run(request), r.clock, &record);
        reruns = record.own_runs + record.native_evaluations;
        const double render_max = render_ms.empty() ? 0.0 : *std::max_element(render_ms.begin(), render_ms.end());
        std::printf("%-28s %7zu %7llu %9.2f %9.2f %9.2f %11.2f %8.1f\n", r.key.c_str(), figures,
                    static_cast<unsigned long long>(reruns), median(build_ms), median(render_ms), render_max,
                    median(total_ms), median(run_us));
    }
    return 0;
}

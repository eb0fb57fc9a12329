// Times the window's state report of an open capability page with a solved
// answer, six figures, 40 navigation rows and about 200 recorded regions:
// building the report, and building it and writing it compactly (one control
// line's "state"). Target: under 1 ms each. Run by hand; not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestro/app.h"
#include "kestro/automation.h"

using bench::Clock;
using bench::elapsed_us;
using bench::median;

// Builds one fixed app state by hand, then times kestro::state_report on it 400 times, so the runs
// differ only in timing noise.
int main() {
    ImGuiContext* context = ImGui::CreateContext();
    // No window backend is set up here, so nothing else in main gives ImGui a display size.
    ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
    kestro::DesktopApp app;
    kestro::open_capability(app, "control_systems", "ctrl_dc_gain", false);
    if (!app.view.page) {
        std::fputs("state_report_bench: the page did not open\n", stderr);
        return 1;
    }
    // A reference into app.view.page, so the answer and figures set below land in the state being
    // reported; the check above must come first.
    kestro::OpenPage& page = *app.view.page;
    kestro::ComputedAnswer answer;
    answer.outcome = "SOLVED";
    answer.solved = true;
    answer.method = "G(0) = num(0)/den(0)";
    answer.explanation = "The DC gain is the value of the transfer function at s = 0.";
    for (int i = 0; i < 4; ++i)
        answer.values.push_back({"y" + std::to_string(i), "a value", "1.25", "1.25000000000000", "V"});
    // The answer is filled in directly, so no solver time enters the figures.
    page.answer = answer;
    page.figures.resize(6);
    for (std::size_t i = 0; i < page.figures.size(); ++i) {
        page.figures[i].title = "Figure " + std::to_string(i + 1);
        page.figures[i].slug = "step";
        page.figures[i].caption = "The response to a unit step of the system.";
    }
    kestro::WindowState& last = app.last_window_state;
    last.layout = "wide";
    // Each key is distinct, so the map gains 200 entries; the rectangles overlap, region_0
    // spanning 0 to 28 and region_1 7.5 to 35.5.
    for (int i = 0; i < 200; ++i) {
        const float top = static_cast<float>(i) * 7.5f;
        last.regions["region_" + std::to_string(i)] = kestro::Rect{10, top, 310, top + 28};
    }
    for (int i = 0; i < 40; ++i) {
        kestro::ItemRow row{
            "Capability " + std::to_string(i), "open control_systems/ctrl_dc_gain", "capability", false, false, i < 30};
        // Rows are stored bottom first: row 0 has its top at 1200 and row 39 at 30, so list order
        // is the reverse of screen order.
        row.rect = kestro::Rect{0, static_cast<float>(40 - i) * 30.0f, 280, static_cast<float>(41 - i) * 30.0f};
        last.items.push_back(row);
    }

    std::size_t bytes = 0;
    for (int i = 0; i < 20; ++i) bytes += kz::json::write(kestro::state_report(app)).size();  // warm up
    // `write` holds build plus write; the cost of writing alone is roughly the difference of the
    // two medians.
    std::vector<double> build, write;
    for (int i = 0; i < 400; ++i) {
        Clock::time_point start = Clock::now();
        kz::json::Value report = kestro::state_report(app);
        build.push_back(elapsed_us(start));
        // The clock restarts for a fresh build, and both reports are destroyed at the end of the
        // pass, outside either timing.
        start = Clock::now();
        kz::json::Value again = kestro::state_report(app);
        // Replaces the warm-up total, so the size printed below is that of one report.
        bytes = kz::json::write(again).size();
        write.push_back(elapsed_us(start));
    }
    std::printf("state report of an open page (%zu regions, %zu figures, %zu bytes)\n", last.regions.size(),
                page.figures.size(), bytes);
    std::printf("  build:           median %8.1f us\n", median(build));
    std::printf("  build and write: median %8.1f us\n", median(write));
    ImGui::DestroyContext(context);
    return 0;
}

// Times the English command interpreter on a state report of a capability
// page: the median time of each command that plans without running the
// capability (target under 1 ms each; tens of microseconds are expected):
// setting and changing inputs, then the window phrases, figures, answers from
// the screen, searching, choosing and opening by name; and
// apart from them the cost of a rerun, when the screen view opens a
// capability, changes an input and reruns it for its figures. Run by hand;
// not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestro/intent.h"

namespace {

using bench::Clock;
using bench::elapsed_us;
using bench::median;

// A capability page with circuit-like inputs, in the form of the window's
// state report.
constexpr const char* kReport = R"({
  "app": {"title": "KESTRO Control Systems", "version": "1.5.0", "models": 1},
  "window": {"width": 1280.0, "height": 800.0, "pixels_per_point": 1.0, "theme": "light", "navigation": true,
             "renderer": "OpenGL"},
  "view": "capability",
  "model": {"id": "control_systems", "name": "Control Systems", "field": "Engineering", "version": "1.5.0"},
  "capability": {"id": "bjt_bias", "name": "BJT bias point", "topic": "circuits", "open": "control_systems/bjt_bias",
                 "purpose": "", "worked_example": true, "layout": "wide", "tab": null},
  "path": [{"name": "Control Systems", "open": "control_systems"}],
  "search": {"text": "", "results": []},
  "navigation": {"shown": true, "rows": []},
  "ask": {"text": "", "placeholder": "Ask in words", "reading": false},
  "not_read": null, "reading": null,
  "answer": {"state": "answer", "title": "Answer", "outcome": "SOLVED", "worked_example": true,
             "values": [{"symbol": "IC", "meaning": "collector current", "value": "1.2", "unit": "mA", "digits": "1.2"},
                        {"symbol": "VCE", "meaning": "collector-emitter voltage", "value": "4.8", "unit": "V",
                         "digits": "4.8"}],
             "method": "", "assumptions": []},
  "inputs": {"find": null, "fields": [
    {"symbol": "R1", "meaning": "collector resistance", "value": "10", "unit": "ohm", "unit_default": "ohm",
     "type": "number", "optional": false, "choices": []},
    {"symbol": "R2", "meaning": "emitter resistance", "value": "2", "unit": "kohm", "unit_default": "kohm",
     "type": "number", "optional": false, "choices": []},
    {"symbol": "VCC", "meaning": "supply voltage", "value": "12", "unit": "V", "unit_default": "V",
     "type": "number", "optional": false, "choices": []},
    {"symbol": "C1", "meaning": "coupling capacitance", "value": "1", "unit": "uF", "unit_default": "uF",
     "type": "number", "optional": false, "choices": []},
    {"symbol": "N", "meaning": "number of stages", "value": "3", "unit": "", "unit_default": "",
     "type": "integer", "optional": false, "choices": []},
    {"symbol": "mode", "meaning": "winding mode", "value": "clockwise", "unit": "", "unit_default": "",
     "type": "choice", "optional": false, "choices": ["clockwise", "counter-clockwise"]},
    {"symbol": "filter", "meaning": "filter", "value": "off", "unit": "", "unit_default": "",
     "type": "boolean", "optional": false, "choices": []}]},
  "figures": {"count": 1, "shown": "all", "current": null,
              "items": [{"index": 1, "title": "Load line", "kind": "chart", "caption": ""}]},
  "explanation": {"text": null, "formula": null, "purpose": "", "holds_when": []},
  "enlarged": null, "about": null, "idle": true,
  "rects": {"answer": [300.0, 80.0, 500.0, 300.0], "inputs": [800.0, 80.0, 460.0, 400.0]}
})";

constexpr const char* kCommands[] = {
    "set R1 to 120 ohm",
    "Please set R1 to 1,000 ohm and then double it, thanks",
    "R2 = 4.7 k",
    "use 5 volts for VCC",
    "set the collector resistance to twenty kilohms",
    "increase VCC by 10%",
    "decrease VCC by 2 V",
    "increase C1 by 10 nF",
    "make R1 a bit smaller",
    "halve N",
    "set the mode to counter clockwise",
    "set the filter to on",
    "compute it",
    "go back to the worked example",
    "set R1 to 5 V",
    "set R9 to 5",
    "delete everything",
    "What is the time constant of an RC circuit with R = 10 kohm and C = 2 uF?",
    "can you please set VCC to 9, increase it by ten per cent and then compute",
    "sing a song",
    "help",
    "go home",
    "hide the navigation",
    "turn off dark mode",
    "what version is this",
    "take a screenshot of the answer",
    "copy the answer",
    "close",
    "back",
    "show the inputs",
    "wait 2 seconds",
    "resize the window to 1600x1000",
    "scroll the answer to the bottom",
    "what is the collector current?",
    "where am I",
    "what is R1",
    "enlarge the load line",
    "next figure",
    "show the figure bigger",
    "search for Bode plots",
    "find me the lag compensator and choose the first result",
    "open the lag compensator",
    "open the lead compensator",
    "open the BJT",
    "go to the control systems model",
};

}  // namespace

int main() {
    const auto parsed = kz::json::parse(kReport);
    if (!parsed.ok()) {
        std::printf("the report does not read: %s\n", parsed.error().text().c_str());
        return 1;
    }
    const kz::json::Value& report = parsed.value();
    constexpr int kRuns = 201;

    std::vector<double> medians;
    std::printf("median time per command (%d runs each), no rerun:\n", kRuns);
    for (const char* command : kCommands) {
        std::vector<double> times;
        for (int i = 0; i < kRuns; ++i) {
            const auto start = Clock::now();
            const kestro::CommandPlan plan = kestro::interpret_command(command, report);
            times.push_back(elapsed_us(start));
            if (plan.refused() && plan.refusal()->empty()) return 1;
        }
        const double m = median(times);
        medians.push_back(m);
        std::printf("  %8.1f us  %s%s\n", m, command, m < 1000.0 ? "" : "  (over 1 ms)");
    }
    std::printf("median over the %zu commands: %.1f us, slowest %.1f us\n", medians.size(), median(medians),
                *std::max_element(medians.begin(), medians.end()));

    // The rerun: open the lag compensator, change beta, rerun it for its figures.
    std::vector<double> reruns;
    for (int i = 0; i < 21; ++i) {
        kestro::ScreenView view = kestro::screen_view_from_report(report);
        const auto start = Clock::now();
        kestro::apply_to_screen_view(view, kestro::act::Open{"control_systems", "ctrl_lag_design"});
        kestro::apply_to_screen_view(view, kestro::act::Set{"beta", i % 2 ? "20" : "30", std::nullopt});
        kestro::refresh_screen_view(view);
        reruns.push_back(elapsed_us(start));
    }
    std::printf("open, set and rerun of ctrl_lag_design for its figures: median %.1f us (first %.1f us)\n",
                median(reruns), reruns.front());
    return 0;
}

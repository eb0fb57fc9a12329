// The English command interpreter: first the share of the commands of the
// corpus (bench/intent_corpus.jsonl, one JSON object a line: the capability
// open on the page or null for the home page, the command, and the plan
// expected, or a refusal) that plan as expected, on state reports of pages
// computed here as the window computes them, and the count of commands that
// plan a value nobody said or say a wrong value. The corpus keeps a held-out
// part, reported apart and only counted (its misses are not listed). Then the median time of each command
// of a fixed list that plans without running the capability (target under
// 1 ms each; tens of microseconds are expected), and apart from them the
// cost of a rerun, when the screen view opens a capability, changes an input
// and reruns it for its figures. Run by hand; not a test.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kestro/action.h"
#include "kestro/app.h"
#include "kestro/automation.h"
#include "kestro/compute.h"
#include "kestro/intent.h"
#include "kz/figures.h"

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

// The state report of a capability page with its worked example computed
// and its figures listed, as the window reports it once the page is idle;
// the home page for an empty key.
kz::json::Value page_report(std::string_view key) {
    kestro::DesktopApp app;
    if (!key.empty()) {
        kestro::open_capability(app, "control_systems", key, false);
        if (app.view.page) {
            kestro::OpenPage& page = *app.view.page;
            const kestro::RequestRun run = kestro::run_request(*page.model, key, page.page.inputs, page.page.target);
            page.answer = run.answer;
            if (run.answer.solved) {
                ctrl::ensure_control_model();
                const auto figures = kz::json::parse(kz::figures_json(ctrl::control_model(), run.request));
                if (figures.ok() && figures.value().is_array())
                    for (const kz::json::Value& figure : figures.value().items()) {
                        page.figures.emplace_back();
                        page.figures.back().title = kestro::json_to_text(figure.find("title"));
                    }
            }
        }
    }
    return kestro::state_report(app);
}

struct CorpusEntry {
    std::string open;
    std::string command;
    bool refuse = false;
    std::vector<std::string> plan;
    std::optional<std::string> say;
    bool held_out = false;
    std::string batch;
};

std::vector<CorpusEntry> read_corpus(const std::string& path) {
    std::vector<CorpusEntry> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const auto parsed = kz::json::parse(line);
        if (!parsed.ok()) {
            std::printf("corpus line does not read: %s\n", line.c_str());
            continue;
        }
        const kz::json::Value& v = parsed.value();
        CorpusEntry e;
        if (const auto* open = v.find("open"); open && open->is_string()) e.open = open->as_string();
        e.command = kestro::json_to_text(v.find("command"));
        if (const auto* refuse = v.find("refuse"); refuse && refuse->is_bool()) e.refuse = refuse->as_bool();
        if (const auto* plan = v.find("plan"); plan && plan->is_array())
            for (const kz::json::Value& step : plan->items()) e.plan.push_back(kestro::json_to_text(&step));
        if (const auto* say = v.find("say"); say && say->is_string()) e.say = say->as_string();
        if (const auto* held = v.find("held_out"); held && held->is_bool()) e.held_out = held->as_bool();
        if (const auto* batch = v.find("batch"); batch && batch->is_string()) e.batch = batch->as_string();
        out.push_back(std::move(e));
    }
    return out;
}

struct Tally {
    int commands = 0;
    int right = 0;
    int wrong_values = 0;
    int wrong_sayings = 0;
    // Misses by how they miss, so that the held-out part shows what fails
    // without showing a command.
    int refused_not_planned = 0;
    int planned_not_refused = 0;
    int saying_differs = 0;
    int plan_differs = 0;
};

// The numbers a sentence says, as written ("-135", "16.9897", "1e-05").
std::vector<std::string> said_numbers(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    const auto digit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    while (i < text.size()) {
        if (!digit(i)) {
            ++i;
            continue;
        }
        std::size_t start = i;
        if (start > 0 && text[start - 1] == '-') --start;
        while (digit(i) || (text[i] == '.' && digit(i + 1))) ++i;
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E') &&
            (digit(i + 1) || (text[i + 1] == '-' && digit(i + 2))))
            for (i += 2; digit(i);) ++i;
        // "1/s" is a unit, not a value.
        const bool unit =
            i + 1 < text.size() && text[i] == '/' && std::isalpha(static_cast<unsigned char>(text[i + 1]));
        if (!unit) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// A sentence says a wrong value when it says a number that the expected
// sentence does not hold, or says numbers where a refusal was expected.
bool says_wrong_value(const CorpusEntry& e, const std::optional<std::string>& say) {
    if (!say) return false;
    const std::vector<std::string> got = said_numbers(*say);
    if (got.empty()) return false;
    if (e.refuse) return true;
    if (!e.say) return false;
    const std::vector<std::string> expected = said_numbers(*e.say);
    return std::any_of(got.begin(), got.end(), [&](const std::string& n) {
        return std::find(expected.begin(), expected.end(), n) == expected.end();
    });
}

// Two sentences say the same thing when their texts match, or when one ends
// with a unit in words where the other has its symbol ("0.375 seconds." and
// "0.375 s.").
bool same_saying(const std::string& got, const std::string& expected) {
    if (got == expected) return true;
    auto symbol_form = [](std::string text) {
        for (const auto& [words, symbol] :
             {std::pair<std::string_view, std::string_view>{" seconds.", " s."}, {" second.", " s."}}) {
            if (text.ends_with(words)) text.replace(text.size() - words.size(), words.size(), symbol);
        }
        return text;
    };
    return symbol_form(got) == symbol_form(expected);
}

// Two plan lines say the same thing when their texts match, or when both set
// the same input to one number written two ways ("set R 1e-3", "set R 0.001",
// or 1/30 written with 15 or with 17 digits). Rounding to fewer digits than
// that is a different value: 0.0333333 is not 1/30.
bool same_line(const std::string& got, const std::string& expected) {
    if (got == expected) return true;
    if (!got.starts_with("set ") || !expected.starts_with("set ")) return false;
    const std::size_t a = got.find(' ', 4), b = expected.find(' ', 4);
    if (a == std::string::npos || b == std::string::npos || got.compare(0, a, expected, 0, b) != 0) return false;
    auto number = [](std::string_view text) -> std::optional<double> {
        double v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return v;
    };
    const auto x = number(std::string_view(got).substr(a + 1)), y = number(std::string_view(expected).substr(b + 1));
    return x && y && std::fabs(*x - *y) <= 1e-13 * std::max(std::fabs(*x), std::fabs(*y));
}

// An expected "figure <words>" or "enlarge <words>" names the figure whose
// title holds the words, as the action runner finds it on screen: it is
// written as that figure's number, the form plans print. Words no title
// holds stay as written and match nothing.
std::vector<std::string> figures_by_number(const std::vector<std::string>& plan, const kz::json::Value& report) {
    std::vector<std::string> titles;
    if (const kz::json::Value* figures = report.find("figures"))
        if (const kz::json::Value* items = figures->find("items"); items && items->is_array())
            for (const kz::json::Value& item : items->items())
                if (const kz::json::Value* title = item.find("title"); title && title->is_string())
                    titles.push_back(title->as_string());
    std::vector<std::string> out;
    for (const std::string& line : plan) {
        const std::size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        if ((verb != "figure" && verb != "enlarge") || space == std::string::npos) {
            out.push_back(line);
            continue;
        }
        const std::string rest = line.substr(space + 1);
        if (std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            out.push_back(line);
            continue;
        }
        const auto index = kestro::match_item(kestro::ItemRef{kestro::ItemRef::Words{rest}}, titles);
        out.push_back(index.ok() ? verb + " " + std::to_string(index.value() + 1) : line);
    }
    return out;
}

bool same_plan(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
    return got.size() == expected.size() && std::equal(got.begin(), got.end(), expected.begin(), same_line);
}

// Plans every command of one part of the corpus; lists the misses when asked.
Tally run_corpus(std::span<const CorpusEntry> corpus, bool held_out, bool list_misses,
                 std::map<std::string, kz::json::Value>& reports, std::map<std::string, Tally>& by_batch) {
    Tally tally;
    for (const CorpusEntry& e : corpus) {
        if (e.held_out != held_out) continue;
        auto report = reports.find(e.open);
        if (report == reports.end()) report = reports.emplace(e.open, page_report(e.open)).first;
        const kestro::CommandPlan got = kestro::interpret_command(e.command, report->second);
        ++tally.commands;
        std::vector<std::string> lines;
        std::optional<std::string> say;
        if (const kestro::Plan* plan = got.plan()) {
            lines = kestro::plan_texts(plan->actions);
            say = plan->say;
        }
        bool right = false;
        if (e.refuse) {
            right = got.refused();
        } else {
            right = !got.refused() && same_plan(lines, figures_by_number(e.plan, report->second)) &&
                    (!e.say || (say && same_saying(*say, *e.say)));
        }
        // A value nobody said: a planned setting the expected plan does not hold.
        bool wrong_value = false;
        for (const std::string& line : lines)
            if (line.starts_with("set ") &&
                std::none_of(e.plan.begin(), e.plan.end(), [&](const std::string& x) { return same_line(line, x); }))
                wrong_value = true;
        const bool wrong_saying = says_wrong_value(e, say);
        if (!right) {
            if (e.refuse)
                ++tally.planned_not_refused;
            else if (got.refused())
                ++tally.refused_not_planned;
            else if (same_plan(lines, figures_by_number(e.plan, report->second)))
                ++tally.saying_differs;
            else
                ++tally.plan_differs;
        }
        tally.right += right ? 1 : 0;
        tally.wrong_values += wrong_value ? 1 : 0;
        tally.wrong_sayings += wrong_saying ? 1 : 0;
        Tally& batch = by_batch[e.batch.empty() ? "(no batch)" : e.batch];
        ++batch.commands;
        batch.right += right ? 1 : 0;
        batch.wrong_values += wrong_value ? 1 : 0;
        batch.wrong_sayings += wrong_saying ? 1 : 0;
        if (list_misses && !right) {
            std::string text;
            if (const std::string* refusal = got.refusal()) {
                text = "refused: " + *refusal;
            } else {
                for (const std::string& line : lines) text += "[" + line + "] ";
                if (say) text += "say: " + *say;
            }
            std::printf("  %s %-28s %s\n      -> %s\n",
                        wrong_value    ? "WRONG VALUE"
                        : wrong_saying ? "WRONG SAYING"
                                       : "miss",
                        e.open.empty() ? "(home)" : e.open.c_str(), e.command.c_str(), text.substr(0, 400).c_str());
        }
    }
    return tally;
}

void print_tally(const char* name, const Tally& t) {
    std::printf(
        "%s: %d of %d planned right (%.1f%%), %d values planned that nobody said, %d sentences that say a wrong "
        "value\n",
        name, t.right, t.commands, t.commands ? 100.0 * t.right / t.commands : 0.0, t.wrong_values, t.wrong_sayings);
    std::printf(
        "  misses: %d refused where a plan was expected, %d planned where a refusal was expected, %d with the "
        "right plan but another saying, %d with another plan\n",
        t.refused_not_planned, t.planned_not_refused, t.saying_differs, t.plan_differs);
}

}  // namespace

int main(int argc, char** argv) {
    std::string corpus_path = KESTRO_INTENT_CORPUS;
    if (argc > 1) corpus_path = argv[1];
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
    {
        const std::vector<CorpusEntry> corpus = read_corpus(corpus_path);
        std::map<std::string, kz::json::Value> reports;
        std::map<std::string, int> pages;
        for (const CorpusEntry& e : corpus)
            if (!e.open.empty()) ++pages[e.open];
        std::printf("corpus: %zu commands over %zu capabilities\n", corpus.size(), pages.size());
        std::printf("misses of the tuning part:\n");
        std::map<std::string, Tally> tuned_batches, held_batches;
        const Tally tuning = run_corpus(corpus, false, true, reports, tuned_batches);
        // The held-out part is only counted: its misses are never listed, so
        // that nobody tunes on it.
        const Tally held = run_corpus(corpus, true, false, reports, held_batches);
        // Counts by batch show which kinds of writing still fail, without
        // showing a held-out command.
        for (const auto& [name, t] : held_batches) {
            const Tally& tuned = tuned_batches[name];
            std::printf("  batch %s: held out %d of %d; tuned on %d of %d; values nobody said %d, wrong sayings %d\n",
                        name.c_str(), t.right, t.commands, tuned.right, tuned.commands,
                        t.wrong_values + tuned.wrong_values, t.wrong_sayings + tuned.wrong_sayings);
        }
        print_tally("tuning part  ", tuning);
        print_tally("held-out part", held);
        Tally all{tuning.commands + held.commands,
                  tuning.right + held.right,
                  tuning.wrong_values + held.wrong_values,
                  tuning.wrong_sayings + held.wrong_sayings,
                  tuning.refused_not_planned + held.refused_not_planned,
                  tuning.planned_not_refused + held.planned_not_refused,
                  tuning.saying_differs + held.saying_differs,
                  tuning.plan_differs + held.plan_differs};
        print_tally("whole corpus ", all);
    }
    ImGui::DestroyContext(context);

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

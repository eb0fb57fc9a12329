/*
 * Turns the JSON text of a request into a JSON list of figures, and keeps each thread's last
 * solved run for reuse. figures_json parses the text, reads its fields into a FigureRequest, looks
 * up the kept run and passes both to choose_figures. The lookup succeeds only if remember_run was
 * called before on the same thread with a request of the same cache key; otherwise choose_figures
 * gets an empty run. Unusable optional fields are left unset rather than reported, and a text that
 * does not parse gives an empty list.
 */
#include "kz/figures.h"

#include <charconv>
#include <cmath>

#include "kz/figures/chooser.h"
#include "kz/text.h"

namespace kz {

namespace {

// The calling thread's run cache.
std::optional<CachedRun>& run_cache() {
    // One entry per thread, so no lock is needed, but a run remembered on one thread is not found
    // from another.
    thread_local std::optional<CachedRun> cache;
    return cache;
}

}  // namespace

void remember_run(const json::Value& request, const Answer& answer, std::uint64_t work) {
    std::string key = request_cache_key(request);
    if (answer.outcome == "SOLVED") {
        run_cache() = CachedRun{std::move(key), answer, work};
    } else {
        // Any other outcome also drops the earlier run, so the cache holds solved runs only.
        run_cache().reset();
    }
}

std::optional<CachedRun> cached_run(const json::Value& request) {
    const std::optional<CachedRun>& cache = run_cache();
    if (!cache || cache->key != request_cache_key(request)) return std::nullopt;
    // Returns a copy and leaves the entry in place, so the same request can be served again and
    // the caller may move from its copy.
    return cache;
}

// ---- Figure requests ----

namespace {

constexpr std::size_t kMaxRequestInputs = 64;

// Accepts inputs as an array of [name, value] pairs or as an object. Both keep their order, and
// repeated names are not merged. Entries past the 64th are ignored.
std::vector<GivenPair> request_inputs(const json::Value* inputs) {
    std::vector<GivenPair> given;
    if (!inputs) return given;
    if (inputs->is_array()) {
        for (const json::Value& item : inputs->items()) {
            if (given.size() >= kMaxRequestInputs) break;
            if (!item.is_array()) {
                // A malformed item still takes its place as a nameless null input, so it stays
                // visible to the code that receives the list. A pair without a value gets null in
                // the same way.
                given.emplace_back(std::string(), input_from_json(json::Value::null()));
                continue;
            }
            const std::vector<json::Value>& pair = item.items();
            std::string name = !pair.empty() && pair[0].is_string() ? pair[0].as_string() : std::string();
            given.emplace_back(std::move(name), input_from_json(pair.size() >= 2 ? pair[1] : json::Value::null()));
        }
    } else if (inputs->is_object()) {
        for (const json::Member& m : inputs->members()) {
            if (given.size() >= kMaxRequestInputs) break;
            given.emplace_back(m.first, input_from_json(m.second));
        }
    }
    return given;
}

// A number written as a plain unsigned decimal integer within 64 bits.
std::optional<std::uint64_t> request_budget(const json::Value* budget) {
    // The number's own text is tested, so "5.0", "1e3" and "-1" are refused even where their value
    // would be whole.
    if (!budget || !budget->is_number()) return std::nullopt;
    const std::string& text = budget->number_text();
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still exceed 64 bits: 18446744073709551616 is one too many, and from_chars
    // reports it as an error instead of wrapping.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> request_ms(const json::Value* ms) {
    if (!ms || !ms->is_number()) return std::nullopt;
    const std::optional<double> value = parse_float_text(ms->number_text());
    if (!value || !std::isfinite(*value) || !(*value > 0.0)) return std::nullopt;
    return value;
}

json::Value figure_object(const Figure& f) {
    return json::Value::object({{"slug", json::Value::string(f.slug)},
                                {"kind", json::Value::string(f.kind)},
                                {"title", json::Value::string(f.title)},
                                {"svg", json::Value::string(f.svg)},
                                {"caption", json::Value::string(f.caption)}});
}

}  // namespace

// A field that is missing or of the wrong type is no error: clock, key and target keep the
// defaults of FigureRequest, while budget and ms become nullopt.
FigureRequest read_figure_request(const json::Value& request) {
    FigureRequest r;
    r.inputs = request_inputs(request.find("inputs"));
    r.budget = request_budget(request.find("budget"));
    r.ms = request_ms(request.find("ms"));
    if (const json::Value* clock = request.find("clock"); clock && clock->is_bool()) r.clock = clock->as_bool();
    if (const json::Value* key = request.find("key"); key && key->is_string()) r.key = key->as_string();
    if (const json::Value* target = request.find("target"); target && target->is_string())
        r.target = target->as_string();
    return r;
}

std::string figure_list_json(const std::vector<Figure>& figures) {
    std::vector<json::Value> items;
    items.reserve(figures.size());
    for (const Figure& f : figures) items.push_back(figure_object(f));
    return json::write(json::Value::array(std::move(items)));
}

std::string figures_json(const Model& model, std::string_view request_text) {
    json::ParseResult parsed = json::parse(request_text);
    if (!parsed.ok()) return "[]";
    // A reference into parsed, which must therefore live until the last use of request.
    const json::Value& request = parsed.value();
    FigureRequest r = read_figure_request(request);
    std::optional<CachedRun> run = cached_run(request);
    const std::vector<Figure> figures =
        choose_figures(model, r.key, r.inputs, r.target, r.budget, r.ms, std::move(run), r.clock);
    return figure_list_json(figures);
}

}  // namespace kz

// Search hits and the memoised search lookup.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kestro/data.h"
#include "kestro/search.h"
#include "kz/ask.h"
#include "kz/text.h"

namespace kestro {

namespace {

// Every hit built here from search results carries this model id, because a result object is read
// only for its key, name, topic and score.
constexpr std::string_view kModelId = "control_systems";

// Remembers one finished lookup: the trimmed query, its limit and the hits it gave. A lookup with
// another query or limit replaces it. The other fields are read and written under the mutex.
struct SearchMemo {
    std::mutex mutex;
    // Nothing clears the flag again, so once it is set later lookups search afresh and leave the
    // memo as it is.
    bool poisoned = false;  // a thread failed while it held the lock
    bool filled = false;
    std::string query;
    std::size_t limit = 0;
    std::vector<SearchHit> hits;
};

SearchMemo& search_memo() {
    static SearchMemo memo;
    return memo;
}

std::atomic<std::size_t> searches_run{0};

}  // namespace

// Parses the number's own text and accepts it only when the whole text is consumed and the result
// is finite. A missing value, a non-number or an overflow such as 1e999 scores 0.
float search_score(const kz::json::Value* v) {
    if (!v || !v->is_number()) return 0.0f;
    const std::string& text = v->number_text();
    double d = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(d)) return 0.0f;
    return static_cast<float>(d);
}

namespace {

// The view points into the object's own string, so the parsed value must outlive it. A missing or
// non-string member gives an empty view.
std::string_view text_member(const kz::json::Value& object, std::string_view key) {
    const kz::json::Value* v = object.find(key);
    return v && v->is_string() ? std::string_view(v->as_string()) : std::string_view();
}

}  // namespace

// The index wins: when the model lists the key, title and topic come from its entry and the name
// and topic arguments go unused.
SearchHit make_search_hit(std::string_view model_id, std::string_view key, std::string_view name,
                          std::string_view topic, float score) {
    SearchHit hit;
    hit.key = std::string(key);
    hit.model_id = std::string(model_id);
    hit.score = score;
    const IndexModel* model = index_model(model_id);
    hit.model_name = model ? model->display : std::string(model_id);
    if (model) {
        for (const IndexTopic& t : model->topics)
            for (const IndexCap& cap : t.caps)
                if (cap.key == key) {
                    hit.title = cap.title;
                    hit.topic = t.name;
                    return hit;
                }
    }
    hit.title = std::string(name.empty() ? key : name);
    hit.topic = std::string(topic);
    return hit;
}

std::vector<SearchHit> hits_of_search_results(std::string_view results_text) {
    std::vector<SearchHit> hits;
    const kz::json::ParseResult results = kz::json::parse(results_text);
    if (!results.ok() || !results.value().is_array()) return hits;
    for (const kz::json::Value& result : results.value().items()) {
        if (!result.is_object()) continue;
        const kz::json::Value* key = result.find("key");
        if (!key || !key->is_string()) continue;
        hits.push_back(make_search_hit(kModelId, key->as_string(), text_member(result, "name"),
                                       text_member(result, "topic"), search_score(result.find("score"))));
    }
    return hits;
}

void sort_search_hits(std::vector<SearchHit>& hits) {
    // Higher scores come first, and equal scores fall back to model id and then key, so the order
    // does not depend on the input. Scores 2, 1, 1 with keys c, b, a come out as c, a, b.
    std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
        if (a.score > b.score) return true;
        if (b.score > a.score) return false;
        if (a.model_id != b.model_id) return a.model_id < b.model_id;
        return a.key < b.key;
    });
}

std::vector<SearchHit> lookup_search_results(std::string_view query, std::size_t limit) {
    const std::string_view trimmed = kz::trim_unicode_space(query);
    if (trimmed.empty()) return {};
    SearchMemo& memo = search_memo();
    {
        // The lock covers the check and the later store but not the search between them, so two
        // threads with the same new query may both search.
        std::lock_guard lock(memo.mutex);
        if (!memo.poisoned && memo.filled && memo.query == trimmed && memo.limit == limit) {
            try {
                return memo.hits;
            } catch (...) {
                memo.poisoned = true;
                throw;
            }
        }
    }
    ctrl::ensure_control_model();
    ++searches_run;
    std::vector<SearchHit> hits =
        hits_of_search_results(kz::search_capabilities(ctrl::control_model(), trimmed, limit));
    sort_search_hits(hits);
    // Cutting after the sort keeps the best-scored hits.
    if (hits.size() > limit) hits.resize(limit);
    std::lock_guard lock(memo.mutex);
    if (!memo.poisoned) {
        try {
            memo.query = std::string(trimmed);
            memo.limit = limit;
            memo.hits = hits;
            memo.filled = true;
        } catch (...) {
            // The fields are assigned one by one, so a throw halfway could leave a new query
            // beside old hits. The flag keeps that mix from being served.
            memo.poisoned = true;
            throw;
        }
    }
    return hits;
}

std::size_t search_lookups_run() { return searches_run.load(); }

}  // namespace kestro

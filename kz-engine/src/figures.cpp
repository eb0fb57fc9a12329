#include "kz/figures.h"

namespace kz {

namespace {

// The calling thread's run cache.
std::optional<CachedRun>& run_cache() {
    thread_local std::optional<CachedRun> cache;
    return cache;
}

}  // namespace

void remember_run(const json::Value& request, const Answer& answer, std::uint64_t work) {
    std::string key = request_cache_key(request);
    if (answer.outcome == "SOLVED") {
        run_cache() = CachedRun{std::move(key), answer, work};
    } else {
        run_cache().reset();
    }
}

std::optional<CachedRun> cached_run(const json::Value& request) {
    const std::optional<CachedRun>& cache = run_cache();
    if (!cache || cache->key != request_cache_key(request)) return std::nullopt;
    return cache;
}

std::string figures_json(const Model& /*model*/, std::string_view /*request_text*/) { return "[]"; }

}  // namespace kz

// Times run_capability on a formula relation, E = m*v^2/2 with two solved
// forms for v, and prints the median microseconds per run for computing E
// from m and v and for v from E and m (two roots, so an ambiguous answer).
// Run by hand; not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kz/engine.h"

namespace {

const char* kPack =
    R"({"kinds": {"energy": {"unit": "J", "dim": ["1", "2", "-2"]}, "mass": {"unit": "kg", "dim": ["1"]},
    "velocity": {"unit": "m/s", "dim": ["0", "1", "-1"]}},
  "relations": [{"key": "kinetic_energy", "name": "Kinetic energy", "equation": "E = m*v**2/2", "lhs": "E",
    "order": ["E", "m", "v"],
    "symbols": {"E": {"kind": "energy", "sign": "nonnegative"}, "m": {"kind": "mass", "sign": "positive"},
                "v": {"kind": "velocity", "desc": "speed"}},
    "forms": {
      "E": [{"form": {"*": [{"q": [1, 2]}, {"s": "m"}, {"^": [{"s": "v"}, {"n": 2}]}]}, "terms": [], "bounded_terms": []}],
      "v": [{"form": {"^": [{"*": [{"n": 2}, {"s": "E"}, {"^": [{"s": "m"}, {"n": -1}]}]}, {"q": [1, 2]}]},
             "terms": [], "bounded_terms": []},
            {"form": {"*": [{"n": -1}, {"^": [{"*": [{"n": 2}, {"s": "E"}, {"^": [{"s": "m"}, {"n": -1}]}]}, {"q": [1, 2]}]}]},
             "terms": [], "bounded_terms": []}]},
    "requires": ["no_friction"], "dimensions_consistent": true,
    "residual_terms": [{"s": "E"}, {"*": [{"q": [-1, 2]}, {"s": "m"}, {"^": [{"s": "v"}, {"n": 2}]}]}],
    "residual_bounded": []}]})";

// The median over 101 samples of the microseconds per run, each sample
// timing enough runs to last about a millisecond.
double median_micros(const kz::Model& model, const std::vector<kz::GivenPair>& given, const char* expected) {
    using Clock = std::chrono::steady_clock;
    kz::Answer a = kz::run_capability(model, "kinetic_energy", given, std::nullopt);
    if (a.outcome != expected) {
        std::printf("unexpected outcome %s: %s\n", a.outcome.c_str(), a.message.c_str());
        return -1.0;
    }
    long runs = 1;
    for (;;) {
        const auto start = Clock::now();
        for (long i = 0; i < runs; ++i) a = kz::run_capability(model, "kinetic_energy", given, std::nullopt);
        if (Clock::now() - start > std::chrono::milliseconds(1)) break;
        runs *= 2;
    }
    std::vector<double> samples;
    for (int s = 0; s < 101; ++s) {
        const auto start = Clock::now();
        for (long i = 0; i < runs; ++i) a = kz::run_capability(model, "kinetic_energy", given, std::nullopt);
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                          static_cast<double>(runs));
    }
    std::nth_element(samples.begin(), samples.begin() + 50, samples.end());
    return samples[50];
}

}  // namespace

int main() {
    auto pack = kz::load_pack(kPack);
    if (!pack.ok()) {
        std::printf("the fixture pack does not load: %s\n", pack.error().c_str());
        return 1;
    }
    const kz::Model& model = pack.value();
    const double e =
        median_micros(model, {{"m", kz::InputValue::text("3 kg")}, {"v", kz::InputValue::text("4 km/h")}}, "SOLVED");
    const double v =
        median_micros(model, {{"E", kz::InputValue::text("8 J")}, {"m", kz::InputValue::text("1 kg")}}, "AMBIGUOUS");
    if (e < 0.0 || v < 0.0) return 1;
    std::printf("E from m and v: %8.2f us per run (median)\n", e);
    std::printf("v from E and m: %8.2f us per run (median)\n", v);
    return 0;
}

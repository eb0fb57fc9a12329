// Times the word index build of the control model, capability searches and
// capability readings on its index, and prints medians: the build in
// milliseconds (target under 50 ms), a search in microseconds (target under
// 2 ms), the reading of the twelve best candidates of a question in
// microseconds, and a whole question answered by ask (documented questions,
// readings and the runs they make) in microseconds (target under 2 ms). Run
// by hand; not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"

namespace {

using bench::Clock;
using bench::elapsed_us;
using bench::median;

// The "sym = value" pieces of a template after its ":", split at the
// commas outside brackets.
std::vector<std::pair<std::string, std::string>> assignments(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return out;
    std::vector<std::string> pieces(1);
    int depth = 0;
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (c == ',' && depth == 0) {
            pieces.emplace_back();
            continue;
        }
        pieces.back().push_back(c);
    }
    for (const std::string& piece : pieces) {
        const std::size_t eq = piece.find('=');
        if (eq == std::string::npos) continue;
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        out.emplace_back(trim(piece.substr(0, eq)), trim(piece.substr(eq + 1)));
    }
    return out;
}

// The value text with its first digit changed.
std::string changed(std::string v) {
    const std::size_t d = v.find_first_of("0123456789");
    if (d != std::string::npos) v[d] = v[d] == '9' ? '8' : static_cast<char>(v[d] + 1);
    return v;
}

kz::json::Value value_json(const std::string& v) {
    if (!v.empty() && v[0] == '[') return kz::json::Value::string(v);
    if (auto n = kz::json::Value::number(v.find('.') == std::string::npos ? v + ".0" : v)) return *n;
    return kz::json::Value::string(v);
}

kz::json::Value inputs_json(const std::vector<std::pair<std::string, std::string>>& given) {
    kz::json::Value inputs = kz::json::Value::object();
    for (const auto& [name, v] : given) inputs.set(name, value_json(v));
    return inputs;
}

// A copy of the model with documented questions made from its templates and
// questions, about as many as a full pack holds: a solved form per template
// with one check per input, an unsolved one per question.
kz::Model with_synthetic_forms(const kz::Model& model) {
    kz::Model m = model;
    m.forms.clear();
    for (const kz::ProcedureSpec& p : model.procedures) {
        for (const std::string& t : p.templates) {
            const auto given = assignments(t);
            kz::json::Value checks = kz::json::Value::array();
            for (std::size_t k = 0; k < given.size(); ++k) {
                auto other = given;
                other[k].second = changed(other[k].second);
                std::string q = t;
                q.replace(q.find(given[k].first + " = " + given[k].second),
                          given[k].first.size() + 3 + given[k].second.size(), other[k].first + " = " + other[k].second);
                checks.push_back(
                    kz::json::Value::object({{"q", kz::json::Value::string(q)}, {"inputs", inputs_json(other)}}));
            }
            m.forms.push_back(kz::json::Value::object({{"q", kz::json::Value::string(t)},
                                                       {"outcome", kz::json::Value::string("SOLVED")},
                                                       {"key", kz::json::Value::string(p.key)},
                                                       {"inputs", inputs_json(given)},
                                                       {"checks", checks}}));
        }
        for (const std::string& q : p.questions)
            m.forms.push_back(kz::json::Value::object(
                {{"q", kz::json::Value::string(q)}, {"outcome", kz::json::Value::string("NEEDS_INPUT")}}));
    }
    return m;
}

}  // namespace

int main() {
    const kz::Model& model = ctrl::control_model();

    std::vector<double> builds;
    std::size_t entries = 0, words = 0, documented = 0;
    for (int i = 0; i < 25; ++i) {
        const auto start = Clock::now();
        const kz::CapabilityIndex index = kz::build_capability_index(model);
        builds.push_back(elapsed_us(start) / 1000.0);
        entries = index.entries.size();
        words = index.vocabulary.size();
        documented = index.documented.size();
    }
    std::printf("index build: median %.2f ms (%zu entries, %zu words, %zu documented questions)\n", median(builds),
                entries, words, documented);

    const kz::Model synthetic = with_synthetic_forms(model);
    std::vector<double> synthetic_builds;
    std::size_t slots = 0;
    for (int i = 0; i < 25; ++i) {
        const auto start = Clock::now();
        const kz::CapabilityIndex index = kz::build_capability_index(synthetic);
        synthetic_builds.push_back(elapsed_us(start) / 1000.0);
        documented = index.documented.size();
        slots = 0;
        for (const kz::DocumentedQuestion& d : index.documented)
            for (const kz::FormBinding& b : d.bindings)
                slots += std::holds_alternative<kz::FormBinding::Slot>(b.source);
    }
    std::printf("index build with %zu synthetic forms: median %.2f ms (%zu documented questions, %zu slots)\n",
                synthetic.forms.size(), median(synthetic_builds), documented, slots);

    const std::vector<std::string> queries = {
        "dc gain",       "dc gainn",
        "root locus",    "zero-order hold",
        "kalman",        "lqr gain",
        "bode plot of",  "damping ratio",
        "ctrl tustin",   "settling time of a second order",
        "observability", "nyquist stab",
        "energy",        "pid tuning ziegler nichols",
        "gramian",
    };
    kz::search_capabilities(model, "energy", 1);  // builds the cached index
    std::vector<double> searches;
    std::size_t bytes = 0;
    for (int round = 0; round < 40; ++round) {
        for (const std::string& q : queries) {
            const auto start = Clock::now();
            bytes += kz::search_capabilities(model, q, 20).size();
            searches.push_back(elapsed_us(start));
        }
    }
    std::printf("search: median %.1f us, slowest %.1f us over %zu searches (%zu bytes of results)\n", median(searches),
                *std::max_element(searches.begin(), searches.end()), searches.size(), bytes);

    // Readings: the twelve best candidates of each question, as the question
    // reader reads them.
    const std::vector<std::string> questions = {
        "Find the final value of the step response for num = [2, 6], den = [1, 5, 4] and A = 3.",
        "Evaluate the magnitude of the transfer function with num = [2, 1] and den = [1, 3, 2] at s_re = -3, s_im = 1.",
        "What is the DC gain of G(s) = 2/(s+3)?",
        "Discretize num = [1], den = [1, 1] with the Tustin method for a sampling period of 0.1",
        "Tune a PID controller by Ziegler-Nichols with an ultimate gain of 4 and an ultimate period of 2 s",
        "What is the damping ratio for 20% overshoot?",
    };
    auto index = kz::capability_index(model);
    std::vector<double> readings;
    std::size_t clean = 0;
    for (int round = 0; round < 40; ++round) {
        for (const std::string& q : questions) {
            const auto start = Clock::now();
            const std::vector<kz::Token> tokens = kz::tokenize_question(q);
            kz::WordSet seen;
            const auto candidates = kz::score_capabilities(*index, kz::question_word_forms(tokens, seen, 60));
            for (std::size_t k = 0; k < candidates.size() && k < 12; ++k) {
                const kz::ProcedureSpec* p =
                    kz::find_procedure(model.procedures, index->entries[candidates[k].first].key);
                if (p) clean += kz::read_capability(*index, model, *p, tokens).clean();
            }
            readings.push_back(elapsed_us(start));
        }
    }
    std::printf("read 12 candidates: median %.1f us, slowest %.1f us over %zu questions (%zu clean readings)\n",
                median(readings), *std::max_element(readings.begin(), readings.end()), readings.size(), clean);

    // Whole questions: every example question of the pack and the questions
    // above, answered by ask.
    std::vector<std::string> asked = questions;
    for (const kz::ProcedureSpec& p : model.procedures)
        asked.insert(asked.end(), p.questions.begin(), p.questions.end());
    std::vector<double> asks;
    std::map<std::string, std::size_t> outcomes;
    for (int round = 0; round < 5; ++round) {
        for (const std::string& q : asked) {
            const auto start = Clock::now();
            const kz::json::Value record = kz::ask(model, q);
            asks.push_back(elapsed_us(start));
            if (round == 0)
                if (const kz::json::Value* o = record.find("outcome"); o && o->is_string()) ++outcomes[o->as_string()];
        }
    }
    std::string counts;
    for (const auto& [outcome, n] : outcomes)
        counts += (counts.empty() ? "" : ", ") + outcome + " " + std::to_string(n);
    std::printf("ask: median %.1f us, slowest %.1f us over %zu questions (%zu a round: %s)\n", median(asks),
                *std::max_element(asks.begin(), asks.end()), asks.size(), asked.size(), counts.c_str());
    return 0;
}

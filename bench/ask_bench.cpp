// Times the word index build of the control model, capability searches and
// capability readings on its index, and prints medians: the build in
// milliseconds (target under 50 ms), a search in microseconds (target under
// 2 ms), the reading of the twelve best candidates of a question in
// microseconds, and a whole question answered by ask (documented questions,
// readings and the runs they make) in microseconds (target under 2 ms).
//
// Then it reads the question corpus (bench/ask_corpus.jsonl, or the file
// named as the first argument): questions written as people write them,
// each with the capability, inputs and answer expected (answers computed
// apart from this program), or the refusal expected (a value missing, a
// question outside the field). It prints how many of the expected answers a
// direct run of the capability gives (a check of the corpus itself), the
// share answered right (capability, inputs and the asked output's value)
// and the share read as the right capability, for the questions tuned on
// and for the ones held out, and the same for each batch of the corpus (the
// "batch" of its rows); how many are answered wrongly (an answer shown
// that is not the one expected) and how many have a value placed wrongly on
// the expected capability's inputs, over the whole corpus; the documented questions answered as the pack
// documents them, with a digest of their records; and the median time per
// question (corpus and documented questions in turn, each asked in every
// round). With --failures it lists the tuned questions answered wrong (never
// the held-out ones). Run by hand; not a test.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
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

// ---- The question corpus ----

struct CorpusItem {
    kz::json::Value row;
    std::string q, key, target, outcome, split, batch;
};

std::string member_text(const kz::json::Value& v, std::string_view key) {
    const kz::json::Value* m = v.is_object() ? v.find(key) : nullptr;
    return m && m->is_string() ? m->as_string() : std::string();
}

std::vector<CorpusItem> read_corpus(const std::string& path) {
    std::vector<CorpusItem> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto parsed = kz::json::parse(line);
        if (!parsed.ok()) continue;
        CorpusItem item;
        item.row = parsed.value();
        item.q = member_text(item.row, "q");
        item.key = member_text(item.row, "key");
        item.target = member_text(item.row, "target");
        item.outcome = member_text(item.row, "outcome");
        item.split = member_text(item.row, "split");
        item.batch = member_text(item.row, "batch");
        // A row with an asked result needs the inputs and the answer to
        // judge a reading by; one without them is a fault of the corpus,
        // told and left out.
        const kz::json::Value* inputs = item.row.find("inputs");
        if (!item.target.empty() && (!inputs || !inputs->is_object() || !item.row.find("answer"))) {
            std::fprintf(stderr, "corpus row left out (an asked result without inputs or answer): %s\n",
                         item.q.c_str());
            continue;
        }
        out.push_back(std::move(item));
    }
    return out;
}

std::optional<double> number_of(const kz::json::Value& v) {
    if (!v.is_number()) return std::nullopt;
    return std::strtod(v.number_text().c_str(), nullptr);
}

bool close_to(double a, double b) { return std::fabs(a - b) <= 1e-9 + 1e-6 * std::max(std::fabs(a), std::fabs(b)); }

// A list written as text ("[1, 2]", "0, 1; 0, 0" is not one) as JSON.
kz::json::Value as_list(const kz::json::Value& v) {
    if (!v.is_string()) return v;
    if (auto list = kz::read_value_list(v.as_string())) return *list;
    if (auto list = kz::read_value_list("[" + v.as_string() + "]")) return *list;
    return v;
}

// The complex values of a list ({"re", "im"} objects or numbers), sorted.
std::optional<std::vector<std::pair<double, double>>> complex_list(const kz::json::Value& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::pair<double, double>> out;
    for (const kz::json::Value& x : v.items()) {
        if (auto n = number_of(x)) {
            out.emplace_back(*n, 0.0);
        } else if (x.is_object() && x.find("re") && x.find("im") && number_of(*x.find("re")) &&
                   number_of(*x.find("im"))) {
            out.emplace_back(*number_of(*x.find("re")), *number_of(*x.find("im")));
        } else {
            return std::nullopt;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// An expected value and a computed one agree: numbers within a relative
// 1e-6, lists element by element (complex values as sets), texts and
// truth values exactly (texts without regard to case).
bool agrees(const kz::json::Value& expected, const kz::json::Value& got_in) {
    const kz::json::Value got = as_list(got_in);
    if (auto e = number_of(expected)) {
        if (auto g = number_of(got)) return close_to(*e, *g);
        if (got.is_bool()) return got.as_bool() == (*e != 0.0);
        return false;
    }
    if (expected.is_bool()) return got.is_bool() && got.as_bool() == expected.as_bool();
    if (expected.is_string()) {
        if (!got.is_string()) return false;
        std::string a = expected.as_string(), b = got.as_string();
        for (auto* s : {&a, &b})
            for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return a == b;
    }
    if (expected.is_array()) {
        const bool has_complex = std::any_of(expected.items().begin(), expected.items().end(),
                                             [](const kz::json::Value& x) { return x.is_object(); });
        if (has_complex || (got.is_array() && std::any_of(got.items().begin(), got.items().end(),
                                                          [](const kz::json::Value& x) { return x.is_object(); }))) {
            auto e = complex_list(expected), g = complex_list(got);
            if (!e || !g || e->size() != g->size()) return false;
            for (std::size_t i = 0; i < e->size(); ++i)
                if (!close_to((*e)[i].first, (*g)[i].first) || !close_to((*e)[i].second, (*g)[i].second)) return false;
            return true;
        }
        if (!got.is_array() || got.items().size() != expected.items().size()) return false;
        for (std::size_t i = 0; i < expected.items().size(); ++i)
            if (!agrees(expected.items()[i], got.items()[i])) return false;
        return true;
    }
    return kz::json_equal(expected, got);
}

// The value of an output in the "values" of a record's answer (or of an
// answer object).
const kz::json::Value* output_value(const kz::json::Value& answer, std::string_view name) {
    const kz::json::Value* values = answer.is_object() ? answer.find("values") : nullptr;
    if (!values || !values->is_array()) return nullptr;
    for (const kz::json::Value& triple : values->items())
        if (triple.is_array() && triple.items().size() >= 2 && triple.items()[0].is_string() &&
            triple.items()[0].as_string() == name)
            return &triple.items()[1];
    return nullptr;
}

// The result the window leads with: the asked one the record names, else the
// one the answer was solved for, else its first value ("" when it shows none).
std::string leading_output(const kz::json::Value& record, const kz::json::Value& answer) {
    if (const kz::json::Value* asked = record.find("target"); asked && asked->is_string()) return asked->as_string();
    if (const kz::json::Value* solved = answer.is_object() ? answer.find("target") : nullptr;
        solved && solved->is_string())
        return solved->as_string();
    const kz::json::Value* values = answer.is_object() ? answer.find("values") : nullptr;
    if (!values || !values->is_array() || values->items().empty()) return {};
    const kz::json::Value& first = values->items().front();
    if (!first.is_array() || first.items().empty() || !first.items()[0].is_string()) return {};
    return first.items()[0].as_string();
}

struct Verdict {
    bool right = false;       // answered as expected
    bool capability = false;  // read as the expected capability (or as none, for a refusal)
    bool wrong = false;       // answered (SOLVED), but not as expected: another capability, value or question
    bool misplaced = false;   // the expected capability, with an input given a value the question does not say
    bool other_lead = false;  // right, but the window leads with another result than the asked one
};

Verdict judge_answer(const CorpusItem& item, const kz::json::Value& record);

// The verdict on a record, with the two faults worse than a miss: an answer
// shown that is not the one expected, and a value placed on an input of the
// expected capability that differs from the one the question gives.
Verdict judge(const CorpusItem& item, const kz::json::Value& record) {
    Verdict v = judge_answer(item, record);
    v.wrong = !v.right && member_text(record, "outcome") == "SOLVED";
    const kz::json::Value* inputs = record.find("inputs");
    const kz::json::Value* expected_inputs = item.row.find("inputs");
    if (v.capability && !item.key.empty() && inputs && inputs->is_object() && expected_inputs &&
        expected_inputs->is_object())
        for (const auto& [name, value] : expected_inputs->members())
            if (const kz::json::Value* got = inputs->find(name); got && !agrees(value, *got)) v.misplaced = true;
    return v;
}

Verdict judge_answer(const CorpusItem& item, const kz::json::Value& record) {
    Verdict v;
    const kz::json::Value* cap = record.find("capability");
    const std::string capability = cap && cap->is_string() ? cap->as_string() : std::string();
    const std::string outcome = member_text(record, "outcome");
    if (item.outcome == "OUT_OF_SCOPE") {
        v.capability = capability.empty();
        v.right = v.capability && (outcome == "OUT_OF_SCOPE" || outcome == "UNRECOGNIZED_FORMAT");
        return v;
    }
    v.capability = capability == item.key;
    if (item.outcome == "NEEDS_INPUT") {
        v.right = v.capability && outcome == "NEEDS_INPUT";
        return v;
    }
    if (!v.capability || outcome != "SOLVED") return v;
    const kz::json::Value* inputs = record.find("inputs");
    const kz::json::Value* expected_inputs = item.row.find("inputs");
    if (!inputs || !inputs->is_object() || !expected_inputs) return v;
    for (const auto& [name, value] : expected_inputs->members()) {
        const kz::json::Value* got = inputs->find(name);
        if (!got || !agrees(value, *got)) return v;
    }
    const kz::json::Value* answer = record.find("answer");
    const kz::json::Value* got = answer ? output_value(*answer, item.target) : nullptr;
    const kz::json::Value* expected = item.row.find("answer");
    v.right = got && expected && agrees(*expected, *got);
    // The window shows the answer under the result it leads with: another
    // one than the asked result answers another quantity first.
    v.other_lead = v.right && leading_output(record, *answer) != item.target;
    return v;
}

// The given inputs of a corpus row, as the runner takes them.
std::vector<kz::GivenPair> given_inputs(const kz::json::Value& inputs) {
    std::vector<kz::GivenPair> given;
    for (const auto& [name, value] : inputs.members()) {
        if (auto n = number_of(value))
            given.emplace_back(name, kz::InputValue::number(*n));
        else if (value.is_string())
            given.emplace_back(name, kz::InputValue::text(value.as_string()));
        else
            given.emplace_back(name, kz::InputValue::json(value));
    }
    return given;
}

// The compact JSON of the answer's value of an output.
std::string answer_text(const kz::Answer& answer, std::string_view name) {
    for (const kz::NamedValue& v : answer.values)
        if (v.name == name) return kz::json::write(v.value);
    return "<none>";
}

std::uint64_t fnv1a(std::uint64_t h, std::string_view text) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

void corpus_figures(const kz::Model& model, const std::string& path, bool failures) {
    const std::vector<CorpusItem> corpus = read_corpus(path);
    if (corpus.empty()) {
        std::printf("corpus: no questions read from %s\n", path.c_str());
        return;
    }
    std::map<std::string, std::size_t> keys;
    std::size_t runs = 0, runs_agree = 0;
    for (const CorpusItem& item : corpus) {
        if (!item.key.empty()) ++keys[item.key];
        if (item.target.empty()) continue;
        ++runs;
        const kz::Answer a = kz::run_capability(model, item.key, given_inputs(*item.row.find("inputs")), std::nullopt);
        bool agree = false;
        for (const kz::NamedValue& v : a.values)
            if (v.name == item.target) agree = agrees(*item.row.find("answer"), v.value);
        runs_agree += agree;
        if (!agree && failures)
            std::printf("  corpus answer differs from a direct run: %s: %s gives %s (%s), corpus %s\n", item.q.c_str(),
                        item.target.c_str(), answer_text(a, item.target).c_str(), a.message.c_str(),
                        kz::json::write(*item.row.find("answer")).c_str());
    }
    std::size_t held = 0;
    for (const CorpusItem& item : corpus) held += item.split == "held";
    std::printf("corpus: %zu questions (%zu tuned on, %zu held out) over %zu capabilities\n", corpus.size(),
                corpus.size() - held, held, keys.size());
    std::printf("corpus answers a direct run of the capability gives: %zu of %zu\n", runs_agree, runs);

    std::map<std::string, std::pair<std::size_t, std::size_t>> right, capability;  // split -> (count, of)
    // batch -> split -> (right, of), and the wrong answers of each batch
    std::map<std::string, std::map<std::string, std::pair<std::size_t, std::size_t>>> by_batch;
    std::map<std::string, std::size_t> batch_wrong;
    std::size_t wrong = 0, misplaced = 0;
    std::map<std::string, std::size_t> other_lead;  // split -> right answers led by another result
    // Held-out misses by outcome, so that the held-out part shows what fails
    // without showing a question.
    std::map<std::string, std::size_t> held_misses;
    for (const CorpusItem& item : corpus) {
        const kz::json::Value record = kz::ask(model, item.q);
        const Verdict v = judge(item, record);
        wrong += v.wrong;
        misplaced += v.misplaced;
        other_lead[item.split] += v.other_lead;
        other_lead["all"] += v.other_lead;
        if (failures && item.split == "tune" && (v.wrong || v.misplaced))
            std::printf("  %s: %s\n", v.wrong ? "answered wrongly" : "value placed wrongly", item.q.c_str());
        if (failures && item.split == "tune" && v.other_lead)
            std::printf("  led by another result: %s\n    expected %s, led by %s\n", item.q.c_str(),
                        item.target.c_str(), leading_output(record, *record.find("answer")).c_str());
        const std::string batch = item.batch.empty() ? std::string("(first rounds)") : item.batch;
        for (const std::string& split : {item.split, std::string("all")}) {
            by_batch[batch][split].first += v.right;
            ++by_batch[batch][split].second;
        }
        batch_wrong[batch] += v.wrong;
        if (item.split == "held" && !v.right) {
            const kz::json::Value* outcome = record.find("outcome");
            const std::string got = outcome && outcome->is_string() ? outcome->as_string() : "?";
            ++held_misses[(v.capability ? "right capability, " : "other or no capability, ") + got];
        }
        for (const std::string& split : {item.split, std::string("all")}) {
            right[split].first += v.right;
            ++right[split].second;
            capability[split].first += v.capability;
            ++capability[split].second;
        }
        if (failures && !v.right && item.split == "tune")
            std::printf("  wrong: %s\n    expected %s %s, got %s\n", item.q.c_str(), item.key.c_str(),
                        item.outcome.empty() ? item.target.c_str() : item.outcome.c_str(),
                        kz::json::write(record).substr(0, 900).c_str());
    }
    auto share = [](const std::pair<std::size_t, std::size_t>& p) {
        return p.second ? 100.0 * static_cast<double>(p.first) / static_cast<double>(p.second) : 0.0;
    };
    for (const char* split : {"tune", "held", "all"})
        std::printf("answered right (%s): %zu of %zu, %.1f %%; right capability: %zu, %.1f %%\n",
                    std::strcmp(split, "tune") == 0   ? "tuned on"
                    : std::strcmp(split, "held") == 0 ? "held out"
                                                      : "all",
                    right[split].first, right[split].second, share(right[split]), capability[split].first,
                    share(capability[split]));
    for (const auto& [kind, count] : held_misses) std::printf("  held-out misses: %s: %zu\n", kind.c_str(), count);
    // Each batch apart: a fresh batch's held-out rows measure the reader on
    // writing no rule was tuned on.
    for (auto& [batch, splits] : by_batch)
        std::printf(
            "  batch %s: held out %zu of %zu, %.1f %%; tuned on %zu of %zu; all %.1f %%; answered wrongly %zu\n",
            batch.c_str(), splits["held"].first, splits["held"].second, share(splits["held"]), splits["tune"].first,
            splits["tune"].second, share(splits["all"]), batch_wrong[batch]);
    std::printf("answered wrongly (another capability, value or question answered): %zu of %zu\n", wrong,
                corpus.size());
    std::printf("values placed wrongly (an input of the expected capability given another value): %zu of %zu\n",
                misplaced, corpus.size());
    std::printf(
        "answered right but led by another result than the asked one: %zu of %zu (tuned on %zu, held out %zu)\n",
        other_lead["all"], corpus.size(), other_lead["tune"], other_lead["held"]);

    // The documented questions: read on the form path with the documented
    // outcome, key and inputs.
    std::size_t documented = 0, as_documented = 0;
    std::uint64_t digest = 1469598103934665603ull;
    std::vector<std::string> forms;
    for (const kz::json::Value& form : model.forms) {
        const std::string q = member_text(form, "q");
        forms.push_back(q);
        const kz::json::Value record = kz::ask(model, q);
        // The digest covers what the record answers: its capability,
        // inputs, outcome, message and the answer of the run.
        for (const char* key : {"capability", "inputs", "outcome", "message", "answer"})
            if (const kz::json::Value* v = record.find(key)) digest = fnv1a(digest, kz::json::write(*v));
        ++documented;
        bool ok =
            member_text(record, "reading") == "form" && member_text(record, "outcome") == member_text(form, "outcome");
        if (ok && member_text(form, "outcome") == "SOLVED")
            ok = member_text(record, "capability") == member_text(form, "key") && record.find("inputs") &&
                 form.find("inputs") && kz::json_equal(*record.find("inputs"), *form.find("inputs"));
        as_documented += ok;
        if (!ok && failures) std::printf("  documented question read otherwise: %s\n", q.c_str());
    }
    std::printf("documented questions answered as documented: %zu of %zu (answers digest %016llx)\n", as_documented,
                documented, static_cast<unsigned long long>(digest));

    // Time per question: every corpus question, then every documented one,
    // in turn, five rounds.
    std::vector<double> corpus_times, form_times;
    for (int round = 0; round < 5; ++round) {
        for (const CorpusItem& item : corpus) {
            const auto start = Clock::now();
            const kz::json::Value record = kz::ask(model, item.q);
            corpus_times.push_back(elapsed_us(start));
        }
        for (const std::string& q : forms) {
            const auto start = Clock::now();
            const kz::json::Value record = kz::ask(model, q);
            form_times.push_back(elapsed_us(start));
        }
    }
    std::printf(
        "time per question: corpus median %.1f us (slowest %.1f us); documented questions median %.1f us "
        "(target: corpus median under 1000 us)\n",
        median(corpus_times), *std::max_element(corpus_times.begin(), corpus_times.end()), median(form_times));
}

}  // namespace

int main(int argc, char** argv) {
    std::string corpus_path = KESTRO_ASK_CORPUS;
    bool failures = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--failures") == 0)
            failures = true;
        else
            corpus_path = argv[i];
    }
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

    corpus_figures(model, corpus_path, failures);
    return 0;
}

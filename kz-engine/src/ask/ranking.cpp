// Ranking of readings: their order, the readings that come close to the
// chosen one, whether two readings ask for the same thing, and the names of
// capabilities.
#include <algorithm>

#include "internal.h"
#include "kz/ask.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

namespace {

// Both readings ask for the same quantity: the same target, or targets whose
// meanings name the same words.
bool same_quantity(const Reading& r, const Reading& reference, const Model& model) {
    if (r.target && reference.target && *r.target == *reference.target) return true;
    const auto words = target_meaning_words(model.procedures, r);
    if (!words) return false;
    const auto reference_words = target_meaning_words(model.procedures, reference);
    // The vectors are compared word by word in order, so the same words in another order do not
    // match.
    return reference_words && *reference_words == *words;
}

}  // namespace

void sort_readings(std::vector<Reading>& readings) {
    std::stable_sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) {
        // Ties in score fall to the key, so the order does not depend on how the readings were
        // gathered. Readings equal in both keep the order they came in.
        if (a.score != b.score) return a.score > b.score;
        return a.key < b.key;
    });
}

// An empty list of capabilities removes every reading.
void retain_listed_readings(std::vector<Reading>& readings, std::span<const RelationSpec> capabilities) {
    std::erase_if(readings, [&](const Reading& r) {
        return std::none_of(capabilities.begin(), capabilities.end(),
                            [&](const RelationSpec& c) { return c.key == r.key; });
    });
}

std::vector<std::string_view> same_signature_keys(const CapabilityIndex& index, const std::vector<InputSpec>& inputs) {
    std::vector<std::string_view> out;
    if (auto it = index.signatures.find(input_signature(inputs, true)); it != index.signatures.end())
        out.assign(it->second.begin(), it->second.end());
    InputSignature all = input_signature(inputs, false);
    // The extra pair is added after the signature is built and must stay last, because the lookup
    // compares the whole signature. It keeps an all-inputs entry apart from a required-inputs
    // entry with the same pairs in the one map.
    all.emplace_back("*", "all");
    if (auto it = index.signatures.find(all); it != index.signatures.end())
        for (const std::string& key : it->second)
            if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
    return out;
}

std::vector<std::string> same_signature_capabilities(const CapabilityIndex& index,
                                                     const std::vector<InputSpec>& inputs) {
    // The views are copied into strings here, so this result may outlive the index.
    const std::vector<std::string_view> keys = same_signature_keys(index, inputs);
    return std::vector<std::string>(keys.begin(), keys.end());
}

std::optional<std::vector<std::string>> target_meaning_words(const std::vector<ProcedureSpec>& procedures,
                                                             const Reading& reading) {
    const ProcedureSpec* p = find_procedure(procedures, reading.key);
    // A key that names no procedure, such as that of a formula relation only, ends here and gives
    // no words.
    if (!p || !reading.target) return std::nullopt;
    const auto out = std::find_if(p->outputs.begin(), p->outputs.end(),
                                  [&](const OutputSpec& o) { return o.symbol == *reading.target; });
    if (out == p->outputs.end()) return std::nullopt;
    std::vector<std::string> words = text_phrase(out->meaning)->head;
    if (words.empty()) return std::nullopt;
    for (std::string& w : words) w = normalize_word(w);
    return words;
}

// The returned pointer refers to an element of the caller's readings, so these must stay in place
// while it is used. Further calls with the same state continue behind it.
const Reading* next_alternative(AlternativeState& state) {
    while (!state.remaining.empty()) {
        const Reading& r = state.remaining.front();
        // The reading is dropped before it is tested, so each `continue` below moves on and the
        // loop ends.
        state.remaining = state.remaining.subspan(1);
        // Without a reference or a model the walk uses up the remaining readings and returns
        // nullptr.
        if (!state.reference || !state.model || !r.clean()) continue;
        // A reading with more doubts about the wording than the reference
        // is no rival of it.
        if (r.soft_doubts.size() > state.reference->soft_doubts.size()) continue;
        // Nor is one that takes whole the function whose numbers the
        // reference takes as its parameters.
        if (reads_written_numbers(*state.reference, r)) continue;
        const float reference = state.reference->score;
        // With a reference score of 6, a reading at 5.5 passes here (6.6), one at 4 fails (4.8)
        // but passes the next test (8) if it asks for the same quantity, and one at 2.5 fails
        // both.
        if (reference <= 1.2f * r.score) return &r;
        if (reference <= 2.0f * r.score && same_quantity(r, *state.reference, *state.model)) return &r;
    }
    return nullptr;
}

bool reads_written_numbers(const Reading& specific, const Reading& general) {
    if (!specific.target || !general.target || *specific.target != *general.target) return false;
    // Integers are widened to double so that 5 and 5.0 compare equal; a placed value that is no
    // number rules the reading out.
    std::vector<double> own;
    for (const auto& [name, value] : specific.placed) {
        if (const double* x = value.as_float())
            own.push_back(*x);
        else if (const std::int64_t* i = value.as_int())
            own.push_back(static_cast<double>(*i));
        else
            return false;
    }
    // The match is exact, without tolerance, and tests presence only: one parameter can cover
    // several equal coefficients.
    const auto held = [&](double x) { return std::find(own.begin(), own.end(), x) != own.end(); };
    // Stays false when `general` places only plain numbers or nothing, and the result is then
    // false.
    bool lists = false;
    for (const auto& [name, value] : general.placed) {
        if (const double* x = value.as_float()) {
            if (!held(*x)) return false;
            continue;
        }
        const json::Value* v = value.as_json();
        if (!v || !v->is_array() || v->items().empty()) return false;
        lists = true;
        const std::vector<json::Value>& items = v->items();
        for (std::size_t k = 0; k < items.size(); ++k) {
            const std::optional<double> c = json_number_value(items[k]);
            if (!c) return false;
            // The closing 1 of "tau s + 1" is the form's own, no parameter;
            // another 1 is not written ("s + 1" shows no time constant).
            if (*c == 1.0 && k + 1 == items.size() && items.size() > 1) continue;
            if (*c == 1.0 || !held(*c)) return false;
        }
    }
    return lists;
}

bool readings_equivalent(const Model& model, const Reading& reference, const CapabilityIndex& index,
                         const Reading& top) {
    const ProcedureSpec* p = find_procedure(model.procedures, reference.key);
    if (!p) return false;
    // The signature is taken from the reference's inputs and `top` is looked up by key among the
    // capabilities filed under it. Equal target symbols alone do not suffice here, unlike in
    // same_quantity: both targets need meaning words.
    const std::vector<std::string_view> keys = same_signature_keys(index, p->inputs);
    if (std::find(keys.begin(), keys.end(), top.key) == keys.end()) return false;
    const auto top_words = target_meaning_words(model.procedures, top);
    if (!top_words) return false;
    const auto reference_words = target_meaning_words(model.procedures, reference);
    return reference_words && *reference_words == *top_words;
}

CapabilityNameKind capability_name_kind(const Model& model, std::string_view key) {
    for (const RelationSpec& r : model.relations)
        if (r.key == key) return {r.name, "formula"};
    if (const ProcedureSpec* p = find_procedure(model.procedures, key)) return {p->name, "procedure"};
    return {};
}

std::vector<std::string> candidate_keys(std::span<const std::pair<std::size_t, float>> candidates, std::size_t count,
                                        const CapabilityIndex& index) {
    std::vector<std::string> out;
    for (const auto& [entry, score] : candidates) {
        // The limit counts keys taken, not candidates seen: an entry outside the index is passed
        // over without using up a place. With 5 entries, count 2 and candidates 9, 1, 3, the keys
        // of 1 and 3 are returned.
        if (out.size() >= count) break;
        if (entry < index.entries.size()) out.push_back(index.entries[entry].key);
    }
    return out;
}

}  // namespace kz

// The models the program carries and the lookups through which the desktop
// reaches their descriptors, capability data and explanations; the
// application's names and the first worked example of a model.
#include <array>
#include <mutex>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kestro/data.h"

namespace kestro {

namespace {

// The number of models the program carries.
constexpr std::size_t kNativeCount = 1;

// One once-cell per native model, filled with its descriptor on first need.
struct DescriptorCell {
    // A once_flag can be neither copied nor moved, which is why the cells sit in an array of fixed
    // size and not in a growing vector.
    std::once_flag once;
    ModelDescriptor descriptor;
};

std::array<DescriptorCell, kNativeCount>& descriptor_table() {
    static std::array<DescriptorCell, kNativeCount> table;
    return table;
}

}  // namespace

// The position in this table also selects the descriptor cell and is the number given to
// load_model_descriptor(), so reordering the rows affects both.
std::span<const NativeModel> native_models() {
    static const NativeModel table[kNativeCount] = {
        NativeModel{"control_systems", &ctrl::control_model, control_descriptor_text()},
    };
    return table;
}

// Finds the model by id and loads its descriptor on the first request; null for an id that is not
// carried.
const ModelDescriptor* model_descriptor(std::string_view model_id) {
    std::span<const NativeModel> models = native_models();
    auto& table = descriptor_table();
    for (std::size_t i = 0; i < kNativeCount; ++i) {
        if (models[i].id != model_id) continue;
        DescriptorCell& cell = table[i];
        // Each cell has its own flag, so asking for one model does not load another. Concurrent
        // first callers wait until the descriptor is filled.
        std::call_once(cell.once, [&] { cell.descriptor = load_model_descriptor(i); });
        return &cell.descriptor;
    }
    return nullptr;
}

// Null means either an unknown model or a key without data. The pointer leads into the static
// descriptor cell, so the caller must not free it.
const CapData* cap_data(std::string_view model_id, std::string_view key) {
    const ModelDescriptor* d = model_descriptor(model_id);
    if (!d) return nullptr;
    auto it = d->caps.find(key);
    return it == d->caps.end() ? nullptr : &it->second;
}

const Explain* cap_explain(std::string_view model_id, std::string_view key) {
    const ModelDescriptor* d = model_descriptor(model_id);
    if (!d) return nullptr;
    auto it = d->explain.find(key);
    return it == d->explain.end() ? nullptr : &it->second;
}

// Searches the carried models, so a model that stands in the index text but is not native also
// gives null.
const IndexModel* index_model(std::string_view model_id) {
    for (const IndexModel& m : load_index())
        if (m.id == model_id) return &m;
    return nullptr;
}

// The display name of the control model follows the prefix; an index without that model gives the
// bare "KESTRO".
std::string app_name(const std::vector<IndexModel>& index) {
    for (const IndexModel& m : index)
        if (m.id == "control_systems") return "KESTRO " + m.display;
    return "KESTRO";
}

std::string app_name() { return app_name(load_index()); }

std::string program_name() { return "kestro-control-systems"; }

// Walks topics and capabilities in index order, so the index and not the order of the `caps` map
// decides which example comes first.
std::optional<std::string> first_example_question(const ModelDescriptor& descriptor, const IndexModel& model) {
    if (descriptor.caps.empty()) return std::nullopt;
    for (const IndexTopic& topic : model.topics)
        for (const IndexCap& cap : topic.caps) {
            auto it = descriptor.caps.find(cap.key);
            // A capability without data, or with an empty question, is passed over and the search
            // goes on.
            if (it != descriptor.caps.end() && !it->second.question.empty()) return it->second.question;
        }
    return std::nullopt;
}

// Needs both the descriptor and the index entry; without either one there is no example.
std::optional<std::string> first_example_question(std::string_view model_id) {
    const ModelDescriptor* d = model_descriptor(model_id);
    if (!d) return std::nullopt;
    const IndexModel* m = index_model(model_id);
    if (!m) return std::nullopt;
    return first_example_question(*d, *m);
}

}  // namespace kestro

// The desktop's own data: the model index and the control model's descriptor
// compiled into the program, the table of the models the program carries and
// its lookups, the capability page filled with a worked example, the labels
// of outcome codes and the check of the descriptor's formula trees.
//
// The index and each descriptor are read once per process, on first use,
// behind once-cells; afterwards every thread reads them without locking.
// Their readers take the document text as an argument, so every rule can be
// tried on a small document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kz/json.h"
#include "kz/pack.h"
#include "kz/result.h"

namespace kestro {

// Maps by text keys that are looked up by a string_view without copying it.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// ---- The model index ---------------------------------------------------------

// One capability of an index topic: its key, its title and its kind
// ("procedure" or "formula").
struct IndexCap {
    std::string key;
    std::string title;
    std::string kind;
};

struct IndexTopic {
    std::string name;
    std::vector<IndexCap> caps;
};

struct IndexModel {
    std::string id;
    std::string display;
    std::string field;
    std::string summary;
    std::string version;
    std::vector<IndexTopic> topics;
};

// The number of capabilities of a model, over all its topics.
inline std::size_t capability_count(const IndexModel& model) {
    std::size_t count = 0;
    for (const IndexTopic& topic : model.topics) count += topic.caps.size();
    return count;
}

// Reads an index document: one JSON array of model objects, every model kept
// in document order. The error names the first fault ("missing field `id`",
// "duplicate field `id`", "expected struct IndexModel", a JSON syntax error
// with its line and column, ...).
kz::Result<std::vector<IndexModel>, std::string> read_index(std::string_view text);

// The models of the index that the program carries, in document order; a
// document that does not read stops the program with "the bundled index is
// valid" and the reader's error.
std::vector<IndexModel> carried_index(std::string_view text);

// The index compiled into the program, read on the first call; every call
// returns the same list. A failed read leaves it unread.
const std::vector<IndexModel>& load_index();

// The embedded index document.
std::string_view model_index_text();

// ---- The model descriptor ----------------------------------------------------

// One styled run of an equation: its text and its style, 0 plain, 1 raised
// over the run before it, 2 lowered.
struct EqRun {
    std::string text;
    std::uint8_t style = 0;
};

struct Output {
    std::string symbol;
    std::string meaning;
    std::string unit;
};

// The window's data about one capability.
struct CapData {
    std::string name;
    std::string kind;
    std::string purpose;
    std::vector<EqRun> eq;
    // The equation as a formula tree, kept as read; nothing when absent or null.
    std::optional<kz::json::Value> math;
    std::vector<kz::json::Value> conditions;
    // One entry per condition when present; nothing for a condition without a tree.
    std::vector<std::optional<kz::json::Value>> cond_math;
    std::vector<Output> outputs;
    std::string question;
    std::optional<std::string> target;
    // The worked example: input symbol to its value text and unit text.
    TextMap<std::pair<std::string, std::string>> example;
};

// The explanation templates of one capability, with {in:..}, {out:..} and
// {val:..} placeholders.
struct Explain {
    std::optional<std::string> short_text;
    std::optional<std::string> standard_text;
};

struct ModelDescriptor {
    std::string id;
    std::string dist;
    std::string display;
    std::string version;
    TextMap<CapData> caps;
    TextMap<Explain> explain;
};

// Reads a descriptor document; the error names the first fault.
kz::Result<ModelDescriptor, std::string> read_model_descriptor(std::string_view text);

// The descriptor of the native model at `position`: the document read, or the
// empty descriptor when it does not read. A position outside the table is a
// defect that stops the program.
ModelDescriptor load_model_descriptor(std::size_t position);

// The embedded descriptor document of the control model.
std::string_view control_descriptor_text();

// ---- The models the program carries -------------------------------------------

// One model the program carries: its id, the accessor of its built model and
// its descriptor document.
struct NativeModel {
    std::string_view id;
    const kz::Model& (*model)();
    std::string_view descriptor;
};

// The native model table: one entry, "control_systems".
std::span<const NativeModel> native_models();

// Lookups by exact model id and key; nothing when the tables hold none. The
// first lookup of a model reads its descriptor.
const ModelDescriptor* model_descriptor(std::string_view model_id);
const CapData* cap_data(std::string_view model_id, std::string_view key);
const Explain* cap_explain(std::string_view model_id, std::string_view key);
const IndexModel* index_model(std::string_view model_id);

// "KESTRO {display}" of the index's control model, or "KESTRO" without it.
std::string app_name();
std::string app_name(const std::vector<IndexModel>& index);
// "kestro-control-systems".
std::string program_name();
// The first non-empty worked-example question over the model's topics and
// capabilities in index order.
std::optional<std::string> first_example_question(std::string_view model_id);
std::optional<std::string> first_example_question(const ModelDescriptor& descriptor, const IndexModel& model);

// ---- The data folder -------------------------------------------------------------

// The per-user folder of the log, the crash reports and the renderer file:
// $XDG_DATA_HOME/kestro when that is set and not empty, else
// $HOME/.local/share/kestro, else kestro-{user id} in the temporary folder.
// Worked out and made private (make_private_folder) on the first call; later
// calls return the same path whatever the environment says then. Empty when
// no private folder can be had: then nothing is logged or kept.
const std::filesystem::path& data_folder();
// The rule with the environment values given (nothing for an unset variable).
std::filesystem::path data_folder_for(const char* xdg_data_home, const char* home, const std::filesystem::path& temp);
// Makes `folder` (and its missing parents) and makes sure it is the user's
// own: a folder (a link to one only with `follow_link`) owned by this user,
// closed to others (mode 0700). False when it is not and cannot be made so.
bool make_private_folder(const std::filesystem::path& folder, bool follow_link);

// ---- The capability page -------------------------------------------------------

// One editable input of a capability page.
struct PageInput {
    std::string symbol;
    std::string meaning;
    // The SI unit of the input's quantity kind: empty for a kind the model does
    // not declare, "1" for a dimensionless kind.
    std::string si_unit;
    std::string type;
    std::vector<std::string> choices;
    std::string value;
    std::string unit;
    std::string example_value;
    std::string example_unit;
    bool required = true;
};

struct CapabilityPage {
    std::string key;
    std::vector<PageInput> inputs;
    std::optional<std::string> target;
    std::optional<std::string> initial_target;
    std::string_view model = "control_systems";
    bool is_relation = false;

    // Every input back to the worked example, and the target as built.
    void reset();
};

// The page of a capability of the control model, filled from its worked
// example; nothing when the model has neither a relation nor a procedure of
// that key.
std::optional<CapabilityPage> load_capability_page(std::string_view key);
// The same for any model and its capability data (which may be none).
std::optional<CapabilityPage> build_capability_page(const kz::Model& model, const CapData* data, std::string_view key);

// The SI unit text of a quantity kind of the model, or empty.
std::string kind_si_unit(const kz::Model& model, std::string_view kind);

// ---- Outcome labels ------------------------------------------------------------

// The heading of an outcome code: "Answer" for "SOLVED", ..., "Not computed"
// for any code not in the table.
std::string_view outcome_label(std::string_view outcome);

// ---- Formula trees ---------------------------------------------------------------

// Checks the structure of a formula tree: fails with the message of the
// first fault, depth first.
kz::Result<kz::Done, std::string> check_formula(const kz::json::Value& node);

}  // namespace kestro

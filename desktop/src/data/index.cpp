// The model index compiled into the program: every model of the family with
// its topics and titled capabilities, of which the program keeps the model it
// carries.
#include <mutex>

#include "fields.h"
#include "kestro/data.h"
#include "kz/panic.h"

namespace kestro {

namespace {

using fields::Field;
using fields::Read;
using kz::json::Value;

// Reads one capability, stored as three strings in a fixed order: key, title, kind. A fault in a
// later string leaves the earlier ones already written, so a failed cap must be discarded.
Read read_cap(const Value& v, IndexCap& cap) {
    if (!v.is_array() || v.items().size() != 3) {
        // An array of the wrong size reports its length, so two items give "invalid length 2"; a
        // value that is no array is reported as a wrong type instead.
        if (v.is_array())
            return fields::Fault{
                "invalid length " + std::to_string(v.items().size()) + ", expected a tuple of 3 elements", {}};
        return fields::invalid_type(v, "a tuple of 3 elements");
    }
    std::string* parts[3] = {&cap.key, &cap.title, &cap.kind};
    // The position is added to the fault, which lets the message lead to the string that failed.
    for (std::size_t i = 0; i < 3; ++i)
        if (Read fault = fields::read_string(v.items()[i], *parts[i]))
            return fields::nested(std::move(*fault), fields::item_step(i));
    return std::nullopt;
}

Read read_topic(const Value& v, IndexTopic& topic) {
    return fields::read_record(
        v, "struct IndexTopic",
        {
            Field{"name", true, [&](const Value& x) { return fields::read_string(x, topic.name); }},
            Field{"caps", true,
                  [&](const Value& x) {
                      // The list is emptied first, so topics read into a used record do not mix
                      // with its earlier capabilities.
                      topic.caps.clear();
                      // Each element is appended empty and then filled in place. A fault leaves
                      // the half-read element at the end of the list.
                      return fields::read_items(
                          x, [&](const Value& item) { return read_cap(item, topic.caps.emplace_back()); });
                  }},
        });
}

Read read_model(const Value& v, IndexModel& model) {
    // Makes a reader bound to one string of the model. It holds a reference, so it must not
    // outlive `model`.
    auto text = [](std::string& out) { return [&out](const Value& x) { return fields::read_string(x, out); }; };
    return fields::read_record(v, "struct IndexModel",
                               {
                                   Field{"id", true, text(model.id)},
                                   Field{"display", true, text(model.display)},
                                   Field{"field", true, text(model.field)},
                                   Field{"summary", true, text(model.summary)},
                                   Field{"version", true, text(model.version)},
                                   Field{"topics", true,
                                         [&](const Value& x) {
                                             model.topics.clear();
                                             return fields::read_items(x, [&](const Value& item) {
                                                 return read_topic(item, model.topics.emplace_back());
                                             });
                                         }},
                               });
}

}  // namespace

// Yields either the whole list or an error text, for bad JSON as well as for a record of the wrong
// shape.
kz::Result<std::vector<IndexModel>, std::string> read_index(std::string_view text) {
    kz::json::ParseResult parsed = kz::json::parse(text);
    if (!parsed.ok()) return parsed.error().text();
    std::vector<IndexModel> models;
    Read fault =
        fields::read_items(parsed.value(), [&](const Value& item) { return read_model(item, models.emplace_back()); });
    // The models read before the fault are dropped with the local vector, so callers don't see a
    // partial index.
    if (fault) return fault->text();
    return models;
}

// Keeps the order of the index text, not that of native_models(). A native model without an entry
// in the index is simply absent from the result.
std::vector<IndexModel> carried_index(std::string_view text) {
    auto read = read_index(text);
    if (!read.ok()) kz::panic("the bundled index is valid: " + read.error());
    std::vector<IndexModel> kept;
    for (IndexModel& model : read.value()) {
        bool carried = false;
        for (const NativeModel& native : native_models()) carried = carried || model.id == native.id;
        // Moving is fine here because `read` is local and the entry is not used again.
        if (carried) kept.push_back(std::move(model));
    }
    return kept;
}

const std::vector<IndexModel>& load_index() {
    // A read that stops the program never fills the cell; call_once then
    // leaves it for the next caller.
    static std::once_flag once;
    // Filled once and not changed afterwards, so index_model() can hand out pointers into it.
    static std::vector<IndexModel> index;
    std::call_once(once, [] { index = carried_index(model_index_text()); });
    return index;
}

}  // namespace kestro

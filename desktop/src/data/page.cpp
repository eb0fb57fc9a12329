// The capability page: one editable input per declared input of a
// capability, filled with its worked example.
#include <algorithm>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kestro/data.h"

namespace kestro {

namespace {

// The worked example's value and unit for a symbol, the unit falling back to
// the kind's SI unit.
void fill_from_example(PageInput& input, const CapData* data) {
    // Without data, or without an example for this symbol, the value keeps what it had and just
    // the unit is settled below.
    if (data) {
        auto it = data->example.find(input.symbol);
        if (it != data->example.end()) {
            input.value = it->second.first;
            input.unit = it->second.second;
        }
    }
    if (input.unit.empty()) input.unit = input.si_unit;
    // Remembers the filled state after the unit fallback, so that reset() brings back the same
    // unit the page first showed.
    input.example_value = input.value;
    input.example_unit = input.unit;
}

const kz::RelationSpec* find_relation(const kz::Model& model, std::string_view key) {
    for (const kz::RelationSpec& r : model.relations)
        if (r.key == key) return &r;
    return nullptr;
}

}  // namespace

// Undoes edits to values, units and the chosen target from the copies stored when the page was
// built; no model is needed.
void CapabilityPage::reset() {
    for (PageInput& input : inputs) {
        input.value = input.example_value;
        input.unit = input.example_unit;
    }
    target = initial_target;
}

// An unknown kind gives an empty unit, not an error.
std::string kind_si_unit(const kz::Model& model, std::string_view kind) {
    auto it = model.kinds.find(std::string(kind));
    return it == model.kinds.end() ? std::string() : it->second.unit;
}

// Relations are searched before procedures, so a key present in both gives the relation's page. A
// key found in neither gives nothing. `data` may be null; the inputs then have no example values.
std::optional<CapabilityPage> build_capability_page(const kz::Model& model, const CapData* data, std::string_view key) {
    CapabilityPage page;
    if (const kz::RelationSpec* relation = find_relation(model, key)) {
        for (const kz::RelationSymbol& symbol : relation->symbols) {
            PageInput input;
            input.symbol = symbol.name;
            input.si_unit = kind_si_unit(model, symbol.kind);
            if (!symbol.desc.empty()) {
                input.meaning = symbol.desc;
            } else {
                // Without a description the kind stands in, made readable: "settling_time" becomes
                // "settling time".
                input.meaning = symbol.kind;
                std::replace(input.meaning.begin(), input.meaning.end(), '_', ' ');
            }
            input.type = "number";
            // A symbol with a default value may be left blank.
            input.required = !symbol.default_value.has_value();
            // Must come after `symbol` and `si_unit` are set, since it looks up the one and falls
            // back to the other.
            fill_from_example(input, data);
            page.inputs.push_back(std::move(input));
        }
        // The example's target is accepted only if it is one of the relation's own symbols;
        // otherwise the page solves for the left-hand side.
        bool named = false;
        if (data && data->target)
            for (const kz::RelationSymbol& symbol : relation->symbols) named = named || symbol.name == *data->target;
        page.target = named ? *data->target : relation->lhs;
        page.initial_target = page.target;
        page.is_relation = true;
    } else if (const kz::ProcedureSpec* procedure = kz::find_procedure(model.procedures, key)) {
        // A procedure states type, choices and requirement itself, with "number" standing in for
        // an empty type. No target is set here, as it is for a relation.
        for (const kz::InputSpec& spec : procedure->inputs) {
            PageInput input;
            input.symbol = spec.symbol;
            input.meaning = spec.meaning;
            input.si_unit = kind_si_unit(model, spec.kind);
            input.type = spec.type.empty() ? "number" : spec.type;
            input.choices = spec.choices;
            input.required = spec.required;
            fill_from_example(input, data);
            page.inputs.push_back(std::move(input));
        }
    } else {
        return std::nullopt;
    }
    page.key = std::string(key);
    return page;
}

// The model is ensured before it is read. A key without capability data still gives a page if the
// model knows it.
std::optional<CapabilityPage> load_capability_page(std::string_view key) {
    ctrl::ensure_control_model();
    const CapData* data = cap_data("control_systems", key);
    return build_capability_page(ctrl::control_model(), data, key);
}

}  // namespace kestro

// The edits that Set and Find make to the open capability page, and the
// figure index that Next and Previous move.
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "kestro/action/text.h"
#include "kestro/automation.h"
#include "kestro/search.h"
#include "kz/text.h"

namespace kestro {
namespace {

// An empty unit and the unit "1" both count as no unit.
bool has_declared_unit(const PageInput& input) { return !(input.si_unit.empty() || input.si_unit == "1"); }

}  // namespace

// On success the result is the index of the changed input, otherwise a text that says why the edit
// was refused. A separate unit in the step is used as given, apart from trimming; without one, the
// text of an input that has a unit goes through input_text_from_json to get both parts.
kz::Result<std::size_t, std::string> set_page_input(CapabilityPage& page, const act::Set& set) {
    const std::optional<std::size_t> index = set_input_index(page, set.input);
    if (!index) return "the open capability has no input \"" + set.input + "\"";
    PageInput& input = page.inputs[*index];
    std::string value;
    std::string unit;
    if (set.unit) {
        value = std::string(kz::trim_unicode_space(set.value));
        unit = std::string(kz::trim_unicode_space(*set.unit));
    } else if (!has_declared_unit(input)) {
        value = std::string(kz::trim_unicode_space(set.value));
    } else {
        std::tie(value, unit) = input_text_from_json(kz::json::Value::string(set.value));
    }
    if (input.type == "choice" || input.type == "boolean") {
        const std::vector<std::string> choices =
            input.type == "boolean" ? std::vector<std::string>{"true", "false"} : input.choices;
        if (const std::optional<std::size_t> choice = match_choice(choices, value)) {
            // The list's own spelling is stored, not the typed one.
            input.value = choices[*choice];
        } else if (action_text::ascii_equal(value, "default") && !input.required) {
            // The choices are matched first, so a choice that is itself called "default" wins over
            // clearing. A cleared value is blank, and write_request leaves blank inputs out.
            input.value.clear();
        } else {
            return set.input + " is one of: " + kz::join_text(choices, ", ");
        }
        return *index;
    }
    input.value = std::move(value);
    if (!unit.empty()) {
        if (!has_declared_unit(input)) return set.input + " has no unit";
        input.unit = std::move(unit);
    }
    return *index;
}

kz::Result<std::size_t, std::string> find_page_symbol(CapabilityPage& page, std::string_view symbol) {
    if (!page.is_relation)
        return std::string("this capability is a procedure: its outputs are fixed (find is for a formula)");
    const std::optional<std::size_t> index = find_symbol_index(page, symbol);
    if (!index) return "the formula has no symbol \"" + std::string(symbol) + "\"";
    // The target takes the page's spelling of the symbol, which write_request compares with each
    // input's symbol.
    page.target = page.inputs[*index].symbol;
    return *index;
}

std::size_t step_figure_index(std::size_t i, std::size_t n, bool forward) {
    if (n == 0) return 0;
    // Adding n before taking 1 keeps the unsigned index from wrapping below zero: with n = 3,
    // index 0 goes back to (0 + 3 - 1) % 3 = 2.
    return forward ? (i + 1) % n : (i + n - 1) % n;
}

}  // namespace kestro

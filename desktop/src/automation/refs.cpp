// References to the carried model, its capabilities, items on screen and the
// inputs of a page.
#include <string>
#include <string_view>

#include "kestro/action/text.h"
#include "kestro/automation.h"
#include "kz/text.h"

namespace kestro {
namespace {

// The one model id that resolve_model can give back; another model in the index is refused even
// when its name matches.
constexpr std::string_view kCarriedModel = "control_systems";

// Null when the native list lacks the id; resolve_model turns that into the same error as an
// unknown name.
const NativeModel* carried_model() {
    for (const NativeModel& m : native_models())
        if (m.id == kCarriedModel) return &m;
    return nullptr;
}

// Splits at Unicode white space, dropping empty words.
std::vector<std::string_view> words_of(std::string_view text) {
    // The words are views into the text, so the caller keeps that string alive while it uses them.
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const auto space = action_text::first_space(text);
        if (!space) {
            words.push_back(text);
            break;
        }
        // The pair holds the offset of the space and its length in bytes, so a space of several
        // bytes is removed whole. In "a  b" the second space is found at offset 0 and adds no
        // word.
        if (space->first > 0) words.push_back(text.substr(0, space->first));
        text.remove_prefix(space->first + space->second);
    }
    return words;
}

}  // namespace

// Makes ids, keys and titles comparable: " Control-Systems " becomes "control_systems". Characters
// are replaced one for one, so two spaces inside the text become two underscores and do not match
// a single one.
std::string normalise_reference(std::string_view text) {
    std::string out = kz::lower_text(kz::trim_unicode_space(text));
    for (char& c : out)
        if (c == '-' || c == ' ') c = '_';
    return out;
}

// The id is tried first, and the index is searched for a display name only when that fails. An
// empty index therefore still allows the id itself.
kz::Result<const NativeModel*, std::string> resolve_model(std::string_view text, const std::vector<IndexModel>& index) {
    const std::string wanted = normalise_reference(text);
    bool named = wanted == kCarriedModel;
    if (!named) {
        for (const IndexModel& m : index) {
            if (m.id != kCarriedModel) continue;
            named = normalise_reference(m.display) == wanted;
            break;
        }
    }
    const NativeModel* model = named ? carried_model() : nullptr;
    if (model == nullptr) return "no model \"" + std::string(text) + "\" in this app";
    return model;
}

kz::Result<const NativeModel*, std::string> resolve_model(std::string_view text) {
    return resolve_model(text, load_index());
}

// Looks through the keys of all topics before any title, so a key wins over an equal title that
// stands earlier in the index. Either way the result is the key as the index spells it, never the
// caller's text.
kz::Result<TextValue, std::string> resolve_capability(std::string_view model_id, std::string_view text,
                                                      const std::vector<IndexModel>& index) {
    const IndexModel* model = nullptr;
    for (const IndexModel& m : index) {
        if (m.id == model_id) {
            model = &m;
            break;
        }
    }
    if (model == nullptr) return std::string("this model has no index");
    const std::string wanted = normalise_reference(text);
    for (const IndexTopic& topic : model->topics)
        for (const IndexCap& cap : topic.caps)
            if (cap.key == text || normalise_reference(cap.key) == wanted) return TextValue{cap.key};
    for (const IndexTopic& topic : model->topics)
        for (const IndexCap& cap : topic.caps)
            if (normalise_reference(cap.title) == wanted) return TextValue{cap.key};
    return "no capability \"" + std::string(text) + "\" in " + model->display;
}

kz::Result<TextValue, std::string> resolve_capability(std::string_view model_id, std::string_view text) {
    return resolve_capability(model_id, text, load_index());
}

// Numbers count from 1 as on screen, the result from 0: with three titles, 1 to 3 give 0 to 2,
// while 0 and 4 are errors. Testing n >= 1 first keeps n - 1 from wrapping round.
kz::Result<std::size_t, std::string> match_item(const ItemRef& which, const std::vector<std::string>& titles) {
    if (const auto* number = std::get_if<ItemRef::Number>(&which.value)) {
        if (number->n >= 1 && number->n - 1 < titles.size()) return static_cast<std::size_t>(number->n - 1);
        return "there is no number " + std::to_string(number->n) + ": " + std::to_string(titles.size()) + " on screen";
    }
    const std::string& text = std::get<ItemRef::Words>(which.value).text;
    const std::string wanted = kz::lower_text(text);
    std::vector<std::string> lowered;
    lowered.reserve(titles.size());
    for (const std::string& title : titles) lowered.push_back(kz::lower_text(title));
    // A whole title is tried before its words. With "Step response error" listed before "Step
    // response", the text "step response" selects the second, which the word search below would
    // not.
    for (std::size_t i = 0; i < lowered.size(); ++i)
        if (lowered[i] == wanted) return i;
    // Each word may stand anywhere in the title, in any order and inside a longer word: "resp
    // step" finds "Step response". The first title that holds them all is taken.
    const std::vector<std::string_view> words = words_of(wanted);
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        bool all = true;
        for (std::string_view w : words) {
            if (lowered[i].find(w) == std::string::npos) {
                all = false;
                break;
            }
        }
        if (all) return i;
    }
    return "nothing titled \"" + text + "\" on screen";
}

// Skips the symbol the page solves for, so Set cannot give a value to the unknown of a formula.
std::optional<std::size_t> set_input_index(const CapabilityPage& page, std::string_view input) {
    for (std::size_t i = 0; i < page.inputs.size(); ++i) {
        const std::string& symbol = page.inputs[i].symbol;
        if (page.target && symbol == *page.target) continue;
        if (action_text::ascii_equal(symbol, input)) return i;
    }
    return std::nullopt;
}

// Unlike set_input_index this includes the current target, so asking again for the symbol already
// being found succeeds.
std::optional<std::size_t> find_symbol_index(const CapabilityPage& page, std::string_view symbol) {
    for (std::size_t i = 0; i < page.inputs.size(); ++i)
        if (action_text::ascii_equal(page.inputs[i].symbol, symbol)) return i;
    return std::nullopt;
}

// Gives the index rather than the text, so that the caller can store the choice in its listed
// spelling.
std::optional<std::size_t> match_choice(const std::vector<std::string>& choices, std::string_view value) {
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (action_text::ascii_equal(choices[i], value)) return i;
    return std::nullopt;
}

}  // namespace kestro

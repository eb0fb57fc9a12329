// The help the interpreter says, and the example of the program's usage
// text, made of the loaded model's own capabilities, inputs and outputs: the
// capability open on screen when it has a number input, else the first such
// capability of the model's index.
#include <algorithm>
#include <cctype>

#include "ctrl/lib.h"
#include "kestro/data.h"
#include "kestro/intent.h"
#include "kz/pack.h"
#include "kz/text.h"

namespace kestro {

using namespace intent_detail;

namespace {

constexpr std::string_view kControlModel = "control_systems";

// What the examples of the help are made of.
struct HelpExamples {
    std::string title;   // the capability's title, as a name to open
    std::string symbol;  // a number input's symbol
    std::string value;   // a new value for it
    std::string output;  // the primary output's name
    std::string list;    // "set den to 1, 3, 2" when the capability has a list input
    std::string topic;   // a topic of the model, to search for
    std::string figure;  // how to enlarge a figure
};

// A title as words after "open the": its first letter in lower case unless
// the word is an abbreviation ("LQR", "DC gain").
std::string title_as_name(std::string_view title) {
    std::string out(title);
    if (out.size() >= 2 && std::isupper(static_cast<unsigned char>(out[0])) &&
        std::islower(static_cast<unsigned char>(out[1])))
        out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
    return out;
}

// The first required number input of a page with a value in digits.
const PageInput* number_input(const CapabilityPage& page) {
    for (const PageInput& in : page.inputs) {
        if (page.target && in.symbol == *page.target) continue;
        if (in.type == "number" && in.required && read_decimal(kz::trim_unicode_space(in.value))) return &in;
    }
    return nullptr;
}

std::string index_title(std::string_view key) {
    if (const IndexModel* index = index_model(kControlModel))
        for (const IndexTopic& topic : index->topics)
            for (const IndexCap& cap : topic.caps)
                if (cap.key == key) return cap.title;
    return std::string(key);
}

// The examples from the capability `key`, when its page has a number input.
std::optional<HelpExamples> examples_of(std::string_view key) {
    const auto page = load_capability_page(key);
    if (!page) return std::nullopt;
    const PageInput* in = number_input(*page);
    if (!in) return std::nullopt;
    HelpExamples out;
    out.title = title_as_name(index_title(key));
    out.symbol = in->symbol;
    const double value = *read_decimal(kz::trim_unicode_space(in->value));
    out.value = format_number(value == 0.0 ? 1.0 : 2.0 * value);
    ctrl::ensure_control_model();
    if (const kz::ProcedureSpec* spec = kz::find_procedure(ctrl::control_model().procedures, key)) {
        const auto primary = std::find_if(spec->outputs.begin(), spec->outputs.end(),
                                          [&](const kz::OutputSpec& o) { return o.symbol == spec->primary; });
        const kz::OutputSpec* output = primary != spec->outputs.end() ? &*primary
                                       : spec->outputs.empty()        ? nullptr
                                                                      : &spec->outputs.front();
        if (output) out.output = std::string(meaning_head(output->meaning));
    }
    if (!has_letter_or_digit(out.output)) out.output = "answer";
    for (const PageInput& list : page->inputs)
        if (list.type == "vector" && !list.value.empty()) {
            out.list = "set " + list.symbol + " to " + list.value;
            break;
        }
    return out;
}

HelpExamples help_examples(const ScreenView& view) {
    std::optional<HelpExamples> examples;
    if (view.view == "capability" && view.capability_ref) {
        const std::size_t slash = view.capability_ref->find('/');
        if (slash != std::string::npos && view.capability_ref->substr(0, slash) == kControlModel)
            examples = examples_of(view.capability_ref->substr(slash + 1));
    }
    const IndexModel* index = index_model(kControlModel);
    if (!examples && index)
        for (const IndexTopic& topic : index->topics) {
            for (const IndexCap& cap : topic.caps)
                if ((examples = examples_of(cap.key))) break;
            if (examples) break;
        }
    HelpExamples out = examples.value_or(HelpExamples{"model", "K", "2", "answer", {}, {}, {}});
    if (index && !index->topics.empty()) out.topic = kz::lower_text(index->topics.front().name);
    if (out.topic.empty()) out.topic = "a topic";
    out.figure = view.figures.empty() ? std::string("enlarge the first figure")
                                      : "show me the " + kz::lower_text(view.figures.front()) + " bigger";
    return out;
}

}  // namespace

std::string command_help_text(const ScreenView& view) {
    const HelpExamples e = help_examples(view);
    std::string set_examples = "\"set " + e.symbol + " to " + e.value + "\"";
    if (!e.list.empty()) set_examples += ", \"" + e.list + "\"";
    return "It understands: open a capability or a model (\"open the " + e.title + "\"), set an input (" +
           set_examples + "), change one from its value on screen (\"double " + e.symbol + "\", \"make " + e.symbol +
           " smaller\", \"increase " + e.symbol + " by 10%\", \"reduce " + e.symbol +
           " by a factor of 10\"), compute, reset to the worked example, search (\"search for " + e.topic +
           "\"), choose a result, enlarge a figure (\"" + e.figure +
           "\"), next or previous figure, close, go home, switch to light or dark mode, show or hide the "
           "navigation, scroll, take a screenshot (\"take a screenshot of the figures\"), copy the answer, say a "
           "value on screen (\"what is the " +
           e.output + "?\") and ask a question in words.";
}

std::string command_example() {
    const HelpExamples e = help_examples(ScreenView{});
    return "open the " + e.title + " and set " + e.symbol + " to " + e.value;
}

}  // namespace kestro

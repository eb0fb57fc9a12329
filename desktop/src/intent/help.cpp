// The help the interpreter says, and the example of the program's usage
// text, made of the loaded model's own capabilities, inputs and outputs: the
// capability open on screen when it has a number input, else the first such
// capability of the model's index.
#include <algorithm>
#include <array>
#include <cctype>

#include "ctrl/lib.h"
#include "ctrl/model.h"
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

// The first required number input of a page with a value in digits whose
// example changes (doubled, halved, 10% more, a tenth) keep within its bounds.
const PageInput* number_input(std::string_view key, const CapabilityPage& page) {
    ScreenView view;
    view.capability_ref = std::string(kControlModel) + "/" + std::string(key);
    for (const PageInput& in : page.inputs) {
        if (page.target && in.symbol == *page.target) continue;
        if (in.type != "number" || !in.required) continue;
        const auto value = read_decimal(kz::trim_unicode_space(in.value));
        if (!value || *value == 0.0) continue;
        ScreenInput input;
        input.symbol = in.symbol;
        input.meaning = in.meaning;
        static constexpr std::array<double, 4> kChanges = {2.0, 0.5, 1.1, 0.1};
        const bool keeps = std::all_of(kChanges.begin(), kChanges.end(), [&](double f) {
            return !bound_refusal(view, input, *value * f, format_number(*value * f));
        });
        if (keeps) return &in;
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

// The examples from the capability `key`: with a number input, or, when
// `lists` allows, with a list input alone.
std::optional<HelpExamples> examples_of(std::string_view key, bool lists) {
    const auto page = load_capability_page(key);
    if (!page) return std::nullopt;
    const PageInput* in = number_input(key, *page);
    const auto list = std::find_if(page->inputs.begin(), page->inputs.end(),
                                   [](const PageInput& i) { return i.type == "vector" && !i.value.empty(); });
    if (!in && !(lists && list != page->inputs.end())) return std::nullopt;
    HelpExamples out;
    out.title = title_as_name(index_title(key));
    if (in) {
        out.symbol = in->symbol;
        out.value = format_number(2.0 * *read_decimal(kz::trim_unicode_space(in->value)));
    }
    ctrl::ensure_control_model();
    // The primary output, or else the first, that has a name in words and is
    // no truth value; "answer" when none has.
    if (const kz::ProcedureSpec* spec = kz::find_procedure(ctrl::control_model().procedures, key)) {
        std::vector<const kz::OutputSpec*> order;
        for (const kz::OutputSpec& o : spec->outputs)
            if (o.symbol == spec->primary) order.push_back(&o);
        for (const kz::OutputSpec& o : spec->outputs) order.push_back(&o);
        for (const kz::OutputSpec* o : order) {
            const std::string name = spoken_name(o->meaning, o->symbol);
            const std::vector<std::string> stems = text_stems(name);
            const bool worded =
                name.find_first_of("|([{") != 0 && std::any_of(stems.begin(), stems.end(), [](const std::string& w) {
                    return w.size() >= 3 && std::any_of(w.begin(), w.end(), [](char c) {
                               return std::isalpha(static_cast<unsigned char>(c));
                           });
                });
            if (worded && !o->meaning.starts_with("true when")) {
                out.output = name;
                break;
            }
        }
    }
    if (!has_letter_or_digit(out.output)) out.output = "answer";
    if (list != page->inputs.end()) out.list = "set " + list->symbol + " to " + list->value;
    return out;
}

HelpExamples help_examples(const ScreenView& view) {
    std::optional<HelpExamples> examples;
    if (view.view == "capability" && view.capability_ref) {
        const std::size_t slash = view.capability_ref->find('/');
        if (slash != std::string::npos && view.capability_ref->substr(0, slash) == kControlModel)
            examples = examples_of(view.capability_ref->substr(slash + 1), true);
    }
    const IndexModel* index = index_model(kControlModel);
    if (!examples && index)
        for (const IndexTopic& topic : index->topics) {
            for (const IndexCap& cap : topic.caps)
                if ((examples = examples_of(cap.key, false))) break;
            if (examples) break;
        }
    HelpExamples out = examples.value_or(HelpExamples{"model", "K", "2", "answer", {}, {}, {}});
    if (index && !index->topics.empty()) out.topic = kz::lower_text(index->topics.front().name);
    if (out.topic.empty()) out.topic = "a topic";
    out.figure = view.figures.size() >= 2 ? "enlarge the second figure" : "enlarge the first figure";
    return out;
}

}  // namespace

std::string command_help_text(const ScreenView& view) {
    const HelpExamples e = help_examples(view);
    std::string sets;
    if (!e.symbol.empty()) sets = "\"set " + e.symbol + " to " + e.value + "\"";
    if (!e.list.empty()) sets += (sets.empty() ? "\"" : ", \"") + e.list + "\"";
    // Changes are shown on a number input; a page of lists alone names them.
    const std::string changes =
        e.symbol.empty() ? std::string("double, halve, increase by 10%, reduce by a factor of 10")
                         : "\"double " + e.symbol + "\", \"make " + e.symbol + " a bit smaller\", \"increase " +
                               e.symbol + " by 10%\", \"reduce " + e.symbol + " by a factor of 10\"";
    return "It understands: open a capability or a model (\"open the " + e.title + "\"), set an input (" + sets +
           "), change a number from its value on screen (" + changes +
           "), compute, reset to the worked example, search (\"search for " + e.topic +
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

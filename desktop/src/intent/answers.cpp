// Short questions about what the window shows ("what is the collector
// current?", "where am I", "what theme is this"), answered with one sentence
// from the screen view and no action. A question this reader cannot answer
// is left to the later readers, never failed.
#include <algorithm>
#include <array>

#include "kestro/data.h"
#include "kestro/intent.h"
#include "kz/text.h"

namespace kestro {

using namespace intent_detail;

namespace {

constexpr std::array<std::string_view, 9> kWhereQuestions = {
    "where am i",        "what's open",          "what is open",
    "what is this",      "what's on screen",     "what is on screen",
    "what page is this", "what am i looking at", "which capability is this"};
constexpr std::array<std::string_view, 19> kQuestionPhrases = {
    "what is",       "what's",   "whats",    "what are", "how much is", "how big is", "how large is",
    "how high is",   "tell me",  "show me",  "give me",  "read me",     "say",        "what does",
    "what value is", "what was", "how much", "what",     "value of"};
constexpr std::array<std::string_view, 20> kQuestionFillers = {
    "?",    "to",    "be",    "on",    "at",    "now",   "out",    "set",    "here",    "come",
    "used", "equal", "shown", "right", "given", "typed", "equals", "screen", "entered", "currently"};
constexpr std::size_t kMostTopicWords = 6;

ClauseOutcome say(std::string sentence) { return ClauseOutcome::result({}, std::move(sentence)); }

ClauseOutcome where(const ScreenView& view) {
    std::string path;
    for (const std::string& name : view.path) path += (path.empty() ? "" : " / ") + name;
    return say("On screen: " + (path.empty() ? std::string("the home page") : path) + ".");
}

bool contains_all(const std::vector<std::string>& words, const std::vector<std::string>& stems) {
    return std::all_of(stems.begin(), stems.end(), [&](const std::string& stem) {
        return std::find(words.begin(), words.end(), stem) != words.end();
    });
}

std::string with_unit(const std::string& unit) { return unit.empty() ? std::string() : " " + unit; }

}  // namespace

std::string value_sentence(const ScreenValue& value) {
    std::string name = value.symbol;
    if (!value.meaning.empty()) {
        const auto characters = kz::utf8_characters(value.meaning);
        name =
            kz::upper_text(characters.front()) + value.meaning.substr(characters.front().size()) + " " + value.symbol;
    }
    return name + " is " + value.value + with_unit(value.unit) + ".";
}

ClauseOutcome answer_from_screen(WordSpan clause, const ScreenView& view) {
    std::vector<CommandWord> asked;
    for (const CommandWord& w : clause)
        if (w.lower != "?") asked.push_back(w);
    if (std::find(kWhereQuestions.begin(), kWhereQuestions.end(), joined_lower(asked)) != kWhereQuestions.end())
        return where(view);

    const auto skip = longest_leading_phrase(clause, kQuestionPhrases);
    if (!skip) return ClauseOutcome::not_mine();
    std::vector<CommandWord> topic;
    for (const CommandWord& w : clause.subspan(*skip))
        if (!is_one_of(kQuestionFillers, w.lower)) topic.push_back(w);
    if (topic.empty()) return ClauseOutcome::not_mine();
    // A question with data is for the question reader.
    if (std::any_of(topic.begin(), topic.end(),
                    [](const CommandWord& w) { return is_plain_number(w.lower) || w.lower == "="; }))
        return ClauseOutcome::not_mine();
    const auto counted = std::count_if(topic.begin(), topic.end(), [](const CommandWord& w) {
        return !is_input_stop_word(w.lower) && has_letter_or_digit(w.lower);
    });
    if (static_cast<std::size_t>(counted) > kMostTopicWords) return ClauseOutcome::not_mine();

    std::string_view text;
    const std::string joined = joined_lower(topic);
    text = joined;
    while (text.starts_with("the ")) text.remove_prefix(4);
    while (text.starts_with("a ")) text.remove_prefix(2);

    if (text == "open" || text == "this" || text == "this page" || text == "where am i") return where(view);
    if (text == "mode" || text == "theme") return say(std::string("The ") + (view.dark ? "dark" : "light") + " theme.");
    if (view.view != "capability") return ClauseOutcome::not_mine();

    const bool refused = view.answer_state == "refused";
    if (text == "it" || text == "answer" || text == "result" || text == "output") {
        if (refused) return say("There is no number: " + view.answer_message);
        if (!view.answer_values.empty()) return say(value_sentence(view.answer_values.front()));
        return ClauseOutcome::not_mine();
    }

    const std::vector<std::string> query = content_words(topic);
    const ScreenValue* symbol_match = nullptr;
    for (const ScreenValue& value : view.answer_values) {
        const std::string symbol = kz::lower_text(value.symbol);
        if (std::any_of(topic.begin(), topic.end(), [&](const CommandWord& w) { return w.lower == symbol; })) {
            symbol_match = &value;
            break;
        }
    }
    std::vector<const ScreenValue*> candidates;
    std::vector<const ScreenValue*> exact;
    if (!query.empty())
        for (const ScreenValue& value : view.answer_values) {
            const auto meaning = meaning_words(value.meaning);
            if (!contains_all(meaning, query)) continue;
            candidates.push_back(&value);
            if (meaning == query) exact.push_back(&value);
        }

    const ScreenValue* chosen = nullptr;
    if (candidates.size() == 1 || (candidates.size() > 1 && exact.size() == 1)) {
        chosen = symbol_match ? symbol_match : (candidates.size() == 1 ? candidates.front() : exact.front());
    } else if (candidates.size() > 1) {
        std::string list;
        for (const ScreenValue* value : candidates)
            list += (list.empty() ? "" : ", ") + value->meaning + " (" + value->symbol + ")";
        return say("Which one: " + list + "?");
    } else if (symbol_match) {
        chosen = symbol_match;
    } else {
        if (refused && !query.empty() && view.capability_ref) {
            const std::size_t slash = view.capability_ref->find('/');
            if (slash != std::string::npos && view.capability_ref->substr(0, slash) == "control_systems") {
                if (const CapData* data = cap_data("control_systems", view.capability_ref->substr(slash + 1))) {
                    for (const Output& output : data->outputs) {
                        const std::string symbol = kz::lower_text(output.symbol);
                        const bool named = contains_all(meaning_words(output.meaning), query) ||
                                           std::any_of(topic.begin(), topic.end(),
                                                       [&](const CommandWord& w) { return w.lower == symbol; });
                        if (named)
                            return say("There is no " + output.meaning + " for these inputs: " + view.answer_message);
                    }
                }
            }
        }
        const InputMatch input = match_input(view.inputs, topic);
        if (const std::size_t* i = input.input()) {
            const ScreenInput& in = view.inputs[*i];
            return say(in.symbol + " (" + in.meaning + ") is set to " + in.value + with_unit(in.unit) + ".");
        }
        return ClauseOutcome::not_mine();
    }
    if (refused) return say("There is no " + chosen->meaning + " now: " + view.answer_message);
    return say(value_sentence(*chosen));
}

}  // namespace kestro

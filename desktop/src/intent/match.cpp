// Which input of the open capability a phrase names (by symbol, or by the
// words of its meaning), which choice of an input the words name, and the
// setting clause that names a choice but no input.
#include <algorithm>
#include <array>

#include "kestro/intent.h"
#include "kz/text.h"

namespace kestro {

using namespace intent_detail;

namespace {

constexpr std::array<std::string_view, 37> kInputStopWords = {
    "the",     "a",  "an",   "of", "for",  "to",   "my",    "this",  "that",  "its",   "it's", "please", "value",
    "me",      "on", "in",   "at", "is",   "be",   "and",   "now",   "input", "field", "box",  "number", "parameter",
    "setting", "so", "with", "by", "some", "just", "again", "there", "here",  "your",  "one"};

bool names_symbol(const CommandWord& word, std::string_view symbol) {
    if (kz::char_count(symbol) == 1) return word.raw == symbol;
    return word.lower == kz::lower_text(symbol);
}

bool contains(const std::vector<std::string>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// The choice keys: lower case without blanks, "-" and "_".
std::string choice_key(std::string_view choice) {
    std::string out;
    for (char c : kz::lower_text(choice))
        if (c != ' ' && c != '-' && c != '_') out += c;
    return out;
}

}  // namespace

namespace intent_detail {

bool is_input_stop_word(std::string_view lower) {
    return std::find(kInputStopWords.begin(), kInputStopWords.end(), lower) != kInputStopWords.end();
}

std::vector<std::string> content_words(WordSpan phrase) {
    std::vector<std::string> out;
    for (const CommandWord& w : phrase) {
        if (is_input_stop_word(w.lower)) continue;
        if (!has_letter_or_digit(w.lower)) continue;
        std::size_t start = 0;
        while (start <= w.lower.size()) {
            const std::size_t end = std::min(w.lower.find('-', start), w.lower.size());
            std::string stem = word_stem(std::string_view(w.lower).substr(start, end - start));
            if (!stem.empty()) out.push_back(std::move(stem));
            start = end + 1;
        }
    }
    return out;
}

std::vector<std::string> meaning_words(std::string_view meaning) { return text_stems(meaning); }

}  // namespace intent_detail

InputMatch match_input(const std::vector<ScreenInput>& inputs, WordSpan phrase) {
    if (inputs.empty() || phrase.empty()) return {};
    const std::vector<std::string> content = content_words(phrase);

    // Symbol pass: the first word that names a symbol decides.
    for (const CommandWord& word : phrase) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (!names_symbol(word, inputs[i].symbol)) continue;
            const std::string symbol_stem = word_stem(inputs[i].symbol);
            const auto meaning = meaning_words(inputs[i].meaning);
            for (const std::string& w : content)
                if (w != symbol_stem && !contains(meaning, w) && w != "input" && w != "value") return {};
            return InputMatch{i};
        }
    }

    // Meaning pass.
    if (content.empty()) return {};
    std::vector<std::size_t> candidates;
    std::vector<std::size_t> exact;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto meaning = meaning_words(inputs[i].meaning);
        if (meaning.empty()) continue;
        if (!std::all_of(content.begin(), content.end(), [&](const std::string& w) { return contains(meaning, w); }))
            continue;
        candidates.push_back(i);
        if (meaning == content) exact.push_back(i);
    }
    if (candidates.empty()) return {};
    if (candidates.size() == 1) return InputMatch{candidates.front()};
    if (exact.size() == 1) return InputMatch{exact.front()};
    std::string list;
    for (std::size_t i : candidates) {
        if (!list.empty()) list += ", ";
        list += inputs[i].symbol + " (" + inputs[i].meaning + ")";
    }
    return InputMatch{"\"" + phrase_text(phrase) + "\" fits more than one input: " + list + "; name it by its symbol"};
}

std::string phrase_text(WordSpan phrase) {
    std::string out;
    for (const CommandWord& w : phrase) {
        if (!out.empty()) out += ' ';
        out += w.raw;
    }
    return out;
}

std::optional<std::string> choice_value_of_input(const ScreenInput& input, WordSpan words) {
    if (input.type == "boolean") {
        const auto any = [&](std::initializer_list<std::string_view> list) {
            return std::any_of(words.begin(), words.end(), [&](const CommandWord& w) {
                return std::find(list.begin(), list.end(), w.lower) != list.end();
            });
        };
        if (any({"on", "true", "yes"})) return "true";
        if (any({"false", "off", "no"})) return "false";
        return std::nullopt;
    }
    if (input.choices.empty()) return std::nullopt;
    // The clause loses its blanks, "-" and "_" as the choices do, so a choice
    // typed as declared ("counter-clockwise") matches itself first.
    std::string text;
    for (const CommandWord& w : words) text += choice_key(w.lower);
    std::vector<const std::string*> order;
    for (const std::string& choice : input.choices) order.push_back(&choice);
    std::stable_sort(order.begin(), order.end(),
                     [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
    for (const std::string* choice : order) {
        const std::string key = choice_key(*choice);
        // A choice of blanks alone would match every clause.
        if (key.empty()) continue;
        if (text.find(key) != std::string::npos) return *choice;
    }
    return std::nullopt;
}

ClauseOutcome match_choice_value(bool verb, const ScreenView& view, WordSpan clause, std::size_t start) {
    if (!verb || view.inputs.empty()) return ClauseOutcome::not_mine();
    const WordSpan rest = start < clause.size() ? clause.subspan(start) : WordSpan{};
    const ScreenInput* found = nullptr;
    std::string value;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "choice") continue;
        auto chosen = choice_value_of_input(input, rest);
        if (!chosen) continue;
        if (found) return ClauseOutcome::not_mine();
        found = &input;
        value = std::move(*chosen);
    }
    if (!found) return ClauseOutcome::not_mine();
    return ClauseOutcome::one(new_set_action(found->symbol, std::move(value), std::nullopt));
}

}  // namespace kestro

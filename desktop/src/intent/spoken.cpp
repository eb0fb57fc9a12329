// Settings and questions said as speech rather than typed as settings: a
// polynomial in words ("s squared plus 6 s plus 8"), a choice picked by a
// verb of choosing ("go with plain P control"), a value said before the
// input it is for ("forty five degrees of lead"), a specification said with
// its verb ("settle within 2 s"), an input kept as it is ("same frequency"),
// a place asked for ("where do I find the log decrement?"), where a signal
// settles and where something crosses an axis. Each is read again in the form the other readers take
// ("set the denominator to s^2 + 6 s + 8", "what does y tend to"), so the
// checks of values and inputs are theirs.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kestro/data.h"
#include "kestro/intent.h"
#include "kz/text.h"

namespace kestro {

using namespace intent_detail;

namespace {

CommandWord word_of(std::string_view text) { return CommandWord{kz::lower_text(text), std::string(text)}; }

// The words of a text made as a typed command's words are.
Clause words_of_text(std::string_view text) { return command_words(space_marks(text)); }

bool is_variable(const CommandWord& w) { return w.raw == "s" || w.raw == "z"; }

// A power of the variable typed as one word: "s^2", "z^3".
bool is_typed_power(const CommandWord& w) {
    return w.raw.size() >= 3 && (w.raw[0] == 's' || w.raw[0] == 'z') && w.raw[1] == '^' &&
           std::all_of(w.raw.begin() + 2, w.raw.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the word is one of the words of the input's meaning, by stem.
bool in_meaning(const ScreenInput& input, std::string_view lower) {
    const std::vector<std::string> meaning = text_stems(input.meaning);
    const std::string stem = word_stem(lower);
    return std::find(meaning.begin(), meaning.end(), stem) != meaning.end();
}

// Only a result counts: a failure of the reading in another form would
// answer words the user did not say.
ClauseOutcome result_or_not_mine(ClauseOutcome outcome) {
    return outcome.is_result() ? std::move(outcome) : ClauseOutcome::not_mine();
}

// The words of a coefficient at `pos`: a number without a unit, or one
// whose "unit" is the variable after it ("6 s" of "6 s plus 8"); 0 when no
// coefficient begins there.
std::size_t coefficient_words(WordSpan clause, std::size_t pos) {
    const auto number = parse_number_words(clause, pos);
    if (!number) return 0;
    if (!number->unit) return number->words;
    if (number->words >= 2 && is_variable(clause[pos + number->words - 1])) return number->words - 1;
    return 0;
}

// The words from `begin` to `end` as a typed polynomial ("6 s plus 8" is
// "6s + 8"); none when a word is not a polynomial's.
std::optional<std::string> spoken_polynomial_text(WordSpan clause, std::size_t begin, std::size_t end) {
    std::string value;
    for (std::size_t i = begin; i < end;) {
        const CommandWord& w = clause[i];
        if (w.lower == "plus" || w.lower == "+") {
            value += " + ";
        } else if (w.lower == "minus" || w.lower == "-") {
            value += " - ";
        } else if (w.lower == "squared") {
            value += "^2";
        } else if (w.lower == "cubed") {
            value += "^3";
        } else if (is_variable(w) || is_typed_power(w)) {
            value += w.raw;
        } else if (const std::size_t words = coefficient_words(clause.first(end), i); words > 0) {
            value += parse_number_words(clause.first(end), i)->text;
            i += words;
            continue;
        } else {
            return std::nullopt;
        }
        ++i;
    }
    if (value.empty()) return std::nullopt;
    return value;
}

// "three over s plus three", "ten over s squared plus two s": a transfer
// function said in words, read as "set <words> to (3)/(s + 3)". Both sides
// must be polynomials said in words and one of them holds the variable.
ClauseOutcome spoken_ratio(WordSpan clause, const ScreenView& view) {
    const auto over =
        std::find_if(clause.begin(), clause.end(), [](const CommandWord& w) { return w.lower == "over"; });
    if (over == clause.end()) return ClauseOutcome::not_mine();
    const std::size_t at = static_cast<std::size_t>(over - clause.begin());
    const std::optional<std::string> below = spoken_polynomial_text(clause, at + 1, clause.size());
    if (!below) return ClauseOutcome::not_mine();
    // The numerator is the longest run of a polynomial's words before "over".
    std::size_t start = 1;
    std::optional<std::string> above;
    for (; start < at && !above; ++start) above = spoken_polynomial_text(clause, start, at);
    if (!above) return ClauseOutcome::not_mine();
    --start;
    const bool has_variable = std::any_of(clause.begin() + static_cast<std::ptrdiff_t>(start), clause.end(),
                                          [](const CommandWord& w) { return is_variable(w) || is_typed_power(w); });
    if (!has_variable) return ClauseOutcome::not_mine();
    Clause set(clause.begin(), clause.begin() + static_cast<std::ptrdiff_t>(start));
    if (!is_one_of(std::array<std::string_view, 4>{"set", "make", "change", "put"}, set.front().lower))
        set.insert(set.begin(), word_of("set"));
    if (set.back().lower == "is" || set.back().lower == "=" || set.back().lower == "be") set.pop_back();
    if (set.back().lower != "to") set.push_back(word_of("to"));
    for (CommandWord& w : words_of_text("(" + *above + ")/(" + *below + ")")) set.push_back(std::move(w));
    return result_or_not_mine(read_set(set, view));
}

}  // namespace

ClauseOutcome read_spoken_polynomial(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 6> kPolynomialWords = {"plus", "minus", "squared", "cubed", "+", "-"};
    if (view.inputs.empty()) return ClauseOutcome::not_mine();
    if (ClauseOutcome ratio = spoken_ratio(clause, view); !ratio.is_not_mine()) return ratio;
    const auto first_variable = std::find_if(clause.begin(), clause.end(),
                                             [](const CommandWord& w) { return is_variable(w) || is_typed_power(w); });
    if (first_variable == clause.end() || !has_any(clause, kPolynomialWords)) return ClauseOutcome::not_mine();
    // The value begins at the variable or at the number before it; words
    // before it name the input.
    std::size_t start = static_cast<std::size_t>(first_variable - clause.begin());
    for (std::size_t i = 0; i < start; ++i)
        if (const auto number = parse_number_words(clause, i); number && i + coefficient_words(clause, i) == start) {
            start = i;
            break;
        }
    const std::optional<std::string> value = spoken_polynomial_text(clause, start, clause.size());
    // Words other than a polynomial's: not one said in words.
    if (!value) return ClauseOutcome::not_mine();
    Clause set(clause.begin(), clause.begin() + static_cast<std::ptrdiff_t>(start));
    if (set.empty()) return ClauseOutcome::not_mine();
    if (!is_one_of(std::array<std::string_view, 4>{"set", "make", "change", "put"}, set.front().lower)) {
        set.insert(set.begin(), word_of("set"));
    }
    // "the polynomial is ...", "den = ...": the value follows "to" as it
    // would after "set".
    if (set.back().lower == "is" || set.back().lower == "=" || set.back().lower == "be") set.pop_back();
    if (set.back().lower != "to") set.push_back(word_of("to"));
    for (CommandWord& w : words_of_text(*value)) set.push_back(std::move(w));
    return result_or_not_mine(read_set(set, view));
}

namespace {

// "flip the feedback sign", "reverse the sign of the feedback", "invert the
// sign": a choice of two options turned to the other one. The words after
// the verb are small words and words of one choice's meaning or symbol; an
// empty choice turns from the default its meaning names ("(default
// negative)"), and is refused as empty when it names none.
ClauseOutcome choice_flipped(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 7> kFlipVerbs = {"flip", "reverse", "invert", "toggle",
                                                                   "swap", "switch",  "change"};
    static constexpr std::array<std::string_view, 5> kSmall = {"the", "of", "around", "round", "over"};
    if (clause.size() < 2 || !is_one_of(kFlipVerbs, clause[0].lower)) return ClauseOutcome::not_mine();
    // "switch the sign", "change the sign of the feedback": those verbs turn
    // a choice round only when its word "sign" is said, with nothing after
    // the choice's words ("switch to PI", "change the sign to positive" say
    // the option).
    if ((clause[0].lower == "switch" || clause[0].lower == "change") &&
        std::none_of(clause.begin() + 1, clause.end(), [](const CommandWord& w) { return w.lower == "sign"; }))
        return ClauseOutcome::not_mine();
    const ScreenInput* found = nullptr;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "choice" || input.choices.size() != 2) continue;
        const std::vector<std::string> meaning = meaning_words(meaning_head(input.meaning));
        const std::vector<std::string> symbol = text_stems(input.symbol);
        bool named = false;
        bool fits = true;
        for (const CommandWord& w : clause.subspan(1)) {
            if (is_one_of(kSmall, w.lower)) continue;
            const std::vector<std::string> stems = text_stems(w.lower);
            if (stems.empty()) continue;
            for (const std::string& stem : stems) {
                if (std::find(meaning.begin(), meaning.end(), stem) != meaning.end() ||
                    std::find(symbol.begin(), symbol.end(), stem) != symbol.end()) {
                    named = true;
                } else {
                    fits = false;
                }
            }
        }
        if (!named || !fits) continue;
        if (found) return ClauseOutcome::not_mine();
        found = &input;
    }
    if (!found) return ClauseOutcome::not_mine();
    std::string now = found->value;
    if (now.empty()) {
        const std::string lower = kz::lower_text(found->meaning);
        for (const std::string& choice : found->choices)
            if (lower.find("default " + kz::lower_text(choice)) != std::string::npos) now = choice;
    }
    const auto at = std::find(found->choices.begin(), found->choices.end(), now);
    if (at == found->choices.end())
        return ClauseOutcome::fail(found->symbol + " (" + found->meaning + ") is empty: say " +
                                   kz::join_text(found->choices, " or "));
    const std::string& other = found->choices[at == found->choices.begin() ? 1 : 0];
    return ClauseOutcome::one(new_set_action(found->symbol, other, std::nullopt));
}

// "change the feedback to positive", "set the test input to ramp": a verb,
// words naming a choice, "to" and one of its options. The words before "to"
// may fit other inputs as well ("feedback" of the feedback path's
// numerator); the option said decides, when it is an option of one choice
// only and those words are small words or words of that choice's meaning or
// symbol.
ClauseOutcome choice_named_to_option(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 5> kVerbs = {"change", "set", "switch", "turn", "make"};
    if (clause.size() < 4 || !is_one_of(kVerbs, clause[0].lower)) return ClauseOutcome::not_mine();
    const auto to =
        std::find_if(clause.begin() + 2, clause.end(), [](const CommandWord& w) { return w.lower == "to"; });
    if (to == clause.end() || to + 1 == clause.end()) return ClauseOutcome::not_mine();
    const WordSpan named(clause.begin() + 1, to);
    const WordSpan option(to + 1, clause.end());
    const ScreenInput* found = nullptr;
    std::string value;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "choice") continue;
        auto chosen = choice_value_of_input(input, option);
        if (!chosen) continue;
        if (found) return ClauseOutcome::not_mine();
        found = &input;
        value = std::move(*chosen);
    }
    if (!found) return ClauseOutcome::not_mine();
    const std::vector<std::string> meaning = meaning_words(meaning_head(found->meaning));
    const std::vector<std::string> symbol = text_stems(found->symbol);
    bool said = false;
    for (const CommandWord& w : named) {
        if (w.lower == "the" || w.lower == "its") continue;
        for (const std::string& stem : text_stems(w.lower)) {
            if (std::find(meaning.begin(), meaning.end(), stem) == meaning.end() &&
                std::find(symbol.begin(), symbol.end(), stem) == symbol.end())
                return ClauseOutcome::not_mine();
            said = true;
        }
    }
    // Besides the option, only small words after "to" ("to positive
    // feedback", "to a ramp").
    const std::vector<std::string> own = text_stems(value);
    for (const CommandWord& w : option)
        for (const std::string& stem : text_stems(w.lower))
            if (std::find(own.begin(), own.end(), stem) == own.end() &&
                std::find(meaning.begin(), meaning.end(), stem) == meaning.end() && !is_a_or_an(w.lower))
                return ClauseOutcome::not_mine();
    if (!said) return ClauseOutcome::not_mine();
    return ClauseOutcome::one(new_set_action(found->symbol, std::move(value), std::nullopt));
}

}  // namespace

ClauseOutcome read_choice_by_option(WordSpan clause, const ScreenView& view) {
    // Words that only say a choice is wanted, before its option.
    static constexpr std::array<std::string_view, 18> kLeads = {
        "switch to",       "switch over to",      "change to", "change it to", "make it",     "try it with", "try",
        "i'd like",        "i would like",        "give me",   "let's have",   "let us have", "go for",      "i want",
        "i'd rather have", "i would rather have", "i prefer",  "i'd prefer"};
    if (clause.empty() || view.inputs.empty()) return ClauseOutcome::not_mine();
    if (ClauseOutcome flipped = choice_flipped(clause, view); !flipped.is_not_mine()) return flipped;
    if (ClauseOutcome named = choice_named_to_option(clause, view); !named.is_not_mine()) return named;
    const std::size_t skip = longest_leading_phrase(clause, kLeads).value_or(0);
    if (skip >= clause.size()) return ClauseOutcome::not_mine();
    if (ClauseOutcome lone = match_lone_choice(view, clause.subspan(skip)); !lone.is_not_mine()) return lone;
    return refuse_unknown_controller(view, clause.subspan(skip));
}

namespace {

// The count an ordinal word says: "third", "10th" (typed as "10" "th"),
// "third-order" (the ordinal before a hyphen); its count and the words it
// takes.
struct OrdinalRead {
    std::uint64_t n = 0;
    std::size_t words = 0;
    std::string rest;  // the word after the hyphen of "third-order"
};

std::optional<OrdinalRead> ordinal_at(WordSpan clause, std::size_t i) {
    static constexpr std::array<std::string_view, 20> kWords = {
        "first",     "second",    "third",       "fourth",     "fifth",      "sixth",      "seventh",
        "eighth",    "ninth",     "tenth",       "eleventh",   "twelfth",    "thirteenth", "fourteenth",
        "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth", "twentieth"};
    static constexpr std::array<std::string_view, 4> kSuffixes = {"st", "nd", "rd", "th"};
    if (i >= clause.size()) return std::nullopt;
    if (i + 1 < clause.size() && is_one_of(kSuffixes, clause[i + 1].lower) && !clause[i].lower.starts_with('+'))
        if (const auto n = read_whole(clause[i].lower)) return OrdinalRead{*n, 2, {}};
    std::string_view word = clause[i].lower;
    std::string rest;
    if (const std::size_t hyphen = word.find('-'); hyphen != std::string_view::npos && hyphen + 1 < word.size()) {
        rest = std::string(word.substr(hyphen + 1));
        word = word.substr(0, hyphen);
    }
    for (std::size_t k = 0; k < kWords.size(); ++k)
        if (word == kWords[k]) return OrdinalRead{k + 1, 1, rest};
    return std::nullopt;
}

// The clause read again as "set <words> to <value words>".
Clause setting_of(WordSpan name, WordSpan value) {
    Clause set = {word_of("set")};
    set.insert(set.end(), name.begin(), name.end());
    set.push_back(word_of("to"));
    set.insert(set.end(), value.begin(), value.end());
    return set;
}

// The whole-number input the words name ("sample", "order", "number of
// stages"). A word of a moment in a sequence ("step", "instant", "tick")
// names the page's one sample index as "sample" does: on a page of a
// sampled response "the 5th step" counts samples, not the step input.
const ScreenInput* counted_input(const ScreenView& view, WordSpan name) {
    const InputMatch match = match_input(view.inputs, name);
    if (match.input() && view.inputs[*match.input()].type == "integer") return &view.inputs[*match.input()];
    static constexpr std::array<std::string_view, 6> kMoments = {"step",     "steps", "instant",
                                                                 "instants", "tick",  "ticks"};
    if (name.size() != 1 || !is_one_of(kMoments, name[0].lower)) return nullptr;
    const ScreenInput* sample = nullptr;
    for (const ScreenInput& in : view.inputs) {
        if (in.type != "integer" || !in_meaning(in, "sample")) continue;
        if (sample) return nullptr;
        sample = &in;
    }
    return sample;
}

// "the third sample", "second order please", "use a third-order
// approximation": an ordinal before words that name a whole-number input
// (a count, an order, a sample number) sets it to the ordinal's count.
// Words naming anything else ("the third figure") are not this step's.
ClauseOutcome ordinal_setting(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 22> kLeads = {
        "the",  "a",   "an",   "at",  "show", "jump", "go",   "to",  "use",  "make", "it",
        "look", "for", "take", "try", "me",   "set",  "move", "see", "with", "pick", "want"};
    static constexpr std::array<std::string_view, 5> kTrailing = {"please", "instead", "now", "then", "one"};
    std::size_t i = 0;
    while (i < clause.size() && is_one_of(kLeads, clause[i].lower)) ++i;
    const auto ordinal = ordinal_at(clause, i);
    if (!ordinal) return ClauseOutcome::not_mine();
    Clause name;
    if (!ordinal->rest.empty()) name.push_back(word_of(ordinal->rest));
    std::size_t end = clause.size();
    while (end > i + ordinal->words && is_one_of(kTrailing, clause[end - 1].lower)) --end;
    for (std::size_t k = i + ordinal->words; k < end; ++k) name.push_back(clause[k]);
    if (name.empty()) return ClauseOutcome::not_mine();
    const ScreenInput* input = counted_input(view, name);
    if (!input) return ClauseOutcome::not_mine();
    const Clause value = words_of_text(std::to_string(ordinal->n));
    const CommandWord symbol = word_of(input->symbol);
    return read_set(setting_of(WordSpan(&symbol, 1), value), view);
}

// "go to sample 10", "jump to sample 800": a move to a number of an input
// named by its words sets it; the bounds of the input still hold.
ClauseOutcome go_to_setting(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 5> kMoves = {"go to", "jump to", "move to", "skip to", "step to"};
    const auto skip = longest_leading_phrase(clause, kMoves);
    if (!skip) return ClauseOutcome::not_mine();
    std::size_t at = *skip;
    while (at < clause.size() && !parse_number_words(clause, at)) ++at;
    if (at == *skip || at == clause.size()) return ClauseOutcome::not_mine();
    const WordSpan name = clause.subspan(*skip, at - *skip);
    const InputMatch match = match_input(view.inputs, name);
    if (!match.input()) return ClauseOutcome::not_mine();
    return read_set(setting_of(name, clause.subspan(at)), view);
}

// "start from x0 = [1, 0]", "start from [0, 1]", "start the state at (2,
// -1)": where a response starts is the page's one initial-state input.
// "start from estimate 1 with variance 0.5", "begin with an estimate of 2":
// on a page with no initial-state input, a start said by inputs' names and
// numbers sets each named input. Every part must be a name of one input
// followed by its number, so "start from scratch" and a start said by a
// number alone are not this reader's.
ClauseOutcome start_by_names(WordSpan rest, const ScreenView& view) {
    static constexpr std::array<std::string_view, 4> kJoins = {"with", "and", "plus", ","};
    static constexpr std::array<std::string_view, 4> kArticles = {"a", "an", "the", "its"};
    std::vector<Action> actions;
    std::size_t at = 0;
    while (at < rest.size()) {
        while (at < rest.size() && is_one_of(kArticles, rest[at].lower)) ++at;
        const std::size_t name_begin = at;
        while (at < rest.size() && !parse_number_words(rest, at)) ++at;
        std::size_t name_end = at;
        if (name_end > name_begin && (rest[name_end - 1].lower == "of" || rest[name_end - 1].lower == "=")) --name_end;
        if (name_end == name_begin || at == rest.size()) return ClauseOutcome::not_mine();
        WordSpan name = rest.subspan(name_begin, name_end - name_begin);
        // Where the filter or the response starts is the previous value, so
        // a name several inputs share ("variance") is the previous one's
        // when exactly one input is that.
        Clause previous;
        const InputMatch match = match_input(view.inputs, name);
        if (match.error()) {
            previous.push_back(word_of("previous"));
            previous.insert(previous.end(), name.begin(), name.end());
            if (!match_input(view.inputs, previous).input()) return ClauseOutcome::fail(*match.error());
            name = previous;
        } else if (!match.input()) {
            return ClauseOutcome::not_mine();
        }
        std::size_t value_end = at + 1;
        while (value_end < rest.size() && !is_one_of(kJoins, rest[value_end].lower)) ++value_end;
        ClauseOutcome one = read_set(setting_of(name, rest.subspan(at, value_end - at)), view);
        if (!one.is_result()) return one.is_failure() ? one : ClauseOutcome::not_mine();
        actions.insert(actions.end(), one.actions.begin(), one.actions.end());
        at = value_end;
        if (at < rest.size()) ++at;  // the joining word
        if (at == rest.size() && value_end < rest.size()) return ClauseOutcome::not_mine();
    }
    if (actions.empty()) return ClauseOutcome::not_mine();
    return ClauseOutcome::result(std::move(actions));
}

ClauseOutcome start_from_setting(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 10> kStarts = {
        "start from",  "start at",   "start the state at", "start the state from", "start it from",
        "start it at", "begin from", "begin at",           "start with",           "begin with"};
    const auto skip = longest_leading_phrase(clause, kStarts);
    if (!skip || *skip >= clause.size()) return ClauseOutcome::not_mine();
    const ScreenInput* initial = nullptr;
    for (const ScreenInput& input : view.inputs) {
        if (!kz::lower_text(input.meaning).starts_with("initial")) continue;
        if (initial) return ClauseOutcome::not_mine();
        initial = &input;
    }
    if (!initial) return start_by_names(clause.subspan(*skip), view);
    const WordSpan rest = clause.subspan(*skip);
    // "x0 = [1, 0]": the input named again by its symbol.
    if (rest.size() > 2 && rest[0].raw == initial->symbol && rest[1].lower == "=") return read_set(rest, view);
    const CommandWord symbol = word_of(initial->symbol);
    return read_set(setting_of(WordSpan(&symbol, 1), rest), view);
}

// The value the page's worked example gives an input: the page opened
// afresh shows it. None when no capability page is open or the example
// leaves the input empty.
std::optional<std::string> worked_example_value(const ScreenView& view, const ScreenInput& input) {
    constexpr std::string_view kControlPrefix = "control_systems/";
    if (!view.capability_ref || !view.capability_ref->starts_with(kControlPrefix)) return std::nullopt;
    const auto page = load_capability_page(std::string_view(*view.capability_ref).substr(kControlPrefix.size()));
    if (!page) return std::nullopt;
    for (const PageInput& in : page->inputs) {
        if (in.symbol != input.symbol || kz::trim_unicode_space(in.example_value).empty()) continue;
        if (input.has_unit && !in.example_unit.empty() && in.example_unit != input.unit)
            return in.example_value + " " + in.example_unit;
        return in.example_value;
    }
    return std::nullopt;
}

// "V back to 1", "put X back to 2", "bring T back at 0.5", "return V to 1":
// a move back to a value sets the input named before it to that value. Said
// without a value ("put tau back", "V back to its original value") the input
// goes back to the worked example's value, and only where that value is
// known. The name must be an input of the page, so "go back to the inputs"
// and "back to the home screen" are not this reader's.
ClauseOutcome back_setting(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 9> kVerbs = {"put", "bring", "move",   "set",   "turn",
                                                               "get", "take",  "change", "switch"};
    static constexpr std::array<std::string_view, 5> kTrailing = {"please", "again", "now", "then", "instead"};
    static constexpr std::array<std::string_view, 8> kExampleWords = {"its",     "the",   "default", "original",
                                                                      "initial", "value", "worked",  "example"};
    static constexpr std::array<std::string_view, 4> kExampleNames = {"default", "original", "initial", "worked"};
    std::size_t end = clause.size();
    while (end > 0 && is_one_of(kTrailing, clause[end - 1].lower)) --end;
    const WordSpan said = clause.first(end);
    std::size_t begin = 0;
    std::size_t back = said.size();
    for (std::size_t i = 0; i < said.size(); ++i)
        if (said[i].lower == "back") {
            back = i;
            break;
        }
    WordSpan name;
    WordSpan value;
    if (back < said.size()) {
        while (begin < back && is_one_of(kVerbs, said[begin].lower)) ++begin;
        // "put back V": the name after "back", with no value.
        if (begin == back) {
            if (back == 0) return ClauseOutcome::not_mine();
            name = said.subspan(back + 1);
        } else {
            name = said.subspan(begin, back - begin);
            const WordSpan rest = said.subspan(back + 1);
            if (!rest.empty()) {
                if (rest[0].lower != "to" && rest[0].lower != "at") return ClauseOutcome::not_mine();
                value = rest.subspan(1);
                if (value.empty()) return ClauseOutcome::not_mine();
            }
        }
    } else if (said.size() >= 4 && said[0].lower == "return") {
        // "return V to 1": the verb alone says the move back.
        std::size_t to = 1;
        while (to < said.size() && said[to].lower != "to") ++to;
        if (to == 1 || to + 1 >= said.size()) return ClauseOutcome::not_mine();
        name = said.subspan(1, to - 1);
        value = said.subspan(to + 1);
    } else {
        return ClauseOutcome::not_mine();
    }
    if (name.empty()) return ClauseOutcome::not_mine();
    // "back to its original value": the worked example's value by its name.
    const bool names_example = !value.empty() && std::all_of(value.begin(), value.end(), [](const CommandWord& w) {
        return is_one_of(kExampleWords, w.lower);
    }) && std::any_of(value.begin(), value.end(), [](const CommandWord& w) {
        return is_one_of(kExampleNames, w.lower);
    });
    const ScreenInput* input = nullptr;
    if (name.size() == 1 && (name[0].lower == "it" || name[0].lower == "that")) {
        input = last_set_input(view);
    } else {
        const InputMatch match = match_input(view.inputs, name);
        if (const auto* error = match.error()) return ClauseOutcome::fail(*error);
        if (const auto* index = match.input()) input = &view.inputs[*index];
    }
    if (!input) return ClauseOutcome::not_mine();
    const CommandWord symbol = word_of(input->symbol);
    if (!value.empty() && !names_example) return read_set(setting_of(WordSpan(&symbol, 1), value), view);
    const auto example = worked_example_value(view, *input);
    if (!example)
        return ClauseOutcome::fail("the worked example gives no value of " + input->symbol +
                                   " to go back to; say the value (\"set " + input->symbol + " to ...\")");
    return ClauseOutcome::one(act::Set{input->symbol, *example, std::nullopt});
}

}  // namespace

ClauseOutcome read_said_position(WordSpan clause, const ScreenView& view) {
    if (clause.empty() || view.inputs.empty()) return ClauseOutcome::not_mine();
    if (ClauseOutcome ordinal = ordinal_setting(clause, view); !ordinal.is_not_mine()) return ordinal;
    if (ClauseOutcome moved = go_to_setting(clause, view); !moved.is_not_mine()) return moved;
    if (ClauseOutcome back = back_setting(clause, view); !back.is_not_mine()) return back;
    return start_from_setting(clause, view);
}

ClauseOutcome read_output_at_position(WordSpan clause, ScreenView& view) {
    static constexpr std::array<std::string_view, 4> kPlaces = {"at", "for", "on", "after"};
    std::vector<CommandWord> words;
    for (const CommandWord& w : clause)
        if (w.lower != "?") words.push_back(w);
    if (view.view != "capability" || words.size() < 3) return ClauseOutcome::not_mine();
    std::size_t place = 1;
    while (place < words.size() && !is_one_of(kPlaces, words[place].lower)) ++place;
    if (place + 1 >= words.size()) return ClauseOutcome::not_mine();
    const WordSpan where = WordSpan(words).subspan(place + 1);
    // The place: an ordinal of a counted input ("the third sample") or its
    // name and number ("sample 4").
    std::optional<ClauseOutcome> setting;
    if (ordinal_at(where, where[0].lower == "the" ? 1 : 0)) {
        ClauseOutcome ordinal = ordinal_setting(where, view);
        if (ordinal.is_not_mine()) return ordinal;
        setting = std::move(ordinal);
    } else {
        const std::size_t last = where.size() - 1;
        const auto number = parse_number_words(where, last);
        std::size_t name_begin = where[0].lower == "the" ? 1 : 0;
        if (!number || number->unit || last <= name_begin) return ClauseOutcome::not_mine();
        const ScreenInput* input = counted_input(view, where.subspan(name_begin, last - name_begin));
        if (!input) return ClauseOutcome::not_mine();
        const CommandWord symbol = word_of(input->symbol);
        setting = read_set(setting_of(WordSpan(&symbol, 1), where.subspan(last)), view);
    }
    // The question: the words before the place, asked as "what is ...".
    std::size_t ask_begin = 0;
    while (ask_begin < place && (words[ask_begin].lower == "and" || words[ask_begin].lower == "so")) ++ask_begin;
    Clause question(words.begin() + static_cast<std::ptrdiff_t>(ask_begin),
                    words.begin() + static_cast<std::ptrdiff_t>(place));
    if (question.empty()) return ClauseOutcome::not_mine();
    if (!is_one_of(kValueAskingWords, question[0].lower)) {
        if (question[0].lower != "the") question.insert(question.begin(), word_of("the"));
        question.insert(question.begin(), {word_of("what"), word_of("is")});
    }
    question.push_back(word_of("?"));
    // Only words that name a value on screen ask for it; the setting is
    // checked after, so a place out of bounds refuses the question.
    // A word of any value ("value at the 5th step", "the response at the
    // first sample") asks what "the answer" names: the page's result.
    ScreenView now = view;
    if (!answer_from_screen(question, now).is_result()) {
        static constexpr std::array<std::string_view, 4> kAnyValue = {"value", "result", "response", "answer"};
        if (question.size() != 5 || question[2].lower != "the" || !is_one_of(kAnyValue, question[3].lower))
            return ClauseOutcome::not_mine();
        question[3] = word_of("answer");
        now = view;
        if (!answer_from_screen(question, now).is_result()) return ClauseOutcome::not_mine();
    }
    if (!setting->is_result()) return std::move(*setting);
    ScreenView then = view;
    for (const Action& action : setting->actions) apply_to_screen_view(then, action);
    refresh_screen_view(then);
    ClauseOutcome answer = answer_from_screen(question, then);
    if (!answer.is_result() || !answer.say) return ClauseOutcome::not_mine();
    return ClauseOutcome::result(std::move(setting->actions), std::move(answer.say));
}

namespace {

// "turn off the integral action", "no derivative", "drop the derivative
// term": a term of a PID controller taken out. Where the page has the gain
// of that term as an input ("integral gain"), the gain is set to 0; where it
// has a choice of controller types named by their terms' letters (P, PI,
// PID), the type without the term's letter is chosen when it is one of the
// choices, and refused with the choices when it is not. Elsewhere the words
// are not this reader's.
// "we dropped the derivative", "I added integral action": a term said taken
// out or put in, by its speaker in the past, is the change said as an order.
Clause term_order(WordSpan clause) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kPast = {
        {{"dropped", "drop"},
         {"removed", "remove"},
         {"disabled", "disable"},
         {"eliminated", "eliminate"},
         {"added", "add"},
         {"included", "include"},
         {"enabled", "enable"},
         {"introduced", "introduce"}}};
    Clause order(clause.begin(), clause.end());
    if (order.size() < 3 || !(order[0].lower == "we" || order[0].lower == "i" || order[0].lower == "they"))
        return order;
    std::size_t at = 1;
    if (order[at].lower == "have" || order[at].lower == "'ve" || order[at].lower == "just") ++at;
    if (at + 1 < order.size() && order[at].lower == "just") ++at;
    for (const auto& [past, verb] : kPast)
        if (order[at].lower == past) {
            Clause out = {CommandWord{std::string(verb), std::string(verb)}};
            out.insert(out.end(), order.begin() + static_cast<std::ptrdiff_t>(at + 1), order.end());
            return out;
        }
    return order;
}

// "turn off the X", "switch the X off", or one of `verbs` first ("drop
// the X", "add X"): where the words after the verb begin and where they
// end (before a closing `state` word), or nothing.
std::optional<std::pair<std::size_t, std::size_t>> switched_span(WordSpan clause, std::string_view state,
                                                                 std::span<const std::string_view> verbs) {
    if (clause.size() >= 2 && (clause[0].lower == "turn" || clause[0].lower == "switch")) {
        if (clause[1].lower == state) return std::pair<std::size_t, std::size_t>{2, clause.size()};
        if (clause.back().lower == state) return std::pair<std::size_t, std::size_t>{1, clause.size() - 1};
        return std::nullopt;
    }
    if (!clause.empty() && is_one_of(verbs, clause[0].lower))
        return std::pair<std::size_t, std::size_t>{1, clause.size()};
    return std::nullopt;
}

// The page's choice of controller type named by its terms' letters (P, PI,
// PID, ...), with one of them on screen; or nothing.
const ScreenInput* controller_type_input(const ScreenView& view) {
    const auto terms_letters = [](const std::string& c) {
        return !c.empty() && c[0] == 'P' && c.find_first_not_of("PID") == std::string::npos;
    };
    for (const ScreenInput& input : view.inputs)
        if (input.type == "choice" && !input.choices.empty() &&
            std::find(input.choices.begin(), input.choices.end(), input.value) != input.choices.end() &&
            std::all_of(input.choices.begin(), input.choices.end(), terms_letters))
            return &input;
    return nullptr;
}

ClauseOutcome term_off(WordSpan said, const ScreenView& view) {
    const Clause ordered = term_order(said);
    const WordSpan clause(ordered);
    static constexpr std::array<std::string_view, 6> kOffVerbs = {"drop",    "remove",    "disable",
                                                                  "without", "eliminate", "no"};
    static constexpr std::array<std::string_view, 4> kTermWords = {"action", "term", "part", "gain"};
    const std::optional<std::pair<std::size_t, std::size_t>> span = switched_span(clause, "off", kOffVerbs);
    if (!span) return ClauseOutcome::not_mine();
    std::size_t at = span->first;
    const std::size_t end = span->second;
    if (at < end && clause[at].lower == "the") ++at;
    if (at >= end) return ClauseOutcome::not_mine();
    const std::string& term = clause[at].lower;
    if (term != "integral" && term != "derivative") return ClauseOutcome::not_mine();
    ++at;
    if (at < end && is_one_of(kTermWords, clause[at].lower)) ++at;
    if (at != end) return ClauseOutcome::not_mine();
    const std::string gain = term + " gain";
    for (const ScreenInput& input : view.inputs)
        if (input.type != "choice" && kz::lower_text(meaning_head(input.meaning)).starts_with(gain))
            return ClauseOutcome::one(new_set_action(input.symbol, "0", std::nullopt));
    const char letter = term == "integral" ? 'I' : 'D';
    if (const ScreenInput* found = controller_type_input(view)) {
        const ScreenInput& input = *found;
        std::string without = input.value;
        std::erase(without, letter);
        const std::string listed = kz::join_text(input.choices, ", ");
        if (without == input.value)
            return ClauseOutcome::fail("the " + std::string(meaning_head(input.meaning)) + " is " + input.value +
                                       ", which has no " + term + " action");
        if (std::find(input.choices.begin(), input.choices.end(), without) == input.choices.end())
            return ClauseOutcome::fail(input.value + " without its " + term + " action is " + without +
                                       ", which is not one of the choices: " + listed);
        return ClauseOutcome::one(new_set_action(input.symbol, without, std::nullopt));
    }
    return ClauseOutcome::not_mine();
}

// "add derivative action", "include the integral term", "turn on the
// derivative action", "make it PI by adding integral action" is not read: a
// term of a PID controller put in. Where the page has a choice of controller
// types named by their terms' letters (P, PI, PID), the type with the term's
// letter added (in the order P, I, D) is chosen when it is one of the
// choices, and refused with the choices when it is not ("PD"). Where the
// page has the term's gain as an input, no value was said for it, so the
// clause is refused asking for one. Elsewhere the words are not this
// reader's.
ClauseOutcome term_on(WordSpan said, const ScreenView& view) {
    const Clause ordered = term_order(said);
    const WordSpan clause(ordered);
    static constexpr std::array<std::string_view, 5> kOnVerbs = {"add", "include", "enable", "introduce", "with"};
    static constexpr std::array<std::string_view, 4> kTermWords = {"action", "term", "part", "control"};
    const std::optional<std::pair<std::size_t, std::size_t>> span = switched_span(clause, "on", kOnVerbs);
    if (!span) return ClauseOutcome::not_mine();
    std::size_t at = span->first;
    const std::size_t end = span->second;
    if (at == 1 && clause.size() > 2 && clause[0].lower == "add" && clause[1].lower == "in") at = 2;  // "add in"
    if (at < end && (clause[at].lower == "the" || clause[at].lower == "some" || is_a_or_an(clause[at].lower))) ++at;
    if (at >= end) return ClauseOutcome::not_mine();
    const std::string& term = clause[at].lower;
    if (term != "integral" && term != "derivative") return ClauseOutcome::not_mine();
    ++at;
    // "with derivative" alone is too short to be sure of: "with" needs the
    // term's word after it.
    const bool term_word = at < end && is_one_of(kTermWords, clause[at].lower);
    if (term_word) ++at;
    // "... to the controller", "... to it".
    static constexpr std::array<std::string_view, 4> kTo = {"to", "in", "into", "for"};
    static constexpr std::array<std::string_view, 5> kOwner = {"it", "controller", "loop", "tuning", "regulator"};
    if (at < end && is_one_of(kTo, clause[at].lower)) {
        std::size_t next = at + 1;
        if (next < end && clause[next].lower == "the") ++next;
        if (next + 1 == end && is_one_of(kOwner, clause[next].lower)) at = end;
    }
    if (at != end || (clause[0].lower == "with" && !term_word)) return ClauseOutcome::not_mine();
    const std::string gain = term + " gain";
    for (const ScreenInput& input : view.inputs)
        if (input.type != "choice" && kz::lower_text(meaning_head(input.meaning)).starts_with(gain))
            return ClauseOutcome::fail("say the " + gain + " to use: \"set " + input.symbol + " to ...\"");
    const char letter = term == "integral" ? 'I' : 'D';
    if (const ScreenInput* found = controller_type_input(view)) {
        const ScreenInput& input = *found;
        const std::string listed = kz::join_text(input.choices, ", ");
        if (input.value.find(letter) != std::string::npos)
            return ClauseOutcome::fail("the " + std::string(meaning_head(input.meaning)) + " is " + input.value +
                                       ", which has " + term + " action already");
        std::string with;
        for (const char c : std::string_view("PID"))
            if (c == letter || input.value.find(c) != std::string::npos) with += c;
        if (std::find(input.choices.begin(), input.choices.end(), with) == input.choices.end())
            return ClauseOutcome::fail(input.value + " with " + term + " action is " + with +
                                       ", which is not one of the choices: " + listed);
        return ClauseOutcome::one(new_set_action(input.symbol, with, std::nullopt));
    }
    return ClauseOutcome::not_mine();
}

}  // namespace

ClauseOutcome read_spoken_choice(WordSpan clause, const ScreenView& view) {
    if (ClauseOutcome flipped = choice_flipped(clause, view); !flipped.is_not_mine()) return flipped;
    if (ClauseOutcome off = term_off(clause, view); !off.is_not_mine()) return off;
    if (ClauseOutcome on = term_on(clause, view); !on.is_not_mine()) return on;
    // "do PI", "let's do PID": "do" with an option chooses it too.
    static constexpr std::array<std::string_view, 11> kChoose = {"use",  "pick", "choose", "select", "take", "switch",
                                                                 "swap", "opt",  "go",     "let's",  "do"};
    static constexpr std::array<std::string_view, 16> kFillers = {
        "with", "to",   "for",    "do",   "the", "a",       "an",   "plain",
        "just", "only", "simple", "pure", "one", "instead", "then", "straight"};
    if (clause.size() < 2 || !is_one_of(kChoose, clause[0].lower)) return ClauseOutcome::not_mine();
    // "go", "switch" and "swap" choose only with "with", "to" or "for" ("go
    // with PI", "switch to PID", "swap to PID").
    static constexpr std::array<std::string_view, 4> kNeedParticle = {"go", "switch", "swap", "opt"};
    if (is_one_of(kNeedParticle, clause[0].lower) &&
        !(clause[1].lower == "with" || clause[1].lower == "to" || clause[1].lower == "for"))
        return ClauseOutcome::not_mine();
    const ScreenInput* found = nullptr;
    std::string value;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "choice") continue;
        auto chosen = choice_value_of_input(input, clause.subspan(1));
        if (!chosen) continue;
        if (found) return ClauseOutcome::not_mine();
        found = &input;
        value = std::move(*chosen);
    }
    if (!found) {
        // "switch to the 5 % band", "pick a 2 % criterion": a value and then
        // the name of the input it is for, after a verb of choosing, set it
        // as they do after "use".
        std::size_t at = 1;
        if (at < clause.size() && (clause[at].lower == "with" || clause[at].lower == "for" ||
                                   (clause[at].lower == "to" && clause[0].lower != "go")))
            ++at;
        while (at < clause.size() && (is_a_or_an(clause[at].lower) || clause[at].lower == "the")) ++at;
        if (clause[0].lower != "use" && at > 1 && at < clause.size())
            if (const auto number = parse_number_words(clause, at); number && at + number->words < clause.size()) {
                Clause use = {word_of("use")};
                use.insert(use.end(), clause.begin() + static_cast<std::ptrdiff_t>(at), clause.end());
                if (ClauseOutcome set = read_set(use, view); set.is_result()) return set;
            }
        return refuse_unknown_controller(view, clause.subspan(1));
    }
    // Every other word is a small word or a word of the input's meaning
    // ("control" of "controller type"), so "use PI tuning rules" is none.
    const Clause option = words_of_text(value);
    for (const CommandWord& w : clause.subspan(1)) {
        if (is_one_of(kFillers, w.lower) || in_meaning(*found, w.lower)) continue;
        if (std::any_of(option.begin(), option.end(), [&](const CommandWord& o) { return o.lower == w.lower; }))
            continue;
        return ClauseOutcome::not_mine();
    }
    return ClauseOutcome::one(new_set_action(found->symbol, std::move(value), std::nullopt));
}

namespace {

// Words after a value that say it is a limit the design must meet ("5% overshoot max").
constexpr std::array<std::string_view, 6> kBoundWords = {"max", "maximum", "tops", "or", "less", "most"};

// "forty five degrees of lead", "5% overshoot max", "2 s settling time": a
// number first, its unit, an optional "of", then words naming an input, read
// as "set <words> to <number>".
ClauseOutcome value_first(WordSpan clause, const ScreenView& view) {
    if (clause.empty()) return ClauseOutcome::not_mine();
    const auto number = parse_number_words(clause, 0);
    if (!number || number->words >= clause.size()) return ClauseOutcome::not_mine();
    std::size_t start = number->words;
    if (clause[start].lower == "of") ++start;
    std::size_t end = clause.size();
    if (end > start && clause[end - 1].lower == "?") return ClauseOutcome::not_mine();
    // "max", "at most", "or less" after the name.
    while (end > start && (is_one_of(kBoundWords, clause[end - 1].lower) ||
                           (clause[end - 1].lower == "at" && end < clause.size() && clause[end].lower == "most")))
        --end;
    if (end == start) return ClauseOutcome::not_mine();
    // "35 degrees of lead at 20 rad/s": a second value after "at" whose unit
    // alone names another input of the page.
    std::optional<std::size_t> at;
    for (std::size_t i = start + 1; i + 1 < end && !at; ++i)
        if (clause[i].lower == "at" && parse_number_words(clause, i + 1)) at = i;
    Clause names(clause.begin() + static_cast<std::ptrdiff_t>(start),
                 clause.begin() + static_cast<std::ptrdiff_t>(at.value_or(end)));
    // The words must name an input by its meaning, never a symbol that would
    // read "5 K" as a value for K.
    const InputMatch match = match_input(view.inputs, names);
    if (!match.input() || looks_like_symbol(names)) return ClauseOutcome::not_mine();
    // A plain number before an input's symbol ("at 3 tau", "2 theta") or
    // before the plural of a quantity counted in a unit ("3 time
    // constants") is a multiple of that input, the value of some other
    // one, never the input's own value.
    if (!number->unit) {
        const bool symbol =
            names.size() == 1 && std::any_of(view.inputs.begin(), view.inputs.end(), [&](const ScreenInput& in) {
                return kz::lower_text(in.symbol) == names[0].lower;
            });
        const std::string& last = names.back().lower;
        const bool plural = last.size() > 3 && last.ends_with('s') && !last.ends_with("ss");
        const ScreenInput& named = view.inputs[*match.input()];
        bool in_unit = false;
        for (const std::string_view word : blank_words(named.meaning))
            if (named_unit(word)) in_unit = true;
        if (symbol || (plural && in_unit)) return ClauseOutcome::not_mine();
    }
    Clause set = {word_of("set")};
    set.insert(set.end(), names.begin(), names.end());
    set.push_back(word_of("to"));
    set.insert(set.end(), clause.begin(), clause.begin() + static_cast<std::ptrdiff_t>(number->words));
    ClauseOutcome first = result_or_not_mine(read_set(set, view));
    if (!at || !first.is_result()) return first;
    const std::string& named = view.inputs[*match.input()].symbol;
    auto second = read_value_by_unit(clause.subspan(*at + 1, end - *at - 1), view, {named});
    if (!second || !second->is_result()) return ClauseOutcome::not_mine();
    for (Action& action : second->actions) first.actions.push_back(std::move(action));
    return first;
}

// "I want 35 degrees of lead", "give me forty degrees of lead": the words of
// a wish before a value said first; none when no number follows them.
std::size_t wish_words(WordSpan clause) {
    static constexpr std::array<std::string_view, 9> kWishes = {
        "i want", "i'd like", "id like", "i would like", "i need", "we need", "we want", "give me", "i'm after"};
    for (std::string_view wish : kWishes) {
        const auto at = find_phrase(clause, wish);
        const std::size_t length = static_cast<std::size_t>(std::count(wish.begin(), wish.end(), ' ')) + 1;
        if (at && *at == 0 && length < clause.size() && parse_number_words(clause, length)) return length;
    }
    return 0;
}

// "settle within 2 s", "rise in under 0.5 s", "overshoot by at most 5%": a
// verb of a response's specification, then its value, read as the setting
// of the time (or overshoot) the verb names.
ClauseOutcome specification_verb(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kVerbs = {
        {{"settle", "settling time"},
         {"settles", "settling time"},
         {"rise", "rise time"},
         {"rises", "rise time"},
         {"peak", "peak time"},
         {"peaks", "peak time"},
         {"overshoot", "overshoot"}}};
    static constexpr std::array<std::string_view, 10> kBetween = {"within", "in",   "under", "by",   "at",
                                                                  "inside", "most", "no",    "more", "than"};
    if (clause.size() < 3) return ClauseOutcome::not_mine();
    std::string_view noun;
    for (const auto& [verb, name] : kVerbs)
        if (clause[0].lower == verb) noun = name;
    if (noun.empty()) return ClauseOutcome::not_mine();
    std::size_t at = 1;
    while (at < clause.size() && is_one_of(kBetween, clause[at].lower)) ++at;
    if (at == 1 || at >= clause.size()) return ClauseOutcome::not_mine();
    const auto number = parse_number_words(clause, at);
    if (!number) return ClauseOutcome::not_mine();
    for (std::size_t i = at + number->words; i < clause.size(); ++i)
        if (!is_one_of(kBoundWords, clause[i].lower)) return ClauseOutcome::not_mine();
    Clause set = words_of_text("set the " + std::string(noun) + " to");
    set.insert(set.end(), clause.begin() + static_cast<std::ptrdiff_t>(at),
               clause.begin() + static_cast<std::ptrdiff_t>(at + number->words));
    return result_or_not_mine(read_set(set, view));
}

// "same frequency", "keep the frequency", "leave tau as it is", "don't
// change Kd", "Ki unchanged", "Ki stays the same", "tau as before": an input
// named by its meaning or symbol stays; nothing is done for it.
ClauseOutcome kept_input(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 5> kEnds = {"as", "it", "is", "unchanged", "alone"};
    // Words after the name that say it stays.
    static constexpr std::array<std::string_view, 10> kStays = {"unchanged", "untouched", "stays", "remains", "same",
                                                                "the",       "as",        "it",    "is",      "before"};
    if (clause.size() < 2) return ClauseOutcome::not_mine();
    const std::string& head = clause[0].lower;
    std::size_t begin = 1;
    std::size_t end = clause.size();
    if (head == "same" || head == "keep" || head == "leave") {
        if (head != "same")
            while (end > 1 && is_one_of(kEnds, clause[end - 1].lower)) --end;
    } else if ((head == "don't" || head == "dont") && (clause[1].lower == "change" || clause[1].lower == "touch")) {
        begin = 2;
    } else if (head == "do" && clause.size() > 2 && clause[1].lower == "not" &&
               (clause[2].lower == "change" || clause[2].lower == "touch")) {
        begin = 3;
    } else {
        // The name first: its last words say it stays, and end in one of
        // "unchanged", "untouched", "same", "before", "stays", "remains", "is".
        static constexpr std::array<std::string_view, 7> kLast = {"unchanged", "untouched", "same", "before",
                                                                  "stays",     "remains",   "is"};
        // A question ("is Ki the same?", "does tau stay unchanged") is no
        // wish to keep it.
        if (!is_one_of(kLast, clause.back().lower) || is_one_of(kQuestionOpeners, head))
            return ClauseOutcome::not_mine();
        while (end > 1 && is_one_of(kStays, clause[end - 1].lower)) --end;
        // "as is", "as it is" and "as before" need their "as"; "the same"
        // after "stays" or alone.
        const WordSpan tail = clause.subspan(end);
        if ((tail.back().lower == "is" || tail.back().lower == "before") && tail.front().lower != "as" &&
            tail.front().lower != "stays" && tail.front().lower != "remains")
            return ClauseOutcome::not_mine();
        begin = 0;
    }
    if (end <= begin) return ClauseOutcome::not_mine();
    const WordSpan names = clause.subspan(begin, end - begin);
    if (names.empty() || !match_input(view.inputs, names).input()) return ClauseOutcome::not_mine();
    return ClauseOutcome::result({});
}

// "the input step was only half that size", "the delay is twice that": an
// input named by its meaning, a verb of being, then half or twice "that", read
// as "halve <words>" or "double <words>". Other words after "that" than a
// word of size leave the clause to the other readers.
ClauseOutcome relative_to_that(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 4> kBeing = {"is", "was", "should", "were"};
    static constexpr std::array<std::string_view, 4> kHedges = {"only", "actually", "really", "be"};
    static constexpr std::array<std::string_view, 6> kSize = {"size", "big", "large", "much", "value", "amount"};
    const auto verb =
        std::find_if(clause.begin(), clause.end(), [](const CommandWord& w) { return is_one_of(kBeing, w.lower); });
    if (verb == clause.begin() || verb == clause.end()) return ClauseOutcome::not_mine();
    std::size_t at = static_cast<std::size_t>(verb - clause.begin()) + 1;
    while (at < clause.size() && is_one_of(kHedges, clause[at].lower)) ++at;
    if (at + 1 >= clause.size() || clause[at + 1].lower != "that") return ClauseOutcome::not_mine();
    const std::string& ratio = clause[at].lower;
    if (ratio != "half" && ratio != "twice") return ClauseOutcome::not_mine();
    if (at + 3 < clause.size() || (at + 2 < clause.size() && !is_one_of(kSize, clause[at + 2].lower)))
        return ClauseOutcome::not_mine();
    const WordSpan names = clause.first(static_cast<std::size_t>(verb - clause.begin()));
    if (!match_input(view.inputs, names).input() || looks_like_symbol(names)) return ClauseOutcome::not_mine();
    Clause change = {word_of(ratio == "half" ? "halve" : "double")};
    change.insert(change.end(), names.begin(), names.end());
    return result_or_not_mine(read_change(change, view));
}

}  // namespace

namespace {

// "sample every 20 ms", "sample at 100 Hz", "sampling every 100 ms": the
// sampling period, or the rate it inverts, said with the verb of sampling;
// read as "set the sampling period to 20 ms" so that the page's own input
// and unit checks apply.
// What is sampled may stand between the verb and "every" ("sample it every
// 0.1 s", "sample the plant at 10 Hz"), and a sample may be counted before
// it ("take a sample every 0.1 s", "one sample every 0.1 s").
ClauseOutcome sampled_every(WordSpan part, const ScreenView& view) {
    static constexpr std::array<std::string_view, 4> kSampling = {"sample", "sampled", "sampling", "samples"};
    static constexpr std::array<std::string_view, 3> kCounted = {"take", "a", "one"};
    static constexpr std::array<std::string_view, 11> kSampled = {
        "it", "this", "the", "plant", "system", "signal", "output", "process", "model", "loop", "them"};
    std::size_t verb = 0;
    while (verb < part.size() && verb < 2 && is_one_of(kCounted, part[verb].lower)) ++verb;
    if (verb >= part.size() || !is_one_of(kSampling, part[verb].lower)) return ClauseOutcome::not_mine();
    std::size_t at = verb + 1;
    while (at < part.size() && at < verb + 3 && is_one_of(kSampled, part[at].lower)) ++at;
    // "sample ten times a second", "sampled 50 times per second": a count in
    // a second is a rate in hertz.
    if (const auto count = parse_number_words(part, at); count && !count->unit) {
        const std::size_t times = at + count->words;
        if (times + 3 == part.size() && part[times].lower == "times" &&
            (part[times + 1].lower == "a" || part[times + 1].lower == "per") &&
            (part[times + 2].lower == "second" || part[times + 2].lower == "sec")) {
            Clause setting = words_of_text("set the sampling rate to");
            setting.push_back(part[at]);
            for (std::size_t i = at + 1; i < times; ++i) setting.push_back(part[i]);
            setting.push_back(CommandWord{"hz", "Hz"});
            return read_set(setting, view);
        }
    }
    if (at + 1 >= part.size() || (part[at].lower != "every" && part[at].lower != "at") ||
        !parse_number_words(part, at + 1))
        return ClauseOutcome::not_mine();
    Clause setting =
        words_of_text(part[at].lower == "every" ? "set the sampling period to" : "set the sampling rate to");
    setting.insert(setting.end(), part.begin() + static_cast<std::ptrdiff_t>(at + 1), part.end());
    return read_set(setting, view);
}

}  // namespace

ClauseOutcome read_spoken_setting(WordSpan clause, const ScreenView& view) {
    if (view.view != "capability" || view.inputs.empty()) return ClauseOutcome::not_mine();
    if (ClauseOutcome kept = kept_input(clause, view); !kept.is_not_mine()) return kept;
    if (ClauseOutcome relative = relative_to_that(clause, view); !relative.is_not_mine()) return relative;
    // "settle within 2 s with 5% overshoot max": parts joined by "with",
    // each a specification or a value before its name; all or none.
    std::vector<Action> actions;
    std::size_t begin = wish_words(clause);
    while (begin <= clause.size()) {
        std::size_t end = begin;
        while (end < clause.size() && clause[end].lower != "with") ++end;
        const WordSpan part = clause.subspan(begin, end - begin);
        ClauseOutcome read = specification_verb(part, view);
        if (read.is_not_mine()) read = value_first(part, view);
        if (read.is_not_mine()) read = sampled_every(part, view);
        // "prewarp at 100 rad/s with T = 1 ms": a part may be a setting of
        // its own when the clause has more than one part.
        if (read.is_not_mine() && part.size() < clause.size()) read = read_set(part, view);
        if (!read.is_result()) return ClauseOutcome::not_mine();
        for (Action& action : read.actions) {
            // Two parts that set one input say two values for it.
            const act::Set* set = action.get_if<act::Set>();
            if (set && std::any_of(actions.begin(), actions.end(), [&](const Action& a) {
                    const act::Set* other = a.get_if<act::Set>();
                    return other && other->input == set->input;
                }))
                return ClauseOutcome::not_mine();
            actions.push_back(std::move(action));
        }
        begin = end + 1;
    }
    return ClauseOutcome::result(std::move(actions));
}

// "new reading is 3.5", "the measurement came in at 3.5", "the sensor now
// reads 5", "we measured 2.5": a value said as what was measured sets the
// page's one input that "the measurement" names (the new measurement, not
// its noise variance). Every word before the value is a word of measuring
// or a small word, one at least a word of measuring; one value ends the
// clause, its unit at most after it. None on a page with no such input.
ClauseOutcome read_said_measurement(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 8> kMeasuring = {"reading", "reads",       "read",   "measured",
                                                                   "measure", "measurement", "sensor", "readout"};
    static constexpr std::array<std::string_view, 26> kSmall = {
        "the", "a", "new",  "latest", "last", "current", "next", "fresh", "now", "just", "is",   "was", "of",
        "we",  "i", "came", "comes",  "come", "in",      "back", "at",    "as",  "says", "said", "got", "gives"};
    if (view.view != "capability" || view.inputs.empty() || clause.size() < 2) return ClauseOutcome::not_mine();
    std::size_t at = 0;
    bool measuring = false;
    while (at < clause.size() && !parse_number_words(clause, at)) {
        const std::string& w = clause[at].lower;
        // "we measured minus 2.5": a spoken sign begins the value.
        if ((w == "minus" || w == "negative") && parse_number_words(clause, at + 1)) break;
        if (is_one_of(kMeasuring, w))
            measuring = true;
        else if (!is_one_of(kSmall, w))
            return ClauseOutcome::not_mine();
        ++at;
    }
    if (!measuring || at == 0 || at == clause.size()) return ClauseOutcome::not_mine();
    const std::size_t sign = parse_number_words(clause, at) ? 0 : 1;
    const auto value = parse_number_words(clause, at + sign);
    if (at + sign + value->words != clause.size()) return ClauseOutcome::not_mine();
    const Clause named = {word_of("measurement")};
    const InputMatch match = match_input(view.inputs, named);
    if (!match.input()) return ClauseOutcome::not_mine();
    // The measurement itself: a noise variance of measurements is no value measured.
    const ScreenInput& input = view.inputs[*match.input()];
    const std::vector<std::string> meaning = text_stems(input.meaning);
    if (std::any_of(meaning.begin(), meaning.end(), [](const std::string& w) {
            return w.starts_with("nois") || w.starts_with("varian") || w.starts_with("covarian");
        }))
        return ClauseOutcome::not_mine();
    Clause setting = words_of_text("set " + input.symbol + " to");
    setting.insert(setting.end(), clause.begin() + static_cast<std::ptrdiff_t>(at), clause.end());
    return read_set(setting, view);
}

ClauseOutcome read_where_to_find(WordSpan clause, const ScreenView& view) {
    // "where's the page for ...", "which page does ...": a question for the
    // page of a description, asked as well as "where do I find ...".
    static constexpr std::array<std::string_view, 14> kHeads = {
        "where do i find",      "where can i find",      "where would i find",    "where do i get",
        "where's the page for", "where is the page for", "where's the page that", "where is the page that",
        "where's the one for",  "where is the one for",  "where's the one that",  "where is the one that",
        "which page does",      "which page is for"};
    static constexpr std::array<std::string_view, 5> kVague = {"thing", "stuff", "calculation", "calculator", "?"};
    if (view.view == "capability") return ClauseOutcome::not_mine();
    const auto lead = longest_leading_phrase(clause, kHeads);
    if (!lead || *lead >= clause.size()) return ClauseOutcome::not_mine();
    Clause find = {word_of("find")};
    for (const CommandWord& w : clause.subspan(*lead))
        if (!is_one_of(kVague, w.lower)) find.push_back(w);
    // "where do I find it", "where's the one that does the thing": words
    // that name nothing are no search; the user is asked what to look for.
    static constexpr std::array<std::string_view, 5> kNamingNothing = {"it", "does", "do", "which", "what"};
    if (std::all_of(find.begin() + 1, find.end(), [](const CommandWord& w) {
            return is_input_stop_word(w.lower) || is_one_of(kNamingNothing, w.lower) || !has_letter_or_digit(w.lower);
        }))
        return ClauseOutcome::fail("Nothing was done: say what the page is for (\"where do I find the Routh table\")");
    ClauseOutcome opened = read_find_open(find, {});
    if (!opened.is_not_mine()) return opened;
    Clause search = {word_of("search"), word_of("for")};
    search.insert(search.end(), find.begin() + 1, find.end());
    return read_search(search);
}

ClauseOutcome read_where_settles(WordSpan clause, ScreenView& view) {
    static constexpr std::array<std::string_view, 4> kSettle = {"settle", "end up", "level off", "settle down"};
    if (clause.size() < 4 || clause[0].lower != "where" ||
        (clause[1].lower != "does" && clause[1].lower != "will" && clause[1].lower != "do"))
        return ClauseOutcome::not_mine();
    std::size_t end = clause.size();
    if (clause[end - 1].lower == "?") --end;
    const WordSpan rest = clause.subspan(2, end - 2);
    for (std::string_view verb : kSettle) {
        const auto at = find_phrase(rest, verb);
        const std::size_t length = static_cast<std::size_t>(std::count(verb.begin(), verb.end(), ' ')) + 1;
        if (!at || *at == 0 || *at + length != rest.size()) continue;
        Clause question = {word_of("what"), word_of("does")};
        question.insert(question.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(*at));
        question.push_back(word_of("tend"));
        question.push_back(word_of("to"));
        ClauseOutcome tends = answer_from_screen(question, view);
        const bool located = std::any_of(
            rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(*at),
            [](const CommandWord& w) { return w.lower.starts_with("pole") || w.lower.starts_with("zero"); });
        if (tends.is_result() || verb != "end up" || !located) return result_or_not_mine(std::move(tends));
        // "where does the pole end up": a pole or zero a design places ends
        // up at its value; a signal's "end up" stays its final value.
        Clause value = {word_of("what"), word_of("is")};
        value.insert(value.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(*at));
        return result_or_not_mine(answer_from_screen(value, view));
    }
    return ClauseOutcome::not_mine();
}

ClauseOutcome read_where_crosses(WordSpan clause, ScreenView& view) {
    static constexpr std::array<std::string_view, 6> kCross = {"cross", "crosses",   "meet",
                                                               "meets", "intersect", "intersects"};
    static constexpr std::array<std::string_view, 2> kAxes = {"real", "imaginary"};
    if (clause.size() < 6 || clause[0].lower != "where" || (clause[1].lower != "does" && clause[1].lower != "do"))
        return ClauseOutcome::not_mine();
    std::size_t end = clause.size();
    if (clause[end - 1].lower == "?") --end;
    // "... cross the real axis": the verb, "the", an axis and "axis" end the clause.
    if (end < 6 || clause[end - 1].lower != "axis" || !is_one_of(kAxes, clause[end - 2].lower) ||
        clause[end - 3].lower != "the" || !is_one_of(kCross, clause[end - 4].lower) || end - 4 < 3)
        return ClauseOutcome::not_mine();
    const std::string axis = clause[end - 2].lower + "-axis";
    for (const std::string_view noun : {"intercept", "crossing"}) {
        Clause question = words_of_text("what is the " + axis + " " + std::string(noun));
        ClauseOutcome said = answer_from_screen(question, view);
        if (said.is_result() && said.say) return said;
    }
    return ClauseOutcome::not_mine();
}

}  // namespace kestro

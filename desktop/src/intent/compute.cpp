// Compute and reset clauses (the whole clause is one of the fixed phrases),
// the choice of what to solve for, and the test that sends a whole command
// to the question reader as a question.
#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "kestro/intent.h"

namespace kestro {

namespace {

// The whole clause must equal an entry, so "run" counts but "run the pump" does not. Entries have
// to be lowercase with single blanks between words. The declared size must match the list, because
// a size too large would leave empty strings at the end that an empty text would equal.
constexpr std::array<std::string_view, 40> kComputePhrases = {"go",
                                                              "run",
                                                              "rerun",
                                                              "re-run",
                                                              "rerun it",
                                                              "run again",
                                                              "run it again",
                                                              "run that again",
                                                              "solve it again",
                                                              "solve",
                                                              "compute",
                                                              "refresh",
                                                              "run it",
                                                              "solve it",
                                                              "evaluate",
                                                              "recompute",
                                                              "calculate",
                                                              "compute it",
                                                              "solve this",
                                                              "recalculate",
                                                              "evaluate it",
                                                              "work it out",
                                                              "do the math",
                                                              "compute now",
                                                              "calculate it",
                                                              "compute this",
                                                              "calculate now",
                                                              "compute again",
                                                              "calculate this",
                                                              "calculate again",
                                                              "update the answer",
                                                              "compute the answer",
                                                              "run the computation",
                                                              "calculate the answer",
                                                              "compute the result",
                                                              "compute the output",
                                                              "compute the results",
                                                              "calculate the result",
                                                              "calculate the output",
                                                              "calculate the results"};

// "undo" and "revert" give the same full reset as "reset"; there is no stepping back by one
// change. Phrases that lack either a verb or a word such as "default" have to be listed here,
// since asks_for_defaults needs both: "start over" and "default values" are examples.
constexpr std::array<std::string_view, 25> kResetPhrases = {"undo",
                                                            "reset",
                                                            "revert",
                                                            "restore",
                                                            "reset it",
                                                            "undo that",
                                                            "start over",
                                                            "default values",
                                                            "undo my changes",
                                                            "original values",
                                                            "reset everything",
                                                            "reset the inputs",
                                                            "reset the values",
                                                            "reset to default",
                                                            "the default values",
                                                            "restore the example",
                                                            "restore the defaults",
                                                            "put the example back",
                                                            "reset to the defaults",
                                                            "use the worked example",
                                                            "use the original values",
                                                            "back to the worked example",
                                                            "restore the worked example",
                                                            "reset to the worked example",
                                                            "go back to the worked example"};

// Each is accepted only at the very start of a clause. "calculate" and "compute" are compute
// commands too when they stand alone; read_solve_for takes them only when more words follow.
constexpr std::array<std::string_view, 6> kSolveForPhrases = {"solve for", "find", "calculate",
                                                              "compute",   "get",  "work out"};

// A single one of these anywhere in a command stops it from being a question, however it starts:
// "what does the search button do" is turned down at "search".
constexpr std::array<std::string_view, 16> kWindowWords = {
    "tab",    "app",    "menu",   "mode",   "page",   "theme",   "click",      "button",
    "window", "screen", "scroll", "figure", "search", "sidebar", "screenshot", "navigation"};

// Looked up for the first word only. Several, such as "find", "solve" and "compute", also begin
// ordinary commands, which is why reads_as_question asks for a minimum number of words as well.
constexpr std::array<std::string_view, 20> kQuestionHeads = {
    "a",    "is",    "an",    "if",    "how",    "why",     "can",     "what",     "find",      "when",
    "does", "which", "solve", "given", "derive", "compute", "explain", "estimate", "calculate", "determine"};

// The comparison is exact and minds case, so callers pass lowercase text.
template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Whether a clause asks for the inputs the page started with, as a verb of
// bringing back and a word of those values ("restore the default inputs",
// "back to the defaults", "put the original values back"): every word is
// one of those or a small word, so that "back to the inputs" stays a tab.
// The worked example is named by the fixed phrases alone ("back to the
// worked example"), never by "example" in a group.
bool asks_for_defaults(WordSpan clause) {
    // "back" is listed although it is no verb, so that "back to the defaults" passes without "go".
    static constexpr std::array<std::string_view, 10> kVerbs = {"restore", "reset", "revert", "back", "return",
                                                                "bring",   "put",   "go",     "use",  "reload"};
    static constexpr std::array<std::string_view, 5> kDefaults = {"default", "defaults", "original", "originals",
                                                                  "initial"};
    // A word outside the three lists rejects the clause: "restore the default gain" fails on
    // "gain".
    static constexpr std::array<std::string_view, 14> kSmall = {"the",   "to",     "all",        "my",       "inputs",
                                                                "input", "values", "value",      "settings", "numbers",
                                                                "again", "its",    "everything", "page"};
    // Both kinds of word are required, so "reset the numbers" fails for want of a default word.
    // This also turns away an empty clause, for which the all_of below would be true.
    if (!std::any_of(clause.begin(), clause.end(), [](const CommandWord& w) { return is_one_of(kVerbs, w.lower); }) ||
        !std::any_of(clause.begin(), clause.end(), [](const CommandWord& w) { return is_one_of(kDefaults, w.lower); }))
        return false;
    // Order and repetition are not checked, only that no foreign word is present.
    return std::all_of(clause.begin(), clause.end(), [](const CommandWord& w) {
        return is_one_of(kVerbs, w.lower) || is_one_of(kDefaults, w.lower) || is_one_of(kSmall, w.lower);
    });
}

// Counts words as blanks plus one: "solve for" gives 2 and "find" gives 1. This holds only for
// phrases with single blanks and none at the ends.
std::size_t phrase_length(std::string_view phrase) {
    return static_cast<std::size_t>(std::count(phrase.begin(), phrase.end(), ' ')) + 1;
}

bool has_letter(std::string_view word) {
    for (std::int32_t c : intent_detail::code_points(word)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
        // No code point between "z" and 0xA9 is alphabetic, so the Unicode lookup is needed only
        // above that. Greek letters count as letters this way.
        if (c > 0xA9 && u_isUAlphabetic(c)) return true;
    }
    return false;
}

}  // namespace

// The wording is judged before the page. A clause that is neither command is therefore not_mine on
// every page, and only a recognised one can be refused for lack of an open capability.
ClauseOutcome read_compute_or_reset(WordSpan clause, std::string_view view_name) {
    const std::string text = joined_lower(clause);
    Action action;
    if (is_one_of(kComputePhrases, text)) {
        action = act::Compute{};
    } else if (is_one_of(kResetPhrases, text) || asks_for_defaults(clause)) {
        action = act::Reset{};
    } else {
        return ClauseOutcome::not_mine();
    }
    if (view_name != "capability") return ClauseOutcome::fail("no capability is open (open one first)");
    return ClauseOutcome::one(std::move(action));
}

// Cuts the leading phrase off and matches the rest against the page's inputs: "solve for the gain"
// skips 2 words and looks up "the gain". Every miss is not_mine, never a failure with a message.
ClauseOutcome read_solve_for(WordSpan clause, const ScreenView& view) {
    std::size_t skip = 0;
    for (std::string_view phrase : kSolveForPhrases) {
        const auto at = find_phrase(clause, phrase);
        // A phrase found later in the clause does not count. The maximum keeps the longest lead
        // should one phrase ever begin with another.
        if (at && *at == 0) skip = std::max(skip, phrase_length(phrase));
    }
    // Rejects a clause with no lead or with nothing after it, such as "find" alone, and keeps
    // subspan within range.
    if (skip == 0 || skip >= clause.size()) return ClauseOutcome::not_mine();
    const WordSpan phrase = clause.subspan(skip);
    // A number or "=" after the lead, as in "compute x = 3", means the clause is not simply naming
    // an input.
    if (std::any_of(phrase.begin(), phrase.end(),
                    [](const CommandWord& w) { return is_plain_number(w.lower) || w.lower == "="; }))
        return ClauseOutcome::not_mine();
    if (!view.find) return ClauseOutcome::not_mine();
    const InputMatch match = match_input(view.inputs, phrase);
    // The index points into view.inputs, and the action carries that input's symbol rather than
    // the words typed.
    if (const auto* index = match.input()) return ClauseOutcome::one(act::Find{view.inputs[*index].symbol});
    return ClauseOutcome::not_mine();
}

// Gathers evidence over all words, then decides by how many contain a letter. Numbers and signs
// standing alone do not add to that count.
bool reads_as_question(WordSpan words) {
    // Also protects the read of words[0] after the loop.
    if (words.empty()) return false;
    bool quantity = false;
    bool mark = false;
    std::size_t lettered = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i].lower;
        if (is_one_of(kWindowWords, w)) return false;
        if (w == "=") quantity = true;
        if (w == "?") mark = true;
        if (has_letter(w)) ++lettered;
        if (!quantity) {
            // Tried from each position until a quantity is found, so one in mid-sentence counts. A
            // bare number or a percentage is not enough; it needs another unit.
            const auto number = parse_number_words(words, i);
            if (number && number->unit && *number->unit != "%") quantity = true;
        }
    }
    const bool head = is_one_of(kQuestionHeads, words[0].lower);
    // A question head needs at least four lettered words: "is it stable" has three and fails, "is
    // the loop stable" passes. A quantity or "=" needs only three, whatever the first word: "set
    // mass = 5" has two and fails, "set the mass = 5" passes.
    if ((head && lettered > 3) || (quantity && lettered > 2)) return true;
    // A separate "?" replaces the head word but not the length, so a short command ending in one
    // is still no question.
    if (mark) return lettered > 3;
    return false;
}

}  // namespace kestro

// Terse commands typed beside an open page: an output asked for by its
// words alone ("closed-loop DC gain?", "and the integral time it picks?"),
// an input changed to a part of its value ("q down to a third of what it
// is"), and a choice said with the settings that go with it ("PI with K 3").
// Each is read again in the form the other readers take ("what is the
// closed-loop DC gain", "set K to 3"), so the checks of values and inputs
// are theirs.
#include <algorithm>
#include <array>

#include "kestro/intent.h"
#include "kz/text.h"

namespace kestro {

using namespace intent_detail;

namespace {

CommandWord word_of(std::string_view text) { return CommandWord{kz::lower_text(text), std::string(text)}; }

// The verbs a follow-up says the page's result with: "the integral time it
// picks", "the gain that gives".
constexpr std::array<std::string_view, 22> kResultVerbs = {
    "picks", "pick",  "gives", "give",  "chooses",  "choose", "gets",  "get",   "yields", "yield",    "returns",
    "sets",  "makes", "says",  "shows", "computes", "finds",  "lands", "comes", "ends",   "produces", "suggests"};
constexpr std::array<std::string_view, 6> kSubjects = {"it", "that", "this", "they", "you", "we"};
constexpr std::array<std::string_view, 6> kAfterwords = {"then", "now", "too", "also", "here", "there"};

// Whether a word is a number or holds a digit: a question with data is a
// computation of its own, never a value on screen.
bool has_data(WordSpan words) {
    return std::any_of(words.begin(), words.end(), [](const CommandWord& w) {
        return std::any_of(w.lower.begin(), w.lower.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
               w.lower == "=" || number_word_value(w.lower).has_value();
    });
}

// An input whose meaning counts in percent (a settling band).
bool counts_in_percent(const ScreenInput& input) {
    return input.meaning.find('%') != std::string::npos || input.meaning.find("percent") != std::string::npos;
}

// The one number of the words, when it is a percentage: where it stands,
// how many words it takes and its text. None for no number, another number
// or two of them.
struct LonePercent {
    std::size_t at = 0;
    std::size_t length = 0;
    std::string level;
};

std::optional<LonePercent> lone_percent(const std::vector<CommandWord>& words) {
    std::optional<LonePercent> found;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto number = parse_number_words(words, i);
        if (!number) continue;
        if (number->unit != "%" || found) return std::nullopt;
        found = LonePercent{i, number->words, number->text};
        i += number->words - 1;
    }
    return found;
}

// "5% settling time?", "what's the 2% settling time", "settling time for a
// 5% band?": a percentage said with an output's name is the level of the one
// input whose meaning counts in percent and shares a word with the name (the
// settling band beside the settling time). That input is set, through the
// set reader and its checks, and the output is said from the page run again
// with it. None where no such input is, or the words name no output.
std::optional<ClauseOutcome> percent_qualified_output(std::vector<CommandWord> words, ScreenView& view) {
    static constexpr std::array<std::string_view, 3> kLeads = {"what's", "whats", "and"};
    while (!words.empty() && is_one_of(kLeads, words.front().lower)) words.erase(words.begin());
    if (words.size() > 2 && words[0].lower == "what" && words[1].lower == "is")
        words.erase(words.begin(), words.begin() + 2);
    const std::optional<LonePercent> percent = lone_percent(words);
    if (!percent) return std::nullopt;
    const std::size_t at = percent->at, length = percent->length;
    std::size_t from = at;
    std::size_t to = at + length;
    // "for a 5% band": the band's own words go with the number.
    if (to < words.size() && words[to].lower == "band") {
        ++to;
        if (from > 0 && (is_a_or_an(words[from - 1].lower) || words[from - 1].lower == "the")) --from;
        static constexpr std::array<std::string_view, 5> kBefore = {"for", "with", "at", "in", "within"};
        if (from > 0 && is_one_of(kBefore, words[from - 1].lower)) --from;
    }
    std::vector<CommandWord> name(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(from));
    name.insert(name.end(), words.begin() + static_cast<std::ptrdiff_t>(to), words.end());
    while (!name.empty() && name.back().lower == "the") name.pop_back();
    if (name.empty() || has_data(name)) return std::nullopt;
    const std::vector<std::string> said = content_words(name);
    const ScreenInput* band = nullptr;
    for (const ScreenInput& input : view.inputs) {
        if (!counts_in_percent(input)) continue;
        const std::vector<std::string> own = meaning_words(input.meaning);
        const bool shares = std::any_of(said.begin(), said.end(), [&](const std::string& w) {
            return std::find(own.begin(), own.end(), w) != own.end();
        });
        if (!shares) continue;
        if (band) return std::nullopt;
        band = &input;
    }
    if (!band) return std::nullopt;
    Clause set = {word_of("set"), word_of(band->symbol), word_of("to")};
    set.insert(set.end(), words.begin() + static_cast<std::ptrdiff_t>(at),
               words.begin() + static_cast<std::ptrdiff_t>(at + length));
    ClauseOutcome setting = read_set(set, view);
    if (setting.is_failure()) return setting;
    if (!setting.is_result() || setting.actions.size() != 1) return std::nullopt;
    ScreenView after = view;
    apply_to_screen_view(after, setting.actions.front());
    refresh_screen_view(after);
    if (after.answer_state == "refused") return std::nullopt;
    Clause question = {word_of("what"), word_of("is")};
    if (name.front().lower != "the") question.push_back(word_of("the"));
    question.insert(question.end(), name.begin(), name.end());
    ClauseOutcome answer = answer_from_screen(question, after);
    // Only an output: the band's own value read back is no answer.
    if (!answer.is_result() || !answer.actions.empty() || !answer.say || answer.say->starts_with(band->symbol + " ("))
        return std::nullopt;
    answer.actions.insert(answer.actions.begin(), std::move(setting.actions.front()));
    return answer;
}

}  // namespace

ClauseOutcome read_output_at_level(WordSpan clause, const ScreenView& view, bool question_mark) {
    if (view.view != "capability" || clause.empty()) return ClauseOutcome::not_mine();
    std::vector<CommandWord> words;
    for (const CommandWord& w : clause)
        if (w.lower != "?") words.push_back(w);
    static constexpr std::array<std::string_view, 4> kLeads = {"what's", "whats", "and", "the"};
    const bool asked =
        question_mark || (!words.empty() && (words.front().lower == "what" || words.front().lower == "what's" ||
                                             words.front().lower == "whats"));
    if (!asked) return ClauseOutcome::not_mine();
    while (!words.empty() && is_one_of(kLeads, words.front().lower)) words.erase(words.begin());
    if (words.size() > 2 && words[0].lower == "what" && words[1].lower == "is")
        words.erase(words.begin(), words.begin() + 2);
    while (!words.empty() && words.front().lower == "the") words.erase(words.begin());
    // A page with an input counting in percent sets it instead (the band
    // beside a settling time).
    if (std::any_of(view.inputs.begin(), view.inputs.end(), counts_in_percent)) return ClauseOutcome::not_mine();
    const std::optional<LonePercent> percent = lone_percent(words);
    if (!percent) return ClauseOutcome::not_mine();
    const std::size_t at = percent->at, length = percent->length;
    const std::string& level = percent->level;
    std::size_t from = at;
    // "the settling time for 5%", "for a 5% band".
    const std::size_t to =
        at + length < words.size() && words[at + length].lower == "band" ? at + length + 1 : at + length;
    if (from > 0 && (is_a_or_an(words[from - 1].lower) || words[from - 1].lower == "the")) --from;
    static constexpr std::array<std::string_view, 4> kBefore = {"for", "with", "at", "within"};
    if (from > 0 && is_one_of(kBefore, words[from - 1].lower)) --from;
    std::vector<CommandWord> name(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(from));
    name.insert(name.end(), words.begin() + static_cast<std::ptrdiff_t>(to), words.end());
    if (name.empty() || has_data(name)) return ClauseOutcome::not_mine();
    const std::vector<std::string> said = content_words(name);
    if (said.empty()) return ClauseOutcome::not_mine();
    const ScreenValue* named = nullptr;
    for (const ScreenValue& value : view.answer_values) {
        // The level as a word of the meaning: "2 % settling time", never the
        // 90 of "10-90 % rise time".
        bool says_level = false;
        for (const std::string& mark : {level + " %", level + "%"})
            for (std::size_t p = value.meaning.find(mark); p != std::string::npos && !says_level;
                 p = value.meaning.find(mark, p + 1))
                says_level = p == 0 || value.meaning[p - 1] == ' ' || value.meaning[p - 1] == '(';
        if (!says_level) continue;
        const std::vector<std::string> own = meaning_words(value.meaning);
        if (!std::all_of(said.begin(), said.end(),
                         [&](const std::string& w) { return std::find(own.begin(), own.end(), w) != own.end(); }))
            continue;
        if (named) return ClauseOutcome::not_mine();
        named = &value;
    }
    if (!named) return ClauseOutcome::not_mine();
    return ClauseOutcome::result({}, value_sentence(*named));
}

ClauseOutcome read_output_by_name(WordSpan clause, ScreenView& view, bool question_mark) {
    if (view.view != "capability" || clause.empty()) return ClauseOutcome::not_mine();
    // "what's the 2% settling time" asks without its question mark, and so
    // does a name said with the unit it is asked in ("the phase margin in
    // radians", "magnitude in decibels"): a command says no unit of a value
    // it does not give. A verb before the name ("plot the magnitude in dB")
    // makes it a command, not a name.
    static constexpr std::array<std::string_view, 16> kVerbs = {
        "plot", "show", "draw",   "graph", "display", "enlarge", "zoom",    "set",
        "make", "give", "change", "open",  "compute", "find",    "convert", "copy"};
    const WordSpan said = clause.back().lower != "?" ? clause : clause.first(clause.size() - 1);
    const bool named_in_unit = ends_in_asked_unit(said) && !is_one_of(kVerbs, clause.front().lower);
    // "the proportional gain with a PI controller", "the integral time for
    // PI": a name said with another option of a choice than the one on
    // screen, after "with", "for" or "using", asks for the value that option
    // gives, which no command could mean.
    static constexpr std::array<std::string_view, 4> kUnder = {"with", "for", "using", "under"};
    const bool other_choice =
        !is_one_of(kVerbs, clause.front().lower) &&
        std::any_of(said.begin(), said.end(), [](const CommandWord& w) { return is_one_of(kUnder, w.lower); }) &&
        std::any_of(view.inputs.begin(), view.inputs.end(), [&](const ScreenInput& input) {
            if (input.type != "choice") return false;
            const auto named = choice_value_of_input(input, said);
            return named && *named != input.value;
        });
    if (!question_mark && !named_in_unit && !other_choice) {
        const std::string& first = clause.front().lower;
        if (first != "what" && first != "what's" && first != "whats") return ClauseOutcome::not_mine();
        if (auto level = percent_qualified_output(std::vector<CommandWord>(clause.begin(), clause.end()), view))
            return std::move(*level);
        return ClauseOutcome::not_mine();
    }
    std::vector<CommandWord> words;
    for (const CommandWord& w : clause)
        if (w.lower != "?") words.push_back(w);
    // "what about the pole?", "how about the gain?".
    if (words.size() > 2 && words[1].lower == "about" && (words[0].lower == "what" || words[0].lower == "how"))
        words.erase(words.begin(), words.begin() + 2);
    while (!words.empty() && is_one_of(kAfterwords, words.back().lower)) words.pop_back();
    if (auto level = percent_qualified_output(words, view)) return std::move(*level);
    // "the posterior variance in steady state" on a page whose name says it
    // is the steady state: the qualifier repeats the page and is dropped.
    if (const std::vector<std::string> name = text_stems(view.capability_name);
        std::find(name.begin(), name.end(), "steady") != name.end()) {
        std::size_t end = words.size();
        if (end > 3 && words[end - 1].lower == "state" && words[end - 2].lower == "steady") {
            end -= 2;
            if (words[end - 1].lower == "the") --end;
            if (words[end - 1].lower == "in" || words[end - 1].lower == "at") {
                words.resize(end - 1);
                // What is left is the name asked after "what is".
                if (words.size() > 2 && words[0].lower == "what" && words[1].lower == "is")
                    words.erase(words.begin(), words.begin() + 2);
                else if (words.size() > 1 && (words[0].lower == "what's" || words[0].lower == "whats"))
                    words.erase(words.begin());
            }
        }
    }
    // "what derivative time comes out of the table?", "which gain comes
    // out?": a name between a question word and a verb of the result with
    // "out", the source it comes out of left unsaid or a pronoun or table.
    if (words.size() > 3 && (words[0].lower == "what" || words[0].lower == "which")) {
        std::size_t end = words.size();
        static constexpr std::array<std::string_view, 6> kSources = {"it", "this", "that", "the", "formula", "table"};
        std::size_t of = end;
        while (of > 0 && words[of - 1].lower != "of") --of;
        if (of > 0 && of < end &&
            std::all_of(words.begin() + static_cast<std::ptrdiff_t>(of), words.end(),
                        [](const CommandWord& w) { return is_one_of(kSources, w.lower); }))
            end = of - 1;
        if (end > 3 && words[end - 1].lower == "out" && is_one_of(kResultVerbs, words[end - 2].lower) &&
            !is_one_of(kSubjects, words[end - 3].lower)) {
            words.resize(end - 2);
            words.erase(words.begin());
        }
    }
    // "... it picks", "... does it give", "... do you get".
    if (words.size() > 2 && is_one_of(kResultVerbs, words.back().lower)) {
        std::size_t end = words.size() - 1;
        if (end > 0 && (words[end - 1].lower == "out" || words[end - 1].lower == "up")) --end;
        if (end > 0 && is_one_of(kSubjects, words[end - 1].lower)) {
            --end;
            if (end > 0 && (words[end - 1].lower == "does" || words[end - 1].lower == "do")) --end;
            words.resize(end);
        } else {
            return ClauseOutcome::not_mine();
        }
    }
    // A name, not a question, a command or data: its first word is an
    // article or a word of the name, and it says no number.
    static constexpr std::array<std::string_view, 18> kNotAName = {"what", "what's", "whats", "how",  "why", "which",
                                                                   "who",  "when",   "where", "is",   "are", "was",
                                                                   "can",  "does",   "do",    "will", "set", "still"};
    if (words.empty() || words.size() > 7 || is_one_of(kNotAName, words.front().lower))
        return ClauseOutcome::not_mine();
    // "output at 2 s?": a name with a quantity after "at" is asked as "what
    // is the output at 2 s", which moves the page's time or frequency there.
    if (has_data(words)) {
        for (std::size_t i = 1; i + 1 < words.size(); ++i) {
            if (words[i].lower != "at") continue;
            const auto number = parse_number_words(words, i + 1);
            if (!number || !number->unit || i + 1 + number->words != words.size() || has_data(WordSpan(words).first(i)))
                break;
            Clause question = {word_of("what"), word_of("is")};
            if (words.front().lower != "the") question.push_back(word_of("the"));
            question.insert(question.end(), words.begin(), words.end());
            ClauseOutcome answer = answer_from_screen(question, view);
            if (answer.is_result() && answer.say && answer.actions.size() == 1) return answer;
            break;
        }
        return ClauseOutcome::not_mine();
    }
    // "stable?", "controllable?": a lone word of a property a truth value on
    // screen says asks yes or no, as "is it stable?" does, never the value
    // named after it.
    if (words.size() == 1) {
        Clause yes_no = {word_of("is"), word_of("it"), words.front()};
        ClauseOutcome answer = answer_from_screen(yes_no, view);
        if (answer.is_result() && answer.actions.empty() && answer.say) return answer;
    }
    Clause question = {word_of("what"), word_of("is")};
    if (words.front().lower != "the") question.push_back(word_of("the"));
    question.insert(question.end(), words.begin(), words.end());
    ClauseOutcome answer = answer_from_screen(question, view);
    // Only a value said from the screen counts: a question that asks more
    // (a refusal, a setting) is left to the question reader. A value asked
    // in a unit it cannot be said in is refused here, as a question with
    // "what is" would be.
    if (answer.is_failure() && named_in_unit) return answer;
    if (!answer.is_result() || !answer.actions.empty() || !answer.say) return ClauseOutcome::not_mine();
    return answer;
}

namespace {

// The words that say the value an input has now, after "of": "a third of
// what it is", "half of that", "a quarter of its current value".
constexpr std::array<std::string_view, 9> kCurrentValue = {
    "what it is",        "what it was",   "what it is now",   "that", "its value", "its current value",
    "the current value", "the value now", "its present value"};

// The part of a value a fraction word says ("third" 3, "quarters" 4); 0 for
// other words.
double parts_of(std::string_view word) {
    static constexpr std::array<std::pair<std::string_view, double>, 9> kParts = {{{"third", 3.0},
                                                                                   {"quarter", 4.0},
                                                                                   {"fourth", 4.0},
                                                                                   {"fifth", 5.0},
                                                                                   {"sixth", 6.0},
                                                                                   {"eighth", 8.0},
                                                                                   {"tenth", 10.0},
                                                                                   {"hundredth", 100.0},
                                                                                   {"thousandth", 1000.0}}};
    if (word.ends_with('s')) word.remove_suffix(1);
    for (const auto& [name, whole] : kParts)
        if (name == word) return whole;
    return 0.0;
}

// A share of the value said at `pos`: "half", "a half", "a third", "two
// fifths", "twice", "three times", with the number of its words, and the
// share as a numerator and a denominator. None for other words.
struct Share {
    double times = 1.0;
    double parts = 1.0;
    std::size_t words = 0;
    bool needs_of = true;  // "a third of", but "twice what it is"
};

std::optional<Share> share_at(WordSpan clause, std::size_t pos) {
    if (pos >= clause.size()) return std::nullopt;
    const std::string& first = clause[pos].lower;
    if (first == "half") return Share{1.0, 2.0, 1, true};
    if (first == "twice" || first == "double") return Share{2.0, 1.0, 1, false};
    if (pos + 1 >= clause.size()) return std::nullopt;
    const std::string& second = clause[pos + 1].lower;
    double count = 0.0;
    if (is_a_or_an(first) || first == "one") {
        count = 1.0;
    } else if (const auto value = number_word_value(first); value && *value >= 2 && *value <= 10) {
        count = *value;
    } else if (is_plain_number(first)) {
        count = read_decimal(first).value_or(0.0);
    }
    if (count <= 0.0) return std::nullopt;
    if (second == "half" && count == 1.0) return Share{1.0, 2.0, 2, true};
    if (second == "times" && count >= 2.0) return Share{count, 1.0, 2, false};
    const double whole = parts_of(second);
    // "a third", "two thirds": a plural part with more than one of them.
    if (whole > 0.0 && count < whole && (count > 1.0) == second.ends_with('s') && count == static_cast<int>(count))
        return Share{count, whole, 2, true};
    return std::nullopt;
}

}  // namespace

ClauseOutcome read_share_of_value(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 12> kLeading = {"make", "set",    "bring", "take", "cut",    "drop",
                                                                  "put",  "change", "turn",  "the",  "reduce", "raise"};
    if (view.view != "capability" || view.inputs.empty() || clause.size() < 3) return ClauseOutcome::not_mine();
    std::size_t end = clause.size();
    while (end > 0 && (clause[end - 1].lower == "." || clause[end - 1].lower == "please")) --end;
    // The clause ends with the words of the value it has now.
    std::optional<std::size_t> current;
    for (std::string_view phrase : kCurrentValue) {
        const std::size_t length = static_cast<std::size_t>(std::count(phrase.begin(), phrase.end(), ' ')) + 1;
        if (length > end) continue;
        const auto at = find_phrase(clause.subspan(end - length, length), phrase);
        if (at && *at == 0 && (!current || end - length < *current)) current = end - length;
    }
    // "make R a tenth", "make the weight a hundredth": a share that is no
    // number, said last after "make", is that share of the value now.
    bool share_last = false;
    // "make Kp half" says the half the same way.
    if (!current && clause[0].lower == "make" && end >= 3 && clause[end - 1].lower == "half" &&
        clause[end - 2].lower != "a" && clause[end - 2].lower != "by" && clause[end - 2].lower != "in") {
        current = end;
        share_last = true;
    }
    if (!current && clause[0].lower == "make" && end >= 4) {
        const auto last = share_at(clause, end - 2);
        if (last && last->needs_of && last->words == 2 && last->times == 1.0 && !parse_number_words(clause, end - 2)) {
            current = end;
            share_last = true;
        }
    }
    if (!current || *current < 2) return ClauseOutcome::not_mine();
    // "set R to a quarter of that": after a verb of setting, "that" may
    // point at a value said before rather than at R's own, so only the
    // terse form ("r to a third of that") reads it as the value now.
    if (!share_last && clause[*current].lower == "that" && (clause[0].lower == "set" || clause[0].lower == "put"))
        return ClauseOutcome::not_mine();
    const bool of = share_last || clause[*current - 1].lower == "of";
    // The share is said right before "of" (or before "what it is").
    std::optional<Share> share;
    std::size_t share_at_pos = 0;
    for (std::size_t i = 0; i < *current; ++i)
        if (auto read = share_at(clause, i);
            read && i + read->words + ((read->needs_of || of) && !share_last ? 1 : 0) == *current) {
            if (read->needs_of && !of) continue;
            share = read;
            share_at_pos = i;
            break;
        }
    if (!share) return ClauseOutcome::not_mine();
    // The input's name: the words before the share, without the leading
    // verb, its article, a direction and "to".
    std::size_t begin = 0;
    while (begin < share_at_pos && is_one_of(kLeading, clause[begin].lower)) ++begin;
    std::size_t name_end = share_at_pos;
    bool down = false, up = false;
    while (name_end > begin) {
        const std::string& w = clause[name_end - 1].lower;
        if (w == "to" || w == "by") {
            if (w == "by") return ClauseOutcome::not_mine();
        } else if (w == "down") {
            down = true;
        } else if (w == "up") {
            up = true;
        } else {
            break;
        }
        --name_end;
    }
    const WordSpan name = clause.subspan(begin, name_end - begin);
    if (name.empty()) return ClauseOutcome::not_mine();
    const InputMatch match = match_input(view.inputs, name);
    if (const auto* error = match.error()) return ClauseOutcome::fail(*error);
    const std::size_t* index = match.input();
    if (!index) return ClauseOutcome::not_mine();
    const ScreenInput& input = view.inputs[*index];
    // "set z to 2 and the pole at 5 times that": after another input was
    // just set, "that" may be the value just said as well as this one's.
    if (!share_last && clause[*current].lower == "that")
        if (auto doubt = doubt_against_value_just_set(clause, view, input))
            return ClauseOutcome::fail(std::move(*doubt));
    const auto value_now = read_decimal(kz::trim_unicode_space(input.value));
    if (!value_now)
        return ClauseOutcome::fail(input.symbol + " is \"" + input.value +
                                   "\" now: only a number can be made a part of what it is");
    const double ratio = share->times / share->parts;
    if ((down && ratio >= 1.0) || (up && ratio <= 1.0))
        return ClauseOutcome::fail("\"" + std::string(down ? "down" : "up") + "\" and that share of " + input.symbol +
                                   " disagree: say the share alone (\"" + input.symbol + " to " +
                                   phrase_text(clause.subspan(share_at_pos, end - share_at_pos)) + "\")");
    double value = *value_now * share->times / share->parts;
    std::string text = computed_number_text(value);
    if (input.type == "integer") {
        if (value != static_cast<double>(static_cast<long long>(value)))
            return ClauseOutcome::fail(input.symbol + " is a whole number: " + format_number(value) + " is none");
        text = std::to_string(static_cast<long long>(value));
    }
    if (auto refusal = bound_refusal(view, input, value, text)) return ClauseOutcome::fail(std::move(*refusal));
    std::optional<std::string> unit;
    if (input.has_unit && !input.unit.empty()) unit = input.unit;
    return ClauseOutcome::one(new_set_action(input.symbol, text, std::move(unit)));
}

}  // namespace kestro

namespace kestro {

namespace {

// Whether a value begins at words[i]: a number, a list or a bracket, or a
// polynomial's variable ("s^2 + 4s").
bool begins_value(WordSpan words, std::size_t i) {
    if (i >= words.size()) return false;
    const std::string& w = words[i].lower;
    if (w.starts_with('[') || w.starts_with('(') || parse_number_words(words, i)) return true;
    return (w.starts_with('s') || w.starts_with('z')) && (w.size() == 1 || w[1] == '^');
}

bool is_assignment_arrow(std::string_view lower) { return lower == "->" || lower == "=>" || lower == "\u2192"; }

}  // namespace

std::vector<CommandWord> assignment_marks(std::vector<CommandWord> words) {
    std::vector<CommandWord> out;
    out.reserve(words.size() + 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        CommandWord w = words[i];
        const bool after_name = !out.empty() && !parse_number_words(out, out.size() - 1) && out.back().lower != "," &&
                                out.back().lower != "=";
        if (w.lower == ":=" || w.lower == "\u2254") {
            out.push_back(CommandWord{"=", "="});
            continue;
        }
        // ":=" typed as two marks.
        if (w.lower == ":" && i + 1 < words.size() && words[i + 1].lower == "=") continue;
        // "assign 0.5 to theta", "assign 2 s to tau and compute": the value
        // given to a name is that name's assignment.
        const bool clause_start = out.empty() || out.back().lower == "," || out.back().lower == ";" ||
                                  out.back().lower == "and" || out.back().lower == "then";
        if (w.lower == "assign" && clause_start) {
            const auto value = parse_number_words(words, i + 1);
            const std::size_t to = value ? i + 1 + value->words : words.size();
            std::size_t end = to + 1;
            while (end < words.size() &&
                   !is_one_of(std::array<std::string_view, 4>{",", ";", "and", "then"}, words[end].lower))
                ++end;
            if (value && to + 1 < end && words[to].lower == "to") {
                out.insert(out.end(), words.begin() + static_cast<std::ptrdiff_t>(to + 1),
                           words.begin() + static_cast<std::ptrdiff_t>(end));
                out.push_back(CommandWord{"=", "="});
                out.insert(out.end(), words.begin() + static_cast<std::ptrdiff_t>(i + 1),
                           words.begin() + static_cast<std::ptrdiff_t>(to));
                i = end - 1;
                continue;
            }
        }
        // "den -> 1 5 6", "T: 0.2 s": an arrow or a colon right after a name
        // and before a value assigns it; an arrow after values ("K = 6 ->
        // poles?") still asks what they give.
        if ((is_assignment_arrow(w.lower) || w.lower == ":") && after_name && begins_value(words, i + 1)) {
            out.push_back(CommandWord{"=", "="});
            continue;
        }
        // "wn 5 -> 8", "Kp 3 → 5": a name, the value it has and an arrow to
        // a number set the name to that number; the old value goes.
        if (is_assignment_arrow(w.lower) && out.size() >= 2 && i + 1 < words.size() &&
            parse_number_words(words, i + 1)) {
            const auto old = parse_number_words(out, out.size() - 1);
            const CommandWord& name = out[out.size() - 2];
            if (old && old->words == 1 && !parse_number_words(out, out.size() - 2) && name.lower != "," &&
                name.lower != "=" && name.lower != "from") {
                out.back() = CommandWord{"=", "="};
                continue;
            }
        }
        // "den: 1 7 10": the colon typed against the name.
        if (w.raw.size() > 1 && w.raw.back() == ':' && w.raw[w.raw.size() - 2] != ':' && begins_value(words, i + 1)) {
            w.raw.pop_back();
            w.lower.pop_back();
            out.push_back(std::move(w));
            out.push_back(CommandWord{"=", "="});
            continue;
        }
        out.push_back(std::move(w));
    }
    return out;
}

std::vector<CommandWord> arrows_between_names(std::vector<CommandWord> words) {
    // With no value to give and no question to ask, an arrow can only go
    // from one thing to another, as "to" does in the names of the pages.
    const bool names_alone = std::none_of(words.begin(), words.end(), [](const CommandWord& w) {
        return w.lower == "?" || w.lower == "=" ||
               std::any_of(w.lower.begin(), w.lower.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
    if (!names_alone) return words;
    for (std::size_t i = 1; i + 1 < words.size(); ++i)
        if (is_assignment_arrow(words[i].lower)) words[i] = CommandWord{"to", "to"};
    return words;
}

bool ends_with_bare_compute(WordSpan words) {
    static constexpr std::array<std::string_view, 5> kCompute = {"compute", "calculate", "run", "go", "solve"};
    static constexpr std::array<std::string_view, 4> kBefore = {",", "then", "and", ";"};
    std::size_t end = words.size();
    while (end > 0 && (words[end - 1].lower == "." || words[end - 1].lower == "!" || words[end - 1].lower == "it"))
        --end;
    if (end < 3 || !is_one_of(kCompute, words[end - 1].lower)) return false;
    // "..., then compute", "... and compute": the verb stands alone in its clause.
    std::size_t before = end - 1;
    while (before > 0 && is_one_of(kBefore, words[before - 1].lower)) --before;
    return before < end - 1 && before > 0;
}

}  // namespace kestro

namespace kestro {

ClauseOutcome read_choice_with_settings(WordSpan clause, const ScreenView& view) {
    if (view.view != "capability" || view.inputs.empty() || clause.size() < 3) return ClauseOutcome::not_mine();
    const auto with =
        std::find_if(clause.begin() + 1, clause.end(), [](const CommandWord& w) { return w.lower == "with"; });
    if (with == clause.end() || with + 1 == clause.end()) return ClauseOutcome::not_mine();
    const auto at = static_cast<std::size_t>(with - clause.begin());
    // The words before "with" are an option of a choice input and nothing else.
    ClauseOutcome chosen = read_set(clause.first(at), view);
    const act::Set* set =
        chosen.is_result() && chosen.actions.size() == 1 ? chosen.actions[0].get_if<act::Set>() : nullptr;
    const auto choice = set ? std::find_if(view.inputs.begin(), view.inputs.end(),
                                           [&](const ScreenInput& in) { return in.symbol == set->input; })
                            : view.inputs.end();
    if (choice == view.inputs.end() || choice->type != "choice") return ClauseOutcome::not_mine();
    ClauseOutcome rest = read_set(clause.subspan(at + 1), view);
    if (!rest.is_result() || rest.actions.empty()) return ClauseOutcome::not_mine();
    std::vector<Action> actions = std::move(chosen.actions);
    for (Action& action : rest.actions) actions.push_back(std::move(action));
    return ClauseOutcome::result(std::move(actions));
}

}  // namespace kestro

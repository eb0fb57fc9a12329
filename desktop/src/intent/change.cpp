// Change clauses: an input made larger or smaller from the value the screen
// shows for it ("double RC", "make R1 a bit smaller", "increase VCC by 10%",
// "decrease VCC by 2 V", "divide R2 by 2", "increase VCC to 12 V").
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <variant>

#include "kestro/intent.h"
#include "kz/coerce.h"
#include "kz/text.h"

namespace kestro {

const std::string_view kDivisionByZeroMessage = "dividing by zero is not a value";

namespace {

// Said in the past too ("the delay doubled", "with Ku halved"): what
// happened to the value is the change.
constexpr std::array<std::pair<std::string_view, double>, 10> kFactorWords = {{{"double", 2.0},
                                                                               {"twice", 2.0},
                                                                               {"triple", 3.0},
                                                                               {"treble", 3.0},
                                                                               {"quadruple", 4.0},
                                                                               {"halve", 0.5},
                                                                               {"doubled", 2.0},
                                                                               {"halved", 0.5},
                                                                               {"tripled", 3.0},
                                                                               {"quadrupled", 4.0}}};
constexpr std::array<std::string_view, 6> kMultiply = {"multiplied", "multiply", "times", "scale", "scaled", "rescale"};
constexpr std::array<std::string_view, 2> kDivide = {"divided", "divide"};
constexpr std::array<std::string_view, 2> kAdd = {"plus", "add"};
// "knock 20% off Ku", "shave 0.1 off the damping": what is taken off
// ("knock" and "shave" with their "off" alone).
constexpr std::array<std::string_view, 5> kSubtract = {"take", "minus", "subtract", "knock", "shave"};
// "longer", "shorter", "lengthen" and "shorten" change a time ("the time
// constant ten times shorter", "shorten the period by 25%").
// What happened to a value, said in the past ("Ku rose by 20%", "Pu dropped
// by one second"), changes it as the command would.
// A moment "3 s later" is a time 3 s longer, one "earlier" or "sooner" 3 s
// shorter.
// A mass "heavier" or "lighter", a spring "stiffer" or "softer": the
// comparatives of the quantities themselves say the way as "larger" does.
constexpr std::array<std::string_view, 24> kUp = {
    "up",     "more",   "grow",      "lift",     "bump",       "raise",    "boost",   "bigger",
    "larger", "higher", "greater",   "increase", "longer",     "lengthen", "rose",    "risen",
    "grew",   "grown",  "increased", "raised",   "lengthened", "later",    "heavier", "stiffer"};
constexpr std::array<std::string_view, 25> kDown = {
    "cut",      "less",      "drop",      "down",    "lower",   "reduce",  "shrink", "lessen", "smaller",
    "decrease", "decrement", "shorter",   "shorten", "dropped", "fell",    "fallen", "shrank", "decreased",
    "reduced",  "lowered",   "shortened", "earlier", "sooner",  "lighter", "softer"};
constexpr std::array<std::string_view, 5> kSlight = {"slightly", "somewhat", "bit", "little", "tad"};
// "give me 10 % more Kp", "I want a bit more damping": the words of a wish
// before a change are filler too.
constexpr std::array<std::string_view, 70> kFiller = {
    "make", "set", "change", "the", "a", "bit", "tad", "little", "slightly", "much", "lot", "way", "by", "to", "it",
    "times", "multiply", "multiplied", "divide", "divided", "add", "plus", "subtract", "minus", "take", "from", "in",
    "half", "of", "and", "please", "value", "some", "more", "less", "than", "is", "be", "should", "turn", "go", "push",
    "pull", "can", "you", "would", "could", "get", "rather", "somewhat", "even", "percent", "%", "factor", "fold",
    "away", "off", "x", "give", "me", "i", "want", "need", "went", "goes", "was", "has",
    // A correction of a value said before: "the final value was really 5 %
    // lower", "... was actually 3 s later".
    "actually", "really", "indeed"};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

template <std::size_t N>
bool any_in(WordSpan clause, const std::array<std::string_view, N>& list) {
    return std::any_of(clause.begin(), clause.end(), [&](const CommandWord& w) { return is_one_of(list, w.lower); });
}

bool is_factor_word(std::string_view w) {
    return std::any_of(kFactorWords.begin(), kFactorWords.end(), [&](const auto& entry) { return entry.first == w; });
}

// The ratio of a "-fold" word: "10-fold", "tenfold", "twofold"; none for
// other words.
std::optional<double> fold_ratio(std::string_view lower) {
    if (!lower.ends_with("fold") || lower.size() <= 4) return std::nullopt;
    std::string_view head = lower.substr(0, lower.size() - 4);
    if (head.ends_with('-')) head.remove_suffix(1);
    if (is_plain_number(head)) return intent_detail::read_decimal(head);
    if (const auto value = number_word_value(head)) return static_cast<double>(*value);
    if (head == "hundred") return 100.0;
    if (head == "thousand") return 1000.0;
    return std::nullopt;
}

// A ratio the clause says: "by a factor of 10", "a factor 3", "tenfold",
// "10-fold", "3 fold", "ten times smaller". Its number's words are marked in
// `used` so they are not read as the amount.
std::optional<double> said_ratio(WordSpan clause, std::vector<bool>& used) {
    const std::size_t n = clause.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (const auto ratio = fold_ratio(clause[i].lower)) {
            used[i] = true;
            return ratio;
        }
        if (clause[i].lower == "factor") {
            std::size_t at = i + 1;
            if (at < n && clause[at].lower == "of") ++at;
            if (const auto number = parse_number_words(clause, at); number && !number->unit) {
                for (std::size_t k = i; k < at + number->words; ++k) used[k] = true;
                return number->value;
            }
        }
    }
    // "3 fold", "ten times smaller": a number right before "fold" or "times".
    for (std::size_t i = 0; i < n; ++i) {
        const auto number = parse_number_words(clause, i);
        if (!number || number->unit) continue;
        const std::size_t after = i + number->words;
        // "ten times a second" is a rate, no ratio.
        if (after + 2 < n && clause[after].lower == "times" &&
            (clause[after + 1].lower == "a" || clause[after + 1].lower == "per" || clause[after + 1].lower == "each") &&
            is_one_of(std::array<std::string_view, 5>{"second", "sec", "minute", "min", "hour"},
                      clause[after + 2].lower))
            continue;
        // "10x smaller", "reduce R 10x": an "x" typed after the number is
        // "times", unless a number follows it as in a size ("1600 x 1000").
        const bool times_x =
            after < n && clause[after].lower == "x" && (after + 1 == n || !parse_number_words(clause, after + 1));
        if (after < n && (clause[after].lower == "fold" || clause[after].lower == "times" || times_x)) {
            for (std::size_t k = i; k <= after; ++k) used[k] = true;
            return number->value;
        }
    }
    return std::nullopt;
}

// A fraction said in two words at `i`: "a third", "one quarter", "two
// fifths", "three quarters" (a plural part only after a count above one,
// and less than a whole); none otherwise.
std::optional<double> fraction_at(WordSpan clause, std::size_t i) {
    static constexpr std::array<std::pair<std::string_view, double>, 14> kParts = {{{"third", 3.0},
                                                                                    {"thirds", 3.0},
                                                                                    {"quarter", 4.0},
                                                                                    {"quarters", 4.0},
                                                                                    {"fourth", 4.0},
                                                                                    {"fourths", 4.0},
                                                                                    {"fifth", 5.0},
                                                                                    {"fifths", 5.0},
                                                                                    {"sixth", 6.0},
                                                                                    {"sixths", 6.0},
                                                                                    {"eighth", 8.0},
                                                                                    {"eighths", 8.0},
                                                                                    {"tenth", 10.0},
                                                                                    {"tenths", 10.0}}};
    if (i + 1 >= clause.size()) return std::nullopt;
    const std::string& count = clause[i].lower;
    double parts = 0.0;
    if (is_a_or_an(count)) {
        parts = 1.0;
    } else if (const auto value = number_word_value(count); value && *value >= 1 && *value <= 9) {
        parts = *value;
    } else {
        return std::nullopt;
    }
    const std::string& part = clause[i + 1].lower;
    const bool plural = part.ends_with('s');
    for (const auto& [word, whole] : kParts)
        if (word == part && plural == (parts > 1.0) && parts < whole) return parts / whole;
    return std::nullopt;
}

// A fraction said after "by": "by a third", "by one quarter", "by two
// fifths", "by three quarters". Its words are marked in `used`.
std::optional<double> said_fraction(WordSpan clause, std::vector<bool>& used) {
    for (std::size_t i = 0; i + 2 < clause.size(); ++i) {
        if (clause[i].lower != "by") continue;
        const auto part = fraction_at(clause, i + 1);
        if (!part) continue;
        used[i] = used[i + 1] = used[i + 2] = true;
        return *part;
    }
    return std::nullopt;
}

// A share of the value said right before "off", taken off it: "knock a
// quarter off tau", "take a third off the gain", "shave a half off T",
// "two fifths off". Its words are marked in `used`.
std::optional<double> share_before_off(WordSpan clause, std::vector<bool>& used) {
    for (std::size_t i = 0; i + 2 < clause.size(); ++i) {
        const std::optional<double> part = is_a_or_an(clause[i].lower) && clause[i + 1].lower == "half"
                                               ? std::optional<double>(0.5)
                                               : fraction_at(clause, i);
        if (!part || clause[i + 2].lower != "off") continue;
        used[i] = used[i + 1] = used[i + 2] = true;
        return *part;
    }
    return std::nullopt;
}

// A share of the value said right before a comparative, added or taken
// off: "a third bigger" (+1/3), "a quarter smaller" (-1/4), "two fifths
// longer", "a half longer" (+1/2), and "half again as large" (+1/2). Its
// words are marked in `used`. A share before a smaller size after "again"
// ("half again as small") says no factor: `doubt` then tells why.
std::optional<double> share_with_comparative(WordSpan clause, std::vector<bool>& used,
                                             std::optional<std::string>& doubt) {
    static constexpr std::array<std::string_view, 6> kMore = {"bigger",  "larger", "higher",
                                                              "greater", "longer", "more"};
    static constexpr std::array<std::string_view, 4> kLess = {"smaller", "lower", "shorter", "less"};
    static constexpr std::array<std::string_view, 7> kBigSize = {"big",   "large", "high", "long",
                                                                 "great", "much",  "fast"};
    for (std::size_t i = 0; i + 1 < clause.size(); ++i) {
        // "half again as large": one and a half times the value.
        if (clause[i].lower == "half" && i + 3 < clause.size() && clause[i + 1].lower == "again" &&
            clause[i + 2].lower == "as") {
            if (!is_one_of(kBigSize, clause[i + 3].lower)) {
                doubt = "\"half again as " + clause[i + 3].lower + "\" says no factor";
                return std::nullopt;
            }
            for (std::size_t k = i; k <= i + 3; ++k) used[k] = true;
            return 0.5;
        }
        // "a half longer" as well as "a third bigger".
        std::optional<double> part;
        std::size_t words = 2;
        if (is_a_or_an(clause[i].lower) && clause[i + 1].lower == "half")
            part = 0.5;
        else
            part = fraction_at(clause, i);
        if (!part || i + words >= clause.size()) continue;
        const std::string& size = clause[i + words].lower;
        const bool more = is_one_of(kMore, size);
        if (!more && !is_one_of(kLess, size)) continue;
        for (std::size_t k = i; k <= i + words; ++k) used[k] = true;
        return more ? *part : -*part;
    }
    return std::nullopt;
}

// The whole number nearest to x, halves away from zero, saturated; NaN gives 0.
std::int64_t rounded_integer(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::round(x);
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Whether the clause says "multiply" or "scale" (not "times"): a down word
// then tells the direction only with a ratio ("scale it down by 2").
bool multiply_word_said(WordSpan clause) {
    return std::any_of(clause.begin(), clause.end(),
                       [](const CommandWord& w) { return w.lower == "multiply" || w.lower == "multiplied"; });
}

std::string value_text(const ScreenInput& input, double value) {
    if (input.type == "integer") return std::to_string(rounded_integer(value));
    // The changed value keeps its digits: "halve the rate" of T = 1/15 s sets
    // 0.133333333333333, not 0.133333.
    return computed_number_text(value);
}

// The words of a change clause: its direction, a fixed factor ("double",
// "in half") or a said ratio ("by a factor of 10"), and its arithmetic words;
// `used` marks the ratio's words.
struct ChangeWords {
    bool up = false;
    bool down = false;
    std::optional<double> factor;
    std::optional<double> ratio;
    bool multiply = false;
    bool divide = false;
    bool add = false;
    bool subtract = false;
    bool as_size = false;              // a size after "as" ("twice as big")
    bool compared = false;             // "as big as ...": a comparison with another value
    std::optional<std::string> doubt;  // why the words say no one value
    std::vector<bool> used;
};

// A size said after "as" ("twice as big", "half as long", "three times as
// small"): the word of the size at the index of "as", and whether the size
// is a small one. None when no size word follows an "as".
std::optional<std::pair<std::size_t, bool>> as_size(WordSpan clause) {
    static constexpr std::array<std::string_view, 7> kBig = {"big", "large", "high", "long", "great", "much", "fast"};
    static constexpr std::array<std::string_view, 6> kSmall = {"small", "short", "low", "little", "slow", "few"};
    for (std::size_t i = 0; i + 1 < clause.size(); ++i) {
        if (clause[i].lower != "as") continue;
        if (is_one_of(kBig, clause[i + 1].lower)) return std::pair{i, false};
        if (is_one_of(kSmall, clause[i + 1].lower)) return std::pair{i, true};
    }
    return std::nullopt;
}

ChangeWords read_change_words(WordSpan clause) {
    ChangeWords w;
    w.up = any_in(clause, kUp);
    w.down = any_in(clause, kDown);
    w.used.assign(clause.size(), false);
    // "twice as big", "half as long", "three times as small": the size
    // after "as" is no name, and a small size makes the value smaller.
    const auto size = as_size(clause);
    if (size) {
        w.used[size->first] = w.used[size->first + 1] = true;
        w.down = w.down || size->second;
        w.as_size = true;
        if (clause.size() > size->first + 2 && clause[size->first + 2].lower == "as") w.compared = true;
        if (size->first > 0 && clause[size->first - 1].lower == "half") {
            if (size->second) w.doubt = "\"half as " + clause[size->first + 1].lower + "\" says no factor";
            w.factor = 0.5;
        }
    }
    // "a third bigger", "half again as large": the share added or taken off.
    if (!w.factor) {
        std::optional<std::string> doubt;
        if (const auto share = share_with_comparative(clause, w.used, doubt)) {
            w.factor = 1.0 + *share;
        } else if (doubt) {
            w.doubt = std::move(doubt);
        }
    }
    for (const auto& entry : kFactorWords) {
        if (w.factor) break;
        const std::string_view word = entry.first;
        if (std::any_of(clause.begin(), clause.end(), [&](const CommandWord& cw) { return cw.lower == word; })) {
            w.factor = entry.second;
            break;
        }
    }
    // "cut it in half" halves; "increase it by half" adds half of it.
    if (!w.factor && find_phrase(clause, "in half")) w.factor = 0.5;
    if (!w.factor && find_phrase(clause, "by half")) w.factor = w.up && !w.down ? 1.5 : 0.5;
    if (!w.factor)
        if (const auto share = share_before_off(clause, w.used)) w.factor = 1.0 - *share;
    // A factor above one with a smaller size ("twice smaller", "twice as
    // short") divides, as "ten times smaller" does; with a verb of making
    // smaller ("reduce R twice") it may mean either, and is refused.
    if (w.factor && *w.factor > 1.0 && w.down && !w.up) {
        static constexpr std::array<std::string_view, 3> kSmaller = {"smaller", "shorter", "less"};
        if (w.as_size || any_in(clause, kSmaller))
            w.factor = 1.0 / *w.factor;
        else
            w.doubt = "it says both a factor above one and a smaller value";
    }
    // "bump Kp up by a third", "cut R by two thirds": a fraction of the value
    // added or taken off, only when the clause says which.
    if (!w.factor && w.up != w.down)
        if (const auto part = said_fraction(clause, w.used)) w.factor = w.up ? 1.0 + *part : 1.0 - *part;
    w.ratio = w.factor ? std::nullopt : said_ratio(clause, w.used);
    w.multiply = any_in(clause, kMultiply);
    w.divide = any_in(clause, kDivide);
    w.add = any_in(clause, kAdd);
    // A spoken sign ("set s_re to minus three") is part of the value, no
    // subtraction.
    // "knock" and "shave" take off only with the "off" they take ("knock
    // 20% off Ku"); "knock wn by 1" tells no way.
    const bool off = find_phrase(clause, "off").has_value();
    for (std::size_t i = 0; i < clause.size() && !w.subtract; ++i)
        w.subtract = is_one_of(kSubtract, clause[i].lower) && !is_spoken_sign(clause, i) &&
                     (off || (clause[i].lower != "knock" && clause[i].lower != "shave"));
    return w;
}

// Whether the words ask for a change: an arithmetic word with at most one
// direction, or exactly one direction.
bool says_a_change(const ChangeWords& w) {
    // "as small as possible", "as big as Ki": a size after "as" without a
    // factor is no change from the value.
    if (w.as_size && !w.factor && !w.ratio && !w.doubt) return false;
    if (w.factor || w.ratio || w.multiply || w.divide || w.add || w.subtract) return !(w.up && w.down);
    return w.up != w.down;
}

// The clause's amount (its last number), how many amounts it says (a value
// said as the one it changes from, "from 2 to 3", not counted), and the
// words left to name the input, direction, factor, filler and multiply words
// left out.
struct ChangeParts {
    std::optional<NumberRead> amount;
    std::size_t amounts = 0;
    Clause input_words;
};

ChangeParts split_change(WordSpan clause, const std::vector<bool>& used, const std::vector<ScreenInput>& inputs) {
    ChangeParts parts;
    // "increase the 28.3 % time by 2 s": a level in percent that an input's
    // meaning holds, with a number after it, is a word of the name.
    const auto number_after = [&](std::size_t from) {
        for (std::size_t j = from; j < clause.size(); ++j)
            if (!used[j] && parse_number_words(clause, j)) return true;
        return false;
    };
    for (std::size_t i = 0; i < clause.size();) {
        if (used[i]) {
            ++i;
            continue;
        }
        if (auto number = parse_number_words(clause, i)) {
            // "increase k by 5 N/m": a unit the unit words do not know.
            std::size_t unused_end = i + number->words;
            while (unused_end < clause.size() && !used[unused_end]) ++unused_end;
            take_written_unit(clause, i, *number, unused_end);
            if (level_in_name(inputs, clause, i, *number) && number_after(i + number->words + 1)) {
                for (std::size_t k = 0; k < number->words; ++k) parts.input_words.push_back(clause[i + k]);
                i += number->words;
                continue;
            }
            if (i == 0 || clause[i - 1].lower != "from") ++parts.amounts;
            i += number->words;
            parts.amount = std::move(number);
            continue;
        }
        const std::string& w = clause[i].lower;
        // "x" is a filler ("2 x"), but after "on" it names what is weighed ("the penalty on x").
        const bool weighed = w == "x" && i > 0 && clause[i - 1].lower == "on";
        // "multiply A by 2": a capital "A" after the first word is the
        // page's matrix A, not the article.
        const bool matrix_a =
            clause[i].raw == "A" && i > 0 &&
            std::any_of(inputs.begin(), inputs.end(), [](const ScreenInput& in) { return in.symbol == "A"; });
        if (weighed || matrix_a ||
            !(is_one_of(kUp, w) || is_one_of(kDown, w) || is_factor_word(w) || is_one_of(kFiller, w) ||
              is_one_of(kMultiply, w) || is_one_of(kSubtract, w)))
            parts.input_words.push_back(clause[i]);
        ++i;
    }
    return parts;
}

// The input the clause changes: the one its words name, else the input set
// last for "it" or for no name. Otherwise the outcome: closing an enlarged
// figure ("make it smaller"), asking which input, naming the inputs there
// are, or not a change clause.
std::variant<const ScreenInput*, ClauseOutcome> changed_input(WordSpan clause, const ScreenView& view,
                                                              const ChangeWords& w, const ChangeParts& parts) {
    const auto& inputs = view.inputs;
    const Clause& input_words = parts.input_words;
    const InputMatch match = match_input(inputs, input_words);
    if (const auto* error = match.error()) return ClauseOutcome::fail(*error);
    if (const auto* index = match.input()) return &inputs[*index];
    const bool it_words = std::any_of(clause.begin(), clause.end(),
                                      [](const CommandWord& cw) { return cw.lower == "it" || cw.lower == "that"; });
    // "show figure 2 and make it bigger": "it" is the figure an earlier
    // clause showed, when no input was set after it.
    if (it_words && input_words.empty() && !parts.amount && view.picked_figure && w.up && !w.factor && !w.ratio) {
        return ClauseOutcome::one(act::Enlarge{ItemRef::number(*view.picked_figure)});
    }
    if (view.last_set_symbol && (input_words.empty() || it_words)) {
        if (const ScreenInput* last = last_set_input(view)) return last;
        return ClauseOutcome::not_mine();
    }
    // "make it smaller" with a figure enlarged and no input named closes the figure.
    if (it_words && input_words.empty() && !parts.amount && view.enlarged_figure && w.down)
        return ClauseOutcome::one(act::Close{});
    if (input_words.empty() && (w.factor || w.ratio || it_words)) {
        if (!inputs.empty()) return ClauseOutcome::fail("which input? The inputs are " + input_symbols_text(inputs));
        return ClauseOutcome::not_mine();
    }
    if (looks_like_symbol(input_words) && !inputs.empty())
        return ClauseOutcome::fail("the open capability has no input \"" + phrase_text(input_words) +
                                   "\": its inputs are " + input_symbols_text(inputs));
    return ClauseOutcome::not_mine();
}

// "knock wn down by 1", "nudge zeta up a little": a verb no list holds,
// said first and followed by the input and "up" or "down", is the verb of
// the change, not a word of the input's name. Words of the window ("scroll",
// "zoom") move something else and are kept, so the change finds no input.
void drop_verb_of_change(WordSpan clause, const ScreenView& view, ChangeParts& parts) {
    static constexpr std::array<std::string_view, 12> kOtherMoves = {
        "scroll", "zoom", "page", "pan", "show", "display", "look", "search", "find", "open", "go", "tell"};
    Clause& words = parts.input_words;
    if (clause.size() < 3 || words.size() < 2 || words[0].lower != clause[0].lower ||
        is_one_of(kOtherMoves, clause[0].lower) || !match_input(view.inputs, words).none())
        return;
    // The particle comes after the input's words ("knock the gain down").
    const bool particle = std::any_of(clause.begin() + 2, clause.end(),
                                      [](const CommandWord& w) { return w.lower == "up" || w.lower == "down"; });
    if (!particle) return;
    const Clause rest(words.begin() + 1, words.end());
    if (match_input(view.inputs, rest).input()) words = rest;
}

}  // namespace

bool number_follows(WordSpan words, std::size_t pos) {
    return pos + 1 < words.size() && parse_number_words(words, pos + 1).has_value();
}

std::variant<double, std::string> amount_in_input_unit(const ScreenView& view, const ScreenInput& input,
                                                       const NumberRead& number) {
    if (!number.unit) return number.value;
    if (!input.has_unit && *number.unit != "%")
        if (auto converted = stated_value(view, input, number)) return std::move(*converted);
    const auto given = unit_base(*number.unit);
    if (!given) return "\"" + *number.unit + "\" is not a unit for " + input.symbol;
    const auto own = unit_base(input.unit);
    if (!own) return input.symbol + " has no unit to compare " + *number.unit + " with";
    if (given->base != own->base)
        return input.symbol + " is in " + input.unit + "; " + *number.unit + " is another quantity";
    return number.value * given->factor / own->factor;
}

namespace {

// "more damping: 0.5", "a bit less gain = 2": a number after a colon or an
// equals sign is the new value the change names, not an amount to add.
bool value_after_mark(WordSpan clause) {
    for (std::size_t i = 0; i + 1 < clause.size(); ++i) {
        const std::string& w = clause[i].lower;
        const bool mark = w == "=" || w == ":" || (w.size() > 1 && w.back() == ':');
        if (mark && parse_number_words(clause, i + 1)) return true;
    }
    return false;
}

// The setting of an input to an amount the clause says is its new value.
ClauseOutcome set_to_amount(const ScreenView& view, const ScreenInput& input, const NumberRead& amount) {
    auto checked = check_set_value(view, input, amount);
    if (auto* message = std::get_if<std::string>(&checked)) return ClauseOutcome::fail(std::move(*message));
    auto& set = std::get<SetValue>(checked);
    // "raise zeta to 2", "bump the order up to 15": the new value keeps the
    // input's bounds as "set ... to ..." keeps them.
    if (!set.unit)
        if (auto refusal = bound_refusal(view, input, std::strtod(set.value.c_str(), nullptr), set.value))
            return ClauseOutcome::fail(std::move(*refusal));
    return ClauseOutcome::one(new_set_action(input.symbol, std::move(set.value), std::move(set.unit)));
}

// The changed value of an input whose value is `current`: multiplied by a
// factor or a ratio, divided, made larger or smaller by the default steps,
// or moved by an amount (a percentage, or an amount in the input's unit).
// An outcome instead when the clause sets the input "to" an amount, refuses
// or is no change.
std::variant<double, ClauseOutcome> changed_value(WordSpan clause, const ScreenView& view, const ScreenInput& input,
                                                  double current, const ChangeWords& w,
                                                  const std::optional<NumberRead>& amount) {
    const bool slight = any_in(clause, kSlight);

    // A ratio, or an amount with "multiply", "divide" or "scale", multiplies
    // unless the clause makes it smaller or divides: "reduce R by a factor
    // of 10" and "ten times smaller" divide by 10, "scale R by 0.5" and
    // "increase R by a factor of 3" multiply.
    const bool divides = w.divide || (w.down && !multiply_word_said(clause));
    if (w.factor) return current * *w.factor;
    if (w.ratio || (amount && (w.multiply || w.divide))) {
        const double by = w.ratio ? *w.ratio : amount->value;
        if (!divides) return current * by;
        if (by == 0.0) return ClauseOutcome::fail(std::string(kDivisionByZeroMessage));
        return current / by;
    }
    if (!amount) {
        if (!w.up && !w.down) return ClauseOutcome::not_mine();
        // "a bit" is the small step (a tenth); "larger" or "much smaller"
        // alone say no amount, and a value guessed for them would be one
        // nobody said.
        if (slight) return current * (w.up ? 1.1 : 0.9);
        return ClauseOutcome::fail(input.symbol + " is " + input.value + " now: by how much? Say \"double " +
                                   input.symbol + "\", \"" + (w.up ? "increase " : "reduce ") + input.symbol +
                                   " by 10%\" or \"set " + input.symbol + " to ...\"");
    }
    const double sign = w.add ? 1.0 : w.subtract ? -1.0 : w.up ? 1.0 : w.down ? -1.0 : 1.0;
    const auto to = find_phrase(clause, "to");
    const bool percent = amount->unit && *amount->unit == "%";
    // The new value after a mark must lie the way the change says; one that
    // does not ("more damping: 0.3" with 0.5 on screen) is a value nobody
    // can be sure of.
    if (!percent && !w.add && !w.subtract && (w.up || w.down) && value_after_mark(clause)) {
        auto converted = amount_in_input_unit(view, input, *amount);
        if (auto* message = std::get_if<std::string>(&converted)) return ClauseOutcome::fail(std::move(*message));
        const double said = std::get<double>(converted);
        if ((w.up && said <= current) || (w.down && said >= current))
            return ClauseOutcome::fail(input.symbol + " is " + input.value + " now, and " + amount->text + " is not " +
                                       (w.up ? "more" : "less") + ": to set it, say \"set " + input.symbol + " to " +
                                       amount->text + "\"");
        return set_to_amount(view, input, *amount);
    }
    if (to && number_follows(clause, *to) && !percent) {
        return set_to_amount(view, input, *amount);
    }
    if (percent) return current * (1.0 + sign * amount->value / 100.0);
    auto converted = amount_in_input_unit(view, input, *amount);
    if (auto* message = std::get_if<std::string>(&converted)) return ClauseOutcome::fail(std::move(*message));
    return current + sign * std::get<double>(converted);
}

// A list or a matrix ("1, 3, 2", "1 0; 0 1") scaled as a whole: "double the
// denominator", "scale Q by 10", "increase Q by 20%" multiply every entry and
// keep the text's own separators. Only a change that multiplies applies to a
// whole list; none for any other change or a value that holds more than
// numbers.
// With `each` (the clause said "every entry of B", "each element of Q"),
// an amount added or taken off applies to every entry too ("increase every
// entry of B by 1"); said of the whole list it would tell no entry.
std::optional<ClauseOutcome> scaled_entries(WordSpan clause, const ScreenView& view, const ScreenInput& input,
                                            const ChangeWords& w, const std::optional<NumberRead>& amount,
                                            bool each = false) {
    const bool percent = amount && amount->unit && *amount->unit == "%";
    const bool multiplies =
        w.factor || w.ratio || (amount && (w.multiply || w.divide)) || percent || (!amount && (w.up || w.down));
    if (!(multiplies || (each && amount)) || find_phrase(clause, "to")) return std::nullopt;
    // Each entry changes as a number on screen would; the first refusal
    // (no amount, a division by zero) refuses the whole list.
    std::optional<ClauseOutcome> refusal;
    const auto changed_entry = [&](double x) -> std::optional<double> {
        auto value = changed_value(clause, view, input, x, w, amount);
        if (auto* outcome = std::get_if<ClauseOutcome>(&value)) {
            if (!refusal) refusal = std::move(*outcome);
            return std::nullopt;
        }
        return std::get<double>(value);
    };
    const std::string& text = input.value;
    std::string out;
    std::size_t entries = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const bool starts = (c >= '0' && c <= '9') || c == '.' ||
                            ((c == '-' || c == '+') && i + 1 < text.size() &&
                             ((text[i + 1] >= '0' && text[i + 1] <= '9') || text[i + 1] == '.'));
        if (!starts) {
            if (std::string_view(" ,;[]\t").find(c) == std::string_view::npos) return std::nullopt;
            out += c;
            ++i;
            continue;
        }
        double x = 0;
        const char* first = text.data() + i + (c == '+' ? 1 : 0);
        const auto read = std::from_chars(first, text.data() + text.size(), x);
        if (read.ec != std::errc()) return std::nullopt;
        const auto entry = changed_entry(x);
        if (!entry) {
            if (refusal && refusal->is_failure()) return std::move(*refusal);
            return std::nullopt;
        }
        out += computed_number_text(*entry);
        ++entries;
        i = static_cast<std::size_t>(read.ptr - text.data());
    }
    if (entries < 2) return std::nullopt;
    return ClauseOutcome::one(new_set_action(input.symbol, out, std::nullopt));
}

// The input of the page that holds a sampling period or a sampling rate, by
// its meaning ("sampling period in seconds"), with whether it is a rate;
// a message when several do; none when none does.
std::optional<std::variant<std::pair<const ScreenInput*, bool>, std::string>> sampling_input(const ScreenView& view) {
    std::optional<std::pair<const ScreenInput*, bool>> found;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "number") continue;
        const std::string meaning = kz::lower_text(intent_detail::meaning_head(input.meaning));
        if (meaning.find("sampl") == std::string::npos) continue;
        const bool period =
            meaning.find("period") != std::string::npos || meaning.find("interval") != std::string::npos;
        const bool rate = meaning.find("rate") != std::string::npos || meaning.find("frequency") != std::string::npos;
        if (period == rate) continue;
        if (found) return "which input? The inputs are " + input_symbols_text(view.inputs);
        found = std::pair{&input, rate};
    }
    if (!found) return std::nullopt;
    return *found;
}

// "sample five times faster", "sample twice as fast", "sample 10 times
// slower", "sample at half the speed": sampling sped up or slowed down by a
// said ratio, on the one input that is a sampling period (divided by the
// ratio) or a sampling rate (multiplied by it). None without a word of
// sampling, a speed and a ratio, with a number besides the ratio, or on a
// page with no such input.
// "halve the sampling rate", "double the sample frequency": the factor a
// verb of scaling (a factor word other than the adverb "twice") gives a
// sampling rate named by its words; none for any other clause. The rate is
// the inverse of the period, so the caller scales a period by the inverse
// factor.
std::optional<double> sampling_rate_factor(WordSpan clause) {
    static constexpr std::array<std::string_view, 4> kOwners = {"the", "our", "my", "its"};
    static constexpr std::array<std::string_view, 3> kRate = {"rate", "frequency", "freq"};
    if (clause.size() < 3 || clause[0].lower == "twice") return std::nullopt;
    const auto verb = std::find_if(kFactorWords.begin(), kFactorWords.end(),
                                   [&](const auto& v) { return v.first == clause[0].lower; });
    if (verb == kFactorWords.end()) return std::nullopt;
    std::size_t at = 1;
    if (is_one_of(kOwners, clause[at].lower)) ++at;
    if (at + 2 != clause.size() || !(clause[at].lower == "sampling" || clause[at].lower == "sample") ||
        !is_one_of(kRate, clause[at + 1].lower))
        return std::nullopt;
    return verb->second;
}

std::optional<ClauseOutcome> sampling_change(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 5> kFaster = {"faster", "quicker", "fast", "quick", "often"};
    static constexpr std::array<std::string_view, 2> kSlower = {"slower", "slow"};
    static constexpr std::array<std::string_view, 3> kHalfSpeed = {"half the speed", "half as fast", "half as often"};
    const bool sampling =
        std::any_of(clause.begin(), clause.end(), [](const CommandWord& w) { return w.lower.starts_with("sampl"); });
    if (!sampling) return std::nullopt;
    // "raise the sampling rate to 200 Hz", "bump the sample frequency up to 1
    // kHz": a rate changed "to" a value in hertz is set to it, which the
    // setter reads as the period the rate inverts; "up" and "down" before the
    // "to" only say the way.
    if (const auto to = find_phrase(clause, "to"); to && *to > 1) {
        const auto number = parse_number_words(clause, *to + 1);
        const std::string unit = number && number->unit ? kz::lower_text(*number->unit) : std::string();
        if (unit == "hz" || unit == "khz") {
            Clause set{CommandWord{"set", "set"}};
            for (std::size_t i = 1; i < *to; ++i)
                if (clause[i].lower != "up" && clause[i].lower != "down") set.push_back(clause[i]);
            set.insert(set.end(), clause.begin() + static_cast<std::ptrdiff_t>(*to), clause.end());
            if (ClauseOutcome outcome = read_set(set, view); !outcome.is_not_mine()) return outcome;
        }
    }
    const std::optional<double> rate_factor = sampling_rate_factor(clause);
    const bool fast_word = any_in(clause, kFaster);
    const bool slow_word = any_in(clause, kSlower);
    const bool half_speed = std::any_of(kHalfSpeed.begin(), kHalfSpeed.end(), [&](std::string_view phrase) {
        return find_phrase(clause, phrase).has_value();
    });
    if (fast_word == slow_word && !half_speed && !rate_factor) return std::nullopt;
    const bool slows = !rate_factor && (slow_word || half_speed);
    std::vector<bool> used(clause.size(), false);
    std::optional<double> ratio = rate_factor  ? rate_factor
                                  : half_speed ? std::optional<double>(2.0)
                                               : said_ratio(clause, used);
    if (!ratio && find_phrase(clause, "twice")) ratio = 2.0;
    if (!ratio) return std::nullopt;
    for (std::size_t i = 0; i < clause.size() && !rate_factor; ++i)
        if (!used[i] && parse_number_words(clause, i)) return std::nullopt;
    const auto found = sampling_input(view);
    if (!found) return std::nullopt;
    if (const auto* message = std::get_if<std::string>(&*found)) return ClauseOutcome::fail(*message);
    const auto [input, rate] = std::get<std::pair<const ScreenInput*, bool>>(*found);
    if (!(*ratio > 0.0)) return ClauseOutcome::fail("sampling changes speed by a ratio greater than 0");
    const auto current = intent_detail::read_decimal(kz::trim_unicode_space(input->value));
    if (!current)
        return ClauseOutcome::fail(input->symbol + " is \"" + input->value +
                                   "\" now: only a number can be made larger or smaller");
    const double speed = slows ? 1.0 / *ratio : *ratio;
    const double value = rate ? *current * speed : *current / speed;
    const std::string text = value_text(*input, value);
    if (auto refusal = bound_refusal(view, *input, value, text)) return ClauseOutcome::fail(std::move(*refusal));
    std::optional<std::string> unit;
    if (input->has_unit && !input->unit.empty()) unit = input->unit;
    return ClauseOutcome::one(new_set_action(input->symbol, text, std::move(unit)));
}

// "tighten the settling time to half a second", "relax R to 2", "push zeta
// to 0.9": a verb of changing that tells no direction, with "to" and a
// value, sets the value.
// The clause is read as the same clause with "set" for its verb.
std::optional<ClauseOutcome> change_to_value(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 18> kToVerbs = {
        "tighten", "relax",  "loosen",   "adjust",  "tweak", "shift", "move",  "bring", "alter",
        "stretch", "shrink", "lengthen", "shorten", "push",  "pull",  "crank", "dial",  "turn"};
    if (clause.empty() || !is_one_of(kToVerbs, clause[0].lower)) return std::nullopt;
    const auto to = find_phrase(clause, "to");
    if (!to || !number_follows(clause, *to)) return std::nullopt;
    Clause set(clause.begin(), clause.end());
    set[0] = CommandWord{"set", "set"};
    ClauseOutcome outcome = read_set(set, view);
    if (outcome.is_not_mine()) return std::nullopt;
    return outcome;
}

// The entries of a list's field text ("1, 3, 2"); none when one is no number.
std::optional<std::vector<double>> list_entries(std::string_view text) {
    std::vector<double> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const auto x = intent_detail::read_decimal(kz::trim_unicode_space(text.substr(start, end - start)));
        if (!x) return std::nullopt;
        out.push_back(*x);
        start = end + 1;
    }
    return out;
}

// "put both observer poles at -8", "place the poles at -2 and -3", "poles at
// -1 ± 2j": poles said as numbers, on a page whose one list input is a
// desired characteristic polynomial (its meaning says so), set that
// polynomial with those roots, highest power first. "both" and "all" repeat
// one pole as often as the polynomial's degree (the order of the page's
// square matrices); poles of another count are refused. None without a word
// of poles and numbers, or on a page with no such input.
std::optional<ClauseOutcome> desired_poles(WordSpan clause, const ScreenView& view) {
    // The poles must be the wanted ones: a plant's own poles ("the open-loop
    // poles are at -1 and -2") are no polynomial to place.
    static constexpr std::array<std::string_view, 14> kWanted = {
        "put",    "place",  "placing",     "move",     "set",       "desired", "wanted",
        "target", "closed", "closed-loop", "observer", "estimator", "want",    "choose"};
    if (!std::any_of(clause.begin(), clause.end(), [](const CommandWord& w) { return w.lower.starts_with("pole"); }) ||
        !any_in(clause, kWanted) || any_in(clause, std::array<std::string_view, 3>{"open", "open-loop", "plant"}))
        return std::nullopt;
    const ScreenInput* target = nullptr;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "vector") continue;
        const std::vector<std::string> words = intent_detail::text_stems(input.meaning);
        const auto has = [&](std::string_view stem) {
            return std::find(words.begin(), words.end(), stem) != words.end();
        };
        if (!(has("desire") && has("charac") && has("polyno"))) continue;
        if (target) return std::nullopt;
        target = &input;
    }
    if (!target) return std::nullopt;
    // The poles: real numbers, and pairs "a ± b j" (or "+-", "+/-").
    std::vector<std::pair<double, double>> poles;  // real part, imaginary part >= 0 (a pair)
    std::optional<std::size_t> count;
    bool every = false;
    const std::size_t n = clause.size();
    for (std::size_t i = 0; i < n;) {
        const std::string& w = clause[i].lower;
        if (w == "both") count = 2;
        if (w == "all") every = true;
        if (w == "all" && i + 1 < n)
            if (const auto number = parse_number_words(clause, i + 1); number && !number->unit) {
                count = static_cast<std::size_t>(std::max(0.0, number->value));
                i += 1 + number->words;
                continue;
            }
        const auto number = parse_number_words(clause, i);
        if (!number) {
            ++i;
            continue;
        }
        if (number->unit && *number->unit != "j") return std::nullopt;
        std::size_t next = i + number->words;
        double imaginary = 0.0;
        if (!number->unit && next + 1 < n &&
            (clause[next].lower == "±" || clause[next].lower == "+-" || clause[next].lower == "+/-")) {
            const auto im = parse_number_words(clause, next + 1);
            if (!im || im->unit != std::optional<std::string>("j")) return std::nullopt;
            imaginary = std::fabs(im->value);
            next += 1 + im->words;
        } else if (number->unit) {
            return std::nullopt;  // an imaginary part alone
        }
        poles.emplace_back(number->value, imaginary);
        i = next;
    }
    if (poles.empty()) return std::nullopt;
    const auto current = list_entries(target->value);
    if (!current || current->size() < 2) return std::nullopt;
    // The degree is the order of the page's square matrices when they fix it.
    std::size_t degree = current->size() - 1;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "matrix") continue;
        const auto rows = kz::read_matrix_text(input.value);
        if (rows.ok() && !rows.value().empty() && rows.value().size() == rows.value().front().size())
            degree = rows.value().size();
    }
    std::size_t said = 0;
    for (const auto& pole : poles) said += pole.second > 0.0 ? 2 : 1;
    const std::string needed = target->symbol + " is a polynomial of degree " + std::to_string(degree) + ": give " +
                               std::to_string(degree) + " poles";
    if (every && !count) count = degree;
    if (count) {
        if (*count != degree) return ClauseOutcome::fail(needed + ", not " + std::to_string(*count));
        if (poles.size() != 1 || poles[0].second > 0.0)
            return ClauseOutcome::fail("\"both\" and \"all\" place one real pole " + std::to_string(degree) + " times");
        poles.assign(degree, poles[0]);
        said = degree;
    }
    if (said != degree) return ClauseOutcome::fail(needed + ", not " + std::to_string(said));
    std::vector<double> coefficients = {1.0};
    const auto times = [&](std::vector<double> factor) {
        std::vector<double> next(coefficients.size() + factor.size() - 1, 0.0);
        for (std::size_t a = 0; a < coefficients.size(); ++a)
            for (std::size_t b = 0; b < factor.size(); ++b) next[a + b] += coefficients[a] * factor[b];
        coefficients = std::move(next);
    };
    for (const auto& [re, im] : poles) {
        if (im > 0.0) {
            times({1.0, -2.0 * re, re * re + im * im});
        } else {
            times({1.0, -re});
        }
    }
    std::string text;
    for (double c : coefficients) {
        if (!std::isfinite(c)) return ClauseOutcome::fail(target->symbol + " would not be finite");
        text += (text.empty() ? "" : ", ") + exact_number_text(c == 0.0 ? 0.0 : c);
    }
    return ClauseOutcome::one(new_set_action(target->symbol, std::move(text), std::nullopt));
}

}  // namespace

// Whether a change says its amount against a value it does not name: "that"
// or "this", "it" beside the input it names ("make wn twice it"), or
// "times" before a comparative ("ten times higher").
bool refers_to_another_value(WordSpan clause) {
    static constexpr std::array<std::string_view, 4> kThat = {"that", "this", "those", "it"};
    static constexpr std::array<std::string_view, 11> kComparatives = {
        "higher", "lower", "larger", "smaller", "bigger", "above", "below", "faster", "slower", "greater", "more"};
    for (std::size_t i = 0; i < clause.size(); ++i) {
        if (is_one_of(kThat, clause[i].lower)) return true;
        if (clause[i].lower == "times" && i + 1 < clause.size() && is_one_of(kComparatives, clause[i + 1].lower))
            return true;
    }
    return false;
}

std::optional<std::string> doubt_against_value_just_set(WordSpan clause, const ScreenView& view,
                                                        const ScreenInput& input) {
    if (!view.last_set_symbol || *view.last_set_symbol == input.symbol || !refers_to_another_value(clause))
        return std::nullopt;
    return "\"" + phrase_text(clause) + "\" may be meant against " + *view.last_set_symbol +
           " as just set or against " + input.symbol + " on screen; say the value of " + input.symbol;
}

// "halve every entry of B", "scale each element of Q by 2", "increase all
// the coefficients of the denominator by 10%", "double the entries in K":
// the words that say the change is of every entry of a list, which name no
// input themselves. The clause without them, or none when it says no
// entries so (a noun of entries right before "of" or "in").
static std::optional<Clause> without_entry_words(WordSpan clause) {
    static constexpr std::array<std::string_view, 10> kEntries = {
        "entry",        "entries",   "element",    "elements", "coefficient",
        "coefficients", "component", "components", "term",     "terms"};
    static constexpr std::array<std::string_view, 5> kLead = {"every", "each", "all", "the", "of"};
    for (std::size_t i = 0; i + 2 < clause.size(); ++i) {
        if (!is_one_of(kEntries, clause[i].lower) || (clause[i + 1].lower != "of" && clause[i + 1].lower != "in"))
            continue;
        std::size_t from = i;
        while (from > 0 && is_one_of(kLead, clause[from - 1].lower)) --from;
        Clause out(clause.begin(), clause.begin() + static_cast<std::ptrdiff_t>(from));
        out.insert(out.end(), clause.begin() + static_cast<std::ptrdiff_t>(i + 2), clause.end());
        return out;
    }
    return std::nullopt;
}

// "look at the output 3 s later", "check the response half a second
// later", "look 2 s earlier": a moment moved by a time, with no input named,
// moves the page's time variable, the one number input whose meaning begins
// with "time" ("time in seconds", "time after the step in seconds"); a time
// constant or a dead time is never it. The clause is read as "make t 3 s
// later". Words other than the amount must be words of looking at a result
// or the symbol of an output, so "the peak came 2 s later" names the peak
// and is left to the other readers; with no time amount, no input of time,
// or several, none.
static std::optional<ClauseOutcome> later_moment(WordSpan clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 3> kMoves = {"later", "earlier", "sooner"};
    static constexpr std::array<std::string_view, 44> kLooking = {
        "look",   "check", "see",    "view", "show",  "me",   "at",      "the",   "output", "response", "answer",
        "result", "value", "it",     "its",  "what",  "is",   "happens", "let's", "lets",   "let",      "us",
        "and",    "then",  "please", "now",  "ok",    "okay", "so",      "can",   "could",  "you",      "we",
        "a",      "again", "read",   "how",  "about", "does", "do",      "there", "signal", "instead",  "?"};
    std::size_t move = clause.size();
    for (std::size_t i = 0; i < clause.size(); ++i)
        if (is_one_of(kMoves, clause[i].lower)) {
            if (move != clause.size()) return std::nullopt;
            move = i;
        }
    if (move == clause.size()) return std::nullopt;
    std::optional<std::size_t> amount_at;
    std::size_t amount_words = 0;
    for (std::size_t i = 0; i < clause.size();) {
        if (i == move) {
            ++i;
            continue;
        }
        if (const auto number = parse_number_words(clause, i)) {
            const auto base = number->unit ? unit_base(*number->unit) : std::nullopt;
            if (amount_at || !base || base->base != "s") return std::nullopt;
            amount_at = i;
            amount_words = number->words;
            i += number->words;
            continue;
        }
        const std::string& w = clause[i].lower;
        const bool output_symbol = std::any_of(view.answer_values.begin(), view.answer_values.end(),
                                               [&](const ScreenValue& v) { return v.symbol == clause[i].raw; });
        if (!is_one_of(kLooking, w) && !output_symbol) return std::nullopt;
        ++i;
    }
    if (!amount_at) return std::nullopt;
    const ScreenInput* time = nullptr;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "number") continue;
        const std::string head = kz::lower_text(intent_detail::meaning_head(input.meaning));
        if (!head.starts_with("time ") && head != "time") continue;
        if (head.starts_with("time constant") || head.starts_with("time to") || head.starts_with("time of")) continue;
        if (time) return std::nullopt;
        time = &input;
    }
    if (!time) return std::nullopt;
    Clause moved = {CommandWord{"make", "make"}, CommandWord{kz::lower_text(time->symbol), time->symbol}};
    moved.insert(moved.end(), clause.begin() + static_cast<std::ptrdiff_t>(*amount_at),
                 clause.begin() + static_cast<std::ptrdiff_t>(*amount_at + amount_words));
    moved.push_back(clause[move]);
    return read_change(moved, view);
}

// The change of the input a clause names (`each`: said of every entry of a
// list, whose entry words the clause no longer holds).
static ClauseOutcome change_of_input(WordSpan clause, const ScreenView& view, bool each) {
    const ChangeWords words = read_change_words(clause);
    if (!says_a_change(words)) return ClauseOutcome::not_mine();
    // "Kp should be less than 10", "Kp greater than 2": a word of size,
    // "than" and a number state a bound the value should keep, no amount to
    // change it by; read as "10 less" it would set a value nobody said.
    for (std::size_t i = 1; i + 1 < clause.size(); ++i)
        if (clause[i].lower == "than" &&
            (is_one_of(kUp, clause[i - 1].lower) || is_one_of(kDown, clause[i - 1].lower)) &&
            parse_number_words(clause, i + 1))
            return ClauseOutcome::fail("\"" + phrase_text(clause) +
                                       "\" says a bound, not a new value: say the value (\"set ... to ...\")");
    // "twice as big as Ki" measures against another value, which may be
    // an input or a number nobody said is its value.
    if (words.compared)
        return ClauseOutcome::fail("\"" + phrase_text(clause) +
                                   "\" compares with another value: say the new value (\"set ... to ...\")");
    ChangeParts parts = split_change(clause, words.used, view.inputs);
    drop_verb_of_change(clause, view, parts);
    auto found = changed_input(clause, view, words, parts);
    if (auto* outcome = std::get_if<ClauseOutcome>(&found)) return std::move(*outcome);
    const ScreenInput& input = *std::get<const ScreenInput*>(found);
    // "heavier" and "lighter" are said of a mass or an inertia, "stiffer"
    // and "softer" of a spring: of another input ("a heavier order") they
    // say no change.
    {
        static constexpr std::array<std::pair<std::string_view, std::array<std::string_view, 3>>, 4> kOwnWords = {
            {{"heavier", {"mass", "inertia", "weight"}},
             {"lighter", {"mass", "inertia", "weight"}},
             {"stiffer", {"spring", "stiffness", "stiff"}},
             {"softer", {"spring", "stiffness", "stiff"}}}};
        const std::vector<std::string> meaning = intent_detail::text_stems(input.meaning);
        for (const auto& [comparative, owners] : kOwnWords) {
            if (!any_in(clause, std::array<std::string_view, 1>{comparative})) continue;
            const bool owned = std::any_of(owners.begin(), owners.end(), [&](std::string_view owner) {
                return std::find(meaning.begin(), meaning.end(), word_stem(owner)) != meaning.end();
            });
            if (!owned) return ClauseOutcome::not_mine();
        }
    }
    // "half as small" and "reduce R twice" say no one factor.
    if (words.doubt)
        return ClauseOutcome::fail("\"" + phrase_text(clause) + "\" is no clear change of " + input.symbol + ": " +
                                   *words.doubt + " (say \"double " + input.symbol + "\", \"halve " + input.symbol +
                                   "\" or \"divide " + input.symbol + " by 2\")");
    // "put the zero at 2 and the pole at 5 times that", "zero at 2, pole ten
    // times higher": after this command set another input, "that" or a ratio
    // with a comparative may mean the value just said, not this input's own
    // value on screen; either reading would set a value nobody may have meant.
    if (auto doubt = doubt_against_value_just_set(clause, view, input)) return ClauseOutcome::fail(std::move(*doubt));
    // "increase R by 5 plus 2", "by two times three": arithmetic on two
    // amounts (a said ratio counts as one) is no amount the change could
    // take, and taking either one would set a value nobody said.
    const std::size_t amounts = parts.amounts + (words.ratio ? 1 : 0);
    if (amounts > 1)
        return ClauseOutcome::fail("a change of " + input.symbol + " takes one amount; this one says " +
                                   std::to_string(amounts) + " (say the amount as one number)");

    // "double wn twice", "increase wn by 1 twice": a change said with how
    // many times to make it is applied once by the words before, which
    // would set a value the command did not mean; the new value is asked.
    {
        std::size_t end = clause.size();
        while (end > 0 && is_one_of(std::array<std::string_view, 4>{"?", ".", "please", "over"}, clause[end - 1].lower))
            --end;
        const bool repeated =
            end > 1 && (clause[end - 1].lower == "twice" || clause[end - 1].lower == "thrice" ||
                        (clause[end - 1].lower == "times" && end > 2 && parse_number_words(clause, end - 2)));
        // The words before the count say a change of their own.
        const WordSpan before = clause.first(repeated && clause[end - 1].lower == "times" ? end - 2 : end - 1);
        const ChangeWords own = read_change_words(before);
        const bool said_change =
            own.factor || own.ratio || own.up || own.down || own.multiply || own.divide ||
            std::any_of(before.begin(), before.end(), [](const CommandWord& w) { return w.lower == "by"; });
        if (repeated && said_change && clause[end - 2].lower != "by")
            return ClauseOutcome::fail("\"" + phrase_text(clause) +
                                       "\" says a change and how many times to make it: say the new value (\"set " +
                                       input.symbol + " to ...\")");
    }
    // "increase the overshoot by 5 %": a share of a value that is itself a
    // share of a whole may be 5 % of it or 5 points more; either reading
    // would set a value the command may not mean.
    // (An input takes a share when a value in percent may be set on it.)
    if (parts.amount && parts.amount->unit && *parts.amount->unit == "%" && !words.factor && !words.ratio) {
        const NumberRead share{parts.amount->text, std::string("%"), parts.amount->value, 2};
        if (std::holds_alternative<SetValue>(check_set_value(view, input, share)))
            return ClauseOutcome::fail("a change of " + input.symbol + " by " + parts.amount->text +
                                       " % may be a share of its value or points of percent: say the new value "
                                       "(\"set " +
                                       input.symbol + " to ...\")");
    }
    // "every entry of zeta": a number has no entries to change.
    if (each && !is_list_input(input))
        return ClauseOutcome::fail(input.symbol + " is one number, not a list: say \"double " + input.symbol +
                                   "\" or \"set " + input.symbol + " to ...\"");
    const auto current = intent_detail::read_decimal(kz::trim_unicode_space(input.value));
    if (!current) {
        if (auto scaled = scaled_entries(clause, view, input, words, parts.amount, each)) return std::move(*scaled);
        return ClauseOutcome::fail(input.symbol + " is \"" + input.value +
                                   "\" now: only a number can be made larger or smaller");
    }
    auto changed = changed_value(clause, view, input, *current, words, parts.amount);
    if (auto* outcome = std::get_if<ClauseOutcome>(&changed)) return std::move(*outcome);
    double value = std::get<double>(changed);

    if (input.type == "integer") value = static_cast<double>(rounded_integer(value));
    const std::string text = value_text(input, value);
    if (auto refusal = bound_refusal(view, input, value, text)) return ClauseOutcome::fail(std::move(*refusal));
    std::optional<std::string> unit;
    if (input.has_unit && !input.unit.empty()) unit = input.unit;
    return ClauseOutcome::one(new_set_action(input.symbol, text, std::move(unit)));
}

ClauseOutcome read_change(WordSpan clause, const ScreenView& view) {
    // "sample ten times a second": a count in a time is a rate, no factor.
    for (std::size_t i = 1; i + 2 < clause.size(); ++i)
        if (clause[i].lower == "times" && (clause[i + 1].lower == "a" || clause[i + 1].lower == "per") &&
            is_one_of(std::array<std::string_view, 5>{"second", "sec", "minute", "min", "hour"}, clause[i + 2].lower) &&
            parse_number_words(clause, i - 1))
            return ClauseOutcome::not_mine();
    if (auto poles = desired_poles(clause, view)) return std::move(*poles);
    if (auto moved = later_moment(clause, view)) return std::move(*moved);
    if (auto sampled = sampling_change(clause, view)) return std::move(*sampled);
    if (auto set = change_to_value(clause, view)) return std::move(*set);
    // A change of every entry of a list is read without the words of
    // entries, and only a list or a matrix takes it.
    if (auto entries = without_entry_words(clause)) return change_of_input(*entries, view, true);
    return change_of_input(clause, view, false);
}

}  // namespace kestro

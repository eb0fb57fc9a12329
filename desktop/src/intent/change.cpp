// Change clauses: an input made larger or smaller from the value the screen
// shows for it ("double RC", "make R1 a bit smaller", "increase VCC by 10%",
// "decrease VCC by 2 V", "divide R2 by 2", "increase VCC to 12 V").
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kestro/intent.h"
#include "kz/text.h"

namespace kestro {

const std::string_view kDivisionByZeroMessage = "dividing by zero is not a value";

namespace {

constexpr std::array<std::pair<std::string_view, double>, 6> kFactorWords = {
    {{"double", 2.0}, {"twice", 2.0}, {"triple", 3.0}, {"treble", 3.0}, {"quadruple", 4.0}, {"halve", 0.5}}};
constexpr std::array<std::string_view, 3> kMultiply = {"multiplied", "multiply", "times"};
constexpr std::array<std::string_view, 2> kDivide = {"divided", "divide"};
constexpr std::array<std::string_view, 2> kAdd = {"plus", "add"};
constexpr std::array<std::string_view, 3> kSubtract = {"take", "minus", "subtract"};
constexpr std::array<std::string_view, 12> kUp = {"up",    "more",   "grow",   "lift",   "bump",    "raise",
                                                  "boost", "bigger", "larger", "higher", "greater", "increase"};
constexpr std::array<std::string_view, 11> kDown = {"cut",    "less",   "drop",    "down",     "lower",    "reduce",
                                                    "shrink", "lessen", "smaller", "decrease", "decrement"};
constexpr std::array<std::string_view, 4> kSlight = {"slightly", "somewhat", "bit", "little"};
constexpr std::array<std::string_view, 3> kLarge = {"much", "lot", "way"};
constexpr std::array<std::string_view, 57> kFiller = {
    "make",    "set",      "change", "the",  "a",     "bit",      "little",     "slightly", "much",     "lot",
    "way",     "by",       "to",     "it",   "times", "multiply", "multiplied", "divide",   "divided",  "add",
    "plus",    "subtract", "minus",  "take", "from",  "in",       "half",       "of",       "and",      "please",
    "value",   "some",     "more",   "less", "than",  "is",       "be",         "should",   "turn",     "go",
    "push",    "pull",     "can",    "you",  "would", "could",    "get",        "rather",   "somewhat", "even",
    "percent", "%",        "factor", "fold", "away",  "off",      "x"};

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

// The whole number nearest to x, halves away from zero, saturated; NaN gives 0.
std::int64_t rounded_integer(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::round(x);
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::string value_text(const ScreenInput& input, double value) {
    if (input.type == "integer") return std::to_string(rounded_integer(value));
    return format_number(value);
}

}  // namespace

bool number_follows(WordSpan words, std::size_t pos) {
    return pos + 1 < words.size() && parse_number_words(words, pos + 1).has_value();
}

std::variant<double, std::string> amount_in_input_unit(const ScreenInput& input, const NumberRead& number) {
    if (!number.unit) return number.value;
    const auto given = unit_base(*number.unit);
    if (!given) return "\"" + *number.unit + "\" is not a unit for " + input.symbol;
    const auto own = unit_base(input.unit);
    if (!own) return input.symbol + " has no unit to compare " + *number.unit + " with";
    if (given->base != own->base)
        return input.symbol + " is in " + input.unit + "; " + *number.unit + " is another quantity";
    return number.value * given->factor / own->factor;
}

ClauseOutcome read_change(WordSpan clause, const ScreenView& view) {
    const std::size_t n = clause.size();
    std::optional<double> factor;
    for (const auto& entry : kFactorWords) {
        const std::string_view word = entry.first;
        if (std::any_of(clause.begin(), clause.end(), [&](const CommandWord& w) { return w.lower == word; })) {
            factor = entry.second;
            break;
        }
    }
    if (!factor && (find_phrase(clause, "in half") || find_phrase(clause, "by half"))) factor = 0.5;

    const bool multiply = any_in(clause, kMultiply);
    const bool divide = any_in(clause, kDivide);
    const bool add = any_in(clause, kAdd);
    const bool subtract = any_in(clause, kSubtract);
    const bool up = any_in(clause, kUp);
    const bool down = any_in(clause, kDown);

    if (factor || multiply || divide || add || subtract) {
        if (up && down) return ClauseOutcome::not_mine();
    } else if (up == down) {
        return ClauseOutcome::not_mine();
    }

    std::optional<NumberRead> amount;
    Clause input_words;
    for (std::size_t i = 0; i < n;) {
        if (auto number = parse_number_words(clause, i)) {
            i += number->words;
            amount = std::move(number);
            continue;
        }
        const std::string& w = clause[i].lower;
        if (!(is_one_of(kUp, w) || is_one_of(kDown, w) || is_factor_word(w) || is_one_of(kFiller, w)))
            input_words.push_back(clause[i]);
        ++i;
    }

    const auto& inputs = view.inputs;
    const ScreenInput* input = nullptr;
    const InputMatch match = match_input(inputs, input_words);
    if (const auto* error = match.error()) return ClauseOutcome::fail(*error);
    if (const auto* index = match.input()) {
        input = &inputs[*index];
    } else {
        const bool it_words = std::any_of(clause.begin(), clause.end(),
                                          [](const CommandWord& w) { return w.lower == "it" || w.lower == "that"; });
        if (view.last_set_symbol && (input_words.empty() || it_words)) {
            const auto last = std::find_if(inputs.begin(), inputs.end(),
                                           [&](const ScreenInput& in) { return in.symbol == *view.last_set_symbol; });
            if (last == inputs.end()) return ClauseOutcome::not_mine();
            input = &*last;
        } else {
            // "make it smaller" with a figure enlarged and no input named closes the figure.
            if (it_words && input_words.empty() && !amount && view.enlarged_figure && down)
                return ClauseOutcome::one(act::Close{});
            if (input_words.empty() && (factor || it_words)) {
                if (!inputs.empty())
                    return ClauseOutcome::fail("which input? The inputs are " + input_symbols_text(inputs));
                return ClauseOutcome::not_mine();
            }
            if (looks_like_symbol(input_words) && !inputs.empty())
                return ClauseOutcome::fail("the open capability has no input \"" + phrase_text(input_words) +
                                           "\": its inputs are " + input_symbols_text(inputs));
            return ClauseOutcome::not_mine();
        }
    }

    const auto current = intent_detail::read_decimal(kz::trim_unicode_space(input->value));
    if (!current)
        return ClauseOutcome::fail(input->symbol + " is \"" + input->value +
                                   "\" now: only a number can be made larger or smaller");
    const bool slight = any_in(clause, kSlight);
    const bool large = any_in(clause, kLarge);

    double value = 0.0;
    if (factor) {
        value = *current * *factor;
    } else if (amount && multiply) {
        value = *current * amount->value;
    } else if (amount && divide) {
        if (amount->value == 0.0) return ClauseOutcome::fail(std::string(kDivisionByZeroMessage));
        value = *current / amount->value;
    } else if (!amount) {
        if (up) {
            value = *current * (slight ? 1.1 : large ? 10.0 : 2.0);
        } else if (down) {
            value = *current * (slight ? 0.9 : large ? 0.1 : 0.5);
        } else {
            return ClauseOutcome::not_mine();
        }
    } else {
        const double sign = add ? 1.0 : subtract ? -1.0 : up ? 1.0 : down ? -1.0 : 1.0;
        const auto to = find_phrase(clause, "to");
        const bool percent = amount->unit && *amount->unit == "%";
        if (to && number_follows(clause, *to) && !percent) {
            auto checked = check_set_value(*input, *amount);
            if (auto* message = std::get_if<std::string>(&checked)) return ClauseOutcome::fail(std::move(*message));
            auto& set = std::get<SetValue>(checked);
            return ClauseOutcome::one(new_set_action(input->symbol, std::move(set.value), std::move(set.unit)));
        }
        if (percent) {
            value = *current * (1.0 + sign * amount->value / 100.0);
        } else {
            auto converted = amount_in_input_unit(*input, *amount);
            if (auto* message = std::get_if<std::string>(&converted)) return ClauseOutcome::fail(std::move(*message));
            value = *current + sign * std::get<double>(converted);
        }
    }

    std::optional<std::string> unit;
    if (input->has_unit && !input->unit.empty()) unit = input->unit;
    return ClauseOutcome::one(new_set_action(input->symbol, value_text(*input, value), std::move(unit)));
}

}  // namespace kestro

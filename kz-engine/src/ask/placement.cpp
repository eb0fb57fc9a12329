// Value placement: the words around a stated value, their score against the
// words of an input, the greedy assignment of values to inputs, and the
// inputs of one type still without a value.
#include <algorithm>
#include <array>
#include <cmath>

#include "internal.h"
#include "kz/ask.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

namespace {

// A walk away from a value ends at a sentence mark or comma, at "and", and at
// another value; other symbols ("=", "(", ":") are passed over.
enum class Step { take, pass, stop };

Step context_step(const Token& t) {
    switch (t.kind) {
    case TokenKind::symbol:
        return t.text.size() == 1 && std::string_view(".?!;,").find(t.text[0]) != std::string_view::npos ? Step::stop
                                                                                                         : Step::pass;
    case TokenKind::number:
    case TokenKind::list: return Step::stop;
    case TokenKind::word: return t.lower == "and" ? Step::stop : Step::take;
    }
    return Step::stop;
}

void add_context_pieces(std::vector<ContextWord>& out, const Token& t, float weight) {
    for (std::string_view piece : split_text(t.lower, '-')) {
        const std::string plain = remove_char(piece, '\'');
        if (plain.empty() || is_stop_word(plain)) continue;
        std::string n = normalize_word(plain);
        if (is_stop_word(n)) continue;
        out.push_back({std::move(n), weight});
    }
}

bool is_list_type(const InputSpec& in) { return in.type == "edges" || in.type == "vector" || in.type == "matrix"; }
bool is_number_type(const InputSpec& in) { return in.type.empty() || in.type == "number" || in.type == "integer"; }
bool is_choice_type(const InputSpec& in) { return in.type == "choice"; }

template <typename Test>
const InputSpec* next_free_input(std::span<const InputSpec> inputs, const PlacedMap& placed, std::size_t& cursor,
                                 Test test) {
    while (cursor < inputs.size()) {
        const InputSpec& in = inputs[cursor++];
        if (!test(in)) continue;
        if (!placed.empty() && placed.contains(std::string_view(in.symbol))) continue;
        return &in;
    }
    return nullptr;
}

float entry_at(const std::vector<float>& row, std::size_t c) { return c < row.size() ? row[c] : 0.0f; }

// "estimate" and "state" written as nouns ("the previous estimate 20",
// "estimate 20"): they name the value beside them and open no clause.
bool noun_of_request_form(std::span<const Token> tokens, std::size_t k) {
    return (tokens[k].lower == "estimate" || tokens[k].lower == "state") && !request_word_at(tokens, k);
}

}  // namespace

// Words that open the clause a value belongs to: the words before them
// speak of something else ("the settling time for a damping ratio of 0.6":
// 0.6 is a damping ratio, not a settling time).
bool opens_clause(const Token& t) {
    // "after 2 s" and "every 10 ms" open the clause of a time of their own.
    static constexpr std::array<std::string_view, 10> kOpeners = {"if",  "when",  "where", "given", "with",
                                                                  "for", "whose", "while", "after", "every"};
    return t.kind == TokenKind::word && (is_request_word(t.lower) || among(t.lower, kOpeners));
}

namespace {

std::vector<ContextWord> work_out_value_context(std::span<const Token> tokens, std::size_t position,
                                                std::size_t extra) {
    std::vector<ContextWord> out;
    std::size_t counted = 0;
    for (std::size_t k = std::min(position, tokens.size()); k-- > 0 && counted < 6;) {
        const Step s = context_step(tokens[k]);
        if (s == Step::stop || (opens_clause(tokens[k]) && !noun_of_request_form(tokens, k))) break;
        // A colon before the name of a value ends the value's clause: the
        // words before it are a heading ("FOPDT step response: process gain
        // 1.5"). A colon right before the value joins it to its name ("K: 4").
        if (counted > 0 && tokens[k].kind == TokenKind::symbol && tokens[k].text == ":") break;
        if (s == Step::pass) continue;
        // "(gain up) by a factor of 6": the words that say the value scales
        // name nothing, and leave the words before them their place.
        if (counted == 0 && k >= 3 && tokens[k].lower == "of" && tokens[k - 1].lower == "factor" &&
            tokens[k - 2].lower == "a" && tokens[k - 3].lower == "by") {
            k -= 3;
            continue;
        }
        ++counted;
        add_context_pieces(out, tokens[k], counted <= 2 ? 1.0f : 0.8f);
    }
    // A value named by the words before it ends its clause at a word that
    // opens another ("order 3 for a dead time of 2 s": the dead time is the
    // next value's name); a value without such words may have its name
    // after it ("use 0.1 s for the sampling period").
    const bool named_before = !out.empty();
    counted = 0;
    // A value right after "a" or "an" ("a 10 s time constant", "a 2 s dead
    // time") has its name after it: the two words of a name of two words
    // both name it.
    const bool name_after = position > 0 && (tokens[position - 1].lower == "a" || tokens[position - 1].lower == "an");
    bool name_goes_on = true;
    for (std::size_t k = position + extra + 1; k < tokens.size() && counted < 3; ++k) {
        const Step s = context_step(tokens[k]);
        // "every" opens the clause of the period after it, with the word
        // right before it ("0.25 s and is sampled every 10 ms").
        // A colon after a value ends its clause too: the words after it
        // name the next value or ask ("a step of 2: gain 0.5, ...").
        if (s == Step::stop || tokens[k].lower == "every" ||
            (k + 1 < tokens.size() && tokens[k + 1].lower == "every") ||
            (tokens[k].kind == TokenKind::symbol && tokens[k].text == ":") ||
            (named_before && opens_clause(tokens[k]) && !noun_of_request_form(tokens, k)))
            break;
        if (s == Step::pass) continue;
        ++counted;
        name_goes_on = name_goes_on && !is_stop_word(tokens[k].lower);
        add_context_pieces(out, tokens[k], counted == 1 || (name_after && name_goes_on && counted == 2) ? 1.5f : 0.5f);
    }
    return out;
}

}  // namespace

// The words around a value depend on the tokens alone, yet every
// candidate's reading asks for them at the same numbers again: while a
// question is read, each position's words are worked out once.
std::vector<ContextWord> value_context_words(std::span<const Token> tokens, std::size_t position, std::size_t extra) {
    QuestionFacts* facts = question_facts(tokens);
    if (!facts || position >= tokens.size()) return work_out_value_context(tokens, position, extra);
    if (facts->value_contexts.size() != tokens.size()) facts->value_contexts.resize(tokens.size());
    auto& slot = facts->value_contexts[position];
    for (const auto& [count, words] : slot)
        if (count == extra) return words;
    slot.emplace_back(extra, work_out_value_context(tokens, position, extra));
    return slot.back().second;
}

float context_score(std::span<const ContextWord> context, const WordSet& words, const WordWeights& weights) {
    float total = 0.0f;
    std::vector<std::string_view> counted;
    for (const ContextWord& c : context) {
        if (!words.contains(std::string_view(c.text))) continue;
        if (std::find(counted.begin(), counted.end(), c.text) != counted.end()) continue;
        counted.push_back(c.text);
        auto it = weights.find(c.text);
        const float w = it == weights.end() ? 1.0f : std::max(it->second, 0.5f);
        total += c.weight * w;
    }
    return total;
}

WordSet input_words(const InputSpec& input) {
    const auto meaning = text_words(input.meaning);
    WordSet words(meaning->begin(), meaning->end());
    // The plant's and the controller's times by the other names engineers
    // give them: a dead time is a delay ("a delay of 5 s"), an integral
    // time a reset time, a derivative time a rate time.
    const auto has = [&](std::string_view w) { return words.contains(w); };
    if (has("dead") && has("time")) words.insert("delay");
    if (has("delay")) words.insert("dead");
    if (has("integral") && has("time")) words.insert("reset");
    if (has("derivative") && has("time")) words.insert("rate");
    // A coefficient by the name of the element that sets it: the damping
    // coefficient is the damper's ("damper 4 Ns/m", "a dashpot of 3 N*s/m").
    if (has("damping") && has("coefficient")) {
        words.insert("damper");
        words.insert("dashpot");
    }
    // The imaginary part of a pole is its damped frequency.
    if (has("imaginary") && has("pole")) words.insert("damped");
    // The measurement noise is the sensor's ("sensor variance 0.4", "sensor
    // noise variance 2"), and a new measurement is the sensor's new reading.
    if (has("measurement") && has("noise")) words.insert("sensor");
    if (has("new") && has("measurement") && !has("noise")) words.insert("reading");
    // An overshoot is the peak's ("a peak overshoot of 25 %").
    if (has("overshoot")) words.insert("peak");
    // The estimate a filter step starts from is its initial one ("initial
    // estimate 5, initial variance 2").
    if (has("previous") && (has("estimate") || has("variance"))) words.insert("initial");
    // A step is made at the input ("an input step of 4"), and the input a
    // weight is put on is the control ("weight on the control of 1").
    if (has("step") && has("size")) words.insert("input");
    if (has("input") && has("weight")) words.insert("control");
    // A proportional gain is the controller's ("controller gain 5").
    if (has("proportional") && has("gain")) words.insert("controller");
    // A system's coefficient is the plant's ("plant coefficient 1").
    if (has("system") && has("coefficient")) words.insert("plant");
    const std::string symbol = lower_case(input.symbol);
    for (std::string_view piece : split_text(symbol, '_'))
        if (!piece.empty()) words.insert(normalize_word(piece));
    // The whole symbol is a word too, as a question writes it ("w_c set to
    // 1.5 rad/s").
    if (symbol.find('_') != std::string::npos) words.insert(normalize_word(symbol));
    return words;
}

Placement place_values(const std::vector<std::vector<float>>& scores, float margin) {
    const std::size_t rows = scores.size();
    const std::size_t columns = rows == 0 ? 0 : scores[0].size();
    std::vector<bool> row_open(rows, true), column_open(columns, true);
    std::vector<bool> row_placed(rows, false), column_placed(columns, false);
    Placement out;
    for (std::size_t round = 0; round < rows + columns; ++round) {
        std::size_t br = 0, bc = 0;
        float best = 0.0f;
        bool found = false;
        for (std::size_t r = 0; r < rows; ++r) {
            if (!row_open[r]) continue;
            for (std::size_t c = 0; c < columns; ++c) {
                const float v = entry_at(scores[r], c);
                if (!column_open[c] || !(v > 0.0f) || (found && !(v > best))) continue;
                br = r, bc = c, best = v, found = true;
            }
        }
        if (!found) break;
        // The best competitors, whatever their state: a value that another
        // input wants nearly as much is not placed on a guess.
        float row_rival = 0.0f, column_rival = 0.0f;
        for (std::size_t c = 0; c < columns; ++c) {
            const float v = entry_at(scores[br], c);
            if (c != bc && !std::isnan(v)) row_rival = std::max(row_rival, v);
        }
        for (std::size_t r = 0; r < rows; ++r) {
            const float v = entry_at(scores[r], bc);
            if (r != br && !std::isnan(v)) column_rival = std::max(column_rival, v);
        }
        const float row_bar = margin * row_rival;
        const float column_bar = margin * column_rival;
        if (best < row_bar) {
            row_open[br] = false;
        } else if (best < column_bar) {
            column_open[bc] = false;
        } else {
            row_open[br] = column_open[bc] = false;
            row_placed[br] = column_placed[bc] = true;
            out.pairs.emplace_back(br, bc);
        }
    }
    for (std::size_t r = 0; r < rows; ++r)
        if (!row_placed[r]) out.rows.push_back(r);
    for (std::size_t c = 0; c < columns; ++c)
        if (!column_placed[c]) out.columns.push_back(c);
    return out;
}

const InputSpec* next_free_list_input(std::span<const InputSpec> inputs, const PlacedMap& placed, std::size_t& cursor) {
    return next_free_input(inputs, placed, cursor, is_list_type);
}

const InputSpec* next_free_number_input(std::span<const InputSpec> inputs, const PlacedMap& placed,
                                        std::size_t& cursor) {
    return next_free_input(inputs, placed, cursor, is_number_type);
}

const InputSpec* next_free_choice_input(std::span<const InputSpec> inputs, const PlacedMap& placed,
                                        std::size_t& cursor) {
    return next_free_input(inputs, placed, cursor, is_choice_type);
}

}  // namespace kz
